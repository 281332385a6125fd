/*
 * Builds the modal About window in one pass and keeps its geometry between runs. The constructor
 * stacks four read-only text fields and a logo band without gaps, runs the translation and
 * colour-scheme steps, and only then picks the logo, fills in the texts and colours the fields.
 * Stored position and size are loaded last, and the destructor writes them back, so a window's
 * whole life is one load and one save.
 */
#include "app/forms/shell/UAboutForm.h"

#include "core/UVersion.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UPalette.h"
#include "ui/UPanel.h"
#include "ui/UUiServices.h"
#include "ui/canvas/UCanvas.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vx {

namespace {

constexpr int kBandHeight = 48;

// The field belongs to Aowner, which deletes it. The vertical bar is either permanently shown or
// permanently off, so the width left for the text does not depend on its length.
QPlainTextEdit* addMemo(QWidget* Aowner, const char* Aname, const QString& Atext, bool Ascrolls) {
    auto* memo = new QPlainTextEdit(Atext, Aowner);
    memo->setObjectName(Aname);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Ascrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

} // namespace

TAboutForm::TAboutForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("About");
    // A text id at this point; by the end of the constructor the title reads as the text of that
    // id.
    setWindowTitle("IDS_FAbout_C");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(TForm_::apGetDPIScaled(541), TForm_::apGetDPIScaled(488));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MBuild = addMemo(this, "MBuild", {}, false);
    PLogo = new TPanelOwn(this);
    PLogo->setObjectName("PLogo");
    PLogo->Setdark(true);
    ILogo = new QLabel(PLogo);
    ILogo->setObjectName("ILogo");
    ILogo->setAlignment(Qt::AlignCenter);
    ILogo->setAttribute(Qt::WA_TranslucentBackground);
    auto* logoLayout = new QVBoxLayout(PLogo);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(ILogo);
    MAbout = addMemo(this, "MAbout", {}, false);
    MComponents = addMemo(this, "MComponents", {}, true);
    MCopyright = addMemo(this, "MCopyright", {}, false);
    for (QWidget* band :
         {static_cast<QWidget*>(MBuild), static_cast<QWidget*>(MAbout), static_cast<QWidget*>(MCopyright)})
        band->setFixedHeight(TForm_::apGetDPIScaled(kBandHeight));
    PLogo->setFixedHeight(TForm_::apGetDPIScaled(kBandHeight + 1));
    layout->addWidget(MBuild);
    layout->addWidget(PLogo);
    layout->addWidget(MAbout);
    // The only row with a stretch factor, so it takes all spare height. Unscaled, the other rows
    // need 3 * 48 + 49 = 193 of the default 488, which leaves 295 here.
    layout->addWidget(MComponents, 1);
    layout->addWidget(MCopyright);

    setTranslation();
    setDark();
    QImage logo;
    // Without a picture the label stays empty and the band keeps its fixed height.
    if (getUiServices().getBmp(schemeDark ? ABOUT_LOGO_DARK : ABOUT_LOGO_LIGHT, logo) && !logo.isNull()) {
        ILogo->setPixmap(QPixmap::fromImage(logo));
        ILogo->setFixedSize(logo.size());
        logoLayout->setAlignment(ILogo, Qt::AlignCenter);
    }
    MBuild->setPlainText(
        QString::fromStdString("VireoModel " + programVersion(false) + "\n" + programBuildId()));
    MAbout->setPlainText(QString::fromStdString(resourceText(TEXT_ABOUT)));
    MComponents->setPlainText(QString::fromStdString(resourceText(TEXT_ABOUT_COMPONENTS)));
    MCopyright->setPlainText(QString::fromStdString(resourceText(TEXT_ABOUT_COPYRIGHT)));
    for (QPlainTextEdit* memo : {MBuild, MAbout, MComponents, MCopyright}) {
        QPalette colours = memo->palette();
        colours.setColor(QPalette::Base, toQColor(Color()));
        colours.setColor(QPalette::Text, toQColor(schemeText));
        memo->setPalette(colours);
    }
    m_inifile = dialogStateFile();
    // Comes after resize() above, so that a stored size replaces the default of 541 x 488.
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TAboutForm::~TAboutForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
}

void TAboutForm::about(QWidget* Aowner) {
    // Lives on the stack: exec() returns when the window closes, and the destructor then saves the
    // geometry.
    TAboutForm form(Aowner);
    form.exec();
}

} // namespace vx
