/*
 * Reads a shape file into one leaf: the importer takes file name, transformation, zero point and
 * range from that leaf and puts polygons, shape entries and attribute records back into it.
 */
#include "environments/import/UvxPMEnvironmentImportShape.h"

#include "geometry/UDBShapeSource.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMEnvironmentImportShape, TvxPMEnvironmentImportAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentShapeImporter, TvxPMEnvironmentShapeImporterAbstract)

TvxPMEnvironmentShapeImporter::TvxPMEnvironmentShapeImporter(TvxPMEnvironmentImportAbstract& Aenvironment)
    : TvxPMEnvironmentShapeImporterAbstract(Aenvironment.getFilename()), m_target(Aenvironment) {
    setTransformer(Aenvironment.getTransform());
    setEnvironment(&Aenvironment);
}

bool TvxPMEnvironmentShapeImporter::selectShape(int32_t Aindex, const TBBox2d& Abox) {
    if (!TvxPMEnvironmentShapeImporterAbstract::selectShape(Aindex, Abox))
        return false;
    // Set before the box test, so a shape that passes already has the leaf's containers as its
    // destination.
    m_polygonTarget.set(m_target.getSource().polygons(), m_target.getShapes(), &m_target.getShapesId());
    return checkBox(Abox);
}

int32_t TvxPMEnvironmentShapeImporter::load() {
    return TvxPMEnvironmentShapeImporterAbstract::load(&m_target.getSource().fields());
}

} // namespace vx
