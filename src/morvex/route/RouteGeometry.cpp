// Plan elements are integrated in closed form where the heading is linear (straights and
// arcs, through the chord) and by Gauss-Legendre panels where it is quadratic (clothoids),
// each panel turning by at most PANEL_TURN so that the rule is exact to rounding.

#include "morvex/route/RouteGeometry.h"

#include <array>
#include <limits>
#include <numbers>

namespace vx::morvex::route {

namespace {

// Evaluates a horizontal alignment and a vertical profile by station. A plan curve is a chain of
// elements whose curvature runs linearly from k0 to k1; it turns a station into an element index
// and a local parameter, and the element does the geometry. A profile curve does the same with
// straight grades and parabolas, whose stations are absolute. Gradient vertices, kept in ascending
// station order, are the editable source from which curve() derives a profile. Queries outside a
// curve are clamped to its ends, and both discretize methods return an empty list when an element
// would need too many steps.
constexpr double PANEL_TURN = 0.2;
// Nodes and weights of the 10-point Gauss-Legendre rule on [-1, 1] (positive half).
constexpr std::array<double, 5> GL_NODES = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                                            0.8650633666889845, 0.9739065285171717};
constexpr std::array<double, 5> GL_WEIGHTS = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                              0.1494513491505806, 0.0666713443086881};

// The series avoids 0/0 at zero. Below 1e-4 the first dropped term, Az^4/120, is under 1e-18 and
// so lost in rounding anyway.
double sinc(double Az) {
    return std::abs(Az) < 1e-4 ? 1.0 - Az * Az / 6.0 : std::sin(Az) / Az;
}

void widen(MvxBox2& Abox, const MvxPoint2& Ap) {
    // State 0 marks an empty box whose coordinates mean nothing yet, so the first point replaces
    // them instead of being compared with them.
    if (Abox.state == 0) {
        Abox = {Ap.x, Ap.x, Ap.y, Ap.y, 1};
        return;
    }
    Abox.minX = std::min(Abox.minX, Ap.x);
    Abox.maxX = std::max(Abox.maxX, Ap.x);
    Abox.minY = std::min(Abox.minY, Ap.y);
    Abox.maxY = std::max(Abox.maxY, Ap.y);
}

// A polynomial in the parameter, lowest power first.
using TPoly = std::vector<double>;

TPoly polyDerive(const TPoly& Ap) {
    // A constant derives to {0} rather than to an empty vector, so the result has at least one
    // coefficient.
    TPoly d(Ap.size() > 1 ? Ap.size() - 1 : 1, 0.0);
    for (size_t i = 1; i < Ap.size(); ++i)
        d[i - 1] = Ap[i] * static_cast<double>(i);
    return d;
}

// Ap times (c0 + c1 u), added to Atarget with sign Asign.
void polyAddTimesLinear(TPoly& Atarget, const TPoly& Ap, double Ac0, double Ac1, double Asign) {
    // The product is one degree higher than Ap. The max keeps higher terms that Atarget may
    // already hold.
    Atarget.resize(std::max(Atarget.size(), Ap.size() + 1), 0.0);
    for (size_t i = 0; i < Ap.size(); ++i) {
        Atarget[i] += Asign * Ap[i] * Ac0;
        Atarget[i + 1] += Asign * Ap[i] * Ac1;
    }
}

double polyValue(const TPoly& Ap, double Au) {
    double v = 0;
    // Horner's scheme from the highest power down; an empty polynomial yields 0.
    for (size_t i = Ap.size(); i-- > 0;)
        v = v * Au + Ap[i];
    return v;
}

// Appends the ends of Asteps equal steps from Aa to Ab; false for more than ten million.
bool appendSteps(std::vector<double>& Astations, double Aa, double Ab, double Asteps) {
    // Tested before the cast to int below, which an infinite or huge count would overflow.
    if (Asteps > 1e7)
        return false;
    // Aa itself is not appended, as the caller already holds it. The last step stores Ab itself
    // rather than a computed value, so element joints carry no rounding error.
    for (int i = 1; i <= static_cast<int>(Asteps); ++i)
        Astations.push_back(i == Asteps ? Ab : Aa + (Ab - Aa) * i / Asteps);
    return true;
}

} // namespace

