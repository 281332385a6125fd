/*
 * Drives the tree control in-process with synthetic mouse, key and wheel events and checks the
 * painted pixels, hit regions, selection flags and drag results. The fixture gives each test a
 * fresh 320 by 240 control with twelve images of distinct colours, so a single sampled pixel tells
 * which image was drawn. Expected positions come from the control's own metrics through small
 * geometry helpers that count shown rows and levels. Drag state and palette are shared by the
 * whole process and are put back around each test. Pixel checks work on a picture grabbed after
 * the last change to the tree.
 */
#include "ui/trees/UTreeViewOwn.h"

#include "ui/UPalette.h"
#include "ui/paramview/UAdvancedScrollBar.h"
#include "ui/paramview/UDragObject.h"
#include "ui/paramview/UParamViewOwn.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace vx {
namespace {

using uitest::grabbed;
using uitest::pixel;
using uitest::symbol;

// Image i of the test list is a square of colour imageColor(i).
QColor imageColor(int32_t Ai) {
    // The hue steps by 29 degrees, so images 0 to 11 get hues 0 to 319 without wrapping and no two
    // colours match. Image 9, for example, has hue 261 and value 209. The modulo on the value
    // keeps it at 249 or less, inside the range Qt accepts.
    return QColor::fromHsv((Ai * 29) % 360, 255, 200 + Ai % 50);
}

std::unique_ptr<TTreeViewEntry> entry(int32_t Atyp, const std::string& Atext, int32_t Atag = 0) {
    return std::make_unique<TTreeViewEntry>(Atyp, Atext, Atag, nullptr);
}

// Sends a whole click, press then release, at a point in the widget's own coordinates. sendEvent
// delivers synchronously, so every handler has run when this returns and the caller can check the
// result at once. Drag tests can't use it, because they need a move between press and release.
void press(QWidget* Awidget, QPoint Aat, Qt::KeyboardModifiers Amodifiers = Qt::NoModifier,
           Qt::MouseButton Abutton = Qt::LeftButton) {
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(Aat), QPointF(Awidget->mapToGlobal(Aat)), Abutton,
                     Abutton, Amodifiers);
    QApplication::sendEvent(Awidget, &down);
    // The fifth argument names the button that changed, the sixth the buttons still held; on
    // release nothing is held any more, hence NoButton.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(Aat), QPointF(Awidget->mapToGlobal(Aat)), Abutton,
                   Qt::NoButton, Amodifiers);
    QApplication::sendEvent(Awidget, &up);
}

// Sends only the key press, without a release. The event carries text for Space alone; other keys
// are told apart by their key code.
void key(QWidget* Awidget, int Akey, Qt::KeyboardModifiers Amodifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, Akey, Amodifiers, Akey == Qt::Key_Space ? " " : "");
    QApplication::sendEvent(Awidget, &event);
}

// Owns the control under test and holds the geometry helpers. The helpers assume an unscrolled
// view and 16 pixel images, so a test that scrolls has to ask the control for an entry's top
// instead.
class TreeViewOwnTest : public ::testing::Test {
protected:
    std::unique_ptr<TTreeViewOwn> m_tv;

    void SetUp() override {
        initColors(true);
        // The drag object is static and holds plain entry pointers, so anything a previous test
        // left there would refer to a tree that is gone.
        TDragObject::reset();
        m_tv = std::make_unique<TTreeViewOwn>(nullptr);
        m_tv->resize(320, 240);
        // The helpers rely on a 16 pixel image size: imageX plus 8 is taken as an image's centre
        // and imageX plus 16 as its right edge.
        m_tv->images().clear(16);
        for (int32_t i = 0; i < 12; ++i)
            m_tv->images().add(symbol(imageColor(i)));
        grabbed(*m_tv);
    }
    // Runs while m_tv still exists, since the fixture's members are destroyed after TearDown. The
    // drag object thus lets go of its entries before the tree frees them.
    void TearDown() override {
        TDragObject::reset();
        initColors(true);
    }

    // The owner takes the new entry; the returned pointer is only borrowed and dangles once the
    // entry or one of its owners is deleted.
    TTreeViewEntry* add(TTreeViewEntry* Aowner, int32_t Atyp, const std::string& Atext) {
        return Aowner->addChild(entry(Atyp, Atext));
    }
    int32_t lh() const { return m_tv->lineheight(); }
    // Arow counts shown rows from the top, not child indexes: children of a collapsed folder and
    // hidden entries take no row. The first row begins 4 pixels down, so with a line height of 16
    // row 2 would start at 36.
    int32_t rowTop(int32_t Arow) const { return 4 + Arow * lh(); }
    // Level 0 is a child of the root, because the root itself has no row.
    int32_t x0(int32_t Alevel) const { return Alevel * m_tv->ident() + 8; }
    int32_t imageX(int32_t Alevel) const { return x0(Alevel) + m_tv->expandHeight() + m_tv->space(); }
    QPoint imageCentre(int32_t Alevel, int32_t Arow) const {
        return {imageX(Alevel) + 8, rowTop(Arow) + lh() / 2};
    }
    // A point 6 pixels into the caption, by default at half the row's height. Ady moves it up or
    // down: with an even line height, lh() / 2 - 1 gives the row's last pixel line and lh() / 2
    // the first line of the next row.
    QPoint caption(int32_t Alevel, int32_t Arow, int32_t Ady = 0) const {
        return {imageX(Alevel) + 16 + 6, rowTop(Arow) + lh() / 2 + Ady};
    }
};

