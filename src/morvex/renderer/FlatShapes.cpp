/*
 * Turns pen outlines, rounded rectangles and filled rings into plain lists of triangle corners or
 * ring points. Strokes are built directly, with two triangles for each segment and one for each
 * bevel. Fills go to the tessellator, and its indexed triangles are copied out as corners. A
 * rounded rectangle comes back as a ring of points, which can then be stroked as a closed chain or
 * filled. No state is kept between calls; results are appended to the caller's list or returned.
 */
#include "morvex/renderer/FlatShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx::morvex {

namespace {

// How far an arc's segments may stray from the true arc, in pixels.
constexpr double kArcTolerance = 0.1;
// Bounds the points of one corner however large the radius; the limit comes into play at a radius
// of about 21,000 pixels.
constexpr int32_t kMaxArcSegments = 256;
// The cosine of 0, 90, 180 and 270 degrees; the sine is the cosine a quarter earlier.
constexpr double kQuarterCos[4] = {1, 0, -1, 0};

bool finitePoint(const MvxPoint2& Ap) {
    return std::isfinite(Ap.x) && std::isfinite(Ap.y);
}

void addTriangle(TFlatTriangles& Aout, const MvxPoint2& Aa, const MvxPoint2& Ab, const MvxPoint2& Ac) {
    Aout.insert(Aout.end(), {Aa, Ab, Ac});
}

MvxPoint2 offset(const MvxPoint2& Ap, const MvxPoint2& Ad, double Asign) {
    return {Ap.x + Asign * Ad.x, Ap.y + Asign * Ad.y};
}

} // namespace

