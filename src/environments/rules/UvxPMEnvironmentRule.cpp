/*
 * Loads, saves, copies, edits and evaluates a tree of environment rules. A group asks its members
 * in order and a rule answers with its property group when its constraints hold, so the first
 * answer found depth first decides. Members reach the project through their chain of owners, which
 * is why a rule needs its owner before it loads and keeps it until its deletion has been reported.
 * Groups own their members and count them from 1. The derived load and save methods finish with
 * the base version, which clears the changed flag.
 */
#include "environments/rules/UvxPMEnvironmentRule.h"

#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/style/UvxPMEnvironmentProperty.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentRuleInterface, TvxPMObject)
VX_REGISTER_CLASS(TvxPMEnvironmentRule, TvxPMEnvironmentRuleInterface)
VX_REGISTER_CLASS(TvxPMEnvironmentRuleGroup, TvxPMEnvironmentRuleInterface)

namespace {

// Compares exact spellings, so any other text counts as inactive: "X" and "ja" give true, "yes"
// and "True" give false.
bool readActive(const std::string& Avalue) {
    return Avalue == "true" || Avalue == "TRUE" || Avalue == "ja" || Avalue == "JA" || Avalue == "X";
}

} // namespace

// --- common ---------------------------------------------------------------------------------

TvxPMEnvironmentRuleInterface::TvxPMEnvironmentRuleInterface(const std::string& Aname) : m_name(Aname) {
    createGuid(m_id);
}

std::string TvxPMEnvironmentRuleInterface::getNamePath() const {
    return m_owner ? m_owner->getNamePath() + "\\" + m_name : m_name;
}

void TvxPMEnvironmentRuleInterface::assign(const TvxPMEnvironmentRuleInterface& Asource) {
    setName(Asource.m_name);
    setActive(Asource.m_active);
}

void TvxPMEnvironmentRuleInterface::load(const TXMLTag& Axmltag) {
    m_id = strToGuid(Axmltag.getParam("id"));
    m_name = Axmltag.getParam("name");
    m_active = readActive(Axmltag.getParam("active"));
    setUnChanged();
}

void TvxPMEnvironmentRuleInterface::save(TXMLTag& Axmltag) {
    Axmltag.setParam("id", guidToStr(m_id));
    Axmltag.setParam("name", m_name);
    Axmltag.setParam("active", m_active ? "true" : "false");
    setUnChanged();
}

// --- rules ----------------------------------------------------------------------------------

TvxPMEnvironmentRule::TvxPMEnvironmentRule(const std::string& Aname) : TvxPMEnvironmentRuleInterface(Aname) {}

void TvxPMEnvironmentRule::reset() {
    m_constraints.clear();
    m_groupProperties = nullptr;
    TvxPMEnvironmentRuleInterface::reset();
}

int32_t TvxPMEnvironmentRule::addConstraint(std::unique_ptr<TvxPMShapeRuleConstraint> Aconstraint) {
    m_changed = true;
    return m_constraints.add(Aconstraint.release());
}

void TvxPMEnvironmentRule::deleteConstraint(int32_t Aind) {
    m_constraints.deleteObject(Aind, true);
    m_changed = true;
}

void TvxPMEnvironmentRule::assign(const TvxPMEnvironmentRuleInterface& Asource) {
    TvxPMEnvironmentRuleInterface::assign(Asource);
    auto& source = const_cast<TvxPMEnvironmentRule&>(dynamic_cast<const TvxPMEnvironmentRule&>(Asource));
    TReadGuard guard(source);
    setGroupProperties(source.m_groupProperties);
    // Each constraint is rebuilt from its formula text, so the copy shares none with the source.
    // They are appended to those already present; clone begins with an empty rule.
    for (int32_t i = 1; i <= source.getConstraintsCount(); ++i)
        addConstraint(m_constraints.createConstraint(source.getConstraint(i)->getFormular()));
}

TvxPMEnvironmentPropertyGroup* TvxPMEnvironmentRule::search(const TShapeRuleEvaluator& Aevaluator) {
    // Without constraints the rule matches any line. A matching rule that has no property group
    // also gives null, so the group that asks goes on to its next member.
    return isCatchAll() || m_constraints.isSatisfyed(Aevaluator) ? m_groupProperties : nullptr;
}

