/*
 * Loads a colour image and an optional alpha image from files, merges them and turns the result
 * into a texture. The generator holds one image at a time: setImage replaces it, releaseImage
 * drops it, and the steps in between read its size, type and bytes from the shared fields.
 * loadImages fills those fields, createTextureObject picks a texture class to suit them,
 * fillTexture hands the data over, and the finished texture goes to oglTextures. The definition,
 * written as a string, is the key under which a texture is searched for before a new one is made.
 * The log variant wraps loading to report how each file fared.
 */
#include "scene/objects/textures/UoglImportTextureGenerator.h"

#include <cstring>
#include <vector>

#include "core/UBitmapBMP.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/bitmaps/UBitmapImport.h"
#include "scene/objects/textures/UoglTexturesInternal.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportTextureGeneratorInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(ToglImportTextureGenerator, ToglImportTextureGeneratorInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglImportTextureGeneratorLog, ToglImportTextureGenerator)

void ToglImportTextureGeneratorDefinition::init() {
    *this = ToglImportTextureGeneratorDefinition{};
}

// Clears just the file names; the alpha mode, key and delta stay until init resets the whole
// definition.
void ToglImportTextureGeneratorDefinition::done() {
    m_tex.clear();
    m_texAlpha.clear();
}

void ToglImportTextureGeneratorDefinition::defineTexAlpha(const std::string& AfilenameI,
                                                          const std::string& AfilenameA) {
    setTex(AfilenameI);
    setTexAlpha(AfilenameA);
}

// The key and delta matter only in this mode. If there is no alpha file, the key is applied to the
// colour image itself.
void ToglImportTextureGeneratorDefinition::defineTexAlphaCalc(const std::string& AfilenameI,
                                                              const std::string& AfilenameA,
                                                              const ToglColor& Aalphakey,
                                                              const ToglColor& Aalphadelta) {
    m_alphaCalc = true;
    defineTexAlpha(AfilenameI, AfilenameA);
    m_alphaKey = Aalphakey;
    m_alphaDelta = Aalphadelta;
}

// The order of the parts must match the order in which setDefinition reads them. The string also
// identifies the texture in searchTexture, so changing its form changes what counts as the same
// texture.
std::string ToglImportTextureGeneratorDefinition::getDefinition() const {
    return m_tex + "," + m_texAlpha + "," + boolToStr(m_alphaCalc) + "," + m_alphaKey.getDefinition() + "," +
           m_alphaDelta.getDefinition();
}

void ToglImportTextureGeneratorDefinition::setDefinition(const std::string& Adefinition) {
    // Each cut takes the first part off this copy, so the statements below must stay in the order
    // of the parts.
    std::string rest = Adefinition;
    setTex(cutTokenTrim(rest, ','));
    setTexAlpha(cutTokenTrim(rest, ','));
    m_alphaCalc = strToBool(cutTokenTrim(rest, ','));
    m_alphaKey.setDefinition(cutTokenTrim(rest, ','));
    m_alphaDelta.setDefinition(cutTokenTrim(rest, ','));
}

} // namespace vx

