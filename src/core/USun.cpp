/*
 * Works out where the sun stands for a place and a time and turns such a direction into a vector.
 * getSunPosition runs the steps in order: local time to UTC, declination and hour angle from that
 * same UTC value, then azimuth and elevation. Nothing is kept between calls.
 */
#include "core/USun.h"

#include <cmath>
#include <numbers>

namespace vx {

namespace {

constexpr double PI = std::numbers::pi;

// The arcsine as the sun model takes it: exactly +-pi/2 at the poles of its range.
double arcSine(double As) {
    // Rounding can push As slightly past 1, where the square root below would be NaN.
    if (1.0 - std::fabs(As) < EPS)
        return As * PI / 2.0;
    if (std::fabs(As) > EPS)
        return std::atan(As / std::sqrt(1.0 - As * As));
    return As;
}

double fraction(double Av) {
    // floor makes negative values wrap upwards: -0.25 gives 0.75.
    return Av - std::floor(Av);
}

} // namespace

double localToUTC(double Adatetime, double AutcOffset) {
    return Adatetime - AutcOffset / 24.0;
}

TFloat2d sunLongitudeDeclination(double Adatetime) {
    const double lambda = fraction((Adatetime - SUN_EQUINOX) / SUN_YEAR) * 2.0 * PI;
    return makeFloat2d(lambda, std::sin(lambda) * SUN_OBLIQUITY);
}

double sunHourAngle(double Adatetime, double Alongitude) {
    // Days begin at midnight but the angle is 0 at noon: a time of .75 gives a quarter turn.
    return fraction(Adatetime - 0.5) * 2.0 * PI + Alongitude * PI / 180.0;
}

TFloat2d sunAzimuthElevation(const TFloat2d& Aposition, double AhourAngle, double Adeclination) {
    const double phi = Aposition.y * PI / 180.0;
    const double s = std::sin(phi) * std::sin(Adeclination) +
                     std::cos(phi) * std::cos(Adeclination) * std::cos(AhourAngle);
    const double e = arcSine(s);
    const double cosE = std::cos(e);
    // Straight up or down there is no azimuth, and the division by cosE would fail.
    if (std::fabs(cosE) <= EPS)
        return makeFloat2d(0.0, e < 0.0 ? -PI / 2.0 : PI / 2.0);
    const double c = (std::cos(Adeclination) * std::cos(AhourAngle) * std::sin(phi) -
                      std::cos(phi) * std::sin(Adeclination)) /
                     cosE;
    double azimuth = PI / 2.0 - arcSine(c);
    // The arcsine covers only half a turn; before noon the angle is mirrored, so pi/2 becomes
    // 3*pi/2.
    if (std::sin(AhourAngle) < 0.0)
        azimuth = 2.0 * PI - azimuth;
    return makeFloat2d(azimuth, e);
}

bool getSunPosition(const TFloat2d& Aposition, double Adatetime, double AutcOffset, TFloat2d& Adirection) {
    const double t = localToUTC(Adatetime, AutcOffset);
    const TFloat2d ld = sunLongitudeDeclination(t);
    const TFloat2d dir = sunAzimuthElevation(Aposition, sunHourAngle(t, Aposition.x), ld.y);
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y)) {
        Adirection.init(0.0, PI / 2.0);
        return false;
    }
    Adirection = dir;
    return true;
}

TFloat3d getSunDirection(const TFloat2d& Adirection, double Alength) {
    const double b = PI / 2.0 - Adirection.y;
    return makeFloat3d(Alength * std::sin(b) * std::sin(-Adirection.x),
                       -Alength * std::sin(b) * std::cos(-Adirection.x), Alength * std::cos(b));
}

} // namespace vx
