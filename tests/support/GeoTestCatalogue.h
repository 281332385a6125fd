#pragma once

// Helpers of the geodesy tests: the catalogue installed for one test with a recording log
// as the program's process log, and PROJ's cct run on many points at once.
// Header only, so that the shared test-support library needs nothing of geodesy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UXMLFile.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "resources/UApplication.h"

namespace vx::test {

using TRecordingGeoLog = TRecordingProcessLog;

// The log of a catalogue scope: it records every line and passes it on to the process log
// that was in place before (a test's own), so that both see what the libraries wrote.
using TGeoScopeLog = TPassingProcessLog;

// The program's catalogue as the data folder holds it.
inline std::string geoCatalogueFile() {
    return std::string(VX_SOURCE_DIR) + "/data/geokoords.xml";
}

// For the life of the scope: the catalogue loaded from Axml (a document text), or from the
// program's data file when Axml is empty, and the recording log as the program's process
// log, which passes its lines on to the log in place before. The loader is removed again at
// the end, the previous log put back, and the catalogue is shut down.
class TGeoCatalogueScope {
public:
    explicit TGeoCatalogueScope(std::string Axml = {}) {
        TGeoKoordsServer::shutDown();
        TGeoKoordsServer::setLoader([xml = std::move(Axml)]() {
            auto file = std::make_unique<TXMLFile>();
            const bool loaded =
                xml.empty() ? file->load(geoCatalogueFile(), DECODING_UTF8, 0) : file->loadFromString(xml);
            EXPECT_TRUE(loaded);
            EXPECT_EQ(file->getError(), 0);
            return file;
        });
        log.next = application().processLog;
        application().processLog = &log;
    }
    ~TGeoCatalogueScope() {
        TGeoKoordsServer::shutDown();
        TGeoKoordsServer::setLoader(nullptr);
        application().processLog = log.next;
    }
    TGeoCatalogueScope(const TGeoCatalogueScope&) = delete;
    TGeoCatalogueScope& operator=(const TGeoCatalogueScope&) = delete;

