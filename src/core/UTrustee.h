#pragma once

#include <atomic>
#include <cstdint>

#include "core/ClassRegistry.h"

namespace vx {

// One 32-bit cell that is a reader/writer spin lock (its value: 0 free, the number of
// readers inside, or -1 while a writer is inside) or a thread-safe counter or flag.
// Waiting sleeps 1 ms per failed attempt; there is no queue and no writer preference.
// Only read locks nest: a thread holding the write lock, or a read lock, must not wait
// for the write lock, as it would wait for itself. Nothing checks that done* matches get*.
struct TSignal {
    std::atomic<int32_t> m_value{0};

    void init(int32_t Avalue) { m_value.exchange(Avalue); }
    void setValue(int32_t Avalue) { m_value.exchange(Avalue); }
    int32_t getValue() const { return m_value.load(std::memory_order_acquire); }

    void inc() { m_value.fetch_add(1); }
    void dec() { m_value.fetch_sub(1); }
    // inc when Astate, else dec.
    void state(bool Astate) { m_value.fetch_add(Astate ? 1 : -1); }
    void setZero() { m_value.exchange(0); }
    bool isZero() const { return getValue() == 0; }
    bool isReading() const { return getValue() > 0; }
    bool isWriting() const { return getValue() == -1; }

    // Takes a read lock, waiting while a writer holds it.
    void getRead();
    void doneRead() { m_value.fetch_sub(1); }
    // Takes the write lock, waiting while anybody holds it.
    void getWrite();
    void doneWrite() { m_value.exchange(0); }
};
static_assert(sizeof(TSignal) == 4, "one lock per object must stay one 32-bit cell");

// Holds a read (or write) lock of anything with getRead/doneRead (getWrite/doneWrite) for
// the guard's lifetime.
template <class Lock>
class TReadGuard {
public:
    explicit TReadGuard(Lock& Alock) : m_lock(Alock) { m_lock.getRead(); }
    ~TReadGuard() { m_lock.doneRead(); }
    TReadGuard(const TReadGuard&) = delete;
    TReadGuard& operator=(const TReadGuard&) = delete;

private:
    Lock& m_lock;
};

template <class Lock>
class TWriteGuard {
public:
    explicit TWriteGuard(Lock& Alock) : m_lock(Alock) { m_lock.getWrite(); }
    ~TWriteGuard() { m_lock.doneWrite(); }
    TWriteGuard(const TWriteGuard&) = delete;
    TWriteGuard& operator=(const TWriteGuard&) = delete;

private:
    Lock& m_lock;
};

// One object reference (not owned) guarded by its own lock.
struct TSignalObject {
    TSignal m_signal;
    TObject* m_object = nullptr;

    void init(TObject* Aobject);
    void setObject(TObject* Aobject);
    TObject* getObject();
    // Takes the reference and leaves null, in one locked step: of two concurrent callers
    // only one receives the object.
    TObject* getObjectAndClear();
    bool isAssigned() { return getObject() != nullptr; }
};

// An empty base class of the program's lockable objects.
class TAbstract : public TObject {
    VX_CLASS(TAbstract)
};

// An object with its own lock. The operations are virtual so that subclasses can add to
// them; every read of the object sits between getRead and doneRead, every change between
// getWrite and doneWrite.
class TTrustee : public TAbstract {
    VX_CLASS(TTrustee)
public:
    virtual void getRead() { m_signal.getRead(); }
    virtual void getWrite() { m_signal.getWrite(); }
    virtual void doneRead() { m_signal.doneRead(); }
    virtual void doneWrite() { m_signal.doneWrite(); }

    // False at once when a writer holds the lock; otherwise getRead and true.
    bool tryGetRead();
    // False at once when readers hold the lock; otherwise getWrite (which waits for
    // another writer) and true.
    bool tryGetWrite();
    bool isReading() const { return m_signal.isReading(); }
    bool isWriting() const { return m_signal.isWriting(); }

protected:
    TSignal m_signal;
};

} // namespace vx
