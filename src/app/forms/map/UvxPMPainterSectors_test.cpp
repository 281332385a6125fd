/*
 * Checks the project layers of the map by the pixels they leave in a real control. The fixture
 * builds a control over a small test project, lets the preview jobs end and grabs the picture; the
 * places to look at come from a separate calculation in numpy, so that an error in the map's own
 * conversion cannot hide itself. A second fixture starts with one rendered preview and then looks
 * at the stored sizes and ids instead of the screen, for the rules on keeping, freeing, capping
 * and cancelling. The thinning of points is tested as a bare function.
 */
#include "app/forms/map/UvxPMPainterSectors.h"

#include "GeoTestCatalogue.h"
#include "MapTestProject.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/forms/map/UvxPMPainterControl.h"
#include "pictures/UvxPMPicture.h"
#include "platform/UKeyState.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vx {
namespace {

TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// The control's fit of a rectangle (whole area shown, aspect kept, no margins) written once
// more in numpy: each row is the client size, the shown rectangle and a local point; the
// answer its pixel.
const char* const numpyFit = R"(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], ndmin=2)
W, H, x0, y0, x1, y1, px, py = d.T
lx = x1 - x0
ly = y1 - y0
a = np.maximum(lx / W, ly / H)
zx = x0 - (a * W - lx) / 2.0
zy = y0 - (a * H - ly) / 2.0
xx = a * W
yy = a * H
det = xx * yy
u = (yy / det) * (px - zx)
v = (xx / det) * (py - zy)
for x, y in zip(np.rint(u * W), H - np.rint(v * H)):
    print(int(x), int(y))
)";

// Pixels of local points on a W x H control showing Amin-Amax, from numpy.
std::vector<QPoint> numpyPixels(int32_t Awidth, int32_t Aheight, const TFloat2d& Amin, const TFloat2d& Amax,
                                const std::vector<TFloat2d>& Apoints) {
    // For example, 400 x 300 showing (0, 0) to (100, 100): the larger scale is 100 / 300, so 133.3
    // units fit across and the left edge lies at -16.7. The point (50, 50) is then half way both
    // ways, pixel (200, 150). Rows count down from the top, hence H minus the rounded height.
    test::TTempDir dir;
    std::ostringstream rows;
    // Seventeen significant digits bring a double back unchanged, so both sides compute from the
    // same numbers.
    rows.precision(17);
    for (const TFloat2d& p : Apoints)
        rows << Awidth << ' ' << Aheight << ' ' << Amin.x << ' ' << Amin.y << ' ' << Amax.x << ' ' << Amax.y
             << ' ' << p.x << ' ' << p.y << '\n';
    std::istringstream answer(test::runPython(numpyFit, {dir.write("points.txt", rows.str())}));
    std::vector<QPoint> pixels;
    int x = 0, y = 0;
    // Answers come in the order of the points, and callers index them that way; the count check
    // reports a script that printed too few.
    while (answer >> x >> y)
        pixels.emplace_back(x, y);
    EXPECT_EQ(pixels.size(), Apoints.size());
    return pixels;
}

// The colour expected on the sector frames. The tests compare it exactly, so nothing translucent
// may lie over a frame.
constexpr TColor FRAME = 16768460;
const TColor GRID = scaleColor(MAP_COLOR_DARKGREY, 115);

// A 400 x 300 project map over a project whose sectors the test adds; the engine runs, so
// that the previews can be rendered.
class ProjectLayers : public ::testing::Test {
protected:
    // The order of these members matters. The scope takes the address of the services above it,
    // and the control comes last so that it goes first: its sector layer waits for a running job
    // while the project and the engine still exist.
    test::TEngineLogScope m_engine;
    uitest::TLoggingUiServices m_services;
    uitest::TScopedUiServices m_scope{&m_services};
    test::TMapTestProject m_project;
    std::unique_ptr<TvxPMPainterControl> m_control;

