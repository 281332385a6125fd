/*
 * Connects the project tree widget to the tree model, the map painter and the main form. Widget
 * callbacks land in the frmPV handlers, which change the tree first and then choose between a
 * redraw, a map refresh and an invalidation of the sectors by the type of the entry. The context
 * menu is a chain of its own: the selected entry's type decides which command numbers are offered,
 * and the number picked is decoded again as either a branch switch or an export. Exports ask for
 * the file name before taking the read lock under which they write.
 */
#include "app/forms/shell/UvxPMTreeEvents.h"

#include "app/forms/map/UvxPMPainterControl.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/shell/UvxPMMapModes.h"
#include "app/forms/shell/UvxPMProjectTree.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"
#include "buildings_trees/forms/UvxPMBuildingsMetaForm.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UTrustee.h"
#include "environments/import/UvxPMEnvironmentGroupImport.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "project/UvxPMVertexAbstract.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QCursor>

#include <algorithm>

namespace vx {

namespace {

// Commands of the context menu.
constexpr int32_t CTX_CLOSE = 0;
constexpr int32_t CTX_SAVE_POINTS = 1;
constexpr int32_t CTX_TREE_LAYER = 2;
constexpr int32_t CTX_SAVE_GROUP_POLYGONS = 3;
constexpr int32_t CTX_SAVE_SOURCE_POLYGONS = 4;
constexpr int32_t CTX_SAVE_LIST_POLYGONS = 6;
constexpr int32_t CTX_LINK_ENVIRONMENT = 7;
constexpr int32_t CTX_SAVE_IMPORT_POLYGONS = 9;
constexpr int32_t CTX_SAVE_ATTRIBUTES = 10;
constexpr int32_t CTX_SAVE_ENVIRONMENT = 11;
// Switching a branch on is 100 + n (n = 0 to 4, 12, 13); off is 200 + n.
constexpr int32_t CTX_SWITCH_ON = 100;
constexpr int32_t CTX_SWITCH_OFF = 200;
// A branch number missing here is ignored by switchBranch even if the menu offers it. Numbers must
// stay below 100, because an "on" command has to remain under CTX_SWITCH_OFF: 13 gives 113 for on
// and 213 for off.
constexpr int32_t SWITCHED_BRANCHES[] = {0, 1, 2, 3, 4, 12, 13};

// Images of the main symbol set.
constexpr int32_t IMAGE_ON = 75;
constexpr int32_t IMAGE_OFF = 22;
constexpr int32_t IMAGE_SAVE = 4;
constexpr int32_t IMAGE_LINK = 37;
constexpr int32_t IMAGE_CLOSE = 40;

// Commands the small buttons fire on the bars.
constexpr int32_t CMD_TREE_EXPORT = 23;

// Entries whose active flag takes part in the sectors' extent.
bool sectorType(int32_t Atype) {
    // Whole branches and single entries both count here. Any type not listed makes frmPVCheck
    // redraw the view instead of invalidating the sectors.
    switch (Atype) {
    case PT_PICTURES:
    case PT_VERTICES:
    case PT_AREAS:
    case PT_PICTURE:
    case PT_VERTEX:
    case PT_AREA:
        return true;
    default:
        return false;
    }
}

// Asks for the file an export writes, proposing Aname with the extension; false when the
// dialog was cancelled or an existing file is not to be replaced.
bool exportFile(QWidget* Aowner, const std::string& Aname, const std::string& Aextension,
                std::string& Afilename) {
    // The overwrite question is asked only after the dialog was accepted. With "layer" and "res"
    // the dialog proposes "layer.res" and filters on "*.res".
    return saveFileDialog(Aowner, Aname + "." + Aextension, "*." + Aextension, Aextension, Afilename, true) &&
           confirmOverwrite(Aowner, Afilename);
}

// Asks for the file and writes it with Awrite under Aobject's read lock.
template <class T, class F>
void exportUnderLock(QWidget* Aowner, T& Aobject, const std::string& Aname, const std::string& Aextension,
                     const F& Awrite) {
    // The dialog runs before the lock is taken, so threads that want to write to the object are
    // not held up while the user decides. The lock then lasts until Awrite returns.
    std::string filename;
    if (!exportFile(Aowner, Aname, Aextension, filename))
        return;
    TBusyCursor busy;
    TReadGuard guard(Aobject);
    Awrite(Aobject, filename);
}

// Finds the name to propose for an export by trying one class after another, since the name is
// read through different classes and not through TvxPMObject; the first cast that fits wins. The
// read lock covers only this lookup and is gone before a caller opens its dialog. Other classes
// give an empty name.
std::string nameOf(TvxPMObject& Aobject) {
    TReadGuard guard(Aobject);
    if (auto* vertex = dynamic_cast<TvxPMVertexAbstract*>(&Aobject))
        return vertex->getName();
    if (auto* group = dynamic_cast<TvxPMTreesGroup*>(&Aobject))
        return group->name();
    if (auto* trees = dynamic_cast<TvxPMTreesAbstract*>(&Aobject))
        return trees->getName();
    if (auto* buildings = dynamic_cast<TvxPMBuildingInterface*>(&Aobject))
        return buildings->getName();
    if (auto* environment = dynamic_cast<TvxPMEnvironmentInterface*>(&Aobject))
        return environment->getName();
    return {};
}

// May be null, so both callers test the result before they use it.
TvxPMProject* project() {
    return mapProject();
}

} // namespace

// Only the addresses are kept and nothing is owned, so the form, tree, painter and map modes must
// outlive this object. The widget does not call back until connectTreeEvents has run.
TvxPMTreeEvents::TvxPMTreeEvents(TvxProjectMakerForm& Aform, TvxPMProjectTree& Atree,
                                 TvxPMPainterControl& Apainter, TvxPMMapModes& Amap)
    : m_form(&Aform), m_tree(&Atree), m_painter(&Apainter), m_map(&Amap) {}

// Each handler captures this, so the object must stay alive for as long as the widget can fire
// events. A drag uses two of them: OnDragEnableCheck answers whether a drop is allowed, and
// OnDraged carries it out.
void TvxPMTreeEvents::connectTreeEvents() {
    m_form->TVPV->OnChanged = [this](QObject*) { frmPVChange(); };
    m_form->TVPV->OnCheckClick = [this](QObject*, TTreeViewEntry* Aentry, int32_t) { frmPVCheck(Aentry); };
    m_form->TVPV->OnDragEnableCheck = [this](QObject*, QObject*, TObject* Aentryfrom,
                                             TTreeViewEntry* Aentryto, int32_t Amode) {
        return frmPVDragCheck(Aentryfrom, Aentryto, Amode);
    };
    m_form->TVPV->OnDraged = [this](QObject*, QObject*, TObject* Aentryfrom, TTreeViewEntry* Aentryto,
                                    int32_t Amode) { frmPVMoved(Aentryfrom, Aentryto, Amode); };
    m_form->TVPV->OnButtonClick = [this](QObject*, TTreeViewEntry*, int32_t Abutton) {
        frmPVButton(Abutton);
    };
    m_form->TVPV->OnRightClick = [this](QObject* Asender) { frmPVContextMenu(Asender); };
    m_form->TVPV->OnDblClick = [this](QObject* Asender) { m_form->frmActions(Asender); };
}

// Settles the edit mode after a selection change. Example: in building mode, selecting type 611 or
// 6111 calls resetEditMode, while selecting type 511 switches to navigation. The commands are
// updated last, when the mode is final.
void TvxPMTreeEvents::frmPVChange() {
    m_form->syncSelection();
    // Drawing goes on in a newly selected source of the same kind; any other selection leaves
    // the mode, except deleting, which works on whatever is picked next.
    const int32_t mode = m_map->getEditMode();
    switch (m_tree->selection().activetype()) {
    case 511:
        if (mode == MAP_MODE_TREES || mode == MAP_MODE_FOREST)
            m_map->resetEditMode();
        else
            m_map->setEditMode(MAP_MODE_NAVIGATE);
        break;
    case 611:
    case 6111:
        if (mode == MAP_MODE_BUILDING)
            m_map->resetEditMode();
        else
            m_map->setEditMode(MAP_MODE_NAVIGATE);
        break;
    default:
        if (mode != MAP_MODE_DELETE)
            m_map->setEditMode(MAP_MODE_NAVIGATE);
        break;
    }
    m_form->updateCommands();
}

// Runs for a click on a check box and also at the end of switchBranch. The new state is taken from
// bit 0 of the entry's flags, so that bit must already be set or cleared when this is called.
void TvxPMTreeEvents::frmPVCheck(TTreeViewEntry* Aentry) {
    if (Aentry == nullptr)
        return;
    m_tree->check(Aentry, (Aentry->flags & 1) != 0, false);
    // Types that shape the sectors' extent take this path and return early, so neither updateview
    // nor updateCommands is called from here for them.
    if (sectorType(m_tree->getType(Aentry))) {
        m_form->invalidateSectors();
        return;
    }
    m_painter->updateview();
    m_form->updateCommands();
}

bool TvxPMTreeEvents::frmPVDragCheck(TObject* Aentryfrom, TTreeViewEntry* Aentryto, int32_t Adragentrymode) {
    // The cast gives null when the dragged object is not a tree entry, and movecheck then receives
    // that null as its source.
    return m_tree->movecheck(dynamic_cast<TTreeViewEntry*>(Aentryfrom), Aentryto, Adragentrymode);
}

// Moves the entry in the tree first and then refreshes only what its type affects. A dragged
// object that is not a tree entry is dropped without any change, and types without a case get the
// move alone.
void TvxPMTreeEvents::frmPVMoved(TObject* Aentryfrom, TTreeViewEntry* Aentryto, int32_t Adragentrymode) {
    auto* from = dynamic_cast<TTreeViewEntry*>(Aentryfrom);
    if (from == nullptr)
        return;
    m_tree->move(from, Aentryto, Adragentrymode);
    switch (m_tree->getType(from)) {
    case PT_PICTURE:
        m_painter->updateview();
        m_form->updateCommands();
        break;
    case PT_AREA:
        m_form->invalidateSectors();
        break;
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        m_tree->update();
        m_form->refreshMap();
        break;
    case PT_TREESSOURCE:
        // The group counts the trees of its active sources in their new order.
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(m_tree->getObject(from->owner()))) {
            // The owner was looked up after the move, so this is the group the entry now sits in.
            // Counting needs the write lock, and the block ends before updateview, so the redraw
            // does not run with the lock held.
            TWriteGuard guard(*group);
            group->calcTreesActive(0);
        }
        m_painter->updateview();
        m_form->updateCommands();
        break;
    default:
        break;
    }
}

