/*
 * Builds small task trees and polygon sets from shapes whose areas can be checked by hand, runs
 * them through the public calls and compares states, result counts, areas and rings. Leaves come
 * from leafOf(), which wraps a test set in a task, and resultArea() calculates before it reads,
 * since results exist only after calculation. The tests share no handles: each makes its own and
 * releases them by its end, including references that the calls hand back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "morvex/catalogue/domain_objects_tags.h"
#include "platform/Guid.h"

#include "PolygonTestSets.h"

using namespace vx::test;
namespace mv = vx::morvex;

namespace {

// State 1 is not listed because calculate() has moved on from it by the time it returns.
constexpr int32_t INIT = 0, CALCULATED = 2, ERROR = 3;

// The leaf holds its own count on the set, so the local reference can go at once. The caller
// releases the leaf.
int64_t leafOf(const TTestSet& Aset) {
    const int64_t set = engineSet(Aset);
    const int64_t leaf = mv::micTaskTrivial(set);
    mvx_Release(set);
    return leaf;
}

// Can be released as soon as a task is built from it, since the factories read the items out and
// count them for the task.
int64_t taskArray(std::initializer_list<int64_t> Atasks) {
    const int64_t array = mvx_ArrayObject_Create(MVX_CLASS_TMICTask);
    for (int64_t task : Atasks)
        mvx_ArrayObject_Add(array, task);
    return array;
}

// Net area of every result of a calculated task.
double resultArea(int64_t Atask) {
    mv::micTaskCalculate(Atask);
    return mv::micTaskResultArea(Atask);
}

TEST(MicTasks, StatesFollowCalculationAndReset) {
    const int64_t left = leafOf({testRectangle(0, 0, 4, 4)});
    const int64_t right = leafOf({testRectangle(2, 2, 6, 6)});
    const int64_t task = mv::micTaskUnion(left, right);
    EXPECT_EQ(mv::micTaskState(task), INIT);
    EXPECT_EQ(mv::micTaskNumResults(task), 0);
    mv::micTaskCalculate(task);
    EXPECT_EQ(mv::micTaskState(task), CALCULATED);
    EXPECT_EQ(mv::micTaskState(left), CALCULATED);
    ASSERT_EQ(mv::micTaskNumResults(task), 1);
    // Two squares of 16 overlap in 2 x 2, so the union has 32 - 4 = 28.
    EXPECT_DOUBLE_EQ(mv::micTaskResultArea(task), 28);
    const int64_t box = mv::micTaskBBox(task);
    const MvxBox3 extent = *mvx_Box3_Read(box);
    EXPECT_EQ(extent.state, 1);
    EXPECT_EQ(extent.minX, 0);
    EXPECT_EQ(extent.maxY, 6);
    mvx_Release(box);

    mv::micTaskReset(task);
    EXPECT_EQ(mv::micTaskState(task), INIT);
    EXPECT_EQ(mv::micTaskNumResults(task), 0);
    // The reset did not reach left and right, so this run rebuilds only the union from their
    // stored results.
    EXPECT_DOUBLE_EQ(resultArea(task), 28);
    for (int64_t ref : {left, right, task})
        mvx_Release(ref);
}

TEST(MicTasks, OperandsFreedEarlyChangeNothing) {
    // The program gives back its operands right after building the task.
    const int64_t left = leafOf({testRectangle(0, 0, 10, 10)});
    const int64_t right = leafOf({testRectangle(3, 3, 7, 7)});
    const int64_t task = mv::micTaskDifference(left, right);
    // The counts taken by the task keep both leaves alive, and the leaves keep their sets.
    mvx_Release(left);
    mvx_Release(right);
    mv::micTaskCalculate(task);
    ASSERT_EQ(mv::micTaskNumResults(task), 1);
    const int64_t result = mv::micTaskResultAt(task, 0);
    // One set: the outer polygon and its hole.
    const TTestSet rings = ringsOfSet(result);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_DOUBLE_EQ(testRingArea(rings[0]), 100);
    // The 4 x 4 hole runs against the outer ring, hence the minus sign.
    EXPECT_DOUBLE_EQ(testRingArea(rings[1]), -16);
    // Both forms of the set are there and agree.
    EXPECT_EQ(mv::micMeshHasClipper(result), 1);
    EXPECT_EQ(mv::micMeshHasPolyMesh(result), 1);
    const int64_t clipper = mv::micMeshClipper(result);
    EXPECT_EQ(mvx_ClassOf(clipper), MVX_CLASS_TClipperMesh);
    EXPECT_EQ(ringsOfMesh(clipper), rings);
    // Hole area is reported as a positive amount, so the ring of -16 reads 16 here.
    EXPECT_DOUBLE_EQ(mv::ringSetAreaHoles(clipper), 16);
    mvx_Release(clipper);
    mvx_Release(result);
    mvx_Release(task);
}

TEST(MicTasks, OperationsAndTheirAreas) {
    // With a common height of 4, a spans x 0..4, b 2..6 and c 5..8. So a and b overlap by 2, b and
    // c by 1, and a gap of 1 lies between a and c.
    const TTestSet a{testRectangle(0, 0, 4, 4)}, b{testRectangle(2, 0, 6, 4)}, c{testRectangle(5, 0, 8, 4)};
    // make gets the leaves of a, b and c in that order and returns a task not yet calculated. It
    // may ignore a leaf, as the loop releases all three anyway.
    struct TCase {
        const char* name;
        std::function<int64_t(int64_t, int64_t, int64_t)> make;
        double area;
    };
    const std::vector<TCase> cases{
        {"binary intersection",
         [](int64_t Aa, int64_t Ab, int64_t) { return mv::micTaskIntersection(Aa, Ab); }, 8},
        {"multi union",
         [](int64_t Aa, int64_t Ab, int64_t Ac) {
             // Together the three cover x 0..8 without a gap: 8 x 4 = 32.
             const int64_t terms = taskArray({Aa, Ab, Ac});
             const int64_t task = mv::micTaskMultiUnion(terms);
             mvx_Release(terms);
             return task;
         },
         32},
        {"multi difference",
         [](int64_t Aa, int64_t Ab, int64_t Ac) {
             // Taking b away leaves x 0..2 of a, 2 x 4 = 8; c does not touch a and changes
             // nothing.
             const int64_t terms = taskArray({Ab, Ac});
             const int64_t task = mv::micTaskMultiDifference(Aa, terms);
             mvx_Release(terms);
             return task;
         },
         8},
        {"multi offset",
         [](int64_t Aa, int64_t, int64_t Ac) {
             // Grown by 0.5 on each side with square corners, a becomes 5 x 5 and c 4 x 5. They
             // meet at x = 4.5 without overlap.
             const int64_t terms = taskArray({Aa, Ac});
             const int64_t task = mv::micTaskMultiOffset(terms, 0.5);
             mvx_Release(terms);
             return task;
         },
         5 * 5 + 4 * 5},
        {"unary intersection of a union and a set",
         [](int64_t Aa, int64_t Ab, int64_t) {
             // The union hands over one merged set, so the common part is that whole set, 6 x 4 =
             // 24, and not the overlap of 8 between a and b.
             const int64_t both = mv::micTaskUnion(Aa, Ab);
             const int64_t task = mv::micTaskUnaryIntersection(both);
             mvx_Release(both);
             return task;
         },
         24},
    };
    for (const TCase& c0 : cases) {
        SCOPED_TRACE(c0.name);
        // New leaves for each case, so none starts from results calculated for another.
        const int64_t la = leafOf(a), lb = leafOf(b), lc = leafOf(c);
        const int64_t task = c0.make(la, lb, lc);
        EXPECT_NEAR(resultArea(task), c0.area, 1e-9);
        for (int64_t ref : {la, lb, lc, task})
            mvx_Release(ref);
    }
}

TEST(MicTasks, UnaryIntersectionOfAContainerKeepsTheCommonPart) {
    const int64_t array = mvx_ArrayObject_Create(MVX_CLASS_TMICMesh);
    for (const TTestSet& set : {TTestSet{testRectangle(0, 0, 4, 4)}, TTestSet{testRectangle(2, 1, 6, 4)},
                                TTestSet{testRectangle(3, 0, 5, 2)}}) {
        const int64_t mesh = engineSet(set);
        mvx_ArrayObject_Add(array, mesh);
        mvx_Release(mesh);
    }
    const int64_t leaf = mv::micTaskContainer(array);
    const int64_t task = mv::micTaskUnaryIntersection(leaf);
    EXPECT_NEAR(resultArea(task), 1, 1e-9); // (3..4) x (1..2)
    // The container does not merge its sets, so it has one result for each.
    EXPECT_EQ(mv::micTaskNumResults(leaf), 3);
    // Each set of the leaf keeps its place.
    const int64_t second = mvx_ArrayObject_GetAt(array, 1);
    EXPECT_EQ(mv::micTaskFindIndex(leaf, second), 1);
    // An operation is searched in its own results, where the source set does not occur.
    EXPECT_EQ(mv::micTaskFindIndex(task, second), -1);
    for (int64_t ref : {array, leaf, task, second})
        mvx_Release(ref);
}

TEST(MicTasks, DisjointIntersectionGivesNoResultAndUCutGivesTwoPieces) {
    const int64_t a = leafOf({testRectangle(0, 0, 1, 1)});
    const int64_t b = leafOf({testRectangle(5, 5, 6, 6)});
    const int64_t none = mv::micTaskIntersection(a, b);
    mv::micTaskCalculate(none);
    // Nothing in common is a valid outcome, not an error.
    EXPECT_EQ(mv::micTaskState(none), CALCULATED);
    EXPECT_EQ(mv::micTaskNumResults(none), 0);
    EXPECT_EQ(mv::micTaskResultAt(none, 0), 0);

    // A U, 6 wide, with a notch at x 2..4 above y 2. The band at y 3..4 cuts both arms, leaving
    // two pieces of 2 x 1.
    const int64_t u =
        leafOf({turned({{0, 0}, {6, 0}, {6, 5}, {4, 5}, {4, 2}, {2, 2}, {2, 5}, {0, 5}}, false)});
    const int64_t band = leafOf({testRectangle(-1, 3, 7, 4)});
    const int64_t cut = mv::micTaskIntersection(u, band);
    mv::micTaskCalculate(cut);
    // Separate pieces still make up one result set, so the pieces are counted as rings below.
    ASSERT_EQ(mv::micTaskNumResults(cut), 1);
    const int64_t result = mv::micTaskResultAt(cut, 0);
    const TTestSet pieces = ringsOfSet(result);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(testRingArea(pieces[0]) + testRingArea(pieces[1]), 4);
    EXPECT_EQ(mv::micTaskFindIndex(cut, result), 0);
    for (int64_t ref : {a, b, none, u, band, cut, result})
        mvx_Release(ref);
}

TEST(MicTasks, InformationNamesTheSourcesOfAResult) {
    const int64_t a = engineSet({testRectangle(0, 0, 1, 1)});
    const int64_t b = engineSet({testRectangle(0.5, 0, 2, 1)});
    const int64_t far = engineSet({testRectangle(10, 10, 11, 11)});
    const int64_t la = mv::micTaskTrivial(a), lb = mv::micTaskTrivial(b), lfar = mv::micTaskTrivial(far);
    const int64_t near = mv::micTaskUnion(la, lb);
    const int64_t task = mv::micTaskIntersection(near, lfar);
    // The fusion sits on top of a union, so the search has to go down two levels to find the
    // leaves.
    const int64_t fused = mv::micTaskFusion(near);
    mv::micTaskCalculate(fused);
    int64_t infos = 0;
    mv::micTaskAppendInformation(fused, &infos, 0);
    ASSERT_EQ(mvx_Array_Size(infos), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const int64_t info = mvx_ArrayObject_GetAt(infos, i);
        const int64_t leaf = mv::micInfoTask(info), set = mv::micInfoMesh(info);
        // The infos follow the order of the union's operands.
        EXPECT_EQ(leaf, i == 0 ? la : lb);
        EXPECT_EQ(set, i == 0 ? a : b);
        for (int64_t ref : {info, leaf, set})
            mvx_Release(ref);
    }
    // Appending adds to what the array holds; an index without a result adds nothing.
    mv::micTaskAppendInformation(la, &infos, 0);
    mv::micTaskAppendInformation(la, &infos, 1);
    EXPECT_EQ(mvx_Array_Size(infos), 3);
    // The intersection of the far set with the pair is empty, so it has no result to explain.
    mv::micTaskCalculate(task);
    EXPECT_EQ(mv::micTaskNumResults(task), 0);
    for (int64_t ref : {a, b, far, la, lb, lfar, near, task, fused, infos})
        mvx_Release(ref);
}

TEST(MicTasks, SetsAnswerForTheirGeometry) {
    const int64_t clipper = mv::clipperMeshGet();
    const int64_t ring = engineRing(testRectangle(0, 0, 4, 2), mv::clipperPolygonGet(4));
    mv::ringSetAdd(clipper, ring);
    const vx::TGUID shapeId{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const int64_t id = mvx_Guid_Create(&shapeId);
    mv::clipperMeshSetID(clipper, id);
    const int64_t set = mv::micMeshFromClipper(clipper);
    // A set over a shape's clipper mesh goes by the shape's id.
    const int64_t setId = mv::micMeshID(set);
    vx::TGUID read{};
    mvx_Guid_Read(setId, &read);
    EXPECT_EQ(std::memcmp(&read, &shapeId, sizeof read), 0);
    // The set was made from a clipper mesh alone, and the other form is not derived from it.
    EXPECT_EQ(mv::micMeshHasPolyMesh(set), 0);
    EXPECT_EQ(mv::micMeshTotalNumPoints(set), 4);
    EXPECT_DOUBLE_EQ(mv::micMeshArea(set), 8);
    EXPECT_DOUBLE_EQ(mv::micMeshPerimeter(set), 12);

    struct TBoxCase {
        // The numbers stand in the order minX, maxX, minY, maxY, state.
        MvxBox2 box;
        bool meets;
        double area; // of the part inside, 0 for none
    };
    // The set covers 0..4 by 0..2. The first box keeps x 1..3 and y 0..1, area 2. The second
    // shares only the line x = 4, so the extents meet while the clip has no area and gives 0.
    const TBoxCase boxes[] = {
        {{1, 3, -1, 1, 1}, true, 2},
        {{4, 5, 0, 1, 1}, true, 0}, // touches along an edge only
        {{5, 6, 0, 1, 1}, false, 0},
        {{0, 0, 0, 0, 0}, false, 0}, // an empty box meets nothing
    };
    for (const TBoxCase& c : boxes) {
        const int64_t box = mvx_Box2_Create();
        mvx_Box2_Fill(box, &c.box);
        EXPECT_EQ(mv::micMeshMeetsBox(set, box), c.meets ? 1 : 0);
        const int64_t part = mv::micMeshTryIntersect(set, box);
        EXPECT_EQ(part != 0, c.area > 0);
        EXPECT_DOUBLE_EQ(part ? mv::micMeshArea(part) : 0, c.area);
        mvx_Release(part);
        mvx_Release(box);
    }
    for (int64_t ref : {clipper, ring, id, set, setId})
        mvx_Release(ref);
}

TEST(MicTasks, ClipOfASetAndAListTreatsTheListAsOneSet) {
    const int64_t left = engineSet({testRectangle(0, 0, 10, 2)});
    const int64_t list = mvx_ArrayObject_Create(MVX_CLASS_TMICMesh);
    // Two bars, x 1..3 and 5..7, stand out by 1 above and below the strip, which is 10 x 2.
    for (double x : {1.0, 5.0}) {
        const int64_t set = engineSet({testRectangle(x, -1, x + 2, 3)});
        mvx_ArrayObject_Add(list, set);
        mvx_Release(set);
    }
    // The strip has 20, the bars 2 x 8 = 16 and their overlap 2 x 4 = 8. That makes 20 + 16 - 8 =
    // 28 for the union, 20 - 8 = 12 for the difference and 28 - 8 = 20 for the XOR.
    const double expected[] = {8, 28, 12, 20}; // intersection, union, difference, XOR
    for (int32_t operation = 0; operation < 4; ++operation) {
        const int64_t result = mv::micMeshClipList(operation, left, list);
        EXPECT_DOUBLE_EQ(mv::micMeshArea(result), expected[operation]);
        mvx_Release(result);
    }
    // Only 0 to 3 name an operation; other numbers are refused before the geometry is read.
    EXPECT_EQ(mv::micMeshClipList(7, left, list), 0);
    mvx_Release(left);
    mvx_Release(list);
}

TEST(MicTasks, TasksWithoutAMeaningEndInTheErrorState) {
    // A task made without an operation (as any catalogue object can be) has nothing to do.
    const int64_t task = mvx_Object_Create(MVX_CLASS_TMICTask);
    mv::micTaskCalculate(task);
    EXPECT_EQ(mv::micTaskState(task), ERROR);
    EXPECT_EQ(mv::micTaskNumResults(task), 0);
    EXPECT_EQ(mvx_IsType(task, MVX_CLASS_TDomainObject), 1);
    mvx_Release(task);
}

} // namespace
