/*
 * Keeps the entries of a tree control in step with the objects of a project, and carries checks
 * and drops on those entries back to the objects. An entry is tied to its object by type tag and
 * GUID: update reads the project's lists under their read locks, deletes entries whose GUID is
 * gone, and renames or appends the rest. In the other direction getObject turns an entry back into
 * its object with a fresh look-up, and check, move and movecheck build on that. The selection
 * object remembers type, object and entry of the selected row, and update renews it last, because
 * syncing may delete the selected entry.
 */
#include "app/forms/shell/UvxPMProjectTree.h"

#include "app/forms/shell/UvxPMProjectMembers.h"

#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "pictures/UvxPMPictureNew.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMSectors.h"
#include "project/UvxPMVertexImportAbstract.h"
#include "project/UvxPMVertices.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UPalette.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"
#include "ui/trees/UTreeViewScene.h"

#include <QApplication>

#include <unordered_set>
#include <vector>

namespace vx {

namespace {

// Symbol columns: buttons 0 to 2, the check box, buttons 3 and 4.
constexpr int32_t CHECKER_MASK = 8;
// 55 is 1 + 2 + 4 + 16 + 32, the five button columns; together with CHECKER_MASK it gives 63, all
// six columns. A column must not be in both masks.
constexpr int32_t BUTTONS_MASK = 55;
// These bits count buttons, not columns, so the check box is skipped: button 3 is 8 here, though
// its column 4 is 16 in BUTTONS_MASK.
constexpr int32_t BUTTON_2 = 1 << 2;
constexpr int32_t BUTTON_3 = 1 << 3;
constexpr int32_t BUTTON_4 = 1 << 4;
constexpr int32_t SYMBOL_SIZE = 16;
// Image pairs (on, off) of the six columns, and the image of an "into" drop target.
constexpr int32_t SYMBOL_IMAGES[] = {28, 28, 25, 25, 17, 17, 7, 9, 11, 11, 29, 29};
constexpr int32_t SYMBOL_HOT = 2;
// The bit of TTreeViewEntry::flags that holds the state of the check box.
constexpr int32_t ACTIVE_BIT = 1;

using TGuidSet = std::unordered_set<TGUID, TGuidHash>;

// How an entry of a type is made.
struct TEntryKind {
    // Ends up as the entry's tag, which branch look-ups match and which getObject, check and move
    // switch on.
    int32_t type;
    // Only folders can start expanded; makeEntry ignores both expanded flags for the others.
    bool folder;
    int32_t image;
    // Decides two things: whether the check box shows, and whether syncing writes the active bit
    // at all.
    bool checker;
    // The default set of buttons, which TItem::buttons can replace for a single object.
    int32_t buttons;
    bool expanded;
    TFontStyles style;
};

constexpr TEntryKind KIND_PROJECT{PT_PROJECT, true, 1, false, BUTTON_3, true, fsBold};
constexpr TEntryKind KIND_PICTURES{PT_PICTURES, true, 19, false, 0, true, 0};
constexpr TEntryKind KIND_PICTURE{PT_PICTURE, false, 4, true, BUTTON_4, false, 0};
constexpr TEntryKind KIND_VERTICES{PT_VERTICES, true, 18, false, 0, true, 0};
constexpr TEntryKind KIND_VERTEX{PT_VERTEX, false, 3, true, BUTTON_3 | BUTTON_4, false, 0};
constexpr TEntryKind KIND_AREAS{PT_AREAS, true, 20, false, 0, true, 0};
constexpr TEntryKind KIND_AREA{PT_AREA, false, 5, true, BUTTON_4, false, 0};
constexpr TEntryKind KIND_TREES{PT_TREES, true, 21, false, BUTTON_3, true, fsBold};
constexpr TEntryKind KIND_TREESGROUP{PT_TREESGROUP, true, 21, true, BUTTON_3 | BUTTON_4, true, 0};
// Sources of the drawn classes get button 2 in addition; updateTrees passes that set with the
// item.
constexpr TEntryKind KIND_TREESSOURCE{PT_TREESSOURCE, false, 6, true, BUTTON_3 | BUTTON_4, false, 0};
constexpr TEntryKind KIND_BUILDINGS{PT_BUILDINGS, true, 13, false, BUTTON_3, true, fsBold};
constexpr TEntryKind KIND_BUILDINGSGROUP{PT_BUILDINGSGROUP, true, 0, true, BUTTON_3 | BUTTON_4, true, 0};
// Not expanded by default, but syncBuildingsGroup asks for expansion, and for button 2, when the
// list is a drawn one.
constexpr TEntryKind KIND_BUILDINGSLIST{PT_BUILDINGSLIST, true, 13, true, BUTTON_4, false, 0};
constexpr TEntryKind KIND_BUILDING{PT_BUILDING, false, 12, false, BUTTON_4, false, 0};
// The only top branch with a check box. Its bit stands for the root group, and updateEnvironments
// sets it, since placeBranch writes no active bits.
constexpr TEntryKind KIND_ENVIRONMENTS{PT_ENVIRONMENTS, true, 27, true, BUTTON_3, true, fsBold};
constexpr TEntryKind KIND_ENVIRONMENTGROUP{PT_ENVIRONMENTGROUP, true, 27, true, BUTTON_3 | BUTTON_4, true, 0};
constexpr TEntryKind KIND_ENVIRONMENT{PT_ENVIRONMENT, false, 26, true, BUTTON_3 | BUTTON_4, false, 0};

// One object of a list as its entry shows it. Buttons, expansion and style count only when
// the entry is made; later the user's expansion stands.
struct TItem {
    TGUID id;
    std::string name;
    bool active = false;
    // -1 means the kind's own buttons; 0 would mean no buttons.
    int32_t buttons = -1;
    bool expanded = false;
    TFontStyles style = 0;
    // The row's text colour (TTreeViewEntry::color), kept up to date on every update.
    TColor color = -1;
};

using namespace projectmembers;

// Joins the defaults of the kind with the wishes of the item: buttons of the item replace those of
// the kind, styles are merged, and either side can ask for expansion. An outline area, for
// example, passes 8 | 16 = 24 and gets buttons 3 and 4, where the kind alone would give 16. The
// active bit is left to placeItem, which sets it for new and found entries alike.
std::unique_ptr<TTreeViewEntry> makeEntry(const TEntryKind& Akind, const TItem& Aitem) {
    auto entry =
        std::make_unique<TTreeViewEntry>(Akind.folder ? 0 : 1, Aitem.name, Aitem.id, Akind.type, nullptr);
    entry->imageindex = Akind.image;
    entry->visiblechecker = Akind.checker ? 1 : 0;
    entry->visiblebuttons = Aitem.buttons >= 0 ? Aitem.buttons : Akind.buttons;
    entry->expanded = Akind.folder && (Akind.expanded || Aitem.expanded);
    entry->style = Akind.style | Aitem.style;
    entry->color = Aitem.color;
    return entry;
}

// Changes just this one bit, so other flags of the entry survive.
void setActiveBit(TTreeViewEntry& Aentry, bool Aactive) {
    Aentry.flags = Aactive ? (Aentry.flags | ACTIVE_BIT) : (Aentry.flags & ~ACTIVE_BIT);
}

// The entry of Aitem below Aparent: found by GUID and given the current name, else made
// and appended; its check-box bit follows the object.
TTreeViewEntry& placeItem(TTreeViewEntry& Aparent, const TEntryKind& Akind, const TItem& Aitem) {
    // The GUID decides, not the name, so a renamed object keeps its entry and with it the user's
    // expansion and selection.
    TTreeViewEntry* entry = Aparent.search(Aitem.id, false);
    if (entry == nullptr)
        entry = Aparent.addChild(makeEntry(Akind, Aitem));
    else
        entry->text = Aitem.name;
    entry->color = Aitem.color;
    // Kinds without a check box keep their flags untouched, whatever Aitem.active says.
    if (Akind.checker)
        setActiveBit(*entry, Aitem.active);
    return *entry;
}

// The branch entry of a type among the children of Aparent, made when missing.
TTreeViewEntry& placeBranch(TTreeViewEntry& Aparent, const TEntryKind& Akind, const TGUID& Aid,
                            const std::string& Atext) {
    // Matched by tag, not by GUID, so a parent can hold one branch of each type. A branch found is
    // returned as it is: Aid and Atext count only when it is made.
    if (TTreeViewEntry* entry = Aparent.search(Akind.type, tveMatchTag, false))
        return *entry;
    return *Aparent.addChild(makeEntry(Akind, TItem{Aid, Atext}));
}

// The set that dropStale tests entries against, so that each test is one hash look-up and not a
// walk through the list.
TGuidSet idsOf(const std::vector<TItem>& Aitems) {
    TGuidSet ids;
    ids.reserve(Aitems.size());
    for (const TItem& item : Aitems)
        ids.insert(item.id);
    return ids;
}

// Reads the objects 1..Acount of a list, each under its read lock.
template <class TList, class F>
std::vector<TItem> readItems(int32_t Acount, const TList& Aget, const F& Aread) {
    std::vector<TItem> items;
    // Acount must not be negative, as the cast would turn it into a huge size. The caller holds
    // the list's lock, so that count and indices stay valid during the loop.
    items.reserve(static_cast<size_t>(Acount));
    for (int32_t i = 1; i <= Acount; ++i) {
        auto* object = Aget(i);
        // Gaps are skipped, so the result can be shorter than Acount and its positions need not
        // match the list's indices.
        if (object == nullptr)
            continue;
        // Held for one object at a time. Aread returns a TItem with its own copy of the name, so
        // the items can be used after the lock is gone.
        TReadGuard guard(*object);
        items.push_back(Aread(*object));
    }
    return items;
}

// Reads the extent of an object under its read lock. A null object, such as the result of a failed
// cast, counts as having no extent, so callers can pass dynamic_cast results straight in.
template <class T>
bool extentOf(T* Aobject, TFloat2d& gmin, TFloat2d& gmax) {
    if (Aobject == nullptr)
        return false;
    // Read into locals first, so that gmin and gmax keep the caller's values when the object has
    // no extent.
    TFloat2d a{}, b{};
    bool has = false;
    {
        TReadGuard guard(*Aobject);
        // The classes spell this method in two ways; the one that T has is chosen at compile time,
        // and the other branch is not instantiated.
        if constexpr (requires { Aobject->getMinmax(a, b); })
            has = Aobject->getMinmax(a, b);
        else
            has = Aobject->getMinMax(a, b);
    }
    if (has) {
        gmin = a;
        gmax = b;
    }
    return has;
}

} // namespace

VX_REGISTER_ABSTRACT_CLASS(TvxPMProjectTreeSelection, TObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMProjectTree, TObject)

bool TvxPMProjectTreeSelection::setSelection(TTreeViewEntry* Atve) {
    // Stores the new selection in any case and tells whether type, object or entry differs from
    // before. The object is looked up again from the entry, so a different object behind the same
    // entry counts as a change too. A null entry gives type -1 and a null object, which clears the
    // selection.
    const int32_t type = m_tree.getType(Atve);
    TvxPMObject* object = m_tree.getObject(Atve);
    const bool changed = type != m_type || object != m_object || Atve != m_selected;
    m_type = type;
    m_object = object;
    m_selected = Atve;
    return changed;
}

// The selection object gets this tree because it asks it for the type and object of an entry. It
// starts without a selection; update or a call of setSelection fills it.
TvxPMProjectTree::TvxPMProjectTree(TTreeViewOwn& Atv, TvxPMProject* Aproject)
    : m_tv(Atv), m_project(Aproject), m_selection(std::make_unique<TvxPMProjectTreeSelection>(*this)) {
    m_tv.DragEnableMode = TTreeViewOwnDragEnableMode::tvoDragEnableModeEnabled;
    m_tv.Checker = CHECKER_MASK;
    m_tv.Buttons = BUTTONS_MASK;
    // The image set is chosen by the colour scheme at this moment; nothing in this class exchanges
    // it later.
    addSymbol(m_tv.images(), schemeDark ? "B_BUTTONSPV" : "B_BUTTONSPVL", SYMBOL_SIZE, false);
    m_tv.initSymbols(0);
    // Column c uses the elements 2c and 2c + 1. The check box is column 3, so its images are
    // elements 6 and 7, that is 7 for on and 9 for off. A new column needs its pair here and its
    // bit in one of the masks.
    m_tv.symbolsindex().assign(std::begin(SYMBOL_IMAGES), std::end(SYMBOL_IMAGES));
    m_tv.symbolindexhot = SYMBOL_HOT;
}

TvxPMProjectTree::~TvxPMProjectTree() = default;

void TvxPMProjectTree::reset() {
    m_tv.reset();
    m_tv.resetSelected(nullptr, false, false, false);
    // Cleared together with the entries, since both pointers would otherwise refer to things that
    // may no longer exist.
    m_selection->m_object = nullptr;
    m_selection->m_selected = nullptr;
}

// Accepts null, so that deleteBranch can pass on the result of a search that found nothing.
// Deleting goes through the control and not through the parent entry, which would leave the
// control with a selected entry that is gone.
void TvxPMProjectTree::deleteEntry(TTreeViewEntry* Aentry) {
    if (Aentry != nullptr)
        m_tv.deleteChild(Aentry, false);
}

void TvxPMProjectTree::deleteBranch(TTreeViewEntry& Aparent, int32_t Atype) {
    deleteEntry(Aparent.search(Atype, tveMatchTag, false));
}

namespace {

// Deletes the children of Abranch whose GUID Aids lacks, through the control so that it
// forgets them as selected or hot entries.
void dropStale(TTreeViewOwn& Atv, TTreeViewEntry& Abranch, const TGuidSet& Aids) {
    // Collected first and deleted afterwards, because deleting during the loop would shift the
    // child indices and skip entries.
    std::vector<TTreeViewEntry*> stale;
    for (int32_t i = 0; i < Abranch.childCount(); ++i)
        if (!Aids.contains(Abranch.child(i)->tagid()))
            stale.push_back(Abranch.child(i));
    for (TTreeViewEntry* entry : stale)
        Atv.deleteChild(entry, false);
}

// Brings the children of Abranch in line with Aitems: stale ones go, known ones are refreshed, new
// ones are appended. It keeps Abranch itself even when Aitems is empty, which is what separates it
// from syncList.
void syncChildren(TTreeViewOwn& Atv, TTreeViewEntry& Abranch, const TEntryKind& Akind,
                  const std::vector<TItem>& Aitems) {
    // Entries keep the list's order (drops move both alike), so usually every child is the
    // object at its place, and only objects added since follow: then no child is stale and
    // no look-up is needed for them.
    const size_t children = static_cast<size_t>(Abranch.childCount());
    // The length of the common start of both lists. With children A, B, C and items A, C, D it is
    // 1: B is then dropped as stale, A is refreshed in place, C is found by its GUID and D is
    // appended.
    size_t same = 0;
    while (same < children && same < Aitems.size() &&
           Abranch.child(static_cast<int32_t>(same))->tagid() == Aitems[same].id)
        ++same;
    // When every child matched, none can be stale, and building the GUID set is saved.
    if (same < children)
        dropStale(Atv, Abranch, idsOf(Aitems));
    for (size_t i = 0; i < Aitems.size(); ++i) {
        // Deleting stale children cannot move these entries, because the first ones all matched
        // and deletions happen only behind them.
        if (i < same) {
            TTreeViewEntry& entry = *Abranch.child(static_cast<int32_t>(i));
            entry.text = Aitems[i].name;
            if (Akind.checker)
                setActiveBit(entry, Aitems[i].active);
        } else {
            placeItem(Abranch, Akind, Aitems[i]);
        }
    }
}

// The list pattern: a missing branch is made, a list without objects loses its branch,
// entries of objects gone are deleted, new ones appended, the others renamed.
void syncList(TTreeViewOwn& Atv, TTreeViewEntry& Aparent, const TEntryKind& Abranch, const TGUID& AbranchId,
              const std::string& Atext, const TEntryKind& Aitem, const std::vector<TItem>& Aitems) {
    if (Aitems.empty()) {
        // Deleting the branch takes its children with it, so they need no syncing of their own.
        if (TTreeViewEntry* entry = Aparent.search(Abranch.type, tveMatchTag, false))
            Atv.deleteChild(entry, false);
        return;
    }
    syncChildren(Atv, placeBranch(Aparent, Abranch, AbranchId, Atext), Aitem, Aitems);
}

} // namespace

void TvxPMProjectTree::updateProjectBranches(TTreeViewEntry& Aroot) {
    TvxPMProject* p = m_project;
    if (p == nullptr)
        return;
    // Made before the lists are read because their branches need a parent; it is taken away again
    // at the end if none of them stayed.
    TTreeViewEntry& entry = placeBranch(Aroot, KIND_PROJECT, PT_PROJECT_ID, resourceText(TEXT_TREE_PROJECT));
    if (TvxPMPictures* list = pictures(m_project)) {
        // The list is locked first and each object after it inside readItems. Code that locks both
        // must keep this order, or two threads could wait for each other.
        TReadGuard guard(*list);
        const auto items = readItems(
            list->getPictureCount(), [list](int32_t i) { return list->getPicture(i); },
            [](TvxPMPictureAbstract& Aobject) {
                return TItem{Aobject.getId(), Aobject.getName(), Aobject.getActive()};
            });
        syncList(m_tv, entry, KIND_PICTURES, list->getId(), resourceText(TEXT_TREE_PICTURES), KIND_PICTURE,
                 items);
    }
    {
        // The block ends the lock on this list before the areas are locked, so the lists are never
        // held together here.
        TvxPMVertices& list = p->getVertices();
        TReadGuard guard(list);
        const auto items = readItems(
            list.getVertexCount(), [&list](int32_t i) { return list.getVertex(i); },
            [](TvxPMVertexAbstract& Aobject) {
                TItem item{Aobject.getId(), Aobject.getName(), Aobject.getActive()};
                // The source is there, but its points are not: the user sees which one.
                if (const auto* import = dynamic_cast<const TvxPMVertexImportAbstract*>(&Aobject);
                    import != nullptr && import->getReadCode() > 0)
                    item.color = TREE_UNREADABLE_COLOR;
                return item;
            });
        syncList(m_tv, entry, KIND_VERTICES, list.getId(), resourceText(TEXT_TREE_VERTICES), KIND_VERTEX,
                 items);
    }
    {
        TvxPMAreas& list = p->getAreas();
        TReadGuard guard(list);
        const auto items = readItems(
            list.getAreasCount(), [&list](int32_t i) { return list.getArea(i); },
            [](TvxPMAreaAbstract& Aobject) {
                // Outline areas get button 3 on top of the button 4 that every area has.
                const bool outline = dynamic_cast<TvxPMAreaOutlineAbstract*>(&Aobject) != nullptr;
                return TItem{Aobject.getId(), Aobject.getName(), Aobject.getActive(),
                             outline ? BUTTON_3 | BUTTON_4 : BUTTON_4};
            });
        syncList(m_tv, entry, KIND_AREAS, list.getId(), resourceText(TEXT_TREE_AREAS), KIND_AREA, items);
    }
    // The project entry shows exactly while one of its lists holds objects.
    if (!entry.hasChildren())
        deleteEntry(&entry);
}

void TvxPMProjectTree::updateTrees(TTreeViewEntry& Aroot) {
    TvxPMTrees* list = trees(m_project);
    if (list == nullptr)
        return;
    TReadGuard guard(*list);
    // Without groups the whole branch goes; this has to be decided before placeBranch, which would
    // make it again.
    if (list->getTreesGroupCount() == 0) {
        deleteBranch(Aroot, PT_TREES);
        return;
    }
    TTreeViewEntry& branch = placeBranch(Aroot, KIND_TREES, list->getId(), resourceText(TEXT_TREE_TREES));
    // Groups are synced by hand and not with syncChildren, because each group's entry is needed
    // afterwards to hang its sources below it. Stale groups go first, and their sources go with
    // them.
    TGuidSet ids;
    for (int32_t i = 1; i <= list->getTreesGroupCount(); ++i)
        ids.insert(list->getTreesGroup(i)->getId());
    dropStale(m_tv, branch, ids);
    for (int32_t i = 1; i <= list->getTreesGroupCount(); ++i) {
        TvxPMTreesGroup& group = *list->getTreesGroup(i);
        // Held while the sources are read, which gives the lock order list, group, source.
        TReadGuard groupGuard(group);
        TTreeViewEntry& entry =
            placeItem(branch, KIND_TREESGROUP, TItem{group.getId(), group.name(), group.active()});
        const auto sources = readItems(
            group.getTreesCount(), [&group](int32_t k) { return group.getTrees(k); },
            [](TvxPMTreesAbstract& Aobject) {
                // Either of these two classes adds button 2: 4 | 8 | 16 = 28 in place of 24.
                const bool drawn = dynamic_cast<TvxPMTreesConstruct*>(&Aobject) != nullptr ||
                                   dynamic_cast<TvxPMTreesPolyConstruct*>(&Aobject) != nullptr;
                return TItem{Aobject.getId(), Aobject.getName(), Aobject.active(),
                             drawn ? BUTTON_2 | BUTTON_3 | BUTTON_4 : BUTTON_3 | BUTTON_4};
            });
        // Not syncList, since a group without sources keeps its entry and loses only the children.
        syncChildren(m_tv, entry, KIND_TREESSOURCE, sources);
    }
}

namespace {

// The entries below Aentry made from the children of Agroup, whose read lock the caller holds.
void syncBuildingsGroup(TTreeViewOwn& Atv, TTreeViewEntry& Aentry, TvxPMBuildingsGroup& Agroup) {
    // Works down the hierarchy: the children of this group are synced, then each child that is a
    // group is handled by a call for its own entry. Children that are neither a group nor a list
    // get no entry.
    TGuidSet ids;
    for (int32_t i = 1; i <= Agroup.getBuildingsCount(); ++i)
        ids.insert(Agroup.getBuildings(i)->getId());
    dropStale(Atv, Aentry, ids);
    for (int32_t i = 1; i <= Agroup.getBuildingsCount(); ++i) {
        TvxPMBuildingInterface& child = *Agroup.getBuildings(i);
        // Taken before the recursive call, which expects its group to be locked already. Locks
        // therefore pile up from the root downwards, one for each level.
        TReadGuard guard(child);
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(&child)) {
            TTreeViewEntry& entry = placeItem(Aentry, KIND_BUILDINGSGROUP,
                                              TItem{child.getId(), child.getName(), child.getActive()});
            syncBuildingsGroup(Atv, entry, *group);
        } else if (auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(&child)) {
            // A drawn list gets button 2 and starts expanded. Its buildings are given the same
            // buttons, 4 | 16 = 20, and those of other lists just 16.
            const bool drawn = dynamic_cast<TvxPMBuildingsPolyConstruct*>(list) != nullptr;
            const int32_t buttons = drawn ? BUTTON_2 | BUTTON_4 : BUTTON_4;
            TTreeViewEntry& entry =
                placeItem(Aentry, KIND_BUILDINGSLIST,
                          TItem{child.getId(), child.getName(), child.getActive(), buttons, drawn});
            const auto items = readItems(
                list->getBuildingCount(), [list](int32_t k) { return list->getBuilding(k); },
                [buttons](TvxPMBuildingInterface& Aobject) {
                    // The active state is a plain false because KIND_BUILDING has no check box and
                    // the value is not written to the entry.
                    return TItem{Aobject.getId(), Aobject.getName(), false, buttons};
                });
            syncChildren(Atv, entry, KIND_BUILDING, items);
        }
    }
}

// The entries below Aentry made from the children of Agroup, whose read lock the caller holds.
void syncEnvironmentGroup(TTreeViewOwn& Atv, TTreeViewEntry& Aentry, TvxPMEnvironmentGroupAbstract& Agroup,
                          const TvxPMEnvironments& Aenvironments) {
    TGuidSet ids;
    for (int32_t i = 1; i <= Agroup.getEnvironmentCount(); ++i)
        ids.insert(Agroup.getEnvironment(i)->getId());
    dropStale(Atv, Aentry, ids);
    for (int32_t i = 1; i <= Agroup.getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface& child = *Agroup.getEnvironment(i);
        TReadGuard guard(child);
        // Null for a single environment. The result chooses the kind of the entry and whether
        // there is a level below to sync.
        auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(&child);
        TItem item{child.getId(), child.getName(), child.getActive()};
        // Entries that the environments refuse to delete are set in italics, at the moment the
        // entry is made.
        item.style = Aenvironments.canDelete(child) ? 0 : fsItalic;
        TTreeViewEntry& entry = placeItem(Aentry, group ? KIND_ENVIRONMENTGROUP : KIND_ENVIRONMENT, item);
        if (group != nullptr)
            syncEnvironmentGroup(Atv, entry, *group, Aenvironments);
    }
}

} // namespace

