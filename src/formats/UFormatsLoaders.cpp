// The ground models and survey cards join geometry's loaders by extension: their vertices
// and points as height points, a LandXML file's first boundary as an outline.
#include "formats/UFormatsLoaders.h"

#include <memory>

#include "core/UProcessLogInterface.h"
#include "formats/dgm/UDBDGM.h"
#include "formats/reb/UDBREB.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlineLoaders.h"
#include "resources/UApplication.h"
#include "resources/UStringResource.h"

namespace vx {

int32_t importOutlineDGM(const TDBDGM& Adgm, TDBOutlineAbstract& Aoutline) {
    auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(&Aoutline);
    const TDBDGMMesh* taken = nullptr;
    for (int32_t m = 1; m <= Adgm.getMeshCount(); ++m) {
        const TDBDGMMesh* mesh = Adgm.getMesh(m);
        if (mesh->m_type != DGM_MESH_BOUNDARY)
            continue;
        if (taken) {
            if (TProcessLogInterface* log = application().processLog) {
                TStringResourceInterface* strings = getStringResource();
                log->addWarning(strings ? strings->getStringParameter(TEXT_OUTLINE_FIRST_TAKEN, Adgm.m_name)
                                        : std::to_string(TEXT_OUTLINE_FIRST_TAKEN) + " " + Adgm.m_name);
            }
            break;
        }
        if (!mesh->hasData())
            continue;
        taken = mesh;
        for (int32_t i = 1; i <= mesh->maxind(); ++i) {
            TFloat3d p{};
            if (!Adgm.vertices().getVertexId(mesh->getItemData(i), p))
                continue;
            if (outline3d)
                outline3d->add(p, 0);
            else
                Aoutline.add(p.x, p.y, 0);
        }
    }
    return 0;
}

namespace {

int32_t loadGroundModelPoints(const std::string& Afilename, bool Axy, TDBFloat3d& points) {
    std::unique_ptr<TDBDGM> dgm;
    const int32_t result = TDBDGM::load(Afilename, false, dgm, Axy);
    if (!dgm)
        return result;
    points.checkIncDimension(dgm->vertices().maxind());
    for (int32_t i = 1; i <= dgm->vertices().maxind(); ++i)
        points.add(*dgm->vertices().getItemVertex(i));
    return result;
}

int32_t loadSurveyPoints(const std::string& Afilename, bool Axy, TDBFloat3d& points) {
    std::unique_ptr<TDBREB> reb;
    const int32_t result = TDBREB::load(Afilename, reb, Axy);
    if (!reb)
        return result;
    points.checkIncDimension(reb->getPoints().maxind());
    for (int32_t i = 1; i <= reb->getPoints().maxind(); ++i)
        points.add(*reb->getPoints().getItemPoint(i));
    return result;
}

// Outline files are read with the file's own order of northing before easting.
int32_t loadLandXMLBoundary(const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
    TDBDGM dgm;
    const int32_t result = dgm.loadLandXML(Afilename, true, false);
    return result != 0 ? result : importOutlineDGM(dgm, outline);
}

const bool registered = [] {
    registerPointFileReader("*.landxml;*.xml;*.dre;*.stl;*.dgm;*.cpixml", loadGroundModelPoints);
    registerPointFileReader("*.reb;*.gel", loadSurveyPoints);
    registerOutlineFileReader(".LANDXML", 2, loadLandXMLBoundary);
    registerOutlineFileReader(".LANDXML", 3, loadLandXMLBoundary);
    return true;
}();

} // namespace

} // namespace vx
