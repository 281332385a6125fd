#include "app/forms/shell/USplashForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "ui/UJob.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vx;

namespace {

// Gives every picture as 304 x 206 and records the names asked for.
class TPictureServices final : public test::TTextTableUiServices {
public:
    std::vector<std::string> asked;
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        asked.push_back(Aname);
        // One pixel wider than the window's fallback of 303 x 206, so a size check can tell the
        // two apart.
        Abitmap = QImage(304, 206, QImage::Format_RGB32);
        Abitmap.fill(QColor(30, 60, 100));
        return true;
    }
};

// Counts the paint events of a window.
class TPaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* Aevent) override {
        if (Aevent->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the window still paints itself while it is being counted.
        return false;
    }
};

class SplashFormTest : public test::TDialogTest {
protected:
    TPictureServices m_pictures;
    // Declared after m_pictures, so it is destroyed first and does not outlive the object it
    // points to.
    uitest::TScopedUiServices m_scopedPictures{&m_pictures};

    // Runs wait() with a guard that closes the window after Alimit, so a fault cannot hang
    // the test; gives the time wait() took and whether the guard had to act.
    static std::pair<std::chrono::milliseconds, bool> timedWait(TSplashForm& Aform,
                                                                std::chrono::milliseconds Alimit) {
        bool guarded = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            guarded = true;
            Aform.close();
        });
        // The guard can fire although wait() blocks, because wait() runs an event loop on this
        // same thread.
        guard.start(Alimit);
        const auto start = std::chrono::steady_clock::now();
        Aform.wait();
        return {
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start),
            guarded};
    }
};

TEST_F(SplashFormTest, TakesThePicturesSizeAndPutsTheBarAlongTheBottom) {
    // 130 characters of two bytes each; the id keeps 128 of them, whole.
    std::string id;
    for (int i = 0; i < 130; ++i)
        id += "\xC3\xA4";
    TSplashForm form(nullptr, id, nullptr);
    // 128 characters of two bytes make 256 bytes. A cut that counted bytes would keep only 64
    // characters.
    EXPECT_EQ(form.resourceId(), id.substr(0, 256));
    EXPECT_EQ(m_pictures.asked, std::vector<std::string>{id.substr(0, 256)});
    EXPECT_EQ(form.size(), QSize(304, 206));
    EXPECT_EQ(form.ProgressBar->geometry(),
              QRect(0, 206 - TForm_::apGetDPIScaled(8), 304, TForm_::apGetDPIScaled(8)));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // showupdate paints before any event loop runs.
    TPaintCounter counter;
    form.installEventFilter(&counter);
    form.showupdate();
    EXPECT_TRUE(form.isVisible());
    EXPECT_GE(counter.paints, 1);
}

TEST_F(SplashFormTest, WaitWithoutAJobClosesAtTheFirstTimerStep) {
    TSplashForm form(nullptr, SPLASH_PICTURE, nullptr);
    const auto [took, guarded] = timedWait(form, std::chrono::seconds(5));
    EXPECT_FALSE(guarded);
    // The timer step is 100 ms, but Qt's default coarse timers may fire up to 5 % early, hence the
    // lower bound of 90.
    EXPECT_GE(took.count(), 90);
    EXPECT_LT(took.count(), 2000);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SplashFormTest, WaitStartsAPreparedJobFollowsItAndClosesWhenItIsDone) {
    std::atomic<bool> ran{false};
    TJob* self = nullptr;
    TJob job([&] {
        // Reports 10, 40, 70 and 100 and sleeps 120 ms after each. That is longer than the
        // window's 100 ms step, so the timer gets to see the job at work.
        for (int percent = 10; percent <= 100; percent += 30) {
            self->setProgress(percent, 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        ran = true;
    });
    // The job's function needs the job itself, which does not exist yet when the lambda is
    // written. It captures the pointer by reference, and the pointer must be set before the job
    // starts.
    self = &job;
    TSplashForm form(nullptr, SPLASH_PICTURE, &job);
    const auto [took, guarded] = timedWait(form, std::chrono::seconds(10));
    EXPECT_FALSE(guarded);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(job.isPrepared());
    EXPECT_FALSE(job.isBusy());
    // The bar followed the job while it ran.
    EXPECT_EQ(form.ProgressBar->stage(), 2);
    // Only a lower bound: the job may end between two timer steps, so the bar need not have seen
    // the last value.
    EXPECT_GE(form.ProgressBar->progress(), 10);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SplashFormTest, RepaintsOnlyWhenTheJobsStageOrProgressChanged) {
    std::atomic<bool> release{false};
    TJob* self = nullptr;
    TJob job([&] {
        self->setProgress(40, 1);
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    self = &job;
    TSplashForm form(nullptr, SPLASH_PICTURE, &job);
    form.showupdate();
    TPaintCounter counter;
    form.installEventFilter(&counter);
    form.timerStep(); // starts the job
    ASSERT_FALSE(job.isPrepared());
    // The worker sets its progress at a moment of its own; stepping earlier could follow the job
    // before it reached 40 and spoil the paint count.
    while (job.getProgress() != 40)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    form.timerStep();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(form.ProgressBar->progress(), 40);
    form.timerStep();
    form.timerStep();
    EXPECT_EQ(counter.paints, 1) << "unchanged progress repainted";
    // Set from the test's thread while the worker only spins on release, so nothing else changes
    // the progress.
    job.setProgress(60, 1);
    form.timerStep();
    EXPECT_EQ(counter.paints, 2);
    EXPECT_TRUE(form.isVisible());
    release = true;
    // The step closes the window only when the job is no longer busy, so the worker has to be done
    // first.
    while (job.isBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    form.timerStep();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
