/*
 * Finds the path that sound takes over obstacles and ground between two points, in a vertical
 * section with t along the plan path as x and height as y. A section is reset for a path, filled
 * through addIntersections and addWaterWays, and then calcHull builds the profile and marks its
 * hull vertices; getE and the hull outlines read those marks. Obstacles enter the profile only
 * once they reach below the sight line or the current hull, and the ground fills the stretches
 * they leave free. Ground samples survive from one calcHull to the next until reset.
 */
#include "noise/USonicSection.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline3d.h"
#include "scene/graph/UGridInterface.h"

namespace vx {

VX_REGISTER_CLASS(TSonicSectionProfile, TDBAbstractSortFloat)
VX_REGISTER_CLASS(TSonicSection, TObject)

namespace {

// Profile points closer than this in t share one t.
constexpr double SAME_T = 1e-8;
// How far an obstacle must lie above the hull to leave it alone.
constexpr double OVER_HULL = 1e-4;
// The ground is sampled this far inside each stretch free of obstacles, and every this
// many metres along it when the ground model gives no profile.
constexpr double GROUND_INSET = 0.001;
constexpr double GROUND_STEP = 5.0;

} // namespace

TSonicSectionProfile::TSonicSectionProfile(int32_t Aautoinc)
    : TDBAbstractSortFloat(sizeof(TSonicSectionProfileData), Aautoinc) {
    // Two vertices may share one t, as where a profile rises upright.
    setAllowdouble(true);
}

double TSonicSectionProfile::getLocalValue(const TFloat2d& Aleft, const TFloat2d& Aright, double At) {
    // Linear between the ends: (0, 2) and (10, 4) give 3 at t 5. Ends with practically the same t
    // would divide by almost nothing, so the higher one counts instead.
    if (Aright.x - Aleft.x > SAME_T) {
        const double u = (At - Aleft.x) / (Aright.x - Aleft.x);
        return (1 - u) * Aleft.y + u * Aright.y;
    }
    return std::max(Aleft.y, Aright.y);
}

bool TSonicSectionProfile::getValue(double At, double& value) const {
    const int32_t ind = searchIndexMode(At, SEARCH_MODE_LAST_EQUAL);
    if (!checkIndex(ind))
        return false;
    // The last vertex has no right neighbour to interpolate with.
    if (ind == maxind()) {
        value = getItemData(ind)->vertex.y;
        return true;
    }
    value = getLocalValue(getItemData(ind)->vertex, getItemData(ind + 1)->vertex, At);
    return true;
}

void TSonicSectionProfile::add(double At, double Az) {
    const TSonicSectionProfileData data{makeFloat2d(At, Az), false};
    addItem(&data);
}

// Puts one end of a stroke into the profile. Aover says that something else covers this t; the
// point is then dropped unless it rises above the profile there. An uncovered end is added even
// when it lies lower, since it is the foot where the profile comes down.
void TSonicSectionProfile::mergePoint(const TFloat2d& Apoint, bool Aover) {
    if (const int32_t near = searchIndexEps(Apoint.x, SAME_T); near > 0) {
        TFloat2d& vertex = getItemData(near)->vertex;
        vertex.y = std::max(vertex.y, Apoint.y);
        return;
    }
    double value = 0.0;
    if (!Aover || !getValue(Apoint.x, value) || value < Apoint.y)
        add(Apoint.x, Apoint.y);
}

// Lays a stroke over the profile as an upper envelope: vertices under it go, higher ones stay,
// then both ends are merged. A vertex (5, 2) under the stroke (0, 2) to (10, 4) is deleted, as the
// stroke is at 3 there.
void TSonicSectionProfile::add(const TFloat2d& Aleft, const TFloat2d& Aright, bool AleftOver,
                               bool ArightOver) {
    if (Aright.x <= Aleft.x + SAME_T) {
        // One stroke standing upright: its top counts.
        mergePoint(makeFloat2d((Aleft.x + Aright.x) / 2, std::max(Aleft.y, Aright.y)),
                   AleftOver || ArightOver);
        return;
    }
    const int32_t last = searchIndexMode(Aright.x, SEARCH_MODE_LAST_EQUAL);
    // Runs from the right end backwards, so a deletion does not shift the vertices still to be
    // visited.
    for (int32_t i = last == SEARCH_ABOVE_LAST ? maxind() : last; i >= 1; --i) {
        const TFloat2d& vertex = getItemData(i)->vertex;
        if (vertex.x < Aleft.x)
            break;
        if (vertex.y < getLocalValue(Aleft, Aright, vertex.x))
            deleteItem(i);
    }
    mergePoint(Aleft, AleftOver);
    mergePoint(Aright, ArightOver);
}

// No sort follows, so Afactorx must be positive to keep the vertices in order of t. The hull marks
// stay as they were.
void TSonicSectionProfile::mul(double Afactorx, double Afactory) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& vertex = getItemData(i)->vertex;
        vertex.x *= Afactorx;
        vertex.y *= Afactory;
    }
}

