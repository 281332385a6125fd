#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/UBBox.h"
#include "core/UDBObject.h"
#include "core/UTrustee.h"
#include "core/UUtilsMatrix.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

struct ToglColor;
struct ToglPlane;

class ToglVertices;
class ToglObjectIndices;
class ToglObject;
class ToglMaterial;
class ToglInstanzStatic;
class ToglTexture;
class ToglCameraInterface;
class ToglContextInterface;
class ToglPerspectiveProject;
class ToglSetup;
class ToglEnginePrimitiveInterface2D;
class ToglEnginePrimitiveInterface3D;
class ToglEnginePrimitiveTextInterface3D;
class ToglSceneNodeInterface;
class ToglEngineClientInterface;
class ToglEngineTargetInterface;
class TPolygon3D;
class TCloudAccess;

// A plane equation a x + b y + c z + d = 0 for the device's user clip planes.
using TglClipPlane = std::array<double, 4>;

// The render engine of the process, as everything that draws 3-D content sees it. It keeps
// the drawing contexts (the first is the main context, whose resources the others share),
// the render flags, the frustum and the state of the frame being drawn, text sizing, line
// widths, the shared highlight materials and the immediate drawing built on the context's
// builders. Before a vertex list, index list, mesh, material, instance list or texture is
// freed, the engine is told, so that it can drop the buffers and graphics-library copies it
// keeps for it; the notice comes while the object is still whole.
//
// What needs the scene graph or the viewports (the frame sequence, the camera, the scene and
// selection outlines, the axes) is implemented once in the render library's base of both
// engines; what depends on the device is each engine's own.
class ToglEngineInterface {
public:
    // Render flags.
    static constexpr int32_t STATE_RENDERING = 1;
    static constexpr int32_t STATE_FULLRENDER = 2; // the frame ignores the render-time limit
    static constexpr int32_t STATE_CULLING = 4;    // materials may switch back-face culling
    static constexpr int32_t STATE_ZMANAGE = 8;    // materials may switch depth test and writing
    static constexpr int32_t STATE_MATERIALCHANGE = 16;
    static constexpr int32_t STATE_LINEWIDTHCHANGE = 32;

    // Layers of the outlines and of the coordinate axes.
    static constexpr int32_t LAYER_BOUNDING = 10000;
    static constexpr int32_t LAYER_AXES = 9999;

    // The user interface's accent colour (highlights, selections, focus frames), read with
    // the low byte as red.
    static constexpr int32_t ACCENT_COLOR = 0xCC7A00;

    // Atextscale: the screen's scale factor (1 at 96 dots per inch), applied to text sizes.
    explicit ToglEngineInterface(double Atextscale = 1);
    // Frees what the engine owns; the contexts stay their owners'.
    virtual ~ToglEngineInterface();
    ToglEngineInterface(const ToglEngineInterface&) = delete;
    ToglEngineInterface& operator=(const ToglEngineInterface&) = delete;

    virtual void event_deleteVertices(ToglVertices* Avertices) = 0;
    virtual void event_deleteIndices(ToglObjectIndices* Aindices) = 0;
    virtual void event_deleteObjects(ToglObject* Aobject) = 0;
    virtual void event_deleteMaterial(ToglMaterial* Amaterial) = 0;
    virtual void event_deleteInstances(ToglInstanzStatic* Ainstances) = 0;
    virtual void event_deleteTexture(ToglTexture* Atexture) = 0;

    // Contexts. The caller owns them; the engine only knows them, in the order they came.
    // The first one is set up with the shared resources, every later one shares them.
    virtual std::unique_ptr<ToglContextInterface>
    createVPControlContext(ToglEngineClientInterface* Acontrol) = 0;
    virtual std::unique_ptr<ToglContextInterface> createOffscreenContext(int32_t ArenderWidth,
                                                                         int32_t ArenderHeight) = 0;
    void initContext(ToglContextInterface* Acontext);
    // Releasing the main context releases the shared resources first.
    void doneContext(ToglContextInterface* Acontext);
    // 1-based; null outside the list.
    ToglContextInterface* getContextAt(int32_t Aind) const;
    ToglContextInterface* getMainContext() const { return getContextAt(1); }
    // Releases the resources and every context (last first), then sets every context up again
    // (first first).
    void reset();
    // True inside a frame whose context could be drawn into: only then may anything be drawn.
    bool hasContext() const { return m_context != nullptr; }
    bool hasCamera() const { return m_camera != nullptr; }

