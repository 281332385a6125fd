#pragma once

#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

// Where the sun stands for a place and a time, in a simple model: a circular year from a
// fixed vernal equinox, the declination proportional to the sine of the sun's ecliptic
// longitude, no equation of time. Good enough to light a scene, not for astronomy.
//
// Places are (x = longitude, y = latitude) in degrees, east and north positive. Times are
// the program's date-time values (whole days plus the fraction of the day). Sun directions are
// (x = azimuth, y = elevation) in radians; the azimuth runs from 0 to 2*pi, 0 with the
// sun in the south at noon, pi/2 in the west and 3*pi/2 in the east.

// The reference vernal equinox (2001-03-20 about 13:08 UTC), the length of the year in
// days and the obliquity of the ecliptic in radians.
inline constexpr double SUN_EQUINOX = 36970.547222;
inline constexpr double SUN_YEAR = 365.2425;
inline constexpr double SUN_OBLIQUITY = 0.40908772337495086;

// The sun direction at the local date-time Adatetime of a zone AutcOffset hours ahead of
// UTC. The zone is the caller's: nothing here reads the machine's time zone. Non-finite
// input gives the sun straight overhead, (0, pi/2), and false.
bool getSunPosition(const TFloat2d& Aposition, double Adatetime, double AutcOffset, TFloat2d& Adirection);
// The vector of length Alength towards the sun: its plan part points to the sun's
// horizontal direction (y north, x east) and z rises with the elevation.
TFloat3d getSunDirection(const TFloat2d& Adirection, double Alength);

// The steps of getSunPosition.
double localToUTC(double Adatetime, double AutcOffset);
// (x = ecliptic longitude, y = declination) in radians at the UTC time Adatetime.
TFloat2d sunLongitudeDeclination(double Adatetime);
// The hour angle in radians at the UTC time Adatetime for the longitude in degrees (not
// reduced to one turn).
double sunHourAngle(double Adatetime, double Alongitude);
TFloat2d sunAzimuthElevation(const TFloat2d& Aposition, double AhourAngle, double Adeclination);

} // namespace vx
