// The energy model through the binding: the line segment's collections and a conductor's
// anchors against a model of Python's, pylon definitions with their top hampers, traverses and
// variants, poles with their suspension points, the container, and the BIM operations read
// back with sqlite3.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/energy.h"
#include "engine/binding/meshes.h"
#include "engine/binding/object_model.h"
#include "engine/binding/properties.h"
#include "engine/binding/referenced.h"
#include "morvex/generic/GenericObject.h"

namespace vx {
namespace {

// Compares the engine's count of live references before and after each test. The locals of a test
// body are destroyed before TearDown runs, so a wrapper held there does not disturb the count,
// while one kept in a fixture member or a static would still be counted and fail the test.
class MorvexEnergy : public ::testing::Test {
protected:
    void SetUp() override { m_live = mvx_LiveReferences(); }
    void TearDown() override { EXPECT_EQ(mvx_LiveReferences(), m_live); }

private:
    int64_t m_live = 0;
};

// The tag is a plain number with no tie to T, so the compiler does not notice a mismatch: the two
// have to be kept in step at every call. The caller owns the result.
template <class T>
std::unique_ptr<T> make(int32_t AclassTag) {
    return adoptRef<T>(mvx_Object_Create(AclassTag));
}

// Only D1 varies, so different numbers give different GUIDs: 2 gives D1 = 0x5E000002. Number 0 is
// not GUID_NULL either, as its D1 is 0x5E000000.
TGUID guidNumber(int Anumber) {
    TGUID guid = GUID_NULL;
    guid.D1 = static_cast<uint32_t>(0x5E000000 + Anumber);
    return guid;
}

// One collection of a line segment, driven by numbers: element n of a pool of four (-1 for
// nil), GUID n, index n; results are told by the pool's element number (-1 for nil, -2 for
// an object from outside the pool).
struct TCollection {
    // Takes the GUID's number, then the element's. Element -1 passes a null pointer, which takes
    // the GUID out of the collection.
    std::function<void(int, int)> add;
    std::function<int()> count;
    // Takes an index, which may lie outside the collection; -1 is then the expected answer.
    std::function<int(int)> at;
    std::function<int(int)> byId;
};

// Builds the driver from the segment's own member functions, so one replay loop serves collections
// of different element types. E is deduced from the member pointers. The segment is captured by
// reference and has to outlive the result.
template <class E>
TCollection collection(TPowerLineSegment& Asegment, int32_t AclassTag,
                       void (TPowerLineSegment::*Aadd)(const TGUID&, const E*),
                       int32_t (TPowerLineSegment::*Acount)() const,
                       std::unique_ptr<E> (TPowerLineSegment::*Aat)(int32_t) const,
                       std::unique_ptr<E> (TPowerLineSegment::*AbyId)(const TGUID&) const) {
    // std::function needs callables that can be copied, and a vector of unique_ptr cannot be.
    // Sharing the pool solves that and keeps the elements alive as long as one of the functions
    // that use it.
    auto pool = std::make_shared<std::vector<std::unique_ptr<E>>>();
    // Four elements against the model's six GUIDs: the same element also turns up under several
    // GUIDs at once.
    for (int i = 0; i < 4; ++i)
        pool->push_back(make<E>(AclassTag));
    // The pool's number of a result; a result is never an empty wrapper.
    auto number = [pool](const std::unique_ptr<E>& Aresult) {
        if (!Aresult)
            return -1;
        EXPECT_NE(Aresult->m_classID, 0);
        // Getters hand out a new wrapper each time, so the match goes by IsEqualTo and not by
        // address.
        for (size_t i = 0; i < pool->size(); ++i)
            if ((*pool)[i]->IsEqualTo(*Aresult))
                return static_cast<int>(i);
        return -2;
    };
    TCollection c;
    // add(2, -1) calls the segment's method with GUID number 2 and null; add(2, 3) passes the last
    // element of the pool.
    c.add = [&Asegment, pool, Aadd](int Aguid, int Aelement) {
        (Asegment.*Aadd)(guidNumber(Aguid),
                         Aelement < 0 ? nullptr : (*pool)[static_cast<size_t>(Aelement)].get());
    };
    c.count = [&Asegment, Acount] { return (Asegment.*Acount)(); };
    c.at = [&Asegment, Aat, number](int Aindex) { return number((Asegment.*Aat)(Aindex)); };
    c.byId = [&Asegment, AbyId, number](int Aguid) { return number((Asegment.*AbyId)(guidNumber(Aguid))); };
    return c;
}

// Python's model: each collection a dict by GUID (insertion order, a replacement keeps its
// place, nil takes the GUID out), a conductor's anchors a list (insert at 0 to its length,
// each anchor once, remove what it holds). After each step it states what the model holds,
// every index walked from one before the start to one past the end.
const char* const PYTHON_MODEL = R"(
import random, sys
rng = random.Random(int(sys.argv[1]))
segment = [dict() for _ in range(7)]
anchors = []
def show_segment(k):
    items = list(segment[k].values())
    print("count", k, len(items))
    for i in range(-1, len(items) + 1):
        print("at", k, i, items[i] if 0 <= i < len(items) else -1)
    for g in range(6):
        print("byid", k, g, segment[k].get(g, -1))
def show_anchors():
    print("acount", len(anchors))
    for i in range(-1, len(anchors) + 1):
        print("aat", i, anchors[i] if 0 <= i < len(anchors) else -1)
for _ in range(120):
    if rng.random() < 0.6:
        k, g, e = rng.randrange(7), rng.randrange(6), rng.randrange(-1, 4)
        print("add", k, g, e)
        if e < 0:
            segment[k].pop(g, None)
        else:
            segment[k][g] = e
        show_segment(k)
    elif rng.random() < 0.6:
        i, a = rng.randrange(-1, len(anchors) + 2), rng.randrange(-1, 5)
        print("ins", i, a)
        if a >= 0 and a not in anchors and 0 <= i <= len(anchors):
            anchors.insert(i, a)
        show_anchors()
    else:
        a = rng.randrange(-1, 5)
        print("rem", a)
        if a in anchors:
            anchors.remove(a)
        show_anchors()
)";

// Python prints each step followed by the full state it expects, and this test replays the text
// line by line: steps change the engine's objects, the other lines are checked against them. A new
// kind of line in the script needs a branch here, or it ends in the "unknown step" failure.
TEST_F(MorvexEnergy, SegmentCollectionsAndAnchorsFollowPythonsModel) {
    auto segment = make<TPowerLineSegment>(MVX_CLASS_TPowerLineSegment);
    using S = TPowerLineSegment;
    // The position in this list is the collection number k of the script. The number of entries
    // has to agree with the script's 7, with the clearing loop and with the clamp to 6 in the
    // replay.
    std::vector<TCollection> collections = {
        collection<TPylonDefinitionGeneric>(*segment, MVX_CLASS_TPylonDefinitionGeneric,
                                            &S::AddPylonDefinition, &S::GetNumPylonDefinitions,
                                            &S::GetPylonDefinitionAt, &S::GetPylonDefinitionByID),
        collection<TPole>(*segment, MVX_CLASS_TPole, &S::AddPole, &S::GetNumPoles, &S::GetPoleAt,
                          &S::GetPoleByID),
        collection<TIsolatorDefinition>(*segment, MVX_CLASS_TIsolatorDefinition, &S::AddIsolatorDefinition,
                                        &S::GetNumIsolatorDefinitions, &S::GetIsolatorDefinitionAt,
                                        &S::GetIsolatorDefinitionByID),
        collection<TConductorDefinition>(*segment, MVX_CLASS_TConductorDefinition, &S::AddConductorDefinition,
                                         &S::GetNumConductorDefinitions, &S::GetConductorDefinitionAt,
                                         &S::GetConductorDefinitionByID),
        collection<TConductor>(*segment, MVX_CLASS_TConductor, &S::AddConductor, &S::GetNumConductors,
                               &S::GetConductorAt, &S::GetConductorByID),
        collection<TConductorType>(*segment, MVX_CLASS_TConductorType, &S::AddConductorType,
                                   &S::GetNumConductorTypes, &S::GetConductorTypeAt,
                                   &S::GetConductorTypeByID),
        collection<TIsolator>(*segment, MVX_CLASS_TIsolator, &S::AddIsolator, &S::GetNumIsolators,
                              &S::GetIsolatorAt, &S::GetIsolatorByID),
    };
    auto conductor = make<TConductor>(MVX_CLASS_TConductor);
    std::vector<std::unique_ptr<TConductorAnchor>> anchors;
    // Five anchors, matching the numbers 0 to 4 that the script draws; -1 stands for a null
    // pointer.
    for (int i = 0; i < 5; ++i)
        anchors.push_back(make<TConductorAnchor>(MVX_CLASS_TConductorAnchor));
    auto anchor = [&](int Anumber) {
        return Anumber < 0 ? nullptr : anchors[static_cast<size_t>(Anumber)].get();
    };
    auto anchorNumber = [&](const std::unique_ptr<TConductorAnchor>& Aresult) {
        // A null result skips the loop through its condition and ends as -1. An anchor that is not
        // in the list gives -2, a value the model never states, so it fails the comparison.
        for (size_t i = 0; Aresult && i < anchors.size(); ++i)
            if (anchors[i]->IsEqualTo(*Aresult))
                return static_cast<int>(i);
        return Aresult ? -2 : -1;
    };

    for (const char* seed : {"1", "67", "2026"}) {
        SCOPED_TRACE(seed);
        // Segment and conductor are shared by the seeds, while the script starts from an empty
        // state each time. Adding null under each of the 7 x 6 GUIDs empties the collections,
        // whatever the last seed left.
        for (int k = 0; k < 7; ++k)
            for (int g = 0; g < 6; ++g)
                collections[static_cast<size_t>(k)].add(g, -1);
        // Takes the first anchor until none is left. The loop relies on each removal lowering the
        // count.
        while (conductor->GetNumAnchors() > 0)
            conductor->RemoveAnchor(conductor->GetAnchorAt(0).get());
        // The script runs to its end before the first line is replayed; the engine's answers do
        // not flow back into it.
        std::istringstream lines(test::runPython(PYTHON_MODEL, {seed}));
        int checks = 0;
        for (std::string line; std::getline(lines, line);) {
            // With the seed and this line in the trace, a failure names the exact step or
            // statement to look up in the script's output.
            SCOPED_TRACE(line);
            std::istringstream in(line);
            std::string op;
            // Lines have one to three numbers, and those a line lacks stay 0. "rem 3" gives a = 3
            // with b and c at 0, which its branch does not read.
            int a = 0, b = 0, c = 0;
            in >> op >> a >> b >> c;
            // For the anchor lines a is an index or an anchor number, not a collection, and can be
            // -1, as in "aat -1 -1". The clamp keeps this lookup inside the vector; those branches
            // do not use items.
            TCollection& items = collections[static_cast<size_t>(std::max(0, std::min(a, 6)))];
            if (op == "add")
                items.add(b, c);
            else if (op == "count")
                EXPECT_EQ(items.count(), b);
            else if (op == "at")
                EXPECT_EQ(items.at(b), c);
            else if (op == "byid")
                EXPECT_EQ(items.byId(b), c);
            else if (op == "ins")
                conductor->InsertAnchor(a, anchor(b));
            else if (op == "rem")
                conductor->RemoveAnchor(anchor(a));
            else if (op == "acount")
                EXPECT_EQ(conductor->GetNumAnchors(), a);
            else if (op == "aat")
                EXPECT_EQ(anchorNumber(conductor->GetAnchorAt(a)), b);
            else
                ADD_FAILURE() << "unknown step";
            // Counts the lines that state an answer; the comparison adds 1 for them and 0 for the
            // three kinds of step.
            checks += op != "add" && op != "ins" && op != "rem";
        }
        // Guards against a script that stops early and leaves nothing to compare. A step on a
        // segment collection states at least 9 answers (one count, two indexes, six GUIDs) and an
        // anchor step at least 3, so 120 steps usually go well past 500.
        EXPECT_GT(checks, 500) << "the model states what it holds after every step";
    }
    // An anchor knows the conductor that holds it, and no other.
    conductor->InsertAnchor(0, anchors[3].get());
    // The last seed may have left anchors[3] on the first conductor already. The insert above is
    // then ignored, and the conductor holds the anchor either way.
    auto other = make<TConductor>(MVX_CLASS_TConductor);
    other->InsertAnchor(0, anchors[3].get());
    // The refused insert raises no error; only the count tells that the anchor was not taken.
    EXPECT_EQ(other->GetNumAnchors(), 0);
    auto holder = anchors[3]->TryGetConductor();
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->IsEqualTo(*conductor));
    // Removing the anchor frees it, so the same insert that was refused before succeeds below.
    conductor->RemoveAnchor(anchors[3].get());
    EXPECT_FALSE(anchors[3]->TryGetConductor());
    other->InsertAnchor(0, anchors[3].get());
    EXPECT_EQ(other->GetNumAnchors(), 1);
}

