#include "core/UFileUtils.h"

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vx {

namespace {

std::atomic<TFileRetryPause> g_retryPause{&fileRetrySleep};

// Runs Aattempt until it succeeds, at most FILE_RETRY_ATTEMPTS times, pausing after
// each failure but the last; true when one attempt succeeded.
template <class F>
bool retry(F&& Aattempt) {
    for (int i = 1; i <= FILE_RETRY_ATTEMPTS; ++i) {
        if (Aattempt())
            return true;
        if (i < FILE_RETRY_ATTEMPTS)
            g_retryPause.load()(i);
    }
    return false;
}

// What openHandle gives for a file opened to read that is no regular file.
constexpr TFileHandle NOT_REGULAR = -2;

// A valid handle is greater than 0, so a descriptor 0 (when standard input was closed)
// is moved to a higher number. Only regular files are read: opening a pipe or a device to
// read may wait for ever for a writer, deaf to signals, so the open does not wait and such
// a file gives NOT_REGULAR.
TFileHandle openHandle(const std::string& Afilename, int Aflags, mode_t Amode = 0666) {
    const bool reading = (Aflags & O_ACCMODE) == O_RDONLY;
    int fd;
    do
        fd = ::open(Afilename.c_str(), Aflags | O_CLOEXEC | (reading ? O_NONBLOCK : 0), Amode);
    while (fd < 0 && errno == EINTR);
    if (fd == 0) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        ::close(fd);
        fd = moved;
    }
    if (fd < 0)
        return -1;
    // Directories open for reading on Linux, but they are not files.
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (reading && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return NOT_REGULAR;
    }
    if (reading && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file that is no regular one will not turn into one, and a process out of descriptors
// waits for no busy file: neither is tried again.
TFileHandle openRetry(const std::string& Afilename, int Aflags) {
    TFileHandle handle = -1;
    retry([&] {
        errno = 0;
        handle = openHandle(Afilename, Aflags);
        return handle > 0 || handle == NOT_REGULAR || errno == EMFILE || errno == ENFILE;
    });
    return handle > 0 ? handle : -1;
}

// Writes all Asize bytes at Aoffset, or at the handle's position when Aoffset is negative.
bool writeAll(TFileHandle Ahandle, const void* Adata, int64_t Asize, int64_t Aoffset = -1) {
    const auto* p = static_cast<const uint8_t*>(Adata);
    while (Asize > 0) {
        const auto chunk = static_cast<size_t>(std::min<int64_t>(Asize, INT32_MAX));
        const ssize_t n = Aoffset < 0 ? ::write(Ahandle, p, chunk) : ::pwrite(Ahandle, p, chunk, Aoffset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        Asize -= n;
        if (Aoffset >= 0)
            Aoffset += n;
    }
    return true;
}

ssize_t readSome(TFileHandle Ahandle, void* Abuffer, size_t Asize) {
    ssize_t n;
    do
        n = ::read(Ahandle, Abuffer, Asize);
    while (n < 0 && errno == EINTR);
    return n;
}

std::atomic<TFileSaveHook> g_saveHook{nullptr};

void saveStep(int Astep) {
    if (const TFileSaveHook hook = g_saveHook.load())
        hook(Astep);
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string resolveLinks(const std::string& Aname) {
    struct stat st;
    if (::lstat(Aname.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(Aname.c_str(), nullptr)) {
            std::string result(real);
            std::free(real);
            return result;
        }
    }
    return Aname;
}

// Without write permission (also for the owner or a privileged user) a file counts as
// read-only, as it would where opening it for writing is refused.
bool isReadOnly(const std::string& Aname) {
    struct stat st;
    return ::stat(Aname.c_str(), &st) == 0 &&
           ((st.st_mode & 0222) == 0 || ::access(Aname.c_str(), W_OK) != 0);
}

// Errors by which a folder refuses a new file for good, so waiting cannot help.
bool folderRefuses(int Areason) {
    return Areason == EACCES || Areason == EPERM || Areason == EROFS;
}

// The temporary file of a replacing save is ".vx<process id>.<count>.tmp".
constexpr const char* REPLACEMENT_PREFIX = ".vx";
constexpr const char* REPLACEMENT_EXT = ".tmp";

// The process id in the name of a replacing save's temporary file; 0 for any other name.
pid_t replacementOwner(const std::string& Aname) {
    const size_t prefix = std::strlen(REPLACEMENT_PREFIX);
    const size_t ext = std::strlen(REPLACEMENT_EXT);
    if (Aname.size() <= prefix + ext || Aname.compare(0, prefix, REPLACEMENT_PREFIX) != 0 ||
        Aname.compare(Aname.size() - ext, ext, REPLACEMENT_EXT) != 0)
        return 0;
    const std::string middle = Aname.substr(prefix, Aname.size() - prefix - ext);
    const size_t dot = middle.find('.');
    const auto digits = [](const std::string& Atext) {
        return !Atext.empty() && Atext.size() < 10 &&
               Atext.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dot == std::string::npos || !digits(middle.substr(0, dot)) || !digits(middle.substr(dot + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(middle.substr(0, dot)));
}

// The private file mappings the bus-error handler stands in for: a file cut short under a
// mapping makes every read past its new end a bus error, which would end the process. A slot
// is claimed through m_used; the handler reads only m_first and m_end, and m_first is set
// last and cleared first, so it never sees half a range.
struct TGuardedRange {
    std::atomic<bool> m_used{false};
    std::atomic<uintptr_t> m_first{0};
    std::atomic<uintptr_t> m_end{0};
    std::atomic<bool> m_cut{false};
};
constexpr int GUARDED_RANGES = 64;
TGuardedRange g_guardedRanges[GUARDED_RANGES];
struct sigaction g_previousBusAction {};
uintptr_t g_pageSize = 0;

// A bus error inside a guarded mapping puts zero pages in place of the lost ones, from the
// faulting page to the mapping's end, and marks the mapping cut; the read then goes on and
// finds zeros. Any other bus error goes to the handling there was before.
void onBusError(int Asignal, siginfo_t* Ainfo, void* Acontext) {
    const auto address = reinterpret_cast<uintptr_t>(Ainfo->si_addr);
    for (TGuardedRange& range : g_guardedRanges) {
        const uintptr_t first = range.m_first.load();
        const uintptr_t end = range.m_end.load();
        if (first == 0 || address < first || address >= end)
            continue;
        const uintptr_t page = address & ~(g_pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        range.m_cut.store(true);
        return;
    }
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        g_previousBusAction.sa_sigaction(Asignal, Ainfo, Acontext);
    } else if (g_previousBusAction.sa_handler != SIG_DFL && g_previousBusAction.sa_handler != SIG_IGN) {
        g_previousBusAction.sa_handler(Asignal);
    } else {
        // The default action: a fault happens again on return, a signal sent is sent again.
        ::signal(Asignal, SIG_DFL);
        if (Ainfo->si_code <= 0)
            ::raise(Asignal);
    }
}

// The slot that guards [Afirst, Afirst + Alength); -1 when all are taken.
int guardRange(std::byte* Afirst, size_t Alength) {
    static const bool installed = [] {
        g_pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    }();
    if (!installed)
        return -1;
    for (int slot = 0; slot < GUARDED_RANGES; ++slot) {
        TGuardedRange& range = g_guardedRanges[slot];
        if (range.m_used.exchange(true))
            continue;
        range.m_cut.store(false);
        range.m_end.store(reinterpret_cast<uintptr_t>(Afirst) + Alength);
        range.m_first.store(reinterpret_cast<uintptr_t>(Afirst));
        return slot;
    }
    return -1;
}

} // namespace

int32_t removeStaleReplacements(const std::string& Afolder) {
    int32_t removed = 0;
    const std::string folder = Afolder.empty() ? std::string(".") : Afolder;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const pid_t owner = replacementOwner(entry.path().filename().string());
        // A process that is gone answers ESRCH; one of another user, EPERM, is alive.
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH &&
            entry.is_regular_file(error) && ::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

// A file that replaces its target only when commit() succeeds; otherwise it is removed
// and the target stays as it was. It lives in the target's folder so the rename is
// atomic. Where that folder refuses new files it is the target itself, opened in place.
class TReplacementFile {
public:
    explicit TReplacementFile(const std::string& Atarget)
        : m_target(resolveLinks(Atarget)), m_folder(m_target.substr(0, m_target.rfind('/') + 1)) {
        // A file that may not be written is not replaced either.
        if (!retry([&] { return !isReadOnly(m_target); }))
            return;
        static std::atomic<unsigned> counter{0};
        bool refused = false;
        retry([&] {
            // A short name, so that it fits wherever the target's name fits.
            m_name = m_folder + REPLACEMENT_PREFIX + std::to_string(::getpid()) + "." +
                     std::to_string(counter++) + REPLACEMENT_EXT;
            m_handle = openHandle(m_name, O_RDWR | O_CREAT | O_EXCL);
            refused = m_handle < 0 && folderRefuses(errno);
            return m_handle > 0 || refused;
        });
        if (refused) {
            m_inPlace = true;
            m_handle = openRetry(m_target, O_RDWR | O_CREAT | O_TRUNC);
            return;
        }
        struct stat st;
        if (m_handle > 0 && ::stat(m_target.c_str(), &st) == 0) {
            // Owner and group first: changing them clears set-id bits that the mode restores.
            if (::fchown(m_handle, st.st_uid, st.st_gid) != 0)
                (void)::fchown(m_handle, static_cast<uid_t>(-1), st.st_gid);
            (void)::fchmod(m_handle, st.st_mode & 07777);
        }
        if (m_handle > 0)
            saveStep(FILE_SAVE_TEMPORARY_OPEN);
    }
    ~TReplacementFile() {
        if (m_handle > 0) {
            fileClose(m_handle);
            if (!m_inPlace)
                ::unlink(m_name.c_str());
        }
    }
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;

    TFileHandle handle() const { return m_handle; }
    bool inPlace() const { return m_inPlace; }

    bool commit() {
        if (m_handle <= 0)
            return false;
        saveStep(FILE_SAVE_WRITTEN);
        const bool synced = ::fsync(m_handle) == 0;
        const bool ok = fileClose(m_handle) == 0 && synced;
        if (m_inPlace)
            return ok;
        if (ok)
            saveStep(FILE_SAVE_SYNCED);
        if (!ok || !retry([&] { return ::rename(m_name.c_str(), m_target.c_str()) == 0; })) {
            ::unlink(m_name.c_str());
            return false;
        }
        saveStep(FILE_SAVE_RENAMED);
        // The new name is only durable once the folder is written out too.
        TFileHandle folder =
            ::open(m_folder.empty() ? "." : m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            (void)::fsync(folder);
            ::close(folder);
        }
        saveStep(FILE_SAVE_DONE);
        return true;
    }

private:
    std::string m_target;
    std::string m_folder; // with its trailing "/", empty for the current folder
    std::string m_name;
    TFileHandle m_handle = -1;
    bool m_inPlace = false;
};

void fileRetrySleep(int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TFileRetryPause setFileRetryPause(TFileRetryPause Apause) {
    return g_retryPause.exchange(Apause ? Apause : &fileRetrySleep);
}

TFileSaveHook setFileSaveHook(TFileSaveHook Ahook) {
    return g_saveHook.exchange(Ahook);
}

// --- TBufferedFileStream -------------------------------------------------------------

namespace {

// A replacement is synced whole when it is committed. What is written of it starts on its way
// to the disk at once, in the background, so that the sync at the end waits only for the last
// part instead of the whole file.
void startWriteback(TFileHandle Ahandle, int64_t Aoffset, int64_t Asize) {
    (void)::sync_file_range(Ahandle, Aoffset, Asize, SYNC_FILE_RANGE_WRITE);
}

} // namespace

TBufferedFileStream::TBufferedFileStream(TFileHandle Ahandle, bool AappendAtEnd) : m_handle(Ahandle) {
    if (AappendAtEnd)
        m_position = std::max<int64_t>(size(), 0);
}

TBufferedFileStream::TBufferedFileStream(std::unique_ptr<TReplacementFile> Areplacement)
    : m_replacement(std::move(Areplacement)), m_handle(m_replacement->handle()) {}

TBufferedFileStream::~TBufferedFileStream() {
    // An unfinished replacement is dropped; a file written in place keeps what arrived.
    if (!m_replacement || m_replacement->inPlace())
        flush();
    if (!m_replacement)
        fileClose(m_handle);
}

bool TBufferedFileStream::commit() {
    if (!m_replacement)
        return flush();
    const bool written = flush() && !m_writeFailed;
    const bool ok = written && m_replacement->commit();
    m_replacement.reset();
    m_handle = -1;
    m_buffer.reset();
    m_bufferLength = 0;
    return ok;
}

bool TBufferedFileStream::ensureBuffer(int64_t Asize) {
    // The buffer grows with what a stream needs instead of taking the full size at once: a
    // small file read or written whole costs no more than its own size.
    constexpr int64_t SMALLEST = 64 * 1024;
    if (m_bufferSize >= Asize && m_buffer)
        return true;
    const auto size = static_cast<int32_t>(
        std::min<int64_t>(std::max({Asize, 2 * int64_t{m_bufferSize}, SMALLEST}), FILE_BUFFER_SIZE));
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
    if (!grown)
        return false;
    if (m_bufferLength > 0)
        std::memcpy(grown.get(), m_buffer.get(), m_bufferLength);
    m_buffer = std::move(grown);
    m_bufferSize = size;
    return true;
}

bool TBufferedFileStream::flush() {
    if (!m_dirty)
        return true;
    m_dirty = false;
    const bool ok = writeAll(m_handle, m_buffer.get(), m_bufferLength, m_bufferOffset);
    if (ok && m_replacement)
        startWriteback(m_handle, m_bufferOffset, m_bufferLength);
    m_bufferLength = 0;
    if (!ok)
        m_writeFailed = true;
    return ok;
}

int32_t TBufferedFileStream::read(void* Abuffer, int32_t Asize) {
    if (Asize < 0 || !flush())
        return -1;
    auto* out = static_cast<uint8_t*>(Abuffer);
    int32_t done = 0;
    while (done < Asize) {
        const int64_t inBuffer = m_bufferOffset + m_bufferLength - m_position;
        if (m_position >= m_bufferOffset && inBuffer > 0) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(inBuffer, Asize - done));
            std::memcpy(out + done, m_buffer.get() + (m_position - m_bufferOffset), n);
            done += n;
            m_position += n;
            continue;
        }
        const int32_t wanted = Asize - done;
        ssize_t n;
        // Large reads, and a first read that takes the rest of the file, go straight to
        // the caller's memory: a buffer would only cost an allocation and a copy.
        if (wanted >= FILE_BUFFER_SIZE || (!m_buffer && wanted >= size() - m_position) ||
            !ensureBuffer(std::max<int64_t>(wanted, size() - m_position))) {
            do
                n = ::pread(m_handle, out + done, wanted, m_position);
            while (n < 0 && errno == EINTR);
            if (n > 0) {
                done += static_cast<int32_t>(n);
                m_position += n;
            }
        } else {
            do
                n = ::pread(m_handle, m_buffer.get(), m_bufferSize, m_position);
            while (n < 0 && errno == EINTR);
            m_bufferOffset = m_position;
            m_bufferLength = n > 0 ? static_cast<int32_t>(n) : 0;
        }
        if (n < 0)
            return done > 0 ? done : -1;
        if (n == 0)
            break;
    }
    return done;
}

int32_t TBufferedFileStream::write(const void* Abuffer, int32_t Asize) {
    if (Asize < 0)
        return -1;
    const auto* in = static_cast<const uint8_t*>(Abuffer);
    // Collect only writes that continue the collected bytes; anything else writes them
    // out first. The buffer then no longer caches file contents for reading.
    if (!m_dirty || m_position != m_bufferOffset + m_bufferLength ||
        m_bufferLength + static_cast<int64_t>(Asize) > FILE_BUFFER_SIZE) {
        if (!flush())
            return -1;
        m_bufferOffset = m_position;
        m_bufferLength = 0;
    }
    if (Asize >= FILE_BUFFER_SIZE || !ensureBuffer(m_bufferLength + int64_t{Asize})) {
        if (!writeAll(m_handle, in, Asize, m_position)) {
            m_writeFailed = true;
            return -1;
        }
        if (m_replacement)
            startWriteback(m_handle, m_position, Asize);
        m_bufferOffset = m_position + Asize;
    } else {
        std::memcpy(m_buffer.get() + m_bufferLength, in, Asize);
        m_bufferLength += Asize;
        m_dirty = true;
    }
    m_position += Asize;
    return Asize;
}

bool TBufferedFileStream::seek(int64_t Aposition) {
    if (Aposition < 0)
        return false;
    m_position = Aposition;
    return true;
}

int64_t TBufferedFileStream::size() const {
    struct stat st;
    if (::fstat(m_handle, &st) != 0)
        return -1;
    const int64_t collected = m_dirty ? m_bufferOffset + m_bufferLength : 0;
    return std::max<int64_t>(st.st_size, collected);
}

// --- Files and folders ---------------------------------------------------------------

bool fileExists(const std::string& Afilename) {
    struct stat st;
    return ::stat(Afilename.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& Apath) {
    struct stat st;
    return Apath.empty() || (::stat(Apath.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool forceDirectories(const std::string& Apath) {
    if (directoryExists(Apath))
        return true;
    // Create each missing parent from the top down.
    for (size_t pos = Apath.find('/', 1); pos != std::string::npos; pos = Apath.find('/', pos + 1)) {
        const std::string part = Apath.substr(0, pos);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return ::mkdir(Apath.c_str(), 0777) == 0 || directoryExists(Apath);
}

bool makeDirectory(const std::string& Apath) {
    return forceDirectories(Apath);
}

namespace {

// Opens the absolute folder Apath one name at a time, each relative to the folder before and
// refused when it is a link; a missing folder is made. -1 when that fails.
TFileHandle openFolderNoFollow(const std::string& Apath) {
    if (Apath.empty() || Apath.front() != '/')
        return -1;
    constexpr int FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    TFileHandle folder = ::open("/", FLAGS);
    for (size_t start = 1; folder >= 0 && start < Apath.size();) {
        const size_t end = std::min(Apath.find('/', start), Apath.size());
        const std::string name = Apath.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        TFileHandle next = ::openat(folder, name.c_str(), FLAGS);
        if (next < 0 && errno == ENOENT && (::mkdirat(folder, name.c_str(), 0777) == 0 || errno == EEXIST))
            next = ::openat(folder, name.c_str(), FLAGS);
        ::close(folder);
        folder = next;
    }
    return folder;
}

} // namespace

TCurrentFolderScope::TCurrentFolderScope(const std::string& Afolder)
    : m_previous(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    const TFileHandle folder = m_previous >= 0 ? openFolderNoFollow(Afolder) : -1;
    m_entered = folder >= 0 && ::fchdir(folder) == 0;
    if (folder >= 0)
        ::close(folder);
}

TCurrentFolderScope::~TCurrentFolderScope() {
    // Nothing is left to do when the folder before cannot be entered again.
    if (m_entered && ::fchdir(m_previous) != 0)
        m_entered = false;
    if (m_previous >= 0)
        ::close(m_previous);
}

TFileHandle fileOpenRetry(const std::string& Afilename) {
    if (!fileExists(Afilename))
        return -1;
    return openRetry(Afilename, O_RDONLY);
}

TFileHandle fileCreateRetry(const std::string& Afilename) {
    return openRetry(Afilename, O_WRONLY | O_CREAT | O_TRUNC);
}

bool fileDeleteRetry(const std::string& Afilename) {
    struct stat st;
    if (::lstat(Afilename.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    return retry([&] { return ::unlink(Afilename.c_str()) == 0 || errno == ENOENT; });
}

bool fileMoveRetry(const std::string& Aoldname, const std::string& Anewname) {
    bool moved = false;
    int reason = 0;
    // Only the rename is retried: another device stays another device, and the copy
    // below retries its own steps.
    retry([&] {
        moved = ::renameat2(AT_FDCWD, Aoldname.c_str(), AT_FDCWD, Anewname.c_str(), RENAME_NOREPLACE) == 0;
        reason = moved ? 0 : errno;
        // File systems without the no-replace rename get a checked plain rename.
        if ((reason == EINVAL || reason == ENOSYS) && !fileExists(Anewname) && !directoryExists(Anewname)) {
            moved = ::rename(Aoldname.c_str(), Anewname.c_str()) == 0;
            reason = moved ? 0 : errno;
        }
        return moved || reason == EXDEV;
    });
    if (moved)
        return true;
    if (reason != EXDEV || fileExists(Anewname) || directoryExists(Anewname) || !fileCopy(Aoldname, Anewname))
        return false;
    if (::unlink(Aoldname.c_str()) == 0)
        return true;
    // The source stays, so the copy goes: a failed move leaves one file, not two.
    ::unlink(Anewname.c_str());
    return false;
}

std::unique_ptr<TBufferedFileStream> openReadStreamRetry(const std::string& Afilename) {
    if (!fileExists(Afilename))
        return nullptr;
    const TFileHandle handle = openRetry(Afilename, O_RDONLY);
    return handle > 0 ? std::make_unique<TBufferedFileStream>(handle, false) : nullptr;
}

std::unique_ptr<TBufferedFileStream> openWriteStreamRetry(const std::string& Afilename) {
    if (!fileExists(Afilename))
        return nullptr;
    const TFileHandle handle = openRetry(Afilename, O_RDWR);
    return handle > 0 ? std::make_unique<TBufferedFileStream>(handle, false) : nullptr;
}

std::unique_ptr<TBufferedFileStream> createStreamRetry(const std::string& Afilename) {
    const TFileHandle handle = openRetry(Afilename, O_RDWR | O_CREAT | O_TRUNC);
    return handle > 0 ? std::make_unique<TBufferedFileStream>(handle, false) : nullptr;
}

std::unique_ptr<TBufferedFileStream> createReplacingStreamRetry(const std::string& Afilename) {
    auto replacement = std::make_unique<TReplacementFile>(Afilename);
    if (replacement->handle() <= 0)
        return nullptr;
    return std::make_unique<TBufferedFileStream>(std::move(replacement));
}

int fileClose(TFileHandle& Ahandle) {
    const int result = Ahandle > 0 ? ::close(Ahandle) : -1;
    Ahandle = 0;
    return result;
}

int64_t fileGetSize(const std::string& Afilename) {
    TFileHandle handle = fileOpenRetry(Afilename);
    if (handle <= 0)
        return 0;
    const int64_t size = fileHandleSize(handle);
    fileClose(handle);
    return size;
}

int64_t fileHandleSize(TFileHandle Ahandle) {
    struct stat st;
    if (Ahandle <= 0 || ::fstat(Ahandle, &st) != 0)
        return 0;
    return st.st_size;
}

int64_t streamSize(const TBufferedFileStream* Astream) {
    return Astream ? std::max<int64_t>(Astream->size(), 0) : 0;
}

std::unique_ptr<TFileMapping> TFileMapping::mapPrivate(TFileHandle Ahandle) {
    const int64_t size = fileHandleSize(Ahandle);
    if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX)
        return nullptr;
    const auto length = static_cast<size_t>(size);
    // Mapped for reading with every page entered at once, then opened for writing: a
    // private mapping that is writable from the start would copy each page as it is entered.
    void* data = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, Ahandle, 0);
    if (data == MAP_FAILED)
        return nullptr;
    // The destructor undoes what was done when a later step fails.
    std::unique_ptr<TFileMapping> mapping(
        new TFileMapping(static_cast<std::byte*>(data), size, ::fcntl(Ahandle, F_DUPFD_CLOEXEC, 1)));
    if (mapping->m_handle <= 0)
        return nullptr;
    mapping->m_slot = guardRange(mapping->m_data, length);
    if (mapping->m_slot < 0 || ::mprotect(data, length, PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    return mapping;
}

TFileMapping::~TFileMapping() {
    if (m_slot >= 0)
        g_guardedRanges[m_slot].m_first.store(0);
    ::munmap(m_data, static_cast<size_t>(m_size));
    if (m_handle > 0)
        ::close(m_handle);
    if (m_slot >= 0)
        g_guardedRanges[m_slot].m_used.store(false);
}

bool TFileMapping::cutShort() const {
    return g_guardedRanges[m_slot].m_cut.load() || fileHandleSize(m_handle) < m_size;
}

bool savesReplaceWhole(const std::string& Afilename) {
    // As TReplacementFile decides: a file that may not be written is not saved at all, and
    // only a folder that refuses the temporary file makes a save write in place.
    const std::string target = resolveLinks(Afilename);
    if (isReadOnly(target))
        return true;
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

double fileGetDate(const std::string& Afilename) {
    struct stat st;
    struct tm local;
    if (::stat(Afilename.c_str(), &st) != 0 || !::localtime_r(&st.st_mtim.tv_sec, &local))
        return 0;
    double date = 0;
    double time = 0;
    if (!tryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date) ||
        // A leap second counts as the last second of its minute.
        !tryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                       static_cast<int>(st.st_mtim.tv_nsec / 1000000), time))
        return 0;
    return combineDateTime(date, time);
}

// --- Copies, loads and saves ---------------------------------------------------------

bool copyFileContents(TFileHandle Asource, TFileHandle Atarget) {
    const int64_t size = fileHandleSize(Asource);
    if (size == 0)
        return true;
    const int64_t chunk = std::min<int64_t>(size, FILE_BUFFER_SIZE);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunk]);
    if (!buffer || ::lseek(Asource, 0, SEEK_SET) != 0)
        return false;
    int64_t total = 0;
    while (total < size) {
        // Never more than the size taken at the start, also when the file grows meanwhile.
        const ssize_t n = readSome(Asource, buffer.get(), static_cast<size_t>(std::min(chunk, size - total)));
        if (n <= 0 || !writeAll(Atarget, buffer.get(), n))
            break;
        total += n;
    }
    return total == size;
}

bool fileCopy(const std::string& Asource, const std::string& Atarget) {
    TFileHandle source = fileOpenRetry(Asource);
    if (source <= 0)
        return false;
    TReplacementFile target(Atarget);
    const bool ok = target.handle() > 0 && copyFileContents(source, target.handle()) && target.commit();
    fileClose(source);
    return ok;
}

bool fileLoad(const std::string& Afilename, std::vector<uint8_t>& Adata) {
    Adata.clear();
    TFileHandle handle = fileOpenRetry(Afilename);
    if (handle <= 0)
        return false;
    const int64_t size = fileHandleSize(handle);
    bool ok = true;
    try {
        Adata.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    int64_t total = 0;
    while (ok && total < size) {
        const ssize_t n = readSome(handle, Adata.data() + total,
                                   static_cast<size_t>(std::min<int64_t>(size - total, INT32_MAX)));
        if (n <= 0)
            break;
        total += n;
    }
    fileClose(handle);
    // A file that shrank while it was read would leave part of the block unfilled.
    if (!ok || total != size) {
        Adata.clear();
        return false;
    }
    return true;
}

bool fileSave(const std::string& Afilename, const void* Adata, int64_t Asize) {
    TReplacementFile file(Afilename);
    return file.handle() > 0 && (Asize <= 0 || writeAll(file.handle(), Adata, Asize)) && file.commit();
}

std::string backupName(const std::string& Afilename, int Anumber) {
    return Afilename + ".backup." + std::to_string(Anumber);
}

void rotateBackups(const std::string& Afilename, int Acount) {
    if (Acount <= 0)
        return;
    for (int k = Acount; k >= 2; --k) {
        const std::string older = backupName(Afilename, k - 1);
        if (!fileExists(older))
            continue;
        const std::string newer = backupName(Afilename, k);
        if (fileDeleteRetry(newer))
            fileMoveRetry(older, newer);
    }
    if (fileExists(Afilename))
        fileCopy(Afilename, backupName(Afilename, 1));
}

bool appendTextLine(const std::string& Afilename, const std::string& Atext) {
    TTextOutputFile output(Afilename, DECODING_UTF8, true, true);
    output.writeln(Atext);
    return output.close();
}

} // namespace vx
