// Finding the content that shows the mesh of an imported GIS shape.

#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNodeInterface.h"

namespace vx {

// Resolves in three stages: field and value give a global id, the id gives an object, and the
// object gives its content in this subtree. The first stage that finds nothing ends the search
// with false.
bool ToglSceneNodeInterface::searchGIS(const std::string& Afield, const std::string& Avalue,
                                       ToglSceneNodeInterface*& child, ToglContentInterface*& content,
                                       bool Arecursive) {
    // Cleared up front so that every early return leaves content null; child is not touched on
    // those paths.
    content = nullptr;
    const ToglMetadataSourceManager* manager = metadataSourceManager();
    ToglObjects* objects = getObjects();
    if (!manager || !objects)
        return false;
    const TGUID globalId = manager->searchGISGlobalId(Afield, Avalue);
    if (globalId == GUID_NULL)
        return false;
    const ToglObject* object = objects->searchGISObject(globalId);
    if (!object)
        return false;
    content = search(object, child, Arecursive);
    return content != nullptr;
}

} // namespace vx
