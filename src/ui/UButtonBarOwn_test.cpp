/*
 * Drives a tool bar with synthetic mouse moves, clicks and keys, and checks its layout, painted
 * pixels, events, hints and shortcuts. The fixture puts one bar with a red and a blue image on a
 * form and records every click event in a list. Hit areas come from painting, so a test first adds
 * entries, then paints the bar, and only then aims at an entry by its last painted rectangle.
 * Expected positions are built from the same DPI scaling call instead of fixed pixels, so they
 * hold at other scales. The scheme colours are shared by all tests, and the fixture therefore sets
 * them to the light scheme before and after each one.
 */
#include "ui/UButtonBarOwn.h"

#include "core/UXMLTag.h"
#include "ui/UButtonOwn.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>

#include <algorithm>
#include <tuple>
#include <vector>

namespace vx {
namespace {

using uitest::click;
using uitest::ctrl;
using uitest::grabbed;
using uitest::leave;
using uitest::mouse;
using uitest::pixel;
using uitest::symbol;

// One recorded call of OnButtonclick. The pointers are borrowed: item is compared with entries the
// bar owns, and is null when a shortcut raised the command.
struct TClick {
    QObject* sender;
    int32_t command;
    TObject* item;
};

// The bar lies on a form far from the mouse cursor, so that the highlight timer's look at
// the cursor finds it outside every control.
class ButtonBarTest : public ::testing::Test {
protected:
    TOwnForm m_form{nullptr};
    TImageList m_images;
    TButtonBarOwn* m_bar = nullptr;
    std::vector<TClick> m_clicks;
    // The room kept free at both ends of the bar; expected rectangles start from it.
    const int32_t m_margin = TForm_::apGetDPIScaled(3);

    void SetUp() override {
        initColors(true);
        // The hint is read through static calls, so a window left by an earlier test would show up
        // in this one.
        THintWindowOwn::deleteHintWindowOwn();
        m_form.setGeometry(500, 400, 400, 300);
        QCursor::setPos(0, 0);
        m_images.clear(16);
        // Index 0 is the red symbol and index 1 the blue one; the tests pass these as image
        // numbers.
        m_images.add(symbol(Qt::red));
        m_images.add(symbol(Qt::blue));
        m_bar = new TButtonBarOwn(&m_form);
        m_bar->setGeometry(0, 0, 300, 24);
        m_bar->SetImages(&m_images);
        m_bar->OnButtonclick = [this](QObject* Asender, int32_t Acommand, TObject* Aitem) {
            m_clicks.push_back({Asender, Acommand, Aitem});
        };
    }
    // Some tests switch to the dark scheme; without this the tests that follow would inherit it.
    void TearDown() override { initColors(true); }

