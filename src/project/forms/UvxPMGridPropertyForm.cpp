/*
 * Three modal dialogs turn stored grid, cell and texture records into controls and back.
 * setParameters fills the controls, frmActions keeps their enabled state in step with the type
 * list, and makeParameters reads them back with the numbers brought into the permitted range. The
 * sector grid dialog holds working copies of the sectors' three records; its two buttons run the
 * smaller dialogs on these copies, and the sectors receive the result in one go when the caller
 * asks for it.
 */
#include "project/forms/UvxPMGridPropertyForm.h"

#include "core/UStrNumbers.h"
#include "core/UTrustee.h"
#include "project/UvxPMSectors.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace vx {

namespace {

// The type list's hint naming the default sizes of Asectors; empty without sectors.
template <class TRecord>
std::string defaultHint(TvxPMSectors* Asectors, int32_t Atext, TRecord (*Aread)(const TvxPMSectors&)) {
    // Without sectors there is nothing to lock or read, and the list gets an empty tooltip.
    if (Asectors == nullptr)
        return {};
    // Declared outside the block so that the copy outlives the guard: the sectors are locked for
    // the read alone, and the text is built from the copy.
    TRecord record;
    {
        TReadGuard guard(*Asectors);
        record = Aread(*Asectors);
    }
    // Own cell sizes of 7.5 and 2.25 in the sectors appear in the hint as "7.5 x 2.25".
    return resourceText(Atext, {floatToStr(record.setX), floatToStr(record.setY)});
}

// What a record of the sectors themselves stands for when it follows the base.
TvxPMCellProperty shownCell(const TvxPMCellProperty& Acell, bool Aallowdefault) {
    // A typ of 1 marks own sizes. Left at typ 0, a record shown without the default choice would
    // put the locked list on its first entry and disable both inputs, so no size could be entered.
    if (Aallowdefault || Acell.typ == 1)
        return Acell;
    return {1, SECTOR_BASE_CELL, SECTOR_BASE_CELL};
}

// Texture counterpart of shownCell: {0, 0, 0} becomes the base texture size as own sizes when no
// default may be chosen, other cases pass unchanged.
TvxPMTexProperty shownTex(const TvxPMTexProperty& Atex, bool Aallowdefault) {
    if (Aallowdefault || Atex.typ == 1)
        return Atex;
    return {1, SECTOR_BASE_TEX, SECTOR_BASE_TEX};
}

// Type list, label and two inputs in a grid, then OK and Cancel.
QGridLayout* typeAndSizeLayout(QWidget* Aform, QLabel* Atypelabel, QComboBox* Atype, QLabel* Asizelabel,
                               QWidget* Ax, QWidget* Ay) {
    // Constructed on Aform, the grid becomes that form's layout and belongs to it. The type list
    // spans both input columns, so X and Y sit side by side beneath it.
    auto* grid = new QGridLayout(Aform);
    grid->addWidget(Atypelabel, 0, 0);
    grid->addWidget(Atype, 0, 1, 1, 2);
    grid->addWidget(Asizelabel, 1, 0);
    grid->addWidget(Ax, 1, 1);
    grid->addWidget(Ay, 1, 2);
    // A grown dialog leaves its room above OK and Cancel.
    grid->setRowStretch(2, 1);
    // Row 2 holds nothing but the stretch. Callers add OK and Cancel after this returns, which
    // puts the pair below the empty row.
    return grid;
}

// Empty or unreadable text counts as 0 and ends at the lower bound: "12a" gives 1, "10000" gives
// 8192, " 2048 " stays 2048.
int32_t textureSize(const QComboBox* Abox) {
    return std::clamp(integerOf(Abox), TEXTURE_SIZE_MIN, TEXTURE_SIZE_MAX);
}

} // namespace

// --- TvxPMCellPropertyForm ---------------------------------------------------------------

