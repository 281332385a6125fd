// The console export's outputs under a hostile user and a failing machine: links among the
// output names, outputs that would replace inputs, publishing that cannot finish, a second
// session on the same folder, full disks and file-size limits, an unwritable log, leftovers
// of killed saves, and folder names the storage must cope with.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string_view>

#include <sys/stat.h>

#include "ConsoleTest.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "platform/UFileLock.h"
#include "project/UvxPMApplicationBatch.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

using test::ConsoleTest;
using test::contents;

constexpr const char* SMALL_PROJECT = "--points 500 --width 200 --height 200 --sector 100";
constexpr const char* EXPORT = "CONSOLE EXPORT demo.vxpm DGM";
constexpr const char* STAGING = ".modell.staging";
constexpr const char* FOLDER_LOCK = ".vireomodel.lock";

// The outputs of a data set in Afolder, without what every run rewrites (the log) and the
// inputs with their caches.
std::map<std::string, std::string> outputs(const std::string& Afolder) {
    std::map<std::string, std::string> files = contents(Afolder);
    for (auto it = files.begin(); it != files.end();)
        it = it->first.rfind("modell", 0) == 0 ? std::next(it) : files.erase(it);
    return files;
}

void expectSameOutputs(const std::map<std::string, std::string>& Aearlier, const std::string& Afolder,
                       const std::string& Awhat) {
    const std::map<std::string, std::string> now = outputs(Afolder);
    EXPECT_EQ(now.size(), Aearlier.size()) << Awhat;
    for (const auto& [name, bytes] : Aearlier)
        EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << Awhat << ": " << name << " changed";
}

bool isLink(const std::string& Apath) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(Apath, error));
}

TEST_F(ConsoleTest, LinksAmongTheOutputNamesAreReplacedNeverFollowed) {
    makeProject(SMALL_PROJECT);
    ASSERT_EQ(run(EXPORT).exitCode, BATCH_EXIT_DONE);
    fs::create_directories(m_dir.file("outside"));
    struct TCase {
        const char* name;
        const char* target; // below the test's folder; empty: a link to nowhere
    } cases[] = {
        {STAGING, "outside"},
        {STAGING, "outside/keep.txt"},
        {STAGING, ""},
        {"VireoModellog.txt", "outside/keep.txt"},
        {"modell.rsp", "outside/keep.txt"},
        {"modell_bim.db", "outside/keep.txt"},
    };
    for (const TCase& c : cases) {
        const std::string what = std::string(c.name) + " -> " + c.target;
        m_dir.write("outside/keep.txt", "kept");
        const std::string link = m_dir.file(std::string("project/") + c.name);
        std::error_code error;
        fs::remove(link, error);
        fs::create_symlink(*c.target ? m_dir.file(c.target) : m_dir.file("nowhere"), link);
        const test::TChildResult result = run(EXPORT);
        EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << what << "\n" << result.output;
        // Nothing outside the project folder is touched.
        EXPECT_EQ(listing("outside"), std::set<std::string>{"keep.txt"}) << what;
        EXPECT_EQ(test::readFile(m_dir.file("outside/keep.txt")), "kept") << what;
        EXPECT_FALSE(isLink(link)) << what;
        EXPECT_FALSE(fs::exists(m_dir.file("nowhere"))) << what;
    }
    EXPECT_NE(test::readFile(m_dir.file("project/VireoModellog.txt")).find("The generation is complete."),
              std::string::npos);
    for (const std::string& name : listing())
        EXPECT_NE(name.front(), '.') << name;
}

// One column of the table below: a step, run on a project of its own in a folder of its own.
struct TStepColumn {
    const char* step;
    const char* folder;
    const char* project;
    const char* output;   // an output of the step
    const char* staging;  // the step's own folder beside its outputs while it runs
    const char* sideFile; // a file that loading the project writes beside an input; null: none
    const char* input;    // an input file of the step
};