void TvxPMProjectTree::updateBuildings(TTreeViewEntry& Aroot) {
    TvxPMBuildings* list = buildings(m_project);
    if (list == nullptr)
        return;
    TReadGuard guard(*list);
    if (!list->hasData()) {
        deleteBranch(Aroot, PT_BUILDINGS);
        return;
    }
    // The root group has no entry of its own: its children hang directly below the branch, which
    // takes its name from the root group but its GUID from the list.
    TvxPMBuildingsGroup& root = list->getBuildings();
    TReadGuard rootGuard(root);
    TTreeViewEntry& branch = placeBranch(Aroot, KIND_BUILDINGS, list->getId(), root.getName());
    syncBuildingsGroup(m_tv, branch, root);
}

void TvxPMProjectTree::updateEnvironments(TTreeViewEntry& Aroot) {
    TvxPMEnvironments* list = environments(m_project);
    if (list == nullptr)
        return;
    TReadGuard guard(*list);
    TvxPMEnvironmentGroup& root = list->getRoot();
    // syncEnvironmentGroup expects its group to be locked, so the root is locked here, after the
    // list that owns it.
    TReadGuard rootGuard(root);
    if (root.getEnvironmentCount() == 0) {
        deleteBranch(Aroot, PT_ENVIRONMENTS);
        return;
    }
    TTreeViewEntry& branch =
        placeBranch(Aroot, KIND_ENVIRONMENTS, list->getId(), resourceText(TEXT_TREE_ENVIRONMENTS));
    // placeBranch sets no check box, so the bit is copied here on each update. It mirrors the root
    // group, the same object that check changes for this branch.
    setActiveBit(branch, root.getActive());
    syncEnvironmentGroup(m_tv, branch, root, *list);
}

