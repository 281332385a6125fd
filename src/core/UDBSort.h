#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/UDBAbstract.h"
#include "core/UDBObject.h"
#include "platform/Guid.h"

namespace vx {

class TXMLTag;

// Key orders of the sorted arrays. GUIDs order by their first eight bytes, then their last
// eight, each read as a signed little-endian 64-bit number.
inline int32_t compareSortKeys(int32_t Aa, int32_t Ab) {
    return (Aa > Ab) - (Aa < Ab);
}
inline int32_t compareSortKeys(int64_t Aa, int64_t Ab) {
    return (Aa > Ab) - (Aa < Ab);
}
inline int32_t compareSortKeys(uint32_t Aa, uint32_t Ab) {
    return (Aa > Ab) - (Aa < Ab);
}
inline int32_t compareSortKeys(double Aa, double Ab) {
    return (Aa > Ab) - (Aa < Ab);
}
inline int32_t compareSortKeys(const TGUID& Aa, const TGUID& Ab) {
    int64_t a[2];
    int64_t b[2];
    std::memcpy(a, &Aa, sizeof a);
    std::memcpy(b, &Ab, sizeof b);
    if (a[0] != b[0])
        return a[0] < b[0] ? -1 : 1;
    return compareSortKeys(a[1], b[1]);
}
// Texts (UTF-8) in the order of their UTF-16 code units, case-sensitive; a prefix comes first.
int32_t compareSortKeys(std::string_view Aa, std::string_view Ab);

// Texts held by records: a zero-terminated copy that the item owns, released by the
// array's resetItem (records are raw bytes, so no std::string can live in them).
char* newTextCopy(std::string_view Atext);
// Frees the copy and clears the reference.
void freeTextCopy(char*& Atext);

// Sorted array whose key is a plain value of type Key at the start of every item (a
// subclass may place it elsewhere by overriding getItemKey). Keys are read with memcpy, so
// packed records (a GUID followed by an integer) work unaligned.
template <class Key>
class TDBAbstractSortValue : public TDBAbstractSort {
public:
    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override {
        return compareSortKeys(loadKey(AkeyA), loadKey(AkeyB));
    }

    // A hit (with allowdouble the first of equal keys), else 0.
    virtual int32_t searchIndex(const Key& Akey) const {
        return searchIndexWith([&](int32_t Aind) { return compareSortKeys(Akey, keyAt(Aind)); });
    }
    // 0 below the first key, SEARCH_ABOVE_LAST above the last; modes as in TDBAbstractSort.
    virtual int32_t searchIndexMode(const Key& Akey, uint16_t Amode) const {
        return searchIndexModeWith([&](int32_t Aind) { return compareSortKeys(Akey, keyAt(Aind)); }, Amode);
    }
    bool contains(const Key& Akey) const { return checkIndex(searchIndex(Akey)); }
    // Deletes every item with that key; true when one was deleted.
    bool deleteKey(const Key& Akey) {
        const int32_t first = searchIndexMode(Akey, SEARCH_MODE_FIRST_EQUAL);
        if (!checkIndex(first) || compareSortKeys(Akey, keyAt(first)) != 0)
            return false;
        int32_t last = first;
        while (last < maxind() && compareSortKeys(Akey, keyAt(last + 1)) == 0)
            ++last;
        deleteItems(first, last);
        return true;
    }
    Key keyAt(int32_t Aind) const { return loadKey(getItemKey(getItem(Aind))); }

protected:
    using TDBAbstractSort::TDBAbstractSort;

    static Key loadKey(const void* Akey) {
        Key key;
        std::memcpy(&key, Akey, sizeof key);
        return key;
    }
};

class TDBAbstractSortInt : public TDBAbstractSortValue<int32_t> {
    VX_CLASS(TDBAbstractSortInt)
public:
    // True when any of the values is contained.
    bool isIn(std::span<const int32_t> Afield) const;

protected:
    using TDBAbstractSortValue::TDBAbstractSortValue;
};

class TDBAbstractSortInt64 : public TDBAbstractSortValue<int64_t> {
    VX_CLASS(TDBAbstractSortInt64)
public:
    bool isIn(std::span<const int64_t> Afield) const;

protected:
    using TDBAbstractSortValue::TDBAbstractSortValue;
};

class TDBAbstractSortGuid : public TDBAbstractSortValue<TGUID> {
    VX_CLASS(TDBAbstractSortGuid)
protected:
    using TDBAbstractSortValue::TDBAbstractSortValue;
};

// 32-bit hash values, compared unsigned.
class TDBAbstractSortHash : public TDBAbstractSortValue<uint32_t> {
    VX_CLASS(TDBAbstractSortHash)
public:
    const uint32_t* getItemHash(int32_t Aind) const {
        return static_cast<const uint32_t*>(getItemKey(getItem(Aind)));
    }

protected:
    using TDBAbstractSortValue::TDBAbstractSortValue;
};

// Items begin with a pointer to their own zero-terminated UTF-8 text, which is the key.
class TDBAbstractSortString : public TDBAbstractSort {
    VX_CLASS(TDBAbstractSortString)
public:
    // The stored text of the item (not a pointer to the pointer).
    const void* getItemKey(const void* Aitem) const override;
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override;

