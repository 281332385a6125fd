/*
 * Carries the settings of a POL building import into a dialog's controls and back: setParameters
 * reads them under a read guard, makeParameters writes them under a write guard. Edits in between
 * stay in the controls; frmChanged notes them in m_changed and runs frmUpdate, which enables
 * fields by their check boxes, marks unreadable ones and decides whether OK and Cancel can be
 * pressed. The texturing dialog opened by frmAction is the exception, as its choice goes into the
 * import at once. Its button does nothing until setParameters has been called.
 */
#include "buildings_trees/forms/UvxPMBuildingsPropertyPolyPOLForm.h"

#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyForm.h"
#include "core/UStrNumbers.h"
#include "core/UTrustee.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"
#include "ui/UPalette.h"
#include "ui/canvas/UCanvas.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace vx {

namespace {

// Bits of the import's overwrite value, so that 3 ticks both boxes.
constexpr int32_t OVERWRITE_EAVES = 1;
constexpr int32_t OVERWRITE_RIDGE = 2;

QString integerText(int32_t Avalue) {
    return QString::number(Avalue);
}

// Counts the inhibitions for one scope, so that filling the controls marks nothing changed.
class TInhibit {
public:
    // Counts rather than sets a flag, so that nested scopes stay inhibited until the outermost one
    // ends. The counter must outlive this object.
    explicit TInhibit(int32_t& Acounter) : m_counter(Acounter) { ++m_counter; }
    ~TInhibit() { --m_counter; }
    // A copy would count down a second time for a single count up.
    TInhibit(const TInhibit&) = delete;
    TInhibit& operator=(const TInhibit&) = delete;

private:
    int32_t& m_counter;
};

} // namespace

TvxPMBuildingsPropertyPolyPOLForm::TvxPMBuildingsPropertyPolyPOLForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMBuildingsPropertyPolyPOLForm");
    setWindowTitle("IDS_FVXPMBLDNGPPPOL_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    Phgt = new QGroupBox("IDS_FVXPMBLDNGPPPOL_Phgt_C", this);
    Phgt->setObjectName("Phgt");
    CBhgtrel = addCheck(Phgt, "CBhgtrel", "IDS_FVXPMBLDNGPPPOL_CBhgtrel_C");
    CBhgtowTL = addCheck(Phgt, "CBhgtowTL", "IDS_FVXPMBLDNGPPPOL_CBhgtowTL_C");
    CBhgtowFL = addCheck(Phgt, "CBhgtowFL", "IDS_FVXPMBLDNGPPPOL_CBhgtowFL_C");
    ShgtTL = addEdit(Phgt, "ShgtTL");
    ShgtFL = addEdit(Phgt, "ShgtFL");
    auto* heights = new QGridLayout(Phgt);
    heights->addWidget(CBhgtrel, 0, 0, 1, 2);
    heights->addWidget(CBhgtowTL, 1, 0);
    heights->addWidget(ShgtTL, 1, 1);
    heights->addWidget(CBhgtowFL, 2, 0);
    heights->addWidget(ShgtFL, 2, 1);
    CBcodegen = addCheck(this, "CBcodegen", "IDS_FVXPMBLDNGPPPOL_CBcodegen_C");
    Pcodegen = new QGroupBox("IDS_FVXPMBLDNGPPPOL_Pcodegen_C", this);
    Pcodegen->setObjectName("Pcodegen");
    STcodeGL = addLabel(Pcodegen, "STcodeGL", "IDS_FVXPMBLDNGPPPOL_STcodeGL_C");
    ScodeGLA = addEdit(Pcodegen, "ScodeGLA");
    ScodeGLB = addEdit(Pcodegen, "ScodeGLB");
    STcodeTL = addLabel(Pcodegen, "STcodeTL", "IDS_FVXPMBLDNGPPPOL_STcodeTL_C");
    ScodeTL = addEdit(Pcodegen, "ScodeTL");
    STcodeFL = addLabel(Pcodegen, "STcodeFL", "IDS_FVXPMBLDNGPPPOL_STcodeFL_C");
    ScodeFL = addEdit(Pcodegen, "ScodeFL");
    auto* codes = new QGridLayout(Pcodegen);
    codes->addWidget(STcodeGL, 0, 0);
    codes->addWidget(ScodeGLA, 0, 1);
    codes->addWidget(ScodeGLB, 0, 2);
    codes->addWidget(STcodeTL, 1, 0);
    codes->addWidget(ScodeTL, 1, 1);
    codes->addWidget(STcodeFL, 2, 0);
    codes->addWidget(ScodeFL, 2, 1);
    Bproperty = new TButtonOwn(this);
    Bproperty->setObjectName("Bproperty");
    Bproperty->caption = "IDS_FVXPMBLDNGPPPOL_Bproperty_C";
    Bproperty->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    grid->addWidget(Phgt, 0, 0, 1, 2);
    grid->addWidget(CBcodegen, 1, 0, 1, 2);
    grid->addWidget(Pcodegen, 2, 0, 1, 2);
    grid->addWidget(Bproperty, 3, 0, Qt::AlignLeft);
    // A grown dialog keeps its controls at the top and its buttons at the bottom.
    grid->setRowStretch(grid->rowCount(), 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FVXPMBLDNGPPPOL_BOK_C", "IDS_FVXPMBLDNGPPPOL_BCancel_C");
    setTranslation();

    // toggled and textChanged also fire for changes made by code, which is why setParameters fills
    // the controls under TInhibit.
    for (QCheckBox* box : {CBhgtrel, CBhgtowTL, CBhgtowFL, CBcodegen})
        QObject::connect(box, &QCheckBox::toggled, this, [this] { frmChanged(); });
    for (QLineEdit* edit : {ShgtTL, ShgtFL, ScodeGLA, ScodeGLB, ScodeTL, ScodeFL})
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { frmChanged(); });
    Bproperty->OnClick = [this](QObject* Asender) { frmAction(Asender); };
    // Only the window position is remembered, as the contents come from setParameters. frmUpdate
    // then brings the fields into line with the still clear boxes before an import is shown.
    iniFormAction(INI_LOAD, INI_POSITION);
    frmUpdate();
}

