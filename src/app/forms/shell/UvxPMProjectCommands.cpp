/*
 * Carries out the main window's project, sector and insert commands, with the window and its tree
 * as the state they share. A file command asks about unsaved changes before it replaces the
 * project, and then has the tree follow. The insert commands, apart from the rectangle area, first
 * confirm the import transformation and then take their own dialog's answers. Heights, pictures
 * and areas then leave the sectors to be cut anew, while trees, buildings and environments just
 * refresh the map. Project and sectors are touched under read or write guards, which are let go
 * before a dialog opens over them.
 */
#include "app/forms/shell/UvxPMProjectCommands.h"

#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/dialogs/UvxPMOutlineNewForm.h"
#include "app/forms/dialogs/UvxPMProjectSetupForm.h"
#include "app/forms/dialogs/UvxPMSetupForm.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/forms/UvxPMBuildingsNewForm.h"
#include "buildings_trees/forms/UvxPMTreesNewForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesInterface.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentNewForm.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "pictures/UvxPMPictureNew.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMVertexNewForm.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"
#include "ui/trees/UTreeViewEntry.h"

#include <filesystem>
#include <vector>

namespace vx {

namespace {

namespace fs = std::filesystem;

// The change flags of the set-up dialog after which the sectors are cut anew.
constexpr int32_t SETUP_SECTOR_FLAGS = PROJECT_SETUP_TARGET | PROJECT_SETUP_SECTORGRID |
                                       PROJECT_SETUP_COLORS | PROJECT_SETUP_GENERATION | PROJECT_SETUP_ZERO;

} // namespace

// Both pointers are kept unchecked and are not freed here, so the window and its tree have to live
// as long as this object.
TvxPMProjectCommands::TvxPMProjectCommands(TvxProjectMakerForm* Aform, TvxPMProjectTree* Atree)
    : m_form(Aform), m_tree(Atree) {}

// Both folders are made absolute and canonical before the comparison, so a relative name or a
// symbolic link does not make equal folders differ. The file's immediate parent is what counts:
// with /w as the work folder, /w/a.vxpm answers true and /w/sub/a.vxpm false. When the file's
// folder cannot be resolved the answer is false as well.
bool TvxPMProjectCommands::inWorkFolder(const std::string& Afilename) {
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(Afilename, error).parent_path(), error);
    return !error && folder == fs::weakly_canonical(fs::current_path(error), error);
}

void TvxPMProjectCommands::chooseWorkFolder() {
    if (!m_form->askSave())
        return;
    // This has to come before the folder changes, because the record of the last project goes into
    // the folder being left. It is therefore written even when the folder dialog is cancelled
    // afterwards.
    m_form->saveLastProject();
    if (!chooseFolderSetting(m_form, "projectBuilder", true))
        return;
    m_form->startProject(START_LAST, std::string());
    m_tree->update();
}

void TvxPMProjectCommands::newProject() {
    if (!m_form->askSave())
        return;
    m_form->startProject(START_NEW, std::string());
    m_tree->update();
    // The set-up is reached through the button bar's command, and by then the new project is in
    // place for it to edit.
    m_form->buttonsApp->event(CMD_PROJECT_SETUP);
}

void TvxPMProjectCommands::openProject() {
    std::string filename;
    // The file is chosen first, so cancelling the file dialog asks nothing about unsaved changes.
    if (!openFileDialog(m_form, "", PROJECT_FILE_FILTER, filename, true) || !m_form->askSave())
        return;
    std::error_code error;
    // The absolute path is fixed while the old work folder is still current; a relative name would
    // point elsewhere after setWorkDirectory.
    const fs::path absolute = fs::absolute(filename, error);
    if (!inWorkFolder(absolute.string())) {
        switch (showMessageDialog(m_form, resourceText(TEXT_MAIN_OPEN_ELSEWHERE), 5)) {
        case mrYes:
            // The project being left is recorded while its own folder is still the work folder.
            m_form->saveLastProject();
            setWorkDirectory("projectBuilder", includeTrailingSlash(absolute.parent_path().string()));
            break;
        case mrNo:
            break;
        default:
            return;
        }
    }
    // Taken after a possible change of folder: /o/b.vxpm becomes b.vxpm when /o was accepted, and
    // ../o/b.vxpm when /w was kept. The relative path is empty where none can be formed, and then
    // the absolute one is used.
    const fs::path relative = fs::relative(absolute, error);
    m_form->startProject(START_FILE, relative.empty() ? absolute.string() : relative.string());
    m_tree->update();
}