const TStepColumn STEP_COLUMNS[] = {
    {"DGM", "dgm", "demo.vxpm", "modell.rsp", STAGING, nullptr, "demo.xyz"},
    {"ENVIRONMENTS", "environments", "landuse.vxpm", "environments.res", ".environments.res.staging",
     "landuse.globalids.xml", "landuse.shp"},
    {"BUILDINGS", "buildings", "demo.vxpm", "buildings.res", ".buildings.res.staging", nullptr, "city.gml"},
    {"TREES", "trees", "demo.vxpm", "trees.xml", ".trees.xml.staging", nullptr, "forest.txt"},
};

class ConsoleStepsTest : public ConsoleTest {
protected:
    void makeStepProject(const TStepColumn& Acolumn) const {
        const std::string folder = test::shellQuote(m_dir.file(Acolumn.folder));
        const auto script = [](const char* Aname) {
            return "/usr/bin/python3 " +
                   test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/" + Aname) + " ";
        };
        const std::string step = Acolumn.step;
        if (step == "ENVIRONMENTS") {
            fs::create_directories(m_dir.file(Acolumn.folder));
            test::runCommand(script("make_environments_project.py") + folder + " 3980764 4229128");
            return;
        }
        makeProject(step == "BUILDINGS"
                        ? "--points 400 --width 600 --height 400 --sector 300 --heighter delaunay "
                          "--zero 500100.5,5400200.25,12.5"
                    : step == "TREES" ? "--points 300 --width 1000 --height 500 --sector 500 "
                                        "--zero 500100.5,5400200.25,0"
                                      : SMALL_PROJECT,
                    Acolumn.folder);
        if (step == "BUILDINGS")
            test::runCommand(script("buildings_project.py") + "make " + folder + " demo.vxpm");
        if (step == "TREES")
            test::runCommand(script("trees_project.py") + "make " + folder + " demo.vxpm");
    }
    // Opens the test's folders and files to every user, as the unprivileged user needs them.
    void openToAll() const {
        test::setMode(m_dir.path(), 0777);
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
            if (!entry.is_symlink())
                test::setMode(entry.path().string(), entry.is_directory() ? 0777 : 0666);
    }
};

// Whatever stands in the place of a step's files, every step publishes as the terrain step
// does: nothing outside the folder is touched, a link is replaced rather than followed, and a
// read-only file of another user in a folder the user may write in is replaced.
TEST_F(ConsoleStepsTest, EveryStepPublishesAlikeWhateverStandsInPlaceOfItsFiles) {
    for (const TStepColumn& c : STEP_COLUMNS) {
        makeStepProject(c);
        // The buildings stand on the terrain of an earlier run.
        const std::string steps = std::string(c.step) == "BUILDINGS" ? "DGM BUILDINGS" : c.step;
        const test::TChildResult first =
            run(std::string("CONSOLE EXPORT ") + c.project + " " + steps, c.folder);
        ASSERT_EQ(first.exitCode, BATCH_EXIT_DONE) << c.step << "\n" << first.output;
        ASSERT_TRUE(fs::is_regular_file(m_dir.file(std::string(c.folder) + "/" + c.output))) << c.step;
    }
    enum class TFault { stagingLinkToFolder, outputLinkToFile, sideFileLinkToFile, foreignReadOnlyOutput };
    const struct TRow {
        const char* what;
        TFault fault;
    } rows[] = {
        {"the run's folder a link to a folder with files", TFault::stagingLinkToFolder},
        {"the output a link to a file elsewhere", TFault::outputLinkToFile},
        {"the side file of an input a link to a file elsewhere", TFault::sideFileLinkToFile},
        {"the output read-only, of another user", TFault::foreignReadOnlyOutput},
    };
    for (const TRow& row : rows)
        for (const TStepColumn& c : STEP_COLUMNS) {
            const std::string what = std::string(c.step) + ", " + row.what;
            const std::string folder = std::string(c.folder) + "/";
            const char* name = row.fault == TFault::stagingLinkToFolder  ? c.staging
                               : row.fault == TFault::sideFileLinkToFile ? c.sideFile
                                                                         : c.output;
            if (!name)
                continue;
            const std::string path = m_dir.file(folder + name);
            fs::remove_all(m_dir.file("outside"));
            fs::create_directories(m_dir.file("outside"));
            m_dir.write("outside/keep.txt", "kept");
            const std::string command = std::string("CONSOLE EXPORT ") + c.project + " " + c.step;
            test::TChildResult result;
            if (row.fault == TFault::foreignReadOnlyOutput) {
                openToAll();
                test::setMode(path, 0444);
                result = test::runAsNobody([&] {
                    int exit = -1;
                    const std::string out = test::runCommand(this->command(command, c.folder), &exit);
                    return std::to_string(exit) + "|" + out;
                });
                if (result.output == test::NOBODY_REFUSED)
                    GTEST_SKIP() << "the unprivileged user is not available";
                EXPECT_EQ(result.output.substr(0, 2), "0|") << what << "\n" << result.output;
                struct stat found {};
                ASSERT_EQ(::lstat(path.c_str(), &found), 0) << what;
                EXPECT_NE(found.st_uid, 0u) << what << ": the earlier file was not replaced";
            } else {
                std::error_code error;
                fs::remove_all(path, error);
                fs::create_symlink(
                    m_dir.file(row.fault == TFault::stagingLinkToFolder ? "outside" : "outside/keep.txt"),
                    path);
                result = run(command, c.folder);
                EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << what << "\n" << result.output;
            }
            EXPECT_EQ(listing("outside"), std::set<std::string>{"keep.txt"}) << what;
            EXPECT_TRUE(fs::exists(m_dir.file("outside/keep.txt")) &&
                        test::readFile(m_dir.file("outside/keep.txt")) == "kept")
                << what << ": the file a link points to was changed";
            EXPECT_FALSE(isLink(path)) << what;
            EXPECT_TRUE(row.fault == TFault::stagingLinkToFolder || fs::is_regular_file(path)) << what;
            for (const std::string& entry : listing(c.folder))
                EXPECT_NE(entry.front(), '.') << what << ": " << entry;
        }
}

