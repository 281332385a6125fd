#include "app/forms/dialogs/UvxPMOutlineNewForm.h"

#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProject.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QComboBox>
#include <QGridLayout>

namespace vx {

namespace {

// Format ids.
constexpr int32_t FORMAT_XY = 1;
constexpr int32_t FORMAT_YX = 2;
// The status bar entry of long operations.
constexpr int32_t STATUS_ENTRY = 2;

} // namespace

TvxPMOutlineNewForm::TvxPMOutlineNewForm(QWidget* Aowner, TvxPMProject& Aproject)
    : TFormIni(Aowner), m_project(Aproject) {
    setObjectName("vxPMOutlineNewForm");
    setWindowTitle("IDS_FVXPMOLNEW_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    CBformat = addList(this, "CBformat", nullptr);
    Ffile = new TFileNameControl(this);
    Ffile->setObjectName("Ffile");
    Ffile->Caption = "IDS_FVXPMOLNEW_Ffile_C";
    Ffile->decoding = 3;
    Ffile->showreadonly = false;
    grid->addWidget(CBformat, 0, 0);
    grid->addWidget(Ffile, 1, 0);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FVXPMOLNEW_BOK_C", "IDS_FVXPMOLNEW_BCancel_C");
    setTranslation();
    for (const auto& [id, text] :
         {std::pair{FORMAT_XY, TEXT_OUTLINE_FORMAT_XY}, {FORMAT_YX, TEXT_OUTLINE_FORMAT_YX}}) {
        m_formats.push_back({CBformat->count(), id, OUTLINE_FILE_PATTERNS});
        CBformat->addItem(QString::fromStdString(resourceText(text)));
    }
    CBformat->setCurrentIndex(-1);
    // A stored index beyond the list chooses its last entry.
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);
    QObject::connect(CBformat, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    frmUpdate();
}

TvxPMOutlineNewForm::~TvxPMOutlineNewForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

void TvxPMOutlineNewForm::frmUpdate() {
    const int32_t chosen = CBformat->currentIndex();
    for (const TvxPMOutlineNewFormat& format : m_formats)
        if (format.itemindex == chosen)
            Ffile->SetFileFilterStr(format.filter);
    BOK->setEnabled(chosen >= 0);
}

std::unique_ptr<TvxPMAreaOutlineAbstract> TvxPMOutlineNewForm::generateNewOutline() {
    const TvxPMOutlineNewFormat* format = nullptr;
    for (const TvxPMOutlineNewFormat& entry : m_formats)
        if (entry.itemindex == CBformat->currentIndex())
            format = &entry;
    if (format == nullptr)
        return nullptr;
    std::unique_ptr<TvxPMAreaOutlineImport> area;
    const std::string filename = Ffile->FileName();
    {
        TBusyCursor busy;
        TApplicationStatusbar::status(resourceText(TEXT_INPUT_LOADING, {getRelativeFileName(filename)}),
                                      STATUS_ENTRY);
        area = std::make_unique<TvxPMAreaOutlineImport>(&m_project, true);
        TWriteGuard guard(*area);
        area->setXy(format->formatid == FORMAT_XY);
        area->load(filename);
    }
    // The area's reader has logged the file it loaded, or why it could not; the status text is
    // not logged again beside it.
    if (!area->getValid())
        return nullptr;
    // An area without a single outline is no area either: a file read without one says so here,
    // or nothing would tell the user why the insert added nothing.
    if (area->getOLs()->maxind() == 0) {
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {filename, getErrorText(RESULT_NO_DATA)}));
        return nullptr;
    }
    return area;
}

void TvxPMOutlineNewForm::add(TvxPMProject& Aproject, std::unique_ptr<TvxPMAreaAbstract> Aarea) {
    if (!Aarea)
        return;
    TvxPMAreas& areas = Aproject.getAreas();
    TWriteGuard guard(areas);
    areas.addArea(std::move(Aarea));
}

} // namespace vx
