/*
 * Implements the point chains and ring sets behind the handle-based calls, along with the plane
 * geometry they need: signed area, winding, covering and extents. A call resolves its handle to a
 * shared object, gives a neutral answer if the type does not fit, and otherwise reads the points
 * or edits them through the chain's change(). Ring sets own their polygons and copy the rings
 * given to them. Direction carries meaning: a counter-clockwise ring has positive area and is a
 * fill, a clockwise one is a hole.
 */
#include "morvex/polygons/PolygonObjects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "morvex/Values.h"
#include "morvex/catalogue/object_model_tags.h"
#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/polygons_tags.h"

namespace vx::morvex {

namespace {

// Room reserved up front is a hint; a wild count must not allocate gigabytes.
constexpr int32_t MAX_RESERVE = 1 << 20;

// Twice the signed area of the triangle Ao, Aa, Ab: positive when Ab lies left of the line from Ao
// through Aa, 0 when the three are in line. (0,0), (4,0), (4,2) gives 4 * 2 - 0 * 4 = 8.
double cross(const MvxPoint2& Ao, const MvxPoint2& Aa, const MvxPoint2& Ab) {
    return (Aa.x - Ao.x) * (Ab.y - Ao.y) - (Aa.y - Ao.y) * (Ab.x - Ao.x);
}

// The zero test is exact, without a tolerance. It holds for the whole line, so the extent test is
// needed to reject points beyond the ends. A segment of no length matches only its own point.
bool onSegment(const MvxPoint2& Aa, const MvxPoint2& Ab, const MvxPoint2& Ap) {
    return cross(Aa, Ab, Ap) == 0 && std::min(Aa.x, Ab.x) <= Ap.x && Ap.x <= std::max(Aa.x, Ab.x) &&
           std::min(Aa.y, Ab.y) <= Ap.y && Ap.y <= std::max(Aa.y, Ab.y);
}

// Whether the segments cross at a point inside both of them (not at an end, not along a
// common line).
bool crossProperly(const MvxPoint2& Aa, const MvxPoint2& Ab, const MvxPoint2& Ac, const MvxPoint2& Ad) {
    // Each segment must have its ends strictly on opposite sides of the other. A zero means
    // touching or running along, which does not count, so that ringCoversRing() can accept rings
    // that share part of their border.
    const double d1 = cross(Ac, Ad, Aa), d2 = cross(Ac, Ad, Ab);
    const double d3 = cross(Aa, Ab, Ac), d4 = cross(Aa, Ab, Ad);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// The cast is the type check: a handle to anything but a chain of this point type gives null,
// which is how the callers tell 2-D from 3-D chains.
template <class P>
std::shared_ptr<TMvxPointChain<P>> chainOf(int64_t Aref) {
    return std::dynamic_pointer_cast<TMvxPointChain<P>>(THandleTable::instance().find(Aref));
}

template <class P>
int64_t newChain(int32_t AclassTag, int32_t AinitialSize) {
    auto chain = std::make_shared<TMvxPointChain<P>>(AclassTag);
    // Reserves room without adding points, so the count stays 0. A negative size is clamped to 0.
    chain->change(
        [&](std::vector<P>& Apoints) { Apoints.reserve(std::clamp(AinitialSize, 0, MAX_RESERVE)); });
    return THandleTable::instance().add(std::move(chain));
}

int64_t box2Handle(const MvxBox2& Abox) {
    const int64_t handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &Abox);
    return handle;
}

std::vector<MvxPoint2> planPoints(const std::vector<MvxPoint3>& Apoints) {
    std::vector<MvxPoint2> plan(Apoints.size());
    std::transform(Apoints.begin(), Apoints.end(), plan.begin(), [](const MvxPoint3& Ap) {
        return MvxPoint2{Ap.x, Ap.y};
    });
    return plan;
}

} // namespace

// The finite test turns away NaN and infinities. The limit itself is still allowed, on both sides
// of zero.
bool isUsableCoordinate(double Avalue) {
    return std::isfinite(Avalue) && std::fabs(Avalue) <= POLYGON_COORDINATE_LIMIT;
}

// Adds one term per edge, including the one from the last corner back to the first. The result is
// not normalised: its length is twice the area of a flat polygon, and the right-hand rule gives
// its direction. A counter-clockwise unit square in the xy plane gives (0, 0, 2).
MvxPoint3 newellNormal(std::span<const MvxPoint3> Apoints) {
    MvxPoint3 n{0, 0, 0};
    if (Apoints.empty())
        return n;
    // Working relative to the first corner keeps small differences from drowning in the products
    // of large coordinates.
    const MvxPoint3 o = Apoints.front();
    for (size_t i = 0; i < Apoints.size(); ++i) {
        const MvxPoint3& a = Apoints[i];
        const MvxPoint3& b = Apoints[(i + 1) % Apoints.size()];
        const double ay = a.y - o.y, az = a.z - o.z, ax = a.x - o.x;
        const double by = b.y - o.y, bz = b.z - o.z, bx = b.x - o.x;
        n.x += (ay - by) * (az + bz);
        n.y += (az - bz) * (ax + bx);
        n.z += (ax - bx) * (ay + by);
    }
    return n;
}

// Adds up a fan of triangles from the first corner. Where a concave ring makes the fan leave it,
// the triangles turn negative and cancel the excess. A counter-clockwise 4 x 2 rectangle gives 8 +
// 8 = 16, halved to 8.
double ringSignedArea(std::span<const MvxPoint2> Aring) {
    if (Aring.size() < 3)
        return 0;
    // Relative to the first corner, so that far-off coordinates keep their precision.
    const MvxPoint2 o = Aring.front();
    double twice = 0;
    for (size_t i = 1; i + 1 < Aring.size(); ++i)
        twice += cross(o, Aring[i], Aring[i + 1]);
    return twice / 2;
}

double chainLength(std::span<const MvxPoint2> Apoints, bool Aclosed) {
    double length = 0;
    for (size_t i = 1; i < Apoints.size(); ++i)
        length += std::hypot(Apoints[i].x - Apoints[i - 1].x, Apoints[i].y - Apoints[i - 1].y);
    // Two points have a single edge, which a closing step would count twice, so closing starts at
    // three.
    if (Aclosed && Apoints.size() > 2)
        length += std::hypot(Apoints.front().x - Apoints.back().x, Apoints.front().y - Apoints.back().y);
    return length;
}

void widenBox(MvxBox2& Abox, std::span<const MvxPoint2> Apoints) {
    for (const MvxPoint2& p : Apoints) {
        // The first point replaces the zeros of an empty box, which would otherwise stretch it to
        // the origin. Later calls go on widening, so several rings can share one box.
        if (Abox.state == 0) {
            Abox = MvxBox2{p.x, p.x, p.y, p.y, 1};
            continue;
        }
        Abox.minX = std::min(Abox.minX, p.x);
        Abox.maxX = std::max(Abox.maxX, p.x);
        Abox.minY = std::min(Abox.minY, p.y);
        Abox.maxY = std::max(Abox.maxY, p.y);
    }
}

// Counts the turns of the ring around the point. An edge going up with the point on its left adds
// one, an edge going down with the point on its right takes one away. A point inside a
// counter-clockwise square gets 1, one outside gets 0. A point on the border also returns 0, so
// callers must look at AonEdge as well.
int32_t ringWinding(std::span<const MvxPoint2> Aring, const MvxPoint2& Apoint, bool& AonEdge) {
    AonEdge = false;
    int32_t winding = 0;
    const size_t n = Aring.size();
    for (size_t i = 0; i < n; ++i) {
        const MvxPoint2& a = Aring[i];
        const MvxPoint2& b = Aring[(i + 1) % n];
        if (onSegment(a, b, Apoint)) {
            AonEdge = true;
            return 0;
        }
        // An edge includes its lower end but not its upper one. A corner at the point's own height
        // is therefore not counted twice, and horizontal edges add nothing.
        if (a.y <= Apoint.y) {
            if (b.y > Apoint.y && cross(a, b, Apoint) > 0)
                ++winding;
        } else if (b.y <= Apoint.y && cross(a, b, Apoint) < 0) {
            --winding;
        }
    }
    return winding;
}

// Accepts an outer ring of either direction, and an inner ring that touches it or shares its
// border.
bool ringCoversRing(std::span<const MvxPoint2> Aouter, std::span<const MvxPoint2> Ainner) {
    if (Aouter.size() < 3 || Ainner.empty())
        return false;
    MvxBox2 outerBox{}, innerBox{};
    widenBox(outerBox, Aouter);
    widenBox(innerBox, Ainner);
    // An inner extent that sticks out settles the answer before the pairwise edge tests, whose
    // number grows with n times m.
    if (innerBox.minX < outerBox.minX || innerBox.maxX > outerBox.maxX || innerBox.minY < outerBox.minY ||
        innerBox.maxY > outerBox.maxY)
        return false;
    const auto covers = [&](const MvxPoint2& Ap) {
        bool onEdge = false;
        return ringWinding(Aouter, Ap, onEdge) != 0 || onEdge;
    };
    const size_t n = Ainner.size(), m = Aouter.size();
    for (size_t i = 0; i < n; ++i) {
        const MvxPoint2& a = Ainner[i];
        const MvxPoint2& b = Ainner[(i + 1) % n];
        // The middle of an edge catches an edge that leaves the ring through one of its
        // corners without crossing an edge.
        if (!covers(a) || !covers(MvxPoint2{(a.x + b.x) / 2, (a.y + b.y) / 2}))
            return false;
        // Both corners and the middle of an edge can lie inside while the edge still passes over a
        // notch of the outer ring; only the crossing test finds that.
        for (size_t j = 0; j < m; ++j)
            if (crossProperly(a, b, Aouter[j], Aouter[(j + 1) % m]))
                return false;
    }
    return true;
}

// The windings of the rings are added, so a hole cancels the fill around it: a point in the hole
// gets 1 - 1 = 0 and is outside. A point on a border counts as inside, even on the border of a
// hole.
bool ringsContain(const TRings2& Arings, const MvxPoint2& Apoint) {
    int32_t winding = 0;
    for (const TRing2& ring : Arings) {
        bool onEdge = false;
        winding += ringWinding(ring, Apoint, onEdge);
        if (onEdge)
            return true;
    }
    return winding > 0;
}

TMvxRingSet::TMvxRingSet(int32_t AclassTag, int32_t ApolygonClass)
    : TMvxGenericObject(AclassTag), m_polygonClass(ApolygonClass) {}

// Gives back the reference that addRing() got for each polygon. One handed out by polygonAt() has
// a count of its own and lives on.
TMvxRingSet::~TMvxRingSet() {
    for (const auto& polygon : m_polygons)
        THandleTable::instance().release(polygon.first);
}

void TMvxRingSet::addRing(TRing2 Apoints) {
    auto polygon = std::make_shared<TMvxChain2>(m_polygonClass);
    polygon->setPoints(std::move(Apoints));
    // The polygon is filled and registered before the lock is taken, which then covers just the
    // append. The pair keeps the handle for giving out and the object for reading without a
    // lookup.
    const int64_t ref = THandleTable::instance().add(polygon);
    std::lock_guard guard(m_setLock);
    m_polygons.emplace_back(ref, std::move(polygon));
}

// Copies the rings under the lock, so a caller can compute on them at length or change the set
// meanwhile.
TRings2 TMvxRingSet::rings() const {
    std::lock_guard guard(m_setLock);
    TRings2 rings;
    rings.reserve(m_polygons.size());
    for (const auto& polygon : m_polygons)
        rings.push_back(polygon.second->points());
    return rings;
}

int32_t TMvxRingSet::polygonCount() const {
    std::lock_guard guard(m_setLock);
    return static_cast<int32_t>(m_polygons.size());
}

// Returns the set's own polygon with an added count, not a copy, so edits made through the
// reference show up in the set.
int64_t TMvxRingSet::polygonAt(int32_t Aindex) const {
    std::lock_guard guard(m_setLock);
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_polygons.size()))
        return 0;
    const int64_t ref = m_polygons[Aindex].first;
    THandleTable::instance().addRef(ref);
    return ref;
}

