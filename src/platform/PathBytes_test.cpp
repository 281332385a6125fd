#include "platform/PathBytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/CodePage.h"

namespace vx {
namespace {

using namespace vx::test;

// File names as bytes: valid UTF-8, Latin-1 and code page 1252 names from old shares, broken
// and cut-off sequences, U+FFFD written in the name, and the private-use characters that
// stand for bytes in XML, which must themselves survive.
const std::vector<std::string> BYTE_NAMES = {
    "plain/name.xyz",
    "/srv/Stra\xDF"
    "e/h\xF6hen.xyz", // Latin-1
    "/srv/Stra\xC3\x9F"
    "e/\xF0\x9F\x98\x80", // UTF-8, with a character beyond the BMP
    "\x80\xBF\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xF5\xFE\xFF",
    "a\xE2\x82",
    "\xE2\x82z\xF0\x9F\x98\xEF\xBF\xBD",
    "\xEE\xBE\x80\xEE\xBF\xBF\xEE\xBE",     // U+EF80, U+EFFF, then a cut-off one
    "\xEF\x9F\xBF\xEE\xBD\xBF\xEF\x80\x80", // neighbours of that range: U+F7FF, U+EF7F, U+F000
    "",
};

TEST(PathBytes, FileNamesCrossUtf16AsPythonsSurrogateEscapeAndComeBackWhole) {
    std::string program = "for h in [";
    for (const std::string& name : BYTE_NAMES)
        program += "'" + hex(name) + "',";
    program +=
        "]:\n"
        "    t = bytes.fromhex(h).decode('utf-8', 'surrogateescape')\n"
        "    shown = bytes.fromhex(h).decode('utf-8', 'backslashreplace')\n"
        "    shown = re.sub(r'\\\\x([0-9a-f]{2})', lambda m: '\\\\x' + m.group(1).upper(), shown)\n"
        "    print(t.encode('utf-16-le', 'surrogatepass').hex() or '-', shown.encode().hex() or '-')\n";
    std::istringstream expected(runPython("import re\n" + program));
    for (const std::string& name : BYTE_NAMES) {
        std::string units, shown;
        expected >> units >> shown;
        const std::u16string wide = bytesToUtf16(name);
        const std::string ours(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        EXPECT_EQ(hex(ours), units == "-" ? "" : units) << "name " << hex(name);
        EXPECT_EQ(utf16ToBytes(wide), name) << "name " << hex(name);
        EXPECT_EQ(readableText(name), fromHex(shown == "-" ? "" : shown)) << "name " << hex(name);
        EXPECT_TRUE(isValidUtf8(readableText(name))) << "name " << hex(name);
        // A valid name converts as every text does.
        if (isValidUtf8(name))
            EXPECT_EQ(wide, utf8ToUtf16(name)) << "name " << hex(name);
    }
    // Only the surrogates that escape bytes turn into bytes; others still become U+FFFD.
    EXPECT_EQ(utf16ToBytes(std::u16string{0xDC7F, u'a', 0xDCDF, 0xD800}), "\xEF\xBF\xBD"
                                                                          "a\xDF\xEF\xBF\xBD");
}

TEST(PathBytes, FileNamesInXmlTextAreValidUtf8AndReadBackWhole) {
    for (const std::string& name : BYTE_NAMES) {
        const std::string text = textFromBytes(name);
        EXPECT_TRUE(isValidUtf8(text)) << "name " << hex(name);
        EXPECT_EQ(bytesFromText(text), name) << "name " << hex(name);
        EXPECT_EQ(needsTextEscape(name), text != name) << "name " << hex(name);
    }
    // Each odd byte is one private-use character; valid names, U+FFFD included, stay as they are.
    EXPECT_EQ(textFromBytes("Stra\xDF"
                            "e"),
              "Stra\xEE\xBF\x9F"
              "e");
    EXPECT_EQ(textFromBytes("a\xE2\x82"), "a\xEE\xBF\xA2\xEE\xBE\x82");
    EXPECT_EQ(textFromBytes("Stra\xC3\x9F"
                            "e\xEF\xBF\xBD"),
              "Stra\xC3\x9F"
              "e\xEF\xBF\xBD");
    EXPECT_FALSE(needsTextEscape("Stra\xC3\x9F"
                                 "e\xEF\xBF\xBD"));
    // Such a character in a name is escaped byte by byte, so it does not read back as a byte.
    EXPECT_EQ(textFromBytes("\xEE\xBF\x9F"), "\xEE\xBF\xAE\xEE\xBE\xBF\xEE\xBE\x9F");
    EXPECT_EQ(bytesFromText("Stra\xEE\xBF\x9F"
                            "e"),
              "Stra\xDF"
              "e");
}

} // namespace
} // namespace vx
