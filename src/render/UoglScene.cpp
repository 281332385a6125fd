/*
 * Holds a window's scene tree, mesh registry and active node, and clears them in an order that
 * respects their references. Contents of the tree point into the registry, so the tree is emptied
 * or freed first; the sweep of unused materials and textures comes last, when their users are
 * gone.
 */
#include "render/UoglScene.h"

#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglSceneInterface, TObject)
VX_REGISTER_CLASS(ToglScene, ToglSceneInterface)

namespace {
// Materials and textures are shared by use counts across the process: what only the holder
// used goes with it.
void deleteUnused() {
    // Either registry may be absent, so each is tested by itself.
    if (oglMaterials)
        oglMaterials->deleteUnusedMaterials();
    if (oglTextures)
        oglTextures->deleteUnusedTextures();
}
} // namespace

// m_ownedObjects is declared before m_objects and therefore initialised first, which lets the
// second line read it.
ToglSceneInterface::ToglSceneInterface(ToglObjects* Aobjects)
    : m_ownedObjects(Aobjects ? nullptr : std::make_unique<ToglObjects>(true)),
      m_objects(Aobjects ? Aobjects : m_ownedObjects.get()) {}

ToglSceneInterface::~ToglSceneInterface() {
    m_activeScene.setObject(nullptr);
    m_scene.reset();
    m_ownedObjects.reset();
    deleteUnused();
}

void ToglSceneInterface::reset() {
    m_activeScene.setObject(nullptr);
    if (m_scene)
        m_scene->reset();
    if (m_ownedObjects)
        m_ownedObjects->reset();
    deleteUnused();
}

void ToglSceneInterface::setScene(std::unique_ptr<ToglSceneNodeInterface> Anode) {
    m_scene = std::move(Anode);
}

void ToglSceneInterface::addCullscene(ToglEngineCullingInterface& Aculling) {
    if (m_scene)
        m_scene->cullLayered(Aculling);
}

void ToglSceneInterface::setActiveScene(ToglSceneNodeInterface* Anode) {
    m_activeScene.setObject(Anode);
}

ToglSceneNodeInterface* ToglSceneInterface::getActiveScene() {
    // The cast holds because setActiveScene stores nothing but nodes of this type.
    return static_cast<ToglSceneNodeInterface*>(m_activeScene.getObject());
}

ToglScene::ToglScene(ToglObjects* Aobjects) : ToglSceneInterface(Aobjects) {
    setScene(std::make_unique<ToglSceneNode>(objects(), "Modell", 0));
}

} // namespace vx
