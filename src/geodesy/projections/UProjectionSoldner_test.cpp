/*
 * Tests the Soldner projection in three ways: against PROJ on a grid of points, against its own
 * inverse, and by comparing projections with one another. Each test opens a TGeoCatalogueScope
 * before it asks makeProjection for a projection by name, and stops at once if none comes back.
 * The accuracy tests then send geographic or plane coordinates through calcxy and calcbl and
 * measure how far the results are off. The last test also needs a projection of another class, for
 * which it takes the LV95 one.
 */
#include "geodesy/projections/UProjectionSoldner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GeoTestCatalogue.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/projections/UProjectionObliqueMercatorLV95.h"

namespace vx {
namespace {

using test::compareWithPROJ;
using test::geographicGrid;
using test::makeProjection;
using test::planeGrid;
using test::TDeviation;
using test::TGeoCatalogueScope;
using test::worstRoundTrip;

TEST(ProjectionSoldnerTest, AgreesWithPROJWithinOneMillimetreOver60Kilometres) {
    TGeoCatalogueScope scope;
    auto soldner = makeProjection<TProjectionSoldner>("DHDN Soldner Berlin");
    ASSERT_NE(soldner, nullptr);
    // The grid is moved half a metre north: PROJ 9.1 refuses its own inverse on the origin's
    // northing 60 km west.
    const TDeviation deviation =
        compareWithPROJ(*soldner, 3068, geographicGrid(3068, makeFloat2d(40000, 10000.5), 60000, 24));
    RecordProperty("forward mm", std::to_string(deviation.forward * 1000));
    RecordProperty("inverse mm", std::to_string(deviation.inverse * 1000));
    EXPECT_LT(deviation.forward, 1e-3);
    EXPECT_LT(deviation.inverse, 1e-3);
    // The round trip does not involve PROJ, so its grid stays on the unshifted northing 10000 and
    // is held to a tenth of a millimetre.
    EXPECT_LT(worstRoundTrip(*soldner, planeGrid(makeFloat2d(40000, 10000), 60000, 24)), 1e-4);
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(ProjectionSoldnerTest, OriginAndRoundTripFromTheEllipsoid) {
    TGeoCatalogueScope scope;
    auto soldner = makeProjection<TProjectionSoldner>("DHDN Soldner Berlin");
    ASSERT_NE(soldner, nullptr);
    TFloat2d origin{};
    ASSERT_TRUE(soldner->calcxy(soldner->m_b0, soldner->m_l0, origin));
    EXPECT_NEAR(origin.x, 40000, 1e-9);
    EXPECT_NEAR(origin.y, 10000, 1e-9);
    // Within 50 km of the origin (about 0.45° of latitude, 0.73° of longitude).
    for (double dLat = -0.45; dLat <= 0.451; dLat += 0.15)
        for (double dLon = -0.7; dLon <= 0.701; dLon += 0.175) {
            TFloat2d p{};
            ASSERT_TRUE(soldner->calcxy(soldner->m_b0 + dLat, soldner->m_l0 + dLon, p));
            double lat = 0, lon = 0;
            ASSERT_TRUE(soldner->calcbl(p.x, p.y, lat, lon));
            // 1e-7 degrees of latitude is about 11 mm on the ground, coarser than the plane
            // tolerance of the test above.
            EXPECT_NEAR(lat, soldner->m_b0 + dLat, 1e-7);
            EXPECT_NEAR(lon, soldner->m_l0 + dLon, 1e-7);
        }
    // The correction steps are bounded: non-finite input comes back at once, unchanged in kind.
    double lat = 0, lon = 0;
    // The return value is not asserted; lat and lon start at 0, so a NaN afterwards can only have
    // come out of this call.
    soldner->calcbl(std::nan(""), 10000, lat, lon);
    EXPECT_TRUE(std::isnan(lat) || std::isnan(lon));
}

TEST(ProjectionSoldnerTest, EqualityAndZoneHandling) {
    TGeoCatalogueScope scope;
    auto defaults = makeProjection<TProjectionSoldner>("DHDN Soldner Berlin");
    auto own = makeProjection<TProjectionSoldner>("DHDN Soldner Berlin", 13.627203666666666,
                                                  52.41864827777778, true);
    // Only the first of the two origin numbers differs from own, so a comparison by name alone
    // would not pass.
    auto moved = makeProjection<TProjectionSoldner>("DHDN Soldner Berlin", 13.5, 52.41864827777778, true);
    auto lv95 = makeProjection<TProjectionObliqueMercatorLV95>("CH1903+ LV95");
    ASSERT_TRUE(defaults && own && moved && lv95);
    EXPECT_TRUE(defaults->isEqualProjection(*own));
    EXPECT_FALSE(defaults->isEqualProjection(*moved));
    EXPECT_FALSE(defaults->isEqualProjection(*lv95));
    // Neither class has zones: prefix handling never matches and changes nothing.
    EXPECT_FALSE(defaults->isEqualKZ(*own));
    EXPECT_FALSE(lv95->isEqualKZ(*lv95));
    double x = 4711;
    EXPECT_FALSE(defaults->calcKZ(x, false));
    EXPECT_FALSE(lv95->calcKZ(x, true));
    EXPECT_EQ(x, 4711);
}

} // namespace
} // namespace vx
