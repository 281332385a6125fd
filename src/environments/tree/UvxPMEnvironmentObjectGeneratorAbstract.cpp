/*
 * Walks an environment group and collects the scene nodes of its children under one node. For each
 * active child, generateEnvironments calls generate with this generator, which leads back here for
 * nested groups, so the recursion follows the tree. m_environment is the shared cursor of that
 * walk: setEnvironment moves it, and it is put back once the children are done. Cancellation is
 * polled through m_cancel.
 */
#include "environments/tree/UvxPMEnvironmentObjectGeneratorAbstract.h"

#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentObjectGeneratorAbstract, TObject)

TvxPMEnvironmentObjectGeneratorAbstract::TvxPMEnvironmentObjectGeneratorAbstract(
    ToglObjects* Aobjects, ToglImportTextureGenerator* Atexturegen, bool AfreeObjects, bool AfreeTexturgen)
    : m_objects(Aobjects), m_freeObjects(AfreeObjects), m_texturegen(Atexturegen),
      m_freeTexturgen(AfreeTexturgen) {}

TvxPMEnvironmentObjectGeneratorAbstract::~TvxPMEnvironmentObjectGeneratorAbstract() {
    if (m_freeTexturgen)
        delete m_texturegen;
    if (!m_freeObjects)
        return;
    delete m_objects;
    // Comes after the delete, because what the registry still referred to would count as used.
    deleteUnusedSceneData();
}

bool TvxPMEnvironmentObjectGeneratorAbstract::canceled() const {
    return m_cancel && m_cancel->cancel();
}

void TvxPMEnvironmentObjectGeneratorAbstract::finishNode(ToglSceneNodeInterface& Anode) {
    Anode.validateBound();
}

// A null node just clears the cursor; the texture generator is then left as it was.
void TvxPMEnvironmentObjectGeneratorAbstract::setEnvironment(TvxPMEnvironmentInterface* Aenvironment) {
    m_environment = Aenvironment;
    if (m_texturegen && m_environment)
        m_texturegen->reset(m_environment->getId());
}

std::unique_ptr<ToglSceneNodeInterface> TvxPMEnvironmentObjectGeneratorAbstract::generateEnvironments() {
    // The cast yields null for a null environment too, so that case and a leaf both end without a
    // node.
    auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(m_environment);
    if (!group)
        return nullptr;
    TReadGuard<TvxPMEnvironmentGroupAbstract> guard(*group);
    std::unique_ptr<ToglSceneNodeInterface> node =
        std::make_unique<ToglSceneNode>(m_objects, group->getName(), 0);
    node->setId(group->getId());
    for (int32_t i = 1; i <= group->getEnvironmentCount() && !canceled(); ++i) {
        TvxPMEnvironmentInterface* child = group->getEnvironment(i);
        // Taken before getActive is read and held until the child's generate has returned.
        TReadGuard<TvxPMEnvironmentInterface> childGuard(*child);
        if (!child->getActive())
            continue;
        std::unique_ptr<ToglSceneNodeInterface> produced;
        if (auto* childGroup = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child))
            produced = childGroup->generate(*this);
        else if (auto* leaf = dynamic_cast<TvxPMEnvironmentAbstract*>(child))
            produced = leaf->generate(*this);
        if (produced)
            node->addChildCheck(produced);
    }
    // The children's setEnvironment replaced the current node.
    m_environment = group;
    // A canceled run gets here as well, so it can return a group with just the children done
    // before the stop.
    if (!node->hasData())
        return nullptr;
    finishNode(*node);
    return node;
}

} // namespace vx
