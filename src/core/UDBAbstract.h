#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/ClassRegistry.h"

namespace vx {

class TDataStreamInterface;
class TFileMapping;
struct TIndex2d;

// True when AitemA must stand before AitemB.
using TDBAbstractCompare = std::function<bool(const void* AitemA, const void* AitemB)>;

// What the mode searches return for a key above the last one: a fixed value, not
// count + 1, so that callers can tell "past the end" from "insert at count + 1".
inline constexpr int32_t SEARCH_ABOVE_LAST = 64000000;

// The largest growth step taken from a stream (larger stored steps are cut to it).
inline constexpr int32_t MAX_LOADED_AUTOINC = 1 << 20;

// Growable array of fixed-size records addressed from 1, kept in one raw block that grows
// by a fixed step (up to the first step it doubles from a few items, so that small lists
// stay small). Items are plain bytes to it: they are moved and copied with memcpy,
// so only resetItem may release what an item refers to. The block is on the heap, or lies in
// a private file mapping that holds the items as stored (takeMappedItems) until the list
// grows past them.
//
// A subclass passes its item size to the constructor. A subclass that overrides resetItem
// must call reset() in its own destructor: by the time the base destructor runs, the
// override can no longer be reached.
//
// Element operations do not check their indices (guard with checkIndex / trimIndex).
class TDBAbstract : public TObject {
    VX_CLASS(TDBAbstract)
public:
    TDBAbstract(const TDBAbstract&) = delete;
    TDBAbstract& operator=(const TDBAbstract&) = delete;
    ~TDBAbstract() override;

    int32_t getItemSize() const { return m_itemSize; }
    // Count of items.
    int32_t maxind() const { return m_maxind; }
    // Capacity in items.
    int32_t getDimension() const { return m_dim; }
    int32_t getAutoInc() const { return m_autoinc; }
    // A step below 1 is taken as 1.
    void setAutoInc(int32_t Aautoinc);

    // Releases what the item at Aitem owns; nothing here.
    virtual void resetItem(void* Aitem);
    // resetItem on every item, then frees the block: capacity and count 0.
    virtual void reset();
    // resetItem on every item, count 0; the block is kept for reuse.
    virtual void clear();
    // Becomes a byte copy of Asource's items (capacity := its count). Overwritten items are
    // not reset and the growth step is not copied; both arrays must share the item layout.
    virtual void assign(const TDBAbstract& Asource);

    bool hasData() const { return m_maxind > 0; }
    bool checkIndex(int32_t Aind) const { return Aind >= 1 && Aind <= m_maxind; }
    // 1 for Aindex <= 0, the count for Aindex > count, else Aindex (so 0 on an empty array
    // for any positive index).
    int32_t trimIndex(int32_t Aindex) const;
    void trimIndex(TIndex2d& Aindex) const;

    // Item Aind (1-based). Unchecked in optimised builds, as it runs in every loop over the
    // items; debug builds stop on an index outside the block (items and reserved room).
    void* getItem(int32_t Aind) {
        assert(Aind >= 1 && Aind <= m_dim);
        return m_items + static_cast<ptrdiff_t>(Aind - 1) * m_itemSize;
    }
    const void* getItem(int32_t Aind) const {
        assert(Aind >= 1 && Aind <= m_dim);
        return m_items + static_cast<ptrdiff_t>(Aind - 1) * m_itemSize;
    }
    void getItemCopy(int32_t Aind, void* Aitem) const;
    // count × item size, in 64 bits: a block may hold more than 2 GiB.
    int64_t getDataSize() const { return static_cast<int64_t>(m_maxind) * m_itemSize; }
    void* getDataPtr() { return m_items; }
    const void* getDataPtr() const { return m_items; }
    // Index of the item starting at address Aitem, 0 when no item starts there.
    int32_t getIndex(const void* Aitem) const;

    // Resizes the block to exactly Adim items; the count is not touched (nor reset).
    void setDimension(int32_t Adim);
    // Sets the count directly (0 <= Amaxind <= capacity).
    void setMaxind(int32_t Amaxind);
    // Ensures capacity >= Adim (growth as grow() says).
    void checkDimension(int32_t Adim);
    // Ensures capacity >= count + Adim.
    void checkIncDimension(int32_t Adim) { grow(static_cast<int64_t>(m_maxind) + Adim); }
    // Takes the Acount items that lie Aoffset bytes into Amapping, as they are, for the block
    // of this list, which holds no items: capacity and count become Acount and nothing is
    // copied; growing past them moves them to the heap. False, and the list as it was, when
    // the list holds items, Acount is not positive, the items do not lie whole inside the
    // mapping, or their address is no multiple of Aalign (the item type's alignment).
    bool takeMappedItems(std::unique_ptr<TFileMapping> Amapping, int64_t Aoffset, int32_t Acount,
                         size_t Aalign);
    // The items still lie in the mapping taken, and its file was cut short while they did:
    // items past the cut read as zeros, not as stored.
    bool mappedItemsCut() const;

