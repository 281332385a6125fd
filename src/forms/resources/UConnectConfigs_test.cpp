/*
 * Runs the connections against a scripted local HTTP server, a recording process log and a fake
 * secret store, and checks what is sent, logged and stored. The server plays a JSON list of
 * answers in order and keeps the requests in files, which Python scripts read back as an
 * independent judge of the format. The fixture swaps the application's process log and shortens
 * the HTTP time limits, and puts both back after the test. The XML tests save a list, load it into
 * a second one and compare the two. The last two tests belong together: one starts a private
 * desktop session and runs the other in it as a child process, against a real keyring.
 */
#include "forms/resources/UConnectConfigs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeSecretStore.h"
#include "HttpTestServer.h"
#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "forms/resources/UHttpClient.h"
#include "forms/resources/USecretStore.h"
#include "resources/UApplication.h"

#include <unistd.h>

namespace vx {
namespace {

// A caller's request with the given query texts, or one download text.
class TQueries : public TConnectivityCommandInterface {
public:
    explicit TQueries(std::vector<std::string> Aqueries, std::string Adownload = {})
        : m_queries(std::move(Aqueries)), m_download(std::move(Adownload)) {}
    int32_t getPOSTStringCount() override { return static_cast<int32_t>(m_queries.size()); }
    // The interface counts from 1, the vector from 0. An index outside the list throws from at, so
    // a wrong loop in the caller shows up as a failed test.
    std::string getPOSTStringAt(int32_t Aind) override { return m_queries.at(static_cast<size_t>(Aind - 1)); }
    std::string getPOSTDownloadString() override { return m_download; }

private:
    std::vector<std::string> m_queries;
    std::string m_download;
};

// One entry of the server's answer list. The body is JSON inside a JSON string, hence the escaped
// quotes; the client receives {"access_token": "tok-1"}.
const std::string loginOk = R"({"body": "{\"access_token\": \"tok-1\"}"})";

// Members are built in the order they stand here, so the temporary folder exists before the
// program that is given it. Tests that need neither program nor log use plain TEST instead.
class ConnectConfigTest : public ::testing::Test {
protected:
    test::TTempDir m_dir;
    // The program's own texts, so that the logged lines read as the user sees them.
    test::TStartedProgram m_program{m_dir};
    test::TRecordingProcessLog m_log;
    test::TFakeSecretStore m_secrets;
    // This and the limits below are copied while the fixture is constructed, before SetUp replaces
    // them.
    TProcessLogInterface* m_previousLog = application().processLog;
    THttpLimits m_previousLimits = httpLimits();

    void SetUp() override {
        application().processLog = &m_log;
        // A silent server must not hold the test for the program's full minute.
        httpLimits().connectTimeoutMs = 5000;
        httpLimits().totalTimeoutMs = 3000;
    }
    void TearDown() override {
        // m_log is destroyed with the fixture, so leaving its address in the application would
        // give later tests a dangling pointer.
        application().processLog = m_previousLog;
        httpLimits() = m_previousLimits;
    }

    // A connection to the server's "/login" and "/graphql".
    static std::unique_ptr<TConnectConfigGraphQL> connection(const test::THttpTestServer& Aserver) {
        auto config = std::make_unique<TConnectConfigGraphQL>();
        config->setName("survey");
        config->setAuthURL(Aserver.url("/login"));
        config->setDataURL(Aserver.url("/graphql"));
        config->setUser("anna");
        config->SetPassword("pw");
        return config;
    }

