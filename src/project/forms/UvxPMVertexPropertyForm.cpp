/*
 * Lets the user edit the outlines and the cell of a vertex source, writing each change straight
 * into the source. setParameters binds the source; until then the handlers have nothing to act on.
 * The mode box, the list and the cell button report to frmActions, the outline buttons to
 * frmButtonsClick, and both gather what changed in m_actions, which decides whether Cancel stays
 * enabled. m_inhibitupdate is a nesting counter: while it is above zero frmActions returns at
 * once, so that filling controls from code is not taken for user input.
 */
#include "project/forms/UvxPMVertexPropertyForm.h"

#include "core/UTrustee.h"
#include "project/UvxPMVertexAbstract.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <memory>

namespace vx {

namespace {

// Images of the outline buttons in the standard button set 1.
constexpr int32_t IMAGE_ADD_OUTLINE = 27;
constexpr int32_t IMAGE_DELETE_OUTLINE = 28;

} // namespace

// Signals are connected and the saved position is loaded only after the controls exist. With no
// source set yet, the closing frmActions(nullptr) leaves the mode box and the delete button
// disabled and Cancel enabled.
TvxPMVertexPropertyForm::TvxPMVertexPropertyForm(QWidget* Aowner, TvxPMSectors* Asectors)
    : TFormIni(Aowner), m_sectors(Asectors) {
    setObjectName("vxPMVertexPropertyForm");
    setWindowTitle("IDS_FvxPMVP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    Pexceptions = new QGroupBox(this);
    Pexceptions->setObjectName("Pexceptions");
    STOutlines = addLabel(Pexceptions, "STOutlines", "IDS_FvxPMVP_STOutlines_C");
    CBOutlines = addList(Pexceptions, "CBOutlines", nullptr);
    buttons = new TButtonBarOwn(Pexceptions);
    buttons->setObjectName("buttons");
    buttons->setFixedWidth(TForm_::apGetDPIScaled(64));
    CBOLKSMode = addCheck(Pexceptions, "CBOLKSMode", "IDS_FvxPMVP_CBOLKSMode_C");
    // frmActions ORs this tag into m_actions when the box is the sender. The list and BCells get
    // no tag here: choosing an entry changes nothing, and the cell bit depends on how the cell
    // dialog ends.
    setControlTag(CBOLKSMode, VERTEX_ACTION_OUTLINES);
    auto* exceptions = new QGridLayout(Pexceptions);
    exceptions->addWidget(STOutlines, 0, 0, 1, 2);
    exceptions->addWidget(CBOutlines, 1, 0);
    exceptions->addWidget(buttons, 1, 1);
    exceptions->addWidget(CBOLKSMode, 2, 0, 1, 2);
    exceptions->setColumnStretch(0, 1);
    // A grown dialog leaves its room below the outlines, which keep their label on top.
    exceptions->setRowStretch(3, 1);
    BCells = new TButtonOwn(this);
    BCells->setObjectName("BCells");
    BCells->caption = "IDS_FvxPMVP_BCells_C";
    BCells->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    BCells->OnClick = [this](QObject* Asender) { frmActions(Asender); };
    grid->addWidget(Pexceptions, 0, 0);
    auto* cells = new QHBoxLayout();
    cells->addWidget(BCells);
    cells->addStretch(1);
    grid->addLayout(cells, 1, 0);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMVP_BOK_C", "IDS_FvxPMVP_BCancel_C");
    setTranslation();

    loadSymbols(IL1, 1, true);
    buttons->SetImages(&IL1);
    // The first argument is the command handed to OnButtonclick below; trySetEnable uses the same
    // number to find the button.
    buttons->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
        VERTEX_OUTLINE_DELETE, IMAGE_DELETE_OUTLINE, resourceText(TEXT_VERTEX_OUTLINE_DELETE), "", "", 0, -1,
        0));
    buttons->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
        VERTEX_OUTLINE_ADD, IMAGE_ADD_OUTLINE, resourceText(TEXT_VERTEX_OUTLINE_ADD), "", "", 0, -1, 0));
    buttons->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonsClick(Acommand); };
    // toggled also fires on setChecked, and currentIndexChanged on clear and addItem, so code that
    // fills these controls must raise m_inhibitupdate first.
    QObject::connect(CBOLKSMode, &QCheckBox::toggled, this, [this] { frmActions(CBOLKSMode); });
    QObject::connect(CBOutlines, &QComboBox::currentIndexChanged, this, [this] { frmActions(CBOutlines); });
    iniFormAction(INI_LOAD, INI_POSITION);
    frmActions(nullptr);
}

TvxPMVertexPropertyForm::~TvxPMVertexPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

void TvxPMVertexPropertyForm::setParameters(TvxPMVertexAbstract& Avertex) {
    // The counter must be back at zero before the frmActions call at the end, or that call would
    // return without setting the enabled states.
    ++m_inhibitupdate;
    m_vertex = &Avertex;
    std::string name;
    {
        TReadGuard guard(Avertex);
        name = Avertex.getName();
    }
    setWindowTitle(QString::fromStdString(resourceText(TEXT_VERTEX_PROPERTY_CAPTION, {name})));
    updateOutlines();
    // Bits left from a source shown earlier are dropped, which makes Cancel available again.
    m_actions = 0;
    --m_inhibitupdate;
    frmActions(nullptr);
}

