/*
 * Implements textures whose image lives in the application's resources or in a BMP file, together
 * with the DDS reading and converting they share with other DDS kinds. define(), a stream or an
 * XML tag sets the identity; get() then loads the image into m_data, and unload() drops it so that
 * a later get() can fetch it again. The fields() lists serve streams, XML and assign() alike.
 * Width and height are filled in by loading, and the kinds that hold plain pixels can save only
 * while m_data is filled, so get() has to come first.
 */
#include "scene/objects/textures/UoglTexturesStored.h"

#include <limits>
#include <new>

#include "core/UBitmapBMP.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "engine/binding/images.h"
#include "engine/binding/values.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglStoredFields.h"
#include "scene/objects/textures/UDDS.h"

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
    // Without a resource manager no entry counts as existing. The index that find() reports is not
    // needed.
    return manager && manager->find(Arid, ind);
}

std::string resourceDescription(std::string_view Arid, int32_t Alevel) {
    TResourceManager* manager = getResourceManager();
    // Without a manager the id itself stands in, so callers still have a text to show.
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
    // An entry without a tag, or whose tag has no usable file name, ends up here with an empty
    // name and takes its level 0 description.
    return name.empty() ? manager->getDescription(Arid, 0) : name;
}

// The entry id of both resource kinds (bitmap and DDS entries), stored as a short string;
// a reader cuts it to the length texture ids have.
const TStoredField<TResourceId> RID_FIELD{.xml = "rid", .stream = TStreamForm::ShortString};

// The identity of both resource kinds is the entry id.
bool ridEquals(const TResourceId& Arid, const void* Aparams) {
    // Aparams must point to a TResourceId, as the cast cannot check it. The id is compared as
    // given while defineRid() stores it cut, so callers should pass an id that is already cut.
    return Arid == *static_cast<const TResourceId*>(Aparams);
}

bool defineRid(TResourceId& Arid, const void* Aparams) {
    // The id is stored before the entry is looked up, so a false result still leaves the new id
    // behind. Aparams may point to Arid itself, as it does when load() passes its own field.
    Arid = cutTextureRid(*static_cast<const TResourceId*>(Aparams));
    return resourceExists(Arid);
}

// The entry's description without the "T_" that generated texture ids start with.
std::string ridInfo(const TResourceId& Arid, int32_t Alevel) {
    std::string info = resourceDescription(Arid, Alevel);
    if (info.starts_with("T_"))
        info.erase(0, 2);
    return info;
}

// Takes the pixels of a bitmap entry; false when the id names none.
bool loadResourcePixels(std::string_view Arid, TBitmapBuffer& Adata, int32_t& Awidth, int32_t& Aheight) {
    TResourceManager* manager = getResourceManager();
    std::unique_ptr<TBitmapMemory> bitmap = manager ? manager->getBmp(Arid) : nullptr;
    // The outputs are untouched when there is no bitmap, so a texture keeps its former width and
    // height.
    if (!bitmap || !bitmap->hasData())
        return false;
    // The size is read before ownData() takes the pixels out of the bitmap, which itself ends with
    // this function.
    Awidth = bitmap->getWidth();
    Aheight = bitmap->getHeight();
    Adata = bitmap->ownData();
    return Adata != nullptr;
}

} // namespace

bool saveTexturePixels(const std::string& Afilename, int32_t Awidth, int32_t Aheight, const uint8_t* Adata) {
    // A texture that was never loaded, or was unloaded, arrives here with null pixels. It gives
    // false before any file is created.
    if (!Adata || Awidth <= 0 || Aheight <= 0)
        return false;
    TBitmapBMP bitmap;
    bitmap.setBpp(4);
    // The buffer is only read while saving.
    bitmap.assignData(const_cast<uint8_t*>(Adata), Awidth, Aheight, 0, true);
    // The bitmap reports success as 0, which becomes true here.
    return bitmap.save(Afilename, 1, true) == 0;
}

// --- ToglTextureRes ------------------------------------------------------------------

template <class V>
void ToglTextureRes::fields(V& Av) {
    Av(&ToglTextureRes::m_rid, RID_FIELD);
}

void ToglTextureRes::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    // The pixels belong to the old id. If they stayed, get() would find m_data filled and return
    // the old picture under the new id. The source's pixels are not copied; the next get() loads
    // them.
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureRes*>(&Asource))
        assignFields(*this, *source);
}

bool ToglTextureRes::validateTextureType() {
    TResourceManager* manager = getResourceManager();
    // The id alone does not tell the type, since DDS entries are addressed by the same kind of id.
    // An entry of another type, or a missing manager, gives false.
    return manager && manager->getTyp(m_rid) == RES_TYPE_BMP32;
}