void TvxPMProjectTree::update() {
    // Call this after changes to the project: the entries and the stored selection follow the
    // objects only here. It takes read locks on the lists and their objects, so the caller should
    // not hold write locks on them.
    TTreeViewEntry& root = *m_tv.root();
    updateProjectBranches(root);
    updateTrees(root);
    updateBuildings(root);
    updateEnvironments(root);
    // The control has forgotten a selected entry that was deleted.
    TTreeViewEntry* selected = m_tv.selected();
    // setSelection looks the object up again even if the entry is the same, so the stored pointer
    // is fresh after each update. The control is told only when something changed.
    if (m_selection->setSelection(selected))
        m_tv.resetSelected(selected, false, true, false);
    m_tv.update();
}

void TvxPMProjectTree::loadState(TXMLTag& Axmltag) {
    // Flags and STATE_NAME must stay the same as in saveState, or a saved state would not be found
    // or understood.
    TTreeViewOwnHelper helper(tvhId | tvhFolderExpanded, true);
    helper.loadParameter(m_tv, &Axmltag, STATE_NAME, tvhId);
    m_tv.update();
}

void TvxPMProjectTree::saveState(TXMLTag& Axmltag) {
    TTreeViewOwnHelper helper(tvhId | tvhFolderExpanded, true);
    helper.save(m_tv, &Axmltag, STATE_NAME);
}

