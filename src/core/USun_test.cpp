#include "core/USun.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include <unistd.h>

namespace vx {
namespace {

constexpr double PI = std::numbers::pi;

// Difference of two angles reduced to (-pi, pi].
double angleDiff(double Aa, double Ab) {
    return std::remainder(Aa - Ab, 2.0 * PI);
}

// An independent reference in Python: the date serial from the datetime module, the sun
// from the textbook formulas with math.asin and the azimuth counted from north by atan2.
// The model's azimuth is counted from south, so the reference turns it by pi. Times are
// naive local clock times with an explicit zone offset: nothing depends on the machine's
// time zone.
constexpr const char* REFERENCE_SCRIPT = R"PY(
import datetime, math, sys
EQUINOX, YEAR, OBLIQUITY = 36970.547222, 365.2425, 0.40908772337495086
base = datetime.datetime(1899, 12, 30)
for line in sys.stdin:
    if not line.strip():
        continue
    y, mo, d, hh, mi, offset, lon, lat = line.split()
    local = datetime.datetime(int(y), int(mo), int(d), int(hh), int(mi))
    serial = (local - base) / datetime.timedelta(days=1)
    t = serial - float(offset) / 24
    v = (t - EQUINOX) / YEAR
    lam = (v - math.floor(v)) * 2 * math.pi
    dec = math.sin(lam) * OBLIQUITY
    u = t - 0.5
    h = (u - math.floor(u)) * 2 * math.pi + math.radians(float(lon))
    phi = math.radians(float(lat))
    elev = math.asin(math.sin(phi) * math.sin(dec) + math.cos(phi) * math.cos(dec) * math.cos(h))
    north = math.atan2(-math.sin(h) * math.cos(dec),
                       math.sin(dec) * math.cos(phi) - math.cos(dec) * math.cos(h) * math.sin(phi))
    print(repr(serial), repr(elev), repr((north + math.pi) % (2 * math.pi)))
)PY";

struct SunCase {
    const char* where;
    int year, month, day, hour, minute;
    double offset, longitude, latitude;
};

const SunCase SUN_CASES[] = {
    {"Berlin, summer noon", 2024, 6, 21, 12, 0, 2, 13.4, 52.5},
    {"Berlin, winter afternoon", 2023, 12, 21, 15, 30, 1, 13.4, 52.5},
    {"Sydney, morning", 2023, 12, 22, 9, 30, 11, 151.2, -33.9},
    {"New York, late afternoon", 2022, 3, 1, 16, 45, -5, -74.0, 40.7},
    {"Reykjavik, night", 2021, 1, 10, 2, 0, 0, -21.9, 64.1},
    {"Tokyo, early morning", 2020, 9, 1, 6, 10, 9, 139.7, 35.7},
    {"Delhi, half-hour zone", 2025, 5, 5, 15, 20, 5.5, 77.2, 28.6},
    {"Antarctic station", 2019, 1, 15, 20, 0, 13, 166.7, -77.8},
    {"Quito, before 1900", 1890, 7, 4, 10, 0, -5, -78.5, -0.2},
};

std::vector<std::array<double, 3>> runReference() {
    const test::TTempDir folder;
    std::ostringstream input;
    for (const SunCase& c : SUN_CASES)
        input << c.year << ' ' << c.month << ' ' << c.day << ' ' << c.hour << ' ' << c.minute << ' '
              << c.offset << ' ' << c.longitude << ' ' << c.latitude << '\n';
    const std::string script = folder.write("reference.py", REFERENCE_SCRIPT);
    const std::string cases = folder.write("cases.txt", input.str());
    std::istringstream lines(
        test::runCommand("/usr/bin/python3 " + test::shellQuote(script) + " < " + test::shellQuote(cases)));
    std::vector<std::array<double, 3>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream ss(line);
        std::array<double, 3> row{};
        if (ss >> row[0] >> row[1] >> row[2])
            rows.push_back(row);
    }
    return rows;
}

TEST(USunPosition, AgreesWithIndependentReference) {
    const auto rows = runReference();
    ASSERT_EQ(rows.size(), std::size(SUN_CASES)) << "the Python reference did not answer";
    for (size_t i = 0; i < rows.size(); ++i) {
        const SunCase& c = SUN_CASES[i];
        const double serial = rows[i][0];
        TFloat2d dir;
        ASSERT_TRUE(getSunPosition(makeFloat2d(c.longitude, c.latitude), serial, c.offset, dir)) << c.where;
        EXPECT_NEAR(dir.y, rows[i][1], 1e-9) << c.where;
        EXPECT_NEAR(angleDiff(dir.x, rows[i][2]), 0.0, 1e-9) << c.where;
        EXPECT_GE(dir.x, 0.0) << c.where;
        EXPECT_LT(dir.x, 2 * PI) << c.where;
    }
}

