/*
 * Drives the map control through mouse and key events and checks what reaches the host's
 * callbacks, the status bar and the project file. The fixture lays two sectors side by side, puts
 * a snapping layer on top and lets preview rendering finish before a test body starts. A click
 * then travels as move, press and release through Qt's event delivery, while fitting, modes and
 * stored views are set by direct calls. Pixels are turned into coordinates with the control's own
 * map, so most expectations hold whatever scale the fit has chosen.
 */
#include "app/forms/map/UvxPMPainterControl.h"

#include "MapTestProject.h"
#include "PainterLayerTestSupport.h"
#include "ProjectTestSupport.h"
#include "RecordingTexts.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/forms/map/UvxPMPainterBuildings.h"
#include "app/forms/map/UvxPMPainterEnvironments.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/map/UvxPMPainterTrees.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UStringResource.h"
#include "resources/UTextNumbers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <limits>
#include <typeinfo>
#include <vector>

namespace vx {
namespace {

TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// A snapping layer at (50.123, 40.456), id 17, that picks anything.
class TSnapLayer : public test::TSnapLayer {
public:
    // Counts the calls of pick, so that a test can show that a click in a construction mode asks
    // no layer at all.
    int32_t picks = 0;

    TSnapLayer() {
        // A snapped click has to hand back exactly these two values, not the coordinates of the
        // pixel that was clicked.
        point = P(50.123, 40.456);
        id = 17;
    }
    // Accepts any position, so a click that does ask the layers is sure to find an object.
    bool pick(int32_t, int32_t, TPainterPickingData& Adata) override {
        ++picks;
        Adata.obj = &list;
        return true;
    }
};

// The numbered texts with their parameters joined by "|", as the status bar receives them.
class TJoiningTexts : public test::TRecordingTexts {
public:
    // The id comes first: id 7 with "a" and "b" gives "7|a|b". Number and order of the parameters
    // can thus be checked without knowing the wording of the text.
    std::string getStringParameter(int32_t Aid, const std::vector<std::string>& Aargs) override {
        std::string text = std::to_string(Aid);
        for (const std::string& arg : Aargs)
            text += "|" + arg;
        return text;
    }
};

// A 200 x 100 project map over two sectors side by side, (0, 0)-(100, 100) and
// (100, 0)-(200, 100): one unit a pixel.
class ProjectControl : public ::testing::Test {
protected:
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The control therefore goes before the project it points to, and before the status
    // and services it reports to.
    test::TEngineLogScope m_engine;
    uitest::TLoggingUiServices m_services;
    uitest::TScopedUiServices m_scope{&m_services};
    test::TMapTestProject m_project{makeFloat3d(1000, 2000, 0)};
    test::TRecordingStatus m_status;
    TvxPMPainterControl m_control{nullptr, m_project.project.get()};
    // Not owned: the control holds the layer once addPainter has taken it, and this pointer stays
    // good as long as the control lives.
    TSnapLayer* m_snap = nullptr;
    int32_t m_points = 0, m_finishes = 0, m_aborts = 0, m_picks = 0;
    // Taken inside the finish callback, because the control drops its points once the callback has
    // returned.
    size_t m_finishedWith = 0;

    ProjectControl() {
        // 4 x 2 cells and 400 x 512 pixels over 100 x 100 units; the sector text below is worked
        // out from these numbers.
        m_project.addSector(1, 1, P(0, 0), P(100, 100), 4, 2, 400, 512);
        m_project.addSector(1, 2, P(100, 0), P(200, 100), 2, 2, 512, 512);
        m_control.resize(200, 100);
        // Right clicks count only on a control that is shown.
        m_control.show();
        auto snap = std::make_unique<TSnapLayer>();
        m_snap = snap.get();
        m_control.addPainter(std::move(snap));
        m_control.onCnstrctnPoint = [this](TvxPMPainterControl*) { ++m_points; };
        m_control.onCnstrctnFinish = [this](TvxPMPainterControl* Acontrol) {
            ++m_finishes;
            m_finishedWith = Acontrol->cnstrctdatas().size();
        };
        m_control.onCnstrctnAbort = [this](TvxPMPainterControl*) { ++m_aborts; };
        m_control.onPick = [this](TPainterControl*) { ++m_picks; };
        // Painting may start the job that renders previews in the background. Waiting for its end
        // keeps it from running on into the test body.
        uitest::grabbed(m_control);
        EXPECT_TRUE(test::waitFor([&] { return !m_control.getPainter<TvxPMPainterSectors>()->rendering(); }));
    }