void TvxPMTreeEvents::frmPVButton(int32_t Abutton) {
    switch (Abutton) {
    case 2:
        // The button is pressed from code only while it is enabled. It is shown as down before its
        // event fires, so a handler that reads the button finds it pressed.
        if (m_form->buttons->tryIsEnable(CMD_CONSTRUCT)) {
            m_form->buttons->trySetDown(CMD_CONSTRUCT, true);
            m_form->buttons->event(CMD_CONSTRUCT);
        }
        break;
    case 3:
        m_form->buttonspv->event(CMD_TREE_EXPORT);
        break;
    case 4: {
        // Zooms the map to the selection. Without a project, or when the selection has no extent,
        // the view stays as it is.
        TFloat2d gmin{}, gmax{};
        TvxPMProject* current = project();
        if (current == nullptr || !m_tree->getSelectedMinMax(gmin, gmax))
            break;
        // The painter works relative to the project's zero point, so the offset is taken off both
        // corners. With zero.x = 500000, a selection from 500100 to 500300 becomes 100 to 300.
        const TFloat3d& zero = *current->getZero();
        m_painter->setRect(makeFloat2d(gmin.x - zero.x, gmin.y - zero.y),
                           makeFloat2d(gmax.x - zero.x, gmax.y - zero.y));
        m_painter->updateview();
        m_form->updateCommands();
        break;
    }
    default:
        break;
    }
}