TEST_F(MorvexEnergy, SegmentKeepsItsLineAndTwoResultsForOneObjectCompareEqual) {
    auto segment = make<TPowerLineSegment>(MVX_CLASS_TPowerLineSegment);
    auto pole = make<TPole>(MVX_CLASS_TPole);
    segment->AddPole(guidNumber(1), pole.get());
    auto first = segment->GetPoleAt(0);
    auto second = segment->GetPoleByID(guidNumber(1));
    ASSERT_TRUE(first && second);
    // Two lookups give two wrappers for one pole. Code that compares pointers would take them for
    // different objects, so identity has to be asked through IsEqualTo or the object IDs.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->IsEqualTo(*second));
    EXPECT_TRUE(TObjectID::IsEqual(first->GetObjectID().get(), second->GetObjectID().get()));
    // The domain facet compares against m_classID, the value that stands for the engine object
    // behind a wrapper, and not against another wrapper.
    EXPECT_TRUE(first->AsType_DomainObject()->IsEqualTo(second->AsType_DomainObject()->m_classID));
    EXPECT_FALSE(segment->GetPoleByID(guidNumber(2)));
    EXPECT_FALSE(segment->GetConductorByID(guidNumber(1))) << "collections are separate";

    // The class-level domain number is one answer, whatever it is called through.
    EXPECT_EQ(TPole::GetPredefinedDomain(7), first->GetPredefinedDomain(7));
    // Even a class that has no object here gives the same number.
    EXPECT_EQ(TPole::GetPredefinedDomain(7), TConductor2::GetPredefinedDomain(7));

    segment->SetName("Segment 4");
    EXPECT_EQ(segment->GetName(), "Segment 4");
    // Setting the segment's name does not touch the line's: what has not been set reads as an
    // empty string and 0.
    EXPECT_EQ(segment->GetPowerLineName(), "");
    EXPECT_EQ(segment->GetSegmentNumber(), 0);
}

