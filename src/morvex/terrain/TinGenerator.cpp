// Terrain networks: a constrained Delaunay triangulation of the height points in plan, whose
// breaklines (the segments of added polylines and polygons) are kept as edges; heights are
// taken linearly in the triangle under the query. The only user of CGAL's triangulations.

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Projection_traits_xy_3.h>

#include <cmath>
#include <mutex>
#include <unordered_set>

#include "morvex/terrain/TinGenerator.h"

#include <map>

#include "morvex/Values.h"
#include "morvex/catalogue/meshes_services.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TTraits = CGAL::Projection_traits_xy_3<TKernel>;
// Crossing breaklines meet in a new point of the network rather than being refused.
using TDelaunay =
    CGAL::Constrained_Delaunay_triangulation_2<TTraits, CGAL::Default, CGAL::Exact_predicates_tag>;
using TPoint = TKernel::Point_3;

struct TPlanHash {
    size_t operator()(const std::pair<double, double>& Ap) const {
        return std::hash<double>()(Ap.first) * 1000003u ^ std::hash<double>()(Ap.second);
    }
};

class TMvxTinGenerator : public TMvxGenericObject {
public:
    TMvxTinGenerator() : TMvxGenericObject(MVX_CLASS_TTinGenerator) {}

    void add(const double* Axyz, int32_t Acount, const MvxPoint3& Adelta) {
        std::lock_guard guard(m_lock);
        for (int32_t i = 0; i < Acount; ++i)
            addPoint(Axyz[3 * i] + Adelta.x, Axyz[3 * i + 1] + Adelta.y, Axyz[3 * i + 2] + Adelta.z);
    }

    // The chain's finite points join the network; its segments (and the closing one of a
    // polygon) are kept as edges when the network is generated.
    void addChain(const std::vector<MvxPoint3>& Apoints, bool Aclosed) {
        std::lock_guard guard(m_lock);
        std::vector<TPoint> chain;
        for (const MvxPoint3& p : Apoints)
            if (addPoint(p.x, p.y, p.z))
                chain.emplace_back(p.x + 0.0, p.y + 0.0, p.z);
        if (Aclosed && chain.size() > 2)
            chain.push_back(chain.front());
        if (chain.size() > 1)
            m_chains.push_back(std::move(chain));
    }

    void generate() {
        std::lock_guard guard(m_lock);
        m_network.clear();
        m_network.insert(m_points.begin(), m_points.end());
        // Every chain point is already a vertex: inserting it again finds that vertex.
        for (const std::vector<TPoint>& chain : m_chains) {
            TDelaunay::Vertex_handle from = m_network.insert(chain.front());
            for (size_t k = 1; k < chain.size(); ++k) {
                const TDelaunay::Vertex_handle to = m_network.insert(chain[k], from->face());
                if (to != from)
                    m_network.insert_constraint(from, to);
                from = to;
            }
        }
        m_hint = TDelaunay::Face_handle();
    }