TvxPMCellPropertyForm::TvxPMCellPropertyForm(QWidget* Aowner, TvxPMSectors* Asectors)
    : TFormIni(Aowner), m_sectors(Asectors) {
    setObjectName("vxPMCellPropertyForm");
    setWindowTitle("IDS_FvxPMCP_C");
    // Has to be set before iniFormAction at the end of the constructor, which loads from the state
    // file.
    m_inifile = dialogStateFile();
    STGPType = addLabel(this, "STGPType", "IDS_FvxPMCP_RGPT_C");
    RGPType = addList(this, "RGPType", "IDS_FvxPMCP_RGPT_S");
    STGPCellSize = addLabel(this, "STGPCellSize", "IDS_FvxPMCP_STGPCS_C");
    SGPCellSizeX = addEdit(this, "SGPCellSizeX");
    SGPCellSizeY = addEdit(this, "SGPCellSizeY");
    QGridLayout* grid = typeAndSizeLayout(this, STGPType, RGPType, STGPCellSize, SGPCellSizeX, SGPCellSizeY);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMCP_BOK_C", "IDS_FvxPMCP_BCancel_C");
    // Labels, list and buttons carry text keys up to here, so this follows the creation of the
    // last control. The signal is connected afterwards, which keeps index changes during
    // translation from reaching frmActions.
    setTranslation();
    QObject::connect(RGPType, &QComboBox::currentIndexChanged, this, [this] { frmActions(); });
    iniFormAction(INI_LOAD, INI_POSITION);
}

// The controls still exist here, as Qt deletes child widgets in the base destructor. The save runs
// however the dialog ended, so a cancelled one is stored too.
TvxPMCellPropertyForm::~TvxPMCellPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

void TvxPMCellPropertyForm::setParameters(const TvxPMCellProperty& Acell, bool Aallowdefault) {
    RGPType->setEnabled(Aallowdefault);
    const TvxPMCellProperty shown = shownCell(Acell, Aallowdefault);
    if (Aallowdefault)
        RGPType->setToolTip(QString::fromStdString(defaultHint<TvxPMCellProperty>(
            m_sectors, TEXT_CELL_DEFAULT_HINT, [](const TvxPMSectors& s) { return s.getCell(); })));
    RGPType->setCurrentIndex(shown.typ == 1 ? 1 : 0);
    // A record that follows the default leaves the inputs untouched. In a new dialog they are
    // empty, so switching to own sizes without typing yields CELL_SIZE_MIN for both.
    if (shown.typ == 1) {
        SGPCellSizeX->setText(numberText(shown.setX));
        SGPCellSizeY->setText(numberText(shown.setY));
    }
    // Called directly because the list signals only a change of index; a record matching the
    // current entry would otherwise leave the enabled state stale.
    frmActions();
}

// The record starts zeroed and sizes are read for typ 1 alone, so choosing the default returns {0,
// 0, 0} even when the disabled inputs still show numbers.
TvxPMCellProperty TvxPMCellPropertyForm::makeParameters() const {
    TvxPMCellProperty cell{};
    cell.typ = RGPType->currentIndex();
    if (cell.typ == 1) {
        // Unreadable text arrives as 0, so "12a", "-3" and "0.05" all become 0.1, while "0,5" is
        // read as 0.5.
        cell.setX = std::max(numberOf(SGPCellSizeX), CELL_SIZE_MIN);
        cell.setY = std::max(numberOf(SGPCellSizeY), CELL_SIZE_MIN);
    }
    return cell;
}

// The second list entry, index 1, means own sizes; the label and both inputs are usable for that
// entry alone.
void TvxPMCellPropertyForm::frmActions() {
    const bool own = RGPType->currentIndex() == 1;
    for (QWidget* control : {static_cast<QWidget*>(STGPCellSize), static_cast<QWidget*>(SGPCellSizeX),
                             static_cast<QWidget*>(SGPCellSizeY)})
        control->setEnabled(own);
}

// --- TvxPMTexPropertyForm ----------------------------------------------------------------

