// The alignment kinds that stand by themselves: along a route axis, straights through
// points, along a gradient, 3-D points joined straight, a cubic B-spline, and a plan
// alignment joined with a height profile.

#include <algorithm>
#include <array>
#include <cmath>

#include "morvex/catalogue/alignments_services.h"
#include "morvex/catalogue/alignments_tags.h"
#include "morvex/catalogue/route_services.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/route/Alignment.h"

namespace vx::morvex {

namespace {

bool finitePoint(double Ax, double Ay) {
    return std::isfinite(Ax) && std::isfinite(Ay);
}

// Straights through the plan points; false when two follow each other at the same place.
bool straights(const std::vector<MvxPoint2>& Apoints, std::vector<route::TPlanElement>& aimElements) {
    // Writing the bound as i + 1 < size keeps an empty list from wrapping the unsigned count. With
    // no or one point the loop does not run, and the final test for elements answers false.
    for (size_t i = 0; i + 1 < Apoints.size(); ++i) {
        const double dx = Apoints[i + 1].x - Apoints[i].x, dy = Apoints[i + 1].y - Apoints[i].y;
        const double length = std::hypot(dx, dy);
        // Written as a negation so that a NaN length is refused along with zero. Later code
        // divides by these lengths.
        if (!(length > 0))
            return false;
        // Each straight starts at its first point and carries direction and length. From (0, 0) to
        // (3, 4) the length is 5 and the direction atan2(4, 3), about 0.927 rad.
        aimElements.push_back({Apoints[i].x, Apoints[i].y, std::atan2(dy, dx), length, 0, 0});
    }
    return !aimElements.empty();
}

// Keeps no geometry of its own: every answer is read through the axis at the time of the call, so
// a pointer from planCurve() should not be kept across a change of the source.
class TRoute2D : public TMvxAlignment {
public:
    TRoute2D() : TMvxAlignment(MVX_CLASS_TRoute2DAlignment) {}
    const route::TPlanCurve* planCurve() const override {
        const MvxRef achse = source("Achse");
        if (!achse)
            return nullptr;
        // The axis holds its curve object, so the curve lives as long as the axis.
        const MvxRef curve = achseCurve(achse);
        // An axis whose curve has no elements counts as having no plan, which makes hasPlan() and
        // valid() false as well.
        auto plan = planOf(curve);
        mvx_Release(curve);
        return plan && plan->m_curve.count() > 0 ? &plan->m_curve : nullptr;
    }
    bool hasPlan() const override { return planCurve(); }
    bool valid() const override { return hasPlan(); }
    // Both range ends dereference planCurve(), so valid() must hold before they are asked.
    double startStation() const override { return planCurve()->startStation(); }
    double endStation() const override { return planCurve()->endStation(); }
};

// Alignments that keep their own plan elements and, for spatial ones, straight grades.
class TOwnElements : public TMvxAlignment {
public:
    // One class serves three class tags. Aspatial is fixed at construction and decides whether
    // heights are ever answered, whatever m_profile holds.
    TOwnElements(int32_t AclassTag, bool Aspatial) : TMvxAlignment(AclassTag), m_spatial(Aspatial) {}
    const route::TPlanCurve* planCurve() const override { return m_curve.count() > 0 ? &m_curve : nullptr; }
    std::optional<route::TProfileCurve> profile() const override {
        return m_spatial && m_profile.count() > 0 ? std::optional(m_profile) : std::nullopt;
    }
    bool hasPlan() const override { return valid(); }
    bool hasHeight() const override { return m_spatial && valid(); }
    // An object fresh from its factory has no elements and is invalid until a create function
    // fills m_curve.
    bool valid() const override { return m_curve.count() > 0; }
    double startStation() const override { return m_curve.startStation(); }
    double endStation() const override { return m_curve.endStation(); }

