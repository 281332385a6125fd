#include "scene/objects/textures/UoglTexturesStored.h"

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResourceManager.h"

namespace vx {

VX_REGISTER_CLASS(ToglTextureRes, ToglTexture)
VX_REGISTER_ABSTRACT_CLASS(ToglTextureDDS, ToglTexture)
VX_REGISTER_CLASS(ToglTextureDDSRes, ToglTextureDDS)
VX_REGISTER_CLASS(ToglTextureResmip, ToglTexture)
VX_REGISTER_CLASS(ToglTextureBmp, ToglTexture)

namespace {

bool resourceExists(std::string_view Arid) {
    int32_t ind = 0;
    TResourceManager* manager = getResourceManager();
    return manager && manager->find(Arid, ind);
}

std::string resourceDescription(std::string_view Arid, int32_t Alevel) {
    TResourceManager* manager = getResourceManager();
    return manager ? manager->getDescription(Arid, Alevel) : std::string(Arid);
}

// The export name of an entry: the file named by its inventory tag, else its description.
std::string resourceFilename(std::string_view Arid) {
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return std::string(Arid);
    std::string name;
    if (const TXMLTag* tag = manager->getDescriptionTag(Arid))
        name = getFileName(tag->getParam("file"));
    return name.empty() ? manager->getDescription(Arid, 0) : name;
}

std::string readRid(TDataStreamInterface& Astream) {
    std::string rid;
    Astream.readShortStr(rid);
    return cutTextureRid(rid);
}

// The identity of both resource kinds (bitmap and DDS entries) is the entry id.
bool ridEquals(const TResourceId& Arid, const void* Aparams) {
    return Arid == *static_cast<const TResourceId*>(Aparams);
}

bool defineRid(TResourceId& Arid, const void* Aparams) {
    Arid = cutTextureRid(*static_cast<const TResourceId*>(Aparams));
    return resourceExists(Arid);
}

bool loadRid(TResourceId& Arid, const TXMLTag& Axmltag) {
    const TResourceId rid = cutTextureRid(Axmltag.getParam("rid"));
    return defineRid(Arid, &rid);
}

// The entry's description without the "T_" that generated texture ids start with.
std::string ridInfo(const TResourceId& Arid, int32_t Alevel) {
    std::string info = resourceDescription(Arid, Alevel);
    if (info.starts_with("T_"))
        info.erase(0, 2);
    return info;
}

} // namespace

// --- ToglTextureRes ------------------------------------------------------------------

void ToglTextureRes::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureRes*>(&Asource))
        m_rid = source->m_rid;
}

bool ToglTextureRes::validateTextureType() {
    TResourceManager* manager = getResourceManager();
    return manager && manager->getTyp(m_rid) == RES_TYPE_BMP32;
}

bool ToglTextureRes::equal(const void* Aparams) const {
    return ridEquals(m_rid, Aparams);
}

bool ToglTextureRes::define(const void* Aparams) {
    return defineRid(m_rid, Aparams);
}

const void* ToglTextureRes::get(bool&, int32_t) {
    return nullptr;
}

std::string ToglTextureRes::getInfo(int32_t Alevel) const {
    return ridInfo(m_rid, Alevel);
}

std::string ToglTextureRes::getConstruction(char Aspacer) const {
    return std::string("TR") + Aspacer + m_rid;
}

std::string ToglTextureRes::getTextureFilename(int32_t) const {
    return getExportFilename(resourceFilename(m_rid));
}

void ToglTextureRes::unload(int32_t, bool) {}

void ToglTextureRes::loadFromStream(TDataStreamInterface& Astream) {
    m_rid = readRid(Astream);
}

void ToglTextureRes::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeShortStr(m_rid);
}

bool ToglTextureRes::load(const TXMLTag& Axmltag) {
    return loadRid(m_rid, Axmltag);
}

void ToglTextureRes::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("rid", m_rid);
}

bool ToglTextureRes::save(const std::string&, bool) {
    return false;
}

// --- ToglTextureDDS ------------------------------------------------------------------

void ToglTextureDDS::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureDDS*>(&Asource)) {
        m_format = source->m_format;
        m_mipmaps = source->m_mipmaps;
    }
}

void ToglTextureDDS::unload(int32_t, bool) {
    m_data.reset();
    m_size = 0;
    m_format = 0;
    m_mipmaps = 0;
}

void ToglTextureDDS::writeDDS(TDataStreamInterface& Astream) const {
    if (m_size > 0)
        Astream.writeBuffer(m_size, m_data.get());
}

// --- ToglTextureDDSRes ---------------------------------------------------------------

void ToglTextureDDSRes::assign(const ToglTexture& Asource) {
    ToglTextureDDS::assign(Asource);
    if (const auto* source = dynamic_cast<const ToglTextureDDSRes*>(&Asource))
        m_rid = source->m_rid;
    else if (const auto* bitmap = dynamic_cast<const ToglTextureRes*>(&Asource))
        m_rid = bitmap->rid();
}

bool ToglTextureDDSRes::equal(const void* Aparams) const {
    return ridEquals(m_rid, Aparams);
}

bool ToglTextureDDSRes::define(const void* Aparams) {
    return defineRid(m_rid, Aparams);
}

const void* ToglTextureDDSRes::get(bool&, int32_t) {
    return m_data.get();
}

std::string ToglTextureDDSRes::getInfo(int32_t Alevel) const {
    return ridInfo(m_rid, Alevel);
}

std::string ToglTextureDDSRes::getConstruction(char Aspacer) const {
    return std::string("TR") + Aspacer + m_rid;
}

