/*
 * Runs a small mesh of three triangles through the edge tables and the VESTRA writer. The first
 * test enters the combined triangles into a table and follows the outer edges into lines, copied
 * vertices and a closed outline. The second compares files byte by byte, one written from the
 * object and one from its plain records.
 */
#include "scene/objects/UoglObjectEdges.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "formats/dgm/UEdgesSort.h"
#include "formats/dgm/UVestraDGM.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {
namespace {

// A square of two triangles in one item, a third triangle on its right edge in another
// item, and a vertex no triangle uses.
std::unique_ptr<ToglObject> mesh() {
    auto object = std::make_unique<ToglObject>();
    for (const auto& p : {makeFloat3d(0, 0, 1), makeFloat3d(1, 0, 2), makeFloat3d(1, 1, 3),
                          makeFloat3d(0, 1, 4), makeFloat3d(2, 0.5, 5), makeFloat3d(9, 9, 9)})
        object->vertices().add(p, 0, 0);
    object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, nullptr)).addQuad(true, 1, 2, 3, 4);
    object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, nullptr)).addTriangle(true, 2, 5, 3);
    // The box is set by hand; the writer gets it as it stands, so both files of the comparison
    // carry the same one.
    object->getBoundBox().m_state = BBOX_DEFINED;
    object->getBoundBox().max = makeFloat3d(9, 9, 9);
    return object;
}

TEST(oglObjectEdges, TablesOverIndexListsUseTheirVertexNumbers) {
    const auto object = mesh();
    const auto combined = object->getCombinedIndices();
    TEdgesSort edges;
    addTriangles(edges, *combined);
    // Three triangles give three directed edges each.
    ASSERT_EQ(edges.maxind(), 9);
    EXPECT_EQ(edges.getSiblingEdgeTInd(2, 3), 2); // across the square's right edge
    EXPECT_EQ(edges.getSiblingEdgeTInd(3, 2), 0);
    EXPECT_EQ(edges.getSiblingEdgeTInd(3, 1), 1); // the square's diagonal

    ToglObjectIndices lines;
    getOutEdges(edges, lines);
    // Of the nine edges, the diagonal and the square's right edge take up two each, which leaves
    // 1-2, 2-5, 5-3, 3-4 and 4-1. They come in start order, so 1-2 is first.
    ASSERT_EQ(lines.maxind(), 2 * 5);
    EXPECT_EQ(lines.getIndex(1), 1);
    EXPECT_EQ(lines.getIndex(2), 2);

    ToglObjectIndices copied;
    ToglVertices vertices;
    getOutEdges(edges, copied, vertices, object->vertices());
    EXPECT_EQ(copied.maxind(), 10);
    EXPECT_EQ(vertices.maxind(), 5); // each boundary vertex copied once
    // The numbers in copied refer to the new vertices, so the first one must lead to the position
    // of source vertex 1.
    TFloat3d first{};
    vertices.getVertex(copied.getIndex(1), first);
    EXPECT_TRUE(first.isEqual(makeFloat3d(0, 0, 1), 1e-6));

    TEdgesLines outer;
    edges.getOutEdges(outer);
    const auto outlines = getOutlines(outer, object->vertices());
    ASSERT_NE(outlines, nullptr);
    ASSERT_EQ(outlines->maxind(), 1);
    // Five edges need six points, as a closed outline repeats its first point at the end.
    EXPECT_EQ(outlines->getOutline(1)->maxind(), 6);
    EXPECT_TRUE(outlines->getOutline(1)->isClosed(1e-8));
}

TEST(oglObjectEdges, VestraFileOfAMeshEqualsTheOneOfItsPlainRecords) {
    test::TTempDir dir;
    const auto object = mesh();
    const std::string fromObject = dir.file("object.dgm");
    ASSERT_EQ(writeVestraDGM(*object, fromObject), 0);
    const auto combined = object->getCombinedIndices();
    const std::string fromRecords = dir.file("records.dgm");
    ASSERT_EQ(TVestraDGM::write({object->vertices().getItems(), 6}, {combined->getItems(), 9},
                                object->getBoundBox(), fromRecords),
              0);
    const std::string bytes = test::readFile(fromObject);
    // The size counts all six vertices, including the one no triangle uses: 256 + 240 + 84 = 580
    // bytes.
    EXPECT_EQ(bytes.size(), 256u + 40u * 6 + 28u * 3);
    EXPECT_EQ(bytes, test::readFile(fromRecords));

    ToglObject empty;
    empty.vertices().add(makeFloat3d(1, 2, 3), 0, 0);
    EXPECT_EQ(writeVestraDGM(empty, dir.file("empty.dgm")), 30);
}

} // namespace
} // namespace vx