    // Replaces any earlier control, and with it the view and the selection, while the project
    // keeps its content. Whatever a test sets on the control has to follow this call.
    void makeControl(uint32_t Aappearance = 0) {
        m_control = std::make_unique<TvxPMPainterControl>(nullptr, m_project.project.get());
        m_control->resize(400, 300);
        m_control->setAppearance(Aappearance);
    }
    TvxPMPainterSectors& sectorsLayer() { return *m_control->getPainter<TvxPMPainterSectors>(); }
    // The painted control once the preview jobs are done.
    QImage settled() {
        // Two grabs are needed: one made while a job still runs cannot hold the pixels that job
        // delivers, so the picture handed back is taken after the wait.
        uitest::grabbed(*m_control);
        EXPECT_TRUE(test::waitFor([&] { return !sectorsLayer().rendering(); }));
        return uitest::grabbed(*m_control);
    }
    TvxPMSectors& sectors() { return m_project.project->getSectors(); }
};

// Frames lie above every other layer: a selected picture over the first sector, its orange
// frame on the sector's and its tint over it, leaves the whole sector frame in its colour.
TEST_F(ProjectLayers, SectorFramesAndCellGridsLieWhereNumpyPutsThem) {
    m_project.addSector(1, 1, P(0, 0), P(120, 90), 4, 3);
    m_project.addSector(1, 2, P(120, 0), P(240, 90), 2, 2);
    // The two sectors share the edge at x = 120, so the right edge checked below is a frame line
    // of both.
    const struct {
        uint32_t appearance;
        bool covered;
    } cases[] = {{0u, false}, {MAP_APPEARANCE_CELLGRID, false}, {MAP_APPEARANCE_CELLGRID, true}};
    // The covered case has to stay last, because its picture remains in the project for whatever
    // would follow.
    for (const auto& [appearance, covered] : cases) {
        SCOPED_TRACE(covered ? "covered" : "plain");
        makeControl(appearance);
        if (covered) {
            auto cover = std::make_unique<test::TFramePicture>(P(0, 0), P(120, 90));
            // The id is read before the picture is moved into the project, after which the local
            // pointer is empty.
            m_control->setSelected(cover->getId());
            m_project.pictures().addPicture(std::move(cover));
        }
        // Clear of the control's own border.
        m_control->setRect(P(-20, -20), P(260, 110));
        const QImage image = settled();
        const std::vector<QPoint> px = numpyPixels(400, 300, P(-20, -20), P(260, 110), {P(0, 0), P(120, 90)});
        // With these numbers a scale of 0.7 units a pixel puts a at (29, 214) and b at (200, 86).
        // Pixel rows grow downwards, so a, the lower-left corner, has the larger y.
        const QPoint a = px[0], b = px[1];
        for (int y = b.y(); y <= a.y(); ++y) {
            ASSERT_EQ(uitest::pixel(image, a.x(), y), FRAME) << "left edge at " << y;
            ASSERT_EQ(uitest::pixel(image, b.x(), y), FRAME) << "right edge at " << y;
        }
        for (int x = a.x(); x <= b.x(); ++x) {
            ASSERT_EQ(uitest::pixel(image, x, a.y()), FRAME) << "bottom edge at " << x;
            ASSERT_EQ(uitest::pixel(image, x, b.y()), FRAME) << "top edge at " << x;
        }
        // Looks only to the left, where the project ends; to the right the second sector begins.
        EXPECT_NE(uitest::pixel(image, a.x() - 1, (a.y() + b.y()) / 2), FRAME) << "nothing outside";
        // Cells of 4 x 3: lines at the integer fractions of the frame, inside it.
        std::vector<int> columns, rows;
        // Integer division drops the fraction, as the expected lines do: from 29 over a width of
        // 171 the columns fall on 71, 114 and 157.
        for (int k = 1; k < 4; ++k)
            columns.push_back(a.x() + k * (b.x() - a.x()) / 4);
        // The height is negative here, and the division cuts towards zero: 214 - 42 = 172 and 214
        // - 85 = 129, the lower line first.
        for (int k = 1; k < 3; ++k)
            rows.push_back(a.y() + k * (b.y() - a.y()) / 3);
        // Scanning three pixels beside a line, here row 175 and column 74, crosses the lines of
        // the other direction without running along one of its own.
        const int row = rows[0] + 3, column = columns[0] + 3;
        std::vector<int> foundColumns, foundRows;
        for (int x = a.x() + 1; x < b.x(); ++x)
            if (uitest::pixel(image, x, row) == GRID)
                foundColumns.push_back(x);
        for (int y = b.y() + 1; y < a.y(); ++y)
            if (uitest::pixel(image, column, y) == GRID)
                foundRows.push_back(y);
        // The covered case ends with the frame checks, for the picture's tint changes the colour
        // of the cell lines beneath it.
        if (appearance == 0) {
            EXPECT_TRUE(foundColumns.empty() && foundRows.empty()) << "frames only";
        } else if (!covered) {
            EXPECT_EQ(foundColumns, columns) << "3 vertical lines";
            // The scan runs from top to bottom and so finds 129 before 172; the expected rows are
            // reversed to match.
            EXPECT_EQ(foundRows, std::vector<int>(rows.rbegin(), rows.rend())) << "2 horizontal lines";
        }
    }
}

