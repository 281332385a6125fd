// Triangle meshes: filling from vertex records, welding of near points, orientation and
// volume, and the sorted meshes' stream (docs/sorted-mesh-stream.md).

#include "morvex/mesh/Mesh.h"

#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "morvex/transformers/Transformers.h"

#include "core/UoglVertexData.h"
#include "morvex/Arrays.h"
#include "morvex/Values.h"
#include "morvex/catalogue/meshes_services.h"
#include "morvex/catalogue/meshes_tags.h"

namespace vx::morvex {

std::shared_ptr<TMvxMesh> meshOf(int64_t Aref) {
    auto& table = THandleTable::instance();
    if (auto mesh = table.get<TMvxMesh>(Aref, MVX_CLASS_TMesh))
        return mesh;
    return table.get<TMvxMesh>(Aref, MVX_CLASS_TSortedMesh);
}

int64_t newMeshRef(int32_t AclassTag, std::vector<MvxPoint3> Apoints, std::vector<TMvxTriangle> Atriangles) {
    auto mesh = std::make_shared<TMvxMesh>(AclassTag);
    mesh->m_points = std::move(Apoints);
    mesh->m_triangles = std::move(Atriangles);
    return THandleTable::instance().add(mesh);
}

void triangleAt(const std::vector<TMvxTriangle>& Atriangles, int32_t Aindex, int32_t* aimA, int32_t* aimB,
                int32_t* aimC) {
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(Atriangles.size()))
        return;
    const TMvxTriangle& t = Atriangles[Aindex];
    *aimA = t[0];
    *aimB = t[1];
    *aimC = t[2];
}

namespace {

// Triangles are added over a shared vertex array; a triangle with a corner outside that
// array is skipped rather than read past the caller's memory.
void addTriangles(TMvxMesh& Amesh, int32_t AnumIndices, const int32_t* Aindices, int32_t AnumVertices,
                  const void* Avertices, const double* Amatrix) {
    if (!Aindices || !Avertices || AnumIndices < 3 || AnumVertices <= 0)
        return;
    const auto* vertices = static_cast<const ToglVertexData*>(Avertices);
    // Each vertex used becomes one point; a vertex shared by triangles stays shared.
    std::unordered_map<int32_t, int32_t> pointOf;
    auto pointFor = [&](int32_t Avertex) {
        auto [it, added] = pointOf.try_emplace(Avertex, static_cast<int32_t>(Amesh.m_points.size()));
        if (added) {
            const ToglVertexData& v = vertices[Avertex];
            double x = v.x, y = v.y, z = v.z;
            if (Amatrix) {
                const double* m = Amatrix;
                double w = m[3] * x + m[7] * y + m[11] * z + m[15];
                if (w == 0.0)
                    w = 1.0;
                const double tx = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
                const double ty = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
                z = (m[2] * x + m[6] * y + m[10] * z + m[14]) / w;
                x = tx;
                y = ty;
            }
            Amesh.m_points.push_back({x, y, z});
        }
        return it->second;
    };
    for (int32_t i = 0; i + 2 < AnumIndices; i += 3) {
        const int32_t a = Aindices[i], b = Aindices[i + 1], c = Aindices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= AnumVertices || b >= AnumVertices || c >= AnumVertices)
            continue;
        Amesh.m_triangles.push_back({pointFor(a), pointFor(b), pointFor(c)});
    }
}

// Cell of a point in a grid of cells of size Acell.
struct TCell {
    int64_t x, y, z;
    bool operator==(const TCell&) const = default;
};

// Beyond this many cells from the origin a coordinate has no integer cell; such points are
// kept as they are.
constexpr double kCellLimit = 1e15;

// The cell of a point in a grid of cells Acell wide; false when the point has none.
bool cellOf(const MvxPoint3& Ap, double Acell, TCell& Ac) {
    const double cx = std::floor(Ap.x / Acell), cy = std::floor(Ap.y / Acell), cz = std::floor(Ap.z / Acell);
    if (!(std::fabs(cx) < kCellLimit && std::fabs(cy) < kCellLimit && std::fabs(cz) < kCellLimit))
        return false;
    Ac = {static_cast<int64_t>(cx), static_cast<int64_t>(cy), static_cast<int64_t>(cz)};
    return true;
}

