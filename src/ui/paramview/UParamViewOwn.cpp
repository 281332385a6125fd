/*
 * Shows a tree of typed rows as a two-column grid and edits the selected row in place. Painting,
 * hit testing and row positions share one walk over the shown rows, walkShown, so they agree on
 * where a row lies. One edit box, one drop-down list and one button serve all rows: makeControl
 * lays them over the selected row, commitControl writes the value back, and resetControl lets go
 * of them without writing. Scrolling and setSelected go through hideControl, which writes first. A
 * setter that returns true leads to OnChangedData; drag state lives in TDragObject, shared between
 * views.
 */
#include "ui/paramview/UParamViewOwn.h"

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/bimelements/UParameters.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/UCanvasHelper.h"
#include "ui/UCommonDialogs.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UAdvancedScrollBar.h"
#include "ui/paramview/UDragObject.h"
#include "ui/paramview/UEditorForm.h"
#include "ui/paramview/UParamViewEntryCommand.h"
#include "ui/paramview/UParamViewTable.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

namespace {

constexpr int32_t minValueWidth = 80;
constexpr int32_t dragThreshold = 4;

// The engine layer's parameter contexts reach the grid's root through this look-up.
const bool rootLookupInstalled =
    (setParamViewRootLookup([](const TParamViewOwn& Acontrol) { return Acontrol.root(); }), true);

// Decides where keyboard navigation stops. The first test relies on the numeric order of the
// kinds, so a kind numbered between pveText and pveDateTime becomes a stop without any change
// here.
bool isEditable(const TParamViewEntry* Aentry) {
    const int32_t kind = Aentry->typ();
    return (kind >= pveText && kind <= pveDateTime) || kind == pveInt || kind == pveChoice ||
           kind == pveFloat2d || kind == pveFloat3d;
}

// Restores the program's decimal separator when the scope ends.
class TDecimalSeparatorScope {
public:
    // The old separator is saved in the initialiser, before the body sets the new one; in the
    // other order the destructor would restore the wrong one.
    explicit TDecimalSeparatorScope(char Asep) : m_saved(getDecimalSeparator()) { setDecimalSeparator(Asep); }
    ~TDecimalSeparatorScope() { setDecimalSeparator(m_saved); }
    // A copy would run the destructor a second time and set the separator at some later, unrelated
    // moment.
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    char m_saved;
};

} // namespace

TParamViewOwn::TParamViewOwn(QWidget* Aowner)
    : TEmptyPanelDoubleBuffered(Aowner), m_root(std::make_unique<TParamViewEntry>(0, pveGroup, "", nullptr)) {
    // The root only holds the rows. Hidden, it takes no height and its children start at level 0;
    // it must be expanded, because walkShown goes down only into expanded rows.
    m_root->hide = true;
    m_root->expanded = true;
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and the hints over
    // values would never appear.
    setMouseTracking(true);

    m_scrollbarv = new TAdvancedScrollBar(this);
    m_scrollbarv->alignRight = true;
    m_scrollbarv->hide();
    m_scrollbarv->onScroll = [this](QObject*) { scrolled(); };
    m_scrollbarv->installEventFilter(this);

    m_edit = new QLineEdit(this);
    m_edit->setFont(font());
    m_edit->hide();
    m_edit->installEventFilter(this);
    // textEdited reports typing only, not setText, so filling the box in makeControl does not
    // reach this handler.
    QObject::connect(m_edit, &QLineEdit::textEdited, [this] { commitControl(m_edit, false); });

    m_combo = new QComboBox(this);
    m_combo->setFont(font());
    m_combo->setMaxVisibleItems(16);
    m_combo->hide();
    m_combo->installEventFilter(this);
    // This signal also fires when code clears or fills the list, which is why makeControl raises
    // m_fillingControl around that work.
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, [this] { commitControl(m_combo, false); });

    m_button = new TButtonOwn(this);
    m_button->caption = getUiServices().getString("IDS_app_pvbutton_C");
    m_button->setFont(font());
    m_button->resize(20, 20);
    m_button->hide();
    m_button->OnClick = [this](QObject*) { extendedAction(); };
    m_button->installEventFilter(this);
}

// The editors are forgotten first, so a focus event during destruction finds no current control
// and writes nothing into a row. The drag state must not go on naming this view, and the rows are
// released while the view's other members still exist.
TParamViewOwn::~TParamViewOwn() {
    m_control = nullptr;
    m_controlSecond = nullptr;
    if (TDragObject::m_dragView == this)
        TDragObject::reset();
    m_root.reset();
}

// --- selection ----------------------------------------------------------------------------

void TParamViewOwn::reset(bool Aresetroot) {
    // The editor is dropped without writing back, because its row may be about to go. The
    // selection points into the tree and therefore has to be cleared before the root is emptied.
    resetControl();
    m_selected = nullptr;
    if (Aresetroot) {
        m_root->reset();
        m_position = 0;
        m_scrollbarv->setPosition(0, true);
    }
}

void TParamViewOwn::setSelected(TParamViewEntry* Aselected, bool AaddSelection, bool Aevent) {
    // Runs even when the same row is selected again, and must come first: the pending text belongs
    // to the row m_selected still points at.
    hideControl();
    if (Aselected != m_selected)
        resetSelected(Aselected, AaddSelection, Aevent);
}

void TParamViewOwn::resetSelected(TParamViewEntry* Aselected, bool AaddSelection, bool Aevent) {
    // Unlike setSelected this drops the open editor without writing, and it goes through all steps
    // even if the row is already the selected one. Null is allowed: it clears the selection and
    // still raises OnChanged.
    resetControl();
    if (!(AaddSelection && AllowMultiselect))
        m_root->setDeselect();
    // With multiselect the previous row keeps its selected flag, so many rows can be marked while
    // m_selected names just the latest.
    m_selected = Aselected;
    if (m_selected)
        m_selected->selected = true;
    if (Aevent && OnChanged)
        OnChanged(this);
    update();
}

// Marks all rows between the selected one and the target. It walks upwards first, then downwards.
// With row 4 selected and row 2 as target, the upward walk collects 3 and 2 and marks both;
// OnChanged is raised only for row 2.
void TParamViewOwn::setWaySelected(TParamViewEntry* Aselected) {
    if (m_selected && Aselected) {
        for (auto step : {&TParamViewOwn::getPrevEntry, &TParamViewOwn::getNextEntry}) {
            // The way is collected before anything is marked, so a walk in the wrong direction
            // leaves no marks and setSelected cannot move the start during the search.
            std::vector<TParamViewEntry*> way;
            for (TParamViewEntry* e = step(m_selected, true); e; e = step(e, true)) {
                way.push_back(e);
                if (e == Aselected) {
                    for (TParamViewEntry* row : way)
                        setSelected(row, true, row == Aselected);
                    return;
                }
            }
        }
    }
    // Reached when there is no start row, no target, or no way between them: the target is then
    // simply added.
    setSelected(Aselected, true, true);
}

// Going deep, this is the row above in tree order: the last descendant of the previous sibling, or
// the owner for a first child. With A holding A1 and A2, followed by B, the step back from B gives
// A2 when deep and A otherwise. Collapsed and hidden rows count too.
TParamViewEntry* TParamViewOwn::getPrevEntry(TParamViewEntry* Aentry, bool Adeep) {
    TParamViewEntry* owner = Aentry ? Aentry->owner() : nullptr;
    if (!owner)
        return nullptr;
    const int32_t ind = Aentry->getOwnerIndex();
    if (ind == 0)
        return Adeep ? owner : nullptr;
    TParamViewEntry* prev = owner->child(ind - 1);
    while (Adeep && prev->hasChildren())
        prev = prev->child(prev->childcount() - 1);
    return prev;
}

