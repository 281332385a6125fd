/*
 * Wraps plain values such as texts, GUIDs, points, boxes, matrices, times and vertices in handles
 * for a C interface, and reads them back. Creation stores a copy of the value in a TMvxValue and
 * returns its reference; a read or fill goes through valueOf, which looks the handle up under the
 * class tag of the expected type. A handle of another class therefore comes out as null, as an
 * empty text or as no action. A pointer that a read returns leads into the handle's object, so the
 * caller has to hold the handle while using it.
 */
#include "morvex/Values.h"

#include <algorithm>
#include <cstring>

#include "platform/PathBytes.h"

using namespace vx::morvex;

namespace vx::morvex {

// A text's bytes cross the UTF-16 handle unchanged, also where they are no UTF-8 (a file name
// of an old share), so that a service opens the file the program named.
std::string text16Utf8(int64_t Aref) {
    auto text = valueOf<TMvxText16>(Aref);
    return text ? utf16ToBytes(text->value) : std::string();
}

// The bytes are handed over without conversion. An empty text and a handle of another class both
// give "", so a caller that must tell them apart needs valueOf.
std::string text8(int64_t Aref) {
    auto text = valueOf<TMvxText8>(Aref);
    return text ? text->value : std::string();
}

int64_t newText16(const std::string& Autf8) {
    return newRef<TMvxText16>(bytesToUtf16(Autf8));
}

int64_t newText8(const std::string& Atext) {
    return newRef<TMvxText8>(Atext);
}

void widenBox3(MvxBox3& Abox, const MvxPoint3& Apoint) {
    // The first point sets both ends of each range and raises state to 1, because the zeros of an
    // empty box would otherwise count as a corner. From (1, 2, 3) the box becomes 1..1, 2..2,
    // 3..3; widening by (0, 5, 3) then gives 0..1, 2..5, 3..3. A state other than 0 is left as it
    // was.
    if (Abox.state == 0) {
        Abox = MvxBox3{Apoint.x, Apoint.x, Apoint.y, Apoint.y, Apoint.z, Apoint.z, 1};
        return;
    }
    Abox.minX = std::min(Abox.minX, Apoint.x), Abox.maxX = std::max(Abox.maxX, Apoint.x);
    Abox.minY = std::min(Abox.minY, Apoint.y), Abox.maxY = std::max(Abox.maxY, Apoint.y);
    Abox.minZ = std::min(Abox.minZ, Apoint.z), Abox.maxZ = std::max(Abox.maxZ, Apoint.z);
}

int64_t newBox3(const MvxBox3& Abox) {
    return newRef<TMvxBox3>(Abox);
}

} // namespace vx::morvex

namespace {

// Reads a fixed-size record: a pointer into the live handle, null for a foreign handle.
template <class V>
const auto* readRecord(MvxRef Aref) {
    auto value = valueOf<V>(Aref);
    // The handle table keeps the object alive until the caller releases the handle, which
    // is when the pointer stops being valid.
    return value ? &value->value : nullptr;
}

// V picks the handle class and R is deduced from the source pointer. With a foreign handle or a
// null source the old record stays.
template <class V, class R>
void fillRecord(MvxRef Aref, const R* Avalue) {
    auto value = valueOf<V>(Aref);
    if (value && Avalue)
        value->value = *Avalue;
}

} // namespace

