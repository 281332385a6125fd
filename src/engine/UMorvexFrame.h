#pragma once

// The frame every binding class stands on: the wrapper base that holds one counted engine
// reference, and the conversions by which forwarding methods hand arguments to the engine
// and take its results back. Forwarding methods are written (or generated) from these
// pieces only, so that every one of them treats references and value handles alike.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UUtilsMatrix.h"
#include "core/UoglVertexData.h"
#include "morvex/morvex.h"
#include "platform/Guid.h"

namespace vx {

using TSystemTime = MvxSystemTime;

class TMorvexWrapper;
template <class T>
std::unique_ptr<T> adoptRef(int64_t Aref);

// The key that opens a wrapper's adopting constructor. Only the frame makes one, so only
// binding code that received a reference from the engine can wrap it.
class TMorvexAdopt {
    TMorvexAdopt() = default;
    template <class T>
    friend std::unique_ptr<T> adoptRef(int64_t Aref);
};

// Holds one counted reference to an engine object and gives it back exactly once, when the
// wrapper is destroyed. A wrapper over reference 0 holds nothing.
class TMorvexWrapper {
public:
    TMorvexWrapper(const TMorvexWrapper&) = delete;
    TMorvexWrapper& operator=(const TMorvexWrapper&) = delete;
    virtual ~TMorvexWrapper();

    // The engine reference (0 = none).
    int64_t m_classID = 0;

protected:
    TMorvexWrapper(TMorvexAdopt, int64_t AclassID) : m_classID(AclassID) {}
    // Value classes: a reference their public constructor has just asked the engine for.
    explicit TMorvexWrapper(int64_t AnewRef) : m_classID(AnewRef) {}
};

// Engine-object wrappers: the common copy and compare operations on top of the base.
template <class T>
class TMorvexObject : public TMorvexWrapper {
public:
    // A second wrapper over the same engine object, holding a reference of its own; nil
    // for a wrapper that holds nothing.
    std::unique_ptr<T> ShallowCopy() const {
        if (m_classID == 0)
            return nullptr;
        mvx_AddRef(m_classID);
        return adoptRef<T>(m_classID);
    }
    bool IsEqualTo(const T& AObject) const { return m_classID == AObject.m_classID; }
    bool IsEqualTo(int64_t AclassID) const { return m_classID == AclassID; }

protected:
    using TMorvexWrapper::TMorvexWrapper;
};

// A wrapper of class T over a reference the engine handed over; nil for 0. The engine is
// asked for nothing, also for value classes.
template <class T>
std::unique_ptr<T> adoptRef(int64_t Aref) {
    if (Aref == 0)
        return nullptr;
    return std::unique_ptr<T>(new T(TMorvexAdopt{}, Aref));
}

// An object argument: its reference, 0 for nil. The caller keeps ownership.
inline int64_t refOf(const TMorvexWrapper* Aobject) {
    return Aobject ? Aobject->m_classID : 0;
}

// A Boolean result: any nonzero value is true.
inline bool asBool(int64_t Avalue) {
    return Avalue != 0;
}

// The engine records of boxes and matrices and the program's own.
MvxBox2 boxToEngine(const TBBox2d& Abox);
TBBox2d boxFromEngine(const MvxBox2& Abox);
MvxBox3 boxToEngine(const TBBox3d& Abox);
TBBox3d boxFromEngine(const MvxBox3& Abox);

// Value handles made for the arguments of one call. They are released together when the
// collection goes, in the order they were made (which is argument order), after the
// result's handle that the forwarding method reads and releases first.
class TValueArgs {
public:
    TValueArgs() = default;
    TValueArgs(const TValueArgs&) = delete;
    TValueArgs& operator=(const TValueArgs&) = delete;
    ~TValueArgs();

