/*
 * Cuts an area into rectangles and turns them into picture files with optional geo-reference
 * files. The generating operations all end in generatePicture, by way of a sector loop, a grid by
 * count or a grid by size; the variants in absolute coordinates first subtract the project's zero
 * point. For a tile the pixel size is checked, the texture manager or a white fill supplies the
 * ground, the overlay draws on top and the result is saved. One bitmap is reused from tile to tile
 * until setOutput drops it. A failed tile is logged and counted, and the loop goes on.
 */
#include "pictures/UvxPMPicBuilderGenerator.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/UBitmapBMP.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UTiledBitmap.h"
#include "core/UTrustee.h"
#include "engine/binding/dgmtex.h"
#include "pictures/UBitmapTGA.h"
#include "pictures/UGeoReferencer.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWriterManager.h"

namespace vx {

namespace {

// A remainder of the area this small makes no extra row or column.
constexpr double AREA_EPSILON = 1e-8;
// The 16-bit width and height fields of a Targa header can state no more than this.
constexpr int64_t MAX_SIDE16 = 65535;

// The tile's bitmap may take at most half the machine's memory.
int64_t memoryLimit() {
    // When sysconf cannot tell (it returns -1), the limit becomes INT64_MAX, which leaves the
    // format's own limits to decide.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize / 2 : INT64_MAX;
}

// At least three digits, left-padded with "0".
std::string index3(int32_t Aindex) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", Aindex);
    return text;
}

// The nearest whole number of pixels, an exact half to the even one; at least 1, and 0 when
// the value is none or beyond a bitmap's side.
int32_t pixelsOf(double Avalue) {
    const double rounded = std::nearbyint(Avalue);
    // The negated comparison also catches NaN, and it must come before the cast, because
    // converting a double outside the int32_t range is undefined.
    if (!(rounded < double(INT32_MAX)))
        return 0;
    return std::max(1, static_cast<int32_t>(rounded));
}

} // namespace

TvxPMPicBuilderGenerator::TvxPMPicBuilderGenerator(TvxPMProject& Aproject, TProgress Aprogress)
    : m_project(Aproject), m_progress(std::move(Aprogress)), m_zero(*Aproject.getZero()) {
    {
        // If the member is no TvxPMPictures, the defaults stay: no active picture and no extent,
        // so tiles get a white ground instead of a drawn one.
        TvxPMProjectMember& member = m_project.getPictures();
        TReadGuard guard(member);
        if (const auto* pictures = dynamic_cast<const TvxPMPictures*>(&member)) {
            m_envOnly = pictures->getActivePictureCount() == 0;
            m_picExtent = pictures->getMinmax(m_picMin, m_picMax, true);
        }
    }
    // This read lock is kept until the destructor. It is taken before the overlay is made and
    // covers all later render calls.
    m_project.getEnvironments().getRead();
    m_envGenerator = makeTextureOverlay(m_project);
    if (m_envGenerator)
        m_envGenerator->setTransAllowed(!m_envOnly);
}

TvxPMPicBuilderGenerator::~TvxPMPicBuilderGenerator() {
    // The overlay must go while the environments are still locked; left to the implicit member
    // destruction, it would outlive doneRead.
    m_envGenerator.reset();
    m_project.getEnvironments().doneRead();
}

void TvxPMPicBuilderGenerator::setOutput(const std::string& Afilename, int32_t Aformat, int32_t Ageoformat) {
    m_filename = Afilename;
    m_format = Aformat;
    m_geoformat = Ageoformat;
    // The bitmap's class and extension follow from the format, so the old one is dropped and
    // generatePicture makes a new one.
    m_bitmap.reset();
}

void TvxPMPicBuilderGenerator::setPixels(int32_t ApixelsX, int32_t ApixelsY) {
    m_pixelsX = ApixelsX;
    m_pixelsY = ApixelsY;
    m_resolution = 0;
}

void TvxPMPicBuilderGenerator::setResolution(double Aresolution) {
    m_resolution = Aresolution;
    m_pixelsX = m_pixelsY = 0;
}

void TvxPMPicBuilderGenerator::showProgress(double Apercent) const {
    if (m_progress)
        m_progress(static_cast<int32_t>(std::nearbyint(Apercent)));
}

void TvxPMPicBuilderGenerator::createBitmap() {
    if (m_format == PICBUILDER_FORMAT_TGA)
        m_bitmap = std::make_unique<TBitmapTGA>();
    else if (m_format == PICBUILDER_FORMAT_TIF)
        m_bitmap = std::make_unique<TBitmapTIF>();
    else
        m_bitmap = std::make_unique<TBitmapBMP>();
    // The texture manager draws blue first, the first row north.
    m_bitmap->setByteOrder(1);
    m_bitmap->setFlip(false);
    // The white fill in generatePicture steps by 4 bytes and fitsFormat counts 4 bytes a pixel;
    // both depend on this depth.
    m_bitmap->setBpp(4);
}

