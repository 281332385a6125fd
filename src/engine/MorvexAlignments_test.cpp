// Alignments against an independent implementation of docs/route-geometry.md in Python:
// axes by scipy's quadrature of the heading, B-splines by scipy.interpolate.BSpline with
// their length in plan by quadrature, lengths in space by quadrature, boxes and feet by a
// bounded brute-force search; station lists against numpy.searchsorted.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "BimTestStorage.h"
#include "TestSupport.h"
#include "engine/UMorvexTransformers.h"
#include "engine/binding/alignments.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/elevation.h"
#include "engine/binding/object_library.h"
#include "engine/binding/object_model.h"
#include "engine/binding/properties.h"
#include "engine/binding/route.h"
#include "engine/binding/routemodels.h"
#include "engine/binding/transformers.h"
#include "morvex/catalogue/alignments.h"
#include "morvex/catalogue/alignments_tags.h"
#include "morvex/catalogue/elevation_tags.h"
#include "morvex/catalogue/object_library_tags.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/catalogue/routemodels.h"
#include "morvex/catalogue/routemodels_tags.h"
#include "morvex/route/Alignment.h"
#include "morvex/transformers/Transformers.h"

namespace vx {
namespace {

using test::runPython;
using test::TTempDir;

// The referee. A section starts with a kind line, the others are queries on it:
//   "axis x y h L k0 k1 …" (elements in a row from station s0 = the first number),
//   "poly s0 x y …", "grad s h T …", "disc s0 x y z …", "spline s0 x y z …" (control
//   points), "r3d" (the last axis and the last gradient joined);
//   "pt s x y d1x d1y d2x d2y k", "cross s t x y", "ht s h h1 h2", "len a b L",
//   "box minx maxx miny maxy [minz maxz]", "proj qx qy station offset".
// Prints the largest error of each kind of query per section.
const char* REFEREE = R"(
import sys
import numpy as np
from scipy.integrate import quad
from scipy.interpolate import BSpline
from scipy.optimize import brentq, minimize_scalar
import warnings
from scipy.integrate import IntegrationWarning
warnings.simplefilter("ignore", IntegrationWarning)
Q = dict(epsabs=1e-13, epsrel=1e-13, limit=500)

class Axis:
    def __init__(s, v):
        s.s0 = v[0]
        s.els = []
        st = v[0]
        for i in range(1, len(v), 6):
            x, y, h, L, k0, k1 = v[i:i + 6]
            s.els.append((st, x, y, h, L, k0, k1))
            st += L
        s.a, s.b = s.s0, st
    def el(s, st):
        for e in s.els:
            if st < e[0] + e[4]:
                return e, st - e[0]
        e = s.els[-1]
        return e, e[4]
    def joints(s): return [e[0] for e in s.els] + [s.b]
    def P(s, st):
        (s0, x, y, h, L, k0, k1), u = s.el(st)
        c = (k1 - k0) / L
        th = lambda t: h + k0 * t + c * t * t / 2
        return np.array([x + quad(lambda t: np.cos(th(t)), 0, u, **Q)[0], y + quad(lambda t: np.sin(th(t)), 0, u, **Q)[0]])
    def D(s, st):
        (s0, x, y, h, L, k0, k1), u = s.el(st)
        c = (k1 - k0) / L
        th = h + k0 * u + c * u * u / 2
        k = k0 + c * u
        return np.array([np.cos(th), np.sin(th)]), k * np.array([-np.sin(th), np.cos(th)]), k

class Poly:
    def __init__(s, v, z=None):
        s.s0 = v[0]
        s.p = np.array(v[1:]).reshape(-1, 3 if z else 2)
        s.z = s.p[:, 2] if z else None
        s.p = s.p[:, :2]
        s.st = s.s0 + np.concatenate([[0], np.cumsum(np.hypot(*np.diff(s.p, axis=0).T))])
        s.a, s.b = s.st[0], s.st[-1]
    def joints(s): return list(s.st)
    def seg(s, st): return min(max(np.searchsorted(s.st, st, 'right') - 1, 0), len(s.st) - 2)
    def P(s, st):
        i = s.seg(st); f = (st - s.st[i]) / (s.st[i + 1] - s.st[i])
        return s.p[i] + f * (s.p[i + 1] - s.p[i])
    def D(s, st):
        i = s.seg(st); d = s.p[i + 1] - s.p[i]
        return d / np.hypot(*d), np.zeros(2), 0.0
    def H(s, st):
        i = s.seg(st); g = (s.z[i + 1] - s.z[i]) / (s.st[i + 1] - s.st[i])
        return s.z[i] + g * (st - s.st[i]), g, 0.0

class Grad:
    def __init__(s, v):
        s.v = np.array(v).reshape(-1, 3)
        s.a, s.b = s.v[0, 0], s.v[-1, 0]
    def joints(s):
        j = list(s.v[:, 0])
        for st, h, T in s.v[1:-1]:
            j += [st - T, st + T]
        return sorted(j)
    def H(s, st):
        v = s.v
        g = np.diff(v[:, 1]) / np.diff(v[:, 0])
        for i in range(1, len(v) - 1):
            T = v[i, 2]
            if T > 0 and abs(st - v[i, 0]) < T:
                t = st - (v[i, 0] - T)
                dg = g[i] - g[i - 1]
                return (v[i, 1] - g[i - 1] * T + g[i - 1] * t + dg * t * t / (4 * T), g[i - 1] + dg * t / (2 * T), dg / (2 * T))
        i = min(max(np.searchsorted(v[:, 0], st, 'right') - 1, 0), len(v) - 2)
        return v[i, 1] + g[i] * (st - v[i, 0]), g[i], 0.0

class Spline:
    def __init__(s, v):
        s.s0 = v[0]
        c = np.array(v[1:]).reshape(-1, 3)
        m = len(c) - 3
        s.m = m
        s.B = BSpline(np.array([0.0] * 4 + list(range(1, m)) + [m] * 4, dtype=float), c, 3)
        s.dB, s.ddB = s.B.derivative(1), s.B.derivative(2)
        s.knots = list(range(m + 1))
        s.len = [0.0]
        for j in range(m):
            s.len.append(s.len[-1] + quad(s.speed, j, j + 1, **Q)[0])
        s.a, s.b = s.s0, s.s0 + s.len[-1]
    def speed(s, u): return np.hypot(*s.dB(u)[:2])
    def arclen(s, u):
        j = min(int(u), s.m - 1)
        return s.len[j] + quad(s.speed, j, u, **Q)[0]
    def u(s, st):
        t = st - s.s0
        if t <= 0: return 0.0
        if t >= s.len[-1]: return float(s.m)
        return brentq(lambda u: s.arclen(u) - t, 0, s.m, xtol=1e-14, rtol=1e-15)
    def joints(s): return [s.s0 + l for l in s.len]
    def P(s, st): return s.B(s.u(st))[:2]
    def chain(s, st):
        u = s.u(st); d1 = s.dB(u); d2 = s.ddB(u)
        v = np.hypot(*d1[:2]); dv = (d1[0] * d2[0] + d1[1] * d2[1]) / v
        return d1 / v, d2 / v ** 2 - d1 * dv / v ** 3
    def D(s, st):
        t, n = s.chain(st)
        return t[:2], n[:2], (t[0] * n[1] - t[1] * n[0]) / np.hypot(*t[:2]) ** 3
    def H(s, st):
        t, n = s.chain(st)
        return s.B(s.u(st))[2], t[2], n[2]

class R3:
    def __init__(s, plan, grad):
        s.plan, s.grad = plan, grad
        s.a, s.b = plan.a, plan.b
    def joints(s): return sorted(set(s.plan.joints() + [j for j in s.grad.joints() if s.a < j < s.b]))
    def P(s, st): return s.plan.P(st)
    def D(s, st): return s.plan.D(st)
    def H(s, st): return s.grad.H(min(max(st, s.grad.a), s.grad.b))

def extreme(f, a, b, joints, n=1500):
    xs = np.unique(np.concatenate([np.linspace(a, b, n), [j for j in joints if a <= j <= b]]))
    ys = np.array([f(x) for x in xs])
    lo, hi = ys.min(), ys.max()
    for sign, i in ((1, ys.argmin()), (-1, ys.argmax())):
        l, r = xs[max(i - 1, 0)], xs[min(i + 1, len(xs) - 1)]
        if r > l:
            best = minimize_scalar(lambda x: sign * f(x), bounds=(l, r), method='bounded', options=dict(xatol=1e-12)).fun * sign
            lo, hi = min(lo, best), max(hi, best)
    return lo, hi

err = {}
def note(key, value):
    err[key] = max(err.get(key, 0.0), value)

obj = None
last = {}
for line in open(sys.argv[1]):
    w = line.split()
    if not w: continue
    k, v = w[0], [float(x) for x in w[1:]]
    if k in ('axis', 'poly', 'grad', 'disc', 'spline', 'r3d'):
        if err: print(name, ' '.join('%s %.3e' % kv for kv in sorted(err.items())))
        err = {}
        name = ' '.join(w[:1])
        obj = {'axis': lambda: Axis(v), 'poly': lambda: Poly(v), 'grad': lambda: Grad(v),
               'disc': lambda: Poly(v, True), 'spline': lambda: Spline(v),
               'r3d': lambda: R3(last['axis'], last['grad'])}[k]()
        last[k] = obj
        name = k
        continue
    if k == 'pt':
        st = v[0]
        p = obj.P(st); d1, d2, kap = obj.D(st)
        note('point', np.hypot(*(p - v[1:3])))
        note('d1', np.hypot(*(d1 - v[3:5])))
        note('d2', np.hypot(*(d2 - v[5:7])))
        note('kappa', abs(kap - v[7]))
    elif k == 'cross':
        st, t = v[0], v[1]
        d1 = obj.D(st)[0]
        d1 = d1 / np.hypot(*d1)
        q = obj.P(st) + t * np.array([-d1[1], d1[0]])
        note('cross', np.hypot(*(q - v[2:4])))
    elif k == 'ht':
        h = obj.H(v[0])
        note('height', abs(h[0] - v[1])); note('slope', abs(h[1] - v[2])); note('h2', abs(h[2] - v[3]))
    elif k == 'len':
        a, b = v[0], v[1]
        if isinstance(obj, Spline):
            L = quad(lambda u: np.linalg.norm(obj.dB(u)), obj.u(a), obj.u(b), points=obj.knots, **Q)[0]
        else:
            def f(st):
                d1 = obj.D(st)[0]
                return np.sqrt(d1 @ d1 + obj.H(st)[1] ** 2)
            L = quad(f, a, b, points=[j for j in obj.joints() if a < j < b], **Q)[0]
        note('length3d', abs(L - v[2]) / max(1.0, L))
    elif k == 'box':
        if isinstance(obj, Spline):
            fs = [lambda u, i=i: obj.B(u)[i] for i in range(3)]
            a, b, joints = 0.0, float(obj.m), obj.knots
        else:
            fs = [lambda st: obj.P(st)[0], lambda st: obj.P(st)[1], lambda st: obj.H(st)[0]]
            a, b, joints = obj.a, obj.b, obj.joints()
        got = v
        for i in range(len(got) // 2):
            lo, hi = extreme(fs[i], a, b, joints)
            note('box', max(abs(lo - got[2 * i]), abs(hi - got[2 * i + 1])))
    elif k == 'proj':
        q = np.array(v[0:2])
        if isinstance(obj, Spline):
            f = lambda u: np.hypot(*(obj.B(u)[:2] - q)); a, b, joints = 0.0, float(obj.m), obj.knots
        else:
            f = lambda st: np.hypot(*(obj.P(st) - q)); a, b, joints = obj.a, obj.b, obj.joints()
        xs = np.unique(np.concatenate([np.linspace(a, b, 3001), joints]))
        i = int(np.argmin([f(x) for x in xs]))
        x = minimize_scalar(f, bounds=(xs[max(i - 1, 0)], xs[min(i + 1, len(xs) - 1)]), method='bounded', options=dict(xatol=1e-13)).x
        st = obj.s0 + obj.arclen(x) if isinstance(obj, Spline) else x
        d1 = obj.D(st)[0]
        p = obj.P(st)
        off = (d1[0] * (q[1] - p[1]) - d1[1] * (q[0] - p[0])) / np.hypot(*d1)
        note('proj', max(abs(st - v[2]), abs(off - v[3])))
if err: print(name, ' '.join('%s %.3e' % kv for kv in sorted(err.items())))
)";

// The errors the referee printed: section name, then key and value pairs.
std::map<std::string, std::map<std::string, double>> refereeErrors(const std::string& Aqueries) {
    // The queries go through a file because the script opens its first argument. Python prints one
    // line per section that had queries, with the largest error for each kind of check.
    TTempDir dir;
    std::map<std::string, std::map<std::string, double>> errors;
    std::istringstream in(runPython(REFEREE, {dir.write("alignments.txt", Aqueries)}));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string section, key;
        double value = 0;
        // A line reads as the section name and then key and value pairs; the inner loop ends when
        // the pairs run out.
        words >> section;
        // The larger value is kept because a section name can occur twice: the discrete and the
        // projected alignment are both written as disc, and plain assignment would hide the errors
        // of the first.
        while (words >> key >> value)
            errors[section][key] = std::max(errors[section][key], value);
    }
    return errors;
}

std::unique_ptr<TAchse> makeAxis(const std::vector<MvxPlanElement>& Aelements, double AstartStation) {
    // Unlike the route below, the curve comes as a bare reference that nothing releases by itself.
    // It is given back as soon as the route has been made from it, so the route must hold its own.
    const MvxRef curve =
        mvx_Curve2D_Create(Aelements.data(), static_cast<int32_t>(Aelements.size()), AstartStation);
    auto route = adoptRef<TRoutePas>(mvx_RoutePas_Create(curve));
    mvx_Release(curve);
    // The route is released on return while the axis lives on in the caller's hands, so the axis
    // must not depend on the route object staying alive.
    return route->GetAchse();
}

// A straight, a clothoid into a left arc, the arc, a clothoid out and a straight, joined.
std::vector<MvxPlanElement> joinedElements() {
    // Each row is length, start curvature and end curvature, with 1/200 for radius 200. The
    // lengths sum to 390. The heading turns by 0.15 in each clothoid and 80 / 200 = 0.4 in the
    // arc, so it grows from 0.3 to 1.0.
    const double shape[][3] = {
        {100, 0, 0}, {60, 0, 1.0 / 200}, {80, 1.0 / 200, 1.0 / 200}, {60, 1.0 / 200, 0}, {90, 0, 0}};
    std::vector<MvxPlanElement> out;
    double x = 10, y = 20, h = 0.3;
    for (const auto& s : shape) {
        const MvxPlanElement e{x, y, h, s[0], s[1], s[2]};
        out.push_back(e);
        // The engine computes where each element ends, and the next one starts there with that
        // heading. The referee gets the same start values for each element, so it checks the shape
        // inside the elements and not how they were joined.
        auto element = adoptRef<TRouteElement2D>(mvx_RouteElement2D_Create(&e, 0));
        TFloat2d end{};
        element->GetEndPosition(end);
        x = end.x;
        y = end.y;
        h = element->GetTangentAngleParameter(s[0]);
    }
    return out;
}

// Each entry is station, height and tangent length. The vertical curve reaches the tangent length
// to both sides of its vertex; 0 leaves a plain kink.
std::unique_ptr<TGradientePolyline> makeGradient(const std::vector<std::array<double, 3>>& Avertices) {
    auto gradient = adoptRef<TGradientePolyline>(mvx_Object_Create(MVX_CLASS_TGradientePolyline));
    for (const auto& v : Avertices) {
        // The tangent length is set by the index that AddVertex returns, not by the loop count, so
        // the vertices need not come in station order.
        const int32_t i = gradient->AddVertex(v[0], v[1]);
        gradient->SetTangentialLength(i, v[2]);
    }
    return gradient;
}

// The curves run from 80 to 160 and from 210 to 310, so they do not overlap. The slopes are 3/140,
// -7/140 and 3/160. Tests below rely on these ranges when they choose where to cut.
const std::vector<std::array<double, 3>> GRADIENT = {
    {-20, 100, 0}, {120, 103, 40}, {260, 96, 50}, {420, 99, 0}};
// Five points with no two equal neighbours in plan, which the construction calls demand.
const std::vector<MvxPoint3> POINTS = {{0, 0, 50}, {40, 10, 52}, {70, 50, 51}, {75, 90, 55}, {120, 100, 54}};
// Seven control points of a cubic spline make 7 - 3 = 4 segments, with the end knots repeated four
// times in the referee, so the curve starts and ends on the outer control points.
const std::vector<MvxPoint3> CONTROL = {{0, 0, 10},    {30, 5, 12},    {60, 40, 11}, {50, 80, 16},
                                        {90, 110, 14}, {140, 100, 12}, {160, 60, 13}};

// The alignments of every kind with what the referee needs to know of them.
struct TFixture {
    // Members are initialised in the order written, so axis, gradient and the empty alignments
    // exist before the constructor body joins them. The members filled only there start as null.
    std::unique_ptr<TAchse> axis = makeAxis(joinedElements(), 5);
    std::unique_ptr<TGradientePolyline> gradient = makeGradient(GRADIENT);
    std::unique_ptr<TRoute2DAlignment> route2D =
        adoptRef<TRoute2DAlignment>(mvx_Object_Create(MVX_CLASS_TRoute2DAlignment));
    std::unique_ptr<TPolyline2DAlignment> polyline;
    std::unique_ptr<TGradienteAlignment> gradienteAl =
        adoptRef<TGradienteAlignment>(mvx_Object_Create(MVX_CLASS_TGradienteAlignment));
    std::unique_ptr<TDiscreteAlignment> discrete;
    std::unique_ptr<TProjectedPolyline2DAlignment> projected;
    std::unique_ptr<TBBSplineAlignment> spline;
    std::unique_ptr<TRoute3DAlignment> route3D =
        adoptRef<TRoute3DAlignment>(mvx_Object_Create(MVX_CLASS_TRoute3DAlignment));

