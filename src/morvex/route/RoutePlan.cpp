// Horizontal elements and curves of a route axis. An element object is a curve of one
// element from its own start station, so elements and curves answer through the same
// geometry; the class tag says which kind the object was made as.

#include <algorithm>
#include <cmath>

#include "morvex/Values.h"
#include "morvex/catalogue/route_services.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/catalogue/transformers_services.h"
#include "morvex/route/Route.h"
#include "morvex/transformers/Transformers.h"

namespace vx::morvex {

namespace {

// A list of stations that must stay ascending, because the interval and overlap queries search it
// by bisection.
class TMvxDiscretization : public TMvxGenericObject {
public:
    TMvxDiscretization() : TMvxGenericObject(MVX_CLASS_TStationDiscretization) {}
    std::vector<double> m_stations;
};

std::shared_ptr<TMvxDiscretization> discretizationOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxDiscretization>(genericOf(Aref));
}

// A null slot means the caller does not want the point; testing it first avoids creating a handle
// that nobody would hold.
void putPoint(MvxRef* Aslot, const MvxPoint2& Ap) {
    if (Aslot)
        replaceSlot(Aslot, mvx_Point2_Create(Ap.x, Ap.y));
}

// Derivatives leave as vectors whatever their order, so order 0 delivers the position in the form
// of a vector.
void putVector(MvxRef* Aslot, const MvxPoint2& Ap) {
    if (Aslot)
        replaceSlot(Aslot, mvx_Vector2_Create(Ap.x, Ap.y));
}

// The station of a parameter on the object's own start station.
double stationOf(const route::TPlanCurve& Acurve, double Au) {
    return Acurve.startStation() + Au;
}

// Each number must be finite and the length above 0. A curvature of 0 is allowed at either end, as
// on a straight.
bool validElement(const MvxPlanElement& Ae) {
    return std::isfinite(Ae.x) && std::isfinite(Ae.y) && std::isfinite(Ae.heading) &&
           std::isfinite(Ae.length) && std::isfinite(Ae.k0) && std::isfinite(Ae.k1) && Ae.length > 0;
}

// The radius keeps the sign of the curvature, so -0.01 gives -100, a right turn. A straight has no
// finite radius and answers 0.
double radiusOf(double Ak) {
    return Ak != 0 ? 1.0 / Ak : 0.0;
}

// Runs Af on the curve behind a handle, or returns the zero value of Af's result type when the
// handle is no plan, the curve is empty or the number is not finite. The return type is spelled
// out so that the empty braces know what to build. Callers without a station pass 0 just to
// satisfy the finite test.
template <class F>
auto withPlan(MvxRef Aself, double Astation, F&& Af)
    -> decltype(Af(std::declval<const route::TPlanCurve&>())) {
    auto self = planOf(Aself);
    if (!self || !std::isfinite(Astation) || self->m_curve.count() == 0)
        return {};
    return Af(self->m_curve);
}

} // namespace

// The pointer leads into the object itself, so it is usable only as long as that object lives.
// Whoever fills the list through it has to keep the stations ascending.
std::vector<double>* discretizationStations(MvxRef Aref) {
    auto list = discretizationOf(Aref);
    return list ? &list->m_stations : nullptr;
}

std::shared_ptr<TMvxPlan> planOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxPlan>(genericOf(Aref));
}

// Makes the object for a curve and picks its class. Aelement asks for an element class, which is
// given only to a curve of exactly one element; otherwise the object becomes a TCurve2D.
MvxRef newPlan(route::TPlanCurve Acurve, bool Aelement) {
    int32_t tag = MVX_CLASS_TCurve2D;
    if (Aelement && Acurve.count() == 1) {
        // The table follows the order of the type codes, which start at PLAN_LINE = 1: a clothoid
        // has code 3 and takes entry 2. A new element type needs its entry at the matching place.
        static constexpr int32_t TAGS[] = {MVX_CLASS_TRouteLine2D, MVX_CLASS_TRouteCircularArc,
                                           MVX_CLASS_TRouteTransition2D};
        tag = TAGS[Acurve.elements()[0].type() - route::PLAN_LINE];
    }
    const MvxRef ref = makeObject(tag);
    if (auto plan = planOf(ref))
        plan->m_curve = std::move(Acurve);
    return ref;
}