void TvxPMProjectCommands::projectSetup() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    int32_t results = 0;
    {
        // The form lives in its own block, so it is gone before the flags are acted on; its
        // results have to be copied out before that.
        TvxPMProjectSetupForm form(m_form);
        form.setParameters(*current);
        if (form.exec() == DIALOG_OK)
            form.makeParameters(*current);
        // The resource list and the sector grid act at once, so a cancelled dialog may
        // have changed something too.
        results = form.results;
    }
    if ((results & PROJECT_SETUP_TARGET) != 0) {
        current->updateTransform();
        m_tree->update();
    }
    if ((results & (PROJECT_SETUP_TARGET | PROJECT_SETUP_COLORS)) != 0) {
        // The target system and the colours both belong to SETUP_SECTOR_FLAGS too, so dropped
        // previews go together with sectors marked invalid. The write lock ends with this block,
        // before invalidateSectors runs.
        TWriteGuard guard(current->getSectors());
        current->getSectors().deletePreviews();
    }
    if ((results & SETUP_SECTOR_FLAGS) != 0)
        m_form->invalidateSectors();
    m_form->updateCommands();
}

void TvxPMProjectCommands::sectorStatistics() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    // The totals are copied first, so the sectors' lock is not held while the message waits for
    // the user.
    const TSectorTotals totals = sectorTotals(*current);
    showMessageDialog(m_form,
                      resourceText(TEXT_MAIN_SECTOR_STATISTICS,
                                   {std::to_string(totals.sectors), std::to_string(totals.cells),
                                    std::to_string(totals.triangles), std::to_string(totals.points)}),
                      2);
}

TvxPMProjectCommands::TSectorTotals TvxPMProjectCommands::sectorTotals(TvxPMProject& Aproject) {
    TSectorTotals totals;
    TReadGuard guard(Aproject.getSectors());
    Aproject.getSectors().getSectorInfo(totals.sectors, totals.cells, totals.triangles, totals.points);
    return totals;
}

// The commands below compare the result with DIALOG_OK and stop otherwise, which covers both
// Cancel and a missing project. newVertices, newPictures and newOutlineArea rely on this when they
// dereference mapProject() without a check of their own.
int32_t TvxPMProjectCommands::editSourceTransform() {
    TvxPMProject* current = mapProject();
    if (!current)
        return 0;
    TvxPMSetupForm form(m_form);
    form.setParameters(current->getSourceDefTransform());
    const int32_t result = form.exec();
    if (result == DIALOG_OK) {
        form.makeParameters(current->getSourceDefTransform());
        TWriteGuard guard(*current);
        current->setTransformDefined();
    }
    return result;
}

void TvxPMProjectCommands::insert(void (TvxPMProjectCommands::*Acommand)()) {
    // The mark is set before the command runs, so errors already in the log do not turn up in this
    // message.
    const int32_t logged = m_form->loggedLines();
    (this->*Acommand)();
    m_form->frmStatusMessage("", STATUS_ACTIVITY);
    const std::vector<std::string> errors = m_form->errorsSince(logged);
    if (errors.empty())
        return;
    std::string message = resourceText("IDS_FvxPM_insert_failed");
    for (const std::string& error : errors)
        message += "\n" + error;
    showMessageDialog(m_form, message, 1);
}