    // Each kind gets its own start station (5 for the axis, 7, 3 and 11 for the others), so a
    // mix-up of stations between kinds shows as an error. The lines written for the referee must
    // repeat these numbers.
    TFixture() {
        route2D->SetAchse(axis.get());
        std::vector<MvxPoint2> plan;
        for (const MvxPoint3& p : POINTS)
            plan.push_back({p.x, p.y});
        // The arguments after the points are their count and the start station. The 5 has to
        // follow the size of POINTS, since the call gets only a pointer.
        polyline = adoptRef<TPolyline2DAlignment>(mvx_Polyline2DAlignment_Create(plan.data(), 5, 7));
        gradienteAl->SetGradientePolyline(gradient.get());
        discrete = adoptRef<TDiscreteAlignment>(
            mvx_DiscreteAlignment_Create(MVX_CLASS_TDiscreteAlignment, POINTS.data(), 5, 3));
        projected = adoptRef<TProjectedPolyline2DAlignment>(
            mvx_DiscreteAlignment_Create(MVX_CLASS_TProjectedPolyline2DAlignment, POINTS.data(), 5, 3));
        spline = adoptRef<TBBSplineAlignment>(mvx_BBSplineAlignment_Create(CONTROL.data(), 7, 11));
        // The spatial route is built from facets of the two alignments, not from copies: a later
        // change to the axis reaches it, as AStartStationShiftMapsEveryOldStation shows.
        route3D->SetHorizontalAlignment(route2D->AsType_IHorizontalAlignment().get());
        route3D->SetVerticalAlignment(gradienteAl->AsType_IVerticalAlignment().get());
    }
};

// Writes the axis in the form the referee reads, start station first and then six numbers per
// element. The elements are computed again and come out the same, as joinedElements depends on
// nothing outside it.
std::string axisLine() {
    std::ostringstream out;
    // Seventeen significant digits bring a double back unchanged. The default of six would put
    // rounding errors far above the limits of 1e-8 into the referee's input.
    out.precision(17);
    out << "axis 5";
    for (const MvxPlanElement& e : joinedElements())
        out << ' ' << e.x << ' ' << e.y << ' ' << e.heading << ' ' << e.length << ' ' << e.k0 << ' ' << e.k1;
    return out.str();
}

// Az must fit the kind: the referee takes three numbers per point for disc and spline and two for
// poly, and a wrong choice would regroup the coordinates.
std::string pointsLine(const char* Akind, double As0, const std::vector<MvxPoint3>& Apoints, bool Az) {
    std::ostringstream out;
    out.precision(17);
    out << Akind << ' ' << As0;
    for (const MvxPoint3& p : Apoints) {
        out << ' ' << p.x << ' ' << p.y;
        if (Az)
            out << ' ' << p.z;
    }
    return out.str();
}

// The gradient needs no start station, as its first vertex carries it. The default precision
// suffices here because GRADIENT holds whole numbers of at most three digits.
std::string gradientLine() {
    std::ostringstream out;
    out << "grad";
    for (const auto& v : GRADIENT)
        out << ' ' << v[0] << ' ' << v[1] << ' ' << v[2];
    return out.str();
}

// Stations spread over the alignment with its main stations and points just beside them.
std::vector<double> stationsOf(TIAlignment& Aa) {
    std::vector<double> s;
    const double a = Aa.GetStartStation(), b = Aa.GetEndStation();
    // 41 stations in even steps, both ends included.
    for (int32_t i = 0; i <= 40; ++i)
        s.push_back(a + (b - a) * i / 40.0);
    // Element joints are where formulas change, so each is asked on the spot and 1e-3 to either
    // side: 105 adds 104.999, 105 and 105.001. Clamping keeps the stations beside the ends on the
    // alignment, where they repeat the end itself.
    auto main = Aa.GetMainStations();
    for (int32_t i = 0; i < main->GetNumStations(); ++i)
        for (double d : {-1e-3, 0.0, 1e-3})
            s.push_back(std::clamp(main->GetStationAt(i) + d, a, b));
    return s;
}

// Writes one query per answer of the plan group; the order of the numbers must stay that of the
// referee's reading. Aa is only read, and the section line must already be in Aout.
void planQueries(std::ostream& Aout, TIHorizontalAlignment& Aa, const std::vector<double>& Astations) {
    for (double s : Astations) {
        TFloat2d p{}, d1{}, d2{}, c{};
        Aa.Evaluate2D(p, s);
        Aa.Derive2D(d1, s, 1);
        Aa.Derive2D(d2, s, 2);
        Aout << "pt " << s << ' ' << p.x << ' ' << p.y << ' ' << d1.x << ' ' << d1.y << ' ' << d2.x << ' '
             << d2.y << ' ' << Aa.GetCurvature2D(s) << '\n';
        // The referee counts offsets to the left of the direction as positive, so -3.5 asks for a
        // point on the right side.
        Aa.EvaluateCross2D(c, s, -3.5);
        Aout << "cross " << s << " -3.5 " << c.x << ' ' << c.y << '\n';
    }
    const TBBox2d box = Aa.CreateBBox2D();
    Aout << "box " << box.minX() << ' ' << box.maxX() << ' ' << box.minY() << ' ' << box.maxY() << '\n';
    // Points whose nearest point is no corner, where the offset's direction is open.
    for (const auto& q : {TFloat2d{{{60, 60}}}, TFloat2d{{{30, 20}}}, TFloat2d{{{-5, 3}}}}) {
        // The call answers offset first and station second, while the query line wants the station
        // first. The last argument false asks for the nearest point rather than a strictly
        // perpendicular foot.
        double t = 0, station = 0;
        EXPECT_TRUE(Aa.TryProjectToCrossSection(t, station, q, false));
        Aout << "proj " << q.x << ' ' << q.y << ' ' << station << ' ' << t << '\n';
    }
}

// GetCurvature1D is compared with the plain second derivative of the height, without a factor for
// the slope. At vertex 120 the slope changes by -1/14 over a curve 80 long, which makes about
// -0.000893.
void heightQueries(std::ostream& Aout, TIVerticalAlignment& Aa, const std::vector<double>& Astations) {
    for (double s : Astations)
        Aout << "ht " << s << ' ' << Aa.EvaluateHeight(s) << ' ' << Aa.DeriveHeight(s, 1) << ' '
             << Aa.GetCurvature1D(s) << '\n';
}

void spatialQueries(std::ostream& Aout, TISpatialAlignment& Aa) {
    const double a = Aa.GetStartStation(), b = Aa.GetEndStation();
    // Two length checks, over the whole alignment and over a part of it. The referee integrates
    // the root of 1 plus the squared slope over the stations, or the spline's speed in space.
    Aout << "len " << a << ' ' << b << ' ' << Aa.GetLength3D() << '\n';
    const double c = a + 0.3 * (b - a), d = a + 0.8 * (b - a);
    // GetLength3D takes the end station before the start station, so the arguments stand the other
    // way round than in the query line.
    Aout << "len " << c << ' ' << d << ' ' << Aa.GetLength3D(d, c) << '\n';
    const TBBox3d box = Aa.CreateBBox3D();
    Aout << "box " << box.minX() << ' ' << box.maxX() << ' ' << box.minY() << ' ' << box.maxY() << ' '
         << box.minZ() << ' ' << box.maxZ() << '\n';
    // The spatial answers are the plan and height answers together.
    for (double s : {a, c, d, b}) {
        TFloat3d p{}, d1{}, x{};
        TFloat2d p2{}, d12{}, x2{};
        Aa.Evaluate3D(p, s);
        Aa.Evaluate2D(p2, s);
        Aa.Derive3D(d1, s, 1);
        Aa.Derive2D(d12, s, 1);
        // The two offsets are across the direction and upward. The upward one is added to the
        // height as it is, which the last check confirms with p.z + 1.5.
        Aa.EvaluateCross3D(x, s, 2, 1.5);
        Aa.EvaluateCross2D(x2, s, 2);
        // Exact comparisons on purpose: the spatial answers must come from the same computation as
        // the plan and height answers, not merely lie close to them.
        EXPECT_EQ(p.x, p2.x);
        EXPECT_EQ(p.z, Aa.EvaluateHeight(s));
        EXPECT_EQ(d1.y, d12.y);
        EXPECT_EQ(d1.z, Aa.DeriveHeight(s, 1));
        EXPECT_EQ(Aa.GetLongitudinalIncline(s), Aa.DeriveHeight(s, 1));
        EXPECT_EQ(x.x, x2.x);
        EXPECT_EQ(x.z, p.z + 1.5);
    }
}

// All queries are gathered in one stream and judged by a single Python run. A section line opens
// each alignment, and the queries after it refer to that one until the next section line.
TEST(Alignments, EveryKindThroughEachGroupAgreesWithTheReferee) {
    TFixture f;
    std::ostringstream q;
    q.precision(17);
    // Plan kinds.
    q << axisLine() << '\n';
    // Held in a local because the queries take a reference to the facet, which is an object of its
    // own.
    auto route2D = f.route2D->AsType_IHorizontalAlignment();
    planQueries(q, *route2D, stationsOf(*f.route2D->AsType_IAlignment()));
    q << pointsLine("poly", 7, POINTS, false) << '\n';
    planQueries(q, *f.polyline->AsType_IHorizontalAlignment(), stationsOf(*f.polyline->AsType_IAlignment()));
    // The height kind.
    q << gradientLine() << '\n';
    heightQueries(q, *f.gradienteAl->AsType_IVerticalAlignment(),
                  stationsOf(*f.gradienteAl->AsType_IAlignment()));
    // Spatial kinds.
    struct TSpatial {
        std::string line;
        std::unique_ptr<TISpatialAlignment> alignment;
    };
    // Every spatial kind goes through the plan, height and spatial groups, so its facets are
    // tested as well as its geometry.
    std::vector<TSpatial> spatial;
    // The projected alignment is built from the same points and start station as the discrete one,
    // so the same referee line serves both.
    spatial.push_back({pointsLine("disc", 3, POINTS, true), f.discrete->AsType_ISpatialAlignment()});
    spatial.push_back({pointsLine("disc", 3, POINTS, true), f.projected->AsType_ISpatialAlignment()});
    spatial.push_back({pointsLine("spline", 11, CONTROL, true), f.spline->AsType_ISpatialAlignment()});
    // This line has no numbers: the referee joins the last axis and the last gradient it read. It
    // works only because both sections were written above.
    spatial.push_back({"r3d", f.route3D->AsType_ISpatialAlignment()});
    for (const TSpatial& s : spatial) {
        ASSERT_NE(s.alignment, nullptr) << s.line;
        q << s.line << '\n';
        const std::vector<double> stations = stationsOf(*s.alignment->AsType_IAlignment());
        planQueries(q, *s.alignment->AsType_IHorizontalAlignment(), stations);
        heightQueries(q, *s.alignment->AsType_IVerticalAlignment(), stations);
        spatialQueries(q, *s.alignment);
    }
    const auto errors = refereeErrors(q.str());
    // The tightest limits go to heights, slopes and lengths. Second derivatives, curvatures and
    // boxes get more room, and feet the most, since the referee finds them by a numeric search for
    // the smallest distance.
    const std::map<std::string, double> limits = {
        {"point", 1e-8}, {"d1", 1e-8}, {"d2", 1e-7},       {"kappa", 1e-7}, {"cross", 1e-8}, {"height", 1e-9},
        {"slope", 1e-9}, {"h2", 1e-9}, {"length3d", 1e-9}, {"box", 1e-7},   {"proj", 1e-6}};
    // The referee prints nothing for a section without queries, so without this check a kind that
    // was never tested would pass unseen.
    for (const char* section : {"axis", "poly", "grad", "disc", "spline", "r3d"})
        EXPECT_TRUE(errors.count(section)) << section;
    // limits.at throws for a key without a limit, so a new kind of query in the referee cannot go
    // unjudged.
    for (const auto& [section, keys] : errors)
        for (const auto& [key, value] : keys)
            EXPECT_LE(value, limits.at(key)) << section << ' ' << key;
}

TEST(Alignments, StationsRunAlongThePlan) {
    TFixture f;
    EXPECT_DOUBLE_EQ(f.route2D->GetStartStation(), 5);
    // 390 is the sum of the element lengths 100, 60, 80, 60 and 90.
    EXPECT_DOUBLE_EQ(f.route2D->GetEndStation(), 5 + 390);
    EXPECT_DOUBLE_EQ(f.gradienteAl->GetStartStation(), -20);
    EXPECT_DOUBLE_EQ(f.gradienteAl->GetEndStation(), 420);
    // The route joins the axis's stations with the gradient's heights, held at its ends.
    EXPECT_DOUBLE_EQ(f.route3D->GetEndStation(), 395);
    EXPECT_DOUBLE_EQ(f.route3D->EvaluateHeight(395), f.gradienteAl->EvaluateHeight(395));
    // Stations of a discrete alignment count the length in plan, so the heights of the points are
    // left out of the sum.
    double plan = 0;
    for (size_t i = 0; i + 1 < POINTS.size(); ++i)
        plan += std::hypot(POINTS[i + 1].x - POINTS[i].x, POINTS[i + 1].y - POINTS[i].y);
    EXPECT_NEAR(f.discrete->GetEndStation() - f.discrete->GetStartStation(), plan, 1e-12);
    // Main stations: element boundaries and gradient vertices.
    auto main = f.route3D->GetMainStations();
    std::vector<double> got;
    for (int32_t i = 0; i < main->GetNumStations(); ++i)
        got.push_back(main->GetStationAt(i));
    // The axis gives 5, 105, 165, 245, 305 and 395, the gradient its vertices 120 and 260. Its end
    // vertices at -20 and 420 lie off the axis and are dropped, and the ends of vertical curves,
    // such as 80, are no main stations.
    EXPECT_EQ(got, (std::vector<double>{5, 105, 120, 165, 245, 260, 305, 395}));
}

TEST(Alignments, Route3DWithoutAPartIsNotValidAndThatGroupAnswersZero) {
    auto route = adoptRef<TRoute3DAlignment>(mvx_Object_Create(MVX_CLASS_TRoute3DAlignment));
    TFixture f;
    // The route is taken through three states: empty, heights only and plan only. Each lacks a
    // part, so it is not valid, yet the part it has must answer.
    EXPECT_FALSE(route->IsValid());
    EXPECT_EQ(route->TryGetHorizontalAlignment(), nullptr);
    route->SetVerticalAlignment(f.gradienteAl->AsType_IVerticalAlignment().get());
    EXPECT_FALSE(route->IsValid());
    EXPECT_DOUBLE_EQ(route->EvaluateHeight(120), f.gradienteAl->EvaluateHeight(120));
    // Filled with 7 beforehand, so that the zeros checked below can only come from the call and
    // not from an untouched variable.
    TFloat2d p{{{7, 7}}};
    route->Evaluate2D(p, 50);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(route->GetLength3D(), 0);
    route->SetHorizontalAlignment(f.route2D->AsType_IHorizontalAlignment().get());
    // Passing null takes a part away again, and the height group falls back to 0 while the plan
    // keeps answering.
    route->SetVerticalAlignment(nullptr);
    EXPECT_FALSE(route->IsValid());
    EXPECT_EQ(route->EvaluateHeight(120), 0);
    EXPECT_EQ(route->TryGetVerticalAlignment(), nullptr);
    route->Evaluate2D(p, 50);
    EXPECT_NE(p.x, 0);
    EXPECT_EQ(route->TryGetHorizontalAlignment()->GetEndStation(), 395);
    // A setter refuses a kind without that group.
    mvxg_TRoute3DAlignment_SetHorizontalAlignment(refOf(route.get()), refOf(f.gradienteAl.get()));
    // The refused call goes through the flat function because the typed setter would not accept a
    // height alignment at all. The earlier plan alignment has to survive the refusal.
    EXPECT_TRUE(route->TryGetHorizontalAlignment() != nullptr);
    EXPECT_EQ(route->TryGetHorizontalAlignment()->GetEndStation(), 395);
}

TEST(Alignments, OutValuesAreWrittenOnEveryPath) {
    TFixture f;
    auto a = f.spline->AsType_ISpatialAlignment();
    const double nan = std::nan("");
    // Out values start at 7 throughout this test; a call that returns early without writing would
    // leave the 7 and fail.
    TFloat2d p{{{7, 7}}};
    a->Evaluate2D(p, nan);
    EXPECT_EQ(p.x, 0);
    TFloat3d v{{{7, 7, 7}}};
    a->Derive3D(v, nan, 1);
    EXPECT_EQ(v.z, 0);
    double t = 7, s = 7;
    // Even when the projection fails on a NaN coordinate, offset and station are both written as
    // 0.
    EXPECT_FALSE(a->TryProjectToCrossSection(t, s, TFloat2d{{{nan, 0}}}, false));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(s, 0);
    // Orthogonally, a point beyond the start has no foot.
    t = s = 7;
    EXPECT_FALSE(f.polyline->TryProjectToCrossSection(t, s, TFloat2d{{{-10, -10}}}, true));
    EXPECT_EQ(t, 0);
    bool approximated = true;
    // A stretch from 50 to 50 has no length and gives no curve. The flag starts as true, so the
    // call must write it on this path too.
    EXPECT_EQ(f.polyline->TryCreateCurve2D(approximated, 50, 50, 0, nullptr), nullptr);
    EXPECT_FALSE(approximated);
    EXPECT_EQ(a->EvaluateHeight(nan), 0);
    // A NaN at the start of the range gives no list at all instead of one with broken stations.
    EXPECT_EQ(a->TryCreateDiscretization(nan, 10, 0.1, 0.1, 0), nullptr);
}

TEST(Alignments, CutsKeepThePointsAtShiftedStations) {
    TFixture f;
    struct TCase {
        const char* name;
        std::unique_ptr<TIHorizontalAlignment> alignment;
        // Whether the cut may consist of straights instead of the exact elements; the tolerance
        // has to fit this choice.
        bool approximated;
        double tolerance;
    };
    std::vector<TCase> cases;
    cases.push_back({"route2D", f.route2D->AsType_IHorizontalAlignment(), false, 1e-9});
    cases.push_back({"polyline", f.polyline->AsType_IHorizontalAlignment(), false, 1e-9});
    cases.push_back({"discrete", f.discrete->AsType_IHorizontalAlignment(), false, 1e-9});
    cases.push_back({"projected", f.projected->AsType_IHorizontalAlignment(), false, 1e-9});
    cases.push_back({"route3D", f.route3D->AsType_IHorizontalAlignment(), false, 1e-9});
    // Straights through a 1 mm discretization stray at most that far.
    cases.push_back({"spline", f.spline->AsType_IHorizontalAlignment(), true, 1e-3});
    for (const TCase& c : cases) {
        const double a = c.alignment->GetStartStation(), b = c.alignment->GetEndStation();
        // The fractions put both cuts inside elements, not on joints. On route2D they are 71.3 in
        // the first straight and 281.9 in the second clothoid, so the cut must split a clothoid.
        const double from = a + 0.17 * (b - a), to = a + 0.71 * (b - a);
        // Starts as the opposite of the expected value, so the comparison fails if the call leaves
        // the flag alone.
        bool approximated = !c.approximated;
        // The cut gets its own start station 1000, so a station s of the source is s - from + 1000
        // on the curve.
        auto curve = c.alignment->TryCreateCurve2D(approximated, from, to, 1000, nullptr);
        ASSERT_NE(curve, nullptr) << c.name;
        EXPECT_EQ(approximated, c.approximated) << c.name;
        EXPECT_NEAR(curve->GetStartStation(), 1000, 1e-12) << c.name;
        EXPECT_NEAR(curve->GetEndStation(), 1000 + (to - from), c.tolerance) << c.name;
        for (int32_t i = 0; i <= 50; ++i) {
            const double s = from + (to - from) * i / 50;
            TFloat2d source{}, cut{};
            c.alignment->Evaluate2D(source, s);
            // Limited to the end of the curve, as rounding can put the last station just beyond
            // it, and a cut made of straights is a little shorter than the spline it follows.
            curve->EvaluateStation(cut, std::min(s - from + 1000, curve->GetEndStation()));
            EXPECT_NEAR(std::hypot(cut.x - source.x, cut.y - source.y), 0, c.tolerance) << c.name << ' ' << s;
        }
    }
}

TEST(Alignments, GradientCutsAreExactOrNil) {
    TFixture f;
    struct TCase {
        const char* name;
        std::unique_ptr<TIVerticalAlignment> alignment;
        double from, to, tolerance;
    };
    std::vector<TCase> cases;
    // 50 to 350 holds both vertical curves whole, 80 to 160 and 210 to 310. The route below it is
    // cut from 10 to 200, which holds the first one and ends before the second begins.
    cases.push_back({"gradient", f.gradienteAl->AsType_IVerticalAlignment(), 50, 350, 1e-9});
    cases.push_back({"route3D", f.route3D->AsType_IVerticalAlignment(), 10, 200, 1e-9});
    cases.push_back({"discrete", f.discrete->AsType_IVerticalAlignment(), 20, 150, 1e-9});
    // A spline's height is no gradient of straights and parabolas, so its cut is only an
    // approximation, hence the wider tolerance.
    cases.push_back({"spline", f.spline->AsType_IVerticalAlignment(), 40, 200, 1e-3});
    for (const TCase& c : cases) {
        auto cut = c.alignment->TryCreateGradientePolyline(c.from, c.to, -100);
        ASSERT_NE(cut, nullptr) << c.name;
        // The bare gradient is put into an alignment of its own, so that it answers stations and
        // heights by the same calls as its source.
        auto shifted = adoptRef<TGradienteAlignment>(mvx_Object_Create(MVX_CLASS_TGradienteAlignment));
        shifted->SetGradientePolyline(cut.get());
        EXPECT_NEAR(shifted->GetStartStation(), -100, 1e-12) << c.name;
        EXPECT_NEAR(shifted->GetEndStation(), -100 + c.to - c.from, 1e-12) << c.name;
        for (int32_t i = 0; i <= 60; ++i) {
            const double s = c.from + (c.to - c.from) * i / 60;
            // Station s of the source lies at s - from - 100 on the cut, since the cut was asked
            // to start at -100.
            EXPECT_NEAR(shifted->EvaluateHeight(s - c.from - 100), c.alignment->EvaluateHeight(s),
                        c.tolerance)
                << c.name << ' ' << s;
        }
    }
    // The vertical curve around 120 runs from 80 to 160.
    EXPECT_EQ(f.gradienteAl->TryCreateGradientePolyline(100, 300, 0), nullptr);
    // 150 lies inside that curve, so an end there would leave a part of it that cannot be kept;
    // the call then gives nil, not an approximation.
    EXPECT_EQ(f.gradienteAl->TryCreateGradientePolyline(0, 150, 0), nullptr);
    // A cut may end exactly where the curve begins, as it then takes only the straight before it.
    EXPECT_NE(f.gradienteAl->TryCreateGradientePolyline(0, 80, 0), nullptr);
}

// The largest distance of dense samples of each step from its chord, in plan and height.
std::pair<double, double> strays(TISpatialAlignment& Aa, const std::vector<double>& As) {
    double plan = 0, height = 0;
    for (size_t i = 0; i + 1 < As.size(); ++i) {
        TFloat2d p{}, q{}, r{};
        Aa.Evaluate2D(p, As[i]);
        Aa.Evaluate2D(q, As[i + 1]);
        const double hp = Aa.EvaluateHeight(As[i]), hq = Aa.EvaluateHeight(As[i + 1]);
        // Only the 49 inner samples are taken; at k = 0 and k = 50 the distance from the chord is
        // 0 by construction.
        for (int32_t k = 1; k < 50; ++k) {
            const double f = k / 50.0, s = As[i] + (As[i + 1] - As[i]) * f;
            Aa.Evaluate2D(r, s);
            const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
            // The foot is held between the ends of the chord. For two stations at the same plan
            // point the chord has no length, and t = 0 measures the distance from that point and
            // avoids a division by zero.
            const double t =
                len2 > 0 ? std::clamp(((r.x - p.x) * dx + (r.y - p.y) * dy) / len2, 0.0, 1.0) : 0.0;
            plan = std::max(plan, std::hypot(r.x - p.x - t * dx, r.y - p.y - t * dy));
            // Heights are compared at the same share of the station range, not at the nearest
            // point of the chord, so this is a purely vertical deviation.
            height = std::max(height, std::abs(Aa.EvaluateHeight(s) - (hp + (hq - hp) * f)));
        }
    }
    return {plan, height};
}

// Copies the stations out, so the result stays usable after the list has been released or refined.
std::vector<double> stationsOfList(TStationDiscretization& Alist) {
    std::vector<double> s;
    for (int32_t i = 0; i < Alist.GetNumStations(); ++i)
        s.push_back(Alist.GetStationAt(i));
    return s;
}

TEST(Alignments, DiscretizationsMeetBothDeviationsAboveTheSmallestStep) {
    TFixture f;
    for (const auto& a : {f.route3D->AsType_ISpatialAlignment(), f.spline->AsType_ISpatialAlignment()}) {
        for (double minStep : {0.0, 2.0}) {
            // The range starts and ends away from the alignment's ends; on the route it is 15 to
            // 390. So the list must contain stations that are no main stations.
            const double start = a->GetStartStation() + 10, end = a->GetEndStation() - 5;
            // The deviations are 0.01 in plan and 0.002 in height, followed by the smallest step.
            auto list = a->TryCreateDiscretization(start, end, 0.01, 0.002, minStep);
            ASSERT_NE(list, nullptr);
            const std::vector<double> s = stationsOfList(*list);
            EXPECT_EQ(s.front(), start);
            EXPECT_EQ(s.back(), end);
            EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
            if (minStep == 0) {
                // The deviations are checked only without a smallest step, since a step of at
                // least 2 can keep the list from being fine enough.
                const auto [plan, height] = strays(*a, s);
                EXPECT_LE(plan, 0.01);
                EXPECT_LE(height, 0.002);
            } else {
                // Main stations stand where they are; the steps between them keep the smallest.
                auto main = a->GetMainStations();
                const std::vector<double> m = stationsOfList(*main);
                for (size_t i = 0; i + 1 < s.size(); ++i) {
                    // A step between two main stations is exempt, because neither end may be moved
                    // to make it longer.
                    const bool both =
                        std::count(m.begin(), m.end(), s[i]) && std::count(m.begin(), m.end(), s[i + 1]);
                    // Steps at the ends of the range are exempt as well: start and end are fixed
                    // by the caller and may fall close to a main station.
                    if (!both && s[i] != start && s[i + 1] != end)
                        EXPECT_GE(s[i + 1] - s[i], minStep) << s[i];
                }
            }
            // The loop runs over a vector returned by value, which lives until the loop ends,
            // although the list it was read from is released at once. Main stations strictly
            // inside the range must be in the list even when the smallest step is 2.
            for (double m : stationsOfList(*a->GetMainStations()))
                if (m > start && m < end)
                    EXPECT_TRUE(std::count(s.begin(), s.end(), m)) << m;
        }
    }
    // Refining a coarse list meets the deviations too.
    auto route = f.route3D->AsType_ISpatialAlignment();
    // The range 0 to 1000 is wider than the route and is cut to 5 to 395. Deviations of 0 ask for
    // no refinement, so only the main stations remain.
    auto coarse = route->TryCreateDiscretization(0, 1000, 0, 0, 0);
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(stationsOfList(*coarse), stationsOfList(*route->GetMainStations()));
    // Refines the list in place, so coarse itself holds the added stations afterwards.
    route->RefineDiscretization(coarse.get(), 0.005, 0.001);
    const auto [plan, height] = strays(*route, stationsOfList(*coarse));
    EXPECT_LE(plan, 0.005);
    EXPECT_LE(height, 0.001);
}

const char* SEARCH_REFEREE = R"(
import sys
import numpy as np
lines = open(sys.argv[1]).read().split('\n')
st = np.array([float(x) for x in lines[0].split()])
for line in lines[1:]:
    w = line.split()
    if not w: continue
    if w[0] == 'find':
        s = float(w[1])
        i = -1 if s < st[0] or s > st[-1] else min(int(np.searchsorted(st, s, 'right')) - 1, len(st) - 2)
        print('find', w[1], i, w[2])
    else:
        a, b = sorted((float(w[1]), float(w[2])))
        if b < st[0] or a > st[-1]:
            lo = hi = -1
        else:
            lo = max(int(np.searchsorted(st, a, 'right')) - 1, 0)
            hi = min(int(np.searchsorted(st, b, 'left')), len(st) - 1)
        print('span', w[1], w[2], lo, hi, w[3], w[4])
)";

