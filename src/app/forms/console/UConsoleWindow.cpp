#include "app/forms/console/UConsoleWindow.h"

#include "app/UStartup.h"
#include "app/forms/UApplicationUiServices.h"
#include "app/forms/console/UvxPMConsoleForm.h"
#include "engine/UApplicationStartup.h"
#include "project/UvxPMApplicationBatch.h"
#include "project/UvxPMProject.h"
#include "project/forms/UvxPMBatcherForm.h"
#include "ui/UPalette.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vx {

namespace {

bool named(const char* Avariable) {
    const char* value = std::getenv(Avariable);
    return value != nullptr && *value != '\0';
}

// Whether the X server that DISPLAY names takes a connection.
bool reachesX() {
    if (!named("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

// Whether the Wayland compositor that WAYLAND_DISPLAY names (a socket in the runtime folder,
// or a path of its own) takes a connection.
bool reachesWayland() {
    if (!named("WAYLAND_DISPLAY"))
        return false;
    std::string path = std::getenv("WAYLAND_DISPLAY");
    if (path.front() != '/') {
        if (!named("XDG_RUNTIME_DIR"))
            return false;
        path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool reached = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return reached;
}

} // namespace

bool hasDisplay() {
    // Qt ends the process when the display it was given does not answer: the connection is
    // tried first, so that the caller can say so and carry on without one.
    return reachesX() || reachesWayland();
}

int32_t runConsoleMode(int& Aargc, char** Aargv, const std::vector<std::string>& Aargs) {
    if (!hasDisplay() || TvxPMApplicationBatch::asksForExport(Aargs))
        return runConsole(Aargs);
    QApplication application(Aargc, Aargv);
    // The window hides behind its icon: the run ends when the console says so, not when no
    // window is left on the screen.
    QApplication::setQuitOnLastWindowClosed(false);
    TApplicationUiServices services;
    TUiServicesInterface* previous = setUiServices(&services);
    // The start-up applies the frames and the palette the user keeps in the settings.
    setAppearanceHandler(&applyInterfaceAppearance);
    const int32_t exitCode = runConsole(Aargs, [] {
        auto form = std::make_unique<TvxPMConsoleForm>(nullptr, QSystemTrayIcon::isSystemTrayAvailable());
        // The console's project is made after its window, so the editor takes it when opened.
        form->OnBatcher = [](TFormIni* Aowner) {
            TvxPMBatcherForm::run(Aowner, dynamic_cast<TvxPMProject*>(vxPMProject));
        };
        return form;
    });
    setUiServices(previous);
    return exitCode;
}

} // namespace vx
