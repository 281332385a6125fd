#include "app/forms/map/UvxPMPainterTrees.h"

#include "PainterLayerTestSupport.h"
#include "app/forms/map/UvxPMPainterShapes.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/URandom.h"
#include "ui/UPalette.h"

#include <gtest/gtest.h>

#include <limits>

namespace vx {
namespace {

using test::P;

// The map shows the local rectangle (0, 0)-(200, 100), one unit a pixel, around the global
// zero point (1000, 2000); the trees' layer is its only layer.
class PainterTrees : public ::testing::Test {
protected:
    test::TPainterLayerScope m_scope{P(1000, 2000), P(0, 0), P(200, 100)};
    TvxPMPainterTrees& m_layer = m_scope.add(std::make_unique<TvxPMPainterTrees>(&m_scope.project()));
    TvxPMTreesGroup* m_group = nullptr;

    PainterTrees() {
        auto& trees = dynamic_cast<TvxPMTrees&>(m_scope.project().getTrees());
        m_group = trees.getTreesGroup(trees.addTreesGroup(std::make_unique<TvxPMTreesGroup>("group")));
    }

    template <class TSource>
    TSource& addSource() {
        return dynamic_cast<TSource&>(
            *m_group->getTrees(m_group->addTrees(std::make_unique<TSource>(m_group))));
    }
    // A forest whose polygon is the global box (Ax0, Ay0)-(Ax1, Ay1), closed by its first point.
    TvxPMTreesPolyConstruct& addForest(double Ax0, double Ay0, double Ax1, double Ay1) {
        auto& forest = addSource<TvxPMTreesPolyConstruct>();
        auto poly = std::make_unique<TvxPMTreesPolygon>(forest.getPolygons().points(), false);
        for (const TFloat2d& corner : {P(Ax0, Ay0), P(Ax1, Ay0), P(Ax1, Ay1), P(Ax0, Ay1), P(Ax0, Ay0)})
            poly->add(corner, 0);
        forest.addPoly(std::move(poly));
        return forest;
    }
};

// A tree of height 8 on a map of one pixel a unit gets the least radius, 6, not 2; one of
// height 40 gets 10. The circle reaches from p - r to p + r along both axes.
TEST_F(PainterTrees, RadiusIsAQuarterOfTheHeightButAtLeastSixPixels) {
    auto& source = addSource<TvxPMTreesConstruct>();
    source.addTree("oak", 1050, 2030, 8, 0, true, 0, 0);
    source.addTree("oak", 1140, 2060, 40, 0, true, 0, 0);
    m_scope.control().setSelected(source.getId());
    const QImage image = m_scope.render();
    const auto expected = m_scope.numpyPixels({{P(1050, 2030), 8.0 / 4}, {P(1140, 2060), 40.0 / 4}});
    const int radius[] = {6, 10};
    for (size_t i = 0; i < expected.size(); ++i) {
        const QPoint p = expected[i].pixel;
        const int r = std::max(expected[i].range.x(), 6);
        EXPECT_EQ(r, radius[i]);
        EXPECT_EQ(std::max(expected[i].range.y(), 6), radius[i]);
        // Left and right halves of the row through the tree apart, as the other tree's row
        // stays clear of it.
        EXPECT_EQ(test::colorSpan(image.copy(0, 0, p.x(), image.height()), true, p.y(), PAINTER_ORANGE).first,
                  p.x() - r)
            << "tree " << i;
        const auto right =
            test::colorSpan(image.copy(p.x() + 2, 0, 60, image.height()), true, p.y(), PAINTER_ORANGE);
        EXPECT_EQ(right.second + p.x() + 2, p.x() + r) << "tree " << i;
        const auto column = test::colorSpan(image, false, p.x(), PAINTER_ORANGE);
        EXPECT_EQ(column.first, p.y() - r) << "tree " << i;
        EXPECT_EQ(column.second, p.y() + r) << "tree " << i;
        // The vertex mark in the lighter orange around the tree's pixel.
        EXPECT_EQ(uitest::pixel(image, p.x() + 1, p.y()), painterLighter(PAINTER_ORANGE));
        EXPECT_EQ(uitest::pixel(image, p.x() - 1, p.y() - 1), painterLighter(PAINTER_ORANGE));
    }
}

// Inactive trees of a selected source are brown, of another source dark grey.
TEST_F(PainterTrees, InactiveTreesAreBrownWhenSelectedElseDarkGrey) {
    auto& selected = addSource<TvxPMTreesConstruct>();
    selected.addTree("oak", 1050, 2050, 8, 0, false, 0, 0);
    auto& other = addSource<TvxPMTreesConstruct>();
    other.addTree("oak", 1150, 2050, 8, 0, false, 0, 0);
    m_scope.control().setSelected(selected.getId());
    const QImage image = m_scope.render();
    const QPoint a = m_scope.numpyPixel(P(1050, 2050)).pixel, b = m_scope.numpyPixel(P(1150, 2050)).pixel;
    EXPECT_EQ(uitest::pixel(image, a.x() - 6, a.y()), PAINTER_BROWN);
    EXPECT_EQ(uitest::pixel(image, b.x() - 6, b.y()), PAINTER_DARK_GREY);
    EXPECT_EQ(uitest::pixel(image, b.x() + 1, b.y()), painterLighter(PAINTER_DARK_GREY));
}

// 50 trees 20 pixels apart in a forest whose polygon box covers 400 of the view's 20,000
// units: 200 x 100 / 16 x 400 / 20,000 = 25 draws. Every repaint shows the same trees, and
// painting draws nothing from the program's random source.
TEST_F(PainterTrees, ForestSampleIsTheSameEachRepaintAndLeavesTheProgramsRandomAlone) {
    auto& forest = addForest(1090, 2040, 1110, 2060);
    std::vector<TFloat2d> positions;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 10; ++col) {
            positions.push_back(P(1010 + 20 * col, 2010 + 20 * row));
            forest.addTree("pine", positions.back().x, positions.back().y, 8, 0, true, 1, 0);
        }
    ASSERT_EQ(forestSampleCount(200, 100, 400, 20000), 25);
    m_scope.control().setSelected(forest.getId());
    int draws = 0;
    TRandomSourceGuard counting([&draws] {
        ++draws;
        return 0.5;
    });
    const QImage first = m_scope.render();
    const QImage second = m_scope.render();
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(first, second);
    std::vector<std::pair<TFloat2d, double>> points;
    for (const TFloat2d& p : positions)
        points.push_back({p, 0.0});
    int shown = 0;
    for (const test::TNumpyPixel& p : m_scope.numpyPixels(points))
        shown += uitest::pixel(first, p.pixel.x() + 1, p.pixel.y()) == painterLighter(PAINTER_ORANGE);
    EXPECT_GT(shown, 0);
    EXPECT_LE(shown, 25) << "at most one tree per draw";

