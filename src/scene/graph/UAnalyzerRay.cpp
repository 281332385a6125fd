/*
 * Tests a ray against the triangles and boxes the walk delivers, and lets the intersection classes
 * remember a hit in m_barrier. reset must supply the ray before a walk starts. Triangles pass
 * through analyzeTriangle and content boxes through analyze(const TBBox3d&); both end in
 * acceptHit, where a callback may refuse the hit before intersectionDetected reports it.
 * TAnalyzerRayIntersectionImaginar keeps only the hit with the smallest ray parameter.
 */
#include "scene/graph/UAnalyzerRay.h"

#include <limits>

#include "core/UoglMetadataInterface.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TAnalyzerRay, TAnalyzerInterface)
VX_REGISTER_ABSTRACT_CLASS(TAnalyzerRayIntersectionAbstract, TAnalyzerRay)
VX_REGISTER_ABSTRACT_CLASS(TAnalyzerRayIntersectionImaginarAbstract, TAnalyzerRayIntersectionAbstract)
VX_REGISTER_CLASS(TAnalyzerRayIntersectionImaginar, TAnalyzerRayIntersectionImaginarAbstract)

namespace {

// How far a hit may lie outside a triangle's edges and still count, in barycentric units:
// a ray through an edge shared by two triangles hits at least one of them.
constexpr double EDGE_TOLERANCE = 1e-8;

} // namespace

void TAnalyzerRay::intersectionDetected(double Atv) {
    if (m_onIntersectionDetected)
        m_onIntersectionDetected(*this, Atv);
}

void TAnalyzerRay::reset(const ToglRay& Aray) {
    m_ray = Aray;
}

void TAnalyzerRay::reset(const TFloat3d& Aap, const TFloat3d& Azp) {
    ToglRay ray;
    ray.initAZ(Aap, Azp);
    reset(ray);
}

TFloat3d TAnalyzerRay::getIntersection(double Atv) const {
    TFloat3d point;
    m_ray.get(Atv, point);
    return point;
}

bool TAnalyzerRay::analyze(ToglObject* Aobject, const TMatrix& Amatrix) {
    // Passing false keeps testing an item after its first hit, because a later triangle may be
    // nearer: hits at 7 and then 3 are both reported.
    return analyzeTriangles(Aobject, &Amatrix, false,
                            [this](const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
                                return analyzeTriangle(Aa, Ab, Ac);
                            });
}

bool TAnalyzerRay::analyze(ToglObject* Aobject) {
    return analyzeTriangles(Aobject, nullptr, false,
                            [this](const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
                                return analyzeTriangle(Aa, Ab, Ac);
                            });
}

bool TAnalyzerRay::analyzeTriangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
    TFloat3d ab;
    TFloat3d ac;
    subtract3d(Ab, Aa, ab);
    subtract3d(Ac, Aa, ac);
    // u·(B − A) + v·(C − A) − t·direction = origin − A; a pivot below 1e-8 (a triangle
    // without area, a ray along its plane) means no hit.
    double u = 0.0;
    double v = 0.0;
    double t = 0.0;
    if (!solveIntersectionPlane3d(Aa, ab, ac, m_ray.m_origin, m_ray.m_direction, u, v, t))
        return false;
    // The point is A + u·(B − A) + v·(C − A). With u = 0.3 and v = 0.7 it lies on edge BC and
    // passes, since 1.0 is below the limit; u = v = 0.6 sums to 1.2 and misses.
    if (u <= -EDGE_TOLERANCE || v <= -EDGE_TOLERANCE || u + v >= 1.0 + EDGE_TOLERANCE || !acceptTV(t))
        return false;
    // Stored before acceptHit because the barrier copies it from there. The corners are those
    // handed in, so for a placed object they are already transformed.
    m_intersectedOriginalTriangle.init(Aa, Ab, Ac);
    return acceptHit(t);
}

