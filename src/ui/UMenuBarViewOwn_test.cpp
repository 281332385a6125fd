/*
 * Drives a real bar on a form with simulated mouse and key events and checks layout, painted
 * colours, pulldowns, clicks and hints. Hit areas exist only after a paint, so the helpers call
 * grab before they ask for a position. SetUp builds the same small menu for each test and records
 * the onMenuclick calls in m_clicks. Palette, hint window and highlight timer are shared between
 * tests, which is why SetUp and TearDown put the palette back. Tests about focus or keys also need
 * the form shown and active.
 */
#include "ui/UMenuBarViewOwn.h"

#include "ui/UButtonOwn.h"
#include "ui/UHighlightTimerOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>

#include <tuple>
#include <vector>

namespace vx {
namespace {

using uitest::click;
using uitest::ctrl;
using uitest::grabbed;
using uitest::itemCentre;
using uitest::leave;
using uitest::mouse;
using uitest::pixel;
using uitest::symbol;

int countColour(const QImage& Aimage, const TRect& Aarea, TColor Acolor) {
    int count = 0;
    // Right and Bottom lie just outside the area, so both loops stop before them.
    for (int y = Aarea.Top; y < Aarea.Bottom; ++y)
        for (int x = Aarea.Left; x < Aarea.Right; ++x)
            count += pixel(Aimage, x, y) == Acolor ? 1 : 0;
    return count;
}

struct TClick {
    const void* sender;
    int32_t command;
    TMenuBarViewEntry* item;
};

// A bar with "File" (Open, Recent > Last, disabled Close), "Edit" (Undo) and "Help" (no
// sub-entries) on a form far from the mouse cursor.
class MenuBarTest : public ::testing::Test {
protected:
    // The form is the Qt parent of the bar and of the pulldowns and deletes them with itself.
    TOwnForm m_form{nullptr};
    TImageList m_images;
    TMenuBarViewOwn* m_bar = nullptr;
    std::vector<TClick> m_clicks;
    TMenuBarViewEntry *m_file = nullptr, *m_edit = nullptr, *m_help = nullptr;
    // The same scaled distance the bar uses for its margins and inner spacing, so expected
    // positions hold at other DPI settings too.
    const int32_t m_space = TForm_::apGetDPIScaled(3);

    void SetUp() override {
        initColors(true);
        // A hint left over from an earlier test would spoil the checks of shownHint.
        THintWindowOwn::deleteHintWindowOwn();
        m_form.setGeometry(500, 400, 400, 300);
        QCursor::setPos(0, 0);
        // 16 is the image size that the expected widths below count with. The list then gets one
        // image, index 0.
        m_images.clear(16);
        m_images.add(symbol(Qt::red));
        m_bar = new TMenuBarViewOwn(&m_form);
        m_bar->setGeometry(10, 5, 380, 24);
        m_bar->images = &m_images;
        m_bar->onMenuclick = [this](const void* Asender, int32_t Acommand, TMenuBarViewEntry* Aitem) {
            m_clicks.push_back({Asender, Acommand, Aitem});
        };
        m_file = add(m_bar->menu(), 100, "File");
        add(m_file, 101, "Open", ctrl('O'));
        TMenuBarViewEntry* recent = add(m_file, 102, "Recent");
        add(recent, 103, "Last", ctrl('L'));
        // Disabled from the start, so clicks on it can be shown to do nothing.
        add(m_file, 104, "Close")->enable = false;
        m_edit = add(m_bar->menu(), 200, "Edit");
        add(m_edit, 201, "Undo", ctrl('Z'));
        m_help = add(m_bar->menu(), 300, "Help", 0x70);
    }
    // One test switches to the other palette, and without this the next tests would inherit it.
    void TearDown() override { initColors(true); }

