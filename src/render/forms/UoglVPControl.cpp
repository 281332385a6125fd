/*
 * Connects a Qt widget to a rendering engine: paint events update the camera and let the engine
 * draw, either into a native window or into an image the widget then paints. Qt input is turned
 * into Windows-style keys and shift sets and goes to the measurement, the interactives, the
 * pickers or the camera, depending on which are present. Moves for the measurement and the
 * interactives are buffered and worked off by a timer, while camera moves act at once. Select,
 * pick and measurement events fire after the guard taken for the change is released, because a
 * handler may replace these objects.
 */
#include "render/forms/UoglVPControl.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "core/UTrustee.h"
#include "render/UoglInteractives.h"
#include "render/UoglMeasurement.h"
#include "render/UoglPickers.h"
#include "render/UoglPositionBuffer.h"
#include "render/UoglScene.h"
#include "render/UvreEngine.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/drawing/UoglContextInterface.h"
#include "scene/objects/types/UoglPerspective.h"
#include "scene/objects/types/UoglSetup.h"
#include "ui/UForm.h"
#include "ui/UPalette.h"
#include "ui/canvas/UCanvas.h"
#include "ui/paramview/UDragObject.h"
#include "ui/trees/USceneView.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglVPControlAbstract, TObject)
VX_REGISTER_ABSTRACT_CLASS(ToglVPControlSingleCam, ToglVPControlAbstract)

namespace {

constexpr uint16_t KEY_ESCAPE = 27;
constexpr uint16_t KEY_F11 = 122;

// Key events pass no buttons, so their shift set holds modifiers only.
TShiftState shiftOf(Qt::KeyboardModifiers Amodifiers, Qt::MouseButtons Abuttons = Qt::NoButton) {
    return ((Amodifiers & Qt::ShiftModifier) ? ssShift : 0) | ((Amodifiers & Qt::AltModifier) ? ssAlt : 0) |
           ((Amodifiers & Qt::ControlModifier) ? ssCtrl : 0) | ((Abuttons & Qt::LeftButton) ? ssLeft : 0) |
           ((Abuttons & Qt::RightButton) ? ssRight : 0) | ((Abuttons & Qt::MiddleButton) ? ssMiddle : 0);
}

// The virtual key of a key event; the keypad's plus and minus are the keys the cameras
// zoom with.
uint16_t virtualKeyOfEvent(const QKeyEvent& Aevent) {
    if (Aevent.modifiers() & Qt::KeypadModifier) {
        if (Aevent.key() == Qt::Key_Plus)
            return VK_ADD;
        if (Aevent.key() == Qt::Key_Minus)
            return VK_SUBTRACT;
    }
    return static_cast<uint16_t>(virtualKeyOf(Aevent.key()));
}

// The scene-tree window all views share.
QPointer<TSceneView>& sceneView() {
    // The pointer turns null when the window is destroyed, which tells the F11 handler to make a
    // new one.
    static QPointer<TSceneView> view;
    return view;
}

bool isEngineContext(ToglEngineInterface& Aengine, ToglContextInterface* Acontext) {
    // Contexts count from 1, and the first null ends the list.
    for (int32_t i = 1; ToglContextInterface* context = Aengine.getContextAt(i); ++i)
        if (context == Acontext)
            return true;
    return false;
}

} // namespace

ToglVPControlAbstract::ToglVPControlAbstract(QWidget* Aowner)
    : TEmptyPanel(Aowner), m_perspective(std::make_unique<ToglPerspectiveProject>()),
      m_positions(std::make_unique<ToglVPControlInteractivePositionBuffer>()), m_calcTimer(new QTimer(this)) {
    Setdark(true);
    // The first click only gives the focus; keys come once it has it.
    setFocusPolicy(Qt::TabFocus);
    // Moves without a held button are needed as well, for the measurement and for onNewMousePos.
    setMouseTracking(true);
    // Qt then does not erase the widget before a paint event, so the painting has to cover it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // bufferMove starts the timer when it is idle, so all moves within one interval are handled by
    // a single processMoves.
    m_calcTimer->setSingleShot(true);
    m_calcTimer->setInterval(VP_CALC_INTERVAL);
    connect(m_calcTimer, &QTimer::timeout, this, [this] {
        if (processMoves())
            update();
    });
}

