/*
 * Cuts closed outlines against each other or against axis-parallel rectangles through the engine's
 * intersection task, and cuts an outline into square cells. The outline methods check that their
 * inputs are closed and hand over to the cutter's overloads, which turn outlines and rectangles
 * into engine polygons, intersect them and convert the result meshes back. Each cut comes in two
 * forms: one returns a single outline or null, the other appends whatever results to the caller's
 * list. The split runs the appending rectangle cut once per cell.
 */
#include "geometry/UDBOutlineCutter.h"

#include <cmath>

#include "core/UProcessLogInterface.h"
#include "engine/MorvexBinding.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UEngineOutlineConversions.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

namespace {

// Polygon, mesh, set, trivial task: this chain gives the operand form that the binary intersection
// takes.
std::unique_ptr<TMICTask> leafOf(const TClipperPolygon& Apolygon) {
    auto mesh = TClipperMesh::Factory::Get();
    mesh->Add(&Apolygon);
    auto set = TMICMesh::Factory::Get(mesh.get());
    return TMICTask::Factory::GetTrivial(set.get());
}

// Calculates while both operand tasks are still alive, so callers get a finished task and only
// read its results.
std::unique_ptr<TMICTask> intersection(const TClipperPolygon& Aa, const TClipperPolygon& Ab) {
    auto left = leafOf(Aa);
    auto right = leafOf(Ab);
    auto task = TMICTask::Factory::GetBinaryIntersection(left.get(), right.get());
    task->Calculate();
    return task;
}

// Corners run counterclockwise when Amin is the lower left one: (0,0) and (2,1) give (0,0), (2,0),
// (2,1), (0,1). The first corner is not repeated at the end, just as toClipperPolygon leaves out
// the closing point.
std::unique_ptr<TClipperPolygon> rectangle(const TFloat2d& Amin, const TFloat2d& Amax) {
    auto polygon = TClipperPolygon::Factory::Get(4);
    clipperPolygonAddXY(*polygon, Amin.x, Amin.y);
    clipperPolygonAddXY(*polygon, Amax.x, Amin.y);
    clipperPolygonAddXY(*polygon, Amax.x, Amax.y);
    clipperPolygonAddXY(*polygon, Amin.x, Amax.y);
    return polygon;
}

bool closedWithPoints(const TDBOutlineAbstract& Aoutline) {
    return Aoutline.hasData() && Aoutline.isClosed(OUTLINE_EPS);
}

} // namespace

std::unique_ptr<TDBOutlineAbstract> TDBOutlineClipperCutter::clip(const TClipperPolygon& Aa,
                                                                  const TClipperPolygon& Ab,
                                                                  TDBOutlineClass AoutlineClass) {
    auto task = intersection(Aa, Ab);
    if (task->GetNumResults() != 1)
        return nullptr;
    auto result = task->GetResultAt(0);
    std::unique_ptr<TDBOutlines> outlines = micMeshToOutlines(*result, AoutlineClass);
    // One result mesh can still turn into several outlines, such as a piece and its hole, so the
    // count is checked a second time.
    if (outlines->maxind() != 1)
        return nullptr;
    std::unique_ptr<TDBOutlineAbstract> single(outlines->getOutline(1));
    // The list lets go of the outline without freeing it; otherwise the list and the returned
    // pointer would both own it.
    outlines->setObject(1, nullptr, false);
    return single;
}

std::unique_ptr<TDBOutlineAbstract> TDBOutlineClipperCutter::clip(const TDBOutlineAbstract& Aa,
                                                                  const TDBOutlineAbstract& Ab,
                                                                  TDBOutlineClass AoutlineClass) {
    // The temporary engine polygons live until the end of the full expression, hence past the
    // whole cut.
    return clip(*toClipperPolygon(Aa), *toClipperPolygon(Ab), AoutlineClass);
}

std::unique_ptr<TDBOutlineAbstract> TDBOutlineClipperCutter::clip(const TDBOutlineAbstract& Aa,
                                                                  const TFloat2d& Amin, const TFloat2d& Amax,
                                                                  TDBOutlineClass AoutlineClass) {
    return clip(*toClipperPolygon(Aa), *rectangle(Amin, Amax), AoutlineClass);
}

void TDBOutlineClipperCutter::clip(const TClipperPolygon& Aa, const TClipperPolygon& Ab,
                                   TDBOutlineClass AoutlineClass, TDBOutlines& outlines) {
    auto task = intersection(Aa, Ab);
    // A null result is skipped and the remaining ones are still converted.
    for (int32_t i = 0; i < task->GetNumResults(); ++i)
        if (auto result = task->GetResultAt(i))
            micMeshAddToOutlines(*result, outlines, AoutlineClass);
}