    // Joins the logged texts without their flags, for searches that do not care about the kind of
    // line and for failure messages.
    std::string allLines() const {
        std::string text;
        for (const auto& line : m_log.lines)
            text += line.second + "\n";
        return text;
    }
};

// The login form as Python's e-mail parser reads it: every field name and value, and the
// content type, as JSON.
const char* readLoginForm = R"PY(
import email, email.policy, json, sys
meta = json.load(open(sys.argv[1] + '.json'))
headers = dict((k.lower(), v) for k, v in meta['headers'])
raw = b'Content-Type: ' + headers['content-type'].encode() + b'\r\n\r\n' + open(sys.argv[1] + '.body', 'rb').read()
message = email.message_from_bytes(raw, policy=email.policy.HTTP)
fields = {}
for part in message.iter_parts():
    fields[part.get_param('name', header='content-disposition')] = part.get_payload(decode=True).decode('utf-8')
print(json.dumps({'path': meta['path'], 'type': message.get_content_type(), 'fields': fields}, sort_keys=True, ensure_ascii=True))
)PY";

TEST_F(ConnectConfigTest, LoginSendsTheFormOnceAndAStoredTokenSendsNothing) {
    // One scripted answer is enough, because the second hasToken call must not reach the server.
    test::THttpTestServer server(m_dir, "[" + loginOk + "]");
    ASSERT_TRUE(server.started());
    auto config = connection(server);
    config->setUser("anna m\xC3\xBCller");
    // The password holds what could break a multipart form: a quote, a semicolon, a backslash and
    // a line break followed by something like a boundary. It must arrive as one unchanged field.
    config->SetPassword("p\"w;\\ x\r\n--boundary");

    EXPECT_TRUE(config->hasToken());
    EXPECT_EQ(config->m_token, "tok-1");
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(
        test::runPython(readLoginForm, {server.requestFolder() + "/req-1"}),
        R"({"fields": {"user[password]": "p\"w;\\ x\r\n--boundary", "user[username]": "anna m\u00fcller"}, )"
        R"("path": "/login", "type": "multipart/form-data"})"
        "\n");

    // m_token is set and not marked invalid now, so this call returns at the first check of
    // hasToken.
    EXPECT_TRUE(config->hasToken());
    EXPECT_EQ(server.requestCount(), 1) << "a valid token needs no second login";
    EXPECT_TRUE(m_log.lines.empty()) << allLines();
}

// Each query body as Python's json reads it, with the headers that matter.
const char* readQueries = R"PY(
import json, sys
for n in range(2, int(sys.argv[2]) + 1):
    meta = json.load(open('%s/req-%d.json' % (sys.argv[1], n)))
    headers = dict((k.lower(), v) for k, v in meta['headers'])
    body = json.loads(open('%s/req-%d.body' % (sys.argv[1], n), 'rb').read().decode('utf-8'))
    print(json.dumps([meta['path'], headers['content-type'], headers['authorization'], body], ensure_ascii=True))
)PY";

TEST_F(ConnectConfigTest, QueryTextsArriveExactlyAndTheLastAnswerIsReturned) {
    test::THttpTestServer server(m_dir, "[" + loginOk +
                                            R"(, {"body": "{\"data\": 1}"}, {"body": "{\"data\": 2}"}])");
    ASSERT_TRUE(server.started());
    auto config = connection(server);
    // Text that would end or change a body built by pasting it between quotes.
    TQueries queries(
        {"{ a(name: \"x\\\"y\") }", "line1\nline2\ttab \\ \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \"}, \"x\": \""});
    bool success = false;
    // The two queries get the answers 1 and 2 in turn, and the text of the second one is returned.
    EXPECT_EQ(config->sendPOST(queries, success), "{\"data\": 2}");
    EXPECT_TRUE(success);
    EXPECT_FALSE(config->m_invalidToken);
    // One login and two queries. Request 1 is the login, which is why the script starts at 2 and
    // is told to read up to 3.
    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(
        test::runPython(readQueries, {server.requestFolder(), "3"}),
        R"(["/graphql", "application/json; charset=utf-8", "Bearer tok-1", {"query": "{ a(name: \"x\\\"y\") }"}])"
        "\n"
        R"(["/graphql", "application/json; charset=utf-8", "Bearer tok-1", )"
        R"({"query": "line1\nline2\ttab \\ \u00e4\u00f6\u00fc\u00df \"}, \"x\": \""}])"
        "\n");

    // The download text travels the same way, as plain JSON.
    TQueries download({}, "{ file(id: \"7\") }");
    // The token is still valid, so the download adds one request and no login, 4 in all. The
    // script has only three answers, and the expected text shows the last one being given again.
    EXPECT_EQ(config->sendPOSTDown(download, success), "{\"data\": 2}");
    EXPECT_TRUE(success);
    ASSERT_EQ(server.requestCount(), 4);
    EXPECT_EQ(test::runPython("import json,sys\nprint(json.load(open(sys.argv[1]))['query'])",
                              {server.requestFolder() + "/req-4.body"}),
              "{ file(id: \"7\") }\n");
}

