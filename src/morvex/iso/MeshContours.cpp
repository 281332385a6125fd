// Contours of a triangle mesh's heights: in every triangle the level crosses, one segment
// between the crossings of its edges, placed linearly along them; segments that share a
// crossing are joined into lines.

#include <algorithm>
#include <map>
#include <utility>

#include "morvex/iso/IsoContours.h"

namespace vx::morvex {

namespace {

// A segment of a contour, from one crossing to another (indices into the crossings).
struct TSegment {
    int32_t from, to;
    bool used = false;
};

} // namespace

TIsoLines meshIsoLines(const std::vector<MvxPoint3>& Apoints, const std::vector<TMvxTriangle>& Atriangles,
                       double Alevel) {
    std::vector<MvxPoint3> crossings;
    std::map<std::pair<int32_t, int32_t>, int32_t> crossingOfEdge;
    // The crossing on the edge from Aa to Ab, made once for both triangles of the edge.
    const auto crossing = [&](int32_t Aa, int32_t Ab) {
        const auto key = std::minmax(Aa, Ab);
        const auto [found, made] = crossingOfEdge.emplace(key, static_cast<int32_t>(crossings.size()));
        if (made) {
            const MvxPoint3& a = Apoints[key.first];
            const MvxPoint3& b = Apoints[key.second];
            const double t = (Alevel - a.z) / (b.z - a.z);
            crossings.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), Alevel});
        }
        return found->second;
    };
    std::vector<TSegment> segments;
    for (const TMvxTriangle& triangle : Atriangles) {
        int32_t v[3] = {triangle[0], triangle[1], triangle[2]};
        const MvxPoint3 &a = Apoints[v[0]], &b = Apoints[v[1]], &c = Apoints[v[2]];
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0.0)
            continue; // no side in plan to keep the higher heights on
        if (area < 0)
            std::swap(v[1], v[2]);
        // Walking the corners counter-clockwise, the level is crossed once going up and once
        // going down; the segment from the downward crossing to the upward one has the higher
        // heights on its left.
        int32_t up = -1, down = -1;
        for (int32_t k = 0; k < 3; ++k) {
            const bool here = Apoints[v[k]].z >= Alevel, next = Apoints[v[(k + 1) % 3]].z >= Alevel;
            if (!here && next)
                up = crossing(v[k], v[(k + 1) % 3]);
            else if (here && !next)
                down = crossing(v[k], v[(k + 1) % 3]);
        }
        if (up >= 0)
            segments.push_back({down, up});
    }
    // Lines start where no segment ends (at the mesh's border); what is left are rings.
    std::vector<std::vector<int32_t>> leaving(crossings.size());
    std::vector<int32_t> arriving(crossings.size(), 0);
    for (int32_t s = 0; s < static_cast<int32_t>(segments.size()); ++s) {
        leaving[segments[s].from].push_back(s);
        ++arriving[segments[s].to];
    }
    TIsoLines lines;
    const auto follow = [&](int32_t Astart) {
        TIsoChain chain{crossings[Astart]};
        int32_t at = Astart;
        for (bool moved = true; moved;) {
            moved = false;
            for (const int32_t s : leaving[at])
                if (!segments[s].used) {
                    segments[s].used = true;
                    at = segments[s].to;
                    chain.push_back(crossings[at]);
                    moved = true;
                    break;
                }
        }
        if (at == Astart && chain.size() > 3) {
            chain.pop_back();
            lines.polygons.push_back(std::move(chain));
        } else {
            lines.polylines.push_back(std::move(chain));
        }
    };
    for (int32_t p = 0; p < static_cast<int32_t>(crossings.size()); ++p)
        if (arriving[p] == 0 && !leaving[p].empty())
            follow(p);
    for (const TSegment& segment : segments)
        if (!segment.used)
            follow(segment.from);
    return lines;
}

} // namespace vx::morvex