ToglVPControlAbstract::~ToglVPControlAbstract() {
    // A running drag must not go on naming a view that is being destroyed.
    if (TDragObject::m_dragView == this)
        TDragObject::reset();
    freeContext();
    m_calcTimer->stop();
    setCamera(nullptr);
    setPickers(nullptr);
    setMeasurement(nullptr);
    setInteractives(nullptr);
}

void* ToglVPControlAbstract::getWindowHandle() {
    // The software engine hands each frame to the control, which paints it as any widget.
    if (dynamic_cast<TvreEngine*>(getOglEngine()))
        return &m_presentTarget;
    // The OpenGL context draws into a native window of its own, which Qt must neither paint nor
    // compose; the provider is told it carries OpenGL.
    setAttribute(Qt::WA_NativeWindow);
    // paintEvent tests this attribute to choose between drawing straight through the context and
    // painting m_frame.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    // Asking for the id forces the native window into being; before that windowHandle() may be
    // null.
    winId();
    QWindow* window = windowHandle();
    if (window)
        window->setSurfaceType(QSurface::OpenGLSurface);
    return window;
}

void ToglVPControlAbstract::fireOnDraw() {
    if (onDraw)
        onDraw(this);
}

void ToglVPControlAbstract::fireOnNeedRedraw() {
    if (onNeedRedraw)
        onNeedRedraw(this);
}

void ToglVPControlAbstract::initContext() {
    ToglEngineInterface* engine = getOglEngine();
    if (!engine)
        return;
    // m_context holds the context while the engine gets a plain pointer, which is why freeContext
    // calls doneContext before it resets. A null result leaves the control without a context, and
    // it then paints as a plain panel.
    m_context = engine->createVPControlContext(this);
    if (m_context)
        engine->initContext(m_context.get());
}

void ToglVPControlAbstract::doneContext() {
    ToglEngineInterface* engine = getOglEngine();
    // Only a context the engine still lists is given back. m_context itself stays set; freeContext
    // is what drops it.
    if (engine && m_context && isEngineContext(*engine, m_context.get()))
        engine->doneContext(m_context.get());
}

void ToglVPControlAbstract::freeContext() {
    // An engine must never keep a context that is gone.
    doneContext();
    m_context.reset();
}

void ToglVPControlAbstract::presentFrame(void* Acontrol, const uint8_t* Apixels, int32_t Awidth,
                                         int32_t Aheight) {
    // Rows are tightly packed at 4 bytes per pixel, so a frame 800 pixels wide has 3200 bytes per
    // row. QImage merely wraps the memory it is given; copy() makes m_frame own its pixels.
    auto* control = static_cast<ToglVPControlAbstract*>(Acontrol);
    // The pixels live for the call only; a window shows no transparency.
    control->m_frame = QImage(Apixels, Awidth, Aheight, Awidth * 4, QImage::Format_RGBX8888).copy();
    // While paintEvent runs it draws the frame itself right afterwards; an update here would make
    // every paint schedule the next one.
    if (!control->m_painting)
        control->update();
}

// Takes over the camera and derives the construction mode from its type, which getMiddle relies
// on. Null is allowed and gives CONSTRUCTION_NONE.
void ToglVPControlAbstract::setCamera(std::unique_ptr<ToglCameraInterface> Acamera) {
    freeCamera();
    m_camera = std::move(Acamera);
    if (!m_camera)
        m_constructionmode = CONSTRUCTION_NONE;
    else if (m_camera->getTyp() == CAMERA_ORBIT)
        m_constructionmode = CONSTRUCTION_ORBIT;
    else if (m_camera->getTyp() == CAMERA_PLAN)
        m_constructionmode = CONSTRUCTION_PLAN;
    else if (m_camera->getTyp() == CAMERA_HEIGHTPLAN)
        m_constructionmode = CONSTRUCTION_HEIGHTPLAN;
}

void ToglVPControlAbstract::freeCamera() {
    m_camera.reset();
}

// An 800 by 400 control gives 2.0. The cast keeps the division out of integers, where 400 by 800
// would give 0.
void ToglVPControlAbstract::updateAspect() {
    // A control without width would give the camera an aspect of 0 and, in the height plan,
    // a window that never recovers.
    if (m_camera && width() > 0 && height() > 0)
        m_camera->updateAspect(static_cast<double>(width()) / height());
}

