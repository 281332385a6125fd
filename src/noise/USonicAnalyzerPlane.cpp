/*
 * Collects, object by object, the segments in which a section's plane cuts the scene. For each
 * object prepare provides empty lists, the base class's analysis reports cuts through addCut,
 * which clips them and fills both lists, and handOver passes the lists to the section or holds
 * them back. reset has to come first, since without a section nothing is handed over.
 */
#include "noise/USonicAnalyzerPlane.h"

#include <utility>

#include "geodesy/stationing/UIntervals2d.h"
#include "noise/USonicSceneNodeInterface.h"
#include "noise/USonicSection.h"

namespace vx {

VX_REGISTER_CLASS(TSonicAnalyzerPlane, TAnalyzerPlane)

namespace {

// Cuts shorter than this in t are points: they are not moved to a bound and get this width.
constexpr double MIN_CUT = 1e-8;

// The point on the segment from Aa to Ab at t = At.
TFloat2d atT(const TFloat2d& Aa, const TFloat2d& Ab, double At) {
    // Divides by the cut's length in t, so addCut calls it only for cuts longer than MIN_CUT.
    return makeFloat2d(At, Aa.y + (At - Aa.x) / (Ab.x - Aa.x) * (Ab.y - Aa.y));
}

} // namespace

TSonicAnalyzerPlane::TSonicAnalyzerPlane() = default;

TSonicAnalyzerPlane::~TSonicAnalyzerPlane() = default;

void TSonicAnalyzerPlane::reset(TSonicSection* Asection) {
    m_section = Asection;
    const TFloat2d& ep = Asection->ep();
    const TFloat2d& ip = Asection->ip();
    m_len = getDistance2d(ep, ip);
    // The direction stays unscaled, so the ray's parameter runs from 0 at the source to 1 at the
    // receiver, the range checkBoundBox asks for.
    m_ray.init(ep, makeFloat2d(ip.x - ep.x, ip.y - ep.y));
    // A section without length has no direction: its plane is invalid and cuts nothing.
    const double scale = m_len > 0.0 ? 1.0 / m_len : 0.0;
    ToglPlane plane;
    plane.initNormally(makeFloat3d(ep.x, ep.y, 0.0),
                       makeFloat3d(m_ray.direction.x * scale, m_ray.direction.y * scale, 0.0),
                       makeFloat3d(0.0, 0.0, 1.0));
    TAnalyzerPlane::reset(plane);
}

void TSonicAnalyzerPlane::addCut(const TAnalyzerPlaneCut& Aa, const TAnalyzerPlaneCut& Ab) {
    TFloat2d a = makeFloat2d(Aa.b, Aa.c);
    TFloat2d b = makeFloat2d(Ab.b, Ab.c);
    if (b.x < a.x)
        std::swap(a, b);
    if (b.x < 0.0 || a.x > m_len)
        return;
    const bool hasLength = b.x - a.x > MIN_CUT;
    // The bit is set even for a cut too short to be moved. A longer one from -2 at height 10 to 3
    // at height 20 now starts at 0 with height 10 + 2 / 5 * 10 = 14.
    if (a.x < 0.0) {
        m_boundsReached |= SONIC_BOUNDS_SOURCE;
        if (hasLength)
            a = atT(a, b, 0.0);
    }
    if (b.x > m_len) {
        m_boundsReached |= SONIC_BOUNDS_RECEIVER;
        if (hasLength)
            b = atT(a, b, m_len);
    }
    // Clipping can also leave a point, for a cut that ends exactly at t = 0. Widening gives it an
    // interval that is not empty.
    if (b.x - a.x < MIN_CUT) {
        a.x -= MIN_CUT / 2;
        b.x += MIN_CUT / 2;
    }
    m_intersections->add(a, b);
    m_intervals->add(a.x, b.x, TIntervals2dTag(0));
}

bool TSonicAnalyzerPlane::checkBoundBox(const TBBox3d& Aboundbox) {
    if (bool decided = false; isDecidedByState(Aboundbox, decided))
        return decided;
    return m_ray.isBoxIntersection(Aboundbox, 0.0, 1.0);
}

bool TSonicAnalyzerPlane::analyze(ToglObject* Aobject, const TMatrix& Amatrix) {
    prepare();
    TAnalyzerPlane::analyze(Aobject, Amatrix);
    return handOver();
}

bool TSonicAnalyzerPlane::analyze(ToglObject* Aobject) {
    prepare();
    TAnalyzerPlane::analyze(Aobject);
    return handOver();
}

bool TSonicAnalyzerPlane::analyze(ToglSceneNodeInterface* Ascene) {
    m_analyzedScene = Ascene;
    const bool result = TAnalyzerPlane::analyze(Ascene);
    m_analyzedScene = nullptr;
    return result;
}

void TSonicAnalyzerPlane::prepare() {
    // handOver moves the lists away, so they are null after an object that was handed over; after
    // one that was not, they are emptied and used again.
    if (m_intersections)
        m_intersections->clear();
    else
        m_intersections = std::make_unique<TSonicAnalyzerIntersection>(SONIC_INTERSECTION_OBSTACLE, 64);
    if (m_intervals)
        m_intervals->clear();
    else
        m_intervals = std::make_unique<TIntervals2d>(16);
    m_boundsReached = 0;
}

bool TSonicAnalyzerPlane::handOver() {
    if (!m_intersections->hasData() || !m_section || (m_culling && (m_boundsReached & SONIC_BOUNDS_RECEIVER)))
        return false;
    m_intervals->optimize();
    // Outside a scene walk the pointer is null, so the cast gives null and the object stays a
    // plain obstacle.
    if (auto* scene = dynamic_cast<TSonicSceneNodeInterface*>(m_analyzedScene);
        scene && scene->isElementWaterWay(m_content))
        m_intersections->setIntersectionType(SONIC_INTERSECTION_WATER);
    m_section->addIntersections(std::move(m_intersections), std::move(m_intervals));
    return true;
}

} // namespace vx
