/*
 * Keeps a tree in which each entry owns its children and points back to its owner. Children enter
 * through adopt and leave singly through deleteChild, and both keep the owner's id lookup, m_idmap
 * plus the waiting list m_idpending, in step. That lookup is built by the first search by id and
 * dropped when all children go or a child's id changes. Searches by other data walk the tree
 * through searchIf. The iterators need setFirst before getNext, and the tree's shape must stay the
 * same between their steps, because they remember a child index.
 */
#include "ui/trees/UTreeViewEntry.h"

#include "core/UCharSet.h"
#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UStrUtils.h"

#include <algorithm>

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TTreeViewEntry, TObject)

namespace {

// Constructors that get no id take a fresh GUID from here, so that a search by id can tell their
// entries apart.
TGUID newTagId() {
    TGUID id;
    createGuid(id);
    return id;
}

// The entry that follows Aentry (index Aind in its owner) in a pre-order walk of Aroot's
// subtree, with Aind moved to its index; null at the end of the walk.
TTreeViewEntry* nextPreOrder(TTreeViewEntry* Aentry, const TTreeViewEntry* Aroot, int32_t& Aind) {
    // With root R holding A and B, and A holding A1, the walk goes R, A, A1, B. From A1 (index 0)
    // there is no sibling, so it climbs to A (index 0) and takes B at index 1.
    if (Aentry->hasChildren()) {
        Aind = 0;
        return Aentry->child(0);
    }
    // The test against Aroot keeps the walk inside the subtree: without it, a root that has an
    // owner would lead on to its own siblings.
    while (Aentry != Aroot && Aentry->owner()) {
        TTreeViewEntry* owner = Aentry->owner();
        if (Aind + 1 < owner->childCount())
            return owner->child(++Aind);
        Aentry = owner;
        Aind = owner->getOwnerIndex();
    }
    return nullptr;
}

} // namespace

TTreeViewEntry::TTreeViewEntry(int32_t Atyp, std::string Atext, int32_t Atag, TObject* Atagdata) {
    init(Atyp, std::move(Atext), newTagId(), Atag, Atagdata);
}

TTreeViewEntry::TTreeViewEntry(int32_t Atyp, std::string Atext, TObject* Atagdata) {
    init(Atyp, std::move(Atext), newTagId(), 0, Atagdata);
}

TTreeViewEntry::TTreeViewEntry(int32_t Atyp, std::string Atext, const TGUID& AtagId, int32_t Atag,
                               TObject* Atagdata) {
    init(Atyp, std::move(Atext), AtagId, Atag, Atagdata);
}

TTreeViewEntry::TTreeViewEntry(int32_t Atyp, std::string Atext, const TGUID& AtagId, TObject* Atagdata) {
    init(Atyp, std::move(Atext), AtagId, 0, Atagdata);
}

void TTreeViewEntry::init(int32_t Atyp, std::string Atext, const TGUID& AtagId, int32_t Atag,
                          TObject* Atagdata) {
    typ = Atyp;
    text = std::move(Atext);
    tag = Atag;
    tagdata = Atagdata;
    m_tagid = AtagId;
    // The image follows from typ, so this must come after typ is set.
    setImageIndex();
}

TTreeViewEntry::~TTreeViewEntry() = default;

// An index out of range gives null instead of an error.
TTreeViewEntry* TTreeViewEntry::child(int32_t Aind) const {
    return Aind >= 0 && Aind < childCount() ? m_childs[static_cast<size_t>(Aind)].get() : nullptr;
}

void TTreeViewEntry::reset() {
    deleteChilds();
}