TEST_F(ConnectConfigTest, BrokenUtf8InAQueryStillMakesValidJson) {
    test::THttpTestServer server(m_dir, "[" + loginOk + R"(, {"body": "{\"data\": 1}"}])");
    ASSERT_TRUE(server.started());
    auto config = connection(server);
    // The byte FF does not occur in UTF-8, and C3 opens a two-byte letter that "c" does not
    // continue, so each becomes one U+FFFD. The literal is split before "cd" because those letters
    // would otherwise be read as further hex digits of the escape.
    TQueries queries({std::string("ab\xFF\xC3") + "cd"});
    bool success = false;
    config->sendPOST(queries, success);
    EXPECT_TRUE(success);
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(test::runPython(
                  "import json,sys\nprint(ascii(json.load(open(sys.argv[1], encoding='utf-8'))['query']))",
                  {server.requestFolder() + "/req-2.body"}),
              "'ab\\ufffd\\ufffdcd'\n");
}

// A scripted answer with the name that SCOPED_TRACE prints. It also serves the login cases further
// down, not just queries.
struct TFailedQuery {
    const char* name;
    const char* answer;
};

TEST_F(ConnectConfigTest, AQueryThatFailsGivesFalseALogLineAndANewLoginNextTime) {
    // The first three arrive with a good status and fail on their content. HTTP 500 carries "data"
    // on purpose, to show that the status decides before the body is looked at. The silent server
    // ends through the time limit set in SetUp.
    const TFailedQuery cases[] = {
        {"no data", R"({"body": "{\"errors\": [{\"message\": \"bad\"}]}"})"},
        {"not JSON", R"({"body": "<html>gateway</html>"})"},
        {"JSON but no object", R"({"body": "[1, 2]"})"},
        {"HTTP 500", R"({"status": 500, "body": "{\"data\": null}"})"},
        {"closed connection", R"({"mode": "close"})"},
        {"silent server", R"({"mode": "silent"})"},
    };
    for (const TFailedQuery& failure : cases) {
        SCOPED_TRACE(failure.name);
        test::TTempDir dir;
        // The order is login, failing query, login: two requests after sendPOST and three after
        // the renewed hasToken.
        test::THttpTestServer server(dir, "[" + loginOk + ", " + failure.answer + ", " + loginOk + "]");
        ASSERT_TRUE(server.started());
        auto config = connection(server);
        // Folder, server and connection are new for each case, but the log belongs to the fixture.
        // Without clearing it, an error line of an earlier case would satisfy the count below.
        m_log.clear();
        TQueries queries({"{ a }"});
        // Starts as true so that the false expected below must come from sendPOST itself.
        bool success = true;
        config->sendPOST(queries, success);
        EXPECT_FALSE(success);
        EXPECT_TRUE(config->m_invalidToken);
        EXPECT_GE(m_log.getCount(PROCESSLOG_ERROR), 1);
        EXPECT_EQ(server.requestCount(), 2);
        // The marked token makes the next request log in anew.
        EXPECT_TRUE(config->hasToken());
        EXPECT_EQ(server.requestCount(), 3);
    }
}