// Writes the stations on one line and each question with the engine's answer on the next ones.
// Python repeats the question and both answers, so the test only has to compare the two.
TEST(StationDiscretizations, IndicesAgreeWithNumpySearchsorted) {
    TFixture f;
    auto list = f.polyline->GetMainStations();
    ASSERT_NE(list, nullptr);
    std::ostringstream q;
    q.precision(17);
    const std::vector<double> s = stationsOfList(*list);
    for (double x : s)
        q << x << ' ';
    q << '\n';
    // Probes before, beyond and on both ends, then each station with half a unit to either side.
    // Five stations make 4 + 15 = 19 probes.
    std::vector<double> probes = {s.front() - 1, s.back() + 1, s.front(), s.back()};
    for (double x : s)
        for (double d : {-0.5, 0.0, 0.5})
            probes.push_back(x + d);
    // A station on the joint of two intervals belongs to the later one, except the last station,
    // which belongs to the last interval: index 3 for five stations. Outside the list the index is
    // -1.
    for (double x : probes)
        q << "find " << x << ' ' << list->FindIntervalIndex(x) << '\n';
    // Neighbouring probes serve as the two limits. Some pairs run backwards, such as from beyond
    // the end to the start; the referee sorts them, so the order of the limits must not matter.
    for (size_t i = 0; i + 1 < probes.size(); ++i) {
        int32_t lo = 7, hi = 7;
        const bool found = list->GetOverlapedIndices(lo, hi, probes[i], probes[i + 1]);
        // The return value and the indices must agree: true goes with indices from 0 on, false
        // with -1.
        EXPECT_EQ(found, lo >= 0);
        q << "span " << probes[i] << ' ' << probes[i + 1] << ' ' << lo << ' ' << hi << '\n';
    }
    TTempDir dir;
    std::istringstream answers(runPython(SEARCH_REFEREE, {dir.write("search.txt", q.str())}));
    std::string line;
    int32_t checked = 0;
    while (std::getline(answers, line)) {
        std::istringstream w(line);
        std::string kind;
        w >> kind;
        if (kind == "find") {
            std::string s0;
            int32_t expected = 0, got = 0;
            w >> s0 >> expected >> got;
            EXPECT_EQ(got, expected) << line;
        } else {
            std::string a, b;
            int32_t lo = 0, hi = 0, gotLo = 0, gotHi = 0;
            // The lower index is the last station at or before the stretch, the upper one the
            // first at or after its end, both held within the list. Together they enclose the
            // stretch.
            w >> a >> b >> lo >> hi >> gotLo >> gotHi;
            EXPECT_EQ(gotLo, lo) << line;
            EXPECT_EQ(gotHi, hi) << line;
        }
        ++checked;
    }
    // One answer per probe and one per neighbouring pair: 19 + 18 = 37. This catches a script that
    // stopped early, for which the loop above would pass on fewer lines.
    EXPECT_EQ(checked, static_cast<int32_t>(probes.size() * 2 - 1));
    EXPECT_EQ(list->FindIntervalIndex(std::nan("")), -1);
    // Equal steps, none below the smallest.
    list->RefineByMinStepSize(7);
    const std::vector<double> refined = stationsOfList(*list);
    for (double x : s)
        EXPECT_TRUE(std::count(refined.begin(), refined.end(), x)) << x;
    for (size_t i = 0; i + 1 < refined.size(); ++i) {
        EXPECT_GE(refined[i + 1] - refined[i], 7 - 1e-9);
        EXPECT_LT(refined[i + 1] - refined[i], 14);
    }
}

