/*
 * Draws a vertical list of tabs, switches between the panels behind them, and supplies splitter
 * handles that change colour with the mouse. Painting stacks the enabled entries from the top
 * down, and hit testing walks the same list with the same entry height, so a change to one walk
 * needs the same change in the other. A mouse move records the hot entry, and a left press then
 * activates it. Activation shows one panel, hides those of the other pages, calls OnChanged and
 * asks for a repaint.
 */
#include "ui/UPages.h"

#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace vx {

// Cuts the caption at each space and gives every piece a trailing space, so the gap counts when
// paint measures a word. "Coordinate systems" becomes "Coordinate " and "systems "; an empty
// caption still yields one piece, a lone space.
TPageEntry::TPageEntry(const std::string& Acaption, QWidget* Apanel) : m_caption(Acaption), m_panel(Apanel) {
    size_t start = 0;
    for (size_t space = Acaption.find(' '); space != std::string::npos; space = Acaption.find(' ', start)) {
        m_words.push_back(Acaption.substr(start, space - start) + " ");
        start = space + 1;
    }
    m_words.push_back(Acaption.substr(start) + " ");
}

void TPageEntry::paint(TCanvas& Acanvas, const TRect& Arect, int32_t Atextleft, bool Aactive, bool Ahot,
                       bool Adark) const {
    TColor back = 0;
    // Active wins over hot, so hovering over the active tab changes nothing.
    if (Aactive) {
        back = schemeSelectBack;
        // The style must be set before any word is measured, since bold text is wider and may wrap
        // differently. The other branch resets it because one canvas serves all entries in turn.
        TCanvasHelper::setFontStyle(Acanvas, fsBold);
        TCanvasHelper::setTextColor(Acanvas, schemeSelectText);
    } else {
        TCanvasHelper::setFontStyle(Acanvas, 0);
        TCanvasHelper::setTextColor(
            Acanvas, Adark ? schemeText : fromQColor(QApplication::palette().color(QPalette::WindowText)));
        back = Ahot ? (Adark ? schemeWindow : schemeFace) : (Adark ? schemeBackAlt : schemeFaceShade);
    }
    TCanvasHelper::clear(Acanvas, Arect, back);

    // A word that would reach into the right padding starts a new line, the first one too.
    const int32_t h = Acanvas.textHeight("X");
    // The first pass only measures and notes the breaks: the number of lines must be known before
    // the first line can be placed. The second pass replays those breaks while drawing.
    std::vector<bool> breakBefore;
    int32_t lines = 1;
    int32_t x = Atextleft;
    for (const std::string& word : m_words) {
        const int32_t w = Acanvas.textWidth(word);
        const bool breaks = x + w > Arect.Right - 8;
        if (breaks) {
            x = Atextleft;
            ++lines;
        }
        breakBefore.push_back(breaks);
        x += w;
    }
    // With a band from 0 to 48, a text height of 16 and two lines, the text starts at (48 - 32) /
    // 2 = 8.
    int32_t y = (Arect.Top + Arect.Bottom - lines * h) / 2;
    x = Atextleft;
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (breakBefore[i]) {
            x = Atextleft;
            y += h;
        }
        Acanvas.textOut(x, y, m_words[i]);
        x += Acanvas.textWidth(m_words[i]);
    }
}

TPages::TPages(QWidget* Aowner) : TEmptyPanelDoubleBuffered(Aowner) {
    // Without tracking, Qt reports moves only while a button is held, and no tab would light up on
    // hover.
    setMouseTracking(true);
}

void TPages::setPageEnabled(QWidget* Apanel, bool Aenabled) {
    for (TPageEntry* page : m_pages)
        if (page->panel() == Apanel)
            page->enabled = Aenabled;
}

void TPages::setActive(int32_t Aind) {
    // The index counts disabled entries too; one outside 1 to the number of pages is ignored.
    if (Aind >= 1 && Aind <= static_cast<int32_t>(m_pages.size()))
        setActive(m_pages[static_cast<size_t>(Aind - 1)]);
}

// Panels are switched before OnChanged runs, so the handler already sees the new page. Entries may
// have no panel.
void TPages::setActive(TPageEntry* Apage) {
    m_active = Apage;
    for (TPageEntry* page : m_pages)
        if (page->panel() != nullptr)
            page->panel()->setVisible(page == m_active);
    if (OnChanged)
        OnChanged(this);
    update();
}

