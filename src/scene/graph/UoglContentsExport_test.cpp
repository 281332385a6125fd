/*
 * Checks how scene contents, content lists and nodes write themselves into an export structure,
 * and what the structure makes of the result. A test builds contents over cubes held by the
 * fixture's object registry, has them written under a parent id (0 for the top level), then reads
 * the structures and records back by index, counting from 1. Bound checks and content checks are
 * passed in to see what they are asked and what a refusal leaves out. Prototype numbering comes
 * last, because makePrototypes works on records that are already written. The closing test adds a
 * BIM storage, which has to be open before the node is written and closed after its objects are
 * gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "SceneRegistryTest.h"
#include "SceneTestAnimatedInstances.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "core/URandom.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "geometry/UDBParameters.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

using test::addSharedCube;
using test::makeCube;
using test::translation;

TMatrix identity() {
    TMatrix m{};
    TMatrixHelper::ident(m);
    return m;
}

// Every call of a bound check, and the answer it gave.
struct TBoundCall {
    // Held by value, because the check gets its box by reference and the recorded box is compared
    // after the export has finished.
    TBBox3d box;
    // True when a single instance of a multi content is asked about, false for the box of a whole
    // content or list.
    bool instance;
    // The permission of the structure being written to; beginRoot sets it to false, so a true here
    // would mean it was not passed on.
    bool allowCut;
};

// Turns itself into a bound check and keeps the questions asked. The returned function holds a
// pointer to this recorder, so the recorder must stay alive and in place until the export call
// returns.
struct TBoundRecorder {
    // Accepts a box unless Areject says otherwise.
    ToglContentInterfaceCheckBoundingFunc check(std::function<bool(const TBBox3d&, bool)> Areject = {}) {
        return [this, Areject](TBBox3d& Abounding, bool Ainstance, bool AallowCut) {
            // Recorded before Areject is consulted, so refused boxes show up in the list as well
            // and the call counts include them.
            calls.push_back({Abounding, Ainstance, AallowCut});
            // An empty Areject is skipped rather than called, since calling an empty std::function
            // throws; the box is then accepted.
            return !(Areject && Areject(Abounding, Ainstance));
        };
    }
    std::vector<TBoundCall> calls;
};

// Fixture on top of the scene registry. Tests that export several times use a fresh local
// structure for each run, so record indices and counts start again from 1; the member serves the
// tests that need just one.
class SceneExportTest : public test::SceneRegistryTest {
protected:
    // A top-level structure whose objects may not be cut, so that the permission the
    // checks receive is told apart from the default.
    int64_t beginRoot(ToglExportStructure& Astructure) {
        // The 0 makes it a top-level structure and the false is the cutting permission. The
        // returned id is what writeToFile takes as parent and getContent takes to find the
        // records.
        return Astructure.beginStructure("root", newGuid(), GUID_NULL, 0, false, nullptr, nullptr);
    }

    ToglExportStructure structure;
};

// Compares the six coordinates separately, so a failure names the one that differs. The comparison
// allows for rounding in the last digits and does not stop the test.
void expectBox(const TBBox3d& Aactual, const TBBox3d& Aexpected) {
    EXPECT_DOUBLE_EQ(Aactual.min.x, Aexpected.min.x);
    EXPECT_DOUBLE_EQ(Aactual.min.y, Aexpected.min.y);
    EXPECT_DOUBLE_EQ(Aactual.min.z, Aexpected.min.z);
    EXPECT_DOUBLE_EQ(Aactual.max.x, Aexpected.max.x);
    EXPECT_DOUBLE_EQ(Aactual.max.y, Aexpected.max.y);
    EXPECT_DOUBLE_EQ(Aactual.max.z, Aexpected.max.z);
}

// The translations of the instances of a record, in order.
std::vector<std::array<float, 3>> instanceOffsets(const ToglExportStructureContentData& Arecord) {
    // A record without an instance list and one with an empty list both give an empty result, so
    // callers that must tell them apart have to look at m_instances themselves.
    std::vector<std::array<float, 3>> result;
    if (!Arecord.m_instances)
        return result;
    // Items are numbered from 1, hence the inclusive end.
    for (int32_t i = 1; i <= Arecord.m_instances->maxind(); ++i) {
        const ToglInstanzStaticData& item = *Arecord.m_instances->getItemData(i);
        // Hidden instances have to be dropped while writing, so one that reaches the record is
        // reported here for whichever test called the helper.
        EXPECT_TRUE(item.isVisible());
        // The matrix is stored by columns, which puts the translation into elements 12 to 14.
        result.push_back({item.m_matrix[12], item.m_matrix[13], item.m_matrix[14]});
    }
    return result;
}

// Runs the same expectations over the content kinds that place their object once. Such a content
// gives exactly one record, with its placement in m_matrix and no instance list, and asks the
// bound check once, about the whole content.
TEST_F(SceneExportTest, ObjectContentsAddOneRecordOfTheirObjectWithTheirPlacement) {
    ToglObject* shared = addSharedCube(objects, "cube");
    auto turning = std::make_unique<ToglAnimatorRotateYZ>();
    turning->setAngle(1.0);
    turning->setMatrix(translation(5, 6, 7));
    turning->update(400);
    // Read before the rows are built: the content gets a clone of the animator, and neither is
    // updated afterwards, so this pose is the matrix its record must show.
    const TMatrix pose = *turning->getMatrix();

    // The content is made by a function, so that it is created inside the loop and lives just as
    // long as the structure its record is written to.
    struct TRow {
        const char* kind;
        std::function<std::unique_ptr<ToglContentInterface>()> make;
        TMatrix matrix;
    };
    std::vector<TRow> rows = {
        {"ident", [&] { return std::make_unique<ToglContentIdent>(shared); }, identity()},
        {"segment ident", [&] { return std::make_unique<ToglContentSegmentIdent>(shared); }, identity()},
        {"single", [&] { return std::make_unique<ToglContentSingle>(shared, translation(10, 20, 30)); },
         translation(10, 20, 30)},
        {"object", [] { return std::make_unique<ToglContentObject>(makeCube()); }, identity()},
        {"object single",
         [] { return std::make_unique<ToglContentObjectSingle>(makeCube(), translation(1, 2, 3)); },
         translation(1, 2, 3)},
        {"animated", [&] { return std::make_unique<ToglContentAnimated>(shared, turning->clone()); }, pose},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.kind);
        ToglExportStructure target;
        const int64_t parent = beginRoot(target);
        std::unique_ptr<ToglContentInterface> content = row.make();
        // The box must be computed before the export, because the recorded box is compared with
        // getBoundBox below.
        content->calcBound();
        TBoundRecorder bounds;
        content->writeToFile(target, parent, bounds.check(), nullptr);

        ToglExportStructureContent& records = *target.getContent(parent);
        ASSERT_EQ(records.maxind(), 1);
        const ToglExportStructureContentData& record = *records.getItemData(1);
        EXPECT_EQ(record.m_refobj, ToglContents::getContentObject(content.get()));
        // The record refers to the object without owning it, even for the two kinds built around a
        // cube of their own, so the content has to outlive the use of the record.
        EXPECT_FALSE(record.m_ownObj);
        EXPECT_EQ(record.m_matrix, row.matrix);
        EXPECT_EQ(record.m_instances, nullptr);
        EXPECT_EQ(record.m_ifcId, content->getId());
        EXPECT_FALSE(record.hasBIMId()) << "no BIM objects are kept without the database manager";
        // Stays 0 until makePrototypes runs, which this test leaves out.
        EXPECT_EQ(record.m_prototypeId, 0);
        ASSERT_EQ(bounds.calls.size(), 1u);
        expectBox(bounds.calls[0].box, *content->getBoundBox());
        EXPECT_FALSE(bounds.calls[0].instance);
        EXPECT_FALSE(bounds.calls[0].allowCut);
    }
}

// Covers the ways a content can be turned down: by its object, by the content check, by the bound
// check, or because it lacks the object, animator or instance set it needs. In all of them the
// parent's record list must stay empty.
TEST_F(SceneExportTest, RefusedContentsAddNothing) {
    ToglObject* shared = addSharedCube(objects, "cube");
    auto hiddenFromExport = makeCube();
    // Tag 0 is what keeps this cube out of the export; apart from that it is made like the others.
    hiddenFromExport->setTag(0);
    ToglObject* unexportable = objects.add(std::move(hiddenFromExport));
    const ToglContentInterfaceValidatorFunc refuseAll = [](ToglContentInterface*) { return false; };
    const ToglContentInterfaceCheckBoundingFunc rejectAll = [](TBBox3d&, bool, bool) { return false; };
    auto multiOf = [](ToglObject* Aobject) {
        auto multi = std::make_unique<ToglContentMulti>(Aobject);
        // One instance is added so that a refusal cannot be put down to the multi being empty.
        multi->addInstance(translation(1, 0, 0));
        return multi;
    };

    struct TRow {
        const char* why;
        std::function<std::unique_ptr<ToglContentInterface>()> make;
        ToglContentInterfaceCheckBoundingFunc checkBounding;
        ToglContentInterfaceValidatorFunc checkContent;
    };
    // An empty pair of braces stands for no check at all, so in those rows the refusal must come
    // from the content itself.
    const std::vector<TRow> rows = {
        {"object not to be exported",
         [&] { return std::make_unique<ToglContentIdent>(unexportable); },
         {},
         {}},
        {"multi of an object not to be exported", [&] { return multiOf(unexportable); }, {}, {}},
        {"content check refuses", [&] { return std::make_unique<ToglContentSingle>(shared); }, {}, refuseAll},
        {"content check refuses a multi", [&] { return multiOf(shared); }, {}, refuseAll},
        {"bound check refuses", [&] { return std::make_unique<ToglContentIdent>(shared); }, rejectAll, {}},
        {"own-object content without object",
         [] { return std::make_unique<ToglContentObjectSingle>(); },
         {},
         {}},
        {"animated content without animator",
         [&] { return std::make_unique<ToglContentAnimated>(shared); },
         {},
         {}},
        {"multi animated without instance set",
         [&] { return std::make_unique<ToglContentMultiAnimated>(shared); },
         {},
         {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.why);
        ToglExportStructure target;
        const int64_t parent = beginRoot(target);
        std::unique_ptr<ToglContentInterface> content = row.make();
        content->calcBound();
        content->writeToFile(target, parent, row.checkBounding, row.checkContent);
        EXPECT_EQ(target.getContent(parent)->maxind(), 0);
    }
}

// Both multi kinds get cubes at x = 0, 10 and 20, the middle one hidden. The content's box is
// asked about first and decides on the record; the visible instances are then asked about one by
// one and decide on the instance list.
TEST_F(SceneExportTest, MultiContentsExportTheirVisibleInstancesThatPassTheBoundCheck) {
    ToglObject* shared = addSharedCube(objects, "cube");
    auto makers = std::vector<std::pair<const char*, std::function<std::unique_ptr<ToglContentInterface>()>>>{
        {"multi", [&] { return std::make_unique<ToglContentMulti>(shared); }},
        {"segment multi", [&] { return std::make_unique<ToglContentSegmentMulti>(shared); }},
    };
    using TOffsets = std::vector<std::array<float, 3>>;
    struct TCase {
        const char* check;
        std::function<bool(const TBBox3d&, bool)> reject;
        TOffsets exported;
        size_t instanceCalls;
    };
    // Worked through for the second case: the whole box starts at x = 0 and passes, the instance
    // at 0 passes, the one at 20 is refused because 20 >= 15, and the hidden one is not asked
    // about. That leaves one offset after two instance calls. The last case lets the whole box
    // through, as Ainstance is false for it.
    const std::vector<TCase> cases = {
        {"no bound check", {}, {{0, 0, 0}, {20, 0, 0}}, 0},
        {"only boxes left of x = 15",
         [](const TBBox3d& Abox, bool) { return Abox.min.x >= 15; },
         {{0, 0, 0}},
         2},
        {"every instance rejected", [](const TBBox3d&, bool Ainstance) { return Ainstance; }, {}, 2},
    };
    for (const auto& [kind, make] : makers) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + c.check);
            std::unique_ptr<ToglContentInterface> content = make();
            // Gives access to the instance data of either kind, so the same setup serves both
            // makers.
            PoglContentMultiData data = getContentMultiData(content.get());
            data->addInstance(translation(0, 0, 0));
            data->addInstance(translation(10, 0, 0));
            data->addInstance(translation(20, 0, 0));
            // Index 2 is the instance at x = 10, as items count from 1.
            data->m_instances->setVisibleInd(2, false);

            ToglExportStructure target;
            const int64_t parent = beginRoot(target);
            TBoundRecorder bounds;
            // The first case has neither a rejection nor expected calls, so it passes a null check
            // and the recorder stays empty; the other two go through the recorder.
            content->writeToFile(target, parent,
                                 c.reject || c.instanceCalls ? bounds.check(c.reject) : nullptr, nullptr);

            // The content's record stays even when no instance passes.
            ToglExportStructureContent& records = *target.getContent(parent);
            ASSERT_EQ(records.maxind(), 1);
            const ToglExportStructureContentData& record = *records.getItemData(1);
            EXPECT_EQ(record.m_refobj, shared);
            EXPECT_EQ(record.m_ifcId, content->getId());
            EXPECT_FALSE(record.hasBIMId());
            EXPECT_EQ(instanceOffsets(record), c.exported);

            size_t instanceCalls = 0;
            for (const TBoundCall& call : bounds.calls) {
                EXPECT_FALSE(call.allowCut);
                if (!call.instance) {
                    // The whole content's box, hidden instance included.
                    expectBox(call.box, *content->getBoundBox());
                    continue;
                }
                ++instanceCalls;
                // A width of 1 shows that the check was given the box of one placed cube and not
                // the whole content's, which runs from 0 to 21.
                EXPECT_DOUBLE_EQ(call.box.max.x - call.box.min.x, 1.0) << "one placed cube";
                EXPECT_NE(call.box.min.x, 10.0) << "the hidden instance is never asked about";
            }
            EXPECT_EQ(instanceCalls, c.instanceCalls);
        }
    }
}

// Exports one animated content after each of two updates. The record must hold the matrix of that
// moment, so an exporter that kept the starting placement or the first pose would fail.
TEST_F(SceneExportTest, AnimatedContentsExportThePoseOfTheMoment) {
    constexpr double PI = std::numbers::pi;
    ToglObject* shared = addSharedCube(objects, "rotor");
    // Makes the random source return a fixed value, so that the starting angle is known; the guard
    // has to be in place before the animator is built and updated.
    TRandomSourceGuard random([] { return 0.125; });
    auto animator = std::make_unique<ToglAnimatorRotateYZ>();
    animator->setMatrix(translation(3, 4, 5));
    ToglContentAnimated content(shared, std::move(animator));

    // The start is the random value as a fraction of a full turn: 0.125 * 2 * PI is an eighth of a
    // turn.
    double angle = 0.125 * 2 * PI;
    for (const uint32_t dtime : {700u, 1300u}) {
        SCOPED_TRACE(dtime);
        content.updateAnimation(dtime);
        // A full turn takes 5000 units of time and runs towards negative angles. From 0.125 turns,
        // 700 takes off 0.14 and leaves -0.015; the next 1300 take off 0.26 and leave -0.275. The
        // angle carries over between passes because the same content is updated again.
        angle -= dtime * 2 * PI / 5000;
        ToglExportStructure target;
        const int64_t parent = beginRoot(target);
        content.writeToFile(target, parent, nullptr, nullptr);
        ASSERT_EQ(target.getContent(parent)->maxind(), 1);
        const TMatrix& m = target.getContent(parent)->getItemData(1)->m_matrix;
        // A turn about the local y axis, stored by columns, at the placement's position.
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        // The four columns one after the other: the turned x axis, the unchanged y axis, the
        // turned z axis and the position 3, 4, 5, which the turning must not move.
        const double expected[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 3, 4, 5, 1};
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], expected[i], 1e-6) << "element " << i;
    }
}

// The instances move between updates, so the export must use their present matrices for both the
// bound check and the record. After two updates they are expected at z = 2.
TEST_F(SceneExportTest, MultiAnimatedContentsExportTheirVisibleInstancesWhereTheyAreNow) {
    ToglObject* shared = addSharedCube(objects, "fan");
    auto set = std::make_unique<test::TRisingInstances>();
    // Visible at x = 0 and 20, hidden at 10; the bound check below refuses the one at 20, which
    // leaves a single exported instance.
    for (const auto& [x, visible] : std::vector<std::pair<double, bool>>{{0, true}, {10, false}, {20, true}})
        set->items.push_back({visible, translation(x, 0, 0)});
    ToglContents list;
    list.addContent(std::make_unique<ToglContentMultiAnimated>(shared, std::move(set)));
    ToglContentInterface* content = list.getContent(1);
    content->updateAnimation(16);
    content->updateAnimation(16);

    ToglExportStructure target;
    const int64_t parent = beginRoot(target);
    TBoundRecorder bounds;
    // Refusing needs Ainstance as well, so the content's own box passes whatever its position and
    // the record is written.
    content->writeToFile(target, parent, bounds.check([](const TBBox3d& Abox, bool Ainstance) {
        return Ainstance && Abox.min.x > 15;
    }),
                         nullptr);
    ASSERT_EQ(target.getContent(parent)->maxind(), 1);
    const ToglExportStructureContentData& record = *target.getContent(parent)->getItemData(1);
    EXPECT_EQ(record.m_ifcId, content->getId());
    EXPECT_EQ(instanceOffsets(record), (std::vector<std::array<float, 3>>{{0, 0, 2}}));
    ASSERT_EQ(bounds.calls.size(), 3u) << "the content's box, then the two visible instances";
    EXPECT_DOUBLE_EQ(bounds.calls[1].box.min.z, 2.0) << "asked where the instance is now";

    // Lists never store this kind, and the export follows them.
    list.writeToFile(target, parent, nullptr, nullptr);
    // Still the one record from the direct call above, so the list has added nothing.
    EXPECT_EQ(target.getContent(parent)->maxind(), 1);
}

// --- scenes ----------------------------------------------------------------------------------

// A scene of three nested nodes "A", "B", "C" showing two shared objects. The object that
// the scene shows first is Afirst: an ident in "A", a single in "B" and a multi of two
// instances in "C"; Asecond is placed by a single in "B" and a multi in "C".
std::unique_ptr<ToglSceneNode> buildScene(ToglObjects& Aobjects, ToglObject* Afirst, ToglObject* Asecond) {
    // Built from the inside out: a node is filled before it is moved into its parent, since the
    // local pointer is empty after the move. Bounds are validated once, at the top, when the tree
    // is complete. The second addSearchStaticMulti call for Afirst joins the multi made by the
    // first, which is why "C" ends up with two records and not three.
    auto a = std::make_unique<ToglSceneNode>(&Aobjects, "A");
    a->getNode()->addStaticIdent(Afirst);
    auto b = std::make_unique<ToglSceneNode>(&Aobjects, "B");
    b->getNode()->addStaticSingle(Afirst, translation(10, 0, 0));
    b->getNode()->addStaticSingle(Asecond, translation(20, 0, 0));
    auto c = std::make_unique<ToglSceneNode>(&Aobjects, "C");
    c->getNode()->addSearchStaticMulti(Afirst, translation(0, 10, 0));
    c->getNode()->addSearchStaticMulti(Afirst, translation(0, 20, 0));
    c->getNode()->addSearchStaticMulti(Asecond, translation(0, 30, 0));
    b->addChild(std::move(c));
    a->addChild(std::move(b));
    a->validateBound();
    return a;
}

// What an exporter reads of the structure besides the random GUIDs: per structure its id,
// parent, path and, per record, the object's role (1 first, 2 second), prototype id and
// instance count.
std::vector<std::string> describe(ToglExportStructure& Astructure, const ToglObject* Afirst) {
    // Objects are named by role and not by address, so that descriptions of two runs can be
    // compared as text. Whatever is not Afirst counts as object 2, so the helper suits scenes of
    // just two objects.
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& data = *Astructure.getItemData(i);
        lines.push_back(std::to_string(data.m_id) + " below " + std::to_string(data.m_parent) + " " +
                        Astructure.getPathName(data.m_id));
        for (int32_t j = 1; j <= data.m_content->maxind(); ++j) {
            const ToglExportStructureContentData& record = *data.m_content->getItemData(j);
            lines.push_back("  object " + std::string(record.m_refobj == Afirst ? "1" : "2") + " prototype " +
                            std::to_string(record.m_prototypeId) + " instances " +
                            std::to_string(record.m_instances ? record.m_instances->maxind() : 0));
        }
    }
    return lines;
}

// Prototype ids must follow the order in which the scene shows its objects. The three structures
// take the ids 1 to 3, so object 1, first seen in "A", gets 4 and object 2, first seen in "B",
// gets 5.
TEST_F(SceneExportTest, ThreeNodesGiveNestedStructuresAndStablePrototypeIds) {
    ToglObject* low = addSharedCube(objects, "one");
    ToglObject* high = addSharedCube(objects, "two");
    // Sorts the two pointers by address, so that the runs below are sure to have opposite memory
    // orders wherever the registry put the cubes.
    if (high < low)
        std::swap(low, high);

    // The same scene built twice, its objects lying in memory in the opposite order; a
    // numbering that followed addresses would swap the prototype ids between the runs.
    std::vector<std::vector<std::string>> runs;
    for (const auto& [first, second] : {std::pair{low, high}, std::pair{high, low}}) {
        std::unique_ptr<ToglSceneNode> scene = buildScene(objects, first, second);
        ToglExportStructure target;
        // The answer is the parent id handed in, here 0, and not the id of the structure written
        // for the node.
        EXPECT_EQ(scene->writeToFile(target, 0, true, nullptr, false), 0);
        ASSERT_EQ(target.maxind(), 3);
        auto prototypes = target.makePrototypes(2);
        EXPECT_EQ(prototypes->maxind(), 2);

        for (int32_t i = 1; i <= target.maxind(); ++i) {
            const ToglExportStructureData& data = *target.getItemData(i);
            for (int32_t j = 1; j <= data.m_content->maxind(); ++j) {
                const ToglExportStructureContentData& record = *data.m_content->getItemData(j);
                // Structures and prototypes draw on one range of ids; an overlap would make a
                // reference to an id ambiguous.
                EXPECT_GT(record.m_prototypeId, target.maxind()) << "no prototype id equals a structure id";
                EXPECT_FALSE(record.hasBIMId());
            }
        }
        runs.push_back(describe(target, first));
    }
    const std::vector<std::string> expected = {
        "1 below 0 \"A\"",
        "  object 1 prototype 4 instances 0",
        "2 below 1 \"A\" \"B\"",
        "  object 1 prototype 4 instances 0",
        "  object 2 prototype 5 instances 0",
        "3 below 2 \"A\" \"B\" \"C\"",
        "  object 1 prototype 4 instances 2",
        "  object 2 prototype 5 instances 1",
    };
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(runs[1], expected);
}

// A node's structure takes its trimmed and quoted name, its id and the given parent. The simple
// mark needs exactly one content, and that content must have been given an id: "Named" meets both,
// "Generated" lacks the id and "Two" has one content too many.
TEST_F(SceneExportTest, NodeStructuresCarryNameIdsAndTheSimpleMark) {
    ToglObject* shared = addSharedCube(objects, "cube");
    ToglSceneNode root(&objects, "  Root  ");
    root.getNode()->addStaticIdent(shared);
    auto named = std::make_unique<ToglSceneNode>(&objects, "Named");
    named->getNode()->addStaticIdent(shared)->setId(newGuid());
    auto generated = std::make_unique<ToglSceneNode>(&objects, "Generated");
    generated->getNode()->addStaticIdent(shared);
    auto two = std::make_unique<ToglSceneNode>(&objects, "Two");
    two->getNode()->addStaticIdent(shared)->setId(newGuid());
    two->getNode()->addStaticSingle(shared, translation(1, 0, 0))->setId(newGuid());
    // Kept because the unique_ptr is moved away next; the node itself lives on in root, so the
    // pointer stays valid.
    ToglSceneNode* namedNode = named.get();
    root.addChild(std::move(named));
    root.addChild(std::move(generated));
    root.addChild(std::move(two));

    ToglExportStructure target;
    const int64_t outer = target.beginStructure("outer", newGuid(), GUID_NULL, 0, true, nullptr, nullptr);
    EXPECT_EQ(root.writeToFile(target, outer, true, nullptr, false), outer);
    // The outer structure, the root and its three children, in the order in which they were begun;
    // the fixed indices 2 to 5 below rely on it.
    ASSERT_EQ(target.maxind(), 5);
    const ToglExportStructureData& rootData = *target.getItemData(2);
    EXPECT_EQ(rootData.m_parent, outer);
    EXPECT_EQ(rootData.getName(), "\"Root\"");
    EXPECT_EQ(rootData.m_ifcid, root.id());
    EXPECT_FALSE(rootData.hasBimId());
    EXPECT_TRUE(rootData.m_allowCut);
    const struct {
        int32_t index;
        const char* name;
        bool simple;
    } expected[] = {{3, "\"Named\"", true}, {4, "\"Generated\"", false}, {5, "\"Two\"", false}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const ToglExportStructureData& data = *target.getItemData(e.index);
        EXPECT_EQ(data.getName(), e.name);
        EXPECT_EQ(data.m_parent, rootData.m_id);
        EXPECT_EQ(data.getSimple(), e.simple);
    }
    EXPECT_EQ(target.getItemData(3)->m_ifcid, namedNode->id());
    EXPECT_EQ(target.getPathName(target.getItemData(5)->m_id), "\"outer\" \"Root\" \"Two\"");

    // Without recursion only the node's own structure is written.
    ToglExportStructure alone;
    root.writeToFile(alone, 0, false, nullptr, false);
    EXPECT_EQ(alone.maxind(), 1);
    EXPECT_EQ(alone.getItemData(1)->m_content->maxind(), 1);
}

// A refused node takes its children with it, as its box includes theirs. The cases refuse
// everything, then the root through its far descendants, then one child alone.
TEST_F(SceneExportTest, RejectedBoundsLeaveOutTheSubtree) {
    ToglObject* shared = addSharedCube(objects, "cube");
    ToglSceneNode root(&objects, "root");
    root.getNode()->addStaticIdent(shared);
    auto far = std::make_unique<ToglSceneNode>(&objects, "far");
    far->getNode()->addStaticSingle(shared, translation(100, 0, 0));
    auto farther = std::make_unique<ToglSceneNode>(&objects, "farther");
    farther->getNode()->addStaticSingle(shared, translation(200, 0, 0));
    far->addChild(std::move(farther));
    root.addChild(std::move(far));

    // Everything rejected: no structure at all, and 0 as the answer.
    ToglExportStructure none;
    EXPECT_EQ(root.writeToFile(
                  none, 0, true, [](TBBox3d&, bool, bool) { return false; }, false),
              0);
    EXPECT_EQ(none.maxind(), 0);

    // Boxes reaching beyond x = 50 rejected: the root's box spans the whole subtree and is
    // the first to go.
    ToglExportStructure near;
    const int64_t parent = beginRoot(near);
    const auto nearOnly = [](TBBox3d& Abox, bool, bool) { return Abox.max.x <= 50; };
    // The cube of "farther" reaches x = 201, which is beyond 50, so the root is refused although
    // its own cube lies at the origin. The answer is 0 and not the parent's id, which is how a
    // caller with a real parent can tell a refusal from success.
    EXPECT_EQ(root.writeToFile(near, parent, true, nearOnly, false), 0);
    EXPECT_EQ(near.maxind(), 1);

    // The node "far" and its child are left out, the root's own content stays. A child
    // added since the last validation counts with its current box.
    ToglSceneNode top(&objects, "top");
    top.getNode()->addStaticIdent(shared);
    auto away = std::make_unique<ToglSceneNode>(&objects, "away");
    away->getNode()->addStaticSingle(shared, translation(100, 0, 0));
    top.addChild(std::move(away));
    ToglExportStructure partial;
    // Looks at the near side of the box: that of "top" starts at 0 and passes, that of "away"
    // starts at 100 and fails.
    const auto leftOf50 = [](TBBox3d& Abox, bool, bool) { return Abox.min.x <= 50; };
    EXPECT_EQ(top.writeToFile(partial, 0, true, leftOf50, false), 0);
    // Needed besides the answer, because with parent 0 a successful write returns 0 too.
    ASSERT_EQ(partial.maxind(), 1);
    EXPECT_EQ(partial.getName_(partial.getItemData(1)->m_id), "\"top\"");
    EXPECT_EQ(partial.getItemData(1)->m_content->maxind(), 1);
}

// With the last argument true, nodes open no structures and their contents all land in the given
// parent. Records come node by node from the top: one from "A", two from "B", two from "C". Hence
// record 3 is the single at x = 20 and record 4 the multi with two instances.
TEST_F(SceneExportTest, PlainWritingPutsTheWholeSubtreeIntoTheParent) {
    ToglObject* shared = addSharedCube(objects, "cube");
    std::unique_ptr<ToglSceneNode> scene = buildScene(objects, shared, addSharedCube(objects, "other"));
    const int64_t parent = beginRoot(structure);
    EXPECT_EQ(scene->writeToFile(structure, parent, true, nullptr, true), parent);
    EXPECT_EQ(structure.maxind(), 1) << "no structure of its own for any node";
    ToglExportStructureContent& records = *structure.getContent(parent);
    ASSERT_EQ(records.maxind(), 5);
    EXPECT_EQ(records.getItemData(1)->m_refobj, shared);
    EXPECT_EQ(records.getItemData(3)->m_matrix, translation(20, 0, 0));
    EXPECT_EQ(records.getItemData(4)->m_instances->maxind(), 2);
}

// The list asks about its joint box first and, if that is refused, writes nothing and asks no
// further. If it passes, the content check can still drop contents singly.
TEST_F(SceneExportTest, ListsWriteWhatTheyStoreOnceTheirBoxPasses) {
    ToglObject* shared = addSharedCube(objects, "cube");
    ToglContents list;
    list.addStaticIdent(shared);
    list.addStaticSingle(shared, translation(5, 0, 0));
    auto frozen = std::make_unique<ToglAnimatorRotateYZ>();
    frozen->setMatrix(translation(7, 0, 0));
    list.addContent(std::make_unique<ToglContentAnimated>(shared, std::move(frozen)));
    // Computes the joint box that the first write is judged by; with cubes at x = 0, 5 and 7 it
    // ends at 8, which is over the limit of 7.
    list.validateBound();

    const int64_t parent = beginRoot(structure);
    TBoundRecorder bounds;
    list.writeToFile(structure, parent,
                     bounds.check([](const TBBox3d& Abox, bool) { return Abox.max.x > 7; }), nullptr);
    EXPECT_EQ(structure.getContent(parent)->maxind(), 0);
    ASSERT_EQ(bounds.calls.size(), 1u) << "the list's box decides for all";
    EXPECT_DOUBLE_EQ(bounds.calls[0].box.max.x, 8.0);

    const ToglContentInterfaceValidatorFunc notTheSingle = [](ToglContentInterface* Acontent) {
        return !dynamic_cast<ToglContentSingle*>(Acontent);
    };
    list.writeToFile(structure, parent, nullptr, notTheSingle);
    ASSERT_EQ(structure.getContent(parent)->maxind(), 2);
    // The second record is the animated content, moved up because the single was dropped; its
    // animator was not updated, so its matrix is still the plain placement.
    EXPECT_EQ(structure.getContent(parent)->getItemData(2)->m_matrix, translation(7, 0, 0));
}

// With a BIM storage, records carry the BIM objects of their contents and structures those
// of their nodes, until the objects become prototypes.
TEST_F(SceneExportTest, RecordsCarryBimIdsUntilTheirObjectsBecomePrototypes) {
    // Declared first so that it is destroyed last, after the manager has closed the database file
    // inside it.
    test::TTempDir bimDir;
    TBIMDatabaseManager::openBIMDatabaseManager();
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    bool existed = false;
    TBIMStorageManager* storage = manager.add(bimDir.file("export_bim.db"), existed, false);
    ASSERT_NE(storage, nullptr);
    {
        // The inner block ends the life of the nodes and the export structure before the manager
        // is closed.
        ToglObject* shared = addSharedCube(objects, "cube");
        ToglObject* once = addSharedCube(objects, "once");
        ToglSceneNode node(&objects, "node");
        ToglContentInterface* single = node.getNode()->addStaticSingle(shared, translation(3, 0, 0));
        ToglContentMulti* multi = node.getNode()->addSearchStaticMulti(shared, translation(6, 0, 0));
        node.getNode()->addStaticIdent(shared); // no BIM object of its own
        ToglContentInterface* alone = node.getNode()->addStaticSingle(once, translation(9, 0, 0));
        // Creates the BIM object for an id and returns its own id. The object may go again at
        // once, since the export finds it through the storage. This has to happen before the node
        // is written, as the records take over the ids at that moment.
        const auto bimIdOf = [&](const TGUID& Aid) {
            std::unique_ptr<TBIMObject> object = manager.TryGetOrCreateBIMObject(Aid, storage, false);
            EXPECT_TRUE(object);
            return object ? object->GetID() : GUID_NULL;
        };
        const TGUID nodeBim = bimIdOf(node.id());
        const std::vector<TGUID> expected = {bimIdOf(single->getId()), bimIdOf(multi->getId()), GUID_NULL,
                                             bimIdOf(alone->getId())};

        ToglExportStructure target;
        node.writeToFile(target, 0, true, nullptr, false);
        ASSERT_EQ(target.maxind(), 1);
        EXPECT_EQ(target.getItemData(1)->m_bimId, nodeBim);
        ToglExportStructureContent& records = *target.getContent(target.getItemData(1)->m_id);
        ASSERT_EQ(records.maxind(), 4);
        for (int32_t i = 1; i <= 4; ++i) {
            EXPECT_EQ(records.getItemData(i)->m_bimId, expected[i - 1]) << "record " << i;
            EXPECT_EQ(records.getItemData(i)->m_ifcId, node.getNode()->contents()->getContent(i)->getId());
        }
        // Guards the comparisons above, which would also hold if all ids were null.
        EXPECT_NE(expected[0], GUID_NULL);

        // Changes the records in place, so the reference taken above shows the result. The first
        // three share one object, which becomes a prototype, and lose their ids; "once" has a
        // single placement and keeps its own.
        target.makePrototypes(2);
        for (int32_t i = 1; i <= 3; ++i)
            EXPECT_FALSE(records.getItemData(i)->hasBIMId()) << "record " << i;
        EXPECT_EQ(records.getItemData(4)->m_bimId, expected[3]) << "an object placed once stays itself";
    }
    TBIMDatabaseManager::closeBIMDatabaseManager();
}

} // namespace
} // namespace vx
