// oneTBB has a member named "emit", which Qt defines away as a keyword: TBB comes first.
#include <tbb/parallel_for.h>

#include "app/forms/map/UvxPMPainterSectors.h"

#include "core/UProcessLogInterface.h"
#include "core/UThreadOwn.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBOutlines.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UCanvasHelper.h"
#include "ui/UJob.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vx {

namespace {

// Red sits in the lowest byte: 204 + 221 * 256 + 255 * 65536 = 16768460.
constexpr TColor SECTOR_FRAME_COLOR = 16768460; // 204, 221, 255
constexpr TColor EXCEPTION_COLOR = 16755370;    // 170, 170, 255
constexpr TColor EXCEPTION_SELECTED = 16764108; // 204, 204, 255
// Previews within these two bounds are kept, so that small changes of the zoom do not render
// everything again.
constexpr int32_t PREVIEW_KEEP_BELOW = 75;      // percent of the needed size
constexpr int32_t PREVIEW_KEEP_ABOVE = 200;

// Null when the project's pictures are of another class; the callers then go on without pictures.
TvxPMPictures* projectPictures(TvxPMProject& Aproject) {
    return dynamic_cast<TvxPMPictures*>(&Aproject.getPictures());
}

// The sector's rectangle on the map: a at the min corner (lower left), b at the max corner.
struct TSectorPixels {
    // Pixel rows count downwards, so a.y() is the bottom row and b.y() the top one. Wherever a top
    // is asked for, b.y() has to be passed.
    QPoint a, b;
};

TSectorPixels sectorPixels(const TPainterMap& Amap, const TvxPMDBSector& Asector) {
    return {Amap.getPixelLocal(Asector.m_min), Amap.getPixelLocal(Asector.m_max)};
}

// Horizontal and vertical lines of one pixel, the end left out as lines are.
void lineX(QPainter& Apainter, int32_t Ay, int32_t Ax1, int32_t Ax2, const QColor& Acolor) {
    // Ends that meet or cross draw nothing, which happens with sectors just a few pixels wide.
    if (Ax2 > Ax1)
        Apainter.fillRect(QRect(Ax1, Ay, Ax2 - Ax1, 1), Acolor);
}

void lineY(QPainter& Apainter, int32_t Ax, int32_t Ay1, int32_t Ay2, const QColor& Acolor) {
    if (Ay2 > Ay1)
        Apainter.fillRect(QRect(Ax, Ay1, 1, Ay2 - Ay1), Acolor);
}

// An object's extent on the map: its corners' pixels, a at the min corner, and its colour.
// A selected object's rectangle gets the translucent orange fill and the pen is set.
struct TExtent {
    QPoint a, b;
};

// The pen colour stays set on the canvas after the return: frameExtent and the area outlines draw
// with it, and the height points read it back as their base colour. Call this before drawing the
// object's lines.
TExtent markExtent(TCanvas& Acanvas, const TPainterMap& Amap, const TFloat2d& Agmin, const TFloat2d& Agmax,
                   bool Aselected) {
    const TExtent extent{Amap.getPixelGlobal(Agmin), Amap.getPixelGlobal(Agmax)};
    if (Aselected)
        fillRectAlpha(Acanvas, extent.a, extent.b, MAP_COLOR_ORANGE, MAP_SELECTED_ALPHA);
    TCanvasHelper::setPenColor(Acanvas, Aselected ? MAP_COLOR_ORANGE : MAP_COLOR_LIGHTGREY);
    return extent;
}

// The rectangle between the corners, without its right and bottom edge.
void frameExtent(TCanvas& Acanvas, const TExtent& Aextent) {
    // With a at (10, 50) and b at (30, 20) the frame runs from (10, 20) to (29, 49), so two
    // extents that touch do not draw over each other's edge.
    drawFrame(Acanvas, Aextent.a.x(), Aextent.b.y(), Aextent.b.x() - 1, Aextent.a.y() - 1);
}

} // namespace

