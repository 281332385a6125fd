// Union, difference and intersection of closed meshes by corefinement. Kept apart because
// it is the only user of CGAL's mesh processing, which is heavy to compile.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "morvex/catalogue/meshes_services.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/mesh/Mesh.h"

namespace vx::morvex {

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TSurface = CGAL::Surface_mesh<TKernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

enum class TOperation { Union, Difference, Intersection };

// The mesh as a surface that bounds a volume, or false when it does not (open, not
// manifold, self-intersecting).
bool toSurface(const TMvxMesh& Amesh, TSurface& aimSurface) {
    std::vector<TSurface::Vertex_index> vertices;
    vertices.reserve(Amesh.m_points.size());
    for (const MvxPoint3& p : Amesh.m_points)
        vertices.push_back(aimSurface.add_vertex({p.x, p.y, p.z}));
    for (const TMvxTriangle& t : Amesh.m_triangles)
        if (aimSurface.add_face(vertices[t[0]], vertices[t[1]], vertices[t[2]]) == TSurface::null_face())
            return false;
    if (aimSurface.is_empty() || !CGAL::is_closed(aimSurface) || !CGAL::is_triangle_mesh(aimSurface) ||
        PMP::does_self_intersect(aimSurface))
        return false;
    return PMP::does_bound_a_volume(aimSurface);
}

MvxRef combine(MvxRef Aa, MvxRef Ab, TOperation Aoperation) {
    auto a = meshOf(Aa);
    auto b = meshOf(Ab);
    TSurface sa, sb, result;
    if (!a || !b || !toSurface(*a, sa) || !toSurface(*b, sb))
        return 0;
    bool done = false;
    try {
        switch (Aoperation) {
        case TOperation::Union:
            done = PMP::corefine_and_compute_union(sa, sb, result);
            break;
        case TOperation::Difference:
            done = PMP::corefine_and_compute_difference(sa, sb, result);
            break;
        case TOperation::Intersection:
            done = PMP::corefine_and_compute_intersection(sa, sb, result);
            break;
        }
    } catch (const std::exception&) {
        done = false;
    }
    if (!done)
        return 0;
    std::vector<MvxPoint3> points;
    std::vector<int32_t> indexOf(result.number_of_vertices() + result.number_of_removed_vertices(), -1);
    for (TSurface::Vertex_index v : result.vertices()) {
        const auto& p = result.point(v);
        indexOf[v.idx()] = static_cast<int32_t>(points.size());
        points.push_back({p.x(), p.y(), p.z()});
    }
    std::vector<TMvxTriangle> triangles;
    for (TSurface::Face_index f : result.faces()) {
        TMvxTriangle t{};
        int k = 0;
        for (TSurface::Vertex_index v : CGAL::vertices_around_face(result.halfedge(f), result))
            if (k < 3)
                t[k++] = indexOf[v.idx()];
        triangles.push_back(t);
    }
    return newMeshRef(MVX_CLASS_TMesh, std::move(points), std::move(triangles));
}

} // namespace

MvxRef meshTryUnion(MvxRef Aa, MvxRef Ab) {
    return combine(Aa, Ab, TOperation::Union);
}

MvxRef meshTryDifference(MvxRef Aa, MvxRef Ab) {
    return combine(Aa, Ab, TOperation::Difference);
}

MvxRef meshTryIntersection(MvxRef Aa, MvxRef Ab) {
    return combine(Aa, Ab, TOperation::Intersection);
}

} // namespace vx::morvex
