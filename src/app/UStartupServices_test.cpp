// The program's own start-up (TProgramServices, which main runs for the console and the
// desktop window alike), run in this process with the program's resource file beside the
// executable as the program has it: every library then shows the program's texts and writes
// into the program's process log.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/UStartup.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/transform/UNTv2.h"
#include "platform/USettingsStore.h"
#include "resources/UApplication.h"

using namespace vx;

namespace {

// The environment variable Aname set to Avalue for the scope.
class TEnvironmentScope {
public:
    TEnvironmentScope(const char* Aname, const std::string& Avalue) : m_name(Aname) {
        if (const char* old = std::getenv(Aname))
            m_old = old;
        ::setenv(Aname, Avalue.c_str(), 1);
    }
    ~TEnvironmentScope() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The program as main starts it, with its settings, configuration and runtime folders inside
// the test's folder, and the console's process log as the program's log.
class StartedServices : public ::testing::Test {
protected:
    StartedServices() : m_store(m_dir.file("settings")) {
        m_previousStore = setSettingsStore(&m_store);
        m_environment.push_back(std::make_unique<TEnvironmentScope>("XDG_CONFIG_HOME", m_dir.file("config")));
        std::filesystem::create_directories(m_dir.file("run"));
        m_environment.push_back(std::make_unique<TEnvironmentScope>("XDG_RUNTIME_DIR", m_dir.file("run")));
        m_services = std::make_unique<TProgramServices>();
        application().processLog = &m_log;
    }
    ~StartedServices() override {
        application().processLog = nullptr;
        m_services.reset();
        m_environment.clear();
        setSettingsStore(m_previousStore);
    }

    // The log's lines of class Aflag.
    std::vector<std::string> logged(int32_t Aflag) const {
        std::vector<std::string> lines;
        for (int32_t i = 1; i <= m_log.lines().maxind(); ++i)
            if (m_log.lines().getFlag(i) == Aflag)
                lines.push_back(m_log.lines().getLine(i));
        return lines;
    }
    // Whether a line of class Aflag holds all of Aparts.
    bool hasLine(int32_t Aflag, const std::vector<std::string>& Aparts) const {
        for (const std::string& line : logged(Aflag)) {
            bool all = true;
            for (const std::string& part : Aparts)
                all = all && line.find(part) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }
    std::string allLines() const {
        std::string text;
        for (int32_t i = 1; i <= m_log.lines().maxind(); ++i)
            text += m_log.lines().getLine(i) + "\n";
        return text;
    }

    test::TTempDir m_dir;
    TSettingsStore m_store;
    TSettingsStore* m_previousStore = nullptr;
    std::vector<std::unique_ptr<TEnvironmentScope>> m_environment;
    std::unique_ptr<TProgramServices> m_services;
    TProgramProcessLog m_log;
};

// A text a user may see: no key of the text table, no bare text number.
void expectReadable(const std::string& Atext, const std::string& Awhat) {
    EXPECT_FALSE(Atext.empty()) << Awhat;
    EXPECT_EQ(Atext.find("IDS_"), std::string::npos) << Awhat << ": " << Atext;
    bool digits = !Atext.empty();
    for (const char c : Atext)
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
    EXPECT_FALSE(digits) << Awhat << ": " << Atext;
}

TEST_F(StartedServices, EveryCatalogueEntryShowsItsName) {
    TGeoKoordsServer* server = TGeoKoordsServer::getGeoKoordsServer();
    ASSERT_TRUE(server->isValid()) << "the catalogue comes from the program's resource file";
    struct TList {
        TXMLTag* list;
        std::string (TGeoKoordsServer::*info)(const TXMLTag*) const;
    } lists[] = {
        {server->getPlanSystems(), &TGeoKoordsServer::getPlanSystemInfo},
        {server->getDatums(), &TGeoKoordsServer::getDatumInfo},
        {server->getProjections(), &TGeoKoordsServer::getProjectionInfo},
        {server->getHelmertPresets(), &TGeoKoordsServer::getHelmertPresetInfo},
    };
    int32_t entries = 0;
    for (const TList& l : lists) {
        ASSERT_NE(l.list, nullptr);
        for (int32_t i = 0; i < l.list->getChildCount(); ++i) {
            const TXMLTag* entry = l.list->getChildAt(i);
            if (!entry->hasParam("translation"))
                continue;
            ++entries;
            expectReadable((server->*l.info)(entry), entry->getParam("name"));
        }
    }
    EXPECT_EQ(entries, 17 + 5 + 16 + 11) << "plan systems, datums, projections, Helmert sets";
    // The choice lists of the dialogs.
    std::string choices;
    TGeoKoordsEntries data;
    server->addPlanSystemsTo(choices, data);
    for (std::string rest = choices; !rest.empty();) {
        const size_t end = rest.find('\n');
        expectReadable(rest.substr(0, end), "plan system choice");
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    server->addHelmertPresetsTo("DHDN", choices, data);
    EXPECT_EQ(choices.substr(0, choices.find('\n')), "no datum change");
    for (std::string rest = choices; !rest.empty();) {
        const size_t end = rest.find('\n');
        expectReadable(rest.substr(0, end), "Helmert choice");
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    EXPECT_EQ(server->getPlanSystemInfo("DHDN GK3"), "DHDN Gauss-Krüger zone 3");
    EXPECT_TRUE(logged(PROCESSLOG_ERROR).empty()) << allLines();
}

TEST_F(StartedServices, AnUnknownPlanSystemIsALineOfTheProcessLog) {
    EXPECT_EQ(createProjection("Atlantis GK9", 9, 0, false), nullptr);
    EXPECT_TRUE(hasLine(PROCESSLOG_ERROR, {"The plan system \"Atlantis GK9\" cannot be set up."}))
        << allLines();
    for (const std::string& line : logged(PROCESSLOG_ERROR))
        expectReadable(line, "log line");
}

TEST_F(StartedServices, TheBeta2007GridLoadsAndAMissingGridIsALineOfTheProcessLog) {
    TNTv2 grid;
    grid.loadFromResource("BETA2007");
    EXPECT_TRUE(grid.getValid()) << "BETA2007 is in the program's resource file";
    EXPECT_EQ(grid.getDatumFrom(), "DHDN90");
    EXPECT_EQ(grid.getDatumTo(), "ETRS89");
    EXPECT_TRUE(logged(PROCESSLOG_ERROR).empty()) << allLines();

    TNTv2 missing;
    missing.loadFromResource("NOWHERE2007");
    EXPECT_FALSE(missing.getValid());
    EXPECT_TRUE(hasLine(PROCESSLOG_ERROR, {"\"NOWHERE2007\"", "cannot be found"})) << allLines();
}

TEST_F(StartedServices, AStorageThatCannotBeWrittenIsALineOfTheProcessLog) {
    TBIMDatabaseManager::openBIMDatabaseManager();
    // A storage in a folder that does not exist cannot be made: the engine says so.
    bool existed = false;
    const std::string file = m_dir.file("no such folder/modell_bim.db");
    EXPECT_EQ(TBIMDatabaseManager::get()->add(file, existed, true), nullptr);
    TBIMDatabaseManager::closeBIMDatabaseManager();
    EXPECT_TRUE(hasLine(PROCESSLOG_ERROR, {"BIM storage", file})) << allLines();
}

} // namespace
