/*
 * Carries arguments into the engine as counted value handles and turns the handles it hands back
 * into plain program values. TValueArgs makes and owns the argument handles of one call, while the
 * take functions copy a result out and release its handle. A forwarding method therefore declares
 * its TValueArgs first, makes the engine call inside a take function and lets the collection go
 * last. A Base64 GUID decoder built from the same pieces is registered during static
 * initialization.
 */
#include "engine/UMorvexFrame.h"

#include <cstring>

#include "core/UStrUtils.h"
#include "morvex/catalogue/values.h"
#include "platform/PathBytes.h"

namespace vx {

namespace {

// The program's own GUID reader leaves the 22-character texts to the engine. Every generated
// class converts through this unit, so the reader gets its decoder wherever the binding is
// linked.
bool decodeBase64Guid(std::string_view Atext, TGUID& Aguid) {
    TValueArgs args;
    Aguid = takeGuid(mvxg_TMorvexGuid_FromBase64UString(args.text16(Atext)));
    // GUID_NULL stands for a failed decode, because takeGuid gives it when nothing could be read.
    // Aguid has been overwritten by then, also when the answer is false.
    return !(Aguid == GUID_NULL);
}

// The comma expression runs the registration and then yields true, so a plain constant can trigger
// the call when this unit's statics are initialized.
const bool g_base64DecoderSet = (setBase64GuidDecoder(&decodeBase64Guid), true);

} // namespace

// A wrapper whose m_classID was set to 0 beforehand releases nothing here, so zeroing the field
// gives up the wrapper's claim on the reference.
TMorvexWrapper::~TMorvexWrapper() {
    if (m_classID != 0) {
        mvx_Release(m_classID);
        m_classID = 0;
    }
}

// The engine record pairs min and max axis by axis and is filled by position. A box from (1, 2) to
// (3, 4) becomes 1, 3, 2, 4 and then the state, so swapping two initializers would compile and
// corrupt the box.
MvxBox2 boxToEngine(const TBBox2d& Abox) {
    return MvxBox2{Abox.min.x, Abox.max.x, Abox.min.y, Abox.max.y, Abox.m_state};
}

// The state is copied as it is and the corners come along whatever it says, so empty and infinite
// boxes keep their coordinates too.
TBBox2d boxFromEngine(const MvxBox2& Abox) {
    TBBox2d box;
    box.m_state = Abox.state;
    box.min.init(Abox.minX, Abox.minY);
    box.max.init(Abox.maxX, Abox.maxY);
    return box;
}

MvxBox3 boxToEngine(const TBBox3d& Abox) {
    return MvxBox3{Abox.min.x, Abox.max.x, Abox.min.y, Abox.max.y, Abox.min.z, Abox.max.z, Abox.m_state};
}

TBBox3d boxFromEngine(const MvxBox3& Abox) {
    TBBox3d box;
    box.m_state = Abox.state;
    box.min.init(TFloat2d{{{Abox.minX, Abox.minY}}}, Abox.minZ);
    box.max.init(TFloat2d{{{Abox.maxX, Abox.maxY}}}, Abox.maxZ);
    return box;
}

TValueArgs::~TValueArgs() {
    for (int64_t handle : m_handles)
        mvx_Release(handle);
}

// Returns the handle it stored, so a conversion can stand directly in the argument list of an
// engine call.
int64_t TValueArgs::keep(int64_t Ahandle) {
    m_handles.push_back(Ahandle);
    return Ahandle;
}

// Texts cross as UTF-16 byte for byte: a file name that is no UTF-8 (a Latin-1 folder of an
// old share) reaches the engine's open, and comes back, with its own bytes.
int64_t TValueArgs::text16(std::string_view Autf8) {
    // The engine receives a pointer without a length, so the text ends at its first zero
    // character. The converted temporary lives until the end of this full expression, which covers
    // the create call.
    return keep(mvx_Text16_Create(bytesToUtf16(Autf8).c_str()));
}

int64_t TValueArgs::text8(std::string_view Atext) {
    // A string_view need not end in a zero, so the copy supplies the terminator that c_str()
    // promises.
    return keep(mvx_Text8_Create(std::string(Atext).c_str()));
}

int64_t TValueArgs::guid(const TGUID& Aguid) {
    return keep(mvx_Guid_Create(&Aguid));
}

int64_t TValueArgs::point2(const TFloat2d& Apoint) {
    return keep(mvx_Point2_Create(Apoint.x, Apoint.y));
}

int64_t TValueArgs::point3(const TFloat3d& Apoint) {
    return keep(mvx_Point3_Create(Apoint.x, Apoint.y, Apoint.z));
}

int64_t TValueArgs::vector2(const TFloat2d& Avector) {
    return keep(mvx_Vector2_Create(Avector.x, Avector.y));
}

int64_t TValueArgs::vector3(const TFloat3d& Avector) {
    return keep(mvx_Vector3_Create(Avector.x, Avector.y, Avector.z));
}

int64_t TValueArgs::box2(const TBBox2d& Abox) {
    // The handle is kept before it is filled, so the collection already owns it when the next
    // steps run.
    const int64_t handle = keep(mvx_Box2_Create());
    const MvxBox2 record = boxToEngine(Abox);
    mvx_Box2_Fill(handle, &record);
    return handle;
}

int64_t TValueArgs::box3(const TBBox3d& Abox) {
    const int64_t handle = keep(mvx_Box3_Create());
    const MvxBox3 record = boxToEngine(Abox);
    mvx_Box3_Fill(handle, &record);
    return handle;
}

int64_t TValueArgs::matrix(const TMatrix& Amatrix) {
    const int64_t handle = keep(mvx_Matrix_Create());
    TDouble16 values;
    // The program's matrix holds floats and the engine's fill takes sixteen doubles, so the
    // elements pass through a wide copy.
    TMatrixHelper::copy(values, Amatrix);
    mvx_Matrix_Fill(handle, values.data());
    return handle;
}

int64_t TValueArgs::dateTime(const TSystemTime& Atime) {
    return keep(mvx_DateTime_Create(&Atime));
}

int64_t TValueArgs::vertex(const ToglVertexData& Avertex) {
    TDouble8 wide;
    Avertex.copy(wide);
    // Filled by position from the eight doubles of the vertex. takeVertex lists them by name on
    // the way back, as x, y, z, nx, ny, nz, u, v, and the two orders must stay in step.
    const MvxVertex record{wide[0], wide[1], wide[2], wide[3], wide[4], wide[5], wide[6], wide[7]};
    return keep(mvx_Vertex_Create(&record));
}

namespace {

// Reads a handle through Aread and releases it, whatever the handle was.
template <class Read>
auto takeAndRelease(int64_t Ahandle, Read&& Aread) {
    // Plain auto makes a copy, which must be complete before the release: the readers hand out
    // pointers into engine memory that may go with the handle.
    auto value = Aread(Ahandle);
    mvx_Release(Ahandle);
    return value;
}

// A null pointer, which a reader gives for a handle it cannot read as this kind, leaves the point
// at zero.
TFloat2d float2(const MvxPoint2* Apoint) {
    TFloat2d result{};
    if (Apoint)
        result.init(Apoint->x, Apoint->y);
    return result;
}

TFloat3d float3(const MvxPoint3* Apoint) {
    TFloat3d result{};
    if (Apoint)
        result.init(TFloat2d{{{Apoint->x, Apoint->y}}}, Apoint->z);
    return result;
}

} // namespace

std::string takeText16(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        const char16_t* chars = mvx_Text16_Chars(Ah);
        return chars ? utf16ToBytes(chars) : std::string();
    });
}