bool ToglTextureRes::equal(const void* Aparams) const {
    return ridEquals(m_rid, Aparams);
}

bool ToglTextureRes::define(const void* Aparams) {
    return defineRid(m_rid, Aparams);
}

// Loads once and then returns the held pixels. Aloaded is raised only by the call that did the
// loading and is never cleared here, so the caller has to start with false. A level other than 0
// loads nothing and returns whatever is held.
const void* ToglTextureRes::get(bool& Aloaded, int32_t Alevel) {
    if (Alevel == 0 && !m_data && loadResourcePixels(m_rid, m_data, m_width, m_height))
        Aloaded = true;
    return m_data.get();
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

// Both arguments are ignored: the resource entry can supply the pixels again, so dropping them
// needs no force. Width and height stay.
void ToglTextureRes::unload(int32_t, bool) {
    m_data.reset();
}

void ToglTextureRes::loadFromStream(TDataStreamInterface& Astream) {
    readFields(*this, Astream);
    // Ids are compared in their cut form, so one read from a stream has to be cut as well. Whether
    // the entry exists is not checked here, unlike in load() from XML.
    m_rid = cutTextureRid(m_rid);
}

void ToglTextureRes::writeToStream(TDataStreamInterface& Astream) const {
    writeFields(*this, Astream);
}

bool ToglTextureRes::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    // Sends the id just read through define(), which cuts it and makes the load fail when the
    // entry is missing.
    return define(&m_rid);
}

void ToglTextureRes::save(TXMLTag& Axmltag) const {
    writeFieldsXML(*this, Axmltag);
}

bool ToglTextureRes::save(const std::string& Afilename, bool) {
    return saveTexturePixels(Afilename, m_width, m_height, m_data.get());
}

// --- ToglTextureDDS ------------------------------------------------------------------

void ToglTextureDDS::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureDDS*>(&Asource)) {
        // freeImage() sets both values to 0, so they are copied after unload(). The image itself
        // is not copied; format and mip count describe the source until an image is read or freed
        // here.
        m_format = source->m_format;
        m_mipmaps = source->m_mipmaps;
    }
}

void ToglTextureDDS::unload(int32_t, bool) {
    freeImage();
}

// Width, height and the valid flag are left alone, so after a refused image the former size is
// still there.
void ToglTextureDDS::freeImage() {
    m_data.reset();
    m_size = 0;
    m_format = 0;
    m_mipmaps = 0;
}

// Reads one DDS image from the current position. The members are filled after all checks on header
// and data have passed, so a refused image leaves an empty, invalid texture and not a half-filled
// one. The stream is then left wherever reading stopped.
void ToglTextureDDS::readDDS(TDataStreamInterface& Astream) {
    freeImage();
    const int64_t start = Astream.getPosition();
    uint32_t magic = 0;
    if (Astream.readBuffer(4, &magic) != 4 || magic != DDS_MAGIC) {
        setValid(false);
        return;
    }
    TDDSHeader header{};
    // A cube map holds several faces while this class describes a single picture, so both
    // capability fields are searched for the flag.
    if (Astream.readBuffer(sizeof(header), &header) != static_cast<int32_t>(sizeof(header)) ||
        (header.dwCaps & DDS_CAPS_CUBEMAP) || (header.dwCaps2 & DDS_CAPS_CUBEMAP)) {
        setValid(false);
        return;
    }
    // The header alone must not decide what is allocated or how long the levels are walked:
    // the levels stay within what the size allows and the image within the bytes present.
    constexpr uint32_t intMax = std::numeric_limits<int32_t>::max();
    // The size counts from start, with magic and header, because the read below begins there
    // again. A 64 x 64 DXT1 image with one level comes to 4 + 124 + 2048 = 2176 bytes, and it is
    // refused if fewer remain in the stream.
    const int64_t size = header.calcDataSize();
    // Keeping the dimensions and the size within intMax also makes the casts to int32_t below
    // exact.
    if (header.dwWidth == 0 || header.dwHeight == 0 || header.dwWidth > intMax || header.dwHeight > intMax ||
        header.levelCount() > header.fullChainLevels() || size > intMax || size > Astream.getSize() - start) {
        setValid(false);
        return;
    }
    // With nothrow a failed allocation gives null and ends as an invalid texture instead of an
    // exception.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    // Goes back to the magic, since m_data keeps the complete image with its header and writeDDS()
    // puts it out unchanged.
    Astream.setPosition(start);
    if (!data || Astream.readBuffer(static_cast<int32_t>(size), data.get()) != size) {
        setValid(false);
        return;
    }
    m_data = std::move(data);
    m_size = static_cast<int32_t>(size);
    m_format = header.ddspfFourCC;
    // This is the count as the header states it. DDS files without mipmaps may say 0, so users of
    // m_mipmaps have to cope with that.
    m_mipmaps = static_cast<int32_t>(header.dwMipMapCount);
    m_width = static_cast<int32_t>(header.dwWidth);
    m_height = static_cast<int32_t>(header.dwHeight);
    // An image in another format stays loaded but is marked invalid. The stream then stands behind
    // it, so data that follows can still be read.
    setValid(m_format == FORMAT_DXT1 || m_format == FORMAT_DXT3 || m_format == FORMAT_DXT5);
}

