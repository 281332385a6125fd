#pragma once

#include <cstdint>

namespace vx {

// The engine's predefined BIM families and attributes. The engine knows each member by its
// ordinal, so both follow the engine's own list line by line; the last member counts the
// others and names nothing.

enum TBIM_FAMILY : uint32_t {
#define VX_BIM_FAMILY(word) TBIM_FAMILY_##word,
#define VX_BIM_ATTRIBUTE(word, family, format)
#include "morvex/bim/BimVocabulary.def"
#undef VX_BIM_FAMILY
#undef VX_BIM_ATTRIBUTE
    TBIM_FAMILY_NUM
};

enum TBIM_ATTRIBUTE : uint32_t {
#define VX_BIM_FAMILY(word)
#define VX_BIM_ATTRIBUTE(word, family, format) TBIM_ATTRIBUTE_##word,
#include "morvex/bim/BimVocabulary.def"
#undef VX_BIM_FAMILY
#undef VX_BIM_ATTRIBUTE
    TBIM_ATTRIBUTE_NUM
};

// Codes of value kinds and display formats; see docs/bim-storage.md for the list.
using TBIM_VALUETYPE = uint32_t;
using TBIM_VALUEFORMAT = uint32_t;

} // namespace vx
