// The mesh check over the program's arrays: closedness, cuts and signed volume, judged on
// small solids and against admesh.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <vector>

#include "TestSupport.h"
#include "engine/binding/meshes.h"
#include "engine/binding/renderer.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

struct TSolid {
    std::vector<ToglVertexData> vertices;
    std::vector<int32_t> indices;

    // An axis-parallel box from Alow to Alow + Asize with outward, counter-clockwise faces;
    // each face has its own four corners, as meshes with face normals do.
    void addBox(float Ax, float Ay, float Az, float Asize, bool AskipTop = false) {
        const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                 {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (int f = 0; f < 6; ++f) {
            if (AskipTop && f == 1)
                continue;
            const int32_t first = static_cast<int32_t>(vertices.size());
            for (int k = 0; k < 4; ++k) {
                ToglVertexData v;
                v.x = Ax + Asize * c[faces[f][k]][0];
                v.y = Ay + Asize * c[faces[f][k]][1];
                v.z = Az + Asize * c[faces[f][k]][2];
                vertices.push_back(v);
            }
            indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
    void invert() {
        for (size_t t = 0; t < indices.size(); t += 3)
            std::swap(indices[t + 1], indices[t + 2]);
    }
    std::unique_ptr<TVRE_Mesh_ForeignData> mesh() {
        return TVRE_Mesh_ForeignData::Factory::Get(static_cast<int32_t>(vertices.size()), vertices.data(),
                                                   static_cast<int32_t>(indices.size()), indices.data());
    }
    // Bit 0 closed, bit 1 self-intersecting, bit 2 inward, as the scene's geometry check
    // reports it.
    int32_t check(int32_t* AopenEdges = nullptr, int32_t* Acuts = nullptr, double* Avolume = nullptr) {
        auto m = mesh();
        EXPECT_NE(m, nullptr);
        if (!m)
            return -1;
        auto edges = std::make_unique<TArray_IndexedEdge>();
        auto triangles = std::make_unique<TArray_Int32>();
        const bool closed = m->IsClosed(edges, true);
        const bool cuts = m->IsSelfIntersecting(triangles);
        const double volume = m->GetVolume();
        if (AopenEdges)
            *AopenEdges = edges->Size();
        if (Acuts)
            *Acuts = triangles->Size();
        if (Avolume)
            *Avolume = volume;
        return (closed ? 1 : 0) | (cuts ? 2 : 0) | (volume < 0 ? 4 : 0);
    }
    void writeStl(const std::string& Afile) const {
        std::ofstream out(Afile);
        out.precision(12);
        out << "solid t\n";
        for (size_t t = 0; t < indices.size(); t += 3) {
            out << "facet normal 0 0 0\nouter loop\n";
            for (int k = 0; k < 3; ++k) {
                const ToglVertexData& v = vertices[indices[t + k]];
                out << "vertex " << v.x << ' ' << v.y << ' ' << v.z << '\n';
            }
            out << "endloop\nendfacet\n";
        }
        out << "endsolid t\n";
    }
};

struct TCase {
    const char* name;
    TSolid solid;
    int32_t result;
    int32_t openEdges;
    int32_t cutTriangles;
    double volume;
};

std::vector<TCase> solids() {
    TCase cube{"closed cube", {}, 1, 0, 0, 1.0};
    cube.solid.addBox(0, 0, 0, 1);
    TCase open{"open box", {}, 0, 4, 0, 2.0 / 3.0};
    open.solid.addBox(0, 0, 0, 1, true);
    TCase two{"interpenetrating cubes", {}, 3, 0, 0, 16.0};
    two.solid.addBox(0, 0, 0, 2);
    two.solid.addBox(1, 1, 1, 2);
    // Each cube cuts the other with the three faces that reach into it: 2 x 3 faces of 2
    // triangles.
    two.cutTriangles = 12;
    TCase inverted{"inverted cube", {}, 5, 0, 0, -1.0};
    inverted.solid.addBox(0, 0, 0, 1);
    inverted.solid.invert();
    TCase far{"cube far from the origin", {}, 1, 0, 0, 8.0};
    far.solid.addBox(4500000, 5600000, 300, 2);
    TCase apart{"two cubes apart", {}, 1, 0, 0, 2.0};
    apart.solid.addBox(0, 0, 0, 1);
    apart.solid.addBox(3, 0, 0, 1);
    return {cube, open, two, inverted, far, apart};
}

TEST(ForeignMesh, ChecksSolidsForClosednessCutsAndOrientation) {
    for (TCase& c : solids()) {
        SCOPED_TRACE(c.name);
        int32_t openEdges = -1;
        int32_t cuts = -1;
        double volume = 0;
        EXPECT_EQ(c.solid.check(&openEdges, &cuts, &volume), c.result);
        EXPECT_EQ(openEdges, c.openEdges);
        EXPECT_EQ(cuts, c.cutTriangles);
        EXPECT_NEAR(volume, c.volume, 1e-9 * std::max(1.0, std::fabs(c.volume)));
    }
}

TEST(ForeignMesh, NamesTheOpenEdgesAndTheCuttingTriangles) {
    TSolid open;
    open.addBox(0, 0, 0, 1, true);
    auto mesh = open.mesh();
    ASSERT_NE(mesh, nullptr);
    auto edges = std::make_unique<TArray_IndexedEdge>();
    EXPECT_FALSE(mesh->IsClosed(edges, true));
    ASSERT_EQ(edges->Size(), 4);
    // Every open edge runs along the rim at height 1.
    for (int32_t i = 0; i < edges->Size(); ++i) {
        auto edge = edges->GetAt(i);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(open.vertices[edge->GetStartIndex()].z, 1.0f);
        EXPECT_EQ(open.vertices[edge->GetEndIndex()].z, 1.0f);
    }
    // Without collapsing equal points every face stands alone, so no edge pairs up.
    auto loose = std::make_unique<TArray_IndexedEdge>();
    EXPECT_FALSE(mesh->IsClosed(loose, false));
    EXPECT_EQ(loose->Size(), 10 * 3 - 10);

    TSolid two;
    two.addBox(0, 0, 0, 2);
    two.addBox(1, 1, 1, 2);
    auto cut = two.mesh();
    auto triangles = std::make_unique<TArray_Int32>();
    ASSERT_TRUE(cut->IsSelfIntersecting(triangles));
    // The first cube's faces at x, y, z = 2 (faces 1, 3, 4: triangles 2, 3, 6, 7, 8, 9)
    // and the second's at x, y, z = 1 (faces 0, 2, 5: triangles 12, 13, 16, 17, 22, 23).
    std::vector<int32_t> got;
    for (int32_t i = 0; i < triangles->Size(); ++i)
        got.push_back(triangles->GetAt(i));
    EXPECT_EQ(got, (std::vector<int32_t>{2, 3, 6, 7, 8, 9, 12, 13, 16, 17, 22, 23}));
}

// Indices that name no vertex, or leave a triangle unfinished, make no mesh at all: the
// check would otherwise read outside the caller's vertices.
TEST(ForeignMesh, RefusesIndicesThatNameNoVertex) {
    std::vector<ToglVertexData> vertices(3);
    const std::vector<int32_t> outside = {0, 1, 3};
    const std::vector<int32_t> negative = {0, -1, 2};
    const std::vector<int32_t> partial = {0, 1, 2, 0};
    EXPECT_EQ(TVRE_Mesh_ForeignData::Factory::Get(3, vertices.data(), 3, outside.data()), nullptr);
    EXPECT_EQ(TVRE_Mesh_ForeignData::Factory::Get(3, vertices.data(), 3, negative.data()), nullptr);
    EXPECT_EQ(TVRE_Mesh_ForeignData::Factory::Get(3, vertices.data(), 4, partial.data()), nullptr);
    EXPECT_EQ(TVRE_Mesh_ForeignData::Factory::Get(0, nullptr, 3, outside.data()), nullptr);
    // No triangles: an empty mesh that encloses nothing.
    auto empty = TVRE_Mesh_ForeignData::Factory::Get(3, vertices.data(), 0, nullptr);
    ASSERT_NE(empty, nullptr);
    auto edges = std::make_unique<TArray_IndexedEdge>();
    auto triangles = std::make_unique<TArray_Int32>();
    EXPECT_FALSE(empty->IsClosed(edges, true));
    EXPECT_FALSE(empty->IsSelfIntersecting(triangles));
    EXPECT_EQ(empty->GetVolume(), 0.0);
}

// admesh reads each solid as STL: its count of facets with a free edge must be 0 exactly
// for the solids we call closed, and for those its volume (which it turns positive) is the
// size of ours.
TEST(ForeignMesh, AgreesWithAdmeshOnClosednessAndVolume) {
    test::TTempDir dir;
    const std::regex disconnected(R"(Total disconnected facets\s*:\s*(\d+))");
    const std::regex volumeLine(R"(Volume\s*:\s*([-0-9.eE+]+))");
    for (TCase& c : solids()) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("solid.stl");
        c.solid.writeStl(file);
        int exitCode = -1;
        const std::string report = test::runCommand("admesh " + test::shellQuote(file), &exitCode);
        ASSERT_EQ(exitCode, 0) << report;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(report, m, disconnected)) << report;
        const bool admeshClosed = std::stoi(m[1]) == 0;
        EXPECT_EQ(admeshClosed, (c.solid.check() & 1) != 0);
        if (!admeshClosed)
            continue;
        ASSERT_TRUE(std::regex_search(report, m, volumeLine)) << report;
        double volume = 0;
        c.solid.check(nullptr, nullptr, &volume);
        EXPECT_NEAR(std::fabs(volume), std::stod(m[1]), 1e-4 * std::max(1.0, std::fabs(volume)));
    }
}

} // namespace
} // namespace vx
