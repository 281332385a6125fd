// Engine images over GDAL's raster readers (read window by window, never a whole picture
// at once when only a part is asked for), the BMP files GDAL's driver cannot read, pixel
// regions, and the DXT compressor.

#include <gdal_priv.h>
#include <squish.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/UBitmapBMP.h"
#include "core/UFileUtils.h"
#include "morvex/HandleTable.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/images_services.h"
#include "morvex/catalogue/images_tags.h"
#include "morvex/images/DDS.h"
#include "morvex/images/Images.h"

namespace vx::morvex {

namespace {

struct TRegion {
    uint32_t top = 0, left = 0, bottom = 0, right = 0;
};
using TMvxPixelRegion = TMvxValue<TRegion, MVX_CLASS_TPixelRegion>;

// The values of the compressor's enumerations in the catalogue.
constexpr int32_t FACE_RIGHT = 0;
constexpr int32_t TEXTURE_2D = 0;
constexpr int64_t ALPHA_AUTODETECT = 0;
constexpr int64_t ALPHA_ENABLED = 1;
constexpr int64_t QUALITY_NORMAL = 2;
constexpr int64_t QUALITY_BETTER = 3;
constexpr int64_t QUALITY_UBER = 4;

// Pixel format codes of the program: 4 bytes per pixel, blue first.
bool knownFormat(int32_t Acode) {
    return Acode == 1 || Acode == 11;
}

// One picture: a GDAL data set, a BMP file read by rows, or pixels in memory (raw pixels
// handed over, or a decoded DDS file, which GDAL cannot read here).
class TMvxImage : public TMvxGenericObject {
public:
    TMvxImage() : TMvxGenericObject(MVX_CLASS_TMorvexImage) {}

    std::string m_file;
    std::unique_ptr<GDALDataset> m_dataset;
    std::unique_ptr<TBitmapBMPRows> m_bmp;
    TRgbaPicture m_memory; // red first, used without a data set or BMP file
    std::mutex m_reading;  // a GDAL data set serves one reader at a time