// A pipe in place of an input of any step is refused at once: code 3, naming the file, and
// the step's earlier outputs are kept. (Opened to read, a pipe would wait for a writer that
// never comes.)
TEST_F(ConsoleStepsTest, APipeInPlaceOfAnInputOfAnyStepIsRefusedAtOnce) {
    for (const TStepColumn& c : STEP_COLUMNS) {
        makeStepProject(c);
        const std::string steps = std::string(c.step) == "BUILDINGS" ? "DGM BUILDINGS" : c.step;
        const std::string args = std::string("CONSOLE EXPORT ") + c.project + " ";
        ASSERT_EQ(run(args + steps, c.folder).exitCode, BATCH_EXIT_DONE) << c.step;
        const std::string output = m_dir.file(std::string(c.folder) + "/" + c.output);
        const std::string earlier = test::readFile(output);
        test::makeFifo(m_dir.file(std::string(c.folder) + "/" + c.input));
        int exit = -1;
        const std::string out = test::runCommand(
            "timeout -s KILL 120 sh -c " + test::shellQuote(command(args + c.step, c.folder)), &exit);
        EXPECT_EQ(exit, BATCH_EXIT_INPUT) << c.step << "\n" << out;
        EXPECT_NE(out.find(c.input), std::string::npos) << c.step << "\n" << out;
        EXPECT_TRUE(test::readFile(output) == earlier) << c.step << ": the earlier output changed";
    }
}

// Whether an error line of the process log names Afile.
bool logsErrorNaming(const std::string& Alog, const std::string& Afile) {
    const std::string text = test::readFile(Alog);
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        if (line.find(": Error: ") != std::string_view::npos && line.find(Afile) != std::string_view::npos)
            return true;
        at = end + 1;
    }
    return false;
}