TEST_F(MorvexEnergy, TraversesPointsAndVariantsOfAGenericDefinition) {
    auto definition = make<TPylonDefinitionGeneric>(MVX_CLASS_TPylonDefinitionGeneric);
    auto hamper = definition->GetTopHamper();
    ASSERT_TRUE(hamper);
    EXPECT_TRUE(definition->GetTopHamper()->IsEqualTo(*hamper)) << "one top hamper per definition";
    // Traverses are fetched by index afterwards.
    hamper->CreateTraverse();
    hamper->CreateTraverse();
    ASSERT_EQ(hamper->GetNumTraverses(), 2);
    // One before the first and one past the last: an index out of range gives null, not an error.
    for (int i : {-1, 2})
        EXPECT_FALSE(hamper->GetTraverseAt(i)) << i;
    auto lower = hamper->GetTraverseAt(0);
    auto upper = hamper->GetTraverseAt(1);
    ASSERT_TRUE(lower && upper);
    EXPECT_FALSE(lower->IsEqualTo(*upper));

    // Distances are signed, so points can lie on both sides: L1 at -4.5 and L2 at 4.5.
    auto l1 = lower->CreatePoint("L1", -4.5);
    auto l2 = lower->CreatePoint("L2", 4.5);
    auto earth = upper->CreatePoint("E", 0.25);
    ASSERT_TRUE(l1 && l2 && earth);
    EXPECT_EQ(l2->GetName(), "L2");
    EXPECT_EQ(l2->GetDistance(), 4.5);
    ASSERT_EQ(lower->GetNumPoints(), 2);
    for (int i : {-1, 2})
        EXPECT_FALSE(lower->GetPointAt(i)) << i;
    EXPECT_TRUE(lower->GetPointAt(1)->IsEqualTo(*l2));
    // Removing null or a point that belongs to another traverse is ignored.
    lower->RemovePoint(nullptr);
    lower->RemovePoint(earth.get());
    EXPECT_EQ(lower->GetNumPoints(), 2) << "a point of another traverse stays";

    // A variant takes the points as they are when it is added. This one is made while L1 still
    // exists, so it keeps L1 after the removal below; the one of 42.5 comes later and has only L2
    // and E. Moving either call changes the expected names.
    definition->AddNewVariant(30.0);
    lower->RemovePoint(l1.get());
    EXPECT_EQ(lower->GetNumPoints(), 1);
    EXPECT_TRUE(lower->GetPointAt(0)->IsEqualTo(*l2));
    definition->AddNewVariant(42.5);
    ASSERT_EQ(definition->GetNumVariants(), 2);
    for (int i : {-1, 2})
        EXPECT_FALSE(definition->GetVariantAt(i)) << i;

    struct TExpected {
        int variant;
        std::vector<std::string> names;
        double height;
    };
    // Names are expected traverse by traverse, and within a traverse in the order of creation: L1
    // and L2 of the lower one, then E of the upper.
    for (const TExpected& expected :
         {TExpected{0, {"L1", "L2", "E"}, 30.0}, TExpected{1, {"L2", "E"}, 42.5}}) {
        auto variant = definition->GetVariantAt(expected.variant);
        ASSERT_TRUE(variant);
        // The height is read from the attribute of the generic object behind the variant, by its
        // key.
        EXPECT_EQ(morvex::genericOf(variant->m_classID)->getDouble("Height"), expected.height);
        EXPECT_TRUE(variant->AsType_PylonVariantGeneric()) << "a generic definition makes generic variants";
        std::unique_ptr<TArray_PylonPoint> points;
        // The array comes back through the argument, which then owns it.
        variant->GetAllPylonPoints(points);
        ASSERT_TRUE(points);
        ASSERT_EQ(points->Size(), static_cast<int32_t>(expected.names.size()));
        for (size_t i = 0; i < expected.names.size(); ++i) {
            auto point = points->GetAt(static_cast<int32_t>(i));
            ASSERT_TRUE(point);
            EXPECT_EQ(point->GetName(), expected.names[i]);
            // Lookups by name and by GUID have to lead to the same point as the index.
            auto byName = variant->TryGetPylonPointByName(expected.names[i]);
            ASSERT_TRUE(byName);
            EXPECT_TRUE(byName->IsEqualTo(*point));
            EXPECT_TRUE(variant->TryGetPylonPointByID(point->GetGuid())->IsEqualTo(*point));
            const TFloat3d offset = point->GetOffset();
            // The variant's height becomes the z of each of its points: 30.0 throughout variant 0
            // and 42.5 throughout variant 1.
            EXPECT_EQ(offset.z, expected.height);
        }
        // An empty name matches no point, and neither does the GUID of an object that exists but
        // is not a point, here the definition's.
        EXPECT_FALSE(variant->TryGetPylonPointByName(""));
        EXPECT_FALSE(variant->TryGetPylonPointByID(definition->GetGuid()));
    }
    // The wrapper stays valid to pass in while its traverse leaves the hamper; removing null
    // changes nothing.
    hamper->RemoveTraverse(upper.get());
    hamper->RemoveTraverse(nullptr);
    ASSERT_EQ(hamper->GetNumTraverses(), 1);
    EXPECT_TRUE(hamper->GetTraverseAt(0)->IsEqualTo(*lower));
}

