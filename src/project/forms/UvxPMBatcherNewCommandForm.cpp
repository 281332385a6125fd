/*
 * Lets the user pick the kind of the next step and makes that step on request. The constructor
 * builds the controls with text keys, translates them, restores the saved state and then connects
 * the list, so it updates OK itself at the end. The list's index selects the class name from which
 * the batch creates the step.
 */
#include "project/forms/UvxPMBatcherNewCommandForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "project/UvxPMBatchCommands.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"

namespace vx {

namespace {

// The kinds in the order of the list's items.
constexpr const char* COMMAND_CLASSES[] = {"TvxPMBatchCommandGenerateDGM", "TvxPMBatchCommandGenerate",
                                           "TvxPMBatchCommandZero", "TvxPMBatchCommandClose"};
constexpr int32_t INI_FLAGS = INI_POSITION | INI_CONTROLS;

} // namespace

TvxPMBatcherNewCommandForm::TvxPMBatcherNewCommandForm(TFormIni* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMBatcherNewCommandForm");
    setWindowTitle("IDS_FvxPMBatcherNC_C");
    // With an owner both forms share one state file; without one the common file is used.
    m_inifile = Aowner ? Aowner->m_inifile : dialogStateFile();
    auto* grid = new QGridLayout(this);
    STCommands = addLabel(this, "STCommands", "IDS_FvxPMBatcherNC_STCommands_C");
    CBCommands = addList(this, "CBCommands", "IDS_FvxPMbatcherNC_CBCommands_S");
    grid->addWidget(STCommands, 0, 0);
    grid->addWidget(CBCommands, 1, 0);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMbatcherNC_BOK_C", "IDS_FvxPMbatcherNC_BCancel_C");
    setTranslation();
    // Set before loading, so that it is only the default and a remembered choice replaces it.
    CBCommands->setCurrentIndex(0);
    iniFormAction(INI_LOAD, INI_FLAGS);
    connect(CBCommands, &QComboBox::currentIndexChanged, this, [this] { frmAction(); });
    frmAction();
}

TvxPMBatcherNewCommandForm::~TvxPMBatcherNewCommandForm() {
    // Runs however the dialog ended, so a cancelled choice is remembered too.
    iniFormAction(INI_SAVE, INI_FLAGS);
}

void TvxPMBatcherNewCommandForm::frmAction() {
    BOK->setEnabled(CBCommands->currentIndex() >= 0);
}

std::unique_ptr<TvxPMBatchCommandInterface>
TvxPMBatcherNewCommandForm::getNewCommand(TvxPMBatchCommands& Acommands) const {
    const int32_t index = CBCommands->currentIndex();
    if (index < 0 || index >= int32_t(std::size(COMMAND_CLASSES)))
        return nullptr;
    return Acommands.createCommand(COMMAND_CLASSES[index]);
}

} // namespace vx
