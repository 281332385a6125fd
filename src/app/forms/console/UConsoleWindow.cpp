#include "app/forms/console/UConsoleWindow.h"

#include "app/UStartup.h"
#include "app/forms/UApplicationUiServices.h"
#include "app/forms/console/UvxPMConsoleForm.h"
#include "project/UvxPMApplicationBatch.h"
#include "project/UvxPMProject.h"
#include "project/forms/UvxPMBatcherForm.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdlib>

namespace vx {

namespace {

bool named(const char* Avariable) {
    const char* value = std::getenv(Avariable);
    return value != nullptr && *value != '\0';
}

} // namespace

bool hasDisplay() {
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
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
