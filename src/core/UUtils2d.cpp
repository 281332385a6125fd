/*
 * Turns number pairs into text and back, and answers geometric questions in the plan: angles,
 * signed areas, containment, crossings and clipping to a box. The functions share no state; those
 * that can fail return a status and pass their result through a reference argument. Crossings of
 * segments rest on the general line solver, whose parameters are then tested against the wanted
 * limits. Clipping classifies both ends by region code, then moves each outside end by way of the
 * point-at-coordinate helpers.
 */
#include "core/UUtils2d.h"

#include <numbers>

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils3d.h"

namespace vx {

std::string TFloat2d::getText(int Adigits) const {
    return float2dToStr(*this, Adigits);
}

void TFloat2d::setText(std::string_view Atext) {
    // Each pass takes token i from the whole text, so both coordinates are overwritten. "1.5, 2"
    // gives x = 1.5 and y = 2, the blank after the comma being trimmed.
    for (int i = 0; i < 2; ++i)
        ind[i] = strToFloat(trimView(getToken(Atext, i, ',')));
}

// Only x and y of Af take part. Both products are computed before init runs, so Ar may be Av
// itself.
void multiply2d(const TFloat2d& Av, const TFloat3d& Af, TFloat2d& Ar) {
    Ar.init(Av.x * Af.x, Av.y * Af.y);
}

double getDirectionDiff(const TFloat2d& Au, const TFloat2d& Av) {
    // Each atan2 lies within -pi to pi, so one added turn is enough to lift a negative difference.
    // Au = (0, -1) and Av = (0, 1) give -pi/2 - pi/2 = -pi, returned as pi.
    const double d = std::atan2(Au.y, Au.x) - std::atan2(Av.y, Av.x);
    return d < 0.0 ? d + 2.0 * std::numbers::pi : d;
}

double getAngleBetween2d(const TFloat2d& Au, const TFloat2d& Av) {
    // Without this test a zero vector would reach atan2(0, 0), which gives 0 and would pass for
    // equal directions.
    if (getLength2d(Au) <= EPS || getLength2d(Av) <= EPS)
        return std::numbers::pi;
    // The same angle as the arccos of the normalised dot product, but exact near 0 and pi
    // where the arccos loses half the digits.
    return std::atan2(std::fabs(getCrossProduct2d(Au, Av)), getDotProduct2d(Au, Av));
}

double getAngle2d(const TFloat2d& Aa, const TFloat2d& Av, const TFloat2d& Ab) {
    TFloat2d la, lb;
    subtract2d(Aa, Av, la);
    subtract2d(Ab, Av, lb);
    return getAngleBetween2d(la, lb);
}

double getTriangleArea2d(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Ac) {
    return ((Ab.x - Aa.x) * (Ac.y - Aa.y) - (Ac.x - Aa.x) * (Ab.y - Aa.y)) / 2.0;
}

double getPolygonArea2d(std::span<const TFloat2d> Apoints) {
    if (Apoints.empty())
        return 0.0;
    double sum = 0.0;
    // Starting at the last point makes the first pass add the closing edge. The unit square (0,0),
    // (1,0), (1,1), (0,1) sums 0 + 0 + 1 + 1 = 2, hence area 1.
    const TFloat2d* prev = &Apoints.back();
    for (const TFloat2d& p : Apoints) {
        sum += prev->x * p.y - p.x * prev->y;
        prev = &p;
    }
    return sum / 2.0;
}

bool isInConvexPolygon2d(double Ax, double Ay, std::span<const TFloat2d> Apolygon, bool AleftSide) {
    // Written as i + 1 < size because size() - 1 would wrap around for an empty span.
    for (size_t i = 0; i + 1 < Apolygon.size(); ++i) {
        const TFloat2d& a = Apolygon[i];
        const TFloat2d& b = Apolygon[i + 1];
        const double side = (b.x - a.x) * (Ay - a.y) - (b.y - a.y) * (Ax - a.x);
        // The negated comparisons also reject a NaN. A zero-length edge gives side = 0 and rejects
        // every point, so neighbouring points must differ.
        if (AleftSide ? !(side > 0.0) : !(side < 0.0))
            return false;
    }
    return true;
}

bool getLineIntersection2d(const TFloat2d& Ap1, const TFloat2d& Ad1, const TFloat2d& Ap2, const TFloat2d& Ad2,
                           TFloat2d& At) {
    const double dx = Ap2.x - Ap1.x;
    const double dy = Ap2.y - Ap1.y;
    double t1, t2;
    // Divide by the larger x component of the two directions.
    if (std::fabs(Ad1.x) > std::fabs(Ad2.x)) {
        // Ad1.x is the larger of the two, so both directions are vertical here and thus parallel.
        if (std::fabs(Ad1.x) <= EPS)
            return false;
        // Eliminating t1 through the x equation leaves v * t2 = dy - Ad1.y * dx / Ad1.x; v
        // vanishes when the slopes agree. From (0,0) along (2,2) and from (0,2) along (1,-1): v =
        // 2, t2 = 1, t1 = 0.5, meeting at (1,1).
        const double v = Ad1.y * Ad2.x / Ad1.x - Ad2.y;
        if (std::fabs(v) <= EPS)
            return false;
        t2 = (dy - Ad1.y * dx / Ad1.x) / v;
        t1 = (dx + Ad2.x * t2) / Ad1.x;
    } else {
        if (std::fabs(Ad2.x) <= EPS)
            return false;
        // The mirror case, eliminating t2 instead; equal x components also come here.
        const double v = Ad1.y - Ad2.y * Ad1.x / Ad2.x;
        if (std::fabs(v) <= EPS)
            return false;
        t1 = (dy - Ad2.y * dx / Ad2.x) / v;
        t2 = (Ad1.x * t1 - dx) / Ad2.x;
    }
    At.init(t1, t2);
    return true;
}

bool getSegmentIntersection2d(const TFloat2d& Aa1, const TFloat2d& Aa2, const TFloat2d& Ab1,
                              const TFloat2d& Ab2, int32_t Amode, TFloat2d& Ap) {
    TFloat2d da, db, t;
    // The directions keep their full length, so parameters 0 and 1 are exactly the ends of each
    // segment.
    subtract2d(Aa2, Aa1, da);
    subtract2d(Ab2, Ab1, db);
    if (!getLineIntersection2d(Aa1, da, Ab1, db, t))
        return false;
    Ap.init(Aa1.x + t.x * da.x, Aa1.y + t.x * da.y);
    switch (Amode) {
    case SEGMENT_INTERIOR:
        return t.x > 0.0 && t.x < 1.0 && t.y > 0.0 && t.y < 1.0;
    case SEGMENT_CLOSED:
        return t.x >= 0.0 && t.x <= 1.0 && t.y >= 0.0 && t.y <= 1.0;
    case SEGMENT_TOLERANT:
        return t.x > -0.0001 && t.x < 1.0001 && t.y > -0.0001 && t.y < 1.0001;
    default:
        return true;
    }
}

namespace {

// The parameter along Aa-Ab where coordinate Ai (0 x, 1 y) equals Av.
bool getParamAt(const TFloat2d& Aa, const TFloat2d& Ab, int Ai, double Av, double& At) {
    const double d = Ab.ind[Ai] - Aa.ind[Ai];
    if (std::fabs(d) <= EPS)
        return false;
    // Not clamped: a value beyond the ends gives t below 0 or above 1.
    At = (Av - Aa.ind[Ai]) / d;
    return true;
}

// The point of the line Aa-Ab where coordinate Ai equals Av; true when its other
// coordinate lies in Arange.
bool getPointAt(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Arange, int Ai, double Av,
                TFloat2d& Ap) {
    double t;
    if (!getParamAt(Aa, Ab, Ai, Av, t))
        return false;
    const int other = 1 - Ai;
    // Av is stored as given rather than interpolated, so the point sits on the box edge without
    // rounding error.
    Ap.ind[Ai] = Av;
    Ap.ind[other] = Aa.ind[other] + t * (Ab.ind[other] - Aa.ind[other]);
    return Arange.contains(Ap.ind[other]);
}

} // namespace

bool getParamAtY(const TFloat2d& Aa, const TFloat2d& Ab, double Ay, double& At) {
    return getParamAt(Aa, Ab, 1, Ay, At);
}

bool getParamAtX(const TFloat2d& Aa, const TFloat2d& Ab, double Ax, double& At) {
    return getParamAt(Aa, Ab, 0, Ax, At);
}

bool getPointAtY(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Arange, double Ay, TFloat2d& Ap) {
    return getPointAt(Aa, Ab, Arange, 1, Ay, Ap);
}

bool getPointAtX(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Arange, double Ax, TFloat2d& Ap) {
    return getPointAt(Aa, Ab, Arange, 0, Ax, Ap);
}

namespace {

// Moves one end of the segment Aa-Ab, whose region code is Acode, onto the first box
// edge that the line crosses within the box.
bool clipEnd(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Amin, const TFloat2d& Amax,
             int32_t Acode, TFloat2d& Ar, int32_t& Aside) {
    const TFloat2d xRange = makeFloat2d(Amin.x, Amax.x);
    const TFloat2d yRange = makeFloat2d(Amin.y, Amax.y);
    // An end in a corner region has two bits set, and the range test picks the right edge. For the
    // box (0,0)-(10,10) and the segment (-2,-4) to (6,4), x = 0 is met at y = -2 and rejected; y =
    // 0 is met at x = 2 and accepted as the bottom side.
    if ((Acode & OUTCODE_LEFT) && getPointAtX(Aa, Ab, yRange, Amin.x, Ar)) {
        Aside = CLIPSIDE_LEFT;
        return true;
    }
    if ((Acode & OUTCODE_RIGHT) && getPointAtX(Aa, Ab, yRange, Amax.x, Ar)) {
        Aside = CLIPSIDE_RIGHT;
        return true;
    }
    if ((Acode & OUTCODE_BOTTOM) && getPointAtY(Aa, Ab, xRange, Amin.y, Ar)) {
        Aside = CLIPSIDE_BOTTOM;
        return true;
    }
    if ((Acode & OUTCODE_TOP) && getPointAtY(Aa, Ab, xRange, Amax.y, Ar)) {
        Aside = CLIPSIDE_TOP;
        return true;
    }
    Aside = 0;
    return false;
}

} // namespace

int32_t clipSegment2d(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Amin, const TFloat2d& Amax,
                      TFloat2d& Ar, TFloat2d& Br, int32_t& AsideA, int32_t& AsideB) {
    const int32_t cA = getOutCode2d(Aa, Amin, Amax);
    const int32_t cB = getOutCode2d(Ab, Amin, Amax);
    if (cA == 0 && cB == 0) {
        Ar = Aa;
        Br = Ab;
        return 1;
    }
    if (cA & cB)
        return 0;
    // A rejected crossing may already have written its point: an end that is not moved
    // is set back to its own position.
    int32_t result = 0;
    // Ar must not be the same object as Aa or Ab, because the second call still reads both after
    // Ar is written. A line passing a corner, such as (-8,6) to (4,18) against the box
    // (0,0)-(10,10), fails both calls and returns 0 with the ends copied unchanged.
    if (clipEnd(Aa, Ab, Amin, Amax, cA, Ar, AsideA))
        result = 2;
    else
        Ar = Aa;
    if (clipEnd(Aa, Ab, Amin, Amax, cB, Br, AsideB))
        result += 4;
    else
        Br = Ab;
    return result;
}

} // namespace vx
