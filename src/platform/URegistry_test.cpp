/*
 * Runs the registry functions against a temporary settings store and looks at the same values from
 * both sides, through the functions and directly in the store. The fixture installs its store
 * before each test and puts the previous one back afterwards.
 */
#include "platform/URegistry.h"

#include "platform/USettingsStore.h"

#include "TestSupport.h"

namespace vx {
namespace {

// Every test works on a store in its own temporary folder, never the user's.
class RegistryTest : public ::testing::Test {
protected:
    test::TTempDir m_dir;
    // Declared after m_dir because members are built in this order and destroyed in reverse: the
    // folder exists before the store and outlasts it.
    TSettingsStore m_store{m_dir.path()};
    TSettingsStore* m_previous = nullptr;
    void SetUp() override { m_previous = setSettingsStore(&m_store); }
    void TearDown() override { setSettingsStore(m_previous); }
};

TEST_F(RegistryTest, SubKeysMapOntoKeysBelowTheApplicationKey) {
    struct Case {
        std::string subkey, storedKey;
    };
    for (const Case& c : {Case{"", "Software\\Q+T"}, Case{"Vireo47\\", "Software\\Q+T\\Vireo47"},
                          Case{"Vireo47", "Software\\Q+T\\Vireo47"}}) {
        SCOPED_TRACE(c.subkey);
        std::string value = "dark";
        ASSERT_TRUE(accessApplicationRegistry(c.subkey, "colorsheme", value, REG_MODE_WRITE));
        std::string stored;
        EXPECT_TRUE(m_store.readString(c.storedKey, "colorsheme", stored));
        EXPECT_EQ(stored, "dark");
        std::string back = "x";
        EXPECT_TRUE(accessApplicationRegistry(c.subkey, "colorsheme", back, REG_MODE_READ));
        EXPECT_EQ(back, "dark");
        // The second and third cases share one stored key, so a value left behind could make the
        // third pass without its own write.
        ASSERT_TRUE(m_store.deleteValue(c.storedKey, "colorsheme"));
    }
}

TEST_F(RegistryTest, FailedReadsGiveFalseAndAnEmptyText) {
    // Stored as an integer, so reading it as a text must fail although the name exists.
    m_store.writeInteger("Software\\Q+T", "number", 7);
    std::string value = "old";
    EXPECT_FALSE(accessApplicationRegistry("", "number", value, REG_MODE_READ));
    EXPECT_EQ(value, "");
    value = "old";
    EXPECT_FALSE(accessApplicationRegistry("", "missing", value, REG_MODE_READ));
    EXPECT_EQ(value, "");
    value = "old";
    // An unknown mode must not touch the text, whereas the failed reads above empty it.
    EXPECT_FALSE(accessApplicationRegistry("", "number", value, 3));
    EXPECT_EQ(value, "old");
}

TEST_F(RegistryTest, EmptyTextsAndTextsWithAZeroRoundTripAsARegistryStringWould) {
    std::string empty;
    ASSERT_TRUE(accessApplicationRegistry("", "windowstyle", empty, REG_MODE_WRITE));
    std::string value = "x";
    EXPECT_TRUE(accessApplicationRegistry("", "windowstyle", value, REG_MODE_READ));
    EXPECT_EQ(value, "");
    // The explicit length keeps the zero and what follows it; built from the bare literal, the
    // string would end at "abc" and test nothing.
    m_store.writeString("Software\\Q+T", "cut", std::string("abc\0def", 7));
    EXPECT_TRUE(regReadString("Software\\Q+T\\", "cut", value));
    EXPECT_EQ(value, "abc");
}

TEST(Registry, RemoveTrailingBackslashDropsOnlyOne) {
    for (auto [in, out] : {std::pair<std::string, std::string>{"Software\\Q+T\\", "Software\\Q+T"},
                           {"a\\\\", "a\\"},
                           {"a", "a"},
                           {"", ""}}) {
        removeTrailingBackslash(in);
        EXPECT_EQ(in, out);
    }
}

} // namespace
} // namespace vx
