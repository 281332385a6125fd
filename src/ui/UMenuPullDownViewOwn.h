#pragma once

#include "ui/UForm.h"
#include "ui/UMenuBarViewEntry.h"
#include "ui/UPanel.h"

#include <memory>
#include <vector>

namespace vx {

class TImageList;
class TMenuHandlerPopup;

// Sizes of pulldowns in pixels, scaled once to the screen's resolution by the first
// pulldown made.
extern int32_t pulldownLineGap;
extern int32_t pulldownMargin;
extern int32_t pulldownImageIndent;
extern int32_t pulldownTextIndent;
extern int32_t pulldownGap;

// A hit area of a pulldown: the item's rectangle, its entry and whether enabled entries
// lie below it (2) or not (3).
struct TMenuPullDownViewOwnActionRegion {
    TRect rect;
    TMenuBarViewEntry* entry = nullptr;
    int32_t action = 0;
};

// A vertical list of the sub-entries of one menu entry, painted on the form itself in
// front of its other controls: image, caption, shortcut text or sub-menu arrow. A click on
// an enabled item goes to the menu handler, which opens the next pulldown or carries the
// item out. The wheel scrolls a list taller than the form.
class TMenuPullDownViewOwn : public TEmptyPanelDoubleBuffered {
public:
    TMenuPullDownViewOwn(QWidget* Aowner, TMenuHandlerInterface* Ahandler, bool Apopup);

    TMenuBarViewEntry* menu() const { return m_menu; }
    void Setmenu(TMenuBarViewEntry* Avalue);
    const TImageList* images = nullptr;
    // The background; -1 for the menu colour of the palette.
    TColor backcolor = -1;
    TMenuBarViewEntry* selected() const { return m_select; }
    int32_t offset() const { return m_offset; }
    int32_t lineHeight() const { return m_lineheight; }

    // Measures the menu and places the pulldown at (Ax, Ay) in its form, moved and cut to
    // fit the form's client area.
    void init(int32_t Ax, int32_t Ay, int32_t AtopperWidth);
    // The region at (Ax, Ay), null when none.
    const TMenuPullDownViewOwnActionRegion* hitTest(int32_t Ax, int32_t Ay) const;

protected:
    void Paint() override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void wheelEvent(QWheelEvent* Aevent) override;

private:
    std::vector<TMenuPullDownViewOwnActionRegion> m_regions;
    int32_t m_topperWidth = 0;
    int32_t m_lineheight = 0;
    TMenuBarViewEntry* m_menu = nullptr;
    int32_t m_offset = 0;
    TMenuBarViewEntry* m_select = nullptr;
    bool m_hot = false;
    TMenuHandlerInterface* m_handler;
    bool m_popup;

    void track(QMouseEvent* Aevent);
    void paintItem(TMenuBarViewEntry& Aentry, const TRect& Arect, int32_t AtextDY, int32_t AimageDY);
};

// The open pulldowns of one menu, in opening order, 1-based. Closed pulldowns are released
// once their own event handling is over.
class TMenuPullDowns {
public:
    int32_t getCount() const { return static_cast<int32_t>(m_pulldowns.size()); }
    TMenuPullDownViewOwn* get(int32_t Aind) const { return m_pulldowns.at(static_cast<size_t>(Aind - 1)); }
    void add(TMenuPullDownViewOwn* Apulldown) { m_pulldowns.push_back(Apulldown); }
    // Closes the pulldowns showing the siblings of Aentry or anything below them.
    void tryClose(const TMenuBarViewEntry* Aentry);
    void closeAll();
    bool contains(const QWidget* Awidget) const;

private:
    std::vector<TMenuPullDownViewOwn*> m_pulldowns;
    static void close(TMenuPullDownViewOwn* Apulldown);
};

class TPopup;

// Opens sub-menus of a popup and records the item the user chose.
class TMenuHandlerPopup : public TMenuHandlerInterface {
    VX_CLASS(TMenuHandlerPopup)
public:
    explicit TMenuHandlerPopup(TPopup* Apopup) : m_popup(Apopup) {}
    void event(const QPoint& Aorigin, const TMenuBarViewEntry* Aentry) override;
    void finish() override { m_finished = true; }
    bool isFinished() override { return m_finished; }
    TMenuBarViewEntry* entry() const { return m_entry; }

private:
    TPopup* m_popup;
    TMenuBarViewEntry* m_entry = nullptr;
    bool m_finished = false;
};

// A context menu: filled with commands, shown at a screen point, and answering the chosen
// command (0 when the user clicked elsewhere). It runs its own event loop, so other
// windows stay alive meanwhile. Shown once: make a new one for every context menu.
class TPopup : public TObject {
    VX_CLASS(TPopup)
public:
    // Its pulldowns appear on the window of Aowner, with the images that window's form
    // keeps for popups.
    explicit TPopup(QWidget* Aowner);
    ~TPopup() override;
    TPopup(const TPopup&) = delete;
    TPopup& operator=(const TPopup&) = delete;

    QWidget* owner() const { return m_owner; }
    TMenuBarViewEntry* menu() const { return m_menu.get(); }
    TMenuHandlerPopup* menuhandler() const { return m_menuhandler.get(); }
    TMenuPullDowns& pulldownmenus() { return m_pulldownmenus; }

    // Appends an entry to Aowner, or to the root when Aowner is null.
    TMenuBarViewEntry* addCommand(const std::string& Atext, int32_t Acommand, int32_t Aimageindex,
                                  TShortCut Ashortcut, bool Aenable, TMenuBarViewEntry* Aowner = nullptr);
    TMenuBarViewEntry* addMultiCommand(const std::string& Atext, int32_t Acommand, int32_t Aimageindex,
                                       TShortCut Ashortcut, bool Aenable,
                                       TMenuBarViewEntry* Aowner = nullptr);
    // A gap after the last entry of the root, or of Amenu.
    void addSpace();
    void addSpace(TMenuBarViewEntry* Amenu);

    // Opens a pulldown for Aentry at (Ax, Ay) in the owner window, closing those of its
    // siblings.
    TMenuPullDownViewOwn* createPulldown(int32_t Ax, int32_t Ay, int32_t AtopperWidth,
                                         TMenuBarViewEntry* Aentry);
    void deletePullDown();

    // Shows the menu at the screen point until the user chooses or clicks elsewhere;
    // the chosen command, 0 for none. Answers 0 at once while another popup is shown.
    int32_t popup(const QPoint& Apoint, TMenuBarViewEntry*& Aselected);
    int32_t popup(const QPoint& Apoint);
    static bool isPopup() { return isPopupOpen(); }

private:
    class TClickFilter;
    QWidget* m_owner;
    std::unique_ptr<TMenuBarViewEntry> m_menu;
    std::unique_ptr<TMenuHandlerPopup> m_menuhandler;
    TMenuPullDowns m_pulldownmenus;
    std::unique_ptr<TClickFilter> m_filter;
};

} // namespace vx
