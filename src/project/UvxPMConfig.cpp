/*
 * Keeps the configuration as one XML tree in memory for the life of the object. The constructor
 * fills the tree, load and save move the start mode between it and a project, and getFormRootTag
 * hands out elements inside it. Changes reach the disk through write(), which the destructor calls
 * when the object was opened for writing.
 */
#include "project/UvxPMConfig.h"

#include <filesystem>

#include "core/UEncodingEncoder.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "project/UvxPMProjectInterface.h"
#include "resources/UApplication.h"

namespace vx {

namespace {

bool readConfig(TXMLFile& Afxml, const std::string& Afolder) {
    // An empty folder would leave the bare file name, which means a file in the current folder.
    if (Afolder.empty())
        return false;
    return Afxml.load(Afolder + CONFIG_FILENAME, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) &&
           Afxml.getError() == 0;
}

} // namespace

std::string TvxPMConfig::getSettingsFolder() {
    return application().userDataFolder;
}

std::string TvxPMConfig::getWorkFolder() {
    return application().defaultsFolder;
}

TvxPMConfig::TvxPMConfig(bool Awrite) : m_write(Awrite), m_fxml(std::make_unique<TXMLFile>()) {
    if (!readConfig(*m_fxml, getSettingsFolder()) && !readConfig(*m_fxml, getWorkFolder()))
        m_fxml->createRoot(PROJECT_APPLICATION, programVersion(false), programBuildId(), true);
}

TvxPMConfig::~TvxPMConfig() {
    if (m_write)
        write();
}

bool TvxPMConfig::write() {
    const std::string folder = getSettingsFolder();
    if (folder.empty())
        return false;
    // With an error_code a folder that cannot be made does not throw, which matters because the
    // destructor comes through here.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return m_fxml->write(folder + CONFIG_FILENAME, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) ==
           0;
}

TXMLTag* TvxPMConfig::getRoot() const {
    return m_fxml->getRoot();
}

void TvxPMConfig::load(TvxPMProjectInterface& Aproject) {
    TXMLTag* root = getRoot();
    if (!root)
        return;
    const TXMLTag* application = root->findChild("application");
    if (!application)
        return;
    for (int32_t i = 0; i < application->getChildCount(); ++i) {
        const TXMLTag& start = *application->getChildAt(i);
        if (start.m_tagid == "start" && start.getParam("name") == PROJECT_APPLICATION) {
            // The project's present mode is the fallback value for a start element without a
            // usable one.
            Aproject.setStartmode(start.getParamInt("mode", Aproject.getStartmode()));
            return;
        }
    }
}

void TvxPMConfig::save(const TvxPMProjectInterface& Aproject) {
    TXMLTag* root = getRoot();
    if (!root)
        return;
    // Changes the tree only, and makes missing elements whatever m_write says; write() brings them
    // to disk.
    TXMLTag& start = *root->getChild("application", true)->getChildName("start", PROJECT_APPLICATION, true);
    start.setParamInt("mode", Aproject.getStartmode());
}

bool TvxPMConfig::getFormRootTag(const std::string& Aformname, TXMLTag*& tag) {
    tag = nullptr;
    TXMLTag* root = getRoot();
    if (!root)
        return false;
    TXMLTag* forms = root->getChild("forms", m_write);
    if (forms)
        tag = forms->getChildName("form", Aformname, m_write);
    return tag != nullptr;
}

} // namespace vx
