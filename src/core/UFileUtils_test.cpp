#include "core/UFileUtils.h"

#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The pauses between attempts are counted instead of slept; a test may hang an action
// on a given pause to make a file available while an operation retries.
std::atomic<int> g_pauses{0};
std::function<void(int)> g_onPause;

void countingPause(int Aattempt) {
    ++g_pauses;
    if (g_onPause)
        g_onPause(Aattempt);
}

class FileUtils : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousPause = setFileRetryPause(&countingPause);
        g_pauses = 0;
        g_onPause = nullptr;
    }
    void TearDown() override {
        setFileRetryPause(m_previousPause);
        g_onPause = nullptr;
    }
    std::string path(const std::string& Aname) const { return m_dir + "/" + Aname; }

    void writeText(const std::string& Aname, const std::string& Atext) const {
        ASSERT_TRUE(fileSave(Aname, Atext.data(), static_cast<int64_t>(Atext.size())));
    }
    std::string readText(const std::string& Aname) const {
        Bytes data;
        EXPECT_TRUE(fileLoad(Aname, data)) << Aname;
        return std::string(data.begin(), data.end());
    }
    // Names in the folder, to see that no temporary file stays behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TFileRetryPause m_previousPause = nullptr;
    test::TTempDir m_temp;
    const std::string m_dir = m_temp.path();
};

TEST_F(FileUtils, MissingFilesFailOrSucceedAtOnceWithoutPauses) {
    EXPECT_EQ(fileOpenRetry(path("missing")), -1);
    EXPECT_TRUE(fileDeleteRetry(path("missing")));
    EXPECT_EQ(openReadStreamRetry(path("missing")), nullptr);
    EXPECT_EQ(openWriteStreamRetry(path("missing")), nullptr);
    EXPECT_EQ(fileGetSize(path("missing")), 0);
    EXPECT_EQ(fileGetDate(path("missing")), 0);
    EXPECT_FALSE(fileCopy(path("missing"), path("target")));
    EXPECT_FALSE(fs::exists(path("target")));
    EXPECT_EQ(g_pauses, 0);
}

// A pipe without a writer would keep an open to read waiting for ever, deaf to signals; a
// device is no file either. Neither is read, and neither is tried again.
TEST_F(FileUtils, OnlyRegularFilesAreReadAndOthersFailAtOnce) {
    const std::string pipe = path("pipe");
    test::makeFifo(pipe);
    for (const std::string& name : {pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        auto opened = test::runDetached([name] {
            TDataStreamFile stream(name, STREAM_MODE_READ, 0);
            return fileOpenRetry(name) == -1 && openReadStreamRetry(name) == nullptr &&
                   stream.error() == RESULT_CANNOT_OPEN;
        });
        ASSERT_TRUE(test::mustFinish(opened));
        EXPECT_TRUE(opened.get());
    }
    EXPECT_EQ(g_pauses, 0);
    // A regular file reads as before, through a descriptor that waits for its data.
    writeText(path("plain.txt"), "plain");
    TFileHandle handle = fileOpenRetry(path("plain.txt"));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(::fcntl(handle, F_GETFL) & O_NONBLOCK, 0);
    fileClose(handle);
    EXPECT_EQ(readText(path("plain.txt")), "plain");
}

// The file may not be read until the given pause, when its owner, an unprivileged user, lets
// itself read it; the last pause lets the last attempt succeed, which tells fifty attempts
// from forty-nine.
TEST_F(FileUtils, AnOpenIsRetriedUntilTheFileCanBeOpened) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string name = path("busy.txt");
    writeText(name, "arrived");
    ::chmod(m_dir.c_str(), 0755);
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
    for (const int freedAt : {3, FILE_RETRY_ATTEMPTS - 1}) {
        SCOPED_TRACE(freedAt);
        ::chmod(name.c_str(), 0);
        const test::TChildResult child = test::runAsNobody([&] {
            g_pauses = 0;
            g_onPause = [&](int Aattempt) {
                if (Aattempt == freedAt)
                    ::chmod(name.c_str(), 0600);
            };
            TFileHandle handle = fileOpenRetry(name);
            char text[8] = {};
            const bool read = handle > 0 && ::read(handle, text, 7) == 7;
            const bool closed = fileClose(handle) == 0 && handle == 0;
            return std::to_string(g_pauses) + (read ? " " + std::string(text) : " unread") +
                   (closed ? " closed" : " open");
        });
        EXPECT_EQ(child.output, std::to_string(freedAt) + " arrived closed");
    }
}

