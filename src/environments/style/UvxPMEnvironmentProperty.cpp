/*
 * Keeps sets of optional style values for tag, range, border, fill and line, and a list of named
 * groups of them. A value counts only while its bit is set in m_definitions; setting, copying,
 * saving and loading work bit by bit on that mask. A group adds an id, a name and a use flag to
 * such a set, and the list finds, sorts, deletes and stores groups and creates the default one
 * when it is asked for. Changed flags are set by edits and cleared by saving and loading, for a
 * group and for the list separately.
 */
#include "environments/style/UvxPMEnvironmentProperty.h"

#include <algorithm>

#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

namespace {

struct TDefinitionKey {
    int32_t bit;
    const char* key;
};

// The integer values in the order of saving and assigning (the range, bit 2, stands between
// the tag and the border).
constexpr TDefinitionKey INT_DEFINITIONS[] = {
    {ENVPROP_TAG, "tag"},
    {ENVPROP_BORDERSTYLE, "borderstyle"},
    {ENVPROP_BORDERCOLOR, "bordercolor"},
    {ENVPROP_BORDERBACKCOLOR, "borderbackcolor"},
    {ENVPROP_BORDERWIDTH, "borderwidth"},
    {ENVPROP_BORDERTRANSPARENCY, "bordertransparency"},
    {ENVPROP_FILLSTYLE, "fillstyle"},
    {ENVPROP_FILLCOLOR, "fillcolor"},
    {ENVPROP_FILLWIDTH, "fillwidth"},
    {ENVPROP_FILLDISTANCE, "filldistance"},
    {ENVPROP_FILLTRANSPARENCY, "filltransparency"},
    {ENVPROP_LINESTYLE, "linestyle"},
    {ENVPROP_LINECOLOR, "linecolor"},
    {ENVPROP_LINEBACKCOLOR, "linebackcolor"},
    {ENVPROP_LINEWIDTH, "linewidth"},
    {ENVPROP_LINETRANSPARENCY, "linetransparency"},
};

bool isTransparency(int32_t Adefinition) {
    return Adefinition == ENVPROP_BORDERTRANSPARENCY || Adefinition == ENVPROP_FILLTRANSPARENCY ||
           Adefinition == ENVPROP_LINETRANSPARENCY;
}

bool isDummyName(const std::string& Aname) {
    return trimUpperCase(Aname) == "DUMMY";
}

} // namespace

VX_REGISTER_CLASS(TvxPMEnvironmentProperty, TvxPMObject)
VX_REGISTER_CLASS(TvxPMEnvironmentPropertyGroup, TvxPMEnvironmentProperty)
VX_REGISTER_ABSTRACT_CLASS(TvxPMGroups, TDBObject)
VX_REGISTER_CLASS(TvxPMEnvironmentPropertyGroups, TvxPMObject)

// --- style values ---------------------------------------------------------------------------

TvxPMEnvironmentProperty::TvxPMEnvironmentProperty() = default;

void TvxPMEnvironmentProperty::reset() {
    m_definitions = 0;
    m_tag = 0;
    m_range.reset();
    m_border.init();
    m_fill.init();
    m_line.init();
    TvxPMObject::reset();
}

void TvxPMEnvironmentProperty::setDefinition(int32_t Adefinition) {
    m_definitions |= Adefinition;
    m_changed = true;
}

// Only the bit goes: the field keeps its last value, and getValue still returns it. The changed
// flag is set even if the bit was already clear.
void TvxPMEnvironmentProperty::clearDefinition(int32_t Adefinition) {
    m_definitions &= ~Adefinition;
    m_changed = true;
}

// The one mapping from a definition bit to its integer field, shared by getValue, setValue and
// getProperty. The range is not an integer, so its bit gives null.
int32_t* TvxPMEnvironmentProperty::intField(int32_t Adefinition) {
    switch (Adefinition) {
    case ENVPROP_TAG:
        return &m_tag;
    case ENVPROP_BORDERSTYLE:
        return &m_border.m_style;
    case ENVPROP_BORDERCOLOR:
        return &m_border.m_color;
    case ENVPROP_BORDERBACKCOLOR:
        return &m_border.m_colorback;
    case ENVPROP_BORDERWIDTH:
        return &m_border.m_width;
    case ENVPROP_BORDERTRANSPARENCY:
        return &m_border.m_transparency;
    case ENVPROP_FILLSTYLE:
        return &m_fill.m_style;
    case ENVPROP_FILLCOLOR:
        return &m_fill.m_color;
    case ENVPROP_FILLWIDTH:
        return &m_fill.m_width;
    case ENVPROP_FILLDISTANCE:
        return &m_fill.m_distance;
    case ENVPROP_FILLTRANSPARENCY:
        return &m_fill.m_transparency;
    case ENVPROP_LINESTYLE:
        return &m_line.m_style;
    case ENVPROP_LINECOLOR:
        return &m_line.m_color;
    case ENVPROP_LINEBACKCOLOR:
        return &m_line.m_colorback;
    case ENVPROP_LINEWIDTH:
        return &m_line.m_width;
    case ENVPROP_LINETRANSPARENCY:
        return &m_line.m_transparency;
    default:
        return nullptr;
    }
}

