#pragma once

// A listening Unix socket that only processes of the same user may use. It lives in a
// private folder of the user's (mode 0700); a lock file beside it tells a live server from
// the socket a killed one left behind, so the stale one is replaced and a live one never
// taken over.

#include <cstddef>
#include <memory>
#include <string>

namespace vx {

class TFileLock;

class TLocalSocketServer {
public:
    TLocalSocketServer();
    ~TLocalSocketServer();
    TLocalSocketServer(const TLocalSocketServer&) = delete;
    TLocalSocketServer& operator=(const TLocalSocketServer&) = delete;

    // Serves Aname in Afolder, making the folder with mode 0700 when it is missing. False,
    // leaving everything as it was, when the folder is a link, is not ours or is open to
    // other users; when a live server holds the name; when anything but a socket stands at
    // the path; or when the socket cannot be made.
    bool open(const std::string& Afolder, const std::string& Aname);
    // Stops serving and removes the socket and its lock file.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The listening socket, for an event loop to watch; -1 when closed.
    int handle() const { return m_fd; }
    const std::string& path() const { return m_path; }

    // The next waiting connection of a process of this user, non-blocking, or -1 when none
    // waits. Connections of other users are closed unread; each one raises Arefused.
    int acceptPeer(int& Arefused);

private:
    int m_fd = -1;
    std::string m_path;
    std::unique_ptr<TFileLock> m_lock;
};

// Moves bytes over a non-blocking connection without waiting: the number moved, 0 when
// nothing can move now, -1 when the connection is gone (closed by the peer or broken).
std::ptrdiff_t receiveSome(int Afd, char* Abuffer, std::size_t Asize);
std::ptrdiff_t sendSome(int Afd, const char* Adata, std::size_t Asize);

} // namespace vx
