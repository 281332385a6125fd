// Triangulation of polygons with holes through the GLU tessellator, which needs no GL
// context. Contours go in relative to their first point, so that polygons far from the
// zero point are cut exactly as the same polygons near it. Only separate triangles come out
// (an edge-flag callback switches off fans and strips), points where edges cross are added
// to the point list, and the winding rule counts a point inside where the contours wind
// more often counter-clockwise than clockwise about the normal, or, on request, wherever
// they wind around it at all.

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>

#include "morvex/catalogue/polygons_services.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/polygons/PolygonObjects.h"
#include "morvex/polygons/Tessellation.h"

namespace vx::morvex {

namespace {

// What the callbacks of one run write to.
struct TRun {
    // The first input point. It is subtracted from each vertex on the way into GLU, and onCombine
    // adds it back to the points GLU makes.
    MvxPoint3 origin{};
    std::deque<std::array<GLdouble, 3>> coordinates; // stable addresses for GLU
    std::vector<MvxPoint3> added;                    // points made where edges cross
    int32_t inputCount = 0;
    // Flat list of point indices, three in a row for each triangle.
    std::vector<int32_t> corners;
    bool failed = false;
};

// Since only separate triangles arrive, the primitive type can be ignored: every three calls of
// onVertex make one triangle, so begin, end and edge flag have nothing to do.
void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY onEnd(void*) {}

// The vertex pointer carries a point index, not an address. Index 0 therefore travels as a null
// pointer and must not be dereferenced or taken for a missing vertex.
void GLAPIENTRY onVertex(void* Avertex, void* Arun) {
    static_cast<TRun*>(Arun)->corners.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(Avertex)));
}

// Numbers the new point after all the input points: with 4 input points the first crossing gets
// index 4, the second 5. GLU hands that index on to onVertex like that of an input vertex. The
// neighbours and weights are not needed, because only the position is kept.
void GLAPIENTRY onCombine(GLdouble Acoords[3], void* [4], GLfloat[4], void** AoutData, void* Arun) {
    auto* run = static_cast<TRun*>(Arun);
    const int32_t index = run->inputCount + static_cast<int32_t>(run->added.size());
    run->added.push_back(
        MvxPoint3{run->origin.x + Acoords[0], run->origin.y + Acoords[1], run->origin.z + Acoords[2]});
    *AoutData = reinterpret_cast<void*>(static_cast<intptr_t>(index));
}

// Only marks the run. tessellate looks at the mark once GLU has finished and then drops the
// triangles.
void GLAPIENTRY onError(GLenum, void* Arun) {
    static_cast<TRun*>(Arun)->failed = true;
}

bool usable(const MvxPoint3& Ap) {
    return isUsableCoordinate(Ap.x) && isUsableCoordinate(Ap.y) && isUsableCoordinate(Ap.z);
}

} // namespace

// Copies the points, feeds them to GLU as indices and turns the indices that come back into
// triangles. Input that cannot be cut gives an empty triangle list, not an error.
TTessellation tessellate(const std::vector<TContour>& Acontours, const MvxPoint3& Anormal,
                         TWindingRule Arule) {
    TTessellation out;
    for (const TContour& contour : Acontours) {
        // One unusable coordinate ends the call before GLU is given any vertex.
        for (const MvxPoint3& p : contour)
            if (!usable(p))
                return out;
        out.points.insert(out.points.end(), contour.begin(), contour.end());
    }
    // A zero normal must stop here, because GLU would take it as a request to work out a normal of
    // its own. Writing the test as !(length > 0) also catches NaN, for which each comparison is
    // false.
    const double length = std::sqrt(Anormal.x * Anormal.x + Anormal.y * Anormal.y + Anormal.z * Anormal.z);
    if (out.points.size() < 3 || !(length > 0) || !std::isfinite(length))
        return TTessellation{out.points, {}};

    TRun run;
    run.origin = out.points.front();
    run.inputCount = static_cast<int32_t>(out.points.size());
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return out;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&onBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&onEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&onError));
    // With the positive rule the turns are added up: inside a counter-clockwise outer ring and a
    // clockwise hole the sum is 1 - 1 = 0, so it is left out, while an island in that hole gives 1
    // - 1 + 1 = 1 and is filled.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                    Arule == TWindingRule::NonZero ? GLU_TESS_WINDING_NONZERO : GLU_TESS_WINDING_POSITIVE);
    gluTessNormal(tess, Anormal.x / length, Anormal.y / length, Anormal.z / length);
    // GLU passes this pointer to each of the _DATA callbacks, so run has to outlive
    // gluTessEndPolygon.
    gluTessBeginPolygon(tess, &run);
    // Runs on across the contours without starting again, which keeps it in step with out.points,
    // filled in the same order above.
    intptr_t index = 0;
    for (const TContour& contour : Acontours) {
        gluTessBeginContour(tess);
        for (const MvxPoint3& p : contour) {
            // With origin (4500000, 5800000, 0) the point (4500001, 5800000, 0) goes in as (1, 0,
            // 0).
            run.coordinates.push_back({p.x - run.origin.x, p.y - run.origin.y, p.z - run.origin.z});
            gluTessVertex(tess, run.coordinates.back().data(), reinterpret_cast<void*>(index++));
        }
        gluTessEndContour(tess);
    }
    // run.corners and run.added are complete only when this call has returned.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // A failed run gives back the input points alone. Points made at crossings are dropped too, as
    // no triangle refers to them.
    if (run.failed || run.corners.size() % 3 != 0)
        return TTessellation{out.points, {}};
    // The added points must follow the input points in the order they were made, because onCombine
    // has already given out their indices on that footing.
    out.points.insert(out.points.end(), run.added.begin(), run.added.end());
    for (size_t i = 0; i + 2 < run.corners.size(); i += 3)
        out.triangles.push_back(TTriangle{run.corners[i], run.corners[i + 1], run.corners[i + 2]});
    return out;
}

