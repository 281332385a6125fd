/*
 * Checks random GUIDs by their fixed bits and by their being distinct, and name-based ones against
 * Python. For the latter, one input file feeds a Python script whose whole output must equal the
 * text built here from the same names, so both sides must print in the same order and format.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace vx {

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        TGUID g{};
        ASSERT_TRUE(createGuid(g));
        EXPECT_EQ(g.D3 >> 12, 4) << "version nibble";
        EXPECT_EQ(g.D4[0] & 0xC0, 0x80) << "variant bits";
        EXPECT_FALSE(g == GUID_NULL);
        // TGUID has no ordering, so its 16 raw bytes serve as the set's key.
        seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof(g)));
    }
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace vx

namespace vx {
namespace {

std::string guidText(const TGUID& Aguid) {
    // The text takes 36 characters (32 digits and 4 hyphens) plus the terminating zero.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", Aguid.D1, Aguid.D2,
                  Aguid.D3, Aguid.D4[0], Aguid.D4[1], Aguid.D4[2], Aguid.D4[3], Aguid.D4[4], Aguid.D4[5],
                  Aguid.D4[6], Aguid.D4[7]);
    return text;
}

} // namespace

// Python's uuid module is the referee: names across the SHA-1 block borders (55, 56 and 64
// bytes), an empty one and UTF-8 text, in the URL and DNS name spaces.
TEST(Guid, NameGuidsEqualPythonsUuid5) {
    const TGUID url{0x6ba7b811, 0x9dad, 0x11d1, {0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
    const TGUID dns{0x6ba7b810, 0x9dad, 0x11d1, {0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
    // The name space's 16 bytes are hashed too, so 39, 40 and 48 characters make 55, 56 and 64
    // bytes. A name must not contain a line break, as the input file holds one per line.
    const std::vector<std::string> names{"",
                                         "a",
                                         std::string(39, 'x'),
                                         std::string(40, 'y'),
                                         std::string(48, 'z'),
                                         "Geb\xC3\xA4ude 2|hausliste.pol|1",
                                         std::string(200, 'q')};
    // The slice [:-1] drops the empty piece after the last line break; the empty name survives as
    // the first line.
    std::string program =
        "import sys, uuid\n"
        "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
        "    print(uuid.uuid5(uuid.NAMESPACE_URL, line), uuid.uuid5(uuid.NAMESPACE_DNS, line))\n";
    test::TTempDir dir;
    std::string lines;
    for (const std::string& name : names)
        lines += name + "\n";
    const std::string input = dir.write("names.txt", lines);
    std::string expected;
    for (const std::string& name : names)
        expected += guidText(createNameGuid(url, name)) + " " + guidText(createNameGuid(dns, name)) + "\n";
    EXPECT_EQ(test::runPython(program, {input}), expected);
    EXPECT_EQ(createNameGuid(url, "a"), createNameGuid(url, "a"));
    EXPECT_FALSE(createNameGuid(url, "a") == createNameGuid(dns, "a"));
}

} // namespace vx
