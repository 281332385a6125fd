#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// An operating-system file handle (a POSIX descriptor): greater than 0 when valid, -1
// for a failure, 0 after fileClose.
using TFileHandle = int32_t;

// Files are often held for a moment by another process, so operations that can fail for
// that reason are attempted up to FILE_RETRY_ATTEMPTS times with a pause after each
// failed attempt but the last. The pause is a hook so that tests can shorten it and count
// the attempts; Aattempt is the 1-based number of the attempt that failed.
inline constexpr int FILE_RETRY_ATTEMPTS = 50;
using TFileRetryPause = void (*)(int Aattempt);
// Sleeps 100 ms: the default pause.
void fileRetrySleep(int Aattempt);
// Sets the pause for every thread and returns the previous one.
TFileRetryPause setFileRetryPause(TFileRetryPause Apause);

// The steps of a save that replaces a file, reported to a hook so that tests can stop a
// save at each one (a process killed there must leave the old or the new file whole).
inline constexpr int FILE_SAVE_TEMPORARY_OPEN = 1; // the temporary file exists, empty
inline constexpr int FILE_SAVE_WRITTEN = 2;        // every byte is written, not yet synced
inline constexpr int FILE_SAVE_SYNCED = 3;         // the temporary file is synced and closed
inline constexpr int FILE_SAVE_RENAMED = 4;        // the new content has the file's name
inline constexpr int FILE_SAVE_DONE = 5;           // the folder is synced as well
using TFileSaveHook = void (*)(int Astep);
// Sets the hook (null for none) and returns the previous one.
TFileSaveHook setFileSaveHook(TFileSaveHook Ahook);

class TReplacementFile;

// Buffer size of buffered file streams and of copies.
inline constexpr int32_t FILE_BUFFER_SIZE = 8 * 1024 * 1024;

// A file opened for buffered reading and writing at any position. Writes are collected
// and written when the buffer is full, before a read, on flush and at destruction.
class TBufferedFileStream {
public:
    // Takes over Ahandle (> 0); AappendAtEnd positions at the end of the file.
    TBufferedFileStream(TFileHandle Ahandle, bool AappendAtEnd);
    // Writes the new content of a file that replaces the old one on commit() (see
    // createReplacingStreamRetry).
    explicit TBufferedFileStream(std::unique_ptr<TReplacementFile> Areplacement);
    ~TBufferedFileStream();
    TBufferedFileStream(const TBufferedFileStream&) = delete;
    TBufferedFileStream& operator=(const TBufferedFileStream&) = delete;

    TFileHandle handle() const { return m_handle; }
    // Up to Asize bytes from the position; the count (0 at the end), -1 on a failure.
    int32_t read(void* Abuffer, int32_t Asize);
    // Asize bytes at the position; Asize, or -1 on a failure.
    int32_t write(const void* Abuffer, int32_t Asize);
    int64_t position() const { return m_position; }
    // Moves to Aposition (>= 0); false for a negative position.
    bool seek(int64_t Aposition);
    // The file's size including bytes not yet written out; -1 on a failure.
    int64_t size() const;
    // Writes the collected bytes out; false when the system refused them.
    bool flush();
    // True once a write to the file has failed (also one made by flush or a read).
    bool writeFailed() const { return m_writeFailed; }
    // Ends a replacing stream: unless a write failed, the written bytes become the file's
    // content (for a stream on the file itself: are written out and synced). True when
    // they did; otherwise the old file stays. The handle is closed either way. Other
    // streams just flush. Destroying a replacing stream without commit() keeps the old file.
    bool commit();

private:
    // Room for Asize bytes (at most FILE_BUFFER_SIZE) in the buffer, keeping what it holds.
    bool ensureBuffer(int64_t Asize);

    std::unique_ptr<TReplacementFile> m_replacement;
    TFileHandle m_handle;
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_bufferSize = 0; // bytes allocated for m_buffer
    int64_t m_position = 0;
    int64_t m_bufferOffset = 0; // file position of m_buffer[0]
    int32_t m_bufferLength = 0; // valid bytes in the buffer
    bool m_dirty = false;       // the buffer holds bytes not yet written
    bool m_writeFailed = false;
};

bool fileExists(const std::string& Afilename);
// An empty path counts as present.
bool directoryExists(const std::string& Apath);
// Creates the directory with all missing parents; true for an empty path.
bool forceDirectories(const std::string& Apath);
bool makeDirectory(const std::string& Apath);

// For its life the process works in the folder Afolder (absolute; missing folders are made),
// entered one name at a time without following a symbolic link anywhere on its path: what is
// then written relative to the current folder lands in that very folder, even when a name on
// its path is replaced by a link meanwhile. Where a name on the path is a link or no folder,
// or the folder cannot be made or opened, entered() is false and the current folder stays.
// Ended, the folder current before is entered again by its handle.
class TCurrentFolderScope {
public:
    explicit TCurrentFolderScope(const std::string& Afolder);
    ~TCurrentFolderScope();
    TCurrentFolderScope(const TCurrentFolderScope&) = delete;
    TCurrentFolderScope& operator=(const TCurrentFolderScope&) = delete;

    bool entered() const { return m_entered; }

private:
    TFileHandle m_previous;
    bool m_entered = false;
};

