/*
 * Checks the datum lookup, the derived ellipsoid constants and the geocentric conversions, against
 * fixed figures, against PROJ and against each other. Each test opens a TGeoCatalogueScope before
 * it makes a datum, because defineDatum reads the shared catalogue server. The scope also records
 * the process log, so the tests can tell a silent failure from a reported one. The small catalogue
 * kOddDatums supplies the incomplete and nearly identical entries.
 */
#include "geodesy/projections/UProjectionEllipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

using test::TGeoCatalogueScope;

// Datums that differ only in case, one whose ellipsoid has no axes, one whose ellipsoid is
// missing.
const char* const kOddDatums = R"(<geokoords>
  <ellipsoids>
    <ellipsoid name="Bessel 1841"><data a="6377397.155" b="6356078.962818189"/></ellipsoid>
    <ellipsoid name="Hollow"/>
  </ellipsoids>
  <datums>
    <datum name="DHDN" ellipsoid="Bessel 1841"><epsg>GEOGCS["upper"]</epsg></datum>
    <datum name="dhdn" ellipsoid="Bessel 1841"/>
    <datum name="NoAxes" ellipsoid="Hollow"/>
    <datum name="Lost" ellipsoid="Nowhere"/>
  </datums>
</geokoords>)";

// The result of defineDatum is dropped on purpose: callers ask getValid, and the tests of missing
// entries need the invalid object itself.
std::unique_ptr<TProjectionSimpleEllipsoid> makeDatum(const std::string& Adatum) {
    auto datum = std::make_unique<TProjectionSimpleEllipsoid>();
    datum->defineDatum(Adatum);
    return datum;
}

TEST(ProjectionEllipsoidTest, ConstantsOfTheCatalogueEllipsoids) {
    TGeoCatalogueScope scope;
    struct TCase {
        const char* datum;
        double inverseFlattening;
        double eccentricity2;
        bool wgs84;
    };
    // Published inverse flattenings; first eccentricities squared as e² = f(2 − f).
    const TCase cases[] = {{"DHDN", 299.1528128, 0.006674372231802, false},
                           {"CH1903+", 299.1528128, 0.006674372231802, false},
                           {"ETRS89", 298.257222101, 0.006694380022901, false},
                           {"WGS84", 298.257223563, 0.006694379990141, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.datum);
        auto datum = makeDatum(c.datum);
        // Has to stop the test here, since an undefined ellipsoid has zero axes and the reciprocal
        // below would mean nothing.
        ASSERT_TRUE(datum->getValid());
        EXPECT_NEAR(1 / datum->m_f, c.inverseFlattening, 1e-6);
        EXPECT_NEAR(datum->m_eq1, c.eccentricity2, 1e-14);
        // e'² = e² / (1 − e²) ties the two eccentricities together without going through m_c, the
        // value from which the code computes both.
        EXPECT_NEAR(datum->m_eq2, datum->m_eq1 / (1 - datum->m_eq1), 1e-15);
        EXPECT_NEAR(datum->m_c, datum->m_a * datum->m_a / datum->m_b, 1e-6);
        EXPECT_EQ(datum->isWGS84(), c.wgs84);
        EXPECT_EQ(datum->getDatum(), c.datum);
    }
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(ProjectionEllipsoidTest, GeocentricCoordinatesAgreeWithPROJBothWays) {
    TGeoCatalogueScope scope;
    struct TCase {
        const char* datum;
        const char* ellps;
    };
    // The names pair up each catalogue datum with PROJ's own ellipsoid, so wrong axes in the
    // catalogue would show up here as well as wrong formulas.
    for (const TCase& c : {TCase{"DHDN", "bessel"}, TCase{"ETRS89", "GRS80"}, TCase{"WGS84", "WGS84"}}) {
        SCOPED_TRACE(c.datum);
        auto datum = makeDatum(c.datum);
        // Every quadrant of longitude, both hemispheres, up to near the poles.
        std::vector<TFloat3d> geographic;
        // Latitudes run −89, −78 … 87 and longitudes −175, −150 … 175, which makes 17 × 15 = 255
        // points. Longitude goes into x and latitude into y, the order PROJ reads; the calls below
        // swap them back.
        for (double lat = -89; lat <= 89; lat += 11)
            for (double lon = -175; lon <= 180; lon += 25)
                geographic.push_back(makeFloat3d(lon, lat, 0));
        const std::string cart = std::string("+proj=cart +ellps=") + c.ellps;
        const std::vector<TFloat3d> theirs = test::runCct3d(cart, geographic, false);
        // The loop indexes both lists together, so a line lost from PROJ's output must end the
        // test first.
        ASSERT_EQ(theirs.size(), geographic.size());
        double worstXYZ = 0, worstAngle = 0;
        for (size_t i = 0; i < geographic.size(); ++i) {
            TFloat3d ours{};
            ASSERT_TRUE(datum->calcglobalxyz(geographic[i].y, geographic[i].x, ours));
            worstXYZ = std::max(worstXYZ, getDistance3d(ours, theirs[i]));
            // Back from PROJ's geocentric point: the starting angles, in every quadrant.
            double lat = 0, lon = 0;
            ASSERT_TRUE(datum->calcglobalbl(theirs[i], lat, lon));
            // The remainder takes out full turns: −175 and 185 differ by 360 and count as equal.
            // Latitude has no such wrap and is compared directly.
            worstAngle = std::max({worstAngle, std::fabs(lat - geographic[i].y),
                                   std::fabs(std::remainder(lon - geographic[i].x, 360.0))});
        }
        // A micrometre, if the axes are in metres, and a billionth of a degree. Keeping the worst
        // value of all points gives one figure per datum instead of hundreds of failures.
        EXPECT_LT(worstXYZ, 1e-6);
        EXPECT_LT(worstAngle, 1e-9);
    }
}

TEST(ProjectionEllipsoidTest, GeocentricRoundTripIncludingPolesAndFarLongitudes) {
    TGeoCatalogueScope scope;
    auto datum = makeDatum("DHDN");
    struct TCase {
        double lat, lon, expectedLon;
    };
    // Beyond ±90° the longitude keeps its quadrant; on the axis it is 0.
    const TCase cases[] = {{52.5, 13.4, 13.4}, {-33.9, 151.2, 151.2}, {40.7, -74, -74},
                           {10, -150, -150},   {0, 180, 180},         {90, 0, 0},
                           {-90, 0, 0},        {45, 90, 90},          {45, -90, -90}};
    // At longitude 180 the sine of π comes out as a tiny positive number, so y is just above zero
    // and atan2 gives +180, not −180.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
        TFloat3d xyz{};
        ASSERT_TRUE(datum->calcglobalxyz(c.lat, c.lon, xyz));
        double lat = 0, lon = 0;
        ASSERT_TRUE(datum->calcglobalbl(xyz, lat, lon));
        EXPECT_NEAR(lat, c.lat, 1e-9);
        // At a pole the cosine of 90° is about 6e-17 rather than zero. With longitude 0 that
        // leaves x slightly positive and y zero, for which atan2 gives 0.
        if (std::fabs(c.lat) < 90)
            EXPECT_NEAR(lon, c.expectedLon, 1e-9);
        else
            EXPECT_NEAR(lon, 0, 1e-9);
    }
}

