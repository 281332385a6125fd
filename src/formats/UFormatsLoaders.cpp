// The ground models, survey cards, DXF drawings, POL cards and the single-outline files
// join geometry's loaders by extension: their vertices and points as height points, their
// lines as outlines.
#include "formats/UFormatsLoaders.h"

#include <memory>

#include "core/UProcessLogInterface.h"
#include "formats/dgm/UDBDGM.h"
#include "formats/dxf/UDXFReader.h"
#include "formats/outlines/UImportOutline2d.h"
#include "formats/outlines/UImportOutline3d.h"
#include "formats/pol/UDBPOL.h"
#include "formats/reb/UDBREB.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlineLoaders.h"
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

int32_t importOutlineDGM(const TDBDGM& Adgm, TDBOutlineAbstract& Aoutline) {
    auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(&Aoutline);
    const TDBDGMMesh* taken = nullptr;
    for (int32_t m = 1; m <= Adgm.getMeshCount(); ++m) {
        const TDBDGMMesh* mesh = Adgm.getMesh(m);
        if (mesh->m_type != DGM_MESH_BOUNDARY)
            continue;
        if (taken) {
            logFirstOutlineTaken(Adgm.m_name);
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

// Every point, line end and polyline point of a drawing.
int32_t loadDXFPoints(const std::string& Afilename, bool Axy, TDBFloat3d& points) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Axy);
    for (int32_t l = 1; l <= dxf.maxind(); ++l) {
        const TDXFReaderData& layer = *dxf.getItemData(l);
        points.add(*layer.vertices);
        points.add(*layer.lines);
        for (int32_t i = 1; i <= layer.polylines->maxind(); ++i) {
            const TDXFLayerPolyline& polyline = *layer.polylines->getItemData(i)->polyline;
            for (int32_t k = 1; k <= polyline.count(); ++k)
                points.add(polyline.getItemData(k)->vertex);
        }
    }
    return result;
}

// Each polyline of a drawing and each polygon of a POL file as an outline of its own.
int32_t loadDXFOutlines(const std::string& Afilename, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Aoptions.xy);
    for (int32_t l = 1; l <= dxf.maxind(); ++l) {
        const TDXFLayerPolylines& polylines = *dxf.getItemData(l)->polylines;
        for (int32_t i = 1; i <= polylines.maxind(); ++i) {
            std::unique_ptr<TDBOutlineAbstract> outline = newOutline(Aoptions.outlineClass);
            if (!outline)
                return OUTLINE_LOAD_UNKNOWN;
            outline->copyFrom(*polylines.getItemData(i)->polyline);
            outlines.addCheckedOrFree(outline, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose);
        }
    }
    return result;
}

int32_t loadPOLOutlines(const std::string& Afilename, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines) {
    TDBPOL pol;
    const int32_t result = pol.load(Afilename);
    for (int32_t k = 1; k <= pol.maxind(); ++k) {
        std::unique_ptr<TDBOutlineAbstract> outline = newOutline(Aoptions.outlineClass);
        if (!outline)
            return OUTLINE_LOAD_UNKNOWN;
        outline->copyFrom(*pol.getPolygon(k));
        outlines.addCheckedOrFree(outline, Aoptions.closed, Aoptions.autoOrientate, Aoptions.autoClose);
    }
    return result;
}

// A single outline into a 3-D outline class: 13 when the caller's class is a plan one.
template <class Import>
TOutlineFileReader single3d(Import Aimport) {
    return [Aimport](const std::string& Afilename, bool Axy, TDBOutlineAbstract& outline) -> int32_t {
        auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(&outline);
        return outline3d ? Aimport(Afilename, Axy, *outline3d) : OUTLINE_LOAD_UNKNOWN;
    };
}

int32_t readDXF3d(const std::string& Afilename, bool Axy, TDBOutline3dAbstract& outline) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Axy);
    return result != 0 ? result : importOutline3dDXF(dxf, outline);
}

int32_t readDXF2d(const std::string& Afilename, bool Axy, TDBOutlineAbstract& outline) {
    TDXFReader dxf;
    const int32_t result = dxf.load(Afilename, Axy);
    return result != 0 ? result : importOutline2dDXF(dxf, outline);
}

int32_t readPOL3d(const std::string& Afilename, bool, TDBOutline3dAbstract& outline) {
    TDBPOL pol;
    const int32_t result = pol.load(Afilename);
    return result != 0 ? result : importOutline3dPOL(pol, outline);
}

int32_t readPOL2d(const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
    TDBPOL pol;
    const int32_t result = pol.load(Afilename);
    return result != 0 ? result : importOutline2dPOL(pol, outline);
}

const bool registered = [] {
    registerPointFileReader("*.landxml;*.xml;*.dre;*.stl;*.dgm;*.cpixml", loadGroundModelPoints);
    registerPointFileReader("*.reb;*.gel", loadSurveyPoints);
    registerOutlineFileReader(".LANDXML", 2, loadLandXMLBoundary);
    registerOutlineFileReader(".LANDXML", 3, loadLandXMLBoundary);
    registerPointFileReader("*.dxf", loadDXFPoints);
    registerOutlineFileReader(".TXT", 2, importOutline2dTXT);
    registerOutlineFileReader(".TXT", 3, single3d(importOutline3dTXT));
    registerOutlineFileReader(".NOI", 2, [](const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
        return importOutline2dNOI(Afilename, outline);
    });
    registerOutlineFileReader(".NOI", 3,
                              single3d([](const std::string& Afilename, bool, TDBOutline3dAbstract& outline) {
                                  return importOutline3dNOI(Afilename, outline);
                              }));
    registerOutlineFileReader(".HLG", 2, [](const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
        return importOutline2dHLG(Afilename, outline);
    });
    registerOutlineFileReader(".SHP", 2, [](const std::string& Afilename, bool, TDBOutlineAbstract& outline) {
        return importOutline2dSHP(Afilename, outline);
    });
    registerOutlineFileReader(".SHP", 3,
                              single3d([](const std::string& Afilename, bool, TDBOutline3dAbstract& outline) {
                                  return importOutline3dSHP(Afilename, outline);
                              }));
    registerOutlineFileReader(".DXF", 2, readDXF2d);
    registerOutlineFileReader(".DXF", 3, single3d(readDXF3d));
    registerOutlineFileReader(".POL", 2, readPOL2d);
    registerOutlineFileReader(".POL", 3, single3d(readPOL3d));
    for (int dims : {2, 3}) {
        registerOutlinesFileReader(".DXF", dims, loadDXFOutlines);
        registerOutlinesFileReader(".POL", dims, loadPOLOutlines);
    }
    return true;
}();

} // namespace

bool formatsLoadersRegistered() {
    return registered;
}

} // namespace vx