// Expects a finished DDS file at Afilename, writes its picture as BMP under the export name and
// removes the DDS file unless AwriteOriginal is set. The result tells whether the BMP was written.
bool ToglTextureDDS::convertWrittenDDS(const std::string& Afilename, bool AwriteOriginal,
                                       const std::string& Awarning) {
    bool result = false;
    // The deletion at the end depends on whether the two names are equal. A roof.dds that is not
    // to be kept goes in any case; a roof.bmp goes only if the conversion failed, because it then
    // does not hold the converted picture.
    const std::string bmpname = getExportFilename(Afilename);
    TLocation location(Afilename);
    // The image lives within this block, so it is released before the file is deleted below.
    if (auto image = TMorvexImage::Factory::TryGet(&location)) {
        TLocation target(bmpname);
        result = image->TrySaveAsBMP(&target, true);
        // The warning is for a BMP that could not be written. A file that does not open as an
        // image just gives false.
        if (!result) {
            if (TProcessLogInterface* log = resourceProcessLog())
                log->addWarning(Awarning + " " + bmpname);
        }
    }
    // Asked for the picture's own name (as the model writers ask), the converted picture
    // has taken the DDS file's place and stays.
    if (!AwriteOriginal && (bmpname != Afilename || !result))
        fileDeleteRetry(Afilename);
    return result;
}

void ToglTextureDDS::writeDDS(TDataStreamInterface& Astream) const {
    if (m_size > 0)
        Astream.writeBuffer(m_size, m_data.get());
}

// --- ToglTextureDDSRes ---------------------------------------------------------------

template <class V>
void ToglTextureDDSRes::fields(V& Av) {
    Av(&ToglTextureDDSRes::m_rid, RID_FIELD);
}

void ToglTextureDDSRes::assign(const ToglTexture& Asource) {
    ToglTextureDDS::assign(Asource);
    // A bitmap texture may be the source as well. Its id is all that is taken over, and the next
    // get() looks for a DDS entry under that id.
    if (const auto* source = dynamic_cast<const ToglTextureDDSRes*>(&Asource))
        assignFields(*this, *source);
    else if (const auto* bitmap = dynamic_cast<const ToglTextureRes*>(&Asource))
        m_rid = bitmap->rid();
}

bool ToglTextureDDSRes::equal(const void* Aparams) const {
    return ridEquals(m_rid, Aparams);
}

bool ToglTextureDDSRes::define(const void* Aparams) {
    return defineRid(m_rid, Aparams);
}

const void* ToglTextureDDSRes::get(bool& Aloaded, int32_t) {
    // readDDS() clears valid() when it refuses an entry, so a damaged one is read once and not
    // again on every call.
    if (!m_data && valid()) {
        TResourceManager* manager = getResourceManager();
        if (std::unique_ptr<TResourceStream> stream =
                manager ? manager->getStream(m_rid, RES_TYPE_DDS) : nullptr) {
            readDDS(*stream);
            // The flag says that the entry was read, not that an image came out of it; the
            // returned pointer tells that.
            Aloaded = true;
        }
    }
    return m_data.get();
}

std::string ToglTextureDDSRes::getInfo(int32_t Alevel) const {
    return ridInfo(m_rid, Alevel);
}

std::string ToglTextureDDSRes::getConstruction(char Aspacer) const {
    return std::string("TR") + Aspacer + m_rid;
}

std::string ToglTextureDDSRes::getTextureFilename(int32_t) const {
    // save() first writes the entry's DDS bytes under this name, hence the extension: roof.png
    // becomes roof.dds.
    return changeFileExt(resourceFilename(m_rid), ".dds");
}

void ToglTextureDDSRes::loadFromStream(TDataStreamInterface& Astream) {
    readFields(*this, Astream);
    m_rid = cutTextureRid(m_rid);
}

