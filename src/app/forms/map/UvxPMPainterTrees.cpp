/*
 * Draws, picks and snaps to trees by walking the active sources of the active groups while holding
 * read locks from the tree collection down to the source. Painting, picking and snapping share
 * that walk and differ in the visitor they pass, whose true answer ends it. A source that casts to
 * the polygon type counts as a forest: its polygons are picked and snapped to, and its trees may
 * be thinned when drawn. Other sources are drawn in full and picked tree by tree.
 */
#include "app/forms/map/UvxPMPainterTrees.h"

#include "app/forms/map/UvxPMPainterShapes.h"
#include "app/forms/shell/UvxPMProjectMembers.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/URandom.h"
#include "core/UTrustee.h"
#include "ui/UCanvasHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vx {

namespace {

// The summed areas of the boxes of a forest's polygons.
double forestArea(const TvxPMTreesPolyAbstract& Aforest) {
    // Boxes stand in for the true polygon areas, so overlapping polygons count twice and a slanted
    // one counts too large. A polygon without bounds adds nothing.
    double area = 0;
    for (int32_t k = 1; k <= Aforest.getPolyCount(); ++k) {
        TFloat2d pmin, pmax;
        if (Aforest.getPoly(k)->getMinMax(pmin, pmax))
            area += (pmax.x - pmin.x) * (pmax.y - pmin.y);
    }
    return area;
}

// Calls Avisit(group, source) for every active source of every active group, each under
// its read lock, in index order, until Avisit answers true; the caller holds the trees' lock.
template <class Visit>
bool forActiveSources(TvxPMTrees& Atrees, Visit&& Avisit) {
    for (int32_t g = 1; g <= Atrees.getTreesGroupCount(); ++g) {
        TvxPMTreesGroup& group = *Atrees.getTreesGroup(g);
        // The lock is taken before the active flag is read and lasts until the walk leaves this
        // group, so it also covers the visits to its sources.
        TReadGuard groupGuard(group);
        if (!group.active())
            continue;
        for (int32_t s = 1; s <= group.getTreesCount(); ++s) {
            TvxPMTreesAbstract& source = *group.getTrees(s);
            TReadGuard sourceGuard(source);
            if (source.active() && Avisit(group, source))
                return true;
        }
    }
    return false;
}

} // namespace

int32_t forestSampleCount(int32_t Awidth, int32_t Aheight, double AforestArea, double AvisibleArea) {
    constexpr double most = std::numeric_limits<int32_t>::max();
    // Written as a negated comparison so that a NaN area also ends here.
    if (!(AforestArea > 0) || Awidth <= 0 || Aheight <= 0)
        return 0;
    // A view without area: as the limit of an ever smaller view, every tree.
    const double ratio = AvisibleArea > 0 ? AforestArea / AvisibleArea : most;
    // The product is formed in double, where the pixel count cannot overflow, and capped before
    // the cast, which is undefined for values out of range. For 200 x 100 pixels, a forest of 400
    // and a view of 20,000: 1250 x 0.02 = 25 trees. A NaN, as from two infinite areas, passes
    // through min and becomes 0 below.
    const double n = std::min(static_cast<double>(Awidth) * Aheight / 16.0 * ratio, most);
    return std::isnan(n) ? 0 : static_cast<int32_t>(n);
}

// Scales the random number to the 32-bit range, 0.5 giving 2147483648; it has to be below 1 for
// the result to fit.
TvxPMPainterTrees::TvxPMPainterTrees(TvxPMProject* Aproject)
    : TvxPMPainterProject(Aproject), m_randseed(static_cast<uint32_t>(randomUniform() * 4294967296.0)) {}

// Drawing and picking both use this radius, so the clickable box matches the circle. At one pixel
// a unit, a height of 8 gives 2, raised to 6, and a height of 40 gives 10.
QPoint TvxPMPainterTrees::treeRadius(double Aheight) const {
    return QPoint(std::max(m_map->getPixelsX(Aheight / 4), 6), std::max(m_map->getPixelsY(Aheight / 4), 6));
}