TEST(ProjectionEllipsoidTest, DatumComparisonIsExactAndCaseSensitive) {
    TGeoCatalogueScope scope(kOddDatums);
    auto upper = makeDatum("DHDN");
    auto lower = makeDatum("dhdn");
    auto again = makeDatum("DHDN");
    ASSERT_TRUE(upper->getValid() && lower->getValid());
    // Both datums share one ellipsoid and differ only in the case of their names, so equality
    // rests on the name and not on the geometry.
    EXPECT_FALSE(upper->isEqualDatum(*lower));
    EXPECT_TRUE(upper->isEqualDatum(*again));
    std::string text;
    upper->setPlanEPSG("\"plan\"");
    upper->getMetadata(text);
    EXPECT_EQ(text, "\"plan\",GEOGCS[\"upper\"]");
    // The string still holds the first result. Getting a bare comma shows that getMetadata
    // replaces the text and does not append to it.
    lower->getMetadata(text);
    EXPECT_EQ(text, ",") << "missing fragments stay empty fields";
}

TEST(ProjectionEllipsoidTest, MissingDatumOrEllipsoidLeavesItInvalid) {
    TGeoCatalogueScope scope(kOddDatums);
    struct TCase {
        const char* datum;
        std::vector<std::string> logged;
    };
    // Each expected message carries the name that was not found: the datum's for Atlantis, the
    // ellipsoid's for Lost. NoAxes logs nothing, because its ellipsoid is found and merely has no
    // data element.
    const TCase cases[] = {{"Atlantis", {resourceText(197591464, {"Atlantis"})}},
                           {"NoAxes", {}},
                           {"Lost", {resourceText(197591463, {"Nowhere"})}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.datum);
        // All cases share the scope's log, so messages of the previous case must go first.
        scope.log.lines.clear();
        auto datum = makeDatum(c.datum);
        EXPECT_FALSE(datum->getValid());
        std::vector<std::string> logged;
        for (const auto& line : scope.log.lines)
            logged.push_back(line.second);
        EXPECT_EQ(logged, c.logged);
    }

    // Without a catalogue nothing is valid and nothing is logged.
    TGeoKoordsServer::shutDown();
    TGeoKoordsServer::setLoader(nullptr);
    scope.log.lines.clear();
    // defineDatum returns at its isValid check, before the two lookups that could log.
    EXPECT_FALSE(makeDatum("DHDN")->getValid());
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(ProjectionEllipsoidTest, SimpleEllipsoidIsADatumWithoutMapProjection) {
    TGeoCatalogueScope scope;
    auto wgs84 = makeDatum("WGS84");
    // Accepts any arguments and changes nothing: datum and validity remain as defineDatum left
    // them.
    EXPECT_TRUE(wgs84->defineProjection("ignored", "ignored", 1, 2, true));
    EXPECT_TRUE(wgs84->getValid());
    EXPECT_EQ(wgs84->getDatum(), "WGS84");
    EXPECT_EQ(wgs84->getEllipsoid(), "WGS 84");
    EXPECT_EQ(wgs84->getProjection(), "");
    // False even against itself, since there is no projection to be equal.
    EXPECT_FALSE(wgs84->isEqualProjection(*wgs84));
    EXPECT_FALSE(wgs84->isEqualKZ(*wgs84));
    // An arbitrary value that shows calcKZ leaves its argument alone when it refuses.
    double x = 5;
    EXPECT_FALSE(wgs84->calcKZ(x, false));
    EXPECT_EQ(x, 5);
    TFloat2d p = makeFloat2d(1, 2);
    EXPECT_FALSE(wgs84->calcxy(50, 9, p));
    double lat = 0, lon = 0;
    EXPECT_FALSE(wgs84->calcbl(500000, 5e6, lat, lon));
    EXPECT_TRUE(scope.log.lines.empty());
}

} // namespace
} // namespace vx
