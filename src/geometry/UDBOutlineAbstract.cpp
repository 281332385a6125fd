/*
 * Carries the plan geometry shared by outlines: measuring, hit tests, profile values, cutting,
 * trimming, offsetting and storing. Points are counted from 1 and segment i runs from point i to i
 * + 1; a position u = 2.25 lies a quarter along segment 2. Edits through the item methods drop the
 * cached edge index of the point test, while edits in place finish with refresh(). Cuts run
 * through cutByPlanes and clipPass one half-plane at a time, and getShiftVectors works out the
 * corner geometry of offsets.
 */
#include "geometry/UDBOutlineAbstract.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutlineEdgeIndex.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBOutlineAbstract, TDBAbstract)

namespace {

// Outlines from this size on get an edge index for the point test, once they have been
// asked that many points since their last change (building it costs a few walks).
constexpr int32_t EDGE_INDEX_MIN_POINTS = 64;
constexpr int32_t EDGE_INDEX_AFTER_QUERIES = 8;
constexpr double PI = std::numbers::pi;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double PI_4 = std::numbers::pi / 4.0;
constexpr double PI_7_4 = 7.0 * std::numbers::pi / 4.0;
// Relative size below which a segment has no usable direction: some ten thousand units in
// the last place of its coordinates.
constexpr double SEGMENT_RESOLUTION = 1e-12;

bool isNonZero(const TFloat2d& Av) {
    return std::fabs(Av.x) >= OUTLINE_EPS || std::fabs(Av.y) >= OUTLINE_EPS;
}

TFloat2d unit(TFloat2d Av) {
    normalize2d(Av);
    return Av;
}

TFloat2d minus2d(const TFloat2d& Aa, const TFloat2d& Ab) {
    return makeFloat2d(Aa.x - Ab.x, Aa.y - Ab.y);
}

// Turned a quarter counterclockwise: (1, 0) becomes (0, 1), so a positive offset goes to the left
// of the line.
TFloat2d leftNormal(const TFloat2d& Av) {
    return makeFloat2d(-Av.y, Av.x);
}

// The profile value of segment Aa-Ab at Ax; false when the segment is (nearly) vertical or
// does not reach Ax.
bool profileValue(const TFloat2d& Aa, const TFloat2d& Ab, double Ax, double& Ay) {
    const double dx = Ab.x - Aa.x;
    if (!(std::fabs(dx) >= OUTLINE_EPS))
        return false;
    if (Ax < std::min(Aa.x, Ab.x) || Ax > std::max(Aa.x, Ab.x))
        return false;
    // For (0, 10) to (4, 18) and Ax = 1, t is 0.25 and Ay is 0.75 * 10 + 0.25 * 18 = 12. Both ends
    // belong to the segment, so an inner point can be matched by both segments that meet there.
    const double t = (Ax - Aa.x) / dx;
    Ay = (1.0 - t) * Aa.y + t * Ab.y;
    return true;
}

} // namespace

std::unique_ptr<TDBOutlineAbstract> newOutline(TDBOutlineClass Aclass) {
    if (Aclass == nullptr || Aclass->factory == nullptr ||
        !Aclass->inheritsFrom(TDBOutlineAbstract::classInfo()))
        return nullptr;
    // The object stays owned here until the cast has succeeded, so one of the wrong type is
    // destroyed on return.
    std::unique_ptr<TObject> object = Aclass->factory();
    auto* outline = dynamic_cast<TDBOutlineAbstract*>(object.get());
    if (outline == nullptr)
        return nullptr;
    object.release();
    outline->setAutoInc(OUTLINE_AUTOINC);
    return std::unique_ptr<TDBOutlineAbstract>(outline);
}

// --- construction and copying ------------------------------------------------------------

void TDBOutlineAbstract::copyFrom(const TDBOutlineAbstract& Asource) {
    // The base takes over the orientation flag alone; the points are left to the overrides.
    m_swaped = Asource.m_swaped;
}

void TDBOutlineAbstract::add(const TDBOutlineAbstract& Aline, bool Adirection) {
    const int32_t n = Aline.count();
    checkIncDimension(n);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = Adirection ? k : n + 1 - k;
        add(Aline.item2d(i), Aline.getItemFlagData(i));
    }
}

void TDBOutlineAbstract::add(const TDBAbstractSortFloat2d& Aline, bool Adirection) {
    const int32_t n = Aline.maxind();
    checkIncDimension(n);
    for (int32_t k = 1; k <= n; ++k)
        add(*Aline.getItemFloat2d(Adirection ? k : n + 1 - k), 0);
}

TDBOutlineAbstract::TDBOutlineAbstract(int32_t AitemSize, int32_t Aautoinc)
    : TDBAbstract(AitemSize, Aautoinc) {}

TDBOutlineAbstract::~TDBOutlineAbstract() = default;

void TDBOutlineAbstract::dropEdgeIndex() {
    // The query count starts again too, so an outline edited between tests is not indexed anew
    // after every edit.
    m_edgeIndex.reset();
    m_pointQueries = 0;
}

// This and the following item overrides drop the edge index before the base changes the list,
// since the index describes the points as they were.
int32_t TDBOutlineAbstract::addItem(const void* Aitem) {
    dropEdgeIndex();
    return TDBAbstract::addItem(Aitem);
}

int32_t TDBOutlineAbstract::addItemAt(int32_t Aind, const void* Aitem) {
    dropEdgeIndex();
    return TDBAbstract::addItemAt(Aind, Aitem);
}

void TDBOutlineAbstract::addItems(const void* Aitems, int32_t Amaxind) {
    dropEdgeIndex();
    TDBAbstract::addItems(Aitems, Amaxind);
}

void TDBOutlineAbstract::removeItem(int32_t Aind) {
    dropEdgeIndex();
    TDBAbstract::removeItem(Aind);
}

void TDBOutlineAbstract::deleteItem(int32_t Aind) {
    dropEdgeIndex();
    TDBAbstract::deleteItem(Aind);
}

void TDBOutlineAbstract::deleteItems(int32_t AindA, int32_t AindB) {
    dropEdgeIndex();
    TDBAbstract::deleteItems(AindA, AindB);
}

void TDBOutlineAbstract::swapItem(int32_t AindA, int32_t AindB) {
    dropEdgeIndex();
    TDBAbstract::swapItem(AindA, AindB);
}

void TDBOutlineAbstract::moveItem(int32_t AindA, int32_t AindB) {
    dropEdgeIndex();
    TDBAbstract::moveItem(AindA, AindB);
}

void TDBOutlineAbstract::swap() {
    dropEdgeIndex();
    TDBAbstract::swap();
}

