#pragma once

// The project's layers of the map below the hand-drawn content: the sectors with their
// picture previews, cell grids and generation progress, the pictures' frames, the height
// points and the areas. They read the project the map control hands them, each member under
// its read lock, and neither pick nor snap.

#include "app/forms/map/UvxPMPainterProject.h"
#include "project/UPainterPreviews.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace vx {

class TJob;
class TvxPMProject;

// Bits of the map's appearance the project layers read.
inline constexpr uint32_t MAP_APPEARANCE_SECTORINFO = 1;
inline constexpr uint32_t MAP_APPEARANCE_CELLGRID = 2;
inline constexpr uint32_t MAP_APPEARANCE_VERTICES = 4;

// Colours with red in the low byte.
inline constexpr TColor MAP_COLOR_LIGHTGREY = 13421772; // 204, 204, 204
inline constexpr TColor MAP_COLOR_ORANGE = 39372;       // 204, 153, 0
inline constexpr TColor MAP_COLOR_DARKGREY = 5592405;   // 85, 85, 85
inline constexpr uint8_t MAP_SELECTED_ALPHA = 80;

// The outline of the pixels from (Aleft, Atop) to (Aright, Abottom), all four edges
// included, as one polyline with the current pen.
void drawFrame(TCanvas& Acanvas, int32_t Aleft, int32_t Atop, int32_t Aright, int32_t Abottom);

class TvxPMPainterSectors : public TvxPMPainterProject {
public:
    explicit TvxPMPainterSectors(TvxPMProject* Aproject);
    // Waits for a running preview job, which it asks to stop.
    ~TvxPMPainterSectors() override;

    // Keeps the previews of the visible sectors at the size the view needs: frees those far
    // outside the view and renders those that are missing or far off that size on a job of
    // the UI kit, so that the window stays live meanwhile; held Escape leaves the rest
    // without new pixels. A view change while a job runs plans again once it ends.
    void updateview() override;
    // Previews and, with the cell-grid bit, the cells; the frames are a layer of their own.
    void paintBuffer(TCanvas& Acanvas) override;
    // Translucent fills of the sectors a generation run has reached.
    void paint(TCanvas& Acanvas) override;

    bool rendering() const { return m_job != nullptr; }
    // Called on the main thread when a job's previews are in place.
    std::function<void()> onPreviewsReady;

private:
    // One rendering of a job: the preview's id, its rectangle and size, and the pixels once
    // rendered (none when the job stopped before it).
    struct TPreviewTask {
        int32_t id;
        TFloat2d min, max;
        TPainterPreviewResolution size;
        std::unique_ptr<uint8_t[]> pixels;
    };

    std::unique_ptr<TJob> m_job;
    // Asks a running job to stop, for the layer goes.
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QTimer> m_poll;
    std::vector<TPreviewTask> m_tasks;
    bool m_cancelled = false;
    bool m_again = false;

    void finishPreviews();
};

// The sectors' frames, drawn after every other layer of the buffer, so that no fill, grid
// or point hides where the project ends.
class TvxPMPainterSectorFrames : public TvxPMPainterProject {
public:
    using TvxPMPainterProject::TvxPMPainterProject;
    void paintBuffer(TCanvas& Acanvas) override;
};

class TvxPMPainterPictures : public TvxPMPainterProject {
public:
    using TvxPMPainterProject::TvxPMPainterProject;
    // Frames from the last picture to the first, so that the first one ends on top.
    void paintBuffer(TCanvas& Acanvas) override;
};

class TvxPMPainterVertices : public TvxPMPainterProject {
public:
    using TvxPMPainterProject::TvxPMPainterProject;
    // Frames of the height-point sources; with the vertices bit their points, thinned to
    // about one and a half a visible pixel and shaded by height; their exclusion lines.
    void paintBuffer(TCanvas& Acanvas) override;
};

class TvxPMPainterAreas : public TvxPMPainterProject {
public:
    using TvxPMPainterProject::TvxPMPainterProject;
    // Outline areas as their lines, other areas as their extent.
    void paintBuffer(TCanvas& Acanvas) override;
};

// The thinning of a source's points: the step between drawn points for Acount points over a
// visible area of Aarea pixels (0 or less counts as none).
int64_t thinningStep(int64_t Acount, int64_t Aarea);

} // namespace vx