namespace {

// Serves both the plan and the space tessellator, which differ only in their class tag. In plan a
// finished result is put in through setResult; in space contours are collected and triangulate
// cuts them. One lock guards contours and result.
class TMvxTesselator : public TMvxGenericObject {
public:
    using TMvxGenericObject::TMvxGenericObject;

    void setResult(TTessellation Aresult) {
        std::lock_guard guard(m_lock);
        m_result = std::move(Aresult);
    }
    void addContour(TContour Acontour, bool Ahole) {
        std::lock_guard guard(m_lock);
        m_contours.emplace_back(std::move(Acontour), Ahole);
    }
    // The 3-D input: polygons as given, holes turned against the polygons' common normal.
    bool triangulate() {
        // Held during the whole cut, so readers wait for the new result. The contours stay, so a
        // later call cuts everything added so far again.
        std::lock_guard guard(m_lock);
        // Sum of the normals of the polygons that are not holes. With holes alone it stays zero,
        // and tessellate then gives no triangles.
        MvxPoint3 normal{0, 0, 0};
        for (const auto& [contour, hole] : m_contours)
            if (!hole) {
                const MvxPoint3 n = newellNormal(contour);
                normal = MvxPoint3{normal.x + n.x, normal.y + n.y, normal.z + n.z};
            }
        std::vector<TContour> contours;
        for (const auto& [contour, hole] : m_contours) {
            contours.push_back(contour);
            const MvxPoint3 n = newellNormal(contour);
            // A positive dot product means the hole turns the same way as the polygons and would
            // add to the winding. Hole normal (0, 0, 4) against (0, 0, 100) gives 400, so it is
            // reversed; (0, 0, -4) is left as it is.
            if (hole && n.x * normal.x + n.y * normal.y + n.z * normal.z > 0)
                std::reverse(contours.back().begin(), contours.back().end());
        }
        m_result = tessellate(contours, normal);
        return !m_result.triangles.empty();
    }
    int32_t triangleCount() const {
        std::lock_guard guard(m_lock);
        return static_cast<int32_t>(m_result.triangles.size());
    }
    int32_t pointCount() const {
        std::lock_guard guard(m_lock);
        return static_cast<int32_t>(m_result.points.size());
    }
    // Leaves Atriangle untouched when the index is out of range.
    bool triangleAt(int32_t Aindex, TTriangle& Atriangle) const {
        std::lock_guard guard(m_lock);
        if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_result.triangles.size()))
            return false;
        Atriangle = m_result.triangles[Aindex];
        return true;
    }
    // An index out of range gives (0, 0, 0), which looks the same as a real point there; callers
    // should stay below pointCount.
    MvxPoint3 pointAt(int32_t Aindex) const {
        std::lock_guard guard(m_lock);
        if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_result.points.size()))
            return MvxPoint3{0, 0, 0};
        return m_result.points[Aindex];
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<TContour, bool>> m_contours;
    TTessellation m_result;
};

// Null for objects of other classes. The shared pointer keeps the object alive while the caller
// works on it.
std::shared_ptr<TMvxTesselator> tesselatorOf(int64_t Aref) {
    return std::dynamic_pointer_cast<TMvxTesselator>(THandleTable::instance().find(Aref));
}