// Both ways of adding a child end here. The index is clamped: with 3 children, -1 inserts at the
// front and 99 appends. The raw pointer is taken first because Achild is empty once it has been
// moved into the list.
TTreeViewEntry* TTreeViewEntry::adopt(int32_t Aind, std::unique_ptr<TTreeViewEntry> Achild) {
    TTreeViewEntry* child = Achild.get();
    if (!child)
        return nullptr;
    child->m_owner = this;
    m_childs.insert(m_childs.begin() + std::clamp(Aind, 0, childCount()), std::move(Achild));
    // Without a map nothing needs noting, since the first search by id reads all children anyway.
    // With one, the child waits in m_idpending, which spares a sort for each insertion.
    if (m_idmap)
        m_idpending.push_back(child);
    return child;
}

TTreeViewEntry* TTreeViewEntry::addChild(std::unique_ptr<TTreeViewEntry> Achild) {
    return adopt(childCount(), std::move(Achild));
}

TTreeViewEntry* TTreeViewEntry::insertChild(int32_t Aind, std::unique_ptr<TTreeViewEntry> Achild) {
    return adopt(Aind, std::move(Achild));
}

// Takes the child out of the list and hands it to the caller, or frees it with its whole subtree
// and returns null if Afreechild is set. A bad index also returns null.
std::unique_ptr<TTreeViewEntry> TTreeViewEntry::deleteChild(int32_t Aind, bool Afreechild) {
    if (Aind < 0 || Aind >= childCount())
        return nullptr;
    std::unique_ptr<TTreeViewEntry> child = std::move(m_childs[static_cast<size_t>(Aind)]);
    m_childs.erase(m_childs.begin() + Aind);
    // The child may be in the map or still waiting, so both are cleared while its pointer is
    // valid. Maps of higher ancestors need no change, because each holds direct children only.
    if (m_idmap) {
        std::erase(m_idpending, child.get());
        m_idmap->deleteData(child.get());
    }
    child->m_owner = nullptr;
    if (Afreechild)
        child.reset();
    return child;
}

std::unique_ptr<TTreeViewEntry> TTreeViewEntry::deleteChild(const TTreeViewEntry* Achild, bool Afreechild) {
    const int32_t ind = getChildIndex(Achild);
    return ind < 0 ? nullptr : deleteChild(ind, Afreechild);
}

void TTreeViewEntry::deleteChilds() {
    // The map and the waiting list hold plain pointers to the children, so they go before the
    // children are freed.
    dropIdMap();
    m_childs.clear();
}

// The list counts from 1. Objects that are not tree entries, and entries without an owner, are
// passed over.
void TTreeViewEntry::deleteChilds(const TDBObject& Achilds) {
    for (int32_t i = 1; i <= Achilds.maxind(); ++i) {
        auto* entry = dynamic_cast<TTreeViewEntry*>(Achilds.getObject(i));
        if (entry && entry->m_owner)
            entry->m_owner->deleteChild(entry, true);
    }
}

// Works from the bottom up, so a parent emptied by the first loop is itself removed one level
// higher. If A holds only B, both of type Atyp and B empty, B goes first and then A. The entry the
// call starts on stays, even if it ends up empty.
void TTreeViewEntry::deleteEmtyEntries(int32_t Atyp, bool AonlyTaged) {
    for (auto& child : m_childs)
        child->deleteEmtyEntries(Atyp, AonlyTaged);
    // Running backwards keeps the indices still to be visited valid after a removal.
    for (int32_t i = childCount() - 1; i >= 0; --i) {
        const TTreeViewEntry& child = *m_childs[static_cast<size_t>(i)];
        if (child.typ == Atyp && !child.hasChildren() && (!AonlyTaged || child.tagedForDelete))
            deleteChild(i, true);
    }
}

void TTreeViewEntry::setUnTaged() {
    tagedForDelete = false;
    for (auto& child : m_childs)
        child->setUnTaged();
}

