#include "geodesy/transform/UTransformer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/transform/UNTv2.h"

namespace {

// Gauss-Krüger zone 3 on DHDN to UTM zone 32 on ETRS89 through the BETA2007 table, as an
// import from old German survey data runs.
std::unique_ptr<vx::TTransformer> makeChain() {
    vx::TGeoKoordsServer::shutDown();
    vx::TGeoKoordsServer::setLoader([] {
        auto file = std::make_unique<vx::TXMLFile>();
        file->load(VX_SOURCE_DIR "/data/geokoords.xml", vx::DECODING_UTF8, 0);
        return file;
    });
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
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            points.push_back(vx::makeFloat2d(3420000 + 160000.0 * j / 63, 5420000 + 160000.0 * i / 63));
    return points;
}

void BM_GaussKruegerToUTMThroughBeta2007(benchmark::State& state) {
    const auto chain = makeChain();
    if (!chain->getValid()) {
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

} // namespace
