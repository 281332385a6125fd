#pragma once

// The flag that stops a long run between two of its steps. The run polls it; whoever wants
// the run to end sets it: the rendering side's watcher of the Escape key (it supplies its
// own subclass), a contract channel, or the console's signal handler.

#include <atomic>

namespace vx {

class TCancelThread {
public:
    TCancelThread() = default;
    virtual ~TCancelThread() = default;
    TCancelThread(const TCancelThread&) = delete;
    TCancelThread& operator=(const TCancelThread&) = delete;

    // True once the run should stop.
    virtual bool cancel() const { return m_cancel.load(std::memory_order_relaxed); }
    void setCancel() { m_cancel.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancel{false};
};

} // namespace vx
