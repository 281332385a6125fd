#pragma once

// Point chains (polylines and polygons in 2-D and 3-D) and sets of 2-D rings, the engine
// objects every polygon service works on. A polygon stores each corner once; the closing
// edge from the last corner back to the first is implied. Fills turn counter-clockwise
// (positive signed area), holes clockwise.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "morvex/generic/GenericObject.h"
#include "morvex/morvex.h"

namespace vx::morvex {

using TRing2 = std::vector<MvxPoint2>;
using TRings2 = std::vector<TRing2>;

// Coordinates the polygon services accept: finite and within this distance of the zero
// point. Beyond it no survey coordinate lies, and products of coordinates would lose all
// precision or overflow.
inline constexpr double POLYGON_COORDINATE_LIMIT = 1e12;
bool isUsableCoordinate(double Avalue);

// Plain geometry of one ring or chain.
double ringSignedArea(std::span<const MvxPoint2> Aring);
double chainLength(std::span<const MvxPoint2> Apoints, bool Aclosed);
// Extent of the points; the state stays 0 (empty) without points.
void widenBox(MvxBox2& Abox, std::span<const MvxPoint2> Apoints);
// How often the ring winds counter-clockwise around Apoint (negative for clockwise turns);
// AonEdge is set when the point lies on one of its edges.
int32_t ringWinding(std::span<const MvxPoint2> Aring, const MvxPoint2& Apoint, bool& AonEdge);
// The sum of cross products around a 3-D ring (Newell's method): normal to the ring, twice
// its area long, pointing to the side from which the ring turns counter-clockwise.
MvxPoint3 newellNormal(std::span<const MvxPoint3> Aring);
// Whether ring Ainner lies inside or on ring Aouter: no corner of it outside and no edge of
// it crossing an edge of the outer ring.
bool ringCoversRing(std::span<const MvxPoint2> Aouter, std::span<const MvxPoint2> Ainner);
// A set's winding rule: inside where the rings' windings add up to more than 0, edges count
// as inside.
bool ringsContain(const TRings2& Arings, const MvxPoint2& Apoint);

// An engine object holding a chain of points of type P.
template <class P>
class TMvxPointChain : public TMvxGenericObject {
public:
    using TMvxGenericObject::TMvxGenericObject;
    std::vector<P> points() const {
        std::lock_guard guard(m_pointsLock);
        return m_points;
    }
    void setPoints(std::vector<P> Apoints) {
        std::lock_guard guard(m_pointsLock);
        m_points = std::move(Apoints);
    }
    template <class Change>
    void change(Change&& Achange) {
        std::lock_guard guard(m_pointsLock);
        Achange(m_points);
    }
    int32_t count() const {
        std::lock_guard guard(m_pointsLock);
        return static_cast<int32_t>(m_points.size());
    }
    bool at(int32_t Aindex, P& Apoint) const {
        std::lock_guard guard(m_pointsLock);
        if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_points.size()))
            return false;
        Apoint = m_points[Aindex];
        return true;
    }

private:
    mutable std::mutex m_pointsLock;
    std::vector<P> m_points;
};

using TMvxChain2 = TMvxPointChain<MvxPoint2>;
using TMvxChain3 = TMvxPointChain<MvxPoint3>;

// A set of 2-D rings (a 2-D polygon mesh or a clipper mesh). It holds its own polygon
// objects: what is added is copied, so later changes of the caller's polygon do not reach
// the set, while a polygon handed out by the set is the stored one.
class TMvxRingSet : public TMvxGenericObject {
public:
    // ApolygonClass: the class of the set's polygons.
    TMvxRingSet(int32_t AclassTag, int32_t ApolygonClass);
    ~TMvxRingSet() override;
    int32_t polygonClass() const { return m_polygonClass; }
    // A copy of Apoints as a new polygon of the set.
    void addRing(TRing2 Apoints);
    // The points of every polygon, in order.
    TRings2 rings() const;
    int32_t polygonCount() const;
    // A new counted reference to the stored polygon, 0 when out of range.
    int64_t polygonAt(int32_t Aindex) const;

private:
    const int32_t m_polygonClass;
    mutable std::mutex m_setLock;
    std::vector<std::pair<int64_t, std::shared_ptr<TMvxChain2>>> m_polygons;
};

// The objects behind references, null for other references.
std::shared_ptr<TMvxChain2> chain2Of(int64_t Aref);
std::shared_ptr<TMvxChain3> chain3Of(int64_t Aref);
std::shared_ptr<TMvxRingSet> ringSetOf(int64_t Aref);
// A new 2-D polygon mesh (or clipper mesh) holding Arings.
int64_t newRingSet(int32_t AclassTag, const TRings2& Arings);

} // namespace vx::morvex
