/*
 * Checks start-up and shutdown, the fallback for the user data folder, the parsing of path
 * assigns, the appearance settings and the ownership of the engine. The fixture points the
 * process-wide settings store, XDG_CONFIG_HOME and the current folder at a temporary folder and
 * puts them back afterwards. Tests write settings first, then call start-up or a single loading
 * function and compare the shared values. One test stops the running engine, lets start-up own it
 * and starts it again at its end.
 */
#include "engine/UApplicationStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/UMorvexManager.h"
#include "engine/UStringResourceLoca.h"
#include "engine/binding/values.h"
#include "platform/SpecialFolders.h"
#include "platform/USettingsStore.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"
#include "resources/UStringResource.h"

using namespace vx;

namespace {

// Settings, the configuration folder and the current folder of each test are its own.
class ApplicationStartup : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = setSettingsStore(&store);
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // Copied into a string, since the setenv below may invalidate the pointer getenv returned.
        m_savedConfig = config != nullptr ? std::optional<std::string>(config) : std::nullopt;
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        std::filesystem::create_directory(dir.path() + "/config");
        std::filesystem::create_directory(dir.path() + "/work");
        std::filesystem::current_path(dir.path() + "/work");
    }
    void TearDown() override {
        // Runs even after a test that finalized by itself or never started, so finalizing has to
        // tolerate both.
        finalizeApplication();
        // Finalizing leaves the handler in place, and one test's handler refers to its own local
        // variables.
        setAppearanceHandler(nullptr);
        TAssignRegistry::ClearUserAssigns();
        // The current folder lies inside dir, so it is left before dir is destroyed.
        std::filesystem::current_path(m_savedCwd);
        if (m_savedConfig) {
            setenv("XDG_CONFIG_HOME", m_savedConfig->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        // store is a member of the fixture, so the global pointer to it must go back before the
        // fixture does.
        setSettingsStore(m_previousStore);
    }
    void setting(const char* Aname, const std::string& Avalue) {
        ASSERT_TRUE(store.writeString("Software\\Q+T\\", Aname, Avalue));
    }
    // The map sorts by name, so tests do not depend on the registry's order; of equal names the
    // last would win.
    static std::map<std::string, std::string> userAssigns() {
        std::map<std::string, std::string> result;
        for (int32_t i = 0; i < TAssignRegistry::GetNumUserAssigns(); ++i) {
            std::string name;
            std::string path;
            TAssignRegistry::GetUserAssignAt(name, path, i);
            result[name] = path;
        }
        return result;
    }

    vx::test::TTempDir dir;
    // Its path comes from dir, so dir has to be declared first.
    TSettingsStore store{dir.path() + "/settings"};

private:
    TSettingsStore* m_previousStore = nullptr;
    std::optional<std::string> m_savedConfig;
    // Taken when the fixture is constructed, before SetUp changes the current folder.
    std::filesystem::path m_savedCwd = std::filesystem::current_path();
};

} // namespace

TEST_F(ApplicationStartup, FillsFoldersManagersAndSubKeyWithoutStartingTheEngine) {
    // Written first, because start-up itself loads the path assigns.
    setting("locations", "data=/srv/data");
    initApplication(false, "work\\vireomodel\\", "Vireo47\\", "projectBuilder", "vireo");

    EXPECT_EQ(TMorvexManager::instance(), nullptr) << "the engine is started only when asked";
    const TApplicationValues& app = application();
    EXPECT_EQ(app.programFolder, programFolder());
    EXPECT_EQ(app.defaultsFolder, programFolder() + "work/vireomodel/");
    EXPECT_EQ(app.userDataFolder, dir.path() + "/config/vireo/");
    EXPECT_TRUE(std::filesystem::is_directory(app.userDataFolder));
    // Compares the folders themselves, as the current path may spell a temporary folder behind a
    // symbolic link differently.
    EXPECT_TRUE(std::filesystem::equivalent(app.workFolder, dir.path() + "/work"));
    EXPECT_EQ(app.workFolder.back(), '/');
    EXPECT_EQ(app.lastDialogFolder, app.workFolder);
    EXPECT_EQ(app.registrySubKey, "Vireo47\\");
    ASSERT_NE(getResourceManager(), nullptr);
    ASSERT_NE(getStringResource(), nullptr);
    EXPECT_EQ(getStringResource(), getResourceManager()->apStrings("")) << "the manager owns the table";
    EXPECT_NE(dynamic_cast<TStringResourceLoca*>(getStringResource()), nullptr);
    EXPECT_EQ(getStringResource()->getString(1), "OK");
    EXPECT_EQ(userAssigns(), (std::map<std::string, std::string>{{"data", "/srv/data/"}}));

    finalizeApplication();
    EXPECT_EQ(getResourceManager(), nullptr);
    EXPECT_EQ(getStringResource(), nullptr);
    EXPECT_EQ(application().workFolder, "");
}