bool TvxPMProjectTree::search(const std::string& Atext) {
    TTreeViewEntry* found = m_tv.root()->search(Atext, m_tv.selected());
    // The root is only the parent of the branches and stands for no object, so finding it counts
    // as finding nothing.
    if (found == nullptr || found == m_tv.root())
        return false;
    m_tv.resetSelected(found, false, true, false);
    m_tv.showSelected(false);
    return true;
}

int32_t TvxPMProjectTree::getType(const TTreeViewEntry* Atve) const {
    // -1 belongs to no entry type, so callers that switch on the result fall through to their
    // default case.
    return Atve != nullptr ? Atve->tag : -1;
}

TvxPMObject* TvxPMProjectTree::getObject(const TTreeViewEntry* Atve) const {
    if (Atve == nullptr)
        return nullptr;
    // Looks the object up by GUID at each call, so an entry whose object has gone does not lead to
    // an old pointer. The list's lock covers only the look-up and is released on return; check and
    // extentOf therefore lock the object itself before they use it.
    const TGUID& id = Atve->tagid();
    TvxPMProject* p = m_project;
    if (p == nullptr)
        return nullptr;
    switch (Atve->tag) {
    case PT_PICTURE:
        if (TvxPMPictures* list = pictures(m_project)) {
            TReadGuard guard(*list);
            return list->getPicture(list->search(id));
        }
        return nullptr;
    case PT_VERTEX: {
        TReadGuard guard(p->getVertices());
        return p->getVertices().getVertex(p->getVertices().search(id));
    }
    case PT_AREA: {
        TReadGuard guard(p->getAreas());
        return p->getAreas().getArea(p->getAreas().search(id));
    }
    case PT_TREESGROUP:
        if (TvxPMTrees* list = trees(m_project)) {
            TReadGuard guard(*list);
            return list->getTreesGroup(list->search(id));
        }
        return nullptr;
    case PT_BUILDINGSGROUP:
    case PT_BUILDINGSLIST:
        // Groups and lists can be nested, yet they are looked up from the top by GUID and not by
        // way of the parent entry.
        if (TvxPMBuildings* list = buildings(m_project)) {
            TReadGuard guard(*list);
            return list->search(id);
        }
        return nullptr;
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        if (TvxPMEnvironments* list = environments(m_project)) {
            TReadGuard guard(*list);
            return list->search(id);
        }
        return nullptr;
    case PT_TREESSOURCE:
        // A source is known only to its group, so the parent entry is resolved first by a call of
        // this same method. A missing parent gives null, the cast passes it on, and the result is
        // null.
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(getObject(Atve->owner()))) {
            TReadGuard guard(*group);
            return group->getTrees(group->search(id));
        }
        return nullptr;
    case PT_BUILDING:
        if (auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(getObject(Atve->owner()))) {
            TReadGuard guard(*list);
            return list->search(id);
        }
        return nullptr;
    // Branch entries stand for whole lists and end here with null. This is why check and
    // getSelectedMinMax treat PT_ENVIRONMENTS by its type.
    default:
        return nullptr;
    }
}

