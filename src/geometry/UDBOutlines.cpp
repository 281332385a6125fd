/*
 * Treats a list of outlines, some of them holes, as one figure that can be edited, measured,
 * queried, combined and stored. Most operations pass through forEach(), which skips empty slots,
 * or forEach3d(), which also skips plan outlines. Union and difference turn the members into
 * engine meshes, run a task and turn its results back into plan outlines. Copying and streaming
 * rebuild members from their class name through createOutlineFromType(). The list takes over the
 * outlines handed to add(), hence the release() calls.
 */
#include "geometry/UDBOutlines.h"

#include <algorithm>
#include <cmath>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UTextOutput.h"
#include "engine/MorvexBinding.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutline3dmm.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBSortOutlines.h"
#include "geometry/UEngineOutlineConversions.h"
#include "geometry/UPolylineWriterInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_CLASS(TDBOutlines, TDBObject)

namespace {

// May be null; the callers test it before they log.
TProcessLogInterface* processLog() {
    return application().processLog;
}

// The cells of one side: how many a length needs at most Asize wide, or -1 when that
// count is out of reach.
int64_t cellsAlong(double Alength, double Asize) {
    // A length of 10 with cells of 4 gives trunc(2.5) + 1 = 3; an exact 8 also gives 3, one more
    // than needed. The limit is tested on the double, because casting a huge value to an integer
    // is undefined. NaN fails the comparison and gives -1 too.
    const double n = std::trunc(Alength / Asize) + 1.0;
    return n <= static_cast<double>(MAX_SPLIT_CELLS) ? static_cast<int64_t>(n) : -1;
}

// The results of a calculated task as plan outlines; null when there are none.
std::unique_ptr<TDBOutlines> resultsOf(TMICTask& Atask) {
    // Calculate() has to run before the results are counted. Results without a plan mesh are
    // passed over, so the list can come back empty without being null.
    Atask.Calculate();
    const int32_t n = Atask.GetNumResults();
    if (n <= 0)
        return nullptr;
    auto outlines = std::make_unique<TDBOutlines>();
    for (int32_t i = 0; i < n; ++i) {
        auto result = Atask.GetResultAt(i);
        if (result && result->HasPolyMesh2D())
            polyMesh2DToOutlines(*result->GetPolyMesh2D(), *outlines, TDBOutline2d::classInfo(), 0);
    }
    return outlines;
}

std::unique_ptr<TMICTask> leafOf(const TPolyMesh2D& Amesh) {
    auto set = TMICMesh::Factory::Get(&Amesh);
    return TMICTask::Factory::GetTrivial(set.get());
}

// Left minus right; the order of the operands matters. Null when the task has no results.
std::unique_ptr<TDBOutlines> difference(const TPolyMesh2D& Aleft, const TPolyMesh2D& Aright) {
    auto left = leafOf(Aleft);
    auto right = leafOf(Aright);
    auto task = TMICTask::Factory::GetBinaryDifference(left.get(), right.get());
    return resultsOf(*task);
}

} // namespace

// The names must equal what className() returns, since copy() looks them up and
// writeOutlineToStream() stores them. Changing one makes lists already stored unreadable. Unknown
// names give null.
std::unique_ptr<TDBOutlineAbstract> TDBOutlines::createOutlineFromType(const std::string& Atype) {
    if (Atype == "TDBOutline2d")
        return std::make_unique<TDBOutline2d>();
    if (Atype == "TDBOutline2dmm")
        return std::make_unique<TDBOutline2dmm>();
    if (Atype == "TDBOutline3d")
        return std::make_unique<TDBOutline3d>();
    if (Atype == "TDBOutline3dmm")
        return std::make_unique<TDBOutline3dmm>();
    return nullptr;
}

// Indices start at 1 and empty slots are skipped. The callback gets a modifiable outline even from
// a const list, because the list holds pointers.
template <class F>
void TDBOutlines::forEach(const F& Af) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (TDBOutlineAbstract* outline = getOutline(i))
            Af(*outline);
}