TEST_F(TreeViewOwnTest, PaintsExpanderImagesStateSymbolsAndColumns) {
    m_tv->Checker = 1;
    // Checker and Buttons overlap in bit 0. The check box keeps the bit and initSymbols takes it
    // out of Buttons, so 3 becomes 2 and two columns remain, one check box and one button.
    m_tv->Buttons = 3;
    m_tv->initSymbols(2);
    // The list holds two image indexes for each column: the first column shows 9 when its flag is
    // set and 10 when clear, while the button uses 11 for both.
    m_tv->symbolsindex() = {9, 10, 11, 11};
    m_tv->statesymbolsindex() = {5, 6};
    TTreeViewEntry* folder = add(m_tv->root(), 0, "Folder");
    TTreeViewEntry* leaf = add(folder, 1, "Leaf");
    // States count from one: state 2 picks the second entry of statesymbolsindex, image 6.
    leaf->state = 2;
    leaf->flags = 1;
    TTreeViewEntry* closed = add(m_tv->root(), 0, "Closed");
    add(closed, 2, "inside");
    closed->visiblebuttons = 0;
    folder->expanded = true;
    const QImage image = grabbed(*m_tv);
    // An assertion rather than an expectation, because the column positions further down are
    // worked out for exactly two columns.
    ASSERT_EQ(m_tv->symbols(), 2) << "bit 0 left the button set";
    EXPECT_EQ(m_tv->Buttons, 2);

    // Expander: a white box with the horizontal bar, and the vertical bar only when collapsed.
    const int32_t eh = m_tv->expandHeight();
    // The second folder is on row 2: the leaf of the open folder takes row 1, and the child of the
    // closed one isn't shown.
    for (auto [row, expanded] : {std::pair{0, true}, {2, false}}) {
        const int32_t yy = rowTop(row) + (lh() - eh) / 2;
        EXPECT_EQ(pixel(image, x0(0) + 1, yy + 1), clWhite) << row;
        EXPECT_EQ(pixel(image, x0(0) + 3, yy + eh / 2), clBlack) << row;
        // This pixel lies in the middle column but above the horizontal bar, so it is black only
        // where the vertical bar is drawn.
        EXPECT_EQ(pixel(image, x0(0) + eh / 2, yy + 2), expanded ? clWhite : clBlack) << row;
    }
    EXPECT_NE(pixel(image, x0(1) + 1, rowTop(1) + lh() / 2), clWhite) << "no expander on a leaf";

    // Images by type, then the state symbol beside the leaf's image.
    EXPECT_EQ(pixel(image, imageCentre(0, 0).x(), imageCentre(0, 0).y()), fromQColor(imageColor(0)));
    EXPECT_EQ(pixel(image, imageCentre(1, 1).x(), imageCentre(1, 1).y()), fromQColor(imageColor(3)));
    const int32_t stateX = imageX(1) + 16 + m_tv->space() + 8;
    EXPECT_EQ(pixel(image, stateX, imageCentre(1, 1).y()), fromQColor(imageColor(6)));

    // Columns: check box (set -> 9, clear -> 10) then button (11); a row without visible
    // buttons shows only the check box.
    const int32_t sx = m_tv->width() - 4 - 16 * 2 - 2;
    // At a width of 320 sx is 282, which puts the samples at x 291 for the check box column and x
    // 307 for the button column.
    const auto columnPixel = [&](int32_t Acolumn, int32_t Arow) {
        return pixel(image, sx + 1 + 16 * Acolumn + 8, rowTop(Arow) + lh() / 2);
    };
    EXPECT_EQ(columnPixel(0, 1), fromQColor(imageColor(9)));
    EXPECT_EQ(columnPixel(0, 0), fromQColor(imageColor(10)));
    EXPECT_EQ(columnPixel(1, 0), fromQColor(imageColor(11)));
    EXPECT_EQ(columnPixel(0, 2), fromQColor(imageColor(10)));
    EXPECT_EQ(columnPixel(1, 2), schemeFace);
}

