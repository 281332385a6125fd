// The library's side of the test catalogue's probe: services that read memory the caller
// owns, change a record in place and raise an event of two arguments.

#include <algorithm>
#include <tuple>
#include <utility>

#include "morvex/catalogue/probe_services.h"

namespace vx::morvex {

namespace {

// Stores a new text handle as attribute Akey, raising PropertyChanged as a setter does.
void storeText(int64_t Aself, const char* Akey, int64_t Atext) {
    setAttrRef(Aself, Akey, Atext);
    mvx_Release(Atext);
}

} // namespace

void probeSetTextChars(MvxRef Aself, const char16_t* Achars) {
    storeText(Aself, "Text", mvx_Text16_Create(Achars));
}

void probeSetText8Chars(MvxRef Aself, const char* Achars) {
    storeText(Aself, "Text8", mvx_Text8_Create(Achars));
}

int32_t probeReadPoint3(MvxRef Aself, double* Avalues, int32_t AmaxCount) {
    const int64_t point = getAttrRef(Aself, "Point3");
    const MvxPoint3* record = mvx_Point3_Read(point);
    int32_t written = 0;
    if (record && Avalues) {
        const double coordinates[] = {record->x, record->y, record->z};
        written = std::clamp(AmaxCount, 0, 3);
        std::copy_n(coordinates, written, Avalues);
    }
    mvx_Release(point);
    return written;
}

void probeShift(MvxRef, MvxPoint3* aimPoint, const MvxPoint3* Ashift) {
    if (!aimPoint || !Ashift)
        return;
    aimPoint->x += Ashift->x;
    aimPoint->y += Ashift->y;
    aimPoint->z += Ashift->z;
}

void probeMeasure(MvxRef Aself, MvxRef Apoint) {
    if (auto self = genericOf(Aself))
        self->raise("Measured", [&] {
            return std::pair<int64_t, int64_t>{shareOrCopy(Aself), shareOrCopy(Apoint)};
        });
}

double probeReadAt(MvxRef Aself, double Astation, double Avalue) {
    if (auto self = genericOf(Aself))
        self->raise("Read", [&] {
            return std::tuple<int64_t, int64_t, int64_t>{
                reinterpret_cast<int64_t>(&Astation), reinterpret_cast<int64_t>(&Avalue), shareOrCopy(Aself)};
        });
    return Astation + Avalue;
}

} // namespace vx::morvex