void TDBOutlineAbstract::swap(const TIndex2d& Aind) {
    dropEdgeIndex();
    TDBAbstract::swap(Aind);
}

void TDBOutlineAbstract::reset() {
    dropEdgeIndex();
    TDBAbstract::reset();
    m_swaped = false;
}

void TDBOutlineAbstract::clear() {
    dropEdgeIndex();
    TDBAbstract::clear();
    // Code that wants to keep the flag, such as calcShift, must set it after clearing.
    m_swaped = false;
}

void TDBOutlineAbstract::assign(const TDBAbstract& Asource) {
    dropEdgeIndex();
    TDBAbstract::assign(Asource);
    if (const auto* outline = dynamic_cast<const TDBOutlineAbstract*>(&Asource))
        m_swaped = outline->m_swaped;
}

double TDBOutlineAbstract::clampU(double Au) const {
    const double n = count();
    // NaN is caught here because Au < 1.0 is false for it and casting it to an integer is
    // undefined. On an empty outline the result is no valid position.
    if (std::isnan(Au) || Au < 1.0)
        return 1.0;
    return Au > n ? n : Au;
}

// --- measures ------------------------------------------------------------------------------

double TDBOutlineAbstract::getLength(int32_t Aind) const {
    if (Aind < 1 || Aind >= count())
        return 0.0;
    return getDistance2d(item2d(Aind), item2d(Aind + 1));
}

double TDBOutlineAbstract::getLengthTo(int32_t Aind) const {
    const int32_t last = std::min(Aind, count());
    double sum = 0.0;
    for (int32_t i = 1; i < last; ++i)
        sum += getLength(i);
    return sum;
}

double TDBOutlineAbstract::getLengthTo(double Au) const {
    if (!hasData())
        return 0.0;
    const double u = clampU(Au);
    if (u >= count())
        return getLength();
    const auto i = static_cast<int32_t>(u);
    // The sum starts at the first point on each call, so asking for every point in turn costs
    // quadratic time.
    return getLengthTo(i) + getLength(i) * (u - i);
}

double TDBOutlineAbstract::getArea() const {
    // isClosed is virtual: an outline with heights whose ends meet in plan but differ in height
    // has area 0.
    if (!hasData() || !isClosed(OUTLINE_EPS))
        return 0.0;
    const int32_t n = count();
    // Relative to the first point: the same sum, without losing digits to large coordinates.
    const TFloat2d& o = item2d(1);
    // Cross products of a fan around point 1, in sum twice the area and positive for a
    // counterclockwise outline. The unit square adds 1, 1 and 0, which halves to 1. The segment
    // leaving point 1 would add zero and is left out.
    double sum = 0.0;
    for (int32_t i = 2; i < n; ++i) {
        const TFloat2d& a = item2d(i);
        const TFloat2d& b = item2d(i + 1);
        sum += (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    }
    return sum / 2.0;
}

void TDBOutlineAbstract::getVertex(double Au, TFloat2d& vertex) const {
    if (!hasData()) {
        vertex.zero();
        return;
    }
    const double u = clampU(Au);
    const auto i = static_cast<int32_t>(u);
    if (i >= count()) {
        vertex = item2d(count());
        return;
    }
    interpolate2d(item2d(i), item2d(i + 1), u - i, vertex);
}

// The direction at a point is the normalised sum of the unit directions before and after it, so a
// long segment weighs no more than a short one. East followed by north gives about (0.71, 0.71).
// The ends of a closed outline use each other's segment; those of an open one have just their own.
TFloat2d TDBOutlineAbstract::getDirection(int32_t Aind) const {
    const int32_t n = count();
    if (n < 2)
        return TFloat2d{};
    const int32_t i = std::clamp(Aind, 1, n);
    if (i == 1) {
        const TFloat2d d = unit(minus2d(item2d(2), item2d(1)));
        if (!isClosed(OUTLINE_EPS))
            return d;
        const TFloat2d e = unit(minus2d(item2d(n), item2d(n - 1)));
        return unit(makeFloat2d(d.x + e.x, d.y + e.y));
    }
    const TFloat2d e = unit(minus2d(item2d(i), item2d(i - 1)));
    if (i < n) {
        const TFloat2d d = unit(minus2d(item2d(i + 1), item2d(i)));
        return unit(makeFloat2d(d.x + e.x, d.y + e.y));
    }
    if (!isClosed(OUTLINE_EPS))
        return e;
    const TFloat2d d = unit(minus2d(item2d(2), item2d(1)));
    return unit(makeFloat2d(d.x + e.x, d.y + e.y));
}

void TDBOutlineAbstract::getDirection(double Au, TFloat2d& direction) const {
    const double u = clampU(Au);
    const auto i = static_cast<int32_t>(u);
    if (i >= count()) {
        direction = getDirection(count());
        return;
    }
    const TFloat2d a = getDirection(i);
    const TFloat2d b = getDirection(i + 1);
    const double f = u - i;
    // Right-hand normals (x, y) -> (y, -x) of both, interpolated.
    direction.init((1.0 - f) * a.y + f * b.y, -((1.0 - f) * a.x + f * b.x));
}

bool TDBOutlineAbstract::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    if (!hasData()) {
        mmin.zero();
        mmax.zero();
        return false;
    }
    mmin = mmax = item2d(1);
    for (int32_t i = 2; i <= count(); ++i) {
        const TFloat2d& p = item2d(i);
        if (p.x < mmin.x)
            mmin.x = p.x;
        if (p.x > mmax.x)
            mmax.x = p.x;
        if (p.y < mmin.y)
            mmin.y = p.y;
        if (p.y > mmax.y)
            mmax.y = p.y;
    }
    return true;
}

// --- tests and normalisation ------------------------------------------------------------

bool TDBOutlineAbstract::isClosed(double Aepsilon) const {
    if (!hasData())
        return false;
    return item2d(1).isEqual(item2d(count()), Aepsilon);
}

bool TDBOutlineAbstract::isConvex() const {
    // One right turn is enough to refuse, so a clockwise ring is not convex here, while fewer than
    // three points pass.
    for (int32_t i = 1; i + 2 <= count(); ++i)
        if (getTriangleArea2d(item2d(i), item2d(i + 1), item2d(i + 2)) < 0.0)
            return false;
    return true;
}

void TDBOutlineAbstract::close() {
    if (count() < 2 || isClosed(OUTLINE_EPS))
        return;
    // A byte copy of the first record: the same position, flag and whatever else it holds.
    addItem(getItem(1));
}