// A process out of descriptors is not waiting for a busy file: opening and creating fail at
// once, without the pauses that would stall it for seconds on every file.
TEST_F(FileUtils, TooManyOpenFilesFailAtOnce) {
    const std::string name = path("plain.txt");
    writeText(name, "plain");
    const test::TChildResult child = test::runForked([&] {
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        const struct rlimit tight = {static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
        if (lowestFree <= 0 || ::setrlimit(RLIMIT_NOFILE, &tight) != 0)
            return std::string("<cannot limit the descriptors>");
        g_pauses = 0;
        const bool failed = fileOpenRetry(name) == -1 && fileCreateRetry(path("new.txt")) == -1;
        return std::string(failed ? "failed" : "opened") + " after " + std::to_string(g_pauses) + " pauses";
    });
    EXPECT_EQ(child.output, "failed after 0 pauses");
}

TEST_F(FileUtils, ACreateIsRetriedUntilTheNameIsFree) {
    // A folder stands where the file is to be; at the second pause it is removed.
    const std::string name = path("late.txt");
    fs::create_directory(name);
    g_onPause = [&](int Aattempt) {
        if (Aattempt == 2)
            fs::remove(name);
    };
    auto stream = createStreamRetry(name);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(g_pauses, 2);
    EXPECT_EQ(stream->write("ok", 2), 2);
    stream.reset();
    EXPECT_EQ(readText(name), "ok");
}

TEST_F(FileUtils, ACreateIsRetriedWhileAnotherThreadMakesTheFolder) {
    const std::string folder = path("later");
    g_onPause = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        fs::create_directory(folder);
    });
    TFileHandle handle = fileCreateRetry(folder + "/file.bin");
    maker.join();
    EXPECT_GT(handle, 0);
    EXPECT_GE(g_pauses, 1);
    EXPECT_LT(g_pauses, FILE_RETRY_ATTEMPTS - 1);
    fileClose(handle);
    EXPECT_TRUE(fileExists(folder + "/file.bin"));
}

TEST_F(FileUtils, OperationsGiveUpAfterFiftyAttempts) {
    EXPECT_EQ(fileCreateRetry(path("no/folder/file")), -1);
    EXPECT_EQ(g_pauses, FILE_RETRY_ATTEMPTS - 1);
    g_pauses = 0;
    EXPECT_EQ(createStreamRetry(path("no/folder/file")), nullptr);
    EXPECT_EQ(g_pauses, FILE_RETRY_ATTEMPTS - 1);
}

TEST_F(FileUtils, FilesAndFolders) {
    writeText(path("file.txt"), "x");
    EXPECT_TRUE(fileExists(path("file.txt")));
    EXPECT_FALSE(fileExists(m_dir));
    EXPECT_TRUE(directoryExists(""));
    EXPECT_TRUE(directoryExists(m_dir));
    EXPECT_FALSE(directoryExists(path("file.txt")));
    EXPECT_FALSE(directoryExists(path("none")));

    EXPECT_TRUE(forceDirectories(""));
    EXPECT_TRUE(forceDirectories(path("a/b/c")));
    EXPECT_TRUE(directoryExists(path("a/b/c")));
    EXPECT_TRUE(makeDirectory(path("a/b/c"))); // already there
    EXPECT_TRUE(makeDirectory(path("a/d")));
    EXPECT_FALSE(forceDirectories(path("file.txt/sub")));

    // A link to a file counts as the file.
    fs::create_symlink(path("file.txt"), path("link.txt"));
    EXPECT_TRUE(fileExists(path("link.txt")));
}

// A folder entered by the scope takes what is written relative to the current folder, even
// once its name is replaced by a link; a path with a link on it, or through a file, is not
// entered and changes nothing.
TEST_F(FileUtils, AFolderEnteredWithoutLinksKeepsItsFilesWhenItsNameBecomesALink) {
    const std::string base = fs::canonical(m_dir).string();
    const std::string before = fs::current_path().string();
    fs::create_directories(base + "/real/out");
    fs::create_directories(base + "/elsewhere");
    {
        TCurrentFolderScope scope(base + "/real/out/new/deeper");
        ASSERT_TRUE(scope.entered());
        EXPECT_EQ(fs::current_path().string(), base + "/real/out/new/deeper");
        fs::rename(base + "/real", base + "/moved");
        fs::create_directory_symlink(base + "/elsewhere", base + "/real");
        writeText("written.txt", "x");
    }
    EXPECT_EQ(fs::current_path().string(), before);
    EXPECT_EQ(readText(base + "/moved/out/new/deeper/written.txt"), "x");
    EXPECT_TRUE(fs::is_empty(base + "/elsewhere"));

    writeText(base + "/file", "f");
    fs::create_directory_symlink(base + "/elsewhere", base + "/moved/link");
    for (const std::string& refused : {base + "/real/out", base + "/moved/link", base + "/moved/link/sub",
                                       base + "/file/sub", std::string("relative")}) {
        SCOPED_TRACE(refused);
        TCurrentFolderScope scope(refused);
        EXPECT_FALSE(scope.entered());
        EXPECT_EQ(fs::current_path().string(), before);
    }
    EXPECT_TRUE(fs::is_empty(base + "/elsewhere"));
}