TPlanElementType TPlanElement::type() const {
    if (k0 != k1)
        return PLAN_CLOTHOID;
    return k0 == 0 ? PLAN_LINE : PLAN_ARC;
}

double TPlanElement::curvature(double Au) const {
    const double u = std::clamp(Au, 0.0, length);
    // With k0 = 0, k1 = 0.01 and length 100, the curvature at 50 is 0.005. A zero length would
    // divide by zero, hence the fallback to k0.
    return length > 0 ? k0 + (k1 - k0) * u / length : k0;
}

double TPlanElement::headingAt(double Au) const {
    const double u = std::clamp(Au, 0.0, length);
    // The integral of curvature(): for k0 = 0, k1 = 0.01 and length 100, the heading at 50 has
    // turned by 0.01 * 2500 / 200 = 0.125. Headings are not reduced to one turn, which box()
    // relies on when it counts right angles.
    return heading + k0 * u + (length > 0 ? (k1 - k0) * u * u / (2 * length) : 0.0);
}

MvxPoint2 TPlanElement::point(double Au) const {
    const double u = std::clamp(Au, 0.0, length);
    if (k0 == k1) {
        // The chord of an arc (or the straight): length u sinc(k u / 2), at half the turn.
        const double half = k0 * u / 2;
        // For k = 0.01 and u = 157.08 half the turn is 0.785 and the chord 141.42, which is 100
        // times the root of 2, as a quarter circle of radius 100 demands.
        const double chord = u * sinc(half);
        return {x + chord * std::cos(heading + half), y + chord * std::sin(heading + half)};
    }
    // At least one panel, so that u = 0 does not divide by zero. A largest curvature of 0.01 over
    // u = 100 turns by at most 1 and gives 5 panels of 20.
    const int panels = std::max(1, static_cast<int>(std::ceil(maxCurvature() * u / PANEL_TURN)));
    const double h = u / panels;
    double sx = 0, sy = 0;
    for (int p = 0; p < panels; ++p) {
        const double mid = (p + 0.5) * h;
        for (size_t i = 0; i < GL_NODES.size(); ++i)
            for (double sign : {-1.0, 1.0}) {
                // Nodes lie in pairs around the panel's middle and share a weight, so the half
                // table serves both signs. The factor h / 2 that maps [-1, 1] to the panel is
                // applied once, at the return.
                const double theta = headingAt(mid + sign * GL_NODES[i] * h / 2);
                sx += GL_WEIGHTS[i] * std::cos(theta);
                sy += GL_WEIGHTS[i] * std::sin(theta);
            }
    }
    return {x + sx * h / 2, y + sy * h / 2};
}

MvxPoint2 TPlanElement::derive(double Au, int32_t Ar) const {
    if (Ar <= 0)
        return point(Au);
    // The derivative is a T + b N with polynomials a, b; differentiating once more gives
    // (a' - b k) T + (b' + a k) N, the curvature k being linear in the parameter.
    const double c1 = length > 0 ? (k1 - k0) / length : 0.0;
    TPoly a{1.0}, b{0.0};
    // Order 1 leaves a = 1, b = 0, the unit tangent. One pass gives a = 0, b = k, the curvature
    // along the normal. Both new polynomials need the old a and b, so these are replaced only at
    // the end of the pass.
    for (int32_t r = 1; r < Ar; ++r) {
        TPoly na = polyDerive(a), nb = polyDerive(b);
        polyAddTimesLinear(na, b, k0, c1, -1.0);
        polyAddTimesLinear(nb, a, k0, c1, 1.0);
        a = std::move(na);
        b = std::move(nb);
    }
    const double u = std::clamp(Au, 0.0, length);
    const double theta = headingAt(u);
    const double av = polyValue(a, u), bv = polyValue(b, u);
    // T is (cos, sin) and N its left normal (-sin, cos).
    return {av * std::cos(theta) - bv * std::sin(theta), av * std::sin(theta) + bv * std::cos(theta)};
}

