#pragma once

// Turns environment nodes into scene nodes of 3-D objects. A leaf's generate hands itself to
// generateEnvironment, which the concrete generators fill in; a group's hands itself to
// generateEnvironments, which makes one scene node per group with the nodes of its active
// children below it.

#include <memory>

#include "core/ClassRegistry.h"

namespace vx {

class TCancelThread;
class ToglImportTextureGenerator;
class ToglObjects;
class ToglSceneNodeInterface;
class TvxPMEnvironmentInterface;

class TvxPMEnvironmentObjectGeneratorAbstract : public TObject {
    VX_CLASS(TvxPMEnvironmentObjectGeneratorAbstract)
public:
    // The objects go into Aobjects, textures come from Atexturegen; each is freed by the
    // generator when its flag says so.
    TvxPMEnvironmentObjectGeneratorAbstract(ToglObjects* Aobjects, ToglImportTextureGenerator* Atexturegen,
                                            bool AfreeObjects, bool AfreeTexturgen);
    // After freeing an own registry, the materials, textures and data sources that nothing
    // uses any more leave their process-wide registries.
    ~TvxPMEnvironmentObjectGeneratorAbstract() override;
    TvxPMEnvironmentObjectGeneratorAbstract(const TvxPMEnvironmentObjectGeneratorAbstract&) = delete;
    TvxPMEnvironmentObjectGeneratorAbstract&
    operator=(const TvxPMEnvironmentObjectGeneratorAbstract&) = delete;

    TvxPMEnvironmentInterface* environment() const { return m_environment; }
    // Acancel (not owned, may be null) stops a run between shapes and between nodes: what
    // follows is not generated.
    void setCancel(const TCancelThread* Acancel) { m_cancel = Acancel; }
    bool canceled() const;

    // Revalidates the bounds of a finished node.
    virtual void finishNode(ToglSceneNodeInterface& Anode);
    // The node to generate next; the texture generator starts over under its GUID.
    virtual void setEnvironment(TvxPMEnvironmentInterface* Aenvironment);
    // The scene node of the current leaf; null when it shows nothing.
    virtual std::unique_ptr<ToglSceneNodeInterface> generateEnvironment() = 0;
    // The scene node of the current group with its active children's nodes; null when none
    // of them shows anything. The group is read-locked for the whole walk.
    virtual std::unique_ptr<ToglSceneNodeInterface> generateEnvironments();

protected:
    ToglObjects* m_objects;
    bool m_freeObjects;
    ToglImportTextureGenerator* m_texturegen;
    bool m_freeTexturgen;
    TvxPMEnvironmentInterface* m_environment = nullptr;
    const TCancelThread* m_cancel = nullptr;
};

} // namespace vx