// Records what each change argument says while the handler runs.
struct TChangeLog {
    // old and stretches are the questions and are set by a test before the change; mapped and
    // changed collect the answers.
    std::vector<double> old = {};
    std::vector<double> mapped = {};
    std::vector<std::pair<double, double>> stretches = {};
    std::vector<bool> changed = {};
    int32_t calls = 0;
    // The answers are appended, so a second change adds to the first ones. A test that compares
    // whole lists also checks that only one change came.
    void onChanged(const TIAlignmentChanged& Achange) {
        ++calls;
        // The argument lives for the call; asking it goes through a copy of our own.
        auto change = Achange.ShallowCopy();
        for (double s : old)
            mapped.push_back(change->UpdateStation(s));
        for (const auto& [a, b] : stretches)
            changed.push_back(change->SegmentChanged(a, b));
    }
};

TEST(AlignmentChanges, AStartStationShiftMapsEveryOldStation) {
    TFixture f;
    auto alignment = f.route2D->AsType_IAlignment();
    TChangeLog log;
    // 222.5 lies within an arc and the others are ends or inside a straight, so the mapping is
    // tested on and off the joints.
    log.old = {5, 100, 222.5, 395};
    log.stretches = {{5, 395}};
    alignment->OnChanged_AddHandler(methodOf<&TChangeLog::onChanged>(&log));
    TFloat2d before{}, after{};
    // The point is taken before the shift. The station mapped from 222.5 must lead back to this
    // point afterwards.
    f.route2D->Evaluate2D(before, 222.5);
    f.axis->SetStartStation(1005);
    EXPECT_EQ(log.calls, 1);
    // The start moves from 5 to 1005, so each station grows by 1000.
    EXPECT_EQ(log.mapped, (std::vector<double>{1005, 1100, 1222.5, 1395}));
    // Only the stations moved.
    EXPECT_EQ(log.changed, std::vector<bool>{false});
    f.route2D->Evaluate2D(after, log.mapped[2]);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    // Alignments built on it pass the change on.
    TChangeLog passed;
    // The second shift starts from 1005, the start left by the first, and must map it to the new
    // start 0.
    passed.old = {1005};
    f.route3D->AsType_IAlignment()->OnChanged_AddHandler(methodOf<&TChangeLog::onChanged>(&passed));
    f.axis->SetStartStation(0);
    EXPECT_EQ(passed.mapped, std::vector<double>{0});
    // The handler is built anew for removal, so it must be recognised by object and method and not
    // by identity. It has to go before the test ends: the log is declared after the fixture and is
    // destroyed first.
    alignment->OnChanged_RemHandler(methodOf<&TChangeLog::onChanged>(&log));
    f.route3D->AsType_IAlignment()->OnChanged_RemHandler(methodOf<&TChangeLog::onChanged>(&passed));
}