// Builds the menu for the type of the active selection and returns null when that type offers no
// command. Entries that depend on the object's class are guarded by a cast, which also fails for a
// null object, so such an entry is then left out.
std::unique_ptr<TPopup> TvxPMTreeEvents::createContextMenu() {
    auto menu = std::make_unique<TPopup>(m_form);
    const auto add = [&menu](int32_t Acommand, int32_t Atext, int32_t Aimage) {
        menu->addCommand(resourceText(Atext), Acommand, Aimage, 0, true);
    };
    // Adds the pair of commands that switchBranch decodes: branch 12 becomes 112 for on and 212
    // for off.
    const auto onOff = [&add](int32_t Abranch, int32_t AtextOn, int32_t AtextOff) {
        add(CTX_SWITCH_ON + Abranch, AtextOn, IMAGE_ON);
        add(CTX_SWITCH_OFF + Abranch, AtextOff, IMAGE_OFF);
    };
    TvxPMObject* object = m_tree->selection().activeobject();
    switch (m_tree->selection().activetype()) {
    case PT_PICTURES:
        onOff(0, TEXT_TREEMENU_PICTURES_ON, TEXT_TREEMENU_PICTURES_OFF);
        break;
    case PT_VERTICES:
        onOff(1, TEXT_TREEMENU_VERTICES_ON, TEXT_TREEMENU_VERTICES_OFF);
        break;
    case PT_TREES:
        add(CTX_TREE_LAYER, TEXT_TREEMENU_TREE_LAYER, IMAGE_SAVE);
        break;
    case PT_ENVIRONMENTS:
        onOff(12, TEXT_TREEMENU_ENVIRONMENTS_ON, TEXT_TREEMENU_ENVIRONMENTS_OFF);
        break;
    case PT_VERTEX:
        add(CTX_SAVE_POINTS, TEXT_TREEMENU_SAVE_POINTS, IMAGE_SAVE);
        break;
    case PT_TREESGROUP:
        onOff(2, TEXT_TREEMENU_TREES_ON, TEXT_TREEMENU_TREES_OFF);
        menu->addSpace();
        add(CTX_SAVE_GROUP_POLYGONS, TEXT_TREEMENU_SAVE_POLYGONS, IMAGE_SAVE);
        break;
    case PT_TREESSOURCE:
        if (dynamic_cast<TvxPMTreesPolyAbstract*>(object) != nullptr)
            add(CTX_SAVE_SOURCE_POLYGONS, TEXT_TREEMENU_SAVE_POLYGONS, IMAGE_SAVE);
        break;
    case PT_BUILDINGSGROUP:
        onOff(3, TEXT_TREEMENU_BUILDINGS_ON, TEXT_TREEMENU_BUILDINGS_OFF);
        menu->addSpace();
        add(CTX_LINK_ENVIRONMENT, TEXT_TREEMENU_LINK_ENVIRONMENT, IMAGE_LINK);
        break;
    case PT_BUILDINGSLIST:
        onOff(4, TEXT_TREEMENU_LIST_ON, TEXT_TREEMENU_LIST_OFF);
        menu->addSpace();
        add(CTX_LINK_ENVIRONMENT, TEXT_TREEMENU_LINK_ENVIRONMENT, IMAGE_LINK);
        if (dynamic_cast<TvxPMBuildingsBuildings*>(object) != nullptr)
            add(CTX_SAVE_LIST_POLYGONS, TEXT_TREEMENU_SAVE_POLYGONS, IMAGE_SAVE);
        break;
    case PT_ENVIRONMENTGROUP:
        onOff(13, TEXT_TREEMENU_ENVIRONMENTS_ON, TEXT_TREEMENU_ENVIRONMENTS_OFF);
        if (dynamic_cast<TvxPMEnvironmentGroupImportAbstract*>(object) != nullptr) {
            menu->addSpace();
            add(CTX_SAVE_IMPORT_POLYGONS, TEXT_TREEMENU_SAVE_ENVIRONMENT, IMAGE_SAVE);
        }
        break;
    case PT_ENVIRONMENT:
        add(CTX_SAVE_ENVIRONMENT, TEXT_TREEMENU_SAVE_ENVIRONMENT, IMAGE_SAVE);
        add(CTX_SAVE_ATTRIBUTES, TEXT_TREEMENU_SAVE_ATTRIBUTES, IMAGE_SAVE);
        break;
    default:
        break;
    }
    // This test has to come before the close entry is added, because with that entry the menu
    // would always have content.
    if (menu->menu()->childcount() == 0)
        return nullptr;
    menu->addSpace();
    add(CTX_CLOSE, TEXT_TREEMENU_CLOSE, IMAGE_CLOSE);
    return menu;
}