TvxPMTexPropertyForm::TvxPMTexPropertyForm(QWidget* Aowner, TvxPMSectors* Asectors)
    : TFormIni(Aowner), m_sectors(Asectors) {
    setObjectName("vxPMTexPropertyForm");
    setWindowTitle("IDS_FvxPMTP_C");
    m_inifile = dialogStateFile();
    STTPType = addLabel(this, "STTPType", "IDS_FvxPMTP_RTPT_C");
    RTPType = addList(this, "RTPType", "IDS_FvxPMTP_RTPT_S");
    STTex = addLabel(this, "STTex", "IDS_FvxPMTP_STTex_C");
    CBTexX = addList(this, "CBTexX", "IDS_FvxPMTP_CBTex_S", true);
    CBTeXY = addList(this, "CBTeXY", "IDS_FvxPMTP_CBTex_S", true);
    QGridLayout* grid = typeAndSizeLayout(this, STTPType, RTPType, STTex, CBTexX, CBTeXY);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMTP_BOK_C", "IDS_FvxPMTP_BCancel_C");
    setTranslation();
    // Comes after the translation, which supplies the lists' lines. The preset gives a user who
    // switches from the default to own sizes 256 to start from; empty text would be stored as 1.
    for (QComboBox* box : {CBTexX, CBTeXY})
        box->setEditText("256");
    QObject::connect(RTPType, &QComboBox::currentIndexChanged, this, [this] { frmActions(); });
    iniFormAction(INI_LOAD, INI_POSITION);
}

TvxPMTexPropertyForm::~TvxPMTexPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

// Works like the cell dialog's setParameters, but a record following the default leaves the inputs
// at the constructor's 256.
void TvxPMTexPropertyForm::setParameters(const TvxPMTexProperty& Atex, bool AAlowDefault) {
    RTPType->setEnabled(AAlowDefault);
    const TvxPMTexProperty shown = shownTex(Atex, AAlowDefault);
    if (AAlowDefault)
        RTPType->setToolTip(QString::fromStdString(defaultHint<TvxPMTexProperty>(
            m_sectors, TEXT_TEX_DEFAULT_HINT, [](const TvxPMSectors& s) { return s.getTex(); })));
    RTPType->setCurrentIndex(shown.typ == 1 ? 1 : 0);
    if (shown.typ == 1) {
        // The lists are editable, so a size that is not among their lines can be shown as well.
        CBTexX->setEditText(QString::number(shown.setX));
        CBTeXY->setEditText(QString::number(shown.setY));
    }
    frmActions();
}

// As in the cell dialog, the default entry returns zero sizes whatever the disabled lists show.
TvxPMTexProperty TvxPMTexPropertyForm::makeParameters() const {
    TvxPMTexProperty tex{};
    tex.typ = RTPType->currentIndex();
    if (tex.typ == 1) {
        tex.setX = textureSize(CBTexX);
        tex.setY = textureSize(CBTeXY);
    }
    return tex;
}

void TvxPMTexPropertyForm::frmActions() {
    const bool own = RTPType->currentIndex() == 1;
    for (QWidget* control :
         {static_cast<QWidget*>(STTex), static_cast<QWidget*>(CBTexX), static_cast<QWidget*>(CBTeXY)})
        control->setEnabled(own);
}

// --- TvxPMGridPropertyForm ---------------------------------------------------------------

