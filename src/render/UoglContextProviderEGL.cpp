/*
 * Serves OpenGL contexts through EGL's surfaceless platform, so drawing needs neither a window nor
 * a display server. Creation opens and initialises one display, which the other calls share and
 * the destructor terminates. A surface here is only a non-null token: it satisfies callers that
 * require one, while EGL itself is told there is none. With no default frame buffer behind the
 * context, pictures have to be drawn into frame buffer objects.
 */
#include "render/UoglContextProviderEGL.h"

#include <cstring>
#include <string>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace vx {

namespace {

// What a hidden surface stands for: EGL draws without one.
struct ThiddenSurface {};

EGLDisplay display(void* Adisplay) {
    return static_cast<EGLDisplay>(Adisplay);
}

} // namespace

std::unique_ptr<ToglContextProviderEGL> ToglContextProviderEGL::create() {
    // The platform call is an extension entry point, so it is looked up at run time; null means
    // that this EGL cannot select a platform.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return nullptr;
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr))
        return nullptr;
    // EGL makes OpenGL ES contexts unless told otherwise. The chosen API is state of the calling
    // thread, and eglCreateContext goes by it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        // The display is already initialised at this point, and no provider exists yet whose
        // destructor would terminate it.
        eglTerminate(dpy);
        return nullptr;
    }
    return std::unique_ptr<ToglContextProviderEGL>(new ToglContextProviderEGL(dpy));
}

ToglContextProviderEGL::~ToglContextProviderEGL() {
    // A context still current would outlive eglTerminate until it is let go, so the calling thread
    // releases its own first.
    eglMakeCurrent(display(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(display(m_display));
}

// The three Windows names answer with their EGL counterparts, which keep EGL's signatures: such a
// pointer shows that the function is present but cannot be called with the Windows parameters.
void* ToglContextProviderEGL::getProcAddress(const char* Aname) {
    if (std::strcmp(Aname, "wglCreateContextAttribsARB") == 0)
        return reinterpret_cast<void*>(&eglCreateContext);
    if (std::strcmp(Aname, "wglChoosePixelFormatARB") == 0)
        return reinterpret_cast<void*>(&eglChooseConfig);
    if (std::strcmp(Aname, "wglGetExtensionsStringARB") == 0)
        return reinterpret_cast<void*>(&eglQueryString);
    return reinterpret_cast<void*>(eglGetProcAddress(Aname));
}

bool ToglContextProviderEGL::hasWindowExtension(const std::string& Aname) {
    if (Aname != "WGL_ARB_multisample")
        return false;
    // With a null array EGL only counts the matching configurations; one with a sample buffer is
    // enough.
    const EGLint attributes[] = {EGL_SAMPLE_BUFFERS, 1, EGL_NONE};
    EGLint count = 0;
    return eglChooseConfig(display(m_display), attributes, nullptr, 0, &count) && count > 0;
}

int32_t ToglContextProviderEGL::chooseFormat(const int32_t* Aattributes) {
    EGLConfig config = nullptr;
    EGLint count = 0;
    // EGL reports success even when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(display(m_display), Aattributes, &config, 1, &count) || count < 1)
        return 0;
    // Configuration IDs are positive, which leaves 0 free to mean that there is no format.
    EGLint id = 0;
    eglGetConfigAttrib(display(m_display), config, EGL_CONFIG_ID, &id);
    return id;
}

int32_t ToglContextProviderEGL::choosePlainFormat() {
    // Sizes are minimums, so 24 also admits deeper depth buffers. The surface type 0 demands no
    // kind of surface; left out, it would default to window support.
    const EGLint attributes[] = {EGL_RED_SIZE,     8, EGL_GREEN_SIZE, 8,  EGL_BLUE_SIZE,       8,
                                 EGL_ALPHA_SIZE,   8, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_SURFACE_TYPE, 0, EGL_NONE};
    return chooseFormat(attributes);
}

int32_t ToglContextProviderEGL::chooseMultisampleFormat(int32_t Asamples) {
    // Asamples is a minimum too: asking for 4 may yield a configuration with 8.
    const EGLint attributes[] = {EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_STENCIL_SIZE,
                                 0,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_SURFACE_TYPE,
                                 0,
                                 EGL_SAMPLE_BUFFERS,
                                 1,
                                 EGL_SAMPLES,
                                 Asamples,
                                 EGL_NONE};
    return chooseFormat(attributes);
}

// A real window is refused, which leaves the ToglContext without a surface and makes its init
// answer false.
ToglNativeSurface ToglContextProviderEGL::createSurface(void* Awindow) {
    if (Awindow)
        return nullptr;
    return new ThiddenSurface;
}

void ToglContextProviderEGL::destroySurface(ToglNativeSurface Asurface) {
    delete static_cast<ThiddenSurface*>(Asurface);
}

ToglNativeContext ToglContextProviderEGL::createContext(ToglNativeSurface Asurface, int32_t,
                                                        ToglNativeContext Ashare) {
    if (!Asurface)
        return nullptr;
    // The compatibility profile keeps the fixed-function calls, such as the glEnableClientState
    // ones in ToglContext's setup, which a core profile lacks.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // The context is bound to no configuration, so the format parameter is ignored. This relies on
    // EGL's no-config extension.
    EGLContext context =
        eglCreateContext(display(m_display), EGL_NO_CONFIG_KHR,
                         Ashare ? static_cast<EGLContext>(Ashare) : EGL_NO_CONTEXT, attributes);
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void ToglContextProviderEGL::destroyContext(ToglNativeContext Acontext) {
    if (Acontext)
        eglDestroyContext(display(m_display), static_cast<EGLContext>(Acontext));
}

// The surface is only checked for presence and never reaches EGL; without a context it is not even
// looked at.
bool ToglContextProviderEGL::makeCurrent(ToglNativeSurface Asurface, ToglNativeContext Acontext) {
    if (!Acontext)
        return eglMakeCurrent(display(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!Asurface)
        return false;
    return eglMakeCurrent(display(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(Acontext));
}

// There is no back buffer to present, so a frame's swap does nothing.
void ToglContextProviderEGL::swapBuffers(ToglNativeSurface) {}

} // namespace vx
