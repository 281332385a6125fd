// Terrain sections made of triangles. A height query finds the triangle under the plan
// position through a grid of buckets over the triangles' plan boxes, built once when the
// mesh arrives, and interpolates the corner heights linearly inside it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "morvex/Values.h"
#include "morvex/catalogue/elevation_services.h"
#include "morvex/catalogue/elevation_tags.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/mesh/Mesh.h"

namespace vx::morvex {

namespace {

// Relative slack of the inside test, so that a position on an edge shared by two triangles
// is inside one of them despite rounding.
constexpr double kInsideSlack = 1e-9;

// The methods do not lock; the service functions take m_lock around them. m_resourceId and m_box
// are set before the section gets its handle and not changed later, so they are read without the
// lock.
class TMvxElevationMesh : public TMvxGenericObject {
public:
    TMvxElevationMesh() : TMvxGenericObject(MVX_CLASS_TElevationSectionMesh) {}

    std::mutex m_lock;
    std::string m_resourceId;
    MvxBox2 m_box{};
    // True once a mesh has been set, even one without usable triangles; whether heights can be
    // asked for depends on m_cols.
    bool m_loaded = false;
    std::vector<MvxPoint3> m_points;
    std::vector<TMvxTriangle> m_triangles;
    // Bucket grid: m_cols × m_rows cells of size m_cellX × m_cellY from m_origin; bucket b holds
    // the triangles m_bucketItems[m_bucketStart[b] .. m_bucketStart[b + 1]).
    MvxPoint2 m_origin{};
    double m_cellX = 1.0, m_cellY = 1.0;
    int32_t m_cols = 0, m_rows = 0;
    // Has one entry more than there are buckets, so the last bucket also finds its end at b + 1.
    std::vector<int32_t> m_bucketStart;
    std::vector<int32_t> m_bucketItems;
    // Taken from the corners of the kept triangles, and meaningful only while m_triangles is not
    // empty.
    double m_minZ = 0.0, m_maxZ = 0.0;

