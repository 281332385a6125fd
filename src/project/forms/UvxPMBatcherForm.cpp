/*
 * Builds the batch editor's window and carries values both ways between its panels and the active
 * step. A button press goes through frmButtons() to the commands view, after which either
 * showCommand() refills the panels or updateButtons() refreshes just the buttons and the heading.
 * An edit in a panel goes the other way, through frmCommandChange(). m_inhibitUpdate keeps these
 * two directions from setting each other off. The batch and the view must exist before the form
 * state is loaded and until it has been saved, because iniTags() reaches the batch file through
 * the view.
 */
#include "project/forms/UvxPMBatcherForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <filesystem>

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "project/UvxPMBatchCommands.h"
#include "project/UvxPMProject.h"
#include "project/forms/UvxPMBatcherCommandsView.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPanel.h"
#include "ui/paramview/UFileNameControl.h"

namespace vx {

namespace {

// Becomes null by itself when the window is deleted, so run() can tell a closed editor from an
// open one.
QPointer<TvxPMBatcherForm> g_batcher;

constexpr int32_t INI_FLAGS = INI_POSITION | INI_SIZE;
constexpr int32_t QUESTION_YES_NO_CANCEL = 5;
constexpr int32_t WARNING_OK = 3;
// Controls whose change alters the step's text in the list.
constexpr int32_t TAG_STEP_TEXT = 1;

// Ties a button to its image, hint and view command. Button ids and view commands are numbered
// separately: the delete button has id 2, while BATCHER_DELETE is 10. Passing one for the other
// would run the wrong command.
struct TButtonRow {
    int32_t id;
    int32_t hint;
    int32_t image;
    int32_t flags;
    // With 0 here, frmButtons() passes the row over.
    int32_t command;
};

// The bar in its order; id 0 is a gap.
constexpr TButtonRow BUTTON_ROWS[] = {
    {BATCHER_BUTTON_NEW_STEP, TEXT_BATCH_HINT_NEW_STEP, 27, 0, BATCHER_NEW_STEP},
    {BATCHER_BUTTON_DELETE, TEXT_BATCH_HINT_DELETE_STEP, 28, 0, BATCHER_DELETE},
    {0, 0, 0, 0, 0},
    {BATCHER_BUTTON_PREVIOUS, TEXT_BATCH_HINT_PREVIOUS_STEP, 8, 0, BATCHER_PREVIOUS},
    {BATCHER_BUTTON_NEXT, TEXT_BATCH_HINT_NEXT_STEP, 9, 0, BATCHER_NEXT},
    {BATCHER_BUTTON_RENAME, TEXT_BATCH_HINT_RENAME_STEP, 47, 0, BATCHER_RENAME},
    {BATCHER_BUTTON_MOVE_UP, TEXT_BATCH_HINT_MOVE_UP, 15, 0, BATCHER_MOVE_UP},
    {BATCHER_BUTTON_MOVE_DOWN, TEXT_BATCH_HINT_MOVE_DOWN, 16, 0, BATCHER_MOVE_DOWN},
    {BATCHER_BUTTON_SAVE, TEXT_BATCH_HINT_SAVE, 4, 1, BATCHER_SAVE},
    {BATCHER_BUTTON_OPEN, TEXT_BATCH_HINT_OPEN, 3, 1, BATCHER_OPEN},
    {-1, 0, -1, 1, 0},
    {BATCHER_BUTTON_NEW_BATCH, TEXT_BATCH_HINT_NEW_BATCH, 0, 1, BATCHER_NEW_BATCH},
};

// The Qt parent owns the panel, as it does the controls made below, so the form keeps plain
// pointers and deletes none of them.
QWidget* addPanel(QWidget* Aparent, const char* Aname) {
    auto* panel = new QWidget(Aparent);
    panel->setObjectName(Aname);
    return panel;
}

TFileNameControl* addFileControl(QWidget* Aparent, const char* Aname, const char* Acaption) {
    auto* control = new TFileNameControl(Aparent);
    control->setObjectName(Aname);
    control->Caption = Acaption;
    control->Settyp(fncTypFile);
    // The control has no size of its own: room for its caption above one line.
    control->setMinimumHeight(TForm_::apGetDPIScaled(46));
    return control;
}

TButtonOwn* addButton(QWidget* Aparent, const char* Aname, const char* Acaption) {
    auto* button = new TButtonOwn(Aparent);
    button->setObjectName(Aname);
    button->caption = Acaption;
    button->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    return button;
}

} // namespace

TvxPMBatcherForm::TvxPMBatcherForm(QWidget* Aowner, TvxPMProject* Aproject)
    : TFormIni(Aowner), m_project(Aproject) {
    setObjectName("vxPMBatcherForm");
    setWindowTitle("IDS_FvxPMBatcher_C");
    // Closing deletes the form, and its destructor then stores the form state. The next run()
    // starts with a new form.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    buttons = new TButtonBarOwn(this);
    buttons->setObjectName("buttons");
    buttons->setMinimumHeight(TForm_::apGetDPIScaled(26));
    CBcommands = addList(this, "CBcommands", nullptr);
    setControlTag(CBcommands, 6);
    layout->addWidget(buttons);
    layout->addWidget(CBcommands);

    Pcommand = addPanel(this, "Pcommand");
    auto* command = new QVBoxLayout(Pcommand);
    command->setContentsMargins(0, 0, 0, 0);
    Hcommand = new THeadC(Pcommand);
    Hcommand->setObjectName("Hcommand");
    Hcommand->setMinimumHeight(TForm_::apGetDPIScaled(22));
    CBactive = addCheck(Pcommand, "CBactive", "IDS_FvxPMBatcher_CBactive_C");
    Fvxpm = addFileControl(Pcommand, "Fvxpm", "IDS_FvxPMBatcher_Fvxpm_C");
    Fvxpm->SetFileFilterStr("*.vxpm|*.vxpm");
    command->addWidget(Hcommand);
    command->addWidget(CBactive);
    command->addWidget(Fvxpm);

    Pgenerate = addPanel(Pcommand, "Pgenerate");
    auto* generate = new QVBoxLayout(Pgenerate);
    generate->setContentsMargins(0, 0, 0, 0);
    STgenerate = addLabel(Pgenerate, "STgenerate", "IDS_FvxPMBatcher_Hgenerate_C");
    CBgenerate = addList(Pgenerate, "CBgenerate", "IDS_FvxPMBatcher_CBgenerate_S");
    // The tag makes frmCommandChange() rebuild the step list after a change here. CBactive and
    // Fvxpm are given no such tag in this constructor, so editing them leaves the list as it is.
    setControlTag(CBgenerate, TAG_STEP_TEXT);
    FgenerateTarget = addFileControl(Pgenerate, "FgenerateTarget", "IDS_FvxPMBatcher_STTarget_C");
    setControlTag(FgenerateTarget, TAG_STEP_TEXT);
    generate->addWidget(STgenerate);
    generate->addWidget(CBgenerate);
    generate->addWidget(FgenerateTarget);

    Pzero = addPanel(Pcommand, "Pzero");
    auto* zero = new QGridLayout(Pzero);
    zero->setContentsMargins(0, 0, 0, 0);
    Hzero = addLabel(Pzero, "Hzero", "IDS_FvxPMBatcher_Hzero_C");
    SzeroX = addEdit(Pzero, "SzeroX");
    SzeroY = addEdit(Pzero, "SzeroY");
    SzeroZ = addEdit(Pzero, "SzeroZ");
    zero->addWidget(Hzero, 0, 0, 1, 3);
    zero->addWidget(SzeroX, 1, 0);
    zero->addWidget(SzeroY, 1, 1);
    zero->addWidget(SzeroZ, 1, 2);

    Pclose = addPanel(Pcommand, "Pclose");
    auto* closing = new QVBoxLayout(Pclose);
    closing->setContentsMargins(0, 0, 0, 0);
    CBsave = addCheck(Pclose, "CBsave", "IDS_FvxPMBatcher_CBsave_C");
    closing->addWidget(CBsave);
    // The three panels share one column. showCommand() shows at most one of them, and a hidden
    // widget takes no room in a Qt layout.
    for (QWidget* panel : {Pgenerate, Pzero, Pclose})
        command->addWidget(panel);
    command->addStretch(1);
    layout->addWidget(Pcommand, 1);

    Pbuttons = addPanel(this, "Pbuttons");
    auto* row = new QHBoxLayout(Pbuttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    BOK = addButton(Pbuttons, "BOK", "IDS_FvxPMBatcher_BOK_C");
    BOK->Default = true;
    BClose = addButton(Pbuttons, "BClose", "IDS_FvxPMBatcher_BClose_C");
    BClose->cancel = true;
    row->addWidget(BOK);
    row->addWidget(BClose);
    layout->addWidget(Pbuttons);

    setTranslation();
    addButtons();
    m_commands = std::make_unique<TvxPMBatchCommands>();
    // The view keeps a plain pointer to the batch, so the batch is made first and must outlive it.
    m_commandsview = std::make_unique<TvxPMBatcherCommandsView>(this, CBcommands, m_commands.get());

    BOK->OnClick = [this](QObject*) { runBatch(); };
    BClose->OnClick = [this](QObject*) { close(); };
    // Qt emits activated only for a choice made by the user, so filling or selecting from code
    // does not come back through frmChange().
    connect(CBcommands, &QComboBox::activated, this, [this] { frmChange(); });
    CBcommands->installEventFilter(this);
    // The change handlers are connected only now that the view exists, since frmCommandChange()
    // uses it without a check. Unlike activated, toggled and currentIndexChanged also fire when
    // code sets the value, which is why showCommand() has to raise m_inhibitUpdate.
    connect(CBactive, &QCheckBox::toggled, this, [this] { frmCommandChange(CBactive); });
    connect(CBsave, &QCheckBox::toggled, this, [this] { frmCommandChange(CBsave); });
    connect(CBgenerate, &QComboBox::currentIndexChanged, this, [this] { frmCommandChange(CBgenerate); });
    // textEdited fires for typing but not for setText(), so filling these fields from
    // showCommand() stays silent.
    for (QLineEdit* edit : {SzeroX, SzeroY, SzeroZ})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { frmCommandChange(edit); });
    Fvxpm->OnChange = [this](QObject* Asender) { frmCommandChange(Asender); };
    FgenerateTarget->OnChange = [this](QObject* Asender) { frmCommandChange(Asender); };

    m_inifile = dialogStateFile();
    // May open the remembered batch and make its first step active, but the panels are not filled
    // by that; showCommand() does it next.
    iniFormAction(INI_LOAD, INI_FLAGS);
    showCommand();
}

TvxPMBatcherForm::~TvxPMBatcherForm() {
    // Must come before the resets below, as iniTags() asks the view for the file name. The form is
    // still a TvxPMBatcherForm in this body, so its own iniTags() override is the one in force.
    iniFormAction(INI_SAVE, INI_FLAGS);
    // The view goes before the batch it points into.
    m_commandsview.reset();
    m_commands.reset();
}

// An editor that is already open keeps the project it was created with; Aproject and Aowner are
// used only for a new one.
TvxPMBatcherForm* TvxPMBatcherForm::run(QWidget* Aowner, TvxPMProject* Aproject) {
    if (g_batcher.isNull())
        g_batcher = new TvxPMBatcherForm(Aowner, Aproject);
    g_batcher->show();
    g_batcher->raise();
    g_batcher->activateWindow();
    return g_batcher.data();
}

TvxPMBatcherForm* TvxPMBatcherForm::instance() {
    return g_batcher.data();
}

void TvxPMBatcherForm::addButtons() {
    loadSymbols(IL1, 1, true);
    buttons->SetImages(&IL1);
    for (const TButtonRow& entry : BUTTON_ROWS) {
        if (entry.id == 0)
            buttons->buttons().add();
        else
            buttons->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
                entry.id, entry.image, entry.hint ? resourceText(entry.hint) : std::string(), "", "", 0, -1,
                entry.flags));
    }
    buttons->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtons(Acommand); };
    // Narrower, the buttons from the right end would lie over those from the left; the bar
    // lays its entries out short of its last column.
    const QMargins margins = buttons->contentsMargins();
    buttons->setMinimumWidth(buttons->buttons().getButtonWidth(false) + margins.left() + margins.right() + 1);
}