    // Qt's held buttons describe the state after the event, so a release reports none although it
    // still names the button that caused it.
    void send(QEvent::Type Atype, QPoint Aat, Qt::MouseButton Abutton) {
        const Qt::MouseButtons held =
            Atype == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Abutton);
        QMouseEvent event(Atype, QPointF(Aat), QPointF(m_control.mapToGlobal(Aat)), Abutton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&m_control, &event);
    }
    void move(QPoint Aat) { send(QEvent::MouseMove, Aat, Qt::NoButton); }
    // The move comes first, so that the control knows the position under the mouse before the
    // button goes down.
    void click(QPoint Aat, Qt::MouseButton Abutton = Qt::LeftButton) {
        move(Aat);
        send(QEvent::MouseButtonPress, Aat, Abutton);
        send(QEvent::MouseButtonRelease, Aat, Abutton);
    }
    void escape() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&m_control, &key);
    }
};

TEST_F(ProjectControl, LayersDrawPickAndSnapInTheProjectsOrder) {
    // Later layers draw on top and are asked later: land use under the points and areas,
    // trees and buildings over them, and the sector frames over everything.
    const std::vector<const std::type_info*> expected = {
        &typeid(TvxPMPainterSectors),   &typeid(TvxPMPainterPictures),    &typeid(TvxPMPainterEnvironments),
        &typeid(TvxPMPainterVertices),  &typeid(TvxPMPainterAreas),       &typeid(TvxPMPainterTrees),
        &typeid(TvxPMPainterBuildings), &typeid(TvxPMPainterSectorFrames)};
    // At least as many, not exactly as many, since the fixture has added its snapping layer to the
    // control's own. The assertion also keeps the loop from asking for a layer that does not
    // exist.
    ASSERT_GE(m_control.getPainterCount(), static_cast<int32_t>(expected.size()));
    // The layers count from 1, the vector from 0. Applied to an object, typeid gives its actual
    // class, so a layer of a derived class would not pass for its base.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(typeid(*m_control.getPainterAt(static_cast<int32_t>(i + 1))), *expected[i]) << i + 1;
}

TEST_F(ProjectControl, TheViewFitsTheSectorsAroundTheProjectZero) {
    TFloat2d min, max, zero;
    bool autozoom = false;
    m_control.getOrthoKS(min, max, zero, autozoom);
    // The sectors from (0, 0) to (200, 100) with 3 % of the larger side around them.
    EXPECT_TRUE(min.isEqual(P(-6, -6)) && max.isEqual(P(206, 106))) << min.x << "," << min.y;
    // The larger side is 200 units and 3 % of it is 6, which is added on all four sides: -6 to 206
    // across and -6 to 106 up.
    EXPECT_TRUE(zero.isEqual(P(1000, 2000)));
    EXPECT_TRUE(autozoom) << "the view goes on following the sectors";
    int32_t views = 0;
    m_control.onNewView = [&](TPainterControl*) { ++views; };
    m_control.autozoom();
    EXPECT_EQ(views, 0) << "nothing changed, nothing updated";
    EXPECT_TRUE(m_control.maporigin().autozoom);
    // The third sector makes the extent 200 x 200. The larger side and so the margin stay as they
    // were, and just the upper bound moves, from 106 to 206.
    m_project.addSector(2, 1, P(0, 100), P(100, 200));
    m_control.autozoom();
    EXPECT_EQ(views, 1);
    m_control.getOrthoKS(min, max, zero, autozoom);
    EXPECT_TRUE(min.isEqual(P(-6, -6)) && max.isEqual(P(206, 206)));
    EXPECT_TRUE(autozoom);
}

TEST_F(ProjectControl, EscapeDropsThePointsFirstThenAsksToLeaveTheMode) {
    m_control.setConstructmode(CNSTR_POLYGON);
    click(QPoint(10, 10));
    click(QPoint(30, 10));
    EXPECT_EQ(m_points, 2);
    // With points collected, Escape empties the list and leaves mode and host alone. The second
    // Escape finds the list empty and calls the host, which has to end the mode itself, as the
    // test does with CNSTR_NONE.
    escape();
    EXPECT_TRUE(m_control.cnstrctdatas().empty());
    EXPECT_EQ(m_control.cnstrmode(), CNSTR_POLYGON);
    EXPECT_EQ(m_aborts, 0);
    escape();
    EXPECT_EQ(m_aborts, 1);
    m_control.setConstructmode(CNSTR_NONE);
    escape();
    EXPECT_EQ(m_aborts, 1) << "no mode, nothing to leave";
}

