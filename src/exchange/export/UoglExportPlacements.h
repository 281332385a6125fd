#pragma once

#include "core/UUtilsMatrix.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {

// Calls Avisit(matrix) once per placement of a record: once with the record's matrix, or
// once per instance with the instance's matrix.
template <class Visit>
void forEachPlacement(const ToglExportStructureContentData& Arecord, const Visit& Avisit) {
    if (!Arecord.m_instances) {
        Avisit(Arecord.m_matrix);
        return;
    }
    for (int32_t i = 1; i <= Arecord.m_instances->maxind(); ++i)
        Avisit(Arecord.m_instances->getItemData(i)->m_matrix);
}

} // namespace vx
