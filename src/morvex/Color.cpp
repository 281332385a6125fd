/*
 * Keeps colours as four doubles behind engine references and hands the channels out as doubles, as
 * bytes or as a raw address. Values are stored as given; only the byte getters clamp them.
 */
#include <algorithm>
#include <cmath>

#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/catalogue/values_tags.h"
#include "morvex/morvex.h"

using namespace vx::morvex;

namespace {

// Red, green, blue and alpha from 0 to 1.
struct TRgba {
    // color4Data exposes these fields as four doubles in a row, so their order and type are part
    // of what callers rely on.
    double r, g, b, a;
};
using TMvxColor4 = TMvxValue<TRgba, MVX_CLASS_TColor4>;

// The member pointer picks the field, so one lookup serves all four channels. An unresolved
// reference gives 0 for alpha too, not the opaque 1 of color4Create.
double channel(MvxRef Acolor, double TRgba::*Achannel) {
    auto color = valueOf<TMvxColor4>(Acolor);
    return color ? color->value.*Achannel : 0.0;
}

// Rounds to the nearest step: 0.5 gives 127.5 and so 128, while 1.7 is clamped to 1 and gives 255.
uint8_t channelByte(MvxRef Acolor, double TRgba::*Achannel) {
    const double value = channel(Acolor, Achannel);
    // NaN counts as 0; values outside 0..1 are clamped to the byte range.
    return static_cast<uint8_t>(std::lround(std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0) * 255.0));
}

} // namespace

namespace vx::morvex {

MvxRef color4Create(void) {
    // Opaque black.
    return newRef<TMvxColor4>(TRgba{0, 0, 0, 1});
}

MvxRef color4CreateRGBA(double Ared, double Agreen, double Ablue, double Aalpha) {
    return newRef<TMvxColor4>(TRgba{Ared, Agreen, Ablue, Aalpha});
}

void color4Set(MvxRef Acolor, double Ared, double Agreen, double Ablue, double Aalpha) {
    if (auto color = valueOf<TMvxColor4>(Acolor))
        color->value = TRgba{Ared, Agreen, Ablue, Aalpha};
}

double color4GetRed(MvxRef Acolor) {
    return channel(Acolor, &TRgba::r);
}
double color4GetGreen(MvxRef Acolor) {
    return channel(Acolor, &TRgba::g);
}
double color4GetBlue(MvxRef Acolor) {
    return channel(Acolor, &TRgba::b);
}
double color4GetAlpha(MvxRef Acolor) {
    return channel(Acolor, &TRgba::a);
}
uint8_t color4GetRedByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::r);
}
uint8_t color4GetGreenByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::g);
}
uint8_t color4GetBlueByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::b);
}
uint8_t color4GetAlphaByte(MvxRef Acolor) {
    return channelByte(Acolor, &TRgba::a);
}

int64_t color4Data(MvxRef Acolor) {
    // The address of the four doubles, valid while the colour lives.
    auto color = valueOf<TMvxColor4>(Acolor);
    // The address takes no reference, so the caller must keep its own for as long as it uses the
    // doubles.
    return color ? reinterpret_cast<int64_t>(&color->value) : 0;
}

} // namespace vx::morvex