// The reverse of getPrevEntry: first child, else next sibling, else the next sibling of the
// nearest ancestor that has one. From A2, the last child of A, the deep step climbs to A and gives
// B; the shallow one gives null.
TParamViewEntry* TParamViewOwn::getNextEntry(TParamViewEntry* Aentry, bool Adeep) {
    if (!Aentry)
        return nullptr;
    if (Adeep && Aentry->hasChildren())
        return Aentry->child(0);
    for (TParamViewEntry* e = Aentry; e && e->owner(); e = e->owner()) {
        const int32_t next = e->getOwnerIndex() + 1;
        if (next < e->owner()->childcount())
            return e->owner()->child(next);
        if (!Adeep)
            return nullptr;
    }
    return nullptr;
}

void TParamViewOwn::deleteChild(TParamViewEntry* Aentry, bool Aevent) {
    if (!Aentry || !Aentry->owner())
        return;
    // The selection may lie anywhere below the deleted row. It is cleared before the deletion,
    // because setSelected still writes the editor's text into the selected row.
    if (Aentry->isSelfOrAncestorOf(m_selected))
        setSelected(nullptr, false, Aevent);
    Aentry->owner()->deleteChild(Aentry, true);
    update();
}

void TParamViewOwn::resortChildInRoot(const std::function<bool(TParamViewEntry*, TParamViewEntry*)>& Aless) {
    std::vector<TParamViewEntry*> groups;
    for (int32_t i = 0; i < m_root->childcount(); ++i)
        if (m_root->child(i)->typ() == pveGroup)
            groups.push_back(m_root->child(i));
    std::vector<TParamViewEntry*> sorted = groups;
    // Only groups directly under the root are sorted. The stable sort keeps equal groups in their
    // present order, so repeating the call finds nothing to do and leaves editor and scroll
    // position alone.
    std::stable_sort(sorted.begin(), sorted.end(), Aless);
    if (sorted == groups)
        return;
    // The groups occupy the first slots; move each into its place in turn.
    for (int32_t i = 0; i < static_cast<int32_t>(sorted.size()); ++i) {
        // Looked up anew in each round, since a move shifts the others. Slots before i are already
        // final, so from is never below i. With B, A, C and the wanted order A, B, C, round 0
        // takes A from 1 to 0 and the other rounds move nothing; rows that are no groups slide
        // behind.
        const int32_t from = m_root->getChildIndex(sorted[static_cast<size_t>(i)]);
        if (from != i)
            m_root->insertChild(i, m_root->deleteChild(from, false));
    }
    resetControl();
    showSelected();
}

void TParamViewOwn::showSelected() {
    if (!m_selected)
        return;
    // Must come before getEntryTop, which finds only rows whose ancestors are all expanded and
    // answers 0 for others.
    for (TParamViewEntry* e = m_selected->owner(); e; e = e->owner())
        e->expanded = true;
    updateMetrics();
    updateSplit();
    // Measured from the top of the view, not of the content: negative above it, beyond height()
    // below it.
    const int32_t t = getEntryTop(m_selected);
    const double position = m_scrollbarv->position();
    if (t < 0) {
        m_scrollbarv->setPosition(position + t, true);
    } else if (t > height() - m_lineheight) {
        // Puts the row's lower edge on the view's lower edge. With position 0, height 200, row
        // height 20 and t = 230 the target is 50, and the row ends at 250 - 50 = 200.
        const double target = position + t + m_lineheight - height();
        // Rows expanded just above may have made the content longer than the bar knows. The range
        // is widened so that the target lies within it; the next Paint fits it to the real
        // content.
        if (target > m_scrollbarv->getEffectiveMax())
            m_scrollbarv->setMinMax(0, static_cast<int32_t>(target) + height(), true);
        m_scrollbarv->setPosition(target, true);
    }
    update();
}

int32_t TParamViewOwn::paintGetMaxX() const {
    return m_scrollbarv->isVisible() ? width() - m_scrollbarv->width() : width();
}

void TParamViewOwn::hideControl() {
    // Write first, then forget: commitControl accepts only the current control, so in the other
    // order the typed text would be lost.
    updateData();
    resetControl();
}

void TParamViewOwn::resetControl() {
    // Forgotten before hiding: a hidden editor loses the focus, which must not write it back.
    QWidget* control = std::exchange(m_control, nullptr);
    QWidget* second = std::exchange(m_controlSecond, nullptr);
    if (control)
        control->hide();
    if (second)
        second->hide();
}

void TParamViewOwn::updateData() {
    // Forced, so rows that do not follow each keystroke are written now.
    if (m_control)
        commitControl(m_control, true);
}

void TParamViewOwn::makeSelectedControl() {
    if (m_selected)
        makeControl(getEntryTop(m_selected));
}

bool TParamViewOwn::isEdit() const {
    return m_control == m_edit;
}

// selectionStart is -1 without a selection. With one, its end is the answer wherever the cursor
// stands: "cd" marked in "abcdef" gives 2 + 2 = 4.
int32_t TParamViewOwn::getEditCursorPos() const {
    return m_edit->selectionStart() < 0
               ? m_edit->cursorPosition()
               : m_edit->selectionStart() + static_cast<int32_t>(m_edit->selectedText().size());
}

QPoint TParamViewOwn::getTopLeft() const {
    return m_button->isVisible() ? m_button->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
}

TParamViewEntry* TParamViewOwn::search(const std::string& Atext) {
    // Passing the selected row makes a repeated call find the next match instead of the same one.
    return m_root->search(Atext, m_selected);
}

TParamViewEntry* TParamViewOwn::getSecondRoot(TParamViewEntry* Aentry) const {
    TParamViewEntry* e = Aentry;
    // Climbs to the ancestor that lies directly under the root. The root itself and rows of
    // another tree end with null.
    while (e && e->owner() && e->owner() != m_root.get())
        e = e->owner();
    return e && e->owner() == m_root.get() ? e : nullptr;
}

void TParamViewOwn::setExpandAll(TParamViewEntry* Aentry, bool Aexpanded) {
    if (!Aentry)
        return;
    TParamViewEntryIterator it(Aentry);
    for (bool ok = it.setFirst(); ok; ok = it.getNext()) {
        TParamViewEntry* row = it.current();
        if (row == m_root.get() || row->expanded == Aexpanded)
            continue;
        row->expanded = Aexpanded;
        // The event carries only the view, so a handler finds the row through the selection; that
        // is why each changed group is selected before it. After the loop the last changed group
        // stays selected.
        if (row->typ() == pveGroup && OnChangedData) {
            setSelected(row, true, true);
            OnChangedData(this);
        }
    }
}

bool TParamViewOwn::allowChange(TParamViewEntry* Aentry) {
    // Without a handler each change is allowed.
    return OnAllowChangeData ? OnAllowChangeData(this, Aentry) : true;
}

void TParamViewOwn::deleteHint() {
    THintWindowOwn::deleteHintWindowOwn();
}

// --- layout and painting ------------------------------------------------------------------

void TParamViewOwn::updateMetrics() {
    const TRowMetrics metrics = getRowMetrics(font());
    m_lineheight = metrics.lineheight;
    m_expandHeight = metrics.expandHeight;
    m_ident = metrics.ident;
    m_scrollbarv->setRowSteps(m_lineheight);
}

