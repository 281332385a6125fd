#pragma once

// Exports mosaics of the orthophotos for other programs: the active pictures, overlaid with
// the land use, cut into tiles (per sector, or a grid by count or size over the sectors or a
// typed area) and saved as BMP, TGA or TIFF files, north up, each optionally with a world
// file or a ".bgr" file that places it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TBitmapMemorySave;
class TvxPMProject;
class TvxPMTextureOverlay;

// Output formats.
inline constexpr int32_t PICBUILDER_FORMAT_BMP = 0;
inline constexpr int32_t PICBUILDER_FORMAT_TGA = 1;
inline constexpr int32_t PICBUILDER_FORMAT_TIF = 2;
// Geo-reference files.
inline constexpr int32_t PICBUILDER_GEO_NONE = -1;
inline constexpr int32_t PICBUILDER_GEO_TFW = 0;
inline constexpr int32_t PICBUILDER_GEO_BGR = 1;

class TvxPMPicBuilderGenerator {
public:
    // Shows the run's progress, 0 to 100.
    using TProgress = std::function<void(int32_t Apercent)>;

    // Takes the project's zero point and the pictures' extent, and holds the read lock of the
    // project's environments for its life (so it lives on one thread).
    TvxPMPicBuilderGenerator(TvxPMProject& Aproject, TProgress Aprogress);
    virtual ~TvxPMPicBuilderGenerator();
    TvxPMPicBuilderGenerator(const TvxPMPicBuilderGenerator&) = delete;
    TvxPMPicBuilderGenerator& operator=(const TvxPMPicBuilderGenerator&) = delete;

    // Afilename: path and start of every output name; Aformat: PICBUILDER_FORMAT_…, any
    // other BMP; Ageoformat: PICBUILDER_GEO_…, any other none.
    virtual void setOutput(const std::string& Afilename, int32_t Aformat, int32_t Ageoformat);
    // Pixel counts per tile (0: not given); the resolution becomes 0.
    virtual void setPixels(int32_t ApixelsX, int32_t ApixelsY);
    // Pixels per unit of length; both pixel counts become 0.
    virtual void setResolution(double Aresolution);

    // The operations are true when every tile they drew was written with its geo-reference
    // file; false when the input was refused (nothing written) or a tile failed (each one
    // logged with its file and the reason; the others are written).
    // One tile per sector.
    virtual bool generatePicturesSecs();
    // A grid of counts, or tiles of a size, over the sectors' extent.
    virtual bool generatePicturesAnz(int32_t AcntX, int32_t AcntY);
    virtual bool generatePicturesSize(double AsizeX, double AsizeY);
    // The same over an area in absolute coordinates.
    virtual bool generatePicturesAreaGlobalAnz(const TFloat2d& Amin, const TFloat2d& Amax, int32_t AcntX,
                                               int32_t AcntY);
    virtual bool generatePicturesAreaGlobalSize(const TFloat2d& Amin, const TFloat2d& Amax, double AsizeX,
                                                double AsizeY);
    // The same over an area relative to the zero point. Counts below 1 make nothing.
    bool generatePicturesAreaLocalAnz(const TFloat2d& Amin, const TFloat2d& Amax, int32_t AcntX,
                                      int32_t AcntY);
    bool generatePicturesAreaLocalSize(const TFloat2d& Amin, const TFloat2d& Amax, double AsizeX,
                                       double AsizeY);

    // The pixels of a tile over the rectangle: both counts when given, else the one given on
    // the shorter side, else the resolution; at least 1 each way. False when the rectangle
    // has no area or the size cannot be a bitmap's.
    bool getPixelSize(const TFloat2d& Amin, const TFloat2d& Amax, int32_t& Awidth, int32_t& Aheight) const;

    // Tiles written and tiles that failed since the generator was made.
    int32_t written() const { return m_written; }
    int32_t failed() const { return m_failed; }

    const TFloat3d& zero() const { return m_zero; }

private:
    enum class TTile { empty, written, failed };

    TvxPMProject& m_project;
    TProgress m_progress;
    std::string m_filename;
    int32_t m_format = PICBUILDER_FORMAT_BMP;
    int32_t m_geoformat = PICBUILDER_GEO_NONE;
    int32_t m_pixelsX = 0;
    int32_t m_pixelsY = 0;
    double m_resolution = 0.2;
    TFloat3d m_zero{};
    bool m_envOnly = true;
    // Whether the active pictures have an extent at all.
    bool m_picExtent = false;
    TFloat2d m_picMin{};
    TFloat2d m_picMax{};
    std::unique_ptr<TBitmapMemorySave> m_bitmap;
    std::unique_ptr<TvxPMTextureOverlay> m_envGenerator;
    int32_t m_written = 0;
    int32_t m_failed = 0;

    void showProgress(double Apercent) const;
    void createBitmap();
    // Whether the bitmap of that size can be held and saved in the chosen format.
    bool fitsFormat(int32_t Awidth, int32_t Aheight) const;
    // One tile (relative coordinates); Asuffix completes its file name.
    TTile generatePicture(const TFloat2d& Amin, const TFloat2d& Amax, const std::string& Asuffix);
    // The world or ".bgr" file of a tile (absolute corners): 0 or the error.
    int32_t writeGeoReference(const std::string& Aname, int32_t Awidth, int32_t Aheight, double x0, double y0,
                              double x1, double y1) const;
    // Counts a tile; the operation's result so far stays false once one failed.
    void count(TTile Atile, bool& Aresult);
    // False, with the reason logged, for an area without width or height.
    static bool checkArea(const TFloat2d& Amin, const TFloat2d& Amax);
};

} // namespace vx
