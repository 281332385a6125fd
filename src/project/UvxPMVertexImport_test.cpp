#include "project/UvxPMVertexImport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSources.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBOutlineLoaders.h"
#include "project/UDBFilesStamp.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

using namespace vx;

namespace {

using test::setFileTime;

const bool g_cutReader = test::registerCutOutlineReader();

TvxPMTransformDataServer& server() {
    return TvxPMTransformDataServer::global();
}

// Reads a cache file on its own and prints the stamp and every point ("x y z" per line,
// full precision), with "ok" when the bytes end where the points do. The layout mark and its
// padding must put the first point on an 8-byte boundary.
const char* CACHE_READER = R"(
import sys, struct, os, datetime
b = open(sys.argv[1], 'rb').read()
assert b[:4] == b'fTRM', b[:4]
p = 4
step, n = struct.unpack_from('<ii', b, p); p += 8
assert (step, n) == (64, 1)
(l,) = struct.unpack_from('<H', b, p); p += 2
name = b[p:p + 2 * l].decode('utf-16-le'); p += 2 * l
t, d, crc = struct.unpack_from('<iiI', b, p); p += 12
ns = os.stat(sys.argv[2]).st_mtime_ns
m = datetime.datetime.fromtimestamp(ns // 10**9)
ms = ((m.hour * 60 + m.minute) * 60 + m.second) * 1000 + ns % 10**9 // 10**6
print(name == sys.argv[2], t == ms, d == m.date().toordinal(), crc)
layout, zero = struct.unpack_from('<ii', b, p); p += 8
assert (layout, zero) == (2, 0), (layout, zero)
pad = -p % 8
assert b[p:p + pad] == bytes(pad); p += pad
step, n = struct.unpack_from('<ii', b, p); p += 8
assert p % 8 == 0
print(step, n)
for i in range(n):
    print(*(repr(v) for v in struct.unpack_from('<ddd', b, p))); p += 24
print('ok' if p == len(b) else 'trailing')
)";

class VertexImportTest : public ::testing::Test {
protected:
    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    test::TTempDir m_dir;

    // Three points a file gives, as the cache reader prints them.
    static std::string rows(double Aoffset) {
        std::ostringstream text;
        text.precision(17);
        for (int i = 0; i < 3; ++i)
            text << 500000.25 + i + Aoffset << ' ' << 5400000.5 - i << ' ' << 100.125 * (i + 1) << '\n';
        return text.str();
    }
    static std::string cachedRows(double Aoffset) {
        std::ostringstream text;
        for (int i = 0; i < 3; ++i)
            text << repr(500000.25 + i + Aoffset) << ' ' << repr(5400000.5 - i) << ' '
                 << repr(100.125 * (i + 1)) << '\n';
        return text.str();
    }
    static std::string repr(double Av) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", Av);
        std::string s = text;
        return s.find('.') == std::string::npos && s.find('e') == std::string::npos ? s + ".0" : s;
    }
    // A new source that reads Afile; its first x.
    static double firstX(const std::string& Afile, int32_t* Acode = nullptr) {
        TvxPMVertexImportBase source;
        const int32_t code = source.load(Afile);
        if (Acode)
            *Acode = code;
        return source.hasData() ? source.getVertex(1)->x : -1.0;
    }
    std::string cacheAsPython(const std::string& Afile) {
        return test::runPython(CACHE_READER, {Afile + ".vstream", Afile});
    }
    // The offset of the first cached point of Afile: header 4, stamp block 8 + 2 + 2 * name
    // + 12, layout mark 8 and the padding to an 8-byte boundary, then growth step and count.
    static size_t pointsOffset(const std::string& Afile) {
        const size_t mark = 4 + 8 + 2 + 2 * Afile.size() + 12 + 8;
        return mark + (8 - mark % 8) % 8 + 8;
    }
    // The points of a list as the cache reader prints them.
    static std::string listed(const TDBFloat3d& Apoints) {
        std::string text;
        for (int32_t i = 1; i <= Apoints.maxind(); ++i) {
            const TFloat3d& p = *Apoints.getItemData(i);
            text += repr(p.x) + ' ' + repr(p.y) + ' ' + repr(p.z) + '\n';
        }
        return text;
    }
};