    void setMesh(const TMvxMesh* Amesh);
    // The height under (Ax, Ay); false when no triangle covers the position.
    bool heightAt(double Ax, double Ay, double& Aheight) const;

private:
    // With 4 columns of width 10 from 0, x = 25 falls in column 2, while x = 40 on the far edge
    // gives 4 and is clamped to 3. m_cols must be at least 1, since clamping to an upper bound of
    // -1 is undefined.
    int32_t column(double Ax) const {
        return std::clamp(static_cast<int32_t>(std::floor((Ax - m_origin.x) / m_cellX)), 0, m_cols - 1);
    }
    int32_t row(double Ay) const {
        return std::clamp(static_cast<int32_t>(std::floor((Ay - m_origin.y) / m_cellY)), 0, m_rows - 1);
    }
    bool inTriangle(const TMvxTriangle& Atriangle, double Ax, double Ay, double& Aheight) const;
};

void TMvxElevationMesh::setMesh(const TMvxMesh* Amesh) {
    // Everything is cleared first, so a null mesh or one without usable triangles leaves m_cols at
    // 0, which heightAt takes as no coverage.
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
    // Triangles with a corner index outside the points are dropped here, which lets the later code
    // index m_points without checks.
    for (const TMvxTriangle& t : Amesh->m_triangles)
        if (std::all_of(t.begin(), t.end(), [&](int32_t Ak) { return Ak >= 0 && Ak < pointCount; }))
            m_triangles.push_back(t);
    if (m_triangles.empty())
        return;

    // The infinities make the first corner replace every bound. Only corners of kept triangles
    // count, so unused points do not stretch the grid.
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
    // For 10 triangles the root 3.16 is cut to 3, which makes 9 buckets.
    m_origin = {minX, minY};
    m_cols = m_rows = side;
    // The lower limit keeps column() and row() from dividing by zero when all corners share one x
    // or y.
    m_cellX = std::max((maxX - minX) / side, 1e-12);
    m_cellY = std::max((maxY - minY) / side, 1e-12);

    // Two passes: count per bucket, then place.
    std::vector<int32_t> counts(static_cast<size_t>(m_cols) * m_rows + 1, 0);
    // Visits each bucket that the triangle's plan box touches, so a triangle can be listed several
    // times. Both passes use it and must see the same buckets, or the placing would run past the
    // counted room.
    auto forBuckets = [&](const TMvxTriangle& Atriangle, auto&& Avisit) {
        const MvxPoint3 &a = m_points[Atriangle[0]], &b = m_points[Atriangle[1]], &c = m_points[Atriangle[2]];
        const int32_t c0 = column(std::min({a.x, b.x, c.x})), c1 = column(std::max({a.x, b.x, c.x}));
        const int32_t r0 = row(std::min({a.y, b.y, c.y})), r1 = row(std::max({a.y, b.y, c.y}));
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t cc = c0; cc <= c1; ++cc)
                Avisit(r * m_cols + cc);
    };
    // Counting one place further on turns the running sum into start offsets. Buckets with 2, 0
    // and 1 triangles give 0, 2, 0, 1 and then 0, 2, 2, 3, whose last value is the total number of
    // items.
    for (const TMvxTriangle& t : m_triangles)
        forBuckets(t, [&](int32_t Ab) { ++counts[Ab + 1]; });
    for (size_t b = 1; b < counts.size(); ++b)
        counts[b] += counts[b - 1];
    // Copied before placing, because the second pass moves each entry of counts forward as its
    // write position.
    m_bucketStart = counts;
    m_bucketItems.resize(counts.back());
    for (int32_t i = 0; i < static_cast<int32_t>(m_triangles.size()); ++i)
        forBuckets(m_triangles[i], [&](int32_t Ab) { m_bucketItems[counts[Ab]++] = i; });
}

bool TMvxElevationMesh::inTriangle(const TMvxTriangle& Atriangle, double Ax, double Ay,
                                   double& Aheight) const {
    const MvxPoint3 &a = m_points[Atriangle[0]], &b = m_points[Atriangle[1]], &c = m_points[Atriangle[2]];
    // Twice the signed plan area. Its sign cancels in the weights, so either turning direction
    // works; a triangle that is a line in plan has no height to give.
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0.0 || !std::isfinite(area))
        return false;
    // Barycentric weights of b and c; a gets the rest.
    const double wb = ((Ax - a.x) * (c.y - a.y) - (c.x - a.x) * (Ay - a.y)) / area;
    const double wc = ((b.x - a.x) * (Ay - a.y) - (Ax - a.x) * (b.y - a.y)) / area;
    const double wa = 1.0 - wb - wc;
    if (wa < -kInsideSlack || wb < -kInsideSlack || wc < -kInsideSlack)
        return false;
    // With corners (0, 0, 10), (10, 0, 20) and (0, 10, 30), the position (2, 3) has the weights
    // 0.5, 0.2 and 0.3, so the height is 5 + 4 + 9 = 18.
    Aheight = wa * a.z + wb * b.z + wc * c.z;
    return true;
}

bool TMvxElevationMesh::heightAt(double Ax, double Ay, double& Aheight) const {
    if (m_cols == 0 || !std::isfinite(Ax) || !std::isfinite(Ay))
        return false;
    // Measured in buckets, hence the slack scaled by the number of columns or rows. Testing this
    // before row() and column() matters, as their clamping would move a far position into a border
    // bucket.
    const double fx = (Ax - m_origin.x) / m_cellX, fy = (Ay - m_origin.y) / m_cellY;
    // Beyond the buckets by more than the slack lies outside every triangle.
    if (fx < -kInsideSlack * m_cols || fy < -kInsideSlack * m_rows || fx > m_cols * (1 + kInsideSlack) ||
        fy > m_rows * (1 + kInsideSlack))
        return false;
    const int32_t b = row(Ay) * m_cols + column(Ax);
    // Items stand in mesh order within a bucket, so where triangles overlap the one with the
    // lowest index answers.
    for (int32_t i = m_bucketStart[b]; i < m_bucketStart[b + 1]; ++i)
        if (inTriangle(m_triangles[m_bucketItems[i]], Ax, Ay, Aheight))
            return true;
    return false;
}

