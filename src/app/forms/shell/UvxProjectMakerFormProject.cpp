// The main window's commands on project files, the project's set-up and sectors, and the
// commands that add data of every kind to the project.

#include "app/forms/shell/UvxProjectMakerForm.h"

#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/dialogs/UvxPMOutlineNewForm.h"
#include "app/forms/dialogs/UvxPMProjectSetupForm.h"
#include "app/forms/dialogs/UvxPMSetupForm.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMProjectTree.h"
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

namespace vx {

namespace {

namespace fs = std::filesystem;

// The change flags of the set-up dialog after which the sectors are cut anew.
constexpr int32_t SETUP_SECTOR_FLAGS = PROJECT_SETUP_TARGET | PROJECT_SETUP_SECTORGRID |
                                       PROJECT_SETUP_COLORS | PROJECT_SETUP_GENERATION | PROJECT_SETUP_ZERO;

} // namespace

// True when the file's folder is the current directory. Both sides go through weakly_canonical, so
// links and ".." segments don't make one folder look like two. The file itself need not exist, and
// an error while its folder is resolved counts as "not in the work folder".
bool TvxProjectMakerForm::inWorkFolder(const std::string& Afilename) {
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(Afilename, error).parent_path(), error);
    return !error && folder == fs::weakly_canonical(fs::current_path(error), error);
}

// Changes the work folder and opens the project that start mode START_LAST gives there. A refused
// or failed save ends it before anything changes.
void TvxProjectMakerForm::chooseWorkFolder() {
    if (!askSave())
        return;
    // Must come before the folder choice, so that the record is made while the old work folder
    // still applies. If the choice is then cancelled, the open project simply stays.
    saveLastProject();
    if (!chooseFolderSetting(this, "projectBuilder", true))
        return;
    startProject(START_LAST, std::string());
    m_tree->update();
}

void TvxProjectMakerForm::newProject() {
    if (!askSave())
        return;
    startProject(START_NEW, std::string());
    m_tree->update();
    // Sends the set-up command through the button bar, as if its button had been used, so a new
    // project begins with its set-up dialog. It comes last because the dialog edits the project
    // that startProject has just made.
    buttonsApp->event(CMD_PROJECT_SETUP);
}

// Asks for the file first and about unsaved changes second, so cancelling the file dialog never
// raises the save question. Nothing of the open project is touched until both have been answered.
void TvxProjectMakerForm::openProject() {
    std::string filename;
    if (!openFileDialog(this, "", PROJECT_FILE_FILTER, filename, true) || !askSave())
        return;
    std::error_code error;
    const fs::path absolute = fs::absolute(filename, error);
    if (!inWorkFolder(absolute.string())) {
        // For a file outside the work folder, Yes moves the work folder to the file's folder, No
        // opens the file from where it is, and any other answer abandons the opening. On Yes the
        // last project is recorded before the move, while the old folder still applies.
        switch (showMessageDialog(this, resourceText(TEXT_MAIN_OPEN_ELSEWHERE), 5)) {
        case mrYes:
            saveLastProject();
            setWorkDirectory("projectBuilder", includeTrailingSlash(absolute.parent_path().string()));
            break;
        case mrNo:
            break;
        default:
            return;
        }
    }
    // Worked out after the switch, since fs::relative measures from the directory current at this
    // moment. With /work/a current, /work/b/town.vxpm becomes ../b/town.vxpm. The result is empty
    // when no relative path exists, as between two Windows drives, and the absolute name is used
    // instead.
    const fs::path relative = fs::relative(absolute, error);
    startProject(START_FILE, relative.empty() ? absolute.string() : relative.string());
    m_tree->update();
}

// Runs the set-up dialog, then does only the follow-up work that its change flags call for. A
// change of colours alone, for example, skips the transform, drops the previews and invalidates
// the sectors.
void TvxProjectMakerForm::projectSetup() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    int32_t results = 0;
    {
        TvxPMProjectSetupForm form(this);
        form.setParameters(*current);
        if (form.exec() == DIALOG_OK)
            form.makeParameters(*current);
        // The resource list and the sector grid act at once, so a cancelled dialog may
        // have changed something too.
        results = form.results;
    }
    // The transform is brought up to date before the sectors are invalidated below, so anything
    // cut afterwards finds the new target.
    if ((results & PROJECT_SETUP_TARGET) != 0) {
        current->updateTransform();
        m_tree->update();
    }
    // Previews are dropped only for a new target or new colours. A change of just the sector grid,
    // generation or zero point leaves them here and goes straight to the invalidation.
    if ((results & (PROJECT_SETUP_TARGET | PROJECT_SETUP_COLORS)) != 0) {
        TWriteGuard guard(current->getSectors());
        current->getSectors().deletePreviews();
    }
    if ((results & SETUP_SECTOR_FLAGS) != 0)
        invalidateSectors();
    updateCommands();
}

