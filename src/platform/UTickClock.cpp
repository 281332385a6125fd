/*
 * Keeps one replaceable clock function for the process, which getTickCount() calls on every
 * reading.
 */
#include "platform/UTickClock.h"

#include <chrono>

namespace vx {

namespace {

uint32_t steadyTicks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, which makes the counter wrap.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TTickClock& tickClock() {
    static TTickClock clock = steadyTicks;
    return clock;
}

} // namespace

void setTickClock(TTickClock Aclock) {
    tickClock() = Aclock ? std::move(Aclock) : TTickClock(steadyTicks);
}

uint32_t getTickCount() {
    return tickClock()();
}

} // namespace vx
