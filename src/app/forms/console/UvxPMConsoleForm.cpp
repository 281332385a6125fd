#include "app/forms/console/UvxPMConsoleForm.h"

#include "forms/resources/UProcessLogDBView.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UPalette.h"
#include "ui/UStatusBarViewOwn.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace vx {

namespace {

// The form keeps where it stood and how large it was.
constexpr int32_t STATE_FLAGS = INI_POSITION | INI_SIZE;
// How often a serving loop asks whether it is to end.
constexpr int32_t STOP_POLL_MS = 50;
// The icon's bitmap: a square of this many pixels whose top-left colour is transparent.
constexpr int32_t ICON_SIZE = 32;

QIcon programIcon() {
    TImageList images;
    addSymbol(images, CONSOLE_ICON_BITMAP, ICON_SIZE, false);
    return images.getCount() > 0 ? QIcon(QPixmap::fromImage(images.getImage(0))) : QIcon();
}

} // namespace

TvxPMConsoleForm::TvxPMConsoleForm(QWidget* Aowner, bool AtrayArea)
    : TFormIni(Aowner), m_trayArea(AtrayArea), m_idle(this) {
    setObjectName("vxPMConsoleForm");
    setWindowTitle("IDS_FvxPMConsole_C");
    resize(apGetDPIScaled(478), apGetDPIScaled(415));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LogProcessView = new TProcessLogDBView(this);
    LogProcessView->setObjectName("LogProcessView");
    statbar = new TStatusBarViewOwn(this);
    statbar->setObjectName("statbar");
    statbar->setFixedHeight(apGetDPIScaled(24));
    statbar->Setdark(true);
    layout->addWidget(LogProcessView, 1);
    layout->addWidget(statbar);

    TrayPopup = new QMenu(this);
    TrayPopup->setObjectName("TrayPopup");
    MITrayShow = TrayPopup->addAction("IDS_FvxPM_Tray_Show");
    MIBatcher = TrayPopup->addAction("IDS_FvxPM_Tray_Batcher");
    TrayPopup->addSeparator();
    MITrayClose = TrayPopup->addAction("IDS_FvxPM_Tray_Close");
    connect(TrayPopup, &QMenu::triggered, this, [this](QAction* Aitem) { frmTrayClick(Aitem); });
    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setContextMenu(TrayPopup);

    setTranslation();
    TrayIcon->setIcon(programIcon());
    TrayIcon->setToolTip(windowTitle());
    TrayIcon->setVisible(m_trayArea);
    statbar->add(std::make_unique<TStatusBarViewEntry>(0, resourceText(TEXT_CONSOLE_STATUS_HEAD), -1, -1, 0));
    m_log = std::make_unique<TProcessLogStringsDBView>(LogProcessView);
    LogProcessView->setLog(m_log.get());
    application().processLog = m_log.get();
    TApplicationStatusbar::setForm(this);
    m_idle.install();
    TvxPMProject::setup();
    setDark();
    // The kit's key handling comes with the first polish; it must be in place before the
    // console joins the interrupts to it, also while the window stays hidden.
    ensurePolished();
    m_inifile = dialogStateFile();
    iniFormAction(INI_LOAD, STATE_FLAGS);
    if (!m_trayArea)
        showMinimized();
}

TvxPMConsoleForm::~TvxPMConsoleForm() {
    TvxPMProject::done();
    m_idle.uninstall();
    iniFormAction(INI_SAVE, STATE_FLAGS);
    if (TApplicationStatusbar::getForm() == this)
        TApplicationStatusbar::setForm(nullptr);
    if (application().processLog == m_log.get())
        application().processLog = nullptr;
    LogProcessView->setLog(nullptr);
}

void TvxPMConsoleForm::frmStatusMessage(const std::string& Astr, int32_t) {
    TStatusBarViewEntry* entry = statbar->getEntry(0);
    // Long operations run on this thread: the line is painted at once, not when the loop
    // comes round again.
    if (entry && entry->setText(Astr))
        statbar->repaint();
}

void TvxPMConsoleForm::frmTrayClick(QAction* Asender) {
    if (Asender == MITrayClose) {
        close();
        return;
    }
    showNormal();
    frmApplicationRestore();
    if (Asender == MIBatcher && OnBatcher)
        OnBatcher(this);
}

void TvxPMConsoleForm::frmApplicationMinimize() {
    if (!m_trayArea)
        return;
    hide();
    TrayIcon->setVisible(true);
}

void TvxPMConsoleForm::frmApplicationRestore() {
    TrayIcon->setVisible(false);
    raise();
    activateWindow();
}

void TvxPMConsoleForm::serve(const std::function<bool()>& Astop) {
    if (m_closed || Astop())
        return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Astop())
            loop.quit();
    });
    poll.start(STOP_POLL_MS);
    m_serving = &loop;
    loop.exec();
    m_serving = nullptr;
}

void TvxPMConsoleForm::changeEvent(QEvent* Aevent) {
    TFormIni::changeEvent(Aevent);
    // Only the user minimises or restores a shown window; the state of a hidden one is the
    // program's own doing.
    if (Aevent->type() != QEvent::WindowStateChange || !isVisible())
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(Aevent);
    const bool wasMinimized = (change->oldState() & Qt::WindowMinimized) != 0;
    if (windowState() & Qt::WindowMinimized)
        frmApplicationMinimize();
    else if (wasMinimized)
        frmApplicationRestore();
}

void TvxPMConsoleForm::closeEvent(QCloseEvent* Aevent) {
    TFormIni::closeEvent(Aevent);
    if (!Aevent->isAccepted())
        return;
    // Closing the console's window ends the program.
    m_closed = true;
    TrayIcon->setVisible(false);
    if (m_serving)
        m_serving->quit();
}

} // namespace vx
