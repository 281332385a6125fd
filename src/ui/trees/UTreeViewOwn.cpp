/*
 * Draws a tree of entries as rows and turns mouse, wheel and key input into selection, expanding,
 * check-box changes and drag and drop. Painting, hit testing and scrolling each walk the tree
 * again from a hidden root, so no row positions are stored. Selected, hovered and dragged entries
 * are plain pointers into that tree, and the drag data is static state shared by all trees;
 * releaseReferences has to clear both before an entry is freed. A drag runs from press through
 * move to release, and the tree under the pointer decides whether it accepts the drop.
 */
#include "ui/trees/UTreeViewOwn.h"

#include "core/UDBObject.h"
#include "ui/UCanvasHelper.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"
#include "ui/paramview/UAdvancedScrollBar.h"
#include "ui/paramview/UDragObject.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace vx {

namespace {

// Width of one check-box or button column. Painting, the limit of the text and the hit test all
// build on it, so they shift together.
constexpr int32_t symbolWidth = 16;
// Gap above the first row. It counts as part of the content height, and showSelected allows for it
// when it scrolls up to a row.
constexpr int32_t rowOrigin = 4;
// Pointer travel, horizontal plus vertical, before a press becomes a drag: 2 right and 2 down is
// enough, 3 right alone is not.
constexpr int32_t dragThreshold = 4;

// Climbs the owner chain from Aentry, so an entry counts as part of its own subtree. Null on
// either side gives false, which lets callers pass an unset focus or a failed dynamic_cast
// straight in.
bool isInSubtree(const TTreeViewEntry* Aentry, const TTreeViewEntry* Asubtree) {
    for (const TTreeViewEntry* e = Aentry; e; e = e->owner())
        if (e == Asubtree)
            return true;
    return false;
}

// Follows the last children down, collapsed and hidden ones included. An entry without children is
// its own result.
TTreeViewEntry* lastDescendant(TTreeViewEntry* Aentry) {
    while (Aentry->hasChildren())
        Aentry = Aentry->child(Aentry->childCount() - 1);
    return Aentry;
}

} // namespace

TTreeViewOwn::TTreeViewOwn(QWidget* Aowner)
    : TEmptyPanelDoubleBuffered(Aowner), m_root(std::make_unique<TTreeViewEntry>(0, std::string(), nullptr)),
      m_images(std::make_unique<TImageList>()) {
    // The root has no row of its own: hide keeps it from being drawn, and expanded lets the walks
    // go on to its children, which start at level 0.
    m_root->hide = true;
    m_root->expanded = true;
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the hot region could not
    // follow a hovering pointer.
    setMouseTracking(true);
    m_scrollbarv = new TAdvancedScrollBar(this);
    m_scrollbarv->alignRight = true;
    m_scrollbarv->hide();
    m_scrollbarv->onScroll = [this](QObject*) { update(); };
    // Wheel turns over the bar arrive at the bar first; eventFilter takes them to the same
    // wheelEvent as those over the rows.
    m_scrollbarv->installEventFilter(this);
}

// The static drag data may still point at this tree or its entries, and m_root frees them right
// after this body. If this tree is the current drag view the whole drag is dropped; otherwise only
// the pointers into this tree are.
TTreeViewOwn::~TTreeViewOwn() {
    if (TDragObject::m_dragView == this)
        TDragObject::reset();
    else
        releaseReferences(m_root.get());
}

// Lays out the symbol columns from the Checker and Buttons masks in bit order, with checkers and
// buttons numbered separately: Checker 5 and Buttons 2 give checker 0, button 0, checker 1. A
// change of either mask needs another call, since Paint makes one only while m_symbols is
// negative.
void TTreeViewOwn::initSymbols(int32_t Astates) {
    if (m_images->getCount() == 0)
        loadSymbols(*m_images, dark() ? 2 : 3, false);
    // A bit set in both masks becomes a checker, so it is taken out of Buttons for good.
    Buttons &= ~Checker;
    m_columns.clear();
    int32_t checkers = 0;
    int32_t buttons = 0;
    for (int32_t bit = 0; bit < 32; ++bit) {
        const uint32_t mask = 1u << bit;
        if (static_cast<uint32_t>(Checker) & mask)
            m_columns.push_back({true, checkers++});
        else if (static_cast<uint32_t>(Buttons) & mask)
            m_columns.push_back({false, buttons++});
    }
    m_symbols = static_cast<int32_t>(m_columns.size());
    m_symbolsindex.clear();
    // Two picture numbers per column: the first for a set checker or a button, the second for a
    // checker that is not set. drawColumnSymbols picks element 2 * c or 2 * c + 1.
    for (int32_t c = 0; c < m_symbols; ++c) {
        m_symbolsindex.push_back(7);
        m_symbolsindex.push_back(8);
    }
    symbolindexhot = 2;
    // An entry with state n uses element n - 1. All start with picture 0, and a negative count is
    // treated as none.
    m_statesymbolsindex.assign(static_cast<size_t>(std::max(Astates, 0)), 0);
}

