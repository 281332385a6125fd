/*
 * Edits the settings of an area in two dialogs that share one block of check boxes, a mode list
 * and buttons for sub-dialogs. Clicks and toggles go to the dialog's own handler, which passes
 * them to blockActions; that runs a sub-dialog where one is asked for and then sets which controls
 * are enabled. The rectangle dialog works on its own copy and hands it over in makeParameters,
 * while the outline dialog works on the caller's area itself, so a confirmed sub-dialog takes
 * effect there at once. In both, setParameters comes first and holds the handlers off while it
 * fills the controls.
 */
#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"

#include "app/forms/dialogs/UvxPMCombPropertyForm.h"
#include "core/UStrNumbers.h"
#include "core/UTrustee.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMGridPropertyForm.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace vx {

namespace {

// Corner fields show 3 decimals.
constexpr int CORNER_DIGITS = 3;

// The caption is given as a text key, so a button has to exist before finishLayout calls
// setTranslation.
TButtonOwn* addButton(QWidget* Aparent, const char* Aname, const std::string& Akey) {
    auto* button = new TButtonOwn(Aparent);
    button->setObjectName(Aname);
    button->caption = Akey;
    button->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    return button;
}

// Runs the sub-dialog on the record that Aget reads from Aarea; after OK Aset stores its
// result. True when it was confirmed.
template <class TDialog, class TGet, class TSet>
bool editRecord(TDialog& Adialog, TvxPMAreaAbstract& Aarea, TGet Aget, TSet Aset) {
    {
        // The read guard ends with this block, before exec, so the area is not locked while the
        // user has the sub-dialog open.
        TReadGuard guard(Aarea);
        // The combination dialog takes the record alone; the cell and texture dialogs take a
        // second argument, so one call cannot serve all three.
        if constexpr (std::is_same_v<TDialog, TvxPMCombPropertyForm>)
            Adialog.setParameters(Aget(Aarea));
        else
            Adialog.setParameters(Aget(Aarea), true);
    }
    if (Adialog.exec() != DIALOG_OK)
        return false;
    // The write lock is taken only after OK and just for storing; a cancelled sub-dialog leaves
    // the area untouched.
    TWriteGuard guard(Aarea);
    Aset(Aarea, Adialog.makeParameters());
    return true;
}

} // namespace

// --- TvxPMAreaPropertyBlockForm ----------------------------------------------------------

TvxPMAreaPropertyBlockForm::TvxPMAreaPropertyBlockForm(QWidget* Aowner, const char* Aname,
                                                       const std::string& Akeys, TvxPMProject* Aproject)
    : TFormIni(Aowner), m_project(Aproject), m_keys(Akeys) {
    setObjectName(Aname);
    BorderIcons = 0;
    m_inifile = dialogStateFile();
    P2 = new QGroupBox(QString::fromStdString(Akeys + "GB2_C"), this);
    P2->setObjectName("P2");
    // Both dialogs share this block but have their own texts: with the prefix "IDS_FvxPMRP_" the
    // name "CBPGeo" gives "IDS_FvxPMRP_CBPGeo_C". The mode list ends in "_S" instead and is put
    // together separately.
    const auto key = [&Akeys](const char* Aname) { return Akeys + Aname + "_C"; };
    CBRPPartial = addCheck(P2, "CBRPPartial", key("CBRPPartial").c_str());
    CBPGeo = addCheck(P2, "CBPGeo", key("CBPGeo").c_str());
    CBPGeoMode = addList(P2, "CBPGeoMode", (Akeys + "CBPGeoMode_S").c_str());
    CBPCells = addCheck(P2, "CBPCells", key("CBPCells").c_str());
    BRPCells = addButton(P2, "BRPCells", key("BRPCells"));
    CBPTexs = addCheck(P2, "CBPTexs", key("CBPTexs").c_str());
    BRPTexs = addButton(P2, "BRPTexs", key("BRPTexs"));
    CBPComb = addCheck(P2, "CBPComb", key("CBPComb").c_str());
    BRPComb = addButton(P2, "BRPComb", key("BRPComb"));
    auto* block = new QGridLayout(P2);
    block->addWidget(CBRPPartial, 0, 0, 1, 2);
    block->addWidget(CBPGeo, 1, 0);
    block->addWidget(CBPGeoMode, 1, 1);
    block->addWidget(CBPCells, 2, 0);
    block->addWidget(BRPCells, 2, 1);
    block->addWidget(CBPTexs, 3, 0);
    block->addWidget(BRPTexs, 3, 1);
    block->addWidget(CBPComb, 4, 0);
    block->addWidget(BRPComb, 4, 1);
}