    // Appends a copy of the item bytes at Aitem; returns the new index.
    virtual int32_t addItem(const void* Aitem);
    // Inserts after position Aind (0 = in front); Aind >= count appends. Returns the new index.
    // Aitem may be one of this array's own items.
    virtual int32_t addItemAt(int32_t Aind, const void* Aitem);
    // Appends Amaxind items copied from Aitems (which may lie in this array's own block).
    virtual void addItems(const void* Aitems, int32_t Amaxind);

    // Drops item Aind without resetItem (its data has been taken over elsewhere).
    virtual void removeItem(int32_t Aind);
    // resetItem, then removeItem.
    virtual void deleteItem(int32_t Aind);
    // Deletes items AindA..AindB; AindB = AindA - 1 deletes nothing.
    virtual void deleteItems(int32_t AindA, int32_t AindB);
    void deleteItems(const TIndex2d& Aind);

    virtual void swapItem(int32_t AindA, int32_t AindB);
    // Takes item AindA out and puts it at position AindB.
    virtual void moveItem(int32_t AindA, int32_t AindB);
    // Reverses the order of all items.
    virtual void swap();
    // Reverses the order of the items Aind.a..Aind.b.
    virtual void swap(const TIndex2d& Aind);

    // In-place heap sort (not stable): ascending in the order Acompare defines.
    void sort(const TDBAbstractCompare& Acompare);

    // Growth step and count as two typed 32-bit integers.
    void writeToStreamBase(TDataStreamInterface& Astream) const;
    // Reads growth step and count, takes over the step, makes room for exactly count +
    // stored count items and returns the stored count. A count that cannot be right (negative, or more items
    // than bytes left on the stream) records read error 21 and gives 0.
    int32_t loadFromStreamBase(TDataStreamInterface& Astream);
    // Growth step, count, then the raw item block.
    virtual void writeToStream(TDataStreamInterface& Astream) const;
    // Loads a block written by writeToStream over the start of this array (callers load
    // into empty arrays: present items are overwritten without resetItem).
    virtual void loadFromStream(TDataStreamInterface& Astream);
    // Reads a block written by writeToStream and appends its items after the present ones.
    // A block cut short keeps the items that arrived whole (and records error 21), so a
    // damaged stream never leaves a part-written record behind. Gives the items added.
    int32_t appendFromStream(TDataStreamInterface& Astream);

protected:
    // An empty array (no block) of AitemSize-byte items growing by Aautoinc.
    TDBAbstract(int32_t AitemSize, int32_t Aautoinc);

    // Heap sort with an inlinable "A before B" predicate on item pointers.
    template <class Less>
    void heapSort(const Less& Aless) {
        heapSortImpl([](const void* Actx, const void* AitemA,
                        const void* AitemB) { return (*static_cast<const Less*>(Actx))(AitemA, AitemB); },
                     &Aless);
    }

    const int32_t m_itemSize;

private:
    struct TFree {
        void operator()(std::byte* Ablock) const;
    };
    using TLessFn = bool (*)(const void* Actx, const void* AitemA, const void* AitemB);
    void heapSortImpl(TLessFn Aless, const void* Actx);
    // Ensures capacity >= Aneed: a need within the first step doubles the capacity (from
    // a small start, at most to the step), a larger one adds whole steps; bad_alloc beyond
    // what 32-bit indices can address.
    void grow(int64_t Aneed);
    // Aaddress lies inside the block, which growing or shifting may move or overwrite.
    bool inBlock(const void* Aaddress) const;
    void resetItems(int32_t AindA, int32_t AindB);

