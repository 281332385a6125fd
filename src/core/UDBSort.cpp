/*
 * Implements key comparison, look-up, set arithmetic, maps and persistence for sorted arrays of
 * fixed-size items. The typed bases hand a comparison to the shared search routines, and the sets
 * and maps build on the index these return, which they check before touching a slot. Slots count
 * from 1 and later ones move down when one is deleted, which decides the direction of the loops
 * that delete. Code that changes a key in place or adds items with sorting switched off must call
 * sort afterwards, since look-ups depend on the order.
 */
#include "core/UDBSort.h"

#include <algorithm>
#include <cstdio>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortInt, TDBAbstractSort)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortInt64, TDBAbstractSort)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortGuid, TDBAbstractSort)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortHash, TDBAbstractSort)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortString, TDBAbstractSort)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortShortString, TDBAbstractSort)
VX_REGISTER_CLASS(TDBSortInt, TDBAbstractSortInt)
VX_REGISTER_CLASS(TDBSortIntIntMap, TDBAbstractSortInt)
VX_REGISTER_ABSTRACT_CLASS(TDBSortIntObjectMap, TDBAbstractSortInt)
VX_REGISTER_CLASS(TDBSortStringIntMap, TDBAbstractSortString)
VX_REGISTER_ABSTRACT_CLASS(TDBSortStringObjectMap, TDBAbstractSortString)
VX_REGISTER_ABSTRACT_CLASS(TDBSortUpperStringObjectMap, TDBAbstractSortString)
VX_REGISTER_CLASS(TDBSortGuid, TDBAbstractSortGuid)
VX_REGISTER_CLASS(TDBSortGuidIntMap, TDBAbstractSortGuid)
VX_REGISTER_ABSTRACT_CLASS(TDBSortGuidObjectMap, TDBAbstractSortGuid)
VX_REGISTER_CLASS(TDBSortGuidGuidMap, TDBAbstractSortGuid)
VX_REGISTER_CLASS(TDBSortHashObjectMap, TDBAbstractSortHash)
VX_REGISTER_CLASS(TDBSortObjectInt64Map, TDBAbstractSortObject)
VX_REGISTER_ABSTRACT_CLASS(TDBSortObjectObjectMap, TDBAbstractSortObject)

char* newTextCopy(std::string_view Atext) {
    // The caller owns the array and releases it with freeTextCopy, which matches new[] with
    // delete[]. The extra byte holds the terminator, so an empty text still gives a valid one-byte
    // array.
    auto* copy = new char[Atext.size() + 1];
    std::memcpy(copy, Atext.data(), Atext.size());
    copy[Atext.size()] = '\0';
    return copy;
}

// Takes the pointer by reference to null it, so a second call on the same variable does nothing.
void freeTextCopy(char*& Atext) {
    delete[] Atext;
    Atext = nullptr;
}

// Returns -1, 0 or 1. The first differing byte decides; when one text is the start of the other,
// the shorter comes first, so "ab" sorts before "abc".
int32_t compareSortKeys(std::string_view Aa, std::string_view Ab) {
    const size_t common = std::min(Aa.size(), Ab.size());
    for (size_t i = 0; i < common; ++i) {
        // char may be signed, and bytes from 0x80 up would then sort before ASCII.
        auto a = static_cast<uint8_t>(Aa[i]);
        auto b = static_cast<uint8_t>(Ab[i]);
        if (a == b)
            continue;
        // Byte order is code point order, but UTF-16 puts the surrogate pairs of characters
        // beyond U+FFFF (lead bytes F0..F4) before U+E000..U+FFFF (lead bytes EE, EF).
        if (a >= 0xEE && b >= 0xEE) {
            // Moves lead bytes F0..F4 down to E0..E4, below EE and EF. U+10000 (F0 90 80 80) thus
            // sorts before U+E000 (EE 80 80), as its surrogate D800 does in UTF-16. Both bytes
            // must be at least EE for this: against ED, an F0 turned into E0 would wrongly come
            // first.
            a = a >= 0xF0 ? static_cast<uint8_t>(a - 0x10) : a;
            b = b >= 0xF0 ? static_cast<uint8_t>(b - 0x10) : b;
        }
        return a < b ? -1 : 1;
    }
    return compareSortKeys(static_cast<int64_t>(Aa.size()), static_cast<int64_t>(Ab.size()));
}

// --- typed bases -------------------------------------------------------------------------