TContour lifted(const TRing2& Aring) {
    TContour contour;
    contour.reserve(Aring.size());
    for (const MvxPoint2& p : Aring)
        contour.push_back(MvxPoint3{p.x, p.y, 0});
    return contour;
}

// Rings are taken with the direction they have; unlike in triangulate, no hole is turned. An empty
// ring list replaces the former result with an empty one.
void triangulatePlan(int64_t Aself, const TRings2& Arings) {
    auto self = tesselatorOf(Aself);
    // The cast alone accepts both kinds of tessellator, so the class tag has to be checked as
    // well.
    if (!self || mvx_ClassOf(Aself) != MVX_CLASS_TPolygon2DTesselator)
        return;
    std::vector<TContour> contours;
    for (const TRing2& ring : Arings)
        contours.push_back(lifted(ring));
    self->setResult(tessellate(contours, MvxPoint3{0, 0, 1}));
}

// The contour is stored as a copy, so the polygon may be changed or released before the cut.
void add3D(int64_t Aself, int64_t Apolygon, bool Ahole) {
    auto self = tesselatorOf(Aself);
    auto polygon = chain3Of(Apolygon);
    if (self && polygon && mvx_ClassOf(Aself) == MVX_CLASS_TPolygon3DTesselator)
        self->addContour(polygon->points(), Ahole);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeTesselator2D() {
    return std::make_shared<TMvxTesselator>(MVX_CLASS_TPolygon2DTesselator);
}

std::shared_ptr<TMvxGenericObject> makeTesselator3D() {
    return std::make_shared<TMvxTesselator>(MVX_CLASS_TPolygon3DTesselator);
}

int64_t tesselator2DGet() {
    return makeObject(MVX_CLASS_TPolygon2DTesselator);
}

// A reference that is no ring set clears the tessellator's result.
void tesselator2DTriangulateMesh(int64_t Aself, int64_t Amesh) {
    auto mesh = ringSetOf(Amesh);
    triangulatePlan(Aself, mesh ? mesh->rings() : TRings2{});
}

void tesselator2DTriangulatePolygon(int64_t Aself, int64_t Apolygon) {
    auto polygon = chain2Of(Apolygon);
    triangulatePlan(Aself, polygon ? TRings2{polygon->points()} : TRings2{});
}

int64_t tesselator3DGet() {
    return makeObject(MVX_CLASS_TPolygon3DTesselator);
}

void tesselator3DAddPolygon(int64_t Aself, int64_t Apolygon) {
    add3D(Aself, Apolygon, false);
}

void tesselator3DAddHole(int64_t Aself, int64_t Ahole) {
    add3D(Aself, Ahole, true);
}

// Gives 1 only when at least one triangle came out.
int32_t tesselator3DTriangulate(int64_t Aself) {
    auto self = tesselatorOf(Aself);
    return self && mvx_ClassOf(Aself) == MVX_CLASS_TPolygon3DTesselator && self->triangulate() ? 1 : 0;
}

int32_t tesselatorNumTriangles(int64_t Aself) {
    auto self = tesselatorOf(Aself);
    return self ? self->triangleCount() : 0;
}

// Writes all three corners or none: a null target or an index out of range leaves the caller's
// values as they were.
void tesselatorTriangleAt(int64_t Aself, int32_t* AaimA, int32_t* AaimB, int32_t* AaimC, int32_t Aindex) {
    auto self = tesselatorOf(Aself);
    TTriangle triangle{};
    if (!self || !AaimA || !AaimB || !AaimC || !self->triangleAt(Aindex, triangle))
        return;
    *AaimA = triangle[0];
    *AaimB = triangle[1];
    *AaimC = triangle[2];
}

int32_t tesselatorNumPoints(int64_t Aself) {
    auto self = tesselatorOf(Aself);
    return self ? self->pointCount() : 0;
}

// Makes a new point object that the caller has to release, even when the tessellator or the index
// is not valid; it is then (0, 0).
int64_t tesselator2DPointAt(int64_t Aself, int32_t Aindex) {
    auto self = tesselatorOf(Aself);
    const MvxPoint3 p = self ? self->pointAt(Aindex) : MvxPoint3{0, 0, 0};
    return mvx_Point2_Create(p.x, p.y);
}

int64_t tesselator3DPointAt(int64_t Aself, int32_t Aindex) {
    auto self = tesselatorOf(Aself);
    const MvxPoint3 p = self ? self->pointAt(Aindex) : MvxPoint3{0, 0, 0};
    return mvx_Point3_Create(p.x, p.y, p.z);
}

} // namespace vx::morvex
