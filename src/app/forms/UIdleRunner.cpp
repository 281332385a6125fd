#include "app/forms/UIdleRunner.h"

#include <QTimer>

namespace vx {

TIdleRunner::TIdleRunner(QObject* Aowner) : m_timer(new QTimer(Aowner)) {
    m_timer->setInterval(0);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        // The handler says whether it wants to run again at once; the next round comes either
        // way when the loop has nothing else to do.
        bool done = false;
        if (m_handler)
            m_handler(done);
    });
}

void TIdleRunner::install() {
    setIdleHandlerInstaller([this](TvxPMIdleHandler Ahandler) {
        m_handler = std::move(Ahandler);
        hold(m_held);
    });
}

void TIdleRunner::hold(bool Ahold) {
    m_held = Ahold;
    if (m_handler && !m_held)
        m_timer->start();
    else
        m_timer->stop();
}

void TIdleRunner::uninstall() {
    setIdleHandlerInstaller(nullptr);
    m_handler = nullptr;
    m_timer->stop();
}

} // namespace vx
