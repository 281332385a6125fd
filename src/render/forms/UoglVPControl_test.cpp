#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeViewportTools.h"
#include "RecordingOglCulling.h"
#include "RecordingOglEngine.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "platform/USettingsStore.h"
#include "render/UoglMeasurement.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglScene.h"
#include "render/UvreEngine.h"
#include "render/forms/UoglObjChoicePreview.h"
#include "render/forms/UoglVPControl.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"
#include "ui/UPalette.h"
#include "ui/canvas/UCanvas.h"
#include "ui/paramview/UDragObject.h"
#include "ui/trees/USceneView.h"

namespace vx {
namespace {

// A camera that writes down every input it is given.
class TInputCamera : public test::TRecordingCamera {
public:
    explicit TInputCamera(std::vector<std::string>& Alog) : m_log(Alog) {}
    void zoom(double Adelta, const TPoint& Acenter, int32_t, int32_t, TShiftState Ashift) override {
        note("zoom " + num(Adelta) + " at " + num(Acenter.x) + "," + num(Acenter.y), Ashift);
    }
    void pan(double Adx, double Ady, double Adz, TShiftState Ashift, int32_t, int32_t) override {
        note("pan " + num(Adx) + "," + num(Ady) + "," + num(Adz), Ashift);
    }
    void orbit(double Adx, double Ady, TShiftState Ashift, int32_t, int32_t) override {
        note("orbit " + num(Adx) + "," + num(Ady), Ashift);
    }
    bool keypressed(uint16_t Akey, TShiftState) override {
        m_log.push_back("key " + num(Akey));
        return Akey == 38;
    }
    void updateAspect(double Aaspect) override { m_log.push_back("aspect " + std::to_string(Aaspect)); }

private:
    static std::string num(double Av) { return std::to_string(static_cast<int>(Av)); }
    void note(std::string Awhat, TShiftState Ashift) {
        for (auto [bit, name] :
             {std::pair{ssShift, " shift"}, {ssAlt, " alt"}, {ssLeft, " left"}, {ssRight, " right"}})
            if (Ashift & bit)
                Awhat += name;
        m_log.push_back(Awhat);
    }
    std::vector<std::string>& m_log;
};

// A measurement tool that writes down the picks and steps the viewport asks of it.
class TLoggingTool : public test::TCountingTool {
public:
    explicit TLoggingTool(std::vector<std::string>& Alog) : m_log(Alog) {}
    void add() override { m_log.push_back(std::string("add") + (isWriting() ? " locked" : "")); }
    void copyToClipboard() override { m_log.push_back("clipboard"); }
    void newLine() override { m_log.push_back("newLine"); }
    bool pick(int32_t Ax, int32_t Ay) override {
        m_log.push_back("pick " + std::to_string(Ax) + "," + std::to_string(Ay));
        return true;
    }

private:
    std::vector<std::string>& m_log;
};

// Interactive handles with a selection (hot) that write down what the viewport asks.
class TLoggingInteractives : public test::TFakeInteractives {
public:
    explicit TLoggingInteractives(std::vector<std::string>& Alog) : TFakeInteractives(nullptr), m_log(Alog) {}
    bool hasSelection() override { return hot; }
    bool select(int32_t Ax, int32_t Ay, bool, bool Aadd, bool& newHotSelected) override {
        m_log.push_back("select " + std::to_string(Ax) + "," + std::to_string(Ay) + (Aadd ? " add" : ""));
        newHotSelected = true;
        return false;
    }
    bool moved(const ToglPickRay& Apickray, int32_t Adx, int32_t Ady, TShiftState) override {
        m_log.push_back("moved " + std::to_string(Adx) + "," + std::to_string(Ady) + " at " +
                        std::to_string(Apickray.x) + "," + std::to_string(Apickray.y) +
                        (isReading() ? " locked" : ""));
        return true;
    }
    bool keypressed(uint16_t Akey, TShiftState) override {
        m_log.push_back("handles key " + std::to_string(Akey));
        return true;
    }
    void resetMouseAction() override { m_log.push_back("reset"); }
    bool hot = true;

private:
    std::vector<std::string>& m_log;
};

// Forms keep their places in the user's data folder: a temporary one here.
class TUserDataFolder {
public:
    TUserDataFolder() : m_saved(application().userDataFolder) {
        application().userDataFolder = m_dir.path() + "/";
    }
    ~TUserDataFolder() { application().userDataFolder = m_saved; }

private:
    test::TTempDir m_dir;
    std::string m_saved;
};

class VPControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto camera = std::make_unique<TInputCamera>(log);
        m_camera = camera.get();
        control = std::make_unique<ToglVPControlSingleCam>(nullptr, std::move(camera));
        control->resize(200, 100);
        ASSERT_TRUE(uitest::showActive(*control));
        control->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        log.clear();
    }
    void TearDown() override { TDragObject::reset(); }

