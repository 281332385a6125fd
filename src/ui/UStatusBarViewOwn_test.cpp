/*
 * Drives a status bar without showing it: entries are added, the bar is rendered to an image, and
 * the recorded regions and single pixels are compared with the expected layout and colours.
 * Regions exist only after a paint, so each change of text, visibility or size is followed by one
 * before they are read. Mouse events are sent straight to the widget, and their effect is read
 * from its state and from a fresh image.
 */
#include "ui/UStatusBarViewOwn.h"

#include "ui/UPalette.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

#include <numeric>

namespace vx {
namespace {

using uitest::mouse;
using uitest::pixel;

class StatusBarTest : public ::testing::Test {
protected:
    TStatusBarViewOwn m_bar{nullptr};
    void SetUp() override {
        initColors(true);
        m_bar.resize(600, 24);
    }
    // Builds an entry with the heading "H" plus its id and both colours left to the scheme. The
    // bar owns it; the returned pointer is only for the test's use.
    TStatusBarViewEntry* panel(int32_t Aid, const std::string& Atext, int32_t Aflags = 0) {
        TStatusBarViewEntry* entry =
            m_bar.add(std::make_unique<TStatusBarViewEntry>(Aid, "H" + std::to_string(Aid), -1, -1, Aflags));
        entry->setText(Atext);
        return entry;
    }
    QImage paint() { return m_bar.grab().toImage(); }
};

TEST_F(StatusBarTest, PanelsShowOnlyWithTextAndCloseUp) {
    TStatusBarViewEntry* first = panel(1, "Ready");
    TStatusBarViewEntry* second = panel(2, "x = 512 300.25");
    EXPECT_TRUE(first->visible());
    EXPECT_FALSE(first->setText("Ready"));
    paint();
    ASSERT_EQ(m_bar.regions().size(), 2u);
    EXPECT_EQ(m_bar.regions()[1].rect.Left, m_bar.regions()[0].rect.Right + 4);
    EXPECT_EQ(m_bar.regions()[0].rect.Top, 4);
    // The bar is 24 high and keeps 4 pixels free above and below, so panels run from 4 to 20.
    EXPECT_EQ(m_bar.regions()[0].rect.Bottom, 20);

    EXPECT_TRUE(first->clearText());
    EXPECT_FALSE(first->visible());
    paint();
    ASSERT_EQ(m_bar.regions().size(), 1u);
    EXPECT_EQ(m_bar.regions()[0].entry, second);
    // The hidden first panel leaves neither space nor gap behind: the second moves up to the left
    // edge.
    EXPECT_EQ(m_bar.regions()[0].rect.Left, 0);
    EXPECT_EQ(m_bar.getEntry(2), second);
    EXPECT_EQ(m_bar.getEntry(3), nullptr);

    m_bar.setVisible(2, false);
    paint();
    EXPECT_TRUE(m_bar.regions().empty());
}

TEST_F(StatusBarTest, PanelsThatDoNotFitShrinkByOneFactorWithTheirGaps) {
    for (int32_t id = 1; id <= 5; ++id)
        panel(id, std::string(20, 'M'));
    // Measures the natural widths first, in a bar meant to be wide enough that nothing shrinks.
    m_bar.resize(4000, 24);
    paint();
    std::vector<int32_t> natural;
    for (const auto& region : m_bar.regions())
        natural.push_back(region.rect.width());
    // One gap of 4 per panel, the last one included, because Paint sums them the same way.
    const int32_t sum = std::accumulate(natural.begin(), natural.end(), 0) + 5 * 4;
    // Paint has the width less one pixel at its disposal, so the extra 1 leaves exactly sum / 2.
    // For a sum of 1001 the width is 501, the room 500 and the factor about 0.4995, which rounds
    // the gap of 4 to 2.
    m_bar.resize(sum / 2 + 1, 24);
    const QImage image = paint();
    ASSERT_EQ(m_bar.regions().size(), 5u);
    const double factor = static_cast<double>(sum / 2) / sum;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_bar.regions()[i].rect.width(), static_cast<int32_t>(natural[i] * factor)) << i;
        if (i > 0) {
            EXPECT_EQ(m_bar.regions()[i].rect.Left, m_bar.regions()[i - 1].rect.Right + 2) << i;
        }
    }
    // The text is cut at the panel's edge: the gap after it keeps the bar's colour.
    const int32_t gapX = m_bar.regions()[0].rect.Right;
    // Right is the first column past the panel's fill, hence already part of the gap.
    EXPECT_EQ(pixel(image, gapX, 12), m_bar.Color());
}

