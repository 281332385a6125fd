/*
 * Checks the copying of meshes by plan box, by instance and by single item, through ToglObjectAdd
 * and through the addObject overloads of ToglObject. The sources are built in memory from small
 * chosen coordinates or from a seeded generator, and get calcBounding before a box is applied to
 * them. Results are mostly compared as corner positions per item, in order, so they do not depend
 * on how the target numbers its vertices. The fixture sets up the registries and two materials
 * around each test.
 */
#include "scene/objects/UoglObjectAdd.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

class oglObjectAdd : public ::testing::Test {
protected:
    void SetUp() override {
        // The registries have to exist before oglMaterials can hand out the two materials.
        createOglRegistries();
        red = oglMaterials->add(nullptr, ToglColor{1, 0, 0, 1}, 417, 0, 1);
        blue = oglMaterials->add(nullptr, ToglColor{0, 0, 1, 1}, 417, 0, 1);
    }
    void TearDown() override { freeOglRegistries(); }

    static TBBox3d box(double AminX, double AminY, double AmaxX, double AmaxY) {
        TBBox3d b;
        // The heights play no part: a box far below the source.
        b.init(AminX, AminY, -100, AmaxX, AmaxY, -99);
        return b;
    }

    // The primitives of item Aitem as corner positions, "x y z" per corner, rounded.
    static std::vector<std::string> corners(const ToglObject& Aobject, int32_t Aitem) {
        std::vector<std::string> out;
        const ToglObjectIndices& list = Aobject.getItemIndices(Aitem);
        // Entries are read as vertex numbers from 1 and resolved to positions, so two meshes with
        // different vertex numbering but the same shapes compare equal.
        for (int32_t k = 1; k <= list.maxind(); ++k) {
            TFloat3d p;
            Aobject.vertices().getVertex(list.getIndex(k), p);
            out.push_back(p.getText(4));
        }
        return out;
    }

    ToglMaterial* red = nullptr;
    ToglMaterial* blue = nullptr;
};

TEST_F(oglObjectAdd, ASourceInsideTheBoxIsAppendedWholeOnlyWhenAllowed) {
    ToglObject source;
    source.vertices().add(1, 1, 0, 0, 0);
    source.vertices().add(2, 1, 0, 0, 0);
    source.vertices().add(1, 2, 0, 0, 0);
    source.vertices().add(3, 3, 0, 0, 0); // used by nothing
    source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, red)).addTriangle(true, 1, 2, 3);
    source.calcBounding();
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        ToglObject target;
        ToglObjectAdd(&source, &target, box(0, 0, 10, 10)).add(allow);
        // The bulk append carries the unused fourth vertex along; the copy by primitive takes just
        // the three that the triangle names.
        EXPECT_EQ(target.vertices().maxind(), allow ? 4 : 3);
        ASSERT_EQ(target.maxind(), 1);
        EXPECT_EQ(corners(target, 1), corners(source, 1));
        EXPECT_EQ(target.getItemData(1)->material, red);
    }
    // Strictly apart in plan: nothing; touching at an edge: looked at, and the corner on
    // the border brings the triangle in.
    ToglObject apart;
    // The source reaches x = 3 at most, short of 3.5, so the bounding boxes alone settle it.
    ToglObjectAdd(&source, &apart, box(3.5, 0, 5, 5)).add(true);
    EXPECT_FALSE(apart.hasData());
    ToglObject touching;
    // Allowing the bulk append changes nothing here: the source starts at x = 1, left of the box,
    // so the overlap is partial and the unused vertex stays behind.
    ToglObjectAdd(&source, &touching, box(2, 0, 5, 5)).add(true);
    EXPECT_EQ(touching.getCount(3), 1);
    EXPECT_EQ(touching.vertices().maxind(), 3);
}

