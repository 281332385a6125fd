#include "environments/import/UvxPMEnvironmentImportShape.h"

#include <cmath>

#include "core/UXMLTag.h"
#include "geometry/UDBShapeSource.h"

namespace vx {

namespace {

// A point size that is not written.
constexpr double DEFAULT_POINTSIZE = 10.0;

} // namespace

VX_REGISTER_CLASS(TvxPMEnvironmentImportShape, TvxPMEnvironmentImportAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentShapeImporter, TvxPMEnvironmentShapeImporterAbstract)

TvxPMEnvironmentImportShape::TvxPMEnvironmentImportShape(TvxPMEnvironmentInterface* Aowner,
                                                         const std::string& Aname)
    : TvxPMEnvironmentImportAbstract(Aowner, Aname) {}

void TvxPMEnvironmentImportShape::reset() {
    TvxPMEnvironmentImportAbstract::reset();
    m_hasZero = false;
    m_zero = TFloat2d{};
}

int32_t TvxPMEnvironmentImportShape::importFile() {
    TvxPMEnvironmentShapeImporter importer(*this);
    importer.setPointsize(m_pointsize);
    return importer.load();
}

void TvxPMEnvironmentImportShape::save(TXMLTag& Axmltag) {
    TvxPMEnvironmentImportAbstract::save(Axmltag);
    if (std::fabs(m_pointsize) != DEFAULT_POINTSIZE)
        Axmltag.setParamFloat("pointsize", m_pointsize);
}

void TvxPMEnvironmentImportShape::load(const TXMLTag& Axmltag) {
    m_pointsize = Axmltag.getParamFloat("pointsize", DEFAULT_POINTSIZE);
    TvxPMEnvironmentImportAbstract::load(Axmltag);
}

TvxPMEnvironmentShapeImporter::TvxPMEnvironmentShapeImporter(TvxPMEnvironmentImportAbstract& Aenvironment)
    : TvxPMEnvironmentShapeImporterAbstract(Aenvironment.getFilename()), m_target(Aenvironment) {
    setTransformer(Aenvironment.getTransform());
    setEnvironment(&Aenvironment);
}

bool TvxPMEnvironmentShapeImporter::selectShape(int32_t Aindex, const TBBox2d& Abox) {
    if (!TvxPMEnvironmentShapeImporterAbstract::selectShape(Aindex, Abox))
        return false;
    m_targetPolygons = &m_target.getSource().polygons();
    m_targetShapes = &m_target.getShapes();
    m_targetShapesId = &m_target.getShapesId();
    return checkBox(Abox);
}

int32_t TvxPMEnvironmentShapeImporter::load() {
    return TvxPMEnvironmentShapeImporterAbstract::load(&m_target.getSource().fields());
}

} // namespace vx
