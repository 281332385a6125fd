// Texture compression and bitmap files at production sizes, each run once beside the
// tools a user would otherwise take:
// - a 4096 x 4096 picture compressed to DXT with its whole mip chain at the highest
//   quality, with alpha (DXT5) beside nvcompress -bc3 and ImageMagick's cluster-fit DDS
//   writer, opaque (DXT1) beside nvcompress -bc1; megapixels per second and the PSNR of
//   the top level (decoded by ImageMagick) against the source;
// - a BMP file of 256 MB saved and loaded beside cp of that file, the copy synced to disk
//   as our save does.
// The external tools run through the shell; their time includes reading the PNG source.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "core/UBitmapBMP.h"
#include "core/UFileUtils.h"
#include "scene/objects/textures/UoglTexturesInternal.h"

namespace vx {
namespace {

constexpr int32_t EDGE = 4096;

std::string workFolder() {
    return benchFolder("vx_texture_bench") + "/";
}

// A smooth picture with fine detail, blue first; alpha varies unless opaque.
std::vector<uint8_t> picture(bool Aopaque) {
    std::vector<uint8_t> pixels(static_cast<size_t>(EDGE) * EDGE * 4);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < EDGE; ++y) {
        for (int32_t x = 0; x < EDGE; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * EDGE + x) * 4];
            const double fx = x / 97.0;
            const double fy = y / 131.0;
            pixel[0] = static_cast<uint8_t>(127 + 100 * std::sin(fx) * std::cos(fy) + (noise >> 29));
            pixel[1] = static_cast<uint8_t>(127 + 90 * std::sin(fx * 0.7 + fy) + (noise >> 28 & 7));
            pixel[2] = static_cast<uint8_t>(x * 255 / EDGE);
            pixel[3] = Aopaque ? 255 : static_cast<uint8_t>(y * 255 / EDGE);
        }
    }
    return pixels;
}

bool run(const std::string& Acommand) {
    return std::system(Acommand.c_str()) == 0;
}

std::vector<uint8_t> readAll(const std::string& Apath) {
    std::vector<uint8_t> bytes;
    fileLoad(Apath, bytes);
    return bytes;
}

// The PSNR over all four channels of ImageMagick's decode of the top level against the
// source pixels.
double psnr(const std::string& Adds, const std::vector<uint8_t>& Asource) {
    const std::string raw = workFolder() + "decoded.bgra";
    if (!run("/usr/bin/convert '" + Adds + "[0]' -depth 8 bgra:" + raw))
        return 0;
    const std::vector<uint8_t> decoded = readAll(raw);
    if (decoded.size() != Asource.size())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const double d = static_cast<double>(decoded[i]) - Asource[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(decoded.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The source as a PNG file for the external tools.
std::string sourceFile(const std::vector<uint8_t>& Apixels, const char* Aname) {
    const std::string raw = workFolder() + Aname + ".bgra";
    const std::string png = workFolder() + Aname + ".png";
    fileSave(raw, Apixels.data(), static_cast<int64_t>(Apixels.size()));
    run("/usr/bin/convert -size " + std::to_string(EDGE) + "x" + std::to_string(EDGE) +
        " -depth 8 bgra:" + raw + " PNG32:" + png);
    return png;
}

void report(benchmark::State& Astate, double Aseconds, double Apsnr) {
    Astate.SetIterationTime(Aseconds);
    Astate.counters["MPix/s"] = static_cast<double>(EDGE) * EDGE / 1e6 / Aseconds;
    Astate.counters["PSNR_dB"] = Apsnr;
}

template <class F>
double timed(F Awork) {
    const auto start = std::chrono::steady_clock::now();
    Awork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CompressOwn(benchmark::State& Astate) {
    const bool opaque = Astate.range(0) != 0;
    const std::vector<uint8_t> pixels = picture(opaque);
    for (auto _ : Astate) {
        ToglTextureBMPDDSInternalInterface texture;
        const double seconds = timed([&] { texture.setData(EDGE, EDGE, pixels.data()); });
        const std::string dds = workFolder() + "own.dds";
        bool loaded = false;
        fileSave(dds, texture.get(loaded, 0), texture.size());
        report(Astate, seconds, psnr(dds, pixels));
        if (texture.mipmaps() != 13)
            Astate.SkipWithError("the mip chain is incomplete");
    }
}
BENCHMARK(BM_CompressOwn)
    ->ArgName("opaque")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Arg 0: nvcompress -bc3, 1: nvcompress -bc1 (opaque picture), 2: ImageMagick DXT5 with
// cluster fit.
void BM_CompressTool(benchmark::State& Astate) {
    const int64_t tool = Astate.range(0);
    const std::vector<uint8_t> pixels = picture(tool == 1);
    const std::string png = sourceFile(pixels, tool == 1 ? "opaque" : "alpha");
    const std::string dds = workFolder() + "tool.dds";
    const std::string commands[] = {
        "nvcompress -bc3 " + png + " " + dds + " >/dev/null",
        "nvcompress -bc1 " + png + " " + dds + " >/dev/null",
        "/usr/bin/convert " + png + " -define dds:compression=dxt5 -define dds:cluster-fit=true " + dds,
    };
    for (auto _ : Astate) {
        bool done = false;
        const double seconds = timed([&] { done = run(commands[tool]); });
        if (!done)
            Astate.SkipWithError("the tool failed");
        report(Astate, seconds, psnr(dds, pixels));
    }
}
BENCHMARK(BM_CompressTool)
    ->ArgName("tool")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// 8192 x 8192 pixels of 4 bytes: 256 MB. Arg 0 saves, 1 loads, 2 copies the file with cp
// and syncs the copy (a save is durable when it returns).
void BM_BitmapFile256MB(benchmark::State& Astate) {
    constexpr int32_t edge = 8192;
    const std::string file = workFolder() + "big.bmp";
    TBitmapBMP bitmap;
    bitmap.setSize(edge, edge);
    for (size_t i = 0; i < bitmap.getDataSize(); i += 4096)
        bitmap.getData()[i] = static_cast<uint8_t>(i >> 12);
    if (Astate.range(0) != 0 && bitmap.save(file, 1, true) != 0)
        Astate.SkipWithError("cannot write the file");
    for (auto _ : Astate) {
        double seconds = 0;
        switch (Astate.range(0)) {
        case 0:
            seconds = timed([&] {
                if (bitmap.save(file, 1, true) != 0)
                    Astate.SkipWithError("save failed");
            });
            break;
        case 1: {
            TBitmapBMP loaded;
            seconds = timed([&] {
                if (loaded.load(file, true) != 0)
                    Astate.SkipWithError("load failed");
            });
            break;
        }
        default:
            seconds = timed([&] { run("cp " + file + " " + file + ".copy && sync " + file + ".copy"); });
            break;
        }
        Astate.SetIterationTime(seconds);
        Astate.counters["MB/s"] = static_cast<double>(bitmap.getDataSize()) / 1e6 / seconds;
    }
}
BENCHMARK(BM_BitmapFile256MB)
    ->ArgName("save0_load1_cp2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
