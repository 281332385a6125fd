// The outline algorithms against GEOS (through Debian's shapely) on seeded random shapes,
// near the origin and at Gauss-Krueger size. The test writes its shapes together with what
// the outlines answered; a Python program measures the same with shapely and reports the
// largest deviation and the number of disagreements per check.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "geometry/UDBOutline2d.h"

namespace vx {
namespace {

// Reads one JSON document with all shapes and prints a line per check: name, largest deviation,
// number of disagreements and the values behind the worst one. note registers a name even with
// deviation 0, so a check that ran always appears. Yes-or-no answers about distances are skipped
// within tol of the threshold, where rounding may decide either way. The rectangle codes are 0 for
// apart, 1 for the rectangle inside the polygon, 2 for the polygon inside the rectangle and 4 for
// anything else.
const char* const JUDGE = R"PY(
import json, math, sys
from shapely.geometry import Polygon, LineString, MultiLineString, Point, box

data = json.load(open(sys.argv[1]))
tol = data["tol"]
worst = {}
fails = {}
def note(name, err, bad, info=""):
    if err > worst.get(name, (0.0, ""))[0] or name not in worst:
        worst[name] = (err, info)
    fails[name] = fails.get(name, 0) + (1 if bad else 0)

for p in data["polys"]:
    poly = Polygon(p["ring"])
    ring = poly.exterior
    err = abs(p["area"] - poly.area) / poly.area
    note("area", err, err > 1e-9, str(p["area"]))
    err = abs(p["length"] - ring.length) / ring.length
    note("polylength", err, err > 1e-9)
    for x, y, inside in p["pts"]:
        q = Point(x, y)
        if ring.distance(q) <= 1e-9:
            continue
        note("contains", 0.0, bool(inside) != poly.contains(q), "%r %r" % (x, y))
    for x, y, t, near in p["dists"]:
        d = ring.distance(Point(x, y))
        if abs(d - t) <= tol:
            continue
        note("polydistance", 0.0, bool(near) != (d < t), "%r %r %r" % (x, y, t))
    for x0, y0, x1, y1, code, area, inside in p["rects"]:
        r = box(x0, y0, x1, y1)
        if r.disjoint(poly):
            want = 0
        elif poly.contains(r):
            want = 1
        elif r.contains(poly):
            want = 2
        else:
            want = 4
        note("checkrect", 0.0, want != code, "%r %r %r %r got %d want %d" % (x0, y0, x1, y1, code, want))
        inter = r.intersection(poly).area
        # Relative to the subject: a sliver's own area carries the rounding of the whole outline.
        err = abs(area - inter) / poly.area
        note("cutarea", err, err > 1e-9, "%r %r" % (area, inter))
        note("cutinside", 0.0, not inside)
    for d, shifted in p["shifts"]:
        ref = LineString(poly.buffer(d, join_style=2, mitre_limit=1e6).exterior.coords)
        mine = LineString(shifted)
        h = mine.hausdorff_distance(ref)
        note("shift", h, h > tol, "%r" % d)

for l in data["lines"]:
    line = LineString(l["coords"])
    err = abs(l["length"] - line.length) / line.length
    note("linelength", err, err > 1e-9)
    for x, y, along, offset in l["rel"]:
        q = Point(x, y)
        err = abs(along - line.project(q))
        note("project", err, err > 1e-9 * line.length, "%r %r" % (x, y))
        err = abs(abs(offset) - line.distance(q))
        note("offset", err, err > tol)
    for s, vx, vy in l["stations"]:
        ref = line.interpolate(s)
        err = math.hypot(ref.x - vx, ref.y - vy)
        note("interpolate", err, err > tol, "%r" % s)
    for x, y, t, near in l["dists"]:
        d = line.distance(Point(x, y))
        if abs(d - t) <= tol:
            continue
        note("linedistance", 0.0, bool(near) != (d < t))
    for x0, y0, x1, y1, pieces in l["cuts"]:
        inter = line.intersection(box(x0, y0, x1, y1))
        mine = MultiLineString(pieces) if pieces else None
        if inter.is_empty or mine is None:
            note("cutline", 0.0, inter.length > tol or mine is not None and mine.length > tol)
            continue
        err = abs(mine.length - inter.length) / line.length
        note("cutlength", err, err > 1e-9)
        h = mine.hausdorff_distance(inter)
        note("cuthausdorff", h, h > tol)

for name in sorted(worst):
    print(name, repr(worst[name][0]), fails[name], worst[name][1])
)PY";

using Points = std::vector<TFloat2d>;

// 17 significant digits bring a double back unchanged when Python reads it, so the judge measures
// exactly the coordinates the outlines used. The longest such text has 24 characters and fits the
// buffer.
std::string num(double Av) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", Av);
    return buf;
}

