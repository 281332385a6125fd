/*
 * Carries out the edit, preview, export, delete and empty commands on whatever is selected in the
 * project tree. Each command reads the type code and mostly also the object from the tree's
 * selection, switches on the type and narrows the object with a dynamic_cast before a dialog,
 * writer or list gets it. Exports run under a read guard; recalculating, deleting and emptying run
 * under a write guard on the object concerned. After a change the tree is updated first where it
 * shows the result, then the sectors are invalidated or just the map view is redrawn, depending on
 * what the change touched.
 */
#include "app/forms/shell/UvxPMSelectionCommands.h"

#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMMapModes.h"
#include "app/forms/shell/UvxPMPreviewForm.h"
#include "app/forms/shell/UvxPMProjectMembers.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportPOL.h"
#include "buildings_trees/forms/UvxPMBuildingsGrpPropertyForm.h"
#include "buildings_trees/forms/UvxPMBuildingsPropertyPolyPOLForm.h"
#include "buildings_trees/forms/UvxPMTreesPropertyForm.h"
#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"
#include "buildings_trees/forms/UvxPMTreesPropertyTableForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentPropertyForm.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "forms/resources/UProcessLogDBView.h"
#include "pictures/UvxPMPictures.h"
#include "pictures/forms/UvxPMPicPropertyForm.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMVertexImportAbstract.h"
#include "project/UvxPMVertices.h"
#include "project/forms/UvxPMFormControls.h"
#include "project/forms/UvxPMVertexPropertyForm.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QString>

#include <functional>

