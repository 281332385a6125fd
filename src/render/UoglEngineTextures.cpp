/*
 * Keeps the device textures of ToglTexture objects in a list searched by tid and uploads an image
 * when getTexture finds no entry for it. An entry holds the device name, the uploaded levels, the
 * size in megabytes and the tick of last use; m_texturesize is the running sum of those sizes, so
 * code that adds or deletes an entry has to adjust it. setup reads the budget and the managed
 * switch; when managed, makeRoom deletes the least recently used textures before an upload.
 * event_deleteTexture only marks an entry, and deleteMarkedTextures frees it later.
 */
#include "render/UoglEngineTextures.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/UStrNumbers.h"
#include "platform/URegistry.h"
#include "platform/UTickClock.h"
#include "render/UoglProbe.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {

VX_REGISTER_CLASS(ToglEngineTextures, TDBAbstractSortInt)

namespace {

constexpr double MEGABYTE = 1048576.0;
// Levels below the uploaded ones (made by the device) add half again.
constexpr double MIPMAP_FACTOR = 1.5;
constexpr double DEFAULT_MAXTEXTURESIZE = 2048;

// Leaves the new texture bound: the image, filter and size calls that follow work on the bound
// one.
void beginUpload(uint32_t& Aname) {
    glGenTextures(1, &Aname);
    glBindTexture(GL_TEXTURE_2D, Aname);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void linearFilters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Bytes the device holds for a level it was asked to compress; Afallback when it did not.
double compressedSize(int32_t Alevel, double Afallback) {
    GLint compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, Alevel, GL_TEXTURE_COMPRESSED, &compressed);
    if (!compressed)
        return Afallback;
    GLint size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, Alevel, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    return size;
}

uint32_t ddsFormat(uint32_t Aformat) {
    switch (Aformat) {
    case ToglTextureDDS::FORMAT_DXT1:
        return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case ToglTextureDDS::FORMAT_DXT3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case ToglTextureDDS::FORMAT_DXT5:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return 0;
    }
}

// The size of a DDS image's header before the first level.
constexpr int32_t DDS_HEADER = 128;

} // namespace

ToglEngineTextures::ToglEngineTextures() : TDBAbstractSortInt(sizeof(ToglEngineTexturesData), 1024) {}

// Sets the total back together with the entries. No device texture is freed here, and
// deleteTextures finds the names through the entries, so it has to run first.
void ToglEngineTextures::reset() {
    TDBAbstractSortInt::reset();
    m_texturesize = 0;
}

void ToglEngineTextures::setup() {
    std::string text;
    double budget = 0;
    // A damaged or non-positive budget is no budget the user meant: the default holds.
    m_maxtexturesize = accessApplicationRegistry("", "maxtexturesize", text, REG_MODE_READ) &&
                               !text.empty() && tryStrToFloat(text, budget) && budget > 0
                           ? budget
                           : DEFAULT_MAXTEXTURESIZE;
    text.clear();
    // The accepted spellings are exact, so "True" counts as off; saveSetup writes "true" or
    // "false".
    m_managed = accessApplicationRegistry("", "managedtextures", text, REG_MODE_READ) &&
                (text == "true" || text == "TRUE" || text == "ja" || text == "JA" || text == "X");
    m_compressed = hasGLExtension("ARB_texture_compression");
}

void ToglEngineTextures::saveSetup() const {
    std::string budget = floatToStrFixed(m_maxtexturesize, 8);
    accessApplicationRegistry("", "maxtexturesize", budget, REG_MODE_WRITE);
    std::string managed = m_managed ? "true" : "false";
    accessApplicationRegistry("", "managedtextures", managed, REG_MODE_WRITE);
}

ToglEngineTexturesData* ToglEngineTextures::entry(int32_t Atid) {
    const int32_t ind = searchIndex(Atid);
    return checkIndex(ind) ? static_cast<ToglEngineTexturesData*>(getItem(ind)) : nullptr;
}

void ToglEngineTextures::addEntry(const ToglTexture& Atexture, uint32_t Aname, int32_t Alevelmin,
                                  int32_t Alevelmax, double Abytes) {
    const double size = Abytes * MIPMAP_FACTOR / MEGABYTE;
    const ToglEngineTexturesData data{Atexture.tid, Aname, Alevelmin, Alevelmax, size, getTickCount(), false};
    addItem(&data);
    m_texturesize += size;
}

uint32_t ToglEngineTextures::getTexture(ToglTexture* Atexture, int32_t Alevelmin, int32_t Alevelmax) {
    if (!Atexture)
        return 0;
    if (auto* dds = dynamic_cast<ToglTextureDDS*>(Atexture))
        return loadDDS(*dds);
    // Without m_leveled such a texture is loaded like a plain one, from level 0 alone, and the
    // level arguments go unused, as they do for DDS images.
    if (auto* resmip = dynamic_cast<ToglTextureResmip*>(Atexture); resmip && m_leveled)
        return loadLevels(*resmip, Alevelmin, Alevelmax);
    return loadSingle(*Atexture);
}

