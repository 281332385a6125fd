#pragma once

// The project tree of the main window: one entry for every picture, height-point source,
// area, tree group and source, building group, list and building, and environment, under
// branch entries. It keeps the tree control in step with the process's project, maps
// entries back to their objects, carries drag and drop and check-box clicks over to the
// project, and keeps the folders' expanded state in the project file.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UUtils2d.h"
#include "project/UvxPMProject.h"

namespace vx {

class TTreeViewEntry;
class TTreeViewOwn;
class TvxPMObject;
class TvxPMProjectTree;
class TXMLTag;

// The text colour of a member whose input file could not be read (red 230, green 60, blue 60,
// red in the low byte): it reads on the light and the dark scheme alike.
inline constexpr int32_t TREE_UNREADABLE_COLOR = 0x3C3CE6;

// Entry types (an entry's tag): what the main window's commands, the map and the property
// panel branch on.
inline constexpr int32_t PT_PROJECT = 1;
inline constexpr int32_t PT_PICTURES = 2;
inline constexpr int32_t PT_PICTURE = 21;
inline constexpr int32_t PT_VERTICES = 3;
inline constexpr int32_t PT_VERTEX = 31;
inline constexpr int32_t PT_AREAS = 4;
inline constexpr int32_t PT_AREA = 41;
inline constexpr int32_t PT_TREES = 5;
inline constexpr int32_t PT_TREESGROUP = 51;
inline constexpr int32_t PT_TREESSOURCE = 511;
inline constexpr int32_t PT_BUILDINGS = 6;
inline constexpr int32_t PT_BUILDINGSGROUP = 61;
inline constexpr int32_t PT_BUILDINGSLIST = 611;
inline constexpr int32_t PT_BUILDING = 6111;
inline constexpr int32_t PT_ENVIRONMENTS = 7;
inline constexpr int32_t PT_ENVIRONMENTGROUP = 71;
inline constexpr int32_t PT_ENVIRONMENT = 711;

// The fixed GUID of the project entry, so that its expanded state survives a reload.
inline constexpr TGUID PT_PROJECT_ID{
    0x3E8A984C, 0x6DB2, 0x4E91, {0x9D, 0xEE, 0x3D, 0x0D, 0x90, 0xE9, 0x70, 0x89}};

// Drop positions the control reports: in front of the target, behind it, into it.
inline constexpr int32_t PT_DROP_BEFORE = 1;
inline constexpr int32_t PT_DROP_AFTER = 2;
inline constexpr int32_t PT_DROP_INTO = 3;

// The selected entry, its type and its object, as last taken over from the control.
class TvxPMProjectTreeSelection : public TObject {
    VX_CLASS(TvxPMProjectTreeSelection)
public:
    explicit TvxPMProjectTreeSelection(TvxPMProjectTree& Atree) : m_tree(Atree) {}

    // Takes type, object and entry of Atve (none allowed); true when any of them changed.
    bool setSelection(TTreeViewEntry* Atve);

    // 0 before the first selection, -1 with no entry selected.
    int32_t activetype() const { return m_type; }
    TvxPMObject* activeobject() const { return m_object; }
    TTreeViewEntry* selected() const { return m_selected; }

private:
    friend class TvxPMProjectTree;

    TvxPMProjectTree& m_tree;
    int32_t m_type = 0;
    TvxPMObject* m_object = nullptr;
    TTreeViewEntry* m_selected = nullptr;
};

class TvxPMProjectTree : public TObject, public TvxPMProjectTreeInterface {
    VX_CLASS(TvxPMProjectTree)
public:
    // Atv stays the caller's; its symbol columns and images are set up here.
    // Aproject: the project whose members the tree shows; null shows none.
    TvxPMProjectTree(TTreeViewOwn& Atv, TvxPMProject* Aproject);
    ~TvxPMProjectTree() override;
    TvxPMProjectTree(const TvxPMProjectTree&) = delete;
    TvxPMProjectTree& operator=(const TvxPMProjectTree&) = delete;

    // Empties the control. The selection keeps its type, so that the next update still
    // reports the change, but forgets its entry and object at once: both are freed before
    // that update comes (the entries here, the objects by the project's reset that follows).
    void reset() override;
    // Brings the entries in line with the project, then the selection, and repaints.
    void update() override;
    // The expanded state of the folders in the child "treeview" of Axmltag.
    void loadState(TXMLTag& Axmltag) override;
    void saveState(TXMLTag& Axmltag) override;

    // Selects the next entry whose name holds Atext (ignoring case), from the selected one
    // onwards and then from the top; false, and the selection as it was, when none does.
    bool search(const std::string& Atext);
    // The entry's type; -1 for none.
    int32_t getType(const TTreeViewEntry* Atve) const;
    // The project object the entry stands for; null for branch entries, none, and objects
    // the project no longer holds.
    TvxPMObject* getObject(const TTreeViewEntry* Atve) const;
    // Whether Aentryfrom may be dropped at Aentryto (PT_DROP_*).
    bool movecheck(const TTreeViewEntry* Aentryfrom, const TTreeViewEntry* Aentryto,
                   int32_t Adragentrymode) const;
    // Carries out an allowed drop on the project's lists.
    void move(const TTreeViewEntry* Aentryfrom, const TTreeViewEntry* Aentryto, int32_t Adragentrymode);
    // Sets the active flag of the entry's object; with Arecursive first those below it.
    void check(TTreeViewEntry* Atve, bool Acheck, bool Arecursive);
    // The plan extent of the selected object; false, the corners untouched, without one.
    bool getSelectedMinMax(TFloat2d& gmin, TFloat2d& gmax) const;

    TvxPMProjectTreeSelection& selection() const { return *m_selection; }
    TTreeViewOwn& tv() const { return m_tv; }

private:
    TTreeViewOwn& m_tv;
    TvxPMProject* m_project;
    std::unique_ptr<TvxPMProjectTreeSelection> m_selection;

    void updateProjectBranches(TTreeViewEntry& Aroot);
    void updateTrees(TTreeViewEntry& Aroot);
    void updateBuildings(TTreeViewEntry& Aroot);
    void updateEnvironments(TTreeViewEntry& Aroot);
    // Deletes the child of Aparent with the type, if any, without a change event.
    void deleteBranch(TTreeViewEntry& Aparent, int32_t Atype);
    void deleteEntry(TTreeViewEntry* Aentry);
};

} // namespace vx
