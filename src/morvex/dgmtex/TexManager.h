#pragma once

// What the terrain texture manager lets tests watch: the blocks it reads from picture files
// and the bytes it keeps between requests.

#include <cstdint>
#include <functional>

namespace vx::morvex {

// Called on the drawing's thread, outside the manager's lock and before the read, for every
// block read from a picture file: the image id, the level (0 the picture, 1 and up its
// overviews) and the window in that level's pixels.
using TDgmtexReadHook =
    std::function<void(int32_t Aid, int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah)>;
// Replaces the hook; an empty one stops the calls.
void setDgmtexReadHook(TDgmtexReadHook Ahook);
// The bytes of picture blocks kept now, and the most kept at once since the last call.
uint64_t dgmtexCachedBytes();
uint64_t dgmtexTakePeakCachedBytes();

} // namespace vx::morvex