MvxBox2 TPlanElement::box() const {
    MvxBox2 b{0, 0, 0, 0, 0};
    widen(b, point(0));
    widen(b, point(length));
    // Extremes lie where the heading crosses a multiple of a right angle.
    const double c2 = length > 0 ? (k1 - k0) / (2 * length) : 0.0;
    double lo = std::min(headingAt(0), headingAt(length)), hi = std::max(headingAt(0), headingAt(length));
    if (c2 != 0) {
        // The heading is extreme where the curvature passes zero, and that may lie inside the
        // element. With k0 = -0.01, k1 = 0.01 and length 100 both end headings are equal, but at u
        // = 50 the heading is 0.25 lower; the ends alone would miss that range.
        const double vertex = -k0 / (2 * c2);
        if (vertex > 0 && vertex < length) {
            lo = std::min(lo, headingAt(vertex));
            hi = std::max(hi, headingAt(vertex));
        }
    }
    const double quarter = std::numbers::pi / 2;
    for (double m = std::ceil(lo / quarter); m * quarter <= hi; ++m) {
        const double c0 = heading - m * quarter;
        // c2 u^2 + k0 u + c0 = 0 on [0, length].
        std::array<double, 2> roots{-1, -1};
        if (c2 == 0) {
            if (k0 != 0)
                roots[0] = -c0 / k0;
        } else {
            const double disc = k0 * k0 - 4 * c2 * c0;
            if (disc >= 0) {
                // Giving the root the sign of k0 avoids subtracting nearly equal numbers; the
                // second solution follows from the product of the roots, c0 / c2. When q is 0 both
                // roots are 0, so the first suffices and -1 drops the other in the range test
                // below.
                const double q = -0.5 * (k0 + std::copysign(std::sqrt(disc), k0));
                roots = {q / c2, q != 0 ? c0 / q : -1};
            }
        }
        for (double u : roots)
            if (u >= 0 && u <= length)
                widen(b, point(u));
    }
    return b;
}

TPlanElement TPlanElement::reversed() const {
    const MvxPoint2 end = point(length);
    // Travelling backwards turns the heading by half a circle, swaps the end curvatures and flips
    // their sign: a left arc of 0.01 becomes a right arc of -0.01.
    return {end.x, end.y, headingAt(length) + std::numbers::pi, length, -k1, -k0};
}

TPlanCurve::TPlanCurve(std::vector<TPlanElement> Aelements, double AstartStation)
    : m_elements(std::move(Aelements)), m_startStation(AstartStation) {}

double TPlanCurve::length() const {
    double l = 0;
    for (const TPlanElement& e : m_elements)
        l += e.length;
    return l;
}

// Sums the lengths before Aindex on each call; Aindex must not exceed the element count.
double TPlanCurve::startStationAt(int32_t Aindex) const {
    double s = m_startStation;
    for (int32_t i = 0; i < Aindex; ++i)
        s += m_elements[i].length;
    return s;
}

double TPlanCurve::clamp(double Astation) const {
    return std::clamp(Astation, m_startStation, endStation());
}

int32_t TPlanCurve::indexAt(double Astation) const {
    if (m_elements.empty())
        return -1;
    double s = m_startStation;
    for (int32_t i = 0; i + 1 < count(); ++i) {
        s += m_elements[i].length;
        // The strict comparison gives a joint to the element that starts there. With start 1000
        // and lengths 100 and 50, station 1100 yields index 1. Stations before the start yield 0,
        // those past the end the last index.
        if (Astation < s)
            return i;
    }
    return count() - 1;
}

MvxPoint2 TPlanCurve::point(double Astation) const {
    const int32_t i = indexAt(Astation);
    return i < 0 ? MvxPoint2{0, 0} : m_elements[i].point(clamp(Astation) - startStationAt(i));
}

