#include "core/UoglVertexData.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace vx {
namespace {

TEST(oglVertexData, RecordLayoutIsTheBufferLayout) {
    // Normal first, then position, then texture coordinates: renderers and mesh streams
    // take the records as raw bytes.
    EXPECT_EQ(offsetof(ToglVertexData, nx), 0u);
    EXPECT_EQ(offsetof(ToglVertexData, x), 12u);
    EXPECT_EQ(offsetof(ToglVertexData, tx), 24u);
    EXPECT_EQ(offsetof(ToglVertexData, ty), 28u);
}

TEST(oglVertexData, EightDoublesInPositionNormalTextureOrder) {
    ToglVertexData v;
    v.init(TDouble8{1, 2, 3, 0, 0.6, 0.8, 0.25, 0.75});
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.ny, 0.6f);
    EXPECT_EQ(v.ty, 0.75f);
    EXPECT_TRUE(v.getVertex3d().isEqual(makeFloat3d(1, 2, 3)));
    EXPECT_TRUE(v.getVertex2d().isEqual(makeFloat2d(1, 2)));
    EXPECT_NEAR(v.getNX().z, 0.8, 1e-7);
    TDouble8 back{};
    v.copy(back);
    EXPECT_EQ(back[0], 1.0);
    EXPECT_EQ(back[4], static_cast<double>(0.6f));
    EXPECT_EQ(back[7], 0.75);
}

} // namespace
} // namespace vx