// Asks for the keys held at this moment, so this and the two queries below also work outside an
// input event. The mouse and key handlers use the modifiers stored in their event instead.
bool TTreeViewOwn::getAltSelectionState() {
    return QApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

bool TTreeViewOwn::getAddSelectionState() {
    return QApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

bool TTreeViewOwn::getRangeSelectionState() {
    return QApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// --- metrics and walking ------------------------------------------------------------------

void TTreeViewOwn::updateMetrics() {
    // All of this depends on the font. Painting, hit testing and getEntryTop therefore refresh it
    // first and do not rely on an earlier paint.
    const TRowMetrics metrics = getRowMetrics(font());
    m_lineheight = metrics.lineheight;
    m_lineSymbolDelta = (metrics.ident - 4) / 2;
    m_expandHeight = metrics.expandHeight;
    m_space = 2 * QFontMetrics(font()).horizontalAdvance(' ');
    m_ident = metrics.ident;
    m_scrollbarv->setRowSteps(m_lineheight);
}

int32_t TTreeViewOwn::clientWidth() const {
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while a
    // parent is not shown and would then give another width.
    return width() - (m_scrollbarv->isHidden() ? 0 : m_scrollbarv->width());
}

int32_t TTreeViewOwn::origin() const {
    // Top of the first row in widget coordinates: with the bar at 100 it is -96.
    return rowOrigin - m_scrollbarv->getPosition();
}

bool TTreeViewOwn::hasImages() const {
    return m_images->getCount() > 0;
}

bool TTreeViewOwn::columnShown(const TTreeViewEntry& Aentry, const TColumn& Acolumn) const {
    const int32_t bits = Acolumn.checker ? Aentry.visiblechecker : Aentry.visiblebuttons;
    // The shift binds before the mask, and a number of 32 or more is refused first, because
    // shifting a 32-bit value that far is undefined. The number counts columns of the same kind;
    // it is not the bit position in Checker or Buttons.
    return Acolumn.number < 32 && (static_cast<uint32_t>(bits) >> Acolumn.number & 1u);
}

// Visits the shown rows top to bottom with level and top until Avisit returns false. Only the root
// can be hidden and still have its children walked, since a hidden child is skipped with its
// subtree. The result is the bottom of the last visited row, and so the end of the content when
// the visitor never stops.
int32_t TTreeViewOwn::walkShown(const std::function<bool(TTreeViewEntry*, int32_t, int32_t)>& Avisit) {
    int32_t y = origin();
    bool going = true;
    std::function<void(TTreeViewEntry*, int32_t)> walk = [&](TTreeViewEntry* Aentry, int32_t Alevel) {
        if (!Aentry->hide) {
            going = Avisit(Aentry, Alevel, y);
            y += m_lineheight;
        }
        if (!Aentry->expanded)
            return;
        for (int32_t i = 0; going && i < Aentry->childCount(); ++i)
            if (!Aentry->child(i)->hide)
                walk(Aentry->child(i), Alevel + 1);
    };
    walk(m_root.get(), -1);
    return y;
}

// Atop is written only when the walk reaches the entry; below a collapsed or hidden folder the
// result is false and Atop keeps its value.
bool TTreeViewOwn::getEntryTop(const TTreeViewEntry* Aentry, int32_t& Atop) {
    updateMetrics();
    bool found = false;
    walkShown([&](TTreeViewEntry* Ae, int32_t, int32_t Ay) {
        if (Ae == Aentry) {
            found = true;
            Atop = Ay;
        }
        return !found;
    });
    return found;
}

// --- painting -----------------------------------------------------------------------------

void TTreeViewOwn::setEntryFont(TTreeViewEntry* Aentry) {
    TCanvas& canvas = Canvas();
    canvas.setFontStyle(Aentry->style);
    if (!Aentry->enabled) {
        // Returning here lets the greyed colour win over the entry's own one. selectEntryColors
        // runs later and still replaces it when the entry is selected.
        canvas.m_fontColor = schemeTextDisabled;
        return;
    }
    // The default colour is the scheme's text in both schemes.
    canvas.m_fontColor =
        Aentry->color == -1 ? schemeText : getSchemeTextColor(Aentry->color, dark(), schemeText);
}

void TTreeViewOwn::Paint() {
    // Negative means the columns were never laid out, so a control whose owner did not call
    // initSymbols still gets its pictures.
    if (m_symbols < 0)
        initSymbols(0);
    TCanvas& canvas = Canvas();
    canvas.setFont(font());
    updateMetrics();
    paintBackground(2);
    int32_t y = origin();
    int32_t row = 0;
    // drawEntry moves y past every shown row, also those outside the window, so y ends at the
    // bottom of the content.
    drawEntry(y, row, m_root.get(), -1, 0);
    // Adding the scroll position cancels the one inside origin(): 30 rows of 20 at position 100
    // end at y 504, and the content is 604 high.
    const int32_t content = y + m_scrollbarv->getPosition();
    // The rows were laid out with the bar as it was before this call. When fitContent returns true
    // they are painted once more, since clientWidth depends on the bar.
    if (m_scrollbarv->fitContent(content))
        update();
}

// Sets the font of a selected entry and returns the colour behind its text.
TColor TTreeViewOwn::selectEntryColors(TCanvas& Acanvas, const TTreeViewEntry& Aentry, TColor AtreeBack) {
    TColor back;
    // The normal selection beats the alternative one, and both beat the entry's own background.
    // Within each kind the focus has its own colours and the other marked entries share the
    // multi-selection ones. In the three background cases the font stays as setEntryFont left it.
    if (&Aentry == m_selected || Aentry.select) {
        Acanvas.setFontStyle(Aentry.style | fsBold);
        Acanvas.m_fontColor = &Aentry == m_selected ? schemeSelectText : schemeMultiSelectText;
        back = &Aentry == m_selected ? schemeSelectBack : schemeMultiSelectBack;
    } else if (&Aentry == m_altselected || Aentry.altselect) {
        Acanvas.setFontStyle(Aentry.style | fsBold);
        Acanvas.m_fontColor = &Aentry == m_altselected ? schemeAltSelectText : schemeAltMultiSelectText;
        back = &Aentry == m_altselected ? schemeAltSelectBack : schemeAltMultiSelectBack;
    } else if (Aentry.background == -1) {
        back = AtreeBack;
    } else if (Aentry.background == -2) {
        back = dark() ? schemeBackAlt : schemeFaceShade;
    } else {
        back = Aentry.background;
    }
    return back;
}

// The checkers and buttons of the columns an entry shows, at the right edge of its row.
void TTreeViewOwn::drawColumnSymbols(TCanvas& Acanvas, const TTreeViewEntry& Aentry, int32_t Ay,
                                     int32_t Aright) {
    if (m_symbols <= 0 || (Aentry.visiblechecker | Aentry.visiblebuttons) <= 0)
        return;
    // Aright is the client width w less 4, so the columns start at w - 6 - 16 * m_symbols. hitTest
    // computes the same edge as d; the two must stay equal, or clicks land beside the symbols.
    int32_t sx = Aright - symbolWidth * m_symbols - 2;
    for (size_t c = 0; c < m_columns.size(); ++c, sx += symbolWidth) {
        const TColumn& column = m_columns[c];
        // A column the entry does not show still takes up its width, so the symbols of all rows
        // line up.
        if (!columnShown(Aentry, column))
            continue;
        // The same code that hitTest stores in the hot region: the base of the kind plus the
        // column's number.
        const int32_t code = (column.checker ? tvoRegionChecker : tvoRegionButton) + column.number;
        if (m_hotregion.entry == &Aentry && m_hotregion.region == code) {
            Acanvas.m_brushColor = schemeHotBack;
            Acanvas.fillRect({sx, Ay, sx + 17, Ay + m_lineheight - 3});
        }
        const bool set = column.checker && (static_cast<uint32_t>(Aentry.flags) >> column.number & 1u);
        const int32_t image = m_symbolsindex[2 * c + (column.checker && !set ? 1 : 0)];
        if (image >= 0 && image < m_images->getCount())
            Acanvas.painter().drawImage(sx + 1, Ay + (m_lineheight - m_images->getSize()) / 2,
                                        m_images->getImage(image));
    }
}

void TTreeViewOwn::drawEntry(int32_t& Ay, int32_t& Arow, TTreeViewEntry* Aentry, int32_t Alevel,
                             int32_t AlastMask) {
    if (!Aentry->hide) {
        // Rows scrolled out above or below only advance the position.
        if (Ay < height() + 1 && Ay + m_lineheight > 0) {
            TCanvas& canvas = Canvas();
            // This left edge, the expander's width and m_space appear again in hitTest as x0 and
            // x1, so a change here needs the same change there.
            int32_t x = Alevel * m_ident + 8;
            setEntryFont(Aentry);
            const int32_t w = clientWidth();
            const TColor treeBack = dark() ? schemeWindow : schemeFace;
            canvas.m_brushStyle = TBrushStyle::bsSolid;
            canvas.m_brushColor = treeBack;
            canvas.fillRect({0, Ay, w, Ay + m_lineheight});
            const int32_t right = w - 4;
            if (Aentry->hasVisibleChildren())
                TCanvasHelper::drawExpander(canvas, x, Ay + (m_lineheight - m_expandHeight) / 2,
                                            m_expandHeight, Aentry->expanded);
            x += m_expandHeight + m_space;

            int32_t f = right;
            // Finds where the text must end. Columns this entry does not show are given to the
            // text as long as they stand left of the first shown one: with right at 300 and three
            // columns f starts at 252; if the first is not shown it becomes 268, less a gap of 2.
            // With none shown the text may run up to right.
            if (m_symbols > 0) {
                f = right - symbolWidth * m_symbols;
                for (const TColumn& column : m_columns) {
                    if (columnShown(*Aentry, column))
                        break;
                    f += symbolWidth;
                }
                if (f < right)
                    f -= 2;
            }

            const bool dropTarget = TDragObject::dragEntryTo() == Aentry;
            if (hasImages()) {
                const int32_t size = m_images->getSize();
                // While a drag would drop into this entry, the hot picture stands in for its own.
                const int32_t index = dropTarget && TDragObject::m_dragMode == dragModeInto
                                          ? symbolindexhot
                                          : Aentry->imageindex;
                if (index >= 0 && index < m_images->getCount())
                    canvas.painter().drawImage(x, Ay + (m_lineheight - size) / 2, m_images->getImage(index));
                x += size + m_space;
                if (Aentry->state > 0) {
                    // State counts from 1. A state beyond the configured ones draws nothing,
                    // though it still moves the text to the right.
                    const auto s = static_cast<size_t>(Aentry->state - 1);
                    if (s < m_statesymbolsindex.size() && m_statesymbolsindex[s] >= 0 &&
                        m_statesymbolsindex[s] < m_images->getCount())
                        canvas.painter().drawImage(x, Ay + (m_lineheight - size) / 2,
                                                   m_images->getImage(m_statesymbolsindex[s]));
                    x += size + m_space;
                }
            }

            // Has to come before the text is measured: a selected entry is set in bold, which
            // changes its width.
            const TColor back = selectEntryColors(canvas, *Aentry, treeBack);
            const int32_t textWidth = canvas.textWidth(Aentry->text);
            canvas.m_brushColor = back;
            canvas.fillRect({x - 1, Ay, std::min(x + textWidth + m_space, f), Ay + m_lineheight});
            canvas.m_brushStyle = TBrushStyle::bsClear;
            canvas.textRect({x, Ay, f, Ay + m_lineheight}, x, Ay + 1, Aentry->text);
            canvas.m_brushStyle = TBrushStyle::bsSolid;

            if (dropTarget &&
                (TDragObject::m_dragMode == dragModeBefore || TDragObject::m_dragMode == dragModeAfter)) {
                canvas.m_penColor = schemeText;
                // A mark two pixels thick shows where the entry would go: at the top edge of the
                // row for before, near its bottom for after.
                const int32_t top = TDragObject::m_dragMode == dragModeBefore ? Ay : Ay + m_lineheight - 4;
                for (int32_t line = top; line < top + 2; ++line) {
                    canvas.moveTo(x - 1, line);
                    canvas.lineTo(x + textWidth, line);
                }
            }

            drawColumnSymbols(canvas, *Aentry, Ay, right);
        }
        Ay += m_lineheight;
        ++Arow;
    }
    if (!Aentry->hasChildren() || !Aentry->expanded)
        return;
    int32_t last = -1;
    // Looks for the last child that is not hidden. It stays -1 when there is none, and then the
    // loop below does not run.
    for (int32_t i = Aentry->childCount() - 1; i >= 0 && last < 0; --i)
        if (!Aentry->child(i)->hide)
            last = i;
    for (int32_t i = 0; i <= last; ++i) {
        TTreeViewEntry* child = Aentry->child(i);
        if (child->hide)
            continue;
        const int32_t mask = i == last && Alevel + 1 < 31 ? AlastMask | (1 << (Alevel + 1)) : AlastMask;
        drawEntry(Ay, Arow, child, Alevel + 1, mask);
    }
}

// --- hit test -----------------------------------------------------------------------------

TTreeViewOwnHotRegion TTreeViewOwn::hitTest(int32_t Ax, int32_t Ay) {
    updateMetrics();
    TTreeViewOwnHotRegion hit;
    const int32_t w = clientWidth();
    const int32_t symbols = std::max(m_symbols, 0);
    // Finds the row under Ay and tests its parts in the order expander, picture, columns, caption.
    // The first one that contains the point wins, so a long text reaching under the symbols does
    // not take their clicks.
    walkShown([&](TTreeViewEntry* Aentry, int32_t Alevel, int32_t Atop) {
        // Rows come in rising order, so nothing from here on can be inside the window.
        if (Atop > height())
            return false;
        // A disabled row is passed over like a row elsewhere. No other row covers its place, so
        // the result stays empty there.
        if (!Aentry->enabled || Ay < Atop || Ay >= Atop + m_lineheight)
            return true;
        const TRect rowRect{0, Atop, w, Atop + m_lineheight};
        const int32_t x0 = Alevel * m_ident + 8;
        hit.entry = Aentry;
        if (Aentry->hasVisibleChildren() && Ax >= x0 && Ax < x0 + m_expandHeight) {
            hit.region = tvoRegionExpander;
            return false;
        }
        const int32_t x1 = x0 + m_expandHeight + m_space;
        const int32_t c = x1 + (hasImages() ? m_images->getSize() : 0);
        const int32_t d = w - symbolWidth * symbols - 6;
        const auto test = [&](int32_t Aleft, int32_t Aright, int32_t Acode) {
            const TRect r{Aleft, rowRect.Top, Aright, rowRect.Bottom};
            if (!r.contains(Ax, Ay))
                return false;
            hit.region = Acode;
            hit.rect = r;
            return true;
        };
        if (test(x1, std::min(c, d), tvoRegionImage))
            return false;
        int32_t sx = d;
        // sx moves on for columns the entry does not show too, as it does in drawColumnSymbols.
        for (const TColumn& column : m_columns) {
            if (columnShown(*Aentry, column) &&
                test(sx, sx + symbolWidth,
                     (column.checker ? tvoRegionChecker : tvoRegionButton) + column.number))
                return false;
            sx += symbolWidth;
        }
        // The caption is only as wide as its text, so the text is measured with bold and italic
        // applied, both of which can change the width.
        QFont font = this->font();
        const TFontStyles style =
            Aentry->style | (Aentry == m_selected || Aentry == m_altselected ? fsBold : 0);
        font.setBold(style & fsBold);
        font.setItalic(style & fsItalic);
        const int32_t left = c + (hasImages() ? 4 : 0);
        const int32_t captionWidth =
            QFontMetrics(font).horizontalAdvance(QString::fromStdString(Aentry->text));
        if (test(left, std::min(left + captionWidth, w - 1), tvoRegionCaption))
            return false;
        // A point in the row but on none of its parts, such as the space after the text, counts as
        // no entry. A click there can therefore deselect when AllowDeselect is on, and a drag from
        // another source can drop there without a target.
        hit.entry = nullptr;
        return false;
    });
    if (!hit.entry)
        hit.init();
    return hit;
}

// --- selection ----------------------------------------------------------------------------

void TTreeViewOwn::reset() {
    // The pointers go first, while the owner chains they are checked against still exist.
    // OnChanged is not raised.
    releaseReferences(m_root.get());
    m_root->deleteChilds();
    m_scrollbarv->setPosition(0, false);
    update();
}

bool TTreeViewOwn::setSelected(TTreeViewEntry* Aselected, bool AaddSelection, bool Aevent,
                               bool AaltSelection) {
    // Selecting the focus again changes nothing and raises no event, so a right click on it keeps
    // a multiple selection. resetSelected is the form that goes through regardless.
    if (Aselected == (AaltSelection ? m_altselected : m_selected))
        return false;
    resetSelected(Aselected, AaddSelection, Aevent, AaltSelection);
    return true;
}

void TTreeViewOwn::resetSelected(TTreeViewEntry* Aselected, bool AaddSelection, bool Aevent,
                                 bool AaltSelection) {
    // A normal selection clears the alternative one completely, while an alternative one leaves
    // the normal marks alone. Other marks of the same kind survive only with AaddSelection and
    // AllowMultiselect together. Null clears both kinds, whatever AaddSelection and AaltSelection
    // say.
    if (Aselected) {
        if (!(AaddSelection && AllowMultiselect))
            m_root->setDeselect(AaltSelection);
        if (AaltSelection) {
            m_altselected = Aselected;
            Aselected->altselect = true;
        } else {
            m_root->setDeselect(true);
            m_altselected = nullptr;
            m_selected = Aselected;
            Aselected->select = true;
        }
    } else {
        m_root->setDeselectAll();
        m_selected = nullptr;
        m_altselected = nullptr;
    }
    // Raised after the marks and both focuses have their final values, so the handler can read
    // them.
    if (Aevent && OnChanged)
        OnChanged(this);
    update();
}

void TTreeViewOwn::addSelection(TTreeViewEntry* Aentry, const TTreeViewOwnFilterPredicate& Apredicate,
                                void* Aparameter, bool AaltSelection) {
    // Only sets marks, on Aentry and its descendants: neither focus moves, AllowMultiselect is not
    // consulted, OnChanged stays silent and no repaint is requested.
    TTreeViewEntryIterator it(Aentry);
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        if (Apredicate(it.current(), Aparameter))
            (AaltSelection ? it.current()->altselect : it.current()->select) = true;
}

void TTreeViewOwn::setSelectedDown(TTreeViewEntry* Astart, bool AaltSelection) {
    // Each step moves the focus, so it ends on the last descendant. With AllowMultiselect off
    // every step clears the mark before it, and just that last entry stays marked.
    TTreeViewEntryIterator it(Astart);
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        resetSelected(it.current(), true, false, AaltSelection);
}

TTreeViewEntry* TTreeViewOwn::rowUp(TTreeViewEntry* Aentry, bool Ashift) const {
    // Without Ashift this is one step back in pre-order: the last descendant of the previous
    // sibling, or the owner when there is no previous sibling. With Ashift it stays among siblings
    // and gives null at the first. Hidden and collapsed entries are not skipped here;
    // keyPressEvent passes over the hidden ones.
    TTreeViewEntry* owner = Aentry->owner();
    if (!owner)
        return nullptr;
    const int32_t ind = Aentry->getOwnerIndex();
    if (ind > 0) {
        TTreeViewEntry* previous = owner->child(ind - 1);
        return Ashift ? previous : lastDescendant(previous);
    }
    return Ashift ? nullptr : owner;
}

TTreeViewEntry* TTreeViewOwn::rowDown(TTreeViewEntry* Aentry, bool Ashift) const {
    if (!Ashift && Aentry->hasChildren())
        return Aentry->child(0);
    // Climbs until the entry or one of its ancestors has a next sibling. With Ashift only the
    // entry's own level is tried.
    for (TTreeViewEntry* e = Aentry; e && e->owner(); e = e->owner()) {
        const int32_t ind = e->getOwnerIndex();
        if (ind + 1 < e->owner()->childCount())
            return e->owner()->child(ind + 1);
        if (Ashift)
            break;
    }
    return nullptr;
}

bool TTreeViewOwn::isShownPath(const TTreeViewEntry* Aentry) const {
    // The root is left out because it is hidden itself. Collapsed folders do not count as a
    // barrier, since showSelected can open them.
    for (const TTreeViewEntry* e = Aentry; e && e != m_root.get(); e = e->owner())
        if (e->hide)
            return false;
    return true;
}

void TTreeViewOwn::setWaySelected(TTreeViewEntry* Aselected, bool AaltSelection) {
    TTreeViewEntry* start = AaltSelection ? m_altselected : m_selected;
    if (start && Aselected) {
        // Aselected may lie on either side of the focus, so the way up is tried first and then the
        // way down. With entries a, b, c, d and the focus on b, a shift click on d walks up past a
        // without meeting it, then collects c and d going down.
        for (bool up : {true, false}) {
            std::vector<TTreeViewEntry*> way;
            for (TTreeViewEntry* e = start; e && e != m_root.get();) {
                e = up ? rowUp(e, false) : rowDown(e, false);
                if (!e || e == m_root.get())
                    break;
                way.push_back(e);
                if (e == Aselected)
                    break;
            }
            // This walk ran into the top or the end of the tree without meeting Aselected, so what
            // it collected is dropped.
            if (way.empty() || way.back() != Aselected)
                continue;
            // resetSelected moves the focus along the way, so it ends on Aselected, and only that
            // last step raises OnChanged.
            for (TTreeViewEntry* e : way)
                resetSelected(e, true, e == Aselected, AaltSelection);
            return;
        }
    }
    // Reached without a focus to start from, with a null Aselected, or when the focus itself was
    // chosen, which neither walk can meet.
    resetSelected(Aselected, true, true, AaltSelection);
}

void TTreeViewOwn::invertSelection() {
    TTreeViewEntryIterator it(m_root.get());
    // The extra getNext skips the hidden root, which must not take a mark.
    for (bool ok = it.setFirst() && it.getNext(); ok; ok = it.getNext()) {
        TTreeViewEntry* e = it.current();
        e->select = !e->select;
        // An entry without a mark may not stay the focus. No newly marked entry takes its place,
        // so there can be marks without a focus afterwards.
        if (!e->select && e == m_selected)
            m_selected = nullptr;
    }
    update();
    if (OnChanged)
        OnChanged(this);
}

void TTreeViewOwn::showSelected(bool AaltSelected) {
    TTreeViewEntry* focus = AaltSelected ? m_altselected : m_selected;
    if (!focus)
        return;
    m_root->expandSelection(AaltSelected);
    // A row exists only when all its ancestors are open, so this has to happen before getEntryTop.
    for (TTreeViewEntry* e = focus->owner(); e; e = e->owner())
        e->expanded = true;
    int32_t top = 0;
    if (getEntryTop(focus, top)) {
        const int32_t position = m_scrollbarv->getPosition();
        int32_t wanted = position;
        // Scrolls just far enough to show the row. Above the window: at position 100, row 2
        // (counted from 0) of height 20 has top -56, so wanted is 40 and the row then starts at 4.
        // Below it: at position 0, top 230 in a window 200 high gives 50, which puts the row's
        // bottom at 200.
        if (top < 0)
            wanted = position + top - rowOrigin;
        else if (top > height() - m_lineheight)
            wanted = position + top + m_lineheight - height();
        wanted = std::max(wanted, 0);
        if (wanted != position) {
            // The folders opened above may have made the content longer than at the last paint.
            // The range is raised here first, because the wanted position lies beyond its present
            // end.
            if (m_scrollbarv->getEffectiveMax() < wanted) {
                const int32_t content =
                    walkShown([](TTreeViewEntry*, int32_t, int32_t) { return true; }) + position;
                m_scrollbarv->setMinMax(0, std::max(content, wanted + height()), true);
                m_scrollbarv->setGeometry(width() - m_scrollbarv->width(), 0, m_scrollbarv->width(),
                                          height());
                m_scrollbarv->show();
            }
            m_scrollbarv->setPosition(wanted, false);
        }
    }
    update();
}

// --- deleting -----------------------------------------------------------------------------

void TTreeViewOwn::releaseReferences(const TTreeViewEntry* Aentry) {
    // Clears each pointer into the subtree of Aentry without raising events or repainting. It has
    // to run before the subtree is freed, because isInSubtree follows the owners of the very
    // entries being checked.
    if (isInSubtree(m_selected, Aentry))
        m_selected = nullptr;
    if (isInSubtree(m_altselected, Aentry))
        m_altselected = nullptr;
    if (isInSubtree(m_hotregion.entry, Aentry))
        m_hotregion.init();
    TDBObject& dragged = TDragObject::dragEntries();
    // The list counts from 1. Going down from the end means a removal cannot move an item still to
    // be checked. The cast gives null for dragged objects that are not tree entries, and those
    // stay in the list.
    for (int32_t i = dragged.maxind(); i >= 1; --i)
        if (isInSubtree(dynamic_cast<TTreeViewEntry*>(dragged.getObject(i)), Aentry))
            dragged.deleteObject(i, false);
    if (isInSubtree(dynamic_cast<TTreeViewEntry*>(TDragObject::dragEntryTo()), Aentry)) {
        TDragObject::setDragEntryTo(nullptr, false);
        TDragObject::m_dragMode = dragModeNone;
    }
}

void TTreeViewOwn::freeEntry(TTreeViewEntry* Aentry, bool Aevent) {
    // The root has no owner, so it can never be freed this way.
    if (!Aentry || !Aentry->owner())
        return;
    // Losing either focus clears the whole selection, marks included. OnChanged runs here while
    // Aentry is still in the tree, so a handler must not free it itself.
    if (isInSubtree(m_selected, Aentry) || isInSubtree(m_altselected, Aentry))
        resetSelected(nullptr, false, Aevent, false);
    releaseReferences(Aentry);
    Aentry->owner()->deleteChild(Aentry, true);
    update();
}

void TTreeViewOwn::deleteChild(TTreeViewEntry* Aroot, int32_t Aind, bool Aevent) {
    // child() gives null for an index outside the range, and freeEntry ignores null.
    if (Aroot)
        freeEntry(Aroot->child(Aind), Aevent);
}

void TTreeViewOwn::deleteChild(TTreeViewEntry* Aentry, bool Aevent) {
    freeEntry(Aentry, Aevent);
}

void TTreeViewOwn::deleteChilds(TTreeViewEntry* Aentry, bool Aevent) {
    if (!Aentry)
        return;
    // Goes through freeEntry one child at a time, so the references into each child's subtree are
    // dropped before it is freed.
    while (Aentry->hasChildren())
        freeEntry(Aentry->child(Aentry->childCount() - 1), Aevent);
}

void TTreeViewOwn::deleteChilds(const std::vector<TTreeViewEntry*>& Achilds, bool Aevent) {
    // An entry listed after one of its ancestors is gone by then: free outermost ones only.
    std::vector<TTreeViewEntry*> outer;
    // Compares each pair, so the time grows with the square of the list. The list must hold no
    // null, since owner() is called on its elements, and no entry twice.
    for (TTreeViewEntry* e : Achilds)
        if (std::none_of(Achilds.begin(), Achilds.end(),
                         [e](TTreeViewEntry* Ao) { return Ao != e && isInSubtree(e->owner(), Ao); }))
            outer.push_back(e);
    for (TTreeViewEntry* e : outer) {
        deleteChilds(e, Aevent);
        freeEntry(e, Aevent);
    }
}

void TTreeViewOwn::deleteSelected(bool AaltSelected) {
    TTreeViewEntry* focus = AaltSelected ? m_altselected : m_selected;
    if (!focus || !focus->owner())
        return;
    // Owner and index are taken before the deletion, because they locate the neighbour that
    // becomes the next focus.
    TTreeViewEntry* owner = focus->owner();
    const int32_t ind = focus->getOwnerIndex();
    // Both focuses may name the entry: neither may outlive it.
    releaseReferences(focus);
    owner->deleteChild(ind, true);
    TTreeViewEntry* next = nullptr;
    bool alt = false;
    if (owner->hasChildren()) {
        // The entry that moved up into the gap, or else the new last one: deleting index 2 of
        // three leaves two, and min(2, 1) picks index 1.
        next = owner->child(std::min(ind, owner->childCount() - 1));
        alt = AaltSelected;
    } else if (owner != m_root.get()) {
        // The owner is empty now, so the choice goes to its next sibling's first child, then to
        // its previous sibling's last child, and failing both to the first top-level entry.
        // child() gives null outside the range, which covers an owner at either end. alt stays
        // false, so the new focus is a normal one.
        const int32_t o = owner->getOwnerIndex();
        TTreeViewEntry* up = owner->owner();
        TTreeViewEntry* after = up ? up->child(o + 1) : nullptr;
        TTreeViewEntry* before = up ? up->child(o - 1) : nullptr;
        if (after && after->hasChildren())
            next = after->child(0);
        else if (before && before->hasChildren())
            next = before->child(before->childCount() - 1);
    }
    if (!next)
        next = m_root->child(0);
    resetSelected(next, false, true, alt);
    if (next)
        showSelected(alt);
}

// --- mouse --------------------------------------------------------------------------------

void TTreeViewOwn::startDrag(bool AaltSelection) {
    // The drag data is shared by all trees, so an earlier drag is cleared before this tree enters
    // itself.
    TDragObject::reset();
    TDragObject::m_dragView = this;
    std::vector<TTreeViewEntry*> marked;
    auto it = getSelectionIterator(m_root.get(), AaltSelection);
    for (bool ok = it->setFirst(); ok; ok = it->getNext())
        marked.push_back(it->current());
    // A marked entry below another marked one travels with it, so just the outermost ones are
    // listed.
    for (TTreeViewEntry* e : marked)
        if (std::none_of(marked.begin(), marked.end(),
                         [e](TTreeViewEntry* Ao) { return Ao != e && isInSubtree(e->owner(), Ao); }))
            TDragObject::dragEntries().add(e);
}

void TTreeViewOwn::mousePressEvent(QMouseEvent* Aevent) {
    setFocus();
    const QPoint at = Aevent->position().toPoint();
    const Qt::KeyboardModifiers modifiers = Aevent->modifiers();
    const bool alt = modifiers & Qt::AltModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const TTreeViewOwnHotRegion hit = hitTest(at.x(), at.y());
    TTreeViewEntry* entry = hit.entry;
    if (Aevent->button() == Qt::RightButton) {
        if (entry)
            setSelected(entry, ctrl, true, alt);
        if (OnRightClick)
            OnRightClick(this);
        return;
    }
    if (Aevent->button() != Qt::LeftButton)
        return;
    if (entry) {
        // Pressing on the focus keeps the other marks just as ctrl does, so a group can be dragged
        // by it. Pressing on a different marked entry without ctrl reduces the selection to that
        // one.
        if (modifiers & Qt::ShiftModifier)
            setWaySelected(entry, alt);
        else
            resetSelected(entry, entry == (alt ? m_altselected : m_selected) || ctrl, true, alt);
        // Clicks on the expander, a checker or a button return early: they select the row but
        // never prepare a drag.
        if (hit.region == tvoRegionExpander) {
            entry->expanded = !entry->expanded;
            if (OnCollapseClick)
                OnCollapseClick(this, entry);
            update();
            return;
        }
        // Region codes are a base plus the column number, so the checker codes fill the range
        // below tvoRegionButton. Checker 2 on an entry with flags 5 is set, so action 1 clears it
        // and leaves 1; the next click uses action 2 and gives 5 again.
        if (hit.region >= tvoRegionChecker && hit.region < tvoRegionButton) {
            const int32_t k = hit.region - tvoRegionChecker;
            entry->setFlags(1 << k, (entry->flags >> k & 1) ? 1 : 2, false);
            if (OnCheckClick)
                OnCheckClick(this, entry, k);
            update();
            return;
        }
        if (hit.region >= tvoRegionButton) {
            if (OnButtonClick)
                OnButtonClick(this, entry, hit.region - tvoRegionButton);
            update();
            return;
        }
    } else if (AllowDeselect) {
        resetSelected(nullptr, false, true, alt);
    }
    // Only prepared here: the list takes the selection just made, and the drag begins once
    // mouseMoveEvent sees the threshold passed.
    if (DragEnableMode != TTreeViewOwnDragEnableMode::tvoDragEnableModeDisabled) {
        startDrag(alt);
        m_dragPrepared = true;
        m_dragStart = at;
    }
}

void TTreeViewOwn::mouseMoveEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    if (m_dragPrepared && (Aevent->buttons() & Qt::LeftButton)) {
        // Once set, m_dragging stays on until endDrag, so moving back near the start does not
        // cancel the drag.
        if (!m_dragging && (at - m_dragStart).manhattanLength() >= dragThreshold)
            m_dragging = true;
        if (m_dragging) {
            // Another of the program's trees under the pointer takes the drag over.
            QWidget* under = QApplication::widgetAt(Aevent->globalPosition().toPoint());
            // Qt keeps sending moves to the widget that took the press, so the tree under the
            // pointer has to be looked up. The parent is tried as well, which covers a child such
            // as a tree's scroll bar.
            auto* other = dynamic_cast<TTreeViewOwn*>(under);
            if (!other && under)
                other = dynamic_cast<TTreeViewOwn*>(under->parentWidget());
            if (other && other != this) {
                const QPoint local = other->mapFromGlobal(Aevent->globalPosition().toPoint());
                // The position is converted because the other tree tests it against its own rows.
                // A refused place leaves m_dragTarget null, and a release there drops nothing.
                m_dragTarget = other->dragOver(local.x(), local.y(), this) ? other : nullptr;
            } else {
                m_dragTarget = dragOver(at.x(), at.y(), this) ? this : nullptr;
            }
            return;
        }
    }
    const TTreeViewOwnHotRegion hit = hitTest(at.x(), at.y());
    // Moves within the same part of the same row end here, so hints and repaints happen only on a
    // change.
    if (hit.entry == m_hotregion.entry && hit.region == m_hotregion.region)
        return;
    m_hotregion = hit;
    m_hint.clear();
    if (hit.entry && hit.region >= tvoRegionChecker && hit.region < tvoRegionButton && OnCheckerHint)
        m_hint = OnCheckerHint(this, hit.entry, hit.region - tvoRegionChecker);
    else if (hit.entry && hit.region >= tvoRegionButton && OnButtonHint)
        m_hint = OnButtonHint(this, hit.entry, hit.region - tvoRegionButton);
    if (!m_hint.empty()) {
        THintWindowOwn::showHintWindowOwn(m_hint,
                                          mapToGlobal(QPoint(hit.rect.Left + 8, hit.rect.Bottom + 1)));
        // Hands over two functions: one tells whether a point lies on an entry, the other clears
        // the hot region.
        THighlightTimerOwn::holdHighlight(
            this, [this](QPoint Ap) { return hitTest(Ap.x(), Ap.y()).entry != nullptr; },
            [this] {
                m_hotregion.init();
                update();
            });
    } else {
        THintWindowOwn::deleteHintWindowOwn();
    }
    update();
}

void TTreeViewOwn::mouseReleaseEvent(QMouseEvent*) {
    // The drop comes before endDrag, which resets the drag data that dragDrop reads.
    if (m_dragging && m_dragTarget) {
        if (auto* target = dynamic_cast<TTreeViewOwn*>(m_dragTarget))
            target->dragDrop(this);
    }
    if (m_dragPrepared) {
        // Copied because endDrag sets m_dragTarget to null, while the other tree still needs a
        // repaint.
        QObject* target = m_dragTarget;
        endDrag();
        if (auto* other = dynamic_cast<TTreeViewOwn*>(target); other && other != this)
            other->update();
    }
}

void TTreeViewOwn::mouseDoubleClickEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    const TTreeViewOwnHotRegion hit = hitTest(at.x(), at.y());
    if (!hit.entry || hit.region != tvoRegionCaption)
        return;
    const Qt::KeyboardModifiers modifiers = Aevent->modifiers();
    setSelected(hit.entry, modifiers & Qt::ControlModifier, true, modifiers & Qt::AltModifier);
    // A handler replaces the default action of opening or closing the folder. hasVisibleChildren
    // limits that action to entries that are drawn with an expander.
    if (OnDblClick) {
        OnDblClick(this);
    } else if (hit.entry->hasVisibleChildren()) {
        hit.entry->expanded = !hit.entry->expanded;
        update();
    }
}

void TTreeViewOwn::leaveEvent(QEvent* Aevent) {
    if (m_hotregion.entry) {
        m_hotregion.init();
        update();
    }
    THintWindowOwn::deleteHintWindowOwn();
    TEmptyPanelDoubleBuffered::leaveEvent(Aevent);
}

void TTreeViewOwn::wheelEvent(QWheelEvent* Aevent) {
    m_scrollbarv->wheelScroll(Aevent->angleDelta().y());
    // Accepting keeps Qt from passing the wheel event on to the parent widget.
    Aevent->accept();
}

bool TTreeViewOwn::eventFilter(QObject* Awatched, QEvent* Aevent) {
    if (Awatched == m_scrollbarv && Aevent->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(Aevent));
        // True stops the event here, so the bar does not handle the same turn a second time.
        return true;
    }
    return TEmptyPanelDoubleBuffered::eventFilter(Awatched, Aevent);
}