bool TvxPMProjectTree::movecheck(const TTreeViewEntry* Aentryfrom, const TTreeViewEntry* Aentryto,
                                 int32_t Adragentrymode) const {
    if (Aentryfrom == nullptr || Aentryto == nullptr)
        return false;
    const int32_t to = getType(Aentryto);
    switch (getType(Aentryfrom)) {
    case PT_PICTURE:
    case PT_VERTEX:
    case PT_AREA:
    case PT_TREESGROUP:
    case PT_TREESSOURCE:
        // These objects only change places among siblings: a drop into an entry is refused, and so
        // is one below another parent. Siblings here share one type, so the target's type needs no
        // test. A tree source, for example, cannot be dragged into a different group.
        return (Adragentrymode == PT_DROP_BEFORE || Adragentrymode == PT_DROP_AFTER) &&
               Aentryfrom->owner() == Aentryto->owner();
    case PT_BUILDINGSGROUP:
    case PT_BUILDINGSLIST:
    case PT_BUILDING: {
        TvxPMBuildings* list = buildings(m_project);
        // The target's type is tested first, so the buildings are asked only about their own
        // kinds. The branch entry itself is no target, as getObject has no object for it.
        if (list == nullptr || (to != PT_BUILDINGSGROUP && to != PT_BUILDINGSLIST && to != PT_BUILDING))
            return false;
        return list->moveBuildingsCheck(getObject(Aentryfrom), getObject(Aentryto), Adragentrymode);
    }
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT: {
        TvxPMEnvironments* list = environments(m_project);
        if (list == nullptr || (to != PT_ENVIRONMENTGROUP && to != PT_ENVIRONMENT))
            return false;
        auto* from = dynamic_cast<TvxPMEnvironmentInterface*>(getObject(Aentryfrom));
        auto* target = dynamic_cast<TvxPMEnvironmentInterface*>(getObject(Aentryto));
        // The environments decide about nesting and the drop mode; a failed cast on either side is
        // a refusal.
        return from != nullptr && target != nullptr &&
               list->moveEnvironmentCheck(from, target, Adragentrymode);
    }
    default:
        return false;
    }
}

