/*
 * Turns the border, fill and line properties of an environment into OpenGL materials. Each request
 * reads the stored properties into a parameter set, with defaults for what is not set, and looks
 * for a material already made from equal parameters. Failing that, a style material is generated:
 * a plain colour, or a pattern painted on a bitmap tile, given its alphas and handed over as a
 * texture. Textures are found again by the style's source text, so a tile is painted only when the
 * texture generator does not know that text. Whatever cannot be generated ends as the default
 * material.
 */
#include "environments/generate/UvxPMEnvironmentMaterials.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/UBitmapMemory.h"
#include "core/UoglColor.h"
#include "environments/generate/UStyleGeneratorBuffer.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

namespace {

// Stored widths and distances may be anything; pattern tiles stay within this side.
constexpr int32_t MAX_TILE_EXPONENT = 10;

// The default is returned whenever getProperty reports false, whatever it may have left in value.
int32_t valueOf(const TvxPMEnvironmentInterface& Aenvironment, int32_t Adefinition, int32_t Adefault) {
    int32_t value = Adefault;
    return Aenvironment.getProperty(Adefinition, value) ? value : Adefault;
}

// Clamped because stored transparencies may lie outside 0 to 255: 77 gives 178, 300 gives 0 and -5
// gives 255.
int32_t opacity(int32_t Atransparency) {
    return std::clamp(255 - Atransparency, 0, 255);
}

// A platform colour ($00BBGGRR) with the alpha of the transparency.
ToglColor colorOf(int32_t Acolor, int32_t Atransparency) {
    // Red sits in the lowest byte: 0xCC6633 becomes red 0.2, green 0.4, blue 0.8.
    return ToglColor{(Acolor & 0xFF) / 255.0f, ((Acolor >> 8) & 0xFF) / 255.0f,
                     ((Acolor >> 16) & 0xFF) / 255.0f, opacity(Atransparency) / 255.0f};
}

// Any transparency other than 0 asks for blending; Aopaque is added only at 0. Plain colours pass
// 0 there, textures the alpha test, because a pattern's gaps can have alpha 0 even when its
// strokes are opaque.
uint16_t blendFlags(uint16_t Aflags, int32_t Atransparency, uint16_t Aopaque) {
    return Atransparency != 0 ? Aflags | STYLE_MATERIAL_BLEND : Aflags | Aopaque;
}

ToglMaterial* colorMaterial(int32_t Acolor, int32_t Atransparency, uint16_t Aflags, float AlineWidth) {
    return oglMaterials->addC(colorOf(Acolor, Atransparency), blendFlags(Aflags, Atransparency, 0), 1,
                              AlineWidth);
}

// The back colour of a pattern: the style's own, else black behind colours and white behind
// black.
int32_t getBackColor(int32_t Acolor, int32_t Acolorback) {
    if (Acolorback != -1)
        return Acolorback;
    // This choice always differs from Acolor, so pattern and ground stay two distinct colours when
    // setAlpha is given an alpha for each.
    return Acolor != 0 ? 0 : 0xFFFFFF;
}

// The tile's pixels as a texture of the run, found again by its style text.
ToglTexture* tileTexture(ToglImportTextureGenerator& Atexturegen, const std::string& Akey,
                         const TStyleGeneratorBufferBitmap& Atile) {
    const QImage& image = *Atile.buffer();
    // The cast comes first so that the whole product is computed in size_t; a 32 x 16 tile takes
    // 2048 bytes.
    const size_t size = static_cast<size_t>(image.width()) * image.height() * 4;
    TBitmapBuffer pixels = allocBitmapBuffer(size);
    // Rows top-down, blue, green, red, alpha: the layout of a 32-bit picture in memory.
    for (int32_t y = 0; y < image.height(); ++y)
        std::memcpy(pixels.get() + static_cast<size_t>(y) * image.width() * 4, image.constScanLine(y),
                    static_cast<size_t>(image.width()) * 4);
    return Atexturegen.generateTexture(Akey, image.width(), image.height(), std::move(pixels));
}

ToglMaterial* textureMaterial(ToglTexture* Atexture, int32_t Atransparency, uint16_t Aflags) {
    // A null texture is passed on as a null material, which generate reports as false.
    if (!Atexture)
        return nullptr;
    return oglMaterials->addT(Atexture, blendFlags(Aflags, Atransparency, STYLE_MATERIAL_ALPHATEST), 1, 1.0f);
}

// The pattern texture of a line or border style on a tile 32 pixels long, its height
// growing with the width; null when the width is out of bounds.
ToglMaterial* strokeMaterial(ToglImportTextureGenerator& Atexturegen, const TStyleStrokeParams& Aparams,
                             const std::string& Akey, bool Aborder, uint16_t Aflags) {
    ToglTexture* texture = Atexturegen.searchTexture(Akey);
    if (!texture) {
        // The height is two to this exponent: width 0 gives 4 pixels, width 5 gives 16 and width
        // 17 gives 1024, the largest allowed. Negative widths need their own test, since -1 / 2 is
        // 0 and would pass as exponent 2.
        const int32_t exponent = Aparams.m_width / 2 + 2;
        if (Aparams.m_width < 0 || exponent > MAX_TILE_EXPONENT)
            return nullptr;
        const int32_t back = getBackColor(Aparams.m_color, Aparams.m_colorback);
        TStyleGeneratorBufferBitmapOwn tile;
        tile.setSize(32, 1 << exponent, back);
        if (Aborder)
            tile.envborder(Aparams.m_style, Aparams.m_color, Aparams.m_width);
        else
            tile.envline(Aparams.m_style, Aparams.m_color, Aparams.m_width);
        const int32_t opaque = opacity(Aparams.m_transparency);
        // Without a back colour of its own the ground becomes fully transparent; with one it gets
        // the same opacity as the stroke.
        tile.setAlpha(Aparams.m_color, back, opaque, Aparams.m_colorback == -1 ? 0 : opaque);
        texture = tileTexture(Atexturegen, Akey, tile);
    }
    return textureMaterial(texture, Aparams.m_transparency, Aflags);
}

// Lines and borders share their defaults, and their five definition bits follow each other
// from the style's: style, colour, back colour, width, transparency.
void getStrokeParams(const TvxPMEnvironmentInterface& Aenvironment, int32_t AstyleBit,
                     TStyleStrokeParams& Aparams) {
    Aparams.setStyle(valueOf(Aenvironment, AstyleBit, 1));
    Aparams.setColor(valueOf(Aenvironment, AstyleBit << 1, 0));
    // -1 stands for no back colour; getBackColor and the alpha step in strokeMaterial both test
    // for it.
    Aparams.setColorback(valueOf(Aenvironment, AstyleBit << 2, -1));
    Aparams.setWidth(valueOf(Aenvironment, AstyleBit << 3, 0));
    Aparams.setTransparency(valueOf(Aenvironment, AstyleBit << 4, 0));
}

} // namespace

