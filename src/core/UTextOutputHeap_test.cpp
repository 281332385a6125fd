#include "core/UTextOutputHeap.h"

#include <gtest/gtest.h>

#include <string>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"

namespace vx {
namespace {

std::string contentOf(TDataStreamHeap& Astream) {
    const auto* data = reinterpret_cast<const char*>(Astream.stream());
    return data ? std::string(data, static_cast<size_t>(Astream.getSize())) : std::string();
}

// The mark goes into the output's own stream before any text, and the collected bytes
// reach another output unchanged, in the collecting output's decoding.
TEST(TTextOutputHeap, CollectsTextInItsDecodingForAnotherOutput) {
    TTextOutputHeap utf8(DECODING_UTF8, true);
    utf8.write("f 1/1 2/2 ");
    utf8.write(3.25);
    utf8.writeln();
    EXPECT_EQ(contentOf(utf8.heap()), "\xEF\xBB\xBF"
                                      "f 1/1 2/2 3.25\r\n");

    TTextOutputHeap latin(DECODING_CODEPAGE, true);
    latin.write("\xC3\xA4", 1252); // a-umlaut in UTF-8
    EXPECT_EQ(contentOf(latin.heap()), "\xE4");

    TDataStreamHeap target;
    TTextOutput output(&target, DECODING_UTF8, false);
    output.write("head;");
    output.write(latin.heap());
    EXPECT_EQ(contentOf(target), "head;\xE4");
    EXPECT_EQ(latin.heap().error(), 0);
}

} // namespace
} // namespace vx