bool TParamViewOwn::isShown(const TParamViewEntry* Aentry) {
    // A hidden row is not shown itself, but it does not hide its children: only a collapsed
    // ancestor does that, the same rule walkShown follows. Scrolling plays no part.
    if (!Aentry || Aentry->hide)
        return false;
    for (const TParamViewEntry* e = Aentry->owner(); e; e = e->owner())
        if (!e->expanded)
            return false;
    return true;
}

int32_t TParamViewOwn::rowHeight(TParamViewEntry* Aentry) {
    if (Aentry->typ() != pveTable)
        return m_lineheight;
    // Only tables have to be measured. Heights are also needed outside a paint event, for example
    // in hitTest, so a one-pixel image gives the painter something to measure on.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    TCanvas canvas(painter);
    canvas.setFont(font());
    canvas.setFontStyle(Aentry->textstyle);
    return Aentry->getHeight(canvas, m_lineheight);
}

void TParamViewOwn::walkShown(
    const std::function<bool(TParamViewEntry*, int32_t, int32_t, int32_t)>& Avisit) {
    // The visitor gets each shown row from top to bottom with its level, top and height, and stops
    // the walk by returning false. If it does not, one last call follows with a null row, so a
    // visitor must test the row before using it. Tops are relative to the view, hence the start at
    // minus the scroll position.
    int32_t y = -m_position;
    // Depth-first with an explicit stack, so that deep trees cost no recursion.
    struct TFrame {
        TParamViewEntry* entry;
        int32_t level;
    };
    std::vector<TFrame> stack{{m_root.get(), -1}};
    while (!stack.empty()) {
        const TFrame frame = stack.back();
        stack.pop_back();
        TParamViewEntry* row = frame.entry;
        // Children of a hidden row take over its level, children of a shown one go one deeper. The
        // hidden root has -1, which becomes 0 for its children, and a hidden group at level 0
        // shows its rows at 0 instead of 1.
        int32_t childLevel = std::max(frame.level, 0);
        if (!row->hide) {
            const int32_t h = rowHeight(row);
            if (!Avisit(row, frame.level, y, h))
                return;
            y += h;
            childLevel = frame.level + 1;
        }
        // Pushed from last to first, because the stack hands back the latest entry and the first
        // child has to be visited first.
        if (row->expanded)
            for (int32_t i = row->childcount() - 1; i >= 0; --i)
                stack.push_back({row->child(i), childLevel});
    }
    // The walk's end: the content height is the last y plus the position.
    Avisit(nullptr, 0, y, 0);
}

void TParamViewOwn::updateSplit() {
    // One measure per caption style: every shown caption is measured bold in its style.
    std::array<std::optional<QFontMetrics>, 16> metrics;
    int32_t split = 2;
    walkShown([&](TParamViewEntry* Arow, int32_t Alevel, int32_t, int32_t) {
        // Group captions run across the whole row and do not count for the column.
        if (!Arow || Arow->typ() == pveGroup)
            return true;
        std::optional<QFontMetrics>& measure = metrics[Arow->textstyle & 15];
        if (!measure) {
            QFont bold = font();
            // paintRow draws the selected caption bold; measuring in bold keeps the column still
            // when the selection moves.
            bold.setBold(true);
            bold.setItalic(Arow->textstyle & fsItalic);
            bold.setUnderline(Arow->textstyle & fsUnderline);
            bold.setStrikeOut(Arow->textstyle & fsStrikeOut);
            measure.emplace(bold);
        }
        split = std::max(split,
                         Alevel * m_ident + measure->horizontalAdvance(QString::fromStdString(Arow->text)));
        return true;
    });
    // Long captions may not squeeze the values out: in a view 200 wide a split of 150 is cut to
    // 120, leaving 80 for the value.
    if (width() - split < minValueWidth)
        split = width() - minValueWidth;
    m_split = split;
    // Rows shown or hidden since the editor opened move the value column: the editor moves along.
    if ((m_control == m_edit || m_control == m_combo) && m_control->isVisible() &&
        m_control->x() != m_split) {
        // Only the left edge moves. QRect::right() is x + width - 1, so 1 is added back: an editor
        // at 100 with width 50 has right() 149, and with the split at 120 it becomes 30 wide.
        const QRect place = m_control->geometry();
        m_control->setGeometry(m_split, place.y(), place.right() + 1 - m_split, place.height());
    }
}

void TParamViewOwn::applyEntryFont(TParamViewEntry* Aentry) {
    Canvas().setFontStyle(Aentry->textstyle);
}

void TParamViewOwn::Paint() {
    // hideControl below may write a value and run OnChangedData, whose handler can cause another
    // paint. The counter makes such a nested call return at once.
    if (m_inhibitpaint > 0)
        return;
    ++m_inhibitpaint;
    TCanvas& canvas = Canvas();
    canvas.setFont(font());
    updateMetrics();
    // The editor sits at the old scroll position. It has to go before m_position takes the new
    // one, or it would hover over another row.
    if (m_scrollbarv->getPosition() != m_position)
        hideControl();
    m_position = m_scrollbarv->getPosition();
    updateSplit();
    paintBackground(1);
    int32_t contentHeight = 0;
    walkShown([&](TParamViewEntry* Arow, int32_t Alevel, int32_t Ay, int32_t Ah) {
        if (!Arow) {
            // On the closing call Ay is the lower end of the last row in the view. With position
            // 40 and three rows of 20 it is 20, and 20 + 40 gives the full height of 60.
            contentHeight = Ay + m_position;
            return false;
        }
        // Rows outside the view are walked but not drawn; the walk must run to its end for the
        // content height to be right.
        if (Ay + Ah > 0 && Ay < height())
            paintRow(Arow, Alevel, Ay, Ah);
        return true;
    });
    // A change of the bar alters the width and offset the rows were just drawn with, so the editor
    // is closed and another paint requested.
    if (m_scrollbarv->fitContent(contentHeight)) {
        hideControl();
        update();
    }
    --m_inhibitpaint;
}

