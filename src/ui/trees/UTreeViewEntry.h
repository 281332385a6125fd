#pragma once

// The nodes of the owner-drawn tree control and the walks over them. Entries are plain
// data: the control, the tree-state persistence and the tree builders change them directly.

#include "core/ClassRegistry.h"
#include "platform/Guid.h"
#include "ui/canvas/UCanvas.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vx {

class TDBObject;
class TDBSortGuidObjectMap;
class TTreeViewEntry;

using TTreeViewEntryArray = std::vector<std::unique_ptr<TTreeViewEntry>>;
// An entry's user id as its owner of the tree defines it.
using TTreeViewEntryGetUserIdFunc = std::function<std::string(const TTreeViewEntry* Aentry)>;
// Cleans one name of a path; the same type as the scene tree's, so both can be seen at once.
using TClearNameFunc = std::function<std::string(const std::string& Aname)>;

// What a search by mode compares with: an entry (mode 0), a text (1, 2, 7), an integer
// (3, 6), a GUID (4) or an object (5). A value of the wrong kind for the mode never matches.
using TTreeViewEntryMatchData =
    std::variant<const TTreeViewEntry*, std::string, int32_t, TGUID, const TObject*>;

// Match modes of the searches.
inline constexpr int32_t tveMatchEntry = 0;
inline constexpr int32_t tveMatchText = 1;
inline constexpr int32_t tveMatchTextPart = 2;
inline constexpr int32_t tveMatchTag = 3;
inline constexpr int32_t tveMatchTagId = 4;
inline constexpr int32_t tveMatchTagData = 5;
inline constexpr int32_t tveMatchTyp = 6;
inline constexpr int32_t tveMatchUserId = 7;

class TTreeViewEntry : public TObject {
    VX_CLASS(TTreeViewEntry)
public:
    TTreeViewEntry(int32_t Atyp, std::string Atext, int32_t Atag, TObject* Atagdata);
    TTreeViewEntry(int32_t Atyp, std::string Atext, TObject* Atagdata);
    TTreeViewEntry(int32_t Atyp, std::string Atext, const TGUID& AtagId, int32_t Atag, TObject* Atagdata);
    TTreeViewEntry(int32_t Atyp, std::string Atext, const TGUID& AtagId, TObject* Atagdata);
    ~TTreeViewEntry() override;
    TTreeViewEntry(const TTreeViewEntry&) = delete;
    TTreeViewEntry& operator=(const TTreeViewEntry&) = delete;

    // 0 marks a folder; other values are leaf kinds of the tree's owner.
    int32_t typ;
    std::string text;
    int32_t imageindex = 0;
    int32_t tag;
    // Never owned by the entry.
    TObject* tagdata;
    // Bit k: state of the k-th check box of the row.
    int32_t flags = 0;
    // A disabled entry is drawn greyed and never hit by the mouse.
    bool enabled = true;
    bool expanded = false;
    // Hides the entry together with its subtree.
    bool hide = false;
    bool canedit = true;
    bool select = false;
    bool altselect = false;
    bool tagedForDelete = false;
    // Bit k: the row shows the k-th check-box column, respectively button column.
    int32_t visiblechecker = 255;
    int32_t visiblebuttons = 255;
    TFontStyles style = 0;
    // -1 default; -2 to -6 the scheme's red, green, blue, cyan and yellow texts.
    TColor color = -1;
    // -1 default; -2 the alternative background.
    TColor background = -1;
    // 0 none; n draws the control's n-th state symbol.
    int32_t state = 0;

    TTreeViewEntry* owner() const { return m_owner; }
    const TGUID& tagid() const { return m_tagid; }
    int32_t childCount() const { return static_cast<int32_t>(m_childs.size()); }
    // 0-based; null outside.
    TTreeViewEntry* child(int32_t Aind) const;

    // Frees all children and the GUID index, keeping the entry itself.
    void reset();
    TTreeViewEntry* addChild(std::unique_ptr<TTreeViewEntry> Achild);
    // Aind is clamped into 0..childCount.
    TTreeViewEntry* insertChild(int32_t Aind, std::unique_ptr<TTreeViewEntry> Achild);
    // Removes the child; it is handed back unless Afreechild, which frees it.
    std::unique_ptr<TTreeViewEntry> deleteChild(int32_t Aind, bool Afreechild);
    // Nothing when Achild is not a direct child.
    std::unique_ptr<TTreeViewEntry> deleteChild(const TTreeViewEntry* Achild, bool Afreechild);
    void deleteChilds();
    // Removes each listed entry from its own owner and frees it, in list order.
    static void deleteChilds(const TDBObject& Achilds);
    // Depth first: children are cleaned before their owner is judged, so folders that held
    // only empty folders go as well.
    void deleteEmtyEntries(int32_t Atyp, bool AonlyTaged);
    void setUnTaged();
    // Frees every descendant whose tag is Atag. A match inside another match goes with it.
    void deleteByTag(int32_t Atag);
    // Orders the children by their upper-cased texts; equal texts keep their order.
    void sortByName();

    int32_t getChildIndex(const TTreeViewEntry* Achild) const;
    int32_t getOwnerIndex() const;
    int32_t getAllChildCount() const;
    int32_t getVisibleChildCount() const;
    bool hasChildren() const { return !m_childs.empty(); }
    // Some descendant at any depth is not hidden (below hidden children too).
    bool hasVisibleChildren() const;
    bool hasEditChildren() const;
    bool hasFlaggedChildrenWithoutFolders(int32_t Aflag) const;
    bool hasVisibleFolders() const;

