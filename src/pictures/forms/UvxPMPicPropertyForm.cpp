/*
 * Translates between a picture's packed properties and a small dialog of two sliders, two check
 * boxes and a clickable colour panel. setParameters unpacks the picture into the controls under a
 * read guard and remembers it; makeParameters packs the controls back under a write guard and then
 * drops the map previews. In between, edits live in the controls alone, so a caller that leaves
 * out makeParameters discards them. Slider moves and clicks on the panel and the geo-reference
 * button arrive at frmAktionen, which tells them apart by the sender's address.
 */
#include "pictures/forms/UvxPMPicPropertyForm.h"

#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UTrustee.h"
#include "pictures/UGeoReferencer.h"
#include "pictures/UvxPMPicture.h"
#include "pictures/UvxPMPictureNew.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/paramview/UEditorForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <string>

namespace vx {

namespace {

// The top byte of a transparent colour holds its tolerance, the lower 24 bits the colour. Slider
// position 0 is stored as byte 1, so 0x01000000 is the smallest value that carries a tolerance.
constexpr uint32_t TOLERANCE_SHIFT = 24;
constexpr uint32_t WITHOUT_TOLERANCE = 1u << TOLERANCE_SHIFT;

QSlider* addTrack(QWidget* Aparent, const char* Aname) {
    auto* track = new QSlider(Qt::Horizontal, Aparent);
    track->setObjectName(Aname);
    track->setRange(0, TvxPMPicPropertyForm::TRACK_MAXIMUM);
    return track;
}

// The picture's geo-reference file: its own, or one beside its name; empty when none exists.
std::string geoReferenceFile(const TvxPMPictureAbstract& Apicture) {
    // A TvxPMPicture reports its own file. Other picture types are searched for by name, and
    // whatever the search left in found is ignored when it returns false. Both callers hold a read
    // guard on the picture.
    if (const auto* picture = dynamic_cast<const TvxPMPicture*>(&Apicture))
        return picture->getGeoreferenceFile();
    std::string found;
    return TGeoReferencerInterface::getGeoReferenceFile(Apicture.getName(), found) ? found : std::string();
}

} // namespace

// --- the colour panel ---------------------------------------------------------------------

TvxPMPicColorPanel::TvxPMPicColorPanel(QWidget* Aowner) : QWidget(Aowner) {
    setCursor(Qt::PointingHandCursor);
}

void TvxPMPicColorPanel::setColor(TColor Acolor) {
    m_color = Acolor;
    update();
}

void TvxPMPicColorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_color & 0xFFFFFF));
    painter.setPen(palette().color(QPalette::WindowText));
    // With a one-pixel pen the outline reaches one pixel past the rectangle's width and height, so
    // it is shrunk to keep the right and bottom edges inside the panel.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A release outside the panel does not count, so the user can cancel a click by dragging off
// before letting go. An unset OnClick is skipped.
void TvxPMPicColorPanel::mouseReleaseEvent(QMouseEvent* Aevent) {
    if (Aevent->button() == Qt::LeftButton && rect().contains(Aevent->position().toPoint()) && OnClick)
        OnClick();
}

// --- the dialog ---------------------------------------------------------------------------

