#pragma once

// The texture generator of the preview windows: textures made in memory, every picture read
// or missed in the process log, and a warning for a picture whose sides are not powers of
// two. It is registered as the preview texture generator of the environments as well.

#include <string>

#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

class TvxPMImportTextureGenerator : public ToglImportTextureGeneratorLog {
    VX_CLASS(TvxPMImportTextureGenerator)
public:
    using ToglImportTextureGeneratorLog::ToglImportTextureGeneratorLog;
    bool loadImageFile(const std::string& Afilename) override;
};

} // namespace vx