    int32_t width() const {
        return m_dataset ? m_dataset->GetRasterXSize() : m_bmp ? m_bmp->layout().width : m_memory.width;
    }
    int32_t height() const {
        return m_dataset ? m_dataset->GetRasterYSize() : m_bmp ? m_bmp->layout().height : m_memory.height;
    }
    // Levels beyond 0 are the data set's overviews, counted on its first band.
    int32_t levels() const {
        return m_dataset && m_dataset->GetRasterCount() > 0
                   ? 1 + m_dataset->GetRasterBand(1)->GetOverviewCount()
                   : 1;
    }
    // A band of the level; null where the file has no such overview.
    GDALRasterBand* band(int32_t Aband, int32_t Alevel) const {
        GDALRasterBand* band = m_dataset->GetRasterBand(Aband);
        return Alevel == 0 || !band ? band : band->GetOverview(Alevel - 1);
    }
    bool levelSize(int32_t Alevel, int32_t& Awidth, int32_t& Aheight) const;
    bool readsInOrder() const {
        if (!m_dataset || !m_dataset->GetDriver())
            return false;
        const std::string driver = m_dataset->GetDriver()->GetDescription();
        return driver == "PNG" || driver == "JPEG" || driver == "GIF";
    }
    // Copies the rectangle of the level into Aout (blue, green, red, alpha; Aw × Ah pixels,
    // top-down); with Amasked, pixels the file's mask leaves out get alpha 0.
    bool read(int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout, int32_t Alevel = 0,
              bool Amasked = false);
    // Gives up GDAL's cached blocks of the level's bands and their masks.
    void dropCachedBlocks(int32_t Alevel) {
        if (!m_dataset)
            return;
        std::lock_guard guard(m_reading);
        for (int32_t b = 1; b <= m_dataset->GetRasterCount(); ++b)
            if (GDALRasterBand* level = band(b, Alevel)) {
                level->FlushCache(false);
                level->GetMaskBand()->FlushCache(false);
            }
    }

private:
    bool readBands(int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout);
    bool readMask(int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout);
};

// Reads one band's window as bytes into every 4th byte from Aout; 16-bit samples are
// scaled to 8 bits (rounded), other types clamped.
bool readBand(GDALRasterBand* Aband, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout) {
    const GDALDataType type = Aband->GetRasterDataType();
    if (type == GDT_UInt16 || type == GDT_Int16) {
        std::vector<uint16_t> wide(static_cast<size_t>(Aw) * Ah);
        if (Aband->RasterIO(GF_Read, Ax, Ay, Aw, Ah, wide.data(), Aw, Ah, GDT_UInt16, 0, 0) != CE_None)
            return false;
        for (size_t i = 0; i < wide.size(); ++i)
            Aout[4 * i] = static_cast<uint8_t>((wide[i] * 255u + 32767u) / 65535u);
        return true;
    }
    return Aband->RasterIO(GF_Read, Ax, Ay, Aw, Ah, Aout, Aw, Ah, GDT_Byte, 4,
                           static_cast<GSpacing>(Aw) * 4) == CE_None;
}

bool TMvxImage::readBands(int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout) {
    const int32_t bands = m_dataset->GetRasterCount();
    if (bands < 1)
        return false;
    for (int32_t b = 1; b <= bands; ++b)
        if (!band(b, Alevel))
            return false;
    GDALRasterBand* first = band(1, Alevel);
    const size_t count = static_cast<size_t>(Aw) * Ah;
    // Overviews of a palette image may not carry the table: the picture's own is taken.
    if (const GDALColorTable* table = m_dataset->GetRasterBand(1)->GetColorTable(); table && bands == 1) {
        // Palette indices first in the red byte, then looked up.
        if (!readBand(first, Ax, Ay, Aw, Ah, Aout + 2))
            return false;
        for (size_t i = 0; i < count; ++i) {
            const GDALColorEntry* entry = table->GetColorEntry(Aout[4 * i + 2]);
            uint8_t* pixel = Aout + 4 * i;
            pixel[0] = entry ? static_cast<uint8_t>(entry->c3) : 0;
            pixel[1] = entry ? static_cast<uint8_t>(entry->c2) : 0;
            pixel[2] = entry ? static_cast<uint8_t>(entry->c1) : 0;
            pixel[3] = entry ? static_cast<uint8_t>(entry->c4) : 255;
        }
        return true;
    }
    if (bands <= 2) { // grey, grey with alpha
        if (!readBand(first, Ax, Ay, Aw, Ah, Aout))
            return false;
        for (size_t i = 0; i < count; ++i)
            Aout[4 * i + 1] = Aout[4 * i + 2] = Aout[4 * i];
    } else {
        for (int32_t b = 0; b < 3; ++b) // red, green, blue into bytes 2, 1, 0
            if (!readBand(band(b + 1, Alevel), Ax, Ay, Aw, Ah, Aout + 2 - b))
                return false;
    }
    // Only a band the file calls alpha is one: a fourth band of near-infrared, common in
    // orthophotos, is no transparency. Pixels a mask leaves out are cleared by readMask.
    for (int32_t b = 2; b <= bands; ++b)
        if (m_dataset->GetRasterBand(b)->GetColorInterpretation() == GCI_AlphaBand)
            return readBand(band(b, Alevel), Ax, Ay, Aw, Ah, Aout + 3);
    for (size_t i = 0; i < count; ++i)
        Aout[4 * i + 3] = 255;
    return true;
}

bool TMvxImage::readMask(int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout) {
    GDALRasterBand* first = band(1, Alevel);
    const int flags = first->GetMaskFlags();
    // An alpha band is read as alpha already; a file without a mask covers every pixel.
    if ((flags & (GMF_ALL_VALID | GMF_ALPHA)) != 0)
        return true;
    std::vector<uint8_t> mask(static_cast<size_t>(Aw) * Ah);
    if (first->GetMaskBand()->RasterIO(GF_Read, Ax, Ay, Aw, Ah, mask.data(), Aw, Ah, GDT_Byte, 0, 0) !=
        CE_None)
        return false;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i] == 0)
            Aout[4 * i + 3] = 0;
    return true;
}

bool TMvxImage::levelSize(int32_t Alevel, int32_t& Awidth, int32_t& Aheight) const {
    if (Alevel < 0 || Alevel >= levels())
        return false;
    if (Alevel == 0) {
        Awidth = width();
        Aheight = height();
        return true;
    }
    GDALRasterBand* overview = band(1, Alevel);
    Awidth = overview->GetXSize();
    Aheight = overview->GetYSize();
    return true;
}