void drawFrame(TCanvas& Acanvas, int32_t Aleft, int32_t Atop, int32_t Aright, int32_t Abottom) {
    // A polyline does not close itself, hence the first corner again at the end.
    Acanvas.polyline({QPoint(Aleft, Atop), QPoint(Aright, Atop), QPoint(Aright, Abottom),
                      QPoint(Aleft, Abottom), QPoint(Aleft, Atop)});
}

// Doubles the step until the points left are at most one and a half per pixel of area. 1000 points
// on 100 pixels have a limit of 150: 1000, 500, 250, 125 gives step 8. With no area the limit is 0
// and the step grows beyond the count, so a loop from 1 visits just the first point.
int64_t thinningStep(int64_t Acount, int64_t Aarea) {
    const int64_t limit = std::max<int64_t>(Aarea, 0) * 3 / 2;
    int64_t n = Acount, step = 1;
    while (n > limit) {
        n /= 2;
        step *= 2;
    }
    return step;
}

// --- sectors ----------------------------------------------------------------------------

TvxPMPainterSectors::TvxPMPainterSectors(TvxPMProject* Aproject) : TvxPMPainterProject(Aproject) {}

TvxPMPainterSectors::~TvxPMPainterSectors() {
    // Raised before the job is let go: the job reads it ahead of each sector and works on this
    // object's task list.
    m_stop = true;
    m_job.reset();
}

