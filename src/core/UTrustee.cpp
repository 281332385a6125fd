/*
 * Takes reader/writer locks by polling one atomic integer, and builds on them a guarded object
 * reference and TTrustee's attempts, which test the cell first and then lock through the virtual
 * getRead or getWrite.
 */
#include "core/UTrustee.h"

#include <chrono>
#include <thread>

namespace vx {

VX_REGISTER_CLASS(TAbstract, TObject)
VX_REGISTER_CLASS(TTrustee, TAbstract)

namespace {
void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

void TSignal::getRead() {
    for (;;) {
        int32_t value = m_value.load(std::memory_order_relaxed);
        // Succeeds only if the count is still the one just read. Of two readers that both saw 2,
        // one makes it 3 and the other sleeps and reads again.
        if (value >= 0 && m_value.compare_exchange_strong(value, value + 1))
            return;
        pause();
    }
}

void TSignal::getWrite() {
    for (;;) {
        // Set anew in each round, because a failed exchange overwrites it with the value found.
        int32_t expected = 0;
        if (m_value.compare_exchange_strong(expected, -1))
            return;
        pause();
    }
}

void TSignalObject::init(TObject* Aobject) {
    m_signal.init(0);
    setObject(Aobject);
}

void TSignalObject::setObject(TObject* Aobject) {
    TWriteGuard guard(m_signal);
    m_object = Aobject;
}

TObject* TSignalObject::getObject() {
    TReadGuard guard(m_signal);
    return m_object;
}

TObject* TSignalObject::getObjectAndClear() {
    TWriteGuard guard(m_signal);
    TObject* object = m_object;
    m_object = nullptr;
    return object;
}

bool TTrustee::tryGetRead() {
    // Any negative value makes getRead wait, so it counts as written.
    if (m_signal.getValue() < 0)
        return false;
    getRead();
    return true;
}

bool TTrustee::tryGetWrite() {
    if (m_signal.isReading())
        return false;
    getWrite();
    return true;
}

} // namespace vx