// Red and blue swapped on the way from the preview to the screen would read as 0xFF0000 here.
TEST_F(ProjectLayers, PreviewsShowTheDefaultColourWithTheRightByteOrder) {
    // Red in the project's colour order (red in the low byte).
    m_project.project->setColdef(0x0000FF);
    // No picture lies over this sector, which leaves the default colour as the content of its
    // preview.
    m_project.addSector(1, 1, P(0, 0), P(100, 100));
    makeControl();
    const QImage image = settled();
    // The control's own fit adds a margin that this rectangle leaves out. The centre falls on
    // (200, 150) with or without it.
    const QPoint centre = numpyPixels(400, 300, P(0, 0), P(100, 100), {P(50, 50)})[0];
    EXPECT_EQ(uitest::pixel(image, centre.x(), centre.y()), TColor{0x0000FF});
}

TEST_F(ProjectLayers, ARedOverBlueOrthophotoShowsRedOnTopOfTheSector) {
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    // A Targa of 20 x 20 pixels, top row first, blue-green-red: the upper half red, the lower
    // half blue; one unit a pixel, its upper-left corner at (0, 20).
    std::string tga(18, '\0');
    // Image type 2 is uncompressed true colour. Width and height take two bytes each, low byte
    // first, so the untouched high bytes stay zero; 24 is the bits a pixel, and 0x20 says that the
    // first row is the top one.
    tga[2] = 2;
    tga[12] = 20;
    tga[14] = 20;
    tga[16] = 24;
    tga[17] = 0x20;
    // The explicit length of 3 keeps the zero bytes, at which a plain C string would end.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            tga += y < 10 ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\x00", 3);
    const std::string path = dir.write("ortho.tga", tga);
    // A world file names the centre of the upper-left pixel, half a unit inside the corner: (0.5,
    // 19.5) for a corner at (0, 20). The negative fourth line makes rows run south. It shares the
    // picture's base name and is written before the load.
    dir.write("ortho.tfw", "1\n0\n0\n-1\n0.5\n19.5\n");
    auto picture = std::make_unique<TvxPMPicture>();
    picture->load(path, "");
    ASSERT_TRUE(picture->hasData());
    m_project.pictures().addPicture(std::move(picture));
    m_project.addSector(1, 1, P(0, 0), P(20, 20));
    makeControl();
    const QImage image = settled();
    // Pixels (200, 75) and (200, 225), in the middle of each colour half. That leaves room for the
    // fit's margin, which these numbers ignore.
    const std::vector<QPoint> px = numpyPixels(400, 300, P(0, 0), P(20, 20), {P(10, 15), P(10, 5)});
    EXPECT_EQ(uitest::pixel(image, px[0].x(), px[0].y()), TColor{0x0000FF}) << "north is red";
    EXPECT_EQ(uitest::pixel(image, px[1].x(), px[1].y()), TColor{0xFF0000}) << "south is blue";
}

