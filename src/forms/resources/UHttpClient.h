#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// Bounds of every request to a data service, so that a slow, silent or talkative server
// cannot hold the program or fill its memory.
struct THttpLimits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 60000;
    size_t maxAnswerBytes = 16u << 20;
};
// The bounds in force; tests shorten them.
THttpLimits& httpLimits();

struct THttpAnswer {
    // The server answered with a 2xx status within the bounds.
    bool ok = false;
    long status = 0;
    std::string body;
    // Why the request failed, for the process log; empty when ok.
    std::string error;
};

using THttpFields = std::vector<std::pair<std::string, std::string>>;

// Synchronous HTTP posts that may carry credentials. Only HTTPS with certificate and host
// checks, or plain HTTP to this machine's loopback address, is accepted; redirects are not
// followed, so nothing is resent elsewhere.
class THttpClient {
public:
    // Whether Aurl may carry a password or token; Aerror tells why not.
    static bool isSafeEndpoint(const std::string& Aurl, std::string& Aerror);

    // Posts Afields as multipart form data.
    THttpAnswer postForm(const std::string& Aurl, const THttpFields& Afields,
                         const std::vector<std::string>& Aheaders) const;
    // Posts Abody as it is, with the headers ("Name: value").
    THttpAnswer postBody(const std::string& Aurl, const std::string& Abody,
                         const std::vector<std::string>& Aheaders) const;
};

} // namespace vx
