#pragma once

// The resource manager's filters over an object library of 5,000 components in 50 folders,
// as the generators search it for a fitting mast, with whichever parameter reader a
// benchmark measures. Every third component is a mast and heights run from 8 to 24; the
// reader's own writer puts each component's parameters into its entry in the form it reads.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>

#include "BenchFolder.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLTag.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx::test {

class TObjectLibraryBench {
public:
    static constexpr int32_t COUNT = 5000;

    static bool isMast(int32_t Aindex) { return Aindex % 3 == 0; }
    static double height(int32_t Aindex) { return 8 + Aindex % 17; }

    // Fills the "parameters" element of component Aindex.
    using TWriteParameters = std::function<void(int32_t Aindex, TXMLTag& Aparameters)>;

    // Writes the library file and makes Areader the manager's parameter reader while the
    // bench lives.
    TObjectLibraryBench(TResourceObjectParameters& Areader, const TWriteParameters& Awrite) {
        const std::string path =
            (std::filesystem::path(benchFolder("vx_object_library_bench")) / "library.res").string();
        TResourceWrite writer;
        writer.newFile(path, 0, 40);
        TResforgeInventory inventory;
        inventory.newInventory("library", "");
        for (int32_t i = 0; i < COUNT; ++i) {
            const std::string id = "COMPONENT_" + std::to_string(i);
            writer.write(id, id.data(), static_cast<int32_t>(id.size()), RES_TYPE_OBJECT, 40, false);
            Awrite(i,
                   *inventory.addEntry(id, "Folder " + std::to_string(i % 50) + "\\" + id, RES_TYPE_OBJECT)
                        ->newChild("parameters"));
        }
        inventory.write(writer, TEncodingEncoder::getDefaultEncoding());
        writer.close();
        m_manager.add(path, 0, true, true, 0, -1);
        setResourceObjectParameters(&Areader);
    }
    ~TObjectLibraryBench() { setResourceObjectParameters(nullptr); }
    TObjectLibraryBench(const TObjectLibraryBench&) = delete;
    TObjectLibraryBench& operator=(const TObjectLibraryBench&) = delete;

    TResourceManager& manager() { return m_manager; }

    // The masts.
    void filterByParameter(benchmark::State& Astate) {
        for (auto _ : Astate)
            benchmark::DoNotOptimize(m_manager.filterByParameter({40}, "General", "Kind", "Mast"));
        Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * COUNT);
    }

    // The mast whose height is nearest 12.3.
    void filterBestByParameter(benchmark::State& Astate) {
        double best = 0;
        for (auto _ : Astate)
            benchmark::DoNotOptimize(m_manager.filterBestByParameter({40}, "General", "Kind", "Mast",
                                                                     "Geometry", "Height", 12.3, best));
        Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * COUNT);
    }

private:
    TResourceManager m_manager;
};

} // namespace vx::test