bool TMvxImage::read(int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah, uint8_t* Aout, int32_t Alevel,
                     bool Amasked) {
    int32_t levelWidth = 0, levelHeight = 0;
    if (!levelSize(Alevel, levelWidth, levelHeight) || Ax < 0 || Ay < 0 || Aw <= 0 || Ah <= 0 ||
        Ax + int64_t{Aw} > levelWidth || Ay + int64_t{Ah} > levelHeight)
        return false;
    if (m_dataset || m_bmp) {
        // Into a buffer of our own first, so that a read failing part-way writes nothing.
        std::vector<uint8_t> pixels(static_cast<size_t>(Aw) * Ah * 4);
        std::lock_guard guard(m_reading);
        const bool done = m_dataset ? readBands(Alevel, Ax, Ay, Aw, Ah, pixels.data()) &&
                                          (!Amasked || readMask(Alevel, Ax, Ay, Aw, Ah, pixels.data()))
                                    : m_bmp->read(Ax, Ay, Aw, Ah, pixels.data());
        if (!done)
            return false;
        std::memcpy(Aout, pixels.data(), pixels.size());
        return true;
    }
    for (int32_t y = 0; y < Ah; ++y) {
        const uint8_t* source =
            m_memory.pixels.data() + ((static_cast<size_t>(Ay) + y) * m_memory.width + Ax) * 4;
        uint8_t* target = Aout + static_cast<size_t>(y) * Aw * 4;
        for (int32_t x = 0; x < Aw; ++x, source += 4, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
        }
    }
    return true;
}

std::shared_ptr<TMvxImage> imageOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxImage>(Aref, MVX_CLASS_TMorvexImage);
}

MvxRef addImage(std::shared_ptr<TMvxImage> Aimage) {
    return THandleTable::instance().add(std::move(Aimage));
}

std::unique_ptr<GDALDataset> openDataset(const std::string& Apath) {
    static std::once_flag started;
    std::call_once(started, [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler); // failures are answered, not printed
    });
    // No sibling files: the geo-reference comes from the picture itself, never from a world
    // file or an auxiliary file beside it.
    // TIFF looks for side files also without a sibling list, unless told to stay inside.
    char* siblings[] = {nullptr};
    const char* const options[] = {"GEOREF_SOURCES=INTERNAL", nullptr};
    return std::unique_ptr<GDALDataset>(
        GDALDataset::Open(Apath.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, options, siblings));
}

// The compressor keeps its source and its result until cleaned up or released.
class TMvxDXTCompressor : public TMvxGenericObject {
public:
    TMvxDXTCompressor() : TMvxGenericObject(MVX_CLASS_TDXTCompressor) {}
    std::shared_ptr<TMvxImage> m_source;
    std::vector<uint8_t> m_data;
};

std::shared_ptr<TMvxDXTCompressor> compressorOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxDXTCompressor>(Aref, MVX_CLASS_TDXTCompressor);
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeMorvexImage() {
    return std::make_shared<TMvxImage>();
}

MvxRef pixelRegionCreate() {
    return newRef<TMvxPixelRegion>(TRegion{});
}

MvxRef pixelRegionCreateTLBR(uint32_t Atop, uint32_t Aleft, uint32_t Abottom, uint32_t Aright) {
    return newRef<TMvxPixelRegion>(TRegion{Atop, Aleft, Abottom, Aright});
}

MvxRef morvexImageTryGet(MvxRef AimageLocation) {
    return imageOpen(resolvedPathOf(AimageLocation));
}

MvxRef imageOpen(const std::string& Apath) {
    if (Apath.empty())
        return 0;
    auto image = std::make_shared<TMvxImage>();
    image->m_file = Apath;
    // GDAL's BMP driver knows the 40-byte header only and takes 32-bit pixels as blue,
    // green, red whatever the masks say: a BMP with bit-field masks, or one GDAL refuses,
    // is read by rows here.
    auto bmp = std::make_unique<TBitmapBMPRows>();
    const bool isBMP = bmp->open(Apath);
    if (!isBMP || !bmp->layout().bitFields) {
        image->m_dataset = openDataset(Apath);
        if (image->m_dataset && (image->width() <= 0 || image->height() <= 0))
            image->m_dataset.reset();
    }
    if (!image->m_dataset && isBMP) {
        image->m_bmp = std::move(bmp);
    } else if (!image->m_dataset) {
        std::vector<uint8_t> bytes;
        if (!fileLoad(Apath, bytes) || !readDDS(bytes.data(), bytes.size(), image->m_memory))
            return 0;
    }
    return addImage(std::move(image));
}

