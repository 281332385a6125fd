#pragma once

// The map layer of the project's trees: single trees as circles of at least 6 pixels,
// forests as their polygons with a thinned sample of their trees. It picks trees and forest
// polygons and snaps to the forest polygons' points.

#include "app/forms/map/UvxPMPainterProject.h"

#include <cstdint>

namespace vx {

class TvxPMTreesAbstract;
class TvxPMTreesPolyAbstract;

// How many trees of a forest a view draws: about one per 16 pixels of forest, for
// AforestArea (the summed boxes of its polygons) within AvisibleArea (the map's visible
// bounds) on a drawable area of Awidth x Aheight pixels. Saturates at the largest 32-bit
// count; a forest without area draws none, a view without area all.
int32_t forestSampleCount(int32_t Awidth, int32_t Aheight, double AforestArea, double AvisibleArea);

class TvxPMPainterTrees : public TvxPMPainterProject {
public:
    // The seed of the forest sample comes from the program's random source, once.
    explicit TvxPMPainterTrees(TvxPMProject* Aproject);

    uint32_t randseed() const { return m_randseed; }

    void paintBuffer(TCanvas& Acanvas) override;
    bool pick(int32_t Axx, int32_t Ayy, TPainterPickingData& newpickdata) override;
    bool snap(int32_t Axx, int32_t Ayy, TPainterSnapData& newsnapdata) override;

private:
    // Fixes the sample of a forest's trees, so that it is the same on every repaint.
    uint32_t m_randseed;

    // The half-widths of a tree's circle box in pixels.
    QPoint treeRadius(double Aheight) const;
    void drawTrees(TCanvas& Acanvas, TvxPMTreesAbstract& Asource, TvxPMTreesPolyAbstract* Aforest,
                   bool Aselected);
    void drawTree(TCanvas& Acanvas, TvxPMTreesAbstract& Asource, int32_t Aind, bool Aforest, bool Aselected);
    void drawForest(TCanvas& Acanvas, TvxPMTreesPolyAbstract& Aforest, bool Aselected);
};

} // namespace vx