// --- keys ---------------------------------------------------------------------------------

void TTreeViewOwn::countSpace(TTreeViewEntry* Aentry) {
    // The shown check boxes of the row count up as the digits of one binary number.
    std::vector<int32_t> positions;
    for (int32_t bit = 0; bit < 32; ++bit)
        if (static_cast<uint32_t>(Aentry->visiblechecker) >> bit & 1u)
            positions.push_back(bit);
    // Example: visiblechecker 5 and flags 1 give the positions 0 and 2 and the number 1. Counting
    // on gives 2, so box 0 is cleared, box 2 is set and flags become 4.
    uint64_t number = 0;
    for (size_t d = 0; d < positions.size(); ++d)
        if (static_cast<uint32_t>(Aentry->flags) >> positions[d] & 1u)
            number |= uint64_t{1} << d;
    // With all boxes set the new digit falls outside the positions, so every box is cleared and
    // the count starts over. 64 bits have room for that digit even with 32 boxes.
    ++number;
    for (size_t d = 0; d < positions.size(); ++d) {
        const bool want = number >> d & 1u;
        const bool have = static_cast<uint32_t>(Aentry->flags) >> positions[d] & 1u;
        if (want == have)
            continue;
        // Touches only the boxes that differ, so OnCheckClick is raised once for each box that
        // changes. A handler must leave Aentry alive, as the loop goes on reading it.
        Aentry->setFlags(1 << positions[d], want ? 2 : 1, false);
        if (OnCheckClick)
            OnCheckClick(this, Aentry, positions[d]);
    }
}

