#include "app/forms/map/UvxPMPainterBuildings.h"

#include "GeoTestCatalogue.h"
#include "PainterLayerTestSupport.h"
#include "ProjectTestSupport.h"
#include "app/forms/map/UvxPMPainterShapes.h"
#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UStrNumbers.h"
#include "core/UTrustee.h"
#include "geometry/UDBPolygon.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::P;

// The map shows the local rectangle (0, 0)-(200, 100), one unit a pixel, around the global
// zero point (1000, 2000); one drawn outline list below a group of the root.
class PainterBuildings : public ::testing::Test {
protected:
    test::TPainterLayerScope m_scope{P(1000, 2000), P(0, 0), P(200, 100)};
    TvxPMPainterBuildings& m_layer = m_scope.add(std::make_unique<TvxPMPainterBuildings>(&m_scope.project()));
    TvxPMBuildingsGroup* m_group = nullptr;
    TvxPMBuildingsPolyConstruct* m_list = nullptr;

    PainterBuildings() {
        TvxPMBuildingsGroup& root =
            dynamic_cast<TvxPMBuildings&>(m_scope.project().getBuildings()).getBuildings();
        auto group = std::make_unique<TvxPMBuildingsGroup>(&root, "town");
        m_group = group.get();
        root.addBuildings(std::move(group));
        auto list = std::make_unique<TvxPMBuildingsPolyConstruct>(m_group, "drawn");
        m_list = list.get();
        m_group->addBuildings(std::move(list));
    }

    // A line through the global points, closed by the first when Aclosed; its id.
    int32_t addLine(const std::vector<TFloat2d>& Apoints, bool Aclosed) {
        auto line = std::make_unique<TDBPolygon3d>(m_list->getPolygons().points(), false);
        for (const TFloat2d& p : Apoints)
            line->add(p.x, p.y, 3.0, 0);
        if (Aclosed)
            line->add(Apoints.front().x, Apoints.front().y, 3.0, 0);
        return m_list->addPoly(std::move(line));
    }
    // A building on the global box (Ax0, Ay0)-(Ax1, Ay1) with a ridge along its middle.
    TvxPMPolyBuilding& addBuilding(double Ax0, double Ay0, double Ax1, double Ay1) {
        auto building = std::make_unique<TvxPMPolyBuilding>(m_list, "house");
        building->ground().add(addLine({P(Ax0, Ay0), P(Ax1, Ay0), P(Ax1, Ay1), P(Ax0, Ay1)}, true));
        building->roofridge().add(addLine({P(Ax0, (Ay0 + Ay1) / 2), P(Ax1, (Ay0 + Ay1) / 2)}, false));
        return dynamic_cast<TvxPMPolyBuilding&>(*m_list->addBuilding(std::move(building)));
    }
};

// Ground ring and ridge in the building's colour, the vertices marked in the lighter one:
// light grey without a selection; a list holding the selected building counts as selected,
// so every building of it is orange though its own id is not the selected one; the same
// when the list itself is selected.
TEST_F(PainterBuildings, DrawsRingsAndMarksInTheBuildingsColour) {
    TvxPMPolyBuilding& a = addBuilding(1020, 2020, 1060, 2060);
    addBuilding(1120, 2020, 1160, 2060);
    const auto px = m_scope.numpyPixels({{P(1020, 2030), 0},
                                         {P(1040, 2040), 0},
                                         {P(1120, 2030), 0},
                                         {P(1140, 2040), 0},
                                         {P(1060, 2060), 0},
                                         {P(1160, 2060), 0}});
    QImage image = m_scope.render();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uitest::pixel(image, px[i].pixel.x(), px[i].pixel.y()), PAINTER_LIGHT_GREY) << i;
    for (const TGUID& selected : {a.getId(), m_list->getId()}) {
        m_scope.control().setSelected(selected);
        image = m_scope.render();
        EXPECT_EQ(uitest::pixel(image, px[0].pixel.x(), px[0].pixel.y()), PAINTER_ORANGE) << "left edge of a";
        EXPECT_EQ(uitest::pixel(image, px[1].pixel.x(), px[1].pixel.y()), PAINTER_ORANGE) << "ridge of a";
        EXPECT_EQ(uitest::pixel(image, px[2].pixel.x(), px[2].pixel.y()), PAINTER_ORANGE) << "left edge of b";
        EXPECT_EQ(uitest::pixel(image, px[3].pixel.x(), px[3].pixel.y()), PAINTER_ORANGE) << "ridge of b";
        for (const QPoint& corner : {px[4].pixel, px[5].pixel}) {
            EXPECT_EQ(uitest::pixel(image, corner.x() + 1, corner.y() - 1), painterLighter(PAINTER_ORANGE));
            EXPECT_EQ(uitest::pixel(image, corner.x() + 1, corner.y() + 1), painterLighter(PAINTER_ORANGE));
        }
    }

    // An inactive group hides its lists.
    m_group->setActive(false);
    image = m_scope.render();
    EXPECT_EQ(test::countColor(image, PAINTER_ORANGE), 0);
    TPainterPickingData found;
    const QPoint inside = m_scope.numpyPixel(P(1040, 2030)).pixel;
    EXPECT_FALSE(m_layer.pick(inside.x(), inside.y(), found));
}

