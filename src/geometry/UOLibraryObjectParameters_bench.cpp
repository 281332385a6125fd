// The resource manager's filters over an object library of 5,000 components with the
// program's reader of parameter sets. scripts/bench-object-parameters-etree.py filters the
// same inventory with Python's xml.etree for comparison.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/UEncodingEncoder.h"
#include "core/UXMLTag.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace {

// Every third component is a mast, heights run from 8 to 24; each has a "General" set
// (kind, material) and a "Geometry" set (height, width).
constexpr int32_t COUNT = 5000;

struct TLibrary {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vx_object_parameters_bench_" + std::to_string(::getpid()));
    vx::TResourceManager manager;

    TLibrary() {
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "library.res").string();
        vx::TResourceWrite writer;
        writer.newFile(path, 0, 40);
        vx::TResforgeInventory inventory;
        inventory.newInventory("library", "");
        for (int32_t i = 0; i < COUNT; ++i) {
            const std::string id = "COMPONENT_" + std::to_string(i);
            writer.write(id, id.data(), static_cast<int32_t>(id.size()), vx::RES_TYPE_OBJECT, 40, false);
            vx::TOLibraryObjectParameters sets;
            vx::TDBParameters& general = sets.getAddParameterSet(vx::PARAMETERSET_GENERAL)->parameters();
            general.addSetParameterText("Kind", i % 3 == 0 ? "Mast" : "Portal", 0, true, true, 0);
            general.addSetParameterText("Material", i % 2 == 0 ? "Steel" : "Concrete", 0, true, true, 0);
            vx::TDBParameters& geometry = sets.getAddParameterSet(vx::PARAMETERSET_GEOMETRY)->parameters();
            geometry.addSetParameterFloat("Height", 8 + i % 17, 2, 0, true, true, 0);
            geometry.addSetParameterFloat("Width", 0.5 + i % 5, 2, 0, true, true, 0);
            sets.save(
                *inventory.addEntry(id, "Folder " + std::to_string(i % 50) + "\\" + id, vx::RES_TYPE_OBJECT)
                     ->newChild("parameters"));
        }
        inventory.write(writer, vx::TEncodingEncoder::getDefaultEncoding());
        writer.close();
        manager.add(path, 0, true, true, 0, -1);
        vx::TOLibraryObjectParametersReader::install();
    }
    ~TLibrary() {
        vx::setResourceObjectParameters(nullptr);
        std::filesystem::remove_all(folder);
    }
};

void BM_FilterByParameter(benchmark::State& Astate) {
    TLibrary library;
    for (auto _ : Astate)
        benchmark::DoNotOptimize(library.manager.filterByParameter({40}, "General", "Kind", "Mast"));
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * COUNT);
}
BENCHMARK(BM_FilterByParameter)->Unit(benchmark::kMillisecond);

void BM_FilterBestByParameter(benchmark::State& Astate) {
    TLibrary library;
    double best = 0;
    for (auto _ : Astate)
        benchmark::DoNotOptimize(library.manager.filterBestByParameter({40}, "General", "Kind", "Mast",
                                                                       "Geometry", "Height", 12.3, best));
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * COUNT);
}
BENCHMARK(BM_FilterBestByParameter)->Unit(benchmark::kMillisecond);

} // namespace