TEST_F(TreeViewOwnTest, PaintsSelectionsDisabledTextAndDropMarkers) {
    m_tv->AllowMultiselect = true;
    TTreeViewEntry* a = add(m_tv->root(), 1, "Focused");
    TTreeViewEntry* b = add(m_tv->root(), 1, "Marked");
    TTreeViewEntry* c = add(m_tv->root(), 1, "AltMarked");
    TTreeViewEntry* d = add(m_tv->root(), 1, "Disabled WWWW");
    TTreeViewEntry* e = add(m_tv->root(), 1, "Target");
    TTreeViewEntry* f = add(m_tv->root(), 1, "Shaded");
    d->enabled = false;
    f->background = -2;
    m_tv->resetSelected(a, false, false, false);
    // Marks are set by hand after the reset, as a plain selection would clear them again. Focused
    // and merely marked entries have different background colours, and so do their alternative
    // counterparts.
    b->select = true;
    c->altselect = true;
    QImage image = grabbed(*m_tv);
    // Samples the pixel just left of the caption in the row's last pixel line, where neither image
    // nor text covers the background.
    const auto backAt = [&](int32_t Arow) {
        return pixel(image, imageX(0) + 16 + m_tv->space() - 1, rowTop(Arow) + lh() - 1);
    };
    EXPECT_EQ(backAt(0), schemeSelectBack);
    EXPECT_EQ(backAt(1), schemeMultiSelectBack);
    EXPECT_EQ(backAt(2), schemeAltMultiSelectBack);
    EXPECT_EQ(backAt(5), schemeFaceShade);
    // The last argument picks the alternative selection and the second keeps what is already
    // selected. Entry c turns from merely marked into the alternative focus, hence its new colour.
    m_tv->resetSelected(c, true, false, true);
    image = grabbed(*m_tv);
    EXPECT_EQ(backAt(2), schemeAltSelectBack);
    EXPECT_EQ(backAt(0), schemeSelectBack) << "the alternative selection leaves the normal one";
    m_tv->resetSelected(b, false, false, false);
    image = grabbed(*m_tv);
    EXPECT_EQ(backAt(2), schemeFace) << "a normal selection clears the alternative one";

    // Disabled text is drawn in the disabled colour.
    const QRect text(imageX(0) + 16 + m_tv->space(), rowTop(3), 80, lh());
    // Only pixels of exactly the disabled colour count, not blended glyph edges. The wide letters
    // in the caption give enough solid pixels to pass the low threshold.
    int32_t disabled = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            disabled += pixel(image, x, y) == schemeTextDisabled;
    EXPECT_GT(disabled, 10);

    // Drop markers: two lines at the top for "before", at the bottom for "after", the hot
    // image for "into".
    const int32_t lineX = imageX(0) + 16 + m_tv->space() + 2;
    // The markers are painted from the static drag state alone, so setting the target and mode is
    // enough and no mouse drag has to run.
    TDragObject::setDragEntryTo(e, false);
    TDragObject::m_dragMode = dragModeBefore;
    image = grabbed(*m_tv);
    EXPECT_EQ(pixel(image, lineX, rowTop(4)), schemeText);
    EXPECT_EQ(pixel(image, lineX, rowTop(4) + 1), schemeText);
    EXPECT_NE(pixel(image, lineX, rowTop(4) + lh() - 4), schemeText);
    TDragObject::m_dragMode = dragModeAfter;
    image = grabbed(*m_tv);
    EXPECT_EQ(pixel(image, lineX, rowTop(4) + lh() - 4), schemeText);
    EXPECT_EQ(pixel(image, lineX, rowTop(4) + lh() - 3), schemeText);
    EXPECT_NE(pixel(image, lineX, rowTop(4)), schemeText);
    TDragObject::m_dragMode = dragModeInto;
    image = grabbed(*m_tv);
    // An entry of type 1 normally shows image 3, as the first test checks; as the target of an
    // "into" drop it shows image 2.
    EXPECT_EQ(pixel(image, imageCentre(0, 4).x(), imageCentre(0, 4).y()), fromQColor(imageColor(2)));
}