template <class F>
void TDBOutlines::forEach3d(const F& Af) const {
    forEach([&](TDBOutlineAbstract& Aoutline) {
        if (auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(&Aoutline))
            Af(*outline3d);
    });
}

void TDBOutlines::copy(const TDBOutlineAbstract& Aoutline) {
    // The copy has the same concrete class as the source. A class the factory does not know is
    // left out without a message.
    std::unique_ptr<TDBOutlineAbstract> clone = createOutlineFromType(Aoutline.className());
    if (!clone)
        return;
    clone->assign(Aoutline);
    clone->refresh();
    add(clone.release());
}

void TDBOutlines::copyFrom(const TDBAbstract& Asource) {
    if (const auto* outlines = dynamic_cast<const TDBOutlines*>(&Asource)) {
        checkIncDimension(outlines->maxind());
        // Read the count first: the source may be this list.
        for (int32_t i = 1, n = outlines->maxind(); i <= n; ++i)
            copy(*outlines->getOutline(i));
    }
}

void TDBOutlines::addObjects(bool Aclone, const TDBAbstract& Aobjects) {
    // Without cloning the base class does the adding. With it, only the two list kinds below are
    // copied; other sources add nothing.
    if (!Aclone) {
        TDBObject::addObjects(Aobjects);
    } else if (dynamic_cast<const TDBOutlines*>(&Aobjects)) {
        copyFrom(Aobjects);
    } else if (const auto* sorted = dynamic_cast<const TDBSortOutlines*>(&Aobjects)) {
        checkIncDimension(sorted->maxind());
        for (int32_t i = 1; i <= sorted->maxind(); ++i)
            copy(*sorted->getOutline(i));
    }
}

// The caller's pointer is empty afterwards in every case: the outline either moved into the list
// (true) or was freed (false). AautoClose takes precedence over Aclosed, so an open ring is
// refused with a warning only when it may not be closed here.
bool TDBOutlines::addCheckedOrFree(std::unique_ptr<TDBOutlineAbstract>& outline, bool Aclosed,
                                   bool AautoOrientate, bool AautoClose) {
    if (!outline || !outline->hasData()) {
        outline.reset();
        return false;
    }
    if (AautoClose) {
        outline->close();
    } else if (Aclosed && !outline->isClosed(OUTLINE_EPS)) {
        if (TProcessLogInterface* log = processLog())
            log->addWarning(resourceText("IDS_app_Wrn_PolyClose"));
        outline.reset();
        return false;
    }
    // Open lines have no orientation to set and go in as they are.
    if (outline->isClosed(OUTLINE_EPS))
        outline->orientate(!AautoOrientate);
    add(outline.release());
    return true;
}

void TDBOutlines::close() {
    forEach([](TDBOutlineAbstract& Ao) { Ao.close(); });
}

void TDBOutlines::pan(const TFloat2d& Adelta) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.pan(Adelta); });
}

void TDBOutlines::minus(const TFloat2d& Adelta) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.minus(Adelta); });
}

void TDBOutlines::invert() {
    forEach([](TDBOutlineAbstract& Ao) { Ao.swap(); });
}

void TDBOutlines::orientate() {
    forEach([](TDBOutlineAbstract& Ao) { Ao.orientate(true); });
}

void TDBOutlines::transform(const TTransformerInterface* Atransformer) {
    if (Atransformer)
        forEach([&](TDBOutlineAbstract& Ao) { Ao.transform(*Atransformer); });
}

void TDBOutlines::transform(const TTransformFunc2d& Atransform) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.transform(Atransform); });
}

void TDBOutlines::densifyXY(double Astep) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.densifyXY(Astep); });
}

void TDBOutlines::linelateXY(double AtinyAlpha) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.linelateXY(AtinyAlpha); });
}

void TDBOutlines::tryTrimStart(const TFloat2d& Astart) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.tryTrimStart(Astart); });
}

