#include "core/UCoreServices.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

class TFallbackServices final : public TCoreServicesInterface {
public:
    // Every file the program writes names its user, and each lookup reads the user database
    // anew: the name is kept for the user it was looked up for.
    std::string getUserName() override {
        const uid_t user = geteuid();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_known || user != m_user) {
            m_name = lookUp(user);
            m_user = user;
            m_known = true;
        }
        return m_name;
    }
    bool askNewerVersion(const std::string&) override { return false; }
    void logNewerVersionWarning(const std::string&) override {}

private:
    std::mutex m_mutex;
    bool m_known = false;
    uid_t m_user = 0;
    std::string m_name;

    static std::string lookUp(uid_t Auser) {
        std::vector<char> buf(4096);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(Auser, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
            return found->pw_name;
        const char* env = std::getenv("USER");
        return env ? env : "";
    }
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
