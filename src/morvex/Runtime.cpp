/*
 * Starts and stops the library and offers the general operations on handles. One mutex and flag
 * make start and stop take effect once per cycle, and the handle functions pass straight to the
 * handle table without looking at that flag.
 */
#include <mutex>
#include <string>
#include <vector>

#include "morvex/HandleTable.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/TextTable.h"
#include "morvex/morvex.h"

using namespace vx::morvex;

namespace {

std::mutex g_lifetimeLock;
bool g_started = false;

} // namespace

extern "C" {

int64_t mvx_Startup(int32_t /*Aversion*/, const char16_t* /*Aproduct*/) {
    std::lock_guard guard(g_lifetimeLock);
    if (g_started)
        return 0;
    g_started = true;
    // The log has to run before the texts are loaded, as their problems are reported through it.
    startLog();
    std::vector<std::string> problems;
    TMvxTextTable::instance().load(builtinTexts(), "built-in texts", &problems);
    for (const std::string& problem : problems)
        logMessage(4, problem);
    return 1;
}

void mvx_Shutdown(void) {
    std::lock_guard guard(g_lifetimeLock);
    if (!g_started)
        return;
    g_started = false;
    stopLog();
    clearAssigns();
    TMvxTextTable::instance().clear();
}

int32_t mvx_IsStarted(void) {
    std::lock_guard guard(g_lifetimeLock);
    return g_started ? 1 : 0;
}

void mvx_AddRef(MvxRef Aref) {
    THandleTable::instance().addRef(Aref);
}

void mvx_Release(MvxRef Aref) {
    THandleTable::instance().release(Aref);
}

int32_t mvx_ClassOf(MvxRef Aref) {
    auto object = THandleTable::instance().find(Aref);
    return object ? object->classTag() : MVX_CLASS_NONE;
}

int64_t mvx_LiveReferences(void) {
    return THandleTable::instance().liveReferences();
}

int32_t mvx_IsType(MvxRef Aref, int32_t AclassTag) {
    auto object = THandleTable::instance().find(Aref);
    return object && object->hasFacet(AclassTag) ? 1 : 0;
}

MvxRef mvx_AsType(MvxRef Aref, int32_t AclassTag) {
    auto object = THandleTable::instance().find(Aref);
    // Taking the reference can still fail after the lookup if another thread releases the last
    // one; the caller then gets 0 and owes nothing.
    if (!object || !object->hasFacet(AclassTag) || !THandleTable::instance().addRef(Aref))
        return 0;
    return Aref;
}

} // extern "C"
