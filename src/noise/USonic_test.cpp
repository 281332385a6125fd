/*
 * Runs the noise module against small XML constants documents built in the tests and, in the last
 * test, against the program's own document. The fixture starts a program in a temporary directory
 * and records its log. A test puts a document into the resources and then asks for scales, limits
 * or tables; that request loads the constants, which later requests in the same test share. A
 * document therefore has to be in place before the first successful request. Failures are checked
 * by the returned null, false or empty value and by counting the warnings in the log.
 */
#include "noise/USonic.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

#include "RecordingProcessLog.h"
#include "SonicTestDocument.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "engine/UApplicationStartup.h"
#include "engine/binding/noise.h"
#include "engine/binding/values.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"

namespace vx {
namespace {

// The sixteen bytes are all different, so a parser that swaps or misplaces bytes in any of the
// text forms yields a different GUID and fails the comparisons.
const TGUID kLimitId = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x01}};

// The program started with a constants document of the test's own in its resources. The
// engine's shutdown at the end of each test frees the shared constants, so every test loads
// its own (the tests would otherwise see their predecessor's).
class TSonicTest : public testing::Test {
protected:
    // The order of these members matters: the program is built from the directory, so the
    // directory comes first, and since members are destroyed in reverse, it also outlives the
    // program and the log scope.
    test::TTempDir dir;
    test::TStartedProgram program{dir};
    test::TApplicationLogScope logScope;

    // The counter is raised before the call, so each document of a test is passed with a number of
    // its own, starting at 1. A test that replaces its document relies on this.
    void useDocument(const std::string& Adocument) { test::useSonicDocument(dir, Adocument, ++m_files); }

    // Limit ids in every accepted form: 38, 36, 34, 32 and 22 characters.
    std::vector<std::string> idForms() const {
        const std::string plain = guidToPlainStr(kLimitId);
        // The order here fixes the label numbers in document(): the 38-character form with braces
        // and hyphens becomes L1 and the 22-character Base64 form becomes L5. The forms in between
        // drop the braces, the hyphens, or both.
        return {guidToStr(kLimitId), guidToStr(kLimitId, false), "{" + plain + "}", plain,
                TMorvexGuid(kLimitId).AsBase64UString()};
    }

    // Builds the document that most scale and limit tests share. It holds six limits: number 0
    // stands for no limit, and numbers 1 to 5 carry the same GUID in five spellings. Changing a
    // value here shifts the expected numbers in several tests.
    std::string document() const {
        std::string limits = R"(<limit label="none" guide="0" day="0" night="0" rgb="#000000" id=""/>)";
        int n = 0;
        for (const std::string& id : idForms()) {
            // By day the limits are 59, 0, 73, 74 and 75 dB, by night 41 to 45 dB. Limit 1 alone
            // refers to a guide, number 7; the others have guide 0, which matches no guide in the
            // document.
            ++n;
            // Limit 1 lies at 59 dB by day; the others outside 45 to 70, one with value 0.
            const std::string day = n == 1 ? "59" : n == 2 ? "0" : std::to_string(70 + n);
            limits += "<limit label=\"L" + std::to_string(n) + "\" guide=\"" + (n == 1 ? "7" : "0") +
                      "\" day=\"" + day + "\" night=\"" + std::to_string(40 + n) +
                      "\" rgb=\"#0A0B0C\" id=\"" + id + "\"/>";
        }
        // The first colour group is awkward on purpose: its edges are out of order, 50 occurs
        // twice with different colours, one edge is negative, and some colours have no pin. The
        // second group is empty but still counts as a group. The XML comments sit where a reader
        // that counts child nodes would take them for rows.
        return R"(<?xml version="1.0" encoding="UTF-8"?><sonic version="1"><!-- a comment is no row -->
<colorGroups><!-- nor here --><group label="first">
  <color edge="40" rgb="#000040" pin="P40"/><color edge="-1" rgb="#111111"/>
  <color edge="60" rgb="#000060"/><color edge="50" rgb="#000050" pin="P50a"/><color edge="50" rgb="#000051" pin="P50b"/>
</group><group label="second"/></colorGroups>
<diffColors><color edge="-3" rgb="#FF0000"/><color edge="0" rgb="#00FF00"/></diffColors>
<violationColors><color edge="0" rgb="#0000FF"/></violationColors>
<limitGuides><guide name="7" label="Guide seven"/></limitGuides>
<limits>)" + limits +
               R"(</limits>
<resolutions><resolution name="11" label="fine"/><resolution name="12" label="coarse"/></resolutions>
</sonic>)";
    }

    int m_files = 0;
};

