#pragma once

// The rule tree of the rules editor: mirrors the project's rules and rule groups in a tree
// control and carries out the editor's commands on them (add, copy, delete, switch on and
// off, rename, move by drag and drop).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace vx {

class TObject;
class TTreeViewEntry;
class TTreeViewOwn;
class TvxPMEnvironmentRuleGroup;
class TvxPMEnvironmentRuleInterface;

using TvxPMEnvironmentRulesTreeOnSelectEvent = std::function<void(TvxPMEnvironmentRuleInterface* Arule)>;

// Entry kinds of the tree.
inline constexpr int32_t RULES_ENTRY_GROUP = 0;
inline constexpr int32_t RULES_ENTRY_RULE = 1;

// Tree commands.
inline constexpr int32_t RULES_ACTION_NEW_RULE = 1;
inline constexpr int32_t RULES_ACTION_NEW_GROUP = 2;
inline constexpr int32_t RULES_ACTION_COPY = 3;
inline constexpr int32_t RULES_ACTION_DELETE_RULE = 4;
inline constexpr int32_t RULES_ACTION_DELETE_GROUP = 5;
inline constexpr int32_t RULES_ACTION_DELETE_ALL = 6;
inline constexpr int32_t RULES_ACTION_ACTIVATE = 7;
inline constexpr int32_t RULES_ACTION_DEACTIVATE = 8;
inline constexpr int32_t RULES_ACTION_RENAME = 9;

class TvxPMEnvironmentRulesTree {
public:
    TvxPMEnvironmentRulesTree(QWidget* Aowner, TTreeViewOwn* Atree);

    TTreeViewOwn* getTreeview() const { return m_tv; }
    bool getNeedreload() const { return m_needreload; }
    // The rule of the selected entry; null without a selection.
    TvxPMEnvironmentRuleInterface* getSelectedrule() const;
    TvxPMEnvironmentRulesTreeOnSelectEvent onSelect;
    // Hears of a rule or group before it is deleted, and of null before all are.
    TvxPMEnvironmentRulesTreeOnSelectEvent onDelete;

    // Rebuilds the tree and restores the folders' expansion kept with the project.
    void load();
    void save();
    // Selects the next entry after the selected one whose caption holds Atext.
    void search(const std::string& Atext);
    void update();
    // The rule's entry, and with a group everything below it.
    void update(TvxPMEnvironmentRuleInterface* Arule);
    // The entry's rule takes the state of the entry's check box.
    void check(TTreeViewEntry* Aentry);
    void select(TTreeViewEntry* Aentry);
    void deselect();
    // Sets (Aenable) or clears Aflags on the entry, and below it with Arecursive, and the
    // rules follow.
    void setFlags(TTreeViewEntry* Aentry, int32_t Aflags, bool Aenable, bool Arecursive);
    bool isSelected() const;
    bool isRuleSelected() const { return isSelected(); }
    // The context menu at the mouse.
    void popup();
    void action(int32_t Aaction);

    TvxPMEnvironmentRuleInterface* getEntryRule(TTreeViewEntry* Aentry) const;
    TTreeViewEntry* getRuleEntry(TvxPMEnvironmentRuleInterface* Arule) const;
    // Puts Arule into the selected group (unless AnotInto), behind the selected entry, or at
    // the end of the root group; answers its entry.
    TTreeViewEntry* addRuleAtSelection(std::unique_ptr<TvxPMEnvironmentRuleInterface> Arule,
                                       TTreeViewEntry* Aentry, bool AnotInto);
    void deleteRuleEntry(TvxPMEnvironmentRuleInterface* Arule);

    std::string getCheckerHint(TTreeViewEntry* Aentry, int32_t Achecker) const;
    bool canDrop(TObject* Afrom, TTreeViewEntry* Ato, int32_t Amode) const;
    void dropped(TObject* Afrom, TTreeViewEntry* Ato, int32_t Amode);

private:
    QWidget* m_owner;
    TTreeViewOwn* m_tv;
    bool m_needreload = false;

    static TvxPMEnvironmentRuleGroup* rootGroup();
    void refreshEntry(TTreeViewEntry* Aentry, TvxPMEnvironmentRuleInterface& Arule, bool Arecursive);
    // Selects the entry with the event and scrolls it into view.
    void showEntry(TTreeViewEntry* Aentry);
};

} // namespace vx
