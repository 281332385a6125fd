#include "platform/UFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

TFileLock::TFileLock(const std::string& Apath, bool Await, bool AremoveOnRelease)
    : m_path(Apath), m_removeOnRelease(AremoveOnRelease) {
    while (!tryLock(Await)) {
    }
}

bool TFileLock::tryLock(bool Await) {
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock file made by another user may still be readable, and reading is all a lock
    // needs.
    if (m_fd < 0 && errno == EACCES)
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0)
        return true;
    int result = 0;
    do
        result = ::flock(m_fd, Await ? LOCK_EX : LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    m_locked = result == 0;
    m_busy = !m_locked && errno == EWOULDBLOCK;
    if (!m_locked || !m_removeOnRelease)
        return true;
    // A holder that removes the file lets go after the removal: whoever locked the removed
    // file in between holds nothing and must lock the file the name now stands for.
    struct stat held {};
    struct stat named {};
    if (::fstat(m_fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        return true;
    ::close(m_fd);
    m_fd = -1;
    m_locked = false;
    return false;
}

TFileLock::~TFileLock() {
    if (m_locked && m_removeOnRelease)
        ::unlink(m_path.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace vx