TvxPMBuildingsPropertyPolyPOLForm::~TvxPMBuildingsPropertyPolyPOLForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

// Heights must also fit single precision, and the other fields must be 32-bit integers: 1e300
// parses as a double but is refused as a height, and 1.5 is refused as a code. Surrounding spaces
// do not count.
bool TvxPMBuildingsPropertyPolyPOLForm::fieldValid(const QLineEdit* Aedit) const {
    const std::string text = Aedit->text().trimmed().toStdString();
    if (Aedit == ShgtTL || Aedit == ShgtFL) {
        double value = 0;
        return tryStrToFloat(text, value) && fitsSingle(value);
    }
    int32_t value = 0;
    return tryStrToInt(text, value);
}

void TvxPMBuildingsPropertyPolyPOLForm::setParameters(TvxPMBuildingsPolyImportPOL& Abuildings) {
    m_buildings = &Abuildings;
    {
        // The block ends before m_changed is cleared and frmUpdate runs, so the fields are judged
        // once, with all values in place, and not after each one is filled.
        TInhibit inhibit(m_inhibitupdate);
        TReadGuard guard(Abuildings);
        CBcodegen->setChecked(Abuildings.getGenmodeGeo() == 1);
        ScodeGLA->setText(integerText(Abuildings.getCodeGL_from()));
        ScodeGLB->setText(integerText(Abuildings.getCodeGL_to()));
        ScodeTL->setText(integerText(Abuildings.getCodeOffsetTL()));
        ScodeFL->setText(integerText(Abuildings.getCodeOffsetFL()));
        CBhgtrel->setChecked(Abuildings.getHghtrelative());
        CBhgtowTL->setChecked((Abuildings.getHghtoverwrite() & OVERWRITE_EAVES) != 0);
        CBhgtowFL->setChecked((Abuildings.getHghtoverwrite() & OVERWRITE_RIDGE) != 0);
        ShgtTL->setText(numberText(Abuildings.getHgtTL()));
        ShgtFL->setText(numberText(Abuildings.getHgtFL()));
    }
    m_changed = 0;
    frmUpdate();
}

