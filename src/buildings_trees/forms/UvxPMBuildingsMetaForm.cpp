/*
 * Asks for the name of a land-use environment and two options, and can then start the linking of
 * buildings with them. The entries are loaded from the dialog state file when the dialog is built
 * and saved when it is destroyed. The name is looked up in the project at the moment it is needed,
 * so it may be one that does not exist, and the linking reports that in the log.
 */
#include "buildings_trees/forms/UvxPMBuildingsMetaForm.h"

#include "buildings_trees/buildings/UvxPMBuildingsMeta.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "project/UvxPMObject.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vx {

TvxPMBuildingsMetaForm::TvxPMBuildingsMetaForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMBuildingsMetaForm");
    setWindowTitle("IDS_FvxPMBldngMeta_C");
    // Has to be set before the state is loaded below, and the controls must exist by then to
    // receive their values.
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    STAreas = addLabel(this, "STAreas", "IDS_FvxPMBldngMeta_STAreas_C");
    SAreas = addEdit(this, "SAreas");
    CBCompPoint = addCheck(this, "CBCompPoint", "IDS_FvxPMBldngMeta_CBCompPoint_C");
    CBAppend = addCheck(this, "CBAppend", "IDS_FvxPMBldngMeta_CBAppend_C");
    grid->addWidget(STAreas, 0, 0);
    grid->addWidget(SAreas, 0, 1);
    grid->addWidget(CBCompPoint, 1, 0, 1, 2);
    grid->addWidget(CBAppend, 2, 0, 1, 2);
    // A grown dialog keeps its controls at the top and its buttons at the bottom.
    grid->setRowStretch(grid->rowCount(), 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMBldngMeta_BOK_C", "IDS_FvxPMBldngMeta_BCancel_C");
    setTranslation();
    iniFormAction(INI_LOAD, INI_POSITION | INI_CONTROLS);
}

TvxPMBuildingsMetaForm::~TvxPMBuildingsMetaForm() {
    // Entries are saved however the dialog was closed, so even cancelled ones come back the next
    // time.
    iniFormAction(INI_SAVE, INI_POSITION | INI_CONTROLS);
}

std::string TvxPMBuildingsMetaForm::getEnvironmentsName() const {
    return SAreas->text().toStdString();
}

TvxPMEnvironmentInterface* TvxPMBuildingsMetaForm::getEnvironments() const {
    TvxPMEnvironments* environments = projectEnvironments();
    // Without environments in the project the result is null, the same as for an unknown name.
    if (environments == nullptr)
        return nullptr;
    // The read lock is held while the list is searched and released on return.
    TReadGuard guard(*environments);
    return environments->search(getEnvironmentsName());
}

bool TvxPMBuildingsMetaForm::isComparePoint() const {
    return CBCompPoint->isChecked();
}

bool TvxPMBuildingsMetaForm::isAppend() const {
    return CBAppend->isChecked();
}

bool TvxPMBuildingsMetaForm::generateEnvironmentLink(TvxPMBuildingInterface& Abuildings) const {
    TvxPMEnvironmentInterface* environment = getEnvironments();
    // Both reasons for a null result end here with one message that names what was typed, and no
    // links are touched.
    if (environment == nullptr) {
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_BUILDINGS_NO_ENVIRONMENT, {getEnvironmentsName()}));
        return false;
    }
    // The helper lives for this one call, and its result is passed on unchanged.
    TvxPMBuildingsMeta meta(environment);
    return meta.generateEnvironmentLink(&Abuildings, isComparePoint(), isAppend());
}

} // namespace vx