// An orbit camera yields the second point of its data, the other cameras the midpoint of both: (0,
// 0) and (10, 4) give (5, 2). Without a camera and in the height plan the result is a default
// value.
TFloat2d ToglVPControlAbstract::getMiddle() const {
    if (!m_camera || m_constructionmode == CONSTRUCTION_HEIGHTPLAN)
        return {};
    TFloat3d a, b;
    m_camera->getData(a, b);
    if (m_constructionmode == CONSTRUCTION_ORBIT)
        return makeFloat2d(b.x, b.y);
    return makeFloat2d((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// Widget rows count from the top, the perspective's from the bottom: with a height of 600, Ay 100
// becomes 500. The ray is laid through the points unprojected at depth 0 and depth 1 under that
// pixel, so the perspective must match the view on screen.
bool ToglVPControlAbstract::getPickRay(int32_t Ax, int32_t Ay, ToglPickRay& pickray) {
    pickray.x = Ax;
    pickray.y = m_perspective->getHeight() - Ay;
    TFloat3d a, z;
    m_perspective->unProject(pickray.x, pickray.y, 0, a);
    m_perspective->unProject(pickray.x, pickray.y, 1, z);
    pickray.ray.initAZ(a, z);
    pickray.ray.normalizeDirection();
    return true;
}

bool ToglVPControlAbstract::getMiddlePickRay(ToglPickRay& pickray) {
    return getPickRay(width() / 2, height() / 2, pickray);
}

// The position returned is the origin of the pick ray under the cursor, not a point on an object.
bool ToglVPControlAbstract::getMousePosition(TFloat3d& position) {
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    ToglPickRay pickray;
    if (!getPickRay(cursor.x(), cursor.y(), pickray))
        return false;
    position = pickray.ray.m_origin;
    return true;
}

void ToglVPControlAbstract::setPickers(std::unique_ptr<ToglPickersAbstract> Apickers) {
    m_pickers = std::move(Apickers);
}

ToglPickersResult* ToglVPControlAbstract::getPickerResults() const {
    return m_pickers ? m_pickers->results() : nullptr;
}

// The guard is on the results, not on the pickers as in pickWith.
bool ToglVPControlAbstract::hasPicked() const {
    if (!m_pickers)
        return false;
    TReadGuard guard(*m_pickers->results());
    return m_pickers->results()->hasData();
}

// Common path of pick and picks. The inner block ends the guard before onPicked runs, so the
// handler can lock or replace the pickers. With Aevent false the selection changes without notice.
void ToglVPControlAbstract::pickWith(const std::function<void(ToglPickersAbstract&)>& Apick, bool Aevent) {
    if (!m_pickers)
        return;
    {
        TReadGuard guard(*m_pickers);
        Apick(*m_pickers);
    }
    if (Aevent && onPicked)
        onPicked(this);
}

void ToglVPControlAbstract::pick(TObject* Acontent, bool Aevent) {
    pickWith([Acontent](ToglPickersAbstract& Apickers) { Apickers.pick(Acontent); }, Aevent);
}

void ToglVPControlAbstract::picks(const TDBObjectBase& Acontents, bool Aevent) {
    pickWith([&Acontents](ToglPickersAbstract& Apickers) { Apickers.picks(Acontents); }, Aevent);
}

void ToglVPControlAbstract::setMeasurement(std::unique_ptr<ToglMeasurementInterface> Ameasurement) {
    m_measurement = std::move(Ameasurement);
}

void ToglVPControlAbstract::setInteractives(std::unique_ptr<TInteractivesInterface> Ainteractives) {
    m_interactives = std::move(Ainteractives);
    // Null is allowed and removes the interactives; the update below then repaints the view
    // without them.
    if (m_interactives) {
        TWriteGuard guard(*m_interactives);
        m_interactives->setVPControl(this);
    }
    update();
}

bool ToglVPControlAbstract::isInteractivesHot() const {
    if (!m_interactives)
        return false;
    TReadGuard guard(*m_interactives);
    return m_interactives->hasSelection();
}

void ToglVPControlAbstract::updateInteractives() {
    if (!m_interactives)
        return;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    // The inner max keeps the upper bound at 0 for a control without width, where width() - 1
    // would be -1; std::clamp requires the upper bound not to be below the lower.
    const int32_t x = std::clamp(cursor.x(), 0, std::max(0, width() - 1));
    const int32_t y = std::clamp(cursor.y(), 0, std::max(0, height() - 1));
    TWriteGuard guard(*m_interactives);
    m_interactives->update(width(), height(), x, height() - y);
}

void ToglVPControlAbstract::deselectInteractives() {
    if (!m_interactives)
        return;
    // The result is carried out of the guarded block so that the event fires without the lock.
    bool deselected = false;
    {
        TReadGuard guard(*m_interactives);
        deselected = m_interactives->deselect();
    }
    if (deselected)
        m_interactives->updateInteractivesSelectEvent();
}

// Without interactives the argument is left untouched, so the caller has to initialise it.
void ToglVPControlAbstract::validateInteractives(bool& deleted) {
    if (!m_interactives)
        return;
    TWriteGuard guard(*m_interactives);
    deleted = m_interactives->validate();
}

void ToglVPControlAbstract::setSetup(std::unique_ptr<ToglSetup> Asetup) {
    m_setup = std::move(Asetup);
}

// Locks are counted and may nest; each setLock(true) needs its own setLock(false).
void ToglVPControlAbstract::setLock(bool Alock) {
    if (Alock)
        ++m_lock;
    else
        --m_lock;
}

// Clears what belongs to the content shown, while the camera and the context stay.
void ToglVPControlAbstract::reset() {
    if (m_setup)
        m_setup->reset();
    m_perspective->reset();
    if (m_pickers)
        m_pickers->resetResults();
    setMeasurement(nullptr);
    setInteractives(nullptr);
    m_dropbox = false;
}

// The setup is cloned, so later changes in one view do not reach the other.
void ToglVPControlAbstract::assign(ToglVPControlAbstract& Asource) {
    setSetup(Asource.getSetup() ? Asource.getSetup()->clone() : nullptr);
}

// --- painting ------------------------------------------------------------------------------

void ToglVPControlAbstract::paint_s_() {
    // The lock is not tested here; paintEvent does that before it calls.
    if (m_camera)
        m_camera->update();
    if (ToglEngineInterface* engine = getOglEngine())
        engine->draw(this);
}

void ToglVPControlAbstract::Paint() {
    paintBackground(0);
}

QPaintEngine* ToglVPControlAbstract::paintEngine() const {
    // Only asked once the control draws through its own context.
    return nullptr;
}

void ToglVPControlAbstract::paintEvent(QPaintEvent* Aevent) {
    if (!testAttribute(Qt::WA_PaintOnScreen)) {
        // A software context presents its frame while it draws; without a context or while
        // locked, the panel paints its colour.
        if (m_context && !isLocked()) {
            m_painting = true;
            paint_s_();
            m_painting = false;
        }
        // m_frame is null until the first frame has arrived. Later the last frame is painted again
        // if the engine delivers no new one.
        if (!m_context || isLocked() || m_frame.isNull()) {
            TEmptyPanel::paintEvent(Aevent);
            return;
        }
        QPainter painter(this);
        painter.drawImage(0, 0, m_frame);
        return;
    }
    if (!isLocked()) {
        paint_s_();
        return;
    }
    // Locked: the plain panel colour, through the context, since nothing else paints here.
    if (m_context && m_context->beginDraw()) {
        // GL calls act on the current context, so they run only after beginDraw has succeeded, and
        // endDraw closes only what was begun.
        const QColor color = toQColor(schemePanel);
        glViewport(0, 0, width(), height());
        glClearColor(color.redF(), color.greenF(), color.blueF(), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        m_context->unsetTarget();
        m_context->endDraw();
    }
}

void ToglVPControlAbstract::resizeEvent(QResizeEvent* Aevent) {
    TEmptyPanel::resizeEvent(Aevent);
    if (!isLocked())
        updateAspect();
}

// --- messages ------------------------------------------------------------------------------

void ToglVPControlAbstract::clearDrag() {
    // m_dragpicked says that a start point has been recorded with a button held, m_draging that
    // the pointer has since moved beyond the threshold.
    m_draging = false;
    m_dragpicked = false;
}

void ToglVPControlAbstract::focusInEvent(QFocusEvent* Aevent) {
    TEmptyPanel::focusInEvent(Aevent);
    clearDrag();
    if (onFocused)
        onFocused(this);
    update();
}

void ToglVPControlAbstract::focusOutEvent(QFocusEvent* Aevent) {
    TEmptyPanel::focusOutEvent(Aevent);
    update();
}

void ToglVPControlAbstract::leaveEvent(QEvent* Aevent) {
    TEmptyPanel::leaveEvent(Aevent);
    // With no button remembered, a release that arrives later is not taken for a click in
    // doMouseUp.
    m_dragstartshift = 0;
    m_mousepoint = {};
    clearDrag();
    m_dragstart = {};
}

// When false is returned Qt moves no focus and delivers Tab to keyPressEvent like other keys.
bool ToglVPControlAbstract::focusNextPrevChild(bool) {
    // The arrow and tab keys belong to the camera, not to the focus chain.
    return false;
}

void ToglVPControlAbstract::keyPressEvent(QKeyEvent* Aevent) {
    uint16_t key = virtualKeyOfEvent(*Aevent);
    keyDown(key, shiftOf(Aevent->modifiers()));
    // keyDown sets the key to 0 once it has been used; a key left over goes on to the panel.
    if (key == 0)
        Aevent->accept();
    else
        TEmptyPanel::keyPressEvent(Aevent);
}

void ToglVPControlAbstract::keyDown(uint16_t& Akey, TShiftState Shift) {
    if (Akey != 0 && doKeyDown(Akey, Shift)) {
        update();
        Akey = 0;
    }
}

void ToglVPControlAbstract::mousePressEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    mouseDown(shiftOf(Aevent->modifiers(), Aevent->buttons()), at.x(), at.y());
}

// Qt sends this event in place of the second press, so it has to run the press handling too,
// marked with ssDouble.
void ToglVPControlAbstract::mouseDoubleClickEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    mouseDown(shiftOf(Aevent->modifiers(), Aevent->buttons()) | ssDouble, at.x(), at.y());
}

void ToglVPControlAbstract::mouseMoveEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    mouseMove(shiftOf(Aevent->modifiers(), Aevent->buttons()), at.x(), at.y());
}

void ToglVPControlAbstract::mouseReleaseEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    // The shift holds the released button too, as a Windows button-up message does.
    mouseUp(shiftOf(Aevent->modifiers(), Aevent->buttons() | Aevent->button()), at.x(), at.y());
}

