// Contracts through the project: the sender tool sends a contract over the channel, the
// idle handler pumps the process's contract manager, and the project is filled from it.

#include "project/UvxPMContractManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "ContractTest.h"
#include "FaultInjection.h"
#include "NTv2TestTables.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UOutputPublisher.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "project/UvxPMApplicationBatch.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglMaterials.h"

using namespace vx;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using ContractTest = test::ContractTest;

TEST_F(ContractTest, TheWindowModeFillsTheProjectAndLeavesItUnsaved) {
    json job = contract();
    job["resId"] = std::string(200, 'R');
    const std::vector<json> answers = send(job, socketPath());
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back()["kind"], "handled");
    EXPECT_EQ(progressOf(answers), (std::vector<int>{0, 20, 40, 60, 80, 100}));

    EXPECT_EQ(project().getColdef(), 1193046);
    EXPECT_EQ(project().getResman().getRid(), std::string(128, 'R'));
    EXPECT_EQ(project().getResman().getInfo(), "Trasse Nord");
    EXPECT_EQ(project().getResman().getWriter().getResFilename(0), m_data + "/out/model.res");
    const TvxPMSectors& sectors = project().getSectors();
    EXPECT_FALSE(sectors.getAutozero());
    EXPECT_EQ(sectors.getZero().x, 500000.0);
    EXPECT_EQ(sectors.getBaseGrid().typ, 2);
    EXPECT_EQ(sectors.getBaseGrid().ssizex, 500.0);
    EXPECT_EQ(sectors.getCell(), (TvxPMCellProperty{1, 2.5, 2.5}));
    EXPECT_EQ(sectors.getTex().typ, 1);
    EXPECT_EQ(sectors.getTex().setX, 1024);
    EXPECT_EQ(sectors.getTex().setY, 512);
    EXPECT_EQ(areaNames(), (std::vector<std::string>{"initial rect", "cut outline"}));
    // The 1 km square in 500 m sectors, each touched by the triangle: computed, not saved.
    EXPECT_GT(sectors.getSectorCount(), 0);
    EXPECT_TRUE(project().getChanged());
    EXPECT_FALSE(fs::exists(m_data + "/out"));
}

TEST_F(ContractTest, AContractWithoutPolygonPointsMakesOnlyTheRectangle) {
    json job = contract();
    job["border"].erase("polygon");
    job["border"]["rect"] = {500000.0, 5400000.0, 500400.0, 5400400.0};
    EXPECT_EQ(send(job, socketPath()).back()["kind"], "handled");
    EXPECT_EQ(areaNames(), (std::vector<std::string>{"initial rect"}));
}