    // Zoomed in on a quarter of the view the forest covers a larger share: every tree in view.
    m_scope.show(P(0, 0), P(100, 50));
    const QImage zoomed = m_scope.render();
    int inView = 0, drawn = 0;
    for (const test::TNumpyPixel& p : m_scope.numpyPixels(points)) {
        const QPoint pixel = p.pixel;
        if (pixel.x() < 2 || pixel.x() > 197 || pixel.y() < 2 || pixel.y() > 97)
            continue;
        ++inView;
        drawn += uitest::pixel(zoomed, pixel.x() + 1, pixel.y()) == painterLighter(PAINTER_ORANGE);
    }
    EXPECT_GT(inView, 4);
    EXPECT_EQ(drawn, inView);
}

// n = trunc(min(W x H / 16 x A / V, 2^31 - 1)) as numpy works it out; a forest without area
// draws no tree and a view without area every tree, without overflow.
TEST(PainterTreesCount, ForestSampleCountAsNumpyAndEndsForEmptyAreas) {
    struct TRow {
        int32_t w, h;
        double forest, visible;
    };
    const TRow rows[] = {{200, 100, 400, 20000},  {1920, 1080, 5e6, 1e8}, {800, 600, 1e4, 1e4},
                         {800, 600, 123.4, 5678}, {17, 33, 1e12, 1e-3},   {1, 1, 15.9, 1}};
    test::TTempDir dir;
    std::string text;
    for (const TRow& row : rows)
        text += std::to_string(row.w) + " " + std::to_string(row.h) + " " + std::to_string(row.forest) + " " +
                std::to_string(row.visible) + "\n";
    std::istringstream expected(test::runPython(R"(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], ndmin=2)
n = np.trunc(np.minimum(d[:, 0] * d[:, 1] / 16 * d[:, 2] / d[:, 3], 2147483647))
for v in n:
    print(int(v))
)",
                                                {dir.write("rows.txt", text)}));
    for (const TRow& row : rows) {
        int64_t n = -1;
        ASSERT_TRUE(expected >> n);
        EXPECT_EQ(forestSampleCount(row.w, row.h, row.forest, row.visible), n)
            << row.forest << " / " << row.visible;
    }
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(forestSampleCount(200, 100, 0, 0), 0);
    EXPECT_EQ(forestSampleCount(200, 100, 0, 20000), 0);
    EXPECT_EQ(forestSampleCount(200, 100, 400, 0), most);
    EXPECT_EQ(forestSampleCount(200, 100, 400, -1), most);
    EXPECT_EQ(forestSampleCount(200, 100, nan, 20000), 0);
    EXPECT_EQ(forestSampleCount(200, 100, 1e300, 1e-300), most);
    EXPECT_EQ(forestSampleCount(0, 100, 400, 20000), 0);
}