    // Walks from the triangle of the previous answer, so queries in grid order stay local.
    bool height(double Ax, double Ay, double& aimHeight) {
        std::lock_guard guard(m_lock);
        if (m_network.dimension() < 2)
            return false;
        const TPoint q(Ax, Ay, 0.0);
        TDelaunay::Locate_type type;
        int li = 0;
        TDelaunay::Face_handle f = m_network.locate(q, type, li, m_hint);
        if (type == TDelaunay::OUTSIDE_CONVEX_HULL || type == TDelaunay::OUTSIDE_AFFINE_HULL)
            return false;
        if (type == TDelaunay::VERTEX) {
            aimHeight = f->vertex(li)->point().z();
            return true;
        }
        // On a hull edge the face found may be the outer one; the inner one holds the edge too.
        if (m_network.is_infinite(f) && type == TDelaunay::EDGE)
            f = f->neighbor(li);
        if (m_network.is_infinite(f))
            return false;
        m_hint = f;
        const TPoint& a = f->vertex(0)->point();
        const TPoint& b = f->vertex(1)->point();
        const TPoint& c = f->vertex(2)->point();
        const double det = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
        if (det == 0.0)
            return false;
        const double wb = ((Ax - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (Ay - a.y())) / det;
        const double wc = ((b.x() - a.x()) * (Ay - a.y()) - (Ax - a.x()) * (b.y() - a.y())) / det;
        aimHeight = a.z() + wb * (b.z() - a.z()) + wc * (c.z() - a.z());
        return true;
    }

    // The network's vertices and its finite triangles, counter-clockwise in plan; false when
    // it has none.
    bool triangles(std::vector<MvxPoint3>& Avertices, std::vector<TMvxTriangle>& Atriangles) {
        std::lock_guard guard(m_lock);
        if (m_network.dimension() < 2)
            return false;
        std::map<TDelaunay::Vertex_handle, int32_t> index;
        for (auto v = m_network.finite_vertices_begin(); v != m_network.finite_vertices_end(); ++v) {
            index.emplace(v, static_cast<int32_t>(Avertices.size()));
            Avertices.push_back({v->point().x(), v->point().y(), v->point().z()});
        }
        for (auto f = m_network.finite_faces_begin(); f != m_network.finite_faces_end(); ++f)
            Atriangles.push_back({index.at(f->vertex(0)), index.at(f->vertex(1)), index.at(f->vertex(2))});
        return true;
    }

private:
    // A finite point is usable; a repeated plan position keeps the height it came with
    // first (+0.0 folds -0.0).
    bool addPoint(double Ax, double Ay, double Az) {
        if (!std::isfinite(Ax) || !std::isfinite(Ay) || !std::isfinite(Az))
            return false;
        if (m_seen.insert({Ax + 0.0, Ay + 0.0}).second)
            m_points.emplace_back(Ax, Ay, Az);
        return true;
    }

    std::mutex m_lock;
    std::vector<TPoint> m_points;
    std::vector<std::vector<TPoint>> m_chains;
    std::unordered_set<std::pair<double, double>, TPlanHash> m_seen;
    TDelaunay m_network;
    TDelaunay::Face_handle m_hint;
};

std::shared_ptr<TMvxTinGenerator> tinOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxTinGenerator>(Aref, MVX_CLASS_TTinGenerator);
}

} // namespace

bool delaunayTriangles(const std::vector<MvxPoint3>& Apoints, std::vector<MvxPoint3>& Avertices,
                       std::vector<TMvxTriangle>& Atriangles) {
    Avertices.clear();
    Atriangles.clear();
    std::vector<double> xyz;
    xyz.reserve(Apoints.size() * 3);
    for (const MvxPoint3& p : Apoints)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    TMvxTinGenerator network;
    network.add(xyz.data(), static_cast<int32_t>(Apoints.size()), MvxPoint3{0.0, 0.0, 0.0});
    network.generate();
    return network.triangles(Avertices, Atriangles);
}

std::shared_ptr<TMvxGenericObject> makeTinGenerator() {
    return std::make_shared<TMvxTinGenerator>();
}

void tinAddPoints(MvxRef Aself, double* Axyz, int32_t AnumPoints, MvxRef Adelta) {
    auto tin = tinOf(Aself);
    auto delta = valueOf<TMvxVector3>(Adelta);
    if (tin && Axyz && AnumPoints > 0)
        tin->add(Axyz, AnumPoints, delta ? delta->value : MvxPoint3{0.0, 0.0, 0.0});
}

void tinAddPolyline(MvxRef Aself, MvxRef Apolyline) {
    auto tin = tinOf(Aself);
    auto chain = chain3Of(Apolyline);
    if (tin && chain)
        tin->addChain(chain->points(), false);
}

void tinAddPolygon(MvxRef Aself, MvxRef Apolygon) {
    auto tin = tinOf(Aself);
    auto chain = chain3Of(Apolygon);
    if (tin && chain)
        tin->addChain(chain->points(), true);
}

void tinGenerate(MvxRef Aself) {
    if (auto tin = tinOf(Aself))
        tin->generate();
}

int32_t tinTryGetHeight(MvxRef Aself, double* aimHeight, double Ax, double Ay) {
    auto tin = tinOf(Aself);
    double height = 0.0;
    if (!tin || !aimHeight || !tin->height(Ax, Ay, height))
        return 0;
    *aimHeight = height;
    return 1;
}

} // namespace vx::morvex
