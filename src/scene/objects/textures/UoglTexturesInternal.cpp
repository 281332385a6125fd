/*
 * Implements textures identified by a definition text, whose image lives in memory either as a DDS
 * image or as plain 4-byte pixels. Bitmap pixels meant for compression pass through a TBitmapBMP
 * and the engine's compressor, and then join the other DDS data in readDDS. A Generated kind read
 * from a stream has only its definition, so tryGenerate must run before it has an image. The DDS
 * kinds that carry their image use loadImageFromStream and writeImageToStream, which must keep the
 * same field order.
 */
#include "scene/objects/textures/UoglTexturesInternal.h"

#include <cstring>
#include <vector>

#include "core/UBitmapBMP.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "engine/UResourceImageServices.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

// The second argument repeats the direct base from the class declaration, so a changed base has to
// be changed in both places.
VX_REGISTER_CLASS(ToglTextureDDSInternalInterface, ToglTextureDDS)
VX_REGISTER_CLASS(ToglTextureDDSInternalGenerated, ToglTextureDDSInternalInterface)
VX_REGISTER_CLASS(ToglTextureDDSInternal, ToglTextureDDSInternalInterface)
VX_REGISTER_CLASS(ToglTextureBMPDDSInternalInterface, ToglTextureDDSInternalInterface)
VX_REGISTER_CLASS(ToglTextureBMPDDSInternalGenerated, ToglTextureBMPDDSInternalInterface)
VX_REGISTER_CLASS(ToglTextureBMPDDSInternal, ToglTextureBMPDDSInternalInterface)
VX_REGISTER_CLASS(ToglTextureBMPInternalInterface, ToglTexture)
VX_REGISTER_CLASS(ToglTextureBMPInternalGenerated, ToglTextureBMPInternalInterface)

namespace {

// Makes the texture's data again from its definition; valid only when the generator could.
bool regenerate(ToglTexture& Atexture, const std::string& Adefinition,
                ToglImportTextureGeneratorInterface* Atexgen) {
    if (!Atexgen)
        return false;
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    definition.setDefinition(Adefinition);
    // The generator reports no result. It fills the texture through the texture's own setters, so
    // success can only be read from valid() afterwards.
    Atexgen->generateTextureTo(definition, Atexture);
    definition.done();
    return Atexture.valid();
}

} // namespace

// --- ToglTextureDDSInternalInterface -------------------------------------------------

void ToglTextureDDSInternalInterface::setData(const void* Adata, int32_t Asize) {
    // Wrapping the block in a stream lets memory blocks and data streams share the one DDS reader.
    TDataStreamHeap stream(Adata, Asize, 0);
    readDDS(stream);
}

void ToglTextureDDSInternalInterface::assign(const ToglTexture& Asource) {
    ToglTextureDDS::assign(Asource);
    // Only an internal source has a definition to give. After assigning from another kind of
    // texture, this one keeps its own definition.
    if (const auto* source = dynamic_cast<const ToglTextureDDSInternalInterface*>(&Asource))
        define(&source->m_definition);
}

// Only the text is compared, so two textures with the same definition count as equal even if their
// images differ. Aparams must point to a std::string, because the cast cannot check it.
bool ToglTextureDDSInternalInterface::equal(const void* Aparams) const {
    return m_definition == *static_cast<const std::string*>(Aparams);
}

// Any text is accepted, and the image is left alone: a new definition does not bring new data with
// it.
bool ToglTextureDDSInternalInterface::define(const void* Aparams) {
    m_definition = *static_cast<const std::string*>(Aparams);
    return true;
}

// The pointer still belongs to the texture and is null while there is no image. Aloaded is not
// written, so the caller has to initialise it.
const void* ToglTextureDDSInternalInterface::get(bool&, int32_t) {
    return m_data.get();
}

std::string ToglTextureDDSInternalInterface::getConstruction(char Aspacer) const {
    return std::string("TDDSI") + Aspacer + m_definition;
}

