/*
 * Keeps a tool window among the program's broadcast receivers from the end of its construction
 * until its destructor, with m_connected guarding against a second removal.
 */
#include "forms/resources/UApplicationFloatingForm.h"

#include <QPointer>

namespace vx {

namespace {

QPointer<QWidget>& mainFormPointer() {
    // QPointer turns null by itself when the window is destroyed, so mainForm() cannot return a
    // dangling pointer.
    static QPointer<QWidget> form;
    return form;
}

} // namespace

TApplicationFloatingForm::TApplicationFloatingForm(QWidget* Aowner) : TFormIni(Aowner) {}

TApplicationFloatingForm::~TApplicationFloatingForm() {
    // Overrides in derived classes no longer run at this point; a form that needs its own must
    // call it in its own destructor.
    disconnect();
}

void TApplicationFloatingForm::AfterConstruction() {
    TFormIni::AfterConstruction();
    connect();
}

void TApplicationFloatingForm::connect() {
    applicationReceivers().addForm(this);
    m_connected = true;
}

void TApplicationFloatingForm::disconnect() {
    if (!m_connected)
        return;
    applicationReceivers().removeForm(this);
    m_connected = false;
}

bool TApplicationFloatingForm::canClose() {
    return this != mainForm();
}

QWidget* TApplicationFloatingForm::mainForm() {
    return mainFormPointer();
}

void TApplicationFloatingForm::setMainForm(QWidget* Aform) {
    mainFormPointer() = Aform;
}

} // namespace vx