void TDBOutlineAbstract::orientate(bool Aremember) {
    if (!isClosed(OUTLINE_EPS))
        return;
    // A closed outline ends up counterclockwise. Aremember records whether it had to be turned,
    // overwriting the old flag even when nothing was turned.
    const bool reversed = getArea() < 0.0;
    if (reversed)
        swap();
    if (Aremember)
        m_swaped = reversed;
}

void TDBOutlineAbstract::optimize() {
    if (count() < 3)
        return;
    // kept is the index of the next point that stays. Walking from the back, a deletion moves that
    // point down by one, hence the decrement. With points 3 and 4 of five equal, 3 goes and the
    // old 4 becomes the new 3. The loop leaves out the first and last point, so a closed outline
    // stays closed.
    int32_t kept = count();
    for (int32_t i = count() - 1; i >= 2; --i) {
        if (item2d(i).isEqual(item2d(kept), OUTLINE_EPS)) {
            deleteItem(i);
            --kept;
        } else {
            kept = i;
        }
    }
    refresh();
}

// --- queries --------------------------------------------------------------------------------

bool TDBOutlineAbstract::checkPoint(const TFloat2d& Avertex) const {
    if (m_edgeIndex)
        return m_edgeIndex->contains(Avertex);
    // The size test comes first, so small outlines do not count their queries. On a large one
    // seven tests walk the points and the eighth builds the index; later ones use it until an edit
    // drops it.
    if (count() >= EDGE_INDEX_MIN_POINTS && holdsOwnPoints() &&
        ++m_pointQueries >= EDGE_INDEX_AFTER_QUERIES) {
        m_edgeIndex = std::make_unique<TDBOutlineEdgeIndex>(*this);
        return m_edgeIndex->contains(Avertex);
    }
    return checkPointByWalk(Avertex);
}

bool TDBOutlineAbstract::checkPointByWalk(const TFloat2d& Avertex) const {
    const int32_t n = count();
    if (n == 0)
        return false;
    // Sums the quadrant changes seen from the point. One full turn, in either direction, makes 4
    // or -4; around a point outside the changes cancel to 0. The step from last to first point is
    // not added, so the outline is expected to be closed.
    const TFloat2d* a = &item2d(1);
    int32_t qa = getQuadrant(Avertex, *a);
    int32_t sum = 0;
    for (int32_t i = 2; i <= n; ++i) {
        const TFloat2d* b = &item2d(i);
        const int32_t qb = getQuadrant(Avertex, *b);
        sum += quadrantStep(Avertex, *a, qa, *b, qb);
        a = b;
        qa = qb;
    }
    return sum == 4 || sum == -4;
}

int32_t TDBOutlineAbstract::checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const {
    bool anyInside = false;
    for (int32_t i = 1; i < count(); ++i) {
        TFloat2d ra, rb;
        int32_t sa = 0, sb = 0;
        const int32_t code = clipSegment2d(item2d(i), item2d(i + 1), Amin, Amax, ra, rb, sa, sb);
        if (code == 2 || code == 4 || code == 6)
            return RECT_CROSSED;
        if (code == 1)
            anyInside = true;
    }
    // A lone point cannot cross: inside or apart.
    if (count() == 1 && getOutCode2d(item2d(1), Amin, Amax) == 0)
        anyInside = true;
    if (anyInside)
        return RECT_CONTAINS_OUTLINE;
    // Without a crossing or an inner segment the rectangle lies wholly on one side of the outline,
    // so its centre can speak for all of it.
    const TFloat2d centre = makeFloat2d((Amin.x + Amax.x) / 2.0, (Amin.y + Amax.y) / 2.0);
    return checkPoint(centre) ? RECT_INSIDE_OUTLINE : RECT_APART;
}

bool TDBOutlineAbstract::checkDistance(const TFloat2d& Avertex, double AmaxDistance) const {
    const int32_t n = count();
    if (n < 2)
        return false;
    for (int32_t i = 1; i < n; ++i) {
        if (getItemFlagData(i) == OUTLINE_FLAG_GAP)
            continue;
        const TFloat2d& p = item2d(i);
        const TFloat2d& q = item2d(i + 1);
        const TFloat2d d = minus2d(q, p);
        const double len2 = getDotProduct2d(d, d);
        // Only a segment too short to give a direction at the size of its coordinates is
        // left to its end points; a fixed length would drop every segment of a small drawing.
        const double scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(q.x), std::fabs(q.y)});
        // At coordinates near 5,000,000 this makes 0.000005; the direction of a shorter segment
        // would be mostly rounding.
        const double shortest = SEGMENT_RESOLUTION * scale;
        if (len2 > shortest * shortest) {
            const TFloat2d pv = minus2d(Avertex, p);
            const double t = getDotProduct2d(d, pv) / len2;
            if (t > -OUTLINE_EPS && t < 1.00000001 &&
                getLength2dXY(pv.x - t * d.x, pv.y - t * d.y) < AmaxDistance)
                return true;
        }
        // Covers positions around the outside of a corner, where neither foot falls on its
        // segment.
        if (getDistance2d(Avertex, p) < AmaxDistance)
            return true;
    }
    // The loop tests starting points, so the last point is left. All distance comparisons are
    // strict: a maximum of 0 finds nothing.
    return getDistance2d(Avertex, item2d(n)) < AmaxDistance;
}

void TDBOutlineAbstract::absTorel(const TFloat2d& Aabs, TFloat2d& rel, const TDBOutlineAbstract*& ol) const {
    const int32_t n = count();
    if (n == 0)
        return;
    // rel and ol carry the best position so far, so a caller can run several outlines through this
    // and keep the nearest. ol must start as null; on equal distance the earlier find stays.
    auto take = [&](double Au, double Aoffset) {
        if (ol == nullptr || std::fabs(Aoffset) < std::fabs(rel.y)) {
            rel.init(Au, Aoffset);
            ol = this;
        }
    };
    for (int32_t i = 1; i < n; ++i) {
        if (getItemFlagData(i) == OUTLINE_FLAG_GAP)
            continue;
        const TFloat2d& p = item2d(i);
        const TFloat2d d = minus2d(item2d(i + 1), p);
        if (isNonZero(d)) {
            // The foot point: s along the segment, the signed distance across it (points
            // left of the direction negative).
            const TFloat2d pv = minus2d(Aabs, p);
            const double len = getLength2d(d);
            const double s = getDotProduct2d(d, pv) / (len * len);
            // For a first segment from (0, 0) to (10, 0) and the position (3, 2), s is 0.3 and the
            // offset -2, giving rel = (1.3, -2).
            if (s > -OUTLINE_EPS && s < 1.00000001)
                take(i + s, -getCrossProduct2d(d, pv) / len);
        }
        take(i, getDistance2d(p, Aabs));
    }
    take(n, getDistance2d(item2d(n), Aabs));
}

