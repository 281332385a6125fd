#pragma once

#include "engine/binding/images.h"
#include "resources/UResourceBitmap.h"

namespace vx {

// The bitmap (3 or 4 bytes per pixel) compressed to a DDS texture with its full mip chain at
// the given quality: DXT1 for an opaque picture, DXT5 otherwise.
TDDSResult compressBitmapToDDS(TResourceBitmapInterface& Abitmap, TDXTCompressorQuality Aquality,
                               std::vector<uint8_t>& Adds);

// The image services of resource files once the engine runs: BMP files through the
// program's BMP reader, DDS textures through the engine's images and DXT compressor.
class TEngineResourceImageServices final : public TResourceImageServices {
public:
    int32_t loadBMP(const std::string& Afilename, bool Aforce32bit, int32_t Abyteorder,
                    std::unique_ptr<TResourceBitmapInterface>& Abitmap) override;
    TDDSResult compressFileToDDS(const std::string& Afilename, std::vector<uint8_t>& Adds) override;
    TDDSResult compressBitmapToDDS(TResourceBitmapInterface& Abitmap, std::vector<uint8_t>& Adds) override;
};

} // namespace vx