void TvxPMVertexPropertyForm::updateOutlines() {
    if (m_vertex == nullptr)
        return;
    // Filling the list and the mode box must not write a mode back into an outline.
    ++m_inhibitupdate;
    // An empty list has index -1, which counts as 0 here, so the first outline to appear becomes
    // the chosen one.
    const int32_t chosen = std::max(CBOutlines->currentIndex(), 0);
    CBOutlines->clear();
    TvxPMVertexExceptions& outlines = m_vertex->getExceptions();
    int32_t shownMode = 0;
    {
        TReadGuard guard(outlines);
        const int32_t count = outlines.getExceptionCount();
        // Outlines are numbered from 1, list entries from 0.
        for (int32_t i = 1; i <= count; ++i) {
            TvxPMVertexException* outline = outlines.getException(i);
            TReadGuard outlineGuard(*outline);
            CBOutlines->addItem(QString::fromStdString(outline->getFilename()));
            // The box shows the mode of the outline that stays chosen, so that a click on it
            // changes the outline the user sees.
            if (i == std::min(chosen + 1, count))
                shownMode = outline->getKsmode();
        }
    }
    // Without outlines the box keeps its state, which frmButtonsClick takes as the mode of the
    // next outline added.
    if (CBOutlines->count() > 0)
        CBOLKSMode->setChecked(shownMode == 1);
    // If the second of two outlines was chosen and deleted, chosen is 1 and the count 1: the loop
    // read the mode of outline min(2, 1) = 1, and min(1, 0) = 0 selects that same outline. An
    // empty list gives -1, no selection.
    CBOutlines->setCurrentIndex(std::min(chosen, CBOutlines->count() - 1));
    --m_inhibitupdate;
}

void TvxPMVertexPropertyForm::frmActions(QObject* Asender) {
    if (m_inhibitupdate > 0)
        return;
    // The setChecked further down would otherwise come back here with the box as sender and mark
    // the outlines as changed.
    ++m_inhibitupdate;
    // A null sender casts to null, so a plain refresh adds no bits.
    if (auto* control = qobject_cast<QWidget*>(Asender))
        m_actions |= getControlTag(control);
    TvxPMVertexException* outline = nullptr;
    if (m_vertex != nullptr && CBOutlines->currentIndex() >= 0) {
        TvxPMVertexExceptions& outlines = m_vertex->getExceptions();
        TReadGuard guard(outlines);
        outline = outlines.getException(CBOutlines->currentIndex() + 1);
    }
    if (Asender == CBOLKSMode && outline != nullptr) {
        TWriteGuard guard(*outline);
        outline->setKsmode(CBOLKSMode->isChecked() ? 1 : 0);
    } else if (Asender == BCells && m_vertex != nullptr) {
        TvxPMCellPropertyForm dialog(this, m_sectors);
        {
            // The guard ends before exec, so the source is not kept locked while the user works in
            // the cell dialog.
            TReadGuard guard(*m_vertex);
            dialog.setParameters(m_vertex->getCell(), true);
        }
        if (dialog.exec() == DIALOG_OK) {
            TWriteGuard guard(*m_vertex);
            m_vertex->setCell(dialog.makeParameters());
            // OK counts as a change even when the cell values are the same as before.
            m_actions |= VERTEX_ACTION_CELL;
        }
    } else if (Asender == CBOutlines && outline != nullptr) {
        TReadGuard guard(*outline);
        CBOLKSMode->setChecked(outline->getKsmode() == 1);
    }
    CBOLKSMode->setEnabled(outline != nullptr);
    buttons->trySetEnable(VERTEX_OUTLINE_DELETE, outline != nullptr);
    BCancel->setEnabled(cancellable());
    --m_inhibitupdate;
}

void TvxPMVertexPropertyForm::frmButtonsClick(int32_t Acommand) {
    if (m_vertex == nullptr)
        return;
    TvxPMVertexExceptions& outlines = m_vertex->getExceptions();
    bool changed = false;
    if (Acommand == VERTEX_OUTLINE_DELETE) {
        const int32_t chosen = CBOutlines->currentIndex();
        TWriteGuard guard(outlines);
        // The index -1 of an empty list fails this test and leaves changed false.
        if (chosen >= 0 && chosen < outlines.getExceptionCount()) {
            outlines.deleteException(chosen + 1);
            changed = true;
        }
    } else if (Acommand == VERTEX_OUTLINE_ADD) {
        std::string chosen;
        if (openFileDialog(this, {}, OUTLINE_FILE_PATTERNS, chosen, true)) {
            // The outline is read before the list is locked and joins it only when load returns 0;
            // otherwise the unique_ptr frees it.
            auto outline = std::make_unique<TvxPMVertexException>();
            outline->setKsmode(CBOLKSMode->isChecked() ? 1 : 0);
            // A file that cannot be read has been logged by the outline itself.
            if (outline->load(chosen) == 0) {
                TWriteGuard guard(outlines);
                outlines.addException(std::move(outline));
                changed = true;
            }
        }
    }
    // The write guards above have ended by now, as updateOutlines takes a read guard on the same
    // outlines.
    updateOutlines();
    if (changed)
        m_actions |= VERTEX_ACTION_OUTLINES;
    // Runs after m_actions is set, because Cancel's state is derived from it.
    frmActions(nullptr);
}

void TvxPMVertexPropertyForm::keyPressEvent(QKeyEvent* Aevent) {
    // With Cancel disabled there is nothing left to cancel.
    if (!cancellable() && Aevent->key() == Qt::Key_Escape) {
        Aevent->accept();
        return;
    }
    TFormIni::keyPressEvent(Aevent);
}

void TvxPMVertexPropertyForm::closeEvent(QCloseEvent* Aevent) {
    // The source has changed already: closing the window confirms it, so that the caller
    // takes the changes into account.
    const bool confirms = runsModally() && !cancellable();
    // The base handling may end the modal run and set a result of its own, so the condition is
    // taken before it and OK is stored after it. A close that was refused leaves the result alone.
    TFormIni::closeEvent(Aevent);
    if (confirms && Aevent->isAccepted())
        setResult(DIALOG_OK);
}

} // namespace vx
