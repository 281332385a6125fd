#include "project/UvxPMConsoleStatus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace vx;

namespace {

// What the status line writes for a sequence of texts, up to its destruction.
std::string written(bool Aterminal, const std::vector<std::string>& Atexts) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        TvxPMConsoleStatus status(out, Aterminal);
        for (const std::string& text : Atexts)
            status.frmStatusMessage(text, 2);
    }
    std::fclose(out);
    std::string result(buffer, size);
    std::free(buffer);
    return result;
}

TEST(ConsoleStatus, TerminalRewritesOneLinePipesGetALinePerNewText) {
    const std::vector<std::string> texts = {
        "Loading", "Terrain (stage 2: 50 %)", "Terrain (stage 2: 50 %)", "Terrain (stage 2: 100 %)", "",
        "Done"};
    struct TCase {
        bool terminal;
        std::string expected;
    } cases[] = {
        {true, "\r\x1b[KLoading\r\x1b[KTerrain (stage 2: 50 %)\r\x1b[KTerrain (stage 2: 100 %)\r\x1b[K"
               "\r\x1b[KDone\n"},
        {false, "Loading\nTerrain (stage 2: 50 %)\nTerrain (stage 2: 100 %)\nDone\n"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(written(c.terminal, texts), c.expected) << c.terminal;
    // A line cleared last is not ended again.
    EXPECT_EQ(written(true, {"Loading", ""}), "\r\x1b[KLoading\r\x1b[K");
    // A file name that is no UTF-8 shows its odd bytes readably, on a terminal and in a pipe.
    EXPECT_EQ(written(true, {"Loading /srv/Stra\xDF"
                             "e/h\xC3\xB6hen.xyz"}),
              "\r\x1b[KLoading /srv/Stra\\xDFe/h\xC3\xB6hen.xyz\n");
    EXPECT_EQ(written(false, {"cut\xE2\x82"}), "cut\\xE2\\x82\n");
}

TEST(ConsoleStatus, RoutedTextsReachTheConsoleWhateverTheirEntry) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        TvxPMConsoleStatus status(out, false);
        TApplicationStatusbar::setForm(&status);
        TApplicationStatusbar::status("first", 0);
        TApplicationStatusbar::status("second", 2);
        TApplicationStatusbar::setForm(nullptr);
        TApplicationStatusbar::status("dropped", 2);
    }
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, size), "first\nsecond\n");
    std::free(buffer);
}

} // namespace
