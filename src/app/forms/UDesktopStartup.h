#pragma once

// What the desktop program hands its windows when it starts: the services of the layers
// below that the windows reach only through hooks.

#include <memory>

namespace vx {

class ToglContextProvider;

// The desktop program's OpenGL contexts come from Qt: installed once the application object
// exists and before the first 3-D window asks whether OpenGL is usable, and the provider
// before it back in place when the window mode ends.
class TDesktopContextProvider {
public:
    TDesktopContextProvider();
    ~TDesktopContextProvider();
    TDesktopContextProvider(const TDesktopContextProvider&) = delete;
    TDesktopContextProvider& operator=(const TDesktopContextProvider&) = delete;

private:
    std::unique_ptr<ToglContextProvider> m_previous;
};

// The object viewer's export dialog writes its file formats through the 3-D exporter.
void registerObjviewerExport();

} // namespace vx
