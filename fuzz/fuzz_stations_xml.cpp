// Parses arbitrary bytes as an XML document and loads every element as a station, a station
// range, an internal/external pair, a curve and an interval list; the lists must keep
// their order. The same bytes are also read as a curve's data stream.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "geodesy/stationing/UStation.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        abort();
}

void loadAll(const vx::TXMLTag& Atag) {
    vx::TStation station;
    station.load(Atag);
    station.load("x", Atag);
    vx::TStationRange range;
    range.load(Atag);
    vx::TInternExternStation pair;
    pair.load(Atag);
    pair.getText();
    vx::TDBSortFloat2d curve;
    curve.load(Atag);
    check(curve.isSorted());
    curve.getValue(0.5);
    vx::TIntervals2d intervals(8);
    intervals.load(Atag);
    check(intervals.check());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TXMLFile document;
    if (document.loadFromString(std::string(reinterpret_cast<const char*>(Adata), Asize)) &&
        document.getRoot()) {
        // Every element, without recursion.
        std::vector<const vx::TXMLTag*> pending{document.getRoot()};
        while (!pending.empty()) {
            const vx::TXMLTag* tag = pending.back();
            pending.pop_back();
            loadAll(*tag);
            for (int32_t i = 0; i < tag->getChildCount(); ++i)
                pending.push_back(tag->getChildAt(i));
        }
    }

    for (uint32_t flags : {0u, static_cast<uint32_t>(vx::STREAM_FLAG_HEADER)}) {
        vx::TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), flags);
        vx::TDBSortFloat2d curve;
        curve.loadFromStream(stream);
        curve.getValue(1.0);
    }
    return 0;
}
