#pragma once

#include <cstdint>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TXMLTag;
class TDataStreamInterface;

// The daylight-saving bias in minutes (-60 during one hour of summer time, else 0) in
// force at a local date-time. The program asks the machine's time zone; tests install a
// fixed rule so that results do not depend on where or when they run.
using TDaylightBiasFunction = int32_t (*)(double Adatetime);
int32_t getSystemDaylightBias(double Adatetime);
// Installs Afunction (nullptr: the machine's rule) and answers the one it replaces.
TDaylightBiasFunction setDaylightBiasFunction(TDaylightBiasFunction Afunction);

// How the preview's sun is placed: fixed angles, given angles, a geographic position with
// a local date-time, or a city of the program's city table with a local date-time.
class ToglSun : public TObject {
    VX_CLASS(ToglSun)
public:
    static constexpr int32_t MODE_DEFAULT = 0;
    static constexpr int32_t MODE_ANGLES = 1;
    static constexpr int32_t MODE_POSITION = 2;
    static constexpr int32_t MODE_CITY = 3;

    ToglSun();
    static std::unique_ptr<ToglSun> create() { return std::make_unique<ToglSun>(); }

    void reset();
    void assign(const ToglSun& Asun);
    // Azimuth (x) and elevation (y) in radians; 45 degrees each whenever the chosen way fails.
    TFloat2d getSunW() const;
    // The unit vector towards the sun.
    TFloat3d getSun() const;
    // The city names of the program's table, one a line.
    static std::string getCities();
    // The same from the text of such a table, for tests and other sources.
    static std::string getCities(TDataStreamInterface& Astream);
    void save(TXMLTag& Axmltag) const;
    // A missing attribute reads as 0 (the city as empty), not as the default.
    void load(const TXMLTag& Axmltag);

    int32_t m_mode = MODE_DEFAULT;
    double m_azimut = 45;
    double m_height = 45;
    std::string m_city;
    double m_longitude = 0;
    double m_latitude = 0;
    int32_t m_timezone = 13; // hours ahead of universal time plus 12
    double m_time = 0;       // local date-time

    // The sun of m_city's line in the city table Astream; false when no line names it.
    bool getSunAtCity(TDataStreamInterface& Astream, TFloat2d& Adirection) const;

private:
    static TFloat2d anglesToRadians(double Aa, double Ab);
    TFloat2d getSunAngles() const { return anglesToRadians(m_azimut, m_height); }
    bool getSunAtPosition(TFloat2d& Adirection) const;
    bool getSunAtCity(TFloat2d& Adirection) const;
};

} // namespace vx
