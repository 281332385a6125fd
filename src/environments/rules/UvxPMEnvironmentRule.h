#pragma once

// The rule tree that splits imported land use into child environments: rules name the
// property group a shape gets when one of their definitions holds; rule groups hold rules
// and further groups in order.

#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "environments/rules/UvxPMShapeRuleConstraints.h"
#include "platform/Guid.h"
#include "project/UvxPMObject.h"

namespace vx {

class TXMLTag;
class TvxPMEnvironmentPropertyGroup;
class TvxPMProjectInterface;
struct TShapeRuleEvaluator;

class TvxPMEnvironmentRuleInterface : public TvxPMObject {
    VX_CLASS(TvxPMEnvironmentRuleInterface)
public:
    // A new GUID, active, no owner.
    explicit TvxPMEnvironmentRuleInterface(const std::string& Aname);

    const TGUID& getId() const { return m_id; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& Avalue) { changeValue(m_name, Avalue); }
    bool getActive() const { return m_active; }
    void setActive(bool Avalue) { changeValue(m_active, Avalue); }
    TvxPMEnvironmentRuleInterface* getOwner() const { return m_owner; }
    void setOwner(TvxPMEnvironmentRuleInterface* Aowner) { m_owner = Aowner; }
    // The project the rules belong to: the one their root was given (null when none was).
    TvxPMProjectInterface* getProject() const { return m_owner ? m_owner->getProject() : m_project; }
    void setProject(TvxPMProjectInterface* Aproject) { m_project = Aproject; }
    // The owners' names and this one's, joined by backslashes.
    std::string getNamePath() const;

    // Name and active flag (never the id).
    virtual void assign(const TvxPMEnvironmentRuleInterface& Asource);
    // The property group a shape gets from this rule or group; null for none.
    virtual TvxPMEnvironmentPropertyGroup* search(const TShapeRuleEvaluator& Aevaluator) = 0;
    // A copy with new ids throughout, owned by the caller.
    virtual std::unique_ptr<TvxPMEnvironmentRuleInterface> clone() = 0;
    virtual void checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) = 0;
    virtual bool isCatchAll() const = 0;
    virtual void load(const TXMLTag& Axmltag);
    virtual void save(TXMLTag& Axmltag);

protected:
    TGUID m_id;
    std::string m_name;
    bool m_active = true;
    TvxPMEnvironmentRuleInterface* m_owner = nullptr;
    TvxPMProjectInterface* m_project = nullptr;
};

class TvxPMEnvironmentRule : public TvxPMEnvironmentRuleInterface {
    VX_CLASS(TvxPMEnvironmentRule)
public:
    explicit TvxPMEnvironmentRule(const std::string& Aname = "");

    void reset() override;
    TvxPMEnvironmentPropertyGroup* getGroupProperties() const { return m_groupProperties; }
    void setGroupProperties(TvxPMEnvironmentPropertyGroup* Avalue) { changeValue(m_groupProperties, Avalue); }
    bool hasGroupProperties() const { return m_groupProperties != nullptr; }
    int32_t getConstraintsCount() const { return m_constraints.maxind(); }
    TvxPMShapeRuleConstraint* getConstraint(int32_t Aind) const { return m_constraints.getConstraint(Aind); }
    int32_t getIndex(const TvxPMShapeRuleConstraint* Aconstraint) const {
        return m_constraints.getIndex(Aconstraint);
    }
    TvxPMEnvironmentsRuleConstraints& getConstraints() { return m_constraints; }
    int32_t addConstraint(std::unique_ptr<TvxPMShapeRuleConstraint> Aconstraint);
    void deleteConstraint(int32_t Aind);

    void assign(const TvxPMEnvironmentRuleInterface& Asource) override;
    TvxPMEnvironmentPropertyGroup* search(const TShapeRuleEvaluator& Aevaluator) override;
    std::unique_ptr<TvxPMEnvironmentRuleInterface> clone() override;
    void checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) override;
    bool isCatchAll() const override { return m_constraints.maxind() == 0; }
    void load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) override;

private:
    TvxPMEnvironmentPropertyGroup* m_groupProperties = nullptr;
    TvxPMEnvironmentsRuleConstraints m_constraints{this};
};

class TvxPMEnvironmentRuleGroup : public TvxPMEnvironmentRuleInterface {
    VX_CLASS(TvxPMEnvironmentRuleGroup)
public:
    explicit TvxPMEnvironmentRuleGroup(const std::string& Aname = "");

    bool getChanged() const override;
    // Frees the members without telling anyone.
    void reset() override;

    int32_t getRulesCount() const { return m_rules.maxind(); }
    bool checkIndex(int32_t Aind) const { return m_rules.checkIndex(Aind); }
    TvxPMEnvironmentRuleInterface* getRule(int32_t Aind) const {
        return static_cast<TvxPMEnvironmentRuleInterface*>(m_rules.getObject(Aind));
    }
    int32_t getIndex(const TvxPMEnvironmentRuleInterface* Arule) const { return m_rules.getIndex(Arule); }
    // The member with that id, among nested groups too when Arecursive; never this group.
    TvxPMEnvironmentRuleInterface* search(const TGUID& Aid, bool Arecursive);
    TvxPMEnvironmentRuleInterface* getRule(const TGUID& Aid, bool Arecursive) {
        return search(Aid, Arecursive);
    }
    int32_t addRule(std::unique_ptr<TvxPMEnvironmentRuleInterface> Arule);
    // Behind position Aind (0 = first; at or beyond the count appends).
    int32_t insertRule(int32_t Aind, std::unique_ptr<TvxPMEnvironmentRuleInterface> Arule);
    // With Afree the environments hear of the member (and of every member nested in it)
    // before it is freed; without, the caller gets it back.
    std::unique_ptr<TvxPMEnvironmentRuleInterface> deleteRule(int32_t Aind, bool Afree);
    std::unique_ptr<TvxPMEnvironmentRuleInterface> deleteRule(TvxPMEnvironmentRuleInterface* Arule,
                                                              bool Afree) {
        return deleteRule(getIndex(Arule), Afree);
    }
    void clear();

    void assign(const TvxPMEnvironmentRuleInterface& Asource) override;
    TvxPMEnvironmentPropertyGroup* search(const TShapeRuleEvaluator& Aevaluator) override;
    std::unique_ptr<TvxPMEnvironmentRuleInterface> clone() override;
    void checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) override;
    bool isCatchAll() const override { return false; }
    // Appends the members read to those present.
    void load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) override;

private:
    TDBObjectBase m_rules{4};
};

} // namespace vx