    // Public because the create functions fill them after makeObject. For spatial kinds both must
    // cover the same stations, since the range is taken from m_curve alone.
    route::TPlanCurve m_curve;
    route::TProfileCurve m_profile;

private:
    bool m_spatial;
};

// Answers heights only; hasPlan() stays false as in the base class. The range runs from the first
// vertex to the last, hence the demand for two vertices in gradient().
class TGradienteKind : public TMvxAlignment {
public:
    TGradienteKind() : TMvxAlignment(MVX_CLASS_TGradienteAlignment) {}
    const route::TGradient* gradient() const override {
        auto g = gradientOf(source("Gradiente"));
        // The gradient object is held as a source, so it outlives the answer.
        return g && g->m_gradient.count() >= 2 ? &g->m_gradient : nullptr;
    }
    std::optional<route::TProfileCurve> profile() const override {
        const route::TGradient* g = gradient();
        return g ? std::optional(g->curve()) : std::nullopt;
    }
    bool hasHeight() const override { return gradient(); }
    bool valid() const override { return hasHeight(); }
    // Needs valid(), as gradient() is null without a source or with fewer than two vertices.
    double startStation() const override { return gradient()->vertices().front().station; }
    double endStation() const override { return gradient()->vertices().back().station; }
};

// A clamped uniform cubic B-spline x(u) over n control points, u from 0 to n - 3; its
// station is its length in plan, kept in a table of the length at eight steps per span.
class TBSpline : public TMvxAlignment {
public:
    // Table entry j * STEPS belongs to the knot u = j, which joints() relies on.
    static constexpr int32_t STEPS = 8;

    TBSpline() : TMvxAlignment(MVX_CLASS_TBBSplineAlignment) {}

    // Needs at least four points. Entry k of the table becomes the plan length from u = 0 to u =
    // k/8, so six control points give 3 spans, 24 steps and 25 entries. The points must be stored
    // first, because spans() and lengthBetween() read them.
    void setControl(std::vector<MvxPoint3> Acontrol, double AstartStation) {
        m_control = std::move(Acontrol);
        m_start = AstartStation;
        m_table.assign(1, 0.0);
        const double h = 1.0 / STEPS;
        for (int32_t k = 0; k < spans() * STEPS; ++k)
            m_table.push_back(m_table.back() + lengthBetween(k * h, (k + 1) * h));
    }
    bool hasPlan() const override { return valid(); }
    bool hasHeight() const override { return valid(); }
    bool valid() const override { return m_control.size() >= 4; }
    double startStation() const override { return m_start; }
    double endStation() const override { return m_start + m_table.back(); }
    // The stations of the knots, both ends included, as the third derivative can jump at the inner
    // ones. With six control points these are table entries 0, 8, 16 and 24.
    std::vector<double> joints() const override {
        std::vector<double> s;
        for (int32_t j = 0; j <= spans(); ++j)
            s.push_back(m_start + m_table[j * STEPS]);
        return s;
    }
    MvxPoint2 point(double As) const override {
        const MvxPoint3 p = at(parameter(As), 0);
        return {p.x, p.y};
    }
    MvxPoint2 derive(double As, int32_t Ar) const override {
        const MvxPoint3 d = byStation(As, Ar);
        return {d.x, d.y};
    }
    double height(double As) const override { return at(parameter(As), 0).z; }
    double deriveHeight(double As, int32_t Ar) const override { return byStation(As, Ar).z; }

private:
    // Four control points make one span and each further point adds one. The result is negative
    // while no points are set.
    int32_t spans() const { return static_cast<int32_t>(m_control.size()) - 3; }

