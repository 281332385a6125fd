/*
 * Links contents of a scene to application elements through a map keyed by content id, so a lookup
 * depends on the id and not on the object's address. The list overload feeds the single one, which
 * skips null.
 */
#include "noise/USonicSceneNodeInterface.h"

#include <utility>

#include "core/UDBObject.h"
#include "scene/graph/UoglContentInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicSceneNodeInterface, ToglSceneNode)

TSonicSceneNodeInterface::TSonicSceneNodeInterface(ToglObjects* Aobjects, std::string Aname, int32_t Atag)
    : ToglSceneNode(Aobjects, std::move(Aname), Atag) {}

TSonicSceneNodeInterface::~TSonicSceneNodeInterface() = default;

void TSonicSceneNodeInterface::add(ToglContentInterface* Acontent, TObject* Aelement) {
    if (!Acontent)
        return;
    const TGUID id = Acontent->getId();
    if (m_contentElementReferences.contains(id))
        m_contentElementReferences.setData(id, Aelement);
    else
        m_contentElementReferences.add(id, Aelement);
}

void TSonicSceneNodeInterface::add(const TDBObject& Acontents, TObject* Aelement) {
    // An object that is not a content casts to null and is passed over.
    for (int32_t i = 1; i <= Acontents.maxind(); ++i)
        add(dynamic_cast<ToglContentInterface*>(Acontents.getObject(i)), Aelement);
}

TObject* TSonicSceneNodeInterface::tryGetElementFromContent(ToglContentInterface* Acontent) const {
    return Acontent ? m_contentElementReferences.get(Acontent->getId()) : nullptr;
}

} // namespace vx
