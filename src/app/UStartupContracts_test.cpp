// The console serving contracts, end to end: the program runs as "vireomodel CONSOLE" without
// a display, and the sender tool (Python's standard library only) sends it contracts over a
// seeded folder of height points in a transverse Mercator strip at 6 degrees east for a model
// in UTM zone 32, so that every point and corner is projected anew. (The program ships no
// grid shift table, so points in Gauss-Krueger on their own datum cannot be taken.)

#include "app/UStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "ConsoleTest.h"
#include "ContractAnswers.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "project/UvxPMContractManager.h"

using namespace vx;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string SENDER = VX_SOURCE_DIR "/tests/support/python/contract_send.py";
// The sender's exit status when the connection ended without a final answer.
constexpr int SENDER_LOST = 2;

// "equal" when two resource files hold the same terrain: the same tile table and the same
// tiles, each read as a grid of heights, to 1 micrometre (the project file keeps coordinates
// as decimal text, so the copy's zero point may differ in the last bits); else what differs.
const char* const SAME_TILES = R"(
import sys
sys.path.insert(0, sys.argv[1])
import vxres
def terrain(path):
    return {rid: entry[3] for rid, entry in vxres.entries(path).items() if 'DGMGRID_' in rid}
def close(a, b):
    return len(a) == len(b) and all(abs(x - y) <= 1e-6 for x, y in zip(a, b))
ours, theirs = terrain(sys.argv[2]), terrain(sys.argv[3])
tiles = sorted(rid for rid in ours if rid.startswith('SDGMGRID_'))
tables = [rid for rid in ours if rid.startswith('SNDGMGRID_')]
if len(tiles) < 2 or len(tables) != 1 or sorted(ours) != sorted(theirs):
    print('entries differ:', sorted(ours), sorted(theirs))
    sys.exit()
bad = []
for rid in tiles:
    a, b = vxres.tile(ours[rid]), vxres.tile(theirs[rid])
    if a[:4] != b[:4] or a[2] * a[3] < 2 or not close(a[4], b[4]):
        bad.append(rid)
a, b = vxres.table(ours[tables[0]]), vxres.table(theirs[tables[0]])
if a[:2] != b[:2] or [r[4:] for r in a[2]] != [r[4:] for r in b[2]] or \
        not all(close(r[:4], q[:4]) for r, q in zip(a[2], b[2])):
    bad.append(tables[0])
print('equal' if not bad else 'differ: %s' % bad)
)";

class ConsoleContractTest : public test::ConsoleTest {
protected:
    ConsoleContractTest() {
        // Two sources of seeded heights (the second lifted by 25 m), enough for about 30
        // sectors, so that a signal lands during a run; the project file the script writes
        // beside them is not the contract's.
        makeProject("--x0 690000 --y0 5400000 --width 1000 --height 500 --points 3000 --inactive --name gk");
        fs::remove(m_dir.file("project/gk.vxpm"));
        // A picture over the west half red, the east half green, 10 m a pixel.
        test::runCommand("convert -size 100x50 xc:red -fill lime -draw 'rectangle 50,0 99,49' " +
                         test::shellQuote(output("picture.png")));
        m_dir.write("project/picture.pgw", "10\n0\n0\n-10\n690005\n5400495\n");
    }

    std::string socket() const {
        std::string name = CONTRACT_CLIENT_CONSOLE;
        std::replace(name.begin(), name.end(), '/', '_');
        return m_dir.file("run/vireomodel/" + name);
    }
    std::string output(const std::string& Aname) const { return m_dir.file("project/" + Aname); }

    // The console, serving once its socket is there (a killed one's left socket replaced); with
    // Awindow on a display of its own.
    std::unique_ptr<test::TRunningCommand> serve(bool Awindow = false) const {
        std::error_code error;
        const auto left =
            fs::is_socket(socket()) ? fs::last_write_time(socket(), error) : fs::file_time_type();
        auto console =
            std::make_unique<test::TRunningCommand>(Awindow ? windowCommand("CONSOLE") : command("CONSOLE"));
        EXPECT_TRUE(test::eventually(
            [&] { return fs::is_socket(socket()) && fs::last_write_time(socket(), error) != left; },
            std::chrono::seconds(60)))
            << console->output();
        return console;
    }