// Copies the sixteen matrix values out and returns whether there were any. On false aimMatrix16 is
// left as it was, so callers must not read it then.
bool transformerMatrix(MvxRef Atransformer, double* aimMatrix16) {
    MvxRef slot = 0;
    const bool found = Atransformer && transformerMatrixToTarget(Atransformer, &slot) != 0;
    const double* m = mvx_Matrix_Read(slot);
    if (found && m)
        std::copy(m, m + 16, aimMatrix16);
    // The release has to follow the copy, because m points to data belonging to the matrix in
    // slot.
    mvx_Release(slot);
    return found && m;
}

// Moves a station from one curve to another by way of its point: evaluate on the old curve,
// transform if Aopt is given, then take the nearest foot on the new one. If the old line starts at
// x = 0 and the new one at x = 10 on the same axis, both from station 0, station 40 becomes 30.
// Astation changes only on success.
bool carryStation(const route::TPlanCurve& Aold, const route::TPlanCurve& Anew, MvxRef Aopt,
                  double& Astation) {
    const MvxPoint2 p = Aold.point(Astation);
    // The transformer works on triples, so the plan point gets a height of 0, and only x and y are
    // used afterwards.
    double xyz[3] = {p.x, p.y, 0.0};
    if (Aopt)
        transformPoints(Aopt, 1, xyz);
    route::TFoot foot;
    if (!Anew.project({xyz[0], xyz[1]}, false, foot))
        return false;
    Astation = foot.station;
    return true;
}

std::shared_ptr<TMvxGenericObject> makeStationDiscretization() {
    return std::make_shared<TMvxDiscretization>();
}

int32_t discretizationNumStations(MvxRef Aself) {
    auto self = discretizationOf(Aself);
    return self ? static_cast<int32_t>(self->m_stations.size()) : 0;
}

// An index outside the list gives 0.0, which can also be a real station; discretizationNumStations
// gives the valid range.
double discretizationStationAt(MvxRef Aself, int32_t Aindex) {
    auto self = discretizationOf(Aself);
    return self && Aindex >= 0 && Aindex < static_cast<int32_t>(self->m_stations.size())
               ? self->m_stations[Aindex]
               : 0.0;
}

// Returns i such that the station lies between entries i and i + 1, or -1 outside the list or with
// fewer than two stations.
int32_t discretizationFindInterval(MvxRef Aself, double Astation) {
    auto self = discretizationOf(Aself);
    if (!self || self->m_stations.size() < 2 || !std::isfinite(Astation))
        return -1;
    const std::vector<double>& s = self->m_stations;
    if (Astation < s.front() || Astation > s.back())
        return -1;
    // An inner station belongs to the interval it starts: in {0, 10, 20}, 10 gives 1. The last
    // station starts none, so 20 would give 2 and is held back to 1 by the minimum below.
    const auto i = std::upper_bound(s.begin(), s.end(), Astation) - s.begin() - 1;
    return static_cast<int32_t>(std::min<ptrdiff_t>(i, std::ssize(s) - 2));
}

