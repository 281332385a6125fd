/*
 * Times how long the binding takes to fill a file-backed storage and save it. Each pass prepares
 * an empty folder and opens the manager off the clock, then times object creation, the setters and
 * the save. A failed open or save ends the run with an error instead of a figure.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/bim/UMorvexBIM.h"

namespace vx {
namespace {

// What a generation run does through the binding: 100,000 objects with a family and ten
// values each (coordinates, sizes, counts, a name, a source file, a flag, a reference to the
// owner), then one save.
void BM_BindingWritesObjectsAndSaves(benchmark::State& Astate) {
    const int64_t objects = Astate.range(0);
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vx_bim_binding_bench_" + std::to_string(getpid()));
    for (auto _ : Astate) {
        Astate.PauseTiming();
        // A storage left by an earlier pass would be opened again and grow, so each pass starts
        // from nothing.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        TLocation location((folder / "bench_bim.db").string());
        bool existed = false;
        auto manager = TBIMStorageManager::Factory::Get(existed, &location);
        if (!manager) {
            Astate.SkipWithError("the storage did not open");
            return;
        }
        auto storage = manager->GetStorage();
        Astate.ResumeTiming();
        // Created before the loop because each sector's reference points to it.
        auto owner = storage->CreateObject(TBIM_FAMILY_SECTORS, "sectors");
        for (int64_t i = 0; i < objects; ++i) {
            auto sector = storage->CreateObject(TBIM_FAMILY_SECTOR, "sector " + std::to_string(i));
            // Sectors lie side by side along x: i = 3 spans 750 to 1000.
            const double x = double(i) * 250.0;
            sector->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MINX, x);
            sector->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MAXX, x + 250.0);
            sector->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MINY, 5000.0);
            sector->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MAXY, 5250.0);
            sector->SetInt64(TBIM_ATTRIBUTE_SECTOR_TEXX, 1024);
            sector->SetInt64(TBIM_ATTRIBUTE_SECTOR_COUNTX, i);
            // Neither this text nor the location below is empty, so both are stored and the count
            // stays at ten values.
            sector->SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_INFO, "generated tile");
            sector->SetOrRemoveIfDefault_Location(TBIM_ATTRIBUTE_SOURCE_LOCATION, "/work/ortho/tile.tif");
            sector->SetBool(TBIM_ATTRIBUTE_GEOREFERENCETAB_GEOGRAPHISCH, i % 2 == 0);
            sector->SetReference(TBIM_ATTRIBUTE_SECTOR_SECTORS, owner.get());
        }
        if (!manager->TrySave()) {
            Astate.SkipWithError("the storage was not saved");
            return;
        }
        // Releasing the wrappers is not timed; the clock must run again before the pass ends, as
        // the library stops it itself after the loop.
        Astate.PauseTiming();
        owner.reset();
        storage.reset();
        manager.reset();
        Astate.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    // Counts values, not objects: 100,000 objects in one pass give 1,000,000 items, the owner left
    // out.
    Astate.SetItemsProcessed(Astate.iterations() * objects * 10);
}
BENCHMARK(BM_BindingWritesObjectsAndSaves)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
