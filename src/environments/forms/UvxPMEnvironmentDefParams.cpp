/*
 * Shows the definitions of one rule as rows of a parameter view and carries out the actions that
 * edit them. Each row's tag is the 1-based index of its constraint, and that is how an edit finds
 * its way back to the rule. Actions that change the number of definitions build the rows anew,
 * while those that change one formula only refresh the selected row. As refreshing closes the
 * editor, the caret is remembered with its row and text, so that fields and operators can still be
 * inserted where the user was typing. Rule and environments are read and written under their own
 * locks.
 */
#include "environments/forms/UvxPMEnvironmentDefParams.h"

#include "core/UDBArrays.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UMsgDlgForm.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace vx {

namespace {

// Fills the list with Aitems, keeping the position chosen before within the new length.
void refill(QComboBox* Acombo, const QStringList& Aitems) {
    if (!Acombo)
        return;
    // Read before clear(), which drops the current index. With nothing chosen it is -1 and counts
    // as 0, so a filled list ends up with a chosen entry.
    int index = std::max(Acombo->currentIndex(), 0);
    Acombo->clear();
    Acombo->addItems(Aitems);
    if (Aitems.isEmpty())
        return;
    // A position past the new end moves to the last entry: index 4 with three items left becomes
    // 2.
    Acombo->setCurrentIndex(std::min(index, static_cast<int>(Aitems.size()) - 1));
}

std::string comboText(const QComboBox* Acombo) {
    return Acombo ? Acombo->currentText().toStdString() : std::string();
}

} // namespace

// A rule group or null fails the cast and leaves the view empty. Row tags start at 1, so the kept
// row 0 matches no row and a caret remembered for the previous rule cannot be used for this one.
void TvxPMEnvironmentDefParams::setRule(TvxPMEnvironmentRuleInterface* Arule) {
    m_pv->reset(true);
    m_rule = dynamic_cast<TvxPMEnvironmentRule*>(Arule);
    m_keptRow = 0;
    if (m_rule) {
        showDefinitions();
        selectRow(1);
    }
    m_pv->update();
}

// Closes the editor before the rows it belongs to are dropped, then makes one row per constraint
// under the rule's read lock.
void TvxPMEnvironmentDefParams::showDefinitions() {
    m_pv->resetControl();
    m_pv->reset(true);
    if (m_rule) {
        TReadGuard guard(*m_rule);
        for (int32_t i = 1; i <= m_rule->getConstraintsCount(); ++i)
            makeRow(i, *m_rule->getConstraint(i));
    }
    m_pv->update();
}

// The index becomes the row's tag, by which getRowConstraint finds the constraint again. The row
// is passed on to showFormula because it is not the selected one at this point.
void TvxPMEnvironmentDefParams::makeRow(int32_t Aindex, TvxPMShapeRuleConstraint& Aconstraint) {
    const int32_t caption = Aindex == 1 ? TEXT_RULES_ROW_FIRST_DEFINITION : TEXT_RULES_ROW_FURTHER_DEFINITION;
    TParamViewEntry* row = m_pv->root()->addChild(
        std::make_unique<TParamViewEntry>(Aindex, pveText, resourceText(caption), Aindex, nullptr));
    showFormula(&Aconstraint, row);
}

// Takes a 1-based index, so 3 selects child(2). An existing selection is kept, and an index out of
// range, such as the 0 left after deleting the last definition, selects nothing.
void TvxPMEnvironmentDefParams::selectRow(int32_t Aindex) {
    TParamViewEntry* root = m_pv->root();
    if (m_pv->selected() || Aindex < 1 || Aindex > root->childcount())
        return;
    m_pv->setSelected(root->child(Aindex - 1), false, true);
}

// Without an entry the selected row is taken. The tag is checked against the rule's present
// constraints, so a row that no longer has one gives null. Callers that go on to write take the
// write lock themselves.
TvxPMShapeRuleConstraint* TvxPMEnvironmentDefParams::getRowConstraint(TParamViewEntry* Aentry) const {
    const TParamViewEntry* row = Aentry ? Aentry : m_pv->selected();
    if (!row || !m_rule)
        return nullptr;
    TReadGuard guard(*m_rule);
    return m_rule->getConstraints().checkIndex(row->tag) ? m_rule->getConstraint(row->tag) : nullptr;
}

// Without an entry the selected row is shown. The editor is closed first, also when there is no
// row or constraint to show.
void TvxPMEnvironmentDefParams::showFormula(TvxPMShapeRuleConstraint* Aconstraint, TParamViewEntry* Aentry) {
    m_pv->resetControl();
    TParamViewEntry* row = Aentry ? Aentry : m_pv->selected();
    if (!row || !Aconstraint)
        return;
    row->setDataText(Aconstraint->getFormular());
    m_pv->update();
}

