#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "resources/UDBSortStringResIDMap.h"
#include "resources/UResource.h"
#include "resources/UResourceWrite.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

class TCRC;
class TResforgeInventory;

// Generators for the viewer data: the textures must end up inside the output resource
// files, so each one goes there as an entry and the registered texture only names that
// entry. A source is stored once per generator, and its entry id depends on the source
// alone, so repeated runs name their entries alike.
class ToglImportTextureGeneratorResAbstract : public ToglImportTextureGeneratorLog {
    VX_CLASS(ToglImportTextureGeneratorResAbstract)
public:
    // Ainv (not owned, may be null) receives an entry for each texture made from a definition.
    ToglImportTextureGeneratorResAbstract(TResforgeInventory* Ainv, bool Adds);
    ~ToglImportTextureGeneratorResAbstract() override;

    const TDBSortStringResIDMap& resmap() const { return m_resmap; }

    void fillTextureBMP(ToglTexture& Atexture,
                        const ToglImportTextureGeneratorDefinition& Adefinition) override;
    void fillTextureBMPDDS(ToglTexture& Atexture,
                           const ToglImportTextureGeneratorDefinition& Adefinition) override;
    std::unique_ptr<ToglTexture> createTextureFromData(const std::string& Adefinition, int32_t Awidth,
                                                       int32_t Aheight, TBitmapBuffer Adata) override;
    void fillTextureDDS(ToglTexture& Atexture,
                        const ToglImportTextureGeneratorDefinition& Adefinition) override;
    // A DDS resource texture for DDS files and, with DDS output, for bitmaps; else a bitmap one.
    std::unique_ptr<ToglTexture> createTextureObject() override;
    // The resource texture this generator made for Asource; otherwise remembers Asource and
    // the id its texture will get.
    ToglTexture* searchTexture(const std::string& Asource) override;
    ToglTexture* generateTexture(const ToglImportTextureGeneratorDefinition& Adefinition) override;
    ToglTexture* generateTexture(const std::string& Adefinition, int32_t Awidth, int32_t Aheight,
                                 TBitmapBuffer Adata) override;

    // The writer that entries go to now; null writes nothing.
    virtual TResourceWrite* getResWriter() = 0;
    // "T_" and the CRC-32 of the search text's UTF-16 units as 32 hex digits, with "_1",
    // "_2"... behind it while another text of this generator has that id.
    virtual TResourceId makeResId();

    // The current pixels compressed to a DDS entry; Atexture then points at it.
    void writeDDSResource(ToglTexture& Atexture);

protected:
    // "T_" and the CRC-32 of the search text as 32 hex digits, with "_1", "_2"... behind it
    // while Ataken says the id is in use.
    TResourceId makeResIdAvoiding(const std::function<bool(std::string_view)>& Ataken);

    TResourceId m_resId;
    std::string m_source;

private:
    // Writes the current pixels (blue first, rows top-down) as a DDS entry or a 32-bit
    // bitmap entry; Atexture then points at it.
    void writePixels(ToglTexture& Atexture, bool Adds);

    TDBSortStringResIDMap m_resmap{64};
    TCRC* m_crc;
    TResforgeInventory* m_inv;
};

// Writes into one resource writer given at creation (not owned).
class ToglImportTextureGeneratorRes : public ToglImportTextureGeneratorResAbstract {
    VX_CLASS(ToglImportTextureGeneratorRes)
public:
    ToglImportTextureGeneratorRes(TResourceWrite* Areswrite, TResforgeInventory* Ainv, bool Adds)
        : ToglImportTextureGeneratorResAbstract(Ainv, Adds), m_reswrite(Areswrite) {}
    TResourceWrite* getResWriter() override { return m_reswrite; }

private:
    TResourceWrite* m_reswrite;
};

// Asks the callback for the current writer at every write, so that one run can fill
// successive resource files.
class ToglImportTextureGeneratorMultiRes : public ToglImportTextureGeneratorResAbstract {
    VX_CLASS(ToglImportTextureGeneratorMultiRes)
public:
    ToglImportTextureGeneratorMultiRes(TResourceGetResWriter AgetResWriter, TResforgeInventory* Ainv,
                                       bool Adds)
        : ToglImportTextureGeneratorResAbstract(Ainv, Adds), m_getResWrite(std::move(AgetResWriter)) {}
    TResourceWrite* getResWriter() override { return m_getResWrite ? m_getResWrite() : nullptr; }

private:
    TResourceGetResWriter m_getResWrite;
};

} // namespace vx
