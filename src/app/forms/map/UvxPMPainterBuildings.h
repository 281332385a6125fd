#pragma once

// The map layer of the project's buildings: the ground outlines, ridge and eaves lines of
// outline buildings with their vertices, and the ground outlines of 3-D buildings. It picks
// whole buildings and snaps to the points of outline lists.

#include "app/forms/map/UvxPMPainterProject.h"

#include <cstdint>
#include <vector>

namespace vx {

class TvxPMBuildingInterface;
class TvxPMBuildingsBuildings;
class TvxPMBuildings3d;
class TvxPMBuildingsPoly;

class TvxPMPainterBuildings : public TvxPMPainterProject {
public:
    using TvxPMPainterProject::TvxPMPainterProject;

    void paintBuffer(TCanvas& Acanvas) override;
    bool pick(int32_t Axx, int32_t Ayy, TPainterPickingData& newpickdata) override;
    bool snap(int32_t Axx, int32_t Ayy, TPainterSnapData& newsnapdata) override;

private:
    TColor buildingColor(const TvxPMBuildingInterface* Abuilding, bool AlistSelected) const;
    void drawOutlines(TCanvas& Acanvas, TvxPMBuildingsPoly& Alist, bool Aselected);
    void draw3d(TCanvas& Acanvas, TvxPMBuildings3d& Alist, bool Aselected);
    bool pickOutlines(TvxPMBuildingsPoly& Alist, const TFloat2d& Aat, TPainterPickingData& newpickdata) const;
    static bool pick3d(TvxPMBuildings3d& Alist, const TFloat2d& Aat, TPainterPickingData& newpickdata);

    std::vector<QPoint> m_pixels;
};

} // namespace vx
