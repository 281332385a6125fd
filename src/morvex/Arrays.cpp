/*
 * Implements the engine's arrays behind plain C functions that take references instead of
 * pointers. Each call looks its reference up in the handle table, checks the kind and then works
 * on the array, whose own lock covers that single operation. Reads that fail give a default value,
 * and writes to a wrong reference do nothing. Object arrays also keep a counted reference for each
 * item they hold, taken on adding and given back on clearing or destruction.
 */
#include "morvex/Arrays.h"

#include <cstring>

#include "morvex/catalogue/values_services.h"

using namespace vx::morvex;

namespace vx::morvex {

// The list holds bare numbers, so its own destruction would not give the counts back. No lock is
// taken, since nobody else may use an object that is being destroyed.
TMvxArrayObject::~TMvxArrayObject() {
    for (int64_t item : m_items)
        THandleTable::instance().release(item);
}

void TMvxArrayObject::clear() {
    std::vector<int64_t> items;
    {
        // Only the swap happens under the lock. A release can end an item's life and run further
        // code, and if that came back to this array, the non-recursive mutex would block.
        std::lock_guard guard(m_lock);
        items.swap(m_items);
    }
    for (int64_t item : items)
        THandleTable::instance().release(item);
}

void TMvxPointD3Array::reserve(int32_t Acount) {
    std::lock_guard guard(m_lock);
    // A negative count would turn into a huge size_t, so it is ignored. The size of the array does
    // not change, only its capacity.
    if (Acount > 0)
        m_items.reserve(static_cast<size_t>(Acount));
}

void TMvxPointD3Array::transform(const double* Am) {
    std::lock_guard guard(m_lock);
    for (MvxPoint3& p : m_items) {
        // Copies are needed because p.x is overwritten before p.y and p.z are worked out from it.
        const double x = p.x, y = p.y, z = p.z;
        double w = Am[3] * x + Am[7] * y + Am[11] * z + Am[15];
        // Dividing by 0 would give infinities or NaN, so such a point is left undivided. With an
        // identity matrix and Am[12] = 10, w is 1 and (1, 2, 3) becomes (11, 2, 3).
        if (w == 0.0)
            w = 1.0;
        p.x = (Am[0] * x + Am[4] * y + Am[8] * z + Am[12]) / w;
        p.y = (Am[1] * x + Am[5] * y + Am[9] * z + Am[13]) / w;
        p.z = (Am[2] * x + Am[6] * y + Am[10] * z + Am[14]) / w;
    }
}

std::vector<std::string> ustringArrayUtf8(int64_t Aarray) {
    auto array = valueOf<TMvxArrayUString>(Aarray);
    return array ? array->items() : std::vector<std::string>();
}

} // namespace vx::morvex

namespace {

// Casts to the common base instead of testing a tag, which lets size and clear serve each element
// type.
std::shared_ptr<TMvxArrayBase> anyArray(MvxRef Aref) {
    auto object = THandleTable::instance().find(Aref);
    return std::dynamic_pointer_cast<TMvxArrayBase>(object);
}

template <class A, class T>
T itemAt(MvxRef Aarray, int32_t Aindex, T Adefault) {
    auto array = valueOf<A>(Aarray);
    // at() leaves the item untouched when the index is out of range, so the default set here is
    // what the caller gets.
    T item = Adefault;
    if (array)
        array->at(Aindex, item);
    return item;
}

template <class A, class T>
void addItem(MvxRef Aarray, T Aitem) {
    if (auto array = valueOf<A>(Aarray))
        array->add(std::move(Aitem));
}

} // namespace

