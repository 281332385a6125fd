#pragma once

// The folder tree over the project's property groups. The groups themselves form one flat
// list; the folders exist only for the user and are stored beside the list in the
// environments. Group entries carry the group's GUID and mirror its name and active flag.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace vx {

class TPopup;
class TTreeViewEntry;
class TTreeViewOwn;
class TvxPMEnvironmentPropertyGroup;
class TvxPMEnvironmentPropertyGroups;

// Entry kinds of the tree.
inline constexpr int32_t PGTREE_FOLDER = 0;
inline constexpr int32_t PGTREE_GROUP = 1;
// The flag bit of the entries' one check box.
inline constexpr int32_t PGTREE_CHECKED = 1;

// Context menu commands.
inline constexpr int32_t PGTREE_MENU_NEW_FOLDER = 1;
inline constexpr int32_t PGTREE_MENU_DELETE_FOLDER = 2;
inline constexpr int32_t PGTREE_MENU_SWITCH_ON = 3;
inline constexpr int32_t PGTREE_MENU_SWITCH_OFF = 4;
inline constexpr int32_t PGTREE_MENU_CANCEL = 5;

using TvxPMEnvironmentPropertyGroupTreeOnSelectEvent =
    std::function<void(TvxPMEnvironmentPropertyGroup* Agroup)>;

class TvxPMEnvironmentPropertyGroupTree {
public:
    // Aowner owns the questions this tree asks.
    TvxPMEnvironmentPropertyGroupTree(QWidget* Aowner, TTreeViewOwn& Atree);
    ~TvxPMEnvironmentPropertyGroupTree();
    TvxPMEnvironmentPropertyGroupTree(const TvxPMEnvironmentPropertyGroupTree&) = delete;
    TvxPMEnvironmentPropertyGroupTree& operator=(const TvxPMEnvironmentPropertyGroupTree&) = delete;

    bool changed() const { return m_changed; }
    void setChanged() { m_changed = true; }
    TTreeViewOwn& treeview() const { return m_tv; }
    // The group whose entry is selected; null for a folder or nothing.
    TvxPMEnvironmentPropertyGroup* selected() const { return m_selected; }
    // Called with the group that loses the selection, before it changes.
    TvxPMEnvironmentPropertyGroupTreeOnSelectEvent onBeforeSelect;
    // Called with the newly selected group.
    TvxPMEnvironmentPropertyGroupTreeOnSelectEvent onSelect;

    // The stored folders, brought up to date with the groups; not changed afterwards.
    void load();
    // Into the environments, only when the tree changed.
    void save();
    // Removes every entry; the selection goes without events.
    void clear();
    // Brings the tree up to date with the project's groups and repaints.
    void update();
    void update(TvxPMEnvironmentPropertyGroup* Agroup);
    // Selects the next entry after the selected one whose caption holds Atext.
    void search(const std::string& Atext);
    // A group entry's check box sets its group active or inactive.
    void check(TTreeViewEntry* Aentry);
    // Sets (or, Adelete, clears) Aflags on the group entries at and below Atve, applying each.
    void setFlags(TTreeViewEntry* Atve, int32_t Aflags, bool Adelete);
    void select(TTreeViewEntry* Atve);
    void selectGroup(TvxPMEnvironmentPropertyGroup* Agroup);
    // Forgets the selected group without events, before it is deleted.
    void forgetSelected() { m_selected = nullptr; }
    // Puts a new group into the project's list and the tree at the selection, then selects it.
    TvxPMEnvironmentPropertyGroup* addAtSelection(std::unique_ptr<TvxPMEnvironmentPropertyGroup> Agroup);
    // Asks for a new caption of a folder.
    void rename(TTreeViewEntry* Aentry);
    // The context menu for the selection, and the run of one of its commands.
    std::unique_ptr<TPopup> createPopup() const;
    // Shows the menu at the mouse and runs the chosen command; answers it, 0 for none.
    int32_t popup();
    void popupCommand(int32_t Acommand);

    bool isFolder(const TTreeViewEntry* Aentry) const;
    bool isGroup(const TTreeViewEntry* Aentry) const;
    TvxPMEnvironmentPropertyGroup* getGroup(const TTreeViewEntry* Aentry) const;
    TTreeViewEntry* getEntry(const TvxPMEnvironmentPropertyGroup* Agroup) const;
    bool isGroupSelected() const;
    bool isFolderSelected() const;
    bool isEmptyFolderSelected() const;
    // Empty when no folder is selected.
    std::string selectedFolderName() const;
    void deleteSelectedEmptyFolder();

    static std::unique_ptr<TTreeViewEntry> createFolder(const std::string& Acaption);
    std::unique_ptr<TTreeViewEntry> createGroupEntry(TvxPMEnvironmentPropertyGroup* Agroup) const;
    void updateGroupEntry(TvxPMEnvironmentPropertyGroup* Agroup, TTreeViewEntry* Aentry) const;

private:
    bool m_changed = false;
    QWidget* m_owner;
    TTreeViewOwn& m_tv;
    TvxPMEnvironmentPropertyGroup* m_selected = nullptr;

    static TvxPMEnvironmentPropertyGroups* groups();
    void syncGroupEntries();
    void removeDeletedGroups(TTreeViewEntry* Aentry);
    void hideFolderCheckers(TTreeViewEntry* Aentry);
    // Selects Aentry (with the selection event) and scrolls it into view.
    void showEntry(TTreeViewEntry* Aentry);
};

} // namespace vx
