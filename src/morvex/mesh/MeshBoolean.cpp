// Union, difference and intersection of closed meshes by corefinement. Kept apart because
// it is the only user of CGAL's mesh processing, which is heavy to compile.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <map>

#include "morvex/catalogue/meshes_services.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/mesh/Mesh.h"

namespace vx::morvex {

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TSurface = CGAL::Surface_mesh<TKernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The mesh as a surface that bounds a volume, or false when it does not (open, not
// manifold, self-intersecting, or with a corner that is no finite point). Corners at one
// position are one vertex, so faces that each bring their own corners (as B-reps do) join;
// a triangle that loses a corner by that has no area and is left out. A vertex enters the
// surface only with a face that uses it: CGAL's volume test cannot take a vertex without one.
bool toSurface(const TMeshView& Amesh, TSurface& aimSurface) {
    // For each point, the first point at its position.
    std::map<std::array<double, 3>, size_t> firstAt;
    std::vector<size_t> firstOf;
    firstOf.reserve(Amesh.points.size());
    for (const MvxPoint3& p : Amesh.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
        firstOf.push_back(firstAt.try_emplace({p.x, p.y, p.z}, firstOf.size()).first->second);
    }
    std::vector<TSurface::Vertex_index> vertices(Amesh.points.size(), TSurface::null_vertex());
    const auto vertex = [&](size_t Afirst) {
        if (vertices[Afirst] == TSurface::null_vertex()) {
            const MvxPoint3& p = Amesh.points[Afirst];
            vertices[Afirst] = aimSurface.add_vertex({p.x, p.y, p.z});
        }
        return vertices[Afirst];
    };
    for (const TMvxTriangle& t : Amesh.triangles) {
        for (const int32_t corner : t)
            if (corner < 0 || size_t(corner) >= firstOf.size())
                return false;
        const size_t a = firstOf[t[0]], b = firstOf[t[1]], c = firstOf[t[2]];
        if (a == b || b == c || c == a)
            continue;
        if (aimSurface.add_face(vertex(a), vertex(b), vertex(c)) == TSurface::null_face())
            return false;
    }
    if (aimSurface.is_empty() || !CGAL::is_closed(aimSurface) || !CGAL::is_triangle_mesh(aimSurface) ||
        PMP::does_self_intersect(aimSurface))
        return false;
    return PMP::does_bound_a_volume(aimSurface);
}

MvxRef combine(MvxRef Aa, MvxRef Ab, TMeshOperation Aoperation) {
    auto a = meshOf(Aa);
    auto b = meshOf(Ab);
    std::vector<MvxPoint3> points;
    std::vector<TMvxTriangle> triangles;
    if (!a || !b ||
        !meshBoolean({a->m_points, a->m_triangles}, {b->m_points, b->m_triangles}, Aoperation, points,
                     triangles))
        return 0;
    return newMeshRef(MVX_CLASS_TMesh, std::move(points), std::move(triangles));
}

} // namespace

bool meshBoolean(const TMeshView& Aa, const TMeshView& Ab, TMeshOperation Aoperation,
                 std::vector<MvxPoint3>& aimPoints, std::vector<TMvxTriangle>& aimTriangles) {
    TSurface sa, sb, result;
    bool done = false;
    try {
        if (!toSurface(Aa, sa) || !toSurface(Ab, sb))
            return false;
        switch (Aoperation) {
        case TMeshOperation::Union:
            done = PMP::corefine_and_compute_union(sa, sb, result);
            break;
        case TMeshOperation::Difference:
            done = PMP::corefine_and_compute_difference(sa, sb, result);
            break;
        case TMeshOperation::Intersection:
            done = PMP::corefine_and_compute_intersection(sa, sb, result);
            break;
        }
    } catch (const std::exception&) {
        done = false;
    }
    if (!done)
        return false;
    aimPoints.clear();
    aimTriangles.clear();
    std::vector<int32_t> indexOf(result.number_of_vertices() + result.number_of_removed_vertices(), -1);
    for (TSurface::Vertex_index v : result.vertices()) {
        const auto& p = result.point(v);
        indexOf[v.idx()] = static_cast<int32_t>(aimPoints.size());
        aimPoints.push_back({p.x(), p.y(), p.z()});
    }
    for (TSurface::Face_index f : result.faces()) {
        TMvxTriangle t{};
        int k = 0;
        for (TSurface::Vertex_index v : CGAL::vertices_around_face(result.halfedge(f), result))
            if (k < 3)
                t[k++] = indexOf[v.idx()];
        aimTriangles.push_back(t);
    }
    return true;
}

MvxRef meshTryUnion(MvxRef Aa, MvxRef Ab) {
    return combine(Aa, Ab, TMeshOperation::Union);
}

MvxRef meshTryDifference(MvxRef Aa, MvxRef Ab) {
    return combine(Aa, Ab, TMeshOperation::Difference);
}

MvxRef meshTryIntersection(MvxRef Aa, MvxRef Ab) {
    return combine(Aa, Ab, TMeshOperation::Intersection);
}

} // namespace vx::morvex
