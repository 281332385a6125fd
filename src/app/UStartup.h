#pragma once

// The console path of the program's start: one console at a time, the application services
// with the engine, the project, the export of the command line and the process log file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/URunLogFile.h"
#include "project/UvxPMApplicationBatch.h"

namespace vx {

class TvxPMProject;

// The lock file of the running console, in the user's runtime folder.
inline constexpr const char* CONSOLE_LOCK_NAME = "APP_QTN_VXPM_CONSOLE";

// The first argument is exactly "CONSOLE".
bool isConsoleMode(const std::vector<std::string>& Aargs);

// The program's services for one run, in console and in window mode alike: the application
// with the engine library, the program's resources and the services every library takes
// from them (the geodetic catalogue and the grid shift tables from the resource files, the
// roof modeller's cutter and writer) and the registries of materials and single 3-D
// objects; ended in the reverse order. Texts and the process log need no installing: every
// library asks the program's text table (resourceText) and writes to the program's process
// log (application().processLog), which the console, its window or the desktop window set.
class TProgramServices {
public:
    TProgramServices();
    ~TProgramServices();
    TProgramServices(const TProgramServices&) = delete;
    TProgramServices& operator=(const TProgramServices&) = delete;
};

// The window of a console that serves contracts on a display. Making it sets up the project
// (and with it the contract channel), makes the process log it shows the program's log and
// takes the status texts; destroying it ends all three.
class TConsoleWindowInterface {
public:
    virtual ~TConsoleWindowInterface() = default;
    // Runs the window's message loop, whose idle handler serves contracts, until the window
    // is closed or Astop, asked between two rounds, answers true.
    virtual void serve(const std::function<bool()>& Astop) = 0;
};
// Makes the window once the program's services are up.
using TConsoleWindowMaker = std::function<std::unique_ptr<TConsoleWindowInterface>()>;

// Lets the roof texture generator write its models through the 3-D export's Wavefront
// writer; the console and the window both start with it.
void registerRoofTextureWriter();

// The console mode with the arguments after the program's name; the process's exit code.
// Progress goes to the standard error stream (one rewritten line on a terminal), and a run
// that fails prints one line saying which file failed and why. SIGINT and SIGTERM stop a
// generation run between two sectors, leaving the earlier outputs.
// A command line that asks for no export serves contracts, without any window, until a
// sender asks the program to end or SIGINT or SIGTERM comes (a running contract is cancelled
// first); that ends with BATCH_EXIT_DONE, a channel that cannot be opened with
// BATCH_EXIT_CHANNEL. Given Awindow, a console that serves makes its window, which shows the
// log and the progress in place of the standard error stream, and serves until the window
// is closed as well; a command line that asks for an export runs without a window.
int32_t runConsole(const std::vector<std::string>& Aargs, const TConsoleWindowMaker& Awindow = {});

// Runs the export of the command line in Aproject and saves the process log as
// CONSOLE_LOG_NAME in the current folder (also when no export ran); true when the program is
// to end, false when the command line asked for no export and contracts are to be served.
// AexitCode receives the outcome; a log that cannot be saved fails a run that failed
// already and is only a warning after a complete one.
bool runConsoleBatch(TvxPMProject& Aproject, const std::vector<std::string>& Aargs,
                     TvxPMCancelFactory Acancel, int32_t& AexitCode);

} // namespace vx
