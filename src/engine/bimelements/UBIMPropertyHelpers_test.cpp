/*
 * Checks the BIM property helpers and the location texts against real engine objects. The fixture
 * opens a temporary storage and hooks a recording log into the application, so a test can write
 * attributes through the helpers, read them back through the engine and see which warnings were
 * raised on the way. Tests without the fixture touch only the number table or the assign registry.
 * That registry is global state shared between tests, so those that use it clear it before and
 * after their own entries.
 */
#include "engine/bimelements/UBIMPropertyHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "engine/bimelements/ULocationConversions.h"
#include "engine/binding/values.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

using namespace vx;

namespace {

// The seed goes into two fields of an otherwise fixed GUID, so different seeds within a test give
// different objects and every run gets the same ids.
TGUID guidOf(uint8_t Aseed) {
    return TGUID{0x51E0F00Du, 0x4321, uint16_t(Aseed), {Aseed, 1, 2, 3, 4, 5, 6, 7}};
}

// A temporary storage with the log installed for the test's length.
struct BIMHelpers : ::testing::Test {
    // The storage is obtained from the manager, so the manager must be built first; the
    // declaration order of the members ensures that.
    BIMHelpers() : manager(TBIMStorageManager::Factory::GetTemporary()), storage(manager->GetStorage()) {
        application().processLog = &log;
    }
    // The application holds a plain pointer to the log member, so it is reset here, before the
    // members are destroyed.
    ~BIMHelpers() override { application().processLog = nullptr; }

    // Writes the name directly instead of through bimSetBaseAttributes. No creator or creation
    // date is set, so the next bimSetBaseAttributes call still counts as the first one.
    std::unique_ptr<TBIMObject> object(uint8_t Aseed, const std::string& Aname) {
        auto result = manager->CreateBIMObject(guidOf(Aseed));
        bimAddBaseFamily(*result);
        result->SetUString(TBIM_ATTRIBUTE_BASE_NAME, Aname);
        return result;
    }

    // Declared first and therefore destroyed last, after the storage and the manager.
    test::TRecordingProcessLog log;
    std::unique_ptr<TBIMStorageManager> manager;
    std::unique_ptr<TBIMStorage> storage;
};

} // namespace