// Compares two grabs of the same view, one without any status and one with it, so that the blend
// is checked against what really lies below. Three states have a fill colour each; the fourth
// sector has status 3, for which no fill is expected.
TEST_F(ProjectLayers, GenerationStatusFillsTheSectorTranslucently) {
    const TColor fills[] = {170, 43520, 11184640};
    const int32_t states[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i)
        m_project.addSector(1, i + 1, P(i * 100.0, 0), P(i * 100.0 + 100, 100)).m_status = states[i];
    m_project.addSector(1, 4, P(300, 0), P(400, 100)).m_status = 3;
    makeControl();
    // The background is taken with every status at 0 and the previews finished. The states are set
    // again afterwards.
    const QImage plain = [&] {
        for (int i = 1; i <= 4; ++i)
            sectors().getSector(i)->m_status = 0;
        return settled();
    }();
    for (int i = 0; i < 3; ++i)
        sectors().getSector(i + 1)->m_status = states[i];
    sectors().getSector(4)->m_status = 3;
    m_control->update();
    const QImage filled = uitest::grabbed(*m_control);
    const std::vector<QPoint> centres =
        numpyPixels(400, 300, P(0, 0), P(400, 100), {P(50, 50), P(150, 50), P(250, 50), P(350, 50)});
    for (int i = 0; i < 3; ++i) {
        const QPoint c = centres[static_cast<size_t>(i)];
        const QColor below = plain.pixelColor(c), over = toQColor(fills[i]), seen = filled.pixelColor(c);
        // The fill weighs 80 of 255 and the ground the other 175: 170 over 100 gives (13600 +
        // 17500) / 255, about 122. The tolerance of 1.5 takes up the rounding to whole channel
        // values.
        const auto blend = [](int Aover, int Abelow) { return (Aover * 80 + Abelow * 175) / 255.0; };
        EXPECT_NEAR(seen.red(), blend(over.red(), below.red()), 1.5) << i;
        EXPECT_NEAR(seen.green(), blend(over.green(), below.green()), 1.5) << i;
        EXPECT_NEAR(seen.blue(), blend(over.blue(), below.blue()), 1.5) << i;
    }
    // Exact equality is possible here since nothing is blended over this sector.
    EXPECT_EQ(filled.pixelColor(centres[3]), plain.pixelColor(centres[3])) << "status 3 draws nothing";
}