    void send(QEvent::Type Atype, QPoint Aat, Qt::MouseButton Abutton, Qt::MouseButtons Abuttons,
              Qt::KeyboardModifiers Amodifiers = Qt::NoModifier) {
        QMouseEvent event(Atype, QPointF(Aat), QPointF(control->mapToGlobal(Aat)), Abutton, Abuttons,
                          Amodifiers);
        QApplication::sendEvent(control.get(), &event);
    }
    // Press at Afrom, moves along Apath with the button held, release at the last point.
    void drag(QPoint Afrom, const std::vector<QPoint>& Apath, Qt::MouseButton Abutton,
              Qt::KeyboardModifiers Amodifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, Afrom, Abutton, Abutton, Amodifiers);
        for (QPoint at : Apath)
            send(QEvent::MouseMove, at, Qt::NoButton, Abutton, Amodifiers);
        send(QEvent::MouseButtonRelease, Apath.empty() ? Afrom : Apath.back(), Abutton, Qt::NoButton,
             Amodifiers);
    }
    void key(int Akey, Qt::KeyboardModifiers Amodifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, Akey, Amodifiers);
        QApplication::sendEvent(control.get(), &event);
    }

    TUserDataFolder m_folder;
    std::vector<std::string> log;
    std::unique_ptr<ToglVPControlSingleCam> control;
    TInputCamera* m_camera = nullptr;
};

// A drag begins only after a move of more than 3 pixels from the first move with a button
// held; from then on each move navigates by its step from the previous mouse point.
TEST_F(VPControlTest, EachDragNavigatesAsItsButtonAndShiftSay) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {Qt::LeftButton, Qt::NoModifier, {"orbit 1,0 left", "orbit 6,8 left"}},
        {Qt::LeftButton, Qt::ShiftModifier, {"zoom 1 at 53,50 shift left", "zoom 8 at 54,50 shift left"}},
        {Qt::RightButton, Qt::NoModifier, {"pan 1,0,0 right", "pan 6,8,0 right"}},
        {Qt::MiddleButton, Qt::NoModifier, {"pan 0,0,0", "pan 0,0,8"}},
    };
    for (const Case& c : cases) {
        log.clear();
        // 50 is where the drag starts; 53 is 3 pixels away (no drag yet), 54 is 4.
        drag({50, 50}, {{50, 50}, {53, 50}, {54, 50}, {60, 58}}, c.button, c.modifiers);
        EXPECT_EQ(log, c.expected) << int(c.button) << " " << int(c.modifiers);
        EXPECT_FALSE(control->isDraging());
    }
    // The wheel zooms at the mouse point.
    log.clear();
    QWheelEvent wheel(QPointF(30, 40), control->mapToGlobal(QPointF(30, 40)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control.get(), &wheel);
    EXPECT_EQ(log, std::vector<std::string>{"zoom 120 at 30,40"});
    EXPECT_EQ(control->mousepoint(), (TPoint{30, 40}));
}

// 3 pixels off is still a click (the press reports a pick that found nothing); 4 is a drag.
TEST_F(VPControlTest, ThreePixelsAreAClickFourADrag) {
    int nothing = 0;
    control->onNothingPicked = [&](QObject* Asender, const ToglRay&) {
        EXPECT_EQ(Asender, control.get());
        ++nothing;
    };
    for (int d : {3, 4}) {
        for (QPoint end : {QPoint(10 + d, 10), QPoint(10, 10 + d)}) {
            nothing = 0;
            log.clear();
            drag({10, 10}, {{10, 10}, end}, Qt::LeftButton);
            EXPECT_EQ(nothing, d == 3 ? 1 : 0) << "moved by " << d;
            EXPECT_EQ(log.empty(), d == 3) << "moved by " << d;
        }
    }
}

