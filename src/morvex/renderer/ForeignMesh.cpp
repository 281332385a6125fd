// Triangle meshes over the program's own arrays, checked as solids: open edges, triangles
// that cut each other and the signed enclosed volume.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/UoglVertexData.h"
#include "morvex/Arrays.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/catalogue/renderer_services.h"
#include "morvex/catalogue/renderer_tags.h"
#include "morvex/generic/GenericObject.h"

namespace vx::morvex {

namespace {

// Corners are held in doubles, so the differences and products in the tests below lose less than
// they would in singles.
struct TVec {
    double x, y, z;
};
TVec operator-(const TVec& Aa, const TVec& Ab) {
    return {Aa.x - Ab.x, Aa.y - Ab.y, Aa.z - Ab.z};
}
// For two edges that leave one corner this is the triangle's unnormalised normal: its length is
// twice the area and its direction follows the order of the corners.
TVec cross(const TVec& Aa, const TVec& Ab) {
    return {Aa.y * Ab.z - Aa.z * Ab.y, Aa.z * Ab.x - Aa.x * Ab.z, Aa.x * Ab.y - Aa.y * Ab.x};
}
double dot(const TVec& Aa, const TVec& Ab) {
    return Aa.x * Ab.x + Aa.y * Ab.y + Aa.z * Ab.z;
}
// An axis other than 0 or 1 reads z.
double coord(const TVec& Av, int Aaxis) {
    return Aaxis == 0 ? Av.x : Aaxis == 1 ? Av.y : Av.z;
}

using TTriangle = std::array<TVec, 3>;

// Three consecutive indices make one triangle, and their order gives it a direction on which
// openEdges and the volume depend. triangle() reads m_points without a range check, so indices
// must be checked before they are stored, as foreignMeshGet does, and m_points must not shrink
// afterwards.
class TMvxForeignMesh : public TMvxGenericObject {
public:
    TMvxForeignMesh() : TMvxGenericObject(MVX_CLASS_TVRE_Mesh_ForeignData) {}
    std::vector<TVec> m_points;
    std::vector<int32_t> m_indices;

