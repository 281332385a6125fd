/*
 * Keeps the geometry of one feature in two stores behind one lock: lists of handles to chain
 * objects, one list per kind, and plain vectors of single points. Adding a chain registers a new
 * object in the handle table and stores its handle, and the destructor gives those references
 * back. Bulk readers work on copies taken under the lock, and copying from another geometry and
 * computing the box are built on these readers. The free functions turn a reference into the
 * object first and answer 0, a zero point or a zero box when it is no shape geometry.
 */
#include "morvex/shapes/ShapeGeometry.h"

#include <algorithm>

#include "morvex/Values.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/catalogue/shapes_services.h"
#include "morvex/catalogue/shapes_tags.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

namespace {

// Indexed by TKind, so the order here must follow the enum; otherwise chains would be registered
// under the wrong class tag.
constexpr int32_t KIND_CLASS[TMvxShapeGeometry::KIND_COUNT] = {MVX_CLASS_TPolygon2D, MVX_CLASS_TPolygon3D,
                                                               MVX_CLASS_TPolyline2D, MVX_CLASS_TPolyline3D};

bool is3D(TMvxShapeGeometry::TKind Akind) {
    return Akind == TMvxShapeGeometry::Polygon3D || Akind == TMvxShapeGeometry::Polyline3D;
}

// Once the local pointer is moved into the handle table, the returned reference stands for the
// chain, and whoever stores it has to release it.
template <class P>
int64_t newChainRef(int32_t AclassTag, std::vector<P> Apoints) {
    auto chain = std::make_shared<TMvxPointChain<P>>(AclassTag);
    chain->setPoints(std::move(Apoints));
    return THandleTable::instance().add(std::move(chain));
}

int32_t countOf(int64_t Aself, TMvxShapeGeometry::TKind Akind) {
    auto self = shapeGeometryOf(Aself);
    return self ? self->count(Akind) : 0;
}

// Gives 0 both for a foreign reference and for a bad index; other results carry a reference the
// caller must release.
int64_t elementOf(int64_t Aself, TMvxShapeGeometry::TKind Akind, int32_t Aindex) {
    auto self = shapeGeometryOf(Aself);
    return self ? self->at(Akind, Aindex) : 0;
}

} // namespace

TMvxShapeGeometry::TMvxShapeGeometry() : TMvxGenericObject(MVX_CLASS_TShapeGeometry) {}

// Gives back the one reference per chain that newChainRef produced. A chain handed out by at() was
// counted again there and outlives this object.
TMvxShapeGeometry::~TMvxShapeGeometry() {
    for (const auto& kind : m_elements)
        for (int64_t ref : kind)
            THandleTable::instance().release(ref);
}

// Akind must be one of the two 2-D kinds. It is not checked, and a 3-D kind would put a 3-D class
// tag on a chain of 2-D points. The chain is built before the lock is taken, so the lock covers
// just the append.
void TMvxShapeGeometry::add2D(TKind Akind, std::vector<MvxPoint2> Apoints) {
    const int64_t ref = newChainRef(KIND_CLASS[Akind], std::move(Apoints));
    std::lock_guard guard(m_geometryLock);
    m_elements[Akind].push_back(ref);
}

void TMvxShapeGeometry::add3D(TKind Akind, std::vector<MvxPoint3> Apoints) {
    const int64_t ref = newChainRef(KIND_CLASS[Akind], std::move(Apoints));
    std::lock_guard guard(m_geometryLock);
    m_elements[Akind].push_back(ref);
}

void TMvxShapeGeometry::addPoint(const MvxPoint2& Apoint) {
    std::lock_guard guard(m_geometryLock);
    m_points2D.push_back(Apoint);
}

void TMvxShapeGeometry::addPoint(const MvxPoint3& Apoint) {
    std::lock_guard guard(m_geometryLock);
    m_points3D.push_back(Apoint);
}