// The cached read on its own, without a transformation.
class TCacheReader : public TvxPMVertexImportBase {
public:
    explicit TCacheReader(const std::string& Afilename) { m_filename = Afilename; }
    int32_t read(TDBFloat3d& Avertices) { return readFile(m_filename, Avertices); }
};

TEST_F(VertexImportTest, TheCacheHoldsTheRawPointsAndIsTrustedWhileTheStampHolds) {
    const std::string file = m_dir.write("pts.xyz", rows(0));
    setFileTime(file, 1700000000, 250000000);
    int32_t code = -1;
    EXPECT_EQ(firstX(file, &code), 500000.25);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(cacheAsPython(file), "True True True 0\n65536 3\n" + cachedRows(0) + "ok\n");

    // Other contents behind the same name and time: the cache answers.
    m_dir.write("pts.xyz", rows(1000));
    setFileTime(file, 1700000000, 250000000);
    EXPECT_EQ(firstX(file), 500000.25);

    // A touch makes it stale: the file is read again and the cache rewritten.
    setFileTime(file, 1700000001, 0);
    EXPECT_EQ(firstX(file), 501000.25);
    EXPECT_EQ(cacheAsPython(file), "True True True 0\n65536 3\n" + cachedRows(1000) + "ok\n");
}

TEST_F(VertexImportTest, ACacheServesOnlySourcesOfTheAxisOrderThatWroteIt) {
    const std::string file = m_dir.write("order.xyz", "10 20 1\n30 40 2\n");
    setFileTime(file, 1700000000);
    // Each read in the other order finds the cache of the one before and reads the file.
    for (const bool xy : {true, false, false, true, false}) {
        TvxPMVertexImportBase source(xy);
        ASSERT_EQ(source.load(file), 0) << xy;
        ASSERT_EQ(source.getVertexCount(), 2);
        EXPECT_EQ(source.getVertex(1)->x, xy ? 10.0 : 20.0);
        EXPECT_EQ(source.getVertex(1)->y, xy ? 20.0 : 10.0);
        EXPECT_EQ(source.getVertex(2)->x, xy ? 30.0 : 40.0);
    }
}

TEST_F(VertexImportTest, TheCacheOfAFileInAFolderNamedInLatin1IsTrusted) {
    // A folder of an old share, its name no UTF-8: the cache's stamp must name the file by
    // the same bytes, or every load reads the file anew.
    std::filesystem::create_directories(m_dir.file("Stra\xDF"
                                                   "e"));
    const std::string file = m_dir.write("Stra\xDF"
                                         "e/h\xF6hen.xyz",
                                         rows(0));
    setFileTime(file, 1700000000);
    ASSERT_EQ(firstX(file), 500000.25);
    ASSERT_TRUE(std::filesystem::is_regular_file(file + ".vstream"));
    m_dir.write("Stra\xDF"
                "e/h\xF6hen.xyz",
                rows(1000));
    setFileTime(file, 1700000000);
    EXPECT_EQ(firstX(file), 500000.25);
}

TEST_F(VertexImportTest, DamagedCachesAreIgnoredAndRewritten) {
    const std::string file = m_dir.write("pts.xyz", rows(0));
    setFileTime(file, 1700000000);
    ASSERT_EQ(firstX(file), 500000.25);
    const std::string cache = file + ".vstream";
    const std::string good = test::readFile(cache);
    auto patched = [&](size_t Aat, int32_t Avalue) {
        std::string bytes = good;
        std::memcpy(bytes.data() + Aat, &Avalue, 4);
        return bytes;
    };
    // Offsets: the layout mark after header 4 and stamp block 8 + 2 + 2 * name + 12; the
    // point block's growth step and count.
    const size_t mark = 4 + 8 + 2 + 2 * file.size() + 12;
    const size_t points = pointsOffset(file) - 8;
    struct TCase {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no stream", "not a cache at all"},
        {"cut inside the points", good.substr(0, good.size() - 5)},
        {"cut inside the stamp", good.substr(0, 20)},
        {"a point count of two billion", patched(points + 4, 2000000000)},
        {"a point count one too many", patched(points + 4, 4)},
        {"a negative point count", patched(points + 4, -7)},
        {"no points", patched(points + 4, 0)},
        {"a stamp count of a million", patched(8, 1000000)},
        {"two stamps", patched(8, 2)},
        {"another layout", patched(mark, 3)},
        {"the earlier layout's growth step", patched(mark, 65536)},
        {"no zero after the layout", patched(mark + 4, 3)},
    };
    // The file now gives other points under the same time: a cache that were trusted would
    // give the old ones.
    m_dir.write("pts.xyz", rows(1000));
    setFileTime(file, 1700000000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.write("pts.xyz.vstream", c.bytes);
        EXPECT_EQ(firstX(file), 501000.25);
        EXPECT_EQ(cacheAsPython(file), "True True True 0\n65536 3\n" + cachedRows(1000) + "ok\n");
    }
}