void TSonicSectionProfile::pan(const TFloat2d& Adelta) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& vertex = getItemData(i)->vertex;
        vertex.x += Adelta.x;
        vertex.y += Adelta.y;
    }
}

// Marks the highest vertex above the chord, then treats the parts left and right of it the same
// way with chords to that vertex. Highest means by height, not by distance from the chord, so a
// marked vertex can still lie under the final hull; pruneHull takes those out.
void TSonicSectionProfile::markHull(const TFloat2d& Aleft, const TFloat2d& Aright, int32_t AindA,
                                    int32_t AindB) {
    // Ranges still to look at, each with its chord: kept on a stack of our own, since the
    // ground alone may give thousands of vertices.
    struct TRange {
        TFloat2d left, right;
        int32_t a, b;
    };
    std::vector<TRange> ranges{{Aleft, Aright, AindA, AindB}};
    while (!ranges.empty()) {
        // A copy, because the pop and the pushes below would invalidate a reference into the
        // stack.
        const TRange range = ranges.back();
        ranges.pop_back();
        int32_t highest = 0;
        for (int32_t i = range.a; i <= range.b; ++i) {
            const TFloat2d& vertex = getItemData(i)->vertex;
            if (vertex.y > getLocalValue(range.left, range.right, vertex.x) &&
                (highest == 0 || vertex.y > getItemData(highest)->vertex.y))
                highest = i;
        }
        // Nothing rises above the chord, or the range is empty (a greater than b), so this branch
        // ends.
        if (highest == 0)
            continue;
        getItemData(highest)->hull = true;
        const TFloat2d top = getItemData(highest)->vertex;
        ranges.push_back({top, range.right, highest + 1, range.b});
        ranges.push_back({range.left, top, range.a, highest - 1});
    }
}

// Unmarks the first hull vertex lying below the chord of its marked neighbours and returns true,
// or false when there is none. With ends (0, 0) and (10, 10), markHull marks both (8, 8.1) and (2,
// 5); the chord from (2, 5) to (10, 10) is at 8.75 over t 8, so (8, 8.1) loses its mark.
bool TSonicSectionProfile::pruneHull(const TFloat2d& Aep, const TFloat2d& Aip) {
    int32_t previous = 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (!getItemData(i)->hull)
            continue;
        int32_t next = i + 1;
        while (next <= maxind() && !getItemData(next)->hull)
            ++next;
        const TFloat2d& left = previous ? getItemData(previous)->vertex : Aep;
        const TFloat2d& right = next <= maxind() ? getItemData(next)->vertex : Aip;
        const TFloat2d& vertex = getItemData(i)->vertex;
        if (getLocalValue(left, right, vertex.x) > vertex.y) {
            getItemData(i)->hull = false;
            return true;
        }
        previous = i;
    }
    return false;
}

void TSonicSectionProfile::calcHull(const TFloat2d& Aep, const TFloat2d& Aip) {
    m_hasHull = false;
    if (!hasData())
        return;
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->hull = false;
    markHull(Aep, Aip, 1, maxind());
    // Each removal changes the chords of the neighbours, so the search starts over; it ends
    // because each round takes one mark away.
    while (pruneHull(Aep, Aip)) {
    }
    for (int32_t i = 1; i <= maxind() && !m_hasHull; ++i)
        m_hasHull = getItemData(i)->hull;
}

// Splits the path along the hull into source to first vertex, the way between hull vertices, and
// last vertex to receiver. For (0, 0), hull (3, 4) and (6, 4), and (9, 0) that is ds 5, e 3, dr 5.
// Without a hull, ds is the whole direct distance and the other two are 0.
void TSonicSectionProfile::getE(const TFloat2d& Aep, const TFloat2d& Aip, double& ds, double& e,
                                double& dr) const {
    const TFloat2d* first = nullptr;
    const TFloat2d* previous = nullptr;
    e = 0.0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (!getItemData(i)->hull)
            continue;
        const TFloat2d* vertex = &getItemData(i)->vertex;
        if (previous)
            e += getDistance2d(*previous, *vertex);
        else
            first = vertex;
        previous = vertex;
    }
    if (!first) {
        ds = getDistance2d(Aep, Aip);
        dr = 0.0;
        return;
    }
    ds = getDistance2d(Aep, *first);
    dr = getDistance2d(*previous, Aip);
}