TEST_F(ConnectConfigTest, ARefusedLoginIsLoggedWithTheTokenMasked) {
    test::THttpTestServer server(
        m_dir, R"([{"body": "{\"error\": 1, \"access_token\": \"SECRET-42\", \"message\": \"locked\"}"}])");
    ASSERT_TRUE(server.started());
    auto config = connection(server);
    // The answer holds a token, but "error": 1 marks it invalid, so the login fails and the answer
    // is written to the log as a dump.
    EXPECT_FALSE(config->hasToken());
    EXPECT_TRUE(config->m_invalidToken);
    ASSERT_EQ(m_log.getCount(PROCESSLOG_DUMP), 1);
    const std::string logged = allLines();
    // The value must be gone, while the member name and the message remain, so the line still
    // tells why the login was refused.
    EXPECT_EQ(logged.find("SECRET-42"), std::string::npos) << logged;
    EXPECT_NE(logged.find(R"("access_token": "***")"), std::string::npos) << logged;
    EXPECT_NE(logged.find("locked"), std::string::npos) << logged;

    // A query without a token sends nothing further.
    TQueries queries({"{ a }"});
    bool success = true;
    EXPECT_EQ(config->sendPOST(queries, success), "");
    EXPECT_FALSE(success);
    EXPECT_EQ(server.requestCount(), 2) << "the invalid token asked for one more login, no query";
}

TEST_F(ConnectConfigTest, LoginAnswersThatGiveNoToken) {
    // "error": 0 alone is no failure, yet it brings no token. The 401 answer holds one that must
    // be ignored because of the status. In the header case the doubled backslashes survive the
    // server's script as \r\n escapes, which the client's JSON parser turns into a real line
    // break.
    const TFailedQuery cases[] = {
        {"no token", R"({"body": "{\"error\": 0}"})"},
        {"token not a string", R"({"body": "{\"access_token\": 17}"})"},
        {"not JSON", R"({"body": "access_token=abc"})"},
        {"header injection", R"({"body": "{\"access_token\": \"a\\r\\nX-Evil: 1\"}"})"},
        {"HTTP 401", R"({"status": 401, "body": "{\"access_token\": \"t\"}"})"},
        {"redirect", R"({"status": 302, "location": "/elsewhere"})"},
        {"closed connection", R"({"mode": "close"})"},
    };
    for (const TFailedQuery& failure : cases) {
        SCOPED_TRACE(failure.name);
        test::TTempDir dir;
        test::THttpTestServer server(dir, std::string("[") + failure.answer + "]");
        ASSERT_TRUE(server.started());
        auto config = connection(server);
        EXPECT_FALSE(config->hasToken());
        // An empty m_token is a stronger demand than the mark: nothing from the refused answer may
        // remain in the connection.
        EXPECT_TRUE(config->m_token.empty());
        EXPECT_EQ(server.requestCount(), 1) << "nothing is resent, no redirect followed";
    }
}

// Each failed login or query leaves one error line that names the connection and the reason.
TEST_F(ConnectConfigTest, EachFailureLogsOneLineNamingTheConnectionAndTheReason) {
    // Here answers is the complete list for the server, not a single entry. It is a std::string
    // because some cases are put together from loginOk at run time.
    struct TCase {
        const char* name;
        std::string answers;
        bool query;
        const char* line;
    };
    const TCase cases[] = {
        {"login refused", R"([{"status": 401, "body": "{}"}])", false,
         R"(Login to "survey" failed: HTTP status 401)"},
        {"login answer no object", R"([{"body": "[1]"}])", false,
         R"(Login to "survey" failed: the answer is not a JSON object)"},
        {"login token malformed", R"([{"body": "{\"access_token\": \"a\\r\\nX: 1\"}"}])", false,
         R"(Login to "survey" failed: the access token is malformed)"},
        {"query refused", "[" + loginOk + R"(, {"status": 500, "body": "{}"}])", true,
         R"(Query to "survey" failed: HTTP status 500)"},
        {"query without data", "[" + loginOk + R"(, {"body": "{\"errors\": []}"}])", true,
         R"(Query to "survey" failed: the answer holds no data)"},
    };
    for (const TCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        test::TTempDir dir;
        test::THttpTestServer server(dir, failure.answers);
        ASSERT_TRUE(server.started());
        auto config = connection(server);
        m_log.clear();
        bool success = true;
        // The query cases log in with success first, so that the one error line comes from the
        // query; the others call hasToken directly.
        if (failure.query) {
            TQueries queries({"{ a }"});
            config->sendPOST(queries, success);
        } else {
            success = config->hasToken();
        }
        EXPECT_FALSE(success);
        std::vector<std::string> errors;
        for (const auto& line : m_log.lines)
            if (line.first == PROCESSLOG_ERROR)
                errors.push_back(line.second);
        // Comparing whole vectors checks the number of error lines together with their exact text.
        // Dumps of the answer are filtered out above.
        EXPECT_EQ(errors, std::vector<std::string>{failure.line}) << allLines();
    }
}

