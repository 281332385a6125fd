#include "core/UBitmapBMP.h"

#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UResultCodes.h"

namespace vx {

VX_REGISTER_CLASS(TBitmapBMP, TBitmapMemorySave)

namespace {

bool readAt(TFileHandle Ahandle, int64_t Aposition, void* Abuffer, size_t Asize) {
    auto* out = static_cast<uint8_t*>(Abuffer);
    while (Asize > 0) {
        const ssize_t n = ::pread(Ahandle, out, Asize, Aposition);
        if (n <= 0)
            return false;
        out += n;
        Asize -= static_cast<size_t>(n);
        Aposition += n;
    }
    return true;
}

// Closes the handle on every way out of load.
struct TFileCloser {
    TFileHandle handle;
    ~TFileCloser() { fileClose(handle); }
};

constexpr uint16_t BMP_SIGNATURE = 0x4D42; // "BM"
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// A channel's mask is one run of set bits within the pixel.
bool contiguousMask(uint32_t Amask, int32_t AbitCount) {
    if (Amask == 0)
        return false;
    const uint32_t run = Amask >> std::countr_zero(Amask);
    return (run & (run + 1)) == 0 && (AbitCount == 32 || Amask >> AbitCount == 0);
}

using TPalette = std::vector<std::array<uint8_t, 4>>;

// Reads and checks the headers, and the palette of a picture with one; false for anything
// the row reader cannot decode, and for a file too short for the rows its headers promise.
bool readLayout(TFileHandle Ahandle, TBitmapBMPLayout& Alayout, TPalette& Apalette) {
    TBitmapFileHeader fileHeader;
    TBitmapInfoHeader info;
    if (!readAt(Ahandle, 0, &fileHeader, sizeof fileHeader) ||
        !readAt(Ahandle, sizeof fileHeader, &info, sizeof info) || fileHeader.bfType != BMP_SIGNATURE)
        return false;
    const uint32_t size = info.biSize;
    const bool fields = info.biCompression == BI_BITFIELDS;
    if ((size != 40 && size != 52 && size != 56 && size != 108 && size != 124) ||
        (info.biCompression != BI_RGB && !fields) || info.biWidth <= 0 || info.biHeight == 0 ||
        info.biHeight == INT32_MIN)
        return false;
    const int32_t bits = info.biBitCount;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (bits != 16 && bits != 32 && ((bits != 24 && !indexed) || fields))
        return false;
    TBitmapBMPLayout layout;
    layout.bitFields = fields;
    layout.width = info.biWidth;
    layout.height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    layout.topDown = info.biHeight < 0;
    layout.bitCount = bits;
    // Longer headers hold the masks right after the first 40 bytes (the 52-byte one without
    // alpha); a 40-byte header with bit fields is followed by three of them.
    int64_t headersEnd = int64_t{sizeof fileHeader} + size;
    if (fields) {
        const size_t count = size == 40 || size == 52 ? 3 : 4;
        if (!readAt(Ahandle, sizeof fileHeader + sizeof info, layout.masks, count * sizeof(uint32_t)))
            return false;
        if (size == 40)
            headersEnd += 3 * sizeof(uint32_t);
        uint32_t seen = 0;
        for (size_t c = 0; c < count; ++c) {
            const uint32_t mask = layout.masks[c];
            if (c == 3 && mask == 0)
                continue; // no alpha
            if (!contiguousMask(mask, bits) || (seen & mask) != 0)
                return false;
            seen |= mask;
        }
    } else if (indexed) {
        // The palette follows the headers: blue, green, red and an unused byte per colour,
        // as many as the header says, else one for every index. Its colours are opaque.
        const uint32_t count = info.biClrUsed != 0 ? info.biClrUsed : 1u << bits;
        if (count > 1u << bits)
            return false;
        std::vector<uint8_t> entries(size_t{count} * 4);
        if (!readAt(Ahandle, headersEnd, entries.data(), entries.size()))
            return false;
        headersEnd += static_cast<int64_t>(entries.size());
        Apalette.assign(size_t{1} << bits, {0, 0, 0, 255});
        for (uint32_t i = 0; i < count; ++i)
            Apalette[i] = {entries[4 * i], entries[4 * i + 1], entries[4 * i + 2], 255};
    } else if (bits == 16) {
        layout.masks[0] = 0x7C00;
        layout.masks[1] = 0x03E0;
        layout.masks[2] = 0x001F;
    } else {
        // Blue, green, red; a plain 32-bit pixel leaves its fourth byte unused.
        layout.masks[0] = 0xFF0000;
        layout.masks[1] = 0x00FF00;
        layout.masks[2] = 0x0000FF;
    }
    // Every row must be in the file, compared by division so that no product overflows.
    layout.offset = fileHeader.bfOffBits;
    layout.lineSize = (int64_t{layout.width} * bits + 31) / 32 * 4;
    const int64_t available = fileHandleSize(Ahandle) - layout.offset;
    if (layout.offset < headersEnd || available < 0 || layout.height > available / layout.lineSize)
        return false;
    Alayout = layout;
    return true;
}

} // namespace

TBitmapBMPRows::~TBitmapBMPRows() {
    fileClose(m_handle);
}

bool TBitmapBMPRows::open(const std::string& Afilename) {
    fileClose(m_handle);
    m_layout = {};
    TFileCloser file{fileOpenRetry(Afilename)};
    TBitmapBMPLayout layout;
    TPalette palette;
    if (file.handle <= 0 || !readLayout(file.handle, layout, palette))
        return false;
    m_layout = layout;
    m_palette = std::move(palette);
    for (int32_t c = 0; c < 4; ++c) {
        const uint32_t mask = layout.masks[c];
        const int32_t shift = mask == 0 ? 0 : std::countr_zero(mask);
        m_channels[c] = {mask, shift, mask >> shift};
    }
    std::swap(m_handle, file.handle);
    return true;
}

bool TBitmapBMPRows::read(int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout) const {
    if (m_handle <= 0 || Ax < 0 || Ay < 0 || Aw <= 0 || Ah <= 0 || Ax + int64_t{Aw} > m_layout.width ||
        Ay + int64_t{Ah} > m_layout.height)
        return false;
    const int32_t bits = m_layout.bitCount;
    const int32_t bytes = bits / 8;
    // The stored bytes that hold the window's pixels, from the byte of its first one.
    const int64_t first = int64_t{Ax} * bits / 8;
    std::vector<uint8_t> stored(static_cast<size_t>((int64_t{Ax + Aw} * bits + 7) / 8 - first));
    // A channel's value scaled to 0..255, rounded; a missing alpha is opaque.
    const auto scaled = [this](uint32_t Apixel, int32_t Achannel) -> uint8_t {
        const TChannel& c = m_channels[Achannel];
        if (c.max == 0)
            return 255;
        const uint64_t value = (Apixel & c.mask) >> c.shift;
        return static_cast<uint8_t>((value * 255 + c.max / 2) / c.max);
    };
    for (int32_t y = 0; y < Ah; ++y) {
        const int64_t row = m_layout.topDown ? Ay + y : m_layout.height - 1 - (Ay + int64_t{y});
        if (!readAt(m_handle, m_layout.offset + row * m_layout.lineSize + first, stored.data(),
                    stored.size()))
            return false;
        const uint8_t* source = stored.data();
        uint8_t* target = Aout + static_cast<size_t>(y) * Aw * 4;
        if (!m_palette.empty()) {
            // Indices fill each byte from its highest bits down.
            for (int64_t bit = int64_t{Ax} * bits - first * 8, end = bit + int64_t{Aw} * bits; bit < end;
                 bit += bits, target += 4) {
                const uint32_t index = stored[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                std::memcpy(target, m_palette[index].data(), 4);
            }
            continue;
        }
        for (int32_t x = 0; x < Aw; ++x, source += bytes, target += 4) {
            uint32_t pixel = 0;
            for (int32_t b = 0; b < bytes; ++b)
                pixel |= uint32_t{source[b]} << (8 * b);
            target[0] = scaled(pixel, 2);
            target[1] = scaled(pixel, 1);
            target[2] = scaled(pixel, 0);
            target[3] = scaled(pixel, 3);
        }
    }
    return true;
}

int32_t TBitmapBMP::getLineSize(int32_t Abpp) const {
    return static_cast<int32_t>(bmpLineSize(getWidth(), Abpp));
}

int32_t TBitmapBMP::load(const std::string& Afilename, bool Aforce32bit) {
    const TFileCloser file{fileOpenRetry(Afilename)};
    if (file.handle < 0)
        return RESULT_CANNOT_OPEN;
    const int64_t fileSize = fileHandleSize(file.handle);
    TBitmapFileHeader fileHeader;
    TBitmapInfoHeader info;
    if (fileSize < BMP_HEADER_SIZE + 1 || !readAt(file.handle, 0, &fileHeader, sizeof fileHeader) ||
        !readAt(file.handle, sizeof fileHeader, &info, sizeof info))
        return RESULT_BAD_FORM;
    if (info.biCompression != 0 || info.biWidth < 0 || info.biHeight < 0) {
        reset();
        return RESULT_BAD_FORM;
    }
    m_flip = true;
    m_bpp = info.biBitCount / 8;
    // The pixel block is checked against the file before any memory is taken for it, in
    // 64 bits, so that a damaged header cannot ask for more than the file holds.
    const int64_t line = bmpLineSize(info.biWidth, m_bpp);
    if ((info.biBitCount != 24 && info.biBitCount != 32) || line > INT32_MAX) {
        reset();
        return RESULT_BAD_FORM;
    }
    const int64_t need = int64_t{info.biHeight} * line;
    if (fileSize - int64_t{fileHeader.bfOffBits} < need) {
        reset();
        return RESULT_BAD_FORM;
    }
    try {
        setSize(info.biWidth, info.biHeight);
    } catch (const std::bad_alloc&) {
        reset();
        return RESULT_BAD_FORM;
    }
    if (need > 0 && !readAt(file.handle, fileHeader.bfOffBits, getData(), static_cast<size_t>(need))) {
        reset();
        return RESULT_BAD_FORM;
    }
    if (m_bpp == 3 && Aforce32bit) {
        try {
            convert24To32(1, true);
        } catch (const std::bad_alloc&) {
            reset();
            return RESULT_BAD_FORM;
        }
    } else {
        convertTo(1, true);
    }
    return 0;
}

int32_t TBitmapBMP::save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip,
                         int32_t Abpp) {
    const int32_t width = getWidth();
    const int32_t height = hasData() ? getHeight() : 0;
    const int64_t line = bmpLineSize(width, Abpp);
    TDataStreamFile stream(Afilename, 2, 0);
    if (stream.error() != 0)
        return stream.error();
    writeBMPHeaders(stream, width, height, Abpp);
    writeRows(stream, AtargetByteOrder != m_byteorder, AtargetFlip, Abpp, line);
    stream.close();
    return stream.error();
}

int64_t bmpLineSize(int64_t Awidth, int32_t Abpp) {
    const int64_t line = Awidth * Abpp;
    return Abpp == 3 ? (line + 3) & ~int64_t{3} : line;
}

void writeBMPHeaders(TDataStreamInterface& Astream, int32_t Awidth, int32_t Aheight, int32_t Abpp) {
    const int64_t image = Aheight * bmpLineSize(Awidth, Abpp);
    TBitmapFileHeader fileHeader;
    zeroBitmapFileHeader(fileHeader);
    fileHeader.bfType = 19778; // "BM"
    fileHeader.bfSize = static_cast<uint32_t>(BMP_HEADER_SIZE + image);
    fileHeader.bfOffBits = BMP_HEADER_SIZE;
    TBitmapInfoHeader info;
    zeroBitmapInfoHeader(info);
    info.biSize = sizeof info;
    info.biWidth = Awidth;
    info.biHeight = Aheight;
    info.biPlanes = 1;
    info.biBitCount = static_cast<uint16_t>(Abpp * 8);
    info.biSizeImage = static_cast<uint32_t>(image);
    Astream.writeBuffer(sizeof fileHeader, &fileHeader);
    Astream.writeBuffer(sizeof info, &info);
}

} // namespace vx
