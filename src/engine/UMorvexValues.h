/*
 * Wraps engine objects and engine functions in small classes. The object classes hold an engine
 * handle in their base and pass it along with each call; no value is cached on this side, so a
 * getter asks the engine anew. Constructors taking a TMorvexAdopt key accept a handle that already
 * exists, while the others have the engine create an object. TAssignRegistry has no handle and
 * consists of static functions. Bodies that need argument conversion are in the source file, plain
 * forwards are inline here.
 */
#pragma once

// Value classes of the binding: colours, GUID conversions, locations and path assigns,
// point lists.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/UMorvexArrays.h"
#include "engine/UMorvexFrame.h"

namespace vx {

// An RGBA colour with channels from 0 to 1.
class TColor4 : public TMorvexWrapper {
public:
    // Opaque black.
    TColor4() : TMorvexWrapper(mvx_Color4_Create()) {}
    // The channels reach the engine as given; no clamping to the range 0 to 1 happens here.
    TColor4(double Ared, double Agreen, double Ablue, double Aalpha)
        : TMorvexWrapper(mvx_Color4_CreateRGBA(Ared, Agreen, Ablue, Aalpha)) {}
    TColor4(TMorvexAdopt Akey, int64_t AclassID) : TMorvexWrapper(Akey, AclassID) {}

    // Replaces all four channels at once. To change one alone, read the other three first and pass
    // them back in.
    void Sett(double Ared, double Agreen, double Ablue, double Aalpha) {
        mvx_Color4_Set(m_classID, Ared, Agreen, Ablue, Aalpha);
    }
    double GetRed() const { return mvx_Color4_GetRed(m_classID); }
    double GetGreen() const { return mvx_Color4_GetGreen(m_classID); }
    double GetBlue() const { return mvx_Color4_GetBlue(m_classID); }
    double GetAlpha() const { return mvx_Color4_GetAlpha(m_classID); }
    // The byte getters let the engine convert the channel, so callers need no scaling or rounding
    // of their own.
    uint8_t GetRedByte() const { return mvx_Color4_GetRedByte(m_classID); }
    uint8_t GetGreenByte() const { return mvx_Color4_GetGreenByte(m_classID); }
    uint8_t GetBlueByte() const { return mvx_Color4_GetBlueByte(m_classID); }
    uint8_t GetAlphaByte() const { return mvx_Color4_GetAlphaByte(m_classID); }
    // The address of the engine's four channel doubles, for reading and for writing.
    int64_t Morvex_GetData() const { return mvx_Color4_GetData(m_classID); }
    // Returns the same address as Morvex_GetData. The difference is that it is not const, so a
    // const colour does not offer its channels for writing this way.
    int64_t Morvex_SetData() { return mvx_Color4_GetData(m_classID); }
};

// An engine GUID object and the engine's GUID conversions.
class TMorvexGuid : public TMorvexWrapper {
public:
    // The nil GUID.
    TMorvexGuid();
    // Explicit, so that a plain TGUID is not turned into an engine object by accident where a
    // TMorvexGuid is expected.
    explicit TMorvexGuid(const TGUID& Arhs);
    TMorvexGuid(TMorvexAdopt Akey, int64_t AclassID) : TMorvexWrapper(Akey, AclassID) {}

    static void CopyToData(int64_t AaimDataGuid, const TGUID& Aguid);
    static TGUID CreateFromData(int64_t AdataGuid);
    // The static conversions take and return plain TGUID values and need no TMorvexGuid object.
    static TGUID FromUString(const std::string& Astr);
    static TGUID CreateNew();
    // Hands its text to the engine as 8-bit characters; the UString variant below does the same
    // job with 16-bit text.
    static TGUID FromBase64String(std::string_view Astr);
    static TGUID FromBase64UString(const std::string& Astr);
    static int32_t Compare(const TGUID& Alhs, const TGUID& Arhs);
    static TGUID Empty();

    // The three text forms without a U are read from the engine as 8-bit text, the two with it as
    // 16-bit text. All of them arrive as std::string.
    std::string AsString() const;
    std::string AsBraceString() const;
    std::string AsBase64String() const;
    std::string AsUString() const;
    std::string AsBase64UString() const;
};

// A file or folder as the engine addresses it.
class TLocation : public TMorvexWrapper {
public:
    TLocation() : TMorvexWrapper(mvx_Location_Create()) {}
    explicit TLocation(const std::string& Alocation);
    // The pointer goes to the engine without conversion and without a length, so the text must be
    // zero-terminated and stay valid during the call.
    explicit TLocation(const char16_t* Aptr) : TMorvexWrapper(mvx_Location_CreateFromChars(Aptr)) {}
    TLocation(const TLocation* Adirectory, const std::string& ArelativePath);
    TLocation(TMorvexAdopt Akey, int64_t AclassID) : TMorvexWrapper(Akey, AclassID) {}

