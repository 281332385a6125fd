// The main window's commands on the object selected in the project tree: its property
// dialog, its preview, its export into a file and its deletion.

#include "app/forms/dialogs/UvxPMAreaPropertyForms.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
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
#include "project/UvxPMVertexImportAbstract.h"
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

// Goes through QString, so letters outside ASCII are lowered as well and UTF-8 characters of
// several bytes stay whole, which lowering byte by byte would not ensure.
std::string lowerCase(const std::string& Atext) {
    return QString::fromStdString(Atext).toLower().toStdString();
}

// The offset between sector coordinates and the coordinates of pictures and height points: the
// export of points adds it, the deletion of a picture subtracts it. A project without a zero
// yields a value-initialised pair. A project must be open, as project() is dereferenced unchecked.
TFloat2d projectZero() {
    const TFloat3d* zero = project()->getZero();
    return zero ? makeFloat2d(zero->x, zero->y) : TFloat2d{};
}

// Asks for the file of an export under the proposed name; false when the user cancelled the
// dialog or refused to replace an existing file.
bool chooseExportFile(QWidget* Aowner, const std::string& Aproposed, const std::string& Aextension,
                      std::string& Afilename) {
    // The operands run in this order for a reason: the question about replacing needs the name
    // that the file dialog puts into Afilename, and a cancelled dialog must not lead to that
    // question. The proposed name comes from an object or a tree node, so it is first turned into
    // a valid file name.
    return saveFileDialog(Aowner, makeValidFileName(Aproposed), "*." + Aextension, Aextension, Afilename,
                          true) &&
           confirmOverwrite(Aowner, Afilename);
}

// Resource files of buildings and land use drape their objects over the terrain that the last
// generation wrote, so its files are open while they are written.
bool writeOverTerrain(const std::function<bool()>& Awrite) {
    // Awrite has to run between initResources and deinitResources, and the grid is freed last. The
    // result is kept in a local so that a write returning false still gets the same closing steps
    // before the caller learns of it.
    TvxPMProjectResourceManager& resman = project()->getResman();
    resman.getWriter().initResources();
    const bool written = Awrite();
    resman.getWriter().deinitResources();
    resman.freeGrid();
    return written;
}

} // namespace

