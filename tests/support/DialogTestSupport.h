#pragma once

// What the tests of the project's dialogs share: the engine started and its text table
// published (it gives the forms their texts and lists), the program's geodetic catalogue, a project of their
// own as the process's project, the form state kept in a folder of the test's own, and the forms' text keys
// translated through the text table. Header only, so the shared test-support libraries need nothing of the
// project.

#include "GeoTestCatalogue.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "engine/UStringResourceLoca.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMSectors.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "ui/UUiServices.h"

#include <memory>
#include <string>

namespace vx::test {

class TTextTableUiServices : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override { return resourceText(Akey); }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    bool getBmp(const std::string&, QImage&) override { return false; }
    std::string shortCutToText(uint16_t) override { return {}; }
    void openHelp() override {}
};

class TDialogTest : public ::testing::Test {
protected:
    TEngineLogScope m_log;
    TStringResourceLoca m_table;
    TGeoCatalogueScope m_catalogue;
    TTempDir m_dir;
    TTextTableUiServices m_texts;
    uitest::TScopedUiServices m_scopedTexts{&m_texts};
    std::unique_ptr<TvxPMProject> m_project = std::make_unique<TvxPMProject>();
    std::string m_previousSettings = application().userDataFolder;

    TDialogTest() {
        application().userDataFolder = m_dir.path() + "/";
        application().stringResource = &m_table;
        vxPMProject = m_project.get();
    }
    ~TDialogTest() override {
        vxPMProject = nullptr;
        application().stringResource = nullptr;
        application().userDataFolder = m_previousSettings;
    }
};

// Two sectors side by side, together x -10 to 10 and y 0 to 7 around the fixed zero point
// (4500000, 5800000, 30), which they were cut at: the project area runs from (4499990, 5800000)
// to (4500010, 5800007).
inline void addTwoSectors(TvxPMSectors& Asectors) {
    Asectors.setAutozero(false);
    Asectors.setZero(makeFloat3d(4500000, 5800000, 30));
    Asectors.createSectors(nullptr, nullptr);
    Asectors.addSector(
        std::make_unique<TvxPMDBSector>(1, 1, makeFloat2d(-10, 0), makeFloat2d(0, 5), 2, 3, 64, 64));
    Asectors.addSector(
        std::make_unique<TvxPMDBSector>(1, 2, makeFloat2d(0, 0), makeFloat2d(10, 7), 4, 1, 64, 64));
}

} // namespace vx::test