// A folder is entered as it is named, whichever way the path is spelled: with the trailing
// separator that an output file's folder keeps (as the contract console names its output
// folder), with doubled separators, made anew or already there. What is written relative to
// the current folder lands in that folder, not in its parent.
TEST_F(FileUtils, AFolderIsEnteredHoweverItsPathIsSpelled) {
    const std::string base = fs::canonical(m_dir).string();
    const std::string before = fs::current_path().string();
    fs::create_directories(base + "/there/out");
    const struct {
        const char* what;
        std::string path;
        std::string folder;
    } cases[] = {
        {"an existing folder with its trailing separator", base + "/there/out/", base + "/there/out"},
        {"a new folder with its trailing separator", base + "/new/out/", base + "/new/out"},
        {"a new folder of one letter", base + "/a/b", base + "/a/b"},
        {"doubled separators", base + "//there//out//", base + "/there/out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TCurrentFolderScope scope(c.path);
            ASSERT_TRUE(scope.entered());
            EXPECT_EQ(fs::current_path().string(), c.folder);
            writeText("written.txt", c.what);
        }
        EXPECT_EQ(fs::current_path().string(), before);
        EXPECT_EQ(readText(c.folder + "/written.txt"), c.what);
        fs::remove(c.folder + "/written.txt");
    }
}

// A user who may not make the missing folder, or not pass through one on the way, stays in
// the current folder; one he may pass through he enters.
TEST_F(FileUtils, AFolderTheUserCannotMakeOrPassIsNotEntered) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string base = fs::canonical(m_dir).string();
    fs::create_directories(base + "/closed/inside");
    ::chmod(base.c_str(), 0755);
    ::chmod((base + "/closed").c_str(), 0700);
    const test::TChildResult child = test::runAsNobody([&] {
        std::string seen;
        for (const std::string& folder : {base, base + "/new", base + "/closed/inside"}) {
            TCurrentFolderScope scope(folder);
            seen += scope.entered() ? "entered " : "refused ";
        }
        return seen + fs::current_path().string();
    });
    EXPECT_EQ(child.output, "entered refused refused " + fs::current_path().string());
    EXPECT_FALSE(fs::exists(base + "/new"));
}

TEST_F(FileUtils, DeleteAndMove) {
    writeText(path("a"), "A");
    writeText(path("b"), "B");
    EXPECT_TRUE(fileDeleteRetry(path("a")));
    EXPECT_FALSE(fileExists(path("a")));

    EXPECT_TRUE(fileMoveRetry(path("b"), path("c")));
    EXPECT_FALSE(fileExists(path("b")));
    EXPECT_EQ(readText(path("c")), "B");

    // An existing target is never replaced.
    writeText(path("d"), "D");
    EXPECT_FALSE(fileMoveRetry(path("c"), path("d")));
    EXPECT_EQ(readText(path("c")), "B");
    EXPECT_EQ(readText(path("d")), "D");
}

TEST_F(FileUtils, SizesAndHandles) {
    writeText(path("five"), "12345");
    EXPECT_EQ(fileGetSize(path("five")), 5);
    TFileHandle handle = fileOpenRetry(path("five"));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fileHandleSize(handle), 5);
    EXPECT_EQ(fileClose(handle), 0);
    EXPECT_EQ(fileHandleSize(0), 0);
    EXPECT_EQ(fileHandleSize(-1), 0);
    EXPECT_EQ(streamSize(nullptr), 0);
    const auto stream = openReadStreamRetry(path("five"));
    EXPECT_EQ(streamSize(stream.get()), 5);
}

TEST_F(FileUtils, APrivateMappingShowsTheFileAndKeepsItsWritesToItself) {
    writeText(path("empty"), "");
    writeText(path("data"), "0123456789abcdef");
    TFileHandle empty = fileOpenRetry(path("empty"));
    TFileHandle data = fileOpenRetry(path("data"));
    ASSERT_GT(empty, 0);
    ASSERT_GT(data, 0);
    EXPECT_EQ(TFileMapping::mapPrivate(empty), nullptr);
    EXPECT_EQ(TFileMapping::mapPrivate(-1), nullptr);
    {
        const std::unique_ptr<TFileMapping> mapping = TFileMapping::mapPrivate(data);
        // The handle may go: the mapping keeps the file.
        EXPECT_EQ(fileClose(data), 0);
        ASSERT_NE(mapping, nullptr);
        ASSERT_EQ(mapping->size(), 16);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping->data()), 16), "0123456789abcdef");
        EXPECT_TRUE(test::isMappedFrom(mapping->data() + 15, path("data")));
        std::memcpy(mapping->data() + 2, "XY", 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping->data()), 4), "01XY");
        EXPECT_EQ(readText(path("data")), "0123456789abcdef");
    }
    EXPECT_TRUE(test::mappingsOf(path("data")).empty());
    EXPECT_EQ(fileClose(empty), 0);
}