std::shared_ptr<TMvxChain2> chain2Of(int64_t Aref) {
    return chainOf<MvxPoint2>(Aref);
}

std::shared_ptr<TMvxChain3> chain3Of(int64_t Aref) {
    return chainOf<MvxPoint3>(Aref);
}

std::shared_ptr<TMvxRingSet> ringSetOf(int64_t Aref) {
    return std::dynamic_pointer_cast<TMvxRingSet>(THandleTable::instance().find(Aref));
}

std::shared_ptr<TMvxGenericObject> makeClipperPolygon() {
    return std::make_shared<TMvxChain2>(MVX_CLASS_TClipperPolygon);
}

std::shared_ptr<TMvxGenericObject> makeClipperMesh() {
    return std::make_shared<TMvxRingSet>(MVX_CLASS_TClipperMesh, MVX_CLASS_TClipperPolygon);
}

int64_t newRingSet(int32_t AclassTag, const TRings2& Arings) {
    // The class of the polygons follows from that of the set: clipper polygons in a clipper mesh,
    // 2-D polygons in anything else.
    auto set = std::make_shared<TMvxRingSet>(
        AclassTag, AclassTag == MVX_CLASS_TClipperMesh ? MVX_CLASS_TClipperPolygon : MVX_CLASS_TPolygon2D);
    for (const TRing2& ring : Arings)
        set->addRing(ring);
    return THandleTable::instance().add(std::move(set));
}