TEST_F(VertexImportTest, ACacheOfTheEarlierLayoutIsStaleAndTheFileReadAgain) {
    // The earlier layout: the point block right after the stamp, which is current; its points
    // differ from the file's, so that a cache that were read would show.
    const std::string file = m_dir.write("pts.xyz", rows(1000));
    setFileTime(file, 1700000000);
    TCacheReader reader(file);
    {
        TDBFloat3d earlier(65536);
        for (int i = 0; i < 3; ++i)
            earlier.add(500000.25 + i, 5400000.5 - i, 100.125 * (i + 1));
        TDataStreamFile stream(reader.getStreamName(), STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
        reader.getFilesStamp()->writeToStream(stream);
        earlier.writeToStream(stream);
        ASSERT_TRUE(stream.close());
    }
    TDBFloat3d points(65536);
    ASSERT_EQ(reader.read(points), 0);
    EXPECT_EQ(listed(points), cachedRows(1000));
    EXPECT_FALSE(test::isMappedFrom(points.getDataPtr(), reader.getStreamName()));
    // Rewritten in the layout of now, and from then on taken where the points lie.
    EXPECT_EQ(cacheAsPython(file), "True True True 0\n65536 3\n" + cachedRows(1000) + "ok\n");
    TDBFloat3d again(64);
    ASSERT_EQ(reader.read(again), 0);
    EXPECT_EQ(listed(again), cachedRows(1000));
    EXPECT_TRUE(test::isMappedFrom(again.getDataPtr(), reader.getStreamName()));
}

TEST_F(VertexImportTest, WhateverTheNameLengthAnEmptyListTakesTheCachedPointsWhereTheyLie) {
    // Names 0 to 16 characters longer than the shortest put the points after every amount of
    // padding, several times over.
    for (size_t longer = 0; longer <= 16; ++longer) {
        const std::string name = "p" + std::string(longer, 'n') + ".xyz";
        SCOPED_TRACE(name);
        const std::string file = m_dir.write(name, rows(static_cast<double>(longer)));
        const std::string cache = file + ".vstream";
        setFileTime(file, 1700000000);
        ASSERT_EQ(firstX(file), 500000.25 + static_cast<double>(longer));
        EXPECT_EQ(cacheAsPython(file),
                  "True True True 0\n65536 3\n" + cachedRows(static_cast<double>(longer)) + "ok\n");
        TDBFloat3d points(64);
        ASSERT_EQ(TCacheReader(file).read(points), 0);
        EXPECT_EQ(listed(points), cachedRows(static_cast<double>(longer)));
        EXPECT_EQ(points.getAutoInc(), 65536);
        EXPECT_TRUE(test::isMappedFrom(points.getDataPtr(), cache));
    }
}

TEST_F(VertexImportTest, TheListsChangesToMappedPointsStayInTheProcess) {
    const std::string file = m_dir.write("pts.xyz", rows(0));
    const std::string cache = file + ".vstream";
    setFileTime(file, 1700000000);
    ASSERT_EQ(firstX(file), 500000.25);
    const std::string stored = test::readFile(cache);
    TCacheReader reader(file);
    {
        TDBFloat3d points(64);
        ASSERT_EQ(reader.read(points), 0);
        ASSERT_TRUE(test::isMappedFrom(points.getDataPtr(), cache));
        // The list's changes stay in the process; growing keeps the points.
        points.pan(1.0, 2.0, 3.0);
        points.add(7.0, 8.0, 9.0);
        std::string moved;
        for (int i = 0; i < 3; ++i)
            moved += repr(500000.25 + i + 1.0) + ' ' + repr(5400000.5 - i + 2.0) + ' ' +
                     repr(100.125 * (i + 1) + 3.0) + '\n';
        EXPECT_EQ(listed(points), moved + "7.0 8.0 9.0\n");
        EXPECT_TRUE(test::mappingsOf(cache).empty());
        EXPECT_EQ(test::readFile(cache), stored);
    }
    {
        TDBFloat3d points(64);
        ASSERT_EQ(reader.read(points), 0);
        EXPECT_FALSE(test::mappingsOf(cache).empty());
    }
    EXPECT_TRUE(test::mappingsOf(cache).empty());
    // Points the list holds already stay, and the cached ones are read after them.
    TDBFloat3d points(64);
    points.add(1.0, 2.0, 3.0);
    ASSERT_EQ(reader.read(points), 0);
    EXPECT_EQ(listed(points), "1.0 2.0 3.0\n" + cachedRows(0));
    EXPECT_TRUE(test::mappingsOf(cache).empty());
}

TEST_F(VertexImportTest, ACacheRewrittenOrCutShortWhileItsPointsAreMappedLeavesThemAsRead) {
    std::string many;
    for (int i = 0; i < 4000; ++i)
        many += std::to_string(i) + " " + std::to_string(2 * i) + " 1.5\n";
    const std::string file = m_dir.write("pts.xyz", many);
    const std::string cache = file + ".vstream";
    setFileTime(file, 1700000000);
    ASSERT_EQ(firstX(file), 0.0);
    TDBFloat3d points(64);
    ASSERT_EQ(TCacheReader(file).read(points), 0);
    ASSERT_TRUE(test::isMappedFrom(points.getDataPtr(), cache));
    const std::string read = listed(points);
    const std::string stored = test::readFile(cache);

    // Another process finds the cache stale, reads the file and fails to write the cache
    // (about 96 KiB) whole. A save that cut the file in place would end this process as soon
    // as it read a point past the cut.
    setFileTime(file, 1700000001);
    const test::TChildResult child = test::runWithFileSizeLimit(32 * 1024, [&] {
        int32_t code = -1;
        const double x = firstX(file, &code);
        return std::to_string(code) + " " + std::to_string(x);
    });
    EXPECT_EQ(child.output, "0 0.000000");
    EXPECT_EQ(test::readFile(cache), stored);
    EXPECT_EQ(listed(points), read);

    // Then other points are read and cached whole: the mapped points stay those read.
    m_dir.write("pts.xyz", rows(0));
    setFileTime(file, 1700000002);
    EXPECT_EQ(firstX(file), 500000.25);
    EXPECT_EQ(cacheAsPython(file), "True True True 0\n65536 3\n" + cachedRows(0) + "ok\n");
    EXPECT_EQ(listed(points), read);
}

// A source whose cache another program cuts short in place right after each of the first
// Acuts reads took its points, having put the whole cache back before each read.
class TCutAfterTaking : public TvxPMVertexImportBase {
public:
    TCutAfterTaking(std::string Astored, int32_t Acuts) : m_stored(std::move(Astored)), m_cuts(Acuts) {}

protected:
    int32_t readFile(const std::string& Afilename, TDBFloat3d& Avertices) override {
        if (m_cuts > 0) {
            const std::string whole = getStreamName() + ".whole";
            std::ofstream(whole, std::ios::binary) << m_stored;
            std::filesystem::rename(whole, getStreamName());
        }
        const int32_t code = TvxPMVertexImportBase::readFile(Afilename, Avertices);
        if (m_cuts > 0) {
            --m_cuts;
            test::TSecondProcess cutter(
                [&] { return std::to_string(::truncate(getStreamName().c_str(), 4096)); });
            EXPECT_EQ(cutter.ready(), "0");
        }
        return code;
    }

private:
    std::string m_stored;
    int32_t m_cuts;
};

TEST_F(VertexImportTest, PointsOfACacheCutShortWhileTheyAreTakenAreReadAgainFromTheFile) {
    // 4000 points, about 96 KiB of cache: a cut after 4 KiB takes most of their pages.
    std::string many;
    std::string expected;
    for (int i = 0; i < 4000; ++i) {
        many += std::to_string(i) + " " + std::to_string(2 * i) + " 1.5\n";
        expected += repr(i) + ' ' + repr(2 * i) + " 1.5\n";
    }
    const std::string file = m_dir.write("pts.xyz", many);
    setFileTime(file, 1700000000);
    ASSERT_EQ(firstX(file), 0.0);
    const std::string stored = test::readFile(file + ".vstream");
    // Cut once, the second read takes the file; cut again, the source gives up.
    for (const auto& [cuts, code, points] :
         {std::tuple{1, 0, expected}, std::tuple{2, RESULT_READ_SHORT, std::string()}}) {
        SCOPED_TRACE(cuts);
        TCutAfterTaking source(stored, cuts);
        EXPECT_EQ(source.load(file), code);
        EXPECT_EQ(listed(source.getVertices()), points);
        // A read that took the file wrote the cache whole again.
        if (code == 0)
            EXPECT_EQ(test::readFile(file + ".vstream"), stored);
    }
}

TEST_F(VertexImportTest, ACacheThatASaveWouldRewriteInPlaceIsReadNotMapped) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Root's folders: "closed" refuses the unprivileged user's files, "open" takes them.
    std::string report;
    test::setMode(m_dir.path(), 0755);
    for (const auto& [folder, mode] : {std::pair{"closed", 0755u}, {"open", 0777u}}) {
        std::filesystem::create_directory(m_dir.file(folder));
        test::setMode(m_dir.file(folder), mode);
        const std::string file = m_dir.write(std::string(folder) + "/pts.xyz", rows(0));
        setFileTime(file, 1700000000);
        ASSERT_EQ(firstX(file), 500000.25);
        test::setMode(file + ".vstream", 0666);
        const test::TChildResult child = test::runAsNobody([&] {
            TDBFloat3d points(64);
            const int32_t code = TCacheReader(file).read(points);
            return std::to_string(code) +
                   (test::isMappedFrom(points.getDataPtr(), file + ".vstream") ? " mapped " : " read ") +
                   listed(points);
        });
        report += folder + (": " + child.output);
    }
    EXPECT_EQ(report, "closed: 0 read " + cachedRows(0) + "open: 0 mapped " + cachedRows(0));
}

