#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "engine/bimelements/UBIMElementParameterInterface.h"
#include "platform/Guid.h"

class QComboBox;

namespace vx {

class TFormIni;
class TXMLTag;

// Grid rows of a connection.
inline constexpr int32_t CONNECT_ROW_NAME = 21000;
inline constexpr int32_t CONNECT_ROW_AUTH_URL = 21001;
inline constexpr int32_t CONNECT_ROW_DATA_URL = 21002;
inline constexpr int32_t CONNECT_ROW_USER = 21003;
inline constexpr int32_t CONNECT_ROW_PASSWORD = 21004;

// The request a caller sends: query texts, or one download text. Nothing by default.
class TConnectivityCommandInterface : public TObject {
    VX_CLASS(TConnectivityCommandInterface)
public:
    virtual int32_t getPOSTStringCount() { return 0; }
    // 1-based.
    virtual std::string getPOSTStringAt(int32_t) { return {}; }
    virtual std::string getPOSTDownloadString() { return {}; }
};

// Named settings of a data service: where to log in, where to send queries, and as whom.
// The password never goes into the connection's XML element: saving hands it to the
// desktop's secret service, loading takes it back from there (or from the "pw" attribute
// of files written before).
class TConnectConfigInterface : public TBIMElementParameterInterface {
    VX_CLASS(TConnectConfigInterface)
public:
    TGUID m_id;
    std::string m_name;
    std::string m_authURL;
    std::string m_dataURL;
    std::string m_user;
    std::string m_password;

    TConnectConfigInterface();

    const std::string& authURL() const { return m_authURL; }
    const std::string& dataURL() const { return m_dataURL; }
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    void setAuthURL(const std::string& Aurl) { m_authURL = Aurl; }
    void setDataURL(const std::string& Aurl) { m_dataURL = Aurl; }
    void setUser(const std::string& Auser) { m_user = Auser; }
    void SetPassword(const std::string& Apassword) { m_password = Apassword; }

    TGUID getId() override { return m_id; }
    bool canSetName() override { return true; }
    void setName(const std::string& Aname) override { m_name = Aname; }
    std::string getName() override { return m_name; }

    void loadParameters(const TBIMElementLoadParameter& Aparameter) override;
    void setParameters(const TBIMElementLoadParameter& Aparameter) override;
    bool setParameter(TBIMElementSetParameter& parameter) override;

    void save(TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag);

    virtual int32_t getType() const = 0;
    virtual bool hasToken() = 0;
    virtual std::string sendPOST(TConnectivityCommandInterface& Acommand, bool& success) = 0;
    virtual std::string sendPOSTDown(TConnectivityCommandInterface& Acommand, bool& success) = 0;

private:
    // The key of the password in the secret service.
    std::string secretKey() const;
};

// A GraphQL service: a multipart login gives a bearer token, queries go as JSON bodies.
class TConnectConfigGraphQL : public TConnectConfigInterface {
    VX_CLASS(TConnectConfigGraphQL)
public:
    std::string m_token;
    bool m_invalidToken = false;

    int32_t getType() const override { return 1; }
    bool hasToken() override;
    // Takes the token from the login service's answer; false (and a log line) when the
    // answer gives none or reports an error.
    bool takeLoginAnswer(const std::string& Aanswer);
    // Whether a query answer is JSON with "data"; logs it when not.
    bool takeQueryAnswer(const std::string& Aanswer);
    std::string sendPOST(TConnectivityCommandInterface& Acommand, bool& success) override;
    std::string sendPOSTDown(TConnectivityCommandInterface& Acommand, bool& success) override;

private:
    // Posts one query body; false (and a log line) when the answer is not JSON with "data".
    bool postQuery(const std::string& Abody, const std::string& AcontentType, std::string& Aanswer);
};

// The program's server connections; the list owns them.
class TConnectConfigs : public TDBObjectBase {
    VX_CLASS(TConnectConfigs)
public:
    explicit TConnectConfigs(int32_t Aautoinc = 64) : TDBObjectBase(Aautoinc) {}

    // A GraphQL connection whatever the type: it is the only kind there is.
    static std::unique_ptr<TConnectConfigInterface> createConnectConfig(int32_t Atype);
    static std::unique_ptr<TConnectConfigInterface> createConnectConfig(const std::string& Atype);
    // Shows the connection dialog modally.
    static void setup(TFormIni* Aowner);

    // 1-based.
    TConnectConfigInterface* getDBConfig(int32_t Aind) const {
        return static_cast<TConnectConfigInterface*>(getObject(Aind));
    }
    TConnectConfigInterface* search(const TGUID& Aid) const;
    // The first connection named exactly Aname, null when none.
    TConnectConfigInterface* search(const std::string& Aname) const;
    // The names with their connections, the first selected (none for an empty list).
    void loadCombo(QComboBox& Acombo) const;
    void save(TXMLTag& Axmltag) const;
    // Appends the connections of Axmltag's "connectconfig" children.
    void load(const TXMLTag& Axmltag);
};

// The list of the process, made on first use.
TConnectConfigs& connectConfigs();

// Answers with the values of token members replaced, for the process log.
std::string maskTokens(const std::string& Aanswer);

} // namespace vx
