#include "resources/UResourcePacker.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "TestSupport.h"

using vx::TResourcePacker;
using vx::test::fromHex;
using vx::test::hex;

namespace {

std::vector<uint8_t> bytes(const std::string& Atext) {
    return {Atext.begin(), Atext.end()};
}

std::string text(const std::vector<uint8_t>& Abytes) {
    return {Abytes.begin(), Abytes.end()};
}

} // namespace

// The byte sequences the format fixes: other tools read these blocks.
TEST(ResourcePacker, PacksTheFixedExamples) {
    struct TCase {
        std::string input;
        std::string packedHex;
    };
    const TCase cases[] = {
        {std::string(20, 'A'), "40008000000441"},
        {"abcabcabcabc", "4000106162630036"},
        {std::string(5000, 'x'), "4000c0000fef78000379"
                                 "78"},
        {"abcdefg", "80" + hex("abcdefg")},
        {"", "80"},
        {"aaaaaa", "80616161616161"},
        {"q", "8071"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        const std::vector<uint8_t> packed = TResourcePacker::pack(bytes(c.input));
        EXPECT_EQ(hex(text(packed)), c.packedHex);
        std::vector<uint8_t> back;
        EXPECT_TRUE(TResourcePacker::unpack(packed, static_cast<int32_t>(c.input.size()), back));
        EXPECT_EQ(text(back), c.input);
    }
}

// Inputs of every kind come back exactly: text, runs at the limits, random bytes (stored),
// long repetitive data with copies at the largest distance, and sizes around the group
// boundaries of the control words.
TEST(ResourcePacker, RoundTripsManyInputs) {
    std::mt19937 rng(7);
    std::vector<std::string> inputs;
    std::string random(70000, '\0');
    for (char& ch : random)
        ch = static_cast<char>(rng());
    inputs.push_back(random);
    std::string words;
    for (int i = 0; i < 20000; ++i)
        words += "word" + std::to_string(rng() % 300) + (i % 7 == 0 ? "\n" : " ");
    inputs.push_back(words);
    inputs.push_back(std::string(4095, 'r') + std::string(4096, 's') + std::string(15, 't') +
                     std::string(16, 'u'));
    std::string farCopies(4095, '\0');
    for (char& ch : farCopies)
        ch = static_cast<char>(rng());
    inputs.push_back(farCopies + farCopies.substr(0, 100) + farCopies);
    for (int n = 1; n < 80; ++n) {
        std::string mixed;
        for (int i = 0; i < n; ++i)
            mixed += static_cast<char>("abcab"[rng() % 5]);
        inputs.push_back(mixed);
    }
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size());
        const std::vector<uint8_t> packed = TResourcePacker::pack(bytes(input));
        EXPECT_LE(packed.size(), input.size() + 1);
        std::vector<uint8_t> back;
        ASSERT_TRUE(TResourcePacker::unpack(packed, static_cast<int32_t>(input.size()), back));
        EXPECT_EQ(back, bytes(input));
    }
    EXPECT_LT(TResourcePacker::pack(bytes(words)).size(), words.size() / 2);
}

// Damaged blocks never write outside the destination, and the result tells that the block
// did not describe the expected size.
TEST(ResourcePacker, DamagedBlocksStayInsideTheirBuffers) {
    const std::string source = std::string(300, 'z') + "abcabcabcabcabc" + std::string(40, 'k');
    const std::vector<uint8_t> packed = TResourcePacker::pack(bytes(source));
    ASSERT_EQ(packed[0], vx::PACK_FORM_PACKED);
    const auto size = static_cast<int32_t>(source.size());
    std::vector<uint8_t> back;

    // Every truncation of the block.
    for (size_t cut = 0; cut < packed.size(); ++cut)
        EXPECT_FALSE(TResourcePacker::unpack({packed.data(), cut}, size, back)) << cut;
    // A destination that is too small or too large for the block.
    EXPECT_FALSE(TResourcePacker::unpack(packed, size - 1, back));
    EXPECT_FALSE(TResourcePacker::unpack(packed, size + 1, back));
    // A copy reaching before the start of the output.
    EXPECT_FALSE(TResourcePacker::unpack(bytes(fromHex("40008000ff")), 10, back));
    // A run longer than the destination is skipped whole.
    TResourcePacker packer;
    uint8_t small[8] = {};
    const std::string run = fromHex("40008000000441");
    EXPECT_EQ(packer.packUnLzrw(reinterpret_cast<const uint8_t*>(run.data()), small, 7, 8), 20);
    EXPECT_EQ(hex(std::string(small, small + 8)), "0000000000000000");
    // The stored form copies no more than the destination holds.
    const std::string stored = fromHex("80616263646566");
    EXPECT_EQ(packer.packUnLzrw(reinterpret_cast<const uint8_t*>(stored.data()), small, 7, 3), 6);
    EXPECT_EQ(hex(std::string(small, small + 4)), "61626300");
}
