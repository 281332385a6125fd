// Expanding object groups into the contents of a list.

#include "core/UXMLTag.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglObjectGroup.h"

namespace vx {

namespace {

void expandGroup(ToglContents& Acontents, ToglObjects* Aobjects,
                 const ToglObjectGroupEntitiesInterface& Agroup, const TMatrix& Amatrix,
                 ToglObjectGroupConnectorInterface* Agroups, bool Asingles, ToglObjectGroupWalk& Awalk) {
    Awalk.enter(Agroup.getId());
    for (int32_t i = 1; i <= Agroup.maxind(); ++i) {
        auto* entity = static_cast<ToglObjectGroupEntityInterface*>(Agroup.getObject(i));
        if (!entity->getVisible())
            continue;
        if (!Awalk.place())
            break;
        TMatrix matrix = entity->getMatrix(Amatrix);
        if (auto* reference = dynamic_cast<ToglObjectGroupEntityReference*>(entity)) {
            if (!Agroups || Awalk.onPath(reference->getRef()))
                continue;
            if (ToglObjectGroupEntitiesInterface* group = Agroups->search(reference->getRef())) {
                group->addZero(matrix);
                expandGroup(Acontents, Aobjects, *group, matrix, Agroups, Asingles, Awalk);
            }
            continue;
        }
        ToglObject* obj = nullptr;
        if (!entity->getModel(Aobjects, obj))
            continue;
        if (ToglAnimatorInterface* animator = entity->getAnimator()) {
            std::unique_ptr<ToglAnimatorInterface> copy = animator->clone();
            copy->setMatrix(matrix);
            std::unique_ptr<ToglContentInterface> content =
                std::make_unique<ToglContentAnimated>(obj, std::move(copy));
            Acontents.addContentCheck(content);
        } else if (Asingles) {
            if (ToglContentInterface* single = Acontents.addStaticSingle(obj, matrix))
                single->setId(entity->getId());
        } else {
            Acontents.addSearchStaticMulti(obj, matrix);
        }
    }
    Awalk.leave();
}

} // namespace

void ToglContents::loadFromGroup(ToglObjects* Aobjects, const ToglObjectGroupEntities& Aentities,
                                 const TMatrix& Amatrix, ToglObjectGroupConnectorInterface* Agroups,
                                 bool Asingles) {
    ToglObjectGroupWalk walk;
    expandGroup(*this, Aobjects, Aentities, Amatrix, Agroups, Asingles, walk);
}

void ToglContents::loadFromGroup(ToglObjects* Aobjects, TXMLTag& Axmltag, const TMatrix& Amatrix,
                                 bool Asingles) {
    ToglObjectGroupXML connector(&Axmltag);
    if (auto* model = dynamic_cast<ToglObjectGroupEntities*>(connector.getModel()))
        loadFromGroup(Aobjects, *model, Amatrix, &connector, Asingles);
}

} // namespace vx
