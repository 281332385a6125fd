#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// An engine array: a list counted from 0, guarded so that several threads may use it.
class TMvxArrayBase : public TMvxObject {
public:
    using TMvxObject::TMvxObject;
    virtual int32_t size() = 0;
    virtual void clear() = 0;
};

template <class T, int32_t Tag>
class TMvxArray : public TMvxArrayBase {
public:
    static constexpr int32_t TAG = Tag;
    TMvxArray() : TMvxArrayBase(Tag) {}
    int32_t size() override {
        std::lock_guard guard(m_lock);
        return static_cast<int32_t>(m_items.size());
    }
    void clear() override {
        std::lock_guard guard(m_lock);
        m_items.clear();
    }
    void add(T Aitem) {
        std::lock_guard guard(m_lock);
        m_items.push_back(std::move(Aitem));
    }
    bool at(int32_t Aindex, T& Aitem) {
        std::lock_guard guard(m_lock);
        if (Aindex < 0 || Aindex >= static_cast<int32_t>(m_items.size()))
            return false;
        Aitem = m_items[Aindex];
        return true;
    }
    std::vector<T> items() {
        std::lock_guard guard(m_lock);
        return m_items;
    }

protected:
    std::mutex m_lock;
    std::vector<T> m_items;
};

using TMvxArrayInt32 = TMvxArray<int32_t, MVX_CLASS_ARRAY_INT32>;
using TMvxArrayFloat64 = TMvxArray<double, MVX_CLASS_ARRAY_FLOAT64>;
using TMvxArrayGuid = TMvxArray<TMvxGuidBytes, MVX_CLASS_ARRAY_GUID>;
using TMvxArrayUString = TMvxArray<std::string, MVX_CLASS_ARRAY_USTRING>;

// An array of engine objects of one class; it holds a counted reference to each item (0
// stands for a missing item).
class TMvxArrayObject : public TMvxArray<int64_t, MVX_CLASS_ARRAY_OBJECT> {
public:
    explicit TMvxArrayObject(int32_t AelementClass) : m_elementClass(AelementClass) {}
    ~TMvxArrayObject() override;
    int32_t elementClass() const { return m_elementClass; }
    void clear() override;

private:
    const int32_t m_elementClass;
};

using TMvxPointD2Array = TMvxArray<MvxPoint2, MVX_CLASS_POINTD2_ARRAY>;

// A list of 3-D points.
class TMvxPointD3Array : public TMvxArray<MvxPoint3, MVX_CLASS_POINTD3_ARRAY> {
public:
    void reserve(int32_t Acount);
    // Each point becomes Amatrix × (x, y, z, 1), the matrix taken column by column.
    void transform(const double* Amatrix);
};

// The texts of a text array as UTF-8; none for 0 or another kind of reference.
std::vector<std::string> ustringArrayUtf8(int64_t Aarray);

} // namespace vx::morvex
