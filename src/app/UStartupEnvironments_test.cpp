// The console's environments step on a project written by a script: the resource file
// judged by an independent reader, zlib, xmllint and ImageMagick; a failed write and an
// interrupted run that leave the earlier file as it was; the output folder's lock.

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleTest.h"
#include "EnvironmentResJudge.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "platform/UFileLock.h"

using namespace vx;

namespace {

using test::ConsoleTest;

constexpr const char* FOLDER_LOCK = ".vireomodel.lock";
// Squares enough that writing them outlasts the time between the lock file showing and the
// signal arriving by far (seconds against milliseconds); loading them before the step takes
// as long again, longer on a busy machine, so the wait for the lock is generous.
constexpr int32_t INTERRUPTED_SQUARES = 2500;

std::string plain(const std::string& Aguid) {
    std::string digits;
    for (const char c : Aguid)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    return digits;
}

class ConsoleEnvironmentsTest : public ConsoleTest {
protected:
    // Writes the project, its shape file with Acount squares; the GUIDs of the root, the user
    // group, the import and the inactive leaf.
    std::vector<std::string> makeEnvironmentsProject(int32_t Acount = 4) const {
        std::istringstream lines(test::runCommand(
            "/usr/bin/python3 " +
            test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/make_environments_project.py") + " " +
            test::shellQuote(m_dir.file("project")) + " " + std::to_string(test::CLASH_COLOR_1) + " " +
            std::to_string(test::CLASH_COLOR_2) + " " + std::to_string(Acount)));
        std::vector<std::string> guids;
        for (std::string line; std::getline(lines, line);)
            guids.push_back(plain(line));
        return guids;
    }

    std::map<std::string, int32_t> entries() const {
        std::filesystem::create_directories(m_dir.file("judged"));
        const std::string json = test::environmentsJudge(
            {"entries", m_dir.file("project/environments.res"), m_dir.file("judged")});
        std::map<std::string, int32_t> result;
        static const std::regex item(R"re("([^"]+)": \[(\d+), \d+\])re");
        for (auto it = std::sregex_iterator(json.begin(), json.end(), item); it != std::sregex_iterator();
             ++it)
            result[(*it)[1]] = std::stoi((*it)[2]);
        return result;
    }

    // The project folder's names but the process log and the import's GUID side file, which
    // loading the project writes before any step runs.
    std::set<std::string> stepListing() const {
        std::set<std::string> names = listing();
        names.erase("VireoModellog.txt");
        names.erase("landuse.globalids.xml");
        return names;
    }

    std::string xpath(const std::string& Aexpression) const {
        std::string value = test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                             test::shellQuote(m_dir.file("judged/inventory.xml")));
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }
};

TEST_F(ConsoleEnvironmentsTest, TheStepWritesTheTreeIntoEnvironmentsRes) {
    const std::vector<std::string> guids = makeEnvironmentsProject();
    ASSERT_EQ(guids.size(), 4u);
    const std::string &root = guids[0], &group = guids[1], &imported = guids[2], &inactive = guids[3];
    const test::TChildResult result = run("CONSOLE EXPORT landuse.vxpm ENVIRONMENTS");
    ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;

    const std::map<std::string, int32_t> found = entries();
    std::set<std::string> nodes, objects, textures, sources;
    for (const auto& [rid, type] : found) {
        if (rid.rfind("ONE_", 0) == 0)
            nodes.insert(rid.substr(4));
        else if (rid.rfind("OE_", 0) == 0)
            objects.insert(rid);
        else if (rid.rfind("T_", 0) == 0)
            textures.insert(rid);
        else if (rid.rfind("SE_", 0) == 0)
            sources.insert(rid);
    }
    // The root, the user group, the import and its two rule children; not the inactive leaf.
    EXPECT_EQ(nodes.size(), 5u);
    for (const std::string& guid : {root, group, imported})
        EXPECT_EQ(nodes.count(guid), 1u) << guid;
    EXPECT_EQ(nodes.count(inactive), 0u);
    // One object per routed shape ("Acker" has no rule), numbered by the data source, each
    // under a child's GUID.
    std::set<std::string> numbers;
    for (const std::string& rid : objects) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(rid, parts, std::regex("OE_([0-9A-F]{4,})_([0-9A-F]{32})"))) << rid;
        numbers.insert(parts[1]);
        EXPECT_EQ(nodes.count(parts[2]), 1u) << rid;
        EXPECT_EQ(found.at(rid), 7);
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"0000", "0001", "0002"}));
    // The two styles' keys share their CRC-32: "T_" with the CRC's 32 digits, then "_1". The
    // referee writes the key out from the values the script gave the styles.
    ASSERT_EQ(textures.size(), 2u);
    const std::string textureId = *textures.begin();
    EXPECT_EQ(textureId, test::environmentsJudge(
                             {"bordertextureid", "3", std::to_string(test::CLASH_COLOR_1), "255", "0", "0"}));
    EXPECT_EQ(*textures.rbegin(), textureId + "_1");
    for (const std::string& rid : textures) {
        EXPECT_EQ(found.at(rid), 14);
        // Whichever colour it carries, the tile read by ImageMagick is the pattern.
        const std::string tile = m_dir.file("judged/" + rid + ".dds");
        const double psnr = std::max(std::stod(test::environmentsJudge(
                                         {"tile", tile, "3", std::to_string(test::CLASH_COLOR_1), "255"})),
                                     std::stod(test::environmentsJudge(
                                         {"tile", tile, "3", std::to_string(test::CLASH_COLOR_2), "255"})));
        EXPECT_GE(psnr, 30.0) << rid;
    }
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(found.at(*sources.begin()), 11);
    EXPECT_EQ(found.at("D" + *sources.begin()), 5);

    int exit = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(m_dir.file("judged/inventory.xml")), &exit);
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(xpath("count(//entry)"), "5");
    EXPECT_EQ(xpath("string(/zvdatafile/inventory/entry/entry[@info='Nutzung']/@name)"), "ONE_" + group);
}

