/*
 * Keeps the editor's tree of property groups in step with the project's list of groups. A group
 * entry stores its group's id and takes caption and check mark from the group, whereas folders
 * exist only in the tree. load reads the stored tree, and syncGroupEntries then drops entries
 * whose group is gone and appends groups without one; save writes back only after a change of the
 * structure. A selection in the view runs through select to selectGroup, which reports the group
 * being left before the one being entered. The list is read and changed under guards.
 */
#include "environments/forms/UvxPMEnvironmentPropertyGroupTree.h"

#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UMenuBarViewEntry.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"

#include <QCursor>

namespace vx {

namespace {

// Ids, folder captions and whether folders are open: group entries take the rest from
// their groups.
constexpr int32_t TREE_DATA = tvhId | tvhFolderName | tvhFolderExpanded;
// The drag mode for dropping into an entry; other modes are let through whatever the target is.
constexpr int32_t DRAG_INTO = 3;
constexpr int32_t MESSAGE_YES_NO = 5;
constexpr int32_t ANSWER_YES = 6;
// Menu images of the program's symbol set.
constexpr int32_t IMAGE_NEW_FOLDER = 3;
constexpr int32_t IMAGE_DELETE = 30;
constexpr int32_t IMAGE_ON = 26;
constexpr int32_t IMAGE_OFF = 25;
constexpr int32_t IMAGE_CANCEL = 40;

} // namespace

// The handlers below hold this, so the view must not call them once this object is gone; the
// destructor clears them.
TvxPMEnvironmentPropertyGroupTree::TvxPMEnvironmentPropertyGroupTree(QWidget* Aowner, TTreeViewOwn& Atree)
    : m_owner(Aowner), m_tv(Atree) {
    // The check box shows the same bit of the entry's flags that updateGroupEntry and check
    // translate to and from the group's active state.
    m_tv.Checker = PGTREE_CHECKED;
    m_tv.initSymbols(0);
    m_tv.root()->visiblechecker = 0;
    m_tv.root()->expanded = true;
    // The selection can be empty, so the methods here have to cope with a null selected().
    m_tv.AllowDeselect = true;
    m_tv.OnCheckerHint = [](QObject*, TTreeViewEntry*, int32_t Aelement) {
        return Aelement == 0 ? resourceText(TEXT_PGROUPS_CHECK_H) : std::string();
    };
    m_tv.OnChanged = [this](QObject*) { select(m_tv.selected()); };
    // Opening or closing a folder counts as a change, because TREE_DATA stores that state.
    m_tv.OnCollapseClick = [this](QObject*, TTreeViewEntry*) { setChanged(); };
    m_tv.OnDraged = [this](QObject*, QObject*, TObject*, TTreeViewEntry*, int32_t) { setChanged(); };
    // Only folders hold entries: a group entry never becomes a folder of its own.
    m_tv.OnDragEnableCheck = [this](QObject*, QObject* Asource, TObject*, TTreeViewEntry* Ato,
                                    int32_t Amode) {
        // Drags from other widgets are refused. For example, a group may be dropped beside another
        // group or into a folder, but not into another group.
        return Asource == &m_tv && (Amode != DRAG_INTO || Ato == nullptr || isFolder(Ato));
    };
}

TvxPMEnvironmentPropertyGroupTree::~TvxPMEnvironmentPropertyGroupTree() {
    m_tv.OnChanged = nullptr;
    m_tv.OnCollapseClick = nullptr;
    m_tv.OnDraged = nullptr;
    m_tv.OnDragEnableCheck = nullptr;
    m_tv.OnCheckerHint = nullptr;
}

// Looked up at each call and not cached; null when there are no project environments, which
// callers have to check.
TvxPMEnvironmentPropertyGroups* TvxPMEnvironmentPropertyGroupTree::groups() {
    TvxPMEnvironments* environments = projectEnvironments();
    return environments != nullptr ? &environments->getGroupProperties() : nullptr;
}

// The root is excluded explicitly, so it cannot be renamed or deleted as a folder.
bool TvxPMEnvironmentPropertyGroupTree::isFolder(const TTreeViewEntry* Aentry) const {
    return Aentry != nullptr && Aentry != m_tv.root() && Aentry->typ == PGTREE_FOLDER;
}

bool TvxPMEnvironmentPropertyGroupTree::isGroup(const TTreeViewEntry* Aentry) const {
    return Aentry != nullptr && Aentry->typ == PGTREE_GROUP;
}

// Goes by the id in the entry instead of a stored pointer, so an entry whose group was deleted
// gives null and not a dangling pointer.
TvxPMEnvironmentPropertyGroup*
TvxPMEnvironmentPropertyGroupTree::getGroup(const TTreeViewEntry* Aentry) const {
    TvxPMEnvironmentPropertyGroups* list = groups();
    if (!isGroup(Aentry) || list == nullptr)
        return nullptr;
    TReadGuard guard(*list);
    return list->search(Aentry->tagid());
}

TTreeViewEntry*
TvxPMEnvironmentPropertyGroupTree::getEntry(const TvxPMEnvironmentPropertyGroup* Agroup) const {
    return Agroup != nullptr ? m_tv.root()->search(Agroup->getId(), true) : nullptr;
}

bool TvxPMEnvironmentPropertyGroupTree::isGroupSelected() const {
    return isGroup(m_tv.selected());
}

bool TvxPMEnvironmentPropertyGroupTree::isFolderSelected() const {
    return isFolder(m_tv.selected());
}

bool TvxPMEnvironmentPropertyGroupTree::isEmptyFolderSelected() const {
    return isFolderSelected() && !m_tv.selected()->hasChildren();
}

std::string TvxPMEnvironmentPropertyGroupTree::selectedFolderName() const {
    return isFolderSelected() ? m_tv.selected()->text : std::string();
}

// Checks the condition itself, so a call with a group, a filled folder or nothing selected does
// nothing.
void TvxPMEnvironmentPropertyGroupTree::deleteSelectedEmptyFolder() {
    if (!isEmptyFolderSelected())
        return;
    m_tv.deleteChild(m_tv.selected(), false);
    setChanged();
    m_tv.update();
}

// Folders carry the id 0, have no check box and start open, so that entries put into them are
// visible.
std::unique_ptr<TTreeViewEntry> TvxPMEnvironmentPropertyGroupTree::createFolder(const std::string& Acaption) {
    auto folder = std::make_unique<TTreeViewEntry>(PGTREE_FOLDER, Acaption, 0, nullptr);
    folder->visiblechecker = 0;
    folder->expanded = true;
    return folder;
}

std::unique_ptr<TTreeViewEntry>
TvxPMEnvironmentPropertyGroupTree::createGroupEntry(TvxPMEnvironmentPropertyGroup* Agroup) const {
    // Made with an empty caption; updateGroupEntry fills it in from the group.
    auto entry = std::make_unique<TTreeViewEntry>(PGTREE_GROUP, std::string(), Agroup->getId(), nullptr);
    updateGroupEntry(Agroup, entry.get());
    return entry;
}

void TvxPMEnvironmentPropertyGroupTree::updateGroupEntry(TvxPMEnvironmentPropertyGroup* Agroup,
                                                         TTreeViewEntry* Aentry) const {
    TReadGuard guard(*Agroup);
    Aentry->text = Agroup->getName();
    Aentry->visiblechecker = PGTREE_CHECKED;
    // Only the PGTREE_CHECKED bit follows the group; other flags of the entry are kept.
    if (Agroup->getActive())
        Aentry->flags |= PGTREE_CHECKED;
    else
        Aentry->flags &= ~PGTREE_CHECKED;
}

void TvxPMEnvironmentPropertyGroupTree::removeDeletedGroups(TTreeViewEntry* Aentry) {
    TvxPMEnvironmentPropertyGroups* list = groups();
    // Runs backwards because a deletion moves later children down: after child 1 of 0..2 is
    // deleted, old child 2 is at 1 and has already been handled.
    for (int32_t i = Aentry->childCount() - 1; i >= 0; --i) {
        TTreeViewEntry* child = Aentry->child(i);
        if (isGroup(child)) {
            // Without a list no group counts as known, so all group entries go.
            bool known = false;
            if (list != nullptr) {
                TReadGuard guard(*list);
                known = list->search(child->tagid()) != nullptr;
            }
            if (!known) {
                m_tv.deleteChild(child, false);
                setChanged();
            }
        } else {
            // Folders are searched but never removed, even when they end up empty.
            removeDeletedGroups(child);
        }
    }
}

void TvxPMEnvironmentPropertyGroupTree::syncGroupEntries() {
    // Removal comes first, so the check of the selection and the loop below see only entries with
    // a living group.
    removeDeletedGroups(m_tv.root());
    // A group that lost its entry can no longer be the selection.
    if (m_selected != nullptr && getGroup(m_tv.selected()) == nullptr)
        m_selected = nullptr;
    TvxPMEnvironmentPropertyGroups* list = groups();
    if (list == nullptr)
        return;
    TReadGuard guard(*list);
    // The list counts from 1 up to and including getGroupCount(), unlike the tree's children,
    // which count from 0.
    for (int32_t i = 1; i <= list->getGroupCount(); ++i) {
        TvxPMEnvironmentPropertyGroup* group = list->getGroup(i);
        TTreeViewEntry* entry = getEntry(group);
        if (entry == nullptr) {
            entry = m_tv.root()->addChild(createGroupEntry(group));
            setChanged();
        }
        // Runs for old entries too, so changed names and active states are picked up here.
        updateGroupEntry(group, entry);
    }
}

// Check box visibility is not part of TREE_DATA, so it has to be set again on folders after each
// load.
void TvxPMEnvironmentPropertyGroupTree::hideFolderCheckers(TTreeViewEntry* Aentry) {
    for (int32_t i = 0; i < Aentry->childCount(); ++i) {
        TTreeViewEntry* child = Aentry->child(i);
        if (child->typ == PGTREE_FOLDER) {
            child->visiblechecker = 0;
            hideFolderCheckers(child);
        }
    }
}

void TvxPMEnvironmentPropertyGroupTree::load() {
    m_selected = nullptr;
    m_tv.reset();
    if (TvxPMEnvironments* environments = projectEnvironments()) {
        TTreeViewOwnHelper helper(TREE_DATA, false);
        TReadGuard guard(*environments);
        helper.load(m_tv, &environments->getGroupPropertiesTree());
    }
    hideFolderCheckers(m_tv.root());
    syncGroupEntries();
    // Must come after syncGroupEntries, which may call setChanged. Repairs made while loading thus
    // do not make save write; the next load would repeat them.
    m_changed = false;
    m_tv.update();
}

void TvxPMEnvironmentPropertyGroupTree::save() {
    TvxPMEnvironments* environments = projectEnvironments();
    // Leaves before the write guard is taken when there is nothing to store or nowhere to store
    // it.
    if (!m_changed || environments == nullptr)
        return;
    TTreeViewOwnHelper helper(TREE_DATA, false);
    TWriteGuard guard(*environments);
    helper.save(m_tv, &environments->getGroupPropertiesTree());
    environments->setChanged();
    m_changed = false;
}

// Empties the view only, not the list of groups. The change is noted so that save stores the
// emptied tree.
void TvxPMEnvironmentPropertyGroupTree::clear() {
    m_selected = nullptr;
    m_tv.reset();
    setChanged();
}

void TvxPMEnvironmentPropertyGroupTree::update() {
    syncGroupEntries();
    m_tv.update();
}

// Refreshes one entry without comparing tree and list; a group that has no entry is ignored and
// gets none.
void TvxPMEnvironmentPropertyGroupTree::update(TvxPMEnvironmentPropertyGroup* Agroup) {
    if (TTreeViewEntry* entry = getEntry(Agroup))
        updateGroupEntry(Agroup, entry);
    m_tv.update();
}

void TvxPMEnvironmentPropertyGroupTree::search(const std::string& Atext) {
    if (Atext.empty())
        return;
    // The selected entry is passed along and a hit becomes the selection, so a repeated search
    // gets the last hit.
    if (TTreeViewEntry* found = m_tv.root()->search(Atext, m_tv.selected()))
        showEntry(found);
}

// The way from the view to the group, opposite to updateGroupEntry. Folders and entries without a
// living group are skipped.
void TvxPMEnvironmentPropertyGroupTree::check(TTreeViewEntry* Aentry) {
    TvxPMEnvironmentPropertyGroup* group = getGroup(Aentry);
    if (group == nullptr)
        return;
    TWriteGuard guard(*group);
    group->setActive((Aentry->flags & PGTREE_CHECKED) != 0);
}

// On a folder it works through everything below and leaves the folder's own flags alone; each
// group reached is brought in line by check.
void TvxPMEnvironmentPropertyGroupTree::setFlags(TTreeViewEntry* Atve, int32_t Aflags, bool Adelete) {
    if (Atve == nullptr)
        return;
    if (isGroup(Atve)) {
        if (Adelete)
            Atve->flags &= ~Aflags;
        else
            Atve->flags |= Aflags;
        check(Atve);
        return;
    }
    for (int32_t i = 0; i < Atve->childCount(); ++i)
        setFlags(Atve->child(i), Aflags, Adelete);
}

void TvxPMEnvironmentPropertyGroupTree::select(TTreeViewEntry* Atve) {
    selectGroup(getGroup(Atve));
}

void TvxPMEnvironmentPropertyGroupTree::selectGroup(TvxPMEnvironmentPropertyGroup* Agroup) {
    // m_selected still names the old group here, so the listener can store pending edits in it
    // before onSelect shows the next one.
    if (onBeforeSelect)
        onBeforeSelect(m_selected);
    m_selected = Agroup;
    // Also called with null, when a folder or nothing is selected.
    if (onSelect)
        onSelect(Agroup);
}

void TvxPMEnvironmentPropertyGroupTree::showEntry(TTreeViewEntry* Aentry) {
    m_tv.setSelected(Aentry, false, true, false);
    m_tv.showSelected(false);
    m_tv.update();
}

// Returns null without a project, and the passed group is then destroyed with its unique_ptr.
// Otherwise the list owns it and the new entry becomes the selection.
TvxPMEnvironmentPropertyGroup*
TvxPMEnvironmentPropertyGroupTree::addAtSelection(std::unique_ptr<TvxPMEnvironmentPropertyGroup> Agroup) {
    TvxPMEnvironmentPropertyGroups* list = groups();
    if (list == nullptr)
        return nullptr;
    TvxPMEnvironmentPropertyGroup* group = Agroup.get();
    {
        TWriteGuard guard(*list);
        TTreeViewEntry* at = m_tv.selected();
        if (isFolder(at)) {
            list->addGroup(std::move(Agroup));
            at->addChild(createGroupEntry(group));
            setChanged();
        } else if (isGroup(at)) {
            const int32_t place = at->getOwnerIndex();
            list->insertGroup(place + 1, std::move(Agroup));
            // The new entry goes right behind the selected one: with that at index 2 among its
            // siblings, it lands at 3.
            at->owner()->insertChild(place + 1, createGroupEntry(group));
            setChanged();
        } else {
            // No entry is made here; syncGroupEntries below appends it at the end of the root.
            list->addGroup(std::move(Agroup));
        }
    }
    // Called after the block so that the write guard is released before this takes a read guard on
    // the same list.
    syncGroupEntries();
    showEntry(getEntry(group));
    return group;
}

void TvxPMEnvironmentPropertyGroupTree::rename(TTreeViewEntry* Aentry) {
    if (!isFolder(Aentry))
        return;
    // The dialog edits a copy, so cancelling it leaves the folder's caption as it was.
    std::string caption = Aentry->text;
    if (!inputQueryDialog(m_owner, resourceText(TEXT_PGROUPS_RENAME_C), resourceText(TEXT_PGROUPS_RENAME_P),
                          caption))
        return;
    Aentry->text = caption;
    setChanged();
    m_tv.update();
}

std::unique_ptr<TPopup> TvxPMEnvironmentPropertyGroupTree::createPopup() const {
    auto menu = std::make_unique<TPopup>(m_owner);
    const bool selected = m_tv.selected() != nullptr;
    menu->addCommand(resourceText(TEXT_PGROUPS_MENU_FOLDER), PGTREE_MENU_NEW_FOLDER, IMAGE_NEW_FOLDER, 0,
                     true);
    // Shown for each selected folder but enabled only for an empty one; switching on and off is
    // offered for any selection.
    if (isFolderSelected())
        menu->addCommand(resourceText(TEXT_PGROUPS_MENU_DELETE), PGTREE_MENU_DELETE_FOLDER, IMAGE_DELETE, 0,
                         isEmptyFolderSelected());
    if (selected) {
        menu->addSpace();
        menu->addCommand(resourceText(TEXT_PGROUPS_MENU_ON), PGTREE_MENU_SWITCH_ON, IMAGE_ON, 0, true);
        menu->addCommand(resourceText(TEXT_PGROUPS_MENU_OFF), PGTREE_MENU_SWITCH_OFF, IMAGE_OFF, 0, true);
    }
    menu->addSpace();
    menu->addCommand(resourceText(TEXT_PGROUPS_MENU_CANCEL), PGTREE_MENU_CANCEL, IMAGE_CANCEL, 0, true);
    return menu;
}

int32_t TvxPMEnvironmentPropertyGroupTree::popup() {
    // The temporary menu lives until the end of this statement, long enough for the popup to
    // return its command.
    const int32_t command = createPopup()->popup(QCursor::pos());
    popupCommand(command);
    return command;
}

void TvxPMEnvironmentPropertyGroupTree::popupCommand(int32_t Acommand) {
    TTreeViewEntry* at = m_tv.selected();
    switch (Acommand) {
    case PGTREE_MENU_NEW_FOLDER: {
        std::unique_ptr<TTreeViewEntry> folder = createFolder(resourceText(TEXT_PGROUPS_NEW_FOLDER));
        TTreeViewEntry* made = nullptr;
        // A selected folder takes the new one as its last child; a selected group at index 2 gets
        // it as a sibling at index 3; with no selection it goes to the end of the root. The parent
        // is opened so that it can be seen.
        if (isFolder(at)) {
            at->expanded = true;
            made = at->addChild(std::move(folder));
        } else if (at != nullptr) {
            at->owner()->expanded = true;
            made = at->owner()->insertChild(at->getOwnerIndex() + 1, std::move(folder));
        } else {
            m_tv.root()->expanded = true;
            made = m_tv.root()->addChild(std::move(folder));
        }
        setChanged();
        showEntry(made);
        break;
    }
    case PGTREE_MENU_DELETE_FOLDER:
        // The test comes first: it guarantees that at is not null when its text is put into the
        // question.
        if (isEmptyFolderSelected() &&
            showMessageDialog(m_owner, resourceText(TEXT_PGROUPS_ASK_DELETE_FOLDER, {at->text}),
                              MESSAGE_YES_NO) == ANSWER_YES)
            deleteSelectedEmptyFolder();
        break;
    case PGTREE_MENU_SWITCH_ON:
    case PGTREE_MENU_SWITCH_OFF:
        // Switching off passes true for Adelete and so clears the bit. With a folder selected,
        // this covers all groups below it.
        setFlags(at, PGTREE_CHECKED, Acommand == PGTREE_MENU_SWITCH_OFF);
        m_tv.update();
        break;
    // Cancel and unknown commands change nothing.
    default:
        break;
    }
}

} // namespace vx
