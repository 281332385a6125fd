/*
 * Evaluates, stores and edits the formulas that decide whether a rule holds. A list is satisfied
 * by one matching formula and keeps its formulas as "constraint" children of an XML tag. Text
 * edits end in the virtual setFormular, so the environment variant can mark its owner changed;
 * loading goes through the virtual createConstraint, so each list builds its own kind of
 * constraint. Positions and list indices count from 1, while std::string offsets count from 0.
 */
#include "environments/rules/UvxPMShapeRuleConstraints.h"

#include <algorithm>

#include "core/UStrUtils.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/rules/UvxPMEnvironmentRule.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMShapeRuleConstraint, TObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentRuleConstraint, TvxPMShapeRuleConstraint)
VX_REGISTER_CLASS(TvxPMShapeRuleConstraints, TDBObjectBase)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentsRuleConstraints, TvxPMShapeRuleConstraints)

namespace {

// The character at a 1-based position; none outside the text.
char charAt(const std::string& Atext, int32_t Apos) {
    return Apos >= 1 && Apos <= static_cast<int32_t>(Atext.size()) ? Atext[static_cast<size_t>(Apos - 1)]
                                                                   : '\0';
}

int32_t length(const std::string& Atext) {
    return static_cast<int32_t>(Atext.size());
}

// The editor's position, or the given fallback when it lies outside the text.
int32_t startAt(const std::string& Atext, int32_t Apos, int32_t Afallback) {
    return Apos < 1 || Apos > length(Atext) ? Afallback : Apos;
}

} // namespace

std::unique_ptr<TvxPMShapeRuleConstraint> TvxPMShapeRuleConstraint::clone() const {
    return std::make_unique<TvxPMShapeRuleConstraint>(m_formular);
}

bool TvxPMShapeRuleConstraint::isSatisfyed(const TShapeRuleEvaluator& Aevaluator) const {
    return Aevaluator.evaluate(m_formular);
}

void TvxPMShapeRuleConstraint::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("formular", m_formular);
}

// Moves right from the position to the next ")" and continues behind it. Without one the whole
// formula is bracketed first: "A = 1" becomes "(A = 1)" and then "(A = 1) AND ()".
void TvxPMShapeRuleConstraint::addAnd(int32_t Apos) {
    std::string formular = m_formular;
    if (formular.empty()) {
        setFormular("()");
        return;
    }
    int32_t p = startAt(formular, Apos, length(formular));
    while (p < length(formular) && charAt(formular, p) != ')')
        ++p;
    if (charAt(formular, p) != ')') {
        formular = "(" + formular + ")";
        // The two new brackets lengthen the text by two, so p moves from the old last character to
        // the new closing bracket, from 5 to 7 for "A = 1".
        p += 2;
    }
    const std::string rest = formular.substr(static_cast<size_t>(p));
    formular =
        formular.substr(0, static_cast<size_t>(p)) + (trimView(rest).empty() ? " AND ()" : " AND " + rest);
    setFormular(std::string(trimView(formular)));
}

// Looks left for "(" and right for ")" and gives up if the opposite bracket comes first, so a
// group that contains groups is left alone. In "(A) AND ()" without a position, l starts at 9 and
// r ends at 10; the "AND " moves l back to 5, and erasing 6 characters leaves "(A)".
void TvxPMShapeRuleConstraint::delAnd(int32_t Apos) {
    std::string formular = m_formular;
    if (formular.empty())
        return;
    // The fallback is one before the end, because starting on a final ")" would end the search at
    // once.
    int32_t l = startAt(formular, Apos, length(formular) - 1);
    int32_t r = l;
    for (;;) {
        if (charAt(formular, l) == ')')
            return;
        if (l < 2 || charAt(formular, l) == '(')
            break;
        --l;
    }
    if (charAt(formular, r) == '(')
        ++r;
    while (r < length(formular) && charAt(formular, r) != ')') {
        if (charAt(formular, r) == '(')
            return;
        ++r;
    }
    if (charAt(formular, l) != '(' || charAt(formular, r) != ')')
        return;
    if (l > 4 && formular.compare(static_cast<size_t>(l - 5), 4, "AND ") == 0)
        l -= 4;
    formular.erase(static_cast<size_t>(l - 1), static_cast<size_t>(r - l + 1));
    setFormular(std::string(trimView(formular)));
}

// The text goes in behind the next blank at or after the position, followed by a blank of its own:
// "B" at 2 in "A = 1" gives "A B = 1" and returns 4. If no blank follows, it goes in directly
// behind the first Apos characters.
int32_t TvxPMShapeRuleConstraint::insert(const std::string& Ainsert, int32_t Apos) {
    const std::string text = Ainsert.find(' ') != std::string::npos ? "\"" + Ainsert + "\"" : Ainsert;
    std::string formular = m_formular;
    if (formular.empty()) {
        setFormular(text);
        return length(text);
    }
    int32_t p = startAt(formular, Apos, length(formular));
    while (p < length(formular) && charAt(formular, p) != ' ')
        ++p;
    int32_t end;
    if (charAt(formular, p) == ' ') {
        formular.insert(static_cast<size_t>(p), text + " ");
        end = p + length(text) + 1;
    } else {
        const int32_t at = std::clamp(Apos, 0, length(formular));
        formular.insert(static_cast<size_t>(at), text);
        end = at + length(text);
    }
    setFormular(formular);
    return end;
}

// An equal text returns early, so writing back the same formula does not mark the owner changed.
// The owner may be null.
void TvxPMEnvironmentRuleConstraint::setFormular(const std::string& Avalue) {
    if (Avalue == m_formular)
        return;
    m_formular = Avalue;
    if (m_owner)
        m_owner->setChanged();
}

// The copy points to the same owner, so a later edit of the copy marks that owner changed too.
std::unique_ptr<TvxPMShapeRuleConstraint> TvxPMEnvironmentRuleConstraint::clone() const {
    return std::make_unique<TvxPMEnvironmentRuleConstraint>(m_owner, m_formular);
}

std::unique_ptr<TvxPMShapeRuleConstraint>
TvxPMShapeRuleConstraints::createConstraint(const std::string& Aformular) {
    return std::make_unique<TvxPMShapeRuleConstraint>(Aformular);
}

bool TvxPMShapeRuleConstraints::isSatisfyed(const TShapeRuleEvaluator& Aevaluator) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getConstraint(i)->isSatisfyed(Aevaluator))
            return true;
    return false;
}

void TvxPMShapeRuleConstraints::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "constraint")
            addFormular(child->getParam("formular"));
    }
}

void TvxPMShapeRuleConstraints::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        getConstraint(i)->save(*Axmltag.newChild("constraint"));
}

std::unique_ptr<TvxPMShapeRuleConstraint>
TvxPMEnvironmentsRuleConstraints::createConstraint(const std::string& Aformular) {
    return std::make_unique<TvxPMEnvironmentRuleConstraint>(m_owner, Aformular);
}

} // namespace vx
