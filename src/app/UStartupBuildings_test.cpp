// The console's buildings step on a project written by a script: the buildings file judged
// by the independent reader vxres, xmllint and sqlite3, with and without the terrain step,
// and a failed write that leaves the earlier files as they were.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ConsoleTest.h"
#include "FaultInjection.h"
#include "TestSupport.h"

using namespace vx;

namespace {

using test::ConsoleTest;
using test::contents;

class ConsoleBuildingsTest : public ConsoleTest {
protected:
    void makeBuildingsProject() const {
        makeProject("--points 400 --width 600 --height 400 --sector 300 --heighter delaunay "
                    "--zero 500100.5,5400200.25,0");
        test::runCommand("/usr/bin/python3 " + script() + " make " + test::shellQuote(m_dir.file("project")) +
                         " demo.vxpm");
    }
    std::string judge() const {
        std::string verdict = test::runCommand("/usr/bin/python3 " + script() + " judge " +
                                               test::shellQuote(m_dir.file("project")) + " " +
                                               test::shellQuote(m_dir.file("project/buildings.res")));
        while (!verdict.empty() && verdict.back() == '\n')
            verdict.pop_back();
        return verdict;
    }
    static std::string script() {
        return test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/buildings_project.py");
    }
};

// With the terrain, then alone over the terrain written before: the buildings file holds the
// active lists and groups, and the step alone changes nothing but its own files.
TEST_F(ConsoleBuildingsTest, TheStepWritesTheActiveBuildingsIntoBuildingsRes) {
    makeBuildingsProject();
    const test::TChildResult both = run("CONSOLE EXPORT demo.vxpm DGM BUILDINGS");
    ASSERT_EQ(both.exitCode, BATCH_EXIT_DONE) << both.output;
    EXPECT_EQ(judge(), "ok");

    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const test::TChildResult alone = run("CONSOLE EXPORT demo.vxpm buildings");
    ASSERT_EQ(alone.exitCode, BATCH_EXIT_DONE) << alone.output;
    EXPECT_EQ(judge(), "ok");
    const std::map<std::string, std::string> now = contents(m_dir.file("project"));
    std::string changed;
    for (const auto& [name, bytes] : earlier)
        if (name != "VireoModellog.txt" && name != "buildings.res" && name != "buildings_bim.db" &&
            (!now.count(name) || now.at(name) != bytes))
            changed += name + " ";
    EXPECT_EQ(changed, "");
    EXPECT_EQ(now.size(), earlier.size());
}

TEST_F(ConsoleBuildingsTest, AFailedWriteExitsWithFourAndKeepsTheEarlierFiles) {
    makeBuildingsProject();
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm DGM BUILDINGS").exitCode, BATCH_EXIT_DONE);
    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const std::string& file = earlier.at("buildings.res");
    const test::TChildResult limited = test::runWithFileSizeLimit(static_cast<int64_t>(file.size() / 2), [&] {
        int exit = -1;
        const std::string out = test::runCommand(command("CONSOLE EXPORT demo.vxpm BUILDINGS"), &exit);
        return std::to_string(exit) + "|" + out;
    });
    EXPECT_EQ(limited.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << limited.output;
    EXPECT_NE(limited.output.find("buildings.res\" could not be written"), std::string::npos)
        << limited.output;
    const std::map<std::string, std::string> now = contents(m_dir.file("project"));
    EXPECT_EQ(now.at("buildings.res"), file);
    EXPECT_EQ(now.at("buildings_bim.db"), earlier.at("buildings_bim.db"));
    EXPECT_EQ(now.size(), earlier.size()) << "no staging folder left";
}

} // namespace
