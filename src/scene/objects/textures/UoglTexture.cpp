/*
 * Implements the common part of textures and the registry that owns them. Requests by resource,
 * bitmap file, XML or stream take one path: a search for a registered texture of the same kind and
 * identity, and only without a match a new one that gets the next id. Reading from a stream adds a
 * step in which generated kinds make their image data. Freeing runs through resetItem, and a
 * kind's destructor has to call release while its own data still exists.
 */
#include "scene/objects/textures/UoglTexture.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/ClassRegistryCreate.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglRegistryItems.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglTexture, TObject)
VX_REGISTER_CLASS(ToglTextures, TDBAbstractSortInt)

ToglTextures* oglTextures = nullptr;

namespace {

// The kinds that streams and XML may name, in the order they are tried. The generated
// kinds register themselves under these names with the class registry.
constexpr std::array<std::string_view, 8> STREAMED_TEXTURE_KINDS = {
    "ToglTextureRes",
    "ToglTextureDDSRes",
    "ToglTextureResmip",
    "ToglTextureBmp",
    "ToglTextureDDSInternalGenerated",
    "ToglTextureDDSInternal",
    "ToglTextureBMPDDSInternalGenerated",
    "ToglTextureBMPDDSInternal",
};

// Without a process log the message is dropped; the caller still reports the failure by returning
// null.
void warn(const char* Akey, const std::string& Aparameter) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(resourceText(Akey, {Aparameter}));
}

} // namespace

// Cuts bytes, not characters, and leaves shorter ids alone. Ids that differ only after byte 128
// therefore lead to the same texture.
TResourceId cutTextureRid(std::string_view Arid) {
    return TResourceId(Arid.substr(0, TEXTURE_RID_MAX));
}

// --- ToglTexture ---------------------------------------------------------------------

ToglTexture::~ToglTexture() {
    // Does nothing when the kind's destructor has already called release.
    release();
}

void ToglTexture::release() {
    if (m_released)
        return;
    // Set before the engine is called, so that a second call, from the base destructor or from
    // within the event, returns at once.
    m_released = true;
    if (ToglEngineInterface* engine = getOglEngine())
        engine->event_deleteTexture(this);
    // Only a kind's own destructor can reach its unload; from here the kind is gone. The
    // highest level may come from a damaged stream: no image has more than 32 levels.
    if (typeid(*this) != typeid(ToglTexture))
        for (int32_t level = 0; level <= std::min(getLevelmax(), 31); ++level)
            unload(level, true);
    m_width = 0;
    m_height = 0;
}

// Copies size and validity only. Id, use count and image data stay the target's own, so its place
// in the registry does not change.
void ToglTexture::assign(const ToglTexture& Asource) {
    m_width = Asource.m_width;
    m_height = Asource.m_height;
    m_valid = Asource.m_valid;
}

void ToglTexture::dump() const {
    std::printf("Textur (%d, use %d):\n  %s\n", tid, m_use, getConstruction(' ').c_str());
}

std::string ToglTexture::getExportFilename(const std::string& Afilename) {
    return changeFileExt(Afilename, ".bmp");
}

// --- ToglTextures --------------------------------------------------------------------

ToglTextures::ToglTextures(int32_t Aautoinc) : TDBAbstractSortInt(sizeof(ToglTexture*), Aautoinc) {}

ToglTextures::~ToglTextures() {
    // Must happen here: once the base destructor runs, resetItem no longer resolves to this class
    // and the textures would not be deleted.
    reset();
}

void ToglTextures::reset() {
    TDBAbstractSortInt::reset();
    // Ids are handed out again from 1, so an id remembered from before a reset may name another
    // texture.
    m_lasttid = 0;
    m_textureGenerator.reset();
}

void ToglTextures::resetItem(void* Aitem) {
    // The item is the registry's slot, which holds a pointer, and not the texture itself.
    auto& texture = *static_cast<ToglTexture**>(Aitem);
    delete texture;
    texture = nullptr;
}

const void* ToglTextures::getItemKey(const void* Aitem) const {
    // The sort key lives inside the texture, so tid must not change while the texture is
    // registered, and a slot in use must not be null.
    return &(*static_cast<ToglTexture* const*>(Aitem))->tid;
}

ToglTexture* ToglTextures::getTextureFromId(int32_t Atid) const {
    const int32_t ind = searchIndex(Atid);
    // Registry indices start at 1, so anything below means not found. Id 0, which getTextureId
    // gives for a null texture, is not one that add hands out.
    return ind > 0 ? getTexture(ind) : nullptr;
}

ToglTexture* ToglTextures::add(std::unique_ptr<ToglTexture> Atexture) {
    ToglTexture* texture = Atexture.release();
    texture->setValid(true);
    // The id must be set before addItem, which sorts by it. Ids only rise until the next reset, so
    // those of freed textures are not used again before then. No search for an equal texture
    // happens here; that is the caller's part.
    texture->tid = ++m_lasttid;
    addItem(&texture);
    return texture;
}

ToglTexture* ToglTextures::search(const void* Aparams, TObjectClass AtextureClass) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglTexture* texture = getTexture(i);
        // The class test must come first: Aparams has no type of its own, and equal reads it as
        // the identity type of its kind.
        if (texture->isClass(AtextureClass) && texture->equal(Aparams))
            return texture;
    }
    return nullptr;
}

ToglTexture* ToglTextures::addRes(std::string_view Arid) {
    TResourceManager* manager = getResourceManager();
    // Without a resource manager the type counts as 0. The lookup uses the full id; the cut to 128
    // bytes follows in the called method.
    switch (manager ? manager->getTyp(Arid) : 0) {
    case RES_TYPE_BMP32:
        return addBmpRes(Arid);
    case RES_TYPE_DDS:
        return addDDSRes(Arid);
    default:
        return nullptr;
    }
}

