// The ADV reader over a large GML file written by scripts/bench-adv-gml.py (path in
// VX_ADV_BENCH_FILE), beside xmllint streaming the same file and ogrinfo summarising it.
// Each run reports objects and megabytes per second and the peak resident memory of the
// reading process, which must not grow with the file.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BenchUsage.h"
#include "morvex/adv/ADVReader.h"

extern char** environ;

namespace {

std::string benchFile() {
    const char* path = std::getenv("VX_ADV_BENCH_FILE");
    return path ? path : "";
}

void BM_ADVReader(benchmark::State& Astate) {
    const std::string file = benchFile();
    if (file.empty()) {
        Astate.SkipWithError("VX_ADV_BENCH_FILE names no file");
        return;
    }
    double objects = 0;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : Astate) {
        size_t count = 0;
        vx::morvex::TAdvFault fault;
        if (!vx::morvex::readAdvFile(
                file, true, [&](vx::morvex::TAdvFeature&) { ++count; }, fault))
            Astate.SkipWithError(fault.why.c_str());
        objects = static_cast<double>(count);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    vx::test::reportFileRun(Astate, file, objects, vx::test::peakMegabytes(usage),
                            vx::test::cpuSeconds(usage) - vx::test::cpuSeconds(before));
}
BENCHMARK(BM_ADVReader)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Runs a program on the file; its peak memory and processor time.
std::pair<double, double> runMeasured(benchmark::State& Astate, std::vector<std::string> Aarguments) {
    std::vector<char*> argv;
    for (std::string& argument : Aarguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        Astate.SkipWithError(("failed: " + Aarguments[0]).c_str());
    return {vx::test::peakMegabytes(usage), vx::test::cpuSeconds(usage)};
}

void BM_XmllintStream(benchmark::State& Astate) {
    const std::string file = benchFile();
    std::pair<double, double> used;
    for (auto _ : Astate)
        used = runMeasured(Astate, {"xmllint", "--stream", "--noout", file});
    vx::test::reportFileRun(Astate, file, 0, used.first, used.second);
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OgrinfoSummary(benchmark::State& Astate) {
    const std::string file = benchFile();
    std::pair<double, double> used;
    for (auto _ : Astate)
        used = runMeasured(Astate, {"ogrinfo", "-al", "-so", "-oo", "WRITE_GFS=NO", file});
    vx::test::reportFileRun(Astate, file, 0, used.first, used.second);
}
BENCHMARK(BM_OgrinfoSummary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
