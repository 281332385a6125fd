#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/UCRC.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The objects an environment generator makes from one shape file.
constexpr int32_t SHAPES = 100000;
const char* const RESOURCE = "ENV_SHAPES_1";

std::unique_ptr<ToglMetadataImportShape> metadataOf(int32_t AshapeId, ToglMetadataSourceShapes* Asource) {
    return std::make_unique<ToglMetadataImportShape>(OGL_SOURCE_RESOURCE, RESOURCE, AshapeId, Asource);
}

// Making the metadata of every shape and registering an object with it; then finding each
// object again by a new record equal to its own, as a scene being read does.
void BM_ShapeObjectsMadeAndFound(benchmark::State& Astate) {
    ToglMetadataSourceShapes source;
    source.use(); // kept by the benchmark, whatever the records do
    int64_t found = 0;
    for (auto _ : Astate) {
        ToglObjects objects;
        for (int32_t i = 0; i < SHAPES; ++i) {
            auto object = std::make_unique<ToglObject>(8);
            object->setMetadata(metadataOf(i, &source));
            objects.add(std::move(object));
        }
        for (int32_t i = 0; i < SHAPES; ++i)
            found += objects.searchObject(*metadataOf(i, &source)) != nullptr ? 1 : 0;
        Astate.PauseTiming();
        objects.reset();
        Astate.ResumeTiming();
    }
    if (found != static_cast<int64_t>(Astate.iterations()) * SHAPES)
        Astate.SkipWithError("an object was not found again");
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * SHAPES);
}
BENCHMARK(BM_ShapeObjectsMadeAndFound)->Unit(benchmark::kMillisecond);

// The bytes a shape record hashes: source kind, the resource id in UTF-16, the source's
// address and the shape id.
std::vector<uint8_t> hashedBytes(int32_t AshapeId, const ToglMetadataSourceShapes* Asource) {
    std::vector<uint8_t> bytes;
    auto put = [&](const void* Adata, size_t Asize) {
        const auto* p = static_cast<const uint8_t*>(Adata);
        bytes.insert(bytes.end(), p, p + Asize);
    };
    const int32_t kind = OGL_SOURCE_RESOURCE;
    put(&kind, sizeof kind);
    for (const char* c = RESOURCE; *c; ++c) {
        const char16_t unit = static_cast<unsigned char>(*c);
        put(&unit, sizeof unit);
    }
    const TObject* address = Asource;
    put(&address, sizeof address);
    put(&AshapeId, sizeof AshapeId);
    return bytes;
}

// zlib's CRC-32 over the same bytes, for the cost of the hash alone.
void BM_ZlibCrcOfTheSameBytes(benchmark::State& Astate) {
    ToglMetadataSourceShapes source;
    std::vector<std::vector<uint8_t>> records;
    records.reserve(SHAPES);
    for (int32_t i = 0; i < SHAPES; ++i)
        records.push_back(hashedBytes(i, &source));
    // The records hash what was laid out here, or the comparison says nothing.
    for (int32_t i : {0, 1, SHAPES - 1})
        if (metadataOf(i, &source)->getHash() !=
            crc32(0, records[i].data(), static_cast<uInt>(records[i].size())))
            Astate.SkipWithError("the laid-out bytes are not those the record hashes");
    for (auto _ : Astate)
        for (const std::vector<uint8_t>& record : records)
            benchmark::DoNotOptimize(crc32(0, record.data(), static_cast<uInt>(record.size())));
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * SHAPES);
}
BENCHMARK(BM_ZlibCrcOfTheSameBytes)->Unit(benchmark::kMillisecond);

// The program's own CRC over the records, made as the registry makes them.
void BM_RecordHashes(benchmark::State& Astate) {
    ToglMetadataSourceShapes source;
    source.use();
    std::vector<std::unique_ptr<ToglMetadataImportShape>> records;
    for (int32_t i = 0; i < SHAPES; ++i)
        records.push_back(metadataOf(i, &source));
    for (auto _ : Astate)
        for (const auto& record : records)
            benchmark::DoNotOptimize(record->getHash());
    Astate.SetItemsProcessed(static_cast<int64_t>(Astate.iterations()) * SHAPES);
}
BENCHMARK(BM_RecordHashes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
