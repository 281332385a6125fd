#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "resources/UResource.h"

namespace vx {

class TDataStreamInterface;
class TXMLTag;
class ToglImportTextureGeneratorInterface;

// Resource ids of textures keep at most this many bytes.
inline constexpr size_t TEXTURE_RID_MAX = 128;
// The id cut to the length textures keep.
TResourceId cutTextureRid(std::string_view Arid);

// An image that a material lays on a mesh. The kinds derive from this; the process-wide
// registry hands out their ids and frees them.
class ToglTexture : public TObject {
    VX_CLASS(ToglTexture)
public:
    ToglTexture() = default;
    // Tells the current render engine first, then drops the image data of every level.
    ~ToglTexture() override;
    ToglTexture(const ToglTexture&) = delete;
    ToglTexture& operator=(const ToglTexture&) = delete;

    int32_t usecount() const { return m_use; }
    bool valid() const { return m_valid; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t levelmax() const { return getLevelmax(); }
    int32_t tid = 0;

    void use() { ++m_use; }
    void unuse() { --m_use; }
    void setValid(bool Avalid) { m_valid = Avalid; }

    virtual int32_t getLevelmax() const { return 0; }
    virtual void assign(const ToglTexture& Asource);
    // The identity that equal compares and define takes; its type depends on the kind.
    virtual const void* getParams() const = 0;
    virtual bool validateTextureType() { return true; }
    virtual bool equal(const void* Aparams) const = 0;
    // Takes the identity; true when its source exists.
    virtual bool define(const void* Aparams) = 0;
    // The image data of a level, read on demand (Aloaded set when this call read it); null
    // when there is none.
    virtual const void* get(bool& Aloaded, int32_t Alevel) = 0;
    virtual int32_t getLevel(int32_t /*Apixels*/) const { return 0; }
    virtual std::string getInfo(int32_t Alevel) const = 0;
    // Kind prefix, spacer, identity.
    virtual std::string getConstruction(char Aspacer) const = 0;
    virtual std::string getTextureFilename(int32_t Alevel) const = 0;
    virtual void unload(int32_t Alevel, bool Aforce) = 0;
    virtual void loadFromStream(TDataStreamInterface& Astream) = 0;
    virtual void writeToStream(TDataStreamInterface& Astream) const = 0;
    // Generated kinds make their data here; every other kind has nothing to make.
    virtual bool tryGenerate(ToglImportTextureGeneratorInterface* /*Atexgen*/) { return true; }
    // Reads the identity from the kind's attributes and defines it.
    virtual bool load(const TXMLTag& Axmltag) = 0;
    virtual void save(TXMLTag& Axmltag) const = 0;
    // Writes the image of level 0 as an image file.
    virtual bool save(const std::string& Afilename, bool AwriteOriginal) = 0;

    void dump() const;
    static int32_t getTextureId(const ToglTexture* Atexture) { return Atexture ? Atexture->tid : 0; }
    // Exported images are always BMP files.
    static std::string getExportFilename(const std::string& Afilename);

protected:
    // Destructors of the kinds call this: the image data is theirs, so it must go while
    // the kind's part of the object still exists.
    void release();

    int32_t m_use = 0;
    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;

private:
    bool m_released = false;
};

// All textures of the process, sorted by id. The registry owns them.
class ToglTextures : public TDBAbstractSortInt {
    VX_CLASS(ToglTextures)
public:
    explicit ToglTextures(int32_t Aautoinc = 64);
    ~ToglTextures() override;

    // Frees every texture and the texture generator; ids start at 1 again.
    void reset() override;
    void resetItem(void* Aitem) override;
    const void* getItemKey(const void* Aitem) const override;

    ToglTexture* getTexture(int32_t Aind) const { return *static_cast<ToglTexture* const*>(getItem(Aind)); }
    ToglTexture* getTextureFromId(int32_t Atid) const;
    // Registers the texture (valid, the next id) and owns it from then on.
    ToglTexture* add(std::unique_ptr<ToglTexture> Atexture);
    // The first registered texture of Aclass (or a class derived from it) whose identity
    // equals Aparams; null when none.
    ToglTexture* search(const void* Aparams, TObjectClass AtextureClass) const;

    // Find or create: by the type of the resource entry (bitmap or DDS; null for others).
    ToglTexture* addRes(std::string_view Arid);
    ToglTexture* addBmpRes(std::string_view Arid);
    ToglTexture* addDDSRes(std::string_view Arid);
    // One bitmap resource per mip level; a base id registered already returns that texture.
    ToglTexture* addRMIP(std::string_view Arid, int32_t Alevel0pxx, int32_t Alevel0pxy, int32_t Alevelmax);
    ToglTexture* addBmp(const std::string& Abmpfile);

    // Frees every texture whose use count is exactly 0; the others keep order and ids.
    void deleteUnusedTextures();

    // A new empty texture of one of the kinds that streams and XML name; null for any
    // other name (letter case matters).
    static std::unique_ptr<ToglTexture> createTexture(std::string_view Aclassname);

    static void saveTex(const ToglTexture& Atexture, TXMLTag& Axmltag);
    // The registered texture of the element's identity, registering a new one when needed.
    ToglTexture* loadTex(const TXMLTag& Axmltag);
    static void writeTexToStream(const ToglTexture& Atexture, TDataStreamInterface& Astream);
    // As loadTex from a stream. A class name that names no kind stops reading with error
    // 13: its data has no recorded length and cannot be skipped.
    ToglTexture* loadTexFromStream(TDataStreamInterface& Astream);

    // Writes the image when Atexwrite and appends the "texture" element to Axmltag.
    void exportTexture(ToglTexture& Atexture, TXMLTag& Axmltag, const std::string& Aname,
                       const std::string& Atexfilename, const std::string& Atexpath, bool Atexwrite,
                       bool AtexwriteOriginal);
    void dump() const;

private:
    // The registered equal of a texture just read, freeing the new one; else registers it.
    ToglTexture* registerUnique(std::unique_ptr<ToglTexture> Atexture);
    template <class TKind>
    ToglTexture* findOrCreate(const void* Aparams, const std::string& Aname, const char* AwarningKey);

    int32_t m_lasttid = 0;
    std::unique_ptr<ToglImportTextureGeneratorInterface> m_textureGenerator;
};

// The process-wide texture registry: null outside the program's lifetime (see
// initOglRegistries in UoglMaterials.h).
extern ToglTextures* oglTextures;

} // namespace vx
