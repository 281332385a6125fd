// The building source tables against streams Python writes on its own (three stream
// versions), the order of a building's entries, the point test of the buildings data source
// over real tables, the info text's length bound and damaged streams.
#include "buildings_trees/buildings/UDBBuildingsSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/ClassRegistryCreate.h"
#include "core/UDataStream.h"
#include "core/UStrUtils.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygons.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "scene/graph/UoglMetadataSource.h"

namespace vx {
namespace {

// Read as a signed little-endian number, the first eight bytes of BUILDING_B, 0xCDEF89AB01234567,
// are negative, so the Python writer's order puts B before A, which starts with
// 0x3333222211111111. An unsigned comparison would put A first.
const TGUID BUILDING_A = strToGuid("{11111111-2222-3333-4444-555555555555}");
const TGUID BUILDING_B = strToGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
const TGUID SHAPE_1 = strToGuid("{AAAAAAAA-0000-0000-0000-000000000001}");
const TGUID SHAPE_2 = strToGuid("{0000000B-0000-0000-0000-000000000002}");
const TGUID SHAPE_3 = strToGuid("{CCCCCCCC-0000-0000-0000-000000000003}");
// 20 bytes of UTF-8 but 17 UTF-16 units: the second character takes two bytes and one unit, the
// last one four bytes and two units.
const char* INFO = "H\xC3\xA4user am Ring \xF0\x9D\x84\x9E";

// Writes, under the tag argv[2], a building source and its table to the file argv[1]: the
// info text, a closed square (polygon 1) and an open line (polygon 2) over one point store,
// the links and functions (as far as the tag holds them), then the table A:1, A:2, B:2.
// Prints the offsets of the counts as "name offset" lines.
const char* SOURCE_WRITER = R"(
import sys, struct, uuid
tag = sys.argv[2]
A = uuid.UUID('11111111-2222-3333-4444-555555555555').bytes_le
B = uuid.UUID('01234567-89ab-cdef-0123-456789abcdef').bytes_le
S1 = uuid.UUID('aaaaaaaa-0000-0000-0000-000000000001').bytes_le
S2 = uuid.UUID('0000000b-0000-0000-0000-000000000002').bytes_le
S3 = uuid.UUID('cccccccc-0000-0000-0000-000000000003').bytes_le
def order(g):
    return struct.unpack('<qq', g)
b = bytearray(tag.encode())
offsets = {}
info = 'H\u00e4user am Ring \U0001D11E'.encode('utf-16-le')
b += struct.pack('<H', len(info) // 2) + info
square = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]
line = [(20, 0), (30, 0), (30, 5)]
points = []
polygons = []
for pid, outline in ((1, square), (2, line)):
    ids = []
    for x, y in outline:
        points.append((len(points) + 1, x, y))
        ids.append(len(points))
    polygons.append((pid, ids, outline))
b += struct.pack('<ii', 64, len(polygons))
for pid, ids, outline in polygons:
    b += struct.pack('<B', 12) + b'TDBPolygon2d'
    b += struct.pack('<ii', 64, len(ids)) + struct.pack('<%di' % len(ids), *ids)
    b += struct.pack('<iBi', pid, 0, 0)
    xs = [p[0] for p in outline]; ys = [p[1] for p in outline]
    b += struct.pack('<dddd', min(xs), min(ys), max(xs), max(ys))
offsets['points'] = len(b) + 4
b += struct.pack('<ii', 64, len(points))
for pid, x, y in points:
    b += struct.pack('<iddi', pid, x, y, 0)
b += struct.pack('<i', len(points))
b += struct.pack('<dddd', 0, 0, 30, 10)
b += struct.pack('<i', len(polygons))
if tag[0] > 'Z':
    links = sorted([(A, S1), (A, S2), (B, S3)], key=lambda e: order(e[0]))
    offsets['links'] = len(b) + 4
    b += struct.pack('<ii', 4096, len(links))
    for k, v in links:
        b += k + v
if tag[0] > '[':
    funcs = sorted([(A, 31001), (B, 2000)], key=lambda e: order(e[0]))
    offsets['functions'] = len(b) + 4
    b += struct.pack('<ii', 4096, len(funcs))
    for k, v in funcs:
        b += k + struct.pack('<i', v)
entries = sorted([(A, 1), (A, 2), (B, 2)], key=lambda e: order(e[0]))
offsets['table'] = len(b) + 4
b += struct.pack('<ii', 64, len(entries))
for k, v in entries:
    b += k + struct.pack('<i', v)
open(sys.argv[1], 'wb').write(b)
for name, offset in offsets.items():
    print(name, offset)
)";

// The bytes include the tag, and the offsets count from its start. Each offset points past the
// growth step at the four-byte count, so a test can overwrite the count alone.
struct TPythonStream {
    std::string bytes;
    std::map<std::string, size_t> offsets;
};

// The script has to run before the file is read, as it writes that file. The tag is part of the
// file name, so several tags can share one directory. Parts the tag does not hold have no offset
// in the map.
TPythonStream pythonStream(const test::TTempDir& Adir, const std::string& Atag) {
    const std::string path = Adir.file(Atag + ".bin");
    std::istringstream lines(test::runPython(SOURCE_WRITER, {path, Atag}));
    TPythonStream result{test::readFile(path), {}};
    std::string name;
    size_t offset = 0;
    while (lines >> name >> offset)
        result.offsets[name] = offset;
    return result;
}

// Returns the id the store gave the new outline, or 0 when add reports no positive result. The
// expected ids start at 1, so a failed add cannot pass for one of them.
int32_t addPolygon(TDBBuildingsSource& Asource, const std::vector<TFloat2d>& Apoints) {
    // release ends the smart pointer's ownership, so the raw pointer has to reach the store's add
    // below; nothing in this helper deletes it.
    auto* polygon =
        static_cast<TDBPolygonAbstract*>(Asource.polygons().createOutline("TDBPolygon2d").release());
    for (const TFloat2d& p : Apoints)
        polygon->add(p, 0);
    return Asource.polygons().add(polygon) > 0 ? Asource.polygons().lastid() : 0;
}

// The content the Python writer writes, made through the classes' own operations.
void fill(TDBBuildingsSource& Asource, TDBBuildings& Atable) {
    Asource.setInfo(INFO);
    EXPECT_EQ(addPolygon(Asource, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 1);
    EXPECT_EQ(addPolygon(Asource, {{20, 0}, {30, 0}, {30, 5}}), 2);
    Asource.meta().add(BUILDING_B, SHAPE_3);
    Asource.meta().add(BUILDING_A, SHAPE_1);
    Asource.meta().add(BUILDING_A, SHAPE_2);
    // A is added before B although B has the lower key, so the bytes match Python's only if the
    // map orders its entries itself. Among equal keys the order of adding counts: SHAPE_1 before
    // SHAPE_2 above, polygon 1 before 2 below.
    Asource.ADVfunc().add(BUILDING_A, 31001);
    Asource.ADVfunc().add(BUILDING_B, 2000);
    Atable.add(BUILDING_B, 2);
    Atable.add(BUILDING_A, 1);
    Atable.add(BUILDING_A, 2);
}

// Writing does not look at the stream's tag, so links and functions are written even when empty.
// That gives 2 + 8 + 8 + 4 + 32 + 4 + 8 + 8 = 74 bytes, with no tag in front because the stream is
// made without the header flag.
TEST(BuildingsSource, EmptySourceWritesAZeroLengthAndEmptyParts) {
    TDBBuildingsSource source;
    TDataStreamHeap out;
    source.writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    std::string expected(2, '\0');
    auto put = [&](int32_t Avalue) { expected.append(reinterpret_cast<const char*>(&Avalue), 4); };
    put(64), put(0);           // polygons
    put(64), put(0);           // their points
    put(0);                    // the points' last id
    expected.append(32, '\0'); // the polygons' box
    put(0);                    // the polygons' last id
    // 4096 is the growth step the source's constructor gives both maps; the count follows it.
    put(4096), put(0);         // links
    put(4096), put(0);         // functions
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize())),
              expected);
}