MvxRef morvexImageFromRaw(int32_t Awidth, int32_t Aheight, int32_t ApixelFormat, int64_t Apixels,
                          int32_t Aflip) {
    if (Awidth <= 0 || Aheight <= 0 || !knownFormat(ApixelFormat) || Apixels == 0)
        return 0;
    auto image = std::make_shared<TMvxImage>();
    TRgbaPicture& picture = image->m_memory;
    picture.width = Awidth;
    picture.height = Aheight;
    try {
        picture.pixels.resize(static_cast<size_t>(Awidth) * Aheight * 4);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const auto* source = reinterpret_cast<const uint8_t*>(Apixels);
    for (int32_t y = 0; y < Aheight; ++y) {
        // A flipped buffer holds its rows bottom-up.
        const uint8_t* line = source + static_cast<size_t>(Aflip ? Aheight - 1 - y : y) * Awidth * 4;
        uint8_t* target = picture.pixels.data() + static_cast<size_t>(y) * Awidth * 4;
        for (int32_t x = 0; x < Awidth; ++x, line += 4, target += 4) {
            target[0] = line[2];
            target[1] = line[1];
            target[2] = line[0];
            target[3] = line[3];
        }
    }
    return addImage(std::move(image));
}

int32_t imageLevelCount(MvxRef Aimage) {
    auto image = imageOf(Aimage);
    return image ? image->levels() : 0;
}

bool imageLevelSize(MvxRef Aimage, int32_t Alevel, int32_t& Awidth, int32_t& Aheight) {
    auto image = imageOf(Aimage);
    return image && image->levelSize(Alevel, Awidth, Aheight);
}

bool imageReadsInOrder(MvxRef Aimage) {
    auto image = imageOf(Aimage);
    return image && image->readsInOrder();
}

bool imageReadLevel(MvxRef Aimage, int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah,
                    uint8_t* Aout) {
    auto image = imageOf(Aimage);
    if (!image || !image->read(Ax, Ay, Aw, Ah, Aout, Alevel, true))
        return false;
    // The texture manager keeps what it read in a capped cache of its own; GDAL's copies of
    // the same tiles would grow its process-wide cache far past that cap.
    image->dropCachedBlocks(Alevel);
    return true;
}

int32_t morvexImageHasFileLocation(MvxRef Aself) {
    auto image = imageOf(Aself);
    return image && !image->m_file.empty() ? 1 : 0;
}

MvxRef morvexImageFileLocation(MvxRef Aself) {
    auto image = imageOf(Aself);
    return image && !image->m_file.empty() ? newRef<TMvxLocation>(image->m_file) : 0;
}

int32_t morvexImageDimension(MvxRef Aself, uint32_t* aimWidth, uint32_t* aimHeight) {
    auto image = imageOf(Aself);
    if (!image)
        return 0;
    *aimWidth = static_cast<uint32_t>(image->width());
    *aimHeight = static_cast<uint32_t>(image->height());
    return 1;
}

int32_t morvexImagePixels(MvxRef Aself, int64_t Abuffer, int32_t* aimPixelFormat, int32_t Awidth,
                          int32_t Aheight, int32_t) {
    auto image = imageOf(Aself);
    if (!image || Abuffer == 0 || !knownFormat(*aimPixelFormat) || Awidth != image->width() ||
        Aheight != image->height())
        return 0;
    return image->read(0, 0, Awidth, Aheight, reinterpret_cast<uint8_t*>(Abuffer)) ? 1 : 0;
}

int32_t morvexImageRegionPixels(MvxRef Aself, int64_t Abuffer, int32_t* aimPixelFormat, MvxRef Aregion,
                                int32_t Awidth, int32_t Aheight, int32_t) {
    auto image = imageOf(Aself);
    auto region = valueOf<TMvxPixelRegion>(Aregion);
    if (!image || !region || Abuffer == 0 || !knownFormat(*aimPixelFormat))
        return 0;
    const TRegion r = region->value;
    if (r.right < r.left || r.bottom < r.top || int64_t{r.right} - r.left + 1 != Awidth ||
        int64_t{r.bottom} - r.top + 1 != Aheight || r.left > INT32_MAX || r.top > INT32_MAX)
        return 0;
    return image->read(static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), Awidth, Aheight,
                       reinterpret_cast<uint8_t*>(Abuffer))
               ? 1
               : 0;
}