bool TvxPMPicBuilderGenerator::getPixelSize(const TFloat2d& Amin, const TFloat2d& Amax, int32_t& Awidth,
                                            int32_t& Aheight) const {
    // The sides are taken without sign, so exchanged corners give the same size here, although
    // checkArea refuses them.
    const double dx = std::abs(Amax.x - Amin.x), dy = std::abs(Amax.y - Amin.y);
    Awidth = Aheight = 0;
    if (!(dx > 0 && dy > 0) || !std::isfinite(dx) || !std::isfinite(dy))
        return false;
    if (m_pixelsX > 0 && m_pixelsY > 0) {
        Awidth = m_pixelsX;
        Aheight = m_pixelsY;
    } else if (m_pixelsX > 0 || m_pixelsY > 0) {
        // The given count applies to the shorter side.
        const double f = std::max(m_pixelsX, m_pixelsY) / std::min(dx, dy);
        Awidth = pixelsOf(f * dx);
        Aheight = pixelsOf(f * dy);
    } else {
        // With the default resolution of 0.2 a tile of 120 x 100 units gets 24 x 20 pixels, and
        // one of 2 x 2 units (0.4, rounded to 0) still gets 1 x 1.
        Awidth = pixelsOf(m_resolution * dx);
        Aheight = pixelsOf(m_resolution * dy);
    }
    return Awidth > 0 && Aheight > 0;
}

bool TvxPMPicBuilderGenerator::fitsFormat(int32_t Awidth, int32_t Aheight) const {
    // The product is formed in double because it can pass int64_t: 2000000000 x 2000000000 x 4 is
    // 1.6e19, while INT64_MAX is about 9.2e18.
    if (double(Awidth) * Aheight * 4 > double(memoryLimit()))
        return false;
    if (m_format == PICBUILDER_FORMAT_TGA)
        return Awidth <= MAX_SIDE16 && Aheight <= MAX_SIDE16;
    if (m_format == PICBUILDER_FORMAT_TIF)
        return canStateTIF(Awidth, Aheight);
    // A BMP file states its size in 32 bits.
    return BMP_HEADER_SIZE + int64_t(Aheight) * bmpLineSize(Awidth, 3) <= int64_t(UINT32_MAX);
}

// Empty means that neither the pictures nor the overlay supplied anything, so no file is written
// and the run does not fail. Failed means that the reason has been logged here; callers just count
// it.
TvxPMPicBuilderGenerator::TTile TvxPMPicBuilderGenerator::generatePicture(const TFloat2d& Amin,
                                                                          const TFloat2d& Amax,
                                                                          const std::string& Asuffix) {
    if (!m_bitmap)
        createBitmap();
    const std::string name = m_filename + Asuffix;
    const std::string file = name + m_bitmap->getDefaultExtension();
    int32_t width = 0, height = 0;
    bool sized = getPixelSize(Amin, Amax, width, height) && fitsFormat(width, height);
    // An allocation that throws and a bitmap that ends up without data are treated alike: the tile
    // is refused and the loop can go on with the next.
    try {
        if (sized)
            m_bitmap->setSize(width, height);
    } catch (const std::bad_alloc&) {
        sized = false;
    }
    if (!sized || !m_bitmap->hasData()) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_picbuilder_tile_too_large",
                                                      {file, std::to_string(width), std::to_string(height)}));
        return TTile::failed;
    }
    // The corners arrive relative to the zero point. The absolute ones are needed for the
    // comparison with the pictures' extent and for the geo-reference file.
    const double x0 = Amin.x + m_zero.x, y0 = Amin.y + m_zero.y;
    const double x1 = Amax.x + m_zero.x, y1 = Amax.y + m_zero.y;
    const bool outside =
        !m_picExtent || m_picMin.x > x1 || x0 > m_picMax.x || m_picMin.y > y1 || y0 > m_picMax.y;
    // The texture manager is passed over just when no picture is active and the tile also lies off
    // the extent. With an active picture, a tile beside it is drawn and written too.
    const bool fromPictures = !(m_envOnly && outside);
    if (fromPictures) {
        // The project keeps colours red first; the manager takes blue in the lowest byte.
        const auto coldef = static_cast<uint32_t>(m_project.getColdef());
        // Red and blue change places while green and the top byte stay: 0x00332211 becomes
        // 0x00112233.
        const auto colour =
            static_cast<int32_t>((coldef & 0xFF00FF00u) | (coldef & 0xFFu) << 16 | (coldef >> 16 & 0xFFu));
        TDGMTexManager::SetZero(m_zero.x, m_zero.y, m_zero.z);
        // The rectangle is passed north edge first (Amax.y before Amin.y), matching the bitmap's
        // first row being north. The manager draws straight into the bitmap's memory, so the size
        // set above must be the width and height passed here.
        if (TDGMTexManager::GetTexture(Amin.x, Amax.y, Amax.x, Amin.y, width, height, colour, 0, 0,
                                       reinterpret_cast<int64_t>(m_bitmap->getData()), false) < 0) {
            logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_picbuilder_draw_failed", {file}));
            return TTile::failed;
        }
    } else {
        // White, alpha 0.
        uint8_t* data = m_bitmap->getData();
        for (size_t p = 0; p < m_bitmap->getDataSize(); p += 4) {
            data[p] = data[p + 1] = data[p + 2] = 255;
            data[p + 3] = 0;
        }
    }
    const bool rendered = m_envGenerator && m_envGenerator->render(Amin, Amax, *m_bitmap);
    if (!fromPictures && !rendered)
        return TTile::empty;
    // BMP files store their rows south first; the others are written north first.
    const bool southFirst = m_format != PICBUILDER_FORMAT_TGA && m_format != PICBUILDER_FORMAT_TIF;
    int32_t error = m_bitmap->save(file, 1, southFirst, 3);
    std::string failedFile = file;
    // The geo-reference file follows only a complete picture. Without a geo format the call
    // returns 0, so the ".bgr" name chosen below is then not used.
    if (error == 0) {
        error = writeGeoReference(name, width, height, x0, y0, x1, y1);
        failedFile = name + (m_geoformat == PICBUILDER_GEO_TFW ? ".tfw" : ".bgr");
    }
    if (error != 0) {
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText("IDS_picbuilder_write_failed", {failedFile, getErrorText(error)}));
        // A cut picture, or one whose place is not written, would mislead whoever finds it.
        fileDeleteRetry(file);
        return TTile::failed;
    }
    return TTile::written;
}

