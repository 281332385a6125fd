/*
 * Stores generated textures as entries of an output resource file and registers texture objects
 * that only point at an entry's id. A search comes first: it remembers the source text and settles
 * the id, and the filling and generating steps work from those two members, so they need a search
 * for the same source before them. Once a texture is made, source and id go into a map, which
 * answers later searches and keeps the ids of one generator distinct.
 */
#include "scene/objects/textures/UoglImportTextureGeneratorRes.h"

#include <cstdio>

#include "core/UBitmapBMP.h"
#include "core/UCRC.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceBitmap.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglImportTextureGeneratorResAbstract, ToglImportTextureGeneratorLog)
VX_REGISTER_ABSTRACT_CLASS(ToglImportTextureGeneratorRes, ToglImportTextureGeneratorResAbstract)
VX_REGISTER_ABSTRACT_CLASS(ToglImportTextureGeneratorMultiRes, ToglImportTextureGeneratorResAbstract)

ToglImportTextureGeneratorResAbstract::ToglImportTextureGeneratorResAbstract(TResforgeInventory* Ainv,
                                                                             bool Adds)
    : ToglImportTextureGeneratorLog(Adds), m_crc(TCRC::getCRC()), m_inv(Ainv) {}

ToglImportTextureGeneratorResAbstract::~ToglImportTextureGeneratorResAbstract() {
    TCRC::doneCRC(m_crc);
}

// Only ids in this generator's own map count as taken, so another generator can give the same
// source the same id.
TResourceId ToglImportTextureGeneratorResAbstract::makeResId() {
    return makeResIdAvoiding([this](std::string_view Arid) { return m_resmap.hasResId(Arid); });
}

TResourceId ToglImportTextureGeneratorResAbstract::makeResIdAvoiding(
    const std::function<bool(std::string_view)>& Ataken) {
    // The checksum object is kept between calls; without the reset an id would also depend on the
    // texts added before.
    m_crc->reset();
    m_crc->add(std::string_view(m_source));
    // Room for 32 digits and the terminator. The CRC has only 32 bits, so the first 24 digits are
    // zeros: 1A2B3C4D becomes "T_", 24 zeros, then 1A2B3C4D.
    char digits[33];
    std::snprintf(digits, sizeof digits, "%032X", m_crc->get());
    const TResourceId base = std::string("T_") + digits;
    TResourceId rid = base;
    // Three sources with the same CRC get the plain id, then "_1", then "_2", so a suffix depends
    // on the order in which they are made.
    for (int32_t counter = 1; Ataken(rid); ++counter)
        rid = base + "_" + int32ToStr(counter);
    return rid;
}

ToglTexture* ToglImportTextureGeneratorResAbstract::searchTexture(const std::string& Asource) {
    // The source is kept in both cases: a texture that was made but has been freed since is
    // made again under its old id.
    m_source = Asource;
    const int32_t ind = m_resmap.searchIndex(Asource);
    // Index 0 means the source is not in the map. The new id is entered only after generation, so
    // a source that yields no texture reserves nothing.
    if (ind == 0) {
        m_resId = makeResId();
        return nullptr;
    }
    m_resId = m_resmap.getItemData(ind)->data;
    if (!oglTextures)
        return nullptr;
    // Both classes are tried because one generator can make both: without DDS output a DDS file
    // still becomes a DDS texture, while bitmaps become bitmap textures.
    if (ToglTexture* found = oglTextures->search(&m_resId, ToglTextureDDSRes::classInfo()))
        return found;
    return oglTextures->search(&m_resId, ToglTextureRes::classInfo());
}

std::unique_ptr<ToglTexture> ToglImportTextureGeneratorResAbstract::createTextureObject() {
    if (m_type == IMAGE_DDS || (m_type == IMAGE_PIXELS && m_dds))
        return std::make_unique<ToglTextureDDSRes>();
    return std::make_unique<ToglTextureRes>();
}

