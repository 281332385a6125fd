#include "core/UUtils3d.h"

namespace vx {

void zeroMatrix33(TFloatMatrix33& Am) {
    for (double& e : Am.v)
        e = 0.0;
}

void rotateZMatrix33(TFloatMatrix33& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Am = {{{c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0}}};
}

void rotateYMatrix33(TFloatMatrix33& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Am = {{{c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c}}};
}

void rotateXMatrix33(TFloatMatrix33& Am, double Aangle) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    Am = {{{1.0, 0.0, 0.0, 0.0, c, s, 0.0, -s, c}}};
}

void rotateAxisMatrix33(TFloatMatrix33& Am, double Aangle, double Ax, double Ay, double Az) {
    const double c = std::cos(Aangle);
    const double s = std::sin(Aangle);
    const double k = 1.0 - c;
    Am = {{{Ax * Ax * k + c, Ax * Ay * k + Az * s, Ax * Az * k - Ay * s, //
            Ax * Ay * k - Az * s, Ay * Ay * k + c, Ay * Az * k + Ax * s, //
            Ax * Az * k + Ay * s, Ay * Az * k - Ax * s, Az * Az * k + c}}};
}

void multiplyMatrix33(TFloatMatrix33& Aa, const TFloatMatrix33& Ab) {
    TFloatMatrix33 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.v[row + 3 * c] =
                Aa.v[row] * Ab.v[3 * c] + Aa.v[row + 3] * Ab.v[1 + 3 * c] + Aa.v[row + 6] * Ab.v[2 + 3 * c];
    Aa = r;
}

} // namespace vx
