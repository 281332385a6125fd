/*
 * Reads BMP files into bitmaps and turns pictures into DDS bytes. Both DDS routes meet in
 * compress: a file becomes an engine image through its location, a bitmap through its raw pixels.
 * Failures are returned as codes, and the output parameter is assigned on success alone.
 */
#include "engine/UResourceImageServices.h"

#include <cstring>

#include "core/UBitmapBMP.h"
#include "engine/binding/images.h"
#include "engine/binding/values.h"

namespace vx {

namespace {

// Holds the bitmap, so that it is made before the view on it (base before base).
struct TBitmapOwner {
    TBitmapMemory m_owned;
};

// A memory bitmap owned through the resource files' view of it.
class TOwnedResourceBitmap final : private TBitmapOwner, public TResourceBitmapMemory {
public:
    // Members of the first base exist before the second base is built, so the view can refer to
    // m_owned. Destruction runs the other way round, view first.
    TOwnedResourceBitmap() : TResourceBitmapMemory(m_owned) {}
    TBitmapMemory& bitmap() { return m_owned; }
};

// Compresses with the full mip chain; the engine picks DXT1 for opaque pictures and DXT5
// otherwise.
TDDSResult compress(TMorvexImage* Aimage, TDXTCompressorQuality Aquality, std::vector<uint8_t>& Adds) {
    if (!Aimage)
        return TDDSResult::noImage;
    auto compressor = TDXTCompressor::Factory::Get();
    if (!compressor)
        return TDDSResult::compressionFailed;
    compressor->SetTextureType(TDXTCompressorTextureType_Texture2D);
    compressor->SetGenerateMipMaps(true);
    compressor->SetQuality(Aquality);
    compressor->SetSourceImage(Aimage, 0, TDXTCompressorFacesSide_Right);
    if (!compressor->Compress() || !compressor->HasDXTData())
        return TDDSResult::compressionFailed;
    // The bytes are copied into the caller's vector before CleanupDXTData gives up the
    // compressor's data; swapping the two steps would read released data.
    const auto* data = reinterpret_cast<const uint8_t*>(compressor->GetRawDXTData());
    Adds.assign(data, data + compressor->GetRawDXTDataSize());
    compressor->CleanupDXTData();
    return TDDSResult::ok;
}

} // namespace

int32_t TEngineResourceImageServices::loadBMP(const std::string& Afilename, bool Aforce32bit,
                                              int32_t Abyteorder,
                                              std::unique_ptr<TResourceBitmapInterface>& Abitmap) {
    TBitmapBMP file;
    file.setByteOrder(Abyteorder);
    const int32_t result = file.load(Afilename, Aforce32bit);
    // A reader error is passed on as it is, and Abitmap keeps its former value.
    if (result != 0)
        return result;
    // Rows without the file's padding, bottom-up: the order bitmap entries keep.
    auto bitmap = std::make_unique<TOwnedResourceBitmap>();
    TBitmapMemory& rows = bitmap->bitmap();
    rows.setBpp(file.getBpp());
    rows.setByteOrder(Abyteorder);
    rows.setFlip(true);
    rows.setSize(file.getWidth(), file.getHeight());
    // Row y of the file goes to row y of the bitmap, so the row order is kept and setFlip above
    // describes it.
    for (int32_t y = 0; y < file.getHeight(); ++y)
        file.getDataLineNormalized(y, rows.getDataLineNormalized(y), file.getBpp());
    Abitmap = std::move(bitmap);
    return 0;
}

TDDSResult TEngineResourceImageServices::compressFileToDDS(const std::string& Afilename,
                                                           std::vector<uint8_t>& Adds) {
    TLocation location(Afilename);
    auto image = TMorvexImage::Factory::TryGet(&location);
    return compress(image.get(), TDXTCompressorQuality_Uber, Adds);
}

TDDSResult TEngineResourceImageServices::compressBitmapToDDS(TResourceBitmapInterface& Abitmap,
                                                             std::vector<uint8_t>& Adds) {
    // The vx:: is needed: inside the class the bare name finds this two-parameter member, which
    // hides the free function.
    return vx::compressBitmapToDDS(Abitmap, TDXTCompressorQuality_Uber, Adds);
}

TDDSResult compressBitmapToDDS(TResourceBitmapInterface& Abitmap, TDXTCompressorQuality Aquality,
                               std::vector<uint8_t>& Adds) {
    const int32_t width = Abitmap.getWidth();
    const int32_t height = Abitmap.getHeight();
    if (width <= 0 || height <= 0 || !Abitmap.getData() || (Abitmap.getBpp() != 3 && Abitmap.getBpp() != 4))
        return TDDSResult::noImage;
    // The engine takes 4-byte pixels: 3-byte rows are widened to opaque ones first.
    TBitmapMemory wide;
    // Points at the caller's own pixels unless they get widened below. wide is declared outside
    // the branch and before the image, so its memory outlasts both.
    const uint8_t* pixels = Abitmap.getData();
    if (Abitmap.getBpp() == 3) {
        wide.setSize(width, height);
        for (int32_t y = 0; y < height; ++y) {
            // Widening y to size_t before multiplying avoids 32-bit overflow: 40000 rows of 60000
            // bytes make 2400000000, above the int32_t limit of 2147483647.
            const uint8_t* source = Abitmap.getData() + static_cast<size_t>(y) * Abitmap.getLineSize();
            uint8_t* target = wide.getDataLine(y);
            for (int32_t x = 0; x < width; ++x) {
                // For x = 2, source bytes 6 to 8 go to target bytes 8 to 10, and byte 11 becomes
                // the alpha 255.
                std::memcpy(target + 4 * x, source + 3 * x, 3);
                target[4 * x + 3] = 255;
            }
        }
        pixels = wide.getData();
    }
    auto image = TMorvexImage::Factory::TryGetFromRAWPixels(
        width, height, 1, reinterpret_cast<int64_t>(pixels), Abitmap.getFlip() ? 1 : 0);
    return compress(image.get(), Aquality, Adds);
}

} // namespace vx