namespace vx {

namespace {

using namespace projectmembers;

// Goes through QString so that letters outside ASCII are lowered too, which a bytewise tolower on
// UTF-8 text would not do.
std::string lowerCase(const std::string& Atext) {
    return QString::fromStdString(Atext).toLower().toStdString();
}

// Origin of the project in the plane, or (0, 0) when the project has none set. Sector extents are
// relative to this point while pictures and height points use absolute coordinates, so callers add
// or subtract it when crossing over. A project must be loaded, as the pointer is used unchecked.
TFloat2d projectZero() {
    const TFloat3d* zero = mapProject()->getZero();
    return zero ? makeFloat2d(zero->x, zero->y) : TFloat2d{};
}

// Asks for the file of an export under the proposed name; false when the user cancelled the
// dialog or refused to replace an existing file.
bool chooseExportFile(QWidget* Aowner, const std::string& Aproposed, const std::string& Aextension,
                      std::string& Afilename) {
    // The overwrite question comes only after a name was chosen, because && stops at a cancelled
    // dialog. Afilename may be filled even when the result is false, so callers use it only on
    // true. An extension "xml" gives the filter "*.xml".
    return saveFileDialog(Aowner, makeValidFileName(Aproposed), "*." + Aextension, Aextension, Afilename,
                          true) &&
           confirmOverwrite(Aowner, Afilename);
}

// Resource files of buildings and land use drape their objects over the terrain that the last
// generation wrote, so its files are open while they are written.
bool writeOverTerrain(const std::function<bool()>& Awrite) {
    // The order matters: the terrain files are opened, Awrite runs, then they are closed and the
    // grid is freed. The clean-up also runs when Awrite reports failure, and its result is handed
    // through unchanged.
    TvxPMProjectResourceManager& resman = mapProject()->getResman();
    resman.getWriter().initResources();
    const bool written = Awrite();
    resman.getWriter().deinitResources();
    resman.freeGrid();
    return written;
}

// What an export of one kind of object writes: the file name proposed, its extension and the
// writer; no writer where the selection offers no export.
struct TExport {
    // May hold characters a file name cannot have, since it comes from object names and tree
    // texts; chooseExportFile turns it into a valid name.
    std::string proposed;
    std::string extension;
    // Gets the chosen file name and returns false when writing failed. It holds plain pointers to
    // the objects to write, so it has to be called while they still exist, as exportSelection does
    // right after asking for the file.
    std::function<bool(const std::string&)> write;
};

// The tree file of every active group, or of the selected group.
TExport treesExport(TvxPMTrees& Alist, TvxPMTreesGroup* Agroup, const std::string& Aentry) {
    // A group proposes its own name in its own spelling, while the whole list proposes the lowered
    // tree text, so an entry "Trees" becomes "trees.xml". A null Agroup is passed on to generate
    // and stands for the whole list.
    return {Agroup ? changeFileExt(Agroup->name(), ".xml") : lowerCase(Aentry) + ".xml", "xml",
            [list = &Alist, Agroup](const std::string& Afile) {
                TBusyCursor busy;
                // Held until generate has returned, so the groups cannot be changed by a writer
                // while the file is being made.
                TReadGuard guard(*list);
                return list->generate(Afile, Agroup);
            }};
}

// The trees of one source as rows of position, height and type.
TExport treesSourceExport(TvxPMTreesAbstract& Asource) {
    // Only this one source is locked and written; neither its group nor the list takes part.
    return {changeFileExt(Asource.getName(), ".xyht"), "xyht", [source = &Asource](const std::string& Afile) {
                TBusyCursor busy;
                TReadGuard guard(*source);
                return source->save(Afile);
            }};
}

TExport buildingsExport(TvxPMBuildings& Alist, TvxPMBuildingsGroup* Agroup, const std::string& Aentry) {
    return {Agroup ? changeFileExt(Agroup->getName(), ".res") : lowerCase(Aentry) + ".res", "res",
            [list = &Alist, Agroup](const std::string& Afile) {
                TBusyCursor busy;
                // The list is locked inside the callback, so the read guard is gone again before
                // writeOverTerrain closes the terrain files. Capturing by reference is fine here
                // because the callback is called before writeOverTerrain returns.
                return writeOverTerrain([&] {
                    TReadGuard guard(*list);
                    return list->generate(Afile, Agroup);
                });
            }};
}

TExport environmentsExport(TvxPMEnvironments& Alist, TvxPMEnvironmentInterface* Aenvironment,
                           const std::string& Aentry) {
    // Unlike the groups of trees and buildings, a single environment has its name lowered too, and
    // the extension is appended rather than exchanged: "Night Fog" proposes "night fog.res".
    return {lowerCase(Aenvironment ? Aenvironment->getName() : Aentry) + ".res", "res",
            [list = &Alist, Aenvironment](const std::string& Afile) {
                TBusyCursor busy;
                return writeOverTerrain([&] {
                    TReadGuard guard(*list);
                    return list->generate(Afile, Aenvironment);
                });
            }};
}

// The height points that lie within the sectors' extent.
TExport vertexExport(TvxPMProject& Aproject, TvxPMVertexAbstract& Avertex) {
    return {changeFileExt(Avertex.getName(), ".txt"), "txt",
            [current = &Aproject, vertex = &Avertex](const std::string& Afile) {
                TFloat2d gmin{};
                TFloat2d gmax{};
                {
                    // The sectors are locked only while their extent is read; the block ends
                    // before the vertex lock is taken, so the two locks are never held together
                    // here.
                    TReadGuard guard(current->getSectors());
                    current->getSectors().getMinMax(gmin, gmax);
                }
                // Moves the extent from project coordinates to the absolute ones of the height
                // points. With a zero of (4000, 5000), an extent from (0, 0) to (100, 200) becomes
                // (4000, 5000) to (4100, 5200).
                const TFloat2d zero = projectZero();
                gmin = makeFloat2d(gmin.x + zero.x, gmin.y + zero.y);
                gmax = makeFloat2d(gmax.x + zero.x, gmax.y + zero.y);
                TReadGuard guard(*vertex);
                return vertex->save(gmin, gmax, Afile);
            }};
}

TExport outlineExport(TvxPMAreaOutlineAbstract& Aoutline) {
    return {changeFileExt(Aoutline.getName(), ".txt"), "txt",
            [outline = &Aoutline](const std::string& Afile) {
                // Without a busy cursor or terrain files: an outline is written straight from its
                // own data under its own read lock.
                TReadGuard guard(*outline);
                return outline->save(Afile);
            }};
}

// The export the selection of type Atype offers.
TExport selectionExport(TvxPMProject& Aproject, int32_t Atype, TvxPMObject* Aobject,
                        const std::string& Aentry) {
    // A case whose list is absent or whose object has another class breaks out to the empty
    // TExport at the end, which the caller recognises by its unset writer. For trees, buildings
    // and environments the cast may yield null on purpose: the export then covers the whole list
    // instead of one group.
    switch (Atype) {
    case PT_TREES:
    case PT_TREESGROUP:
        if (TvxPMTrees* list = trees(mapProject()))
            return treesExport(*list, dynamic_cast<TvxPMTreesGroup*>(Aobject), Aentry);
        break;
    case PT_TREESSOURCE:
        if (auto* source = dynamic_cast<TvxPMTreesAbstract*>(Aobject))
            return treesSourceExport(*source);
        break;
    case PT_BUILDINGS:
    case PT_BUILDINGSGROUP:
        if (TvxPMBuildings* list = buildings(mapProject()))
            return buildingsExport(*list, dynamic_cast<TvxPMBuildingsGroup*>(Aobject), Aentry);
        break;
    case PT_ENVIRONMENTS:
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        if (TvxPMEnvironments* list = environments(mapProject()))
            return environmentsExport(*list, dynamic_cast<TvxPMEnvironmentInterface*>(Aobject), Aentry);
        break;
    case PT_VERTEX:
        if (auto* vertex = dynamic_cast<TvxPMVertexAbstract*>(Aobject))
            return vertexExport(Aproject, *vertex);
        break;
    case PT_AREA:
        if (auto* outline = dynamic_cast<TvxPMAreaOutlineAbstract*>(Aobject))
            return outlineExport(*outline);
        break;
    default:
        break;
    }
    // An empty std::function tests as false, so this result means that nothing can be exported.
    return {};
}

// A picture leaves the project together with the sector previews it lies under.
bool deletePicture(TvxPMProject& Aproject, TvxPMObject& Aobject) {
    // Returns false only when the project has no picture list; a picture without an extent is
    // still deleted and just leaves the previews alone.
    TvxPMPictures* list = pictures(mapProject());
    if (!list)
        return false;
    // A cast to a reference throws std::bad_cast on a wrong class instead of yielding null, so the
    // caller must pass an object that fits the type code.
    auto& picture = dynamic_cast<TvxPMPictureAbstract&>(Aobject);
    TFloat2d gmin{};
    TFloat2d gmax{};
    bool extent;
    {
        // The extent has to be read while the picture still exists, and its read lock is released
        // before the write locks below are taken.
        TReadGuard guard(picture);
        extent = picture.getMinmax(gmin, gmax);
    }
    if (extent) {
        // The reverse of the shift in vertexExport: the picture's absolute extent is brought into
        // the sectors' project coordinates. With a zero of (4000, 5000), a corner at (4100, 5200)
        // becomes (100, 200).
        const TFloat2d zero = projectZero();
        TWriteGuard guard(Aproject.getSectors());
        Aproject.getSectors().deletePreviews(makeFloat2d(gmin.x - zero.x, gmin.y - zero.y),
                                             makeFloat2d(gmax.x - zero.x, gmax.y - zero.y), 1);
    }
    // Search and deletion share one write lock, so the position found from the id cannot shift in
    // between.
    TWriteGuard guard(*list);
    list->deletePicture(list->search(picture.getId()));
    return true;
}

void deleteTreesSource(TvxPMObject& Aobject) {
    auto& source = dynamic_cast<TvxPMTreesAbstract&>(Aobject);
    // The list deletes a source by two positions, that of the group in the list and that of the
    // source in the group, so the owning group is needed first. A source without such an owner is
    // left as it is.
    auto* group = dynamic_cast<TvxPMTreesGroup*>(source.getOwner());
    TvxPMTrees* list = trees(mapProject());
    if (!group || !list)
        return;
    int32_t index;
    {
        // The group is locked just for the search and released before the list is locked for
        // writing.
        TReadGuard guard(*group);
        index = group->search(source.getId());
    }
    TWriteGuard guard(*list);
    list->deleteTrees(list->search(group->getId()), index);
}

// The member or group the write lock and the change mark belong to, emptied.
void emptyUnderLock(TvxPMObject& Aobject, const std::function<void()>& Aempty) {
    // The lock covers both the emptying and the change mark, so no reader gets in between the two.
    // Aempty runs with the lock already held and therefore takes none itself.
    TWriteGuard guard(Aobject);
    Aempty();
    // Emptying is a change of the project the user must be asked to save.
    Aobject.setChanged();
}

} // namespace

// Only stores the pointers; form, tree, painter and log are used by later commands and must
// outlive this object.
TvxPMSelectionCommands::TvxPMSelectionCommands(TvxProjectMakerForm* Aform, TvxPMProjectTree* Atree,
                                               TvxPMPainterControl* Apainter, TProcessLogStringsDBView* Alog)
    : m_form(Aform), m_tree(Atree), m_painter(Apainter), m_log(Alog) {}

// Picks the dialog for the selected type. A type without a dialog, an object of an unexpected
// class and a cancelled dialog all still reach the end, where the map's edit mode is reset and the
// commands are updated; only a missing project returns early.
void TvxPMSelectionCommands::editSelection() {
    if (!mapProject())
        return;
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    switch (k) {
    case PT_ENVIRONMENTS:
        // The root stands for the whole list, so its dialog opens with name editing switched off,
        // while groups and single environments get it switched on.
        if (TvxPMEnvironments* list = environments(mapProject()))
            editEnvironment(&list->getRoot(), false);
        break;
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        if (auto* environment = dynamic_cast<TvxPMEnvironmentInterface*>(object))
            editEnvironment(environment, true);
        break;
    case PT_PICTURE:
        if (auto* picture = dynamic_cast<TvxPMPictureAbstract*>(object))
            editPicture(*picture);
        break;
    case PT_VERTEX:
        if (auto* vertex = dynamic_cast<TvxPMVertexAbstract*>(object))
            editVertex(*vertex);
        break;
    case PT_AREA:
        editArea(object);
        break;
    case PT_TREESGROUP:
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(object))
            editTreesGroup(*group);
        break;
    case PT_TREESSOURCE:
        if (auto* source = dynamic_cast<TvxPMTreesAbstract*>(object))
            editTrees(*source);
        break;
    case PT_BUILDINGSGROUP:
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(object))
            editBuildingsGroup(*group);
        break;
    case PT_BUILDINGSLIST:
        editBuildingsList(object);
        break;
    case PT_BUILDING:
        if (auto* building = dynamic_cast<TvxPMBuildingAbstract*>(object))
            editBuilding(*building);
        break;
    default:
        break;
    }
    m_form->map().resetEditMode();
    m_form->updateCommands();
}

