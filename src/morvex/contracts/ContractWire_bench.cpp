// A contract of 4 MiB (a corridor's border polygon of about 110,000 points, the bulk of a
// large job) read as the channel reads it: JSON, every value and path checked; beside
// Python's json.loads of the same bytes, timed inside Python without its start.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSequence.h"
#include "morvex/contracts/ContractWire.h"

namespace vx::morvex::contracts {
namespace {

// Both benchmarks draw on one payload, built on first use and handed out by reference, so that
// their byte rates compare the same input. Its folder serves twice: as the one root the C++
// reading passes to the parser, and as the place where the Python benchmark writes the payload for
// its child process. The library times the first loop itself, while the second reports the seconds
// Python prints.
constexpr size_t PAYLOAD_BYTES = 4u << 20;

struct TBenchContract {
    std::string folder;
    std::string payload;
};

const TBenchContract& benchContract() {
    // A function-local static runs this lambda once per process; both benchmarks call in before
    // their loops, so building is never timed.
    static const TBenchContract made = [] {
        TBenchContract result;
        result.folder = (std::filesystem::temp_directory_path() / "vx_contract_bench").string();
        std::filesystem::remove_all(result.folder);
        std::filesystem::create_directories(result.folder);
        const std::string projection = R"({"planSystem": "DHDN GK3", "meridian": 9.0, "ntv2": "BETA2007"})";
        std::string& p = result.payload;
        p = R"({"kind": "contract", "contract": {"name": "Corridor", "resId": "CORRIDOR", "resourceFile": ")" +
            result.folder + R"(/model.res", "sourceProjection": )" + projection +
            R"(, "targetProjection": {"planSystem": "ETRS89 UTM32", "meridian": 9.0}, "origin": [479000.0, 5398000.0],)"
            R"( "quality": {"cellX": 2.5, "cellY": 2.5, "sectorX": 250, "sectorY": 250, "resolutionX": 512,)"
            R"( "resolutionY": 512}, "pointSources": [)";
        // The sixteen paths lie under the folder that is later passed as root; nothing here
        // creates those files, only their names are in the payload.
        for (int i = 0; i < 16; ++i)
            p += std::string(i ? ", " : "") + R"({"projection": )" + projection + R"(, "file": ")" +
                 result.folder + "/dgm" + std::to_string(i) + R"(.xyz"})";
        p += R"(], "border": {"rect": [3480000.0, 5400000.0, 3580000.0, 5402000.0], "polygon": [)";
        test::TSequence random;
        char point[64];
        // Stopping 64 bytes short leaves room for the last point and the closing brackets: a point
        // such as ", [3480000.000, 5400000.000]" takes 28 characters and the brackets 4, so the
        // text ends just below PAYLOAD_BYTES.
        for (int i = 0; p.size() < PAYLOAD_BYTES - 64; ++i) {
            std::snprintf(point, sizeof point, "%s[%.3f, %.3f]", i ? ", " : "",
                          3480000.0 + random.next() * 100000, 5400000.0 + random.next() * 2000);
            p += point;
        }
        p += "]}}}";
        return result;
    }();
    return made;
}

void BM_ParseContract(benchmark::State& Astate) {
    const TBenchContract& contract = benchContract();
    const std::vector<std::string> roots{contract.folder};
    size_t points = 0;
    for (auto _ : Astate) {
        // The message lives for one pass, so freeing its polygon is timed along with the parsing.
        const TMessage message = parseMessage(contract.payload, roots);
        if (message.kind != TMessage::TKind::Contract)
            Astate.SkipWithError(("refused: " + message.reason + " " + message.detail).c_str());
        points = message.contract.polygon.size();
    }
    Astate.counters["points"] = static_cast<double>(points);
    Astate.SetBytesProcessed(Astate.iterations() * static_cast<int64_t>(contract.payload.size()));
}
BENCHMARK(BM_ParseContract)->Unit(benchmark::kMillisecond);

// json.loads of the same bytes, ten times inside one Python process; the time per reading.
void BM_PythonJsonLoads(benchmark::State& Astate) {
    const TBenchContract& contract = benchContract();
    const std::string file = contract.folder + "/contract.json";
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(contract.payload.data(), 1, contract.payload.size(), out);
        std::fclose(out);
    }
    // The script keeps real line breaks because Python takes no for statement after a semicolon.
    // It reads the file before starting the clock, so disk time stays out.
    const std::string command = "/usr/bin/python3 -c 'import json, sys, time\n"
                                "data = open(sys.argv[1], \"rb\").read()\n"
                                "t = time.perf_counter()\n"
                                "for _ in range(10): json.loads(data)\n"
                                "print((time.perf_counter() - t) / 10)' " +
                                file;
    for (auto _ : Astate) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = -1;
        // The number is read before pclose, which waits for the child and yields its exit status.
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1 || pclose(pipe) != 0 || seconds < 0) {
            Astate.SkipWithError("python3 failed");
            break;
        }
        Astate.SetIterationTime(seconds);
    }
    // Each iteration's time is already the mean of ten loads, so it counts the payload once.
    Astate.SetBytesProcessed(Astate.iterations() * static_cast<int64_t>(contract.payload.size()));
}
// Three iterations mean three Python processes and thirty loads.
BENCHMARK(BM_PythonJsonLoads)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx::morvex::contracts
