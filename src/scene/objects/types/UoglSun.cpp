/*
 * Works out where the sun stands, from fixed angles, from a position and time, or from a city
 * looked up in a text table. getSunW picks the way by mode and falls back to 45 degrees for both
 * angles when that way fails; getSun turns the result into a direction. The table is read line by
 * line from a resource or a given stream, and the first matching city wins. A replaceable function
 * tells how far summer time shifts the clock. Saving and loading go through the parameters of an
 * XML tag.
 */
#include "scene/objects/types/UoglSun.h"

#include <ctime>
#include <functional>
#include <numbers>
#include <string_view>
#include <vector>

#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/USun.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResourceManager.h"

namespace vx {

VX_REGISTER_CLASS(ToglSun, TObject)

namespace {

constexpr double DEFAULT_ANGLE = 45;
constexpr double MINUTES_PER_DAY = 1440;

// Shared by every sun in the process and never null, since the setter replaces null with the
// system function.
TDaylightBiasFunction s_daylightBias = &getSystemDaylightBias;

// Calls Avisit with every line of the city table until it answers false.
void forEachCityLine(TDataStreamInterface& Astream, const std::function<bool(const std::string&)>& Avisit) {
    TParser parser(Astream, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
    try {
        while (!parser.atEnd()) {
            const std::string line = parser.getToChars("\r\n");
            parser.skipChars("\r\n");
            // Returning false ends the reading, so the rest of the table is not even decoded.
            if (!Avisit(line))
                return;
        }
    } catch (const EParserError&) {
        // A table that ends inside a character keeps the lines before it.
    }
}

// The views point into Aline and must not outlive it. There is at least one field, even for an
// empty line, so callers may read the first without a check. Empty fields are kept: "A;;B" gives
// "A", "" and "B", which holds the later columns in place.
std::vector<std::string_view> splitFields(std::string_view Aline) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t end = Aline.find(';', start);
        fields.push_back(
            Aline.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

std::unique_ptr<TResourceStream> openCityTable() {
    TResourceManager* manager = getResourceManager();
    // Without a resource manager there is no table; callers take the null stream as a city not
    // found or an empty list.
    return manager ? manager->getStream("RES_CITIES", RES_TYPE_STREAM) : nullptr;
}

} // namespace

// The shift in minutes to add to local time to get standard time: -60 while summer time is in
// force, otherwise 0. A date that cannot be converted also counts as 0.
int32_t getSystemDaylightBias(double Adatetime) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!decodeDateTime(Adatetime, year, month, day, hour, minute, second, msec))
        return 0;
    std::tm local{};
    // The C library counts years from 1900 and months from 0, so May 2017 becomes 117 and 4.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1; // let the zone's rule decide for that date
    // The call is made for its side effect: it replaces the -1 in tm_isdst with the zone's answer.
    // The returned time serves just to detect failure.
    if (std::mktime(&local) == static_cast<std::time_t>(-1))
        return 0;
    return local.tm_isdst > 0 ? -60 : 0;
}

// Hands back the former function so that a caller can put it in place again later.
TDaylightBiasFunction setDaylightBiasFunction(TDaylightBiasFunction Afunction) {
    const TDaylightBiasFunction old = s_daylightBias;
    s_daylightBias = Afunction ? Afunction : &getSystemDaylightBias;
    return old;
}

ToglSun::ToglSun() {
    reset();
}

void ToglSun::reset() {
    m_mode = MODE_DEFAULT;
    m_azimut = DEFAULT_ANGLE;
    m_height = DEFAULT_ANGLE;
    m_city = "Dresden";
    // The stored defaults keep these two values as they always were, whichever way round.
    m_longitude = 51.03;
    m_latitude = 13.44;
    // Zones are stored shifted by 12, so 13 stands for one hour ahead of UTC.
    m_timezone = 13;
    double date = 0, time = 0;
    tryEncodeDate(2017, 5, 16, date);
    tryEncodeTime(12, 45, 0, 0, time);
    m_time = combineDateTime(date, time);
}

void ToglSun::assign(const ToglSun& Asun) {
    m_mode = Asun.m_mode;
    m_azimut = Asun.m_azimut;
    m_height = Asun.m_height;
    m_city = Asun.m_city;
    m_longitude = Asun.m_longitude;
    m_latitude = Asun.m_latitude;
    m_timezone = Asun.m_timezone;
    m_time = Asun.m_time;
}

TFloat2d ToglSun::anglesToRadians(double Aa, double Ab) {
    return {Aa * std::numbers::pi / 180, Ab * std::numbers::pi / 180};
}

// Azimuth in x and elevation in y, both in radians. An unknown mode and a failed calculation end
// the same way, at about 0.785 for both.
TFloat2d ToglSun::getSunW() const {
    TFloat2d result{};
    bool ok = false;
    switch (m_mode) {
    case MODE_ANGLES:
        result = getSunAngles();
        ok = true;
        break;
    case MODE_POSITION:
        ok = getSunAtPosition(result);
        break;
    case MODE_CITY:
        ok = getSunAtCity(result);
        break;
    default:
        break;
    }
    return ok ? result : anglesToRadians(DEFAULT_ANGLE, DEFAULT_ANGLE);
}

TFloat3d ToglSun::getSun() const {
    return getSunDirection(getSunW(), 1);
}

bool ToglSun::getSunAtPosition(TFloat2d& Adirection) const {
    // The time goes in as it is, with no summer time correction; the zone is shifted back, so 13
    // becomes 1.
    return getSunPosition({m_longitude, m_latitude}, m_time, m_timezone - 12, Adirection);
}

bool ToglSun::getSunAtCity(TFloat2d& Adirection) const {
    std::unique_ptr<TResourceStream> stream = openCityTable();
    return stream && getSunAtCity(*stream, Adirection);
}

bool ToglSun::getSunAtCity(TDataStreamInterface& Astream, TFloat2d& Adirection) const {
    // Upper case on both sides makes the match ignore case. Unlike the numbers, the name in the
    // table is not trimmed, so surrounding blanks would prevent a match.
    const std::string city = upperCaseText(m_city);
    bool found = false;
    forEachCityLine(Astream, [&](const std::string& Aline) {
        const std::vector<std::string_view> fields = splitFields(Aline);
        if (upperCaseText(fields[0]) != city)
            return true;
        // Short lines are allowed: a missing column reads as an empty text instead of reaching
        // past the end of the list.
        const auto field = [&](size_t Ai) {
            return Ai < fields.size() ? trimView(fields[Ai]) : std::string_view();
        };
        // The table has latitude before longitude, while the calculation takes longitude first,
        // hence the swapped columns.
        const TFloat2d position{strToFloat(field(2)), strToFloat(field(1))};
        // The table holds standard time offsets; during summer time the clock runs ahead
        // by the bias, so the standard time of the moment is that much earlier.
        const double standardTime = m_time + s_daylightBias(m_time) / MINUTES_PER_DAY;
        // The table's zone is the plain offset in hours, without the shift by 12 that m_timezone
        // carries.
        found = getSunPosition(position, standardTime, strToInt(field(3)), Adirection);
        // The search ends at the first match, even if its position could not be calculated.
        return false;
    });
    return found;
}

std::string ToglSun::getCities() {
    std::unique_ptr<TResourceStream> stream = openCityTable();
    return stream ? getCities(*stream) : std::string();
}

std::string ToglSun::getCities(TDataStreamInterface& Astream) {
    std::string names;
    forEachCityLine(Astream, [&](const std::string& Aline) {
        // Lines opening with one of these marks are not cities and stay out of the list.
        if (Aline.empty() || Aline[0] == '#' || Aline[0] == '*' || Aline[0] == '|')
            return true;
        // The break goes before every name but the first, so the list has no trailing one.
        if (!names.empty())
            names += '\n';
        // In a line without a semicolon the search finds nothing and the whole line is taken as
        // the name.
        names += Aline.substr(0, Aline.find(';'));
        return true;
    });
    return names;
}

void ToglSun::save(TXMLTag& Axmltag) const {
    Axmltag.setParamInt("mode", m_mode);
    Axmltag.setParamFloat("azimut", m_azimut);
    Axmltag.setParamFloat("height", m_height);
    Axmltag.setParamFloat("longitude", m_longitude);
    Axmltag.setParamFloat("latitude", m_latitude);
    Axmltag.setParam("city", m_city);
    Axmltag.setParamInt("timezone", m_timezone);
    Axmltag.setParamFloat("time", m_time);
}

// A missing number loads as 0 and not as the default from reset. For the zone that is a real
// value: 0 means 12 hours behind UTC.
void ToglSun::load(const TXMLTag& Axmltag) {
    m_mode = Axmltag.getParamInt("mode", 0);
    m_azimut = Axmltag.getParamFloat("azimut", 0);
    m_height = Axmltag.getParamFloat("height", 0);
    m_longitude = Axmltag.getParamFloat("longitude", 0);
    m_latitude = Axmltag.getParamFloat("latitude", 0);
    m_city = Axmltag.getParam("city");
    m_timezone = Axmltag.getParamInt("timezone", 0);
    m_time = Axmltag.getParamFloat("time", 0);
}

} // namespace vx
