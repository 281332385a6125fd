// Terrain sections made of triangles. A height query finds the triangle under the plan
// position through a grid of buckets over the triangles' plan boxes, built once when the
// mesh arrives, and interpolates the corner heights linearly inside it.

#include <algorithm>
#include <cmath>
#include <limits>

#include "morvex/Values.h"
#include "morvex/catalogue/elevation_services.h"
#include "morvex/catalogue/elevation_tags.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/elevation/ElevationSection.h"
#include "morvex/mesh/Mesh.h"

namespace vx::morvex {

namespace {

// Relative slack of the inside test, so that a position on an edge shared by two triangles
// is inside one of them despite rounding.
constexpr double kInsideSlack = 1e-9;

// Keeps its own copy of the mesh and, beside it, the bucket grid that only the height query uses;
// box queries walk the triangles one by one, because a triangle may sit in several buckets.
// setMesh is the one writer and rebuilds everything together under m_lock.
class TMvxElevationMesh : public TMvxElevationSection {
public:
    TMvxElevationMesh(std::string AresourceId, const MvxBox2& Abox)
        : TMvxElevationSection(MVX_CLASS_TElevationSectionMesh, std::move(AresourceId), Abox) {}

    void setMesh(const TMvxMesh* Amesh);
    void getMesh(std::vector<MvxPoint3>& Apoints, std::vector<TMvxTriangle>& Atriangles) const {
        std::lock_guard guard(m_lock);
        Apoints = m_points;
        Atriangles = m_triangles;
    }

protected:
    // A mesh without triangles counts as data too: the section is then loaded, but has no height
    // anywhere.
    bool hasData() const override { return m_loaded; }
    bool dataHeightAt(double Ax, double Ay, double& Aheight) const override;
    bool dataHeightRange(double& Amin, double& Amax) const override {
        if (m_triangles.empty())
            return false;
        Amin = m_minZ;
        Amax = m_maxZ;
        return true;
    }
    void dataMesh(std::vector<MvxPoint3>& Apoints, std::vector<TMvxTriangle>& Atriangles) const override {
        Apoints = m_points;
        Atriangles = m_triangles;
    }
    void dataTriangles(const MvxBox2& Abox,
                       const std::function<void(const TTerrainTriangle&)>& Avisit) const override;
    void dataCrossings(const MvxPoint2& Aa, const MvxPoint2& Ab, std::vector<double>& At) const override;

private:
    // The clamp puts the far border into the last bucket: from 0 to 10 in 5 columns of 2, x = 10
    // gives 5 and becomes 4. Needs m_cols of at least 1 and a position near the grid, as a huge
    // quotient does not fit the cast.
    int32_t column(double Ax) const {
        return std::clamp(static_cast<int32_t>(std::floor((Ax - m_origin.x) / m_cellX)), 0, m_cols - 1);
    }
    int32_t row(double Ay) const {
        return std::clamp(static_cast<int32_t>(std::floor((Ay - m_origin.y) / m_cellY)), 0, m_rows - 1);
    }
    bool inTriangle(const TMvxTriangle& Atriangle, double Ax, double Ay, double& Aheight) const;
    // Calls Avisit with each triangle whose plan box meets the box, in triangle order.
    template <class Visit>
    void forBox(const MvxBox2& Abox, Visit&& Avisit) const {
        for (const TMvxTriangle& t : m_triangles) {
            const MvxPoint3 &a = m_points[t[0]], &b = m_points[t[1]], &c = m_points[t[2]];
            if (Abox.state == 0 ||
                (std::max({a.x, b.x, c.x}) >= Abox.minX && std::min({a.x, b.x, c.x}) <= Abox.maxX &&
                 std::max({a.y, b.y, c.y}) >= Abox.minY && std::min({a.y, b.y, c.y}) <= Abox.maxY))
                Avisit(a, b, c);
        }
    }

