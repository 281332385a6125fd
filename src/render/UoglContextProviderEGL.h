#pragma once

#include <cstdint>
#include <memory>

#include "render/UoglContextProvider.h"

namespace vx {

// Contexts without any window through EGL on Mesa (llvmpipe without a graphics card): for
// the console and the tests, which draw into frame buffer objects only.
//
// The Windows calls map as follows:
// - a hidden window is a surface token; a real window cannot be drawn into (null);
// - "wglCreateContextAttribsARB" is eglCreateContext (an OpenGL compatibility context,
//   always config-less, since nothing is drawn to a window), "wglChoosePixelFormatARB" is eglChooseConfig,
//   "wglGetExtensionsStringARB" is eglQueryString; other names go to eglGetProcAddress;
// - a pixel format is the EGL_CONFIG_ID of a config; the plain format asks for RGBA 8-8-8-8
//   with 24 depth bits, a multisampled one adds EGL_SAMPLE_BUFFERS 1 and EGL_SAMPLES n;
// - "WGL_ARB_multisample" is offered when some config has sample buffers;
// - swapping buffers does nothing (there is no window).
class ToglContextProviderEGL : public ToglContextProvider {
public:
    // Null when EGL, the surfaceless platform or the OpenGL API is not there.
    static std::unique_ptr<ToglContextProviderEGL> create();
    ~ToglContextProviderEGL() override;

    void* getProcAddress(const char* Aname) override;
    bool hasWindowExtension(const std::string& Aname) override;
    int32_t choosePlainFormat() override;
    int32_t chooseMultisampleFormat(int32_t Asamples) override;
    ToglNativeSurface createSurface(void* Awindow) override;
    void destroySurface(ToglNativeSurface Asurface) override;
    ToglNativeContext createContext(ToglNativeSurface Asurface, int32_t Aformat,
                                    ToglNativeContext Ashare) override;
    void destroyContext(ToglNativeContext Acontext) override;
    bool makeCurrent(ToglNativeSurface Asurface, ToglNativeContext Acontext) override;
    void swapBuffers(ToglNativeSurface Asurface) override;

private:
    explicit ToglContextProviderEGL(void* Adisplay) : m_display(Adisplay) {}
    int32_t chooseFormat(const int32_t* Aattributes);

    void* m_display;
};

} // namespace vx
