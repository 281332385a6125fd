// The land use drawn over the sector textures of a generation run: the project library asks
// for it through its overlay maker, which this unit fills at start-up.

#include <memory>

#include "environments/UvxPMEnvironments.h"
#include "environments/generate/UvxPMEnvironmentGenerator.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"

namespace vx {

namespace {

// One picture generator for the whole run, drawing the root group into each texture.
class TvxPMEnvironmentOverlay : public TvxPMTextureOverlay {
public:
    TvxPMEnvironmentOverlay(TvxPMProject& Aproject, TvxPMEnvironments& Aenvironments)
        : m_environments(Aenvironments), m_generator(&Aproject) {}

    bool render(const TFloat2d& Amin, const TFloat2d& Amax, TBitmapMemory& Atexture) override {
        m_generator.setDestination(Amin, Amax, &Atexture);
        m_generator.render(m_environments.getRoot());
        return m_generator.rendered();
    }
    void setTransAllowed(bool Avalue) override { m_generator.setTransAllowed(Avalue); }

private:
    TvxPMEnvironments& m_environments;
    TvxPMEnvironmentGenerator m_generator;
};

const bool registered = [] {
    registerTextureOverlay([](TvxPMProject& Aproject) -> std::unique_ptr<TvxPMTextureOverlay> {
        auto* environments = dynamic_cast<TvxPMEnvironments*>(&Aproject.getEnvironments());
        if (!environments)
            return nullptr;
        return std::make_unique<TvxPMEnvironmentOverlay>(Aproject, *environments);
    });
    return true;
}();

} // namespace

} // namespace vx