TEST_F(ProjectLayers, PicturesAreFramedLastToFirstAndTheSelectedOneIsOrange) {
    m_project.addSector(1, 1, P(0, 0), P(200, 100));
    auto first = std::make_unique<test::TFramePicture>(P(20, 20), P(120, 80));
    auto second = std::make_unique<test::TFramePicture>(P(60, 10), P(180, 90));
    // Both ids are read now, since the pointers are empty once the pictures have moved into the
    // project.
    const TGUID firstId = first->getId();
    const TGUID secondId = second->getId();
    m_project.pictures().addPicture(std::move(first));
    m_project.pictures().addPicture(std::move(second));
    makeControl();
    m_control->setRect(P(0, 0), P(200, 100));
    const std::vector<QPoint> px =
        numpyPixels(400, 300, P(0, 0), P(200, 100), {P(20, 20), P(120, 80), P(60, 10), P(180, 90)});
    // Frames leave out the right and bottom edge of their pixel rectangle. The second
    // picture's left edge crosses the first one's bottom edge, where the first is on top.
    const QPoint crossing(px[2].x(), px[0].y() - 1);
    const QPoint firstLeft(px[0].x(), (px[0].y() + px[1].y()) / 2);
    const QPoint secondLeft(px[2].x(), (px[2].y() + px[3].y()) / 2);
    QImage image = settled();
    EXPECT_EQ(uitest::pixel(image, firstLeft.x(), firstLeft.y()), MAP_COLOR_LIGHTGREY);
    EXPECT_EQ(uitest::pixel(image, secondLeft.x(), secondLeft.y()), MAP_COLOR_LIGHTGREY);
    m_control->setSelected(secondId);
    image = uitest::grabbed(*m_control);
    EXPECT_EQ(uitest::pixel(image, secondLeft.x(), secondLeft.y()), MAP_COLOR_ORANGE) << "selected frame";
    // Both frames pass through this pixel. Grey here, with the second picture orange, shows that
    // the first one's frame was drawn later.
    EXPECT_EQ(uitest::pixel(image, crossing.x(), crossing.y()), MAP_COLOR_LIGHTGREY) << "the first on top";
    EXPECT_EQ(uitest::pixel(image, firstLeft.x(), firstLeft.y()), MAP_COLOR_LIGHTGREY)
        << "the other stays grey";
    // Orange has no blue, so its tint lifts red above blue in the selected picture's inside.
    const QColor seen = image.pixelColor((px[2].x() + px[3].x()) / 2, (px[2].y() + px[3].y()) / 2 + 3);
    EXPECT_GT(seen.red(), seen.blue() + 20) << "an orange tint over the selected picture";
    m_control->setSelected(firstId);
    image = uitest::grabbed(*m_control);
    EXPECT_EQ(uitest::pixel(image, firstLeft.x(), firstLeft.y()), MAP_COLOR_ORANGE);
    // The second's right edge lies outside the first's tinted rectangle.
    EXPECT_EQ(uitest::pixel(image, px[3].x() - 1, secondLeft.y()), MAP_COLOR_LIGHTGREY);
}

// The step is a power of two that doubles while the halved count still exceeds 1.5 points a pixel.
// Over 2000 pixels the limit is 3000: 3001 points give step 2, and 3000 stay at 1. Without any
// area the count has to reach 0: 5 goes to 2, 1 and 0, which makes step 8.
TEST(PainterVertices, ThinningHalvesUntilAboutOneAndAHalfPointsAPixel) {
    struct TCase {
        int64_t count, area, step;
    } const cases[] = {
        {10000, 2000, 4}, // 10000 -> 5000 -> 2500, below 3000
        {1, 2000, 1},     // one point is drawn
        {1, 0, 2},        // no visible area: only the first point
        {3000, 2000, 1},  // exactly 1.5 a pixel
        {3001, 2000, 2},
        {2147483647, 0, int64_t{1} << 31}, // ends, without overflow
        {5, -40, 8},                       // a frame that only touches the clip counts as none
        {2147483647, int64_t{1} << 40, 1}, // large areas do not overflow either
    };
    for (const TCase& c : cases)
        EXPECT_EQ(thinningStep(c.count, c.area), c.step) << c.count << " over " << c.area;
}