TEST_F(MorvexEnergy, PoleFindsPylonPointsAndSuspensionPointsByPhaseGuidAndPylonPoint) {
    auto definition = make<TPylonDefinitionGeneric>(MVX_CLASS_TPylonDefinitionGeneric);
    auto hamper = definition->GetTopHamper();
    hamper->CreateTraverse();
    auto traverse = hamper->GetTraverseAt(0);
    for (const char* name : {"L1", "L2", "L3"})
        traverse->CreatePoint(name, 1.0);
    // The variant is added after the points because it only gets those that exist by then. L1, L2
    // and L3 become phases 0, 1 and 2.
    definition->AddNewVariant(20.0);
    auto pylon = definition->GetVariantAt(0);
    auto pole = make<TPole>(MVX_CLASS_TPole);

    // Without its pylon a pole finds nothing.
    EXPECT_FALSE(pole->TryGetPointByPhase(0));
    // A pole without a pylon still delivers an array, an empty one, so callers can ask for its
    // size without a null check.
    std::unique_ptr<TArray_PylonPoint> none;
    pole->GetAllPoints(none);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Size(), 0);

    // The engine's import places a pole at its pylon.
    morvex::setAttrRef(pole->m_classID, "Pylon", pylon->m_classID);
    EXPECT_TRUE(pole->TryGetPylon()->IsEqualTo(*pylon));
    std::unique_ptr<TArray_PylonPoint> points;
    pole->GetAllPoints(points);
    ASSERT_EQ(points->Size(), 3);
    // A phase is the point's position in the pylon's list, so with three points -1 and 3 are the
    // nearest values that find nothing.
    for (int phase : {-1, 3})
        EXPECT_FALSE(pole->TryGetPointByPhase(phase)) << phase;
    auto l2 = pole->TryGetPointByPhase(1);
    ASSERT_TRUE(l2);
    EXPECT_EQ(l2->GetName(), "L2");
    EXPECT_TRUE(pole->TryGetPointByName("L2")->IsEqualTo(*l2));
    EXPECT_TRUE(pole->TryGetPointByID(l2->GetGuid())->IsEqualTo(*l2));
    EXPECT_FALSE(pole->TryGetPointByName("L4"));

    // The order of adding sets the phase: hung[0] gets phase 0 and hung[1] phase 1.
    std::vector<std::unique_ptr<TPoleSuspensionPoint>> hung;
    for (int i = 0; i < 2; ++i) {
        hung.push_back(make<TPoleSuspensionPoint>(MVX_CLASS_TPoleSuspensionPoint));
        pole->AddSuspensionPoint(hung.back().get());
    }
    pole->AddSuspensionPoint(nullptr);
    // Adding null or a point that already hangs here is ignored; a second entry would also shift
    // the phases that follow.
    pole->AddSuspensionPoint(hung[0].get());
    auto all = pole->GetAllSuspensionPoints();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->Size(), 2) << "each suspension point hangs once";
    // Phase 2 exists on the pylon, as L3, but only two suspension points hang, so here it is out
    // of range.
    for (int phase : {-1, 2})
        EXPECT_FALSE(pole->TryGetSuspensionPointByPhase(phase)) << phase;
    for (size_t i = 0; i < hung.size(); ++i) {
        const int32_t phase = static_cast<int32_t>(i);
        EXPECT_TRUE(pole->TryGetSuspensionPointByPhase(phase)->IsEqualTo(*hung[i]));
        EXPECT_TRUE(pole->TryGetSuspensionPointByID(hung[i]->GetGuid())->IsEqualTo(*hung[i]));
        EXPECT_TRUE(hung[i]->TryGetPole()->IsEqualTo(*pole));
        // The suspension point is never given a pylon point; it finds one through its pole and its
        // own phase. hung[1] has phase 1 and so arrives at L2, and the name and the reverse lookup
        // below have to agree with that.
        auto pylonPoint = hung[i]->TryGetPylonPoint();
        ASSERT_TRUE(pylonPoint);
        EXPECT_TRUE(pylonPoint->IsEqualTo(*pole->TryGetPointByPhase(phase)));
        EXPECT_EQ(hung[i]->GetPylonPointName(), pylonPoint->GetName());
        EXPECT_TRUE(pole->TryGetSuspensionPointByPylonPoint(pylonPoint.get())->IsEqualTo(*hung[i]));
        EXPECT_TRUE(hung[i]->AsType_SuspensionPoint());
    }
    EXPECT_FALSE(pole->TryGetSuspensionPointByPylonPoint(nullptr));
    EXPECT_FALSE(pole->TryGetSuspensionPointByPylonPoint(pole->TryGetPointByPhase(2).get()))
        << "phase 2 hangs nothing";
    // The pole's own GUID is known to the engine but belongs to no suspension point.
    EXPECT_FALSE(pole->TryGetSuspensionPointByID(pole->GetGuid()));

    // Another pole cannot take a point that hangs; a loose point knows no pole.
    auto other = make<TPole>(MVX_CLASS_TPole);
    other->AddSuspensionPoint(hung[1].get());
    EXPECT_EQ(other->GetAllSuspensionPoints()->Size(), 0);
    // Without a pole there is no phase to go by, so the pylon point is null and its name empty.
    auto loose = make<TPoleSuspensionPoint>(MVX_CLASS_TPoleSuspensionPoint);
    EXPECT_FALSE(loose->TryGetPole());
    EXPECT_FALSE(loose->TryGetPylonPoint());
    EXPECT_EQ(loose->GetPylonPointName(), "");

    // No geometry, and the frame comes back as the identity in every one of its 16 values.
    TMatrix frame;
    // Filled with a value that the identity does not contain, so an element the call leaves alone
    // is noticed.
    frame.fill(7.0f);
    EXPECT_FALSE(pole->GetLocalGeometry(frame));
    // In a 4 x 4 matrix the diagonal sits at 0, 5, 10 and 15, the multiples of 5, whether it is
    // stored by rows or by columns.
    for (size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ(frame[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    // The argument is also an output: a failed search empties it, so a caller that still needs the
    // name has to keep a copy.
    std::string name = "kept";
    EXPECT_FALSE(pole->TryGetSuspensionPointByName(name));
    EXPECT_EQ(name, "");
}

TEST_F(MorvexEnergy, ContainerRegistersOnceAndCalculationSideUpdates) {
    auto container = make<TEnergyContainer>(MVX_CLASS_TEnergyContainer);
    auto conductor = make<TConductor>(MVX_CLASS_TConductor);
    // The container works with the domain facet, while lookups go by the conductor's GUID; both
    // have to lead to the same object.
    auto domain = conductor->AsType_DomainObject();
    EXPECT_FALSE(container->IsRegistered(domain.get()));
    EXPECT_FALSE(container->TryGetObject(conductor->GetGuid()));
    container->RegisterObject(domain.get());
    // Registering again adds no second entry: the size below is 1, and a single unregister is
    // enough to make the lookup fail.
    container->RegisterObject(domain.get());
    container->RegisterObject(nullptr);
    EXPECT_TRUE(container->IsRegistered(domain.get()));
    // Null was passed to RegisterObject above and still does not count as registered.
    EXPECT_FALSE(container->IsRegistered(nullptr));
    auto found = container->TryGetObject(conductor->GetGuid());
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->IsEqualTo(domain->m_classID));
    std::unique_ptr<TArray_DomainObject> all;
    container->AsType_CompObjects()->GetAll_DomainObject(all);
    EXPECT_EQ(all->Size(), 1);
    container->UnregisterObject(domain.get());
    EXPECT_FALSE(container->TryGetObject(conductor->GetGuid()));

    // The calculation side is the engine maker's own: nothing computes it, so an update fails
    // through either facet and the state never counts as current.
    auto state = make<TConductorCalculationState>(MVX_CLASS_TConductorCalculationState);
    // The provider facet and the state answer for the same object, so each is asked in turn after
    // the other has tried to update.
    auto provider = state->AsType_CompDataProviderObject();
    ASSERT_TRUE(provider);
    EXPECT_FALSE(provider->IsUpToDate());
    EXPECT_FALSE(state->TryUpdate());
    EXPECT_FALSE(provider->TryUpdate());
    EXPECT_FALSE(provider->IsUpToDate());
    provider->Invalidate();
    EXPECT_FALSE(state->IsUpToDate());
}

// Writes the bytes in memory order, not in the usual grouped notation, to match hex() over the
// stored bytes. On a little-endian machine a D1 of 0x5E000001 begins 0100005E.
std::string hexOf(const TGUID& Aguid) {
    std::string hex;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&Aguid);
    // Two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (size_t i = 0; i < sizeof(TGUID); ++i) {
        // The width of 2 keeps leading zeros, and the digits are upper case like those of SQLite's
        // hex().
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        hex += pair;
    }
    return hex;
}

