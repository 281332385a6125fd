/*
 * Runs a small Python HTTP or HTTPS server as a child process, so that tests can send real
 * requests and look at what arrived. The constructor writes the script and its answers to disk,
 * starts the interpreter and reads the chosen port back through a pipe. After that the two
 * processes share only the request folder: the script writes numbered files there, and the
 * counting and body methods read them. The destructor ends the child.
 */
#include "HttpTestServer.h"

#include <cstdio>
#include <filesystem>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vx::test {

namespace {

const char* serverProgram = R"PY(
import http.server, json, os, socket, ssl, sys, threading, time

folder = sys.argv[1]
answers = json.load(open(sys.argv[2]))
lock = threading.Lock()
count = [0]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length)
        with lock:
            count[0] += 1
            n = count[0]
        with open(os.path.join(folder, 'req-%d.body' % n), 'wb') as f:
            f.write(body)
        meta = {'method': self.command, 'path': self.path, 'headers': [[k, v] for k, v in self.headers.items()]}
        with open(os.path.join(folder, 'req-%d.tmp' % n), 'w') as f:
            json.dump(meta, f)
        os.rename(os.path.join(folder, 'req-%d.tmp' % n), os.path.join(folder, 'req-%d.json' % n))
        answer = answers[min(n, len(answers)) - 1]
        mode = answer.get('mode', '')
        if mode == 'close':
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if mode == 'silent':
            time.sleep(60)
            return
        if mode == 'big':
            data = b'{"data": "' + b'x' * answer['bytes'] + b'"}'
        else:
            data = answer.get('body', '').encode('utf-8')
        self.send_response(answer.get('status', 200))
        if 'location' in answer:
            self.send_header('Location', answer['location'])
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

} // namespace

// A failed start does not throw: it records a test failure and leaves the port at 0, so started()
// is false.
THttpTestServer::THttpTestServer(const TTempDir& Adir, const std::string& Aanswers,
                                 const std::string& Acertificate, const std::string& Akey)
    : m_requests(Adir.file("requests")), m_tls(!Acertificate.empty()) {
    std::filesystem::create_directories(m_requests);
    const std::string program = Adir.write("http_test_server.py", serverProgram);
    const std::string answers = Adir.write("answers.json", Aanswers);
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe for the test server";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    std::vector<std::string> arguments{"/usr/bin/python3", program, m_requests, answers};
    if (m_tls) {
        arguments.push_back(Acertificate);
        arguments.push_back(Akey);
    }
    // These pointers refer into the strings of arguments, which must not change or grow until the
    // spawn is done.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (spawned != 0) {
        // After a failed spawn the pid's value is unspecified, and the destructor must not signal
        // a foreign process.
        m_pid = -1;
        ::close(channel[0]);
        ADD_FAILURE() << "the test server did not start";
        return;
    }
    // Reading blocks until the script prints its port, by which time its socket is already
    // listening. As the parent has closed its own write end, a child that dies early gives end of
    // file here instead of a hang.
    FILE* output = ::fdopen(channel[0], "r");
    if (!output || std::fscanf(output, "%d", &m_port) != 1)
        m_port = 0;
    if (output)
        std::fclose(output);
    EXPECT_GT(m_port, 0) << "the test server named no port";
}

THttpTestServer::~THttpTestServer() {
    // The script serves forever, so it is killed, then waited for so that no zombie remains.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::string THttpTestServer::url(const std::string& Apath) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + Apath;
}

int THttpTestServer::requestCount() const {
    int count = 0;
    // Only the .json files count; each request also leaves a .body file.
    for (const auto& entry : std::filesystem::directory_iterator(m_requests))
        count += entry.path().extension() == ".json";
    return count;
}

std::string THttpTestServer::body(int Aind) const {
    return readFile(m_requests + "/req-" + std::to_string(Aind) + ".body");
}

bool makeSelfSignedCertificate(const TTempDir& Adir, std::string& Acertificate, std::string& Akey) {
    Acertificate = Adir.file("server.pem");
    Akey = Adir.file("server.key");
    int exit = 0;
    // The key stays unencrypted so that the server can load it without a passphrase. The address
    // is also given as subjectAltName, where clients look for an IP address.
    runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
               "subjectAltName=IP:127.0.0.1 -keyout " +
                   shellQuote(Akey) + " -out " + shellQuote(Acertificate) + " 2>&1",
               &exit);
    return exit == 0;
}

} // namespace vx::test
