#pragma once

// The pattern textures of the environments' styles, made as DDS entries of the resource
// file that the environment objects are written to.

#include "scene/objects/textures/UoglImportTextureGeneratorRes.h"

namespace vx {

class TvxPMEnvironmentTextureGeneratorRes : public ToglImportTextureGeneratorRes {
    VX_CLASS(TvxPMEnvironmentTextureGeneratorRes)
public:
    // Areswrite (not owned) receives the textures; no inventory entries are made for them.
    explicit TvxPMEnvironmentTextureGeneratorRes(TResourceWrite* Areswrite);

    // "T_" and the CRC-32 of the style's key; "_1", "_2"... behind it while the file being
    // written already holds that id, whoever wrote it there.
    TResourceId makeResId() override;
};

} // namespace vx
