// Node operations on instanced and animated contents.

#include "core/UDBSort.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglObject.h"

namespace vx {

ToglContentInterface* ToglNode::addAnimated(ToglObject* Aobject,
                                            std::unique_ptr<ToglAnimatorInterface> Aanimator) {
    std::unique_ptr<ToglContentInterface> content =
        std::make_unique<ToglContentAnimated>(Aobject, std::move(Aanimator));
    // Without an animator the check refuses the content and the caller gets null.
    return m_contents->addContentCheck(content);
}

ToglContentInterface* ToglNode::addAnimatedMulti(ToglObject* Aobject,
                                                 std::unique_ptr<ToglInstanzAnimatedInterface> Aanimators) {
    std::unique_ptr<ToglContentInterface> content =
        std::make_unique<ToglContentMultiAnimated>(Aobject, std::move(Aanimators));
    return m_contents->addContentCheck(content);
}

// Aind counts from 1. A content of another kind fails the cast and stays untouched.
void ToglNode::expandInstances(int32_t Aind) {
    // Only the plain kind: a segment multi keeps its station range, which an ident lacks.
    auto* multi = dynamic_cast<ToglContentMulti*>(m_contents->getContent(Aind));
    if (!multi)
        return;
    // The multi belongs to the list and setContent puts the ident in its place, so the expanded
    // object has to be made and registered before that call.
    ToglObject* object = m_objects->add(multi->expand());
    m_contents->setContent(Aind, std::make_unique<ToglContentIdent>(object), true);
}

void ToglNode::expandInstances() {
    // Replacing keeps the index and the number of contents, so the count can be read once before
    // the loop.
    const int32_t count = m_contents->getContentCount();
    for (int32_t i = 1; i <= count; ++i)
        expandInstances(i);
}

void ToglNode::merge() {
    // A lone content that shows a shared object needs no merging; going on would only register
    // another copy of its mesh.
    if (m_contents->getContentCount() == 1 &&
        dynamic_cast<ToglContentRefObjInterface*>(m_contents->getContent(1)))
        return;
    auto object = std::make_unique<ToglObject>(8);
    m_contents->copyToObject(object.get(), nullptr);
    // The merged mesh stands for the BIM elements it came from.
    auto bimIds = std::make_unique<TDBSortGuid>();
    m_contents->getBIMIdsTo(*bimIds);
    auto metadata = std::make_unique<ToglMetadataGenerateBIMIds>(std::move(bimIds));
    if (metadata->hasData())
        object->setMetadata(std::move(metadata));
    object->calcBounding();
    ToglObject* merged = m_objects->add(std::move(object));
    // Mesh and BIM ids are both read from the contents above, so the list may only be emptied now,
    // before the ident becomes its sole content.
    m_contents->reset();
    m_contents->addStaticIdent(merged);
}

} // namespace vx