    static TMenuBarViewEntry* add(TMenuBarViewEntry* Aowner, int32_t Acommand, const std::string& Atext,
                                  TShortCut Ashortcut = 0, int32_t Aimage = -1) {
        return Aowner->addChild(
            std::make_unique<TMenuBarViewEntry>(Acommand, Aimage, Atext, "", Ashortcut, 0, false));
    }
    // Reads the areas of the last paint. An entry that is hidden or disabled has none and yields
    // an empty rectangle.
    TRect regionOf(const TMenuBarViewEntry* Aentry) {
        for (const TMenuBarViewOwnActionRegion& region : m_bar->regions())
            if (region.entry == Aentry)
                return region.rect;
        return TRect{};
    }
    QPoint centreOf(const TMenuBarViewEntry* Aentry) {
        // Painting first brings the areas up to date with changes the test has just made.
        m_bar->grab();
        const TRect rect = regionOf(Aentry);
        return QPoint((rect.Left + rect.Right) / 2, rect.Bottom / 2);
    }
    // The open pulldown Aind, painted so that its items can be hit.
    TMenuPullDownViewOwn* pulldown(int32_t Aind) {
        // Aind counts from 1, the item numbers given to itemCentre from 0.
        TMenuPullDownViewOwn* shown = m_bar->pulldownmenus().get(Aind);
        shown->grab();
        return shown;
    }
    int32_t captionWidth(const std::string& Atext, bool Abold) {
        QFont font = m_bar->font();
        font.setBold(Abold);
        return QFontMetrics(font).horizontalAdvance(QString::fromStdString(Atext));
    }
};

TEST_F(MenuBarTest, EntriesSitSideBySideWithTheirGapsAndFromTheRightWhenAligned) {
    m_file->spaceafter = true;
    m_edit->imageindex = 0;
    TMenuBarViewEntry* symbolOnly = add(m_bar->menu(), 400, "", 0, 0);
    // Help comes before the symbol entry in the menu, but it goes to the right end and so leaves
    // no hole between Edit and the symbol.
    m_help->flags = 1;
    TMenuBarViewEntry* right2 = add(m_bar->menu(), 500, "Info");
    right2->flags = 1;
    right2->spacebefore = true;
    add(m_bar->menu(), 600, "Hidden")->visible = false;
    m_bar->grab();

    // A caption alone has two spaces on either side. With an image, as for Edit below, it is the
    // image plus three spaces.
    const int32_t s = m_space, fileW = captionWidth("File", false) + 4 * s;
    EXPECT_EQ(regionOf(m_file), (TRect{0, 0, fileW, 24}));
    const int32_t editLeft = fileW + s, editW = captionWidth("Edit", false) + 16 + 3 * s;
    EXPECT_EQ(regionOf(m_edit), (TRect{editLeft, 0, editLeft + editW, 24}));
    EXPECT_EQ(regionOf(symbolOnly), (TRect{editLeft + editW, 0, editLeft + editW + 16 + 2 * s, 24}));
    const int32_t end = 380 - s - 1, helpW = captionWidth("Help", false) + 4 * s;
    EXPECT_EQ(regionOf(m_help), (TRect{end - helpW, 0, end, 24}));
    // Counted from the right, the gap before an entry lies on its right side, between Info and
    // Help.
    const int32_t infoRight = end - helpW - s;
    EXPECT_EQ(regionOf(right2), (TRect{infoRight - captionWidth("Info", false) - 4 * s, 0, infoRight, 24}));
    EXPECT_EQ(m_bar->regions().size(), 5u) << "the hidden entry has no area";

    // The caption of the item under the mouse turns bold, so the item can grow.
    mouse(m_bar, QEvent::MouseMove, QPoint(3, 10), Qt::NoButton);
    m_bar->grab();
    // The hovered caption is measured in bold, and the area follows only with the next paint.
    EXPECT_EQ(regionOf(m_file).width(), captionWidth("File", true) + 4 * s);
}

TEST_F(MenuBarTest, TooNarrowABarShrinksEntriesAndGapsButOnlyPlacesItsControls) {
    m_file->spaceafter = true;
    // Neither the form nor the field is shown here. The field still counts, as it was not hidden
    // explicitly.
    auto* edit = new QLineEdit(m_bar);
    edit->setGeometry(0, 0, 40, 20);
    setControlTag(edit, 1);
    auto* first = new QLineEdit(m_bar);
    first->setGeometry(0, 0, 30, 20);
    setControlTag(first, 0);
    m_bar->grab();
    // Wide enough: controls sit before the entry of their tag, tag 1 two pixels apart.
    EXPECT_EQ(first->x(), 1);
    // The first control takes one pixel of gap and 30 of width, so File starts at 31.
    EXPECT_EQ(regionOf(m_file).Left, 31);
    EXPECT_EQ(edit->x(), regionOf(m_file).Right + m_space + 2);
    EXPECT_EQ(regionOf(m_edit).Left, edit->x() + 40);

    const int32_t wide = regionOf(m_edit).width();
    // The two gaps and the two widths add up to 73 pixels, which do not shrink.
    const int32_t controls = 1 + 30 + 2 + 40;
    const int32_t entries = regionOf(m_file).width() + m_space + wide + regionOf(m_help).width();
    // Leaves half of what the entries need plus one m_space, so the scale comes out a little above
    // 0.5.
    m_bar->resize(controls + entries / 2 + 2 * m_space + 1, 24);
    m_bar->grab();
    // The entries share the room the controls leave.
    const double scale = static_cast<double>(m_bar->width() - m_space - 1 - controls) / entries;
    ASSERT_LT(scale, 0.6);
    EXPECT_EQ(edit->width(), 40);
    // Rounding to whole pixels moves a width by up to half a pixel; the extra 0.01 absorbs the
    // floating-point error.
    EXPECT_NEAR(regionOf(m_edit).width(), wide * scale, 0.51);
    EXPECT_EQ(regionOf(m_edit).Left, edit->x() + 40);
    // The exact end is one pixel further left. The check leaves that pixel for the rounding of the
    // separate widths.
    EXPECT_LE(regionOf(m_help).Right, m_bar->width() - m_space) << "shrunk entries fit";
}

TEST_F(MenuBarTest, WithoutImagesOnlyTheMenuColourIsPaintedAndClicksDoNothing) {
    m_bar->images = nullptr;
    const QImage image = grabbed(*m_bar);
    // Each pixel of the bar must have the menu colour, 380 * 24 = 9120 in number, so no caption
    // may be drawn.
    EXPECT_EQ(countColour(image, TRect{0, 0, 380, 24}, schemeMenuBack), 380 * 24);
    EXPECT_TRUE(m_bar->regions().empty());
    click(m_bar, QPoint(5, 10));
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);
    EXPECT_TRUE(m_clicks.empty());
}

TEST_F(MenuBarTest, PaintedStatesOfHoverPressOpenDownAndDisabled) {
    // The four fills must differ from each other, or the checks below could not tell one state
    // from another.
    const std::vector<TColor> colours{schemeMenuBack, schemeHotBack, schemeSelectBack, schemeMenuDownBack};
    for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = i + 1; j < colours.size(); ++j)
            ASSERT_NE(colours[i], colours[j]);
    auto fillOf = [&](const TMenuBarViewEntry* Aentry) {
        const QImage image = grabbed(*m_bar);
        // A point just inside the upper left corner, where the fill shows and neither caption nor
        // symbol reaches.
        return pixel(image, regionOf(Aentry).Left + 1, 1);
    };
    m_bar->grab();
    EXPECT_EQ(fillOf(m_file), schemeMenuBack);
    mouse(m_bar, QEvent::MouseMove, centreOf(m_file), Qt::NoButton);
    EXPECT_EQ(fillOf(m_file), schemeHotBack);
    mouse(m_bar, QEvent::MouseButtonPress, centreOf(m_file), Qt::LeftButton);
    EXPECT_EQ(fillOf(m_file), schemeSelectBack);
    mouse(m_bar, QEvent::MouseButtonRelease, centreOf(m_file), Qt::NoButton);
    // Takes the hover away but not the pulldown, so the fill that remains comes from the open menu
    // alone.
    leave(m_bar);
    EXPECT_EQ(m_bar->selected(), nullptr);
    EXPECT_EQ(fillOf(m_file), schemeSelectBack) << "the entry of the open menu stays marked";
    m_bar->deletePullDown();

