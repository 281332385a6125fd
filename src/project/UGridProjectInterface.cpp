#include "project/UGridProjectInterface.h"

#include <cmath>

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "engine/binding/transformers.h"
#include "project/UDBAGR.h"
#include "project/UProjectGridsInterface.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMProjectResourceManager.h"
#include "resources/UResourceHooks.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TGridProjectInterface, TGridInterface)

void logGridExportFailed(const std::string& Afilename, const std::string& Areason) {
    logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_grid_export_failed", {Afilename, Areason}));
}

TGridProjectInterface::TGridProjectInterface(TProjectGridsInterface* Aowner) : m_owner(Aowner) {
    createGuid(m_id);
}

void TGridProjectInterface::setUseForPowerpoles(bool Avalue) {
    setBit(GRID_USE_FOR_POWERPOLES, Avalue);
    if (m_owner)
        m_owner->updateGridPropertiesEvent();
}

void TGridProjectInterface::setResId(const TResourceId& AresId) {
    m_resId = cutResourceId(AresId);
}

// The colour, left out when white; the flags, left out when none is set; the height, left out
// at 0. Files of earlier versions left out a height of 0 too (and colours above white, and
// tags below 0), so a missing height reads as 0, not as the 10 of a new grid. The id and the
// resource id are read and written by hand: they are no settings that assign copies, and the
// resource id is cut to length when read.
template <class V>
void TGridProjectInterface::fields(V& Av) {
    Av(&TGridProjectInterface::m_color,
       TStoredField<int32_t>{.xml = "color", .fallback = 0xFFFFFF, .xmlOmitsFallback = true});
    Av(&TGridProjectInterface::m_tag, TStoredField<int32_t>{.xml = "tag", .xmlOmitsFallback = true});
    Av(&TGridProjectInterface::m_height, TStoredField<double>{.xml = "height", .xmlOmitsFallback = true});
}

void TGridProjectInterface::assign(const TGridProjectInterface& Asource) {
    assignFields(*this, Asource);
}

void TGridProjectInterface::writeXYZ(const std::string& /*Afilename*/, TEngineTransformer* /*Atransformer*/) {
}

void TGridProjectInterface::writeREB(const std::string& /*Afilename*/, TEngineTransformer* /*Atransformer*/) {
}

void TGridProjectInterface::writeDXF(TDXFFile& /*Adxf*/, TEngineTransformer* /*Atransformer*/) {}

void TGridProjectInterface::load(const TXMLTag& Axmltag) {
    m_id = Axmltag.getParamGuid("id");
    m_resId = cutResourceId(Axmltag.getParam("name", ""));
    readFieldsXML(*this, Axmltag);
}

void TGridProjectInterface::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    if (!m_resId.empty())
        Axmltag.setParam("name", m_resId);
    writeFieldsXML(*this, Axmltag);
}

void TGridProjectInterface::writeAGR(const std::string& Afilename, const TFloat2d& Amin, const TFloat2d& Amax,
                                     double AstepXY, TEngineTransformer* Atransformer) const {
    if (AstepXY < 1e-8 || Amin.x > Amax.x || Amin.y > Amax.y)
        return;
    MvxPoint3 low{Amin.x, Amin.y, 0.0}, high{Amax.x, Amax.y, 0.0};
    if (Atransformer) {
        Atransformer->TransformPoint3D(low);
        Atransformer->TransformPoint3D(high);
    }
    TDBAGR grid;
    if (!grid.define({low.x, low.y}, {high.x, high.y}, AstepXY, AstepXY)) {
        logGridExportFailed(Afilename, "the grid would not fit into memory");
        return;
    }
    const TGridDefinitionRC& definition = grid.grid();
    for (int32_t r = 1; r <= definition.m_rows; ++r)
        for (int32_t c = 1; c <= definition.m_cols; ++c) {
            const double x = (c - 1) * AstepXY + Amin.x, y = (r - 1) * AstepXY + Amin.y;
            grid.setHeight(r, c, isDefined(x, y) ? getHeight(x, y) : -1.0);
        }
    std::string why;
    if (!grid.writeAGR(Afilename, -1.0, &why))
        logGridExportFailed(Afilename, why);
}

} // namespace vx
