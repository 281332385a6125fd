// The environment picture: against gdal_rasterize of the same polygons, drawing order,
// inactive nodes, pen widths and the picture rectangle.

#include "environments/generate/UvxPMEnvironmentGenerator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QPainter>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "EnvironmentTestSupport.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBOutline2d.h"
#include "ui/canvas/UCanvas.h"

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

// Leaves A (red, a holed square and a box) over C (blue, a band reaching into A's hole),
// both in the group, A first.
void addHoledAndBand(TvxPMEnvironmentGroup& Agroup) {
    auto a = filledLeaf("A", RED);
    a->addRing(0, 20, 20, 120, 120);
    a->addRing(0, 50, 50, 90, 90, true);
    a->addRing(1, 130, 10, 190, 40);
    auto c = filledLeaf("C", BLUE);
    c->addRing(0, 60, 0, 80, 150);
    Agroup.addEnvironment(std::move(a));
    Agroup.addEnvironment(std::move(c));
}

// Interior pixels of a drawing of addHoledAndBand over [0, 200] x [0, 160] (blue, green,
// red, alpha; north row first) that differ from gdal_rasterize, and the number compared.
std::pair<int, int> compareWithRasterize(const std::string& Apixels, int32_t Awidth, int32_t Aheight) {
    test::TTempDir dir;
    const std::string raw = dir.write("picture.raw", Apixels);
    const nlohmann::json layers = {
        {{"wkt", "POLYGON((60 0,80 0,80 150,60 150,60 0))"}, {"rgb", {0, 0, 255}}},
        {{"wkt", "POLYGON((20 20,120 20,120 120,20 120,20 20),(50 50,90 50,90 90,50 90,50 50))"},
         {"rgb", {255, 0, 0}}},
        {{"wkt", "POLYGON((130 10,190 10,190 40,130 40,130 10))"}, {"rgb", {255, 0, 0}}},
    };
    const std::string layerPath = dir.write("layers.json", layers.dump());
    std::istringstream result(test::runCommand(
        "/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/rasterize_compare.py " + raw + " " +
        std::to_string(Awidth) + " " + std::to_string(Aheight) + " 0 0 200 160 " + layerPath));
    int differ = -1, compared = 0;
    result >> differ >> compared;
    return {differ, compared};
}

class EnvironmentPicture : public ::testing::Test {
protected:
    test::TProjectEnvironmentsScope m_scope;
};

TEST_F(EnvironmentPicture, MatchesGdalRasterizeNorthFirst) {
    TvxPMEnvironmentGroup group;
    addHoledAndBand(group);

    const int32_t W = 100, H = 80;
    TBitmapMemory picture = whitePicture(W, H);
    TvxPMEnvironmentGenerator generator(&m_scope.project());
    generator.setDestination(makeFloat2d(0, 0), makeFloat2d(200, 160), &picture);
    EXPECT_DOUBLE_EQ(generator.penWidthMultiplyer(), 2.5);
    generator.render(group);
    EXPECT_TRUE(generator.rendered());

    const auto [differ, compared] = compareWithRasterize(
        std::string(reinterpret_cast<const char*>(picture.getData()), size_t(W) * H * 4), W, H);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(compared, W * H / 2);
}

// A leaf that fills in Afill at Afilltrans and, unless Aborder is negative, strokes its rings
// with a solid pen of Awidth in Aborder at Abordertrans.
std::unique_ptr<test::TTestLeaf> styledLeaf(const std::string& Aname, TColor Afill, int32_t Afilltrans,
                                            TColor Aborder, int32_t Awidth, int32_t Abordertrans) {
    auto leaf = filledLeaf(Aname, Afill);
    TvxPMEnvironmentProperty& own = *leaf->getProperties();
    own.setValue(ENVPROP_FILLTRANSPARENCY, Afilltrans);
    if (Aborder >= 0) {
        own.setValue(ENVPROP_BORDERSTYLE, 1);
        own.setValue(ENVPROP_BORDERCOLOR, Aborder);
        own.setValue(ENVPROP_BORDERWIDTH, Awidth);
        own.setValue(ENVPROP_BORDERTRANSPARENCY, Abordertrans);
    }
    return leaf;
}

nlohmann::json rgbOf(TColor Acolor) {
    return {Acolor & 255, (Acolor >> 8) & 255, (Acolor >> 16) & 255};
}