// Depends on the numeric order of the bits, with border below fill below line. The tests run from
// the highest section down; the tag and range bits match none and mark no section.
void TvxPMEnvironmentProperty::markDefined(int32_t Adefinition) {
    if (Adefinition >= ENVPROP_LINESTYLE)
        m_line.m_defined = true;
    else if (Adefinition >= ENVPROP_FILLSTYLE)
        m_fill.m_defined = true;
    else if (Adefinition >= ENVPROP_BORDERSTYLE)
        m_border.m_defined = true;
}

int32_t TvxPMEnvironmentProperty::getValue(int32_t Adefinition) const {
    const int32_t* field = const_cast<TvxPMEnvironmentProperty*>(this)->intField(Adefinition);
    return field ? *field : 0;
}

// A value counts as new while its bit is clear, so setting 0 on a fresh object still defines it.
// Bits without an integer field are ignored. Transparencies are limited to 0..255, so 300 is
// stored as 255.
void TvxPMEnvironmentProperty::setValue(int32_t Adefinition, int32_t Avalue) {
    int32_t* field = intField(Adefinition);
    if (!field || (hasDefinition(Adefinition) && *field == Avalue))
        return;
    *field = isTransparency(Adefinition) ? std::clamp(Avalue, 0, 255) : Avalue;
    markDefined(Adefinition);
    setDefinition(Adefinition);
}

void TvxPMEnvironmentProperty::setRange(const TvxPMRange& Avalue) {
    if (hasDefinition(ENVPROP_RANGE) && m_range.isEqual(Avalue))
        return;
    m_range.assign(Avalue);
    setDefinition(ENVPROP_RANGE);
}

// Leaves data untouched when the value is not defined, so a caller can preset its own default.
bool TvxPMEnvironmentProperty::getProperty(int32_t Adefinition, int32_t& data) const {
    if (!hasDefinition(Adefinition))
        return false;
    if (const int32_t* field = const_cast<TvxPMEnvironmentProperty*>(this)->intField(Adefinition))
        data = *field;
    return true;
}

bool TvxPMEnvironmentProperty::getProperty(int32_t Adefinition, TvxPMRange& data) const {
    if (!hasDefinition(Adefinition))
        return false;
    if (Adefinition == ENVPROP_RANGE)
        data.assign(m_range);
    return true;
}

// Makes the set of definitions equal to the source's: what the source lacks is cleared here, not
// kept. Going through setValue and setRange also keeps the section marks and the changed flag up
// to date.
void TvxPMEnvironmentProperty::assign(const TvxPMEnvironmentProperty& Asource) {
    for (int32_t bit = ENVPROP_TAG; bit <= ENVPROP_LAST; bit <<= 1) {
        if (!Asource.hasDefinition(bit))
            clearDefinition(bit);
        else if (bit == ENVPROP_RANGE)
            setRange(Asource.m_range);
        else
            setValue(bit, Asource.getValue(bit));
    }
}

// Writes defined values only, so that a missing parameter reads back as undefined. It also clears
// the changed flag, which is why it is not const.
void TvxPMEnvironmentProperty::save(TXMLTag& Axmltag) {
    for (int32_t bit = ENVPROP_TAG; bit <= ENVPROP_LAST; bit <<= 1) {
        if (!hasDefinition(bit))
            continue;
        if (bit == ENVPROP_RANGE) {
            m_range.save(Axmltag);
            continue;
        }
        for (const TDefinitionKey& definition : INT_DEFINITIONS)
            if (definition.bit == bit)
                Axmltag.setParamInt(definition.key, getValue(bit));
    }
    setUnChanged();
}

// Adds what the tag holds and clears nothing, so values defined earlier stay unless they are
// overwritten. A stored "0" defines its value, while an empty or missing parameter does not.
void TvxPMEnvironmentProperty::load(const TXMLTag& Axmltag) {
    if (!Axmltag.getParam("tag").empty())
        setValue(ENVPROP_TAG, Axmltag.getParamInt("tag", 0));
    TvxPMRange range;
    range.load(Axmltag);
    if (range.isDefined())
        setRange(range);
    for (const TDefinitionKey& definition : INT_DEFINITIONS)
        if (definition.bit != ENVPROP_TAG && !Axmltag.getParam(definition.key).empty())
            setValue(definition.bit, Axmltag.getParamInt(definition.key, 0));
    setUnChanged();
}