std::string ToglTextureDDSInternalInterface::getTextureFilename(int32_t) const {
    return getFileName(m_definition) + ".dds";
}

// The definition survives a forced unload, so a Generated kind can build its image again through
// tryGenerate.
void ToglTextureDDSInternalInterface::unload(int32_t, bool Aforce) {
    if (Aforce)
        freeImage();
}

template <class V>
void ToglTextureDDSInternalInterface::fields(V& Av) {
    // Reading and writing both walk this one list, which keeps them in step. Adding a field here
    // changes the stream format.
    Av(&ToglTextureDDSInternalInterface::m_definition, TStoredField<std::string>{});
}

void ToglTextureDDSInternalInterface::loadFromStream(TDataStreamInterface& Astream) {
    readFields(*this, Astream);
}

void ToglTextureDDSInternalInterface::writeToStream(TDataStreamInterface& Astream) const {
    writeFields(*this, Astream);
}

void ToglTextureDDSInternalInterface::loadImageFromStream(TDataStreamInterface& Astream) {
    Astream.readWideStr(m_definition);
    Astream.readInt(m_width);
    Astream.readInt(m_height);
    // Leaving here keeps the error of the failed read from being followed by the RESULT_BAD_FORM
    // below.
    if (Astream.error() != 0)
        return;
    readDDS(Astream);
    // Without an image its length is unknown, so nothing after it can be found.
    if (!m_data)
        Astream.setError(RESULT_BAD_FORM);
}

void ToglTextureDDSInternalInterface::writeImageToStream(TDataStreamInterface& Astream) const {
    Astream.writeWideStr(m_definition);
    Astream.writeInt(m_width);
    Astream.writeInt(m_height);
    writeDDS(Astream);
}

bool ToglTextureDDSInternalInterface::load(const TXMLTag&) {
    return false;
}

void ToglTextureDDSInternalInterface::save(TXMLTag&) const {}

bool ToglTextureDDSInternalInterface::save(const std::string& Afilename, bool AwriteOriginal) {
    // The test for data comes first, so a texture without an image creates no file. The conversion
    // then works on the DDS file just written, which is why the order is fixed.
    if (!m_data || !fileSave(Afilename, m_data.get(), m_size))
        return false;
    return convertWrittenDDS(Afilename, AwriteOriginal, resourceText(TEXT_DDS_NOT_WRITTEN_AS_BMP));
}

bool ToglTextureDDSInternalGenerated::tryGenerate(ToglImportTextureGeneratorInterface* Atexgen) {
    return regenerate(*this, m_definition, Atexgen);
}

// --- ToglTextureBMPDDSInternalInterface ----------------------------------------------

void ToglTextureBMPDDSInternalInterface::setData(int32_t Awidth, int32_t Aheight, const uint8_t* Adata) {
    TBitmapBMP bitmap;
    bitmap.setBpp(4);
    // Only read while compressing.
    bitmap.assignData(const_cast<uint8_t*>(Adata), Awidth, Aheight, 1, false);
    // The bitmap only borrows Adata, and the compressed result is a separate copy, so the caller's
    // buffer has to live just until this call returns.
    setData(bitmap);
}

void ToglTextureBMPDDSInternalInterface::setData(TBitmapBMP& Abitmap) {
    TResourceBitmapMemory view(Abitmap);
    std::vector<uint8_t> dds;
    // A failed compression returns before the texture is touched, so an image it already held
    // stays.
    if (TEngineResourceImageServices().compressBitmapToDDS(view, dds) != TDDSResult::ok)
        return;
    // This is the inherited overload for a finished DDS block, visible beside the bitmap overloads
    // through the using declaration in the class. It copies the image, so the local vector may go
    // away.
    setData(dds.data(), static_cast<int32_t>(dds.size()));
}

bool ToglTextureBMPDDSInternalGenerated::tryGenerate(ToglImportTextureGeneratorInterface* Atexgen) {
    return regenerate(*this, m_definition, Atexgen);
}

// --- ToglTextureBMPInternalInterface -------------------------------------------------