// Picks a dialog by the kind of the selected node, fills it from the object and takes its values
// over only after OK. Objects whose content depends on those values are then recalculated under a
// write guard, before the tree, the map or the sectors are refreshed. Without an open project
// nothing happens at all.
void TvxProjectMakerForm::editSelection() {
    TvxPMProject* current = project();
    if (!current)
        return;
    // Kind and object are read once, before a dialog opens. The kind chooses the case and the cast
    // inside it confirms the type; a null or unexpected object fails the cast, so no dialog opens
    // for it.
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    // Shared by the root of the environments and the nodes below it. The root passes false for
    // Aeditname, the nodes pass true.
    auto environmentDialog = [this](TvxPMEnvironmentInterface* Aenvironment, bool Aeditname) {
        TvxPMEnvironmentPropertyForm dialog(this);
        dialog.setEnvironment(Aenvironment, Aeditname);
        const bool ok = dialog.exec() == DIALOG_OK;
        if (ok)
            dialog.makeEnvironment();
        // Called after OK and after cancel alike, with the flag inverted: OK passes false, cancel
        // passes true. It has to follow makeEnvironment, which runs only after OK.
        dialog.finishEnvironment(!ok);
        // A renamed node shows its new name in the tree at once.
        m_tree->update();
        refreshMap();
    };
    switch (k) {
    case PT_ENVIRONMENTS:
        if (TvxPMEnvironments* list = environments())
            environmentDialog(&list->getRoot(), false);
        break;
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        if (auto* environment = dynamic_cast<TvxPMEnvironmentInterface*>(object))
            environmentDialog(environment, true);
        break;
    case PT_PICTURE:
        if (auto* picture = dynamic_cast<TvxPMPictureAbstract*>(object)) {
            TvxPMPicPropertyForm dialog(this);
            dialog.setParameters(*picture);
            if (dialog.exec() == DIALOG_OK) {
                dialog.makeParameters();
                invalidateSectors();
            }
        }
        break;
    case PT_VERTEX:
        if (auto* vertex = dynamic_cast<TvxPMVertexAbstract*>(object)) {
            TvxPMVertexPropertyForm dialog(this);
            dialog.setParameters(*vertex);
            if (dialog.exec() == DIALOG_OK) {
                // Null for height points that are not imported; these have nothing to reload,
                // whatever the dialog reports.
                auto* imported = dynamic_cast<TvxPMVertexImportAbstract*>(vertex);
                // This dialog reports what was done through actions() instead of a call that takes
                // values over. With the outlines bit set, an import is reloaded first and the
                // sectors are invalidated afterwards, so that they are rebuilt from the new
                // points. An OK with actions() at 0 leaves both as they are.
                if ((dialog.actions() & VERTEX_ACTION_OUTLINES) != 0 && imported) {
                    TWriteGuard guard(*imported);
                    imported->reload();
                }
                if (dialog.actions() > 0)
                    invalidateSectors();
            }
        }
        break;
    case PT_AREA: {
        // Set by whichever of the two dialogs ran, so both share the refresh below. An area that
        // is neither rectangle nor outline leaves it false and changes nothing.
        bool ok = false;
        // The rectangle is tried first: an object matching both casts gets the rectangle dialog.
        if (auto* rectangle = dynamic_cast<TvxPMAreaRectangle*>(object)) {
            TvxPMRectanglePropertyForm dialog(this);
            dialog.setParameters(*rectangle);
            ok = dialog.exec() == DIALOG_OK;
            if (ok)
                dialog.makeParameters(*rectangle);
        } else if (auto* outline = dynamic_cast<TvxPMAreaOutlineAbstract*>(object)) {
            TvxPMOutlinePropertyForm dialog(this);
            dialog.setParameters(*outline);
            ok = dialog.exec() == DIALOG_OK;
            if (ok)
                dialog.makeParameters();
        }
        if (ok) {
            m_tree->update();
            invalidateSectors();
        }
        break;
    }
    case PT_TREESGROUP:
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(object)) {
            TvxPMTreesPropertyForm dialog(this);
            dialog.setTreesGroupParameter(*group);
            if (dialog.exec() == DIALOG_OK) {
                dialog.makeTreesGroupParameter(*group);
                {
                    // The inner block ends the guard before the painter is updated, so the group
                    // is not held for writing during the refresh.
                    TWriteGuard guard(*group);
                    group->calculate();
                }
                m_painter->updateview();
            }
            m_tree->update();
        }
        break;
    case PT_TREESSOURCE:
        if (auto* source = dynamic_cast<TvxPMTreesAbstract*>(object)) {
            // Null when the source is not of the poly kind. It is kept beside source because it
            // decides both the dialog and whether anything is replanted.
            auto* poly = dynamic_cast<TvxPMTreesPolyAbstract*>(source);
            bool replant = false;
            // Constructed sources are tested before the general poly case, so a constructed poly
            // source gets this dialog and not the poly one. Whatever is left over goes to the
            // table dialog.
            if (dynamic_cast<TvxPMTreesConstruct*>(source) ||
                dynamic_cast<TvxPMTreesPolyConstruct*>(source)) {
                TvxPMTreesPropertyForm dialog(this);
                dialog.setTreesParameter(*source);
                if (dialog.exec() == DIALOG_OK) {
                    dialog.makeTreesParameter(*source);
                    // This dialog also serves constructed sources that are not poly; their
                    // parameters are stored, but there is nothing to recalculate.
                    replant = poly != nullptr;
                }
            } else if (poly) {
                TvxPMTreesPropertyPolyForm dialog(this);
                dialog.setTreesPolyParameter(*poly);
                if (dialog.exec() == DIALOG_OK) {
                    dialog.makeTreesPolyParameter(*poly);
                    replant = true;
                }
            } else {
                TvxPMTreesPropertyTableForm dialog(this);
                dialog.setTreesParameter(*source);
                if (dialog.exec() == DIALOG_OK)
                    dialog.makeTreesParameter(*source);
            }
            // replant is true only where poly was found non-null, so poly can be dereferenced here
            // without another test. Any new branch that sets the flag must keep to this.
            if (replant) {
                {
                    // The source is calculated first and the group after it, so the group works
                    // with the new trees. Each guard covers only its own object, and the first is
                    // released before the second is taken.
                    TWriteGuard guard(*poly);
                    poly->calculate();
                }
                if (auto* group = dynamic_cast<TvxPMTreesGroup*>(poly->getOwner())) {
                    TWriteGuard guard(*group);
                    group->calcTreesActive(0);
                }
                m_painter->updateview();
            }
            m_tree->update();
        }
        break;
    case PT_BUILDINGSGROUP:
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(object)) {
            TvxPMBuildingsGrpPropertyForm dialog(this);
            dialog.setBuildingsGroupParameter(*group);
            if (dialog.exec() == DIALOG_OK) {
                dialog.makeBuildingsGroupParameter();
                m_tree->update();
            }
        }
        break;
    case PT_BUILDINGSLIST:
        // The POL import is tried before the general building interface, since only its dialog is
        // followed by generate(). An object matching both casts must land here, or its new
        // parameters would be stored without being generated.
        if (auto* pol = dynamic_cast<TvxPMBuildingsPolyImportPOL*>(object)) {
            TvxPMBuildingsPropertyPolyPOLForm dialog(this);
            dialog.setParameters(*pol);
            if (dialog.exec() == DIALOG_OK) {
                dialog.makeParameters(*pol);
                {
                    TWriteGuard guard(*pol);
                    pol->generate();
                }
                m_painter->updateview();
            }
        } else if (auto* list = dynamic_cast<TvxPMBuildingInterface*>(object)) {
            TvxPMBuildingsGrpPropertyForm dialog(this);
            dialog.setBuildingsParameter(*list);
            if (dialog.exec() == DIALOG_OK)
                dialog.makeBuildingsParameter();
        }
        m_tree->update();
        break;
    case PT_BUILDING:
        if (auto* building = dynamic_cast<TvxPMBuildingAbstract*>(object)) {
            // The owner decides what editing means for a single building. In a constructed list
            // its properties can be changed; with any other owner, or none, the building is only
            // shown in the preview.
            auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(building->getOwner());
            if (list && list->isConstructed()) {
                TvxPMBuildingsGrpPropertyForm dialog(this);
                dialog.setBuildingParameter(*building);
                if (dialog.exec() == DIALOG_OK)
                    dialog.makeBuildingParameter();
                m_tree->update();
            } else {
                TvxPMPreviewForm preview(this);
                preview.setBuilding(building);
                preview.ShowModal();
            }
        }
        break;
    default:
        break;
    }
    // Reached after a cancelled dialog and for kinds without one too, so the edit mode is reset
    // whatever the outcome.
    resetEditMode();
    updateCommands();
}

