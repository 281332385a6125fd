#pragma once

// Drawing styles of environments: the seventeen values of a border, a fill, a line, a tag
// and an import range, each with a bit telling whether this object defines it (a value left
// open is looked up further up the environment tree); named styles (property groups) and
// the project's ordered list of them.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "environments/range/UvxPMRange.h"
#include "geometry/UStyleParams.h"
#include "platform/Guid.h"
#include "project/UvxPMObject.h"

namespace vx {

class TXMLTag;
class TvxPMEnvironments;

// The definition bits, in the order of saving and assigning.
inline constexpr int32_t ENVPROP_TAG = 1;
inline constexpr int32_t ENVPROP_RANGE = 2;
inline constexpr int32_t ENVPROP_BORDERSTYLE = 4;
inline constexpr int32_t ENVPROP_BORDERCOLOR = 8;
inline constexpr int32_t ENVPROP_BORDERBACKCOLOR = 16;
inline constexpr int32_t ENVPROP_BORDERWIDTH = 32;
inline constexpr int32_t ENVPROP_BORDERTRANSPARENCY = 64;
inline constexpr int32_t ENVPROP_FILLSTYLE = 128;
inline constexpr int32_t ENVPROP_FILLCOLOR = 256;
inline constexpr int32_t ENVPROP_FILLWIDTH = 512;
inline constexpr int32_t ENVPROP_FILLDISTANCE = 1024;
inline constexpr int32_t ENVPROP_FILLTRANSPARENCY = 2048;
inline constexpr int32_t ENVPROP_LINESTYLE = 4096;
inline constexpr int32_t ENVPROP_LINECOLOR = 8192;
inline constexpr int32_t ENVPROP_LINEBACKCOLOR = 16384;
inline constexpr int32_t ENVPROP_LINEWIDTH = 32768;
inline constexpr int32_t ENVPROP_LINETRANSPARENCY = 65536;
inline constexpr int32_t ENVPROP_LAST = ENVPROP_LINETRANSPARENCY;

class TvxPMEnvironmentProperty : public TvxPMObject {
    VX_CLASS(TvxPMEnvironmentProperty)
public:
    TvxPMEnvironmentProperty();

    void reset() override;

    int32_t getDefinitions() const { return m_definitions; }
    bool hasDefinition() const { return m_definitions > 0; }
    bool hasDefinition(int32_t Adefinition) const { return (m_definitions & Adefinition) > 0; }
    void setDefinition(int32_t Adefinition);
    // Clears the bits and marks changed, set or not.
    void clearDefinition(int32_t Adefinition);

    // The stored integer of a definition bit, set or not; 0 for the range and unknown bits.
    int32_t getValue(int32_t Adefinition) const;
    // Writes an integer value (not the range): stored and its bit set when the bit was not
    // set or the value differs. Transparencies are kept within 0..255.
    void setValue(int32_t Adefinition, int32_t Avalue);
    const TvxPMRange& getRange() const { return m_range; }
    // Nothing when the range is defined here already and equal; else a copy (without the
    // loaded outline) is taken.
    void setRange(const TvxPMRange& Avalue);
    const TStyleBorderParams& getBorder() const { return m_border; }
    const TStyleFillParams& getFill() const { return m_fill; }
    const TStyleLineParams& getLine() const { return m_line; }

    // False when the bit is not set; else true with the value (an integer bit fills only the
    // integer form, the range bit only the range form).
    bool getProperty(int32_t Adefinition, int32_t& data) const;
    bool getProperty(int32_t Adefinition, TvxPMRange& data) const;

    // Takes exactly the definitions of Asource.
    virtual void assign(const TvxPMEnvironmentProperty& Asource);
    // One attribute per defined value; the object is then unchanged.
    virtual void save(TXMLTag& Axmltag);
    // Adds the values present in the element to those defined already.
    virtual void load(const TXMLTag& Axmltag);

private:
    int32_t* intField(int32_t Adefinition);
    void markDefined(int32_t Adefinition);

    int32_t m_definitions = 0;
    int32_t m_tag = 0;
    TvxPMRange m_range;
    TStyleBorderParams m_border;
    TStyleFillParams m_fill;
    TStyleLineParams m_line;
};

// A named style shared by many nodes and rules.
class TvxPMEnvironmentPropertyGroup : public TvxPMEnvironmentProperty {
    VX_CLASS(TvxPMEnvironmentPropertyGroup)
public:
    explicit TvxPMEnvironmentPropertyGroup(const std::string& Aname = "");