    // Both setters change the engine object behind this wrapper and return nothing. Whoever shares
    // the wrapper sees the change, so build a new location where the old one is still needed.
    void ChangeFileExtension(const std::string& AnewExt);
    void SetLocationString(const std::string& AnewLocationString);
    // The path parts are fetched on each call, so a text obtained before SetLocationString or
    // ChangeFileExtension does not follow the change and has to be asked for again.
    std::string GetResolved() const { return takeText16(mvx_Location_GetResolved(m_classID)); }
    std::string GetFullPathWithoutFilename() const {
        return takeText16(mvx_Location_GetFullPathWithoutFilename(m_classID));
    }
    std::string GetFileName() const { return takeText16(mvx_Location_GetFileName(m_classID)); }
    std::string GetFileNameOnly() const { return takeText16(mvx_Location_GetFileNameOnly(m_classID)); }
    std::string GetDirectoryName() const { return takeText16(mvx_Location_GetDirectoryName(m_classID)); }
    std::string Serialize() const { return takeText16(mvx_Location_Serialize(m_classID)); }
    // The caller owns the returned wrapper, which is separate from this one.
    std::unique_ptr<TLocation> GetDirectory() const {
        return adoptRef<TLocation>(mvx_Location_GetDirectory(m_classID));
    }
    static std::unique_ptr<TLocation> GetRelativePathFromFolderToFolder(const TLocation* AsourceFolderPath,
                                                                        const TLocation* AtargetFolderPath);
    static std::unique_ptr<TLocation> GetRelativePathOfFileToFolder(const TLocation* Afilepath,
                                                                    const TLocation* AfolderPath);
    bool GetIsResolveable() const { return asBool(mvx_Location_GetIsResolveable(m_classID)); }
    bool GetIsEmpty() const { return asBool(mvx_Location_GetIsEmpty(m_classID)); }
    bool GetDoesRepresentFile() const { return asBool(mvx_Location_GetDoesRepresentFile(m_classID)); }
};

using TArray_Location = TArray_Object<TLocation, MVX_CLASS_LOCATION>;

// Named path assigns that location texts may start with ("NAME:rest").
class TAssignRegistry {
public:
    // Deleted because the class has no state of its own: the assigns live in the engine and are
    // shared by all callers.
    TAssignRegistry() = delete;
    static std::string ResolveAssignsInString(const std::string& AlocationString);
    // The return value tells whether an assign was applied. aimLocation is overwritten either way.
    static bool TryApplyAssign(std::string& aimLocation, const std::string& AlocationString);
    static bool HasSystemAssign(const std::string& Aname);
    static int32_t GetNumSystemAssings();
    static void GetSystemAssignNameAt(std::string& aimName, std::string& aimPath, int32_t Aindex);
    static void SetSystemAssign(const std::string& Aname, const std::string& Apath);
    static void RemoveSystemAssign(const std::string& Aname);
    static int32_t GetNumUserAssigns();
    static void GetUserAssignAt(std::string& aimName, std::string& aimPath, int32_t Aindex);
    static void SetUserAssign(const std::string& Aname, const std::string& Apath);
    static void RemoveUserAssign(const std::string& Aname);
    static void ClearUserAssigns();
};

// A list of 3-D points.
class TPointD3Array : public TMorvexArray {
public:
    TPointD3Array() : TMorvexArray(mvx_PointD3Array_Create()) {}
    TPointD3Array(TMorvexAdopt Akey, int64_t AclassID) : TMorvexArray(Akey, AclassID) {}
    // The point is returned by value, so changing it does not alter the array. The index is passed
    // on unchecked.
    TFloat3d GetAt(int32_t Aindex) const { return takePoint3(mvx_PointD3Array_GetAt(m_classID, Aindex)); }
    void Reserve(int32_t AnumElements) { mvx_PointD3Array_Reserve(m_classID, AnumElements); }
    void Add(const TFloat3d& AnewItem);
    void TransformAsPoints(const TMatrix& AtForm);
};

} // namespace vx
