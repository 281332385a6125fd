/*
 * Mirrors a project's nested rule groups in a tree view and carries the user's edits back to them.
 * An entry holds its rule's id instead of a pointer, so getEntryRule() and getRuleEntry()
 * translate between the two sides by look-up. New and copied rules go into a group first and
 * update() then rewrites the entries from it, while a check mark travels from the entry to the
 * rule. Edits that affect matching raise m_needreload, and listeners learn of selections and
 * deletions through onSelect and onDelete. Groups and rules are read and written under guards.
 */
#include "environments/forms/UvxPMEnvironmentRulesTree.h"

#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/paramview/UDragObject.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"

#include <QCursor>

namespace vx {

namespace {

// Bit of an entry's flags holding the rule's active flag (the tree's only check box).
constexpr int32_t activeFlag = 1;
// What the tree keeps with the project: the rule groups' expansion, found again by id.
constexpr int32_t treeStateParams = tvhId | tvhFolderExpanded;
// Must differ from the RULES_ACTION_ codes, because popup() drops a command with this value before
// it reaches action().
constexpr int32_t menuCancel = 10;

} // namespace

// The callbacks capture this object, so the tree must not fire them after it is destroyed. Atree
// is used at once and must not be null.
TvxPMEnvironmentRulesTree::TvxPMEnvironmentRulesTree(QWidget* Aowner, TTreeViewOwn* Atree)
    : m_owner(Aowner), m_tv(Atree) {
    m_tv->Checker = activeFlag;
    m_tv->initSymbols(0);
    m_tv->root()->visiblechecker = 0;
    m_tv->DragEnableMode = TTreeViewOwnDragEnableMode::tvoDragEnableModeEnabled;
    m_tv->OnCheckerHint = [this](QObject*, TTreeViewEntry* Aentry, int32_t Achecker) {
        return getCheckerHint(Aentry, Achecker);
    };
    m_tv->OnDragEnableCheck = [this](QObject*, QObject*, TObject* Afrom, TTreeViewEntry* Ato, int32_t Amode) {
        return canDrop(Afrom, Ato, Amode);
    };
    m_tv->OnDraged = [this](QObject*, QObject*, TObject* Afrom, TTreeViewEntry* Ato, int32_t Amode) {
        dropped(Afrom, Ato, Amode);
    };
}

// Null when no project environments are available; callers have to test for it.
TvxPMEnvironmentRuleGroup* TvxPMEnvironmentRulesTree::rootGroup() {
    TvxPMEnvironments* environments = projectEnvironments();
    return environments ? &environments->getRules() : nullptr;
}

TvxPMEnvironmentRuleInterface* TvxPMEnvironmentRulesTree::getSelectedrule() const {
    return getEntryRule(m_tv->selected());
}

// Resolves the entry's id on every call, so no entry can keep a pointer to a deleted rule. The
// read guard on the root covers the search alone; callers that read or change the rule take a
// guard on the rule itself.
TvxPMEnvironmentRuleInterface* TvxPMEnvironmentRulesTree::getEntryRule(TTreeViewEntry* Aentry) const {
    TvxPMEnvironmentRuleGroup* root = rootGroup();
    if (!Aentry || !root)
        return nullptr;
    TReadGuard guard(*root);
    return root->search(Aentry->tagid(), true);
}

TTreeViewEntry* TvxPMEnvironmentRulesTree::getRuleEntry(TvxPMEnvironmentRuleInterface* Arule) const {
    return Arule ? m_tv->root()->search(Arule->getId(), true) : nullptr;
}

// --- mirroring ------------------------------------------------------------------------------

void TvxPMEnvironmentRulesTree::refreshEntry(TTreeViewEntry* Aentry, TvxPMEnvironmentRuleInterface& Arule,
                                             bool Arecursive) {
    // Copies one rule's state into its entry and, when recursive, makes the entries below match
    // the group's members. The guard lasts until return, so during recursion a group stays
    // read-locked while its members are read.
    TReadGuard guard(Arule);
    auto* group = dynamic_cast<TvxPMEnvironmentRuleGroup*>(&Arule);
    Aentry->typ = group ? RULES_ENTRY_GROUP : RULES_ENTRY_RULE;
    Aentry->setTagId(Arule.getId());
    Aentry->text = Arule.getName();
    // The root entry stands for the whole rule set and shows no check box; this repeats the
    // constructor's setting because update() passes the root through here too.
    Aentry->visiblechecker = Aentry == m_tv->root() ? 0 : activeFlag;
    Aentry->setImageIndex();
    // Touches the active bit and keeps the others: flags of 5 become 4 for an inactive rule, and 4
    // becomes 5 for an active one.
    Aentry->flags = Arule.getActive() ? Aentry->flags | activeFlag : Aentry->flags & ~activeFlag;
    if (!Arecursive)
        return;
    // A plain rule counts as having no members, so an entry that stood for a group before loses
    // its children here. With three entries and two members left, the third entry is deleted and
    // the first two are rewritten, whichever member was removed.
    const int32_t members = group ? group->getRulesCount() : 0;
    // Entries are matched to the members by position; surplus ones go from the last.
    while (Aentry->childCount() > members)
        m_tv->deleteChild(Aentry, Aentry->childCount() - 1, true);
    // Members count from 1 and child entries from 0, so member 1 belongs to child(0). Where no
    // entry exists yet, a blank one is appended; its type and text are placeholders that the
    // recursive call overwrites.
    for (int32_t i = 1; i <= members; ++i) {
        TTreeViewEntry* child = Aentry->child(i - 1);
        if (!child)
            child = Aentry->addChild(std::make_unique<TTreeViewEntry>(RULES_ENTRY_RULE, "", nullptr));
        refreshEntry(child, *group->getRule(i), true);
    }
}

void TvxPMEnvironmentRulesTree::update() {
    if (TvxPMEnvironmentRuleGroup* root = rootGroup())
        refreshEntry(m_tv->root(), *root, true);
    m_tv->update();
}

// Refreshes just the part of the tree below one rule. The root group is matched by pointer and
// mapped to the root entry directly instead of being looked up by id.
void TvxPMEnvironmentRulesTree::update(TvxPMEnvironmentRuleInterface* Arule) {
    TTreeViewEntry* entry = Arule == rootGroup() ? m_tv->root() : getRuleEntry(Arule);
    if (entry)
        refreshEntry(entry, *Arule, true);
    m_tv->update();
}

void TvxPMEnvironmentRulesTree::load() {
    // Selection is dropped first, which also tells the listener through onSelect, because update()
    // may give existing entries another rule's id.
    deselect();
    update();
    TvxPMEnvironments* environments = projectEnvironments();
    if (!environments)
        return;
    // Expansion is restored after update(), since the saved state is matched by id and needs the
    // entries in place. save() must use the same parameters.
    TTreeViewOwnHelper helper(treeStateParams, true);
    helper.loadParameter(*m_tv, &environments->getRulesTree(), tvhId);
    m_tv->update();
}

void TvxPMEnvironmentRulesTree::save() {
    // The folders' state is no change of the project's definitions.
    if (TvxPMEnvironments* environments = projectEnvironments()) {
        TTreeViewOwnHelper helper(treeStateParams, true);
        helper.save(*m_tv, &environments->getRulesTree());
    }
}

void TvxPMEnvironmentRulesTree::search(const std::string& Atext) {
    if (Atext.empty())
        return;
    // A hit becomes the selection, which the next call hands to the search in turn. Without a hit
    // the selection stays as it was.
    if (TTreeViewEntry* hit = m_tv->root()->search(Atext, m_tv->selected()))
        showEntry(hit);
}

// --- selection and check boxes ----------------------------------------------------------------

void TvxPMEnvironmentRulesTree::select(TTreeViewEntry* Aentry) {
    if (!Aentry) {
        deselect();
        return;
    }
    m_tv->setSelected(Aentry, false, false, false);
    // The listener receives null when the entry resolves to no rule, just as after deselect().
    if (onSelect)
        onSelect(getEntryRule(Aentry));
}

void TvxPMEnvironmentRulesTree::deselect() {
    m_tv->resetSelected(nullptr, false, false, false);
    if (onSelect)
        onSelect(nullptr);
}

bool TvxPMEnvironmentRulesTree::isSelected() const {
    return m_tv->selected() != nullptr;
}

void TvxPMEnvironmentRulesTree::showEntry(TTreeViewEntry* Aentry) {
    // Unlike select(), this does not call onSelect itself. A null entry, as from an addition that
    // found no place, is passed on the way deselect() does.
    m_tv->resetSelected(Aentry, false, true, false);
    m_tv->showSelected(false);
}

// Takes the entry's flag as the truth and writes it to the rule, so the flag has to be set before
// the call.
void TvxPMEnvironmentRulesTree::check(TTreeViewEntry* Aentry) {
    TvxPMEnvironmentRuleInterface* rule = getEntryRule(Aentry);
    if (!rule)
        return;
    TWriteGuard guard(*rule);
    rule->setActive((Aentry->flags & activeFlag) != 0);
    m_needreload = true;
}

void TvxPMEnvironmentRulesTree::setFlags(TTreeViewEntry* Aentry, int32_t Aflags, bool Aenable,
                                         bool Arecursive) {
    if (!Aentry)
        return;
    // The entry's flag changes first because check() reads it back; mode 2 sets the bits and 1
    // clears them. Switching a group this way also switches the members below it when Arecursive
    // is set.
    Aentry->setFlags(Aflags, Aenable ? 2 : 1, false);
    check(Aentry);
    if (Arecursive)
        for (int32_t i = 0; i < Aentry->childCount(); ++i)
            setFlags(Aentry->child(i), Aflags, Aenable, true);
    m_tv->update();
}

std::string TvxPMEnvironmentRulesTree::getCheckerHint(TTreeViewEntry*, int32_t Achecker) const {
    return Achecker == 0 ? resourceText(TEXT_RULES_HINT_ACTIVE) : std::string();
}

// --- changes of the tree --------------------------------------------------------------------

TTreeViewEntry*
TvxPMEnvironmentRulesTree::addRuleAtSelection(std::unique_ptr<TvxPMEnvironmentRuleInterface> Arule,
                                              TTreeViewEntry* Aentry, bool AnotInto) {
    // Places the new rule by selection: at the end of a selected group, at the selected rule's
    // index in its owner group, or at the end of the root group. AnotInto skips the first case, so
    // a copied group lands beside the original and not inside it. The raw pointer is kept because
    // Arule is moved away before the final look-up.
    TvxPMEnvironmentRuleInterface* added = Arule.get();
    TvxPMEnvironmentRuleInterface* selected = getEntryRule(Aentry);
    auto* selectedGroup = dynamic_cast<TvxPMEnvironmentRuleGroup*>(selected);
    // The top level's owner entry is the root entry, whose look-up finds no group, so a new
    // member behind a top-level entry goes to the end of the root group.
    auto* ownerGroup =
        Aentry ? dynamic_cast<TvxPMEnvironmentRuleGroup*>(getEntryRule(Aentry->owner())) : nullptr;
    if (selectedGroup && !AnotInto) {
        {
            // The inner block releases the write guard before update() takes a read guard on the
            // same group; the other two branches follow the same pattern.
            TWriteGuard guard(*selectedGroup);
            selectedGroup->addRule(std::move(Arule));
        }
        update(selectedGroup);
    } else if (selected && ownerGroup) {
        {
            TWriteGuard guard(*ownerGroup);
            ownerGroup->insertRule(ownerGroup->getIndex(selected), std::move(Arule));
        }
        update(ownerGroup);
    } else if (TvxPMEnvironmentRuleGroup* root = rootGroup()) {
        {
            TWriteGuard guard(*root);
            root->addRule(std::move(Arule));
        }
        update();
    }
    m_needreload = true;
    return getRuleEntry(added);
}

void TvxPMEnvironmentRulesTree::deleteRuleEntry(TvxPMEnvironmentRuleInterface* Arule) {
    if (!Arule)
        return;
    // The order matters: the listener is told while the rule still exists, the entry is found
    // through the rule's id, and the owner group deletes the rule last. Arule must not be used
    // after this call.
    if (onDelete)
        onDelete(Arule);
    if (TTreeViewEntry* entry = getRuleEntry(Arule)) {
        if (entry == m_tv->selected())
            m_tv->deleteSelected(false);
        else
            m_tv->deleteChild(entry, true);
    }
    if (auto* group = dynamic_cast<TvxPMEnvironmentRuleGroup*>(Arule->getOwner())) {
        TWriteGuard guard(*group);
        group->deleteRule(Arule, true);
    }
    m_needreload = true;
}

bool TvxPMEnvironmentRulesTree::canDrop(TObject*, TTreeViewEntry* Ato, int32_t Amode) const {
    // Dropping before or after an entry is accepted here for every target; dropping into one
    // requires a group.
    if (Amode != dragModeInto)
        return true;
    return dynamic_cast<TvxPMEnvironmentRuleGroup*>(getEntryRule(Ato)) != nullptr;
}

void TvxPMEnvironmentRulesTree::dropped(TObject* Afrom, TTreeViewEntry* Ato, int32_t Amode) {
    TvxPMEnvironmentRuleInterface* rule = getEntryRule(dynamic_cast<TTreeViewEntry*>(Afrom));
    TvxPMEnvironmentRuleInterface* target = getEntryRule(Ato);
    auto* from = rule ? dynamic_cast<TvxPMEnvironmentRuleGroup*>(rule->getOwner()) : nullptr;
    // For a drop into, the target itself must be the group; for before or after, the target's
    // owner receives the rule. If either group cannot be found, nothing has been changed yet.
    auto* into = dynamic_cast<TvxPMEnvironmentRuleGroup*>(Amode == dragModeInto ? target
                                                          : target              ? target->getOwner()
                                                                                : nullptr);
    if (!from || !into)
        return;
    std::unique_ptr<TvxPMEnvironmentRuleInterface> moved;
    {
        // Source and destination are locked one after the other, so a move within one group does
        // not lock it twice. Ownership passes to moved, which keeps the rule pointer valid for the
        // read below.
        TWriteGuard guard(*from);
        moved = from->deleteRule(rule, false);
    }
    bool active;
    {
        TReadGuard guard(*rule);
        active = rule->getActive();
    }
    {
        // The target's index is looked up after the removal, so a move within one group already
        // allows for the gap. If the target is then at 3, dropping before it passes 2 and dropping
        // after it passes 3.
        TWriteGuard guard(*into);
        if (Amode == dragModeInto)
            into->addRule(std::move(moved));
        else
            into->insertRule(into->getIndex(target) - (Amode == dragModeBefore ? 1 : 0), std::move(moved));
    }
    // The order decides which rule matches first.
    if (active)
        m_needreload = true;
}

// --- commands -------------------------------------------------------------------------------

void TvxPMEnvironmentRulesTree::popup() {
    const bool selected = isSelected();
    TvxPMEnvironmentRuleInterface* rule = getSelectedrule();
    const bool group = dynamic_cast<TvxPMEnvironmentRuleGroup*>(rule) != nullptr;
    TPopup menu(m_owner);
    menu.addCommand(resourceText(TEXT_RULES_MENU_NEW_RULE), RULES_ACTION_NEW_RULE, 0, 0, true);
    menu.addCommand(resourceText(TEXT_RULES_MENU_NEW_GROUP), RULES_ACTION_NEW_GROUP, 3, 0, true);
    if (selected)
        menu.addCommand(resourceText(TEXT_RULES_MENU_COPY), RULES_ACTION_COPY, 12, 0, true);
    if (rule && !group)
        menu.addCommand(resourceText(TEXT_RULES_MENU_DELETE_RULE), RULES_ACTION_DELETE_RULE, 30, 0, true);
    if (group)
        menu.addCommand(resourceText(TEXT_RULES_MENU_DELETE_GROUP), RULES_ACTION_DELETE_GROUP, 30, 0, true);
    if (selected) {
        menu.addSpace();
        menu.addCommand(resourceText(TEXT_RULES_MENU_ACTIVATE), RULES_ACTION_ACTIVATE, 26, 0, true);
        menu.addCommand(resourceText(TEXT_RULES_MENU_DEACTIVATE), RULES_ACTION_DEACTIVATE, 25, 0, true);
    }
    menu.addSpace();
    menu.addCommand(resourceText(TEXT_RULES_MENU_CANCEL), menuCancel, 40, 0, true);
    const int32_t command = menu.popup(QCursor::pos());
    // Results of 0 or less run nothing, and neither does the cancel entry.
    if (command > 0 && command != menuCancel)
        action(command);
}

// Runs a command on the current selection. Deleting all rules and renaming are not offered by
// popup() and arrive through direct calls.
void TvxPMEnvironmentRulesTree::action(int32_t Aaction) {
    TTreeViewEntry* selected = m_tv->selected();
    TvxPMEnvironmentRuleInterface* rule = getEntryRule(selected);
    switch (Aaction) {
    case RULES_ACTION_NEW_RULE:
        showEntry(addRuleAtSelection(
            std::make_unique<TvxPMEnvironmentRule>(resourceText(TEXT_RULES_NEW_RULE)), selected, false));
        break;
    case RULES_ACTION_NEW_GROUP: {
        TTreeViewEntry* entry = addRuleAtSelection(
            std::make_unique<TvxPMEnvironmentRuleGroup>(resourceText(TEXT_RULES_NEW_GROUP)), selected, false);
        // The new group becomes the selection, so the next new rule goes into it; expanding it
        // keeps that rule visible. The entry is null if the group could not be placed.
        if (entry)
            entry->expanded = true;
        showEntry(entry);
        break;
    }
    case RULES_ACTION_COPY: {
        if (!rule)
            return;
        std::string name;
        {
            TReadGuard guard(*rule);
            name = rule->getName();
        }
        std::unique_ptr<TvxPMEnvironmentRuleInterface> copy = rule->clone();
        {
            // The copy is renamed before it joins the tree, so its entry shows the new name from
            // the start.
            TWriteGuard guard(*copy);
            copy->setName(resourceText(TEXT_COPY_OF, {name}));
        }
        showEntry(addRuleAtSelection(std::move(copy), selected, true));
        break;
    }
    case RULES_ACTION_DELETE_RULE:
    case RULES_ACTION_DELETE_GROUP: {
        if (!rule)
            return;
        std::string name;
        {
            // The name is copied out so that the lock is released before the dialog waits for an
            // answer.
            TReadGuard guard(*rule);
            name = rule->getName();
        }
        const int32_t question = Aaction == RULES_ACTION_DELETE_RULE ? TEXT_RULES_DELETE_RULE_QUESTION
                                                                     : TEXT_RULES_DELETE_GROUP_QUESTION;
        if (showMessageDialog(m_owner, resourceText(question, {name}), 5) == mrYes)
            deleteRuleEntry(rule);
        break;
    }
    case RULES_ACTION_DELETE_ALL: {
        TvxPMEnvironmentRuleGroup* root = rootGroup();
        if (!root || showMessageDialog(m_owner, resourceText(TEXT_RULES_DELETE_ALL_QUESTION), 5) != mrYes)
            return;
        // Null tells the listener that no single rule is meant but the whole set, and it is sent
        // before clear() destroys the rules. The update() afterwards finds no members and removes
        // the entries.
        if (onDelete)
            onDelete(nullptr);
        {
            TWriteGuard guard(*root);
            root->clear();
        }
        update();
        m_needreload = true;
        break;
    }
    case RULES_ACTION_ACTIVATE:
    case RULES_ACTION_DEACTIVATE:
        setFlags(selected, activeFlag, Aaction == RULES_ACTION_ACTIVATE, true);
        break;
    case RULES_ACTION_RENAME: {
        if (!rule)
            return;
        std::string name;
        {
            TReadGuard guard(*rule);
            name = rule->getName();
        }
        // name goes in as the current name and comes back as the edited one; cancelling leaves the
        // rule untouched.
        if (!inputQueryDialog(m_owner, resourceText(TEXT_RULES_RENAME_CAPTION),
                              resourceText(TEXT_RULES_RENAME_PROMPT), name))
            return;
        {
            TWriteGuard guard(*rule);
            rule->setName(name);
        }
        // A new name affects this entry alone, so its children are left out and m_needreload is
        // not raised.
        refreshEntry(selected, *rule, false);
        m_tv->update();
        break;
    }
    default:
        break;
    }
}

} // namespace vx
