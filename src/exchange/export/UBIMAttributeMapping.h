#pragma once

// Mapping of object attributes onto the property sets of BIM exports: a mapping file names
// output sets and properties, each filled from the first of up to three sources that an
// object answers, either a computed property of a program element ("BIM_PROPERTY_…") or a
// dotted property path of the element's BIM object.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ClassRegistry.h"
#include "core/UDBAbstract.h"

namespace vx {

class TBIMElementInterface;
class TBIMObject;
class TDBSortStringObjectMap;

// Output types of a rule.
inline constexpr int32_t BIM_MAPPING_UNKNOWN = 0;
inline constexpr int32_t BIM_MAPPING_INT = 1;
inline constexpr int32_t BIM_MAPPING_BOOL = 2;
inline constexpr int32_t BIM_MAPPING_FLOAT = 3;
inline constexpr int32_t BIM_MAPPING_STRING = 4;

// One rule: a source for one output property. The rules of one output property share
// m_number and are alternatives, tried in order. The texts are the record's own copies.
struct TDBBIMAttributeMappingData {
    int32_t m_number;
    int32_t m_type;
    char* m_fromAttribute;
    char* m_toAttribute; // output set, ".", output property

    void init(int32_t Anumber, int32_t Atype, std::string_view AfromAttribute, std::string_view AtoAttribute);
    void done();
    std::string_view fromAttribute() const { return m_fromAttribute ? m_fromAttribute : ""; }
    std::string_view toAttribute() const { return m_toAttribute ? m_toAttribute : ""; }
    // The target with every "." replaced by ApathSeparator.
    std::string getAttributeTo(char ApathSeparator) const;
    // The set (before the first ".", "Mapping" when that is empty) and the property (between
    // the first and a second "."; the whole target when there is no ".").
    void getAttributeNameAndPath(std::string& name, std::string& path) const;
};

class TDBBIMAttributeMapping : public TDBAbstract {
    VX_CLASS(TDBBIMAttributeMapping)
public:
    explicit TDBBIMAttributeMapping(int32_t Aautoinc = 64);
    ~TDBBIMAttributeMapping() override;

    void resetItem(void* Aitem) override;
    TDBBIMAttributeMappingData* getItemData(int32_t Aind) {
        return static_cast<TDBBIMAttributeMappingData*>(getItem(Aind));
    }
    const TDBBIMAttributeMappingData* getItemData(int32_t Aind) const {
        return static_cast<const TDBBIMAttributeMappingData*>(getItem(Aind));
    }
    int32_t add(int32_t Anumber, int32_t Atype, std::string_view AfromAttribute,
                std::string_view AtoAttribute);

    // Set name → TDBParameters, a new map owning its lists; null when no rule gave a value
    // or there is neither a BIM object nor an element. Missing sources are warned about.
    std::unique_ptr<TDBSortStringObjectMap> getParameterSets(const TBIMObject* AbimObject,
                                                             TBIMElementInterface* Acontext) const;
};

// Walks the rules of a mapping for one object, for writers that build their own output.
class TBIMAttributeMappingCursor {
public:
    void init(const TDBBIMAttributeMapping* Amapping, const TBIMObject* AbimObject,
              TBIMElementInterface* Acontext);
    void done();
    bool hasSource() const { return m_bimObject || m_context; }
    // True, at rule 1, when there is a rule.
    bool first();
    const TDBBIMAttributeMappingData* current() const;
    // True while the next index is a rule.
    bool next();
    // Onto the last of the following rules of the current rule's output property.
    void skipAlternatives();
    // The current rule's value as text and its type: from the element (the rule's type),
    // else from the BIM object (the found property's type). False when neither has the
    // source; then, with Awarn, one warning in the process log.
    bool evaluate(int32_t& Atype, std::string& Avalue, bool Awarn) const;

private:
    const TDBBIMAttributeMapping* m_mapping = nullptr;
    const TBIMObject* m_bimObject = nullptr;
    TBIMElementInterface* m_context = nullptr;
    int32_t m_index = 0;
};

// Reads mapping files ("ifcoutmapping") into rules.
class TBIMAttributeMappingInterface : public TObject {
    VX_CLASS(TBIMAttributeMappingInterface)
public:
    TBIMAttributeMappingInterface();
    ~TBIMAttributeMappingInterface() override;

    const TDBBIMAttributeMapping& mappings() const { return *m_mappings; }

    // Appends the rules of the file. A file that cannot be read, or holds no
    // "ifcoutmapping", adds none and is named in a warning; false then.
    bool loadOutMapping(const std::string& Afilename);

private:
    std::unique_ptr<TDBBIMAttributeMapping> m_mappings;
};

// A computed property of an element by its name ("BIM_PROPERTY_…"): the value kind (1 number,
// 2 text, 3 date) and the value in value or text; -1 when the element does not answer it.
int32_t getBIMPropertyValue(TBIMElementInterface& Aelement, std::string_view Aname, double& value,
                            std::string& text);
// The same as text, numbers with up to 8 decimals; false when the element does not answer.
bool getBIMPropertyText(TBIMElementInterface& Aelement, std::string_view Aname, std::string& text,
                        int32_t& kind);

} // namespace vx
