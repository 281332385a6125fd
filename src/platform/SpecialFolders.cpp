/*
 * Finds folders from the environment and the password database, looking them up anew on each call,
 * so a changed variable counts at once. homeFolder() returns its value as found, and the functions
 * built on it add the closing "/". An empty string stands for "not found" and passes through
 * withSlash() unchanged, so a missing home never turns into "/". The program's own path comes from
 * /proc instead.
 */
#include "platform/SpecialFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

std::string withSlash(std::string Apath) {
    if (!Apath.empty() && Apath.back() != '/')
        Apath += '/';
    return Apath;
}

// The XDG variable when it holds an absolute path, else the home folder plus Adefault.
std::string xdgFolder(const char* Avariable, const char* Adefault) {
    const char* value = std::getenv(Avariable);
    if (value != nullptr && value[0] == '/')
        return withSlash(value);
    const std::string home = homeFolder();
    // Without the test an unknown home would give "/.config/", a folder at the root.
    return home.empty() ? std::string() : withSlash(home + Adefault);
}

} // namespace

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system names no size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // The suggested size is only a hint: an entry with long fields needs a larger buffer.
    while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // A user without an entry gives error 0 and a null found, so both are tested. ERANGE is left
    // in error once a buffer of 1 MiB or more was still too small.
    if (error == 0 && found != nullptr && found->pw_dir != nullptr)
        return found->pw_dir;
    return {};
}

std::string specialFolderPath(int Afolder) {
    switch (Afolder) {
    case FOLDER_DOCUMENTS:
    case FOLDER_PROFILE:
        return withSlash(homeFolder());
    case FOLDER_APPDATA:
        return xdgFolder("XDG_CONFIG_HOME", "/.config");
    case FOLDER_LOCAL_APPDATA:
        return xdgFolder("XDG_DATA_HOME", "/.local/share");
    case FOLDER_CACHE:
        return xdgFolder("XDG_CACHE_HOME", "/.cache");
    default:
        return {};
    }
}

std::string runtimeFolder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value != nullptr && value[0] == '/')
        return withSlash(value);
    return specialFolderPath(FOLDER_CACHE);
}

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink() cuts a long path silently and adds no zero byte, so a completely filled
        // buffer may hold only part of it.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string programFolder() {
    const std::string exe = executablePath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

} // namespace vx