    bool m_loaded = false;
    std::vector<MvxPoint3> m_points;
    std::vector<TMvxTriangle> m_triangles;
    // Bucket grid: m_cols × m_rows cells of size m_cellX × m_cellY from m_origin; bucket b holds
    // the triangles m_bucketItems[m_bucketStart[b] .. m_bucketStart[b + 1]).
    MvxPoint2 m_origin{};
    double m_cellX = 1.0, m_cellY = 1.0;
    int32_t m_cols = 0, m_rows = 0;
    std::vector<int32_t> m_bucketStart;
    std::vector<int32_t> m_bucketItems;
    double m_minZ = 0.0, m_maxZ = 0.0;
};

void TMvxElevationMesh::setMesh(const TMvxMesh* Amesh) {
    std::lock_guard guard(m_lock);
    m_points.clear();
    m_triangles.clear();
    m_bucketStart.clear();
    m_bucketItems.clear();
    m_cols = m_rows = 0;
    m_loaded = Amesh != nullptr;
    if (!Amesh)
        return;
    m_points = Amesh->m_points;
    const auto pointCount = static_cast<int32_t>(m_points.size());
    // Triangles with an index outside the points are dropped here, so the rest of the class
    // indexes m_points unchecked.
    for (const TMvxTriangle& t : Amesh->m_triangles)
        if (std::all_of(t.begin(), t.end(), [&](int32_t Ak) { return Ak >= 0 && Ak < pointCount; }))
            m_triangles.push_back(t);
    // The section stays loaded with m_cols at 0, which tells dataHeightAt that there are no
    // buckets to read.
    if (m_triangles.empty())
        return;

    // The extents come from triangle corners only, so a point that no triangle uses stretches
    // neither the buckets nor the height range.
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    m_minZ = minX;
    m_maxZ = -minX;
    for (const TMvxTriangle& t : m_triangles)
        for (int32_t k : t) {
            const MvxPoint3& p = m_points[k];
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            m_minZ = std::min(m_minZ, p.z), m_maxZ = std::max(m_maxZ, p.z);
        }
    // About one triangle per bucket, at most 2048 buckets along a side.
    const auto side =
        std::clamp(static_cast<int32_t>(std::sqrt(static_cast<double>(m_triangles.size()))), 1, 2048);
    m_origin = {minX, minY};
    m_cols = m_rows = side;
    // The lower limit keeps column() and row() from dividing by zero when all corners share one x
    // or y.
    m_cellX = std::max((maxX - minX) / side, 1e-12);
    m_cellY = std::max((maxY - minY) / side, 1e-12);

    // Two passes: count per bucket, then place.
    std::vector<int32_t> counts(static_cast<size_t>(m_cols) * m_rows + 1, 0);
    // Lists the buckets that a triangle's plan box touches. Both passes go through it, which keeps
    // counts and places in step; a large triangle lands in several buckets, as a height query
    // looks into one only.
    auto forBuckets = [&](const TMvxTriangle& Atriangle, auto&& Avisit) {
        const MvxPoint3 &a = m_points[Atriangle[0]], &b = m_points[Atriangle[1]], &c = m_points[Atriangle[2]];
        const int32_t c0 = column(std::min({a.x, b.x, c.x})), c1 = column(std::max({a.x, b.x, c.x}));
        const int32_t r0 = row(std::min({a.y, b.y, c.y})), r1 = row(std::max({a.y, b.y, c.y}));
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t cc = c0; cc <= c1; ++cc)
                Avisit(r * m_cols + cc);
    };
    // Counting into slot b + 1 lets the running sum produce start offsets: buckets with 2, 0 and 3
    // triangles give 0, 2, 0, 3 and then 0, 2, 2, 5, so bucket 2 spans items 2 to 4.
    for (const TMvxTriangle& t : m_triangles)
        forBuckets(t, [&](int32_t Ab) { ++counts[Ab + 1]; });
    for (size_t b = 1; b < counts.size(); ++b)
        counts[b] += counts[b - 1];
    // Copied before the second pass, which uses counts as write positions and moves them on.
    m_bucketStart = counts;
    m_bucketItems.resize(counts.back());
    for (int32_t i = 0; i < static_cast<int32_t>(m_triangles.size()); ++i)
        forBuckets(m_triangles[i], [&](int32_t Ab) { m_bucketItems[counts[Ab]++] = i; });
}

// With a = (0, 0, 10), b = (4, 0, 20), c = (0, 4, 30) and the position (1, 2), area is 16, wb
// 0.25, wc 0.5, wa 0.25 and the height 22.5. Dividing by the signed area makes the test work for
// either corner order. Aheight is written only on success.
bool TMvxElevationMesh::inTriangle(const TMvxTriangle& Atriangle, double Ax, double Ay,
                                   double& Aheight) const {
    const MvxPoint3 &a = m_points[Atriangle[0]], &b = m_points[Atriangle[1]], &c = m_points[Atriangle[2]];
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // A triangle with no plan area, such as a vertical one, has no single height at a position.
    if (area == 0.0 || !std::isfinite(area))
        return false;
    // Barycentric weights of b and c; a gets the rest.
    const double wb = ((Ax - a.x) * (c.y - a.y) - (c.x - a.x) * (Ay - a.y)) / area;
    const double wc = ((b.x - a.x) * (Ay - a.y) - (Ax - a.x) * (b.y - a.y)) / area;
    const double wa = 1.0 - wb - wc;
    if (wa < -kInsideSlack || wb < -kInsideSlack || wc < -kInsideSlack)
        return false;
    Aheight = wa * a.z + wb * b.z + wc * c.z;
    return true;
}

bool TMvxElevationMesh::dataHeightAt(double Ax, double Ay, double& Aheight) const {
    // NaN would pass the border tests below, since its comparisons are false, and then reach the
    // cast in column().
    if (m_cols == 0 || !std::isfinite(Ax) || !std::isfinite(Ay))
        return false;
    const double fx = (Ax - m_origin.x) / m_cellX, fy = (Ay - m_origin.y) / m_cellY;
    // Beyond the buckets by more than the slack lies outside every triangle.
    if (fx < -kInsideSlack * m_cols || fy < -kInsideSlack * m_rows || fx > m_cols * (1 + kInsideSlack) ||
        fy > m_rows * (1 + kInsideSlack))
        return false;
    // A position outside by less than the slack is clamped into the border bucket.
    const int32_t b = row(Ay) * m_cols + column(Ax);
    // Bucket items are in triangle order, so where triangles overlap the first one in the mesh
    // decides.
    for (int32_t i = m_bucketStart[b]; i < m_bucketStart[b + 1]; ++i)
        if (inTriangle(m_triangles[m_bucketItems[i]], Ax, Ay, Aheight))
            return true;
    return false;
}

void TMvxElevationMesh::dataTriangles(const MvxBox2& Abox,
                                      const std::function<void(const TTerrainTriangle&)>& Avisit) const {
    forBox(Abox, [&](const MvxPoint3& Aa, const MvxPoint3& Ab, const MvxPoint3& Ac) {
        // Twice the signed plan area; a clockwise triangle is handed out with its last two corners
        // swapped, while the stored one keeps its order.
        const bool counterClockwise = (Ab.x - Aa.x) * (Ac.y - Aa.y) - (Ac.x - Aa.x) * (Ab.y - Aa.y) >= 0.0;
        Avisit(counterClockwise ? TTerrainTriangle{Aa, Ab, Ac} : TTerrainTriangle{Aa, Ac, Ab});
    });
}

void TMvxElevationMesh::dataCrossings(const MvxPoint2& Aa, const MvxPoint2& Ab,
                                      std::vector<double>& At) const {
    // The final 1 is the state: with 0 the box would count as empty and forBox would visit all
    // triangles.
    MvxBox2 reach{std::min(Aa.x, Ab.x), std::max(Aa.x, Ab.x), std::min(Aa.y, Ab.y), std::max(Aa.y, Ab.y), 1};
    forBox(reach, [&](const MvxPoint3& A0, const MvxPoint3& A1, const MvxPoint3& A2) {
        const MvxPoint2 p0{A0.x, A0.y}, p1{A1.x, A1.y}, p2{A2.x, A2.y};
        // An edge shared by two triangles is tested for both, so the same t can be appended twice.
        segmentCrossing(Aa, Ab, p0, p1, At);
        segmentCrossing(Aa, Ab, p1, p2, At);
        segmentCrossing(Aa, Ab, p2, p0, At);
    });
}

std::shared_ptr<TMvxElevationMesh> sectionOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxElevationMesh>(Aref, MVX_CLASS_TElevationSectionMesh);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeElevationSectionMesh() {
    return std::make_shared<TMvxElevationMesh>(std::string(), MvxBox2{});
}

MvxRef elevationMeshGet(MvxRef AresourceID, MvxRef Abbox) {
    auto box = valueOf<TMvxBox2>(Abbox);
    return newRef<TMvxElevationMesh>(text16Utf8(AresourceID), box ? box->value : MvxBox2{});
}

// Does not request a load, so it answers 0 until a mesh has been set. The new mesh gets copies,
// and changes to it do not reach the section.
MvxRef elevationMeshGetData(MvxRef Aself) {
    auto section = sectionOf(Aself);
    if (!section || !section->isLoaded())
        return 0;
    std::vector<MvxPoint3> points;
    std::vector<TMvxTriangle> triangles;
    section->getMesh(points, triangles);
    return newMeshRef(MVX_CLASS_TSortedMesh, std::move(points), std::move(triangles));
}

// A reference that yields no mesh passes null, which puts the section back to not loaded. The
// pointer returned by meshOf lives to the end of the call, and setMesh copies what it keeps.
void elevationMeshSetData(MvxRef Aself, MvxRef Amesh) {
    if (auto section = sectionOf(Aself))
        section->setMesh(meshOf(Amesh).get());
}

} // namespace vx::morvex
