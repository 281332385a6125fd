/*
 * Turns boundary meshes into outlines, wraps a reader of one outline as a reader of a list, and
 * tells XML from other text by its head. importOutlineDGM chooses the mesh and leaves the copying
 * to addBoundaryPoints, which looks up each mesh item as a vertex id. singleAsList reads into an
 * outline of its own before offering it to the caller's list.
 */
#include "formats/UFormatsLoaders.h"

#include <memory>

#include "core/UProcessLogInterface.h"
#include "formats/dgm/UDBDGM.h"
#include "geometry/UDBOutlines.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

void logFirstOutlineTaken(const std::string& Asource) {
    if (TProcessLogInterface* log = application().processLog) {
        log->addWarning(resourceText(TEXT_OUTLINE_FIRST_TAKEN, {Asource}));
    }
}

void addBoundaryPoints(const TDBDGM& Adgm, const TDBDGMMesh& Amesh, TDBOutlineAbstract& Aoutline) {
    auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(&Aoutline);
    for (int32_t i = 1; i <= Amesh.maxind(); ++i) {
        TFloat3d p{};
        if (!Adgm.vertices().getVertexId(Amesh.getItemData(i), p))
            continue;
        if (outline3d)
            outline3d->add(p, 0);
        else
            Aoutline.add(p.x, p.y, 0);
    }
}

int32_t importOutlineDGM(const TDBDGM& Adgm, TDBOutlineAbstract& Aoutline) {
    const TDBDGMMesh* taken = nullptr;
    for (int32_t m = 1; m <= Adgm.getMeshCount(); ++m) {
        const TDBDGMMesh* mesh = Adgm.getMesh(m);
        if (mesh->m_type != DGM_MESH_BOUNDARY)
            continue;
        // Tested before hasData, so after a filled boundary even an empty one is warned about,
        // while an empty one ahead of it is passed over silently.
        if (taken) {
            logFirstOutlineTaken(Adgm.m_name);
            break;
        }
        if (!mesh->hasData())
            continue;
        taken = mesh;
        addBoundaryPoints(Adgm, *mesh, Aoutline);
    }
    return 0;
}

TOutlinesFileReader singleAsList(TOutlineFileReader Aread) {
    return [Aread](const std::string& Afilename, const TOutlineLoadOptions& Aoptions, TDBOutlines& outlines) {
        std::unique_ptr<TDBOutlineAbstract> outline;
        const int32_t result =
            loadOutlineWith(Aread, Afilename, Aoptions.xy, Aoptions.outlineClass, outline, true);
        // RESULT_UNSUPPORTED does not end the read: the outline is still offered to the list,
        // whose answer then decides the result.
        if (result != 0 && result != RESULT_UNSUPPORTED)
            return result;
        return outlines.addCheckedOrFree(outline, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose)
                   ? 0
                   : RESULT_UNSUPPORTED;
    };
}

bool isXMLFile(std::string_view Ahead) {
    // UTF-16 text is left to the XML reader.
    if (Ahead.substr(0, 2) == "\xFF\xFE" || Ahead.substr(0, 2) == "\xFE\xFF")
        return true;
    if (Ahead.substr(0, 3) == "\xEF\xBB\xBF")
        Ahead.remove_prefix(3);
    // An empty or all-blank head gives npos and is refused.
    const size_t first = Ahead.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && Ahead[first] == '<';
}

} // namespace vx