void TDBOutlines::tryTrimEnd(const TFloat2d& Aend) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.tryTrimEnd(Aend); });
}

void TDBOutlines::rotate(double AalphaXY) {
    forEach([&](TDBOutlineAbstract& Ao) { Ao.rotate(AalphaXY); });
}

// Moves the 3-D members only, whereas the plan overload above moves plan and 3-D members alike.
void TDBOutlines::pan(const TFloat3d& Adelta) {
    forEach3d([&](TDBOutline3dAbstract& Ao) { Ao.pan(Adelta); });
}

void TDBOutlines::minus(const TFloat3d& Adelta) {
    forEach3d([&](TDBOutline3dAbstract& Ao) { Ao.minus(Adelta); });
}

void TDBOutlines::transform(const THeightTransformerInterface* Atransformer) {
    if (Atransformer)
        forEach3d([&](TDBOutline3dAbstract& Ao) { Ao.transform(*Atransformer); });
}

void TDBOutlines::transform(const TTransformFunc3d& Atransform) {
    forEach3d([&](TDBOutline3dAbstract& Ao) { Ao.transform(Atransform); });
}

void TDBOutlines::linelateZ(double AtinyAlpha) {
    forEach3d([&](TDBOutline3dAbstract& Ao) { Ao.linelateZ(AtinyAlpha); });
}

double TDBOutlines::getLength3d() const {
    double sum = 0.0;
    forEach3d([&](TDBOutline3dAbstract& Ao) { sum += Ao.getLength3d(); });
    return sum;
}

// The first box found starts the result, so the origin is not drawn in. When no member has a box,
// the result is false and both corners keep the caller's values.
bool TDBOutlines::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    bool any = false;
    forEach([&](TDBOutlineAbstract& Ao) {
        TFloat2d a, b;
        if (!Ao.getMinMax(a, b))
            return;
        if (!any) {
            mmin = a;
            mmax = b;
            any = true;
            return;
        }
        mmin.init(std::min(mmin.x, a.x), std::min(mmin.y, a.y));
        mmax.init(std::max(mmax.x, b.x), std::max(mmax.y, b.y));
    });
    return any;
}

bool TDBOutlines::getMinMax(TFloat3d& mmin, TFloat3d& mmax) const {
    // Members without points have no box: widening by their zero corners would drag the
    // box to the origin.
    bool any = false;
    forEach3d([&](TDBOutline3dAbstract& Ao) {
        TFloat3d a, b;
        if (!Ao.hasData() || !Ao.getMinMax(a, b))
            return;
        if (!any) {
            mmin = a;
            mmax = b;
            any = true;
            return;
        }
        mmin = makeFloat3d(std::min(mmin.x, a.x), std::min(mmin.y, a.y), std::min(mmin.z, a.z));
        mmax = makeFloat3d(std::max(mmax.x, b.x), std::max(mmax.y, b.y), std::max(mmax.z, b.z));
    });
    return any;
}

// This is a sum of lengths, not of areas.
double TDBOutlines::getCoverage() const {
    double sum = 0.0;
    forEach([&](TDBOutlineAbstract& Ao) { sum += Ao.getLength(); });
    return sum;
}

// Holes get no special case here: one lowers the total only if its own getArea() is negative.
double TDBOutlines::getArea() const {
    double sum = 0.0;
    forEach([&](TDBOutlineAbstract& Ao) { sum += Ao.getArea(); });
    return sum;
}

// One hole around the point settles the answer, wherever it stands in the list, so the loop cannot
// stop at the first outline that contains the point. An island within a hole therefore counts as
// outside; checkPointComplete() handles that.
bool TDBOutlines::checkPoint(const TFloat2d& Avertex) const {
    bool inside = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBOutlineAbstract* outline = getOutline(i);
        if (!outline)
            continue;
        if (outline->isHole()) {
            if (outline->checkPoint(Avertex))
                return false;
        } else if (!inside) {
            inside = outline->checkPoint(Avertex);
        }
    }
    return inside;
}

