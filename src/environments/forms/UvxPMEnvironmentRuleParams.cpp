/*
 * Connects a two-row grid with the rule chosen in the tree. setRule points the grid at a rule and
 * decides which rows show, showRule copies the rule's values into them, and changedData writes an
 * edited row back. The group choice and m_offered are built together in updatePropertyGroups and
 * have to stay in step, because both showRule and changedData translate between a position and a
 * group id through them.
 */
#include "environments/forms/UvxPMEnvironmentRuleParams.h"

#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <algorithm>

namespace vx {

TvxPMEnvironmentRuleParams::TvxPMEnvironmentRuleParams(QWidget* Aowner, TParamViewOwn* Apv)
    : m_owner(Aowner), m_pv(Apv) {
    m_pv->root()->hide = true;
    m_pv->root()->addChild(std::make_unique<TParamViewEntry>(RULE_ROW_NAME, pveText,
                                                             resourceText(TEXT_RULES_ROW_NAME), nullptr));
    m_pv->root()->addChild(TParamViewEntry::createchoice(RULE_ROW_GROUP, resourceText(TEXT_RULES_ROW_GROUP),
                                                         "", 0, nullptr, false, '\n'));
    // Comes last because it looks up the group row, which has to exist by then.
    updatePropertyGroups();
}

TParamViewEntry* TvxPMEnvironmentRuleParams::row(int32_t Aid) const {
    return m_pv->root()->search(Aid, false);
}

void TvxPMEnvironmentRuleParams::setRule(TvxPMEnvironmentRuleInterface* Arule) {
    m_pv->resetControl();
    m_rule = Arule;
    row(RULE_ROW_NAME)->hide = m_rule == nullptr;
    // The cast gives null for a null rule as well as for a rule group, so both hide this row.
    row(RULE_ROW_GROUP)->hide = dynamic_cast<TvxPMEnvironmentRule*>(m_rule) == nullptr;
    if (m_rule)
        showRule();
    m_pv->update();
}

void TvxPMEnvironmentRuleParams::showRule() {
    if (!m_rule)
        return;
    TReadGuard guard(*m_rule);
    row(RULE_ROW_NAME)->setDataText(m_rule->getName());
    if (auto* rule = dynamic_cast<TvxPMEnvironmentRule*>(m_rule)) {
        int32_t choice = 0;
        if (const TvxPMEnvironmentPropertyGroup* group = rule->getGroupProperties()) {
            // A group that is switched off is not offered, so nothing is chosen then.
            const auto it = std::find(m_offered.begin(), m_offered.end(), group->getId());
            // Position 0 is the none entry, so a group found at index 1 of m_offered is choice 2;
            // one that is not offered gives -1.
            choice = it == m_offered.end() ? -1 : static_cast<int32_t>(it - m_offered.begin()) + 1;
        }
        row(RULE_ROW_GROUP)->setDataChoice(choice, true);
    }
    m_pv->update();
}

void TvxPMEnvironmentRuleParams::updatePropertyGroups() {
    m_pv->resetControl();
    m_offered.clear();
    std::string choices = resourceText(TEXT_RULES_GROUP_NONE);
    if (TvxPMEnvironments* environments = projectEnvironments()) {
        TvxPMEnvironmentPropertyGroups& groups = environments->getGroupProperties();
        TReadGuard guard(groups);
        const std::unique_ptr<TvxPMGroups> sorted = groups.getSortedGroups();
        for (int32_t i = 1; i <= sorted->maxind(); ++i) {
            TvxPMEnvironmentPropertyGroup* group = sorted->getGroup(i);
            TReadGuard groupGuard(*group);
            if (!group->getActive())
                continue;
            choices += "\n" + group->getName();
            // Recorded only together with its choice line. With groups A, B and C and B switched
            // off, the choices are none, A, C and the ids are A, C, so choice 2 means C.
            m_offered.push_back(group->getId());
        }
    }
    row(RULE_ROW_GROUP)->setChoices(choices, nullptr, false, false, false, 0, '\n');
    m_pv->update();
}

void TvxPMEnvironmentRuleParams::changedData(TParamViewEntry* Aentry) {
    if (!m_rule || !Aentry)
        return;
    if (Aentry->id == RULE_ROW_NAME) {
        TWriteGuard guard(*m_rule);
        m_rule->setName(Aentry->getDataText());
        m_renamed = true;
        return;
    }
    auto* rule = dynamic_cast<TvxPMEnvironmentRule*>(m_rule);
    if (Aentry->id != RULE_ROW_GROUP || !rule)
        return;
    const int32_t choice = Aentry->getDataChoice(true);
    TvxPMEnvironmentPropertyGroup* group = nullptr;
    TvxPMEnvironments* environments = projectEnvironments();
    if (choice >= 1 && choice <= static_cast<int32_t>(m_offered.size()) && environments) {
        TvxPMEnvironmentPropertyGroups& groups = environments->getGroupProperties();
        TReadGuard guard(groups);
        group = groups.search(m_offered[static_cast<size_t>(choice - 1)]);
    }
    // Choice 0, no choice or a position outside the list leaves group null, and the rule then
    // loses its group. The read guard on the groups has ended with its block, so the two locks are
    // not held together.
    TWriteGuard guard(*rule);
    rule->setGroupProperties(group);
    // A rule that is switched off can change its group without asking for a new import.
    if (rule->getActive())
        m_needreload = true;
}

} // namespace vx
