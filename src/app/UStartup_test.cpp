#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "ConsoleTest.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/UFileLock.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

using test::ConsoleTest;
using test::contents;
using test::EMPTY_PROJECT;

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
        {"CONSOLE export p.vxpm DGM", BATCH_EXIT_USAGE, "Usage: vireomodel CONSOLE EXPORT"},
        {"CONSOLE DGM", BATCH_EXIT_USAGE, "Usage: vireomodel CONSOLE EXPORT"},
        {"CONSOLE EXPORT p.vxpm DGM contours", BATCH_EXIT_USAGE, "\"contours\" is not a step of the export"},
        {"CONSOLE EXPORT p.vxpm dgm buildings houses", BATCH_EXIT_USAGE,
         "\"houses\" is not a step of the export"},
        // The buildings step is known: the project is read first.
        {"CONSOLE EXPORT missing.vxpm buildings", BATCH_EXIT_PROJECT,
         "missing.vxpm\" cannot be read: the file cannot be opened"},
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
    // A project with sectors, so that the run after the freed lock has something to export.
    makeProject("--points 200 --width 500 --height 250 --sector 250");
    const std::set<std::string> inputs = listing();
    const std::string lock = lockFile();
    test::TSecondProcess holder([lock] {
        // Kept until the child ends: the lock must outlive the body.
        static TFileLock held(lock);
        return std::string(held.locked() ? "held" : "refused");
    });
    ASSERT_EQ(holder.ready(), "held");
    const test::TChildResult second = run("CONSOLE EXPORT demo.vxpm DGM");
    EXPECT_EQ(second.exitCode, BATCH_EXIT_RUNNING) << second.output;
    EXPECT_NE(second.output.find("another console is running"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(lock), std::string::npos) << second.output;
    EXPECT_EQ(listing(), inputs); // the running one's folder is left alone
    // The holder ends without letting go: the system frees its lock.
    holder.release();
    const test::TChildResult third = run("CONSOLE EXPORT demo.vxpm DGM");
    EXPECT_EQ(third.exitCode, BATCH_EXIT_DONE) << third.output;
    EXPECT_TRUE(listing().count("modell.rsp")) << third.output;
}

TEST_F(ConsoleTest, ExportWritesTheDataSetAndShowsItsProgress) {
    makeProject("--points 3000 --width 1000 --height 500 --sector 250 --inactive");
    const test::TChildResult result = run("CONSOLE EXPORT demo.vxpm dgm");
    ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    // Not a terminal: the progress comes as lines, one per sector of each stage.
    for (const char* text : {"Computing the sectors", "(stage 2: 12.5 %)", "(stage 2: 100 %)",
                             "(stage 3: 100 %)", "The generation is complete."})
        EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    const std::set<std::string> outputs = {"modell.res", "modell.rsp", "modell_bim.db", "VireoModellog.txt"};
    for (const std::string& name : outputs)
        EXPECT_TRUE(fs::is_regular_file(m_dir.file("project/" + name))) << name;
    for (const std::string& name : listing())
        EXPECT_NE(name.front(), '.') << name; // the run's own folder is gone
    int exit = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(m_dir.file("project/modell.rsp")), &exit);
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(test::runCommand("xmllint --xpath 'string(//model/@grid)' " +
                               test::shellQuote(m_dir.file("project/modell.rsp"))),
              "SNDGMGRID_DEMO\n");
    // The storage holds a BIM object per sector; sqlite judges the file.
    const std::string check = test::runCommand(
        "sqlite3 " + test::shellQuote(m_dir.file("project/modell_bim.db")) + " 'pragma integrity_check'");
    EXPECT_EQ(check, "ok\n");
    const std::string log = test::readFile(m_dir.file("project/VireoModellog.txt"));
    EXPECT_NE(log.find("The generation is complete."), std::string::npos) << log;
}

