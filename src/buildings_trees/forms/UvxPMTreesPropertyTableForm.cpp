/*
 * Drives a dialog in which the user pairs tree types with model resources. A table is copied in
 * from a tree source or a group, shown as rows, changed through the button bar or the rows
 * themselves, and copied out again when the caller asks for it. The owner pointer kept at copy-in
 * decides where an update takes its types from and whether types may be added or deleted. A row's
 * id is the 1-based index of its entry, so adding or removing entries has to be followed by
 * rebuilding the rows.
 */
#include "buildings_trees/forms/UvxPMTreesPropertyTableForm.h"

#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UTrustee.h"
#include "engine/UApplicationStartup.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UObjChoiceForm.h"

#include <QGridLayout>
#include <QLabel>

namespace vx {

namespace {

// Symbols of the commands in the program's button strip.
constexpr int32_t IMAGE_ADD = 27;
constexpr int32_t IMAGE_DELETE = 28;
constexpr int32_t IMAGE_RESET = 29;
constexpr int32_t IMAGE_UPDATE = 30;

// An empty id, or a program without a resource manager, gives the id back as it is, so rows can be
// filled in either case.
std::string modelDescription(const std::string& Arid) {
    TResourceManager* manager = getResourceManager();
    if (Arid.empty() || manager == nullptr)
        return Arid;
    return manager->getDescription(Arid, 1);
}

} // namespace

TvxPMTreesPropertyTableForm::TvxPMTreesPropertyTableForm(QWidget* Aowner)
    : TFormIni(Aowner), m_table(std::make_unique<TvxPMTreesConvertTable>()) {
    setObjectName("vxPMTreesPropertyTableForm");
    setWindowTitle("IDS_FvxPMTPT_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    STtable = addLabel(this, "STtable", "IDS_FvxPMTPT_STtable_C");
    buttons = new TButtonBarOwn(this);
    buttons->setObjectName("buttons");
    buttons->setFixedHeight(TForm_::apGetDPIScaled(26));
    PVtable = new TParamViewOwn(this);
    PVtable->setObjectName("PVtable");
    PVtable->setMinimumSize(TForm_::apGetDPIScaled(360), TForm_::apGetDPIScaled(240));
    grid->addWidget(STtable, 0, 0);
    grid->addWidget(buttons, 1, 0);
    grid->addWidget(PVtable, 2, 0);
    grid->setRowStretch(2, 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMTPT_BOK_C", "IDS_FvxPMTPT_BCancel_C");
    setTranslation();
    loadSymbols(m_images, 1, true);
    buttons->SetImages(&m_images);
    for (const auto& [command, image, hint] :
         {std::tuple{TREES_TABLE_RESET, IMAGE_RESET, TEXT_TREES_TABLE_RESET},
          {TREES_TABLE_UPDATE, IMAGE_UPDATE, TEXT_TREES_TABLE_UPDATE},
          {TREES_TABLE_DELETE, IMAGE_DELETE, TEXT_TREES_TABLE_DELETE},
          {TREES_TABLE_ADD, IMAGE_ADD, TEXT_TREES_TABLE_ADD}})
        buttons->buttons().add(std::make_unique<TButtonBarViewEntryButton>(command, image, resourceText(hint),
                                                                           "", "", 0, -1, 0));
    buttons->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtonAction(Acommand); };
    PVtable->OnChanged = [this](QObject*) { frmUpdate(); };
    PVtable->OnChangedData = [this](QObject*) { frmChangedData(); };
    PVtable->OnExtendedClick = [this](QObject*) { frmAction(); };
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
    // Neither owner is set yet and dynamic_cast on null gives null, so editable() is false and the
    // add and delete buttons start hidden.
    frmUpdate();
}

TvxPMTreesPropertyTableForm::~TvxPMTreesPropertyTableForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
}

void TvxPMTreesPropertyTableForm::copyFrom(TvxPMObject& Aowner, TvxPMTreesConvertTable& Atable) {
    {
        // Locks go owner, owner's table, working copy, the order copyTo keeps as well. The block
        // releases them before the rows are built; fillTable reads the working copy without a
        // guard.
        TReadGuard owner(Aowner);
        TReadGuard source(Atable);
        TWriteGuard working(*m_table);
        m_table->assign(Atable);
    }
    fillTable();
    frmUpdate();
}

void TvxPMTreesPropertyTableForm::copyTo(TvxPMObject& Aowner, TvxPMTreesConvertTable& Atable) {
    TReadGuard owner(Aowner);
    TWriteGuard target(Atable);
    TReadGuard working(*m_table);
    Atable.assign(*m_table);
    // Runs while the write guard on the target is still held, so that no reader under a guard sees
    // the new entries before update() is done.
    Atable.update();
}

void TvxPMTreesPropertyTableForm::setTreesParameter(TvxPMTreesAbstract& Atrees) {
    // Both pointers are set before copyFrom, because its closing frmUpdate calls editable(), which
    // reads them. The other one is cleared, as runCommand looks at m_trees first and would
    // otherwise update a group's table from an old source. The pointer is used again by later
    // update commands, so Atrees must still exist then.
    m_trees = &Atrees;
    m_treesgroup = nullptr;
    copyFrom(Atrees, Atrees.table());
}

void TvxPMTreesPropertyTableForm::makeTreesParameter(TvxPMTreesAbstract& Atrees) {
    // Writes to the object passed in, which need not be the one remembered in m_trees.
    copyTo(Atrees, Atrees.table());
}

void TvxPMTreesPropertyTableForm::setTreesGroupParameter(TvxPMTreesGroup& Atreesgroup) {
    m_trees = nullptr;
    m_treesgroup = &Atreesgroup;
    copyFrom(Atreesgroup, Atreesgroup.table());
}

void TvxPMTreesPropertyTableForm::makeTreesGroupParameter(TvxPMTreesGroup& Atreesgroup) {
    copyTo(Atreesgroup, Atreesgroup.table());
}

void TvxPMTreesPropertyTableForm::fillTable() {
    PVtable->reset(true);
    for (int32_t i = 1; i <= m_table->getEntryCount(); ++i) {
        const TvxPMTreesConvertTableData& entry = *m_table->getEntry(i);
        // The id is what frmAction, frmChangedData and the delete command later use to find the
        // entry; it is the index at the time of filling.
        TParamViewEntry* row = PVtable->root()->addChild(
            std::make_unique<TParamViewEntry>(i, pveExtend, entry.typ.get(), nullptr));
        row->setDataExtendText(modelDescription(entry.rid.get()));
    }
    PVtable->update();
}

bool TvxPMTreesPropertyTableForm::editable() const {
    return m_treesgroup != nullptr || dynamic_cast<TvxPMTreesConstruct*>(m_trees) != nullptr ||
           dynamic_cast<TvxPMTreesPolyAbstract*>(m_trees) != nullptr;
}

void TvxPMTreesPropertyTableForm::frmUpdate() {
    buttons->trySetVisible(TREES_TABLE_ADD, editable());
    buttons->trySetVisible(TREES_TABLE_DELETE, editable());
    buttons->trySetEnable(TREES_TABLE_DELETE, PVtable->selected() != nullptr);
    buttons->trySetEnable(TREES_TABLE_RESET, m_table->getEntryCount() > 0);
}

void TvxPMTreesPropertyTableForm::frmAction() {
    TParamViewEntry* row = PVtable->selected();
    if (row == nullptr || row->id < 1 || row->id > m_table->getEntryCount())
        return;
    // The choice works on a copy of the id: when it is called off, the entry keeps its model. The
    // table is not locked while the dialog is open.
    TResourceId rid = m_table->getEntry(row->id)->rid.get();
    if (!chooseObjectResourceOfTypes(this, {TREES_MODEL_RESOURCE_TAG}, rid, false))
        return;
    {
        TWriteGuard guard(*m_table);
        m_table->setRid(row->id, rid);
    }
    row->setDataExtendText(modelDescription(rid));
    PVtable->update();
}

void TvxPMTreesPropertyTableForm::frmChangedData() {
    TParamViewEntry* row = PVtable->selected();
    if (row == nullptr || row->id < 1 || row->id > m_table->getEntryCount())
        return;
    {
        TWriteGuard guard(*m_table);
        m_table->setRid(row->id, "");
    }
    PVtable->update();
}

// True tells frmButtonAction that the rows must be built again; a cancelled dialog, a refused name
// or a missing selection gives false and leaves the table alone.
bool TvxPMTreesPropertyTableForm::runCommand(int32_t Acommand) {
    switch (Acommand) {
    case TREES_TABLE_RESET: {
        TWriteGuard guard(*m_table);
        m_table->reset();
        return true;
    }
    case TREES_TABLE_UPDATE:
        if (m_trees != nullptr) {
            TReadGuard source(*m_trees);
            TWriteGuard working(*m_table);
            m_trees->updatetable(*m_table);
            return true;
        }
        if (m_treesgroup != nullptr) {
            TReadGuard group(*m_treesgroup);
            TWriteGuard working(*m_table);
            m_treesgroup->updatetable(*m_table, 0);
            return true;
        }
        return false;
    case TREES_TABLE_ADD: {
        std::string typed;
        if (!inputQueryDialog(this, resourceText(TEXT_TREES_TABLE_ADD_CAPTION),
                              resourceText(TEXT_TREES_TABLE_ADD_PROMPT), typed))
            return false;
        // The name is cut before it is looked up, so two long names that differ only after
        // TREE_TYPE_MAX characters count as the same type. Cutting as a QString counts UTF-16
        // units instead of UTF-8 bytes: ten umlauts count as 10, not 20.
        const std::string type = QString::fromStdString(typed).left(TREE_TYPE_MAX).toStdString();
        if (type.empty() || m_table->searchIndex(type) > 0)
            return false;
        // Taken after the input dialog has closed, so the table is not locked while the user
        // types.
        TWriteGuard guard(*m_table);
        m_table->addEntry(type);
        return true;
    }
    case TREES_TABLE_DELETE: {
        const TParamViewEntry* row = PVtable->selected();
        if (row == nullptr || row->id < 1 || row->id > m_table->getEntryCount())
            return false;
        if (showMessageDialog(this, resourceText(TEXT_TREES_TABLE_DELETE_QUESTION, {row->text}), 5) != mrYes)
            return false;
        TWriteGuard guard(*m_table);
        m_table->deleteEntry(row->id);
        return true;
    }
    default:
        return false;
    }
}

void TvxPMTreesPropertyTableForm::frmButtonAction(int32_t Acommand) {
    if (!runCommand(Acommand))
        return;
    fillTable();
    frmUpdate();
}

} // namespace vx