// Finds the entries that enclose a range. In {0, 10, 20, 30} the range 12 to 18 gives the indices
// 1 and 2. Without overlap both are -1 and the result is 0.
int32_t discretizationOverlap(MvxRef Aself, int32_t* startIndex, int32_t* endIndex, double AstartStation,
                              double AendStation) {
    auto self = discretizationOf(Aself);
    int32_t first = -1, last = -1;
    if (self && !self->m_stations.empty() && std::isfinite(AstartStation) && std::isfinite(AendStation)) {
        const std::vector<double>& s = self->m_stations;
        // The two ends may come in either order.
        const double a = std::min(AstartStation, AendStation), b = std::max(AstartStation, AendStation);
        if (b >= s.front() && a <= s.back()) {
            // The last entry not above the range's start. A range that begins before the list
            // would give -1, hence the lower limit of 0; the end index is limited to the last
            // entry in the same way.
            first = static_cast<int32_t>(
                std::max<ptrdiff_t>(std::upper_bound(s.begin(), s.end(), a) - s.begin() - 1, 0));
            last = static_cast<int32_t>(
                std::min<ptrdiff_t>(std::lower_bound(s.begin(), s.end(), b) - s.begin(), std::ssize(s) - 1));
        }
    }
    if (startIndex)
        *startIndex = first;
    if (endIndex)
        *endIndex = last;
    return first >= 0 ? 1 : 0;
}

// Splits each interval into as many equal parts as fit without a part falling below AminStepSize.
// The existing stations all stay.
void discretizationRefineByMinStep(MvxRef Aself, double AminStepSize) {
    auto self = discretizationOf(Aself);
    if (!self || !(AminStepSize > 0) || !std::isfinite(AminStepSize))
        return;
    std::vector<double> refined;
    const std::vector<double>& s = self->m_stations;
    for (size_t i = 0; i < s.size(); ++i) {
        refined.push_back(s[i]);
        if (i + 1 == s.size())
            break;
        // Rounding down keeps the parts at or above the minimum: a gap of 10 with a minimum of 3
        // gives 3 parts of 3.33, and a gap of 5 gives 1 part, so nothing is inserted.
        const double steps = std::floor((s[i + 1] - s[i]) / AminStepSize);
        // Bounds the memory that a tiny step could demand. The new list is still local here, so
        // returning leaves the object's stations unchanged.
        if (steps > 1e7)
            return;
        for (double k = 1; k < steps; ++k)
            refined.push_back(s[i] + (s[i + 1] - s[i]) * k / steps);
    }
    // Replaced only after the loop, since s refers to this very list while it is being read.
    self->m_stations = std::move(refined);
}

// The makers set only the class tag; newPlan puts the curve in after the object has been made.
std::shared_ptr<TMvxGenericObject> makeRouteElement2D() {
    return std::make_shared<TMvxPlan>(MVX_CLASS_TRouteElement2D);
}

std::shared_ptr<TMvxGenericObject> makeRouteLine2D() {
    return std::make_shared<TMvxPlan>(MVX_CLASS_TRouteLine2D);
}

std::shared_ptr<TMvxGenericObject> makeRouteCircularArc() {
    return std::make_shared<TMvxPlan>(MVX_CLASS_TRouteCircularArc);
}

std::shared_ptr<TMvxGenericObject> makeRouteTransition2D() {
    return std::make_shared<TMvxPlan>(MVX_CLASS_TRouteTransition2D);
}

std::shared_ptr<TMvxGenericObject> makeCurve2D() {
    return std::make_shared<TMvxPlan>(MVX_CLASS_TCurve2D);
}

int32_t planElementType(MvxRef Aself) {
    auto self = planOf(Aself);
    if (!self || self->m_curve.count() == 0)
        return 0;
    // The tag decides, not the element count: a TCurve2D with a single arc still answers
    // PLAN_CURVE, while an element object answers the type that its curvatures give.
    return self->classTag() == MVX_CLASS_TCurve2D ? route::PLAN_CURVE : self->m_curve.elements()[0].type();
}

// A parameter counts from the object's own start, so 25 on a plan that starts at station 100 is
// evaluated at station 125.
void planEvaluateParameter(MvxRef Aself, MvxRef* aimPoint, double Au) {
    putPoint(aimPoint, withPlan(Aself, Au, [&](const auto& Ac) { return Ac.point(stationOf(Ac, Au)); }));
}

void planDeriveParameter(MvxRef Aself, MvxRef* aim, double Au, uint8_t Ar) {
    putVector(aim, withPlan(Aself, Au, [&](const auto& Ac) { return Ac.derive(stationOf(Ac, Au), Ar); }));
}