void TvxPMSelectionCommands::editEnvironment(TvxPMEnvironmentInterface* Aenvironment, bool Aeditname) {
    TvxPMEnvironmentPropertyForm dialog(m_form);
    dialog.setEnvironment(Aenvironment, Aeditname);
    // The result is kept because it is needed twice: on OK the values are taken over first, and
    // finishEnvironment then runs in either case and is told true when the dialog was not
    // confirmed.
    const bool ok = dialog.exec() == DIALOG_OK;
    if (ok)
        dialog.makeEnvironment();
    dialog.finishEnvironment(!ok);
    // A renamed node shows its new name in the tree at once.
    m_tree->update();
    m_form->refreshMap();
}

void TvxPMSelectionCommands::editPicture(TvxPMPictureAbstract& Apicture) {
    // Opened from the selection, which only a project has.
    TvxPMPicPropertyForm dialog(m_form, *mapProject());
    dialog.setParameters(Apicture);
    // Invalidating the sectors is tied to OK, so a cancelled dialog leaves them as they are.
    if (dialog.exec() == DIALOG_OK) {
        dialog.makeParameters();
        m_form->invalidateSectors();
    }
}

void TvxPMSelectionCommands::editVertex(TvxPMVertexAbstract& Avertex) {
    TvxPMProject* current = mapProject();
    TvxPMVertexPropertyForm dialog(m_form, current != nullptr ? &current->getSectors() : nullptr);
    dialog.setParameters(Avertex);
    if (dialog.exec() != DIALOG_OK)
        return;
    // Null for a vertex that was not imported, which then has nothing to reload.
    auto* imported = dynamic_cast<TvxPMVertexImportAbstract*>(&Avertex);
    if ((dialog.actions() & VERTEX_ACTION_OUTLINES) != 0 && imported) {
        TWriteGuard guard(*imported);
        imported->reload();
    }
    // The actions are bit flags, and any one of them makes the sectors outdated, not just the
    // outlines flag tested above. Confirming without a flag set changes nothing here.
    if (dialog.actions() > 0)
        m_form->invalidateSectors();
}

