// Expanding object groups into the contents of a list.

#include "core/UXMLTag.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglObjectGroup.h"

namespace vx {

namespace {

// Recurses through references: the matrix computed for a reference becomes the parent matrix of
// the group it names, so placements accumulate with depth. The same Awalk goes through every
// level, which gives it one view of the whole expansion.
void expandGroup(ToglContents& Acontents, ToglObjects* Aobjects,
                 const ToglObjectGroupEntitiesInterface& Agroup, const TMatrix& Amatrix,
                 ToglObjectGroupConnectorInterface* Agroups, bool Asingles, ToglObjectGroupWalk& Awalk) {
    Awalk.visit(Agroup, [&](ToglObjectGroupEntityInterface& Aentity) {
        TMatrix matrix = Aentity.getMatrix(Amatrix);
        if (dynamic_cast<ToglObjectGroupEntityReference*>(&Aentity)) {
            if (ToglObjectGroupEntitiesInterface* group = Awalk.follow(Aentity, Agroups)) {
                group->addZero(matrix);
                expandGroup(Acontents, Aobjects, *group, matrix, Agroups, Asingles, Awalk);
            }
            return;
        }
        ToglObject* obj = nullptr;
        // An entity that yields no object is passed over, and the walk goes on with the next one.
        if (!Aentity.getModel(Aobjects, obj))
            return;
        if (ToglAnimatorInterface* animator = Aentity.getAnimator()) {
            // The entity keeps its own animator. The matrix goes into a clone, because a group
            // reached by several references gives its animator a different placement each time.
            std::unique_ptr<ToglAnimatorInterface> copy = animator->clone();
            copy->setMatrix(matrix);
            std::unique_ptr<ToglContentInterface> content =
                std::make_unique<ToglContentAnimated>(obj, std::move(copy));
            Acontents.addContentCheck(content);
        } else if (Asingles) {
            // Only singles carry the entity's id; instances gathered in a shared multi content
            // have no id of their own here.
            if (ToglContentInterface* single = Acontents.addStaticSingle(obj, matrix))
                single->setId(Aentity.getId());
        } else {
            Acontents.addSearchStaticMulti(obj, matrix);
        }
    });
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
    // The connector supplies the starting model and also resolves its references. With no model
    // the cast yields null and nothing is added.
    ToglObjectGroupXML connector(&Axmltag);
    if (auto* model = dynamic_cast<ToglObjectGroupEntities*>(connector.getModel()))
        loadFromGroup(Aobjects, *model, Amatrix, &connector, Asingles);
}

} // namespace vx