void planEvaluateStation(MvxRef Aself, MvxRef* aim, double A_s) {
    putPoint(aim, withPlan(Aself, A_s, [&](const auto& Ac) { return Ac.point(A_s); }));
}

void planDeriveStation(MvxRef Aself, MvxRef* aim, double A_s, uint8_t Ar) {
    putVector(aim, withPlan(Aself, A_s, [&](const auto& Ac) { return Ac.derive(A_s, Ar); }));
}

void planStartPosition(MvxRef Aself, MvxRef* aimStart) {
    putPoint(aimStart, withPlan(Aself, 0, [](const auto& Ac) { return Ac.point(Ac.startStation()); }));
}

void planEndPosition(MvxRef Aself, MvxRef* aimEnd) {
    putPoint(aimEnd, withPlan(Aself, 0, [](const auto& Ac) { return Ac.point(Ac.endStation()); }));
}

double planStartRadius(MvxRef Aself) {
    return withPlan(Aself, 0, [](const auto& Ac) { return radiusOf(Ac.curvature(Ac.startStation())); });
}

double planEndRadius(MvxRef Aself) {
    return withPlan(Aself, 0, [](const auto& Ac) { return radiusOf(Ac.curvature(Ac.endStation())); });
}

double planStartStation(MvxRef Aself) {
    return withPlan(Aself, 0, [](const auto& Ac) { return Ac.startStation(); });
}

double planEndStation(MvxRef Aself) {
    return withPlan(Aself, 0, [](const auto& Ac) { return Ac.endStation(); });
}

double planStationLength(MvxRef Aself) {
    return withPlan(Aself, 0, [](const auto& Ac) { return Ac.length(); });
}

// The result never leaves the plan: from station 100 over a length of 50, the parameter 70 gives
// 150.
double planParameterToStation(MvxRef Aself, double Au) {
    return withPlan(Aself, Au, [&](const auto& Ac) { return Ac.clamp(stationOf(Ac, Au)); });
}

// The station is clamped before the start is taken off, so the parameter lies between 0 and the
// plan's length.
double planStationToParameter(MvxRef Aself, double A_s) {
    return withPlan(Aself, A_s, [&](const auto& Ac) { return Ac.clamp(A_s) - Ac.startStation(); });
}

double planCurvatureParameter(MvxRef Aself, double Aparameter) {
    return withPlan(Aself, Aparameter,
                    [&](const auto& Ac) { return Ac.curvature(stationOf(Ac, Aparameter)); });
}

double planCurvatureStation(MvxRef Aself, double Astation) {
    return withPlan(Aself, Astation, [&](const auto& Ac) { return Ac.curvature(Astation); });
}

// A box handle is returned in every case; without a usable plan it is filled from a zero box.
MvxRef planBox(MvxRef Aself) {
    const MvxBox2 box = withPlan(Aself, 0, [](const auto& Ac) { return Ac.box(); });
    const MvxRef handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &box);
    return handle;
}

double planTangentAngle(MvxRef Aself, double Aparameter) {
    return withPlan(Aself, Aparameter,
                    [&](const auto& Ac) { return Ac.headingAt(stationOf(Ac, Aparameter)); });
}

// Returns 0 unless the transformer yields a similarity. The class is carried over, so an element
// comes back as an element and a curve as a curve.
MvxRef planTransformed(MvxRef Aself, MvxRef Atransformer) {
    auto self = planOf(Aself);
    double m[16], scale, rotation;
    // The order of the tests matters: m is filled only once transformerMatrix has succeeded, and
    // similarity reads it next. Its scale and rotation are not needed here.
    if (!self || !transformerMatrix(Atransformer, m) || !route::TPlanCurve::similarity(m, scale, rotation))
        return 0;
    return newPlan(self->m_curve.transformed(m), self->classTag() != MVX_CLASS_TCurve2D);
}

