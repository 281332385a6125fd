/*
 * Sets up the application object for widget tests and drives widgets as a user would, with keys,
 * clicks and answers to modal windows. A global gtest environment, registered before main, makes
 * the application ahead of the first test and removes it after the last. Modal windows block their
 * caller, so they are answered from a timer that fires inside their own event loop, with time
 * limits that end or fail a stuck test.
 */
#include "UiTestSupport.h"

#include "TestSupport.h"
#include "ui/UPalette.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace vx::uitest {
namespace {

// Every widget test runs headless: the offscreen platform is chosen before the one
// application object of the test program is made, with a fixed system face colour.
class TUiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "vx_ui_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        // The system face pinned to the grey the palette's reference values assume.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, QColor(240, 240, 240));
        QApplication::setPalette(palette);
        initColors(true);
    }
    // Destroys the application here, while the program is still running normally, and not during
    // static destruction.
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

// The variable exists for its initialiser, which registers the environment before main runs. gtest
// owns the object and deletes it.
[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new TUiTestEnvironment);

// typeid of a reference to a polymorphic object gives its actual class, so the message names the
// real window and not QWidget.
std::string describe(const QWidget& Awindow) {
    return std::string(typeid(Awindow).name()) + " \"" + Awindow.windowTitle().toStdString() + "\"";
}

// Ends the modal run of Awindow the way its user could: a dialog is rejected, a form closed.
void closeModal(QWidget& Awindow) {
    if (auto* dialog = qobject_cast<QDialog*>(&Awindow))
        dialog->reject();
    else
        Awindow.close();
}

} // namespace

void typeKeys(const std::string& Ascript, int Adelay) {
    const QString script = QString::fromStdString(Ascript);
    for (qsizetype i = 0; i < script.size(); ++i) {
        // Looked up again for each key, since the one before may have moved the focus or closed an
        // editor.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            ADD_FAILURE() << "no widget has the focus for key " << i << " of \"" << Ascript << "\"";
            return;
        }
        if (script[i] != '{') {
            QTest::keyClick(target, script[i].toLatin1(), Qt::NoModifier, Adelay);
            continue;
        }
        // For "{ctrl+a}" at i = 0 the brace is at 7 and the name is the 6 characters between.
        // Moving i to the closing brace lets the loop carry on behind it.
        const qsizetype end = script.indexOf('}', i);
        QString name = script.mid(i + 1, end - i - 1);
        i = end;
        if (name.compare("enter", Qt::CaseInsensitive) == 0)
            name = "Return";
        const QKeySequence sequence(name);
        if (sequence.isEmpty()) {
            ADD_FAILURE() << "unknown key {" << name.toStdString() << "}";
            return;
        }
        // Sends only the first combination, so a name holding several in sequence is cut to one.
        const QKeyCombination key = sequence[0];
        QTest::keyClick(target, key.key(), key.keyboardModifiers(), Adelay);
    }
}

void typeIntoRow(TParamViewOwn& Agrid, TParamViewEntry& Arow, const std::string& Ascript) {
    Agrid.setSelected(&Arow, false, false);
    Agrid.showSelected();
    // A paint takes the scrolled position, from which the row's top is counted.
    grabbed(Agrid);
    QApplication::processEvents();
    // 20 pixels right of the split lands in the value column, and half a line below the row's top
    // lands in the row's middle.
    click(&Agrid, QPoint(Agrid.split() + 20, Agrid.getEntryTop(&Arow) + Agrid.lineheight() / 2));
    typeKeys(Ascript);
}

void answerModalWindows(const std::function<bool(QWidget&)>& Aexpected,
                        const std::vector<std::function<void(QWidget&)>>& Ascripts,
                        const std::function<void()>& Arun, std::chrono::milliseconds Alimit) {
    QElapsedTimer clock;
    clock.start();
    // A QPointer becomes null when the window is deleted, so a later window at the same address
    // still counts as new.
    QPointer<QWidget> answered;
    size_t scripted = 0;
    bool unexpected = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            // The limit on waiting applies only before the first answer. Arun cannot be
            // interrupted from here, so the program ends.
            if (scripted == 0 && clock.elapsed() > Alimit.count()) {
                std::fprintf(stderr, "no modal window opened while the call ran\n");
                test::failBlockedCall(Alimit.count());
            }
            return;
        }
        if (modal != answered && scripted < Ascripts.size() && Aexpected(*modal)) {
            // Recorded before the script runs: a script that processes events lets this timer fire
            // again, and the window must then be seen as already answered. The script count also
            // advances before the call, so a window opened from within a script gets the next one.
            answered = modal;
            clock.restart();
            Ascripts[scripted++](*modal);
            return;
        }
        if (modal != answered) {
            ADD_FAILURE() << "an unexpected modal window opened: " << describe(*modal);
            // Holds back the count failures after Arun, which would only repeat this one.
            unexpected = true;
            closeModal(*modal);
        } else if (clock.elapsed() > Alimit.count()) {
            ADD_FAILURE() << "the answered modal window is still open: " << describe(*modal);
            closeModal(*modal);
            // If the window refuses to close, the next failure comes after another full limit and
            // not at the next 5 ms tick.
            clock.restart();
        }
    });
    poll.start();
    Arun();
    poll.stop();
    // Reached only once Arun has returned; catches calls that opened no window, or fewer than
    // there are scripts.
    if (scripted == 0 && !unexpected)
        ADD_FAILURE() << "the expected modal window never opened";
    else if (scripted < Ascripts.size() && !unexpected)
        ADD_FAILURE() << "only " << scripted << " of the " << Ascripts.size()
                      << " expected modal windows opened";
}

void answerModalWindow(const std::function<bool(QWidget&)>& Aexpected,
                       const std::function<void(QWidget&)>& Ascript, const std::function<void()>& Arun,
                       std::chrono::milliseconds Alimit) {
    answerModalWindows(Aexpected, {Ascript}, Arun, Alimit);
}

} // namespace vx::uitest