// At a joint the result is that of the following element, so a jump in curvature shows its new
// value from the second order on.
MvxPoint2 TPlanCurve::derive(double Astation, int32_t Ar) const {
    const int32_t i = indexAt(Astation);
    return i < 0 ? MvxPoint2{0, 0} : m_elements[i].derive(clamp(Astation) - startStationAt(i), Ar);
}

double TPlanCurve::curvature(double Astation) const {
    const int32_t i = indexAt(Astation);
    return i < 0 ? 0.0 : m_elements[i].curvature(clamp(Astation) - startStationAt(i));
}

double TPlanCurve::headingAt(double Astation) const {
    const int32_t i = indexAt(Astation);
    return i < 0 ? 0.0 : m_elements[i].headingAt(clamp(Astation) - startStationAt(i));
}

MvxBox2 TPlanCurve::box() const {
    MvxBox2 b{0, 0, 0, 0, 0};
    for (const TPlanElement& e : m_elements) {
        const MvxBox2 eb = e.box();
        // Two opposite corners are enough to take in a whole element box. Without elements the
        // result keeps state 0.
        widen(b, {eb.minX, eb.minY});
        widen(b, {eb.maxX, eb.maxY});
    }
    return b;
}

// Finds the nearest foot over all elements. Returns false with aimFoot untouched if there is no
// candidate: an empty curve, or Aorthogonal set and no perpendicular foot found.
bool TPlanCurve::project(const MvxPoint2& Ap, bool Aorthogonal, TFoot& aimFoot) const {
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](const TPlanElement& Ae, double Au, double Astart) {
        const MvxPoint2 c = Ae.point(Au);
        const double th = Ae.headingAt(Au);
        const double dx = Ap.x - c.x, dy = Ap.y - c.y;
        const double dist = std::hypot(dx, dy);
        // Strict, so of equally near feet the first one along the curve wins.
        if (dist < best) {
            best = dist;
            // The offset is the component along the left normal: positive to the left of the
            // direction of travel, negative to the right.
            aimFoot = {Astart + Au, -dx * std::sin(th) + dy * std::cos(th)};
        }
    };
    double start = m_startStation;
    for (const TPlanElement& e : m_elements) {
        // The foot is a root of f(u) = (P - C(u)) . T(u); sample finely enough that no two
        // roots share an interval, then bisect each change of sign.
        auto f = [&](double Au) {
            const MvxPoint2 c = e.point(Au);
            const double th = e.headingAt(Au);
            return (Ap.x - c.x) * std::cos(th) + (Ap.y - c.y) * std::sin(th);
        };
        // One sample per 0.05 of turn, within the bounds: curvature 0.01 over length 100 gives 20
        // intervals.
        const int n = std::clamp(static_cast<int>(std::ceil(e.maxCurvature() * e.length / 0.05)), 8, 100000);
        double u0 = 0, f0 = f(0);
        for (int i = 1; i <= n; ++i) {
            const double u1 = e.length * i / n, f1 = f(u1);
            // A sample that is exactly zero is taken as the start of the next interval, hence f1
            // != 0 in the branch below. The last sample has no next interval and is handled after
            // it.
            if (f0 == 0)
                consider(e, u0, start);
            else if ((f0 < 0) != (f1 < 0) && f1 != 0) {
                double a = u0, b = u1, fa = f0;
                for (int k = 0; k < 200 && b - a > 1e-13 * std::max(1.0, e.length); ++k) {
                    const double m = (a + b) / 2, fm = f(m);
                    // The half whose ends differ in sign is kept, so the root stays between a and
                    // b.
                    if ((fm < 0) == (fa < 0)) {
                        a = m;
                        fa = fm;
                    } else
                        b = m;
                }
                consider(e, (a + b) / 2, start);
            }
            if (i == n && f1 == 0)
                consider(e, u1, start);
            u0 = u1;
            f0 = f1;
        }
        // The ends compete as well, so a point beyond the curve, or outside a kink between
        // elements, still gets a foot.
        if (!Aorthogonal) {
            consider(e, 0, start);
            consider(e, e.length, start);
        }
        start += e.length;
    }
    return best < std::numeric_limits<double>::infinity();
}

