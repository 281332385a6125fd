/*
 * Shows a tree of entries as scrollable rows and turns mouse, wheel and menu input into selection,
 * expansion, copying and saving. Painting first refreshes the row metrics, then measures the name
 * column, then draws recursively; the height reached by drawing is what the scroll bar is fitted
 * to. Mouse hits are found by walking the entries with the same row heights, gaps and scroll
 * offset as the drawing, so the two traversals have to change together. The selection is a bare
 * pointer into the tree that the root entry owns.
 */
#include "ui/trees/UDataTreeView.h"

#include "core/UEncodingEncoder.h"
#include "core/UTextOutput.h"
#include "ui/UCanvasHelper.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UAdvancedScrollBar.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace vx {

namespace {

// Pixels kept free for the data column: a panel 300 wide without scroll bar puts the split at 220
// at most.
constexpr int32_t minValueWidth = 80;
constexpr int32_t spaceGap = 4;

} // namespace

TColor getTextColor(const TDataViewEntry& Aentry, bool Adark, TColor Adefault) {
    return getSchemeTextColor(Aentry.textcolor(), Adark, Adefault);
}

TColor getTextColor(const TDataViewEntry& Aentry, bool Adark) {
    return getTextColor(Aentry, Adark, schemeText);
}

TColor getBackColor(const TDataViewEntry& Aentry, bool Adark) {
    // -1 stands for no colour of its own; another value is returned unchanged in both schemes.
    if (Aentry.backcolor() != -1)
        return Aentry.backcolor();
    if (Aentry.typ() == DATAVIEW_HEADING)
        return Adark ? schemeBackAlt : schemeFaceShade;
    return Adark ? schemeWindow : schemeFace;
}

TFontStyles fontstyles(const TDataViewEntry& Aentry) {
    TFontStyles styles = Aentry.ownFontstyles();
    if (Aentry.typ() == DATAVIEW_HEADING && !Aentry.expanded() && Aentry.hasChildren())
        styles |= fsUnderline;
    return styles;
}

TDataTreeView::TDataTreeView(QWidget* Aowner)
    : TEmptyPanelDoubleBuffered(Aowner),
      m_root(std::make_unique<TDataViewEntry>(0, DATAVIEW_HEADING, "", "")) {
    // The root is a container rather than a row. Hidden but expanded, it lets its children appear
    // at level 0 while it has level -1 itself.
    m_root->setHide(true, 1, false, -1);
    m_root->setExpanded(true);
    setFocusPolicy(Qt::StrongFocus);
    m_scrollbarv = new TAdvancedScrollBar(this);
    m_scrollbarv->alignRight = true;
    m_scrollbarv->hide();
    m_scrollbarv->onScroll = [this](QObject*) { update(); };
    // Wheel events over the bar go to the bar first, so the filter is needed to see them here.
    m_scrollbarv->installEventFilter(this);
}

TDataTreeView::~TDataTreeView() = default;

void TDataTreeView::setSelected(TDataViewEntry* Aselected) {
    if (Aselected == m_selected)
        return;
    // Stored before the event, so that a handler calling selected() gets the new entry. A null
    // argument clears the selection and fires as well.
    m_selected = Aselected;
    if (OnChanged)
        OnChanged(this);
    update();
}

void TDataTreeView::reset() {
    // Cleared first, because the pointer refers to an entry that deleteChilds() is about to
    // remove.
    m_selected = nullptr;
    m_root->deleteChilds();
    update();
}

void TDataTreeView::updateMetrics() {
    const TRowMetrics metrics = getRowMetrics(font());
    m_lineheight = metrics.lineheight;
    m_expandHeight = metrics.expandHeight;
    m_ident = metrics.ident;
    m_scrollbarv->setRowSteps(m_lineheight);
}

int32_t TDataTreeView::clientWidth() const {
    // isHidden() reports the bar's own hide state, whereas isVisible() would also be false while
    // the panel itself is not shown.
    return width() - (m_scrollbarv->isHidden() ? 0 : m_scrollbarv->width());
}

// The top starts at minus the scroll position, so rows scrolled off above have negative tops.
// After a visitor has answered false the result is no longer the full height. The entry is still
// read after the visit, so a visitor must leave it alive.
int32_t TDataTreeView::walkVisible(const std::function<bool(TDataViewEntry*, int32_t, int32_t)>& Avisit) {
    int32_t y = -m_scrollbarv->getPosition();
    bool going = true;
    std::function<void(TDataViewEntry*, int32_t)> walk = [&](TDataViewEntry* Aentry, int32_t Alevel) {
        if (Aentry->isVisible()) {
            going = Avisit(Aentry, Alevel, y);
            y += m_lineheight;
        }
        // Visibility is not asked here: a hidden entry that is expanded still contributes its
        // children.
        if (Aentry->expanded())
            for (int32_t i = 0; going && i < Aentry->childcount(); ++i)
                walk(Aentry->child(i), Alevel + 1);
        // The gap follows the whole subtree, not the entry's own row. It belongs to no row, so a
        // click in it hits nothing.
        if (Aentry->isVisible() && Aentry->space)
            y += spaceGap;
    };
    walk(m_root.get(), -1);
    return y;
}

