// Route geometry against an independent implementation of docs/route-geometry.md in
// Python: clothoids through scipy's Fresnel integrals, other elements through the closed
// forms of straights and arcs or scipy's quadrature of the heading.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "engine/UMorvexTransformers.h"
#include "engine/binding/route.h"
#include "morvex/route/Route.h"
#include "morvex/transformers/Transformers.h"

namespace vx {
namespace {

using test::runPython;
using test::TTempDir;

// The referee. Element lines "el x y h L k0 k1", then its queries:
//   "pt u px py t1x t1y t2x t2y t3x t3y kappa theta" (point, derivatives 1 to 3, curvature,
//   tangent angle at parameter u), "box minx maxx miny maxy n" (the box and n points that
//   must lie in it), "proj qx qy found station offset" (an orthogonal projection).
// Prints the largest error of each kind, and the projection cases it disagrees with.
const char* REFEREE = R"(
import sys
import numpy as np
from scipy.special import fresnel
from scipy.integrate import quad
from scipy.optimize import minimize_scalar
import warnings
from scipy.integrate import IntegrationWarning
warnings.simplefilter("ignore", IntegrationWarning)

class El:
    def __init__(s, v):
        s.x, s.y, s.h, s.L, s.k0, s.k1 = v
        s.c = (s.k1 - s.k0) / s.L
    def heading(s, u): return s.h + s.k0 * u + s.c * u * u / 2
    def kappa(s, u): return s.k0 + s.c * u
    def point(s, u):
        if s.k0 == s.k1:
            if s.k0 == 0:
                return np.array([s.x + u * np.cos(s.h), s.y + u * np.sin(s.h)])
            r = 1 / s.k0
            return np.array([s.x + r * (np.sin(s.heading(u)) - np.sin(s.h)),
                             s.y - r * (np.cos(s.heading(u)) - np.cos(s.h))])
        if s.k0 == 0:
            return s.fresnel_point(u)
        fx = quad(lambda t: np.cos(s.heading(t)), 0, u, epsabs=1e-13, epsrel=1e-14, limit=500)[0]
        fy = quad(lambda t: np.sin(s.heading(t)), 0, u, epsabs=1e-13, epsrel=1e-14, limit=500)[0]
        return np.array([s.x + fx, s.y + fy])
    # Any clothoid as a stretch of the one whose curvature is c v, v = u - u0.
    def fresnel_point(s, u):
        u = np.asarray(u, dtype=float)
        if s.k0 == s.k1:
            return np.array([s.point(v) for v in np.atleast_1d(u)]).T.reshape((2,) + u.shape)
        u0 = -s.k0 / s.c
        a = np.sqrt(np.pi / abs(s.c))
        def F(v):
            S, C = fresnel(v / a)
            return a * C, np.sign(s.c) * a * S
        base = s.h - s.c * u0 * u0 / 2
        x1, y1 = F(u - u0)
        x0, y0 = F(-u0)
        dx, dy = x1 - x0, y1 - y0
        return np.array([s.x + np.cos(base) * dx - np.sin(base) * dy,
                         s.y + np.sin(base) * dx + np.cos(base) * dy])

err = {"point": 0.0, "d1": 0.0, "d2": 0.0, "d3": 0.0, "kappa": 0.0, "theta": 0.0, "box": 0.0,
       "outside": 0.0, "proj": 0.0}
bad = []
el = None
for line in open(sys.argv[1]):
    w = line.split()
    if not w: continue
    v = [float(t) for t in w[1:]]
    if w[0] == "el":
        el = El(v)
    elif w[0] == "pt":
        u = v[0]
        th, k = el.heading(u), el.kappa(u)
        T, N = np.array([np.cos(th), np.sin(th)]), np.array([-np.sin(th), np.cos(th)])
        err["point"] = max(err["point"], np.max(np.abs(el.point(u) - v[1:3])))
        err["d1"] = max(err["d1"], np.max(np.abs(T - v[3:5])))
        err["d2"] = max(err["d2"], np.max(np.abs(k * N - v[5:7])))
        err["d3"] = max(err["d3"], np.max(np.abs(el.c * N - k * k * T - v[7:9])))
        err["kappa"] = max(err["kappa"], abs(k - v[9]))
        err["theta"] = max(err["theta"], abs(th - v[10]))
    elif w[0] == "box":
        us = np.linspace(0, el.L, 10000)
        p = el.fresnel_point(us)
        # Each extreme of the samples refined to the element's own.
        ref = []
        for axis, sign in ((0, 1), (0, -1), (1, 1), (1, -1)):
            i = int(np.argmin(sign * p[axis]))
            lo, hi = us[max(i - 1, 0)], us[min(i + 1, len(us) - 1)]
            r = minimize_scalar(lambda t: sign * el.fresnel_point(t)[axis], bounds=(lo, hi), method="bounded",
                                options={"xatol": 1e-12})
            ref.append(min(sign * el.fresnel_point(r.x)[axis], sign * p[axis][i]) * sign)
        box = [v[0], v[1], v[2], v[3]]
        err["box"] = max(err["box"], abs(box[0] - ref[0]), abs(box[1] - ref[1]), abs(box[2] - ref[2]),
                         abs(box[3] - ref[3]))
        outside = max(box[0] - p[0].min(), p[0].max() - box[1], box[2] - p[1].min(), p[1].max() - box[3], 0)
        err["outside"] = max(err["outside"], outside)
    elif w[0] == "proj":
        q = np.array(v[0:2])
        us = np.linspace(0, el.L, 20001)
        d = np.hypot(*(el.fresnel_point(us) - q[:, None]))
        i = int(np.argmin(d))
        lo, hi = us[max(i - 1, 0)], us[min(i + 1, len(us) - 1)]
        r = minimize_scalar(lambda t: np.hypot(*(el.fresnel_point(t) - q)), bounds=(lo, hi), method="bounded",
                            options={"xatol": 1e-12})
        u = r.x
        ends = min(d[0], d[-1])
        interior = r.fun < ends - 1e-9
        foot = el.fresnel_point(u)
        th = el.heading(u)
        offset = -(q[0] - foot[0]) * np.sin(th) + (q[1] - foot[1]) * np.cos(th)
        if interior != (v[2] == 1):
            bad.append(line.strip())
        elif interior:
            err["proj"] = max(err["proj"], abs(offset - v[4]), abs(u - v[3]) * 1e-3)
for k in err:
    print(k, err[k])
for b in bad:
    print("bad", b)
)";

std::map<std::string, double> parseErrors(const std::string& Aoutput, std::vector<std::string>& aimBad) {
    std::map<std::string, double> errors;
    std::istringstream in(Aoutput);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("bad", 0) == 0) {
            aimBad.push_back(line);
            continue;
        }
        std::istringstream words(line);
        std::string key;
        double value = 0;
        if (words >> key >> value)
            errors[key] = value;
    }
    return errors;
}