TEST(AlignmentChanges, AVertexAddedChangesExactlyTheStretchBetweenItsNeighbours) {
    auto gradient = makeGradient({{0, 100, 0}, {100, 102, 0}, {200, 98, 0}, {300, 99, 0}});
    auto alignment = adoptRef<TGradienteAlignment>(mvx_Object_Create(MVX_CLASS_TGradienteAlignment));
    alignment->SetGradientePolyline(gradient.get());
    TChangeLog log;
    log.old = {150};
    // The new vertex changes heights strictly between its neighbours 100 and 200. Stretches that
    // only touch this range, 0 to 100 and 200 to 300, count as unchanged, while 99 to 100.5
    // reaches into it.
    log.stretches = {{100, 200}, {120, 130}, {0, 100}, {200, 300}, {0, 300}, {99, 100.5}};
    alignment->AsType_IAlignment()->OnChanged_AddHandler(methodOf<&TChangeLog::onChanged>(&log));
    gradient->AddVertex(150, 90);
    EXPECT_EQ(log.calls, 1);
    // Adding a vertex moves heights and not stations, so 150 maps to itself.
    EXPECT_EQ(log.mapped, std::vector<double>{150});
    EXPECT_EQ(log.changed, (std::vector<bool>{true, true, false, false, true, true}));
    // Heights outside the stretch stayed.
    EXPECT_DOUBLE_EQ(alignment->EvaluateHeight(50), 101);
    EXPECT_DOUBLE_EQ(alignment->EvaluateHeight(250), 98.5);
    alignment->AsType_IAlignment()->OnChanged_RemHandler(methodOf<&TChangeLog::onChanged>(&log));
}

struct TLiveCount {
    int64_t during = 0;
    // Counts while the change argument is alive; comparing with a count taken outside the call
    // shows whether the argument is released.
    void onChanged(const TIAlignmentChanged&) { during = mvx_LiveReferences(); }
};

TEST(AlignmentChanges, HandlersComeAndGoAndTheArgumentIsReleasedAfterEach) {
    TFixture f;
    auto alignment = f.route2D->AsType_IAlignment();
    TChangeLog never;
    // Removing a handler that was never added does nothing.
    alignment->OnChanged_RemHandler(methodOf<&TChangeLog::onChanged>(&never));
    TLiveCount count;
    alignment->OnChanged_AddHandler(methodOf<&TLiveCount::onChanged>(&count));
    // The axis makes its station equations on the first move.
    f.axis->SetStartStation(5);
    // Taken after a first move, so objects that the axis makes once and keeps do not look like a
    // leak.
    const int64_t before = mvx_LiveReferences();
    f.axis->SetStartStation(10);
    // During the call at least the change argument is added to the count, and afterwards it must
    // be exactly as before.
    EXPECT_GT(count.during, before);
    EXPECT_EQ(mvx_LiveReferences(), before);
    alignment->OnChanged_RemHandler(methodOf<&TLiveCount::onChanged>(&count));
    count.during = 0;
    f.axis->SetStartStation(20);
    EXPECT_EQ(count.during, 0);
    EXPECT_EQ(never.calls, 0);
    // A new source changes the whole alignment.
    TChangeLog log;
    // 0 to 1 lies before the alignment, which starts at 20 by now. It is still reported as
    // changed, since a replaced source leaves no stretch that could be called the same.
    log.stretches = {{0, 1}};
    alignment->OnChanged_AddHandler(methodOf<&TChangeLog::onChanged>(&log));
    // Taking the axis away raises a change too, and the alignment is not valid afterwards.
    f.route2D->SetAchse(nullptr);
    EXPECT_EQ(log.changed, std::vector<bool>{true});
    EXPECT_FALSE(f.route2D->IsValid());
    EXPECT_EQ(f.route2D->TryGetAchse(), nullptr);
    alignment->OnChanged_RemHandler(methodOf<&TChangeLog::onChanged>(&log));
}

TEST(Alignments, FacetsFollowTheKinds) {
    TFixture f;
    auto discrete = f.discrete->AsType_IAlignment();
    EXPECT_TRUE(discrete->IsType_DiscreteAlignment());
    EXPECT_FALSE(discrete->IsType_BBSplineAlignment());
    EXPECT_FALSE(f.discrete->IsType_ProjectedPolyline2DAlignment());
    EXPECT_EQ(f.discrete->AsType_BBSplineAlignment(), nullptr);
    // A spline alignment counts as a discrete one too, while a plain discrete alignment is neither
    // a spline nor a projected polyline, as the checks above show.
    EXPECT_TRUE(f.spline->IsType_DiscreteAlignment());
    EXPECT_TRUE(f.spline->AsType_IAlignment()->IsType_BBSplineAlignment());
    EXPECT_TRUE(f.projected->AsType_IAlignment()->IsType_ProjectedPolyline2DAlignment());
    struct TCase {
        const char* name;
        std::unique_ptr<TIAlignment> alignment;
        bool horizontal, vertical, spatial, domain;
    };
    // Spatial kinds have both other groups as well. The gradient alignment is the only one here
    // that is no domain object, so it keeps no name.
    std::vector<TCase> cases;
    cases.push_back({"route2D", f.route2D->AsType_IAlignment(), true, false, false, true});
    cases.push_back({"polyline", f.polyline->AsType_IAlignment(), true, false, false, true});
    cases.push_back({"gradient", f.gradienteAl->AsType_IAlignment(), false, true, false, false});
    cases.push_back({"discrete", f.discrete->AsType_IAlignment(), true, true, true, true});
    cases.push_back({"spline", f.spline->AsType_IAlignment(), true, true, true, true});
    cases.push_back({"route3D", f.route3D->AsType_IAlignment(), true, true, true, true});
    for (const TCase& c : cases) {
        ASSERT_NE(c.alignment, nullptr) << c.name;
        EXPECT_EQ(c.alignment->IsType_IHorizontalAlignment(), c.horizontal) << c.name;
        // The vertical facet is asked by conversion and the others by type question, so both ways
        // of asking are covered.
        EXPECT_EQ(c.alignment->AsType_IVerticalAlignment() != nullptr, c.vertical) << c.name;
        EXPECT_EQ(c.alignment->IsType_ISpatialAlignment(), c.spatial) << c.name;
        EXPECT_EQ(c.alignment->IsType_DomainObject(), c.domain) << c.name;
        EXPECT_TRUE(c.alignment->IsValid()) << c.name;
    }
    // Domain-object kinds keep a name.
    f.spline->SetName("Trasse");
    EXPECT_EQ(f.spline->GetName(), "Trasse");
}

TEST(Alignments, ConstructionCallsRefuseBadPoints) {
    // Two equal neighbours make a segment without length, which has no direction; a single point
    // makes no segment at all. Both give the reference 0.
    const MvxPoint2 same[] = {{1, 1}, {1, 1}, {2, 2}};
    EXPECT_EQ(mvx_Polyline2DAlignment_Create(same, 3, 0), 0);
    const MvxPoint2 one[] = {{1, 1}};
    EXPECT_EQ(mvx_Polyline2DAlignment_Create(one, 1, 0), 0);
    const MvxPoint3 bad[] = {{0, 0, 0}, {1, std::nan(""), 0}};
    EXPECT_EQ(mvx_DiscreteAlignment_Create(MVX_CLASS_TDiscreteAlignment, bad, 2, 0), 0);
    // The points are good, but the class tag names a kind that is not built from points, so the
    // call refuses the tag.
    EXPECT_EQ(mvx_DiscreteAlignment_Create(MVX_CLASS_TRoute3DAlignment, POINTS.data(), 5, 0), 0);
    // A cubic spline needs at least four control points, and here only three are offered.
    EXPECT_EQ(mvx_BBSplineAlignment_Create(CONTROL.data(), 3, 0), 0);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The transition forms as the catalogue documents them, "type x" in, "type x f" out.
const char* FORMS_REFEREE = R"(
import sys
import numpy as np
forms = [lambda x: x,
         lambda x: np.where(x <= 0.5, 2 * x ** 2, 1 - 2 * (1 - x) ** 2),
         lambda x: x ** 2,
         lambda x: 3 * x ** 2 - 2 * x ** 3,
         lambda x: x ** 3,
         lambda x: (1 - np.cos(np.pi * x)) / 2]
data = np.loadtxt(sys.argv[1])
s0, s1, v0, v1 = 10.0, 30.0, 1.0, 3.0
worst = 0.0
for t, s, got in data:
    x = np.clip((s - s0) / (s1 - s0), 0, 1)
    worst = max(worst, abs(v0 + (v1 - v0) * forms[int(t)](x) - got))
print(worst)
)";