// Counts exact matches of the whole message text, not substrings, so callers must pass the
// complete message as it is logged.
int32_t countLines(const test::TRecordingProcessLog& Alog, const std::string& Atext) {
    int32_t n = 0;
    for (const auto& line : Alog.lines)
        if (line.second == Atext)
            ++n;
    return n;
}

TEST_F(TSonicTest, ScalesPickTheEntryOfAValue) {
    useDocument(document());
    const auto colors = TSonic::createColors();
    // Of the five colours, the one at -1 becomes the default colour, which leaves 40, 50, 50 and
    // 60 as entries 1 to 4 after sorting. It is an assertion because the item accesses below need
    // these entries.
    ASSERT_EQ(colors->maxind(), 4) << "the -1 edge is no entry";
    EXPECT_EQ(colors->m_defaultColor, 0x111111);
    struct TCase {
        double value;
        int32_t index;
        int32_t color;
        const char* pin;
    };
    // Index 0 means the value lies below the lowest edge and gets the default colour. An edge
    // belongs to its own entry, so 40 gives index 1. With the doubled edge 50 the first in
    // document order wins: 50 and 55 give index 2, and index 3 is not reached. The pin follows a
    // slightly different rule: 39.99 still has the default colour but already the pin of edge 40.
    for (const TCase c :
         {TCase{0, 0, 0x111111, SONIC_DEFAULT_PIN}, TCase{39.99, 0, 0x111111, "P40"},
          TCase{40, 1, 0x000040, "P40"}, TCase{45, 1, 0x000040, "P40"}, TCase{50, 2, 0x000050, "P50a"},
          TCase{55, 2, 0x000050, "P50a"}, TCase{60, 4, 0x000060, SONIC_DEFAULT_PIN},
          TCase{1000, 4, 0x000060, SONIC_DEFAULT_PIN}, TCase{-5, 0, 0x111111, SONIC_DEFAULT_PIN}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colors->getColorIndex(c.value), c.index);
        EXPECT_EQ(colors->getColor(c.value), c.color);
        EXPECT_EQ(colors->getColorPinResID(c.value), c.pin);
    }
    // Items are numbered from 1, in line with the result of getColorIndex, so item 2 is the first
    // of the two entries at 50.
    EXPECT_EQ(colors->getItemData(2)->getName(), resourceText(TEXT_SONIC_LEVEL_NAME, {"50"}));
    EXPECT_EQ(colors->getItemData(2)->getName(), "from 50 dB(A)");
    EXPECT_EQ(colors->getItemData(1)->getDiffName(), "difference from 40 dB");

    const auto diff = TSonic::createDiffColors();
    // The same rule as for the immission colours: the edge -3 supplies the default colour, and the
    // edge 0 remains as the single entry.
    ASSERT_EQ(diff->maxind(), 1);
    EXPECT_EQ(diff->m_defaultColor, 0xFF0000);
    EXPECT_EQ(TSonic::createViolationColors()->getColor(3), 0x0000FF);
    EXPECT_EQ(TSonic::getColorDefinitions(), "first\nsecond");

    const std::string error = "Immission color group index not found in sonic constants.";
    TDBSonicColors none;
    // Groups count from 1 and the document has two, so 0, 3 and -1 lie just outside or below the
    // range. Each failed load logs one error and leaves the object without data.
    for (const int32_t group : {0, 3, -1})
        none.loadDefaults(group);
    EXPECT_FALSE(none.hasData());
    EXPECT_EQ(countLines(logScope.log, error), 3);
}

