#pragma once

// The building model: ground, wall and roof faces, areas that group faces under one texture
// or facade photograph, and the photographs themselves. An engine object is used by one
// thread at a time, so the model keeps no locks of its own.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"
#include "platform/Guid.h"

namespace vx::morvex {

using TRing3 = std::vector<MvxPoint3>;

// One face: its outer ring, each corner once, and the inner rings that cut holes into it.
struct TBuildingFace {
    TRing3 outer;
    std::vector<TRing3> holes;
};

enum class TFaceKind { Ground = 0, Wall = 1, Roof = 2 };

// A facade photograph: the picture file (attribute Location) and the facade's corners in it
// as fractions of the picture's width and height from its top-left corner, in the order lower
// left, lower right, upper right, upper left.
class TMvxSkewImage : public TMvxGenericObject {
public:
    TMvxSkewImage();
    std::array<MvxPoint2, 4> m_corners{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    TGUID m_uniqueId;
};

class TMvxBuilding;

// An area: the roof, or a set of wall faces (by index).
class TMvxBuildingArea : public TMvxGenericObject {
public:
    TMvxBuildingArea();
    bool m_isRoof = false;
    std::vector<int32_t> m_wallFaces;
    // The building that holds the area; null once that building is gone.
    TMvxBuilding* m_building = nullptr;
};

class TMvxBuilding : public TMvxGenericObject {
public:
    TMvxBuilding();
    ~TMvxBuilding() override;
    std::vector<TBuildingFace>& faces(TFaceKind Akind) { return m_faces[static_cast<int>(Akind)]; }
    const std::vector<TBuildingFace>& faces(TFaceKind Akind) const {
        return m_faces[static_cast<int>(Akind)];
    }
    // A new area of the building; the building keeps a reference to it.
    std::shared_ptr<TMvxBuildingArea> addArea(bool AisRoof, std::vector<int32_t> AwallFaces);
    const std::vector<std::pair<int64_t, std::shared_ptr<TMvxBuildingArea>>>& areas() const {
        return m_areas;
    }
    // Every corner of every face, for moves and transformations.
    template <class Visit>
    void forEachPoint(Visit&& Avisit) {
        for (auto& list : m_faces)
            for (auto& face : list) {
                for (auto& p : face.outer)
                    Avisit(p);
                for (auto& hole : face.holes)
                    for (auto& p : hole)
                        Avisit(p);
            }
    }
    TGUID m_uniqueId;

private:
    std::array<std::vector<TBuildingFace>, 3> m_faces;
    std::vector<std::pair<int64_t, std::shared_ptr<TMvxBuildingArea>>> m_areas;
};

// The objects behind references, null for other references.
std::shared_ptr<TMvxBuilding> buildingOf(int64_t Aref);
std::shared_ptr<TMvxBuildingArea> buildingAreaOf(int64_t Aref);
std::shared_ptr<TMvxSkewImage> skewImageOf(int64_t Aref);

// A new building with its first counted reference.
std::pair<int64_t, std::shared_ptr<TMvxBuilding>> newBuilding();

// A name-based GUID (RFC 4122 version 5, SHA-1) of Aname in the URL namespace, in the
// Windows layout: its text form equals Python's uuid.uuid5(uuid.NAMESPACE_URL, Aname).
TGUID nameBasedGuid(std::string_view Aname);

// A new GUID value handle.
int64_t newGuidValue(const TGUID& Aguid);

// Whether the point lies inside the footprint: inside some ground face's outer ring and
// outside its holes.
bool footprintContains(const TMvxBuilding& Abuilding, double Ax, double Ay);

// Turns the faces outward: ground faces face down, roof faces up, walls away from the
// footprint.
void orientFacesOutward(TMvxBuilding& Abuilding);

} // namespace vx::morvex
