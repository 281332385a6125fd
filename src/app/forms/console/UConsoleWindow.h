#pragma once

// The program's console mode, with or without a display.

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// Whether the process can open windows: an X or a Wayland display is named and takes a
// connection.
bool hasDisplay();

// Runs the console mode with the arguments after the program's name (Aargc and Aargv are the
// main procedure's, for the application object); the process's exit code. On a display a
// console that serves contracts shows its window, hidden behind its icon in the
// notification area, or minimised where the desktop has none. An export, and every console
// without a display, runs as the text console does.
int32_t runConsoleMode(int& Aargc, char** Aargv, const std::vector<std::string>& Aargs);

} // namespace vx
