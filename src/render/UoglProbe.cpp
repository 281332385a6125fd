/*
 * Finds out whether the platform's OpenGL offers what the engine needs, and which pixel format to
 * use. A probe makes a temporary context current, loads the entry points through the provider,
 * then looks for a multisampled format. The outcome stays in file-wide state that the getters read
 * until resetGLProbe clears it.
 */
#include "render/UoglProbe.h"

#include <atomic>
#include <cstring>

#include "render/UoglContextProvider.h"

namespace vx {

namespace {

ToglEntryPoints s_entryPoints;
std::atomic<int32_t> s_probeState{-1};
std::atomic<int32_t> s_pixelFormat{0};

} // namespace

const ToglEntryPoints& oglEntryPoints() {
    return s_entryPoints;
}

int32_t getGLProbeState() {
    return s_probeState;
}

int32_t getGLPixelFormat() {
    return s_pixelFormat;
}

void resetGLProbe() {
    s_entryPoints = ToglEntryPoints{};
    s_probeState = -1;
    s_pixelFormat = 0;
}

bool hasGLExtension(const std::string& Aname) {
    // glGetString gives null when no context is current, which counts as the extension being
    // absent.
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, Aname.c_str()) != nullptr;
}

bool hasWGLExtension(const std::string& Aname) {
    ToglContextProvider* provider = getContextProvider();
    return provider && provider->getProcAddress("wglGetExtensionsStringARB") &&
           provider->hasWindowExtension(Aname);
}

void loadGLExtensions() {
    // Starts from success; each entry still null after its lookup turns the state to 0. Entries
    // loaded earlier are kept, and without a provider the null ones stay null.
    s_probeState = 1;
    ToglContextProvider* provider = getContextProvider();
#define VX_OGL_ENTRY_LOAD(Type, Name)                                                                        \
    if (!s_entryPoints.Name && provider)                                                                     \
        s_entryPoints.Name = reinterpret_cast<Type>(provider->getProcAddress(#Name));                        \
    if (!s_entryPoints.Name)                                                                                 \
        s_probeState = 0;
    VX_OGL_ENTRY_POINTS(VX_OGL_ENTRY_LOAD)
#undef VX_OGL_ENTRY_LOAD
}

void probeOpenGL(int32_t Asamples) {
    s_pixelFormat = 0;
    ToglContextProvider* provider = getContextProvider();
    if (!provider)
        return;
    ToglNativeSurface surface = provider->createSurface(nullptr);
    if (!surface)
        return;
    const int32_t format = provider->choosePlainFormat();
    if (format == 0) {
        provider->destroySurface(surface);
        return;
    }
    // The plain format is stored first, so it remains the answer when no multisampled one is
    // found.
    s_pixelFormat = format;
    ToglNativeContext context = provider->createContext(surface, format, nullptr);
    if (context && provider->makeCurrent(surface, context)) {
        loadGLExtensions();
        if (s_probeState == 1 && hasWGLExtension("WGL_ARB_multisample") &&
            provider->getProcAddress("wglChoosePixelFormatARB")) {
            // Single sampling is never asked for; halving ends at 1 whatever the start.
            for (int32_t n = Asamples > 0 ? Asamples : 16;; n /= 2) {
                // The first format found wins, so higher sample counts are preferred: a start of 0
                // tries 16, 8, 4, 2, and a start of 6 tries 6, then 3.
                const int32_t multisampled = provider->chooseMultisampleFormat(n);
                if (multisampled != 0) {
                    s_pixelFormat = multisampled;
                    break;
                }
                if (n / 2 <= 1)
                    break;
            }
        }
    }
    // The context is released before it is destroyed, and the surface it was created on goes last.
    provider->makeCurrent(nullptr, nullptr);
    provider->destroyContext(context);
    provider->destroySurface(surface);
}

bool isEngineUsable(const std::string& Aengine) {
    if (Aengine == "vre")
        return false;
    // A probe that ends before loading entry points leaves the state at -1, so this answers false
    // and the next call probes again.
    if (s_probeState == -1)
        probeOpenGL(0);
    return s_probeState == 1;
}

} // namespace vx
