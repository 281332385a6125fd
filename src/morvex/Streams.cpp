/*
 * Gives programs byte streams on files or memory, and file operations on locations. A stream call
 * goes from its handle through onStream, which takes the stream's lock and runs the virtual method
 * of the file or memory class. The location functions first resolve their argument to a path,
 * treat an empty path as failure, and use the error-code forms of the file system calls so that an
 * ordinary failure becomes a return value. Listings share one routine that differs only in its
 * match test and in whether it descends into subfolders.
 */
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "morvex/Arrays.h"
#include "morvex/HandleTable.h"
#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/morvex.h"

namespace fs = std::filesystem;
using namespace vx::morvex;

namespace {

// The values index the table of fopen modes in TMvxFileStream::open, so the two orders must agree.
enum : int32_t { ACCESS_READ = 0, ACCESS_WRITE = 1, ACCESS_APPEND = 2, ACCESS_READWRITE = 3 };

// A byte stream: a file on a path or a block of memory. Calls on one stream are serialised.
class TMvxStream : public TMvxObject {
public:
    // File and memory streams carry the same tag; telling them apart takes a dynamic_cast.
    static constexpr int32_t TAG = MVX_CLASS_STREAM;
    TMvxStream() : TMvxObject(TAG) {}
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual bool canRead() = 0;
    virtual bool canWrite() = 0;
    virtual bool canSeek() = 0;
    virtual int32_t read(uint8_t* Atarget, int32_t Acount) = 0;
    virtual void write(const uint8_t* Asource, int32_t Acount) = 0;
    virtual void seek(int64_t Aoffset, int32_t Aorigin) = 0;
    virtual int64_t position() = 0;
    virtual int64_t size() = 0;

    // The methods do not take this themselves: whoever calls them must hold it, as onStream does.
    std::mutex lock;
};

class TMvxFileStream : public TMvxStream {
public:
    // Only stores its arguments; path and mode are judged in open.
    TMvxFileStream(std::string Apath, int32_t Amode, bool Abuffered)
        : m_path(std::move(Apath)), m_mode(Amode), m_buffered(Abuffered) {}
    // Closes the file, and so writes out buffered bytes, when the last reference goes without a
    // close.
    ~TMvxFileStream() override { close(); }

