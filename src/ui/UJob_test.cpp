/*
 * Tests that a job reports its state, stage and percentage across threads, that cancelling ends
 * its work, and that the bar paints the matching width and colour. The main thread and the work
 * take turns through atomics and poll with a time limit, so a wait that is never satisfied ends as
 * a failed assertion.
 */
#include "ui/UJob.h"

#include "ui/UPalette.h"

#include "TestSupport.h"

#include <chrono>
#include <thread>

namespace vx {
namespace {

// Polls Acondition as the main thread does, for at most ten seconds.
bool pollUntil(const std::function<bool()>& Acondition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Acondition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TColor pixel(const QImage& Aimage, int Ax) {
    return fromQColor(Aimage.pixelColor(Ax, 1));
}

TEST(Job, NeverStartedJobStaysPreparedAndItsWorkNeverRuns) {
    std::atomic<bool> ran{false};
    {
        // The inner scope destroys the job before ran is checked, so the destructor is covered
        // too.
        TJob job([&] { ran = true; });
        EXPECT_TRUE(job.isPrepared());
        EXPECT_FALSE(job.isBusy());
        EXPECT_EQ(job.getStage(), 0);
        EXPECT_EQ(job.getProgress(), 0);
    }
    EXPECT_FALSE(ran);
}

TEST(Job, StagesAndPercentagesReachTheBarAndTheJobFinishes) {
    initColors(true);
    std::atomic<int> step{0};
    TJob* self = nullptr;
    TJob job([&] {
        // self is assigned before start creates the thread, so the work can use it here. Waiting
        // for step keeps each report in place until the main thread has checked it.
        self->setProgress(40, 1);
        pollUntil([&] { return step.load() == 1; });
        self->setProgress(75, 2);
        pollUntil([&] { return step.load() == 2; });
    });
    self = &job;
    TProgressBarOwn bar(nullptr);
    bar.resize(101, 4);
    job.start();
    EXPECT_FALSE(job.isPrepared());

    ASSERT_TRUE(pollUntil([&] { return job.getProgress() == 40; }));
    EXPECT_TRUE(job.isBusy());
    EXPECT_TRUE(bar.follow(job));
    EXPECT_FALSE(bar.follow(job));
    QImage image = bar.grab().toImage();
    // 40 percent of 101 - 1 is 40, so columns 0 to 39 are filled and 40 is the first unfilled one.
    EXPECT_EQ(pixel(image, 39), 0x22CC22);
    EXPECT_EQ(pixel(image, 40), TProgressBarOwn::unfilledColor);

    step = 1;
    ASSERT_TRUE(pollUntil([&] { return job.getProgress() == 75; }));
    bar.follow(job);
    EXPECT_EQ(bar.stage(), 2);
    image = bar.grab().toImage();
    EXPECT_EQ(pixel(image, 74), 0xCC22CC);
    EXPECT_EQ(pixel(image, 75), TProgressBarOwn::unfilledColor);

    step = 2;
    ASSERT_TRUE(pollUntil([&] { return !job.isBusy(); }));
    EXPECT_FALSE(job.isPrepared());
}

TEST(Job, CancellingEndsTheWork) {
    std::atomic<int> rounds{0};
    std::atomic<bool> ended{false};
    std::unique_ptr<TJob> job;
    // The lambda captures the pointer by reference and reads it only after start, when job has
    // already been assigned.
    job = std::make_unique<TJob>([&] {
        while (!job->isCancelled()) {
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ended = true;
    });
    job->start();
    ASSERT_TRUE(pollUntil([&] { return rounds.load() > 2; }));
    EXPECT_TRUE(job->isBusy());
    job->cancel();
    ASSERT_TRUE(pollUntil([&] { return !job->isBusy(); }));
    EXPECT_TRUE(ended);
    // The work has returned by now, so it no longer reads job while reset clears it.
    job.reset();
}

TEST(ProgressBar, FillAndStageColours) {
    initColors(true);
    TProgressBarOwn bar(nullptr);
    bar.resize(101, 4);
    QImage image = bar.grab().toImage();
    EXPECT_EQ(pixel(image, 0), TProgressBarOwn::unfilledColor);

    bar.setProgress(100);
    image = bar.grab().toImage();
    EXPECT_EQ(pixel(image, 99), schemeAccent);
    EXPECT_EQ(pixel(image, 100), TProgressBarOwn::unfilledColor);

    // (Width - 1) * percent / 100 with halves to the even pixel: 2.5 gives 2, 3.5 gives 4.
    bar.resize(6, 4);
    bar.setProgress(50);
    image = bar.grab().toImage();
    EXPECT_EQ(pixel(image, 1), schemeAccent);
    EXPECT_EQ(pixel(image, 2), TProgressBarOwn::unfilledColor);
    bar.resize(8, 4);
    image = bar.grab().toImage();
    EXPECT_EQ(pixel(image, 3), schemeAccent);
    EXPECT_EQ(pixel(image, 4), TProgressBarOwn::unfilledColor);

    // Coming after 4, stage 0 is a real change; in first place it would equal the bar's initial
    // stage and setStage would return early.
    for (const auto& [stage, colour] :
         {std::pair{1, 0x22CC22}, std::pair{2, 0xCC22CC}, std::pair{3, 0x2288CC}, std::pair{4, schemeAccent},
          std::pair{0, schemeAccent}}) {
        bar.setStage(stage);
        EXPECT_EQ(bar.fillColor(), colour) << stage;
    }
}

} // namespace
} // namespace vx
