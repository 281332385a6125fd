#pragma once

// Helpers shared by the test executables: temporary folders that remove themselves,
// Debian's Python as an independent judge of outputs, hex views of bytes, and a pinned
// system language. Test sources only; no production library links this.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/CodePage.h"

#include <signal.h>
#include <sys/resource.h>

namespace vx::test {

// Bytes as lower-case hex, and back.
std::string hex(std::string_view Abytes);
std::string fromHex(std::string_view Ahex);

// A fresh folder under the test's temporary root, unique per process and per instance, so
// tests running in parallel never share a path; removed with everything in it on
// destruction.
class TTempDir {
public:
    TTempDir();
    // The folder under Aroot instead (another file system, say).
    explicit TTempDir(const std::string& Aroot);
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Aname inside the folder (no file is made).
    std::string file(std::string_view Aname) const;
    // Writes Abytes to Aname inside the folder and returns its path.
    std::string write(std::string_view Aname, std::string_view Abytes) const;

private:
    std::string m_path;
};

// Reads a whole file; an unreadable file fails the test and gives "".
std::string readFile(const std::string& Apath);
// The names of the entries of a folder, sorted.
std::vector<std::string> fileNamesIn(const std::string& Adir);
// Sets a file's modification (and access) time, in seconds and nanoseconds since the epoch.
void setFileTime(const std::string& Apath, time_t Aseconds, long Ananoseconds = 0);
// The address ranges [first, end) at which this process maps the file Apath, as the kernel
// lists them in /proc/self/maps; empty when it maps none of it.
std::vector<std::pair<uintptr_t, uintptr_t>> mappingsOf(const std::string& Apath);
// Aaddress lies in one of this process's mappings of the file Apath.
bool isMappedFrom(const void* Aaddress, const std::string& Apath);

// Runs Aprogram under Debian's Python (/usr/bin/python3) with Aarguments as sys.argv[1:]
// and returns what it prints. The program goes through a unique temporary file, so it
// needs no shell quoting and parallel tests never collide. A run that exits non-zero
// fails the test (with its output in the message).
std::string runPython(const std::string& Aprogram, const std::vector<std::string>& Aarguments = {});

// Runs Acommand through the shell and returns its standard output; *Aexit receives the
// exit status when given, otherwise a non-zero status fails the test.
std::string runCommand(const std::string& Acommand, int* Aexit = nullptr);

// What a child process made by runForked did: its output, and how it ended.
struct TChildResult {
    std::string output;
    int exitCode = -1; // -1 when it did not exit normally
    int signal = 0;    // the signal that ended it, 0 when it exited
};

// Runs Abody in a forked child process and returns what it gave back (the child exits 0
// after Abody returns). For code that must run as another user or be killed part-way;
// the child must not use the test's assertions, as they would not reach this process.
TChildResult runForked(const std::function<std::string()>& Abody);

// In a child of runForked: becomes the unprivileged user "nobody". False when the process
// may not switch (it does not run as root).
bool becomeNobody();

// Reports the blocked call of mustFinish and ends the program with a failure.
[[noreturn]] void failBlockedCall(long long Amilliseconds);

// Runs Acall on a detached thread of its own and gives its future. Unlike std::async,
// the future does not wait for the call when it is destroyed, so a lock call that never
// returns cannot hang the test; see mustFinish.
template <class F>
auto runDetached(F Acall) -> std::future<decltype(Acall())> {
    std::packaged_task<decltype(Acall())()> task(std::move(Acall));
    auto result = task.get_future();
    std::thread(std::move(task)).detach();
    return result;
}

// The watchdog of lock tests: true when Acall finished within Alimit. A call still
// blocked then ends the test program at once with a failure: the blocked thread refers
// to the test's own objects, so the test cannot safely go on or return.
template <class T>
bool mustFinish(std::future<T>& Acall, std::chrono::milliseconds Alimit = std::chrono::seconds(5)) {
    if (Acall.wait_for(Alimit) == std::future_status::ready)
        return true;
    failBlockedCall(Alimit.count());
    return false;
}
// Waits, polling every millisecond, until Acondition holds (another thread makes it so);
// false when it still did not after Alimit.
template <class Condition>
bool eventually(Condition Acondition, std::chrono::milliseconds Alimit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + Alimit;
    while (!Acondition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Quotes Atext for a POSIX shell.
std::string shellQuote(std::string_view Atext);

// Connects to the Unix socket Apath, sends Abytes and closes: "sent", "not sent" or "no
// connection". Safe in a child of runForked (no assertions).
std::string sendToSocket(const std::string& Apath, const std::string& Abytes);

// What xmllint's XPath evaluation of Aexpression over the file Afile prints, without the
// trailing line end.
std::string xmlXPath(const std::string& Afile, const std::string& Aexpression);

// The bytes of the UTF-8 text Autf8 in Python's codec Acodec, as hex; a character the
// codec lacks becomes "?".
std::string pythonEncodeHex(const std::string& Autf8, const std::string& Acodec);

// The text of file Apath read with Python's codec Acodec, as UTF-8.
std::string pythonDecodeFile(const std::string& Apath, const std::string& Acodec);

// Limits the size of files this process may write for one scope, as a full disk would: a
// write beyond Abytes fails (the signal it would raise is ignored meanwhile). Tests run
// one to a process, so the limit touches no other test.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Abytes) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_signal);
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        struct rlimit limit = m_limit;
        limit.rlim_cur = Abytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        ::sigaction(SIGXFSZ, &m_signal, nullptr);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    struct rlimit m_limit = {};
    struct sigaction m_signal = {};
};

// Pins the system language for one scope and restores it afterwards. Inline, so that this
// library needs nothing of the platform library that the test executable links whole.
class TPinnedLanguage {
public:
    explicit TPinnedLanguage(uint16_t Alanguage) : m_saved(systemLanguageId()) {
        setSystemLanguageId(Alanguage);
    }
    ~TPinnedLanguage() { setSystemLanguageId(m_saved); }
    TPinnedLanguage(const TPinnedLanguage&) = delete;
    TPinnedLanguage& operator=(const TPinnedLanguage&) = delete;

private:
    uint16_t m_saved;
};

} // namespace vx::test
