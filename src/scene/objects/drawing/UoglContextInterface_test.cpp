/*
 * Checks how render settings pass between the process-wide struct and the settings store. The
 * fixture swaps in a store in a temporary directory before each test and puts the previous one
 * back afterwards. Tests write texts or struct values, run a setup or save, and look at the other
 * side.
 */
#include "scene/objects/drawing/UoglContextInterface.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/URegistry.h"
#include "platform/USettingsStore.h"

namespace vx {
namespace {

// Every test reads and writes a settings store of its own, never the user's.
class ContextSettings : public ::testing::Test {
protected:
    // Declared before the store, because members are built in this order and the store needs the
    // directory's path.
    test::TTempDir m_dir;
    TSettingsStore m_store{m_dir.path()};
    TSettingsStore* m_previous = nullptr;
    void SetUp() override {
        m_previous = setSettingsStore(&m_store);
        ToglContextInterface::settings() = {};
    }
    // Runs before the members are destroyed, so the process never keeps a pointer to a dead store.
    // The settings are static and would otherwise carry over into the next test.
    void TearDown() override {
        ToglContextInterface::settings() = {};
        setSettingsStore(m_previous);
    }
    static void put(const std::string& Aname, std::string Avalue) {
        // A failed ASSERT leaves only this function, not the calling test. It also requires a void
        // return type, which is why get uses EXPECT.
        ASSERT_TRUE(accessApplicationRegistry("", Aname, Avalue, REG_MODE_WRITE));
    }
    static std::string get(const std::string& Aname) {
        std::string value;
        EXPECT_TRUE(accessApplicationRegistry("", Aname, value, REG_MODE_READ)) << Aname;
        return value;
    }
};

TEST_F(ContextSettings, MissingValuesGiveTheDefaults) {
    // None of the three values equals its default, so each one shows whether setup really reset
    // it.
    ToglContextInterface::settings() = {4, false, 300};
    ToglContextInterface::setup();
    EXPECT_EQ(ToglContextInterface::settings().antialias, 0);
    EXPECT_TRUE(ToglContextInterface::settings().shadows);
    EXPECT_EQ(ToglContextInterface::settings().fogdistance, 0);
}

TEST_F(ContextSettings, StoredTextsAreConverted) {
    struct Case {
        const char* shadows;
        bool expected;
    };
    // Letter case does not matter for "ja", while "1" and an empty text both count as false.
    const Case cases[] = {{"ja", true},  {"JA", true},     {"true", true}, {"X", true},
                          {"no", false}, {"false", false}, {"1", false},   {"", false}};
    put("antialias", "4");
    put("fogdistance", "1500");
    for (const Case& test : cases) {
        put("shadows", test.shadows);
        ToglContextInterface::setup();
        EXPECT_EQ(ToglContextInterface::settings().shadows, test.expected) << test.shadows;
        EXPECT_EQ(ToglContextInterface::settings().antialias, 4);
        EXPECT_EQ(ToglContextInterface::settings().fogdistance, 1500);
    }
}

// Each engine keeps its settings under its own names; both read into the same values.
TEST_F(ContextSettings, RoundTripsUnderEitherEnginesNames) {
    ToglContextInterface::settings() = {2, false, 800};
    ToglContextInterface::savesetup();
    EXPECT_EQ(get("antialias"), "2");
    EXPECT_EQ(get("shadows"), "false");
    EXPECT_EQ(get("fogdistance"), "800");

    // Every field differs from the first set, so a value saved or read under the wrong name would
    // be noticed.
    ToglContextInterface::settings() = {8, true, 50};
    ToglContextInterface::savesetupvrv();
    EXPECT_EQ(get("antialiasvrv"), "8");
    EXPECT_EQ(get("shadowsvrv"), "true");

    ToglContextInterface::setup();
    EXPECT_EQ(ToglContextInterface::settings().antialias, 2);
    EXPECT_FALSE(ToglContextInterface::settings().shadows);
    EXPECT_EQ(ToglContextInterface::settings().fogdistance, 800);
    // Loading the second set over the first shows that both share one struct while their stored
    // values stay apart.
    ToglContextInterface::setupvrv();
    EXPECT_EQ(ToglContextInterface::settings().antialias, 8);
    EXPECT_TRUE(ToglContextInterface::settings().shadows);
    EXPECT_EQ(ToglContextInterface::settings().fogdistance, 50);
}

} // namespace
} // namespace vx