    // The frame sequences of a viewport and of an off-screen target.
    virtual void draw(ToglEngineClientInterface* Aclient) = 0;
    virtual void draw(ToglEngineTargetInterface* Atarget) = 0;

    // The builders of the current context; null outside a frame.
    ToglEnginePrimitiveInterface2D* getPrimitive2D() const;
    ToglEnginePrimitiveInterface3D* getPrimitive3D() const;
    ToglEnginePrimitiveInterface2D* getPrimitiveClient() const;
    ToglEnginePrimitiveTextInterface3D* getPrimitiveText() const;
    ToglPerspectiveProject* getPerspective() const { return m_perspective; }
    ToglSetup* getSetup() const { return m_setup; }
    ToglSceneNodeInterface* getActiveScene() const { return m_activeScene; }
    void setActiveScene(ToglSceneNodeInterface* AactiveScene) { m_activeScene = AactiveScene; }
    uint32_t getStartTime() const { return m_starttime; }

    void setFullRender(bool Avalue) { setState(STATE_FULLRENDER, Avalue); }
    void setAllowCulling(bool Avalue) { setState(STATE_CULLING, Avalue); }
    void setAllowZManage(bool Avalue) { setState(STATE_ZMANAGE, Avalue); }
    void setAllowMaterialChange(bool Avalue) { setState(STATE_MATERIALCHANGE, Avalue); }
    void setAllowLineWidthChange(bool Avalue) { setState(STATE_LINEWIDTHCHANGE, Avalue); }
    bool isRendering() const { return isState(STATE_RENDERING); }
    bool isFullRender() const { return isState(STATE_FULLRENDER); }
    bool isAllowCulling() const { return isState(STATE_CULLING); }
    bool isAllowZManaged() const { return isState(STATE_ZMANAGE); }
    bool isAllowMaterialChange() const { return isState(STATE_MATERIALCHANGE); }
    bool isAllowLineWidthChange() const { return isState(STATE_LINEWIDTHCHANGE); }
    int32_t getState() const { return m_state.getValue(); }

    // From now on every text size is Acamera's own size, until resetFixTextSize.
    void setFixTextSize(const ToglCameraInterface& Acamera);
    void resetFixTextSize() { m_fixtextsize = false; }
    // The fixed size when set; 1 without a camera; else the screen scale times the camera's
    // size (at its reference point, or at Acenter).
    double getTextSize() const;
    double getTextSize(const TFloat3d& Acenter) const;
    // The current camera's label scale; a camera must be set.
    double getTextScale() const;

    // Factor on every line width (prints at a higher resolution widen lines).
    void setLineWidthMultiplyer(double Afactor) { m_lineWidthMultiplyer = Afactor; }
    double getLineWidthMultiplyer() const { return m_lineWidthMultiplyer; }
    // Astart forces the width for everything drawn until the call without Astart releases
    // it again: setLineWidth(true, w) ... setLineWidth(false, 1).
    void setLineWidth(bool Astart, double AoriginalLineWidth);

    // Device clip planes, 0-based.
    virtual int32_t getMaxClipPlanes() = 0;
    virtual void setClipPlane(int32_t Aind, const TglClipPlane& Aplane) = 0;
    virtual void unsetClipPlane(int32_t Aind) = 0;

    // Makes Amaterial current for what is drawn next, with texture levels between the bounds
    // (-1 as the upper bound: the texture's last level).
    virtual void setMaterial(ToglMaterial* Amaterial, int32_t Alevelmin, int32_t Alevelmax) = 0;