// Writes the vertices Afrom to Ato, counted from 1 and both included. A negative Ato means up to
// the last vertex, which for a closed outline is the repeated first one.
std::string pointsJson(const TDBOutlineAbstract& Ao, int32_t Afrom = 1, int32_t Ato = -1) {
    std::string s = "[";
    const int32_t last = Ato < 0 ? Ao.count() : Ato;
    for (int32_t i = Afrom; i <= last; ++i) {
        if (i > Afrom)
            s += ",";
        s += "[" + num(Ao.item2d(i).x) + "," + num(Ao.item2d(i).y) + "]";
    }
    return s + "]";
}

// A simple polygon around Acentre: random radii at sorted random angles, counter-clockwise
// and closed.
void makeStar(std::mt19937_64& Arng, const TFloat2d& Acentre, double Aradius, TDBOutline2d& Aout) {
    // At least 5 rays, because the angular gap between neighbours can reach 1.8 steps: with 5 rays
    // that is 1.8 * 72 = 129.6 degrees, still below 180, so the centre stays inside the polygon.
    std::uniform_int_distribution<int> count(5, 40);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = count(Arng);
    std::vector<double> angles;
    // Spread out, so that no two rays nearly coincide (the polygon stays simple after rounding).
    for (int i = 0; i < n; ++i)
        angles.push_back((i + 0.8 * unit(Arng)) * 2.0 * std::numbers::pi / n);
    for (const double a : angles) {
        // The radius lies between 0.3 and 1 times Aradius and never gets near 0, where the corners
        // would crowd together at the centre.
        const double r = Aradius * (0.3 + 0.7 * unit(Arng));
        Aout.add(makeFloat2d(Acentre.x + r * std::cos(a), Acentre.y + r * std::sin(a)), 0);
    }
    Aout.close();
}

// A convex polygon with every inner angle above 50 degrees: points on an ellipse.
void makeConvex(std::mt19937_64& Arng, const TFloat2d& Acentre, double Aradius, TDBOutline2d& Aout) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Between 6 and 15 corners, since unit stays below 1.
    const int n = 6 + static_cast<int>(unit(Arng) * 10);
    const double ry = Aradius * (0.6 + 0.4 * unit(Arng));
    const double phase = unit(Arng);
    for (int i = 0; i < n; ++i) {
        // The corners are taken in rising order of angle, with 0.7 to 1.3 steps between
        // neighbours. Points in order on an ellipse always form a convex polygon, whatever the
        // phase; the phase only turns the starting corner.
        const double a = (i + 0.3 * unit(Arng) + phase) * 2.0 * std::numbers::pi / n;
        Aout.add(makeFloat2d(Acentre.x + Aradius * std::cos(a), Acentre.y + ry * std::sin(a)), 0);
    }
    Aout.close();
}

// An open line of 2 to 30 vertices that begins at Astart and moves by up to Astep per axis each
// time. It may cross itself. Two vertices are the least that a line in the judge can have.
void makeWalk(std::mt19937_64& Arng, const TFloat2d& Astart, double Astep, TDBOutline2d& Aout) {
    std::uniform_int_distribution<int> count(2, 30);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    TFloat2d p = Astart;
    const int n = count(Arng);
    for (int i = 0; i < n; ++i) {
        Aout.add(p, 0);
        p.init(p.x + Astep * unit(Arng), p.y + Astep * unit(Arng));
    }
}

// Even spread over a square of half side Aspread around Acentre, not over a circle.
TFloat2d randomNear(std::mt19937_64& Arng, const TFloat2d& Acentre, double Aspread) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    return makeFloat2d(Acentre.x + Aspread * unit(Arng), Acentre.y + Aspread * unit(Arng));
}

