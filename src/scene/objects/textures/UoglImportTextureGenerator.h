#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UoglColor.h"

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
                                                  std::unique_ptr<uint8_t[]> Adata) = 0;
    // Makes the image of the definition into Atexture (neither created nor registered here).
    virtual void generateTextureTo(const ToglImportTextureGeneratorDefinition& Adefinition,
                                   ToglTexture& Atexture) = 0;
};

} // namespace vx