// A damaged input of any step is refused: code 3 with the file named in the log, and the
// step's earlier output kept byte for byte. Each row damages one input of one step; the
// others are left as they were written.
TEST_F(ConsoleStepsTest, ADamagedInputOfAnyStepIsRefusedNamingIt) {
    enum class TDamage { keepShare, keepBytes, randomBytes, shapeParts, shapeX, version7 };
    const struct TRow {
        const char* what;
        const char* step;
        const char* file;
        TDamage damage;
        double value; // the share or count of bytes kept, or the x written into a shape
    } rows[] = {
        {"a shape file cut to 60 %", "ENVIRONMENTS", "landuse.shp", TDamage::keepShare, 0.6},
        {"a shape claiming 2^31 - 1 parts", "ENVIRONMENTS", "landuse.shp", TDamage::shapeParts, 0},
        {"a shape with a point at NaN", "ENVIRONMENTS", "landuse.shp", TDamage::shapeX,
         std::numeric_limits<double>::quiet_NaN()},
        {"a shape with a point at 1e308", "ENVIRONMENTS", "landuse.shp", TDamage::shapeX, 1e308},
        {"a shape table of random bytes", "ENVIRONMENTS", "landuse.dbf", TDamage::randomBytes, 0},
        {"a CityGML file cut in half", "BUILDINGS", "city.gml", TDamage::keepShare, 0.5},
        {"a CityGML file of random bytes", "BUILDINGS", "city.gml", TDamage::randomBytes, 0},
        {"a POL file cut to 60 %", "BUILDINGS", "houses.pol", TDamage::keepShare, 0.6},
        {"a BFX file cut at byte 900", "BUILDINGS", "house.bfx", TDamage::keepBytes, 900},
        {"a BFX file of version 7", "BUILDINGS", "house.bfx", TDamage::version7, 0},
        {"a BAA file cut to 100 bytes", "TREES", "survey.baa", TDamage::keepBytes, 100},
    };
    const auto damaged = [&](const TRow& Arow, std::string Abytes, const std::string& Afolder) {
        switch (Arow.damage) {
        case TDamage::keepShare:
            return Abytes.substr(0, static_cast<size_t>(Abytes.size() * Arow.value));
        case TDamage::keepBytes:
            return Abytes.substr(0, static_cast<size_t>(Arow.value));
        case TDamage::randomBytes: {
            std::mt19937 random(7);
            for (char& c : Abytes)
                c = static_cast<char>(random());
            return Abytes;
        }
        case TDamage::version7:
            Abytes.replace(Abytes.find("version=\"1\""), 11, "version=\"7\"");
            return Abytes;
        case TDamage::shapeParts:
        case TDamage::shapeX: {
            // The second shape, which a rule takes: its part count, or the x of its second corner.
            const std::string index = test::readFile(m_dir.file(Afolder + "landuse.shx"));
            if (Arow.damage == TDamage::shapeParts)
                test::setShapePartCount(Abytes, index, 1, std::numeric_limits<int32_t>::max());
            else
                test::setShapeCornerX(Abytes, index, 1, 1, Arow.value);
            return Abytes;
        }
        }
        return Abytes;
    };
    for (const TStepColumn& c : STEP_COLUMNS) {
        const std::string step = c.step;
        if (std::none_of(std::begin(rows), std::end(rows),
                         [&](const TRow& Arow) { return step == Arow.step; }))
            continue;
        makeStepProject(c);
        const std::string folder = std::string(c.folder) + "/";
        if (step == "BUILDINGS")
            test::runCommand(
                "/usr/bin/python3 " +
                test::shellQuote(std::string(VX_FIXTURES_DIR) + "/project/buildings_project.py") + " bfx " +
                test::shellQuote(m_dir.file(c.folder)) + " demo.vxpm");
        const std::string args = std::string("CONSOLE EXPORT ") + c.project + " ";
        const test::TChildResult first =
            run(args + (step == "BUILDINGS" ? "DGM BUILDINGS" : c.step), c.folder);
        ASSERT_EQ(first.exitCode, BATCH_EXIT_DONE) << c.step << "\n" << first.output;
        const std::string earlier = test::readFile(m_dir.file(folder + c.output));
        for (const TRow& row : rows) {
            if (step != row.step)
                continue;
            const std::string what = step + ", " + row.what;
            const std::string intact = test::readFile(m_dir.file(folder + row.file));
            m_dir.write(folder + row.file, damaged(row, intact, folder));
            const test::TChildResult result = run(args + c.step, c.folder);
            EXPECT_EQ(result.exitCode, BATCH_EXIT_INPUT) << what << "\n" << result.output;
            EXPECT_TRUE(logsErrorNaming(m_dir.file(folder + "VireoModellog.txt"), row.file)) << what << "\n"
                                                                                             << result.output;
            EXPECT_TRUE(test::readFile(m_dir.file(folder + c.output)) == earlier)
                << what << ": the earlier output changed";
            m_dir.write(folder + row.file, intact);
        }
    }
}

