/*
 * Swaps in Qt's OpenGL context provider for the lifetime of an object, and routes the object
 * viewer's exports to the 3-D exporter by format code.
 */
#include "app/forms/UDesktopStartup.h"

#include "app/forms/viewer/UobjviewerExportForm.h"
#include "core/UResultCodes.h"
#include "exchange/export/UoglExporter.h"
#include "render/forms/UoglContextProviderQt.h"

namespace vx {

TDesktopContextProvider::TDesktopContextProvider()
    : m_previous(setContextProvider(std::make_unique<ToglContextProviderQt>())) {}

TDesktopContextProvider::~TDesktopContextProvider() {
    // Nested objects must end in reverse order: if A is made before B but ends first, B's end
    // would put A's Qt provider back.
    setContextProvider(std::move(m_previous));
}

void registerObjviewerExport() {
    // The return type is deduced, so every branch must return the same type.
    setObjviewerExportHook([](ToglExportStructure& Astructure, const std::string& Afilename,
                              const TGUID& AprojectId, int32_t Aformat) {
        // The OBJ writer's materials, normals and prototypes.
        constexpr int32_t WAVEFRONT_MODE = 1 + 4 + 16;
        ToglExporter exporter(Astructure, Afilename, AprojectId, false, false);
        switch (Aformat) {
        case OVEXPORT_OBJ:
            return exporter.writeWavefront(WAVEFRONT_MODE, false);
        // Only the last argument separates a plain variant from its sibling.
        case OVEXPORT_OBJ_PLAIN:
            return exporter.writeWavefront(WAVEFRONT_MODE, true);
        case OVEXPORT_OBJ_MATERIALS:
            return exporter.writeWavefrontByMaterials(WAVEFRONT_MODE, false);
        case OVEXPORT_OBJ_MATERIALS_PLAIN:
            return exporter.writeWavefrontByMaterials(WAVEFRONT_MODE, true);
        case OVEXPORT_DXF:
            return exporter.writeDXF(true);
        case OVEXPORT_IFC:
            return exporter.writeIFC(0, false, false, true, TIfcVersion_Ifc2x3, 3);
        // An unknown format writes nothing through the exporter and reports this code.
        default:
            return RESULT_UNSUPPORTED;
        }
    });
}

} // namespace vx