void TvxPMPainterTrees::drawTree(TCanvas& Acanvas, TvxPMTreesAbstract& Asource, int32_t Aind, bool Aforest,
                                 bool Aselected) {
    const TvxPMTreeGeometryData& tree = *Asource.getTree(Aind);
    const TFloat2d local = m_map->globloc().makeLocal(tree.pos);
    if (!m_map->isLocalPointVisible(local))
        return;
    TColor color;
    // For a forest the picked index is a polygon number, so its trees are left out; otherwise
    // picking polygon 1 would also turn tree 1 red.
    if (!Aforest && m_picked && m_picked->obj == &Asource && m_picked->index == Aind)
        color = PAINTER_RED;
    else if (Aselected)
        color = tree.active ? PAINTER_ORANGE : PAINTER_BROWN;
    else
        color = tree.active ? PAINTER_LIGHT_GREY : PAINTER_DARK_GREY;
    const QPoint p = m_map->getPixelLocal(local), r = treeRadius(tree.hgt);
    TCanvasHelper::setPen(Acanvas, color, 1, TPenStyle::psSolid);
    Acanvas.ellipse(p.x() - r.x(), p.y() - r.y(), p.x() + r.x(), p.y() + r.y());
    TCanvasHelper::setPenColor(Acanvas, painterLighter(color));
    drawMarker(Acanvas, p, 1);
}

void TvxPMPainterTrees::drawTrees(TCanvas& Acanvas, TvxPMTreesAbstract& Asource,
                                  TvxPMTreesPolyAbstract* Aforest, bool Aselected) {
    const int32_t count = Asource.getTreeCount();
    if (Aforest) {
        const TFloat2d bmin = m_map->boundmin(), bmax = m_map->boundmax();
        const int32_t n = forestSampleCount(m_map->getWidthWithoutMargins(), m_map->getHeightWithoutMargins(),
                                            forestArea(*Aforest), (bmax.x - bmin.x) * (bmax.y - bmin.y));
        // With at least as many draws as trees, thinning is pointless and the loop at the end
        // draws each tree once.
        if (n < count) {
            // A generator of the layer's own, seeded alike on every repaint: the program's
            // random sequence is neither read nor moved.
            std::mt19937 random(m_randseed);
            for (int32_t i = 0; i < n; ++i) {
                // Maps the 32-bit random number to 1..count by multiplying and keeping the high
                // half: with 50 trees, 2^31 gives 25 + 1 = 26. The product needs 64 bits. An index
                // can come up twice, so fewer than n different trees may appear.
                const auto ind = static_cast<int32_t>((static_cast<uint64_t>(random()) * count) >> 32) + 1;
                drawTree(Acanvas, Asource, ind, true, Aselected);
            }
            return;
        }
    }
    for (int32_t ind = 1; ind <= count; ++ind)
        drawTree(Acanvas, Asource, ind, Aforest != nullptr, Aselected);
}

void TvxPMPainterTrees::drawForest(TCanvas& Acanvas, TvxPMTreesPolyAbstract& Aforest, bool Aselected) {
    TFloat2d gmin, gmax;
    Aforest.getPolyMinmax(gmin, gmax);
    if (!m_map->isGlobalRectVisible(gmin, gmax))
        return;
    std::vector<QPoint> pixels;
    for (int32_t k = 1; k <= Aforest.getPolyCount(); ++k) {
        const TDBPolygon2d& poly = *Aforest.getPoly(k);
        if (!poly.getMinMax(gmin, gmax) || !m_map->isGlobalRectVisible(gmin, gmax))
            continue;
        TColor color = Aselected ? PAINTER_ORANGE : PAINTER_LIGHT_GREY;
        // Red for the picked polygon overrides the selection colour.
        if (m_picked && m_picked->obj == &Aforest && m_picked->index == k)
            color = PAINTER_RED;
        globalPixels(*m_map, poly, pixels);
        drawMarkedLine(Acanvas, pixels, color);
    }
}

