/*
 * Lets the engine decode a picture straight into this bitmap's own memory. The file form opens the
 * image and passes it to the image form, which checks the size, sets the format, allocates and
 * then fetches the pixels.
 */
#include "scene/objects/bitmaps/UBitmapImport.h"

#include <limits>
#include <new>

#include "core/UResultCodes.h"
#include "engine/binding/images.h"
#include "engine/binding/values.h"

namespace vx {

VX_REGISTER_CLASS(TBitmapImport, TBitmapMemory)

namespace {
// The engine's code for 4-byte pixels, blue first, rows top-down.
constexpr int32_t PIXEL_LAYOUT_BGRA = 11;
} // namespace

int32_t TBitmapImport::load(const std::string& Afilename, bool Aforce32bit) {
    TLocation location(Afilename);
    auto image = TMorvexImage::Factory::TryGet(&location);
    return image ? load(*image, Aforce32bit) : RESULT_BAD_FORM;
}

int32_t TBitmapImport::load(TMorvexImage& Aimage, bool) {
    uint32_t width = 0;
    uint32_t height = 0;
    // A row takes 4 bytes a pixel, so the width may be at most 536870911 for its byte count to fit
    // an int32_t. Returning here leaves the bitmap's earlier contents alone; the later failures
    // empty it.
    if (!Aimage.TryGetDimensionInPixel(width, height) || width == 0 || height == 0 ||
        width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max() / 4) ||
        height > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return RESULT_NO_DOCUMENT;
    setBpp(4);
    setByteOrder(1);
    setFlip(false);
    try {
        setSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    } catch (const std::bad_alloc&) {
        reset();
        return RESULT_NO_DOCUMENT;
    }
    int32_t layout = PIXEL_LAYOUT_BGRA;
    if (!Aimage.TryGetPixelsInto(reinterpret_cast<int64_t>(getData()), layout, static_cast<int32_t>(width),
                                 static_cast<int32_t>(height), 0)) {
        reset();
        return RESULT_NO_DOCUMENT;
    }
    return 0;
}

} // namespace vx