// Layers blend over what the picture held, leaf after leaf from the group's last and in each
// leaf the fill before the border, each at the opacity its transparency leaves; numpy blends the same areas
// over the same seeded noise with the weights and rounding of the bitmap blend, and every interior pixel must
// be equal. The alpha bytes stay as they were. Without transparency allowed every layer covers what lies
// below.
TEST_F(EnvironmentPicture, LayersBlendOverThePictureAsNumpyComputes) {
    constexpr TColor FILL_A = 0xCC6633, BORDER_A = 0x44AA22, FILL_C = 0x1188CC, FILL_D = 0x99EE55;
    TvxPMEnvironmentGroup group;
    auto a = styledLeaf("A", FILL_A, 77, BORDER_A, 4, 128);
    a->addRing(0, 20, 20, 120, 120);
    a->addRing(0, 50, 50, 90, 90, true);
    a->addRing(1, 130, 10, 190, 40);
    auto c = styledLeaf("C", FILL_C, 200, -1, 0, 0);
    c->addRing(0, 60, 0, 80, 150);
    auto d = styledLeaf("D", FILL_D, 0, -1, 0, 0);
    d->addRing(0, 70, 124, 110, 156);
    group.addEnvironment(std::move(a));
    group.addEnvironment(std::move(c));
    group.addEnvironment(std::move(d));

    const int32_t W = 100, H = 80;
    std::mt19937 random(58);
    std::string ground(size_t(W) * H * 4, '\0');
    for (char& byte : ground)
        byte = static_cast<char>(random() & 255);
    test::TTempDir dir;
    const std::string groundPath = dir.write("ground.raw", ground);
    // A's two shapes share one layer for the fill and one for the border, which is 4 * 2.5 =
    // 10 pixels wide: 10 units to either side of the rings, overlapping where they come close.
    const std::string shapesA =
        "MULTIPOLYGON(((20 20,120 20,120 120,20 120,20 20),(50 50,90 50,90 90,50 90,50 50)),"
        "((130 10,190 10,190 40,130 40,130 10)))";
    const std::string band = "POLYGON((60 0,80 0,80 150,60 150,60 0))";
    const std::string top = "POLYGON((70 124,110 124,110 156,70 156,70 124))";
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparency allowed" : "opaque");
        const auto opacity = [&](int32_t Atransparency) {
            return transparent ? (255 - Atransparency) / 255.0 : 1.0;
        };
        // The group's last leaf is drawn first, so the first lies on top.
        const nlohmann::json layers = {
            {{"wkt", top}, {"rgb", rgbOf(FILL_D)}, {"alpha", opacity(0)}},
            {{"wkt", band}, {"rgb", rgbOf(FILL_C)}, {"alpha", opacity(200)}},
            {{"wkt", shapesA}, {"rgb", rgbOf(FILL_A)}, {"alpha", opacity(77)}},
            {{"wkt", shapesA}, {"rgb", rgbOf(BORDER_A)}, {"alpha", opacity(128)}, {"band", 10}},
        };
        TBitmapMemory picture;
        picture.setSize(W, H);
        std::memcpy(picture.getData(), ground.data(), ground.size());
        TvxPMEnvironmentGenerator generator(&m_scope.project());
        generator.setTransAllowed(transparent);
        generator.setDestination(makeFloat2d(0, 0), makeFloat2d(200, 160), &picture);
        generator.render(group);

        std::istringstream verdict(test::runCommand(
            "/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/rasterize_compare.py " +
            dir.write("picture.raw",
                      std::string(reinterpret_cast<const char*>(picture.getData()), ground.size())) +
            " " + std::to_string(W) + " " + std::to_string(H) + " 0 0 200 160 " +
            dir.write("layers.json", layers.dump()) + " " + groundPath));
        int differ = -1, compared = 0, alphaChanged = -1;
        verdict >> differ >> compared >> alphaChanged;
        EXPECT_EQ(differ, 0);
        EXPECT_GT(compared, W * H / 3);
        EXPECT_EQ(alphaChanged, 0);
    }
}