// Refused contracts leave the project as it was: unsaved changes, and (before the project is
// reset) what the program cannot take.
TEST_F(ContractTest, RefusedContractsLeaveTheProjectAsItWas) {
    ASSERT_EQ(send(contract(), socketPath()).back()["kind"], "handled");
    const std::string saved = m_data + "/kept.vxpm";
    ASSERT_TRUE(project().save(saved));
    const std::string bytes = test::readFile(saved);

    const struct {
        const char* what;
        std::function<void(json&)> change;
        std::string text;
    } cases[] = {
        {"unknown plan system", [](json& c) { c["sourceProjection"]["planSystem"] = "Mars GK9"; },
         resourceText(TEXT_CONTRACT_UNKNOWN_SYSTEM, {"Mars GK9"})},
        {"unknown NTv2 grid", [](json& c) { c["sourceProjection"]["ntv2"] = "NOGRID"; },
         resourceText(TEXT_CONTRACT_UNKNOWN_NTV2, {"NOGRID"})},
        {"land use nothing takes",
         [&](json& c) {
             c["environmentSources"] = {{{"projection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
                                         {"file", m_data + "/landuse.shp"},
                                         {"ruleRoot", "{12345678-9ABC-DEF0-1234-56789ABCDEF0}"}}};
         },
         resourceText("IDS_contract_no_source_kind", {"land-use"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json job = contract();
        job["name"] = "another";
        c.change(job);
        const json answer = send(job, socketPath()).back();
        EXPECT_EQ(answer["kind"], "failed");
        EXPECT_EQ(answer["detail"], c.text);
        EXPECT_EQ(project().getResman().getInfo(), "Trasse Nord");
        EXPECT_FALSE(project().getChanged());
    }

    // Unsaved changes: the text is the reason, the project and its file stay.
    project().setColdef(7);
    const json answer = send(contract(), socketPath()).back();
    EXPECT_EQ(answer["kind"], "failed");
    EXPECT_EQ(answer["reason"], resourceText(TEXT_CONTRACT_UNSAVED));
    EXPECT_EQ(project().getColdef(), 7);
    EXPECT_EQ(test::readFile(saved), bytes);
    EXPECT_FALSE(m_log.lines(PROCESSLOG_ERROR).empty());
    EXPECT_EQ(m_log.lines(PROCESSLOG_ERROR).back(), resourceText(TEXT_CONTRACT_UNSAVED));
}

TEST_F(ContractTest, TheChannelIsOpenedForTheModesClientType) {
    EXPECT_TRUE(fs::is_socket(socketPath()));
    TvxPMContractManager console(project(), true, nullptr);
    EXPECT_TRUE(console.isOpen());
    EXPECT_TRUE(fs::is_socket(socketPath(CONTRACT_CLIENT_CONSOLE)));
}

// The border rectangle in Gauss-Krueger zone 3 through the BETA2007 grid into UTM zone 32:
// all four corners are transformed and their box taken, where cct puts them to 1 mm. The
// corners' box is wider than the box of two corners, since the grid turns the rectangle.
TEST_F(ContractTest, BorderCornersReachUTMWherePROJPutsThem) {
    test::TNTv2ResourceScope grids;
    json job = contract();
    job["sourceProjection"] = {{"planSystem", "DHDN GK3"}, {"meridian", 9.0}, {"ntv2", test::BETA2007}};
    job["targetProjection"] = {{"planSystem", "ETRS89 UTM32"}, {"meridian", 9.0}};
    job["origin"] = {475000.0, 5548000.0};
    job["border"] = {{"rect", {3475000.125, 5550000.375, 3490000.5, 5565000.25}}};
    job["quality"]["sectorX"] = 5000;
    job["quality"]["sectorY"] = 5000;
    job["quality"]["cellX"] = 50;
    job["quality"]["cellY"] = 50;
    const json answer = send(job, socketPath()).back();
    ASSERT_EQ(answer["kind"], "handled") << answer;

    const std::vector<TFloat2d> corners = {
        makeFloat2d(3475000.125, 5550000.375), makeFloat2d(3490000.5, 5550000.375),
        makeFloat2d(3490000.5, 5565000.25), makeFloat2d(3475000.125, 5565000.25)};
    const std::vector<TFloat2d> theirs = test::runCct(test::gk3ToUtm32Pipeline(false, false), corners, false);
    ASSERT_EQ(theirs.size(), 4u);
    TFloat2d lo = theirs[0], hi = theirs[0];
    for (const TFloat2d& p : theirs) {
        lo = makeFloat2d(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = makeFloat2d(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    const auto* rect = dynamic_cast<const TvxPMAreaRectangle*>(project().getAreas().getArea(1));
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->getGmin().x, lo.x, 0.001);
    EXPECT_NEAR(rect->getGmin().y, lo.y, 0.001);
    EXPECT_NEAR(rect->getGmax().x, hi.x, 0.001);
    EXPECT_NEAR(rect->getGmax().y, hi.y, 0.001);
    // Two corners alone would miss strips along the edges, far wider than the tolerance.
    EXPECT_GT(std::abs(theirs[1].y - theirs[0].y) + std::abs(theirs[3].x - theirs[0].x), 0.1);
}

// The console mode's manager, in the test's process: it generates and saves each contract.
class ConsoleContractTest : public ContractTest {
protected:
    ConsoleContractTest() {
        createOglRegistries();
        // 441 points with a slope over the 1 km square of contract().
        std::string points;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j)
                points += std::to_string(500000 + 50 * i) + " " + std::to_string(5400000 + 50 * j) + " " +
                          std::to_string(300 + i + 0.5 * j) + "\n";
        m_dir.write("data/points.xyz", points);
        m_console = std::make_unique<TvxPMContractManager>(project(), true, [this] { ++m_terminated; });
    }
    ~ConsoleContractTest() override {
        m_console.reset();
        freeOglRegistries();
    }

    json job(const std::string& Aname = "model") const {
        json result = contract();
        result["resourceFile"] = m_data + "/" + Aname + ".res";
        result["pointSources"] = {
            {{"projection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}}, {"file", m_data + "/points.xyz"}}};
        return result;
    }
    std::string socket() const { return socketPath(CONTRACT_CLIENT_CONSOLE); }
    // Runs Acommands side by side while the console's manager pumps.
    std::vector<std::string> served(const std::vector<std::string>& Acommands) {
        return runPumped(Acommands, [this] {
            m_console->onFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    std::unique_ptr<TvxPMContractManager> m_console;
    int m_terminated = 0;
};

// "handled" comes only once every file is written, the project file last; the saved project
// holds the contract's settings. A project file that cannot be written fails the contract,
// naming the file, and the log says the contract failed.
TEST_F(ConsoleContractTest, HandledOnlyOnceTheProjectFileIsWritten) {
    const std::vector<json> answers = answersOf(served({sender(job(), socket())}).front());
    ASSERT_FALSE(answers.empty());
    ASSERT_EQ(answers.back()["kind"], "handled") << answers.back();
    const std::string saved = m_data + "/model.vxpm";
    ASSERT_TRUE(fs::is_regular_file(saved));
    EXPECT_TRUE(fs::is_regular_file(m_data + "/model.res"));
    const struct {
        const char* xpath;
        const char* expected;
    } fields[] = {
        {"string(//project/@resid)", "TRASSE"},
        {"number(//basegrid/sector/@type)", "2"},
        {"number(//basegrid/sector/@sizex)", "500"},
        {"number(//basegrid/cell/@setx)", "2.5"},
        {"number(//basegrid/tex/@setx)", "1024"},
        {"count(//container[@name='areas']/d)", "2"},
        {"string(//container[@name='areas']/d[1]/@name)", "initial rect"},
        {"count(//container[@name='vertices']/d)", "1"},
    };
    for (const auto& field : fields)
        EXPECT_EQ(test::xmlXPath(saved, field.xpath), field.expected) << field.xpath;

    // A folder in place of the project file: everything else written, then "Error".
    fs::remove(saved);
    fs::create_directories(m_data + "/other.vxpm");
    const std::vector<json> failed = answersOf(served({sender(job("other"), socket())}).front());
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.back()["kind"], "failed");
    EXPECT_EQ(failed.back()["reason"], "Error");
    EXPECT_EQ(failed.back()["detail"], m_data + "/other.vxpm");
    EXPECT_TRUE(fs::is_regular_file(m_data + "/other.res"));
    const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
    EXPECT_NE(std::find(errors.begin(), errors.end(), resourceText(TEXT_CONTRACT_FAILED)), errors.end());
}

// The folder and the link target of the swap below, made at the run's first publishing move.
std::string g_swapFolder;
std::string g_swapTarget;

// The output folder replaced by a link to a folder outside the data root while the run
// publishes, long after it was checked and entered: every output, the project file and the
// process log included, still lands in the folder entered, and none beside the link's target.
TEST_F(ConsoleContractTest, AFolderSwappedForALinkDuringTheRunKeepsEveryOutputInTheFolderEntered) {
    test::TTempDir outside;
    g_swapFolder = m_data + "/outB";
    g_swapTarget = outside.path();
    fs::create_directories(g_swapFolder);
    const TPublishHook previous = setPublishHook([] {
        if (g_swapFolder.empty())
            return;
        fs::rename(g_swapFolder, g_swapFolder + ".moved");
        fs::create_directory_symlink(g_swapTarget, g_swapFolder);
        g_swapFolder.clear();
    });
    const std::vector<json> answers = answersOf(served({sender(job("outB/model"), socket())}).front());
    setPublishHook(previous);
    ASSERT_TRUE(g_swapFolder.empty()) << "the run never published";
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back()["kind"], "handled") << answers.back();
    EXPECT_EQ(test::fileNamesIn(outside.path()), std::vector<std::string>{});
    for (const char* name : {"model.res", "model.rsp", "model_bim.db", "model.vxpm", "VireoModellog.txt"})
        EXPECT_TRUE(fs::is_regular_file(m_data + "/outB.moved/" + name)) << name;
}

// An output folder that cannot be entered (a file has its name) fails the contract before
// anything is written, naming the folder; the next contract is served.
TEST_F(ConsoleContractTest, AnOutputFolderThatCannotBeEnteredFailsTheContractBeforeAnyWrite) {
    m_dir.write("data/taken", "a file");
    const std::vector<json> answers = answersOf(served({sender(job("taken/model"), socket())}).front());
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back()["kind"], "failed") << answers.back();
    EXPECT_EQ(answers.back()["reason"], "Error") << answers.back();
    EXPECT_EQ(answers.back()["detail"], m_data + "/taken/") << answers.back();
    EXPECT_EQ(test::readFile(m_data + "/taken"), "a file");
    const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        resourceText("IDS_contract_folder_refused", {m_data + "/taken/"})),
              errors.end());
    EXPECT_EQ(answersOf(served({sender(job(), socket())}).front()).back()["kind"], "handled");
}

// Sends the contract of Afirst, and that of Asecond once the first reports its run, on two
// connections; prints every answer as "A <json>" or "B <json>" in the order they arrive, and
// "B sent" when the second went out.
const char* const SEND_TWO = R"(
import json, select, socket, sys
sys.path.insert(0, sys.argv[1])
import contract_send as tool

def connect(path, contract):
    conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    conn.settimeout(60)
    conn.connect(path)
    conn.sendall(tool.frame({"kind": "contract", "contract": json.load(open(contract))}))
    return conn

first = connect(sys.argv[2], sys.argv[3])
answers = {"A": tool.answers(first)}
for answer in answers["A"]:
    print("A", json.dumps(answer), flush=True)
    if answer["kind"] != "progress" or answer["current"] > 100:
        break
second = connect(sys.argv[2], sys.argv[4])
print("B sent", flush=True)
answers["B"] = tool.answers(second)
open_ones = {"A": first, "B": second}
while open_ones:
    ready, _, _ = select.select(list(open_ones.values()), [], [], 60)
    if not ready:
        break
    for name in ("A", "B"):
        if name in open_ones and open_ones[name] in ready:
            answer = next(answers[name], {"kind": "lost"})
            print(name, json.dumps(answer), flush=True)
            if answer["kind"] != "progress":
                del open_ones[name]
)";

// A contract sent while another generates waits for its end; an exit heard once a contract
// is taken cancels its run. Both within a time limit (the senders' own).
TEST_F(ConsoleContractTest, ContractsWaitForTheRunningOneAndAnExitCancelsIt) {
    // Fine cells make a run long enough to send to while it goes on.
    const auto slow = [&](const std::string& Aname) {
        json result = job(Aname);
        result["quality"]["cellX"] = 1.25;
        result["quality"]["cellY"] = 1.25;
        return result;
    };
    const std::string program = m_dir.write("send_two.py", SEND_TWO);
    const std::string first = m_dir.write("first.json", slow("first").dump());
    const std::string second = m_dir.write("second.json", job("second").dump());
    const std::string both =
        served({"/usr/bin/python3 " + test::shellQuote(program) + " " +
                test::shellQuote(VX_SOURCE_DIR "/tests/support/python") + " " + test::shellQuote(socket()) +
                " " + test::shellQuote(first) + " " + test::shellQuote(second)})
            .front();
    std::vector<std::string> order;
    std::istringstream lines(both);
    for (std::string line; std::getline(lines, line);) {
        const json answer = line == "B sent" ? json{{"kind", "sent"}} : json::parse(line.substr(2));
        order.push_back(line.substr(0, 1) + " " + answer["kind"].get<std::string>());
    }
    // Sent while the first runs; its first answer only after the first's final one.
    const auto at = [&](const std::string& Aentry) {
        return std::find(order.begin(), order.end(), Aentry) - order.begin();
    };
    ASSERT_LT(at("B sent"), at("A handled")) << both;
    EXPECT_LT(at("A handled"), at("B progress")) << both;
    EXPECT_LT(at("B progress"), at("B handled")) << both;
    EXPECT_LT(at("B handled"), static_cast<long>(order.size())) << both;
    EXPECT_TRUE(fs::is_regular_file(m_data + "/second.vxpm"));

    // An exit sent as soon as the contract is taken: the run is cancelled, nothing saved, and
    // the request stays, so the console ends once the run is over.
    const std::string exitAtOnce = sender(slow("third"), socket(), "third.json") +
                                   " | (IFS= read -r line; echo \"$line\"; " + sender(json(), socket()) +
                                   " >/dev/null; cat)";
    const std::vector<json> third = answersOf(served({exitAtOnce}).front());
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(third.back()["kind"], "failed");
    EXPECT_EQ(third.back()["reason"], "Cancel");
    EXPECT_FALSE(fs::exists(m_data + "/third.vxpm"));
    m_console->onFrame();
    EXPECT_GE(m_terminated, 1);
}

// A trees member whose loading goes on in the background for some rounds of the idle loop,
// as a member reading its sources lazily does; the rounds it was polled are counted.
class TLazyTreesMember : public TvxPMKeptMember {
public:
    static inline std::atomic<int> rounds{0};
    void load(const TXMLTag& Acontainer) override {
        TvxPMKeptMember::load(Acontainer);
        struct TCounted : test::TCountdownWorker {
            using TCountdownWorker::TCountdownWorker;
            TvxPMLazyWorkerEventResult event() override {
                ++rounds;
                return TCountdownWorker::event();
            }
        };
        setLazyWorker(std::make_unique<TCounted>(LAZY_ROUNDS));
    }
    static constexpr int32_t LAZY_ROUNDS = 40;
};

// Sends the contract file and says so ("sent"), then prints the answers as they come.
const char* const SEND_AND_SAY = R"(
import json, socket, sys
sys.path.insert(0, sys.argv[1])
import contract_send as tool
conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
conn.settimeout(60)
conn.connect(sys.argv[2])
conn.sendall(tool.frame({"kind": "contract", "contract": json.load(open(sys.argv[3]))}))
print("sent", flush=True)
for answer in tool.answers(conn):
    print(json.dumps(answer), flush=True)
    if answer["kind"] != "progress":
        break
)";

// A contract sent while a console export loads its project waits until the export is over,
// although the export's wait for background loading runs the idle loop that pumps the
// channel; then it is served.
TEST_F(ContractTest, AContractSentDuringAnExportWaitsForItsEnd) {
    registerProjectMember("treesgroups",
                          [](TvxPMProjectInterface&) { return std::make_unique<TLazyTreesMember>(); });
    TvxPMProject::done();
    TvxPMProject::setup();
    const std::string file = m_data + "/export.vxpm";
    ASSERT_TRUE(project().save(file));
    {
        TXMLFile xml;
        ASSERT_TRUE(xml.load(file, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()));
        xml.getRoot()->findChild("project")->getChild("container", "name", "treesgroups", true);
        ASSERT_EQ(xml.write(file, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()), 0);
    }

    test::TRunningCommand sender(
        "/usr/bin/python3 " + test::shellQuote(m_dir.write("send.py", SEND_AND_SAY)) + " " +
        test::shellQuote(VX_SOURCE_DIR "/tests/support/python") + " " + test::shellQuote(socketPath()) + " " +
        test::shellQuote(m_dir.write("contract.json", contract().dump())));
    ASSERT_TRUE(sender.waitFor("sent\n"));
    TLazyTreesMember::rounds = 0;
    TvxPMApplicationBatch batch(project(), {"CONSOLE", "EXPORT", file, "ENVIRONMENTS"});
    EXPECT_TRUE(batch.doAction());
    // The channel was pumped all through the loading, yet the project is still the export's.
    EXPECT_EQ(TLazyTreesMember::rounds, TLazyTreesMember::LAZY_ROUNDS);
    EXPECT_EQ(project().getResman().getInfo(), "VireoModel");
    EXPECT_EQ(project().getFilename(), file);

    // Once the export is over, the contract is taken.
    {
        TWriteGuard guard(project());
        project().reset();
    }
    auto answered = std::async(std::launch::async, [&] { return sender.wait(); });
    bool done = false;
    while (answered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        TvxPMProject::onIdle(done);
    const test::TChildResult result = answered.get();
    const std::vector<json> answers = answersOf(result.output.substr(result.output.find('\n') + 1));
    ASSERT_FALSE(answers.empty()) << result.output;
    EXPECT_EQ(answers.front()["kind"], "progress") << result.output;
    EXPECT_EQ(answers.back()["kind"], "handled") << result.output;
    EXPECT_EQ(project().getResman().getInfo(), "Trasse Nord");
    registerProjectMember("treesgroups",
                          [](TvxPMProjectInterface&) { return std::make_unique<TvxPMKeptMember>(); });
}

} // namespace