void TvxPMTreeEvents::frmPVContextMenu(QObject* Asender) {
    if (Asender != m_form->TVPV)
        return;
    // The menu lives until the chosen command is done, since its pointer belongs to the if
    // statement. The commands are updated afterwards even when no menu was shown.
    if (std::unique_ptr<TPopup> menu = createContextMenu())
        doContextCommand(menu->popup(QCursor::pos()));
    m_form->updateCommands();
}

// Sorts a picked command into three groups: branch switches, commands with a method of their own,
// and plain exports. CTX_CLOSE falls through to exportObject, which has no case for it and does
// nothing.
void TvxPMTreeEvents::doContextCommand(int32_t Acommand) {
    TTreeViewEntry* entry = m_tree->selection().selected();
    TvxPMObject* object = m_tree->selection().activeobject();
    TvxPMProject* current = project();
    // The order of these tests matters. switchBranch does its work inside the condition and needs
    // an entry, so the null checks stand before it. It also runs ahead of the object test below,
    // which lets a branch without an object be switched.
    if (entry == nullptr || current == nullptr || switchBranch(Acommand, entry))
        return;
    // The tree layer is written from the project itself, so it is the one remaining command that
    // can go on without an object.
    if (object == nullptr && Acommand != CTX_TREE_LAYER)
        return;
    switch (Acommand) {
    case CTX_SAVE_POINTS:
        savePoints(object);
        break;
    case CTX_TREE_LAYER:
        saveTreeLayer(*current);
        break;
    case CTX_SAVE_LIST_POLYGONS:
        saveListPolygons(object);
        break;
    case CTX_LINK_ENVIRONMENT:
        linkEnvironment(object);
        break;
    default:
        exportObject(Acommand, object);
        break;
    }
}

