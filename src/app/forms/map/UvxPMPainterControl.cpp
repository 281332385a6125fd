/*
 * Assembles the project's map from its layers and runs the construction modes, in which clicks
 * collect the points of a point, line, polygon or rectangle. Each mouse move stores the current
 * position, snapped to a layer's point where possible; a left click appends that stored position
 * and reports it through callbacks, and painting shows the collected points together with the
 * pointer. Without a construction mode the mouse buttons go to the base control. The code also
 * fits or restores the view from the project's sectors and shows the pointer's position and the
 * sector below it in the status bar.
 */
#include "app/forms/map/UvxPMPainterControl.h"

#include "app/forms/map/UvxPMPainterBuildings.h"
#include "app/forms/map/UvxPMPainterEnvironments.h"
#include "app/forms/map/UvxPMPainterSectors.h"
#include "app/forms/map/UvxPMPainterTrees.h"
#include "core/UStrNumbers.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

#include <QKeyEvent>

#include <algorithm>
#include <string>

namespace vx {

namespace {

constexpr TColor CONSTRUCTION_COLOR = 65280; // lime: 0, 255, 0
constexpr int ESCAPE_KEY = 27;
constexpr int32_t STATUS_POSITION = 1;
constexpr int32_t STATUS_SECTOR = 2;

} // namespace

TvxPMPainterControl::TvxPMPainterControl(QWidget* Aowner, TvxPMProject* Aproject)
    : TPainterControl(Aowner), m_project(Aproject) {
    auto sectors = std::make_unique<TvxPMPainterSectors>(Aproject);
    // The callback has to be set before the next statement, because the move leaves this pointer
    // empty.
    sectors->onPreviewsReady = [this] { invalidateBuffer(); };
    addPainter(std::move(sectors));
    addPainter(std::make_unique<TvxPMPainterPictures>(Aproject));
    addPainter(std::make_unique<TvxPMPainterEnvironments>(Aproject));
    addPainter(std::make_unique<TvxPMPainterVertices>(Aproject));
    addPainter(std::make_unique<TvxPMPainterAreas>(Aproject));
    addPainter(std::make_unique<TvxPMPainterTrees>(Aproject));
    addPainter(std::make_unique<TvxPMPainterBuildings>(Aproject));
    addPainter(std::make_unique<TvxPMPainterSectorFrames>(Aproject));
    addInteractive(std::make_unique<TvxPMPainterInteractiveCoursor>(&map(), appearance()));
    addInteractive(std::make_unique<TvxPMPainterInteractiveSectors>(&map(), appearance(), Aproject));
    setMapMode(TPainterMapMode::MAPMODE_MAXXY, TPainterMapScale::MAPSCALE_ASPECT, 7);
    setFocusPolicy(Qt::ClickFocus);
    // Makes this control the registered map view of the sectors; the destructor takes the
    // registration back.
    setSectorsMapView(this);
}

TvxPMPainterControl::~TvxPMPainterControl() {
    setConstructmode(CNSTR_NONE);
    // Another control may have registered itself since, and its registration must survive the end
    // of this one.
    if (getSectorsMapView() == this)
        setSectorsMapView(nullptr);
}

// Drops the collected points even when the mode stays the same. Finishing and Escape rely on this
// to start the same construction afresh.
void TvxPMPainterControl::setConstructmode(int32_t Aconstructmode) {
    m_cnstrmode = Aconstructmode;
    m_cnstrctdatas.clear();
    update();
}

void TvxPMPainterControl::finishConstruction() {
    // The callback runs while the points are still there to be read. The mode is read again
    // afterwards, so a mode set by the callback is kept.
    if (onCnstrctnFinish)
        onCnstrctnFinish(this);
    setConstructmode(m_cnstrmode);
}

void TvxPMPainterControl::autozoom() {
    TvxPMProject* project = m_project;
    if (project == nullptr) {
        TPainterControl::autozoom();
        return;
    }
    // Both results are kept apart so that setZero and setRect both run; joining the calls with ||
    // would skip the second one when the first answers true.
    bool z = false, r = false;
    {
        TvxPMSectors& sectors = project->getSectors();
        TReadGuard guard(sectors);
        TFloat2d min{}, max{};
        sectors.getMinMax(min, max);
        // A margin around the sectors keeps their outer frames off the map's border.
        const double margin = MAP_FIT_MARGIN * std::max(max.x - min.x, max.y - min.y);
        const TFloat3d* zero = project->getZero();
        z = setZero(makeFloat2d(zero->x, zero->y));
        r = setRect(makeFloat2d(min.x - margin, min.y - margin), makeFloat2d(max.x + margin, max.y + margin));
    }
    // The block above has ended, so the sectors' read lock is already released when the view is
    // updated.
    if (z || r)
        updateview();
    // Setting the rectangle cleared it: the view goes on following the sectors.
    TPainterControl::autozoom();
}

void TvxPMPainterControl::showStoredView() {
    if (m_project == nullptr)
        return;
    TFloat2d min{}, max{}, zero{};
    bool autozoom = true;
    // The values are copied out under the lock and applied after its release. Without a stored
    // view the current one stays as it is.
    bool stored = false;
    {
        TvxPMSectors& sectors = m_project->getSectors();
        TReadGuard guard(sectors);
        stored = sectors.getMapView(min, max, zero, autozoom);
    }
    if (stored)
        setOrthoKS(min, max, zero, autozoom);
}

void TvxPMPainterControl::mouseMove(int32_t Ax, int32_t Ay, Qt::KeyboardModifiers Ashift) {
    if (map().valid()) {
        const TFloat2d local = map().getCoordLocal(Ax, Ay);
        // Starting from an empty record removes the source of an earlier snap, which would
        // otherwise stay attached to a free position.
        m_cnstrctdata = TvxPMPainterCnstrctData{};
        m_cnstrctdata.point = makeFloat3d(local.x, local.y, 0.0);
        for (int32_t i = 1; i <= getPainterCount(); ++i) {
            TPainterSnapData snapped;
            // The first layer that snaps wins, so layers with a lower index take precedence. The
            // snapped point is in local coordinates like the free one, and z stays 0.
            if (getPainterAt(i)->snap(Ax, Ay, snapped)) {
                m_cnstrctdata.point.x = snapped.point.x;
                m_cnstrctdata.point.y = snapped.point.y;
                m_cnstrctdata.source = snapped.source;
                break;
            }
        }
    }
    TPainterControl::mouseMove(Ax, Ay, Ashift);
}

void TvxPMPainterControl::mouseLeftDown(int32_t Ax, int32_t Ay) {
    if (m_cnstrmode == CNSTR_NONE) {
        TPainterControl::mouseLeftDown(Ax, Ay);
        return;
    }
    // Takes the position stored by the last mouse move instead of Ax and Ay, so the click lands on
    // the snapped point and keeps its source.
    m_cnstrctdatas.push_back(m_cnstrctdata);
    if (onCnstrctnPoint)
        onCnstrctnPoint(this);
    // A point is complete after one click and a rectangle after two corners. Lines and polygons
    // have no fixed number of points and are finished by the right button.
    if (m_cnstrmode == CNSTR_POINT || (m_cnstrmode == CNSTR_RECTANGLE && m_cnstrctdatas.size() >= 2))
        finishConstruction();
    endDrag();
    update();
}

void TvxPMPainterControl::mouseUp(int32_t Ax, int32_t Ay) {
    // During construction the release is swallowed, just as the press never reached the base
    // control.
    if (m_cnstrmode == CNSTR_NONE)
        TPainterControl::mouseUp(Ax, Ay);
}

// Finishes a line from two points and a polygon from three. With fewer, the click does nothing and
// the construction goes on.
void TvxPMPainterControl::mouseRightDown(int32_t Ax, int32_t Ay) {
    if (m_cnstrmode == CNSTR_NONE)
        TPainterControl::mouseRightDown(Ax, Ay);
    else if ((m_cnstrmode == CNSTR_LINE && m_cnstrctdatas.size() >= 2) ||
             (m_cnstrmode == CNSTR_POLYGON && m_cnstrctdatas.size() >= 3))
        finishConstruction();
}

// Escape works in two steps: with points collected it drops them and keeps the mode, and with none
// it calls the abort callback. The mode itself is not changed here, so leaving it is up to that
// callback.
void TvxPMPainterControl::keyDown(int Akey) {
    if (Akey != ESCAPE_KEY || m_cnstrmode == CNSTR_NONE)
        return;
    if (!m_cnstrctdatas.empty())
        setConstructmode(m_cnstrmode);
    else if (onCnstrctnAbort)
        onCnstrctnAbort(this);
}

void TvxPMPainterControl::keyPressEvent(QKeyEvent* Aevent) {
    if (Aevent->key() == Qt::Key_Escape)
        keyDown(ESCAPE_KEY);
    else
        TPainterControl::keyPressEvent(Aevent);
}

void TvxPMPainterControl::paintContent() {
    // The base content comes first, so that the construction is drawn on top of it.
    TPainterControl::paintContent();
    if (!map().valid() || m_cnstrmode == CNSTR_NONE || m_cnstrctdatas.empty())
        return;
    TCanvas& canvas = Canvas();
    const auto pixel = [this](const TFloat3d& Apoint) { return map().getPixelLocal(Apoint.x, Apoint.y); };
    const QPoint current = pixel(m_cnstrctdata.point);
    TCanvasHelper::setPen(canvas, CONSTRUCTION_COLOR, 1, TPenStyle::psSolid);
    if (m_cnstrmode == CNSTR_LINE || m_cnstrmode == CNSTR_POLYGON) {
        std::vector<QPoint> line;
        // Leaves room for the pointer and the closing point: a polygon of three points with the
        // mouse over the map needs 3 + 1 + 1 = 5.
        line.reserve(m_cnstrctdatas.size() + 2);
        for (const TvxPMPainterCnstrctData& data : m_cnstrctdatas)
            line.push_back(pixel(data.point));
        if (hasMouse())
            line.push_back(current);
        // Closing starts at two collected points, because together with the pointer they already
        // show a triangle.
        if (m_cnstrmode == CNSTR_POLYGON && m_cnstrctdatas.size() >= 2)
            line.push_back(line.front());
        canvas.polyline(line);
        TCanvasHelper::setBrush(canvas, CONSTRUCTION_COLOR, TBrushStyle::bsSolid);
        for (const TvxPMPainterCnstrctData& data : m_cnstrctdatas) {
            const QPoint p = pixel(data.point);
            canvas.fillRect(TRect{p.x() - 1, p.y() - 1, p.x() + 2, p.y() + 2});
        }
        // The solid brush was only for the point marks; the canvas is left with a clear one.
        TCanvasHelper::setBrushStyle(canvas, TBrushStyle::bsClear);
    } else if (m_cnstrmode == CNSTR_RECTANGLE && hasMouse()) {
        // Spans from the first corner to the pointer, so there is nothing to show while the mouse
        // is away.
        fillRectAlpha(canvas, pixel(m_cnstrctdatas.front().point), current, CONSTRUCTION_COLOR,
                      MAP_SELECTED_ALPHA);
    }
}

bool TvxPMPainterInteractiveCoursor::setPosition(int32_t Ax, int32_t Ay) {
    // The base call comes first, because the text below is built from point().
    const bool result = TPainterInteractiveCoursor::setPosition(Ax, Ay);
    TApplicationStatusbar::status(
        "( " + floatToStrFixed(point().x, 2) + ", " + floatToStrFixed(point().y, 2) + " )", STATUS_POSITION);
    return result;
}

TvxPMPainterInteractiveSectors::TvxPMPainterInteractiveSectors(TPainterMap* Amap, uint32_t Aappearance,
                                                               TvxPMProject* Aproject)
    : m_project(Aproject) {
    m_map = Amap;
    m_appearance = Aappearance;
    release();
}

bool TvxPMPainterInteractiveSectors::setPosition(int32_t Ax, int32_t Ay) {
    // Cleared up front, so that each early return also stops paint from marking the previous
    // sector.
    m_valid = false;
    if ((m_appearance & MAP_APPEARANCE_SECTORINFO) == 0) {
        TApplicationStatusbar::status({}, STATUS_SECTOR);
        return false;
    }
    TvxPMProject* project = m_project;
    if (project == nullptr)
        return false;
    const TFloat2d p = m_map->getCoordLocal(Ax, Ay);
    const TFloat3d zero = *project->getZero();
    TvxPMSectors& sectors = project->getSectors();
    TReadGuard guard(sectors);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
        const TvxPMDBSector& s = *sectors.getSector(i);
        // The borders count as inside. On an edge shared by two sectors the lower index wins: with
        // 0 to 100 and 100 to 200, x = 100 belongs to the first.
        if (p.x < s.m_min.x || p.x > s.m_max.x || p.y < s.m_min.y || p.y > s.m_max.y)
            continue;
        const double w = s.m_max.x - s.m_min.x, h = s.m_max.y - s.m_min.y;
        const auto length = [](double Avalue) { return floatToStrFixed(Avalue, 2); };
        const auto texel = [](double Avalue) { return floatToStrFixed(Avalue, 4); };
        // The order must match the placeholders of the text resource. Texel sizes get four
        // decimals because they are small: a width of 100 over 1024 texels shows 0.0977, where two
        // decimals would give 0.10. Sector corners are local, so the project's zero is added to
        // show global values: 60 with a zero of 1000 gives 1060.00.
        const std::string values[16] = {std::to_string(s.m_line),
                                        std::to_string(s.m_column),
                                        length(w),
                                        length(h),
                                        std::to_string(s.m_countx),
                                        length(w / s.m_countx),
                                        std::to_string(s.m_county),
                                        length(h / s.m_county),
                                        std::to_string(s.m_texx),
                                        std::to_string(s.m_texy),
                                        texel(w / s.m_texx),
                                        texel(h / s.m_texy),
                                        length(s.m_min.x + zero.x),
                                        length(s.m_min.y + zero.y),
                                        length(s.m_max.x + zero.x),
                                        length(s.m_max.y + zero.y)};
        TApplicationStatusbar::status(
            resourceText(TEXT_MAP_SECTOR_INFO,
                         {values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                          values[7], values[8], values[9], values[10], values[11], values[12], values[13],
                          values[14], values[15]}),
            STATUS_SECTOR);
        // Keeps the index and no pointer, as the lock ends with this call and the sectors may
        // change before paint runs.
        m_sectorind = i;
        m_valid = true;
        break;
    }
    return m_valid;
}

void TvxPMPainterInteractiveSectors::paint(TCanvas& Acanvas) {
    TvxPMProject* project = m_project;
    if (!m_valid || project == nullptr)
        return;
    TvxPMSectors& sectors = project->getSectors();
    TReadGuard guard(sectors);
    // The index dates from the last mouse move, and the sector may be gone by now.
    if (!sectors.checkSectorIndex(m_sectorind))
        return;
    const TvxPMDBSector& s = *sectors.getSector(m_sectorind);
    const QPoint a = m_map->getPixelLocal(s.m_min), b = m_map->getPixelLocal(s.m_max);
    TCanvasHelper::setPenColor(Acanvas, MAP_COLOR_ORANGE);
    fillRectAlpha(Acanvas, a, b, MAP_COLOR_ORANGE, MAP_SELECTED_ALPHA);
    // Repeats the first corner at the end, since a polyline does not close itself.
    Acanvas.polyline({a, QPoint(b.x(), a.y()), b, QPoint(a.x(), b.y()), a});
}

} // namespace vx
