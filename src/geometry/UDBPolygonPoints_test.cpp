// The 3-D point store's stream against bytes Python writes and reads on its own, and
// damaged streams that must end with a read error instead of a large allocation or a loop.
#include "geometry/UDBPolygonPoints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/UDataStream.h"

namespace vx {
namespace {

// Writes a store of three points, ids 2, 5 and 9, as argv[2] asks ("fTRM" with doubles or
// "STRM" with 80-bit floats and two zero bytes after z), with growth step 16 and last id 11,
// to the file argv[1].
const char* POINTS_WRITER = R"(
import sys, struct, numpy
version = sys.argv[2]
points = [(2, 1.5, -2.25, 0.0, 1), (5, 3512345.125, 5412345.5, 101.75, 0), (9, -0.5, 7.0, 3.0, 5)]
def real(v):
    if version == 'fTRM':
        return struct.pack('<d', v)
    return numpy.array([v], dtype=numpy.longdouble).tobytes()[:10]
b = version.encode() + struct.pack('<ii', 16, len(points))
for pid, x, y, z, flag in points:
    b += struct.pack('<i', pid) + real(x) + real(y) + real(z)
    if version == 'STRM':
        b += bytes(2)
    b += struct.pack('<i', flag)
b += struct.pack('<i', 11)
open(sys.argv[1], 'wb').write(b)
)";

// Prints the store in a stream file: step, count, every point and the last id, then "end"
// when the bytes end there.
const char* POINTS_READER = R"(
import sys, struct
b = open(sys.argv[1], 'rb').read()
assert b[:4] == b'fTRM'
step, n = struct.unpack_from('<ii', b, 4)
p = 12
print(step, n)
for i in range(n):
    pid, x, y, z, flag = struct.unpack_from('<idddi', b, p)
    p += 32
    print(pid, repr(x), repr(y), repr(z), flag)
print(struct.unpack_from('<i', b, p)[0])
print('end' if p + 4 == len(b) else 'trailing')
)";

void expectStore(const TDBPolygonPoints3d& Astore) {
    ASSERT_EQ(Astore.maxind(), 3);
    EXPECT_EQ(Astore.getAutoInc(), 16);
    EXPECT_EQ(Astore.lastid(), 11);
    const TDBPolygonPoints3dData& second = *Astore.getItemData(2);
    EXPECT_EQ(second.id, 5);
    EXPECT_EQ(second.vertex.x, 3512345.125);
    EXPECT_EQ(second.vertex.y, 5412345.5);
    EXPECT_EQ(second.vertex.z, 101.75);
    EXPECT_EQ(Astore.getItemData(3)->flag, 5);
    EXPECT_EQ(Astore.getItemData(1)->vertex.y, -2.25);
}

TEST(PolygonPoints3d, StreamsPythonWroteReadBackInBothVersions) {
    test::TTempDir dir;
    for (const char* version : {"fTRM", "STRM"}) {
        SCOPED_TRACE(version);
        const std::string path = dir.file(std::string(version) + ".bin");
        test::runPython(POINTS_WRITER, {path, version});
        const std::string bytes = test::readFile(path);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        TDBPolygonPoints3d store;
        store.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        EXPECT_EQ(in.getRemaining(), 0) << "in step to the end";
        expectStore(store);
        EXPECT_EQ(store.getPoint3d(9)->z, 3.0);
        EXPECT_EQ(store.add(makeFloat3d(0, 0, 0), 0), 12);
    }
}

TEST(PolygonPoints3d, WrittenStreamsArePythonsLayout) {
    test::TTempDir dir;
    TDBPolygonPoints3d store(16);
    store.addPointId(2, makeFloat3d(1.5, -2.25, 0), 1);
    store.addPointId(9, makeFloat3d(-0.5, 7, 3), 5);
    store.addPointId(5, makeFloat3d(3512345.125, 5412345.5, 101.75), 0);
    store.add(makeFloat3d(0, 0, 0), 0);
    store.deleteItem(store.searchIndex(1));
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    store.writeToStream(out);
    ASSERT_EQ(out.error(), 0);
    ASSERT_TRUE(out.writeToFile(dir.file("ours.bin")));
    EXPECT_EQ(test::runPython(POINTS_READER, {dir.file("ours.bin")}),
              "16 3\n2 1.5 -2.25 0.0 1\n5 3512345.125 5412345.5 101.75 0\n9 -0.5 7.0 3.0 5\n1\nend\n");
    // Read back, the last id is raised to the largest id held.
    const std::string bytes = test::readFile(dir.file("ours.bin"));
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TDBPolygonPoints3d back;
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back.lastid(), 9);
}

// A count the remaining bytes cannot hold, a growth step of 0 or below, and every cut of a
// good stream end in read error 21 with only whole points kept.
TEST(PolygonPoints3d, DamagedStreamsEndInAReadError) {
    test::TTempDir dir;
    const std::string path = dir.file("good.bin");
    test::runPython(POINTS_WRITER, {path, "fTRM"});
    const std::string good = test::readFile(path);
    auto patched = [&](size_t Aoffset, int32_t Avalue) {
        std::string bytes = good;
        std::memcpy(bytes.data() + Aoffset, &Avalue, 4);
        return bytes;
    };
    struct TCase {
        const char* title;
        std::string bytes;
    };
    std::vector<TCase> cases{{"a count of two thousand million", patched(8, 2000000000)},
                             {"a count of one more than stored", patched(8, 4)},
                             {"a negative count", patched(8, -1)},
                             {"growth step 0", patched(4, 0)},
                             {"a negative growth step", patched(4, -64)}};
    for (size_t cut = 4; cut < good.size(); ++cut)
        cases.push_back({"cut", good.substr(0, cut)});
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.bytes.size()));
        TDataStreamHeap in(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), STREAM_FLAG_HEADER);
        TDBPolygonPoints3d store;
        store.loadFromStream(in);
        EXPECT_EQ(in.error(), RESULT_READ_SHORT);
        EXPECT_LE(store.maxind(), 3);
        EXPECT_LE(store.getDimension(), 16);
    }
}

} // namespace
} // namespace vx