void TMvxShapeGeometry::addAll(const TMvxShapeGeometry& Aother) {
    // Without this test, adding a geometry to itself would double its elements.
    if (&Aother == this)
        return;
    // The readers of Aother return copies, so moving points out of them leaves Aother intact. The
    // two objects' locks are not held together either, so two threads adding A to B and B to A
    // cannot block each other. Elements added to Aother meanwhile may or may not be included.
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        const auto k = static_cast<TKind>(kind);
        if (is3D(k))
            for (auto& points : Aother.points3D(k))
                add3D(k, std::move(points));
        else
            for (auto& points : Aother.points2D(k))
                add2D(k, std::move(points));
    }
    for (const MvxPoint2& p : Aother.singlePoints2D())
        addPoint(p);
    for (const MvxPoint3& p : Aother.singlePoints3D())
        addPoint(p);
}

int32_t TMvxShapeGeometry::count(TKind Akind) const {
    std::lock_guard guard(m_geometryLock);
    return static_cast<int32_t>(m_elements[Akind].size());
}

int64_t TMvxShapeGeometry::at(TKind Akind, int32_t Aindex) const {
    std::lock_guard guard(m_geometryLock);
    const auto& list = m_elements[Akind];
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(list.size()))
        return 0;
    // The caller's reference is separate from the one the list holds, so releasing it does not
    // affect the stored chain.
    THandleTable::instance().addRef(list[Aindex]);
    return list[Aindex];
}

std::vector<std::vector<MvxPoint2>> TMvxShapeGeometry::points2D(TKind Akind) const {
    std::vector<int64_t> refs;
    {
        std::lock_guard guard(m_geometryLock);
        // Only the handles are copied under the lock; the chains are looked up after it. The
        // handles stay valid because elements are not removed before the destructor runs.
        refs = m_elements[Akind];
    }
    std::vector<std::vector<MvxPoint2>> all;
    all.reserve(refs.size());
    // A handle that yields no 2-D chain is skipped, so the result can be shorter than count(), and
    // its positions then differ from those of at().
    for (int64_t ref : refs)
        if (auto chain = chain2Of(ref))
            all.push_back(chain->points());
    return all;
}

std::vector<std::vector<MvxPoint3>> TMvxShapeGeometry::points3D(TKind Akind) const {
    std::vector<int64_t> refs;
    {
        std::lock_guard guard(m_geometryLock);
        refs = m_elements[Akind];
    }
    std::vector<std::vector<MvxPoint3>> all;
    all.reserve(refs.size());
    for (int64_t ref : refs)
        if (auto chain = chain3Of(ref))
            all.push_back(chain->points());
    return all;
}

std::vector<MvxPoint2> TMvxShapeGeometry::singlePoints2D() const {
    std::lock_guard guard(m_geometryLock);
    return m_points2D;
}

std::vector<MvxPoint3> TMvxShapeGeometry::singlePoints3D() const {
    std::lock_guard guard(m_geometryLock);
    return m_points3D;
}

MvxBox3 TMvxShapeGeometry::box() const {
    // Stays zero-initialised when there are no elements. 2-D points enter at height 0, so one of
    // them beside 3-D points at heights 100 to 120 stretches the height range down to 0.
    MvxBox3 box{};
    for (TKind kind : {Polygon2D, Polyline2D})
        for (const auto& chain : points2D(kind))
            for (const MvxPoint2& p : chain)
                widenBox3(box, MvxPoint3{p.x, p.y, 0});
    for (TKind kind : {Polygon3D, Polyline3D})
        for (const auto& chain : points3D(kind))
            for (const MvxPoint3& p : chain)
                widenBox3(box, p);
    for (const MvxPoint2& p : singlePoints2D())
        widenBox3(box, MvxPoint3{p.x, p.y, 0});
    for (const MvxPoint3& p : singlePoints3D())
        widenBox3(box, p);
    return box;
}

std::shared_ptr<TMvxShapeGeometry> shapeGeometryOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxShapeGeometry>(Aref, MVX_CLASS_TShapeGeometry);
}

