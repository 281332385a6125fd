#include "render/UoglPositionBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vx {
namespace {

// What one timer tick takes from the moves buffered since the last: the net motion from the
// first move to the last, the last point and its keys; the buffer is empty afterwards.
TEST(PositionBuffer, TickTakesTheNetMotion) {
    struct TMove {
        TPoint point;
        TShiftState shift;
    };
    struct TCase {
        const char* name;
        std::vector<TMove> moves;
        int32_t dx, dy;
        TPoint last;
        TShiftState lastShift;
    };
    const std::vector<TCase> cases = {
        {"five moves",
         {{{10, 10}, 0}, {{12, 11}, ssLeft}, {{15, 9}, 0}, {{20, 20}, ssShift}, {{21, 25}, ssLeft | ssCtrl}},
         11,
         15,
         {21, 25},
         ssLeft | ssCtrl},
        {"one move", {{{7, -3}, ssRight}}, 0, 0, {7, -3}, ssRight},
        {"back where it began", {{{5, 5}, 0}, {{50, 80}, 0}, {{5, 5}, ssAlt}}, 0, 0, {5, 5}, ssAlt},
        {"up and left", {{{100, 200}, 0}, {{40, 20}, ssMiddle}}, -60, -180, {40, 20}, ssMiddle},
    };
    ToglVPControlInteractivePositionBuffer buffer;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(buffer.hasData());
        for (const TMove& move : c.moves)
            buffer.add(move.point, move.shift);
        ASSERT_TRUE(buffer.hasData());
        EXPECT_EQ(buffer.getLastShift(), c.lastShift);
        int32_t dx = -1;
        int32_t dy = -1;
        TPoint last{-1, -1};
        buffer.getMovesAndClear(dx, dy, last);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        EXPECT_EQ(last, c.last);
        EXPECT_FALSE(buffer.hasData());
    }
}

// More moves than one growth step keep their order; clear (after a mouse-up) drops them, and
// a tick on an empty buffer gives no motion.
TEST(PositionBuffer, ClearAndEmptyTick) {
    ToglVPControlInteractivePositionBuffer buffer;
    for (int32_t i = 0; i < 1500; ++i)
        buffer.add({i, 2 * i}, static_cast<TShiftState>(i % 7));
    EXPECT_EQ(buffer.getLastShift(), static_cast<TShiftState>(1499 % 7));
    buffer.clear();
    EXPECT_FALSE(buffer.hasData());
    EXPECT_EQ(buffer.getLastShift(), 0u);
    int32_t dx = 9;
    int32_t dy = 9;
    TPoint last{3, 4};
    buffer.getMovesAndClear(dx, dy, last);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(last, (TPoint{3, 4}));

    buffer.add({1, 1}, 0);
    buffer.add({1499, 2998}, 0);
    buffer.getMovesAndClear(dx, dy, last);
    EXPECT_EQ(dx, 1498);
    EXPECT_EQ(dy, 2997);
}

// A render pass may read the buffer while the mouse fills it and the timer empties it: every
// shift it reads is one that was added (the buffer grows and moves its block meanwhile).
TEST(PositionBuffer, ReadWhileFilled) {
    ToglVPControlInteractivePositionBuffer buffer;
    std::atomic<bool> done{false};
    std::atomic<int32_t> foreign{0};
    std::thread reader([&] {
        while (!done.load()) {
            if (buffer.hasData() && (buffer.getLastShift() & ~(ssShift | ssCtrl)) != 0)
                foreign.fetch_add(1);
        }
    });
    for (int32_t round = 0; round < 20; ++round) {
        for (int32_t i = 0; i < 2000; ++i)
            buffer.add({i, round}, (i % 2) != 0 ? ssShift : ssCtrl);
        int32_t dx = 0;
        int32_t dy = 0;
        TPoint last;
        buffer.getMovesAndClear(dx, dy, last);
        EXPECT_EQ(dx, 1999);
        EXPECT_EQ(last, (TPoint{1999, round}));
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(foreign.load(), 0);
}

// The list the buffer keeps: records in order, 1-based, growing by 512.
TEST(PositionBuffer, RecordList) {
    ToglVPControlInteractivePositionBufferDB list;
    EXPECT_EQ(list.getAutoInc(), 512);
    EXPECT_EQ(list.add({1, 2}, ssShift), 1);
    EXPECT_EQ(list.add({3, 4}, ssCtrl), 2);
    EXPECT_EQ(list.getItemData(1).point, (TPoint{1, 2}));
    EXPECT_EQ(list.getItemData(2).shift, ssCtrl);
}

} // namespace
} // namespace vx