TEST_F(ConnectConfigTest, AnAnswerBeyondTheSizeCapFails) {
    // The short login answer fits under this cap, while the 100000 bytes of the second answer do
    // not. TearDown restores the old limit.
    httpLimits().maxAnswerBytes = 4096;
    test::THttpTestServer server(m_dir, "[" + loginOk + R"(, {"mode": "big", "bytes": 100000}])");
    ASSERT_TRUE(server.started());
    auto config = connection(server);
    TQueries queries({"{ a }"});
    bool success = true;
    const std::string answer = config->sendPOST(queries, success);
    EXPECT_FALSE(success);
    // sendPOST hands out the body of a failed query as well, so the cap has to hold for the
    // returned text too.
    EXPECT_LE(answer.size(), 4096u);
    EXPECT_NE(allLines().find("exceeds 4096 bytes"), std::string::npos) << allLines();
}

TEST_F(ConnectConfigTest, CredentialsTravelOnlyOverCheckedHttpsOrToLoopback) {
    struct TEndpoint {
        const char* url;
        bool safe;
    };
    const TEndpoint endpoints[] = {
        {"https://data.example.org/login", true},
        {"http://127.0.0.1:8080/login", true},
        {"http://127.8.9.10/login", true},
        {"http://localhost/login", true},
        {"http://[::1]:81/login", true},
        {"http://data.example.org/login", false},
        {"http://127.0.0.1.example.org/", false},
        {"http://10.0.0.1/login", false},
        {"ftp://127.0.0.1/login", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"", false},
    };
    for (const TEndpoint& endpoint : endpoints) {
        std::string error;
        EXPECT_EQ(THttpClient::isSafeEndpoint(endpoint.url, error), endpoint.safe) << endpoint.url;
        // The error text must be empty exactly when the address is accepted, so a refusal comes
        // with a reason.
        EXPECT_EQ(error.empty(), endpoint.safe) << endpoint.url;
    }

    // A self-signed server on this machine is refused before anything is sent. The
    // handshake gets the program's own time limits: on a busy machine the fixture's short
    // ones would end it before the certificate is even looked at.
    httpLimits() = THttpLimits{};
    std::string certificate, key;
    ASSERT_TRUE(makeSelfSignedCertificate(m_dir, certificate, key));
    test::THttpTestServer server(m_dir, "[" + loginOk + "]", certificate, key);
    ASSERT_TRUE(server.started());
    auto config = connection(server);
    // Makes sure that the server really speaks HTTPS; with a plain address the certificate check
    // would not be reached. rfind with position 0 tests the start of the text.
    EXPECT_EQ(config->authURL().rfind("https://", 0), 0u);
    EXPECT_FALSE(config->hasToken());
    // Zero requests shows that the connection ended at the handshake, before the login form with
    // the password went out.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_NE(allLines().find("certificate"), std::string::npos) << allLines();
}

