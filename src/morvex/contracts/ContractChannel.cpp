/*
 * Receives framed messages from other programs, queues the contracts in them and sends the answers
 * back. On an open channel, pump accepts connections, feeds what they sent to their frame readers
 * and passes each whole payload to handle, which queues, notes an exit or refuses. takeNext turns
 * a queued entry into a contract that shares the connection, so its answers need no channel. The
 * channel's lock guards queue, roots and connection list; each connection has its own for
 * descriptor and unsent bytes, taken second where both are held.
 */
#include "morvex/contracts/ContractChannel.h"

#include <unistd.h>

#include <algorithm>

#include "morvex/Log.h"
#include "morvex/catalogue/contracts_tags.h"
#include "platform/SpecialFolders.h"

namespace vx::morvex::contracts {

namespace {

constexpr int32_t LOG_WARNING = 4;
// Bytes read from one connection in one pump at most, so that one busy sender cannot hold
// the others up.
constexpr size_t READ_CHUNK = 64 * 1024;
// Together with READ_CHUNK this allows 4 MiB per connection and pump; the rest waits for the next
// pump.
constexpr int READS_PER_PUMP = 64;

std::mutex clockLock;
TContractClock clockNow;

// Without a clock set this is the steady clock. The lock is held while a set clock runs, so that
// clock must not call setContractClock.
std::chrono::steady_clock::time_point now() {
    std::lock_guard guard(clockLock);
    return clockNow ? clockNow() : std::chrono::steady_clock::now();
}

} // namespace

void setContractClock(TContractClock Aclock) {
    std::lock_guard guard(clockLock);
    clockNow = std::move(Aclock);
}

TContractConnection::~TContractConnection() {
    drop();
}

void TContractConnection::answer(const std::string& Apayload) {
    std::lock_guard guard(m_lock);
    if (m_fd < 0)
        return;
    m_unsent += encodeFrame(Apayload);
    // Tested before anything is sent, so the new frame counts in full against the limit. The cap
    // keeps a sender that never reads from growing this buffer without end.
    if (m_unsent.size() > MAX_UNSENT) {
        logMessage(LOG_WARNING, "Contract channel: a sender that reads no answers was dropped");
        ::close(m_fd);
        m_fd = -1;
        m_unsent.clear();
        return;
    }
    flushLocked();
}

bool TContractConnection::flush() {
    std::lock_guard guard(m_lock);
    return flushLocked();
}

// The caller must hold m_lock. True means that the connection is still open, not that everything
// went out: what the socket does not take stays for the next flush. Of 100 bytes with 60 taken, 40
// remain.
bool TContractConnection::flushLocked() {
    while (m_fd >= 0 && !m_unsent.empty()) {
        const std::ptrdiff_t sent = sendSome(m_fd, m_unsent.data(), m_unsent.size());
        if (sent < 0) {
            ::close(m_fd);
            m_fd = -1;
            m_unsent.clear();
        } else if (sent == 0) {
            break;
        } else {
            m_unsent.erase(0, static_cast<size_t>(sent));
        }
    }
    return m_fd >= 0;
}

std::ptrdiff_t TContractConnection::receive(char* Abuffer, size_t Asize) {
    std::lock_guard guard(m_lock);
    return m_fd < 0 ? -1 : receiveSome(m_fd, Abuffer, Asize);
}

// Setting the descriptor to -1 makes a second drop harmless, such as the destructor's, which might
// otherwise close a number already in use again.
void TContractConnection::drop() {
    std::lock_guard guard(m_lock);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_unsent.clear();
}

bool TContractConnection::alive() const {
    std::lock_guard guard(m_lock);
    return m_fd >= 0;
}

TMvxContract::TMvxContract() : TMvxGenericObject(MVX_CLASS_TContract) {}

TMvxContract::TMvxContract(TContractData Adata, std::shared_ptr<TContractConnection> Aconnection)
    : TMvxGenericObject(MVX_CLASS_TContract), m_data(std::move(Adata)), m_connection(std::move(Aconnection)) {
}

TMvxContract::~TMvxContract() {
    // Does nothing after a real answer, so just a contract left unanswered reports this failure.
    finish(failedMessage("Error", "the contract was given up without an answer"));
}

void TMvxContract::progress(int32_t Amin, int32_t Amax, int32_t Acurrent) {
    if (m_connection && !m_finished.load() && m_connection->alive())
        m_connection->answer(progressMessage(Amin, Amax, Acurrent));
}

void TMvxContract::finish(const std::string& Apayload) {
    // exchange tests and sets in one step: of two threads finishing together, one sends.
    if (m_connection && !m_finished.exchange(true))
        m_connection->answer(Apayload);
}

TMvxContractChannel::TMvxContractChannel() : TMvxGenericObject(MVX_CLASS_TContractChannel) {}

TMvxContractChannel::~TMvxContractChannel() {
    close();
}

void TMvxContractChannel::addDataRoot(const std::string& Afolder) {
    std::lock_guard guard(m_lock);
    m_dataRoots.push_back(Afolder);
}

bool TMvxContractChannel::open() {
    std::lock_guard guard(m_lock);
    if (m_server.isOpen())
        return true;
    std::string name = m_clientType;
    // The name must stay a single path component: "city/main" is served as "city_main".
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string folder = runtimeFolder();
    if (folder.empty() || !m_server.open(folder + "vireomodel", name)) {
        logMessage(LOG_WARNING,
                   "Contract channel: cannot serve \"" + m_clientType + "\" in " + folder + "vireomodel");
        return false;
    }
    m_exit = false;
    return true;
}

void TMvxContractChannel::close() {
    std::lock_guard guard(m_lock);
    // The answers go first, because a dropped connection takes none. drop discards whatever the
    // socket did not accept at once.
    for (TQueued& queued : m_queue)
        queued.connection->answer(failedMessage("Error", "the channel was closed"));
    m_queue.clear();
    for (const auto& connection : m_connections)
        connection->drop();
    m_connections.clear();
    m_server.close();
}

std::string TMvxContractChannel::path() const {
    std::lock_guard guard(m_lock);
    return m_server.path();
}

void TMvxContractChannel::pump() {
    // Tries the lock instead of waiting, so that a busy channel cannot stall the caller's frame.
    std::unique_lock guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock() || !m_server.isOpen())
        return;
    acceptAll();
    for (const auto& connection : m_connections)
        if (!serve(connection))
            connection->drop();
    // Erased after the loop, so that the list does not change while it is walked. This also
    // removes connections that answer closed for reading nothing.
    std::erase_if(m_connections, [](const auto& Aconnection) { return !Aconnection->alive(); });
}

