#pragma once

/* The engine library's C interface. Every engine object is addressed by an opaque 64-bit
 * reference (0 = none). A reference is the object's identity: handing the same object out
 * twice gives the same number, each time with one more counted reference. A returned
 * reference is the caller's to hand back through mvx_Release (one mvx_Release per
 * reference received; mvx_AddRef adds one). Arguments are only borrowed: where the library
 * keeps an object it counts a reference of its own.
 *
 * Small values (text, GUID, point, vector, box, matrix, date-time) travel as value handles,
 * references of their own classes that live for one call: made, read and released below.
 * The pointer a read export returns stays valid until the handle is released.
 *
 * All exports are safe to call from several threads at once. Callbacks run on the thread
 * whose call raised them. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

typedef int64_t MvxRef;

/* Class tags of the engine's objects (mvx_ClassOf). */
/* A new engine object of a catalogue class, with nothing set (0 for other tags). */
MvxRef mvx_Object_Create(int32_t AclassTag);
/* The catalogue name of a class tag (null for others). */
const char* mvx_ClassName(int32_t AclassTag);
enum {
    MVX_CLASS_NONE = 0,
    MVX_CLASS_TEXT16 = 1,
    MVX_CLASS_TEXT8 = 2,
    MVX_CLASS_GUID = 3,
    MVX_CLASS_POINT2 = 4,
    MVX_CLASS_POINT3 = 5,
    MVX_CLASS_VECTOR2 = 6,
    MVX_CLASS_VECTOR3 = 7,
    MVX_CLASS_BOX2 = 8,
    MVX_CLASS_BOX3 = 9,
    MVX_CLASS_MATRIX = 10,
    MVX_CLASS_DATETIME = 11,
    MVX_CLASS_VERTEX = 12,
    MVX_CLASS_CALLBACK = 20,
    MVX_CLASS_EVENT_LOG_HANDLER = 21,
    MVX_CLASS_MESSAGE_LOG_HANDLER = 22,
    /* The role every log handler plays (a facet, never an object's own class). */
    MVX_CLASS_LOG_HANDLER = 23,
    MVX_CLASS_POINTD2_ARRAY = 32,
    MVX_CLASS_POINTD3_ARRAY = 33,
    MVX_CLASS_ARRAY_INT32 = 40,
    MVX_CLASS_ARRAY_FLOAT64 = 41,
    MVX_CLASS_ARRAY_GUID = 42,
    MVX_CLASS_ARRAY_USTRING = 43,
    /* Arrays of engine objects; the element class is fixed when the array is made. */
    MVX_CLASS_ARRAY_OBJECT = 44,
    MVX_CLASS_STREAM = 50,
    /* Callbacks of the engine objects' events (tree changes, property changes, changes). */
    MVX_CLASS_EVENT_CALLBACK = 51
};

/* Engine records of the value handles. */
typedef struct MvxPoint2 {
    double x, y;
} MvxPoint2;
typedef struct MvxPoint3 {
    double x, y, z;
} MvxPoint3;
/* Boxes keep their coordinates axis by axis, the state last. */
typedef struct MvxBox2 {
    double minX, maxX, minY, maxY;
    int32_t state;
} MvxBox2;
typedef struct MvxBox3 {
    double minX, maxX, minY, maxY, minZ, maxZ;
    int32_t state;
} MvxBox3;
/* A vertex of a 3-D geometry: position, normal, texture coordinates. */
typedef struct MvxVertex {
    double x, y, z, nx, ny, nz, u, v;
} MvxVertex;
/* The Windows SYSTEMTIME record. */
typedef struct MvxSystemTime {
    uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
} MvxSystemTime;

/* Lifetime of the library. The version is not interpreted; the result is 1 when this call
 * started the library, 0 when it was running already. */
int64_t mvx_Startup(int32_t Aversion, const char16_t* Aproduct);
/* Stops the library: drops the library's own references (log handlers, redirection) and
 * the text table. References the program still holds stay valid. */
void mvx_Shutdown(void);
int32_t mvx_IsStarted(void);

