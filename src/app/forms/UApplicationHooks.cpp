/*
 * Gives the object viewer the importer's loadScene as its scene loader, through a hook.
 */
#include "app/forms/UApplicationHooks.h"

#include "app/forms/viewer/UObjviewerSources.h"
#include "exchange/import/UoglImporter.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {

void registerApplicationHooks() {
    setObjviewerSceneLoader(&ToglImporter::loadScene);
}

} // namespace vx
