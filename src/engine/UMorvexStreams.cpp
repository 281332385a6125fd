/*
 * Forwards stream creation and file operations to the engine's C functions. Locations are passed
 * as references through refOf and texts through TValueArgs; returned references are adopted into
 * unique_ptr, so the caller owns them, and flags become bool. The list operations share one helper
 * that lets the engine fill or replace an array. While the unit initialises it also registers a
 * lookup with core, which is how core's memory streams find the bytes of an engine stream.
 */
#include "engine/UMorvexStreams.h"

#include "core/UDataStream.h"

namespace vx {

namespace {

// Core's memory streams read the engine's memory streams in place. Every engine stream comes
// from this unit, so the lookup is registered wherever such a stream can exist.
const uint8_t* rawMemoryOf(const TStream& Astream, int64_t& Asize) {
    // The engine gives the address as an integer and writes the byte count into Asize. Core gets
    // the pointer only; the memory still belongs to the engine's stream.
    return reinterpret_cast<const uint8_t*>(TLocationUtil::TryGetRawMemoryPointer(Asize, &Astream));
}

// The comma expression makes the registration part of initialising this constant, so it happens
// without anyone calling it; the true only gives the constant its value. Removing the constant as
// unused would remove the registration.
const bool g_rawMemoryLookupSet = (setRawMemoryLookup(&rawMemoryOf), true);

} // namespace

std::unique_ptr<TStream> TLocationUtil::CreateStream(const TLocation* AfileLocation,
                                                     TStreamAccessMode AaccessMode) {
    return adoptRef<TStream>(
        mvx_LocationUtil_CreateStream(refOf(AfileLocation), static_cast<int32_t>(AaccessMode)));
}

std::unique_ptr<TStream> TLocationUtil::TryOpenLocation(const TLocation* Afilename,
                                                        TStreamAccessMode AaccessMode) {
    return adoptRef<TStream>(
        mvx_LocationUtil_TryOpenLocation(refOf(Afilename), static_cast<int32_t>(AaccessMode)));
}

std::unique_ptr<TStream> TLocationUtil::TryOpenLocationBuffered(const TLocation* Afilename,
                                                                TStreamAccessMode AaccessMode) {
    return adoptRef<TStream>(
        mvx_LocationUtil_TryOpenLocationBuffered(refOf(Afilename), static_cast<int32_t>(AaccessMode)));
}

std::unique_ptr<TStream> TLocationUtil::CreateMemoryStream() {
    return adoptRef<TStream>(mvx_LocationUtil_CreateMemoryStream());
}

int64_t TLocationUtil::TryGetRawMemoryPointer(int64_t& aimRawStreamSize, const TStream* Astream) {
    // The size comes back through the reference, the address as the result. A stream without raw
    // memory gives address 0.
    return mvx_LocationUtil_TryGetRawMemoryPointer(&aimRawStreamSize, refOf(Astream));
}

bool TLocationUtil::FileExists(const TLocation* AfileLocation) {
    return asBool(mvx_LocationUtil_FileExists(refOf(AfileLocation)));
}

bool TLocationUtil::FileExists(const std::string& Afile) {
    TValueArgs a;
    return asBool(mvx_LocationUtil_FileExistsText(a.text16(Afile)));
}

bool TLocationUtil::DirectoryExists(const TLocation* AdirectoryLocation) {
    return asBool(mvx_LocationUtil_DirectoryExists(refOf(AdirectoryLocation)));
}

bool TLocationUtil::DirectoryExists(const std::string& Adirectory) {
    // The converted text is held in a local that stays in scope until the engine call has
    // returned.
    TValueArgs a;
    return asBool(mvx_LocationUtil_DirectoryExistsText(a.text16(Adirectory)));
}

bool TLocationUtil::FileDirectoryExists(const TLocation* AfileLocation) {
    return asBool(mvx_LocationUtil_FileDirectoryExists(refOf(AfileLocation)));
}

bool TLocationUtil::CopyFile(const TLocation* AfileLocation, const TLocation* AdestinationDirectory,
                             bool AcreateDirectory) {
    return asBool(
        mvx_LocationUtil_CopyFile(refOf(AfileLocation), refOf(AdestinationDirectory), AcreateDirectory));
}

namespace {

// The list operations start from an empty location array that the engine fills or replaces.
template <class List>
void listInto(std::unique_ptr<TArray_Location>& aimLocations, List&& Alist) {
    TOutObject<TArray_Location> out(mvx_ArrayObject_Create(MVX_CLASS_TLocation));
    Alist(out.slot());
    aimLocations = out.take();
}

} // namespace

void TLocationUtil::ListFiles(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                              const std::string& Apattern) {
    TValueArgs a;
    // Converted outside the lambda, so that the text's holder is still in scope while listInto
    // runs the engine call.
    const int64_t pattern = a.text16(Apattern);
    listInto(aimLocations, [&](int64_t* Aslot) { mvx_LocationUtil_ListFiles(Aslot, refOf(Adir), pattern); });
}

void TLocationUtil::ListFiles(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                              TFileExtensionFilter Afilter) {
    // The lambda may capture by reference because listInto calls it before returning and does not
    // store it.
    listInto(aimLocations, [&](int64_t* Aslot) {
        mvx_LocationUtil_ListFilesFilter(Aslot, refOf(Adir), static_cast<int32_t>(Afilter));
    });
}

void TLocationUtil::ListFilesRecursive(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                                       const std::string& Apattern) {
    TValueArgs a;
    // Same order as in ListFiles: the text is converted first, then used inside the lambda.
    const int64_t pattern = a.text16(Apattern);
    listInto(aimLocations,
             [&](int64_t* Aslot) { mvx_LocationUtil_ListFilesRecursive(Aslot, refOf(Adir), pattern); });
}

void TLocationUtil::ListFilesRecursive(std::unique_ptr<TArray_Location>& aimLocations, const TLocation* Adir,
                                       TFileExtensionFilter Afilter) {
    listInto(aimLocations, [&](int64_t* Aslot) {
        mvx_LocationUtil_ListFilesRecursiveFilter(Aslot, refOf(Adir), static_cast<int32_t>(Afilter));
    });
}

bool TLocationUtil::CreateDirectoryLeaf(const TLocation* Alocation) {
    return asBool(mvx_LocationUtil_CreateDirectoryLeaf(refOf(Alocation)));
}

bool TLocationUtil::CreateDirectoryRecursively(const TLocation* Alocation) {
    return asBool(mvx_LocationUtil_CreateDirectoryRecursively(refOf(Alocation)));
}

void TLocationUtil::ClearFiles(const TLocation* Afolder) {
    mvx_LocationUtil_ClearFiles(refOf(Afolder));
}

void TLocationUtil::DeleteFile(const TLocation* Afile) {
    mvx_LocationUtil_DeleteFile(refOf(Afile));
}

} // namespace vx