// Counts nesting instead: a point on an island within a hole of an outer ring gives 1 - 1 + 1 = 1,
// inside; in the hole itself 1 - 1 = 0, outside.
bool TDBOutlines::checkPointComplete(const TFloat2d& Avertex) const {
    int32_t sum = 0;
    forEach([&](TDBOutlineAbstract& Ao) {
        if (Ao.checkPoint(Avertex))
            sum += Ao.isHole() ? -1 : 1;
    });
    return sum > 0;
}

namespace {

// The members' codes are bits joined by or. A crossing outranks a contained outline, and both
// outrank the rest. An empty list gives 0.
int32_t rectResult(int32_t Acodes) {
    if (Acodes & RECT_CROSSED)
        return RECT_CROSSED;
    if (Acodes & RECT_CONTAINS_OUTLINE)
        return RECT_CONTAINS_OUTLINE;
    return Acodes;
}

} // namespace

int32_t TDBOutlines::checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const {
    int32_t codes = 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBOutlineAbstract* outline = getOutline(i);
        if (!outline)
            continue;
        const int32_t code = outline->checkRect(Amin, Amax);
        // A rectangle wholly within a hole touches nothing of the figure, whatever the other
        // members say.
        if (outline->isHole() && code == RECT_INSIDE_OUTLINE)
            return RECT_APART;
        codes |= code;
    }
    return rectResult(codes);
}

// Same nesting count as in checkPointComplete(). It matters only when no member is crossed or
// contained: inside an outer ring and its hole the sum is 0, so the rectangle lies apart.
int32_t TDBOutlines::checkRectComplete(const TFloat2d& Amin, const TFloat2d& Amax) const {
    int32_t codes = 0;
    int32_t sum = 0;
    forEach([&](TDBOutlineAbstract& Ao) {
        const int32_t code = Ao.checkRect(Amin, Amax);
        if (code == RECT_INSIDE_OUTLINE)
            sum += Ao.isHole() ? -1 : 1;
        codes |= code;
    });
    const int32_t result = rectResult(codes);
    if (result == RECT_INSIDE_OUTLINE)
        return sum > 0 ? RECT_INSIDE_OUTLINE : RECT_APART;
    return result;
}

// The members share rel and ol, so each call sees what the earlier ones left there. If ol is still
// null at the end, no member set it.
bool TDBOutlines::absTorel(const TFloat2d& Aabs, TFloat2d& rel, const TDBOutlineAbstract*& ol) const {
    ol = nullptr;
    rel.init(0.0, 0.0);
    forEach([&](TDBOutlineAbstract& Ao) { Ao.absTorel(Aabs, rel, ol); });
    return ol != nullptr;
}