TEST(ConnectConfigMask, TokenMembersAreMaskedWhereverTheyStand) {
    struct TCase {
        const char* answer;
        const char* masked;
    };
    // The second case has an escaped quote and an escaped backslash right before the closing
    // quote, so a walk that ignored pairs would end the value at the wrong place. The number 17
    // stays, as only strings are replaced. The last but one is a token name without a colon, and
    // so an ordinary string.
    const TCase cases[] = {
        {R"({"access_token":"abc"})", R"({"access_token":"***"})"},
        {R"({"Access_Token" : "a\"b\\", "x": "access_token"})",
         R"({"Access_Token" : "***", "x": "access_token"})"},
        {R"({"data": {"refresh_token": "r", "id_token": "i", "password": "p", "token": "t"}})",
         R"({"data": {"refresh_token": "***", "id_token": "***", "password": "***", "token": "***"}})"},
        {R"({"token": 17, "name": "token"})", R"({"token": 17, "name": "token"})"},
        {R"(<html>"access_token": "cut)", R"(<html>"access_token": "***")"},
        {R"("token")", R"("token")"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(maskTokens(c.answer), c.masked) << c.answer;
}

// --- the list and its XML form ---

TEST_F(ConnectConfigTest, TheListSurvivesItsXmlFormWithoutThePassword) {
    TConnectConfigs list;
    auto first = TConnectConfigs::createConnectConfig(1);
    // Quotes, an ampersand and an angle bracket need escaping in XML. The literal is broken before
    // "d" because that letter is a hex digit and would join the escape for the umlaut.
    first->setName("Vermessung \"Nord\" & <S\xC3\xBC"
                   "d>");
    first->setAuthURL("https://a.example.org/login");
    first->setDataURL("https://a.example.org/graphql");
    first->setUser("anna");
    first->SetPassword("geheim<&>\"");
    // The type text is ignored, so an unknown one still gives a usable connection.
    auto second = TConnectConfigs::createConnectConfig("anything");
    second->setName("leer");
    // The pointer stays valid after release below, because the list then owns the object and lives
    // to the end of the test.
    TConnectConfigInterface* firstRef = first.get();
    list.add(first.release());
    list.add(second.release());

    TXMLFile xml("vireo", "4.7", "");
    list.save(*xml.getRoot());
    const std::string file = m_dir.file("connections.xml");
    ASSERT_EQ(xml.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);

    // xmllint reads the file independently of the program's own XML classes. The expressions hold
    // quotes and brackets, so they are quoted for the shell, and the line break it prints at the
    // end is removed.
    const auto xpath = [&](const std::string& Aexpression) {
        std::string out = test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                           test::shellQuote(file));
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    EXPECT_EQ(xpath("count(//connectconfig)"), "2");
    EXPECT_EQ(xpath("count(//connectconfig[@type='TConnectConfigGraphQL'])"), "2");
    EXPECT_EQ(xpath("count(//@pw)"), "0");
    EXPECT_EQ(xpath("string(//connectconfig[1]/@name)"), "Vermessung \"Nord\" & <S\xC3\xBC"
                                                         "d>");
    // The second connection has a name only, and save leaves out empty addresses and an empty
    // user.
    EXPECT_EQ(
        xpath("count(//connectconfig[2]/@authep | //connectconfig[2]/@dataep | //connectconfig[2]/@user)"),
        "0");
    // Searching for the plain beginning of the password also finds it when its special characters
    // were written in escaped form.
    EXPECT_EQ(test::readFile(file).find("geheim"), std::string::npos);
    EXPECT_EQ(m_secrets.secrets.size(), 1u) << "only the connection with a password stores one";

    TXMLFile again;
    ASSERT_TRUE(again.load(file, DECODING_UTF8, ENCODING_WESTERN));
    TConnectConfigs loaded;
    loaded.load(*again.getRoot());
    ASSERT_EQ(loaded.maxind(), 2);
    // Finding the copy by the id of the original shows that the id came through the file. The
    // password below depends on it, because the secret store is asked under that id.
    TConnectConfigInterface* copy = loaded.search(firstRef->getId());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, loaded.getDBConfig(1));
    EXPECT_EQ(copy->getName(), firstRef->getName());
    EXPECT_EQ(copy->authURL(), firstRef->authURL());
    EXPECT_EQ(copy->dataURL(), firstRef->dataURL());
    EXPECT_EQ(copy->user(), "anna");
    EXPECT_EQ(copy->password(), "geheim<&>\"");
    EXPECT_EQ(loaded.getDBConfig(2)->password(), "");
    EXPECT_EQ(loaded.search(std::string("leer")), loaded.getDBConfig(2));
    EXPECT_EQ(loaded.search(std::string("Leer")), nullptr);

    // Loading appends; it does not empty the list first.
    loaded.load(*again.getRoot());
    // The same two connections are added a second time, with the same ids: load does not look for
    // duplicates.
    EXPECT_EQ(loaded.maxind(), 4);
}