std::unique_ptr<TRouteElement2D> makeElement(const MvxPlanElement& Ae, double AstartStation = 0) {
    return adoptRef<TRouteElement2D>(mvx_RouteElement2D_Create(&Ae, AstartStation));
}

std::unique_ptr<TCurve2D> makeCurve(const std::vector<MvxPlanElement>& Aelements, double AstartStation) {
    return adoptRef<TCurve2D>(
        mvx_Curve2D_Create(Aelements.data(), static_cast<int32_t>(Aelements.size()), AstartStation));
}

// Elements joined end to start: a straight, a clothoid into an arc, the arc and a clothoid
// out of it, a reverse arc.
std::vector<MvxPlanElement> joinedElements(double Ax, double Ay, double Aheading) {
    const std::vector<std::array<double, 3>> shape = {{120, 0, 0},
                                                      {80, 0, 1.0 / 300},
                                                      {150, 1.0 / 300, 1.0 / 300},
                                                      {80, 1.0 / 300, 0},
                                                      {60, -1.0 / 200, -1.0 / 200}};
    std::vector<MvxPlanElement> elements;
    double x = Ax, y = Ay, h = Aheading;
    for (const auto& [length, k0, k1] : shape) {
        elements.push_back({x, y, h, length, k0, k1});
        auto element = makeElement(elements.back());
        TFloat2d end{};
        element->GetEndPosition(end);
        x = end.x;
        y = end.y;
        h = element->GetTangentAngleParameter(length);
    }
    return elements;
}