bool TDBOutlines::split(double AmaxRectangleSize, TDBOutlineClass AoutlineClass) {
    // Checked for every member before anything changes, so a refusal leaves the list whole.
    bool usable = std::isfinite(AmaxRectangleSize) && AmaxRectangleSize > 0.0;
    // The limit applies to the cells of each member, not to the list as a whole.
    for (int32_t i = 1; usable && i <= maxind(); ++i) {
        TFloat2d a, b;
        if (getOutline(i) && getOutline(i)->getMinMax(a, b)) {
            const int64_t nx = cellsAlong(b.x - a.x, AmaxRectangleSize);
            const int64_t ny = cellsAlong(b.y - a.y, AmaxRectangleSize);
            usable = nx > 0 && ny > 0 && nx * ny <= MAX_SPLIT_CELLS;
        }
    }
    if (!usable) {
        if (TProcessLogInterface* log = processLog())
            log->addError(
                resourceText("IDS_geo_outlines_split_refused", {std::to_string(AmaxRectangleSize)}));
        return false;
    }
    // Going backwards lets pieces be added at the end and members be deleted without shifting the
    // indices still to come. The new pieces are not visited again.
    for (int32_t i = maxind(); i >= 1; --i) {
        const TDBOutlineAbstract* outline = getOutline(i);
        TFloat2d a, b;
        if (!outline || !outline->getMinMax(a, b)) {
            deleteItem(i);
            continue;
        }
        const double width = b.x - a.x;
        const double height = b.y - a.y;
        // Members that already fit stay as they are and are not converted to AoutlineClass.
        if (width <= AmaxRectangleSize && height <= AmaxRectangleSize)
            continue;
        const int64_t nx = cellsAlong(width, AmaxRectangleSize);
        const int64_t ny = cellsAlong(height, AmaxRectangleSize);
        // Equal cells rather than full ones with a remainder: width 10 and size 4 give three cells
        // of 3.33.
        const double dx = width / static_cast<double>(nx);
        const double dy = height / static_cast<double>(ny);
        for (int64_t ix = 0; ix < nx; ++ix) {
            for (int64_t iy = 0; iy < ny; ++iy) {
                // Both corners are computed from the cell index, so a cell's upper edge is exactly
                // the next one's lower edge and no gap builds up from rounding.
                const TFloat2d cmin = makeFloat2d(a.x + ix * dx, a.y + iy * dy);
                const TFloat2d cmax = makeFloat2d(a.x + (ix + 1) * dx, a.y + (iy + 1) * dy);
                if (std::unique_ptr<TDBOutlineAbstract> piece = outline->cut(cmin, cmax, AoutlineClass))
                    add(piece.release());
            }
        }
        // Only now, because the cuts above still read from this member.
        deleteItem(i);
    }
    return true;
}

// Each member becomes a mesh of its own, and the engine unites them. The results are TDBOutline2d
// whatever the members were, so heights are lost. Without results the list stays unchanged.
void TDBOutlines::fusionize() {
    TArray_MICMesh sets;
    forEach([&](TDBOutlineAbstract& Ao) {
        // Holes go clockwise, so that the union takes their area away instead of filling it.
        auto mesh = TPolyMesh2D::Factory::Get();
        mesh->Add((Ao.isHole() ? toPolygon2DReversed(Ao) : toPolygon2D(Ao)).get());
        auto set = TMICMesh::Factory::Get(mesh.get());
        sets.Add(set.get());
    });
    auto container = TMICTask::Factory::GetContainer(&sets);
    auto task = TMICTask::Factory::GetUnaryFusion(container.get());
    std::unique_ptr<TDBOutlines> results = resultsOf(*task);
    if (!results)
        return;
    clear();
    checkIncDimension(results->maxind());
    // The members move over; the emptied list frees nothing.
    for (int32_t i = 1; i <= results->maxind(); ++i)
        add(results->getOutline(i));
    results->setFree(false);
}

// What is left of Aarea after the list is taken away; stamp() below subtracts the other way round.
// Both return a new list, or null, and leave this one alone.
std::unique_ptr<TDBOutlines> TDBOutlines::differenceTo(const TDBOutlineAbstract& Aarea) const {
    return difference(*toPolyMesh2D(Aarea), *toPolyMesh2D(*this));
}

std::unique_ptr<TDBOutlines> TDBOutlines::stamp(const TDBOutlines& Astamp) const {
    return difference(*toPolyMesh2D(*this), *toPolyMesh2D(Astamp));
}

bool TDBOutlines::writeToTXT(const std::string& Afilename, const TFloat2d& Azero, bool Axy) const {
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, true);
    forEach([&](TDBOutlineAbstract& Ao) {
        // Other kinds of outline contribute only the empty line that ends each member.
        if (dynamic_cast<const TDBOutline2d*>(&Ao) || dynamic_cast<const TDBOutline3d*>(&Ao))
            Ao.save(file, Azero, Axy);
        file.writeln();
    });
    return file.flush();
}

