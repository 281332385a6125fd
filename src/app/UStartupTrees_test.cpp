// The console's trees step on a project written by a script: the tree file checked by
// xmllint and judged by the script's own reading of the rules; a failed write that leaves
// the earlier file as it was.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "ConsoleTest.h"
#include "FaultInjection.h"
#include "TestSupport.h"

using namespace vx;

namespace {

using test::ConsoleTest;
using test::contents;

class ConsoleTreesTest : public ConsoleTest {
protected:
    // A project of height points with a zero point, and two tree groups with their files: single
    // trees, an outline file of forest polygons and a drawn forest polygon.
    void makeTreesProject() const {
        makeProject("--points 300 --width 1000 --height 500 --sector 500 --zero 500100.5,5400200.25,0");
        test::runCommand("/usr/bin/python3 " + script() + " make " + test::shellQuote(m_dir.file("project")) +
                         " demo.vxpm");
    }
    std::string judge() const {
        int exit = -1;
        test::runCommand("xmllint --noout " + test::shellQuote(m_dir.file("project/trees.xml")), &exit);
        EXPECT_EQ(exit, 0);
        std::string verdict = test::runCommand("/usr/bin/python3 " + script() + " judge " +
                                               test::shellQuote(m_dir.file("project")) + " " +
                                               test::shellQuote(m_dir.file("project/trees.xml")));
        while (!verdict.empty() && verdict.back() == '\n')
            verdict.pop_back();
        return verdict;
    }
    static std::string script() {
        return test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/trees_project.py");
    }
};

// With the terrain and then alone: the file holds the active groups' single and forest trees
// by the rules, and the step alone changes nothing but the tree file.
TEST_F(ConsoleTreesTest, TheStepWritesTheActiveGroupsIntoTreesXml) {
    makeTreesProject();
    const test::TChildResult both = run("CONSOLE EXPORT demo.vxpm DGM TREES");
    ASSERT_EQ(both.exitCode, BATCH_EXIT_DONE) << both.output;
    EXPECT_EQ(judge(), "ok");

    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    std::filesystem::remove(m_dir.file("project/trees.xml"));
    const test::TChildResult alone = run("CONSOLE EXPORT demo.vxpm trees");
    ASSERT_EQ(alone.exitCode, BATCH_EXIT_DONE) << alone.output;
    EXPECT_EQ(judge(), "ok");
    const std::map<std::string, std::string> now = contents(m_dir.file("project"));
    // Forest trees are drawn afresh on every run: the tree file is judged, not compared.
    std::string changed;
    for (const auto& [name, bytes] : earlier)
        if (name != "VireoModellog.txt" && name != "trees.xml" && (!now.count(name) || now.at(name) != bytes))
            changed += name + " ";
    EXPECT_EQ(changed, "");
    EXPECT_EQ(now.size(), earlier.size());
}

TEST_F(ConsoleTreesTest, AFailedWriteExitsWithFourAndKeepsTheEarlierFile) {
    makeTreesProject();
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm TREES").exitCode, BATCH_EXIT_DONE);
    const std::string file = m_dir.file("project/trees.xml");
    const std::string earlier = test::readFile(file);
    const test::TChildResult limited =
        test::runWithFileSizeLimit(static_cast<int64_t>(earlier.size() / 2), [&] {
            int exit = -1;
            const std::string out = test::runCommand(command("CONSOLE EXPORT demo.vxpm TREES"), &exit);
            return std::to_string(exit) + "|" + out;
        });
    EXPECT_EQ(limited.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << limited.output;
    EXPECT_NE(limited.output.find("trees.xml\" could not be written"), std::string::npos) << limited.output;
    EXPECT_EQ(test::readFile(file), earlier);
}

// A folder the user may not write into: code 4 naming it, the earlier file unchanged.
TEST_F(ConsoleTreesTest, AReadOnlyFolderExitsWithFourAndKeepsTheEarlierFile) {
    makeTreesProject();
    ASSERT_EQ(run("CONSOLE EXPORT demo.vxpm TREES").exitCode, BATCH_EXIT_DONE);
    const std::map<std::string, std::string> earlier = contents(m_dir.file("project"));
    const test::TChildResult child = runInReadOnlyFolder("CONSOLE EXPORT demo.vxpm TREES");
    if (child.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "the unprivileged user is not available";
    EXPECT_EQ(child.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << child.output;
    EXPECT_NE(child.output.find("not writable"), std::string::npos) << child.output;
    EXPECT_EQ(test::readFile(m_dir.file("project/trees.xml")), earlier.at("trees.xml"));
}

} // namespace