    // The sender's command line for Acontract (written to a file of the test), or for "exit".
    std::string sender(const json& Acontract) const {
        std::string what = "--exit";
        if (!Acontract.is_null())
            what = "--contract " + test::shellQuote(m_dir.write("contract.json", Acontract.dump()));
        return "/usr/bin/python3 " + test::shellQuote(SENDER) + " --timeout 120 --socket " +
               test::shellQuote(socket()) + " " + what;
    }
    static std::vector<json> answersOf(const std::string& Aoutput) { return test::contractAnswers(Aoutput); }
    std::vector<json> send(const json& Acontract, int* Aexit = nullptr) const {
        int exit = 0;
        const std::vector<json> answers = answersOf(test::runCommand(sender(Acontract), &exit));
        if (Aexit)
            *Aexit = exit;
        return answers;
    }

    // The contract with cells fine enough that its run still samples when an exit, a signal or
    // a kill arrives, however quick the machine.
    json longContract() const {
        json job = contract();
        job["quality"]["cellX"] = 0.5;
        job["quality"]["cellY"] = 0.5;
        return job;
    }
    // 1 km x 500 m in the sources' strip, cut by a triangle, into 100 m sectors of 10 m cells in
    // UTM 32.
    json contract(const std::string& Aoutput = "model.res") const {
        return {{"name", "Trasse Nord"},
                {"resId", "TRASSE"},
                {"resourceFile", output(Aoutput)},
                {"sourceProjection", {{"planSystem", "WGS84"}, {"meridian", 6.0}}},
                {"targetProjection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
                {"origin", {479000.0, 5398000.0}},
                {"border",
                 {{"rect", {690000.0, 5400000.0, 691000.0, 5400500.0}},
                  {"polygon", {{690000.0, 5400000.0}, {691000.0, 5400000.0}, {690500.0, 5400500.0}}}}},
                {"quality",
                 {{"cellX", 10.0},
                  {"cellY", 10.0},
                  {"sectorX", 100.0},
                  {"sectorY", 100.0},
                  {"resolutionX", 32.0},
                  {"resolutionY", 32.0}}},
                {"imageSources",
                 {{{"projection", {{"planSystem", "WGS84"}, {"meridian", 6.0}}},
                   {"imageFile", output("picture.png")},
                   {"geoRefFile", output("picture.pgw")},
                   {"alpha", 0.25},
                   {"transparentColor", {1.0, 0.0, 0.0, 1.0}},
                   {"colorTolerance", 10}}}},
                {"pointSources",
                 {{{"projection", {{"planSystem", "WGS84"}, {"meridian", 6.0}}}, {"file", output("gk.xyz")}},
                  {{"projection", {{"planSystem", "WGS84"}, {"meridian", 6.0}}},
                   {"file", output("gk-old.xyz")}}}}};
    }

    // "exit" is heard and ends Aconsole, which removes its socket; its outcome.
    test::TChildResult endedByExit(test::TRunningCommand& Aconsole) const {
        const std::vector<json> ended = send(json());
        EXPECT_FALSE(ended.empty());
        EXPECT_EQ(ended.empty() ? json() : ended.back()["kind"], "handled");
        const test::TChildResult result = Aconsole.wait();
        EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
        EXPECT_FALSE(fs::exists(socket()));
        return result;
    }

    // Waits until the contract of Asender is loaded (a contract refused early ends the sender
    // instead) and Aconsole samples its terrain.
    static bool loadedThenSampling(test::TRunningCommand& Asender, test::TRunningCommand& Aconsole) {
        if (!Asender.waitFor("\"current\": 100,")) {
            ADD_FAILURE() << Asender.output();
            return false;
        }
        return Aconsole.waitFor("(stage 2: ");
    }

    // The final answer, which must be the last; the progress before it must rise.
    static json finalOf(const std::vector<json>& Aanswers) {
        int last = -1;
        for (size_t i = 0; i + 1 < Aanswers.size(); ++i) {
            EXPECT_EQ(Aanswers[i]["kind"], "progress") << Aanswers[i];
            const int current = Aanswers[i].value("current", -1);
            EXPECT_GE(current, last) << Aanswers[i];
            last = current;
        }
        return Aanswers.empty() ? json() : Aanswers.back();
    }
};

TEST_F(ConsoleContractTest, AContractIsGeneratedAndSavedAndExitEndsTheConsole) {
    auto console = serve();
    int exit = -1;
    // The apex inside the rectangle: on its edge, nodes there are cut one way or the other by
    // the last bits of the coordinates, which a project file keeps as decimal text.
    json job = contract();
    job["border"]["polygon"][2] = {690500.0, 5400450.0};
    const std::vector<json> answers = send(job, &exit);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(finalOf(answers)["kind"], "handled") << answers.back();
    EXPECT_EQ(exit, 0);
    // Loading and generation both reported, up to the generation's end.
    ASSERT_GE(answers.size(), 8u);
    EXPECT_EQ(answers.front()["current"], 0);
    EXPECT_GT(answers[answers.size() - 2]["current"].get<int>(), 200);
    for (const char* name : {"model.res", "model.rsp", "model_bim.db", "model.vxpm"})
        EXPECT_TRUE(fs::is_regular_file(output(name))) << name;
    // Nothing of buildings: the contract named none.
    EXPECT_FALSE(fs::exists(output("model buildings.res")));
    EXPECT_EQ(test::xmlXPath(output("model.vxpm"), "string(//project/@resid)"), "TRASSE");
    // The picture keeps the contract's transparency: opacity 1 - alpha of 255, and red with the
    // tolerance + 1 in the top byte.
    EXPECT_EQ(test::xmlXPath(output("model.vxpm"), "string(//d[@transtest='true']/@tlevel)"), "191");
    EXPECT_EQ(test::xmlXPath(output("model.vxpm"), "string(//d[@transtest='true']/@tcol)"),
              std::to_string(0xFF0000 + 11 * 16777216));

    endedByExit(*console);

    // The saved project names no output folder of its own: a copy exported in another folder
    // writes the same terrain there and leaves the contract's model as it was.
    fs::create_directories(m_dir.file("copy"));
    fs::copy_file(output("model.vxpm"), m_dir.file("copy/model.vxpm"));
    const std::string model = test::readFile(output("model.res"));
    const test::TChildResult exported = run("CONSOLE EXPORT model.vxpm DGM", "copy");
    ASSERT_EQ(exported.exitCode, BATCH_EXIT_DONE) << exported.output;
    EXPECT_EQ(test::readFile(output("model.res")), model);
    EXPECT_EQ(test::runPython(SAME_TILES, {VX_SOURCE_DIR "/tests/support/python", output("model.res"),
                                           m_dir.file("copy/model.res")}),
              "equal\n");
}

// The lines of a generation run in a process log, from cutting the sectors to the end.
std::vector<std::string> runLines(const std::vector<std::string>& Alines) {
    const auto first = std::find(Alines.begin(), Alines.end(), "Dump: Computing the sectors ...");
    const auto last = std::find(first, Alines.end(), "Dump: The generation is complete.");
    return last == Alines.end() ? std::vector<std::string>() : std::vector<std::string>(first, last + 1);
}

// A contract writes the process log file beside its outputs, before the sender hears
// "handled", with its loading, the lines of its run as the console's export of the saved
// project writes them, in their order, and its save.
TEST_F(ConsoleContractTest, AContractWritesTheProcessLogFileWithTheLinesOfTheConsolesExport) {
    auto console = serve();
    json job = contract("job/model.res");
    job["border"]["polygon"][2] = {690500.0, 5400450.0};
    const std::vector<json> answers = send(job);
    ASSERT_FALSE(answers.empty());
    ASSERT_EQ(finalOf(answers)["kind"], "handled") << answers.back();
    const std::string logFile = output("job/") + CONSOLE_LOG_NAME;
    ASSERT_TRUE(fs::is_regular_file(logFile));
    const std::vector<std::string> contractLines = test::logLines(logFile);
    endedByExit(*console);

    fs::create_directories(m_dir.file("copy"));
    fs::copy_file(output("job/model.vxpm"), m_dir.file("copy/model.vxpm"));
    const test::TChildResult exported = run("CONSOLE EXPORT model.vxpm DGM", "copy");
    ASSERT_EQ(exported.exitCode, BATCH_EXIT_DONE) << exported.output;
    const std::vector<std::string> run = runLines(contractLines);
    EXPECT_EQ(run, runLines(test::logLines(m_dir.file("copy/") + CONSOLE_LOG_NAME)));
    EXPECT_NE(std::find(run.begin(), run.end(), "Dump: Generating the terrain ..."), run.end())
        << test::readFile(logFile);
    ASSERT_FALSE(contractLines.empty());
    EXPECT_EQ(contractLines.back(), "Message: Project saved: model.vxpm");
}

// While one contract runs, the folder of the next, waiting with its files checked, is
// replaced by a link to a folder outside every data root: that contract is answered "failed"
// when its turn comes and writes nothing anywhere, and the console goes on serving.
TEST_F(ConsoleContractTest, AFolderSwappedForALinkWhileItsContractWaitsFailsItWhenTaken) {
    test::TTempDir outside; // the home folder is the only data root
    fs::create_directories(output("outB"));
    auto console = serve();
    test::TRunningCommand running(sender(longContract()));
    ASSERT_TRUE(loadedThenSampling(running, *console));
    test::TRunningCommand waiting(sender(contract("outB/model.res")) + " --tell-read");
    ASSERT_TRUE(waiting.waitFor("{\"kind\": \"read\"}")) << waiting.output();
    // Read whole, the frame was checked and queued in the same pump.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::rename(output("outB"), output("outB.moved"));
    fs::create_directory_symlink(outside.path(), output("outB"));

    const test::TChildResult first = running.wait();
    EXPECT_EQ(finalOf(answersOf(first.output))["kind"], "handled") << first.output;
    const test::TChildResult swapped = waiting.wait();
    const std::vector<json> answers = answersOf(swapped.output);
    ASSERT_EQ(answers.size(), 2u) << swapped.output;
    EXPECT_EQ(answers[1]["kind"], "failed") << swapped.output;
    EXPECT_EQ(answers[1]["reason"], "file not allowed") << swapped.output;
    EXPECT_EQ(answers[1]["detail"], output("outB/model.res")) << swapped.output;
    EXPECT_EQ(test::fileNamesIn(outside.path()), std::vector<std::string>{});
    EXPECT_EQ(test::fileNamesIn(output("outB.moved")), std::vector<std::string>{});

    EXPECT_EQ(finalOf(send(contract("outC/model.res")))["kind"], "handled");
    EXPECT_TRUE(fs::is_regular_file(output("outC/model.vxpm")));
    endedByExit(*console);
}

// On a display the console serves from its window: it takes a contract, ends on the sender's
// "exit", and keeps the window's state, which only a console with a window has. The progress
// went to the window's status line rather than to the standard error stream.
TEST_F(ConsoleContractTest, OnADisplayTheConsoleWindowTakesAContractAndEndsOnExit) {
    auto console = serve(true);
    json job = contract();
    job["border"]["polygon"][2] = {690500.0, 5400450.0};
    const std::vector<json> answers = send(job);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(finalOf(answers)["kind"], "handled") << answers.back();
    EXPECT_TRUE(fs::is_regular_file(output("model.vxpm")));
    // The window's console writes the contract's log file as the one without a window does.
    EXPECT_TRUE(test::logTexts(output(CONSOLE_LOG_NAME)).count("Dump: The generation is complete."));
    const test::TChildResult result = endedByExit(*console);
    EXPECT_EQ(result.output.find("(stage 2: "), std::string::npos) << result.output;

    std::vector<std::string> states;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.file("config")))
        if (entry.path().filename() == "dlgparam.xml")
            states.push_back(entry.path().string());
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(test::xmlXPath(states.front(), "count(//form[@name='vxPMConsoleForm'][@width][@height])"), "1");
}

