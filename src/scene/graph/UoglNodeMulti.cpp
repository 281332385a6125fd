// Node operations on instanced and animated contents.

#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglObject.h"

namespace vx {

ToglContentInterface* ToglNode::addAnimated(ToglObject* Aobject,
                                            std::unique_ptr<ToglAnimatorInterface> Aanimator) {
    std::unique_ptr<ToglContentInterface> content =
        std::make_unique<ToglContentAnimated>(Aobject, std::move(Aanimator));
    return m_contents->addContentCheck(content);
}

ToglContentInterface* ToglNode::addAnimatedMulti(ToglObject* Aobject,
                                                 std::unique_ptr<ToglInstanzAnimatedInterface> Aanimators) {
    std::unique_ptr<ToglContentInterface> content =
        std::make_unique<ToglContentMultiAnimated>(Aobject, std::move(Aanimators));
    return m_contents->addContentCheck(content);
}

void ToglNode::expandInstances(int32_t Aind) {
    // Only the plain kind: a segment multi keeps its station range, which an ident lacks.
    auto* multi = dynamic_cast<ToglContentMulti*>(m_contents->getContent(Aind));
    if (!multi)
        return;
    ToglObject* object = m_objects->add(multi->expand());
    m_contents->setContent(Aind, std::make_unique<ToglContentIdent>(object), true);
}

void ToglNode::expandInstances() {
    const int32_t count = m_contents->getContentCount();
    for (int32_t i = 1; i <= count; ++i)
        expandInstances(i);
}

} // namespace vx
