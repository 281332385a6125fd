// What both kinds of terrain section share: loading on demand and the services of the
// general section view.

#include "morvex/elevation/ElevationSection.h"

#include <cmath>
#include <limits>

#include "morvex/Values.h"
#include "morvex/catalogue/elevation_services.h"
#include "morvex/catalogue/elevation_tags.h"
#include "morvex/catalogue/meshes_tags.h"
#include "morvex/elevation/Restriction.h"

namespace vx::morvex {

// Returns whether the section has data, raising LoadRequested if it has none. An earlier failure
// does not block a new request, so each later call tries again.
bool TMvxElevationSection::ensureLoaded() {
    {
        std::lock_guard guard(m_lock);
        if (hasData())
            return true;
        // A handler that asks its own section for heights gets no second request.
        if (m_loading)
            return false;
        // Set under the same lock as the test above, so only one request runs at a time. Another
        // thread that asks meanwhile gets false at once and does not wait.
        m_loading = true;
    }
    // Raised with the lock released, so that the handler can call methods of this section that
    // take it. The argument carries a reference of its own.
    raise("LoadRequested", [this] {
        THandleTable::instance().addRef(ref());
        return ref();
    });
    std::lock_guard guard(m_lock);
    m_loading = false;
    // Success is judged by the data now present, not by anything the handler returns.
    m_failed = !hasData();
    return !m_failed;
}

bool TMvxElevationSection::isLoaded() const {
    std::lock_guard guard(m_lock);
    return hasData();
}

// Reads the flag that ensureLoaded sets, without making a request.
bool TMvxElevationSection::loadFailed() const {
    std::lock_guard guard(m_lock);
    return m_failed;
}

bool TMvxElevationSection::heightAt(double Ax, double Ay, double& Aheight) {
    // The coordinates are tested first, so a NaN or infinite position never sets off a load.
    if (!std::isfinite(Ax) || !std::isfinite(Ay) || !ensureLoaded())
        return false;
    std::lock_guard guard(m_lock);
    return dataHeightAt(Ax, Ay, Aheight);
}

bool TMvxElevationSection::heightRange(double& Amin, double& Amax) {
    if (!ensureLoaded())
        return false;
    std::lock_guard guard(m_lock);
    return dataHeightRange(Amin, Amax);
}

// True means the data was there, not that it had triangles; elevationSectionMesh tests for that
// itself.
bool TMvxElevationSection::mesh(std::vector<MvxPoint3>& Apoints, std::vector<TMvxTriangle>& Atriangles) {
    if (!ensureLoaded())
        return false;
    std::lock_guard guard(m_lock);
    dataMesh(Apoints, Atriangles);
    return true;
}

// Visits nothing if the load fails. Avisit runs with m_lock held, so other threads that need this
// section wait until the walk ends.
void TMvxElevationSection::forTriangles(const MvxBox2& Abox,
                                        const std::function<void(const TTerrainTriangle&)>& Avisit) {
    if (!ensureLoaded())
        return;
    std::lock_guard guard(m_lock);
    dataTriangles(Abox, Avisit);
}

void TMvxElevationSection::crossings(const MvxPoint2& Aa, const MvxPoint2& Ab, std::vector<double>& At) {
    if (!ensureLoaded())
        return;
    std::lock_guard guard(m_lock);
    dataCrossings(Aa, Ab, At);
}

// Casts to the common base instead of asking for one class tag, so both kinds of section pass; any
// other object gives null.
std::shared_ptr<TMvxElevationSection> elevationSectionOf(int64_t Aref) {
    return std::dynamic_pointer_cast<TMvxElevationSection>(genericOf(Aref));
}

double noHeight() {
    return std::numeric_limits<double>::quiet_NaN();
}

// Solves for t along Aa to Ab and u along Ac to Ad, and appends t to what At already holds. From
// (0,0) to (10,0) against (4,-1) to (4,3) the denominator is 40, t = 16 / 40 = 0.4 and u = 10 / 40
// = 0.25.
void segmentCrossing(const MvxPoint2& Aa, const MvxPoint2& Ab, const MvxPoint2& Ac, const MvxPoint2& Ad,
                     std::vector<double>& At) {
    const double rx = Ab.x - Aa.x, ry = Ab.y - Aa.y, sx = Ad.x - Ac.x, sy = Ad.y - Ac.y;
    const double denominator = rx * sy - ry * sx;
    // Parallel lines, lines on top of each other and segments of no length end here and add
    // nothing.
    if (denominator == 0.0)
        return;
    const double qx = Ac.x - Aa.x, qy = Ac.y - Aa.y;
    const double t = (qx * sy - qy * sx) / denominator, u = (qx * ry - qy * rx) / denominator;
    // The ends of the first segment are left out because profile adds them itself. The ends of the
    // second count, so a crossing through a shared corner is found on both edges and merged later.
    if (t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0)
        At.push_back(t);
}

MvxRef elevationSectionResourceId(MvxRef Aself) {
    auto section = elevationSectionOf(Aself);
    return newText16(section ? section->resourceId() : std::string());
}

MvxRef elevationSectionBox(MvxRef Aself) {
    auto section = elevationSectionOf(Aself);
    return newRef<TMvxBox2>(section ? section->box() : MvxBox2{});
}

int32_t elevationSectionTryLoad(MvxRef Aself) {
    auto section = elevationSectionOf(Aself);
    return section && section->ensureLoaded() ? 1 : 0;
}

int32_t elevationSectionIsLoaded(MvxRef Aself) {
    auto section = elevationSectionOf(Aself);
    return section && section->isLoaded() ? 1 : 0;
}

int32_t elevationSectionLoadFailed(MvxRef Aself) {
    auto section = elevationSectionOf(Aself);
    return section && section->loadFailed() ? 1 : 0;
}

// Needs the data to answer, so it may request a load, unlike elevationSectionIsLoaded.
int32_t elevationSectionIsDefined(MvxRef Aself, double Ax, double Ay) {
    auto section = elevationSectionOf(Aself);
    double height = 0.0;
    return section && section->heightAt(Ax, Ay, height) ? 1 : 0;
}

double elevationSectionHeight(MvxRef Aself, double Ax, double Ay) {
    auto section = elevationSectionOf(Aself);
    double height = 0.0;
    return section && section->heightAt(Ax, Ay, height) ? height : noHeight();
}

int32_t elevationSectionHeightRange(MvxRef Aself, double* aimMinHeight, double* aimMaxHeight) {
    auto section = elevationSectionOf(Aself);
    return section && section->heightRange(*aimMinHeight, *aimMaxHeight) ? 1 : 0;
}

MvxRef elevationSectionMesh(MvxRef Aself) {
    auto section = elevationSectionOf(Aself);
    std::vector<MvxPoint3> points;
    std::vector<TMvxTriangle> triangles;
    // A section that loads but has no triangles gives 0, not an empty mesh.
    if (!section || !section->mesh(points, triangles) || triangles.empty())
        return 0;
    return newMeshRef(MVX_CLASS_TMesh, std::move(points), std::move(triangles));
}

MvxRef elevationSectionRestrictedMesh(MvxRef Aself, MvxRef Apolygons, int32_t AmeshOp, int32_t AheightOp) {
    auto section = elevationSectionOf(Aself);
    if (!section)
        return 0;
    // Runs the model's restriction on a list of one section, with the operation codes read the
    // same way.
    return restrictedMesh({section}, polygonsOfArray(Apolygons), AmeshOp == 0, AheightOp == 1);
}

} // namespace vx::morvex