// Checks hitTest directly, then sends real clicks to the same places to see that the handlers act
// on the same regions.
TEST_F(TreeViewOwnTest, HitRegionsIncludingTheLowestCaptionRow) {
    m_tv->Checker = 2;
    m_tv->Buttons = 4;
    // Each mask has one bit, giving one check box and one button column. Both are numbered by
    // position: the check box is index 0 and toggles flag bit 0 although its bit in Checker is 2.
    m_tv->initSymbols(0);
    TTreeViewEntry* folder = add(m_tv->root(), 0, "Folder");
    TTreeViewEntry* leaf = add(folder, 1, "Leaf");
    TTreeViewEntry* next = add(m_tv->root(), 1, "Next");
    TTreeViewEntry* off = add(m_tv->root(), 1, "Off");
    off->enabled = false;
    folder->expanded = true;
    grabbed(*m_tv);
    // Left edge of the symbol columns: 282 at a width of 320. The offsets 8 and 24 then fall into
    // the first and second 16 pixel column.
    const int32_t d = m_tv->width() - 16 * 2 - 6;
    // The rows are folder 0, leaf 1, next 2 and off 3. The cases without a hit are the expander
    // place of a leaf, a disabled entry, the space right of a caption and the space below the last
    // row.
    const struct {
        QPoint at;
        TTreeViewEntry* entry;
        int32_t region;
    } cases[] = {
        {{x0(0) + 1, rowTop(0) + lh() / 2}, folder, tvoRegionExpander},
        {imageCentre(0, 0), folder, tvoRegionImage},
        {caption(0, 0), folder, tvoRegionCaption},
        {caption(1, 1, lh() / 2 - 1), leaf, tvoRegionCaption},
        {caption(1, 1, lh() / 2), next, tvoRegionCaption},
        {{d + 8, rowTop(1) + 3}, leaf, tvoRegionChecker + 0},
        {{d + 16 + 8, rowTop(1) + 3}, leaf, tvoRegionButton + 0},
        {{x0(1) + 1, rowTop(1) + 3}, nullptr, tvoRegionNone},
        {caption(0, 3), nullptr, tvoRegionNone},
        {{m_tv->width() / 2 + 40, rowTop(2) + 3}, nullptr, tvoRegionNone},
        {caption(0, 9), nullptr, tvoRegionNone},
    };
    for (const auto& c : cases) {
        const TTreeViewOwnHotRegion hit = m_tv->hitTest(c.at.x(), c.at.y());
        EXPECT_EQ(hit.entry, c.entry) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(hit.region, c.region) << c.at.x() << "," << c.at.y();
    }
    // A click on the lowest pixel row of a caption selects that entry.
    press(m_tv.get(), caption(1, 1, lh() / 2 - 1));
    EXPECT_EQ(m_tv->selected(), leaf);

    // Clicks on the symbols: the check box toggles its flag bit, the button reports itself.
    std::vector<std::pair<TTreeViewEntry*, int32_t>> checks, buttons;
    m_tv->OnCheckClick = [&](QObject*, TTreeViewEntry* Ae, int32_t Ak) { checks.push_back({Ae, Ak}); };
    m_tv->OnButtonClick = [&](QObject*, TTreeViewEntry* Ae, int32_t Ak) { buttons.push_back({Ae, Ak}); };
    press(m_tv.get(), {d + 8, rowTop(2) + 3});
    EXPECT_EQ(next->flags, 1);
    press(m_tv.get(), {d + 8, rowTop(2) + 3});
    EXPECT_EQ(next->flags, 0);
    press(m_tv.get(), {d + 24, rowTop(2) + 3});
    EXPECT_EQ(checks, (std::vector<std::pair<TTreeViewEntry*, int32_t>>{{next, 0}, {next, 0}}));
    EXPECT_EQ(buttons, (std::vector<std::pair<TTreeViewEntry*, int32_t>>{{next, 0}}));
    // The expander collapses the folder.
    press(m_tv.get(), {x0(0) + 1, rowTop(0) + lh() / 2});
    // This comes last because collapsing the folder moves the rows below it up, and the positions
    // used above would no longer fit.
    EXPECT_FALSE(folder->expanded);
}

TEST_F(TreeViewOwnTest, KeysMoveTheFocusAndSpaceCounts) {
    TTreeViewEntry* a = add(m_tv->root(), 0, "A");
    TTreeViewEntry* a1 = add(a, 1, "a1");
    TTreeViewEntry* a2 = add(a, 0, "a2");
    TTreeViewEntry* a21 = add(a2, 1, "a21");
    TTreeViewEntry* hidden = add(m_tv->root(), 1, "hidden");
    hidden->hide = true;
    TTreeViewEntry* b = add(m_tv->root(), 1, "B");
    m_tv->resetSelected(a, false, false, false);
    // The table is one continuous walk: each key starts from the entry where the previous one left
    // the focus, so adding or removing a step changes what the later ones must expect.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        TTreeViewEntry* want;
    } moves[] = {
        {Qt::Key_Up, Qt::NoModifier, a},    // the hidden root is not reached
        {Qt::Key_Down, Qt::NoModifier, a1}, // into the collapsed folder
        {Qt::Key_Down, Qt::NoModifier, a2},    {Qt::Key_Down, Qt::NoModifier, a21},
        {Qt::Key_Down, Qt::NoModifier, b}, // past the hidden entry
        {Qt::Key_Down, Qt::NoModifier, b}, // the last row stays
        {Qt::Key_Up, Qt::NoModifier, a21}, // into the last child of the previous row
        {Qt::Key_Left, Qt::NoModifier, a2},    {Qt::Key_Up, Qt::ShiftModifier, a1},
        {Qt::Key_Up, Qt::ShiftModifier, a1}, // Shift stays on the level
        {Qt::Key_Down, Qt::ShiftModifier, a2}, {Qt::Key_Right, Qt::NoModifier, a21},
        {Qt::Key_Left, Qt::NoModifier, a2},    {Qt::Key_Left, Qt::NoModifier, a},
        {Qt::Key_Left, Qt::NoModifier, a},
    };
    for (const auto& m : moves) {
        key(m_tv.get(), m.key, m.modifiers);
        EXPECT_EQ(m_tv->selected(), m.want) << "key " << m.key << " " << m.want->text;
    }
    EXPECT_TRUE(a->expanded && a2->expanded) << "the path to the focus is expanded";

    // Space counts the shown check boxes up as a binary number.
    std::vector<int32_t> reported;
    m_tv->OnCheckClick = [&](QObject*, TTreeViewEntry*, int32_t Ak) { reported.push_back(Ak); };
    m_tv->resetSelected(b, false, false, false);
    // The mask 5 shows boxes 0 and 2, and counting uses only those bits: 0, 1, 4, 5 and back to 0.
    // A callback comes for every bit that changes, so the step from 1 to 4 reports 0 and 2, while
    // 4 to 5 reports only 0.
    b->visiblechecker = 5;
    const int32_t expected[] = {1, 4, 5, 0, 1};
    for (int32_t want : expected) {
        key(m_tv.get(), Qt::Key_Space);
        EXPECT_EQ(b->flags, want);
    }
    EXPECT_EQ(reported, (std::vector<int32_t>{0, 0, 2, 0, 0, 2, 0}));
    b->visiblechecker = 255;
    b->flags = 255;
    key(m_tv.get(), Qt::Key_Space);
    EXPECT_EQ(b->flags, 0) << "eight bits wrap";
    // The flags are 0 here and would become 1 if the key still counted.
    b->enabled = false;
    key(m_tv.get(), Qt::Key_Space);
    EXPECT_EQ(b->flags, 0) << "disabled";
    // Without a shown check box Space acts on the folder instead: the key walk left a expanded,
    // and this press collapses it.
    a->visiblechecker = 0;
    m_tv->resetSelected(a, false, false, false);
    key(m_tv.get(), Qt::Key_Space);
    EXPECT_FALSE(a->expanded);
}

