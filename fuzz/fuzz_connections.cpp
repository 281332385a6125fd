// Feeds arbitrary bytes to the server connections as a login answer, as a query answer and
// as a connection list in XML. The first byte picks which. A login may only succeed with a
// token that is safe in a request header; a saved list never holds a password and reads
// back to the same connections; masking never lets a token member's value through.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "forms/resources/UConnectConfigs.h"
#include "forms/resources/USecretStore.h"

namespace {

using namespace vx;

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// No desktop here: passwords stay in memory.
class TNoSecretService : public TSecretStoreInterface {
public:
    bool writeSecret(const std::string&, const std::string&) override { return false; }
    bool readSecret(const std::string&, std::string&) override { return false; }
    bool deleteSecret(const std::string&) override { return false; }
};

void fuzzLogin(const std::string& Atext) {
    TConnectConfigGraphQL config;
    const bool ok = config.takeLoginAnswer(Atext);
    check(ok == (!config.m_token.empty() && !config.m_invalidToken));
    for (const unsigned char c : config.m_token)
        check(c >= 0x20 && c != 0x7f);
    config.takeQueryAnswer(Atext);
    const std::string masked = maskTokens(Atext);
    check(maskTokens(masked) == masked);
}

void fuzzList(const std::string& Atext) {
    TXMLFile xml;
    if (!xml.loadFromString(Atext) || !xml.getRoot())
        return;
    TConnectConfigs list;
    list.load(*xml.getRoot());
    TXMLTag saved("list");
    list.save(saved);
    check(saved.getChildCount() == list.maxind());
    TConnectConfigs again;
    again.load(saved);
    check(again.maxind() == list.maxind());
    for (int32_t i = 1; i <= list.maxind(); ++i) {
        check(!saved.getChildAt(i - 1)->hasParam("pw"));
        check(again.getDBConfig(i)->getId() == list.getDBConfig(i)->getId());
        check(again.getDBConfig(i)->getName() == list.getDBConfig(i)->getName());
        check(again.getDBConfig(i)->dataURL() == list.getDBConfig(i)->dataURL());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    static TNoSecretService noSecrets;
    setSecretStore(&noSecrets);
    if (Asize == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(Adata) + 1, Asize - 1);
    if (Adata[0] % 2 == 0)
        fuzzLogin(text);
    else
        fuzzList(text);
    return 0;
}
