#pragma once

#include "core/UDataViewEntry.h"
#include "ui/UPanel.h"

#include <functional>
#include <memory>

namespace vx {

class TAdvancedScrollBar;
class TPopup;

// Context menu commands of the data tree.
inline constexpr int32_t dtvCommandCancel = 0;
inline constexpr int32_t dtvCommandCopy = 1;
inline constexpr int32_t dtvCommandCsv = 2;

// The palette's side of a data row: its text colour (Adefault for -1; in the light scheme
// the coloured texts are black), its background (headings shaded) and its font style, a
// collapsed heading with children being underlined.
TColor getTextColor(const TDataViewEntry& Aentry, bool Adark, TColor Adefault);
TColor getTextColor(const TDataViewEntry& Aentry, bool Adark);
TColor getBackColor(const TDataViewEntry& Aentry, bool Adark);
TFontStyles fontstyles(const TDataViewEntry& Aentry);

using TDataTreeViewNotifyEvent = std::function<void(QObject* Asender)>;
using TDataTreeViewCollapsedEvent = std::function<void(QObject* Asender, TDataViewEntry* Aentry)>;

// A read-only table of named values arranged in a tree: headings, text lines and
// name = value rows, indented in bands that darken per level, with a context menu that
// copies the selected entry or saves the table as CSV.
class TDataTreeView : public TEmptyPanelDoubleBuffered {
public:
    explicit TDataTreeView(QWidget* Aowner);
    ~TDataTreeView() override;

    TDataViewEntry* root() const { return m_root.get(); }
    TDataViewEntry* selected() const { return m_selected; }
    // A different entry fires OnChanged and repaints.
    void setSelected(TDataViewEntry* Aselected);
    TAdvancedScrollBar* scrollbarv() const { return m_scrollbarv; }
    int32_t lineheight() const { return m_lineheight; }
    int32_t expandHeight() const { return m_expandHeight; }
    int32_t ident() const { return m_ident; }
    int32_t split() const { return m_split; }

    TDataTreeViewNotifyEvent OnClick;
    TDataTreeViewNotifyEvent OnRightClick;
    TDataTreeViewNotifyEvent OnChanged;
    TDataTreeViewCollapsedEvent OnCollaped;

    // No selection (without event), no entries.
    void reset();
    void popup();
    void appendPopup(TPopup& Apopup);
    void commandPopup(int32_t Acommand);

protected:
    void Paint() override;
    virtual void drawEntry(int32_t& Ay, TDataViewEntry* Aentry, int32_t Alevel);
    void mousePressEvent(QMouseEvent* Aevent) override;
    void wheelEvent(QWheelEvent* Aevent) override;
    void resizeEvent(QResizeEvent* Aevent) override;
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

private:
    std::unique_ptr<TDataViewEntry> m_root;
    TDataViewEntry* m_selected = nullptr;
    int32_t m_ident = 0;
    int32_t m_split = 0;
    int32_t m_lineheight = 0;
    int32_t m_expandHeight = 0;
    TAdvancedScrollBar* m_scrollbarv = nullptr;
    int32_t m_inhibitpaint = 0;

    void updateMetrics();
    int32_t clientWidth() const;
    // Calls Avisit(entry, level, top) for every visible row in paint order until it
    // answers false; answers the running top after the last row.
    int32_t walkVisible(const std::function<bool(TDataViewEntry*, int32_t, int32_t)>& Avisit);
};

} // namespace vx