// ---- point chains

int64_t polyline2DCreate() {
    return newChain<MvxPoint2>(MVX_CLASS_TPolyline2D, 0);
}

int64_t polyline2DGet(int32_t AinitialSize) {
    return newChain<MvxPoint2>(MVX_CLASS_TPolyline2D, AinitialSize);
}

int64_t polygon2DCreate() {
    return newChain<MvxPoint2>(MVX_CLASS_TPolygon2D, 0);
}

int64_t polygon2DGet(int32_t AinitialSize) {
    return newChain<MvxPoint2>(MVX_CLASS_TPolygon2D, AinitialSize);
}

int64_t polygon3DCreate() {
    return newChain<MvxPoint3>(MVX_CLASS_TPolygon3D, 0);
}

int64_t polygon3DGetEmpty() {
    return polygon3DCreate();
}

int64_t polygon3DGet(int32_t AinitialSize) {
    return newChain<MvxPoint3>(MVX_CLASS_TPolygon3D, AinitialSize);
}

int64_t polyline3DCreate() {
    return newChain<MvxPoint3>(MVX_CLASS_TPolyline3D, 0);
}

int64_t polyline3DGetEmpty() {
    return polyline3DCreate();
}

int64_t polyline3DGet(int32_t AinitialSize) {
    return newChain<MvxPoint3>(MVX_CLASS_TPolyline3D, AinitialSize);
}

