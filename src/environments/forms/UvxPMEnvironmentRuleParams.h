#pragma once

// The upper grid of the rules editor: the name of the chosen rule or rule group, and the
// property group a rule gives the shapes it matches.

#include "platform/Guid.h"

#include <cstdint>
#include <vector>

class QWidget;

namespace vx {

class TParamViewEntry;
class TParamViewOwn;
class TvxPMEnvironmentRuleInterface;

inline constexpr int32_t RULE_ROW_NAME = 1;
inline constexpr int32_t RULE_ROW_GROUP = 2;

class TvxPMEnvironmentRuleParams {
public:
    // Adds both rows to the grid's root and fills the group choice.
    TvxPMEnvironmentRuleParams(QWidget* Aowner, TParamViewOwn* Apv);

    TParamViewOwn* getPv() const { return m_pv; }
    TvxPMEnvironmentRuleInterface* getRule() const { return m_rule; }
    bool getRenamed() const { return m_renamed; }
    void setRenamed(bool Avalue) { m_renamed = Avalue; }
    bool getNeedreload() const { return m_needreload; }
    TParamViewEntry* row(int32_t Aid) const;

    // Null hides every row; a rule group shows only its name.
    void setRule(TvxPMEnvironmentRuleInterface* Arule);
    void showRule();
    // The offered groups: none first, then the project's active groups sorted by name.
    void updatePropertyGroups();
    void changedData(TParamViewEntry* Aentry);

private:
    QWidget* m_owner;
    TParamViewOwn* m_pv;
    TvxPMEnvironmentRuleInterface* m_rule = nullptr;
    bool m_renamed = false;
    bool m_needreload = false;
    // The groups behind the choices after the none entry, in their order: two groups may
    // share a name, so the choice is taken by position, never by its text.
    std::vector<TGUID> m_offered;
};

} // namespace vx
