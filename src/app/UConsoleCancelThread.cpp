/*
 * The signal handler only raises a process-wide flag, which escapeDown() polls; each scope saves
 * the earlier handlers and key state and puts them back, so nested scopes must end in reverse
 * order.
 */
#include "app/UConsoleCancelThread.h"

#include <atomic>

namespace vx {

namespace {

// Set by SIGINT and SIGTERM; the only thing the handler touches.
std::atomic<bool> g_interrupted{false};
// A lock inside the handler could deadlock with the thread it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) {
    g_interrupted.store(true, std::memory_order_relaxed);
}

} // namespace

TInterruptScope::TInterruptScope() : m_keys(getKeyState()) {
    // Cleared before the handlers go in, so an interrupt right after them is kept.
    g_interrupted.store(false);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_int);
    sigaction(SIGTERM, &action, &m_term);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &m_pipe);
    setKeyState(this);
}

TInterruptScope::~TInterruptScope() {
    setKeyState(m_keys);
    sigaction(SIGINT, &m_int, nullptr);
    sigaction(SIGTERM, &m_term, nullptr);
    sigaction(SIGPIPE, &m_pipe, nullptr);
}

void TInterruptScope::alsoFollow(const TKeyStateInterface* Akeys) {
    // Following itself would make escapeDown() call itself without end while no interrupt has
    // come.
    m_window = Akeys == this ? nullptr : Akeys;
    setKeyState(this);
}

bool TInterruptScope::interrupted() {
    return g_interrupted.load(std::memory_order_relaxed);
}

} // namespace vx