// The clicks build on each other, so each expectation depends on the selection and focus left by
// the click before it.
TEST_F(TreeViewOwnTest, CtrlShiftAndAltSelection) {
    m_tv->AllowMultiselect = true;
    std::vector<TTreeViewEntry*> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(add(m_tv->root(), 1, "row" + std::to_string(i)));
    int32_t changes = 0;
    m_tv->OnChanged = [&](QObject*) { ++changes; };
    press(m_tv.get(), caption(0, 1));
    press(m_tv.get(), caption(0, 3), Qt::ControlModifier);
    EXPECT_TRUE(rows[1]->select && rows[3]->select);
    EXPECT_EQ(m_tv->selected(), rows[3]);
    // Clicking the focused entry again keeps the multi-selection.
    press(m_tv.get(), caption(0, 3));
    EXPECT_TRUE(m_tv->hasMultiselect());
    press(m_tv.get(), caption(0, 0));
    EXPECT_FALSE(m_tv->hasMultiselect());
    // The range runs from the focused row 0 to the clicked row 2, both included; row 3 stays out.
    press(m_tv.get(), caption(0, 2), Qt::ShiftModifier);
    EXPECT_TRUE(rows[0]->select && rows[1]->select && rows[2]->select);
    EXPECT_FALSE(rows[3]->select);
    press(m_tv.get(), caption(0, 0), Qt::ShiftModifier);
    EXPECT_EQ(m_tv->selected(), rows[0]);
    // Alt: the alternative selection, apart from the normal one.
    press(m_tv.get(), caption(0, 4), Qt::AltModifier);
    EXPECT_EQ(m_tv->altselected(), rows[4]);
    EXPECT_TRUE(rows[4]->altselect);
    EXPECT_EQ(m_tv->selected(), rows[0]);
    // Seven clicks have been sent by now. The loose bound checks that changes are reported without
    // fixing how many callbacks one click causes.
    EXPECT_GT(changes, 5);
    // Inverting turns row 0 off and rows 3 and 4 on. The focused entry is no longer selected, so
    // the focus becomes null.
    m_tv->invertSelection();
    EXPECT_FALSE(rows[0]->select);
    EXPECT_TRUE(rows[3]->select && rows[4]->select);
    EXPECT_EQ(m_tv->selected(), nullptr);
    // Empty space clears the selection only with AllowDeselect.
    press(m_tv.get(), caption(0, 8));
    EXPECT_TRUE(m_tv->hasMultiselect());
    m_tv->AllowDeselect = true;
    press(m_tv.get(), caption(0, 8));
    EXPECT_FALSE(rows[3]->select);
    m_tv->setSelectedDown(rows[2], false);
    EXPECT_EQ(m_tv->selected(), rows[2]);
    EXPECT_FALSE(m_tv->setSelected(rows[2], false, true, false));
    // The callback is asked for each candidate entry, and the last argument makes matches join the
    // alternative selection, here only row1.
    m_tv->addSelection(
        m_tv->root(), [](TTreeViewEntry* Ae, void*) { return Ae->text == "row1"; }, nullptr, true);
    EXPECT_TRUE(rows[1]->altselect);
}

