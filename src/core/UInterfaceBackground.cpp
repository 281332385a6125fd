/*
 * Hands out the interface background colour through one process-wide function pointer that callers
 * can replace.
 */
#include "core/UInterfaceBackground.h"

namespace vx {

namespace {

int32_t fixedBackground() {
    return DEFAULT_INTERFACE_BACKGROUND;
}

TInterfaceBackgroundFunction s_background = &fixedBackground;

} // namespace

int32_t getInterfaceBackground() {
    return s_background();
}

TInterfaceBackgroundFunction setInterfaceBackgroundFunction(TInterfaceBackgroundFunction Afunction) {
    const TInterfaceBackgroundFunction old = s_background;
    // Never null, so getInterfaceBackground can call it unchecked.
    s_background = Afunction ? Afunction : &fixedBackground;
    return old;
}

} // namespace vx
