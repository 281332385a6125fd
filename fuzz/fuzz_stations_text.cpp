// Reads arbitrary text as a station, a station range and a stations list, and checks that
// what the texts give back reads again as the same thing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "geodesy/stationing/UIntervals2d.h"
#include "geodesy/stationing/UStation.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string text(reinterpret_cast<const char*>(Adata), Asize);

    vx::TStation station;
    station.setEditText(text);
    station.getText();
    station.updateInternal(nullptr);
    if (station.isStation() && std::isfinite(station.getStation()) && std::abs(station.getStation()) < 1e12) {
        vx::TStation back;
        back.setEditText(station.getEditText());
        check(back.isEqualDefinition(station, 1e-7 * std::max(1.0, std::abs(station.getStation()))));
    }

    vx::TStationRange range;
    range.setEditText(text);
    range.getEditText();
    range.getText();

    vx::TIntervals2d intervals(8);
    intervals.setStationsInfo(text);
    check(intervals.check());
    const std::string info = intervals.getStationsInfo();
    intervals.search(0.0);
    vx::TIntervals2d again(8);
    again.setStationsInfo(info);
    check(again.check());
    return 0;
}