void strokeChain(std::span<const MvxPoint2> Apoints, bool AclosedRing, double Awidth, TFlatTriangles& Aout) {
    // Written as a negated comparison so that a width that is not a number is refused too.
    if (!(Awidth > 0) || !std::isfinite(Awidth) || !std::all_of(Apoints.begin(), Apoints.end(), finitePoint))
        return;
    std::vector<MvxPoint2> p;
    // Points equal to the one before are dropped, because a segment of length 0 would divide by
    // zero below.
    for (const MvxPoint2& point : Apoints)
        if (p.empty() || point.x != p.back().x || point.y != p.back().y)
            p.push_back(point);
    if (AclosedRing && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
        p.pop_back();
    const size_t n = p.size();
    if (n < 2)
        return;
    // A closed ring has one more segment, from the last point back to the first; the modulo on the
    // end point below makes that step.
    const size_t segments = AclosedRing ? n : n - 1;
    // Half the width across segment Ai, to its left.
    std::vector<MvxPoint2> across(segments);
    for (size_t i = 0; i < segments; ++i) {
        const MvxPoint2 &a = p[i], &b = p[(i + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // For a segment from (0, 0) to (10, 0) and width 2 this is (0, 1), so the rectangle runs
        // from y = -1 to y = 1.
        across[i] = {-(b.y - a.y) / length * Awidth / 2, (b.x - a.x) / length * Awidth / 2};
        const MvxPoint2 a1 = offset(a, across[i], 1), b1 = offset(b, across[i], 1);
        const MvxPoint2 a2 = offset(a, across[i], -1), b2 = offset(b, across[i], -1);
        addTriangle(Aout, a1, b1, b2);
        addTriangle(Aout, a1, b2, a2);
    }
    // An open chain has bevels at its inner points only. In a closed one, corner 0 joins the last
    // segment to the first: with 4 segments, in is 3 and out is 0.
    for (size_t j = AclosedRing ? 0 : 1; j < (AclosedRing ? n : n - 1); ++j) {
        const size_t in = (j + segments - 1) % segments, out = j;
        const MvxPoint2 &a = p[(j + n - 1) % n], &b = p[j], &c = p[(j + 1) % n];
        // The cross product of the two directions, positive for a left turn. At 0 the path goes
        // straight on or straight back, and the bevel would have no area.
        const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (turn == 0)
            continue;
        // The outer side of a turn to the left is the right side, and the other way round.
        const double side = turn > 0 ? -1 : 1;
        // Going right and then up at (10, 0) with width 2, the corners are (10, 0), (10, -1) and
        // (11, 0).
        addTriangle(Aout, b, offset(b, across[in], side), offset(b, across[out], side));
    }
}

std::vector<MvxPoint2> roundedRectangle(const MvxPoint2& Aa, const MvxPoint2& Ab, double Aradius,
                                        double ApixelsPerUnit) {
    if (!finitePoint(Aa) || !finitePoint(Ab))
        return {};
    const double x0 = std::min(Aa.x, Ab.x), x1 = std::max(Aa.x, Ab.x);
    const double y0 = std::min(Aa.y, Ab.y), y1 = std::max(Aa.y, Ab.y);
    // clamp can't repair a radius that is not a number, hence the separate test.
    const double r = std::isfinite(Aradius) ? std::clamp(Aradius, 0.0, std::min(x1 - x0, y1 - y0) / 2) : 0.0;
    if (r == 0)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Segments of angle t stray r (1 - cos(t / 2)) from the arc.
    const double pixels = r * ApixelsPerUnit;
    // One segment is enough for a radius within the tolerance, and the formula needs the quotient
    // below 1. A radius of 3 pixels gives 0.785 / 0.259 = 3.03, so 4 segments.
    int32_t steps = 1;
    if (pixels > kArcTolerance && std::isfinite(pixels))
        steps = static_cast<int32_t>(
            std::clamp(std::ceil(std::numbers::pi / 4 / std::acos(1 - kArcTolerance / pixels)), 1.0,
                       double(kMaxArcSegments)));
    const MvxPoint2 centres[4] = {{x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
    std::vector<MvxPoint2> ring;
    for (int32_t corner = 0; corner < 4; ++corner)
        for (int32_t k = 0; k <= steps; ++k) {
            // The ends of each arc exactly on the sides.
            const double angle = (corner - 1 + double(k) / steps) * std::numbers::pi / 2;
            // Corner 0 runs from 270 to 0 degrees: its first point takes index 3, its last index
            // 0.
            const int32_t quarter = (corner + 3 + (k == steps ? 1 : 0)) % 4;
            const bool end = k == 0 || k == steps;
            // Computed cosines of right angles aren't exactly 0, which would put the ends off the
            // sides and defeat the comparison of equal points below.
            const double c = end ? kQuarterCos[quarter] : std::cos(angle);
            const double s = end ? kQuarterCos[(quarter + 3) % 4] : std::sin(angle);
            const MvxPoint2 p{centres[corner].x + r * c, centres[corner].y + r * s};
            // Arcs meet without a straight piece between them where r is half a side.
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y)
                ring.push_back(p);
        }
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
        ring.pop_back();
    return ring;
}

void fillRings(const std::vector<std::vector<MvxPoint2>>& Arings, TWindingRule Arule, TFlatTriangles& Aout) {
    std::vector<TContour> contours;
    for (const auto& ring : Arings) {
        TContour& contour = contours.emplace_back();
        for (const MvxPoint2& p : ring)
            contour.push_back({p.x, p.y, 0});
    }
    // With the normal along z, counter-clockwise rings count as positive winding. Corners are
    // taken from the tessellation's own points, since rings that cross need points the input
    // doesn't have.
    const TTessellation tessellation = tessellate(contours, {0, 0, 1}, Arule);
    for (const TTriangle& t : tessellation.triangles)
        addTriangle(Aout, {tessellation.points[t[0]].x, tessellation.points[t[0]].y},
                    {tessellation.points[t[1]].x, tessellation.points[t[1]].y},
                    {tessellation.points[t[2]].x, tessellation.points[t[2]].y});
}

} // namespace vx::morvex
