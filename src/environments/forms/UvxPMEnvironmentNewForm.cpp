/*
 * Builds a dialog whose format list decides which fields appear and how the files or the name
 * entered become environments. The constructor fills the list and m_formats from one table,
 * restores the stored state and lets frmUpdate match the controls to the selection.
 * generateNewEnvironment reads those same controls, so it needs the form still alive after the
 * dialog closes. It creates or loads each environment unattached and then passes ownership to the
 * project through addToProject.
 */
#include "environments/forms/UvxPMEnvironmentNewForm.h"

#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UFileNameControl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vx {

namespace {

struct TFormatRow {
    int32_t text; // "caption;patterns"
    int32_t formatid;
    bool load;
    bool named;
};

// The formats in list order.
constexpr TFormatRow FORMAT_ROWS[] = {
    {TEXT_ENV_FORMAT_USER_GROUP, ENV_FORMAT_USER_GROUP, false, true},
    {TEXT_ENV_FORMAT_SHAPE_GROUP, ENV_FORMAT_SHAPE_GROUP, true, false},
    {TEXT_ENV_FORMAT_SHAPE, ENV_FORMAT_SHAPE, true, false},
    {TEXT_ENV_FORMAT_ADV_GROUP, ENV_FORMAT_ADV_GROUP, true, false},
    {TEXT_ENV_FORMAT_ADV_GROUPS, ENV_FORMAT_ADV_GROUPS, true, false},
};

} // namespace