void TTreeViewOwn::keyPressEvent(QKeyEvent* Aevent) {
    const Qt::KeyboardModifiers modifiers = Aevent->modifiers();
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    TTreeViewEntry* focus = alt ? m_altselected : m_selected;
    const int key = Aevent->key();
    if (key != Qt::Key_Space && key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up &&
        key != Qt::Key_Down) {
        // Keys that mean nothing to the tree go on to the base class. The five handled ones are
        // accepted even when there is no focus to act on.
        TEmptyPanelDoubleBuffered::keyPressEvent(Aevent);
        return;
    }
    Aevent->accept();
    if (!focus || focus == m_root.get())
        return;
    if (key == Qt::Key_Space) {
        if (!focus->enabled)
            return;
        // Space counts through the check boxes when the entry has any and works as an expander
        // otherwise.
        if (focus->visiblechecker > 0)
            countSpace(focus);
        else if (focus->hasVisibleChildren())
            focus->expanded = !focus->expanded;
        update();
        return;
    }
    // Serves the first move and then the passing of hidden entries, so the direction stays the
    // same. With shift, Up and Down stay among siblings.
    const auto step = [&](TTreeViewEntry* Ae) -> TTreeViewEntry* {
        switch (key) {
        case Qt::Key_Left:
            return Ae->owner();
        case Qt::Key_Right:
            return Ae->child(0);
        case Qt::Key_Up:
            return rowUp(Ae, shift);
        default:
            return rowDown(Ae, shift);
        }
    };
    TTreeViewEntry* next = step(focus);
    // Entries that are not shown are stepped over; the hidden root ends the move.
    while (next && next != m_root.get() && !isShownPath(next))
        next = step(next);
    if (!next || next == m_root.get())
        return;
    setSelected(next, modifiers & Qt::ControlModifier, true, alt);
    showSelected(false);
}