// Removes the topmost matches below this entry together with everything under them, whatever tags
// those descendants have. This entry's own tag is not tested.
void TTreeViewEntry::deleteByTag(int32_t Atag) {
    // A match is collected without descending into it, so nothing is freed twice.
    std::vector<TTreeViewEntry*> found;
    std::function<void(TTreeViewEntry&)> collect = [&](TTreeViewEntry& Aentry) {
        for (auto& child : Aentry.m_childs) {
            if (child->tag == Atag)
                found.push_back(child.get());
            else
                collect(*child);
        }
    };
    collect(*this);
    for (TTreeViewEntry* entry : found)
        entry->m_owner->deleteChild(entry, true);
}

// Sorts the direct children only, by their upper-case text. The keys are computed once per child
// instead of in each comparison, and the stable sort leaves names with equal keys, such as "abc"
// and "ABC", in their former order. The id lookup stays valid because the entries themselves do
// not move in memory.
void TTreeViewEntry::sortByName() {
    std::vector<std::pair<std::string, std::unique_ptr<TTreeViewEntry>>> keyed;
    keyed.reserve(m_childs.size());
    for (auto& child : m_childs)
        keyed.emplace_back(upperCaseText(child->text), std::move(child));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& Aa, const auto& Ab) { return Aa.first < Ab.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_childs[i] = std::move(keyed[i].second);
}

int32_t TTreeViewEntry::getChildIndex(const TTreeViewEntry* Achild) const {
    for (size_t i = 0; i < m_childs.size(); ++i)
        if (m_childs[i].get() == Achild)
            return static_cast<int32_t>(i);
    return -1;
}

// Searches the owner's list, so the cost grows with the number of siblings; -1 means there is no
// owner.
int32_t TTreeViewEntry::getOwnerIndex() const {
    return m_owner ? m_owner->getChildIndex(this) : -1;
}

// Counts all descendants but not this entry, which is why createIdEntryMap adds 1.
int32_t TTreeViewEntry::getAllChildCount() const {
    int32_t count = childCount();
    for (const auto& child : m_childs)
        count += child->getAllChildCount();
    return count;
}

int32_t TTreeViewEntry::getVisibleChildCount() const {
    return static_cast<int32_t>(
        std::count_if(m_childs.begin(), m_childs.end(), [](const auto& c) { return !c->hide; }));
}

// A hidden child still counts if something below it is not hidden, unlike in getVisibleChildCount,
// which looks at the direct children's own hide alone.
bool TTreeViewEntry::hasVisibleChildren() const {
    return std::any_of(m_childs.begin(), m_childs.end(),
                       [](const auto& c) { return !c->hide || c->hasVisibleChildren(); });
}

bool TTreeViewEntry::hasEditChildren() const {
    return std::any_of(m_childs.begin(), m_childs.end(),
                       [](const auto& c) { return c->canedit || c->hasEditChildren(); });
}

// Entries with typ 0 are folders: their own flags are ignored, but their children are examined.
// One common bit is enough, so flags 4 match an Aflag of 6.
bool TTreeViewEntry::hasFlaggedChildrenWithoutFolders(int32_t Aflag) const {
    return std::any_of(m_childs.begin(), m_childs.end(), [Aflag](const auto& c) {
        return (c->typ != 0 && (c->flags & Aflag) > 0) || c->hasFlaggedChildrenWithoutFolders(Aflag);
    });
}

// Only folders directly below this entry are considered, though a hidden one counts if it has
// something visible inside.
bool TTreeViewEntry::hasVisibleFolders() const {
    return std::any_of(m_childs.begin(), m_childs.end(),
                       [](const auto& c) { return c->typ == 0 && (!c->hide || c->hasVisibleChildren()); });
}

void TTreeViewEntry::setHide(bool Ahide, bool Arecursive) {
    hide = Ahide;
    if (Arecursive)
        for (auto& child : m_childs)
            child->setHide(Ahide, true);
}

void TTreeViewEntry::setExpand(bool Aexpanded, bool Arecursive) {
    expanded = Aexpanded;
    if (Arecursive)
        for (auto& child : m_childs)
            child->setExpand(Aexpanded, true);
}

