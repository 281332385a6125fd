#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UBitmapMemory.h"
#include "core/UoglColor.h"
#include "platform/Guid.h"

namespace vx {

class ToglTexture;

// How a texture for an imported model is to be made: its image file, an optional image
// whose alpha channel it takes, and whether alpha comes from a key colour. The text form
// is the identity of generated textures and what data streams keep of them.
struct ToglImportTextureGeneratorDefinition {
    std::string m_tex;
    std::string m_texAlpha;
    bool m_alphaCalc = false;
    // r, g, b are matched against the pixels; a is the alpha of every pixel that does not match.
    ToglColor m_alphaKey{};
    // Tolerance per component around the key.
    ToglColor m_alphaDelta{};

    void init();
    void done();
    void setTex(const std::string& Afilename) { m_tex = Afilename; }
    void setTexAlpha(const std::string& Afilename) { m_texAlpha = Afilename; }
    void setAlphaCalc(bool Acalc) { m_alphaCalc = Acalc; }
    void setAlphaKey(const ToglColor& Acolor) { m_alphaKey = Acolor; }
    void setAlphaDelta(const ToglColor& Acolor) { m_alphaDelta = Acolor; }
    void defineTex(const std::string& AfilenameI) { setTex(AfilenameI); }
    // Leaves the alpha calculation, key and delta as they are.
    void defineTexAlpha(const std::string& AfilenameI, const std::string& AfilenameA);
    void defineTexAlphaCalc(const std::string& AfilenameI, const std::string& AfilenameA,
                            const ToglColor& Aalphakey, const ToglColor& Aalphadelta);
    // "tex,texAlpha,true|false,key,delta" with the colours as "r|g|b|a"; fields are not
    // quoted, so a comma in a path ends the field.
    std::string getDefinition() const;
    void setDefinition(const std::string& Adefinition);
    bool hasTex() const { return !m_tex.empty(); }
    bool hasTexAlpha() const { return !m_texAlpha.empty(); }
};

// A texture generator as importers, the material library and generated textures see it.
class ToglImportTextureGeneratorInterface : public TObject {
    VX_CLASS(ToglImportTextureGeneratorInterface)
public:
    // Find or create for a definition; null when no texture can be made from it.
    virtual ToglTexture*
    searchAndGenerateTexture(const ToglImportTextureGeneratorDefinition& Adefinition) = 0;
    // The registered texture of the text Asource, else one made from the 32-bit pixels,
    // which the generator takes over.
    virtual ToglTexture* searchAndGenerateTexture(const std::string& Asource, int32_t Awidth, int32_t Aheight,
                                                  TBitmapBuffer Adata) = 0;
    // Makes the image of the definition into Atexture (neither created nor registered here).
    virtual void generateTextureTo(const ToglImportTextureGeneratorDefinition& Adefinition,
                                   ToglTexture& Atexture) = 0;
};

// Makes internal textures from texture definitions: loads the image files, works out the
// alpha channel, puts the result into a texture (compressed to DXT when asked) and
// registers it. One texture is made per distinct definition text.
class ToglImportTextureGenerator : public ToglImportTextureGeneratorInterface {
    VX_CLASS(ToglImportTextureGenerator)
public:
    // What the current image holds.
    static constexpr int32_t IMAGE_NONE = 0;
    static constexpr int32_t IMAGE_PIXELS = 1; // 4 bytes a pixel, blue first, rows top-down
    static constexpr int32_t IMAGE_DDS = 2;    // the bytes of a DDS file; no size

    // Adds: bitmap images become DXT-compressed textures.
    explicit ToglImportTextureGenerator(bool Adds) : m_dds(Adds) {}
    ~ToglImportTextureGenerator() override = default;

    const TGUID& id() const { return m_id; }
    bool dds() const { return m_dds; }

