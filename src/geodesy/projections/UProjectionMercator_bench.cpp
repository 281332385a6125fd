/*
 * Measures the Mercator conversions in both directions beside PROJ's on the same grid of points.
 * Each benchmark prepares its projection and its points before the timed loop, and the inverse
 * ones first project the grid forward to get plane coordinates. Items processed are iterations
 * times points, so the reported rate counts single conversions.
 */
#include "geodesy/projections/UProjectionMercator.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <memory>
#include <vector>

#include "core/UXMLFile.h"
#include "geodesy/projections/UGeoKoordsServer.h"

namespace {

// One Gauss-Krüger zone on Bessel, as the program's catalogue holds it.
const char* const kCatalogue = R"(<geokoords>
  <ellipsoids><ellipsoid name="Bessel 1841"><data a="6377397.155" b="6356078.962818189"/></ellipsoid></ellipsoids>
  <datums><datum name="DHDN" ellipsoid="Bessel 1841"/></datums>
  <projections>
    <projection name="GK3" type="TProjectionMercator" mh="1" dm="3" kr="500000" lh0="9" kz="true"/>
  </projections>
</geokoords>)";

std::unique_ptr<vx::TProjectionMercator> makeGK3() {
    // The loader has to be in place before defineProjection, which looks its entry up through the
    // server.
    vx::TGeoKoordsServer::setLoader([] {
        auto file = std::make_unique<vx::TXMLFile>();
        file->loadFromString(kCatalogue);
        return file;
    });
    auto projection = std::make_unique<vx::TProjectionMercator>();
    // With AuserLB false the two zeros are ignored and the central meridian is lh0, 9°. Its zone
    // number is 9 / 3 = 3, so the prefix adds 3,000,000 and the meridian itself gets the easting
    // 3,500,000.
    projection->defineProjection("DHDN", "GK3", 0, 0, false);
    return projection;
}

// A grid over the zone: 64 x 64 points between 47° and 55° north, ±1.5° from the meridian.
std::vector<vx::TFloat2d> geographicGrid() {
    // Longitude goes into x and latitude into y, hence the swapped arguments in the calcxy calls.
    // Both ends are included: j = 0 gives 7.5° and j = 63 gives 10.5°.
    std::vector<vx::TFloat2d> points;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            points.push_back(vx::makeFloat2d(7.5 + 3.0 * j / 63, 47 + 8.0 * i / 63));
    return points;
}

// Every imported coordinate goes through one of these; the figure is per point.
void BM_MercatorForward(benchmark::State& Astate) {
    auto projection = makeGK3();
    const std::vector<vx::TFloat2d> points = geographicGrid();
    vx::TFloat2d out{};
    for (auto _ : Astate) {
        for (const vx::TFloat2d& p : points) {
            projection->calcxy(p.y, p.x, out);
            // Keeps the compiler from dropping a conversion whose result nobody reads.
            benchmark::DoNotOptimize(out);
        }
    }
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_MercatorForward);

void BM_MercatorInverse(benchmark::State& Astate) {
    auto projection = makeGK3();
    std::vector<vx::TFloat2d> plane;
    for (const vx::TFloat2d& p : geographicGrid()) {
        vx::TFloat2d xy{};
        // The grid stays within 1.5° of the meridian, far inside the range calcxy accepts, so the
        // result is used without a check.
        projection->calcxy(p.y, p.x, xy);
        plane.push_back(xy);
    }
    double lat = 0, lon = 0;
    for (auto _ : Astate) {
        for (const vx::TFloat2d& p : plane) {
            projection->calcbl(p.x, p.y, lat, lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    }
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(plane.size()));
}
BENCHMARK(BM_MercatorInverse);

// PROJ's transverse Mercator (its exact series) on the same zone and points, the yardstick for
// the two above: degrees in and out as ours take and give them, the conversions counted.
class TPROJZone {
public:
    // The false easting 3500000 already contains the zone prefix, so the plane coordinates match
    // those of makeGK3.
    TPROJZone()
        : m_context(proj_context_create()),
          m_zone(proj_create(m_context,
                             "+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 +ellps=bessel")) {}
    ~TPROJZone() {
        // The projection goes first, since it was created in the context.
        proj_destroy(m_zone);
        proj_context_destroy(m_context);
    }
    // A copy would destroy both handles a second time.
    TPROJZone(const TPROJZone&) = delete;
    TPROJZone& operator=(const TPROJZone&) = delete;

    PJ* zone() const { return m_zone; }

private:
    // Declared before m_zone, because members are initialised in this order and proj_create needs
    // the context.
    PJ_CONTEXT* m_context;
    PJ* m_zone;
};

void BM_PROJForward(benchmark::State& Astate) {
    TPROJZone proj;
    const std::vector<vx::TFloat2d> points = geographicGrid();
    for (auto _ : Astate) {
        for (const vx::TFloat2d& p : points) {
            // PROJ takes radians here, longitude first. The conversion from degrees stays inside
            // the timed loop because calcxy does the same work itself.
            const PJ_COORD out =
                proj_trans(proj.zone(), PJ_FWD, proj_coord(proj_torad(p.x), proj_torad(p.y), 0, 0));
            benchmark::DoNotOptimize(out);
        }
    }
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_PROJForward);

void BM_PROJInverse(benchmark::State& Astate) {
    TPROJZone proj;
    std::vector<PJ_COORD> plane;
    for (const vx::TFloat2d& p : geographicGrid())
        plane.push_back(proj_trans(proj.zone(), PJ_FWD, proj_coord(proj_torad(p.x), proj_torad(p.y), 0, 0)));
    for (auto _ : Astate) {
        for (const PJ_COORD& p : plane) {
            const PJ_COORD out = proj_trans(proj.zone(), PJ_INV, p);
            // Back to degrees within the timing, as calcbl returns them.
            const double lat = proj_todeg(out.lp.phi), lon = proj_todeg(out.lp.lam);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    }
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(plane.size()));
}
BENCHMARK(BM_PROJInverse);

} // namespace
