/*
 * Turns each structure that still has geometry after the cut into one ground model and writes the
 * collected models as one LandXML file. write only gathers: it merges a structure's placed objects
 * into a model, transforms the points and stores the model in m_dgms. close writes that list, so
 * calls to write belong before it.
 */
#include "exchange/export/UoglExportLandXMLWriter.h"

#include "core/UDBObject.h"
#include "exchange/export/UoglExportPlacements.h"
#include "formats/dgm/UDBDGM.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExportLandXMLWriter, ToglExporterCut)

namespace {

constexpr int32_t DGMS_AUTOINC = 64;

} // namespace

ToglExportLandXMLWriter::ToglExportLandXMLWriter(const std::string& Afilename, bool Axy)
    : ToglExporterCut(Afilename), m_xy(Axy), m_dgms(std::make_unique<TDBObjectBase>(DGMS_AUTOINC)) {}

ToglExportLandXMLWriter::~ToglExportLandXMLWriter() {
    close();
}

int32_t ToglExportLandXMLWriter::write(const ToglExportStructure& Astructure) {
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& structure = *Astructure.getItemData(i);
        const ToglExportStructureContent& content = *structure.m_content;
        if (!content.hasData())
            continue;
        auto dgm = std::make_unique<TDBDGM>(structure.m_name);
        for (int32_t j = 1; j <= content.maxind(); ++j) {
            const ToglExportStructureContentData& record = *content.getItemData(j);
            if (!record.m_refobj)
                continue;
            forEachPlacement(record, [&](const TMatrix& Amatrix) {
                ToglObject* object = nullptr;
                TMatrix matrix;
                bool isNew = false;
                if (!prepareExportObject(structure.m_allowCut, record.m_refobj, Amatrix, object, matrix,
                                         isNew))
                    return;
                object->writeToDGM(*dgm, &matrix);
                // Only a new object belongs to this callback; any other stays alive for its owner.
                if (isNew)
                    delete object;
            });
        }
        // The cut can leave out every placement, and then no empty surface is stored.
        if (!dgm->hasData())
            continue;
        TDBDGMVertices& vertices = dgm->vertices();
        // Indices run from 1. Each point is transformed once, after all objects are merged.
        for (int32_t k = 1; k <= vertices.maxind(); ++k) {
            TFloat3d* vertex = vertices.getItemVertex(k);
            *vertex = transformPoint3d(*vertex);
        }
        m_dgms->add(dgm.release());
    }
    return 0;
}

int32_t ToglExportLandXMLWriter::close() {
    if (m_closed)
        return m_closeError;
    // Set before writing, so the destructor's call after an explicit close neither writes nor logs
    // again.
    m_closed = true;
    m_closeError = TDBDGM::writeLandXML(m_filename, *m_dgms, m_xy);
    logTransformFailures();
    return m_closeError;
}

} // namespace vx