TEST_F(TreeViewOwnTest, DeleteSelectedFocusesNeighboursAndForgetsFreedEntries) {
    // Folders: P (with children), F (one child), E (empty).
    TTreeViewEntry* p = add(m_tv->root(), 0, "P");
    add(p, 1, "p1");
    TTreeViewEntry* p2 = add(p, 1, "p2");
    TTreeViewEntry* f = add(m_tv->root(), 0, "F");
    TTreeViewEntry* only = add(f, 1, "only");
    add(m_tv->root(), 0, "E");
    m_tv->resetSelected(only, false, false, false);
    // F is empty after this, so the entry has no sibling to hand the focus to and it goes to P,
    // the folder before F.
    m_tv->deleteSelected(false);
    EXPECT_EQ(m_tv->selected(), p2) << "last child of the previous sibling";

    TTreeViewEntry* g = add(m_tv->root(), 0, "G");
    TTreeViewEntry* g1 = add(g, 1, "g1");
    TTreeViewEntry* g2 = add(g, 1, "g2");
    m_tv->resetSelected(g1, false, false, false);
    m_tv->deleteSelected(false);
    EXPECT_EQ(m_tv->selected(), g2) << "the entry now at its index";
    // With g2 gone G is empty, and the folder before it, E, has no child to offer. The focus falls
    // back to the root's first entry, P.
    m_tv->deleteSelected(false);
    EXPECT_EQ(m_tv->selected(), m_tv->root()->child(0)) << "G is empty, E has no children";

    // Both focuses on one entry: neither survives it (ASan would catch a stale one).
    TTreeViewEntry* both = add(m_tv->root(), 1, "both");
    m_tv->resetSelected(both, false, false, false);
    m_tv->resetSelected(both, false, false, true);
    ASSERT_EQ(m_tv->selected(), both);
    m_tv->deleteSelected(true);
    EXPECT_NE(m_tv->selected(), both);
    EXPECT_NE(m_tv->altselected(), both);
    // Painting uses both focuses for the row backgrounds, so a pointer to the freed entry would be
    // read here.
    grabbed(*m_tv);

    // Deleting a folder clears the focus, the hot region and the drag state inside it.
    TTreeViewEntry* h = add(m_tv->root(), 0, "H");
    TTreeViewEntry* h1 = add(h, 1, "h1");
    h->expanded = true;
    m_tv->resetSelected(h1, false, false, false);
    TDragObject::setDragEntry(h1);
    TDragObject::setDragEntryTo(h1, false);
    int32_t top = 0;
    ASSERT_TRUE(m_tv->getEntryTop(h1, top));
    // Inverse of rowTop: the row is computed from the entry's real top, because the number of rows
    // above it depends on which folders the earlier steps left open. The move makes h1 the hot
    // entry.
    uitest::mouse(m_tv.get(), QEvent::MouseMove, caption(1, (top - 4) / lh()), Qt::NoButton);
    ASSERT_EQ(m_tv->hotregion().entry, h1);
    // Frees h together with h1, so from here on both pointers dangle. The checks below therefore
    // compare with null and don't touch the entries.
    m_tv->deleteChild(h, true);
    EXPECT_EQ(m_tv->selected(), nullptr);
    EXPECT_EQ(m_tv->hotregion().entry, nullptr);
    EXPECT_FALSE(TDragObject::hasDragEntry());
    EXPECT_EQ(TDragObject::dragEntryTo(), nullptr);
    grabbed(*m_tv);
    m_tv->reset();
    EXPECT_EQ(m_tv->root()->childCount(), 0);
}