bool TvxPMTreeEvents::switchBranch(int32_t Acommand, TTreeViewEntry* Aentry) {
    // Ordinary commands turn into numbers that are not in the list: command 7 gives -93 and is
    // refused. Command 204 gives branch 4, and being at or above 200 it means off.
    const int32_t branch = Acommand >= CTX_SWITCH_OFF ? Acommand - CTX_SWITCH_OFF : Acommand - CTX_SWITCH_ON;
    if (std::ranges::find(SWITCHED_BRANCHES, branch) == std::end(SWITCHED_BRANCHES))
        return false;
    // Afterwards frmPVCheck does the same follow-up as a click on the check box, so sectors or
    // view are refreshed according to the entry's type.
    m_tree->check(Aentry, Acommand < CTX_SWITCH_OFF, true);
    m_tree->update();
    frmPVCheck(Aentry);
    return true;
}

// Writes the points inside the project area when there is one, and otherwise those inside the
// source's own extent. If neither is available no file is written, even though a name was chosen.
void TvxPMTreeEvents::savePoints(TvxPMObject* Aobject) {
    auto* source = dynamic_cast<TvxPMVertexAbstract*>(Aobject);
    std::string filename;
    if (source == nullptr || !exportFile(m_form, nameOf(*source), "xyz", filename))
        return;
    TBusyCursor busy;
    // Without sectors every point of the source lies inside.
    TFloat2d gmin{}, gmax{};
    // The area is found before the source is locked. The short circuit below matters too:
    // getMinMax would replace the project area in gmin and gmax if it ran when sectors exist.
    const bool sectors = projectArea(gmin, gmax);
    TReadGuard guard(*source);
    if (sectors || source->getMinMax(gmin, gmax))
        source->save(gmin, gmax, filename);
}

