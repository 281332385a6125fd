#pragma once

#include <map>
#include <string>

#include "forms/resources/USecretStore.h"

namespace vx::test {

// A secret service in memory, installed for as long as the object lives. With available
// false it behaves like a desktop without any secret service: nothing is stored or found.
class TFakeSecretStore : public TSecretStoreInterface {
public:
    TFakeSecretStore() : m_previous(setSecretStore(this)) {}
    ~TFakeSecretStore() override { setSecretStore(m_previous); }
    TFakeSecretStore(const TFakeSecretStore&) = delete;
    TFakeSecretStore& operator=(const TFakeSecretStore&) = delete;

    bool writeSecret(const std::string& Akey, const std::string& Asecret) override {
        if (available)
            secrets[Akey] = Asecret;
        return available;
    }
    bool readSecret(const std::string& Akey, std::string& Asecret) override {
        const auto found = secrets.find(Akey);
        if (!available || found == secrets.end())
            return false;
        Asecret = found->second;
        return true;
    }
    bool deleteSecret(const std::string& Akey) override { return available && secrets.erase(Akey) > 0; }

    bool available = true;
    std::map<std::string, std::string> secrets;

private:
    TSecretStoreInterface* m_previous;
};

} // namespace vx::test