// Starts one round of preview rendering: the sizes are planned here under locks, the pixels are
// made in a job, and finishPreviews stores them once the timer sees the job at rest.
void TvxPMPainterSectors::updateview() {
    TvxPMProject* project = m_project;
    if (project == nullptr)
        return;
    // While a job exists the task list belongs to it, so a further request is just noted. However
    // many come in, one new round follows.
    if (m_job) {
        m_again = true;
        return;
    }
    TvxPMSectors& sectors = project->getSectors();
    TvxPMPictures* pictures = projectPictures(*project);
    const TFloat3d zero = *project->getZero();
    // Planned under the locks: far previews freed, missing ones added empty, the sizes
    // decided. The job renders without them, as the window goes on painting meanwhile.
    {
        TReadGuard projectLock(*project);
        // A write lock, since previews are freed and added and the sectors get their preview ids.
        // The project is locked before the sectors here and in finishPreviews; keep that order, as
        // opposite orders can deadlock.
        TWriteGuard sectorsLock(sectors);
        if (pictures)
            pictures->getRead();
        const TFloat2d bmin = m_map->boundmin(), bmax = m_map->boundmax();
        // Half a view is kept on every side: a view from 0 to 100 spares what lies between -50 and
        // 150, so short pans find their previews still there.
        const double hw = (bmax.x - bmin.x) / 2, hh = (bmax.y - bmin.y) / 2;
        sectors.deletePreviews(makeFloat2d(bmin.x - hw, bmin.y - hh), makeFloat2d(bmax.x + hw, bmax.y + hh),
                               2);
        TPainterPreviews& previews = sectors.getPreviews();
        for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
            TvxPMDBSector& s = *sectors.getSector(i);
            if (!m_map->isLocalRectVisible(s.m_min, s.m_max))
                continue;
            int32_t rx = 0, ry = 0;
            if (pictures)
                pictures->getMaxResolution(makeFloat2d(s.m_min.x + zero.x, s.m_min.y + zero.y),
                                           makeFloat2d(s.m_max.x + zero.x, s.m_max.y + zero.y), rx, ry);
            // The smallest of what the pictures offer, the cap and the pixels on screen: pictures
            // of 1000 pixels shown on 300 need 300, if the cap allows it. Without pictures rx is 0
            // and is raised to 1, as a preview needs at least one pixel.
            rx = std::max(1,
                          std::min({rx, PAINTER_PREVIEW_MAX_SIDE, m_map->getPixelsX(s.m_max.x - s.m_min.x)}));
            ry = std::max(1,
                          std::min({ry, PAINTER_PREVIEW_MAX_SIDE, m_map->getPixelsY(s.m_max.y - s.m_min.y)}));
            if (s.m_previewId > 0 && previews.contains(s.m_previewId)) {
                const TPainterPreviewResolution has = previews.getResolutionId(s.m_previewId, false);
                // Both sides must fit. If 400 pixels are needed, a width from 300 to 800 is good
                // enough; smaller looks coarse and larger wastes memory.
                if (has.width >= rx * PREVIEW_KEEP_BELOW / 100 &&
                    has.width <= rx * PREVIEW_KEEP_ABOVE / 100 &&
                    has.height >= ry * PREVIEW_KEEP_BELOW / 100 &&
                    has.height <= ry * PREVIEW_KEEP_ABOVE / 100)
                    continue;
            } else {
                // Reached also when the sector still carries an id whose preview is gone, for
                // instance freed above; the new id replaces it.
                s.m_previewId = previews.addDefault(s.m_min, s.m_max, rx, ry);
            }
            // The corners are copied along with the id, so that the job can do without the sectors
            // and finishPreviews can tell whether the id still means the same rectangle.
            m_tasks.push_back({s.m_previewId, s.m_min, s.m_max, {rx, ry}, nullptr});
        }
        if (pictures)
            pictures->doneRead();
    }
    if (m_tasks.empty())
        return;
    // The texture manager expects the default colour with red and blue exchanged.
    const int32_t coldef = project->getColdef();
    // Swaps the lowest and the third byte and leaves the other two: 0x112233 becomes 0x332211.
    const int32_t defcol = (coldef & 0xFF00FF00) | ((coldef & 0xFF) << 16) | ((coldef >> 16) & 0xFF);
    m_cancelled = false;
    // The job holds the pictures' read lock throughout but none on project or sectors. It writes
    // its results into m_tasks, which must not be touched from outside until the job is over.
    m_job = std::make_unique<TJob>([this, pictures, defcol] {
        if (pictures)
            pictures->getRead();
        const auto watcher = TThreadOwn::create<TCancelThread>();
        for (TPreviewTask& task : m_tasks) {
            // Asked before each sector, so one already begun is completed. The tasks after a stop
            // keep null pixels, which finishPreviews recognises.
            if (watcher->cancel() || m_stop) {
                m_cancelled = true;
                break;
            }
            // Start corner, way across and way down: for a sector from (0, 0) to (100, 100) these
            // are (0, 100), (100, 0) and (0, -100). The first row is therefore the upper edge, as
            // paintBuffer expects it.
            task.pixels = TPainterPreviews::render(
                makeFloat2d(task.min.x, task.max.y), makeFloat2d(task.max.x - task.min.x, 0.0),
                makeFloat2d(0.0, task.min.y - task.max.y), task.size, defcol, false);
        }
        if (pictures)
            pictures->doneRead();
    });
    // Made once and used again for later rounds. A QTimer fires in the thread it lives in, so the
    // results are taken over there and not inside the job.
    if (!m_poll) {
        m_poll = std::make_unique<QTimer>();
        QObject::connect(m_poll.get(), &QTimer::timeout, m_poll.get(), [this] {
            if (m_job && !m_job->isBusy())
                finishPreviews();
        });
    }
    m_job->start();
    m_poll->start(5);
}

