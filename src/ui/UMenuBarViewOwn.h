#pragma once

#include "ui/UForm.h"
#include "ui/UMenuBarViewEntry.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TImageList;
class TMenuBarViewOwn;

// The sender is the entry when one was clicked and the bar when a shortcut fired; the
// item is the entry, null for a shortcut.
using TMenuBarViewOwnClickEvent =
    std::function<void(const void* Asender, int32_t Acommand, TMenuBarViewEntry* Aitem)>;

// A hit area of the bar: the entry's rectangle and whether enabled entries lie below it
// (2) or not (3).
struct TMenuBarViewOwnActionRegion {
    TRect rect;
    TMenuBarViewEntry* entry = nullptr;
    int32_t action = 0;
};

// Opens the sub-menus of the bar's pulldowns and carries out the entries chosen in them.
class TMenuHandlerMenuBar : public TMenuHandlerInterface {
    VX_CLASS(TMenuHandlerMenuBar)
public:
    explicit TMenuHandlerMenuBar(TMenuBarViewOwn* Amenubar) : m_menubar(Amenubar) {}
    void event(const QPoint& Aorigin, const TMenuBarViewEntry* Aentry) override;
    void finish() override {}
    bool isFinished() override { return false; }

private:
    TMenuBarViewOwn* m_menubar;
};

// The program's menu bar: the top-level entries of a menu tree side by side, each with
// image and/or caption, shrunk together when they do not fit. Entries with sub-entries
// open pulldowns on the form; the others, and matching shortcuts, raise onMenuclick.
// Keys reach the menu only as shortcuts through the form's dispatch. Other controls sit
// between the entries: a child widget with the tag i is placed before the entry i
// (counted from 0).
class TMenuBarViewOwn : public TMouseWheelPanel, public TShortCutOwnerInterface {
public:
    explicit TMenuBarViewOwn(QWidget* Aowner);
    ~TMenuBarViewOwn() override;

    // Without images the bar shows nothing.
    const TImageList* images = nullptr;
    TMenuBarViewOwnClickEvent onMenuclick;
    // The root entry; its children are the bar's entries.
    TMenuBarViewEntry* menu() const { return m_menu.get(); }

    TMenuBarViewEntry* selected() const { return m_select; }
    bool hot() const { return m_hot; }
    const std::vector<TMenuBarViewOwnActionRegion>& regions() const { return m_regions; }
    const TMenuBarViewOwnActionRegion* hitTest(int32_t Ax, int32_t Ay) const;
    TMenuPullDowns& pulldownmenus() { return m_pulldownmenus; }

    // The flag of the entry with the command; false when the menu has none.
    bool tryIsEnable(int32_t Acommand) const;
    bool tryIsVisible(int32_t Acommand) const;
    bool tryIsDown(int32_t Acommand) const;
    // Set the flag of the entry with the command (every such entry with Arecursive) and
    // repaint when it changed.
    void trySetEnable(int32_t Acommand, bool Aonoff, bool Arecursive);
    void trySetVisible(int32_t Acommand, bool Aonoff, bool Arecursive);
    void trySetDown(int32_t Acommand, bool Aonoff, bool Arecursive);

    bool isShortCut(uint16_t Ashortcut) override;
    void event(TMenuBarViewEntry* Aentry);
    void event(int32_t Acommand);
    using QWidget::event;

    // Opens the sub-entries of the region's entry below it.
    void createPulldown(const TMenuBarViewOwnActionRegion& Aregion);
    // Opens the sub-entries of Aentry at (Ax, Ay) in the form, closing those of its
    // siblings first.
    void createPulldown(int32_t Ax, int32_t Ay, int32_t AtopperWidth, TMenuBarViewEntry* Aentry);
    void deletePullDown();
    void tryClose(const TMenuBarViewEntry* Aentry);

protected:
    void Paint() override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void focusOutEvent(QFocusEvent* Aevent) override;

private:
    std::unique_ptr<TMenuBarViewEntry> m_menu;
    TMenuBarViewEntry* m_select = nullptr;
    bool m_hot = false;
    std::vector<TMenuBarViewOwnActionRegion> m_regions;
    std::string m_hintsc;
    TMenuPullDowns m_pulldownmenus;
    std::unique_ptr<TMenuHandlerMenuBar> m_menuhandler;
    bool m_up = false;
    int32_t m_space;

    // Whether an open pulldown shows the sub-entries of Aentry.
    bool isOpen(const TMenuBarViewEntry* Aentry) const;
    bool hasImage(const TMenuBarViewEntry& Aentry) const;
    TFontStyles itemStyle(const TMenuBarViewEntry& Aentry) const;
    int32_t itemWidth(const TMenuBarViewEntry& Aentry, double Ascale, int32_t& AtextOffset) const;
    void paintItem(TMenuBarViewEntry& Aentry, const TRect& Arect, int32_t AtextOffset, int32_t AtextY,
                   int32_t AimageY);
    void track(QPoint Apoint, bool AleftDown);
    void clearSelection();
    void changed(bool Achanged);
};

} // namespace vx
