/*
 * Turns the entries of BimVocabulary.def into constant tables whose index is the entry's ordinal,
 * matching the enums the header expands from the same list. Ordinals become texts by a
 * bounds-checked table access, and texts become ordinals through hash maps built on the first
 * look-up. Splitting and joining numbered ids rests on these two directions.
 */
#include "morvex/bim/BimVocabulary.h"

#include <charconv>
#include <unordered_map>

namespace vx::morvex {

namespace {

constexpr int32_t NONE = BIM_NO_ORDINAL;

constexpr std::string_view FAMILY_IDS[] = {
#define VX_BIM_FAMILY(word) #word,
#define VX_BIM_ATTRIBUTE(word, family, format)
#include "morvex/bim/BimVocabulary.def"
#undef VX_BIM_FAMILY
#undef VX_BIM_ATTRIBUTE
};
static_assert(std::size(FAMILY_IDS) == BIM_FAMILY_COUNT);

constexpr int32_t familyOf(BimFamilyOrdinal Afamily) {
    return static_cast<int32_t>(Afamily);
}
// Lets the family column of the list hold either an enumerator or NONE, as overload resolution
// picks the conversion.
constexpr int32_t familyOf(int32_t Anone) {
    return Anone;
}

// The display name drops the family's word and the joining underscore.
constexpr std::string_view nameOf(std::string_view Aid, int32_t Afamily) {
    // Cuts by length alone, so the id may spell its family in other letter case.
    // GEOREFERENCETAB_POINT has 21 characters, so 22 go and SOURCE_X stays.
    return Afamily == NONE ? Aid : Aid.substr(FAMILY_IDS[Afamily].size() + 1);
}

using enum BimFamilyOrdinal;

constexpr BimPredefinedAttribute ATTRIBUTES[] = {
#define VX_BIM_FAMILY(word)
#define VX_BIM_ATTRIBUTE(word, family, format)                                                               \
    {#word, nameOf(#word, familyOf(family)), familyOf(family), format},
#include "morvex/bim/BimVocabulary.def"
#undef VX_BIM_FAMILY
#undef VX_BIM_ATTRIBUTE
};
static_assert(std::size(ATTRIBUTES) == BIM_ATTRIBUTE_COUNT);

template <typename TTable, typename TGetId>
std::unordered_map<std::string_view, int32_t> indexOf(const TTable& Atable, TGetId AgetId) {
    std::unordered_map<std::string_view, int32_t> index;
    for (size_t i = 0; i < std::size(Atable); ++i) {
        // The keys view the tables' literals, so no text is copied. Of two equal ids emplace would
        // keep the first.
        index.emplace(AgetId(Atable[i]), static_cast<int32_t>(i));
    }
    return index;
}

int32_t lookUp(const std::unordered_map<std::string_view, int32_t>& Aindex, std::string_view Aid) {
    auto it = Aindex.find(Aid);
    return it == Aindex.end() ? NONE : it->second;
}

} // namespace

std::string_view bimFamilyId(uint32_t Aordinal) {
    return Aordinal < BIM_FAMILY_COUNT ? FAMILY_IDS[Aordinal] : std::string_view();
}

const BimPredefinedAttribute& bimAttribute(uint32_t Aordinal) {
    // Static because a reference to it is returned.
    static constexpr BimPredefinedAttribute NO_ATTRIBUTE{{}, {}, NONE, 0};
    return Aordinal < BIM_ATTRIBUTE_COUNT ? ATTRIBUTES[Aordinal] : NO_ATTRIBUTE;
}

int32_t bimFamilyOrdinal(std::string_view Aid) {
    static const auto index = indexOf(FAMILY_IDS, [](std::string_view Aentry) { return Aentry; });
    return lookUp(index, Aid);
}

int32_t bimAttributeOrdinal(std::string_view Aid) {
    static const auto index =
        indexOf(ATTRIBUTES, [](const BimPredefinedAttribute& Aentry) { return Aentry.id; });
    return lookUp(index, Aid);
}

bool bimSplitNumberedId(std::string_view Aid, int32_t& aimBase, uint32_t& aimNumber) {
    // The last blank counts: with two blanks before the number, one stays on the base, which then
    // matches no id.
    const size_t blank = Aid.rfind(' ');
    if (blank == std::string_view::npos) {
        return false;
    }
    const std::string_view digits = Aid.substr(blank + 1);
    if (digits.empty() || digits.front() == '0') {
        return false;
    }
    uint32_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Refuses trailing characters, as in 1x, and numbers beyond 32 bits.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return false;
    }
    const int32_t base = bimAttributeOrdinal(Aid.substr(0, blank));
    if (base == NONE) {
        return false;
    }
    // Written only on success, so a refused text leaves the caller's variables as they were.
    aimBase = base;
    aimNumber = number;
    return true;
}

std::string bimNumberedId(uint32_t AbaseOrdinal, uint32_t Anumber) {
    return std::string(bimAttribute(AbaseOrdinal).id) + ' ' + std::to_string(Anumber);
}

} // namespace vx::morvex
