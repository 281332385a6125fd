// Reads arbitrary bytes as a POL card file, read whole, refused as text it cannot read, or
// found cut short. Every polygon read must name points of the store, every named point must
// be found again by its name, and the first polygon must copy into an outline.

#include <cstdint>

#include "FuzzInputFiles.h"
#include "core/UResultCodes.h"
#include "formats/outlines/UImportOutline3d.h"
#include "formats/pol/UDBPOL.h"
#include "geometry/UDBOutline3d.h"

using vx::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("cards.pol", Adata, Asize);
    vx::TDBPOL pol;
    const int32_t result = pol.load(path);
    check(result == 0 || result == vx::RESULT_BAD_FORM || result == vx::RESULT_READ_SHORT);
    check(pol.filename() == path);
    const vx::TDBPOLPoints& points = pol.polPoints();
    for (int32_t k = 1; k <= pol.maxind(); ++k) {
        const vx::TDBPolygonAbstract* polygon = pol.getPolygon(k);
        check(polygon != nullptr && polygon->count() > 0);
        for (int32_t i = 1; i <= polygon->count(); ++i)
            check(points.contains(polygon->getItemData(i)));
    }
    for (int32_t i = 1; i <= points.map().maxind(); ++i) {
        const vx::TDBPOLPointsMapData& entry = *points.map().getItemData(i);
        check(entry.name.length <= sizeof entry.name.text && points.map().get(entry.name) == entry.id);
    }
    vx::TDBOutline3d outline;
    check(vx::importOutline3dPOL(pol, outline) == 0);
    check(pol.maxind() == 0 || outline.count() == pol.getPolygon(1)->count());
    return 0;
}