// Gives an empty container, which answers 0 at each station until an entry is added.
std::unique_ptr<TWideningContainer> makeWidenings() {
    return adoptRef<TWideningContainer>(mvx_Object_Create(MVX_CLASS_TWideningContainer));
}

TEST(Widenings, EachFormAgreesWithNumpy) {
    std::ostringstream data;
    data.precision(17);
    // The type number picks the formula in the script by position, so the order of its list has to
    // follow TWideningType. A type added there without a formula makes the script fail.
    for (int32_t type = 0; type < TWideningType_NUM; ++type) {
        auto widenings = makeWidenings();
        widenings->Add(10, 30, 1, 3, static_cast<TWideningType>(type));
        // Runs from 10 before the entry to 10 beyond it, so the held values 1 and 3 are tested
        // too. The step 0.25 is exact in binary, so the stations do not drift.
        for (double s = 0; s <= 40; s += 0.25)
            data << type << ' ' << s << ' ' << widenings->GetWidening(s) << '\n';
    }
    TTempDir dir;
    EXPECT_LE(std::stod(runPython(FORMS_REFEREE, {dir.write("forms.txt", data.str())})), 1e-12);
    // Entries follow each other by their start; before the first, its start value.
    auto widenings = makeWidenings();
    EXPECT_EQ(widenings->GetWidening(5), 0);
    // Added out of order on purpose. The entry that ends before it starts and the one with NaN
    // must be ignored, otherwise the values at 65 or later would change.
    widenings->Add(50, 60, 3, 0, TWideningType_Linear);
    widenings->Add(10, 20, 0, 3, TWideningType_Bloss);
    widenings->Add(70, 60, 1, 1, TWideningType_Linear);
    widenings->Add(80, 90, std::nan(""), 1, TWideningType_Linear);
    // At 15 the Bloss form gives 3 * 0.25 - 2 * 0.125 = 0.5, so half of 3. At 35, between the
    // entries, the end value 3 holds; at 55 the linear entry is halfway back to 0.
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {15, 1.5}, {35, 3}, {55, 1.5}, {65, 0}};
    for (const auto& [s, w] : expected)
        EXPECT_DOUBLE_EQ(widenings->GetWidening(s), w) << s;
    widenings->Clear();
    EXPECT_EQ(widenings->GetWidening(55), 0);
}

TEST(Widenings, WidenedPointsLieAtTheWideningsOffset) {
    TFixture f;
    auto widenings = makeWidenings();
    widenings->Add(120, 200, 0, 2.5, TWideningType_Sinusoid);
    widenings->Add(260, 300, 2.5, -1, TWideningType_Schramm);
    auto widened = adoptRef<TWidening2DAlignment>(mvx_Object_Create(MVX_CLASS_TWidening2DAlignment));
    EXPECT_FALSE(widened->IsValid());
    widened->SetReference(f.route2D->AsType_IHorizontalAlignment().get());
    EXPECT_EQ(widened->GetWidening(), nullptr);
    widened->SetWidening(widenings.get());
    ASSERT_TRUE(widened->IsValid());
    EXPECT_EQ(widened->GetStartStation(), f.route2D->GetStartStation());
    auto reference = widened->TryGetReference();
    for (double s = 5; s <= 395; s += 2.5) {
        TFloat2d p{}, q{}, d1{}, d2{}, before{}, after{}, d1b{}, d1a{};
        widened->Evaluate2D(p, s);
        // The reference's own cross offset, taken with the widening at this station, is the
        // expected point.
        reference->EvaluateCross2D(q, s, widenings->GetWidening(s));
        EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), 0, 1e-12) << s;
        // Derivatives against central differences of the points and of the tangents.
        const double h = 1e-4, a = std::max(s - h, 5.0), b = std::min(s + h, 395.0);
        widened->Derive2D(d1, s, 1);
        widened->Derive2D(d2, s, 2);
        widened->Evaluate2D(before, a);
        widened->Evaluate2D(after, b);
        widened->Derive2D(d1b, a, 1);
        widened->Derive2D(d1a, b, 1);
        EXPECT_NEAR(d1.x, (after.x - before.x) / (b - a), 1e-6) << s;
        EXPECT_NEAR(d1.y, (after.y - before.y) / (b - a), 1e-6) << s;
        // Away from the joints of the axis and of the widenings, where second derivatives jump.
        const double joints[] = {105, 120, 160, 165, 200, 245, 260, 280, 300, 305};
        const bool smooth = std::none_of(std::begin(joints), std::end(joints),
                                         [&](double Aj) { return std::abs(s - Aj) < 1e-3; });
        if (smooth) {
            EXPECT_NEAR(d2.x, (d1a.x - d1b.x) / (b - a), 1e-5) << s;
            EXPECT_NEAR(d2.y, (d1a.y - d1b.y) / (b - a), 1e-5) << s;
        }
    }
    // The widening's entry changes the stretch from its start on.
    TChangeLog log;
    log.stretches = {{300, 320}, {0, 90}};
    widened->AsType_IAlignment()->OnChanged_AddHandler(methodOf<&TChangeLog::onChanged>(&log));
    widenings->Add(100, 110, -1, 0, TWideningType_Linear);
    EXPECT_EQ(log.changed, (std::vector<bool>{true, false}));
    widened->AsType_IAlignment()->OnChanged_RemHandler(methodOf<&TChangeLog::onChanged>(&log));
    // Without widening the reference shows through.
    widened->SetWidening(nullptr);
    TFloat2d p{}, q{};
    widened->Evaluate2D(p, 222);
    reference->Evaluate2D(q, 222);
    EXPECT_EQ(p.x, q.x);
    // The widened alignment reports its cut as approximated even without a widening, although the
    // reference's own cut is exact. The flag starts as false, so the call must set it.
    bool approximated = false;
    EXPECT_NE(widened->TryCreateCurve2D(approximated, 100, 200, 0, nullptr), nullptr);
    EXPECT_TRUE(approximated);
}

TEST(Widenings, SpatialWideningsOffsetAcrossAndUp) {
    TFixture f;
    auto across = makeWidenings(), up = makeWidenings();
    // The two entries overlap from 150 to 200, so there both offsets change at once; before 100
    // neither has begun.
    across->Add(100, 200, 0, 4, TWideningType_Bloss1F);
    up->Add(150, 250, 0, 0.8, TWideningType_Schramm1F);
    auto widened = adoptRef<TWidening3DAlignment>(mvx_Object_Create(MVX_CLASS_TWidening3DAlignment));
    widened->SetReference(f.route3D->AsType_ISpatialAlignment().get());
    widened->SetHorizontalWidening(across.get());
    widened->SetVerticalWidening(up.get());
    ASSERT_TRUE(widened->IsValid());
    EXPECT_TRUE(widened->GetVerticalWidening()->IsEqualTo(*up));
    for (double s = 5; s <= 395; s += 5) {
        TFloat3d p{}, q{};
        widened->Evaluate3D(p, s);
        // Horizontal widening goes in as the offset across and vertical widening as the offset
        // upward, on the unwidened route.
        f.route3D->EvaluateCross3D(q, s, across->GetWidening(s), up->GetWidening(s));
        EXPECT_NEAR(p.x, q.x, 1e-12);
        EXPECT_NEAR(p.y, q.y, 1e-12);
        EXPECT_NEAR(p.z, q.z, 1e-12);
        // The vertical entry is 0.8 * x² with x = (s - 150) / 100, so its slope is 1.6 * (s - 150)
        // / 10^4, for example 0.008 at 200. From 250 on the widening is constant and adds no
        // slope.
        EXPECT_NEAR(widened->DeriveHeight(s, 1),
                    f.route3D->DeriveHeight(s, 1) + (s > 150 && s < 250 ? 1.6 * (s - 150) / 1e4 : 0), 1e-12)
            << s;
    }
    EXPECT_NE(widened->GetLength3D(), f.route3D->GetLength3D());
    // The containers are shared and not copied: clearing them through the test's own references
    // brings the widened length back to that of the route.
    across->Clear();
    up->Clear();
    EXPECT_NEAR(widened->GetLength3D(), f.route3D->GetLength3D(), 1e-9);
}

TEST(CombinedAlignments, AnswerFromTheirCurveAndGradientAndMoveWithTransformers) {
    TFixture f;
    auto curve = f.axis->GetCurve();
    // Both parts are needed; without a gradient there is no object, just the reference 0.
    EXPECT_EQ(mvx_CombinedAlignment_Create(refOf(curve.get()), 0), 0);
    auto combined = adoptRef<TCombinedAlignment>(
        mvx_CombinedAlignment_Create(refOf(curve.get()), refOf(f.gradient.get())));
    ASSERT_NE(combined, nullptr);
    ASSERT_TRUE(combined->IsValid());
    for (double s = 5; s <= 395; s += 13) {
        TFloat3d p{}, q{};
        combined->Evaluate3D(p, s);
        f.route3D->Evaluate3D(q, s);
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.z, q.z);
    }
    auto external = combined->TryGetExternalStations();
    ASSERT_NE(external, nullptr);
    // The first number is a station on the alignment, the other two the numbers it carries from
    // either side. Only the first can move when the alignment is transformed.
    external->Add(200, 1200, 1200);
    // Twice the size, turned and moved.
    const double k = 2, c = std::cos(0.4) * k, sn = std::sin(0.4) * k;
    // Stored column by column, so the shift 500, -40 stands in the last four numbers. Heights keep
    // their scale, while the plan is doubled and turned by 0.4.
    const double matrix[16] = {c, sn, 0, 0, -sn, c, 0, 0, 0, 0, 1, 0, 500, -40, 0, 1};
    auto transformer = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(matrix));
    TChangeLog log;
    log.old = {5, 200};
    combined->AsType_IAlignment()->OnChanged_AddHandler(methodOf<&TChangeLog::onChanged>(&log));
    TFloat3d before{};
    combined->Evaluate3D(before, 200);
    combined->Transform(transformer->AsType_Transformer().get());
    // Doubling the plan doubles the distance from the start: 200 lies 195 beyond 5 and moves to 5
    // + 390 = 395. The start station itself stays.
    EXPECT_EQ(log.mapped, (std::vector<double>{5, 395}));
    EXPECT_NEAR(combined->GetEndStation(), 5 + 2 * 390, 1e-9);
    TFloat3d after{};
    combined->Evaluate3D(after, 395);
    // The expected point is the matrix applied by hand to the point at the old station 200,
    // compared with the point at the mapped station.
    EXPECT_NEAR(after.x, c * before.x - sn * before.y + 500, 1e-9);
    EXPECT_NEAR(after.y, sn * before.x + c * before.y - 40, 1e-9);
    EXPECT_NEAR(after.z, before.z, 1e-9);
    double intern = 0, incoming = 0, outgoing = 0;
    // The list fetched before the transformation shows the moved station, so it is the alignment's
    // own list and not a copy.
    external->GetAt(intern, incoming, outgoing, 0);
    EXPECT_NEAR(intern, 395, 1e-9);
    combined->AsType_IAlignment()->OnChanged_RemHandler(methodOf<&TChangeLog::onChanged>(&log));
    // A shear leaves it where it is.
    const double shear[16] = {1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto shearing = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(shear));
    combined->Transform(shearing->AsType_Transformer().get());
    // A null transformer is also ignored, and the comparison below is exact, as nothing may have
    // been recomputed.
    combined->Transform(nullptr);
    TFloat3d still{};
    combined->Evaluate3D(still, 395);
    EXPECT_EQ(still.x, after.x);
}