void ToglTextureDDSRes::writeToStream(TDataStreamInterface& Astream) const {
    writeFields(*this, Astream);
}

bool ToglTextureDDSRes::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    return define(&m_rid);
}

void ToglTextureDDSRes::save(TXMLTag& Axmltag) const {
    writeFieldsXML(*this, Axmltag);
}

bool ToglTextureDDSRes::save(const std::string& Afilename, bool AwriteOriginal) {
    // Without the entry nothing is written, and a file already at Afilename is not ours to
    // convert or delete.
    TResourceManager* manager = getResourceManager();
    // The bytes come straight from the entry and not from m_data, so saving works without an
    // earlier get() and leaves a loaded image as it is.
    std::unique_ptr<TResourceStream> stream = manager ? manager->getStream(m_rid, RES_TYPE_DDS) : nullptr;
    if (!stream || !stream->writeToFile(Afilename))
        return false;
    return convertWrittenDDS(Afilename, AwriteOriginal, resourceText("IDS_app_Wrn_DDSBMP"));
}

// --- ToglTextureResmip ---------------------------------------------------------------

template <class V>
void ToglTextureResmipData::fields(V& Av) {
    Av(&ToglTextureResmipData::baseRid,
       TStoredField<TResourceId>{.xml = "baserid", .stream = TStreamForm::ShortString});
    // The fields are visited in the order of these lines, so streams already written depend on it.
    Av(&ToglTextureResmipData::levelmax, TStoredField<int32_t>{.xml = "levelmax"});
    Av(&ToglTextureResmipData::level0pxx, TStoredField<int32_t>{.xml = "level0pxx"});
    Av(&ToglTextureResmipData::level0pxy, TStoredField<int32_t>{.xml = "level0pxy"});
}

ToglTextureResmipData ToglTextureResmip::makeParams(std::string_view Abaseid, int32_t Alevelmax,
                                                    int32_t Alevel0pxx, int32_t Alevel0pxy) {
    // Cuts the base id at once, because equal() compares it uncut with the stored one.
    return ToglTextureResmipData{cutTextureRid(Abaseid), Alevelmax, Alevel0pxx, Alevel0pxy};
}

std::string ToglTextureResmip::getLevelRid(int32_t Alevel) const {
    // Base id "roof" gives "roof_L0", "roof_L1" and so on. The cut applies to the whole name, so
    // the base id has to leave room for the suffix, or several levels would share one id.
    return cutTextureRid(m_params.baseRid + "_L" + int32ToStr(Alevel));
}

void ToglTextureResmip::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureResmip*>(&Asource))
        assignFields(m_params, source->m_params);
}

bool ToglTextureResmip::equal(const void* Aparams) const {
    // The base id alone is the identity; parameter sets that differ in levelmax or size still mean
    // the same texture.
    return m_params.baseRid == static_cast<const ToglTextureResmipData*>(Aparams)->baseRid;
}

bool ToglTextureResmip::define(const void* Aparams) {
    m_params = *static_cast<const ToglTextureResmipData*>(Aparams);
    m_params.baseRid = cutTextureRid(m_params.baseRid);
    // Level 0 stands for the whole set. Whether the further levels exist shows when get() asks for
    // them.
    return resourceExists(getLevelRid(0));
}

const void* ToglTextureResmip::get(bool& Aloaded, int32_t Alevel) {
    // One level is held at a time, and it is loaded anew even if the same level is asked for
    // again. Pointers from an earlier get() are invalid from here on. If the entry is missing the
    // result is null, and width and height still describe the level loaded last.
    m_data.reset();
    const std::string rid = getLevelRid(Alevel);
    if (loadResourcePixels(rid, m_data, m_width, m_height)) {
        Aloaded = true;
    } else if (TProcessLogInterface* log = resourceProcessLog()) {
        log->addError(resourceText("IDS_app_texload_res", {rid}));
    }
    return m_data.get();
}