void TvxPMSelectionCommands::editArea(TvxPMObject* Aobject) {
    // Set by whichever of the two dialogs is confirmed. It stays false for a null object or
    // another kind of area, so the refresh at the end is skipped.
    bool ok = false;
    if (auto* rectangle = dynamic_cast<TvxPMAreaRectangle*>(Aobject)) {
        TvxPMRectanglePropertyForm dialog(m_form, mapProject());
        dialog.setParameters(*rectangle);
        ok = dialog.exec() == DIALOG_OK;
        if (ok)
            dialog.makeParameters(*rectangle);
    } else if (auto* outline = dynamic_cast<TvxPMAreaOutlineAbstract*>(Aobject)) {
        TvxPMOutlinePropertyForm dialog(m_form, mapProject());
        dialog.setParameters(*outline);
        ok = dialog.exec() == DIALOG_OK;
        if (ok)
            dialog.makeParameters();
    }
    if (ok) {
        m_tree->update();
        m_form->invalidateSectors();
    }
}

void TvxPMSelectionCommands::editTreesGroup(TvxPMTreesGroup& Agroup) {
    TvxPMTreesPropertyForm dialog(m_form);
    dialog.setTreesGroupParameter(Agroup);
    if (dialog.exec() == DIALOG_OK) {
        dialog.makeTreesGroupParameter(Agroup);
        {
            // The new parameters must be in the group before it is recalculated, and the block
            // drops the write lock before the painter is asked to update.
            TWriteGuard guard(Agroup);
            Agroup.calculate();
        }
        m_painter->updateview();
    }
    m_tree->update();
}