TEST(CombinedAlignments, TheContainersTypedStoresFindThemByGuid) {
    TFixture f;
    auto curve = f.axis->GetCurve();
    auto combined = adoptRef<TCombinedAlignment>(
        mvx_CombinedAlignment_Create(refOf(curve.get()), refOf(f.gradient.get())));
    auto approximator = adoptRef<TAlignmentApproximator>(mvx_Object_Create(MVX_CLASS_TAlignmentApproximator));
    auto container = adoptRef<TVireoContainer>(mvx_Object_Create(MVX_CLASS_TVireoContainer));
    // The two GUIDs differ only in the last byte given, so a lookup that compares just the leading
    // fields would confuse them.
    const TGUID a{1, 2, 3, {4, 5, 6}}, b{1, 2, 3, {4, 5, 7}};
    container->Add_CombinedAlignment(a, combined.get());
    container->Add_AlignmentApproximator(b, approximator.get());
    EXPECT_TRUE(container->TryGet_CombinedAlignment(a)->IsEqualTo(*combined));
    EXPECT_TRUE(container->TryGet_AlignmentApproximator(b)->IsEqualTo(*approximator));
    // Each GUID is known only to the store of its own type; asking the other store finds nothing,
    // though the container holds an object under it.
    EXPECT_EQ(container->TryGet_CombinedAlignment(b), nullptr);
    EXPECT_EQ(container->TryGet_AlignmentApproximator(a), nullptr);
}

TEST(AlignmentApproximators, OfferTheirSettingsAsAttributes) {
    auto approximator = adoptRef<TAlignmentApproximator>(mvx_Object_Create(MVX_CLASS_TAlignmentApproximator));
    auto attributes = approximator->GetAttributes();
    ASSERT_NE(attributes, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < attributes->Size(); ++i)
        names.push_back(attributes->GetAt(i)->GetLocalizedName());
    // The order belongs to the contract here, as the whole list of names is compared.
    EXPECT_EQ(names,
              (std::vector<std::string>{"SiteDeviation", "VerticalDeviation", "MinStepSize", "UseArcs"}));
    auto deviation = approximator->TryGetAttributeByIdentity("SiteDeviation");
    ASSERT_NE(deviation, nullptr);
    EXPECT_EQ(approximator->TryGetAttributeByIdentity("Tolerance"), nullptr);
    EXPECT_TRUE(approximator->IsType_CompUI());
    TFixture f;
    // For a plan alignment without heights the approximator gives nil and no partial result.
    EXPECT_EQ(approximator->TryApproximate(f.route2D->AsType_IAlignment().get(), 10, 100), nullptr);
}

// "x y z m0 … m15" in (column by column), the moved point out.
const char* MATRIX_REFEREE = R"(
import sys
import numpy as np
for line in open(sys.argv[1]):
    v = np.array([float(x) for x in line.split()])
    m = v[3:].reshape(4, 4).T
    print(' '.join('%.17g' % c for c in (m @ np.append(v[:3], 1))[:3]))
)";

TEST(MultiAlignments, StationsRunOnAcrossSectionsAndTransformedSectionsMove) {
    TFixture f;
    auto multi = adoptRef<TMultiAlignment>(mvx_Object_Create(MVX_CLASS_TMultiAlignment));
    EXPECT_FALSE(multi->IsValid());
    const double c = std::cos(1.1), s = std::sin(1.1);
    // A turn by 1.1 about the vertical and a shift by 300, 200 and 5, stored column by column.
    // Heights of the section it belongs to therefore rise by 5.
    const double matrix[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 300, 200, 5, 1};
    auto transformer = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(matrix));
    // The first section sets the start station 100, and each later one goes on where the one
    // before ended, whatever its own stations are.
    multi->AddSection(f.route3D->AsType_IAlignment().get(), 100, 250, nullptr);
    multi->AddSection(f.spline->AsType_IAlignment().get(), 30, 90, transformer->AsType_Transformer().get());
    // The discrete alignment begins at 3, so only 3 to 20 of the wanted -50 to 20 exists. The
    // section is cut to that and counts 17.
    multi->AddSection(f.discrete->AsType_IAlignment().get(), -50, 20, nullptr);
    // A section without alignment and, in the next call, one without length add nothing, which the
    // end station below confirms.
    multi->AddSection(nullptr, 0, 10, nullptr);
    multi->AddSection(f.discrete->AsType_IAlignment().get(), 40, 40, nullptr);
    ASSERT_TRUE(multi->IsValid());
    EXPECT_EQ(multi->GetStartStation(), 100);
    // 150 of the route, 60 of the spline, the discrete alignment's 3 to 20.
    EXPECT_NEAR(multi->GetEndStation(), 100 + 150 + 60 + 17, 1e-12);
    auto main = multi->GetMainStations();
    // Main stations are those of the sources moved to the common stations, such as 105 to 245 from
    // the route, together with the joints 250 and 310 and the end 327.
    const std::vector<double> m = stationsOfList(*main);
    for (double x : {100.0, 105.0, 120.0, 165.0, 245.0, 250.0, 310.0, 327.0})
        EXPECT_TRUE(std::count(m.begin(), m.end(), x)) << x;
    // The middle section, through the matrix.
    auto engine = morvex::alignmentOf(refOf(multi.get()));
    auto spline = morvex::alignmentOf(refOf(f.spline.get()));
    std::ostringstream in;
    in.precision(17);
    std::vector<MvxPoint3> got;
    for (double t = 0; t <= 60; t += 4) {
        // Station 30 + t of the spline corresponds to 250 + t of the whole, as the section starts
        // at 30 and follows 150 of the route from 100.
        const MvxPoint2 p = spline->point(30 + t);
        in << p.x << ' ' << p.y << ' ' << spline->height(30 + t);
        for (double v : matrix)
            in << ' ' << v;
        in << '\n';
        // At 310 the next section answers already, so the last probe stays 1e-6 before it. The
        // limit of 1e-5 in the comparison leaves room for this small step.
        const MvxPoint2 q = engine->point(250 + std::min(t, 59.999999));
        got.push_back({q.x, q.y, engine->height(250 + std::min(t, 59.999999))});
    }
    TTempDir dir;
    std::istringstream out(runPython(MATRIX_REFEREE, {dir.write("points.txt", in.str())}));
    for (const MvxPoint3& g : got) {
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(out >> x >> y >> z);
        EXPECT_NEAR(std::hypot(g.x - x, g.y - y), 0, 1e-5);
        EXPECT_NEAR(g.z, z, 1e-5);
    }
    // Discretizations run across every section.
    auto list = multi->TryCreateDiscretization(0, 1000, 0.01, 0.01, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetStationAt(0), 100);
    EXPECT_NEAR(list->GetStationAt(list->GetNumStations() - 1), 327, 1e-12);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

TEST(GradienteGenerators, KeepTheirInputsAndAreValidWithConditionsInOrder) {
    TFixture f;
    auto generator = adoptRef<TGradienteGenerator>(mvx_Object_Create(MVX_CLASS_TGradienteGenerator));
    auto setting =
        adoptRef<TGradienteGeneratorSetting>(mvx_Object_Create(MVX_CLASS_TGradienteGeneratorSetting));
    auto model = adoptRef<TElevationModel>(mvx_Object_Create(MVX_CLASS_TElevationModel));
    EXPECT_FALSE(generator->IsValid());
    EXPECT_EQ(generator->TryGetElevationModel(), nullptr);
    generator->SetElevationModel(model.get());
    generator->SetGeneratorSetting(setting.get());
    EXPECT_TRUE(generator->TryGetElevationModel()->IsEqualTo(*model));
    EXPECT_TRUE(generator->TryGetGeneratorSetting()->IsEqualTo(*setting));
    generator->SetElevationModel(nullptr);
    EXPECT_EQ(generator->TryGetElevationModel(), nullptr);
    generator->SetStartConstraint(20, 100.5, 0.01);
    generator->SetEndConstraint(380, 98, -0.02);
    // NaN is refused as a whole: the earlier end condition 380, 98, -0.02 is read back unchanged
    // below.
    generator->SetEndConstraint(std::nan(""), 1, 1);
    double s = 0, h = 0, i = 0;
    generator->GetEndConstraint(s, h, i);
    EXPECT_EQ((std::array{s, h, i}), (std::array{380.0, 98.0, -0.02}));
    generator->GetStartConstraint(s, h, i);
    EXPECT_EQ((std::array{s, h, i}), (std::array{20.0, 100.5, 0.01}));
    generator->AddConstraint(50, 80, -1.5, 0.8);
    generator->AddConstraint(90, 120, 2, 1.2);
    ASSERT_EQ(generator->GetNumConstraints(), 2);
    double a = 0, b = 0, t = 0, d = 0;
    generator->GetConstraintAt(a, b, t, d, 1);
    EXPECT_EQ((std::array{a, b, t, d}), (std::array{90.0, 120.0, 2.0, 1.2}));
    // With two constraints index 2 is past the end. The four values still hold those of index 1,
    // so the zeros prove that the call writes them.
    generator->GetConstraintAt(a, b, t, d, 2);
    EXPECT_EQ((std::array{a, b, t, d}), (std::array{0.0, 0.0, 0.0, 0.0}));
    generator->ClearConstraints();
    EXPECT_EQ(generator->GetNumConstraints(), 0);
    auto crossing = adoptRef<THDDBoringSetting>(mvx_Object_Create(MVX_CLASS_THDDBoringSetting));
    auto pit = adoptRef<TPitSetting>(mvx_Object_Create(MVX_CLASS_TPitSetting));
    auto asCrossing = crossing->AsType_CableSystemCrossingSetting();
    // A start pit without an end pit is accepted; the crossing setting is the part that counts,
    // and the next call without one adds nothing.
    generator->AddCrossing(100, 140, pit.get(), nullptr, asCrossing.get());
    generator->AddCrossing(200, 230, nullptr, nullptr, nullptr);
    EXPECT_EQ(generator->GetNumCrossings(), 1);
    // Nothing has been computed for this crossing yet, so there is no result to find.
    EXPECT_EQ(generator->TryGetCrossingResult(asCrossing.get()), nullptr);
    generator->ClearCrossings();
    EXPECT_EQ(generator->GetNumCrossings(), 0);
    // Valid on a plan alignment with the conditions in order on it.
    struct TCase {
        double start, end;
        bool valid;
    };
    generator->SetAlignment(f.route2D->AsType_IHorizontalAlignment().get());
    // The axis runs from 5 to 395. Both ends are allowed as conditions, while 0 and 400 lie off it
    // and 380 to 20 runs backwards.
    for (const TCase& c : {TCase{20, 380, true}, TCase{380, 20, false}, TCase{0, 100, false},
                           TCase{5, 395, true}, TCase{100, 400, false}}) {
        generator->SetStartConstraint(c.start, 100, 0);
        generator->SetEndConstraint(c.end, 100, 0);
        EXPECT_EQ(generator->IsValid(), c.valid) << c.start << ' ' << c.end;
    }
    EXPECT_TRUE(generator->TryGetAlignment()->IsEqualTo(*f.route2D->AsType_IHorizontalAlignment()));
    // Even with valid inputs both calls give nil, which callers have to expect.
    EXPECT_EQ(generator->TryCreateDummyGradiente(), nullptr);
    EXPECT_EQ(generator->TryApproximate(), nullptr);
}