int32_t TvxPMPicBuilderGenerator::writeGeoReference(const std::string& Aname, int32_t Awidth, int32_t Aheight,
                                                    double x0, double y0, double x1, double y1) const {
    // The steps come from the whole pixel counts, not from the resolution, so the pixels span the
    // tile exactly even after rounding. A world file wants the north-west pixel's centre: for x0 =
    // 1000, y1 = 2100 and steps of 5 that is 1002.5 and 2097.5.
    const double stepX = std::abs(x1 - x0) / Awidth, stepY = std::abs(y1 - y0) / Aheight;
    if (m_geoformat == PICBUILDER_GEO_TFW)
        return writeWorldFile(Aname + ".tfw", {stepX, 0, 0, -stepY, x0 + stepX * 0.5, y1 - stepY * 0.5});
    if (m_geoformat == PICBUILDER_GEO_BGR) {
        std::string line;
        for (double value : {x0, y0, x1, y1})
            line += geoReferenceNumber(value) + " ";
        return writeGeoReferenceText(Aname + ".bgr", line + "1 1 \n");
    }
    return 0;
}

// An empty tile changes neither the counters nor the result.
void TvxPMPicBuilderGenerator::count(TTile Atile, bool& Aresult) {
    if (Atile == TTile::written)
        ++m_written;
    if (Atile == TTile::failed) {
        ++m_failed;
        Aresult = false;
    }
}

bool TvxPMPicBuilderGenerator::checkArea(const TFloat2d& Amin, const TFloat2d& Amax) {
    if (Amax.x - Amin.x > 0 && Amax.y - Amin.y > 0 && std::isfinite(Amax.x - Amin.x) &&
        std::isfinite(Amax.y - Amin.y))
        return true;
    logProjectLine(PROCESSLOG_ERROR,
                   resourceText("IDS_picbuilder_area_empty", {float2dToStr(Amin), float2dToStr(Amax)}));
    return false;
}

bool TvxPMPicBuilderGenerator::generatePicturesSecs() {
    TvxPMSectors& sectors = m_project.getSectors();
    // The lock is held for the whole run because the loop keeps references into the sector list,
    // whose indexes start at 1.
    TReadGuard guard(sectors);
    bool result = true;
    const int32_t n = sectors.getSectorCount();
    for (int32_t i = 1; i <= n; ++i) {
        showProgress(100.0 * i / n);
        const TvxPMDBSector& sector = *sectors.getSector(i);
        count(generatePicture(sector.m_min, sector.m_max,
                              TResourceWriterManager::generateRId(sector.m_line) +
                                  TResourceWriterManager::generateRId(sector.m_column)),
              result);
    }
    return result;
}

bool TvxPMPicBuilderGenerator::generatePicturesAnz(int32_t AcntX, int32_t AcntY) {
    TFloat2d min{}, max{};
    {
        TReadGuard guard(m_project.getSectors());
        m_project.getSectors().getMinMax(min, max);
    }
    return generatePicturesAreaLocalAnz(min, max, AcntX, AcntY);
}