bool TDBOutlineAbstract::absTorel(const TFloat2d& Aabs, TFloat2d& rel) const {
    rel.zero();
    const TDBOutlineAbstract* ol = nullptr;
    absTorel(Aabs, rel, ol);
    return ol != nullptr;
}

double TDBOutlineAbstract::getU(double Astation) const {
    // A result of 0 means no position, as valid ones start at 1. That covers negative and NaN
    // stations and those at or past the full length.
    if (!hasData() || !(Astation >= 0.0))
        return 0.0;
    double a = 0.0;
    for (int32_t i = 1; i < count(); ++i) {
        const double len = getLength(i);
        if (len < OUTLINE_EPS)
            continue;
        const double b = a + len;
        // With segments of 10 and 8, station 12 gives 2 + 2 / 8 = 2.25. Segments shorter than
        // OUTLINE_EPS were skipped, so the divisor is not zero.
        if (Astation < b)
            return i + (Astation - a) / (b - a);
        a = b;
    }
    return 0.0;
}

bool TDBOutlineAbstract::getIntersection(const TFloat2d& AAA, const TFloat2d& AA, double& u,
                                         bool AstopAtFirst) const {
    // AAA is a point of the line and AA its direction. The line runs both ways, as the sign of
    // st.y is ignored; the crossing nearest to AAA wins, or with AstopAtFirst the first one in
    // outline order. u is left alone when nothing is hit.
    bool hit = false;
    double best = 0.0;
    for (int32_t i = 1; i < count(); ++i) {
        const TFloat2d& p = item2d(i);
        TFloat2d st;
        if (!getLineIntersection2d(p, minus2d(item2d(i + 1), p), AAA, AA, st))
            continue;
        if (st.x < 0.0 || st.x > 1.0)
            continue;
        const double dist = std::fabs(st.y) * getLength2d(AA);
        if (!hit || dist < best) {
            u = i + st.x;
            best = dist;
        }
        if (AstopAtFirst)
            return true;
        hit = true;
    }
    return hit;
}

bool TDBOutlineAbstract::getIntersectionX(double Ax, double& u) const {
    for (int32_t i = 1; i < count(); ++i) {
        const TFloat2d& a = item2d(i);
        const TFloat2d& b = item2d(i + 1);
        const double dx = b.x - a.x;
        if (std::fabs(dx) >= OUTLINE_EPS && Ax >= std::min(a.x, b.x) && Ax <= std::max(a.x, b.x)) {
            u = i + (Ax - a.x) / dx;
            return true;
        }
    }
    return false;
}

bool TDBOutlineAbstract::getValue(double Ax, double& yy) const {
    for (int32_t i = 1; i < count(); ++i)
        if (profileValue(item2d(i), item2d(i + 1), Ax, yy))
            return true;
    return false;
}

bool TDBOutlineAbstract::getValue(double Ax, bool Adirection, bool Abottom, double& yy, int32_t& ind) const {
    yy = 0.0;
    ind = 0;
    bool found = false;
    for (int32_t i = 1; i < count(); ++i) {
        double y;
        if (!profileValue(item2d(i), item2d(i + 1), Ax, y))
            continue;
        // The lowest or highest value at Ax wins, the earlier segment on a tie.
        if (!found || (Abottom ? y < yy : y > yy)) {
            yy = y;
            ind = Adirection ? i + 1 : i;
        }
        found = true;
    }
    return found;
}

bool TDBOutlineAbstract::getValue(double Ax, bool Abottom, double& yy) const {
    int32_t ind;
    return getValue(Ax, true, Abottom, yy, ind);
}

int32_t TDBOutlineAbstract::getValues(double Ax, std::vector<double>& Ybuf) const {
    int32_t found = 0;
    for (int32_t i = 1; i < count(); ++i) {
        double y;
        if (!profileValue(item2d(i), item2d(i + 1), Ax, y))
            continue;
        // The buffer grows but does not shrink, so the returned count tells how many entries
        // belong to this call. A full buffer of four grows to ten.
        if (static_cast<size_t>(found) >= Ybuf.size())
            Ybuf.resize(2 * static_cast<size_t>(found + 1));
        Ybuf[found++] = y;
    }
    return found;
}

bool TDBOutlineAbstract::getProjection(double Ax, double& yy) const {
    return getValue(Ax, false, yy);
}

int32_t TDBOutlineAbstract::addToTie(TFloat2d& tie) const {
    for (int32_t i = 1; i <= count(); ++i) {
        // Adds to what tie holds, so several outlines can share a sum; the caller starts from zero
        // and divides by the total count.
        tie.x += item2d(i).x;
        tie.y += item2d(i).y;
    }
    return count();
}

TFloat2d TDBOutlineAbstract::getTie() const {
    TFloat2d tie{};
    const int32_t n = addToTie(tie);
    if (n > 0)
        tie.init(tie.x / n, tie.y / n);
    return tie;
}

TFloat2d TDBOutlineAbstract::getSegmentDirection(int32_t Aind) const {
    const int32_t n = count();
    if (n < 2)
        return TFloat2d{};
    const int32_t i = std::clamp(Aind, 1, n);
    if (i < n)
        return unit(minus2d(item2d(i + 1), item2d(i)));
    return unit(minus2d(item2d(i), item2d(i - 1)));
}

int32_t TDBOutlineAbstract::getSegmentTopOrBottom(int32_t Aind) const {
    if (Aind < 1 || Aind >= count())
        return 0;
    const double xa = item2d(Aind).x;
    const double xb = item2d(Aind + 1).x;
    // A segment running to larger x is a bottom one and one running back a top one, which fits a
    // counterclockwise outline. Vertical segments are neither.
    if (xb > xa + OUTLINE_EPS)
        return -1;
    if (xa > xb + OUTLINE_EPS)
        return 1;
    return 0;
}

bool TDBOutlineAbstract::trySplitTopBottom(TDBAbstractSortFloat2d& top,
                                           TDBAbstractSortFloat2d& bottom) const {
    if (!hasData())
        return false;
    for (int32_t i = 1; i < count(); ++i) {
        if (getSegmentTopOrBottom(i) == -1) {
            bottom.add(item2d(i));
            bottom.add(item2d(i + 1));
        }
    }
    // Walked backwards and with swapped ends, so the top points of each segment also arrive in
    // order of rising x. A point between two top segments is offered twice.
    for (int32_t i = count() - 1; i >= 1; --i) {
        if (getSegmentTopOrBottom(i) == 1) {
            top.add(item2d(i + 1));
            top.add(item2d(i));
        }
    }
    return true;
}