    // Adds a button and returns a borrowed pointer, which stays valid until the entry is deleted.
    // The defaults mean no group, left end, no shortcut and no hint. The list measures the button
    // while adding it, so a later change to its caption or style needs calcWidth.
    TButtonBarViewEntryButton* add(int32_t Acommand, int32_t Aimage, const std::string& Acaption = "",
                                   int32_t Agroup = -1, int32_t Aflags = 0, TShortCut Ashortcut = 0,
                                   const std::string& Ahint = "") {
        auto button = std::make_unique<TButtonBarViewEntryButton>(Acommand, Aimage, Ahint, Acaption, "",
                                                                  Ashortcut, Agroup, Aflags);
        // Taken before the move, which leaves the unique_ptr empty.
        TButtonBarViewEntryButton* raw = button.get();
        m_bar->buttons().add(std::move(button));
        return raw;
    }
    // The hit area of the entry as last painted; empty when it has none.
    TRect regionOf(const TButtonBarViewEntryInterface* Aentry) {
        // Matches by address, not by command, since all gaps share the command -1.
        for (const TButtonBarViewOwnActionRegion& region : m_bar->regions())
            if (region.button == Aentry)
                return region.rect;
        return TRect{};
    }
    // Needs a painting after the last layout change. An entry without a region gives the point (0,
    // 0), not an error.
    QPoint centreOf(const TButtonBarViewEntryInterface* Aentry) {
        const TRect rect = regionOf(Aentry);
        return QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    }
    // Paints first, so that entries added or shown since the last painting have a current
    // rectangle to aim at.
    void clickOn(const TButtonBarViewEntryInterface* Aentry) {
        m_bar->grab();
        click(m_bar, centreOf(Aentry));
    }
};

TEST_F(ButtonBarTest, EntriesAreLaidOutFromBothEndsAndReportWhenTheyDoNotFit) {
    TButtonBarViewEntryButton* image = add(1, 0);
    TButtonBarViewEntryInterface* gap = m_bar->buttons().getButtonInd(m_bar->buttons().add());
    TButtonBarViewEntryButton* text = add(2, -1, "Go");
    // Flag 1 sends the entry to the right end. Right entries are placed in the order they are
    // added, from the edge inwards, so this one ends up outermost.
    TButtonBarViewEntryButton* right = add(3, 1, "", -1, 1);
    m_bar->buttons().addSpaceRight();
    TButtonBarViewEntryButton* further = add(4, 0, "", -1, 1);

    const int32_t space = TForm_::apGetDPIScaled(3);
    EXPECT_EQ(image->width(), 16 + 2 * space);
    EXPECT_EQ(gap->width(), TForm_::apGetDPIScaled(12));
    EXPECT_EQ(text->width(), 2 * space + QFontMetrics(m_bar->font()).horizontalAdvance("Go"));
    // The three image buttons are equally wide, and the gap at the right end counts like the left
    // one.
    EXPECT_EQ(m_bar->buttons().getButtonWidth(false), 3 * image->width() + 2 * gap->width() + text->width());
    text->visible = false;
    EXPECT_EQ(m_bar->buttons().getButtonWidth(true), 3 * image->width() + 2 * gap->width());
    text->visible = true;

    m_bar->grab();
    // At a scale of 1, w is 22, g is 12 and end is 300 - 3 - 1 = 296. The image then spans 3 to
    // 25, the gap 25 to 37, the right button 274 to 296 and the further one 240 to 262, with the
    // right gap between those two.
    const int32_t w = image->width(), g = gap->width(), end = 300 - m_margin - 1;
    EXPECT_EQ(regionOf(image), (TRect{m_margin, 0, m_margin + w, 23}));
    EXPECT_EQ(regionOf(gap), (TRect{m_margin + w, 0, m_margin + w + g, 23}));
    EXPECT_EQ(regionOf(text), (TRect{m_margin + w + g, 0, m_margin + w + g + text->width(), 23}));
    EXPECT_EQ(regionOf(right), (TRect{end - w, 0, end, 23}));
    EXPECT_EQ(regionOf(further), (TRect{end - 2 * w - g, 0, end - w - g, 23}));
    EXPECT_FALSE(m_bar->tooShort());

    // Hidden entries leave no room behind.
    m_bar->trySetVisible(1, false);
    m_bar->grab();
    EXPECT_EQ(regionOf(image), TRect{});
    EXPECT_EQ(regionOf(gap).Left, m_margin);
    m_bar->trySetVisible(1, true);

    // Overlapping halves still count as fitting; only running past an edge does not.
    const int32_t left = m_margin + w + g + text->width();
    // The left run ends 10 pixels before the edge, while the entries from the right reach back
    // over it. One pixel less than the left run is the first width tried that counts as too short.
    m_bar->resize(left + 10, 24);
    m_bar->grab();
    EXPECT_FALSE(m_bar->tooShort());
    m_bar->resize(left - 1, 24);
    m_bar->grab();
    EXPECT_TRUE(m_bar->tooShort());
}

TEST_F(ButtonBarTest, WithoutImagesOnlyTheBackgroundIsPaintedAndNothingReacts) {
    add(1, 0, "Caption");
    m_bar->SetImages(nullptr);
    const QImage image = grabbed(*m_bar);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(pixel(image, x, y), schemeFace) << x << "," << y;
    EXPECT_TRUE(m_bar->regions().empty());
    // This point would lie on the entry if it had been painted, so the missing click comes from
    // the missing images.
    click(m_bar, QPoint(10, 10));
    EXPECT_TRUE(m_clicks.empty());
}

TEST_F(ButtonBarTest, ClicksRaiseTheCommandWithTheEntryExceptOnDisabledEntries) {
    TButtonBarViewEntryButton* open = add(7, 0);
    TButtonBarViewEntryInterface* gap = m_bar->buttons().getButtonInd(m_bar->buttons().add());
    TButtonBarViewEntryButton* save = add(8, 1, "Save");

    clickOn(open);
    clickOn(gap);
    ASSERT_EQ(m_clicks.size(), 2u);
    EXPECT_EQ(m_clicks[0].sender, m_bar);
    EXPECT_EQ(m_clicks[0].command, 7);
    EXPECT_EQ(m_clicks[0].item, open);
    // A gap is clickable too: it reports its command -1 and itself as the item.
    EXPECT_EQ(m_clicks[1].command, -1);
    EXPECT_EQ(m_clicks[1].item, gap);
    EXPECT_EQ(m_bar->selected(), nullptr);

    // Taken while the entry is still enabled, so the test does not depend on a disabled entry
    // having a region.
    const QPoint at = centreOf(save);
    m_bar->trySetEnable(8, false);
    EXPECT_FALSE(m_bar->tryIsEnable(8));
    m_bar->grab();
    mouse(m_bar, QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_EQ(m_bar->selected(), nullptr);
    click(m_bar, at);
    EXPECT_EQ(m_clicks.size(), 2u);

    // A press that is released away from every entry chooses nothing.
    mouse(m_bar, QEvent::MouseButtonPress, centreOf(open), Qt::LeftButton);
    // The press alone only marks the entry as hot; the command waits for the release, and the
    // release point decides.
    EXPECT_TRUE(m_bar->hot());
    mouse(m_bar, QEvent::MouseButtonRelease, QPoint(250, 10), Qt::NoButton);
    EXPECT_EQ(m_clicks.size(), 2u);
}

TEST_F(ButtonBarTest, RadioGroupsKeepAtMostOneButtonPressed) {
    TButtonBarViewEntryButton* a = add(10, 0, "", 0);
    TButtonBarViewEntryButton* b = add(11, 1, "", 0);
    TButtonBarViewEntryButton* other = add(12, 0, "", 1);
    TButtonBarViewEntryButton* plain = add(13, 1);
    // Set on the entry itself, in group 1, to show that clicks in group 0 do not reach it.
    other->Setdown(true);

    clickOn(a);
    EXPECT_TRUE(a->down());
    clickOn(b);
    EXPECT_TRUE(b->down());
    EXPECT_FALSE(a->down());
    EXPECT_TRUE(other->down()) << "another group is left alone";
    // Clicking the pressed one releases it: the group may end with none pressed.
    clickOn(b);
    EXPECT_FALSE(m_bar->tryIsDown(10) || m_bar->tryIsDown(11));
    // An entry with group -1 raises its command but never stays down. It is the fourth click,
    // after one on a and two on b.
    clickOn(plain);
    EXPECT_FALSE(plain->down());
    EXPECT_EQ(m_clicks.size(), 4u);

    // The same rule without the mouse: 10 goes down, toggling 11 releases 10 and presses 11, and
    // releaseGroupDown then leaves the group with none pressed.
    m_bar->trySetDown(10, true);
    m_bar->tryToggleDown(11);
    EXPECT_FALSE(a->down());
    EXPECT_TRUE(b->down());
    m_bar->buttons().releaseGroupDown(0);
    EXPECT_FALSE(b->down());
    // An unknown command answers false instead of failing.
    EXPECT_FALSE(m_bar->tryIsDown(99));
}

TEST_F(ButtonBarTest, PaintedStatesOfHoverPressDownAndOwnColour) {
    TButtonBarViewEntryButton* button = add(1, 0);
    TButtonBarViewEntryButton* coloured = add(2, 1);
    coloured->color = rgbColor(10, 200, 30);
    const std::vector<TColor> colours{schemeFace, schemeSelectBack, schemeHotBack, schemeFaceShade,
                                      coloured->color};
    // If two of these colours were equal, a check below could pass while the bar painted the wrong
    // state.
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = i + 1; j < colours.size(); ++j)
            ASSERT_NE(colours[i], colours[j]);
    m_bar->grab();
    const TRect rect = regionOf(button);
    // A corner of the button, outside its image.
    const QPoint corner(rect.Left + 1, 1);
    // Paints the bar anew on each call, so it shows the state left by the event just before it.
    auto colour = [&] { return pixel(grabbed(*m_bar), corner.x(), corner.y()); };

    EXPECT_EQ(colour(), schemeFace);
    EXPECT_EQ(pixel(grabbed(*m_bar), regionOf(coloured).Left + 1, 1), coloured->color);
    mouse(m_bar, QEvent::MouseMove, centreOf(button), Qt::NoButton);
    EXPECT_EQ(colour(), schemeSelectBack);
    mouse(m_bar, QEvent::MouseButtonPress, centreOf(button), Qt::LeftButton);
    EXPECT_EQ(colour(), schemeHotBack);
    // Leaving ends the hover and the press together, although the button was never released.
    leave(m_bar);
    EXPECT_EQ(colour(), schemeFace);
    m_bar->trySetDown(1, true);
    EXPECT_EQ(colour(), schemeFaceShade);
    // The symbol itself is drawn at the inner spacing from the left, centred in height.
    const QImage image = grabbed(*m_bar);
    // With a bar height of 24 the rectangle runs from 0 to 23, so y is (0 + 23 - 16) / 2 = 3 after
    // integer division.
    const int32_t x = rect.Left + TForm_::apGetDPIScaled(3), y = (rect.Top + rect.Bottom - 16) / 2;
    EXPECT_EQ(pixel(image, x + 8, y + 8), rgbColor(255, 0, 0));
    EXPECT_EQ(pixel(image, x, y), schemeFaceShade) << "the transparent frame shows the fill";
}

TEST_F(ButtonBarTest, WhereTwoEntriesMeetThePixelBelongsToTheOneItShows) {
    TButtonBarViewEntryButton* first = add(1, 0);
    TButtonBarViewEntryButton* second = add(2, 1);
    first->color = rgbColor(10, 200, 30);
    second->color = rgbColor(30, 10, 200);
    // The hit areas and the pixels come from this one painting, so they can be compared point by
    // point.
    const QImage image = grabbed(*m_bar);
    const TRect a = regionOf(first), b = regionOf(second);
    ASSERT_EQ(a.Right, b.Left);
    struct Case {
        int32_t x, y;
        TButtonBarViewEntryButton* hit;
    };
    // Left and top belong to an entry, right and bottom do not. At a scale of 1 the first spans 3
    // to 25 and the second 25 to 47: x = 24 hits the first, 25 the second and 47 nothing. Row 22
    // still hits, row 23 does not.
    for (const Case c : {Case{a.Left, 1, first}, Case{a.Right - 1, 1, first}, Case{b.Left, 1, second},
                         Case{b.Right - 1, 1, second}, Case{b.Right, 1, nullptr}, Case{a.Left, a.Top, first},
                         Case{a.Left, a.Bottom - 1, first}, Case{a.Left, a.Bottom, nullptr}}) {
        // The count tells a click that raised nothing from the entry left at the back of the list
        // by an earlier case.
        const size_t before = m_clicks.size();
        click(m_bar, QPoint(c.x, c.y));
        const TButtonBarViewEntryButton* hit =
            m_clicks.size() > before ? static_cast<TButtonBarViewEntryButton*>(m_clicks.back().item)
                                     : nullptr;
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y;
        EXPECT_EQ(pixel(image, c.x, c.y), c.hit != nullptr ? c.hit->color : schemeFace) << c.x << "," << c.y;
    }
}

TEST_F(ButtonBarTest, BoldCaptionIsMeasuredAndPaintedInTheBoldFont) {
    const std::string caption = "Export terrain sections";
    QFont bold = m_bar->font();
    bold.setBold(true);
    const int32_t boldWidth = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(caption));
    // If bold were no wider than the normal font, measuring in the wrong font would go unnoticed.
    ASSERT_GT(boldWidth, QFontMetrics(m_bar->font()).horizontalAdvance(QString::fromStdString(caption)));
    TButtonBarViewEntryButton* button = add(1, -1, caption);
    button->style = fsBold;
    TButtonBarViewEntryButton* after = add(2, 0);
    after->color = rgbColor(30, 10, 200);
    // Adding the button measured it in the normal font, so the new style counts only after this
    // call.
    button->calcWidth();
    EXPECT_EQ(button->width(), 2 * TForm_::apGetDPIScaled(3) + boldWidth);