void TvxProjectMakerForm::sectorStatistics() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    // The totals are passed to the text in the order sectors, cells, triangles, points; the
    // placeholders of the resource text depend on that order.
    const TSectorTotals totals = sectorTotals(*current);
    showMessageDialog(this,
                      resourceText(TEXT_MAIN_SECTOR_STATISTICS,
                                   {std::to_string(totals.sectors), std::to_string(totals.cells),
                                    std::to_string(totals.triangles), std::to_string(totals.points)}),
                      2);
}

// Lets the user confirm or change the project's default source transform, the first step of most
// commands that add data. Callers go on only with DIALOG_OK, so the 0 returned without a project
// stops them just as a cancel does. An accepted transform stays in the project even if the
// caller's next dialog is cancelled.
int32_t TvxProjectMakerForm::editSourceTransform() {
    TvxPMProject* current = mapProject();
    if (!current)
        return 0;
    TvxPMSetupForm form(this);
    form.setParameters(current->getSourceDefTransform());
    const int32_t result = form.exec();
    if (result == DIALOG_OK) {
        form.makeParameters(current->getSourceDefTransform());
        TWriteGuard guard(*current);
        current->setTransformDefined();
    }
    return result;
}

void TvxProjectMakerForm::newVertices() {
    if (editSourceTransform() != DIALOG_OK)
        return;
    TvxPMVertexNewForm form(this);
    // A cancelled dialog and a generation that reports failure end alike: the tree is not updated
    // and the sectors keep their state.
    if (form.exec() != DIALOG_OK || !form.generateNewVertex())
        return;
    m_tree->update();
    invalidateSectors();
}

void TvxProjectMakerForm::newPictures() {
    if (editSourceTransform() != DIALOG_OK)
        return;
    std::vector<std::string> files;
    if (!openFilesDialog(this, "", TvxPMPictureNew::getExtanders(), files, true))
        return;
    {
        // The block destroys the importer before the tree is updated, so whatever it does at its
        // end has already happened by then.
        TvxPMPictureNew importer;
        for (const std::string& file : files)
            importer.addNewPicture(file);
    }
    m_tree->update();
    invalidateSectors();
}

// Adds a rectangular area around the selected tree entry or around all sectors. No source
// transform is asked for, because the bounds come from the project's own data and not from a file.
void TvxProjectMakerForm::newRectangleArea(bool Aselection) {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    TFloat2d gmin{};
    TFloat2d gmax{};
    std::string name;
    if (Aselection) {
        // Without bounds for the selection there is nothing to enclose, so the command ends
        // without a message.
        if (!m_tree->getSelectedMinMax(gmin, gmax))
            return;
        const TTreeViewEntry* selected = m_tree->selection().selected();
        name = resourceText(TEXT_MAIN_SELECTION_AREA, {selected ? selected->text : std::string()});
    } else {
        {
            // The read guard covers only the reading of the bounds and is released before the
            // modal dialog opens further down.
            TReadGuard guard(current->getSectors());
            current->getSectors().getMinMax(gmin, gmax);
        }
        // The sectors lie relative to the zero point; areas are stored absolute.
        if (const TFloat3d* zero = current->getZero()) {
            // With a zero point of (1000, 2000), a sector corner at (5, 10) becomes (1005, 2010).
            // Both corners get the same shift, so the size of the rectangle doesn't change.
            // Without a zero point the bounds are used as they are.
            gmin = makeFloat2d(gmin.x + zero->x, gmin.y + zero->y);
            gmax = makeFloat2d(gmax.x + zero->x, gmax.y + zero->y);
        }
        name = resourceText(TEXT_MAIN_SECTORS_AREA);
    }
    // The area belongs to this method until add takes it over, so cancelling the dialog destroys
    // it and the project never sees it.
    auto area = std::make_unique<TvxPMAreaRectangle>();
    {
        TWriteGuard guard(*area);
        area->setGmin(gmin);
        area->setGmax(gmax);
        area->setName(name);
    }
    TvxPMRectanglePropertyForm form(this);
    form.setParameters(*area);
    if (form.exec() != DIALOG_OK)
        return;
    form.makeParameters(*area);
    TvxPMOutlineNewForm::add(std::move(area));
    m_tree->update();
    invalidateSectors();
}

