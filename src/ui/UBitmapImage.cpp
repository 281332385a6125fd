/*
 * Turns the program's own bitmaps into Qt images. getBmp checks the type of a resource entry,
 * loads it and hands the result to assignBitmap, which rewrites every pixel as ARGB32.
 */
#include "ui/UBitmapImage.h"

#include <QImage>

#include "core/UBitmapMemory.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"

namespace vx {

void assignBitmap(const TBitmapMemory& Abitmap, QImage& Aimage) {
    const int32_t bpp = Abitmap.getBpp();
    // Without pixels of three or four bytes there is nothing to read: the image stays empty.
    const bool readable = Abitmap.hasData() && (bpp == 3 || bpp == 4);
    const int32_t width = Abitmap.getWidth();
    // A height of 0 skips the copy loop and makes Qt build a null image.
    const int32_t height = readable ? Abitmap.getHeight() : 0;
    QImage image(width, height, QImage::Format_ARGB32);
    // Offsets of red and blue within a pixel.
    const int32_t red = Abitmap.getByteOrder() == 1 ? 2 : 0;
    // Byte order 1 gives red 2 and blue 0, any other value red 0 and blue 2; green is at 1 in
    // both.
    const int32_t blue = 2 - red;
    for (int32_t y = 0; y < height; ++y) {
        // With flip and height 2, image row 0 reads stored row 1.
        const int32_t row = Abitmap.getFlip() ? height - 1 - y : y;
        const uint8_t* source = Abitmap.getData() + static_cast<size_t>(row) * Abitmap.getLineSize();
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < width; ++x, source += bpp)
            target[x] = qRgba(source[red], source[1], source[blue], bpp == 4 ? source[3] : 0xFF);
    }
    Aimage = std::move(image);
}

bool getBmp(TResourceManager& Amanager, std::string_view Arid, QImage& Aimage) {
    if (Amanager.getTyp(Arid) != RES_TYPE_BMP)
        return false;
    const std::unique_ptr<TBitmapMemory> bitmap = Amanager.getBmp(Arid);
    if (!bitmap)
        return false;
    assignBitmap(*bitmap, Aimage);
    return true;
}

} // namespace vx