// aimTValue receives the signed offset from the plan, positive to the left, and aimStation the
// station of the foot.
int32_t planProject(MvxRef Aself, double* aimTValue, double* aimStation, MvxRef Apoint, int32_t Aorthogonal) {
    route::TFoot foot;
    const MvxPoint2* p = mvx_Point2_Read(Apoint);
    auto self = planOf(Aself);
    const bool found = self && p && std::isfinite(p->x) && std::isfinite(p->y) &&
                       self->m_curve.project(*p, Aorthogonal != 0, foot);
    // Clears whatever an unsuccessful projection may have left in foot, so both outputs are 0 on
    // failure.
    if (!found)
        foot = {};
    if (aimTValue)
        *aimTValue = foot.offset;
    if (aimStation)
        *aimStation = foot.station;
    return found ? 1 : 0;
}

double arcRadius(MvxRef Aself) {
    return planStartRadius(Aself);
}

// Goes from the start point along the left normal by the signed radius. From (0, 0) with heading
// 0, a curvature of 0.01 puts the centre at (0, 100) and -0.01 at (0, -100). With no curvature the
// radius is 0 and the start point itself comes back.
MvxRef arcCenter(MvxRef Aself) {
    const MvxPoint2 c = withPlan(Aself, 0, [](const auto& Ac) {
        const route::TPlanElement& e = Ac.elements()[0];
        const double r = radiusOf(e.k0);
        return MvxPoint2{e.x - r * std::sin(e.heading), e.y + r * std::cos(e.heading)};
    });
    return mvx_Point2_Create(c.x, c.y);
}

double clothoidParameter(MvxRef Aself) {
    return withPlan(Aself, 0, [](const auto& Ac) {
        const route::TPlanElement& e = Ac.elements()[0];
        // The square root of length over curvature change: 100 long from 0 to 0.01 gives 100.
        // Equal curvatures would divide by zero and answer 0 instead.
        return e.k1 != e.k0 ? std::sqrt(e.length / std::abs(e.k1 - e.k0)) : 0.0;
    });
}

int32_t curveNumElements(MvxRef Aself) {
    auto self = planOf(Aself);
    return self ? self->m_curve.count() : 0;
}

// The element keeps its place on the curve: with lengths 50 and 30 from station 100, element 1
// becomes an object running from 150 to 180.
MvxRef curveElementAt(MvxRef Aself, int32_t Aindex) {
    auto self = planOf(Aself);
    if (!self || Aindex < 0 || Aindex >= self->m_curve.count())
        return 0;
    return newPlan(
        route::TPlanCurve({self->m_curve.elements()[Aindex]}, self->m_curve.startStationAt(Aindex)), true);
}

// An index outside the curve sets both stations to 0.
void curveElementRange(MvxRef Aself, double* aimStartStation, double* aimEndStation, int32_t Aindex) {
    auto self = planOf(Aself);
    const bool inside = self && Aindex >= 0 && Aindex < self->m_curve.count();
    if (aimStartStation)
        *aimStartStation = inside ? self->m_curve.startStationAt(Aindex) : 0.0;
    if (aimEndStation)
        *aimEndStation = inside ? self->m_curve.endStationAt(Aindex) : 0.0;
}

// The range must be in ascending order and touch the curve; parts beyond the ends are clamped by
// indexAt. Since a boundary belongs to the following element, the range 10 to 50 over elements 0
// to 50 and 50 to 80 gives the indices 0 and 1.
int32_t curveElementsInRange(MvxRef Aself, int32_t* aimStartIndex, int32_t* aimEndIndex, double AstartStation,
                             double AendStation) {
    auto self = planOf(Aself);
    const bool found = self && self->m_curve.count() > 0 && std::isfinite(AstartStation) &&
                       std::isfinite(AendStation) && AstartStation <= AendStation &&
                       AendStation >= self->m_curve.startStation() &&
                       AstartStation <= self->m_curve.endStation();
    if (aimStartIndex)
        *aimStartIndex = found ? self->m_curve.indexAt(AstartStation) : -1;
    if (aimEndIndex)
        *aimEndIndex = found ? self->m_curve.indexAt(AendStation) : -1;
    return found ? 1 : 0;
}