    int32_t m_dim = 0;
    int32_t m_maxind = 0;
    int32_t m_autoinc;
    // The first item: the start of m_heap, or a place inside m_mapping; null without a block.
    std::byte* m_items = nullptr;
    std::unique_ptr<std::byte, TFree> m_heap;
    std::unique_ptr<TFileMapping> m_mapping;
};

// A record array in key order; subclasses say where an item's key is and how two keys
// compare. addItem places an item behind its equals; without allowdouble an equal key
// is turned away and its record handed to resetItem. Only addItem
// keeps the order: addItemAt, addItems, moveItem, swap and loading can break it, and
// callers then call sort().
//
// Typed subclasses offer searchIndex / searchIndexMode for their key type through
// searchIndexWith / searchIndexModeWith, which take "compare the wanted key with the key
// of item i" as an inlinable callback.
//
// Mode search results (L: last index whose key is <= the key, F: first index of the run of
// equal keys). Below the first key every mode gives 0, above the last SEARCH_ABOVE_LAST.
// Stored settings and callers elsewhere may pass the numbers, so the values stay fixed.
//   mode                                key present        key absent
//   SEARCH_MODE_LAST_EQUAL (also 0, >6) L (last equal)     L (last smaller)
//   SEARCH_MODE_BEFORE_EQUAL            F - 1              L
//   SEARCH_MODE_AFTER_EQUAL             L + 1              L + 1
//   SEARCH_MODE_FIRST_EQUAL             F                  L
//   SEARCH_MODE_FIRST_NOT_SMALLER       F                  L + 1
//   SEARCH_MODE_LAST_EQUAL_OR_NEXT      L                  L + 1
inline constexpr uint16_t SEARCH_MODE_BEFORE_EQUAL = 1;
inline constexpr uint16_t SEARCH_MODE_AFTER_EQUAL = 2;
inline constexpr uint16_t SEARCH_MODE_FIRST_EQUAL = 3;
inline constexpr uint16_t SEARCH_MODE_LAST_EQUAL = 4;
inline constexpr uint16_t SEARCH_MODE_FIRST_NOT_SMALLER = 5;
inline constexpr uint16_t SEARCH_MODE_LAST_EQUAL_OR_NEXT = 6;

class TDBAbstractSort : public TDBAbstract {
    VX_CLASS(TDBAbstractSort)
public:
    bool manualsort() const { return m_manualsort; }
    // While true, addItem appends without searching or checking keys.
    void setManualsort(bool Amanualsort) { m_manualsort = Amanualsort; }
    bool allowdouble() const { return m_allowdouble; }
    void setAllowdouble(bool Aallowdouble) { m_allowdouble = Aallowdouble; }

    // Also copies manualsort and allowdouble when Asource is sorted too.
    void assign(const TDBAbstract& Asource) override;
    // Sorted insertion. The result is where the item went, or, for a refused duplicate,
    // where its equal already stands. The duplicate is then released through resetItem, in
    // the caller's own record, which must therefore be writable.
    int32_t addItem(const void* Aitem) override;

    // Pointer to the key inside the item.
    virtual const void* getItemKey(const void* Aitem) const = 0;
    // Three-way comparison of two keys: negative, 0, positive (A before, equal, after B).
    virtual int32_t compareKeys(const void* AkeyA, const void* AkeyB) const = 0;

    using TDBAbstract::sort;
    // Re-sorts all items by key.
    void sort();
    bool isSorted() const;
    // Deletes every item whose key equals that of the item before it.
    void deleteDouble();

protected:
    using TDBAbstract::TDBAbstract;

    // The searches on a key pointer through compareKeys.
    int32_t searchKeyIndex(const void* Akey) const;
    int32_t searchKeyIndexMode(const void* Akey, uint16_t Amode) const;

    // Binary search; AcompareAt(i) compares the wanted key with the key of item i (<0, 0,
    // >0). A hit, with allowdouble the first of the run of equal keys; 0 when absent.
    template <class CompareAt>
    int32_t searchIndexWith(const CompareAt& AcompareAt) const {
        return searchIndexImpl(&callCompareAt<CompareAt>, &AcompareAt);
    }
    // Mode search (table above) with the same callback.
    template <class CompareAt>
    int32_t searchIndexModeWith(const CompareAt& AcompareAt, uint16_t Amode) const {
        return searchIndexModeImpl(&callCompareAt<CompareAt>, &AcompareAt, Amode);
    }

private:
    using TCompareAtFn = int32_t (*)(const void* Actx, int32_t Aind);
    template <class CompareAt>
    static int32_t callCompareAt(const void* Actx, int32_t Aind) {
        return (*static_cast<const CompareAt*>(Actx))(Aind);
    }
    int32_t searchIndexImpl(TCompareAtFn AcompareAt, const void* Actx) const;
    int32_t searchIndexModeImpl(TCompareAtFn AcompareAt, const void* Actx, uint16_t Amode) const;

    bool m_manualsort = false;
    bool m_allowdouble = false;
};

} // namespace vx
