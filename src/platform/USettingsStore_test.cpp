/*
 * Exercises the settings store on real files: what is written through one store is judged by a
 * later read, by a second store on the same folder or by the raw text of the file. Each test works
 * in a temporary folder of its own, so the tests share no stored values. The one shared state is
 * the installed store, which the last test puts back. The test of foreign file rights needs a
 * start as a user who can run a child as somebody else, for that child must meet files it does not
 * own.
 */
#include "platform/USettingsStore.h"

#include "FaultInjection.h"
#include "TestSupport.h"

#include <filesystem>
#include <thread>

namespace vx {
namespace {

TEST(SettingsStore, ValuesOfEveryKindSurviveANewStoreOnTheSameFolder) {
    test::TTempDir dir;
    // Holds the four characters that the file format escapes; one left as it is would split the
    // line or its fields.
    const std::string awkward = "tab\there\nline\\back\r end";
    // The length is given because the text starts with a zero byte, at which a constructor without
    // a length would stop.
    const std::string bytes("\0\x01\xff\x7f", 4);
    {
        TSettingsStore store(dir.path());
        // Written with a trailing backslash and read below without one, in other letter case: all
        // of these name the same value.
        EXPECT_TRUE(store.writeString("Software\\Q+T\\", "text", awkward));
        EXPECT_TRUE(store.writeString("Software\\Q+T", "empty", ""));
        // Lies below -2^31, so a path through 32 bits would change it.
        EXPECT_TRUE(store.writeInteger("Software\\Q+T\\Vireo47", "count", -9000000000LL));
        EXPECT_TRUE(store.writeBool("Software\\Q+T\\Vireo47", "flag", true));
        EXPECT_TRUE(store.writeBinary("Software\\Q+T\\Vireo47", "blob", bytes));
    }
    // The first store is gone, so the values can only come from the file.
    TSettingsStore store(dir.path());
    std::string text = "untouched";
    EXPECT_TRUE(store.readString("software\\q+t", "TEXT", text));
    EXPECT_EQ(text, awkward);
    // An empty text is a stored value, not a missing one: the read succeeds and overwrites the
    // text left by the read before.
    EXPECT_TRUE(store.readString("Software\\Q+T", "empty", text));
    EXPECT_EQ(text, "");
    int64_t count = 0;
    EXPECT_TRUE(store.readInteger("Software\\Q+T\\Vireo47\\", "count", count));
    EXPECT_EQ(count, -9000000000LL);
    bool flag = false;
    EXPECT_TRUE(store.readBool("Software\\Q+T\\Vireo47", "flag", flag));
    EXPECT_TRUE(flag);
    std::string blob;
    EXPECT_TRUE(store.readBinary("Software\\Q+T\\Vireo47", "blob", blob));
    EXPECT_EQ(test::hex(blob), "0001ff7f");
}

TEST(SettingsStore, ReadsFailOnMissingValuesAndOtherKindsAndKeepTheOutValue) {
    test::TTempDir dir;
    TSettingsStore store(dir.path());
    ASSERT_TRUE(store.writeInteger("K", "number", 5));
    std::string text = "keep";
    // Three different misses: the wrong kind, an unknown name and an unknown key.
    EXPECT_FALSE(store.readString("K", "number", text));
    EXPECT_FALSE(store.readString("K", "missing", text));
    EXPECT_FALSE(store.readString("Other", "number", text));
    EXPECT_EQ(text, "keep");
    // Starts as a kind other than the expected one, so that the check shows that the call has set
    // it.
    TSettingsStore::TKind kind = TSettingsStore::TKind::String;
    EXPECT_TRUE(store.getKind("k", "NUMBER", kind));
    EXPECT_EQ(kind, TSettingsStore::TKind::Integer);
    // A write of another kind replaces the value and its kind.
    ASSERT_TRUE(store.writeString("K", "Number", "five"));
    EXPECT_TRUE(store.readString("K", "number", text));
    EXPECT_EQ(text, "five");
    // "number" and "Number" are one value; a write that minded the case would leave two.
    EXPECT_EQ(store.listValues("K").size(), 1u);
}

TEST(SettingsStore, ListsAndDeletesKeysWithTheirSubKeys) {
    test::TTempDir dir;
    TSettingsStore store(dir.path());
    store.writeString("A\\B", "x", "1");
    store.writeString("A\\B\\C", "y", "2");
    store.writeString("A\\D", "z", "3");
    // "AB" starts like "A" but does not lie below it, which catches a comparison of prefixes
    // without the separator.
    store.writeString("AB", "w", "4");
    store.writeString("A", "v", "5");
    // "B" comes from both "A\B" and "A\B\C" but is listed once.
    EXPECT_EQ(store.listKeys("A"), (std::vector<std::string>{"B", "D"}));
    // The empty key lists the top level. "A" comes first because "A\B" was stored first, although
    // "A" got its own value last.
    EXPECT_EQ(store.listKeys(""), (std::vector<std::string>{"A", "AB"}));
    EXPECT_EQ(store.listValues("a\\b"), (std::vector<std::string>{"x"}));

    EXPECT_TRUE(store.deleteValue("A\\D", "Z"));
    EXPECT_FALSE(store.deleteValue("A\\D", "z"));
    EXPECT_TRUE(store.deleteKey("A\\B"));
    EXPECT_FALSE(store.deleteKey("A\\B"));
    std::string text;
    EXPECT_FALSE(store.readString("A\\B\\C", "y", text));
    // A key whose name only starts like the deleted one stays.
    EXPECT_TRUE(store.readString("AB", "w", text));
    EXPECT_TRUE(store.readString("A", "v", text));
}

TEST(SettingsStore, DamagedLinesAreSkippedAndTheRestIsKept) {
    test::TTempDir dir;
    // The bad lines fail in different ways: no tabs, a letter after the digits, a Boolean of 2, an
    // odd number of hex digits, an unknown kind and a lone backslash at the end.
    dir.write("settings.conf", "s\tK\tgood\tyes\n"
                               "garbage without tabs\n"
                               "i\tK\tbadint\t12x\n"
                               "b\tK\tbadbool\t2\n"
                               "x\tK\tbadhex\tabc\n"
                               "q\tK\tbadkind\t1\n"
                               "s\tK\tbadescape\tend\\\n"
                               "i\tK\tnum\t42\n");
    TSettingsStore store(dir.path());
    EXPECT_EQ(store.listValues("K"), (std::vector<std::string>{"good", "num"}));
    ASSERT_TRUE(store.writeBool("K", "new", false));
    EXPECT_EQ(store.listValues("K"), (std::vector<std::string>{"good", "num", "new"}));
}

TEST(SettingsStore, WritesAreAtomicAndFailCleanlyWhenTheFolderCannotBeMade) {
    test::TTempDir dir;
    // Neither folder level exists yet, so the first write has to create both.
    TSettingsStore store(dir.path() + "/nested/deeper");
    ASSERT_TRUE(store.writeString("K", "v", "1"));
    EXPECT_FALSE(std::filesystem::exists(store.getFilename() + ".tmp"));
    // Compares the exact bytes, which pins the file format for stores that users already have.
    EXPECT_EQ(test::readFile(store.getFilename()), "s\tK\tv\t1\n");

    dir.write("plainfile", "x");
    // A plain file stands where the store needs its folder.
    TSettingsStore blocked(dir.file("plainfile"));
    EXPECT_FALSE(blocked.writeString("K", "v", "1"));
}

TEST(SettingsStore, ConcurrentWritersLoseNoValue) {
    test::TTempDir dir;
    // Each thread has its own store object, so the two meet only at the file and its lock, as two
    // programs would.
    auto writer = [&](const std::string& Aprefix) {
        TSettingsStore store(dir.path());
        for (int i = 0; i < 40; ++i)
            store.writeInteger("K", Aprefix + std::to_string(i), i);
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    // Two writers with 40 names each give 80; an unlocked read and rewrite could drop the other's
    // value.
    EXPECT_EQ(TSettingsStore(dir.path()).listValues("K").size(), 80u);
}

// A store that another user owns, in a folder everybody may write to: a writer that cannot
// read the values, or cannot take the lock, must not replace the file with only its own.
TEST(SettingsStore, WritersRefuseAStoreTheyCannotReadOrLock) {
    struct TCase {
        const char* name;
        mode_t storeMode, lockMode; // 0: no such file
        bool writes;
    };
    // Group and others have the same digit in each mode: 0600 lets the child do nothing, 0644 read
    // and 0666 read and write.
    const TCase cases[] = {
        {"store unreadable, no lock file", 0600, 0, false},
        {"store unreadable, lock file readable", 0600, 0644, false},
        {"store readable, lock file of another owner", 0644, 0600, false},
        {"store readable, lock file readable only", 0666, 0644, true},
        {"store writable, lock file missing", 0666, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TTempDir dir;
        // Everybody may create and rename files here, so the modes of the store and its lock
        // decide the outcome.
        test::setMode(dir.path(), 0777);
        TSettingsStore store(dir.path());
        ASSERT_TRUE(store.writeString("K", "kept", "by root"));
        ASSERT_TRUE(store.writeString("K", "gone", "by root"));
        const std::string before = test::readFile(store.getFilename());
        test::setMode(store.getFilename(), c.storeMode);
        // Removes any lock file of the writes above, so that one exists only with the mode under
        // test.
        std::filesystem::remove(store.getFilename() + ".lock");
        if (c.lockMode != 0) {
            dir.write("settings.conf.lock", "");
            test::setMode(store.getFilename() + ".lock", c.lockMode);
        }
        const test::TChildResult child = test::runAsNobody([&] {
            TSettingsStore other(dir.path());
            const bool written = other.writeString("K", "new", "by nobody");
            const bool deleted = other.deleteValue("K", "gone");
            // One sign for each call, so that a refused write and a refused deletion show
            // separately.
            return std::string(written ? "w" : "-") + (deleted ? "d" : "-");
        });
        ASSERT_EQ(child.exitCode, 0);
        if (c.writes) {
            EXPECT_EQ(child.output, "wd");
            EXPECT_EQ(store.listValues("K"), (std::vector<std::string>{"kept", "new"}));
        } else {
            EXPECT_EQ(child.output, "--");
            EXPECT_EQ(test::readFile(store.getFilename()), before);
        }
    }
}

TEST(SettingsStore, AnInstalledStoreReplacesTheProgramsOwn) {
    test::TTempDir dir;
    TSettingsStore store(dir.path());
    TSettingsStore* previous = setSettingsStore(&store);
    EXPECT_EQ(&getSettingsStore(), &store);
    // The store lives on this function's stack, so it must be uninstalled before the test ends.
    setSettingsStore(previous);
    EXPECT_NE(&getSettingsStore(), &store);
}

} // namespace
} // namespace vx