/* Counted references. */
void mvx_AddRef(MvxRef Aref);
void mvx_Release(MvxRef Aref);
/* MVX_CLASS_NONE for 0 and for references that are no longer alive. */
int32_t mvx_ClassOf(MvxRef Aref);
/* Number of counted references alive, the library's own included. */
int64_t mvx_LiveReferences(void);
/* Facets: whether an object also acts as another class, and a new reference for that role
 * (the same object; 0 when it does not act so). */
int32_t mvx_IsType(MvxRef Aref, int32_t AclassTag);
MvxRef mvx_AsType(MvxRef Aref, int32_t AclassTag);

/* Value handles. Reading a handle of another class gives null (or leaves the target). */
MvxRef mvx_Text16_Create(const char16_t* Achars); /* null gives the empty text */
MvxRef mvx_Text16_Empty(void);
const char16_t* mvx_Text16_Chars(MvxRef Atext);
MvxRef mvx_Text8_Create(const char* Achars);
MvxRef mvx_Text8_Empty(void);
const char* mvx_Text8_Chars(MvxRef Atext);

MvxRef mvx_Guid_Create(const void* Aguid16);
MvxRef mvx_Guid_Empty(void);
void mvx_Guid_Read(MvxRef Aguid, void* Atarget16);

MvxRef mvx_Point2_Create(double Ax, double Ay);
const MvxPoint2* mvx_Point2_Read(MvxRef Apoint);
MvxRef mvx_Point3_Create(double Ax, double Ay, double Az);
const MvxPoint3* mvx_Point3_Read(MvxRef Apoint);
MvxRef mvx_Vector2_Create(double Ax, double Ay);
const MvxPoint2* mvx_Vector2_Read(MvxRef Avector);
MvxRef mvx_Vector3_Create(double Ax, double Ay, double Az);
const MvxPoint3* mvx_Vector3_Read(MvxRef Avector);

/* A new box is empty (state 0, all coordinates 0) until filled. */
MvxRef mvx_Box2_Create(void);
void mvx_Box2_Fill(MvxRef Abox, const MvxBox2* Avalue);
const MvxBox2* mvx_Box2_Read(MvxRef Abox);
MvxRef mvx_Box3_Create(void);
void mvx_Box3_Fill(MvxRef Abox, const MvxBox3* Avalue);
const MvxBox3* mvx_Box3_Read(MvxRef Abox);

/* 16 doubles in the program's matrix element order; a new matrix is all zero. */
MvxRef mvx_Matrix_Create(void);
void mvx_Matrix_Fill(MvxRef Amatrix, const double* Avalues16);
const double* mvx_Matrix_Read(MvxRef Amatrix);

MvxRef mvx_DateTime_Create(const MvxSystemTime* Avalue);
void mvx_DateTime_Read(MvxRef Adatetime, MvxSystemTime* Atarget);
MvxRef mvx_Vertex_Create(const MvxVertex* Avalue); /* null gives the zero vertex */
const MvxVertex* mvx_Vertex_Read(MvxRef Avertex);

/* Event callbacks. The program registers a pair of functions per event kind and gets a
 * callback reference; attaching it to an event makes the library keep a reference of its
 * own. When the library drops its last reference to a callback it calls the release
 * function with the callback reference. The invoke function receives handles and
 * references that the program gives back before it returns; it returns nonzero. */
typedef void (*MvxCallbackRelease)(MvxRef Acallback);
typedef int32_t (*MvxLogMessageInvoke)(MvxRef Acallback, int32_t Alevel, MvxRef Atext16);
MvxRef mvx_LogMessage_RegisterCallback(MvxLogMessageInvoke Ainvoke, MvxCallbackRelease Arelease);

/* Events of engine objects. One invoke signature serves every kind: the argument is a tree
 * change (an object reference), a property name (an 8-bit text handle) or 0; it is the
 * program's to give back. */
enum {
    MVX_EVENT_TREE_CHANGED = 1,
    MVX_EVENT_PROPERTY_CHANGED = 2,
    MVX_EVENT_CHANGED = 3,
    MVX_EVENT_REQUEST = 4
};
typedef int32_t (*MvxEventInvoke)(MvxRef Acallback, MvxRef Aargument);
MvxRef mvx_Event_RegisterCallback(int32_t Akind, MvxEventInvoke Ainvoke, MvxCallbackRelease Arelease);
/* Kinds whose events carry two arguments (the catalogue declares such kinds with their
 * numbers); both arguments are the program's to give back. */