TEST(CrossingResults, AnswerFalseWhileUnsetAndWhatTheirBagHolds) {
    auto result = adoptRef<TICrossingResult>(mvx_Object_Create(MVX_CLASS_TICrossingResult));
    double length = 7, start = 7, end = 7;
    EXPECT_FALSE(result->TryGetLength(length, TCrossingLengthType_BohrungsLaenge3D));
    // The values start at 7, so the zeros show that a failed query writes its results too.
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(result->TryGetRange(start, end, TRangeType_Bohrung));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    // The result keeps its values in a bag under a name and the number of the kind: Length3 is the
    // boring's length in space, RangeStart4 and RangeEnd4 its range. Filling the bag directly
    // stands for a computed result.
    auto bag = morvex::genericOf(refOf(result.get()));
    bag->setDouble("Length3", 42.5);
    bag->setDouble("RangeStart4", 120);
    bag->setDouble("RangeEnd4", 162.5);
    EXPECT_TRUE(result->TryGetLength(length, TCrossingLengthType_BohrungsLaenge3D));
    EXPECT_EQ(length, 42.5);
    // The bag holds a length for kind 3 only; a different kind must answer false and not borrow
    // that value.
    EXPECT_FALSE(result->TryGetLength(length, TCrossingLengthType_BohrungsLaenge2D));
    EXPECT_TRUE(result->TryGetRange(start, end, TRangeType_Bohrung));
    EXPECT_EQ(start, 120);
    EXPECT_EQ(end, 162.5);
    EXPECT_FALSE(result->TryGetRange(start, end, TRangeType_Sicherheitsbereich));
    // A number outside the enumeration must find nothing.
    EXPECT_FALSE(result->TryGetLength(length, static_cast<TCrossingLengthType>(-1)));
}

TEST(CrossingResults, WriteWhatIsSetIntoABimObject) {
    test::TBimTestStorage storage;
    auto object = storage.storage().CreateObject();
    ASSERT_TRUE(object);
    // The family BASE and its name come first, because the query below finds the object by the
    // value Crossing A.
    object->AddFamily_BASE("Crossing A", "");
    // Left by an earlier write: a length and a range the result no longer has.
    object->SetFloat64(TBIM_ATTRIBUTE_CABLECROSSING_BOHRUNGSLAENGE_2D, 9);
    object->SetFloat64(TBIM_ATTRIBUTE_CABLECROSSING_STARTSTATION_SICHERHEITSBEREICH, 1);
    object->SetFloat64(TBIM_ATTRIBUTE_CABLECROSSING_ENDSTATION_SICHERHEITSBEREICH, 2);

    auto result = adoptRef<TICrossingResult>(mvx_Object_Create(MVX_CLASS_TICrossingResult));
    auto bag = morvex::genericOf(refOf(result.get()));
    bag->setDouble("Length0", 0); // a length of 0 that is set is written
    // Of the kinds not set here, none may appear in the file, and the values left from before must
    // be removed.
    bag->setDouble("Length3", 42.5);
    bag->setDouble("RangeStart4", 120);
    bag->setDouble("RangeEnd4", 162.5);
    bag->setDouble("RangeStart7", 95);
    bag->setDouble("RangeEnd7", 190.25);
    bag->setDouble("RangeStart5", 110); // without its end the range is unset
    result->WriteBIMObject(object.get());

    // The left join with coalesce would show an attribute without a family as a dash instead of
    // hiding the row, so a missing family link shows up in the comparison.
    const std::string values =
        "SELECT a.key, coalesce(f.key, '-'), a.value_type, a.value_format, v.data FROM value v "
        "JOIN attribute a ON a.id = v.attribute LEFT JOIN family f ON f.id = a.family "
        "WHERE v.object = (SELECT object FROM value WHERE data = 'Crossing A') ORDER BY a.key;";
    const std::string families = "SELECT f.key FROM object_family j JOIN family f ON f.id = j.family "
                                 "ORDER BY f.key;";
    // The name and six values remain. The old 9, 1 and 2 are gone, the length of 0 is kept as 0.0,
    // and the range with only a start has left no row. Stations have the value format 100, lengths
    // 0.
    const std::string expected =
        "BASE_NAME|BASE|1000|0|Crossing A\n"
        "CABLECROSSING_BOHRUNGSLAENGE_3D|CABLECROSSING|200|0|42.5\n"
        "CABLECROSSING_EINFLUSSLAENGE_2D|CABLECROSSING|200|0|0.0\n"
        "CABLECROSSING_ENDSTATION_BOHRUNG|CABLECROSSING|200|100|162.5\n"
        "CABLECROSSING_ENDSTATION_GRADIENTENEINFLUSSBEREICH|CABLECROSSING|200|100|190.25\n"
        "CABLECROSSING_STARTSTATION_BOHRUNG|CABLECROSSING|200|100|120.0\n"
        "CABLECROSSING_STARTSTATION_GRADIENTENEINFLUSSBEREICH|CABLECROSSING|200|100|95.0\n";
    EXPECT_EQ(storage.query(values), expected);
    // WriteBIMObject has to attach the family of the crossing values itself, as the test added
    // only BASE.
    EXPECT_EQ(storage.query(families), "BASE\nCABLECROSSING\n");
    // The engine's own reading agrees with the file.
    EXPECT_EQ(object->GetFloat64(TBIM_ATTRIBUTE_CABLECROSSING_BOHRUNGSLAENGE_3D), 42.5);
    EXPECT_TRUE(object->HasValue("CABLECROSSING_EINFLUSSLAENGE_2D"));
    EXPECT_FALSE(object->HasValue("CABLECROSSING_EINFLUSSLAENGE_3D"));

    // Nil, a storage and a family in the place of the BIM object change nothing, though the
    // result now holds more.
    auto family = object->AddAndGetFamily(TBIM_FAMILY_CABLECROSSING);
    ASSERT_TRUE(family);
    // Gives the result a value that the file lacks. A write that did go through would then change
    // the tables, so the equal snapshots mean something.
    bag->setDouble("Length1", 7);
    // Attributes and families are in the snapshot too, so a call that leaves the values alone but
    // registers a key is also noticed.
    const std::string everything = "SELECT object, attribute, data FROM value ORDER BY 1, 2; "
                                   "SELECT * FROM object_family ORDER BY 1, 2; SELECT * FROM attribute "
                                   "ORDER BY 1; SELECT count(*) FROM object;";
    const std::string before = storage.query(everything);
    result->WriteBIMObject(nullptr);
    // The flat function takes any reference, which lets the test pass a storage and a family where
    // the typed method accepts only a BIM object.
    mvxg_TICrossingResult_WriteBIMObject(refOf(result.get()), refOf(&storage.storage()));
    mvxg_TICrossingResult_WriteBIMObject(refOf(result.get()), refOf(family.get()));
    EXPECT_EQ(storage.query(everything), before);
}

TEST(CrossingSettings, OfferTheirAttributesAndFacetsAndAreFoundByGuid) {
    struct TCase {
        int32_t tag;
        std::vector<std::string> identities;
        bool crossing;
    };
    // The boring settings repeat the three attributes of the general crossing setting and add
    // their own behind them. The pit and the generator setting are no crossing settings, which the
    // last value says.
    const std::vector<TCase> cases = {
        {MVX_CLASS_TCableSystemCrossingSetting, {"Name", "MinCover", "SafetyDistance"}, true},
        {MVX_CLASS_THDDBoringSetting,
         {"Name", "MinCover", "SafetyDistance", "EntryAngle", "ExitAngle", "MinBendingRadius"},
         true},
        {MVX_CLASS_TThrustBoringSetting, {"Name", "MinCover", "SafetyDistance", "PipeDiameter"}, true},
        {MVX_CLASS_TPitSetting, {"Name", "Length", "Width", "Depth"}, false},
        {MVX_CLASS_TGradienteGeneratorSetting, {"Name", "MinCover", "MaxIncline", "MinHalbmesser"}, false}};
    for (const TCase& c : cases) {
        // Each class is made by its tag and held as a plain domain object, so one loop can ask all
        // of them for their facets.
        auto object = adoptRef<TDomainObject>(mvx_Object_Create(c.tag));
        ASSERT_NE(object, nullptr);
        auto ui = object->AsType_CompUI();
        ASSERT_NE(ui, nullptr) << c.tag;
        auto attributes = ui->GetAttributes();
        std::vector<std::string> names;
        for (int32_t i = 0; i < attributes->Size(); ++i)
            names.push_back(attributes->GetAt(i)->GetLocalizedName());
        EXPECT_EQ(names, c.identities) << c.tag;
        // An identity that none of the classes offers must give nil.
        EXPECT_EQ(ui->TryGetAttributeByIdentity("Drehmoment"), nullptr);
        EXPECT_EQ(object->IsType_CableSystemCrossingSetting(), c.crossing) << c.tag;
    }
    auto container = adoptRef<TVireoContainer>(mvx_Object_Create(MVX_CLASS_TVireoContainer));
    auto pit = adoptRef<TPitSetting>(mvx_Object_Create(MVX_CLASS_TPitSetting));
    auto setting =
        adoptRef<TGradienteGeneratorSetting>(mvx_Object_Create(MVX_CLASS_TGradienteGeneratorSetting));
    auto crossing = adoptRef<TThrustBoringSetting>(mvx_Object_Create(MVX_CLASS_TThrustBoringSetting));
    auto result = adoptRef<TICrossingResult>(mvx_Object_Create(MVX_CLASS_TICrossingResult));
    const TGUID a{9, 1, 1, {1}}, b{9, 1, 1, {2}}, c{9, 1, 1, {3}}, d{9, 1, 1, {4}};
    container->Add_PitSetting(a, pit.get());
    container->Add_GradienteGeneratorSetting(b, setting.get());
    // The thrust boring is stored through its general facet. The lookup below must still know its
    // actual kind, so the store keeps the object and not just the facet.
    container->Add_CableSystemCrossingSetting(c, crossing->AsType_CableSystemCrossingSetting().get());
    container->Add_ICrossingResult(d, result.get());
    EXPECT_TRUE(container->TryGet_PitSetting(a)->IsEqualTo(*pit));
    EXPECT_TRUE(container->TryGet_GradienteGeneratorSetting(b)->IsEqualTo(*setting));
    EXPECT_TRUE(container->TryGet_CableSystemCrossingSetting(c)->IsType_ThrustBoringSetting());
    EXPECT_TRUE(container->TryGet_ICrossingResult(d)->IsEqualTo(*result));
    // b belongs to the generator setting, so the store for pits must not find it.
    EXPECT_EQ(container->TryGet_PitSetting(b), nullptr);
}

TEST(RailNetworks, ArraysAreRealAndModelsAreNamedDomainObjects) {
    auto networks = std::make_unique<TArray_RailNetwork>();
    auto first = adoptRef<TRailNetwork>(mvx_Object_Create(MVX_CLASS_TRailNetwork));
    auto second = adoptRef<TRailNetwork>(mvx_Object_Create(MVX_CLASS_TRailNetwork));
    networks->Add(first.get());
    networks->Add(second.get());
    // Nil takes a place of its own, which answers nil.
    networks->Add(nullptr);
    // The nil entry counts: the size is 3, and index 2 is a real place that holds nil, unlike
    // index 3, which is past the end and answers the same.
    ASSERT_EQ(networks->Size(), 3);
    EXPECT_TRUE(networks->GetAt(1)->IsEqualTo(*second));
    EXPECT_EQ(networks->GetAt(2), nullptr);
    EXPECT_EQ(networks->GetAt(3), nullptr);
    networks->Clear();
    EXPECT_EQ(networks->Size(), 0);
    auto model = adoptRef<TGNDMDL>(mvx_Object_Create(MVX_CLASS_TGNDMDL));
    model->SetName("Netz");
    EXPECT_EQ(model->GetName(), "Netz");
    EXPECT_TRUE(model->IsType_DomainObject());
    // The model is a named domain object but gives no network of its own.
    EXPECT_EQ(model->CreateRailNetwork(), nullptr);
    auto planPro = adoptRef<TPlanProMDL>(mvx_Object_Create(MVX_CLASS_TPlanProMDL));
    // Starts as null and is passed by reference, so the call is expected to fill it with an array.
    std::unique_ptr<TArray_RailNetwork> made;
    planPro->CreateRailNetworks(made);
    // The engine makes no networks: the empty array handed in comes back empty.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Size(), 0);
    auto controller =
        adoptRef<TGradienteVertexController>(mvx_Object_Create(MVX_CLASS_TGradienteVertexController));
    EXPECT_TRUE(controller->IsType_RouteController());
    auto common = controller->AsType_RouteController();
    // The general route controller facet must tell its kinds apart: a gradient vertex controller
    // is a route controller but none for axis vertices.
    EXPECT_FALSE(common->IsType_AchseVertexController());
}

} // namespace
} // namespace vx
