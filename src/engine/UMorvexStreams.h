/*
 * Wraps the engine's streams and file functions for C++ callers. Streams come from TLocationUtil
 * and are owned through unique_ptr; their methods pass the held reference to the engine.
 * CreateStream and CreateMemoryStream give streams that must be opened before use, while the
 * TryOpen functions give one that is open already, or null.
 */
#pragma once

// Engine byte streams and the engine's file operations on locations.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/UMorvexFrame.h"
#include "engine/binding/properties.h"
#include "engine/binding/values.h"

namespace vx {

// The values are cast to int32_t and passed to the engine as they are, so they must keep the
// engine's numbering. NUM is the count of modes, not a mode.
enum TStreamAccessMode : uint32_t {
    TStreamAccessMode_Read = 0,
    TStreamAccessMode_Write = 1,
    TStreamAccessMode_Append = 2,
    TStreamAccessMode_ReadWrite = 3,
    TStreamAccessMode_NUM = 4
};

// Passed to the engine as plain numbers too, so the order must not change.
enum TStreamSeekOrigin : uint32_t {
    TStreamSeekOrigin_Begin = 0,
    TStreamSeekOrigin_Current = 1,
    TStreamSeekOrigin_End = 2,
    TStreamSeekOrigin_NUM = 3
};

// One engine byte stream: a file on a location or a memory block.
class TStream : public TMorvexObject<TStream> {
public:
    TStream(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {}
    // Opening a closed memory stream again keeps its bytes and starts reading at the beginning.
    bool Open() { return asBool(mvx_Stream_Open(m_classID)); }
    void Close() { mvx_Stream_Close(m_classID); }
    bool IsOpen() const { return asBool(mvx_Stream_IsOpen(m_classID)); }
    bool CanRead() const { return asBool(mvx_Stream_CanRead(m_classID)); }
    bool CanWrite() const { return asBool(mvx_Stream_CanWrite(m_classID)); }
    bool CanSeek() const { return asBool(mvx_Stream_CanSeek(m_classID)); }
    // Aptr is the address of a buffer with room for AnumBytes. The result is the number of bytes
    // read, which is smaller near the end: 16 asked at position 7 of 10 gives 3.
    int32_t Read(int64_t Aptr, int32_t AnumBytes) { return mvx_Stream_Read(m_classID, Aptr, AnumBytes); }
    // Reports no result. Use CanWrite beforehand, because writing to a stream opened for reading
    // leaves the file as it was.
    void Write(int64_t Aptr, int32_t AnumBytes) { mvx_Stream_Write(m_classID, Aptr, AnumBytes); }
    // The offset counts from Aorigin, so it is negative to step back from the end. A target before
    // the start is refused and the position stays.
    void Seek(int64_t Aoffset, TStreamSeekOrigin Aorigin) {
        mvx_Stream_Seek(m_classID, Aoffset, static_cast<int32_t>(Aorigin));
    }
    int64_t GetPosition() const { return mvx_Stream_GetPosition(m_classID); }
    int64_t GetSize() const { return mvx_Stream_GetSize(m_classID); }
};

class TLocationUtil {
public:
    TLocationUtil() = delete;
    static std::unique_ptr<TStream> CreateStream(const TLocation* AfileLocation,
                                                 TStreamAccessMode AaccessMode);
    static std::unique_ptr<TStream> TryOpenLocation(const TLocation* Afilename,
                                                    TStreamAccessMode AaccessMode);
    static std::unique_ptr<TStream> TryOpenLocationBuffered(const TLocation* Afilename,
                                                            TStreamAccessMode AaccessMode);
    static std::unique_ptr<TStream> CreateMemoryStream();
    // The address stays owned by the stream and must not be freed by the caller. It is 0 for a
    // file stream or null.
    static int64_t TryGetRawMemoryPointer(int64_t& aimRawStreamSize, const TStream* Astream);
    static bool FileExists(const TLocation* AfileLocation);
    static bool FileExists(const std::string& Afile);
    static bool DirectoryExists(const TLocation* AdirectoryLocation);
    static bool DirectoryExists(const std::string& Adirectory);
    static bool FileDirectoryExists(const TLocation* AfileLocation);
    // The destination is a folder, and the copy keeps the file's name. Without AcreateDirectory a
    // missing folder makes the copy fail.
    static bool CopyFile(const TLocation* AfileLocation, const TLocation* AdestinationDirectory,
                         bool AcreateDirectory);
    static void ListFiles(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                          const std::string& Apattern);
    static void ListFiles(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                          TFileExtensionFilter Afilter);
    static void ListFilesRecursive(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                                   const std::string& Apattern);
    static void ListFilesRecursive(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                                   TFileExtensionFilter Afilter);
    // Needs an existing parent folder; a folder that is already there counts as success.
    static bool CreateDirectoryLeaf(const TLocation* Alocation);
    static bool CreateDirectoryRecursively(const TLocation* Alocation);
    // Removes files but keeps the subfolders.
    static void ClearFiles(const TLocation* Afolder);
    static void DeleteFile(const TLocation* Afile);
};

} // namespace vx