std::unique_ptr<TvxPMEnvironmentRuleInterface> TvxPMEnvironmentRule::clone() {
    // The copy keeps the GUID from its constructor, because assign copies no id.
    auto rule = std::make_unique<TvxPMEnvironmentRule>();
    TWriteGuard guard(*rule);
    rule->assign(*this);
    return rule;
}

void TvxPMEnvironmentRule::checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) {
    // Compares ids, not addresses, and does nothing when either side is null.
    if (m_groupProperties && Agroup && m_groupProperties->getId() == Agroup->getId())
        setGroupProperties(nullptr);
}

void TvxPMEnvironmentRule::load(const TXMLTag& Axmltag) {
    if (const TXMLTag* constraints = Axmltag.findChild("constraints"))
        m_constraints.load(*constraints);
    // Needs the owner to be set, because getProject climbs to the root for the project. An id the
    // project does not know leaves the rule without a property group.
    if (Axmltag.hasParam("groupproperties"))
        m_groupProperties = findProjectPropertyGroup(getProject(), Axmltag.getParam("groupproperties"));
    TvxPMEnvironmentRuleInterface::load(Axmltag);
}

void TvxPMEnvironmentRule::save(TXMLTag& Axmltag) {
    // The constraints element is written even when there are none, while groupproperties is left
    // out when no group is set.
    m_constraints.save(*Axmltag.newChild("constraints"));
    if (m_groupProperties)
        Axmltag.setParam("groupproperties", guidToStr(m_groupProperties->getId()));
    TvxPMEnvironmentRuleInterface::save(Axmltag);
}

// --- rule groups ----------------------------------------------------------------------------

TvxPMEnvironmentRuleGroup::TvxPMEnvironmentRuleGroup(const std::string& Aname)
    : TvxPMEnvironmentRuleInterface(Aname) {}

// A change in a member is not passed up to its owner. Instead the question goes down, so a changed
// rule several groups below makes the root report a change too.
bool TvxPMEnvironmentRuleGroup::getChanged() const {
    if (m_changed)
        return true;
    for (int32_t i = 1; i <= getRulesCount(); ++i)
        if (getRule(i)->getChanged())
            return true;
    return false;
}

void TvxPMEnvironmentRuleGroup::reset() {
    m_rules.clear();
    TvxPMEnvironmentRuleInterface::reset();
}

TvxPMEnvironmentRuleInterface* TvxPMEnvironmentRuleGroup::search(const TGUID& Aid, bool Arecursive) {
    for (int32_t i = 1; i <= getRulesCount(); ++i)
        if (getRule(i)->getId() == Aid)
            return getRule(i);
    if (!Arecursive)
        return nullptr;
    for (int32_t i = 1; i <= getRulesCount(); ++i) {
        auto* group = dynamic_cast<TvxPMEnvironmentRuleGroup*>(getRule(i));
        if (!group)
            continue;
        TReadGuard guard(*group);
        if (TvxPMEnvironmentRuleInterface* found = group->search(Aid, true))
            return found;
    }
    return nullptr;
}

int32_t TvxPMEnvironmentRuleGroup::addRule(std::unique_ptr<TvxPMEnvironmentRuleInterface> Arule) {
    Arule->setOwner(this);
    m_changed = true;
    return m_rules.add(Arule.release());
}

int32_t TvxPMEnvironmentRuleGroup::insertRule(int32_t Aind,
                                              std::unique_ptr<TvxPMEnvironmentRuleInterface> Arule) {
    // Aind is the position to go behind, so 1 in [a, b] gives [a, new, b]. Here 2 or more appends,
    // and a negative value is raised to 0, the front.
    if (Aind >= getRulesCount())
        return addRule(std::move(Arule));
    Arule->setOwner(this);
    m_changed = true;
    return m_rules.insert(std::max(Aind, 0), Arule.release());
}

