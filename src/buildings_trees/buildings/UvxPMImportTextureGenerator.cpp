/*
 * Registers, during static initialisation, a factory that hands out in-memory generators for
 * previews, and reports to the process log how loading a picture went. The base class does the
 * reading; the override then looks at the outcome and passes the base result on unchanged, so a
 * warning does not turn a load into a failure.
 */
#include "buildings_trees/buildings/UvxPMImportTextureGenerator.h"

#include <memory>

#include "core/UProcessLogInterface.h"
#include "environments/objects/UvxPMEnvironmentObjectGenerator.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMImportTextureGenerator, ToglImportTextureGeneratorLog)

namespace {

const bool registered = [] {
    setPreviewTextureGeneratorFactory([] { return std::make_unique<TvxPMImportTextureGenerator>(true); });
    return true;
}();

// A side that halves down to 1.
bool isPowerOfTwo(int32_t Aside) {
    // 12 goes to 6 and 3 and stops there, so it fails; 0 or less skips the loop and passes.
    while (Aside > 1 && Aside % 2 == 0)
        Aside /= 2;
    return Aside <= 1;
}

} // namespace

bool TvxPMImportTextureGenerator::loadImageFile(const std::string& Afilename) {
    const bool loaded = ToglImportTextureGeneratorLog::loadImageFile(Afilename);
    TProcessLogInterface* log = resourceProcessLog();
    if (!log)
        return loaded;
    if (!loaded)
        log->addError(resourceText(TEXT_INPUT_UNREADABLE, {Afilename, resourceText("IDS_image_not_loaded")}));
    else if (m_type == IMAGE_PIXELS && (!isPowerOfTwo(m_width) || !isPowerOfTwo(m_height)))
        log->addWarning(resourceText(TEXT_IMAGE_NOT_POWER_OF_TWO, {Afilename}));
    return loaded;
}

} // namespace vx