void TvxPMSelectionCommands::editTrees(TvxPMTreesAbstract& Asource) {
    // Null for a source that is not a forest. It is used unchecked below because editTreesDialog
    // returns true only when it was given a non-null poly.
    auto* poly = dynamic_cast<TvxPMTreesPolyAbstract*>(&Asource);
    if (editTreesDialog(Asource, poly)) {
        {
            TWriteGuard guard(*poly);
            poly->calculate();
        }
        // The forest's own trees are recalculated first, then the group that owns it brings its
        // active trees up to date. Each object is locked by itself, one after the other.
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(poly->getOwner())) {
            TWriteGuard guard(*group);
            group->calcTreesActive(0);
        }
        m_painter->updateview();
    }
    m_tree->update();
}

// Shows the dialog that fits the source and applies its values on OK. The result does not tell
// whether the user confirmed but whether a forest has to be recalculated: it is false for single
// trees and tables even when their new values were taken over.
bool TvxPMSelectionCommands::editTreesDialog(TvxPMTreesAbstract& Asource, TvxPMTreesPolyAbstract* Apoly) {
    // Drawn sources, single trees and forests alike, share the dialog of a group's trees.
    if (dynamic_cast<TvxPMTreesConstruct*>(&Asource) || dynamic_cast<TvxPMTreesPolyConstruct*>(&Asource)) {
        TvxPMTreesPropertyForm dialog(m_form);
        dialog.setTreesParameter(Asource);
        if (dialog.exec() != DIALOG_OK)
            return false;
        dialog.makeTreesParameter(Asource);
        // Single drawn trees have no forest to recalculate, so confirming their dialog still gives
        // false.
        return Apoly != nullptr;
    }
    if (Apoly) {
        TvxPMTreesPropertyPolyForm dialog(m_form);
        dialog.setTreesPolyParameter(*Apoly);
        if (dialog.exec() != DIALOG_OK)
            return false;
        dialog.makeTreesPolyParameter(*Apoly);
        return true;
    }
    TvxPMTreesPropertyTableForm dialog(m_form);
    dialog.setTreesParameter(Asource);
    if (dialog.exec() == DIALOG_OK)
        dialog.makeTreesParameter(Asource);
    return false;
}

void TvxPMSelectionCommands::editBuildingsGroup(TvxPMBuildingsGroup& Agroup) {
    TvxPMBuildingsGrpPropertyForm dialog(m_form);
    dialog.setBuildingsGroupParameter(Agroup);
    if (dialog.exec() == DIALOG_OK) {
        dialog.makeBuildingsGroupParameter();
        m_tree->update();
    }
}