TEST_F(VertexImportTest, AFileThatCannotBeReadIsAnErrorTheCallerSees) {
    for (const char* name : {"missing.xyz", "unknown.kind"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "unknown.kind")
            m_dir.write(name, "1 2 3\n");
        const std::string file = m_dir.file(name);
        m_log.log().lines.clear();
        TvxPMVertexImportBase source;
        const int32_t code = source.load(file);
        EXPECT_GT(code, 0);
        EXPECT_EQ(source.getReadCode(), code);
        EXPECT_FALSE(source.hasData());
        EXPECT_FALSE(std::filesystem::exists(file + ".vstream"));
        const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], resourceText(TEXT_INPUT_UNREADABLE, {file, getErrorText(code)}));
    }
}

TEST_F(VertexImportTest, ACacheThatCannotBeWrittenWholeLeavesNoneBehind) {
    std::string many;
    for (int i = 0; i < 4000; ++i)
        many += std::to_string(i) + " " + std::to_string(2 * i) + " 1.5\n";
    const std::string file = m_dir.write("many.xyz", many);
    // The cache needs about 96 KiB.
    const test::TChildResult child = test::runWithFileSizeLimit(32 * 1024, [&] {
        int32_t code = -1;
        firstX(file, &code);
        return std::to_string(code);
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output, "0");
    EXPECT_FALSE(std::filesystem::exists(file + ".vstream"));
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("vstream"), std::string::npos) << entry.path();
    TvxPMVertexImportBase source;
    EXPECT_EQ(source.load(file), 0);
    EXPECT_EQ(source.getVertexCount(), 4000);
    EXPECT_TRUE(std::filesystem::exists(file + ".vstream"));
}