void TDBOutlineClipperCutter::clip(const TDBOutlineAbstract& Aa, const TDBOutlineAbstract& Ab,
                                   TDBOutlineClass AoutlineClass, TDBOutlines& outlines) {
    clip(*toClipperPolygon(Aa), *toClipperPolygon(Ab), AoutlineClass, outlines);
}

void TDBOutlineClipperCutter::clip(const TDBOutlineAbstract& Aa, const TFloat2d& Amin, const TFloat2d& Amax,
                                   TDBOutlineClass AoutlineClass, TDBOutlines& outlines) {
    clip(*toClipperPolygon(Aa), *rectangle(Amin, Amax), AoutlineClass, outlines);
}

// --- the outline's entry points ----------------------------------------------------------------

std::unique_ptr<TDBOutlineAbstract> TDBOutlineAbstract::clippercut(const TFloat2d& Amin, const TFloat2d& Amax,
                                                                   TDBOutlineClass AoutlineClass) const {
    // Null here means an open or empty outline, which the caller cannot tell from a cut with no
    // result or with several.
    if (!closedWithPoints(*this))
        return nullptr;
    return TDBOutlineClipperCutter::clip(*this, Amin, Amax, AoutlineClass);
}

std::unique_ptr<TDBOutlineAbstract> TDBOutlineAbstract::clippercut(const TDBOutlineAbstract& Aoutline,
                                                                   TDBOutlineClass AoutlineClass) const {
    if (!closedWithPoints(*this) || !Aoutline.isClosed(OUTLINE_EPS))
        return nullptr;
    return TDBOutlineClipperCutter::clip(*this, Aoutline, AoutlineClass);
}

void TDBOutlineAbstract::clippercut(const TFloat2d& Amin, const TFloat2d& Amax, TDBOutlineClass AoutlineClass,
                                    TDBOutlines& outlines) const {
    // An open or empty outline adds nothing and reports no error.
    if (closedWithPoints(*this))
        TDBOutlineClipperCutter::clip(*this, Amin, Amax, AoutlineClass, outlines);
}

void TDBOutlineAbstract::clippercut(const TDBOutlineAbstract& Aoutline, TDBOutlineClass AoutlineClass,
                                    TDBOutlines& outlines) const {
    if (closedWithPoints(*this) && Aoutline.isClosed(OUTLINE_EPS))
        TDBOutlineClipperCutter::clip(*this, Aoutline, AoutlineClass, outlines);
}

// Returns false only when the size is refused, and then nothing has been appended; an outline
// without bounds counts as done. Cells start at the lower left corner of the box: a width of 10
// with size 4 gives trunc(2.5) + 1 = 3 columns, reaching to 12.
bool TDBOutlineAbstract::split(double Asize, TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const {
    TFloat2d a, b;
    if (!getMinMax(a, b))
        return true;
    // Counted as doubles: a tiny or non-finite size must not reach an integer conversion.
    const double nx = std::isfinite(Asize) && Asize > 0.0 ? std::trunc((b.x - a.x) / Asize) + 1.0 : -1.0;
    const double ny = std::isfinite(Asize) && Asize > 0.0 ? std::trunc((b.y - a.y) / Asize) + 1.0 : -1.0;
    // Negated as a whole so that NaN counts are refused too, along with the -1 of an unusable
    // size. Once it passes, neither count exceeds MAX_SPLIT_CELLS, because the other is at least
    // 1.
    if (!(nx >= 1.0 && ny >= 1.0 && nx * ny <= static_cast<double>(MAX_SPLIT_CELLS))) {
        if (TProcessLogInterface* log = application().processLog)
            log->addError(resourceText("IDS_geo_outline_split_refused", {std::to_string(Asize)}));
        return false;
    }
    // Corners are computed from the indexes, not summed up, so the right edge of column i and the
    // left edge of column i + 1 are the same number and no gap or overlap builds up.
    for (int32_t i = 0; i < static_cast<int32_t>(nx); ++i)
        for (int32_t j = 0; j < static_cast<int32_t>(ny); ++j)
            clippercut(makeFloat2d(a.x + i * Asize, a.y + j * Asize),
                       makeFloat2d(a.x + (i + 1) * Asize, a.y + (j + 1) * Asize), AoutlineClass, outlines);
    return true;
}

} // namespace vx