TEST_F(ConsoleTest, TerrainNodesAreTheHeightsOfTheChosenMethod) {
    // Six sectors of 25, 20 and 12 cells across, two sources of which one is off, and a zero
    // with a height: the tiles hold heights local to it.
    const std::string layout =
        "--width 620 --height 450 --sector 250 --cell 10 --inactive --zero 500400,5400300,295.5";
    struct TCase {
        const char* options;
        const char* judge;
        bool someUndefined;
    } cases[] = {
        {"--heighter idw --power 2 --radius 50", "idw 2 50", false},
        {"--heighter idw --power 3 --radius 9 --points 600", "idw 3 9", true},
        {"--heighter delaunay", "delaunay", true},
    };
    for (const TCase& c : cases) {
        makeProject(layout + " " + c.options);
        const test::TChildResult result = run("CONSOLE EXPORT demo.vxpm DGM");
        ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << c.options << "\n" << result.output;
        EXPECT_EQ(test::runCommand("xmllint --xpath 'count(//model/@nz[.=\"295.5\"])' " +
                                   test::shellQuote(m_dir.file("project/modell.rsp"))),
                  "1\n");
        int exit = -1;
        const std::string judged = test::runCommand(
            "/usr/bin/python3 " +
                test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/judge_terrain.py") + " " +
                test::shellQuote(m_dir.file("project")) + " demo.vxpm modell.res " + c.judge,
            &exit);
        EXPECT_EQ(exit, 0) << c.options << ": " << judged;
        EXPECT_EQ(judged.find("undefined 0 ") == std::string::npos, c.someUndefined)
            << c.options << ": " << judged;
    }
}

