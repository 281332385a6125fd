#pragma once

// Helpers the widget tests share: sending mouse events, reading painted pixels, answering
// modal windows without ever waiting on one, and installing scripted services for one scope.
// Linking this library also gives the test program its headless application object.

#include <gtest/gtest.h>

#include "RecordingProcessLog.h"

#include "ui/UCommonDialogs.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UUiServices.h"
#include "ui/canvas/UCanvas.h"
#include "ui/paramview/UParamViewOwn.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace vx::uitest {

// A move carries no button; a press or release is of the left button, with Abuttons held
// afterwards.
inline void mouse(QWidget* Awidget, QEvent::Type Atype, QPoint Aat, Qt::MouseButtons Abuttons) {
    const Qt::MouseButton button = Atype == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Atype, QPointF(Aat), QPointF(Awidget->mapToGlobal(Aat)), button, Abuttons,
                      Qt::NoModifier);
    QApplication::sendEvent(Awidget, &event);
}

inline void click(QWidget* Awidget, QPoint Aat) {
    mouse(Awidget, QEvent::MouseButtonPress, Aat, Qt::LeftButton);
    mouse(Awidget, QEvent::MouseButtonRelease, Aat, Qt::NoButton);
}

inline void leave(QWidget* Awidget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(Awidget, &event);
}

inline QImage grabbed(QWidget& Awidget) {
    return Awidget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The shortcut Ctrl + Akey.
constexpr TShortCut ctrl(char Akey) {
    return static_cast<TShortCut>(0x4000 + Akey);
}

// A 16-pixel symbol for image lists: a transparent frame around a square of Acolor.
inline QImage symbol(QColor Acolor) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x)
            image.setPixelColor(x, y, Acolor);
    return image;
}

// Shows the window and makes it the active one, as the shortcut dispatch needs; false when
// the platform did not activate it.
inline bool showActive(QWidget& Awindow) {
    Awindow.show();
    Awindow.activateWindow();
    QApplication::setActiveWindow(&Awindow);
    QApplication::processEvents();
    return Awindow.isActiveWindow();
}

// Presses Ctrl + Akey (a capital letter) in Awindow, as a user would.
inline void pressCtrl(QWidget& Awindow, char Akey) {
    const char text[2] = {static_cast<char>(Akey - 'A' + 'a'), 0};
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (Akey - 'A'), Qt::ControlModifier, text);
    QApplication::sendEvent(&Awindow, &key);
}

// A bar takes a shortcut only while it is enabled and shown; Abar answers Ashortcut
// otherwise. Leaves the bar enabled and shown.
template <typename TBar>
void expectShortcutOnlyWhileEnabledAndShown(TBar& Abar, TShortCut Ashortcut) {
    Abar.setEnabled(false);
    EXPECT_FALSE(Abar.isShortCut(Ashortcut)) << "disabled";
    Abar.setEnabled(true);
    Abar.hide();
    EXPECT_FALSE(Abar.isShortCut(Ashortcut)) << "hidden";
    Abar.show();
}

inline TColor pixel(const QImage& Aimage, int Ax, int Ay) {
    return fromQColor(Aimage.pixelColor(Ax, Ay));
}

// The middle of the Aindex-th visible item (0-based) of a pulldown that is not scrolled and
// has no gaps above that item.
inline QPoint itemCentre(const TMenuPullDownViewOwn& Apulldown, int32_t Aindex) {
    return QPoint(Apulldown.width() / 2, 2 * pulldownLineGap +
                                             Aindex * (Apulldown.lineHeight() + pulldownLineGap) +
                                             Apulldown.lineHeight() / 2);
}

// Runs Arun, which opens a modal window, and hands that window to Ascript once it is up, from
// a timer of the modal loop. The wait is guarded, so a faulty test fails instead of hanging:
// - a modal window that Aexpected refuses fails the test and is closed at once;
// - a window Ascript left open fails the test and is closed Alimit after it was answered;
// - no modal window at all within Alimit while Arun still runs ends the test program with a
//   failure, as nothing could end Arun;
// - Arun returning without the expected window having come fails the test (unless an
//   unexpected one was reported already).
void answerModalWindow(const std::function<bool(QWidget&)>& Aexpected,
                       const std::function<void(QWidget&)>& Ascript, const std::function<void()>& Arun,
                       std::chrono::milliseconds Alimit = std::chrono::seconds(5));

