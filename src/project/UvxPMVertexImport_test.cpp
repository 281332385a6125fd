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
#include "core/UXMLTag.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "geometry/UDBOutlineLoaders.h"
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
// full precision), with "ok" when the bytes end where the points do.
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
step, n = struct.unpack_from('<ii', b, p); p += 8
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
    // Offsets: header 4, stamp block 8 + 2 + 2 * name + 12, then growth step and count.
    const size_t points = 4 + 8 + 2 + 2 * file.size() + 12;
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
