// The console export against hostile inputs and a hostile caller: damaged, oversized and
// non-regular inputs, and projects that make no sector, are refused with their code and one
// line before anything is made, a cancelled run of many sectors ends at once, and a reader of
// the progress that goes away does not end the run.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ConsoleTest.h"
#include "FaultInjection.h"
#include "app/UStartup.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

class ConsoleInputTest : public test::ConsoleTest {
protected:
    // A run that would block or grow without end on a faulty program is killed instead.
    test::TChildResult runBounded(const std::string& Aargs) const {
        test::TChildResult result;
        result.output = test::runCommand("timeout -s KILL 120 sh -c " + test::shellQuote(command(Aargs)),
                                         &result.exitCode);
        return result;
    }
    std::string read(const std::string& Aname) const {
        return test::readFile(m_dir.file("project/" + Aname));
    }
    void write(const std::string& Aname, const std::string& Abytes) const {
        m_dir.write("project/" + Aname, Abytes);
    }
    // The outputs of the earlier run: every file but the log, the point cache and the inputs.
    std::map<std::string, std::string> outputs() const {
        std::map<std::string, std::string> files = test::contents(m_dir.file("project"));
        for (const char* own :
             {"VireoModellog.txt", "demo.xyz.vstream", "demo.xyz", "demo-old.xyz", "demo.vxpm"})
            files.erase(own);
        return files;
    }
};

// Replaces the first Afrom in the text by Ato.
std::string replaced(std::string Atext, const std::string& Afrom, const std::string& Ato) {
    const size_t at = Atext.find(Afrom);
    EXPECT_NE(at, std::string::npos) << Afrom;
    return at == std::string::npos ? Atext : Atext.replace(at, Afrom.size(), Ato);
}

TEST_F(ConsoleInputTest, RefusedInputsGiveTheirCodeAndOneLineAndLeaveTheEarlierOutputs) {
    makeProject("--points 500 --width 200 --height 200 --sector 100");
    const test::TChildResult first = run("CONSOLE EXPORT demo.vxpm DGM");
    ASSERT_EQ(first.exitCode, BATCH_EXIT_DONE) << first.output;
    const std::map<std::string, std::string> earlier = outputs();
    ASSERT_EQ(earlier.size(), 3u);
    const std::string project = read("demo.vxpm");
    const std::string points = read("demo.xyz");
    const std::string cell = "<cell type=\"1\" setx=\"10.0\" sety=\"10.0\"/>";
    const std::string lastContainer = project.substr(0, project.find("</container>") + 12);
    const char* const nothing = "demo.vxpm\" cannot be generated: its active height points and "
                                "areas make no sector, so there is nothing to export";

    struct TCase {
        const char* what;
        std::function<void()> damage;
        int exitCode;
        const char* message;
    } cases[] = {
        // The closing tags of the project are lost; the complete elements before are not enough.
        {"project cut after an element", [&] { write("demo.vxpm", lastContainer); }, BATCH_EXIT_PROJECT,
         "demo.vxpm\" cannot be read: the file ends too early"},
        {"project cut inside its root",
         [&] { write("demo.vxpm", project.substr(0, project.rfind("</data>"))); }, BATCH_EXIT_PROJECT,
         "demo.vxpm\" cannot be read: the file ends too early"},
        // Cells too small for their sectors, or no size at all.
        {"cell of 1 mm",
         [&] {
             write("demo.vxpm", replaced(project, cell, "<cell type=\"1\" setx=\"0.001\" sety=\"0.001\"/>"));
         },
         BATCH_EXIT_PROJECT, "a sector would need a grid of 100001 x 100001 nodes"},
        {"cell of 1e-300 m",
         [&] {
             write("demo.vxpm",
                   replaced(project, cell, "<cell type=\"1\" setx=\"1e-300\" sety=\"1e-300\"/>"));
         },
         BATCH_EXIT_PROJECT, "a sector would need a grid of 2147483648 x 2147483648 nodes"},
        {"cell of 0 m",
         [&] { write("demo.vxpm", replaced(project, cell, "<cell type=\"1\" setx=\"0\" sety=\"10\"/>")); },
         BATCH_EXIT_PROJECT, "the cell size 0 m is no positive number"},
        // Files that are no regular files would block the open for ever.
        {"project is a pipe", [&] { test::makeFifo(m_dir.file("project/demo.vxpm")); }, BATCH_EXIT_PROJECT,
         "demo.vxpm\" cannot be read: the file cannot be opened"},
        {"height points are a pipe", [&] { test::makeFifo(m_dir.file("project/demo.xyz")); },
         BATCH_EXIT_INPUT, "demo.xyz\" cannot be read: the file cannot be opened"},
        // One point far off the others widens the extent to millions of sectors.
        {"point at 5e8 m", [&] { write("demo.xyz", points + "500000000 5400100 300\n"); }, BATCH_EXIT_PROJECT,
         "its extent of 4995"},
        {"point at 1e300 m", [&] { write("demo.xyz", points + "1e300 1e300 300\n"); }, BATCH_EXIT_PROJECT,
         "its extent of 1E+300 m x 1E+300 m would be cut into more sectors than the 1000000"},
        // A height no terrain node can be made of.
        {"height of 1e308 m", [&] { write("demo.xyz", points + "500100 5400100 1e308\n"); }, BATCH_EXIT_INPUT,
         "demo.xyz\", line 501: the height 1E+308 lies beyond the 1000000 m"},
        {"height of -2e6 m",
         [&] { write("demo.xyz", "500100 5400100 300\n500150 5400150 -2000000\n" + points); },
         BATCH_EXIT_INPUT, "demo.xyz\", line 2: the height -2000000 lies beyond"},
        // Points that span no area make no sector: a run would replace the model by an empty one.
        {"no points", [&] { write("demo.xyz", ""); }, BATCH_EXIT_PROJECT, nothing},
        {"one point", [&] { write("demo.xyz", "500100 5400100 300\n"); }, BATCH_EXIT_PROJECT, nothing},
        {"identical points",
         [&] { write("demo.xyz", "500100 5400100 300\n500100 5400100 300\n500100 5400100 301\n"); },
         BATCH_EXIT_PROJECT, nothing},
        {"points on a line",
         [&] { write("demo.xyz", "500100 5400100 300\n500200 5400100 300\n500300 5400100 300\n"); },
         BATCH_EXIT_PROJECT, nothing},
        {"every source switched off",
         [&] { write("demo.vxpm", replaced(project, "active=\"true\"", "active=\"false\"")); },
         BATCH_EXIT_PROJECT, nothing},
    };
    for (const TCase& c : cases) {
        // A pipe left by the case before is replaced, not written into.
        for (const char* input : {"demo.vxpm", "demo.xyz", "demo.xyz.vstream"})
            fs::remove(m_dir.file("project/" + std::string(input)));
        write("demo.vxpm", project);
        write("demo.xyz", points);
        c.damage();
        const test::TChildResult result = runBounded("CONSOLE EXPORT demo.vxpm DGM");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << "\n" << result.output;
        // After the progress, one line from the program naming the file and the reason.
        ASSERT_FALSE(result.output.empty()) << c.what;
        const size_t last = result.output.rfind('\n', result.output.size() - 2) + 1;
        EXPECT_EQ(result.output.find("vireomodel: "), last) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message, last), std::string::npos) << c.what << "\n" << result.output;
        EXPECT_NE(read("VireoModellog.txt").find(c.message), std::string::npos) << c.what;
        const std::map<std::string, std::string> now = outputs();
        EXPECT_EQ(now.size(), earlier.size()) << c.what;
        for (const auto& [name, bytes] : earlier)
            EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << c.what << ": " << name << " changed";
        for (const std::string& name : listing())
            EXPECT_NE(name.front(), '.') << c.what << ": " << name;
    }
}