// Eleven points climb from height 0 to 100 in equal steps. They are far too few for the visible
// area to be thinned, so every one must appear, first in grey and then, with their source
// selected, in shades of orange.
TEST_F(ProjectLayers, HeightPointsAreShadedByHeightAndThinned) {
    m_project.addSector(1, 1, P(0, 0), P(100, 100));
    std::vector<TFloat3d> points;
    // At three pixels a unit, neighbours lie 27 pixels apart across and 18 up, so their small
    // squares cannot overlap.
    for (int i = 0; i < 11; ++i)
        points.push_back(makeFloat3d(5 + 9.0 * i, 20 + 6.0 * i, 10.0 * i));
    const TGUID id = [&] {
        auto source = std::make_unique<test::TPointSource>(points);
        const TGUID sid = source->getId();
        // The list is changed under its write lock, which ends with this lambda, before the
        // control paints and reads the list under a read lock.
        TWriteGuard guard(m_project.project->getVertices());
        m_project.project->getVertices().addVertex(std::move(source));
        return sid;
    }();
    makeControl(MAP_APPEARANCE_VERTICES);
    m_control->setRect(P(0, 0), P(100, 100));
    std::vector<TFloat2d> locals;
    for (const TFloat3d& p : points)
        locals.push_back(P(p.x, p.y));
    const std::vector<QPoint> px = numpyPixels(400, 300, P(0, 0), P(100, 100), locals);
    for (const TGUID& selected : {GUID_NULL, id}) {
        m_control->setSelected(selected);
        const QImage image = settled();
        const TColor base = selected == id ? MAP_COLOR_ORANGE : MAP_COLOR_LIGHTGREY;
        for (size_t i = 0; i < points.size(); ++i) {
            // Heights from 0 to 100 map to a brightness of 10 to 100, so the lowest point is still
            // visible: height 50, i = 5, gives 55.
            const TColor expected = scaleColor(base, static_cast<int32_t>(std::lround(i * 9.0 + 10)));
            // A point covers two by two pixels, with the computed pixel at the upper left.
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                EXPECT_EQ(uitest::pixel(image, px[i].x() + d.x(), px[i].y() + d.y()), expected)
                    << "point " << i;
        }
    }
    m_control->setAppearance(0);
    const QImage hidden = uitest::grabbed(*m_control);
    EXPECT_NE(uitest::pixel(hidden, px[10].x(), px[10].y()), MAP_COLOR_LIGHTGREY) << "points need bit 4";
}

TEST_F(ProjectLayers, OutlineAreasDrawTheirLinesAndOtherAreasTheirExtent) {
    m_project.addSector(1, 1, P(0, 0), P(200, 100));
    auto outlines = std::make_unique<test::TOutlinesArea>(P(100, 50));
    // Outline points are offsets from the area's position: (-80, -40) from (100, 50) lands on (20,
    // 10), the first point looked up below.
    outlines->addOutline({P(-80, -40), P(-20, -40), P(-20, 30)});
    auto rectangle = std::make_unique<TvxPMAreaRectangle>("box");
    rectangle->setGmin(P(130, 20));
    rectangle->setGmax(P(180, 70));
    const TGUID boxId = rectangle->getId();
    {
        // The write lock lives only in this block, so that it is free again when the control reads
        // the areas.
        TWriteGuard guard(m_project.project->getAreas());
        m_project.project->getAreas().addArea(std::move(outlines));
        m_project.project->getAreas().addArea(std::move(rectangle));
    }
    makeControl();
    m_control->setRect(P(0, 0), P(200, 100));
    const std::vector<QPoint> px = numpyPixels(400, 300, P(0, 0), P(200, 100),
                                               {P(20, 10), P(80, 10), P(80, 80), P(130, 20), P(180, 70)});
    QImage image = settled();
    EXPECT_EQ(uitest::pixel(image, (px[0].x() + px[1].x()) / 2, px[0].y()), MAP_COLOR_LIGHTGREY)
        << "first leg";
    EXPECT_EQ(uitest::pixel(image, px[1].x(), (px[1].y() + px[2].y()) / 2), MAP_COLOR_LIGHTGREY)
        << "second leg";
    int32_t closing = 0;
    // Five samples from 0.3 to 0.7 along the straight way from the last point back to the first,
    // clear of both ends where the real legs meet it. The bound of 0.75 keeps rounding in t from
    // deciding about the last sample.
    for (double t = 0.3; t < 0.75; t += 0.1)
        closing +=
            uitest::pixel(image, static_cast<int>(std::lround(px[0].x() + t * (px[2].x() - px[0].x()))),
                          static_cast<int>(std::lround(px[0].y() + t * (px[2].y() - px[0].y())))) ==
            MAP_COLOR_LIGHTGREY;
    EXPECT_EQ(closing, 0) << "the line is not closed";
    EXPECT_EQ(uitest::pixel(image, px[3].x(), (px[3].y() + px[4].y()) / 2), MAP_COLOR_LIGHTGREY) << "extent";
    m_control->setSelected(boxId);
    image = uitest::grabbed(*m_control);
    EXPECT_EQ(uitest::pixel(image, px[3].x(), (px[3].y() + px[4].y()) / 2), MAP_COLOR_ORANGE);
}