TEST_F(ConsoleEnvironmentsTest, AFailedWriteExitsWithFourAndKeepsTheEarlierFile) {
    makeEnvironmentsProject();
    ASSERT_EQ(run("CONSOLE EXPORT landuse.vxpm ENVIRONMENTS").exitCode, BATCH_EXIT_DONE);
    const std::string file = m_dir.file("project/environments.res");
    const std::string earlier = test::readFile(file);
    const std::set<std::string> before = listing();
    const test::TChildResult limited =
        test::runWithFileSizeLimit(static_cast<int64_t>(earlier.size() / 2), [&] {
            int exit = -1;
            const std::string out =
                test::runCommand(command("CONSOLE EXPORT landuse.vxpm ENVIRONMENTS"), &exit);
            return std::to_string(exit) + "|" + out;
        });
    EXPECT_EQ(limited.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << limited.output;
    EXPECT_NE(limited.output.find("environments.res\" could not be written"), std::string::npos)
        << limited.output;
    EXPECT_EQ(test::readFile(file), earlier);
    EXPECT_EQ(listing(), before);
}

// A run of another session holds the output folder's lock: the step leaves the folder alone
// with code 6, naming the lock; once the holder is gone the step runs and takes its lock file
// away with it.
TEST_F(ConsoleEnvironmentsTest, AFolderAnotherRunHoldsIsLeftAlone) {
    makeEnvironmentsProject();
    const std::string file = m_dir.file("project/environments.res");
    const std::string earlier = "the other run's file";
    m_dir.write("project/environments.res", earlier);
    const std::string lock = m_dir.file(std::string("project/") + FOLDER_LOCK);
    test::TSecondProcess holder([lock] {
        static TFileLock held(lock);
        return std::string(held.locked() ? "held" : "refused");
    });
    ASSERT_EQ(holder.ready(), "held");
    const std::set<std::string> before = stepListing();
    const test::TChildResult refused = run("CONSOLE EXPORT landuse.vxpm ENVIRONMENTS");
    EXPECT_EQ(refused.exitCode, BATCH_EXIT_RUNNING) << refused.output;
    EXPECT_NE(refused.output.find(lock), std::string::npos) << refused.output;
    EXPECT_EQ(test::readFile(file), earlier);
    EXPECT_EQ(stepListing(), before);
    holder.release();

    const test::TChildResult after = run("CONSOLE EXPORT landuse.vxpm ENVIRONMENTS");
    EXPECT_EQ(after.exitCode, BATCH_EXIT_DONE) << after.output;
    EXPECT_NE(test::readFile(file), earlier);
    EXPECT_EQ(listing().count(FOLDER_LOCK), 0u);
}

// Ctrl+C while the step writes: the run ends as cancelled and the earlier file stays as it
// was, with nothing of the new one beside it. The step holds the folder's lock file only
// while it writes, so the signal goes out once that file shows.
TEST_F(ConsoleEnvironmentsTest, AnInterruptWhileWritingEndsAsCancelledAndKeepsTheEarlierFile) {
    makeEnvironmentsProject(INTERRUPTED_SQUARES);
    const std::string earlier = "the earlier file";
    m_dir.write("project/environments.res", earlier);
    const std::set<std::string> before = stepListing();
    const std::string lock = m_dir.file(std::string("project/") + FOLDER_LOCK);
    test::TRunningCommand running(command("CONSOLE EXPORT landuse.vxpm ENVIRONMENTS"));
    ASSERT_TRUE(test::TRunningCommand::waitForPath(lock)) << "the step did not begin";
    running.signal(SIGINT);
    const test::TChildResult interrupted = running.wait();
    EXPECT_EQ(interrupted.exitCode, BATCH_EXIT_CANCELLED) << interrupted.output;
    EXPECT_EQ(test::readFile(m_dir.file("project/environments.res")), earlier);
    EXPECT_EQ(stepListing(), before);
}

} // namespace
