/*
 * Times the writing of many objects and one save into a fresh storage file. Setup resolves the
 * attribute and family ids once, then the loop opens a store, fills it object by object and saves,
 * with the timer paused around opening and closing. A failed open, write or save ends the run with
 * the store's own error text, so a broken run is not reported as a fast one.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "morvex/bim/BimStore.h"
#include "morvex/bim/BimVocabulary.h"

namespace vx::morvex {
namespace {

// A generation run's load: 100,000 objects with a family and ten values each (coordinates,
// sizes, counts, a name, a source file, a flag and a reference), then one save.
void BM_WriteObjectsAndSave(benchmark::State& Astate) {
    const int64_t objects = Astate.range(0);
    // The process id in the folder name keeps two benchmark runs on one machine from deleting each
    // other's files.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("vx_bim_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    // The positions matter: the loop below pairs ids[0] to ids[9] with fixed value types. A
    // predefined attribute takes its type from its first write, so swapping two ids of different
    // types changes what is measured.
    const std::string ids[] = {
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SECTOR_MINX)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SECTOR_MAXX)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SECTOR_MINY)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SECTOR_MAXY)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SECTOR_TEXX)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SECTOR_COUNTX)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::BASE_INFO)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SOURCE_LOCATION)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::GEOREFERENCETAB_GEOGRAPHISCH)).id),
        std::string(bimAttribute(uint32_t(BimAttributeOrdinal::SECTOR_SECTORS)).id),
    };
    const std::string family(bimFamilyId(uint32_t(BimFamilyOrdinal::SECTOR)));
    for (auto _ : Astate) {
        Astate.PauseTiming();
        const std::string path = folder + "/bench_bim.db";
        // Clearing the folder gives an iteration a file that does not exist yet; otherwise it
        // would add to the objects of the one before.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        bool existed = false;
        std::string error;
        auto store = BimStore::open(path, existed, error);
        if (!store) {
            Astate.SkipWithError(error.c_str());
            return;
        }
        Astate.ResumeTiming();
        // The reference written for each sector needs a GUID, not a row number, so it is read once
        // here.
        const TGUID owner = store->objectGuid(store->createObject("sectors"));
        for (int64_t i = 0; i < objects; ++i) {
            const int64_t object = store->createObject("sector " + std::to_string(i));
            // Neighbouring sectors share an edge: i = 2 spans 500 to 750 and i = 3 starts at 750.
            const double x = double(i) * 250.0;
            // The results are gathered with &=, which does not short-circuit, so all ten values
            // are attempted before the check.
            bool ok = store->addFamily(object, family);
            ok &= store->setValue(object, ids[0], BimValue::float64(x));
            ok &= store->setValue(object, ids[1], BimValue::float64(x + 250.0));
            ok &= store->setValue(object, ids[2], BimValue::float64(5000.0));
            ok &= store->setValue(object, ids[3], BimValue::float64(5250.0));
            ok &= store->setValue(object, ids[4], BimValue::int64(1024));
            ok &= store->setValue(object, ids[5], BimValue::int64(i));
            ok &= store->setValue(object, ids[6], BimValue::text("generated tile"));
            ok &= store->setValue(object, ids[7], BimValue::location("/work/ortho/tile.tif"));
            ok &= store->setValue(object, ids[8], BimValue::boolean(i % 2 == 0));
            ok &= store->setValue(object, ids[9], BimValue::reference(owner));
            if (!ok) {
                Astate.SkipWithError(store->lastError().c_str());
                return;
            }
        }
        if (!store->save()) {
            Astate.SkipWithError(store->lastError().c_str());
            return;
        }
        Astate.PauseTiming();
        // This resets the pointer and so destroys the store; it is not BimStore::reset, which
        // empties a storage. Closing the file stays outside the measured time.
        store.reset();
        Astate.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
    // Items are values, ten per object, so the rate reads as values per second.
    Astate.SetItemsProcessed(Astate.iterations() * objects * 10);
}
BENCHMARK(BM_WriteObjectsAndSave)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx::morvex
