#pragma once

// Services that replace the generic answer of single catalogue methods; the generated
// dispatch calls them by the names the catalogue gives.

#include <cstdint>
#include <memory>

#include "morvex/generic/GenericObject.h"
#include "morvex/polygons/PolygonServices.h"

namespace vx::morvex {

// The object a service class needs for AclassTag, null when the generic object serves.
std::shared_ptr<TMvxGenericObject> makeServiceObject(int32_t AclassTag);

// Object ids: a class and an instance GUID; the empty id has neither.
int64_t objectIdType(int64_t Aid);
int64_t objectIdInstance(int64_t Aid);
int32_t objectIdCompare(int64_t Alhs, int64_t Arhs);
int32_t objectIdIsEqual(int64_t Alhs, int64_t Arhs);
int64_t objectIdEmpty();
int32_t objectIdIsEmpty(int64_t Aid);

// Object trees of projects and tree facets.
int64_t treeOf(int64_t Aowner);
int32_t treeCanDrop(int64_t Aowner, int64_t AparentID, int64_t AchildID);
void treeDrop(int64_t Aowner, int64_t AparentID, int64_t AchildID);
void treeDropBefore(int64_t Aowner, int64_t AchildID, int64_t AchildBeforeID);

// Objects held by a project or container: the objects whose ids its tree holds.
int64_t holderFindByGuid(int64_t Aself, int64_t AinstanceID);
int64_t holderFindById(int64_t Aself, int64_t Aid);
void holderAllObjects(int64_t Aself, int64_t* AaimObjects);
void holderAllIdsByComponent(int64_t Aself, int64_t* AaimObjectIDs, int32_t AcomponentType);

// Derived objects: current after a successful update, until invalidated.
int32_t updatableIsUpToDate(int64_t Aself);
int32_t updatableTryUpdate(int64_t Aself);
void updatableInvalidate(int64_t Aself);

// Message protocols: they collect the log's messages between start and end.
std::shared_ptr<TMvxGenericObject> makeProtocol();
void protocolStart(int64_t Aself);
void protocolEnd(int64_t Aself);
int32_t protocolHasMessages(int64_t Aself);
int64_t protocolSummarize(int64_t Aself);
void protocolWriteToLog(int64_t Aself);
// Writes the summary to the file at Afile: true overwrites, false appends.
int32_t protocolSaveText(int64_t Aself, int64_t Afile, int32_t AoverwriteOrAppend);
void protocolReset(int64_t Aself);

// Colours: RGBA channels from 0 to 1; a new colour is opaque black. Bytes are the channels
// clamped to 0..1 times 255, rounded. The data address points at the four doubles.
int64_t color4Create();
int64_t color4CreateRGBA(double Ared, double Agreen, double Ablue, double Aalpha);
void color4Set(int64_t Acolor, double Ared, double Agreen, double Ablue, double Aalpha);
double color4GetRed(int64_t Acolor);
double color4GetGreen(int64_t Acolor);
double color4GetBlue(int64_t Acolor);
double color4GetAlpha(int64_t Acolor);
uint8_t color4GetRedByte(int64_t Acolor);
uint8_t color4GetGreenByte(int64_t Acolor);
uint8_t color4GetBlueByte(int64_t Acolor);
uint8_t color4GetAlphaByte(int64_t Acolor);
int64_t color4Data(int64_t Acolor);

// GUID objects and GUID conversions. Texts: plain and braced upper-case hexadecimal forms,
// and the 22-character form (IFC's compressed GUID). Unreadable texts give the nil GUID.
int64_t guidObjectEmpty();
int64_t guidObjectCreate(int64_t Aguid);
int64_t guidObjectAsString(int64_t Aobject);       // 8-bit text
int64_t guidObjectAsBraceString(int64_t Aobject);  // 8-bit text
int64_t guidObjectAsBase64String(int64_t Aobject); // 8-bit text
int64_t guidObjectAsUString(int64_t Aobject);
int64_t guidObjectAsBase64UString(int64_t Aobject);
void guidCopyToData(int64_t AaimData, int64_t Aguid);
int64_t guidCreateFromData(int64_t Adata);
int64_t guidFromUString(int64_t Atext16);
int64_t guidCreateNew();
int64_t guidFromBase64String(int64_t Atext8);
int64_t guidFromBase64UString(int64_t Atext16);
// -1, 0 or 1 in the order of the GUIDs' texts.
int32_t guidCompare(int64_t Alhs, int64_t Arhs);

// Locations: a path text, "/" as separator, that may start with a path assign "NAME:".
// Path texts come back with the assign resolved; Serialize gives the stored text, or the
// path rewritten with an assign when one covers it.
int64_t locationCreate();
int64_t locationCreateFromString(int64_t Atext16);
int64_t locationCreateFromChars(const char16_t* Achars);
int64_t locationCreateRelative(int64_t Adirectory, int64_t ArelativePath16);
void locationChangeFileExtension(int64_t Alocation, int64_t AnewExt16);
void locationSetLocationString(int64_t Alocation, int64_t AnewText16);
int64_t locationGetResolved(int64_t Alocation);
int64_t locationGetFullPathWithoutFilename(int64_t Alocation); // ends with "/"
int64_t locationGetFileName(int64_t Alocation);
int64_t locationGetFileNameOnly(int64_t Alocation);
int64_t locationGetDirectoryName(int64_t Alocation); // the folder path without the last "/"
int64_t locationSerialize(int64_t Alocation);
int64_t locationGetDirectory(int64_t Alocation);
int64_t locationRelativeFolderToFolder(int64_t Asource, int64_t Atarget);
int64_t locationRelativeFileToFolder(int64_t Afile, int64_t Afolder);
int32_t locationIsResolveable(int64_t Alocation);
int32_t locationIsEmpty(int64_t Alocation);
int32_t locationRepresentsFile(int64_t Alocation);

// Path assigns (names compare without regard to case; a user assign wins).
int64_t assignsResolve(int64_t Atext16);
int32_t assignsTryApply(int64_t* AaimLocation16, int64_t Atext16);
int32_t assignsHasSystem(int64_t Aname16);
int32_t assignsNumSystem();
void assignsSystemAt(int64_t* AaimName16, int64_t* AaimPath16, int32_t Aindex);
void assignsSetSystem(int64_t Aname16, int64_t Apath16);
void assignsRemoveSystem(int64_t Aname16);
int32_t assignsNumUser();
void assignsUserAt(int64_t* AaimName16, int64_t* AaimPath16, int32_t Aindex);
void assignsSetUser(int64_t Aname16, int64_t Apath16);
void assignsRemoveUser(int64_t Aname16);
void assignsClearUser();

// Point lists: room for more points, and every point moved by a matrix handle's matrix
// (column by column, translation last).
void pointArrayReserve(int64_t Aarray, int32_t AnumElements);
void pointArrayTransform(int64_t Aarray, int64_t Amatrix);

} // namespace vx::morvex