// Has to run after the derived constructor has made its own widgets, so that setTranslation at the
// end finds them too. BOK and BCancel are created here, so handlers for them can be attached only
// afterwards.
void TvxPMAreaPropertyBlockForm::finishLayout(QWidget* Aabove, const std::string& Akeys) {
    auto* grid = new QGridLayout(this);
    if (Aabove != nullptr)
        grid->addWidget(Aabove, 0, 0);
    grid->addWidget(P2, grid->rowCount(), 0);
    addOkCancel(this, grid, BOK, BCancel, (Akeys + "BOK_C").c_str(), (Akeys + "BCancel_C").c_str());
    setTranslation();
}

// Takes no lock itself: the caller holds a read guard on Aarea. It also raises the change signals
// of the controls, which is why callers raise m_inhibitupdate first.
void TvxPMAreaPropertyBlockForm::showSettings(const TvxPMAreaAbstract& Aarea) {
    // The box says "partial" while the area stores "complete", so the value is inverted here and
    // again in storeSettings: a complete area shows an unticked box.
    CBRPPartial->setChecked(!Aarea.getComplete());
    CBPGeo->setChecked(Aarea.getPropgeo());
    // The list position is the stored mode number itself, so reordering the list's texts would
    // change what existing areas mean.
    CBPGeoMode->setCurrentIndex(Aarea.getGeo());
    CBPCells->setChecked(Aarea.getPropcell());
    CBPTexs->setChecked(Aarea.getProptex());
    CBPComb->setChecked(Aarea.getPropcomb());
}

// Stores the boxes and the mode; the caller holds the write guard. The cell, texture and
// combination records are not handled here, because blockActions has already put them into the
// area when their sub-dialog was confirmed.
void TvxPMAreaPropertyBlockForm::storeSettings(TvxPMAreaAbstract& Aarea) const {
    Aarea.setPropgeo(CBPGeo->isChecked());
    Aarea.setGeo(CBPGeoMode->currentIndex());
    Aarea.setPropcell(CBPCells->isChecked());
    Aarea.setProptex(CBPTexs->isChecked());
    Aarea.setPropcomb(CBPComb->isChecked());
    Aarea.setComplete(!CBRPPartial->isChecked());
}

TvxPMSectors* TvxPMAreaPropertyBlockForm::sectors() const {
    return m_project != nullptr ? &m_project->getSectors() : nullptr;
}

// Runs the sub-dialog belonging to Asender, if it is one of the three record buttons. For another
// sender, null included, it only brings the enabled states in line with the boxes.
void TvxPMAreaPropertyBlockForm::blockActions(QObject* Asender) {
    if (Asender == BRPCells) {
        TvxPMCellPropertyForm dialog(this, sectors());
        // Combined with "or", so a confirmed change stays noted when a later sub-dialog is
        // cancelled: true, then false, remains true.
        m_changed |= editRecord(
            dialog, area(), [](const TvxPMAreaAbstract& Aarea) { return Aarea.getCell(); },
            [](TvxPMAreaAbstract& Aarea, const TvxPMCellProperty& Acell) { Aarea.setCell(Acell); });
    } else if (Asender == BRPTexs) {
        TvxPMTexPropertyForm dialog(this, sectors());
        m_changed |= editRecord(
            dialog, area(), [](const TvxPMAreaAbstract& Aarea) { return Aarea.getTex(); },
            [](TvxPMAreaAbstract& Aarea, const TvxPMTexProperty& Atex) { Aarea.setTex(Atex); });
    } else if (Asender == BRPComb) {
        TvxPMCombPropertyForm dialog(this);
        m_changed |= editRecord(
            dialog, area(), [](const TvxPMAreaAbstract& Aarea) { return Aarea.getCombine(); },
            [](TvxPMAreaAbstract& Aarea, const TvxPMCombProperty& Acombine) { Aarea.setCombine(Acombine); });
    }
    CBPGeoMode->setEnabled(CBPGeo->isChecked());
    BRPCells->setEnabled(CBPCells->isChecked());
    BRPTexs->setEnabled(CBPTexs->isChecked());
    BRPComb->setEnabled(CBPComb->isChecked());
}

// --- TvxPMRectanglePropertyForm ----------------------------------------------------------