    int32_t searchIndex(std::string_view Akey) const;
    int32_t searchIndexMode(std::string_view Akey, uint16_t Amode) const;
    bool contains(std::string_view Akey) const { return checkIndex(searchIndex(Akey)); }
    // Deletes the item found by searchIndex, when there is one.
    void deleteKey(std::string_view Akey);
    std::string_view keyAt(int32_t Aind) const { return static_cast<const char*>(getItemKey(getItem(Aind))); }

protected:
    using TDBAbstractSort::TDBAbstractSort;
};

// Keys are short 8-bit strings (a length byte, then the bytes), ordered like memcmp on the
// shared prefix with a prefix before its extensions. The subclass defines the
// item and where its key starts.
class TDBAbstractSortShortString : public TDBAbstractSort {
    VX_CLASS(TDBAbstractSortShortString)
public:
    int32_t compareKeys(const void* AkeyA, const void* AkeyB) const override;

    virtual int32_t searchIndex(std::string_view Akey) const;
    virtual int32_t searchIndexMode(std::string_view Akey, uint16_t Amode) const;
    bool contains(std::string_view Akey) const { return checkIndex(searchIndex(Akey)); }
    void deleteKey(std::string_view Akey);
    std::string_view keyAt(int32_t Aind) const { return shortStringView(getItemKey(getItem(Aind))); }

    static std::string_view shortStringView(const void* Akey) {
        const auto* bytes = static_cast<const char*>(Akey);
        return {bytes + 1, static_cast<uint8_t>(bytes[0])};
    }

protected:
    using TDBAbstractSort::TDBAbstractSort;
};

// --- sets and maps -----------------------------------------------------------------------

class TDBSortInt : public TDBAbstractSortInt {
    VX_CLASS(TDBSortInt)
public:
    explicit TDBSortInt(int32_t Aautoinc = 64);

    int32_t add(int32_t Aint) { return addItem(&Aint); }
    void add(const TDBSortInt& Aindices);
    int32_t getItemData(int32_t Aind) const { return keyAt(Aind); }

    // Adds every value of Aints not yet contained.
    void operatorOr(const TDBSortInt& Aints);
    // Keeps only the values that Aints contains.
    void operatorAnd(const TDBSortInt& Aints);
    // Deletes the values that Aints contains.
    void operatorMinus(const TDBSortInt& Aints);
    // The set holds indices into a list from which item AdeletedIndex was deleted: greater
    // values move down by one, the deleted one becomes AnewIndex; then re-sorted (duplicates
    // stay).
    void checkDeleteIndex(int32_t AdeletedIndex, int32_t AnewIndex);
};

class TDBSortGuid : public TDBAbstractSortGuid {
    VX_CLASS(TDBSortGuid)
public:
    explicit TDBSortGuid(int32_t Aautoinc = 64);

    int32_t add(const TGUID& Aid) { return addItem(&Aid); }
    const TGUID* getItemData(int32_t Aind) const { return static_cast<const TGUID*>(getItem(Aind)); }
};

// A map over the sorted base Base: every entry is a Data record that starts with the key and
// holds the value in `data`. Key is how a key is looked up, AddKey how it is stored (object
// keys are looked up through const references). Text keys are stored as the entry's own copy
// (upper-case maps keep a second copy, `original`), released with the entry.
template <class Base, class Data, class Key, class AddKey = Key>
class TDBSortMap : public Base {
public:
    using Value = decltype(Data::data);

