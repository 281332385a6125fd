#include "morvex/polygons/PolygonSets.h"

#include <algorithm>
#include <clipper.hpp>
#include <cmath>
#include <exception>

namespace vx::morvex {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using ClipperLib::PolyNode;
using ClipperLib::PolyTree;

constexpr double SCALE = 1.0 / POLYGON_RESOLUTION;

// Integer coordinates are counted from a whole-metre origin in the middle of the inputs,
// so that a survey area far from the zero point keeps the full resolution. Every
// coordinate is checked before it is converted, so no conversion can overflow.
class TGrid {
public:
    // False when a coordinate is unusable.
    bool fit(std::initializer_list<const TRings2*> Asets) {
        MvxBox2 box{};
        for (const TRings2* set : Asets)
            for (const TRing2& ring : *set) {
                for (const MvxPoint2& p : ring)
                    if (!isUsableCoordinate(p.x) || !isUsableCoordinate(p.y))
                        return false;
                widenBox(box, ring);
            }
        if (box.state != 0) {
            m_originX = std::floor((box.minX + box.maxX) / 2);
            m_originY = std::floor((box.minY + box.maxY) / 2);
        }
        return true;
    }
    Paths toPaths(const TRings2& Arings) const {
        Paths paths;
        paths.reserve(Arings.size());
        for (const TRing2& ring : Arings) {
            if (ring.size() < 3)
                continue;
            Path path;
            path.reserve(ring.size());
            for (const MvxPoint2& p : ring)
                path.emplace_back(static_cast<cInt>(std::llround((p.x - m_originX) * SCALE)),
                                  static_cast<cInt>(std::llround((p.y - m_originY) * SCALE)));
            paths.push_back(std::move(path));
        }
        return paths;
    }
    TRing2 toRing(const Path& Apath) const {
        TRing2 ring;
        ring.reserve(Apath.size());
        for (const IntPoint& p : Apath)
            ring.push_back(MvxPoint2{m_originX + static_cast<double>(p.X) / SCALE,
                                     m_originY + static_cast<double>(p.Y) / SCALE});
        return ring;
    }
    // Each fill followed by its holes, then the islands inside those holes.
    void collect(const PolyNode& Anode, TRings2& Aout) const {
        for (const PolyNode* outer : Anode.Childs) {
            Aout.push_back(toRing(outer->Contour));
            for (const PolyNode* hole : outer->Childs)
                Aout.push_back(toRing(hole->Contour));
            for (const PolyNode* hole : outer->Childs)
                collect(*hole, Aout);
        }
    }

private:
    double m_originX = 0;
    double m_originY = 0;
};

ClipperLib::ClipType clipTypeOf(TSetOperation Aoperation) {
    switch (Aoperation) {
    case TSetOperation::Intersection:
        return ClipperLib::ctIntersection;
    case TSetOperation::Union:
        return ClipperLib::ctUnion;
    default:
        return ClipperLib::ctDifference;
    }
}

// Below this many pieces one pass of the library is fast; above it, its sweep slows down
// with the number of pieces at once (minutes for a terrain tile of 200,000 triangles).
constexpr size_t CASCADE_MIN_PATHS = 256;
constexpr size_t CASCADE_GROUP = 64;

bool execute(ClipperLib::ClipType Atype, const Paths& Asubject, const Paths& Aclip, Paths& Aresult) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(Asubject, ClipperLib::ptSubject, true);
    clipper.AddPaths(Aclip, ClipperLib::ptClip, true);
    return clipper.Execute(Atype, Aresult, ClipperLib::pftPositive, ClipperLib::pftPositive);
}

bool allFills(const Paths& Apaths) {
    return std::all_of(Apaths.begin(), Apaths.end(),
                       [](const Path& Ap) { return ClipperLib::Orientation(Ap); });
}