void TvxPMProjectCommands::newVertices() {
    if (editSourceTransform() != DIALOG_OK)
        return;
    TvxPMVertexNewForm form(m_form, *mapProject());
    // The second test runs after OK alone; when it answers false, the tree and the sectors are
    // left as they are.
    if (form.exec() != DIALOG_OK || !form.generateNewVertex())
        return;
    m_tree->update();
    m_form->invalidateSectors();
}

void TvxPMProjectCommands::newPictures() {
    if (editSourceTransform() != DIALOG_OK)
        return;
    std::vector<std::string> files;
    if (!openFilesDialog(m_form, "", TvxPMPictureNew::getExtanders(), files, true))
        return;
    {
        // The files are added one by one in the order the dialog gave them, and the importer is
        // destroyed before the tree is updated.
        TvxPMPictureNew importer(*mapProject());
        for (const std::string& file : files)
            importer.addNewPicture(file);
    }
    m_tree->update();
    m_form->invalidateSectors();
}

void TvxPMProjectCommands::newRectangleArea(bool Aselection) {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    TFloat2d gmin{};
    TFloat2d gmax{};
    std::string name;
    if (Aselection) {
        // A selection without an extent ends the command before a dialog opens.
        if (!m_tree->getSelectedMinMax(gmin, gmax))
            return;
        const TTreeViewEntry* selected = m_tree->selection().selected();
        name = resourceText(TEXT_MAIN_SELECTION_AREA, {selected ? selected->text : std::string()});
    } else {
        {
            TReadGuard guard(current->getSectors());
            current->getSectors().getMinMax(gmin, gmax);
        }
        // The sectors lie relative to the zero point; areas are stored absolute.
        if (const TFloat3d* zero = current->getZero()) {
            // With the zero point at (1000, 2000), a local minimum of (100, 100) becomes (1100,
            // 2100). The selection's extent skips this step, because it is taken as absolute
            // already.
            gmin = makeFloat2d(gmin.x + zero->x, gmin.y + zero->y);
            gmax = makeFloat2d(gmax.x + zero->x, gmax.y + zero->y);
        }
        name = resourceText(TEXT_MAIN_SECTORS_AREA);
    }
    // The area belongs to this method until add() takes it over, so a cancelled dialog simply
    // destroys it and the project stays unchanged.
    auto area = std::make_unique<TvxPMAreaRectangle>();
    {
        TWriteGuard guard(*area);
        area->setGmin(gmin);
        area->setGmax(gmax);
        area->setName(name);
    }
    TvxPMRectanglePropertyForm form(m_form, current);
    form.setParameters(*area);
    if (form.exec() != DIALOG_OK)
        return;
    form.makeParameters(*area);
    TvxPMOutlineNewForm::add(*current, std::move(area));
    m_tree->update();
    m_form->invalidateSectors();
}

void TvxPMProjectCommands::newOutlineArea() {
    if (editSourceTransform() != DIALOG_OK)
        return;
    TvxPMProject& current = *mapProject();
    std::unique_ptr<TvxPMAreaOutlineAbstract> area;
    {
        TvxPMOutlineNewForm form(m_form, current);
        if (form.exec() != DIALOG_OK)
            return;
        area = form.generateNewOutline();
    }
    if (!area)
        return;
    // The form is given the area in setParameters and writes back to it in makeParameters, which
    // takes no argument. The area must therefore stay here until then and is moved into the
    // project afterwards.
    TvxPMOutlinePropertyForm form(m_form, &current);
    form.setParameters(*area);
    if (form.exec() != DIALOG_OK)
        return;
    form.makeParameters();
    TvxPMOutlineNewForm::add(current, std::move(area));
    m_tree->update();
    m_form->invalidateSectors();
}

