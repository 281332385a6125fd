#pragma once

// Polygon sets for tests of the engine's polygon services, written as WKT so that GEOS
// (shapely under Debian's Python) can judge what the services computed. A set is a list of
// rings in the engine's order: each fill (counter-clockwise) followed by its holes
// (clockwise).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace vx::test {

using TTestRing = std::vector<std::pair<double, double>>;
using TTestSet = std::vector<TTestRing>;

inline double testRingArea(const TTestRing& Aring) {
    double twice = 0;
    for (size_t i = 0; i < Aring.size(); ++i) {
        const auto& [ax, ay] = Aring[i];
        const auto& [bx, by] = Aring[(i + 1) % Aring.size()];
        twice +=
            (ax - Aring[0].first) * (by - Aring[0].second) - (bx - Aring[0].first) * (ay - Aring[0].second);
    }
    return twice / 2;
}

// The ring turning counter-clockwise (a fill) or clockwise (a hole).
inline TTestRing turned(TTestRing Aring, bool Ahole) {
    if ((testRingArea(Aring) < 0) != Ahole)
        std::reverse(Aring.begin(), Aring.end());
    return Aring;
}

inline TTestRing testRectangle(double Ax0, double Ay0, double Ax1, double Ay1, bool Ahole = false) {
    return turned({{Ax0, Ay0}, {Ax1, Ay0}, {Ax1, Ay1}, {Ax0, Ay1}}, Ahole);
}

inline TTestSet shifted(TTestSet Aset, double Adx, double Ady) {
    for (TTestRing& ring : Aset)
        for (auto& [x, y] : ring)
            x += Adx, y += Ady;
    return Aset;
}

// A star-shaped ring of Acorners corners around (Acx, Acy), radii between Armin and Armax.
inline TTestRing randomStar(std::mt19937& Arandom, double Acx, double Acy, double Armin, double Armax,
                            int Acorners, bool Ahole = false) {
    std::uniform_real_distribution<double> radius(Armin, Armax);
    TTestRing ring;
    for (int i = 0; i < Acorners; ++i) {
        const double angle = 2 * M_PI * i / Acorners;
        const double r = radius(Arandom);
        ring.emplace_back(Acx + r * std::cos(angle), Acy + r * std::sin(angle));
    }
    return turned(ring, Ahole);
}

// Rings whose parts the upper edge y = 60 of a range cuts apart, for the range tests. An arch
// from Ax to Ax + 80 standing on two legs from y 30, its bow between 70 and 90.
inline TTestRing testArch(double Ax, bool Ahole = false) {
    return turned({{Ax, 90},
                   {Ax, 30},
                   {Ax + 20, 30},
                   {Ax + 20, 70},
                   {Ax + 60, 70},
                   {Ax + 60, 30},
                   {Ax + 80, 30},
                   {Ax + 80, 90}},
                  Ahole);
}

// A strip 2 Ahalf wide meandering across y = 60 from Ax0 to Ax1, Aamplitude high with bends
// Abend long, in Asteps steps.
inline TTestRing testMeander(double Ax0, double Ax1, int Asteps, double Aamplitude, double Abend,
                             double Ahalf) {
    TTestRing ring;
    for (int side : {-1, 1})
        for (int i = 0; i <= Asteps; ++i) {
            const double x = Ax0 + (Ax1 - Ax0) * (side < 0 ? i : Asteps - i) / Asteps;
            ring.emplace_back(x, 60 + Aamplitude * std::sin(x * M_PI / Abend) + side * Ahalf);
        }
    return turned(ring, false);
}

inline std::string wktNumber(double Avalue) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", Avalue);
    return text;
}

inline std::string wktRing(const TTestRing& Aring) {
    std::string text = "(";
    for (size_t i = 0; i <= Aring.size(); ++i) {
        const auto& [x, y] = Aring[i % Aring.size()];
        text += (i ? ", " : "") + wktNumber(x) + " " + wktNumber(y);
    }
    return text + ")";
}

// The set as a MULTIPOLYGON: a fill opens a polygon, the holes after it belong to it.
inline std::string wktSet(const TTestSet& Aset) {
    std::string text;
    bool open = false;
    for (const TTestRing& ring : Aset) {
        if (ring.size() < 3)
            continue;
        if (testRingArea(ring) > 0) {
            text += std::string(open ? ")" : "") + (text.empty() ? "" : ", ") + "(" + wktRing(ring);
            open = true;
        } else if (open) {
            text += ", " + wktRing(ring);
        }
    }
    return text.empty() ? "MULTIPOLYGON EMPTY" : "MULTIPOLYGON (" + text + "))";
}

// Runs Aprogram under Debian's Python with the path of a file that holds Alines, one case
// a line, and gives back the lines it prints.
inline std::vector<std::string> judgeLines(const std::string& Aprogram,
                                           const std::vector<std::string>& Alines) {
    TTempDir dir;
    std::string input;
    for (const std::string& line : Alines)
        input += line + "\n";
    const std::string out = runPython(Aprogram, {dir.write("cases.txt", input)});
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace vx::test
