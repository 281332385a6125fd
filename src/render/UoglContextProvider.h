#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

// A native drawing surface (a window, or a hidden stand-in of the provider's own) and a
// native rendering context; both opaque outside the provider that made them.
using ToglNativeSurface = void*;
using ToglNativeContext = void*;

// How the OpenGL engine reaches the window system: surfaces, contexts, pixel formats and
// the library's entry points. The engine's calls are named after the Windows ones; each
// provider maps them onto its own system and says how in its header.
// One provider serves the process: the desktop program installs Qt's, tests and the console
// the surfaceless EGL one.
class ToglContextProvider {
public:
    virtual ~ToglContextProvider() = default;

    // An entry point of the graphics library, or of the window system by its Windows name
    // ("wglCreateContextAttribsARB", "wglChoosePixelFormatARB", "wglGetExtensionsStringARB");
    // null when missing.
    virtual void* getProcAddress(const char* Aname) = 0;
    // Whether the window system offers the extension of that Windows name.
    virtual bool hasWindowExtension(const std::string& Aname) = 0;
    // The format of double-buffered RGBA windows with 24 depth bits; 0 when there is none.
    virtual int32_t choosePlainFormat() = 0;
    // A format with at least Asamples samples per pixel; 0 when there is none.
    virtual int32_t chooseMultisampleFormat(int32_t Asamples) = 0;

    // A surface on the native window Awindow, or a hidden one of the provider's own for
    // null; null when it cannot be made.
    virtual ToglNativeSurface createSurface(void* Awindow) = 0;
    virtual void destroySurface(ToglNativeSurface Asurface) = 0;
    // A compatibility context for Asurface in Aformat, sharing display lists, textures and
    // buffers with Ashare when given; null when it cannot be made.
    virtual ToglNativeContext createContext(ToglNativeSurface Asurface, int32_t Aformat,
                                            ToglNativeContext Ashare) = 0;
    virtual void destroyContext(ToglNativeContext Acontext) = 0;
    // Makes Acontext current on the calling thread with Asurface; null for both makes no
    // context current.
    virtual bool makeCurrent(ToglNativeSurface Asurface, ToglNativeContext Acontext) = 0;
    virtual void swapBuffers(ToglNativeSurface Asurface) = 0;
};

// The process's provider; null until one is installed.
ToglContextProvider* getContextProvider();
// Installs Aprovider and answers the one it replaces. The probe's outcome and the entry
// points loaded belong to a provider, so they are forgotten with it.
std::unique_ptr<ToglContextProvider> setContextProvider(std::unique_ptr<ToglContextProvider> Aprovider);

} // namespace vx