    // The caption's ink ends inside its own entry, before the next one's colour starts.
    const QImage image = grabbed(*m_bar);
    const TRect rect = regionOf(button);
    // Stays -1 when no pixel has the exact text colour, and the check against the left edge then
    // fails instead of passing on an empty caption.
    int32_t lastInk = -1;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            if (pixel(image, x, y) == schemeText)
                lastInk = std::max(lastInk, x);
    EXPECT_GT(lastInk, rect.Left);
    EXPECT_LT(lastInk, rect.Right);
    EXPECT_EQ(regionOf(after).Left, rect.Right);
}

TEST_F(ButtonBarTest, DarkBarBorderAndDisabledSymbol) {
    TButtonBarViewEntryButton* button = add(1, 0);
    m_bar->border = true;
    QImage image = grabbed(*m_bar);
    for (int x : {0, 150, 298})
        EXPECT_EQ(pixel(image, x, 23), schemeFrame) << x;
    EXPECT_EQ(pixel(image, 299, 23), schemeFace) << "the line leaves out its end point";
    EXPECT_EQ(pixel(image, 150, 22), schemeFace);

    const TRect rect = regionOf(button);
    const int32_t x = rect.Left + TForm_::apGetDPIScaled(3), y = (rect.Top + rect.Bottom - 16) / 2;
    m_bar->trySetEnable(1, false);
    image = grabbed(*m_bar);
    // Grey one pixel lower.
    const TColor grey = pixel(image, x + 8, y + 9);
    EXPECT_EQ(getRValue(grey), getGValue(grey));
    EXPECT_EQ(getGValue(grey), getBValue(grey));
    // The background may itself have equal channels, so this proves that a symbol was drawn there
    // at all.
    EXPECT_NE(grey, schemeFace);
    // With the symbol one pixel lower, y + 1 is its top row, which is transparent and shows the
    // bar.
    EXPECT_EQ(pixel(image, x + 8, y + 1), schemeFace);

    initColors(false);
    m_bar->Setdark(true);
    m_bar->trySetEnable(1, true);
    // Neither flag changes a width, so the rectangle taken before the switch to dark still fits.
    m_bar->trySetDown(1, true);
    ASSERT_NE(schemeMenuBack, schemeMenuDownBack);
    image = grabbed(*m_bar);
    EXPECT_EQ(pixel(image, 150, 10), schemeMenuBack);
    EXPECT_EQ(pixel(image, rect.Left + 1, 1), schemeMenuDownBack);
}

TEST_F(ButtonBarTest, HoverShowsTheHintWithItsShortcutAndHoldsTheHighlight) {
    TButtonBarViewEntryButton* keyOnly = add(1, 0, "", -1, 0, ctrl('K'));
    TButtonBarViewEntryButton* both = add(2, 1, "", -1, 0, ctrl('O'), "Open");
    TButtonBarViewEntryButton* silent = add(3, 0);
    m_form.show();
    // Fills the regions that centreOf reads; the mouse moves below do not paint by themselves.
    m_bar->grab();
    const std::string keys = getUiServices().shortCutToText(ctrl('K'));
    ASSERT_FALSE(keys.empty());

    mouse(m_bar, QEvent::MouseMove, centreOf(keyOnly), Qt::NoButton);
    // An empty hint still leaves the space before the bracket.
    EXPECT_EQ(THintWindowOwn::shownHint(), " (" + keys + ")");
    EXPECT_EQ(THighlightTimerOwn::timerControl(), m_bar);
    mouse(m_bar, QEvent::MouseMove, centreOf(both), Qt::NoButton);
    EXPECT_EQ(THintWindowOwn::shownHint(), "Open (" + getUiServices().shortCutToText(ctrl('O')) + ")");
    mouse(m_bar, QEvent::MouseMove, QPoint(250, 10), Qt::NoButton);
    EXPECT_EQ(m_bar->selected(), nullptr);
    EXPECT_EQ(THintWindowOwn::shownHint(), "");

    // Brings a hint back first; otherwise the empty hint expected over the silent button would
    // prove nothing.
    mouse(m_bar, QEvent::MouseMove, centreOf(both), Qt::NoButton);
    mouse(m_bar, QEvent::MouseMove, centreOf(silent), Qt::NoButton);
    EXPECT_EQ(m_bar->selected(), silent);
    EXPECT_EQ(THintWindowOwn::shownHint(), "") << "the last hint does not stay for a button without one";
    // Another control taking the highlight makes the bar drop its own.
    auto* other = new TButtonOwn(&m_form);
    other->setGeometry(0, 100, 80, 24);
    // The highlight timer holds one control at a time, so taking it over must clear the bar's
    // selection without a leave event.
    mouse(other, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    EXPECT_EQ(m_bar->selected(), nullptr);
    EXPECT_EQ(THighlightTimerOwn::timerControl(), other);

    mouse(m_bar, QEvent::MouseMove, centreOf(both), Qt::NoButton);
    leave(m_bar);
    EXPECT_EQ(m_bar->selected(), nullptr);
    EXPECT_EQ(THighlightTimerOwn::timerControl(), nullptr);
    EXPECT_EQ(THintWindowOwn::shownHint(), "");
}

TEST_F(ButtonBarTest, ShortcutsHonourEnableVisibilityAndTheHiddenFlag) {
    TButtonBarViewEntryButton* first = add(1, 0, "", -1, 0, ctrl('A'));
    add(2, 0, "", -1, 0, ctrl('A')); // the first match wins
    TButtonBarViewEntryButton* hidden = add(3, 0, "", -1, 0, ctrl('H'));
    TButtonBarViewEntryButton* hiddenKept = add(4, 0, "", -1, 2, ctrl('K'));
    // Flag 2 only makes up for being hidden; a disabled entry ignores its shortcut even with the
    // flag.
    TButtonBarViewEntryButton* disabled = add(5, 0, "", -1, 2, ctrl('D'));
    add(6, 0, "", 3, 0, ctrl('G'));
    hidden->visible = false;
    hiddenKept->visible = false;
    disabled->enable = false;
    m_bar->buttons().add(); // a gap has no shortcut and must not answer a key without one

    // Each key with the command it should give, 0 for none. The last pair guards the gap: its
    // shortcut is 0 and its command -1, so matching it would count as a hit.
    const std::vector<std::tuple<TShortCut, int32_t>> cases{{ctrl('A'), 1}, {ctrl('H'), 0}, {ctrl('K'), 4},
                                                            {ctrl('D'), 0}, {ctrl('G'), 6}, {ctrl('Z'), 0},
                                                            {0, 0}};
    for (const auto& [key, command] : cases) {
        // Emptied for each key, so the size below counts only the clicks of that key.
        m_clicks.clear();
        EXPECT_EQ(m_bar->buttons().getShortCutCommand(key), command) << key;
        // The call does more than ask: when an entry matches, it also raises the command, and for
        // a group button toggles it first or after.
        EXPECT_EQ(m_bar->isShortCut(key), command != 0) << key;
        ASSERT_EQ(m_clicks.size(), command != 0 ? 1u : 0u) << key;
        if (command != 0) {
            EXPECT_EQ(m_clicks[0].command, command);
            EXPECT_EQ(m_clicks[0].sender, m_bar);
            EXPECT_EQ(m_clicks[0].item, nullptr);
        }
    }
    EXPECT_TRUE(m_bar->tryIsDown(6)) << "a group button toggles on its shortcut";
    EXPECT_FALSE(first->down());

    uitest::expectShortcutOnlyWhileEnabledAndShown(*m_bar, ctrl('A'));

    // A key pressed in the form reaches the bar through the form's shortcut dispatch.
    ASSERT_TRUE(uitest::showActive(m_form));
    m_clicks.clear();
    // K belongs to the hidden entry with flag 2, so this also shows that the form's dispatch
    // reaches hidden entries that keep their shortcut.
    uitest::pressCtrl(m_form, 'K');
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].command, 4);
}

