#include "core/UOutputPublisher.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "FaultInjection.h"
#include "TestSupport.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

const test::TStep* g_step = nullptr;

bool writeText(const std::string& Apath, const std::string& Atext) {
    std::ofstream(Apath, std::ios::binary) << Atext;
    return true;
}

// The set of a definition and numbered parts the tests publish.
bool isModelOutput(const std::string& Aname) {
    return Aname == "model.def" || Aname.rfind("model_", 0) == 0;
}

// Killed before any of its renames, a publishing of one file leaves the earlier file or the
// new one whole (or, between the two, none); the next publisher of the file puts the earlier
// one back before anything else.
TEST(OutputPublisherTest, AFileKilledAtAnyRenameIsUndoneByTheNextPublisher) {
    test::TTempDir dir;
    const std::string file = dir.file("trees.xml");
    const test::TChildResult counted = test::runForked([&] {
        static int renames = 0;
        setPublishHook(+[] { ++renames; });
        return std::to_string(
            publishFile(file, [](const std::string& Apath) { return writeText(Apath, "new"); }) ? renames
                                                                                                : -1);
    });
    const int renames = std::stoi(counted.output);
    ASSERT_GE(renames, 3) << counted.output;
    for (int kill = 1; kill <= renames; ++kill) {
        SCOPED_TRACE("killed before rename " + std::to_string(kill));
        dir.write("trees.xml", "earlier");
        const test::TChildResult child = test::runKilledAtStep(kill, [&](const test::TStep& Astep) {
            g_step = &Astep;
            setPublishHook(+[] { (*g_step)(); });
            publishFile(file, [](const std::string& Apath) { return writeText(Apath, "new"); });
            return std::string("not killed");
        });
        ASSERT_EQ(child.signal, SIGKILL) << child.output;
        if (fs::exists(file)) {
            EXPECT_TRUE(test::readFile(file) == "earlier" || test::readFile(file) == "new");
        }
        {
            TOutputPublisher next(file);
            ASSERT_TRUE(next.prepare()) << next.failed() << ": " << next.reason();
            EXPECT_EQ(test::readFile(file), "earlier");
        }
        EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"trees.xml"});
    }
    EXPECT_TRUE(publishFile(file, [](const std::string& Apath) { return writeText(Apath, "new"); }));
    EXPECT_EQ(test::readFile(file), "new");
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"trees.xml"});
}

// A set of a definition and numbered parts: the new set replaces the earlier one whole, parts
// of a larger earlier set included, and links among the names are replaced, not followed.
TEST(OutputPublisherTest, ASetReplacesTheEarlierOneWholeAndLinksOfItsNames) {
    test::TTempDir dir;
    fs::create_directories(dir.file("out"));
    fs::create_directories(dir.file("elsewhere"));
    dir.write("elsewhere/target", "kept");
    // What the link leads to looks like a killed run's folder: none of it is ours to put back.
    fs::create_directories(dir.file("elsewhere/earlier"));
    dir.write("elsewhere/earlier/model_3.part", "someone else's part");
    dir.write("out/model.def", "earlier definition");
    dir.write("out/model_2.part", "earlier part 2");
    dir.write("out/other.txt", "not of the set");
    fs::create_symlink(dir.file("elsewhere/target"), dir.file("out/model_1.part"));
    // The run's folder name is taken by a link to a folder with a file.
    fs::create_symlink(dir.file("elsewhere"), dir.file("out/.model.staging"));
    {
        TOutputPublisher publisher(dir.file("out/"), "model", isModelOutput, "model.def");
        ASSERT_TRUE(publisher.prepare()) << publisher.reason();
        writeText(publisher.stagingPath() + "model.def", "new definition");
        writeText(publisher.stagingPath() + "model_1.part", "new part 1");
        ASSERT_TRUE(publisher.publish()) << publisher.failed() << ": " << publisher.reason();
    }
    EXPECT_EQ(test::fileNamesIn(dir.file("out")),
              (std::vector<std::string>{"model.def", "model_1.part", "other.txt"}));
    EXPECT_EQ(test::readFile(dir.file("out/model.def")), "new definition");
    EXPECT_EQ(test::readFile(dir.file("out/model_1.part")), "new part 1");
    EXPECT_FALSE(fs::is_symlink(dir.file("out/model_1.part")));
    EXPECT_EQ(test::fileNamesIn(dir.file("elsewhere")), (std::vector<std::string>{"earlier", "target"}));
    EXPECT_EQ(test::readFile(dir.file("elsewhere/target")), "kept");
    ASSERT_TRUE(fs::exists(dir.file("elsewhere/earlier/model_3.part")));
    EXPECT_EQ(test::readFile(dir.file("elsewhere/earlier/model_3.part")), "someone else's part");
}

