#pragma once

// The console's window on a display: the program's process log above one status line, and an
// icon in the notification area whose menu shows the window, opens the batch editor or ends
// the program. While it lives the project and its contract service are set up, and its idle
// handler serves contracts.

#include "app/UStartup.h"
#include "app/forms/UIdleRunner.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "ui/UFormIni.h"

#include <functional>
#include <memory>

class QAction;
class QEventLoop;
class QMenu;
class QSystemTrayIcon;

namespace vx {

class TProcessLogDBView;
class TProcessLogStringsDBView;
class TStatusBarViewOwn;

// The bitmap of the program's icon, shown in the notification area.
inline constexpr const char* CONSOLE_ICON_BITMAP = "B_VXPMCONSOLE";

// Opens the batch editor with Aowner as the owner of its dialogs.
using TvxPMBatcherOpen = std::function<void(TFormIni* Aowner)>;

class TvxPMConsoleForm : public TFormIni, public TApplicationStatusTarget, public TConsoleWindowInterface {
public:
    // Sets up the project and makes the log the program's process log. AtrayArea tells
    // whether the desktop has a notification area: with one the window starts hidden behind
    // its icon, without one it starts minimised, so that it can always be reached.
    TvxPMConsoleForm(QWidget* Aowner, bool AtrayArea);
    // Ends the project, keeps the form's state and takes the process log away.
    ~TvxPMConsoleForm() override;

    TProcessLogDBView* LogProcessView;
    TStatusBarViewOwn* statbar;
    QSystemTrayIcon* TrayIcon;
    QMenu* TrayPopup;
    QAction* MITrayShow;
    QAction* MIBatcher;
    QAction* MITrayClose;

    // How the tray menu reaches the batch editor; without one the item only shows the window.
    TvxPMBatcherOpen OnBatcher;

    TProcessLogStringsDBView* processLog() const { return m_log.get(); }
    bool trayArea() const { return m_trayArea; }

    // The console has one status line: every text goes there, whatever Aindex.
    void frmStatusMessage(const std::string& Astr, int32_t Aindex) override;
    // Nothing in the console shows the project's data.
    void message(int32_t) override {}
    // The items of the tray menu.
    void frmTrayClick(QAction* Asender);
    // Minimised with a notification area, the window goes behind its icon; without one it
    // stays minimised on the task bar.
    void frmApplicationMinimize();
    // Hides the icon and brings the window to the front.
    void frmApplicationRestore();

    void serve(const std::function<bool()>& Astop) override;

protected:
    void changeEvent(QEvent* Aevent) override;
    void closeEvent(QCloseEvent* Aevent) override;

private:
    bool m_trayArea;
    std::unique_ptr<TProcessLogStringsDBView> m_log;
    TIdleRunner m_idle;
    // The running serve's loop, null outside it.
    QEventLoop* m_serving = nullptr;
    // The window was closed: the program is to end.
    bool m_closed = false;
};

} // namespace vx
