/*
 * Shows a borderless start picture with a progress bar and ties its closing to a job. wait() runs
 * a local event loop in which a timer calls timerStep(): a prepared job is started, a busy one is
 * followed by the bar, and otherwise the window closes, which ends the loop. run() instead shows
 * the window and starts the job at once, without the timer.
 */
#include "app/forms/shell/USplashForm.h"

#include "core/UStrUtils.h"
#include "ui/UForm.h"
#include "ui/UJob.h"
#include "ui/UUiServices.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace vx {

namespace {

constexpr size_t kMaxResourceId = 128;
constexpr int kTimerStepMs = 100;
constexpr int kBarHeight = 8;

} // namespace

TSplashForm::TSplashForm(QWidget* Aowner, const std::string& Arid, TJob* Ajob)
    : QWidget(Aowner, Qt::SplashScreen | Qt::FramelessWindowHint), m_rid(cutCharacters(Arid, kMaxResourceId)),
      m_job(Ajob) {
    setObjectName("SplashForm");
    if (Aowner)
        setWindowIcon(Aowner->windowIcon());
    i_splash = new QLabel(this);
    i_splash->setObjectName("i_splash");
    QImage picture;
    if (getUiServices().getBmp(m_rid, picture) && !picture.isNull()) {
        i_splash->setPixmap(QPixmap::fromImage(picture));
        setFixedSize(picture.size());
    } else {
        // Size used when the picture is not available, so the window and its bar still have room.
        setFixedSize(303, 206);
    }
    i_splash->setGeometry(rect());
    const int barHeight = TForm_::apGetDPIScaled(kBarHeight);
    ProgressBar = new TProgressBarOwn(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(0, height() - barHeight, width(), barHeight);
    ProgressBar->show();
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(kTimerStepMs);
    QObject::connect(CloseTimer, &QTimer::timeout, this, [this] { timerStep(); });
    // Puts the window's middle on the screen's. On a 1920 x 1080 screen at the origin with the 303
    // x 206 window, (959, 539) - (151, 102) gives (808, 437).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TSplashForm::~TSplashForm() = default;

void TSplashForm::showupdate() {
    show();
    repaint();
}

void TSplashForm::run() {
    showupdate();
    if (m_job)
        m_job->start();
}

void TSplashForm::wait() {
    CloseTimer->start();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_modalRun = &loop;
    show();
    loop.exec();
    // The loop is a local object; clearing the pointer keeps a later close from calling quit() on
    // a dead loop.
    m_modalRun = nullptr;
    CloseTimer->stop();
}

void TSplashForm::timerStep() {
    if (m_job && m_job->isPrepared()) {
        m_job->start();
        return;
    }
    if (m_job && m_job->isBusy()) {
        // Repaints only if the bar reports a change, not at every 100 ms step.
        if (ProgressBar->follow(*m_job)) {
            ProgressBar->setVisible(true);
            repaint();
        }
        return;
    }
    close();
}

void TSplashForm::closeEvent(QCloseEvent* Aevent) {
    Aevent->accept();
    if (m_modalRun)
        m_modalRun->quit();
}

} // namespace vx