uint32_t ToglEngineTextures::loadSingle(ToglTexture& Atexture) {
    // A hit only renews the tick, which keeps the texture away from the end where makeRoom deletes
    // first.
    if (ToglEngineTexturesData* cached = entry(Atexture.tid)) {
        cached->ticker = getTickCount();
        return cached->name;
    }
    bool loaded = false;
    const void* data = Atexture.get(loaded, 0);
    m_loaded = m_loaded || loaded;
    const double w = Atexture.width(), h = Atexture.height();
    // Twice the pixel count, at one byte compressed or four plain: 1024 x 1024 gives 2 or 8
    // megabytes. It is needed before the upload so that makeRoom can free space first.
    double estimate = m_compressed ? w * 2 * h : w * 2 * h * 4;
    makeRoom(estimate / MEGABYTE, nullptr);
    uint32_t name = 0;
    beginUpload(name);
    if (data) {
        glTexImage2D(GL_TEXTURE_2D, 0, m_compressed ? GL_COMPRESSED_RGBA : GL_RGBA, Atexture.width(),
                     Atexture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        oglEntryPoints().glGenerateMipmap(GL_TEXTURE_2D);
        glFlush();
        // Only after the upload can the device tell the real size of level 0; the factor of 2
        // matches the estimate above.
        if (m_compressed)
            estimate = 2 * compressedSize(0, w * h * 4);
    }
    // The image may go now, since glTexImage2D has already copied it.
    Atexture.unload(0, false);
    linearFilters();
    addEntry(Atexture, name, 0, 0, estimate);
    return name;
}

uint32_t ToglEngineTextures::loadDDS(ToglTextureDDS& Atexture) {
    if (ToglEngineTexturesData* cached = entry(Atexture.tid)) {
        cached->ticker = getTickCount();
        return cached->name;
    }
    bool loaded = false;
    const auto* data = static_cast<const uint8_t*>(Atexture.get(loaded, 0));
    m_loaded = m_loaded || loaded;
    // Nothing is entered for a missing image, so the next call tries to load it again.
    if (!data) {
        Atexture.unload(0, false);
        return 0;
    }
    const double estimate = static_cast<double>(Atexture.width()) * 2 * Atexture.height();
    makeRoom(estimate / MEGABYTE, nullptr);
    uint32_t name = 0;
    beginUpload(name);
    const uint32_t format = ddsFormat(Atexture.format());
    int64_t offset = DDS_HEADER;
    int32_t w = Atexture.width(), h = Atexture.height();
    int32_t levels = 0;
    for (; levels < std::max(1, Atexture.mipmaps()); ++levels) {
        // Blocks cover 4 x 4 pixels and partly filled ones count whole: 256 x 256 with 8-byte
        // blocks takes 64 * 64 * 8 = 32768 bytes, and a 1 x 1 level still takes one block. The
        // product runs in 64 bits so that it cannot overflow an int before the check below.
        const int64_t size = static_cast<int64_t>(Atexture.getBlocksize()) * ((w + 3) / 4) * ((h + 3) / 4);
        // Never past the image held, whatever its header says.
        if (offset + size > Atexture.size())
            break;
        oglEntryPoints().glCompressedTexImage2DARB(GL_TEXTURE_2D, levels, format, w, h, 0,
                                                   static_cast<GLsizei>(size), data + offset);
        offset += size;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // A file with fewer levels than the whole chain would leave the texture incomplete under
    // mip-mapped filters, and then nothing of it would be drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(0, levels - 1));
    linearFilters();
    addEntry(Atexture, name, 0, 0, estimate);
    Atexture.unload(0, false);
    return name;
}

double ToglEngineTextures::estimateLevels(const ToglTextureResmip& Atexture, int32_t Afrom,
                                          int32_t Ato) const {
    double estimate = 0;
    // Each level halves both sides: for 1024 x 1024, levels 1 to 2 give 512 * 512 + 256 * 256 =
    // 327680 bytes compressed, at one per pixel, and four times that plain. An empty range gives
    // 0.
    for (int32_t level = Afrom; level <= Ato; ++level)
        estimate += static_cast<double>(Atexture.level0pxx() >> level) * (Atexture.level0pxy() >> level);
    return m_compressed ? estimate : estimate * 4;
}

// The texture must already be bound. Each level is unloaded right after its upload, before the
// next one is fetched. The returned bytes leave out MIPMAP_FACTOR, which addEntry or loadLevels
// applies.
double ToglEngineTextures::uploadLevels(ToglTextureResmip& Atexture, int32_t Afrom, int32_t Ato) {
    double bytes = 0;
    for (int32_t level = Afrom; level <= Ato; ++level) {
        bool loaded = false;
        const void* data = Atexture.get(loaded, level);
        m_loaded = m_loaded || loaded;
        const int32_t w = Atexture.level0pxx() >> level, h = Atexture.level0pxy() >> level;
        const double plain = static_cast<double>(w) * h * 4;
        glTexImage2D(GL_TEXTURE_2D, level, m_compressed ? GL_COMPRESSED_RGBA : GL_RGBA, w, h, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, data);
        glFlush();
        bytes += m_compressed ? compressedSize(level, plain) : plain;
        Atexture.unload(level, false);
    }
    return bytes;
}

uint32_t ToglEngineTextures::loadLevels(ToglTextureResmip& Atexture, int32_t Alevelmin, int32_t Alevelmax) {
    const int32_t lowest = std::max(0, Alevelmin);
    const int32_t highest = Alevelmax == -1 ? Atexture.levelmax() : Alevelmax;
    ToglEngineTexturesData* cached = entry(Atexture.tid);
    if (!cached) {
        makeRoom(estimateLevels(Atexture, lowest, highest) / MEGABYTE, nullptr);
        uint32_t name = 0;
        beginUpload(name);
        const double bytes = uploadLevels(Atexture, lowest, highest);
        // The device's default range starts at level 0, which may not be uploaded here; the
        // texture would then count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, lowest);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, highest);
        linearFilters();
        addEntry(Atexture, name, lowest, highest, bytes);
        return name;
    }
    // The range only grows, and without gaps: with levels 3 to 5 held and 0 to 1 asked for, lo is
    // 0 and hi is 5, and levels 0 to 2 are uploaded.
    const int32_t lo = std::min(lowest, cached->levelmin), hi = std::max(cached->levelmax, highest);
    if (lo < cached->levelmin || hi > cached->levelmax) {
        const double estimate =
            (lo < cached->levelmin ? estimateLevels(Atexture, lo, cached->levelmin - 1) : 0) +
            (hi > cached->levelmax ? estimateLevels(Atexture, cached->levelmax + 1, hi) : 0);
        // makeRoom spares this texture but may delete others from the list, after which the old
        // pointer can no longer be relied on.
        if (makeRoom(estimate / MEGABYTE, &Atexture))
            cached = entry(Atexture.tid);
        glBindTexture(GL_TEXTURE_2D, cached->name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        double bytes = 0;
        // Both branches compare with the old bounds, so the entry takes over lo and hi only after
        // the uploads.
        if (lo < cached->levelmin)
            bytes += uploadLevels(Atexture, lo, cached->levelmin - 1);
        if (hi > cached->levelmax)
            bytes += uploadLevels(Atexture, cached->levelmax + 1, hi);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, lo);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, hi);
        linearFilters();
        const double size = bytes * MIPMAP_FACTOR / MEGABYTE;
        cached->size += size;
        m_texturesize += size;
        cached->levelmin = lo;
        cached->levelmax = hi;
    }
    cached->ticker = getTickCount();
    return cached->name;
}

// Frees space for Asize megabytes, sparing Aexcept, and returns whether it went through the list.
// With 2000 of 2048 used and 100 asked for, at least 52 have to go. When nothing is left to delete
// it ends above the budget, and the callers upload all the same.
bool ToglEngineTextures::makeRoom(double Asize, const ToglTexture* Aexcept) {
    if (!m_managed || m_texturesize + Asize <= m_maxtexturesize)
        return false;
    m_loaded = true;
    // Collects tids rather than positions, because deleteItem below can shift the positions.
    m_texsort.clear();
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglEngineTexturesData& data = getItemData(i);
        if (!Aexcept || data.tid != Aexcept->tid)
            m_texsort.emplace_back(data.ticker, data.tid);
    }
    // Most recent first, so the least recently used stands last.
    std::stable_sort(m_texsort.begin(), m_texsort.end(),
                     [](const auto& Aa, const auto& Ab) { return Aa.first > Ab.first; });
    while (m_texturesize + Asize > m_maxtexturesize && !m_texsort.empty()) {
        const int32_t ind = searchIndex(m_texsort.back().second);
        m_texsort.pop_back();
        if (!checkIndex(ind))
            continue;
        // This refers to the stored item, so its name and size have to be used before deleteItem.
        const ToglEngineTexturesData& data = getItemData(ind);
        glDeleteTextures(1, &data.name);
        m_texturesize -= data.size;
        deleteItem(ind);
    }
    glFlush();
    return true;
}

// Makes no device call: getTexture keeps returning the marked texture until deleteMarkedTextures
// runs.
void ToglEngineTextures::event_deleteTexture(ToglTexture* Atexture) {
    if (ToglEngineTexturesData* cached = Atexture ? entry(Atexture->tid) : nullptr)
        cached->marked = true;
}

void ToglEngineTextures::deleteWhere(bool AmarkedOnly) {
    // Runs downwards so that a deletion does not move items still to be visited.
    for (int32_t i = maxind(); i >= 1; --i) {
        const ToglEngineTexturesData& data = getItemData(i);
        if (AmarkedOnly && !data.marked)
            continue;
        glDeleteTextures(1, &data.name);
        m_texturesize -= data.size;
        deleteItem(i);
    }
    glFlush();
}

void ToglEngineTextures::deleteMarkedTextures() {
    deleteWhere(true);
}

// Subtracting the sizes one by one may leave a rounding remainder in the total; reset sets it to
// exactly 0.
void ToglEngineTextures::deleteTextures() {
    deleteWhere(false);
}

} // namespace vx