std::vector<double> TPlanCurve::discretize(double Astart, double Aend, double Adeviation) const {
    std::vector<double> stations{Astart};
    double s = m_startStation;
    for (const TPlanElement& e : m_elements) {
        // Only the part of the element within the requested range is stepped. Each part ends on
        // its own last station, so joints inside the range become stations.
        const double a = std::max(Astart, s), b = std::min(Aend, s + e.length);
        s += e.length;
        if (b <= a)
            continue;
        const double k = e.maxCurvature();
        // The sagitta of an arc of curvature k over the step stays below the deviation;
        // no step turns by more than a right angle.
        const double turn =
            k > 0 ? std::min(2 * std::acos(std::max(0.0, 1 - 0.99 * Adeviation * k)), std::numbers::pi / 2)
                  : 0.0;
        // Curvature 0.01 and deviation 0.1 allow a turn of about 0.089 per step, so 100 of length
        // takes 12 steps. A deviation of 0 makes the count infinite, which appendSteps refuses.
        if (!appendSteps(stations, a, b, k > 0 ? std::ceil((b - a) * k / turn) : 1.0))
            return {};
    }
    // A range that reaches past the curve is still closed with Aend.
    if (stations.back() < Aend)
        stations.push_back(Aend);
    return stations;
}

// The start station is kept, so a location at distance d from the old start lies at distance d
// from the new end.
TPlanCurve TPlanCurve::reversed() const {
    std::vector<TPlanElement> elements;
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
        elements.push_back(it->reversed());
    return TPlanCurve(std::move(elements), m_startStation);
}

bool TPlanCurve::similarity(const double* Am, double& aimScale, double& aimRotation) {
    const double a = Am[0], b = Am[1];
    const double scale = std::hypot(a, b);
    const double tol = 1e-12 * std::max(1.0, scale);
    // Accepts only rotation, uniform scale and shift in the plane, stored by columns: the second
    // column must be (-b, a). A mirror image fails this. The negated comparison also catches a
    // scale that is not a number. The outputs are written only on success.
    if (!(scale > 0) || !std::isfinite(scale) || std::abs(Am[4] + b) > tol || std::abs(Am[5] - a) > tol ||
        Am[3] != 0 || Am[7] != 0 || Am[15] != 1 || !std::isfinite(Am[12]) || !std::isfinite(Am[13]))
        return false;
    aimScale = scale;
    aimRotation = std::atan2(b, a);
    return true;
}

// Expects a matrix that similarity() accepts. Stations still begin at the same value, but their
// spacing follows the scaled lengths.
TPlanCurve TPlanCurve::transformed(const double* Am) const {
    double scale = 1, rotation = 0;
    similarity(Am, scale, rotation);
    std::vector<TPlanElement> elements;
    // Lengths grow by the scale and curvatures shrink by it, so each turn is preserved: at scale
    // 2, length 100 with 0.01 becomes 200 with 0.005.
    for (const TPlanElement& e : m_elements)
        elements.push_back({Am[0] * e.x + Am[4] * e.y + Am[12], Am[1] * e.x + Am[5] * e.y + Am[13],
                            e.heading + rotation, e.length * scale, e.k0 / scale, e.k1 / scale});
    return TPlanCurve(std::move(elements), m_startStation);
}

double TProfileElement::height(double As) const {
    const double t = std::clamp(As - s0, 0.0, length);
    // Radius 0 marks a straight grade. With g0 = 0.02, radius -2000 and length 80, the height at t
    // = 40 is h0 + 0.8 - 0.4, and the slope has fallen to 0 there and to -0.02 at the end.
    return h0 + g0 * t + (radius != 0 ? t * t / (2 * radius) : 0.0);
}

double TProfileElement::slope(double As) const {
    const double t = std::clamp(As - s0, 0.0, length);
    return g0 + (radius != 0 ? t / radius : 0.0);
}

double TProfileElement::derive(double As, int32_t Ar) const {
    switch (Ar) {
    case 0:
        return height(As);
    case 1:
        return slope(As);
    case 2:
        return curvature();
    default:
        return 0.0;
    }
}