// Any mode other than INI_SAVE is handled as loading.
void TvxPMBatcherForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    if (Amode == INI_SAVE) {
        Axmltag.setParam("filename", m_commandsview->filename());
        return;
    }
    // A remembered batch that is gone is silently not opened.
    const std::string filename = Axmltag.getParam("filename");
    std::error_code error;
    // The overload with an error code reports a bad path or an unreachable drive as false instead
    // of throwing. If the load itself fails, the editor simply starts with the batch it has.
    if (!filename.empty() && std::filesystem::is_regular_file(filename, error))
        m_commandsview->load(filename);
}

// Looks the button id up in BUTTON_ROWS and runs that row's command. An id without a row does
// nothing.
void TvxPMBatcherForm::frmButtons(int32_t Acommand) {
    for (const TButtonRow& entry : BUTTON_ROWS) {
        if (entry.id != Acommand || entry.command == 0)
            continue;
        // The result is not needed: after a cancelled command the refresh below just shows the
        // unchanged state again.
        m_commandsview->command(entry.command);
        // Renaming, moving and saving leave the active step as it is; the others may change it.
        if (entry.command == BATCHER_RENAME || entry.command == BATCHER_MOVE_UP ||
            entry.command == BATCHER_MOVE_DOWN || entry.command == BATCHER_SAVE)
            updateButtons();
        else
            showCommand();
        return;
    }
}