    m_bar->trySetDown(300, true, false);
    EXPECT_TRUE(m_bar->tryIsDown(300));
    EXPECT_EQ(fillOf(m_help), schemeMenuDownBack);

    // A disabled entry: grey caption, grey symbol, no area.
    m_edit->imageindex = 0;
    // Taken while Edit is enabled, because regionOf finds nothing once it is disabled.
    const TRect editArea = regionOf(m_edit);
    QImage image = grabbed(*m_bar);
    EXPECT_EQ(countColour(image, editArea, schemeMenuTextDisabled), 0);
    // The symbol is red, so a good number of pure red pixels shows that it was drawn in colour.
    EXPECT_GT(countColour(image, editArea, rgbColor(255, 0, 0)), 100);
    m_bar->trySetEnable(200, false, false);
    EXPECT_FALSE(m_bar->tryIsEnable(200));
    image = grabbed(*m_bar);
    EXPECT_GT(countColour(image, editArea, schemeMenuTextDisabled), 0);
    EXPECT_EQ(countColour(image, editArea, rgbColor(255, 0, 0)), 0);
    EXPECT_EQ(regionOf(m_edit), TRect{});

    initColors(false);
    // If both colours were equal, a bar that ignored the palette and showed the system background
    // would pass too.
    ASSERT_NE(schemeMenuBack, getSystemFaceColor());
    image = grabbed(*m_bar);
    EXPECT_EQ(pixel(image, 379, 10), schemeMenuBack);
    EXPECT_EQ(pixel(image, regionOf(m_file).Left + 1, 1), schemeMenuBack);
}

