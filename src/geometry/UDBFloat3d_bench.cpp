// Reading a 100 MB free-format point file into a point list, beside reading its bytes
// alone. The allocation counter shows that the reader allocates nothing per point: its
// count stays near the list's own growth steps.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "geometry/UDBFloat3d.h"

namespace {
// Relaxed counting is enough, because only the total is read and no other data depends on its
// order.
std::atomic<int64_t> g_allocations{0};
} // namespace

// Replaces the global operator for the whole program, so allocations inside the library are
// counted too. A request for zero bytes asks for one, since malloc(0) may return null, which would
// be taken for a failure.
void* operator new(size_t Asize) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(Asize == 0 ? 1 : Asize))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc and so must go back through free, in the
// sized form below as well.
void operator delete(void* Ap) noexcept {
    std::free(Ap);
}
void operator delete(void* Ap, size_t) noexcept {
    std::free(Ap);
}

namespace vx {
namespace {

constexpr int64_t TARGET_BYTES = 100LL * 1000 * 1000;

struct TXyzFile {
    std::string path;
    int64_t bytes = 0;
    int64_t points = 0;

    TXyzFile() {
        char pattern[] = "/tmp/vx_bench_points_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        // The point list picks its reader by extension, and the name mkstemp fills in has none, so
        // the file is renamed.
        path = std::string(pattern) + ".xyz";
        std::rename(pattern, path.c_str());
        FILE* file = std::fopen(path.c_str(), "wb");
        std::string row;
        char buffer[96];
        // Survey coordinates with millimetres, heights with centimetres, as delivered.
        for (int64_t i = 0; bytes < TARGET_BYTES; ++i) {
            // The first row is "450000.000 5400000.000 100.00" and a newline, 30 bytes. All rows
            // have this width, so the loop ends after 3,333,334 rows with 100,000,020 bytes.
            const int n =
                std::snprintf(buffer, sizeof buffer, "%.3f %.3f %.2f\n", 450000.0 + (i % 100000) * 0.125,
                              5400000.0 + (i / 100000) * 0.25, 100.0 + (i % 997) * 0.01);
            std::fwrite(buffer, 1, static_cast<size_t>(n), file);
            bytes += n;
            ++points;
        }
        std::fclose(file);
    }
    ~TXyzFile() { std::remove(path.c_str()); }
};

const TXyzFile& xyzFile() {
    // Written on the first call, shared by both benchmarks and deleted when the program ends.
    static const TXyzFile file;
    return file;
}

void BM_Float3dLoadXyz100MB(benchmark::State& Astate) {
    const TXyzFile& file = xyzFile();
    int64_t allocations = 0;
    for (auto _ : Astate) {
        TDBFloat3d points(1 << 20);
        // Taken after the list is constructed, so that only allocations made while loading count.
        // Each pass overwrites the result, and the last one is reported.
        const int64_t before = g_allocations.load();
        if (points.load(file.path, true) != 0 || points.maxind() != file.points)
            Astate.SkipWithError("the file did not read whole");
        allocations = g_allocations.load() - before;
        benchmark::DoNotOptimize(points.getDataPtr());
    }
    Astate.SetBytesProcessed(Astate.iterations() * file.bytes);
    Astate.SetItemsProcessed(Astate.iterations() * file.points);
    Astate.counters["points"] = static_cast<double>(file.points);
    Astate.counters["allocations"] = static_cast<double>(allocations);
}

void BM_ReadBytes100MB(benchmark::State& Astate) {
    const TXyzFile& file = xyzFile();
    std::vector<char> buffer(1 << 19);
    for (auto _ : Astate) {
        FILE* f = std::fopen(file.path.c_str(), "rb");
        int64_t sum = 0;
        // Using one byte of each block gives the reads a result to keep while adding almost no
        // work of its own.
        for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
            sum += buffer[n - 1];
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    Astate.SetBytesProcessed(Astate.iterations() * file.bytes);
    Astate.SetItemsProcessed(Astate.iterations() * file.points);
}

// Three passes are fixed because each one reads the whole file.
BENCHMARK(BM_Float3dLoadXyz100MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBytes100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vx
