#pragma once

// The map layer of the project's land use: the environments drawn with their styles by the
// land-use renderer, the selected one and the picked polygon in their own colours. It
// picks an environment's polygon: a surface by containing the point, a line within 25 units.

#include "app/forms/map/UvxPMPainterProject.h"

#include <QImage>

#include <cstdint>

namespace vx {

class TvxPMEnvironmentGroupAbstract;

class TvxPMPainterEnvironments : public TvxPMPainterProject {
public:
    using TvxPMPainterProject::TvxPMPainterProject;

    void paintBuffer(TCanvas& Acanvas) override;
    bool pick(int32_t Axx, int32_t Ayy, TPainterPickingData& newpickdata) override;

private:
    bool pickGroup(TvxPMEnvironmentGroupAbstract& Agroup, const TFloat2d& Aat,
                   TPainterPickingData& newpickdata);

    // The renderer's working surfaces, kept between repaints.
    QImage m_bufferBorder;
    QImage m_bufferFill;
    QImage m_bufferLine;
};

} // namespace vx