// Thirty random points around Acentre with random distances, each with the outline's
// answer whether it lies nearer than that: [x, y, distance, 0 or 1].
std::string distancesJson(std::mt19937_64& Arng, const TDBOutlineAbstract& Ao, const TFloat2d& Acentre,
                          double Aextent) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string json = "[";
    for (int q = 0; q < 30; ++q) {
        const TFloat2d p = randomNear(Arng, Acentre, Aextent);
        // Thresholds up to 0.3 of the extent, while the points lie up to a full extent away, so
        // that both answers can come up.
        const double t = unit(Arng) * Aextent * 0.3;
        json += std::string(q ? "," : "") + "[" + num(p.x) + "," + num(p.y) + "," + num(t) + "," +
                (Ao.checkDistance(p, t) ? "1" : "0") + "]";
    }
    return json + "]";
}

// The pieces of a cut line between its gap segments.
std::string piecesJson(const TDBOutlineAbstract& Ao) {
    // A gap flag on vertex i means that the segment from i to i + 1 is not part of the line, so a
    // piece ends at i and the next starts at i + 1. With 5 vertices and a gap at 2 the pieces are
    // 1 to 2 and 3 to 5.
    std::string s = "[";
    int32_t start = 1;
    bool first = true;
    for (int32_t i = 1; i <= Ao.count(); ++i) {
        // The last vertex always ends a piece, flagged or not, or the final piece would be lost.
        const bool ends = i == Ao.count() || Ao.getItemFlagData(i) == OUTLINE_FLAG_GAP;
        if (!ends)
            continue;
        // A piece of a single vertex has no length and would not make a valid line in the judge,
        // so it is left out. first, not the index, controls the comma, because the first pieces
        // may be the ones skipped.
        if (i > start) {
            s += (first ? "" : ",") + pointsJson(Ao, start, i);
            first = false;
        }
        start = i + 1;
    }
    return s + "]";
}