void TDataTreeView::Paint() {
    // Keeps a nested call from painting again. A new early return further down would have to lower
    // the counter too, or the panel would stop painting.
    if (m_inhibitpaint > 0)
        return;
    ++m_inhibitpaint;
    TCanvas& canvas = Canvas();
    canvas.setFont(font());
    updateMetrics();
    m_split = 0;
    walkVisible([&](TDataViewEntry* Aentry, int32_t Alevel, int32_t) {
        if (Aentry->typ() == DATAVIEW_VALUE) {
            // Measured in bold because a selected name is drawn bold; otherwise selecting a row
            // could clip it. Rows under collapsed entries are not measured, so expanding can move
            // the split.
            canvas.setFontStyle(fontstyles(*Aentry) | fsBold);
            m_split = std::max(m_split, canvas.textWidth(Aentry->text()) + (Alevel + 1) * m_ident);
        }
        return true;
    });
    m_split = std::min(m_split, clientWidth() - minValueWidth);
    int32_t y = -m_scrollbarv->getPosition();
    paintBackground(1);
    drawEntry(y, m_root.get(), -1);
    // Adding the scroll position back makes the height independent of scrolling: at position 30,
    // ten rows of 20 run from -30 to 170, which gives 200.
    const int32_t content = y + m_scrollbarv->getPosition();
    if (m_scrollbarv->fitContent(content))
        update();
    --m_inhibitpaint;
}

// Draws rows outside the panel as well, since Ay has to pass every shown row for Paint() to learn
// the content height.
void TDataTreeView::drawEntry(int32_t& Ay, TDataViewEntry* Aentry, int32_t Alevel) {
    if (Aentry->isVisible()) {
        TCanvas& canvas = Canvas();
        canvas.setFontStyle(fontstyles(*Aentry));
        canvas.m_brushStyle = TBrushStyle::bsSolid;
        // Bands of the ancestors, darker with every level; the last is the row's colour.
        std::vector<const TDataViewEntry*> chain(static_cast<size_t>(std::max(Alevel + 1, 0)));
        const TDataViewEntry* up = Aentry;
        // Climbs from the entry to its ancestor at level 0. For level 2 the slots 2, 1 and 0
        // receive the entry, its owner and the owner's owner.
        for (int32_t b = Alevel; b >= 0 && up; --b, up = up->owner())
            chain[static_cast<size_t>(b)] = up;
        TColor rowColor = getBackColor(*Aentry, dark());
        for (int32_t b = 0; b <= Alevel; ++b) {
            // Levels 0, 1 and 2 scale by 95, 93 and 91.
            rowColor = scaleColor(getBackColor(*chain[static_cast<size_t>(b)], dark()), 95 - 2 * b);
            canvas.m_brushColor = rowColor;
            canvas.fillRect({b * m_ident, Ay, (b + 1) * m_ident, Ay + m_lineheight});
        }
        TColor textColor;
        if (Aentry == m_selected) {
            rowColor = schemeSelectBack;
            textColor = schemeSelectText;
            canvas.setFontStyle(fontstyles(*Aentry) | fsBold);
        } else {
            textColor = getTextColor(*Aentry, dark(), getTextColorFor(rowColor));
        }
        const TColor gridLine = dark() ? schemeGridLine : schemeFaceDark;
        const int32_t left = std::max(Alevel, 0) * m_ident;
        const int32_t right = clientWidth();
        const int32_t textX = left + 4 + (Aentry->hasChildren() ? m_ident : 0);
        const auto drawText = [&](int32_t Ax, int32_t Aclip, const std::string& Atext, TColor Acolor) {
            canvas.m_fontColor = Acolor;
            // A clear brush keeps the text from painting over the cell; the solid one is restored
            // for the next fillRect().
            canvas.m_brushStyle = TBrushStyle::bsClear;
            canvas.textRect({Ax, Ay + 1, Aclip, Ay + m_lineheight - 1}, Ax, Ay + 1, Atext);
            canvas.m_brushStyle = TBrushStyle::bsSolid;
        };
        if (Aentry->typ() == DATAVIEW_HEADING || Aentry->typ() == DATAVIEW_TEXT) {
            canvas.m_brushColor = rowColor;
            canvas.fillRect({left, Ay, right, Ay + m_lineheight});
            drawText(textX, right, Aentry->text(), textColor);
        } else if (Aentry->typ() == DATAVIEW_VALUE) {
            canvas.m_brushColor = rowColor;
            canvas.fillRect({left, Ay, m_split, Ay + m_lineheight});
            drawText(textX, m_split - 1, Aentry->text(), textColor);
            canvas.m_brushColor = schemeGridBack;
            canvas.fillRect({m_split, Ay, right, Ay + m_lineheight});
            canvas.m_penColor = gridLine;
            canvas.moveTo(m_split, Ay + m_lineheight - 1);
            canvas.lineTo(right, Ay + m_lineheight - 1);
            // Drops the bold of a selected row, so the data cell looks the same selected or not.
            canvas.setFontStyle(fontstyles(*Aentry));
            drawText(m_split + 4, right, Aentry->data(), getTextColorFor(schemeGridBack));
        }
        if (Aentry->hasChildren())
            TCanvasHelper::drawExpander(canvas, left + (m_lineheight - m_expandHeight) / 2,
                                        Ay + (m_lineheight - m_expandHeight) / 2, m_expandHeight,
                                        Aentry->expanded());
        Ay += m_lineheight;
    }
    if (Aentry->expanded())
        for (int32_t i = 0; i < Aentry->childcount(); ++i)
            drawEntry(Ay, Aentry->child(i), Alevel + 1);
    if (Aentry->isVisible() && Aentry->space)
        Ay += spaceGap;
}

