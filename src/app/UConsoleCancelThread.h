#pragma once

#include <csignal>

#include "core/UThreadOwn.h"
#include "platform/UKeyState.h"

namespace vx {

// The console's interrupt handlers (SIGINT, SIGTERM) for the life of the object, the
// earlier ones restored afterwards; a new scope forgets earlier interrupts. An interrupt
// holds Escape down in the process's key state, so it sets every cancel flag Escape sets in
// the program's windows: the export's, a contract's run. A reader of the progress that goes
// away (a pipe into "head") does not end the run either: SIGPIPE is ignored, the lost
// progress lines fail quietly and the export goes on.
class TInterruptScope final : public TKeyStateInterface {
public:
    TInterruptScope();
    ~TInterruptScope() override;
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

    // Whether SIGINT or SIGTERM came since the scope began.
    static bool interrupted();
    // Escape held in the console's window (Akeys: the window's key state, not owned, kept
    // beyond the scope) cancels as an interrupt does; the scope becomes the process's key
    // state again, standing for both.
    void alsoFollow(const TKeyStateInterface* Akeys);
    bool escapeDown() const override {
        return interrupted() || (m_window && m_window->escapeDown() && m_window->programWindowActive());
    }
    // An interrupt is always meant for the console, whether or not a window of it is active.
    bool programWindowActive() const override { return true; }

private:
    struct sigaction m_int {};
    struct sigaction m_term {};
    struct sigaction m_pipe {};
    const TKeyStateInterface* m_keys;
    const TKeyStateInterface* m_window = nullptr;
};

} // namespace vx
