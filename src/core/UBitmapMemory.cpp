#include "core/UBitmapMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vx {

VX_REGISTER_CLASS(TBitmapMemory, TObject)

void TBitmapMemory::setSize(int32_t Awidth, int32_t Aheight) {
    m_width = std::max(Awidth, 0);
    m_height = std::max(Aheight, 0);
    m_data.resize(static_cast<size_t>(m_height) * static_cast<size_t>(std::max(getLineSize(), 0)));
}

void TBitmapMemory::setTargetFormat(int32_t Abyteorder, bool Aflip) {
    convertTo(Abyteorder, Aflip);
    m_byteorder = Abyteorder;
    m_flip = Aflip;
}

void TBitmapMemory::reset() {
    m_data = {};
    m_width = 0;
    m_height = 0;
}

void TBitmapMemory::convertTo(int32_t Abyteorder, bool Aflip) {
    if (!hasData())
        return;
    const size_t line = static_cast<size_t>(getLineSize());
    if (Abyteorder != m_byteorder && m_bpp == 4) {
        // Whole pixels as words, which the compiler turns into vector code.
        uint8_t* data = m_data.data();
        const size_t size = m_data.size();
        for (size_t i = 0; i < size; i += 4) {
            uint32_t pixel;
            std::memcpy(&pixel, data + i, 4);
            pixel = (pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16);
            std::memcpy(data + i, &pixel, 4);
        }
    } else if (Abyteorder != m_byteorder && m_bpp >= 3) {
        for (size_t i = 0; i + 2 < m_data.size(); i += static_cast<size_t>(m_bpp))
            std::swap(m_data[i], m_data[i + 2]);
    }
    if (Aflip != m_flip)
        for (size_t top = 0, bottom = static_cast<size_t>(m_height) - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(m_data.begin() + static_cast<std::ptrdiff_t>(top * line),
                             m_data.begin() + static_cast<std::ptrdiff_t>((top + 1) * line),
                             m_data.begin() + static_cast<std::ptrdiff_t>(bottom * line));
}

} // namespace vx