typedef int32_t (*MvxEventInvoke2)(MvxRef Acallback, MvxRef Afirst, MvxRef Asecond);
MvxRef mvx_Event_RegisterCallback2(int32_t Akind, MvxEventInvoke2 Ainvoke, MvxCallbackRelease Arelease);
/* And of three (a gradient vertex's station and height, in place, and its axis). */
typedef int32_t (*MvxEventInvoke3)(MvxRef Acallback, MvxRef Afirst, MvxRef Asecond, MvxRef Athird);
MvxRef mvx_Event_RegisterCallback3(int32_t Akind, MvxEventInvoke3 Ainvoke, MvxCallbackRelease Arelease);
/* Requests have a registration of their own, as they carry two arguments: the requesting
 * object (a counted reference) and the key (a UTF-16 text handle), both the program's to give
 * back. */
typedef MvxEventInvoke2 MvxRequestInvoke;
MvxRef mvx_Request_RegisterCallback(MvxRequestInvoke Ainvoke, MvxCallbackRelease Arelease);
/* A request object asks for what Akey16 (a UTF-16 text handle, borrowed) names: each handler
 * of its request event gets the object and the key, in the order they were added. An import
 * that works from requested areas asks this way for each area it needs. */
void mvx_RequestObject_Raise(MvxRef Arequest, MvxRef Akey16);

/* The engine log. Messages go to the redirection handler when one is set, else to both
 * event handlers. Levels run from 0 (to do) to 7 (critical). */
int32_t mvx_Log_IsValid(void);
MvxRef mvx_Log_GetVREventLogHandler(void);
MvxRef mvx_Log_GetCLREventLogHandler(void);
void mvx_Log_Message(int32_t Alevel, MvxRef Atext16);
void mvx_Log_Critical(MvxRef Atext16);
void mvx_Log_SetRedirection(MvxRef AlogHandler);
void mvx_Log_UnsetRedirection(void);

void mvx_EventLogHandler_AfterAttach(MvxRef Ahandler);
void mvx_EventLogHandler_OnMessage_AddHandler(MvxRef Ahandler, MvxRef Acallback);
void mvx_EventLogHandler_OnMessage_RemHandler(MvxRef Ahandler, MvxRef Acallback);

/* A log handler that keeps the messages it receives. */
MvxRef mvx_MessageLogHandler_Create(void);
int32_t mvx_MessageLogHandler_GetNumMessages(MvxRef Ahandler);
/* Index from 0; an index out of range leaves both targets alone. */
void mvx_MessageLogHandler_GetMessageAt(MvxRef Ahandler, int32_t* AaimLevel, MvxRef* AaimText16,
                                        int32_t Aindex);
MvxRef mvx_MessageLogHandler_Summarize(MvxRef Ahandler);
void mvx_MessageLogHandler_Clear(MvxRef Ahandler);

/* Engine arrays, counted from 0. Reading outside the array gives 0 (or an empty value). */
int32_t mvx_Array_Size(MvxRef Aarray);
void mvx_Array_Clear(MvxRef Aarray);
MvxRef mvx_ArrayInt32_Create(void);
int32_t mvx_ArrayInt32_GetAt(MvxRef Aarray, int32_t Aindex);
void mvx_ArrayInt32_Add(MvxRef Aarray, int32_t Aitem);
MvxRef mvx_ArrayFloat64_Create(void);
double mvx_ArrayFloat64_GetAt(MvxRef Aarray, int32_t Aindex);
void mvx_ArrayFloat64_Add(MvxRef Aarray, double Aitem);
MvxRef mvx_ArrayGuid_Create(void);
MvxRef mvx_ArrayGuid_GetAt(MvxRef Aarray, int32_t Aindex); /* a GUID handle */
void mvx_ArrayGuid_Add(MvxRef Aarray, MvxRef Aguid);
MvxRef mvx_ArrayUString_Create(void);
MvxRef mvx_ArrayUString_GetAt(MvxRef Aarray, int32_t Aindex); /* a text handle */
void mvx_ArrayUString_Add(MvxRef Aarray, MvxRef Atext16);
/* Arrays of engine objects of one class; GetAt gives a new reference (0 for none). */
MvxRef mvx_ArrayObject_Create(int32_t AelementClass);
MvxRef mvx_ArrayObject_GetAt(MvxRef Aarray, int32_t Aindex);
void mvx_ArrayObject_Add(MvxRef Aarray, MvxRef Aitem);

