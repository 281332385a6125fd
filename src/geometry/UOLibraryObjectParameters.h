#pragma once

// Parameter sets of library components. They sit above the engine because they hold
// parameter lists; the resource manager filters by them, and the same sets reach the
// data view, IFC and BIM objects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UDBObject.h"
#include "core/UDataViewEntry.h"
#include "geometry/UDBParameters.h"
#include "platform/Guid.h"
#include "resources/UResourceHooks.h"

namespace vx {

class TBIMObject;
class TIfcPropertySet;
class TXMLTag;

// The identifiers of the two sets every component may carry.
inline constexpr TGUID PARAMETERSET_GENERAL{
    0xA5736605, 0x2BED, 0x4389, {0xA0, 0x7B, 0xFC, 0x57, 0x4A, 0x1D, 0x7A, 0x89}};
inline constexpr TGUID PARAMETERSET_GEOMETRY{
    0x6D58AB35, 0xC579, 0x4CA2, {0xAB, 0xAD, 0x81, 0xE7, 0x5F, 0xF2, 0x3A, 0x74}};

// A set of this source kind is kept and saved, but neither shown nor exported.
inline constexpr int32_t PARAMETERSET_SOURCE_NO_EXPORT = 2;

// Drag modes of moving and copying sets: just before or just after the target.
inline constexpr int32_t PARAMETERSET_DRAG_BEFORE = 1;
inline constexpr int32_t PARAMETERSET_DRAG_AFTER = 2;

class TOLibraryObjectParameterSet : public TObject {
    VX_CLASS(TOLibraryObjectParameterSet)
public:
    explicit TOLibraryObjectParameterSet(const std::string& Aname = "");
    ~TOLibraryObjectParameterSet() override;

    // Name, source kind, active flag and parameters; the id stays.
    void assign(const TOLibraryObjectParameterSet& Asource);
    // A copy under a new id.
    std::unique_ptr<TOLibraryObjectParameterSet> clone() const;

    const TGUID& id() const { return m_id; }
    const std::string& name() const { return m_name; }
    int32_t source() const { return m_source; }
    bool active() const { return m_active; }
    TDBParameters& parameters() { return *m_parameters; }
    const TDBParameters& parameters() const { return *m_parameters; }
    void setId(const TGUID& Aid) { m_id = Aid; }
    void setName(const std::string& Aname) { m_name = Aname; }
    void setSource(int32_t Asource) { m_source = Asource; }
    void setActive(bool Aactive) { m_active = Aactive; }

    bool canExport() const { return m_source != PARAMETERSET_SOURCE_NO_EXPORT; }

    // Reads the set's attributes and parameters from a "parameterset" element; the caller
    // has checked the element (isSound).
    void load(const TXMLTag& Axmltag);
    // Writes the attributes ("source" only above 0, "active" only when set) and the
    // parameters; "type" names the class of the parameter list.
    void save(TXMLTag& Axmltag) const;

    // The parameters as one more property set named after this set.
    void generateToIFCPropertySets(std::vector<std::unique_ptr<TIfcPropertySet>>& sets) const;
    // An expanded heading of the set's name holding its parameters.
    void generateDataViewEntry(TDataViewEntry& Aroot) const;
    // The parameters under the set's name.
    void writeToBIMObject(TBIMObject& AbimObject) const;

    // Why a "parameterset" element cannot be read as a set, as the number of the text that
    // says so; 0 when it can. A set needs a readable id; a "type" it carries must name a
    // parameter list class; no value may be larger than PARAMETERSET_MAX_VALUE bytes or hold
    // a NUL character, and nothing may nest deeper than PARAMETERSET_MAX_DEPTH levels below
    // the set.
    static int32_t isSound(const TXMLTag& Axmltag);

private:
    TGUID m_id;
    std::string m_name;
    int32_t m_source = 0;
    bool m_active = true;
    std::unique_ptr<TDBParameters> m_parameters;
};

inline constexpr size_t PARAMETERSET_MAX_VALUE = 1 << 20;
inline constexpr int32_t PARAMETERSET_MAX_DEPTH = 4;

// An object's sets in order, 1-based; the list owns them.
class TOLibraryObjectParameters : public TDBObjectBase, public TDataViewEntryGeneratorInterface {
    VX_CLASS(TOLibraryObjectParameters)
public:
    TOLibraryObjectParameters() = default;

