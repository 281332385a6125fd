/*
 * Runs OpenGL contexts for windows and for off-screen pictures through whichever context provider
 * is installed. The constructor obtains a surface, init makes the rendering context on it and sets
 * the starting state, and drawing then goes between beginDraw and endDraw, which make the context
 * current and let it go. The off-screen kind adds a frame buffer object that setTarget binds and
 * getBitmap reads back. Setup, read-back and frame buffer deletion end with no context current, so
 * none of them may run in the middle of a frame that is to go on drawing.
 */
#include "render/UoglContext.h"

#include "core/UBitmapMemory.h"
#include "render/UoglEngineClientInterface.h"
#include "render/UoglEnginePrimitives.h"
#include "render/UoglProbe.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglContext, ToglContextInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglVPControlContext, ToglContext)
VX_REGISTER_ABSTRACT_CLASS(ToglOffscreenContext, ToglContext)

ToglContext::ToglContext(void* Awindow)
    : m_primitive2D(std::make_unique<ToglEnginePrimitive2D>()),
      m_primitive3D(std::make_unique<ToglEnginePrimitive3D>()),
      m_primitiveText(std::make_unique<ToglEnginePrimitiveText3D>()) {
    if (ToglContextProvider* provider = getContextProvider())
        m_dc = provider->createSurface(Awindow);
}

ToglContext::~ToglContext() {
    // The derived part is already gone here, so only this class's release can run. The surface is
    // given back last, because the context was made for it.
    if (m_rc)
        ToglContext::release();
    if (ToglContextProvider* provider = getContextProvider(); provider && m_dc)
        provider->destroySurface(m_dc);
}

bool ToglContext::init(ToglContextInterface* AmainContext) {
    ToglContextProvider* provider = getContextProvider();
    if (!provider || !m_dc)
        return false;
    // A repeated init starts over. The call is virtual, so an off-screen context also drops its
    // frame buffer, whose names belong to the old rendering context.
    if (m_rc)
        release();
    auto* main = dynamic_cast<ToglContext*>(AmainContext);
    // Nothing is shared when AmainContext is null, is no ToglContext, or has no rendering context
    // of its own yet.
    m_rc = provider->createContext(m_dc, getGLPixelFormat(), main ? main->m_rc : nullptr);
    if (!m_rc)
        return false;
    setupGLState();
    return true;
}

void ToglContext::release() {
    if (ToglContextProvider* provider = getContextProvider(); provider && m_rc)
        provider->destroyContext(m_rc);
    m_rc = nullptr;
}

bool ToglContext::makeCurrent() const {
    ToglContextProvider* provider = getContextProvider();
    return provider && m_rc && provider->makeCurrent(m_dc, m_rc);
}

// Static because it clears whichever context is current on the calling thread, not one particular
// object's.
void ToglContext::doneCurrent() {
    if (ToglContextProvider* provider = getContextProvider())
        provider->makeCurrent(nullptr, nullptr);
}

bool ToglContext::beginDraw() {
    return makeCurrent();
}

void ToglContext::endDraw() {
    doneCurrent();
}

ToglEnginePrimitiveInterface2D* ToglContext::getPrimitive2D() {
    return m_primitive2D.get();
}

ToglEnginePrimitiveInterface3D* ToglContext::getPrimitive3D() {
    return m_primitive3D.get();
}

ToglEnginePrimitiveInterface2D* ToglContext::getPrimitiveClient() {
    return m_primitive2D.get();
}

ToglEnginePrimitiveTextInterface3D* ToglContext::getPrimitiveText() {
    return m_primitiveText.get();
}

bool ToglContext::getBitmap(TBitmapMemory&) {
    return false;
}

void ToglContext::setupGLState() {
    if (!makeCurrent())
        return;
    if (hasWGLExtension("WGL_ARB_multisample"))
        glEnable(GL_MULTISAMPLE);
    glFrontFace(GL_CCW);
    // Equal depths pass, so a second pass over the same geometry is kept; GL's default, GL_LESS,
    // would reject it.
    glDepthFunc(GL_LEQUAL);
    // These enables stay in the context after doneCurrent, so later array drawing reads all three
    // pointers unless the caller disables an array.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    doneCurrent();
}