void TPages::Paint() {
    paintBackground(6);
    // The first tab is chosen as late as the first paint, so its panel is shown and OnChanged
    // called from there.
    if (m_active == nullptr && !m_pages.empty())
        setActive(1);
    const QMargins margins = contentsMargins();
    TRect rect{margins.left(), margins.top(), width() - margins.right(), m_entryHeight - margins.bottom()};
    Canvas().setFont(font());
    for (TPageEntry* page : m_pages) {
        if (!page->enabled)
            continue;
        page->paint(Canvas(), rect, m_textleft, page == m_active, page == m_hot, m_dark);
        rect.Top = rect.Bottom;
        rect.Bottom += m_entryHeight;
    }
}

void TPages::updateHot(int32_t Ay) {
    TPageEntry* under = nullptr;
    int32_t top = 0;
    for (TPageEntry* page : m_pages) {
        if (!page->enabled)
            continue;
        // Both ends count as inside, and the search stops at the first match: 48 belongs to the
        // first tab, 49 to the second. Below the last enabled tab nothing is hot.
        if (Ay >= top && Ay <= top + m_entryHeight) {
            under = page;
            break;
        }
        top += m_entryHeight;
    }
    if (under != m_hot) {
        m_hot = under;
        update();
    }
}

void TPages::mouseMoveEvent(QMouseEvent* Aevent) {
    TEmptyPanelDoubleBuffered::mouseMoveEvent(Aevent);
    updateHot(Aevent->position().toPoint().y());
}

void TPages::mousePressEvent(QMouseEvent* Aevent) {
    TEmptyPanelDoubleBuffered::mousePressEvent(Aevent);
    // Relies on the entry noted by the last move, not on the press position. Pressing the active
    // tab does not call OnChanged again.
    if (Aevent->button() == Qt::LeftButton && m_hot != nullptr && m_hot != m_active)
        setActive(m_hot);
}

void TPages::leaveEvent(QEvent* Aevent) {
    TEmptyPanelDoubleBuffered::leaveEvent(Aevent);
    if (m_hot != nullptr) {
        m_hot = nullptr;
        update();
    }
}

namespace {

// A handle with two states: m_hasmouse while the mouse is over it, m_hot while the left button is
// held. Dark is read from the splitter at each paint, so a change shows at the next repaint.
class TSplitterHandleC final : public QSplitterHandle {
public:
    TSplitterHandleC(Qt::Orientation Aorientation, TSplitterC* Asplitter)
        : QSplitterHandle(Aorientation, Asplitter), m_splitter(Asplitter) {
        // Qt then skips erasing the background, which works because paintEvent fills the whole
        // rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        TColor colour = m_splitter->Dark ? schemeSplitter : schemeFace;
        if (m_hasmouse)
            colour = m_hot ? schemeSelectBack : schemeHotBack;
        QPainter(this).fillRect(rect(), toQColor(colour));
    }
    void mousePressEvent(QMouseEvent* Aevent) override {
        QSplitterHandle::mousePressEvent(Aevent);
        if (Aevent->button() == Qt::LeftButton && !m_hot) {
            m_hot = true;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* Aevent) override {
        QSplitterHandle::mouseReleaseEvent(Aevent);
        if (Aevent->button() == Qt::LeftButton && m_hot) {
            m_hot = false;
            update();
        }
    }
    void mouseMoveEvent(QMouseEvent* Aevent) override {
        QSplitterHandle::mouseMoveEvent(Aevent);
        m_hot = (Aevent->buttons() & Qt::LeftButton) != 0;
    }
    void enterEvent(QEnterEvent* Aevent) override {
        QSplitterHandle::enterEvent(Aevent);
        m_hasmouse = true;
        update();
    }
    void leaveEvent(QEvent* Aevent) override {
        QSplitterHandle::leaveEvent(Aevent);
        m_hasmouse = false;
        update();
    }

private:
    TSplitterC* m_splitter;
    bool m_hasmouse = false;
    bool m_hot = false;
};

} // namespace

// QSplitter calls this when it needs a handle for a widget; the handle becomes the splitter's
// child and is deleted with it.
QSplitterHandle* TSplitterC::createHandle() {
    return new TSplitterHandleC(orientation(), this);
}

} // namespace vx
