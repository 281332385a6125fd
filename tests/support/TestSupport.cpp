/*
 * Gives tests their file, process and conversion helpers, built on POSIX calls, the shell and
 * external programs. The command helpers stack: runPython writes its program into a TTempDir and
 * hands a quoted command line to runCommand, which the Python codec helpers and xmlXPath also end
 * up in. Several helpers record a gtest failure themselves and then return an empty or partial
 * result, so callers need not check for one. runForked instead carries a child's string back over
 * a pipe, because a failure recorded in the child would stay there.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx::test {

std::string hex(std::string_view Abytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(Abytes.size() * 2);
    for (char c : Abytes) {
        // The high half of the byte comes first. The cast matters where char is signed: 0xE9 would
        // otherwise be negative and index before the table, while here it gives 14 and 9, "e9".
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 15];
    }
    return out;
}

// Takes two digits at a time, so "4a6" gives the single byte 0x4a and the odd last digit is
// dropped. A pair that does not start as a number makes std::stoi throw.
std::string fromHex(std::string_view Ahex) {
    std::string out;
    for (size_t i = 0; i + 1 < Ahex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(Ahex.substr(i, 2)), nullptr, 16));
    return out;
}

TTempDir::TTempDir() : TTempDir(testing::TempDir()) {}

TTempDir::TTempDir(const std::string& Aroot) {
    // mkdtemp replaces the six X in place, so the pattern must be a writable string and is the
    // folder's real path only after the call.
    std::string pattern = Aroot + (Aroot.empty() || Aroot.back() == '/' ? "" : "/") + "vx_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    m_path = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    // Code under test may have made the folder (a project's work folder) the current one; a
    // later test in the same process would find no current folder once it is gone.
    const std::filesystem::path current = std::filesystem::current_path(ignored);
    // current_path gives a path with links resolved; the folder must be resolved too, or a
    // temporary root reached through a link would never match.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(m_path, ignored);
    if (!current.empty() && !folder.empty()) {
        // Compares path components, not characters, so /tmp/vx_ab does not count as inside
        // /tmp/vx_a. Reaching the folder's end means the current folder is the folder itself or
        // lies below it.
        const auto [end, inside] =
            std::mismatch(folder.begin(), folder.end(), current.begin(), current.end());
        if (end == folder.end())
            std::filesystem::current_path(folder.parent_path(), ignored);
    }
    // Tests may leave read-only files or folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // The walk above visits what lies below the folder, not the folder itself, whose own write
    // permission is needed to remove its entries.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TTempDir::file(std::string_view Aname) const {
    return m_path + "/" + std::string(Aname);
}

std::string TTempDir::write(std::string_view Aname, std::string_view Abytes) const {
    const std::string path = file(Aname);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(Abytes.data(), static_cast<std::streamsize>(Abytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

std::string readFile(const std::string& Apath) {
    std::ifstream in(Apath, std::ios::binary);
    EXPECT_TRUE(in.good()) << Apath;
    std::ostringstream all;
    // An empty file sets the fail bit of the string stream here, which does no harm: str() still
    // gives "".
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> fileNamesIn(const std::string& Adir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Adir))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::pair<uintptr_t, uintptr_t>> mappingsOf(const std::string& Apath) {
    // The kernel lists resolved absolute paths, so a relative path or one through a link has to be
    // resolved before the comparison.
    const std::string wanted = std::filesystem::weakly_canonical(Apath).string();
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // "first-end perms offset device inode path"; the path starts at the first '/'.
        const size_t slash = line.find('/');
        if (slash == std::string::npos || line.substr(slash) != wanted)
            continue;
        const size_t dash = line.find('-');
        // The first '-' belongs to the range, as the permissions come later. For "7f00-7f10 r-xp"
        // the second number is parsed from "7f10 r-xp" and ends at the space, giving 0x7f00 and
        // 0x7f10.
        ranges.emplace_back(std::stoull(line.substr(0, dash), nullptr, 16),
                            std::stoull(line.substr(dash + 1), nullptr, 16));
    }
    return ranges;
}

bool isMappedFrom(const void* Aaddress, const std::string& Apath) {
    const auto address = reinterpret_cast<uintptr_t>(Aaddress);
    for (const auto& [first, end] : mappingsOf(Apath))
        if (address >= first && address < end)
            return true;
    return false;
}

std::string xmlXPath(const std::string& Afile, const std::string& Aexpression) {
    // No exit pointer is passed, so a non-zero exit of xmllint fails the test.
    std::string out = runCommand("xmllint --xpath " + shellQuote(Aexpression) + " " + shellQuote(Afile));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void setFileTime(const std::string& Apath, time_t Aseconds, long Ananoseconds) {
    const struct timespec times[2] = {{Aseconds, Ananoseconds}, {Aseconds, Ananoseconds}};
    EXPECT_EQ(::utimensat(AT_FDCWD, Apath.c_str(), times, 0), 0) << Apath;
}

std::string sendToSocket(const std::string& Apath, const std::string& Abytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds, so the zero from the initialiser still
    // ends the path.
    std::memcpy(address.sun_path, Apath.c_str(), std::min(Apath.size(), sizeof(address.sun_path) - 1));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return "no connection";
    }
    // MSG_NOSIGNAL turns a peer that has already closed into an error result instead of a SIGPIPE
    // that would end the process. A partly accepted message counts as not sent.
    const bool sent =
        ::send(fd, Abytes.data(), Abytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Abytes.size());
    ::close(fd);
    return sent ? "sent" : "not sent";
}

// Inside single quotes the shell treats nothing as special but the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(std::string_view Atext) {
    std::string out = "'";
    for (char c : Atext)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string runCommand(const std::string& Acommand, int* Aexit) {
    // Captures standard output only; what the command prints to standard error goes wherever the
    // test's own does.
    FILE* pipe = popen(Acommand.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << Acommand;
    if (!pipe)
        return {};
    std::string out;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit status and is reported as -1, which also fails the
    // check below when no Aexit is given.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (Aexit)
        *Aexit = code;
    else
        EXPECT_EQ(code, 0) << Acommand << "\n" << out;
    return out;
}

TChildResult runForked(const std::function<std::string()>& Abody) {
    TChildResult result;
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe for a child process";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string output = Abody();
        size_t done = 0;
        while (done < output.size()) {
            // write may take fewer bytes than offered, so the loop goes on from where the last
            // call stopped.
            const ssize_t n = ::write(channel[1], output.data() + done, output.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // Leave at once: the parent's exit handlers (and its test results) are not ours.
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        ADD_FAILURE() << "cannot fork";
        return result;
    }
    // Read to the end before waiting: a child with more output than the pipe holds blocks in write
    // until someone reads, and waiting first would then hang both. The end arrives only because
    // the parent has closed its own write end above.
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    ::close(channel[0]);
    int status = 0;
    // A signal handled in this process can interrupt the wait; without the retry, status would
    // stay 0 and look like a normal exit.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

void failBlockedCall(long long Amilliseconds) {
    // Null when no test is running, hence the "?" names below.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "FAILED %s.%s: a call still blocked after %lld ms\n",
                 info ? info->test_suite_name() : "?", info ? info->name() : "?", Amilliseconds);
    std::fflush(stderr);
    // Skips destructors and exit handlers, which could touch objects the blocked thread is still
    // using.
    std::_Exit(1);
}

bool becomeNobody() {
    constexpr uid_t nobody = 65534;
    // The user changes last, since dropping groups and setting the group need the root rights that
    // setuid gives up. The change cannot be undone, and a failure half-way leaves the earlier
    // steps in force.
    return ::getuid() == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

std::string runPython(const std::string& Aprogram, const std::vector<std::string>& Aarguments) {
    // Must live until runCommand has returned, as its destructor deletes the script that Python is
    // reading.
    TTempDir folder;
    const std::string path = folder.write("check.py", Aprogram);
    std::string command = "/usr/bin/python3 " + shellQuote(path);
    for (const std::string& argument : Aarguments)
        command += " " + shellQuote(argument);
    return runCommand(command);
}

// The text travels as hex both ways, so neither the argument nor the output depends on the
// locale's encoding or on bytes such as zero that an argument cannot hold.
std::string pythonEncodeHex(const std::string& Autf8, const std::string& Acodec) {
    return runPython("import sys\n"
                     "sys.stdout.write(bytes.fromhex(sys.argv[1]).decode('utf-8')"
                     ".encode(sys.argv[2], 'replace').hex())\n",
                     {hex(Autf8), Acodec});
}

// Writes to the binary stream so that Python encodes and translates nothing itself. Bytes the
// codec cannot decode raise an exception, and the non-zero exit then fails the test.
std::string pythonDecodeFile(const std::string& Apath, const std::string& Acodec) {
    return runPython("import sys\n"
                     "sys.stdout.buffer.write(open(sys.argv[1], 'rb').read().decode(sys.argv[2])"
                     ".encode('utf-8'))\n",
                     {Apath, Acodec});
}

} // namespace vx::test
