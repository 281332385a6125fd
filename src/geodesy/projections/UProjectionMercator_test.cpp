/*
 * Checks the transverse Mercator conversion against PROJ, against itself and at its limits. A test
 * builds projections by catalogue name through makeMercator, runs calcxy from latitude and
 * longitude to the plane and calcbl back, and compares the results in metres or degrees. The tests
 * open a TGeoCatalogueScope before they build a projection, and several read its log to prove that
 * a conversion raised no warning. The comparisons with PROJ share the table kSystems, while the
 * other tests name their systems directly and cover round trips, zone prefixes, user-defined
 * origins and refused input.
 */
#include "geodesy/projections/UProjectionMercator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "GeoTestCatalogue.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

using test::TGeoCatalogueScope;

// With AuserLB false the two angles are ignored and the catalogue's own origin holds, which is why
// they can default to 0. The result can be null, so callers assert on it before using it.
std::unique_ptr<TProjectionMercator> makeMercator(const std::string& Aplansystem, double Alh = 0,
                                                  double Abh = 0, bool AuserLB = false) {
    return test::makeProjection<TProjectionMercator>(Aplansystem, Alh, Abh, AuserLB);
}

// Compares with PROJ's definition of Acode on a grid of latitudes over Germany and
// longitudes whose distance from the central meridian lies in [AminOffset, AmaxOffset]
// degrees, on both sides.
test::TDeviation compareOverZone(const TProjectionInterface& Aprojection, int Acode, double Alh,
                                 double AminOffset, double AmaxOffset) {
    // Points carry the longitude in x and the latitude in y, the reverse of the argument order of
    // calcxy.
    std::vector<TFloat2d> geographic;
    // The upper bounds lie slightly above the last wanted value, so a rounding error in the
    // running sum cannot drop it. Offsets from 0 to 3.5 give 21 latitudes times 29 longitudes, 609
    // points; 3.5 to 6 skips the middle and leaves 11 longitudes on either side, 462 points.
    for (double lat = 46; lat <= 56.001; lat += 0.5)
        for (double offset = -AmaxOffset; offset <= AmaxOffset + 1e-9; offset += 0.25)
            if (std::fabs(offset) >= AminOffset - 1e-9)
                geographic.push_back(makeFloat2d(Alh + offset, lat));
    return test::compareWithPROJ(Aprojection, Acode, geographic);
}

// One catalogue system with its central meridian in degrees and the EPSG code of the definition
// that PROJ is asked to use for it.
struct TSystemCase {
    const char* plansystem;
    double lh;
    int code;
};

// Later tests pick entries by position: 1 is GK3, 4 and 5 are UTM31 and UTM32, 10 is WGS84. Append
// new systems at the end, or adapt those indices. The codes must stay distinct, because the test
// names are built from them.
const TSystemCase kSystems[] = {
    {"DHDN GK2", 6, 31466},
    {"DHDN GK3", 9, 31467},
    {"DHDN GK4", 12, 31468},
    {"DHDN GK5", 15, 31469},
    {"ETRS89 UTM31", 3, 25831},
    {"ETRS89 UTM32", 9, 25832},
    {"ETRS89 UTM33", 15, 25833},
    {"ETRS89 UTM31 prefix", 3, 5649},
    {"ETRS89 UTM32 prefix", 9, 4647},
    {"ETRS89 UTM33 prefix", 15, 5650},
    {"WGS84", 9, 32632},
};

// One test per system, so that the PROJ runs spread over the parallel test processes.
class ProjectionMercatorPROJTest : public testing::TestWithParam<TSystemCase> {};