// Python packs each field on its own, so equal bytes prove the layout itself. A round trip through
// our own classes would also pass if writer and reader shared a mistake.
TEST(BuildingsSource, OurBytesArePythonsForTheSameContent) {
    test::TTempDir dir;
    const TPythonStream python = pythonStream(dir, "fTRM");
    TDBBuildingsSource source;
    TDBBuildings table;
    fill(source, table);
    // Through the data source, which streams the source and then the table.
    ToglMetadataSourceBuildings dataSource(&source, &table, false, false);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    dataSource.writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize())),
              python.bytes);
}

// Older tags hold no links ("ZTRM") or no functions ("[TRM"); everything else reads the same.
TEST(BuildingsSource, PythonStreamsOfThreeVersionsReadBack) {
    test::TTempDir dir;
    // The reader compares the first letter of the tag: 'Z' is not above 'Z', so there are no
    // links; '[' is above 'Z' but not above '[', so there are links without functions; 'f' is
    // above both.
    for (const char* tag : {"ZTRM", "[TRM", "fTRM"}) {
        SCOPED_TRACE(tag);
        const TPythonStream python = pythonStream(dir, tag);
        TDataStreamHeap in(python.bytes.data(), static_cast<int64_t>(python.bytes.size()),
                           STREAM_FLAG_HEADER);
        TDBBuildingsSource source;
        TDBBuildings table;
        // The table follows directly on the last part the tag holds, so the source must be read
        // first. Reading a part that is absent, or leaving one unread, would start the table at
        // the wrong byte.
        source.loadFromStream(in);
        table.loadFromStream(in);
        ASSERT_EQ(in.error(), 0);
        EXPECT_EQ(in.getRemaining(), 0);
        EXPECT_EQ(source.info(), INFO);
        ASSERT_EQ(source.polygons().maxind(), 2);
        EXPECT_EQ(source.getPolygonId(1)->count(), 5);
        // Points are counted from 1, so the third point of the line is (30, 5).
        EXPECT_EQ(source.getPolygonId(2)->item2d(3).y, 5.0);
        EXPECT_EQ(source.getPolygonId(3), nullptr);
        const bool links = tag[0] > 'Z';
        const bool functions = tag[0] > '[';
        EXPECT_EQ(source.meta().maxind(), links ? 3 : 0);
        EXPECT_EQ(source.ADVfunc().maxind(), functions ? 2 : 0);
        if (links) {
            // B has the lower key and a single link, so the links of A are entries 2 and 3.
            const int32_t first = source.meta().searchIndexMode(BUILDING_A, SEARCH_MODE_FIRST_EQUAL);
            ASSERT_TRUE(source.meta().checkIndex(first + 1));
            EXPECT_EQ(source.meta().getItemData(first)->data, SHAPE_1);
            EXPECT_EQ(source.meta().getItemData(first + 1)->data, SHAPE_2);
            EXPECT_EQ(source.meta().get(BUILDING_B), SHAPE_3);
        }
        if (functions) {
            EXPECT_EQ(source.ADVfunc().tryGet(BUILDING_A), 31001);
            EXPECT_EQ(source.ADVfunc().tryGet(BUILDING_B), 2000);
        }
        ASSERT_EQ(table.getCount(), 3);
        EXPECT_EQ(table.getAutoInc(), 64);
        // A new polygon continues the numbering.
        EXPECT_EQ(addPolygon(source, {{1, 1}, {2, 2}}), 3);
    }
}