// A click on the edge of a single tree's box picks it and a pixel beyond does not; the
// picked tree is then red, its neighbour not.
TEST_F(PainterTrees, PickHitsATreesBoxEdgesIncludedAndPaintsItRed) {
    auto& source = addSource<TvxPMTreesConstruct>();
    source.addTree("oak", 1060, 2050, 8, 0, true, 0, 0);
    source.addTree("oak", 1100, 2050, 8, 0, true, 0, 0);
    const QPoint p = m_scope.numpyPixel(P(1100, 2050)).pixel;
    TPainterPickingData found;
    EXPECT_FALSE(m_layer.pick(p.x() + 7, p.y(), found));
    EXPECT_FALSE(m_layer.pick(p.x(), p.y() - 7, found));
    for (const QPoint& edge : {p + QPoint(6, 6), p - QPoint(6, 6), p + QPoint(-6, 6), p + QPoint(6, 0)}) {
        found.zero();
        ASSERT_TRUE(m_layer.pick(edge.x(), edge.y(), found)) << edge.x() << "," << edge.y();
        EXPECT_EQ(found.obj, &source);
        EXPECT_EQ(found.index, 2);
    }
    ASSERT_TRUE(m_scope.control().pick(p.x() + 6, p.y()));
    const QImage image = m_scope.render();
    EXPECT_EQ(uitest::pixel(image, p.x() - 6, p.y()), PAINTER_RED);
    const QPoint other = m_scope.numpyPixel(P(1060, 2050)).pixel;
    EXPECT_EQ(uitest::pixel(image, other.x() - 6, other.y()), PAINTER_LIGHT_GREY);
}

// A click inside a forest polygon picks the polygon; drawn, the polygon is red but none of
// its trees, even the one whose index equals the polygon's.
TEST_F(PainterTrees, APickedForestPolygonIsRedButNotItsTrees) {
    auto& forest = addForest(1020, 2020, 1080, 2080);
    forest.addTree("pine", 1050, 2050, 8, 0, true, 1, 0);
    forest.addTree("pine", 1035, 2035, 8, 0, true, 1, 0);
    const QPoint inside = m_scope.numpyPixel(P(1070, 2070)).pixel;
    ASSERT_TRUE(m_scope.control().pick(inside.x(), inside.y()));
    EXPECT_EQ(m_scope.control().picked().obj, &forest);
    EXPECT_EQ(m_scope.control().picked().index, 1);
    const QImage image = m_scope.render();
    const QPoint corner = m_scope.numpyPixel(P(1020, 2050)).pixel;
    EXPECT_EQ(uitest::pixel(image, corner.x(), corner.y()), PAINTER_RED) << "the polygon's left edge";
    const QPoint tree = m_scope.numpyPixel(P(1050, 2050)).pixel;
    EXPECT_EQ(uitest::pixel(image, tree.x() - 6, tree.y()), PAINTER_LIGHT_GREY);

    // Outside every polygon: nothing, and the forest's trees are no targets of their own.
    TPainterPickingData found;
    const QPoint outside = m_scope.numpyPixel(P(1150, 2050)).pixel;
    EXPECT_FALSE(m_layer.pick(outside.x(), outside.y(), found));
}

// A pointer 3 pixels from a forest polygon's point snaps to it, along either axis; 4 pixels
// do not. The snap gives the point locally, the point store and the point's id.
TEST_F(PainterTrees, SnapsWithinThreePixelsNotFour) {
    auto& forest = addForest(1020, 2020, 1080, 2080);
    const QPoint corner = m_scope.numpyPixel(P(1080, 2020)).pixel;
    TPainterSnapData snapped;
    for (const QPoint& off : {QPoint(3, 0), QPoint(-3, 3), QPoint(0, -3)}) {
        snapped.zero();
        ASSERT_TRUE(m_layer.snap(corner.x() + off.x(), corner.y() + off.y(), snapped));
        EXPECT_EQ(snapped.point.x, 80);
        EXPECT_EQ(snapped.point.y, 20);
        EXPECT_EQ(snapped.source.obj, forest.getPolygons().points());
        const TFloat2d& point = *forest.getPolygons().points()->getPoint2d(snapped.source.index);
        EXPECT_EQ(point.x, 1080);
        EXPECT_EQ(point.y, 2020);
    }
    for (const QPoint& off : {QPoint(4, 0), QPoint(0, -4), QPoint(-4, 4)})
        EXPECT_FALSE(m_layer.snap(corner.x() + off.x(), corner.y() + off.y(), snapped));
    // Single-tree sources offer nothing to snap to.
    auto& single = addSource<TvxPMTreesConstruct>();
    single.addTree("oak", 1150, 2050, 8, 0, true, 0, 0);
    const QPoint tree = m_scope.numpyPixel(P(1150, 2050)).pixel;
    EXPECT_FALSE(m_layer.snap(tree.x(), tree.y(), snapped));
}

} // namespace
} // namespace vx
