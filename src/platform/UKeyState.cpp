/*
 * Publishes the process's key state through one atomic pointer, the release store pairing with the
 * acquire load.
 */
#include "platform/UKeyState.h"

namespace vx {

namespace {

std::atomic<const TKeyStateInterface*> g_keyState{nullptr};

} // namespace

const TKeyStateInterface* getKeyState() {
    return g_keyState.load(std::memory_order_acquire);
}

void setKeyState(const TKeyStateInterface* AkeyState) {
    g_keyState.store(AkeyState, std::memory_order_release);
}

} // namespace vx