void TvxPMPainterSectors::finishPreviews() {
    m_poll->stop();
    // The job has to be gone before the end of this method, since updateview takes an existing one
    // as a sign to wait and would merely set m_again once more.
    m_job.reset();
    if (TvxPMProject* project = m_project) {
        TvxPMSectors& sectors = project->getSectors();
        TReadGuard projectLock(*project);
        TWriteGuard sectorsLock(sectors);
        TPainterPreviews& previews = sectors.getPreviews();
        for (TPreviewTask& task : m_tasks) {
            // The sectors may have been cut anew meanwhile: an id that now names another
            // rectangle, or none, takes nothing.
            const int32_t ind = previews.searchIndex(task.id);
            if (!previews.checkIndex(ind) || !previews.getData(ind).min.isEqual(task.min) ||
                !previews.getData(ind).max.isEqual(task.max))
                continue;
            // Null pixels mean that no image was made, as after a cancel; the preview then gets
            // the default content in the planned size.
            if (task.pixels)
                previews.update(task.id, std::move(task.pixels), task.size);
            else
                previews.updateDefault(task.id, task.size.width, task.size.height);
        }
    }
    m_tasks.clear();
    // The locks have ended with the block above, so the log is not called while project and
    // sectors are held.
    if (m_cancelled)
        if (TProcessLogInterface* log = getUiServices().getProcessLog())
            log->addWarning(resourceText(TEXT_MAP_PREVIEWS_CANCELLED));
    // Cleared before the call, so that requests arriving during the new round are noted afresh.
    // The task list must be empty by then, because updateview appends to it.
    if (m_again) {
        m_again = false;
        if (m_map->valid())
            updateview();
    }
    // Called after a cancelled round as well, and also when the next round has just begun, so that
    // what is ready can be shown in the meantime.
    if (onPreviewsReady)
        onPreviewsReady();
}

void TvxPMPainterSectors::paintBuffer(TCanvas& Acanvas) {
    TvxPMProject* project = m_project;
    if (project == nullptr)
        return;
    TvxPMSectors& sectors = project->getSectors();
    TReadGuard guard(sectors);
    const TPainterPreviews& previews = sectors.getPreviews();
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
        const TvxPMDBSector& s = *sectors.getSector(i);
        if (s.m_previewId <= 0 || !m_map->isLocalRectVisible(s.m_min, s.m_max))
            continue;
        // Points into the previews' own storage, which the QImage below wraps without copying. The
        // read lock must therefore last until the image is drawn.
        const uint8_t* pixels = previews.getPreviewId(s.m_previewId);
        if (pixels == nullptr)
            continue;
        const TPainterPreviewResolution size = previews.getResolutionId(s.m_previewId, true);
        // The stored rows are 32-bit pixels of blue, green, red and a spare byte, the first
        // along the sector's upper edge: the image's own layout.
        const QImage image(pixels, size.width, size.height, size.width * 4, QImage::Format_RGB32);
        const TSectorPixels p = sectorPixels(*m_map, s);
        // The image is stretched to the sector's present rectangle, so a preview of another size
        // still fills it.
        Acanvas.stretchDraw(TRect{p.a.x(), p.b.y(), p.b.x(), p.a.y()}, image);
    }
    if ((m_appearance & MAP_APPEARANCE_CELLGRID) == 0)
        return;
    const QColor grid = toQColor(scaleColor(MAP_COLOR_DARKGREY, 115));
    // A second pass over the sectors, so that no preview drawn later covers the grid of an earlier
    // sector.
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
        const TvxPMDBSector& s = *sectors.getSector(i);
        if (!m_map->isLocalRectVisible(s.m_min, s.m_max))
            continue;
        const auto [a, b] = sectorPixels(*m_map, s);
        QPainter& painter = Acanvas.painter();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Inner lines only, hence from 1 to one below the count. Multiplying before dividing keeps
        // the rounding from adding up: between rows 100 and 0, three cells give lines at 67 and
        // 34.
        for (int32_t k = 1; k < s.m_county; ++k)
            lineX(painter, a.y() + k * (b.y() - a.y()) / s.m_county, a.x() + 1, b.x() - 1, grid);
        for (int32_t k = 1; k < s.m_countx; ++k)
            lineY(painter, a.x() + k * (b.x() - a.x()) / s.m_countx, b.y() + 1, a.y() - 1, grid);
    }
}