void getBorderParams(const TvxPMEnvironmentInterface& Aenvironment, TStyleBorderParams& Aparams) {
    getStrokeParams(Aenvironment, ENVPROP_BORDERSTYLE, Aparams);
}

// Without a stored style the fill is style 0, for which no fill material is generated. The default
// transparency of 128 leaves an opacity of 127.
void getFillParams(const TvxPMEnvironmentInterface& Aenvironment, TStyleFillParams& Aparams) {
    Aparams.setStyle(valueOf(Aenvironment, ENVPROP_FILLSTYLE, 0));
    Aparams.setColor(valueOf(Aenvironment, ENVPROP_FILLCOLOR, 0xFFFFFF));
    Aparams.setWidth(valueOf(Aenvironment, ENVPROP_FILLWIDTH, 0));
    Aparams.setDistance(valueOf(Aenvironment, ENVPROP_FILLDISTANCE, 1));
    Aparams.setTransparency(valueOf(Aenvironment, ENVPROP_FILLTRANSPARENCY, 128));
}

void getLineParams(const TvxPMEnvironmentInterface& Aenvironment, TStyleLineParams& Aparams) {
    getStrokeParams(Aenvironment, ENVPROP_LINESTYLE, Aparams);
}

bool TStyleMaterialLine::generate(ToglImportTextureGenerator& Atexturegen, const TStyleLineParams& Aparams,
                                  uint16_t Aflags) {
    m_params = Aparams;
    // Style 0 is a plain line in the back colour, not the line colour. If none is set, -1 has all
    // bits set and colorOf makes it white.
    if (m_params.m_style == 0)
        m_material = colorMaterial(m_params.m_colorback, m_params.m_transparency, Aflags, 1.0f);
    else
        m_material = strokeMaterial(Atexturegen, m_params, m_params.getSource(), false, Aflags);
    return m_material != nullptr;
}

