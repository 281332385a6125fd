#pragma once

#include "ui/UPanel.h"

#include <atomic>
#include <functional>
#include <thread>

namespace vx {

// One long procedure run on a worker thread. The work reports a stage and a percentage;
// the main thread polls them. Every shared value is a single atomic, so nobody waits on a
// lock, and a poll may see a new stage with the previous percentage once.
class TJob {
public:
    explicit TJob(std::function<void()> Aworker);
    // Asks a running work to stop and waits for its thread.
    ~TJob();
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    void start();
    // Called by the work on its thread.
    void setProgress(int32_t Apercent, int32_t Astage);
    // Asks the work to stop; the work looks at isCancelled and returns early.
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    bool isPrepared() const { return m_isBusy.load(std::memory_order_acquire) == -1; }
    bool isBusy() const { return m_isBusy.load(std::memory_order_acquire) == 0; }
    int32_t getStage() const { return m_stage.load(std::memory_order_relaxed); }
    int32_t getProgress() const { return m_progress.load(std::memory_order_relaxed); }

private:
    std::function<void()> m_procedure;
    // -1 prepared, 0 running, 1 finished.
    std::atomic<int32_t> m_isBusy{-1};
    std::atomic<int32_t> m_stage{0};
    std::atomic<int32_t> m_progress{0};
    std::atomic<bool> m_cancelled{false};
    std::thread m_worker;
};

// A thin bar showing a percentage in the colour of the current stage.
class TProgressBarOwn : public TEmptyPanel {
public:
    explicit TProgressBarOwn(QWidget* Aowner);

    static constexpr TColor unfilledColor = 0x262121;
    static TColor stageColor(int32_t Astage);

    int32_t progress() const { return m_progress; }
    int32_t stage() const { return m_stage; }
    TColor fillColor() const { return m_fill; }
    void setStage(int32_t Astage);
    void setProgress(int32_t Aprogress);
    // Takes the job's stage and percentage; true when the bar changed.
    bool follow(const TJob& Ajob);

protected:
    void Paint() override;

private:
    TColor m_fill;
    int32_t m_progress = 0;
    int32_t m_stage = 0;
};

} // namespace vx