// Alevels counts the levels below this entry: 0 expands just this entry, 1 also its children.
// Deeper entries keep their state.
void TTreeViewEntry::setExpandLevels(int32_t Alevels) {
    expanded = true;
    if (Alevels > 0)
        for (auto& child : m_childs)
            child->setExpandLevels(Alevels - 1);
}

// Actions 0, 1 and 2 assign, clear and add the bits; 3, 4 and 5 do the same but leave folders (typ
// 0) unchanged. With flags 7 and Aflags 2, action 4 becomes 1 and gives 5 on an entry that is not
// a folder. Other actions change nothing.
void TTreeViewEntry::setFlags(int32_t Aflags, int32_t Aaction, bool Arecursive) {
    const bool leavesOnly = Aaction >= 3 && Aaction <= 5;
    if (!leavesOnly || typ != 0) {
        switch (leavesOnly ? Aaction - 3 : Aaction) {
        case 0:
            flags = Aflags;
            break;
        case 1:
            flags &= ~Aflags;
            break;
        case 2:
            flags |= Aflags;
            break;
        default:
            break;
        }
    }
    // The original Aaction is passed on, so each descendant decides for itself whether it is a
    // folder; a skipped folder does not shield its contents.
    if (Arecursive)
        for (auto& child : m_childs)
            child->setFlags(Aflags, Aaction, true);
}

void TTreeViewEntry::setFlagsSelect(int32_t Aflags, int32_t Aaction) {
    for (auto& child : m_childs) {
        // Not recursive, because the selection of each descendant is tested separately by the call
        // below. This entry itself is left alone.
        if (child->select)
            child->setFlags(Aflags, Aaction, false);
        child->setFlagsSelect(Aflags, Aaction);
    }
}

void TTreeViewEntry::replaceTag(int32_t AoldTag, int32_t AnewTag) {
    if (tag == AoldTag)
        tag = AnewTag;
    for (auto& child : m_childs)
        child->replaceTag(AoldTag, AnewTag);
}

void TTreeViewEntry::setTagId(const TGUID& AtagId) {
    if (AtagId == m_tagid)
        return;
    // The owner's map is sorted by the children's ids, so it would look for this entry under the
    // old one. It is rebuilt by the next search. This entry's own map holds its children's ids and
    // stays valid.
    if (m_owner)
        m_owner->dropIdMap();
    m_tagid = AtagId;
}

// Types 1 to 4 map to images 3 to 6, so typ 3 gives 5. Any other type except 0 keeps the image
// index it had.
void TTreeViewEntry::setImageIndex() {
    switch (typ) {
    case 0:
        imageindex = 0;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        imageindex = typ + 2;
        break;
    default:
        break;
    }
}

void TTreeViewEntry::setDeselect(bool AaltSelection) {
    (AaltSelection ? altselect : select) = false;
    for (auto& child : m_childs)
        child->setDeselect(AaltSelection);
}

void TTreeViewEntry::setDeselectAll() {
    select = false;
    altselect = false;
    for (auto& child : m_childs)
        child->setDeselectAll();
}

void TTreeViewEntry::setCleanSelection(bool AaltSelection) {
    auto it = getSelectionIterator(this, AaltSelection);
    // Entries are collected first and cleared after the walk, so the iterator does not read marks
    // that are changing under it.
    std::vector<TTreeViewEntry*> below;
    for (bool ok = it->setFirst(); ok; ok = it->getNext()) {
        for (const TTreeViewEntry* up = it->current()->m_owner; up; up = up->m_owner)
            if (up->select) {
                below.push_back(it->current());
                break;
            }
    }
    for (TTreeViewEntry* entry : below)
        entry->setDeselect(AaltSelection);
}

// Opens all ancestors of each selected entry, including those above this entry, so that no closed
// parent covers it. The selected entry itself is not expanded.
void TTreeViewEntry::expandSelection(bool AaltSelection) {
    auto it = getSelectionIterator(this, AaltSelection);
    for (bool ok = it->setFirst(); ok; ok = it->getNext())
        for (TTreeViewEntry* up = it->current()->m_owner; up; up = up->m_owner)
            up->expanded = true;
}