TEST_F(VertexImportTest, XmlKeepsTheAxisOrderAndTheTransformation) {
    const std::string file = m_dir.write("yx.txt", "2 1 5\n");
    TvxPMVertexImportBase source(false);
    {
        TWriteGuard guard(source.getTransform());
        source.getTransform().setHeightmode(1);
        source.getTransform().setHeightdelta(2.5);
    }
    source.load(file);
    ASSERT_EQ(source.getVertexCount(), 1);
    EXPECT_EQ(source.getVertex(1)->x, 1.0); // the file gives y first
    EXPECT_EQ(source.getVertex(1)->z, 7.5);
    TXMLTag saved("d");
    source.save(saved);
    EXPECT_EQ(saved.getParam("xy"), "false");
    EXPECT_EQ(saved.getParam("name"), file);
    ASSERT_TRUE(saved.findChild("transform"));

    TvxPMVertexImportBase back;
    back.load(saved);
    EXPECT_FALSE(back.getXy());
    EXPECT_FALSE(back.getChanged());
    ASSERT_EQ(back.getVertexCount(), 1);
    EXPECT_EQ(back.getVertex(1)->x, 1.0);
    EXPECT_EQ(back.getVertex(1)->z, 7.5);
    TXMLTag again("d");
    back.save(again);
    EXPECT_EQ(again.getParam("xy"), "false");

    TvxPMVertexImportBase plain;
    TXMLTag plainSaved("d");
    plain.save(plainSaved);
    EXPECT_FALSE(plainSaved.hasParam("xy")); // only written when false
}

} // namespace