    void setHide(bool Ahide, bool Arecursive);
    void setExpand(bool Aexpanded, bool Arecursive);
    void setExpandLevels(int32_t Alevels);
    // Actions: 0 assign, 1 clear the bits, 2 set them; 3 to 5 the same on leaves only.
    void setFlags(int32_t Aflags, int32_t Aaction, bool Arecursive);
    void setFlagsSelect(int32_t Aflags, int32_t Aaction);
    void replaceTag(int32_t AoldTag, int32_t AnewTag);
    void setTagId(const TGUID& AtagId);
    void setImageIndex();

    void setDeselect(bool AaltSelection);
    void setDeselectAll();
    // Drops from the chosen selection every entry below a normally selected ancestor.
    void setCleanSelection(bool AaltSelection);
    void expandSelection(bool AaltSelection);
    bool hasMultiselect() const;

    // By GUID tag through the lazily built index of the direct children; deeper levels only
    // when Arecursive.
    TTreeViewEntry* search(const TGUID& Aid, bool Arecursive);
    bool contains(const TGUID& Aid) { return search(Aid, false) != nullptr; }
    // An index over this entry and all its descendants; the caller owns it.
    std::unique_ptr<TDBSortGuidObjectMap> createIdEntryMap();
    void addMapTo(TDBSortGuidObjectMap& Amap);
    TTreeViewEntry* search(const TTreeViewEntryMatchData& Adata, int32_t Amode, bool Arecursive,
                           const TTreeViewEntryGetUserIdFunc& AgetUserId = {}) const;
    TTreeViewEntry* search(const TTreeViewEntryMatchData& Adata1, const TTreeViewEntryMatchData& Adata2,
                           int32_t Amode1, int32_t Amode2, bool Arecursive,
                           const TTreeViewEntryGetUserIdFunc& AgetUserId = {}) const;
    TTreeViewEntry* searchByTag(const TTreeViewEntryMatchData& Adata, int32_t Amode, int32_t AtagMin,
                                int32_t AtagMax, bool Arecursive,
                                const TTreeViewEntryGetUserIdFunc& AgetUserId = {}) const;
    TTreeViewEntry* searchByTag(const TTreeViewEntryMatchData& Adata, int32_t Amode, int32_t Atag,
                                bool Arecursive, const TTreeViewEntryGetUserIdFunc& AgetUserId = {}) const;
    // Find next: the next entry after Aentry whose text contains Atext (ignoring the case of
    // a-z), wrapping around to the start of this subtree; may return Aentry itself.
    TTreeViewEntry* search(const std::string& Atext, const TTreeViewEntry* Aentry) const;
    bool matches(const TTreeViewEntryMatchData& Adata, int32_t Amode,
                 const TTreeViewEntryGetUserIdFunc& AgetUserId) const;

    // Aseparator is a delimiter code (9 is the backslash).
    std::string getPath(const TClearNameFunc& Aclearer, int32_t Aseparator) const;
    // The path of the folder above the entry.
    std::string getPathName(const TClearNameFunc& Aclearer, int32_t Aseparator) const;
    std::string getPathName() const;
    static std::string clearPathName(const std::string& Aname);
    static std::string clearNoPathName(const std::string& Aname);
    static std::string clearPureName(const std::string& Aname);

private:
    void init(int32_t Atyp, std::string Atext, const TGUID& AtagId, int32_t Atag, TObject* Atagdata);
    TTreeViewEntry* adopt(int32_t Aind, std::unique_ptr<TTreeViewEntry> Achild);
    void dropIdMap();
    TTreeViewEntry* searchIf(const std::function<bool(const TTreeViewEntry&)>& Amatch, bool Arecursive) const;

    TTreeViewEntry* m_owner = nullptr;
    TGUID m_tagid{};
    TTreeViewEntryArray m_childs;
    // GUID tag -> direct child, made on the first search. Children added later wait in
    // m_idpending, searched one by one, until there are enough of them to be sorted in, so
    // that adding and searching by turns costs no sort per child.
    std::unique_ptr<TDBSortGuidObjectMap> m_idmap;
    std::vector<TTreeViewEntry*> m_idpending;
};

// Pre-order over a subtree, hidden and collapsed entries included.
class TTreeViewEntryIterator {
public:
    explicit TTreeViewEntryIterator(TTreeViewEntry* Aroot) : m_root(Aroot) {}
    virtual ~TTreeViewEntryIterator() = default;

    void setRoot(TTreeViewEntry* Aroot);
    TTreeViewEntry* current() const { return m_current; }
    virtual bool setFirst();
    virtual bool getNext();

protected:
    TTreeViewEntry* m_root;
    TTreeViewEntry* m_current = nullptr;
    int32_t m_ind = 0;
};

// Only the entries carrying the normal selection mark.
class TTreeViewEntrySelectionIterator : public TTreeViewEntryIterator {
public:
    using TTreeViewEntryIterator::TTreeViewEntryIterator;
    bool setFirst() override;
    bool getNext() override;

protected:
    virtual bool marked(const TTreeViewEntry& Aentry) const { return Aentry.select; }
    bool skipUnmarked();
};

// Only the entries carrying the alternative selection mark.
class TTreeViewEntryAltSelectionIterator : public TTreeViewEntrySelectionIterator {
public:
    using TTreeViewEntrySelectionIterator::TTreeViewEntrySelectionIterator;

protected:
    bool marked(const TTreeViewEntry& Aentry) const override { return Aentry.altselect; }
};

// The iterator over the chosen selection of the subtree of Aroot.
std::unique_ptr<TTreeViewEntrySelectionIterator> getSelectionIterator(TTreeViewEntry* Aroot,
                                                                      bool AaltSelection);

} // namespace vx
