#include "core/UBitmapBMP.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"

namespace vx {

VX_REGISTER_CLASS(TBitmapBMP, TBitmapMemorySave)

namespace {

constexpr int32_t HEADER_SIZE = sizeof(TBitmapFileHeader) + sizeof(TBitmapInfoHeader);

int64_t paddedLine(int64_t Awidth, int32_t Abpp) {
    const int64_t line = Awidth * Abpp;
    return Abpp == 3 ? (line + 3) & ~int64_t{3} : line;
}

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

} // namespace

int32_t TBitmapBMP::getLineSize(int32_t Abpp) const {
    return static_cast<int32_t>(paddedLine(getWidth(), Abpp));
}

int32_t TBitmapBMP::load(const std::string& Afilename, bool Aforce32bit) {
    const TFileCloser file{fileOpenRetry(Afilename)};
    if (file.handle < 0)
        return 11;
    const int64_t fileSize = fileHandleSize(file.handle);
    TBitmapFileHeader fileHeader;
    TBitmapInfoHeader info;
    if (fileSize < HEADER_SIZE + 1 || !readAt(file.handle, 0, &fileHeader, sizeof fileHeader) ||
        !readAt(file.handle, sizeof fileHeader, &info, sizeof info))
        return 13;
    if (info.biCompression != 0 || info.biWidth < 0 || info.biHeight < 0) {
        reset();
        return 13;
    }
    m_flip = true;
    m_bpp = info.biBitCount / 8;
    // The pixel block is checked against the file before any memory is taken for it, in
    // 64 bits, so that a damaged header cannot ask for more than the file holds.
    const int64_t line = paddedLine(info.biWidth, m_bpp);
    if ((info.biBitCount != 24 && info.biBitCount != 32) || line > INT32_MAX) {
        reset();
        return 13;
    }
    const int64_t need = int64_t{info.biHeight} * line;
    if (fileSize - int64_t{fileHeader.bfOffBits} < need) {
        reset();
        return 13;
    }
    try {
        setSize(info.biWidth, info.biHeight);
    } catch (const std::bad_alloc&) {
        reset();
        return 13;
    }
    if (need > 0 && !readAt(file.handle, fileHeader.bfOffBits, getData(), static_cast<size_t>(need))) {
        reset();
        return 13;
    }
    if (m_bpp == 3 && Aforce32bit) {
        try {
            convert24To32(1, true);
        } catch (const std::bad_alloc&) {
            reset();
            return 13;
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
    const int64_t line = paddedLine(width, Abpp);
    TDataStreamFile stream(Afilename, 2, 0);
    if (stream.error() != 0)
        return stream.error();
    TBitmapFileHeader fileHeader;
    zeroBitmapFileHeader(fileHeader);
    fileHeader.bfType = 19778; // "BM"
    fileHeader.bfSize = static_cast<uint32_t>(HEADER_SIZE + height * line);
    fileHeader.bfOffBits = HEADER_SIZE;
    TBitmapInfoHeader info;
    zeroBitmapInfoHeader(info);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<uint16_t>(Abpp * 8);
    info.biSizeImage = static_cast<uint32_t>(height * line);
    stream.writeBuffer(sizeof fileHeader, &fileHeader);
    stream.writeBuffer(sizeof info, &info);
    const bool swap = AtargetByteOrder != m_byteorder;
    const bool same = !swap && Abpp == m_bpp;
    std::vector<uint8_t> row(static_cast<size_t>(line));
    for (int32_t i = 0; i < height && stream.error() == 0; ++i) {
        const uint8_t* source = getDataLine(AtargetFlip == m_flip ? i : height - 1 - i);
        if (same) {
            std::memcpy(row.data(), source, static_cast<size_t>(width) * Abpp);
        } else {
            getDataLine(AtargetFlip == m_flip ? i : height - 1 - i, row.data(), Abpp);
            if (swap)
                for (int32_t x = 0; x < width; ++x)
                    std::swap(row[x * Abpp], row[x * Abpp + 2]);
        }
        stream.writeBuffer(static_cast<int32_t>(line), row.data());
    }
    stream.close();
    return stream.error();
}

} // namespace vx