void TvxPMPainterSectorFrames::paintBuffer(TCanvas& Acanvas) {
    TvxPMProject* project = m_project;
    if (project == nullptr)
        return;
    TvxPMSectors& sectors = project->getSectors();
    TReadGuard guard(sectors);
    TCanvasHelper::setBrushStyle(Acanvas, TBrushStyle::bsClear);
    TCanvasHelper::setPenColor(Acanvas, SECTOR_FRAME_COLOR);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
        const TvxPMDBSector& s = *sectors.getSector(i);
        if (!m_map->isLocalRectVisible(s.m_min, s.m_max))
            continue;
        const auto [a, b] = sectorPixels(*m_map, s);
        // Unlike frameExtent this includes the right and bottom edge, so neighbouring sectors
        // share one line instead of showing two side by side.
        drawFrame(Acanvas, a.x(), b.y(), b.x(), a.y());
    }
}

// Tints sectors whose m_status is 1, 2 or 4, each in its own colour; other values leave the sector
// as it is. The fill is translucent, so the preview stays visible below it.
void TvxPMPainterSectors::paint(TCanvas& Acanvas) {
    TvxPMProject* project = m_project;
    if (project == nullptr)
        return;
    TvxPMSectors& sectors = project->getSectors();
    TReadGuard guard(sectors);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
        const TvxPMDBSector& s = *sectors.getSector(i);
        TColor color;
        switch (s.m_status) {
        case 1:
            color = 170; // 170, 0, 0
            break;
        case 2:
            color = 43520; // 0, 170, 0
            break;
        case 4:
            color = 11184640; // 0, 170, 170
            break;
        default:
            continue;
        }
        if (m_map->isLocalRectVisible(s.m_min, s.m_max)) {
            const TSectorPixels p = sectorPixels(*m_map, s);
            fillRectAlpha(Acanvas, p.a, p.b, color, MAP_SELECTED_ALPHA);
        }
    }
}

// --- pictures ---------------------------------------------------------------------------

void TvxPMPainterPictures::paintBuffer(TCanvas& Acanvas) {
    TvxPMProject* project = m_project;
    TvxPMPictures* pictures = project ? projectPictures(*project) : nullptr;
    if (pictures == nullptr)
        return;
    TReadGuard guard(*pictures);
    // From last to first, so that picture 1 is drawn last and lies on top.
    for (int32_t i = pictures->getPictureCount(); i >= 1; --i) {
        TvxPMPictureAbstract& picture = *pictures->getPicture(i);
        TReadGuard pictureGuard(picture);
        TFloat2d gmin{}, gmax{};
        // The order of the tests counts: gmin and gmax mean something only after getMinmax has
        // returned true.
        if (!picture.getActive() || !picture.getMinmax(gmin, gmax) || !m_map->isGlobalRectVisible(gmin, gmax))
            continue;
        frameExtent(Acanvas, markExtent(Acanvas, *m_map, gmin, gmax, picture.getId() == m_selected));
    }
}

// --- height points ----------------------------------------------------------------------