TEST_F(ProjectControl, ARightClickFinishesLinesOfTwoAndPolygonsOfThreePoints) {
    struct TCase {
        int32_t mode, needed;
    } const cases[] = {{CNSTR_LINE, 2}, {CNSTR_POLYGON, 3}};
    for (const TCase& c : cases) {
        m_control.setConstructmode(c.mode);
        m_finishes = 0;
        // A right click with too few points must neither finish nor drop what is there, or the
        // count would not reach the needed number. For a polygon the rounds hold 1, 2 and 3
        // points, and the third one finishes. The points lie on one line, so their number decides
        // and not their shape.
        for (int32_t n = 1; n <= c.needed; ++n) {
            click(QPoint(10 * n, 20));
            click(QPoint(150, 50), Qt::RightButton);
            EXPECT_EQ(m_finishes, n == c.needed ? 1 : 0) << "mode " << c.mode << ", " << n << " points";
        }
        // The right click itself adds no point: its position (150, 50) would otherwise make the
        // count one too high.
        EXPECT_EQ(m_finishedWith, static_cast<size_t>(c.needed)) << "the finish sees the points";
        EXPECT_TRUE(m_control.cnstrctdatas().empty()) << "which are gone afterwards";
        EXPECT_EQ(m_control.cnstrmode(), c.mode) << "the mode stays";
    }
}

TEST_F(ProjectControl, PointsFinishOnTheFirstClickRectanglesOnTheSecond) {
    m_control.setConstructmode(CNSTR_POINT);
    click(QPoint(10, 10));
    EXPECT_EQ(m_finishes, 1);
    EXPECT_EQ(m_finishedWith, 1u);
    m_control.setConstructmode(CNSTR_RECTANGLE);
    // The first corner leaves the finish count at the 1 that the point mode brought; the opposite
    // corner raises it to 2.
    click(QPoint(10, 10));
    EXPECT_EQ(m_finishes, 1);
    click(QPoint(60, 40));
    EXPECT_EQ(m_finishes, 2);
    EXPECT_EQ(m_finishedWith, 2u);
    EXPECT_TRUE(m_control.cnstrctdatas().empty());
}

TEST_F(ProjectControl, InAModeNeitherButtonPansNorPicks) {
    m_control.setConstructmode(CNSTR_LINE);
    const TFloat2d before = m_control.maporigin().mapzero;
    // Each button is pressed, dragged 40 pixels across and 20 down, and released. Without a mode
    // such a drag is a candidate for panning, so the map's zero must be the same afterwards.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        move(QPoint(50, 50));
        send(QEvent::MouseButtonPress, QPoint(50, 50), button);
        move(QPoint(70, 60));
        move(QPoint(90, 70));
        send(QEvent::MouseButtonRelease, QPoint(90, 70), button);
    }
    EXPECT_TRUE(m_control.maporigin().mapzero.isEqual(before));
    EXPECT_EQ(m_snap->picks, 0);
    EXPECT_EQ(m_picks, 0);
    m_control.setConstructmode(CNSTR_NONE);
    click(QPoint(20, 20));
    EXPECT_EQ(m_picks, 1) << "without a mode the click picks";
}

TEST_F(ProjectControl, ASnappedClickKeepsThePointsCoordinatesAndId) {
    m_control.setConstructmode(CNSTR_LINE);
    const QPoint at = m_control.map().getPixelLocal(m_snap->point);
    // 3 pixels right and 3 up still snaps although the straight distance is about 4.2, while 4
    // pixels to the side alone does not. The reach is thus counted along each axis.
    click(at + QPoint(3, -3));
    ASSERT_EQ(m_control.cnstrctdatas().size(), 1u);
    // Not to be used after the next click: adding a point may move the vector's storage and leave
    // this reference dangling.
    const TvxPMPainterCnstrctData& snapped = m_control.cnstrctdatas()[0];
    EXPECT_EQ(snapped.point.x, m_snap->point.x);
    EXPECT_EQ(snapped.point.y, m_snap->point.y);
    EXPECT_EQ(snapped.point.z, 0.0);
    EXPECT_EQ(snapped.source.obj, &m_snap->list);
    EXPECT_EQ(snapped.source.index, 17);
    click(at + QPoint(4, 0));
    const TvxPMPainterCnstrctData& free = m_control.cnstrctdatas()[1];
    const TFloat2d under = m_control.map().getCoordLocal(at + QPoint(4, 0));
    EXPECT_EQ(free.point.x, under.x) << "4 pixels off: not snapped";
    EXPECT_EQ(free.source.obj, nullptr);
    EXPECT_EQ(free.source.index, 0);
}

TEST_F(ProjectControl, TheCursorWritesItsGlobalPositionWithTwoDecimals) {
    move(QPoint(50, 50));
    // The expected text is computed from the same pixel by the map, so the test fixes the format
    // and the choice of global coordinates, not the scale.
    const TFloat2d global = m_control.map().getCoordGlobal(50, 50);
    char expected[64];
    std::snprintf(expected, sizeof expected, "( %.2f, %.2f )", global.x, global.y);
    EXPECT_EQ(m_status.texts[1], expected);
}