void ToglVPControlAbstract::wheelEvent(QWheelEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    // One notch of a usual wheel gives 120, the same figure a Windows wheel message carries.
    mouseWheel(Aevent->angleDelta().y(), {at.x(), at.y()}, shiftOf(Aevent->modifiers(), Aevent->buttons()));
    Aevent->accept();
}

void ToglVPControlAbstract::mouseDown(TShiftState Shift, int32_t X, int32_t Y) {
    if (isLocked())
        return;
    // A press without focus is used up here and selects nothing. A set onClick replaces the
    // default focusing, so that handler has to give the focus itself.
    if (!hasFocus()) {
        if (onClick)
            onClick(this);
        else
            setFocus(Qt::MouseFocusReason);
        return;
    }
    m_dragstartshift = Shift;
    if (doMouseDown(X, Y, Shift))
        update();
}

void ToglVPControlAbstract::mouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (isLocked())
        return;
    if (!hasFocus()) {
        if (wantsFocusOnMove(Shift))
            setFocus(Qt::MouseFocusReason);
        // setFocus need not succeed, for instance in an inactive window, so the focus is checked
        // again.
        if (!hasFocus())
            return;
    }
    // Normally Alt has to be held to drag the view out. With m_dropbox set dragging out is the
    // default and Shift turns it off. A measurement or selected interactives rule it out, since
    // they need the drag themselves.
    const bool dragOut =
        !m_measurement && !isInteractivesHot() && (m_dropbox ? (Shift & ssShift) == 0 : (Shift & ssAlt) != 0);
    if (Shift & (ssLeft | ssRight | ssMiddle)) {
        // The start point is that of the first move with a button held, not of the press. Only a
        // later move further than the threshold in x or y begins the drag, so a small tremor still
        // counts as a click.
        if (!m_dragpicked) {
            m_dragpicked = true;
            m_dragstart = {X, Y};
        } else if (!m_draging && (std::abs(X - m_dragstart.x) > VP_DRAG_THRESHOLD ||
                                  std::abs(Y - m_dragstart.y) > VP_DRAG_THRESHOLD)) {
            m_draging = true;
            if (dragOut) {
                // The view itself is dragged: other views see it as the dragged entry.
                TDragObject::setDragEntry(this);
                TDragObject::m_dragView = this;
            }
        }
    }
    // The keys that control dragging out are removed before navigation sees them. With m_dropbox
    // set, Shift and the left button thus orbit, where navigate would otherwise read them as zoom.
    TShiftState shift = Shift;
    if (dragOut)
        shift &= ~(ssShift | ssAlt | ssRight);
    else if (m_dropbox)
        shift &= ~ssShift;
    if (doMouseMove(X, Y, shift)) {
        update();
        if (onNewView)
            onNewView(this);
    }
    // Stored only now, because navigate measures its step from the previous position.
    m_mousepoint = {X, Y};
    if (onNewMousePos)
        onNewMousePos(this);
}