// A contract stopped part-way, by the sender's "exit" or by SIGTERM: "Cancel", no project file,
// the earlier outputs as they were, and the console ends with 0.
TEST_F(ConsoleContractTest, ExitOrSigtermDuringARunCancelsItAndKeepsTheEarlierOutputs) {
    {
        auto console = serve();
        ASSERT_EQ(send(contract()).back()["kind"], "handled");
        send(json());
        console->wait();
    }
    fs::remove(output("model.vxpm"));
    const std::map<std::string, std::string> earlier = test::contents(m_dir.file("project"));
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "exit");
        auto console = serve();
        test::TRunningCommand running(sender(longContract()));
        ASSERT_TRUE(loadedThenSampling(running, *console));
        if (bySignal)
            console->signal(SIGTERM);
        else
            EXPECT_EQ(send(json()).back()["kind"], "handled");
        const test::TChildResult answered = running.wait();
        const json last = finalOf(answersOf(answered.output));
        EXPECT_EQ(last["kind"], "failed") << answered.output;
        EXPECT_EQ(last["reason"], "Cancel") << answered.output;
        const test::TChildResult ended = console->wait();
        EXPECT_EQ(ended.exitCode, BATCH_EXIT_DONE) << ended.output;
        EXPECT_FALSE(fs::exists(socket()));
        EXPECT_FALSE(fs::exists(output("model.vxpm")));
        // The log is every start's own.
        std::map<std::string, std::string> now = test::contents(m_dir.file("project"));
        std::map<std::string, std::string> before = earlier;
        now.erase("VireoModellog.txt");
        before.erase("VireoModellog.txt");
        EXPECT_EQ(now, before);
    }
}

