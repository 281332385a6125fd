/*
 * Makes faults for storage tests by running work in forked children, mounting a tiny file system
 * and patching shape-file bytes. The one-shot runs set up their limit, kill counter or user inside
 * the function given to runForked, so the setting ends with that child. TSecondProcess and
 * TRunningCommand keep a child alive beside the test and talk to it through pipes. Their
 * constructors fork and record the test's pipe ends in liveEnds under one hold of liveEndsLock,
 * and forgetEnd takes an end out before closing it. The shape functions find a record through the
 * index bytes and overwrite fields in place, so no buffer changes its size.
 */
#include "FaultInjection.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>

namespace vx::test {

namespace {

// Moves all Asize bytes through Atransfer (read or write on Afd), going on after
// interruptions; false when the other end is gone.
template <class TBuffer, class TTransfer>
bool transferAll(int Afd, TBuffer* Adata, size_t Asize, TTransfer Atransfer) {
    // Follows the constness of the buffer, so that one loop serves both write and read.
    auto* bytes = reinterpret_cast<std::conditional_t<std::is_const_v<TBuffer>, const char, char>*>(Adata);
    while (Asize > 0) {
        const ssize_t n = Atransfer(Afd, bytes, Asize);
        if (n < 0 && errno == EINTR)
            continue;
        // For read, 0 means the other end closed. Bytes moved before that stay moved, so a false
        // result can leave the buffer partly filled.
        if (n <= 0)
            return false;
        bytes += n;
        Asize -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int Afd, const void* Adata, size_t Asize) {
    return transferAll(Afd, Adata, Asize, ::write);
}

bool readAll(int Afd, void* Adata, size_t Asize) {
    return transferAll(Afd, Adata, Asize, ::read);
}

// The test's ends of the pipes of every second process still alive. A newer child must
// close them: holding a copy would keep an older child waiting after its release.
std::mutex liveEndsLock;
std::set<int> liveEnds;

// Forks while the caller holds liveEndsLock; the child closes the pipe ends of every other
// child, so that none of them waits on an end this child keeps open.
pid_t forkChild() {
    // Returns in both processes, as fork does. The child closes its own copies of the descriptors,
    // which leaves the test's ends open.
    const pid_t pid = ::fork();
    if (pid == 0)
        for (const int fd : liveEnds)
            ::close(fd);
    return pid;
}

// Sets Afd to -1, so a second call does nothing.
void forgetEnd(int& Afd) {
    if (Afd < 0)
        return;
    {
        const std::lock_guard<std::mutex> guard(liveEndsLock);
        // Must come before the close: a closed number can be given to a new pipe at once, and
        // erasing it late would drop the new owner's entry.
        liveEnds.erase(Afd);
    }
    ::close(Afd);
    Afd = -1;
}

} // namespace

TChildResult runWithFileSizeLimit(int64_t Abytes, const std::function<std::string()>& Abody,
                                  bool AkeepSignal) {
    return runForked([&]() -> std::string {
        ::signal(SIGXFSZ, AkeepSignal ? SIG_DFL : SIG_IGN);
        // Soft and hard limit are equal, so an unprivileged body cannot raise it again. Programs
        // the body starts inherit the limit.
        const rlimit limit{static_cast<rlim_t>(Abytes), static_cast<rlim_t>(Abytes)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "<cannot limit the file size>";
        return Abody();
    });
}

TChildResult runKilledAtStep(int Akill, const std::function<std::string(const TStep&)>& Abody) {
    return runForked([&]() -> std::string {
        // Lives in the child and is captured by reference, so copies of the step function share
        // one count.
        int calls = 0;
        const TStep step = [&calls, Akill]() {
            // With Akill 3 the first two calls return and the third ends the child on the spot,
            // with no destructors run and no buffers flushed. An Akill of 0 or less never matches.
            if (++calls == Akill)
                ::kill(::getpid(), SIGKILL);
        };
        return Abody(step);
    });
}

TChildResult runAsNobody(const std::function<std::string()>& Abody) {
    return runForked([&]() -> std::string { return becomeNobody() ? Abody() : NOBODY_REFUSED; });
}

void makeFifo(const std::string& Apath) {
    ::unlink(Apath.c_str());
    // mkfifo refuses an existing name, hence the unlink before it, whose failure on a missing file
    // is the normal case.
    EXPECT_EQ(::mkfifo(Apath.c_str(), 0600), 0) << Apath << ": " << std::strerror(errno);
}

TSmallDisk::TSmallDisk(const std::string& Apath, int64_t Abytes) : m_path(Apath) {
    std::error_code error;
    std::filesystem::create_directories(Apath, error);
    const std::string options = "size=" + std::to_string(Abytes) + ",mode=0755";
    // A folder that could not be made shows up here as a failed mount, so the error above needs no
    // check of its own.
    m_mounted = ::mount("vx-small-disk", Apath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TSmallDisk::~TSmallDisk() {
    // MNT_DETACH takes the disk out of the folder even while a file on it is still open, where a
    // plain unmount would fail as busy.
    if (m_mounted && ::umount2(m_path.c_str(), MNT_DETACH) != 0)
        ADD_FAILURE() << "cannot unmount " << m_path << ": " << std::strerror(errno);
}

int64_t TSmallDisk::freeBytes() const {
    struct statvfs disk {};
    if (::statvfs(m_path.c_str(), &disk) != 0)
        return -1;
    // Counts the blocks open to unprivileged users, in units of f_frsize.
    return static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
}

void TSmallDisk::fill(const std::string& Aname, int64_t Afree) const {
    const std::string name = m_path + "/" + Aname;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name << ": " << std::strerror(errno);
    const std::string block(4096, 'f');
    // Stops before a block would go below Afree: with 20480 bytes free and Afree 10000, two blocks
    // are written and 12288 stay free. A failed freeBytes() gives -1, which ends the loop for any
    // Afree from 0 up.
    while (freeBytes() - static_cast<int64_t>(block.size()) >= Afree)
        if (!writeAll(fd, block.data(), block.size()))
            break;
    ::close(fd);
}

void setMode(const std::string& Apath, unsigned Amode) {
    // Unlike the mode given at creation, chmod is not narrowed by the umask.
    EXPECT_EQ(::chmod(Apath.c_str(), static_cast<mode_t>(Amode)), 0) << Apath << ": " << std::strerror(errno);
}

TSecondProcess::TSecondProcess(const std::function<std::string()>& Abody) {
    int fromChild[2];
    int toChild[2];
    if (::pipe(fromChild) != 0 || ::pipe(toChild) != 0) {
        ADD_FAILURE() << "no pipes for a second process";
        return;
    }
    // Held until the ends are in liveEnds, so that no other child is forked in between without
    // knowing to close them.
    const std::lock_guard<std::mutex> guard(liveEndsLock);
    const pid_t pid = forkChild();
    if (pid == 0) {
        ::close(fromChild[0]);
        ::close(toChild[1]);
        // Runs while the child's copy of liveEndsLock is still locked, so the body must not itself
        // create or release a TSecondProcess or TRunningCommand.
        const std::string output = Abody();
        // The length goes first, so that ready() knows how much to expect and can tell an empty
        // text from a child that died.
        const uint64_t size = output.size();
        if (!writeAll(fromChild[1], &size, sizeof size) || !writeAll(fromChild[1], output.data(), size))
            ::_exit(2);
        // Hold on to everything until the test lets go (its end of the pipe closes).
        char ignored;
        while (::read(toChild[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(fromChild[1]);
    ::close(toChild[0]);
    // Stored before the fork is checked, so that release() closes both ends even when there is no
    // child.
    m_fromChild = fromChild[0];
    m_toChild = toChild[1];
    liveEnds.insert(m_fromChild);
    liveEnds.insert(m_toChild);
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork a second process";
        return;
    }
    m_pid = pid;
}

TSecondProcess::~TSecondProcess() {
    release();
}

const std::string& TSecondProcess::ready() {
    if (!m_ready && m_fromChild >= 0) {
        // Set before reading: the answer can be read from the pipe once, and later calls give the
        // same text, even after a failure.
        m_ready = true;
        uint64_t size = 0;
        if (readAll(m_fromChild, &size, sizeof size)) {
            m_output.resize(size);
            if (!readAll(m_fromChild, m_output.data(), size))
                ADD_FAILURE() << "the second process sent a short answer";
        } else {
            ADD_FAILURE() << "the second process ended before it was ready";
        }
    }
    return m_output;
}

TChildResult TSecondProcess::release() {
    // Closing this end wakes the child from its last read; waiting first would hang. Call ready()
    // before if the text matters, since closing the other end discards what was not read.
    forgetEnd(m_toChild);
    forgetEnd(m_fromChild);
    if (m_pid > 0) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Makes a further call, such as the destructor's, return the stored result instead of
        // waiting again.
        m_pid = -1;
        m_result.output = m_output;
        if (WIFEXITED(status))
            m_result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            m_result.signal = WTERMSIG(status);
    }
    return m_result;
}

TRunningCommand::TRunningCommand(const std::string& Acommand) {
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe for " << Acommand;
        return;
    }
    const std::lock_guard<std::mutex> guard(liveEndsLock);
    const pid_t pid = forkChild();
    // The child leads its own process group, so a signal to the group spares the test. After the
    // dup2 calls the spare pipe end is closed; 127 is the shell's own code for a command not
    // found.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::close(channel[0]);
        ::dup2(channel[1], STDOUT_FILENO);
        ::dup2(channel[1], STDERR_FILENO);
        ::close(channel[1]);
        ::execl("/bin/sh", "sh", "-c", Acommand.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(channel[1]);
    m_fromChild = channel[0];
    liveEnds.insert(m_fromChild);
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork for " << Acommand;
        return;
    }
    // Set here too, so that a signal sent at once reaches the group.
    ::setpgid(pid, pid);
    m_pid = pid;
}

TRunningCommand::~TRunningCommand() {
    // Without the kill, wait() would read on until the command ended by itself.
    if (!m_waited && m_pid > 0)
        signal(SIGKILL);
    wait();
}

bool TRunningCommand::readSome() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fromChild, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        m_output.append(buffer, static_cast<size_t>(n));
        return true;
    }
}

bool TRunningCommand::waitFor(const std::string& Atext) {
    // Searches everything read so far, so a text split over two reads is found, and one that came
    // earlier returns without reading.
    while (m_output.find(Atext) == std::string::npos)
        if (m_fromChild < 0 || !readSome())
            return false;
    return true;
}

bool TRunningCommand::waitForPath(const std::string& Apath) {
    const auto start = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(Apath) &&
           std::chrono::steady_clock::now() - start < std::chrono::minutes(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Asked once more, since the path may appear just as the time runs out.
    return std::filesystem::exists(Apath);
}

void TRunningCommand::signal(int Asignal) {
    // A negative number addresses the whole group. After the wait the number may belong to another
    // process, so nothing is sent.
    if (m_pid > 0 && !m_waited)
        ::kill(-m_pid, Asignal);
}

TChildResult TRunningCommand::wait() {
    if (m_waited || m_pid <= 0)
        return m_result;
    // Drained before waitpid, because a command blocked on a full pipe would never end. The end of
    // the pipe comes when the last process holding it closes it, including background ones.
    while (m_fromChild >= 0 && readSome()) {
    }
    forgetEnd(m_fromChild);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_waited = true;
    m_result.output = m_output;
    // A command ended by a signal gives exitCode -1 and that signal; a normal end gives its code
    // and signal 0.
    m_result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return m_result;
}

namespace {

// Where record Arecord begins in the .shp: the index holds big-endian offsets counted in
// 16-bit words, one pair of offset and length per record after its 100-byte header.
size_t shapeRecordOffset(const std::string& Ashx, int Arecord) {
    // Record 2 has its entry at byte 116. An index too short for it makes at() throw.
    const size_t at = 100 + 8 * static_cast<size_t>(Arecord);
    uint32_t words = 0;
    for (size_t k = 0; k < 4; ++k)
        words = words << 8 | static_cast<uint8_t>(Ashx.at(at + k));
    // Index bytes 00 00 00 32 (hex) are 50 words, so the record begins at byte 100.
    return 2 * static_cast<size_t>(words);
}

// The record's part count follows its header (8 bytes), its type (4) and its box (32).
constexpr size_t SHAPE_PART_COUNT = 44;

} // namespace

void setShapePartCount(std::string& Ashp, const std::string& Ashx, int Arecord, int32_t Acount) {
    // Copied in the host's byte order, which matches the format's little-endian content on a
    // little-endian machine. The write is not range-checked, so Ashp must hold the record.
    std::memcpy(Ashp.data() + shapeRecordOffset(Ashx, Arecord) + SHAPE_PART_COUNT, &Acount, sizeof Acount);
}

// The start of part 1 lies 44 + 8 + 4 = 56 bytes into the record.
void setShapePartStart(std::string& Ashp, const std::string& Ashx, int Arecord, int Apart, int32_t Astart) {
    // After the part count comes the corner count, then the parts' first corners.
    std::memcpy(Ashp.data() + shapeRecordOffset(Ashx, Arecord) + SHAPE_PART_COUNT + 8 +
                    4 * static_cast<size_t>(Apart),
                &Astart, sizeof Astart);
}

void cutShapeRecord(std::string& Ashp, std::string& Ashx, int Arecord, int32_t Abytes) {
    // Lengths are big-endian counts of 16-bit words: the record header's after its number,
    // the index entry's after the offset.
    const auto put = [Abytes](std::string& Abuffer, size_t Aat) {
        // 40 bytes become 20 words, stored as 00 00 00 14 (hex). The corners themselves stay in
        // the buffer.
        const uint32_t words = static_cast<uint32_t>(Abytes) / 2;
        for (size_t k = 0; k < 4; ++k)
            Abuffer.at(Aat + k) = static_cast<char>(words >> (24 - 8 * k));
    };
    put(Ashp, shapeRecordOffset(Ashx, Arecord) + 4);
    put(Ashx, 100 + 8 * static_cast<size_t>(Arecord) + 4);
}

void setShapeCornerX(std::string& Ashp, const std::string& Ashx, int Arecord, int Acorner, double Ax) {
    const size_t record = shapeRecordOffset(Ashx, Arecord);
    int32_t parts = 0;
    // Read from the record itself, so move corners before damaging the part count with
    // setShapePartCount. With one part, corner 2 lies at 44 + 8 + 4 + 32 = 88 bytes into the
    // record.
    std::memcpy(&parts, Ashp.data() + record + SHAPE_PART_COUNT, sizeof parts);
    // After the part count, the corner count and the parts' first corners come the corners.
    const size_t corner = record + SHAPE_PART_COUNT + 8 + 4 * static_cast<size_t>(parts) + 16 * Acorner;
    std::memcpy(Ashp.data() + corner, &Ax, sizeof Ax);
}

} // namespace vx::test
