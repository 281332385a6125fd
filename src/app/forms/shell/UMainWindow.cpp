#include "app/forms/shell/UMainWindow.h"

#include "app/UStartup.h"
#include "app/forms/UApplicationUiServices.h"
#include "app/forms/UDesktopStartup.h"
#include "app/forms/console/UConsoleWindow.h"
#include "app/forms/shell/UvxProjectMakerForm.h"
#include "engine/UApplicationStartup.h"
#include "project/UvxPMApplicationBatch.h"
#include "render/UoglEngineChoice.h"
#include "ui/UPalette.h"

#include <QApplication>

#include <cstdio>

namespace vx {

int32_t runWindowMode(int& Aargc, char** Aargv, const std::vector<std::string>& Aargs) {
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "vireomodel: the window needs a display, and DISPLAY and WAYLAND_DISPLAY name none that "
                     "can be reached; "
                     "without one run \"vireomodel CONSOLE EXPORT <project file> DGM\".\n");
        return BATCH_EXIT_USAGE;
    }
    QApplication application(Aargc, Aargv);
    QApplication::setApplicationName(PROGRAM_TITLE);
    TDesktopContextProvider contexts;
    TApplicationUiServices services;
    TUiServicesInterface* previous = setUiServices(&services);
    TApplicationCoreServices core;
    TCoreServicesInterface* previousCore = setCoreServices(&core);
    // The start-up applies the frames and the palette the user keeps in the settings.
    setAppearanceHandler(&applyInterfaceAppearance);
    int32_t exitCode;
    {
        TProgramServices program;
        {
            TvxProjectMakerForm form(nullptr);
            form.initProject(Aargs.size() == 1 ? Aargs.front() : std::string());
            form.show();
            exitCode = QApplication::exec();
        }
        // The windows have given back their contexts: the material and texture registries go,
        // then the 3-D engine the first 3-D window made, while the contexts' provider is still in place.
        freeOglEngine();
    }
    setCoreServices(previousCore);
    setUiServices(previous);
    return exitCode;
}

} // namespace vx