bool TAnalyzerRay::analyze(const TBBox3d& Aboundbox) {
    double entry = 0.0;
    double exit = 0.0;
    if (!rayThroughBox(Aboundbox, entry, exit))
        return false;
    // A box hit has no mesh behind it, so the object and triangle of an earlier hit are cleared.
    // The reported parameter is the middle of the passage: entry 4 and exit 10 give 7.
    m_object = nullptr;
    m_intersectedOriginalTriangle.zero();
    return acceptHit((entry + exit) / 2.0);
}

bool TAnalyzerRay::acceptHit(double Atv) {
    // Starts as true so that a hit counts when no callback is set. A refused hit returns false and
    // therefore does not end a walk that finishes on the first hit.
    bool isIntersection = true;
    if (m_onIntersectionChecked)
        m_onIntersectionChecked(*this, Atv, isIntersection);
    if (!isIntersection)
        return false;
    intersectionDetected(Atv);
    return true;
}

bool TAnalyzerRay::rayThroughBox(const TBBox3d& Aboundbox, double& entry, double& exit) const {
    constexpr double far = TAnalyzerRayIntersectionImaginarAbstract::INIT_TV;
    if (bool decided = false; isDecidedByState(Aboundbox, decided)) {
        entry = -far;
        exit = far;
        return decided;
    }
    return Aboundbox.isRayIntersectionDirection(m_ray.m_origin, m_ray.m_direction, 0.0, far, entry, exit);
}

// Wipes the previous hit as well as setting the parameter, so it has to run before define, which
// leaves m_tv alone.
void TAnalyzerRayBarrier::init(double AinitTV) {
    *this = TAnalyzerRayBarrier{};
    m_tv = AinitTV;
}

void TAnalyzerRayBarrier::define(const TAnalyzerRay& Aanalyzer) {
    m_tvtriangle = Aanalyzer.intersectedOriginalTriangle();
    m_tvobject = Aanalyzer.obj();
    m_tvcontent = Aanalyzer.content();
    m_tvsubcontent = Aanalyzer.subcontent();
    m_tvscene = Aanalyzer.scene();
    m_tvcontext = Aanalyzer.context();
}

std::string TAnalyzerRayBarrier::getBarrierInfo() const {
    return m_tvscene ? m_tvscene->getPathName() : std::string();
}

// The object is null after a box hit, which then gives an empty text.
std::string TAnalyzerRayBarrier::getBarrierObjectInfo(int32_t AinfoLevel) const {
    if (!m_tvobject || !m_tvobject->metadata())
        return {};
    return m_tvobject->metadata()->getInfo(AinfoLevel);
}

std::string TAnalyzerRayBarrier::getBarrier() const {
    const std::string path = getBarrierInfo();
    const std::string object = getBarrierObjectInfo(std::numeric_limits<int32_t>::max());
    if (path.empty())
        return object;
    if (object.empty())
        return path;
    // Path "a/b" and object text "c" give "a/b [c]".
    return path + " [" + object + "]";
}

void TAnalyzerRayIntersectionAbstract::reset(const ToglRay& Aray) {
    TAnalyzerRay::reset(Aray);
    // Each ray starts from the initial limit again, not from the hit distance of the ray before.
    setTV(m_initTV);
}

void TAnalyzerRayIntersectionAbstract::intersectionDetected(double Atv) {
    // The barrier is filled before the base call so that the callback can already read the new hit
    // from it.
    m_barrier.init(Atv);
    m_barrier.define(*this);
    TAnalyzerRay::intersectionDetected(Atv);
}

bool TAnalyzerRayIntersectionImaginarAbstract::checkBoundBox(const TBBox3d& Aboundbox) {
    double entry = 0.0;
    double exit = 0.0;
    return rayThroughBox(Aboundbox, entry, exit);
}

void TAnalyzerRayIntersectionImaginar::intersectionDetected(double Atv) {
    // The comparison is strict, so the first of two equal hits stays. After 3 is stored, a hit at
    // 5 neither changes the barrier nor reaches the detected callback, yet acceptHit still returns
    // true for it.
    if (Atv < m_barrier.m_tv)
        TAnalyzerRayIntersectionAbstract::intersectionDetected(Atv);
}

} // namespace vx
