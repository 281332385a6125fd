#include "engine/UMorvexManager.h"

#include <atomic>

#include "core/UProcessLogInterface.h"
#include "resources/UResourceHooks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TMorvexManager, TObject)

namespace {

std::unique_ptr<TMorvexManager> g_manager;

// The engine computes with all floating-point exceptions masked and x87 arithmetic in
// extended precision with rounding to nearest; a library or driver that changed the control
// words would otherwise make engine code trap or round differently.
void setFloatingPointControl() {
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t word = 0x133F;
    _FPU_SETCW(word);
    // Invalid operation, denormal, division by zero, overflow, underflow, precision.
    _mm_setcsr(_mm_getcsr() | 0x1F80);
#endif
}

// Ends the engine when the program ends, after everything else of the program let go.
struct TManagerFinalizer {
    ~TManagerFinalizer() { TMorvexManager::finalize(); }
} g_finalizer;

} // namespace

TMorvexManager::TMorvexManager() {
    BindingStartup(2000, u"VireoModel");
    m_handler = TLog::GetVREventLogHandler();
    if (m_handler)
        m_handler->OnMessage_AddHandler(methodOf<&TMorvexManager::logMessage>(this));
}

TMorvexManager::~TMorvexManager() {
    if (m_handler) {
        m_handler->OnMessage_RemHandler(methodOf<&TMorvexManager::logMessage>(this));
        m_handler.reset();
    }
    BindingShutdown();
}

void TMorvexManager::initiate() {
    setFloatingPointControl();
    if (!g_manager)
        g_manager.reset(new TMorvexManager());
}

void TMorvexManager::finalize() {
    std::unique_ptr<TMorvexManager> manager = std::move(g_manager);
}

TEventLogHandler* TMorvexManager::getHandler() {
    return g_manager->m_handler.get();
}

TMorvexManager* TMorvexManager::instance() {
    return g_manager.get();
}

namespace {
thread_local bool t_relaying = false;
} // namespace

bool TMorvexManager::relayingMessage() {
    return t_relaying;
}

void TMorvexManager::logMessage(TLogLevel AlogLevel, const std::string& Amessage) {
    const size_t start = Amessage.find_first_not_of('\n');
    // Engine messages go to the program's process log; none drops them.
    TProcessLogInterface* log = resourceProcessLog();
    if (start == std::string::npos || !log)
        return;
    const std::string text = Amessage.substr(start);
    t_relaying = true;
    switch (AlogLevel) {
    case TLogLevel_TODO:
    case TLogLevel_Trace:
        log->addDump(text);
        break;
    case TLogLevel_Print:
    case TLogLevel_Note:
        log->addMessage(text);
        break;
    case TLogLevel_Wrong:
        log->addWarning(text);
        break;
    case TLogLevel_Failed:
    case TLogLevel_Warn:
    case TLogLevel_Critical:
        log->addError(text);
        break;
    default:
        break;
    }
    t_relaying = false;
}

} // namespace vx