// Aparams must point to the identity type of TKind, such as TResourceId for ToglTextureRes or
// std::string for ToglTextureBmp. Aname appears only in the warning. When define fails, the new
// object is freed and no id is used up, so a later request tries again.
template <class TKind>
ToglTexture* ToglTextures::findOrCreate(const void* Aparams, const std::string& Aname,
                                        const char* AwarningKey) {
    if (ToglTexture* found = search(Aparams, TKind::classInfo()))
        return found;
    auto texture = std::make_unique<TKind>();
    if (texture->define(Aparams))
        return add(std::move(texture));
    warn(AwarningKey, Aname);
    return nullptr;
}

ToglTexture* ToglTextures::addBmpRes(std::string_view Arid) {
    const TResourceId rid = cutTextureRid(Arid);
    return findOrCreate<ToglTextureRes>(&rid, rid, "IDS_app_texload_texs_res");
}

ToglTexture* ToglTextures::addDDSRes(std::string_view Arid) {
    const TResourceId rid = cutTextureRid(Arid);
    return findOrCreate<ToglTextureDDSRes>(&rid, rid, "IDS_app_texload_texs_ddsres");
}

ToglTexture* ToglTextures::addRMIP(std::string_view Arid, int32_t Alevel0pxx, int32_t Alevel0pxy,
                                   int32_t Alevelmax) {
    // makeParams takes the highest level before the two pixel sizes, the other way round from this
    // method.
    const ToglTextureResmipData params =
        ToglTextureResmip::makeParams(Arid, Alevelmax, Alevel0pxx, Alevel0pxy);
    return findOrCreate<ToglTextureResmip>(&params, params.baseRid, "IDS_app_texload_texs_res");
}

ToglTexture* ToglTextures::addBmp(const std::string& Abmpfile) {
    return findOrCreate<ToglTextureBmp>(&Abmpfile, Abmpfile, "IDS_app_texload_texs_bmp");
}

void ToglTextures::deleteUnusedTextures() {
    takeUnusedItems<ToglTexture>(*this);
}

std::unique_ptr<ToglTexture> ToglTextures::createTexture(std::string_view Aclassname) {
    return createRegisteredOf<ToglTexture>(STREAMED_TEXTURE_KINDS, Aclassname);
}

void ToglTextures::saveTex(const ToglTexture& Atexture, TXMLTag& Axmltag) {
    Axmltag.setParam("type", Atexture.className());
    Atexture.save(Axmltag);
}

ToglTexture* ToglTextures::registerUnique(std::unique_ptr<ToglTexture> Atexture) {
    // On a match the new texture is still owned by the parameter and is freed on return.
    if (ToglTexture* found = search(Atexture->getParams(), Atexture->classType()))
        return found;
    return add(std::move(Atexture));
}

ToglTexture* ToglTextures::loadTex(const TXMLTag& Axmltag) {
    std::unique_ptr<ToglTexture> texture = createTexture(Axmltag.getParam("type"));
    if (!texture || !texture->load(Axmltag))
        return nullptr;
    return registerUnique(std::move(texture));
}

void ToglTextures::writeTexToStream(const ToglTexture& Atexture, TDataStreamInterface& Astream) {
    // The name must come first, because loadTexFromStream needs it to choose the kind that reads
    // the rest.
    Astream.writeShortStr(Atexture.className());
    Atexture.writeToStream(Astream);
}

ToglTexture* ToglTextures::loadTexFromStream(TDataStreamInterface& Astream) {
    std::string classname;
    Astream.readShortStr(classname);
    if (Astream.error() != 0)
        return nullptr;
    std::unique_ptr<ToglTexture> texture = createTexture(classname);
    if (!texture) {
        Astream.setError(RESULT_BAD_FORM);
        return nullptr;
    }
    texture->loadFromStream(Astream);
    // Checked before the search, so that an identity read only in part is neither compared nor
    // registered.
    if (Astream.error() != 0)
        return nullptr;
    // Searching before generating saves making the image again when an equal texture is
    // registered.
    if (ToglTexture* found = search(texture->getParams(), texture->classType()))
        return found;
    // The generated kinds make their data again from the image files their definition names.
    if (!m_textureGenerator)
        m_textureGenerator = std::make_unique<ToglImportTextureGeneratorLog>(true);
    // When nothing can be made, the result is null but the stream has no error, so the caller can
    // go on to the next record.
    if (!texture->tryGenerate(m_textureGenerator.get()))
        return nullptr;
    return add(std::move(texture));
}

void ToglTextures::exportTexture(ToglTexture& Atexture, TXMLTag& Axmltag, const std::string& Aname,
                                 const std::string& Atexfilename, const std::string& Atexpath, bool Atexwrite,
                                 bool AtexwriteOriginal) {
    if (Atexwrite) {
        bool loaded = false;
        if (Atexture.get(loaded, 0)) {
            // Path and file name are joined directly, so Atexpath must end with its separator.
            // Without image data no file is written, but the element below is added all the same.
            Atexture.save(Atexpath + Atexfilename, AtexwriteOriginal);
            Atexture.unload(0, false);
        }
    }
    TXMLTag* element = Axmltag.newChild("texture");
    element->setParam("type", Atexture.className());
    element->setParam("name", Aname);
    element->setParam("file", Atexfilename);
    element->setParam("construction", Atexture.getConstruction(' '));
}

void ToglTextures::dump() const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        getTexture(i)->dump();
        std::printf("\n");
    }
}

} // namespace vx