void TDBOutlineAbstract::getMinMax(TBBox2d& bbox) const {
    // An empty outline gives zero corners, which is what an empty box holds.
    bbox.m_state = getMinMax(bbox.min, bbox.max) ? BBOX_DEFINED : BBOX_EMPTY;
}

bool TDBOutlineAbstract::getMinMaxX(TFloat2d& diam) const {
    TFloat2d mmin, mmax;
    // The qualified call walks the points whatever a derived class has stored as its box. diam
    // takes the lower bound in x and the upper one in y.
    const bool found = TDBOutlineAbstract::getMinMax(mmin, mmax);
    diam.init(mmin.x, mmax.x);
    return found;
}

bool TDBOutlineAbstract::getMinMaxY(TFloat2d& diam) const {
    TFloat2d mmin, mmax;
    const bool found = TDBOutlineAbstract::getMinMax(mmin, mmax);
    diam.init(mmin.y, mmax.y);
    return found;
}

bool TDBOutlineAbstract::getMinMaxYAt(double Ax, TFloat2d& diam) const {
    bool found = false;
    diam.zero();
    auto take = [&](double Ay) {
        if (!found)
            diam.init(Ay);
        else
            diam.maximize(Ay);
        found = true;
    };
    for (int32_t i = 1; i < count(); ++i) {
        const TFloat2d& a = item2d(i);
        const TFloat2d& b = item2d(i + 1);
        if (!(Ax > std::min(a.x, b.x) - OUTLINE_EPS && Ax < std::max(a.x, b.x) + OUTLINE_EPS))
            continue;
        const double dx = b.x - a.x;
        if (std::fabs(dx) <= OUTLINE_EPS) {
            // A segment standing at Ax: every height on it belongs there.
            take(a.y);
            take(b.y);
            continue;
        }
        // The test above lets Ax lie up to OUTLINE_EPS outside the segment; clamping keeps the
        // value from running past the end height.
        const double t = std::clamp((Ax - a.x) / dx, 0.0, 1.0);
        take((1.0 - t) * a.y + t * b.y);
    }
    return found;
}

// --- cutting ----------------------------------------------------------------------------------

namespace {

// One half-plane of a cut: which points are inside and where a segment crosses its border.
struct THalfPlane {
    int32_t kind; // 0..3: x >= c, y >= c, x <= c, y <= c; 4: left of the line A -> B
    double c = 0.0;
    TFloat2d a{}, b{};

    bool inside(const TFloat2d& Ap) const {
        switch (kind) {
        case 0:
            return Ap.x >= c;
        case 1:
            return Ap.y >= c;
        case 2:
            return Ap.x <= c;
        case 3:
            return Ap.y <= c;
        default:
            // Strict, unlike the axis borders: a point on the line counts as outside.
            return getTriangleArea2d(a, b, Ap) > 0.0;
        }
    }
    // The crossing of segment Ap-Aq with the border. Where the segment barely changes across
    // it, its end Aq is moved onto the border instead.
    TFloat2d crossing(const TFloat2d& Ap, const TFloat2d& Aq) const {
        if (kind == 0 || kind == 2 || kind == 1 || kind == 3) {
            const bool onX = kind == 0 || kind == 2;
            const double pa = onX ? Ap.x : Ap.y;
            const double qa = onX ? Aq.x : Aq.y;
            const double pb = onX ? Ap.y : Ap.x;
            const double qb = onX ? Aq.y : Aq.x;
            // From (2, 0) to (6, 8) with c = 3 on x, the other coordinate is 0 + 1 / 4 * 8 = 2.
            // The border coordinate is set to c itself, so later tests see the point exactly on
            // the border.
            const double other =
                std::fabs(qa - pa) > OUTLINE_EPS ? pb + (c - pa) / (qa - pa) * (qb - pb) : qb;
            return onX ? makeFloat2d(c, other) : makeFloat2d(other, c);
        }
        TFloat2d st;
        if (!getLineIntersection2d(Ap, minus2d(Aq, Ap), a, minus2d(b, a), st))
            return Aq;
        TFloat2d r;
        interpolate2d(Ap, Aq, st.x, r);
        return r;
    }
};

// One pass of a cut of Ainput into Aoutput (cleared first). A crossing where the line enters
// starts a drawn part, unless it lies on a gap that an earlier pass made: the rest of that gap
// still runs along the border and stays a gap.
void clipPass(const TDBOutlineAbstract& Ainput, const THalfPlane& Aplane, bool Apolygon,
              TDBOutlineAbstract& Aoutput) {
    // One Sutherland-Hodgman pass. Aoutput is emptied first, so it must not be the input.
    Aoutput.clear();
    Aoutput.checkIncDimension(Ainput.count());
    struct TPrev {
        TFloat2d p;
        bool in;
        int32_t flag;
    };
    // Handles the way from the previous point to the current one: entering adds the crossing and
    // the point, staying inside adds the point, leaving adds the crossing alone. Cutting (0, 0) to
    // (10, 0) at x >= 4 gives (4, 0) and (10, 0).
    auto step = [&](TPrev& Aprev, int32_t Acur) {
        const TFloat2d& cur = Ainput.item2d(Acur);
        const int32_t curFlag = Ainput.getItemFlagData(Acur);
        const bool curIn = Aplane.inside(cur);
        if (curIn) {
            if (!Aprev.in)
                Aoutput.add(Aplane.crossing(Aprev.p, cur),
                            Aprev.flag == OUTLINE_FLAG_GAP ? OUTLINE_FLAG_GAP : 0);
            Aoutput.add(cur, curFlag);
        } else if (Aprev.in) {
            // From the exit to the next entry a ring follows the border instead of the drawn
            // outline, hence the gap flag.
            Aoutput.add(Aplane.crossing(Aprev.p, cur), OUTLINE_FLAG_GAP);
        }
        Aprev = {cur, curIn, curFlag};
    };
    if (Apolygon) {
        // The repeated end point is left out and point m serves as predecessor of point 1, so the
        // output is an open ring that cutByPlanes closes at the end. Later passes get such open
        // rings, which is why Apolygon is passed in rather than tested.
        const int32_t m = Ainput.isClosed(OUTLINE_EPS) ? Ainput.count() - 1 : Ainput.count();
        if (m < 1)
            return;
        TPrev prev{Ainput.item2d(m), Aplane.inside(Ainput.item2d(m)), Ainput.getItemFlagData(m)};
        for (int32_t j = 1; j <= m; ++j)
            step(prev, j);
    } else {
        TPrev prev{Ainput.item2d(1), Aplane.inside(Ainput.item2d(1)), Ainput.getItemFlagData(1)};
        if (prev.in)
            Aoutput.add(prev.p, prev.flag);
        for (int32_t j = 2; j <= Ainput.count(); ++j)
            step(prev, j);
    }
}

bool allInside(const TDBOutlineAbstract& Aoutline, const THalfPlane& Aplane) {
    for (int32_t i = 1; i <= Aoutline.count(); ++i)
        if (!Aplane.inside(Aoutline.item2d(i)))
            return false;
    return true;
}

std::unique_ptr<TDBOutlineAbstract> cutByPlanes(const TDBOutlineAbstract& Asubject,
                                                const std::vector<THalfPlane>& Aplanes,
                                                TDBOutlineClass AoutlineClass) {
    if (!Asubject.hasData())
        return nullptr;
    const bool polygon = Asubject.isClosed(OUTLINE_EPS);
    std::unique_ptr<TDBOutlineAbstract> work[2];
    const TDBOutlineAbstract* input = &Asubject;
    int32_t holding = -1; // which working outline holds the current input
    for (const THalfPlane& plane : Aplanes) {
        if (allInside(*input, plane))
            continue;
        // The two working outlines take turns, 0, 1, 0, 1, so a pass does not write into its own
        // input.
        const int32_t out = holding == 0 ? 1 : 0;
        if (!work[out]) {
            work[out] = newOutline(AoutlineClass);
            if (!work[out])
                return nullptr;
        }
        clipPass(*input, plane, polygon, *work[out]);
        if (!work[out]->hasData())
            return nullptr;
        input = work[out].get();
        holding = out;
    }
    if (holding < 0) {
        std::unique_ptr<TDBOutlineAbstract> copy = newOutline(AoutlineClass);
        if (copy)
            copy->copyFrom(Asubject);
        return copy;
    }
    std::unique_ptr<TDBOutlineAbstract> result = std::move(work[holding]);
    if (polygon)
        result->close();
    return result;
}

} // namespace