TEST_F(oglObjectAdd, PrimitivesAreCopiedWholeUnlessOutsideOnOneSide) {
    // Box (0,0)-(1,1). Segments: both ends left (dropped), left to right passing above
    // the box (kept), one end inside (kept). Triangles: one corner inside (kept whole), all three
    // below (dropped), around the box on different sides (kept).
    ToglObject source;
    ToglVertices& v = source.vertices();
    const TFloat2d points[] = {makeFloat2d(-2, 0.5), makeFloat2d(-1, 0.7),  makeFloat2d(-1, 0.8),
                               makeFloat2d(2, 2),    makeFloat2d(0.5, 0.5), makeFloat2d(3, 3),
                               makeFloat2d(0, -2),   makeFloat2d(1, -3),    makeFloat2d(2, -2),
                               makeFloat2d(-1, -1),  makeFloat2d(2, -1),    makeFloat2d(0.5, 2)};
    // All points are at height 7 while the box spans -100 to -99, so anything kept shows that
    // heights are ignored.
    for (const TFloat2d& p : points)
        v.add(p, 7, 0, 0);
    ToglObjectIndices& lines = source.getItemIndices(source.addAndUse(OGL_FACE_LINES, red));
    lines.addLine(1, 2);
    lines.addLine(3, 4);
    lines.addLine(5, 6);
    // Makes seven entries; the last has no partner and must not appear in the copy.
    lines.add(1); // incomplete pair
    ToglObjectIndices& tris = source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, blue));
    tris.addTriangle(true, 5, 6, 4);
    tris.addTriangle(true, 7, 8, 9);
    // The corners are left-below, right-below and above. The first two share the side below, but
    // the third clears that bit, so the triangle stays.
    tris.addTriangle(true, 10, 11, 12);
    // Its corner (0.5, 0.5) lies inside the box, so it is the type alone that keeps this item out
    // and the target at two items.
    source.getItemIndices(source.addAndUse(5, red)).addTriangle(true, 5, 5, 5); // other type
    source.calcBounding();

    ToglObject target;
    ToglObjectAdd(&source, &target, box(0, 0, 1, 1)).add(true);
    ASSERT_EQ(target.maxind(), 2);
    EXPECT_EQ(target.getItemData(1)->typ, OGL_FACE_LINES);
    EXPECT_EQ(corners(target, 1),
              (std::vector<std::string>{"-1, 0.8, 7", "2, 2, 7", "0.5, 0.5, 7", "3, 3, 7"}));
    EXPECT_EQ(corners(target, 2), (std::vector<std::string>{"0.5, 0.5, 7", "3, 3, 7", "2, 2, 7", "-1, -1, 7",
                                                            "2, -1, 7", "0.5, 2, 7"}));
    // Each vertex once: 3, 4, 5, 6, 10, 11, 12.
    EXPECT_EQ(target.vertices().maxind(), 7);
}

TEST_F(oglObjectAdd, RepeatedAddsFillTheSameItemsWithVerticesOfTheirOwn) {
    ToglObject source;
    source.vertices().add(0, 0, 0, 0, 0);
    source.vertices().add(1, 0, 0, 0, 0);
    source.vertices().add(0, 1, 0, 0, 0);
    source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, red)).addTriangle(true, 1, 2, 3);
    source.calcBounding();
    ToglObject target;
    target.addAndUse(OGL_FACE_TRIANGLES, red); // a matching item is not reused
    TMatrix a, b;
    TMatrixHelper::translate(0.5, 0, 0, a);
    TMatrixHelper::translate(0, 0.5, 3, b);
    // One adder serves all the adds, because it is the adder that remembers which target item
    // belongs to the source item; a second adder would open a further item.
    ToglObjectAdd adder(&source, &target, box(0, 0, 1.2, 1.2));
    // Moved by a, the triangle covers x 0.5 to 1.5 and sticks out of the box at 1.2, yet it is
    // copied whole. The same happens in y with b.
    adder.add(a, false);
    adder.add(b, false);
    ASSERT_EQ(target.maxind(), 2);
    // Both passes bring three vertices, as vertices are shared within a pass and not between
    // passes.
    EXPECT_EQ(target.vertices().maxind(), 6);
    EXPECT_EQ(corners(target, 2), (std::vector<std::string>{"0.5, 0, 0", "1.5, 0, 0", "0.5, 1, 0",
                                                            "0, 0.5, 3", "1, 0.5, 3", "0, 1.5, 3"}));
    // Moved wholly out of the box by the matrix: nothing.
    TMatrix far;
    TMatrixHelper::translate(50, 0, 0, far);
    // The moved source starts at x = 50, far beyond 1.2, so the bounding boxes reject it before
    // any vertex is looked at.
    adder.add(far, false);
    EXPECT_EQ(target.vertices().maxind(), 6);
}

