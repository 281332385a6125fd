// Polygon sets, point chains and triangulators as the program reaches them: through the
// binding's wrappers, which it frees as soon as it has handed them on.

#include <gtest/gtest.h>

#include "engine/binding/polygons.h"
#include "engine/binding/values.h"

namespace vx {
namespace {

using TRing = std::vector<TFloat2d>;

// A polygon set of one outline, built as the outline conversions do: a hole's points go in
// reverse order, and every wrapper is freed right after use.
std::unique_ptr<TMICMesh> setOf(const std::vector<std::pair<TRing, bool>>& Aoutlines) {
    auto mesh = TPolyMesh2D::Factory::Get();
    for (const auto& [ring, hole] : Aoutlines) {
        auto polygon = TPolygon2D::Factory::Get(static_cast<int32_t>(ring.size()));
        // The point order is what marks a hole. Four points of a hole go in as 3, 2, 1, 0, which
        // turns a counter-clockwise square into a clockwise one.
        for (size_t i = 0; i < ring.size(); ++i)
            polygon->Add(ring[hole ? ring.size() - 1 - i : i]);
        mesh->Add(polygon.get());
    }
    return TMICMesh::Factory::Get(mesh.get());
}

// The corners run counter-clockwise from (Ax0, Ay0) as long as Ax0 < Ax1 and Ay0 < Ay1. Swapping
// one pair would reverse the ring and with it the orientation that setOf relies on.
TRing square(double Ax0, double Ay0, double Ax1, double Ay1) {
    return {{Ax0, Ay0}, {Ax1, Ay0}, {Ax1, Ay1}, {Ax0, Ay1}};
}

// Calculates Atask and reads every polygon of every result as the program does.
std::vector<std::pair<TRing, bool>> outlinesOf(TMICTask& Atask) {
    // Calculating comes first, since it takes the task from its initial to its calculated state
    // and the results are read from there.
    Atask.Calculate();
    std::vector<std::pair<TRing, bool>> outlines;
    for (int32_t i = 0; i < Atask.GetNumResults(); ++i) {
        auto result = Atask.GetResultAt(i);
        EXPECT_TRUE(result->HasPolyMesh2D());
        auto mesh = result->GetPolyMesh2D();
        for (int32_t k = 0; k < mesh->GetNumPolygons(); ++k) {
            auto polygon = mesh->GetPolygonAt(k);
            TRing ring;
            for (int32_t p = 0; p < polygon->GetNumPoints(); ++p)
                ring.push_back(polygon->GetPointAt(p));
            // The points stay in stored order, so a hole comes out reversed and the caller has to
            // turn it round.
            outlines.emplace_back(ring, polygon->IsHole());
        }
    }
    return outlines;
}

TEST(MorvexPolygons, FusionOfOverlappingAndDisjointSquares) {
    struct TCase {
        TRing second;
        size_t outlines;
        double area;
    };
    // The first pair overlaps in a 1 by 1 corner and fuses into one outline of 4 + 4 - 1 = 7. The
    // second pair lies apart and keeps two outlines with 4 + 1 = 5.
    for (const TCase& c : {TCase{square(1, 1, 3, 3), 1, 7}, TCase{square(5, 5, 6, 6), 2, 5}}) {
        TArray_MICMesh meshes;
        for (const TRing& ring : {square(0, 0, 2, 2), c.second}) {
            auto set = setOf({{ring, false}});
            meshes.Add(set.get());
        }
        auto leaf = TMICTask::Factory::GetContainer(&meshes);
        auto task = TMICTask::Factory::GetUnaryFusion(leaf.get());
        // The fusion is calculated after its leaf's wrapper is gone, so the task has to hold on to
        // its input itself.
        leaf.reset();
        EXPECT_EQ(task->GetState(), TMICTaskState_Init);
        EXPECT_EQ(outlinesOf(*task).size(), c.outlines);
        EXPECT_EQ(task->GetState(), TMICTaskState_Calculated);
        EXPECT_DOUBLE_EQ(task->GetResultArea(), c.area);
    }
}

TEST(MorvexPolygons, SquareMinusConcentricSquareKeepsItsHole) {
    auto outer = setOf({{square(0, 0, 10, 10), false}});
    auto inner = setOf({{square(3, 3, 7, 7), false}});
    auto left = TMICTask::Factory::GetTrivial(outer.get());
    auto right = TMICTask::Factory::GetTrivial(inner.get());
    // Sets and operand tasks are let go as soon as the next stage has them. The difference must
    // still find both when it is calculated below.
    outer.reset();
    inner.reset();
    auto task = TMICTask::Factory::GetBinaryDifference(left.get(), right.get());
    left.reset();
    right.reset();
    const auto outlines = outlinesOf(*task);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_FALSE(outlines[0].second);
    EXPECT_TRUE(outlines[1].second);
    // Reversed again, the hole is the inner square as the program gave it.
    TRing hole(outlines[1].first.rbegin(), outlines[1].first.rend());
    auto polygon = TPolygon2D::Factory::Get(4);
    for (const TFloat2d& p : hole)
        polygon->Add(p);
    // The inner square runs from 3 to 7 on both axes, 4 by 4.
    EXPECT_DOUBLE_EQ(polygon->GetArea(), 16);
    // The holed set uniting with a square over half its hole fills just that half.
    auto holed = setOf({{square(0, 0, 10, 10), false}, {square(3, 3, 7, 7), true}});
    auto patch = setOf({{square(3, 3, 5, 7), false}});
    auto united = TMICMesh::Clip(TClipOperation_Union, holed.get(), patch.get(), true);
    ASSERT_NE(united, nullptr);
    // The holed set covers 100 - 16 = 84. The patch spans x 3 to 5 of the hole, 2 by 4, and adds
    // 8, which makes 92.
    EXPECT_DOUBLE_EQ(united->GetArea(), 100 - 8);
    // The patch ends at (5, 7) and the other square starts at (20, 20), so nothing is shared. Clip
    // answers that with null rather than an empty set, and callers have to check before using the
    // result.
    auto none = TMICMesh::Clip(TClipOperation_Intersection, patch.get(),
                               setOf({{square(20, 20, 21, 21), false}}).get(), false);
    EXPECT_EQ(none, nullptr);
}

TEST(MorvexPolygons, ClipperMeshesCarryShapesAndTheirIds) {
    auto mesh = TClipperMesh::Factory::Get();
    auto rectangle = TClipperPolygon::Factory::Get(4);
    for (const TFloat2d& p : square(1, 2, 5, 4))
        rectangle->Add(p);
    EXPECT_EQ(rectangle->GetNumPoints(), 4);
    EXPECT_FALSE(rectangle->IsHole());
    mesh->Add(rectangle.get());
    rectangle.reset();
    const TGUID id{0xCAFE, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    mesh->SetID(id);
    EXPECT_EQ(mesh->GetID(), id);
    // The set is made after SetID and reports the mesh's id as its own.
    auto set = TMICMesh::Factory::Get(mesh.get());
    EXPECT_EQ(set->GetID(), id);
    EXPECT_TRUE(set->HasClipperMesh());
    // The rectangle is 4 wide, from 1 to 5, and 2 high, from 2 to 4.
    EXPECT_DOUBLE_EQ(set->GetClipperMesh()->GetAreaFills(), 8);
    TBBox2d box;
    // The corners are assigned as plain fields, which leaves the state alone, so it is marked as
    // defined by hand.
    box.m_state = BBOX_DEFINED;
    box.min = {4, 3};
    box.max = {9, 9};
    auto part = set->TryIntersect(box);
    ASSERT_NE(part, nullptr);
    // The box begins at (4, 3) and the rectangle ends at (5, 4), so 1 by 1 remains.
    EXPECT_DOUBLE_EQ(part->GetArea(), 1);
    EXPECT_TRUE(set->HasBBoxIntersection(box));
}

TEST(MorvexPolygons, TriangulatedSpacePolygonsAndRawPoints) {
    TPolygon3D polygon;
    // The four corners lie in one sloping plane, with z rising from 1 to 2 as y goes from 0 to 3.
    // A quadrilateral splits into 4 - 2 = 2 triangles.
    for (const TFloat3d& p : {TFloat3d{0, 0, 1}, TFloat3d{4, 0, 1}, TFloat3d{4, 3, 2}, TFloat3d{0, 3, 2}})
        polygon.Add(p);
    auto tesselator = TPolygon3DTesselator::Factory::Get();
    tesselator->AddPolygon(&polygon);
    ASSERT_TRUE(tesselator->Triangulate());
    ASSERT_EQ(tesselator->GetNumTriangles(), 2);
    int32_t a = -1, b = -1, c = -1;
    // Index 1 is the second triangle. The corners start at -1, so one left unwritten fails the
    // range check; which corners it gets depends on the chosen diagonal, so only their range is
    // checked.
    tesselator->GetTriangleAt(a, b, c, 1);
    for (int32_t corner : {a, b, c}) {
        EXPECT_GE(corner, 0);
        EXPECT_LT(corner, tesselator->GetNumPoints());
    }
    // The last corner added is still point 3, so the points keep their input order.
    EXPECT_EQ(tesselator->GetPointAt(3).z, 2);

    TPolyline3D line;
    line.Add(TFloat3d{7, 8, 9});
    // The call writes x, y and z as three consecutive doubles, so the target needs room for all of
    // them. It starts zeroed, so the 8 and 9 can only come from the call.
    double raw[3] = {};
    line.GetRawPointAt(raw, 0);
    EXPECT_EQ(raw[1], 8);
    EXPECT_EQ(raw[2], 9);
}

} // namespace
} // namespace vx