// Draws the shapes around Aorigin, writes them with the outlines' answers into one JSON document
// and has Python measure them again. Returns the worst deviation and the number of disagreements
// by check name. All draws come from one generator, so adding or moving a draw changes every shape
// after it.
std::map<std::string, std::pair<double, int>> judge(const TFloat2d& Aorigin, double Atol, uint64_t Aseed) {
    std::mt19937_64 rng(Aseed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double size = 100.0;
    std::string json = "{\"tol\":" + num(Atol) + ",\"polys\":[";
    for (int k = 0; k < 40; ++k) {
        TDBOutline2d poly;
        const TFloat2d centre = randomNear(rng, Aorigin, size);
        // Stars at even k, convex polygons at odd k; the shift check further down depends on this
        // split. The radius runs from 20 to 120.
        if (k % 2 == 0)
            makeStar(rng, centre, size * (0.2 + unit(rng)), poly);
        else
            makeConvex(rng, centre, size * (0.2 + unit(rng)), poly);
        TFloat2d mmin, mmax;
        poly.getMinMax(mmin, mmax);
        // The longer side of the bounding box scales the sample points, distances and rectangles,
        // so small and large polygons are tested alike.
        const double extent = std::max(mmax.x - mmin.x, mmax.y - mmin.y);
        json += std::string(k ? "," : "") + "{\"ring\":" + pointsJson(poly) +
                ",\"area\":" + num(poly.getArea()) + ",\"length\":" + num(poly.getLength()) + ",\"pts\":[";
        for (int q = 0; q < 60; ++q) {
            const TFloat2d p = randomNear(rng, centre, extent);
            json += std::string(q ? "," : "") + "[" + num(p.x) + "," + num(p.y) + "," +
                    (poly.checkPoint(p) ? "1" : "0") + "]";
        }
        json += "],\"dists\":" + distancesJson(rng, poly, centre, extent) + ",\"rects\":[";
        for (int q = 0; q < 20; ++q) {
            const TFloat2d a = randomNear(rng, centre, extent);
            // Sides from 0.05 to 1.55 extents, so that rectangles inside the polygon, across its
            // edge and around it can all occur.
            const double w = extent * (0.05 + 1.5 * unit(rng));
            const double h = extent * (0.05 + 1.5 * unit(rng));
            const TFloat2d b = makeFloat2d(a.x + w, a.y + h);
            std::unique_ptr<TDBOutlineAbstract> cut = poly.cut(a, b, TDBOutline2d::classInfo());
            // Every vertex of the cut has to have out code 0 for the window, without any
            // tolerance. A null cut has no vertices and counts as inside; its area is written as
            // 0, which the judge accepts only if the true intersection is practically empty.
            bool inside = true;
            if (cut)
                for (int32_t i = 1; i <= cut->count(); ++i)
                    inside = inside && getOutCode2d(cut->item2d(i), a, b) == 0;
            json += std::string(q ? "," : "") + "[" + num(a.x) + "," + num(a.y) + "," + num(b.x) + "," +
                    num(b.y) + "," + std::to_string(poly.checkRect(a, b)) + "," +
                    num(cut ? cut->getArea() : 0.0) + "," + (inside ? "true" : "false") + "]";
        }
        json += "],\"shifts\":[";
        // Only the convex polygons are shifted. The judge compares with a mitred buffer, in which
        // a positive distance grows the polygon, and takes just the outer ring of the result.
        if (k % 2 == 1) {
            bool first = true;
            // Two distances outwards and one inwards, the inward one small against the extent so
            // that the polygon does not vanish.
            for (const double d : {0.05 * extent, -0.03 * extent, 0.3 * extent}) {
                TDBOutline2d shifted;
                poly.calcShift(d, shifted, false);
                json += std::string(first ? "" : ",") + "[" + num(d) + "," + pointsJson(shifted) + "]";
                first = false;
            }
        }
        json += "]}";
    }
    json += "],\"lines\":[";
    for (int k = 0; k < 40; ++k) {
        TDBOutline2d line;
        const TFloat2d start = randomNear(rng, Aorigin, size);
        makeWalk(rng, start, size * (0.1 + unit(rng)), line);
        TFloat2d mmin, mmax;
        line.getMinMax(mmin, mmax);
        // The floor of 1 keeps the sample points and windows from shrinking to nothing when a
        // short walk hardly moves.
        const double extent = std::max(1.0, std::max(mmax.x - mmin.x, mmax.y - mmin.y));
        const TFloat2d centre = makeFloat2d((mmin.x + mmax.x) / 2, (mmin.y + mmax.y) / 2);
        json += std::string(k ? "," : "") + "{\"coords\":" + pointsJson(line) +
                ",\"length\":" + num(line.getLength()) + ",\"rel\":[";
        for (int q = 0; q < 30; ++q) {
            const TFloat2d p = randomNear(rng, centre, extent);
            TFloat2d rel;
            // rel.x is a position on the line in the outline's own measure and becomes a length
            // only through getLengthTo; the judge compares that length with the projection of the
            // point. rel.y is the offset to the side, whose sign the judge ignores.
            line.absTorel(p, rel);
            json += std::string(q ? "," : "") + "[" + num(p.x) + "," + num(p.y) + "," +
                    num(line.getLengthTo(rel.x)) + "," + num(rel.y) + "]";
        }
        json += "],\"stations\":[";
        for (int q = 0; q < 20; ++q) {
            // Goes the other way: a length along the line is turned into the line's own parameter
            // by getU and then into a point, which has to match shapely's interpolation at the
            // same length.
            const double s = unit(rng) * line.getLength();
            TFloat2d v;
            line.getVertex(line.getU(s), v);
            json += std::string(q ? "," : "") + "[" + num(s) + "," + num(v.x) + "," + num(v.y) + "]";
        }
        json += "],\"dists\":" + distancesJson(rng, line, centre, extent) + ",\"cuts\":[";
        for (int q = 0; q < 20; ++q) {
            // The corner stays within 0.6 extents of the centre and the sides run from 0.05 to
            // 1.05 extents, so that windows often cut the line several times.
            const TFloat2d a = randomNear(rng, centre, extent * 0.6);
            const TFloat2d b =
                makeFloat2d(a.x + extent * (0.05 + unit(rng)), a.y + extent * (0.05 + unit(rng)));
            std::unique_ptr<TDBOutlineAbstract> cut = line.cut(a, b, TDBOutline2d::classInfo());
            // No cut is written as an empty list. The judge then accepts it only if the length of
            // line inside the window is at most tol.
            json += std::string(q ? "," : "") + "[" + num(a.x) + "," + num(a.y) + "," + num(b.x) + "," +
                    num(b.y) + "," + (cut ? piecesJson(*cut) : "[]") + "]";
        }
        json += "]}";
    }
    json += "]}";

    // The directory object has to live until Python has read the file, so it is a named local and
    // not a temporary.
    test::TTempDir dir;
    const std::string out = test::runPython(JUDGE, {dir.write("shapes.json", json)});
    std::map<std::string, std::pair<double, int>> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        double worst = 0;
        int fails = 0;
        // Takes the first three fields only. The sample values after them stay in line and so
        // appear in the failure message.
        fields >> name >> worst >> fails;
        result[name] = {worst, fails};
        if (fails > 0)
            ADD_FAILURE() << "shapely disagrees: " << line;
    }
    return result;
}

