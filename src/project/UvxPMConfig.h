#pragma once

// The user's configuration file "vireo.xml": the start mode of the project and one element
// per form for its settings. Opened for writing, it is written back when freed.

#include <memory>
#include <string>

namespace vx {

class TXMLFile;
class TXMLTag;
class TvxPMProjectInterface;

inline constexpr const char* CONFIG_FILENAME = "vireo.xml";

class TvxPMConfig {
public:
    // Reads the file from the settings folder, else from the work folder, else starts anew.
    explicit TvxPMConfig(bool Awrite);
    // Written into the settings folder (made when missing) when opened for writing.
    ~TvxPMConfig();
    TvxPMConfig(const TvxPMConfig&) = delete;
    TvxPMConfig& operator=(const TvxPMConfig&) = delete;

    TXMLTag* getRoot() const;
    bool getValid() const { return getRoot() != nullptr; }

    // Aproject's start mode from the file, and back.
    void load(TvxPMProjectInterface& Aproject);
    void save(const TvxPMProjectInterface& Aproject);
    // The settings element of a form; made when missing only when opened for writing.
    bool getFormRootTag(const std::string& Aformname, TXMLTag*& tag);
    // Writes the file now; false when it could not be written.
    bool write();

    // The folder the file is written to, and the one read when that has none.
    static std::string getSettingsFolder();
    static std::string getWorkFolder();

private:
    bool m_write;
    std::unique_ptr<TXMLFile> m_fxml;
};

} // namespace vx