bool TDBAbstractSortInt::isIn(std::span<const int32_t> Afield) const {
    // Stops at the first key found; an empty span gives false.
    return std::any_of(Afield.begin(), Afield.end(), [this](int32_t Akey) { return contains(Akey); });
}

bool TDBAbstractSortInt64::isIn(std::span<const int64_t> Afield) const {
    return std::any_of(Afield.begin(), Afield.end(), [this](int64_t Akey) { return contains(Akey); });
}

// An item starts with a pointer to its text, and the text is the key, not the address. memcpy
// reads the pointer without assuming anything about the alignment of the item.
const void* TDBAbstractSortString::getItemKey(const void* Aitem) const {
    const char* text;
    std::memcpy(&text, Aitem, sizeof text);
    return text;
}

// Both keys are read up to their terminator, so neither may be null.
int32_t TDBAbstractSortString::compareKeys(const void* AkeyA, const void* AkeyB) const {
    return compareSortKeys(std::string_view(static_cast<const char*>(AkeyA)),
                           std::string_view(static_cast<const char*>(AkeyB)));
}

int32_t TDBAbstractSortString::searchIndex(std::string_view Akey) const {
    // The comparison is search key against slot key, so a negative result means the key belongs
    // before that slot. It must be the order compareKeys sorts by, or present keys would be
    // missed.
    return searchIndexWith([&](int32_t Aind) { return compareSortKeys(Akey, keyAt(Aind)); });
}

int32_t TDBAbstractSortString::searchIndexMode(std::string_view Akey, uint16_t Amode) const {
    return searchIndexModeWith([&](int32_t Aind) { return compareSortKeys(Akey, keyAt(Aind)); }, Amode);
}

// Deletes a single item, even when several share the key; an absent key changes nothing.
void TDBAbstractSortString::deleteKey(std::string_view Akey) {
    const int32_t ind = searchIndex(Akey);
    if (checkIndex(ind))
        deleteItem(ind);
}

int32_t TDBAbstractSortShortString::compareKeys(const void* AkeyA, const void* AkeyB) const {
    // compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    const int result = shortStringView(AkeyA).compare(shortStringView(AkeyB));
    return (result > 0) - (result < 0);
}

// Orders by plain bytes, without the surrogate adjustment of compareSortKeys. The two text bases
// therefore sort characters beyond U+FFFF differently, and their orders must not be mixed.
int32_t TDBAbstractSortShortString::searchIndex(std::string_view Akey) const {
    return searchIndexWith([&](int32_t Aind) {
        const int result = Akey.compare(keyAt(Aind));
        return (result > 0) - (result < 0);
    });
}

int32_t TDBAbstractSortShortString::searchIndexMode(std::string_view Akey, uint16_t Amode) const {
    return searchIndexModeWith(
        [&](int32_t Aind) {
            const int result = Akey.compare(keyAt(Aind));
            return (result > 0) - (result < 0);
        },
        Amode);
}

void TDBAbstractSortShortString::deleteKey(std::string_view Akey) {
    const int32_t ind = searchIndex(Akey);
    if (checkIndex(ind))
        deleteItem(ind);
}

// --- TDBSortInt ----------------------------------------------------------------------------

TDBSortInt::TDBSortInt(int32_t Aautoinc) : TDBAbstractSortInt(sizeof(int32_t), Aautoinc) {}

void TDBSortInt::add(const TDBSortInt& Aindices) {
    // The count is taken once: Aindices may be this set.
    const int32_t count = Aindices.maxind();
    checkIncDimension(count);
    for (int32_t i = 1; i <= count; ++i)
        add(Aindices.getItemData(i));
}

// Forms the union: {1, 3} with {3, 5} gives {1, 3, 5}. The contains test keeps a shared value from
// being entered twice even if the set allows doubles.
void TDBSortInt::operatorOr(const TDBSortInt& Aints) {
    for (int32_t i = 1; i <= Aints.maxind(); ++i)
        if (!contains(Aints.getItemData(i)))
            add(Aints.getItemData(i));
}

// Keeps only the values that are also in Aints. Running from the last slot down means a deletion
// moves only slots already visited.
void TDBSortInt::operatorAnd(const TDBSortInt& Aints) {
    for (int32_t i = maxind(); i >= 1; --i)
        if (!Aints.contains(getItemData(i)))
            deleteItem(i);
}

// The counterpart of operatorAnd. Passing the set itself empties it.
void TDBSortInt::operatorMinus(const TDBSortInt& Aints) {
    for (int32_t i = maxind(); i >= 1; --i)
        if (Aints.contains(getItemData(i)))
            deleteItem(i);
}

