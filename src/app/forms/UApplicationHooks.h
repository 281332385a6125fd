#pragma once

// The desktop program's windows reach services of libraries that lie above them through
// hooks; the program's start-up fills them here before any window opens.

namespace vx {

// The object viewer reads 3-D files through the program's importers.
void registerApplicationHooks();

} // namespace vx
