#include "core/UThreadOwn.h"

#include "platform/UKeyState.h"

namespace vx {

void TThreadOwn::start() {
    m_thread = std::thread([this] { execute(); });
}

void TThreadOwn::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TThreadOwn::execute() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_terminated) {
        if (m_signal.getValue() == 1) {
            lock.unlock();
            work();
            lock.lock();
        }
        // Freeing wakes the sleep at once rather than after the period.
        m_wake.wait_for(lock, PERIOD, [this] { return m_terminated; });
    }
}

void TCancelThread::work() {
    const TKeyStateInterface* keys = getKeyState();
    // Escape pressed while another program is in front is not meant for this one.
    if (keys != nullptr && keys->escapeDown() && keys->programWindowActive())
        setCancel();
}

} // namespace vx
