#include "render/UoglContextProvider.h"

#include "render/UoglProbe.h"

namespace vx {

namespace {

// Never destroyed at exit: the window system may be gone by then, and a driver unloaded at
// exit would take the memory it still refers to along. The program lets go of its provider
// itself when it shuts down.
std::unique_ptr<ToglContextProvider>& provider() {
    static auto* s_provider = new std::unique_ptr<ToglContextProvider>;
    return *s_provider;
}

} // namespace

ToglContextProvider* getContextProvider() {
    return provider().get();
}

std::unique_ptr<ToglContextProvider> setContextProvider(std::unique_ptr<ToglContextProvider> Aprovider) {
    resetGLProbe();
    std::swap(provider(), Aprovider);
    return Aprovider;
}

} // namespace vx