namespace {

// Points of UTM zone 33 taken into the zone 32 of the project by PROJ; an outline around
// one raw point (tested in the file's coordinates) and one around another transformed point
// (tested in the target's) drop those two.
TEST_F(VertexImportTest, PointsAreTransformedAndExceptionsCutBeforeAndAfter) {
    std::ostringstream file;
    file.precision(12);
    std::vector<TFloat3d> raw;
    for (int i = 0; i < 6; ++i) {
        raw.push_back(makeFloat3d(300000.0 + 1000.0 * i, 5300000.0 + 777.0 * i, 10.0 * i));
        file << raw.back().x << ' ' << raw.back().y << ' ' << raw.back().z << '\n';
    }
    const std::string points = m_dir.write("zone33.xyz", file.str());
    auto sourceIn33 = [&] {
        auto source = std::make_unique<TvxPMVertexImportBase>();
        TWriteGuard guard(source->getTransform());
        source->getTransform().setSourceSystem(server().getSystem("WGS84", 15, 0));
        return source;
    };
    auto plain = sourceIn33();
    ASSERT_EQ(plain->load(points), 0);
    ASSERT_EQ(plain->getVertexCount(), 6);
    std::ostringstream input;
    input.precision(12);
    for (const TFloat3d& p : raw)
        input << p.x << ' ' << p.y << ' ' << p.z << '\n';
    std::istringstream expected(test::runCommand(
        "cct -d 6 +proj=pipeline +step +inv +proj=utm +zone=33 +ellps=WGS84 +step +proj=utm +zone=32 "
        "+ellps=WGS84 " +
        m_dir.write("in.txt", input.str())));
    std::vector<TFloat3d> moved;
    double e = 0, n = 0, z = 0;
    std::string time;
    while (expected >> e >> n >> z >> time)
        moved.push_back(makeFloat3d(e, n, z));
    ASSERT_EQ(moved.size(), 6u);
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_NEAR(plain->getVertex(i)->x, moved[i - 1].x, 0.001);
        EXPECT_NEAR(plain->getVertex(i)->y, moved[i - 1].y, 0.001);
        EXPECT_EQ(plain->getVertex(i)->z, raw[i - 1].z);
    }

    // A square of 10 m around a point, as an outline file.
    auto square = [&](const std::string& Aname, const TFloat3d& Ap) {
        std::ostringstream text;
        text.precision(12);
        for (const auto& [dx, dy] : {std::pair{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}})
            text << Ap.x + dx << ' ' << Ap.y + dy << '\n';
        return m_dir.write(Aname, text.str());
    };
    auto cut = sourceIn33();
    for (const auto& [file, mode] : {std::pair{square("raw.cut", raw[1]), 0},
                                     {square("target.cut", moved[3]), 1},
                                     {square("raw_in_target.cut", raw[4]), 1}}) {
        auto exception = std::make_unique<TvxPMVertexException>();
        exception->setKsmode(mode);
        ASSERT_EQ(exception->load(file), 0) << file;
        cut->getExceptions().addException(std::move(exception));
    }
    ASSERT_EQ(cut->load(points), 0);
    std::vector<double> heights;
    for (int32_t i = 1; i <= cut->getVertexCount(); ++i)
        heights.push_back(cut->getVertex(i)->z);
    EXPECT_EQ(heights, (std::vector<double>{0, 20, 40, 50}));
}

} // namespace
