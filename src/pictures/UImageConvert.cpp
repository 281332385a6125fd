/*
 * Converts an image into a Targa file tile by tile and writes its embedded geo-reference as a
 * world file named after the target. setFile has to come first: it opens the picture that the
 * other steps share through m_picture, and without it they return false. convert writes the pixels
 * first and turns to the geo-reference only when that has succeeded.
 */
#include "pictures/UImageConvert.h"

#include <algorithm>
#include <new>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTiledBitmap.h"
#include "engine/binding/images.h"
#include "engine/binding/values.h"
#include "pictures/UBitmapTGA.h"
#include "pictures/UGeoReferencer.h"
#include "project/UvxPMObject.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_CLASS(TImageConvert, TObject)

namespace {

// Four bytes per pixel, blue first, alpha last, top row first.
constexpr int32_t PIXEL_FORMAT_BGRA = 11;

} // namespace

TImageConvert::TImageConvert() = default;

// The header only forward-declares TMorvexImage, and std::unique_ptr needs the complete type to
// delete it, so the destructor is defined here.
TImageConvert::~TImageConvert() {
    close();
}

void TImageConvert::close() {
    m_filename.clear();
    m_target.clear();
    m_picture.reset();
}

bool TImageConvert::setFile(const std::string& Afilename, const std::string& Atarget) {
    close();
    m_filename = Afilename;
    m_target = Atarget;
    TLocation location(Afilename);
    // When this fails, the names stay set but m_picture is null, which the other methods test for.
    m_picture = TMorvexImage::Factory::TryGet(&location);
    if (!m_picture)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText("IDS_app_pelko_err_open", {Afilename, getErrorText(RESULT_NO_DOCUMENT)}));
    return m_picture != nullptr;
}

std::string TImageConvert::getGeoReferenceFile(const std::string& Atarget) {
    return changeFileExt(Atarget, ".tfw");
}

std::string TImageConvert::getTarget() const {
    return m_target.empty() ? changeFileExt(m_filename, ".tga") : m_target;
}

bool TImageConvert::hasEmbeddedGeoReference() const {
    double xx = 0, xy = 0, yx = 0, yy = 0, ox = 0, oy = 0;
    return m_picture && m_picture->TryGetEmbeddedGeoReference(xx, xy, yx, yy, ox, oy);
}

bool TImageConvert::extractGeoReference() {
    double xx = 0, xy = 0, yx = 0, yy = 0, ox = 0, oy = 0;
    if (!m_picture || !m_picture->TryGetEmbeddedGeoReference(xx, xy, yx, yy, ox, oy)) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_app_pelko_err_geo2", {m_filename}));
        return false;
    }
    const std::string world = getGeoReferenceFile(getTarget());
    if (fileExists(world)) {
        logProjectLine(PROCESSLOG_WARNING, resourceText("IDS_app_pelko_wrn_geoexist", {world}));
        return false;
    }
    // The engine gives the outer corner of the image; a world file names the centre of
    // its first pixel.
    const TdgmtexTFWdata data{xx, xy, yx, yy, ox + 0.5 * (xx + yx), oy + 0.5 * (xy + yy)};
    const int32_t error = writeWorldFile(world, data);
    if (error != 0) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_app_pelko_err_geo", {world, getErrorText(error)}));
        return false;
    }
    logProjectLine(PROCESSLOG_DUMP, resourceText("IDS_app_pelko_dmp_geo", {world}));
    return true;
}

bool TImageConvert::convert() {
    const std::string target = getTarget();
    logProjectLine(PROCESSLOG_MESSAGE, resourceText("IDS_app_pelko_msg_conv", {m_filename}));
    if (fileExists(target))
        logProjectLine(PROCESSLOG_MESSAGE, resourceText("IDS_app_pelko_msg_over", {target}));
    if (convertTiles()) {
        // The result is left aside: an image without a geo-reference, or a world file that already
        // exists, does not undo a finished conversion.
        extractGeoReference();
        return true;
    }
    logProjectLine(PROCESSLOG_MESSAGE, resourceText("IDS_app_pelko_err_conv", {m_filename, target}));
    fileDeleteRetry(target);
    return false;
}

bool TImageConvert::convertTiles() {
    // Reset before the checks, so a conversion refused at once reports 0 tiles.
    m_tilesRead = 0;
    uint32_t width = 0, height = 0;
    if (!m_picture || !m_picture->TryGetDimensionInPixel(width, height) || width == 0 || height == 0 ||
        width > INT32_MAX || height > INT32_MAX)
        return false;
    TTiledBitmapTGA target(getTarget());
    target.setBpp(3);
    target.setFlip(false);
    target.setSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    TBitmapTGA buffer;
    buffer.setFlip(false);
    // Must match the four bytes of PIXEL_FORMAT_BGRA, as the engine writes straight into this
    // memory; the target keeps three bytes per pixel.
    buffer.setBpp(4);
    buffer.setByteOrder(1);
    try {
        // Both sides are at most INT32_MAX, so adding TILE_SIZE cannot wrap the unsigned counters.
        // The stream error is looked at once per row of tiles.
        for (uint32_t top = 0; top < height && target.getStream()->error() == 0; top += TILE_SIZE)
            for (uint32_t left = 0; left < width; left += TILE_SIZE) {
                // Tiles at the right and bottom edges shrink to what is left: 5000 x 3000 pixels
                // make 3 x 2 tiles, the last one 904 x 952.
                const uint32_t w = std::min<uint32_t>(TILE_SIZE, width - left);
                const uint32_t h = std::min<uint32_t>(TILE_SIZE, height - top);
                buffer.setSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
                // The region includes its last row and column, hence the - 1.
                TPixelRegion region(top, left, top + h - 1, left + w - 1);
                int32_t format = PIXEL_FORMAT_BGRA;
                if (!m_picture->TryGetPixelsOfRegionInto(reinterpret_cast<int64_t>(buffer.getData()), format,
                                                         &region, static_cast<int32_t>(w),
                                                         static_cast<int32_t>(h), 0))
                    return false;
                ++m_tilesRead;
                target.merge(buffer, static_cast<int32_t>(left), static_cast<int32_t>(top));
            }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The target's stream error (a full disk, a size the header cannot state) fails the
    // conversion.
    return target.close() == 0;
}

} // namespace vx