// A failure of any output is "Error" naming it and never "handled": outputs that outgrow a
// file-size limit, and a project file that cannot be written after everything else was.
TEST_F(ConsoleContractTest, AnOutputThatCannotBeWrittenFailsTheContract) {
    const std::string script = "(" + command("CONSOLE") + ") >/dev/null & for i in $(seq 600); do [ -S " +
                               test::shellQuote(socket()) + " ] && break; sleep 0.1; done; " +
                               sender(contract()) + "; " + sender(json()) + " >/dev/null; wait";
    const test::TChildResult limited =
        test::runWithFileSizeLimit(20000, [&] { return test::runCommand(script); });
    const json last = finalOf(answersOf(limited.output));
    EXPECT_EQ(last["kind"], "failed") << limited.output;
    EXPECT_EQ(last["reason"], "Error") << limited.output;
    EXPECT_NE(last.value("detail", "").find(m_dir.file("project/")), std::string::npos) << limited.output;
    EXPECT_EQ(limited.output.find("handled"), std::string::npos) << limited.output;
    EXPECT_FALSE(fs::exists(output("model.vxpm")));

    // Everything but the project file is written: still "Error", with the project file.
    fs::create_directories(output("model.vxpm"));
    auto console = serve();
    const json saved = finalOf(send(contract()));
    EXPECT_EQ(saved["kind"], "failed") << saved;
    EXPECT_EQ(saved["reason"], "Error") << saved;
    EXPECT_EQ(saved["detail"], output("model.vxpm")) << saved;
    EXPECT_TRUE(fs::is_regular_file(output("model.res")));
    send(json());
    EXPECT_EQ(console->wait().exitCode, BATCH_EXIT_DONE);
}

