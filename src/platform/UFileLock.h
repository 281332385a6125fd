#pragma once

#include <string>

namespace vx {

// An exclusive lock on a lock file, held for the life of the object and released by the
// system when the process ends in any way, so a killed writer never leaves it behind.
// Processes that change a shared file take the lock on a file beside it first and keep
// it from reading the old content to the rename of the new one.
class TFileLock {
public:
    // Takes the lock on Apath, creating the file where it is missing. With Await false a
    // lock held by another process is not waited for: locked() is then false at once. With
    // AremoveOnRelease the holder removes the file when it lets go, so that no lock file
    // stays behind in a folder of the user's.
    explicit TFileLock(const std::string& Apath, bool Await = true, bool AremoveOnRelease = false);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // False when the lock file could be neither opened nor created (another owner's file,
    // a folder without write permission), or the lock was refused: whoever needs the lock
    // must then not write.
    bool locked() const { return m_locked; }
    // Not locked because another process holds the lock (only when not waiting).
    bool busy() const { return m_busy; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_locked = false;
    bool m_busy = false;
    bool m_removeOnRelease = false;

    // One try: opens the file and locks it; false when the file locked is no longer the one
    // the name stands for (its holder removed it meanwhile), so that the caller tries again.
    bool tryLock(bool Await);
};

} // namespace vx
