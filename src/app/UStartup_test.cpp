#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/UFileLock.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// The program run in a private folder: its settings, its runtime folder (and so its
// single-instance lock) and its home are the test's own.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() {
        fs::create_directories(m_dir.file("project"));
        fs::create_directories(m_dir.file("run"));
    }

    std::string command(const std::string& Aargs) const {
        return "cd " + test::shellQuote(m_dir.file("project")) +
               " && exec env HOME=" + test::shellQuote(m_dir.path()) +
               " XDG_CONFIG_HOME=" + test::shellQuote(m_dir.file("config")) +
               " XDG_RUNTIME_DIR=" + test::shellQuote(m_dir.file("run")) + " " + VX_VIREOMODEL + " " + Aargs +
               " 2>&1";
    }
    test::TChildResult run(const std::string& Aargs) const {
        test::TChildResult result;
        result.output = test::runCommand(command(Aargs), &result.exitCode);
        return result;
    }
    std::string lockFile() const { return m_dir.file("run/") + CONSOLE_LOCK_NAME; }
    std::set<std::string> listing(const std::string& Afolder = "project") const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.file(Afolder)))
            names.insert(entry.path().filename().string());
        return names;
    }

    test::TTempDir m_dir;
};

// An empty project as the program's project files begin.
constexpr const char* EMPTY_PROJECT = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><project/></data>";

TEST_F(ConsoleTest, EveryFailureGivesItsExitCodeAndOneLineNamingFileAndReason) {
    m_dir.write("project/p.vxpm", EMPTY_PROJECT);
    m_dir.write("project/damaged.vxpm", "<?xml version=\"1.0\"?><data><project><unclosed></data>");
    m_dir.write("project/newer.vxpm", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><description>"
                                      "<content name=\"VireoModel\" version=\"999.0.0.0\"/></description>"
                                      "<project/></data>");
    struct TCase {
        const char* args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"CONSOLE", BATCH_EXIT_USAGE, "Usage: vireomodel CONSOLE EXPORT"},
        {"CONSOLE EXPORT p.vxpm", BATCH_EXIT_USAGE, "Usage: vireomodel CONSOLE EXPORT"},
        {"CONSOLE export p.vxpm DGM", BATCH_EXIT_USAGE, "Usage: vireomodel CONSOLE EXPORT"},
        {"CONSOLE EXPORT '' DGM", BATCH_EXIT_USAGE, "Usage: vireomodel CONSOLE EXPORT"},
        {"CONSOLE EXPORT p.vxpm DGM contours", BATCH_EXIT_USAGE, "\"contours\" is not a step of the export"},
        {"CONSOLE EXPORT p.vxpm dgm trees", BATCH_EXIT_USAGE, "The step \"trees\" cannot be exported"},
        {"CONSOLE EXPORT p.vxpm BUILDINGS", BATCH_EXIT_USAGE, "The step \"BUILDINGS\" cannot be exported"},
        {"CONSOLE EXPORT p.vxpm Environments", BATCH_EXIT_USAGE,
         "The step \"Environments\" cannot be exported"},
        {"CONSOLE EXPORT missing.vxpm DGM", BATCH_EXIT_PROJECT,
         "missing.vxpm\" cannot be read: the file cannot be opened"},
        {"CONSOLE EXPORT damaged.vxpm DGM", BATCH_EXIT_PROJECT,
         "damaged.vxpm\" cannot be read: the file does not fit"},
        {"CONSOLE EXPORT newer.vxpm DGM", BATCH_EXIT_PROJECT, "newer program version 999.0.0.0"},
    };
    const std::set<std::string> inputs = {"p.vxpm", "damaged.vxpm", "newer.vxpm"};
    for (const TCase& c : cases) {
        fs::remove(m_dir.file("project/VireoModellog.txt"));
        const test::TChildResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args << "\n" << result.output;
        // One line, from the program, with the reason.
        ASSERT_FALSE(result.output.empty()) << c.args;
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << c.args << "\n" << result.output;
        EXPECT_EQ(result.output.rfind("vireomodel: ", 0), 0u) << c.args << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args << "\n" << result.output;
        // Nothing but the log beside the inputs; the log holds the same reason.
        std::set<std::string> expected = inputs;
        expected.insert("VireoModellog.txt");
        EXPECT_EQ(listing(), expected) << c.args;
        EXPECT_NE(test::readFile(m_dir.file("project/VireoModellog.txt")).find(c.message), std::string::npos)
            << c.args;
    }
}

TEST_F(ConsoleTest, OneConsoleAtATimeAndALockOfAKilledOneIsFree) {
    m_dir.write("project/p.vxpm", EMPTY_PROJECT);
    const std::string lock = lockFile();
    test::TSecondProcess holder([lock] {
        // Kept until the child ends: the lock must outlive the body.
        static TFileLock held(lock);
        return std::string(held.locked() ? "held" : "refused");
    });
    ASSERT_EQ(holder.ready(), "held");
    const test::TChildResult second = run("CONSOLE EXPORT p.vxpm DGM");
    EXPECT_EQ(second.exitCode, BATCH_EXIT_RUNNING) << second.output;
    EXPECT_NE(second.output.find("another console is running"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(lock), std::string::npos) << second.output;
    EXPECT_EQ(listing(), std::set<std::string>{"p.vxpm"}); // the running one's folder is left alone
    // The holder ends without letting go: the system frees its lock.
    holder.release();
    const test::TChildResult third = run("CONSOLE EXPORT p.vxpm DGM");
    EXPECT_EQ(third.exitCode, BATCH_EXIT_DONE) << third.output;
}

} // namespace
