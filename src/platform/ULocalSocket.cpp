#include "platform/ULocalSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/UFileLock.h"

namespace vx {

namespace {

// The folder exists (or was just made) as a real folder of ours that no one else may enter.
bool privateFolder(const std::string& Afolder) {
    if (::mkdir(Afolder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(Afolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

} // namespace

TLocalSocketServer::TLocalSocketServer() = default;

TLocalSocketServer::~TLocalSocketServer() {
    close();
}

bool TLocalSocketServer::open(const std::string& Afolder, const std::string& Aname) {
    close();
    const std::string folder = Afolder.ends_with('/') ? Afolder : Afolder + "/";
    const std::string path = folder + Aname;
    sockaddr_un address{};
    if (Aname.empty() || Aname.find('/') != std::string::npos || path.size() >= sizeof(address.sun_path) ||
        !privateFolder(folder))
        return false;
    auto lock = std::make_unique<TFileLock>(path + ".lock", false, true);
    if (!lock->locked())
        return false;
    // Holding the lock, whatever socket stands at the path was left by a server that died.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || ::unlink(path.c_str()) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Peers take the socket file for a server that listens, but binding makes the file before
    // listen is called: the socket is bound under a temporary name and renamed into place once
    // it listens. A name too long for that is bound where it stands.
    const std::string pending = path + ".p";
    const std::string& bound = pending.size() < sizeof(address.sun_path) ? pending : path;
    ::unlink(pending.c_str());
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bound.c_str(), bound.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0 || (&bound != &path && ::rename(bound.c_str(), path.c_str()) != 0)) {
        ::close(fd);
        ::unlink(bound.c_str());
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_lock = std::move(lock);
    return true;
}

void TLocalSocketServer::close() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::unlink(m_path.c_str());
    m_fd = -1;
    m_path.clear();
    m_lock.reset();
}

int TLocalSocketServer::acceptPeer(int& Arefused) {
    while (m_fd >= 0) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return -1;
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid())
            return fd;
        ::close(fd);
        ++Arefused;
    }
    return -1;
}

std::ptrdiff_t receiveSome(int Afd, char* Abuffer, std::size_t Asize) {
    const ssize_t n = ::recv(Afd, Abuffer, Asize, MSG_DONTWAIT);
    if (n > 0)
        return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return -1;
}

std::ptrdiff_t sendSome(int Afd, const char* Adata, std::size_t Asize) {
    const ssize_t n = ::send(Afd, Adata, Asize, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0)
        return n;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

} // namespace vx
