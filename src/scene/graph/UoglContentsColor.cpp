// Recolouring single contents of a list.

#include "core/UoglColor.h"
#include "scene/graph/UoglContentRefObjInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglObject.h"

namespace vx {

// Recolours one content in place: one that refers to an object goes through its own setRecolor
// with the registry, one that owns its object has that object recoloured directly. A null content
// fails both casts and nothing happens.
void ToglContents::tryCreateColorContent(ToglObjects* Aobjects, const ToglColor& Acolor, ToglContentInterface* content) {
    if (auto* referencing = dynamic_cast<ToglContentRefObjInterface*>(content)) {
        if (referencing->hasData())
            referencing->setRecolor(Aobjects, Acolor);
    } else if (auto* own = dynamic_cast<ToglContentObject*>(content)) {
        if (ToglObject* object = own->getObject())
            object->recolor(Acolor, false);
    }
}

} // namespace vx
