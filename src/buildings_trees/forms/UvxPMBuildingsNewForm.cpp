/*
 * Turns a choice from a list of building formats into new children of a building group. The
 * constructor fills the list and m_formats together from one table, and chosen() leads from the
 * current list entry back to its format. That format decides which controls frmUpdate() shows and
 * which way generateNewBuildings() takes: it creates a named object itself, or calls
 * createImport() for each selected file. Imports are made through the format registry, so this
 * code knows the class of an import only where POL settings have to be asked for.
 */
#include "buildings_trees/forms/UvxPMBuildingsNewForm.h"

#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyPolyPOLForm.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "project/UApplicationStatusbar.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UFormatRegistry.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <optional>

namespace vx {

namespace {

// The status bar entry of long operations.
constexpr int32_t STATUS_ENTRY = 2;

// One row per list entry. A row with load false has an empty importer, since nothing is looked up
// in the format registry for it.
struct TFormatRow {
    int32_t text; // "caption;patterns"
    int32_t formatid;
    bool load;
    const char* importer;
};

// The formats in list order.
constexpr TFormatRow FORMAT_ROWS[] = {
    {TEXT_BUILDINGS_FORMAT_GROUP, BUILDINGS_FORMAT_GROUP, false, ""},
    {TEXT_BUILDINGS_FORMAT_POL, BUILDINGS_FORMAT_POL, true, "POL"},
    {TEXT_BUILDINGS_FORMAT_CONSTRUCT, BUILDINGS_FORMAT_CONSTRUCT, false, ""},
    {TEXT_BUILDINGS_FORMAT_CITYGML, BUILDINGS_FORMAT_CITYGML, true, "CityGML"},
    {TEXT_BUILDINGS_FORMAT_BFX, BUILDINGS_FORMAT_BFX, true, "BFX"},
};

} // namespace

TvxPMBuildingsNewForm::TvxPMBuildingsNewForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMBuildingsNewForm");
    setWindowTitle("IDS_FVXPMBLDNGNEW_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    CBformat = addList(this, "CBformat", nullptr);
    Ffile = new TFileNameControl(this);
    Ffile->setObjectName("Ffile");
    Ffile->Caption = "IDS_FVXPMBLDNGNEW_Ffile_C";
    Ffile->Settyp(fncTypFileFiles);
    Ffile->showreadonly = false;
    STname = addLabel(this, "STname", "IDS_FVXPMBLDNGNEW_STname_C");
    Sname = addEdit(this, "Sname");
    grid->addWidget(CBformat, 0, 0, 1, 2);
    grid->addWidget(Ffile, 1, 0, 1, 2);
    grid->addWidget(STname, 2, 0);
    grid->addWidget(Sname, 2, 1);
    // A grown dialog keeps its controls at the top and its buttons at the bottom.
    grid->setRowStretch(grid->rowCount(), 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FVXPMBLDNGNEW_BOK_C", "IDS_FVXPMBLDNGNEW_BCancel_C");
    setTranslation();
    // The text splits at its first semicolon only, so the patterns may hold more of them: "3-D
    // buildings, CityGML file;*.gml;*.xml" gives the caption before the first one and the filter
    // "*.gml;*.xml". A text without a semicolon is all caption and leaves the filter empty.
    for (const TFormatRow& row : FORMAT_ROWS) {
        std::string caption = resourceText(row.text);
        // The count is read before addItem(), so it is the index the new entry is about to get.
        TvxPMBuildingsNewFormat format{CBformat->count(), row.formatid, row.load, "", row.importer};
        if (const size_t cut = caption.find(';'); cut != std::string::npos) {
            format.filter = caption.substr(cut + 1);
            caption.resize(cut);
        }
        CBformat->addItem(QString::fromStdString(caption));
        m_formats.push_back(format);
    }
    // The state is loaded after the list is filled, because a stored index needs its entry to
    // exist.
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);
    // Only the upper end is capped: with five entries an index of 9 would become 4, while -1 stays
    // -1 and leaves OK disabled.
    CBformat->setCurrentIndex(std::min(CBformat->currentIndex(), CBformat->count() - 1));
    // Connected after the stored index is in place, so the first frmUpdate() has to be called by
    // hand below.
    QObject::connect(CBformat, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    frmUpdate();
}

TvxPMBuildingsNewForm::~TvxPMBuildingsNewForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

// The pointer leads into m_formats, which only the constructor changes, so it stays valid as long
// as the form. Null when no entry is selected.
const TvxPMBuildingsNewFormat* TvxPMBuildingsNewForm::chosen() const {
    for (const TvxPMBuildingsNewFormat& format : m_formats)
        if (format.itemindex == CBformat->currentIndex())
            return &format;
    return nullptr;
}

// The file control and the name field exclude each other. Without a chosen format the name field
// shows, but OK is disabled.
void TvxPMBuildingsNewForm::frmUpdate() {
    const TvxPMBuildingsNewFormat* format = chosen();
    const bool load = format != nullptr && format->load;
    Ffile->setVisible(load);
    if (load)
        Ffile->SetFileFilterStr(format->filter);
    STname->setVisible(!load);
    Sname->setVisible(!load);
    BOK->setEnabled(format != nullptr);
}

bool TvxPMBuildingsNewForm::generateNewBuildings(TvxPMBuildingsGroup& Abuildingsgroup) {
    const TvxPMBuildingsNewFormat* format = chosen();
    if (format == nullptr)
        return false;
    // The formats that read no file are the group and the drawn list, so whatever is not the group
    // becomes a drawn list. An empty name field takes the default name from the resources.
    if (!format->load) {
        const std::string typed = Sname->text().toStdString();
        std::unique_ptr<TvxPMBuildingInterface> created;
        if (format->formatid == BUILDINGS_FORMAT_GROUP)
            created = std::make_unique<TvxPMBuildingsGroup>(
                nullptr, typed.empty() ? resourceText(TEXT_BUILDINGS_GROUP_NAME) : typed);
        else
            created = std::make_unique<TvxPMBuildingsPolyConstruct>(
                nullptr, typed.empty() ? resourceText(TEXT_BUILDINGS_CONSTRUCT_NAME) : typed);
        TWriteGuard guard(Abuildingsgroup);
        Abuildingsgroup.addBuildings(std::move(created));
        return false;
    }
    bool added = false;
    // A file that gives no import is skipped and the next one is still tried; one success is
    // enough for a true answer.
    for (const std::string& file : Ffile->getFileNamesList()) {
        std::unique_ptr<TvxPMBuildingInterface> import = createImport(file, Abuildingsgroup);
        if (!import)
            continue;
        // Locked per file and only after createImport() is done, so this method does not hold the
        // group's write lock while a settings dialog is open or a file is being read.
        TWriteGuard guard(Abuildingsgroup);
        Abuildingsgroup.addBuildings(std::move(import));
        added = true;
    }
    return added;
}

std::unique_ptr<TvxPMBuildingInterface> TvxPMBuildingsNewForm::createImport(const std::string& Afilename,
                                                                            TvxPMBuildingsGroup& Aowner) {
    const TvxPMBuildingsNewFormat* format = chosen();
    if (format == nullptr || !format->load)
        return nullptr;
    // The import gets the same relative name that the status bar and the log show.
    const std::string name = getRelativeFileName(Afilename);
    const std::string status = resourceText(TEXT_INPUT_LOADING, {name});
    TApplicationStatusbar::status(status, STATUS_ENTRY);
    const std::optional<TFormatReader> importer =
        TFormatRegistry::instance().named(format->importer, TFormatKind::buildings);
    // A format name that the registry does not know as a buildings format ends like a file without
    // buildings: null.
    if (!importer)
        return nullptr;
    // A POL file is read with the settings asked for first; the cursor waits while it reads.
    std::optional<TBusyCursor> busy;
    // The factory hands the unread import to this callback, and false from it gives up the file.
    // The busy cursor is created inside the callback, after the settings dialog has closed, but is
    // declared outside it, so it lasts through the reading that follows.
    std::unique_ptr<TvxPMBuildingInterface> import = std::get<TBuildingsImportFactory>(importer->read)(
        name, &Aowner, [&](TvxPMBuildingInterface& Aimport) {
            if (auto* pol = dynamic_cast<TvxPMBuildingsPolyImportPOL*>(&Aimport)) {
                TvxPMBuildingsPropertyPolyPOLForm settings(this);
                // The dialog starts from the import's own values, and they are written back only
                // after OK.
                settings.setParameters(*pol);
                if (settings.exec() != DIALOG_OK)
                    return false;
                settings.makeParameters(*pol);
            }
            busy.emplace();
            return true;
        });
    if (!import)
        return nullptr;
    {
        // The block ends the read guard before the import is handed to the caller.
        TReadGuard guard(*import);
        if (!import->hasData())
            return nullptr;
    }
    // Logged only once the import is known to hold data; a cancelled or empty file has changed
    // just the status bar.
    logProjectLine(PROCESSLOG_MESSAGE, status);
    return import;
}

} // namespace vx
