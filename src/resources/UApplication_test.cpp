/*
 * Checks the application helpers, from error and unit texts to folders, user name and start
 * arguments. The fixture swaps the process-wide settings store and application values for its own
 * before a test and puts them back afterwards. Its text table answers with the asked id in angle
 * brackets, so an expected text such as "<IDS_err_21>" shows which entry was used, with an
 * argument after a colon.
 */
#include "resources/UApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "RecordingTexts.h"
#include "TestSupport.h"
#include "core/UVersion.h"
#include "platform/SpecialFolders.h"
#include "platform/USettingsStore.h"
#include "resources/UStringResource.h"

using namespace vx;
using vx::test::TRecordingTexts;

namespace {

// Every test gets its own settings file, its own text table and its own work folder.
class Application : public ::testing::Test {
protected:
    // The old store and values are saved as they are replaced, and the text table is set last
    // because the fresh values would overwrite it.
    void SetUp() override {
        m_previousStore = setSettingsStore(&m_store);
        m_saved = application();
        application() = TApplicationValues{};
        application().stringResource = &texts;
    }
    void TearDown() override {
        // The process must leave the test's folder before the fixture's members, dir among them,
        // are destroyed.
        std::filesystem::current_path(m_savedCwd);
        application() = m_saved;
        setSettingsStore(m_previousStore);
    }

    vx::test::TTempDir dir;
    TRecordingTexts texts;
    TSettingsStore m_store{dir.path() + "/config"};

private:
    TSettingsStore* m_previousStore = nullptr;
    TApplicationValues m_saved;
    // Taken when the fixture is built, before a test can change the folder.
    std::filesystem::path m_savedCwd = std::filesystem::current_path();
};

} // namespace

TEST_F(Application, ErrorTextsAskTheTableOnlyForKnownCodes) {
    EXPECT_EQ(getErrorText(21), "<IDS_err_21>");
    EXPECT_EQ(getErrorText(131), "<IDS_err_131>");
    EXPECT_EQ(getErrorText(99), "Error: 99");
    EXPECT_EQ(getErrorText(-3), "Error: -3");
    EXPECT_EQ(texts.asked, (std::vector<std::string>{"IDS_err_21", "IDS_err_131"}));
}

TEST_F(Application, UnitsConvertAndFormat) {
    struct TCase {
        double value;
        int32_t type;
        double expected;
    };
    // Types 3 and 20 take the reciprocal, 4 giving 0.25, but a value of 0 or very close to it
    // gives 0 instead of a huge number. Types 16 and 17 turn radians into degrees and gons, type
    // 12 divides by 60 and type 1 multiplies by 100. Types 99 and -1 leave the value as it is.
    for (const TCase& c : {TCase{0.5, 3, 2}, TCase{0, 20, 0}, TCase{1e-9, 3, 0}, TCase{4, 20, 0.25},
                           TCase{std::numbers::pi, 16, 180}, TCase{std::numbers::pi, 17, 200},
                           TCase{120, 12, 2}, TCase{2.5, 1, 250}, TCase{7, 99, 7}, TCase{7, -1, 7}}) {
        EXPECT_NEAR(convertUnitValue(c.value, c.type), c.expected, 1e-12) << c.type << " " << c.value;
    }
    EXPECT_EQ(getValueText(0.25, 5), "250 <197591275>");
    EXPECT_EQ(getValueText(0.123456, 10), "123.456 <197591280>");
    // Here the number goes into the text as its argument, already converted: 1 / 0.5 is 2.
    EXPECT_EQ(getValueText(0.5, 3), "<197591274:2>");
    EXPECT_EQ(getValueText(1.5, 0), "1.5 ");
    EXPECT_EQ(getUnitText(20), getUnitText(6));
    EXPECT_EQ(getUnitText(2), "");
}

TEST_F(Application, ShortcutsCarryModifiersAndNameTheirKeys) {
    const uint8_t ctrl = static_cast<uint8_t>(TShortCutShift::Ctrl);
    const uint8_t shift = static_cast<uint8_t>(TShortCutShift::Shift);
    const uint8_t alt = static_cast<uint8_t>(TShortCutShift::Alt);
    // The key code fills the low byte and the modifiers the high one: 65 is 0x41, Ctrl adds
    // 0x4000, and all three together add 0xE000.
    EXPECT_EQ(makeShortCut(65, ctrl), 0x4041);
    EXPECT_EQ(makeShortCut(65, ctrl | shift | alt), 0xE041);
    EXPECT_EQ(makeShortCut(300, ctrl), 0);

    struct TCase {
        uint16_t shortCut;
        const char* expected;
    };
    // Key 124 is F13, whose number is passed to the text; 96 + 5 is the 5 of the number pad, shown
    // as a bare digit. A key without a name gives an empty text even with a modifier set.
    for (const TCase& c :
         {TCase{0x6041, "<197591308><197591309>A"}, TCase{0x8000 | 124, "<197591310><IDS_app_kcF:13>"},
          TCase{27, "<197591295>"}, TCase{40, "<197591305>"}, TCase{46, "<197591307>"}, TCase{96 + 5, "5"},
          TCase{0x2000 | 250, ""}}) {
        EXPECT_EQ(shortCutToText(c.shortCut), c.expected) << c.shortCut;
    }
}

