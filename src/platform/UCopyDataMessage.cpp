/*
 * Gathers pieces of text until a zero byte or finish() ends the message, when check() settles it
 * as complete or refused. Both states are final: later pieces only raise the byte count. A refusal
 * also drops the text.
 */
#include "platform/UCopyDataMessage.h"

#include <cstring>

#include "platform/CodePage.h"

namespace vx {

TCopyDataMessage::TState TCopyDataMessage::feed(const char* Adata, std::size_t Asize) {
    m_size += Asize;
    if (m_state != TState::pending)
        return m_state;
    const void* end = std::memchr(Adata, 0, Asize);
    const std::size_t take = end != nullptr ? static_cast<const char*>(end) - Adata : Asize;
    // Tested before appending, so m_text never grows past the limit.
    if (m_text.size() + take > COPYDATA_MESSAGE_LIMIT) {
        m_text.clear();
        return m_state = TState::refused;
    }
    m_text.append(Adata, take);
    return end != nullptr ? check() : m_state;
}

TCopyDataMessage::TState TCopyDataMessage::finish() {
    return m_state == TState::pending ? check() : m_state;
}

TCopyDataMessage::TState TCopyDataMessage::check() {
    // Checked only at the end, because a piece may stop in the middle of a character.
    if (isValidUtf8(m_text))
        return m_state = TState::complete;
    m_text.clear();
    return m_state = TState::refused;
}

std::vector<std::string> TCopyDataMessage::names() const {
    std::vector<std::string> names;
    if (m_state != TState::complete)
        return names;
    // As a list is cut token by token: a trailing "|" gives no further name.
    std::size_t from = 0;
    while (from < m_text.size()) {
        const std::size_t bar = m_text.find('|', from);
        const std::size_t to = bar == std::string::npos ? m_text.size() : bar;
        names.push_back(m_text.substr(from, to - from));
        // For "a||b" from goes 0, 2, 3, giving "a", "" and "b".
        from = to + 1;
    }
    return names;
}

} // namespace vx
