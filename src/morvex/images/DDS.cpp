#include "morvex/images/DDS.h"

#include <squish.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

// A 4 × 4 block of a level: its pixels (red first) where they lie inside the level, and the
// mask of those places, bit 4 * row + column.
struct TPixelBlock {
    uint8_t rgba[16][4] = {};
    int32_t mask = 0;
};

TPixelBlock takeBlock(const TRgbaPicture& Alevel, int32_t Ax, int32_t Ay) {
    TPixelBlock block;
    for (int32_t y = 0; y < 4 && Ay + y < Alevel.height; ++y)
        for (int32_t x = 0; x < 4 && Ax + x < Alevel.width; ++x) {
            std::memcpy(block.rgba[4 * y + x],
                        Alevel.pixels.data() + ((static_cast<size_t>(Ay) + y) * Alevel.width + Ax + x) * 4,
                        4);
            block.mask |= 1 << (4 * y + x);
        }
    return block;
}

uint16_t to565(const float Acolour[3]) {
    const auto quantize = [](float Avalue, int32_t Amax) {
        return std::clamp(static_cast<int32_t>(Avalue * static_cast<float>(Amax) / 255.0f + 0.5f), 0, Amax);
    };
    return static_cast<uint16_t>(quantize(Acolour[0], 31) << 11 | quantize(Acolour[1], 63) << 5 |
                                 quantize(Acolour[2], 31));
}

void from565(uint16_t Avalue, float Acolour[3]) {
    const int32_t r = Avalue >> 11 & 31, g = Avalue >> 5 & 63, b = Avalue & 31;
    Acolour[0] = static_cast<float>(r << 3 | r >> 2);
    Acolour[1] = static_cast<float>(g << 2 | g >> 4);
    Acolour[2] = static_cast<float>(b << 3 | b >> 2);
}

// The pixels of a block the mask keeps, in order, with their places in the block.
struct TBlockColours {
    float colours[16][3];
    int32_t places[16];
    int32_t n = 0;
};

// The end colours of the block's colours spanned along their principal axis (found by power
// iteration from the row of the largest variance); both the mean when the colours are one.
void principalEnds(const TBlockColours& Aset, float Aends[2][3]) {
    const int32_t n = Aset.n;
    float mean[3] = {};
    for (int32_t i = 0; i < n; ++i)
        for (int32_t c = 0; c < 3; ++c)
            mean[c] += Aset.colours[i][c];
    for (float& m : mean)
        m /= static_cast<float>(n);
    float cov[3][3] = {};
    for (int32_t i = 0; i < n; ++i)
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                cov[r][c] += (Aset.colours[i][r] - mean[r]) * (Aset.colours[i][c] - mean[c]);
    const int32_t widest = cov[1][1] >= cov[0][0] && cov[1][1] >= cov[2][2] ? 1
                           : cov[2][2] > cov[0][0]                          ? 2
                                                                            : 0;
    float axis[3] = {cov[widest][0], cov[widest][1], cov[widest][2]};
    for (int32_t k = 0; k < 8; ++k) {
        float next[3];
        for (int32_t r = 0; r < 3; ++r)
            next[r] = cov[r][0] * axis[0] + cov[r][1] * axis[1] + cov[r][2] * axis[2];
        const float largest = std::max({std::abs(next[0]), std::abs(next[1]), std::abs(next[2])});
        if (largest < 1e-12f)
            break;
        for (int32_t r = 0; r < 3; ++r)
            axis[r] = next[r] / largest;
    }
    for (int32_t e = 0; e < 2; ++e)
        for (int32_t c = 0; c < 3; ++c)
            Aends[e][c] = mean[c];
    const float length = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    if (!(length > 1e-12f))
        return;
    float low = 0, high = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float* colour = Aset.colours[i];
        const float t = ((colour[0] - mean[0]) * axis[0] + (colour[1] - mean[1]) * axis[1] +
                         (colour[2] - mean[2]) * axis[2]) /
                        length;
        low = std::min(low, t);
        high = std::max(high, t);
    }
    for (int32_t c = 0; c < 3; ++c) {
        Aends[0][c] = mean[c] + high * axis[c];
        Aends[1][c] = mean[c] + low * axis[c];
    }
}