TEST_F(ConnectConfigTest, OldFilesWithThePasswordStillReadAndLoseItAtTheNextSave) {
    TXMLTag old("list");
    TXMLTag* child = old.newChild("connectconfig");
    child->setParam("type", "TConnectConfigGraphQL");
    child->setParam("id", "{0A1B2C3D-0000-4000-8000-000000000001}");
    child->setParam("name", "alt");
    child->setParam("pw", "plain");
    TConnectConfigs list;
    list.load(old);
    ASSERT_EQ(list.maxind(), 1);
    // The fake store has nothing for this connection yet, so the password can only come from the
    // "pw" attribute.
    EXPECT_EQ(list.getDBConfig(1)->password(), "plain");

    TXMLTag saved("list");
    list.save(saved);
    EXPECT_FALSE(saved.getChildAt(0)->hasParam("pw"));
    // The key is the id in its text form with braces, the same text the file used.
    EXPECT_EQ(m_secrets.secrets["{0A1B2C3D-0000-4000-8000-000000000001}"], "plain");

    // Clearing the password also removes it from the secret service.
    list.getDBConfig(1)->SetPassword("");
    // This adds a second element to the same tag, which does not matter because only the secret
    // store is checked afterwards.
    list.save(saved);
    EXPECT_TRUE(m_secrets.secrets.empty());
}

TEST_F(ConnectConfigTest, WithoutASecretServiceThePasswordStaysInMemoryAndTheLogSaysSoOnce) {
    // Makes the fake store behave like a desktop without a secret service, so that save has to
    // warn.
    m_secrets.available = false;
    TConnectConfigs list;
    auto config = TConnectConfigs::createConnectConfig(1);
    config->SetPassword("only-here");
    list.add(config.release());
    TXMLTag first("list"), second("list");
    list.save(first);
    list.save(second);
    EXPECT_FALSE(first.getChildAt(0)->hasParam("pw"));
    EXPECT_EQ(list.getDBConfig(1)->password(), "only-here");
    // Two saves give one warning because the flag behind it lasts for the whole process. Another
    // test that saves a password without a service before this one, in the same run, would use up
    // that warning.
    EXPECT_EQ(m_log.getCount(PROCESSLOG_WARNING), 1) << allLines();
    EXPECT_NE(allLines().find("until the program ends"), std::string::npos);

    TConnectConfigs reloaded;
    reloaded.load(first);
    // The password was neither in the XML nor in a store, so a reloaded connection has to start
    // without it.
    EXPECT_EQ(reloaded.getDBConfig(1)->password(), "");
}