// The keys order as BUILDING_B, before, BUILDING_A, so the table becomes B:7, before:1, A:4, A:3.
// Polygon 4 was added ahead of 3, so the test fails if entries of one GUID are ordered by polygon
// id.
TEST(Buildings, TwoOutlinesOfABuildingAreAdjacentInTheirOrder) {
    TDBBuildings table;
    const TGUID before = strToGuid("{00000001-0000-0000-0000-000000000000}");
    table.add(BUILDING_B, 7);
    table.add(BUILDING_A, 4);
    table.add(before, 1);
    table.add(BUILDING_A, 3);
    ASSERT_EQ(table.getCount(), 4);
    // The first index of A is searched for because it differs between the two tables: 3 in the
    // first, 4 in the second. A failed ASSERT leaves only this lambda, and the test goes on.
    auto check = [&](const TDBBuildings& Atable) {
        const int32_t first = Atable.searchIndexMode(BUILDING_A, SEARCH_MODE_FIRST_EQUAL);
        ASSERT_TRUE(Atable.checkIndex(first + 1));
        EXPECT_EQ(Atable.getBuildingId(first), BUILDING_A);
        EXPECT_EQ(Atable.getPolyId(first), 4);
        EXPECT_EQ(Atable.getBuildingId(first + 1), BUILDING_A);
        EXPECT_EQ(Atable.getPolyId(first + 1), 3);
        // The index is tested before the entry is read, so no entry outside 1 to getCount() is
        // asked for: in the first table first + 2 is 5 with a count of 4.
        EXPECT_FALSE(first > 1 && Atable.getBuildingId(first - 1) == BUILDING_A);
        EXPECT_FALSE(first + 2 <= Atable.getCount() && Atable.getBuildingId(first + 2) == BUILDING_A);
    };
    check(table);
    // The order survives the stream, appended after what a table held.
    TDataStreamHeap out;
    table.writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBBuildings back;
    // B has the lowest key, so B:9 followed by the loaded B:7, before:1, A:4, A:3 is already in
    // key order. The load then has no need to sort, and the stored order stands.
    back.add(BUILDING_B, 9);
    back.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    EXPECT_EQ(back.getCount(), 5);
    check(back);
}

