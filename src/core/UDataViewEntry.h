#pragma once

// One row of the read-only data tree: a heading, a text line or a name = value row, with
// the rows below it. Builders (parameter lists, object information) make the tree without
// any widget; the tree control only shows it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"

namespace vx {

inline constexpr int32_t DATAVIEW_HEADING = 1;
inline constexpr int32_t DATAVIEW_TEXT = 2;
inline constexpr int32_t DATAVIEW_VALUE = 3;

class TDataViewEntry : public TObject {
    VX_CLASS(TDataViewEntry)
public:
    TDataViewEntry(int32_t Aid, int32_t Atyp, std::string Atext, std::string Adata, TObject* Atag = nullptr);
    ~TDataViewEntry() override;
    TDataViewEntry(const TDataViewEntry&) = delete;
    TDataViewEntry& operator=(const TDataViewEntry&) = delete;

    TDataViewEntry* owner() const { return m_owner; }
    int32_t childcount() const { return static_cast<int32_t>(m_childs.size()); }
    // 0-based like the control's rows; null outside.
    TDataViewEntry* child(int32_t Aind) const;
    int32_t id() const { return m_id; }
    int32_t typ() const { return m_typ; }
    const std::string& text() const { return m_text; }
    const std::string& data() const { return m_data; }
    TObject* tag() const { return m_tag; }
    bool expanded() const { return m_expanded; }
    int32_t hide() const { return m_hide; }

    // Frees the children and lets go of the tag.
    void reset();
    TDataViewEntry* addChild(std::unique_ptr<TDataViewEntry> Achild);
    // Aind is clamped into 0..childcount.
    TDataViewEntry* insertChild(int32_t Aind, std::unique_ptr<TDataViewEntry> Achild);
    void deleteChild(int32_t Aind);
    void deleteChild(const TDataViewEntry* Aentry);
    void deleteChilds();

    // This entry and everything below it.
    void setExpand(bool Aexpanded);
    // Setting a text or value makes a row hidden for want of one (bit 1) visible again.
    void setText(const std::string& Atext);
    void setData(const std::string& Adata);
    void setData(int32_t Aid, const std::string& Adata);
    void setHide(bool Ahide, int32_t Aflag, bool Arecursive, int32_t AhideExceptTyp);
    void setHide(int32_t Aid, bool Ahide, int32_t Aflag);
    void setTag(TObject* Atag, bool AownTag);

    bool isVisible() const { return m_hide == 0; }
    bool hasChildren() const { return !m_childs.empty(); }
    bool hasVisibleChildren() const;
    // Number of ancestors of Aentry.
    static int32_t getDepth(const TDataViewEntry* Aentry);

    // The first child with that id or exact text, depth-first when Arecursive; null when none.
    TDataViewEntry* search(int32_t Aid, bool Arecursive) const;
    bool search(int32_t Aid, TDataViewEntry*& entry, bool Arecursive) const;
    TDataViewEntry* search(const std::string& Aname, bool Arecursive) const;

    // Walks the backslash-separated folders of Apath from here, making missing ones as
    // expanded headings at the end; the innermost folder (this entry for an empty path).
    TDataViewEntry* makePathChild(const std::string& Apath);
    // The same for every part but the last, which is left in name.
    TDataViewEntry* makePathNameChild(std::string& name);

private:
    TDataViewEntry* searchIf(const std::function<bool(const TDataViewEntry&)>& Amatch, bool Arecursive) const;

    TDataViewEntry* m_owner = nullptr;
    std::vector<std::unique_ptr<TDataViewEntry>> m_childs;
    int32_t m_id;
    int32_t m_typ;
    std::string m_text;
    std::string m_data;
    TObject* m_tag;
    bool m_ownTag = false;
    bool m_expanded = false;
    int32_t m_hide = 0;
};

} // namespace vx