TEST(RouteElements, PointsDerivativesBoxesAndProjectionsAgreeWithTheReferee) {
    std::mt19937_64 random(6917);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    TTempDir dir;
    std::ostringstream queries;
    queries.precision(17);
    int elements = 0;
    for (int kind = 0; kind < 4; ++kind)
        for (int n = 0; n < 6; ++n) {
            const double length = 50 + 950 * unit(random);
            const double k = (unit(random) < 0.5 ? -1 : 1) / (150 + 3000 * unit(random));
            MvxPlanElement e{-500 + 1000 * unit(random),
                             -500 + 1000 * unit(random),
                             2 * std::numbers::pi * unit(random),
                             length,
                             0,
                             0};
            if (kind == 1)
                e.k0 = e.k1 = k; // an arc
            else if (kind == 2)
                e.k1 = k; // a clothoid out of a straight
            else if (kind == 3) {
                e.k0 = k; // a clothoid between two curvatures
                e.k1 = -k / 2 + 1.0 / 5000;
            }
            const double station = -200 + 400 * unit(random);
            auto element = makeElement(e, station);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->GetElementType(), kind == 0 ? 1 : kind == 1 ? 2 : 3);
            EXPECT_DOUBLE_EQ(element->GetStartStation(), station);
            EXPECT_NEAR(element->GetEndStation(), station + length, 1e-9);
            ++elements;
            queries << "el " << e.x << ' ' << e.y << ' ' << e.heading << ' ' << e.length << ' ' << e.k0 << ' '
                    << e.k1 << '\n';
            for (int i = 0; i < 12; ++i) {
                const double u = i == 0 ? 0 : i == 1 ? length : length * unit(random);
                TFloat2d p{}, d1{}, d2{}, d3{}, byStation{};
                element->EvaluateParameter(p, u);
                element->EvaluateStation(byStation, station + u);
                EXPECT_NEAR(byStation.x, p.x, 1e-9);
                EXPECT_NEAR(byStation.y, p.y, 1e-9);
                element->DeriveParameter(d1, u, 1);
                element->DeriveStation(d2, station + u, 2);
                element->DeriveParameter(d3, u, 3);
                queries << "pt " << u << ' ' << p.x << ' ' << p.y << ' ' << d1.x << ' ' << d1.y << ' ' << d2.x
                        << ' ' << d2.y << ' ' << d3.x << ' ' << d3.y << ' '
                        << element->GetCurvatureParameter(u) << ' ' << element->GetTangentAngleParameter(u)
                        << '\n';
                EXPECT_NEAR(element->GetCurvatureStation(station + u), element->GetCurvatureParameter(u),
                            1e-15);
            }
            const TBBox2d box = element->GetBBox();
            EXPECT_EQ(box.m_state, BBOX_DEFINED);
            queries << "box " << box.minX() << ' ' << box.maxX() << ' ' << box.minY() << ' ' << box.maxY()
                    << '\n';
            // Points near the element: where the nearest point is inside, the orthogonal foot
            // is that point; beyond the start, along the start tangent, there is none.
            TFloat2d start{}, tangent{};
            element->GetStartPosition(start);
            element->DeriveParameter(tangent, 0, 1);
            for (int i = 0; i < 8; ++i) {
                TFloat2d q{};
                if (i < 6) {
                    TFloat2d on{};
                    element->EvaluateParameter(on, length * (0.05 + 0.9 * unit(random)));
                    q = {on.x + 60 * (unit(random) - 0.5), on.y + 60 * (unit(random) - 0.5)};
                } else {
                    const double back = 2 + 40 * unit(random), side = 10 * (unit(random) - 0.5);
                    q = {start.x - back * tangent.x - side * tangent.y,
                         start.y - back * tangent.y + side * tangent.x};
                }
                double offset = -1, at = -1;
                const bool found = element->TryProjectToCrossSection(offset, at, q, true);
                queries << "proj " << q.x << ' ' << q.y << ' ' << (found ? 1 : 0) << ' ' << (at - station)
                        << ' ' << offset << '\n';
                if (!found) {
                    EXPECT_EQ(offset, 0);
                    EXPECT_EQ(at, 0);
                }
            }
        }
    ASSERT_EQ(elements, 24);
    std::vector<std::string> bad;
    const auto errors = parseErrors(runPython(REFEREE, {dir.write("queries.txt", queries.str())}), bad);
    ASSERT_EQ(errors.size(), 9u);
    EXPECT_LE(errors.at("point"), 1e-9);
    EXPECT_LE(errors.at("d1"), 1e-12);
    EXPECT_LE(errors.at("d2"), 1e-12);
    EXPECT_LE(errors.at("d3"), 1e-12);
    EXPECT_LE(errors.at("kappa"), 1e-14);
    EXPECT_LE(errors.at("theta"), 1e-11);
    EXPECT_LE(errors.at("box"), 1e-9);
    EXPECT_LE(errors.at("outside"), 1e-9);
    EXPECT_LE(errors.at("proj"), 1e-8);
    EXPECT_TRUE(bad.empty()) << bad.front();
}

