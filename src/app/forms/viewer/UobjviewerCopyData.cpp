/*
 * Receives file names from other processes over a local socket and hands them to a callback,
 * driven by Qt's event loop through socket notifiers. The listening notifier leads to
 * acceptPeers(), which makes one TConnection for each accepted peer. A connection feeds its bytes
 * to a TCopyDataMessage until that is no longer pending, then reports once to received(), which
 * frees its slot and passes on the names or logs the refusal.
 */
#include "app/forms/viewer/UobjviewerCopyData.h"

#include <QSocketNotifier>

#include <unistd.h>

#include "core/UProcessLogInterface.h"
#include "platform/SpecialFolders.h"
#include "platform/UCopyDataMessage.h"
#include "platform/ULocalSocket.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

// One sender's connection, until its message is complete or refused.
class TobjviewerCopyDataServer::TConnection : public QObject {
public:
    TConnection(TobjviewerCopyDataServer* Aserver, int Afd)
        : QObject(Aserver), m_server(Aserver), m_fd(Afd),
          m_notifier(new QSocketNotifier(Afd, QSocketNotifier::Read, this)) {
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { read(); });
    }
    ~TConnection() override { ::close(m_fd); }
    const TCopyDataMessage& message() const { return m_message; }

private:
    // Runs until receiveSome() gives 0, meaning nothing more for now, and then waits for the next
    // signal with the partial message kept. A negative count ends the input, and finish() settles
    // what has arrived.
    void read() {
        char buffer[16 * 1024];
        while (!m_done) {
            const std::ptrdiff_t n = receiveSome(m_fd, buffer, sizeof(buffer));
            if (n == 0)
                return;
            if (n < 0)
                m_message.finish();
            else
                m_message.feed(buffer, static_cast<size_t>(n));
            if (m_message.state() != TCopyDataMessage::TState::pending)
                deliver();
        }
    }
    void deliver() {
        m_done = true;
        // The connection lives on until the event loop deletes it, so its notifier is switched off
        // to keep it from calling read() again.
        m_notifier->setEnabled(false);
        m_server->received(this, m_message.state() == TCopyDataMessage::TState::refused);
    }

    TobjviewerCopyDataServer* m_server;
    int m_fd;
    QSocketNotifier* m_notifier;
    TCopyDataMessage m_message;
    bool m_done = false;
};

TobjviewerCopyDataServer::TobjviewerCopyDataServer(TFilesEvent AonFiles, QObject* Aparent)
    : QObject(Aparent), m_onFiles(std::move(AonFiles)), m_server(std::make_unique<TLocalSocketServer>()) {}

TobjviewerCopyDataServer::~TobjviewerCopyDataServer() {
    close();
}

bool TobjviewerCopyDataServer::open(const std::string& Afolder) {
    close();
    std::string folder = Afolder;
    if (folder.empty()) {
        const std::string runtime = runtimeFolder();
        if (runtime.empty())
            return false;
        folder = runtime + "vireomodel";
    }
    if (!m_server->open(folder, OBJVIEWER_SOCKET_NAME))
        return false;
    m_notifier = new QSocketNotifier(m_server->handle(), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptPeers(); });
    return true;
}

void TobjviewerCopyDataServer::close() {
    // The notifier goes before the handle it watches is closed. Connections already accepted are
    // left to finish.
    delete m_notifier;
    m_notifier = nullptr;
    m_server->close();
}

std::string TobjviewerCopyDataServer::path() const {
    return m_server->path();
}

void TobjviewerCopyDataServer::acceptPeers() {
    // One signal may stand for several waiting peers, so the loop takes them until acceptPeer()
    // gives a negative handle. With 8 connections open, a ninth is closed at once.
    for (int fd = m_server->acceptPeer(m_refusedPeers); fd >= 0; fd = m_server->acceptPeer(m_refusedPeers)) {
        if (m_connections >= OBJVIEWER_MAX_CONNECTIONS) {
            ::close(fd);
            continue;
        }
        new TConnection(this, fd);
        ++m_connections;
    }
}

void TobjviewerCopyDataServer::received(TConnection* Aconnection, bool Arefused) {
    --m_connections;
    // The call comes from inside the connection's own read(), which still tests m_done afterwards,
    // so a direct delete would pull the object away under it.
    Aconnection->deleteLater();
    if (Arefused) {
        ++m_refusedMessages;
        if (application().processLog != nullptr)
            application().processLog->addWarning(
                resourceText(TEXT_OV_MESSAGE_REFUSED, {std::to_string(Aconnection->message().size())}));
        return;
    }
    const std::vector<std::string> names = Aconnection->message().names();
    if (!names.empty() && m_onFiles)
        m_onFiles(names);
}

} // namespace vx
