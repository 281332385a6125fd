#include <algorithm>
#include <cmath>

#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/morvex.h"

using namespace vx::morvex;

namespace {

// Red, green, blue and alpha from 0 to 1.
struct TRgba {
    double r, g, b, a;
};
using TMvxColor4 = TMvxValue<TRgba, MVX_CLASS_COLOR4>;

double channel(MvxRef Acolor, double TRgba::*Achannel) {
    auto color = valueOf<TMvxColor4>(Acolor);
    return color ? color->value.*Achannel : 0.0;
}

uint8_t channelByte(MvxRef Acolor, double TRgba::*Achannel) {
    const double value = channel(Acolor, Achannel);
    // NaN counts as 0; values outside 0..1 are clamped to the byte range.
    return static_cast<uint8_t>(std::lround(std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0) * 255.0));
}

} // namespace

extern "C" {

MvxRef mvx_Color4_Create(void) {
    // Opaque black.
    return newRef<TMvxColor4>(TRgba{0, 0, 0, 1});
}

MvxRef mvx_Color4_CreateRGBA(double Ared, double Agreen, double Ablue, double Aalpha) {
    return newRef<TMvxColor4>(TRgba{Ared, Agreen, Ablue, Aalpha});
}

void mvx_Color4_Set(MvxRef Acolor, double Ared, double Agreen, double Ablue, double Aalpha) {
    if (auto color = valueOf<TMvxColor4>(Acolor))
        color->value = TRgba{Ared, Agreen, Ablue, Aalpha};
}

double mvx_Color4_GetRed(MvxRef Acolor) {
    return channel(Acolor, &TRgba::r);
}
double mvx_Color4_GetGreen(MvxRef Acolor) {
    return channel(Acolor, &TRgba::g);
}
double mvx_Color4_GetBlue(MvxRef Acolor) {
    return channel(Acolor, &TRgba::b);
}
double mvx_Color4_GetAlpha(MvxRef Acolor) {
    return channel(Acolor, &TRgba::a);
}
uint8_t mvx_Color4_GetRedByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::r);
}
uint8_t mvx_Color4_GetGreenByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::g);
}
uint8_t mvx_Color4_GetBlueByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::b);
}
uint8_t mvx_Color4_GetAlphaByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::a);
}

int64_t mvx_Color4_GetData(MvxRef Acolor) {
    // The address of the four doubles, valid while the colour lives.
    auto color = valueOf<TMvxColor4>(Acolor);
    return color ? reinterpret_cast<int64_t>(&color->value) : 0;
}

} // extern "C"
