/*
 * Keeps a requested view of a map, draws layers over it and turns mouse events into panning,
 * zooming and picking. The request lives in m_maporigin, while m_map holds that view fitted to a
 * pixel size and is read by the layers through a shared pointer. A change goes through setMap,
 * which stores the request and lets the layers shift it, and then through updateview, which lets
 * them recompute and marks the cached image stale for the next paint. Printing borrows the same
 * m_map for the page and fits it back afterwards. Presses pan or pick only after a mouse move has
 * set m_hasmouse.
 */
#include "app/forms/map/UPainterControl.h"

#include "app/forms/map/UPainterServer.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Views whose coordinates differ by less than this count as the same, so rounding noise does not
// start a new map.
constexpr double MAP_EPS = 1e-8;

bool isFinite(const TFloat2d& Avalue) {
    return std::isfinite(Avalue.x) && std::isfinite(Avalue.y);
}

TFloat2d plus(const TFloat2d& Aa, const TFloat2d& Ab) {
    return makeFloat2d(Aa.x + Ab.x, Aa.y + Ab.y);
}

TFloat2d minus(const TFloat2d& Aa, const TFloat2d& Ab) {
    return makeFloat2d(Aa.x - Ab.x, Aa.y - Ab.y);
}

TFloat2d times(double Af, const TFloat2d& Aa) {
    return makeFloat2d(Af * Aa.x, Af * Aa.y);
}

// A map state that is not finite would leave the map without a valid view that no pan or
// zoom could leave again, so it is refused and noted.
bool acceptMapState(std::initializer_list<TFloat2d> Avalues) {
    for (const TFloat2d& value : Avalues)
        if (!isFinite(value)) {
            // Without a process log the refusal shows in the return value alone.
            if (TProcessLogInterface* log = getUiServices().getProcessLog())
                log->addWarning("A map view with coordinates that are not numbers was ignored");
            return false;
        }
    return true;
}

// QRect includes its bottom right corner, whereas rightBottom lies one pixel outside the map.
// Corners (0, 0) and (200, 100) thus give a rectangle of 200 by 100 pixels.
QRect mapRect(const TPainterMap& Amap) {
    return QRect(Amap.leftTop(), Amap.rightBottom() - QPoint(1, 1));
}

} // namespace

// The job is closed even when printContent returned early for want of a canvas.
void TPaintBoxControl::Print(TPainterPrinterServer& AprinterServer) {
    printContent(AprinterServer);
    AprinterServer.done();
}

void TPaintBoxControl::Paint() {
    TEmptyPanelDoubleBuffered::Paint();
    paintContent();
    // The frame comes last so that the content cannot cover it. The minus one puts it on the
    // outermost pixels, x 199 and y 99 in a control of 200 by 100.
    TCanvasHelper::drawRectangle(Canvas(), TRect{0, 0, width() - 1, height() - 1}, schemeAccent);
}

void TPaintBoxControl::paintContent() {
    if (OnPaint)
        OnPaint(this);
}

// The map and appearance given here last until addInteractive, which replaces both with those of
// the control.
TPainterInteractiveCoursor::TPainterInteractiveCoursor(TPainterMap* Amap, uint32_t Aappearance) {
    m_map = Amap;
    m_appearance = Aappearance;
    release();
}

// Keeps the position as a global coordinate, not as a pixel, so paint finds the same place of the
// map again after the view has changed. With an invalid map the old point stays but is not drawn.
bool TPainterInteractiveCoursor::setPosition(int32_t Ax, int32_t Ay) {
    m_valid = m_map->valid();
    if (m_valid)
        m_point = m_map->getCoordGlobal(Ax, Ay);
    return m_valid;
}