    int64_t text16(std::string_view Autf8);
    int64_t text8(std::string_view Atext);
    int64_t guid(const TGUID& Aguid);
    int64_t point2(const TFloat2d& Apoint);
    int64_t point3(const TFloat3d& Apoint);
    int64_t vector2(const TFloat2d& Avector);
    int64_t vector3(const TFloat3d& Avector);
    int64_t box2(const TBBox2d& Abox);
    int64_t box3(const TBBox3d& Abox);
    int64_t matrix(const TMatrix& Amatrix);
    int64_t dateTime(const TSystemTime& Atime);
    int64_t vertex(const ToglVertexData& Avertex);

private:
    int64_t keep(int64_t Ahandle);
    std::vector<int64_t> m_handles;
};

// Results that come as value handles: read, then released. 0 or a handle of another kind
// gives the empty value.
std::string takeText16(int64_t Ahandle);
std::string takeText8(int64_t Ahandle);
TGUID takeGuid(int64_t Ahandle);
TFloat2d takePoint2(int64_t Ahandle);
TFloat3d takePoint3(int64_t Ahandle);
TFloat2d takeVector2(int64_t Ahandle);
TFloat3d takeVector3(int64_t Ahandle);
TBBox2d takeBox2(int64_t Ahandle);
TBBox3d takeBox3(int64_t Ahandle);
TMatrix takeMatrix(int64_t Ahandle);
TSystemTime takeDateTime(int64_t Ahandle);
// The engine's vertex of eight doubles narrowed into the program's record.
ToglVertexData takeVertex(int64_t Ahandle);

// Placeholders of out value parameters: made empty before the call; afterwards whatever
// handle the slot holds (the engine may have put another one there) is read and released.
int64_t emptyPoint2();
int64_t emptyPoint3();
int64_t emptyVector2();
int64_t emptyVector3();
int64_t emptyDateTime();

template <int64_t (*Make)(), auto Take>
class TOutValue {
public:
    TOutValue() : m_slot(Make()) {}
    TOutValue(const TOutValue&) = delete;
    TOutValue& operator=(const TOutValue&) = delete;
    ~TOutValue() { mvx_Release(m_slot); }

    int64_t* slot() { return &m_slot; }
    auto take() {
        const int64_t handle = m_slot;
        m_slot = 0;
        return Take(handle);
    }

private:
    int64_t m_slot;
};

using TOutText16 = TOutValue<&mvx_Text16_Empty, &takeText16>;
using TOutText8 = TOutValue<&mvx_Text8_Empty, &takeText8>;
using TOutGuid = TOutValue<&mvx_Guid_Empty, &takeGuid>;
using TOutPoint2 = TOutValue<&emptyPoint2, &takePoint2>;
using TOutPoint3 = TOutValue<&emptyPoint3, &takePoint3>;
using TOutVector2 = TOutValue<&emptyVector2, &takeVector2>;
using TOutVector3 = TOutValue<&emptyVector3, &takeVector3>;
using TOutBox2 = TOutValue<&mvx_Box2_Create, &takeBox2>;
using TOutBox3 = TOutValue<&mvx_Box3_Create, &takeBox3>;
using TOutMatrix = TOutValue<&mvx_Matrix_Create, &takeMatrix>;
using TOutDateTime = TOutValue<&emptyDateTime, &takeDateTime>;

// An out parameter of a wrapper class: the slot starts with Aplaceholder (0, or a fresh
// empty engine object for value classes); afterwards a nonzero slot becomes a new wrapper
// and a zero slot nil.
template <class T>
class TOutObject {
public:
    explicit TOutObject(int64_t Aplaceholder = 0) : m_slot(Aplaceholder) {}
    TOutObject(const TOutObject&) = delete;
    TOutObject& operator=(const TOutObject&) = delete;
    ~TOutObject() { mvx_Release(m_slot); }

    int64_t* slot() { return &m_slot; }
    std::unique_ptr<T> take() {
        const int64_t ref = m_slot;
        m_slot = 0;
        return adoptRef<T>(ref);
    }

private:
    int64_t m_slot;
};

} // namespace vx
