#pragma once

// Memory bitmaps and resource bitmaps turned into the images the controls paint.

#include <string_view>

class QImage;

namespace vx {

class TBitmapMemory;
class TResourceManager;

// Copies the pixels into a 32-bit image with alpha: colours read in the bitmap's byte
// order, rows in its row order, alpha from the fourth byte or opaque with three bytes.
void assignBitmap(const TBitmapMemory& Abitmap, QImage& Aimage);
// Loads a plain bitmap entry of the manager into Aimage; false, with Aimage unchanged, when
// the id is unknown or the entry holds anything else (32-bit bitmap entries included).
bool getBmp(TResourceManager& Amanager, std::string_view Arid, QImage& Aimage);

} // namespace vx
