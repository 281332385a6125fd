#include "scene/objects/types/UoglSun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "resources/UResourceManager.h"

namespace vx {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double DEG = PI / 180;

double dateTime(int Ayear, int Amonth, int Aday, int Ahour, int Aminute, int Asecond) {
    double date = 0, time = 0;
    EXPECT_TRUE(tryEncodeDate(Ayear, Amonth, Aday, date));
    EXPECT_TRUE(tryEncodeTime(Ahour, Aminute, Asecond, 0, time));
    return combineDateTime(date, time);
}

// Azimuths run from 0 to 2 pi with 0 in the south: the angle between two of them.
double azimuthGap(double Aa, double Ab) {
    const double d = std::fmod(std::fabs(Aa - Ab), 2 * PI);
    return std::min(d, 2 * PI - d);
}

int32_t summerTime(double) {
    return -60;
}
int32_t winterTime(double) {
    return 0;
}

// Installs a fixed daylight rule for one test, so that results do not depend on the machine.
class FixedDaylight {
public:
    explicit FixedDaylight(TDaylightBiasFunction Arule) : m_old(setDaylightBiasFunction(Arule)) {}
    ~FixedDaylight() { setDaylightBiasFunction(m_old); }

private:
    TDaylightBiasFunction m_old;
};

const std::string kTable = "# test cities\n"
                           "Dresden;51,05;13.738;1\r\n"
                           "\n"
                           "| another comment\n"
                           " Padded;10;10;0\n"
                           "Greenwich;51.4769;0;0\n"
                           "*last comment";

bool sunAtCity(const std::string& Acity, double Atime, TFloat2d& Adirection) {
    ToglSun sun;
    sun.m_mode = ToglSun::MODE_CITY;
    sun.m_city = Acity;
    sun.m_time = Atime;
    TDataStreamHeap stream(kTable.data(), static_cast<int64_t>(kTable.size()), 0);
    return sun.getSunAtCity(stream, Adirection);
}

TEST(ToglSun, FixedModesGiveTheirAngles) {
    struct Case {
        int32_t mode;
        double azimut, height;
        TFloat3d direction;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {ToglSun::MODE_DEFAULT, 10, 20, {-0.5, -0.5, h}},
        {7, 10, 20, {-0.5, -0.5, h}},
        {-1, 10, 20, {-0.5, -0.5, h}},
        {ToglSun::MODE_ANGLES, 90, 0, {-1, 0, 0}},
        {ToglSun::MODE_ANGLES, 0, 90, {0, 0, 1}},
        {ToglSun::MODE_ANGLES, 180, 30, {0, std::cos(30 * DEG), 0.5}},
    };
    for (const Case& test : cases) {
        ToglSun sun;
        sun.m_mode = test.mode;
        sun.m_azimut = test.azimut;
        sun.m_height = test.height;
        const TFloat3d d = sun.getSun();
        EXPECT_NEAR(d.x, test.direction.x, 1e-12) << test.mode << " " << test.azimut;
        EXPECT_NEAR(d.y, test.direction.y, 1e-12) << test.mode << " " << test.azimut;
        EXPECT_NEAR(d.z, test.direction.z, 1e-12) << test.mode << " " << test.azimut;
    }
    ToglSun fresh;
    const TFloat2d w = fresh.getSunW();
    EXPECT_DOUBLE_EQ(w.x, PI / 4);
    EXPECT_DOUBLE_EQ(w.y, PI / 4);
}

// At local mean noon the sun stands in the south; at the equinox its elevation is 90
// degrees less the latitude. Both depend on longitude, latitude and zone being wired right.
TEST(ToglSun, PositionModeFollowsPlaceAndZone) {
    struct Case {
        int32_t timezone; // hours ahead of universal time plus 12
        int hour, minute, second;
    };
    // Mean noon at 13.738 degrees east is 11:05:03 universal time.
    const Case cases[] = {{13, 12, 5, 3}, {14, 13, 5, 3}, {12, 11, 5, 3}};
    for (const Case& test : cases) {
        ToglSun sun;
        sun.m_mode = ToglSun::MODE_POSITION;
        sun.m_longitude = 13.738;
        sun.m_latitude = 51.05;
        sun.m_timezone = test.timezone;
        sun.m_time = dateTime(2001, 3, 20, test.hour, test.minute, test.second);
        const TFloat2d w = sun.getSunW();
        EXPECT_LT(azimuthGap(w.x, 0), 0.3 * DEG) << test.timezone;
        EXPECT_NEAR(w.y, (90 - 51.05) * DEG, 0.5 * DEG) << test.timezone;
    }
}

// The city table gives standard offsets; the clock runs an hour ahead in summer, so mean
// noon in Dresden is 13:05 on a summer clock and 12:05 on a winter one.
TEST(ToglSun, CityModeUsesTheDaylightRuleAtItsOwnTime) {
    struct Case {
        const char* what;
        TDaylightBiasFunction rule;
        int hour;
    };
    const Case cases[] = {{"summer clock", &summerTime, 13}, {"winter clock", &winterTime, 12}};
    for (const Case& test : cases) {
        FixedDaylight rule(test.rule);
        TFloat2d w{};
        ASSERT_TRUE(sunAtCity("Dresden", dateTime(2001, 3, 20, test.hour, 5, 3), w)) << test.what;
        EXPECT_LT(azimuthGap(w.x, 0), 0.3 * DEG) << test.what;
        EXPECT_NEAR(w.y, (90 - 51.05) * DEG, 0.5 * DEG) << test.what << ": the decimal comma reads";
    }

    // The rule is asked about the sun's own date, not about today.
    static double asked = 0;
    FixedDaylight recorder([](double Adatetime) {
        asked = Adatetime;
        return int32_t(0);
    });
    const double when = dateTime(2017, 5, 16, 12, 45, 0);
    TFloat2d w{};
    ASSERT_TRUE(sunAtCity("Dresden", when, w));
    EXPECT_DOUBLE_EQ(asked, when);
}

TEST(ToglSun, CityNamesMatchIgnoringCaseOnly) {
    FixedDaylight rule(&winterTime);
    struct Case {
        const char* city;
        bool found;
    };
    const Case cases[] = {{"DRESDEN", true}, {"dresden", true},   {" Padded", true},
                          {"Padded", false}, {"Dresden ", false}, {"Atlantis", false}};
    for (const Case& test : cases) {
        TFloat2d w{-1, -1};
        EXPECT_EQ(sunAtCity(test.city, dateTime(2001, 3, 20, 12, 0, 0), w), test.found) << test.city;
    }
    // An unknown city, like a missing table, falls back to the default angles.
    ToglSun sun;
    sun.m_mode = ToglSun::MODE_CITY;
    sun.m_city = "Atlantis";
    EXPECT_DOUBLE_EQ(sun.getSunW().x, PI / 4);
    EXPECT_DOUBLE_EQ(sun.getSunW().y, PI / 4);
}

TEST(ToglSun, CityListSkipsCommentsAndEmptyLines) {
    TDataStreamHeap stream(kTable.data(), static_cast<int64_t>(kTable.size()), 0);
    EXPECT_EQ(ToglSun::getCities(stream), "Dresden\n Padded\nGreenwich");
    TDataStreamHeap empty("", 0, 0);
    EXPECT_EQ(ToglSun::getCities(empty), "");
}

TEST(ToglSun, SaveLoadAndAssign) {
    ToglSun sun;
    sun.m_mode = ToglSun::MODE_CITY;
    sun.m_azimut = 123.25;
    sun.m_height = 12.5;
    sun.m_city = "Görlitz";
    sun.m_longitude = 14.987;
    sun.m_latitude = 51.153;
    sun.m_timezone = 14;
    sun.m_time = dateTime(2020, 6, 21, 18, 30, 0);
    TXMLTag tag("sun");
    sun.save(tag);
    const char* const order[] = {"mode",     "azimut", "height",   "longitude",
                                 "latitude", "city",   "timezone", "time"};
    ASSERT_EQ(tag.getParamCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tag.getParamIdAt(i), order[i]);

    ToglSun read;
    read.load(tag);
    ToglSun copy;
    copy.assign(read);
    for (const ToglSun* s : {&read, &copy}) {
        EXPECT_EQ(s->m_mode, sun.m_mode);
        EXPECT_DOUBLE_EQ(s->m_azimut, sun.m_azimut);
        EXPECT_DOUBLE_EQ(s->m_height, sun.m_height);
        EXPECT_EQ(s->m_city, sun.m_city);
        EXPECT_DOUBLE_EQ(s->m_longitude, sun.m_longitude);
        EXPECT_DOUBLE_EQ(s->m_latitude, sun.m_latitude);
        EXPECT_EQ(s->m_timezone, sun.m_timezone);
        EXPECT_NEAR(s->m_time, sun.m_time, 1e-8);
    }

    // Missing attributes read as zero, unlike reset's defaults.
    ToglSun bare;
    bare.load(TXMLTag("sun"));
    EXPECT_EQ(bare.m_mode, 0);
    EXPECT_EQ(bare.m_azimut, 0);
    EXPECT_EQ(bare.m_height, 0);
    EXPECT_EQ(bare.m_city, "");
    EXPECT_EQ(bare.m_timezone, 0);
    EXPECT_EQ(bare.m_time, 0);
    bare.reset();
    EXPECT_EQ(bare.m_city, "Dresden");
    EXPECT_EQ(bare.m_azimut, 45);
    EXPECT_EQ(bare.m_longitude, 51.03);
    EXPECT_EQ(bare.m_latitude, 13.44);
    EXPECT_EQ(bare.m_timezone, 13);
    EXPECT_NEAR(bare.m_time, dateTime(2017, 5, 16, 12, 45, 0), 1e-9);
}

// The machine's rule, for a zone set for this test: summer time in July, none in January.
TEST(ToglSun, SystemRuleReadsTheZoneAtTheGivenDate) {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        GTEST_SKIP() << "no time-zone data installed";
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ(getSystemDaylightBias(dateTime(2024, 7, 1, 12, 0, 0)), -60);
    EXPECT_EQ(getSystemDaylightBias(dateTime(2024, 1, 15, 12, 0, 0)), 0);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(getSystemDaylightBias(dateTime(2024, 7, 1, 12, 0, 0)), 0);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The table packed into the program's resources lists every city of the data file, and
// each of them places the sun.
TEST(ToglSun, PackedCityTable) {
    test::TTempDir dir;
    test::TStartedProgram program(dir);
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    const std::string expected =
        test::runPython("import sys\n"
                        "names = [l.split(';')[0] for l in open(sys.argv[1], encoding='utf-8')\n"
                        "         if l.strip() and l[0] not in '#*|']\n"
                        "print('\\n'.join(names), end='')\n",
                        {std::string(VX_SOURCE_DIR) + "/data/cities.txt"});
    const std::string cities = ToglSun::getCities();
    EXPECT_EQ(cities, expected);
    FixedDaylight rule(&winterTime);
    std::istringstream names(cities);
    std::string name;
    int count = 0;
    while (std::getline(names, name)) {
        ToglSun sun;
        sun.m_mode = ToglSun::MODE_CITY;
        sun.m_city = name;
        sun.m_time = dateTime(2001, 6, 21, 12, 0, 0);
        const TFloat2d w = sun.getSunW();
        // At midsummer noon the sun stands higher than the fallback's 45 degrees in every
        // city of the table: each line was found and read.
        EXPECT_GT(w.y, 47 * DEG) << name;
        ++count;
    }
    EXPECT_GT(count, 20);
}

} // namespace
} // namespace vx