TEST_F(MenuBarTest, ClickOpensThePulldownBelowTheEntryAndAnItemDeliversItsCommand) {
    m_form.show();
    click(m_bar, centreOf(m_file));
    ASSERT_EQ(m_bar->pulldownmenus().getCount(), 1);
    TMenuPullDownViewOwn* menu = pulldown(1);
    EXPECT_EQ(menu->menu(), m_file);
    EXPECT_EQ(menu->parentWidget(), &m_form);
    EXPECT_TRUE(menu->isVisible());
    // The bar's place on the form plus the lower left corner of the entry: (10 + 0, 5 + 24).
    EXPECT_EQ(menu->pos(), QPoint(10 + regionOf(m_file).Left, 5 + 24));

    // The sub-menu opens beside its item; a disabled item is skipped by the mouse.
    click(menu, itemCentre(*menu, 2));
    // Item 2 is the disabled Close: no sub-menu opens and the menu stays open.
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 1);
    click(menu, itemCentre(*menu, 1));
    // Recent has a sub-entry, so its menu opens as number 2 while the one of File stays.
    ASSERT_EQ(m_bar->pulldownmenus().getCount(), 2);
    TMenuPullDownViewOwn* sub = pulldown(2);
    EXPECT_EQ(sub->menu()->command(), 102);
    EXPECT_TRUE(m_clicks.empty());

    click(sub, itemCentre(*sub, 0));
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].command, 103);
    EXPECT_EQ(m_clicks[0].item, m_file->getChild(1)->getChild(0));
    // For a click the entry is both sender and item; for a shortcut the sender is the bar.
    EXPECT_EQ(m_clicks[0].sender, m_clicks[0].item);
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);
    // menu and sub are still read after closing, so closing must hide them and may not destroy
    // them at once.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(sub->isVisible());
}

TEST_F(MenuBarTest, MovingAlongTheBarSwitchesMenusAndASecondClickCloses) {
    m_form.show();
    // Without an open menu hovering opens nothing.
    mouse(m_bar, QEvent::MouseMove, centreOf(m_edit), Qt::NoButton);
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);

    // Once a menu is open, moving to Edit closes the one of File and opens its own, so the count
    // stays at 1.
    click(m_bar, centreOf(m_file));
    mouse(m_bar, QEvent::MouseMove, centreOf(m_edit), Qt::NoButton);
    ASSERT_EQ(m_bar->pulldownmenus().getCount(), 1);
    EXPECT_EQ(m_bar->pulldownmenus().get(1)->menu(), m_edit);
    mouse(m_bar, QEvent::MouseMove, centreOf(m_help), Qt::NoButton);
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0) << "an entry without sub-entries closes the menu";
    mouse(m_bar, QEvent::MouseMove, centreOf(m_edit), Qt::NoButton);
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0) << "and nothing is open to switch from";

    click(m_bar, centreOf(m_edit));
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 1);
    // The release of the click before set m_up, which makes this press close the menu instead of
    // leaving it open.
    click(m_bar, centreOf(m_edit));
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);
    click(m_bar, centreOf(m_edit));
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 1);

    // An entry without sub-entries is carried out on release, closing the menu.
    click(m_bar, centreOf(m_help));
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].command, 300);
    // The press closes the menu of Edit and the release raises the click, so exactly one is
    // recorded.
    EXPECT_EQ(m_clicks[0].sender, m_help);
    EXPECT_EQ(m_bar->selected(), nullptr);
}

