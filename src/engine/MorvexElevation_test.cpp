// Terrain sections of the engine that hold a triangle mesh, driven through the binding.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "TerrainTestMeshes.h"
#include "TestSupport.h"
#include "engine/binding/elevation.h"
#include "engine/binding/meshes.h"

namespace vx {
namespace {

// Points go in first and in array order, because the corner triples name them by position. The
// plain mesh is gone once this returns, so the sorted mesh has to stand without it.
std::unique_ptr<TSortedMesh> sortedOf(const test::TTerrainTestMesh& Amesh) {
    auto mesh = TMesh::Factory::Get();
    for (int32_t i = 0; i < Amesh.vertexCount(); ++i)
        mesh->AddPoint(TFloat3d{Amesh.x[i], Amesh.y[i], Amesh.z[i]});
    // Testing t + 2 rather than size() - 2 keeps an empty list from wrapping around, and an
    // incomplete last triple is dropped: with 7 corners t takes 0 and 3, and the seventh is not
    // read.
    for (size_t t = 0; t + 2 < Amesh.corners.size(); t += 3)
        mesh->AddTriangle(Amesh.corners[t], Amesh.corners[t + 1], Amesh.corners[t + 2]);
    return TSortedMesh::Factory::Get(mesh.get());
}

TEST(ElevationSectionMesh, KeepsItsNameBoxAndACopyOfItsMesh) {
    TBBox2d box;
    box.init(1, 2, 30, 40);
    auto section = TElevationSectionMesh::Factory::Get("SDGMGRID_X", box);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetResourceID(), "SDGMGRID_X");
    const TBBox2d back = section->GetBBox2D();
    EXPECT_EQ(back.min.x, 1.0);
    EXPECT_EQ(back.max.y, 40.0);
    EXPECT_FALSE(section->IsLoaded());
    EXPECT_EQ(section->GetMeshData(), nullptr);
    // The -1 values are markers: a section without a mesh has to answer false and leave lo as it
    // was.
    double lo = -1, hi = -1;
    EXPECT_FALSE(section->TryGetHeightRange(lo, hi));
    EXPECT_EQ(lo, -1.0);

    const test::TTerrainTestMesh terrain = test::makeTerrainTestMesh(3, 5, 4, 1.0);
    {
        auto mesh = sortedOf(terrain);
        section->SetMeshData(mesh.get());
    } // the section keeps its own copy
    EXPECT_TRUE(section->IsLoaded());
    auto copy = section->GetMeshData();
    ASSERT_NE(copy, nullptr);
    // The sorted form is turned back into a plain mesh so that its counts can be held against the
    // source.
    auto plain = copy->CreateMesh();
    EXPECT_EQ(plain->GetNumPoints(), terrain.vertexCount());
    EXPECT_EQ(plain->GetNumOfTriangles(), terrain.triangleCount());
    ASSERT_TRUE(section->TryGetHeightRange(lo, hi));
    // Exact equality is meant: the range is picked from the vertex heights, not computed, so no
    // rounding is allowed for.
    EXPECT_EQ(lo, *std::min_element(terrain.z.begin(), terrain.z.end()));
    EXPECT_EQ(hi, *std::max_element(terrain.z.begin(), terrain.z.end()));

    section->SetMeshData(nullptr);
    EXPECT_FALSE(section->IsLoaded());
    EXPECT_FALSE(section->IsDefined(3500010, 5700010));
}

// Over a terrain with holes, heights and definedness at random positions as numpy finds
// them: the triangle that holds the position, its plane there.
TEST(ElevationSectionMesh, HeightsAreLinearInTheTriangleUnderThePosition) {
    const test::TTerrainTestMesh terrain = test::makeTerrainTestMesh(11, 30, 25, 0.8);
    TBBox2d box;
    box.init(3500000, 5700000, 3500290, 5700240);
    auto section = TElevationSectionMesh::Factory::Get("T", box);
    section->SetMeshData(sortedOf(terrain).get());

    std::mt19937 random(5);
    // The ranges reach 10 beyond the box on each side, so some positions lie off the terrain as
    // well as in its holes.
    std::uniform_real_distribution<double> x(3499990.0, 3500300.0), y(5699990.0, 5700250.0);
    std::ostringstream queries, answers;
    // 17 digits carry a double through text unchanged; the default of 6 would turn 3500010.25 into
    // 3.50001e+06.
    queries.precision(17);
    answers.precision(17);
    for (int32_t i = 0; i < 3000; ++i) {
        const double qx = x(random), qy = y(random);
        queries << qx << ' ' << qy << '\n';
        const bool defined = section->IsDefined(qx, qy);
        // The height is asked for only where one is defined; the 0.0 merely fills the column, and
        // the script skips it.
        answers << defined << ' ' << (defined ? section->GetHeight(qx, qy) : 0.0) << '\n';
    }
    test::TTempDir dir;
    const std::string meshFile = dir.file("mesh.txt"), queryFile = dir.file("q.txt"),
                      answerFile = dir.file("a.txt");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before Python opens them.
    std::ofstream(meshFile) << terrain.text();
    std::ofstream(queryFile) << queries.str();
    std::ofstream(answerFile) << answers.str();
    // The weights are cross products over the doubled area. For a (0,0), b (10,0), c (0,10) and
    // position (2,3) the area is 100, wb 0.2, wc 0.3 and wa 0.5. The small tolerance lets
    // positions on an edge count as inside.
    const std::string out = test::runPython(R"(
import sys
import numpy as np
V, T = [], []
for line in open(sys.argv[1]):
    parts = line.split()
    (V if parts[0] == 'V' else T).append([float(p) for p in parts[1:]])
V = np.array(V); T = np.array(T, dtype=int)
Q = np.loadtxt(sys.argv[2]); A = np.loadtxt(sys.argv[3])
a, b, c = V[T[:, 0]], V[T[:, 1]], V[T[:, 2]]
area = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (b[:, 1] - a[:, 1])
wrong = defined = 0
for (qx, qy), (got, height) in zip(Q, A):
    wb = ((qx - a[:, 0]) * (c[:, 1] - a[:, 1]) - (c[:, 0] - a[:, 0]) * (qy - a[:, 1])) / area
    wc = ((b[:, 0] - a[:, 0]) * (qy - a[:, 1]) - (qx - a[:, 0]) * (b[:, 1] - a[:, 1])) / area
    wa = 1 - wb - wc
    inside = (wa >= -1e-9) & (wb >= -1e-9) & (wc >= -1e-9)
    if inside.any() != bool(got):
        wrong += 1
    elif got:
        k = np.argmax(inside)
        want = wa[k] * a[k, 2] + wb[k] * b[k, 2] + wc[k] * c[k, 2]
        wrong += abs(want - height) > 1e-6
        defined += 1
print(wrong, defined > 1000, defined < len(Q))
)",
                                            {meshFile, queryFile, answerFile});
    // No mismatch, over 1000 heights compared, and at least one position without a height, so
    // neither case can go untested.
    EXPECT_EQ(out, "0 True True\n");
}

} // namespace
} // namespace vx