    ToglTexture* searchAndGenerateTexture(const ToglImportTextureGeneratorDefinition& Adefinition) override;
    ToglTexture* searchAndGenerateTexture(const std::string& Asource, int32_t Awidth, int32_t Aheight,
                                          TBitmapBuffer Adata) override;
    // Loads and fills; when the images cannot be loaded the texture is left as it is.
    void generateTextureTo(const ToglImportTextureGeneratorDefinition& Adefinition,
                           ToglTexture& Atexture) override;
    // A ".dds" file (that extension in lower case) as DDS bytes, anything else as pixels.
    virtual bool loadImageFile(const std::string& Afilename);
    virtual void fillTextureBMP(ToglTexture& Atexture,
                                const ToglImportTextureGeneratorDefinition& Adefinition);
    virtual void fillTextureBMPDDS(ToglTexture& Atexture,
                                   const ToglImportTextureGeneratorDefinition& Adefinition);
    // Compressed pixels that become the current image; the generator keeps the buffer.
    virtual std::unique_ptr<ToglTexture> createTextureFromData(const std::string& Adefinition, int32_t Awidth,
                                                               int32_t Aheight, TBitmapBuffer Adata);
    virtual void fillTextureDDS(ToglTexture& Atexture,
                                const ToglImportTextureGeneratorDefinition& Adefinition);
    // The empty texture for the current image.
    virtual std::unique_ptr<ToglTexture> createTextureObject();
    virtual void reset(const TGUID& Aid) { m_id = Aid; }
    // The registered texture made from the text Asource; null when none.
    virtual ToglTexture* searchTexture(const std::string& Asource);
    virtual ToglTexture* generateTexture(const ToglImportTextureGeneratorDefinition& Adefinition);
    virtual ToglTexture* generateTexture(const std::string& Adefinition, int32_t Awidth, int32_t Aheight,
                                         TBitmapBuffer Adata);

    // Frees the current image and keeps the new one.
    void setImage(int32_t Awidth, int32_t Aheight, TBitmapBuffer Adata, int32_t Asize, int32_t Atype);
    // Forgets the current image (freeing it only with Afree); size and type stay.
    void releaseImage(bool Afree);
    // The file, else the file without each leading "..\" (or "../") in turn; "" when none.
    static std::string findImageFile(const std::string& Afilename);

protected:
    bool loadDDSFile(const std::string& Afilename);
    bool loadBitmapFile(const std::string& Afilename);
    // The images of a definition, by its alpha mode.
    bool loadImages(const ToglImportTextureGeneratorDefinition& Adefinition);
    bool loadImagePlain(const ToglImportTextureGeneratorDefinition& Adefinition);
    bool loadImageWithAlphaTexture(const ToglImportTextureGeneratorDefinition& Adefinition);
    bool loadImageWithAlphaKey(const ToglImportTextureGeneratorDefinition& Adefinition);
    // Fills Atexture from the current image as the image's type and the DDS setting ask.
    void fillTexture(ToglTexture& Atexture, const ToglImportTextureGeneratorDefinition& Adefinition);
    // Loads, makes, fills and registers; with AneedsData a texture that holds no data after
    // filling is dropped instead (the registry would mark it valid without an image).
    ToglTexture* generateRegistered(const ToglImportTextureGeneratorDefinition& Adefinition, bool AneedsData);

    bool m_dds;
    TGUID m_id{};
    int32_t m_width = 0;
    int32_t m_height = 0;
    TBitmapBuffer m_data;
    int32_t m_size = 0;
    int32_t m_type = IMAGE_NONE;

private:
    // Loads the alpha image and the texture image; Aapply then sets the texture image's
    // alpha from the alpha image (already of the texture's size). A DDS image on either side
    // has no pixels: the texture image is used as it is, with a warning.
    template <class TApply>
    bool loadWithAlphaImage(const ToglImportTextureGeneratorDefinition& Adefinition, TApply Aapply);
    // The current image as a borrowed bitmap (blue first, rows top-down).
    void wrapImage(TBitmapMemory& Abitmap);
    void warnDDSWithoutAlpha(const std::string& Afilename) const;
};

// The same, reporting every image file it reads or misses to the process log.
class ToglImportTextureGeneratorLog : public ToglImportTextureGenerator {
    VX_CLASS(ToglImportTextureGeneratorLog)
public:
    using ToglImportTextureGenerator::ToglImportTextureGenerator;
    bool loadImageFile(const std::string& Afilename) override;
};

} // namespace vx