namespace vx {

// --- ToglImportTextureGenerator -----------------------------------------------------

void ToglImportTextureGenerator::setImage(int32_t Awidth, int32_t Aheight, TBitmapBuffer Adata, int32_t Asize,
                                          int32_t Atype) {
    // Frees the previous image first and zeroes its size, so this has to come before the new
    // values are stored.
    releaseImage(true);
    m_width = Awidth;
    m_height = Aheight;
    m_data = std::move(Adata);
    m_size = Asize;
    m_type = Atype;
}

// Pass true to free the pixels and false to let go of them when they already belong to another
// owner; false anywhere else would leak them. Size in bytes and type keep their old values until
// the next setImage.
void ToglImportTextureGenerator::releaseImage(bool Afree) {
    if (Afree)
        m_data.reset();
    else
        static_cast<void>(m_data.release());
    m_width = 0;
    m_height = 0;
}

// Drops one leading parent step after each miss: "../../a.bmp" is tried as given, then as
// "../a.bmp", then as "a.bmp". Returns an empty path when no step is left to drop.
std::string ToglImportTextureGenerator::findImageFile(const std::string& Afilename) {
    std::string path = Afilename;
    while (!fileExists(path)) {
        if (!path.starts_with("..\\") && !path.starts_with("../"))
            return {};
        // Both spellings of the step are three characters long. The path shrinks on every turn, so
        // the loop ends.
        path.erase(0, 3);
    }
    return path;
}

bool ToglImportTextureGenerator::loadImageFile(const std::string& Afilename) {
    return getFileExt(Afilename) == ".dds" ? loadDDSFile(Afilename) : loadBitmapFile(Afilename);
}

bool ToglImportTextureGenerator::loadDDSFile(const std::string& Afilename) {
    const std::string path = findImageFile(Afilename);
    std::vector<uint8_t> bytes;
    // The size is kept as a 32-bit signed number, so larger files are refused, as are empty ones.
    if (path.empty() || !fileLoad(path, bytes) || bytes.empty() || bytes.size() > INT32_MAX)
        return false;
    // The bytes move into a buffer of the kind m_data owns, so that every image is freed in the
    // same way.
    TBitmapBuffer data = allocBitmapBuffer(bytes.size());
    std::memcpy(data.get(), bytes.data(), bytes.size());
    // Width and height stay 0 because the file is kept whole and unparsed; for this type the byte
    // count describes the data.
    setImage(0, 0, std::move(data), static_cast<int32_t>(bytes.size()), IMAGE_DDS);
    return true;
}

bool ToglImportTextureGenerator::loadBitmapFile(const std::string& Afilename) {
    const std::string path = findImageFile(Afilename);
    if (path.empty())
        return false;
    TBitmapImport bitmap;
    // Zero means success here, the opposite of the bool results around it.
    if (bitmap.load(path, true) != 0)
        return false;
    // Read before ownData takes the pixels away, so the sizes do not depend on the state in which
    // that leaves the bitmap.
    const int32_t width = bitmap.getWidth();
    const int32_t height = bitmap.getHeight();
    // Four bytes a pixel: 256 x 128 gives 131072.
    setImage(width, height, bitmap.ownData(), width * height * 4, IMAGE_PIXELS);
    return true;
}

bool ToglImportTextureGenerator::loadImages(const ToglImportTextureGeneratorDefinition& Adefinition) {
    // The key mode is tested first because it deals with an alpha file itself; the other way
    // round, a definition with both would have its alpha copied and the key ignored.
    if (Adefinition.m_alphaCalc)
        return loadImageWithAlphaKey(Adefinition);
    if (Adefinition.hasTexAlpha())
        return loadImageWithAlphaTexture(Adefinition);
    return loadImagePlain(Adefinition);
}

bool ToglImportTextureGenerator::loadImagePlain(const ToglImportTextureGeneratorDefinition& Adefinition) {
    return loadImageFile(Adefinition.m_tex);
}

// Lends the pixels to a bitmap without giving up ownership: what the bitmap writes lands in
// m_data, and it must not be used after the image is released.
void ToglImportTextureGenerator::wrapImage(TBitmapMemory& Abitmap) {
    Abitmap.setBpp(4);
    Abitmap.assignData(m_data.get(), m_width, m_height, 1, false);
}

void ToglImportTextureGenerator::warnDDSWithoutAlpha(const std::string& Afilename) const {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(resourceText("IDS_app_texload_ddsalpha") + " " + Afilename);
}

// Shared by both alpha modes, which differ only in Aapply, called with the alpha image and the
// colour image at equal size. The alpha file is loaded first and moved aside, because the second
// load reuses the fields; the colour image is thus the one left in m_data at the end.
template <class TApply>
bool ToglImportTextureGenerator::loadWithAlphaImage(const ToglImportTextureGeneratorDefinition& Adefinition,
                                                    TApply Aapply) {
    if (!loadImageFile(Adefinition.m_texAlpha))
        return false;
    // Remembered now, since loading the colour image overwrites m_type.
    const bool alphaIsDDS = m_type == IMAGE_DDS;
    TBitmapBMP alpha;
    alpha.setBpp(4);
    if (!alphaIsDDS)
        alpha.assignData(std::move(m_data), m_width, m_height, 1, false);
    // The pixels of a bitmap have already moved to alpha, so for them this only clears the size;
    // DDS data is freed here.
    releaseImage(true);
    if (!loadImageFile(Adefinition.m_tex))
        return false;
    // DDS data is not unpacked into pixels, so nothing can be merged. The colour image is kept as
    // loaded and the call still succeeds, with a warning that names the alpha file if that is a
    // DDS, even when both are.
    if (alphaIsDDS || m_type == IMAGE_DDS) {
        warnDDSWithoutAlpha(alphaIsDDS ? Adefinition.m_texAlpha : Adefinition.m_tex);
        return true;
    }
    TBitmapBMP image;
    wrapImage(image);
    if (alpha.getWidth() == m_width && alpha.getHeight() == m_height) {
        Aapply(alpha, image);
        return true;
    }
    // Aapply pairs the images pixel by pixel, so the alpha is brought to the colour image's size:
    // 64 x 64 becomes 256 x 256 for an image of that size. The colour image is never resized.
    TBitmapBMP resampled;
    resampled.setSize(m_width, m_height);
    alpha.resample(resampled);
    Aapply(resampled, image);
    return true;
}

bool ToglImportTextureGenerator::loadImageWithAlphaTexture(
    const ToglImportTextureGeneratorDefinition& Adefinition) {
    return loadWithAlphaImage(Adefinition, [](const TBitmapAbstract& Aalpha, TBitmapAbstract& Aimage) {
        Aalpha.copyChannel(Aimage, 24, 24);
    });
}

bool ToglImportTextureGenerator::loadImageWithAlphaKey(
    const ToglImportTextureGeneratorDefinition& Adefinition) {
    if (Adefinition.hasTexAlpha()) {
        // The key is compared with the pixels of the alpha file, and the result is written into
        // the colour image.
        return loadWithAlphaImage(Adefinition, [&](const TBitmapAbstract& Aalpha, TBitmapAbstract& Aimage) {
            Aalpha.calcAlpha(Aimage, Adefinition.m_alphaKey, Adefinition.m_alphaDelta);
        });
    }
    if (!loadImageFile(Adefinition.m_tex))
        return false;
    if (m_type == IMAGE_DDS) {
        warnDDSWithoutAlpha(Adefinition.m_tex);
        return true;
    }
    TBitmapBMP image;
    wrapImage(image);
    // Source and target are the same pixels, so calcAlpha has to work in place.
    image.calcAlpha(image, Adefinition.m_alphaKey, Adefinition.m_alphaDelta);
    return true;
}

// Tests type and m_dds in the same order as fillTexture. Keep the two in step, and both values
// unchanged between the calls, or the fill step meets a class it does not accept.
std::unique_ptr<ToglTexture> ToglImportTextureGenerator::createTextureObject() {
    if (m_type == IMAGE_DDS)
        return std::make_unique<ToglTextureDDSInternalGenerated>();
    if (m_dds)
        return std::make_unique<ToglTextureBMPDDSInternalGenerated>();
    return std::make_unique<ToglTextureBMPInternalGenerated>();
}

void ToglImportTextureGenerator::fillTexture(ToglTexture& Atexture,
                                             const ToglImportTextureGeneratorDefinition& Adefinition) {
    if (m_type == IMAGE_DDS)
        fillTextureDDS(Atexture, Adefinition);
    else if (m_dds)
        fillTextureBMPDDS(Atexture, Adefinition);
    else
        fillTextureBMP(Atexture, Adefinition);
}

void ToglImportTextureGenerator::fillTextureDDS(ToglTexture& Atexture,
                                                const ToglImportTextureGeneratorDefinition& Adefinition) {
    // A texture of another class is left untouched and no error is raised; this can happen when
    // generateTextureTo is given an existing texture.
    if (auto* texture = dynamic_cast<ToglTextureDDSInternalInterface*>(&Atexture)) {
        // Only a pointer is passed and the callers release the image straight afterwards, so
        // setData must be done with the bytes when it returns.
        texture->setData(m_data.get(), m_size);
        const std::string definition = Adefinition.getDefinition();
        texture->define(&definition);
    }
}

void ToglImportTextureGenerator::fillTextureBMPDDS(ToglTexture& Atexture,
                                                   const ToglImportTextureGeneratorDefinition& Adefinition) {
    if (auto* texture = dynamic_cast<ToglTextureBMPDDSInternalInterface*>(&Atexture)) {
        // Raw pixels carry no header, so the size goes along with them.
        texture->setData(m_width, m_height, m_data.get());
        const std::string definition = Adefinition.getDefinition();
        texture->define(&definition);
    }
}

void ToglImportTextureGenerator::fillTextureBMP(ToglTexture& Atexture,
                                                const ToglImportTextureGeneratorDefinition& Adefinition) {
    if (auto* texture = dynamic_cast<ToglTextureBMPInternalInterface*>(&Atexture)) {
        // The engine delivers rows top-down: the texture turns them over along with the
        // colour bytes.
        TBitmapMemory bitmap;
        bitmap.assignData(std::move(m_data), m_width, m_height, 1, false);
        texture->setDataAndOwn(bitmap);
        // The pixels went on with the bitmap, so they must not be freed here; only the size is
        // cleared.
        releaseImage(false);
        const std::string definition = Adefinition.getDefinition();
        texture->define(&definition);
    }
}

// Looks among the DDS textures first, so one of these wins over a BMP texture with the same
// source. Null if neither exists or there is no texture list.
ToglTexture* ToglImportTextureGenerator::searchTexture(const std::string& Asource) {
    if (!oglTextures)
        return nullptr;
    if (ToglTexture* found = oglTextures->search(&Asource, ToglTextureDDSInternalInterface::classInfo()))
        return found;
    return oglTextures->search(&Asource, ToglTextureBMPInternalInterface::classInfo());
}

// Returns null if loading fails, if data is required but the texture is not valid, or if there is
// no list to add to; a texture already made is then destroyed with its unique_ptr. On success the
// list takes ownership and the caller gets a plain pointer.
ToglTexture*
ToglImportTextureGenerator::generateRegistered(const ToglImportTextureGeneratorDefinition& Adefinition,
                                               bool AneedsData) {
    if (!loadImages(Adefinition))
        return nullptr;
    std::unique_ptr<ToglTexture> texture = createTextureObject();
    fillTexture(*texture, Adefinition);
    // Must follow fillTexture, which reads m_data, and comes before the checks so that a refused
    // texture leaves no image behind.
    releaseImage(true);
    if ((AneedsData && !texture->valid()) || !oglTextures)
        return nullptr;
    return oglTextures->add(std::move(texture));
}

ToglTexture*
ToglImportTextureGenerator::generateTexture(const ToglImportTextureGeneratorDefinition& Adefinition) {
    // An internal texture whose data could not be made is not registered.
    return generateRegistered(Adefinition, true);
}

void ToglImportTextureGenerator::generateTextureTo(const ToglImportTextureGeneratorDefinition& Adefinition,
                                                   ToglTexture& Atexture) {
    // If loading fails, the texture keeps its former contents.
    if (!loadImages(Adefinition))
        return;
    fillTexture(Atexture, Adefinition);
    releaseImage(true);
}

std::unique_ptr<ToglTexture> ToglImportTextureGenerator::createTextureFromData(const std::string& Adefinition,
                                                                               int32_t Awidth,
                                                                               int32_t Aheight,
                                                                               TBitmapBuffer Adata) {
    // Keeps the pixels in m_data, where they remain until the next setImage or releaseImage.
    setImage(Awidth, Aheight, std::move(Adata), Awidth * Aheight * 4, IMAGE_PIXELS);
    // Uses this one class whatever m_dds says, unlike createTextureObject.
    auto texture = std::make_unique<ToglTextureBMPDDSInternal>(m_width, m_height, m_data.get());
    texture->define(&Adefinition);
    return texture;
}

ToglTexture* ToglImportTextureGenerator::generateTexture(const std::string& Adefinition, int32_t Awidth,
                                                         int32_t Aheight, TBitmapBuffer Adata) {
    std::unique_ptr<ToglTexture> texture =
        createTextureFromData(Adefinition, Awidth, Aheight, std::move(Adata));
    if (!texture || !texture->valid() || !oglTextures)
        return nullptr;
    return oglTextures->add(std::move(texture));
}

// A match returns the existing texture without reading any file, so definitions that give the same
// string share one texture.
ToglTexture* ToglImportTextureGenerator::searchAndGenerateTexture(
    const ToglImportTextureGeneratorDefinition& Adefinition) {
    if (ToglTexture* found = searchTexture(Adefinition.getDefinition()))
        return found;
    return generateTexture(Adefinition);
}

ToglTexture* ToglImportTextureGenerator::searchAndGenerateTexture(const std::string& Asource, int32_t Awidth,
                                                                  int32_t Aheight, TBitmapBuffer Adata) {
    // On a match Adata is not used and is freed on return.
    if (ToglTexture* found = searchTexture(Asource))
        return found;
    return generateTexture(Asource, Awidth, Aheight, std::move(Adata));
}

// --- ToglImportTextureGeneratorLog --------------------------------------------------

bool ToglImportTextureGeneratorLog::loadImageFile(const std::string& Afilename) {
    // The result is passed on unchanged; the log, if there is one, gets a dump line on success and
    // an error on failure.
    const bool loaded = ToglImportTextureGenerator::loadImageFile(Afilename);
    if (TProcessLogInterface* log = resourceProcessLog()) {
        if (loaded)
            log->addDump(resourceText(TEXT_TEXTURE_IMAGE_READ) + " " + Afilename);
        else
            log->addError(resourceText(TEXT_TEXTURE_IMAGE_MISSING) + " " + Afilename);
    }
    return loaded;
}

} // namespace vx