// Counts this entry too and stops the walk at the second selected one; the alternative selection
// plays no part.
bool TTreeViewEntry::hasMultiselect() const {
    int32_t count = 0;
    std::function<bool(const TTreeViewEntry&)> over = [&](const TTreeViewEntry& Aentry) {
        if (Aentry.select && ++count > 1)
            return true;
        return std::any_of(Aentry.m_childs.begin(), Aentry.m_childs.end(),
                           [&](const auto& c) { return over(*c); });
    };
    return over(*this);
}

void TTreeViewEntry::dropIdMap() {
    m_idmap.reset();
    m_idpending.clear();
}

// Looks among the direct children first, then, if Arecursive is set, in each child's subtree,
// where every entry with children builds its own map. This entry's own id is not tested.
TTreeViewEntry* TTreeViewEntry::search(const TGUID& Aid, bool Arecursive) {
    if (!m_idmap) {
        m_idmap = std::make_unique<TDBSortGuidObjectMap>(false, std::max(childCount(), 16));
        // Children may share an id, so doubles are allowed. Sorting is started by hand, once after
        // a batch of additions.
        m_idmap->setAllowdouble(true);
        m_idmap->setManualsort(true);
        for (auto& child : m_childs)
            m_idmap->add(child->m_tagid, child.get());
        m_idmap->sort();
    }
    // Few waiting children are cheaper to compare than to sort in; many are sorted in at
    // once, which keeps the comparisons per search small and the sorts few.
    if (m_idpending.size() > 32 + static_cast<size_t>(m_idmap->maxind()) / 8) {
        for (TTreeViewEntry* child : m_idpending)
            m_idmap->add(child->m_tagid, child);
        m_idpending.clear();
        m_idmap->sort();
    }
    // With 800 entries in the map the limit is 32 + 100 = 132: up to that many children wait and
    // are compared below, and the 133rd causes them all to be sorted in.
    if (auto* found = static_cast<TTreeViewEntry*>(m_idmap->get(Aid)))
        return found;
    for (TTreeViewEntry* child : m_idpending)
        if (child->m_tagid == Aid)
            return child;
    if (Arecursive)
        for (auto& child : m_childs)
            if (child->hasChildren())
                if (TTreeViewEntry* found = child->search(Aid, true))
                    return found;
    return nullptr;
}

// Gives the caller a map of this entry and all its descendants. It is a snapshot: later
// insertions, removals and id changes in the tree do not reach it, and its pointers are valid only
// as long as the entries live.
std::unique_ptr<TDBSortGuidObjectMap> TTreeViewEntry::createIdEntryMap() {
    auto map = std::make_unique<TDBSortGuidObjectMap>(false, std::max(getAllChildCount() + 1, 16));
    map->setAllowdouble(true);
    map->setManualsort(true);
    addMapTo(*map);
    map->sort();
    map->setManualsort(false);
    return map;
}

void TTreeViewEntry::addMapTo(TDBSortGuidObjectMap& Amap) {
    Amap.add(m_tagid, this);
    for (auto& child : m_childs)
        child->addMapTo(Amap);
}