// The union of many fills, united in small neighbourhoods first and then pairwise: each
// pass of the library sees few pieces. Holes cannot take part, as a group might hold a
// hole without its fill.
bool uniteCascaded(const Paths& Afills, Paths& Aresult) {
    std::vector<std::pair<ClipperLib::cInt, size_t>> order;
    order.reserve(Afills.size());
    for (size_t i = 0; i < Afills.size(); ++i)
        order.emplace_back(Afills[i].empty() ? 0 : Afills[i].front().X, i);
    std::sort(order.begin(), order.end());
    std::vector<Paths> groups;
    for (size_t first = 0; first < order.size(); first += CASCADE_GROUP) {
        Paths group;
        for (size_t k = first; k < std::min(order.size(), first + CASCADE_GROUP); ++k)
            group.push_back(Afills[order[k].second]);
        Paths united;
        if (!execute(ClipperLib::ctUnion, group, {}, united))
            return false;
        groups.push_back(std::move(united));
    }
    while (groups.size() > 1) {
        std::vector<Paths> next;
        for (size_t i = 0; i < groups.size(); i += 2) {
            if (i + 1 == groups.size()) {
                next.push_back(std::move(groups[i]));
                continue;
            }
            Paths both = std::move(groups[i]);
            both.insert(both.end(), groups[i + 1].begin(), groups[i + 1].end());
            Paths united;
            if (!execute(ClipperLib::ctUnion, both, {}, united))
                return false;
            next.push_back(std::move(united));
        }
        groups.swap(next);
    }
    Aresult = groups.empty() ? Paths{} : std::move(groups.front());
    return true;
}

bool merge(TSetOperation Aoperation, const Paths& Asubject, const Paths& Aclip, Paths& Aresult) {
    if (Aoperation == TSetOperation::Union && Aclip.empty() && Asubject.size() >= CASCADE_MIN_PATHS &&
        allFills(Asubject))
        return uniteCascaded(Asubject, Aresult);
    return execute(clipTypeOf(Aoperation), Asubject, Aclip, Aresult);
}

} // namespace

std::optional<TRings2> combineSets(TSetOperation Aoperation, const TRings2& Asubject, const TRings2& Aclip) {
    if (Aoperation == TSetOperation::Xor) {
        // Both differences, then their union: in a single pass, pieces that meet only at
        // corners around a common part come out as one fill with a hole there, a fill whose
        // inside falls apart at those corners. The union joins pieces along shared edges
        // only.
        std::optional<TRings2> result = combineSets(TSetOperation::Difference, Asubject, Aclip);
        std::optional<TRings2> other = combineSets(TSetOperation::Difference, Aclip, Asubject);
        if (!result || !other)
            return std::nullopt;
        result->insert(result->end(), other->begin(), other->end());
        return uniteSet(*result);
    }
    TGrid grid;
    if (!grid.fit({&Asubject, &Aclip}))
        return std::nullopt;
    try {
        // The operation runs first without the strictly-simple mode: with it, the library
        // breaks the union of many pieces that share edges (a triangulated surface) into
        // fragments along the pieces' corners, each a fill of its own.
        Paths merged;
        if (!merge(Aoperation, grid.toPaths(Asubject), grid.toPaths(Aclip), merged))
            return std::nullopt;
        if (merged.empty())
            return TRings2{};
        // Then rings that touch themselves or each other at a corner are parted, so that
        // every fill is a simple polygon as GIS tools expect.
        ClipperLib::Clipper parting;
        parting.StrictlySimple(true);
        parting.AddPaths(merged, ClipperLib::ptSubject, true);
        PolyTree tree;
        if (!parting.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftPositive, ClipperLib::pftPositive))
            return std::nullopt;
        TRings2 result;
        grid.collect(tree, result);
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<TRings2> uniteSet(const TRings2& Arings) {
    return combineSets(TSetOperation::Union, Arings, {});
}

std::optional<TRings2> offsetSet(const TRings2& Arings, double Adistance) {
    if (!isUsableCoordinate(Adistance))
        return std::nullopt;
    // Offsets work on a normalised set: overlapping fills and holes of the input would
    // otherwise be grown each on its own.
    const std::optional<TRings2> united = uniteSet(Arings);
    TGrid grid;
    if (!united || !grid.fit({&*united}))
        return std::nullopt;
    try {
        ClipperLib::ClipperOffset offset(OFFSET_MITRE_LIMIT);
        offset.AddPaths(grid.toPaths(*united), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        PolyTree tree;
        offset.Execute(tree, Adistance * SCALE);
        TRings2 result;
        grid.collect(tree, result);
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vx::morvex
