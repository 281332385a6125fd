// Render meshes copy what they are given and refuse indices outside their vertices.

#include <gtest/gtest.h>

#include <vector>

#include "engine/binding/renderer.h"

namespace vx {
namespace {

TEST(RenderMesh, CopiesIndicesAndRefusesWhatItCannotDraw) {
    std::vector<ToglVertexData> vertices(4);
    std::vector<int32_t> indices = {0, 1, 2, 0, 2, 3};
    // Six indices make two triangles over four vertices; index 3 is the highest one allowed.
    auto mesh = TVRE_Mesh::Factory::Get(6, indices.data(), 4, vertices.data(), TVRE_Topology_TRIANGLES);
    ASSERT_NE(mesh, nullptr);
    indices.assign(6, 99); // the mesh keeps its own copy
    EXPECT_EQ(mesh->GetNumIndices(), 6);

    const std::vector<int32_t> good = {0, 1, 2};
    // With four vertices the valid indices are 0 to 3, so 4 is the first one outside.
    const std::vector<int32_t> outside = {0, 1, 4};
    const std::vector<int32_t> negative = {0, -1, 2};
    struct TCase {
        const char* name;
        int32_t numIndices;
        const int32_t* indices;
        int32_t numVertices;
        TVRE_Topology topology;
    };
    // Each row spoils one argument and keeps the others valid, so a null result can only come from
    // the fault its name tells. The three good indices are accepted as points after the loop.
    const TCase refused[] = {
        {"index at the vertex count", 3, outside.data(), 4, TVRE_Topology_TRIANGLES},
        {"negative index", 3, negative.data(), 4, TVRE_Topology_TRIANGLES},
        {"no indices", 0, good.data(), 4, TVRE_Topology_TRIANGLES},
        {"no vertices", 3, good.data(), 0, TVRE_Topology_TRIANGLES},
        {"null indices", 3, nullptr, 4, TVRE_Topology_TRIANGLES},
        {"unknown topology", 3, good.data(), 4, static_cast<TVRE_Topology>(7)},
    };
    for (const TCase& c : refused) {
        // Adds the row's name to a failure message, since the expectation below is the same line
        // for all rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            TVRE_Mesh::Factory::Get(c.numIndices, c.indices, c.numVertices, vertices.data(), c.topology),
            nullptr);
    }
    // The same index array that was refused with a bad count or topology passes here, which shows
    // that the array itself was not the reason.
    auto points = TVRE_Mesh::Factory::Get(3, good.data(), 4, vertices.data(), TVRE_Topology_POINTS);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetNumIndices(), 3);
}

} // namespace
} // namespace vx
