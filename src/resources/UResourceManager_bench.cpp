#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/UDBObject.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace {

// An object library of 5,000 components in 50 folders, each with a kind and a height, as
// the generators search it for a fitting mast. The filter walks every entry of the file;
// asking the inventory for each entry alone, the obvious way, is measured beside it.
constexpr int32_t COUNT = 5000;

// Parameters kept as attributes "set.parameter" of the element: enough to drive the walk.
class TAttributeParameters : public vx::TResourceObjectParameters {
public:
    std::unique_ptr<vx::TDBObjectBase> load(vx::TXMLTag&) override { return nullptr; }
    bool isSatisfy(vx::TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                   const std::string& Avalue) override {
        return Aparameters.getParam(Aset + "." + Aparameter) == Avalue;
    }
    bool getValue(vx::TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                  double& Avalue) override {
        const std::string& text = Aparameters.getParam(Aset + "." + Aparameter);
        Avalue = vx::strToFloat(text);
        return !text.empty();
    }
    // Loads no sets, so it has none to write.
    void writeToBIMObject(const vx::TDBObjectBase&, vx::TBIMObject&) override {}
};

struct TLibrary {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vx_manager_bench_" + std::to_string(::getpid()));
    TAttributeParameters reader;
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
            vx::TXMLTag* parameters =
                inventory.addEntry(id, "Folder " + std::to_string(i % 50) + "\\" + id, vx::RES_TYPE_OBJECT)
                    ->newChild("parameters");
            parameters->setParam("General.Kind", i % 3 == 0 ? "Mast" : "Portal");
            parameters->setParam("Geometry.Height", std::to_string(8 + i % 17));
        }
        inventory.write(writer, vx::TEncodingEncoder::getDefaultEncoding());
        writer.close();
        manager.add(path, 0, true, true, 0, -1);
        vx::setResourceObjectParameters(&reader);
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

void BM_FilterSearchingEachEntry(benchmark::State& Astate) {
    TLibrary library;
    vx::TResource& file = *library.manager.getResourceFile(1);
    for (auto _ : Astate) {
        std::string ids;
        for (int32_t r = 1; r <= file.getCount(); ++r) {
            const std::string_view id = file.getItemData(r)->id();
            vx::TXMLTag* parameters = library.manager.getDescriptionTagParameters(id);
            if (parameters && library.reader.isSatisfy(*parameters, "General", "Kind", "Mast"))
                ids.append(id).append("|");
        }
        benchmark::DoNotOptimize(ids);
    }
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * COUNT);
}
BENCHMARK(BM_FilterSearchingEachEntry)->Unit(benchmark::kMillisecond);

} // namespace