TEST_F(FileUtils, AFileCutShortByAnotherProcessUnderAPrivateMappingReadsAsZerosPastTheCut) {
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Four pages and a bit of 'x'; the cut leaves one page and 10 bytes.
    const std::string name = path("data");
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "pages the process wrote" : "pages it only read");
        writeText(name, std::string(4 * page + 100, 'x'));
        TFileHandle handle = fileOpenRetry(name);
        const std::unique_ptr<TFileMapping> mapping = TFileMapping::mapPrivate(handle);
        EXPECT_EQ(fileClose(handle), 0);
        ASSERT_NE(mapping, nullptr);
        // A page before the cut and one past it: the one past it is lost with the file's.
        if (written)
            for (const size_t at : {size_t{1}, 3 * page + 1})
                mapping->data()[at] = std::byte{'w'};
        EXPECT_FALSE(mapping->cutShort());
        test::TSecondProcess cutter([&] { return std::to_string(::truncate(name.c_str(), page + 10)); });
        ASSERT_EQ(cutter.ready(), "0");
        EXPECT_TRUE(mapping->cutShort());
        std::string seen(reinterpret_cast<const char*>(mapping->data()), 4 * page + 100);
        std::string expected = std::string(page + 10, 'x') + std::string(3 * page + 90, '\0');
        if (written)
            expected[1] = 'w';
        EXPECT_EQ(seen, expected);
    }
    EXPECT_TRUE(test::mappingsOf(name).empty());
    // A bus error anywhere else still ends the process.
    const test::TChildResult child = test::runForked([&] {
        writeText(name, std::string(4 * page, 'x'));
        const int fd = ::open(name.c_str(), O_RDONLY);
        const auto* bytes =
            static_cast<const volatile char*>(::mmap(nullptr, 4 * page, PROT_READ, MAP_PRIVATE, fd, 0));
        ::ftruncate(::open(name.c_str(), O_RDWR), 0);
        return std::string(1, bytes[2 * page]);
    });
    EXPECT_NE(child.signal, 0);
}

TEST_F(FileUtils, FileDateIsLocalDaysSince18991230AsPythonCountsThem) {
    const std::string name = path("dated");
    writeText(name, "d");
    // 2024-02-29 12:00:00 UTC, a leap day.
    const struct timespec times[2] = {{1709208000, 0}, {1709208000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);

    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1); // Central European time
    ::tzset();
    const double date = fileGetDate(name);
    old ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();

    const std::string expected =
        test::runPython("import datetime as d\n"
                        "print((d.datetime(2024,2,29,13,0)-d.datetime(1899,12,30)).total_seconds()/86400)\n");
    // Berlin is one hour ahead of UTC in February.
    EXPECT_NEAR(date, std::strtod(expected.c_str(), nullptr), 1e-9);
}

TEST_F(FileUtils, SaveLoadAndCopy) {
    Bytes big(9 * 1024 * 1024 + 123); // more than one copy chunk
    std::mt19937 random(7);
    for (uint8_t& b : big)
        b = static_cast<uint8_t>(random());
    ASSERT_TRUE(fileSave(path("big"), big.data(), static_cast<int64_t>(big.size())));
    ASSERT_TRUE(fileCopy(path("big"), path("copy")));
    Bytes loaded;
    ASSERT_TRUE(fileLoad(path("copy"), loaded));
    EXPECT_EQ(loaded, big);

    ASSERT_TRUE(fileSave(path("empty"), nullptr, 0));
    EXPECT_TRUE(fileLoad(path("empty"), loaded));
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(fileCopy(path("empty"), path("big")));
    EXPECT_EQ(fileGetSize(path("big")), 0);
    EXPECT_FALSE(fileLoad(path("missing"), loaded));
    EXPECT_EQ(entries(), (std::vector<std::string>{"big", "copy", "empty"}));
}

TEST_F(FileUtils, CopyingContentsStopsWhenTheSourceCannotBeRead) {
    writeText(path("src"), std::string(1000, 's'));
    TFileHandle target = fileCreateRetry(path("dst"));
    // A handle open only for writing reports the size but yields no bytes.
    TFileHandle writeOnly = ::open(path("src").c_str(), O_WRONLY);
    ASSERT_GT(writeOnly, 0);
    EXPECT_FALSE(copyFileContents(writeOnly, target));
    fileClose(writeOnly);

    TFileHandle source = fileOpenRetry(path("src"));
    ::lseek(source, 500, SEEK_SET); // copies from the start, wherever the handle stands
    EXPECT_TRUE(copyFileContents(source, target));
    fileClose(source);
    fileClose(target);
    EXPECT_EQ(readText(path("dst")), std::string(1000, 's'));
}