TEST_F(ProjectControl, TheSectorTextGivesSixteenValuesAndSharedEdgesTheLowerIndex) {
    TJoiningTexts texts;
    TStringResourceInterface* before = application().stringResource;
    // The joining texts live on this function's stack. The former resource is put back before the
    // first assertion, because a failing ASSERT returns at once and would leave the application
    // with a dangling pointer.
    application().stringResource = &texts;
    m_control.setAppearance(MAP_APPEARANCE_SECTORINFO);
    // The sectors edge to edge, so that a pixel lies on the shared edge.
    m_control.setRect(P(0, 0), P(200, 100));
    move(QPoint(100, 50)); // on the shared edge
    application().stringResource = before;
    auto* info = m_control.getPainterInteractive<TvxPMPainterInteractiveSectors>();
    ASSERT_TRUE(info->valid());
    EXPECT_EQ(info->sectorind(), 1);
    // The values follow from sector 1: 100 units over 4 cells are 25.00 and over 2 cells 50.00;
    // 100 units over 400 pixels are 0.2500 and over 512 pixels 0.1953. The last four are its
    // corners moved by the project zero (1000, 2000).
    EXPECT_EQ(m_status.texts[2], std::to_string(TEXT_MAP_SECTOR_INFO) +
                                     "|1|1|100.00|100.00|4|25.00|2|50.00|400|512|0.2500|0.1953"
                                     "|1000.00|2000.00|1100.00|2100.00");
    move(QPoint(150, 50));
    EXPECT_EQ(info->sectorind(), 2);
    m_control.setAppearance(0);
    // The mouse stays on the same pixel, so it is the changed appearance and not a new position
    // that must clear the highlight and the text.
    move(QPoint(150, 50));
    EXPECT_FALSE(info->valid());
    EXPECT_EQ(m_status.texts[2], "") << "switching the bit off clears the entry";
}

TEST_F(ProjectControl, TheSectorsKeepTheMapsViewInTheProjectFile) {
    test::TTempDir dir;
    const std::string stream = dir.file("p.vxpm.stream");
    m_control.setOrthoKS(P(10, 20), P(110, 70), P(1000, 2000), false);
    TXMLTag saved("sectors");
    {
        TWriteGuard guard(m_project.project->getSectors());
        m_project.project->getSectors().save(saved, stream);
    }
    const TXMLTag* previews = saved.findChild("previews");
    ASSERT_NE(previews, nullptr);
    // The defaults of -1, and of true for autozoom, differ from the expected values, so a missing
    // parameter fails the test instead of passing unnoticed.
    EXPECT_EQ(previews->getParamFloat("minx", -1), 10);
    EXPECT_EQ(previews->getParamFloat("maxy", -1), 70);
    EXPECT_EQ(previews->getParamFloat("zeroy", -1), 2000);
    EXPECT_FALSE(previews->getParamBool("autozoom", true));
    // The map is moved elsewhere before loading, so that finding the stored rectangle again can
    // come from the file alone.
    m_control.setOrthoKS(P(0, 0), P(50, 50), P(1000, 2000), true);
    m_project.project->getSectors().load(saved, stream);
    TFloat2d min, max, zero;
    bool autozoom = true;
    // Loading tells the map nothing: the map asks for the stored view once the project is in.
    m_control.getOrthoKS(min, max, zero, autozoom);
    EXPECT_FALSE(min.isEqual(P(10, 20)) && max.isEqual(P(110, 70)));
    m_control.showStoredView();
    m_control.getOrthoKS(min, max, zero, autozoom);
    EXPECT_TRUE(min.isEqual(P(10, 20)) && max.isEqual(P(110, 70)));
    EXPECT_FALSE(autozoom);
    // A view that is not finite is refused, and the map keeps its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TvxPMSectorsMapView* mapView = getSectorsMapView();
    ASSERT_EQ(mapView, &m_control);
    // One NaN in the minimum and one infinity in the maximum. The view is refused as a whole: the
    // valid zero and the autozoom flag that come with it are not taken over either, so autozoom
    // stays false.
    m_control.setOrthoKS(P(nan, 0), P(std::numeric_limits<double>::infinity(), 1), P(1000, 2000), true);
    m_control.getOrthoKS(min, max, zero, autozoom);
    EXPECT_TRUE(min.isEqual(P(10, 20)) && max.isEqual(P(110, 70)));
    EXPECT_FALSE(autozoom);
    EXPECT_TRUE(m_control.map().valid());
}

} // namespace
} // namespace vx