TvxPMGridPropertyForm::TvxPMGridPropertyForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMGridPropertyForm");
    setWindowTitle("IDS_FvxPMGP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    // The size controls are children of this group box and laid out by its own grid; the outer
    // grid places just the groups and the button pair.
    Pgrid = new QGroupBox(this);
    Pgrid->setObjectName("Pgrid");
    grid->addWidget(Pgrid, 0, 0);
    STGPSecSize = addLabel(Pgrid, "STGPSecSize", "IDS_FvxPMGP_RGPSS_C");
    RGPSecSize = addList(Pgrid, "RGPSecSize", "IDS_FvxPMGP_RGPSS_S");
    STGPSecSizeC = addLabel(Pgrid, "STGPSecSizeC", "IDS_FvxPMGP_STGPSSC_C");
    SGPSecSizeCX = addEdit(Pgrid, "SGPSecSizeCX");
    SGPSecSizeCY = addEdit(Pgrid, "SGPSecSizeCY");
    STGPSecSizeS = addLabel(Pgrid, "STGPSecSizeS", "IDS_FvxPMGP_STGPSSS_C");
    SGPSecSizeSX = addEdit(Pgrid, "SGPSecSizeSX");
    SGPSecSizeSY = addEdit(Pgrid, "SGPSecSizeSY");
    CBGPSecCutpic = addCheck(Pgrid, "CBGPSecCutpic", "IDS_FvxPMGP_CBGPSecCutpic_C");
    auto* sizes = new QGridLayout(Pgrid);
    sizes->addWidget(STGPSecSize, 0, 0);
    sizes->addWidget(RGPSecSize, 0, 1, 1, 2);
    sizes->addWidget(STGPSecSizeC, 1, 0);
    sizes->addWidget(SGPSecSizeCX, 1, 1);
    sizes->addWidget(SGPSecSizeCY, 1, 2);
    sizes->addWidget(STGPSecSizeS, 2, 0);
    sizes->addWidget(SGPSecSizeSX, 2, 1);
    sizes->addWidget(SGPSecSizeSY, 2, 2);
    sizes->addWidget(CBGPSecCutpic, 3, 0, 1, 3);

    Pcelltex = new QGroupBox(this);
    Pcelltex->setObjectName("Pcelltex");
    grid->addWidget(Pcelltex, 1, 0);
    auto* celltex = new QGridLayout(Pcelltex);
    BCell = new TButtonOwn(Pcelltex);
    BCell->setObjectName("BCell");
    // Captions are text keys at this point and have to be set before setTranslation below.
    BCell->caption = "IDS_FvxPMGP_BCell_C";
    BTex = new TButtonOwn(Pcelltex);
    BTex->setObjectName("BTex");
    BTex->caption = "IDS_FvxPMGP_BTex_C";
    STInfo = addLabel(Pcelltex, "STInfo", "");
    celltex->addWidget(BCell, 0, 0);
    celltex->addWidget(BTex, 0, 1);
    celltex->addWidget(STInfo, 1, 0, 1, 2);
    // A grown dialog leaves its room above OK and Cancel, the groups keep their rows together.
    grid->setRowStretch(2, 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMGP_BOK_C", "IDS_FvxPMGP_BCancel_C");
    // BCell and BTex open their sub-dialogs through frmActions. BOK matches neither branch there,
    // so its click merely refreshes the controls and the information line.
    for (TButtonOwn* button : {BCell, BTex, BOK}) {
        button->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
        button->OnClick = [this](QObject* Asender) { frmActions(Asender); };
    }
    setTranslation();
    // Connected once all controls exist, since frmActions touches both groups. The count inputs
    // need no signal: the information line depends on the sector sizes, not on the counts.
    QObject::connect(RGPSecSize, &QComboBox::currentIndexChanged, this, [this] { frmActions(RGPSecSize); });
    for (QLineEdit* edit : {SGPSecSizeSX, SGPSecSizeSY})
        QObject::connect(edit, &QLineEdit::textChanged, this, [this, edit] { frmActions(edit); });
    iniFormAction(INI_LOAD, INI_POSITION);
}

TvxPMGridPropertyForm::~TvxPMGridPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

// Copies the three records under one read guard, so they belong together, and releases it before
// touching the controls. From then on the dialog works on the copies.
void TvxPMGridPropertyForm::setParameters(TvxPMSectors& Asectors) {
    {
        TReadGuard guard(Asectors);
        m_basegrid = Asectors.getBaseGrid();
        m_cell = Asectors.getCell();
        m_tex = Asectors.getTex();
    }
    // Inputs of the kinds not in use stay empty, while their stored numbers survive in m_basegrid.
    // Switching to such a kind without typing reads 0 and gives the minimum, 2 sectors or 0.25.
    for (QLineEdit* edit : {SGPSecSizeCX, SGPSecSizeCY, SGPSecSizeSX, SGPSecSizeSY})
        edit->clear();
    if (m_basegrid.typ == 1) {
        RGPSecSize->setCurrentIndex(1);
        SGPSecSizeCX->setText(QString::number(m_basegrid.scntx));
        SGPSecSizeCY->setText(QString::number(m_basegrid.scnty));
    } else if (m_basegrid.typ == 2) {
        RGPSecSize->setCurrentIndex(2);
        SGPSecSizeSX->setText(numberText(m_basegrid.ssizex));
        SGPSecSizeSY->setText(numberText(m_basegrid.ssizey));
    } else {
        RGPSecSize->setCurrentIndex(0);
    }
    CBGPSecCutpic->setChecked(m_basegrid.cutToPics);
    // Needed even though the setters above may have signalled: the index may not have changed, and
    // a new m_tex alone sends no signal.
    frmActions(nullptr);
}

// Overwrites the fields of the chosen kind and leaves those of the other kinds as loaded: a count
// typed before switching back to sizes is dropped.
void TvxPMGridPropertyForm::makeParameters(TvxPMSectors& Asectors) {
    switch (RGPSecSize->currentIndex()) {
    case 1:
        m_basegrid.typ = 1;
        m_basegrid.scntx = std::max(integerOf(SGPSecSizeCX), SECTOR_COUNT_MIN);
        m_basegrid.scnty = std::max(integerOf(SGPSecSizeCY), SECTOR_COUNT_MIN);
        break;
    case 2:
        m_basegrid.typ = 2;
        m_basegrid.ssizex = std::max(numberOf(SGPSecSizeSX), SECTOR_SIZE_MIN);
        m_basegrid.ssizey = std::max(numberOf(SGPSecSizeSY), SECTOR_SIZE_MIN);
        break;
    default:
        m_basegrid.typ = 0;
        break;
    }
    m_basegrid.cutToPics = CBGPSecCutpic->isChecked();
    // Taken after the controls are read and held across the three setters, so a reader using a
    // guard does not meet the new grid with the old cell or texture sizes.
    TWriteGuard guard(Asectors);
    Asectors.setBaseGrid(m_basegrid);
    Asectors.setCell(m_cell);
    Asectors.setTex(m_tex);
}

// Handles list changes, typing and clicks alike: first the enabled state, then a sub-dialog if its
// button sent the call, and last the information line, which thereby reflects a texture size just
// confirmed.
void TvxPMGridPropertyForm::frmActions(QObject* Asender) {
    const int32_t kind = RGPSecSize->currentIndex();
    for (QWidget* control : {static_cast<QWidget*>(STGPSecSizeC), static_cast<QWidget*>(SGPSecSizeCX),
                             static_cast<QWidget*>(SGPSecSizeCY)})
        control->setEnabled(kind == 1);
    for (QWidget* control : {static_cast<QWidget*>(STGPSecSizeS), static_cast<QWidget*>(SGPSecSizeSX),
                             static_cast<QWidget*>(SGPSecSizeSY)})
        control->setEnabled(kind == 2);
    // The sectors' own sizes follow no default, so their sub-dialogs name none.
    if (Asender == BCell) {
        TvxPMCellPropertyForm dialog(this, nullptr);
        // For a copy that follows the base, an untouched OK turns it into own sizes equal to the
        // base; Cancel leaves it following the base.
        dialog.setParameters(m_cell, false);
        if (dialog.exec() == DIALOG_OK)
            m_cell = dialog.makeParameters();
    } else if (Asender == BTex) {
        TvxPMTexPropertyForm dialog(this, nullptr);
        dialog.setParameters(m_tex, false);
        if (dialog.exec() == DIALOG_OK)
            m_tex = dialog.makeParameters();
    }
    // Shows sector size divided by texture pixels: 1000 by 500 with a 2048 by 1024 texture gives
    // 0.4883 for both. The size checks keep the divisions from a zero divisor, and a texture
    // following the base shows nothing.
    if (kind == 2 && m_tex.typ == 1 && m_tex.setX > 0 && m_tex.setY > 0)
        STInfo->setText(QString::fromStdString(
            resourceText(TEXT_GRID_PIXEL_SIZE, {floatToStr(numberOf(SGPSecSizeSX) / m_tex.setX, 4),
                                                floatToStr(numberOf(SGPSecSizeSY) / m_tex.setY, 4)})));
    else
        STInfo->clear();
}

} // namespace vx