TEST_F(FileUtils, AFailedSaveKeepsTheOldFile) {
    const std::string name = path("project.xml");
    writeText(name, "old content");
    ::chmod(name.c_str(), 0640);
    // The file-size limit makes the write fail part-way, as a full disk would.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit limit = {}, saved = {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string large(100000, 'n');
    const bool saved1 = fileSave(name, large.data(), static_cast<int64_t>(large.size()));
    const bool copied = fileCopy(name, path("other")); // small enough: works
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved1);
    EXPECT_TRUE(copied);
    EXPECT_EQ(readText(name), "old content");
    EXPECT_EQ(entries(), (std::vector<std::string>{"other", "project.xml"}));

    // A successful save keeps the file's permissions.
    writeText(name, "new content");
    EXPECT_EQ(readText(name), "new content");
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileUtils, ReadOnlyFilesAreNotReplaced) {
    const std::string name = path("locked.txt");
    writeText(name, "protected");
    writeText(path("source.txt"), "other");
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    const std::string text = "overwritten";
    EXPECT_FALSE(fileSave(name, text.data(), static_cast<int64_t>(text.size())));
    EXPECT_EQ(g_pauses, FILE_RETRY_ATTEMPTS - 1); // refused like a file held by another process
    EXPECT_FALSE(fileCopy(path("source.txt"), name));
    EXPECT_EQ(readText(name), "protected");
    EXPECT_EQ(entries(), (std::vector<std::string>{"locked.txt", "source.txt"}));

    // Once writable again it is saved as usual.
    ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
    EXPECT_TRUE(fileSave(name, text.data(), static_cast<int64_t>(text.size())));
    EXPECT_EQ(readText(name), text);
}

TEST_F(FileUtils, NamesOfTheLongestLengthAreSavedAndCopied) {
    const std::string name = path(std::string(255, 'n'));
    writeText(name, "long");
    EXPECT_EQ(readText(name), "long");
    ASSERT_TRUE(fileCopy(name, path(std::string(255, 'c'))));
    EXPECT_EQ(readText(path(std::string(255, 'c'))), "long");
    EXPECT_EQ(g_pauses, 0);
}

bool onAnotherFileSystem(const std::string& Aa, const std::string& Ab) {
    struct stat a = {}, b = {};
    return ::stat(Aa.c_str(), &a) == 0 && ::stat(Ab.c_str(), &b) == 0 && a.st_dev != b.st_dev;
}

TEST_F(FileUtils, AMoveToAnotherFileSystemCopiesAndRemovesTheSource) {
    test::TTempDir other("/dev/shm");
    if (!onAnotherFileSystem(m_dir, other.path()))
        GTEST_SKIP() << "no second writable file system";
    const std::string source = other.file("moved");
    writeText(source, "travelled");
    EXPECT_TRUE(fileMoveRetry(source, path("arrived")));
    EXPECT_FALSE(fileExists(source));
    EXPECT_EQ(readText(path("arrived")), "travelled");

    // An existing target is not replaced across file systems either.
    writeText(source, "second");
    EXPECT_FALSE(fileMoveRetry(source, path("arrived")));
    EXPECT_EQ(readText(path("arrived")), "travelled");
    EXPECT_EQ(readText(source), "second");
}

TEST_F(FileUtils, SavingThroughALinkReplacesTheLinkedFile) {
    fs::create_directory(path("real"));
    writeText(path("real/data"), "1");
    fs::create_symlink(path("real/data"), path("link"));
    writeText(path("link"), "2");
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(readText(path("real/data")), "2");
}

TEST_F(FileUtils, BackupsAreRotatedInOrder) {
    struct Case {
        const char* name;
        std::vector<int> present; // backups present before
        int count;
        std::vector<std::string> after; // contents of backups 1..4 ("" = missing)
    };
    const Case cases[] = {
        {"two present, keep three", {1, 2}, 3, {"file", "b1", "b2", ""}},
        {"gap at two, keep three", {1, 3}, 3, {"file", "b1", "b3", ""}},
        {"three present, keep three", {1, 2, 3}, 3, {"file", "b1", "b2", ""}},
        {"keep one", {1, 2}, 1, {"file", "b2", "", ""}},
        {"keep none", {1}, 0, {"b1", "", "", ""}},
        {"none before", {}, 2, {"file", "", "", ""}},
    };
    const std::string name = path("project.vxp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 1; k <= 4; ++k)
            fs::remove(backupName(name, k));
        writeText(name, "file");
        for (const int k : c.present)
            writeText(backupName(name, k), "b" + std::to_string(k));
        rotateBackups(name, c.count);
        for (int k = 1; k <= 4; ++k) {
            const std::string backup = backupName(name, k);
            if (c.after[k - 1].empty())
                EXPECT_FALSE(fileExists(backup)) << k;
            else
                EXPECT_EQ(readText(backup), c.after[k - 1]) << k;
        }
        EXPECT_EQ(readText(name), "file");
    }
    EXPECT_EQ(backupName("x.vxp", 12), "x.vxp.backup.12");

    // Without the file the older backups still move up.
    fs::remove(name);
    rotateBackups(name, 2);
    EXPECT_FALSE(fileExists(backupName(name, 1)));
    EXPECT_EQ(readText(backupName(name, 2)), "file");
}