TEST_F(TSonicTest, LimitsByNumberAndByIdInEveryForm) {
    useDocument(document());
    const std::string warning = "Immission limit not found in sonic constants.";
    TSonicLimitData data;
    EXPECT_FALSE(TSonic::getLimit(0, true, data)) << "the first entry stands for no limit";
    // Limits 0 to 5 exist, so 6 is the first number past the end. Both refusals log the same
    // warning, which is why two lines are expected.
    EXPECT_FALSE(TSonic::getLimit(6, true, data));
    EXPECT_EQ(countLines(logScope.log, warning), 2);
    ASSERT_TRUE(TSonic::getLimit(1, true, data));
    EXPECT_DOUBLE_EQ(data.m_value, 59);
    EXPECT_EQ(data.m_color, 0x0A0B0C);
    // The limit stores the number of its guide, and getGuideName looks up the label under that
    // number in the document's guide list.
    EXPECT_EQ(data.m_name, 7);
    EXPECT_EQ(data.m_info, "L1");
    EXPECT_EQ(data.m_id, kLimitId);
    EXPECT_EQ(data.getGuideName(), "Guide seven");
    EXPECT_EQ(data.getCompleteInfo(), "Guide seven: L1, Grenzwert 59 dB");
    ASSERT_TRUE(TSonic::getLimit(1, false, data));
    EXPECT_DOUBLE_EQ(data.m_value, 41);
    // Every id form parses to the same GUID, so a search by id finds the first of them.
    for (int32_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        // For limits 2 to 5 the text is the bare label although their night values are 42 to 45:
        // without a guide, both the prefix and the value are left out.
        ASSERT_TRUE(TSonic::getLimit(n, false, data));
        EXPECT_EQ(data.m_id, kLimitId);
        EXPECT_EQ(data.getCompleteInfo(),
                  n == 1 ? "Guide seven: L1, Grenzwert 41 dB" : "L" + std::to_string(n));
    }
    // All five limits match this id, so the label shows that the search stops at the first one.
    // The flag for day or night works as it does in the search by number.
    ASSERT_TRUE(TSonic::getLimit(kLimitId, true, data));
    EXPECT_EQ(data.m_info, "L1");
    const TGUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_FALSE(TSonic::getLimit(other, true, data));

    // The argument selects the separator: 4 gives a semicolon, 6 a line feed, and in the call for
    // the resolutions 12 gives a tab, while a character such as the plus sign stands for itself.
    // The entry for no limit is listed too, so a position in the text equals the limit number.
    EXPECT_EQ(TSonic::getLimits(4), "none;Guide seven: L1;L2;L3;L4;L5");
    EXPECT_EQ(TSonic::getLimits(6).substr(0, 6), "none\nG");
    EXPECT_EQ(TSonic::getLimits('+').substr(0, 5), "none+");
    std::unique_ptr<TDBInt> names;
    // The labels come back as text and the matching resolution numbers in a separate array. That
    // array counts from 1, so item 2 holds 12, the number of "coarse".
    EXPECT_EQ(TSonic::getResolutions(names, 12), "fine\tcoarse");
    ASSERT_TRUE(names);
    ASSERT_EQ(names->maxind(), 2);
    EXPECT_EQ(names->getItemData(2), 12);
    EXPECT_EQ(TSonic::getDay(true), "Tag");
    EXPECT_EQ(TSonic::getGuides(), "BImSchV\nRLS90\nRLS19");
}

TEST_F(TSonicTest, LevelValuesJoinTheStepsAndTheLimitsWithoutWarnings) {
    useDocument(document());
    // The steps from 45 to 70 give six values, both ends included. Of the day limits 59, 0, 73, 74
    // and 75 only 59 lies inside the range, and it is sorted in between 55 and 60, which makes
    // seven.
    const auto values = TSonic::createValues(true, 45, 70, 5);
    ASSERT_TRUE(values);
    std::vector<double> got;
    for (int32_t i = 1; i <= values->maxind(); ++i)
        got.push_back(*values->getItemData(i));
    EXPECT_EQ(got, (std::vector<double>{45, 50, 55, 59, 60, 65, 70}));
    EXPECT_EQ(logScope.log.lines.size(), 0u) << "only existing limits are asked for";
    // Night limits 41 to 45: 45 is already there.
    const auto night = TSonic::createValues(false, 40, 50, 5);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->maxind(), 7);
    // An empty range and a step as small as 0.05 are both refused with a null result instead of an
    // array.
    EXPECT_FALSE(TSonic::createValues(true, 70, 70, 5));
    EXPECT_FALSE(TSonic::createValues(true, 45, 70, 0.05));
}

