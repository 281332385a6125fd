/*
 * Checks the RAL colour table at three levels: parsing of literal text, lookup after direct
 * insertion, and the packed resource as reached by the process-wide table and by colour
 * definitions. The first two build private tables and need no resources. The tests on RALResource
 * share the one table of the process, so its set-up has to register the resource file before
 * getRALColors is first called.
 */
#include "scene/objects/types/UUtilsRALColors.h"

#include <gtest/gtest.h>

#include <sstream>

#include "OglRegistriesTest.h"
#include "core/UDataStream.h"
#include "core/UoglColor.h"

namespace vx {
namespace {

// Runs the parser on literal text, bypassing the resource manager. The stream lives only within
// this call, so Atext outlasts it.
std::unique_ptr<TUtilsRALColors> tableOf(const std::string& Atext) {
    auto table = std::make_unique<TUtilsRALColors>();
    TDataStreamHeap stream(Atext.data(), static_cast<int64_t>(Atext.size()), 0);
    table->loadFromStream(stream);
    return table;
}

TEST(TUtilsRALColors, LinesOfTheResourceText) {
    struct Entry {
        int32_t code;
        int32_t color;
        const char* name;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Entry> entries;
    };
    const std::vector<Case> cases = {
        {"tabs, hexadecimal and decimal",
         "1000\t$BEBD7F\tGreen beige\n9010\t16777215\tPure white\n",
         {{1000, 0xBEBD7F, "Green beige"}, {9010, 0xFFFFFF, "Pure white"}}},
        {"blanks before tokens, any separator", "  1001\t $C2B078;Beige\n", {{1001, 0xC2B078, "Beige"}}},
        // Exactly one character separates the code from the colour: a second one that is no
        // blank or tab ends the colour token before it starts, and the rest is the name.
        {"two separators", "8\t;$10\tname\n", {{8, 0, "$10\tname"}}},
        {"no line feed at the end", "3020\t$CC0605\tTraffic red", {{3020, 0xCC0605, "Traffic red"}}},
        {"runs of line feeds and CR LF lines", "1\t$1\tA\r\n\n\n2\t$2\tB\r\n", {{1, 1, "A"}, {2, 2, "B"}}},
        {"the first of two equal codes stays",
         "5\t$10\tfirst\n5\t$20\tsecond\n4\t$30\tfour\n",
         {{4, 0x30, "four"}, {5, 0x10, "first"}}},
        // Lower-case digits are no part of a token: "$c0" stops after "$", which reads as 0,
        // and the separator skipped is "c"; what is left of the line becomes the name.
        {"lower-case hexadecimal", "7\t$c0\tx\n", {{7, 0, "0\tx"}}},
        {"empty text", "", {}},
    };
    for (const Case& test : cases) {
        const std::unique_ptr<TUtilsRALColors> owner = tableOf(test.text);
        const TUtilsRALColors& table = *owner;
        // The count is asserted, not just expected, because the loop below reads as many items as
        // the case lists and must not ask for one the table lacks.
        ASSERT_EQ(table.maxind(), static_cast<int32_t>(test.entries.size())) << test.what;
        for (size_t i = 0; i < test.entries.size(); ++i) {
            // Table items count from 1 while the vector counts from 0, hence the added 1. Reading
            // by position also proves the sort order: codes given as 5, 5, 4 must come back as 4,
            // 5.
            const auto* data =
                static_cast<const TUtilsRALColorsData*>(table.getItem(static_cast<int32_t>(i) + 1));
            EXPECT_EQ(data->code, test.entries[i].code) << test.what;
            EXPECT_EQ(data->color, test.entries[i].color) << test.what;
            EXPECT_STREQ(data->name, test.entries[i].name) << test.what;
        }
    }
}

TEST(TUtilsRALColors, GetColorLeavesTheColourAloneWhenMissing) {
    TUtilsRALColors table;
    table.addColor(6018, 0x57A639, "Yellow green");
    // Same number, other colour and name: the insertion is refused, so the checks below must still
    // find the first entry's values.
    table.addColor(6018, 0x123456, "again");
    // No colour in this table equals -1, so a write by the failed lookup would show.
    int32_t color = -1;
    EXPECT_FALSE(table.getColor(6017, color));
    EXPECT_EQ(color, -1);
    EXPECT_TRUE(table.getColor(6018, color));
    EXPECT_EQ(color, 0x57A639);
    EXPECT_STREQ(table.getItemData(1)->name, "Yellow green");
}

class RALResource : public test::OglRegistriesTest {
protected:
    void SetUp() override {
        // The resource file is added before each test body because the shared table loads once per
        // process; a first lookup without the file would leave it empty for the later tests too.
        test::OglRegistriesTest::SetUp();
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    }
};

// The table packed into the program's resources holds every line of the data file, as
// Python reads them from the source.
TEST_F(RALResource, PackedTableHoldsTheDataFile) {
    // The script prints number and colour in decimal so that the stream extraction below can read
    // them. A line of 1000, $BEBD7F and a name, parted by tabs, becomes "1000 12500351"; the slice
    // drops the "$".
    const std::string listing = test::runPython("import sys\n"
                                                "for line in open(sys.argv[1], encoding='utf-8'):\n"
                                                "    code, colour, name = line.rstrip('\\n').split('\\t')\n"
                                                "    print(int(code), int(colour[1:], 16))\n",
                                                {std::string(VX_SOURCE_DIR) + "/data/ralcolors.txt"});
    TUtilsRALColors& table = TUtilsRALColors::getRALColors();
    std::istringstream lines(listing);
    int32_t code = 0;
    int32_t expected = 0;
    int32_t count = 0;
    while (lines >> code >> expected) {
        int32_t color = -1;
        EXPECT_TRUE(table.getColor(code, color)) << code;
        EXPECT_EQ(color, expected) << code;
        ++count;
    }
    // Without a lower bound the test would pass on an empty listing, as the loop would then check
    // nothing.
    EXPECT_GT(count, 200);
    // Equal counts rule out extra entries in the table, and also a number repeated in the data
    // file, which would be counted twice here but stored once.
    EXPECT_EQ(table.maxind(), count);
    EXPECT_EQ(&TUtilsRALColors::getRALColors(), &table) << "one table per process";
}

TEST_F(RALResource, ColourDefinitionsUseTheTable) {
    ToglColor color{0.5f, 0.5f, 0.5f, 0.5f};
    color.inits("RAL 1000", 1, false);
    EXPECT_EQ(color.geti(false), 0xBEBD7F);
    EXPECT_EQ(color.a, 1.0f);
    // The flag given to inits and geti is the same in each pair, so the integer must come back
    // unchanged whichever byte order the flag selects.
    color.inits("RAL 1000", 1, true);
    EXPECT_EQ(color.geti(true), 0xBEBD7F);
    // The log must be empty at this point so that the single entry counted further down can be put
    // down to RAL 9999.
    EXPECT_TRUE(log.lines.empty()) << (log.lines.empty() ? "" : log.lines[0].second);

    // The unknown number is given with alpha 0.5 while the colour holds 1, so comparing with this
    // copy also shows that the new alpha is not applied.
    const ToglColor before = color;
    color.inits("RAL 9999", 0.5, false);
    EXPECT_TRUE(color.isColorRGBA(before, 1e-9));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, PROCESSLOG_WARNING);
    EXPECT_NE(log.lines[0].second.find("9999"), std::string::npos);
}

} // namespace
} // namespace vx