// Works from the controls alone and not from m_buildings, so the target may be another import than
// the one shown. A disabled field is written too if it reads as a number, so a height typed before
// its box was cleared is kept.
void TvxPMBuildingsPropertyPolyPOLForm::makeParameters(TvxPMBuildingsPolyImportPOL& Abuildings) {
    TWriteGuard guard(Abuildings);
    Abuildings.setGenmodeGeo(CBcodegen->isChecked() ? 1 : 0);
    const std::pair<QLineEdit*, void (TvxPMBuildingsPolyImportPOL::*)(int32_t)> codes[] = {
        {ScodeGLA, &TvxPMBuildingsPolyImportPOL::setCodeGL_from},
        {ScodeGLB, &TvxPMBuildingsPolyImportPOL::setCodeGL_to},
        {ScodeTL, &TvxPMBuildingsPolyImportPOL::setCodeOffsetTL},
        {ScodeFL, &TvxPMBuildingsPolyImportPOL::setCodeOffsetFL},
    };
    // An unreadable text can get this far in a disabled field, which does not block OK; it is
    // passed over.
    for (const auto& [edit, setter] : codes)
        if (fieldValid(edit))
            (Abuildings.*setter)(integerOf(edit));
    Abuildings.setHghtrelative(CBhgtrel->isChecked());
    // Both boxes give 1 + 2 = 3, the ridge alone gives 2, neither gives 0.
    Abuildings.setHghtoverwrite((CBhgtowTL->isChecked() ? OVERWRITE_EAVES : 0) +
                                (CBhgtowFL->isChecked() ? OVERWRITE_RIDGE : 0));
    if (fieldValid(ShgtTL))
        Abuildings.setHgtTL(numberOf(ShgtTL));
    if (fieldValid(ShgtFL))
        Abuildings.setHgtFL(numberOf(ShgtFL));
}

// The enabling comes first because the loop below judges only enabled fields: an unreadable ridge
// height begins to block OK when CBhgtowFL is ticked and stops when it is cleared.
void TvxPMBuildingsPropertyPolyPOLForm::frmUpdate() {
    ShgtTL->setEnabled(CBhgtowTL->isChecked());
    ShgtFL->setEnabled(CBhgtowFL->isChecked());
    const bool codes = CBcodegen->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{STcodeGL, ScodeGLA, ScodeGLB, STcodeTL, ScodeTL, STcodeFL, ScodeFL})
        control->setEnabled(codes);
    // Only a field that takes part is judged; a disabled one keeps the import's value.
    bool valid = true;
    for (QLineEdit* edit : {ShgtTL, ShgtFL, ScodeGLA, ScodeGLB, ScodeTL, ScodeFL}) {
        const bool marked = edit->isEnabled() && !fieldValid(edit);
        // A default palette sets no colours of its own, so a field that reads again loses its
        // earlier mark.
        QPalette palette;
        if (marked)
            palette.setColor(QPalette::Base, toQColor(schemeMarkBack));
        edit->setPalette(palette);
        valid = valid && !marked;
    }
    BOK->setEnabled(valid);
    // Applied texturing is already in the import, and Cancel could not take it back.
    BCancel->setEnabled((m_changed & POL_FORM_TEXTURING_APPLIED) == 0);
}

void TvxPMBuildingsPropertyPolyPOLForm::frmChanged() {
    if (m_inhibitupdate > 0)
        return;
    m_changed |= POL_FORM_EDITED;
    frmUpdate();
}

void TvxPMBuildingsPropertyPolyPOLForm::frmAction(QObject* Asender) {
    if (Asender != Bproperty || m_buildings == nullptr)
        return;
    TvxPMBuildingsPropertyForm texturing(this);
    texturing.setBuildingsParameters(*m_buildings);
    // The preview would show the import with settings not yet written into it.
    texturing.BPreview->setEnabled((m_changed & POL_FORM_EDITED) == 0);
    // The mode goes into the import here and not with makeParameters, so the flag has to be set
    // even if the other edits are never written.
    if (texturing.exec() == DIALOG_OK) {
        texturing.makeBuildingsParameters();
        m_changed |= POL_FORM_TEXTURING_APPLIED;
    }
    frmUpdate();
}

} // namespace vx
