#pragma once

#include <cstdint>
#include <functional>

namespace vx {

// The process's millisecond tick counter; it wraps around after 2^32 ms.
using TTickClock = std::function<uint32_t()>;
// Installs Aclock (tests step their own); an empty one restores the steady clock. Install
// it before the threads that read the counter start.
void setTickClock(TTickClock Aclock);
uint32_t getTickCount();

} // namespace vx
