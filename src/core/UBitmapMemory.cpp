/*
 * Keeps a raster in one block from the C allocator, owned or borrowed, and moves pixels between
 * row orders, byte orders and pixel sizes. The ownership flag decides whether release frees the
 * block, and every change of buffer has to keep it, the owned byte count and the dimensions in
 * step. Copying functions size the buffer first, fill it in the source's format and leave the
 * rearranging to convertTo. Row sizes come from getLineSize, which a derived format may pad, so
 * the bytes per pixel must be right before a buffer is sized. writeRows sends the rows to a stream
 * in a requested format without changing the bitmap.
 */
#include "core/UBitmapMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/UDataStream.h"
#include "core/UUtils.h"

namespace vx {

VX_REGISTER_CLASS(TBitmapMemory, TBitmapAbstract)
VX_REGISTER_ABSTRACT_CLASS(TBitmapMemorySave, TBitmapMemory)

void TBitmapBufferFree::operator()(uint8_t* Adata) const {
    // Must match the allocator: blocks come from calloc or realloc, and release frees them the
    // same way, so memory from new[] must not be wrapped in a TBitmapBuffer.
    std::free(Adata);
}

TBitmapBuffer allocBitmapBuffer(size_t Asize) {
    // calloc: large blocks come as fresh zero pages from the system, so clearing is free;
    // they are filled page by page, which huge pages make a few hundred faults.
    auto* data = static_cast<uint8_t*>(std::calloc(Asize > 0 ? Asize : 1, 1));
    // Null can only mean that memory ran out: a size of 0 was raised to 1 byte because calloc may
    // return null for an empty request.
    if (!data)
        throw std::bad_alloc();
    adviseHugePages(data, Asize);
    return TBitmapBuffer(data);
}

TBitmapMemory::~TBitmapMemory() {
    release();
}

TBitmapMemory::TBitmapMemory(TBitmapMemory&& Aother) noexcept
    : TBitmapAbstract(Aother), m_data(std::exchange(Aother.m_data, nullptr)), m_width(Aother.m_width),
      m_height(Aother.m_height), m_own(Aother.m_own), m_size(std::exchange(Aother.m_size, 0)) {
    // The block is already gone from Aother, so this frees nothing; it zeroes the size and makes
    // Aother owning again, even if what it gave away was borrowed.
    Aother.reset();
}

TBitmapMemory& TBitmapMemory::operator=(TBitmapMemory&& Aother) noexcept {
    // Without this check a self-move would free the pixels and then take a null pointer back.
    if (this != &Aother) {
        release();
        TBitmapAbstract::operator=(Aother);
        m_data = std::exchange(Aother.m_data, nullptr);
        m_width = Aother.m_width;
        m_height = Aother.m_height;
        m_own = Aother.m_own;
        m_size = std::exchange(Aother.m_size, 0);
        Aother.reset();
    }
    return *this;
}

// Frees the block only when owned and leaves the bitmap owning nothing. Width and height stay, so
// callers set or clear them themselves.
void TBitmapMemory::release() {
    if (m_own)
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_own = true;
}

void TBitmapMemory::setSize(int32_t Awidth, int32_t Aheight) {
    m_width = Awidth > 0 ? Awidth : 0;
    m_height = Aheight > 0 ? Aheight : 0;
    // Needs the new m_width, so the dimensions are stored first.
    const int64_t line = getLineSize();
    const size_t size = line > 0 ? static_cast<size_t>(m_height) * static_cast<size_t>(line) : 0;
    if (size == 0) {
        release();
        return;
    }
    // A borrowed block cannot be resized, so it is dropped untouched and replaced by a cleared
    // one; its pixels are not carried over.
    if (!m_own || !m_data) {
        release();
        m_data = allocBitmapBuffer(size).release();
    } else if (size != m_size) {
        // Bytes keep their place in the block, not their pixel position: a new height keeps the
        // rows, a new line size shifts where they begin. The result goes into a local first, since
        // a null stored in m_data would lose the old block.
        auto* data = static_cast<uint8_t*>(std::realloc(m_data, size));
        if (!data)
            throw std::bad_alloc();
        adviseHugePages(data, size);
        // realloc leaves added bytes undefined. Growing 3 × 2 pixels of 3 bytes to 3 × 3 clears 9
        // bytes from offset 18.
        if (size > m_size)
            std::memset(data + m_size, 0, size - m_size);
        m_data = data;
    }
    m_size = size;
}

void TBitmapMemory::reset() {
    release();
    m_width = 0;
    m_height = 0;
}

// Passes each pixel through a 4-byte word, so both pixel sizes may be at most 4. From 3 to 4 bytes
// the fourth comes out as the word's initial 0, not as opaque alpha; from 4 to 3 it is dropped.
void TBitmapMemory::getDataLine(int32_t Aline, uint8_t* Abuffer, int32_t Abufferbpp) const {
    const uint8_t* line = getDataLine(Aline);
    uint32_t word = 0; // not cleared between pixels: only its low m_bpp bytes change
    for (int32_t x = 0; x < m_width; ++x) {
        std::memcpy(&word, line + static_cast<size_t>(x) * m_bpp, static_cast<size_t>(m_bpp));
        std::memcpy(Abuffer + static_cast<size_t>(x) * Abufferbpp, &word, static_cast<size_t>(Abufferbpp));
    }
}

void TBitmapMemory::assign(const TBitmapInterface& Abitmap) {
    // Takes over the marks first: setDataCopy needs the bytes per pixel to size the buffer, and
    // with equal marks it has nothing to rearrange.
    TBitmapAbstract::assign(Abitmap);
    if (const auto* other = dynamic_cast<const TBitmapMemory*>(&Abitmap)) {
        if (other->hasData())
            setDataCopy(other->getData(), other->getWidth(), other->getHeight(), other->getByteOrder(),
                        other->getFlip());
        else
            reset();
    }
}

TBitmapBuffer TBitmapMemory::ownData() {
    TBitmapBuffer data(m_own ? m_data : nullptr);
    m_data = nullptr;
    m_size = 0;
    m_own = true;
    return data;
}

void TBitmapMemory::assignData(TBitmapBuffer Adata, int32_t Awidth, int32_t Aheight, int32_t AsourceByteOrder,
                               bool AsourceFlip) {
    // The borrowing form frees the old block and stores the new one with its marks; only the
    // ownership is added afterwards.
    assignData(Adata.get(), Awidth, Aheight, AsourceByteOrder, AsourceFlip);
    m_own = m_data != nullptr;
    // Computed from the dimensions and bytes per pixel, not from the buffer, which must really
    // hold that many bytes.
    m_size = getDataSize();
    Adata.release();
}

void TBitmapMemory::assignData(uint8_t* Adata, int32_t Awidth, int32_t Aheight, int32_t AsourceByteOrder,
                               bool AsourceFlip) {
    // Frees an owned block before Adata is stored, so Adata must not point into it.
    release();
    m_data = Adata;
    m_own = false;
    m_width = Awidth;
    m_height = Aheight;
    m_byteorder = AsourceByteOrder;
    m_flip = AsourceFlip;
}

void TBitmapMemory::setDataCopy(const uint8_t* Adata, int32_t Awidth, int32_t Aheight,
                                int32_t AsourceByteOrder, bool AsourceFlip) {
    if (!m_own)
        release();
    setSize(Awidth, Aheight);
    if (!m_data)
        return;
    std::memcpy(m_data, Adata, getDataSize());
    convertTo(AsourceByteOrder, AsourceFlip);
}

void TBitmapMemory::setDataCopy24(const uint8_t* Adata, int32_t Awidth, int32_t Aheight,
                                  int32_t AsourceByteOrder, bool AsourceFlip, bool Aaligned) {
    if (!m_own)
        release();
    setSize(Awidth, Aheight);
    if (!m_data)
        return;
    if (m_bpp == 3) {
        // Here the source rows must have this bitmap's own line size; Aaligned matters only when
        // widening.
        std::memcpy(m_data, Adata, getDataSize());
    } else if (m_bpp == 4) {
        size_t stride = static_cast<size_t>(m_width) * 3;
        if (Aaligned)
            stride = (stride + 3) & ~size_t{3};
        for (int32_t y = 0; y < m_height; ++y) {
            const uint8_t* source = Adata + y * stride;
            uint8_t* target = getDataLine(y);
            for (int32_t x = 0; x < m_width; ++x, source += 3, target += 4) {
                std::memcpy(target, source, 3);
                target[3] = 255;
            }
        }
    }
    convertTo(AsourceByteOrder, AsourceFlip);
}

void TBitmapMemory::changeBpp(int32_t Abpp) {
    if (!m_data) {
        m_bpp = Abpp;
        return;
    }
    // Rows at the new width in bytes (padded where the format pads them).
    const size_t line = static_cast<size_t>(getLineSize(Abpp));
    // Allocated before anything changes, so a failed allocation leaves pixels and marks as they
    // were.
    TBitmapBuffer data = allocBitmapBuffer(static_cast<size_t>(m_height) * line);
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* source = getDataLine(y);
        uint8_t* target = data.get() + y * line;
        for (int32_t x = 0; x < m_width; ++x, source += m_bpp, target += Abpp) {
            std::memcpy(target, source, 3);
            if (Abpp == 4)
                target[3] = 255;
        }
    }
    // Has to sit between the loop, which steps through the old pixels by m_bpp, and assignData,
    // which works out the owned size from it.
    m_bpp = Abpp;
    assignData(std::move(data), m_width, m_height, m_byteorder, m_flip);
}