int64_t clipperPolygonGet(int32_t AinitialSize) {
    return newChain<MvxPoint2>(MVX_CLASS_TClipperPolygon, AinitialSize);
}

int32_t chainNumPoints(int64_t Aself) {
    if (auto chain = chain2Of(Aself))
        return chain->count();
    auto chain = chain3Of(Aself);
    return chain ? chain->count() : 0;
}

int64_t chain2PointAt(int64_t Aself, int32_t Aindex) {
    // Starting from zero means that a handle to no 2-D chain gives the point (0, 0); the caller
    // gets a point object in that case too.
    MvxPoint2 p{0, 0};
    if (auto chain = chain2Of(Aself))
        chain->at(Aindex, p);
    return mvx_Point2_Create(p.x, p.y);
}

void chain2Add(int64_t Aself, int64_t Apoint) {
    const MvxPoint2* p = mvx_Point2_Read(Apoint);
    auto chain = chain2Of(Aself);
    if (chain && p)
        chain->change([&](std::vector<MvxPoint2>& Apoints) { Apoints.push_back(*p); });
}

int64_t chain2BBox(int64_t Aself) {
    MvxBox2 box{};
    if (auto chain = chain2Of(Aself))
        widenBox(box, chain->points());
    return box2Handle(box);
}

void chainRemoveAt(int64_t Aself, int32_t Aindex) {
    // The index is checked inside change(), against the very list about to be edited. The generic
    // parameter lets one lambda serve both point types.
    const auto erase = [Aindex](auto& Apoints) {
        if (Aindex >= 0 && Aindex < static_cast<int32_t>(Apoints.size()))
            Apoints.erase(Apoints.begin() + Aindex);
    };
    if (auto chain = chain2Of(Aself))
        chain->change(erase);
    else if (auto chain3 = chain3Of(Aself))
        chain3->change(erase);
}

