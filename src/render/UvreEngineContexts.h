#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UUtilsMatrix.h"
#include "engine/binding/renderer.h"
#include "scene/objects/drawing/UoglContextInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

namespace vx {

class ToglEngineClientInterface;
class ToglEngineCulling;
class ToglObject;

// A context of the engine-library render engine: a library display gives a draw context
// per frame, and the builders of the frame forward immediate drawing to its handlers.
// Builders and draw context exist only from beginDraw to endDraw.
class TvreContextAbstract : public ToglContextInterface {
    VX_CLASS(TvreContextAbstract)
public:
    bool init(ToglContextInterface*) override { return true; }
    void release() override {}
    bool beginDraw() override { return true; }
    void endDraw() override;
    // The library draws the scene defined between the two.
    void setTarget() override;
    void unsetTarget() override;
    // Made from the frame's draw context on the first request; null without one. The
    // client builder is a builder of its own.
    ToglEnginePrimitiveInterface2D* getPrimitive2D() override;
    ToglEnginePrimitiveInterface3D* getPrimitive3D() override;
    ToglEnginePrimitiveInterface2D* getPrimitiveClient() override;
    ToglEnginePrimitiveTextInterface3D* getPrimitiveText() override;

    // newLayer clears the display's ranges; setLayer maps a span of our layers onto one of
    // the library's scene layers, fogged or not.
    virtual void newLayer() = 0;
    virtual void setLayer(TVRE_SceneLayer Atype, int32_t AlayerMin, int32_t AlayerMax, bool AdrawFog) = 0;
    virtual void setSize(int32_t Awidth, int32_t Aheight) = 0;

    // The draw context of the current frame; null outside a frame.
    TVRE_D3DrawContext* frame() const { return m_frame.get(); }

protected:
    std::unique_ptr<ToglEnginePrimitiveInterface2D> m_primitive2D;
    std::unique_ptr<ToglEnginePrimitiveInterface3D> m_primitive3D;
    std::unique_ptr<ToglEnginePrimitiveInterface2D> m_primitiveClient;
    std::unique_ptr<ToglEnginePrimitiveTextInterface3D> m_primitiveText;
    std::unique_ptr<TVRE_D3DrawContext> m_frame;
};

// What a window display and an off-screen display share: the frame's draw context and the
// layer ranges. Displays take the sample count "antialiasvrv".
template <class Display>
class TvreDisplayContext : public TvreContextAbstract {
public:
    bool beginDraw() override {
        m_frame = m_display ? m_display->TryGetD3DC() : nullptr;
        return m_frame != nullptr;
    }
    void newLayer() override {
        if (m_display)
            m_display->GetLayerSettings()->Clear();
    }
    void setLayer(TVRE_SceneLayer Atype, int32_t AlayerMin, int32_t AlayerMax, bool AdrawFog) override {
        if (m_display)
            m_display->GetLayerSettings()->SetRange(Atype, AlayerMin, AlayerMax, AdrawFog);
    }
    Display* display() const { return m_display.get(); }

protected:
    static uint32_t sampleCount() { return static_cast<uint32_t>(std::max(0, settings().antialias)); }

