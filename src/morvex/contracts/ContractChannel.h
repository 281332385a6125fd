#pragma once

// The program's end of the contract channel: one socket per client type in the user's
// runtime folder, its connections, the contracts they sent and are waiting to be taken, and
// the answers going back. Everything here runs without waiting: a pump moves what can move
// now and returns.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/contracts/ContractWire.h"
#include "morvex/generic/GenericObject.h"
#include "platform/ULocalSocket.h"

namespace vx::morvex::contracts {

inline constexpr size_t MAX_CONNECTIONS = 8;
inline constexpr size_t MAX_QUEUE = 16;
// Answers a sender has not read yet; a sender that lets more pile up is dropped.
inline constexpr size_t MAX_UNSENT = 1u << 20;
// A frame must arrive whole within this time of its first byte.
inline constexpr std::chrono::seconds FRAME_SECONDS{10};

// The clock the frame time limit is measured with; tests put their own in place (an empty
// function restores the steady clock).
using TContractClock = std::function<std::chrono::steady_clock::time_point()>;
void setContractClock(TContractClock Aclock);

// One sender's connection. Answers may come from any thread; the connection guards itself.
class TContractConnection {
public:
    explicit TContractConnection(int Afd) : m_fd(Afd) {}
    ~TContractConnection();
    TContractConnection(const TContractConnection&) = delete;
    TContractConnection& operator=(const TContractConnection&) = delete;

    // Queues one answer and sends what the peer takes now.
    void answer(const std::string& Apayload);
    // Sends what waits; false once the connection is gone.
    bool flush();
    // Reads what the peer sent, as receiveSome does.
    std::ptrdiff_t receive(char* Abuffer, size_t Asize);
    void drop();
    bool alive() const;

    TFrameReader reader;
    std::chrono::steady_clock::time_point frameStart{};
    // After "refused" the connection closes once the answer is out.
    bool closing = false;

private:
    mutable std::mutex m_lock;
    int m_fd;
    std::string m_unsent;
    bool flushLocked();
};

// A contract taken from the channel: its data and the connection its answers go to.
class TMvxContract : public TMvxGenericObject {
public:
    TMvxContract();
    TMvxContract(TContractData Adata, std::shared_ptr<TContractConnection> Aconnection);
    // A contract given up without a final answer is reported as failed.
    ~TMvxContract() override;

    const TContractData& data() const { return m_data; }
    void progress(int32_t Amin, int32_t Amax, int32_t Acurrent);
    // The final answer: handled, or failed with a reason. Only the first one is sent.
    void finish(const std::string& Apayload);

private:
    TContractData m_data;
    std::shared_ptr<TContractConnection> m_connection;
    std::atomic<bool> m_finished{false};
};

class TMvxContractChannel : public TMvxGenericObject {
public:
    TMvxContractChannel();
    ~TMvxContractChannel() override;

    void setClientType(std::string Atype) { m_clientType = std::move(Atype); }
    void addDataRoot(const std::string& Afolder);
    bool open();
    void close();
    void pump();
    bool exitRequested() const { return m_exit.load(); }
    bool hasPending() const;
    // The next contract, as a new reference, or 0.
    int64_t takeNext();
    // The socket's path while open.
    std::string path() const;

private:
    struct TQueued {
        TContractData data;
        std::shared_ptr<TContractConnection> connection;
    };
    mutable std::mutex m_lock;
    std::string m_clientType;
    std::vector<std::string> m_dataRoots;
    TLocalSocketServer m_server;
    std::vector<std::shared_ptr<TContractConnection>> m_connections;
    std::deque<TQueued> m_queue;
    std::atomic<bool> m_exit{false};

    // The folders a contract's files may lie under.
    std::vector<std::string> dataRoots() const;
    void acceptAll();
    // Reads what a connection sent; false when it is to be dropped.
    bool serve(const std::shared_ptr<TContractConnection>& Aconnection);
    void handle(const std::shared_ptr<TContractConnection>& Aconnection, const std::string& Apayload);
    void refuse(TContractConnection& Aconnection, const std::string& Areason, const std::string& Adetail);
};

} // namespace vx::morvex::contracts