// Treats the values as indexes into some other list from which AdeletedIndex has been removed.
// Larger values drop by one, and the deleted one becomes AnewIndex, which is stored as given and
// so must already be in the new numbering. For {2, 5, 7} with 5 deleted and 1 as the new index,
// the values become 2, 1, 6.
void TDBSortInt::checkDeleteIndex(int32_t AdeletedIndex, int32_t AnewIndex) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        auto* value = static_cast<int32_t*>(getItem(i));
        if (*value > AdeletedIndex)
            --*value;
        else if (*value == AdeletedIndex)
            *value = AnewIndex;
    }
    // The loop overwrites keys in place, which can break the order, as with 2, 1, 6 above.
    sort();
}

TDBSortGuid::TDBSortGuid(int32_t Aautoinc) : TDBAbstractSortGuid(sizeof(TGUID), Aautoinc) {}

// --- maps ----------------------------------------------------------------------------------

void TDBSortIntIntMap::setData(int32_t Aid, int32_t Adata) {
    // An unknown id is ignored, not added. The data is not part of the key, so the order stays
    // valid.
    const int32_t ind = searchIndex(Aid);
    if (checkIndex(ind))
        getItemData(ind)->data = Adata;
}

// Shifts by stored data, not by id: with Adata 5 and Ainc 2, data of 3, 5 and 8 become 3, 7 and
// 10. Ainc may be negative.
void TDBSortIntIntMap::incData(int32_t Adata, int32_t Ainc) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TDBSortIntIntMapData* item = getItemData(i);
        if (item->data >= Adata) // 32-bit wrap-around, as the stored values have always behaved
            item->data =
                static_cast<int32_t>(static_cast<uint32_t>(item->data) + static_cast<uint32_t>(Ainc));
    }
}

void TDBSortIntObjectMap::deleteData(int32_t Aid, const TObject* Adata) {
    // The lower bound of 1 keeps the scan on existing slots when the search gives a smaller value.
    const int32_t start = std::max(searchIndexMode(Aid, SEARCH_MODE_FIRST_EQUAL), 1);
    for (int32_t i = start; i <= maxind(); ++i)
        if (getItemData(i)->data == Adata) {
            // Only the first match goes. Returning at once also avoids going on with an index that
            // now names the next item.
            deleteItem(i);
            return;
        }
}

void TDBSortStringIntMap::setData(std::string_view Asource, int32_t Adata) {
    const int32_t ind = searchIndex(Asource);
    if (checkIndex(ind))
        getItemData(ind)->data = Adata;
}

std::unique_ptr<TDBObject> TDBSortStringObjectMap::getSet(std::string_view Asource) const {
    int32_t ind = searchIndex(Asource);
    if (!checkIndex(ind))
        return nullptr;
    // The result refers to the objects without owning them, so dropping it leaves them alive. A
    // text that is not in the map gives null, not an empty list.
    auto set = std::make_unique<TDBObject>(false, 64);
    // Equal keys are neighbours, so the first different key ends the run. The bound is tested
    // first, because keyAt must not be asked for a slot past the end.
    for (; ind <= maxind() && keyAt(ind) == Asource; ++ind)
        set->add(getItemData(ind)->data);
    return set;
}

// The upper-case copy comes first in the item, where the base class reads the key, so "Abc" and
// "ABC" share the key "ABC". The second copy keeps the original spelling.
void TDBSortUpperStringObjectMap::addEntry(std::string_view Asource, int32_t Atag, TObject* Adata) {
    TDBSortUpperStringObjectMapData item{newTextCopy(upperCaseText(Asource)), newTextCopy(Asource), Atag,
                                         Adata};
    addItem(&item);
}

// The tag is not the key, so every slot may have to be looked at. Slots start at 1, which leaves 0
// free to mean none.
int32_t TDBSortUpperStringObjectMap::getIndexByTag(int32_t Atag) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->tag == Atag)
            return i;
    return 0;
}

// Writes the base part, then id and data for each slot; loadFromStream has to read in exactly this
// order.
void TDBSortGuidIntMap::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBSortGuidIntMapData* item = getItemData(i);
        Astream.writeGuid(item->id);
        Astream.writeInt(item->data);
    }
}

