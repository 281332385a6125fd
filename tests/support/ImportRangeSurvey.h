#pragma once

// Survey data of the import-range tests: tree positions and forest or land-use rings measured
// in DHDN Gauss-Krueger zone 3 near Frankfurt, for a project in ETRS89 UTM zone 32 reached
// through the Helmert set "DHDN-WGS84 West", and a range drawn on the project's map. PROJ's
// cct places the survey where the project shows it, and shapely decides what of it the range
// holds. Header only.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "GeoTestCatalogue.h"
#include "TestSupport.h"
#include "core/UBBox.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"

namespace vx::test {

// A ring as surveyed or as imported: a clearing or hole, and its points (first not repeated).
struct TSurveyRing {
    bool hole = false;
    std::vector<TFloat2d> points;
};

inline TFloat2d gk3Survey(double Adx, double Ady) {
    return makeFloat2d(3475000.125 + Adx, 5550000.375 + Ady);
}

// Trees on a grid of 37 by 29 metres, six by five.
inline std::vector<TFloat2d> surveyTrees() {
    std::vector<TFloat2d> trees;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            trees.push_back(gk3Survey(37.0 * i, 29.0 * j));
    return trees;
}

inline TSurveyRing surveyRectangle(double Ax0, double Ay0, double Ax1, double Ay1) {
    return {false, {gk3Survey(Ax0, Ay0), gk3Survey(Ax1, Ay0), gk3Survey(Ax1, Ay1), gk3Survey(Ax0, Ay1)}};
}

// Rectangles inside the range, outside it and across its left edge, then an arch whose two
// legs stand in the range while its bow rises above it. Counter-clockwise.
inline std::vector<TSurveyRing> surveyRings() {
    TSurveyRing arch;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {100, 130}, {100, 60}, {115, 60}, {115, 110}, {135, 110}, {135, 60}, {150, 60}, {150, 130}})
        arch.points.push_back(gk3Survey(x, y));
    return {surveyRectangle(60, 40, 90, 70), surveyRectangle(200, 0, 230, 30),
            surveyRectangle(20, 50, 70, 80), arch};
}

inline TvxPMHelmert* helmertPreset(const char* Aname) {
    THelmert set;
    set.loadPreset(Aname);
    return TvxPMTransformDataServer::global().getHelmert(set, false);
}

// The project in ETRS89 UTM zone 32, whose datum is WGS84's by zeros.
inline void targetUtm32(TvxPMProject& Aproject) {
    Aproject.setTargetSystem(TvxPMTransformDataServer::global().getSystem("ETRS89 UTM32", 9, 0));
    Aproject.setTargetHelmert(helmertPreset("ETRS89-WGS84"));
}

// An import of Gauss-Krueger zone 3 data through the set "DHDN-WGS84 West".
inline void sourceGk3(TvxPMTransform& Atransform) {
    TWriteGuard guard(Atransform);
    Atransform.setSourceSystem(TvxPMTransformDataServer::global().getSystem("DHDN GK3", 9, 0));
    Atransform.setMode(TRANSFORM_MODE_HELMERT);
    Atransform.setSourceHelmert(helmertPreset("DHDN-WGS84 West"));
}

inline std::vector<TFloat2d> surveyInProject(const std::vector<TFloat2d>& Apoints) {
    return runCct(gk3ToUtm32Pipeline(), Apoints, false);
}

// The range drawn on the project's map: the box over where the survey offsets (40, 20) and
// (160, 95) lie there. It holds some trees, one rectangle, part of another and both legs of
// the arch; in the file's own numbers it holds nothing.
inline TBBox2d drawnRange() {
    TBBox2d box;
    for (const TFloat2d& corner : surveyInProject({gk3Survey(40, 20), gk3Survey(160, 95)}))
        box.add(corner);
    return box;
}

inline std::string jsonPoints(const std::vector<TFloat2d>& Apoints) {
    std::string text = "[";
    char point[80];
    for (const TFloat2d& p : Apoints) {
        std::snprintf(point, sizeof point, "%s[%.6f, %.6f]", text.size() > 1 ? ", " : "", p.x, p.y);
        text += point;
    }
    return text + "]";
}

inline std::string jsonRings(const std::vector<TSurveyRing>& Arings) {
    std::string text = "[";
    for (const TSurveyRing& ring : Arings)
        text += std::string(text.size() > 1 ? ", " : "") + "[" + (ring.hole ? "true" : "false") + ", " +
                jsonPoints(ring.points) + "]";
    return text + "]";
}

// Whether an import kept exactly what of the survey lies in Arange once cct has moved it
// into the project: the trees within 1 mm of where cct puts them, and the rings cut to the
// range, piece by piece, holes as holes. "ok" or what differs.
inline std::string judgeImportRange(const TBBox2d& Arange, const std::vector<TFloat2d>& AsurveyTrees,
                                    const std::vector<TFloat2d>& AourTrees,
                                    const std::vector<TSurveyRing>& AsurveyRings,
                                    const std::vector<TSurveyRing>& AourRings) {
    std::vector<TSurveyRing> moved = AsurveyRings;
    for (TSurveyRing& ring : moved)
        ring.points = surveyInProject(ring.points);
    TTempDir dir;
    char range[160];
    std::snprintf(range, sizeof range, "[%.6f, %.6f, %.6f, %.6f]", Arange.min.x, Arange.min.y, Arange.max.x,
                  Arange.max.y);
    const std::string cases =
        std::string("{\"range\": ") + range + ", \"survey_trees\": " +
        jsonPoints(AsurveyTrees.empty() ? AsurveyTrees : surveyInProject(AsurveyTrees)) +
        ", \"our_trees\": " + jsonPoints(AourTrees) + ", \"survey_rings\": " + jsonRings(moved) +
        ", \"our_rings\": " + jsonRings(AourRings) + "}";
    return std::string(
        trimView(runCommand("/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/import_range_judge.py " +
                            dir.write("cases.json", cases))));
}

} // namespace vx::test