// Hands the selected object to the preview form according to its kind and shows the form once at
// the end. Kinds without a preview leave through the default case, before the form is ever shown.
void TvxProjectMakerForm::previewSelection() {
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    TvxPMPreviewForm preview(this);
    // Buildings take a while to build: the status line and the log say so meanwhile.
    auto announceBuildings = [this] {
        const std::string text = resourceText(TEXT_MAIN_BUILDINGS_PREVIEW);
        frmStatusMessage(text, STATUS_ACTIVITY);
        m_log->addMessage(text);
    };
    // Cases that set this to false leave the status line untouched. The others clear it before the
    // preview opens, including the tree kinds, which announce nothing themselves.
    bool clearStatus = true;
    switch (k) {
    case PT_PROJECT:
        preview.setModel();
        clearStatus = false;
        break;
    case PT_TREES:
        if (TvxPMTrees* list = trees()) {
            TReadGuard guard(*list);
            // Groups count from 1: with three groups i runs through 1, 2 and 3. Each active group
            // is added by its own call, inactive ones are passed over, and the read guard ends
            // with the if block, before the modal preview opens.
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
        announceBuildings();
        if (TvxPMBuildings* list = buildings())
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
        return;
    }
    // Has to come before ShowModal, which returns only when the preview is closed; otherwise the
    // notice about the buildings would stay up all that time.
    if (clearStatus)
        frmStatusMessage("", STATUS_ACTIVITY);
    preview.ShowModal();
}

// The switch writes nothing. It only prepares a name, an extension and a function, and the file is
// chosen and written in one place after it. To make a further kind exportable, a case has to fill
// all three.
void TvxProjectMakerForm::exportSelection() {
    TvxPMProject* current = project();
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    const TTreeViewEntry* entry = m_tree->selection().selected();
    if (!current || !entry) {
        updateCommands();
        return;
    }
    // Each kind: the proposed name, the extension and what writes the file.
    std::string proposed;
    std::string extension;
    // Stays empty for kinds and objects that cannot be exported. The test at the end then skips
    // the file dialog as well.
    std::function<bool(const std::string&)> write;
    // Null when the selected object is not an environment. The name then comes from the tree
    // entry, and generate() is given the null pointer.
    auto* environment = dynamic_cast<TvxPMEnvironmentInterface*>(object);
    switch (k) {
    case PT_PROJECT:
        // The project has its own command for generating, which is triggered here instead of
        // choosing a file. As this case returns early, it updates the commands itself.
        updateCommands();
        buttonsApp->event(CMD_GENERATE);
        return;
    case PT_TREES:
    case PT_TREESGROUP:
        if (TvxPMTrees* list = trees()) {
            // Null when the selected object is not a group, as generate() is then called without
            // one. The file is named after the tree text in that case: an entry "Trees" proposes
            // "trees.xml".
            auto* group = dynamic_cast<TvxPMTreesGroup*>(object);
            proposed = group ? changeFileExt(group->name(), ".xml") : lowerCase(entry->text) + ".xml";
            extension = "xml";
            // The pointers are captured by value and used only before this method returns, so the
            // function must not be kept for later. The guard covers the whole list even when a
            // single group is exported.
            write = [list, group](const std::string& Afile) {
                TBusyCursor busy;
                TReadGuard guard(*list);
                return list->generate(Afile, group);
            };
        }
        break;
    case PT_TREESSOURCE:
        if (auto* source = dynamic_cast<TvxPMTreesAbstract*>(object)) {
            proposed = changeFileExt(source->getName(), ".xyht");
            extension = "xyht";
            write = [source](const std::string& Afile) {
                TBusyCursor busy;
                TReadGuard guard(*source);
                return source->save(Afile);
            };
        }
        break;
    case PT_BUILDINGS:
    case PT_BUILDINGSGROUP:
        if (TvxPMBuildings* list = buildings()) {
            auto* group = dynamic_cast<TvxPMBuildingsGroup*>(object);
            proposed = group ? changeFileExt(group->getName(), ".res") : lowerCase(entry->text) + ".res";
            extension = "res";
            write = [list, group](const std::string& Afile) {
                TBusyCursor busy;
                // The guard sits inside the inner function, so the list is taken after the terrain
                // files are opened and released before they are closed.
                return writeOverTerrain([&] {
                    TReadGuard guard(*list);
                    return list->generate(Afile, group);
                });
            };
        }
        break;
    case PT_ENVIRONMENTS:
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        if (TvxPMEnvironments* list = environments()) {
            // The extension is appended rather than exchanged, so a dot in the name survives:
            // "Zone.1" proposes "zone.1.res".
            proposed = lowerCase(environment ? environment->getName() : entry->text) + ".res";
            extension = "res";
            write = [list, environment](const std::string& Afile) {
                TBusyCursor busy;
                return writeOverTerrain([&] {
                    TReadGuard guard(*list);
                    return list->generate(Afile, environment);
                });
            };
        }
        break;
    case PT_VERTEX:
        if (auto* vertex = dynamic_cast<TvxPMVertexAbstract*>(object)) {
            proposed = changeFileExt(vertex->getName(), ".txt");
            extension = "txt";
            write = [current, vertex](const std::string& Afile) {
                TFloat2d gmin{};
                TFloat2d gmax{};
                {
                    // Only the extent is read under this guard. The block ends it before the
                    // points are saved, so the sectors are not held while the file is written.
                    TReadGuard guard(current->getSectors());
                    current->getSectors().getMinMax(gmin, gmax);
                }
                const TFloat2d zero = projectZero();
                // The extent of the sectors is moved by the project's zero before it limits the
                // points. With a zero of (1000, 2000), sectors from (0, 0) to (500, 500) export
                // the range from (1000, 2000) to (1500, 2500).
                gmin = makeFloat2d(gmin.x + zero.x, gmin.y + zero.y);
                gmax = makeFloat2d(gmax.x + zero.x, gmax.y + zero.y);
                TReadGuard guard(*vertex);
                return vertex->save(gmin, gmax, Afile);
            };
        }
        break;
    case PT_AREA:
        // Only outlines can be saved. For any other area write stays empty and the command ends
        // without a dialog.
        if (auto* outline = dynamic_cast<TvxPMAreaOutlineAbstract*>(object)) {
            proposed = changeFileExt(outline->getName(), ".txt");
            extension = "txt";
            write = [outline](const std::string& Afile) {
                TReadGuard guard(*outline);
                return outline->save(Afile);
            };
        }
        break;
    default:
        break;
    }
    // Filled by the file dialog. The condition below stops at the first part that fails: nothing
    // to write or a cancelled choice ends silently, and only a write that returned false brings up
    // the message.
    std::string filename;
    // A file that could not be written is said at once, not left for the user to find.
    if (write && chooseExportFile(this, proposed, extension, filename) && !write(filename))
        showMessageDialog(this, resourceText(TEXT_CONTRACT_WRITE_FAILED, {filename}), 1);
    updateCommands();
}

// Asks first, then has the container that holds the object remove it under a write guard, and
// finally refreshes what depended on it. In the cases below, a cast to a reference throws on an
// object of the wrong type, whereas a failed pointer cast skips the removal.
void TvxProjectMakerForm::deleteSelection() {
    TvxPMProject* current = project();
    const TTreeViewEntry* entry = m_tree->selection().selected();
    if (!current || !entry)
        return;
    const int32_t k = m_tree->selection().activetype();
    TvxPMObject* object = m_tree->selection().activeobject();
    if (!object || showMessageDialog(this, resourceText(TEXT_MAIN_ASK_DELETE, {entry->text}), 5) != mrYes)
        return;
    // Set by pictures, height points and areas, whose removal invalidates the sectors; it selects
    // the refresh at the end.
    bool sectors = false;
    switch (k) {
    case PT_PICTURE:
        if (TvxPMPictures* list = pictures()) {
            auto& picture = dynamic_cast<TvxPMPictureAbstract&>(*object);
            TFloat2d gmin{};
            TFloat2d gmax{};
            bool extent;
            {
                // The extent has to be read while the picture still exists, because it is needed
                // to find the previews that go with it.
                TReadGuard guard(picture);
                extent = picture.getMinmax(gmin, gmax);
            }
            // A picture without an extent is deleted all the same; only the removal of previews is
            // skipped.
            if (extent) {
                const TFloat2d zero = projectZero();
                TWriteGuard guard(current->getSectors());
                // The reverse of the shift in the export: the picture's extent is brought back to
                // sector coordinates. With a zero of (1000, 2000), a corner at (1200, 2300)
                // becomes (200, 300).
                current->getSectors().deletePreviews(makeFloat2d(gmin.x - zero.x, gmin.y - zero.y),
                                                     makeFloat2d(gmax.x - zero.x, gmax.y - zero.y), 1);
            }
            TWriteGuard guard(*list);
            // Deletion goes by position, so the id is looked up first. Search and deletion share
            // one write guard, as a change to the list between them could make the position point
            // to another picture.
            list->deletePicture(list->search(picture.getId()));
            sectors = true;
        }
        break;
    case PT_VERTEX: {
        TvxPMVertices& list = current->getVertices();
        TWriteGuard guard(list);
        list.deleteVertex(list.search(dynamic_cast<TvxPMVertexAbstract&>(*object).getId()));
        sectors = true;
        break;
    }
    case PT_AREA: {
        TvxPMAreas& list = current->getAreas();
        TWriteGuard guard(list);
        list.deleteArea(list.search(dynamic_cast<TvxPMAreaAbstract&>(*object).getId()));
        sectors = true;
        break;
    }
    case PT_TREESGROUP:
        if (TvxPMTrees* list = trees()) {
            TWriteGuard guard(*list);
            list->deleteTreesGroup(list->search(dynamic_cast<TvxPMTreesGroup&>(*object).getId()));
        }
        break;
    case PT_TREESSOURCE: {
        auto& source = dynamic_cast<TvxPMTreesAbstract&>(*object);
        auto* group = dynamic_cast<TvxPMTreesGroup*>(source.getOwner());
        TvxPMTrees* list = trees();
        // Without its group or the list the source cannot be located, so nothing is removed; the
        // refresh after the switch still runs.
        if (!group || !list)
            break;
        int32_t index;
        {
            // The position within the group is read under the group's own guard, which is released
            // before the list is taken for writing. deleteTrees needs two positions, that of the
            // group in the list and that of the source in the group.
            TReadGuard guard(*group);
            index = group->search(source.getId());
        }
        TWriteGuard guard(*list);
        list->deleteTrees(list->search(group->getId()), index);
        break;
    }
    case PT_BUILDINGSGROUP:
    case PT_BUILDINGSLIST: {
        auto& node = dynamic_cast<TvxPMBuildingInterface&>(*object);
        // Groups and lists are removed by the group that owns them. A node whose owner is not such
        // a group is left in place.
        if (auto* holder = dynamic_cast<TvxPMBuildingsGroup*>(node.getOwner())) {
            TWriteGuard guard(*holder);
            holder->deleteBuildings(&node, true);
        }
        break;
    }
    case PT_BUILDING: {
        auto& building = dynamic_cast<TvxPMBuildingInterface&>(*object);
        if (auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(building.getOwner())) {
            TWriteGuard guard(*list);
            list->deleteBuilding(&building);
        }
        break;
    }
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT: {
        auto& node = dynamic_cast<TvxPMEnvironmentInterface&>(*object);
        // Null for a single environment, which is therefore deleted without the second question.
        // That question comes before the write guard, so the list is not held while the user
        // decides, and a refusal returns with nothing changed.
        auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(&node);
        TvxPMEnvironments* list = environments();
        if (!list)
            break;
        // A group that still holds entries takes them along: that is asked once more.
        if (group && group->getEnvironmentCount() > 0 &&
            showMessageDialog(this, resourceText(TEXT_MAIN_ASK_DELETE_FILLED_GROUP), 5) != mrYes)
            return;
        TWriteGuard guard(*list);
        list->deleteEnvironment(&node);
        break;
    }
    default:
        return;
    }
    // The tree is updated first for every kind handled above. Then either the sectors are
    // invalidated, or the selection is synchronised and the painter updated directly.
    m_tree->update();
    if (sectors) {
        invalidateSectors();
    } else {
        syncSelection();
        m_painter->updateview();
    }
    updateCommands();
}

} // namespace vx