// --- drag and drop ------------------------------------------------------------------------

bool TTreeViewOwn::dragOver(int32_t Ax, int32_t Ay, QObject* Asource) {
    TObject* const oldTarget = TDragObject::dragEntryTo();
    const int32_t oldMode = TDragObject::m_dragMode;
    // Target and mode start as none on every call, so each test that fails below leaves the drop
    // refused. The old values are kept to tell whether a repaint is needed.
    TDragObject::setDragEntryTo(nullptr, false);
    TDragObject::m_dragMode = dragModeNone;
    if (TDragObject::hasDragEntry()) {
        const TTreeViewOwnHotRegion hit = hitTest(Ax, Ay);
        TTreeViewEntry* target = hit.entry;
        int32_t top = 0;
        // On the picture the drop goes into the entry; elsewhere the half of the row decides: with
        // rows of 20 an offset of 9 means before and 10 means after. It needs a target, whose top
        // it looks up.
        const auto position = [&] {
            if (hit.region == tvoRegionImage)
                return dragModeInto;
            getEntryTop(target, top);
            return Ay - top < m_lineheight / 2 ? dragModeBefore : dragModeAfter;
        };
        // Just the first dragged object is judged while moving; dragDrop asks OnDragEnableCheck
        // again for each one when there is a target.
        TObject* first = TDragObject::dragEntries().getObject(1);
        if (Asource == this) {
            auto* dragged = dynamic_cast<TTreeViewEntry*>(first);
            bool allowed = false;
            switch (DragEnableMode) {
            case TTreeViewOwnDragEnableMode::tvoDragEnableModeEnabled:
                allowed = true;
                break;
            case TTreeViewOwnDragEnableMode::tvoDragEnableModeEnabledSameOwner:
                allowed = target && dragged && target->owner() == dragged->owner();
                break;
            case TTreeViewOwnDragEnableMode::tvoDragEnableModeEnabledSameOwnerNoFolders:
                allowed = target && dragged && target->owner() == dragged->owner() && target->typ != 0;
                break;
            default:
                break;
            }
            // An entry cannot be dropped on itself or below itself, whatever the mode and the
            // handler would allow.
            if (target && dragged && allowed && !isInSubtree(target, dragged)) {
                const int32_t mode = position();
                // Without a handler, the one thing refused at this point is dropping into an entry
                // that is not a folder.
                bool accept;
                if (OnDragEnableCheck)
                    accept = OnDragEnableCheck(this, Asource, dragged, target, mode);
                else
                    accept = !(mode == dragModeInto && target->typ != 0);
                if (accept) {
                    TDragObject::m_dragMode = mode;
                    TDragObject::setDragEntryTo(target, false);
                }
            }
        } else if (DragEnableExtern) {
            // Objects from another source may land on empty ground: the target is then null and
            // the mode dragModeEmpty, and dragDrop adds the copy at the top level. The rules of
            // DragEnableMode are not applied here.
            const int32_t mode = target ? position() : dragModeEmpty;
            if (!OnDragEnableCheck || OnDragEnableCheck(this, Asource, first, target, mode)) {
                TDragObject::m_dragMode = mode;
                TDragObject::setDragEntryTo(target, false);
            }
        }
    }
    if (TDragObject::m_dragView != this) {
        // The tree that showed the drop mark before has to repaint to remove it.
        if (TDragObject::m_dragView)
            TDragObject::m_dragView->update();
        TDragObject::m_dragView = this;
        update();
    } else if (oldTarget != TDragObject::dragEntryTo() || oldMode != TDragObject::m_dragMode) {
        update();
    }
    return TDragObject::m_dragMode != dragModeNone;
}