TvxPMRectanglePropertyForm::TvxPMRectanglePropertyForm(QWidget* Aowner, TvxPMProject* Aproject)
    : TvxPMAreaPropertyBlockForm(Aowner, "vxPMRectanglePropertyForm", "IDS_FvxPMRP_", Aproject),
      m_area(std::make_unique<TvxPMAreaRectangle>()) {
    setWindowTitle("IDS_FvxPMRP_C");
    P1 = new QGroupBox("IDS_FvxPMRP_GB1_C", this);
    P1->setObjectName("P1");
    STRPmin = addLabel(P1, "STRPmin", "IDS_FvxPMRP_STRPmin_C");
    STRPmax = addLabel(P1, "STRPmax", "IDS_FvxPMRP_STRPmax_C");
    SRPminx = addEdit(P1, "SRPminx");
    SRPminy = addEdit(P1, "SRPminy");
    SRPmaxx = addEdit(P1, "SRPmaxx");
    SRPmaxy = addEdit(P1, "SRPmaxy");
    BRPPoints = addButton(P1, "BRPPoints", "IDS_FvxPMRP_BRPPoints_C");
    BRPPics = addButton(P1, "BRPPics", "IDS_FvxPMRP_BRPPics_C");
    STRPName = addLabel(P1, "STRPName", "IDS_FvxPMRP_STRPName_C");
    SRPName = addEdit(P1, "SRPName");
    auto* corners = new QGridLayout(P1);
    corners->addWidget(STRPName, 0, 0);
    corners->addWidget(SRPName, 0, 1, 1, 2);
    corners->addWidget(STRPmin, 1, 0);
    corners->addWidget(SRPminx, 1, 1);
    corners->addWidget(SRPminy, 1, 2);
    corners->addWidget(STRPmax, 2, 0);
    corners->addWidget(SRPmaxx, 2, 1);
    corners->addWidget(SRPmaxy, 2, 2);
    corners->addWidget(BRPPoints, 3, 1);
    corners->addWidget(BRPPics, 3, 2);
    finishLayout(P1, "IDS_FvxPMRP_");
    for (TButtonOwn* button : {BRPPoints, BRPPics, BRPCells, BRPTexs, BRPComb})
        button->OnClick = [this](QObject* Asender) { frmAktionen(Asender); };
    // The toggled signal also comes from setChecked in code, not just from the user, so filling
    // the boxes would run the handler as well.
    for (QCheckBox* check : {CBPGeo, CBPCells, CBPTexs, CBPComb})
        QObject::connect(check, &QCheckBox::toggled, this, [this, check] { frmAktionen(check); });
    QObject::connect(CBPGeoMode, &QComboBox::currentIndexChanged, this, [this] { frmAktionen(CBPGeoMode); });
    iniFormAction(INI_LOAD, INI_POSITION);
}

TvxPMRectanglePropertyForm::~TvxPMRectanglePropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

TvxPMAreaAbstract& TvxPMRectanglePropertyForm::area() const {
    return *m_area;
}

void TvxPMRectanglePropertyForm::setParameters(TvxPMAreaRectangle& Aarea) {
    // A counter above zero makes frmAktionen return at once. Without it, ticking the first boxes
    // would already run the handler while the others still show old values.
    ++m_inhibitupdate;
    {
        TReadGuard guard(Aarea);
        m_area->assign(Aarea);
    }
    std::string name;
    {
        TReadGuard guard(*m_area);
        name = m_area->getName();
        SRPName->setText(QString::fromStdString(name));
        showCorners(m_area->getGmin(), m_area->getGmax());
        showSettings(*m_area);
    }
    setWindowTitle(QString::fromStdString(resourceText(TEXT_AREA_RECTANGLE_CAPTION, {name})));
    m_changed = false;
    --m_inhibitupdate;
    // Called after the counter is back down, since it would do nothing before. The null sender
    // opens no sub-dialog and just sets the enabled states once for all boxes.
    frmAktionen(nullptr);
}

void TvxPMRectanglePropertyForm::makeParameters(TvxPMAreaRectangle& Aarea) {
    {
        TWriteGuard guard(*m_area);
        m_area->setName(SRPName->text().toStdString());
        const double x1 = numberOf(SRPminx);
        const double y1 = numberOf(SRPminy);
        const double x2 = numberOf(SRPmaxx);
        const double y2 = numberOf(SRPmaxy);
        // The corners may be typed in any order, as each axis is sorted by itself: (5, 1) and (2,
        // 8) give the minimum (2, 1) and the maximum (5, 8).
        m_area->setGmin(makeFloat2d(std::min(x1, x2), std::min(y1, y2)));
        m_area->setGmax(makeFloat2d(std::max(x1, x2), std::max(y1, y2)));
        storeSettings(*m_area);
    }
    TWriteGuard guard(Aarea);
    Aarea.assign(*m_area);
}

// Writes to the fields alone. makeParameters reads the corners back from their text, so they
// return with the digits shown here: 1.23456 appears as 1.235 and is taken over as that.
void TvxPMRectanglePropertyForm::showCorners(const TFloat2d& Agmin, const TFloat2d& Agmax) {
    const std::pair<QLineEdit*, double> fields[] = {
        {SRPminx, Agmin.x}, {SRPminy, Agmin.y}, {SRPmaxx, Agmax.x}, {SRPmaxy, Agmax.y}};
    for (const auto& [field, value] : fields)
        field->setText(QString::fromStdString(floatToStr(value, CORNER_DIGITS)));
}

