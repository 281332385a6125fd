/*
 * Checks the content list: bounds and their stale mark, searching and copying, culling, property
 * sums, and the binary and XML forms. Most tests fill a list through addBox(), adjust the contents
 * through the raw pointers it returns, and compare the list's answers with values worked out by
 * hand. Culling results are collected by a recording sink, while merged areas and written XML are
 * also judged by outside tools. Content positions in a list count from 1. The stream tests work on
 * raw bytes: recordOf() writes a list without a header and TReadBack puts one in front and reads
 * it back.
 */
#include "scene/graph/UoglContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "RecordingOglCulling.h"
#include "SceneTestContent.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geodesy/stationing/UIntervals2d.h"

namespace vx {
namespace {

using test::makeTestContent;
using test::TRecordingOglCulling;
using test::TTestContent;

// A kind that lists never write, as animated instance lists are.
class TUnwrittenContent : public TTestContent {
    VX_CLASS(TUnwrittenContent)
};
// The false given to the registrar marks this kind as one that lists leave out when writing;
// otherwise it behaves like TTestContent.
VX_REGISTER_CLASS(TUnwrittenContent, TTestContent)
const detail::TContentClassRegistrar unwrittenKind{"TUnwrittenContent", TUnwrittenContent::classInfo(),
                                                   false};

// The list owns the content. The returned pointer is only for adjusting or comparing it and
// dangles once the content is deleted or replaced, or the list is gone.
TTestContent* addBox(ToglContents& Alist, const TFloat3d& Amin, const TFloat3d& Amax) {
    auto content = makeTestContent(Amin, Amax);
    TTestContent* added = content.get();
    Alist.addContent(std::move(content));
    return added;
}

// Points as lists, for comparing and printing.
std::vector<double> xyz(const TFloat3d& Ap) {
    return {Ap.x, Ap.y, Ap.z};
}
std::vector<double> xyz(const TFloat2d& Ap) {
    return {Ap.x, Ap.y};
}

// In the resulting matrix the offsets sit in elements 12, 13 and 14, which is where the tests
// below look for them.
TMatrix translation(double Ax, double Ay, double Az) {
    TMatrix matrix;
    TMatrixHelper::translate(Ax, Ay, Az, matrix);
    return matrix;
}

TEST(ToglContents, EmptyListHasTheZeroBounds) {
    ToglContents list;
    // The order matters, as both passes use the same list: the first sees it as constructed, the
    // second after a forced recomputation, which must end in the same zero bounds.
    for (const bool validated : {false, true}) {
        SCOPED_TRACE(validated);
        if (validated) {
            list.setInvalidBound();
            EXPECT_TRUE(list.validateBound());
        }
        EXPECT_EQ(list.getBoundBox()->m_state, BBOX_DEFINED);
        EXPECT_EQ(xyz(list.getBoundBox()->min), xyz(makeFloat3d(0, 0, 0)));
        EXPECT_EQ(xyz(list.getBoundBox()->max), xyz(makeFloat3d(0, 0, 0)));
        EXPECT_EQ(list.getBoundSphere()->radius, 0);
        EXPECT_FALSE(list.isObject());
        EXPECT_FALSE(list.hasData());
        EXPECT_FALSE(list.hasAPTranslateContent());
        // With nothing to fold the result is 1, not 0. A 0 is what a list reports when one of its
        // contents does.
        EXPECT_EQ(list.getGeometryCheckResults(), 1);
    }
}

// validateBound() returns whether it had to recompute, so a second call straight after the first
// must return false. Contents without data and AP-translate contents add nothing to the box. The
// latter only switch on hasAPTranslateContent(), so a list holding nothing else keeps zero bounds.
TEST(ToglContents, BoundsAreRecomputedOnlyWhenStale) {
    struct TCase {
        const char* name;
        std::vector<std::pair<TFloat3d, TFloat3d>> boxes;
        std::vector<bool> apTranslate, data;
        TFloat3d min, max;
        bool ap;
    };
    const std::vector<TCase> cases = {
        {"one", {{{1, 2, 3}, {4, 6, 8}}}, {false}, {true}, {1, 2, 3}, {4, 6, 8}, false},
        {"union",
         {{{1, 2, 3}, {4, 6, 8}}, {{-1, 3, 0}, {2, 9, 5}}},
         {false, false},
         {true, true},
         {-1, 2, 0},
         {4, 9, 8},
         false},
        {"without data",
         {{{1, 2, 3}, {4, 6, 8}}, {{-9, -9, -9}, {9, 9, 9}}},
         {false, false},
         {true, false},
         {1, 2, 3},
         {4, 6, 8},
         false},
        {"ap only", {{{5, 5, 5}, {6, 6, 6}}}, {true}, {true}, {0, 0, 0}, {0, 0, 0}, true},
        {"ap and box",
         {{{5, 5, 5}, {60, 60, 60}}, {{1, 1, 1}, {2, 2, 2}}},
         {true, false},
         {true, true},
         {1, 1, 1},
         {2, 2, 2},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglContents list;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            TTestContent* content = addBox(list, c.boxes[i].first, c.boxes[i].second);
            // Flags and data are changed after the content was added. That still counts, because
            // the list looks at them when it validates and not when the content comes in.
            content->setAPtranslate(c.apTranslate[i]);
            content->data = c.data[i];
        }
        EXPECT_TRUE(list.invalidBound());
        EXPECT_TRUE(list.validateBound());
        EXPECT_FALSE(list.validateBound());
        EXPECT_EQ(xyz(list.getBoundBox()->min), xyz(c.min));
        EXPECT_EQ(xyz(list.getBoundBox()->max), xyz(c.max));
        EXPECT_EQ(list.hasAPTranslateContent(), c.ap);
        // The sphere goes round the box, so its radius is half the diagonal. For the case "one" d
        // is (3, 4, 5), which gives sqrt(50 / 4), about 3.54, around a centre with x = 2.5.
        const TFloat3d d = {c.max.x - c.min.x, c.max.y - c.min.y, c.max.z - c.min.z};
        EXPECT_DOUBLE_EQ(list.getBoundSphere()->radius, std::sqrt((d.x * d.x + d.y * d.y + d.z * d.z) / 4));
        EXPECT_DOUBLE_EQ(list.getBoundSphere()->center.x, (c.min.x + c.max.x) / 2);
    }
}

TEST(ToglContents, MembershipChangesMakeTheBoundsStale) {
    ToglContents list;
    TTestContent* a = addBox(list, {0, 0, 0}, {1, 1, 1});
    // Adding a content computes that content's own bounds once; the list's bounds wait for
    // validateBound().
    EXPECT_EQ(a->boundCalcs, 1);
    list.validateBound();
    addBox(list, {0, 0, 0}, {3, 1, 1});
    EXPECT_TRUE(list.validateBound());
    EXPECT_EQ(list.getBoundBox()->max.x, 3);
    // Removing the wider box has to shrink the bounds from 3 back to 1, so they must be rebuilt
    // from what is left and cannot just be grown.
    list.deleteContent(list.getContent(2));
    EXPECT_TRUE(list.validateBound());
    EXPECT_EQ(list.getBoundBox()->max.x, 1);
    // Replaces the first content, so the pointer a must not be used from here on.
    list.setContent(1, makeTestContent({0, 0, 0}, {2, 2, 2}), true);
    EXPECT_TRUE(list.validateBound());
    EXPECT_EQ(list.getBoundBox()->max.x, 2);
    EXPECT_TRUE(list.isObject());
    list.reset();
    // A reset list is not stale: it already has the zero bounds of an empty list, without a call
    // to validateBound().
    EXPECT_FALSE(list.invalidBound());
    EXPECT_EQ(list.getBoundBox()->max.x, 0);
}

TEST(ToglContents, AddContentCheckRefusesEmptyContents) {
    ToglContents list;
    std::unique_ptr<ToglContentInterface> empty = makeTestContent({0, 0, 0}, {1, 1, 1});
    static_cast<TTestContent*>(empty.get())->data = false;
    EXPECT_EQ(list.addContentCheck(empty), nullptr);
    // The pointer is passed by reference and is null after a refusal, so the caller cannot go on
    // using the refused content.
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(list.getContentCount(), 0);
    std::unique_ptr<ToglContentInterface> full = makeTestContent({0, 0, 0}, {1, 1, 1});
    ToglContentInterface* raw = full.get();
    EXPECT_EQ(list.addContentCheck(full), raw);
    EXPECT_EQ(list.getContent(1), raw);
}

// b and c share scope and tag, with b first in the list. A search for one content must therefore
// give b, while collecting by tag gives both in list order.
TEST(ToglContents, SearchesTakeTheFirstHit) {
    ToglContents list;
    const TGUID scope{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    TTestContent* a = addBox(list, {0, 0, 0}, {1, 1, 1});
    auto b = makeTestContent({0, 0, 0}, {1, 1, 1});
    TTestContent* bRaw = b.get();
    list.defineAndAddContent(std::move(b), scope, 7, 3);
    TTestContent* c = addBox(list, {0, 0, 0}, {1, 1, 1});
    c->setScope(scope);
    c->setTag(7);
    EXPECT_EQ(bRaw->layer(), 3);
    EXPECT_EQ(list.search(c->getId()), c);
    // The null id finds nothing, but the null scope is a value like any other: it finds a, which
    // never had a scope set.
    EXPECT_EQ(list.search(GUID_NULL), nullptr);
    EXPECT_EQ(list.searchScope(scope), bRaw);
    EXPECT_EQ(list.searchScope(GUID_NULL), a);
    TDBObject tagged(false);
    list.getContents(7, tagged);
    ASSERT_EQ(tagged.maxind(), 2);
    EXPECT_EQ(tagged.getObject(1), bRaw);
    EXPECT_EQ(tagged.getObject(2), c);
    EXPECT_TRUE(list.containsContent(c));
    TTestContent stranger;
    EXPECT_FALSE(list.containsContent(&stranger));

    ToglContents scoped;
    // Copies only the contents of the given scope, so a is left behind. The ids are kept, which
    // makes it possible to match the copies with b and c.
    scoped.addContents(scope, nullptr, list, true, 0);
    ASSERT_EQ(scoped.getContentCount(), 2);
    EXPECT_TRUE(scoped.getContent(1)->getId() == bRaw->getId());
    EXPECT_TRUE(scoped.getContent(2)->getId() == c->getId());
}

// assign() takes over both contents, also the one without data, whereas copyFrom() leaves that one
// out. With either value of copyId the copy is persistent exactly when it kept its id.
TEST(ToglContents, CopiesKeepIdsOnlyWhenAskedAndRefuseEmptyOnes) {
    ToglContents source;
    addBox(source, {0, 0, 0}, {1, 1, 1});
    addBox(source, {0, 0, 0}, {1, 1, 1})->data = false;
    for (const bool copyId : {false, true}) {
        SCOPED_TRACE(copyId);
        ToglContents assigned;
        assigned.assign(nullptr, source, copyId, 0);
        EXPECT_EQ(assigned.getContentCount(), 2);
        ToglContents copied;
        copied.copyFrom(nullptr, source, copyId, 0, nullptr);
        ASSERT_EQ(copied.getContentCount(), 1);
        EXPECT_EQ(copied.getContent(1)->getId() == source.getContent(1)->getId(), copyId);
        EXPECT_EQ(copied.getContent(1)->persistentId(), copyId);
    }
    // A list copied into itself copies what it held at the start, once.
    source.addContents(nullptr, source, false, 0);
    EXPECT_EQ(source.getContentCount(), 4);
}

TEST(ToglContents, KindsWithoutPlacementIgnoreMatrices) {
    // Only ident and single kinds take a placement; anything else is copied or kept as it is.
    ToglContents list;
    TTestContent* content = addBox(list, {0, 0, 0}, {1, 1, 1});
    // The content does have a matrix, so the unchanged 0 in element 12 shows that the kind
    // decides, not whether a matrix is there.
    content->matrix = translation(0, 0, 0);
    const TMatrix moved = translation(5, 0, 0);
    auto copy = ToglContents::clone(nullptr, content, false, 0, &moved);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ((*copy->getMatrix())[12], 0);
    list.multiply(moved);
    // multiply() must keep the very same content object and may not swap it for a moved copy.
    EXPECT_EQ(list.getContent(1), content);
    EXPECT_EQ((*content->getMatrix())[12], 0);
    EXPECT_TRUE(list.invalidBound());
}

// The eye is at y = -100 and looks towards the origin, so a box at y = -400 lies behind it.
// Together the two boxes span y from -400 to 1, a sphere of radius 200.5 around y = -199.5 that
// reaches into the view. The list passes and its contents are tested one by one. With the far box
// alone the sphere stays behind the eye and nothing is handed over, by cull() or by cullLayered().
TEST(ToglContents, CullingTestsTheListSphereThenEachContent) {
    TRecordingOglCulling culling;
    culling.lookAt({0, -100, 0}, {0, 0, 0});
    ToglContents seen;
    TTestContent* inside = addBox(seen, {-1, -1, -1}, {1, 1, 1});
    addBox(seen, {-1, -400, -1}, {1, -399, 1});
    seen.cull(culling);
    // The list's sphere reaches the view; of its contents only the first is in it.
    ASSERT_EQ(culling.contents().size(), 1u);
    EXPECT_EQ(culling.contents()[0], inside);

    ToglContents behind;
    addBox(behind, {-1, -400, -1}, {1, -399, 1});
    // The recorder collects over several passes, so it is emptied before the next one is judged.
    culling.entries.clear();
    behind.cull(culling);
    behind.cullLayered(culling);
    EXPECT_TRUE(culling.entries.empty());
}

// A content with a matrix is moved to the eye point, lowered by an amount that depends on the
// method: cull() takes 10 off the height and cullLayered() 25. With the eye at height 7 that gives
// -3 and -18.
TEST(ToglContents, APTranslateContentsFollowTheEyeInPerspectiveOnly) {
    struct TCase {
        bool layered;
        double dz;
    };
    for (const TCase& c : {TCase{false, 10.0}, TCase{true, 25.0}}) {
        SCOPED_TRACE(c.layered);
        ToglContents list;
        // Far away from the view, so only the eye point can bring it in.
        TTestContent* sky = addBox(list, {1000, 1000, 1000}, {1001, 1001, 1001});
        sky->matrix = translation(1000, 1000, 1000);
        sky->setAPtranslate(true);
        sky->setLayer(6);
        // No matrix is set for this one, so there is nothing to move. It must still be handed
        // over, although it lies far outside the view.
        TTestContent* fixed = addBox(list, {-2000, -2000, 0}, {-1999, -1999, 1});
        fixed->setAPtranslate(true);

        TRecordingOglCulling culling;
        culling.lookAt({3, -100, 7}, {0, 0, 0});
        if (c.layered)
            list.cullLayered(culling);
        else
            list.cull(culling);
        ASSERT_EQ(culling.contents().size(), 2u);
        EXPECT_EQ(culling.contents()[0], sky);
        EXPECT_FLOAT_EQ((*sky->getMatrix())[12], 3);
        EXPECT_FLOAT_EQ((*sky->getMatrix())[13], -100);
        EXPECT_FLOAT_EQ((*sky->getMatrix())[14], static_cast<float>(7 - c.dz));
        // Only layered culling passes on the content's layer; the plain one records 0 even though
        // the content is on layer 6.
        EXPECT_EQ(culling.entries[0].layer, c.layered ? 6 : 0);
        // Without a placement of its own the content goes over as it stands.
        EXPECT_EQ(culling.contents()[1], fixed);

        TRecordingOglCulling plan;
        // The plan window reaches from -5000 to 5000 and so covers the places where both boxes
        // were put. It is the orthographic projection that keeps them out, not their position.
        TFloat2d min = makeFloat2d(-5000, -5000);
        TFloat2d max = makeFloat2d(5000, 5000);
        plan.frustum.setAspect(100, 100);
        plan.frustum.setOrtho(min, max);
        if (c.layered)
            list.cullLayered(plan);
        else
            list.cull(plan);
        EXPECT_TRUE(plan.entries.empty());
    }
}

TEST(ToglContents, LayeredCullingFilters) {
    TRecordingOglCulling culling;
    culling.lookAt({0, -100, 0}, {0, 0, 0});
    ToglContents list;
    TTestContent* a = addBox(list, {-1, -1, -1}, {1, 1, 1});
    TTestContent* b = addBox(list, {-1, -1, -1}, {1, 1, 1});
    a->setTag(1);
    b->setTag(6);
    a->setLayer(2);
    b->setLayer(3);
    // The filter 4 lets tag 6 through and holds back tag 1. It is not compared for equality, since
    // no content has tag 4; 6 has that bit set and 1 does not.
    list.cullLayered(culling, 4);
    ASSERT_EQ(culling.contents().size(), 1u);
    EXPECT_EQ(culling.contents()[0], b);
    EXPECT_EQ(culling.entries[0].layer, 3);

    culling.entries.clear();
    // This overload asks a function about each content instead of looking at tags. Only a passes,
    // though the tag filter above had held it back.
    const ToglAllowContentFunc onlyA = [a](TObject* Acontent) { return Acontent == a; };
    list.cullLayered(culling, onlyA);
    ASSERT_EQ(culling.contents().size(), 1u);
    EXPECT_EQ(culling.contents()[0], a);
    EXPECT_EQ(culling.entries[0].layer, 2);
}

// The results are joined bit by bit, so 3 and 5 give 7, and 5, 1 and 9 give 13. A 0 anywhere wins
// over the rest: 1, 0, 5 gives 0 and not 5. The property query must return the same number as a
// double.
TEST(ToglContents, GeometryCheckResultsFoldOverTheContents) {
    struct TCase {
        std::vector<int32_t> results;
        int32_t expected;
    };
    for (const TCase& c :
         std::vector<TCase>{{{1}, 1}, {{1, 5}, 5}, {{3, 5}, 7}, {{1, 0, 5}, 0}, {{5, 1, 9}, 13}}) {
        ToglContents list;
        for (const int32_t result : c.results)
            addBox(list, {0, 0, 0}, {1, 1, 1})->checkResult = result;
        EXPECT_EQ(list.getGeometryCheckResults(), c.expected);
        double value = 0;
        EXPECT_TRUE(list.getBIMProperty(BIM_PROPERTY_GEOMETRYCHECKRESULTS, value, false));
        EXPECT_EQ(value, c.expected);
    }
}

// A property is summed over the contents that have it: the lengths give 2.5 + 1.5 = 4, and the
// area is 4 although only one content knows it. The value is set and not added to, or the second
// query would return 8. If no content has the property, the result is false and the value 0.
TEST(ToglContents, PropertySumsAndUnknownProperties) {
    ToglContents list;
    addBox(list, {0, 0, 0}, {1, 1, 1})->properties = {{BIM_PROPERTY_LENGTH, 2.5}, {BIM_PROPERTY_AREA, 4}};
    addBox(list, {0, 0, 0}, {1, 1, 1})->properties = {{BIM_PROPERTY_LENGTH, 1.5}};
    double value = -1;
    EXPECT_TRUE(list.getBIMProperty(BIM_PROPERTY_LENGTH, value, false));
    EXPECT_DOUBLE_EQ(value, 4);
    EXPECT_TRUE(list.getBIMProperty(BIM_PROPERTY_AREA, value, false));
    EXPECT_DOUBLE_EQ(value, 4);
    EXPECT_TRUE(list.getBIMProperty(BIM_PROPERTY_COUNT, value, false));
    EXPECT_DOUBLE_EQ(value, 2);
    EXPECT_FALSE(list.getBIMProperty(BIM_PROPERTY_BBOX_DX, value, false));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(list.getCount(0, true), 2);
}

// Areas covered more than once count once, both between contents and inside one. In the last case
// the 1 by 1 square lies within the 4 by 4 one and adds nothing, and the 2 by 3 square overlaps by
// 1, so the union is 16 + 6 - 1 = 21.
TEST(ToglContents, FusedAreaAgreesWithShapely) {
    struct TCase {
        const char* name;
        std::vector<std::vector<double>> squares; // one content each: x0 y0 x1 y1 ...
        double expected;
    };
    const std::vector<TCase> cases = {
        {"apart", {{0, 0, 1, 1}, {2, 0, 3, 1}}, 2},
        {"identical", {{0, 0, 1, 1}, {0, 0, 1, 1}}, 1},
        {"overlapping", {{0, 0, 2, 2}, {1, 1, 3, 3}, {2.5, 0, 4, 0.5}}, -1},
        {"nested in one content", {{0, 0, 4, 4, 1, 1, 2, 2}, {3, 3, 5, 6}}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglContents list;
        std::string shapes;
        for (const auto& squares : c.squares) {
            TTestContent* content = addBox(list, {0, 0, 0}, {1, 1, 1});
            // Takes four numbers per square; writing the test as i + 3 < size keeps an incomplete
            // group from being read and cannot wrap for an empty list.
            for (size_t i = 0; i + 3 < squares.size(); i += 4) {
                TBBox2d square;
                square.init(squares[i], squares[i + 1], squares[i + 2], squares[i + 3]);
                content->squares.push_back(square);
                // The comma after the last box can stay, as Python accepts one at the end of a
                // list.
                shapes += "box(" + std::to_string(squares[i]) + "," + std::to_string(squares[i + 1]) + "," +
                          std::to_string(squares[i + 2]) + "," + std::to_string(squares[i + 3]) + "),";
            }
        }
        double value = 0;
        EXPECT_TRUE(list.getBIMProperty(BIM_PROPERTY_AREAFUSION, value, false));
        // A negative expectation means that no value is given by hand, so only the Shapely result
        // below decides.
        if (c.expected >= 0) {
            EXPECT_NEAR(value, c.expected, 1e-6);
        }
        // std::stod throws when the output holds no number, so a failed Python run cannot pass as
        // an area of 0.
        const double judged = std::stod(test::runPython(
            "from shapely.geometry import box\nfrom shapely.ops import unary_union\nprint(unary_union([" +
            shapes + "]).area)\n"));
        EXPECT_NEAR(value, judged, 1e-6);
    }
}

// Each content counts with the share of its station range that lies in the range asked for.
// Stations 50 to 150 against 0 to 100 overlap by half, so a length of 10 counts as 5. Ranges that
// only touch, as 0 to 100 and 100 to 200 do, are not found, and neither is a content whose start
// equals its end, where a share would mean dividing by zero.
TEST(ToglContents, StationWeightedSums) {
    struct TCase {
        double start, end, property;
        TFloat2d defb;
        bool found;
        double expected;
    };
    const std::vector<TCase> cases = {
        {0, 100, 50, {25, 75}, true, 25},   {0, 100, 50, {-10, 200}, true, 50},
        {0, 100, 50, {100, 200}, false, 0}, {0, 100, 50, {150, 200}, false, 0},
        {5, 5, 50, {0, 10}, false, 0},      {50, 150, 10, {0, 100}, true, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        ToglContents list;
        addBox(list, {0, 0, 0}, {1, 1, 1})->properties = {{BIM_PROPERTY_STARTSTATION, c.start},
                                                          {BIM_PROPERTY_ENDSTATION, c.end},
                                                          {BIM_PROPERTY_LENGTH, c.property}};
        // Contents without stations take no part.
        addBox(list, {0, 0, 0}, {1, 1, 1})->properties = {{BIM_PROPERTY_LENGTH, 1000}};
        // Starts at -1 so that the cases where nothing is found show that 0 is really written.
        double value = -1;
        EXPECT_EQ(list.getBIMPropertySum(c.defb, BIM_PROPERTY_LENGTH, value), c.found);
        EXPECT_NEAR(value, c.expected, 1e-9);
    }
}

// The first box has y from 5 to 5, a range without length, so it adds an interval in x but none in
// y. That is why the only y interval, 1 to 3, comes from the second box.
TEST(ToglContents, DefinitionExtentsSkipFlatRanges) {
    ToglContents list;
    addBox(list, {0, 5, 0}, {2, 5, 1});
    addBox(list, {10, 1, 0}, {12, 3, 1});
    TIntervals2d x;
    TIntervals2d y;
    list.getDefinitionXY(x, y);
    ASSERT_EQ(x.maxind(), 2);
    EXPECT_EQ(xyz(x.getItemData(2)->interval), xyz(makeFloat2d(10, 12)));
    ASSERT_EQ(y.maxind(), 1);
    EXPECT_EQ(xyz(y.getItemData(1)->interval), xyz(makeFloat2d(1, 3)));
}

// Reads a content-list record written as Abytes (after an "fTRM" header).
struct TReadBack {
    // The bytes are kept as a member because the stream is built on their buffer, so they have to
    // live as long as it does. Loading runs in the constructor body, when the list exists already.
    explicit TReadBack(const std::string& Abytes) : bytes("fTRM" + Abytes) {
        stream = std::make_unique<TDataStreamHeap>(bytes.data(), static_cast<int64_t>(bytes.size()),
                                                   STREAM_FLAG_HEADER);
        list.loadFromStream(nullptr, *stream, nullptr);
    }
    std::string bytes;
    std::unique_ptr<TDataStreamHeap> stream;
    // Starts with a step of 1, a value that none of the records uses. A step of 1 after loading
    // thus tells that the one in the record was not taken over.
    ToglContents list{1};
};

// No header is asked for, so the record begins with the list's step and its count, 4 bytes each.
// The length comes from the write position.
std::string recordOf(ToglContents& Alist) {
    TDataStreamHeap out;
    Alist.writeToStream(nullptr, out, nullptr);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getPosition()));
}

// Gives the integer's bytes in the order they have in memory, for comparing with records and for
// building damaged ones.
std::string intBytes(int32_t Avalue) {
    return std::string(reinterpret_cast<const char*>(&Avalue), 4);
}

TEST(ToglContents, StreamRoundTripSkipsUnwrittenKinds) {
    ToglContents list(16);
    TTestContent* a = addBox(list, {1, 2, 3}, {4, 5, 6});
    a->setFlags(4);
    a->setTag(3);
    auto unwritten = std::make_unique<TUnwrittenContent>();
    unwritten->box.init(0, 0, 0, 1, 1, 1);
    list.addContent(std::move(unwritten));
    addBox(list, {-1, -1, -1}, {0, 0, 0});
    const std::string bytes = recordOf(list);
    // The count is 2 though the list holds 3: it has to state the contents that are written, or a
    // reader would expect one that is not there.
    EXPECT_EQ(bytes.substr(0, 8), intBytes(16) + intBytes(2));

    TReadBack back(bytes);
    EXPECT_EQ(back.stream->error(), 0);
    // Nothing may be left over, which shows that each content reads exactly as many bytes as it
    // wrote.
    EXPECT_EQ(back.stream->getRemaining(), 0);
    EXPECT_EQ(back.list.getAutoInc(), 16);
    ASSERT_EQ(back.list.getContentCount(), 2);
    auto* first = dynamic_cast<TTestContent*>(back.list.getContent(1));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getId() == a->getId());
    EXPECT_TRUE(first->persistentId());
    EXPECT_EQ(first->getFlags(), 4);
    EXPECT_EQ(first->tag(), 3);
    EXPECT_EQ(xyz(first->box.max), xyz(makeFloat3d(4, 5, 6)));
    EXPECT_TRUE(back.list.validateBound());
    EXPECT_EQ(xyz(back.list.getBoundBox()->min), xyz(makeFloat3d(-1, -1, -1)));

    // A list of nothing but unwritten contents states count 0.
    ToglContents only;
    only.addContent(std::make_unique<TUnwrittenContent>());
    // The 64 is the step of a list constructed without one.
    EXPECT_EQ(recordOf(only), intBytes(64) + intBytes(0));
}

TEST(ToglContents, ContentsWithoutDataAreDroppedOnReading) {
    ToglContents list;
    addBox(list, {0, 0, 0}, {1, 1, 1})->data = false;
    addBox(list, {0, 0, 0}, {1, 1, 1});
    TReadBack back(recordOf(list));
    EXPECT_EQ(back.stream->error(), 0);
    EXPECT_EQ(back.list.getContentCount(), 1);
}

TEST(ToglContents, DamagedRecordsCreateNothingAfterTheError) {
    ToglContents list;
    for (int i = 0; i < 3; ++i)
        addBox(list, {0, 0, 0}, {1, 1, 1});
    const std::string good = recordOf(list);
    // Every truncation fails with a read error and keeps only whole contents read before it.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        TReadBack back(good.substr(0, length));
        EXPECT_EQ(back.stream->error(), RESULT_READ_SHORT);
        // Even the longest truncation lacks the last byte of the third content, so no more than
        // two can be whole.
        EXPECT_LE(back.list.getContentCount(), 2);
    }
    struct TCase {
        const char* name;
        std::string bytes;
        int32_t error;
        int32_t autoinc;
    };
    // Cuts the first content out of the record: 8 bytes for step and count are skipped and the
    // rest is divided by 3. This works only because the three contents are of the same class and
    // take up the same number of bytes.
    const std::string oneContent = good.substr(8, (good.size() - 8) / 3);
    // A count that is negative or more than the stream can hold, or a step of 0, rejects the
    // record before its step is taken over, so the list keeps 1. An oversized step is no error: it
    // is limited to MAX_LOADED_AUTOINC and the content is still read. Forty bytes of 0xff read as
    // -1 for both step and count.
    const std::vector<TCase> cases = {
        {"huge count", intBytes(64) + intBytes(std::numeric_limits<int32_t>::max()) + oneContent,
         RESULT_READ_SHORT, 1},
        {"negative count", intBytes(64) + intBytes(-1), RESULT_READ_SHORT, 1},
        {"zero step", intBytes(0) + intBytes(1) + oneContent, RESULT_READ_SHORT, 1},
        {"huge step", intBytes(std::numeric_limits<int32_t>::max()) + intBytes(1) + oneContent, 0,
         MAX_LOADED_AUTOINC},
        {"unknown class", intBytes(64) + intBytes(2) + "\x05Bogus" + oneContent, RESULT_BAD_FORM, 64},
        {"garbage", std::string(40, '\xff'), RESULT_READ_SHORT, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReadBack back(c.bytes);
        EXPECT_EQ(back.stream->error(), c.error);
        // No case with an error may leave a content behind, even where a complete one follows in
        // the bytes.
        EXPECT_EQ(back.list.getContentCount(), c.error == 0 ? 1 : 0);
        EXPECT_EQ(back.list.getAutoInc(), c.autoinc);
        // Room is reserved for no more than the stream can hold.
        EXPECT_LE(back.list.getDimension(), std::max<int32_t>(1, back.list.getAutoInc()));
    }
    // A stream that failed before creates nothing at all.
    TReadBack failed(good);
    ToglContents again;
    failed.stream->setError(RESULT_READ_SHORT);
    // Goes back to just behind the 4 header bytes, where a good record starts. Only the error set
    // before can then be the reason that nothing is read.
    failed.stream->setPosition(4);
    again.loadFromStream(nullptr, *failed.stream, nullptr);
    EXPECT_EQ(again.getContentCount(), 0);
}

TEST(ToglContents, XmlRoundTripPassesXmllint) {
    ToglContents list;
    TTestContent* a = addBox(list, {1, 2, 3}, {4, 5, 6});
    // Flag 2 is the one isAPTranslate() reports after reading back, so this content must not count
    // towards the bounds.
    a->setFlags(2);
    addBox(list, {0, 0, 0}, {1, 1, 1});
    list.addContent(std::make_unique<TUnwrittenContent>());
    TXMLFile file;
    file.setRoot(std::make_unique<TXMLTag>("node"));
    TXMLTag& root = *file.getRoot();
    list.writeToXML(nullptr, root);
    // The third content is of the unwritten kind and gets no element.
    ASSERT_EQ(root.getChildCount(), 2);
    EXPECT_EQ(root.getChildAt(0)->m_tagid, "content");
    EXPECT_EQ(root.getChildAt(0)->getParam("contenttype"), "TTestContent");

    // Unknown element names and unknown or empty classes are passed over.
    root.newChild("unknown")->setParam("contenttype", "TTestContent");
    root.newChild("content")->setParam("contenttype", "Bogus");
    root.newChild("content");
    ToglContents back;
    back.loadFromXML(nullptr, root);
    ASSERT_EQ(back.getContentCount(), 2);
    EXPECT_TRUE(back.getContent(1)->getId() == a->getId());
    EXPECT_TRUE(back.getContent(1)->isAPTranslate());
    // Validated on reading; the AP-translate content bounds nothing.
    EXPECT_FALSE(back.invalidBound());
    EXPECT_EQ(xyz(back.getBoundBox()->max), xyz(makeFloat3d(1, 1, 1)));

    test::TTempDir dir;
    const std::string path = dir.file("contents.xml");
    ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);
    // Starts at -1, so a command that never sets it does not pass for a success. xmllint itself is
    // asked only whether the file is well formed, and its messages are caught for the failure
    // text.
    int exitCode = -1;
    const std::string judged =
        test::runCommand("xmllint --noout " + test::shellQuote(path) + " 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0) << judged;
}

// The contents' quantities stored in a real BIM storage are summed by the list.
TEST(ToglContents, StorageQuantitiesAndBimIds) {
    // Declared first and so destroyed last, after the manager that holds a database file in this
    // directory has been closed.
    test::TTempDir dir;
    TBIMDatabaseManager::openBIMDatabaseManager();
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    bool existed = false;
    TBIMStorageManager* storage = manager.add(dir.file("contents_bim.db"), existed, false);
    ASSERT_NE(storage, nullptr);
    {
        // The inner block makes sure that the list and the BIM objects are gone before the manager
        // is closed.
        ToglContents list;
        TTestContent* a = addBox(list, {0, 0, 0}, {1, 1, 1});
        TTestContent* b = addBox(list, {0, 0, 0}, {1, 1, 1});
        addBox(list, {0, 0, 0}, {1, 1, 1}); // no object in the storage
        const std::vector<std::pair<TTestContent*, double>> lengths = {{a, 12.5}, {b, 4}};
        for (const auto& [content, length] : lengths) {
            // The object is created under the content's own id, which is what ties the stored
            // length to the content when the list is asked for the sum.
            auto object = manager.TryGetOrCreateBIMObject(content->getId(), storage, false);
            ASSERT_TRUE(object);
            object->SetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_LENGTHVALUEPOS1, length);
        }
        double value = 0;
        // 12.5 + 4 gives 16.5. The third content has no stored object; it adds nothing and does
        // not make the query fail.
        EXPECT_TRUE(list.getBIMProperty(BIM_PROPERTY_LENGTH_DB, value, false));
        EXPECT_DOUBLE_EQ(value, 16.5);

        TDBSortGuid ids;
        list.getBIMIdsTo(ids);
        // The content without an object is left out here as well, so there are two ids and two
        // objects for three contents.
        EXPECT_EQ(ids.maxind(), 2);
        std::vector<std::unique_ptr<TBIMObject>> objects;
        list.addToBIMObjects(objects);
        EXPECT_EQ(objects.size(), 2u);
    }
    TBIMDatabaseManager::closeBIMDatabaseManager();
}

} // namespace
} // namespace vx
