/*
 * Carries values between the program's types and the engine's mvx_ functions. Arguments are
 * converted by a local TValueArgs, which lives until the engine call has returned. Results come
 * back through takeGuid, takeText8, takeText16, adoptRef or a TOutText16 slot. Instance methods
 * pass on the handle m_classID, while static ones work on their arguments alone. Loading the
 * program also registers the GUID decoder below, before any function here is called for it.
 */
#include "engine/UMorvexValues.h"

#include "core/UStrUtils.h"

namespace vx {

namespace {

// The engine reads the 22-character GUID texts of the program's own GUID reader.
bool decodeBase64Guid(std::string_view Atext, TGUID& Aguid) {
    Aguid = TMorvexGuid::FromBase64UString(std::string(Atext));
    // The nil GUID doubles as the failure sign, so a text that validly encodes the nil GUID is
    // reported as not decoded too.
    return !(Aguid == GUID_NULL);
}

// The comma expression calls the setter and then yields true, so initialising this constant is
// what registers the decoder. Dropping the constant as unused would drop the registration. The
// engine's conversion itself runs when a text is decoded, not here.
const bool g_base64DecoderSet = (setBase64GuidDecoder(&decodeBase64Guid), true);

} // namespace

TMorvexGuid::TMorvexGuid() : TMorvexGuid(GUID_NULL) {}

// The base starts with handle 0 because the GUID must first be converted by a local TValueArgs,
// which cannot exist before the constructor body. The real handle replaces the 0 afterwards.
TMorvexGuid::TMorvexGuid(const TGUID& Arhs) : TMorvexWrapper(0) {
    TValueArgs a;
    m_classID = mvx_GuidObject_Create(a.guid(Arhs));
}

void TMorvexGuid::CopyToData(int64_t AaimDataGuid, const TGUID& Aguid) {
    TValueArgs a;
    mvx_Guid_CopyToData(AaimDataGuid, a.guid(Aguid));
}

TGUID TMorvexGuid::CreateFromData(int64_t AdataGuid) {
    return takeGuid(mvx_Guid_CreateFromData(AdataGuid));
}

TGUID TMorvexGuid::FromUString(const std::string& Astr) {
    TValueArgs a;
    return takeGuid(mvx_Guid_FromUString(a.text16(Astr)));
}

TGUID TMorvexGuid::CreateNew() {
    return takeGuid(mvx_Guid_CreateNew());
}

TGUID TMorvexGuid::FromBase64String(std::string_view Astr) {
    TValueArgs a;
    return takeGuid(mvx_Guid_FromBase64String(a.text8(Astr)));
}

TGUID TMorvexGuid::FromBase64UString(const std::string& Astr) {
    TValueArgs a;
    return takeGuid(mvx_Guid_FromBase64UString(a.text16(Astr)));
}

int32_t TMorvexGuid::Compare(const TGUID& Alhs, const TGUID& Arhs) {
    TValueArgs a;
    // Converted in a statement of its own because C++ leaves open in which order the arguments of
    // one call are evaluated. Both values come from the same TValueArgs, and this keeps left
    // before right.
    const int64_t lhs = a.guid(Alhs);
    return mvx_Guid_Compare(lhs, a.guid(Arhs));
}

TGUID TMorvexGuid::Empty() {
    return takeGuid(mvx_Guid_Empty());
}

std::string TMorvexGuid::AsString() const {
    return takeText8(mvx_GuidObject_AsString(m_classID));
}

std::string TMorvexGuid::AsBraceString() const {
    return takeText8(mvx_GuidObject_AsBraceString(m_classID));
}

std::string TMorvexGuid::AsBase64String() const {
    return takeText8(mvx_GuidObject_AsBase64String(m_classID));
}

std::string TMorvexGuid::AsUString() const {
    return takeText16(mvx_GuidObject_AsUString(m_classID));
}

std::string TMorvexGuid::AsBase64UString() const {
    return takeText16(mvx_GuidObject_AsBase64UString(m_classID));
}

// As with the GUID constructor, the handle stays 0 until the text has been converted and the
// engine has made the object.
TLocation::TLocation(const std::string& Alocation) : TMorvexWrapper(0) {
    TValueArgs a;
    m_classID = mvx_Location_CreateFromString(a.text16(Alocation));
}

TLocation::TLocation(const TLocation* Adirectory, const std::string& ArelativePath) : TMorvexWrapper(0) {
    TValueArgs a;
    m_classID = mvx_Location_CreateRelative(refOf(Adirectory), a.text16(ArelativePath));
}

void TLocation::ChangeFileExtension(const std::string& AnewExt) {
    TValueArgs a;
    mvx_Location_ChangeFileExtension(m_classID, a.text16(AnewExt));
}

void TLocation::SetLocationString(const std::string& AnewLocationString) {
    TValueArgs a;
    mvx_Location_SetLocationString(m_classID, a.text16(AnewLocationString));
}

std::unique_ptr<TLocation> TLocation::GetRelativePathFromFolderToFolder(const TLocation* AsourceFolderPath,
                                                                        const TLocation* AtargetFolderPath) {
    return adoptRef<TLocation>(
        mvx_Location_GetRelativePathFromFolderToFolder(refOf(AsourceFolderPath), refOf(AtargetFolderPath)));
}

std::unique_ptr<TLocation> TLocation::GetRelativePathOfFileToFolder(const TLocation* Afilepath,
                                                                    const TLocation* AfolderPath) {
    return adoptRef<TLocation>(
        mvx_Location_GetRelativePathOfFileToFolder(refOf(Afilepath), refOf(AfolderPath)));
}

std::string TAssignRegistry::ResolveAssignsInString(const std::string& AlocationString) {
    TValueArgs a;
    return takeText16(mvx_AssignRegistry_ResolveAssignsInString(a.text16(AlocationString)));
}

// Gives back both a flag and a text. The output is cleared before the input is read, so the two
// parameters must be different strings.
bool TAssignRegistry::TryApplyAssign(std::string& aimLocation, const std::string& AlocationString) {
    aimLocation.clear();
    TValueArgs a;
    TOutText16 location;
    const bool applied =
        asBool(mvx_AssignRegistry_TryApplyAssign(location.slot(), a.text16(AlocationString)));
    // Taken after the engine call, which fills the slot, and without regard to the flag: the
    // caller has to test the return value and not whether the text is empty.
    aimLocation = location.take();
    return applied;
}

bool TAssignRegistry::HasSystemAssign(const std::string& Aname) {
    TValueArgs a;
    return asBool(mvx_AssignRegistry_HasSystemAssign(a.text16(Aname)));
}

int32_t TAssignRegistry::GetNumSystemAssings() {
    return mvx_AssignRegistry_GetNumSystemAssigns();
}

// Name and path travel through two separate slots and are taken once the engine call has filled
// them. The index goes to the engine unchecked, and both outputs lose their former contents in any
// case.
void TAssignRegistry::GetSystemAssignNameAt(std::string& aimName, std::string& aimPath, int32_t Aindex) {
    aimName.clear();
    aimPath.clear();
    TOutText16 name;
    TOutText16 path;
    mvx_AssignRegistry_GetSystemAssignAt(name.slot(), path.slot(), Aindex);
    aimName = name.take();
    aimPath = path.take();
}

void TAssignRegistry::SetSystemAssign(const std::string& Aname, const std::string& Apath) {
    TValueArgs a;
    // The name is converted ahead of the call so that it comes before the path in a fixed order.
    const int64_t name = a.text16(Aname);
    mvx_AssignRegistry_SetSystemAssign(name, a.text16(Apath));
}

void TAssignRegistry::RemoveSystemAssign(const std::string& Aname) {
    TValueArgs a;
    mvx_AssignRegistry_RemoveSystemAssign(a.text16(Aname));
}

int32_t TAssignRegistry::GetNumUserAssigns() {
    return mvx_AssignRegistry_GetNumUserAssigns();
}

// Works like the system variant but reads the user assigns, so the index belongs with
// GetNumUserAssigns and not with the system count.
void TAssignRegistry::GetUserAssignAt(std::string& aimName, std::string& aimPath, int32_t Aindex) {
    aimName.clear();
    aimPath.clear();
    TOutText16 name;
    TOutText16 path;
    mvx_AssignRegistry_GetUserAssignAt(name.slot(), path.slot(), Aindex);
    aimName = name.take();
    aimPath = path.take();
}

void TAssignRegistry::SetUserAssign(const std::string& Aname, const std::string& Apath) {
    TValueArgs a;
    const int64_t name = a.text16(Aname);
    mvx_AssignRegistry_SetUserAssign(name, a.text16(Apath));
}

void TAssignRegistry::RemoveUserAssign(const std::string& Aname) {
    TValueArgs a;
    mvx_AssignRegistry_RemoveUserAssign(a.text16(Aname));
}

void TAssignRegistry::ClearUserAssigns() {
    mvx_AssignRegistry_ClearUserAssigns();
}

void TPointD3Array::Add(const TFloat3d& AnewItem) {
    TValueArgs a;
    mvx_PointD3Array_Add(m_classID, a.point3(AnewItem));
}

void TPointD3Array::TransformAsPoints(const TMatrix& AtForm) {
    TValueArgs a;
    mvx_PointD3Array_TransformAsPoints(m_classID, a.matrix(AtForm));
}

} // namespace vx