// What a killed run left under the names the run's folder and its subfolders have is trusted
// only where the run itself could have made it: a link there, whether it leads nowhere or to
// a folder holding files of the set's names, is removed as it is. The outputs in place stay,
// and nothing comes in from where the link leads.
TEST(OutputPublisherTest, LinksUnderTheRunsFolderNamesAreRemovedNotFollowed) {
    struct TCase {
        const char* link; // in the output folder
        const char* to;   // in the test's folder
    };
    const TCase cases[] = {
        {".model.staging", "nowhere"},
        {".model.staging/earlier", "nowhere"},
        {".model.staging/earlier", "elsewhere"},
        {".model.staging/replaced", "nowhere"},
        {".model.staging/replaced", "elsewhere"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.to);
        test::TTempDir dir;
        const std::string link = dir.file(std::string("out/") + c.link);
        fs::create_directories(fs::path(link).parent_path());
        dir.write("out/model.def", "earlier definition");
        dir.write("out/model_1.part", "earlier part");
        fs::create_directories(dir.file("elsewhere"));
        dir.write("elsewhere/model.def", "someone else's definition");
        dir.write("elsewhere/model_1.part", "someone else's part");
        fs::create_symlink(dir.file(c.to), link);
        {
            TOutputPublisher publisher(dir.file("out/"), "model", isModelOutput, "model.def");
            ASSERT_TRUE(publisher.prepare()) << publisher.failed() << ": " << publisher.reason();
            EXPECT_EQ(test::fileNamesIn(publisher.stagingPath()), std::vector<std::string>{});
        }
        EXPECT_EQ(test::fileNamesIn(dir.file("out")),
                  (std::vector<std::string>{"model.def", "model_1.part"}));
        EXPECT_EQ(test::readFile(dir.file("out/model.def")), "earlier definition");
        EXPECT_EQ(test::readFile(dir.file("out/model_1.part")), "earlier part");
        EXPECT_EQ(test::fileNamesIn(dir.file("elsewhere")),
                  (std::vector<std::string>{"model.def", "model_1.part"}));
        EXPECT_EQ(test::readFile(dir.file("elsewhere/model_1.part")), "someone else's part");
    }
}

// What a reader of the output folder finds between two renames of a publishing.
struct TSeenSet {
    std::string folder;
    std::vector<std::string> mixed; // parts missing or earlier while the new definition stood
};
TSeenSet* g_seen = nullptr;

// A reader that trusts the definition: once the new one is in place, every part it names
// must be new as well.
void lookAtSet() {
    const auto text = [](const std::string& Apath) {
        return fs::exists(Apath) ? test::readFile(Apath) : std::string("(missing)");
    };
    if (text(g_seen->folder + "model.def") != "new definition")
        return;
    for (const char* part : {"model_1.part", "model_2.part", "model_3.part"})
        if (text(g_seen->folder + part) != std::string("new ") + part)
            g_seen->mixed.push_back(std::string(part) + ": " + text(g_seen->folder + part));
}

// The definition names the parts, so it comes in last: a reader who finds the new one at any
// moment of a publishing finds every new part beside it, none missing and none earlier.
TEST(OutputPublisherTest, TheNewDefinitionComesInOnlyAfterEveryNewPart) {
    test::TTempDir dir;
    fs::create_directories(dir.file("out"));
    dir.write("out/model.def", "earlier definition");
    for (const char* part : {"model_1.part", "model_2.part", "model_3.part"})
        dir.write(std::string("out/") + part, std::string("earlier ") + part);
    TSeenSet seen{dir.file("out/"), {}};
    g_seen = &seen;
    const TPublishHook before = setPublishHook(&lookAtSet);
    {
        TOutputPublisher publisher(dir.file("out/"), "model", isModelOutput, "model.def");
        ASSERT_TRUE(publisher.prepare()) << publisher.reason();
        // Written in the order a generator writes them: the definition first.
        writeText(publisher.stagingPath() + "model.def", "new definition");
        for (const char* part : {"model_1.part", "model_2.part", "model_3.part"})
            writeText(publisher.stagingPath() + part, std::string("new ") + part);
        EXPECT_TRUE(publisher.publish()) << publisher.failed() << ": " << publisher.reason();
    }
    setPublishHook(before);
    lookAtSet();
    g_seen = nullptr;
    EXPECT_EQ(seen.mixed, std::vector<std::string>{});
    EXPECT_EQ(test::readFile(dir.file("out/model_3.part")), "new model_3.part");
}

} // namespace