/* A list of 3-D points (Size and Clear as for arrays). */
MvxRef mvx_PointD2Array_Create(void);
MvxRef mvx_PointD2Array_GetAt(MvxRef Aarray, int32_t Aindex); /* a 2-D point handle */
void mvx_PointD2Array_Add(MvxRef Aarray, MvxRef Apoint2);
MvxRef mvx_PointD3Array_Create(void);
MvxRef mvx_PointD3Array_GetAt(MvxRef Aarray, int32_t Aindex); /* a 3-D point handle */
void mvx_PointD3Array_Add(MvxRef Aarray, MvxRef Apoint3);

/* Meshes of the object library (TMeshGeometry3D, made by mvx_Object_Create) are built by these
 * calls; the binding only reads them. Each add answers the index of what it added, counted
 * from 0, or -1 when it refuses. A segment groups triangles under an optional material (a
 * TSDK_Material, 0 for none; the mesh keeps a reference of its own). A triangle names three
 * vertex indices and, optionally, three normal and three texture-coordinate indices (null
 * for none); it is refused when its segment does not exist or an index lies outside its
 * list. A placed mesh (TMeshGeometry3DItem) takes the mesh (0: none) and a matrix handle
 * (copied; 0: the identity); it answers 0 and changes nothing for anything else. */
int32_t mvx_MeshGeometry3D_AddVertex(MvxRef Amesh, double Ax, double Ay, double Az);
int32_t mvx_MeshGeometry3D_AddNormal(MvxRef Amesh, double Ax, double Ay, double Az);
int32_t mvx_MeshGeometry3D_AddUVW(MvxRef Amesh, double Au, double Av, double Aw);
int32_t mvx_MeshGeometry3D_AddSegment(MvxRef Amesh, MvxRef Amaterial);
int32_t mvx_MeshGeometry3D_AddTriangle(MvxRef Amesh, int32_t Asegment, const int32_t* Apositions,
                                       const int32_t* Anormals, const int32_t* Auvws);
int32_t mvx_MeshGeometry3DItem_Set(MvxRef Aitem, MvxRef Ageometry, MvxRef Aplacement);

/* Byte streams on files and memory. Access modes: 0 read, 1 write (truncates), 2 append,
 * 3 read and write; seek origins 0 begin, 1 current, 2 end. Buffers are addresses. */
int32_t mvx_Stream_Open(MvxRef Astream);
void mvx_Stream_Close(MvxRef Astream);
int32_t mvx_Stream_IsOpen(MvxRef Astream);
int32_t mvx_Stream_CanRead(MvxRef Astream);
int32_t mvx_Stream_CanWrite(MvxRef Astream);
int32_t mvx_Stream_CanSeek(MvxRef Astream);
int32_t mvx_Stream_Read(MvxRef Astream, int64_t Aptr, int32_t AnumBytes);
void mvx_Stream_Write(MvxRef Astream, int64_t Aptr, int32_t AnumBytes);
void mvx_Stream_Seek(MvxRef Astream, int64_t Aoffset, int32_t Aorigin);
int64_t mvx_Stream_GetPosition(MvxRef Astream);
int64_t mvx_Stream_GetSize(MvxRef Astream);

