/*
 * Keeps two objects the program has once: a hint label with its closing timer, and a timer that
 * remembers which control holds the hover highlight. Both are created on first use and held
 * through QPointer, so a deleted object reads as null. Taking the highlight runs the previous
 * holder's callback; from then on tick asks the new holder's callback at every interval, and its
 * answer decides whether reset ends the hold.
 */
#include "ui/UHighlightTimerOwn.h"

#include "ui/UUiServices.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>

namespace vx {

namespace {

struct THintState {
    QPointer<QLabel> window;
    QPointer<QTimer> timer;
    // Can still be true after the label was destroyed while visible, so readers test window as
    // well.
    bool shown = false;
};

THintState& hintState() {
    static THintState state;
    return state;
}

QPointer<THighlightTimerOwn>& sharedTimer() {
    static QPointer<THighlightTimerOwn> timer;
    return timer;
}

// No new shared objects once the application object is gone or going.
bool applicationAlive() {
    return qApp != nullptr && !QCoreApplication::closingDown();
}

} // namespace

void THintWindowOwn::showHintWindowOwn(const std::string& Ahint, QPoint Apos) {
    if (!applicationAlive())
        return;
    THintState& state = hintState();
    if (state.window.isNull()) {
        state.window = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        state.window->setAttribute(Qt::WA_ShowWithoutActivating);
        state.window->setMargin(2);
        QObject::connect(qApp, &QObject::destroyed, state.window.data(), &QObject::deleteLater);
        // As a child of the label the timer dies with it, so the null check on window covers both
        // pointers.
        state.timer = new QTimer(state.window);
        state.timer->setSingleShot(true);
        state.timer->setInterval(hideAfterMs);
        QObject::connect(state.timer.data(), &QTimer::timeout, [] { deleteHintWindowOwn(); });
    }
    state.window->setText(QString::fromStdString(Ahint));
    state.window->adjustSize();
    state.window->move(Apos);
    state.window->show();
    state.shown = true;
    // A hint replacing another keeps the countdown that is already running.
    if (!state.timer->isActive())
        state.timer->start();
}

// An area with Left 10 and Bottom 20 puts the corner at client point (18, 21), which is then
// mapped to the screen.
void THintWindowOwn::showHintBelow(const QWidget& Acontrol, const TRect& Aarea, const std::string& Ahint) {
    if (Ahint.empty())
        deleteHintWindowOwn();
    else
        showHintWindowOwn(Ahint, Acontrol.mapToGlobal(QPoint(Aarea.Left + 8, Aarea.Bottom + 1)));
}

void THintWindowOwn::deleteHintWindowOwn() {
    THintState& state = hintState();
    if (state.window.isNull() || !state.shown)
        return;
    state.window->hide();
    // Without the stop, a hint opened shortly afterwards would inherit the old countdown and close
    // early.
    state.timer->stop();
    state.shown = false;
}

std::string THintWindowOwn::shownHint() {
    const THintState& state = hintState();
    return state.shown && !state.window.isNull() ? state.window->text().toStdString() : std::string();
}

std::string hintWithShortCut(const std::string& Ahint, uint16_t Ashortcut) {
    return Ashortcut == 0 ? Ahint : Ahint + " (" + getUiServices().shortCutToText(Ashortcut) + ")";
}

THighlightTimerOwn::THighlightTimerOwn(QObject* Aowner) : QTimer(Aowner) {
    setInterval(intervalMs);
    connect(this, &QTimer::timeout, this, &THighlightTimerOwn::tick);
}

THighlightTimerOwn* THighlightTimerOwn::instance() {
    return applicationAlive() ? sharedTimer().data() : nullptr;
}

QObject* THighlightTimerOwn::timerControl() {
    THighlightTimerOwn* timer = instance();
    return timer != nullptr ? timer->m_timerControl : nullptr;
}

void THighlightTimerOwn::setTimerControl(QObject* AtimerControl,
                                         THighlightTimerOnnDeselectFunc AdeselectFunc) {
    if (!applicationAlive())
        return;
    if (sharedTimer().isNull())
        sharedTimer() = new THighlightTimerOwn(qApp);
    THighlightTimerOwn& timer = *sharedTimer();
    // When the current holder calls again, its first callback stays, AdeselectFunc is dropped and
    // only the interval starts anew.
    if (AtimerControl != timer.m_timerControl) {
        timer.stop();
        if (timer.m_timerDeselect) {
            // The previous holder drops its highlight; what it answers does not matter.
            QObject* source = nullptr;
            bool resetIt = true;
            timer.m_timerDeselect(source, resetIt);
        }
        timer.m_timerControl = AtimerControl;
        timer.m_timerDeselect = std::move(AdeselectFunc);
    }
    timer.start();
}

void THighlightTimerOwn::holdHighlight(QWidget* Acontrol, std::function<bool(QPoint)> AisOver,
                                       std::function<void()> Adrop) {
    // Acontrol is captured as a bare pointer, so a control has to call reset before it is
    // destroyed.
    setTimerControl(Acontrol, [Acontrol, AisOver = std::move(AisOver),
                               Adrop = std::move(Adrop)](QObject*& Asource, bool& Areset) {
        Asource = Acontrol;
        if (!AisOver(Acontrol->mapFromGlobal(QCursor::pos()))) {
            Adrop();
            Areset = true;
        }
    });
}

void THighlightTimerOwn::reset(QObject* AtimerControl) {
    THighlightTimerOwn* timer = instance();
    // A control that has already lost the highlight may still call this; the mismatch keeps it
    // from ending the new holder's hold.
    if (timer == nullptr || AtimerControl != timer->m_timerControl)
        return;
    timer->stop();
    timer->m_timerControl = nullptr;
    timer->m_timerDeselect = nullptr;
}

void THighlightTimerOwn::tick() {
    if (!m_timerDeselect)
        return;
    QObject* source = nullptr;
    bool resetIt = false;
    m_timerDeselect(source, resetIt);
    // Runs after the callback has returned, because reset empties the std::function that holds it.
    // A source left null does not match a holding control, so the hold would go on.
    if (resetIt)
        reset(source);
}

} // namespace vx