int32_t morvexImageGeoReference(MvxRef Aself, double* aimXAxisX, double* aimXAxisY, double* aimYAxisX,
                                double* aimYAxisY, double* aimOriginX, double* aimOriginY) {
    auto image = imageOf(Aself);
    double transform[6];
    if (!image || !image->m_dataset)
        return 0;
    std::lock_guard guard(image->m_reading);
    if (image->m_dataset->GetGeoTransform(transform) != CE_None)
        return 0;
    *aimOriginX = transform[0];
    *aimXAxisX = transform[1];
    *aimYAxisX = transform[2];
    *aimOriginY = transform[3];
    *aimXAxisY = transform[4];
    *aimYAxisY = transform[5];
    return 1;
}

int32_t morvexImageSaveBMP(MvxRef Aself, MvxRef Atarget, int32_t) {
    // True colour BMP files have no run-length form: the file is always written plain.
    auto image = imageOf(Aself);
    const std::string path = resolvedPathOf(Atarget);
    if (!image || path.empty())
        return 0;
    TBitmapBMP bitmap;
    try {
        bitmap.setSize(image->width(), image->height());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!bitmap.hasData() || !image->read(0, 0, bitmap.getWidth(), bitmap.getHeight(), bitmap.getData()))
        return 0;
    bool opaque = true;
    for (size_t i = 3; i < bitmap.getDataSize() && opaque; i += 4)
        opaque = bitmap.getData()[i] == 255;
    return bitmap.save(path, 1, true, opaque ? 3 : 4) == 0 ? 1 : 0;
}

std::shared_ptr<TMvxGenericObject> makeDXTCompressor() {
    return std::make_shared<TMvxDXTCompressor>();
}

void dxtSetSourceImage(MvxRef Aself, MvxRef AsrcImage, int32_t AmipLevel, int32_t AfaceSide) {
    // Only the top level of a plain texture is taken: the compressor makes the others.
    if (auto self = compressorOf(Aself); self && AmipLevel == 0 && AfaceSide == FACE_RIGHT)
        self->m_source = imageOf(AsrcImage);
}

int32_t dxtCompress(MvxRef Aself) {
    auto self = compressorOf(Aself);
    if (!self || !self->m_source || getAttrInt(Aself, "TextureType") != TEXTURE_2D)
        return 0;
    std::vector<TRgbaPicture> levels(1);
    TRgbaPicture& top = levels[0];
    top.width = self->m_source->width();
    top.height = self->m_source->height();
    try {
        top.pixels.resize(static_cast<size_t>(top.width) * top.height * 4);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!self->m_source->read(0, 0, top.width, top.height, top.pixels.data()))
        return 0;
    bool opaque = true;
    for (size_t i = 0; i < top.pixels.size(); i += 4) {
        std::swap(top.pixels[i], top.pixels[i + 2]); // squish reads red first
        opaque = opaque && top.pixels[i + 3] == 255;
    }
    const int64_t alpha = getAttrInt(Aself, "AlphaHandling");
    const bool dxt5 = alpha == ALPHA_ENABLED || (alpha == ALPHA_AUTODETECT && !opaque);
    if (getAttrInt(Aself, "GenerateMipMaps") != 0)
        while (levels.back().width > 1 || levels.back().height > 1)
            levels.push_back(halvePicture(levels.back()));
    const int64_t quality = getAttrInt(Aself, "Quality");
    const int32_t fit = quality >= QUALITY_UBER     ? squish::kColourIterativeClusterFit
                        : quality == QUALITY_BETTER ? squish::kColourClusterFit
                        : quality == QUALITY_NORMAL ? DXT_FIT_FAST
                                                    : squish::kColourRangeFit;
    self->m_data = writeDDS(levels, dxt5, fit);
    return 1;
}

int32_t dxtHasData(MvxRef Aself) {
    auto self = compressorOf(Aself);
    return self && !self->m_data.empty() ? 1 : 0;
}

int64_t dxtData(MvxRef Aself) {
    auto self = compressorOf(Aself);
    return self && !self->m_data.empty() ? reinterpret_cast<int64_t>(self->m_data.data()) : 0;
}

int32_t dxtDataSize(MvxRef Aself) {
    auto self = compressorOf(Aself);
    return self ? static_cast<int32_t>(self->m_data.size()) : 0;
}

void dxtCleanup(MvxRef Aself) {
    if (auto self = compressorOf(Aself))
        self->m_data = {};
}

} // namespace vx::morvex