void TvxPMRectanglePropertyForm::frmAktionen(QObject* Asender) {
    if (m_inhibitupdate > 0)
        return;
    // The two extent buttons only fill the corner fields; the area copy gets the values in
    // makeParameters, so Cancel still drops them. Without a project they change nothing.
    if ((Asender == BRPPoints || Asender == BRPPics) && m_project != nullptr) {
        TFloat2d gmin{};
        TFloat2d gmax{};
        if (Asender == BRPPoints) {
            TvxPMVertices& vertices = m_project->getVertices();
            TReadGuard guard(vertices);
            vertices.getMinmax(gmin, gmax, true);
        } else if (auto* pictures = dynamic_cast<TvxPMPictures*>(&m_project->getPictures())) {
            TReadGuard guard(*pictures);
            pictures->getMinmax(gmin, gmax, true);
        }
        showCorners(gmin, gmax);
    }
    blockActions(Asender);
}

// --- TvxPMOutlinePropertyForm ------------------------------------------------------------

TvxPMOutlinePropertyForm::TvxPMOutlinePropertyForm(QWidget* Aowner, TvxPMProject* Aproject)
    : TvxPMAreaPropertyBlockForm(Aowner, "vxPMOutlinePropertyForm", "IDS_FvxPMOP_", Aproject) {
    setWindowTitle("IDS_FvxPMOP_C");
    // There is no group above the block, as an outline offers neither name nor corners for editing
    // here.
    finishLayout(nullptr, "IDS_FvxPMOP_");
    for (TButtonOwn* button : {BRPCells, BRPTexs, BRPComb, BOK, BCancel})
        button->OnClick = [this](QObject* Asender) { frmActions(Asender); };
    for (QCheckBox* check : {CBPGeo, CBPCells, CBPTexs, CBPComb})
        QObject::connect(check, &QCheckBox::toggled, this, [this, check] { frmActions(check); });
    QObject::connect(CBPGeoMode, &QComboBox::currentIndexChanged, this, [this] { frmActions(CBPGeoMode); });
    iniFormAction(INI_LOAD, INI_POSITION);
}

TvxPMOutlinePropertyForm::~TvxPMOutlinePropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

void TvxPMOutlinePropertyForm::setParameters(TvxPMAreaAbstract& Aarea) {
    ++m_inhibitupdate;
    // Keeps a pointer to the caller's area, not a copy, so Aarea has to outlive the use of this
    // dialog.
    m_area = &Aarea;
    std::string name;
    {
        TReadGuard guard(Aarea);
        name = Aarea.getName();
        showSettings(Aarea);
    }
    setWindowTitle(QString::fromStdString(resourceText(TEXT_AREA_OUTLINE_CAPTION, {name})));
    m_changed = false;
    --m_inhibitupdate;
    frmActions(nullptr);
}

// Needs an earlier setParameters, which sets m_area. Only the boxes and the mode are still to be
// stored; confirmed records are in the area already.
void TvxPMOutlinePropertyForm::makeParameters() {
    TWriteGuard guard(*m_area);
    storeSettings(*m_area);
}

void TvxPMOutlinePropertyForm::frmActions(QObject* Asender) {
    // Until setParameters has named an area there is nothing to act on, and blockActions would
    // have no area to give a sub-dialog.
    if (m_inhibitupdate > 0 || m_area == nullptr)
        return;
    blockActions(Asender);
    // A confirmed sub-dialog has already written into the caller's area, and Cancel could not take
    // that back, so from then on only OK is offered. The next setParameters clears m_changed and
    // enables Cancel again.
    BCancel->setEnabled(!m_changed);
}

void TvxPMOutlinePropertyForm::keyPressEvent(QKeyEvent* Aevent) {
    // Escape is used up here while Cancel is disabled, so that the base class does not get to
    // treat it as cancelling.
    if (Aevent->key() == Qt::Key_Escape && !BCancel->isEnabled()) {
        Aevent->accept();
        return;
    }
    TvxPMAreaPropertyBlockForm::keyPressEvent(Aevent);
}

void TvxPMOutlinePropertyForm::closeEvent(QCloseEvent* Aevent) {
    // Closing the window counts as cancelling too, so it is refused under the same condition, but
    // only in a modal run; otherwise the base class decides.
    if (runsModally() && !BCancel->isEnabled()) {
        Aevent->ignore();
        return;
    }
    TvxPMAreaPropertyBlockForm::closeEvent(Aevent);
}

} // namespace vx
