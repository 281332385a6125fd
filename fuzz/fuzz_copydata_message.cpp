// Reads arbitrary bytes as a message of file names that another process sends to the object
// viewer, arriving in three pieces (the first byte decides where the bytes are cut). A message
// is complete and its names join back to its text up to the first zero byte, or it is refused
// because it is too long or no UTF-8.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/CodePage.h"
#include "platform/UCopyDataMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    using TState = vx::TCopyDataMessage::TState;
    const char* bytes = reinterpret_cast<const char*>(Adata);
    const size_t first = Asize == 0 ? 0 : Adata[0] % (Asize + 1);
    const size_t second = first + (Asize - first) / 2;
    vx::TCopyDataMessage message;
    message.feed(bytes, first);
    message.feed(bytes + first, second - first);
    message.feed(bytes + second, Asize - second);
    const TState state = message.finish();
    const void* zero = std::memchr(bytes, 0, Asize);
    const std::string text(bytes, zero != nullptr ? static_cast<const char*>(zero) - bytes : Asize);
    if (state == TState::pending || message.size() != Asize)
        std::abort();
    const bool acceptable = text.size() <= vx::COPYDATA_MESSAGE_LIMIT && vx::isValidUtf8(text);
    if ((state == TState::complete) != acceptable)
        std::abort();
    if (state == TState::refused) {
        if (!message.names().empty())
            std::abort();
        return 0;
    }
    std::string joined;
    for (const std::string& name : message.names()) {
        if (name.find('|') != std::string::npos)
            std::abort();
        joined += name + "|";
    }
    // A trailing bar names nothing, so the names join back to the text with or without it.
    if (joined != text + "|" && joined != text && !(joined.empty() && text.empty()))
        std::abort();
    return 0;
}