MvxRef mvx_LocationUtil_CreateStream(MvxRef AfileLocation, int32_t AaccessMode);
MvxRef mvx_LocationUtil_TryOpenLocation(MvxRef Afilename, int32_t AaccessMode);
MvxRef mvx_LocationUtil_TryOpenLocationBuffered(MvxRef Afilename, int32_t AaccessMode);
MvxRef mvx_LocationUtil_CreateMemoryStream(void);
int64_t mvx_LocationUtil_TryGetRawMemoryPointer(int64_t* AaimRawStreamSize, MvxRef Astream);
int32_t mvx_LocationUtil_FileExists(MvxRef AfileLocation);
int32_t mvx_LocationUtil_FileExistsText(MvxRef Afile16);
int32_t mvx_LocationUtil_DirectoryExists(MvxRef AdirectoryLocation);
int32_t mvx_LocationUtil_DirectoryExistsText(MvxRef Adirectory16);
int32_t mvx_LocationUtil_FileDirectoryExists(MvxRef AfileLocation);
int32_t mvx_LocationUtil_CopyFile(MvxRef AfileLocation, MvxRef AdestinationDirectory,
                                  int32_t AcreateDirectory);
/* The files of a folder (sorted; folders are not listed) into the location array in the
 * slot, or a new one; the slot is cleared when the folder does not exist. Patterns are shell
 * wildcards matched without regard to case; an empty pattern takes every file. */
void mvx_LocationUtil_ListFiles(MvxRef* AaimLocations, MvxRef Adir, MvxRef Apattern16);
void mvx_LocationUtil_ListFilesFilter(MvxRef* AaimLocations, MvxRef Adir, int32_t Afilter);
void mvx_LocationUtil_ListFilesRecursive(MvxRef* AaimLocations, MvxRef Adir, MvxRef Apattern16);
void mvx_LocationUtil_ListFilesRecursiveFilter(MvxRef* AaimLocations, MvxRef Adir, int32_t Afilter);
int32_t mvx_LocationUtil_CreateDirectoryLeaf(MvxRef Alocation);
int32_t mvx_LocationUtil_CreateDirectoryRecursively(MvxRef Alocation);
void mvx_LocationUtil_ClearFiles(MvxRef Afolder);
void mvx_LocationUtil_DeleteFile(MvxRef Afile);

/* The text table. Texts by number or by key (an 8-bit text handle) with up to five text
 * parameters or a text array; Concatenate puts parameters into a given text. Each gives a
 * new text handle. */
MvxRef mvx_TT_Get0(int32_t Anumber);
MvxRef mvx_TT_Get1(int32_t Anumber, MvxRef A1);
MvxRef mvx_TT_Get2(int32_t Anumber, MvxRef A1, MvxRef A2);
MvxRef mvx_TT_Get3(int32_t Anumber, MvxRef A1, MvxRef A2, MvxRef A3);
MvxRef mvx_TT_Get4(int32_t Anumber, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4);
MvxRef mvx_TT_Get5(int32_t Anumber, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4, MvxRef A5);
MvxRef mvx_TT_GetByArgsArray(int32_t Anumber, MvxRef Aargs);
MvxRef mvx_TT_GetKey0(MvxRef Akey8);
MvxRef mvx_TT_GetKey1(MvxRef Akey8, MvxRef A1);
MvxRef mvx_TT_GetKey2(MvxRef Akey8, MvxRef A1, MvxRef A2);
MvxRef mvx_TT_GetKey3(MvxRef Akey8, MvxRef A1, MvxRef A2, MvxRef A3);
MvxRef mvx_TT_GetKey4(MvxRef Akey8, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4);
MvxRef mvx_TT_GetKey5(MvxRef Akey8, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4, MvxRef A5);
MvxRef mvx_TT_GetKeyByArgsArray(MvxRef Akey8, MvxRef Aargs);
MvxRef mvx_TT_Concatenate1(MvxRef Atext16, MvxRef A1);
MvxRef mvx_TT_Concatenate2(MvxRef Atext16, MvxRef A1, MvxRef A2);
MvxRef mvx_TT_Concatenate3(MvxRef Atext16, MvxRef A1, MvxRef A2, MvxRef A3);
MvxRef mvx_TT_Concatenate4(MvxRef Atext16, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4);
MvxRef mvx_TT_Concatenate5(MvxRef Atext16, MvxRef A1, MvxRef A2, MvxRef A3, MvxRef A4, MvxRef A5);

#ifdef __cplusplus
}
#endif
