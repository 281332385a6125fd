// The resource manager's filters walk every entry of the file; asking the inventory for each
// entry alone, the obvious way, is measured beside them.

#include "ObjectLibraryBench.h"
#include "core/UDBObject.h"
#include "core/UStrNumbers.h"

namespace {

using vx::test::TObjectLibraryBench;

// Parameters kept as attributes "set.parameter" of the element: enough to drive the walk.
class TAttributeParameters : public vx::TResourceObjectParameters {
public:
    std::unique_ptr<vx::TDBObjectBase> load(vx::TXMLTag&) override { return nullptr; }
    // The key joins set and parameter with a dot, so General and Kind read the attribute
    // General.Kind. Values are compared as exact text, not as numbers.
    bool isSatisfy(vx::TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                   const std::string& Avalue) override {
        return Aparameters.getParam(Aset + "." + Aparameter) == Avalue;
    }
    // Avalue is overwritten even when the attribute is empty, so only the result tells whether
    // there was a number.
    bool getValue(vx::TXMLTag& Aparameters, const std::string& Aset, const std::string& Aparameter,
                  double& Avalue) override {
        const std::string& text = Aparameters.getParam(Aset + "." + Aparameter);
        Avalue = vx::strToFloat(text);
        return !text.empty();
    }
    // Loads no sets, so it has none to write.
    void writeToBIMObject(const vx::TDBObjectBase&, vx::TBIMObject&) override {}
};

// These names must match the "set.parameter" keys that TAttributeParameters builds, or no entry
// would meet a condition.
void writeAttributes(int32_t Aindex, vx::TXMLTag& Aparameters) {
    Aparameters.setParam("General.Kind", TObjectLibraryBench::isMast(Aindex) ? "Mast" : "Portal");
    Aparameters.setParam("Geometry.Height", vx::floatToStr(TObjectLibraryBench::height(Aindex)));
}

// The reader is declared before the bench because members are built in this order and the bench's
// initialiser already uses it.
struct TLibrary {
    TAttributeParameters reader;
    TObjectLibraryBench bench{reader, writeAttributes};
};

void BM_FilterByParameter(benchmark::State& Astate) {
    TLibrary library;
    library.bench.filterByParameter(Astate);
}
BENCHMARK(BM_FilterByParameter)->Unit(benchmark::kMillisecond);

void BM_FilterBestByParameter(benchmark::State& Astate) {
    TLibrary library;
    library.bench.filterBestByParameter(Astate);
}
BENCHMARK(BM_FilterBestByParameter)->Unit(benchmark::kMillisecond);

void BM_FilterSearchingEachEntry(benchmark::State& Astate) {
    TLibrary library;
    vx::TResourceManager& manager = library.bench.manager();
    vx::TResource& file = *manager.getResourceFile(1);
    for (auto _ : Astate) {
        std::string ids;
        // Records count from 1, so the loop includes getCount() itself.
        for (int32_t r = 1; r <= file.getCount(); ++r) {
            const std::string_view id = file.getItemData(r)->id();
            // This is the cost being measured: the walk already stands on the record, yet the
            // manager looks its id up again.
            vx::TXMLTag* parameters = manager.getDescriptionTagParameters(id);
            if (parameters && library.reader.isSatisfy(*parameters, "General", "Kind", "Mast"))
                ids.append(id).append("|");
        }
        benchmark::DoNotOptimize(ids);
    }
    // Items are library entries walked, not matches, so the reported rate does not depend on how
    // many masts there are.
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * TObjectLibraryBench::COUNT);
}
BENCHMARK(BM_FilterSearchingEachEntry)->Unit(benchmark::kMillisecond);

} // namespace
