/*
 * Gives pattern textures their resource ids: makeResId hands the base's id maker a test against
 * the writer's index.
 */
#include "environments/generate/UvxPMEnvironmentTextureGeneratorRes.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentTextureGeneratorRes, ToglImportTextureGeneratorRes)

TvxPMEnvironmentTextureGeneratorRes::TvxPMEnvironmentTextureGeneratorRes(TResourceWrite* Areswrite)
    : ToglImportTextureGeneratorRes(Areswrite, nullptr, true) {}

TResourceId TvxPMEnvironmentTextureGeneratorRes::makeResId() {
    TResourceWrite* writer = getResWriter();
    // Without a writer the test is false for every id.
    return makeResIdAvoiding([writer](std::string_view Arid) { return writer && writer->isIndexed(Arid); });
}

} // namespace vx