void TParamViewOwn::paintRow(TParamViewEntry* Aentry, int32_t Alevel, int32_t Ay, int32_t Aheight) {
    TCanvas& canvas = Canvas();
    applyEntryFont(Aentry);
    const int32_t R = paintGetMaxX();
    canvas.m_brushColor = clWhite;
    canvas.m_brushStyle = TBrushStyle::bsSolid;
    canvas.m_penColor = clBlack;
    canvas.m_penWidth = 1;
    canvas.m_penStyle = TPenStyle::psSolid;
    // Bands in the colours of the row's shown ancestors, darker with every level.
    std::vector<const TParamViewEntry*> path(static_cast<size_t>(Alevel + 1), Aentry);
    {
        // Filled from the row upwards: the last slot stays the row itself and each shown owner
        // takes the slot of its level. Hidden owners have no level and are passed over, otherwise
        // the bands would shift.
        int32_t d = Alevel - 1;
        for (const TParamViewEntry* e = Aentry->owner(); e && d >= 0; e = e->owner())
            if (!e->hide)
                path[static_cast<size_t>(d--)] = e;
    }
    TColor ownBand = clWhite;
    for (int32_t d = 0; d <= Alevel; ++d) {
        // The factor drops by 2 with each level: 93 at level 0, 91 at level 1, 89 at level 2.
        const TColor band = scaleColor(path[static_cast<size_t>(d)]->getBackColor(m_dark), 93 - 2 * d);
        TCanvasHelper::clear(canvas, TRect{d * m_ident, Ay, (d + 1) * m_ident, Ay + Aheight}, band);
        ownBand = band;
    }
    const TColor lineColor = m_dark ? schemeGridLine : schemeFaceDark;
    const TColor valueColor = m_dark ? schemeGridBack : schemeFaceLight;
    const TColor valueTextColor = getTextColorFor(valueColor);
    TColor brush, caption;
    if (Aentry == m_selected) {
        brush = schemeSelectBack;
        caption = schemeSelectText;
        canvas.setFontStyle(Aentry->textstyle | fsBold);
    } else if (Aentry->selected) {
        brush = schemeMultiSelectBack;
        caption = schemeMultiSelectText;
    } else {
        // Level -1 occurs only if the root itself is shown. It has no band, so it takes its own
        // back colour.
        brush = Alevel >= 0 ? ownBand : Aentry->getBackColor(m_dark);
        // The default caption colour follows the background, which keeps it readable on light and
        // dark bands. A disabled row mixes its colour half and half with the disabled one.
        caption = Aentry->enable ? Aentry->getTextColor(m_dark, getTextColorFor(brush))
                                 : mixColors(schemeTextDisabled, 50, Aentry->getTextColor(m_dark), 50);
    }
    canvas.m_fontColor = caption;
    const int32_t left = Alevel * m_ident;
    Aentry->draw(this, canvas, TRect{left, Ay, R, Ay + Aheight}, m_ident, m_split, m_lineheight, brush,
                 lineColor, valueColor, valueTextColor);
    // The drop mark is a line two pixels thick at the edge where the row would be inserted: the
    // lower edge for after, the upper for before. A drop into the row draws no line here.
    if (TDragObject::dragEntryTo() == Aentry) {
        if (TDragObject::m_dragMode == dragModeAfter) {
            TCanvasHelper::drawLineY(canvas, Ay + Aheight - 1, left, R, schemeText);
            TCanvasHelper::drawLineY(canvas, Ay + Aheight - 2, left, R, schemeText);
        } else if (TDragObject::m_dragMode == dragModeBefore) {
            TCanvasHelper::drawLineY(canvas, Ay, left, R, schemeText);
            TCanvasHelper::drawLineY(canvas, Ay + 1, left, R, schemeText);
        }
    }
    if (Aentry->hasVisibleChildren()) {
        // Centres the expander in the first text line: with a line of 20 and an expander of 10 the
        // offset is 5. It is drawn after the row, whose background would otherwise cover it.
        const int32_t offset = (m_lineheight - m_expandHeight) / 2;
        TCanvasHelper::drawExpander(canvas, left + offset, Ay + offset, m_expandHeight, Aentry->expanded);
    }
}

int32_t TParamViewOwn::hitTest(int32_t Ax, int32_t Ay, TParamViewEntry*& Aentry, int32_t& Atop) {
    // The result names the part hit: 0 nothing, 1 expander, 2 caption, 3 value, 4 the box of a
    // bool, 5 the colour field. With 0 the row stays null and the top 0, so callers test the
    // result before using the row.
    int32_t result = 0;
    Aentry = nullptr;
    Atop = 0;
    const int32_t R = paintGetMaxX();
    walkShown([&](TParamViewEntry* Arow, int32_t Alevel, int32_t Ytop, int32_t H) {
        if (!Arow || Ytop >= height())
            return false;
        // Both edges count as inside. Where two rows meet, at 20 for rows 0 to 20 and 20 to 40,
        // the upper one is tried first.
        if (Ay < Ytop || Ay > Ytop + H)
            return true;
        const int32_t left = Alevel * m_ident + 1;
        int32_t r = 0;
        // A group offers its whole indent as expander and the rest as caption; it has no value
        // part. A table is the opposite: apart from its expander, all of it is value.
        if (Arow->typ() == pveGroup) {
            if (left <= Ax && Ax <= left + m_ident)
                r = 1;
            else if (left <= Ax && Ax <= R)
                r = 2;
        } else {
            // The same offset paintRow uses for drawing; change both together, or clicks miss the
            // visible expander.
            const int32_t expander = left + (m_lineheight - m_expandHeight) / 2;
            if (Arow->hasVisibleChildren() && Ax >= expander && Ax < expander + m_expandHeight)
                r = 1;
            else if (Arow->typ() == pveTable) {
                if (left <= Ax && Ax <= R)
                    r = 3;
            } else if (left <= Ax && Ax <= m_split)
                r = 2;
            else if (m_split < Ax && Ax <= R) {
                r = 3;
                // The box and the colour field fill a square as wide as the row is high, from the
                // split on: 101 to 120 with the split at 100 and a height of 20. In a disabled row
                // this square counts as plain value.
                if (Arow->enable && Ax <= m_split + H && Arow->typ() == pveBool)
                    r = 4;
                if (Arow->enable && Ax <= m_split + H && Arow->typ() == pveColor)
                    r = 5;
            }
        }
        if (r == 0)
            return true;
        result = r;
        Aentry = Arow;
        Atop = Ytop;
        return false;
    });
    return result;
}

// Answers 0 both for a row that is not shown and for one at the very top, so callers make sure the
// row is shown first.
int32_t TParamViewOwn::getEntryTop(const TParamViewEntry* Aentry) {
    int32_t top = 0;
    walkShown([&](TParamViewEntry* Arow, int32_t, int32_t Ytop, int32_t) {
        if (Arow == Aentry && Arow)
            top = Ytop;
        return Arow != Aentry && Arow;
    });
    return top;
}

// --- inline editing -----------------------------------------------------------------------

void TParamViewOwn::makeControl(int32_t Ay) {
    TParamViewEntry* row = m_selected;
    const int32_t R = paintGetMaxX();
    // An editor is made only for a row that lies wholly in the view and has more than 3 pixels of
    // value width. Otherwise the call leaves things as they are.
    if (!row || Ay < 0 || Ay + m_lineheight > height() || R - m_split <= 3)
        return;
    // The buttons are made once, when the row is first edited. hasControls is true for an empty
    // list, so that one is not visited again either.
    if (TParamViewEntryCommands* commands = row->commands(); commands && !commands->hasControls())
        commands->makeControls(this, Ay, [this](QObject* Asender) { commandClick(Asender); });
    resetControl();
    // From here on the editors report changes made by this code. The flag keeps commitControl from
    // writing a half-filled list into the row.
    m_fillingControl = true;
    const auto buttonAt = [&](int32_t Ax) {
        // One pixel less than the row, which leaves the line below it visible.
        m_button->setGeometry(Ax, Ay, m_button->width(), m_lineheight - 1);
        return m_button;
    };
    std::string editText;
    switch (row->getEditor(editText)) {
    case TParamViewEditor::line:
        m_edit->setEchoMode(row->secret ? QLineEdit::Password : QLineEdit::Normal);
        m_edit->setText(QString::fromStdString(editText));
        m_edit->setGeometry(m_split, Ay, R - m_split, m_lineheight - 1);
        m_control = m_edit;
        break;
    case TParamViewEditor::button:
        m_control = buttonAt(R - m_button->width());
        break;
    case TParamViewEditor::choice: {
        m_combo->clear();
        for (const std::string& choice : row->getChoiceList())
            m_combo->addItem(QString::fromStdString(choice));
        // An index in display order, matching the list just filled; -1 leaves the list without a
        // choice.
        m_combo->setCurrentIndex(row->getDataChoice(false));
        int32_t right = R;
        // A choice with its own chooser shares the value column: the button takes the right end
        // and the list stops where it begins.
        if (row->getChoiceExtend()) {
            m_controlSecond = buttonAt(R - m_button->width());
            right = R - m_button->width();
        }
        m_combo->setGeometry(m_split, Ay, right - m_split, m_lineheight - 1);
        m_control = m_combo;
        break;
    }
    case TParamViewEditor::none:
        break;
    }
    m_fillingControl = false;
    // The starting text and index are what cancelControl goes back to. They are read from the
    // editors, after filling, so they have the same form commitControl writes.
    m_controlText = m_edit->text().toStdString();
    m_controlIndex = m_combo->currentIndex();
    m_controlChanged = false;
    for (QWidget* control : {m_control, m_controlSecond})
        if (control) {
            // A disabled row still shows its editor, but greyed, and the focus stays with the
            // grid.
            control->setEnabled(row->enable);
            control->show();
            control->raise();
        }
    if (m_control && m_control->isEnabled())
        m_control->setFocus();
}

