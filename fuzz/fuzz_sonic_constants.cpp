// Reads arbitrary bytes as the noise constants document. A document the engine accepts
// answers every table look-up, with any index, without reading outside its tables.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInputFiles.h"
#include "morvex/noise/SonicConstants.h"

using vx::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const auto constants =
        vx::morvex::parseSonicConstants(std::string_view(reinterpret_cast<const char*>(Adata), Asize));
    if (!constants)
        return 0;
    for (const char* name : {"octaves", "colorGroups", "limits", "resolutions", "railCategories"}) {
        const vx::TXMLTag* table = constants->table(name);
        if (!table)
            continue;
        for (int32_t i = -1; i <= table->getChildCount(); ++i) {
            const vx::TXMLTag* row = table->getChildAt(i);
            check((row != nullptr) == (i >= 0 && i < table->getChildCount()));
            if (!row)
                continue;
            using namespace vx::morvex::sonic;
            check(count(row) >= count(row, "color"));
            listAt(row, "values", i);
            listHas(row, "sources", i);
            asFloat(childAt(row, "color", i), "edge");
            asInt(row, "name");
        }
    }
    return 0;
}