void ToglImportTextureGeneratorResAbstract::writePixels(ToglTexture& Atexture, bool Adds) {
    if (TResourceWrite* writer = getResWriter()) {
        TBitmapBMP bitmap;
        bitmap.setBpp(4);
        if (Adds) {
            bitmap.assignData(m_data.get(), m_width, m_height, 1, false);
            TResourceBitmapMemory view(bitmap);
            writer->writeBMPtoDDS(m_resId, view, RES_TYPE_DDS, 0);
        } else {
            // A 32-bit entry is read back as a bitmap texture, red first and bottom-up; the
            // generator's own image stays as it is.
            bitmap.setByteOrder(0);
            bitmap.setFlip(true);
            // The 1 and false describe the layout of m_data; the layout wanted for the copy has to
            // be set before this call.
            bitmap.setDataCopy(m_data.get(), m_width, m_height, 1, false);
            TResourceBitmapMemory view(bitmap);
            writer->writeBMP(m_resId, view, RES_TYPE_BMP32, 0);
        }
    }
    Atexture.define(&m_resId);
}

void ToglImportTextureGeneratorResAbstract::fillTextureDDS(ToglTexture& Atexture,
                                                           const ToglImportTextureGeneratorDefinition&) {
    // The bytes of the DDS file go in unchanged, so only their count matters here, not width and
    // height.
    if (TResourceWrite* writer = getResWriter())
        writer->write(m_resId, m_data.get(), m_size, RES_TYPE_DDS, 0, false);
    Atexture.define(&m_resId);
}

void ToglImportTextureGeneratorResAbstract::writeDDSResource(ToglTexture& Atexture) {
    writePixels(Atexture, true);
}

void ToglImportTextureGeneratorResAbstract::fillTextureBMPDDS(ToglTexture& Atexture,
                                                              const ToglImportTextureGeneratorDefinition&) {
    writeDDSResource(Atexture);
}

void ToglImportTextureGeneratorResAbstract::fillTextureBMP(ToglTexture& Atexture,
                                                           const ToglImportTextureGeneratorDefinition&) {
    writePixels(Atexture, false);
}

ToglTexture* ToglImportTextureGeneratorResAbstract::generateTexture(
    const ToglImportTextureGeneratorDefinition& Adefinition) {
    // The texture points at an entry of a file still being written, which no opened
    // resource file holds yet: it is registered whatever define answered.
    ToglTexture* texture = generateRegistered(Adefinition, false);
    if (!texture)
        return nullptr;
    m_resmap.add(m_source, m_resId);
    if (m_inv && Adefinition.hasTex()) {
        const std::string file = getFileName(Adefinition.m_tex);
        if (TXMLTag* entry = m_inv->addEntry(m_resId, file, RES_TYPE_DDS))
            entry->setParam("file", file);
    }
    return texture;
}

std::unique_ptr<ToglTexture>
ToglImportTextureGeneratorResAbstract::createTextureFromData(const std::string&, int32_t Awidth,
                                                             int32_t Aheight, TBitmapBuffer Adata) {
    setImage(Awidth, Aheight, std::move(Adata), Awidth * Aheight * 4, IMAGE_PIXELS);
    // Raw pixels become a DDS entry even when DDS output is off, so the class is fixed here
    // instead of coming from createTextureObject.
    auto texture = std::make_unique<ToglTextureDDSRes>();
    writeDDSResource(*texture);
    return texture;
}

ToglTexture* ToglImportTextureGeneratorResAbstract::generateTexture(const std::string& Adefinition,
                                                                    int32_t Awidth, int32_t Aheight,
                                                                    TBitmapBuffer Adata) {
    std::unique_ptr<ToglTexture> made = createTextureFromData(Adefinition, Awidth, Aheight, std::move(Adata));
    if (!oglTextures)
        return nullptr;
    ToglTexture* texture = oglTextures->add(std::move(made));
    m_resmap.add(m_source, m_resId);
    return texture;
}

} // namespace vx
