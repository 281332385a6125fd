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

class TTextOutput;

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
    // Colours with red in the low byte; -1 the default, for text also -2 to -6 the
    // palette's coloured texts.
    int32_t backcolor() const { return m_backcolor; }
    int32_t textcolor() const { return m_textcolor; }
    // The font style bits of the stored style (the widget kit's bold, italic, underline).
    uint32_t ownFontstyles() const { return m_fontstyles; }
    // A small gap follows the entry and its shown rows.
    bool space = false;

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
    void setBackColor(int32_t Acolor) { m_backcolor = Acolor; }
    void setTextColor(int32_t Acolor) { m_textcolor = Acolor; }
    void setFontStyle(uint32_t Astyles) { m_fontstyles = Astyles; }
    void setExpanded(bool Aexpanded) { m_expanded = Aexpanded; }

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

    // The entry's text (a value row as name, with AparamText "=" and the value) and then
    // each child's, joined by CR LF; hidden entries included.
    std::string AsText(bool AparamText) const;
    // The visible rows below this entry as CSV lines: fields in double quotes (quotes
    // inside doubled), a value row's value as second field after Aspacer, rows deeper than
    // the second level indented by two blanks per level inside the first field. Alevel is
    // this entry's depth (the root 0); each top-level entry's rows end with an empty line.
    void save(TTextOutput& Atopf, char Aspacer, int32_t Alevel) const;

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
    int32_t m_backcolor = -1;
    int32_t m_textcolor = -1;
    uint32_t m_fontstyles = 0;
};

// What a parameter set that can show itself in the data tree implements: it appends its
// rows below Aroot.
class TDataViewEntryGeneratorInterface {
public:
    virtual ~TDataViewEntryGeneratorInterface() = default;
    virtual void generateDataViewEntry(TDataViewEntry& Aroot) const = 0;
};

} // namespace vx
