// Copies arbitrary bytes as a DXF fragment into a drawing: whatever the fragment holds,
// the drawing stays a sequence of whole code/value line pairs.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"
#include "formats/dxf/UDXFFile.h"
#include "geometry/UDBParameters.h"
#include "resources/UResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    static vx::TDBParameters* parameters = [] {
        auto* p = new vx::TDBParameters;
        p->addSetParameterText("name", "value", 0, true, true, 0);
        return p;
    }();
    // The drawing's fixed parts do not matter here: no resources.
    static vx::TResourceManager resources;
    const std::string path = vx::fuzz::writeInput("fragment.dxf", Adata, Asize);
    vx::TDataStreamHeap stream;
    {
        vx::TDXFFile dxf(std::make_unique<vx::TTextOutput>(&stream, vx::DECODING_CODEPAGE, false), false,
                         resources);
        dxf.sectionEnter(vx::DXF_SECTION_ENTITIES);
        dxf.addContentFromFile(path, parameters);
        dxf.close();
    }
    const auto* bytes = reinterpret_cast<const char*>(stream.stream());
    const auto lines = std::count(bytes, bytes + stream.getSize(), '\n');
    vx::fuzz::check(lines % 2 == 0);
    return 0;
}