    ~TDBSortMap() override { this->reset(); }
    void resetItem(void* Aitem) override { releaseTexts(*static_cast<Data*>(Aitem)); }
    // Text maps: replaces the entries by copies of those of Asource (the same kind of map,
    // else nothing), each with its own copies of the texts and the same values.
    void assign(const TDBAbstract& Asource) override {
        if constexpr (textKeys) {
            if (&Asource == this || !dynamic_cast<const TDBSortMap*>(&Asource))
                return;
            this->clear();
            Base::assign(Asource);
            for (int32_t i = 1; i <= this->maxind(); ++i)
                copyTexts(*getItemData(i));
        } else {
            Base::assign(Asource);
        }
    }

    // Sorted insertion. Unless allowdouble, an existing key wins: the stored entry stays and
    // the new one is released (its text copy, and its object when the map owns objects).
    // Returns the index of the new or of the present entry.
    int32_t add(AddKey Akey, Value Adata) {
        Data item{storedKey(Akey), Adata};
        return this->addItem(&item);
    }
    // The value of the entry with key Akey (with allowdouble the first of them).
    bool get(Key Akey, Value& Adata) const {
        const int32_t ind = this->searchIndex(Akey);
        if (!this->checkIndex(ind))
            return false;
        Adata = getItemData(ind)->data;
        return true;
    }
    // The value; zero (0, null, the nil GUID) for a key that is not present.
    Value get(Key Akey) const {
        Value data{};
        get(Akey, data);
        return data;
    }
    Data* getItemData(int32_t Aind) { return static_cast<Data*>(this->getItem(Aind)); }
    const Data* getItemData(int32_t Aind) const { return static_cast<const Data*>(this->getItem(Aind)); }

protected:
    explicit TDBSortMap(int32_t Aautoinc) : Base(sizeof(Data), Aautoinc) {}

    // First index whose value is Adata, 0 when none.
    int32_t searchData(const auto& Adata) const {
        for (int32_t i = 1; i <= this->maxind(); ++i)
            if (getItemData(i)->data == Adata)
                return i;
        return 0;
    }
    // An entry with key Akey holds Adata.
    bool holds(Key Akey, const auto& Adata) const {
        int32_t ind = this->searchIndex(Akey);
        if (!this->checkIndex(ind))
            return false;
        for (; ind <= this->maxind() && this->keyAt(ind) == Akey; ++ind)
            if (getItemData(ind)->data == Adata)
                return true;
        return false;
    }

private:
    static constexpr bool textKeys = std::is_same_v<AddKey, std::string_view>;

    static auto storedKey(AddKey Akey) {
        if constexpr (textKeys)
            return newTextCopy(Akey);
        else
            return Akey;
    }
    static void releaseTexts([[maybe_unused]] Data& Aitem) {
        if constexpr (textKeys)
            freeTextCopy(Aitem.source);
        if constexpr (requires { Aitem.original; })
            freeTextCopy(Aitem.original);
    }
    static void copyTexts([[maybe_unused]] Data& Aitem) {
        if constexpr (textKeys)
            Aitem.source = newTextCopy(Aitem.source);
        if constexpr (requires { Aitem.original; })
            Aitem.original = newTextCopy(Aitem.original);
    }
};

// A map whose values are objects, owned or not as chosen at construction.
template <class Base, class Data, class Key, class AddKey = Key>
class TDBSortObjectDataMap : public TDBSortMap<Base, Data, Key, AddKey> {
    using TMap = TDBSortMap<Base, Data, Key, AddKey>;

public:
    ~TDBSortObjectDataMap() override { this->reset(); }

    bool ownData() const { return m_ownData; }
    // Releases the entry's texts and, when the map owns its objects, its object.
    void resetItem(void* Aitem) override {
        TMap::resetItem(Aitem);
        auto* item = static_cast<Data*>(Aitem);
        if (m_ownData)
            delete item->data;
        item->data = nullptr;
    }

protected:
    TDBSortObjectDataMap(bool AownData, int32_t Aautoinc) : TMap(Aautoinc), m_ownData(AownData) {}

    // Puts Adata into entry Aind; the old object is freed when Afree, unless it is Adata.
    void replaceData(int32_t Aind, TObject* Adata, bool Afree) {
        TObject*& slot = this->getItemData(Aind)->data;
        if (Afree && slot != Adata)
            delete slot;
        slot = Adata;
    }

private:
    bool m_ownData;
};

struct TDBSortIntIntMapData {
    int32_t id;
    int32_t data;
};

class TDBSortIntIntMap : public TDBSortMap<TDBAbstractSortInt, TDBSortIntIntMapData, int32_t> {
    VX_CLASS(TDBSortIntIntMap)
public:
    explicit TDBSortIntIntMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}