void TTreeViewOwn::dragDrop(QObject* Asource) {
    auto* target = dynamic_cast<TTreeViewEntry*>(TDragObject::dragEntryTo());
    const int32_t mode = TDragObject::m_dragMode;
    if (mode == dragModeNone)
        return;
    // Works on a copy of the list, since calls in the loop may change the shared one, for instance
    // when freeing an entry runs releaseReferences.
    std::vector<TObject*> entries;
    for (int32_t i = 1; i <= TDragObject::dragEntries().maxind(); ++i)
        entries.push_back(TDragObject::dragEntries().getObject(i));
    for (TObject* object : entries) {
        auto* entry = dynamic_cast<TTreeViewEntry*>(object);
        if (entry && entry == target)
            continue;
        if (OnDragEnableCheck && object && target && !OnDragEnableCheck(this, Asource, object, target, mode))
            continue;
        if (Asource != this) {
            TObject* result = object;
            if (entry && (!OnDragActionAllow || OnDragActionAllow(this, Asource, object, target, mode))) {
                // An entry from another tree is copied, not moved: type, text, GUID and tag go
                // over, while its children and tagdata do not, and the source entry stays where it
                // is.
                auto copy = std::make_unique<TTreeViewEntry>(entry->typ, entry->text, entry->tagid(),
                                                             entry->tag, nullptr);
                // Taken before the copy is moved away, so that OnDraged receives the new entry and
                // not the original.
                result = copy.get();
                if (!target)
                    m_root->addChild(std::move(copy));
                else if (mode == dragModeInto)
                    target->addChild(std::move(copy));
                else if (target->owner())
                    target->owner()->insertChild(target->getOwnerIndex() + (mode == dragModeAfter ? 1 : 0),
                                                 std::move(copy));
            }
            if (OnDraged)
                OnDraged(this, Asource, result, target, mode);
        } else {
            // dragDropMove tests again for the entry's own subtree, since dragOver did so for the
            // first dragged entry alone.
            if (!OnDragActionAllow || OnDragActionAllow(this, Asource, object, target, mode))
                dragDropMove(entry, target);
            if (OnDraged)
                OnDraged(this, Asource, object, target, mode);
        }
    }
    update();
}

