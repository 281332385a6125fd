#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UoglColor.h"

namespace vx {

class TTextOutput;

class TDataStreamInterface;
class ToglTexture;

// Render flags of a material.
inline constexpr uint16_t MATERIAL_LIGHTING = 1;
inline constexpr uint16_t MATERIAL_TWOSIDED = 2;
inline constexpr uint16_t MATERIAL_BLEND = 4;
inline constexpr uint16_t MATERIAL_ALPHATEST = 8;
inline constexpr uint16_t MATERIAL_INTERPOLATE = 32;
inline constexpr uint16_t MATERIAL_CLAMP = 64;
inline constexpr uint16_t MATERIAL_ZTEST = 128;
inline constexpr uint16_t MATERIAL_ZWRITE = 256;
inline constexpr uint16_t MATERIAL_CULLBACK = 512;
inline constexpr uint16_t MATERIAL_OWNAMBIENT = 1024;
// Lighting, interpolation, depth test and depth write.
inline constexpr uint16_t MATERIAL_DEFAULT_FLAGS = 417;
// Blend modes, used with MATERIAL_BLEND.
inline constexpr uint16_t MATERIAL_BLEND_TRANSPARENT = 0;
inline constexpr uint16_t MATERIAL_BLEND_ALPHA = 1;

// The values that define a material; what find-or-create takes and a stream holds.
struct ToglMaterialValues {
    ToglTexture* texture = nullptr;
    ToglColor color{1, 1, 1, 1};
    uint16_t flags = MATERIAL_DEFAULT_FLAGS;
    uint16_t blendmode = MATERIAL_BLEND_ALPHA;
    float linewidth = 1.0f;
};

// How mesh items, lines and drawing primitives are drawn. Materials are shared: the
// process-wide registry hands out one per distinct definition and frees it once nobody
// uses it. A material holds one use of its texture but does not own it.
class ToglMaterial : public TObject {
    VX_CLASS(ToglMaterial)
public:
    // No texture, white, flags 417, alpha blending, line width 1.
    ToglMaterial();
    ToglMaterial(ToglTexture* Atexture, const ToglColor& Acolor, uint16_t Aflags, uint16_t Ablendmode,
                 float Alinewidth);
    // Tells the current render engine first, then lets the texture go.
    ~ToglMaterial() override;
    ToglMaterial(const ToglMaterial&) = delete;
    ToglMaterial& operator=(const ToglMaterial&) = delete;

    int32_t mid() const { return m_mid; }
    void setMid(int32_t Amid) { m_mid = Amid; }
    int32_t usecount() const { return m_usecount; }
    ToglTexture* texture() const { return m_texture; }
    const ToglColor& color() const { return m_color; }
    float linewidth() const { return m_linewidth; }
    uint16_t flags() const { return m_flags; }
    uint16_t blendmode() const { return m_blendmode; }
    bool changed() const { return m_changed; }

    // Every setter marks the material changed. A registered material changes only through
    // the registry, which keeps its hash table in step.
    void setTexture(ToglTexture* Atexture);
    void setColor(const ToglColor& Acolor);
    // 0 is stored as 1.
    void setLinewidth(float Alinewidth);
    void setFlags(uint16_t Aflags);
    void setBlendmode(uint16_t Ablendmode);
    void setColorAlpha(float Aalpha);
    void setChanged() { m_changed = true; }
    void setUnChanged() { m_changed = false; }

    // Takes over the look of Amaterial; the registry identity (id, uses) is kept.
    void assign(const ToglMaterial& Amaterial);
    void use() { ++m_usecount; }
    void unuse() { --m_usecount; }

    bool hasTexture() const { return m_texture != nullptr; }
    // A texture is set that the texture registry no longer holds.
    bool hasInvalidTexture() const;
    static int32_t getMaterialId(const ToglMaterial* Amaterial) { return Amaterial ? Amaterial->m_mid : 0; }
    // The line width as a length in model units.
    double getLineWidthModel() const { return m_linewidth * 0.05; }
    std::string getInfo() const;
    // The material code, every item preceded by Aspacer except the first.
    std::string getConstruction(char Aspacer) const;
    // Reads a material code; false (and Avalues untouched) for an empty one. Unknown items
    // and missing textures or RAL numbers are reported as warnings and skipped.
    static bool getMaterialDef(const std::string& Adefinition, ToglMaterialValues& Avalues,
                               uint16_t Adefaultflags);

    // Same texture, flags, blend mode, colours within 0.001 and line widths within 1e-8.
    bool isEqual(const ToglMaterial& Amaterial) const;
    bool isEqual(const ToglMaterialValues& Avalues) const;
    // CRC-32 over texture id, r, g, b, a, flags, blend mode and line width, packed.
    uint32_t getHash() const;
    static uint32_t getHash(const ToglMaterialValues& Avalues);
    ToglMaterialValues values() const { return {m_texture, m_color, m_flags, m_blendmode, m_linewidth}; }

    // The material's lines of a Wavefront material library in the program's dialect: the
    // standard statements, then the render settings as "#" lines that other readers skip.
    // Atexfilename names the texture file; empty, the texture's own file name.
    void writeMtl(TTextOutput& Atop, const std::string& Atexfilename) const;
    // The opacity the material is drawn with: its colour's alpha when it blends, else 1.
    double getOpacity() const;

    // Reads the stream form (either layout, by the stream's version) into Avalues; makes no
    // material. A texture read is registered but not used.
    static void loadFromStream(TDataStreamInterface& Astream, ToglMaterialValues& Avalues);
    void writeToStream(TDataStreamInterface& Astream) const;
    void dump() const;

private:
    // The registry sorts by the id field in place.
    friend class ToglMaterials;

    int32_t m_mid = 0;
    // Counted atomically: the objects of a run are built on several threads at once.
    std::atomic<int32_t> m_usecount = 0;
    ToglTexture* m_texture = nullptr;
    ToglColor m_color{1, 1, 1, 1};
    float m_linewidth = 1.0f;
    uint16_t m_flags = MATERIAL_DEFAULT_FLAGS;
    uint16_t m_blendmode = MATERIAL_BLEND_ALPHA;
    bool m_changed = false;
};

// Lets a caller choose or replace the material an importer or exporter is about to use.
using ToglMakeMaterialFunc = std::function<void(ToglMaterial*& Amaterial)>;

} // namespace vx