// Tests the obstacle against the hull leg by leg; one leg it does not clear is enough for false.
// Without hull vertices the single leg is the sight line.
bool TSonicSectionProfile::isOverHull(const TFloat2d& Aep, const TFloat2d& Aip,
                                      const TSonicAnalyzerIntersection& Aintersections) const {
    TFloat2d left = Aep;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (!getItemData(i)->hull)
            continue;
        if (!Aintersections.isOverOverlap(left, getItemData(i)->vertex, OVER_HULL))
            return false;
        left = getItemData(i)->vertex;
    }
    return Aintersections.isOverOverlap(left, Aip, OVER_HULL);
}

TSonicSection::TSonicSection(const TGridInterface* Aground)
    : m_ground(Aground), m_intersections(std::make_unique<TSonicAnalyzerIntersections>(64)),
      m_profile(std::make_unique<TSonicSectionProfile>(64)), m_intervals(std::make_unique<TIntervals2d>(64)),
      m_groundBuffer(std::make_unique<TDBSortFloat2d>(512, DATAMODEL_LINEAR)),
      m_groundIntervals(std::make_unique<TIntervals2d>()),
      m_waterIntervals(std::make_unique<TIntervals2d>()) {}

TSonicSection::~TSonicSection() = default;

// Starts a new path. The profile and the covered intervals are not cleared here, as calcHull does
// that on each run.
void TSonicSection::reset(const TFloat2d& Aep, const TFloat2d& Aip, double Atep, double Atip) {
    m_ep = Aep;
    m_ip = Aip;
    m_tt.init(Atep, Atip);
    m_intersections->reset();
    m_groundBuffer->reset();
    m_groundProfile.reset();
    // Lets groundProfile ask the ground model again, since the old polyline followed the old path.
    m_groundProfileAsked = false;
    // Water belongs to the path: a section reused for the next path must not count the
    // water of the last one.
    m_waterIntervals->reset();
}

// With t from 0 to 50 on a path from (0, 0) to (30, 40), t 25 gives (15, 20). A path without
// extent in t answers its start, which avoids dividing by zero.
TFloat2d TSonicSection::getPosition(double At) const {
    if (std::abs(m_tt.y - m_tt.x) < EPS)
        return m_ep;
    const double u = (At - m_tt.x) / (m_tt.y - m_tt.x);
    return makeFloat2d(m_ep.x + u * (m_ip.x - m_ep.x), m_ep.y + u * (m_ip.y - m_ep.y));
}

// The inverse of getPosition. It measures the unsigned distance from m_ep, so Aposition has to lie
// on the path, not behind its start.
double TSonicSection::getT(const TFloat2d& Aposition) const {
    const double length = getDistance2d(m_ep, m_ip);
    if (length < EPS)
        return m_tt.x;
    return m_tt.x + getDistance2d(m_ep, Aposition) / length * (m_tt.y - m_tt.x);
}

void TSonicSection::addIntersections(std::unique_ptr<TSonicAnalyzerIntersection> Aintersections,
                                     std::unique_ptr<TIntervals2d> Aintervals) {
    m_intersections->add(std::move(Aintersections), std::move(Aintervals));
}

void TSonicSection::addWaterWays(const TIntervals2d& Awaterways) {
    m_waterIntervals->add(Awaterways);
}

void TSonicSection::addObstacle(const TSonicAnalyzerIntersection& Aobstacle, const TIntervals2d& Aintervals) {
    for (int32_t k = 1; k <= Aintervals.maxind(); ++k) {
        const TFloat2d& interval = Aintervals.getItemData(k)->interval;
        // Begin with the segment that is already running where the interval starts, not with the
        // next one.
        const int32_t found = Aobstacle.searchIndexMode(interval.x + SAME_T, SEARCH_MODE_LAST_EQUAL);
        int32_t first = found == SEARCH_ABOVE_LAST ? Aobstacle.maxind() : std::max(found, 1);
        // Segments starting at one t (a face and the top it carries) all go in, so start
        // at the first of them.
        while (first > 1 && Aobstacle.getItemId(first - 1) == Aobstacle.getItemId(first))
            --first;
        for (int32_t i = first; i <= Aobstacle.maxind(); ++i) {
            const TSonicAnalyzerIntersectionData* segment = Aobstacle.getItemData(i);
            if (segment->left.x > interval.y)
                break;
            // An end counts as covered when an obstacle added earlier spans its t, or when
            // Aobstacle says so for it; mergePoint then keeps it only if it is high enough.
            const auto over = [&](double At) {
                return m_intervals->contains(At) || Aobstacle.contains(At, i);
            };
            m_profile->add(segment->left, segment->right, over(segment->left.x), over(segment->right.x));
        }
    }
    // Comes after the loop: with its own intervals already in, the obstacle would seem to cover
    // its own outer edges, and mergePoint could drop their feet.
    m_intervals->add(Aintervals);
}