double curveStartStationAt(MvxRef Aself, int32_t AelementIndex) {
    double start = 0, end = 0;
    curveElementRange(Aself, &start, &end, AelementIndex);
    return start;
}

double curveEndStationAt(MvxRef Aself, int32_t AelementIndex) {
    double start = 0, end = 0;
    curveElementRange(Aself, &start, &end, AelementIndex);
    return end;
}

// Stations beyond the ends are clamped, so they answer the first or last element. -1 means an
// empty curve, another kind of object or a station that is not finite.
int32_t curveIndexAtStation(MvxRef Aself, double Astation) {
    auto self = planOf(Aself);
    return self && std::isfinite(Astation) ? self->m_curve.indexAt(Astation) : -1;
}

MvxRef curveDiscretize(MvxRef Aself, double AstartStation, double AendStation, double AsiteDeviation) {
    auto self = planOf(Aself);
    if (!self || self->m_curve.count() == 0 || !std::isfinite(AstartStation) || !std::isfinite(AendStation) ||
        !(AsiteDeviation > 0) || !std::isfinite(AsiteDeviation))
        return 0;
    const double start = self->m_curve.clamp(AstartStation), end = self->m_curve.clamp(AendStation);
    // A range wholly outside collapses when clamped: on a curve from 0 to 80, the range 90 to 120
    // becomes 80 to 80 and gives no object. A reversed range is refused here too.
    if (!(start < end))
        return 0;
    std::vector<double> stations = self->m_curve.discretize(start, end, AsiteDeviation);
    if (stations.empty())
        return 0;
    const MvxRef ref = makeObject(MVX_CLASS_TStationDiscretization);
    if (auto list = discretizationOf(ref))
        list->m_stations = std::move(stations);
    return ref;
}

int32_t curveDrawSide(MvxRef Aself, int32_t AelementIndex) {
    auto self = planOf(Aself);
    if (!self || AelementIndex < 0 || AelementIndex >= self->m_curve.count())
        return 0;
    const route::TPlanElement& e = self->m_curve.elements()[AelementIndex];
    // Returns 1 for a right turn and 0 for a left turn or a straight. The middle is sampled
    // because a clothoid may start straight: from 0 to -0.01 it has -0.005 there and gives 1.
    return e.curvature(e.length / 2) < 0 ? 1 : 0;
}

} // namespace vx::morvex

extern "C" {

// Makes an element object whose class follows from the two curvatures. Returns 0 when the element
// is null or not valid, or the station is not finite.
MvxRef mvx_RouteElement2D_Create(const MvxPlanElement* Aelement, double AstartStation) {
    if (!Aelement || !vx::morvex::validElement(*Aelement) || !std::isfinite(AstartStation))
        return 0;
    const MvxPlanElement& e = *Aelement;
    return vx::morvex::newPlan(
        vx::morvex::route::TPlanCurve({{e.x, e.y, e.heading, e.length, e.k0, e.k1}}, AstartStation), true);
}

MvxRef mvx_Curve2D_Create(const MvxPlanElement* Aelements, int32_t Acount, double AstartStation) {
    if (!Aelements || Acount <= 0 || !std::isfinite(AstartStation))
        return 0;
    std::vector<vx::morvex::route::TPlanElement> elements;
    for (int32_t i = 0; i < Acount; ++i) {
        const MvxPlanElement& e = Aelements[i];
        // One bad element refuses the whole curve. No object has been made at this point, so there
        // is nothing to release.
        if (!vx::morvex::validElement(e))
            return 0;
        elements.push_back({e.x, e.y, e.heading, e.length, e.k0, e.k1});
    }
    // Passing false keeps even a one-element list a TCurve2D.
    return vx::morvex::newPlan(vx::morvex::route::TPlanCurve(std::move(elements), AstartStation), false);
}

} // extern "C"