void ToglVPControlAbstract::mouseUp(TShiftState Shift, int32_t X, int32_t Y) {
    if (!isLocked() && doMouseUp(X, Y, Shift))
        update();
    // doMouseUp needs m_draging to tell a click from a drag, so the flags are cleared after it,
    // and also when the control is locked.
    clearDrag();
    // The end of a drag of the view itself.
    if (TDragObject::m_dragView == this)
        TDragObject::reset();
}

void ToglVPControlAbstract::mouseWheel(int32_t AwheelDelta, const TPoint& AmousePos, TShiftState Shift) {
    if (isLocked())
        return;
    // Set before the zoom, which doMouseWheel centres on this point.
    m_mousepoint = AmousePos;
    if (doMouseWheel(AwheelDelta, Shift))
        update();
    if (onNewView)
        onNewView(this);
}

// --- the control's input steps --------------------------------------------------------------

void ToglVPControlAbstract::bufferMove(const TPoint& Apoint, TShiftState Shift) {
    m_positions->add(Apoint, Shift);
    // A running timer is not restarted; otherwise steady movement would keep postponing the
    // processing.
    if (!m_calcTimer->isActive())
        m_calcTimer->start();
}

bool ToglVPControlAbstract::doMouseMove(int32_t X, int32_t Y, TShiftState Shift) {
    // With Shift the right button orbits, as the left one does.
    const auto rightOrbits = [&Shift] {
        // Shift has to go along with the right button, since navigate reads the left button with
        // Shift as zoom.
        if ((Shift & ssShift) && (Shift & ssRight))
            Shift = (Shift & ~(ssShift | ssRight)) | ssLeft;
    };
    // During a measurement, moves without the right button belong to it, and those with it steer
    // the camera. Returning false asks for no repaint yet; the timer does that once processMoves
    // reports a change.
    if (m_measurement) {
        if (!(Shift & ssRight)) {
            bufferMove({X, Y}, Shift);
            return false;
        }
        rightOrbits();
    } else if (isInteractivesHot()) {
        // With interactives selected, a left drag moves them, and other moves go to the camera.
        if ((Shift & ssLeft) && m_draging) {
            bufferMove({X, Y}, Shift);
            return false;
        }
        rightOrbits();
    }
    return navigate(X, Y, Shift);
}