void TParamViewOwn::commitControl(QWidget* Acontrol, bool Aforce) {
    // Writes only from the control now in use. This stops late signals from a control already let
    // go, signals raised while filling, and changes the application forbids.
    if (m_fillingControl || !m_selected || Acontrol != m_control || !allowChange(m_selected))
        return;
    // Unforced calls come with each keystroke or pick and count only for rows with fullupdate. The
    // others wait for updateData, so their listeners hear of one change instead of one for each
    // letter.
    if (!Aforce && !m_selected->fullupdate)
        return;
    bool changed = false;
    if (Acontrol == m_edit)
        changed = m_selected->setAsText(m_edit->text().toStdString());
    else if (Acontrol == m_combo)
        // The list holds the choices in display order, so its index is the choice itself.
        changed = m_selected->setDataChoice(m_combo->currentIndex(), false);
    // False covers both an equal value and a refused text, such as letters in a number row; in
    // either case nobody is told.
    if (!changed)
        return;
    m_controlChanged = true;
    changedData();
}

void TParamViewOwn::cancelControl() {
    // Copied before resetControl clears it, because the choice between list and text further down
    // depends on it.
    QWidget* control = m_control;
    const bool changed = m_controlChanged;
    resetControl();
    setFocus();
    // Only values already written have to be taken back. In a row without fullupdate nothing was
    // written while typing, so dropping the editor is enough. Listeners who heard of the change
    // also hear of its undoing.
    if (changed && m_selected && allowChange(m_selected)) {
        const bool restored = control == m_combo ? m_selected->setDataChoice(m_controlIndex, false)
                                                 : m_selected->setAsText(m_controlText);
        if (restored)
            changedData();
    }
    update();
}

void TParamViewOwn::changedData() {
    if (OnChangedData)
        OnChangedData(this);
}

void TParamViewOwn::extendedAction() {
    TParamViewEntry* row = m_selected;
    if (!row || !allowChange(row))
        return;
    switch (row->typ()) {
    case pveFileFolder: {
        std::string folder = row->getDataFilefolder();
        if (chooseFolderDialog(this, folder, false)) {
            // The dialog works with the chosen path, the row stores the form getRelativeFileName
            // makes of it.
            std::string stored = getRelativeFileName(folder);
            if (row->setDataFilefolder(stored))
                changedData();
        }
        break;
    }
    case pveFileName: {
        std::string chosen;
        const std::string& filter = row->getDataFileExtander();
        // A row that saves asks before an existing file is replaced; refusing counts as cancelling
        // the dialog. The question comes only after a name was chosen.
        const bool asked = row->savesFile
                               ? saveFileDialog(this, row->getDataFilename(), filter, "", chosen, true) &&
                                     confirmOverwrite(this, chosen)
                               : openFileDialog(this, row->getDataFilename(), filter, chosen, true);
        if (asked && row->setDataFilename(chosen))
            changedData();
        break;
    }
    case pveScript: {
        // The editor has no OK: closing it is how the user finishes, so its text is taken.
        TEditorForm editor(parentWidget() ? parentWidget() : this);
        editor.showscript(row->getDataScript(), row->getDataScriptEditor(), getTopLeft());
        if (row->setDataScript(editor.getScript(), editor.scriptEditor()))
            changedData();
        break;
    }
    // Kinds without a dialog here are left to the application's handler.
    default:
        if (OnExtendedClick)
            OnExtendedClick(this);
        break;
    }
    update();
}

bool TParamViewOwn::hasChooser(const TParamViewEntry* Aentry) {
    // Null is treated as a group and so has no chooser. Callers may pass m_selected unchecked and
    // use the row once the answer is true.
    switch (Aentry ? Aentry->typ() : pveGroup) {
    case pveFileFolder:
    case pveFileName:
    case pveExtend:
    case pveScript:
    case pveColor:
        return true;
    case pveChoice:
        return Aentry->getChoiceExtend();
    default:
        return false;
    }
}

void TParamViewOwn::openChooser() {
    TParamViewEntry* row = m_selected;
    if (!hasChooser(row) || !row->enable || !allowChange(row))
        return;
    // Colours have their own dialog; extendedAction would pass them on to OnExtendedClick.
    if (row->typ() == pveColor)
        chooseColor(row);
    else
        extendedAction();
}

void TParamViewOwn::chooseColor(TParamViewEntry* Aentry) {
    TColor color = Aentry->getDataColor();
    // A cancelled dialog ends the condition before the row is touched.
    if (chooseColorDialog(this, color) && Aentry->setDataColor(color))
        changedData();
    update();
}

// --- keys ---------------------------------------------------------------------------------

bool TParamViewOwn::navigate(int Akey, Qt::KeyboardModifiers Amodifiers) {
    const bool shift = Amodifiers & Qt::ShiftModifier;
    const bool ctrl = Amodifiers & Qt::ControlModifier;
    if (Akey == Qt::Key_Tab || Akey == Qt::Key_Backtab || Akey == Qt::Key_Down || Akey == Qt::Key_Up) {
        const bool back = Akey == Qt::Key_Up || Akey == Qt::Key_Backtab;
        // Shift with an arrow key steps among siblings only. Shift+Tab arrives as Backtab with
        // Shift still set and is exempt, so it walks the whole tree like Tab.
        const bool deep = !(shift && Akey != Qt::Key_Backtab);
        TParamViewEntry* row = m_selected;
        // Passes over collapsed, hidden and non-editable rows until one fits or the tree ends.
        // Without a selected row both steps give null and nothing happens.
        do
            row = back ? getPrevEntry(row, deep) : getNextEntry(row, deep);
        while (row && !(isShown(row) && isEditable(row)));
        if (row) {
            hideControl();
            setSelected(row, ctrl, true);
            // Before the editor is made, since makeControl refuses a row that is not wholly in
            // view.
            showSelected();
            makeSelectedControl();
        }
        // The key counts as used even at the end of the tree, so it reaches neither the editor nor
        // the base class.
        return true;
    }
    // Taken only when a handler is set; otherwise editorKey or keyPressEvent gives Enter its local
    // meaning.
    if ((Akey == Qt::Key_Return || Akey == Qt::Key_Enter) && OnReturnData) {
        OnReturnData(this);
        return true;
    }
    return false;
}

