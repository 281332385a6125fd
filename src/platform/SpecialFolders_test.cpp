/*
 * Checks the folder lookup by changing the environment of the test process and comparing the paths
 * that come back. The tests change variables through the fixture's set(), which notes the old
 * value, and TearDown() puts it back, so no test sees another's settings. Expected values that
 * depend on the machine are taken from the password database and from /proc/self/exe.
 */
#include "platform/SpecialFolders.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class SpecialFolders : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value.has_value)
                setenv(name.c_str(), value.text.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void set(const std::string& Aname, const char* Avalue) {
        // Only the first change of a name is saved. Were each one saved, the third XDG_RUNTIME_DIR
        // case below would store "relative/run" as the old value.
        if (m_saved.find(Aname) == m_saved.end()) {
            const char* old = std::getenv(Aname.c_str());
            m_saved[Aname] = {old != nullptr, old != nullptr ? old : ""};
        }
        if (Avalue != nullptr)
            setenv(Aname.c_str(), Avalue, 1);
        else
            unsetenv(Aname.c_str());
    }
    struct TSaved {
        // Tells an unset variable from one set to an empty text, since the two are restored
        // differently.
        bool has_value;
        std::string text;
    };
    std::map<std::string, TSaved> m_saved;
};

TEST_F(SpecialFolders, XdgVariablesAndTheirDefaults) {
    set("HOME", "/home/tester");
    set("XDG_CONFIG_HOME", "/cfg/here");
    set("XDG_DATA_HOME", nullptr);
    set("XDG_CACHE_HOME", "relative/cache"); // not absolute: ignored
    EXPECT_EQ(specialFolderPath(FOLDER_APPDATA), "/cfg/here/");
    EXPECT_EQ(specialFolderPath(FOLDER_LOCAL_APPDATA), "/home/tester/.local/share/");
    EXPECT_EQ(specialFolderPath(FOLDER_CACHE), "/home/tester/.cache/");
    EXPECT_EQ(specialFolderPath(FOLDER_DOCUMENTS), "/home/tester/");
    EXPECT_EQ(specialFolderPath(FOLDER_PROFILE), "/home/tester/");
    set("XDG_CONFIG_HOME", "/cfg/slash/");
    EXPECT_EQ(specialFolderPath(FOLDER_APPDATA), "/cfg/slash/");
    set("XDG_CONFIG_HOME", "");
    // An empty value does not start with "/", so it counts like an unset one.
    EXPECT_EQ(specialFolderPath(FOLDER_APPDATA), "/home/tester/.config/");
    // Identifiers without a folder give an empty path, not the home folder.
    EXPECT_EQ(specialFolderPath(36), "");
    EXPECT_EQ(specialFolderPath(-1), "");
}

TEST_F(SpecialFolders, RuntimeFolderFallsBackToTheCache) {
    set("HOME", "/home/tester");
    set("XDG_CACHE_HOME", nullptr);
    struct TCase {
        const char* runtime;
        const char* expected;
    } cases[] = {
        {"/run/user/1000", "/run/user/1000/"},
        {"relative/run", "/home/tester/.cache/"},
        {nullptr, "/home/tester/.cache/"},
    };
    for (const TCase& c : cases) {
        set("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(runtimeFolder(), c.expected) << (c.runtime ? c.runtime : "unset");
    }
}

TEST_F(SpecialFolders, HomeFallsBackToThePasswordDatabase) {
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr)
        GTEST_SKIP() << "this user has no entry in the password database";
    // Copied, because getpwuid() returns static storage that a later lookup may overwrite.
    const std::string expected = entry->pw_dir;
    set("HOME", nullptr);
    EXPECT_EQ(homeFolder(), expected);
    set("HOME", "");
    EXPECT_EQ(homeFolder(), expected); // an empty HOME tells nothing either
    // The entry may already end in "/", as a home of "/" does, and then no second slash is added.
    EXPECT_EQ(specialFolderPath(FOLDER_PROFILE), expected.ends_with('/') ? expected : expected + '/');
}

TEST_F(SpecialFolders, ProgramFolderHoldsTheRunningProgram) {
    const std::string exe = executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    // Compares the files themselves, not the spelling of their paths.
    EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe"));
    const std::string folder = programFolder();
    EXPECT_EQ(folder.back(), '/');
    // With start position 0, rfind() can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(exe.rfind(folder, 0), 0u);
    // No slash after the folder means that it is the innermost one.
    EXPECT_EQ(exe.find('/', folder.size()), std::string::npos);
}

} // namespace
} // namespace vx