// Turns the step since the last mouse position into a camera move. True means the camera was
// moved, upon which mouseMove repaints and fires onNewView. The left button is tested first and
// wins when several are held.
bool ToglVPControlAbstract::navigate(int32_t X, int32_t Y, TShiftState Shift) {
    if (!m_draging || !m_camera)
        return false;
    const int32_t dx = X - m_mousepoint.x, dy = Y - m_mousepoint.y;
    // Zoom follows the larger of the two steps with its sign: dx 3 and dy -8 zoom by -8, and a tie
    // takes dy.
    if ((Shift & ssLeft) && (Shift & ssShift))
        m_camera->zoom(std::abs(dy) >= std::abs(dx) ? dy : dx, m_mousepoint, width(), height(), Shift);
    else if (Shift & ssLeft)
        m_camera->orbit(dx, dy, Shift, width(), height());
    else if (Shift & ssRight)
        m_camera->pan(dx, dy, 0, Shift, width(), height());
    else if (Shift & ssMiddle)
        m_camera->pan(0, 0, dy, Shift, width(), height());
    else
        return false;
    return true;
}

bool ToglVPControlAbstract::doMouseWheel(int32_t AwheelDelta, TShiftState Shift) {
    if (!m_camera)
        return false;
    m_camera->zoom(AwheelDelta, m_mousepoint, width(), height(), Shift);
    return true;
}