// The grid reaches 3.5° although neighbouring Gauss-Krüger meridians lie 3° apart, so the overlap
// into the next zone is covered too.
TEST_P(ProjectionMercatorPROJTest, AgreesWithinOneMillimetreUpTo3Point5Degrees) {
    const TSystemCase& c = GetParam();
    TGeoCatalogueScope scope;
    auto projection = makeMercator(c.plansystem);
    ASSERT_NE(projection, nullptr);
    const test::TDeviation deviation = compareOverZone(*projection, c.code, c.lh, 0, 3.5);
    // The deviations are in metres, so 1e-3 is one millimetre. These checks do not end the test on
    // failure, so the measured values are still recorded below.
    EXPECT_LT(deviation.forward, 1e-3);
    EXPECT_LT(deviation.inverse, 1e-3);
    RecordProperty("forward mm", std::to_string(deviation.forward * 1000));
    RecordProperty("inverse mm", std::to_string(deviation.inverse * 1000));
    // An easting that lost its zone prefix on the way back would leave a warning here, even if the
    // coordinates still agreed.
    EXPECT_TRUE(scope.log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(CatalogueSystems, ProjectionMercatorPROJTest, testing::ValuesIn(kSystems),
                         [](const testing::TestParamInfo<TSystemCase>& Ainfo) {
                             // Test names may hold only letters, digits and underscores. The
                             // system names contain spaces, so the code serves instead, for
                             // example EPSG31467.
                             return "EPSG" + std::to_string(Ainfo.param.code);
                         });

TEST(ProjectionMercatorTest, DeviationFromPROJAt6DegreesStaysSmall) {
    // The series is meant for 3° zones; this measures how it degrades to the edge of a 6° UTM
    // zone pair; a broken higher-order term would cost centimetres to metres here.
    TGeoCatalogueScope scope;
    // One Gauss-Krüger and one UTM system are enough here, as they differ in ellipsoid and in
    // scale on the meridian.
    for (const TSystemCase& c : {kSystems[1], kSystems[5]}) {
        SCOPED_TRACE(c.plansystem);
        auto projection = makeMercator(c.plansystem);
        ASSERT_NE(projection, nullptr);
        const test::TDeviation deviation = compareOverZone(*projection, c.code, c.lh, 3.5, 6);
        // The deviation is printed whether or not the limits hold, so a slow loss of accuracy
        // shows before it breaks the test.
        std::printf(
            "%s: largest deviation from PROJ between 3.5 and 6 degrees: forward %.3f mm, inverse %.3f mm\n",
            c.plansystem, deviation.forward * 1000, deviation.inverse * 1000);
        EXPECT_LT(deviation.forward, 2e-3);
        EXPECT_LT(deviation.inverse, 2e-3);
    }
}

// One band of distances from the central meridian, with the deviation allowed inside it.
struct TFarCase {
    double minOffset, maxOffset; // degrees from the central meridian, both sides
    double limit;                // metres
};

// Far from the central meridian, on every latitude band from the equator to the north: the
// conversion keeps PROJ's own accuracy, so whole countries fit one zone.
TEST(ProjectionMercatorTest, AgreesWithPROJUpTo20DegreesFromTheMeridian) {
    // The limit of 1e-6 is a micrometre, a thousandth of what the zone tests allow. Neighbouring
    // bands share their edge, so 3.5° is checked in two of them; separate bands show at which
    // distance an error begins.
    const TFarCase cases[] = {{0, 3.5, 1e-6}, {3.5, 6, 1e-6}, {6, 10, 1e-6}, {10, 15, 1e-6}, {15, 20, 1e-6}};
    TGeoCatalogueScope scope;
    // Systems without a zone prefix: a prefixed easting more than 2,000 km west of the
    // meridian would read as one without.
    for (const TSystemCase& c : {kSystems[4], kSystems[5], kSystems[10]}) {
        auto projection = makeMercator(c.plansystem);
        ASSERT_NE(projection, nullptr);
        for (const TFarCase& band : cases) {
            SCOPED_TRACE(std::string(c.plansystem) + " from " + std::to_string(band.minOffset) + " to " +
                         std::to_string(band.maxOffset) + " degrees");
            std::vector<TFloat2d> geographic;
            // The southern latitude checks the sign of the northing, and 0 and 0.5 the equator,
            // where the terms in the tangent of the latitude vanish or are tiny. At offset 0 both
            // sides give the same point, which is harmless.
            for (double lat : {-40.0, 0.0, 0.5, 23.0, 47.5, 55.0, 70.0, 84.0})
                for (double offset = band.minOffset; offset <= band.maxOffset + 1e-9; offset += 0.5)
                    for (double side : {-1.0, 1.0})
                        geographic.push_back(makeFloat2d(c.lh + side * offset, lat));
            const test::TDeviation deviation = test::compareWithPROJ(*projection, c.code, geographic);
            std::printf("%s, %g to %g degrees from the meridian: forward %.6f mm, inverse %.6f mm\n",
                        c.plansystem, band.minOffset, band.maxOffset, deviation.forward * 1000,
                        deviation.inverse * 1000);
            EXPECT_LT(deviation.forward, band.limit);
            EXPECT_LT(deviation.inverse, band.limit);
        }
    }
    EXPECT_TRUE(scope.log.lines.empty());
}

// Where the series no longer holds, both ways refuse instead of answering metres off.
TEST(ProjectionMercatorTest, RefusesPointsTooFarFromTheMeridian) {
    TGeoCatalogueScope scope;
    auto utm = makeMercator("ETRS89 UTM32");
    ASSERT_NE(utm, nullptr);
    // A point in degrees and whether calcxy is expected to accept it. Longitudes are written as 9
    // plus or minus the distance, since 9° is the central meridian of UTM32.
    struct TCase {
        double lat, lon;
        bool converted;
    };
    // At the equator the limit lies near 33° of longitude; at 60° north the whole quarter of
    // the globe on either side of the meridian is near enough.
    const TCase cases[] = {{0, 9 + 30, true},    {0, 9 - 30, true},    {0, 9 + 35, false},
                           {0, 9 - 35, false},   {20, 9 + 36, false},  {60, 9 + 60, true},
                           {60, 9 + 89, true},   {60, 9 + 91, false},  {89, 9 + 89, true},
                           {10, 9 + 120, false}, {-10, 9 - 120, false}};
    for (const TCase& c : cases) {
        TFloat2d at{};
        // The return value is the subject here. The way back is tried only for accepted points, as
        // a refused one gives no plane coordinates to rely on.
        EXPECT_EQ(utm->calcxy(c.lat, c.lon, at), c.converted) << c.lat << " " << c.lon;
        if (c.converted) {
            double lat = 0, lon = 0;
            ASSERT_TRUE(utm->calcbl(at.x, at.y, lat, lon));
            // 1e-9 degrees is about a tenth of a millimetre along the meridian, and it has to hold
            // even 89° away from it.
            EXPECT_NEAR(lat, c.lat, 1e-9);
            EXPECT_NEAR(lon, c.lon, 1e-9);
        }
    }
    // Eastings 3,900 km and more from the meridian, and northings beyond the poles.
    for (const TFloat2d& p : {makeFloat2d(500000 + 3.9e6, 0), makeFloat2d(500000 - 4.5e6, 5e6),
                              makeFloat2d(500000, 10.1e6), makeFloat2d(500000, -10.1e6)}) {
        // The scaled arc from the equator to a pole is just under 10,000 km, so northings of
        // 10,100 km either way match no latitude. The first two points are refused for their
        // eastings, 3,900 km east and 4,500 km west of the false easting of 500,000 m.
        double lat = 0, lon = 0;
        EXPECT_FALSE(utm->calcbl(p.x, p.y, lat, lon)) << p.x << " " << p.y;
    }
}

TEST(ProjectionMercatorTest, RoundTripFromThePlaneWithinATenthOfAMillimetre) {
    TGeoCatalogueScope scope;
    // The choice covers a one-digit prefix, a two-digit prefix and an easting without one.
    for (const char* plansystem : {"DHDN GK3", "ETRS89 UTM32 prefix", "WGS84"}) {
        SCOPED_TRACE(plansystem);
        auto projection = makeMercator(plansystem);
        ASSERT_NE(projection, nullptr);
        TFloat2d centre{};
        // Only the easting of this point is used. It already contains the false easting and any
        // prefix, so the grid below needs no knowledge of either.
        ASSERT_TRUE(projection->calcxy(51, projection->m_lh, centre));
        double worst = 0;
        // Steps of 12.5 km over 250 km on either side keep the easting between 250 and 750 km
        // within its zone, so the prefix digits stay the same over the whole grid.
        for (double dx = -250000; dx <= 250000; dx += 12500)
            for (double y = 5.1e6; y <= 6.2e6; y += 50000) {
                const TFloat2d start = makeFloat2d(centre.x + dx, y);
                double lat = 0, lon = 0;
                ASSERT_TRUE(projection->calcbl(start.x, start.y, lat, lon));
                TFloat2d back{};
                ASSERT_TRUE(projection->calcxy(lat, lon, back));
                // The largest distance is kept and checked once per system, rather than reporting
                // every point that misses.
                worst = std::max(worst, getDistance2d(start, back));
            }
        EXPECT_LT(worst, 1e-4);
    }
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(ProjectionMercatorTest, CentralMeridianMapsToFalseEastingAndScaledArc) {
    TGeoCatalogueScope scope;
    auto utm = makeMercator("ETRS89 UTM32");
    ASSERT_NE(utm, nullptr);
    TFloat2d at{};
    // Where equator and central meridian meet, only the false easting of 500,000 m is left.
    ASSERT_TRUE(utm->calcxy(0, 9, at));
    EXPECT_NEAR(at.x, 500000, 1e-9);
    EXPECT_NEAR(at.y, 0, 1e-9);
    ASSERT_TRUE(utm->calcxy(50, 9, at));
    EXPECT_NEAR(at.x, 500000, 1e-9);
    // On the meridian the northing is the arc length times the UTM scale of 0.9996. The arc takes
    // radians, unlike calcxy.
    EXPECT_NEAR(at.y, utm->m_arc.at(50 * std::numbers::pi / 180) * 0.9996, 1e-6);

    // A latitude of origin moves the northing by its arc.
    auto shifted = makeMercator("ETRS89 UTM32", 9, 50, true);
    // The last argument makes the given origin count. With latitude 50 as origin, the same point
    // that lay about 5,500 km north now has northing 0.
    ASSERT_NE(shifted, nullptr);
    ASSERT_TRUE(shifted->calcxy(50, 9, at));
    EXPECT_NEAR(at.y, 0, 1e-6);
}

TEST(ProjectionMercatorTest, ZonePrefixIsAddedAndRemovedExactly) {
    TGeoCatalogueScope scope;
    auto prefixed = makeMercator("DHDN GK3");
    auto plain = makeMercator("DHDN GK3 no prefix");
    ASSERT_TRUE(prefixed && plain);
    EXPECT_TRUE(prefixed->m_refnumber);
    EXPECT_FALSE(plain->m_refnumber);
    // isEqualKZ compares the handling of the prefix and isEqualProjection the geometry, so this
    // pair must differ in the first and agree in the second.
    EXPECT_FALSE(prefixed->isEqualKZ(*plain));
    EXPECT_TRUE(prefixed->isEqualProjection(*plain)) << "the prefix is not a projection parameter";

    for (const TFloat2d& p : {makeFloat2d(9, 50), makeFloat2d(7.2, 47.5), makeFloat2d(11.9, 55)}) {
        TFloat2d a{}, b{};
        ASSERT_TRUE(prefixed->calcxy(p.y, p.x, a));
        ASSERT_TRUE(plain->calcxy(p.y, p.x, b));
        // Zone 3 stands in the millions, so the eastings differ by exactly 3,000,000. The northing
        // has no prefix and must be identical to the last bit.
        EXPECT_NEAR(a.x - b.x, 3000000, 1e-9);
        EXPECT_EQ(a.y, b.y);
        double latA = 0, lonA = 0, latB = 0, lonB = 0;
        ASSERT_TRUE(prefixed->calcbl(a.x, a.y, latA, lonA));
        ASSERT_TRUE(plain->calcbl(b.x, b.y, latB, lonB));
        EXPECT_NEAR(latA, latB, 1e-12);
        EXPECT_NEAR(lonA, lonB, 1e-12);
    }

    // With false calcKZ adds the prefix, with true it removes it, changing the value in place.
    // Removal is compared with a tolerance because the larger number keeps fewer digits after the
    // point.
    double x = 123456.789;
    EXPECT_TRUE(prefixed->calcKZ(x, false));
    EXPECT_EQ(x, 3123456.789);
    EXPECT_TRUE(prefixed->calcKZ(x, true));
    EXPECT_NEAR(x, 123456.789, 1e-9);
    x = 123456.789;
    EXPECT_TRUE(plain->calcKZ(x, false));
    EXPECT_EQ(x, 123456.789) << "no prefix handling without the flag";

    // UTM numbers its zones from 180° west.
    auto utm = makeMercator("ETRS89 UTM33 prefix");
    ASSERT_NE(utm, nullptr);
    TFloat2d u{};
    ASSERT_TRUE(utm->calcxy(52, 15, u));
    // Meridian 15° gives zone (15 + 183) / 6 = 33, so the easting is 33,000,000 + 500,000.
    EXPECT_NEAR(u.x, 33500000, 1e-9);
    EXPECT_TRUE(scope.log.lines.empty());
}

TEST(ProjectionMercatorTest, EastingWithoutPrefixIsWarnedAndUsedUnchanged) {
    TGeoCatalogueScope scope;
    auto prefixed = makeMercator("DHDN GK3");
    auto plain = makeMercator("DHDN GK3 no prefix");
    ASSERT_TRUE(prefixed && plain);
    double lat = 0, lon = 0, latPlain = 0, lonPlain = 0;
    ASSERT_TRUE(prefixed->calcbl(512345.5, 5540000, lat, lon));
    // Stops here if the warning is absent, since the next lines read the first entry.
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
    // The message holds 12345.5, which is the easting 512345.5 less the false easting of 500,000
    // m.
    EXPECT_EQ(scope.log.lines[0].second, resourceText(197591086, {"12345.5"}));
    ASSERT_TRUE(plain->calcbl(512345.5, 5540000, latPlain, lonPlain));
    // Exact equality is meant: after the warning the prefixed system must calculate with the same
    // number as the plain one.
    EXPECT_EQ(lat, latPlain);
    EXPECT_EQ(lon, lonPlain);
    EXPECT_EQ(scope.log.lines.size(), 1u) << "the plain system never warns";

    // Called directly, calcKZ reports its argument as it stands. A negative value is also taken as
    // one without a prefix.
    double x = -999999.5;
    EXPECT_TRUE(prefixed->calcKZ(x, true));
    EXPECT_EQ(x, -999999.5);
    EXPECT_EQ(scope.log.lines.back().second, resourceText(197591086, {"-999999.5"}));

    // Without a process log the value is still used unchanged.
    application().processLog = nullptr;
    x = 1000;
    EXPECT_TRUE(prefixed->calcKZ(x, true));
    EXPECT_EQ(x, 1000);
}

TEST(ProjectionMercatorTest, ZoneNumbersAndMeridians) {
    TGeoCatalogueScope scope;
    auto gk = makeMercator("DHDN GK3");
    auto utm = makeMercator("ETRS89 UTM32");
    ASSERT_TRUE(gk && utm);
    // A longitude goes to the nearest zone meridian: 10.4 / 3 rounds to 3, meridian 9, and 10.6 /
    // 3 rounds to 4, meridian 12.
    EXPECT_EQ(gk->getLH(10.4), 9);
    EXPECT_EQ(gk->getLH(10.6), 12);
    // The int32_t overload takes a zone number instead of a longitude, so the argument's type
    // decides the meaning. An explicit type keeps the call on the intended overload.
    EXPECT_EQ(gk->getLH(int32_t{4}), 12);
    EXPECT_EQ(gk->getZoneLH(12), 4);
    EXPECT_EQ(gk->getZone(4512345), 4);
    // NaN has no zone and gives 0 instead of an undefined conversion to an integer.
    EXPECT_EQ(gk->getZone(std::nan("")), 0);
    // UTM meridians are 6 × zone − 183, so 32 gives 9 and 31 gives 3. Longitude -2 lies nearer to
    // -3 than to 3, which checks rounding west of Greenwich.
    EXPECT_EQ(utm->getLH(int32_t{32}), 9);
    EXPECT_EQ(utm->getLH(int32_t{31}), 3);
    EXPECT_EQ(utm->getZoneLH(15), 33);
    EXPECT_EQ(utm->getLH(-2.0), -3);

    // The prefix is the zone of the zone meridian nearest to the central meridian, even
    // when the system is used with a meridian between two zones.
    for (const auto& [lh, prefix] : {std::pair{10.4, 3e6}, std::pair{10.6, 4e6}, std::pair{13.4, 4e6}}) {
        auto offCentre = makeMercator("DHDN GK3", lh, 0, true);
        ASSERT_NE(offCentre, nullptr);
        double x = 0;
        // Starting from 0 leaves the bare prefix in x. Meridian 13.4 still belongs to zone 4, as
        // 13.4 / 3 = 4.47 rounds down.
        offCentre->calcKZ(x, false);
        EXPECT_EQ(x, prefix) << lh;
    }
}

TEST(ProjectionMercatorTest, UserMeridianOnlyWhenAsked) {
    TGeoCatalogueScope scope;
    auto defaults = makeMercator("DHDN GK3", 12, 5, false);
    auto own = makeMercator("DHDN GK3", 12, 5, true);
    auto same = makeMercator("DHDN GK3", 9, 0, true);
    ASSERT_TRUE(defaults && own && same);
    // Without the flag, the 12 and 5 passed in must leave no trace; the catalogue's 9 and 0 stay
    // in force.
    EXPECT_EQ(defaults->m_lh, 9);
    EXPECT_EQ(defaults->m_bh, 0);
    EXPECT_EQ(own->m_lh, 12);
    EXPECT_EQ(own->m_bh, 5);
    EXPECT_FALSE(defaults->isEqualProjection(*own));
    // Equality depends on the resulting parameters, not on whether they came from the catalogue or
    // the caller.
    EXPECT_TRUE(defaults->isEqualProjection(*same));

    // Two systems differing only in the central meridian are different projections.
    auto gk4 = makeMercator("DHDN GK4");
    ASSERT_NE(gk4, nullptr);
    EXPECT_FALSE(defaults->isEqualProjection(*gk4));
    auto utm = makeMercator("ETRS89 UTM32");
    ASSERT_NE(utm, nullptr);
    EXPECT_FALSE(defaults->isEqualProjection(*utm));
}

TEST(ProjectionMercatorTest, FootpointIterationEndsForNonFiniteInput) {
    TGeoCatalogueScope scope;
    auto utm = makeMercator("ETRS89 UTM32");
    ASSERT_NE(utm, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The list puts a bad value in one coordinate at a time. 1e300 is finite yet far beyond any
    // northing, so a check for finiteness alone would not stop it.
    const TFloat2d inputs[] = {makeFloat2d(nan, 5.5e6), makeFloat2d(5e5, nan),  makeFloat2d(5e5, inf),
                               makeFloat2d(inf, 5.5e6), makeFloat2d(5e5, -inf), makeFloat2d(5e5, 1e300)};
    for (const TFloat2d& p : inputs) {
        double lat = 0, lon = 0;
        // Besides the refusal, this proves that the call returns at all: NaN fails every
        // comparison, so a loop waiting only for a small difference would not end.
        EXPECT_FALSE(utm->calcbl(p.x, p.y, lat, lon)) << p.x << " " << p.y;
    }
}

} // namespace
} // namespace vx
