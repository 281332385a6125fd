#pragma once

#include "core/ClassRegistry.h"
#include "platform/Guid.h"
#include "ui/canvas/UCanvas.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TXMLTag;
class TFormShortCutManagerInterface;

// Keyboard shortcut: virtual-key code + $2000 Shift + $4000 Ctrl + $8000 Alt; 0 none.
using TShortCut = uint16_t;

// One entry of a menu tree (menu bar, pulldowns, popup menus): a command number reported
// when the user chooses it, texts, an image index, a shortcut, state flags and colours
// (-1: the owner's), and caller data. An entry owns its sub-entries. Child indexes are
// 0-based.
class TMenuBarViewEntry : public TObject {
    VX_CLASS(TMenuBarViewEntry)
public:
    TMenuBarViewEntry() = default;
    // Aspace: bit 0 a gap after the entry, bit 1 a gap before it. Aright: the entry sits
    // at the right end of the menu bar.
    TMenuBarViewEntry(int32_t Acommand, int32_t Aimageindex, std::string Atext, std::string Ainfo,
                      TShortCut Ashortcut, int32_t Aspace, bool Aright);
    ~TMenuBarViewEntry() override;
    TMenuBarViewEntry(const TMenuBarViewEntry&) = delete;
    TMenuBarViewEntry& operator=(const TMenuBarViewEntry&) = delete;

    int32_t command() const { return m_command; }
    TMenuBarViewEntry* owner() const { return m_owner; }
    int32_t childcount() const { return static_cast<int32_t>(m_childs.size()); }
    TMenuBarViewEntry* getChild(int32_t Aind) const { return m_childs.at(static_cast<size_t>(Aind)).get(); }

    int32_t flags = 0;
    std::string text;
    std::string info;
    int32_t imageindex = -1;
    TShortCut shortcut = 0;
    bool enable = true;
    // The shortcut works also while the entry is hidden or disabled.
    bool shortcutEnable = false;
    bool visible = true;
    TColor fontcolor = -1;
    TColor backcolor = -1;
    TFontStyles style = 0;
    bool down = false;
    int32_t tag = 0;
    TGUID tagid{};
    TObject* tagobject = nullptr;
    bool spaceafter = false;
    bool spacebefore = false;
    bool multicommand = false;

    // Appends or inserts (at 0 to childcount) an entry this one then owns; returns it.
    TMenuBarViewEntry* addChild(std::unique_ptr<TMenuBarViewEntry> Achild);
    TMenuBarViewEntry* insertChild(int32_t Aind, std::unique_ptr<TMenuBarViewEntry> Achild);
    // Removes a child; without Afree it is handed back to the caller.
    std::unique_ptr<TMenuBarViewEntry> deleteChild(int32_t Aind, bool Afree);
    std::unique_ptr<TMenuBarViewEntry> deleteChild(const TMenuBarViewEntry* Aentry, bool Afree);
    void deleteChilds();
    void deleteChildsWithTag(int32_t Atag);
    // Removes, depth first, every entry without a command that has no sub-entries left.
    void deleteEmptyChilds();
    // The last visible entry of every level loses its trailing gap.
    void checkSpace();

    int32_t getChildIndex(const TMenuBarViewEntry* Aentry) const;
    int32_t getOwnerIndex() const;
    bool hasChilds() const { return !m_childs.empty(); }
    TMenuBarViewEntry* getLastChild() const { return m_childs.back().get(); }
    // Whether Aentry lies below this entry (directly, or anywhere when Arecursive).
    bool contains(const TMenuBarViewEntry* Aentry, bool Arecursive) const;
    // The first entry below, depth first, with the command, the text, or command and tag;
    // never this entry itself; null when none.
    TMenuBarViewEntry* search(int32_t Acommand, bool Arecursive) const;
    TMenuBarViewEntry* search(const std::string& Atext, bool Arecursive) const;
    TMenuBarViewEntry* searchByTag(int32_t Acommand, int32_t Atag, bool Arecursive) const;
    bool hasEnableChildren() const;
    bool hasCommand(int32_t Acommand) const { return search(Acommand, true) != nullptr; }
    // Flags of the entry with the command; the caller checks hasCommand first.
    bool isEnable(int32_t Acommand) const { return search(Acommand, true)->enable; }
    bool isVisible(int32_t Acommand) const { return search(Acommand, true)->visible; }
    bool isDown(int32_t Acommand) const { return search(Acommand, true)->down; }
    // The command whose shortcut is Ashortcut, 0 when none. A hidden entry hides the
    // shortcuts below it; a disabled one lets them through.
    int32_t getShortCutCommand(TShortCut Ashortcut) const;