    // Sets the value of a present key; nothing for an absent one.
    void setData(int32_t Aid, int32_t Adata);
    // Every entry whose value is >= Adata gets Ainc added.
    void incData(int32_t Adata, int32_t Ainc);
};

struct TDBSortIntObjectMapData {
    int32_t id;
    TObject* data;
};

class TDBSortIntObjectMap
    : public TDBSortObjectDataMap<TDBAbstractSortInt, TDBSortIntObjectMapData, int32_t> {
    VX_CLASS(TDBSortIntObjectMap)
public:
    TDBSortIntObjectMap(bool AownData, int32_t Aautoinc) : TDBSortObjectDataMap(AownData, Aautoinc) {}

    // First index holding that object, 0 when none.
    int32_t search(const TObject* Adata) const { return searchData(Adata); }
    // Replaces the object of entry Aind, freeing the old one when Afree.
    void setData(int32_t Aind, TObject* Adata, bool Afree) { replaceData(Aind, Adata, Afree); }
    // Deletes the first entry from the run of Aid on that holds Adata (freed when owning).
    void deleteData(int32_t Aid, const TObject* Adata);
};

struct TDBSortStringIntMapData {
    char* source;
    int32_t data;
};

class TDBSortStringIntMap
    : public TDBSortMap<TDBAbstractSortString, TDBSortStringIntMapData, std::string_view> {
    VX_CLASS(TDBSortStringIntMap)
public:
    explicit TDBSortStringIntMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}

    // Sets the value of a present key; nothing for an absent one.
    void setData(std::string_view Asource, int32_t Adata);
};

struct TDBSortStringObjectMapData {
    char* source;
    TObject* data;
};

class TDBSortStringObjectMap
    : public TDBSortObjectDataMap<TDBAbstractSortString, TDBSortStringObjectMapData, std::string_view> {
    VX_CLASS(TDBSortStringObjectMap)
public:
    TDBSortStringObjectMap(bool AownData, int32_t Aautoinc) : TDBSortObjectDataMap(AownData, Aautoinc) {}

    // A new non-owning list of the objects of all entries with that key, in order; null
    // when there is none.
    std::unique_ptr<TDBObject> getSet(std::string_view Asource) const;
    // An entry with that key holds that object.
    bool contains(std::string_view Asource, const TObject* Adata) const { return holds(Asource, Adata); }
    using TDBAbstractSortString::contains;
};

struct TDBSortUpperStringObjectMapData {
    char* source; // the key: the text upper-cased (ASCII letters)
    char* original;
    int32_t tag;
    TObject* data;
};

// Texts found regardless of the case of their ASCII letters: the key is the upper-cased
// text, the text as given is kept beside it. Look-ups take the text as given, so callers
// pass upper-case text.
class TDBSortUpperStringObjectMap
    : public TDBSortObjectDataMap<TDBAbstractSortString, TDBSortUpperStringObjectMapData, std::string_view> {
    VX_CLASS(TDBSortUpperStringObjectMap)
public:
    TDBSortUpperStringObjectMap(bool AownData, int32_t Aautoinc) : TDBSortObjectDataMap(AownData, Aautoinc) {}

    // With a tag and no object.
    void add(std::string_view Asource, int32_t Atag) { addEntry(Asource, Atag, nullptr); }
    // With an object and tag 0.
    void add(std::string_view Asource, TObject* Adata) { addEntry(Asource, 0, Adata); }
    bool contains(std::string_view Asource, const TObject* Adata) const { return holds(Asource, Adata); }
    using TDBAbstractSortString::contains;
    // First index with that tag, 0 when none.
    int32_t getIndexByTag(int32_t Atag) const;

private:
    void addEntry(std::string_view Asource, int32_t Atag, TObject* Adata);
};

struct TDBSortGuidIntMapData {
    TGUID id;
    int32_t data;
};
static_assert(sizeof(TDBSortGuidIntMapData) == 20, "GUID-integer entries are 20 bytes with no gap");