void TvxPMBatcherForm::frmChange() {
    m_commandsview->command(BATCHER_SELECT);
    showCommand();
}

// Writes all values of the step's panels, not just the one that changed. That is sound because
// showCommand() has filled them from the same step beforehand.
void TvxPMBatcherForm::frmCommandChange(QObject* Asender) {
    if (m_inhibitUpdate > 0)
        return;
    // Rebuilding the list or setting controls from here must not start another round of updates.
    ++m_inhibitUpdate;
    if (TvxPMBatchCommandInterface* step = m_commandsview->active()) {
        TWriteGuard guard(*step);
        step->setActive(CBactive->isChecked());
        // Stored as a full path, while showCommand() displays it as a relative one.
        step->setVxpm(getFullFileName(Fvxpm->FileName()));
        if (auto* generate = dynamic_cast<TvxPMBatchCommandGenerate*>(step)) {
            // Contents count from 1 and list entries from 0: the first entry is stored as 1, and
            // showCommand() subtracts the 1 again. With no entry selected, the index -1 is stored
            // as 0.
            generate->setContent(CBgenerate->currentIndex() + 1);
            generate->setTarget(FgenerateTarget->FileName());
        } else if (auto* zero = dynamic_cast<TvxPMBatchCommandZero*>(step)) {
            zero->setZero(makeFloat3d(numberOf(SzeroX), numberOf(SzeroY), numberOf(SzeroZ)));
        } else if (auto* close = dynamic_cast<TvxPMBatchCommandClose*>(step)) {
            close->setFsave(CBsave->isChecked());
        }
    }
    auto* control = qobject_cast<QWidget*>(Asender);
    // The step's write lock has ended by now; update() takes a read lock on each step to fetch its
    // text.
    if (control != nullptr && getControlTag(control) > 0)
        m_commandsview->update();
    updateButtons();
    --m_inhibitUpdate;
}