// The environment variable Aname set to Avalue for the scope; the program started in it
// inherits it.
class TScopedEnv {
public:
    TScopedEnv(const char* Aname, const std::string& Avalue) : m_name(Aname) {
        if (const char* old = std::getenv(Aname))
            m_old = old;
        ::setenv(Aname, Avalue.c_str(), 1);
    }
    ~TScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The runs are as a user makes them, with GUIDs of their own and the clock running: the
// judge holds them to what the README promises, the same bytes and rows but for the GUIDs
// new on every run (and the times of the run), whatever the number of threads.
TEST_F(ConsoleTest, TheOutputsAreTheSameForAnyNumberOfThreads) {
    // Twenty-four sectors; a radius that leaves gaps to fill; the network's own path.
    const std::string layout = "--width 1500 --height 1000 --sector 250 --cell 10 --inactive";
    for (const char* options :
         {"--heighter idw --power 3 --radius 9 --points 2000",
          "--heighter idw --power 2 --radius 50 --points 3000", "--heighter delaunay --points 3000"}) {
        makeProject(layout + " " + options);
        for (const char* threads : {"1", "2", "8"}) {
            TScopedEnv count("VX_THREADS", threads);
            const test::TChildResult result = run("CONSOLE EXPORT demo.vxpm DGM");
            ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << options << " " << threads << "\n" << result.output;
            const std::string kept = m_dir.file(std::string("threads") + threads);
            fs::remove_all(kept);
            fs::create_directories(kept);
            for (const char* name : {"modell.res", "modell.rsp", "modell_bim.db", "VireoModellog.txt"})
                fs::copy_file(m_dir.file("project/") + name, kept + "/" + name);
        }
        for (const char* threads : {"2", "8"}) {
            int exit = -1;
            const std::string judged =
                test::runCommand("/usr/bin/python3 " +
                                     test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/same_run.py") +
                                     " " + test::shellQuote(m_dir.file("threads1")) + " " +
                                     test::shellQuote(m_dir.file(std::string("threads") + threads)),
                                 &exit);
            EXPECT_EQ(exit, 0) << judged;
            EXPECT_EQ(judged, "ok\n") << options << ", 1 and " << threads << " threads";
        }
    }
}

TEST_F(ConsoleTest, FailedCancelledAndKilledRunsLeaveTheEarlierOutputs) {
    // Runs on several threads, whatever the machine has.
    TScopedEnv threads("VX_THREADS", "4");
    // Enough sectors that a signal lands while the terrain is sampled.
    makeProject("--points 20000 --width 2000 --height 1000 --sector 100 --cell 10");
    const test::TChildResult first = run("CONSOLE EXPORT demo.vxpm DGM");
    ASSERT_EQ(first.exitCode, BATCH_EXIT_DONE) << first.output;
    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const std::string points = test::readFile(m_dir.file("project/demo.xyz"));
    auto expectEarlier = [&](const std::string& Awhat) {
        // The log is every run's own; the point cache is rewritten when the points change.
        std::map<std::string, std::string> now = contents(m_dir.file("project"));
        std::map<std::string, std::string> before = earlier;
        for (const char* own : {"VireoModellog.txt", "demo.xyz.vstream"}) {
            now.erase(own);
            before.erase(own);
        }
        EXPECT_EQ(now.size(), before.size()) << Awhat;
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(now.count(name) && now[name] == bytes) << Awhat << ": " << name << " changed";
    };

    // A source file that cannot be read stops the export before anything is written.
    struct TInput {
        const char* what;
        std::string bytes;
        const char* message;
    } inputs[] = {
        {"missing source", "", "\"demo.xyz\" cannot be read"},
    };
    for (const TInput& c : inputs) {
        fs::remove(m_dir.file("project/demo.xyz.vstream"));
        if (c.bytes.empty())
            fs::remove(m_dir.file("project/demo.xyz"));
        else
            m_dir.write("project/demo.xyz", c.bytes);
        const test::TChildResult result = run("CONSOLE EXPORT demo.vxpm DGM");
        EXPECT_EQ(result.exitCode, BATCH_EXIT_INPUT) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.what << "\n" << result.output;
        m_dir.write("project/demo.xyz", points);
        expectEarlier(c.what);
    }

    // Outputs that outgrow a file-size limit fail the run.
    const test::TChildResult limited = test::runWithFileSizeLimit(200000, [&] {
        int exit = -1;
        const std::string out = test::runCommand(command("CONSOLE EXPORT demo.vxpm DGM"), &exit);
        return std::to_string(exit) + "|" + out;
    });
    EXPECT_EQ(limited.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << limited.output;
    EXPECT_NE(limited.output.find("modell.res\" could not be written"), std::string::npos) << limited.output;
    EXPECT_EQ(limited.output.find(".staging"), std::string::npos) << limited.output;
    expectEarlier("file-size limit");

    // Interrupted while the terrain is sampled: cancelled.
    {
        test::TRunningCommand running(command("CONSOLE EXPORT demo.vxpm DGM"));
        ASSERT_TRUE(running.waitFor("(stage 2: ")) << running.output();
        running.signal(SIGINT);
        const test::TChildResult interrupted = running.wait();
        EXPECT_EQ(interrupted.exitCode, BATCH_EXIT_CANCELLED) << interrupted.output;
        EXPECT_NE(interrupted.output.find("vireomodel: The generation was cancelled."), std::string::npos)
            << interrupted.output;
        expectEarlier("interrupted");
    }
    // Killed: its lock goes with it, and the next run clears what it left.
    {
        test::TRunningCommand running(command("CONSOLE EXPORT demo.vxpm DGM"));
        ASSERT_TRUE(running.waitFor("(stage 2: ")) << running.output();
        running.signal(SIGKILL);
        EXPECT_EQ(running.wait().signal, SIGKILL);
    }
    const test::TChildResult after = run("CONSOLE EXPORT demo.vxpm DGM");
    EXPECT_EQ(after.exitCode, BATCH_EXIT_DONE) << after.output;
    for (const std::string& name : listing())
        EXPECT_NE(name.front(), '.') << name;
}

TEST_F(ConsoleTest, ReadOnlyOutputFolderFailsNamingTheFolder) {
    TScopedEnv threads("VX_THREADS", "4");
    makeProject("--points 500 --width 200 --height 200 --sector 100");
    const test::TChildResult first = run("CONSOLE EXPORT demo.vxpm DGM");
    ASSERT_EQ(first.exitCode, BATCH_EXIT_DONE) << first.output;
    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const test::TChildResult child = runInReadOnlyFolder("CONSOLE EXPORT demo.vxpm DGM");
    if (child.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "the unprivileged user is not available";
    EXPECT_EQ(child.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << child.output;
    EXPECT_NE(child.output.find(m_dir.file("project")), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("not writable"), std::string::npos) << child.output;
    const std::map<std::string, std::string> now = contents(m_dir.file("project"));
    EXPECT_EQ(now.size(), earlier.size());
    for (const auto& [name, bytes] : earlier)
        EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name << " changed";
}

} // namespace
