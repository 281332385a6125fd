#include "app/forms/shell/UvxPMGenerationRun.h"

#include "app/UStartup.h"
#include "app/forms/UIdleRunner.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMPreviewForm.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "forms/resources/UProcessLogDBView.h"
#include "project/UvxPMGenerate.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UJob.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPages.h"
#include "ui/UStatusBarViewOwn.h"
#include "ui/paramview/UEditorForm.h"

#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <optional>

namespace vx {

namespace {

// How often the map and the status line follow a running generation.
constexpr int GENERATE_TICK_MS = 100;

} // namespace

TvxPMGenerationRun::TvxPMGenerationRun(TvxProjectMakerForm& Aform, TIdleRunner& Aidle)
    : m_form(&Aform), m_idle(&Aidle) {}

void TvxPMGenerationRun::generate() {
    TvxPMProject* current = mapProject();
    if (!current || m_generating ||
        showMessageDialog(m_form, resourceText(TEXT_MAIN_ASK_GENERATE), 5) != mrYes)
        return;
    setGenerating(true);
    // The run's lines also go into the process log file beside its outputs, as the console's
    // export writes it; the file is written once the run is over.
    std::optional<TRunLogFile> runLog(std::in_place, current->getResman().getWriter().path());
    m_form->checkSectors();
    const int32_t logged = m_form->loggedLines();
    TvxPMGenerateResult result = TvxPMGenerateResult::done;
    bool done = false;
    {
        QEventLoop loop;
        // The generator runs beside the event loop; its cancel flag follows Escape through the
        // key state, which the window's key handling keeps up to date meanwhile.
        TJob job([&] {
            done = current->generate(
                [&job](int32_t Astage, int32_t Apercent) { job.setProgress(Apercent, Astage); },
                TThreadOwn::create<TCancelThread>(), &result);
        });
        // The timer also sees the end of the run: nothing crosses to this thread through Qt's
        // event queue (see frmStatusMessage).
        QTimer timer;
        timer.setInterval(GENERATE_TICK_MS);
        QObject::connect(&timer, &QTimer::timeout, m_form, [&] {
            generateProgress();
            if (!job.isBusy())
                loop.quit();
        });
        job.start();
        timer.start();
        loop.exec();
    }
    runLog.reset();
    showReportedStatus();
    if (done) {
        const std::string errors = current->getResman().getWriter().getResErrFilename();
        std::error_code error;
        if (std::filesystem::is_regular_file(errors, error))
            showFileInEditor(m_form, errors, true, DECODING_CODEPAGE);
        TvxPMPreviewForm preview(m_form, current);
        preview.setModel();
        preview.ShowModal();
    } else {
        // The tree's red entry of an unreadable source is selected, so the user sees which.
        std::string reason;
        if (TvxPMObjectBIM* unreadable =
                result == TvxPMGenerateResult::inputFailed ? current->findUnreadableInput(reason) : nullptr)
            m_form->selectObject(*unreadable);
        if (const std::vector<std::string> errors = m_form->errorsSince(logged);
            reason.empty() && !errors.empty())
            reason = errors.front();
        showMessageDialog(m_form,
                          resourceText(TEXT_MAIN_GENERATE_FAILED) + (reason.empty() ? "" : "\n" + reason), 1);
    }
    setGenerating(false);
    m_form->updateCommands();
}

void TvxPMGenerationRun::setGenerating(bool Arunning) {
    m_generating = Arunning;
    // The window's own focus child, also while a question it asked still holds the keys.
    if (Arunning)
        m_focus = m_form->focusWidget();
    m_form->setControlsEnabled(!Arunning);
    // The form's switch leaves its splitters alone, and the tree, the map and the log sit in them.
    for (QWidget* part : {static_cast<QWidget*>(m_form->Pleft), static_cast<QWidget*>(m_form->Pview),
                          static_cast<QWidget*>(m_form->Plog)})
        part->setEnabled(!Arunning);
    // Nothing else starts a run of its own (contracts, lazy work) while this one goes on.
    m_idle->hold(Arunning);
    // The generator changes the sectors from its own thread: the map keeps its picture and
    // reads none of them until the run is over.
    m_form->painter()->freeze(Arunning);
    if (!Arunning && m_focus)
        m_focus->setFocus();
}

void TvxPMGenerationRun::generateProgress() {
    showReportedStatus();
    m_form->painter()->repaint();
    m_form->statbar->repaint();
}

void TvxPMGenerationRun::reportStatus(const std::string& Astr, int32_t Aindex) {
    std::lock_guard guard(m_reportedLock);
    m_reported[Aindex] = Astr;
}

void TvxPMGenerationRun::showReportedStatus() {
    std::map<int32_t, std::string> reported;
    {
        std::lock_guard guard(m_reportedLock);
        reported.swap(m_reported);
    }
    for (const auto& [index, text] : reported)
        m_form->frmStatusMessage(text, index);
}

} // namespace vx