    // Shared materials of the process-wide registry, all with blend mode 1; integer colours
    // in the byte order given (Areverseorder true: low byte red). Null without a registry.
    ToglMaterial* getColorMaterial(int32_t Acolor, bool Areverseorder, uint16_t Aflags, float Alinewidth);
    ToglMaterial* getColorMaterial(float Ared, float Agreen, float Ablue, uint16_t Aflags);
    ToglMaterial* getColorMaterial(const ToglColor& Acolor, uint16_t Aflags, float Alinewidth = 1.0f);
    ToglMaterial* getColorMaterialAlpha(int32_t Acolor, float Aalpha, bool Areverseorder, uint16_t Aflags);
    ToglMaterial* getColorMaterialAlpha(float Ared, float Agreen, float Ablue, float Aalpha, uint16_t Aflags);
    // Texts are drawn in the colour material; an engine may need flags of its own for them.
    virtual ToglMaterial* getTextMaterial(const ToglColor& Acolor, uint16_t Aflags);
    ToglMaterial* getTextMaterial(float Ared, float Agreen, float Ablue, uint16_t Aflags);
    ToglMaterial* getTextMaterial(int32_t Acolor, bool Areverseorder, uint16_t Aflags);
    // The registered copy of Amaterial in another colour; null for no material.
    ToglMaterial* getReColoredMaterial(ToglMaterial* Amaterial, const ToglColor& Acolor);
    ToglMaterial* getPickedMaterial();
    ToglMaterial* getCommentMaterial();
    ToglMaterial* getSubjectMaterial();
    ToglMaterial* getTargetMaterial();
    ToglMaterial* getBuildPartMaterial();
    ToglMaterial* getHotBuildPartMaterial();
    ToglMaterial* getDoubleBuildPartMaterial();
    ToglMaterial* getLateBuildPartMaterial();
    ToglMaterial* getBuiltBuildPartMaterial();
    ToglMaterial* getFutureBuildPartMaterial();
    ToglMaterial* getLineOverlayMaterial();
    // Low byte red, alpha 0.5, blended.
    ToglMaterial* getBoundingboxMaterial(int32_t Acolor);
    // Acolor textured with the point symbol Atype (1 to 5; any other type takes symbol 1).
    // The symbol's texture is loaded on first use and kept until the resources are released.
    virtual ToglMaterial* getPointMaterial(const ToglColor& Acolor, int32_t Atype);

    // Immediate drawing through the current context's builders, layer first; angles in
    // radians, lengths in world units. Outside a frame nothing is drawn.
    virtual void dObject(int32_t Alayer, ToglObject* Aobject) = 0;
    virtual void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix) = 0;
    virtual void dObject(int32_t Alayer, ToglObject* Aobject, ToglMaterial* Amaterial) = 0;
    virtual void dObject(int32_t Alayer, ToglObject* Aobject, const TMatrix& Amatrix,
                         ToglMaterial* Amaterial) = 0;
    // Draws the engine library's point cloud behind the view; nothing for none.
    virtual void dCloud(int32_t Alayer, TCloudAccess* Acloud) = 0;
    // The contents of the node's own content list as they stand.
    virtual void dScene(ToglSceneNodeInterface* Ascene) = 0;
    // A filled sector (fan from Am) and the arc of it: from the plan direction of Aka to that
    // of Akb seen from Am, at the distance |Aradius|, heights running from Aka's to Akb's.
    void dSector(int32_t Alayer, const TFloat3d& Aka, const TFloat3d& Akb, const TFloat3d& Am, double Aradius,
                 ToglMaterial* Amaterial);
    void dArc(int32_t Alayer, const TFloat3d& Aka, const TFloat3d& Akb, const TFloat3d& Am, double Aradius,
              ToglMaterial* Amaterial);
    // A radius mark: a line from Am towards the middle of Aka and Akb, ended by an arrow
    // head at the distance |Aradius|.
    void dRadius(int32_t Alayer, const TFloat3d& Aka, const TFloat3d& Akb, const TFloat3d& Am, double Aradius,
                 ToglMaterial* Amaterial);
    // A translucent rectangle around Azero spanned by Aright and Aup, with its centre lines.
    void dPlane(int32_t Alayer, const TFloat3d& Azero, const TFloat3d& Aright, const TFloat3d& Aup,
                const ToglColor& Acolor, double Awidth, double Aheight);
    void dPlane(int32_t Alayer, const ToglPlane& Aplane, const ToglColor& Acolor, double Awidth,
                double Aheight);
    // The same rectangle in white with corner brackets in Acolor.
    void dCutPlane(int32_t Alayer, const TFloat3d& Azero, const TFloat3d& Aright, const TFloat3d& Aup,
                   const ToglColor& Acolor, double Awidth, double Aheight);
    void dCutPlane(int32_t Alayer, const ToglPlane& Aplane, const ToglColor& Acolor, double Awidth,
                   double Aheight);
    // A vertical line at x = Astation across the view, in the accent colour.
    void dStation1d(int32_t Alayer, double Astation);
    // Filled (triangulated by the engine library) or as a closed line; fewer than 2 points
    // draw nothing.
    virtual void dPolygon(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial);
    virtual void dPolyline(int32_t Alayer, const TPolygon3D& Apolygon, ToglMaterial* Amaterial);
    // Corner marks of a box (a fifth of each extent), a wire sphere; both on the bounding layer.
    void dBoundingBox(const TBBox3d& AboundBox, ToglMaterial* Amaterial);
    void dBoundingSphere(const TBoundingSphere& AboundSphere, ToglMaterial* Amaterial);
    // Corner marks of the mesh's box in the accent colour.
    void dBounding(ToglObject* Aobject);
    // Corner marks of the visible nodes of a subtree that the frustum sees: of their whole
    // bounds, or of their own contents' bounds.
    virtual void dBoundingSceneNode(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial) = 0;
    virtual void dBoundingNode(ToglSceneNodeInterface* Ascene, ToglMaterial* Amaterial) = 0;
    virtual void dBoundingActiveScene() = 0;
    // The outline of a selected node (nothing for none).
    virtual void dSelection(ToglSceneNodeInterface* Ascene) = 0;
    // Coordinate axes at the camera's target (perspective views only).
    virtual void dAxes() = 0;

    // The viewing volume of the current render pass.
    ToglEngineFrustum m_frustum;
    // The camera of the view being drawn; not owned, null outside a frame.
    ToglCameraInterface* m_camera = nullptr;