// A click inside a ground outline picks its building, index 0; the picked building is red,
// its neighbour not; a click between them picks nothing.
TEST_F(PainterBuildings, PickFindsTheBuildingWhoseGroundHoldsThePoint) {
    addBuilding(1020, 2020, 1060, 2060);
    TvxPMPolyBuilding& b = addBuilding(1120, 2020, 1160, 2060);
    const QPoint inside = m_scope.numpyPixel(P(1150, 2030)).pixel;
    ASSERT_TRUE(m_scope.control().pick(inside.x(), inside.y()));
    EXPECT_EQ(m_scope.control().picked().obj, &b);
    EXPECT_EQ(m_scope.control().picked().index, 0);
    const QImage image = m_scope.render();
    const QPoint bEdge = m_scope.numpyPixel(P(1120, 2030)).pixel,
                 aEdge = m_scope.numpyPixel(P(1020, 2030)).pixel;
    EXPECT_EQ(uitest::pixel(image, bEdge.x(), bEdge.y()), PAINTER_RED);
    EXPECT_EQ(uitest::pixel(image, aEdge.x(), aEdge.y()), PAINTER_LIGHT_GREY);
    TPainterPickingData found;
    const QPoint between = m_scope.numpyPixel(P(1090, 2040)).pixel;
    EXPECT_FALSE(m_layer.pick(between.x(), between.y(), found));
}

// A pointer 3 pixels from an outline point snaps to it; 4 pixels do not.
TEST_F(PainterBuildings, SnapsWithinThreePixelsNotFour) {
    addBuilding(1020, 2020, 1060, 2060);
    const QPoint corner = m_scope.numpyPixel(P(1060, 2060)).pixel;
    TPainterSnapData snapped;
    for (const QPoint& off : {QPoint(3, 0), QPoint(0, 3), QPoint(-3, -3)}) {
        snapped.zero();
        ASSERT_TRUE(m_layer.snap(corner.x() + off.x(), corner.y() + off.y(), snapped));
        EXPECT_EQ(snapped.point.x, 60);
        EXPECT_EQ(snapped.point.y, 60);
        EXPECT_EQ(snapped.source.obj, m_list->getPolygons().points());
        const TFloat2d& point = *m_list->getPolygons().points()->getPoint2d(snapped.source.index);
        EXPECT_EQ(point.x, 1060);
        EXPECT_EQ(point.y, 2060);
    }
    for (const QPoint& off : {QPoint(4, 0), QPoint(0, -4), QPoint(4, 4)})
        EXPECT_FALSE(m_layer.snap(corner.x() + off.x(), corner.y() + off.y(), snapped));
}