// The occupied cells of the weld, in one flat open-addressed table: a slot holds the newest
// point kept in its cell (each kept point links to the one kept before it in the same cell)
// and the high bits of the cell's hash. A slot keeps no cell of its own: the cell follows
// from its point, which is looked at only when the hash bits agree. The table grows with
// the cells in use rather than with the points, eight bytes a cell, so probes for empty
// neighbour cells stay cheap and the weld stays linear in the number of points.
class TCellTable {
public:
    TCellTable(const std::vector<MvxPoint3>& Apoints, double Acell) : m_points(Apoints), m_cell(Acell) {
        resize(1024);
    }
    // The slot of the cell: its newest kept point, -1 when none was kept there.
    int32_t& head(const TCell& Acell) {
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        const uint64_t h = hash(Acell);
        TSlot& slot = m_slots[slotOf(Acell, h)];
        if (slot.head < 0) {
            slot.check = static_cast<uint32_t>(h >> 32);
            ++m_used;
        }
        return slot.head;
    }
    int32_t find(const TCell& Acell) const { return m_slots[slotOf(Acell, hash(Acell))].head; }

private:
    struct TSlot {
        int32_t head;
        uint32_t check;
    };

    // The cell's slot, or the empty slot where it would go.
    size_t slotOf(const TCell& Acell, uint64_t Ahash) const {
        const auto check = static_cast<uint32_t>(Ahash >> 32);
        size_t k = Ahash & m_mask;
        while (m_slots[k].head >= 0 && !(m_slots[k].check == check && cellAt(m_slots[k].head) == Acell))
            k = (k + 1) & m_mask;
        return k;
    }
    TCell cellAt(int32_t Apoint) const {
        TCell c{0, 0, 0};
        cellOf(m_points[Apoint], m_cell, c);
        return c;
    }
    void resize(size_t Acapacity) {
        m_slots.assign(Acapacity, TSlot{-1, 0});
        m_mask = Acapacity - 1;
    }
    void grow() {
        std::vector<TSlot> old = std::move(m_slots);
        resize(2 * old.size());
        for (const TSlot& slot : old)
            if (slot.head >= 0) {
                const TCell c = cellAt(slot.head);
                m_slots[slotOf(c, hash(c))] = slot;
            }
    }
    static uint64_t hash(const TCell& Ac) {
        uint64_t h = static_cast<uint64_t>(Ac.x) * 0x9E3779B97F4A7C15ULL ^
                     static_cast<uint64_t>(Ac.y) * 0xC2B2AE3D27D4EB4FULL ^
                     static_cast<uint64_t>(Ac.z) * 0x165667B19E3779F9ULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return h;
    }

    const std::vector<MvxPoint3>& m_points;
    const double m_cell;
    std::vector<TSlot> m_slots;
    size_t m_mask = 0;
    size_t m_used = 0;
};

