// The program's main procedure. Only the console mode exists so far; it needs no display,
// and shows its window where there is one.

#include <cstdio>
#include <string>
#include <vector>

#include "app/UStartup.h"
#include "app/forms/UDesktopStartup.h"
#include "app/forms/console/UConsoleWindow.h"

int main(int argc, char** argv) {
    vx::registerObjviewerExport();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (vx::isConsoleMode(args))
        return vx::runConsoleMode(argc, argv, args);
    std::fprintf(stderr, "vireomodel: the window mode is not available in this version; run "
                         "\"vireomodel CONSOLE EXPORT <project file> DGM\".\n");
    return vx::BATCH_EXIT_USAGE;
}