TEST_F(FileUtils, TextLinesAreAppendedWithOneByteOrderMark) {
    const std::string name = path("notes.txt");
    EXPECT_TRUE(appendTextLine(name, "first"));
    EXPECT_TRUE(appendTextLine(name, "zweite Zeile ä"));
    EXPECT_EQ(readText(name), "\xEF\xBB\xBF"
                              "first\r\nzweite Zeile ä\r\n");
    writeText(path("plain.txt"), "old\n");
    EXPECT_TRUE(appendTextLine(path("plain.txt"), "new"));
    EXPECT_EQ(readText(path("plain.txt")), "old\nnew\r\n");
    EXPECT_FALSE(appendTextLine(path("no/folder/notes.txt"), "lost"));
}

// The buffered stream against a plain byte model under random reads, writes and seeks
// (also beyond the end and larger than the buffer).
TEST_F(FileUtils, BufferedStreamAgreesWithAByteModel) {
    const std::string name = path("random.bin");
    auto stream = createStreamRetry(name);
    ASSERT_NE(stream, nullptr);
    std::string model;
    int64_t position = 0;
    std::mt19937 random(42);
    for (int step = 0; step < 3000; ++step) {
        const int op = step == 1500 ? 0 : static_cast<int>(random() % 10);
        if (op < 4) {
            const int32_t n = step == 1500 ? FILE_BUFFER_SIZE + 10 : static_cast<int32_t>(random() % 300);
            std::string data(n, '\0');
            for (char& ch : data)
                ch = static_cast<char>('a' + random() % 26);
            ASSERT_EQ(stream->write(data.data(), n), n);
            if (static_cast<int64_t>(model.size()) < position + n)
                model.resize(position + n, '\0');
            model.replace(position, n, data);
            position += n;
        } else if (op < 8) {
            const int32_t n = static_cast<int32_t>(random() % 400);
            std::string data(n, '\0');
            const int32_t got = stream->read(data.data(), n);
            const int64_t expected = std::clamp<int64_t>(static_cast<int64_t>(model.size()) - position, 0, n);
            ASSERT_EQ(got, expected) << step;
            ASSERT_EQ(data.substr(0, got), model.substr(std::min<size_t>(position, model.size()), got))
                << step;
            position += got;
        } else {
            position = static_cast<int64_t>(random() % (model.size() + 50));
            ASSERT_TRUE(stream->seek(position));
        }
        ASSERT_EQ(stream->position(), position);
        ASSERT_EQ(stream->size(), static_cast<int64_t>(model.size())) << step;
    }
    EXPECT_FALSE(stream->seek(-1));
    EXPECT_TRUE(stream->flush());
    stream.reset();
    EXPECT_EQ(readText(name), model);
}

TEST_F(FileUtils, AppendingStreamStartsAtTheEnd) {
    writeText(path("log"), "abc");
    TFileHandle handle = ::open(path("log").c_str(), O_RDWR);
    ASSERT_GT(handle, 0);
    {
        TBufferedFileStream stream(handle, true);
        EXPECT_EQ(stream.position(), 3);
        EXPECT_EQ(stream.write("de", 2), 2);
        EXPECT_FALSE(stream.writeFailed());
    }
    EXPECT_EQ(readText(path("log")), "abcde");
}

// --- Saves: the old file or the new one, whole, whatever happens -----------------------

// How each writer saves Atext over Afilename; false when it reported a failure.
using TSaver = bool (*)(const std::string& Afilename, const std::string& Atext);

bool saveWhole(const std::string& Afilename, const std::string& Atext) {
    return fileSave(Afilename, Atext.data(), static_cast<int64_t>(Atext.size()));
}

bool saveByDataStream(const std::string& Afilename, const std::string& Atext) {
    TDataStreamFile stream(Afilename, STREAM_MODE_CREATE, 0);
    // In pieces, so that the bytes pass the stream's buffer more than once.
    for (size_t at = 0; at < Atext.size(); at += 4096) {
        const std::string piece = Atext.substr(at, 4096);
        stream.write(static_cast<int32_t>(piece.size()), piece.data());
    }
    return stream.close();
}