std::unique_ptr<TDBOutlineAbstract> TDBOutlineAbstract::cut(const TFloat2d& Amin, const TFloat2d& Amax,
                                                            TDBOutlineClass AoutlineClass) const {
    const std::vector<THalfPlane> planes{{0, Amin.x}, {1, Amin.y}, {2, Amax.x}, {3, Amax.y}};
    return cutByPlanes(*this, planes, AoutlineClass);
}

std::unique_ptr<TDBOutlineAbstract> TDBOutlineAbstract::cut(const TDBOutlineAbstract& Aoutline,
                                                            TDBOutlineClass AoutlineClass) const {
    // The edges act as half-planes with the inside on their left, so Aoutline has to be convex and
    // counterclockwise. An edge between two equal points has nothing on its left and empties the
    // result; optimize() removes such repeats.
    if (!Aoutline.isClosed(OUTLINE_EPS))
        return nullptr;
    std::vector<THalfPlane> planes;
    planes.reserve(Aoutline.count());
    for (int32_t i = 1; i < Aoutline.count(); ++i)
        planes.push_back({4, 0.0, Aoutline.item2d(i), Aoutline.item2d(i + 1)});
    return cutByPlanes(*this, planes, AoutlineClass);
}

// --- profile edits ------------------------------------------------------------------------------

void TDBOutlineAbstract::cutToRange(double ArangeMin, double ArangeMax) {
    // From the back, so that deleting does not move points still to be visited. No points are made
    // at the limits; intersectT can add them beforehand.
    for (int32_t i = count(); i >= 1; --i) {
        const double x = item2d(i).x;
        if (x < ArangeMin || x > ArangeMax)
            deleteItem(i);
    }
    refresh();
}

void TDBOutlineAbstract::cullT(double AtRangeMin, double AtRangeMax) {
    cutToRange(AtRangeMin - OUTLINE_EPS, AtRangeMax + OUTLINE_EPS);
}

void TDBOutlineAbstract::cullZ(double AzRangeMin, double AzRangeMax, bool AunderMin, bool AoverMax) {
    for (int32_t i = count(); i >= 1; --i) {
        const double y = item2d(i).y;
        if ((AunderMin && y < AzRangeMin - OUTLINE_EPS) || (AoverMax && y > AzRangeMax + OUTLINE_EPS))
            deleteItem(i);
    }
    refresh();
}

void TDBOutlineAbstract::trimT(double At, bool Aright) {
    // Moves points onto At and removes none. Without a point at At the slope changes: (0, 0), (10,
    // 10) trimmed on the right at 4 becomes (0, 0), (4, 10), whereas calling intersectT(4) first
    // gives (0, 0), (4, 4), (4, 10).
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat2d* p = getItemFloat2dData(i);
        if (Aright ? p->x > At : p->x < At)
            p->x = At;
    }
    refresh();
}

void TDBOutlineAbstract::trimZ(double Az, bool Aover) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat2d* p = getItemFloat2dData(i);
        if (Aover ? p->y > Az : p->y < Az)
            p->y = Az;
    }
    refresh();
}

namespace {

// The crossings of a profile with a level in one coordinate (Aaxis 0: x, 1: y).
int32_t intersectLevel(TDBOutlineAbstract& Aoutline, int32_t Aaxis, double Alevel) {
    if (!Aoutline.hasData())
        return 0;
    bool noneBelow = true;
    bool allBelow = true;
    for (int32_t i = 1; i < Aoutline.count(); ++i) {
        // Copies, since the insertion below may move the stored points.
        const TFloat2d p = Aoutline.item2d(i);
        const TFloat2d q = Aoutline.item2d(i + 1);
        const double pv = p.ind[Aaxis];
        const double qv = q.ind[Aaxis];
        if (pv < Alevel + OUTLINE_EPS && qv < Alevel + OUTLINE_EPS) {
            noneBelow = false;
            continue;
        }
        allBelow = false;
        if (pv <= Alevel - OUTLINE_EPS || qv <= Alevel - OUTLINE_EPS) {
            TFloat2d r;
            // One end is at least OUTLINE_EPS above the level and the other at least as far below,
            // so the divisor cannot be zero. Values 0 and 10 with level 4 give 0.4.
            interpolate2d(p, q, (Alevel - pv) / (qv - pv), r);
            r.ind[Aaxis] = Alevel;
            Aoutline.insert(i, r, 0);
            ++i; // past the inserted point
            noneBelow = false;
        }
    }
    // The result is -1 when no segment lies or reaches below the level, 1 when none rises above
    // it, and 0 for a mix.
    return noneBelow ? -1 : allBelow ? 1 : 0;
}

} // namespace

