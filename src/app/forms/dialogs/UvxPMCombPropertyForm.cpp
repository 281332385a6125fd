/*
 * Builds the dialog for combining sectors and carries a TvxPMCombProperty into its controls and
 * back out. The constructor creates the controls, lays them out, translates them and only then
 * connects them to frmActions; the window position is loaded there and saved in the destructor.
 * setParameters spreads the record's bit masks over check boxes and a list, and makeParameters
 * puts them together again into a new record. No record is kept in between, so the controls hold
 * the whole state. frmActions only enables or disables boxes and has no influence on the values
 * read back.
 */
#include "app/forms/dialogs/UvxPMCombPropertyForm.h"

#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <cmath>
#include <initializer_list>

namespace vx {

namespace {

// Sizes this close to 0 count as not given.
constexpr double NO_SIZE = 1e-8;

// Action lists offer 0 to 3; anything else shows and gives 0.
int32_t actionIndex(int32_t Avalue) {
    // Used in both directions: a stored 7 or -1 selects entry 0, and the index -1, which a
    // QComboBox reports when nothing is selected, is stored as 0.
    return Avalue >= 1 && Avalue <= 3 ? Avalue : 0;
}

// A value of 0 or below leaves the text that is already in the box, and makeParameters reads that
// text back, so a stored count of 0 returns as the number the box was showing.
void setWhole(QComboBox* Abox, int32_t Avalue) {
    if (Avalue > 0)
        Abox->setEditText(QString::number(Avalue));
}

// The title is at first the text key itself. The group belongs to Aparent, which deletes it along
// with the dialog.
QGroupBox* addGroup(QWidget* Aparent, const char* Aname, const char* Akey) {
    auto* group = new QGroupBox(Akey, Aparent);
    group->setObjectName(Aname);
    return group;
}

// A check box with its x and y boxes on row Arow.
void addConstraintRow(QGridLayout* Agrid, int Arow, QCheckBox* Acheck, QComboBox* Ax, QComboBox* Ay) {
    Agrid->addWidget(Acheck, Arow, 0);
    Agrid->addWidget(Ax, Arow, 1);
    Agrid->addWidget(Ay, Arow, 2);
}

} // namespace

TvxPMCombPropertyForm::TvxPMCombPropertyForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMCombPropertyForm");
    setWindowTitle("IDS_FvxPMCbP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);

    Pconstraints = addGroup(this, "Pconstraints", "IDS_FvxPMCbP_Hconstraints_C");
    CBCnstrntCnt = addCheck(Pconstraints, "CBCnstrntCnt", "IDS_FvxPMCbP_CBCnstrntCnt_C");
    CBCnstrntCntX = addList(Pconstraints, "CBCnstrntCntX", "IDS_FvxPMCbP_CBCnstrntCnt_S", true);
    CBCnstrntCntY = addList(Pconstraints, "CBCnstrntCntY", "IDS_FvxPMCbP_CBCnstrntCnt_S", true);
    CBCnstrntSize = addCheck(Pconstraints, "CBCnstrntSize", "IDS_FvxPMCbP_CBCnstrntSize_C");
    CBCnstrntSizeX = addList(Pconstraints, "CBCnstrntSizeX", "IDS_FvxPMCbP_CBCnstrntSize_S", true);
    CBCnstrntSizeY = addList(Pconstraints, "CBCnstrntSizeY", "IDS_FvxPMCbP_CBCnstrntSize_S", true);
    CBCnstrntTex = addCheck(Pconstraints, "CBCnstrntTex", "IDS_FvxPMCbP_CBCnstrntTex_C");
    CBCnstrntTexX = addList(Pconstraints, "CBCnstrntTexX", "IDS_FvxPMCbP_CBCnstrntTex_S", true);
    CBCnstrntTexY = addList(Pconstraints, "CBCnstrntTexY", "IDS_FvxPMCbP_CBCnstrntTex_S", true);
    CBCnstrntSameCells = addCheck(Pconstraints, "CBCnstrntSameCells", "IDS_FvxPMCbP_CBCnstrntSameCells_C");
    CBCnstrntSameTex = addCheck(Pconstraints, "CBCnstrntSameTex", "IDS_FvxPMCbP_CBCnstrntSameTex_C");
    auto* constraints = new QGridLayout(Pconstraints);
    // Rows by number: an empty grid already counts one row, so rows appended after the row
    // count put the texture sizes onto the row of the same cell sizes.
    addConstraintRow(constraints, 0, CBCnstrntCnt, CBCnstrntCntX, CBCnstrntCntY);
    addConstraintRow(constraints, 1, CBCnstrntSize, CBCnstrntSizeX, CBCnstrntSizeY);
    addConstraintRow(constraints, 2, CBCnstrntTex, CBCnstrntTexX, CBCnstrntTexY);
    // These two check boxes have no x and y boxes, so they span all three columns of the rows
    // above.
    constraints->addWidget(CBCnstrntSameCells, 3, 0, 1, 3);
    constraints->addWidget(CBCnstrntSameTex, 4, 0, 1, 3);
    grid->addWidget(Pconstraints, 0, 0);

    Paction = addGroup(this, "Paction", "IDS_FvxPMCbP_Haction_C");
    STCombGeo = addLabel(Paction, "STCombGeo", "IDS_FvxPMCbP_STCombGeo_C");
    CBCombGeo = addList(Paction, "CBCombGeo", "IDS_FvxPMCbP_CBCombGeo_S");
    STCombTex = addLabel(Paction, "STCombTex", "IDS_FvxPMCbP_STCombTex_C");
    CBCombTex = addList(Paction, "CBCombTex", "IDS_FvxPMCbP_CBCombTex_S");
    auto* actions = new QGridLayout(Paction);
    actions->addWidget(STCombGeo, 0, 0);
    actions->addWidget(CBCombGeo, 0, 1);
    actions->addWidget(STCombTex, 1, 0);
    actions->addWidget(CBCombTex, 1, 1);
    grid->addWidget(Paction, 1, 0);

    HCombTex = addGroup(this, "HCombTex", "IDS_FvxPMCbP_HCombTex_C");
    CBCombTex2n = addList(HCombTex, "CBCombTex2n", "IDS_FvxPMCbP_CBCombTex2n_S");
    CBCombTexMaxChk = addCheck(HCombTex, "CBCombTexMaxChk", "IDS_FvxPMCbP_CBCombTexMaxChk_C");
    CBCombTexMax = addList(HCombTex, "CBCombTexMax", "IDS_FvxPMCbP_CBCnstrntTex_S", true);
    auto* texture = new QGridLayout(HCombTex);
    texture->addWidget(CBCombTex2n, 0, 0, 1, 2);
    texture->addWidget(CBCombTexMaxChk, 1, 0);
    texture->addWidget(CBCombTexMax, 1, 1);
    grid->addWidget(HCombTex, 2, 0);

    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMCbP_BOK_C", "IDS_FvxPMCbP_BCancel_C");
    setTranslation();
    // The connections are made after every control has been created, because frmActions reaches
    // into two of the groups and would otherwise use pointers that are not set yet.
    for (QCheckBox* check :
         {CBCnstrntCnt, CBCnstrntSize, CBCnstrntTex, CBCnstrntSameCells, CBCnstrntSameTex, CBCombTexMaxChk})
        QObject::connect(check, &QCheckBox::toggled, this, [this] { frmActions(); });
    for (QComboBox* list : {CBCombGeo, CBCombTex, CBCombTex2n})
        QObject::connect(list, &QComboBox::currentIndexChanged, this, [this] { frmActions(); });
    iniFormAction(INI_LOAD, INI_POSITION);
    // toggled is emitted only when a check box changes, so the boxes of one that starts unchecked
    // would stay enabled without this first call.
    frmActions();
}

TvxPMCombPropertyForm::~TvxPMCombPropertyForm() {
    // Sits in the destructor, so the position is saved whether the dialog ended with OK or with
    // Cancel.
    iniFormAction(INI_SAVE, INI_POSITION);
}

void TvxPMCombPropertyForm::setParameters(const TvxPMCombProperty& Acombine) {
    // Each constraint is one bit of the mask. The check boxes are set in both directions, so bits
    // missing from the record also clear a check box that was on.
    CBCnstrntCnt->setChecked((Acombine.constraints & COMB_CONSTRAINT_COUNT) != 0);
    CBCnstrntSize->setChecked((Acombine.constraints & COMB_CONSTRAINT_SIZE) != 0);
    CBCnstrntTex->setChecked((Acombine.constraints & COMB_CONSTRAINT_TEXTURE) != 0);
    CBCnstrntSameCells->setChecked((Acombine.constraints & COMB_CONSTRAINT_SAMECELLS) != 0);
    CBCnstrntSameTex->setChecked((Acombine.constraints & COMB_CONSTRAINT_SAMETEX) != 0);
    setWhole(CBCnstrntCntX, Acombine.constrcntx);
    setWhole(CBCnstrntCntY, Acombine.constrcnty);
    // The magnitude is compared, so -1e-9 counts as not given just like 1e-9, while a clearly
    // negative size is shown.
    if (std::fabs(Acombine.constrsizex) > NO_SIZE)
        CBCnstrntSizeX->setEditText(numberText(Acombine.constrsizex));
    if (std::fabs(Acombine.constrsizey) > NO_SIZE)
        CBCnstrntSizeY->setEditText(numberText(Acombine.constrsizey));
    setWhole(CBCnstrntTexX, Acombine.constrtexx);
    setWhole(CBCnstrntTexY, Acombine.constrtexy);
    CBCombGeo->setCurrentIndex(actionIndex(Acombine.geoaction));
    CBCombTex->setCurrentIndex(actionIndex(Acombine.texaction));
    // The list can show only one of the two power-of-two rules. With both bits set the first one
    // wins, and the other is gone when the record is read back.
    CBCombTex2n->setCurrentIndex((Acombine.texmode & COMB_TEXMODE_POWER2) != 0          ? 1
                                 : (Acombine.texmode & COMB_TEXMODE_LARGESTPOWER2) != 0 ? 2
                                                                                        : 0);
    CBCombTexMaxChk->setChecked((Acombine.texmode & COMB_TEXMODE_CLAMP) != 0);
    setWhole(CBCombTexMax, Acombine.texmax);
    frmActions();
}

TvxPMCombProperty TvxPMCombPropertyForm::makeParameters() const {
    // The braces set every field to 0, which the mask needs because its bits are only ever added
    // below.
    TvxPMCombProperty combine{};
    const std::initializer_list<std::pair<const QCheckBox*, int32_t>> bits = {
        {CBCnstrntCnt, COMB_CONSTRAINT_COUNT},
        {CBCnstrntSize, COMB_CONSTRAINT_SIZE},
        {CBCnstrntTex, COMB_CONSTRAINT_TEXTURE},
        {CBCnstrntSameCells, COMB_CONSTRAINT_SAMECELLS},
        {CBCnstrntSameTex, COMB_CONSTRAINT_SAMETEX}};
    for (const auto& [check, bit] : bits)
        if (check->isChecked())
            combine.constraints |= bit;
    // The numbers are read even when their check box is off, so switching a constraint off and on
    // again later does not lose them.
    combine.constrcntx = integerOf(CBCnstrntCntX);
    combine.constrcnty = integerOf(CBCnstrntCntY);
    combine.constrsizex = numberOf(CBCnstrntSizeX);
    combine.constrsizey = numberOf(CBCnstrntSizeY);
    combine.constrtexx = integerOf(CBCnstrntTexX);
    combine.constrtexy = integerOf(CBCnstrntTexY);
    combine.texmax = integerOf(CBCombTexMax);
    combine.geoaction = actionIndex(CBCombGeo->currentIndex());
    combine.texaction = actionIndex(CBCombTex->currentIndex());
    const int32_t rule = CBCombTex2n->currentIndex();
    // Entry 0 and the index -1 of a list without a selection both give no rule.
    combine.texmode = rule == 1 ? COMB_TEXMODE_POWER2 : rule == 2 ? COMB_TEXMODE_LARGESTPOWER2 : 0;
    // Clamping is independent of the rule, so its bit is added and not assigned: entry 1 with this
    // box checked gives COMB_TEXMODE_POWER2 | COMB_TEXMODE_CLAMP.
    if (CBCombTexMaxChk->isChecked())
        combine.texmode |= COMB_TEXMODE_CLAMP;
    return combine;
}

// Works out the enabling from the check boxes alone, so it may be called at any time and any
// number of times once the controls exist. setEnabled() emits none of the connected signals, so
// the method does not trigger itself.
void TvxPMCombPropertyForm::frmActions() {
    for (QComboBox* box : {CBCnstrntCntX, CBCnstrntCntY})
        box->setEnabled(CBCnstrntCnt->isChecked());
    for (QComboBox* box : {CBCnstrntSizeX, CBCnstrntSizeY})
        box->setEnabled(CBCnstrntSize->isChecked());
    for (QComboBox* box : {CBCnstrntTexX, CBCnstrntTexY})
        box->setEnabled(CBCnstrntTex->isChecked());
    CBCombTexMax->setEnabled(CBCombTexMaxChk->isChecked());
}

} // namespace vx