TEST_F(ConsoleTest, AnOutputThatWouldReplaceAnInputIsRefused) {
    struct TCase {
        const char* what;
        const char* project; // the project file's name
    } cases[] = {
        {"project file named like the model definition", "modell.rsp"},
        {"project file named like a numbered resource file", "modell_4.res"},
        {"project file named like the BIM storage", "modell_bim.db"},
    };
    int number = 0;
    for (const TCase& c : cases) {
        const std::string folder = "case" + std::to_string(++number);
        makeProject(SMALL_PROJECT, folder);
        fs::rename(m_dir.file(folder + "/demo.vxpm"), m_dir.file(folder + "/" + c.project));
        const std::map<std::string, std::string> inputs = contents(m_dir.file(folder));

        const test::TChildResult result = run(std::string("CONSOLE EXPORT ") + c.project + " DGM", folder);
        EXPECT_EQ(result.exitCode, BATCH_EXIT_PROJECT) << c.what << "\n" << result.output;
        // Its last line says why, after the progress of loading.
        const size_t last = result.output.rfind('\n', result.output.size() - 2) + 1;
        EXPECT_EQ(result.output.compare(last, 12, "vireomodel: "), 0) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find("is an input of the project", last), std::string::npos) << c.what << "\n"
                                                                                             << result.output;
        // The inputs are as they were; nothing but the log and the point cache is new.
        std::map<std::string, std::string> now = contents(m_dir.file(folder));
        now.erase("VireoModellog.txt");
        now.erase("demo.xyz.vstream");
        EXPECT_EQ(now, inputs) << c.what;
    }
}

