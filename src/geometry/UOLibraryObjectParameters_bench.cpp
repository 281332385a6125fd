// The resource manager's filters with the program's reader of parameter sets.
// scripts/bench-object-parameters-etree.py filters the same inventory with Python's xml.etree
// for comparison.

#include "ObjectLibraryBench.h"
#include "geometry/UOLibraryObjectParameters.h"

namespace {

using vx::test::TObjectLibraryBench;

// Each component has a "General" set (kind, material) and a "Geometry" set (height, width).
void writeSets(int32_t Aindex, vx::TXMLTag& Aparameters) {
    vx::TOLibraryObjectParameters sets;
    vx::TDBParameters& general = sets.getAddParameterSet(vx::PARAMETERSET_GENERAL)->parameters();
    general.addSetParameterText("Kind", TObjectLibraryBench::isMast(Aindex) ? "Mast" : "Portal", 0, true,
                                true, 0);
    general.addSetParameterText("Material", Aindex % 2 == 0 ? "Steel" : "Concrete", 0, true, true, 0);
    vx::TDBParameters& geometry = sets.getAddParameterSet(vx::PARAMETERSET_GEOMETRY)->parameters();
    geometry.addSetParameterFloat("Height", TObjectLibraryBench::height(Aindex), 2, 0, true, true, 0);
    geometry.addSetParameterFloat("Width", 0.5 + Aindex % 5, 2, 0, true, true, 0);
    sets.save(Aparameters);
}

struct TLibrary {
    vx::TOLibraryObjectParametersReader reader;
    TObjectLibraryBench bench{reader, writeSets};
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

} // namespace
