#include "morvex/HandleTable.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace vx::morvex {

namespace {
constexpr int64_t SHARD_COUNT = 16;
// References start well away from 0 and from small integers so that a plain number passed
// by mistake is unlikely to name an object.
constexpr int64_t FIRST_REF = 0x100000;
} // namespace

struct THandleTable::TShard {
    struct TEntry {
        std::shared_ptr<TMvxObject> object;
        int64_t count;
    };
    mutable std::mutex lock;
    std::unordered_map<int64_t, TEntry> entries;
};

THandleTable::THandleTable() : m_shards(new TShard[SHARD_COUNT]), m_next(FIRST_REF) {}

THandleTable::~THandleTable() = default;

THandleTable& THandleTable::instance() {
    // Never destroyed: objects may still be released by static destructors of the program.
    static THandleTable* table = new THandleTable();
    return *table;
}

THandleTable::TShard& THandleTable::shardOf(int64_t Aref) const {
    return m_shards[static_cast<uint64_t>(Aref) % SHARD_COUNT];
}

int64_t THandleTable::add(std::shared_ptr<TMvxObject> Aobject) {
    const int64_t ref = m_next.fetch_add(1, std::memory_order_relaxed);
    Aobject->m_ref = ref;
    TShard& shard = shardOf(ref);
    {
        std::lock_guard guard(shard.lock);
        shard.entries.emplace(ref, TShard::TEntry{std::move(Aobject), 1});
    }
    m_live.fetch_add(1, std::memory_order_relaxed);
    return ref;
}

bool THandleTable::addRef(int64_t Aref) {
    if (Aref == 0)
        return false;
    TShard& shard = shardOf(Aref);
    std::lock_guard guard(shard.lock);
    auto it = shard.entries.find(Aref);
    if (it == shard.entries.end())
        return false;
    ++it->second.count;
    m_live.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void THandleTable::release(int64_t Aref) {
    if (Aref == 0)
        return;
    std::shared_ptr<TMvxObject> dying;
    TShard& shard = shardOf(Aref);
    {
        std::lock_guard guard(shard.lock);
        auto it = shard.entries.find(Aref);
        if (it == shard.entries.end())
            return;
        m_live.fetch_sub(1, std::memory_order_relaxed);
        if (--it->second.count > 0)
            return;
        dying = std::move(it->second.object);
        shard.entries.erase(it);
    }
    // The object's destructor may release further references (its children, a callback
    // calling back into the program): it runs here, outside the shard's lock.
    dying.reset();
}

std::shared_ptr<TMvxObject> THandleTable::find(int64_t Aref) const {
    if (Aref == 0)
        return nullptr;
    TShard& shard = shardOf(Aref);
    std::lock_guard guard(shard.lock);
    auto it = shard.entries.find(Aref);
    return it == shard.entries.end() ? nullptr : it->second.object;
}

void replaceSlot(int64_t* Aslot, int64_t Anew) {
    if (!Aslot) {
        THandleTable::instance().release(Anew);
        return;
    }
    const int64_t old = *Aslot;
    *Aslot = Anew;
    THandleTable::instance().release(old);
}

} // namespace vx::morvex
