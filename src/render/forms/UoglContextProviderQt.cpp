/*
 * Supplies OpenGL contexts and the surfaces they draw on through Qt, handing both out as opaque
 * pointers. A pixel format is a plain number that formatOf turns into a Qt format, for hidden
 * surfaces, trial contexts and real ones alike. The caller owns what createSurface and
 * createContext return and gives it back through the matching destroy method. Function lookup and
 * buffer swapping act on whichever context is current, so makeCurrent has to come first.
 */
#include "render/forms/UoglContextProviderQt.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWindow>

#include <cstring>
#include <memory>

namespace vx {

namespace {

// A surface of the provider: a window's, or a hidden one it owns.
struct TQtSurface {
    // Points at a window, which is not owned, or at the object held by hidden.
    QSurface* surface = nullptr;
    std::unique_ptr<QOffscreenSurface> hidden;
};

QSurfaceFormat formatOf(int32_t Aformat) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    // No alpha: windows of the X server's default visual have none, and a context asking
    // for it could not draw into them. Off-screen pictures have their own frame buffers.
    format.setDepthBufferSize(24);
    // Format 5 asks for 4 samples. Formats 1 and 2 set no sample count, as one sample per pixel is
    // no multisampling.
    if (Aformat > 2)
        format.setSamples(Aformat - 1);
    return format;
}

} // namespace

void* ToglContextProviderQt::getProcAddress(const char* Aname) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    static constexpr const char* windowCalls[][3] = {
        {"wglCreateContextAttribsARB", "glXCreateContextAttribsARB", "eglCreateContext"},
        {"wglChoosePixelFormatARB", "glXChooseFBConfig", "eglChooseConfig"},
        {"wglGetExtensionsStringARB", "glXQueryExtensionsString", "eglQueryString"}};
    for (const auto& call : windowCalls)
        if (std::strcmp(Aname, call[0]) == 0) {
            // The GLX name is tried first and the EGL one only when that yields null, so the
            // result is null when neither is known.
            if (QFunctionPointer glx = context->getProcAddress(call[1]))
                return reinterpret_cast<void*>(glx);
            return reinterpret_cast<void*>(context->getProcAddress(call[2]));
        }
    return reinterpret_cast<void*>(context->getProcAddress(Aname));
}

bool ToglContextProviderQt::hasWindowExtension(const std::string& Aname) {
    return Aname == "WGL_ARB_multisample" && chooseMultisampleFormat(2) != 0;
}

int32_t ToglContextProviderQt::chooseMultisampleFormat(int32_t Asamples) {
    // The context made is the one the window system chose for the request; the format it
    // reports tells what a window will get.
    QOpenGLContext context;
    // For 4 samples this passes 5, which formatOf turns back into 4. A context that reports 8 is
    // accepted too and still gives 5; one that reports fewer than 4 gives 0, meaning no such
    // format.
    context.setFormat(formatOf(Asamples + 1));
    if (!context.create() || context.format().samples() < Asamples)
        return 0;
    return Asamples + 1;
}

ToglNativeSurface ToglContextProviderQt::createSurface(void* Awindow) {
    auto surface = std::make_unique<TQtSurface>();
    if (Awindow) {
        auto* window = static_cast<QWindow*>(Awindow);
        // Qt makes a context current only on a surface whose type supports OpenGL.
        window->setSurfaceType(QSurface::OpenGLSurface);
        surface->surface = window;
    } else {
        surface->hidden = std::make_unique<QOffscreenSurface>();
        surface->hidden->setFormat(formatOf(1));
        surface->hidden->create();
        if (!surface->hidden->isValid())
            return nullptr;
        surface->surface = surface->hidden.get();
    }
    return surface.release();
}

void ToglContextProviderQt::destroySurface(ToglNativeSurface Asurface) {
    // This also destroys a hidden surface held by the record, while a window is left alone.
    delete static_cast<TQtSurface*>(Asurface);
}

ToglNativeContext ToglContextProviderQt::createContext(ToglNativeSurface Asurface, int32_t Aformat,
                                                       ToglNativeContext Ashare) {
    if (!Asurface)
        return nullptr;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(formatOf(Aformat));
    // Sharing takes effect in create(), so it has to be set before; null means no sharing.
    context->setShareContext(static_cast<QOpenGLContext*>(Ashare));
    if (!context->create())
        return nullptr;
    return context.release();
}

void ToglContextProviderQt::destroyContext(ToglNativeContext Acontext) {
    delete static_cast<QOpenGLContext*>(Acontext);
}

bool ToglContextProviderQt::makeCurrent(ToglNativeSurface Asurface, ToglNativeContext Acontext) {
    if (!Acontext) {
        // A null context releases the current one, and having none to release counts as success.
        if (QOpenGLContext* current = QOpenGLContext::currentContext())
            current->doneCurrent();
        return true;
    }
    return Asurface &&
           static_cast<QOpenGLContext*>(Acontext)->makeCurrent(static_cast<TQtSurface*>(Asurface)->surface);
}

void ToglContextProviderQt::swapBuffers(ToglNativeSurface Asurface) {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current && Asurface)
        current->swapBuffers(static_cast<TQtSurface*>(Asurface)->surface);
}

} // namespace vx
