#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace vx::morvex {

// Base of everything the library hands out by reference: one class tag and the reference
// the handle table gave it (its identity, fixed for the object's life).
class TMvxObject {
public:
    explicit TMvxObject(int32_t AclassTag) : m_classTag(AclassTag) {}
    virtual ~TMvxObject() = default;
    TMvxObject(const TMvxObject&) = delete;
    TMvxObject& operator=(const TMvxObject&) = delete;

    int32_t classTag() const { return m_classTag; }
    int64_t ref() const { return m_ref; }
    // Whether the object can also act as class AclassTag; every object acts as its own class.
    virtual bool hasFacet(int32_t AclassTag) const { return AclassTag == m_classTag; }

private:
    friend class THandleTable;
    const int32_t m_classTag;
    int64_t m_ref = 0;
};

// The process-wide table from references to objects. A reference is never reused within a
// process, so a stale reference finds nothing instead of another object. Each object has a
// count of references; the last release removes it from the table, and the object dies once
// no thread is still using it (lookups hand out shared ownership for the duration of a call).
//
// The table is split into shards by reference so that threads working on different objects
// rarely wait for each other.
class THandleTable {
public:
    static THandleTable& instance();

    // Enters Aobject with one counted reference and returns that reference.
    int64_t add(std::shared_ptr<TMvxObject> Aobject);
    // One more counted reference; false when Aref is not alive.
    bool addRef(int64_t Aref);
    // One reference fewer; the last one removes the object. Unknown references are ignored.
    void release(int64_t Aref);
    // The object, or null when Aref is not alive.
    std::shared_ptr<TMvxObject> find(int64_t Aref) const;
    // The object when it is alive and carries AclassTag, else null.
    template <class T>
    std::shared_ptr<T> get(int64_t Aref, int32_t AclassTag) const {
        std::shared_ptr<TMvxObject> object = find(Aref);
        if (!object || object->classTag() != AclassTag)
            return nullptr;
        return std::static_pointer_cast<T>(object);
    }
    // Sum of the counted references of all live objects.
    int64_t liveReferences() const { return m_live.load(std::memory_order_relaxed); }

private:
    THandleTable();
    ~THandleTable();
    struct TShard;
    TShard& shardOf(int64_t Aref) const;

    std::unique_ptr<TShard[]> m_shards;
    std::atomic<int64_t> m_next;
    std::atomic<int64_t> m_live{0};
};

// Makes a new object of class T and returns its first counted reference.
template <class T, class... Args>
int64_t newRef(Args&&... Aargs) {
    return THandleTable::instance().add(std::make_shared<T>(std::forward<Args>(Aargs)...));
}

// Stores Anew in an out-slot whose current content the caller handed over: the reference
// that was there is released, as the library owns what it takes out of a slot.
void replaceSlot(int64_t* Aslot, int64_t Anew);

} // namespace vx::morvex