// A console killed during a run: the sender hears of no answer, and a console started anew
// replaces the dead one's socket and serves.
TEST_F(ConsoleContractTest, AKilledConsoleFailsItsSenderAndARestartServes) {
    {
        auto console = serve();
        test::TRunningCommand running(sender(longContract()));
        ASSERT_TRUE(loadedThenSampling(running, *console));
        console->signal(SIGKILL);
        EXPECT_EQ(console->wait().signal, SIGKILL);
        const test::TChildResult answered = running.wait();
        EXPECT_EQ(answered.exitCode, SENDER_LOST) << answered.output;
        EXPECT_EQ(finalOf(answersOf(answered.output))["kind"], "lost") << answered.output;
        EXPECT_TRUE(fs::is_socket(socket())) << "the dead console's socket stays until a restart";
    }
    auto console = serve();
    EXPECT_EQ(send(contract()).back()["kind"], "handled");
    EXPECT_TRUE(fs::is_regular_file(output("model.vxpm")));
    send(json());
    EXPECT_EQ(console->wait().exitCode, BATCH_EXIT_DONE);
}

// An idle console ends with 0 on SIGINT or SIGTERM; one whose channel cannot be opened ends at
// once with its own code, saying where.
TEST_F(ConsoleContractTest, IdleInterruptsEndTheConsoleAndAClosedChannelEndsItWithItsCode) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        auto console = serve();
        console->signal(signal);
        const test::TChildResult result = console->wait();
        EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
        EXPECT_FALSE(fs::exists(socket()));
    }
    // "EXPORT" without the project file or a step serves as well.
    for (const char* args : {"CONSOLE EXPORT", "CONSOLE EXPORT gk.vxpm"}) {
        SCOPED_TRACE(args);
        test::TRunningCommand console(command(args));
        ASSERT_TRUE(test::eventually([&] { return fs::is_socket(socket()); }, std::chrono::seconds(60)));
        EXPECT_EQ(send(json()).back()["kind"], "handled");
        EXPECT_EQ(console.wait().exitCode, BATCH_EXIT_DONE);
    }
    // A display that does not answer leaves the console to the terminal, where it serves as
    // without one (rather than Qt ending the process on the display).
    {
        test::TRunningCommand console(
            programCommand("-u WAYLAND_DISPLAY DISPLAY=127.0.0.1:99", "CONSOLE", "project"));
        ASSERT_TRUE(test::eventually([&] { return fs::is_socket(socket()); }, std::chrono::seconds(60)))
            << console.output();
        EXPECT_EQ(send(json()).back()["kind"], "handled");
        const test::TChildResult result = console.wait();
        EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    }
    // The channel's folder open to others: refused, nothing served.
    fs::create_directories(m_dir.file("run/vireomodel"));
    test::setMode(m_dir.file("run/vireomodel"), 0777);
    const test::TChildResult refused = run("CONSOLE");
    EXPECT_EQ(refused.exitCode, BATCH_EXIT_CHANNEL) << refused.output;
    EXPECT_NE(refused.output.find(m_dir.file("run/vireomodel")), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(socket()));
}

} // namespace