// With Alt the drag takes the view itself along, and navigation loses Shift, Alt and the
// right button; releasing ends the drag of the shared drag state.
TEST_F(VPControlTest, AltDragTakesTheViewOut) {
    send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton,
         Qt::AltModifier | Qt::ShiftModifier);
    send(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::LeftButton | Qt::RightButton,
         Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_FALSE(TDragObject::hasDragEntry());
    send(QEvent::MouseMove, {56, 50}, Qt::NoButton, Qt::LeftButton | Qt::RightButton,
         Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(TDragObject::hasDragEntry());
    EXPECT_EQ(TDragObject::dragEntries().getObject(1), static_cast<TObject*>(control.get()));
    EXPECT_EQ(TDragObject::m_dragView, control.get());
    EXPECT_EQ(log, std::vector<std::string>{"orbit 6,0 left"}) << "orbits, without shift, alt or right";
    send(QEvent::MouseButtonRelease, {56, 50}, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    EXPECT_FALSE(TDragObject::hasDragEntry());

    // In drop-box mode the drag goes out without Shift instead, and Shift stays with the
    // view otherwise.
    control->setDropbox(true);
    log.clear();
    drag({50, 50}, {{50, 50}, {56, 50}}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(log, std::vector<std::string>{"orbit 6,0 left"}) << "Shift removed in drop-box mode";
    control->reset();
    EXPECT_FALSE(control->isDropbox());
}

// Escape tells the owner and still reaches the camera; keys the camera takes tell of a new
// view; F11 shows the scene tree of the holder.
TEST_F(VPControlTest, KeysReachOwnerCameraAndSceneTree) {
    int escapes = 0, views = 0;
    control->onEscape = [&](QObject*) { ++escapes; };
    control->onNewView = [&](QObject*) { ++views; };
    key(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(log, std::vector<std::string>{"key 27"});
    key(Qt::Key_Up);
    EXPECT_EQ(views, 1);
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(log.back(), "key 107");

    ToglScene holder;
    control->setScene(&holder);
    key(Qt::Key_F11);
    auto* view = control->findChild<TSceneView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->scene(), holder.scene());
    view->close();
    control->setScene(nullptr);
}

// A locked control paints the plain panel colour and ignores the mouse; keys still arrive.
TEST_F(VPControlTest, LockedControlShowsThePanelAndIgnoresTheMouse) {
    control->setLock(true);
    control->setLock(true);
    control->setLock(false);
    ASSERT_TRUE(control->isLocked());
    drag({50, 50}, {{50, 50}, {60, 60}, {70, 70}}, Qt::LeftButton);
    EXPECT_TRUE(log.empty());
    const QImage image = uitest::grabbed(*control);
    EXPECT_EQ(image.pixelColor(100, 50), toQColor(schemePanel));
    EXPECT_EQ(image.pixelColor(0, 0), toQColor(schemePanel));
    key(Qt::Key_Escape);
    EXPECT_EQ(log, std::vector<std::string>{"key 27"});
    control->setLock(false);
    drag({50, 50}, {{50, 50}, {60, 50}}, Qt::LeftButton);
    EXPECT_EQ(log.back(), "orbit 10,0 left");
}

// The aspect follows the control's size only while both sides are above 0: a width of 0
// would leave the height plan with a window of no size.
TEST_F(VPControlTest, AspectOnlyForAControlWithASize) {
    for (QSize size : {QSize(0, 100), QSize(200, 0), QSize(300, 150)})
        control->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"aspect 2.000000"});
}

// With a measurement tool moves are buffered and the tool picks once per 50 ms at the last
// point; the left button adds a point under the tool's lock, a right click starts a line.
TEST_F(VPControlTest, MeasurementPicksAtMostOncePer50Milliseconds) {
    control->setMeasurement(std::make_unique<TLoggingTool>(log));
    for (int x = 10; x <= 30; x += 5)
        send(QEvent::MouseMove, {x, 20}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(log.empty()) << "buffered";
    QTest::qWait(2 * VP_CALC_INTERVAL + 20);
    EXPECT_EQ(log, std::vector<std::string>{"pick 30,20"});
    log.clear();
    send(QEvent::MouseButtonPress, {30, 20}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {30, 20}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {30, 20}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {30, 20}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(log, (std::vector<std::string>{"add locked", "clipboard", "newLine"}));
    // Shift with the right button orbits instead of measuring.
    log.clear();
    drag({50, 50}, {{50, 50}, {56, 50}}, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(log, std::vector<std::string>{"orbit 6,0 left"});
}

// Picks: a click with pickers and a listener picks along the ray under the mouse.
TEST_F(VPControlTest, ClickWithPickersReportsNothingPickedOnAnEmptyScene) {
    ToglScene holder;
    control->setScene(&holder);
    control->setPicker();
    ASSERT_TRUE(control->isPickers());
    int picked = 0, nothing = 0;
    control->onPicked = [&](QObject*) { ++picked; };
    control->onNothingPicked = [&](QObject*, const ToglRay&) { ++nothing; };
    ASSERT_TRUE(control->isPicking());
    uitest::click(control.get(), {20, 20});
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(nothing, 1);
    EXPECT_FALSE(control->hasPicked());
}

// With hot handles a left drag moves them: the moves are buffered and the handles move once
// per 50 ms by the net step, y upwards, under their lock; keys go to the handles first.
TEST_F(VPControlTest, HotHandlesMoveOncePer50Milliseconds) {
    // As the last frame left it; pick rays flip y with the perspective's height, not the
    // control's.
    control->getPerspective()->setViewport(200, 80);
    auto handles = std::make_unique<TLoggingInteractives>(log);
    TLoggingInteractives* interactives = handles.get();
    control->setInteractives(std::move(handles));
    EXPECT_EQ(interactives->getVPControl(), control.get());
    int actions = 0;
    interactives->setOnInteractiveAction([&](TObject*) { ++actions; });
    send(QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string>{"select 50,50"}) << "y from the bottom";
    log.clear();
    for (QPoint at : {QPoint(50, 50), QPoint(55, 50), QPoint(58, 47), QPoint(61, 44)})
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(log.empty()) << "buffered, no camera step";
    QTest::qWait(2 * VP_CALC_INTERVAL + 20);
    // From the first buffered point (55, 50) to the last (61, 44).
    EXPECT_EQ(log, std::vector<std::string>{"moved 6,6 at 61,36 locked"});
    EXPECT_EQ(actions, 1);
    log.clear();
    send(QEvent::MouseButtonRelease, {61, 44}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, std::vector<std::string>{"reset"});
    log.clear();
    key(Qt::Key_Escape);
    EXPECT_EQ(log, (std::vector<std::string>{"handles key 27", "key 27"})) << "not the owner's Escape";
    control->reset();
    EXPECT_FALSE(control->isInteractives());
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* Aevent) override {
        if (Aevent->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Unlit, depth-tested: the material's colour as it is.
constexpr uint16_t UNLIT_DEPTH = 128 | 256;

// A viewport of the software engine: a plan camera over (0, 0) to (16, 16) on a blue
// background, a red quad from (4, 4) to (12, 12) in it.
class VreVPControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = setSettingsStore(&m_store);
        createOglRegistries();
        m_engine = std::make_unique<TvreEngine>();
        setOglEngine(m_engine.get());
        m_red = std::make_unique<ToglMaterial>(nullptr, ToglColor{1, 0, 0, 1}, UNLIT_DEPTH, 1, 1.0f);
        m_holder = std::make_unique<ToglScene>();
        auto camera = std::make_unique<test::TRecordingCamera>();
        camera->typ = CAMERA_PLAN;
        camera->eye = {0, 0, 0};
        camera->target = {16, 16, 0};
        camera->planMin = {0, 0};
        camera->planMax = {16, 16};
        control = std::make_unique<ToglVPControlSingleCam>(nullptr, std::move(camera));
        TMatrixHelper::ident(*control->getPerspective()->setModelView());
        control->getSetup()->setBackgroundColor(ToglColor{0, 0, 1, 1});
        dynamic_cast<ToglSceneNode&>(*m_holder->scene())
            .getNode()
            ->addObjectStaticIdent(test::makeRectangle(4, 4, 12, 12, 0, m_red.get()));
        control->setScene(m_holder.get());
        control->onNeedRedraw = [this](QObject* Asender) {
            EXPECT_EQ(Asender, control.get());
            ++redraws;
        };
        control->resize(160, 160);
        ASSERT_TRUE(uitest::showActive(*control));
        control->initContext();
        ASSERT_NE(control->getContext(), nullptr);
    }
    // The control and its context first, the scene and the registries while the engine
    // still hears of their deletions, the engine last.
    void TearDown() override {
        control.reset();
        m_holder.reset();
        m_red.reset();
        freeOglRegistries();
        setOglEngine(nullptr);
        m_engine.reset();
        setSettingsStore(m_previousStore);
    }
    // What the control shows once the events waiting are worked off.
    QImage shown() {
        QApplication::processEvents();
        return uitest::grabbed(*control);
    }

    test::TTempDir m_dir;
    TSettingsStore m_store{m_dir.path() + "/config"};
    TSettingsStore* m_previousStore = nullptr;
    TUserDataFolder m_folder;
    std::unique_ptr<TvreEngine> m_engine;
    std::unique_ptr<ToglMaterial> m_red;
    std::unique_ptr<ToglScene> m_holder;
    std::unique_ptr<ToglVPControlSingleCam> control;
    int redraws = 0;
};

// The control hands the engine a present target of its own, not a native window, and
// paints the frames it is given: the background around the quad, the quad in its middle.
TEST_F(VreVPControlTest, PaintsTheFramesOfTheSoftwareEngine) {
    const auto* target = static_cast<const MvxPresentTarget*>(control->getWindowHandle());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->context, control.get());
    EXPECT_FALSE(control->testAttribute(Qt::WA_NativeWindow));
    EXPECT_FALSE(control->testAttribute(Qt::WA_PaintOnScreen));
    const QImage image = shown();
    ASSERT_EQ(image.size(), QSize(160, 160));
    for (QPoint at : {QPoint(5, 5), QPoint(154, 5), QPoint(5, 154), QPoint(154, 154), QPoint(80, 20)})
        EXPECT_EQ(image.pixelColor(at), QColor(0, 0, 255)) << at.x() << "," << at.y();
    for (QPoint at : {QPoint(45, 45), QPoint(80, 80), QPoint(114, 114)})
        EXPECT_EQ(image.pixelColor(at), QColor(255, 0, 0)) << at.x() << "," << at.y();
}

// A new size makes the display ask for a repaint (the owner hears of it), and the frame
// then shown has the control's new size; a locked control, or one without a context, shows
// the panel colour.
TEST_F(VreVPControlTest, ResizeAsksForARepaintAtTheNewSize) {
    shown();
    const int first = redraws;
    EXPECT_EQ(first, 1) << "the first frame gave the display its size";
    control->resize(240, 120);
    const QImage image = shown();
    EXPECT_EQ(redraws, first + 1);
    ASSERT_EQ(image.size(), QSize(240, 120));
    // The plan stretches over the new size: 15 pixels a unit across, 7.5 down.
    EXPECT_EQ(image.pixelColor(120, 60), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(70, 60), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 60), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(120, 20), QColor(0, 0, 255));
    // The same size again asks for nothing.
    control->update();
    shown();
    EXPECT_EQ(redraws, first + 1);
    control->setLock(true);
    EXPECT_EQ(shown().pixelColor(120, 60), toQColor(schemePanel));
    control->setLock(false);
    EXPECT_EQ(shown().pixelColor(120, 60), QColor(255, 0, 0));
    // Without a context there is no frame to show.
    control->freeContext();
    EXPECT_EQ(shown().pixelColor(120, 60), toQColor(schemePanel));
}

// A frame drawn outside painting asks for one repaint, which shows it; a frame drawn while
// painting is shown by that paint and asks for nothing more, so painting comes to rest.
TEST_F(VreVPControlTest, FramesDrawnOutsidePaintingAreRepainted) {
    shown();
    TPaintCounter counter;
    control->installEventFilter(&counter);
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 0);
    control->getSetup()->setBackgroundColor(ToglColor{0, 1, 0, 1});
    m_engine->draw(static_cast<ToglEngineClientInterface*>(control.get()));
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(uitest::grabbed(*control).pixelColor(5, 5), QColor(0, 255, 0));
    control->removeEventFilter(&counter);
}

// The object-choice dialog places the viewport through the registered factory; the preview
// shows the dialog's own node with the factory's orbit camera.
TEST(ObjChoicePreview, TheDialogShowsItsNodeInTheViewport) {
    TUserDataFolder folder;
    createOglRegistries();
    registerObjChoicePreview();
    {
        TResourceManager manager;
        TObjChoiceForm form(nullptr, false, false, false, &manager);
        auto* preview = dynamic_cast<ToglObjChoicePreview*>(form.preview());
        ASSERT_NE(preview, nullptr);
        ToglVPControlSingleCam* control = preview->control();
        EXPECT_TRUE(form.isAncestorOf(control));
        ASSERT_TRUE(preview->hasOrbitCamera());
        EXPECT_EQ(control->getConstructionMode(), CONSTRUCTION_ORBIT);

        preview->setOrbit({10, 20, 3}, 50);
        control->getCamera()->update();
        const TFloat2d middle = control->getMiddle();
        EXPECT_NEAR(middle.x, 10, 1e-9);
        EXPECT_NEAR(middle.y, 20, 1e-9);

        auto node = std::make_unique<ToglSceneNode>(form.previewObjects());
        node->getNode()->addObjectStaticIdent(test::makeCube());
        form.previewRoot()->addChild(std::move(node));
        test::TRecordingOglCulling culling;
        culling.lookAt({10, -30, 10}, {0, 0, 0});
        control->addScene3dToCullScene(culling);
        EXPECT_EQ(culling.entries.size(), 1u) << "the cube of the dialog's node";
    }
    setObjChoicePreviewFactory({});
    freeOglRegistries();
}

} // namespace
} // namespace vx