void TvxPMProjectTree::move(const TTreeViewEntry* Aentryfrom, const TTreeViewEntry* Aentryto,
                            int32_t Adragentrymode) {
    // Moves the objects only and leaves the entries alone. The drop is not tested again here, so
    // movecheck must have allowed it: the case for tree sources, for one, works on the group of
    // the dragged entry and takes for granted that the target is in it.
    TvxPMObject* from = getObject(Aentryfrom);
    TvxPMObject* to = getObject(Aentryto);
    TvxPMProject* p = m_project;
    if (from == nullptr || to == nullptr || p == nullptr)
        return;
    switch (getType(Aentryfrom)) {
    case PT_PICTURE: {
        auto* source = dynamic_cast<TvxPMPictureAbstract*>(from);
        auto* target = dynamic_cast<TvxPMPictureAbstract*>(to);
        if (TvxPMPictures* list = pictures(m_project);
            list != nullptr && source != nullptr && target != nullptr) {
            list->movePicture(*source, *target, Adragentrymode);
            // Moving and checking a picture both end with this call, after the change to the
            // picture itself.
            dropPicturePreviews(*p, *source);
        }
        break;
    }
    case PT_VERTEX: {
        auto* source = dynamic_cast<TvxPMVertexAbstract*>(from);
        auto* target = dynamic_cast<TvxPMVertexAbstract*>(to);
        if (source != nullptr && target != nullptr)
            p->getVertices().moveVertex(*source, *target, Adragentrymode);
        break;
    }
    case PT_AREA:
        p->getAreas().moveArea(dynamic_cast<TvxPMAreaAbstract*>(from), dynamic_cast<TvxPMAreaAbstract*>(to),
                               Adragentrymode);
        break;
    case PT_TREESGROUP:
        if (TvxPMTrees* list = trees(m_project))
            list->moveTreesGroup(dynamic_cast<TvxPMTreesGroup*>(from), dynamic_cast<TvxPMTreesGroup*>(to),
                                 Adragentrymode);
        break;
    case PT_TREESSOURCE:
        // The order of sources is kept by their group, so the move goes to the group found through
        // the parent entry.
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(getObject(Aentryfrom->owner())))
            group->moveTrees(dynamic_cast<TvxPMTreesAbstract*>(from), dynamic_cast<TvxPMTreesAbstract*>(to),
                             Adragentrymode);
        break;
    case PT_BUILDINGSGROUP:
    case PT_BUILDINGSLIST:
        if (TvxPMBuildings* list = buildings(m_project))
            list->moveBuildings(dynamic_cast<TvxPMBuildingInterface*>(from),
                                dynamic_cast<TvxPMBuildingInterface*>(to), Adragentrymode);
        break;
    case PT_BUILDING:
        // Single buildings are moved by the list that holds them, while groups and lists in the
        // case above are moved by the top object.
        if (auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(getObject(Aentryfrom->owner())))
            list->moveBuilding(dynamic_cast<TvxPMBuildingInterface*>(from),
                               dynamic_cast<TvxPMBuildingInterface*>(to), Adragentrymode);
        break;
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT: {
        TvxPMEnvironments* list = environments(m_project);
        auto* source = dynamic_cast<TvxPMEnvironmentInterface*>(from);
        auto* target = dynamic_cast<TvxPMEnvironmentInterface*>(to);
        if (list == nullptr || source == nullptr || target == nullptr)
            break;
        // moveEnvironment reports through this flag; unless it is set, the move is finished
        // without a reload.
        bool needReload = false;
        list->moveEnvironment(source, target, Adragentrymode, needReload);
        if (!needReload)
            break;
        // Qt keeps override cursors on a stack, so this call needs exactly one
        // restoreOverrideCursor, and no exit may be added between the two.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            // reload changes the object, hence the write lock, which the inner block releases
            // before the cursor is restored. An environment that is neither a group nor an
            // imported one has nothing to reload.
            TWriteGuard guard(*source);
            if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(source))
                group->reload();
            else if (auto* imported = dynamic_cast<TvxPMEnvironmentImportAbstract*>(source))
                imported->reload();
        }
        QApplication::restoreOverrideCursor();
        break;
    }
    default:
        break;
    }
}

