/*
 * Draws a row of status panels and lights up the one under the mouse. Each paint lays the visible
 * entries out from left to right and records their rectangles; the mouse handlers look the pointer
 * up in those records, so hits follow the last painted layout. A change of hovered entry or button
 * state is stored and triggers a repaint, which then picks the colours. The bar owns its entries,
 * whereas the recorded regions and the selection only point at them. Changing an entry directly
 * does not repaint the bar; that is left to the caller.
 */
#include "ui/UStatusBarViewOwn.h"

#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

#include <QMouseEvent>

#include <cmath>

namespace vx {

TStatusBarViewEntry::TStatusBarViewEntry(int32_t Aid, const std::string& Ahead, TColor Atextcolor,
                                         TColor Abackcolor, int32_t Aflags)
    : flags(Aflags), m_id(Aid), m_head(Ahead), m_textcolor(Atextcolor), m_backcolor(Abackcolor) {}

// Visibility follows the text only when the text changes. An entry showing "Ready" that was hidden
// by setVisible(false) stays hidden when "Ready" is set again.
bool TStatusBarViewEntry::setText(const std::string& Atext) {
    if (Atext == m_text)
        return false;
    m_text = Atext;
    m_visible = !m_text.empty();
    return true;
}

bool TStatusBarViewEntry::setVisible(bool Aonoff) {
    if (Aonoff == m_visible)
        return false;
    m_visible = Aonoff;
    return true;
}

bool TStatusBarViewEntry::setColor(TColor AtextColor, TColor Abackcolor) {
    if (AtextColor == m_textcolor && Abackcolor == m_backcolor)
        return false;
    m_textcolor = AtextColor;
    m_backcolor = Abackcolor;
    return true;
}

// Each colour falls back on its own, so an entry with only a text colour set still takes its
// background from the scheme.
void TStatusBarViewEntry::getColors(bool Adark, TColor& AtextColor, TColor& AbackColor) const {
    AtextColor = m_textcolor != -1 ? m_textcolor : Adark ? schemeStatusText : clBlack;
    AbackColor = m_backcolor != -1 ? m_backcolor : Adark ? schemeStatusBack : schemeFace;
}

TStatusBarViewOwn::TStatusBarViewOwn(QWidget* Aowner) : TPanelDark(Aowner) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

TStatusBarViewEntry* TStatusBarViewOwn::add(std::unique_ptr<TStatusBarViewEntry> Aentry) {
    m_entrys.push_back(std::move(Aentry));
    // The pointer stays valid when more entries are added: a growing vector moves the unique_ptrs,
    // not the entries they own.
    return m_entrys.back().get();
}

TStatusBarViewEntry* TStatusBarViewOwn::getEntry(int32_t Aid) const {
    for (const auto& entry : m_entrys)
        if (entry->id() == Aid)
            return entry.get();
    return nullptr;
}

void TStatusBarViewOwn::setVisible(int32_t Aid, bool Aonoff) {
    TStatusBarViewEntry* entry = getEntry(Aid);
    if (entry != nullptr && entry->setVisible(Aonoff))
        update();
}

void TStatusBarViewOwn::Paint() {
    TCanvas& canvas = Canvas();
    paintBackground(4);
    m_regions.clear();
    canvas.setFont(font());
    const int32_t left = contentsMargins().left();
    const int32_t right = width() - contentsMargins().right() - 1;
    const int32_t top = 4;
    const int32_t bottom = height() - 4;
    const int32_t textY = (top + bottom - canvas.textHeight("X")) / 2;
    constexpr int32_t gap = 4;

    // The 16 pixels are 4 before the heading, 8 between heading and text, and 4 after the text,
    // matching the offsets 4 and 12 used for drawing.
    auto natural = [&](const TStatusBarViewEntry& Aentry) {
        return canvas.textWidth(Aentry.head()) + canvas.textWidth(Aentry.text()) + 16;
    };
    int32_t sum = 0;
    for (const auto& entry : m_entrys)
        if (entry->visible())
            sum += natural(*entry) + gap;
    // The sum counts a gap after every visible panel, the last included. With 500 pixels for a sum
    // of 1000 the factor is 0.5: gaps shrink from 4 to 2, and a panel of 101 becomes 50, as the
    // cast cuts off the fraction.
    const double factor = right - left < sum ? static_cast<double>(right - left) / sum : 1.0;
    const auto scaledGap = static_cast<int32_t>(std::lround(gap * factor));

    int32_t x = left;
    for (const auto& entry : m_entrys) {
        if (!entry->visible())
            continue;
        const TRect rect{x, top, x + static_cast<int32_t>(natural(*entry) * factor), bottom};
        TColor text = 0, back = 0;
        // The selection overrides both the entry's own colours and its swap flag. m_hot, meaning
        // the left button is down, picks the schemeSelect pair; plain hovering picks the schemeHot
        // pair.
        if (entry.get() == m_select) {
            back = m_hot ? schemeSelectBack : schemeHotBack;
            text = m_hot ? schemeSelectText : schemeHotText;
        } else {
            entry->getColors(m_dark, text, back);
            if ((entry->flags & 1) != 0)
                std::swap(text, back);
        }
        TCanvasHelper::clear(canvas, rect, back);
        TCanvasHelper::setTextColor(canvas, text);
        // The text offsets are not scaled, so a narrowed panel loses the end of its text instead
        // of squeezing it.
        canvas.textRect(rect, rect.Left + 4, textY, entry->head());
        canvas.textRect(rect, rect.Left + canvas.textWidth(entry->head()) + 12, textY, entry->text());
        m_regions.push_back({rect, entry.get(), 1});
        x = rect.Right + scaledGap;
    }
    if (border)
        TCanvasHelper::drawLineY(canvas, 0, 0, width() - 1, schemeFrame);
}

void TStatusBarViewOwn::mouseAt(QPoint Apoint, bool AleftDown) {
    const TStatusBarViewOwnActionRegion* region = hitRegion(m_regions, Apoint.x(), Apoint.y());
    TStatusBarViewEntry* under = region != nullptr ? region->entry : nullptr;
    // The button state counts only over a panel. Off the panels m_hot is kept false, so comparing
    // it there would repaint on every move made with the button held.
    if (under != m_select || (under != nullptr && m_hot != AleftDown)) {
        m_select = under;
        m_hot = under != nullptr && AleftDown;
        update();
    }
}

void TStatusBarViewOwn::mouseMoveEvent(QMouseEvent* Aevent) {
    TPanelDark::mouseMoveEvent(Aevent);
    mouseAt(Aevent->position().toPoint(), (Aevent->buttons() & Qt::LeftButton) != 0);
}

void TStatusBarViewOwn::mousePressEvent(QMouseEvent* Aevent) {
    TPanelDark::mousePressEvent(Aevent);
    mouseAt(Aevent->position().toPoint(), (Aevent->buttons() & Qt::LeftButton) != 0);
}

void TStatusBarViewOwn::leaveEvent(QEvent* Aevent) {
    TPanelDark::leaveEvent(Aevent);
    if (m_select != nullptr) {
        m_select = nullptr;
        m_hot = false;
        update();
    }
}

} // namespace vx
