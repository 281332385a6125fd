#pragma once

#include <cstdint>

#include "core/UDBAbstract.h"
#include "core/UTrustee.h"
#include "platform/UInputTypes.h"

namespace vx {

// One buffered mouse move: the client point and the keys and buttons held.
struct ToglVPControlInteractivePositionBufferData {
    TPoint point;
    TShiftState shift;
};

// The moves buffered between two timer ticks, in the order they came.
class ToglVPControlInteractivePositionBufferDB : public TDBAbstract {
    VX_CLASS(ToglVPControlInteractivePositionBufferDB)
public:
    explicit ToglVPControlInteractivePositionBufferDB(int32_t Aautoinc = 512);

    int32_t add(const TPoint& Apoint, TShiftState Ashift);
    // 1-based.
    const ToglVPControlInteractivePositionBufferData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglVPControlInteractivePositionBufferData*>(getItem(Aind));
    }
};

// Collects a viewport's mouse moves so that a timer runs at most one pick or drag step per
// tick with their net motion. Every operation takes the buffer's own lock, so a render pass
// may read it while the mouse fills it.
class ToglVPControlInteractivePositionBuffer : public TTrustee {
    VX_CLASS(ToglVPControlInteractivePositionBuffer)
public:
    void add(const TPoint& Apoint, TShiftState Ashift);
    bool hasData();
    // The keys of the last move; none when nothing is buffered.
    TShiftState getLastShift();
    // The last move's point and the motion from the first move to the last; the buffer is
    // then empty. Nothing buffered gives no motion and leaves lastPoint as it was.
    void getMovesAndClear(int32_t& dx, int32_t& dy, TPoint& lastPoint);
    void clear();

private:
    ToglVPControlInteractivePositionBufferDB m_positions;
};

} // namespace vx
