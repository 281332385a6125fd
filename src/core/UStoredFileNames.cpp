#include "core/UStoredFileNames.h"

#include "core/UStrUtils.h"

namespace vx {

namespace {

thread_local std::string storedNamesFolder;

} // namespace

TStoredNamesFolder::TStoredNamesFolder(const std::string& Afolder) : m_previous(storedNamesFolder) {
    storedNamesFolder = Afolder;
}

TStoredNamesFolder::~TStoredNamesFolder() {
    storedNamesFolder = m_previous;
}

std::string storedFileName(const std::string& Aname) {
    // A name that is absolute, here or with a drive, leads to its file from anywhere.
    if (storedNamesFolder.empty() || Aname.empty() || Aname.front() == '/' || Aname.front() == '\\' ||
        (Aname.size() > 1 && Aname[1] == ':'))
        return Aname;
    return getRelativePath(Aname, storedNamesFolder);
}

} // namespace vx