bool TvxPMBatcherForm::runBatch() {
    if (showMessageDialog(this, resourceText(TEXT_BATCH_RUN_QUESTION), QUESTION_YES_NO_CANCEL) != mrYes)
        return false;
    BOK->setEnabled(false);
    BClose->setEnabled(false);
    bool succeeded;
    {
        TReadGuard guard(*m_commands);
        // The null check comes first, so without a project the batch is not started and the run
        // counts as failed.
        succeeded = m_project != nullptr && m_commands->run(*m_project);
    }
    BOK->setEnabled(true);
    BClose->setEnabled(true);
    if (!succeeded)
        showMessageDialog(this, resourceText("IDS_FvxPMBatcher_run_failed"), WARNING_OK);
    return succeeded;
}

// Has no effect while a change is being taken over or the panels are already being filled.
void TvxPMBatcherForm::showCommand() {
    if (m_inhibitUpdate > 0)
        return;
    // Without this, setChecked() below could fire toggled and call frmCommandChange(), which would
    // write the previous step's values, still standing in the other controls, into the new step.
    // It would also ask for the write lock while the read lock is held here.
    ++m_inhibitUpdate;
    TvxPMBatchCommandInterface* step = m_commandsview->active();
    CBactive->setVisible(step != nullptr);
    Fvxpm->setVisible(step != nullptr);
    // A dynamic_cast of null gives null, so with no active step all three panels are hidden.
    auto* generate = dynamic_cast<TvxPMBatchCommandGenerate*>(step);
    auto* zero = dynamic_cast<TvxPMBatchCommandZero*>(step);
    auto* close = dynamic_cast<TvxPMBatchCommandClose*>(step);
    Pgenerate->setVisible(generate != nullptr);
    Pzero->setVisible(zero != nullptr);
    Pclose->setVisible(close != nullptr);
    if (step != nullptr) {
        TReadGuard guard(*step);
        CBactive->setChecked(step->getActive());
        Fvxpm->SetFileName(step->getVxpm().empty() ? std::string() : getRelativeFileName(step->getVxpm()));
        if (generate != nullptr) {
            CBgenerate->setCurrentIndex(generate->getContent() - 1);
            FgenerateTarget->SetFileName(generate->getTarget());
        }
        if (zero != nullptr) {
            SzeroX->setText(QString::fromStdString(floatToStr(zero->getZero().x, 8)));
            SzeroY->setText(QString::fromStdString(floatToStr(zero->getZero().y, 8)));
            SzeroZ->setText(QString::fromStdString(floatToStr(zero->getZero().z, 8)));
        }
        if (close != nullptr)
            CBsave->setChecked(close->getFsave());
    }
    updateButtons();
    --m_inhibitUpdate;
}

