#pragma once

#include <cstdint>
#include <string>

#include "render/UoglContextProvider.h"

namespace vx {

// Contexts of the desktop program through Qt's QOpenGLContext (compatibility profile) on the
// viewports' native windows, and on QOffscreenSurface for hidden surfaces. Surfaces and
// contexts are made on the main thread; a context used by a job moves to the job's thread.
//
// The Windows calls map as follows:
// - a window is the QWindow of a native widget (its surface type is set to OpenGL); a hidden
//   window is a QOffscreenSurface;
// - "wglCreateContextAttribsARB", "wglChoosePixelFormatARB" and "wglGetExtensionsStringARB"
//   answer the window system's own calls under Qt: glXCreateContextAttribsARB,
//   glXChooseFBConfig and glXQueryExtensionsString on X11, or eglCreateContext,
//   eglChooseConfig and eglQueryString where Qt runs on EGL; other names go to the current
//   context's getProcAddress;
// - a pixel format is 1 plus the number of samples per pixel (1: no multisampling); a
//   multisampled format exists when a context asked for n samples gets at least n;
// - "WGL_ARB_multisample" is offered when a format with 2 samples exists;
// - swapping buffers swaps the current context's buffers on the surface.
class ToglContextProviderQt : public ToglContextProvider {
public:
    void* getProcAddress(const char* Aname) override;
    bool hasWindowExtension(const std::string& Aname) override;
    int32_t choosePlainFormat() override { return 1; }
    int32_t chooseMultisampleFormat(int32_t Asamples) override;
    ToglNativeSurface createSurface(void* Awindow) override;
    void destroySurface(ToglNativeSurface Asurface) override;
    ToglNativeContext createContext(ToglNativeSurface Asurface, int32_t Aformat,
                                    ToglNativeContext Ashare) override;
    void destroyContext(ToglNativeContext Acontext) override;
    bool makeCurrent(ToglNativeSurface Asurface, ToglNativeContext Acontext) override;
    void swapBuffers(ToglNativeSurface Asurface) override;
};

} // namespace vx