class TDBSortGuidIntMap : public TDBSortMap<TDBAbstractSortGuid, TDBSortGuidIntMapData, const TGUID&> {
    VX_CLASS(TDBSortGuidIntMap)
public:
    explicit TDBSortGuidIntMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}

    // The value, 0 for a key that is not present.
    int32_t tryGet(const TGUID& Aid) const { return get(Aid); }

    // Growth step and count, then every entry as a typed GUID and a typed integer; loading
    // re-sorts, so the stored order does not matter.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
};

struct TDBSortGuidObjectMapData {
    TGUID id;
    TObject* data;
};

class TDBSortGuidObjectMap
    : public TDBSortObjectDataMap<TDBAbstractSortGuid, TDBSortGuidObjectMapData, const TGUID&> {
    VX_CLASS(TDBSortGuidObjectMap)
public:
    TDBSortGuidObjectMap(bool AownData, int32_t Aautoinc) : TDBSortObjectDataMap(AownData, Aautoinc) {}

    using TDBSortObjectDataMap::add;
    // Adds every entry of Amap with the same object references; at most one of the two
    // maps may own them.
    void add(const TDBSortGuidObjectMap& Amap);
    // Replaces the object of a present key (freeing the old one when owning); nothing for
    // an absent key.
    void setData(const TGUID& Aid, TObject* Adata);
    // Deletes every entry holding that object.
    void deleteData(const TObject* Adata);
};

struct TDBSortGuidGuidMapData {
    TGUID id;
    TGUID data;
};

// GUID to GUID; with allowdouble a multimap (a key may carry several values).
class TDBSortGuidGuidMap : public TDBSortMap<TDBAbstractSortGuid, TDBSortGuidGuidMapData, const TGUID&> {
    VX_CLASS(TDBSortGuidGuidMap)
public:
    explicit TDBSortGuidGuidMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}

    // Deletes the entries (Aid, Adata); true when the key was present at all.
    bool deletePair(const TGUID& Aid, const TGUID& Adata);
    // Deletes every entry whose value is Adata.
    void deleteByData(const TGUID& Adata);
    // Adds every (Aid, value) entry to Atarget.
    void copyTo(const TGUID& Aid, TDBSortGuidGuidMap& Atarget) const;

    // One child "d" per entry with the GUIDs in the attributes "id" and "data".
    void save(TXMLTag& Axmltag) const;
    // Adds the entry of every child "d"; other children are ignored.
    void load(const TXMLTag& Axmltag);
    // A new UTF-8 data file holding the entries; true when it was written.
    bool save(const std::string& Afilename) const;
    // One line "ID: {...}, Data: {...}" per entry on the standard output.
    void dump() const;
};

struct TDBSortHashObjectMapData {
    uint32_t hash;
    TObject* data;
};

// Hash values to objects it does not own; equal hashes stand side by side in the order
// they were added.
class TDBSortHashObjectMap : public TDBSortMap<TDBAbstractSortHash, TDBSortHashObjectMapData, uint32_t> {
    VX_CLASS(TDBSortHashObjectMap)
public:
    explicit TDBSortHashObjectMap(int32_t Aautoinc = 64);

    // The object of the first entry with that hash, or null.
    TObject* tryGet(uint32_t Ahash) const { return get(Ahash); }
    // Some entry holds that object.
    bool contains(const TObject* Adata) const { return searchData(Adata) > 0; }
    using TDBAbstractSortHash::contains;
};

struct TDBSortObjectInt64MapData {
    TObject* id;
    int64_t data;
};

// Object references (by address) to 64-bit values; owns nothing.
class TDBSortObjectInt64Map
    : public TDBSortMap<TDBAbstractSortObject, TDBSortObjectInt64MapData, const TObject*, TObject*> {
    VX_CLASS(TDBSortObjectInt64Map)
public:
    explicit TDBSortObjectInt64Map(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}
};

struct TDBSortObjectObjectMapData {
    TObject* id;
    TObject* data;
};

// Object references (by address) to objects; the value objects are owned or not as chosen
// at construction, the key objects never.
class TDBSortObjectObjectMap : public TDBSortObjectDataMap<TDBAbstractSortObject, TDBSortObjectObjectMapData,
                                                           const TObject*, TObject*> {
    VX_CLASS(TDBSortObjectObjectMap)
public:
    TDBSortObjectObjectMap(bool AownData, int32_t Aautoinc) : TDBSortObjectDataMap(AownData, Aautoinc) {}

    // Replaces the value of entry Aind, freeing the old one when owning.
    void setData(int32_t Aind, TObject* Adata) { replaceData(Aind, Adata, ownData()); }
};

} // namespace vx
