#pragma once

// The message by which another process hands a window a list of file names, the stand-in of
// a copy-data window message: UTF-8 text, the names separated by "|", ended by a zero byte
// or by the sender closing its connection. It arrives in pieces; this collects them.

#include <cstddef>
#include <string>
#include <vector>

namespace vx {

// The largest message taken, in bytes: room for some hundreds of long paths.
inline constexpr std::size_t COPYDATA_MESSAGE_LIMIT = 64 * 1024;

class TCopyDataMessage {
public:
    enum class TState { pending, complete, refused };

    // Takes the next bytes. A zero byte ends the message (anything after it is ignored);
    // more than COPYDATA_MESSAGE_LIMIT bytes before it, or text that is no UTF-8, refuses it.
    TState feed(const char* Adata, std::size_t Asize);
    // The sender closed the connection: what came so far is the message.
    TState finish();
    TState state() const { return m_state; }
    // All bytes taken so far, also those after the end of the message.
    std::size_t size() const { return m_size; }
    // The names of a complete message in order, each token between two "|" (empty ones
    // included); none for an empty, pending or refused message.
    std::vector<std::string> names() const;

private:
    TState check();

    std::string m_text;
    std::size_t m_size = 0;
    TState m_state = TState::pending;
};

} // namespace vx