// Reversing the order also turns the sign of a ring's area, so a fill of 8 becomes a hole of -8.
void chainInvert(int64_t Aself) {
    const auto invert = [](auto& Apoints) { std::reverse(Apoints.begin(), Apoints.end()); };
    if (auto chain = chain2Of(Aself))
        chain->change(invert);
    else if (auto chain3 = chain3Of(Aself))
        chain3->change(invert);
}

double ring2Area(int64_t Aself) {
    auto chain = chain2Of(Aself);
    return chain ? ringSignedArea(chain->points()) : 0;
}

double ring2Perimeter(int64_t Aself) {
    auto chain = chain2Of(Aself);
    return chain ? chainLength(chain->points(), true) : 0;
}

// A ring without area, such as one with fewer than three points, is not a hole.
int32_t ring2IsHole(int64_t Aself) {
    return ring2Area(Aself) < 0 ? 1 : 0;
}

int64_t chain3PointAt(int64_t Aself, int32_t Aindex) {
    MvxPoint3 p{0, 0, 0};
    if (auto chain = chain3Of(Aself))
        chain->at(Aindex, p);
    return mvx_Point3_Create(p.x, p.y, p.z);
}

int64_t chain3PointXYAt(int64_t Aself, int32_t Aindex) {
    MvxPoint3 p{0, 0, 0};
    if (auto chain = chain3Of(Aself))
        chain->at(Aindex, p);
    return mvx_Point2_Create(p.x, p.y);
}

void chain3RawPointAt(int64_t Aself, double* ApointXYZ, int32_t Aindex) {
    MvxPoint3 p{0, 0, 0};
    auto chain = chain3Of(Aself);
    // The three doubles are written only when the point exists; otherwise the caller's buffer
    // keeps what it held.
    if (!chain || ApointXYZ == nullptr || !chain->at(Aindex, p))
        return;
    double* target = ApointXYZ;
    target[0] = p.x;
    target[1] = p.y;
    target[2] = p.z;
}

void chain3SetPointAt(int64_t Aself, int32_t Aindex, int64_t Apoint) {
    const MvxPoint3* p = mvx_Point3_Read(Apoint);
    auto chain = chain3Of(Aself);
    if (!chain || !p)
        return;
    chain->change([&](std::vector<MvxPoint3>& Apoints) {
        if (Aindex >= 0 && Aindex < static_cast<int32_t>(Apoints.size()))
            Apoints[Aindex] = *p;
    });
}

void chain3Add(int64_t Aself, int64_t Apoint) {
    const MvxPoint3* p = mvx_Point3_Read(Apoint);
    auto chain = chain3Of(Aself);
    if (chain && p)
        chain->change([&](std::vector<MvxPoint3>& Apoints) { Apoints.push_back(*p); });
}

int64_t chain3BBox2D(int64_t Aself) {
    MvxBox2 box{};
    if (auto chain = chain3Of(Aself))
        widenBox(box, planPoints(chain->points()));
    return box2Handle(box);
}

int64_t chain3BBox3D(int64_t Aself) {
    MvxBox3 box{};
    if (auto chain = chain3Of(Aself))
        for (const MvxPoint3& p : chain->points())
            widenBox3(box, p);
    return newBox3(box);
}

void chain3Pan(int64_t Aself, int64_t Avector) {
    const MvxPoint3* d = mvx_Vector3_Read(Avector);
    auto chain = chain3Of(Aself);
    if (!chain || !d)
        return;
    chain->change([&](std::vector<MvxPoint3>& Apoints) {
        for (MvxPoint3& p : Apoints)
            p = MvxPoint3{p.x + d->x, p.y + d->y, p.z + d->z};
    });
}

// The new polygon is a copy with z dropped and is not tied to the 3-D chain afterwards.
int64_t polygon3DXYPolygon(int64_t Aself) {
    auto chain = chain3Of(Aself);
    if (!chain)
        return 0;
    auto polygon = std::make_shared<TMvxChain2>(MVX_CLASS_TPolygon2D);
    polygon->setPoints(planPoints(chain->points()));
    return THandleTable::instance().add(std::move(polygon));
}

double polygon3DArea(int64_t Aself, int32_t Aplane) {
    auto chain = chain3Of(Aself);
    // Plane 0 is xy, 1 is xz and 2 is yz. The area is that of the projection, so a polygon
    // standing upright on the plane gives 0, and the sign follows the direction seen there.
    if (!chain || Aplane < 0 || Aplane > 2)
        return 0;
    std::vector<MvxPoint2> projected;
    for (const MvxPoint3& p : chain->points())
        projected.push_back(Aplane == 0   ? MvxPoint2{p.x, p.y}
                            : Aplane == 1 ? MvxPoint2{p.x, p.z}
                                          : MvxPoint2{p.y, p.z});
    return ringSignedArea(projected);
}

