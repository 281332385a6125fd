// What every alignment answers, worked out from its kind's plan and heights, the change
// event that alignments pass on to those built on them, and the services of the four
// groups of alignment operations.

#include "morvex/route/Alignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include "morvex/Values.h"
#include "morvex/catalogue/alignments_services.h"
#include "morvex/catalogue/alignments_tags.h"
#include "morvex/catalogue/route_tags.h"

namespace vx::morvex {

namespace {

// Infinity serves as the starting value of the searches for a least or greatest value, and as the
// open ends of a change that touches the whole alignment.
constexpr double INF = std::numeric_limits<double>::infinity();
// The most stations a discretization may take.
constexpr size_t MAX_STATIONS = 10'000'000;
// Samples of a stretch between joints where extremes, feet and deviations are looked for.
constexpr int32_t SAMPLES = 16;

// The argument object of the AlignmentChanged event. TMvxAlignment::changed fills m_change, and
// alignmentChangeUpdateStation and alignmentChangeSegmentChanged read it back for the program.
class TMvxAlignmentChange : public TMvxGenericObject {
public:
    TMvxAlignmentChange() : TMvxGenericObject(MVX_CLASS_TIAlignmentChanged) {}
    TRouteChange m_change;
};

// Guards g_watchers. It is a plain mutex, so it must be released before TMvxAlignment::changed is
// called, because that leads back into routeObjectChanged, which locks it again.
std::mutex g_watchLock;
// The alignments built on each source object.
std::multimap<MvxRef, std::weak_ptr<TMvxAlignment>> g_watchers;
// Changes passed on within changes; a cycle of alignments stops here.
thread_local int32_t g_changeDepth = 0;

// The 8-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<double, 4> GL_X{0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                     0.9602898564975363};
// Weight i belongs to node i of GL_X and serves both +x and -x. The four weights sum to 1, so both
// sides together give 2, the length of [-1, 1]. Keep the two arrays in the same order.
constexpr std::array<double, 4> GL_W{0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                     0.1012285362903763};

// Maps the rule from [-1, 1] to [Aa, Ab] through the middle m and the half width h. A constant 1
// on [0, 10] gives h = 5 and sum = 2, hence 10. The rule is exact for polynomials up to degree 15,
// so smooth stretches need little halving in integrate.
template <class F>
double gauss(F&& Af, double Aa, double Ab) {
    const double m = (Aa + Ab) / 2, h = (Ab - Aa) / 2;
    double sum = 0;
    for (size_t i = 0; i < GL_X.size(); ++i)
        sum += GL_W[i] * (Af(m - h * GL_X[i]) + Af(m + h * GL_X[i]));
    return sum * h;
}

// Halves the stretch until the rule agrees with itself on both halves.
template <class F>
double integrate(F&& Af, double Aa, double Ab, double Awhole, int32_t Adepth) {
    const double m = (Aa + Ab) / 2;
    const double left = gauss(Af, Aa, m), right = gauss(Af, m, Ab);
    // The tolerance is absolute for small integrals and relative for large ones: a whole of 500
    // accepts a difference of 5e-11. Depth 30 ends the recursion where rounding or a kink keeps
    // the two results apart.
    if (Adepth >= 30 || std::abs(left + right - Awhole) <= 1e-13 * std::max(1.0, std::abs(Awhole)))
        return left + right;
    // Each half hands down its own value as the new whole, so it isn't computed a second time.
    return integrate(Af, Aa, m, left, Adepth + 1) + integrate(Af, m, Ab, right, Adepth + 1);
}

// The minimum of Af on [Aa, Ab] by golden sections.
template <class F>
double goldenMinimum(F&& Af, double Aa, double Ab) {
    // r is about 0.618 and satisfies r * r = 1 - r. That is why one of the two inner points can be
    // kept when the interval shrinks: on [0, 1] they lie at 0.382 and 0.618, and after cutting to
    // [0, 0.618] the old 0.382 is the new upper point.
    const double r = (std::sqrt(5.0) - 1) / 2;
    double c = Ab - r * (Ab - Aa), d = Aa + r * (Ab - Aa);
    double fc = Af(c), fd = Af(d);
    // Stops when the interval is down to rounding size relative to its lower end, or after 200
    // steps if it never gets there.
    for (int32_t i = 0; i < 200 && Ab - Aa > 1e-15 * std::max(1.0, std::abs(Aa)); ++i) {
        // The smaller value tells which outer part can go, provided Af has a single minimum in the
        // interval. Callers therefore pass a bracket between neighbouring samples. Each step costs
        // one new evaluation.
        if (fc < fd) {
            Ab = d;
            d = c;
            fd = fc;
            c = Ab - r * (Ab - Aa);
            fc = Af(c);
        } else {
            Aa = c;
            c = d;
            fc = fd;
            d = Aa + r * (Ab - Aa);
            fd = Af(d);
        }
    }
    // The result is the place of the minimum, not its value; callers evaluate Af there themselves.
    return (Aa + Ab) / 2;
}

// The stations of every stretch between joints, each cut into SAMPLES equal steps.
std::vector<double> sampleStations(const std::vector<double>& Ajoints) {
    // A stretch contributes its start and 15 inner stations; its end comes from the next stretch
    // or from the final push. Joints 0, 16, 32 give 0, 1, 2 and so on to 32, 33 stations without a
    // duplicate. No joints give no stations.
    std::vector<double> s;
    for (size_t i = 0; i + 1 < Ajoints.size(); ++i)
        for (int32_t k = 0; k < SAMPLES; ++k)
            s.push_back(Ajoints[i] + (Ajoints[i + 1] - Ajoints[i]) * k / SAMPLES);
    if (!Ajoints.empty())
        s.push_back(Ajoints.back());
    return s;
}

// The least and greatest value of Af over the stations: at the samples, with each inner
// local extreme polished between its neighbours.
template <class F>
std::pair<double, double> extremes(F&& Af, const std::vector<double>& Ajoints) {
    const std::vector<double> s = sampleStations(Ajoints);
    std::vector<double> v(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        v[i] = Af(s[i]);
    // With no stations these values come back as they are, so the least is then greater than the
    // greatest.
    double lo = INF, hi = -INF;
    for (size_t i = 0; i < s.size(); ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
        // The first and last samples have a neighbour on one side only and can't be bracketed;
        // their sampled values already count.
        if (i == 0 || i + 1 == s.size())
            continue;
        // A sample no higher than both neighbours brackets a minimum between them. The comparison
        // includes equality, so a minimum lying midway between two equal samples is found too.
        if (v[i] <= v[i - 1] && v[i] <= v[i + 1])
            lo = std::min(lo, Af(goldenMinimum(Af, s[i - 1], s[i + 1])));
        // The maximum is searched as the minimum of the negated function.
        if (v[i] >= v[i - 1] && v[i] >= v[i + 1])
            hi = std::max(hi, Af(goldenMinimum([&](double As) { return -Af(As); }, s[i - 1], s[i + 1])));
    }
    return {lo, hi};
}

// Distance from a point to a segment, not to the endless line: t is clamped to 0..1, so a point
// beyond an end is measured to that end. For (5, 3) and the chord (0, 0) to (10, 0), t = 50 / 100
// = 0.5 and the distance is 3. A chord of no length uses t = 0, the distance to Aa.
double distanceToChord(const MvxPoint2& Ap, const MvxPoint2& Aa, const MvxPoint2& Ab) {
    const double dx = Ab.x - Aa.x, dy = Ab.y - Aa.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((Ap.x - Aa.x) * dx + (Ap.y - Aa.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(Ap.x - Aa.x - t * dx, Ap.y - Aa.y - t * dy);
}

// Leaves the list ascending and without equal values, whatever order it came in. The sort must
// come first because std::unique removes neighbouring duplicates only. Stations that differ by
// rounding both stay. With an empty Amore it just sorts and cleans the list.
void merge(std::vector<double>& Astations, const std::vector<double>& Amore) {
    Astations.insert(Astations.end(), Amore.begin(), Amore.end());
    std::sort(Astations.begin(), Astations.end());
    Astations.erase(std::unique(Astations.begin(), Astations.end()), Astations.end());
}

// Creates the discretization object first and then moves the stations into its list, reached
// through the reference.
MvxRef newDiscretization(std::vector<double> Astations) {
    const MvxRef ref = makeObject(MVX_CLASS_TStationDiscretization);
    if (std::vector<double>* list = discretizationStations(ref))
        *list = std::move(Astations);
    return ref;
}

// What an operation demands of an alignment: PLAN a plan, HEIGHT heights, SPATIAL both, and
// ANY_GROUP at least one of the two.
enum TGroup { ANY_GROUP, PLAN, HEIGHT, SPATIAL };

// The alignment when it answers the group, else null.
std::shared_ptr<TMvxAlignment> usable(MvxRef Aself, TGroup Agroup) {
    auto self = alignmentOf(Aself);
    if (!self)
        return nullptr;
    const bool plan = self->hasPlan(), height = self->hasHeight();
    const bool ok = Agroup == PLAN      ? plan
                    : Agroup == HEIGHT  ? height
                    : Agroup == SPATIAL ? plan && height
                                        : plan || height;
    return ok ? self : nullptr;
}

// Af(alignment, clamped station) when the alignment answers the group and the station is a
// finite number, else the empty answer.
template <class F>
auto at(MvxRef Aself, TGroup Agroup, double As, F&& Af) -> decltype(Af(std::declval<TMvxAlignment&>(), 0.0)) {
    // The empty answer is the value-initialised result type of Af, such as 0.0 for a height. Since
    // the station is clamped before Af runs, the callbacks of the services need no range test of
    // their own.
    auto self = usable(Aself, Agroup);
    if (!self || !std::isfinite(As))
        return {};
    return Af(*self, self->clamp(As));
}

// Direction of travel with length 1. Where the first derivative vanishes there is no direction,
// and (1, 0) stands in so that nothing divides by zero.
MvxPoint2 unitTangent(const TMvxAlignment& Aa, double As) {
    const MvxPoint2 d = Aa.derive(As, 1);
    const double n = std::hypot(d.x, d.y);
    return n > 0 ? MvxPoint2{d.x / n, d.y / n} : MvxPoint2{1, 0};
}

// Turns the unit tangent a quarter turn counterclockwise, so a positive At lies to the left of the
// direction of travel. At the point (10, 0) with tangent (1, 0), At = 3 gives (10, 3).
// TMvxAlignment::project returns offsets with the same sign.
MvxPoint2 crossPoint(const TMvxAlignment& Aa, double As, double At) {
    const MvxPoint2 p = Aa.point(As), t = unitTangent(Aa, As);
    return {p.x - At * t.y, p.y + At * t.x};
}

// A null slot means the caller doesn't want the value, and then no handle is created. Avector
// separates derivatives, which are handed out as vectors, from positions.
void putPoint2(MvxRef* Aslot, const MvxPoint2& Ap, bool Avector) {
    if (Aslot)
        replaceSlot(Aslot, Avector ? mvx_Vector2_Create(Ap.x, Ap.y) : mvx_Point2_Create(Ap.x, Ap.y));
}

void putPoint3(MvxRef* Aslot, const MvxPoint3& Ap, bool Avector) {
    if (Aslot)
        replaceSlot(Aslot,
                    Avector ? mvx_Vector3_Create(Ap.x, Ap.y, Ap.z) : mvx_Point3_Create(Ap.x, Ap.y, Ap.z));
}

// Rejects NaN as well as infinity. Callers test before using std::min, std::max or a clamp, whose
// results mean nothing once a NaN takes part.
bool finite(std::initializer_list<double> Avalues) {
    return std::all_of(Avalues.begin(), Avalues.end(), [](double Av) { return std::isfinite(Av); });
}

// The stretch of a cut, clamped and in order; false when it is empty or a value is no
// finite number.
bool cutStretch(const TMvxAlignment& Aa, double AstartStation, double AendStation, double AnewStartStation,
                double& aimStart, double& aimEnd) {
    if (!finite({AstartStation, AendStation, AnewStartStation}))
        return false;
    // The ends may come in either order: 80 and 20 are read as 20 to 80. Two ends that clamp to
    // the same station leave nothing to cut, and the result is false.
    aimStart = Aa.clamp(std::min(AstartStation, AendStation));
    aimEnd = Aa.clamp(std::max(AstartStation, AendStation));
    return aimStart < aimEnd;
}

} // namespace

// The range has no bounds, so alignmentChangeSegmentChanged answers 1 for every finite segment
// that has a length.
TRouteChange TRouteChange::everything() {
    return {0, 1, -INF, INF};
}

// Tells the alignments built on Asource about a change. It first collects them under the lock and
// then calls them without it.
void routeObjectChanged(MvxRef Asource, const TRouteChange& Achange) {
    std::vector<std::shared_ptr<TMvxAlignment>> built;
    {
        std::lock_guard guard(g_watchLock);
        auto [first, last] = g_watchers.equal_range(Asource);
        for (auto it = first; it != last;) {
            auto alignment = it->second.lock();
            // setSource never removes old entries, so they are cleared here: an entry goes when
            // its alignment no longer exists or no longer has Asource in any slot.
            if (!alignment || !alignment->builtOn(Asource)) {
                it = g_watchers.erase(it);
                continue;
            }
            // One alignment can be registered several times for the same source, through two slots
            // or by setting it again, yet it should hear of a change once.
            if (std::find(built.begin(), built.end(), alignment) == built.end())
                built.push_back(alignment);
            ++it;
        }
    }
    // The lock must be free by now because changed calls routeObjectChanged for the next level.
    // The shared pointers in built keep the alignments alive until the loop ends, even if a
    // handler releases one.
    for (const auto& alignment : built)
        alignment->changed(Achange);
}

// Gives back the references that setSource took. The entries in g_watchers need no work here:
// their weak pointers expire, and routeObjectChanged drops them later.
TMvxAlignment::~TMvxAlignment() {
    for (const auto& [slot, ref] : m_sources)
        mvx_Release(ref);
}

bool TMvxAlignment::hasFacet(int32_t AclassTag) const {
    // The special kinds of discrete alignments are facets only of objects made as them.
    if (AclassTag == MVX_CLASS_TBBSplineAlignment || AclassTag == MVX_CLASS_TProjectedPolyline2DAlignment)
        return classTag() == AclassTag;
    return TMvxGenericObject::hasFacet(AclassTag);
}

// Without a plan curve this answers the origin for every station. box2 and project then work
// through point, and curvature through derive, so a kind that has a plan but no curve must supply
// its own versions of both.
MvxPoint2 TMvxAlignment::point(double As) const {
    const route::TPlanCurve* curve = planCurve();
    return curve ? curve->point(As) : MvxPoint2{0, 0};
}

MvxPoint2 TMvxAlignment::derive(double As, int32_t Ar) const {
    const route::TPlanCurve* curve = planCurve();
    return curve ? curve->derive(As, Ar) : MvxPoint2{0, 0};
}

// An alignment without a profile counts as lying at height 0.
double TMvxAlignment::height(double As) const {
    const auto p = profile();
    return p ? p->height(As) : 0.0;
}

// Zero without a profile, so length3D then measures the plan alone.
double TMvxAlignment::deriveHeight(double As, int32_t Ar) const {
    const auto p = profile();
    return p ? p->derive(As, Ar) : 0.0;
}

// The stations that cut the alignment into stretches for sampling and integration. They add the
// starts of the profile's elements to the main stations; with a gradient, mainStations lists the
// vertices but not where the vertical curves begin. A missing joint would put a bend inside a
// stretch, where polishing and integration expect a smooth function.
std::vector<double> TMvxAlignment::joints() const {
    std::vector<double> s = mainStations();
    if (const auto p = profile())
        for (const route::TProfileElement& e : p->elements())
            s.push_back(e.s0);
    std::vector<double> inside;
    std::copy_if(s.begin(), s.end(), std::back_inserter(inside),
                 [&](double As) { return As >= startStation() && As <= endStation(); });
    // The empty second list makes this a plain sort and removal of duplicates.
    merge(inside, {});
    return inside;
}

// The start and end, the starts of the plan's elements, and the gradient's vertices. The profile's
// element starts are taken just when there is no gradient. An alignment with neither plan nor
// heights has none.
std::vector<double> TMvxAlignment::mainStations() const {
    if (!hasPlan() && !hasHeight())
        return {};
    std::vector<double> s{startStation(), endStation()};
    if (const route::TPlanCurve* curve = hasPlan() ? planCurve() : nullptr)
        for (int32_t i = 0; i < curve->count(); ++i)
            s.push_back(curve->startStationAt(i));
    if (const route::TGradient* g = hasHeight() ? gradient() : nullptr) {
        for (const route::TGradientVertex& v : g->vertices())
            s.push_back(v.station);
    } else if (const auto p = hasHeight() ? profile() : std::nullopt) {
        for (const route::TProfileElement& e : p->elements())
            s.push_back(e.s0);
    }
    // The plan and the heights may reach beyond the stations the alignment covers; what lies
    // outside is dropped.
    std::erase_if(s, [&](double As) { return As < startStation() || As > endStation(); });
    merge(s, {});
    return s;
}

// Without a curve it uses the cross product of the first two derivatives over the cubed speed,
// which holds even if a station step isn't a unit of length. With d1 = (2, 0) and d2 = (0, 4) it
// gives 8 / 8 = 1. Positive means a turn to the left; a vanishing first derivative gives 0.
double TMvxAlignment::curvature(double As) const {
    if (const route::TPlanCurve* curve = planCurve())
        return curve->curvature(As);
    const MvxPoint2 d1 = derive(As, 1), d2 = derive(As, 2);
    const double n = std::hypot(d1.x, d1.y);
    return n > 0 ? (d1.x * d2.y - d1.y * d2.x) / (n * n * n) : 0.0;
}

// Without a curve, x and y are searched separately along the joints. The closing 1 marks a filled
// box; alignmentBox2D puts 0 there when there is no plan.
MvxBox2 TMvxAlignment::box2() const {
    if (const route::TPlanCurve* curve = planCurve())
        return curve->box();
    const std::vector<double> j = joints();
    const auto [minX, maxX] = extremes([&](double As) { return point(As).x; }, j);
    const auto [minY, maxY] = extremes([&](double As) { return point(As).y; }, j);
    return {minX, maxX, minY, maxY, 1};
}

// Searching between joints finds the crests and sags inside vertical curves, which the heights at
// the joints alone would miss.
std::pair<double, double> TMvxAlignment::heightRange() const {
    return extremes([&](double As) { return height(As); }, joints());
}

// Finds the nearest foot of Ap on the plan. Without a curve it samples the distance, polishes
// every local minimum and keeps the best, since the nearest sample alone needn't lead to the
// nearest foot. aimFoot is written here just for an accepted foot.
bool TMvxAlignment::project(const MvxPoint2& Ap, bool Aorthogonal, route::TFoot& aimFoot) const {
    if (const route::TPlanCurve* curve = planCurve())
        return curve->project(Ap, Aorthogonal, aimFoot);
    // The squared distance has its minimum at the same station and stays smooth where the distance
    // reaches zero.
    auto dist2 = [&](double As) {
        const MvxPoint2 c = point(As);
        return (c.x - Ap.x) * (c.x - Ap.x) + (c.y - Ap.y) * (c.y - Ap.y);
    };
    const std::vector<double> s = sampleStations(joints());
    std::vector<double> d(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        d[i] = dist2(s[i]);
    double best = INF;
    for (size_t i = 0; i < s.size(); ++i) {
        // At either end the missing neighbour counts as passed, so the ends can be candidates too.
        const bool left = i == 0 || d[i] <= d[i - 1], right = i + 1 == s.size() || d[i] <= d[i + 1];
        if (!left || !right)
            continue;
        double station = goldenMinimum(dist2, s[i == 0 ? 0 : i - 1], s[std::min(i + 1, s.size() - 1)]);
        // A few Newton steps on (C - P) . C' = 0 sharpen the foot.
        for (int32_t k = 0; k < 3; ++k) {
            const MvxPoint2 c = point(station), d1 = derive(station, 1), d2 = derive(station, 2);
            // g is half the slope of the squared distance and dg the derivative of g. A step is
            // taken just where dg is positive, since elsewhere Newton could run towards a maximum;
            // the clamp keeps the station on the alignment.
            const double g = (c.x - Ap.x) * d1.x + (c.y - Ap.y) * d1.y;
            const double dg = d1.x * d1.x + d1.y * d1.y + (c.x - Ap.x) * d2.x + (c.y - Ap.y) * d2.y;
            if (dg > 0)
                station = clamp(station - g / dg);
        }
        const MvxPoint2 c = point(station), t = unitTangent(*this, station);
        const double dx = Ap.x - c.x, dy = Ap.y - c.y, dist = std::hypot(dx, dy);
        // An orthogonal foot must lie strictly inside the alignment, and the line to the point
        // must be square to the tangent. This drops the ends and the corners of a bent plan. The
        // tolerance grows with distance: at 50 away the part along the tangent may be 5e-6.
        if (Aorthogonal && (station <= startStation() || station >= endStation() ||
                            std::abs(dx * t.x + dy * t.y) > 1e-7 * std::max(1.0, dist)))
            continue;
        // For equal distances the foot at the smaller station stays.
        if (dist < best) {
            best = dist;
            aimFoot = {station, -dx * t.y + dy * t.x};
        }
    }
    return best < INF;
}

// Adds stations until straight lines between them stay within the deviations. A deviation of zero
// or less switches its test off; alignmentCurve2D tests the plan alone this way and
// alignmentGradient the heights alone. With both off, just the main stations are added. The list
// must arrive in ascending order because its first and last values are taken as the range.
bool TMvxAlignment::refine(std::vector<double>& Astations, double AsiteDeviation, double AverticalDeviation,
                           double AminStep) const {
    if (Astations.empty())
        return true;
    const double first = Astations.front(), last = Astations.back();
    std::vector<double> main = mainStations();
    std::erase_if(main, [&](double As) { return As < first || As > last; });
    merge(Astations, main);
    const bool plan = hasPlan() && AsiteDeviation > 0, height = hasHeight() && AverticalDeviation > 0;
    // Tells whether the alignment leaves the straight line between Aa and Ab, looking at 15 inner
    // stations. The plan is measured to the chord, the height against linear interpolation at the
    // same fraction of the step.
    auto strays = [&](double Aa, double Ab) {
        const MvxPoint2 pa = plan ? point(Aa) : MvxPoint2{}, pb = plan ? point(Ab) : MvxPoint2{};
        const double ha = height ? this->height(Aa) : 0, hb = height ? this->height(Ab) : 0;
        for (int32_t k = 1; k < SAMPLES; ++k) {
            const double f = static_cast<double>(k) / SAMPLES, s = Aa + (Ab - Aa) * f;
            // Stop a little short of the bound, so that what the samples miss stays within it.
            if (plan && distanceToChord(point(s), pa, pb) > 0.98 * AsiteDeviation)
                return true;
            if (height && std::abs(this->height(s) - (ha + (hb - ha) * f)) > 0.98 * AverticalDeviation)
                return true;
        }
        return false;
    };
    std::vector<double> out{Astations.front()};
    for (size_t i = 0; i + 1 < Astations.size(); ++i) {
        // Halve each step while it strays and its halves stay at the smallest step or above.
        std::vector<double> pending{Astations[i + 1]};
        double a = Astations[i];
        // pending is a stack of step ends with the nearest on top, so stations come out ascending.
        // From 0 to 8 it may grow to 8, 4, 2; if 0 to 2 fits, 2 is written, a becomes 2, and the
        // step from 2 to 4 is tested next.
        while (!pending.empty()) {
            const double b = pending.back();
            const double mid = (a + b) / 2;
            // mid must lie strictly between a and b, which ends the halving when no double is left
            // between them. This matters when AminStep is 0.
            if ((plan || height) && mid - a >= AminStep && mid > a && mid < b && strays(a, b)) {
                pending.push_back(mid);
                continue;
            }
            out.push_back(b);
            // Too many stations give up the refinement. Astations then already holds the merged
            // main stations but none of the halved steps.
            if (out.size() > MAX_STATIONS)
                return false;
            a = b;
            pending.pop_back();
        }
    }
    Astations = std::move(out);
    return true;
}

// Length along the alignment in space between two stations given in either order.
double TMvxAlignment::length3D(double Afrom, double Ato) const {
    const double a = clamp(std::min(Afrom, Ato)), b = clamp(std::max(Afrom, Ato));
    std::vector<double> j = joints();
    // Joints strictly inside the stretch split the integral, so each piece is smooth; the two ends
    // are then put around them.
    std::erase_if(j, [&](double As) { return As <= a || As >= b; });
    j.insert(j.begin(), a);
    j.push_back(b);
    // The length gained per unit of station. With a plan speed of 1 and a grade of 0.75 it is
    // 1.25, so 100 stations measure 125.
    auto speed = [&](double As) {
        const MvxPoint2 d = derive(As, 1);
        const double dh = deriveHeight(As, 1);
        return std::sqrt(d.x * d.x + d.y * d.y + dh * dh);
    };
    double length = 0;
    for (size_t i = 0; i + 1 < j.size(); ++i)
        if (j[i + 1] > j[i])
            length += integrate(speed, j[i], j[i + 1], gauss(speed, j[i], j[i + 1]), 0);
    return length;
}

bool TMvxAlignment::builtOn(MvxRef Aref) const {
    return std::any_of(m_sources.begin(), m_sources.end(),
                       [&](const auto& Aslot) { return Aslot.second == Aref; });
}

MvxPoint3 TMvxAlignment::difference(double As, int32_t Ar, double Afrom, double Ato) const {
    const double a = std::max(As - 1e-3, Afrom), b = std::min(As + 1e-3, Ato);
    if (!(b > a))
        return {0, 0, 0};
    const MvxPoint2 p = derive(a, Ar - 1), q = derive(b, Ar - 1);
    const double hp = hasHeight() ? deriveHeight(a, Ar - 1) : 0,
                 hq = hasHeight() ? deriveHeight(b, Ar - 1) : 0;
    return {(q.x - p.x) / (b - a), (q.y - p.y) / (b - a), (hq - hp) / (b - a)};
}

// Returns the stored reference without adding one; sourceOf is the way to hand it to the program.
MvxRef TMvxAlignment::source(const std::string& Aslot) const {
    auto it = m_sources.find(Aslot);
    return it == m_sources.end() ? 0 : it->second;
}

// Puts Aref into the slot, or empties the slot when Aref is 0. The new reference is taken before
// the old one is released, so setting the same object again can't destroy it in between.
void TMvxAlignment::setSource(const std::string& Aslot, MvxRef Aref) {
    const MvxRef old = source(Aslot);
    if (Aref)
        mvx_AddRef(Aref);
    m_sources[Aslot] = Aref;
    mvx_Release(old);
    // Registers this alignment to hear of the new source's changes. The entry under the old source
    // stays until routeObjectChanged finds that builtOn no longer holds.
    if (Aref) {
        std::lock_guard guard(g_watchLock);
        g_watchers.emplace(Aref, alignmentOf(ref()));
    }
    // Stands outside the block above because changed needs g_watchLock itself.
    changed(TRouteChange::everything());
}

// Raises the event on this alignment and then passes the same change on to those built on it. The
// depth counter is per thread: calls at depths 0 to 32 do their work, and a deeper one returns at
// once, which ends a cycle.
void TMvxAlignment::changed(const TRouteChange& Achange) {
    if (g_changeDepth > 32)
        return;
    ++g_changeDepth;
    raise("AlignmentChanged", [&] {
        const MvxRef argument = makeObject(MVX_CLASS_TIAlignmentChanged);
        // The change is stored before the argument is returned to raise, so handlers find it
        // filled.
        if (auto change = std::dynamic_pointer_cast<TMvxAlignmentChange>(genericOf(argument)))
            change->m_change = Achange;
        return argument;
    });
    routeObjectChanged(ref(), Achange);
    --g_changeDepth;
}

std::shared_ptr<TMvxAlignment> alignmentOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxAlignment>(genericOf(Aref));
}

MvxRef sourceOf(MvxRef Aself, const char* Aslot) {
    auto self = alignmentOf(Aself);
    const MvxRef ref = self ? self->source(Aslot) : 0;
    return ref ? shareOrCopy(ref) : 0;
}

// Ignores a source of the wrong type and an alignment given as its own source, leaving the slot as
// it was. Aref 0 is allowed and clears the slot.
void setSourceOf(MvxRef Aself, const char* Aslot, MvxRef Aref, int32_t Atag) {
    auto self = alignmentOf(Aself);
    if (self && Aref != Aself && (!Aref || mvx_IsType(Aref, Atag)))
        self->setSource(Aslot, Aref);
}

// Change arguments.

std::shared_ptr<TMvxGenericObject> makeAlignmentChange() {
    return std::make_shared<TMvxAlignmentChange>();
}

double alignmentChangeUpdateStation(MvxRef Aself, double AoldStation) {
    auto self = std::dynamic_pointer_cast<TMvxAlignmentChange>(genericOf(Aself));
    return self && std::isfinite(AoldStation) ? self->m_change.map(AoldStation) : 0.0;
}

int32_t alignmentChangeSegmentChanged(MvxRef Aself, double AoldStart, double AoldEnd) {
    auto self = std::dynamic_pointer_cast<TMvxAlignmentChange>(genericOf(Aself));
    if (!self || !finite({AoldStart, AoldEnd}))
        return 0;
    const TRouteChange& c = self->m_change;
    // Cuts the segment to the changed range and asks whether any length is left. For a change from
    // 100 to 200, the segment 50 to 150 leaves 100 to 150 and answers 1, while 0 to 100 touches at
    // one station and answers 0.
    const double a = std::max(std::min(AoldStart, AoldEnd), c.from),
                 b = std::min(std::max(AoldStart, AoldEnd), c.to);
    return a < b ? 1 : 0;
}

// The alignment group.

int32_t alignmentIsValid(MvxRef Aself) {
    auto self = alignmentOf(Aself);
    return self && self->valid() ? 1 : 0;
}

double alignmentStartStation(MvxRef Aself) {
    auto self = usable(Aself, ANY_GROUP);
    return self ? self->startStation() : 0.0;
}

double alignmentEndStation(MvxRef Aself) {
    auto self = usable(Aself, ANY_GROUP);
    return self ? self->endStation() : 0.0;
}

MvxRef alignmentDiscretize(MvxRef Aself, double AstartStation, double AendStation, double AsiteDeviation,
                           double AverticalDeviation, double AminStepSize) {
    auto self = usable(Aself, ANY_GROUP);
    if (!self || !finite({AstartStation, AendStation, AsiteDeviation, AverticalDeviation, AminStepSize}))
        return 0;
    const double a = self->clamp(std::min(AstartStation, AendStation));
    const double b = self->clamp(std::max(AstartStation, AendStation));
    std::vector<double> stations{a, b};
    // Answers 0 for an empty stretch or when refine exceeds MAX_STATIONS. A negative smallest step
    // counts as 0. refine also adds the main stations within the stretch.
    if (!(a < b) || !self->refine(stations, AsiteDeviation, AverticalDeviation, std::max(AminStepSize, 0.0)))
        return 0;
    return newDiscretization(std::move(stations));
}

// Adds the main stations of the whole alignment, even those outside the range the discretization
// covers; refine adds just those inside.
void alignmentAddMainStations(MvxRef Aself, MvxRef Adiscretization) {
    auto self = alignmentOf(Aself);
    if (std::vector<double>* list = self ? discretizationStations(Adiscretization) : nullptr)
        merge(*list, self->mainStations());
}

MvxRef alignmentMainStations(MvxRef Aself) {
    auto self = usable(Aself, ANY_GROUP);
    return self ? newDiscretization(self->mainStations()) : 0;
}

void alignmentRefine(MvxRef Aself, MvxRef Adiscretization, double AsiteDeviation, double AverticalDeviation) {
    auto self = usable(Aself, ANY_GROUP);
    std::vector<double>* list = self ? discretizationStations(Adiscretization) : nullptr;
    if (!list || !finite({AsiteDeviation, AverticalDeviation}))
        return;
    // Works on a copy, so the program's discretization stays untouched when refine gives up.
    std::vector<double> refined = *list;
    if (self->refine(refined, AsiteDeviation, AverticalDeviation, 0.0))
        *list = std::move(refined);
}

// The plan group.

MvxRef alignmentBox2D(MvxRef Aself) {
    auto self = usable(Aself, PLAN);
    // A box handle is returned even without a plan; its last field is then 0 instead of 1.
    const MvxBox2 box = self ? self->box2() : MvxBox2{0, 0, 0, 0, 0};
    const MvxRef handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &box);
    return handle;
}

void alignmentEvaluate2D(MvxRef Aself, MvxRef* aim, double A_s) {
    putPoint2(aim, at(Aself, PLAN, A_s, [](const TMvxAlignment& Aa, double As) { return Aa.point(As); }),
              false);
}

// The offset is tested here because at checks the station alone.
void alignmentEvaluateCross2D(MvxRef Aself, MvxRef* aim, double Astation, double AtValue) {
    putPoint2(aim,
              std::isfinite(AtValue)
                  ? at(Aself, PLAN, Astation,
                       [&](const TMvxAlignment& Aa, double As) { return crossPoint(Aa, As, AtValue); })
                  : MvxPoint2{},
              false);
}

void alignmentDerive2D(MvxRef Aself, MvxRef* aim, double A_s, uint8_t Ar) {
    putPoint2(aim,
              at(Aself, PLAN, A_s, [&](const TMvxAlignment& Aa, double As) { return Aa.derive(As, Ar); }),
              true);
}

int32_t alignmentProject(MvxRef Aself, double* aimTValue, double* aimStation, MvxRef Apoint,
                         int32_t Aorthogonal) {
    auto self = usable(Aself, PLAN);
    const MvxPoint2* p = mvx_Point2_Read(Apoint);
    route::TFoot foot;
    const bool found = self && p && finite({p->x, p->y}) && self->project(*p, Aorthogonal != 0, foot);
    // Clears whatever a failed search may have left, so both outputs get the empty foot. Either
    // output pointer may be null.
    if (!found)
        foot = {};
    if (aimTValue)
        *aimTValue = foot.offset;
    if (aimStation)
        *aimStation = foot.station;
    return found ? 1 : 0;
}

double alignmentCurvature2D(MvxRef Aself, double Astation) {
    return at(Aself, PLAN, Astation, [](const TMvxAlignment& Aa, double As) { return Aa.curvature(As); });
}

// Cuts a stretch out of the plan as a new plan that starts at AnewStartStation. A plan curve is
// cut element by element; other plans become chords, and aimWasApproximated reports this.
MvxRef alignmentCurve2D(MvxRef Aself, int32_t* aimWasApproximated, double AstartStation, double AendStation,
                        double AnewStartStation, MvxRef) {
    auto self = usable(Aself, PLAN);
    if (aimWasApproximated)
        *aimWasApproximated = 0;
    double a = 0, b = 0;
    if (!self || !cutStretch(*self, AstartStation, AendStation, AnewStartStation, a, b))
        return 0;
    std::vector<route::TPlanElement> elements;
    if (const route::TPlanCurve* curve = self->planCurve()) {
        // Each element's stretch within the cut, started where the cut meets it.
        for (int32_t i = 0; i < curve->count(); ++i) {
            const route::TPlanElement& e = curve->elements()[i];
            const double s0 = curve->startStationAt(i);
            // u0 and u1 are distances from the element's own start. An element from 100 with
            // length 50 and a cut from 120 to 300 give 20 and 50, a piece of 30. Elements outside
            // the cut yield a negative length, and slivers from rounding are skipped with them.
            const double u0 = std::max(a, s0) - s0, u1 = std::min(b, s0 + e.length) - s0;
            if (u1 - u0 <= 1e-12 * std::max(1.0, e.length))
                continue;
            const MvxPoint2 p = e.point(u0);
            // The piece takes the heading where it starts and the curvature at both of its own
            // ends, not those of the whole element.
            elements.push_back({p.x, p.y, e.headingAt(u0), u1 - u0, e.curvature(u0), e.curvature(u1)});
        }
    } else {
        std::vector<double> stations{a, b};
        // The chords stay within 0.001 of the plan. The height test is off, so heights add no
        // halving.
        if (!self->refine(stations, 0.001, 0.0, 0.0))
            return 0;
        for (size_t i = 0; i + 1 < stations.size(); ++i) {
            const MvxPoint2 p = self->point(stations[i]), q = self->point(stations[i + 1]);
            // Each straight piece is as long as its chord, so the new plan's stations run along
            // the chords. Points that coincide make no element.
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            if (length > 0)
                elements.push_back({p.x, p.y, std::atan2(q.y - p.y, q.x - p.x), length, 0, 0});
        }
        if (aimWasApproximated)
            *aimWasApproximated = 1;
    }
    return elements.empty() ? 0 : newPlan(route::TPlanCurve(std::move(elements), AnewStartStation), false);
}

// The height group.

double alignmentHeight(MvxRef Aself, double Astation) {
    return at(Aself, HEIGHT, Astation, [](const TMvxAlignment& Aa, double As) { return Aa.height(As); });
}

double alignmentDeriveHeight(MvxRef Aself, double Astation, uint8_t Ar) {
    return at(Aself, HEIGHT, Astation,
              [&](const TMvxAlignment& Aa, double As) { return Aa.deriveHeight(As, Ar); });
}

// The plain second derivative of the height, without the slope correction of a geometric
// curvature.
double alignmentCurvature1D(MvxRef Aself, double Astation) {
    return at(Aself, HEIGHT, Astation,
              [](const TMvxAlignment& Aa, double As) { return Aa.deriveHeight(As, 2); });
}

// Cuts a stretch out of the heights as a new gradient. Depending on the source it copies the
// gradient's vertices, takes the element starts of a straight profile, or approximates a curved
// profile by a polyline.
MvxRef alignmentGradient(MvxRef Aself, double AstartStation, double AendStation, double AnewStartStation) {
    auto self = usable(Aself, HEIGHT);
    double a = 0, b = 0;
    if (!self || !cutStretch(*self, AstartStation, AendStation, AnewStartStation, a, b))
        return 0;
    // Moves the cut to its new start: cut from 100 with new start 0, the shift is -100 and a
    // vertex at 150 ends up at 50.
    const double shift = AnewStartStation - a;
    std::vector<route::TGradientVertex> vertices{{a, self->height(a), 0}};
    const auto profile = self->profile();
    const route::TGradient* source = self->gradient();
    const bool curved =
        profile && std::any_of(profile->elements().begin(), profile->elements().end(),
                               [](const route::TProfileElement& Ae) { return Ae.radius != 0; });
    // A vertical curve from 90 to 110 makes a cut at 100 answer 0, while a cut at exactly 90 or
    // 110 passes.
    if (source) {
        // A vertical curve cut through cannot be a gradient's curve.
        for (const route::TProfileElement& e : profile->elements())
            if (e.radius != 0 && ((a > e.s0 && a < e.s0 + e.length) || (b > e.s0 && b < e.s0 + e.length)))
                return 0;
        // Inner vertices keep the tangents the curve uses, so that nothing shortens them again.
        for (int32_t i = 0; i < source->count(); ++i) {
            const route::TGradientVertex& v = source->vertices()[i];
            if (v.station > a && v.station < b)
                vertices.push_back(
                    {v.station, v.height, source->gradeChange(i) != 0 ? source->usedTangent(i) : 0.0});
        }
    } else if (profile && !curved) {
        // Without curves the profile is straight between element starts, so vertices there
        // reproduce it exactly. Starts at a or b are left out because the ends have their own
        // vertices.
        for (const route::TProfileElement& e : profile->elements())
            if (e.s0 > a && e.s0 < b)
                vertices.push_back({e.s0, e.h0, 0});
    } else {
        std::vector<double> stations{a, b};
        if (!self->refine(stations, 0.0, 0.001, 0.0))
            return 0;
        // Skips the first and last station for the same reason: the vertices at a and b are added
        // separately.
        for (size_t i = 1; i + 1 < stations.size(); ++i)
            vertices.push_back({stations[i], self->height(stations[i]), 0});
    }
    vertices.push_back({b, self->height(b), 0});
    const MvxRef ref = makeObject(MVX_CLASS_TGradientePolyline);
    auto gradient = gradientOf(ref);
    // The shift comes last because the heights and comparisons above use the stations of the
    // source.
    for (route::TGradientVertex& v : vertices)
        v.station += shift;
    gradient->m_gradient.vertices() = std::move(vertices);
    return ref;
}

// The spatial group.

MvxRef alignmentBox3D(MvxRef Aself) {
    auto self = usable(Aself, SPATIAL);
    MvxBox3 box{0, 0, 0, 0, 0, 0, 0};
    if (self) {
        // The plan box and the height range are found independently and joined. Without both a
        // plan and heights the box stays zero, with 0 in its last field.
        const MvxBox2 plan = self->box2();
        const auto [minZ, maxZ] = self->heightRange();
        box = {plan.minX, plan.maxX, plan.minY, plan.maxY, minZ, maxZ, 1};
    }
    const MvxRef handle = mvx_Box3_Create();
    mvx_Box3_Fill(handle, &box);
    return handle;
}

void alignmentEvaluate3D(MvxRef Aself, MvxRef* aimPosition, double Astation) {
    putPoint3(aimPosition,
              at(Aself, SPATIAL, Astation,
                 [](const TMvxAlignment& Aa, double As) {
                     const MvxPoint2 p = Aa.point(As);
                     return MvxPoint3{p.x, p.y, Aa.height(As)};
                 }),
              false);
}

// AtValue moves the point sideways in the plan, and AzValue is added straight up; the cross
// direction isn't tilted by the slope.
void alignmentEvaluateCross3D(MvxRef Aself, MvxRef* aim, double Astation, double AtValue, double AzValue) {
    putPoint3(aim,
              finite({AtValue, AzValue}) ? at(Aself, SPATIAL, Astation,
                                              [&](const TMvxAlignment& Aa, double As) {
                                                  const MvxPoint2 p = crossPoint(Aa, As, AtValue);
                                                  return MvxPoint3{p.x, p.y, Aa.height(As) + AzValue};
                                              })
                                         : MvxPoint3{},
              false);
}

void alignmentDerive3D(MvxRef Aself, MvxRef* aim, double Astation, uint8_t Ar) {
    putPoint3(aim,
              at(Aself, SPATIAL, Astation,
                 [&](const TMvxAlignment& Aa, double As) {
                     const MvxPoint2 d = Aa.derive(As, Ar);
                     return MvxPoint3{d.x, d.y, Aa.deriveHeight(As, Ar)};
                 }),
              true);
}

// The rise per unit of station: 0.05 climbs 5 over 100 stations. Unlike alignmentDeriveHeight it
// also demands a plan and answers 0 without one.
double alignmentIncline(MvxRef Aself, double Astation) {
    return at(Aself, SPATIAL, Astation,
              [](const TMvxAlignment& Aa, double As) { return Aa.deriveHeight(As, 1); });
}

double alignmentLength3D(MvxRef Aself) {
    auto self = usable(Aself, SPATIAL);
    return self ? self->length3D(self->startStation(), self->endStation()) : 0.0;
}

// The stations may come in either order and are clamped by length3D; equal ones give 0.
double alignmentLength3DBetween(MvxRef Aself, double AstartStation, double AendStation) {
    auto self = usable(Aself, SPATIAL);
    return self && finite({AstartStation, AendStation}) ? self->length3D(AstartStation, AendStation) : 0.0;
}

} // namespace vx::morvex
