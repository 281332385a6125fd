/*
 * Measures how fast points go from Gauss-Krüger zone 3 to UTM zone 32, first for a small grid and
 * then for a million points at three levels of the call path. Each benchmark gets a fresh chain
 * from makeChain and prepares its input before the timed loop starts. The three million-point runs
 * use the same triples and count one item per point, so their rates can be set side by side. The
 * difference between them is the cost of the layer around the chain plus the copying that layer's
 * loop needs.
 */
#include "geodesy/transform/UTransformer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "engine/binding/transformers.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/transform/UNTv2.h"
#include "geodesy/transform/UTransformDelegate.h"

namespace {

// Gauss-Krüger zone 3 on DHDN to UTM zone 32 on ETRS89 through the BETA2007 table, as an
// import from old German survey data runs.
std::unique_ptr<vx::TTransformer> makeChain() {
    // makeChain runs anew for each benchmark call, so the server is shut down before a loader is
    // installed again. Both loaders have to be in place before the projections and the table are
    // asked for by name below.
    vx::TGeoKoordsServer::shutDown();
    vx::TGeoKoordsServer::setLoader([] {
        auto file = std::make_unique<vx::TXMLFile>();
        file->load(VX_SOURCE_DIR "/data/geokoords.xml", vx::DECODING_UTF8, 0);
        return file;
    });
    // The requested name is ignored: whatever resource is asked for, this one table file is
    // opened.
    vx::TNTv2::setResourceLoader([](const std::string&) -> std::unique_ptr<vx::TDataStreamInterface> {
        return std::make_unique<vx::TDataStreamFile>(VX_BETA2007_TABLE, vx::STREAM_MODE_READ, 0);
    });
    auto chain = std::make_unique<vx::TTransformer>();
    chain->setProjection(vx::createProjection("DHDN GK3", 0, 0, false).release(),
                         vx::createProjection("ETRS89 UTM32", 0, 0, false).release(), true, true);
    auto table = std::make_unique<vx::TNTv2>();
    table->loadFromResource("BETA2007");
    chain->setSourceGeodeticTransform(table.release(), true);
    return chain;
}

// 64 x 64 points over 160 km of zone 3.
std::vector<vx::TFloat2d> planeGrid() {
    std::vector<vx::TFloat2d> points;
    // Dividing by 63 instead of 64 puts the last point on the far edge: j = 63 gives x = 3420000 +
    // 160000 = 3580000, with neighbours about 2540 m apart.
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            points.push_back(vx::makeFloat2d(3420000 + 160000.0 * j / 63, 5420000 + 160000.0 * i / 63));
    return points;
}

void BM_GaussKruegerToUTMThroughBeta2007(benchmark::State& state) {
    const auto chain = makeChain();
    if (!chain->getValid()) {
        // SkipWithError does not leave the function by itself; the return does.
        state.SkipWithError("chain not valid");
        return;
    }
    const std::vector<vx::TFloat2d> points = planeGrid();
    for (auto _ : state) {
        for (const vx::TFloat2d& p : points) {
            vx::TFloat2d out{};
            chain->transformxyxy(p, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_GaussKruegerToUTMThroughBeta2007);

// A million points of an engine job: through the bare chain, the delegate's point handler
// and the engine's event transformer that calls it.
constexpr int32_t MILLION = 1000000;

std::vector<double> millionTriples() {
    const std::vector<vx::TFloat2d> grid = planeGrid();
    std::vector<double> xyz;
    xyz.reserve(3 * MILLION);
    for (int32_t i = 0; i < MILLION; ++i) {
        const vx::TFloat2d& p = grid[i % grid.size()];
        // The grid has 4096 points and repeats, so i % 997 shifts each pass east by another
        // amount: i = 4096 is grid point 0 again, but 108 m further east. As 997 is prime and the
        // shift stays below the grid spacing, no two of the million points coincide.
        xyz.insert(xyz.end(), {p.x + i % 997, p.y, 100.0});
    }
    return xyz;
}

void BM_MillionPointsBareChain(benchmark::State& state) {
    const auto chain = makeChain();
    const std::vector<double> xyz = millionTriples();
    for (auto _ : state)
        for (int32_t i = 0; i < MILLION; ++i) {
            vx::TFloat2d out{};
            chain->transformxyxy(xyz[3 * i], xyz[3 * i + 1], out);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * MILLION);
}
BENCHMARK(BM_MillionPointsBareChain)->Unit(benchmark::kMillisecond);

void BM_MillionPointsDelegate(benchmark::State& state) {
    vx::TTransformDelegate delegate(false, false);
    delegate.setTransform(makeChain().release(), true);
    const std::vector<double> xyz = millionTriples();
    for (auto _ : state) {
        // The handler gets a writable buffer, so each iteration starts from a fresh copy. That
        // copy of 3 million doubles lies inside the timed loop and counts in the result.
        std::vector<double> job = xyz;
        benchmark::DoNotOptimize(delegate.transformPoints(MILLION, job.data()));
    }
    state.SetItemsProcessed(state.iterations() * MILLION);
}
BENCHMARK(BM_MillionPointsDelegate)->Unit(benchmark::kMillisecond);

void BM_MillionPointsEventTransformer(benchmark::State& state) {
    vx::TTransformDelegate delegate(false, false);
    delegate.setTransform(makeChain().release(), true);
    const std::vector<double> xyz = millionTriples();
    std::vector<double> xs(MILLION), ys(MILLION), zs(MILLION);
    for (auto _ : state) {
        // Splitting the triples into three arrays again gives each iteration the same input; this
        // refill is timed too.
        for (int32_t i = 0; i < MILLION; ++i) {
            xs[i] = xyz[3 * i];
            ys[i] = xyz[3 * i + 1];
            zs[i] = xyz[3 * i + 2];
        }
        delegate.getTransformer()->TransformFloats(xs.data(), ys.data(), zs.data(), MILLION);
        benchmark::DoNotOptimize(xs.data());
    }
    state.SetItemsProcessed(state.iterations() * MILLION);
}
BENCHMARK(BM_MillionPointsEventTransformer)->Unit(benchmark::kMillisecond);

} // namespace