extern "C" {

int32_t mvx_Array_Size(MvxRef Aarray) {
    auto array = anyArray(Aarray);
    return array ? array->size() : 0;
}

void mvx_Array_Clear(MvxRef Aarray) {
    if (auto array = anyArray(Aarray))
        array->clear();
}

MvxRef mvx_ArrayInt32_Create(void) {
    return newRef<TMvxArrayInt32>();
}
int32_t mvx_ArrayInt32_GetAt(MvxRef Aarray, int32_t Aindex) {
    return itemAt<TMvxArrayInt32>(Aarray, Aindex, int32_t{0});
}
void mvx_ArrayInt32_Add(MvxRef Aarray, int32_t Aitem) {
    addItem<TMvxArrayInt32>(Aarray, Aitem);
}

MvxRef mvx_ArrayFloat64_Create(void) {
    return newRef<TMvxArrayFloat64>();
}
double mvx_ArrayFloat64_GetAt(MvxRef Aarray, int32_t Aindex) {
    return itemAt<TMvxArrayFloat64>(Aarray, Aindex, 0.0);
}
void mvx_ArrayFloat64_Add(MvxRef Aarray, double Aitem) {
    addItem<TMvxArrayFloat64>(Aarray, Aitem);
}

MvxRef mvx_ArrayGuid_Create(void) {
    return newRef<TMvxArrayGuid>();
}
// An index out of range still gives a new GUID reference, holding default bytes, and not 0.
MvxRef mvx_ArrayGuid_GetAt(MvxRef Aarray, int32_t Aindex) {
    return newRef<TMvxGuid>(itemAt<TMvxArrayGuid>(Aarray, Aindex, TMvxGuidBytes{}));
}
void mvx_ArrayGuid_Add(MvxRef Aarray, MvxRef Aguid) {
    if (auto guid = valueOf<TMvxGuid>(Aguid))
        addItem<TMvxArrayGuid>(Aarray, guid->value);
}

MvxRef mvx_ArrayUString_Create(void) {
    return newRef<TMvxArrayUString>();
}
MvxRef mvx_ArrayUString_GetAt(MvxRef Aarray, int32_t Aindex) {
    return newText16(itemAt<TMvxArrayUString>(Aarray, Aindex, std::string()));
}
void mvx_ArrayUString_Add(MvxRef Aarray, MvxRef Atext16) {
    addItem<TMvxArrayUString>(Aarray, text16Utf8(Atext16));
}

MvxRef mvx_PointD2Array_Create(void) {
    return newRef<TMvxPointD2Array>();
}
MvxRef mvx_PointD2Array_GetAt(MvxRef Aarray, int32_t Aindex) {
    const MvxPoint2 p = itemAt<TMvxPointD2Array>(Aarray, Aindex, MvxPoint2{0, 0});
    return mvx_Point2_Create(p.x, p.y);
}
void mvx_PointD2Array_Add(MvxRef Aarray, MvxRef Apoint2) {
    // An unreadable point is skipped and the array does not grow, unlike in mvx_ArrayObject_Add.
    if (const MvxPoint2* point = mvx_Point2_Read(Apoint2))
        addItem<TMvxPointD2Array>(Aarray, *point);
}

MvxRef mvx_PointD3Array_Create(void) {
    return newRef<TMvxPointD3Array>();
}
MvxRef mvx_PointD3Array_GetAt(MvxRef Aarray, int32_t Aindex) {
    const MvxPoint3 p = itemAt<TMvxPointD3Array>(Aarray, Aindex, MvxPoint3{0, 0, 0});
    return mvx_Point3_Create(p.x, p.y, p.z);
}
void mvx_PointD3Array_Add(MvxRef Aarray, MvxRef Apoint3) {
    if (const MvxPoint3* point = mvx_Point3_Read(Apoint3))
        addItem<TMvxPointD3Array>(Aarray, *point);
}

MvxRef mvx_ArrayObject_Create(int32_t AelementClass) {
    return newRef<TMvxArrayObject>(AelementClass);
}
MvxRef mvx_ArrayObject_GetAt(MvxRef Aarray, int32_t Aindex) {
    const int64_t item = itemAt<TMvxArrayObject>(Aarray, Aindex, int64_t{0});
    // The caller gets a counted reference of its own and must release it, independent of the one
    // the array holds.
    return THandleTable::instance().addRef(item) ? item : 0;
}
void mvx_ArrayObject_Add(MvxRef Aarray, MvxRef Aitem) {
    auto array = valueOf<TMvxArrayObject>(Aarray);
    if (!array)
        return;
    // An item of another class would be read back as the wrong kind: it is kept as missing.
    const bool fits = Aitem != 0 && mvx_IsType(Aitem, array->elementClass()) != 0;
    // Pairs with the release in clear and in the destructor; it comes before the add so that the
    // array never lists an item it has not counted.
    if (fits)
        THandleTable::instance().addRef(Aitem);
    // A misfit still takes up a place, so the indexes of later items match the number of calls.
    array->add(fits ? Aitem : 0);
}

} // extern "C"

namespace vx::morvex {

void pointArrayReserve(MvxRef Aarray, int32_t AnumElements) {
    if (auto array = valueOf<TMvxPointD3Array>(Aarray))
        array->reserve(AnumElements);
}

void pointArrayTransform(MvxRef Aarray, MvxRef Amatrix) {
    auto array = valueOf<TMvxPointD3Array>(Aarray);
    const double* matrix = mvx_Matrix_Read(Amatrix);
    if (array && matrix)
        array->transform(matrix);
}

} // namespace vx::morvex
