/*
 * Implements a tree of display rows in which each entry owns its children through unique_ptr and
 * points back to its parent with a raw pointer. Rows enter through insertChild, which sets that
 * back pointer, and lookups by id or text share one pre-order walk in searchIf that tests the
 * descendants but not the starting entry. Visibility is a set of flag bits, and a row counts as
 * visible when none is set. AsText and save turn the tree into plain text and CSV, but only save
 * looks at the flags.
 */
#include "core/UDataViewEntry.h"

#include <algorithm>

#include "core/UStrUtils.h"
#include "core/UTextOutput.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDataViewEntry, TObject)

TDataViewEntry::TDataViewEntry(int32_t Aid, int32_t Atyp, std::string Atext, std::string Adata, TObject* Atag)
    : m_id(Aid), m_typ(Atyp), m_text(std::move(Atext)), m_data(std::move(Adata)), m_tag(Atag) {}

TDataViewEntry::~TDataViewEntry() {
    reset();
}

TDataViewEntry* TDataViewEntry::child(int32_t Aind) const {
    if (Aind < 0 || Aind >= childcount())
        return nullptr;
    return m_childs[static_cast<size_t>(Aind)].get();
}

void TDataViewEntry::reset() {
    deleteChilds();
    setTag(nullptr, false);
}

TDataViewEntry* TDataViewEntry::addChild(std::unique_ptr<TDataViewEntry> Achild) {
    return insertChild(childcount(), std::move(Achild));
}

// A null Achild is refused, so the loops over m_childs can dereference without a check. With three
// children, an Aind of 10 appends at 3 and -2 inserts at 0. The returned pointer survives later
// insertions because the vector moves only the unique_ptrs; it ends when the child is deleted.
TDataViewEntry* TDataViewEntry::insertChild(int32_t Aind, std::unique_ptr<TDataViewEntry> Achild) {
    if (!Achild)
        return nullptr;
    Achild->m_owner = this;
    const int32_t ind = std::clamp(Aind, 0, childcount());
    return m_childs.insert(m_childs.begin() + ind, std::move(Achild))->get();
}

void TDataViewEntry::deleteChild(int32_t Aind) {
    if (Aind >= 0 && Aind < childcount())
        m_childs.erase(m_childs.begin() + Aind);
}

// Compares addresses among the direct children only, so a deeper entry or null removes nothing.
void TDataViewEntry::deleteChild(const TDataViewEntry* Aentry) {
    std::erase_if(m_childs, [&](const auto& Achild) { return Achild.get() == Aentry; });
}

void TDataViewEntry::deleteChilds() {
    m_childs.clear();
}

void TDataViewEntry::setExpand(bool Aexpanded) {
    m_expanded = Aexpanded;
    for (const auto& c : m_childs)
        c->setExpand(Aexpanded);
}

void TDataViewEntry::setText(const std::string& Atext) {
    m_text = Atext;
    // Clears only bit 1: a row with flags 3 keeps 2 and stays hidden.
    m_hide &= ~1;
}

void TDataViewEntry::setData(const std::string& Adata) {
    m_data = Adata;
    m_hide &= ~1;
}

void TDataViewEntry::setData(int32_t Aid, const std::string& Adata) {
    // Ids need not be unique; only the first match in the walk is changed.
    if (TDataViewEntry* entry = search(Aid, true))
        entry->setData(Adata);
}

void TDataViewEntry::setHide(bool Ahide, int32_t Aflag, bool Arecursive, int32_t AhideExceptTyp) {
    // Entries of type AhideExceptTyp keep their flags, but the recursion still goes through them
    // to their children.
    if (m_typ != AhideExceptTyp)
        m_hide = Ahide ? (m_hide | Aflag) : (m_hide & ~Aflag);
    if (Arecursive)
        for (const auto& c : m_childs)
            c->setHide(Ahide, Aflag, true, AhideExceptTyp);
}

void TDataViewEntry::setHide(int32_t Aid, bool Ahide, int32_t Aflag) {
    if (TDataViewEntry* entry = search(Aid, true))
        entry->setHide(Ahide, Aflag, false, -1);
}

// The constructor only borrows its tag; ownership starts here with AownTag. Passing the current
// tag again deletes nothing and changes just the ownership.
void TDataViewEntry::setTag(TObject* Atag, bool AownTag) {
    if (m_ownTag && m_tag != Atag)
        delete m_tag;
    m_tag = Atag;
    m_ownTag = AownTag;
}