void TMvxContractChannel::acceptAll() {
    for (;;) {
        int refused = 0;
        const int fd = m_server.acceptPeer(refused);
        if (refused > 0)
            logMessage(LOG_WARNING, "Contract channel: refused " + std::to_string(refused) +
                                        " connection(s) of another user");
        if (fd < 0)
            return;
        auto connection = std::make_shared<TContractConnection>(fd);
        // The peer is accepted before it is turned away so that it can be told why; its connection
        // closes as the local goes out of scope.
        if (m_connections.size() >= MAX_CONNECTIONS) {
            refuse(*connection, "too many connections", std::to_string(MAX_CONNECTIONS) + " at most");
            continue;
        }
        m_connections.push_back(std::move(connection));
    }
}

// False tells pump to drop the connection. Contracts it has already queued stay in the queue.
bool TMvxContractChannel::serve(const std::shared_ptr<TContractConnection>& Aconnection) {
    TContractConnection& connection = *Aconnection;
    if (!connection.flush() || connection.closing)
        return false;
    char buffer[READ_CHUNK];
    for (int reads = 0; reads < READS_PER_PUMP; ++reads) {
        const std::ptrdiff_t got = connection.receive(buffer, sizeof(buffer));
        if (got < 0)
            return false; // closed, maybe part-way through a frame: nothing of it is kept
        if (got == 0)
            break;
        // Timed from the first bytes of a frame and left alone while it is incomplete, so a
        // trickle of bytes does not extend the time allowed.
        if (!connection.reader.midFrame())
            connection.frameStart = now();
        connection.reader.feed(buffer, static_cast<size_t>(got));
        std::string payload;
        std::string reason;
        // One read can hold several frames, and all whole ones are handled before the next read.
        for (;;) {
            const auto result = connection.reader.next(payload, reason);
            if (result == TFrameReader::TResult::Bad) {
                refuse(connection, reason, {});
                return false;
            }
            if (result == TFrameReader::TResult::NeedMore)
                break;
            handle(Aconnection, payload);
            if (connection.closing)
                return false;
            // Bytes left over belong to the next frame, whose time starts now.
            connection.frameStart = now();
        }
    }
    if (connection.reader.midFrame() && now() - connection.frameStart > FRAME_SECONDS) {
        refuse(connection, "timeout",
               "a frame did not arrive whole within " + std::to_string(FRAME_SECONDS.count()) + " seconds");
        return false;
    }
    return true;
}