// --- previews ---------------------------------------------------------------------------

class ProjectPreviews : public ProjectLayers {
protected:
    // One sector of 100 x 100 under a picture of 4000 x 4000 pixels, shown on 400 x 300.
    void SetUp() override {
        // The picture has 40 pixels a unit while the view shows about three, so its detail is well
        // above what the screen asks for.
        m_project.addSector(1, 1, P(0, 0), P(100, 100));
        m_project.pictures().addPicture(
            std::make_unique<test::TFramePicture>(P(0, 0), P(100, 100), 4000, 4000));
        makeControl();
        // Renders the first preview, so that each test begins with a stored one.
        settled();
    }
    // Read anew on each call, since the id changes with the view; 0 means that the sector has no
    // preview.
    int32_t previewId(int32_t Asector = 1) { return sectors().getSector(Asector)->m_previewId; }
    TPainterPreviewResolution stored(int32_t Asector = 1) {
        return sectors().getPreviews().getResolutionId(previewId(Asector), true);
    }
    // Puts blank pixels of a chosen size under the first sector's existing id, as if an earlier
    // view had left them. The width is widened before multiplying, so that the byte count is
    // computed in size_t.
    void setStored(int32_t Awidth, int32_t Aheight) {
        const size_t bytes = static_cast<size_t>(Awidth) * Aheight * 4;
        sectors().getPreviews().update(previewId(), std::make_unique<uint8_t[]>(bytes), {Awidth, Aheight});
    }
    // Plans the previews for the current view without painting, then waits for the job. A failed
    // wait leaves only this function, and the calling test goes on.
    void refresh() {
        m_control->updateview();
        ASSERT_TRUE(test::waitFor([&] { return !sectorsLayer().rendering(); }));
    }
};

TEST_F(ProjectPreviews, ASectorGetsAPreviewOfItsSizeOnScreen) {
    ASSERT_GT(previewId(), 0);
    // The map fits the sector with its margin around it.
    const double margin = MAP_FIT_MARGIN * 100;
    const std::vector<QPoint> px =
        numpyPixels(400, 300, P(-margin, -margin), P(100 + margin, 100 + margin), {P(0, 0), P(100, 100)});
    EXPECT_TRUE(sectors().getPreviews().hasValidPreviewId(previewId()));
    // Each edge is rounded to a pixel by itself, so a side may differ by one.
    EXPECT_NEAR(stored().width, px[1].x() - px[0].x(), 1);
    EXPECT_NEAR(stored().height, px[0].y() - px[1].y(), 1);
}

TEST_F(ProjectPreviews, PreviewsWithinThreeQuartersAndTwiceTheNeededSizeAreKept) {
    // The needed size is taken once, before any case overwrites the store; the view does not
    // change, so it holds for the whole loop.
    const TPainterPreviewResolution needed = stored();
    struct TCase {
        int percent;
        bool kept;
    } const cases[] = {{80, true}, {75, true}, {70, false}, {200, true}, {210, false}};
    for (const TCase& c : cases) {
        const int32_t w = needed.width * c.percent / 100, h = needed.height * c.percent / 100;
        setStored(w, h);
        const int32_t id = previewId();
        refresh();
        // The id survives in both outcomes: a new rendering goes into the entry the sector already
        // has.
        EXPECT_EQ(previewId(), id) << c.percent;
        EXPECT_EQ(stored().width, c.kept ? w : needed.width) << c.percent << "%";
        EXPECT_EQ(stored().height, c.kept ? h : needed.height) << c.percent << "%";
    }
}

