/*
 * Checks two things: the colours that panels paint, by rendering them off screen and reading
 * pixels, and the bookkeeping of clickable regions, by plain calls without painting. The colour
 * tests choose a scheme with initColors, grab a panel and compare with fixed RGB values; since the
 * scheme is global, it would otherwise carry over into the next test. The region tests fill a
 * TPanelRegions, look entries up by point or by command and tag, and rebuild the list. Regions are
 * numbered from 1 in the order they were added.
 */
#include "ui/UPanel.h"

#include "ui/UPalette.h"

#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPalette>

namespace vx {
namespace {

// Passes a chosen kind to paintBackground, so one class can run every row of the colour table. The
// fixed size of 20 by 10 makes (19, 9) the last pixel.
class TKindPanel : public TPanelDark {
public:
    TKindPanel(int32_t Akind) : TPanelDark(nullptr), m_kind(Akind) { resize(20, 10); }

protected:
    void Paint() override { paintBackground(m_kind); }

private:
    int32_t m_kind;
};

// grab() renders the widget without it being shown, so each call runs Paint afresh with the
// panel's current state.
QRgb colourAt(QWidget& Awidget, int Ax, int Ay) {
    return Awidget.grab().toImage().pixel(Ax, Ay);
}

// Tests that switch schemes leave the light one behind.
class PanelTest : public ::testing::Test {
protected:
    void TearDown() override { initColors(true); }
};

TEST_F(PanelTest, BackgroundDependsOnDarkKindAndScheme) {
    struct Case {
        int32_t kind;
        bool dark;
        QRgb light, darkScheme;
    };
    // With dark off, the kinds tried give the same 240 grey in both schemes. With dark on, the
    // scheme decides, and kind 2 has colours of its own while 0, 3, 4 and 5 share one pair.
    const Case cases[] = {
        {3, true, qRgb(237, 237, 237), qRgb(6, 6, 7)},
        {4, true, qRgb(237, 237, 237), qRgb(6, 6, 7)},
        {2, true, qRgb(255, 255, 255), qRgb(21, 21, 24)},
        {0, true, qRgb(237, 237, 237), qRgb(6, 6, 7)},
        {5, true, qRgb(237, 237, 237), qRgb(6, 6, 7)},
        {3, false, qRgb(240, 240, 240), qRgb(240, 240, 240)},
        {2, false, qRgb(240, 240, 240), qRgb(240, 240, 240)},
    };
    for (bool light : {true, false}) {
        initColors(light);
        for (const Case& c : cases) {
            TKindPanel panel(c.kind);
            panel.Setdark(c.dark);
            const QRgb expected = light ? c.light : c.darkScheme;
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " dark " << c.dark << " light " << light);
            // Opposite corners are read so that a fill stopping one pixel short would fail.
            // Color() is asked after the painting and has to name the same colour.
            EXPECT_EQ(colourAt(panel, 0, 0), expected);
            EXPECT_EQ(colourAt(panel, 19, 9), expected);
            EXPECT_EQ(toQColor(panel.Color()).rgb(), expected);
        }
    }
}

// Comparing whole images shows that Border changes no pixel here. The single pixel checked
// afterwards proves that the two equal images really hold the dark fill and are not both blank.
TEST_F(PanelTest, BorderedPanelLooksLikeOneWithout) {
    initColors(false);
    TPanelOwn plain(nullptr), bordered(nullptr);
    for (TPanelOwn* panel : {&plain, &bordered}) {
        panel->resize(16, 8);
        panel->Setdark(true);
    }
    bordered.Border = true;
    const QImage a = plain.grab().toImage(), b = bordered.grab().toImage();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.pixel(0, 0), qRgb(6, 6, 7));
}

// No scheme is chosen here: the test counts on the light one that the test environment or an
// earlier TearDown left active.
TEST_F(PanelTest, DoubleBufferedPanelFillsWithItsColour) {
    TEmptyPanelDoubleBuffered panel(nullptr);
    panel.resize(8, 8);
    EXPECT_EQ(colourAt(panel, 7, 7), qRgb(240, 240, 240));
}

