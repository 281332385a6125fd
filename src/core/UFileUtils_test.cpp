#include "core/UFileUtils.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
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

// A folder of the running test's own: tests run in parallel processes.
std::string uniqueFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "vx_" + info->test_suite_name() + "_" + info->name() + "_" +
           std::to_string(::getpid());
}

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
        m_dir = uniqueFolder();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        setFileRetryPause(m_previousPause);
        g_onPause = nullptr;
        fs::remove_all(m_dir);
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
    std::string m_dir;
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

TEST_F(FileUtils, AnOpenIsRetriedUntilTheFileCanBeOpened) {
    const std::string name = path("busy.txt");
    writeText(name, "arrived");
    // No descriptor is free until the third pause.
    struct rlimit saved = {};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    const int lowestFree = ::dup(0);
    ASSERT_GT(lowestFree, 0);
    ::close(lowestFree);
    struct rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    g_onPause = [&](int Aattempt) {
        if (Aattempt == 3)
            ::setrlimit(RLIMIT_NOFILE, &saved);
    };
    ::setrlimit(RLIMIT_NOFILE, &tight);
    TFileHandle handle = fileOpenRetry(name);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(g_pauses, 3);
    char text[8] = {};
    EXPECT_EQ(::read(handle, text, 7), 7);
    EXPECT_STREQ(text, "arrived");
    EXPECT_EQ(fileClose(handle), 0);
    EXPECT_EQ(handle, 0);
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

    FILE* pipe = ::popen("/usr/bin/python3 -c 'import datetime as d; "
                         "print((d.datetime(2024,2,29,13,0)-d.datetime(1899,12,30)).total_seconds()/86400)'",
                         "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    ASSERT_NE(fgets(buffer, sizeof buffer, pipe), nullptr);
    ::pclose(pipe);
    // Berlin is one hour ahead of UTC in February.
    EXPECT_NEAR(date, std::strtod(buffer, nullptr), 1e-9);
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

TEST_F(FileUtils, AMoveToAnotherFileSystemCopiesAndRemovesTheSource) {
    const std::string other = "/dev/shm";
    struct stat here = {}, there = {};
    if (::stat(m_dir.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || ::access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    const std::string source = other + "/vx_move_" + std::to_string(::getpid());
    writeText(source, "travelled");
    EXPECT_TRUE(fileMoveRetry(source, path("arrived")));
    EXPECT_FALSE(fileExists(source));
    EXPECT_EQ(readText(path("arrived")), "travelled");

    // An existing target is not replaced across file systems either.
    writeText(source, "second");
    EXPECT_FALSE(fileMoveRetry(source, path("arrived")));
    EXPECT_EQ(readText(path("arrived")), "travelled");
    EXPECT_TRUE(fileDeleteRetry(source));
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

} // namespace
} // namespace vx