// Each mode expects one type in Adata; data of another type is no match rather than an error, so a
// string given with tveMatchTag returns false.
bool TTreeViewEntry::matches(const TTreeViewEntryMatchData& Adata, int32_t Amode,
                             const TTreeViewEntryGetUserIdFunc& AgetUserId) const {
    const auto* textData = std::get_if<std::string>(&Adata);
    const auto* intData = std::get_if<int32_t>(&Adata);
    switch (Amode) {
    case tveMatchEntry: {
        const auto* entry = std::get_if<const TTreeViewEntry*>(&Adata);
        return entry && *entry == this;
    }
    case tveMatchText:
        return textData && *textData == text;
    case tveMatchTextPart:
        // Both sides are put in upper case, so "link" is found in "Blinker", whereas tveMatchText
        // needs the exact text.
        return textData && upperCaseText(text).find(upperCaseText(*textData)) != std::string::npos;
    case tveMatchTag:
        return intData && *intData == tag;
    case tveMatchTagId: {
        const auto* id = std::get_if<TGUID>(&Adata);
        return id && *id == m_tagid;
    }
    case tveMatchTagData: {
        const auto* object = std::get_if<const TObject*>(&Adata);
        return object && *object == tagdata;
    }
    case tveMatchTyp:
        return intData && *intData == typ;
    case tveMatchUserId:
        return textData && AgetUserId && AgetUserId(this) == *textData;
    default:
        return false;
    }
}

// Returns the first match in pre-order: a child, then its descendants, then the next child. This
// entry is not tested.
TTreeViewEntry* TTreeViewEntry::searchIf(const std::function<bool(const TTreeViewEntry&)>& Amatch,
                                         bool Arecursive) const {
    for (const auto& child : m_childs) {
        if (Amatch(*child))
            return child.get();
        if (Arecursive)
            if (TTreeViewEntry* found = child->searchIf(Amatch, true))
                return found;
    }
    return nullptr;
}

TTreeViewEntry* TTreeViewEntry::search(const TTreeViewEntryMatchData& Adata, int32_t Amode, bool Arecursive,
                                       const TTreeViewEntryGetUserIdFunc& AgetUserId) const {
    return searchIf([&](const TTreeViewEntry& e) { return e.matches(Adata, Amode, AgetUserId); }, Arecursive);
}

// Both conditions must hold for the same entry.
TTreeViewEntry* TTreeViewEntry::search(const TTreeViewEntryMatchData& Adata1,
                                       const TTreeViewEntryMatchData& Adata2, int32_t Amode1, int32_t Amode2,
                                       bool Arecursive, const TTreeViewEntryGetUserIdFunc& AgetUserId) const {
    return searchIf(
        [&](const TTreeViewEntry& e) {
            return e.matches(Adata1, Amode1, AgetUserId) && e.matches(Adata2, Amode2, AgetUserId);
        },
        Arecursive);
}

// The tag range includes both ends; the overload for a single tag passes it as minimum and
// maximum.
TTreeViewEntry* TTreeViewEntry::searchByTag(const TTreeViewEntryMatchData& Adata, int32_t Amode,
                                            int32_t AtagMin, int32_t AtagMax, bool Arecursive,
                                            const TTreeViewEntryGetUserIdFunc& AgetUserId) const {
    return searchIf(
        [&](const TTreeViewEntry& e) {
            return e.tag >= AtagMin && e.tag <= AtagMax && e.matches(Adata, Amode, AgetUserId);
        },
        Arecursive);
}

TTreeViewEntry* TTreeViewEntry::searchByTag(const TTreeViewEntryMatchData& Adata, int32_t Amode, int32_t Atag,
                                            bool Arecursive,
                                            const TTreeViewEntryGetUserIdFunc& AgetUserId) const {
    return searchByTag(Adata, Amode, Atag, Atag, Arecursive, AgetUserId);
}

// Finds the next entry containing Atext after Aentry, so passing in the last hit steps through all
// hits. Without Aentry the search starts at the top.
TTreeViewEntry* TTreeViewEntry::search(const std::string& Atext, const TTreeViewEntry* Aentry) const {
    const TTreeViewEntryMatchData data = Atext;
    const auto hit = [&](const TTreeViewEntry& e) { return e.matches(data, tveMatchTextPart, {}); };
    if (Aentry) {
        if (TTreeViewEntry* found = Aentry->searchIf(hit, true))
            return found;
        // The following siblings of the entry, then of each ancestor, up to this entry.
        for (const TTreeViewEntry* level = Aentry; level && level != this && level->m_owner;
             level = level->m_owner) {
            const TTreeViewEntry* owner = level->m_owner;
            for (int32_t i = level->getOwnerIndex() + 1; i < owner->childCount(); ++i) {
                TTreeViewEntry* sibling = owner->child(i);
                if (hit(*sibling))
                    return sibling;
                if (TTreeViewEntry* found = sibling->searchIf(hit, true))
                    return found;
            }
        }
    }
    // Nothing follows, so the search wraps round to the start. If Aentry holds the only hit, it is
    // returned again.
    return searchIf(hit, true);
}