TEST_F(TreeViewOwnTest, DragsInsideTheTreeByMode) {
    using M = TTreeViewOwnDragEnableMode;
    const struct {
        M mode;
        int32_t target; // 0: sibling leaf, 1: sibling folder, 2: leaf of another folder
        int32_t dy;     // pointer offset in the row
        bool image;
        int32_t want;
    } cases[] = {
        {M::tvoDragEnableModeEnabled, 0, 2, false, dragModeBefore},
        {M::tvoDragEnableModeEnabled, 0, -3, false, dragModeAfter},
        {M::tvoDragEnableModeEnabled, 0, 2, true, dragModeNone}, // into a leaf
        {M::tvoDragEnableModeEnabled, 1, 2, true, dragModeInto}, // into a folder
        {M::tvoDragEnableModeEnabled, 2, 2, false, dragModeBefore},
        {M::tvoDragEnableModeEnabledSameOwner, 2, 2, false, dragModeNone},
        {M::tvoDragEnableModeEnabledSameOwner, 1, 2, false, dragModeBefore},
        {M::tvoDragEnableModeEnabledSameOwnerNoFolders, 1, 2, false, dragModeNone},
        {M::tvoDragEnableModeEnabledSameOwnerNoFolders, 0, 2, false, dragModeBefore},
    };
    // The tree is rebuilt for every case because a successful drop moves the dragged entry. The
    // rows are always dragged 0, leaf 1, folder 2 and inner 3.
    for (const auto& c : cases) {
        m_tv->reset();
        TTreeViewEntry* dragged = add(m_tv->root(), 1, "dragged");
        TTreeViewEntry* leaf = add(m_tv->root(), 1, "leaf");
        TTreeViewEntry* folder = add(m_tv->root(), 0, "folder");
        TTreeViewEntry* inner = add(folder, 1, "inner");
        folder->expanded = true;
        m_tv->DragEnableMode = c.mode;
        TTreeViewEntry* targets[] = {leaf, folder, inner};
        const int32_t rows[] = {1, 2, 3};
        const int32_t level = c.target == 2 ? 1 : 0;
        // A positive offset counts from the row's top and a negative one from its bottom: 2 lands
        // near the upper edge and gives "before", -3 near the lower edge and gives "after".
        const int32_t y = c.dy > 0 ? rowTop(rows[c.target]) + c.dy : rowTop(rows[c.target]) + lh() + c.dy;
        const QPoint at = c.image ? QPoint(imageCentre(level, 0).x(), y) : QPoint(caption(level, 0).x(), y);
        m_tv->resetSelected(dragged, false, false, false);
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(caption(0, 0)), QPointF(), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_tv.get(), &down);
        // The press alone already fills the drag list. Its indexes start at 1, so maxind() equal
        // to 1 means one entry.
        ASSERT_EQ(TDragObject::dragEntries().maxind(), 1);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(m_tv->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_tv.get(), &move);
        EXPECT_EQ(TDragObject::m_dragMode, c.want) << static_cast<int>(c.mode) << " target " << c.target;
        // Saved before the release, which drops the entry and ends the drag, so the static mode
        // need not hold its value afterwards.
        const int32_t mode = TDragObject::m_dragMode;
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(m_tv.get(), &up);
        EXPECT_FALSE(TDragObject::hasDragEntry()) << "drag ended";
        TTreeViewEntry* target = targets[c.target];
        // The drop is checked by neighbouring indexes. After leaf, for example, the order is leaf
        // 0, dragged 1, a difference of 1; a refused drop leaves the entry at index 0.
        if (mode == dragModeInto)
            EXPECT_EQ(dragged->owner(), target);
        else if (mode != dragModeNone)
            EXPECT_EQ(dragged->getOwnerIndex() - target->getOwnerIndex(), mode == dragModeBefore ? -1 : 1);
        else
            EXPECT_EQ(dragged->getOwnerIndex(), 0);
    }
}

TEST_F(TreeViewOwnTest, DragOfAFolderWithItsChildAndIntoItsOwnSubtree) {
    m_tv->AllowMultiselect = true;
    m_tv->DragEnableMode = TTreeViewOwnDragEnableMode::tvoDragEnableModeEnabled;
    TTreeViewEntry* folder = add(m_tv->root(), 0, "folder");
    TTreeViewEntry* child = add(folder, 0, "child");
    TTreeViewEntry* other = add(m_tv->root(), 0, "other");
    folder->expanded = true;
    // Both entries end up selected: the child first, then the folder is added to the selection by
    // the second argument.
    m_tv->resetSelected(child, false, false, false);
    m_tv->resetSelected(folder, true, false, false);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(caption(0, 0)), QPointF(), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_tv.get(), &down);
    // Were the child listed too, it would be moved on its own and lose its place inside the
    // folder.
    ASSERT_EQ(TDragObject::dragEntries().maxind(), 1) << "the child goes with its folder";
    EXPECT_EQ(TDragObject::dragEntries().getObject(1), folder);
    // Into its own child: refused.
    EXPECT_FALSE(m_tv->dragOver(imageCentre(1, 1).x(), imageCentre(1, 1).y(), m_tv.get()));
    EXPECT_TRUE(m_tv->dragOver(imageCentre(0, 2).x(), imageCentre(0, 2).y(), m_tv.get()));
    // Relies on the dragOver call just before, which recorded the target and mode; dragDrop itself
    // is only given the source view.
    m_tv->dragDrop(m_tv.get());
    EXPECT_EQ(folder->owner(), other);
    EXPECT_EQ(child->owner(), folder);
    // A direct move into its own subtree does nothing.
    TDragObject::m_dragMode = dragModeInto;
    // Hanging folder below its own child would close a cycle cut off from the root, so the call
    // has to leave the owner as it is.
    m_tv->dragDropMove(folder, child);
    EXPECT_EQ(folder->owner(), other);
    m_tv->endDrag();
}

