#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "BenchSequence.h"
#include "EnvironmentTestSupport.h"
#include "core/UBitmapMemory.h"
#include "environments/generate/UvxPMEnvironmentGenerator.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"

// 100,000 holed polygons, none overlapping another, drawn into a picture of 4096 x 4096
// pixels. The polygons are made
// as scripts/bench-draw-gdal.py makes them for gdal_rasterize.

namespace {

using namespace vx;

constexpr int32_t POLYGONS = 100000;
constexpr int32_t SIDE = 4096;
constexpr double WORLD = 20000;

// A ring of Acorners around the centre, counter-clockwise, closed.
void addRing(test::TTestLeaf& Aleaf, int32_t AshapeId, double Ax, double Ay, double Aradius, int32_t Acorners,
             bool Ahole) {
    std::unique_ptr<TDBPolygonAbstract> ring = Aleaf.getSource().polygons().createPolygon2d(true);
    for (int32_t i = 0; i <= Acorners; ++i) {
        const double angle = 2 * M_PI * (i % Acorners) / Acorners;
        ring->add(makeFloat2d(Ax + Aradius * std::cos(angle), Ay + Aradius * std::sin(angle)), 0);
    }
    if (ring->isHole() != Ahole)
        ring->setSwaped(!ring->swaped());
    const int32_t ind = Aleaf.addPolygon(std::move(ring));
    Aleaf.getShapes().add(AshapeId, Aleaf.getPolygon(ind)->id());
}

void BM_DrawHoledPolygons(benchmark::State& Astate) {
    test::TProjectEnvironmentsScope scope;
    TvxPMEnvironmentGroup group;
    auto leaf = std::make_unique<test::TTestLeaf>("bench");
    auto style = std::make_unique<TvxPMEnvironmentProperty>();
    style->setValue(ENVPROP_FILLCOLOR, 0x0000FF);
    style->setValue(ENVPROP_FILLTRANSPARENCY, 0);
    style->setValue(ENVPROP_BORDERSTYLE, 0);
    leaf->setProperties(std::move(style));
    test::TSequence random;
    for (int32_t i = 1; i <= POLYGONS; ++i) {
        // One polygon to a cell of 63 units, 317 cells a row, so that no two overlap.
        const double x = ((i - 1) % 317 + 0.5) * 63 + (random.next() - 0.5) * 2;
        const double y = ((i - 1) / 317 + 0.5) * 63 + (random.next() - 0.5) * 2;
        const double r = 10 + random.next() * 20;
        addRing(*leaf, i, x, y, r, 16, false);
        addRing(*leaf, i, x, y, r / 2, 8, true);
    }
    group.addEnvironment(std::move(leaf));
    TBitmapMemory picture;
    picture.setSize(SIDE, SIDE);
    int64_t drawn = 0;
    for (auto _ : Astate) {
        std::fill_n(picture.getData(), static_cast<size_t>(SIDE) * SIDE * 4, uint8_t(255));
        TvxPMEnvironmentGenerator generator(nullptr);
        generator.setDestination(makeFloat2d(0, 0), makeFloat2d(WORLD, WORLD), &picture);
        generator.render(group);
    }
    // Pixels drawn: blue and green byte 0. Fewer than gdal_rasterize burns, since the fill
    // surface keeps every outline's pixels clear.
    for (int64_t i = 0; i < int64_t(SIDE) * SIDE; ++i)
        drawn += picture.getData()[i * 4] == 0 && picture.getData()[i * 4 + 1] == 0;
    Astate.counters["pixels"] = static_cast<double>(drawn);
}
BENCHMARK(BM_DrawHoledPolygons)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