void TvxPMProjectTree::check(TTreeViewEntry* Atve, bool Acheck, bool Arecursive) {
    if (Atve == nullptr)
        return;
    // Everything below is set first and the entry itself last. Entries without an object are
    // passed through as well, so checking the trees branch recursively reaches all its groups and
    // sources although the branch itself has no state.
    if (Arecursive)
        for (int32_t i = 0; i < Atve->childCount(); ++i)
            check(Atve->child(i), Acheck, true);
    const int32_t type = getType(Atve);
    // Must come before getObject, which returns null for this branch and would end the call. The
    // state belongs to the root group.
    if (type == PT_ENVIRONMENTS) {
        if (TvxPMEnvironments* list = environments(m_project)) {
            TWriteGuard guard(list->getRoot());
            list->getRoot().setActive(Acheck);
        }
        return;
    }
    TvxPMObject* object = getObject(Atve);
    if (object == nullptr)
        return;
    // Takes the cast result of each case, whatever its class, and ignores null. The write lock
    // ends with the call, so no object is still locked when the code after it runs.
    const auto setActive = [Acheck](auto* Aobject) {
        if (Aobject != nullptr) {
            TWriteGuard guard(*Aobject);
            Aobject->setActive(Acheck);
        }
    };
    switch (type) {
    case PT_PICTURE:
        if (auto* picture = dynamic_cast<TvxPMPictureAbstract*>(object)) {
            setActive(picture);
            // An object of the tree is one the project holds, so there is a project.
            dropPicturePreviews(*m_project, *picture);
        }
        break;
    case PT_VERTEX:
        setActive(dynamic_cast<TvxPMVertexAbstract*>(object));
        break;
    case PT_AREA:
        setActive(dynamic_cast<TvxPMAreaAbstract*>(object));
        break;
    case PT_TREESGROUP:
        setActive(dynamic_cast<TvxPMTreesGroup*>(object));
        break;
    case PT_BUILDINGSGROUP:
    case PT_BUILDINGSLIST:
        setActive(dynamic_cast<TvxPMBuildingInterface*>(object));
        break;
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        setActive(dynamic_cast<TvxPMEnvironmentInterface*>(object));
        break;
    case PT_TREESSOURCE: {
        auto* source = dynamic_cast<TvxPMTreesAbstract*>(object);
        // The source's lock is released again before the group's is taken below. Syncing locks the
        // group first and then the source, so holding the source while waiting for the group could
        // block both threads.
        setActive(source);
        if (auto* group = dynamic_cast<TvxPMTreesGroup*>(getObject(Atve->owner()))) {
            TWriteGuard guard(*group);
            // Has to follow the change of the source, so that the group works from the new state.
            group->calcTreesActive(0);
        }
        break;
    }
    // Single buildings end here, in keeping with their entries, which have no check box.
    default:
        break;
    }
}