bool ToglVPControlAbstract::doMouseDown(int32_t X, int32_t Y, TShiftState Shift) {
    ToglPickRay pickray;
    // A measurement takes precedence over the interactives: a left press adds to it and copies it
    // to the clipboard, and other buttons do nothing here.
    if (m_measurement) {
        if (!(Shift & ssLeft) || m_draging)
            return false;
        {
            TWriteGuard guard(*m_measurement);
            m_measurement->add();
            m_measurement->copyToClipboard();
        }
        m_measurement->measurementEvent();
        return true;
    }
    // Without interactives the press can only be reported with its ray; nothing in the view
    // changes, hence false.
    if (!m_interactives) {
        if ((Shift & ssLeft) && !m_draging && onEmptySelectionMouseDownAction && getPickRay(X, Y, pickray))
            onEmptySelectionMouseDownAction(this, pickray.ray);
        return false;
    }
    if (!(Shift & ssLeft) || m_draging)
        return false;
    bool changed = false, hotSelected = false, hadSelection = false;
    {
        TReadGuard guard(*m_interactives);
        // The row is flipped, as in updateInteractives, so that it counts from the bottom. Ctrl is
        // passed on as a flag of its own.
        changed = m_interactives->select(X, height() - Y, true, (Shift & ssCtrl) != 0, hotSelected);
        hadSelection = m_interactives->hasSelection();
    }
    if (changed)
        m_interactives->updateInteractivesSelectEvent();
    bool clicked = false;
    // The select event may have removed the collection.
    if (!hotSelected && m_interactives) {
        TReadGuard guard(*m_interactives);
        clicked = m_interactives->clicked(Shift);
    }
    // hadSelection was read after select but before the events, so it tells whether this press
    // itself left something selected, whatever the handlers did since.
    if (onEmptySelectionMouseDownAction && !hadSelection && getPickRay(X, Y, pickray))
        onEmptySelectionMouseDownAction(this, pickray.ray);
    return changed || clicked;
}

bool ToglVPControlAbstract::doMouseUp(int32_t X, int32_t Y, TShiftState) {
    // A release is a click if no drag began since the press. The button is taken from the shift
    // stored by mouseDown, so the shift of the release is not needed.
    const bool click = !m_draging;
    const bool leftClick = click && (m_dragstartshift & ssLeft);
    const bool rightClick = click && (m_dragstartshift & ssRight);
    bool result = false;
    ToglPickRay pickray;
    if (m_measurement) {
        // A right click starts a new line of the measurement.
        if (rightClick) {
            {
                TWriteGuard guard(*m_measurement);
                m_measurement->newLine();
            }
            m_measurement->measurementEvent();
            result = true;
        }
    } else if (isInteractivesHot()) {
        {
            TReadGuard guard(*m_interactives);
            m_interactives->resetMouseAction();
        }
        // A right click offers a popup first; if popupEvent returns false the selection is dropped
        // instead.
        if (rightClick) {
            if (!m_interactives->popupEvent(this))
                deselectInteractives();
        }
        // The popup or the deselect event may have removed the interactives, so they are tested
        // again.
        if (m_interactives)
            m_interactives->afterInteractivesMouseUpEvent();
        result = true;
    } else if (isPicking()) {
        if (leftClick && getPickRay(X, Y, pickray)) {
            bool had = false, hit = false;
            {
                TReadGuard guard(*m_pickers);
                // Read before the new pick, so that a click into empty space after an earlier pick
                // still raises onPicked. onNothingPicked follows only when there was nothing
                // before and nothing is hit now.
                had = m_pickers->hasData();
                // Holding Ctrl turns the second argument to false.
                hit = m_pickers->pick(pickray.ray, (m_dragstartshift & ssCtrl) == 0);
            }
            if (had || hit) {
                onPicked(this);
                result = true;
            } else if (onNothingPicked) {
                onNothingPicked(this, pickray.ray);
                result = true;
            }
        }
    } else if (leftClick && onNothingPicked && getPickRay(X, Y, pickray)) {
        onNothingPicked(this, pickray.ray);
    }
    // Moves still waiting are dropped with the release; the timer then finds no data and
    // processMoves returns false.
    m_positions->clear();
    return result;
}