TvxPMPicPropertyForm::TvxPMPicPropertyForm(QWidget* Aowner, TvxPMProject& Aproject)
    : TFormIni(Aowner), m_project(Aproject) {
    setObjectName("vxPMPicPropertyForm");
    setWindowTitle("IDS_FvxPMPP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);

    Pt = new QGroupBox(this);
    Pt->setObjectName("Pt");
    auto* level = new QGridLayout(Pt);
    STt = addLabel(Pt, "STt", "IDS_FvxPMPP_STt_C");
    STt0 = addLabel(Pt, "STt0", "IDS_FvxPMPP_STt0_C");
    STt100 = addLabel(Pt, "STt100", "IDS_FvxPMPP_STt100_C");
    TBtransparency = addTrack(Pt, "TBtransparency");
    CBccinclude = addCheck(Pt, "CBccinclude", "IDS_FvxPMPP_CBcinclude_C");
    level->addWidget(STt, 0, 0, 1, 3);
    level->addWidget(STt0, 1, 0);
    level->addWidget(TBtransparency, 1, 1);
    level->addWidget(STt100, 1, 2);
    level->addWidget(CBccinclude, 2, 0, 1, 3);

    Pcol = new QGroupBox(this);
    Pcol->setObjectName("Pcol");
    auto* colour = new QGridLayout(Pcol);
    CBColTrs = addCheck(Pcol, "CBColTrs", "IDS_FvxPMPP_CBColTrs_C");
    PColTrs = new TvxPMPicColorPanel(Pcol);
    PColTrs->setObjectName("PColTrs");
    PColTrs->setFixedSize(TForm_::apGetDPIScaled(40), TForm_::apGetDPIScaled(20));
    STColTrsTol = addLabel(Pcol, "STColTrsTol", "IDS_FvxPMPP_STColTrsTol_C");
    STt0tc = addLabel(Pcol, "STt0tc", "IDS_FvxPMPP_STt0_C");
    STt100tc = addLabel(Pcol, "STt100tc", "IDS_FvxPMPP_STt100_C");
    TBColTrsTol = addTrack(Pcol, "TBColTrsTol");
    colour->addWidget(CBColTrs, 0, 0, 1, 2);
    colour->addWidget(PColTrs, 0, 2);
    colour->addWidget(STColTrsTol, 1, 0, 1, 3);
    colour->addWidget(STt0tc, 2, 0);
    colour->addWidget(TBColTrsTol, 2, 1);
    colour->addWidget(STt100tc, 2, 2);

    Btfw = new TButtonOwn(this);
    Btfw->setObjectName("Btfw");
    Btfw->caption = "IDS_FvxPMPP_Btfw_C";
    Btfw->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    Btfw->setEnabled(false);

    grid->addWidget(Pt, 0, 0);
    grid->addWidget(Pcol, 1, 0);
    grid->addWidget(Btfw, 2, 0, Qt::AlignLeft);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMPP_BOK_C", "IDS_FvxPMPP_BCancel_C");
    setTranslation();

    Btfw->OnClick = [this](QObject* Asender) { frmAktionen(Asender); };
    PColTrs->OnClick = [this] { frmAktionen(PColTrs); };
    // clicked fires for the user's clicks but not for setChecked, so filling the dialog does not
    // run this handler. valueChanged below also fires for setValue, which keeps the tool tips in
    // step.
    QObject::connect(CBColTrs, &QCheckBox::clicked, this, [this] { frmAktionen(CBColTrs); });
    for (QSlider* track : {TBtransparency, TBColTrsTol})
        QObject::connect(track, &QSlider::valueChanged, this, [this, track] { frmAktionen(track); });
    iniFormAction(INI_LOAD, INI_POSITION);
}

TvxPMPicPropertyForm::~TvxPMPicPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

void TvxPMPicPropertyForm::setParameters(TvxPMPictureAbstract& Apicture) {
    {
        TReadGuard guard(Apicture);
        m_picture = &Apicture;
        // Unsigned, so that tolerance bytes from 128 up shift down without a sign. Bytes 1 to 255
        // map to positions 0 to 100: byte 128 gives (128 - 1) * 100 / 254 = 50. Byte 0 is caught
        // separately because subtracting 1 from it would wrap round.
        const uint32_t transcol = static_cast<uint32_t>(Apicture.getTranscol());
        CBColTrs->setChecked(Apicture.getTrans());
        // Below the tolerance byte's first value there is no tolerance at all.
        TBColTrsTol->setValue(
            transcol < WITHOUT_TOLERANCE
                ? 0
                : static_cast<int32_t>(((transcol >> TOLERANCE_SHIFT) - 1) * TRACK_MAXIMUM / 254));
        PColTrs->setColor(exchangeRedBlue(static_cast<int32_t>(transcol & 0xFFFFFFu)));
        TBtransparency->setValue(Apicture.getLevel() * TRACK_MAXIMUM / 255);
        CBccinclude->setChecked((Apicture.getFlags() & PICTURE_FLAG_EXTENT) != 0);
        Btfw->setEnabled(!geoReferenceFile(Apicture).empty());
        setWindowTitle(
            QString::fromStdString(resourceText(TEXT_PICTURE_DIALOG_CAPTION, {Apicture.getName()})));
    }
    // A slider set to the value it already has emits no signal, so this call is what gives a
    // slider still at 0 its tool tip.
    frmAktionen(nullptr);
}

void TvxPMPicPropertyForm::makeParameters() {
    if (!m_picture)
        return;
    {
        TWriteGuard guard(*m_picture);
        m_picture->setTrans(CBColTrs->isChecked());
        // Inverse of the scaling in setParameters: position 50 gives 50 * 254 / 100 + 1 = 128 and
        // position 100 gives 255. Because of the added 1, a colour loaded with tolerance byte 0 is
        // stored with byte 1.
        const uint32_t tolerance =
            static_cast<uint32_t>(TBColTrsTol->value() * 254 / TBColTrsTol->maximum() + 1) & 0xFFu;
        m_picture->setTranscol(static_cast<int32_t>(static_cast<uint32_t>(exchangeRedBlue(PColTrs->color())) |
                                                    (tolerance << TOLERANCE_SHIFT)));
        // Integer division rounds down: position 50 is stored as 127, also when the level was 128
        // on loading.
        m_picture->setLevel(TBtransparency->value() * 255 / TBtransparency->maximum());
        // Only the extent bit is replaced; the picture's other flag bits pass through unchanged.
        const int32_t flags = m_picture->getFlags() & ~PICTURE_FLAG_EXTENT;
        m_picture->setFlags(CBccinclude->isChecked() ? flags | PICTURE_FLAG_EXTENT : flags);
    }
    // Comes after the guard's block, so the write guard is already released, and runs whether or
    // not a value differs from before.
    dropPicturePreviews(m_project, *m_picture);
}

void TvxPMPicPropertyForm::frmAktionen(QObject* Asender) {
    for (QSlider* track : {TBtransparency, TBColTrsTol})
        track->setToolTip(QString::number(track->value()));
    if (Asender == PColTrs) {
        // The dialog works on a copy, so cancelling leaves the panel as it was. Choosing a colour
        // also ticks the check box, since the colour takes effect through that setting.
        TColor chosen = PColTrs->color();
        if (chooseColorDialog(this, chosen)) {
            PColTrs->setColor(chosen);
            CBColTrs->setChecked(true);
        }
    } else if (Asender == Btfw && m_picture) {
        // The path is copied out in a block of its own so that the read guard is gone before the
        // editor window opens.
        std::string file;
        {
            TReadGuard guard(*m_picture);
            file = geoReferenceFile(*m_picture);
        }
        // The file may have gone since the dialog opened.
        if (!file.empty() && fileExists(file))
            showFileInEditor(this, file, true, DECODING_CODEPAGE);
    }
}

} // namespace vx
