/*
 * Checks the reference rules and value conversions of the binding frame against the real engine
 * exports. Most lifetime tests note mvx_LiveReferences() first, do their work in an inner scope or
 * reset their wrappers, and then expect the same count, so a leaked or doubly released handle
 * shows up as a difference. The conversion tests look at the engine's own block as well as at the
 * value that comes back, since two matching mistakes in order would cancel out in a plain round
 * trip.
 */
#include "engine/UMorvexFrame.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vx;

namespace {

// A binding class over any engine object, enough to exercise the frame's rules.
class TProbe : public TMorvexObject<TProbe> {
public:
    // Public because adoptRef creates the object with new from outside the class; the key
    // parameter marks it as the adopting constructor.
    TProbe(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}
};

// Stand-ins for engine exports with out-slots: one leaves the slot alone, one puts a new
// handle there (releasing the placeholder it took, as the engine does).
void leaveSlot(int64_t*) {}
// The placeholder must be released before the slot is overwritten, or its handle would be lost and
// the live count would end one too high.
void replaceWithText(int64_t* Aslot) {
    mvx_Release(*Aslot);
    *Aslot = mvx_Text16_Create(u"filled");
}
void replaceWithPoint(int64_t* Aslot) {
    mvx_Release(*Aslot);
    *Aslot = mvx_Point2_Create(7, 8);
}

} // namespace

TEST(BindingFrame, ShallowCopyOutlivesTheFirstWrapper) {
    const int64_t live = mvx_LiveReferences();
    auto first = adoptRef<TProbe>(mvx_Box2_Create());
    // A bare copy of the number that owns nothing, kept so that the engine can still be asked
    // about the object after both wrappers are gone.
    const int64_t ref = first->m_classID;
    auto copy = first->ShallowCopy();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), first.get());
    EXPECT_TRUE(copy->IsEqualTo(*first));
    EXPECT_TRUE(first->IsEqualTo(*copy));
    // One object but two counted references, one for each wrapper.
    EXPECT_EQ(mvx_LiveReferences(), live + 2);

    first.reset();
    EXPECT_EQ(mvx_ClassOf(ref), MVX_CLASS_BOX2) << "the copy still holds the object";
    EXPECT_TRUE(copy->IsEqualTo(ref));
    // The comparison looks at numbers and asks the engine nothing, so ref + 1 need not belong to a
    // live object.
    EXPECT_FALSE(copy->IsEqualTo(ref + 1));
    copy.reset();
    // With the second reference gone the count reached zero, and the engine no longer knows a
    // class for the number.
    EXPECT_EQ(mvx_ClassOf(ref), MVX_CLASS_NONE);
    EXPECT_EQ(mvx_LiveReferences(), live);
}

TEST(BindingFrame, ZeroReferencesGiveNilAndNilPassesAsZero) {
    EXPECT_EQ(adoptRef<TProbe>(0), nullptr);
    EXPECT_EQ(refOf(nullptr), 0);
    // The default placeholder is 0, so taking it without an engine call gives nil.
    TOutObject<TProbe> cleared;
    EXPECT_EQ(cleared.take(), nullptr);
    auto probe = adoptRef<TProbe>(mvx_Point2_Create(0, 0));
    EXPECT_EQ(refOf(probe.get()), probe->m_classID);
}

