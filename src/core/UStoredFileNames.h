#pragma once

// A project keeps the names of the files it uses relative to the work folder. Written for use
// from another folder (saved there, which then becomes the work folder), it must store them
// relative to that folder instead.

#include <string>

namespace vx {

// While an object of this class lives on a thread, storedFileName gives the names written
// there relative to its folder.
class TStoredNamesFolder {
public:
    // Afolder empty: the names stay as they are.
    explicit TStoredNamesFolder(const std::string& Afolder);
    ~TStoredNamesFolder();
    TStoredNamesFolder(const TStoredNamesFolder&) = delete;
    TStoredNamesFolder& operator=(const TStoredNamesFolder&) = delete;

private:
    std::string m_previous;
};

// Aname (relative to the current folder) as the file being written stores it: relative to the
// folder of the living TStoredNamesFolder; unchanged without one, and when empty or absolute
// (also with a drive).
std::string storedFileName(const std::string& Aname);

} // namespace vx
