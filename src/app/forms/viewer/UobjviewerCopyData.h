#pragma once

// Where other processes send the object viewer file names to show: a socket of the viewer's
// in the user's runtime folder, which only processes of the same user may use. Each
// connection carries one message (platform/UCopyDataMessage.h); its names reach the
// viewer in the order sent.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace vx {

class TLocalSocketServer;

// The socket's name in the program's folder of the runtime folder.
inline constexpr const char* OBJVIEWER_SOCKET_NAME = "objviewer";
// Connections served at once; further ones are closed unread until one ends.
inline constexpr int OBJVIEWER_MAX_CONNECTIONS = 8;

class TobjviewerCopyDataServer : public QObject {
public:
    using TFilesEvent = std::function<void(const std::vector<std::string>& Anames)>;

    explicit TobjviewerCopyDataServer(TFilesEvent AonFiles, QObject* Aparent = nullptr);
    ~TobjviewerCopyDataServer() override;

    // Serves the socket in Afolder (the program's folder of the runtime folder when empty);
    // false when it cannot be made or another viewer serves it.
    bool open(const std::string& Afolder = {});
    void close();
    std::string path() const;
    // Connections of other users closed unread, and messages refused, so far.
    int refusedPeers() const { return m_refusedPeers; }
    int refusedMessages() const { return m_refusedMessages; }

private:
    class TConnection;
    void acceptPeers();
    void received(TConnection* Aconnection, bool Arefused);

    TFilesEvent m_onFiles;
    std::unique_ptr<TLocalSocketServer> m_server;
    QSocketNotifier* m_notifier = nullptr;
    int m_connections = 0;
    int m_refusedPeers = 0;
    int m_refusedMessages = 0;
};

} // namespace vx