// A visible row below a hidden child counts too, matching save, which also descends into hidden
// rows.
bool TDataViewEntry::hasVisibleChildren() const {
    return std::any_of(m_childs.begin(), m_childs.end(),
                       [](const auto& c) { return c->isVisible() || c->hasVisibleChildren(); });
}

int32_t TDataViewEntry::getDepth(const TDataViewEntry* Aentry) {
    int32_t depth = 0;
    for (const TDataViewEntry* e = Aentry ? Aentry->m_owner : nullptr; e; e = e->m_owner)
        ++depth;
    return depth;
}

TDataViewEntry* TDataViewEntry::search(int32_t Aid, bool Arecursive) const {
    return searchIf([Aid](const TDataViewEntry& Aentry) { return Aentry.m_id == Aid; }, Arecursive);
}

bool TDataViewEntry::search(int32_t Aid, TDataViewEntry*& entry, bool Arecursive) const {
    entry = search(Aid, Arecursive);
    return entry != nullptr;
}

TDataViewEntry* TDataViewEntry::search(const std::string& Aname, bool Arecursive) const {
    return searchIf([&Aname](const TDataViewEntry& Aentry) { return Aentry.m_text == Aname; }, Arecursive);
}

TDataViewEntry* TDataViewEntry::searchIf(const std::function<bool(const TDataViewEntry&)>& Amatch,
                                         bool Arecursive) const {
    for (const auto& c : m_childs) {
        if (Amatch(*c))
            return c.get();
        if (Arecursive)
            if (TDataViewEntry* found = c->searchIf(Amatch, true))
                return found;
    }
    return nullptr;
}

TDataViewEntry* TDataViewEntry::makePathChild(const std::string& Apath) {
    TDataViewEntry* entry = this;
    std::string rest = Apath;
    while (!rest.empty()) {
        const std::string part = cutTokenTrim(rest, '\\');
        // Matches on text alone, so a text or value row named like the part serves as the folder
        // too.
        TDataViewEntry* next = entry->search(part, false);
        if (!next) {
            next = entry->addChild(std::make_unique<TDataViewEntry>(0, DATAVIEW_HEADING, part, ""));
            next->m_expanded = true;
        }
        entry = next;
    }
    return entry;
}

TDataViewEntry* TDataViewEntry::makePathNameChild(std::string& name) {
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos)
        return this;
    TDataViewEntry* folder = makePathChild(name.substr(0, slash));
    // For "A\B\C", the folder is B below A and name becomes "C". The std::string copy is made
    // before the assignment because the view points into name itself.
    name = std::string(trimView(std::string_view(name).substr(slash + 1)));
    return folder;
}

std::string TDataViewEntry::AsText(bool AparamText) const {
    std::string text;
    if (m_typ == DATAVIEW_HEADING || m_typ == DATAVIEW_TEXT)
        text = m_text;
    else if (m_typ == DATAVIEW_VALUE)
        text = AparamText ? m_text + "=" + m_data : m_text;
    for (const auto& c : m_childs) {
        // The break depends on the text so far, not on the child: children "a", "" and "b" below
        // an empty entry give "a", an empty line and "b".
        if (!text.empty())
            text += "\r\n";
        text += c->AsText(AparamText);
    }
    return text;
}

namespace {

// One CSV field: quotes inside are doubled, so a reader gets the text back unchanged.
std::string csvField(const std::string& Aindent, const std::string& Atext) {
    std::string field = "\"" + Aindent;
    for (char ch : Atext) {
        if (ch == '"')
            field += '"';
        field += ch;
    }
    return field + "\"";
}

} // namespace

void TDataViewEntry::save(TTextOutput& Atopf, char Aspacer, int32_t Alevel) const {
    // The rows written here are one level below Alevel: 0 and 1 give no indent, 2 gives two
    // blanks.
    const std::string indent(static_cast<size_t>(std::max(Alevel - 1, 0) * 2), ' ');
    for (const auto& c : m_childs) {
        if (c->isVisible()) {
            if (c->m_typ == DATAVIEW_HEADING || c->m_typ == DATAVIEW_TEXT)
                Atopf.writeln(csvField(indent, c->m_text));
            else if (c->m_typ == DATAVIEW_VALUE)
                Atopf.writeln(csvField(indent, c->m_text) + Aspacer + csvField("", c->m_data));
        }
        c->save(Atopf, Aspacer, Alevel + 1);
    }
    if (Alevel == 1)
        Atopf.writeln();
}

} // namespace vx
