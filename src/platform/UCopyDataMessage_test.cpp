/*
 * Feeds messages whole and in pieces, then checks the state, the byte count and the names they
 * give. closed() covers messages ended by the connection, while the other cases call feed()
 * directly to watch the state between pieces. Complete and refused are both expected to outlast
 * further input.
 */
#include "platform/UCopyDataMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

using TState = TCopyDataMessage::TState;
using TNames = std::vector<std::string>;

// The whole message in one piece, ended by the sender closing the connection.
TCopyDataMessage closed(const std::string& Abytes) {
    TCopyDataMessage message;
    // The result can be dropped: finish() judges a message that is still pending and leaves a
    // refused one as it is.
    message.feed(Abytes.data(), Abytes.size());
    message.finish();
    return message;
}

TEST(CopyDataMessage, SplitsAtEveryBar) {
    struct TCase {
        std::string text;
        TNames names;
    } cases[] = {
        {"", {}},
        {"a.obj", {"a.obj"}},
        {"a.obj|b.res", {"a.obj", "b.res"}},
        {"a.obj|", {"a.obj"}},
        {"|a.obj", {"", "a.obj"}},
        {"a||b", {"a", "", "b"}},
        {"/tmp/\xC3\xA4rger.obj|x", {"/tmp/\xC3\xA4rger.obj", "x"}},
    };
    // An empty text is complete yet gives no names, whereas an empty token before a bar counts as
    // a name.
    for (const TCase& c : cases) {
        const TCopyDataMessage message = closed(c.text);
        EXPECT_EQ(message.state(), TState::complete) << c.text;
        EXPECT_EQ(message.names(), c.names) << c.text;
    }
}

// A zero byte ends the message before the connection does; pieces join.
TEST(CopyDataMessage, AZeroByteEndsTheMessage) {
    TCopyDataMessage message;
    EXPECT_EQ(message.feed("a.o", 3), TState::pending);
    EXPECT_TRUE(message.names().empty()) << "nothing before the end";
    // The length is given because the literal holds a zero byte: 8 bytes before it, the zero
    // itself and 5 after it make 14. Without the length the string would stop at the zero.
    const std::string rest("bj|b.obj\0c.obj", 14);
    EXPECT_EQ(message.feed(rest.data(), rest.size()), TState::complete);
    EXPECT_EQ(message.feed("|d", 2), TState::complete);
    EXPECT_EQ(message.size(), 3u + 14u + 2u) << "every byte counts";
    EXPECT_EQ(message.names(), (TNames{"a.obj", "b.obj"}));
}

TEST(CopyDataMessage, RefusesOversizedAndMalformedText) {
    const std::string full(COPYDATA_MESSAGE_LIMIT, 'x');
    EXPECT_EQ(closed(full).state(), TState::complete) << "the limit itself is taken";
    struct TCase {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte over the limit", full + "y"},
        {"over the limit before the zero byte", full + "y" + std::string(1, '\0')},
        {"a broken UTF-8 sequence", "a.obj|\xC3("},
        {"an overlong form of a slash", "\xC0\xAF"},
    };
    // The first two cases fail on size, the others on the UTF-8 check: "(" cannot continue the
    // sequence begun by C3, and a slash may not take two bytes.
    for (const TCase& c : cases) {
        TCopyDataMessage message = closed(c.bytes);
        EXPECT_EQ(message.state(), TState::refused) << c.what;
        EXPECT_TRUE(message.names().empty()) << c.what;
        EXPECT_EQ(message.feed("a", 1), TState::refused) << c.what;
    }
    // Refused while it arrives, before the sender is done.
    TCopyDataMessage growing;
    std::string piece(4096, 'z');
    TState state = TState::pending;
    // Sixteen pieces of 4096 bytes make 65536, exactly the limit, and stay pending; the
    // seventeenth goes over it. The refused piece still counts in size().
    for (int i = 0; i < 17 && state == TState::pending; ++i)
        state = growing.feed(piece.data(), piece.size());
    EXPECT_EQ(state, TState::refused);
    EXPECT_EQ(growing.size(), 17u * 4096u);
}

} // namespace
} // namespace vx
