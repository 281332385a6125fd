/*
 * Builds output files in a hidden folder beside the target and renames them onto their final names
 * once their contents are synced. A caller opens once, writes to the part paths, closes its files
 * and then commits. The folder lies beside the target because a rename cannot cross file systems.
 * The destructor removes it with whatever is still inside.
 */
#include "morvex/exports/PartFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vx::morvex {

namespace {

bool syncPath(const std::string& Apath, int Aflags) {
    const int fd = ::open(Apath.c_str(), Aflags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

std::string folderOf(const std::string& Apath) {
    const size_t slash = Apath.rfind('/');
    return slash == std::string::npos ? std::string("./") : Apath.substr(0, slash + 1);
}

std::string nameOf(const std::string& Apath) {
    const size_t slash = Apath.rfind('/');
    return slash == std::string::npos ? Apath : Apath.substr(slash + 1);
}

} // namespace

TPartFiles::~TPartFiles() {
    if (m_folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool TPartFiles::open(const std::string& Atarget) {
    // An object serves one target only, and a path ending in "/" has no file name to use.
    if (!m_folder.empty() || nameOf(Atarget).empty())
        return false;
    // Hidden, so that a folder listing during the export shows only finished files.
    std::string pattern = folderOf(Atarget) + "." + nameOf(Atarget) + ".XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    m_target = Atarget;
    m_folder = pattern;
    return true;
}

std::string TPartFiles::partPath(const std::string& Aending) const {
    return m_folder + "/" + nameOf(m_target) + Aending;
}

bool TPartFiles::commit(const std::vector<std::string>& Aendings) {
    if (m_folder.empty())
        return false;
    // Every part is synced before the first rename, so a missing or unsynced part leaves all
    // targets untouched.
    for (const std::string& ending : Aendings)
        if (!syncPath(partPath(ending), O_RDONLY))
            return false;
    for (const std::string& ending : Aendings)
        if (std::rename(partPath(ending).c_str(), (m_target + ending).c_str()) != 0)
            return false;
    // The new names are only durable once the folder is written out too.
    syncPath(folderOf(m_target), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace vx::morvex
