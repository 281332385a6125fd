#include "morvex/images/DDS.h"

#include <squish.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace vx::morvex {

namespace {

constexpr uint32_t FOURCC_DXT1 = 0x31545844; // "DXT1"
constexpr uint32_t FOURCC_DXT3 = 0x33545844;
constexpr uint32_t FOURCC_DXT5 = 0x35545844;
constexpr size_t DDS_HEADER = 128; // magic and the 124-byte header

size_t blockBytes(int32_t Awidth, int32_t Aheight, bool Adxt1) {
    return static_cast<size_t>((Awidth + 3) / 4) * static_cast<size_t>((Aheight + 3) / 4) * (Adxt1 ? 8 : 16);
}

void put32(std::vector<uint8_t>& Aout, size_t Aat, uint32_t Avalue) {
    std::memcpy(Aout.data() + Aat, &Avalue, 4);
}

uint32_t get32(const uint8_t* Adata, size_t Aat) {
    uint32_t value;
    std::memcpy(&value, Adata + Aat, 4);
    return value;
}

// Compresses one level, strips of four rows spread over the processor's cores.
void compressLevel(const TRgbaPicture& Alevel, uint8_t* Aout, int32_t Aflags) {
    const int32_t strips = (Alevel.height + 3) / 4;
    const size_t stripBytes = blockBytes(Alevel.width, 4, (Aflags & squish::kDxt1) != 0);
    const int32_t workers = std::clamp(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, strips);
    const auto work = [&](int32_t Afirst) {
        for (int32_t s = Afirst; s < strips; s += workers) {
            const int32_t rows = std::min(4, Alevel.height - 4 * s);
            squish::CompressImage(Alevel.pixels.data() + static_cast<size_t>(4 * s) * Alevel.width * 4,
                                  Alevel.width, rows, Aout + s * stripBytes, Aflags);
        }
    };
    std::vector<std::thread> threads;
    for (int32_t w = 1; w < workers; ++w)
        threads.emplace_back(work, w);
    work(0);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

TRgbaPicture halvePicture(const TRgbaPicture& Apicture) {
    TRgbaPicture half;
    half.width = std::max(Apicture.width / 2, 1);
    half.height = std::max(Apicture.height / 2, 1);
    half.pixels.resize(static_cast<size_t>(half.width) * half.height * 4);
    const int32_t sx = Apicture.width > 1 ? 2 : 1;
    const int32_t sy = Apicture.height > 1 ? 2 : 1;
    for (int32_t y = 0; y < half.height; ++y)
        for (int32_t x = 0; x < half.width; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (int32_t dy = 0; dy < sy; ++dy)
                    for (int32_t dx = 0; dx < sx; ++dx)
                        sum +=
                            Apicture.pixels
                                [((static_cast<size_t>(y) * sy + dy) * Apicture.width + x * sx + dx) * 4 + c];
                const uint32_t count = static_cast<uint32_t>(sx * sy);
                half.pixels[(static_cast<size_t>(y) * half.width + x) * 4 + c] =
                    static_cast<uint8_t>((sum + count / 2) / count);
            }
    return half;
}

std::vector<uint8_t> writeDDS(const std::vector<TRgbaPicture>& Alevels, bool Adxt5, int32_t AfitFlags) {
    const int32_t flags = (Adxt5 ? squish::kDxt5 : squish::kDxt1) | AfitFlags;
    size_t total = DDS_HEADER;
    for (const TRgbaPicture& level : Alevels)
        total += blockBytes(level.width, level.height, !Adxt5);
    std::vector<uint8_t> out(total, 0);
    const TRgbaPicture& top = Alevels.front();
    std::memcpy(out.data(), "DDS ", 4);
    put32(out, 4, 124);
    // caps, height, width, pixel format, mip count, linear size
    put32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    put32(out, 12, static_cast<uint32_t>(top.height));
    put32(out, 16, static_cast<uint32_t>(top.width));
    put32(out, 20, static_cast<uint32_t>(blockBytes(top.width, top.height, !Adxt5)));
    put32(out, 28, static_cast<uint32_t>(Alevels.size()));
    put32(out, 76, 32);  // pixel format size
    put32(out, 80, 0x4); // a FourCC
    put32(out, 84, Adxt5 ? FOURCC_DXT5 : FOURCC_DXT1);
    put32(out, 108, 0x1000 | (Alevels.size() > 1 ? 0x8 | 0x400000 : 0)); // texture, complex, mipmap
    size_t at = DDS_HEADER;
    for (const TRgbaPicture& level : Alevels) {
        compressLevel(level, out.data() + at, flags);
        at += blockBytes(level.width, level.height, !Adxt5);
    }
    return out;
}

bool readDDS(const uint8_t* Adata, size_t Asize, TRgbaPicture& Apicture) {
    if (Asize < DDS_HEADER || std::memcmp(Adata, "DDS ", 4) != 0 || get32(Adata, 4) != 124)
        return false;
    const uint32_t height = get32(Adata, 12);
    const uint32_t width = get32(Adata, 16);
    const uint32_t fourcc = get32(Adata, 84);
    int32_t flags = 0;
    if (fourcc == FOURCC_DXT1)
        flags = squish::kDxt1;
    else if (fourcc == FOURCC_DXT3)
        flags = squish::kDxt3;
    else if (fourcc == FOURCC_DXT5)
        flags = squish::kDxt5;
    // Sizes checked in 64 bits against the bytes present before anything is allocated.
    if (!flags || (get32(Adata, 80) & 0x4) == 0 || width == 0 || height == 0 || width > 0x8000 ||
        height > 0x8000 || (get32(Adata, 112) & 0x200) != 0)
        return false;
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    if (blockBytes(w, h, flags == squish::kDxt1) > Asize - DDS_HEADER)
        return false;
    Apicture.width = w;
    Apicture.height = h;
    Apicture.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    squish::DecompressImage(Apicture.pixels.data(), w, h, Adata + DDS_HEADER, flags);
    return true;
}

} // namespace vx::morvex
