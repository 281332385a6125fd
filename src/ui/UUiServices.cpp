/*
 * Keeps the one pointer through which the UI kit reaches the application's services, and answers
 * with a built-in fallback while none is installed.
 */
#include "ui/UUiServices.h"

#include "ui/UForm.h"

namespace vx {

namespace {

class TFallbackUiServices final : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override { return Akey; }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    bool getBmp(const std::string&, QImage&) override { return false; }
    // The low byte is the key and the high bits are modifiers: 0x6043 gives "Ctrl+Shift+" followed
    // by the name of key 0x43.
    std::string shortCutToText(uint16_t Ashortcut) override {
        const std::string key = virtualKeyName(Ashortcut & 0xFF);
        if (key.empty())
            return key;
        return std::string((Ashortcut & 0x4000) ? "Ctrl+" : "") + ((Ashortcut & 0x2000) ? "Shift+" : "") +
               ((Ashortcut & 0x8000) ? "Alt+" : "") + key;
    }
    void openHelp() override {}
};

TUiServicesInterface* installed = nullptr;

} // namespace

TUiServicesInterface& getUiServices() {
    static TFallbackUiServices fallback;
    return installed != nullptr ? *installed : fallback;
}

// Handing the returned pointer back in later restores the earlier state, including the fallback
// when it is null.
TUiServicesInterface* setUiServices(TUiServicesInterface* Aservices) {
    TUiServicesInterface* previous = installed;
    installed = Aservices;
    return previous;
}

} // namespace vx