// Works with two dialogs in turn: the first produces the outline, the second edits its properties.
// Only after both are confirmed does the area pass to the project.
void TvxProjectMakerForm::newOutlineArea() {
    if (editSourceTransform() != DIALOG_OK)
        return;
    std::unique_ptr<TvxPMAreaOutlineAbstract> area;
    {
        TvxPMOutlineNewForm form(this);
        if (form.exec() != DIALOG_OK)
            return;
        area = form.generateNewOutline();
    }
    // The first dialog can be confirmed and still yield no outline; the command then ends before
    // the property dialog.
    if (!area)
        return;
    TvxPMOutlinePropertyForm form(this);
    form.setParameters(*area);
    if (form.exec() != DIALOG_OK)
        return;
    // Takes no argument, so the form writes to the area it was given by setParameters. It
    // therefore has to run before ownership is moved away in the next step.
    form.makeParameters();
    TvxPMOutlineNewForm::add(std::move(area));
    m_tree->update();
    invalidateSectors();
}

// Adds trees to the group that the tree selection points to, or to a new group the user names. The
// map is only refreshed, the sectors are not invalidated.
void TvxProjectMakerForm::newTrees() {
    TvxPMProject* current = mapProject();
    if (!current || editSourceTransform() != DIALOG_OK)
        return;
    TvxPMTreesNewForm form(this);
    if (form.exec() != DIALOG_OK)
        return;
    auto& trees = dynamic_cast<TvxPMTrees&>(current->getTrees());
    TvxPMObject* selected = m_tree->selection().activeobject();
    TvxPMTreesGroup* target = nullptr;
    switch (m_tree->selection().activetype()) {
    case PT_TREESGROUP:
        target = dynamic_cast<TvxPMTreesGroup*>(selected);
        break;
    // A selected source stands for the group that owns it, so new trees join their siblings.
    case PT_TREESSOURCE:
        if (auto* source = dynamic_cast<TvxPMTreesInterface*>(selected))
            target = dynamic_cast<TvxPMTreesGroup*>(source->getOwner());
        break;
    default:
        break;
    }
    // The suggested name carries the group count plus one, so with two groups present it gets the
    // number 3. The read guard ends before the name dialog and the write guard starts after it, so
    // no lock is held while the user types. Cancelling leaves target null and no trees are
    // generated.
    if (!target) {
        int32_t count = 0;
        {
            TReadGuard guard(trees);
            count = trees.getTreesGroupCount();
        }
        std::string name = resourceText(TEXT_MAIN_TREES_GROUP_NAME, {std::to_string(count + 1)});
        if (inputQueryDialog(this, resourceText(TEXT_MAIN_TREES_GROUP_CAPTION),
                             resourceText(TEXT_MAIN_TREES_GROUP_PROMPT), name)) {
            TWriteGuard guard(trees);
            target = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>(name)));
        }
    }
    if (target)
        form.generateNewTrees(*target);
    m_tree->update();
    refreshMap();
}

// Finds the target group from the selection as newTrees does, but falls back on the project's top
// group and never asks for a new one.
void TvxProjectMakerForm::newBuildings() {
    TvxPMProject* current = mapProject();
    if (!current || editSourceTransform() != DIALOG_OK)
        return;
    TvxPMBuildingsNewForm form(this);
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
    // A building lies two levels below its group: its owner is the list and the list's owner is
    // the group. Each step is checked for null before the next is taken.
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
    refreshMap();
}

void TvxProjectMakerForm::newEnvironments() {
    TvxPMProject* current = mapProject();
    if (!current || editSourceTransform() != DIALOG_OK)
        return;
    {
        TvxPMEnvironmentNewForm form(this);
        if (form.exec() == DIALOG_OK) {
            auto* selected = dynamic_cast<TvxPMEnvironmentInterface*>(m_tree->selection().activeobject());
            TvxPMEnvironmentInterface* owner = nullptr;
            // A selected group receives the new environment itself, while a selected environment
            // passes it to its owner, making the two siblings. Any other selection, or an
            // environment without an owner, leads to the root below.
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
    refreshMap();
}

} // namespace vx