extern "C" {

MvxRef mvx_Text16_Create(const char16_t* Achars) {
    // The characters are copied up to the terminating zero, so the caller's buffer may go
    // afterwards. Null gives an empty text, since a string must not be constructed from a null
    // pointer.
    return newRef<TMvxText16>(Achars ? std::u16string(Achars) : std::u16string());
}

MvxRef mvx_Text16_Empty(void) {
    return newRef<TMvxText16>();
}

const char16_t* mvx_Text16_Chars(MvxRef Atext) {
    auto text = valueOf<TMvxText16>(Atext);
    // Null means a foreign handle; an empty text gives a pointer to its terminating zero.
    return text ? text->value.c_str() : nullptr;
}

MvxRef mvx_Text8_Create(const char* Achars) {
    return newRef<TMvxText8>(Achars ? std::string(Achars) : std::string());
}

MvxRef mvx_Text8_Empty(void) {
    return newRef<TMvxText8>();
}

const char* mvx_Text8_Chars(MvxRef Atext) {
    auto text = valueOf<TMvxText8>(Atext);
    return text ? text->value.c_str() : nullptr;
}

MvxRef mvx_Guid_Create(const void* Aguid16) {
    // The zeroed record is what a null source leaves behind.
    TMvxGuidBytes bytes{};
    if (Aguid16)
        std::memcpy(bytes.bytes, Aguid16, sizeof(bytes.bytes));
    return newRef<TMvxGuid>(bytes);
}

MvxRef mvx_Guid_Empty(void) {
    return newRef<TMvxGuid>();
}

// Copies 16 bytes out, so the result outlives the handle. A foreign handle leaves the target
// untouched.
void mvx_Guid_Read(MvxRef Aguid, void* Atarget16) {
    auto guid = valueOf<TMvxGuid>(Aguid);
    if (guid && Atarget16)
        std::memcpy(Atarget16, guid->value.bytes, sizeof(guid->value.bytes));
}

MvxRef mvx_Point2_Create(double Ax, double Ay) {
    return newRef<TMvxPoint2>(MvxPoint2{Ax, Ay});
}

const MvxPoint2* mvx_Point2_Read(MvxRef Apoint) {
    return readRecord<TMvxPoint2>(Apoint);
}

MvxRef mvx_Point3_Create(double Ax, double Ay, double Az) {
    return newRef<TMvxPoint3>(MvxPoint3{Ax, Ay, Az});
}

const MvxPoint3* mvx_Point3_Read(MvxRef Apoint) {
    return readRecord<TMvxPoint3>(Apoint);
}

// Shares the record type of a 2-D point but has its own class tag, so neither reads as the other.
MvxRef mvx_Vector2_Create(double Ax, double Ay) {
    return newRef<TMvxVector2>(MvxPoint2{Ax, Ay});
}

const MvxPoint2* mvx_Vector2_Read(MvxRef Avector) {
    return readRecord<TMvxVector2>(Avector);
}

MvxRef mvx_Vector3_Create(double Ax, double Ay, double Az) {
    return newRef<TMvxVector3>(MvxPoint3{Ax, Ay, Az});
}

const MvxPoint3* mvx_Vector3_Read(MvxRef Avector) {
    return readRecord<TMvxVector3>(Avector);
}

// The record starts zeroed, and state 0 marks the box as empty until it is filled.
MvxRef mvx_Box2_Create(void) {
    return newRef<TMvxBox2>();
}

void mvx_Box2_Fill(MvxRef Abox, const MvxBox2* Avalue) {
    fillRecord<TMvxBox2>(Abox, Avalue);
}

const MvxBox2* mvx_Box2_Read(MvxRef Abox) {
    return readRecord<TMvxBox2>(Abox);
}

MvxRef mvx_Box3_Create(void) {
    return newRef<TMvxBox3>();
}

void mvx_Box3_Fill(MvxRef Abox, const MvxBox3* Avalue) {
    fillRecord<TMvxBox3>(Abox, Avalue);
}

const MvxBox3* mvx_Box3_Read(MvxRef Abox) {
    return readRecord<TMvxBox3>(Abox);
}

MvxRef mvx_Matrix_Create(void) {
    return newRef<TMvxMatrix>();
}

// Takes 16 doubles in the order they lie in memory; no row or column order is applied here.
void mvx_Matrix_Fill(MvxRef Amatrix, const double* Avalues16) {
    auto matrix = valueOf<TMvxMatrix>(Amatrix);
    if (matrix && Avalues16)
        std::memcpy(matrix->value.m, Avalues16, sizeof(matrix->value.m));
}

const double* mvx_Matrix_Read(MvxRef Amatrix) {
    const TMvxMatrixValues* values = readRecord<TMvxMatrix>(Amatrix);
    // The null test has to come before the member access, as a foreign handle yields no record.
    return values ? values->m : nullptr;
}

MvxRef mvx_DateTime_Create(const MvxSystemTime* Avalue) {
    return newRef<TMvxDateTime>(Avalue ? *Avalue : MvxSystemTime{});
}

void mvx_DateTime_Read(MvxRef Adatetime, MvxSystemTime* Atarget) {
    auto value = valueOf<TMvxDateTime>(Adatetime);
    if (value && Atarget)
        *Atarget = value->value;
}

MvxRef mvx_Vertex_Create(const MvxVertex* Avalue) {
    return newRef<TMvxVertexValue>(Avalue ? *Avalue : MvxVertex{});
}

const MvxVertex* mvx_Vertex_Read(MvxRef Avertex) {
    return readRecord<TMvxVertexValue>(Avertex);
}

} // extern "C"