TEST_F(ButtonBarTest, ControlsArePlacedBeforeTheirEntryAndEditsFittedOnce) {
    TButtonBarViewEntryButton* first = add(1, 0);
    TButtonBarViewEntryButton* second = add(2, 1);
    auto* edit = new QLineEdit(m_bar);
    edit->setGeometry(0, 0, 50, 18);
    // The tag is a 1-based entry index: 2 puts the edit between the first and the second button.
    setControlTag(edit, 2);
    auto* hidden = new QLineEdit(m_bar);
    hidden->setGeometry(0, 0, 40, 18);
    setControlTag(hidden, 1);
    hidden->hide();

    m_bar->grab();
    const int32_t afterFirst = regionOf(first).Right;
    EXPECT_EQ(edit->x(), afterFirst);
    // At a scale of 1 the first button ends at 25, the edit takes 25 to 75 and the second button
    // starts at 75.
    EXPECT_EQ(regionOf(second).Left, afterFirst + 50);
    EXPECT_EQ(regionOf(first).Left, m_margin) << "a hidden control takes no room";
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));

    // A dark bar moves a fresh edit down to its bottom once and gives it its colours.
    initColors(false);
    auto* darkEdit = new QLineEdit(m_bar);
    darkEdit->setGeometry(0, 0, 50, 18);
    setControlTag(darkEdit, 1);
    m_bar->Setdark(true);
    // If the dark scheme's colour matched the default palette, the colour check below would pass
    // without the bar doing anything.
    ASSERT_NE(toQColor(schemeBackAlt), QApplication::palette().color(QPalette::Base));
    m_bar->grab();
    EXPECT_EQ(darkEdit->y(), 24 - 18);
    EXPECT_EQ(darkEdit->x(), m_margin);
    EXPECT_EQ(darkEdit->palette().color(QPalette::Base), toQColor(schemeBackAlt));
    EXPECT_EQ(darkEdit->palette().color(QPalette::Text), toQColor(schemeText));
    // A second painting must leave the edit at 24 - 18 = 6 and not shift it again.
    m_bar->grab();
    EXPECT_EQ(darkEdit->y(), 24 - 18);
    EXPECT_EQ(regionOf(first).Left, m_margin + 50);
}