// Repeats hull and test until no waiting obstacle reaches below the hull, because an added
// obstacle can raise the hull up to others. Returns whether the hull fits the profile as it now
// stands. It is false when the last round added something or nothing was waiting at all, and the
// caller must then calculate the hull itself.
bool TSonicSection::addObstaclesUnderHull() {
    bool current = false;
    while (!m_intersections->isAddComplete()) {
        m_profile->calcHull(m_qep, m_qip);
        current = true;
        // The path is then the sight line itself, which calcHull has already compared with the
        // waiting obstacles.
        if (!m_profile->hasHull())
            break;
        for (int32_t i = 1; i <= m_intersections->maxind(); ++i) {
            TSonicAnalyzerIntersectionsData* obstacle = m_intersections->getItemData(i);
            if (obstacle->added || m_profile->isOverHull(m_qep, m_qip, *obstacle->intersections))
                continue;
            addObstacle(*obstacle->intersections, *obstacle->intervals);
            obstacle->added = true;
            current = false;
        }
        if (current)
            break;
    }
    return current;
}

// Asks the ground model once per path. A refusal is remembered too, as a null profile, and
// sampleGround then takes single heights.
const TDBFloat3d* TSonicSection::groundProfile() const {
    if (!m_groundProfileAsked && m_ground) {
        auto polyline = std::make_unique<TDBFloat3d>();
        if (m_ground->TryCreateIntersectionPolyline(*polyline, m_ep, m_ip))
            m_groundProfile = std::move(polyline);
    }
    m_groundProfileAsked = true;
    return m_groundProfile.get();
}

// Needs a ground model; addGround returns early without one.
double TSonicSection::getGroundHeight(double At) const {
    return m_ground->getHeight(getPosition(At));
}

void TSonicSection::sampleGround(double Aa, double Ab) {
    // The polyline runs from m_ep to m_ip, so it goes in whole, whatever stretch was asked for.
    if (const TDBFloat3d* polyline = groundProfile()) {
        for (int32_t i = 1; i <= polyline->maxind(); ++i) {
            const TFloat3d& vertex = *polyline->getItemData(i);
            m_groundBuffer->add(getT(vertex.f2d), vertex.z);
        }
        return;
    }
    // A sample every 5 m; the ends of a free stretch are taken on their own.
    for (int32_t k = 1;; ++k) {
        // From 0 to 12 this gives 5.001 and 10.001; 15.001 is past the end.
        const double t = Aa + GROUND_INSET + GROUND_STEP * k;
        if (!(t < Ab - GROUND_INSET))
            break;
        m_groundBuffer->add(t, getGroundHeight(t));
    }
}

// Adds the ground of the stretches free of obstacles to the profile, first topping up the sample
// buffer and then copying what lies within each stretch.
void TSonicSection::addGround() {
    if (!m_ground || !m_groundIntervals->hasData())
        return;
    const double g0 = m_groundIntervals->getMin();
    const double g1 = m_groundIntervals->getMax();
    if (m_groundBuffer->hasData()) {
        // Only what the buffer does not hold yet.
        const double t0 = m_groundBuffer->getItemId(1);
        const double t1 = m_groundBuffer->getItemId(m_groundBuffer->maxind());
        // With samples from 20 to 60 and free ground from 0 to 80, only 0 to 19 and 61 to 80 are
        // sampled.
        if (g0 < t0 - 1)
            sampleGround(g0, t0 - 1);
        if (g1 > t1 + 1)
            sampleGround(t1 + 1, g1);
    } else {
        sampleGround(g0, g1);
    }
    // Collects the vertices unsorted and sorts once at the end. Searches in the profile rely on
    // the order, so the sort must come before the next obstacle or hull.
    m_profile->setManualsort(true);
    for (int32_t k = 1; k <= m_groundIntervals->maxind(); ++k) {
        const TFloat2d& interval = m_groundIntervals->getItemData(k)->interval;
        // In a stretch this short the two inset ends would change places.
        if (interval.y - interval.x < 2 * GROUND_INSET)
            continue;
        int32_t ends[2] = {0, 0};
        for (int32_t side = 0; side < 2; ++side) {
            // A stretch from 10 to 20 is taken from 10.001 to 19.999, which keeps the ground apart
            // from obstacle edges at 10 and 20. The left end goes first: inserting the right one
            // behind it leaves its index valid.
            const double t = side == 0 ? interval.x + GROUND_INSET : interval.y - GROUND_INSET;
            ends[side] = m_groundBuffer->searchIndexEps(t, SAME_T);
            if (ends[side] == 0)
                ends[side] = m_groundBuffer->add(t, getGroundHeight(t));
        }
        for (int32_t i = ends[0]; i <= ends[1]; ++i) {
            const TFloat2d& sample = *m_groundBuffer->getItemFloat2d(i);
            m_profile->add(sample.x, sample.y);
        }
    }
    m_profile->setManualsort(false);
    m_profile->sort();
}