    TColor getFontColor() const;
    TColor getBackColor() const;
    TColor getFontColorDown() const { return getFontColorDown(fontcolor, backcolor); }
    TColor getBackColorDown() const { return getBackColorDown(backcolor); }
    static TColor getFontColor(TColor Afontcolor);
    static TColor getBackColor(TColor Abackcolor);
    static TColor getFontColorDown(TColor Afontcolor, TColor Abackcolor);
    static TColor getBackColorDown(TColor Abackcolor);

    // Each returns true when an entry with the command was found; Achanged is raised when
    // a flag actually changed (and never lowered).
    bool setEnable(int32_t Acommand, bool Aenable, bool Arecursive, bool& Achanged);
    bool setVisible(int32_t Acommand, bool Avisible, bool Arecursive, bool& Achanged);
    // Unlike the others, a match does not stop the search in the entry's children.
    bool setDown(int32_t Acommand, bool Adown, bool Arecursive, bool& Achanged);

    // Writes or reads the shortcuts of this entry and every one below with a command.
    void shortCutSave(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) const;
    void shortCutLoad(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager);

private:
    int32_t m_command = 0;
    std::vector<std::unique_ptr<TMenuBarViewEntry>> m_childs;
    TMenuBarViewEntry* m_owner = nullptr;

    template <class P>
    TMenuBarViewEntry* find(const P& Apredicate, bool Arecursive) const;
    template <class F>
    bool setFlag(int32_t Acommand, bool Avalue, bool Arecursive, bool& Achanged, F Aflag, bool AownEnds);
};

// What happens when the user activates an entry in a pulldown; the pulldown and the menu
// bar implement it.
class TMenuHandlerInterface : public TObject {
    VX_CLASS(TMenuHandlerInterface)
public:
    virtual void event(const QPoint& Aorigin, const TMenuBarViewEntry* Aentry) = 0;
    virtual void finish() = 0;
    virtual bool isFinished() = 0;
};

// Writes and reads the shortcuts of menu entries ("menuitem", by command) and buttons
// ("button", by name) as child elements of a container element. The element's text is
// the entry's info text; its "info" attribute the shortcut's display text for a reader.
class TFormShortCutManagerInterface : public TObject {
    VX_CLASS(TFormShortCutManagerInterface)
public:
    virtual void saveShortCut(TXMLTag& Axmltag, const std::string& AtagId, int32_t Acommand,
                              TShortCut Ashortcut, const std::string& Ainfo);
    virtual void saveShortCut(TXMLTag& Axmltag, const std::string& AtagId, const std::string& Aname,
                              TShortCut Ashortcut, const std::string& Ainfo);
    // False, Ashortcut untouched, when the container has no element for the command or
    // name; an element without a shortcut gives 0.
    virtual bool loadShortCut(TXMLTag& Axmltag, const std::string& AtagId, int32_t Acommand,
                              TShortCut& Ashortcut);
    virtual bool loadShortCut(TXMLTag& Axmltag, const std::string& AtagId, const std::string& Aname,
                              TShortCut& Ashortcut);

private:
    static void writeShortCut(TXMLTag& Aelement, TShortCut Ashortcut, const std::string& Ainfo);
};

} // namespace vx