    static std::unique_ptr<TOLibraryObjectParameterSet> createParameterSet(const std::string& Aname);

    // Appends a clone of each set of Asource, in order.
    void assign(const TDBAbstract& Asource) override;
    TOLibraryObjectParameterSet* getParameterSet(int32_t Aind) const;

    // The first set whose name matches Aname regardless of case; null when none.
    TOLibraryObjectParameterSet* search(const std::string& Aname) const;
    bool search(const std::string& Aname, TOLibraryObjectParameterSet*& parameterset) const;
    // The set with this id; null when none.
    TOLibraryObjectParameterSet* search(const TGUID& Aid) const;
    bool search(const TGUID& Aid, TOLibraryObjectParameterSet*& parameterset) const;

    // The set with this id, appended when missing (named "General" or "Geometry" for
    // their identifiers, else unnamed).
    TOLibraryObjectParameterSet* getAddParameterSet(const TGUID& Aid);
    // The set of this name, appended when missing.
    TOLibraryObjectParameterSet* getAddParameterSet(const std::string& Aname);

    bool isSatisfy(const std::string& AsetName, const std::string& AparameterName,
                   const std::string& Avalue) const;
    // The same questions asked of the stored form without loading it. The set is found as
    // load and search would find it, so that both always agree.
    static bool isSatisfy(TXMLTag& Axmltag, const std::string& AsetName, const std::string& AparameterName,
                          const std::string& Avalue);
    static bool getValue(TXMLTag& Axmltag, const std::string& AsetName, const std::string& AparameterName,
                         double& value);

    // Mode 1 puts From just before To, mode 2 just after; any other mode, From equal to
    // To, or either not in the list changes nothing.
    void moveParameterSet(TOLibraryObjectParameterSet* From, TOLibraryObjectParameterSet* To,
                          int32_t Adragmode);
    // The same places, for a clone of From; From stays.
    void copyParameterSet(const TOLibraryObjectParameterSet* From, TOLibraryObjectParameterSet* To,
                          int32_t Adragmode);
    // Copies the parameter to To, then deletes From's parameter of its name; nothing when
    // From is To.
    void moveParameter(const TDBParameterData& Aparameter, TOLibraryObjectParameterSet* From,
                       TOLibraryObjectParameterSet* To);
    void copyParameter(const TDBParameterData& Aparameter, TOLibraryObjectParameterSet* To);

    // Appends a set for every sound "parameterset" child; a damaged one is skipped with a
    // warning in the process log.
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;

    // Of every set that can be exported, in order.
    void generateDataViewEntry(TDataViewEntry& Aroot) const override;
    void writeToBIMObject(TBIMObject& AbimObject) const;

private:
    // Where a set dragged onto the set at AtoInd lands (insert's position), -1 for an
    // unknown mode.
    static int32_t dropPosition(int32_t AtoInd, int32_t Adragmode);
};

// The resource manager's reader of the sets in inventory entries. install() registers the
// one reader of the program.
class TOLibraryObjectParametersReader : public TResourceObjectParameters {
public:
    static void install();

    std::unique_ptr<TDBObjectBase> load(TXMLTag& Aparameters) override;
    bool isSatisfy(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                   const std::string& Avalue) override;
    bool getValue(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                  double& Avalue) override;
    void writeToBIMObject(const TDBObjectBase& Asets, TBIMObject& AbimObject) override;
};

} // namespace vx