void TSonicSection::calcHull(double AepZ, double AipZ) {
    m_profile->reset();
    m_intervals->reset();
    // The whole path counts as free ground until the obstacles' intervals are cut out below.
    m_groundIntervals->init(m_tt.x, m_tt.y);
    m_qep = makeFloat2d(m_tt.x, AepZ);
    m_qip = makeFloat2d(m_tt.y, AipZ);
    m_s = getDistance2d(m_qep, m_qip);

    // What reaches down to the sight line screens for sure; what lies wholly above it
    // waits until a hull shows whether it reaches below that.
    m_intersections->resetAdded();
    for (int32_t i = 1; i <= m_intersections->maxind(); ++i) {
        TSonicAnalyzerIntersectionsData* obstacle = m_intersections->getItemData(i);
        if (!obstacle->intersections->isOver(m_qep, m_qip, OVER_HULL)) {
            addObstacle(*obstacle->intersections, *obstacle->intervals);
            obstacle->added = true;
        }
        // Water counts whether or not the obstacle screens.
        if (obstacle->intersections->intersectionType() == SONIC_INTERSECTION_WATER)
            m_waterIntervals->add(*obstacle->intervals);
    }
    // Settles the obstacles before the ground, since their intervals decide where ground is
    // needed. The result is ignored because the ground changes the profile anyway.
    addObstaclesUnderHull();
    m_groundIntervals->deleteIntervals(*m_intervals);
    addGround();
    // The ground can lift the hull up to obstacles still waiting, hence the second round; when it
    // leaves the hull out of date, one last calculation follows.
    if (!addObstaclesUnderHull())
        m_profile->calcHull(m_qep, m_qip);
}

void TSonicSection::getE(double& ds, double& e, double& dr) const {
    m_profile->getE(m_qep, m_qip, ds, e, dr);
}

// Turns the t of each hull vertex back into a plan position, with the two end points of the path
// around them. Needs calcHull first, which sets those end points.
std::unique_ptr<TDBOutline3d> TSonicSection::createHull() const {
    auto outline = std::make_unique<TDBOutline3d>();
    outline->add(getPosition(m_qep.x), m_qep.y, 0);
    for (int32_t i = 1; i <= m_profile->maxind(); ++i)
        if (const TSonicSectionProfileData* data = m_profile->getItemData(i); data->hull)
            outline->add(getPosition(data->vertex.x), data->vertex.y, 0);
    outline->add(getPosition(m_qip.x), m_qip.y, 0);
    return outline;
}

// Empty when nothing rises above the sight line.
std::unique_ptr<TDBOutline3d> TSonicSection::createHullWithoutEmissionAndImmission() const {
    auto outline = std::make_unique<TDBOutline3d>();
    for (int32_t i = 1; i <= m_profile->maxind(); ++i)
        if (const TSonicSectionProfileData* data = m_profile->getItemData(i); data->hull)
            outline->add(getPosition(data->vertex.x), data->vertex.y, 0);
    return outline;
}

// Draws the ground model's own polyline; the outline stays empty when the model gives none, even
// if single heights were sampled.
std::unique_ptr<TDBOutline3d> TSonicSection::createTerrain() const {
    auto outline = std::make_unique<TDBOutline3d>();
    if (const TDBFloat3d* polyline = groundProfile())
        for (int32_t i = 1; i <= polyline->maxind(); ++i) {
            const TFloat3d& vertex = *polyline->getItemData(i);
            outline->add(getPosition(getT(vertex.f2d)), vertex.z, 0);
        }
    return outline;
}

// Before calcHull this covers just the water given through addWaterWays.
double TSonicSection::getWaterSectionLength() const {
    return m_waterIntervals->getDiam();
}

} // namespace vx