TEST(RouteElements, KindsRadiiAndClothoidParameter) {
    auto arc = makeElement({10, 20, 0.3, 100, -1.0 / 250, -1.0 / 250}, 5);
    ASSERT_TRUE(arc->IsType_RouteCircularArc());
    EXPECT_FALSE(arc->IsType_RouteTransition2D());
    auto asArc = arc->AsType_RouteCircularArc();
    ASSERT_NE(asArc, nullptr);
    EXPECT_DOUBLE_EQ(asArc->GetRadius(), -250);
    EXPECT_DOUBLE_EQ(asArc->GetStartRadius(), -250);
    // The centre lies one radius to the right of the start, at the right of every point.
    const TFloat2d centre = asArc->GetCenter();
    EXPECT_NEAR(centre.x, 10 + 250 * std::sin(0.3), 1e-9);
    EXPECT_NEAR(centre.y, 20 - 250 * std::cos(0.3), 1e-9);
    TFloat2d p{};
    arc->EvaluateParameter(p, 77);
    EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 250, 1e-9);

    auto clothoid = makeElement({0, 0, 0, 120, 1.0 / 600, 1.0 / 200});
    auto transition = clothoid->AsType_RouteTransition2D();
    ASSERT_NE(transition, nullptr);
    EXPECT_NEAR(transition->Clothoide_GetParameter(), std::sqrt(120 / (1.0 / 200 - 1.0 / 600)), 1e-9);
    EXPECT_NEAR(transition->GetStartRadius(), 600, 1e-9);
    EXPECT_NEAR(transition->GetEndRadius(), 200, 1e-9);

    auto line = makeElement({0, 0, 1, 30, 0, 0});
    EXPECT_TRUE(line->IsType_RouteLine2D());
    EXPECT_EQ(line->GetStartRadius(), 0);
    EXPECT_EQ(line->AsType_Curve2D(), nullptr);
    // Invalid definitions make nothing.
    MvxPlanElement bad{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(mvx_RouteElement2D_Create(&bad, 0), 0);
    bad.length = NAN;
    EXPECT_EQ(mvx_RouteElement2D_Create(&bad, 0), 0);
}