void TPainterInteractiveCoursor::paint(TCanvas& Acanvas) {
    if (!m_valid)
        return;
    const QPoint pixel = m_map->getPixelGlobal(m_point);
    const QPoint leftTop = m_map->leftTop();
    const QPoint rightBottom = m_map->rightBottom();
    TCanvasHelper::setPen(Acanvas, clWhite, 1, TPenStyle::psDot);
    // White combined by exclusive or inverts the pixels beneath, which keeps the lines visible on
    // dark and light ground alike.
    TCanvasHelper::setPenMode(Acanvas, TPenMode::pmXor);
    Acanvas.moveTo(leftTop.x(), pixel.y());
    Acanvas.lineTo(rightBottom.x(), pixel.y());
    Acanvas.moveTo(pixel.x(), leftTop.y());
    Acanvas.lineTo(pixel.x(), rightBottom.y());
    // The canvas goes on to the next interactive layer, OnPaint and the frame, which would
    // otherwise draw dotted and inverting.
    TCanvasHelper::setPenStyle(Acanvas, TPenStyle::psSolid);
    TCanvasHelper::setPenMode(Acanvas, TPenMode::pmCopy);
}

void drawMarker(TCanvas& Acanvas, QPoint Apixel, int32_t Ahalfsize) {
    const int32_t x = Apixel.x(), y = Apixel.y(), h = Ahalfsize;
    // The fifth point repeats the first to close the outline. Half-size 2 around (5, 6) spans x 3
    // to 7 and y 4 to 8.
    Acanvas.polyline({QPoint(x - h, y - h), QPoint(x + h, y - h), QPoint(x + h, y + h), QPoint(x - h, y + h),
                      QPoint(x - h, y - h)});
}

