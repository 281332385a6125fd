// Contracts through the project: the sender tool sends a contract over the channel, the
// idle handler pumps the process's contract manager, and the project is filled from it.

#include "project/UvxPMContractManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>

#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMConfig.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"

using namespace vx;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string SENDER = VX_SOURCE_DIR "/tests/support/python/contract_send.py";

class ContractTest : public ::testing::Test {
protected:
    ContractTest() : m_program(m_dir) {
        fs::create_directories(m_data);
        // Contract files may lie under the test's folder only.
        {
            TvxPMConfig config(true);
            config.getRoot()
                ->getChild("contracts", true)
                ->getChild("dataroot", true)
                ->setParam("path", m_data);
        }
        TvxPMProject::setup();
    }
    ~ContractTest() override { TvxPMProject::done(); }

    TvxPMProject& project() { return *static_cast<TvxPMProject*>(vxPMProject); }
    std::string socketPath(const char* Atype = CONTRACT_CLIENT_WINDOW) const {
        std::string name = Atype;
        std::replace(name.begin(), name.end(), '/', '_');
        return m_dir.file("run/vireomodel/" + name);
    }

    // A contract of no sources over a 1 km square in the catalogue's WGS84 (UTM 32) system.
    json contract() const {
        return {{"name", "Trasse Nord"},
                {"resId", "TRASSE"},
                {"resourceFile", m_data + "/out/model.res"},
                {"sourceProjection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
                {"targetProjection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
                {"origin", {500000.0, 5400000.0}},
                {"border",
                 {{"excludeIntersectedSectors", false},
                  {"rect", {500000.0, 5400000.0, 501000.0, 5401000.0}},
                  {"polygon", {{500000.0, 5400000.0}, {501000.0, 5400000.0}, {500500.0, 5401000.0}}}}},
                {"quality",
                 {{"cellX", 2.5},
                  {"cellY", 2.5},
                  {"sectorX", 500},
                  {"sectorY", 500},
                  {"resolutionX", 1024.9},
                  {"resolutionY", 512.2}}},
                {"imageDefaultColor", {18 / 255.0, 52 / 255.0, 86 / 255.0, 1.0}}};
    }

    // Sends Acontract with the sender tool while the idle handler pumps; the tool's answers.
    std::vector<json> send(const json& Acontract, const std::string& Asocket) {
        const std::string file = m_dir.write("contract.json", Acontract.dump());
        auto sender = std::async(std::launch::async, [&] {
            int exit = 0;
            const std::string output =
                test::runCommand("/usr/bin/python3 " + test::shellQuote(SENDER) + " --timeout 60 --socket " +
                                     test::shellQuote(Asocket) + " --contract " + test::shellQuote(file),
                                 &exit);
            return output;
        });
        while (sender.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            bool done = false;
            TvxPMProject::onIdle(done);
        }
        std::vector<json> answers;
        std::istringstream lines(sender.get());
        for (std::string line; std::getline(lines, line);)
            answers.push_back(json::parse(line));
        return answers;
    }
    std::vector<int> progressOf(const std::vector<json>& Aanswers) const {
        std::vector<int> progress;
        for (const json& answer : Aanswers)
            if (answer["kind"] == "progress")
                progress.push_back(answer["current"].get<int>());
        return progress;
    }
    std::vector<std::string> areaNames() {
        std::vector<std::string> names;
        TvxPMAreas& areas = project().getAreas();
        for (int32_t i = 1; i <= areas.getAreasCount(); ++i)
            names.push_back(areas.getArea(i)->getName());
        return names;
    }

    test::TEngineLogScope m_log;
    test::TGeoCatalogueScope m_catalogue;
    test::TTempDir m_dir;
    std::string m_data = m_dir.file("data");
    test::TStartedProgram m_program;
};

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
         resourceText(TEXT_CONTRACT_NO_SOURCE_KIND, {"land-use"})},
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

} // namespace