void TvxPMTreeEvents::saveTreeLayer(TvxPMProject& Aproject) {
    auto* trees = dynamic_cast<TvxPMTrees*>(&Aproject.getTrees());
    std::string filename;
    if (trees == nullptr || !exportFile(m_form, "layer", "res", filename))
        return;
    TBusyCursor busy;
    TvxPMProjectResourceManager& resources = Aproject.getResman();
    // The lock is on the resource manager, not on the trees. It covers reading the info text and
    // lasts until the layer has been generated.
    TReadGuard guard(resources);
    trees->generateTreeLayer(filename, resources.getInfo() + " layer");
}

// Uses the same order as exportUnderLock, but the class that can write is looked up only after the
// file name is known.
void TvxPMTreeEvents::saveListPolygons(TvxPMObject* Aobject) {
    auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(Aobject);
    std::string filename;
    if (list == nullptr || !exportFile(m_form, nameOf(*list), "pol", filename))
        return;
    // Only lists of outlines have polygons to write.
    if (auto* poly = dynamic_cast<TvxPMBuildingsPoly*>(list)) {
        TBusyCursor busy;
        TReadGuard guard(*poly);
        poly->savePoly(filename);
    }
}

void TvxPMTreeEvents::linkEnvironment(TvxPMObject* Aobject) {
    if (auto* buildings = dynamic_cast<TvxPMBuildingInterface*>(Aobject)) {
        TvxPMBuildingsMetaForm form(m_form);
        // The link is generated after the dialog has closed, from the form object that is still in
        // scope. Any result other than DIALOG_OK leaves the buildings untouched.
        if (form.exec() == DIALOG_OK)
            form.generateEnvironmentLink(*buildings);
    }
}

// Casts the object to the class each command needs and hands it to exportUnderLock with the
// matching writer. If the class does not fit, nothing happens and no dialog opens. The lambdas
// receive the object already locked for reading, so they should only read from it.
void TvxPMTreeEvents::exportObject(int32_t Acommand, TvxPMObject* Aobject) {
    switch (Acommand) {
    case CTX_SAVE_GROUP_POLYGONS:
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(Aobject))
            exportUnderLock(
                m_form, *group, nameOf(*group), "pol",
                [](TvxPMTreesGroup& Agroup, const std::string& Afile) { Agroup.savePoly(Afile); });
        break;
    case CTX_SAVE_SOURCE_POLYGONS:
        if (auto* source = dynamic_cast<TvxPMTreesPolyAbstract*>(Aobject))
            exportUnderLock(
                m_form, *source, nameOf(*source), "pol",
                [](TvxPMTreesPolyAbstract& Asource, const std::string& Afile) { Asource.savePoly(Afile); });
        break;
    case CTX_SAVE_IMPORT_POLYGONS:
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupImportAbstract*>(Aobject))
            exportUnderLock(m_form, *group, nameOf(*group), "pol",
                            [](TvxPMEnvironmentGroupImportAbstract& Agroup, const std::string& Afile) {
                                Agroup.savePolygons(Afile);
                            });
        break;
    case CTX_SAVE_ATTRIBUTES:
        if (auto* environment = dynamic_cast<TvxPMEnvironmentAbstract*>(Aobject))
            exportUnderLock(m_form, *environment, nameOf(*environment), "csv",
                            [](TvxPMEnvironmentAbstract& Aenvironment, const std::string& Afile) {
                                // Writes the attribute fields of the environment's source as CSV,
                                // whereas CTX_SAVE_ENVIRONMENT writes the polygons of the same
                                // class of object.
                                Aenvironment.getSource().fields().writeCSV(Afile);
                            });
        break;
    case CTX_SAVE_ENVIRONMENT:
        if (auto* environment = dynamic_cast<TvxPMEnvironmentAbstract*>(Aobject))
            exportUnderLock(m_form, *environment, nameOf(*environment), "pol",
                            [](TvxPMEnvironmentAbstract& Aenvironment, const std::string& Afile) {
                                Aenvironment.savePolygons(Afile);
                            });
        break;
    default:
        break;
    }
}

} // namespace vx