bool TvxPMProjectTree::getSelectedMinMax(TFloat2d& gmin, TFloat2d& gmax) const {
    // Uses the stored selection and not the control's, so it answers for the entry last passed to
    // setSelection. When the result is false, gmin and gmax are unchanged.
    TvxPMObject* object = m_selection->m_object;
    switch (m_selection->m_type) {
    case PT_ENVIRONMENTS: {
        TvxPMEnvironments* list = environments(m_project);
        // The branch has no stored object, so the extent is that of the root group, which covers
        // the case of the whole environments tree.
        return list != nullptr && extentOf(&list->getRoot(), gmin, gmax);
    }
    case PT_PICTURE:
        return extentOf(dynamic_cast<TvxPMPictureAbstract*>(object), gmin, gmax);
    case PT_VERTEX:
        return extentOf(dynamic_cast<TvxPMVertexAbstract*>(object), gmin, gmax);
    case PT_AREA:
        return extentOf(dynamic_cast<TvxPMAreaAbstract*>(object), gmin, gmax);
    case PT_TREESGROUP:
        return extentOf(dynamic_cast<TvxPMTreesGroup*>(object), gmin, gmax);
    case PT_TREESSOURCE:
        return extentOf(dynamic_cast<TvxPMTreesAbstract*>(object), gmin, gmax);
    case PT_BUILDINGSGROUP:
    case PT_BUILDINGSLIST:
        return extentOf(dynamic_cast<TvxPMBuildingInterface*>(object), gmin, gmax);
    case PT_ENVIRONMENTGROUP:
    case PT_ENVIRONMENT:
        return extentOf(dynamic_cast<TvxPMEnvironmentInterface*>(object), gmin, gmax);
    case PT_BUILDING: {
        // The list's lock first, then the building's, as everywhere else.
        auto* building = dynamic_cast<TvxPMBuildingInterface*>(object);
        // Without an owner there is no list to lock first, so the building is treated as having no
        // extent.
        if (building == nullptr || building->getOwner() == nullptr)
            return false;
        TReadGuard guard(*building->getOwner());
        return extentOf(building, gmin, gmax);
    }
    default:
        return false;
    }
}

} // namespace vx
