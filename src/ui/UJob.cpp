/*
 * Runs a procedure once on its own thread and paints its progress. The work publishes stage and
 * percentage through atomics; follow copies them into the bar, which asks for a repaint only when
 * one of them differs.
 */
#include "ui/UJob.h"

#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

#include <cmath>

namespace vx {

TJob::TJob(std::function<void()> Aworker) : m_procedure(std::move(Aworker)) {}

// cancel only sets a flag, so the join lasts until the procedure returns; a job never started has
// nothing to join.
TJob::~TJob() {
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void TJob::start() {
    if (!isPrepared())
        return;
    // Set before the thread exists; stored afterwards, it could overwrite the 1 of a procedure
    // that had already finished, and the job would look busy for ever.
    m_isBusy.store(0, std::memory_order_release);
    m_worker = std::thread([this] {
        m_procedure();
        m_isBusy.store(1, std::memory_order_release);
    });
}

void TJob::setProgress(int32_t Apercent, int32_t Astage) {
    m_stage.exchange(Astage, std::memory_order_relaxed);
    m_progress.exchange(Apercent, std::memory_order_relaxed);
}

TProgressBarOwn::TProgressBarOwn(QWidget* Aowner) : TEmptyPanel(Aowner), m_fill(schemeAccent) {}

TColor TProgressBarOwn::stageColor(int32_t Astage) {
    switch (Astage) {
    case 1:
        return 0x22CC22;
    case 2:
        return 0xCC22CC;
    case 3:
        return 0x2288CC;
    default:
        return schemeAccent;
    }
}

void TProgressBarOwn::setStage(int32_t Astage) {
    if (Astage == m_stage)
        return;
    m_stage = Astage;
    m_fill = stageColor(Astage);
    update();
}

void TProgressBarOwn::setProgress(int32_t Aprogress) {
    if (Aprogress == m_progress)
        return;
    m_progress = Aprogress;
    update();
}

bool TProgressBarOwn::follow(const TJob& Ajob) {
    const int32_t stage = Ajob.getStage();
    const int32_t progress = Ajob.getProgress();
    if (stage == m_stage && progress == m_progress)
        return false;
    setStage(stage);
    setProgress(progress);
    return true;
}

// With width 101, 100 percent fills columns 0 to 99 and leaves column 100 unfilled.
void TProgressBarOwn::Paint() {
    // Halves go to the even pixel, the default rounding mode.
    const auto filled = static_cast<int32_t>(std::nearbyint((width() - 1) * m_progress / 100.0));
    TCanvasHelper::clear(Canvas(), TRect{0, 0, filled, height()}, m_fill);
    TCanvasHelper::clear(Canvas(), TRect{filled, 0, width(), height()}, unfilledColor);
}

} // namespace vx