int32_t TDBOutlineAbstract::intersectT(double At) {
    return intersectLevel(*this, 0, At);
}

int32_t TDBOutlineAbstract::intersectZ(double Az) {
    return intersectLevel(*this, 1, Az);
}

void TDBOutlineAbstract::tryClear(int32_t AintersectResult, bool Aover) {
    // Takes the result of intersectT or intersectZ: with Aover the outline is cleared when nothing
    // rises above the level, without it when nothing goes below.
    if ((Aover && AintersectResult == 1) || (!Aover && AintersectResult == -1))
        clear();
}

bool TDBOutlineAbstract::insertIntersectionsX(double Ax, int32_t Aflag) {
    bool inserted = false;
    for (int32_t i = 1; i < count(); ++i) {
        const TFloat2d a = item2d(i);
        const TFloat2d b = item2d(i + 1);
        const double dx = b.x - a.x;
        // Strict limits, so a point already at Ax gets no twin and the freshly inserted one is not
        // found again.
        if (std::fabs(dx) > OUTLINE_EPS && Ax > std::min(a.x, b.x) && Ax < std::max(a.x, b.x)) {
            TFloat2d r;
            interpolate2d(a, b, (Ax - a.x) / dx, r);
            r.x = Ax;
            insert(i, r, Aflag);
            ++i;
            inserted = true;
        }
    }
    return inserted;
}

// --- trimming ---------------------------------------------------------------------------------

void TDBOutlineAbstract::insertVertexAt(int32_t Aafter, double Au) {
    TFloat2d v;
    getVertex(Au, v);
    insert(Aafter, v, 0);
}

void TDBOutlineAbstract::tryTrimStartU(double Au) {
    if (!hasData() || Au < OUTLINE_EPS)
        return;
    const double u = clampU(Au);
    const auto i = static_cast<int32_t>(u);
    // The cut point goes in behind point i first, so that it is taken from the points still there.
    insertVertexAt(i, u);
    // With four points and u = 2.25, the cut point goes in as number 3 and points 1 and 2 are
    // removed, leaving it and the old 3 and 4.
    deleteItems(1, i);
    refresh();
}

void TDBOutlineAbstract::tryTrimEndU(double Au) {
    // NaN has to be refused here: clampU would turn it into 1 and nearly everything would be cut
    // away.
    if (!hasData() || std::isnan(Au) || Au + OUTLINE_EPS > count())
        return;
    const double u = clampU(Au);
    const auto i = static_cast<int32_t>(u);
    insertVertexAt(i, u);
    // Point i and the cut point at i + 1 stay. With four points and u = 2.25 that leaves 1, 2 and
    // the cut point.
    deleteItems(i + 2, count());
    refresh();
}

void TDBOutlineAbstract::tryTrimStart(const TFloat2d& Astart) {
    TFloat2d rel;
    if (absTorel(Astart, rel) && rel.y <= 10.0)
        tryTrimStartU(rel.x);
}

void TDBOutlineAbstract::tryTrimEnd(const TFloat2d& Aend) {
    TFloat2d rel;
    if (absTorel(Aend, rel) && rel.y <= 10.0)
        tryTrimEndU(rel.x);
}

void TDBOutlineAbstract::densifyXY(double Astep) {
    if (!(Astep >= 0.1))
        return;
    int32_t n = count() - 1;
    // Walks from the back, since insertions do not move the earlier segments. After halving, n
    // points at the rear half, which is checked again: length 10 and step 3 give four pieces of
    // 2.5.
    while (n >= 1) {
        const double len = getDistance2d(item2d(n), item2d(n + 1));
        // A segment without a finite length cannot be halved down to the step.
        if (std::isfinite(len) && len > Astep) {
            insertVertexAt(n, n + 0.5);
            ++n;
        } else {
            --n;
        }
    }
}

void TDBOutlineAbstract::linelateXY(double AtinyAlpha) {
    linelateBy(AtinyAlpha,
               [this](int32_t An) { return getAngle2d(item2d(An), item2d(An + 1), item2d(An + 2)); });
}

// --- moving and transforming --------------------------------------------------------------------

void TDBOutlineAbstract::pan(const TFloat2d& Adelta) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat2d* p = getItemFloat2dData(i);
        p->init(p->x + Adelta.x, p->y + Adelta.y);
    }
    // Writing through the pointer passes by the item methods, so refresh() is what announces the
    // change.
    refresh();
}

void TDBOutlineAbstract::minus(const TFloat2d& Adelta) {
    pan(makeFloat2d(-Adelta.x, -Adelta.y));
}

void TDBOutlineAbstract::transform(const TTransformerInterface& Atransformer) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat2d* p = getItemFloat2dData(i);
        TFloat2d r;
        if (Atransformer.transformxyxy(p->x, p->y, r))
            *p = r;
    }
    refresh();
}

void TDBOutlineAbstract::rotate(double AalphaXY) {
    if (!hasData())
        return;
    // Point 1 is the pivot and stays put; the angle is in radians and counterclockwise, so (1, 0)
    // from the pivot turns to (0, 1) at a quarter turn.
    const TFloat2d o = item2d(1);
    const double c = std::cos(AalphaXY);
    const double s = std::sin(AalphaXY);
    for (int32_t i = 2; i <= count(); ++i) {
        TFloat2d* p = getItemFloat2dData(i);
        const double dx = p->x - o.x;
        const double dy = p->y - o.y;
        p->x = o.x + c * dx - s * dy;
        p->y = o.y + s * dx + c * dy;
    }
    refresh();
}

void TDBOutlineAbstract::transform(const TTransformFunc2d& Atransform) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat2d* p = getItemFloat2dData(i);
        *p = Atransform(*p);
    }
    refresh();
}

// --- offsets --------------------------------------------------------------------------------------

