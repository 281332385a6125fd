#pragma once

// The start window: a borderless picture with a progress bar along its bottom. It can watch a
// job on its worker thread: started by the window's timer, followed by the bar while it runs,
// and the window closes itself once the job is done.

#include <QWidget>

#include <cstdint>
#include <string>

class QEventLoop;
class QLabel;
class QTimer;

namespace vx {

class TJob;
class TProgressBarOwn;

// The picture the desktop program shows while it starts.
inline constexpr const char* SPLASH_PICTURE = "B_SPLASH_VXPM";

class TSplashForm : public QWidget {
public:
    // Arid names the picture resource (cut to 128 characters); Ajob is watched, not owned,
    // and may be null.
    TSplashForm(QWidget* Aowner, const std::string& Arid, TJob* Ajob);
    ~TSplashForm() override;

    // Shows the window and paints it at once, without waiting for the event loop.
    void showupdate();
    // Shows and paints the window, then starts the job.
    void run();
    // Runs the timer and shows the window modally until the timer closes it: at once without
    // a job, else when the job has finished.
    void wait();

    QTimer* CloseTimer;
    TProgressBarOwn* ProgressBar;
    QLabel* i_splash;

    const std::string& resourceId() const { return m_rid; }
    // One step of the close timer.
    void timerStep();

protected:
    void closeEvent(QCloseEvent* Aevent) override;

private:
    std::string m_rid;
    TJob* m_job;
    QEventLoop* m_modalRun = nullptr;
};

} // namespace vx
