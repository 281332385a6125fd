#pragma once

#include <cstdint>

#include "core/UUtilsMatrix.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

struct ToglColor;

class ToglVertices;
class ToglObjectIndices;
class ToglObject;
class ToglMaterial;
class ToglInstanzStatic;
class ToglTexture;
class ToglCameraInterface;
class ToglEnginePrimitiveInterface3D;
class ToglEnginePrimitiveTextInterface3D;
class TPolygon3D;
class TCloudAccess;

// What a render engine must hear from the 3-D model, and what the model's drawing code
// asks of it. Before a vertex list, index list, mesh, material, instance list or texture
// is freed, the engine is told, so that it can drop the buffers and graphics-library
// copies it keeps for it; the notice comes while the object is still whole. The render
// engines implement this; the model only calls it.
class ToglEngineInterface {
public:
    virtual ~ToglEngineInterface() = default;

    virtual void event_deleteVertices(ToglVertices* Avertices) = 0;
    virtual void event_deleteIndices(ToglObjectIndices* Aindices) = 0;
    virtual void event_deleteObjects(ToglObject* Aobject) = 0;
    virtual void event_deleteMaterial(ToglMaterial* Amaterial) = 0;
    virtual void event_deleteInstances(ToglInstanzStatic* Ainstances) = 0;
    virtual void event_deleteTexture(ToglTexture* Atexture) = 0;

    // True while a drawing context exists; without one nothing may be drawn.
    virtual bool hasContext() = 0;
    // Draws Aobject in the layer: as it stands, placed by Amatrix, and with Amaterial in
    // place of the object's own materials.
    virtual void dObject(int32_t Alayer, ToglObject* Aobject) = 0;
    virtual void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix) = 0;
    virtual void dObject(int32_t Alayer, ToglObject* Aobject, ToglMaterial* Amaterial) = 0;
    virtual void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix,
                         ToglMaterial* Amaterial) = 0;

    // Makes Amaterial current for what is drawn next, with texture levels between the bounds
    // (-1 as the upper bound: the texture's last level).
    virtual void setMaterial(ToglMaterial* Amaterial, int32_t Alevelmin, int32_t Alevelmax) = 0;
    // The registered untextured material of the colour and flags, blend mode 1.
    ToglMaterial* getColorMaterial(const ToglColor& Acolor, uint16_t Aflags, float Alinewidth = 1.0f);
    // The registered material of the engine's symbol texture Atype (1 to 5) in the colour.
    virtual ToglMaterial* getPointMaterial(const ToglColor& Acolor, int32_t Atype) = 0;
    // How large a text is drawn at a point, in world units, for the current camera.
    virtual double getTextSize(const TFloat3d& Aposition) = 0;

    // Annotations: the builders of immediate geometry and text of the current drawing
    // context, null while there is none.
    virtual ToglEnginePrimitiveInterface3D* getPrimitive3D() = 0;
    virtual ToglEnginePrimitiveTextInterface3D* getPrimitiveText() = 0;
    // The registered untextured material of a text colour (line width 1).
    ToglMaterial* getTextMaterial(const ToglColor& Acolor, uint16_t Aflags);
    // The registered copy of Amaterial in another colour; null for no material.
    ToglMaterial* getReColoredMaterial(ToglMaterial* Amaterial, const ToglColor& Acolor);
    // Fills the polygon, or draws its closed border, with the material.
    virtual void dPolygon(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial) = 0;
    virtual void dPolyline(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial) = 0;
    // Draws the engine library's point cloud behind the view; nothing for none.
    virtual void dCloud(int32_t Alayer, TCloudAccess* Acloud) = 0;

    // The viewing volume of the current render pass.
    ToglEngineFrustum m_frustum;
    // The camera of the view being drawn; not owned, null without one.
    ToglCameraInterface* m_camera = nullptr;
};

// The current render engine: none until one registers itself, and none again after it
// goes. The slot holds a reference; the engine stays owned by whoever made it and must
// empty the slot before it is destroyed.
ToglEngineInterface* getOglEngine();
void setOglEngine(ToglEngineInterface* Aengine);

} // namespace vx
