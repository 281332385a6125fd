/*
 * Times how fast resource files are written and read, with cp and gzip over the same amount of
 * data for comparison. main registers the cases with fixed iteration counts, each write case ahead
 * of the read case that uses its file, and removes the work folder at the end. Test data, ids and
 * the folder path are built on first use and kept in static variables; the large ones are filled
 * before the timed loops so that preparing them is not measured. A failed resource write, read or
 * shell command aborts the process, so no time is reported for it.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "resources/UResource.h"
#include "resources/UResourceWrite.h"

namespace {

// Generation runs write hundreds of megabytes of resources: 500 MB as 500 entries of
// 1 MB, and 500 MB as 100,000 entries of 5,000 bytes in random id order, each written
// and read unpacked and packed. `cp` of a file of that size and `gzip -1` of the same
// bytes run in the same process as yardsticks.
constexpr int64_t TOTAL = 500LL * 1000 * 1000;

struct TLayout {
    int32_t count;
    int32_t size;
};
// Both come to TOTAL (500 × 1,000,000 and 100,000 × 5,000), which the benchmarks report per
// iteration, so a changed layout must keep the product. The counts must also differ, because ids
// and resName tell the layouts apart by count.
constexpr TLayout LARGE{500, 1000 * 1000};
constexpr TLayout SMALL{100000, 5000};

// The process id keeps runs at the same time apart. The path ends in a slash, so names are simply
// appended, and cleanUp relies on it as well.
const std::string& folder() {
    static const std::string path = [] {
        const char* base = std::getenv("VX_BENCH_DIR");
        std::string dir =
            std::string(base ? base : "/tmp") + "/vx_resource_bench_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        return dir + "/";
    }();
    return path;
}

// Entry content like that of generated objects: numbers and words with repeats, which
// packs to roughly a third.
const std::vector<uint8_t>& payload() {
    static const std::vector<uint8_t> data = [] {
        // The fixed seed gives the same bytes in each run. The loop may overshoot by part of a
        // line, so the text is cut to exactly LARGE.size.
        std::mt19937 rng(5);
        std::string text;
        text.reserve(static_cast<size_t>(LARGE.size) + 64);
        while (text.size() < static_cast<size_t>(LARGE.size))
            text += "v " + std::to_string(rng() % 5000) + " " + std::to_string(rng() % 100) + ".25 0\n";
        return std::vector<uint8_t>(text.begin(), text.begin() + LARGE.size);
    }();
    return data;
}

const std::vector<std::string>& ids(const TLayout& Alayout) {
    static std::vector<std::string> large;
    static std::vector<std::string> small;
    std::vector<std::string>& out = Alayout.count == LARGE.count ? large : small;
    if (out.empty()) {
        std::mt19937 rng(9);
        // The random number sets the order, and the appended index keeps ids distinct even if a
        // number repeats.
        for (int32_t i = 0; i < Alayout.count; ++i)
            out.push_back("OB_" + std::to_string(rng()) + "_" + std::to_string(i));
    }
    return out;
}

std::string resName(const TLayout& Alayout, bool Apacked) {
    return folder() + (Alayout.count == LARGE.count ? "large" : "small") + (Apacked ? "_packed" : "") +
           ".res";
}

void writeFile(const TLayout& Alayout, bool Apacked) {
    const std::vector<uint8_t>& data = payload();
    const std::vector<std::string>& names = ids(Alayout);
    vx::TResourceWrite writer;
    writer.newFile(resName(Alayout, Apacked), 0, vx::RES_TAG_PROJECTDATA);
    // For LARGE the modulus is 1,000,000 - 1,000,000 + 1 = 1, so the offset stays 0. For SMALL it
    // is 995,001: entry 125 starts at 989,875 and entry 126 wraps to 2,793, so a slice of 5,000
    // never runs past the payload.
    for (int32_t i = 0; i < Alayout.count; ++i) {
        // Small entries take different slices, so that they are not all the same bytes.
        const uint8_t* source =
            data.data() + (static_cast<int64_t>(i) * 7919) % (data.size() - Alayout.size + 1);
        const int32_t result =
            Apacked ? writer.writePacked(names[i], source, Alayout.size, vx::RES_TYPE_OBJECT, 0)
                    : writer.write(names[i], source, Alayout.size, vx::RES_TYPE_OBJECT, 0, false);
        if (result != 0)
            std::abort();
    }
    if (writer.close() != 0)
        std::abort();
}

void BM_WriteResources(benchmark::State& Astate, TLayout Alayout, bool Apacked) {
    payload();
    ids(Alayout);
    for (auto _ : Astate)
        writeFile(Alayout, Apacked);
    Astate.SetBytesProcessed(Astate.iterations() * TOTAL);
    // The file size in units of 1e6 bytes shows how much packing saved, since the throughput above
    // counts unpacked bytes.
    Astate.counters["file_MB"] = static_cast<double>(vx::fileGetSize(resName(Alayout, Apacked))) / 1e6;
}

void BM_ReadResources(benchmark::State& Astate, TLayout Alayout, bool Apacked) {
    // With a filter that leaves out the write case the file does not exist yet, so it is made
    // here, outside the timed loop.
    if (!std::filesystem::exists(resName(Alayout, Apacked)))
        writeFile(Alayout, Apacked);
    for (auto _ : Astate) {
        // A new reader per iteration puts opening the file and loading its index into the measured
        // time.
        vx::TResource reader;
        if (reader.loadResourceFile(resName(Alayout, Apacked), 0) != 0 || reader.getCount() != Alayout.count)
            std::abort();
        for (int32_t i = 1; i <= reader.getCount(); ++i) {
            vx::TResourceBlock block;
            if (reader.loadRes(i, block) == 0)
                std::abort();
            benchmark::DoNotOptimize(block[0]);
        }
    }
    Astate.SetBytesProcessed(Astate.iterations() * TOTAL);
}

// The plain data of the file, for the tools to work on.
const std::string& plainFile() {
    static const std::string path = [] {
        const std::string name = folder() + "plain.bin";
        FILE* file = std::fopen(name.c_str(), "wb");
        for (int32_t i = 0; i < LARGE.count; ++i)
            std::fwrite(payload().data(), 1, payload().size(), file);
        std::fclose(file);
        return name;
    }();
    return path;
}

void runShell(const std::string& Acommand) {
    if (std::system(Acommand.c_str()) != 0)
        std::abort();
}

void BM_Cp(benchmark::State& Astate) {
    const std::string source = plainFile();
    for (auto _ : Astate)
        runShell("cp -f '" + source + "' '" + folder() + "copy.bin'");
    Astate.SetBytesProcessed(Astate.iterations() * TOTAL);
}

void BM_Gzip1(benchmark::State& Astate) {
    const std::string source = plainFile();
    for (auto _ : Astate)
        runShell("gzip -1 -c '" + source + "' > '" + folder() + "copy.gz'");
    Astate.SetBytesProcessed(Astate.iterations() * TOTAL);
}

// A terrain export's objects: 200 entries of 500 KB, each made in a stream of its own (a
// header, then value and block writes) and handed to the writer, 100 MB in all.
constexpr int32_t OBJECTS = 200;
// The 64 bytes are seven doubles (56), one integer (4) and the stream header (4), so an object is
// 500,000 bytes.
constexpr int32_t OBJECT_BLOCK = 500 * 1000 - 64;

void writeObject(vx::TDataStreamInterface& Astream, int32_t Aind) {
    for (int32_t i = 0; i < 7; ++i)
        Astream.writeDouble(Aind + i * 0.25);
    Astream.writeInt(Aind);
    Astream.write(OBJECT_BLOCK, payload().data());
}

void BM_WriteObjectStreams(benchmark::State& Astate) {
    payload();
    const std::string name = folder() + "objects.res";
    for (auto _ : Astate) {
        vx::TResourceWrite writer;
        writer.newFile(name, 0, vx::RES_TAG_PROJECTDATA);
        for (int32_t i = 0; i < OBJECTS; ++i) {
            vx::TDataStreamHeap stream(vx::STREAM_FLAG_HEADER);
            writeObject(stream, i);
            if (writer.write("ODGM_" + std::to_string(i), stream, vx::RES_TYPE_OBJECT, 0, false) != 0)
                std::abort();
        }
        if (writer.close() != 0)
            std::abort();
    }
    Astate.SetBytesProcessed(Astate.iterations() * vx::fileGetSize(name));
}

// The same objects written straight into the file, their size known beforehand.
void BM_WriteObjectsInPlace(benchmark::State& Astate) {
    payload();
    const std::string name = folder() + "objects.res";
    int32_t size = 0;
    {
        vx::TDataStreamHeap stream(vx::STREAM_FLAG_HEADER);
        writeObject(stream, 0);
        // Measured once, with object 0: the index changes values but not lengths, so this size
        // holds for each object that is then announced to the writer.
        size = static_cast<int32_t>(stream.getSize());
    }
    for (auto _ : Astate) {
        vx::TResourceWrite writer;
        writer.newFile(name, 0, vx::RES_TAG_PROJECTDATA);
        for (int32_t i = 0; i < OBJECTS; ++i)
            if (writer.write("ODGM_" + std::to_string(i), size, vx::STREAM_FLAG_HEADER, vx::RES_TYPE_OBJECT,
                             0, [i](vx::TDataStreamInterface& Astream) { writeObject(Astream, i); }) != 0)
                std::abort();
        if (writer.close() != 0)
            std::abort();
    }
    Astate.SetBytesProcessed(Astate.iterations() * vx::fileGetSize(name));
}

// The trailing slash makes parent_path return the work folder itself; without it the folder above
// would be removed.
void cleanUp() {
    std::filesystem::remove_all(std::filesystem::path(folder()).parent_path());
}

} // namespace

int main(int argc, char** argv) {
    // Whole files in wall-clock time: the disk is part of what is measured.
    const auto timed = [](benchmark::internal::Benchmark* Abenchmark, int Aiterations) {
        // A fixed iteration count replaces the library's own search for one, and real time also
        // covers the work of the shell's child processes.
        Abenchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Aiterations);
    };
    timed(benchmark::RegisterBenchmark("BM_Cp", BM_Cp), 3);
    timed(benchmark::RegisterBenchmark("BM_Gzip1", BM_Gzip1), 1);
    timed(benchmark::RegisterBenchmark("BM_WriteObjects/heap_stream", BM_WriteObjectStreams), 5);
    timed(benchmark::RegisterBenchmark("BM_WriteObjects/in_place", BM_WriteObjectsInPlace), 5);
    struct TCase {
        const char* name;
        TLayout layout;
        bool packed;
        int iterations;
    };
    for (const TCase& c : {TCase{"large_unpacked", LARGE, false, 3}, TCase{"large_packed", LARGE, true, 1},
                           TCase{"small_unpacked", SMALL, false, 3}, TCase{"small_packed", SMALL, true, 1}}) {
        timed(benchmark::RegisterBenchmark((std::string("BM_WriteResources/") + c.name).c_str(),
                                           BM_WriteResources, c.layout, c.packed),
              c.iterations);
        timed(benchmark::RegisterBenchmark((std::string("BM_ReadResources/") + c.name).c_str(),
                                           BM_ReadResources, c.layout, c.packed),
              c.iterations);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cleanUp();
    return 0;
}