// Runs under the channel's lock, taken in pump. A queued contract gets no answer here; that comes
// when it is finished.
void TMvxContractChannel::handle(const std::shared_ptr<TContractConnection>& Aconnection,
                                 const std::string& Apayload) {
    TMessage message = parseMessage(Apayload, dataRoots());
    switch (message.kind) {
    case TMessage::TKind::Exit:
        m_exit = true;
        Aconnection->answer(handledMessage());
        break;
    case TMessage::TKind::Contract:
        if (m_queue.size() >= MAX_QUEUE)
            refuse(*Aconnection, "queue full", std::to_string(MAX_QUEUE) + " contracts wait already");
        else
            m_queue.push_back({std::move(message.contract), Aconnection});
        break;
    case TMessage::TKind::Invalid:
        refuse(*Aconnection, message.reason, message.detail);
        break;
    }
}

// Takes no lock itself: its callers hold m_lock already, and locking it twice would hang.
std::vector<std::string> TMvxContractChannel::dataRoots() const {
    return m_dataRoots.empty() ? std::vector<std::string>{homeFolder()} : m_dataRoots;
}

void TMvxContractChannel::refuse(TContractConnection& Aconnection, const std::string& Areason,
                                 const std::string& Adetail) {
    logMessage(LOG_WARNING,
               "Contract channel: refused (" + Areason + ")" + (Adetail.empty() ? "" : ": " + Adetail));
    Aconnection.answer(refusedMessage(Areason, Adetail));
    // Just marks the connection; serve sees the mark and returns false, and so pump drops it after
    // the answer was tried.
    Aconnection.closing = true;
}

bool TMvxContractChannel::hasPending() const {
    std::lock_guard guard(m_lock);
    return !m_queue.empty();
}

int64_t TMvxContractChannel::takeNext() {
    std::lock_guard guard(m_lock);
    // Where the files lie may have changed while the contract waited: one that no longer
    // passes is answered and never taken, and the next is looked at.
    while (!m_queue.empty()) {
        // Leaves the queue before the check, so an entry that fails is not looked at again.
        TQueued queued = std::move(m_queue.front());
        m_queue.pop_front();
        std::string reason;
        std::string detail;
        if (filesStillAllowed(queued.data, dataRoots(), reason, detail))
            return newRef<TMvxContract>(std::move(queued.data), std::move(queued.connection));
        logMessage(LOG_WARNING, "Contract channel: not taken (" + reason + "): " + detail);
        queued.connection->answer(failedMessage(reason, detail));
    }
    return 0;
}

} // namespace vx::morvex::contracts