void TvxPMSelectionCommands::editBuildingsList(TvxPMObject* Aobject) {
    // Only this kind of list builds its buildings anew from changed parameters, under its write
    // lock and with a map update after it. Other lists just take over their values.
    if (auto* pol = dynamic_cast<TvxPMBuildingsPolyImportPOL*>(Aobject)) {
        TvxPMBuildingsPropertyPolyPOLForm dialog(m_form);
        dialog.setParameters(*pol);
        if (dialog.exec() == DIALOG_OK) {
            dialog.makeParameters(*pol);
            {
                TWriteGuard guard(*pol);
                pol->generate();
            }
            m_painter->updateview();
        }
    } else if (auto* list = dynamic_cast<TvxPMBuildingInterface*>(Aobject)) {
        TvxPMBuildingsGrpPropertyForm dialog(m_form);
        dialog.setBuildingsParameter(*list);
        if (dialog.exec() == DIALOG_OK)
            dialog.makeBuildingsParameter();
    }
    // Runs for both kinds of list and after a cancelled dialog as well.
    m_tree->update();
}

// A drawn building has a dialog; an imported one only shows itself.
void TvxPMSelectionCommands::editBuilding(TvxPMBuildingAbstract& Abuilding) {
    auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(Abuilding.getOwner());
    // A building whose owner is missing or of another class is treated like an imported one and
    // goes to the preview.
    if (list && list->isConstructed()) {
        TvxPMBuildingsGrpPropertyForm dialog(m_form);
        dialog.setBuildingParameter(Abuilding);
        if (dialog.exec() == DIALOG_OK)
            dialog.makeBuildingParameter();
        m_tree->update();
    } else {
        TvxPMPreviewForm preview(m_form, mapProject());
        preview.setBuilding(&Abuilding);
        preview.ShowModal();
    }
}

// Fills the preview according to the selected type and shows it once at the end. A type without a
// preview returns from the switch before the window is shown.
void TvxPMSelectionCommands::previewSelection() {
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    TvxPMPreviewForm preview(m_form, mapProject());
    // Buildings take a while to build: the status line and the log say so meanwhile.
    auto announceBuildings = [this] {
        const std::string text = resourceText(TEXT_MAIN_BUILDINGS_PREVIEW);
        m_form->frmStatusMessage(text, STATUS_ACTIVITY);
        m_log->addMessage(text);
    };
    bool clearStatus = true;
    switch (k) {
    case PT_PROJECT:
        preview.setModel();
        clearStatus = false;
        break;
    case PT_TREES:
        if (TvxPMTrees* list = trees(mapProject())) {
            // Groups are counted from 1, and inactive ones are left out. The read lock lasts for
            // the loop only, so it is not held while the modal window is open.
            TReadGuard guard(*list);
            for (int32_t i = 1; i <= list->getTreesGroupCount(); ++i)
                if (list->getTreesGroup(i)->active())
                    preview.setTreesGroup(list->getTreesGroup(i));
        }
        break;
    case PT_TREESGROUP:
        preview.setTreesGroup(dynamic_cast<TvxPMTreesGroup*>(object));
        break;
    case PT_TREESSOURCE:
        preview.setTrees(dynamic_cast<TvxPMTreesAbstract*>(object));
        break;
    case PT_BUILDINGS:
        // Said before the buildings are handed over, since that is where the time goes. The status
        // line is cleared again before the window opens, while the log entry remains.
        announceBuildings();
        if (TvxPMBuildings* list = buildings(mapProject()))
            preview.setBuildingsGroup(&list->getBuildings());
        break;
    case PT_BUILDINGSGROUP:
        announceBuildings();
        preview.setBuildingsGroup(dynamic_cast<TvxPMBuildingsGroup*>(object));
        break;
    case PT_BUILDINGSLIST:
        announceBuildings();
        preview.setBuildings(dynamic_cast<TvxPMBuildingsBuildings*>(object));
        break;
    case PT_BUILDING:
        preview.setBuilding(dynamic_cast<TvxPMBuildingAbstract*>(object));
        clearStatus = false;
        break;
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        preview.setEnvironment(dynamic_cast<TvxPMEnvironmentInterface*>(object));
        clearStatus = false;
        break;
    default:
        // Leaves without ShowModal, so no empty window appears.
        return;
    }
    if (clearStatus)
        m_form->frmStatusMessage("", STATUS_ACTIVITY);
    preview.ShowModal();
}