bool saveByTextOutput(const std::string& Afilename, const std::string& Atext) {
    TTextOutputFile output(Afilename, DECODING_UTF8, false, false);
    output.write(Atext);
    return output.close();
}

struct TSaverCase {
    const char* name;
    TSaver save;
};
const TSaverCase SAVERS[] = {
    {"fileSave", &saveWhole},
    {"data stream", &saveByDataStream},
    {"text output", &saveByTextOutput},
};

int g_killAtStep = 0;
void killAtStep(int Astep) {
    if (Astep == g_killAtStep)
        ::raise(SIGKILL);
}

// Larger than the streams' buffer, so some of it reaches the disk before the end.
std::string newContent() {
    std::string text(FILE_BUFFER_SIZE + 5000, 'n');
    text.back() = 'N';
    return text;
}

TEST_F(FileUtils, ASaveKilledAtAnyStepLeavesTheOldOrTheNewFileWhole) {
    const std::string name = path("survey.xml");
    const std::string fresh = newContent();
    struct Step {
        int step;
        bool replaced; // the new content is in place when the process dies here
    };
    const Step steps[] = {
        {FILE_SAVE_TEMPORARY_OPEN, false}, {FILE_SAVE_WRITTEN, false}, {FILE_SAVE_SYNCED, false},
        {FILE_SAVE_RENAMED, true},         {FILE_SAVE_DONE, true},
    };
    for (const TSaverCase& saver : SAVERS) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(saver.name) + " killed at step " + std::to_string(step.step));
            writeText(name, "old survey");
            const test::TChildResult child = test::runForked([&] {
                g_killAtStep = step.step;
                setFileSaveHook(&killAtStep);
                saver.save(name, fresh);
                return std::string("not killed");
            });
            EXPECT_EQ(child.signal, SIGKILL) << child.output;
            EXPECT_EQ(readText(name), step.replaced ? fresh : "old survey");
        }
    }

    // Killed in the middle of writing, with part of the new content flushed.
    writeText(name, "old survey");
    const test::TChildResult child = test::runForked([&] {
        TDataStreamFile stream(name, STREAM_MODE_CREATE, 0);
        stream.write(static_cast<int32_t>(fresh.size() / 2), fresh.data());
        stream.flush();
        ::raise(SIGKILL);
        return std::string("not killed");
    });
    EXPECT_EQ(child.signal, SIGKILL) << child.output;
    EXPECT_EQ(readText(name), "old survey");
}

// The file-size limit makes writes fail part-way, as a full disk would.
TEST_F(FileUtils, AFullDiskKeepsTheOldFileForEveryWriter) {
    const std::string name = path("terrain.txt");
    for (const TSaverCase& saver : SAVERS) {
        SCOPED_TRACE(saver.name);
        writeText(name, "old terrain");
        const test::TChildResult child = test::runForked([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return std::string(saver.save(name, newContent()) ? "saved" : "refused");
        });
        EXPECT_EQ(child.output, "refused");
        EXPECT_EQ(readText(name), "old terrain");
        EXPECT_EQ(entries(), std::vector<std::string>{"terrain.txt"});
    }

    // A stream with an error recorded does not replace the file either.
    writeText(name, "old terrain");
    {
        TDataStreamFile stream(name, STREAM_MODE_CREATE, 0);
        stream.writeInt(1);
        stream.writeShortStr(std::string(300, 'x')); // too long: cut, error 22
        EXPECT_FALSE(stream.close());
        EXPECT_FALSE(stream.isOpen());
    }
    EXPECT_EQ(readText(name), "old terrain");
    EXPECT_EQ(entries(), std::vector<std::string>{"terrain.txt"});
}

TEST_F(FileUtils, ACreatedFileAppearsOnlyWhenTheStreamIsClosed) {
    const std::string name = path("grid.bin");
    writeText(name, "old");
    TDataStreamFile stream(name, STREAM_MODE_CREATE, 0);
    stream.writeInt(5);
    ASSERT_TRUE(stream.flush());
    EXPECT_EQ(readText(name), "old");
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(readText(name), std::string("\x05\0\0\0", 4));
    EXPECT_EQ(entries(), std::vector<std::string>{"grid.bin"});
}

