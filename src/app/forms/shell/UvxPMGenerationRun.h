#pragma once

// The main window's generation of the viewer data.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace vx {

class TIdleRunner;
class TvxProjectMakerForm;

class TvxPMGenerationRun {
public:
    // The window whose parts follow a run, and its runner of idle work, held during one.
    TvxPMGenerationRun(TvxProjectMakerForm& Aform, TIdleRunner& Aidle);

    // Writes the viewer data of the project after asking. The generator runs as a job on a
    // worker thread while the window stays live but disabled: the map and the status line
    // follow it, and Escape held in the window stops it. Then the error list (when there is
    // one) and the generated model are shown, or the failure.
    void generate();
    bool generating() const { return m_generating; }
    // Keeps a status text reported from another thread, the last one of each entry, until
    // the window's thread shows it (showReportedStatus).
    void reportStatus(const std::string& Astr, int32_t Aindex);
    void showReportedStatus();

private:
    TvxProjectMakerForm* m_form;
    TIdleRunner* m_idle;
    bool m_generating = false;
    // The control that had the keys when the run started; disabling the window moves them
    // elsewhere (into the search field), where the menu's shortcuts no longer reach.
    QPointer<QWidget> m_focus;
    std::mutex m_reportedLock;
    std::map<int32_t, std::string> m_reported;

    // Disables or enables the window's controls for a run, with the busy cursor.
    void setGenerating(bool Arunning);
    // One step of the run's timer on the window's thread: shows the texts reported meanwhile,
    // repaints the map and the status.
    void generateProgress();
};

} // namespace vx
