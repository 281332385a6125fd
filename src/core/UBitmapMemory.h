#pragma once

#include <cstdint>
#include <vector>

#include "core/ClassRegistry.h"

namespace vx {

// A raster picture held in memory: one contiguous block of pixel rows without padding,
// described by three marks. Byte order 1 stores blue, green, red (then alpha), byte order
// 0 red, green, blue (then alpha); with 4 bytes per pixel the fourth is alpha; a flipped
// bitmap stores its rows bottom-up. Setting a mark alone never touches the pixels;
// setTargetFormat rearranges them. A new bitmap has byte order 1, 4 bytes per pixel, rows
// top-down and no pixels.
class TBitmapMemory : public TObject {
    VX_CLASS(TBitmapMemory)
public:
    TBitmapMemory() = default;

    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    // Bytes per pixel (3 or 4).
    int32_t getBpp() const { return m_bpp; }
    int32_t getByteOrder() const { return m_byteorder; }
    bool getFlip() const { return m_flip; }
    // Bytes of one pixel row.
    int32_t getLineSize() const { return m_bpp * m_width; }
    // The pixel rows, height × line size bytes; null without pixels.
    uint8_t* getData() { return m_data.empty() ? nullptr : m_data.data(); }
    const uint8_t* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    bool hasData() const { return !m_data.empty(); }

    void setBpp(int32_t Abpp) { m_bpp = Abpp; }
    void setByteOrder(int32_t Abyteorder) { m_byteorder = Abyteorder; }
    // Gives the bitmap height × line size bytes of pixel memory, keeping its bytes as far
    // as they reach; new bytes are 0. A negative size counts as 0.
    void setSize(int32_t Awidth, int32_t Aheight);
    // Rearranges the pixels into the given byte order and row order and takes those marks.
    void setTargetFormat(int32_t Abyteorder, bool Aflip);
    // No pixels and size 0; the marks stay.
    void reset();

private:
    // Swaps red and blue when Abyteorder differs from the mark and reverses the rows when
    // Aflip does; the marks stay. Both steps undo themselves, so the same call converts
    // into the marks' format and out of it.
    void convertTo(int32_t Abyteorder, bool Aflip);

    std::vector<uint8_t> m_data;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bpp = 4;
    int32_t m_byteorder = 1;
    bool m_flip = false;
};

} // namespace vx