// In key order the table is B:5, SHAPE_1:5, A:5, A:6, so the three entries to delete are
// neighbours. deletePolygonId goes from the last index down; going up, it would step over the
// entry that moves into each freed place.
TEST(Buildings, DeletePolygonIdRemovesEveryEntryOfIt) {
    TDBBuildings table;
    table.add(BUILDING_A, 5);
    table.add(BUILDING_B, 5);
    table.add(BUILDING_A, 6);
    table.add(SHAPE_1, 5);
    table.deletePolygonId(5);
    ASSERT_EQ(table.getCount(), 1);
    EXPECT_EQ(table.getBuildingId(1), BUILDING_A);
    EXPECT_EQ(table.getPolyId(1), 6);
    table.deletePolygonId(42);
    EXPECT_EQ(table.getCount(), 1);
}

// The data source made by the registered names, read from Python's stream, answers the
// point test: inside the closed square, within 25 units of the open line.
TEST(BuildingsSource, DataSourcePointTestOverRealTables) {
    // Loading the data source makes both objects by these class names, so the registrations are
    // checked before the stream is read.
    ASSERT_NE(createRegistered<TDBBuildingsSourceInterface>(BUILDINGS_SOURCE_CLASS), nullptr);
    ASSERT_NE(createRegistered<TDBBuildingsInterface>(BUILDINGS_TABLE_CLASS), nullptr);
    test::TTempDir dir;
    const TPythonStream python = pythonStream(dir, "fTRM");
    TDataStreamHeap in(python.bytes.data(), static_cast<int64_t>(python.bytes.size()), STREAM_FLAG_HEADER);
    ToglMetadataSourceBuildings dataSource;
    dataSource.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    ASSERT_NE(dataSource.source(), nullptr);
    EXPECT_EQ(dataSource.source()->info(), INFO);
    struct TCase {
        TGUID building;
        TFloat2d point;
        bool in;
    };
    // A has both outlines, B only the line through (20, 0), (30, 0) and (30, 5). The misses lie
    // beyond 25 units: (25, 30.5) is 26.0 from (30, 5), and (-10, 5) is 30.4 from (20, 0).
    const TCase cases[] = {
        {BUILDING_A, {5, 5}, true},                                  // inside the square
        {BUILDING_A, {10, 5}, true},                                 // on its edge
        {BUILDING_A, {25, 20}, true},                                // 20 from the line
        {BUILDING_A, {30, 29.9}, true},                              // 24.9 beyond the line's end
        {BUILDING_A, {25, 30.5}, false}, {BUILDING_B, {5, 5}, true}, // only the line: 15.8 from its start
        {BUILDING_B, {-10, 5}, false},   {SHAPE_1, {5, 5}, false},   // no building of that GUID
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + " " + std::to_string(c.point.y));
        EXPECT_EQ(dataSource.isPointIn(c.building, c.point), c.in);
    }
}