bool TStyleMaterialBorder::generate(ToglImportTextureGenerator& Atexturegen,
                                    const TStyleBorderParams& Aparams, uint16_t Aflags) {
    m_params = Aparams;
    // Style 0 yields no material, so the caller falls back to the default one. Style 8 is a plain
    // colour that hands the border width on as line width; the other styles are painted as
    // patterns.
    if (m_params.m_style == 0)
        m_material = nullptr;
    else if (m_params.m_style == 8)
        m_material = colorMaterial(m_params.m_color, m_params.m_transparency, Aflags,
                                   static_cast<float>(m_params.m_width));
    else
        m_material = strokeMaterial(Atexturegen, m_params, m_params.getSource(), true, Aflags);
    return m_material != nullptr;
}

bool TStyleMaterialFill::generate(ToglImportTextureGenerator& Atexturegen, const TStyleFillParams& Aparams,
                                  uint16_t Aflags) {
    m_params = Aparams;
    // Cleared first so that the early returns below leave no material behind.
    m_material = nullptr;
    if (m_params.m_style <= 0)
        return false;
    if (m_params.m_style == 1) {
        m_material = colorMaterial(m_params.m_color, m_params.m_transparency, Aflags, 1.0f);
        return m_material != nullptr;
    }
    const std::string key = m_params.getSource();
    ToglTexture* texture = Atexturegen.searchTexture(key);
    if (!texture) {
        // Width and distance add up to the exponent of the tile's side: 4 and 5 give 512 pixels,
        // while 1 and 2 would give 8 and are raised to 128. The largest exponent accepted is 12, a
        // side of 4096. Each value is also tested for its sign, as -3 and 5 would add up to a
        // valid exponent.
        const int32_t exponent = m_params.m_width + m_params.m_distance;
        if (m_params.m_width < 0 || m_params.m_distance < 0 || exponent > MAX_TILE_EXPONENT + 2)
            return false;
        const int32_t back = getBackColor(m_params.m_color, -1);
        const int32_t side = std::max(128, 1 << exponent);
        TStyleGeneratorBufferBitmapOwn tile;
        tile.setSize(side, side, back);
        if (!tile.envfill(m_params.m_style, m_params.m_color, m_params.m_width, m_params.m_distance))
            return false;
        // Fill parameters carry no back colour, so the ground between the strokes always gets
        // alpha 0.
        tile.setAlpha(m_params.m_color, back, opacity(m_params.m_transparency), 0);
        texture = tileTexture(Atexturegen, key, tile);
    }
    m_material = textureMaterial(texture, m_params.m_transparency, Aflags);
    return m_material != nullptr;
}

// One list holds the materials of all three kinds, so the dynamic_cast passes over entries of
// another kind before parameters are compared. Material must be named by the caller, as only
// Params can be deduced.
template <class Material, class Params>
ToglMaterial* TvxPMEnvironmentMaterials::materialFor(const Params& Aparams, uint16_t Aflags) {
    for (const auto& cached : m_materials) {
        const auto* same = dynamic_cast<const Material*>(cached.get());
        if (same && same->isEqual(Aparams))
            return same->material();
    }
    auto made = std::make_unique<Material>();
    // Without a texture generator even plain colours not yet in the list get the default material.
    // A failed attempt is not stored, so the same parameters are tried again at the next request.
    if (!m_texturegen || !made->generate(*m_texturegen, Aparams, Aflags))
        return getDefaultMaterial();
    // Fetched before the move, which leaves made empty.
    ToglMaterial* material = made->material();
    m_materials.push_back(std::move(made));
    return material;
}

ToglMaterial* TvxPMEnvironmentMaterials::generateMaterialBorder(const TvxPMEnvironmentInterface& Aenvironment,
                                                                uint16_t Aflags) {
    TStyleBorderParams params;
    getBorderParams(Aenvironment, params);
    return materialFor<TStyleMaterialBorder>(params, Aflags);
}

ToglMaterial* TvxPMEnvironmentMaterials::generateMaterialFill(const TvxPMEnvironmentInterface& Aenvironment,
                                                              uint16_t Aflags) {
    TStyleFillParams params;
    getFillParams(Aenvironment, params);
    return materialFor<TStyleMaterialFill>(params, Aflags);
}

ToglMaterial* TvxPMEnvironmentMaterials::generateMaterialLine(const TvxPMEnvironmentInterface& Aenvironment,
                                                              uint16_t Aflags) {
    TStyleLineParams params;
    getLineParams(Aenvironment, params);
    return materialFor<TStyleMaterialLine>(params, Aflags);
}

ToglMaterial* TvxPMEnvironmentMaterials::getDefaultMaterial() const {
    return oglMaterials->getDefaultMat();
}

} // namespace vx