// Uses plain TEST, so live references are not compared here. The storage is declared first and is
// therefore destroyed last, after the wrappers of the objects made in it.
TEST(MorvexEnergyBim, OneBimObjectPerEngineObjectWithFamilyNameAndProgramId) {
    test::TBimTestStorage storage;
    auto conductor = make<TConductor>(MVX_CLASS_TConductor);
    conductor->SetName("Conductor L1");
    // Asking with Try creates nothing, so it has to come before the first GetOrCreate to find
    // null.
    EXPECT_FALSE(conductor->TryGetBIMObject(&storage.manager()));
    auto first = conductor->GetOrCreateBIMObject(&storage.manager());
    // The second call finds the object of the first. If it created another, the query below would
    // return an extra row.
    auto second = conductor->GetOrCreateBIMObject(&storage.manager());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsEqualTo(*second));
    EXPECT_TRUE(conductor->TryGetBIMObject(&storage.manager())->IsEqualTo(*first));
    EXPECT_FALSE(conductor->GetOrCreateBIMObject(nullptr));

    // Writing again takes the new name; another kind through the same set.
    auto isolator = make<TIsolator>(MVX_CLASS_TIsolator);
    isolator->SetName("Isolator 7");
    // The isolator goes through its BIM facet, while the conductor calls the same operation
    // directly.
    auto isolatorObject = isolator->AsType_CompBIM()->GetOrCreateBIMObject(&storage.manager());
    ASSERT_TRUE(isolatorObject);
    conductor->SetName("Conductor L2");
    // The object was created under the name "Conductor L1". The write has to replace that value
    // and not add to it, so the query may show only "Conductor L2".
    conductor->WriteBIMObject(first.get());

    // One row for each family of an object that has a BASE_NAME value. Sorting by that value puts
    // the conductor before the isolator, whatever order they were stored in.
    const std::string rows = storage.query(
        "SELECT hex(o.foreign_id), f.key, v.data FROM object o JOIN object_family j ON j.object = o.id "
        "JOIN family f ON f.id = j.family JOIN value v ON v.object = o.id "
        "JOIN attribute a ON a.id = v.attribute AND a.key = 'BASE_NAME' ORDER BY v.data;");
    // Columns are parted by "|" and each row ends in a line break, so the comparison also fails on
    // a surplus row.
    EXPECT_EQ(rows, hexOf(conductor->GetGuid()) + "|BASE|Conductor L2\n" + hexOf(isolator->GetGuid()) +
                        "|BASE|Isolator 7\n");

    // A second storage has objects of its own.
    test::TTempDir dir;
    // The directory is declared before the manager, so it outlives the manager whose database lies
    // in it.
    TLocation location(dir.file("other_bim.db"));
    bool existed = true;
    auto other = TBIMStorageManager::Factory::Get(existed, &location);
    ASSERT_TRUE(other);
    // The object made in the first storage is not found through this one: the lookup depends on
    // the engine object and the storage together.
    EXPECT_FALSE(conductor->TryGetBIMObject(other.get()));
    auto own = conductor->GetOrCreateBIMObject(other.get());
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->IsEqualTo(*first));
}

} // namespace
} // namespace vx
