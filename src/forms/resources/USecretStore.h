#pragma once

#include <string>

namespace vx {

// Where passwords of server connections are kept instead of the connection file.
class TSecretStoreInterface {
public:
    virtual ~TSecretStoreInterface() = default;
    // False when no secret service took it.
    virtual bool writeSecret(const std::string& Akey, const std::string& Asecret) = 0;
    // False when nothing is stored under Akey or no secret service answers.
    virtual bool readSecret(const std::string& Akey, std::string& Asecret) = 0;
    virtual bool deleteSecret(const std::string& Akey) = 0;
};

// The desktop's secret service (the freedesktop Secret Service, through QtKeychain),
// never a plain-text file. Needs a Qt application object; without one it answers false.
class TKeychainSecretStore : public TSecretStoreInterface {
public:
    bool writeSecret(const std::string& Akey, const std::string& Asecret) override;
    bool readSecret(const std::string& Akey, std::string& Asecret) override;
    bool deleteSecret(const std::string& Akey) override;
};

// The store in use: the keychain one unless another was installed.
TSecretStoreInterface& secretStore();
// Installs Astore (null puts the keychain one back) and answers the previous one.
TSecretStoreInterface* setSecretStore(TSecretStoreInterface* Astore);

} // namespace vx