TEST_F(ConsoleInputTest, CancellingManySectorsEndsBetweenTwoSectors) {
    // 400 x 200 sectors of 10 m: far more than a cancel may take time for.
    makeProject("--points 2000 --width 4000 --height 2000 --sector 10 --cell 10");
    test::TRunningCommand running(command("CONSOLE EXPORT demo.vxpm DGM"));
    // Late in the terrain's grids, when most tiles exist that a slow cancel would still write.
    ASSERT_TRUE(running.waitFor("(stage 2: 60")) << running.output();
    const auto signalled = std::chrono::steady_clock::now();
    running.signal(SIGINT);
    const test::TChildResult interrupted = running.wait();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    EXPECT_EQ(interrupted.exitCode, BATCH_EXIT_CANCELLED)
        << interrupted.output.substr(interrupted.output.size() - 500);
    EXPECT_LT(took.count(), 1500) << "the run took " << took.count() << " ms to end after the signal";
    EXPECT_EQ(listing(),
              (std::set<std::string>{"demo.vxpm", "demo.xyz", "demo.xyz.vstream", "VireoModellog.txt"}));
}

TEST_F(ConsoleInputTest, AReaderOfTheProgressThatGoesAwayDoesNotEndTheExport) {
    makeProject("--points 3000 --width 1000 --height 500 --sector 50");
    // The first line reaches "head", which then ends; every later line meets a closed pipe.
    const std::string status = m_dir.file("status");
    const std::string first =
        test::runCommand("( sh -c " + test::shellQuote(command("CONSOLE EXPORT demo.vxpm DGM")) +
                         "; echo $? > " + test::shellQuote(status) + " ) | head -n 1");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first.find('\n'), first.size() - 1) << first;
    EXPECT_EQ(test::readFile(status), "0\n");
    for (const char* name : {"modell.res", "modell.rsp", "modell_bim.db", "VireoModellog.txt"})
        EXPECT_TRUE(fs::is_regular_file(m_dir.file("project/" + std::string(name)))) << name;
    EXPECT_NE(read("VireoModellog.txt").find("The generation is complete."), std::string::npos);
}

} // namespace