    TGeoScopeLog log;
};

// PROJ's own definition of an EPSG system, as a cct operation (the CRS-only parts dropped).
inline std::string projDefinition(int Acode) {
    const std::string out = runCommand("projinfo -q -o PROJ EPSG:" + std::to_string(Acode));
    std::istringstream words(out);
    std::string word, definition;
    while (words >> word) {
        if (word.rfind("+type=", 0) == 0 || word.rfind("+towgs84=", 0) == 0 || word == "+no_defs")
            continue;
        definition += (definition.empty() ? "" : " ") + word;
    }
    return definition;
}

// PROJ's steps from DHDN Gauss-Krueger zone 3 to ETRS89 UTM zone 32 as the program chains
// them: DHDN to WGS84 by the "DHDN-WGS84 West" Helmert set, WGS84 taken as ETRS89.
inline std::string gk3ToUtm32Pipeline() {
    return "+proj=pipeline +step +inv " + projDefinition(31467) +
           " +step +proj=cart +ellps=bessel"
           " +step +proj=helmert +x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045 +rz=-2.455 +s=6.7"
           " +convention=position_vector +step +inv +proj=cart +ellps=WGS84 +step " +
           projDefinition(25832);
}

// Runs cct with the operation Aoperation (inverse when Ainverse) on all points in one call
// and gives the first three output columns, point by point (not-a-number where cct
// refused). Geographic values are degrees with longitude first; heights are 0.
inline std::vector<TFloat3d> runCct3d(const std::string& Aoperation, const std::vector<TFloat3d>& Apoints,
                                      bool Ainverse) {
    TTempDir folder;
    std::string input;
    char line[160];
    for (const TFloat3d& p : Apoints) {
        std::snprintf(line, sizeof line, "%.12f %.12f %.12f 0\n", p.x, p.y, p.z);
        input += line;
    }
    const std::string path = folder.write("points.txt", input);
    const std::string out =
        runCommand("cct -d 12 " + std::string(Ainverse ? "-I " : "") + Aoperation + " " + shellQuote(path));
    std::vector<TFloat3d> result;
    std::istringstream lines(out);
    std::string text;
    while (std::getline(lines, text)) {
        std::istringstream fields(text);
        TFloat3d p{};
        if (text.rfind("# Record", 0) == 0)
            result.push_back(makeFloat3d(std::nan(""), std::nan(""), std::nan("")));
        else if (!text.empty() && text[0] != '#' && (fields >> p.x >> p.y >> p.z))
            result.push_back(p);
    }
    EXPECT_EQ(result.size(), Apoints.size()) << out;
    return result;
}

// The same for plane or geographic points.
inline std::vector<TFloat2d> runCct(const std::string& Aoperation, const std::vector<TFloat2d>& Apoints,
                                    bool Ainverse) {
    std::vector<TFloat3d> points;
    for (const TFloat2d& p : Apoints)
        points.push_back(makeFloat3d(p.x, p.y, 0));
    std::vector<TFloat2d> result;
    for (const TFloat3d& p : runCct3d(Aoperation, points, Ainverse))
        result.push_back(makeFloat2d(p.x, p.y));
    return result;
}

// The projection of a catalogue plan system as its class, expected valid.
template <class T>
std::unique_ptr<T> makeProjection(const std::string& Aplansystem, double Alh = 0, double Abh = 0,
                                  bool AuserLB = false) {
    std::unique_ptr<TProjectionInterface> projection = createProjection(Aplansystem, Alh, Abh, AuserLB);
    auto* typed = dynamic_cast<T*>(projection.get());
    EXPECT_NE(typed, nullptr) << Aplansystem;
    if (!typed)
        return nullptr;
    projection.release();
    EXPECT_TRUE(typed->getValid()) << Aplansystem;
    return std::unique_ptr<T>(typed);
}

// A latitude and longitude difference in metres on the ground (good to a few per mille).
inline double groundDistance(double Alat, double AdLat, double AdLon) {
    const double metresPerDegree = 111320.0;
    return std::hypot(AdLat * metresPerDegree,
                      AdLon * metresPerDegree * std::cos(Alat * std::numbers::pi / 180));
}

struct TDeviation {
    double forward = 0; // largest plane distance between our easting/northing and PROJ's
    double inverse = 0; // largest ground distance between our latitude/longitude and PROJ's
};

// Forward on the geographic points and inverse on the plane points that the forward gave,
// each against PROJ's definition of Acode in one cct call.
inline TDeviation compareWithPROJ(const TProjectionInterface& Aprojection, int Acode,
                                  const std::vector<TFloat2d>& Ageographic) {
    std::vector<TFloat2d> ours(Ageographic.size());
    for (size_t i = 0; i < Ageographic.size(); ++i)
        EXPECT_TRUE(Aprojection.calcxy(Ageographic[i].y, Ageographic[i].x, ours[i]));
    const std::string definition = projDefinition(Acode);
    TDeviation deviation;
    const std::vector<TFloat2d> theirs = runCct(definition, Ageographic, false);
    for (size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_TRUE(std::isfinite(theirs[i].x) && std::isfinite(theirs[i].y)) << "PROJ refused point " << i;
        deviation.forward = std::max(deviation.forward, getDistance2d(ours[i], theirs[i]));
    }
    const std::vector<TFloat2d> back = runCct(definition, ours, true);
    for (size_t i = 0; i < back.size(); ++i) {
        double lat = 0, lon = 0;
        EXPECT_TRUE(Aprojection.calcbl(ours[i].x, ours[i].y, lat, lon));
        EXPECT_TRUE(std::isfinite(back[i].x) && std::isfinite(back[i].y)) << "PROJ refused point " << i;
        deviation.inverse =
            std::max(deviation.inverse, groundDistance(lat, lat - back[i].y, lon - back[i].x));
    }
    return deviation;
}

// Plane points on a square grid around Acentre, half-width Ahalf metres.
inline std::vector<TFloat2d> planeGrid(const TFloat2d& Acentre, double Ahalf, int Asteps) {
    std::vector<TFloat2d> grid;
    for (int i = 0; i <= Asteps; ++i)
        for (int j = 0; j <= Asteps; ++j)
            grid.push_back(makeFloat2d(Acentre.x - Ahalf + 2 * Ahalf * i / Asteps,
                                       Acentre.y - Ahalf + 2 * Ahalf * j / Asteps));
    return grid;
}

// The geographic points of a plane grid, through PROJ's inverse (so the grid is PROJ's).
inline std::vector<TFloat2d> geographicGrid(int Acode, const TFloat2d& Acentre, double Ahalf, int Asteps) {
    return runCct(projDefinition(Acode), planeGrid(Acentre, Ahalf, Asteps), true);
}

// Plane → geographic → plane, the largest distance in metres.
inline double worstRoundTrip(const TProjectionInterface& Aprojection, const std::vector<TFloat2d>& Aplane) {
    double worst = 0;
    for (const TFloat2d& start : Aplane) {
        double lat = 0, lon = 0;
        EXPECT_TRUE(Aprojection.calcbl(start.x, start.y, lat, lon));
        TFloat2d back{};
        EXPECT_TRUE(Aprojection.calcxy(lat, lon, back));
        worst = std::max(worst, getDistance2d(start, back));
    }
    return worst;
}

} // namespace vx::test