bool TDBOutlineAbstract::getShiftVectors(int32_t Ai, double As, TFloat2d& o1, TFloat2d& o2) const {
    // The results are offsets from point Ai, not positions. o2 is filled just for a bevel, which
    // needs two points; false means that this point yields none.
    o1.zero();
    o2.zero();
    const int32_t n = count();
    const TFloat2d& p = item2d(Ai);
    const bool closed = isClosed(OUTLINE_EPS);
    auto legTo = [&](int32_t Afrom, int32_t Ato, int32_t Astep, TFloat2d& Aleg) {
        // Steps over points that coincide with p, as they give no direction.
        for (int32_t j = Afrom; Astep > 0 ? j <= Ato : j >= Ato; j += Astep) {
            Aleg = minus2d(item2d(j), p);
            if (isNonZero(Aleg))
                return true;
        }
        return false;
    };
    TFloat2d back, fwd;
    bool hasBack = legTo(Ai - 1, 1, -1, back);
    bool hasFwd = legTo(Ai + 1, n, 1, fwd);
    if (closed) {
        // Carries on across the seam; points 1 and n are the same corner, so the search resumes at
        // n - 1 and 2.
        hasBack = hasBack || legTo(n - 1, 2, -1, back);
        hasFwd = hasFwd || legTo(2, n - 1, 1, fwd);
        if (!hasBack || !hasFwd)
            return false;
    } else if (!hasBack || !hasFwd) {
        // An open end: offset square to the first leg there is.
        if (hasFwd)
            o1 = unit(leftNormal(fwd));
        else if (hasBack)
            o1 = unit(leftNormal(makeFloat2d(-back.x, -back.y)));
        else
            return false;
        o1.init(o1.x * As, o1.y * As);
        return true;
    }

    const double lenB = normalize2d(back);
    const double lenF = normalize2d(fwd);
    const double f = getDirectionDiff(back, fwd);
    // The legs run back onto each other (a spike), within rounding of a full turn either way.
    auto spike = [&] {
        o1.init(back.x * As, back.y * As);
        return true;
    };
    // Caught before the bisector is used: the division by sinHalf would throw the point far away.
    if (f < OUTLINE_EPS || f > TWO_PI - OUTLINE_EPS)
        return spike();

    TFloat2d b = makeFloat2d(back.x + fwd.x, back.y + fwd.y);
    // On a straight line the two unit legs cancel out and give no bisector, so the normal takes
    // its place.
    if (std::fabs(PI - f) < OUTLINE_EPS || getLength2d(b) <= OUTLINE_EPS) {
        b = leftNormal(fwd);
    } else {
        normalize2d(b);
        // Keeps b on the left side at right turns as well, so the sign of As means the same at
        // each corner.
        if (f > PI)
            b.init(-b.x, -b.y);
    }
    // 1 / sin of the angle between leg and bisector; taken from the cross product, which
    // keeps its digits where 1 - cos^2 would round to zero.
    const double sinHalf = std::fabs(getCrossProduct2d(back, b));
    if (!(sinHalf > 0.0))
        return spike();
    // For a right-angled left turn sinHalf is 0.7071, so As = 1 gives m = 1.414: from east to
    // north the corner moves by (-1, 1), one unit off both legs.
    const double m = As / sinHalf;
    const TFloat2d w = makeFloat2d(b.x * m, b.y * m);
    const double absS = std::fabs(As);
    const double absM = std::fabs(m);

    const bool inner = (f < PI_4 && As >= 0.0) || (f > PI_7_4 && As < 0.0);
    const bool outer = (f < PI_4 && As < 0.0) || (f > PI_7_4 && As >= 0.0);
    if (inner) {
        // On the inner side of a sharp corner the mitre can be longer than a neighbouring leg;
        // such a corner gives no point.
        if (absM > lenB || absM > lenF)
            return false;
        o1 = w;
        return true;
    }
    if (outer && absM > 2.0 * absS) {
        const TFloat2d c = unit(w);
        const TFloat2d cs = makeFloat2d(c.x * absS, c.y * absS);
        // Half the width of the bevel, cut square at a distance of |As| along the bisector. At 30
        // degrees and As = -1 the mitre is 3.86 long and h is 0.268 * 2.86 = 0.77. Above 315
        // degrees the tangent is negative, which swaps the sides of o1 and o2.
        const double h = std::tan(f / 2.0) * (absM - absS);
        // The two ends of the bevel, square to the bisector on either side.
        o1.init(cs.x + c.y * h, cs.y - c.x * h);
        o2.init(cs.x - c.y * h, cs.y + c.x * h);
        return true;
    }
    o1 = w;
    return true;
}

void TDBOutlineAbstract::calcShift(double Ashift, TDBOutlineAbstract& res, bool ArestrictedInsert) const {
    // res is emptied before this outline is read, so it must be another object; the flag is set
    // after that because clear() resets it.
    res.clear();
    if (count() < 2)
        return;
    res.setSwaped(m_swaped);
    forEachShiftPoint(Ashift, ArestrictedInsert,
                      [&](int32_t Ai, const TFloat2d& Ap) { res.add(Ap, getItemFlagData(Ai)); });
    res.refresh();
}

std::unique_ptr<TDBOutlineAbstract>
TDBOutlineAbstract::calcShift(double Ashift, TDBOutlineClass AoutlineClass, bool ArestrictedInsert) const {
    std::unique_ptr<TDBOutlineAbstract> res = newOutline(AoutlineClass);
    if (res)
        calcShift(Ashift, *res, ArestrictedInsert);
    return res;
}

// --- persistence ------------------------------------------------------------------------------------

void TDBOutlineAbstract::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeInt(m_id);
    Astream.writeByte(m_swaped ? 255 : 0);
}

void TDBOutlineAbstract::loadFromStream(TDataStreamInterface& Astream) {
    int32_t id = 0;
    uint8_t hole = 0;
    Astream.readInt(id);
    Astream.readByte(hole);
    m_swaped = hole != 0;
    if (id != 0)
        setId(id);
}

void TDBOutlineAbstract::save(TXMLTag& Axmltag) const {
    // What is left out here is met in load by its defaults: without an id the outline keeps its
    // present one, and without the flag its present flag.
    if (m_id != 0)
        Axmltag.setParamInt("id", m_id);
    if (m_swaped)
        Axmltag.setParamBool("swaped", true);
}

void TDBOutlineAbstract::load(const TXMLTag& Axmltag) {
    const int32_t id = Axmltag.getParamInt("id", 0);
    if (id != 0)
        setId(id);
    m_swaped = Axmltag.getParamBool("swaped", m_swaped);
}

void TDBOutlineAbstract::save(TTextOutput& Atopf, const TFloat2d& Azero, bool Axy) const {
    for (int32_t i = 1; i <= count(); ++i) {
        const TFloat2d& p = item2d(i);
        const std::string x = floatToStr(p.x + Azero.x, 8);
        const std::string y = floatToStr(p.y + Azero.y, 8);
        Atopf.write(Axy ? x : y);
        Atopf.write("\t");
        Atopf.writeln(Axy ? y : x);
    }
}

bool TDBOutlineAbstract::save(const std::string& Afilename, const TFloat2d& Azero, bool Axy) const {
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, true);
    save(file, Azero, Axy);
    return file.flush();
}

} // namespace vx