// Asks for a file and writes the selection to it. The commands are updated on every way out, also
// when there is no project, no selection or no export for the type.
void TvxPMSelectionCommands::exportSelection() {
    TvxPMProject* current = mapProject();
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    const TTreeViewEntry* entry = m_tree->selection().selected();
    if (!current || !entry) {
        m_form->updateCommands();
        return;
    }
    // The project's export is its generation.
    if (k == PT_PROJECT) {
        m_form->updateCommands();
        // Raises the generate command on the button bar and returns, so no file is asked for here.
        m_form->buttonsApp->event(CMD_GENERATE);
        return;
    }
    // The steps below depend on their order: no writer means no dialog, a cancelled dialog means
    // no writing, and only a writer that ran and returned false leads to the message.
    const TExport job = selectionExport(*current, k, object, entry->text);
    std::string filename;
    // A file that could not be written is said at once, not left for the user to find.
    if (job.write && chooseExportFile(m_form, job.proposed, job.extension, filename) && !job.write(filename))
        showMessageDialog(m_form, resourceText(TEXT_CONTRACT_WRITE_FAILED, {filename}), 1);
    m_form->updateCommands();
}

void TvxPMSelectionCommands::deleteSelection() {
    TvxPMProject* current = mapProject();
    const TTreeViewEntry* entry = m_tree->selection().selected();
    if (!current || !entry)
        return;
    // Both are read before the question is asked, so the object that gets deleted is the one that
    // was selected when the question came up.
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    if (!object || showMessageDialog(m_form, resourceText(TEXT_MAIN_ASK_DELETE, {entry->text}), 5) != mrYes)
        return;
    const TDeleted deleted = deleteObject(*current, k, *object);
    if (deleted == TDeleted::nothing)
        return;
    // The tree is brought in line with the project before the selection is synchronised and the
    // map redrawn from it. When the result was nothing, for example after a refused second
    // question, none of this runs.
    m_tree->update();
    if (deleted == TDeleted::sectors) {
        m_form->invalidateSectors();
    } else {
        m_form->syncSelection();
        m_painter->updateview();
    }
    m_form->updateCommands();
}

// Deletes the object from its owner under the owner's write lock and tells the caller what to
// refresh: sectors for pictures, vertices and areas, the map for trees, buildings and
// environments, nothing for other types. The casts to references throw when the class does not
// match the type code.
TvxPMSelectionCommands::TDeleted TvxPMSelectionCommands::deleteObject(TvxPMProject& Aproject, int32_t Atype,
                                                                      TvxPMObject& Aobject) {
    switch (Atype) {
    case PT_PICTURE:
        return deletePicture(Aproject, Aobject) ? TDeleted::sectors : TDeleted::map;
    case PT_VERTEX: {
        TvxPMVertices& list = Aproject.getVertices();
        // The position is looked up by id under the same write lock that covers the deletion, so
        // it still fits when it is used. Areas and tree groups follow the same pattern.
        TWriteGuard guard(list);
        list.deleteVertex(list.search(dynamic_cast<TvxPMVertexAbstract&>(Aobject).getId()));
        return TDeleted::sectors;
    }
    case PT_AREA: {
        TvxPMAreas& list = Aproject.getAreas();
        TWriteGuard guard(list);
        list.deleteArea(list.search(dynamic_cast<TvxPMAreaAbstract&>(Aobject).getId()));
        return TDeleted::sectors;
    }
    case PT_TREESGROUP:
        if (TvxPMTrees* list = trees(mapProject())) {
            TWriteGuard guard(*list);
            list->deleteTreesGroup(list->search(dynamic_cast<TvxPMTreesGroup&>(Aobject).getId()));
        }
        return TDeleted::map;
    case PT_TREESSOURCE:
        deleteTreesSource(Aobject);
        return TDeleted::map;
    case PT_BUILDINGSGROUP:
    case PT_BUILDINGSLIST: {
        auto& node = dynamic_cast<TvxPMBuildingInterface&>(Aobject);
        // The owner does the deleting and is the one locked, not the node itself. A node without a
        // group as its owner stays, yet the map is still refreshed.
        if (auto* holder = dynamic_cast<TvxPMBuildingsGroup*>(node.getOwner())) {
            TWriteGuard guard(*holder);
            holder->deleteBuildings(&node, true);
        }
        return TDeleted::map;
    }
    case PT_BUILDING: {
        auto& building = dynamic_cast<TvxPMBuildingInterface&>(Aobject);
        if (auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(building.getOwner())) {
            TWriteGuard guard(*list);
            list->deleteBuilding(&building);
        }
        return TDeleted::map;
    }
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        return deleteEnvironment(Aobject);
    default:
        return TDeleted::nothing;
    }
}