void TvxPMPainterVertices::paintBuffer(TCanvas& Acanvas) {
    TvxPMProject* project = m_project;
    if (project == nullptr)
        return;
    TvxPMVertices& vertices = project->getVertices();
    TReadGuard guard(vertices);
    const TRect clip = Acanvas.clipRect();
    double zmin = 0.0, zmax = 0.0;
    // One height range for all the sources, so that brightness compares across them and not just
    // within one.
    vertices.getMinmaxZ(zmin, zmax);
    // At least 1, which avoids dividing by zero on flat ground.
    const double range = std::max(zmax - zmin, 1.0);
    QPainter& painter = Acanvas.painter();
    for (int32_t i = 1; i <= vertices.getVertexCount(); ++i) {
        const TvxPMVertexAbstract& source = *vertices.getVertex(i);
        TReadGuard sourceGuard(*vertices.getVertex(i));
        TFloat2d gmin{}, gmax{};
        if (!source.getActive() || !source.getMinMax(gmin, gmax) || !m_map->isGlobalRectVisible(gmin, gmax))
            continue;
        const bool selected = source.getId() == m_selected;
        const auto [a, b] = markExtent(Acanvas, *m_map, gmin, gmax, selected);
        // Kept aside as the base of the point shades, so that they follow the selection like the
        // frame does.
        const TColor color = Acanvas.m_penColor;
        frameExtent(Acanvas, {a, b});
        if (m_appearance & MAP_APPEARANCE_VERTICES) {
            // The part of the extent inside the clip, widened to 64 bits before subtracting, since
            // corners far outside the view can be large. No overlap gives a negative side and so
            // an area of 0.
            const int64_t width = int64_t{std::min(b.x(), clip.Right)} - std::max(a.x(), clip.Left);
            const int64_t height = int64_t{std::min(a.y(), clip.Bottom)} - std::max(b.y(), clip.Top);
            const int64_t area = width > 0 && height > 0 ? width * height : 0;
            const int64_t count = source.getVertexCount();
            // Uses the source's whole point count against its visible area, so zooming in on a
            // corner thins more than the points seen there would need.
            const int64_t step = thinningStep(count, area);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // Step 8 visits points 1, 9, 17 and so on.
            for (int64_t k = 1; k <= count; k += step) {
                const TFloat3d& v = *source.getVertex(static_cast<int32_t>(k));
                const QPoint p = m_map->getPixelGlobal(v.x, v.y);
                // The dot covers two pixels each way, so one starting in the last column or row
                // would stick out of the clip.
                if (p.x() <= clip.Left || p.x() >= clip.Right - 1 || p.y() <= clip.Top ||
                    p.y() >= clip.Bottom - 1)
                    continue;
                // Maps the heights to 10 to 100 percent brightness, so that the lowest points do
                // not turn black. Between 100 and 300 a height of 200 gives 0.5 * 90 + 10 = 55.
                const auto percent = static_cast<int32_t>(std::lround((v.z - zmin) / range * 90 + 10));
                painter.fillRect(QRect(p.x(), p.y(), 2, 2), toQColor(scaleColor(color, percent)));
            }
        }
        const TvxPMVertexExceptions& exceptions = source.getExceptions();
        // Changes the pen for the outlines, which come after the points and so lie above them. The
        // next source gets its own pen from markExtent.
        TCanvasHelper::setPenColor(Acanvas, selected ? EXCEPTION_SELECTED : EXCEPTION_COLOR);
        for (int32_t e = 1; e <= exceptions.getExceptionCount(); ++e) {
            const TDBOutlineAbstract* outline = exceptions.getException(e)->getOutline();
            if (outline == nullptr || outline->count() == 0)
                continue;
            std::vector<QPoint> points(static_cast<size_t>(outline->count()));
            // Outline points count from 1, the vector from 0. They are taken as global coordinates
            // as they stand, whereas area outlines need their zero added.
            for (int32_t k = 1; k <= outline->count(); ++k)
                points[static_cast<size_t>(k - 1)] = m_map->getPixelGlobal(outline->item2d(k));
            Acanvas.polyline(points);
        }
    }
}

// --- areas ------------------------------------------------------------------------------

