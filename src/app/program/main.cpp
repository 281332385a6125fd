// The program's main procedure: the console mode when the first argument is "CONSOLE",
// the interactive window otherwise.

#include <string>
#include <vector>

#include "app/UStartup.h"
#include "app/forms/UDesktopStartup.h"
#include "app/forms/console/UConsoleWindow.h"
#include "app/forms/shell/UMainWindow.h"

int main(int argc, char** argv) {
    vx::registerObjviewerExport();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (vx::isConsoleMode(args))
        return vx::runConsoleMode(argc, argv, args);
    return vx::runWindowMode(argc, argv, args);
}
