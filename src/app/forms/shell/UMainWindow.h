#pragma once

// The program's window mode: the interactive program on a display.

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// The title of the application and of its windows' task-bar entries.
inline constexpr const char* PROGRAM_TITLE = "VireoModel";

// Runs the window mode with the arguments after the program's name (Aargc and Aargv are the
// main procedure's, for the application object); the process's exit code. Exactly one
// argument is the project to open; with none, or two and more, the configured start mode
// decides. Without a display it prints one line and ends with BATCH_EXIT_USAGE.
int32_t runWindowMode(int& Aargc, char** Aargv, const std::vector<std::string>& Aargs);

} // namespace vx
