#pragma once

#include <string>

namespace vx {

// Folders of the desktop environment that the program reads and writes, by the Windows
// folder identifiers its stored settings and callers use. On Linux they are the XDG base
// folders:
//   5  documents               -> the home folder
//   26 application data        -> $XDG_CONFIG_HOME (~/.config): the user's settings
//   28 local application data  -> $XDG_DATA_HOME (~/.local/share)
//   32 cache                   -> $XDG_CACHE_HOME (~/.cache)
//   40 the user's profile      -> the home folder
// An XDG variable counts only when it holds an absolute path, as the XDG rules say.
inline constexpr int FOLDER_DOCUMENTS = 5;
inline constexpr int FOLDER_APPDATA = 26;
inline constexpr int FOLDER_LOCAL_APPDATA = 28;
inline constexpr int FOLDER_CACHE = 32;
inline constexpr int FOLDER_PROFILE = 40;

// The folder with a trailing "/"; empty for an unknown identifier or when no home folder
// can be found.
std::string specialFolderPath(int Afolder);

// $HOME, or the password database's entry when HOME is unset; empty when neither is known.
std::string homeFolder();

// The user's folder for files that live as long as a session ($XDG_RUNTIME_DIR), the
// cache folder where the session has none; with a trailing "/".
std::string runtimeFolder();

// The absolute path of the running program; empty when the system does not tell.
std::string executablePath();
// The folder of the running program with a trailing "/".
std::string programFolder();

} // namespace vx