TEST_F(TSonicTest, AMissingOrDamagedDocumentWarnsAndTheNextRequestRetries) {
    const std::string missing = resourceText(TEXT_SONIC_NO_CONSTANTS);
    const std::string damaged = resourceText(TEXT_SONIC_BAD_CONSTANTS);
    // No document has been added yet. Asking twice must warn twice, which shows that a failed load
    // is not remembered as a final answer.
    EXPECT_EQ(TSonic::getSonicConstants(), nullptr);
    EXPECT_EQ(TSonic::getSonicConstants(), nullptr);
    EXPECT_EQ(countLines(logScope.log, missing), 2);
    TSonicLimitData data;
    // The functions built on the constants have to cope with their absence: a limit is not found,
    // a scale exists but holds no data, and a list is empty.
    EXPECT_FALSE(TSonic::getLimit(1, true, data));
    EXPECT_FALSE(TSonic::createColors()->hasData());
    std::unique_ptr<TDBInt> names;
    EXPECT_EQ(TSonic::getResolutions(names, 4), "");
    EXPECT_FALSE(names) << "left unset";

    const std::string good = document();
    // Each case breaks one thing: text cut off in the middle, an unexpected version, a wrong root
    // element, a number with a letter in it, a colour that is not in hexadecimal form, and a
    // number too large for a double. One bad value is enough to reject the whole document.
    const std::string cases[] = {
        good.substr(0, good.size() / 2),
        R"(<?xml version="1.0"?><sonic version="2"/>)",
        R"(<?xml version="1.0"?><other version="1"/>)",
        R"(<?xml version="1.0"?><sonic version="1"><limits><limit day="5x9"/></limits></sonic>)",
        R"(<?xml version="1.0"?><sonic version="1"><diffColors><color edge="1" rgb="red"/></diffColors></sonic>)",
        R"(<?xml version="1.0"?><sonic version="1"><octaves><octave frequency="1e999"/></octaves></sonic>)",
    };
    int32_t warnings = 0;
    for (const std::string& bad : cases) {
        SCOPED_TRACE(bad.substr(0, 80));
        // The resources are cleared first so that the next document is not added beside the
        // previous one.
        getResourceManager()->reset();
        useDocument(bad);
        EXPECT_EQ(TSonic::getSonicConstants(), nullptr);
        // The counter rises by one per case, so a document that is accepted, or one that warns
        // twice, fails at its own case. The trace above shows the start of that document.
        EXPECT_EQ(countLines(logScope.log, damaged), ++warnings);
    }
    getResourceManager()->reset();
    useDocument(good);
    EXPECT_NE(TSonic::getSonicConstants(), nullptr) << "a later request loads the repaired document";
}

TEST_F(TSonicTest, ThreadsShareOneConstantsObject) {
    useDocument(document());
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start and is not resized afterwards, so each
    // thread can write its own element without a lock. The index is captured by value because the
    // loop goes on changing it.
    std::vector<TSonicConstants*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = TSonic::getSonicConstants(); });
    for (std::thread& t : threads)
        t.join();
    // Eight null pointers would also form a set of size 1, so this check is needed besides the
    // comparison below. Both read the results after the joins.
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(std::set<TSonicConstants*>(seen.begin(), seen.end()).size(), 1u);
}