std::shared_ptr<TMvxGenericObject> makeShapeGeometry() {
    return std::make_shared<TMvxShapeGeometry>();
}

int32_t shapeGeometryNumPolygons2D(MvxRef Aself) {
    return countOf(Aself, TMvxShapeGeometry::Polygon2D);
}

MvxRef shapeGeometryPolygon2DAt(MvxRef Aself, int32_t Aindex) {
    return elementOf(Aself, TMvxShapeGeometry::Polygon2D, Aindex);
}

int32_t shapeGeometryNumPolygons3D(MvxRef Aself) {
    return countOf(Aself, TMvxShapeGeometry::Polygon3D);
}

MvxRef shapeGeometryPolygon3DAt(MvxRef Aself, int32_t Aindex) {
    return elementOf(Aself, TMvxShapeGeometry::Polygon3D, Aindex);
}

int32_t shapeGeometryNumPolylines2D(MvxRef Aself) {
    return countOf(Aself, TMvxShapeGeometry::Polyline2D);
}

MvxRef shapeGeometryPolyline2DAt(MvxRef Aself, int32_t Aindex) {
    return elementOf(Aself, TMvxShapeGeometry::Polyline2D, Aindex);
}

int32_t shapeGeometryNumPolylines3D(MvxRef Aself) {
    return countOf(Aself, TMvxShapeGeometry::Polyline3D);
}

MvxRef shapeGeometryPolyline3DAt(MvxRef Aself, int32_t Aindex) {
    return elementOf(Aself, TMvxShapeGeometry::Polyline3D, Aindex);
}

int32_t shapeGeometryNumPoints2D(MvxRef Aself) {
    auto self = shapeGeometryOf(Aself);
    return self ? static_cast<int32_t>(self->singlePoints2D().size()) : 0;
}

MvxRef shapeGeometryPoint2DAt(MvxRef Aself, int32_t Aindex) {
    MvxPoint2 p{0, 0};
    if (auto self = shapeGeometryOf(Aself)) {
        // One copy serves both the range check and the read, so they agree even if another thread
        // adds points. A bad index gives the point (0, 0), which looks like a real one; compare
        // with the count first.
        const auto points = self->singlePoints2D();
        if (Aindex >= 0 && Aindex < static_cast<int32_t>(points.size()))
            p = points[Aindex];
    }
    return mvx_Point2_Create(p.x, p.y);
}

int32_t shapeGeometryNumPoints3D(MvxRef Aself) {
    auto self = shapeGeometryOf(Aself);
    return self ? static_cast<int32_t>(self->singlePoints3D().size()) : 0;
}

MvxRef shapeGeometryPoint3DAt(MvxRef Aself, int32_t Aindex) {
    MvxPoint3 p{0, 0, 0};
    if (auto self = shapeGeometryOf(Aself)) {
        const auto points = self->singlePoints3D();
        if (Aindex >= 0 && Aindex < static_cast<int32_t>(points.size()))
            p = points[Aindex];
    }
    return mvx_Point3_Create(p.x, p.y, p.z);
}

MvxRef shapeGeometryBBox2D(MvxRef Aself) {
    MvxBox2 plan{};
    if (auto self = shapeGeometryOf(Aself)) {
        const MvxBox3 box = self->box();
        // The fields run minX, maxX, minY, maxY, not corner by corner. Heights are dropped and the
        // state is taken over from the 3-D box.
        plan = MvxBox2{box.minX, box.maxX, box.minY, box.maxY, box.state};
    }
    const MvxRef handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &plan);
    return handle;
}

MvxRef shapeGeometryBBox3D(MvxRef Aself) {
    MvxBox3 box{};
    if (auto self = shapeGeometryOf(Aself))
        box = self->box();
    const MvxRef handle = mvx_Box3_Create();
    mvx_Box3_Fill(handle, &box);
    return handle;
}

} // namespace vx::morvex