TEST_F(MenuBarTest, DisabledAndHiddenEntriesAreSkipped) {
    m_form.show();
    m_bar->trySetEnable(100, false, false);
    // File has no area any more, so centreOf gives (0, 0), which still lies where File is painted.
    const QPoint file = centreOf(m_file);
    EXPECT_EQ(regionOf(m_file), TRect{});
    // With an info text set, the empty hint below shows that the entry is skipped and not just
    // without text.
    m_file->info = "Files";
    mouse(m_bar, QEvent::MouseMove, file, Qt::NoButton);
    EXPECT_EQ(m_bar->selected(), nullptr);
    EXPECT_EQ(THintWindowOwn::shownHint(), "");
    click(m_bar, file);
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);

    // An entry whose sub-entries are all disabled is carried out itself.
    m_bar->trySetEnable(100, true, false);
    // Undo is the one sub-entry of Edit. With it disabled, Edit gets action 3 and a click delivers
    // its own command 200.
    m_bar->trySetEnable(201, false, false);
    click(m_bar, centreOf(m_edit));
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].command, 200);

    // Hidden items of a pulldown take no line.
    m_bar->trySetVisible(101, false, false);
    EXPECT_FALSE(m_bar->tryIsVisible(101));
    click(m_bar, centreOf(m_file));
    TMenuPullDownViewOwn* menu = pulldown(1);
    click(menu, itemCentre(*menu, 0));
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 2) << "the first line is now Recent";
    // An unknown command reports false, the same as a hidden one.
    EXPECT_FALSE(m_bar->tryIsVisible(999));
}

TEST_F(MenuBarTest, ShortcutsReachTheBarThroughTheFormAndNameTheBarAsSender) {
    TMenuBarViewEntry* hidden = add(m_edit, 202, "Redo", ctrl('Y'));
    hidden->visible = false;
    TMenuBarViewEntry* kept = add(m_edit, 203, "Repeat", ctrl('R'));
    kept->visible = false;
    // Hidden like Redo, but this flag lets it keep answering its shortcut.
    kept->shortcutEnable = true;
    // 0 marks keys that must not be used: Ctrl+Y belongs to the hidden Redo, Ctrl+Q to no entry.
    // Ctrl+L shows that an entry two levels down is reached.
    const std::vector<std::tuple<TShortCut, int32_t>> cases{
        {ctrl('O'), 101}, {ctrl('L'), 103}, {ctrl('Y'), 0}, {ctrl('R'), 203}, {0x70, 300}, {ctrl('Q'), 0}};
    for (const auto& [key, command] : cases) {
        m_clicks.clear();
        // Called directly while the form is not shown, which works because the bar only asks
        // whether it is hidden within its window.
        EXPECT_EQ(m_bar->isShortCut(key), command != 0) << key;
        ASSERT_EQ(m_clicks.size(), command != 0 ? 1u : 0u) << key;
        if (command != 0) {
            EXPECT_EQ(m_clicks[0].command, command);
            EXPECT_EQ(m_clicks[0].sender, m_bar);
            EXPECT_EQ(m_clicks[0].item, nullptr);
        }
    }
    uitest::expectShortcutOnlyWhileEnabledAndShown(*m_bar, ctrl('O'));

    // From here on the key takes the way through the form, which has to be shown and active to
    // receive it.
    ASSERT_TRUE(uitest::showActive(m_form));
    m_clicks.clear();
    uitest::pressCtrl(m_form, 'Z');
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0].command, 201);
}

TEST_F(MenuBarTest, HintShowsTheInfoWithItsShortcutAndFocusLossClosesTheMenu) {
    m_help->info = "Contents";
    m_form.show();
    mouse(m_bar, QEvent::MouseMove, centreOf(m_help), Qt::NoButton);
    EXPECT_EQ(THintWindowOwn::shownHint(), "Contents (" + getUiServices().shortCutToText(0x70) + ")");
    EXPECT_EQ(THighlightTimerOwn::timerControl(), m_bar);
    mouse(m_bar, QEvent::MouseMove, centreOf(m_file), Qt::NoButton);
    // File has no info, yet moving onto it must still remove the hint of Help.
    EXPECT_EQ(THintWindowOwn::shownHint(), "") << "no info, no hint, and not the last one";
    mouse(m_bar, QEvent::MouseMove, centreOf(m_help), Qt::NoButton);
    leave(m_bar);
    EXPECT_EQ(THintWindowOwn::shownHint(), "");
    // Leaving the bar resets the timer, so it no longer refers to the bar.
    EXPECT_EQ(THighlightTimerOwn::timerControl(), nullptr);

    ASSERT_TRUE(uitest::showActive(m_form));
    click(m_bar, centreOf(m_file));
    // The press gave the bar the focus. Without this there would be no focus to lose below.
    ASSERT_TRUE(m_bar->hasFocus());
    ASSERT_EQ(m_bar->pulldownmenus().getCount(), 1);
    auto* other = new QLineEdit(&m_form);
    other->move(0, 200);
    // A widget added to a form that is already shown stays hidden until show, and a hidden widget
    // cannot take the focus.
    other->show();
    other->setFocus();
    EXPECT_EQ(m_bar->pulldownmenus().getCount(), 0);
}

} // namespace
} // namespace vx