std::string takeText8(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        const char* chars = mvx_Text8_Chars(Ah);
        return chars ? std::string(chars) : std::string();
    });
}

TGUID takeGuid(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        // Preset because the outcome of the read is not checked: if nothing is written, the caller
        // gets GUID_NULL.
        TGUID guid = GUID_NULL;
        mvx_Guid_Read(Ah, &guid);
        return guid;
    });
}

TFloat2d takePoint2(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) { return float2(mvx_Point2_Read(Ah)); });
}

TFloat3d takePoint3(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) { return float3(mvx_Point3_Read(Ah)); });
}

TFloat2d takeVector2(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) { return float2(mvx_Vector2_Read(Ah)); });
}

TFloat3d takeVector3(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) { return float3(mvx_Vector3_Read(Ah)); });
}

TBBox2d takeBox2(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        const MvxBox2* box = mvx_Box2_Read(Ah);
        return box ? boxFromEngine(*box) : TBBox2d{};
    });
}

TBBox3d takeBox3(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        const MvxBox3* box = mvx_Box3_Read(Ah);
        return box ? boxFromEngine(*box) : TBBox3d{};
    });
}

TMatrix takeMatrix(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        TMatrix matrix{};
        if (const double* values = mvx_Matrix_Read(Ah)) {
            TDouble16 copy;
            // Copies all sixteen doubles out of engine memory before the matrix is built from
            // them.
            std::memcpy(copy.data(), values, sizeof(double) * 16);
            TMatrixHelper::init(copy, matrix);
        }
        return matrix;
    });
}

TSystemTime takeDateTime(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        TSystemTime time{};
        mvx_DateTime_Read(Ah, &time);
        return time;
    });
}

ToglVertexData takeVertex(int64_t Ahandle) {
    return takeAndRelease(Ahandle, [](int64_t Ah) {
        ToglVertexData vertex{};
        if (const MvxVertex* v = mvx_Vertex_Read(Ah))
            vertex.init(TDouble8{v->x, v->y, v->z, v->nx, v->ny, v->nz, v->u, v->v});
        return vertex;
    });
}

// TOutValue wants a maker without parameters, and mvx_Point2_Create takes coordinates. This
// function and its siblings below close that gap.
int64_t emptyPoint2() {
    return mvx_Point2_Create(0, 0);
}

int64_t emptyPoint3() {
    return mvx_Point3_Create(0, 0, 0);
}

int64_t emptyVector2() {
    return mvx_Vector2_Create(0, 0);
}

int64_t emptyVector3() {
    return mvx_Vector3_Create(0, 0, 0);
}

int64_t emptyDateTime() {
    const MvxSystemTime zero{};
    return mvx_DateTime_Create(&zero);
}

} // namespace vx
