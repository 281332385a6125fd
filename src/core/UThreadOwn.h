#pragma once

// Background threads that long runs start beside themselves: a worker that calls one work
// operation every 10 ms while allowed, and its kind that watches for cancellation (Escape
// in a program window, or whatever a derived kind adds) and raises a flag the run tests
// between its steps.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/UTrustee.h"

namespace vx {

class TThreadOwn {
public:
    virtual ~TThreadOwn() = default;
    TThreadOwn(const TThreadOwn&) = delete;
    TThreadOwn& operator=(const TThreadOwn&) = delete;

    // Makes a T (a kind of TThreadOwn) and starts its thread once the whole object is built,
    // so that work never sees a half-made object. Freeing the object stops the thread and
    // waits for it (a running work call finishes first) before any part of it goes.
    template <class T, class... A>
    static std::unique_ptr<T> create(A&&... Aargs) {
        return std::make_unique<TRunning<T>>(std::forward<A>(Aargs)...);
    }

    // Lets work be called again (within one period).
    void continueWork() { m_signal.setValue(1); }
    // No further work call starts until continueWork; one already running finishes.
    void suspendWork() { m_signal.setValue(0); }

    // The time between the end of one work call and the next test.
    static constexpr std::chrono::milliseconds PERIOD{10};

protected:
    TThreadOwn() { m_signal.setValue(1); }
    // Called on the thread, never on the one that made the object.
    virtual void work() = 0;

private:
    // The object as made by create: starting the thread ends its construction and stopping
    // it begins its destruction, so the kind's own members outlive every work call.
    template <class T>
    class TRunning final : public T {
    public:
        template <class... A>
        explicit TRunning(A&&... Aargs) : T(std::forward<A>(Aargs)...) {
            this->start();
        }
        ~TRunning() override { this->stop(); }
    };

    void start();
    void stop();
    void execute();

    TSignal m_signal;
    std::mutex m_mutex; // guards m_terminated for the sleep that waits on it
    std::condition_variable m_wake;
    bool m_terminated = false;
    std::thread m_thread;
};

// The cancel flag of a long run. Its work sets the flag while Escape is held in one of the
// program's windows (read from the process's key state); kinds add other sources by
// extending work. Any thread may set the flag; nothing clears it.
class TCancelThread : public TThreadOwn {
public:
    void setCancel() { m_cancel.setValue(1); }
    // True once cancellation was requested.
    bool cancel() const { return !m_cancel.isZero(); }

protected:
    TCancelThread() = default;
    void work() override;

private:
    TSignal m_cancel;
};

} // namespace vx