namespace {

// The outlines of an area on the map: those whose box is in view, converted to pixels on
// every core, each a run of the shared point list.
struct TOutlineRuns {
    // Each run is a start in points and a length. Outlines of 4 and 3 points with a hidden one
    // between them give (0, 4) and (4, 3).
    std::vector<QPoint> points;
    std::vector<std::pair<size_t, size_t>> runs;
};

// Works in two parallel passes with a serial one between: the sizes are measured, the places
// handed out, then the pixels filled in. Each task writes just its own elements, so no lock is
// needed. The caller must hold the area's lock for the whole call.
TOutlineRuns outlineRuns(const TPainterMap& Amap, const TDBOutlines& Aols, const TFloat2d& Azero) {
    const auto count = static_cast<size_t>(Aols.maxind());
    std::vector<size_t> sizes(count, 0);
    tbb::parallel_for(size_t{0}, count, [&](size_t Ai) {
        const TDBOutlineAbstract& ol = *Aols.getOutline(static_cast<int32_t>(Ai + 1));
        TFloat2d mmin{}, mmax{};
        if (ol.count() > 0 && ol.getMinMax(mmin, mmax) &&
            Amap.isGlobalRectVisible(makeFloat2d(mmin.x + Azero.x, mmin.y + Azero.y),
                                     makeFloat2d(mmax.x + Azero.x, mmax.y + Azero.y)))
            sizes[Ai] = static_cast<size_t>(ol.count());
    });
    TOutlineRuns result;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        if (sizes[i] > 0) {
            result.runs.emplace_back(total, sizes[i]);
            total += sizes[i];
        }
    // The full size is set before the second pass, as growing the vector later would invalidate
    // the pointers the tasks write through.
    result.points.resize(total);
    // Kept per outline, hidden ones included, because the tasks know their outline's index and
    // runs has no entry for hidden ones. For sizes 4, 0, 3 the starts are 0, 4, 4.
    std::vector<size_t> start(count, 0);
    for (size_t i = 0, at = 0; i < count; ++i) {
        start[i] = at;
        at += sizes[i];
    }
    tbb::parallel_for(size_t{0}, count, [&](size_t Ai) {
        if (sizes[Ai] == 0)
            return;
        const TDBOutlineAbstract& ol = *Aols.getOutline(static_cast<int32_t>(Ai + 1));
        QPoint* out = result.points.data() + start[Ai];
        // Relies on the count being the one measured in the first pass; more points would run into
        // the next outline's range.
        for (int32_t k = 1; k <= ol.count(); ++k) {
            const TFloat2d& p = ol.item2d(k);
            out[k - 1] = Amap.getPixelGlobal(p.x + Azero.x, p.y + Azero.y);
        }
    });
    return result;
}

} // namespace

void TvxPMPainterAreas::paintBuffer(TCanvas& Acanvas) {
    TvxPMProject* project = m_project;
    if (project == nullptr)
        return;
    TvxPMAreas& areas = project->getAreas();
    TReadGuard guard(areas);
    TCanvasHelper::setBrushStyle(Acanvas, TBrushStyle::bsClear);
    for (int32_t i = 1; i <= areas.getAreasCount(); ++i) {
        TvxPMAreaAbstract& area = *areas.getArea(i);
        TReadGuard areaGuard(area);
        TFloat2d gmin{}, gmax{};
        if (!area.getActive() || !area.getMinmax(gmin, gmax) || !m_map->isGlobalRectVisible(gmin, gmax))
            continue;
        // Called for its side effects as well: an outlined area does not use the extent, but its
        // selection fill and pen colour come from here.
        const TExtent extent = markExtent(Acanvas, *m_map, gmin, gmax, area.getId() == m_selected);
        const auto* outlined = dynamic_cast<const TvxPMAreaOutlineAbstract*>(&area);
        // Without outlines the bounding rectangle stands in for the shape.
        if (outlined == nullptr || outlined->getOLs() == nullptr) {
            frameExtent(Acanvas, extent);
            continue;
        }
        const TOutlineRuns runs = outlineRuns(*m_map, *outlined->getOLs(), outlined->getZero());
        // Declared outside the loop, so that its storage is used again from one outline to the
        // next.
        std::vector<QPoint> ring;
        for (const auto& [begin, size] : runs.runs) {
            ring.assign(runs.points.begin() + static_cast<std::ptrdiff_t>(begin),
                        runs.points.begin() + static_cast<std::ptrdiff_t>(begin + size));
            Acanvas.polyline(ring);
        }
    }
}

} // namespace vx
