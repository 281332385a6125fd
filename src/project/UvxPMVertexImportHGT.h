#pragma once

// A height-point source read from an elevation tile of the radar topography survey: a
// square grid of big-endian signed 16-bit heights over one degree, rows from north to south,
// named after its south-west corner ("N47E011.hgt"). The points are geographic, so the
// import transformation takes them from latitude and longitude. Tiles are not cached.
//
// In every point of the geometry, x is the latitude part and y the longitude part.

#include <cstdint>
#include <string>

#include "project/UvxPMVertexImport.h"

namespace vx {

// Edges of a tile whose samples are kept.
inline constexpr int32_t HGT_BORDER_NORTH = 1;
inline constexpr int32_t HGT_BORDER_SOUTH = 2;
inline constexpr int32_t HGT_BORDER_WEST = 4;
inline constexpr int32_t HGT_BORDER_EAST = 8;
// The southern row and the eastern column repeat the neighbouring tiles' first ones.
inline constexpr int32_t HGT_BORDERS_DEFAULT = HGT_BORDER_NORTH | HGT_BORDER_WEST;
// A sample without a height.
inline constexpr int16_t HGT_VOID = -32768;

class TvxPMVertexImportHGT : public TvxPMVertexImport {
    VX_CLASS(TvxPMVertexImportHGT)
public:
    TvxPMVertexImportHGT();

    // Sample spacing in arc seconds, extent and south-west corner in degrees.
    const TFloat2d& getRes() const { return m_res; }
    const TFloat2d& getSize() const { return m_size; }
    const TFloat2d& getZero() const { return m_zero; }
    int32_t getBorders() const { return m_borders; }
    // A point less than 1e-8 away from the stored one changes nothing.
    void setRes(const TFloat2d& Avalue);
    void setSize(const TFloat2d& Avalue);
    void setZero(const TFloat2d& Avalue);
    void setBorders(int32_t Avalue) { changeValue(m_borders, Avalue); }

    // The geometry a tile of that name and size has; the file is not read.
    void defineFromFilename(const std::string& Afilename);

    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    using TvxPMVertexImport::load;
    using TvxPMVertexImport::save;

protected:
    // 11 when the file cannot be opened, 13 when its size does not fit the geometry (or the
    // geometry is no grid at all), 32 when every kept sample is void.
    int32_t readFile(const std::string& Afilename, TDBFloat3d& Avertices) override;

private:
    TFloat2d m_res{};
    TFloat2d m_size{};
    TFloat2d m_zero{};
    int32_t m_borders = HGT_BORDERS_DEFAULT;

    void changePoint(TFloat2d& Afield, const TFloat2d& Avalue);
};

} // namespace vx
