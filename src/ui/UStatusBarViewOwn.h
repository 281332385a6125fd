#pragma once

#include "ui/UPanel.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

// One panel of the status bar: a heading and a text, shown only while it has text.
class TStatusBarViewEntry {
public:
    // Colours of -1 follow the scheme. Flags bit 0 swaps text and background colour.
    TStatusBarViewEntry(int32_t Aid, const std::string& Ahead, TColor Atextcolor, TColor Abackcolor,
                        int32_t Aflags);

    int32_t id() const { return m_id; }
    const std::string& head() const { return m_head; }
    const std::string& text() const { return m_text; }
    int32_t flags = 0;
    bool visible() const { return m_visible; }

    // Each answers whether anything changed, so callers repaint only then.
    bool setText(const std::string& Atext);
    bool clearText() { return setText(std::string()); }
    bool setVisible(bool Aonoff);
    bool setColor(TColor AtextColor, TColor Abackcolor);
    void getColors(bool Adark, TColor& AtextColor, TColor& AbackColor) const;

private:
    int32_t m_id;
    std::string m_head;
    std::string m_text;
    TColor m_textcolor;
    TColor m_backcolor;
    bool m_visible = false;
};

struct TStatusBarViewOwnActionRegion {
    TRect rect;
    TStatusBarViewEntry* entry = nullptr;
    int32_t action = 1;
};

// The status bar of the main window: its visible panels side by side, all narrowed by one
// factor when they do not fit, the one under the mouse lit up.
class TStatusBarViewOwn : public TPanelDark {
public:
    explicit TStatusBarViewOwn(QWidget* Aowner);

    bool border = false;
    TStatusBarViewEntry* add(std::unique_ptr<TStatusBarViewEntry> Aentry);
    // The first panel with the id, null when none.
    TStatusBarViewEntry* getEntry(int32_t Aid) const;
    void setVisible(int32_t Aid, bool Aonoff);
    using TPanelDark::setVisible;

    TStatusBarViewEntry* selected() const { return m_select; }
    bool hot() const { return m_hot; }
    // The panels as last painted.
    const std::vector<TStatusBarViewOwnActionRegion>& regions() const { return m_regions; }

protected:
    void Paint() override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;

private:
    std::vector<std::unique_ptr<TStatusBarViewEntry>> m_entrys;
    std::vector<TStatusBarViewOwnActionRegion> m_regions;
    TStatusBarViewEntry* m_select = nullptr;
    bool m_hot = false;

    void mouseAt(QPoint Apoint, bool AleftDown);
};

} // namespace vx
