/*
 * Sends HTTP posts through libcurl and reports status, body and error text in one THttpAnswer.
 * postForm() and postBody() differ in the callback that attaches their payload; perform() does the
 * rest, from the address check to sorting the outcome. A refused address returns before a curl
 * handle exists, so nothing is sent. Each request gets a fresh handle, while the limits from
 * httpLimits() are shared and read without a lock.
 */
#include "forms/resources/UHttpClient.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <functional>
#include <memory>
#include <mutex>

namespace vx {

THttpLimits& httpLimits() {
    static THttpLimits limits;
    return limits;
}

namespace {

// One deleter for several kinds of curl object; the pointer type picks the overload. Strings from
// curl must go back through curl_free, not delete.
struct TCurlFree {
    void operator()(CURL* Acurl) const { curl_easy_cleanup(Acurl); }
    void operator()(CURLU* Aurl) const { curl_url_cleanup(Aurl); }
    void operator()(curl_mime* Amime) const { curl_mime_free(Amime); }
    void operator()(curl_slist* Alist) const { curl_slist_free_all(Alist); }
    void operator()(char* Atext) const { curl_free(Atext); }
};
template <class T>
using TCurlPtr = std::unique_ptr<T, TCurlFree>;

std::string urlPart(CURLU* Aurl, CURLUPart Apart) {
    char* raw = nullptr;
    if (curl_url_get(Aurl, Apart, &raw, 0) != CURLUE_OK)
        return {};
    TCurlPtr<char> owned(raw);
    return raw;
}

bool isLoopbackHost(const std::string& Ahost) {
    if (Ahost == "localhost" || Ahost == "[::1]")
        return true;
    in_addr address{};
    // Any 127.x.y.z; inet_pton takes only the plain dotted form, so "127.1" or a name
    // that merely starts with 127 do not pass.
    return inet_pton(AF_INET, Ahost.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

struct TAnswerSink {
    std::string* body;
    size_t limit;
    bool overflow = false;
};

size_t collectAnswer(char* Adata, size_t Asize, size_t Acount, void* Asink) {
    auto* sink = static_cast<TAnswerSink*>(Asink);
    const size_t bytes = Asize * Acount;
    // The chunk that would cross the limit is dropped whole: with a limit of 100 and 90 bytes
    // stored, 10 more fit and 11 end the transfer. This also bounds answers whose length was not
    // announced.
    if (sink->body->size() + bytes > sink->limit) {
        sink->overflow = true;
        return 0; // curl ends the transfer with a write error
    }
    sink->body->append(Adata, bytes);
    return bytes;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs the prepared post with the program's bounds and safety settings.
THttpAnswer perform(const std::string& Aurl, const std::vector<std::string>& Aheaders,
                    const std::function<void(CURL*)>& Aprepare) {
    THttpAnswer answer;
    if (!THttpClient::isSafeEndpoint(Aurl, answer.error))
        return answer;
    initCurlOnce();
    TCurlPtr<CURL> curl(curl_easy_init());
    if (!curl) {
        answer.error = "the HTTP client could not be started";
        return answer;
    }
    CURL* c = curl.get();
    const THttpLimits& limits = httpLimits();
    TAnswerSink sink{&answer.body, limits.maxAnswerBytes};
    curl_easy_setopt(c, CURLOPT_URL, Aurl.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect therefore ends here and is reported as a failure, for example "HTTP status 302".
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Bypasses proxies for every host, including those set by environment variables, so plain HTTP
    // meant for loopback does not pass through another machine.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxAnswerBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collectAnswer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // curl keeps just the pointer, so the list has to live until the transfer is over. Each append
    // returns the list head, which is why ownership is released and taken back.
    TCurlPtr<curl_slist> headers;
    for (const std::string& header : Aheaders)
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    // curl would otherwise ask for "100-continue" and wait before sending larger bodies.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    Aprepare(c);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    // Tested first, because an overflow also makes curl return a write error whose general text
    // would hide the cause.
    if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED)
        answer.error = "the answer exceeds " + std::to_string(limits.maxAnswerBytes) + " bytes";
    else if (code != CURLE_OK)
        answer.error = curl_easy_strerror(code);
    else if (answer.status < 200 || answer.status > 299)
        answer.error = "HTTP status " + std::to_string(answer.status);
    answer.ok = answer.error.empty();
    return answer;
}

} // namespace

// Needs a full address: without a scheme curl's parser rejects it. Aerror stays untouched on
// success, and perform() counts on that when it derives ok from an empty error.
bool THttpClient::isSafeEndpoint(const std::string& Aurl, std::string& Aerror) {
    TCurlPtr<CURLU> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, Aurl.c_str(), 0) != CURLUE_OK) {
        Aerror = "not a valid address: " + Aurl;
        return false;
    }
    const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME);
    if (scheme == "https")
        return true;
    if (scheme == "http" && isLoopbackHost(urlPart(url.get(), CURLUPART_HOST)))
        return true;
    Aerror = "refused to send credentials without HTTPS: " + Aurl;
    return false;
}

THttpAnswer THttpClient::postForm(const std::string& Aurl, const THttpFields& Afields,
                                  const std::vector<std::string>& Aheaders) const {
    // Declared outside the callback because the form must outlive the transfer in perform().
    TCurlPtr<curl_mime> mime;
    return perform(Aurl, Aheaders, [&](CURL* Acurl) {
        mime.reset(curl_mime_init(Acurl));
        for (const auto& [name, value] : Afields) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
        }
        curl_easy_setopt(Acurl, CURLOPT_MIMEPOST, mime.get());
    });
}

THttpAnswer THttpClient::postBody(const std::string& Aurl, const std::string& Abody,
                                  const std::vector<std::string>& Aheaders) const {
    return perform(Aurl, Aheaders, [&](CURL* Acurl) {
        // curl does not copy this buffer; Abody stays valid because perform() returns after the
        // transfer is done. Without a Content-Type in Aheaders curl sends its form-urlencoded
        // default.
        curl_easy_setopt(Acurl, CURLOPT_POSTFIELDS, Abody.data());
        curl_easy_setopt(Acurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Abody.size()));
    });
}

} // namespace vx
