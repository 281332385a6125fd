#pragma once

namespace vx {

class ToglVertices;
class ToglObjectIndices;
class ToglObject;
class ToglMaterial;
class ToglInstanzStatic;
class ToglTexture;

// What a render engine must hear from the 3-D model: before a vertex list, index list,
// mesh, material, instance list or texture is freed, the engine is told, so that it can
// drop the buffers and graphics-library copies it keeps for it. The notice comes while
// the object is still whole. The render engines implement this; the model only calls it.
class ToglEngineInterface {
public:
    virtual ~ToglEngineInterface() = default;

    virtual void event_deleteVertices(ToglVertices* Avertices) = 0;
    virtual void event_deleteIndices(ToglObjectIndices* Aindices) = 0;
    virtual void event_deleteObjects(ToglObject* Aobject) = 0;
    virtual void event_deleteMaterial(ToglMaterial* Amaterial) = 0;
    virtual void event_deleteInstances(ToglInstanzStatic* Ainstances) = 0;
    virtual void event_deleteTexture(ToglTexture* Atexture) = 0;
};

// The current render engine: none until one registers itself, and none again after it
// goes. The slot holds a reference; the engine stays owned by whoever made it and must
// empty the slot before it is destroyed.
ToglEngineInterface* getOglEngine();
void setOglEngine(ToglEngineInterface* Aengine);

} // namespace vx
