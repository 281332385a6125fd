/*
 * Maps tree type names to a resource and a height, with one entry for each type. A height is
 * either given explicitly or taken from the size of the resource, and heightDefined tells which
 * entries still lack one. Changing the resource drops the height, so update has to run before that
 * height is relied on; load and the two merging methods finish with it. Edits through the table
 * mark it as changed, while update fills in heights without doing so.
 */
#include "buildings_trees/trees/UvxPMTreesConvertTable.h"

#include <cmath>

#include "core/UXMLTag.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMTreesConvertTableDB, TDBAbstractSortShortString)
VX_REGISTER_CLASS(TvxPMTreesConvertTable, TvxPMObject)

namespace {

constexpr int32_t TABLE_AUTOINC = 25;

} // namespace

TvxPMTreesConvertTableDB::TvxPMTreesConvertTableDB()
    : TDBAbstractSortShortString(sizeof(TvxPMTreesConvertTableData), TABLE_AUTOINC) {}

// The name goes through the same set as in addEntry, so the search compares it in the form in
// which types are stored.
int32_t TvxPMTreesConvertTableDB::searchIndex(std::string_view Atype) const {
    TvxPMTreeType key{};
    key.set(Atype);
    return TDBAbstractSortShortString::searchIndex(key.view());
}

int32_t TvxPMTreesConvertTableDB::addEntry(std::string_view Atype) {
    TvxPMTreesConvertTableData entry{};
    entry.typ.set(Atype);
    // A type already present is turned away and its index given back.
    return addItem(&entry);
}

void TvxPMTreesConvertTableDB::setHeight(int32_t Aind, double Aheight) {
    PvxPMTreesConvertTableData entry = getEntry(Aind);
    entry->height = Aheight;
    entry->heightDefined = true;
}

// The old height belonged to the old resource, so it is dropped, even one set by hand. A caller
// that wants a height of its own has to set it after this call.
void TvxPMTreesConvertTableDB::setRid(int32_t Aind, std::string_view Arid) {
    PvxPMTreesConvertTableData entry = getEntry(Aind);
    entry->rid.set(Arid);
    entry->heightDefined = false;
    entry->height = 0.0;
}

// --- TvxPMTreesConvertTable ----------------------------------------------------------------------

void TvxPMTreesConvertTable::reset() {
    m_entries.clear();
    TvxPMObject::reset();
}

int32_t TvxPMTreesConvertTable::addEntry(std::string_view Atype) {
    // For a type already present only its index comes back, but the table is marked as changed all
    // the same.
    const int32_t ind = m_entries.addEntry(Atype);
    setChanged();
    return ind;
}

void TvxPMTreesConvertTable::deleteEntry(int32_t Aind) {
    if (!m_entries.checkIndex(Aind))
        return;
    m_entries.deleteItem(Aind);
    setChanged();
}

void TvxPMTreesConvertTable::setHeight(int32_t Aind, double Aheight) {
    // A difference within HEIGHT_EPS counts as no change and leaves the table unmarked.
    if (std::abs(getEntry(Aind)->height - Aheight) <= HEIGHT_EPS)
        return;
    m_entries.setHeight(Aind, Aheight);
    setChanged();
}

void TvxPMTreesConvertTable::setRid(int32_t Aind, std::string_view Arid) {
    // The new id is compared in its stored form. Leaving early for an equal id matters, because
    // setting it again would throw away the height.
    TShortText<RESOURCE_ID_MAX> rid{};
    rid.set(Arid);
    if (getEntry(Aind)->rid.view() == rid.view())
        return;
    m_entries.setRid(Aind, Arid);
    setChanged();
}

const TvxPMTreesConvertTableData*
TvxPMTreesConvertTable::get(std::string_view Atype,
                            const TvxPMTreesConvertTableEntryCheckFunction& Acheck) const {
    // Null means either an unknown type or an entry turned down by Acheck; an empty Acheck accepts
    // the entry.
    const int32_t ind = searchIndex(Atype);
    if (!m_entries.checkIndex(ind))
        return nullptr;
    const TvxPMTreesConvertTableData* entry = getEntry(ind);
    return (Acheck && !Acheck(*entry)) ? nullptr : entry;
}

