#pragma once

// The definitions of a rule: formulas over shape attributes, of which one must hold; and
// the text operations the definition editor performs on a formula.

#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UXMLTag.h"

namespace vx {

class TvxPMEnvironmentRuleInterface;
struct TShapeRuleEvaluator;

class TvxPMShapeRuleConstraint : public TObject {
    VX_CLASS(TvxPMShapeRuleConstraint)
public:
    explicit TvxPMShapeRuleConstraint(const std::string& Aformular = "") : m_formular(Aformular) {}

    const std::string& getFormular() const { return m_formular; }
    virtual void setFormular(const std::string& Avalue) { m_formular = Avalue; }
    virtual std::unique_ptr<TvxPMShapeRuleConstraint> clone() const;
    void assign(const TvxPMShapeRuleConstraint& Asource) { setFormular(Asource.m_formular); }
    void clear() { setFormular(""); }
    bool isSatisfyed(const TShapeRuleEvaluator& Aevaluator) const;
    void load(const TXMLTag& Axmltag) { setFormular(Axmltag.getParam("formular")); }
    void save(TXMLTag& Axmltag) const;

    // Editing at the 1-based position Apos of the editor (below 1 when there is none).
    // Adds an empty AND group behind the bracket group at the position.
    void addAnd(int32_t Apos);
    // Deletes the bracket group at the position, with an "AND " in front of it.
    void delAnd(int32_t Apos);
    // Puts a column name or operator in at the position (quoted when it holds a blank); gives
    // the length of the formula up to the end of what went in, where the editor's caret goes.
    int32_t insert(const std::string& Ainsert, int32_t Apos);

protected:
    std::string m_formular;
};

// A definition of a rule; a change of its text marks the rule changed.
class TvxPMEnvironmentRuleConstraint : public TvxPMShapeRuleConstraint {
    VX_CLASS(TvxPMEnvironmentRuleConstraint)
public:
    TvxPMEnvironmentRuleConstraint(TvxPMEnvironmentRuleInterface* Aowner, const std::string& Aformular)
        : TvxPMShapeRuleConstraint(Aformular), m_owner(Aowner) {}

    void setFormular(const std::string& Avalue) override;
    std::unique_ptr<TvxPMShapeRuleConstraint> clone() const override;

private:
    TvxPMEnvironmentRuleInterface* m_owner;
};

// Definitions in order, owned; 1-based.
class TvxPMShapeRuleConstraints : public TDBObjectBase {
    VX_CLASS(TvxPMShapeRuleConstraints)
public:
    explicit TvxPMShapeRuleConstraints(int32_t Aautoinc = 64) : TDBObjectBase(Aautoinc) {}

    TvxPMShapeRuleConstraint* getConstraint(int32_t Aind) const {
        return static_cast<TvxPMShapeRuleConstraint*>(getObject(Aind));
    }
    virtual std::unique_ptr<TvxPMShapeRuleConstraint> createConstraint(const std::string& Aformular);
    int32_t addFormular(const std::string& Aformular) { return add(createConstraint(Aformular).release()); }
    // The first definition that holds ends the search with true; none gives false.
    bool isSatisfyed(const TShapeRuleEvaluator& Aevaluator) const;
    // Appends a definition per "constraint" child.
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;
};

// The definitions of one rule.
class TvxPMEnvironmentsRuleConstraints : public TvxPMShapeRuleConstraints {
    VX_CLASS(TvxPMEnvironmentsRuleConstraints)
public:
    explicit TvxPMEnvironmentsRuleConstraints(TvxPMEnvironmentRuleInterface* Aowner)
        : TvxPMShapeRuleConstraints(2), m_owner(Aowner) {}
    std::unique_ptr<TvxPMShapeRuleConstraint> createConstraint(const std::string& Aformular) override;

private:
    TvxPMEnvironmentRuleInterface* m_owner;
};

} // namespace vx