void TvxPMEnvironmentDefParams::updatePropertyFields(QComboBox* Acombo) {
    QStringList names;
    if (TvxPMEnvironments* environments = projectEnvironments()) {
        TReadGuard guard(*environments);
        const TDBStrings& fields = environments->getFieldNames();
        for (int32_t i = 1; i <= fields.maxind(); ++i)
            names.append(QString::fromUtf8(fields.getString(i)));
    }
    // Sorted without regard to case; the stable sort keeps names that differ only in case, such as
    // "USE" and "use", in the order of the field list.
    std::stable_sort(names.begin(), names.end(), [](const QString& Aa, const QString& Ab) {
        return QString::compare(Aa, Ab, Qt::CaseInsensitive) < 0;
    });
    refill(Acombo, names);
}

void TvxPMEnvironmentDefParams::updatePropertyOps(QComboBox* Acombo) {
    refill(Acombo,
           QString::fromStdString(resourceText(TEXT_RULES_OPERATORS)).split('\n', Qt::SkipEmptyParts));
}

bool TvxPMEnvironmentDefParams::isDefinitionActive() const {
    return m_pv->selected() != nullptr;
}

bool TvxPMEnvironmentDefParams::isDefinitionEmpty() const {
    return m_pv->selected() != nullptr && m_pv->selected()->getDataText().empty();
}

// A rule without definitions counts as having an empty one, but no rule at all does not.
bool TvxPMEnvironmentDefParams::hasDefinitionEmpty() const {
    if (!m_rule)
        return false;
    TReadGuard guard(*m_rule);
    if (m_rule->getConstraintsCount() == 0)
        return true;
    for (int32_t i = 1; i <= m_rule->getConstraintsCount(); ++i)
        if (m_rule->getConstraint(i)->getFormular().empty())
            return true;
    return false;
}

// Gives a byte offset into the UTF-8 formula, or -1 when no position is known. With the caret
// after the "ä" of "Fläche" the editor says 3 and the result is 4.
int32_t TvxPMEnvironmentDefParams::getCaretPos() const {
    if (m_pv->edit() && m_pv->control() == m_pv->edit())
        // The formulas are UTF-8, the editor counts characters: an umlaut before the caret
        // takes two bytes of the formula.
        return static_cast<int32_t>(m_pv->edit()->text().left(m_pv->getEditCursorPos()).toUtf8().size());
    // With the editor closed, the remembered caret holds only while the same row is selected and
    // its text is unchanged; otherwise the offset could point past the end or into another
    // formula.
    const TParamViewEntry* row = m_pv->selected();
    return row && row->tag == m_keptRow && row->getDataText() == m_keptFormular ? m_keptCaret : -1;
}

// Has to run while the editor is still open, as the text and caret are read from it; without an
// open editor the values kept before stay.
void TvxPMEnvironmentDefParams::keepCaret() {
    if (!m_pv->selected() || !m_pv->edit() || m_pv->control() != m_pv->edit())
        return;
    m_keptRow = m_pv->selected()->tag;
    m_keptFormular = m_pv->edit()->text().toStdString();
    m_keptCaret = getCaretPos();
}

void TvxPMEnvironmentDefParams::changedData(TParamViewEntry* Aentry) {
    // A null entry is caught here because getRowConstraint would take the selected row for it and
    // the edit would go to that row's formula.
    TvxPMShapeRuleConstraint* constraint = Aentry ? getRowConstraint(Aentry) : nullptr;
    if (!constraint)
        return;
    {
        // The block releases the write lock before markReload takes a read lock on the same rule.
        TWriteGuard guard(*m_rule);
        constraint->setFormular(Aentry->getDataText());
    }
    markReload();
}

void TvxPMEnvironmentDefParams::commit() {
    m_pv->updateData();
}

void TvxPMEnvironmentDefParams::refresh() {
    showFormula(getRowConstraint(), nullptr);
    markReload();
}

// For changes in the number of definitions: the tags of later rows shift, so the rows are made
// anew before one is selected.
void TvxPMEnvironmentDefParams::rebuild(int32_t Aindex) {
    showDefinitions();
    selectRow(Aindex);
    markReload();
}

// Only a change to an active rule asks for a reload. The flag is just set here, so an inactive
// rule leaves an earlier request standing.
void TvxPMEnvironmentDefParams::markReload() {
    if (!m_rule)
        return;
    TReadGuard guard(*m_rule);
    if (m_rule->getActive())
        m_needreload = true;
}