// Rail and tram traffic keep train categories and bridge corrections in tables of one form;
// each kind answers from its own table, and partial sources give their totals and octaves.
TEST_F(TSonicTest, RailAndTramAnswerFromTheirOwnTablesOfOneForm) {
    // Rail and tram entries differ in every value that is compared, so an accessor that reads the
    // other kind's table returns a visibly wrong result.
    useDocument(R"(<?xml version="1.0"?><sonic version="1">
<railCategories><category name="11" label="ICE" axles="40" sources="1 3"><alias name="I"/>
  <source total="90.5" values="1 2 3"/><source total="80" values="4 5 6"/></category></railCategories>
<tramCategories><category name="7" label="Tram" axles="8" sources="2"><source total="70.25" values="7 8 9"/>
  </category><category name="8" label="Bus" axles="4" sources=""/></tramCategories>
<railBridges><bridge label="steel" value="3" reduction="1.5"/></railBridges>
<tramBridges><bridge label="concrete" value="4" reduction="2.5"/><bridge label="wood" value="1" reduction="0"/>
  </tramBridges>
<tramConstructions><construction label="grass"><source values="-1 -2"/></construction></tramConstructions>
<railProtections><protection label="wall" bit="4" sources="1"><source values="-3 -4"/></protection></railProtections>
</sonic>)");
    TSonicConstants* constants = TSonic::getSonicConstants();
    ASSERT_NE(constants, nullptr);
    EXPECT_EQ(constants->GetNumRailCategories(), 1);
    EXPECT_EQ(constants->GetNumTramCategories(), 2);
    EXPECT_EQ(constants->GetRailCategoryNameAt(0), "11");
    EXPECT_EQ(constants->GetTramCategoryNameAt(0), "7");
    EXPECT_EQ(constants->GetRailCategoryLabelAt(0), "ICE");
    EXPECT_EQ(constants->GetTramCategoryLabelAt(1), "Bus");
    EXPECT_EQ(constants->GetRailCategoryNumAxisAt(0), 40);
    EXPECT_EQ(constants->GetTramCategoryNumAxisAt(0), 8);
    EXPECT_EQ(constants->GetRailCategoryAliasAt(0, 0), "I");
    // The attribute "1 3" becomes the list 1, 3. These are source numbers, not positions: the
    // category has two sources, and the second one has number 3.
    const std::unique_ptr<TArray_Int32> railSources = constants->GetPartialSourceIndicesForRailCategory(0);
    const std::unique_ptr<TArray_Int32> tramSources = constants->GetPartialSourceIndicesForTramCategory(0);
    ASSERT_TRUE(railSources && tramSources);
    ASSERT_EQ(railSources->Size(), 2);
    EXPECT_EQ(railSources->GetAt(1), 3);
    ASSERT_EQ(tramSources->Size(), 1);
    EXPECT_EQ(tramSources->GetAt(0), 2);
    // This query takes the source number, so 3 is found and 2 is not, although the category has
    // two sources. The tram category with an empty list has no source at all.
    EXPECT_TRUE(constants->RailCategoryHasPartialSource(0, 3));
    EXPECT_FALSE(constants->RailCategoryHasPartialSource(0, 2));
    EXPECT_TRUE(constants->TramCategoryHasPartialSource(0, 2));
    EXPECT_FALSE(constants->TramCategoryHasPartialSource(1, 2));
    // Here the second argument is the position of the source from 0, unlike the query above:
    // position 1 is the source with total 80. The third argument of the emission difference is the
    // octave, also from 0, so (0, 1, 2) picks 6 from "4 5 6".
    EXPECT_DOUBLE_EQ(constants->GetRailCategoryTotalSoundLevelAt(0, 1), 80);
    EXPECT_DOUBLE_EQ(constants->GetTramCategoryTotalSoundLevelAt(0, 0), 70.25);
    EXPECT_DOUBLE_EQ(constants->GetRailCategoryEmissionDifferenceAt(0, 1, 2), 6);
    EXPECT_DOUBLE_EQ(constants->GetTramCategoryEmissionDifferenceAt(0, 0, 1), 8);
    EXPECT_DOUBLE_EQ(constants->GetTramCategoryEmissionDifferenceAt(0, 1, 0), 0) << "no such source";
    EXPECT_EQ(constants->GetNumRailBridgeCorrections(), 1);
    EXPECT_EQ(constants->GetNumTramBridgeCorrections(), 2);
    EXPECT_EQ(constants->GetRailBridgeCorrectionLabelAt(0), "steel");
    EXPECT_EQ(constants->GetTramBridgeCorrectionLabelAt(1), "wood");
    EXPECT_DOUBLE_EQ(constants->GetRailBridgeCorrectionValueAt(0), 3);
    EXPECT_DOUBLE_EQ(constants->GetTramBridgeCorrectionValueAt(0), 4);
    EXPECT_DOUBLE_EQ(constants->GetRailBridgeCorrectionReductionAt(0), 1.5);
    EXPECT_DOUBLE_EQ(constants->GetTramBridgeCorrectionReductionAt(0), 2.5);
    // The arguments select the construction, then the source, then the octave: octave 1 of "-1 -2"
    // is -2.
    EXPECT_DOUBLE_EQ(constants->GetTramConstructionCorrectionAt(0, 0, 1), -2);
    EXPECT_DOUBLE_EQ(constants->GetRailSonicProtectionAt(0, 0, 0), -3);
}

