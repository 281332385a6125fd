#pragma once

#include <cstdint>
#include <memory>

#include "render/UoglContextProvider.h"
#include "scene/objects/drawing/UoglContextInterface.h"

namespace vx {

class ToglEngineClientInterface;

// An OpenGL context on a surface of the process's context provider, with its own builders
// for immediate drawing. A frame begins and ends on one thread (beginDraw, endDraw).
class ToglContext : public ToglContextInterface {
    VX_CLASS(ToglContext)
public:
    // Awindow: the native window to draw into; null for a hidden surface.
    explicit ToglContext(void* Awindow);
    ~ToglContext() override;

    // Makes the rendering context, sharing with AmainContext's when given, and sets up its
    // initial state; false when none could be made.
    bool init(ToglContextInterface* AmainContext) override;
    void release() override;
    bool beginDraw() override;
    void endDraw() override;
    void setTarget() override {}
    void unsetTarget() override {}
    ToglEnginePrimitiveInterface2D* getPrimitive2D() override;
    ToglEnginePrimitiveInterface3D* getPrimitive3D() override;
    ToglEnginePrimitiveInterface2D* getPrimitiveClient() override;
    ToglEnginePrimitiveTextInterface3D* getPrimitiveText() override;
    // A window's picture cannot be read back.
    bool getBitmap(TBitmapMemory& Abitmap) override;

    bool isValid() const { return m_rc != nullptr; }
    ToglNativeSurface getSurface() const { return m_dc; }
    ToglNativeContext getRenderingContext() const { return m_rc; }

protected:
    // Makes the context current (or none): the provider's answer.
    bool makeCurrent() const;
    static void doneCurrent();

    ToglNativeSurface m_dc = nullptr;
    ToglNativeContext m_rc = nullptr;
    std::unique_ptr<ToglEnginePrimitiveInterface2D> m_primitive2D;
    std::unique_ptr<ToglEnginePrimitiveInterface3D> m_primitive3D;
    std::unique_ptr<ToglEnginePrimitiveTextInterface3D> m_primitiveText;

private:
    void setupGLState();
};

// The context of a viewport control: every frame ends with a buffer swap.
class ToglVPControlContext : public ToglContext {
    VX_CLASS(ToglVPControlContext)
public:
    explicit ToglVPControlContext(ToglEngineClientInterface* Acontrol);
    void unsetTarget() override;
    ToglEngineClientInterface* getControl() const { return m_control; }

private:
    ToglEngineClientInterface* m_control;
};

// An off-screen context: pictures larger or other than any window, read back as pixels.
class ToglOffscreenContext : public ToglContext {
    VX_CLASS(ToglOffscreenContext)
public:
    ToglOffscreenContext(int32_t Awidth, int32_t Aheight);
    ~ToglOffscreenContext() override;

    // False also when the frame buffer cannot be made complete (the context is then
    // released again).
    bool init(ToglContextInterface* AmainContext) override;
    void release() override;
    void setTarget() override;
    void unsetTarget() override;
    // The picture as 4 bytes per pixel, blue-green-red-alpha, bottom row first; false when
    // the context cannot be made current or has no frame buffer.
    bool getBitmap(TBitmapMemory& Abitmap) override;

    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }

private:
    bool createFrameBuffer();
    void deleteFrameBuffer();

    int32_t m_width;
    int32_t m_height;
    uint32_t m_texture = 0;
    uint32_t m_depthb = 0;
    uint32_t m_fb = 0;
};

} // namespace vx