// The import fixture's 3-D buildings: each ground outline of the draw list is picked at the
// point shapely finds inside it, giving its building; the picked building's outlines turn
// red while the others stay light grey.
TEST(PainterBuildings3d, PicksAndDrawsTheGroundOutlinesOfThreeDBuildings) {
    test::TEngineLogScope log;
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    test::runCommand("/usr/bin/python3 " +
                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/buildings/make_citygml.py") + " " +
                     dir.path());
    test::TPainterLayerScope scope{P(500000, 5700000), P(0, 0), P(200, 100)};
    TvxPMPainterBuildings& layer = scope.add(std::make_unique<TvxPMPainterBuildings>(&scope.project()));
    auto imported = std::make_unique<TvxPMBuildingsCityGML>();
    {
        TWriteGuard guard(*imported);
        imported->load(dir.file("city.gml"));
    }
    TvxPMBuildingsCityGML& list = *imported;
    dynamic_cast<TvxPMBuildings&>(scope.project().getBuildings())
        .getBuildings()
        .addBuildings(std::move(imported));
    TFloat2d gmin, gmax;
    ASSERT_TRUE(list.getMinmax(gmin, gmax));
    scope.show(P(gmin.x - 500005, gmin.y - 5700005), P(gmax.x - 499995, gmax.y - 5699995));
    const double pixelSize = std::max((gmax.x - gmin.x + 10) / 200, (gmax.y - gmin.y + 10) / 100);

    TvxPMBuildings3dDrawList& draw = list.getDrawlist();
    ASSERT_GT(draw.items().maxind(), 1);
    std::string rings;
    for (int32_t j = 1; j <= draw.items().maxind(); ++j) {
        const TvxPMBuildings3dDrawItemsData& item = *draw.items().getItemData(j);
        for (int32_t v = item.start; v <= item.ende; ++v) {
            const TFloat2d& p = *draw.vertices().getItemData(v);
            rings += std::to_string(j) + " " + floatToStr(p.x, 6) + " " + floatToStr(p.y, 6) + "\n";
        }
    }
    std::istringstream inside(test::runPython(R"(
import sys
from collections import defaultdict
from shapely.geometry import Polygon
rings = defaultdict(list)
for line in open(sys.argv[1]):
    j, x, y = line.split()
    rings[int(j)].append((float(x), float(y)))
pixel = float(sys.argv[2])
for j in sorted(rings):
    # A point more than a pixel inside, so that the pixel under it still lies within.
    shape = Polygon(rings[j])
    inner = shape.buffer(-pixel)
    p = (inner if not inner.is_empty else shape).representative_point()
    print(repr(p.x), repr(p.y))
)",
                                              {dir.write("rings.txt", rings), floatToStr(pixelSize, 6)}));
    std::vector<std::pair<TFloat2d, double>> points;
    for (int32_t j = 1; j <= draw.items().maxind(); ++j) {
        double x = 0, y = 0;
        ASSERT_TRUE(inside >> x >> y);
        points.push_back({P(x, y), 0.0});
    }
    const std::vector<test::TNumpyPixel> pixels = scope.numpyPixels(points);
    for (int32_t j = 1; j <= draw.items().maxind(); ++j) {
        TPainterPickingData found;
        const QPoint at = pixels[j - 1].pixel;
        ASSERT_TRUE(layer.pick(at.x(), at.y(), found)) << "outline " << j;
        EXPECT_EQ(found.obj, draw.items().getItemData(j)->building) << "outline " << j;
        EXPECT_EQ(found.index, 0);
    }

    // The first outline's building picked: its first corner red, another building's grey.
    const TvxPMBuildings3dDrawItemsData& first = *draw.items().getItemData(1);
    ASSERT_TRUE(scope.control().pick(pixels[0].pixel.x(), pixels[0].pixel.y()));
    int32_t other = 2;
    while (other <= draw.items().maxind() && draw.items().getItemData(other)->building == first.building)
        ++other;
    ASSERT_LE(other, draw.items().maxind());
    const auto corners =
        scope.numpyPixels({{*draw.vertices().getItemData(first.start), 0.0},
                           {*draw.vertices().getItemData(draw.items().getItemData(other)->start), 0.0}});
    const QImage image = scope.render();
    // Qt's thin lines may leave a corner's own pixel out: a neighbour of it shows the line.
    auto near = [&](QPoint Aat, TColor Acolor) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (uitest::pixel(image, Aat.x() + dx, Aat.y() + dy) == Acolor)
                    return true;
        return false;
    };
    EXPECT_TRUE(near(corners[0].pixel, PAINTER_RED));
    EXPECT_TRUE(near(corners[1].pixel, PAINTER_LIGHT_GREY));
    EXPECT_FALSE(near(corners[1].pixel, PAINTER_RED));
}

} // namespace
} // namespace vx