std::shared_ptr<TMvxElevationMesh> sectionOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxElevationMesh>(Aref, MVX_CLASS_TElevationSectionMesh);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeElevationSectionMesh() {
    return std::make_shared<TMvxElevationMesh>();
}

MvxRef elevationMeshGet(MvxRef AresourceID, MvxRef Abbox) {
    // The section starts without a mesh; heights become available after elevationMeshSetData. If
    // Abbox is no box, the section keeps its zero box.
    auto section = std::make_shared<TMvxElevationMesh>();
    section->m_resourceId = text16Utf8(AresourceID);
    if (auto box = valueOf<TMvxBox2>(Abbox))
        section->m_box = box->value;
    return THandleTable::instance().add(section);
}

MvxRef elevationMeshGetData(MvxRef Aself) {
    auto section = sectionOf(Aself);
    if (!section)
        return 0;
    std::lock_guard guard(section->m_lock);
    if (!section->m_loaded)
        return 0;
    // Builds a new mesh from all the points but just the triangles that setMesh kept.
    return newMeshRef(MVX_CLASS_TSortedMesh, section->m_points, section->m_triangles);
}

void elevationMeshSetData(MvxRef Aself, MvxRef Amesh) {
    auto section = sectionOf(Aself);
    if (!section)
        return;
    // The shared pointer keeps the source mesh alive while it is copied. A reference that is no
    // mesh gives null and thereby unloads the section.
    auto mesh = meshOf(Amesh);
    std::lock_guard guard(section->m_lock);
    section->setMesh(mesh.get());
}

MvxRef elevationMeshResourceId(MvxRef Aself) {
    auto section = sectionOf(Aself);
    return newText16(section ? section->m_resourceId : std::string());
}

MvxRef elevationMeshBox(MvxRef Aself) {
    auto section = sectionOf(Aself);
    return newRef<TMvxBox2>(section ? section->m_box : MvxBox2{});
}

int32_t elevationMeshIsLoaded(MvxRef Aself) {
    auto section = sectionOf(Aself);
    if (!section)
        return 0;
    std::lock_guard guard(section->m_lock);
    return section->m_loaded ? 1 : 0;
}

int32_t elevationMeshIsDefined(MvxRef Aself, double Ax, double Ay) {
    auto section = sectionOf(Aself);
    if (!section)
        return 0;
    std::lock_guard guard(section->m_lock);
    double height = 0.0;
    return section->heightAt(Ax, Ay, height) ? 1 : 0;
}

// 0.0 can be a real height or mean no coverage; elevationMeshIsDefined tells them apart.
double elevationMeshHeight(MvxRef Aself, double Ax, double Ay) {
    auto section = sectionOf(Aself);
    if (!section)
        return 0.0;
    std::lock_guard guard(section->m_lock);
    double height = 0.0;
    return section->heightAt(Ax, Ay, height) ? height : 0.0;
}

// Both pointers must be valid, as they are written unchecked. When the result is 0 they are left
// untouched.
int32_t elevationMeshHeightRange(MvxRef Aself, double* aimMinHeight, double* aimMaxHeight) {
    auto section = sectionOf(Aself);
    if (!section)
        return 0;
    std::lock_guard guard(section->m_lock);
    if (section->m_triangles.empty())
        return 0;
    *aimMinHeight = section->m_minZ;
    *aimMaxHeight = section->m_maxZ;
    return 1;
}

} // namespace vx::morvex