// --- property groups ------------------------------------------------------------------------

TvxPMEnvironmentPropertyGroup::TvxPMEnvironmentPropertyGroup(const std::string& Aname) : m_name(Aname) {
    createGuid(m_id);
}

// m_dummy is derived from the name and has to be worked out again when the name changes, as
// setName, assign and load do.
void TvxPMEnvironmentPropertyGroup::applyDummyRule() {
    m_dummy = isDummyName(m_name);
}

void TvxPMEnvironmentPropertyGroup::setName(const std::string& Aname) {
    if (changeValue(m_name, Aname))
        applyDummyRule();
}

// The group's name and whether it is used (written only when it is not). The id is kept by
// hand: a copy keeps its own.
template <class V>
void TvxPMEnvironmentPropertyGroup::fields(V& Av) {
    Av(&TvxPMEnvironmentPropertyGroup::m_name, TStoredField<std::string>{.xml = "name"});
    Av(&TvxPMEnvironmentPropertyGroup::m_active,
       TStoredField<bool>{.xml = "active", .fallback = true, .xmlOmitsFallback = true});
}

// The source must itself be a group, since a failed reference cast throws std::bad_cast. Equal
// fields skip only the second half; the style values have been copied by then.
void TvxPMEnvironmentPropertyGroup::assign(const TvxPMEnvironmentProperty& Asource) {
    TvxPMEnvironmentProperty::assign(Asource);
    const auto& source = dynamic_cast<const TvxPMEnvironmentPropertyGroup&>(Asource);
    if (equalFields(*this, source))
        return;
    assignFields(*this, source);
    applyDummyRule();
    setChanged();
}

// The copy gets a fresh id from its constructor. assign can mark it changed, so the flag is
// cleared before the copy is handed out.
std::unique_ptr<TvxPMEnvironmentPropertyGroup> TvxPMEnvironmentPropertyGroup::clone() {
    TReadGuard guard(*this);
    auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>();
    TWriteGuard groupGuard(*group);
    group->assign(*this);
    group->setUnChanged();
    return group;
}

void TvxPMEnvironmentPropertyGroup::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    writeFieldsXML(*this, Axmltag);
    TvxPMEnvironmentProperty::save(Axmltag);
}

// The stored id replaces the one made by the constructor. Reading the fields sets the name without
// setName, hence the applyDummyRule call. The base load comes last because it clears the changed
// flag.
void TvxPMEnvironmentPropertyGroup::load(const TXMLTag& Axmltag) {
    m_id = Axmltag.getParamGuid("id");
    readFieldsXML(*this, Axmltag);
    applyDummyRule();
    TvxPMEnvironmentProperty::load(Axmltag);
}

// --- the list -------------------------------------------------------------------------------

int32_t TvxPMGroups::getIndex(const TGUID& Aid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getGroup(i)->getId() == Aid)
            return i;
    return 0;
}

// All pointers are gathered first, because writing the order back overwrites the slots one by one.
// The comparison is by character code, so "Zoo" comes before "apple", and groups with equal names
// keep their relative order.
void TvxPMGroups::sort() {
    std::vector<TvxPMEnvironmentPropertyGroup*> groups;
    for (int32_t i = 1; i <= maxind(); ++i)
        groups.push_back(getGroup(i));
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto* Aa, const auto* Ab) { return Aa->getName() < Ab->getName(); });
    for (int32_t i = 1; i <= maxind(); ++i)
        TDBObjectBase::setObject(i, groups[static_cast<size_t>(i - 1)], false);
}

TvxPMEnvironmentPropertyGroups::TvxPMEnvironmentPropertyGroups(TvxPMEnvironments* Aenvironments)
    : m_environments(Aenvironments) {}

// Drops the groups without calling checkDeletePropertyGroup, unlike clear, which deletes them one
// by one through deleteGroup.
void TvxPMEnvironmentPropertyGroups::reset() {
    m_groups.clear();
    TvxPMObject::reset();
}

// An edit of a group sets that group's own flag and not the list's, so the groups have to be asked
// as well.
bool TvxPMEnvironmentPropertyGroups::getChanged() const {
    if (m_changed)
        return true;
    for (int32_t i = 1; i <= m_groups.maxind(); ++i)
        if (m_groups.getGroup(i)->getChanged())
            return true;
    return false;
}

