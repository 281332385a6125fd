/*
 * Checks the Swiss projection against PROJ over the whole country, then its origin, a user-defined
 * origin and the end of its latitude iteration. Plane and geographic grids are both used, so
 * forward and inverse errors cannot cancel out unseen. The tests build their projections from the
 * catalogue while a TGeoCatalogueScope is open.
 */
#include "geodesy/projections/UProjectionObliqueMercatorLV95.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GeoTestCatalogue.h"

namespace vx {
namespace {

using test::compareWithPROJ;
using test::makeProjection;
using test::TDeviation;
using test::TGeoCatalogueScope;
using test::worstRoundTrip;

TEST(ProjectionObliqueMercatorLV95Test, AgreesWithPROJWithinOneMillimetreOverSwitzerland) {
    TGeoCatalogueScope scope;
    auto lv95 = makeProjection<TProjectionObliqueMercatorLV95>("CH1903+ LV95");
    ASSERT_NE(lv95, nullptr);
    // Switzerland lies within 2 485 000..2 834 000 east and 1 075 000..1 296 000 north.
    std::vector<TFloat2d> plane;
    // 21 eastings times 18 northings, 378 points.
    for (double e = 2485000; e <= 2835000; e += 17500)
        for (double n = 1075000; n <= 1296000; n += 13000)
            plane.push_back(makeFloat2d(e, n));
    // The grid is laid out in the plane to follow the country's extent, so PROJ first converts it
    // to geographic points. These then serve as the common input for the comparison in both
    // directions.
    const std::vector<TFloat2d> geographic = test::runCct(test::projDefinition(2056), plane, true);
    const TDeviation deviation = compareWithPROJ(*lv95, 2056, geographic);
    RecordProperty("forward mm", std::to_string(deviation.forward * 1000));
    RecordProperty("inverse mm", std::to_string(deviation.inverse * 1000));
    EXPECT_LT(deviation.forward, 1e-3);
    EXPECT_LT(deviation.inverse, 1e-3);
    // A round trip needs no reference and so gets a tighter limit, a tenth of a millimetre.
    EXPECT_LT(worstRoundTrip(*lv95, plane), 1e-4);
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(ProjectionObliqueMercatorLV95Test, OriginRoundTripAndUserOrigin) {
    TGeoCatalogueScope scope;
    auto lv95 = makeProjection<TProjectionObliqueMercatorLV95>("CH1903+ LV95");
    // The catalogue's own origin in degrees, passed as if by a user. Longitude comes first here,
    // whereas calcxy takes the latitude first.
    auto own = makeProjection<TProjectionObliqueMercatorLV95>("CH1903+ LV95", 7.439583333333333,
                                                              46.95240555555556, true);
    ASSERT_TRUE(lv95 && own);
    EXPECT_TRUE(lv95->isEqualProjection(*own));
    TFloat2d origin{};
    ASSERT_TRUE(lv95->calcxy(46.95240555555556, 7.439583333333333, origin));
    EXPECT_NEAR(origin.x, 2600000, 1e-6);
    EXPECT_NEAR(origin.y, 1200000, 1e-6);
    // The bounds lie 0.01° above the last values, 47.8 and 10.5, so rounding in the sums cannot
    // drop them.
    for (double lat = 45.8; lat <= 47.81; lat += 0.4)
        for (double lon = 5.9; lon <= 10.51; lon += 0.46) {
            TFloat2d p{};
            ASSERT_TRUE(lv95->calcxy(lat, lon, p));
            double backLat = 0, backLon = 0;
            ASSERT_TRUE(lv95->calcbl(p.x, p.y, backLat, backLon));
            // 1e-8 degrees is about a millimetre on the ground.
            EXPECT_NEAR(backLat, lat, 1e-8);
            EXPECT_NEAR(backLon, lon, 1e-8);
        }
    auto moved = makeProjection<TProjectionObliqueMercatorLV95>("CH1903+ LV95", 8, 47, true);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(lv95->isEqualProjection(*moved));
    // The moved origin must get the same false coordinates as the old one, since only the angles
    // were replaced.
    ASSERT_TRUE(moved->calcxy(47, 8, origin));
    EXPECT_NEAR(origin.x, 2600000, 1e-6);
    EXPECT_NEAR(origin.y, 1200000, 1e-6);
}

TEST(ProjectionObliqueMercatorLV95Test, LatitudeIterationEndsForNonFiniteInput) {
    TGeoCatalogueScope scope;
    auto lv95 = makeProjection<TProjectionObliqueMercatorLV95>("CH1903+ LV95");
    ASSERT_NE(lv95, nullptr);
    const double nan = std::nan("");
    // The conversion reports success for every input; what matters is that it returns and
    // that nothing finite comes out of nothing.
    for (const TFloat2d& p : {makeFloat2d(nan, 1200000), makeFloat2d(2600000, nan), makeFloat2d(nan, nan)}) {
        // Both start finite, so a NaN afterwards must come from the conversion. A NaN easting
        // reaches the latitude as well, because the rotation mixes both coordinates.
        double lat = 0, lon = 0;
        lv95->calcbl(p.x, p.y, lat, lon);
        EXPECT_TRUE(std::isnan(lat) || std::isnan(lon));
    }
}

} // namespace
} // namespace vx