TEST(RouteElements, StationsAreClampedAndNonFiniteOnesAnswerNothing) {
    auto element = makeElement({3, 4, 0, 100, 0, 0}, 1000);
    TFloat2d p{9, 9};
    element->EvaluateStation(p, 900);
    EXPECT_EQ(p.x, 3);
    element->EvaluateStation(p, 1500);
    EXPECT_EQ(p.x, 103);
    EXPECT_EQ(element->StationToParameter(2000), 100);
    EXPECT_EQ(element->ParameterToStation(-5), 1000);
    p = {9, 9};
    element->EvaluateStation(p, NAN);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(element->StationToParameter(INFINITY), 0);
    double offset = 7, station = 7;
    EXPECT_FALSE(element->TryProjectToCrossSection(offset, station, TFloat2d{NAN, 0}, true));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(station, 0);
    // Beyond the end: no orthogonal foot, but the end is the nearest point.
    EXPECT_FALSE(element->TryProjectToCrossSection(offset, station, TFloat2d{110, 5}, true));
    EXPECT_TRUE(element->TryProjectToCrossSection(offset, station, TFloat2d{110, 5}, false));
    EXPECT_EQ(station, 1100);
    EXPECT_EQ(offset, 1);
}

TEST(RouteCurves, StationLookUpsAtBoundaries) {
    auto curve = makeCurve(joinedElements(0, 0, 0), 100);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetNumElements(), 5);
    EXPECT_EQ(curve->GetElementType(), 4);
    EXPECT_NEAR(curve->GetEndStation(), 100 + 490, 1e-9);
    struct {
        double station;
        int index;
    } const cases[] = {{50, 0},  {100, 0}, {219.999, 0}, {220, 1},  {300, 2}, {449.99, 2},
                       {450, 3}, {530, 4}, {590, 4},     {1000, 4}, {NAN, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(curve->GetElementIndexAtStation(c.station), c.index) << c.station;
    double start = -1, end = -1;
    curve->GetElementStationRangeAt(start, end, 2);
    EXPECT_DOUBLE_EQ(start, 300);
    EXPECT_DOUBLE_EQ(end, 450);
    curve->GetElementStationRangeAt(start, end, 5);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(curve->GetStartStationAt(-1), 0);
    EXPECT_DOUBLE_EQ(curve->GetEndStationAt(4), 590);
    int first = -9, last = -9;
    EXPECT_TRUE(curve->TryGetElementRangeFromStationRange(first, last, 220, 450));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(curve->TryGetElementRangeFromStationRange(first, last, 600, 700));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(curve->GetElementAt(5), nullptr);
    EXPECT_EQ(curve->GetElementAt(-1), nullptr);
    // An element handed out keeps its place on the curve.
    auto element = curve->GetElementAt(3);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->IsType_RouteTransition2D());
    EXPECT_DOUBLE_EQ(element->GetStartStation(), 450);
    TFloat2d a{}, b{};
    element->EvaluateStation(a, 480);
    curve->EvaluateStation(b, 480);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_FALSE(curve->GetDrawSide(2));
    EXPECT_TRUE(curve->GetDrawSide(4));
    EXPECT_FALSE(curve->GetDrawSide(7));
}