void TTreeViewOwn::endDrag() {
    m_dragPrepared = false;
    m_dragging = false;
    m_dragTarget = nullptr;
    // Read before the reset, because the last tree to show the drop mark must repaint as well.
    QWidget* view = TDragObject::m_dragView;
    TDragObject::reset();
    if (view && view != this)
        view->update();
    update();
}

void TTreeViewOwn::dragDropMove(TTreeViewEntry* AdragEntry, TTreeViewEntry* AdragEntryTo) {
    // The range test below needs dragModeAfter to lie between dragModeBefore and dragModeInto.
    // Before and after also need a target with an owner, as the entry becomes its sibling.
    const int32_t mode = TDragObject::m_dragMode;
    // Never into its own subtree: the entry would be cut off from the tree.
    if (!AdragEntry || !AdragEntryTo || !AdragEntry->owner() || isInSubtree(AdragEntryTo, AdragEntry) ||
        mode < dragModeBefore || mode > dragModeInto || (mode != dragModeInto && !AdragEntryTo->owner()))
        return;
    // The unique_ptr owns the entry and its subtree between the two steps, so pointers to them
    // stay valid and their marks come along.
    std::unique_ptr<TTreeViewEntry> moved = AdragEntry->owner()->deleteChild(AdragEntry, false);
    if (mode == dragModeInto) {
        AdragEntryTo->addChild(std::move(moved));
    } else {
        // Looked up after the removal, which can shift the target. Moving a before c in a, b, c
        // leaves b, c with c at 1, and inserting at 1 gives b, a, c. The old index 2 would put a
        // behind c.
        const int32_t ind = AdragEntryTo->getOwnerIndex();
        AdragEntryTo->owner()->insertChild(mode == dragModeAfter ? ind + 1 : ind, std::move(moved));
    }
    update();
}

} // namespace vx