int32_t TvxPMEnvironmentPropertyGroups::addGroup(std::unique_ptr<TvxPMEnvironmentPropertyGroup> Agroup) {
    m_changed = true;
    return m_groups.add(Agroup.release());
}

int32_t TvxPMEnvironmentPropertyGroups::insertGroup(int32_t Aind,
                                                    std::unique_ptr<TvxPMEnvironmentPropertyGroup> Agroup) {
    m_changed = true;
    return m_groups.insert(Aind, Agroup.release());
}

TvxPMEnvironmentPropertyGroup* TvxPMEnvironmentPropertyGroups::search(const TGUID& Aid) const {
    const int32_t ind = m_groups.getIndex(Aid);
    return ind > 0 ? m_groups.getGroup(ind) : nullptr;
}

// The match is exact, including case; among groups with the same name the first in the list wins.
TvxPMEnvironmentPropertyGroup* TvxPMEnvironmentPropertyGroups::search(const std::string& Aname) const {
    for (int32_t i = 1; i <= m_groups.maxind(); ++i)
        if (m_groups.getGroup(i)->getName() == Aname)
            return m_groups.getGroup(i);
    return nullptr;
}

// The check runs before the deletion, while the group still exists to be passed on. Without
// environments it is skipped.
void TvxPMEnvironmentPropertyGroups::deleteGroup(int32_t Aind) {
    if (m_environments)
        m_environments->checkDeletePropertyGroup(m_groups.getGroup(Aind));
    m_groups.deleteObject(Aind, true);
    m_changed = true;
}

// Runs backwards so that a removal does not shift the entries still to be deleted.
void TvxPMEnvironmentPropertyGroups::clear() {
    for (int32_t i = m_groups.maxind(); i >= 1; --i)
        deleteGroup(i);
}

// The result holds the same group pointers as m_groups, whose own order stays as it is. The caller
// owns the returned list, but its entries are valid only as long as the groups remain in m_groups.
std::unique_ptr<TvxPMGroups> TvxPMEnvironmentPropertyGroups::getSortedGroups() const {
    auto sorted = std::make_unique<TvxPMGroups>(false, 64);
    for (int32_t i = 1; i <= m_groups.maxind(); ++i)
        sorted->add(m_groups.getGroup(i));
    sorted->sort();
    return sorted;
}

// Finds the default group by its fixed id, not by its name, and creates it if it is missing, which
// extends the list and marks it changed. The range, the border's back colour and the line values
// stay undefined in a new one.
TvxPMEnvironmentPropertyGroup* TvxPMEnvironmentPropertyGroups::getDefault() {
    if (TvxPMEnvironmentPropertyGroup* group = search(DEFAULT_PROPERTY_GROUP_ID))
        return group;
    auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>();
    {
        TWriteGuard guard(*group);
        group->setId(DEFAULT_PROPERTY_GROUP_ID);
        group->setName("(default)");
        constexpr int32_t LIGHT_GREY = 0xDDDDDD;
        const std::pair<int32_t, int32_t> values[] = {{ENVPROP_TAG, 0},
                                                      {ENVPROP_BORDERSTYLE, 1},
                                                      {ENVPROP_BORDERCOLOR, LIGHT_GREY},
                                                      {ENVPROP_BORDERWIDTH, 0},
                                                      {ENVPROP_BORDERTRANSPARENCY, 0},
                                                      {ENVPROP_FILLSTYLE, 0},
                                                      {ENVPROP_FILLCOLOR, LIGHT_GREY},
                                                      {ENVPROP_FILLWIDTH, 0},
                                                      {ENVPROP_FILLDISTANCE, 1},
                                                      {ENVPROP_FILLTRANSPARENCY, 128}};
        for (const auto& [bit, value] : values)
            group->setValue(bit, value);
    }
    // Taken before the move, which leaves group empty; the object itself lives on in the list.
    TvxPMEnvironmentPropertyGroup* result = group.get();
    addGroup(std::move(group));
    return result;
}

void TvxPMEnvironmentPropertyGroups::save(TXMLTag& Axmltag) {
    for (int32_t i = 1; i <= m_groups.maxind(); ++i) {
        TvxPMEnvironmentPropertyGroup* group = m_groups.getGroup(i);
        TReadGuard guard(*group);
        group->save(*Axmltag.newChild("groupproperty"));
    }
    setUnChanged();
}

// Appends to the groups already present, so loading the same tag twice without a reset would give
// two groups per id, of which search finds only the first.
void TvxPMEnvironmentPropertyGroups::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid != "groupproperty")
            continue;
        auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>();
        {
            TWriteGuard guard(*group);
            group->load(*child);
        }
        m_groups.add(group.release());
    }
    setUnChanged();
}

} // namespace vx