// Opens an existing file for reading; -1 at once when it does not exist or is no regular
// file (a pipe or a device, which could keep the open waiting). Retried.
TFileHandle fileOpenRetry(const std::string& Afilename);
// Creates or truncates a file for writing. Retried.
TFileHandle fileCreateRetry(const std::string& Afilename);
// True at once when the file does not exist; else deleted with retries.
bool fileDeleteRetry(const std::string& Afilename);
// Removes from Afolder the temporary files of replacing saves whose process is gone (one
// killed part-way through a save); those of live processes stay. The number removed.
int32_t removeStaleReplacements(const std::string& Afolder);
// Moves or renames a file; the target must not exist. The rename is retried; a move to
// another file system is a copy (retried by its own steps) and a delete.
bool fileMoveRetry(const std::string& Aoldname, const std::string& Anewname);

// Buffered streams: null when the file does not exist (reading, reading and writing) or
// cannot be opened after the retries; one to read only reads regular files.
std::unique_ptr<TBufferedFileStream> openReadStreamRetry(const std::string& Afilename);
std::unique_ptr<TBufferedFileStream> openWriteStreamRetry(const std::string& Afilename);
std::unique_ptr<TBufferedFileStream> createStreamRetry(const std::string& Afilename);
// A stream, empty at first, for the new content of Afilename: it writes to a temporary
// file in the same folder, which takes the file's place only on commit(). Where the
// folder refuses new files but the file itself may be written, the stream truncates and
// writes the file in place instead (then a failed save loses the old content). Null when
// neither can be opened (a file without write permission counts as held: retried).
std::unique_ptr<TBufferedFileStream> createReplacingStreamRetry(const std::string& Afilename);

// Closes Ahandle and sets it to 0; the system's result (0 on success).
int fileClose(TFileHandle& Ahandle);
// Size of a file; 0 when it cannot be opened.
int64_t fileGetSize(const std::string& Afilename);
// Size of an open file; 0 for a handle not greater than 0.
int64_t fileHandleSize(TFileHandle Ahandle);
// Size of a stream; 0 for null.
int64_t streamSize(const TBufferedFileStream* Astream);

// A private mapping of a whole open file, readable and writable: what the process writes
// into it stays in the process (a page is copied when first written) and never reaches the
// file, while reading takes the file's pages as they are, without a copy. Unmapped when
// destroyed. Since the pages are the file's, a file rewritten in place under a mapping shows
// through: map only files that are replaced whole (see savesReplaceWhole). A file that
// another program cuts short does not end the process that reads past its new end: the
// pages lost read as zeros, and cutShort() tells that the content is not the file's.
class TFileMapping {
public:
    // Maps the open file Ahandle from its start; null for an empty file or when the system
    // refuses.
    static std::unique_ptr<TFileMapping> mapPrivate(TFileHandle Ahandle);
    ~TFileMapping();
    TFileMapping(const TFileMapping&) = delete;
    TFileMapping& operator=(const TFileMapping&) = delete;

    std::byte* data() const { return m_data; }
    // Bytes mapped: the file's size when it was mapped.
    int64_t size() const { return m_size; }
    // The file is now shorter than the mapping, or was while it was mapped: what lay past
    // its end reads as zeros.
    bool cutShort() const;

private:
    TFileMapping(std::byte* Adata, int64_t Asize, TFileHandle Ahandle)
        : m_data(Adata), m_size(Asize), m_handle(Ahandle) {}

    std::byte* m_data;
    int64_t m_size;
    // The mapped file, open as long as the mapping, to ask its size.
    TFileHandle m_handle;
    // The guard's slot of the mapping; -1 before it has one.
    int m_slot = -1;
};

// True when no save of this program rewrites Afilename in place: the file is read-only, or
// its folder (the folder of the file a link names) takes new files, so that a save writes a
// new file that takes the name and an open copy or mapping of the old one keeps its content.
bool savesReplaceWhole(const std::string& Afilename);
// When the file was last changed, as a local date-time value (the day count used across
// the program); 0 for a missing file.
double fileGetDate(const std::string& Afilename);

// Copies the whole source (from its start) to the target's position; true when every
// byte arrived.
bool copyFileContents(TFileHandle Asource, TFileHandle Atarget);
// Copies a file; an existing target is replaced only once the copy is complete.
bool fileCopy(const std::string& Asource, const std::string& Atarget);
// Reads a whole file; false when it cannot be opened or read completely.
bool fileLoad(const std::string& Afilename, std::vector<uint8_t>& Adata);
// Writes Asize bytes as the file's new content through createReplacingStreamRetry's
// rule: a failed save keeps the old content (except in the in-place case). Owner, group
// and permissions of the replaced file are kept where the process may set them. A file
// without write permission is not replaced (retried like a file held by another
// process); the same holds for the target of fileCopy.
bool fileSave(const std::string& Afilename, const void* Adata, int64_t Asize);

// Keeps Acount numbered backups "<file>.backup.1" (the newest) to "<file>.backup.<n>":
// the older ones move up by one and the file is copied to backup 1.
void rotateBackups(const std::string& Afilename, int Acount);
// The backup name "<file>.backup.<n>".
std::string backupName(const std::string& Afilename, int Anumber);

// Appends Atext and CR LF to a UTF-8 text file; a new file starts with the byte-order
// mark. False when the line could not be written.
bool appendTextLine(const std::string& Afilename, const std::string& Atext);

} // namespace vx