namespace {

// Enters one member as a plan or 3-D polyline; false for other kinds (skipped).
template <class Enter2d, class Enter3d>
bool enterPolyline(TPolylineWriterInterface& Adxf, const TDBOutlineAbstract& Aoutline,
                   const Enter2d& Aenter2d, const Enter3d& Aenter3d) {
    // The header call has to come before the points, and the caller ends the polyline only when
    // this returns true.
    if (const auto* outline3d = dynamic_cast<const TDBOutline3d*>(&Aoutline)) {
        Aenter3d();
        for (int32_t i = 1; i <= outline3d->count(); ++i)
            Adxf.polyLinePoint(outline3d->item3d(i));
        return true;
    }
    if (dynamic_cast<const TDBOutline2d*>(&Aoutline)) {
        Aenter2d();
        for (int32_t i = 1; i <= Aoutline.count(); ++i)
            Adxf.polyLinePoint(Aoutline.item2d(i));
        return true;
    }
    return false;
}

} // namespace

void TDBOutlines::writeToDXF(TPolylineWriterInterface& Adxf, bool Ahatch, int32_t Acolor) const {
    forEach([&](TDBOutlineAbstract& Ao) {
        if (!enterPolyline(
                Adxf, Ao, [&] { Adxf.polyLineEnter2d(0.0, Acolor, -1); },
                [&] { Adxf.polyLineEnter3d(0.0, Acolor, -1); }))
            return;
        const bool closed = Ao.isClosed(OUTLINE_EPS);
        Adxf.polyLineEnd(closed);
        if (Ahatch && closed)
            Adxf.hatch(0, Acolor, 1.0);
    });
}

void TDBOutlines::writeToDXF(TPolylineWriterInterface& Adxf, const TStyleBorderParams& Aborder,
                             const TStyleFillParams& Afill) const {
    forEach([&](TDBOutlineAbstract& Ao) {
        if (!enterPolyline(
                Adxf, Ao, [&] { Adxf.polyLineEnter2d(Aborder); }, [&] { Adxf.polyLineEnter3d(Aborder); }))
            return;
        // The polyline is always ended as closed here, but the fill still needs end points that
        // meet.
        Adxf.polyLineEnd(true);
        if (Ao.isClosed(OUTLINE_EPS))
            Adxf.hatch(Afill);
    });
}

// Null with no stream error means the class name is unknown. An outline that is returned may be
// only partly read, so the caller must check the stream error as well.
std::unique_ptr<TDBOutlineAbstract> TDBOutlines::loadOutlineFromStream(TDataStreamInterface& Astream) {
    std::string name;
    Astream.readWideStr(name);
    if (Astream.error() != 0)
        return nullptr;
    std::unique_ptr<TDBOutlineAbstract> outline = createOutlineFromType(name);
    if (outline)
        outline->loadFromStream(Astream);
    return outline;
}

void TDBOutlines::writeOutlineToStream(const TDBOutlineAbstract& Aoutline, TDataStreamInterface& Astream) {
    Astream.writeWideStr(Aoutline.className());
    Aoutline.writeToStream(Astream);
}

void TDBOutlines::writeToStream(TDataStreamInterface& Astream) const {
    // Empty slots are not written, so they must not be counted: the reader expects exactly this
    // many records.
    int32_t n = 0;
    forEach([&](TDBOutlineAbstract&) { ++n; });
    Astream.writeInt(n);
    forEach([&](TDBOutlineAbstract& Ao) { writeOutlineToStream(Ao, Astream); });
}

void TDBOutlines::loadFromStream(TDataStreamInterface& Astream) {
    int32_t n = 0;
    Astream.readInt(n);
    // Outlines are added to what the list already holds. A count of 0 or less reads nothing.
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        std::unique_ptr<TDBOutlineAbstract> outline = loadOutlineFromStream(Astream);
        // The broken outline is freed on return, while those read before it stay in the list.
        if (Astream.error() != 0)
            return;
        if (!outline) {
            // A record does not state its length, so one of an unknown class cannot be skipped and
            // the read ends with an error.
            Astream.setError(RESULT_READ_SHORT);
            return;
        }
        add(outline.release());
    }
}

} // namespace vx