// Sets what depends on the active step's position and on unsaved changes. The buttons for a new
// step, a new batch and opening are not touched here.
void TvxPMBatcherForm::updateButtons() {
    TvxPMBatchCommandInterface* step = m_commandsview->active();
    // Positions start at 1. For step 1 of 3, up and previous are off while down and next are on;
    // for the only step of a batch all four are off.
    int32_t index = 0;
    int32_t count = 0;
    bool changed;
    {
        TReadGuard guard(*m_commands);
        if (step != nullptr)
            index = m_commands->getIndex(step);
        count = m_commands->getCommandsCount();
        changed = m_commands->getChanged();
    }
    const bool active = step != nullptr;
    buttons->trySetEnable(BATCHER_BUTTON_DELETE, active);
    buttons->trySetEnable(BATCHER_BUTTON_RENAME, active);
    buttons->trySetEnable(BATCHER_BUTTON_MOVE_UP, active && index > 1);
    buttons->trySetEnable(BATCHER_BUTTON_PREVIOUS, active && index > 1);
    buttons->trySetEnable(BATCHER_BUTTON_MOVE_DOWN, active && index < count);
    buttons->trySetEnable(BATCHER_BUTTON_NEXT, active && index < count);
    buttons->trySetEnable(BATCHER_BUTTON_SAVE, changed);
    Hcommand->setVisible(active);
    // paintHeading() uses the active step without a null check, so it may be called only when
    // there is one.
    if (active)
        paintHeading();
}

void TvxPMBatcherForm::paintHeading() {
    TvxPMBatchCommandInterface* step = m_commandsview->active();
    bool valid;
    bool runs;
    std::string message;
    {
        // The three values are copied under one lock, so they describe the same state of the step;
        // the painting needs no lock.
        TReadGuard guard(*step);
        valid = step->isValid();
        runs = step->getActive();
        message = step->getValidateMessage();
    }
    QFont font = Hcommand->font();
    font.setBold(!valid);
    Hcommand->setFont(font);
    QPalette colours = Hcommand->palette();
    colours.setColor(QPalette::WindowText, valid ? Qt::black : Qt::white);
    Hcommand->setPalette(colours);
    // Being invalid outweighs being switched on or off. With red in the low byte, 0x5555FF is a
    // red heading, which is why its text turns white and bold; 0x55FF55 is green and 0x55FFFF
    // yellow.
    Hcommand->backgroundColor =
        !valid ? BATCHER_INVALID_COLOR : (runs ? BATCHER_ACTIVE_COLOR : BATCHER_INACTIVE_COLOR);
    Hcommand->Caption = valid ? resourceText(TEXT_BATCH_STEP_READY) : message;
    Hcommand->update();
}

// Yes closes only if the save reports success, No closes without saving, and any other answer
// keeps the window open.
bool TvxPMBatcherForm::frmCloseQuery() {
    bool changed;
    {
        TReadGuard guard(*m_commands);
        changed = m_commands->getChanged();
    }
    if (!changed)
        return true;
    const int32_t answer =
        showMessageDialog(this, resourceText(TEXT_BATCH_CLOSE_QUESTION), QUESTION_YES_NO_CANCEL);
    // Closing after a failed or cancelled save would lose the batch.
    if (answer == mrYes)
        return m_commandsview->command(BATCHER_SAVE);
    return answer == mrNo;
}

// Answering true consumes the double click, so the list box does not handle it as well. With no
// active step the rename does nothing.
bool TvxPMBatcherForm::eventFilter(QObject* Awatched, QEvent* Aevent) {
    if (Awatched == CBcommands && Aevent->type() == QEvent::MouseButtonDblClick) {
        frmButtons(BATCHER_BUTTON_RENAME);
        return true;
    }
    return TFormIni::eventFilter(Awatched, Aevent);
}

// The close button ends up here too, since it calls close(), so the question about unsaved changes
// is asked on either way out.
void TvxPMBatcherForm::closeEvent(QCloseEvent* Aevent) {
    if (!frmCloseQuery()) {
        // An ignored close event leaves the window open, and with it the form and its batch,
        // despite WA_DeleteOnClose.
        Aevent->ignore();
        return;
    }
    TFormIni::closeEvent(Aevent);
}

} // namespace vx