// Share of the first end colour in each palette entry.
constexpr float SHARE[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};

// One fit of the palette the quantised ends Aquantized give: each pixel takes its nearest entry
// (Ataken, and packed into Aindices); answers the summed squared error. Equal end colours decode
// as one colour, so every pixel then takes the first.
float fitPalette(const TBlockColours& Aset, const uint16_t Aquantized[2], int32_t Ataken[16],
                 uint32_t& Aindices) {
    float palette[4][3];
    from565(Aquantized[0], palette[0]);
    from565(Aquantized[1], palette[1]);
    for (int32_t c = 0; c < 3; ++c) {
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    const int32_t entries = Aquantized[0] == Aquantized[1] ? 1 : 4;
    float error = 0;
    Aindices = 0;
    for (int32_t i = 0; i < Aset.n; ++i) {
        float nearest = std::numeric_limits<float>::max();
        for (int32_t e = 0; e < entries; ++e) {
            float d = 0;
            for (int32_t c = 0; c < 3; ++c)
                d += (Aset.colours[i][c] - palette[e][c]) * (Aset.colours[i][c] - palette[e][c]);
            if (d < nearest) {
                nearest = d;
                Ataken[i] = e;
            }
        }
        error += nearest;
        Aindices |= static_cast<uint32_t>(Ataken[i]) << (2 * Aset.places[i]);
    }
    return error;
}

// The end colours that fit the palette places the pixels took best by least squares; false
// when the places leave them undetermined.
bool refitEnds(const TBlockColours& Aset, const int32_t Ataken[16], float Aends[2][3]) {
    float aa = 0, ab = 0, bb = 0, xa[3] = {}, xb[3] = {};
    for (int32_t i = 0; i < Aset.n; ++i) {
        const float a = SHARE[Ataken[i]], b = 1 - a;
        aa += a * a;
        ab += a * b;
        bb += b * b;
        for (int32_t c = 0; c < 3; ++c) {
            xa[c] += a * Aset.colours[i][c];
            xb[c] += b * Aset.colours[i][c];
        }
    }
    const float determinant = aa * bb - ab * ab;
    if (std::abs(determinant) < 1e-6f)
        return false;
    for (int32_t c = 0; c < 3; ++c) {
        Aends[0][c] = std::clamp((bb * xa[c] - ab * xb[c]) / determinant, 0.0f, 255.0f);
        Aends[1][c] = std::clamp((aa * xb[c] - ab * xa[c]) / determinant, 0.0f, 255.0f);
    }
    return true;
}

// The colour half of a block in four-colour mode: the end colours spanned along the
// principal axis of the block's colours, then refitted twice by least squares to the
// palette places the pixels took, the best of the three kept.
void encodeColours(const TPixelBlock& Ablock, uint8_t* Aout) {
    TBlockColours set;
    for (int32_t i = 0; i < 16; ++i)
        if (Ablock.mask >> i & 1) {
            for (int32_t c = 0; c < 3; ++c)
                set.colours[set.n][c] = Ablock.rgba[i][c];
            set.places[set.n++] = i;
        }
    float ends[2][3];
    principalEnds(set, ends);
    float bestError = std::numeric_limits<float>::max();
    uint16_t best[2] = {};
    uint32_t bestIndices = 0;
    for (int32_t round = 0; round < 3; ++round) {
        const uint16_t quantized[2] = {to565(ends[0]), to565(ends[1])};
        int32_t taken[16];
        uint32_t indices = 0;
        const float error = fitPalette(set, quantized, taken, indices);
        if (error < bestError) {
            bestError = error;
            best[0] = quantized[0];
            best[1] = quantized[1];
            bestIndices = indices;
        }
        if (quantized[0] == quantized[1] || error == 0 || !refitEnds(set, taken, ends))
            break;
    }
    // Four-colour mode needs the first end colour the greater; swapping them swaps the
    // palette entries 0 with 1 and 2 with 3, which is flipping the low bit of every index.
    if (best[0] < best[1]) {
        std::swap(best[0], best[1]);
        bestIndices ^= 0x55555555u;
    }
    std::memcpy(Aout, &best[0], 2);
    std::memcpy(Aout + 2, &best[1], 2);
    std::memcpy(Aout + 4, &bestIndices, 4);
}

// The alpha half of a DXT5 block: the block's extreme values as ends with six steps between.
void encodeAlpha(const TPixelBlock& Ablock, uint8_t* Aout) {
    int32_t low = 255, high = 0;
    for (int32_t i = 0; i < 16; ++i)
        if (Ablock.mask >> i & 1) {
            low = std::min<int32_t>(low, Ablock.rgba[i][3]);
            high = std::max<int32_t>(high, Ablock.rgba[i][3]);
        }
    // With the ends equal the decoder's six-value mode still gives the first at index 0.
    int32_t palette[8] = {high, low};
    for (int32_t k = 2; k < 8; ++k)
        palette[k] = ((8 - k) * high + (k - 1) * low) / 7;
    uint64_t indices = 0;
    if (high > low)
        for (int32_t i = 0; i < 16; ++i) {
            if (!(Ablock.mask >> i & 1))
                continue;
            int32_t nearest = 0;
            for (int32_t k = 1; k < 8; ++k)
                if (std::abs(palette[k] - Ablock.rgba[i][3]) < std::abs(palette[nearest] - Ablock.rgba[i][3]))
                    nearest = k;
            indices |= static_cast<uint64_t>(nearest) << (3 * i);
        }
    Aout[0] = static_cast<uint8_t>(high);
    Aout[1] = static_cast<uint8_t>(low);
    for (int32_t b = 0; b < 6; ++b)
        Aout[2 + b] = static_cast<uint8_t>(indices >> (8 * b));
}

void encodeBlock(const TPixelBlock& Ablock, uint8_t* Aout, int32_t Aflags) {
    const bool dxt1 = (Aflags & squish::kDxt1) != 0;
    bool transparent = false;
    for (int32_t i = 0; i < 16; ++i)
        transparent = transparent || ((Ablock.mask >> i & 1) && Ablock.rgba[i][3] < 128);
    // DXT1 keeps transparent pixels only in three-colour mode, which squish's fits know.
    if ((Aflags & DXT_FIT_FAST) == 0 || (dxt1 && transparent)) {
        squish::CompressMasked(
            &Ablock.rgba[0][0], Ablock.mask, Aout,
            (Aflags & DXT_FIT_FAST) != 0 ? (Aflags & ~DXT_FIT_FAST) | squish::kColourClusterFit : Aflags);
        return;
    }
    if (!dxt1)
        encodeAlpha(Ablock, Aout);
    encodeColours(Ablock, dxt1 ? Aout : Aout + 8);
}

// Compresses one level, rows of blocks spread over the processor's cores.
void compressLevel(const TRgbaPicture& Alevel, uint8_t* Aout, int32_t Aflags) {
    const int32_t columns = (Alevel.width + 3) / 4;
    const size_t bytes = (Aflags & squish::kDxt1) != 0 ? 8 : 16;
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, (Alevel.height + 3) / 4),
                      [&](const tbb::blocked_range<int32_t>& Arows) {
                          for (int32_t row = Arows.begin(); row != Arows.end(); ++row)
                              for (int32_t column = 0; column < columns; ++column)
                                  encodeBlock(takeBlock(Alevel, 4 * column, 4 * row),
                                              Aout + (static_cast<size_t>(row) * columns + column) * bytes,
                                              Aflags);
                      });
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
