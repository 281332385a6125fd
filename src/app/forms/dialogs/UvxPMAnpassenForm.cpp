/*
 * Builds a parameter grid with one group and, inside it, the choice row for the start mode, and
 * carries that choice between grid and project. The constructor creates the row, so setParameter
 * and makeParameter can look it up by its number. The caller fills the grid before running the
 * dialog and calls makeParameter after OK; closing the dialog by itself sets nothing in the
 * project. With a null project both transfers skip the row, which keeps choice 0.
 */
#include "app/forms/dialogs/UvxPMAnpassenForm.h"

#include "project/UvxPMProjectInterface.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QGridLayout>
#include <QLabel>

namespace vx {

TvxPMAnpassenForm::TvxPMAnpassenForm(QWidget* Aowner, TvxPMProjectInterface* Aproject)
    : TFormIni(Aowner), m_project(Aproject) {
    setObjectName("vxPMAnpassenForm");
    setWindowTitle("IDS_FvxPMAnp_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    STOptions = addLabel(this, "STOptions", "IDS_FvxPMAnp_STOptions_C");
    PV = new TParamViewOwn(this);
    PV->setObjectName("PV");
    PV->DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeDisabled;
    PV->setMinimumSize(TForm_::apGetDPIScaled(320), TForm_::apGetDPIScaled(120));
    grid->addWidget(STOptions, 0, 0);
    grid->addWidget(PV, 1, 0);
    // A grown dialog gives its room to the grid; the label stays on top of it.
    grid->setRowStretch(1, 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMAnp_BOK_C", "IDS_FvxPMAnp_BCancel_C");
    // The grid rows are added after this call and so take their finished texts from resourceText,
    // unlike the captions above, which were given as keys.
    setTranslation();
    auto start = std::make_unique<TParamViewEntry>(OPTIONS_ROW_START, pveGroup,
                                                   resourceText(TEXT_OPTIONS_START), nullptr);
    start->expanded = true;
    // The choices arrive as one text split at line breaks, so the stored start mode is a line's
    // position in it, counted from 0.
    start->addChild(TParamViewEntry::createchoice(OPTIONS_ROW_STARTMODE, resourceText(TEXT_OPTIONS_STARTMODE),
                                                  resourceText(TEXT_OPTIONS_STARTMODE_CHOICES), 0, nullptr,
                                                  false, '\n'));
    PV->root()->addChild(std::move(start));
    PV->update();
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TvxPMAnpassenForm::~TvxPMAnpassenForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
}

void TvxPMAnpassenForm::setParameter() {
    if (m_project != nullptr)
        PV->root()
            ->searchIdTag(OPTIONS_ROW_STARTMODE, 0, true)
            ->setDataChoice(m_project->getStartmode(), true);
    PV->update();
}

void TvxPMAnpassenForm::makeParameter() {
    if (m_project != nullptr)
        m_project->setStartmode(PV->root()->searchIdTag(OPTIONS_ROW_STARTMODE, 0, true)->getDataChoice(true));
}

} // namespace vx