// Builds the path from the topmost ancestor down, cleaning each name separately. The separator is
// left out while the path is empty, so a root whose cleaned name is empty does not produce a
// leading one.
std::string TTreeViewEntry::getPath(const TClearNameFunc& Aclearer, int32_t Aseparator) const {
    if (!m_owner)
        return Aclearer(text);
    std::string path = m_owner->getPath(Aclearer, Aseparator);
    if (!path.empty())
        path += getDelimiterChar(Aseparator);
    return path + Aclearer(text);
}

// Gives the path of the owner, without this entry's own text; it is empty for a root.
std::string TTreeViewEntry::getPathName(const TClearNameFunc& Aclearer, int32_t Aseparator) const {
    return m_owner ? m_owner->getPath(Aclearer, Aseparator) : std::string();
}

std::string TTreeViewEntry::getPathName() const {
    return getPathName(&clearPureName, 9);
}

std::string TTreeViewEntry::clearPathName(const std::string& Aname) {
    return makeValidFileName(Aname);
}

std::string TTreeViewEntry::clearNoPathName(const std::string& Aname) {
    return std::string(trimView(Aname));
}

// Returns the name unchanged, for callers of getPath that want the texts as they are.
std::string TTreeViewEntry::clearPureName(const std::string& Aname) {
    return Aname;
}

// --- iterators ---------------------------------------------------------------------------

void TTreeViewEntryIterator::setRoot(TTreeViewEntry* Aroot) {
    m_root = Aroot;
    m_current = nullptr;
    m_ind = 0;
}

bool TTreeViewEntryIterator::setFirst() {
    m_current = m_root;
    m_ind = 0;
    return m_root != nullptr;
}

bool TTreeViewEntryIterator::getNext() {
    if (!m_current)
        return false;
    // nextPreOrder changes the index even when it finds nothing, so it works on a copy. At the end
    // m_current and m_ind still describe the last entry, and another call returns false again.
    int32_t ind = m_ind;
    TTreeViewEntry* next = nextPreOrder(m_current, m_root, ind);
    if (!next)
        return false;
    m_current = next;
    m_ind = ind;
    return true;
}

bool TTreeViewEntrySelectionIterator::skipUnmarked() {
    // The base class version is called on purpose: this class's getNext calls skipUnmarked itself.
    // The current entry is tested first, so the root can be a result. After a false return the
    // current entry may be an unmarked one and must not be used as a hit.
    while (!marked(*m_current))
        if (!TTreeViewEntryIterator::getNext())
            return false;
    return true;
}

bool TTreeViewEntrySelectionIterator::setFirst() {
    // The order matters: skipUnmarked reads m_current, which is null if there is no root.
    return TTreeViewEntryIterator::setFirst() && skipUnmarked();
}

bool TTreeViewEntrySelectionIterator::getNext() {
    return TTreeViewEntryIterator::getNext() && skipUnmarked();
}

// The caller owns the iterator but not the tree, and steps either kind through the same base type.
std::unique_ptr<TTreeViewEntrySelectionIterator> getSelectionIterator(TTreeViewEntry* Aroot,
                                                                      bool AaltSelection) {
    if (AaltSelection)
        return std::make_unique<TTreeViewEntryAltSelectionIterator>(Aroot);
    return std::make_unique<TTreeViewEntrySelectionIterator>(Aroot);
}

} // namespace vx
