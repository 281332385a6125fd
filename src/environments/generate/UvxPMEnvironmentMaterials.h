#pragma once

// The 3-D materials of environment styles. One set of border, fill or line values becomes
// a shared material of the material registry: a plain colour, or a texture of the style's
// pattern tile made once per style text through the run's texture generator. Equal values
// share one material for the whole generator run.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/UStyleParams.h"

namespace vx {

class ToglImportTextureGenerator;
class ToglMaterial;
class TvxPMEnvironmentInterface;

// The environment's values of each style, the 3-D default where its lookup has none; every
// value goes through the record's setter, so the record is marked defined.
void getBorderParams(const TvxPMEnvironmentInterface& Aenvironment, TStyleBorderParams& Aparams);
void getFillParams(const TvxPMEnvironmentInterface& Aenvironment, TStyleFillParams& Aparams);
void getLineParams(const TvxPMEnvironmentInterface& Aenvironment, TStyleLineParams& Aparams);

// Material flags the style materials add to the caller's: alpha blending, or alpha test.
inline constexpr uint16_t STYLE_MATERIAL_BLEND = 4;
inline constexpr uint16_t STYLE_MATERIAL_ALPHATEST = 8;

class TStyleMaterialAbstract {
public:
    virtual ~TStyleMaterialAbstract() = default;
    // The registry's material; the registry owns it.
    ToglMaterial* material() const { return m_material; }

protected:
    ToglMaterial* m_material = nullptr;
};

class TStyleMaterialLine : public TStyleMaterialAbstract {
public:
    bool isEqual(const TStyleLineParams& Aparams) const { return m_params.isEqual(Aparams); }
    // True when a material was made: style 0 in the back colour, else the pattern texture.
    bool generate(ToglImportTextureGenerator& Atexturegen, const TStyleLineParams& Aparams, uint16_t Aflags);

private:
    TStyleLineParams m_params;
};

class TStyleMaterialBorder : public TStyleMaterialAbstract {
public:
    bool isEqual(const TStyleBorderParams& Aparams) const { return m_params.isEqual(Aparams); }
    // Style 0 makes none; style 8 a colour of the border's width; others the pattern texture.
    bool generate(ToglImportTextureGenerator& Atexturegen, const TStyleBorderParams& Aparams,
                  uint16_t Aflags);

private:
    TStyleBorderParams m_params;
};

class TStyleMaterialFill : public TStyleMaterialAbstract {
public:
    bool isEqual(const TStyleFillParams& Aparams) const { return m_params.isEqual(Aparams); }
    // Style 0 or below makes none; style 1 a colour; others the pattern texture.
    bool generate(ToglImportTextureGenerator& Atexturegen, const TStyleFillParams& Aparams, uint16_t Aflags);

private:
    TStyleFillParams m_params;
};

// The style materials of one generator run.
class TvxPMEnvironmentMaterials {
public:
    explicit TvxPMEnvironmentMaterials(ToglImportTextureGenerator* Atexturegen) : m_texturegen(Atexturegen) {}

    // Never null: a style that makes no material gives the registry's default material.
    ToglMaterial* generateMaterialBorder(const TvxPMEnvironmentInterface& Aenvironment, uint16_t Aflags);
    ToglMaterial* generateMaterialFill(const TvxPMEnvironmentInterface& Aenvironment, uint16_t Aflags);
    ToglMaterial* generateMaterialLine(const TvxPMEnvironmentInterface& Aenvironment, uint16_t Aflags);

    int32_t getCount() const { return static_cast<int32_t>(m_materials.size()); }
    // 1-based.
    TStyleMaterialAbstract* getMaterial(int32_t Aind) const { return m_materials[Aind - 1].get(); }
    ToglMaterial* getDefaultMaterial() const;

private:
    // The first cached material of that class with equal values, else a new one.
    template <class Material, class Params>
    ToglMaterial* materialFor(const Params& Aparams, uint16_t Aflags);

    std::vector<std::unique_ptr<TStyleMaterialAbstract>> m_materials;
    ToglImportTextureGenerator* m_texturegen;
};

} // namespace vx