int64_t polygon3DCentroid(int64_t Aself) {
    auto chain = chain3Of(Aself);
    const std::vector<MvxPoint3> points = chain ? chain->points() : std::vector<MvxPoint3>{};
    if (points.empty())
        return mvx_Point3_Create(0, 0, 0);
    // Area-weighted centres of a fan of triangles, each area signed by the polygon's normal,
    // so that concave polygons come out right; degenerate polygons take the mean corner.
    const MvxPoint3 n = newellNormal(points);
    const MvxPoint3 o = points.front();
    double weight = 0, cx = 0, cy = 0, cz = 0;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const MvxPoint3 a{points[i].x - o.x, points[i].y - o.y, points[i].z - o.z};
        const MvxPoint3 b{points[i + 1].x - o.x, points[i + 1].y - o.y, points[i + 1].z - o.z};
        // The triangle's cross product measured along n: positive where it runs with the polygon,
        // negative where the fan covers a notch. The length of n cancels out when the sums are
        // divided by weight.
        const double w =
            (a.y * b.z - a.z * b.y) * n.x + (a.z * b.x - a.x * b.z) * n.y + (a.x * b.y - a.y * b.x) * n.z;
        weight += w;
        // With o as the zero point, the centre of the triangle o, a, b is simply (a + b) / 3.
        cx += w * (a.x + b.x) / 3, cy += w * (a.y + b.y) / 3, cz += w * (a.z + b.z) / 3;
    }
    // Corners in one line or fewer than three points give a weight of 0, and overflow gives one
    // that is not finite. Neither can be divided by, so the sums start again as plain offsets from
    // o.
    if (weight == 0 || !std::isfinite(weight)) {
        cx = cy = cz = 0;
        for (const MvxPoint3& p : points)
            cx += p.x - o.x, cy += p.y - o.y, cz += p.z - o.z;
        weight = static_cast<double>(points.size());
    }
    return mvx_Point3_Create(o.x + cx / weight, o.y + cy / weight, o.z + cz / weight);
}

void polyline3DThin(int64_t Aself, double Atolerance) {
    auto chain = chain3Of(Aself);
    if (!chain)
        return;
    chain->change([&](std::vector<MvxPoint3>& Apoints) {
        if (Apoints.size() < 2)
            return;
        std::vector<MvxPoint3> kept{Apoints.front()};
        for (size_t i = 1; i < Apoints.size(); ++i) {
            // Looked up anew in each round, because push_back() may move the storage this
            // reference points into.
            const MvxPoint3& last = kept.back();
            const MvxPoint3& p = Apoints[i];
            // Measured from the last point kept, not the previous one, so small steps add up: with
            // a tolerance of 1, x values 0, 0.4, 0.8 and 1.2 keep 0 and 1.2. The negated test also
            // keeps a point whose distance equals the tolerance or is NaN.
            if (!(std::hypot(p.x - last.x, p.y - last.y, p.z - last.z) < Atolerance))
                kept.push_back(p);
        }
        // A lone survivor is no line, so the chain is emptied. One that had fewer than two points
        // to begin with returned earlier and stays unchanged.
        if (kept.size() < 2)
            kept.clear();
        Apoints = std::move(kept);
    });
}

// ---- sets of rings

int64_t polyMesh2DCreate() {
    return THandleTable::instance().add(
        std::make_shared<TMvxRingSet>(MVX_CLASS_TPolyMesh2D, MVX_CLASS_TPolygon2D));
}

int64_t polyMesh2DGet() {
    return polyMesh2DCreate();
}

int64_t polyMesh2DRequestObject(int64_t Aself) {
    if (!ringSetOf(Aself))
        return 0;
    const int64_t container = makeObject(MVX_CLASS_TRequestObjectContainer);
    if (auto object = genericOf(container))
        object->setRef("Mesh", Aself);
    return container;
}

int64_t clipperMeshGet() {
    return makeObject(MVX_CLASS_TClipperMesh);
}

