#pragma once

// The lower grid of the rules editor: one row per definition of the chosen rule, and the
// editor's commands on definitions, formulas and the project's column names.

#include <cstdint>
#include <string>

class QComboBox;
class QWidget;

namespace vx {

class TParamViewEntry;
class TParamViewOwn;
class TvxPMEnvironmentRule;
class TvxPMEnvironmentRuleInterface;
class TvxPMShapeRuleConstraint;

// Definition commands.
inline constexpr int32_t DEF_ACTION_ADD = 1;
inline constexpr int32_t DEF_ACTION_DELETE = 2;
inline constexpr int32_t DEF_ACTION_AND_ADD = 3;
inline constexpr int32_t DEF_ACTION_AND_DELETE = 4;
inline constexpr int32_t DEF_ACTION_CLEAR = 5;
inline constexpr int32_t DEF_ACTION_FIELD_INSERT = 6;
inline constexpr int32_t DEF_ACTION_FIELD_NEW = 7;
inline constexpr int32_t DEF_ACTION_FIELD_REMOVE = 8;
inline constexpr int32_t DEF_ACTION_FIELD_COLLECT = 9;
inline constexpr int32_t DEF_ACTION_OPERATOR_INSERT = 10;

class TvxPMEnvironmentDefParams {
public:
    TvxPMEnvironmentDefParams(QWidget* Aowner, TParamViewOwn* Apv) : m_owner(Aowner), m_pv(Apv) {}

    TParamViewOwn* getPv() const { return m_pv; }
    // Null unless a rule (not a group) is shown.
    TvxPMEnvironmentRule* getRule() const { return m_rule; }
    bool getNeedreload() const { return m_needreload; }

    // Shows a rule's definitions with the first selected; anything else empties the grid.
    void setRule(TvxPMEnvironmentRuleInterface* Arule);
    void showDefinitions();
    // Selects the row with the event, only while none is selected.
    void selectRow(int32_t Aindex);
    // The definition of the row, or of the selected row without one; null for none.
    TvxPMShapeRuleConstraint* getRowConstraint(TParamViewEntry* Aentry = nullptr) const;
    void showFormula(TvxPMShapeRuleConstraint* Aconstraint, TParamViewEntry* Aentry = nullptr);
    // The project's column names, sorted.
    void updatePropertyFields(QComboBox* Acombo);
    // The operators offered.
    void updatePropertyOps(QComboBox* Acombo);

    bool isRule() const { return m_rule != nullptr; }
    bool isDefinitionActive() const;
    bool isDefinitionEmpty() const;
    bool hasDefinitionEmpty() const;
    // The length in bytes of the open editor's text up to the end of its selection, as the
    // formula operations count. Without an open editor, the caret the selected row's formula
    // had when its editor last lost the focus, while the formula is still that text; -1 when
    // there is none.
    int32_t getCaretPos() const;
    // Notes the open editor's caret before a click on a button or a list closes the editor,
    // so that the command the click starts works where the user left the caret.
    void keepCaret();

    void changedData(TParamViewEntry* Aentry);
    // One of the DEF_ACTION_ commands; Acombo is the list whose text is inserted or removed.
    void action(int32_t Aaction, QComboBox* Acombo);

private:
    QWidget* m_owner;
    TParamViewOwn* m_pv;
    TvxPMEnvironmentRule* m_rule = nullptr;
    bool m_needreload = false;
    // The caret kept by keepCaret: the row's tag, its formula then and the caret in it.
    int32_t m_keptRow = 0;
    std::string m_keptFormular;
    int32_t m_keptCaret = -1;

    void makeRow(int32_t Aindex, TvxPMShapeRuleConstraint& Aconstraint);
    // Writes the open editor into its row.
    void commit();
    void refresh();
    void rebuild(int32_t Aindex);
    void markReload();
    // Inserts the list's text at the caret (behind the formula when there is none) and
    // gives the formula's editor the focus again, its caret behind what went in.
    void insertAtCaret(TvxPMShapeRuleConstraint& Aconstraint, QComboBox* Acombo);
};

} // namespace vx
