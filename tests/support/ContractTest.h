#pragma once

// A project set up as the process's project (or none, for code that sets it up itself),
// whose contract manager serves a channel in the test's own runtime folder, with contract
// files allowed under the test's "data" folder; the sender tool sends contracts while the test
// pumps. Header only, for the contract tests of the project, of the members that take a
// contract's sources and of the console's window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ContractAnswers.h"
#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "SampleContract.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UXMLTag.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMConfig.h"
#include "project/UvxPMContractManager.h"
#include "project/UvxPMProject.h"

namespace vx::test {

inline const std::string CONTRACT_SENDER = VX_SOURCE_DIR "/tests/support/python/contract_send.py";

// The program started in the test's folder, contract files allowed under its "data" folder,
// and the sender tool; the project is left to the code under test, which sets it up itself.
class ContractSenderTest : public ::testing::Test {
protected:
    ContractSenderTest() : m_program(m_dir) {
        std::filesystem::create_directories(m_data);
        // Contract files may lie under the test's folder only.
        TvxPMConfig config(true);
        config.getRoot()->getChild("contracts", true)->getChild("dataroot", true)->setParam("path", m_data);
    }

    std::string socketPath(const char* Atype = CONTRACT_CLIENT_WINDOW) const {
        std::string name = Atype;
        std::replace(name.begin(), name.end(), '/', '_');
        return m_dir.file("run/vireomodel/" + name);
    }

    // A contract of no sources over a 1 km square in the catalogue's WGS84 (UTM 32) system.
    nlohmann::json contract() const { return sampleContract(m_data); }

    // The sender tool's command line for Acontract (kept as Afile in the test's folder), or
    // for "exit" when Acontract is null.
    std::string sender(const nlohmann::json& Acontract, const std::string& Asocket,
                       const std::string& Afile = "contract.json") {
        const std::string what = Acontract.is_null()
                                     ? std::string("--exit")
                                     : "--contract " + shellQuote(m_dir.write(Afile, Acontract.dump()));
        return "/usr/bin/python3 " + shellQuote(CONTRACT_SENDER) + " --timeout 60 --socket " +
               shellQuote(Asocket) + " " + what;
    }
    // Runs the shell commands Acommands side by side while Apump pumps (by default the idle
    // handler); the output of each.
    std::vector<std::string> runPumped(
        const std::vector<std::string>& Acommands, const std::function<void()>& Apump = [] {
            bool done = false;
            TvxPMProject::onIdle(done);
        }) {
        std::vector<std::future<std::string>> running;
        for (const std::string& command : Acommands)
            running.push_back(std::async(std::launch::async, [command] {
                int exit = 0; // the sender's status tells the final answer, which the test reads
                return runCommand(command, &exit);
            }));
        for (auto& one : running)
            while (one.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                Apump();
        std::vector<std::string> outputs;
        for (auto& one : running)
            outputs.push_back(one.get());
        return outputs;
    }
    static std::vector<nlohmann::json> answersOf(const std::string& Aoutput) {
        return contractAnswers(Aoutput);
    }
    // Sends Acontract with the sender tool while the idle handler pumps; the tool's answers.
    std::vector<nlohmann::json> send(const nlohmann::json& Acontract, const std::string& Asocket) {
        return answersOf(runPumped({sender(Acontract, Asocket)}).front());
    }
    std::vector<int> progressOf(const std::vector<nlohmann::json>& Aanswers) const {
        std::vector<int> progress;
        for (const nlohmann::json& answer : Aanswers)
            if (answer["kind"] == "progress")
                progress.push_back(answer["current"].get<int>());
        return progress;
    }

    TEngineLogScope m_log;
    TGeoCatalogueScope m_catalogue;
    TTempDir m_dir;
    std::string m_data = m_dir.file("data");
    TStartedProgram m_program;
};

class ContractTest : public ContractSenderTest {
protected:
    ContractTest() { TvxPMProject::setup(); }
    ~ContractTest() override { TvxPMProject::done(); }

    TvxPMProject& project() { return *static_cast<TvxPMProject*>(vxPMProject); }
    std::vector<std::string> areaNames() {
        std::vector<std::string> names;
        TvxPMAreas& areas = project().getAreas();
        for (int32_t i = 1; i <= areas.getAreasCount(); ++i)
            names.push_back(areas.getArea(i)->getName());
        return names;
    }
};

} // namespace vx::test
