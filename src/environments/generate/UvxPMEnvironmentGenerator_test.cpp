// The environment picture: against gdal_rasterize of the same polygons, drawing order,
// inactive nodes, pen widths and the picture rectangle.

#include "environments/generate/UvxPMEnvironmentGenerator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "EnvironmentTestSupport.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBOutline2d.h"

namespace vx {
namespace {

constexpr TColor RED = 0x0000FF;
constexpr TColor BLUE = 0xFF0000;

// A leaf that fills in one colour, opaque, without border.
std::unique_ptr<test::TTestLeaf> filledLeaf(const std::string& Aname, TColor Acolor) {
    auto leaf = std::make_unique<test::TTestLeaf>(Aname);
    auto own = std::make_unique<TvxPMEnvironmentProperty>();
    own->setValue(ENVPROP_FILLCOLOR, Acolor);
    own->setValue(ENVPROP_FILLTRANSPARENCY, 0);
    own->setValue(ENVPROP_BORDERSTYLE, 0);
    leaf->setProperties(std::move(own));
    return leaf;
}

TBitmapMemory whitePicture(int32_t Awidth, int32_t Aheight) {
    TBitmapMemory picture;
    picture.setSize(Awidth, Aheight);
    std::memset(picture.getData(), 255, static_cast<size_t>(Awidth) * Aheight * 4);
    return picture;
}

class EnvironmentPicture : public ::testing::Test {
protected:
    test::TProjectEnvironmentsScope m_scope;
};

TEST_F(EnvironmentPicture, MatchesGdalRasterizeNorthFirst) {
    TvxPMEnvironmentGroup group;
    // First child on top: A (red, a holed square) over C (blue, a band reaching into A's hole).
    auto a = filledLeaf("A", RED);
    a->addRing(0, 20, 20, 120, 120);
    a->addRing(0, 50, 50, 90, 90, true);
    a->addRing(1, 130, 10, 190, 40);
    auto c = filledLeaf("C", BLUE);
    c->addRing(0, 60, 0, 80, 150);
    group.addEnvironment(std::move(a));
    group.addEnvironment(std::move(c));

    const int32_t W = 100, H = 80;
    TBitmapMemory picture = whitePicture(W, H);
    TvxPMEnvironmentGenerator generator;
    generator.setDestination(makeFloat2d(0, 0), makeFloat2d(200, 160), &picture);
    EXPECT_DOUBLE_EQ(generator.penWidthMultiplyer(), 2.5);
    generator.render(group);
    EXPECT_TRUE(generator.rendered());

    test::TTempDir dir;
    const std::string raw = dir.write(
        "picture.raw", std::string(reinterpret_cast<const char*>(picture.getData()), size_t(W) * H * 4));
    const nlohmann::json layers = {
        {{"wkt", "POLYGON((60 0,80 0,80 150,60 150,60 0))"}, {"rgb", {0, 0, 255}}},
        {{"wkt", "POLYGON((20 20,120 20,120 120,20 120,20 20),(50 50,90 50,90 90,50 90,50 50))"},
         {"rgb", {255, 0, 0}}},
        {{"wkt", "POLYGON((130 10,190 10,190 40,130 40,130 10))"}, {"rgb", {255, 0, 0}}},
    };
    const std::string layerPath = dir.write("layers.json", layers.dump());
    std::istringstream result(test::runCommand("/usr/bin/python3 " VX_SOURCE_DIR
                                               "/tests/support/python/rasterize_compare.py " +
                                               raw + " 100 80 0 0 200 160 " + layerPath));
    int differ = -1, compared = 0;
    result >> differ >> compared;
    EXPECT_EQ(differ, 0);
    EXPECT_GT(compared, W * H / 2);
}

TEST_F(EnvironmentPicture, InactiveNodesAndMissedRectanglesDrawNothing) {
    const auto renderInto = [](TvxPMEnvironmentGroup& Agroup, const TFloat2d& Amin, const TFloat2d& Amax) {
        TBitmapMemory picture = whitePicture(20, 20);
        const std::vector<uint8_t> before(picture.getData(), picture.getData() + 20 * 20 * 4);
        TvxPMEnvironmentGenerator generator;
        generator.setDestination(Amin, Amax, &picture);
        generator.render(Agroup);
        const bool same = std::equal(before.begin(), before.end(), picture.getData());
        EXPECT_EQ(generator.rendered(), !same);
        return generator.rendered();
    };
    TvxPMEnvironmentGroup group;
    auto leaf = filledLeaf("A", RED);
    leaf->addRing(0, 0, 0, 10, 10);
    TvxPMEnvironmentInterface* added = group.getEnvironment(group.addEnvironment(std::move(leaf)));
    EXPECT_TRUE(renderInto(group, makeFloat2d(0, 0), makeFloat2d(10, 10)));
    // A rectangle beside the leaf, or without area, draws nothing.
    EXPECT_FALSE(renderInto(group, makeFloat2d(20, 20), makeFloat2d(30, 30)));
    EXPECT_FALSE(renderInto(group, makeFloat2d(0, 0), makeFloat2d(0, 10)));
    EXPECT_FALSE(renderInto(group, makeFloat2d(5, 5), makeFloat2d(4, 4)));
    added->setActive(false);
    EXPECT_FALSE(renderInto(group, makeFloat2d(0, 0), makeFloat2d(10, 10)));
    added->setActive(true);
    group.setActive(false);
    EXPECT_FALSE(renderInto(group, makeFloat2d(0, 0), makeFloat2d(10, 10)));
}

TEST_F(EnvironmentPicture, FarAreasAreCutBeforeTheyBecomePixels) {
    // Corners a billion units away would overflow pixel coordinates unclipped.
    TvxPMEnvironmentGroup group;
    auto leaf = filledLeaf("A", RED);
    leaf->addRing(0, -1e9, -1e9, 5, 1e9);
    group.addEnvironment(std::move(leaf));
    TBitmapMemory picture = whitePicture(10, 10);
    TvxPMEnvironmentGenerator generator;
    generator.setDestination(makeFloat2d(0, 0), makeFloat2d(10, 10), &picture);
    generator.render(group);
    // Columns 0 to 4 red (blue byte 0), 6 to 9 white, on every row.
    for (int32_t y = 0; y < 10; ++y) {
        EXPECT_EQ(picture.getData()[(y * 10 + 1) * 4 + 0], 0) << y;
        EXPECT_EQ(picture.getData()[(y * 10 + 8) * 4 + 0], 255) << y;
    }
}

TEST(EnvironmentPictureRectangle, PenWidthMultiplier) {
    TBitmapMemory picture;
    picture.setSize(1000, 500);
    TvxPMEnvironmentGenerator generator;
    generator.setDestination(makeFloat2d(0, 0), makeFloat2d(2000, 2000), &picture);
    EXPECT_DOUBLE_EQ(generator.penWidthMultiplyer(), 1.25);
}

// The pens the line style gives, through a renderer over surfaces the test keeps.
class TPenProbe : public TvxPMEnvironmentGeneratorAbstract {
public:
    TPenProbe() : TvxPMEnvironmentGeneratorAbstract(&m_border, &m_fill, &m_line) {}
    TStyleGeneratorBufferBitmapOwn m_border, m_fill, m_line;
    void lineStyle(int32_t Astyle, int32_t Awidth, bool Aback) {
        m_linestyle = Astyle;
        m_linewidth = Awidth;
        m_linecolor = RED;
        m_linebackcolor = 0x646464;
        TDBOutline2d outline;
        setLineStyle(outline, Aback);
    }
    bool setPolygon(const TDBPolygonAbstract&) override { return false; }
    void makePoints() override {}
    void finish() override {}
};

TEST(EnvironmentPens, LineWidthsAndStyles) {
    struct Case {
        int32_t style, width;
        double multiplier;
        bool back;
        int32_t penWidth;
        TPenStyle penStyle;
        TColor penColor;
    } cases[] = {
        {1, 0, 1, true, 3, TPenStyle::psSolid, 0x646464},
        {1, 0, 1, false, 1, TPenStyle::psSolid, RED},
        {1, 4, 2, true, 10, TPenStyle::psSolid, 0x646464},
        {1, 4, 2, false, 6, TPenStyle::psSolid, RED},
        {3, 2, 1.25, false, 1, TPenStyle::psDot, RED},
        {6, 2, 1, false, 1, TPenStyle::psDashDotDot, RED},
        {0, 2, 1, false, 1, TPenStyle::psSolid, 0x555555},
        {7, 2, 1, false, 1, TPenStyle::psSolid, 0x555555},
        {1, 3, 1.25, false, 2, TPenStyle::psSolid, RED}, // 2.5 rounds to even
        {1, 1000000, 1e6, true, 1024, TPenStyle::psSolid, 0x646464},
    };
    for (const Case& c : cases) {
        TPenProbe probe;
        probe.setPenWidthMultiplyer(c.multiplier);
        probe.lineStyle(c.style, c.width, c.back);
        EXPECT_EQ(probe.m_line.penWidth(), c.penWidth) << c.style << " " << c.width;
        EXPECT_EQ(probe.m_line.penStyle(), c.penStyle) << c.style << " " << c.width;
        EXPECT_EQ(probe.m_line.penColor(), c.penColor) << c.style << " " << c.width;
        EXPECT_EQ(probe.m_line.fillStyle(), TBrushStyle::bsClear);
    }
}

} // namespace
} // namespace vx
