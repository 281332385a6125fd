#include "ui/UUiServices.h"

namespace vx {

namespace {

class TFallbackUiServices final : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override { return Akey; }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    bool getBmp(const std::string&, QImage&) override { return false; }
    void openHelp() override {}
};

TUiServicesInterface* installed = nullptr;

} // namespace

TUiServicesInterface& getUiServices() {
    static TFallbackUiServices fallback;
    return installed != nullptr ? *installed : fallback;
}

TUiServicesInterface* setUiServices(TUiServicesInterface* Aservices) {
    TUiServicesInterface* previous = installed;
    installed = Aservices;
    return previous;
}

} // namespace vx
