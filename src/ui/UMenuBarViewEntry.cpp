/*
 * Builds and queries a tree of menu entries and passes their shortcuts to and from XML. An entry
 * owns its children through unique_ptr, and each child has a plain pointer back, which insertChild
 * sets and deleteChild clears; colours left at -1 are looked up along that pointer. Searches, flag
 * changes and shortcut handling walk the tree recursively, a parent before its children and
 * siblings in index order. The tree supplies command, key and text, while the manager passed in
 * decides how an element is written and found.
 */
#include "ui/UMenuBarViewEntry.h"

#include "core/UXMLTag.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include <algorithm>

namespace vx {

VX_REGISTER_CLASS(TMenuBarViewEntry, TObject)
VX_REGISTER_ABSTRACT_CLASS(TMenuHandlerInterface, TObject)
VX_REGISTER_CLASS(TFormShortCutManagerInterface, TObject)

TMenuBarViewEntry::TMenuBarViewEntry(int32_t Acommand, int32_t Aimageindex, std::string Atext,
                                     std::string Ainfo, TShortCut Ashortcut, int32_t Aspace, bool Aright)
    : flags(Aright ? 1 : 0), text(std::move(Atext)), info(std::move(Ainfo)), imageindex(Aimageindex),
      shortcut(Ashortcut), spaceafter((Aspace & 1) != 0), spacebefore((Aspace & 2) != 0),
      m_command(Acommand) {}

TMenuBarViewEntry::~TMenuBarViewEntry() = default;

TMenuBarViewEntry* TMenuBarViewEntry::addChild(std::unique_ptr<TMenuBarViewEntry> Achild) {
    return insertChild(childcount(), std::move(Achild));
}

// Achild must not be null. Aind is clamped: among 3 children, -1 inserts in front and 9 at the
// end. The returned pointer stays valid when the vector grows, since only the unique_ptrs move.
TMenuBarViewEntry* TMenuBarViewEntry::insertChild(int32_t Aind, std::unique_ptr<TMenuBarViewEntry> Achild) {
    Achild->m_owner = this;
    const int32_t at = std::clamp(Aind, 0, childcount());
    return m_childs.insert(m_childs.begin() + at, std::move(Achild))->get();
}

// Null comes back for a bad index and also when Afree has destroyed the child, so the result does
// not tell the two apart.
std::unique_ptr<TMenuBarViewEntry> TMenuBarViewEntry::deleteChild(int32_t Aind, bool Afree) {
    if (Aind < 0 || Aind >= childcount())
        return nullptr;
    std::unique_ptr<TMenuBarViewEntry> child = std::move(m_childs[static_cast<size_t>(Aind)]);
    m_childs.erase(m_childs.begin() + Aind);
    // A detached entry must not reach its old parent any more: getOwnerIndex and the inherited
    // colours follow m_owner.
    child->m_owner = nullptr;
    if (Afree)
        child.reset();
    return child;
}

std::unique_ptr<TMenuBarViewEntry> TMenuBarViewEntry::deleteChild(const TMenuBarViewEntry* Aentry,
                                                                  bool Afree) {
    return deleteChild(getChildIndex(Aentry), Afree);
}

void TMenuBarViewEntry::deleteChilds() {
    m_childs.clear();
}

void TMenuBarViewEntry::deleteChildsWithTag(int32_t Atag) {
    // Backwards, because a removal shifts the later children down by one. Only direct children are
    // tested, and a match takes its whole subtree with it.
    for (int32_t i = childcount() - 1; i >= 0; --i)
        if (getChild(i)->tag == Atag)
            deleteChild(i, true);
}

void TMenuBarViewEntry::deleteEmptyChilds() {
    for (int32_t i = childcount() - 1; i >= 0; --i) {
        TMenuBarViewEntry* child = getChild(i);
        // The child is emptied first: a submenu without a command whose entries all go is then
        // itself removed in the same pass.
        child->deleteEmptyChilds();
        if (child->m_command == 0 && !child->hasChilds())
            deleteChild(i, true);
    }
}

// Hidden entries at the end are passed over. The gap is only cleared, so an entry that later stops
// being the last one does not get it back here.
void TMenuBarViewEntry::checkSpace() {
    for (int32_t i = childcount() - 1; i >= 0; --i)
        if (getChild(i)->visible) {
            getChild(i)->spaceafter = false;
            break;
        }
    for (const auto& child : m_childs)
        child->checkSpace();
}

int32_t TMenuBarViewEntry::getChildIndex(const TMenuBarViewEntry* Aentry) const {
    for (int32_t i = 0; i < childcount(); ++i)
        if (getChild(i) == Aentry)
            return i;
    return -1;
}

int32_t TMenuBarViewEntry::getOwnerIndex() const {
    return m_owner != nullptr ? m_owner->getChildIndex(this) : -1;
}

bool TMenuBarViewEntry::contains(const TMenuBarViewEntry* Aentry, bool Arecursive) const {
    for (const auto& child : m_childs)
        if (child.get() == Aentry || (Arecursive && child->contains(Aentry, true)))
            return true;
    return false;
}

template <class P>
TMenuBarViewEntry* TMenuBarViewEntry::find(const P& Apredicate, bool Arecursive) const {
    // A child is tested before its own subtree, and that subtree before the next sibling, which
    // settles the winner among duplicates.
    for (const auto& child : m_childs) {
        if (Apredicate(*child))
            return child.get();
        if (Arecursive)
            if (TMenuBarViewEntry* found = child->find(Apredicate, true))
                return found;
    }
    return nullptr;
}

TMenuBarViewEntry* TMenuBarViewEntry::search(int32_t Acommand, bool Arecursive) const {
    return find([&](const TMenuBarViewEntry& Aentry) { return Aentry.m_command == Acommand; }, Arecursive);
}

TMenuBarViewEntry* TMenuBarViewEntry::search(const std::string& Atext, bool Arecursive) const {
    return find([&](const TMenuBarViewEntry& Aentry) { return Aentry.text == Atext; }, Arecursive);
}

TMenuBarViewEntry* TMenuBarViewEntry::searchByTag(int32_t Acommand, int32_t Atag, bool Arecursive) const {
    return find(
        [&](const TMenuBarViewEntry& Aentry) { return Aentry.m_command == Acommand && Aentry.tag == Atag; },
        Arecursive);
}

// Looks only at the enable flag, so a hidden entry or one below a disabled parent counts as well.
bool TMenuBarViewEntry::hasEnableChildren() const {
    return find([](const TMenuBarViewEntry& Aentry) { return Aentry.enable; }, true) != nullptr;
}

int32_t TMenuBarViewEntry::getShortCutCommand(TShortCut Ashortcut) const {
    // A key without a code must not pick the first entry that has no shortcut.
    if (Ashortcut == 0)
        return 0;
    // Tested before the visibility check below, so a hidden entry with shortcutEnable still
    // answers for itself although its children stay unreachable.
    if (((visible && enable) || shortcutEnable) && shortcut == Ashortcut)
        return m_command;
    if (!visible)
        return 0;
    // A match with command 0 or less counts as none here, and the next sibling is tried.
    for (const auto& child : m_childs)
        if (const int32_t command = child->getShortCutCommand(Ashortcut); command > 0)
            return command;
    return 0;
}

TColor TMenuBarViewEntry::getFontColor(TColor Afontcolor) {
    return Afontcolor == -1 ? schemeMenuText : Afontcolor;
}

TColor TMenuBarViewEntry::getBackColor(TColor Abackcolor) {
    return Abackcolor == -1 ? schemeMenuBack : Abackcolor;
}

// An entry with its own background does not keep it while down; a value other than -1 gives
// schemeMarkBack.
TColor TMenuBarViewEntry::getBackColorDown(TColor Abackcolor) {
    return Abackcolor == -1 ? schemeMenuDownBack : schemeMarkBack;
}

// An own font colour is likewise replaced, by one computed from the background used while down.
TColor TMenuBarViewEntry::getFontColorDown(TColor Afontcolor, TColor Abackcolor) {
    return Afontcolor == -1 ? schemeMenuDownText : getTextColorFor(getBackColorDown(Abackcolor));
}

// Climbs the owners until one has a colour of its own; the root falls back to the scheme. The
// variants for the down state look only at the entry's own values.
TColor TMenuBarViewEntry::getFontColor() const {
    if (fontcolor == -1 && m_owner != nullptr)
        return m_owner->getFontColor();
    return getFontColor(fontcolor);
}

TColor TMenuBarViewEntry::getBackColor() const {
    if (backcolor == -1 && m_owner != nullptr)
        return m_owner->getBackColor();
    return getBackColor(backcolor);
}

// Unlike search, this starts with the entry itself and descends in either mode: Arecursive decides
// whether the walk goes on after a match. With two sibling entries of command 5, false changes the
// first and true changes both. AownEnds lets a non-recursive call stop at a matching entry without
// looking below it. Aflag returns a reference to the member, so one walk serves all three flags.
template <class F>
bool TMenuBarViewEntry::setFlag(int32_t Acommand, bool Avalue, bool Arecursive, bool& Achanged, F Aflag,
                                bool AownEnds) {
    bool found = false;
    if (m_command == Acommand) {
        bool& flag = Aflag(*this);
        Achanged = Achanged || flag != Avalue;
        flag = Avalue;
        if (AownEnds && !Arecursive)
            return true;
        found = true;
    }
    for (const auto& child : m_childs)
        if (child->setFlag(Acommand, Avalue, Arecursive, Achanged, Aflag, AownEnds)) {
            found = true;
            if (!Arecursive)
                break;
        }
    return found;
}

bool TMenuBarViewEntry::setEnable(int32_t Acommand, bool Aenable, bool Arecursive, bool& Achanged) {
    return setFlag(
        Acommand, Aenable, Arecursive, Achanged, [](TMenuBarViewEntry& Ae) -> bool& { return Ae.enable; },
        true);
}

bool TMenuBarViewEntry::setVisible(int32_t Acommand, bool Avisible, bool Arecursive, bool& Achanged) {
    return setFlag(
        Acommand, Avisible, Arecursive, Achanged, [](TMenuBarViewEntry& Ae) -> bool& { return Ae.visible; },
        true);
}

bool TMenuBarViewEntry::setDown(int32_t Acommand, bool Adown, bool Arecursive, bool& Achanged) {
    return setFlag(
        Acommand, Adown, Arecursive, Achanged, [](TMenuBarViewEntry& Ae) -> bool& { return Ae.down; }, false);
}

// Every level passes on the same Axmltag, so the elements carry no menu position and an entry is
// known by its command alone.
void TMenuBarViewEntry::shortCutSave(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) const {
    if (m_command > 0)
        Amanager.saveShortCut(Axmltag, "menuitem", m_command, shortcut, info);
    for (const auto& child : m_childs)
        child->shortCutSave(Axmltag, Amanager);
}

void TMenuBarViewEntry::shortCutLoad(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) {
    if (m_command > 0) {
        TShortCut value = shortcut;
        if (Amanager.loadShortCut(Axmltag, "menuitem", m_command, value))
            shortcut = value;
    }
    for (const auto& child : m_childs)
        child->shortCutLoad(Axmltag, Amanager);
}

void TFormShortCutManagerInterface::writeShortCut(TXMLTag& Aelement, TShortCut Ashortcut,
                                                  const std::string& Ainfo) {
    // Shortcut 0 writes no attributes, but the element still exists. Loading then finds it and
    // sets 0, so a removed shortcut stays removed, whereas an entry with no element keeps its
    // current one.
    if (Ashortcut != 0) {
        Aelement.setParamInt("shortcut", Ashortcut);
        Aelement.setParam("info", getUiServices().shortCutToText(Ashortcut));
    }
    if (!Ainfo.empty())
        Aelement.m_plaintext = Ainfo;
}

void TFormShortCutManagerInterface::saveShortCut(TXMLTag& Axmltag, const std::string& AtagId,
                                                 int32_t Acommand, TShortCut Ashortcut,
                                                 const std::string& Ainfo) {
    TXMLTag* element = Axmltag.newChild(AtagId);
    element->setParamInt("command", Acommand);
    writeShortCut(*element, Ashortcut, Ainfo);
}

void TFormShortCutManagerInterface::saveShortCut(TXMLTag& Axmltag, const std::string& AtagId,
                                                 const std::string& Aname, TShortCut Ashortcut,
                                                 const std::string& Ainfo) {
    TXMLTag* element = Axmltag.newChild(AtagId);
    element->setParam("name", Aname);
    writeShortCut(*element, Ashortcut, Ainfo);
}

bool TFormShortCutManagerInterface::loadShortCut(TXMLTag& Axmltag, const std::string& AtagId,
                                                 int32_t Acommand, TShortCut& Ashortcut) {
    // The first element with this tag and command wins; later duplicates are ignored.
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == AtagId && child->getParamInt("command", 0) == Acommand) {
            Ashortcut = static_cast<TShortCut>(child->getParamInt("shortcut", 0));
            return true;
        }
    }
    return false;
}

bool TFormShortCutManagerInterface::loadShortCut(TXMLTag& Axmltag, const std::string& AtagId,
                                                 const std::string& Aname, TShortCut& Ashortcut) {
    const TXMLTag* child = Axmltag.getChild(AtagId, "name", Aname, false);
    if (child == nullptr)
        return false;
    Ashortcut = static_cast<TShortCut>(child->getParamInt("shortcut", 0));
    return true;
}

} // namespace vx
