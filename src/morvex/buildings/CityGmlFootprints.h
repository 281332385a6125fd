#pragma once

// The footprints of CityGML buildings (bldg:lod0FootPrint), which the CityGML library does
// not read. A building known by nothing else stands on them: as a prism up to its measured
// height, or as a flat plan without one. Roof edges (bldg:lod0RoofEdge) are not read.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morvex/buildings/Buildings.h"

namespace vx::morvex {

// Appends a corner unless it repeats the one before; false for a corner no building can use.
bool addRingCorner(TRing3& Aring, const MvxPoint3& Acorner);
// Drops the corner that closes the ring onto its first one; false when fewer than three
// corners remain.
bool finishRing(TRing3& Aring);

struct TCityGmlFootprint {
    TBuildingFace face;
    double height = 0; // the measured height of its building or building part, 0 for none
};

class TCityGmlFootprints {
public:
    // Reads the footprints of every bldg:Building of the document; reads nothing from a
    // document that names no footprint.
    explicit TCityGmlFootprints(std::string_view Adocument);
    // Gives the building of gml:id Aid (without one, the Aindex-th building of the document,
    // 0-based) its footprints, when it has no faces of its own.
    void addTo(TMvxBuilding& Abuilding, const std::string& Aid, size_t Aindex) const;

private:
    struct TBuilding {
        std::string id;
        std::vector<TCityGmlFootprint> footprints;
    };
    std::vector<TBuilding> m_buildings;
    std::unordered_map<std::string, size_t> m_byId;
};

} // namespace vx::morvex