// Maps every point to the earliest kept point within Atolerance (itself when none), then
// renumbers the points kept, drops the triangles that lose a corner and the points no
// triangle uses any more. One pass over the points, one over the triangles.
//
// Cells are twice the tolerance wide, so a point's neighbours lie in its own cell or in the
// next one towards the nearer side on each axis: eight cells to look into.
void weld(TMvxMesh& Amesh, double Atolerance) {
    const size_t n = Amesh.m_points.size();
    std::vector<int32_t> target(n);
    std::vector<int32_t> previousInCell(n, -1);
    const double cell = Atolerance > 0.0 ? 2.0 * Atolerance : 1.0;
    TCellTable grid(Amesh.m_points, cell);
    const double tol2 = Atolerance * Atolerance;
    for (size_t i = 0; i < n; ++i) {
        const MvxPoint3& p = Amesh.m_points[i];
        target[i] = static_cast<int32_t>(i);
        TCell c;
        if (!cellOf(p, cell, c))
            continue;
        // The nearer neighbour cell on each axis.
        const int64_t side[3] = {p.x / cell - static_cast<double>(c.x) < 0.5 ? -1 : 1,
                                 p.y / cell - static_cast<double>(c.y) < 0.5 ? -1 : 1,
                                 p.z / cell - static_cast<double>(c.z) < 0.5 ? -1 : 1};
        int32_t best = -1;
        for (int k = 0; k < 8; ++k) {
            const TCell probe{c.x + (k & 1 ? side[0] : 0), c.y + (k & 2 ? side[1] : 0),
                              c.z + (k & 4 ? side[2] : 0)};
            for (int32_t j = grid.find(probe); j >= 0; j = previousInCell[j]) {
                const MvxPoint3& q = Amesh.m_points[j];
                const double ex = p.x - q.x, ey = p.y - q.y, ez = p.z - q.z;
                if (ex * ex + ey * ey + ez * ez <= tol2 && (best < 0 || j < best))
                    best = j;
            }
        }
        if (best >= 0) {
            target[i] = best;
        } else {
            int32_t& head = grid.head(c);
            previousInCell[i] = head;
            head = static_cast<int32_t>(i);
        }
    }
    std::vector<TMvxTriangle> triangles;
    triangles.reserve(Amesh.m_triangles.size());
    std::vector<int32_t> newIndex(n, -1);
    // Room for every point up front: pages that stay unused are never touched, and the kept
    // points are never moved again.
    std::vector<MvxPoint3> points;
    points.reserve(n);
    for (const TMvxTriangle& t : Amesh.m_triangles) {
        TMvxTriangle w{target[t[0]], target[t[1]], target[t[2]]};
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2])
            continue;
        for (int32_t& k : w) {
            if (newIndex[k] < 0) {
                newIndex[k] = static_cast<int32_t>(points.size());
                points.push_back(Amesh.m_points[k]);
            }
            k = newIndex[k];
        }
        triangles.push_back(w);
    }
    Amesh.m_points = std::move(points);
    Amesh.m_triangles = std::move(triangles);
}

double signedXYArea2(const TMvxMesh& Amesh, const TMvxTriangle& At) {
    const MvxPoint3 &a = Amesh.m_points[At[0]], &b = Amesh.m_points[At[1]], &c = Amesh.m_points[At[2]];
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// The stream's fixed part: a tag, the version, the counts.
constexpr char kStreamTag[4] = {'V', 'X', 'S', 'M'};
constexpr uint32_t kStreamVersion = 1;
constexpr int64_t kHeaderBytes = 16;
constexpr int64_t kPointBytes = 24;
constexpr int64_t kTriangleBytes = 12;

bool readExactly(int64_t Astream, void* Aaim, int64_t Abytes) {
    auto* p = static_cast<char*>(Aaim);
    while (Abytes > 0) {
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(Abytes, 1 << 30));
        const int32_t got = mvx_Stream_Read(Astream, reinterpret_cast<int64_t>(p), chunk);
        if (got <= 0)
            return false;
        p += got;
        Abytes -= got;
    }
    return true;
}

void writeBytes(int64_t Astream, const void* Asource, int64_t Abytes) {
    const auto* p = static_cast<const char*>(Asource);
    while (Abytes > 0) {
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(Abytes, 1 << 30));
        mvx_Stream_Write(Astream, reinterpret_cast<int64_t>(p), chunk);
        p += chunk;
        Abytes -= chunk;
    }
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeMesh() {
    return std::make_shared<TMvxMesh>(MVX_CLASS_TMesh);
}

std::shared_ptr<TMvxGenericObject> makeSortedMesh() {
    return std::make_shared<TMvxMesh>(MVX_CLASS_TSortedMesh);
}

int32_t meshNumPoints(MvxRef Aself) {
    auto mesh = meshOf(Aself);
    return mesh ? static_cast<int32_t>(mesh->m_points.size()) : 0;
}

MvxRef meshPointAt(MvxRef Aself, int32_t Aindex) {
    auto mesh = meshOf(Aself);
    MvxPoint3 p{0.0, 0.0, 0.0};
    if (mesh && Aindex >= 0 && Aindex < static_cast<int32_t>(mesh->m_points.size()))
        p = mesh->m_points[Aindex];
    return newRef<TMvxPoint3>(p);
}