    int32_t triangles() const { return static_cast<int32_t>(m_indices.size() / 3); }
    TTriangle triangle(int32_t At) const {
        return {m_points[m_indices[3 * At]], m_points[m_indices[3 * At + 1]],
                m_points[m_indices[3 * At + 2]]};
    }
    // For every vertex the first vertex at the same position (itself when none before it).
    std::vector<int32_t> collapsed() const {
        // Hashes the raw bits of the three singles, so keys that compare equal must also have
        // equal bits. The two zeros would break that, which is why the key is normalised below.
        struct THash {
            size_t operator()(const std::array<float, 3>& Ap) const {
                size_t h = 0;
                for (float f : Ap) {
                    uint32_t bits = 0;
                    std::memcpy(&bits, &f, sizeof bits);
                    h = h * 1000003u ^ bits;
                }
                return h;
            }
        };
        std::unordered_map<std::array<float, 3>, int32_t, THash> first;
        first.reserve(m_points.size());
        std::vector<int32_t> map(m_points.size());
        for (size_t i = 0; i < m_points.size(); ++i) {
            // + 0.0f makes -0 and 0 one position.
            const std::array<float, 3> key = {static_cast<float>(m_points[i].x) + 0.0f,
                                              static_cast<float>(m_points[i].y) + 0.0f,
                                              static_cast<float>(m_points[i].z) + 0.0f};
            // try_emplace leaves an existing entry alone, so the lowest index keeps the position:
            // vertices at P, Q, P give the map 0, 1, 0. Positions are compared exactly, as
            // singles, with no tolerance.
            map[i] = first.try_emplace(key, static_cast<int32_t>(i)).first->second;
        }
        return map;
    }
};

// The callers below test the result for null before they read the mesh.
std::shared_ptr<TMvxForeignMesh> meshOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxForeignMesh>(Aself, MVX_CLASS_TVRE_Mesh_ForeignData);
}

// The interval on the line of two planes where a triangle crosses the other's plane (the
// division-free form of Möller's test); false when the triangle lies in that plane.
bool interval(double Ap0, double Ap1, double Ap2, double Ad0, double Ad1, double Ad2, double& Aa, double& Ab,
              double& Ac, double& Ax0, double& Ax1) {
    // The corner alone on its side of the other plane becomes the base, and both ends lie on the
    // edges leaving it, at Aa + Ab / Ax0 and Aa + Ac / Ax1. With positions 0, 4, 2 and distances
    // 1, 1, -1 corner 2 is the base: Aa = 2, Ab = 2, Ac = -2, Ax0 = Ax1 = -2, so the ends are 1
    // and 3.
    if (Ad0 * Ad1 > 0) {
        Aa = Ap2, Ab = (Ap0 - Ap2) * Ad2, Ac = (Ap1 - Ap2) * Ad2, Ax0 = Ad2 - Ad0, Ax1 = Ad2 - Ad1;
    } else if (Ad0 * Ad2 > 0) {
        Aa = Ap1, Ab = (Ap0 - Ap1) * Ad1, Ac = (Ap2 - Ap1) * Ad1, Ax0 = Ad1 - Ad0, Ax1 = Ad1 - Ad2;
    } else if (Ad1 * Ad2 > 0 || Ad0 != 0) {
        // Here neither other corner shares a side with corner 0. If its distance is not zero, the
        // other two are zero or of opposite sign, so both differences Ax0 and Ax1 are non-zero.
        Aa = Ap0, Ab = (Ap1 - Ap0) * Ad0, Ac = (Ap2 - Ap0) * Ad0, Ax0 = Ad0 - Ad1, Ax1 = Ad0 - Ad2;
    } else if (Ad1 != 0) {
        // Corner 0 now lies in the plane, and corners 1 and 2 are not on the same side, so a
        // corner off the plane can serve as the base.
        Aa = Ap1, Ab = (Ap0 - Ap1) * Ad1, Ac = (Ap2 - Ap1) * Ad1, Ax0 = Ad1 - Ad0, Ax1 = Ad1 - Ad2;
    } else if (Ad2 != 0) {
        Aa = Ap2, Ab = (Ap0 - Ap2) * Ad2, Ac = (Ap1 - Ap2) * Ad2, Ax0 = Ad2 - Ad0, Ax1 = Ad2 - Ad1;
    } else {
        return false;
    }
    return true;
}

// Twice the signed area of the triangle a, b, c: positive when c is to the left of the way from a
// to b, with y upwards, and 0 when the three are in line. For (0,0), (1,0), (0,1) it is 1.
double orient2d(double Aax, double Aay, double Abx, double Aby, double Acx, double Acy) {
    return (Abx - Aax) * (Acy - Aay) - (Aby - Aay) * (Acx - Aax);
}

// Each pointer names two doubles. d1 and d2 tell on which side of line c-d the ends a and b lie,
// d3 and d4 the same for c and d against line a-b; a proper crossing needs opposite signs in both
// pairs.
bool segmentsMeet(const double* Aa, const double* Ab, const double* Ac, const double* Ad) {
    const double d1 = orient2d(Ac[0], Ac[1], Ad[0], Ad[1], Aa[0], Aa[1]);
    const double d2 = orient2d(Ac[0], Ac[1], Ad[0], Ad[1], Ab[0], Ab[1]);
    const double d3 = orient2d(Aa[0], Aa[1], Ab[0], Ab[1], Ac[0], Ac[1]);
    const double d4 = orient2d(Aa[0], Aa[1], Ab[0], Ab[1], Ad[0], Ad[1]);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // Tests only the bounding box, which is enough because it is consulted for a point already
    // known to be in line with the segment.
    auto onSegment = [](const double* Ap, const double* Aq, const double* Ar) {
        return std::min(Ap[0], Aq[0]) <= Ar[0] && Ar[0] <= std::max(Ap[0], Aq[0]) &&
               std::min(Ap[1], Aq[1]) <= Ar[1] && Ar[1] <= std::max(Ap[1], Aq[1]);
    };
    return (d1 == 0 && onSegment(Ac, Ad, Aa)) || (d2 == 0 && onSegment(Ac, Ad, Ab)) ||
           (d3 == 0 && onSegment(Aa, Ab, Ac)) || (d4 == 0 && onSegment(Aa, Ab, Ad));
}

bool pointInTriangle(const double* Ap, const double (*At)[2]) {
    const double a = orient2d(At[0][0], At[0][1], At[1][0], At[1][1], Ap[0], Ap[1]);
    const double b = orient2d(At[1][0], At[1][1], At[2][0], At[2][1], Ap[0], Ap[1]);
    const double c = orient2d(At[2][0], At[2][1], At[0][0], At[0][1], Ap[0], Ap[1]);
    // Both signs are accepted because the projection may turn the triangle either way round. A
    // zero counts as inside, so points on the border belong to it.
    return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

// Two triangles in one plane with normal An: overlap of their projections on the plane
// of the normal's two smaller axes.
bool coplanarMeet(const TVec& An, const TTriangle& Av, const TTriangle& Au) {
    const double ax = std::fabs(An.x);
    const double ay = std::fabs(An.y);
    const double az = std::fabs(An.z);
    // Dropping the axis where the normal is longest keeps the projection from collapsing to a
    // line. For a normal of (0, 0, 5) z is dropped and the tests run on x and y.
    const int drop = ax > ay ? (ax > az ? 0 : 2) : (ay > az ? 1 : 2);
    const int i0 = drop == 0 ? 1 : 0;
    const int i1 = drop == 2 ? 1 : 2;
    double v[3][2];
    double u[3][2];
    for (int k = 0; k < 3; ++k) {
        v[k][0] = coord(Av[k], i0), v[k][1] = coord(Av[k], i1);
        u[k][0] = coord(Au[k], i0), u[k][1] = coord(Au[k], i1);
    }
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (segmentsMeet(v[a], v[(a + 1) % 3], u[b], u[(b + 1) % 3]))
                return true;
    // With no edges meeting, the triangles are either apart or one lies wholly within the other,
    // so one corner of each is enough to decide.
    return pointInTriangle(v[0], u) || pointInTriangle(u[0], v);
}

// Distances below this share of a triangle's size count as lying in its plane.
constexpr double kPlaneTolerance = 1e-12;

void snap(double& Ad, double Ascale) {
    if (std::fabs(Ad) <= kPlaneTolerance * Ascale)
        Ad = 0;
}

// Rejects pairs where one triangle lies strictly on one side of the other's plane, then compares
// the stretches the two cover on the line common to both planes. Touching counts as meeting, so
// callers must leave out neighbours that share a corner.
bool trianglesMeet(const TTriangle& Av, const TTriangle& Au) {
    const TVec n1 = cross(Av[1] - Av[0], Av[2] - Av[0]);
    // The products below grow with the length of the unnormalised normal and with the distances,
    // so the tolerance is scaled by both; a fixed threshold would depend on the size of the mesh.
    const double s1 = std::sqrt(dot(n1, n1)) * (1 + std::sqrt(dot(Au[0] - Av[0], Au[0] - Av[0])));
    double du0 = dot(n1, Au[0] - Av[0]);
    double du1 = dot(n1, Au[1] - Av[0]);
    double du2 = dot(n1, Au[2] - Av[0]);
    snap(du0, s1), snap(du1, s1), snap(du2, s1);
    // A snapped distance is exactly 0 and makes its product 0, so a corner touching the plane does
    // not reject the pair.
    if (du0 * du1 > 0 && du0 * du2 > 0)
        return false;
    const TVec n2 = cross(Au[1] - Au[0], Au[2] - Au[0]);
    const double s2 = std::sqrt(dot(n2, n2)) * (1 + std::sqrt(dot(Av[0] - Au[0], Av[0] - Au[0])));
    double dv0 = dot(n2, Av[0] - Au[0]);
    double dv1 = dot(n2, Av[1] - Au[0]);
    double dv2 = dot(n2, Av[2] - Au[0]);
    snap(dv0, s2), snap(dv1, s2), snap(dv2, s2);
    if (dv0 * dv1 > 0 && dv0 * dv2 > 0)
        return false;
    // Direction of the line common to both planes. Positions along it are compared by one
    // coordinate, the one in which it runs furthest, because that keeps the order of points and
    // stretches them best.
    const TVec d = cross(n1, n2);
    const double ax = std::fabs(d.x);
    const double ay = std::fabs(d.y);
    const double az = std::fabs(d.z);
    const int axis = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
    double a, b, c, x0, x1, e, f, g, y0, y1;
    if (!interval(coord(Av[0], axis), coord(Av[1], axis), coord(Av[2], axis), dv0, dv1, dv2, a, b, c, x0, x1))
        return coplanarMeet(n1, Av, Au);
    if (!interval(coord(Au[0], axis), coord(Au[1], axis), coord(Au[2], axis), du0, du1, du2, e, f, g, y0, y1))
        return coplanarMeet(n1, Av, Au);
    // Both intervals are multiplied by the same factor xx * yy, which removes the divisions: a + b
    // / x0 becomes a * xxyy + b * x1 * yy. Changing the factor in one interval alone would make
    // them incomparable.
    const double xx = x0 * x1;
    const double yy = y0 * y1;
    const double xxyy = xx * yy;
    double i1[2] = {a * xxyy + b * x1 * yy, a * xxyy + c * x0 * yy};
    double i2[2] = {e * xxyy + f * xx * y1, e * xxyy + g * xx * y0};
    if (i1[0] > i1[1])
        std::swap(i1[0], i1[1]);
    if (i2[0] > i2[1])
        std::swap(i2[0], i2[1]);
    return !(i1[1] < i2[0] || i2[1] < i1[0]);
}

// Puts a new engine array into an out-slot unless it already holds one of the kind.
template <class TArrayT>
std::shared_ptr<TArrayT> slotArray(MvxRef* Aslot, int64_t Afresh) {
    // Without a slot nobody would receive the new array, so its reference is released here.
    if (!Aslot) {
        THandleTable::instance().release(Afresh);
        return nullptr;
    }
    replaceSlot(Aslot, Afresh);
    return valueOf<TArrayT>(*Aslot);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeForeignMesh() {
    return std::make_shared<TMvxForeignMesh>();
}

// Copies both arrays, so the caller's memory is not needed after the return. Bad input gives 0
// before a mesh is made; counts of zero are accepted, even with null pointers, and give an empty
// mesh.
MvxRef foreignMeshGet(int32_t AnumVertices, const void* Avertices, int32_t AnumIndices,
                      const int32_t* Aindices) {
    if (AnumVertices < 0 || AnumIndices < 0 || AnumIndices % 3 != 0 || (AnumVertices > 0 && !Avertices) ||
        (AnumIndices > 0 && !Aindices))
        return 0;
    // An index naming no vertex would be read outside the caller's array.
    for (int32_t i = 0; i < AnumIndices; ++i)
        if (Aindices[i] < 0 || Aindices[i] >= AnumVertices)
            return 0;
    auto mesh = std::make_shared<TMvxForeignMesh>();
    const auto* vertices = static_cast<const ToglVertexData*>(Avertices);
    mesh->m_points.reserve(AnumVertices);
    for (int32_t i = 0; i < AnumVertices; ++i)
        mesh->m_points.push_back({vertices[i].x, vertices[i].y, vertices[i].z});
    mesh->m_indices.assign(Aindices, Aindices + AnumIndices);
    return THandleTable::instance().add(std::move(mesh));
}

namespace {

// The edges not walked once in each direction, each in the direction it is walked more
// often, sorted. With Acollapse, vertices at the same position count as the first of them.
std::vector<std::pair<int32_t, int32_t>> openEdges(const TMvxForeignMesh& Amesh, bool Acollapse) {
    std::vector<int32_t> map;
    if (Acollapse)
        map = Amesh.collapsed();
    // The edges carry indices of the mesh's own vertices in both modes; when collapsing, the
    // lowest index at the position stands for the others.
    auto vertexOf = [&](int32_t Aind) { return Acollapse ? map[Aind] : Aind; };
    // Per undirected edge: walks from the lower to the higher vertex minus the reverse ones.
    std::unordered_map<uint64_t, int32_t> balance;
    balance.reserve(Amesh.m_indices.size());
    for (int32_t t = 0; t < Amesh.triangles(); ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t a = vertexOf(Amesh.m_indices[3 * t + k]);
            const int32_t b = vertexOf(Amesh.m_indices[3 * t + (k + 1) % 3]);
            // A triangle side whose ends fall together has no direction and borders nothing.
            if (a == b)
                continue;
            // The lower index goes into the high half, so both directions share one key. An edge
            // walked from 7 to 2 counts -1 under (2, 7); if nothing walks it back, it is reported
            // as (7, 2).
            const uint64_t key = (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
            balance[key] += a < b ? 1 : -1;
        }
    std::vector<std::pair<int32_t, int32_t>> open;
    for (const auto& [key, count] : balance)
        if (count != 0) {
            const int32_t lo = static_cast<int32_t>(key >> 32);
            const int32_t hi = static_cast<int32_t>(key & 0xFFFFFFFFu);
            open.emplace_back(count > 0 ? lo : hi, count > 0 ? hi : lo);
        }
    // The map yields its entries in no fixed order. Sorting makes the result repeatable, and
    // foreignMeshOutlines needs it for its binary search.
    std::sort(open.begin(), open.end());
    return open;
}

} // namespace

int32_t foreignMeshIsClosed(MvxRef Aself, MvxRef* aimOpenedEdges, int32_t AcollapsePoints) {
    auto mesh = meshOf(Aself);
    // The slot is served before the mesh is tested, so it is dealt with even when the handle names
    // no mesh.
    auto edges = slotArray<TMvxArrayObject>(aimOpenedEdges, mvx_ArrayObject_Create(MVX_CLASS_TIndexedEdge));
    if (!mesh)
        return 0;
    const auto open = openEdges(*mesh, AcollapsePoints != 0);
    if (edges)
        for (const auto& [start, end] : open) {
            const int64_t edge = makeObject(MVX_CLASS_TIndexedEdge);
            setAttrInt(edge, "StartIndex", start);
            setAttrInt(edge, "EndIndex", end);
            edges->add(edge);
        }
    // A mesh without triangles has no open edges either, yet does not count as closed.
    return mesh->triangles() > 0 && open.empty() ? 1 : 0;
}

// Chains the open edges into loops, each starting at its lowest unused edge and following
// the walking direction; where several edges leave one vertex, the lowest unused one goes
// on. A chain that cannot close (an edge walked twice one way) ends where it stops.
void foreignMeshOutlines(MvxRef Aself, MvxRef* aimOutlines, int32_t AcollapsePoints) {
    auto mesh = meshOf(Aself);
    auto outlines = slotArray<TMvxArrayObject>(aimOutlines, mvx_ArrayObject_Create(MVX_CLASS_ARRAY_INT32));
    if (!mesh || !outlines)
        return;
    const auto open = openEdges(*mesh, AcollapsePoints != 0);
    std::vector<bool> used(open.size());
    for (size_t first = 0; first < open.size(); ++first) {
        if (used[first])
            continue;
        const int64_t loopRef = mvx_ArrayInt32_Create();
        auto loop = THandleTable::instance().get<TMvxArrayInt32>(loopRef, MVX_CLASS_ARRAY_INT32);
        // Each step records where its edge starts, so a closed loop does not repeat its first
        // vertex: edges (0,1), (1,2), (2,0) give 0, 1, 2. Reaching the first vertex does not end
        // the chain by itself; it goes on while an unused edge leaves that vertex.
        for (size_t at = first; at < open.size() && !used[at];) {
            used[at] = true;
            loop->add(open[at].first);
            // INT32_MIN sorts before any end index, so this finds the first edge that starts where
            // the current one ends. Used edges are then skipped within that group.
            auto next =
                std::lower_bound(open.begin(), open.end(), std::make_pair(open[at].second, INT32_MIN));
            while (next != open.end() && next->first == open[at].second && used[next - open.begin()])
                ++next;
            if (next == open.end() || next->first != open[at].second)
                break;
            at = static_cast<size_t>(next - open.begin());
        }
        outlines->add(loopRef);
    }
}

int32_t foreignMeshIsSelfIntersecting(MvxRef Aself, MvxRef* aimIntersectionTriangleIndices) {
    auto mesh = meshOf(Aself);
    auto found = slotArray<TMvxArrayInt32>(aimIntersectionTriangleIndices, newRef<TMvxArrayInt32>());
    if (!mesh)
        return 0;
    // Positions are compared here whatever the caller chose for the edge tests, so neighbours
    // whose corners are stored twice are still recognised.
    const std::vector<int32_t> map = mesh->collapsed();
    const int32_t count = mesh->triangles();
    // Sweep along x: only triangles whose x ranges overlap are compared.
    std::vector<std::pair<double, double>> range(count);
    std::vector<int32_t> order(count);
    for (int32_t t = 0; t < count; ++t) {
        const TTriangle tri = mesh->triangle(t);
        range[t] = {std::min({tri[0].x, tri[1].x, tri[2].x}), std::max({tri[0].x, tri[1].x, tri[2].x})};
        order[t] = t;
    }
    std::sort(order.begin(), order.end(),
              [&](int32_t Aa, int32_t Ab) { return range[Aa].first < range[Ab].first; });
    std::vector<char> hit(count, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t t = order[i];
        const TTriangle tri = mesh->triangle(t);
        const int32_t* ct = &mesh->m_indices[3 * t];
        // The order is by lowest x, so the first triangle that starts beyond the end of t ends the
        // search for t. With ranges 0-2, 1-3 and 2.5-4 the first is compared with the second only,
        // the second with the third.
        for (int32_t j = i + 1; j < count && range[order[j]].first <= range[t].second; ++j) {
            const int32_t s = order[j];
            const int32_t* cs = &mesh->m_indices[3 * s];
            bool shared = false;
            for (int a = 0; a < 3 && !shared; ++a)
                for (int b = 0; b < 3 && !shared; ++b)
                    shared = map[ct[a]] == map[cs[b]];
            // Triangles with a common corner position touch there by construction and would be
            // reported throughout a sound mesh, so such pairs are not tested.
            if (!shared && trianglesMeet(tri, mesh->triangle(s)))
                hit[t] = hit[s] = 1;
        }
    }
    bool any = false;
    // Hits are gathered in flags first, so a triangle that meets several others is listed once and
    // the list is in ascending order.
    for (int32_t t = 0; t < count; ++t)
        if (hit[t]) {
            any = true;
            if (found)
                found->add(t);
        }
    return any ? 1 : 0;
}

// The result is positive when the triangles run counter-clockwise seen from outside and negative
// when they run the other way. It is an enclosed volume only for a closed mesh; otherwise it
// depends on the chosen origin.
double foreignMeshVolume(MvxRef Aself) {
    auto mesh = meshOf(Aself);
    if (!mesh || mesh->triangles() == 0)
        return 0;
    // Tetrahedra from the first corner, which keeps the products small for meshes far from
    // the origin.
    const TVec origin = mesh->triangle(0)[0];
    double volume = 0;
    for (int32_t t = 0; t < mesh->triangles(); ++t) {
        const TTriangle tri = mesh->triangle(t);
        // Each term is six times a signed tetrahedron, hence the division at the end. For corners
        // (0,0,0), (1,0,0), (0,1,0), (0,0,1) with the first as origin, the three faces touching it
        // add 0 and the fourth adds 1, giving 1/6.
        volume += dot(tri[0] - origin, cross(tri[1] - origin, tri[2] - origin));
    }
    return volume / 6;
}

} // namespace vx::morvex
