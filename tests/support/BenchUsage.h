#pragma once

// What a benchmark run used, from the kernel's resource accounting: peak resident memory and
// processor time, and the rates of a run over one input file. Header only.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace vx::test {

inline double peakMegabytes(const rusage& Ausage) {
    return static_cast<double>(Ausage.ru_maxrss) / 1024.0;
}

inline double cpuSeconds(const rusage& Ausage) {
    return static_cast<double>(Ausage.ru_utime.tv_sec + Ausage.ru_stime.tv_sec) +
           static_cast<double>(Ausage.ru_utime.tv_usec + Ausage.ru_stime.tv_usec) / 1e6;
}

// The peak resident memory so far, as the counter "peak_MB".
inline void reportPeakMemory(benchmark::State& Astate) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Astate.counters["peak_MB"] = peakMegabytes(usage);
}

// Rates over the wall time, with the reading process's own processor time beside them, since
// a loaded machine stretches wall times.
inline void reportFileRun(benchmark::State& Astate, const std::string& Afile, double Aobjects, double ApeakMB,
                          double Acpu) {
    const double megabytes = static_cast<double>(std::filesystem::file_size(Afile)) / 1e6;
    Astate.counters["objects/s"] =
        benchmark::Counter(Aobjects * Astate.iterations(), benchmark::Counter::kIsRate);
    Astate.counters["MB/s"] =
        benchmark::Counter(megabytes * Astate.iterations(), benchmark::Counter::kIsRate);
    Astate.counters["peakMB"] = ApeakMB;
    Astate.counters["cpu_s"] = Acpu;
}

} // namespace vx::test