void TBitmapMemory::convert24To32(int32_t AsourceByteOrder, bool AsourceFlip) {
    // Keeps row order and the order of the colour bytes, so the source format still describes the
    // pixels for convertTo.
    changeBpp(4);
    convertTo(AsourceByteOrder, AsourceFlip);
}

void TBitmapMemory::convert32To24(int32_t AsourceByteOrder, bool AsourceFlip) {
    changeBpp(3);
    convertTo(AsourceByteOrder, AsourceFlip);
}

// Bits 8-15 land in the middle either way and bits 24-31 are ignored: 0x112233 gives 11 22 33 with
// the high byte first, else 33 22 11.
void setColorBytes(uint8_t* Abuffer, uint32_t Acolor, bool AhighFirst) {
    const uint8_t high = static_cast<uint8_t>(Acolor >> 16);
    const uint8_t low = static_cast<uint8_t>(Acolor);
    Abuffer[0] = AhighFirst ? high : low;
    Abuffer[1] = static_cast<uint8_t>(Acolor >> 8);
    Abuffer[2] = AhighFirst ? low : high;
}

void TBitmapMemorySave::writeRows(TDataStreamInterface& Astream, bool AswapRedBlue, bool AtargetFlip,
                                  int32_t Abpp, int64_t AlineSize) const {
    const int32_t width = getWidth();
    // The height can outlive the pixels, as after ownData; no rows are written then.
    const int32_t height = hasData() ? getHeight() : 0;
    const bool same = !AswapRedBlue && Abpp == m_bpp;
    // Starts zeroed and is reused for every row. Only the first width × Abpp bytes are
    // overwritten, so the padding stays 0; AlineSize must be at least that long.
    std::vector<uint8_t> row(static_cast<size_t>(AlineSize));
    for (int32_t i = 0; i < height && Astream.error() == 0; ++i) {
        const int32_t line = AtargetFlip == m_flip ? i : height - 1 - i;
        if (same) {
            std::memcpy(row.data(), getDataLine(line), static_cast<size_t>(width) * Abpp);
        } else {
            getDataLine(line, row.data(), Abpp);
            if (AswapRedBlue)
                for (size_t at = 0; at < static_cast<size_t>(width) * Abpp; at += Abpp)
                    std::swap(row[at], row[at + 2]);
        }
        Astream.writeBuffer(static_cast<int32_t>(AlineSize), row.data());
    }
}

} // namespace vx