TEST_F(oglObjectAdd, RandomTrianglesAgainstTheOutcodeRule) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coord(-10, 10);
    ToglObject source;
    for (int i = 0; i < 300; ++i)
        source.vertices().add(coord(random), coord(random), coord(random), 0, 0);
    // Vertex numbers start at 1, hence 1 to 300 and not 0 to 299.
    std::uniform_int_distribution<int> pick(1, 300);
    ToglObjectIndices& tris = source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, red));
    for (int t = 0; t < 500; ++t) {
        const int a = pick(random), b = pick(random), c = pick(random);
        tris.addTriangle(true, a, b, c);
    }
    source.calcBounding();
    const TBBox3d b = box(-3, -2, 4, 1);
    std::vector<std::string> expected;
    // Reads the triangles back from the source item rather than from the picked numbers, so the
    // expectation rests on the entries as stored, in their stored order.
    for (int32_t k = 1; k <= tris.maxind(); k += 3) {
        int32_t common = ~0;
        for (int c = 0; c < 3; ++c) {
            TFloat2d p;
            source.vertices().getVertex(tris.getIndex(k + c), p);
            // A second, independent form of the outcode: 1 left, 2 right, 4 below, 8 above. A
            // point (5, -4) gets 2 | 4 = 6. The strict comparisons count a point on the border as
            // inside, with code 0.
            const int32_t code = (p.x < -3 ? 1 : p.x > 4 ? 2 : 0) | (p.y < -2 ? 4 : p.y > 1 ? 8 : 0);
            common &= code;
        }
        if (common == 0)
            for (int c = 0; c < 3; ++c) {
                TFloat3d p;
                source.vertices().getVertex(tris.getIndex(k + c), p);
                expected.push_back(p.getText(4));
            }
    }
    // Guards against an empty comparison: 500 triangles have 1500 corners, and the box must keep
    // more than 30 of them but drop some triangles too.
    ASSERT_GT(expected.size(), 30u);
    ASSERT_LT(expected.size(), 1500u);
    ToglObject target;
    target.addObject(source, b);
    ASSERT_EQ(target.maxind(), 1);
    EXPECT_EQ(corners(target, 1), expected);
}

TEST_F(oglObjectAdd, ABoxAroundEverythingGivesTheTrianglesOfAddObject) {
    ToglObject source;
    for (int i = 0; i < 6; ++i)
        source.vertices().add(i, i % 2, i * 0.5, 0, 0);
    source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, red)).addQuad(true, 1, 2, 4, 3);
    source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, blue)).addTriangle(true, 4, 5, 6);
    source.getItemIndices(source.addAndUse(OGL_FACE_LINES, red)).addLine(5, 6);
    source.calcBounding();
    TMatrix moved;
    TMatrixHelper::orthoLPAlpha(makeFloat3d(100, 200, 5), 0.7, 1, 2, 1, 0, moved);
    // Wide enough to hold the source both in place and moved to around (100, 200), so no corner
    // gets an outcode bit and nothing may be dropped.
    const TBBox3d all = box(-1e6, -1e6, 1e6, 1e6);
    struct Case {
        const char* name;
        bool matrix;
    };
    for (const Case& c : {Case{"plain", false}, Case{"moved", true}}) {
        SCOPED_TRACE(c.name);
        ToglObject whole;
        ToglObject cut;
        if (c.matrix) {
            whole.addObject(source, moved);
            // Passing false forces the copy by primitive. With true, the adder would call
            // addObject itself and the test would compare that method with itself.
            ToglObjectAdd(&source, &cut, all).add(moved, false);
        } else {
            whole.addObject(source);
            ToglObjectAdd(&source, &cut, all).add(false);
        }
        // Equal item counts come first, as the loop below reads both meshes by the same item
        // number.
        ASSERT_EQ(cut.maxind(), whole.maxind());
        for (int32_t i = 1; i <= whole.maxind(); ++i) {
            EXPECT_EQ(cut.getItemData(i)->material, whole.getItemData(i)->material);
            EXPECT_EQ(corners(cut, i), corners(whole, i));
        }
    }
}