void TvxPMPainterTrees::paintBuffer(TCanvas& Acanvas) {
    TvxPMTrees* trees = projectmembers::trees(m_project);
    if (!trees)
        return;
    TReadGuard guard(*trees);
    // Without a fill the circles are bare outlines and hide nothing beneath them.
    TCanvasHelper::setBrushStyle(Acanvas, TBrushStyle::bsClear);
    forActiveSources(*trees, [&](TvxPMTreesGroup& Agroup, TvxPMTreesAbstract& Asource) {
        if (!Asource.hasData())
            return false;
        const bool selected = Asource.getId() == m_selected || Agroup.getId() == m_selected;
        auto* forest = dynamic_cast<TvxPMTreesPolyAbstract*>(&Asource);
        TFloat2d gmin, gmax;
        // The trees' bounds and the polygons' bounds are tested separately, as a forest's trees
        // may lie outside its polygons. The polygons are drawn last, over the trees.
        if (Asource.getMinmax(gmin, gmax) && m_map->isGlobalRectVisible(gmin, gmax))
            drawTrees(Acanvas, Asource, forest, selected);
        if (forest)
            drawForest(Acanvas, *forest, selected);
        return false;
    });
}

bool TvxPMPainterTrees::pick(int32_t Axx, int32_t Ayy, TPainterPickingData& newpickdata) {
    TvxPMTrees* trees = projectmembers::trees(m_project);
    if (!trees)
        return false;
    TReadGuard guard(*trees);
    const TFloat2d at = m_map->getCoordGlobal(Axx, Ayy);
    return forActiveSources(*trees, [&](TvxPMTreesGroup&, TvxPMTreesAbstract& Asource) {
        TFloat2d gmin, gmax;
        if (auto* forest = dynamic_cast<TvxPMTreesPolyAbstract*>(&Asource)) {
            forest->getPolyMinmax(gmin, gmax);
            if (!m_map->isGlobalRectVisible(gmin, gmax))
                return false;
            // Where polygons overlap, the one with the lowest index wins. On a miss the walk goes
            // on to the next source without trying the forest's own trees.
            for (int32_t k = 1; k <= forest->getPolyCount(); ++k)
                if (forest->getPoly(k)->checkPoint(at)) {
                    newpickdata.obj = &Asource;
                    newpickdata.index = k;
                    return true;
                }
            return false;
        }
        if (!Asource.getMinmax(gmin, gmax) || !m_map->isGlobalRectVisible(gmin, gmax))
            return false;
        for (int32_t k = 1; k <= Asource.getTreeCount(); ++k) {
            const TvxPMTreeGeometryData& tree = *Asource.getTree(k);
            const QPoint p = m_map->getPixelGlobal(tree.pos), r = treeRadius(tree.hgt);
            // The test is on the circle's box with its edges included: a tree at x = 100 with
            // radius 6 is hit from 94 to 106, and the box's corners count although they lie
            // outside the circle.
            if (std::abs(Axx - p.x()) <= r.x() && std::abs(Ayy - p.y()) <= r.y()) {
                newpickdata.obj = &Asource;
                newpickdata.index = k;
                return true;
            }
        }
        return false;
    });
}

bool TvxPMPainterTrees::snap(int32_t Axx, int32_t Ayy, TPainterSnapData& newsnapdata) {
    TvxPMTrees* trees = projectmembers::trees(m_project);
    if (!trees)
        return false;
    TReadGuard guard(*trees);
    return forActiveSources(*trees, [&](TvxPMTreesGroup&, TvxPMTreesAbstract& Asource) {
        auto* forest = dynamic_cast<TvxPMTreesPolyAbstract*>(&Asource);
        // A source that is no forest answers false, which moves the walk on; the first forest with
        // a point in reach ends it.
        return forest && snapToPoints(*m_map, *forest->getPolygons().points(), Axx, Ayy, newsnapdata);
    });
}

} // namespace vx