int32_t TProfileCurve::indexAt(double Astation) const {
    if (m_elements.empty())
        return -1;
    // Looks at the start of the next element, not at accumulated lengths, so elements must ascend
    // by s0. A station in a gap falls to the element before it, whose clamp holds the end height.
    for (int32_t i = 0; i + 1 < count(); ++i)
        if (Astation < m_elements[i + 1].s0)
            return i;
    return count() - 1;
}

double TProfileCurve::height(double Astation) const {
    const int32_t i = indexAt(Astation);
    return i < 0 ? 0.0 : m_elements[i].height(Astation);
}

double TProfileCurve::slope(double Astation) const {
    const int32_t i = indexAt(Astation);
    return i < 0 ? 0.0 : m_elements[i].slope(Astation);
}

double TProfileCurve::derive(double Astation, int32_t Ar) const {
    const int32_t i = indexAt(Astation);
    return i < 0 ? 0.0 : m_elements[i].derive(Astation, Ar);
}

std::vector<double> TProfileCurve::discretize(double Astart, double Aend, double Adeviation) const {
    std::vector<double> stations{Astart};
    for (const TProfileElement& e : m_elements) {
        const double a = std::max(Astart, e.s0), b = std::min(Aend, e.s0 + e.length);
        if (b <= a)
            continue;
        // A parabola strays from its chord by step^2 / 8|R| in the middle.
        const double steps =
            e.radius != 0 ? std::ceil((b - a) / std::sqrt(8 * std::abs(e.radius) * 0.99 * Adeviation)) : 1.0;
        // Radius 2000 and deviation 0.01 allow steps of about 12.6, so a parabola of length 80
        // takes 7.
        if (!appendSteps(stations, a, b, steps))
            return {};
    }
    if (stations.back() < Aend)
        stations.push_back(Aend);
    return stations;
}

int32_t TGradient::add(double Astation, double Aheight) {
    // The binary search needs the vertices in ascending order. An existing station only gets a new
    // height and keeps its tangent; an insertion shifts the indices of all later vertices.
    auto it = std::lower_bound(m_vertices.begin(), m_vertices.end(), Astation,
                               [](const TGradientVertex& Av, double As) { return Av.station < As; });
    if (it != m_vertices.end() && it->station == Astation)
        it->height = Aheight;
    else
        it = m_vertices.insert(it, TGradientVertex{Astation, Aheight, 0.0});
    return static_cast<int32_t>(it - m_vertices.begin());
}

void TGradient::sort() {
    // Stable, so vertices at the same station keep their relative order.
    std::stable_sort(
        m_vertices.begin(), m_vertices.end(),
        [](const TGradientVertex& Aa, const TGradientVertex& Ab) { return Aa.station < Ab.station; });
}

double TGradient::grade(int32_t Ai) const {
    const double ds = m_vertices[Ai + 1].station - m_vertices[Ai].station;
    // Coincident vertices count as level instead of dividing by zero. Ai + 1 must be a valid
    // index.
    return ds > 0 ? (m_vertices[Ai + 1].height - m_vertices[Ai].height) / ds : 0.0;
}

double TGradient::gradeChange(int32_t Ai) const {
    // Positive in a sag, negative on a crest; the end vertices have no second grade and give 0.
    return Ai > 0 && Ai + 1 < count() ? grade(Ai) - grade(Ai - 1) : 0.0;
}

// The factor by which the tangents at both ends of segment Ai must shrink to fit in it. Tangents
// 60 and 40 on a segment of 80 give 0.8; end vertices count as 0.
double TGradient::overlapScale(int32_t Ai) const {
    auto own = [&](int32_t Av) { return Av > 0 && Av + 1 < count() ? m_vertices[Av].tangent : 0.0; };
    const double sum = own(Ai) + own(Ai + 1);
    const double length = m_vertices[Ai + 1].station - m_vertices[Ai].station;
    return sum > length ? length / sum : 1.0;
}