TEST(ConnectConfigList, ProcessWideListAndNewConnections) {
    EXPECT_EQ(&connectConfigs(), &connectConfigs());
    // The types 7 and 1 differ on purpose: both give a GraphQL connection, and getType answers 1
    // even for the one asked for with 7.
    auto a = TConnectConfigs::createConnectConfig(7);
    auto b = TConnectConfigs::createConnectConfig(1);
    EXPECT_NE(dynamic_cast<TConnectConfigGraphQL*>(a.get()), nullptr);
    EXPECT_EQ(a->getType(), 1);
    EXPECT_NE(a->getId(), b->getId()) << "each connection gets its own id";
    EXPECT_TRUE(a->canSetName());
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The real secret service: the parent starts a private session bus with gnome-keyring and
// runs the child test below inside it.
TEST(ConnectConfigKeyring, PasswordsGoToTheDesktopSecretService) {
    test::TTempDir home;
    // Home, data and runtime folders point into the temporary directory, so the keyring made here
    // stays apart from the one of the user who runs the tests.
    const std::string environment = "env HOME=" + test::shellQuote(home.path()) +
                                    " XDG_DATA_HOME=" + test::shellQuote(home.file("data")) +
                                    " XDG_RUNTIME_DIR=" + test::shellQuote(home.path()) + " ";
    // The daemon takes the password for the keyring from standard input; -n keeps a line break
    // from becoming part of it.
    const std::string unlock =
        "echo -n unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null";
    int exit = 0;
    // A trial run without the test itself tells a machine that lacks the needed tools from a real
    // failure: the first skips, the second fails. The time limit keeps a hanging daemon from
    // blocking the run.
    const std::string probe =
        test::runCommand(environment + "timeout 60 dbus-run-session -- sh -c " +
                             test::shellQuote(unlock + " && echo started") + " 2>/dev/null",
                         &exit);
    if (probe.find("started") == std::string::npos)
        GTEST_SKIP() << "no session bus with gnome-keyring could be started here";
    // The link is resolved here, in the test process, so the shell started below gets the path of
    // this very test program.
    const std::string child = "/proc/" + std::to_string(::getpid()) + "/exe";
    // The filter names only the child test, so the new process does not start this one again.
    // VX_KEYRING_CHILD tells the child that it runs inside the prepared session, and the offscreen
    // platform lets Qt run without a display.
    const std::string output = test::runCommand(
        environment + "VX_KEYRING_CHILD=1 QT_QPA_PLATFORM=offscreen timeout 120 dbus-run-session -- sh -c " +
            test::shellQuote(unlock + " && exec " +
                             test::shellQuote(std::filesystem::read_symlink(child).string()) +
                             " --gtest_filter=ConnectConfigKeyringChild.*") +
            " 2>&1",
        &exit);
    EXPECT_EQ(exit, 0) << output;
    // The exit code is not enough, because a child that skips its test also ends with 0. One
    // passed test proves that the keyring was really used.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(ConnectConfigKeyringChild, StoresReadsAndDeletes) {
    // In an ordinary run the variable is missing and the test skips, which keeps it away from the
    // user's own keyring.
    if (!std::getenv("VX_KEYRING_CHILD"))
        GTEST_SKIP() << "runs inside the session that ConnectConfigKeyring starts";
    TKeychainSecretStore store;
    ASSERT_TRUE(store.writeSecret("{probe}", "s3cr\xC3\xABt \"x\""));
    std::string read;
    // A second store object reads the value, so it must come from the secret service and not from
    // something the first object remembers.
    EXPECT_TRUE(TKeychainSecretStore().readSecret("{probe}", read));
    EXPECT_EQ(read, "s3cr\xC3\xABt \"x\"");
    EXPECT_TRUE(store.deleteSecret("{probe}"));
    // Reading again after the deletion shows that the entry is really gone, not just that the call
    // reported success.
    EXPECT_FALSE(store.readSecret("{probe}", read));

    // A connection saved with the program's own store keeps its password there only.
    TConnectConfigs list;
    auto config = TConnectConfigs::createConnectConfig(1);
    config->SetPassword("real keyring");
    list.add(config.release());
    TXMLTag saved("list");
    list.save(saved);
    EXPECT_FALSE(saved.getChildAt(0)->hasParam("pw"));
    TConnectConfigs loaded;
    loaded.load(saved);
    // The saved element has no password, so this value was fetched from the keyring under the id
    // that the element carries.
    EXPECT_EQ(loaded.getDBConfig(1)->password(), "real keyring");
}

} // namespace
} // namespace vx
