#pragma once

// What the program's windows take from the application: texts from the text table, bitmaps
// from the program's resources and the program's process log.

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

} // namespace vx