double TGradient::usedTangent(int32_t Ai) const {
    if (Ai <= 0 || Ai + 1 >= count())
        return 0.0;
    // The curve is symmetric about its vertex, so the tighter of the two segments sets both
    // halves.
    return m_vertices[Ai].tangent * std::min(overlapScale(Ai - 1), overlapScale(Ai));
}

double TGradient::orientedRadius(int32_t Ai) const {
    const double dg = gradeChange(Ai);
    const double t = Ai > 0 && Ai + 1 < count() ? m_vertices[Ai].tangent : 0.0;
    // From t = R * dg / 2: tangent 40 between grades 0.02 and -0.02 gives -2000, a crest. It uses
    // the entered tangent, not the shortened one; 0 means no curve.
    return dg != 0 && t > 0 ? 2 * t / dg : 0.0;
}

double TGradient::vertexToParabola(int32_t Ai) const {
    const double r = orientedRadius(Ai);
    // The vertical distance at the vertex station: tangent 40 and radius -2000 give 1600 / 4000 =
    // 0.4.
    return r != 0 ? m_vertices[Ai].tangent * m_vertices[Ai].tangent / (2 * std::abs(r)) : 0.0;
}

TVertexCheck TGradient::check(int32_t Ai, const TGradientLimits& Al) const {
    TVertexCheck c;
    if (Ai < 0 || Ai >= count())
        return c;
    const double t = m_vertices[Ai].tangent;
    const bool inner = Ai > 0 && Ai + 1 < count();
    auto fits = [&](int32_t AsegmentStart) {
        // The exact comparison holds because overlapScale returns the literal 1.0 when nothing has
        // to shrink. A neighbour's long tangent can therefore fail this vertex too.
        return AsegmentStart < 0 || AsegmentStart + 1 >= count() || overlapScale(AsegmentStart) == 1.0;
    };
    // A curve at an end vertex has nowhere to go.
    c.left = inner ? fits(Ai - 1) : t == 0;
    c.right = inner ? fits(Ai) : t == 0;
    const double r = orientedRadius(Ai);
    if (!inner) {
        c.tangent = c.radius = t == 0;
    } else if (r == 0) {
        // Without a curve there is nothing to hold against the limits.
        c.tangent = c.radius = true;
    } else if (r > 0) {
        c.radius = r >= Al.minSagRadius && r <= Al.maxSagRadius;
        c.tangent = t >= Al.minSagTangent;
    } else {
        // Crest limits are positive magnitudes, so the negative radius is negated first.
        c.radius = -r >= Al.minCrestRadius && -r <= Al.maxCrestRadius;
        c.tangent = t >= Al.minCrestTangent;
    }
    c.element = c.left && c.right && c.tangent && c.radius;
    return c;
}

TProfileCurve TGradient::curve() const {
    std::vector<TProfileElement> elements;
    if (count() < 2)
        return TProfileCurve{};
    // Without a grade change no parabola is laid, which also keeps the radius below from dividing
    // by zero.
    auto used = [&](int32_t Ai) { return gradeChange(Ai) != 0 ? usedTangent(Ai) : 0.0; };
    for (int32_t i = 0; i + 1 < count(); ++i) {
        const TGradientVertex& a = m_vertices[i];
        const TGradientVertex& b = m_vertices[i + 1];
        const double g = grade(i), ta = used(i), tb = used(i + 1);
        const double length = (b.station - tb) - (a.station + ta);
        // Where two curves meet, no straight is left between them and none is added.
        if (length > 0)
            elements.push_back({a.station + ta, length, a.height + g * ta, g, 0.0});
        // The parabola reaches tb beyond b, where the next pass begins its straight. Its radius
        // comes from the shortened tangent, so it leaves exactly at the next grade even when
        // overlap makes it tighter than orientedRadius says.
        if (tb > 0)
            elements.push_back({b.station - tb, 2 * tb, b.height - g * tb, g, 2 * tb / gradeChange(i + 1)});
    }
    return TProfileCurve(std::move(elements));
}

} // namespace vx::morvex::route