// The separator goes in only between types. For a table listing ash, oak and yew, with ';' and an
// Aexcept that contains oak, the result is "ash;yew".
std::string TvxPMTreesConvertTable::getTypes(char Aseparator, const TvxPMTreesConvertTable* Aexcept) const {
    std::string text;
    for (int32_t i = 1; i <= getEntryCount(); ++i) {
        const std::string type = getEntry(i)->typ.get();
        if (Aexcept && Aexcept->searchIndex(type) > 0)
            continue;
        if (text.empty())
            text = type;
        else
            text += Aseparator + type;
    }
    return text;
}

// heightDefined is copied along with the height, so a following update leaves a known height alone
// and measures only an open one.
void TvxPMTreesConvertTable::insertCopy(const TvxPMTreesConvertTableData& Aentry) {
    TvxPMTreesConvertTableData copy = Aentry;
    m_entries.addItem(&copy);
    setChanged();
}

// Own types missing from Atable are deleted first, then the shared ones are adjusted and the new
// ones copied: own A, B and other B, C end as B, C. The first loop runs backwards because a
// deletion shifts the entries behind it.
void TvxPMTreesConvertTable::assign(const TvxPMTreesConvertTable& Atable) {
    for (int32_t i = getEntryCount(); i >= 1; --i)
        if (Atable.searchIndex(getEntry(i)->typ.get()) == 0)
            deleteEntry(i);
    for (int32_t i = 1; i <= Atable.getEntryCount(); ++i) {
        const TvxPMTreesConvertTableData& other = *Atable.getEntry(i);
        // The other table's text is already in stored form, so the base search is called without
        // the conversion.
        const int32_t own = m_entries.TDBAbstractSortShortString::searchIndex(other.typ.view());
        if (own > 0) {
            // The resource has to come before the height, since a changed resource clears the
            // height.
            setRid(own, other.rid.get());
            setHeight(own, other.height);
        } else {
            insertCopy(other);
        }
    }
    update();
}

void TvxPMTreesConvertTable::add(const TvxPMTreesConvertTable& Atable) {
    for (int32_t i = 1; i <= Atable.getEntryCount(); ++i) {
        const TvxPMTreesConvertTableData& other = *Atable.getEntry(i);
        // For a type in both tables the own entry wins and keeps its resource and height.
        if (m_entries.TDBAbstractSortShortString::searchIndex(other.typ.view()) == 0)
            insertCopy(other);
    }
    update();
}

void TvxPMTreesConvertTable::update() {
    for (int32_t i = 1; i <= getEntryCount(); ++i) {
        PvxPMTreesConvertTableData entry = getEntry(i);
        if (entry->heightDefined)
            continue;
        double sizex = 0.0, sizey = 0.0, sizez = 0.0;
        // A resource that yields no size gives height 0, which also counts as defined, so it is
        // not asked again until setRid changes it.
        entry->height = ToglObject::getSizeFromResource(entry->rid.get(), sizex, sizey, sizez) ? sizez : 0.0;
        entry->heightDefined = true;
    }
}

// Applies the same test as save, so true means that save will write at least one "d".
bool TvxPMTreesConvertTable::hasSavedEntries() const {
    for (int32_t i = 1; i <= getEntryCount(); ++i)
        if (getEntry(i)->rid.length != 0)
            return true;
    return false;
}

void TvxPMTreesConvertTable::save(TXMLTag& Axmltag) {
    for (int32_t i = 1; i <= getEntryCount(); ++i) {
        const TvxPMTreesConvertTableData& entry = *getEntry(i);
        // A type without a resource is not saved and is therefore missing after the next load.
        if (entry.rid.length == 0)
            continue;
        TXMLTag& d = *Axmltag.newChild("d");
        d.setParam("name", entry.typ.get());
        d.setParamRid("rid", entry.rid.get());
        if (entry.heightDefined)
            d.setParamFloat("height", entry.height);
    }
    setUnChanged();
}

void TvxPMTreesConvertTable::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& d = *Axmltag.getChildAt(i);
        if (d.m_tagid != "d")
            continue;
        // A name that occurs twice yields the entry already present, so the later element's
        // resource replaces the earlier one.
        const int32_t ind = m_entries.addEntry(d.getParam("name"));
        PvxPMTreesConvertTableData entry = getEntry(ind);
        entry->rid.set(d.getParamRid("rid", ""));
        if (d.hasParam("height")) {
            entry->height = d.getParamFloat("height", 0.0);
            entry->heightDefined = true;
        }
    }
    // Only entries without a "height" attribute still need their resource measured.
    update();
    setUnChanged();
}

} // namespace vx
