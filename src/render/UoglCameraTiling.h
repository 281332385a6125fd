#pragma once

#include <algorithm>
#include <cstdint>

#include "core/UUtils2d.h"

namespace vx {

// The grid of a picture rendered tile by tile, and the tile a camera renders. Rows are
// counted from the top of the picture, stored from the bottom as the views count them.
class ToglCameraTiling {
public:
    void setSlices(int32_t AslicesX, int32_t AslicesY) {
        m_slicesX = std::max(AslicesX, 1);
        m_slicesY = std::max(AslicesY, 1);
    }
    // Call after setSlices.
    void setTile(int32_t AtileX, int32_t AtileY) {
        m_tileX = AtileX;
        m_tileY = m_slicesY - AtileY - 1;
    }
    int32_t getSlicesX() const { return m_slicesX; }
    int32_t getSlicesY() const { return m_slicesY; }
    int32_t getTileX() const { return m_tileX; }
    // The stored row, 0 at the bottom.
    int32_t getTileY() const { return m_tileY; }
    // The part of the rectangle Amin..Amax that the tile covers.
    void getTileWindow(const TFloat2d& Amin, const TFloat2d& Amax, TFloat2d& min, TFloat2d& max) const {
        const double w = Amax.x - Amin.x;
        const double h = Amax.y - Amin.y;
        min.init(Amin.x + w * m_tileX / m_slicesX, Amin.y + h * m_tileY / m_slicesY);
        max.init(Amin.x + w * (m_tileX + 1) / m_slicesX, Amin.y + h * (m_tileY + 1) / m_slicesY);
    }
    void assignTiling(const ToglCameraTiling& Asource) {
        setSlices(Asource.m_slicesX, Asource.m_slicesY);
        m_tileX = Asource.m_tileX;
        m_tileY = Asource.m_tileY;
    }

private:
    int32_t m_slicesX = 1;
    int32_t m_slicesY = 1;
    int32_t m_tileX = 0;
    int32_t m_tileY = 0;
};

} // namespace vx