TvxPMSelectionCommands::TDeleted TvxPMSelectionCommands::deleteEnvironment(TvxPMObject& Aobject) {
    auto& node = dynamic_cast<TvxPMEnvironmentInterface&>(Aobject);
    // Null for a single environment, which skips the question below.
    auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(&node);
    TvxPMEnvironments* list = environments(mapProject());
    if (!list)
        return TDeleted::map;
    // A group that still holds entries takes them along: that is asked once more.
    if (group && group->getEnvironmentCount() > 0 &&
        showMessageDialog(m_form, resourceText(TEXT_MAIN_ASK_DELETE_FILLED_GROUP), 5) != mrYes)
        return TDeleted::nothing;
    // Taken only after the question has been answered, so the list is not locked while a dialog
    // waits for the user.
    TWriteGuard guard(*list);
    list->deleteEnvironment(&node);
    return TDeleted::map;
}

// Empties the selected container after a question but keeps the container itself. The top-level
// lists are reset and the groups are cleared, each through emptyUnderLock, which also marks the
// change.
void TvxPMSelectionCommands::emptySelectedContainer() {
    TvxPMProject* current = mapProject();
    if (!current)
        return;
    TvxPMProjectTreeSelection& selection = m_tree->selection();
    const std::string name = selection.selected() ? selection.selected()->text : std::string();
    if (showMessageDialog(m_form, resourceText(TEXT_MAIN_EMPTY_ASK, {name}), 5) != mrYes)
        return;
    // Becomes true for pictures, vertices and areas, whose removal makes the sectors outdated; for
    // the rest a map refresh is enough.
    bool sectors = false;
    switch (selection.activetype()) {
    case 2:
        emptyUnderLock(current->getPictures(), [current] { current->getPictures().reset(); });
        sectors = true;
        break;
    case 3:
        emptyUnderLock(current->getVertices(), [current] { current->getVertices().reset(); });
        sectors = true;
        break;
    case 4:
        emptyUnderLock(current->getAreas(), [current] { current->getAreas().reset(); });
        sectors = true;
        break;
    case 5:
        emptyUnderLock(current->getTrees(), [current] { current->getTrees().reset(); });
        break;
    case 6:
        emptyUnderLock(current->getBuildings(), [current] { current->getBuildings().reset(); });
        break;
    case 7: {
        auto* environments = dynamic_cast<TvxPMEnvironments*>(&current->getEnvironments());
        if (!environments)
            return;
        // The root group is locked and marked as changed here, not the environments list that
        // holds it.
        TvxPMEnvironmentGroup& root = environments->getRoot();
        emptyUnderLock(root, [&root] { root.reset(); });
        break;
    }
    case 51: {
        auto* group = dynamic_cast<TvxPMTreesGroup*>(selection.activeobject());
        // An object of another class ends the command before anything is emptied or refreshed; the
        // other two group cases do the same.
        if (!group)
            return;
        emptyUnderLock(*group, [group] { group->clear(); });
        break;
    }
    case 61: {
        auto* group = dynamic_cast<TvxPMBuildingsGroup*>(selection.activeobject());
        if (!group)
            return;
        emptyUnderLock(*group, [group] { group->clear(); });
        break;
    }
    case 71: {
        auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(selection.activeobject());
        if (!group)
            return;
        emptyUnderLock(*group, [group] { group->clear(); });
        break;
    }
    default:
        return;
    }
    m_tree->update();
    if (sectors)
        m_form->invalidateSectors();
    else
        m_form->refreshMap();
}

} // namespace vx