void ToglTextureBMPInternalInterface::setDataAndOwn(TBitmapMemory& Abitmap) {
    Abitmap.setTargetFormat(0, true);
    // The size has to be read before ownData, which leaves the bitmap empty.
    m_width = Abitmap.getWidth();
    m_height = Abitmap.getHeight();
    m_data = Abitmap.ownData();
    setValid(m_data != nullptr);
}

void ToglTextureBMPInternalInterface::setDataAndOwn(int32_t Awidth, int32_t Aheight, TBitmapBuffer Adata,
                                                    bool Argb) {
    if (Argb) {
        TBitmapBMP bitmap;
        bitmap.setBpp(4);
        // Ownership moves into the bitmap and, after the conversion, back out through the other
        // overload, so the buffer has one owner throughout.
        bitmap.assignData(std::move(Adata), Awidth, Aheight, 1, true);
        setDataAndOwn(bitmap);
        return;
    }
    m_width = Awidth;
    m_height = Aheight;
    // The buffer must hold Awidth * Aheight * 4 bytes, since assign later copies that many without
    // a check.
    m_data = std::move(Adata);
    setValid(m_data != nullptr);
}

void ToglTextureBMPInternalInterface::assign(const ToglTexture& Asource) {
    ToglTexture::assign(Asource);
    const auto* source = dynamic_cast<const ToglTextureBMPInternalInterface*>(&Asource);
    if (!source)
        return;
    define(&source->m_definition);
    // Dropping the old pixels first means that a source without data leaves this texture without
    // data too.
    m_data.reset();
    if (source->m_data) {
        // Widening the first factor makes the whole product size_t. In 32 bits, 32768 x 32768 x 4
        // = 4294967296 would overflow.
        const size_t size = static_cast<size_t>(source->m_width) * source->m_height * 4;
        m_data = allocBitmapBuffer(size);
        std::memcpy(m_data.get(), source->m_data.get(), size);
    }
}

bool ToglTextureBMPInternalInterface::equal(const void* Aparams) const {
    return m_definition == *static_cast<const std::string*>(Aparams);
}

bool ToglTextureBMPInternalInterface::define(const void* Aparams) {
    m_definition = *static_cast<const std::string*>(Aparams);
    return true;
}

const void* ToglTextureBMPInternalInterface::get(bool&, int32_t) {
    return m_data.get();
}

// With a blank as spacer, the definition "roof.bmp" gives "TBI roof.bmp".
std::string ToglTextureBMPInternalInterface::getConstruction(char Aspacer) const {
    return std::string("TBI") + Aspacer + m_definition;
}

std::string ToglTextureBMPInternalInterface::getTextureFilename(int32_t) const {
    return getFileName(m_definition) + ".bmp";
}

void ToglTextureBMPInternalInterface::unload(int32_t, bool Aforce) {
    if (Aforce)
        m_data.reset();
}

template <class V>
void ToglTextureBMPInternalInterface::fields(V& Av) {
    // Width and height are not stored, so after reading they have to come from the generator along
    // with the pixels.
    Av(&ToglTextureBMPInternalInterface::m_definition, TStoredField<std::string>{});
}

void ToglTextureBMPInternalInterface::loadFromStream(TDataStreamInterface& Astream) {
    readFields(*this, Astream);
}

void ToglTextureBMPInternalInterface::writeToStream(TDataStreamInterface& Astream) const {
    writeFields(*this, Astream);
}

bool ToglTextureBMPInternalInterface::load(const TXMLTag&) {
    return false;
}

void ToglTextureBMPInternalInterface::save(TXMLTag&) const {}

// The pixels go straight to the file with no DDS original in between, so the second argument has
// no effect.
bool ToglTextureBMPInternalInterface::save(const std::string& Afilename, bool) {
    return saveTexturePixels(Afilename, m_width, m_height, m_data.get());
}

bool ToglTextureBMPInternalGenerated::tryGenerate(ToglImportTextureGeneratorInterface* Atexgen) {
    return regenerate(*this, m_definition, Atexgen);
}

} // namespace vx
