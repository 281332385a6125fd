#include "scene/objects/UoglObject.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "scene/objects/UoglMaterials.h"

namespace {

constexpr int32_t VERTICES = 1000000;
constexpr int32_t TRIANGLES = 2000000;
// Items as a builder leaves them: each within what a 16-bit index buffer addresses.
constexpr int32_t TRIANGLES_PER_ITEM = 21845;

// The stream (header included) of a terrain-like mesh of 1 M vertices and 2 M triangles
// over eight materials.
const std::string& meshBytes() {
    static const std::string bytes = [] {
        vx::createOglRegistries();
        vx::ToglObject object(64);
        object.vertices().checkDimension(VERTICES);
        for (int32_t i = 0; i < VERTICES; ++i)
            object.vertices().add(i % 1000, i / 1000, (i * 7) % 101, 0, 0, 1, (i % 1000) / 1000.0, 0.5);
        for (int32_t t = 0; t < TRIANGLES;) {
            const float shade = static_cast<float>(t / TRIANGLES_PER_ITEM % 8) / 8;
            vx::ToglMaterial* material =
                vx::oglMaterials->add(nullptr, vx::ToglColor{shade, 0.5f, 0.5f, 1}, 417, 1, 1);
            vx::ToglObjectIndices& indices =
                object.getItemIndices(object.addAndUse(vx::OGL_FACE_TRIANGLES, material));
            indices.checkDimension(3 * TRIANGLES_PER_ITEM);
            for (int32_t k = 0; k < TRIANGLES_PER_ITEM && t < TRIANGLES; ++k, ++t) {
                const int32_t a = t / 2 % (VERTICES - 1001);
                indices.addTriangle(true, a + 1, a + 2, a + 1002);
            }
        }
        object.calcBounding();
        vx::TDataStreamHeap out(vx::STREAM_FLAG_HEADER);
        object.writeToStream(out);
        return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
    }();
    return bytes;
}

// Loading the block into a new object: parsing, material look-ups and index checks.
void BM_MeshLoad(benchmark::State& Astate) {
    const std::string& bytes = meshBytes();
    for (auto _ : Astate) {
        vx::TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), vx::STREAM_FLAG_HEADER);
        vx::ToglObject object;
        object.loadFromStream(in);
        if (in.error() != 0 || object.getCount(3) != TRIANGLES)
            Astate.SkipWithError("load failed");
        benchmark::DoNotOptimize(object.getDataPtr());
    }
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MeshLoad)->Unit(benchmark::kMillisecond);

// The yardstick: the same bytes read through the same stream into one new buffer.
void BM_MeshPlainRead(benchmark::State& Astate) {
    const std::string& bytes = meshBytes();
    for (auto _ : Astate) {
        vx::TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), vx::STREAM_FLAG_HEADER);
        std::vector<char> copy(bytes.size() - 4);
        if (in.readBuffer(static_cast<int32_t>(copy.size()), copy.data()) !=
            static_cast<int32_t>(copy.size()))
            Astate.SkipWithError("read failed");
        benchmark::DoNotOptimize(copy.data());
    }
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MeshPlainRead)->Unit(benchmark::kMillisecond);

} // namespace