std::string ToglTextureDDSRes::getTextureFilename(int32_t) const {
    return changeFileExt(resourceFilename(m_rid), ".dds");
}

void ToglTextureDDSRes::loadFromStream(TDataStreamInterface& Astream) {
    m_rid = readRid(Astream);
}

void ToglTextureDDSRes::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeShortStr(m_rid);
}

bool ToglTextureDDSRes::load(const TXMLTag& Axmltag) {
    return loadRid(m_rid, Axmltag);
}

void ToglTextureDDSRes::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("rid", m_rid);
}

bool ToglTextureDDSRes::save(const std::string&, bool) {
    return false;
}

// --- ToglTextureResmip ---------------------------------------------------------------

ToglTextureResmipData ToglTextureResmip::makeParams(std::string_view Abaseid, int32_t Alevelmax,
                                                    int32_t Alevel0pxx, int32_t Alevel0pxy) {
    return ToglTextureResmipData{cutTextureRid(Abaseid), Alevelmax, Alevel0pxx, Alevel0pxy};
}

std::string ToglTextureResmip::getLevelRid(int32_t Alevel) const {
    return cutTextureRid(m_params.baseRid + "_L" + int32ToStr(Alevel));
}

void ToglTextureResmip::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureResmip*>(&Asource))
        m_params = source->m_params;
}

bool ToglTextureResmip::equal(const void* Aparams) const {
    return m_params.baseRid == static_cast<const ToglTextureResmipData*>(Aparams)->baseRid;
}

bool ToglTextureResmip::define(const void* Aparams) {
    m_params = *static_cast<const ToglTextureResmipData*>(Aparams);
    m_params.baseRid = cutTextureRid(m_params.baseRid);
    return resourceExists(getLevelRid(0));
}

const void* ToglTextureResmip::get(bool&, int32_t) {
    return nullptr;
}

int32_t ToglTextureResmip::getLevel(int32_t Apixels) const {
    const int32_t mean = (m_params.level0pxx + m_params.level0pxy) / 2;
    if (Apixels >= mean)
        return 0;
    int32_t level = 0;
    for (int32_t candidate = 1; candidate <= m_params.levelmax && candidate < 32; ++candidate) {
        if (static_cast<int64_t>(static_cast<uint32_t>(mean) >> candidate) >= Apixels)
            level = candidate;
    }
    return level;
}

std::string ToglTextureResmip::getInfo(int32_t Alevel) const {
    return resourceDescription(m_params.baseRid, Alevel);
}

std::string ToglTextureResmip::getConstruction(char Aspacer) const {
    return std::string("TRMIP") + Aspacer + m_params.baseRid + "," + int32ToStr(m_params.levelmax) + "," +
           int32ToStr(m_params.level0pxx) + "," + int32ToStr(m_params.level0pxy);
}

std::string ToglTextureResmip::getTextureFilename(int32_t Alevel) const {
    return getExportFilename(removeFileExt(resourceFilename(m_params.baseRid)) + "_l" + int32ToStr(Alevel));
}

void ToglTextureResmip::unload(int32_t, bool) {}

void ToglTextureResmip::loadFromStream(TDataStreamInterface& Astream) {
    m_params.baseRid = readRid(Astream);
    Astream.readInt(m_params.levelmax);
    Astream.readInt(m_params.level0pxx);
    Astream.readInt(m_params.level0pxy);
}

void ToglTextureResmip::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeShortStr(m_params.baseRid);
    Astream.writeInt(m_params.levelmax);
    Astream.writeInt(m_params.level0pxx);
    Astream.writeInt(m_params.level0pxy);
}

bool ToglTextureResmip::load(const TXMLTag& Axmltag) {
    const ToglTextureResmipData params =
        makeParams(Axmltag.getParam("baserid"), Axmltag.getParamInt("levelmax", 0),
                   Axmltag.getParamInt("level0pxx", 0), Axmltag.getParamInt("level0pxy", 0));
    return define(&params);
}

void ToglTextureResmip::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("baserid", m_params.baseRid);
    Axmltag.setParamInt("levelmax", m_params.levelmax);
    Axmltag.setParamInt("level0pxx", m_params.level0pxx);
    Axmltag.setParamInt("level0pxy", m_params.level0pxy);
}

bool ToglTextureResmip::save(const std::string&, bool) {
    return false;
}

// --- ToglTextureBmp ------------------------------------------------------------------

void ToglTextureBmp::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureBmp*>(&Asource))
        define(&source->m_source);
}

bool ToglTextureBmp::equal(const void* Aparams) const {
    return m_source == *static_cast<const std::string*>(Aparams);
}

bool ToglTextureBmp::define(const void* Aparams) {
    m_source = *static_cast<const std::string*>(Aparams);
    return fileExists(m_source);
}

const void* ToglTextureBmp::get(bool&, int32_t) {
    return nullptr;
}

std::string ToglTextureBmp::getInfo(int32_t) const {
    return m_source;
}

std::string ToglTextureBmp::getConstruction(char Aspacer) const {
    return std::string("TB") + Aspacer + m_source;
}

std::string ToglTextureBmp::getTextureFilename(int32_t) const {
    return getFileName(m_source);
}

void ToglTextureBmp::unload(int32_t, bool) {}

void ToglTextureBmp::loadFromStream(TDataStreamInterface& Astream) {
    Astream.readWideStr(m_source);
}

void ToglTextureBmp::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_source);
}

bool ToglTextureBmp::load(const TXMLTag& Axmltag) {
    const std::string source = Axmltag.getParam("source");
    return define(&source);
}

void ToglTextureBmp::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("source", m_source);
}

bool ToglTextureBmp::save(const std::string&, bool) {
    return false;
}

} // namespace vx