TEST(BIMPropertyNumbers, NamesAndNumbersAreInverse) {
    int named = 0;
    // The range runs past both ends of the table, so unknown numbers must give an empty name here
    // instead of failing.
    for (int32_t number = -1; number <= 300; ++number) {
        const std::string name = bimPropertyNameFromNumber(number);
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(bimPropertyNumberFromName(name), number) << name;
    }
    // Pins the size of the table: adding or removing a property number means changing this count
    // as well.
    EXPECT_EQ(named, 87);

    struct TCase {
        const char* name;
        int32_t number;
    } cases[] = {{"BIM_PROPERTY_AREANEG", 17},
                 {"bim_property_areaneg", 0},
                 {"BIM_PROPERTY_4DLENGTH", 50},
                 {"BIM_PROPERTY_IST_MESSAGEDATUM_TO", 125},
                 {"BIM_PROPERTY_UC_CURVATURE3DSUM", 207},
                 {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(bimPropertyNumberFromName(c.name), c.number) << c.name;
    // Numbers without a name: zero, holes inside the table, and 208, just behind the last named
    // number checked above.
    for (int32_t gap : {0, 35, 49, 64, 99, 126, 155, 208})
        EXPECT_EQ(bimPropertyNameFromNumber(gap), "") << gap;
    EXPECT_EQ(bimPropertyValueKind(124), BIM_PROPERTY_KIND_DATE);
    EXPECT_EQ(bimPropertyValueKind(125), BIM_PROPERTY_KIND_DATE);
    EXPECT_EQ(bimPropertyValueKind(123), BIM_PROPERTY_KIND_NUMBER);
    // A number that is not in the table falls back to the plain number kind.
    EXPECT_EQ(bimPropertyValueKind(999), BIM_PROPERTY_KIND_NUMBER);
}

TEST_F(BIMHelpers, BaseAttributesKeepCreatorAndAddEditor) {
    auto element = manager->CreateBIMObject(guidOf(1));
    bimAddBaseFamily(*element);
    EXPECT_TRUE(element->HasFamily(TBIM_FAMILY_BASE));
    bimSetBaseAttributes(*element, "axis 1", "first");
    EXPECT_EQ(element->GetUString(TBIM_ATTRIBUTE_BASE_NAME), "axis 1");
    EXPECT_EQ(element->GetUString(TBIM_ATTRIBUTE_BASE_INFO), "first");
    EXPECT_FALSE(element->GetUString(TBIM_ATTRIBUTE_BASE_CREATOR).empty());
    EXPECT_TRUE(element->HasValue(TBIM_ATTRIBUTE_BASE_CREATEDATE));
    EXPECT_FALSE(element->HasValue(TBIM_ATTRIBUTE_BASE_EDITOR));
    EXPECT_FALSE(element->HasValue(TBIM_ATTRIBUTE_BASE_EDITDATE));
    const TSystemTime created = element->GetDateTime(TBIM_ATTRIBUTE_BASE_CREATEDATE);
    EXPECT_GE(created.year, 2024);

    // A second write edits: the creation stays, the empty information is removed.
    element->SetDateTime(TBIM_ATTRIBUTE_BASE_CREATEDATE, TSystemTime{2001, 2, 0, 3, 4, 5, 6, 0});
    // The creation date was just moved back to 2001, so a second call that wrote it again would
    // show up as the current year.
    bimSetBaseAttributes(*element, "axis 1b", "");
    EXPECT_EQ(element->GetUString(TBIM_ATTRIBUTE_BASE_NAME), "axis 1b");
    EXPECT_FALSE(element->HasValue(TBIM_ATTRIBUTE_BASE_INFO));
    EXPECT_EQ(element->GetDateTime(TBIM_ATTRIBUTE_BASE_CREATEDATE).year, 2001);
    // Both calls run under the same user, so editor and creator must carry the same text.
    EXPECT_EQ(element->GetUString(TBIM_ATTRIBUTE_BASE_EDITOR),
              element->GetUString(TBIM_ATTRIBUTE_BASE_CREATOR));
    EXPECT_EQ(element->GetDateTime(TBIM_ATTRIBUTE_BASE_EDITDATE).year, created.year);
}

// Creation and edit dates are the local calendar day, as the system's own clock tool gives it.
TEST_F(BIMHelpers, CreationAndEditDatesAreToday) {
    // Ends with a newline because the output of the date command does, which lets both be compared
    // as whole strings.
    const auto dayOf = [](const TSystemTime& Atime) {
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u\n", Atime.year, Atime.month, Atime.day);
        return std::string(text);
    };
    const std::string before = test::runCommand("date +%F");
    auto element = object(9, "dated");
    bimSetBaseAttributes(*element, "dated", "");
    bimSetBaseAttributes(*element, "dated", "edited");
    const std::string after = test::runCommand("date +%F");
    for (const auto attribute : {TBIM_ATTRIBUTE_BASE_CREATEDATE, TBIM_ATTRIBUTE_BASE_EDITDATE}) {
        ASSERT_TRUE(element->HasValue(attribute));
        const std::string day = dayOf(element->GetDateTime(attribute));
        // A run across midnight may see either day.
        EXPECT_TRUE(day == before || day == after) << day << " is neither " << before << " nor " << after;
    }
}

TEST_F(BIMHelpers, SourceAttributesUseAssignsAndStampExistingFiles) {
    test::TTempDir dir;
    ASSERT_TRUE(forceDirectories(dir.file("survey")));
    const std::string file = dir.write("survey/points.xyz", "1 2 3\n");
    // Assigns left over from elsewhere could match before DATA, since the first match wins.
    TAssignRegistry::ClearUserAssigns();
    // The folder is registered in upper case to show that case is ignored, and with a closing
    // slash so that the rest, "survey/points.xyz", starts without one.
    TAssignRegistry::SetUserAssign("DATA", upperCaseText(dir.path()) + "/");

    auto element = manager->CreateBIMObject(guidOf(2));
    bimAddSourceFamily(*element);
    bimSetSourceAttributes(*element, file);
    EXPECT_EQ(element->GetLocation(TBIM_ATTRIBUTE_SOURCE_LOCATION), "DATA:survey/points.xyz");
    EXPECT_GE(element->GetDateTime(TBIM_ATTRIBUTE_SOURCE_STAMP).year, 2024);

    // No assign: relative to the current folder; a missing file gets no stamp.
    TAssignRegistry::ClearUserAssigns();
    auto other = manager->CreateBIMObject(guidOf(3));
    bimSetSourceAttributes(*other, getCurrentFolder() + "sub/none.xyz");
    EXPECT_EQ(other->GetLocation(TBIM_ATTRIBUTE_SOURCE_LOCATION), "sub/none.xyz");
    EXPECT_FALSE(other->HasValue(TBIM_ATTRIBUTE_SOURCE_STAMP));
}

TEST(BIMLocations, UserAssignPrefixIgnoresCaseAndTakesTheFirstMatch) {
    TAssignRegistry::ClearUserAssigns();
    TAssignRegistry::SetUserAssign("DATA", "/d/projekte/");
    // Both folders begin the path below. MORE fits more closely and would give "MORE:b.xyz", but
    // DATA comes first in the registry.
    TAssignRegistry::SetUserAssign("MORE", "/D/Projekte/a/");
    std::string path = "/D/Projekte/a/b.xyz";
    EXPECT_TRUE(applyUserAssignPrefix(path));
    // The 12 characters of "/d/projekte/" are cut off and the remainder keeps its own case.
    EXPECT_EQ(path, "DATA:a/b.xyz");
    std::string outside = "/e/b.xyz";
    EXPECT_FALSE(applyUserAssignPrefix(outside));
    EXPECT_EQ(outside, "/e/b.xyz");
    TAssignRegistry::ClearUserAssigns();

    TLocation location("/srv/data/model_bim.db");
    EXPECT_EQ(locationFileNameText(location), "model_bim.db");
    EXPECT_EQ(locationFolderText(location), "/srv/data/");
    EXPECT_EQ(locationResolvedText(location), "/srv/data/model_bim.db");
}

TEST_F(BIMHelpers, ParentAndPathsThroughReferences) {
    auto road = object(10, "road");
    auto axis = object(11, "axis");
    auto orphan = object(12, "orphan");
    bimAddParentFamily(*axis);
    bimSetParent(*axis, road.get());
    // The name itself contains a dot, so a path reaches it only with that part in quotes.
    road->SetUString("lane.width", "3,5 m");
    road->SetFloat64("length", 1234.5);

    auto parent = axis->GetReference(TBIM_ATTRIBUTE_PARENT_PARENT);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetGenericName(), "road");

    auto direct = bimFindPropertyByName(*axis, "name");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->GetUString(), "axis");
    EXPECT_FALSE(bimFindPropertyByName(*axis, "nothing"));

    // The blanks around the parts in the second path are ignored. "PARENT.lane" finds nothing
    // because "lane.width" is one whole name, not a step through "lane".
    struct TCase {
        const char* path;
        const char* text; // nullptr: no property
    } cases[] = {
        {"PARENT.NAME", "road"},     {" parent . \"lane.width\"", "3,5 m"},
        {"Parent.Length", "1234.5"}, {"NAME.whatever", "axis"}, // a plain property ends the walk
        {"PARENT", nullptr}, // the walk goes into the road and finds nothing there
        {"PARENT.lane", nullptr},    {"missing.NAME", nullptr},
    };
    for (const auto& c : cases) {
        auto property = bimResolvePropertyPath(*axis, c.path);
        if (!c.text) {
            EXPECT_FALSE(property) << c.path;
            continue;
        }
        ASSERT_TRUE(property) << c.path;
        EXPECT_EQ(bimPropertyValueText(*property, false), c.text) << c.path;
    }
    // The outer quotes of the compared text are dropped and "M" matches "m".
    EXPECT_TRUE(bimPropertyTextEquals(*axis, "PARENT.\"lane.width\"", "\"3,5 M\""));
    EXPECT_FALSE(bimPropertyTextEquals(*axis, "PARENT.\"lane.width\"", "3,6 m"));
    // A property that does not exist equals no text, not even the empty one.
    EXPECT_FALSE(bimPropertyTextEquals(*axis, "none", ""));
    // Names that are simply not found stay silent; only a broken reference, as below, is logged.
    EXPECT_TRUE(log.lines.empty());

    // A reference whose target is gone is reported.
    bimAddParentFamily(*orphan);
    auto ghost = manager->CreateBIMObject(guidOf(13));
    bimSetParent(*orphan, ghost.get());
    // The parent is set while the target still exists; removing the target afterwards leaves the
    // reference dangling.
    manager->RemoveBIMObject(ghost.get());
    EXPECT_FALSE(bimResolvePropertyPath(*orphan, "parent.name"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, PROCESSLOG_WARNING);
    EXPECT_EQ(log.lines[0].second, resourceText("IDS_bim_reference_missing", {"parent"}));
}

TEST_F(BIMHelpers, ValueTextsByType) {
    auto element = object(20, "culvert");
    // Gets neither a base family nor a name, so a reference to it has no name to show.
    auto unnamed = manager->CreateBIMObject(guidOf(21));
    // Creates the attribute with station format before the value is written. 200 is the float64
    // value type.
    storage->GetAttribute("km", 200, BIM_VALUEFORMAT_STATION);
    element->SetFloat64("km", 1234.5);
    element->SetInt64("count", 42);
    element->SetFloat64("ratio", 0.125);
    element->SetBool("open", true);
    element->SetLocation("file", "DATA:a/b.xyz");
    // The third field is the day of the week, so this is 4 March, 05:06:07; the text drops the
    // seconds.
    element->SetDateTime("due", TSystemTime{2026, 3, 0, 4, 5, 6, 7, 0});
    element->SetReference("target", unnamed.get());
    element->SetFloat32("small", 1.5f);

    // 1234.5 as a station is 1 kilometre plus 234.500 metres. "ratio" asks for a station too but
    // lacks the format, so it stays a plain number. A float32 is not among the types turned into
    // text and gives the fixed placeholder.
    struct TCase {
        const char* name;
        bool station;
        const char* text;
    } cases[] = {
        {"km", true, "1+234.500"},
        {"km", false, "1234.5"},
        {"ratio", true, "0.125"},
        {"count", false, "42"},
        {"open", false, "true"},
        {"file", false, "DATA:a/b.xyz"},
        {"due", false, "2026.03.04 05:06"},
        {"name", false, "culvert"},
        {"target", false, "(undefined reference)"},
        {"small", false, "(undefinied valuetype)"},
    };
    for (const auto& c : cases) {
        auto property = bimFindPropertyByName(*element, c.name);
        ASSERT_TRUE(property) << c.name;
        EXPECT_EQ(bimPropertyValueText(*property, c.station), c.text) << c.name;
    }
}

TEST_F(BIMHelpers, SumOfFloatAttributes) {
    auto element = object(30, "cut");
    // Starts at a value that is no valid result, to show that the sum is set to 0 even when false
    // is returned.
    double value = 99;
    EXPECT_FALSE(bimSumFloat64Attributes(*element, TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUE1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUEPOS1,
                                         TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUENEG1, value));
    EXPECT_EQ(value, 0);
    element->SetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUENEG1, -4.25);
    EXPECT_TRUE(bimSumFloat64Attributes(*element, TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUE1,
                                        TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUEPOS1,
                                        TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUENEG1, value));
    // One present part is enough for true; the two absent ones count as 0.
    EXPECT_EQ(value, -4.25);
    element->SetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUE1, 10);
    element->SetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUEPOS1, 0.5);
    EXPECT_TRUE(bimSumFloat64Attributes(*element, TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUE1,
                                        TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUEPOS1,
                                        TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUENEG1, value));
    // 10 + 0.5 - 4.25: the negative part is stored with its sign and added. These values are exact
    // in binary, so comparing with == is fine.
    EXPECT_EQ(value, 6.25);
}
