#include "app/forms/map/UvxPMPainterEnvironments.h"

#include "EnvironmentTestSupport.h"
#include "PainterLayerTestSupport.h"
#include "app/forms/map/UvxPMPainterShapes.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::P;

// The map shows the local rectangle (0, 0)-(100, 50) at two pixels a unit around the global
// zero point (1000, 2000): a line leaf and a surface leaf with a hole, the hole listed first.
class PainterEnvironments : public ::testing::Test {
protected:
    test::TPainterLayerScope m_scope{P(1000, 2000), P(0, 0), P(100, 50)};
    TvxPMPainterEnvironments& m_layer =
        m_scope.add(std::make_unique<TvxPMPainterEnvironments>(&m_scope.project()));
    test::TTestLeaf* m_line = nullptr;
    test::TTestLeaf* m_surface = nullptr;

    PainterEnvironments() {
        TvxPMEnvironmentGroup& root =
            dynamic_cast<TvxPMEnvironments&>(m_scope.project().getEnvironments()).getRoot();
        auto line = std::make_unique<test::TTestLeaf>("road");
        std::unique_ptr<TDBPolygonAbstract> polyline = line->getSource().polygons().createPolygon2d(false);
        polyline->add(P(1005, 2010), 0);
        polyline->add(P(1045, 2010), 0);
        line->getShapes().add(1, line->getPolygon(line->addPolygon(std::move(polyline)))->id());
        m_line = line.get();
        root.addEnvironment(std::move(line));
        auto surface = std::make_unique<test::TTestLeaf>("meadow");
        surface->addRing(1, 1065, 2015, 1085, 2035, true);
        surface->addRing(1, 1055, 2005, 1095, 2045);
        m_surface = surface.get();
        root.addEnvironment(std::move(surface));
    }

    bool pickAt(const TFloat2d& Aglobal, TPainterPickingData& found) {
        found.zero();
        const QPoint pixel = m_scope.numpyPixel(Aglobal).pixel;
        return m_layer.pick(pixel.x(), pixel.y(), found);
    }
};

// A click inside the hole still hits the outer surface, which holds the point; the hole
// itself is never a target.
TEST_F(PainterEnvironments, AClickInAHoleHitsTheOuterSurface) {
    TPainterPickingData found;
    ASSERT_TRUE(pickAt(P(1075, 2025), found));
    EXPECT_EQ(found.obj, m_surface);
    EXPECT_EQ(found.index, 2);
    ASSERT_TRUE(pickAt(P(1058, 2040), found));
    EXPECT_EQ(found.index, 2);
    EXPECT_FALSE(pickAt(P(1050, 2040), found));
}

// A line is hit within 25 map units, whatever the pixels: 24 units (48 pixels) away picks
// it, 26 units do not.
TEST_F(PainterEnvironments, ALineIsHitWithinTwentyFiveUnits) {
    TPainterPickingData found;
    ASSERT_TRUE(pickAt(P(1025, 2034), found));
    EXPECT_EQ(found.obj, m_line);
    EXPECT_EQ(found.index, 1);
    EXPECT_FALSE(pickAt(P(1025, 2036), found));
    // Inside the surface but 24 units from the line's end: the earlier environment wins.
    ASSERT_TRUE(pickAt(P(1045 + 24, 2010), found));
    EXPECT_EQ(found.obj, m_line);

    // Inactive environments are no targets.
    m_line->setActive(false);
    EXPECT_FALSE(pickAt(P(1025, 2020), found));
}

// The picked polygon stands out in red on the map; nothing is red before the pick.
TEST_F(PainterEnvironments, ThePickedPolygonIsDrawnRed) {
    EXPECT_EQ(test::countColor(m_scope.render(), PAINTER_RED), 0);
    const QPoint pixel = m_scope.numpyPixel(P(1075, 2040)).pixel;
    ASSERT_TRUE(m_scope.control().pick(pixel.x(), pixel.y()));
    EXPECT_GT(test::countColor(m_scope.render(), PAINTER_RED), 0);
}

} // namespace
} // namespace vx