void TParamViewOwn::deleteValue() {
    TParamViewEntry* row = m_selected;
    // Needs a selected row, which keyPressEvent has checked. The editor goes first, because its
    // text written back later would replace the emptied value.
    hideControl();
    bool changed = false;
    switch (row->typ()) {
    case pveText:
        changed = row->setDataText("");
        break;
    case pveFileFolder:
        changed = row->setDataFilefolder("");
        break;
    case pveFileName:
        changed = row->setDataFilename("");
        break;
    case pveFloat:
        changed = row->setDataFloat(0, 5);
        break;
    case pveStation:
        changed = row->setDataStation(0, 2);
        break;
    case pveComplexStation: {
        // Works on a copy of the present value and resets only the station, so whatever else the
        // object holds is carried over.
        TStation station(row->getDataComplexStation());
        station.setStation(0.0, false);
        changed = row->setDataComplexStation(station);
        break;
    }
    case pveComplexStationRange: {
        TStationRange range(row->getDataComplexStationRange());
        range.min.setStation(0.0, false);
        range.max.setStation(0.0, false);
        changed = row->setDataComplexStationRange(range);
        break;
    }
    case pveFunds:
        changed = row->setDataFunds(0, euroSign);
        break;
    case pveDateTime:
        // A date row has no empty value here, so it goes to a fixed day and keeps its order of day
        // and year.
        changed = row->setDataDateTime(strToDate("2016.01.01"), row->getDataDateTimeReverse());
        break;
    case pveInt:
        changed = row->setDataInt(0);
        break;
    case pveColor:
        changed = row->setDataColor(0);
        break;
    case pveChoice:
        // The first choice in the given order, which in a sorted list need not be the first one
        // displayed.
        changed = row->setDataChoice(0, true);
        break;
    case pveBool:
        changed = row->setDataBool(false);
        break;
    case pveFloat2d:
        changed = row->setDataFloat2d(TFloat2d{}, 5);
        break;
    case pveFloat3d:
        changed = row->setDataFloat3d(TFloat3d{}, 5);
        break;
    case pveExtend: {
        // Stored first so that both setters run. Written as one condition with the text in front,
        // a change there would skip the clearing of the data.
        const bool text = row->setDataExtendText("");
        changed = row->setDataExtendData("") || text;
        break;
    }
    case pveScript:
        changed = row->setDataScript("", -1);
        break;
    default:
        break;
    }
    // OnDeletedData stands in for OnChangedData and is raised even if the value was already empty.
    if (OnDeletedData)
        OnDeletedData(this);
    else if (changed)
        changedData();
}

void TParamViewOwn::keyPressEvent(QKeyEvent* Aevent) {
    if (navigate(Aevent->key(), Aevent->modifiers()))
        return;
    // claimsKey is also true for Escape in an open editor, which editorKey handles. Here only the
    // keys that open the chooser count.
    if (claimsKey(*Aevent) && Aevent->key() != Qt::Key_Escape) {
        openChooser();
        return;
    }
    if (Aevent->key() == Qt::Key_Delete && m_selected) {
        if (allowChange(m_selected))
            deleteValue();
        update();
        return;
    }
    TEmptyPanelDoubleBuffered::keyPressEvent(Aevent);
}

bool TParamViewOwn::eventFilter(QObject* Awatched, QEvent* Aevent) {
    // The bar would otherwise handle the wheel itself; sending it through wheelEvent gives the
    // same scroll step over the bar as over the rows.
    if (Awatched == m_scrollbarv && Aevent->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(Aevent));
        return true;
    }
    const bool editor = Awatched == m_edit || Awatched == m_combo || Awatched == m_button;
    if (editor && Aevent->type() == QEvent::KeyPress)
        return editorKey(Awatched, *static_cast<QKeyEvent*>(Aevent));
    // Leaving the edit box for another control writes it back and closes it, once; a popup or
    // another window taking the keys for a while leaves it open.
    if (Awatched == m_edit && m_control == m_edit && Aevent->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Aevent)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            hideControl();
            update();
        }
    }
    return TEmptyPanelDoubleBuffered::eventFilter(Awatched, Aevent);
}

bool TParamViewOwn::editorKey(QObject* Awatched, const QKeyEvent& Aevent) {
    if (navigate(Aevent.key(), Aevent.modifiers()))
        return true;
    // Enter on the number pad carries the keypad modifier, which must not count. Other
    // combinations, such as Ctrl+C, stay with the editor.
    if ((Aevent.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (Aevent.key()) {
    case Qt::Key_Escape:
        cancelControl();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        // On the button Enter opens the chooser. In the edit box or list it ends editing: the
        // value is written and the focus returns to the grid.
        if (Awatched == m_button) {
            openChooser();
            return true;
        }
        // F4 opens a drop-down list's own choices.
        if (Aevent.key() == Qt::Key_F4)
            return false;
        hideControl();
        setFocus();
        update();
        return true;
    default:
        return false;
    }
}

bool TParamViewOwn::claimsKey(const QKeyEvent& Aevent) const {
    if ((Aevent.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int key = Aevent.key();
    const QWidget* focus = QApplication::focusWidget();
    // Case one: an editor has the focus, and Escape or Enter must end the editing and not close
    // the form around it.
    if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) && focus &&
        (focus == m_control || focus == m_controlSecond))
        return true;
    // Case two: the selected row has a chooser, which Enter or F4 opens even if no editor has the
    // focus.
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4) && hasChooser(m_selected) &&
           m_selected->enable;
}

bool TParamViewOwn::event(QEvent* Aevent) {
    // Asked by the form before its default and cancel buttons see the key.
    if (Aevent->type() == QEvent::ShortcutOverride && claimsKey(*static_cast<QKeyEvent*>(Aevent))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches keyPressEvent or editorKey.
        Aevent->accept();
        return true;
    }
    return TEmptyPanelDoubleBuffered::event(Aevent);
}

// --- mouse --------------------------------------------------------------------------------

void TParamViewOwn::mousePressEvent(QMouseEvent* Aevent) {
    // Takes the focus from an open edit box, which makes it write its text back before the hit
    // test; a written value may change what lies under the mouse.
    setFocus();
    const QPoint at = Aevent->position().toPoint();
    const bool ctrl = Aevent->modifiers() & Qt::ControlModifier;
    TParamViewEntry* row = nullptr;
    int32_t top = 0;
    const int32_t r = hitTest(at.x(), at.y(), row, top);
    if (Aevent->button() == Qt::RightButton) {
        // A right click on the selected row leaves the other marks alone, so a menu can act on all
        // of them.
        if (r > 0 && row != m_selected)
            setSelected(row, ctrl, true);
        if (OnRightClick)
            OnRightClick(this);
        else
            contextMenu(Aevent->globalPosition().toPoint());
        return;
    }
    if (Aevent->button() != Qt::LeftButton)
        return;
    if (r > 0) {
        if (Aevent->modifiers() & Qt::ShiftModifier)
            setWaySelected(row);
        else
            setSelected(row, row == m_selected || ctrl, true);
    }
    if (r > 0 && m_selected && allowChange(m_selected)) {
        TParamViewEntry* again = nullptr;
        int32_t againTop = 0;
        // Selecting the row ran handlers that may have changed rows or layout. The hit is tested
        // again, and the action follows only if the same part of the same row is still there;
        // againTop is then its present place.
        const auto sameHit = [&](int32_t Aregion) {
            return hitTest(at.x(), at.y(), again, againTop) == Aregion && again == row;
        };
        if (r == 1) {
            hideControl();
            row->expanded = !row->expanded;
            changedData();
            update();
        } else if (r == 3 && sameHit(3)) {
            makeControl(againTop);
            if (row->setActiveRegion(at.x(), at.y()))
                update();
        } else if (r == 4 && sameHit(4)) {
            if (row->setDataBool(!row->getDataBool()))
                changedData();
            update();
        } else if (r == 5 && sameHit(5)) {
            chooseColor(row);
        }
    }
    // The press only prepares a drag; mouseMoveEvent starts it after enough movement, so a plain
    // click stays a click.
    if (DragEnableMode != TParamViewOwnDragEnableMode::pvoDragEnableModeDisabled && m_selected) {
        TDragObject::setDragEntry(m_selected);
        m_dragPrepared = true;
        m_dragStart = at;
    }
}

void TParamViewOwn::mouseMoveEvent(QMouseEvent* Aevent) {
    const QPoint at = Aevent->position().toPoint();
    if (m_dragPrepared && (Aevent->buttons() & Qt::LeftButton)) {
        // manhattanLength adds both distances, so 2 pixels right and 2 down already reach the
        // threshold of 4.
        if (!m_dragging && (at - m_dragStart).manhattanLength() >= dragThreshold) {
            m_dragging = true;
            TDragObject::m_dragView = this;
        }
        if (m_dragging) {
            dragOver(at.x(), at.y(), this);
            return;
        }
    }
    TParamViewEntry* row = nullptr;
    int32_t top = 0;
    // The hint belongs to the value part only. It is set off by 8 pixels so that it does not open
    // under the pointer.
    if (hitTest(at.x(), at.y(), row, top) == 3 && !row->hint.empty())
        THintWindowOwn::showHintWindowOwn(row->hint, mapToGlobal(at + QPoint(8, 8)));
    else
        deleteHint();
}

void TParamViewOwn::mouseReleaseEvent(QMouseEvent*) {
    // A drop needs a drag that really began and a target dragOver accepted. The clean-up below
    // also runs after a plain click, which had left an entry prepared.
    if (m_dragging && TDragObject::dragEntryTo())
        dragDrop(this);
    if (m_dragPrepared)
        endDrag();
}

void TParamViewOwn::mouseDoubleClickEvent(QMouseEvent* Aevent) {
    setFocus();
    if (OnDblClick) {
        OnDblClick(this);
        return;
    }
    const QPoint at = Aevent->position().toPoint();
    TParamViewEntry* row = nullptr;
    int32_t top = 0;
    const int32_t r = hitTest(at.x(), at.y(), row, top);
    if (!row)
        return;
    // A file row opens its file wherever it is hit, ahead of the chooser that its value part would
    // offer.
    if (row->typ() == pveFileName) {
        openFile(row->getDataFilename());
    } else if (r == 3 && row == m_selected && hasChooser(row)) {
        openChooser();
    } else if (row->hasVisibleChildren() && (r == 1 || r == 2)) {
        resetSelected(row, false, true);
        // On the expander the first press has already toggled the row, so this toggles it back, as
        // two single clicks would. On the caption only the double click toggles.
        row->expanded = !row->expanded;
        changedData();
        update();
    }
}

void TParamViewOwn::openFile(const std::string& Afilename) {
    // Through the desktop's URL handling, never a command line: a name is only a name.
    if (!Afilename.empty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(getFullFileName(Afilename))));
}