TEST_F(ApplicationStartup, UserDataFallsBackToTheConfigurationFolder) {
    // A file where the product folder should be keeps it from being made.
    dir.write("config/vireo", "in the way");
    // The form without a sub key, which leaves registrySubKey empty.
    initApplication(false, "work", "vireo");
    EXPECT_EQ(application().userDataFolder, dir.path() + "/config/");
    EXPECT_EQ(application().defaultsFolder, programFolder() + "work/");
    EXPECT_EQ(application().registrySubKey, "");
}

TEST_F(ApplicationStartup, PathAssignsFromTheLocationsSetting) {
    struct TCase {
        const char* locations;
        std::map<std::string, std::string> expected;
    };
    // The doubled ";" ends the first list, so b is never read. In the second, the quoted ";" does
    // not split the path. In the fourth, each element lacks a "=", a name or a path and is
    // skipped.
    const TCase cases[] = {
        {"a=C:\\x;;b=D:\\y", {{"a", "C:/x/"}}},
        {"\"my data\"=\"/srv/a;b\";c = /c ", {{"my data", "/srv/a;b/"}, {"c", "/c/"}}},
        // Quotes apart from the "=" by blanks belong to the name or path.
        {" \"n\" = \"p\" ", {{"\"n\"", "\"p\"/"}}},
        {"noequals;=nameless;x=", {}},
        {"", {}},
    };
    for (const TCase& c : cases) {
        setting("locations", c.locations);
        // Has to vanish in each case, even with an empty setting: loading replaces the assigns and
        // does not add to them.
        TAssignRegistry::SetUserAssign("stale", "/stale/");
        loadUserAssigns();
        EXPECT_EQ(userAssigns(), c.expected) << c.locations;
    }
}

TEST_F(ApplicationStartup, AppearanceFollowsExactSettingTexts) {
    bool ownFrame = false;
    bool light = false;
    int calls = 0;
    setAppearanceHandler([&](bool AownFrame, bool Alight) {
        ownFrame = AownFrame;
        light = Alight;
        ++calls;
    });
    struct TCase {
        const char* windowStyle;
        const char* colorScheme;
        bool ownFrame;
        bool light;
    };
    for (const TCase& c : {TCase{nullptr, nullptr, true, false}, TCase{"windows", "light", false, true},
                           TCase{"Windows", "Light", true, false}, TCase{"own", "dark", true, false}}) {
        // Clears the last case's values, so that null stands for missing settings.
        store.deleteKey("Software\\Q+T\\");
        if (c.windowStyle != nullptr) {
            setting("windowstyle", c.windowStyle);
            setting("colorsheme", c.colorScheme);
        }
        applyAppearance();
        EXPECT_EQ(ownFrame, c.ownFrame) << (c.windowStyle ? c.windowStyle : "none");
        EXPECT_EQ(light, c.light) << (c.colorScheme ? c.colorScheme : "none");
    }
    EXPECT_EQ(calls, 4);
}

// Here the start-up owns the engine: the test environment's start is undone first and
// restored afterwards.
TEST_F(ApplicationStartup, StartsTheEngineOnceAndReleasesItAtTheEnd) {
    BindingShutdown();
    ASSERT_EQ(mvx_IsStarted(), 0);
    initApplication(true, "work\\vireomodel\\", "Vireo47\\", "projectBuilder", "vireo");
    TMorvexManager* manager = TMorvexManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(mvx_IsStarted(), 1);
    EXPECT_EQ(getStringResource()->getString(1), "OK");

    finalizeApplication();
    EXPECT_EQ(TMorvexManager::instance(), nullptr);
    EXPECT_EQ(mvx_IsStarted(), 0);
    // No reference is left alive: whatever start-up took from the engine was given back.
    EXPECT_EQ(mvx_LiveReferences(), 0);
    BindingStartup(2000, u"VireoModel");
}
