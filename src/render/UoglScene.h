#pragma once

#include <memory>

#include "core/ClassRegistry.h"
#include "core/UTrustee.h"

namespace vx {

class ToglEngineCullingInterface;
class ToglObjects;
class ToglSceneNodeInterface;

// Everything one 3-D window draws: its scene tree, the mesh registry the tree's contents
// point into, and the node currently being edited or highlighted. The active node is
// read and written under its own lock, so a render pass may read it while the window changes
// it; root and registry have no lock here. Emptying or freeing a holder lets the process-wide
// registries drop the materials and textures nothing uses any more.
class ToglSceneInterface : public TObject {
    VX_CLASS(ToglSceneInterface)
public:
    // Uses Aobjects without owning it, or makes and owns a registry of its own.
    explicit ToglSceneInterface(ToglObjects* Aobjects = nullptr);
    ~ToglSceneInterface() override;
    ToglSceneInterface(const ToglSceneInterface&) = delete;
    ToglSceneInterface& operator=(const ToglSceneInterface&) = delete;

    // Empties the root, and the registry when the holder owns it.
    virtual void reset();

    ToglObjects* objects() const { return m_objects; }
    ToglSceneNodeInterface* scene() const { return m_scene.get(); }
    void setScene(std::unique_ptr<ToglSceneNodeInterface> Anode);
    // The root hands its visible contents, layer by layer, to a frame's cull list.
    void addCullscene(ToglEngineCullingInterface& Aculling);
    void setActiveScene(ToglSceneNodeInterface* Anode);
    ToglSceneNodeInterface* getActiveScene();

private:
    std::unique_ptr<ToglSceneNodeInterface> m_scene;
    std::unique_ptr<ToglObjects> m_ownedObjects;
    ToglObjects* m_objects;
    TSignalObject m_activeScene;
};

// The holder of the program's 3-D windows, with a root node named "Modell".
class ToglScene : public ToglSceneInterface {
    VX_CLASS(ToglScene)
public:
    explicit ToglScene(ToglObjects* Aobjects = nullptr);
};

} // namespace vx
