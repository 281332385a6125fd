#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx::morvex {

// The predefined BIM families and attributes, addressed by ordinal (their position in
// BimVocabulary.def) or by id text. Id texts compare exactly, capital and small letters
// included.

enum class BimFamilyOrdinal : uint32_t {
#define VX_BIM_FAMILY(word) word,
#define VX_BIM_ATTRIBUTE(word, family, format)
#include "morvex/bim/BimVocabulary.def"
#undef VX_BIM_FAMILY
#undef VX_BIM_ATTRIBUTE
    NUM
};

enum class BimAttributeOrdinal : uint32_t {
#define VX_BIM_FAMILY(word)
#define VX_BIM_ATTRIBUTE(word, family, format) word,
#include "morvex/bim/BimVocabulary.def"
#undef VX_BIM_FAMILY
#undef VX_BIM_ATTRIBUTE
    NUM
};

inline constexpr uint32_t BIM_FAMILY_COUNT = static_cast<uint32_t>(BimFamilyOrdinal::NUM);
inline constexpr uint32_t BIM_ATTRIBUTE_COUNT = static_cast<uint32_t>(BimAttributeOrdinal::NUM);
// Returned by the look-ups below for "no such entry".
inline constexpr int32_t BIM_NO_ORDINAL = -1;

struct BimPredefinedAttribute {
    std::string_view id;
    // The id without the family's prefix: what the attribute is shown as.
    std::string_view name;
    int32_t family; // ordinal, or BIM_NO_ORDINAL
    uint32_t valueFormat;
};

// Empty / a zeroed record for an ordinal out of range (the counting NUM members included).
std::string_view bimFamilyId(uint32_t Aordinal);
const BimPredefinedAttribute& bimAttribute(uint32_t Aordinal);

// The ordinal of an id text, or BIM_NO_ORDINAL.
int32_t bimFamilyOrdinal(std::string_view Aid);
int32_t bimAttributeOrdinal(std::string_view Aid);

// The base id and the number of a numbered attribute id ("<predefined id> <n>", n decimal
// from 1 without leading zeros); false for any other text.
bool bimSplitNumberedId(std::string_view Aid, int32_t& aimBase, uint32_t& aimNumber);
std::string bimNumberedId(uint32_t AbaseOrdinal, uint32_t Anumber);

} // namespace vx::morvex