// Entries from another tree are copied and the source keeps its own, whereas a drag inside one
// tree moves them.
TEST_F(TreeViewOwnTest, DropsFromOtherViewsCopyTreeEntries) {
    TTreeViewOwn source(nullptr);
    TTreeViewEntry* original = source.root()->addChild(entry(3, "from elsewhere", 42));
    original->addChild(entry(1, "not copied"));
    TTreeViewEntry* target = add(m_tv->root(), 0, "target");
    std::vector<TObject*> droppedObjects;
    m_tv->OnDraged = [&](QObject*, QObject*, TObject* Afrom, TTreeViewEntry*, int32_t) {
        droppedObjects.push_back(Afrom);
    };

    TDragObject::setDragEntry(original);
    EXPECT_FALSE(m_tv->dragOver(caption(0, 0).x(), caption(0, 0).y(), &source))
        << "not without DragEnableExtern";
    m_tv->DragEnableExtern = true;
    EXPECT_TRUE(m_tv->dragOver(imageCentre(0, 0).x(), imageCentre(0, 0).y(), &source));
    EXPECT_EQ(TDragObject::m_dragMode, dragModeInto);
    m_tv->dragDrop(&source);
    ASSERT_EQ(target->childCount(), 1);
    const TTreeViewEntry* copy = target->child(0);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->typ, 3);
    EXPECT_EQ(copy->text, "from elsewhere");
    EXPECT_EQ(copy->tag, 42);
    // The copy takes over the GUID too, so a GUID identifies an entry only within one tree, not
    // across both.
    EXPECT_EQ(copy->tagid(), original->tagid());
    EXPECT_EQ(copy->childCount(), 0);
    EXPECT_EQ(original->owner(), source.root()) << "the source keeps its entry";
    // For a copied entry the callback gets the new copy, not the original. The row of the property
    // grid further down is passed as it is.
    EXPECT_EQ(droppedObjects, std::vector<TObject*>{const_cast<TTreeViewEntry*>(copy)});

    // On empty space the copy goes to the end of the root.
    EXPECT_TRUE(m_tv->dragOver(caption(0, 8).x(), caption(0, 8).y(), &source));
    EXPECT_EQ(TDragObject::m_dragMode, dragModeEmpty);
    m_tv->dragDrop(&source);
    EXPECT_EQ(m_tv->root()->childCount(), 2);
    EXPECT_EQ(m_tv->root()->child(1)->text, "from elsewhere");

    // A row of the property grid: reported to the owner, not copied.
    TParamViewOwn grid(nullptr);
    TParamViewEntry* row =
        grid.root()->addChild(std::make_unique<TParamViewEntry>(0, pveText, "row", nullptr));
    TDragObject::setDragEntry(row);
    EXPECT_TRUE(m_tv->dragOver(caption(0, 0).x(), caption(0, 0).y() - 3, &grid));
    m_tv->dragDrop(&grid);
    EXPECT_EQ(droppedObjects.back(), row);
    // The three entries are target, the copy inside it and the copy at the end of the root; the
    // grid row added none.
    EXPECT_EQ(m_tv->root()->getAllChildCount(), 3);
    // source and grid are locals, destroyed before TearDown runs, so the drag object must let go
    // of the grid's row here.
    m_tv->endDrag();
    EXPECT_FALSE(TDragObject::hasDragEntry());
}

TEST_F(TreeViewOwnTest, WheelStopsAtTheBarsEffectiveMaximum) {
    for (int i = 0; i < 60; ++i)
        add(m_tv->root(), 1, "row" + std::to_string(i));
    grabbed(*m_tv);
    ASSERT_FALSE(m_tv->scrollbarv()->isHidden());
    // Each event turns the wheel by three standard steps of 120, so 50 events ask for far more
    // than 60 rows and the position has to be clamped.
    for (int i = 0; i < 50; ++i) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(m_tv->mapToGlobal(QPoint(10, 10))), QPoint(),
                          QPoint(0, -360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_tv.get(), &wheel);
    }
    EXPECT_DOUBLE_EQ(m_tv->scrollbarv()->position(), m_tv->scrollbarv()->getEffectiveMax());
    const QImage image = grabbed(*m_tv);
    // The last row ends inside the control: no page of empty rows.
    TTreeViewEntry* last = m_tv->root()->child(59);
    int32_t top = 0;
    ASSERT_TRUE(m_tv->getEntryTop(last, top));
    EXPECT_LE(top + lh(), m_tv->height());
    // The last row also has to lie near the bottom edge, within three line heights, so stopping
    // too early fails as well.
    EXPECT_GT(top, m_tv->height() - 3 * lh());
    // showSelected scrolls a row above the view back to the top.
    m_tv->resetSelected(m_tv->root()->child(0), false, false, false);
    m_tv->showSelected(false);
    ASSERT_TRUE(m_tv->getEntryTop(m_tv->root()->child(0), top));
    EXPECT_EQ(top, 4);
    m_tv->resetSelected(last, false, false, false);
    m_tv->showSelected(false);
    ASSERT_TRUE(m_tv->getEntryTop(last, top));
    // Coming from the top of the list, the view scrolls just far enough for the last row to end
    // exactly at the control's lower edge, while a row above the view is placed at the top margin
    // of 4.
    EXPECT_EQ(top + lh(), m_tv->height());
}

} // namespace
} // namespace vx
