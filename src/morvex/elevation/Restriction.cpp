// Cut-outs of the terrain. Each terrain triangle that meets the polygons' box is clipped by
// the polygon set; the pieces, holes included, are triangulated again and each new point
// takes its height from the terrain of its section (or from the plane of the polygon that
// holds it). Triangles away from the polygons are dropped by a crop and kept whole by a cut.

#include "morvex/elevation/Restriction.h"

#include <algorithm>
#include <cmath>

#include "morvex/Arrays.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/polygons/PolygonSets.h"
#include "morvex/polygons/Tessellation.h"

namespace vx::morvex {

namespace {

// Turns every ring by its depth: a ring inside an odd number of others is a hole.
TRestrictPolygons orient(TRings2 Arings, std::vector<std::vector<MvxPoint3>> Aring3d) {
    TRestrictPolygons result;
    std::erase_if(Arings, [](const TRing2& Aring) { return Aring.size() < 3; });
    std::erase_if(Aring3d, [](const std::vector<MvxPoint3>& Aring) { return Aring.size() < 3; });
    for (size_t i = 0; i < Arings.size(); ++i) {
        int32_t depth = 0;
        for (size_t k = 0; k < Arings.size(); ++k)
            if (k != i && ringCoversRing(Arings[k], Arings[i]))
                ++depth;
        const bool hole = depth % 2 == 1;
        TRing2 ring = Arings[i];
        if ((ringSignedArea(ring) < 0.0) != hole)
            std::reverse(ring.begin(), ring.end());
        MvxPoint3 origin{}, normal{};
        if (!hole && i < Aring3d.size()) {
            normal = newellNormal(Aring3d[i]);
            for (const MvxPoint3& p : Aring3d[i])
                origin.x += p.x, origin.y += p.y, origin.z += p.z;
            const double n = static_cast<double>(Aring3d[i].size());
            origin = {origin.x / n, origin.y / n, origin.z / n};
        }
        result.rings.push_back(std::move(ring));
        result.origins.push_back(origin);
        result.normals.push_back(normal);
    }
    return result;
}

// The height of the plane of the first fill that holds the point; false when none does.
bool polygonHeight(const TRestrictPolygons& Apolygons, const MvxPoint2& Ap, double& Aheight) {
    for (size_t i = 0; i < Apolygons.rings.size(); ++i) {
        const MvxPoint3 &n = Apolygons.normals[i], &o = Apolygons.origins[i];
        if (n.z == 0.0)
            continue;
        bool onEdge = false;
        if (ringWinding(Apolygons.rings[i], Ap, onEdge) == 0 && !onEdge)
            continue;
        Aheight = o.z - (n.x * (Ap.x - o.x) + n.y * (Ap.y - o.y)) / n.z;
        return true;
    }
    return false;
}

double planeHeight(const TTerrainTriangle& At, double Ax, double Ay) {
    const double area = (At.b.x - At.a.x) * (At.c.y - At.a.y) - (At.c.x - At.a.x) * (At.b.y - At.a.y);
    if (area == 0.0)
        return At.a.z;
    const double wb = ((Ax - At.a.x) * (At.c.y - At.a.y) - (At.c.x - At.a.x) * (Ay - At.a.y)) / area;
    const double wc = ((At.b.x - At.a.x) * (Ay - At.a.y) - (Ax - At.a.x) * (At.b.y - At.a.y)) / area;
    return (1.0 - wb - wc) * At.a.z + wb * At.b.z + wc * At.c.z;
}

bool boxesMeet(const MvxBox2& Aa, const MvxBox2& Ab) {
    return Aa.minX <= Ab.maxX && Ab.minX <= Aa.maxX && Aa.minY <= Ab.maxY && Ab.minY <= Aa.maxY;
}

} // namespace

TRestrictPolygons polygonsOfArray(int64_t Apolygons) {
    TRings2 rings;
    std::vector<std::vector<MvxPoint3>> rings3d;
    auto array = std::dynamic_pointer_cast<TMvxArrayObject>(THandleTable::instance().find(Apolygons));
    if (array)
        for (int64_t ref : array->items())
            if (auto chain = chain3Of(ref)) {
                std::vector<MvxPoint3> points = chain->points();
                TRing2 ring;
                for (const MvxPoint3& p : points)
                    ring.push_back({p.x, p.y});
                rings.push_back(std::move(ring));
                rings3d.push_back(std::move(points));
            }
    return orient(std::move(rings), std::move(rings3d));
}

TRestrictPolygons polygonsOfPolyMesh(int64_t ApolyMesh) {
    auto set = ringSetOf(ApolyMesh);
    return orient(set ? set->rings() : TRings2{}, {});
}

int64_t restrictedMesh(const std::vector<std::shared_ptr<TMvxElevationSection>>& Asections,
                       const TRestrictPolygons& Apolygons, bool Acut, bool AfromPolygons) {
    MvxBox2 reach{};
    for (const TRing2& ring : Apolygons.rings)
        widenBox(reach, ring);
    const bool anyPolygon = !Apolygons.rings.empty();
    std::vector<MvxPoint3> points;
    std::vector<TMvxTriangle> triangles;
    auto addTriangle = [&](const MvxPoint3& Aa, const MvxPoint3& Ab, const MvxPoint3& Ac) {
        const auto first = static_cast<int32_t>(points.size());
        points.insert(points.end(), {Aa, Ab, Ac});
        triangles.push_back({first, first + 1, first + 2});
    };

    for (const auto& section : Asections) {
        // A crop needs only the triangles near the polygons; the lock of the section is not
        // held while the pieces take their heights from it.
        std::vector<TTerrainTriangle> terrain;
        if (!Acut && !anyPolygon)
            continue;
        section->forTriangles(Acut ? MvxBox2{} : reach,
                              [&](const TTerrainTriangle& At) { terrain.push_back(At); });
        for (const TTerrainTriangle& t : terrain) {
            const TRing2 ring{{t.a.x, t.a.y}, {t.b.x, t.b.y}, {t.c.x, t.c.y}};
            MvxBox2 box{};
            widenBox(box, ring);
            if (!anyPolygon || !boxesMeet(box, reach)) {
                if (Acut)
                    addTriangle(t.a, t.b, t.c);
                continue;
            }
            const auto pieces = combineSets(Acut ? TSetOperation::Difference : TSetOperation::Intersection,
                                            {ring}, Apolygons.rings);
            if (!pieces || pieces->empty())
                continue;
            std::vector<TContour> contours;
            for (const TRing2& piece : *pieces) {
                TContour contour;
                for (const MvxPoint2& p : piece)
                    contour.push_back({p.x, p.y, 0.0});
                contours.push_back(std::move(contour));
            }
            TTessellation tessellation = tessellate(contours, {0.0, 0.0, 1.0});
            for (MvxPoint3& p : tessellation.points) {
                double height = 0.0;
                if (AfromPolygons && polygonHeight(Apolygons, {p.x, p.y}, height))
                    p.z = height;
                else if (section->heightAt(p.x, p.y, height))
                    p.z = height;
                else
                    p.z = planeHeight(t, p.x, p.y);
            }
            const auto first = static_cast<int32_t>(points.size());
            points.insert(points.end(), tessellation.points.begin(), tessellation.points.end());
            for (const TTriangle& tri : tessellation.triangles)
                triangles.push_back({first + tri[0], first + tri[1], first + tri[2]});
        }
    }
    if (triangles.empty())
        return 0;
    return newMeshRef(MVX_CLASS_TMesh, std::move(points), std::move(triangles));
}

} // namespace vx::morvex