TEST_F(ConsoleTest, PublishingThatCannotFinishLeavesTheWholeEarlierSet) {
    // A shared folder (sticky, like /tmp) where another user left a numbered resource file
    // the new set would have to remove: publishing fails part-way.
    makeProject(SMALL_PROJECT);
    test::setMode(m_dir.path(), 0777);
    test::setMode(m_dir.file("run"), 0777);
    test::setMode(m_dir.file("project"), 01777);
    for (const std::string& name : listing())
        test::setMode(m_dir.file("project/" + name), 0666);
    const auto asNobody = [&] {
        return test::runAsNobody([&] {
            int exit = -1;
            const std::string out = test::runCommand(command(EXPORT), &exit);
            return std::to_string(exit) + "|" + out;
        });
    };
    const test::TChildResult first = asNobody();
    if (first.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "the unprivileged user is not available";
    ASSERT_EQ(first.output.substr(0, 2), "0|") << first.output;
    m_dir.write("project/modell_1.res", "another user's stale resource file");
    const std::map<std::string, std::string> earlier = outputs(m_dir.file("project"));
    // Other points, so that every output of the new set differs from the earlier one.
    makeProject(std::string(SMALL_PROJECT) + " --seed 7");
    for (const char* name : {"demo.vxpm", "demo.xyz"})
        test::setMode(m_dir.file(std::string("project/") + name), 0666);

    const test::TChildResult failed = asNobody();
    EXPECT_EQ(failed.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << failed.output;
    EXPECT_NE(failed.output.find("modell_1.res"), std::string::npos) << failed.output;
    expectSameOutputs(earlier, m_dir.file("project"), "failed publishing");
    for (const std::string& name : listing())
        EXPECT_NE(name.front(), '.') << name;
}

TEST_F(ConsoleTest, ARunOfAnotherSessionInTheSameFolderIsLeftAlone) {
    // A console of another login or a scheduler has a runtime folder of its own: the lock
    // in the output folder is what keeps it from the folder of a running one.
    makeProject(SMALL_PROJECT);
    fs::create_directories(m_dir.file(std::string("project/") + STAGING));
    m_dir.write(std::string("project/") + STAGING + "/modell.res", "the running one's");
    const std::string lock = m_dir.file(std::string("project/") + FOLDER_LOCK);
    test::TSecondProcess holder([lock] {
        static TFileLock held(lock);
        return std::string(held.locked() ? "held" : "refused");
    });
    ASSERT_EQ(holder.ready(), "held");
    const test::TChildResult second = run(EXPORT);
    EXPECT_EQ(second.exitCode, BATCH_EXIT_RUNNING) << second.output;
    EXPECT_NE(second.output.find(lock), std::string::npos) << second.output;
    EXPECT_EQ(test::readFile(m_dir.file(std::string("project/") + STAGING + "/modell.res")),
              "the running one's");
    EXPECT_TRUE(outputs(m_dir.file("project")).empty());
    holder.release();
    // Its holder gone, the lock is free; a run removes the lock file when it ends.
    const test::TChildResult third = run(EXPORT);
    EXPECT_EQ(third.exitCode, BATCH_EXIT_DONE) << third.output;
    for (const std::string& name : listing())
        EXPECT_NE(name.front(), '.') << name;
}

TEST_F(ConsoleTest, AFileSizeLimitFailsTheWriteNamingTheFile) {
    makeProject("--points 20000 --width 2000 --height 1000 --sector 100 --cell 10");
    ASSERT_EQ(run(EXPORT).exitCode, BATCH_EXIT_DONE);
    const std::map<std::string, std::string> earlier = outputs(m_dir.file("project"));
    // As under "ulimit -f": the signal of the limit keeps its default action.
    const test::TChildResult limited = test::runWithFileSizeLimit(
        200000,
        [&] {
            int exit = -1;
            const std::string out = test::runCommand(command(EXPORT), &exit);
            return std::to_string(exit) + "|" + out;
        },
        true);
    EXPECT_EQ(limited.output.substr(0, 2), std::to_string(BATCH_EXIT_WRITE) + "|") << limited.output;
    EXPECT_NE(limited.output.find("modell.res\" could not be written"), std::string::npos) << limited.output;
    expectSameOutputs(earlier, m_dir.file("project"), "file-size limit");
}

TEST_F(ConsoleTest, AStorageThatCannotBeWrittenWholeFailsAndKeepsTheEarlierOutputs) {
    // The project on a small disk: room for the resource file and the storage's log, not for
    // writing the log into the storage's file.
    const test::TSmallDisk disk(m_dir.file("project"), 24 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted";
    makeProject("--points 3000 --width 1500 --height 1500 --sector 50 --cell 10");
    ASSERT_EQ(run(EXPORT).exitCode, BATCH_EXIT_DONE);
    const std::map<std::string, std::string> earlier = outputs(m_dir.file("project"));
    const int64_t resources = static_cast<int64_t>(earlier.at("modell.res").size());
    const int64_t storage = static_cast<int64_t>(earlier.at("modell_bim.db").size());
    ASSERT_GT(storage, 256 << 10) << "too few objects for the storage to outgrow its log";
    // The log of the run's storage is about as large as the storage; writing it into the
    // file needs as much again.
    disk.fill("filler", resources + earlier.at("modell.rsp").size() + storage * 3 / 2 + (256 << 10));
    const test::TChildResult full = run(EXPORT);
    EXPECT_EQ(full.exitCode, BATCH_EXIT_WRITE) << full.output;
    EXPECT_NE(full.output.find("modell_bim.db"), std::string::npos) << full.output;
    expectSameOutputs(earlier, m_dir.file("project"), "full disk");
    for (const std::string& name : listing())
        EXPECT_NE(name.front(), '.') << name;
    // With room again the storage published is whole: no journal beside it, sound to sqlite.
    fs::remove(m_dir.file("project/filler"));
    ASSERT_EQ(run(EXPORT).exitCode, BATCH_EXIT_DONE);
    for (const char* journal : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(m_dir.file(std::string("project/modell_bim.db") + journal))) << journal;
    EXPECT_EQ(test::runCommand("sqlite3 " + test::shellQuote(m_dir.file("project/modell_bim.db")) +
                               " 'pragma integrity_check'"),
              "ok\n");
}

TEST_F(ConsoleTest, AnUnwritableLogAfterACompleteRunIsAWarning) {
    makeProject(SMALL_PROJECT);
    ASSERT_EQ(run(EXPORT).exitCode, BATCH_EXIT_DONE);
    const std::string log = m_dir.file("project/VireoModellog.txt");
    const std::string earlierLog = test::readFile(log);
    const std::map<std::string, std::string> earlier = outputs(m_dir.file("project"));
    makeProject(std::string(SMALL_PROJECT) + " --seed 7");
    test::setMode(log, 0444);
    const test::TChildResult result = run(EXPORT);
    EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    EXPECT_NE(result.output.find("warning: The process log \"VireoModellog.txt\" could not be written"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(test::readFile(log), earlierLog);
    // The new set is in place.
    const std::map<std::string, std::string> now = outputs(m_dir.file("project"));
    EXPECT_EQ(now.size(), earlier.size());
    for (const auto& [name, bytes] : earlier)
        EXPECT_NE(now.count(name) ? now.at(name) : bytes, bytes) << name << " was not replaced";
}

TEST_F(ConsoleTest, TemporaryFilesOfKilledSavesAreClearedByTheNextRun) {
    makeProject(SMALL_PROJECT);
    // The points in a folder of their own, whose point cache is saved beside them.
    fs::create_directories(m_dir.file("project/points"));
    fs::rename(m_dir.file("project/demo.xyz"), m_dir.file("project/points/demo.xyz"));
    std::string project = test::readFile(m_dir.file("project/demo.vxpm"));
    project.replace(project.find("\"demo.xyz\""), 10, "\"points/demo.xyz\"");
    m_dir.write("project/demo.vxpm", project);
    // Saves of the log and of a point cache killed after writing, before the rename.
    for (const char* name : {"project/VireoModellog.txt", "project/points/demo.xyz.vstream"}) {
        const std::string target = m_dir.file(name);
        const test::TChildResult killed = test::runForked([&] {
            setFileSaveHook(+[](int Astep) {
                if (Astep == FILE_SAVE_WRITTEN)
                    ::raise(SIGKILL);
            });
            std::unique_ptr<TBufferedFileStream> stream = createReplacingStreamRetry(target);
            stream->write("half a save", 11);
            stream->commit();
            return std::string("not killed");
        });
        ASSERT_EQ(killed.signal, SIGKILL) << killed.output;
    }
    const auto leftovers = [&](const std::string& Afolder) {
        std::set<std::string> names;
        for (const std::string& name : listing(Afolder))
            if (name.rfind(".vx", 0) == 0 && getFileExt(name) == ".tmp")
                names.insert(name);
        return names;
    };
    ASSERT_EQ(leftovers("project").size(), 1u);
    ASSERT_EQ(leftovers("project/points").size(), 1u);
    // A save of a process that is still running is its own.
    const std::string live = ".vx" + std::to_string(::getpid()) + ".0.tmp";
    m_dir.write("project/" + live, "a save going on");

    const test::TChildResult result = run(EXPORT);
    EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    EXPECT_EQ(leftovers("project"), std::set<std::string>{live});
    EXPECT_TRUE(leftovers("project/points").empty());
}

TEST_F(ConsoleTest, TheStorageIsMadeInFoldersOfAnyNameAndLength) {
    struct TCase {
        const char* what;
        std::string folder;
    } cases[] = {
        {"a folder name that is not UTF-8", "project/Vermessung \xC4nderung \xFF"},
        {"a folder path over 600 bytes", "project/" + std::string(120, 'a') + "/" + std::string(120, 'b') +
                                             "/" + std::string(120, 'c') + "/" + std::string(120, 'd') + "/" +
                                             std::string(120, 'e')},
    };
    for (const TCase& c : cases) {
        makeProject(SMALL_PROJECT, c.folder);
        const test::TChildResult result = run(EXPORT, c.folder);
        EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << c.what << "\n" << result.output;
        const std::string storage = m_dir.file(c.folder + "/modell_bim.db");
        ASSERT_TRUE(fs::is_regular_file(storage)) << c.what;
        // The file alone is the storage (sqlite3 itself cannot open it that deep: it judges a copy).
        const std::string copy = m_dir.file("judged.db");
        fs::copy_file(storage, copy, fs::copy_options::overwrite_existing);
        EXPECT_EQ(test::runCommand("sqlite3 " + test::shellQuote(copy) +
                                   " 'pragma integrity_check; select count(*) > 0 from sqlite_schema'"),
                  "ok\n1\n")
            << c.what;
    }
}

} // namespace