// Picks the smallest level whose mean edge length still reaches Apixels. With 512 x 256 the mean
// is 384: for 100 pixels level 1 has 192 and level 2 only 96, so the result is 1; for 90 pixels
// level 2 is enough.
int32_t ToglTextureResmip::getLevel(int32_t Apixels) const {
    const int32_t mean = (m_params.level0pxx + m_params.level0pxy) / 2;
    if (Apixels >= mean)
        return 0;
    int32_t level = 0;
    // Shifting a 32-bit value by 32 or more is undefined, so the loop ends at 31 however large
    // levelmax is. With a positive mean and Apixels 0 each candidate fits, and the last one wins.
    for (int32_t candidate = 1; candidate <= m_params.levelmax && candidate < 32; ++candidate) {
        // Compared in 64 bits, so that a negative Apixels is not turned into a huge unsigned
        // number.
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
    // The extension is removed before the level is added, so roof.png at level 2 is named from
    // roof_l2 and the levels do not overwrite each other's files.
    return getExportFilename(removeFileExt(resourceFilename(m_params.baseRid)) + "_l" + int32ToStr(Alevel));
}

void ToglTextureResmip::unload(int32_t, bool) {
    m_data.reset();
}

void ToglTextureResmip::loadFromStream(TDataStreamInterface& Astream) {
    readFields(m_params, Astream);
    m_params.baseRid = cutTextureRid(m_params.baseRid);
}

void ToglTextureResmip::writeToStream(TDataStreamInterface& Astream) const {
    writeFields(m_params, Astream);
}

bool ToglTextureResmip::load(const TXMLTag& Axmltag) {
    // Reads into a fresh set, so nothing of the former definition remains for attributes the tag
    // lacks.
    ToglTextureResmipData params;
    readFieldsXML(params, Axmltag);
    return define(&params);
}

void ToglTextureResmip::save(TXMLTag& Axmltag) const {
    writeFieldsXML(m_params, Axmltag);
}

bool ToglTextureResmip::save(const std::string& Afilename, bool) {
    // Writes the level that the last get() loaded, so the file name should be asked for with that
    // same level.
    return saveTexturePixels(Afilename, m_width, m_height, m_data.get());
}

// --- ToglTextureBmp ------------------------------------------------------------------

ToglTextureBmp::ToglTextureBmp(const std::string& Asource, int32_t Awidth, int32_t Aheight,
                               TBitmapBuffer Adata)
    : m_data(std::move(Adata)), m_source(Asource) {
    // The caller has to see to it that Adata holds Awidth * Aheight pixels of four bytes, because
    // saveTexturePixels() works from these sizes.
    m_width = Awidth;
    m_height = Aheight;
}

template <class V>
void ToglTextureBmp::fields(V& Av) {
    Av(&ToglTextureBmp::m_source, TStoredField<std::string>{.xml = "source"});
}

void ToglTextureBmp::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    // This also drops pixels that were given to the constructor. The path alone is copied, so the
    // next get() reads the file.
    unload(0, false);
    if (const auto* source = dynamic_cast<const ToglTextureBmp*>(&Asource))
        assignFields(*this, *source);
}

bool ToglTextureBmp::equal(const void* Aparams) const {
    // Paths are compared as text, so two spellings of the same file count as different textures.
    return m_source == *static_cast<const std::string*>(Aparams);
}

bool ToglTextureBmp::define(const void* Aparams) {
    m_source = *static_cast<const std::string*>(Aparams);
    // The path is kept even when the file is missing and the result is false.
    return fileExists(m_source);
}

const void* ToglTextureBmp::get(bool& Aloaded, int32_t Alevel) {
    // Held pixels are returned without looking at the file, so a file changed on disk shows up
    // after an unload().
    if (Alevel != 0 || m_data)
        return m_data.get();
    TBitmapBMP bitmap;
    bitmap.setByteOrder(0);
    bitmap.setFlip(true);
    if (bitmap.load(m_source, true) == 0 && bitmap.hasData()) {
        // A top-down file comes in its own row order.
        bitmap.setTargetFormat(0, true);
        m_width = bitmap.getWidth();
        m_height = bitmap.getHeight();
        m_data = bitmap.ownData();
        Aloaded = true;
    }
    // Null if the file could not be read. Nothing records the failure, so the next call for level
    // 0 tries again.
    return m_data.get();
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

void ToglTextureBmp::unload(int32_t, bool) {
    // Pixels passed to the constructor are dropped as well and come back only if m_source names a
    // readable BMP file.
    m_data.reset();
}

void ToglTextureBmp::loadFromStream(TDataStreamInterface& Astream) {
    readFields(*this, Astream);
}

void ToglTextureBmp::writeToStream(TDataStreamInterface& Astream) const {
    writeFields(*this, Astream);
}

bool ToglTextureBmp::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    return define(&m_source);
}

void ToglTextureBmp::save(TXMLTag& Axmltag) const {
    writeFieldsXML(*this, Axmltag);
}

bool ToglTextureBmp::save(const std::string& Afilename, bool) {
    // Saves the pixels held at this moment without loading them, so it gives false before the
    // first successful get() unless the constructor supplied them.
    return saveTexturePixels(Afilename, m_width, m_height, m_data.get());
}

} // namespace vx