// The same for several modal windows that Arun opens one after the other: each is handed to
// the next of Ascripts; fewer windows than scripts fail the test. A window counts as new when
// it is not the one answered last, so one form run twice in a row needs two calls.
void answerModalWindows(const std::function<bool(QWidget&)>& Aexpected,
                        const std::vector<std::function<void(QWidget&)>>& Ascripts,
                        const std::function<void()>& Arun,
                        std::chrono::milliseconds Alimit = std::chrono::seconds(5));

// answerModalWindow for a window of class TDialog.
template <class TDialog>
void answerModal(const std::function<void(TDialog&)>& Ascript, const std::function<void()>& Arun,
                 std::chrono::milliseconds Alimit = std::chrono::seconds(5)) {
    answerModalWindow([](QWidget& Awindow) { return dynamic_cast<TDialog*>(&Awindow) != nullptr; },
                      [&Ascript](QWidget& Awindow) { Ascript(dynamic_cast<TDialog&>(Awindow)); }, Arun,
                      Alimit);
}

// answerModalWindows for windows of class TDialog.
template <class TDialog>
void answerModals(const std::vector<std::function<void(TDialog&)>>& Ascripts,
                  const std::function<void()>& Arun,
                  std::chrono::milliseconds Alimit = std::chrono::seconds(5)) {
    std::vector<std::function<void(QWidget&)>> scripts;
    for (const std::function<void(TDialog&)>& script : Ascripts)
        scripts.push_back([&script](QWidget& Awindow) { script(dynamic_cast<TDialog&>(Awindow)); });
    answerModalWindows([](QWidget& Awindow) { return dynamic_cast<TDialog*>(&Awindow) != nullptr; }, scripts,
                       Arun, Alimit);
}

// Installs a service with its install function for one scope and puts the previous one back
// when the scope ends, also when a failed assertion ends the test early.
template <class TInterface, TInterface* (*Ainstall)(TInterface*)>
class TScopedService {
public:
    explicit TScopedService(TInterface* Aservice) : m_previous(Ainstall(Aservice)) {}
    ~TScopedService() { Ainstall(m_previous); }
    TScopedService(const TScopedService&) = delete;
    TScopedService& operator=(const TScopedService&) = delete;

private:
    TInterface* m_previous;
};

using TScopedUiServices = TScopedService<TUiServicesInterface, &setUiServices>;

// Interface services that answer a text key with the key itself and keep what is written to
// the process log.
class TLoggingUiServices final : public TUiServicesInterface {
public:
    test::TRecordingProcessLog log;
    std::string getString(const std::string& Akey) override { return Akey; }
    TProcessLogInterface* getProcessLog() override { return &log; }
    bool getBmp(const std::string&, QImage&) override { return false; }
    std::string shortCutToText(uint16_t) override { return {}; }
    void openHelp() override {}
};
using TScopedDialogService = TScopedService<TDialogServiceInterface, &setDialogService>;
using TScopedCommonDialogService = TScopedService<TCommonDialogServiceInterface, &setCommonDialogService>;

// Types Ascript at a person's pace (Adelay milliseconds before each key, with the events
// processed meanwhile) into whichever widget has the focus at that key, as a keyboard does:
// characters as they are, named keys in braces: "{ctrl+a}30{enter}". The names are those of
// QKeySequence ("Backspace", "Del", "Home", "F4", "Esc", ...), with "enter" for Return.
void typeKeys(const std::string& Ascript, int Adelay = 20);

// Brings Arow of Agrid into view, clicks its value as a user does to edit it and types Ascript.
void typeIntoRow(TParamViewOwn& Agrid, TParamViewEntry& Arow, const std::string& Ascript);

// Whether Arun opened a modal window; one that opens is closed at once, so a wrong dialog
// fails the test instead of waiting for an answer.
inline bool opensModal(const std::function<void()>& Arun) {
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    closer.start(20);
    Arun();
    return opened;
}

} // namespace vx::uitest
