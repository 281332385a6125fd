#pragma once

// What the program's windows take from the application: texts from the text table, bitmaps
// from the program's resources and the program's process log; and what the core library
// takes from the window: the user's name and the question about a file of a newer version.

#include "core/UCoreServices.h"
#include "ui/UUiServices.h"

namespace vx {

class TApplicationUiServices final : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override;
    TProcessLogInterface* getProcessLog() override;
    // A plain bitmap entry of the resource manager's files; false before the manager exists.
    bool getBmp(const std::string& Aname, QImage& Abitmap) override;
    std::string shortCutToText(uint16_t Ashortcut) override;
    // The program ships no help.
    void openHelp() override {}
};

// The user's name kept in the program's settings; the newer-version question asked in a
// message dialog, and the warning in the program's process log.
class TApplicationCoreServices final : public TCoreServicesInterface {
public:
    std::string getUserName() override;
    bool askNewerVersion(const std::string& Aversion) override;
    void logNewerVersionWarning(const std::string& Aversion) override;
};

} // namespace vx