int32_t meshNumTriangles(MvxRef Aself) {
    auto mesh = meshOf(Aself);
    return mesh ? static_cast<int32_t>(mesh->m_triangles.size()) : 0;
}

void meshTriangleAt(MvxRef Aself, int32_t* aimA, int32_t* aimB, int32_t* aimC, int32_t Aindex) {
    if (auto mesh = meshOf(Aself))
        triangleAt(mesh->m_triangles, Aindex, aimA, aimB, aimC);
}

MvxRef meshPoints(MvxRef Aself) {
    auto points = std::make_shared<TMvxPointD3Array>();
    if (auto mesh = meshOf(Aself))
        for (const MvxPoint3& p : mesh->m_points)
            points->add(p);
    return THandleTable::instance().add(points);
}

void meshAddTriangles(MvxRef Aself, int32_t AnumIndices, const int32_t* Aindices, int32_t AnumVertices,
                      const void* Avertices) {
    if (auto mesh = meshOf(Aself))
        addTriangles(*mesh, AnumIndices, Aindices, AnumVertices, Avertices, nullptr);
}

void meshAddTrianglesTransformed(MvxRef Aself, int32_t AnumIndices, const int32_t* Aindices,
                                 int32_t AnumVertices, const void* Avertices, MvxRef Atransformation) {
    auto mesh = meshOf(Aself);
    auto matrix = valueOf<TMvxMatrix>(Atransformation);
    if (mesh)
        addTriangles(*mesh, AnumIndices, Aindices, AnumVertices, Avertices,
                     matrix ? matrix->value.m : nullptr);
}

void meshAddPoint(MvxRef Aself, MvxRef Apoint) {
    auto mesh = meshOf(Aself);
    auto point = valueOf<TMvxPoint3>(Apoint);
    if (mesh && point)
        mesh->m_points.push_back(point->value);
}

// A triangle is kept only over points the mesh has.
void meshAddTriangle(MvxRef Aself, int32_t Aa, int32_t Ab, int32_t Ac) {
    auto mesh = meshOf(Aself);
    if (!mesh)
        return;
    const auto n = static_cast<int32_t>(mesh->m_points.size());
    if (Aa < 0 || Ab < 0 || Ac < 0 || Aa >= n || Ab >= n || Ac >= n)
        return;
    mesh->m_triangles.push_back({Aa, Ab, Ac});
}

// Closed: every directed edge is met once by its reverse in another triangle.
int32_t meshIsClosed(MvxRef Aself) {
    auto mesh = meshOf(Aself);
    if (!mesh || mesh->m_triangles.empty())
        return 0;
    std::map<std::pair<int32_t, int32_t>, int32_t> edges;
    for (const TMvxTriangle& t : mesh->m_triangles)
        for (int k = 0; k < 3; ++k)
            ++edges[{t[k], t[(k + 1) % 3]}];
    for (const auto& [edge, count] : edges) {
        auto back = edges.find({edge.second, edge.first});
        if (count != 1 || back == edges.end() || back->second != 1)
            return 0;
    }
    return 1;
}