    bool open() override {
        // Opening an open stream succeeds and changes nothing, so the position stays and a file
        // being written is not emptied again.
        if (m_file)
            return true;
        if (m_path.empty())
            return false;
        // In the order of the access values. "wb" empties an existing file, "ab" writes at its
        // end, and "r+b" keeps the content but needs the file to exist.
        static const char* const MODES[] = {"rb", "wb", "ab", "r+b"};
        if (m_mode < ACCESS_READ || m_mode > ACCESS_READWRITE)
            return false;
        m_file = std::fopen(m_path.c_str(), MODES[m_mode]);
        // Reading and writing a file that does not exist yet creates it.
        if (!m_file && m_mode == ACCESS_READWRITE)
            m_file = std::fopen(m_path.c_str(), "w+b");
        // The buffer has to be set before the first transfer on the file. It holds 1 MiB, and the
        // null pointer leaves its allocation to the C library.
        if (m_file && m_buffered)
            std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
        // A reopened stream starts without a previous transfer, whatever it did before it was
        // closed.
        m_lastWrite = false;
        return m_file != nullptr;
    }
    // Clearing the pointer makes a second close, or the destructor after a close, do nothing.
    void close() override {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }
    bool isOpen() override { return m_file != nullptr; }
    bool canRead() override { return m_file && (m_mode == ACCESS_READ || m_mode == ACCESS_READWRITE); }
    bool canWrite() override { return m_file && m_mode != ACCESS_READ; }
    // Append mode writes at the end of the file whatever the position, so seeking is not offered.
    bool canSeek() override { return m_file && m_mode != ACCESS_APPEND; }
    // Returns the number of bytes really read: fewer than asked for near the end, and 0 for a
    // closed stream, a write-only mode or a count that is not positive.
    int32_t read(uint8_t* Atarget, int32_t Acount) override {
        if (!canRead() || Acount <= 0)
            return 0;
        switchDirection(false);
        return static_cast<int32_t>(std::fread(Atarget, 1, static_cast<size_t>(Acount), m_file));
    }
    void write(const uint8_t* Asource, int32_t Acount) override {
        if (!canWrite() || Acount <= 0)
            return;
        switchDirection(true);
        std::fwrite(Asource, 1, static_cast<size_t>(Acount), m_file);
    }
    void seek(int64_t Aoffset, int32_t Aorigin) override {
        // Origin 0 counts from the start, 1 from the current position and 2 from the end; another
        // value leaves the position alone.
        static const int ORIGINS[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        if (canSeek() && Aorigin >= 0 && Aorigin <= 2)
            std::fseek(m_file, Aoffset, ORIGINS[Aorigin]);
    }
    int64_t position() override { return m_file ? std::ftell(m_file) : 0; }
    // Asks the file system, so it also answers for a closed stream; a file that cannot be queried
    // counts as 0 bytes.
    int64_t size() override {
        // Written bytes may still sit in the buffer, where the file system does not see them.
        if (m_file)
            std::fflush(m_file);
        std::error_code error;
        const auto bytes = fs::file_size(m_path, error);
        return error ? 0 : static_cast<int64_t>(bytes);
    }

private:
    // The C library needs a positioning call between reading and writing on one file.
    void switchDirection(bool Awrite) {
        // Moving by 0 from the current position satisfies that rule without changing where the
        // next byte is read or written.
        if (Awrite != m_lastWrite)
            std::fseek(m_file, 0, SEEK_CUR);
        m_lastWrite = Awrite;
    }

    const std::string m_path;
    const int32_t m_mode;
    const bool m_buffered;
    std::FILE* m_file = nullptr;
    // The direction of the last transfer, false for reading.
    bool m_lastWrite = false;
};

// Memory streams keep their bytes when closed and start at position 0 when opened, so a
// block written by one side is read whole by the other.
class TMvxMemoryStream : public TMvxStream {
public:
    // Unlike a file stream, this rewinds even when it is already open.
    bool open() override {
        m_open = true;
        m_position = 0;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() override { return m_open; }
    bool canRead() override { return m_open; }
    bool canWrite() override { return m_open; }
    bool canSeek() override { return m_open; }
    int32_t read(uint8_t* Atarget, int32_t Acount) override {
        // The position may lie beyond the end after a seek, and the subtraction below would then
        // go negative.
        if (!m_open || Acount <= 0 || m_position >= static_cast<int64_t>(m_bytes.size()))
            return 0;
        // Cuts the request to what is left: with 10 bytes at position 8, asking for 4 gives 2, and
        // the next read gives 0.
        const int64_t count = std::min<int64_t>(Acount, static_cast<int64_t>(m_bytes.size()) - m_position);
        std::memcpy(Atarget, m_bytes.data() + m_position, static_cast<size_t>(count));
        m_position += count;
        return static_cast<int32_t>(count);
    }
    void write(const uint8_t* Asource, int32_t Acount) override {
        if (!m_open || Acount <= 0)
            return;
        // Writing overwrites first and then grows: 4 bytes at position 8 of 10 end at 12, so the
        // block becomes 12 long. After a seek beyond the end, the gap is filled with zeros.
        const size_t end = static_cast<size_t>(m_position) + static_cast<size_t>(Acount);
        if (end > m_bytes.size())
            m_bytes.resize(end);
        std::memcpy(m_bytes.data() + m_position, Asource, static_cast<size_t>(Acount));
        m_position = static_cast<int64_t>(end);
    }
    // A target before the start, an unknown origin or a closed stream leaves the position as it
    // is. Going beyond the end is allowed and does not grow the block until something is written.
    void seek(int64_t Aoffset, int32_t Aorigin) override {
        const int64_t base =
            Aorigin == 1 ? m_position : (Aorigin == 2 ? static_cast<int64_t>(m_bytes.size()) : 0);
        if (m_open && Aorigin >= 0 && Aorigin <= 2 && base + Aoffset >= 0)
            m_position = base + Aoffset;
    }
    int64_t position() override { return m_position; }
    int64_t size() override { return static_cast<int64_t>(m_bytes.size()); }
    // The data pointer holds only until a write makes the vector grow.
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    int64_t m_position = 0;
    bool m_open = false;
};

std::shared_ptr<TMvxStream> streamOf(MvxRef Aref) {
    return valueOf<TMvxStream>(Aref);
}

// Runs Aaction on the stream under its lock; Adefault when there is none.
template <class R, class Action>
R onStream(MvxRef Astream, R Adefault, Action&& Aaction) {
    // The shared pointer keeps the stream alive if another thread releases its handle meanwhile.
    // It is declared before the guard, so the mutex is unlocked before the stream can be
    // destroyed.
    auto stream = streamOf(Astream);
    if (!stream)
        return Adefault;
    std::lock_guard guard(stream->lock);
    return Aaction(*stream);
}

MvxRef openFile(MvxRef Alocation, int32_t Amode, bool Abuffered) {
    auto stream = std::make_shared<TMvxFileStream>(resolvedPathOf(Alocation), Amode, Abuffered);
    // A bad path or mode or a failing fopen ends here: the stream is dropped and no handle is ever
    // made.
    if (!stream->open())
        return 0;
    return THandleTable::instance().add(std::move(stream));
}

// Extensions (lower case, with the dot) of the file kinds one can list by, in the order of
// their numbers; BIM databases are told by the end of their names.
const std::vector<std::vector<const char*>>& filterExtensions() {
    // The position in the list is the filter's number, so a new kind goes at the end; inserting
    // one would renumber those after it.
    static const std::vector<std::vector<const char*>> filters = {
        {},                                                                                 // 0 any file
        {".bmp", ".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".tga", ".dds", ".ecw"}, // 1 images
        {".bmp"},                                                                           // 2
        {".png"},                                                                           // 3
        {".jpg", ".jpeg"},                                                                  // 4
        {".gif"},                                                                           // 5
        {".ecw"},                                                                           // 6
        {".tfw", ".jgw", ".pgw", ".bpw", ".gfw", ".wld", ".eck"}, // 7 geo-references
        {".txt"},                                                 // 8
        {".csv"},                                                 // 9
        {".hlg"},                                                 // 10
        {".xml"},                                                 // 11
        {".slp"},                                                 // 12
        {".xlf"},                                                 // 13
        {".vxpm"},                                                // 14
        {".res"},                                                 // 15
        {".maproject"},                                           // 16
        {".trainanimation"},                                      // 17
        {".caranimation"},                                        // 18
        {".ani", ".anitxt"},                                      // 19 traffic animations
        {".report"},                                              // 20
        {".bfx"},                                                 // 21 signal buildings
        {".profile"},                                             // 22
        {".docx"},                                                // 23
        {".exe"},                                                 // 24
        {".shp"},                                                 // 25
        {"_bim.db"},                                              // 26 BIM databases
        {".gml", ".bfx"},                                         // 27 buildings
        {".po"},                                                  // 28
        {".bfx"},                                                 // 29
        {".040", ".s40", ".tra"},                                 // 30 axes
        {".tra"},                                                 // 31
        {".040"},                                                 // 32
        {".021", ".crd", ".grd", ".gra"},                         // 33 gradients
        {".gra"},                                                 // 34
        {".021"},                                                 // 35
        {".reb", ".d45", ".d58"},                                 // 36 terrain
        {".skt"},                                                 // 37
        {".gml"},                                                 // 38
        {".xyz"},                                                 // 39
        {".pol"},                                                 // 40
        {".dgm"},                                                 // 41
        {".hgt"},                                                 // 42 SRTM tiles
        {".obj"},                                                 // 43
        {".osm"},                                                 // 44
        {".pdf"},                                                 // 45
        {".ifc"},                                                 // 46
        {".mtl"},                                                 // 47
        {".xyht"},                                                // 48
        {".e57"},                                                 // 49
        {".las"},                                                 // 50
        {".laz"},                                                 // 51
        {".las", ".laz"},                                         // 52
        {".e57", ".las", ".laz", ".xyz", ".pts"},                 // 53 point clouds
        {".vxm"},                                                 // 54
        {".vxb"},                                                 // 55
        {".mdb"},                                                 // 56
        {".landxml", ".xml"},                                     // 57
        {".planpro", ".xml"},                                     // 58
        {".tmx"},                                                 // 59
        {".gh263"},                                               // 60
        {".slc"},                                                 // 61
        {".xlsx", ".xls", ".csv"},                                // 62 energy data
        {".xlsx"},                                                // 63
        {".xyz", ".txt", ".csv", ".pol", ".dgm", ".xyht"},        // 64 point files
    };
    return filters;
}

bool matchesFilter(const fs::path& Afile, int32_t Afilter) {
    const auto& filters = filterExtensions();
    // An unknown number matches no file, whereas number 0 with its empty list matches every file.
    if (Afilter < 0 || Afilter >= static_cast<int32_t>(filters.size()))
        return false;
    const auto& extensions = filters[static_cast<size_t>(Afilter)];
    if (extensions.empty())
        return true;
    std::string name = Afile.filename().string();
    // The table is in lower case, so "A.PNG" has to become "a.png" first. The unsigned char
    // matters because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char Ac) { return std::tolower(Ac); });
    // An extension matches the end of the name after a stem of at least one character.
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* Aextension) {
        const std::string_view ending(Aextension);
        // The strict comparison demands a stem: "a.png" matches ".png", but a file called just
        // ".png" does not. Testing the end rather than the extension lets "x_bim.db" match
        // "_bim.db".
        return name.size() > ending.size() && name.ends_with(ending);
    });
}

// Fills the location array in Aslot (or a new one) with the matching files of the folder,
// sorted by path; nil when the folder does not exist.
template <class Match>
void listFiles(MvxRef* AaimLocations, MvxRef Adir, bool Arecursive, Match&& Amatch) {
    const std::string folder = resolvedPathOf(Adir);
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        // Tells a missing folder from an empty one, which gives an array without elements.
        replaceSlot(AaimLocations, 0);
        return;
    }
    std::vector<std::string> files;
    auto take = [&](const fs::directory_entry& Aentry) {
        // Uses its own error code: one entry that cannot be examined is skipped, while an error in
        // the loops' code would end the listing.
        std::error_code e;
        if (Aentry.is_regular_file(e) && Amatch(Aentry.path()))
            files.push_back(Aentry.path().generic_string());
    };
    // Both loops advance with increment(error), which reports instead of throwing. An error stops
    // the walk, and the files found up to then are still returned.
    if (Arecursive) {
        for (auto it = fs::recursive_directory_iterator(folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            take(*it);
    } else {
        for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
             it.increment(error))
            take(*it);
    }
    // Directory iteration has no defined order, so sorting is what makes the result repeatable.
    std::sort(files.begin(), files.end());

    // An array of locations already in the slot is reused and added to; anything else is replaced
    // by a new array.
    auto array = AaimLocations ? valueOf<TMvxArrayObject>(*AaimLocations) : nullptr;
    if (!array || array->elementClass() != MVX_CLASS_TLocation) {
        replaceSlot(AaimLocations, mvx_ArrayObject_Create(MVX_CLASS_TLocation));
        if (!AaimLocations)
            return;
        // The slot now holds the new array, so the object is looked up again through it.
        array = valueOf<TMvxArrayObject>(*AaimLocations);
    }
    for (const std::string& file : files)
        array->add(newRef<TMvxLocation>(file));
}

bool patternMatches(const std::string& Apattern, const fs::path& Afile) {
    // An empty pattern accepts every file. Otherwise only the file name is compared, without
    // regard to case, so "*.TXT" also finds "sub/a.txt" in a recursive listing.
    return Apattern.empty() || fnmatch(Apattern.c_str(), Afile.filename().c_str(), FNM_CASEFOLD) == 0;
}

} // namespace

extern "C" {

int32_t mvx_Stream_Open(MvxRef Astream) {
    return onStream(Astream, 0, [](TMvxStream& As) { return As.open() ? 1 : 0; });
}
void mvx_Stream_Close(MvxRef Astream) {
    // The returned 0 is there only because onStream needs a result type.
    onStream(Astream, 0, [](TMvxStream& As) {
        As.close();
        return 0;
    });
}
int32_t mvx_Stream_IsOpen(MvxRef Astream) {
    return onStream(Astream, 0, [](TMvxStream& As) { return As.isOpen() ? 1 : 0; });
}
int32_t mvx_Stream_CanRead(MvxRef Astream) {
    return onStream(Astream, 0, [](TMvxStream& As) { return As.canRead() ? 1 : 0; });
}
int32_t mvx_Stream_CanWrite(MvxRef Astream) {
    return onStream(Astream, 0, [](TMvxStream& As) { return As.canWrite() ? 1 : 0; });
}
int32_t mvx_Stream_CanSeek(MvxRef Astream) {
    return onStream(Astream, 0, [](TMvxStream& As) { return As.canSeek() ? 1 : 0; });
}
// Aptr is a memory address passed as an integer; the caller must provide room for AnumBytes there.
int32_t mvx_Stream_Read(MvxRef Astream, int64_t Aptr, int32_t AnumBytes) {
    if (Aptr == 0)
        return 0;
    return onStream(Astream, 0,
                    [&](TMvxStream& As) { return As.read(reinterpret_cast<uint8_t*>(Aptr), AnumBytes); });
}
void mvx_Stream_Write(MvxRef Astream, int64_t Aptr, int32_t AnumBytes) {
    if (Aptr == 0)
        return;
    onStream(Astream, 0, [&](TMvxStream& As) {
        As.write(reinterpret_cast<const uint8_t*>(Aptr), AnumBytes);
        return 0;
    });
}
void mvx_Stream_Seek(MvxRef Astream, int64_t Aoffset, int32_t Aorigin) {
    onStream(Astream, 0, [&](TMvxStream& As) {
        As.seek(Aoffset, Aorigin);
        return 0;
    });
}
int64_t mvx_Stream_GetPosition(MvxRef Astream) {
    // The result type is taken from the default, so a plain 0 would cut positions above 2 GB down
    // to 32 bits.
    return onStream(Astream, int64_t{0}, [](TMvxStream& As) { return As.position(); });
}
int64_t mvx_Stream_GetSize(MvxRef Astream) {
    return onStream(Astream, int64_t{0}, [](TMvxStream& As) { return As.size(); });
}

// Returns a stream that is still closed; the caller opens it with mvx_Stream_Open. Only an empty
// path or a bad mode is refused here, so a missing file shows up at opening.
MvxRef mvx_LocationUtil_CreateStream(MvxRef AfileLocation, int32_t AaccessMode) {
    const std::string path = resolvedPathOf(AfileLocation);
    if (path.empty() || AaccessMode < ACCESS_READ || AaccessMode > ACCESS_READWRITE)
        return 0;
    return newRef<TMvxFileStream>(path, AaccessMode, false);
}
// Returns a stream that is already open, or 0 when opening fails, for instance for reading a file
// that does not exist.
MvxRef mvx_LocationUtil_TryOpenLocation(MvxRef Afilename, int32_t AaccessMode) {
    return openFile(Afilename, AaccessMode, false);
}
MvxRef mvx_LocationUtil_TryOpenLocationBuffered(MvxRef Afilename, int32_t AaccessMode) {
    return openFile(Afilename, AaccessMode, true);
}
MvxRef mvx_LocationUtil_CreateMemoryStream(void) {
    return newRef<TMvxMemoryStream>();
}
// The lock covers only this call. The address stays usable until a write grows the block or the
// stream's last reference goes, so the caller must prevent both while using it.
int64_t mvx_LocationUtil_TryGetRawMemoryPointer(int64_t* AaimRawStreamSize, MvxRef Astream) {
    auto stream = streamOf(Astream);
    auto* memory = dynamic_cast<TMvxMemoryStream*>(stream.get());
    // Set first, so the size is 0 for an unknown handle or a file stream as well.
    if (AaimRawStreamSize)
        *AaimRawStreamSize = 0;
    if (!memory)
        return 0;
    std::lock_guard guard(stream->lock);
    if (AaimRawStreamSize)
        *AaimRawStreamSize = memory->size();
    // For an empty stream the address may be null or not, so the size is what tells.
    return reinterpret_cast<int64_t>(memory->bytes().data());
}

int32_t mvx_LocationUtil_FileExists(MvxRef AfileLocation) {
    std::error_code error;
    const std::string path = resolvedPathOf(AfileLocation);
    // Folders do not count as files, and a path that cannot be queried counts as missing.
    return !path.empty() && fs::is_regular_file(path, error) ? 1 : 0;
}
int32_t mvx_LocationUtil_FileExistsText(MvxRef Afile16) {
    std::error_code error;
    // A plain text is no location object, so its assigns are resolved here directly.
    const std::string path = resolveAssigns(text16Utf8(Afile16));
    return !path.empty() && fs::is_regular_file(path, error) ? 1 : 0;
}
int32_t mvx_LocationUtil_DirectoryExists(MvxRef AdirectoryLocation) {
    std::error_code error;
    const std::string path = resolvedPathOf(AdirectoryLocation);
    return !path.empty() && fs::is_directory(path, error) ? 1 : 0;
}
int32_t mvx_LocationUtil_DirectoryExistsText(MvxRef Adirectory16) {
    std::error_code error;
    const std::string path = resolveAssigns(text16Utf8(Adirectory16));
    return !path.empty() && fs::is_directory(path, error) ? 1 : 0;
}
int32_t mvx_LocationUtil_FileDirectoryExists(MvxRef AfileLocation) {
    const std::string path = resolvedPathOf(AfileLocation);
    if (path.empty())
        return 0;
    // A bare name such as "a.txt" has no parent path and stands for the current folder; "b/a.txt"
    // asks for "b". The file itself need not exist.
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    return fs::is_directory(folder.empty() ? fs::path(".") : folder, error) ? 1 : 0;
}
int32_t mvx_LocationUtil_CopyFile(MvxRef AfileLocation, MvxRef AdestinationDirectory,
                                  int32_t AcreateDirectory) {
    const std::string file = resolvedPathOf(AfileLocation);
    const std::string folder = resolvedPathOf(AdestinationDirectory);
    std::error_code error;
    if (file.empty() || folder.empty() || !fs::is_regular_file(file, error))
        return 0;
    if (!fs::is_directory(folder, error)) {
        // Missing parents are created too, but only on the caller's request.
        if (!AcreateDirectory || !fs::create_directories(folder, error))
            return 0;
    }
    const fs::path target = fs::path(folder) / fs::path(file).filename();
    // Copying a file onto itself would fail, so a file already in the destination counts as
    // copied. If the target does not exist yet, the test is false and the copy goes ahead.
    if (fs::equivalent(file, target, error))
        return 1;
    // Replaces a file of the same name in the destination.
    return fs::copy_file(file, target, fs::copy_options::overwrite_existing, error) ? 1 : 0;
}
void mvx_LocationUtil_ListFiles(MvxRef* AaimLocations, MvxRef Adir, MvxRef Apattern16) {
    const std::string pattern = text16Utf8(Apattern16);
    listFiles(AaimLocations, Adir, false, [&](const fs::path& Af) { return patternMatches(pattern, Af); });
}
void mvx_LocationUtil_ListFilesFilter(MvxRef* AaimLocations, MvxRef Adir, int32_t Afilter) {
    listFiles(AaimLocations, Adir, false, [&](const fs::path& Af) { return matchesFilter(Af, Afilter); });
}
void mvx_LocationUtil_ListFilesRecursive(MvxRef* AaimLocations, MvxRef Adir, MvxRef Apattern16) {
    // Converted once, before the walk, rather than for each file.
    const std::string pattern = text16Utf8(Apattern16);
    listFiles(AaimLocations, Adir, true, [&](const fs::path& Af) { return patternMatches(pattern, Af); });
}
void mvx_LocationUtil_ListFilesRecursiveFilter(MvxRef* AaimLocations, MvxRef Adir, int32_t Afilter) {
    listFiles(AaimLocations, Adir, true, [&](const fs::path& Af) { return matchesFilter(Af, Afilter); });
}
// Creates only the last folder of the path; its parent has to exist.
int32_t mvx_LocationUtil_CreateDirectoryLeaf(MvxRef Alocation) {
    const std::string path = resolvedPathOf(Alocation);
    std::error_code error;
    if (path.empty())
        return 0;
    fs::create_directory(path, error);
    // create_directory returns false for a folder that already exists, so the final state decides
    // and an existing folder counts as success.
    return fs::is_directory(path, error) ? 1 : 0;
}
int32_t mvx_LocationUtil_CreateDirectoryRecursively(MvxRef Alocation) {
    const std::string path = resolvedPathOf(Alocation);
    std::error_code error;
    if (path.empty())
        return 0;
    fs::create_directories(path, error);
    // As with the single folder, the outcome is judged by whether the folder is there afterwards.
    return fs::is_directory(path, error) ? 1 : 0;
}
void mvx_LocationUtil_ClearFiles(MvxRef Afolder) {
    const std::string folder = resolvedPathOf(Afolder);
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return;
    // Collected first and removed afterwards, because it is unspecified whether a running
    // directory iterator notices deletions.
    std::vector<fs::path> files;
    // Takes regular files and symbolic links and leaves subfolders alone. Removing a link deletes
    // the link itself, not what it points to.
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        if (std::error_code e; it->is_regular_file(e) || it->is_symlink(e))
            files.push_back(it->path());
    // A file that cannot be removed does not keep the others from going.
    for (const fs::path& file : files)
        fs::remove(file, error);
}
void mvx_LocationUtil_DeleteFile(MvxRef Afile) {
    const std::string path = resolvedPathOf(Afile);
    std::error_code error;
    // fs::remove would also delete an empty folder, so folders are ruled out first.
    if (!path.empty() && !fs::is_directory(path, error))
        fs::remove(path, error);
}

} // extern "C"