// The base is built before m_control, so the window handle comes from the parameter. A null
// control leads to a hidden surface.
ToglVPControlContext::ToglVPControlContext(ToglEngineClientInterface* Acontrol)
    : ToglContext(Acontrol ? Acontrol->getWindowHandle() : nullptr), m_control(Acontrol) {}

void ToglVPControlContext::unsetTarget() {
    if (ToglContextProvider* provider = getContextProvider(); provider && m_dc)
        provider->swapBuffers(m_dc);
}

ToglOffscreenContext::ToglOffscreenContext(int32_t Awidth, int32_t Aheight)
    : ToglContext(nullptr), m_width(Awidth), m_height(Aheight) {}

// The frame buffer has to go while m_rc still exists. The base destructor then finds m_rc null and
// only gives back the surface.
ToglOffscreenContext::~ToglOffscreenContext() {
    if (m_rc)
        ToglOffscreenContext::release();
}

bool ToglOffscreenContext::init(ToglContextInterface* AmainContext) {
    if (!ToglContext::init(AmainContext))
        return false;
    if (createFrameBuffer())
        return true;
    // createFrameBuffer can fail after generating its names; release deletes those together with
    // the context, so isValid answers false afterwards.
    release();
    return false;
}

// The order matters: deleting the frame buffer needs the rendering context that the second call
// destroys.
void ToglOffscreenContext::release() {
    deleteFrameBuffer();
    ToglContext::release();
}

// Binding acts on the current context, so beginDraw must have succeeded first.
void ToglOffscreenContext::setTarget() {
    oglEntryPoints().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fb);
}

void ToglOffscreenContext::unsetTarget() {
    oglEntryPoints().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

bool ToglOffscreenContext::getBitmap(TBitmapMemory& Abitmap) {
    if (m_fb == 0 || !makeCurrent())
        return false;
    const ToglEntryPoints& gl = oglEntryPoints();
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fb);
    Abitmap.setBpp(4);
    Abitmap.setFlip(true);
    Abitmap.setByteOrder(1);
    Abitmap.setSize(m_width, m_height);
    // Rows of 4-byte pixels are already multiples of 4, so no padding appears: a width of 3 gives
    // 12 bytes per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, Abitmap.getData());
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    doneCurrent();
    return true;
}

bool ToglOffscreenContext::createFrameBuffer() {
    // The frame buffer calls are entry points of the probe.
    if (m_width <= 0 || m_height <= 0 || !isEngineUsable("ogl") || !makeCurrent())
        return false;
    const ToglEntryPoints& gl = oglEntryPoints();
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The texture has a single level, and GL's default minifying filter expects mipmaps, without
    // which the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The null pointer reserves storage without uploading pixels; the contents are undefined until
    // something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.glGenFramebuffersEXT(1, &m_fb);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fb);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_texture, 0);
    gl.glGenRenderbuffersEXT(1, &m_depthb);
    gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depthb);
    gl.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, m_width, m_height);
    gl.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                    m_depthb);
    // A size the device refuses leaves the frame buffer incomplete: nothing could be drawn.
    const bool complete = gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    // The status check above refers to the bound frame buffer, so unbinding has to wait until
    // after it.
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    doneCurrent();
    return complete;
}

void ToglOffscreenContext::deleteFrameBuffer() {
    // Without a current context the names die with the rendering context.
    if ((m_texture != 0 || m_depthb != 0 || m_fb != 0) && makeCurrent()) {
        const ToglEntryPoints& gl = oglEntryPoints();
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        // GL ignores the name 0 in these deletions, so a partly built set needs no separate
        // checks.
        glDeleteTextures(1, &m_texture);
        gl.glDeleteRenderbuffersEXT(1, &m_depthb);
        gl.glDeleteFramebuffersEXT(1, &m_fb);
        doneCurrent();
    }
    // Zeroed names make a second call do nothing and make getBitmap answer false.
    m_texture = 0;
    m_depthb = 0;
    m_fb = 0;
}

} // namespace vx
