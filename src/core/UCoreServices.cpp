#include "core/UCoreServices.h"

#include <atomic>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

class TFallbackServices final : public TCoreServicesInterface {
public:
    std::string getUserName() override {
        std::vector<char> buf(4096);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
            return found->pw_name;
        const char* env = std::getenv("USER");
        return env ? env : "";
    }
    bool askNewerVersion(const std::string&) override { return false; }
    void logNewerVersionWarning(const std::string&) override {}
};

TFallbackServices g_fallback;
std::atomic<TCoreServicesInterface*> g_services{nullptr};

} // namespace

TCoreServicesInterface& getCoreServices() {
    TCoreServicesInterface* s = g_services.load(std::memory_order_acquire);
    return s ? *s : g_fallback;
}

TCoreServicesInterface* setCoreServices(TCoreServicesInterface* Aservices) {
    return g_services.exchange(Aservices, std::memory_order_acq_rel);
}

} // namespace vx
