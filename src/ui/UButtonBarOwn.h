#pragma once

#include "core/UDBObject.h"
#include "ui/UForm.h"
#include "ui/UMenuBarViewEntry.h"
#include "ui/UPanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TButtonBarOwn;
class TButtonBarViewEntries;
class TImageList;

// What every entry of a button bar has: a command number (-1 for gaps), a hint, a
// shortcut, state flags and the width it takes in the bar.
class TButtonBarViewEntryInterface : public TObject {
    VX_CLASS(TButtonBarViewEntryInterface)
public:
    // Flags: 1 places the entry at the right end, 2 keeps its shortcut alive while it is hidden.
    TButtonBarViewEntryInterface(int32_t Acommand, std::string Ahint, TShortCut Ashortcut, int32_t Aflags);

    TButtonBarViewEntries* entries() const { return m_entries; }
    int32_t command() const { return m_command; }
    std::string hint;
    TShortCut shortcut = 0;
    bool visible = true;
    bool enable = true;
    int32_t flags = 0;
    // Font style of the caption.
    TFontStyles style = 0;
    // Own background; -1 for none.
    TColor color = -1;
    int32_t width() const { return m_width; }
    bool fromRight() const { return (flags & 1) != 0; }

    // Measures the entry in the bar that holds it.
    virtual void calcWidth() = 0;
    // The text stored beside the shortcut.
    virtual std::string getInfo() const { return hint; }
    // Takes the entry's rectangle Arect from the free space Aspace (from its left end, or
    // its right end for right entries) and draws the entry there.
    virtual void draw(TCanvas& Acanvas, bool Ahot, bool AisSelected, TRect& Aspace, TRect& Arect);

protected:
    int32_t m_width = 0;

private:
    friend class TButtonBarViewEntries;
    TButtonBarViewEntries* m_entries = nullptr;
    int32_t m_command;
};

// A fixed gap between buttons.
class TButtonBarViewEntrySpace : public TButtonBarViewEntryInterface {
    VX_CLASS(TButtonBarViewEntrySpace)
public:
    using TButtonBarViewEntryInterface::TButtonBarViewEntryInterface;
    void calcWidth() override;
};

// A button with an image of the bar's image list and/or a caption; in a radio group
// (group >= 0) pressing one releases the others.
class TButtonBarViewEntryButton : public TButtonBarViewEntryInterface {
    VX_CLASS(TButtonBarViewEntryButton)
public:
    TButtonBarViewEntryButton(int32_t Acommand, int32_t Aimageindex, std::string Ahint, std::string Acaption,
                              std::string Ainfo, TShortCut Ashortcut, int32_t Agroup, int32_t Aflags);

    // Out of the image list's range means no image.
    int32_t imageindex;
    int32_t group;
    std::string caption;
    // A longer description, stored beside the shortcut instead of the hint when given.
    std::string info;
    bool down() const { return m_down; }
    void Setdown(bool Avalue);

    void calcWidth() override;
    std::string getInfo() const override { return info.empty() ? hint : info; }
    void draw(TCanvas& Acanvas, bool Ahot, bool AisSelected, TRect& Aspace, TRect& Arect) override;

private:
    bool m_down = false;
    int32_t m_space;

    bool hasImage() const;
};

// The entries of one bar in display order, 1-based. The list owns them.
class TButtonBarViewEntries : public TDBObjectBase {
    VX_CLASS(TButtonBarViewEntries)
public:
    explicit TButtonBarViewEntries(TButtonBarOwn* Acomponent);