TPainterControl::TPainterControl(QWidget* Aowner)
    : TPaintBoxControl(Aowner), m_map(std::make_unique<TPainterMap>()) {
    // Moves without a button reach the control too: the interactive layers follow them.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Members are destroyed in reverse order of declaration, so the layers go before m_map, to which
// they hold plain pointers.
TPainterControl::~TPainterControl() = default;

// Qt merges pending update requests, so several changes in a row cost one rendering.
void TPainterControl::invalidateBuffer() {
    m_invalidbuffer = true;
    update();
}

// The order of adding is the drawing order and also the order in which pick asks. Nothing is
// invalidated here, so a layer added later enters the cached image once something else makes it
// stale.
void TPainterControl::addPainter(std::unique_ptr<TPainterInterface> Apainter) {
    Apainter->m_map = m_map.get();
    Apainter->m_appearance = m_appearance;
    Apainter->m_selected = m_selected;
    // The layers share the control's own record, so a new pick reaches them without being passed
    // on.
    Apainter->m_picked = &m_picked;
    m_painter.push_back(std::move(Apainter));
}

void TPainterControl::addInteractive(std::unique_ptr<TPainterInteractiveInterface> Ainteractive) {
    Ainteractive->m_map = m_map.get();
    Ainteractive->m_appearance = m_appearance;
    m_interactive.push_back(std::move(Ainteractive));
}

void TPainterControl::setSelected(const TGUID& Aselected) {
    if (Aselected == m_selected)
        return;
    m_selected = Aselected;
    for (const auto& painter : m_painter)
        painter->m_selected = Aselected;
    invalidateBuffer();
}

void TPainterControl::setAppearance(uint32_t Avalue) {
    if (Avalue == m_appearance)
        return;
    m_appearance = Avalue;
    for (const auto& painter : m_painter)
        painter->m_appearance = Avalue;
    for (const auto& interactive : m_interactive)
        interactive->m_appearance = Avalue;
    invalidateBuffer();
}

// Does not fire onPick; mouseUp finds out by comparing the pick before and after.
void TPainterControl::deletepicking() {
    if (m_picked.obj == nullptr && m_picked.index == 0)
        return;
    m_picked.zero();
    invalidateBuffer();
}

// The new mode takes effect when the map is next computed, by setMap or fitToClient.
void TPainterControl::setMapMode(TPainterMapMode Amapmode, TPainterMapScale Amapscale, uint32_t Amovements) {
    m_map->mapmode = Amapmode;
    m_map->mapscale = Amapscale;
    m_movements = Amovements;
}

void TPainterControl::setMargin(QPoint AmarginLeftTop, QPoint AmarginRightBottom) {
    m_map->setMargin(AmarginLeftTop, AmarginRightBottom);
}

// Changes the global origin alone; the requested local rectangle stays, so the view then covers
// another global area. Use moveZero to keep the area.
bool TPainterControl::setZero(const TFloat2d& Azero) {
    if (!acceptMapState({Azero}))
        return false;
    const TFloat2d& zero = m_map->globloc().zero;
    if (std::fabs(Azero.x - zero.x) < MAP_EPS && std::fabs(Azero.y - zero.y) < MAP_EPS)
        return false;
    m_map->globloc().zero = Azero;
    return true;
}

// Sorting the coordinates first makes both edge vectors point in the positive direction, whichever
// corners came in.
bool TPainterControl::setRect(const TFloat2d& Amin, const TFloat2d& Amax) {
    const double x0 = std::min(Amin.x, Amax.x), x1 = std::max(Amin.x, Amax.x);
    const double y0 = std::min(Amin.y, Amax.y), y1 = std::max(Amin.y, Amax.y);
    return setMap(makeFloat2d(x0, y0), makeFloat2d(x1 - x0, 0.0), makeFloat2d(0.0, y1 - y0));
}

bool TPainterControl::setMap(const TFloat2d& Azero, const TFloat2d& Axx, const TFloat2d& Ayy) {
    if (!acceptMapState({Azero, Axx, Ayy}))
        return false;
    // The comparison is with the stored request, which includes earlier shifts by the layers, not
    // with the fitted map. An ignored request also leaves autozoom as it was.
    if (m_maporigin.mapzero.isEqual(Azero, MAP_EPS) && m_maporigin.mapxx.isEqual(Axx, MAP_EPS) &&
        m_maporigin.mapyy.isEqual(Ayy, MAP_EPS))
        return false;
    m_map->setSize(width(), height());
    m_map->updatemap(Azero, Axx, Ayy);
    m_maporigin.mapzero = Azero;
    m_maporigin.mapxx = Axx;
    m_maporigin.mapyy = Ayy;
    // An explicit view ends autozoom. Callers that want to keep it must set it after this call.
    m_maporigin.autozoom = false;
    // Has to follow the assignments above, because the shift is added to the stored mapzero as
    // well.
    clipMap();
    return true;
}

// Sums the shifts of the layers and applies the total to the fitted map and the request alike, so
// that a later refit does not undo it.
void TPainterControl::clipMap() {
    TFloat2d delta{};
    for (const auto& painter : m_painter)
        painter->clipMap(delta);
    // A NaN already fails the comparison; isFinite stops an infinite shift, which would pass it.
    if (std::hypot(delta.x, delta.y) > MAP_EPS && isFinite(delta)) {
        m_map->adjustZero(delta);
        m_maporigin.mapzero = plus(m_maporigin.mapzero, delta);
    }
}

void TPainterControl::getOrthoKS(TFloat2d& Amin, TFloat2d& Amax, TFloat2d& Azero, bool& Aautozoom) const {
    Amin = m_maporigin.mapzero;
    Amax = plus(plus(m_maporigin.mapzero, m_maporigin.mapxx), m_maporigin.mapyy);
    Azero = m_map->globloc().zero;
    Aautozoom = m_maporigin.autozoom;
}

void TPainterControl::setOrthoKS(const TFloat2d& Amin, const TFloat2d& Amax, const TFloat2d& Azero,
                                 bool Aautozoom) {
    // All three are checked before the first change, so a bad corner cannot leave a new zero point
    // with the old rectangle.
    if (!acceptMapState({Amin, Amax, Azero}))
        return;
    setZero(Azero);
    setRect(Amin, Amax);
    // Set last because setRect clears it when the rectangle is new.
    m_maporigin.autozoom = Aautozoom;
}

void TPainterControl::moveZero(const TFloat2d& Azero) {
    TFloat2d min, max, zero;
    bool zoom = false;
    getOrthoKS(min, max, zero, zoom);
    // Local plus zero is global, so the corners move against the zero point. From zero 1000 to
    // 1100, a local x of 100 becomes 0 and stays at global 1100.
    const TFloat2d d = minus(zero, Azero);
    setOrthoKS(plus(min, d), plus(max, d), Azero, zoom);
}

void TPainterControl::updateview() {
    if (m_map->valid()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (const auto& painter : m_painter)
            painter->updateview();
        QApplication::restoreOverrideCursor();
    }
    // Fired for an invalid map too, and after the layers have recomputed.
    if (onNewView)
        onNewView(this);
    invalidateBuffer();
}

// The first layer that reports a hit wins and later ones are not asked. No hit, or an invalid map,
// clears the pick.
bool TPainterControl::pick(int32_t Axx, int32_t Ayy) {
    if (m_map->valid())
        for (const auto& painter : m_painter) {
            TPainterPickingData found;
            if (!painter->pick(Axx, Ayy, found))
                continue;
            // Picking the same element again keeps the cached image.
            if (found.obj != m_picked.obj || found.index != m_picked.index) {
                m_picked = found;
                invalidateBuffer();
            }
            return true;
        }
    deletepicking();
    return false;
}

void TPainterControl::loadMap(const TXMLTag& Atag) {
    setMap(Atag.getParamFloat2d("mapzero"), Atag.getParamFloat2d("mapxx"), Atag.getParamFloat2d("mapyy"));
    m_maporigin.autozoom = Atag.getParamBool("autozoom", false);
}

void TPainterControl::saveMap(TXMLTag& Atag) const {
    Atag.setParamFloat2d("mapzero", m_maporigin.mapzero);
    Atag.setParamFloat2d("mapxx", m_maporigin.mapxx);
    Atag.setParamFloat2d("mapyy", m_maporigin.mapyy);
    Atag.setParamBool("autozoom", m_maporigin.autozoom);
}

// Starts from the request instead of the fitted map, so a series of resizes does not add up
// distortions.
void TPainterControl::fitToClient() {
    m_map->setSize(width(), height());
    m_map->updatemap(m_maporigin.mapzero, m_maporigin.mapxx, m_maporigin.mapyy);
    updateview();
}

void TPainterControl::renderBuffer() {
    m_buffer = QImage(width(), height(), QImage::Format_RGB32);
    QPainter painter(&m_buffer);
    TCanvas canvas(painter);
    canvas.setFont(font());
    TCanvasHelper::setBrush(canvas, schemeWindow, TBrushStyle::bsSolid);
    // Covers the margins too, which the clipped pass below cannot reach.
    canvas.fillRect(TRect{0, 0, width(), height()});
    TCanvasHelper::setBrushStyle(canvas, TBrushStyle::bsClear);
    if (m_map->valid()) {
        for (const auto& layer : m_painter)
            layer->paintBufferBeforeClipping(canvas);
        painter.setClipRect(mapRect(*m_map));
        for (const auto& layer : m_painter)
            layer->paintBuffer(canvas);
        painter.setClipping(false);
    }
    m_invalidbuffer = false;
}

void TPainterControl::freeze(bool Afreeze) {
    m_frozen += Afreeze ? 1 : -1;
    if (m_frozen == 0)
        update();
}

void TPainterControl::paintContent() {
    // No layer is called here, neither to fit, to render nor to paint.
    if (m_frozen > 0) {
        Canvas().painter().drawImage(0, 0, m_buffer);
        TPaintBoxControl::paintContent();
        return;
    }
    // Comes before the size and buffer checks so that they work with the view it asks for.
    if (m_maporigin.autozoom)
        autozoom();
    // The buffer starts out empty, so the first paint passes here as well. It leads to updateview,
    // which means onNewView can fire during a paint.
    if (m_buffer.width() != width() || m_buffer.height() != height())
        fitToClient();
    if (m_invalidbuffer)
        renderBuffer();
    TCanvas& canvas = Canvas();
    canvas.painter().drawImage(0, 0, m_buffer);
    if (m_map->valid()) {
        canvas.setFont(font());
        TCanvasHelper::setBrushStyle(canvas, TBrushStyle::bsClear);
        canvas.painter().setClipRect(mapRect(*m_map));
        for (const auto& layer : m_painter)
            layer->paint(canvas);
        if (m_hasmouse)
            for (const auto& interactive : m_interactive)
                interactive->paint(canvas);
        canvas.painter().setClipping(false);
    }
    TPaintBoxControl::paintContent();
}

// Draws the layers straight onto the page without the cached image; the interactive layers are
// left out.
void TPainterControl::printContent(TPainterPrinterServer& AprinterServer) {
    TCanvas* canvas = AprinterServer.canvas();
    if (canvas == nullptr)
        return;
    // The layers know just this one map, so it takes the page size for the duration of the print.
    m_map->setSize(AprinterServer.width(), AprinterServer.height());
    m_map->updatemap(m_maporigin.mapzero, m_maporigin.mapxx, m_maporigin.mapyy);
    updateview();
    if (m_map->valid()) {
        canvas->setFont(font());
        TCanvasHelper::setBrushStyle(*canvas, TBrushStyle::bsClear);
        for (const auto& layer : m_painter)
            layer->paintBufferBeforeClipping(*canvas);
        canvas->painter().setClipRect(mapRect(*m_map));
        for (const auto& layer : m_painter)
            layer->paintBuffer(*canvas);
        for (const auto& layer : m_painter)
            layer->paint(*canvas);
        canvas->painter().setClipping(false);
    }
    // Gives the map its screen size back and lets the layers recompute; without it they would go
    // on painting for the page.
    fitToClient();
}

void TPainterControl::takeFocus() {
    if (!hasFocus())
        setFocus();
}

void TPainterControl::mousePressEvent(QMouseEvent* Aevent) {
    const QPoint pos = Aevent->position().toPoint();
    if (Aevent->button() == Qt::RightButton && !isVisible())
        return;
    if (Aevent->button() != Qt::LeftButton && Aevent->button() != Qt::RightButton)
        return;
    takeFocus();
    if (!m_hasmouse) {
        m_draging = false;
        m_dragpicked = false;
    } else if (Aevent->button() == Qt::LeftButton)
        mouseLeftDown(pos.x(), pos.y());
    else
        mouseRightDown(pos.x(), pos.y());
}

// Does not begin a drag, so moving during the second press of a double click does not pan.
void TPainterControl::mouseDoubleClickEvent(QMouseEvent* Aevent) {
    if (Aevent->button() != Qt::LeftButton)
        return;
    const QPoint pos = Aevent->position().toPoint();
    takeFocus();
    if (!m_hasmouse) {
        m_draging = false;
        m_dragpicked = false;
    } else
        mouseLeftDoubleClick(pos.x(), pos.y());
}

void TPainterControl::mouseReleaseEvent(QMouseEvent* Aevent) {
    if (Aevent->button() != Qt::LeftButton && Aevent->button() != Qt::RightButton)
        return;
    const QPoint pos = Aevent->position().toPoint();
    // Either button picks on release, unless the press became a drag.
    if (m_hasmouse && !m_draging)
        mouseUp(pos.x(), pos.y());
    m_draging = false;
    m_dragpicked = false;
}

void TPainterControl::mouseMoveEvent(QMouseEvent* Aevent) {
    m_hasmouse = true;
    const QPoint pos = Aevent->position().toPoint();
    mouseMove(pos.x(), pos.y(), Aevent->modifiers());
}

void TPainterControl::wheelEvent(QWheelEvent* Aevent) {
    const QPoint pos = Aevent->position().toPoint();
    const QPoint delta = Aevent->angleDelta();
    mouseWheel(pos.x(), pos.y(), Aevent->modifiers(), delta.y() != 0 ? delta.y() : delta.x());
    Aevent->accept();
}

// Releasing the interactive layers and repainting removes the crosshair; an unfinished drag ends
// here.
void TPainterControl::leaveEvent(QEvent* Aevent) {
    TPaintBoxControl::leaveEvent(Aevent);
    if (m_hasmouse) {
        for (const auto& interactive : m_interactive)
            interactive->release();
        m_hasmouse = false;
        update();
    }
    m_dragpicked = false;
    m_draging = false;
}

void TPainterControl::resizeEvent(QResizeEvent* Aevent) {
    TPaintBoxControl::resizeEvent(Aevent);
    clipMap();
}

// Passes the position to the interactive layers, then pans if a press is under way. The map moves
// against the mouse, so the content follows it.
void TPainterControl::mouseMove(int32_t Ax, int32_t Ay, Qt::KeyboardModifiers Ashift) {
    if (!m_map->valid())
        return;
    for (const auto& interactive : m_interactive)
        interactive->setPosition(Ax, Ay);
    if (onCursorChange)
        onCursorChange(this);
    if (!m_dragpicked) {
        update();
        return;
    }
    // One pixel of shake while pressing is no drag.
    if (!m_draging)
        m_draging = std::abs(Ax - m_dragstart.x()) > 1 || std::abs(Ay - m_dragstart.y()) > 1;
    if (!m_draging)
        return;
    const TPainterMapKS& ks = m_map->ks();
    // Expressed along the map's own axes, so that the movement bits can cancel one direction even
    // if the map is turned. Shift lifts the limits.
    TFloat2d unit = ks.makeLocalMap(minus(m_map->getCoordLocal(m_dragstart), m_map->getCoordLocal(Ax, Ay)));
    if (!(Ashift & Qt::ShiftModifier)) {
        if ((m_movements & 1) == 0)
            unit.x = 0.0;
        if ((m_movements & 2) == 0)
            unit.y = 0.0;
    }
    setMap(plus(m_maporigin.mapzero, ks.makeGlobalMap(unit)), m_maporigin.mapxx, m_maporigin.mapyy);
    updateview();
    // The next step is measured from here; otherwise the distance already panned would count
    // again.
    m_dragstart = QPoint(Ax, Ay);
}

void TPainterControl::mouseLeftDown(int32_t Ax, int32_t Ay) {
    if (m_dragpicked)
        return;
    m_dragstart = QPoint(Ax, Ay);
    m_dragpicked = true;
}

void TPainterControl::mouseRightDown(int32_t Ax, int32_t Ay) {
    mouseLeftDown(Ax, Ay);
}

bool TPainterControl::mouseLeftDoubleClick(int32_t Ax, int32_t Ay) {
    const bool found = pick(Ax, Ay);
    if (found && onPickDbl)
        onPickDbl(this);
    return found;
}

void TPainterControl::mouseUp(int32_t Ax, int32_t Ay) {
    if (m_draging)
        return;
    // Taken before pick overwrites the record. onPick fires for a hit, even a repeated one, and
    // once when a click on empty space clears the pick.
    const bool hadPick = m_picked.obj != nullptr;
    const bool found = pick(Ax, Ay);
    if ((found || (hadPick && m_picked.obj == nullptr)) && onPick)
        onPick(this);
}

void TPainterControl::mouseWheel(int32_t Ax, int32_t Ay, Qt::KeyboardModifiers Ashift, int32_t AwheelDelta) {
    // One notch of 120 gives -0.12, a view 12 percent smaller. The limits keep the factor 1 + r
    // between 0.1 and 11, so it never reaches zero or turns negative.
    const double r = std::clamp(AwheelDelta * -0.001, -0.9, 10.0);
    const TPainterControlMapProperty origin = m_maporigin;
    if (!(Ashift & Qt::ControlModifier) && (m_movements & 4) == 0) {
        // A notch scrolls 1.2 percent of the view, vertically if that is allowed, otherwise
        // horizontally.
        const double s = -0.1 * r;
        TFloat2d zero;
        if (m_movements & 2)
            zero = plus(origin.mapzero, times(s, origin.mapyy));
        else if (m_movements & 1)
            zero = plus(origin.mapzero, times(s, origin.mapxx));
        else
            return;
        setMap(zero, origin.mapxx, origin.mapyy);
        updateview();
        return;
    }
    const double e = static_cast<double>(Ax) / width();
    // Pixels count downwards but mapyy points up. At height 100, pixel 25 is 0.75 of the way up.
    const double f = 1.0 - static_cast<double>(Ay) / height();
    const TFloat2d anchor = plus(origin.mapzero, plus(times(e, origin.mapxx), times(f, origin.mapyy)));
    const double k = 1.0 + r;
    const TFloat2d xx = (Ashift & Qt::ShiftModifier) ? origin.mapxx : times(k, origin.mapxx);
    const TFloat2d yy = times(k, origin.mapyy);
    // Puts the corner where the anchor keeps its fractions e and f. With anchor (50, 75), e 0.25,
    // f 0.75 and a new size of 176 by 88 it is (6, 9).
    setMap(minus(anchor, plus(times(e, xx), times(f, yy))), xx, yy);
    updateview();
}

} // namespace vx