protected:
    // Sets Acontext up: the main context first, then the shared resources; any other context
    // shares the main context's.
    virtual void setupContext(ToglContextInterface* Acontext);
    // Registers and uses the overlay logo and north-arrow materials; engines add theirs.
    virtual void createResources();
    // Lets go of the shared materials and symbol textures; engines add their caches.
    virtual void releaseResources();
    // Device line width := Awidth times the multiplier.
    virtual void applyLineWidth(double Awidth) = 0;
    // Allows culling, depth management, material and line-width changes; engines add
    // viewport, clearing and matrices.
    virtual void beginScene();
    // Begins a frame into Acontext; false when the context cannot be drawn into, and then
    // nothing is drawn until doneDraw, which ends every frame begun.
    virtual bool initDraw(ToglSetup* Asetup, ToglContextInterface* Acontext,
                          ToglPerspectiveProject* Aperspective, int32_t Aglobwidth, int32_t Aglobheight,
                          int32_t Alocwidth, int32_t Alocheight);
    virtual void doneDraw();
    void setState(int32_t Abit, bool Avalue);
    bool isState(int32_t Abit) const { return (m_state.getValue() & Abit) != 0; }
    // The symbol texture of a point type, loaded on first use; null when the resource is missing.
    ToglTexture* getPointTexture(int32_t Atype);

    ToglSceneNodeInterface* m_activeScene = nullptr;
    TSignal m_state;
    TDBObject m_contexts{false, 4};
    ToglSetup* m_setup = nullptr;
    ToglContextInterface* m_context = nullptr;
    ToglPerspectiveProject* m_perspective = nullptr;
    bool m_fixtextsize = false;
    double m_fixedtextsize = 0;
    double m_textscale;
    double m_lineWidthMultiplyer = 1;
    ToglMaterial* m_materialLogo = nullptr;
    ToglMaterial* m_materialArrow = nullptr;
    std::array<ToglTexture*, 5> m_texturePoint{};
    uint32_t m_starttime = 0;
};

// The current render engine: none until one registers itself, and none again after it
// goes. The slot holds a reference; the engine stays owned by whoever made it and must
// empty the slot before it is destroyed.
ToglEngineInterface* getOglEngine();
void setOglEngine(ToglEngineInterface* Aengine);

} // namespace vx