    TButtonBarOwn* component() const { return m_component; }
    // A gap; from the right end with addSpaceRight. Both answer the new index.
    int32_t add();
    int32_t addSpaceRight();
    // Appends Abutton, measures it and answers its index.
    int32_t add(std::unique_ptr<TButtonBarViewEntryInterface> Abutton);
    // Removes and frees the first entry with the command; false when there is none.
    bool deleteCommand(int32_t Acommand);
    int32_t getButtonWidth(bool AvisibleOnly) const;
    TButtonBarViewEntryInterface* getButtonInd(int32_t Aind) const {
        return static_cast<TButtonBarViewEntryInterface*>(getObject(Aind));
    }
    // The first entry with the command, null when none.
    TButtonBarViewEntryInterface* getButtonCmd(int32_t Acommand) const { return search(Acommand); }
    TButtonBarViewEntryInterface* search(int32_t Acommand) const;
    bool hasCommand(int32_t Acommand) const { return search(Acommand) != nullptr; }
    void releaseGroupDown(int32_t Agroup);
    // The command of the first enabled entry with the shortcut that is visible or takes
    // its shortcut while hidden; 0 when none.
    int32_t getShortCutCommand(TShortCut Ashortcut) const;
    void shortCutSave(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager) const;
    void shortCutLoad(TXMLTag& Axmltag, TFormShortCutManagerInterface& Amanager);

private:
    // Entries go in only through the typed overloads above.
    using TDBObjectBase::add;

    TButtonBarOwn* m_component;
};

struct TButtonBarViewOwnActionRegion {
    TRect rect;
    TButtonBarViewEntryInterface* button = nullptr;
};

// Sender, command number and the entry (null when a shortcut raised it).
using TButtonBarOwnClickEvent = std::function<void(QObject* Asender, int32_t Acommand, TObject* Aitem)>;

// The program's tool bar: buttons and gaps laid out from the left and, for entries marked
// so, from the right, with hover highlight, hints with the shortcut and radio groups.
// Other controls sit between the entries: a child widget with the tag i is placed before
// the entry i.
class TButtonBarOwn : public TEmptyPanelDoubleBuffered, public TShortCutOwnerInterface {
public:
    explicit TButtonBarOwn(QWidget* Aowner);
    ~TButtonBarOwn() override;

    TButtonBarViewEntries& buttons() { return m_buttons; }
    // Without images the bar shows no entries.
    const TImageList* Images() const { return m_images; }
    // Measures the entries again, since their widths depend on the images.
    void SetImages(const TImageList* Aimages);
    TButtonBarOwnClickEvent OnButtonclick;
    // A line along the bottom edge.
    bool border = false;

    TButtonBarViewEntryInterface* selected() const { return m_selected; }
    bool hot() const { return m_hot; }
    // The entries did not fit at the last painting.
    bool tooShort() const { return m_tooShort; }
    const std::vector<TButtonBarViewOwnActionRegion>& regions() const { return m_regions; }
    const TButtonBarViewOwnActionRegion* hitTest(int32_t Ax, int32_t Ay) const;

    // False for a command the bar does not have.
    bool tryIsDown(int32_t Acommand) const;
    bool tryIsEnable(int32_t Acommand) const;
    bool tryIsVisible(int32_t Acommand) const;
    // Change the flag of the command's entry when it differs, and repaint.
    void trySetDown(int32_t Acommand, bool Adown);
    void tryToggleDown(int32_t Acommand);
    void trySetEnable(int32_t Acommand, bool Aenable);
    void trySetVisible(int32_t Acommand, bool Avisible);

    bool isShortCut(uint16_t Ashortcut) override;
    void event(int32_t Acommand);
    void event(TButtonBarViewEntryInterface* Aentry);
    using QWidget::event;

    // The entry is about to be freed: nothing may point at it any longer.
    void forgetEntry(const TButtonBarViewEntryInterface* Aentry);

protected:
    void Paint() override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void changeEvent(QEvent* Aevent) override;

private:
    TButtonBarViewEntries m_buttons;
    TButtonBarViewEntryInterface* m_selected = nullptr;
    bool m_hot = false;
    bool m_tooShort = false;
    std::vector<TButtonBarViewOwnActionRegion> m_regions;
    std::string m_hintsc;
    const TImageList* m_images = nullptr;

    void track(QPoint Apoint, bool AleftDown);
    void clearSelection();
    void placeControls(int32_t Atag, TRect& Aspace);
    void toggleGroupButton(int32_t Acommand);
};

} // namespace vx