TEST(USunPosition, PlausibleSkies) {
    // Berlin on 2024-06-21 (serial 45464) at 13:06 summer time, about local solar noon:
    // high in the south.
    TFloat2d dir;
    ASSERT_TRUE(getSunPosition(makeFloat2d(13.4, 52.5), 45464 + (13 * 60 + 6) / 1440.0, 2, dir));
    EXPECT_NEAR(dir.y, (90 - 52.5 + 23.44) * PI / 180, 0.02);
    EXPECT_NEAR(angleDiff(dir.x, 0.0), 0.0, 0.05);
    // At 07:00 the sun is in the east, at 19:00 in the west.
    ASSERT_TRUE(getSunPosition(makeFloat2d(13.4, 52.5), 45464 + 7 / 24.0, 2, dir));
    EXPECT_GT(dir.x, PI);
    EXPECT_GT(dir.y, 0.0);
    ASSERT_TRUE(getSunPosition(makeFloat2d(13.4, 52.5), 45464 + 19 / 24.0, 2, dir));
    EXPECT_LT(dir.x, PI);
    EXPECT_GT(dir.y, 0.0);
    // Midnight: below the horizon.
    ASSERT_TRUE(getSunPosition(makeFloat2d(13.4, 52.5), 45464 + 1 / 24.0, 2, dir));
    EXPECT_LT(dir.y, 0.0);
}

TEST(USunPosition, DeclinationOverTheYear) {
    EXPECT_NEAR(sunLongitudeDeclination(SUN_EQUINOX).y, 0.0, 1e-12);
    const TFloat2d summer = sunLongitudeDeclination(SUN_EQUINOX + SUN_YEAR / 4);
    EXPECT_NEAR(summer.x, PI / 2, 1e-9);
    EXPECT_NEAR(summer.y, SUN_OBLIQUITY, 1e-12);
    EXPECT_NEAR(sunLongitudeDeclination(SUN_EQUINOX + 3 * SUN_YEAR / 4).y, -SUN_OBLIQUITY, 1e-12);
    // Years before the reference equinox wrap the same way.
    EXPECT_NEAR(sunLongitudeDeclination(SUN_EQUINOX - 10 * SUN_YEAR + SUN_YEAR / 4).y, SUN_OBLIQUITY, 1e-9);
}

TEST(USunPosition, ZenithAtEquatorialNoonOnTheEquinox) {
    // The equinox falls at 13:08 UTC; local noon at Greenwich that day keeps the sun
    // within a fraction of a degree of the zenith, and exactly at the equinox's own time
    // on the meridian where it is noon the sun stands overhead.
    TFloat2d dir;
    ASSERT_TRUE(getSunPosition(makeFloat2d(0, 0), 36970.5, 0, dir));
    EXPECT_NEAR(dir.y, PI / 2, 0.01);
    const double noonLongitude = -(SUN_EQUINOX - 36970.5) * 360.0;
    ASSERT_TRUE(getSunPosition(makeFloat2d(noonLongitude, 0), SUN_EQUINOX, 0, dir));
    EXPECT_EQ(dir.y, PI / 2);
    EXPECT_EQ(dir.x, 0.0);
}

TEST(USunPosition, ZoneOffsetEqualsShiftedClock) {
    const TFloat2d place = makeFloat2d(8.5, 47.4);
    const double day = 44000;
    TFloat2d a, b, c;
    ASSERT_TRUE(getSunPosition(place, day + 14 / 24.0, 2, a));
    ASSERT_TRUE(getSunPosition(place, day + 12 / 24.0, 0, b));
    ASSERT_TRUE(getSunPosition(place, day + 1 + 2 / 24.0, 14, c)); // local date a day later
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.x, c.x, 1e-9);
    EXPECT_NEAR(a.y, c.y, 1e-9);
    EXPECT_DOUBLE_EQ(localToUTC(day + 0.5, 6), day + 0.25);
}

TEST(USunPosition, FailureGivesSunOverhead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        TFloat2d place;
        double time, offset;
    } bad[] = {
        {makeFloat2d(0, 0), nan, 0}, {makeFloat2d(nan, 10), 40000, 0}, {makeFloat2d(0, 0), 40000, inf}};
    for (const auto& b : bad) {
        TFloat2d dir = makeFloat2d(5, 5);
        EXPECT_FALSE(getSunPosition(b.place, b.time, b.offset, dir));
        EXPECT_EQ(dir.x, 0.0);
        EXPECT_EQ(dir.y, PI / 2);
    }
}

TEST(USunDirection, VectorTowardsTheSun) {
    struct Case {
        double azimuth, elevation;
        TFloat3d expected;
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {0.3, PI / 2, makeFloat3d(0, 0, 10)},                    // overhead, any azimuth
        {0, 0, makeFloat3d(0, -10, 0)},                          // south on the horizon
        {PI / 2, 0, makeFloat3d(-10, 0, 0)},                     // west
        {3 * PI / 2, PI / 4, makeFloat3d(10 * r, 0, 10 * r)},    // east, half-way up
        {PI, -PI / 6, makeFloat3d(0, 10 * std::sqrt(0.75), -5)}, // north, below the horizon
    };
    for (const Case& c : cases) {
        const TFloat3d v = getSunDirection(makeFloat2d(c.azimuth, c.elevation), 10);
        EXPECT_TRUE(v.isEqual(c.expected, 1e-12)) << c.azimuth << ": " << v.x << ", " << v.y << ", " << v.z;
        EXPECT_NEAR(getLength3d(v), 10.0, 1e-12);
    }
}

} // namespace
} // namespace vx