TEST_F(EnvironmentPicture, InactiveNodesAndMissedRectanglesDrawNothing) {
    const auto renderInto = [this](TvxPMEnvironmentGroup& Agroup, const TFloat2d& Amin,
                                   const TFloat2d& Amax) {
        TBitmapMemory picture = whitePicture(20, 20);
        const std::vector<uint8_t> before(picture.getData(), picture.getData() + 20 * 20 * 4);
        TvxPMEnvironmentGenerator generator(&m_scope.project());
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
    TvxPMEnvironmentGenerator generator(&m_scope.project());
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
    TvxPMEnvironmentGenerator generator(nullptr);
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

// A map of Ascale pixels per unit whose drawable area, at the margin, shows the local
// rectangle from Amin; its zero point is Azero and its coordinate system the local one.
class TLinearMap : public TPainterMapInterface {
public:
    TLinearMap(const TFloat2d& Azero, const TFloat2d& Amin, double Ascale, int32_t Awidth, int32_t Aheight,
               QPoint Amargin)
        : m_zero(Azero), m_min(Amin), m_scale(Ascale), m_width(Awidth), m_height(Aheight), m_margin(Amargin) {
    }

    int32_t getWidthWithoutMargins() const override { return m_width; }
    int32_t getHeightWithoutMargins() const override { return m_height; }
    QPoint getMarginLeftTop() const override { return m_margin; }
    TFloat2d getBoundMin() const override { return m_min; }
    TFloat2d getBoundMax() const override {
        return makeFloat2d(m_min.x + m_width / m_scale, m_min.y + m_height / m_scale);
    }
    bool isLocalRectVisible(const TFloat2d& Amin, const TFloat2d& Amax) const override {
        const TFloat2d bmax = getBoundMax();
        return !(Amax.x < m_min.x || Amin.x > bmax.x || Amax.y < m_min.y || Amin.y > bmax.y);
    }
    QPoint getPixel(const TFloat2d& Apos) const override {
        return QPoint(static_cast<int>(std::lround((Apos.x - m_min.x) * m_scale)),
                      static_cast<int>(std::lround(m_height - (Apos.y - m_min.y) * m_scale)));
    }
    TFloat2d makeLocal(const TFloat2d& Aglobal) const override {
        return makeFloat2d(Aglobal.x - m_zero.x, Aglobal.y - m_zero.y);
    }
    TFloat2d makeGlobal(const TFloat2d& Alocal) const override {
        return makeFloat2d(Alocal.x + m_zero.x, Alocal.y + m_zero.y);
    }
    TFloat2d makeLocalKS(const TFloat2d& Alocal) const override { return Alocal; }

private:
    TFloat2d m_zero, m_min;
    double m_scale;
    int32_t m_width, m_height;
    QPoint m_margin;
};

// A map layer: its three pictures and a white canvas picture with a margin of 3 pixels
// around the drawable area.
class EnvironmentMapLayer : public EnvironmentPicture {
protected:
    static constexpr int32_t MARGIN = 3;

    void paint(TvxPMEnvironmentGroup& Agroup, TLinearMap& Amap) {
        m_owner.m_map = &Amap;
        m_canvasImage = QImage(Amap.getWidthWithoutMargins() + 2 * MARGIN,
                               Amap.getHeightWithoutMargins() + 2 * MARGIN, QImage::Format_ARGB32);
        m_canvasImage.fill(Qt::white);
        QPainter painter(&m_canvasImage);
        TCanvas canvas(painter);
        TvxPMEnvironmentGeneratorPainter renderer(m_owner, canvas, Amap, &m_border, &m_fill, &m_line);
        renderer.render(Agroup);
    }
    // The drawable area's pixels: blue, green, red, alpha, top row first.
    std::string drawable(const TLinearMap& Amap) const {
        const QImage area =
            m_canvasImage.copy(MARGIN, MARGIN, Amap.getWidthWithoutMargins(), Amap.getHeightWithoutMargins());
        std::string bytes;
        for (int32_t y = 0; y < area.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(area.constScanLine(y)), size_t(area.width()) * 4);
        return bytes;
    }
    QRgb at(const TLinearMap& Amap, double Ax, double Ay) const {
        const QPoint pixel = Amap.getPixel(Amap.makeLocal(makeFloat2d(Ax, Ay))) + QPoint(MARGIN, MARGIN);
        return m_canvasImage.pixel(pixel);
    }

    TPainterLayerState m_owner;
    QImage m_border, m_fill, m_line, m_canvasImage;
};

// The map shows [0, 200] x [0, 160] at half a pixel per unit, from a zero point that is
// not the origin; the drawing equals gdal_rasterize's but for edge pixels, and a second map
// that sees only part of the group draws the cut polygons alike.
TEST_F(EnvironmentMapLayer, MatchesGdalRasterizeThroughALinearMap) {
    TvxPMEnvironmentGroup group;
    addHoledAndBand(group);
    TLinearMap map(makeFloat2d(1000, -500), makeFloat2d(-1000, 500), 0.5, 100, 80, QPoint(MARGIN, MARGIN));
    paint(group, map);
    const auto [differ, compared] = compareWithRasterize(drawable(map), 100, 80);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(compared, 100 * 80 / 2);
    // The margin stays as it was.
    EXPECT_EQ(m_canvasImage.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(m_canvasImage.pixel(MARGIN + 100 + 1, MARGIN + 40), qRgb(255, 255, 255));

    // Four pixels per unit over [70, 110] x [40, 60]: the hole's corner, the band, the square.
    TLinearMap detail(makeFloat2d(0, 0), makeFloat2d(70, 40), 4, 160, 80, QPoint(MARGIN, MARGIN));
    paint(group, detail);
    EXPECT_EQ(at(detail, 75, 55), qRgb(0, 0, 255));
    EXPECT_EQ(at(detail, 85, 55), qRgb(255, 255, 255));
    EXPECT_EQ(at(detail, 100, 45), qRgb(255, 0, 0));
    EXPECT_EQ(at(detail, 85, 45), qRgb(255, 0, 0));
}

TEST_F(EnvironmentMapLayer, SelectedEnvironmentAndPickedPolygonStandOut) {
    TvxPMEnvironmentGroup group;
    auto a = filledLeaf("A", BLUE);
    a->addRing(0, 0, 0, 40, 40);
    a->addRing(1, 60, 0, 100, 40);
    auto b = filledLeaf("B", BLUE);
    b->addRing(0, 0, 60, 40, 100);
    TvxPMEnvironmentInterface* first = group.getEnvironment(group.addEnvironment(std::move(a)));
    group.addEnvironment(std::move(b));
    TLinearMap map(makeFloat2d(0, 0), makeFloat2d(0, 0), 1, 100, 100, QPoint(MARGIN, MARGIN));

    m_owner.m_selected = first->getId();
    const TPainterPicked picked{first, 2};
    m_owner.m_picked = &picked;
    paint(group, map);
    EXPECT_EQ(at(map, 20, 20), qRgb(0xCC, 0x99, 0x00));
    EXPECT_EQ(at(map, 80, 20), qRgb(255, 0, 0));
    EXPECT_EQ(at(map, 20, 80), qRgb(0, 0, 255));

    // Picked in another environment: the selected one is marked whole.
    const TPainterPicked elsewhere{group.getEnvironment(2), 2};
    m_owner.m_picked = &elsewhere;
    paint(group, map);
    EXPECT_EQ(at(map, 80, 20), qRgb(0xCC, 0x99, 0x00));
    EXPECT_EQ(at(map, 20, 80), qRgb(0, 0, 255));
}

TEST_F(EnvironmentMapLayer, TransparencyBlendsAndHiddenEnvironmentsAreSkipped) {
    TvxPMEnvironmentGroup group;
    auto a = filledLeaf("A", RED);
    a->getProperties()->setValue(ENVPROP_FILLTRANSPARENCY, 128);
    a->addRing(0, 0, 0, 40, 40);
    // A band reaching a billion units beyond the map is cut to it; a leaf wholly beyond it
    // is skipped.
    auto band = filledLeaf("band", BLUE);
    band->addRing(0, -1e9, 45, 1e9, 1e9);
    auto beyond = filledLeaf("beyond", BLUE);
    beyond->addRing(0, 1e9, 1e9, 1e9 + 10, 1e9 + 10);
    group.addEnvironment(std::move(a));
    group.addEnvironment(std::move(band));
    group.addEnvironment(std::move(beyond));
    TLinearMap map(makeFloat2d(0, 0), makeFloat2d(0, 0), 1, 50, 50, QPoint(MARGIN, MARGIN));
    paint(group, map);
    // Red at 127/255 over white: green and blue 255 * 128/255.
    const QRgb blended = at(map, 20, 20);
    EXPECT_EQ(qRed(blended), 255);
    EXPECT_NEAR(qGreen(blended), 128, 1);
    EXPECT_NEAR(qBlue(blended), 128, 1);
    EXPECT_EQ(at(map, 20, 42), qRgb(255, 255, 255));
    for (const double x : {1.0, 25.0, 48.0})
        EXPECT_EQ(at(map, x, 48), qRgb(0, 0, 255)) << x;

    // A map without drawable pixels draws nothing at all.
    TLinearMap empty(makeFloat2d(0, 0), makeFloat2d(0, 0), 1, 0, 0, QPoint(MARGIN, MARGIN));
    paint(group, empty);
    EXPECT_EQ(m_canvasImage.pixel(MARGIN, MARGIN), qRgb(255, 255, 255));
}

} // namespace
} // namespace vx