TvxPMEnvironmentNewForm::TvxPMEnvironmentNewForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMEnvironmentNewForm");
    setWindowTitle("IDS_FVXPMENVNEW_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    CBformat = addList(this, "CBformat", nullptr);
    Ffile = new TFileNameControl(this);
    Ffile->setObjectName("Ffile");
    Ffile->Caption = "IDS_FVXPMENVNEW_Ffile_C";
    Ffile->Settyp(fncTypFileFiles);
    Ffile->showreadonly = false;
    STname = addLabel(this, "STname", "IDS_FVXPMENVNEW_STname_C");
    Sname = addEdit(this, "Sname");
    grid->addWidget(CBformat, 0, 0, 1, 2);
    grid->addWidget(Ffile, 1, 0, 1, 2);
    grid->addWidget(STname, 2, 0);
    grid->addWidget(Sname, 2, 1);
    // The room a grown dialog gains lies between the fields and the buttons, so that the
    // format list stays at the top and OK and Cancel at the bottom whatever is shown.
    grid->setRowStretch(3, 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FVXPMENVNEW_BOK_C", "IDS_FVXPMENVNEW_BCancel_C");
    setTranslation();
    for (const TFormatRow& row : FORMAT_ROWS) {
        const std::string text = resourceText(row.text);
        // The first semicolon ends the caption, and later ones belong to the patterns:
        // "Caption;*.xml;*.gml" is cut at 7 and leaves "*.xml;*.gml" as the filter. Without a
        // semicolon the whole text is the caption and the filter stays empty.
        const size_t cut = text.find(';');
        TvxPMEnvironmentNewFormat format;
        format.formatid = row.formatid;
        format.load = row.load;
        format.named = row.named;
        format.filter = cut == std::string::npos ? std::string() : text.substr(cut + 1);
        // Taken before the entry is added, the count is the index that entry will get.
        format.itemindex = CBformat->count();
        CBformat->addItem(QString::fromStdString(text.substr(0, cut)));
        m_formats.push_back(format);
    }
    // Qt selects the first entry added to an empty list, so the selection is cleared here; with no
    // stored state the dialog then opens with no format chosen.
    CBformat->setCurrentIndex(-1);
    // Restoring needs the entries in place for a stored index to select one. The signal is
    // connected afterwards, so the explicit frmUpdate below is what brings the controls in line
    // with the restored format.
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);
    QObject::connect(CBformat, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    frmUpdate();
}

TvxPMEnvironmentNewForm::~TvxPMEnvironmentNewForm() {
    // The child controls still exist here, as Qt deletes them in the base class destructor, so
    // their state can be stored however the dialog was closed.
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

const TvxPMEnvironmentNewFormat* TvxPMEnvironmentNewForm::chosen() const {
    // Entries count from 0, so the index -1 of an empty selection matches none and gives null.
    for (const TvxPMEnvironmentNewFormat& format : m_formats)
        if (format.itemindex == CBformat->currentIndex())
            return &format;
    return nullptr;
}

void TvxPMEnvironmentNewForm::frmUpdate() {
    const TvxPMEnvironmentNewFormat* format = chosen();
    const bool load = format != nullptr && format->load;
    const bool named = format != nullptr && format->named;
    Ffile->setVisible(load);
    if (load)
        Ffile->SetFileFilterStr(format->filter);
    Sname->setVisible(named);
    STname->setVisible(named);
    BOK->setEnabled(format != nullptr);
}

int32_t TvxPMEnvironmentNewForm::getFormatId() const {
    const TvxPMEnvironmentNewFormat* format = chosen();
    return format != nullptr ? format->formatid : -1;
}

void TvxPMEnvironmentNewForm::addToProject(std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment) {
    // The project is asked for while the environment is still owned here, before the move below.
    TvxPMEnvironments* environments = projectEnvironments(Aenvironment->getProject());
    if (environments == nullptr)
        return;
    TWriteGuard guard(*environments);
    environments->addEnvironment(std::move(Aenvironment));
}

bool TvxPMEnvironmentNewForm::generateNewEnvironment(TvxPMEnvironmentInterface* Aowner) {
    switch (getFormatId()) {
    case ENV_FORMAT_USER_GROUP: {
        auto group = std::make_unique<TvxPMEnvironmentGroup>(Aowner);
        {
            // The inner block releases the new group's lock before the group is moved into the
            // project.
            TWriteGuard guard(*group);
            const std::string typed = Sname->text().toStdString();
            group->setName(typed.empty() ? resourceText(TEXT_ENV_NEW_GROUP_NAME) : typed);
        }
        addToProject(std::move(group));
        return true;
    }
    case ENV_FORMAT_ADV_GROUP: {
        std::string files;
        // All names go into one string, "a.gml" and "b.gml" becoming "a.gml;b.gml", so a single
        // import reads them together. ENV_FORMAT_ADV_GROUPS uses the same import class but reaches
        // it through the loop below, once per file.
        for (const std::string& file : Ffile->getFileNamesList())
            files += (files.empty() ? "" : ";") + file;
        std::unique_ptr<TvxPMEnvironmentInterface> environment = createEnvironment(files, Aowner);
        if (!environment)
            return false;
        addToProject(std::move(environment));
        return true;
    }
    // Also reached with no format chosen: createEnvironment then returns null for each file,
    // nothing is added and the result is false.
    default: {
        bool added = false;
        for (const std::string& file : Ffile->getFileNamesList()) {
            std::unique_ptr<TvxPMEnvironmentInterface> environment = createEnvironment(file, Aowner);
            if (!environment)
                continue;
            addToProject(std::move(environment));
            added = true;
        }
        return added;
    }
    }
}

std::unique_ptr<TvxPMEnvironmentInterface>
TvxPMEnvironmentNewForm::createEnvironment(const std::string& Afilenames, TvxPMEnvironmentInterface* Aowner) {
    std::unique_ptr<TvxPMEnvironmentInterface> environment;
    {
        TBusyCursor busy;
        switch (getFormatId()) {
        case ENV_FORMAT_SHAPE_GROUP: {
            auto group = std::make_unique<TvxPMEnvironmentGroupImportShape>(Aowner);
            // Declared after the group, the guard is released first if loading throws. Otherwise
            // the object has moved to the outer variable by the end of the block and outlives its
            // lock.
            TWriteGuard guard(*group);
            group->load(Afilenames);
            environment = std::move(group);
            break;
        }
        case ENV_FORMAT_ADV_GROUP:
        case ENV_FORMAT_ADV_GROUPS: {
            auto group = std::make_unique<TvxPMEnvironmentGroupImportADV>(Aowner);
            TWriteGuard guard(*group);
            group->load(Afilenames);
            environment = std::move(group);
            break;
        }
        case ENV_FORMAT_SHAPE: {
            auto leaf = std::make_unique<TvxPMEnvironmentImportShape>(Aowner);
            TWriteGuard guard(*leaf);
            leaf->load(Afilenames);
            environment = std::move(leaf);
            break;
        }
        // A user group or no selection ends here, before anything is logged.
        default:
            return nullptr;
        }
    }
    // The answer is copied out under a read lock, taken once the write lock of the import is gone,
    // so that logging runs without holding either.
    bool hasData = false;
    {
        TReadGuard guard(*environment);
        hasData = environment->hasData();
    }
    // An import without data is still kept, so that the user sees it and can fix its files.
    if (hasData)
        logProjectLine(PROCESSLOG_MESSAGE, resourceText(TEXT_INPUT_LOADING, {Afilenames}));
    else
        logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_ENVIRONMENT_EMPTY, {Afilenames}));
    return environment;
}

} // namespace vx