TEST(BuildingsSource, InfoBeyondTheStoredLengthIsCutAtACharacterAndLogged) {
    test::TRecordingProcessLog log;
    TProcessLogInterface* saved = resourceProcessLog();
    // setInfo reports a cut through the application's process log, so the recording log has to
    // stand in its place before the first call.
    application().processLog = &log;
    const std::string clef = "\xF0\x9D\x84\x9E"; // two UTF-16 units
    auto repeated = [](const std::string& Apart, size_t Atimes) {
        std::string text;
        for (size_t i = 0; i < Atimes; ++i)
            text += Apart;
        return text;
    };
    struct TCase {
        const char* title;
        std::string text;
        std::string kept;
    };
    // The bound counts UTF-16 units, not bytes: 65535 two-byte characters are 131070 bytes and fit
    // whole. After 65534 letters one unit is left but the clef needs two, so the text ends one
    // unit short of the bound, not in half a pair.
    const std::vector<TCase> cases{
        {"fits exactly", std::string(65535, 'a'), std::string(65535, 'a')},
        {"two-byte characters that fit", repeated("\xC3\xA9", 65535), repeated("\xC3\xA9", 65535)},
        {"a pair after the bound", repeated("\xC3\xA9", 65535) + clef, repeated("\xC3\xA9", 65535)},
        {"a pair across the bound", std::string(65534, 'a') + clef, std::string(65534, 'a')},
        {"far beyond", std::string(70000, 'x'), std::string(65535, 'x')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        log.clear();
        TDBBuildingsSource source;
        source.setInfo(c.text);
        EXPECT_EQ(source.info(), c.kept);
        EXPECT_EQ(log.getCount(PROCESSLOG_WARNING), c.kept == c.text ? 0 : 1);
        // The text has to read back with nothing left over. A 16-bit count that wrapped, 65536 to
        // 0 for instance, would leave the text's bytes to be read as polygons.
        TDataStreamHeap out;
        source.writeToStream(out);
        EXPECT_EQ(out.error(), 0);
        TDataStreamHeap in(out.stream(), out.getSize(), 0);
        TDBBuildingsSource back;
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        EXPECT_EQ(back.info(), c.kept);
        EXPECT_EQ(in.getRemaining(), 0);
    }
    // The recording log is a local, so the application must not keep its address. The loop uses
    // only EXPECT checks, which do not return, so a failed check still gets here.
    application().processLog = saved;
}

// Every cut of a good stream, counts far beyond the bytes left and garbage end in read error
// 21 without a large allocation; the table keeps the whole entries it read.
TEST(BuildingsSource, DamagedStreamsAsATable) {
    test::TTempDir dir;
    const TPythonStream python = pythonStream(dir, "fTRM");
    const std::string& good = python.bytes;
    const size_t tableCount = python.offsets.at("table");
    auto patched = [&](size_t Aoffset, int32_t Avalue) {
        std::string bytes = good;
        std::memcpy(bytes.data() + Aoffset, &Avalue, 4);
        return bytes;
    };
    struct TCase {
        std::string title;
        std::string bytes;
        int32_t entries; // whole table entries that must be held; -1: not checked
    };
    // The three entries take 60 bytes, while a count of 4 asks for 80. When a count in the
    // source's part is broken, the source stops with the stream in error, and the table read from
    // the same stream must stay empty.
    std::vector<TCase> cases{
        {"table count of two thousand million", patched(tableCount, 2000000000), 0},
        {"table count one beyond", patched(tableCount, 4), -1},
        {"negative table count", patched(tableCount, -5), 0},
        {"link count of two thousand million", patched(python.offsets.at("links"), 2000000000), 0},
        {"function count of two thousand million", patched(python.offsets.at("functions"), 2000000000), 0},
        {"point count of two thousand million", patched(python.offsets.at("points"), 2000000000), 0},
    };
    // The cuts keep the four-byte tag and stop one byte short of the full stream, so something is
    // missing in each of them.
    for (size_t cut = 4; cut < good.size(); ++cut) {
        // Entries of 20 bytes start after the four-byte count, so a cut 45 bytes into them leaves
        // 45 / 20 = 2 whole ones. Shorter cuts are handled apart because the unsigned subtraction
        // would wrap.
        const int32_t whole = cut < tableCount + 4 ? 0 : static_cast<int32_t>((cut - tableCount - 4) / 20);
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut), whole});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        TDataStreamHeap in(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), STREAM_FLAG_HEADER);
        TDBBuildingsSource source;
        TDBBuildings table;
        source.loadFromStream(in);
        table.loadFromStream(in);
        EXPECT_EQ(in.error(), RESULT_READ_SHORT);
        // Whatever the count claims, a table may reserve no more than one growth step.
        EXPECT_LE(table.getDimension(), 64);
        EXPECT_LE(source.meta().getDimension(), 4096);
        if (c.entries >= 0) {
            EXPECT_EQ(table.getCount(), c.entries);
        }
        EXPECT_TRUE(table.isSorted());
    }
    // Garbage after a good tag: whatever it reads as, the tables stay usable and sorted.
    std::mt19937 random(62);
    // mt19937 gives the same numbers for the same seed, so a failing round can be repeated. No
    // error code is checked, since random bytes may happen to form a readable stream.
    for (int round = 0; round < 200; ++round) {
        std::string bytes = "fTRM";
        const int n = static_cast<int>(random() % 400);
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>(random() & 0xFF);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        TDBBuildingsSource source;
        TDBBuildings table;
        source.loadFromStream(in);
        table.loadFromStream(in);
        EXPECT_TRUE(table.isSorted());
        EXPECT_TRUE(source.meta().isSorted());
        // At most 399 bytes follow the tag and an entry takes 20, so there is room for no more
        // than 19.
        EXPECT_LE(table.getCount(), 20);
    }
}

} // namespace
} // namespace vx