    const TGUID& getId() const { return m_id; }
    // Does not mark changed.
    void setId(const TGUID& Aid) { m_id = Aid; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& Aname);
    bool getActive() const { return m_active; }
    void setActive(bool Avalue) { changeValue(m_active, Avalue); }
    // Named "DUMMY" (blanks and case aside) when the name was last written or loaded.
    bool getDummy() const { return m_dummy; }

    // The style, name and active flag of Asource, which must be a group; not the GUID.
    void assign(const TvxPMEnvironmentProperty& Asource) override;
    // An unchanged copy with a new GUID, owned by the caller.
    std::unique_ptr<TvxPMEnvironmentPropertyGroup> clone();
    template <class V>
    static void fields(V& Av);
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;

private:
    void applyDummyRule();

    TGUID m_id;
    std::string m_name;
    bool m_active = true;
    bool m_dummy = false;
};

// A list of property groups, 1-based, owning them or only referring to them.
class TvxPMGroups : public TDBObject {
    VX_CLASS(TvxPMGroups)
public:
    explicit TvxPMGroups(bool Afree, int32_t Aautoinc) : TDBObject(Afree, Aautoinc) {}
    TvxPMEnvironmentPropertyGroup* getGroup(int32_t Aind) const {
        return static_cast<TvxPMEnvironmentPropertyGroup*>(getObject(Aind));
    }
    // Linear search by GUID; 0 when absent.
    int32_t getIndex(const TGUID& Aid) const;
    using TDBObjectBase::getIndex;
    // By name, ordinal and case-sensitive.
    void sort();
};

inline const TGUID DEFAULT_PROPERTY_GROUP_ID = {
    0xB963F127, 0x2E7C, 0x4287, {0xAC, 0xAD, 0xB1, 0xF1, 0x6C, 0xF1, 0x36, 0x06}};

// The project's property groups in the user's order.
class TvxPMEnvironmentPropertyGroups : public TvxPMObject {
    VX_CLASS(TvxPMEnvironmentPropertyGroups)
public:
    // Aenvironments hears of each group before it is deleted, so that no node or rule keeps
    // referring to it; null for a list of its own.
    explicit TvxPMEnvironmentPropertyGroups(TvxPMEnvironments* Aenvironments = nullptr);

    // Frees the groups without telling anyone.
    void reset() override;
    bool getChanged() const override;

    int32_t addGroup(std::unique_ptr<TvxPMEnvironmentPropertyGroup> Agroup);
    // After position Aind (0 = first).
    int32_t insertGroup(int32_t Aind, std::unique_ptr<TvxPMEnvironmentPropertyGroup> Agroup);
    int32_t getGroupCount() const { return m_groups.maxind(); }
    TvxPMEnvironmentPropertyGroup* getGroup(int32_t Aind) const { return m_groups.getGroup(Aind); }
    // The group must be in the list.
    TvxPMEnvironmentPropertyGroup* getGroup(const TGUID& Aid) const {
        return getGroup(m_groups.getIndex(Aid));
    }
    int32_t getIndex(const TvxPMEnvironmentPropertyGroup* Agroup) const { return m_groups.getIndex(Agroup); }
    // Null when absent.
    TvxPMEnvironmentPropertyGroup* search(const TGUID& Aid) const;
    // The first group of exactly that name, or null.
    TvxPMEnvironmentPropertyGroup* search(const std::string& Aname) const;

    // Every reference to the group is dropped first; then it is freed.
    void deleteGroup(int32_t Aind);
    void deleteGroup(const TGUID& Aid) { deleteGroup(m_groups.getIndex(Aid)); }
    void deleteGroup(TvxPMEnvironmentPropertyGroup* Agroup) { deleteGroup(getIndex(Agroup)); }
    // deleteGroup for each, last to first.
    void clear();

    // A non-owning list of the groups sorted by name.
    std::unique_ptr<TvxPMGroups> getSortedGroups() const;
    // The default group, made and appended when missing.
    TvxPMEnvironmentPropertyGroup* getDefault();

    void save(TXMLTag& Axmltag);
    // Appends a group per "groupproperty" child.
    void load(const TXMLTag& Axmltag);

private:
    TvxPMEnvironments* m_environments;
    TvxPMGroups m_groups{true, 32};
};

} // namespace vx
