#pragma once

#include <csignal>

#include "core/UThreadOwn.h"

namespace vx {

// The console's interrupt handlers (SIGINT, SIGTERM) for the life of the object, the
// earlier ones restored afterwards; a new scope forgets earlier interrupts. A reader of the
// progress that goes away (a pipe into "head") does not end the run either: SIGPIPE is
// ignored, the lost progress lines fail quietly and the export goes on.
class TInterruptScope {
public:
    TInterruptScope();
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

private:
    struct sigaction m_int {};
    struct sigaction m_term {};
    struct sigaction m_pipe {};
};

// The console run's cancel thread: an interrupt of the process sets the same cancel flag
// that Escape sets in the program's windows.
class TConsoleCancelThread : public TCancelThread {
protected:
    TConsoleCancelThread() = default;
    void work() override;
};

} // namespace vx