TEST_F(ButtonBarTest, DeletingAnEntryForgetsItAndShortcutsRoundTripByCommand) {
    TButtonBarViewEntryButton* open = add(1, 0, "", -1, 0, ctrl('O'), "Open");
    // The info takes the place of the hint in the stored text; the second button has none and
    // stores its hint.
    open->info = "Open a project";
    add(2, 1, "", -1, 0, ctrl('S'), "Save");
    m_bar->buttons().add();

    TFormShortCutManagerInterface manager;
    TXMLTag container("buttons");
    m_bar->buttons().shortCutSave(container, manager);
    ASSERT_EQ(container.getChildCount(), 2) << "gaps have no command to store";
    EXPECT_EQ(container.getChildAt(0)->m_plaintext, "Open a project");
    EXPECT_EQ(container.getChildAt(1)->m_plaintext, "Save");
    // Indices run from 1 to maxind inclusive. Clearing the shortcuts means that the values checked
    // below can only come from the load.
    for (int32_t i = 1; i <= m_bar->buttons().maxind(); ++i)
        m_bar->buttons().getButtonInd(i)->shortcut = 0;
    m_bar->buttons().shortCutLoad(container, manager);
    EXPECT_EQ(m_bar->buttons().getButtonCmd(1)->shortcut, ctrl('O'));
    EXPECT_EQ(m_bar->buttons().getButtonCmd(2)->shortcut, ctrl('S'));

    m_bar->grab();
    // Hovering makes the bar point at the entry, which is the pointer that deleting must clear.
    mouse(m_bar, QEvent::MouseMove, centreOf(open), Qt::NoButton);
    ASSERT_EQ(m_bar->selected(), open);
    // Frees the entry, so open dangles from here on and must not be used again.
    EXPECT_TRUE(m_bar->buttons().deleteCommand(1));
    EXPECT_EQ(m_bar->selected(), nullptr);
    EXPECT_FALSE(m_bar->buttons().hasCommand(1));
    EXPECT_FALSE(m_bar->buttons().deleteCommand(1));
    // The old place of the entry answers no more.
    m_bar->grab();
    // Just inside the left margin, where the deleted button stood.
    click(m_bar, QPoint(m_margin + 2, 10));
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].command, 2) << "the next entry moved into its place";
}

} // namespace
} // namespace vx
