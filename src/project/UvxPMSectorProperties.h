#pragma once

// Settings that steer the cut of the project extent into sectors and the size of each
// sector's terrain grid and texture. Plain values, copied freely; the objects holding them
// list them among their stored fields, each as a child element of the holder's element.

#include <cstdint>

#include "scene/objects/UoglStoredFields.h"

namespace vx {

// The terrain cell size. typ picks it: 0 takes the base size unchanged, 1 the explicit setX by
// setY, and 2, 3, 4 divide the base by 2, 4, 8. Unknown kinds fall back to 0.
// What a typ 0 record of the sectors themselves stands for: the cell size in project units and
// the texture size in pixels that the cut starts from.
inline constexpr double SECTOR_BASE_CELL = 10.0;
inline constexpr int32_t SECTOR_BASE_TEX = 128;

struct TvxPMCellProperty {
    int32_t typ = 0;
    double setX = 0.0;
    double setY = 0.0;

    // The explicit pair; the typ is written by hand before it.
    template <class V>
    static void fields(V& Av);

    bool operator==(const TvxPMCellProperty&) const = default;
};

// The texture size in pixels: typ 0 the base size, 1 setX x setY, 2 twice, 3 four times,
// 4 eight times the base; an unknown typ is taken as 0.
struct TvxPMTexProperty {
    int32_t typ = 0;
    int32_t setX = 0;
    int32_t setY = 0;

    // The explicit pair; the typ is written by hand before it.
    template <class V>
    static void fields(V& Av);

    bool operator==(const TvxPMTexProperty&) const = default;
};

// The base grid's typ that cuts into sectors of ssizex x ssizey.
inline constexpr int32_t BASEGRID_SIZE = 2;

// How the extent is cut: typ 0 automatically, 1 into scntx x scnty sectors, 2 into sectors of
// ssizex x ssizey. Only the pair of the typ is in use; the two are kept apart (not overlaid)
// so that reading the other pair never gives garbage.
struct TvxPMSectorBaseGridProperty {
    int32_t typ = 0;
    bool cutToPics = false; // keep only the sectors under pictures
    int32_t scntx = 0;
    int32_t scnty = 0;
    double ssizex = 0.0;
    double ssizey = 0.0;

    // Compares the pair the typ uses; the other one never counts.
    bool operator==(const TvxPMSectorBaseGridProperty& Aother) const;
};

// Bits of TvxPMCombProperty::constraints.
constexpr int32_t COMB_CONSTRAINT_COUNT = 1;     // at most constrcntx x constrcnty sectors
constexpr int32_t COMB_CONSTRAINT_SIZE = 2;      // at most constrsizex x constrsizey wide and high
constexpr int32_t COMB_CONSTRAINT_TEXTURE = 4;   // texture within constrtexx x constrtexy
constexpr int32_t COMB_CONSTRAINT_SAMECELLS = 8; // every sector with the same cell size
constexpr int32_t COMB_CONSTRAINT_SAMETEX = 16;  // every sector with the same texture size
// Bits of TvxPMCombProperty::texmode.
constexpr int32_t COMB_TEXMODE_POWER2 = 1;        // round width and height up to powers of two
constexpr int32_t COMB_TEXMODE_CLAMP = 2;         // at most texmax
constexpr int32_t COMB_TEXMODE_LARGESTPOWER2 = 4; // the largest block of power-of-two texture sums

// How the sectors under an area are combined into larger ones. geoaction and texaction:
// 0 the block's first sector, 1 the largest of the block, 2 the sum over columns (lines) of
// their largest, 3 the block's columns (lines) times the largest.
struct TvxPMCombProperty {
    int32_t constraints = 0;
    int32_t constrcntx = 0;
    int32_t constrcnty = 0;
    double constrsizex = 0.0;
    double constrsizey = 0.0;
    int32_t constrtexx = 0;
    int32_t constrtexy = 0;
    int32_t geoaction = 0;
    int32_t texaction = 0;
    int32_t texmode = 0;
    int32_t texmax = 0;

    // Blocks of at most 4000 x 4000 and 4096 x 4096 pixels of equal cells and textures, sized
    // by columns (lines) times the largest; the count limits and texmax are left as they are.
    void setDefault();

    template <class V>
    static void fields(V& Av);

    bool operator==(const TvxPMCombProperty&) const = default;
};

// In the project file. A cell or texture size is an element with its typ as "type"; the explicit
// pair is written and read only for typ 1, the one kind that uses it (the others read it as 0).
// The cut writes the pair of its typ; it reads both pairs, and an older file's flags=1 as a cut
// to pictures. The combination writes only the settings off their unset state. A missing
// element leaves the value as it is.
void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMCellProperty>& Afield,
                   TvxPMCellProperty& value);
void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMCellProperty>& Afield,
                    const TvxPMCellProperty& Avalue);
void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMTexProperty>& Afield,
                   TvxPMTexProperty& value);
void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMTexProperty>& Afield,
                    const TvxPMTexProperty& Avalue);
void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMSectorBaseGridProperty>& Afield,
                   TvxPMSectorBaseGridProperty& value);
void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMSectorBaseGridProperty>& Afield,
                    const TvxPMSectorBaseGridProperty& Avalue);
void readStoredXML(const TXMLTag& Axmltag, const TStoredField<TvxPMCombProperty>& Afield,
                   TvxPMCombProperty& value);
void writeStoredXML(TXMLTag& Axmltag, const TStoredField<TvxPMCombProperty>& Afield,
                    const TvxPMCombProperty& Avalue);

} // namespace vx