TEST(RouteCurves, DiscretizationKeepsBoundariesAndTheDeviation) {
    auto curve = makeCurve(joinedElements(10, -20, 0.4), 0);
    for (double deviation : {0.5, 0.01}) {
        auto list = curve->TryCreateDiscretization(-50, 1000, deviation);
        ASSERT_NE(list, nullptr);
        std::vector<double> stations;
        for (int32_t i = 0; i < list->GetNumStations(); ++i)
            stations.push_back(list->GetStationAt(i));
        ASSERT_GE(stations.size(), 6u);
        EXPECT_EQ(stations.front(), 0);
        EXPECT_NEAR(stations.back(), 490, 1e-9);
        for (size_t i = 1; i < stations.size(); ++i)
            ASSERT_LT(stations[i - 1], stations[i]);
        for (int e = 0; e < 5; ++e) {
            const double boundary = curve->GetStartStationAt(e);
            EXPECT_TRUE(std::any_of(stations.begin(), stations.end(), [&](double As) {
                return std::abs(As - boundary) < 1e-9;
            })) << boundary;
        }
        // Dense samples lie within the deviation of the chord of their interval.
        double worst = 0;
        size_t k = 1;
        for (double s = 0; s <= 490; s += 0.05) {
            while (k + 1 < stations.size() && stations[k] < s)
                ++k;
            TFloat2d a{}, b{}, p{};
            curve->EvaluateStation(a, stations[k - 1]);
            curve->EvaluateStation(b, stations[k]);
            curve->EvaluateStation(p, s);
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double t =
                std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            worst = std::max(worst, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
        EXPECT_LE(worst, deviation) << deviation;
        EXPECT_GT(worst, deviation / 4) << "the steps are far finer than needed";
    }
    EXPECT_EQ(curve->TryCreateDiscretization(0, 100, 0), nullptr);
    EXPECT_EQ(curve->TryCreateDiscretization(0, 100, NAN), nullptr);
    EXPECT_EQ(curve->TryCreateDiscretization(100, 50, 0.1), nullptr);
}

TEST(RouteCurves, TransformedExactlyUnderSimilaritiesAndNilUnderAShear) {
    auto curve = makeCurve(joinedElements(0, 0, 0.2), 50);
    const double angle = 0.7, scale = 1.5;
    // Column by column: x axis, y axis, z axis, translation.
    const double similarity[16] = {scale * std::cos(angle),
                                   scale * std::sin(angle),
                                   0,
                                   0,
                                   -scale * std::sin(angle),
                                   scale * std::cos(angle),
                                   0,
                                   0,
                                   0,
                                   0,
                                   1,
                                   0,
                                   1000,
                                   -300,
                                   0,
                                   1};
    auto transformer = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(similarity));
    auto moved = curve->GetTransformed(transformer->AsType_Transformer().get());
    ASSERT_NE(moved, nullptr);
    ASSERT_TRUE(moved->IsType_Curve2D());
    auto movedCurve = moved->AsType_Curve2D();
    EXPECT_EQ(movedCurve->GetNumElements(), 5);
    EXPECT_NEAR(moved->GetStationLength(), scale * curve->GetStationLength(), 1e-9);
    for (double u = 0; u <= 490; u += 7) {
        TFloat2d p{}, q{};
        curve->EvaluateParameter(p, u);
        moved->EvaluateParameter(q, scale * u);
        EXPECT_NEAR(q.x, similarity[0] * p.x + similarity[4] * p.y + 1000, 1e-9);
        EXPECT_NEAR(q.y, similarity[1] * p.x + similarity[5] * p.y - 300, 1e-9);
        EXPECT_NEAR(moved->GetCurvatureParameter(scale * u), curve->GetCurvatureParameter(u) / scale, 1e-15);
    }
    // An element stays its kind.
    auto arc = curve->GetElementAt(2);
    auto movedArc = arc->GetTransformed(transformer->AsType_Transformer().get());
    ASSERT_NE(movedArc, nullptr);
    EXPECT_TRUE(movedArc->IsType_RouteCircularArc());
    EXPECT_NEAR(movedArc->GetStartRadius(), 300 * scale, 1e-9);

    const double shear[16] = {1, 0, 0, 0, 0.3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto shearing = adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(shear));
    EXPECT_EQ(curve->GetTransformed(shearing->AsType_Transformer().get()), nullptr);
    EXPECT_EQ(curve->GetTransformed(nullptr), nullptr);
    auto events = TEventTransformer::Factory::Get();
    EXPECT_EQ(curve->GetTransformed(events->AsType_Transformer().get()), nullptr);
}

} // namespace
} // namespace vx
