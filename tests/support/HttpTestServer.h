#pragma once

#include <string>

#include "TestSupport.h"

#include <sys/types.h>

namespace vx::test {

// A small HTTP server in Debian's Python on 127.0.0.1 (a port the system picks), for as long
// as the object lives; it is ended by its process id. It records every request in a folder
// (request N as req-N.json with method, path and headers, and req-N.body with the raw body)
// and answers the requests in turn from a JSON list, repeating the last answer:
//   {"status": 200, "body": "..."}                    an answer (status 200 when left out)
//   {"status": 302, "location": "http://..."}         a redirect
//   {"mode": "close"}                                 closes the connection without an answer
//   {"mode": "silent"}                                says nothing for a minute
//   {"mode": "big", "bytes": N}                       N bytes of JSON-looking filler
// With a certificate and key (PEM files) it speaks HTTPS.
class THttpTestServer {
public:
    THttpTestServer(const TTempDir& Adir, const std::string& Aanswers, const std::string& Acertificate = {},
                    const std::string& Akey = {});
    ~THttpTestServer();
    THttpTestServer(const THttpTestServer&) = delete;
    THttpTestServer& operator=(const THttpTestServer&) = delete;

    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + Apath (https with a certificate).
    std::string url(const std::string& Apath) const;
    int requestCount() const;
    const std::string& requestFolder() const { return m_requests; }
    // The raw body of request Aind (1-based).
    std::string body(int Aind) const;

private:
    std::string m_requests;
    bool m_tls;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A self-signed certificate for 127.0.0.1 and its key, made with openssl in Adir; false when
// openssl failed.
bool makeSelfSignedCertificate(const TTempDir& Adir, std::string& Acertificate, std::string& Akey);

} // namespace vx::test