TEST(Panel, EnableContentReachesEveryWidgetBelow) {
    TEmptyPanel panel(nullptr);
    auto* inner = new TEmptyPanel(&panel);
    // The edit hangs two levels below the panel, so the state has to get past the direct child.
    auto* edit = new QLineEdit(inner);
    panel.setEnableContent(false);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    panel.setEnableContent(true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
}

TEST(PanelRegionDataTag, EqualityByMode) {
    // The two GUIDs differ in their last byte only, so a comparison that stopped early would call
    // them equal.
    TGUID a{}, b{};
    a.D4[7] = 1;
    b.D4[7] = 2;
    int object1 = 0, object2 = 0;
    // A generic lambda passes each value on in its own type, so integers, object pointers and
    // GUIDs can share one table.
    auto tag = [](auto Avalue) {
        TPanelRegionDataTag t;
        t.init(Avalue);
        return t;
    };
    // A mode that init did not set: two tags of mode 7 count as equal although one carries the
    // value 99. In contrast, an integer tag of 0 differs from an empty tag, because the modes
    // differ.
    TPanelRegionDataTag empty, other;
    other.m_mode = 7;
    TPanelRegionDataTag otherToo;
    otherToo.m_mode = 7;
    otherToo.tag = 99;
    struct Case {
        const char* what;
        TPanelRegionDataTag x, y;
        bool equal;
    };
    const Case cases[] = {
        {"empty", empty, empty, true},
        {"same integer", tag(5), tag(5), true},
        {"other integer", tag(5), tag(6), false},
        {"modes differ", tag(0), empty, false},
        {"same object", tag(static_cast<const void*>(&object1)), tag(static_cast<const void*>(&object1)),
         true},
        {"other object", tag(static_cast<const void*>(&object1)), tag(static_cast<const void*>(&object2)),
         false},
        {"same guid", tag(a), tag(a), true},
        {"other guid", tag(a), tag(b), false},
        {"unknown modes ignore values", other, otherToo, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.x.isEqual(c.y), c.equal) << c.what;
}

TEST(PanelRegions, HitTestsIncludeEdgesAndTheFirstAddedWins) {
    TPanelRegions regions;
    TPanelRegionDataTag one, two;
    one.init(1);
    two.init(2);
    regions.add(TRect{0, 0, 10, 10}, 5, two);
    regions.add(TRect{10, 0, 20, 10}, 5, one, two);
    regions.add(TRect{0, 0, 30, 30}, 6);
    ASSERT_EQ(regions.maxind(), 3);

    TPanelRegion* found = nullptr;
    // The point (10, 10) is a corner of both small regions and lies inside the big one, so all
    // three contain it and the first added is expected.
    ASSERT_TRUE(regions.getXY(10, 10, found));
    EXPECT_EQ(found, regions.getRegion(1));
    ASSERT_TRUE(regions.getXY(20, 0, found));
    EXPECT_EQ(found, regions.getRegion(2));
    ASSERT_TRUE(regions.getXY(25, 25, found));
    EXPECT_EQ(found->command(), 6);
    // x = 31 is one past the right edge of the widest region. A miss also sets the pointer to
    // null, so the earlier result does not linger.
    EXPECT_FALSE(regions.getXY(31, 5, found));
    EXPECT_EQ(found, nullptr);

    // Only the first tag counts for search.
    ASSERT_TRUE(regions.search(5, one, found));
    // Region 1 has command 5 too, but its first tag is two, so the search passes over it. Region 2
    // matches by its first tag.
    EXPECT_EQ(found, regions.getRegion(2));
    EXPECT_FALSE(regions.search(6, one, found));
    EXPECT_EQ(found, nullptr);
}

TEST(PanelRegions, RegionUnderTheMouseSurvivesARebuild) {
    TPanelRegions regions;
    TPanelRegionDataTag key;
    key.init(42);
    regions.add(TRect{0, 0, 5, 5}, 3, key);
    // A copy, not a pointer into the list, because clear() below drops the regions while the
    // hovered one must live on.
    TPanelRegion hovered;
    hovered.assign(*regions.getRegion(1));

    regions.clear();
    regions.add(TRect{0, 0, 5, 5}, 1);
    regions.add(TRect{0, 10, 5, 15}, 3, key);
    // The match goes by command and tag, not by place: another command now sits on the old
    // rectangle, and hovered follows command 3 with key 42 down to y = 10.
    regions.updateRegion(hovered);
    EXPECT_EQ(hovered.rect(), (TRect{0, 10, 5, 15}));
    EXPECT_TRUE(hovered.isRegion());

    regions.clear();
    regions.updateRegion(hovered);
    EXPECT_FALSE(hovered.isRegion());
    EXPECT_EQ(hovered.rect(), TRect{});
    EXPECT_EQ(hovered.tag1.m_mode, 0);
    EXPECT_EQ(hovered.tag1.tag, 42); // reset leaves the tag values
}

// a and b share command 9 with different rectangles, while c has a's rectangle but command 8.
// Setting only the third tag is enough to break equality. The clone's rectangle is checked
// separately because isEqual does not look at it.
TEST(PanelRegions, EqualityIgnoresRectanglesAndClonesCopyAll) {
    TPanelRegion a(TRect{0, 0, 1, 1}, 9), b(TRect{5, 5, 9, 9}, 9), c(TRect{0, 0, 1, 1}, 8);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_FALSE(a.isEqual(c));
    b.tag3.init(1);
    EXPECT_FALSE(a.isEqual(b));
    const auto copy = b.clone();
    EXPECT_TRUE(copy->isEqual(b));
    EXPECT_EQ(copy->rect(), b.rect());
    EXPECT_FALSE(TPanelRegion().isRegion());
}

} // namespace
} // namespace vx