void TDataTreeView::mousePressEvent(QMouseEvent* Aevent) {
    setFocus();
    // A right click leaves the selection as it is, and a handler replaces the built-in menu.
    if (Aevent->button() == Qt::RightButton) {
        if (OnRightClick)
            OnRightClick(this);
        else
            popup();
        return;
    }
    if (Aevent->button() != Qt::LeftButton)
        return;
    // The font may have changed since the last paint, and the hit test needs current row heights.
    updateMetrics();
    const QPoint at = Aevent->position().toPoint();
    walkVisible([&](TDataViewEntry* Aentry, int32_t Alevel, int32_t Atop) {
        if (Atop > height())
            return false;
        if (at.y() < Atop || at.y() >= Atop + m_lineheight)
            return true;
        if (at.x() >= 2 && at.x() < clientWidth())
            setSelected(Aentry);
        // Follows the expander's place in drawEntry(), one pixel further right. Height is not
        // tested, so the whole row height in these columns toggles.
        const int32_t ex = std::max(Alevel, 0) * m_ident + (m_lineheight - m_expandHeight) / 2 + 1;
        if (Aentry->hasChildren() && at.x() >= ex && at.x() < ex + m_expandHeight) {
            Aentry->setExpanded(!Aentry->expanded());
            if (OnCollaped)
                OnCollaped(this, Aentry);
            update();
        }
        return false;
    });
    // Fires for a left press beside the rows too, after OnChanged and OnCollaped.
    if (OnClick)
        OnClick(this);
}

void TDataTreeView::wheelEvent(QWheelEvent* Aevent) {
    m_scrollbarv->wheelScroll(Aevent->angleDelta().y());
    // Accepting keeps the event from travelling on to the parent widget.
    Aevent->accept();
}

void TDataTreeView::resizeEvent(QResizeEvent* Aevent) {
    update();
    TEmptyPanelDoubleBuffered::resizeEvent(Aevent);
}

bool TDataTreeView::eventFilter(QObject* Awatched, QEvent* Aevent) {
    if (Awatched == m_scrollbarv && Aevent->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(Aevent));
        // Consumed, so the bar does not scroll a second time by itself.
        return true;
    }
    return TEmptyPanelDoubleBuffered::eventFilter(Awatched, Aevent);
}

void TDataTreeView::appendPopup(TPopup& Apopup) {
    TUiServicesInterface& services = getUiServices();
    if (m_selected) {
        Apopup.addCommand(services.getString("IDS_app_popup_copyToClip"), dtvCommandCopy, 12, 0, true);
        Apopup.addSpace();
    }
    Apopup.addCommand(services.getString("IDS_app_popup_csv_save"), dtvCommandCsv, 4, 0, true);
    Apopup.addSpace();
    Apopup.addCommand(services.getString("IDS_app_popup_cancel"), dtvCommandCancel, 40, 0, true);
}

void TDataTreeView::popup() {
    TPopup menu(parentWidget() ? parentWidget() : this);
    appendPopup(menu);
    // The cancel command matches no branch in commandPopup() and therefore does nothing.
    commandPopup(menu.popup(QCursor::pos()));
}

void TDataTreeView::commandPopup(int32_t Acommand) {
    if (Acommand == dtvCommandCopy) {
        if (m_selected)
            QApplication::clipboard()->setText(QString::fromStdString(m_selected->AsText(true)));
    } else if (Acommand == dtvCommandCsv) {
        std::string filename;
        if (!saveFileDialog(this, "tabelle.csv", "*.csv", "csv", filename, true))
            return;
        TTextOutputFile file(filename, DECODING_UTF8, false, true);
        // Starts at the root, so the whole tree is saved whatever is selected.
        m_root->save(file, ';', 0);
    }
}

} // namespace vx
