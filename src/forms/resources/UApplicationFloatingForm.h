#pragma once

#include <cstdint>

#include "resources/UApplicationReceivers.h"
#include "ui/UFormIni.h"

namespace vx {

// A modeless tool window that hears the program's broadcasts for as long as it is
// complete: it registers once every constructor has run (before it is first shown or
// polished) and leaves when destruction begins, before its controls go.
class TApplicationFloatingForm : public TFormIni, public TApplicationFloatingFormInterface {
public:
    bool m_connected = false;

    explicit TApplicationFloatingForm(QWidget* Aowner);
    ~TApplicationFloatingForm() override;

    void AfterConstruction() override;
    virtual void connect();
    virtual void disconnect();
    // Every tool window may close except the program's main window.
    bool canClose() override;

    // The program's main window, which tool windows must not close; null while there is
    // none (the start-up sets it).
    static QWidget* mainForm();
    static void setMainForm(QWidget* Aform);
};

} // namespace vx