bool ToglVPControlAbstract::doKeyDown(uint16_t Akey, TShiftState Shift) {
    bool result = false;
    // Selected interactives get the key in place of the Escape and F11 handling.
    if (isInteractivesHot()) {
        {
            TReadGuard guard(*m_interactives);
            result = m_interactives->keypressed(Akey, Shift);
        }
        if (result)
            m_interactives->afterInteractivesEvent();
    } else if (Akey == KEY_ESCAPE) {
        if (onEscape)
            onEscape(this);
        result = true;
    } else if (Akey == KEY_F11) {
        if (ToglSceneInterface* holder = getSceneHolder()) {
            QPointer<TSceneView>& view = sceneView();
            // One window serves all views: it is made on first use or after it was destroyed, and
            // otherwise just switched to this view's scene.
            if (!view)
                view = new TSceneView(this);
            view->setScene(holder->scene());
            view->show();
            view->raise();
        }
        result = true;
    }
    // The camera is offered the key in every case, even when it was handled above.
    if (m_camera && m_camera->keypressed(Akey, Shift)) {
        if (onNewView)
            onNewView(this);
        result = true;
    }
    return result;
}

// Works off the buffered moves, for the measurement if there is one and otherwise for the
// interactives. The buffer may have been emptied by a release before the timer fired, hence the
// first test.
bool ToglVPControlAbstract::processMoves() {
    if (!m_positions->hasData())
        return false;
    int32_t dx = 0, dy = 0;
    TPoint last;
    bool result = false;
    if (m_measurement) {
        m_positions->getMovesAndClear(dx, dy, last);
        {
            TWriteGuard guard(*m_measurement);
            result = m_measurement->pick(last.x, last.y);
        }
        if (result)
            update();
    } else if (m_interactives) {
        // Read first, because the next call clears the buffer.
        const TShiftState shift = m_positions->getLastShift();
        m_positions->getMovesAndClear(dx, dy, last);
        {
            TReadGuard guard(*m_interactives);
            ToglPickRay pickray;
            // dy changes sign because widget rows grow downwards: 5 pixels down are passed as -5.
            if (getPickRay(last.x, last.y, pickray) && m_interactives->moved(pickray, dx, -dy, shift)) {
                update();
                m_interactives->interactiveActionEvent();
                result = true;
            }
        }
        // Fired outside the block, once the read guard is gone.
        if (result)
            m_interactives->afterInteractivesEvent();
    }
    return result;
}

// A measurement follows the pointer without a held button, so merely moving over the view is
// enough to take the focus.
bool ToglVPControlAbstract::wantsFocusOnMove(TShiftState) {
    return m_measurement != nullptr;
}

// --- one camera, one scene ------------------------------------------------------------------

ToglVPControlSingleCam::ToglVPControlSingleCam(QWidget* Aowner, std::unique_ptr<ToglCameraInterface> Acamera)
    : ToglVPControlAbstract(Aowner) {
    setSetup(std::make_unique<ToglSetup>());
    setCamera(std::move(Acamera));
}

void ToglVPControlSingleCam::setPicker() {
    auto pickers = std::make_unique<ToglPickers>();
    // The pickers get the scene of the moment, or null without a holder; changing m_scene later
    // does not pass the new scene on to them.
    pickers->setPickers(true, m_scene ? m_scene->scene() : nullptr);
    setPickers(std::move(pickers));
}

void ToglVPControlSingleCam::assign(ToglVPControlAbstract& Asource) {
    ToglVPControlAbstract::assign(Asource);
    // Both views then refer to the same scene holder. A source of another kind passes on its setup
    // only.
    if (auto* source = dynamic_cast<ToglVPControlSingleCam*>(&Asource))
        m_scene = source->m_scene;
}

void ToglVPControlSingleCam::addScene3dToCullScene(ToglEngineCullingInterface& Aculling) {
    if (!m_scene)
        return;
    // The holder's content is added first, then its active scene is made known to the engine;
    // without a holder neither happens.
    m_scene->addCullscene(Aculling);
    if (ToglEngineInterface* engine = getOglEngine())
        engine->setActiveScene(m_scene->getActiveScene());
}

} // namespace vx