int64_t clipperMeshID(int64_t Aself) {
    const int64_t id = getAttrRef(Aself, "ID");
    return id ? id : mvx_Guid_Empty();
}

// micMeshID() reads this attribute, so the id given here also names the polygon sets built over
// the mesh.
void clipperMeshSetID(int64_t Aself, int64_t Aguid) {
    if (ringSetOf(Aself))
        setAttrRef(Aself, "ID", Aguid);
}

int32_t ringSetTotalNumPoints(int64_t Aself) {
    auto set = ringSetOf(Aself);
    if (!set)
        return 0;
    size_t total = 0;
    for (const TRing2& ring : set->rings())
        total += ring.size();
    // Capped before the cast, which would otherwise turn an oversized total into a wrong count.
    return static_cast<int32_t>(std::min<size_t>(total, std::numeric_limits<int32_t>::max()));
}

int32_t ringSetNumPolygons(int64_t Aself) {
    auto set = ringSetOf(Aself);
    return set ? set->polygonCount() : 0;
}

int64_t ringSetPolygonAt(int64_t Aself, int32_t Aindex) {
    auto set = ringSetOf(Aself);
    return set ? set->polygonAt(Aindex) : 0;
}

void ringSetAdd(int64_t Aself, int64_t Apolygon) {
    auto set = ringSetOf(Aself);
    auto polygon = chain2Of(Apolygon);
    // Only the points are taken over, into a new polygon of the set's own class. Later edits of
    // Apolygon do not reach the set.
    if (set && polygon)
        set->addRing(polygon->points());
}

void ringSetAddSet(int64_t Aself, int64_t Aset) {
    auto set = ringSetOf(Aself);
    auto other = ringSetOf(Aset);
    if (!set || !other)
        return;
    // Read first: a set may be added to itself.
    for (TRing2& ring : other->rings())
        set->addRing(std::move(ring));
}

int64_t ringSetBBox(int64_t Aself) {
    MvxBox2 box{};
    if (auto set = ringSetOf(Aself))
        for (const TRing2& ring : set->rings())
            widenBox(box, ring);
    return box2Handle(box);
}

int32_t ringSetIsPointInside(int64_t Aself, int64_t Apoint) {
    auto set = ringSetOf(Aself);
    const MvxPoint2* p = mvx_Point2_Read(Apoint);
    return set && p && ringsContain(set->rings(), *p) ? 1 : 0;
}

namespace {

// Apick sees the signed area of a single ring before it is added, so one loop serves three sums.
// For an outer ring of 100 and a hole of -16 the net area is 84, the fills give 100 and the holes
// 16.
template <class Pick>
double sumAreas(int64_t Aself, Pick&& Apick) {
    auto set = ringSetOf(Aself);
    double sum = 0;
    if (set)
        for (const TRing2& ring : set->rings())
            sum += Apick(ringSignedArea(ring));
    return sum;
}

} // namespace

double ringSetArea(int64_t Aself) {
    return sumAreas(Aself, [](double Aa) { return Aa; });
}

double ringSetAreaFills(int64_t Aself) {
    return sumAreas(Aself, [](double Aa) { return std::max(Aa, 0.0); });
}

double ringSetAreaHoles(int64_t Aself) {
    return sumAreas(Aself, [](double Aa) { return std::max(-Aa, 0.0); });
}

// Borders of holes add to the length just as outer borders do, since direction plays no part in
// it.
double ringSetPerimeter(int64_t Aself) {
    auto set = ringSetOf(Aself);
    double sum = 0;
    if (set)
        for (const TRing2& ring : set->rings())
            sum += chainLength(ring, true);
    return sum;
}

// Gives the first match in set order, which need not be the tightest ring around the hole. Rings
// with negative area are passed over, so a hole stored in the same set is not taken for its own
// fill. The index fits ringSetPolygonAt().
int32_t ringSetFirstFillContaining(int64_t Aself, int64_t Ahole) {
    auto set = ringSetOf(Aself);
    auto hole = chain2Of(Ahole);
    if (!set || !hole)
        return -1;
    const TRing2 holePoints = hole->points();
    const TRings2 rings = set->rings();
    for (size_t i = 0; i < rings.size(); ++i)
        if (ringSignedArea(rings[i]) > 0 && ringCoversRing(rings[i], holePoints))
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace vx::morvex