// A user may write a file in a folder that is not theirs: the folder refuses a temporary
// file, so the file is written in place, at once and without pauses.
TEST_F(FileUtils, InAFolderWithoutWritePermissionAWritableFileIsSavedInPlace) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    test::TTempDir other("/dev/shm");
    const std::string shared = path("shared");
    ASSERT_TRUE(forceDirectories(shared));
    ::chmod(m_dir.c_str(), 0755);
    ::chmod(shared.c_str(), 0755); // root's folder, read-only for others
    const std::string open = shared + "/open.txt";
    const std::string closed = shared + "/closed.txt";
    writeText(open, "old open");
    writeText(closed, "old closed");
    ::chmod(open.c_str(), 0666);
    ::chmod(closed.c_str(), 0644);
    ::chmod(other.path().c_str(), 0777);

    const test::TChildResult child = test::runForked([&] {
        if (!test::becomeNobody())
            return std::string("no user switch");
        g_pauses = 0;
        std::string report;
        // Each result is taken before the pauses are read: the operands of one
        // expression may be evaluated in any order.
        const auto note = [&](const std::string& Awhat, bool Adone) {
            report +=
                Awhat + (Adone ? " done" : " refused") + " after " + std::to_string(g_pauses) + " pauses\n";
            g_pauses = 0;
        };
        for (const TSaverCase& saver : SAVERS) {
            const bool saved = saver.save(open, std::string("new by ") + saver.name);
            note(saver.name, saved);
        }
        const bool savedClosed = saveWhole(closed, "new");
        note("closed", savedClosed);
        // A move from another file system into the folder: one round of retries, not one
        // per attempt of a retried copy.
        const std::string source = other.file("moving");
        saveWhole(source, "moving");
        g_pauses = 0;
        const bool moved = fileMoveRetry(source, shared + "/moved");
        note("move", moved);
        report += fileExists(source) ? "source kept\n" : "source lost\n";
        return report;
    });
    const std::string retried = std::to_string(FILE_RETRY_ATTEMPTS - 1);
    EXPECT_EQ(child.output, "fileSave done after 0 pauses\n"
                            "data stream done after 0 pauses\n"
                            "text output done after 0 pauses\n"
                            "closed refused after " +
                                retried +
                                " pauses\n"
                                "move refused after " +
                                retried +
                                " pauses\n"
                                "source kept\n");
    EXPECT_EQ(readText(open), "new by text output");
    EXPECT_EQ(readText(closed), "old closed");
    EXPECT_FALSE(fileExists(shared + "/moved"));
}

TEST_F(FileUtils, OnlyAFolderThatRefusesNewFilesMakesSavesRewriteAFileInPlace) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Root's folders: "closed" is read-only for others, "open" takes their files.
    const std::string closed = path("closed");
    const std::string open = path("open");
    ASSERT_TRUE(forceDirectories(closed));
    ASSERT_TRUE(forceDirectories(open));
    ::chmod(m_dir.c_str(), 0755);
    ::chmod(closed.c_str(), 0755);
    ::chmod(open.c_str(), 0777);
    struct TCase {
        const char* name;
        unsigned mode;
    } files[] = {{"closed/writable", 0666}, {"closed/readonly", 0644}, {"open/writable", 0666}};
    for (const TCase& file : files) {
        writeText(path(file.name), "old");
        ::chmod(path(file.name).c_str(), file.mode);
    }
    ASSERT_EQ(::symlink(path("closed/writable").c_str(), path("open/link").c_str()), 0);

    const std::vector<std::string> names = {"closed/writable", "closed/readonly", "open/writable",
                                            "open/link"};
    std::string asRoot;
    for (const std::string& name : names)
        asRoot += name + (savesReplaceWhole(path(name)) ? " whole\n" : " in place\n");
    EXPECT_EQ(asRoot, "closed/writable whole\nclosed/readonly whole\nopen/writable whole\nopen/link whole\n");
    // What it tells the unprivileged user is what a save of theirs then does: a file that
    // keeps its inode was written in place.
    const test::TChildResult child = test::runAsNobody([&] {
        std::string report;
        for (const std::string& name : names) {
            struct stat before {};
            struct stat after {};
            ::stat(path(name).c_str(), &before);
            const bool whole = savesReplaceWhole(path(name));
            const bool saved = saveWhole(path(name), "new");
            ::stat(path(name).c_str(), &after);
            report += name + (whole ? " whole" : " in place") +
                      (!saved                          ? ", not saved\n"
                       : before.st_ino == after.st_ino ? ", same file\n"
                                                       : ", new file\n");
        }
        return report;
    });
    EXPECT_EQ(child.output, "closed/writable in place, same file\n"
                            "closed/readonly whole, not saved\n"
                            "open/writable whole, new file\n"
                            "open/link in place, same file\n");
}

TEST_F(FileUtils, ASaveKeepsOwnerGroupAndPermissions) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    const std::string name = path("owned.txt");
    for (const TSaverCase& saver : SAVERS) {
        SCOPED_TRACE(saver.name);
        writeText(name, "old");
        ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(name.c_str(), 0604), 0);
        ASSERT_TRUE(saver.save(name, "new"));
        struct stat st = {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        EXPECT_EQ(readText(name), "new");
    }
}

} // namespace
} // namespace vx