TEST_F(ProjectPreviews, PreviewsAreCappedAt8192Pixels) {
    // A long thin sector, zoomed in so that it is far wider than 8192 pixels on screen, under a
    // picture finer than that.
    m_project.addSector(2, 1, P(0, 200), P(1000, 201));
    m_project.pictures().addPicture(
        std::make_unique<test::TFramePicture>(P(0, 200), P(1000, 201), 20000, 20));
    // Forty units across 400 pixels make ten pixels a unit, so the sector of 1000 units would need
    // 10000 pixels. The picture offers twenty a unit, which leaves the cap as the limit.
    m_control->setRect(P(0, 190), P(40, 210));
    refresh();
    EXPECT_EQ(stored(2).width, PAINTER_PREVIEW_MAX_SIDE);
    EXPECT_GT(stored(2).height, 0);
}

TEST_F(ProjectPreviews, PreviewsBeyondTwiceTheViewAreFreed) {
    m_project.addSector(1, 2, P(100, 0), P(200, 100));
    m_control->setRect(P(0, 0), P(200, 100));
    refresh();
    // The ids are noted before the view moves, because a freed sector forgets its own and the
    // store must still be asked for the old one.
    const int32_t nearId = previewId(1), farId = previewId(2);
    ASSERT_GT(farId, 0);
    // Shown: x from -166.7 to -33.3; with half the view on each side up to 33.3, which the
    // first sector reaches and the second does not.
    m_control->setRect(P(-150, 0), P(-50, 100));
    refresh();
    // Freeing has two sides, checked in turn: the sector's id goes back to 0 and the store drops
    // the entry.
    EXPECT_EQ(previewId(2), 0) << "far outside";
    EXPECT_FALSE(sectors().getPreviews().contains(farId));
    EXPECT_EQ(previewId(1), nearId) << "within half a view it stays";
    EXPECT_TRUE(sectors().getPreviews().contains(nearId));
}

TEST_F(ProjectPreviews, HeldEscapeLeavesTheRemainingSectorsWithoutPixelsAndWarnsOnce) {
    // 8 x 5 sectors of 200 x 200 pixels each, the first one rendered already.
    for (int i = 2; i <= 40; ++i)
        m_project.addSector((i - 1) / 8 + 1, (i - 1) % 8 + 1, P((i - 1) % 8 * 100.0, (i - 1) / 8 * 100.0),
                            P((i - 1) % 8 * 100.0 + 100, (i - 1) / 8 * 100.0 + 100));
    m_project.pictures().addPicture(
        std::make_unique<test::TFramePicture>(P(0, 0), P(800, 500), 80000, 50000));
    TKeyStateFlags keys;
    keys.setEscapeDown(true);
    keys.setProgramWindowActive(true);
    // The flags live on this stack frame, so the pointer is taken back below before the test ends.
    // A failed assertion in refresh() does not skip that, since it returns from refresh() alone.
    setKeyState(&keys);
    m_control->resize(1600, 1000);
    m_control->setRect(P(0, 0), P(800, 500));
    refresh();
    setKeyState(nullptr);
    int32_t valid = 0;
    for (int i = 1; i <= 40; ++i)
        valid += sectors().getPreviews().hasValidPreviewId(previewId(i)) ? 1 : 0;
    // How many sectors are done before the job stops is left open; the test asks only that some
    // stay empty, the last one among them.
    EXPECT_LT(valid, 40);
    EXPECT_FALSE(sectors().getPreviews().hasValidPreviewId(previewId(40))) << "the last one got no pixels";
    EXPECT_GT(previewId(40), 0) << "but its entry, for the size it needs";
    // Counts the lines with exactly this text: one cancelled job gives one warning, however many
    // sectors it left out.
    int32_t warnings = 0;
    for (const auto& line : m_services.log.lines)
        warnings += line.second == resourceText(TEXT_MAP_PREVIEWS_CANCELLED) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace vx