void TParamViewOwn::wheelEvent(QWheelEvent* Aevent) {
    m_scrollbarv->wheelScroll(Aevent->angleDelta().y());
    Aevent->accept();
}

void TParamViewOwn::resizeEvent(QResizeEvent* Aevent) {
    // The editor was placed for the old width, so its text is written and it is closed.
    hideControl();
    update();
    TEmptyPanelDoubleBuffered::resizeEvent(Aevent);
}

void TParamViewOwn::scrolled() {
    hideControl();
    update();
}

// --- commands, clipboard, drag and drop ---------------------------------------------------

void TParamViewOwn::commandClick(QObject* Asender) {
    TParamViewEntry* row = nullptr;
    // The button that was clicked is the only clue; the search finds its command and also fills in
    // the row that carries it.
    TParamViewEntryCommand* command = m_root->searchCommand(Asender, row);
    if (command && OnCommandClick)
        OnCommandClick(this, command, row);
}

void TParamViewOwn::contextMenu(QPoint Apos) {
    TPopup popup(this);
    // A table has no single value to copy or paste, so it gets the export instead. Expanding and
    // collapsing need no row and are offered in each case.
    const bool table = m_selected && m_selected->typ() == pveTable;
    if (m_selected && !table) {
        popup.addCommand(resourceText(TEXT_COPY_CAPTION), pvoCommandCopyCaption, 12, 0, true);
        popup.addCommand(resourceText(TEXT_COPY_VALUE_POINT), pvoCommandCopyValuePoint, 12, 0, true);
        popup.addCommand(resourceText(TEXT_COPY_VALUE_COMMA), pvoCommandCopyValueComma, 12, 0, true);
        popup.addSpace();
        popup.addCommand(resourceText(TEXT_COPY), pvoCommandCopyGroup, 12, 0, true);
        popup.addCommand(resourceText(TEXT_PASTE), pvoCommandPaste, 13, 0, true);
    }
    if (table)
        popup.addCommand(resourceText(TEXT_EXPORT_CSV), pvoCommandExportCsv, 4, 0, true);
    if (m_selected)
        popup.addSpace();
    popup.addCommand(resourceText(TEXT_EXPAND_ALL), pvoCommandExpandAll, 27, 0, true);
    popup.addCommand(resourceText(TEXT_COLLAPSE_ALL), pvoCommandCollapseAll, 28, 0, true);
    popup.addSpace();
    popup.addCommand(resourceText(TEXT_CANCEL), pvoCommandNone, 40, 0, true);
    // The cancel entry yields pvoCommandNone, which falls through to the default branch and does
    // nothing.
    runCommand(popup.popup(Apos));
}

void TParamViewOwn::runCommand(int32_t Acommand) {
    QClipboard* clipboard = QApplication::clipboard();
    const auto toClipboard = [clipboard](const std::string& Atext) {
        clipboard->setText(QString::fromStdString(Atext));
    };
    switch (Acommand) {
    case pvoCommandCopyCaption:
        if (m_selected)
            toClipboard(m_selected->text);
        break;
    case pvoCommandCopyValuePoint:
    case pvoCommandCopyValueComma:
        // A secret value must not leave through the clipboard. Its caption may, so that command
        // has no such test.
        if (m_selected && !m_selected->secret) {
            // ValueAsText uses the program-wide separator, so it is switched for this block only:
            // 2.5 is copied as "2.5" or "2,5", and the former separator returns at the closing
            // brace.
            TDecimalSeparatorScope separator(Acommand == pvoCommandCopyValuePoint ? '.' : ',');
            toClipboard(m_selected->ValueAsText());
        }
        break;
    case pvoCommandCopyGroup:
        if (m_selected && !m_selected->secret)
            toClipboard(m_selected->AsTextGroup(true));
        break;
    case pvoCommandPaste:
        if (m_selected)
            pasteValues(m_selected, clipboard->text().toStdString());
        update();
        break;
    case pvoCommandExportCsv: {
        TParamViewTable* table = m_selected ? m_selected->getDataTable() : nullptr;
        std::string file;
        if (table && saveFileDialog(this, m_selected->text + ".csv", "*.csv", "csv", file, true) &&
            confirmOverwrite(this, file))
            table->writeCSV(file);
        break;
    }
    case pvoCommandExpandAll:
    case pvoCommandCollapseAll:
        // Expanding moves rows, so the editor is written and closed before the tree changes.
        hideControl();
        setExpandAll(m_root.get(), Acommand == pvoCommandExpandAll);
        update();
        break;
    default:
        break;
    }
}

