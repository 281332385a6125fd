#include "platform/UFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx {

TFileLock::TFileLock(const std::string& Apath, bool Await) {
    m_fd = ::open(Apath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file made by another user may still be readable, and reading is all a lock
    // needs.
    if (m_fd < 0 && errno == EACCES)
        m_fd = ::open(Apath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    int result = 0;
    do
        result = ::flock(m_fd, Await ? LOCK_EX : LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    m_locked = result == 0;
    m_busy = !m_locked && errno == EWOULDBLOCK;
}

TFileLock::~TFileLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace vx