void TDBSortGuidIntMap::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    // Sorting is put off while items come in and done once at the end.
    setManualsort(true);
    for (int32_t i = 0; i < count; ++i) {
        TDBSortGuidIntMapData item{};
        Astream.readGuid(item.id);
        Astream.readInt(item.data);
        // A damaged stream ends the load rather than adding made-up entries.
        if (Astream.error() != 0)
            break;
        addItem(&item);
    }
    // A broken-off load comes through here too, so the entries read before the error are kept and
    // can be found.
    setManualsort(false);
    sort();
}

void TDBSortGuidObjectMap::add(const TDBSortGuidObjectMap& Amap) {
    // The count is taken once: Amap may be this map.
    const int32_t count = Amap.maxind();
    checkIncDimension(count);
    for (int32_t i = 1; i <= count; ++i)
        add(Amap.getItemData(i)->id, Amap.getItemData(i)->data);
}

void TDBSortGuidObjectMap::setData(const TGUID& Aid, TObject* Adata) {
    const int32_t ind = searchIndex(Aid);
    if (checkIndex(ind))
        replaceData(ind, Adata, ownData());
}

void TDBSortGuidObjectMap::deleteData(const TObject* Adata) {
    bool found = false;
    for (int32_t i = maxind(); i >= 1; --i) {
        TDBSortGuidObjectMapData* item = getItemData(i);
        if (item->data != Adata)
            continue;
        // The object may stand under several keys: it is freed once, after the loop.
        item->data = nullptr;
        deleteItem(i);
        found = true;
    }
    // An object that was not in the map is left alone, even when the map owns its data.
    if (found && ownData())
        delete Adata;
}

bool TDBSortGuidGuidMap::deletePair(const TGUID& Aid, const TGUID& Adata) {
    int32_t ind = searchIndexMode(Aid, SEARCH_MODE_FIRST_EQUAL);
    // Without a match the search may still give a valid slot holding a different key, so the key
    // is compared as well.
    if (!checkIndex(ind) || !(keyAt(ind) == Aid))
        return false;
    // The index moves on only when nothing was deleted, since a deletion brings the next item into
    // the same slot. For data X, Y, X and Adata X, the first slot is deleted, Y is stepped over
    // and the last X is deleted.
    while (ind <= maxind() && keyAt(ind) == Aid) {
        if (getItemData(ind)->data == Adata)
            deleteItem(ind);
        else
            ++ind;
    }
    return true;
}

// The data is not sorted, so every slot is checked, from the last down because of the deletions.
void TDBSortGuidGuidMap::deleteByData(const TGUID& Adata) {
    for (int32_t i = maxind(); i >= 1; --i)
        if (getItemData(i)->data == Adata)
            deleteItem(i);
}

void TDBSortGuidGuidMap::copyTo(const TGUID& Aid, TDBSortGuidGuidMap& Atarget) const {
    int32_t ind = searchIndexMode(Aid, SEARCH_MODE_FIRST_EQUAL);
    if (!checkIndex(ind))
        return;
    // The key test also covers an absent Aid: the search then stands on another key and nothing is
    // copied.
    for (; ind <= maxind() && keyAt(ind) == Aid; ++ind)
        Atarget.add(Aid, getItemData(ind)->data);
}

// Each pair becomes a child "d" with the parameters "id" and "data", the names load looks for.
void TDBSortGuidGuidMap::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TXMLTag* child = Axmltag.newChild("d");
        child->setParamGuid("id", getItemData(i)->id);
        child->setParamGuid("data", getItemData(i)->data);
    }
}

// Adds to what the map already holds and passes over children with other tags. Children count from
// 0, unlike the slots.
void TDBSortGuidGuidMap::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "d")
            add(child->getParamGuid("id"), child->getParamGuid("data"));
    }
}

// Builds the document in memory and writes it as a whole; a result of 0 from write counts as
// success.
bool TDBSortGuidGuidMap::save(const std::string& Afilename) const {
    TXMLFile document("", "", "");
    save(*document.getRoot());
    return document.write(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) == 0;
}

void TDBSortGuidGuidMap::dump() const {
    for (int32_t i = 1; i <= maxind(); ++i)
        std::printf("ID: %s, Data: %s\n", guidToStr(getItemData(i)->id).c_str(),
                    guidToStr(getItemData(i)->data).c_str());
}

TDBSortHashObjectMap::TDBSortHashObjectMap(int32_t Aautoinc) : TDBSortMap(Aautoinc) {
    // Different objects can have the same hash, so equal keys must be allowed to stand side by
    // side.
    setAllowdouble(true);
}

} // namespace vx