TEST_F(Application, WorkFolderFollowsExistingFoldersOnly) {
    application().registrySubKey = "Vireo47\\";
    const std::string work = dir.path() + "/work";
    std::filesystem::create_directory(work);

    // A missing folder leaves no entry in the settings.
    setWorkDirectory("projectBuilder", dir.path() + "/missing");
    std::string stored;
    EXPECT_FALSE(m_store.readString("Software\\Q+T\\Vireo47\\", "projectBuilder", stored));

    setWorkDirectory("projectBuilder", work);
    EXPECT_EQ(application().workFolder, work + "/");
    EXPECT_EQ(application().lastDialogFolder, work + "/");
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), work));
    ASSERT_TRUE(m_store.readString("Software\\Q+T\\Vireo47", "projectBuilder", stored));
    EXPECT_EQ(stored, work + "/");

    // Restoring from the settings after the process moved elsewhere.
    std::filesystem::current_path(dir.path());
    // Emptied so that the folder can only come from the settings: with true the first argument is
    // the name of an entry, with false it is a path.
    application().workFolder.clear();
    EXPECT_TRUE(initWorkDirectory("projectBuilder", true));
    EXPECT_EQ(application().workFolder, work + "/");

    EXPECT_FALSE(initWorkDirectory("", false));
    EXPECT_FALSE(initWorkDirectory(dir.path() + "/missing", false));
    EXPECT_EQ(application().workFolder, work + "/");

    std::string path;
    // Without an entry the result is false, yet path receives the current work folder.
    EXPECT_FALSE(readWorkDirectory("neverStored", path));
    EXPECT_EQ(path, work + "/");
}

TEST_F(Application, DataFolderPrefersExistingThenCreates) {
    ASSERT_TRUE(initWorkDirectory(dir.path(), false));
    const std::string work = application().workFolder;
    EXPECT_EQ(getDataDirectory(), work + "_vireo");
    EXPECT_TRUE(std::filesystem::is_directory(work + "_vireo"));

    vx::test::TTempDir other;
    ASSERT_TRUE(initWorkDirectory(other.path(), false));
    std::filesystem::create_directory(other.path() + "/ressourcen");
    EXPECT_EQ(getDataDirectory(), application().workFolder + "ressourcen");
}

TEST_F(Application, UserNameIsMadeOnceAndKept) {
    const std::string name = getUserName();
    ASSERT_EQ(name.size(), 4u);
    for (const char c : name) {
        EXPECT_TRUE(c >= 'A' && c <= 'Z') << name;
    }
    EXPECT_EQ(getUserName(), name);
    std::string stored;
    ASSERT_TRUE(m_store.readString("Software\\Q+T\\", "user", stored));
    EXPECT_EQ(stored, name);

    // The stored name is read again on the next call, so a changed entry counts at once, even one
    // that is not four letters long.
    m_store.writeString("Software\\Q+T\\", "user", "Ada");
    EXPECT_EQ(getUserName(), "Ada");
}

TEST(ApplicationStart, ConsoleModeNeedsTheExactFirstArgument) {
    EXPECT_TRUE(isConsoleModeArguments({"CONSOLE"}));
    EXPECT_TRUE(isConsoleModeArguments({"CONSOLE", "project.xml"}));
    EXPECT_FALSE(isConsoleModeArguments({"console"}));
    EXPECT_FALSE(isConsoleModeArguments({"x", "CONSOLE"}));
    EXPECT_FALSE(isConsoleModeArguments({}));
    // The test program is started without "CONSOLE".
    EXPECT_FALSE(isConsoleMode());
}

TEST(ApplicationStart, VersionIsKnownForTheProgramFileOnly) {
    EXPECT_EQ(getFileVersion(executablePath(), false), programVersion(false));
    EXPECT_EQ(getFileVersion(executablePath(), true), programVersion(true));
    EXPECT_EQ(programVersionText(), programVersion(true));
    vx::test::TTempDir dir;
    EXPECT_EQ(getFileVersion(dir.write("other", "x"), false), "");
    EXPECT_EQ(getFileVersion(dir.path() + "/missing", false), "");
}