double meshVolume(MvxRef Aself) {
    auto mesh = meshOf(Aself);
    if (!mesh)
        return 0.0;
    double sum = 0.0;
    for (const TMvxTriangle& t : mesh->m_triangles) {
        const MvxPoint3 &a = mesh->m_points[t[0]], &b = mesh->m_points[t[1]], &c = mesh->m_points[t[2]];
        sum += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    return sum / 6.0;
}

// Turns every triangle to run counter-clockwise seen from above.
void meshMakePositiveInXY(MvxRef Aself) {
    if (auto mesh = meshOf(Aself))
        for (TMvxTriangle& t : mesh->m_triangles)
            if (signedXYArea2(*mesh, t) < 0.0)
                std::swap(t[1], t[2]);
}

// Rounds every coordinate to a multiple of AroundValue, then merges equal points.
void meshCollapsePoints(MvxRef Aself, double AroundValue) {
    auto mesh = meshOf(Aself);
    if (!mesh || !(AroundValue > 0.0))
        return;
    for (MvxPoint3& p : mesh->m_points) {
        p.x = std::round(p.x / AroundValue) * AroundValue;
        p.y = std::round(p.y / AroundValue) * AroundValue;
        p.z = std::round(p.z / AroundValue) * AroundValue;
    }
    weld(*mesh, 0.0);
}

void meshOptimize(MvxRef Aself, double Atolerance) {
    if (auto mesh = meshOf(Aself))
        weld(*mesh, std::isfinite(Atolerance) && Atolerance > 0.0 ? Atolerance : 0.0);
}

// The points move in place as the transformer's x, y, z triples; triangles keep their corners.
static_assert(sizeof(MvxPoint3) == 3 * sizeof(double));
void meshTransform(MvxRef Aself, MvxRef Atransformer) {
    auto mesh = meshOf(Aself);
    if (mesh && !mesh->m_points.empty())
        transformPoints(Atransformer, static_cast<int32_t>(mesh->m_points.size()), &mesh->m_points.front().x);
}

MvxRef sortedMeshFromMesh(MvxRef Amesh) {
    auto mesh = meshOf(Amesh);
    if (!mesh)
        return 0;
    return newMeshRef(MVX_CLASS_TSortedMesh, mesh->m_points, mesh->m_triangles);
}

MvxRef sortedMeshCreateMesh(MvxRef Aself) {
    auto mesh = meshOf(Aself);
    if (!mesh)
        return 0;
    return newMeshRef(MVX_CLASS_TMesh, mesh->m_points, mesh->m_triangles);
}

int32_t sortedMeshSave(MvxRef Ainst, MvxRef Astream) {
    auto mesh = meshOf(Ainst);
    if (!mesh || mvx_Stream_IsOpen(Astream) == 0 || mvx_Stream_CanWrite(Astream) == 0)
        return 0;
    char header[kHeaderBytes];
    const auto points = static_cast<uint32_t>(mesh->m_points.size());
    const auto triangles = static_cast<uint32_t>(mesh->m_triangles.size());
    std::memcpy(header, kStreamTag, 4);
    std::memcpy(header + 4, &kStreamVersion, 4);
    std::memcpy(header + 8, &points, 4);
    std::memcpy(header + 12, &triangles, 4);
    writeBytes(Astream, header, kHeaderBytes);
    writeBytes(Astream, mesh->m_points.data(), static_cast<int64_t>(points) * kPointBytes);
    writeBytes(Astream, mesh->m_triangles.data(), static_cast<int64_t>(triangles) * kTriangleBytes);
    return 1;
}

// Every count is held against the bytes the stream still has before anything is allocated,
// and every triangle must name points of the mesh.
MvxRef sortedMeshLoad(MvxRef Astream) {
    if (mvx_Stream_IsOpen(Astream) == 0 || mvx_Stream_CanRead(Astream) == 0)
        return 0;
    const int64_t left = mvx_Stream_GetSize(Astream) - mvx_Stream_GetPosition(Astream);
    char header[kHeaderBytes];
    if (left < kHeaderBytes || !readExactly(Astream, header, kHeaderBytes) ||
        std::memcmp(header, kStreamTag, 4) != 0)
        return 0;
    uint32_t version = 0, points = 0, triangles = 0;
    std::memcpy(&version, header + 4, 4);
    std::memcpy(&points, header + 8, 4);
    std::memcpy(&triangles, header + 12, 4);
    if (version != kStreamVersion || points > INT32_MAX || triangles > INT32_MAX ||
        static_cast<int64_t>(points) * kPointBytes + static_cast<int64_t>(triangles) * kTriangleBytes >
            left - kHeaderBytes)
        return 0;
    std::vector<MvxPoint3> pointList(points);
    std::vector<TMvxTriangle> triangleList(triangles);
    if (!readExactly(Astream, pointList.data(), static_cast<int64_t>(points) * kPointBytes) ||
        !readExactly(Astream, triangleList.data(), static_cast<int64_t>(triangles) * kTriangleBytes))
        return 0;
    for (const TMvxTriangle& t : triangleList)
        for (int32_t k : t)
            if (k < 0 || k >= static_cast<int32_t>(points))
                return 0;
    return newMeshRef(MVX_CLASS_TSortedMesh, std::move(pointList), std::move(triangleList));
}

} // namespace vx::morvex