    // Derivative of order Ar (0 to 3) by the parameter, from the non-zero basis functions
    // of the span that holds Au.
    MvxPoint3 at(double Au, int32_t Ar) const {
        const int32_t m = spans();
        const double u = std::clamp(Au, 0.0, static_cast<double>(m));
        // At u = m the truncated value would name a span past the last one, so it is held at m -
        // 1. The 3 skips the repeated knots at the start: with m = 3, u = 3 gives index 5, the
        // span from 2 to 3.
        const int32_t span = std::min(static_cast<int32_t>(u), m - 1) + 3;
        // Computes the clamped knots instead of storing them. With m = 3, indices 0 to 3 give 0, 4
        // gives 1, 5 gives 2, and 6 to 9 give 3.
        auto knot = [&](int32_t Ai) { return static_cast<double>(std::clamp(Ai - 3, 0, m)); };
        // Derivatives of the basis functions (Piegl and Tiller's algorithm for degree 3).
        double ndu[4][4], left[4], right[4], a[2][4], ders[4][4] = {};
        ndu[0][0] = 1;
        // Fills ndu with basis values on and above the diagonal and knot differences below it; the
        // derivative part needs both. Each difference spans at least the current knot interval,
        // whose length is 1, so the divisions never meet zero.
        for (int32_t j = 1; j <= 3; ++j) {
            left[j] = u - knot(span + 1 - j);
            right[j] = knot(span + j) - u;
            double saved = 0;
            for (int32_t r = 0; r < j; ++r) {
                ndu[j][r] = right[r + 1] + left[j - r];
                const double temp = ndu[r][j - 1] / ndu[j][r];
                ndu[r][j] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            ndu[j][j] = saved;
        }
        // The last column holds the four cubic values, which sum to 1. With a single span and u =
        // 0.5 they are 1/8, 3/8, 3/8 and 1/8.
        for (int32_t j = 0; j <= 3; ++j)
            ders[0][j] = ndu[j][3];
        // For each basis function, the rows of a hold the coefficients of the previous order and
        // of the current one. Swapping s1 and s2 reuses the two rows from order to order.
        for (int32_t r = 0; r <= 3; ++r) {
            int32_t s1 = 0, s2 = 1;
            a[0][0] = 1;
            for (int32_t k = 1; k <= Ar; ++k) {
                double d = 0;
                const int32_t rk = r - k, pk = 3 - k;
                if (r >= k) {
                    a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                    d = a[s2][0] * ndu[rk][pk];
                }
                // The limits keep the indices inside the triangle of ndu. For r = 0 and k = 2, j1
                // is 2 and j2 is 1, so the loop is skipped and only the closing term below
                // contributes.
                const int32_t j1 = rk >= -1 ? 1 : -rk, j2 = r - 1 <= pk ? k - 1 : 3 - r;
                for (int32_t j = j1; j <= j2; ++j) {
                    a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                    d += a[s2][j] * ndu[rk + j][pk];
                }
                if (r <= pk) {
                    a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                    d += a[s2][k] * ndu[r][pk];
                }
                ders[k][r] = d;
                std::swap(s1, s2);
            }
        }
        // The degree's factor left out above: 3 for order 1, and 6 for orders 2 and 3.
        double factor = 1;
        for (int32_t k = 1; k <= Ar; ++k)
            factor *= 3 - k + 1;
        MvxPoint3 p{0, 0, 0};
        for (int32_t j = 0; j <= 3; ++j) {
            // Only four control points influence a span. As span runs from 3 to the point count
            // less 1, the index stays within m_control.
            const MvxPoint3& c = m_control[span - 3 + j];
            const double w = Ar <= 3 ? ders[Ar][j] * factor : 0.0;
            p.x += w * c.x;
            p.y += w * c.y;
            p.z += w * c.z;
        }
        return p;
    }
    // Plan length gained per unit of the parameter. Height is left out because stations are
    // measured in plan.
    double speed(double Au) const {
        const MvxPoint3 d = at(Au, 1);
        return std::hypot(d.x, d.y);
    }
    double lengthBetween(double Aa, double Ab) const {
        // 8-point Gauss-Legendre on a step of an eighth of a span.
        static constexpr std::array<double, 4> X{0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                                 0.9602898564975363};
        static constexpr std::array<double, 4> W{0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                                 0.1012285362903763};
        // Each node is used on both sides of the midpoint, giving eight evaluations whose weights
        // sum to 2. A constant speed of 10 over an eighth of a span gives 20 * 1/16 = 1.25.
        const double m = (Aa + Ab) / 2, h = (Ab - Aa) / 2;
        double sum = 0;
        for (size_t i = 0; i < X.size(); ++i)
            sum += W[i] * (speed(m - h * X[i]) + speed(m + h * X[i]));
        return sum * h;
    }
    // The parameter at a station, by Newton steps from the table.
    double parameter(double As) const {
        // Stations outside the range are answered at the nearer end. The table needs two entries
        // or more, so setControl must have run.
        const double target = std::clamp(As - m_start, 0.0, m_table.back());
        // Picks the last entry not above the target. At the end station that would be the final
        // entry, which begins no step, so the index is held at the one before it.
        const auto k = std::clamp<ptrdiff_t>(std::upper_bound(m_table.begin(), m_table.end(), target) -
                                                 m_table.begin() - 1,
                                             0, std::ssize(m_table) - 2);
        const double h = 1.0 / STEPS, u0 = k * h, span = m_table[k + 1] - m_table[k];
        // The first guess interpolates linearly within the step; a step without length starts from
        // its beginning.
        double u = u0 + (span > 0 ? (target - m_table[k]) / span * h : 0.0);
        for (int32_t i = 0; i < 30; ++i) {
            // f is the length reached at u less the length wanted, and v is its derivative by u,
            // so u - f / v is the Newton step.
            const double f = m_table[k] + lengthBetween(u0, u) - target, v = speed(u);
            // Without speed there is nothing to divide by, as where control points coincide; the
            // current u is then the answer.
            if (v <= 0)
                break;
            // Staying in the table step keeps the integration on one polynomial piece and stops a
            // slow stretch from throwing u far away.
            const double next = std::clamp(u - f / v, u0, u0 + h);
            if (std::abs(next - u) <= 1e-15 * std::max(1.0, u)) {
                u = next;
                break;
            }
            u = next;
        }
        return u;
    }
    // Derivatives by the station: orders 1 and 2 by the chain rule, higher ones by central
    // differences of 1 mm.
    MvxPoint3 byStation(double As, int32_t Ar) const {
        if (Ar == 0) {
            const MvxPoint3 p = at(parameter(As), 0);
            return p;
        }
        // Each order above 2 differences the one below, recursively. Inside the range b - a is 2
        // mm; at an end one side is cut off and the difference becomes one-sided over 1 mm.
        if (Ar > 2) {
            const double h = 1e-3, a = std::max(As - h, startStation()), b = std::min(As + h, endStation());
            const MvxPoint3 p = byStation(a, Ar - 1), q = byStation(b, Ar - 1);
            return {(q.x - p.x) / (b - a), (q.y - p.y) / (b - a), (q.z - p.z) / (b - a)};
        }
        const double u = parameter(As);
        const MvxPoint3 d1 = at(u, 1), d2 = at(u, 2);
        const double v = std::hypot(d1.x, d1.y);
        // The direction is undefined where the plan speed vanishes, so zeros are returned instead
        // of dividing.
        if (!(v > 0))
            return {0, 0, 0};
        // A unit vector in plan, with z as the grade per plan length: d1 = (3, 4, 1) has v = 5 and
        // gives (0.6, 0.8, 0.2).
        if (Ar == 1)
            return {d1.x / v, d1.y / v, d1.z / v};
        // The change of the plan speed by the parameter. The second term below removes it, leaving
        // the bend: d1 = (2, 0) and d2 = (0, 4) give v = 2, dv = 0 and the second derivative (0,
        // 1).
        const double dv = (d1.x * d2.x + d1.y * d2.y) / v;
        auto second = [&](double Ad1, double Ad2) { return Ad2 / (v * v) - Ad1 * dv / (v * v * v); };
        return {second(d1.x, d2.x), second(d1.y, d2.y), second(d1.z, d2.z)};
    }

    std::vector<MvxPoint3> m_control;
    // Never decreasing and starting at 0. The initial single entry lets endStation() answer
    // m_start before any points are set.
    std::vector<double> m_table{0.0};
    double m_start = 0;
};

// A plan alignment joined with a height profile; each group answers from its part.
class TRoute3D : public TMvxAlignment {
public:
    TRoute3D() : TMvxAlignment(MVX_CLASS_TRoute3DAlignment) {}
    // Looked up anew on each call. A source that is set but has no plan at the moment counts as
    // absent; heights() does the same for heights.
    std::shared_ptr<TMvxAlignment> plan() const {
        auto a = alignmentOf(source("Horizontal"));
        return a && a->hasPlan() ? a : nullptr;
    }
    std::shared_ptr<TMvxAlignment> heights() const {
        auto a = alignmentOf(source("Vertical"));
        return a && a->hasHeight() ? a : nullptr;
    }
    bool hasPlan() const override { return plan() != nullptr; }
    bool hasHeight() const override { return heights() != nullptr; }
    bool valid() const override { return hasPlan() && hasHeight(); }
    // The plan decides the range whenever there is one, even if the heights cover other stations.
    // At least one part must be present.
    double startStation() const override {
        return plan() ? plan()->startStation() : heights()->startStation();
    }
    double endStation() const override { return plan() ? plan()->endStation() : heights()->endStation(); }
    MvxPoint2 point(double As) const override { return plan()->point(As); }
    MvxPoint2 derive(double As, int32_t Ar) const override { return plan()->derive(As, Ar); }
    double height(double As) const override {
        auto h = heights();
        // Heights are held constant beyond the vertical part. With a plan from 0 to 500 and
        // heights from 100 to 300, station 50 gets the height at 100 and station 400 the height at
        // 300.
        return h->height(h->clamp(As));
    }
    double deriveHeight(double As, int32_t Ar) const override {
        auto h = heights();
        return h->deriveHeight(h->clamp(As), Ar);
    }
    // The parts are held as sources, so what they hand out outlives the answer.
    const route::TPlanCurve* planCurve() const override {
        auto p = plan();
        return p ? p->planCurve() : nullptr;
    }
    std::optional<route::TProfileCurve> profile() const override {
        auto h = heights();
        return h ? h->profile() : std::nullopt;
    }
    const route::TGradient* gradient() const override {
        auto h = heights();
        return h ? h->gradient() : nullptr;
    }
    std::vector<double> joints() const override {
        std::vector<double> s = TMvxAlignment::joints();
        // Adds the joints of whichever parts are present, strictly inside the range, since a
        // vertical part may reach beyond the plan.
        for (const auto& part : {plan(), heights()})
            if (part)
                for (double station : part->joints())
                    if (station > startStation() && station < endStation())
                        s.push_back(station);
        // Both parts and the base can name the same station, and unique only drops equal
        // neighbours, so sorting comes first. Stations that differ by rounding both remain.
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;
    }
};

} // namespace

std::shared_ptr<TMvxGenericObject> makeRoute2DAlignment() {
    return std::make_shared<TRoute2D>();
}

std::shared_ptr<TMvxGenericObject> makePolyline2DAlignment() {
    return std::make_shared<TOwnElements>(MVX_CLASS_TPolyline2DAlignment, false);
}

std::shared_ptr<TMvxGenericObject> makeGradienteAlignment() {
    return std::make_shared<TGradienteKind>();
}

std::shared_ptr<TMvxGenericObject> makeDiscreteAlignment() {
    return std::make_shared<TOwnElements>(MVX_CLASS_TDiscreteAlignment, true);
}

std::shared_ptr<TMvxGenericObject> makeProjectedPolyline2DAlignment() {
    return std::make_shared<TOwnElements>(MVX_CLASS_TProjectedPolyline2DAlignment, true);
}

std::shared_ptr<TMvxGenericObject> makeBBSplineAlignment() {
    return std::make_shared<TBSpline>();
}

std::shared_ptr<TMvxGenericObject> makeRoute3DAlignment() {
    return std::make_shared<TRoute3D>();
}

MvxRef route2DAchse(MvxRef Aself) {
    return sourceOf(Aself, "Achse");
}

// The slot name must match the one route2DAchse and TRoute2D::planCurve read; a different spelling
// would leave the alignment without a plan.
void route2DSetAchse(MvxRef Aself, MvxRef AnewAchse) {
    setSourceOf(Aself, "Achse", AnewAchse, MVX_CLASS_TAchse);
}

MvxRef gradienteAlignmentGradient(MvxRef Aself) {
    return sourceOf(Aself, "Gradiente");
}

void gradienteAlignmentSetGradient(MvxRef Aself, MvxRef AnewGradientePolyline) {
    setSourceOf(Aself, "Gradiente", AnewGradientePolyline, MVX_CLASS_TGradientePolyline);
}

MvxRef route3DHorizontal(MvxRef Aself) {
    return sourceOf(Aself, "Horizontal");
}

// The tag admits any object that acts as a horizontal alignment, not one kind alone.
// TRoute3D::plan() still asks it for a plan on each use.
void route3DSetHorizontal(MvxRef Aself, MvxRef AnewOptHorizontal) {
    setSourceOf(Aself, "Horizontal", AnewOptHorizontal, MVX_CLASS_TIHorizontalAlignment);
}

MvxRef route3DVertical(MvxRef Aself) {
    return sourceOf(Aself, "Vertical");
}

void route3DSetVertical(MvxRef Aself, MvxRef AnewOptVertical) {
    setSourceOf(Aself, "Vertical", AnewOptVertical, MVX_CLASS_TIVerticalAlignment);
}

} // namespace vx::morvex

extern "C" {

using namespace vx::morvex;

MvxRef mvx_Polyline2DAlignment_Create(const MvxPoint2* Apoints, int32_t Acount, double AstartStation) {
    // Checked before the copy below, which needs a real array and a count that is not negative.
    if (!Apoints || Acount < 2 || !std::isfinite(AstartStation))
        return 0;
    std::vector<MvxPoint2> points(Apoints, Apoints + Acount);
    std::vector<route::TPlanElement> elements;
    if (!std::all_of(points.begin(), points.end(),
                     [](const MvxPoint2& Ap) { return finitePoint(Ap.x, Ap.y); }) ||
        !straights(points, elements))
        return 0;
    // Made only after all input has passed, so a refused call leaves no object behind to release.
    const MvxRef ref = makeObject(MVX_CLASS_TPolyline2DAlignment);
    // The cast relies on makeObject giving a TOwnElements for this tag, as makePolyline2DAlignment
    // builds.
    std::dynamic_pointer_cast<TOwnElements>(genericOf(ref))->m_curve =
        route::TPlanCurve(std::move(elements), AstartStation);
    return ref;
}

MvxRef mvx_DiscreteAlignment_Create(int32_t AclassTag, const MvxPoint3* Apoints, int32_t Acount,
                                    double AstartStation) {
    if ((AclassTag != MVX_CLASS_TDiscreteAlignment && AclassTag != MVX_CLASS_TProjectedPolyline2DAlignment) ||
        !Apoints || Acount < 2 || !std::isfinite(AstartStation))
        return 0;
    std::vector<MvxPoint2> plan;
    for (int32_t i = 0; i < Acount; ++i) {
        if (!finitePoint(Apoints[i].x, Apoints[i].y) || !std::isfinite(Apoints[i].z))
            return 0;
        plan.push_back({Apoints[i].x, Apoints[i].y});
    }
    std::vector<route::TPlanElement> elements;
    if (!straights(plan, elements))
        return 0;
    // Straight grades from point to point over the plan's stations.
    std::vector<route::TProfileElement> grades;
    // Adds up the plan lengths so that each grade starts at the station of its plan element.
    double station = AstartStation;
    for (size_t i = 0; i < elements.size(); ++i) {
        const double length = elements[i].length;
        // The slope is height per plan length, which straights() has made sure is above zero. From
        // (0, 0, 10) to (30, 40, 15) at station 100 the grade has length 50 and slope 0.1, and the
        // next one starts at 150.
        grades.push_back({station, length, Apoints[i].z, (Apoints[i + 1].z - Apoints[i].z) / length, 0});
        station += length;
    }
    const MvxRef ref = makeObject(AclassTag);
    auto self = std::dynamic_pointer_cast<TOwnElements>(genericOf(ref));
    self->m_curve = route::TPlanCurve(std::move(elements), AstartStation);
    self->m_profile = route::TProfileCurve(std::move(grades));
    return ref;
}

MvxRef mvx_BBSplineAlignment_Create(const MvxPoint3* Acontrol, int32_t Acount, double AstartStation) {
    // Four points are the least that form one cubic span. Repeated points are accepted here,
    // unlike in the polylines.
    if (!Acontrol || Acount < 4 || !std::isfinite(AstartStation))
        return 0;
    std::vector<MvxPoint3> control(Acontrol, Acontrol + Acount);
    if (!std::all_of(control.begin(), control.end(),
                     [](const MvxPoint3& Ap) { return finitePoint(Ap.x, Ap.y) && std::isfinite(Ap.z); }))
        return 0;
    const MvxRef ref = makeObject(MVX_CLASS_TBBSplineAlignment);
    // Integrates the whole curve at once, with 64 speed evaluations per span, so later station
    // lookups only search the table and refine within one step.
    std::dynamic_pointer_cast<TBSpline>(genericOf(ref))->setControl(std::move(control), AstartStation);
    return ref;
}

} // extern "C"