TEST_F(oglObjectAdd, InstancesExpandedWholeOrByBox) {
    ToglObject source;
    source.vertices().add(0, 0, 0, 0, 0);
    source.vertices().add(1, 0, 0, 0, 0);
    source.vertices().add(0, 1, 0, 0, 0);
    source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, red)).addTriangle(true, 1, 2, 3);
    source.getItemIndices(source.addAndUse(OGL_FACE_LINES, blue)).addLine(2, 3);
    source.calcBounding();
    ToglInstanzStatic instances;
    TMatrix m;
    for (int i = 0; i < 4; ++i) {
        // The instances stand at x = 0, 10, 20 and 30, and the second is added with 0 in place of
        // 1, which makes it the hidden one.
        TMatrixHelper::translate(10.0 * i, 0, 0, m);
        instances.add(m, i == 1 ? 0 : 1);
    }

    ToglObject none;
    // The range 2 to 2 holds just the hidden instance, so not even empty items may be made.
    none.addObject(source, instances, 2, 2);
    EXPECT_FALSE(none.hasData());
    EXPECT_EQ(none.maxind(), 0);

    ToglObject all;
    all.vertices().add(5, 5, 5, 0, 0);
    all.addObject(source, instances);
    // The target's own vertex plus three for each of the three visible instances, 10 in all.
    EXPECT_EQ(all.vertices().maxind(), 1 + 3 * 3);
    ASSERT_EQ(all.maxind(), 2);
    EXPECT_EQ(all.getItemIndices(1).maxind(), 9);
    // The fourth corner opens the second copy. It is at 20 and not at 10 because the hidden
    // instance is passed over.
    EXPECT_EQ(corners(all, 1)[3], "20, 0, 0");
    EXPECT_EQ(corners(all, 2), (std::vector<std::string>{"1, 0, 0", "0, 1, 0", "21, 0, 0", "20, 1, 0",
                                                         "31, 0, 0", "30, 1, 0"}));

    ToglObject two;
    // Both ends of the range count: instances 3 and 4 give 2 * 3 = 6 vertices.
    two.addObject(source, instances, 3, 4);
    EXPECT_EQ(two.vertices().maxind(), 6);
    EXPECT_EQ(two.getItemIndices(1).maxind(), 6);

    // By box: the visible instances reaching into x 15..25 only, primitive by primitive.
    ToglObject cut;
    // Of the visible instances, those at 0 and 30 lie outside x 15 to 25; the one at 20 covers 20
    // to 21 and stays.
    cut.addObject(source, instances, box(15, -1, 25, 1));
    ASSERT_EQ(cut.maxind(), 2);
    EXPECT_EQ(corners(cut, 1), (std::vector<std::string>{"20, 0, 0", "21, 0, 0", "20, 1, 0"}));
    // The line uses two of the triangle's corners, so both items together need three vertices.
    EXPECT_EQ(cut.vertices().maxind(), 3);
}

TEST_F(oglObjectAdd, OneItemThroughAVertexMap) {
    ToglObject source;
    for (int i = 0; i < 5; ++i)
        source.vertices().add(i, 0, 0, 0, 0);
    source.getItemIndices(source.addAndUse(OGL_FACE_TRIANGLES, red)).addTriangle(true, 5, 3, 5);
    source.getItemIndices(source.addAndUse(OGL_FACE_LINES, red)).addLine(4, 2);
    source.getItemIndices(source.addAndUse(7, red)).addLine(1, 2);
    ToglObject target;
    target.vertices().add(9, 9, 9, 0, 0);
    target.addAndUse(OGL_FACE_TRIANGLES, red);
    // Taken after the target's own item has claimed its use of red, so the difference at the end
    // counts the copies alone.
    const int32_t uses = red->usecount();
    // Returns the number of the new item, which is 2 although item 1 matches in type and material.
    EXPECT_EQ(target.addObject(source, 1), 2);
    // One vertex of its own plus source vertices 5 and 3; the repeated corner 5 is copied once.
    EXPECT_EQ(target.vertices().maxind(), 3);
    EXPECT_EQ(corners(target, 2), (std::vector<std::string>{"4, 0, 0", "2, 0, 0", "4, 0, 0"}));
    EXPECT_EQ(target.addObject(source, 2), 3);
    EXPECT_EQ(corners(target, 3), (std::vector<std::string>{"3, 0, 0", "1, 0, 0"}));
    // An item of another type is refused with 0, and neither an item nor a use of the material is
    // added.
    EXPECT_EQ(target.addObject(source, 3), 0);
    EXPECT_EQ(target.maxind(), 3);
    EXPECT_EQ(red->usecount(), uses + 2);
}

} // namespace
} // namespace vx