// Makes sure that each check was really carried out, since a check without any comparison would
// otherwise pass unseen. The cutline check is not in the list because it is noted only when one
// side finds no cut, which need not happen; its disagreements are still reported by judge.
void expectAllChecks(const std::map<std::string, std::pair<double, int>>& Aresult) {
    for (const char* name :
         {"area", "polylength", "contains", "polydistance", "checkrect", "cutarea", "cutinside", "shift",
          "linelength", "project", "offset", "interpolate", "linedistance", "cutlength", "cuthausdorff"}) {
        const auto it = Aresult.find(name);
        ASSERT_NE(it, Aresult.end()) << "no " << name << " was compared";
        EXPECT_EQ(it->second.second, 0) << name << " worst " << it->second.first;
    }
}

TEST(OutlineAgainstGeos, NearTheOrigin) {
    expectAllChecks(judge(makeFloat2d(0, 0), 1e-9, 20261213));
}

// At Gauss-Krueger coordinates one unit in the last place is about 1e-9: the tolerance for
// positions is a few of those.
TEST(OutlineAgainstGeos, AtGaussKruegerSize) {
    // Both coordinates lie between 2^22 and 2^23, where neighbouring doubles are 2^-30 apart,
    // about 9.3e-10. The tolerance of 8e-9 is between 8 and 9 such steps.
    expectAllChecks(judge(makeFloat2d(4.5e6, 5.8e6), 8e-9, 4500000));
}

// Distances on lines a few micrometres long: short segments are segments, not pairs of
// end points, whatever the unit of the coordinates.
TEST(OutlineAgainstGeos, DistanceChecksOnMicrometreLines) {
    // The margin for undecided points is relative to the threshold here. A fixed tolerance such as
    // 1e-9 would be large against distances of fractions of a micrometre and would skip many of
    // the comparisons.
    const char* const judgeDistances = R"PY(
import json, sys
from shapely.geometry import LineString, Point
data = json.load(open(sys.argv[1]))
compared = wrong = 0
for line in data:
    shape = LineString(line["coords"])
    for x, y, t, near in line["dists"]:
        d = shape.distance(Point(x, y))
        if abs(d - t) <= 1e-6 * t:
            continue
        compared += 1
        wrong += bool(near) != (d < t)
print(compared, wrong)
)PY";
    struct TCase {
        TFloat2d origin;
        double size;
    };
    for (const TCase& c : {TCase{makeFloat2d(0, 0), 1e-6}, TCase{makeFloat2d(3e-6, -2e-6), 1e-6},
                           TCase{makeFloat2d(0, 0), 1e-4}}) {
        SCOPED_TRACE(c.size);
        // The seed follows from the size alone, so the first two cases draw the same random
        // numbers and differ only in where the lines lie.
        std::mt19937_64 rng(1000 + static_cast<uint64_t>(c.size * 1e9));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::string json = "[";
        for (int k = 0; k < 40; ++k) {
            TDBOutline2d line;
            makeWalk(rng, randomNear(rng, c.origin, c.size), c.size * (0.1 + unit(rng)), line);
            TFloat2d mmin, mmax;
            line.getMinMax(mmin, mmax);
            // Unlike in judge there is no floor of 1: it would put the sample points up to a
            // million line sizes away, where every distance check is trivial.
            const double extent = std::max(mmax.x - mmin.x, mmax.y - mmin.y);
            const TFloat2d centre = makeFloat2d((mmin.x + mmax.x) / 2, (mmin.y + mmax.y) / 2);
            json += std::string(k ? "," : "") + "{\"coords\":" + pointsJson(line) +
                    ",\"dists\":" + distancesJson(rng, line, centre, extent) + "}";
        }
        json += "]";
        test::TTempDir dir;
        std::istringstream out(test::runPython(judgeDistances, {dir.write("lines.json", json)}));
        // wrong starts at -1 so that missing output cannot pass: if the first number cannot be
        // read, the second extraction leaves wrong untouched and the check for 0 fails.
        int compared = 0, wrong = -1;
        out >> compared >> wrong;
        // 40 lines with 30 points each give 1200 comparisons. More than 1000 have to remain after
        // the undecided ones are skipped, or the count of wrong answers would say little.
        EXPECT_GT(compared, 1000);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
} // namespace vx