TEST_F(TSonicTest, TheProgramsDocumentHoldsThePublishedLimitsAndAnswersEveryTable) {
    int32_t error = 0;
    // Loads the resources delivered with the program in place of a test document. A result above 0
    // means success; otherwise the error code is printed with the failure.
    ASSERT_GT(getResourceManager()->addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    TSonicConstants* constants = TSonic::getSonicConstants();
    ASSERT_NE(constants, nullptr);
    // The traffic noise limits of the 16. BImSchV by day and night.
    const double published[][2] = {{57, 47}, {59, 49}, {64, 54}, {69, 59}};
    // The five are the four published limits and the leading entry for no limit. Limit n therefore
    // matches row n - 1 of the table above.
    ASSERT_EQ(constants->GetNumImmissionLimits(), 5);
    for (int32_t n = 1; n <= 4; ++n) {
        TSonicLimitData day, night;
        ASSERT_TRUE(TSonic::getLimit(n, true, day));
        ASSERT_TRUE(TSonic::getLimit(n, false, night));
        EXPECT_DOUBLE_EQ(day.m_value, published[n - 1][0]);
        EXPECT_DOUBLE_EQ(night.m_value, published[n - 1][1]);
        EXPECT_EQ(day.getGuideName(), "16. BImSchV");
        // A building category and a guide together lead back to the limit number, and here
        // category n belongs to limit n. A category without a limit gives -1 rather than 0,
        // because 0 is a valid number.
        EXPECT_EQ(constants->TryGetImmissionLimitForBuildingCategoryAndGuide(n, 1), n);
        EXPECT_EQ(constants->GetImmissionLimitBuildingCategoryNameAt(n, 0), n);
        EXPECT_FALSE(constants->GetImmissionLimitBuildingCategoryLabelAt(n, 0).empty());
        EXPECT_NE(day.m_id, TGUID{});
    }
    EXPECT_EQ(constants->TryGetImmissionLimitForBuildingCategoryAndGuide(9, 1), -1);
    ASSERT_EQ(constants->GetNumOctaves(), 8);
    EXPECT_DOUBLE_EQ(constants->GetOctaveFrequencyAt(4), 1000);
    EXPECT_DOUBLE_EQ(constants->GetAlphaValueISOForOctave(4), 3.7);
    EXPECT_DOUBLE_EQ(constants->GetAlphaTemperatureISO(), 10);
    EXPECT_DOUBLE_EQ(constants->GetRoadHeightRLS90(), 0.5);
    EXPECT_EQ(constants->GetLimitGuideIndexFor(1), 0);
    EXPECT_EQ(constants->GetResolutionStepT(2), 10);
    // The scale of group 1 runs in 5 dB steps.
    const auto colors = TSonic::createColors();
    ASSERT_GT(colors->maxind(), 2);
    for (int32_t i = 2; i <= colors->maxind(); ++i)
        EXPECT_DOUBLE_EQ(colors->getItemData(i)->m_value - colors->getItemData(i - 1)->m_value, 5);
    // The difference scale: white below 1 dB, and every colour of the document an edge of its
    // own but the one that sets it.
    const auto diff = TSonic::createDiffColors();
    ASSERT_EQ(diff->maxind(), 4);
    EXPECT_EQ(diff->m_defaultColor, 0xFFFFFF);
    // The table of the document has one row more than the scale, since the row that sets the
    // default colour is no entry.
    EXPECT_EQ(constants->GetNumDiffColors(), diff->maxind() + 1);
    const std::array<double, 4> edges{1, 3, 5, 10};
    for (int32_t i = 1; i <= diff->maxind(); ++i)
        EXPECT_DOUBLE_EQ(diff->getItemData(i)->m_value, edges[i - 1]);
    // Indices outside a table answer 0, an empty text or nil.
    EXPECT_DOUBLE_EQ(constants->GetOctaveFrequencyAt(8), 0);
    EXPECT_DOUBLE_EQ(constants->GetOctaveFrequencyAt(-1), 0);
    EXPECT_EQ(constants->GetImmissionLimitLabelAt(99), "");
    EXPECT_EQ(constants->GetImmissionColorAt(0, 99), nullptr);
    EXPECT_EQ(constants->GetImmissionColorAt(99, 0), nullptr);
    EXPECT_EQ(constants->GetNumImmissionColorsForColorGroup(5), 0);
    EXPECT_EQ(constants->GetRailConstructionCorrectionsAt(0, 0, 0), nullptr);
    EXPECT_EQ(constants->GetNumRailCategories(), 0);
    EXPECT_FALSE(constants->RailCategoryHasPartialSource(3, 1));
    EXPECT_DOUBLE_EQ(constants->GetTramSpeedfactorAt(1, 2, 3), 0);
    // The document is well-formed for an independent reader too.
    test::runCommand("xmllint --noout " + test::shellQuote(std::string(VX_SOURCE_DIR) + "/data/sonic.xml"));
}

} // namespace
} // namespace vx