TEST_F(StatusBarTest, ColoursByFlagsSchemeAndMouse) {
    TStatusBarViewEntry* swapped = panel(1, "Swapped", 1);
    panel(2, "Plain");
    QImage image = paint();
    // Copied, because every paint rebuilds the region list. The copies stay usable throughout,
    // since colours and hovering do not alter the layout.
    const TRect first = m_bar.regions()[0].rect;
    const TRect second = m_bar.regions()[1].rect;
    // Two pixels in from the right edge lies in the padding after the text, and y = 5 just below
    // the panel's top, so the sample hits background and no glyph. For the swapped entry that
    // background is the text colour.
    EXPECT_EQ(pixel(image, first.Right - 2, 5), clBlack);
    EXPECT_EQ(pixel(image, second.Right - 2, 5), schemeFace);

    m_bar.Setdark(true);
    image = paint();
    EXPECT_EQ(pixel(image, first.Right - 2, 5), schemeStatusText);
    EXPECT_EQ(pixel(image, second.Right - 2, 5), schemeStatusBack);

    const QPoint over(second.Left + 2, 10);
    mouse(&m_bar, QEvent::MouseMove, over, Qt::NoButton);
    EXPECT_EQ(pixel(paint(), second.Right - 2, 5), schemeHotBack);
    mouse(&m_bar, QEvent::MouseButtonPress, over, Qt::LeftButton);
    EXPECT_TRUE(m_bar.hot());
    EXPECT_EQ(pixel(paint(), second.Right - 2, 5), schemeSelectBack);
    mouse(&m_bar, QEvent::MouseButtonRelease, over, Qt::NoButton);
    // A release alone does not reset the pressed look; the next move, arriving without a button,
    // does.
    EXPECT_TRUE(m_bar.hot());
    mouse(&m_bar, QEvent::MouseMove, over, Qt::NoButton);
    EXPECT_FALSE(m_bar.hot());
    mouse(&m_bar, QEvent::MouseMove, QPoint(first.Left + 2, 10), Qt::NoButton);
    EXPECT_EQ(m_bar.selected(), swapped);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&m_bar, &leave);
    EXPECT_EQ(m_bar.selected(), nullptr);
    // Once the mouse has left, the entry is back to its own swapped colours.
    EXPECT_EQ(pixel(paint(), first.Right - 2, 5), schemeStatusText);
}

TEST(StatusBarEntry, ChangesAreReportedOnlyWhenSomethingChanged) {
    TStatusBarViewEntry entry(7, "Layer", -1, -1, 0);
    EXPECT_FALSE(entry.visible());
    EXPECT_FALSE(entry.setVisible(false));
    EXPECT_TRUE(entry.setVisible(true));
    // Setting the colours it already has counts as no change. Afterwards only the text colour is
    // fixed, so the background still comes from the scheme.
    EXPECT_FALSE(entry.setColor(-1, -1));
    EXPECT_TRUE(entry.setColor(rgbColor(1, 2, 3), -1));
    TColor text = 0, back = 0;
    entry.getColors(false, text, back);
    EXPECT_EQ(text, rgbColor(1, 2, 3));
    EXPECT_EQ(back, schemeFace);
}

} // namespace
} // namespace vx