void TParamViewOwn::pasteValues(TParamViewEntry* Aentry, const std::string& Atext) {
    if (!Aentry || !allowChange(Aentry))
        return;
    // A group passes the whole text on to each child, and each child looks for the line with its
    // own caption. The order of the lines therefore does not matter.
    if (Aentry->typ() == pveGroup) {
        for (int32_t i = 0; i < Aentry->childcount(); ++i)
            pasteValues(Aentry->child(i), Atext);
        return;
    }
    // Lines end at CR LF, LF or CR; the first empty line ends the text.
    size_t start = 0;
    // The bound is inclusive on purpose: after a final line break start equals the size, which
    // gives an empty line and ends the search.
    while (start <= Atext.size()) {
        size_t end = Atext.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = Atext.size();
        const std::string line = Atext.substr(start, end - start);
        if (line.empty())
            return;
        // Only the first equals sign splits, so "a=b=c" sets row a to "b=c". A line without one is
        // all name and has an empty value.
        const size_t eq = line.find('=');
        const std::string name = trimName(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : trimName(line.substr(eq + 1));
        if (name == Aentry->text) {
            // Selects the row before its value changes, because a handler looks at the selection.
            // It also drops an open editor unwritten, whose old text could otherwise overwrite the
            // pasted value. The first matching line wins.
            resetSelected(Aentry, false, true);
            if (Aentry->setAsText(value))
                changedData();
            return;
        }
        // CR LF is one line end, not two, or the gap between them would count as an empty line and
        // stop the paste. At the end of the text the comparison fails, and start moves past the
        // size and ends the loop.
        start = end + (Atext.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

void TParamViewOwn::dragDropMove(TParamViewEntry* AdragEntry, TParamViewEntry* AdragEntryTo) {
    const int32_t mode = TDragObject::m_dragMode;
    // A row cannot go into itself or its own descendants, which would cut the branch off the tree.
    // The root has no owner and cannot move, nor can anything be put before or after it. The range
    // test relies on before, after and into being numbered in one run.
    if (!AdragEntry || !AdragEntryTo || !AdragEntry->owner() ||
        AdragEntry->isSelfOrAncestorOf(AdragEntryTo) || (mode != dragModeInto && !AdragEntryTo->owner()) ||
        mode < dragModeBefore || mode > dragModeInto)
        return;
    std::unique_ptr<TParamViewEntry> moved = AdragEntry->owner()->deleteChild(AdragEntry, false);
    if (mode == dragModeInto) {
        AdragEntryTo->addChild(std::move(moved));
        return;
    }
    // Read after the row was taken out, since that may shift the target. Moving A behind C in A,
    // B, C leaves B, C; C is now at 1, and inserting at 2 gives B, C, A.
    const int32_t target = AdragEntryTo->getOwnerIndex();
    AdragEntryTo->owner()->insertChild(mode == dragModeAfter ? target + 1 : target, std::move(moved));
}

bool TParamViewOwn::dragOver(int32_t Ax, int32_t Ay, QObject* Asource) {
    // Target and mode are cleared and worked out anew on each move; the old pair is kept to
    // repaint only when the mark changes.
    TObject* const oldTarget = TDragObject::dragEntryTo();
    const int32_t oldMode = TDragObject::m_dragMode;
    TDragObject::m_dragMode = dragModeNone;
    TDragObject::setDragEntryTo(nullptr, false);
    if (TDragObject::hasDragEntry()) {
        TParamViewEntry* row = nullptr;
        int32_t top = 0;
        const int32_t r = hitTest(Ax, Ay, row, top);
        // The upper half means before, the lower after. For a row at 100 with height 20, y = 110
        // gives 0 and still counts as before, 111 as after. It needs a row, so it is called only
        // after a hit.
        const auto half = [&] { return Ay - rowHeight(row) / 2 - top <= 0 ? dragModeBefore : dragModeAfter; };
        if (Asource == this) {
            auto* dragged = dynamic_cast<TParamViewEntry*>(TDragObject::dragEntries().getObject(1));
            const bool sameOwnerOnly =
                DragEnableMode == TParamViewOwnDragEnableMode::pvoDragEnableModeEnabledSameOwner;
            const bool allowed = DragEnableMode == TParamViewOwnDragEnableMode::pvoDragEnableModeEnabled ||
                                 (sameOwnerOnly && row && dragged && row->owner() == dragged->owner());
            // The first dragged entry alone is judged. Its own row is accepted as a target, and
            // dragDrop skips it later; its descendants are not.
            if (r > 0 && dragged && allowed && (row == dragged || !dragged->isSelfOrAncestorOf(row))) {
                int32_t mode = r == 1 && row->typ() == pveGroup ? dragModeInto : half();
                bool accept;
                if (OnDragEnableCheck)
                    accept = OnDragEnableCheck(this, Asource, dragged, row, mode);
                else
                    accept = !(r == 1 && row->typ() != pveGroup);
                TDragObject::m_dragMode = accept ? mode : dragModeNone;
                if (accept)
                    TDragObject::setDragEntryTo(row, false);
            }
        } else if (DragEnableExtern) {
            // A drag from another source may also end on empty space below the rows, where no
            // target row exists and the mode tells the check so.
            const int32_t mode = r == 0 ? dragModeEmpty : r == 2 ? dragModeInto : half();
            TObject* first = TDragObject::dragEntries().getObject(1);
            const bool accept = OnDragEnableCheck ? OnDragEnableCheck(this, Asource, first, row, mode) : true;
            TDragObject::m_dragMode = accept ? mode : dragModeNone;
            if (accept)
                TDragObject::setDragEntryTo(row, false);
        }
    }
    // When the drag crosses from one view into another, the view it left has to repaint to remove
    // its drop mark.
    if (TDragObject::m_dragView != this) {
        if (TDragObject::m_dragView)
            TDragObject::m_dragView->update();
        TDragObject::m_dragView = this;
        update();
    } else if (oldTarget != TDragObject::dragEntryTo() || oldMode != TDragObject::m_dragMode) {
        update();
    }
    return TDragObject::dragEntryTo() != nullptr;
}

void TParamViewOwn::dragDrop(QObject* Asource) {
    auto* target = dynamic_cast<TParamViewEntry*>(TDragObject::dragEntryTo());
    const int32_t mode = TDragObject::m_dragMode;
    // Copied first, because the handlers called below may change the shared drag list while it is
    // being worked through.
    std::vector<TObject*> entries;
    for (int32_t i = 1; i <= TDragObject::dragEntries().maxind(); ++i)
        entries.push_back(TDragObject::dragEntries().getObject(i));
    for (TObject* entry : entries) {
        if (!entry || entry == target)
            continue;
        // For entries from elsewhere the grid moves nothing itself; taking them in is up to the
        // OnDraged handler.
        if (Asource != this) {
            if (OnDraged)
                OnDraged(this, Asource, entry, target, mode);
            continue;
        }
        resetControl();
        if (!target)
            continue;
        // OnDragActionAllow is asked for each entry before the move, OnDraged tells of it
        // afterwards.
        if (!OnDragActionAllow || OnDragActionAllow(this, Asource, entry, target, mode)) {
            dragDropMove(dynamic_cast<TParamViewEntry*>(entry), target);
            if (OnDraged)
                OnDraged(this, Asource, entry, target, mode);
        }
    }
    update();
}

void TParamViewOwn::endDrag() {
    m_dragPrepared = false;
    m_dragging = false;
    // Clears the shared state as well, or the next view would still see an entry being dragged.
    TDragObject::reset();
    update();
}

} // namespace vx
