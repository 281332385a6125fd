/*
 * Checks the terrain file format from both sides. Random terrains are written, judged by a Python
 * script that works out neighbours and boundary on its own, and then loaded again and compared. A
 * two-triangle mesh pins down exact bytes, and files assembled by hand, whole or damaged, go
 * through the load path with an expected code and expected counts. The meshes reach write as plain
 * vertex and index arrays, built by plainMesh or by the test itself.
 */
#include "formats/dgm/UVestraDGM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "FaultInjection.h"
#include "TerrainTestMeshes.h"
#include "TestSupport.h"
#include "formats/dgm/UDBDGM.h"

namespace vx {
namespace {

// The vertex list, corner numbers and box in the form write takes them. indices is a unique_ptr,
// so the struct can be moved but not copied.
struct TPlainMesh {
    std::vector<ToglVertexData> vertices;
    std::unique_ptr<TDBInt> indices = std::make_unique<TDBInt>();
    TBBox3d box;
    // A view into the table's own memory with maxind() as its length, so it must not outlive the
    // mesh.
    std::span<const int32_t> span() const {
        return {static_cast<const int32_t*>(indices->getDataPtr()), static_cast<size_t>(indices->maxind())};
    }
};

TPlainMesh plainMesh(const test::TTerrainTestMesh& Amesh) {
    TPlainMesh plain;
    plain.box.m_state = BBOX_DEFINED;
    for (int32_t v = 0; v < Amesh.vertexCount(); ++v) {
        ToglVertexData vertex{};
        vertex.x = static_cast<float>(Amesh.x[v]);
        vertex.y = static_cast<float>(Amesh.y[v]);
        vertex.z = static_cast<float>(Amesh.z[v]);
        plain.vertices.push_back(vertex);
        // The box is built from the vertex after rounding to float, not from Amesh: the Python
        // reader compares it exactly with the extremes of the points in the file.
        const TFloat3d p = vertex.getVertex3d();
        // The first point seeds both corners; starting from zero would stretch the box to the
        // origin.
        if (v == 0)
            plain.box.min = plain.box.max = p;
        for (int k = 0; k < 3; ++k) {
            plain.box.min.ind[k] = std::min(plain.box.min.ind[k], p.ind[k]);
            plain.box.max.ind[k] = std::max(plain.box.max.ind[k], p.ind[k]);
        }
    }
    for (int32_t c : Amesh.corners)
        plain.indices->add(c);
    return plain;
}

// An independent reader of the written file: checks the layout, derives the neighbours of
// every triangle and the boundary of the surface by its own edge count, and prints "OK
// points triangles" or the first differences.
constexpr const char* VESTRA_JUDGE = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
mark, np, psize, nt, tsize, res = struct.unpack_from('<6i', data, 0)
box = struct.unpack_from('<6d', data, 24)
errors = []
if (mark, psize, tsize, res) != (1, 40, 28, 0): errors.append('header %r' % ((mark, psize, tsize, res),))
if len(data) != 256 + 40 * np + 28 * nt: errors.append('length %d' % len(data))
if any(data[72:256]): errors.append('padding')
pts = [struct.unpack_from('<3d4i', data, 256 + 40 * i) for i in range(np)]
tris = [struct.unpack_from('<6i3xb', data, 256 + 40 * np + 28 * t) for t in range(nt)]
owner = {}
for t, (a, b, c, *_rest) in enumerate(tris):
    for e in ((a, b), (b, c), (c, a)):
        owner[e] = t
for t, (a, b, c, nbc, nca, nab, flag) in enumerate(tris):
    want = tuple(owner.get((q, p), -1) for p, q in ((b, c), (c, a), (a, b)))
    if (nbc, nca, nab) != want: errors.append('triangle %d %r %r' % (t, (nbc, nca, nab), want))
    if flag != 1: errors.append('flag %d' % t)
outer = {e: t for e, t in owner.items() if (e[1], e[0]) not in owner}
starts = {}
for (p, q), t in outer.items(): starts.setdefault(p, []).append((q, t))
ends = {}
for (p, q), t in outer.items(): ends.setdefault(q, []).append((p, t))
corners = {}
for t, (a, b, c, *_rest) in enumerate(tris):
    for v in (a, b, c): corners.setdefault(v, set()).add(t)
for v, (x, y, z, succ, pred, ts, tp) in enumerate(pts):
    if v in starts:
        if (succ, ts) not in starts[v] or (pred, tp) not in ends[v]: errors.append('boundary %d' % v)
    elif v in corners:
        if (succ, pred) != (0, 0) or ts != tp or ts not in corners[v]: errors.append('inner %d' % v)
    elif (succ, pred, ts, tp) != (0, 0, -1, -1): errors.append('unused %d' % v)
xs = [p[0] for p in pts]; ys = [p[1] for p in pts]; zs = [p[2] for p in pts]
if pts and box != (min(xs), max(xs), min(ys), max(ys), min(zs), max(zs)): errors.append('box')
print('\n'.join(errors[:10]) if errors else 'OK %d %d %d' % (np, nt, len(outer)))
)PY";

class VestraRandomTerrain : public ::testing::TestWithParam<uint32_t> {};

// Runs once per seed. The independent judge comes first, so a mistake made alike in write and load
// cannot cancel out in the read-back below.
TEST_P(VestraRandomTerrain, WrittenFileMatchesAnIndependentReaderAndReadsBack) {
    const test::TTerrainTestMesh mesh = test::makeTerrainTestMesh(GetParam(), 17, 13, 0.8);
    const TPlainMesh plain = plainMesh(mesh);
    test::TTempDir dir;
    const std::string file = dir.file("terrain.dgm");
    ASSERT_EQ(TVestraDGM::write(plain.vertices, plain.span(), plain.box, file), 0);
    const std::string verdict = test::runPython(VESTRA_JUDGE, {file});
    // The script prints its first differences in place of OK, so the verdict itself serves as the
    // failure message.
    EXPECT_EQ(verdict.substr(0, 3), "OK ") << verdict;
    std::istringstream counts(verdict.substr(3));
    int32_t points = 0, triangles = 0, outer = 0;
    counts >> points >> triangles >> outer;
    EXPECT_EQ(points, mesh.vertexCount());
    EXPECT_EQ(triangles, mesh.triangleCount());
    EXPECT_GT(outer, 0);

    std::unique_ptr<TDBDGM> dgm;
    ASSERT_EQ(TDBDGM::load(file, false, dgm, true), 0);
    ASSERT_EQ(dgm->vertices().maxind(), mesh.vertexCount());
    for (int32_t v = 0; v < mesh.vertexCount(); ++v) {
        TFloat3d p{};
        ASSERT_TRUE(dgm->vertices().getVertexId(v, p));
        EXPECT_TRUE(p.isEqual(plain.vertices[v].getVertex3d(), 1e-12)) << v;
    }
    ASSERT_EQ(dgm->getMeshCount(), 1);
    // write marks each triangle valid, so load drops none and the corner list comes back in the
    // same order.
    ASSERT_EQ(dgm->getMesh(1)->maxind(), plain.indices->maxind());
    for (int32_t i = 1; i <= plain.indices->maxind(); ++i)
        EXPECT_EQ(dgm->getMesh(1)->getItemData(i), plain.indices->getItemData(i));
}

INSTANTIATE_TEST_SUITE_P(Seeds, VestraRandomTerrain, ::testing::Values(5u, 99u, 1234u));

int32_t intAt(const std::string& Abytes, size_t Aoffset) {
    int32_t value = 0;
    std::memcpy(&value, Abytes.data() + Aoffset, sizeof value);
    return value;
}

// Triangles 0-1-2 and 2-1-3 share the edge 1-2, and vertex 4 belongs to neither, so inner edge,
// outer edges and unused vertex can be checked by hand. The box keeps its default, as nothing here
// looks at it.
TEST(VestraWrite, TwoTrianglesAndAnUnusedVertex) {
    TPlainMesh plain;
    for (int v = 0; v < 5; ++v) {
        ToglVertexData vertex{};
        vertex.x = static_cast<float>(v);
        vertex.y = static_cast<float>(v % 2);
        vertex.z = 0.5f;
        plain.vertices.push_back(vertex);
    }
    for (int32_t c : {0, 1, 2, 2, 1, 3})
        plain.indices->add(c);
    plain.indices->add(4); // an incomplete triple is no triangle
    test::TTempDir dir;
    const std::string file = dir.file("two.dgm");
    ASSERT_EQ(TVestraDGM::write(plain.vertices, plain.span(), plain.box, file), 0);
    const std::string bytes = test::readFile(file);
    // 256 + 200 + 56 = 512: the seventh index adds no record.
    ASSERT_EQ(bytes.size(), 256u + 40u * 5 + 28u * 2);
    EXPECT_EQ(intAt(bytes, 4), 5);
    EXPECT_EQ(intAt(bytes, 12), 2);
    const size_t triangles = 256 + 40 * 5;
    // Slots follow the edges b-c, c-a, a-b. For 0-1-2 these are 1-2, 2-0 and 0-1, and only the
    // first has a neighbour, triangle 1.
    EXPECT_EQ(std::vector<int32_t>(
                  {intAt(bytes, triangles + 12), intAt(bytes, triangles + 16), intAt(bytes, triangles + 20)}),
              std::vector<int32_t>({1, -1, -1}));
    // For 2-1-3 the shared edge is a-b, so triangle 0 stands in the last slot.
    EXPECT_EQ(std::vector<int32_t>({intAt(bytes, triangles + 28 + 12), intAt(bytes, triangles + 28 + 16),
                                    intAt(bytes, triangles + 28 + 20)}),
              std::vector<int32_t>({-1, -1, 0}));
    EXPECT_EQ(bytes[triangles + 27], 1);
    const auto links = [&](int32_t Apoint) {
        const size_t at = 256 + 40 * Apoint + 24;
        return std::vector<int32_t>(
            {intAt(bytes, at), intAt(bytes, at + 4), intAt(bytes, at + 8), intAt(bytes, at + 12)});
    };
    // The outer edge 0-1 leaves vertex 0 and 2-0 arrives there, both in triangle 0. Vertex 4 has
    // no triangle, hence -1.
    EXPECT_EQ(links(0), std::vector<int32_t>({1, 2, 0, 0}));
    EXPECT_EQ(links(4), std::vector<int32_t>({0, 0, -1, -1}));
}

TEST(VestraWrite, NoTrianglesGives30AndWriteFailuresAreReported) {
    test::TTempDir dir;
    TPlainMesh empty;
    EXPECT_EQ(TVestraDGM::write(empty.vertices, empty.span(), empty.box, dir.file("a.dgm")), 30);

    const TPlainMesh plain = plainMesh(test::makeTerrainTestMesh(8, 40, 40, 1.0));
    // The folder does not exist, so the stream fails on opening and its code 12 comes straight
    // back.
    EXPECT_EQ(TVestraDGM::write(plain.vertices, plain.span(), plain.box, dir.file("no/such/a.dgm")), 12);
    // A full disk part-way through: the stream's error, and the old file stays whole.
    const std::string file = dir.write("old.dgm", "previous terrain");
    // The limit leaves room for the header and (4096 - 256) / 40 = 96 points, less than this
    // terrain needs. It applies to a child process, whose result comes back as text.
    const test::TChildResult child = test::runWithFileSizeLimit(4096, [&] {
        return std::to_string(TVestraDGM::write(plain.vertices, plain.span(), plain.box, file));
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output, "22");
    EXPECT_EQ(test::readFile(file), "previous terrain");
}

// A valid file of Apoints points and the given validity flags, one triangle each.
std::string vestraFile(int32_t Apoints, const std::vector<uint8_t>& Aflags) {
    // Everything past the five leading integers stays zero, which load accepts because it does not
    // look at the box. With flags given, Apoints must be above 0, as the corners are taken modulo
    // it.
    std::string bytes(256, '\0');
    const int32_t head[5] = {1, Apoints, 40, static_cast<int32_t>(Aflags.size()), 28};
    std::memcpy(bytes.data(), head, sizeof head);
    for (int32_t i = 0; i < Apoints; ++i) {
        char record[40] = {};
        const double xyz[3] = {1000.0 + i, 2000.0 - i, 0.25 * i};
        std::memcpy(record, xyz, sizeof xyz);
        bytes.append(record, sizeof record);
    }
    for (size_t t = 0; t < Aflags.size(); ++t) {
        char record[28] = {};
        // The corners wrap round: with 6 points, triangle 5 gets 5, 0 and 1. The neighbours of -1
        // are not read by load.
        const int32_t corners[6] = {static_cast<int32_t>(t % Apoints),
                                    static_cast<int32_t>((t + 1) % Apoints),
                                    static_cast<int32_t>((t + 2) % Apoints),
                                    -1,
                                    -1,
                                    -1};
        std::memcpy(record, corners, sizeof corners);
        record[27] = static_cast<char>(Aflags[t]);
        bytes.append(record, sizeof record);
    }
    return bytes;
}

TEST(VestraRead, ValidityFlagsHeadersAndDamagedFiles) {
    test::TTempDir dir;
    // Read as signed bytes the flags are 1, 0, 127, -128, -1 and 2, so three triangles are valid.
    const std::string good = vestraFile(6, {1, 0, 127, 128, 255, 2});
    const auto patched = [&](size_t Aoffset, int32_t Avalue) {
        std::string bytes = good;
        std::memcpy(bytes.data() + Aoffset, &Avalue, sizeof Avalue);
        return bytes;
    };
    // vertices and triangles are what must survive in spite of the result code. Cutting after
    // three whole triangles leaves the flags 1, 0 and 127, hence 2; the huge point count turns 408
    // bytes of points and triangles into 408 / 40 = 10 points.
    const struct {
        const char* name;
        std::string bytes;
        int32_t result;
        int32_t vertices;
        int32_t triangles;
    } cases[] = {
        {"valid flags only", good, 0, 6, 3},
        {"mark 2", patched(0, 2), 13, 0, 0},
        {"point size", patched(8, 41), 13, 0, 0},
        {"triangle size", patched(16, 27), 13, 0, 0},
        {"negative count", patched(4, -1), 13, 0, 0},
        {"empty file", "", 13, 0, 0},
        {"header only", good.substr(0, 72), 13, 0, 0},
        {"points cut short", good.substr(0, 256 + 40 * 4 + 17), 13, 4, 0},
        {"triangles cut short", good.substr(0, 256 + 40 * 6 + 28 * 3 + 5), 13, 6, 2},
        // The records the file holds are read as points, as far as they go whole.
        {"huge point count", patched(4, 2000000000), 13, (6 * 40 + 6 * 28) / 40, 0},
        {"huge triangle count", patched(12, 2000000000), 13, 6, 3},
    };
    for (const auto& c : cases) {
        const std::string file = dir.write("case.DGM", c.bytes);
        std::unique_ptr<TDBDGM> dgm;
        EXPECT_EQ(TDBDGM::load(file, false, dgm, true), c.result) << c.name;
        // Even a failed load hands back a model, since the records read so far are kept.
        ASSERT_NE(dgm, nullptr);
        EXPECT_EQ(dgm->vertices().maxind(), c.vertices) << c.name;
        // Without a valid triangle no mesh is added, so the count is 0 rather than 1.
        EXPECT_EQ(dgm->getMeshCount(), c.triangles > 0 ? 1 : 0) << c.name;
        if (c.triangles > 0) {
            EXPECT_EQ(dgm->getMesh(1)->maxind(), 3 * c.triangles) << c.name;
        }
    }
    std::unique_ptr<TDBDGM> dgm;
    EXPECT_EQ(TDBDGM::load(dir.file("missing.dgm"), false, dgm, true), 11);
}

} // namespace
} // namespace vx