bool TvxPMPicBuilderGenerator::generatePicturesSize(double AsizeX, double AsizeY) {
    TFloat2d min{}, max{};
    {
        TReadGuard guard(m_project.getSectors());
        m_project.getSectors().getMinMax(min, max);
    }
    return generatePicturesAreaLocalSize(min, max, AsizeX, AsizeY);
}

bool TvxPMPicBuilderGenerator::generatePicturesAreaGlobalAnz(const TFloat2d& Amin, const TFloat2d& Amax,
                                                             int32_t AcntX, int32_t AcntY) {
    return generatePicturesAreaLocalAnz(makeFloat2d(Amin.x - m_zero.x, Amin.y - m_zero.y),
                                        makeFloat2d(Amax.x - m_zero.x, Amax.y - m_zero.y), AcntX, AcntY);
}

bool TvxPMPicBuilderGenerator::generatePicturesAreaGlobalSize(const TFloat2d& Amin, const TFloat2d& Amax,
                                                              double AsizeX, double AsizeY) {
    return generatePicturesAreaLocalSize(makeFloat2d(Amin.x - m_zero.x, Amin.y - m_zero.y),
                                         makeFloat2d(Amax.x - m_zero.x, Amax.y - m_zero.y), AsizeX, AsizeY);
}

bool TvxPMPicBuilderGenerator::generatePicturesAreaLocalAnz(const TFloat2d& Amin, const TFloat2d& Amax,
                                                            int32_t AcntX, int32_t AcntY) {
    if (!checkArea(Amin, Amax))
        return false;
    bool result = true;
    // Counts below 1 are no error: nothing is written and the answer is true.
    if (AcntX < 1 || AcntY < 1)
        return result;
    const double stepX = (Amax.x - Amin.x) / AcntX, stepY = (Amax.y - Amin.y) / AcntY;
    for (int32_t i = 0; i < AcntY; ++i)
        for (int32_t j = 0; j < AcntX; ++j) {
            showProgress(100.0 * (j + double(i) * AcntX) / (double(AcntX) * AcntY));
            // Edges are computed from the area's corner, not by adding steps up, so neighbouring
            // tiles share identical edges and rounding does not pile up. Row 0 is the southern
            // one.
            const TFloat2d min = makeFloat2d(Amin.x + j * stepX, Amin.y + i * stepY);
            const TFloat2d max = makeFloat2d(Amin.x + (j + 1) * stepX, Amin.y + (i + 1) * stepY);
            count(generatePicture(min, max, index3(i) + index3(j)), result);
        }
    return result;
}

bool TvxPMPicBuilderGenerator::generatePicturesAreaLocalSize(const TFloat2d& Amin, const TFloat2d& Amax,
                                                             double AsizeX, double AsizeY) {
    if (!checkArea(Amin, Amax))
        return false;
    const double width = Amax.x - Amin.x, height = Amax.y - Amin.y;
    // A size of 0 would never leave the area; one so small that the tiles could not be
    // counted is refused as well.
    if (!(AsizeX > 0 && AsizeY > 0) || !(width / AsizeX < INT32_MAX) || !(height / AsizeY < INT32_MAX)) {
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText("IDS_picbuilder_size_invalid", {floatToStr(AsizeX), floatToStr(AsizeY)}));
        return false;
    }
    // The estimate counts one tile more than fits whole: 250 / 100 gives 2 + 1 = 3, the real
    // number, while 200 / 100 also gives 3 for two tiles. The progress therefore stays below 100.
    const int64_t nx = static_cast<int64_t>(width / AsizeX), ny = static_cast<int64_t>(height / AsizeY);
    const double total = double(nx + 1) * double(ny + 1);
    bool result = true;
    int64_t k = 0;
    // For a width of 250 and a size of 100 the columns start at 0, 100 and 200, and the last is
    // cut to 50. The epsilon stops a rounding remainder from adding a sliver tile.
    for (int32_t r = 0; Amax.y > Amin.y + r * AsizeY + AREA_EPSILON; ++r) {
        const double top = std::min(Amin.y + (r + 1) * AsizeY, Amax.y);
        for (int32_t c = 0; Amax.x > Amin.x + c * AsizeX + AREA_EPSILON; ++c) {
            showProgress(100.0 * double(k++) / total);
            const TFloat2d min = makeFloat2d(Amin.x + c * AsizeX, Amin.y + r * AsizeY);
            const TFloat2d max = makeFloat2d(std::min(Amin.x + (c + 1) * AsizeX, Amax.x), top);
            count(generatePicture(min, max, index3(r) + index3(c)), result);
        }
    }
    return result;
}

} // namespace vx
