#pragma once

#include <atomic>

namespace vx {

// What background threads may ask about the user's keyboard without touching the display
// server: whether Escape is held and whether one of the program's own windows is active.
// Every answer may be asked from any thread.
class TKeyStateInterface {
public:
    virtual ~TKeyStateInterface() = default;
    virtual bool escapeDown() const = 0;
    virtual bool programWindowActive() const = 0;
};

// The key state the UI kit's application event filter keeps up to date.
class TKeyStateFlags final : public TKeyStateInterface {
public:
    bool escapeDown() const override { return m_escape.load(std::memory_order_relaxed); }
    bool programWindowActive() const override { return m_active.load(std::memory_order_relaxed); }
    void setEscapeDown(bool Adown) { m_escape.store(Adown, std::memory_order_relaxed); }
    void setProgramWindowActive(bool Aactive) { m_active.store(Aactive, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_escape{false};
    std::atomic<bool> m_active{false};
};

// The process's key state; null (nothing held, no window) until one is installed. The
// installer keeps it alive while installed and installs null before it goes.
const TKeyStateInterface* getKeyState();
void setKeyState(const TKeyStateInterface* AkeyState);

} // namespace vx