void TvxPMEnvironmentDefParams::insertAtCaret(TvxPMShapeRuleConstraint& Aconstraint, QComboBox* Acombo) {
    // Taken before the formula changes and before refresh() closes the editor; afterwards neither
    // the open editor nor the kept text would give the position.
    const int32_t caret = getCaretPos();
    int32_t end;
    std::string formular;
    {
        TWriteGuard guard(*m_rule);
        // An unknown caret (-1) appends at the end of the formula. The returned byte position is
        // where typing goes on.
        end = Aconstraint.insert(comboText(Acombo),
                                 caret < 0 ? static_cast<int32_t>(Aconstraint.getFormular().size()) : caret);
        formular = Aconstraint.getFormular();
    }
    refresh();
    // The user goes on typing where the text went in, even when no editor was open before.
    m_keptRow = m_pv->selected()->tag;
    m_keptFormular = formular;
    m_keptCaret = end;
    m_pv->makeSelectedControl();
    // The position is turned back from bytes into characters for the editor: 4 bytes of "Fläche"
    // are "Flä", so the cursor goes to 3.
    if (m_pv->control() == m_pv->edit())
        m_pv->edit()->setCursorPosition(
            static_cast<int>(QString::fromUtf8(formular.substr(0, static_cast<size_t>(end))).size()));
}

// Runs one editing action. Acombo is the list that supplies the field or operator to insert, or
// the field list to be refilled; actions on a formula do nothing without a rule and a selected
// row.
void TvxPMEnvironmentDefParams::action(int32_t Aaction, QComboBox* Acombo) {
    TvxPMEnvironments* environments = projectEnvironments();
    switch (Aaction) {
    case DEF_ACTION_ADD: {
        if (!m_rule)
            return;
        // Committed first, because rebuilding drops the rows together with the editor.
        commit();
        int32_t index;
        {
            TWriteGuard guard(*m_rule);
            index = m_rule->addConstraint(m_rule->getConstraints().createConstraint(""));
        }
        rebuild(index);
        break;
    }
    case DEF_ACTION_DELETE: {
        if (!m_rule || !m_pv->selected())
            return;
        commit();
        const int32_t index = m_pv->selected()->tag;
        int32_t count;
        {
            TWriteGuard guard(*m_rule);
            m_rule->deleteConstraint(index);
            count = m_rule->getConstraintsCount();
        }
        // The row that moved up is selected, or the new last one: deleting 2 of 3 selects 2,
        // deleting 3 of 3 selects 2, and deleting the only one gives 0 and selects nothing.
        rebuild(std::min(index, count));
        break;
    }
    case DEF_ACTION_AND_ADD:
    case DEF_ACTION_AND_DELETE:
    case DEF_ACTION_CLEAR:
    case DEF_ACTION_FIELD_INSERT:
    case DEF_ACTION_OPERATOR_INSERT: {
        if (!m_rule || !m_pv->selected())
            return;
        // Clearing throws the formula away, so text still in the editor need not be committed for
        // it.
        if (Aaction != DEF_ACTION_CLEAR)
            commit();
        TvxPMShapeRuleConstraint* constraint = getRowConstraint();
        if (!constraint)
            return;
        if (Aaction == DEF_ACTION_FIELD_INSERT || Aaction == DEF_ACTION_OPERATOR_INSERT) {
            insertAtCaret(*constraint, Acombo);
            break;
        }
        // Read before the formula changes, as a kept caret is valid only for the text it was kept
        // with; -1 is passed on when there is none.
        const int32_t caret = getCaretPos();
        {
            TWriteGuard guard(*m_rule);
            if (Aaction == DEF_ACTION_AND_ADD)
                constraint->addAnd(caret);
            else if (Aaction == DEF_ACTION_AND_DELETE)
                constraint->delAnd(caret);
            else
                constraint->clear();
        }
        refresh();
        break;
    }
    case DEF_ACTION_FIELD_NEW: {
        std::string name;
        if (!inputQueryDialog(m_owner, resourceText(TEXT_RULES_FIELD_CAPTION),
                              resourceText(TEXT_RULES_FIELD_PROMPT), name))
            return;
        // Blanks around the name are cut, so a name of blanks alone is not added, nor is one
        // already in the list.
        name = std::string(trimView(name));
        if (!name.empty() && environments) {
            TWriteGuard guard(*environments);
            if (!environments->getFieldNames().hasString(name))
                environments->getFieldNames().add(name);
        }
        updatePropertyFields(Acombo);
        break;
    }
    case DEF_ACTION_FIELD_REMOVE:
    case DEF_ACTION_FIELD_COLLECT:
        if (environments) {
            // The write lock covers both branches, as mergeFields relies on its caller to hold it.
            // It ends with this block, before updatePropertyFields takes its read lock on the same
            // object.
            TWriteGuard guard(*environments);
            if (Aaction == DEF_ACTION_FIELD_REMOVE)
                environments->getFieldNames().deleteString(comboText(Acombo));
            else
                environments->mergeFields();
        }
        updatePropertyFields(Acombo);
        break;
    default:
        break;
    }
}

} // namespace vx
