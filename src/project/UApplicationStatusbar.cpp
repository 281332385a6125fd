/*
 * Forwards status texts and messages to one process-wide window pointer. Only null is tested for,
 * so a window must unregister before it is destroyed.
 */
#include "project/UApplicationStatusbar.h"

#include <thread>

namespace vx {

namespace {
TApplicationStatusTarget* g_form = nullptr;
}

void TApplicationStatusbar::setForm(TApplicationStatusTarget* Aform) {
    g_form = Aform;
}

TApplicationStatusTarget* TApplicationStatusbar::getForm() {
    return g_form;
}

void TApplicationStatusbar::status(const std::string& Astr, int32_t Aindex) {
    if (g_form)
        g_form->frmStatusMessage(Astr, Aindex);
    std::this_thread::yield();
}

void TApplicationStatusbar::sendMessage(int32_t Amessage) {
    if (g_form)
        g_form->message(Amessage);
}

} // namespace vx