void TvxPMProjectCommands::newTrees() {
    TvxPMProject* current = mapProject();
    if (!current || editSourceTransform() != DIALOG_OK)
        return;
    TvxPMTreesNewForm form(m_form);
    if (form.exec() != DIALOG_OK)
        return;
    auto& trees = dynamic_cast<TvxPMTrees&>(current->getTrees());
    TvxPMObject* selected = m_tree->selection().activeobject();
    TvxPMTreesGroup* target = nullptr;
    switch (m_tree->selection().activetype()) {
    case PT_TREESGROUP:
        target = dynamic_cast<TvxPMTreesGroup*>(selected);
        break;
    // A selected source stands for the group that owns it, so the new trees land beside it.
    case PT_TREESSOURCE:
        if (auto* source = dynamic_cast<TvxPMTreesInterface*>(selected))
            target = dynamic_cast<TvxPMTreesGroup*>(source->getOwner());
        break;
    default:
        break;
    }
    if (!target) {
        int32_t count = 0;
        {
            TReadGuard guard(trees);
            count = trees.getTreesGroupCount();
        }
        // The proposed name carries the next number: with two groups present it ends up with 3.
        // Cancelling the input leaves target null, and then nothing is generated.
        std::string name = resourceText(TEXT_MAIN_TREES_GROUP_NAME, {std::to_string(count + 1)});
        if (inputQueryDialog(m_form, resourceText(TEXT_MAIN_TREES_GROUP_CAPTION),
                             resourceText(TEXT_MAIN_TREES_GROUP_PROMPT), name)) {
            TWriteGuard guard(trees);
            // The new group is looked up by the index addTreesGroup returns, under the same lock,
            // so no other change can shift the index in between.
            target = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>(name)));
        }
    }
    if (target)
        form.generateNewTrees(*target);
    m_tree->update();
    m_form->refreshMap();
}

void TvxPMProjectCommands::newBuildings() {
    TvxPMProject* current = mapProject();
    if (!current || editSourceTransform() != DIALOG_OK)
        return;
    TvxPMBuildingsNewForm form(m_form);
    if (form.exec() != DIALOG_OK)
        return;
    auto* selected = dynamic_cast<TvxPMBuildingInterface*>(m_tree->selection().activeobject());
    TvxPMBuildingsGroup* target = nullptr;
    switch (m_tree->selection().activetype()) {
    case PT_BUILDINGSGROUP:
        target = dynamic_cast<TvxPMBuildingsGroup*>(selected);
        break;
    case PT_BUILDINGSLIST:
        if (selected)
            target = dynamic_cast<TvxPMBuildingsGroup*>(selected->getOwner());
        break;
    // A building is owned by its list and the list by its group, hence the two steps up; either
    // owner may be missing, and then the root group below is used.
    case PT_BUILDING:
        if (selected && selected->getOwner())
            target = dynamic_cast<TvxPMBuildingsGroup*>(selected->getOwner()->getOwner());
        break;
    default:
        break;
    }
    if (!target)
        target = &dynamic_cast<TvxPMBuildings&>(current->getBuildings()).getBuildings();
    form.generateNewBuildings(*target);
    m_tree->update();
    m_form->refreshMap();
}

void TvxPMProjectCommands::newEnvironments() {
    TvxPMProject* current = mapProject();
    if (!current || editSourceTransform() != DIALOG_OK)
        return;
    {
        TvxPMEnvironmentNewForm form(m_form);
        // Cancel skips the generation but not the updates behind this block, so the tree and the
        // map are brought up to date after either answer.
        if (form.exec() == DIALOG_OK) {
            auto* selected = dynamic_cast<TvxPMEnvironmentInterface*>(m_tree->selection().activeobject());
            TvxPMEnvironmentInterface* owner = nullptr;
            switch (m_tree->selection().activetype()) {
            case PT_ENVIRONMENTGROUP:
                owner = selected;
                break;
            case PT_ENVIRONMENT:
                owner = selected ? selected->getOwner() : nullptr;
                break;
            default:
                break;
            }
            if (!owner)
                owner = &dynamic_cast<TvxPMEnvironments&>(current->getEnvironments()).getRoot();
            form.generateNewEnvironment(owner);
        }
    }
    m_tree->update();
    m_form->refreshMap();
}

} // namespace vx
