#pragma once

#include "project/UvxPMProject.h"

class QObject;
class QTimer;

namespace vx {

// Runs the project's idle handler whenever the window's message loop has nothing else to do,
// for as long as the project keeps one installed. A window owns one and installs it while the
// window is the program's.
class TIdleRunner {
public:
    explicit TIdleRunner(QObject* Aowner);
    // Takes the project's idle handlers from now on.
    void install();
    // The project's handlers go nowhere again.
    void uninstall();
    // While held, the handler is kept but not run.
    void hold(bool Ahold);

private:
    TvxPMIdleHandler m_handler;
    bool m_held = false;
    // Owned by the window, a zero-interval timer: it fires when the loop is idle.
    QTimer* m_timer;
};

} // namespace vx