    std::unique_ptr<Display> m_display;
};

// A display on a window: the window handle points to the present target that shows each
// frame. Its picture is not read back.
class TvreContext : public TvreDisplayContext<TVRE_Display> {
    VX_CLASS(TvreContext)
public:
    // Ahandle: the window's present target; null for a display that shows nowhere.
    explicit TvreContext(const MvxPresentTarget* Ahandle);
    // Resizes the display only for a new size: every resize makes the display ask for a
    // repaint, and each frame passes its size, so a viewport would otherwise repaint
    // without end.
    void setSize(int32_t Awidth, int32_t Aheight) override;
    bool getBitmap(TBitmapMemory&) override { return false; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The context of a viewport: the viewport's window handle is the present target that
// paints the library's frames, and when the display asks to be shown again, the viewport
// is asked to redraw.
class TvreVPControlContext : public TvreContext {
    VX_CLASS(TvreVPControlContext)
public:
    explicit TvreVPControlContext(ToglEngineClientInterface* Acontrol);
    ~TvreVPControlContext() override;
    ToglEngineClientInterface* getControl() const { return m_control; }

private:
    void onChanged();

    ToglEngineClientInterface* m_control;
};

// An off-screen display: RGBA pixels of its size, read back top row first.
class TvreOffscreenContext : public TvreDisplayContext<TVRE_OffscreenDisplay> {
    VX_CLASS(TvreOffscreenContext)
public:
    TvreOffscreenContext(int32_t Awidth, int32_t Aheight);
    // A new display when the size differs from the present one's.
    void setSize(int32_t Awidth, int32_t Aheight) override;
    // False when the display gives no picture.
    bool getBitmap(TBitmapMemory& Abitmap) override;
};

// The library material that the engine of the process (a TvreEngine) holds for
// Amaterial; null without one.
const TVRE_Material* getLibraryMaterial(ToglMaterial* Amaterial);

// Builders over the library's primitive handlers. Materials are the engine's translations;
// the program's primitive codes are the library's topologies, up to Last; other codes
// start nothing.
template <class Handler, int32_t Last>
class TvreEnginePrimitive2DOn : public ToglEnginePrimitiveInterface2D {
public:
    explicit TvreEnginePrimitive2DOn(std::unique_ptr<Handler> Aprimitive)
        : m_primitive(std::move(Aprimitive)) {}
    void setMaterial(ToglMaterial* Amaterial) override {
        m_primitive->SetMaterial(getLibraryMaterial(Amaterial));
    }
    void start(int32_t Aprimitive) override {
        if (Aprimitive >= PRIMITIVE_LINES && Aprimitive <= Last)
            m_primitive->BeginStart(static_cast<TVRE_Topology>(Aprimitive));
    }
    void finish() override { m_primitive->Finish(); }
    void add(double Aax, double Aay) override { m_primitive->AddPosition(Aax, Aay); }
    void add(double Aax, double Aay, double Abx, double Aby) override {
        m_primitive->AddPosition(Aax, Aay);
        m_primitive->AddPosition(Abx, Aby);
    }
    void addUV(double Aax, double Aay, double Au, double Av) override {
        m_primitive->AddPositionUV(Aax, Aay, Au, Av);
    }

protected:
    std::unique_ptr<Handler> m_primitive;
};

// World coordinates on the plane z = 0; lines to points.
class TvreEnginePrimitive2D : public TvreEnginePrimitive2DOn<TVRE_Primitive2DHandler, PRIMITIVE_POINTS> {
    VX_CLASS(TvreEnginePrimitive2D)
public:
    using TvreEnginePrimitive2DOn::TvreEnginePrimitive2DOn;
    void setLayer(int32_t Alayer) override { m_primitive->SetLayer(Alayer); }
    void addPoint(double Ax, double Ay, double Asize) override { m_primitive->AddPoint(Ax, Ay, Asize); }
};

// Window pixels: lines to triangle fans, no layers and no points.
class TvreEnginePrimitiveClient
    : public TvreEnginePrimitive2DOn<TVRE_Primitive2DClientHandler, PRIMITIVE_TRIANGLE_FAN> {
    VX_CLASS(TvreEnginePrimitiveClient)
public:
    using TvreEnginePrimitive2DOn::TvreEnginePrimitive2DOn;
    void setLayer(int32_t) override {}
    void addPoint(double, double, double) override {}
};

class TvreEnginePrimitive3D : public ToglEnginePrimitiveInterface3D {
    VX_CLASS(TvreEnginePrimitive3D)
public:
    explicit TvreEnginePrimitive3D(std::unique_ptr<TVRE_Primitive3DHandler> Aprimitive)
        : m_primitive(std::move(Aprimitive)) {}
    void setMaterial(ToglMaterial* Amaterial) override;
    void setLayer(int32_t Alayer) override { m_primitive->SetLayer(Alayer); }
    // Lines to points (0 to 6); other codes start nothing.
    void start(int32_t Aprimitive) override;
    void finish() override { m_primitive->Finish(); }
    void add(double Aax, double Aay, double Aaz) override { m_primitive->AddPosition(Aax, Aay, Aaz); }
    void add(double Aax, double Aay, double Aaz, double Abx, double Aby, double Abz) override;
    void addPoint(double Ax, double Ay, double Az, double Asize) override {
        m_primitive->AddPoint(Ax, Ay, Az, Asize);
    }

private:
    std::unique_ptr<TVRE_Primitive3DHandler> m_primitive;
};

// Texts drawn by the library along the text matrix: every character 0.4 wide, lines 1
// high.
class TvreEnginePrimitiveText3D : public ToglEnginePrimitiveTextInterface3D {
    VX_CLASS(TvreEnginePrimitiveText3D)
public:
    explicit TvreEnginePrimitiveText3D(TVRE_D3DrawContext* Aframe) : m_frame(Aframe) {}
    double getTextWidth(const std::string& Astr) override;
    double getTextHeight(const std::string&) override { return 1; }
    // Line breaks "#" become carriage returns, the library's line break.
    void setText(const std::string& Atext) override;
    // In the material's colour, opaque, blended; no frame rectangle is drawn.
    void dText(int32_t Alayer, bool AdrawBackground, bool AdrawRect) override;

private:
    TVRE_D3DrawContext* m_frame;
};

// The library scene of a frame filled from the program's meshes through the caches of the
// process's engine. A mesh's triangle items are ranges of its library mesh, one after
// another in item order.
void fillDrawScene(TVRE_D3DrawScene& Ascene, const ToglEngineCulling& Aculling);
void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject);
void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject,
                          const TMatrix& AmodelToWorld);
// One range of all triangle entries with Amaterial instead of the items' own.
void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject,
                          const TVRE_Material* Amaterial);
void addObjectToDrawScene(TVRE_D3DrawScene& Ascene, int32_t Alayer, ToglObject* Aobject,
                          const TMatrix& AmodelToWorld, const TVRE_Material* Amaterial);

} // namespace vx
