#pragma once

// The geometry of one vector feature as the engine hands it out: 2-D and 3-D polygons and
// polylines (each an engine chain object of its own) and single points. Polygons turn as
// the engine's do: fills counter-clockwise, holes clockwise, no repeated closing corner.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx::morvex {

class TMvxShapeGeometry : public TMvxGenericObject {
public:
    // The kinds of element, in the order they are listed.
    enum TKind { Polygon2D, Polygon3D, Polyline2D, Polyline3D, KIND_COUNT };

    TMvxShapeGeometry();
    ~TMvxShapeGeometry() override;

    // New chains of the kind holding the points.
    void add2D(TKind Akind, std::vector<MvxPoint2> Apoints);
    void add3D(TKind Akind, std::vector<MvxPoint3> Apoints);
    void addPoint(const MvxPoint2& Apoint);
    void addPoint(const MvxPoint3& Apoint);
    // Copies of every element of Aother.
    void addAll(const TMvxShapeGeometry& Aother);

    int32_t count(TKind Akind) const;
    // A new counted reference to the stored chain, 0 when out of range.
    int64_t at(TKind Akind, int32_t Aindex) const;
    // The points of every element of a kind, in order.
    std::vector<std::vector<MvxPoint2>> points2D(TKind Akind) const;
    std::vector<std::vector<MvxPoint3>> points3D(TKind Akind) const;
    std::vector<MvxPoint2> singlePoints2D() const;
    std::vector<MvxPoint3> singlePoints3D() const;
    MvxBox3 box() const;

private:
    mutable std::mutex m_geometryLock;
    std::vector<int64_t> m_elements[KIND_COUNT];
    std::vector<MvxPoint2> m_points2D;
    std::vector<MvxPoint3> m_points3D;
};

// The shape geometry behind Aref, null for other references.
std::shared_ptr<TMvxShapeGeometry> shapeGeometryOf(int64_t Aref);

} // namespace vx::morvex