std::unique_ptr<TvxPMEnvironmentRuleInterface> TvxPMEnvironmentRuleGroup::deleteRule(int32_t Aind,
                                                                                     bool Afree) {
    if (!checkIndex(Aind))
        return nullptr;
    // Until deleteObject drops the slot, both this pointer and the list refer to the member, so
    // nothing in between may free it.
    std::unique_ptr<TvxPMEnvironmentRuleInterface> rule(getRule(Aind));
    if (Afree) {
        // The member is reported before its own members are, so for a group holding one rule the
        // environments hear of the group first.
        if (TvxPMEnvironments* environments = projectEnvironments(getProject()))
            environments->checkDeleteRuleRoot(rule.get());
        // Still owned, a group's members reach the project's environments while it lets go
        // of them.
        if (auto* group = dynamic_cast<TvxPMEnvironmentRuleGroup*>(rule.get())) {
            TWriteGuard guard(*group);
            group->clear();
        }
    }
    rule->setOwner(nullptr);
    // The false drops the slot without freeing the object, which rule still owns. With Afree the
    // reset then frees it and the result is null, as it is for an invalid index.
    m_rules.deleteObject(Aind, false);
    m_changed = true;
    if (Afree)
        rule.reset();
    return rule;
}

void TvxPMEnvironmentRuleGroup::clear() {
    // Runs from the back so that a removal does not shift the positions still to be visited.
    for (int32_t i = getRulesCount(); i >= 1; --i)
        deleteRule(i, true);
}

void TvxPMEnvironmentRuleGroup::assign(const TvxPMEnvironmentRuleInterface& Asource) {
    TvxPMEnvironmentRuleInterface::assign(Asource);
    auto& source =
        const_cast<TvxPMEnvironmentRuleGroup&>(dynamic_cast<const TvxPMEnvironmentRuleGroup&>(Asource));
    TReadGuard guard(source);
    for (int32_t i = 1; i <= source.getRulesCount(); ++i)
        addRule(source.getRule(i)->clone());
}

TvxPMEnvironmentPropertyGroup* TvxPMEnvironmentRuleGroup::search(const TShapeRuleEvaluator& Aevaluator) {
    for (int32_t i = 1; i <= getRulesCount(); ++i) {
        TvxPMEnvironmentRuleInterface* rule = getRule(i);
        TReadGuard guard(*rule);
        // Checked by the group that asks, so an inactive subgroup hides everything below it, while
        // the flag of the group on which the search starts is not looked at.
        if (!rule->getActive())
            continue;
        if (TvxPMEnvironmentPropertyGroup* group = rule->search(Aevaluator))
            return group;
    }
    return nullptr;
}

std::unique_ptr<TvxPMEnvironmentRuleInterface> TvxPMEnvironmentRuleGroup::clone() {
    auto group = std::make_unique<TvxPMEnvironmentRuleGroup>();
    TWriteGuard guard(*group);
    group->assign(*this);
    return group;
}

void TvxPMEnvironmentRuleGroup::checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) {
    for (int32_t i = 1; i <= getRulesCount(); ++i) {
        TvxPMEnvironmentRuleInterface* rule = getRule(i);
        TWriteGuard guard(*rule);
        rule->checkDeletePropertyGroup(Agroup);
    }
}

void TvxPMEnvironmentRuleGroup::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& element = *Axmltag.getChildAt(i);
        // The tag name is compared case-sensitively. Elements with another name or an unknown type
        // are skipped without stopping the load.
        if (element.m_tagid != "rule")
            continue;
        const std::string& type = element.getParam("type");
        std::unique_ptr<TvxPMEnvironmentRuleInterface> rule;
        if (type == "TvxPMEnvironmentRule")
            rule = std::make_unique<TvxPMEnvironmentRule>();
        else if (type == "TvxPMEnvironmentRuleGroup")
            rule = std::make_unique<TvxPMEnvironmentRuleGroup>();
        else
            continue;
        // The rule finds its property group through the project of the rules it joins.
        rule->setOwner(this);
        {
            TWriteGuard guard(*rule);
            rule->load(element);
        }
        addRule(std::move(rule));
    }
    TvxPMEnvironmentRuleInterface::load(Axmltag);
}

void TvxPMEnvironmentRuleGroup::save(TXMLTag& Axmltag) {
    for (int32_t i = 1; i <= getRulesCount(); ++i) {
        TvxPMEnvironmentRuleInterface* rule = getRule(i);
        TReadGuard guard(*rule);
        TXMLTag* element = Axmltag.newChild("rule");
        // load compares this text with its two class names, so both places must agree or saved
        // rules are skipped on reading.
        element->setParam("type", rule->className());
        rule->save(*element);
    }
    TvxPMEnvironmentRuleInterface::save(Axmltag);
}

} // namespace vx
