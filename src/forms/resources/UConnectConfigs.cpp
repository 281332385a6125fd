/*
 * Holds the connections to data services: edits them through a parameter grid, writes them to XML
 * with the password kept apart in the secret store, and runs GraphQL requests over HTTP. A request
 * first passes hasToken, which reuses the stored token or logs in; postQuery then sends the body
 * with that token, and takeQueryAnswer judges what came back. m_token and m_invalidToken carry the
 * state from one request to the next: a failed query marks the token, so the following request
 * starts with a new login. Failures become lines in the process log, and answer bodies pass
 * through maskTokens on their way there.
 */
#include "forms/resources/UConnectConfigs.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <QComboBox>
#include <QVariant>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "forms/resources/UConnectConfigForm.h"
#include "forms/resources/UHttpClient.h"
#include "forms/resources/USecretStore.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/paramview/UParamViewEntry.h"

namespace vx {

VX_REGISTER_CLASS(TConnectivityCommandInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TConnectConfigInterface, TBIMElementParameterInterface)
VX_REGISTER_CLASS(TConnectConfigGraphQL, TConnectConfigInterface)
VX_REGISTER_CLASS(TConnectConfigs, TDBObjectBase)

namespace {

// A logged answer is cut here: the log is for reading, not for whole documents.
constexpr size_t loggedAnswerBytes = 4000;

// Without a process log the line is dropped, so callers need no check of their own.
void logLine(int32_t Aflag, const std::string& Aline) {
    if (TProcessLogInterface* log = application().processLog)
        log->addLine(Aflag, Aline);
}

void logAnswer(const std::string& Aanswer) {
    if (Aanswer.empty())
        return;
    // The size limit applies to the masked text, not to the answer as received: 5000 masked bytes
    // are logged as the first 4000 plus "...".
    std::string shown = maskTokens(Aanswer);
    if (shown.size() > loggedAnswerBytes)
        shown = shown.substr(0, loggedAnswerBytes) + "...";
    logLine(PROCESSLOG_DUMP, shown);
}

// The password stays with the connection when no secret service takes it; the user is
// told once per run rather than at every save.
void warnNoSecretServiceOnce() {
    // One flag serves the whole process, not one connection, so saving a list of several passwords
    // still gives a single warning.
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    logLine(PROCESSLOG_WARNING, resourceText(TEXT_CONNECT_NO_SECRET_SERVICE));
}

bool isTokenMember(std::string_view Aname) {
    // Comparing in upper case makes the match independent of case: "Access_Token" counts as well
    // as "access_token".
    const std::string name = upperCaseText(Aname);
    return name == "ACCESS_TOKEN" || name == "REFRESH_TOKEN" || name == "ID_TOKEN" || name == "TOKEN" ||
           name == "PASSWORD";
}

// The end of the string literal that opens at Astart (just past its closing quote).
size_t literalEnd(const std::string& Atext, size_t Astart) {
    // A backslash skips the character after it too, so an escaped quote does not end the literal:
    // in "a\"b" the index goes 1, 2, 4, 5 and the result is 6. When the closing quote is missing,
    // or a backslash is the last character, the result is capped at the text's size.
    size_t i = Astart + 1;
    while (i < Atext.size() && Atext[i] != '"')
        i += Atext[i] == '\\' ? 2 : 1;
    return std::min(i + 1, Atext.size());
}

size_t skipBlanks(const std::string& Atext, size_t Ai) {
    // The result can be Atext.size(), so a caller must compare it with the size before reading the
    // character there.
    while (Ai < Atext.size() &&
           (Atext[Ai] == ' ' || Atext[Ai] == '\t' || Atext[Ai] == '\r' || Atext[Ai] == '\n'))
        ++Ai;
    return Ai;
}

bool hasControlCharacter(const std::string& Atext) {
    // The bytes are read as unsigned: with a signed char the bytes of UTF-8 letters, 0x80 and
    // above, would be negative and count as control characters.
    for (const unsigned char c : Atext)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

nlohmann::json parseJson(const std::string& Atext) {
    // With exceptions switched off, malformed text gives a discarded value. It is no object, so
    // the is_object checks of the callers cover broken JSON as well.
    return nlohmann::json::parse(Atext, nullptr, false);
}

// An id other than the first four falls through to the password, so callers must stay within the
// five row ids. The reference points into Aconfig and shows later changes of the field.
const std::string& rowText(int32_t Aid, TConnectConfigInterface& Aconfig) {
    switch (Aid) {
    case CONNECT_ROW_NAME:
        return Aconfig.m_name;
    case CONNECT_ROW_AUTH_URL:
        return Aconfig.m_authURL;
    case CONNECT_ROW_DATA_URL:
        return Aconfig.m_dataURL;
    case CONNECT_ROW_USER:
        return Aconfig.m_user;
    default:
        return Aconfig.m_password;
    }
}

// The order must follow the CONNECT_ROW ids, because loadParameters uses the same index for both:
// index 2 pairs id 21002 with the data URL caption.
constexpr int32_t connectRowCaptions[] = {TEXT_CONNECT_NAME, TEXT_CONNECT_LOGIN_URL, TEXT_CONNECT_DATA_URL,
                                          TEXT_CONNECT_USER, TEXT_CONNECT_PASSWORD};

} // namespace

// A token name followed by a colon sets maskNext; colons and blanks keep it, and another character
// outside a string drops it. In {"token": 17, "name": "token"} the digit 1 drops the flag, and the
// last "token" has no colon after it, so the text comes out unchanged.
std::string maskTokens(const std::string& Aanswer) {
    // A lexical walk rather than a parse: it also masks answers that are not valid JSON
    // and needs no recursion however deeply they nest.
    std::string result;
    result.reserve(Aanswer.size());
    size_t i = 0;
    bool maskNext = false;
    while (i < Aanswer.size()) {
        if (Aanswer[i] != '"') {
            if (Aanswer[i] != ':' && Aanswer[i] != ' ' && Aanswer[i] != '\t' && Aanswer[i] != '\r' &&
                Aanswer[i] != '\n')
                maskNext = false;
            result += Aanswer[i++];
            continue;
        }
        const size_t end = literalEnd(Aanswer, i);
        if (maskNext) {
            // The closing quote is written even when the answer breaks off inside the value, so
            // "token": "cut without its end still becomes "token": "***".
            result += "\"***\"";
            maskNext = false;
        } else {
            result.append(Aanswer, i, end - i);
            const size_t after = skipBlanks(Aanswer, end);
            // A string counts as a member name only when a colon follows, which leaves a value
            // that happens to read "token" alone. The length check keeps end - i - 2, the length
            // without both quotes, from wrapping below zero.
            maskNext = after < Aanswer.size() && Aanswer[after] == ':' && end - i >= 2 &&
                       isTokenMember(std::string_view(Aanswer).substr(i + 1, end - i - 2));
        }
        i = end;
    }
    return result;
}

// --- TConnectConfigInterface ---------------------------------------------------------------

TConnectConfigInterface::TConnectConfigInterface() : m_id(newGuid()) {}

// The key is built from the id and not from the name, so a renamed connection still finds its
// password.
std::string TConnectConfigInterface::secretKey() const {
    return guidToStr(m_id);
}

// Adds the five rows with captions but without values; setParameters fills them in afterwards,
// finding them by id.
void TConnectConfigInterface::loadParameters(const TBIMElementLoadParameter& Aparameter) {
    if (!Aparameter.m_root)
        return;
    for (int32_t i = 0; i < 5; ++i) {
        auto row = std::make_unique<TParamViewEntry>(CONNECT_ROW_NAME + i, pveText,
                                                     resourceText(connectRowCaptions[i]), this);
        row->secret = CONNECT_ROW_NAME + i == CONNECT_ROW_PASSWORD;
        Aparameter.m_root->addChild(std::move(row));
    }
}

void TConnectConfigInterface::setParameters(const TBIMElementLoadParameter& Aparameter) {
    if (!Aparameter.m_root)
        return;
    // The loop relies on the row ids being consecutive. A row that is not found under the root is
    // skipped.
    for (int32_t id = CONNECT_ROW_NAME; id <= CONNECT_ROW_PASSWORD; ++id)
        if (TParamViewEntry* row = Aparameter.m_root->search(id, true))
            row->setDataText(rowText(id, *this));
}

// Returns false and changes nothing for a missing entry or a row of some other object. This range
// check is also what lets the default branch below stand for the password alone. The new text goes
// into the field at once, while the secret store follows at the next save.
bool TConnectConfigInterface::setParameter(TBIMElementSetParameter& parameter) {
    TParamViewEntry* row = parameter.m_entry;
    if (!row || row->id < CONNECT_ROW_NAME || row->id > CONNECT_ROW_PASSWORD)
        return false;
    const std::string& text = row->getDataText();
    switch (row->id) {
    case CONNECT_ROW_NAME:
        setName(text);
        break;
    case CONNECT_ROW_AUTH_URL:
        setAuthURL(text);
        break;
    case CONNECT_ROW_DATA_URL:
        setDataURL(text);
        break;
    case CONNECT_ROW_USER:
        setUser(text);
        break;
    default:
        SetPassword(text);
        break;
    }
    return true;
}

void TConnectConfigInterface::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    Axmltag.setParam("name", m_name);
    const auto optional = [&Axmltag](const char* Aname, const std::string& Avalue) {
        if (!Avalue.empty())
            Axmltag.setParam(Aname, Avalue);
    };
    optional("authep", m_authURL);
    optional("dataep", m_dataURL);
    optional("user", m_user);
    // An empty password deletes the stored secret; otherwise a cleared password would come back at
    // the next load. When writing fails, m_password keeps the value.
    if (m_password.empty())
        secretStore().deleteSecret(secretKey());
    else if (!secretStore().writeSecret(secretKey(), m_password))
        warnNoSecretServiceOnce();
}

void TConnectConfigInterface::load(const TXMLTag& Axmltag) {
    // The id must be read before the password: secretKey is built from it, and the constructor's
    // fresh id would find no secret.
    m_id = Axmltag.getParamGuid("id");
    m_name = Axmltag.getParam("name");
    m_authURL = Axmltag.getParam("authep");
    m_dataURL = Axmltag.getParam("dataep");
    m_user = Axmltag.getParam("user");
    // Files of earlier versions kept the password in the clear; it moves to the secret
    // service at the next save.
    m_password = Axmltag.getParam("pw");
    // A password from the XML wins, and the secret store is asked only when there is none.
    // Clearing after a failed read drops whatever the call may have left in the field.
    if (m_password.empty() && !secretStore().readSecret(secretKey(), m_password))
        m_password.clear();
}

// --- TConnectConfigGraphQL -----------------------------------------------------------------

bool TConnectConfigGraphQL::hasToken() {
    // Both conditions are needed, since a refused login can leave a token in m_token that is
    // marked invalid. When either fails, the call goes on to a login over the network and waits
    // for its answer.
    if (!m_token.empty() && !m_invalidToken)
        return true;
    const THttpAnswer answer =
        THttpClient().postForm(m_authURL, {{"user[username]", m_user}, {"user[password]", m_password}}, {});
    // The old token goes before the answer is judged, so a failed login cannot leave it in use.
    m_token.clear();
    m_invalidToken = true;
    if (!answer.ok) {
        logLine(PROCESSLOG_ERROR, resourceText(TEXT_CONNECT_LOGIN_FAILED, {m_name, answer.error}));
        logAnswer(answer.body);
        return false;
    }
    return takeLoginAnswer(answer.body);
}

bool TConnectConfigGraphQL::takeLoginAnswer(const std::string& Aanswer) {
    m_token.clear();
    m_invalidToken = true;
    const nlohmann::json json = parseJson(Aanswer);
    if (!json.is_object()) {
        logLine(PROCESSLOG_ERROR, resourceText(TEXT_CONNECT_LOGIN_NOT_OBJECT, {m_name}));
        logAnswer(Aanswer);
        return false;
    }
    const auto error = json.find("error");
    // Only an integer other than 0 counts as a reported error: "error": 0 and a missing member
    // both let the login pass.
    const bool failed = error != json.end() && error->is_number_integer() && error->get<int64_t>() != 0;
    const auto token = json.find("access_token");
    if (token != json.end() && token->is_string())
        m_token = token->get<std::string>();
    // The token goes into a request header, where a line break would start a header of the
    // server's choosing.
    if (hasControlCharacter(m_token)) {
        m_token.clear();
        logLine(PROCESSLOG_ERROR, resourceText(TEXT_CONNECT_LOGIN_BAD_TOKEN, {m_name}));
        return false;
    }
    // With "error": 1 and a token, m_token is filled but marked invalid. Without either, the mark
    // stays false and m_token empty, which is why the return value tests both.
    m_invalidToken = failed;
    if (failed)
        logAnswer(Aanswer);
    return !m_token.empty() && !m_invalidToken;
}

bool TConnectConfigGraphQL::postQuery(const std::string& Abody, const std::string& AcontentType,
                                      std::string& Aanswer) {
    const THttpAnswer answer = THttpClient().postBody(
        m_dataURL, Abody,
        {"Content-Type: " + AcontentType, "Accept: application/json", "Authorization: Bearer " + m_token});
    // The body is handed out before the checks, so the caller gets the answer of a failed query
    // too.
    Aanswer = answer.body;
    if (!answer.ok) {
        logLine(PROCESSLOG_ERROR, resourceText(TEXT_CONNECT_QUERY_FAILED, {m_name, answer.error}));
        logAnswer(answer.body);
        return false;
    }
    return takeQueryAnswer(answer.body);
}

bool TConnectConfigGraphQL::takeQueryAnswer(const std::string& Aanswer) {
    const nlohmann::json json = parseJson(Aanswer);
    // Only the presence of "data" is checked, not its value: {"data": null} passes, while [1, 2]
    // fails because it is no object.
    if (json.is_object() && json.contains("data"))
        return true;
    logLine(PROCESSLOG_ERROR, resourceText(TEXT_CONNECT_QUERY_NO_DATA, {m_name}));
    logAnswer(Aanswer);
    return false;
}

namespace {
// The query text goes into the body as a proper JSON string, so quotes, backslashes and
// line breaks in it cannot end or change the request; broken UTF-8 becomes U+FFFD.
std::string queryBody(const std::string& Aquery) {
    // The inner pair makes an object with the single member "query". The replace handler matters
    // because the default one throws on broken UTF-8.
    return nlohmann::json{{"query", Aquery}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

// Sends the queries one after another under a token checked once at the start. Each answer
// overwrites the one before, so the returned text and success are those of the last query.
std::string TConnectConfigGraphQL::sendPOST(TConnectivityCommandInterface& Acommand, bool& success) {
    success = false;
    if (!hasToken())
        return {};
    std::string result;
    const int32_t count = Acommand.getPOSTStringCount();
    for (int32_t i = 1; i <= count; ++i)
        success =
            postQuery(queryBody(Acommand.getPOSTStringAt(i)), "application/json; charset=utf-8", result);
    // The reason of a failure is not examined, so an expired token and a server error both lead to
    // a new login at the next request.
    m_invalidToken = !success;
    return result;
}

std::string TConnectConfigGraphQL::sendPOSTDown(TConnectivityCommandInterface& Acommand, bool& success) {
    success = false;
    if (!hasToken())
        return {};
    std::string result;
    success = postQuery(queryBody(Acommand.getPOSTDownloadString()), "application/json", result);
    m_invalidToken = !success;
    return result;
}

// --- TConnectConfigs -----------------------------------------------------------------------

std::unique_ptr<TConnectConfigInterface> TConnectConfigs::createConnectConfig(int32_t) {
    return std::make_unique<TConnectConfigGraphQL>();
}

std::unique_ptr<TConnectConfigInterface> TConnectConfigs::createConnectConfig(const std::string&) {
    return std::make_unique<TConnectConfigGraphQL>();
}

void TConnectConfigs::setup(TFormIni* Aowner) {
    TConnectConfigForm::doSetup(Aowner);
}

TConnectConfigInterface* TConnectConfigs::search(const TGUID& Aid) const {
    // The index is 1-based and a result of 0 or less means not found. The cast relies on the list
    // holding nothing but connections.
    const int32_t ind = TDBObjectBase::search(
        Aid, [](TObject* Aobject) { return static_cast<TConnectConfigInterface*>(Aobject)->getId(); });
    return ind > 0 ? getDBConfig(ind) : nullptr;
}

TConnectConfigInterface* TConnectConfigs::search(const std::string& Aname) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getDBConfig(i)->m_name == Aname)
            return getDBConfig(i);
    return nullptr;
}

void TConnectConfigs::loadCombo(QComboBox& Acombo) const {
    Acombo.clear();
    for (int32_t i = 1; i <= maxind(); ++i)
        Acombo.addItem(QString::fromStdString(getDBConfig(i)->m_name),
                       QVariant::fromValue(static_cast<void*>(getDBConfig(i))));
    Acombo.setCurrentIndex(maxind() > 0 ? 0 : -1);
}

void TConnectConfigs::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TXMLTag* child = Axmltag.newChild("connectconfig");
        // The class name is what load passes to createConnectConfig to make the object again.
        child->setParam("type", getDBConfig(i)->className());
        getDBConfig(i)->save(*child);
    }
}

void TConnectConfigs::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid != "connectconfig")
            continue;
        std::unique_ptr<TConnectConfigInterface> config = createConnectConfig(child->getParam("type"));
        config->load(*child);
        // The connection is read completely before the list takes it over; until release the
        // unique_ptr would free it if reading threw.
        add(config.release());
    }
}

TConnectConfigs& connectConfigs() {
    // C++ guarantees that a local static is constructed once, even when first calls coincide.
    // Later access to the list has no lock here.
    static TConnectConfigs list(64);
    return list;
}

} // namespace vx