TEST(BindingFrame, OutValueSlotsGiveThePlaceholderOrWhatTheEngineLeft) {
    const int64_t live = mvx_LiveReferences();
    {
        // The inner scope ends before the final count, so the destructors of the out values are
        // part of what is checked.
        TOutText16 text;
        leaveSlot(text.slot());
        EXPECT_EQ(text.take(), "");
        TOutPoint2 point;
        leaveSlot(point.slot());
        const TFloat2d p = point.take();
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        TOutText16 filled;
        replaceWithText(filled.slot());
        EXPECT_EQ(filled.take(), "filled");
        TOutPoint2 moved;
        replaceWithPoint(moved.slot());
        // take() empties the slot, so the destructor that follows does not release the new point a
        // second time.
        EXPECT_EQ(moved.take().y, 8);
        // An out-slot that is never read still gives its handle back.
        TOutBox3 unread;
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
}

TEST(BindingFrame, OutObjectSlotsBecomeWrappersOrNil) {
    const int64_t live = mvx_LiveReferences();
    {
        // A value-class out parameter starts with a fresh engine object that the engine may
        // leave in place.
        TOutObject<TProbe> kept(mvx_Box2_Create());
        leaveSlot(kept.slot());
        auto wrapper = kept.take();
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(mvx_ClassOf(wrapper->m_classID), MVX_CLASS_BOX2);

        TOutObject<TProbe> cleared(mvx_Box2_Create());
        // Plays an engine call that clears an out object: it releases the placeholder and leaves 0
        // in the slot.
        int64_t* slot = cleared.slot();
        mvx_Release(*slot);
        *slot = 0;
        EXPECT_EQ(cleared.take(), nullptr);
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
}

TEST(BindingFrame, BoxesCrossInEngineOrderAndComeBackUnchanged) {
    // Runs through all three states because the corners must cross unchanged even when the state
    // is empty or infinite.
    for (int32_t state : {BBOX_EMPTY, BBOX_DEFINED, BBOX_INFINITE}) {
        TBBox2d box;
        box.m_state = state;
        box.min.init(1, 2);
        box.max.init(3, 4);
        TValueArgs args;
        const int64_t handle = args.box2(box);
        const MvxBox2* block = mvx_Box2_Read(handle);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->minX, 1);
        EXPECT_EQ(block->maxX, 3);
        EXPECT_EQ(block->minY, 2);
        EXPECT_EQ(block->maxY, 4);
        EXPECT_EQ(block->state, state);

        // takeBox2 releases one reference and args releases another at the end of the pass, so the
        // count goes from 1 to 2, back to 1 and then to 0.
        mvx_AddRef(handle);
        const TBBox2d back = takeBox2(handle);
        EXPECT_EQ(back.m_state, state);
        EXPECT_EQ(std::memcmp(&back.min, &box.min, sizeof(TFloat2d)), 0);
        EXPECT_EQ(std::memcmp(&back.max, &box.max, sizeof(TFloat2d)), 0);
    }

    TBBox3d box3;
    box3.m_state = BBOX_DEFINED;
    box3.min.init(TFloat2d{{{-1, -2}}}, -3);
    box3.max.init(TFloat2d{{{1, 2}}}, 3);
    TValueArgs args;
    const int64_t handle = args.box3(box3);
    const MvxBox3* block = mvx_Box3_Read(handle);
    // Corners (-1, -2, -3) and (1, 2, 3) interleaved axis by axis. The comparison spans these six
    // doubles and leaves the state after them out.
    const double expected[6] = {-1, 1, -2, 2, -3, 3};
    EXPECT_EQ(std::memcmp(block, expected, sizeof(expected)), 0);
    mvx_AddRef(handle);
    const TBBox3d back = takeBox3(handle);
    EXPECT_EQ(back.m_state, BBOX_DEFINED);
    EXPECT_TRUE(back.min.isEqual(box3.min));
    EXPECT_TRUE(back.max.isEqual(box3.max));
}

TEST(BindingFrame, MatricesKeepTheirElementOrder) {
    TMatrix matrix;
    // Each element is distinct, so a transposed matrix would fail: element 1 is 1.5 and element 4
    // is 4.5. Halves are exact in float and double, which allows the plain equality below.
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i) + 0.5f;
    TValueArgs args;
    const int64_t handle = args.matrix(matrix);
    const double* values = mvx_Matrix_Read(handle);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], i + 0.5) << i;
    mvx_AddRef(handle);
    EXPECT_EQ(takeMatrix(handle), matrix);
}

TEST(BindingFrame, ValueArgumentsAndResultsRoundTrip) {
    const int64_t live = mvx_LiveReferences();
    {
        TValueArgs args;
        const TGUID guid{0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
        const TSystemTime time{2026, 12, 0, 13, 17, 5, 9, 42};
        // The literal is split because a hex escape takes every hex digit that follows; unsplit,
        // the final e would be read as part of \x9F.
        const int64_t text = args.text16("Stra\xC3\x9F"
                                         "e");
        const int64_t empty = args.text16("");
        const int64_t key = args.text8("IDS_x");
        const int64_t g = args.guid(guid);
        const int64_t t = args.dateTime(time);
        const int64_t v = args.vector3(TFloat3d{{{1, 2, 3}}});
        EXPECT_NE(empty, 0) << "an empty text still crosses as a handle";
        // Each handle gets a second reference, since both the take function and args will release
        // it.
        for (int64_t h : {text, empty, key, g, t, v})
            mvx_AddRef(h);
        EXPECT_EQ(takeText16(text), "Stra\xC3\x9F"
                                    "e");
        EXPECT_EQ(takeText16(empty), "");
        EXPECT_EQ(takeText8(key), "IDS_x");
        EXPECT_TRUE(takeGuid(g) == guid);
        const TSystemTime back = takeDateTime(t);
        EXPECT_EQ(std::memcmp(&back, &time, sizeof(time)), 0);
        EXPECT_EQ(takeVector3(v).z, 3);
        // Results of the wrong kind or none read as empty values and are still released.
        EXPECT_EQ(takeText16(0), "");
        // The vector's x is 1, so a result of 0 shows that the point reader refused the handle
        // instead of reading its numbers.
        EXPECT_EQ(takePoint3(mvx_Vector3_Create(1, 1, 1)).x, 0);
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
}
