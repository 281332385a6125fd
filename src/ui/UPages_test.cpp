/*
 * Tests the tab list, the drawing of a single entry and the splitter handles by rendering them to
 * images and reading back pixels. Mouse input is simulated by sending events straight to the
 * widgets. Expected colours come from the light scheme, which each test sets up first because the
 * palette is global. The sampled positions follow from the entry height of 48 and the text margin
 * of 8.
 */
#include "ui/UPages.h"

#include "ui/UPalette.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vx {
namespace {

using uitest::mouse;
using uitest::pixel;

// Three pages on a dialog that is never shown. The dialog is declared first because the panels are
// created as its children, and it deletes them.
class PagesTest : public ::testing::Test {
protected:
    QWidget m_dialog;
    TPages* m_pages = new TPages(&m_dialog);
    QWidget* m_panels[3] = {new QWidget(&m_dialog), new QWidget(&m_dialog), new QWidget(&m_dialog)};
    TPageEntry m_general{"General", m_panels[0]};
    TPageEntry m_terrain{"Terrain", m_panels[1]};
    TPageEntry m_export{"Export", m_panels[2]};
    int m_changes = 0;
    void SetUp() override {
        initColors(true);
        // Three bands of 48 take 144 of the 200 rows, which leaves empty space below the last tab.
        m_pages->resize(120, 200);
        for (TPageEntry* page : {&m_general, &m_terrain, &m_export})
            m_pages->addPage(page);
        m_pages->OnChanged = [this](QObject*) { ++m_changes; };
    }
    // isVisible would be false for every panel while the dialog is hidden; isVisibleTo tells
    // whether a panel would show along with it.
    std::vector<bool> shown() const {
        return {m_panels[0]->isVisibleTo(&m_dialog), m_panels[1]->isVisibleTo(&m_dialog),
                m_panels[2]->isVisibleTo(&m_dialog)};
    }
};

TEST_F(PagesTest, FirstPaintActivatesTheFirstTabAndClicksSwitchPages) {
    // grab renders the widget and so runs Paint, which activates the first tab.
    const QImage image = m_pages->grab().toImage();
    EXPECT_EQ(m_pages->active(), &m_general);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    // Column 2 lies left of the text, so it shows plain background; row 2 is in the first band and
    // row 50 in the second.
    EXPECT_EQ(pixel(image, 2, 2), schemeSelectBack);
    EXPECT_EQ(pixel(image, 2, 50), schemeFaceShade);
    // Drops the change counted when the first paint activated a tab.
    m_changes = 0;

    mouse(m_pages, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    mouse(m_pages, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    EXPECT_EQ(m_changes, 0);
    // The shared edge of two bands belongs to the upper tab.
    mouse(m_pages, QEvent::MouseMove, QPoint(10, 48), Qt::NoButton);
    EXPECT_EQ(m_pages->hot(), &m_general);
    mouse(m_pages, QEvent::MouseMove, QPoint(10, 49), Qt::NoButton);
    EXPECT_EQ(m_pages->hot(), &m_terrain);
    EXPECT_EQ(pixel(m_pages->grab().toImage(), 2, 50), schemeFace);
    // The press acts on Terrain because the move before it made that tab hot.
    mouse(m_pages, QEvent::MouseButtonPress, QPoint(10, 49), Qt::LeftButton);
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(m_pages->active(), &m_terrain);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_pages, &leave);
    EXPECT_EQ(m_pages->hot(), nullptr);
}

// With Terrain disabled, Export moves up into the band from 48 to 96, so row 100 shows the panel's
// own colour and row 120 hits nothing.
TEST_F(PagesTest, DisabledTabTakesNoRoomAndIsNotHit) {
    m_pages->setPageEnabled(m_panels[1], false);
    m_pages->setActive(&m_export);
    const QImage image = m_pages->grab().toImage();
    EXPECT_EQ(pixel(image, 2, 50), schemeSelectBack);
    EXPECT_EQ(pixel(image, 2, 100), m_pages->Color());
    mouse(m_pages, QEvent::MouseMove, QPoint(10, 60), Qt::NoButton);
    EXPECT_EQ(m_pages->hot(), &m_export);
    mouse(m_pages, QEvent::MouseMove, QPoint(10, 120), Qt::NoButton);
    EXPECT_EQ(m_pages->hot(), nullptr);
}

// The rows holding text colour inside the first tab.
std::pair<int, int> inkRows(const QImage& Aimage, TColor Acolor, int Abottom) {
    // If no pixel matches, the result is (Abottom, -1), which the caller detects by the negative
    // bottom.
    int top = Abottom, bottom = -1;
    for (int y = 0; y < Abottom; ++y)
        for (int x = 0; x < Aimage.width(); ++x)
            if (pixel(Aimage, x, y) == Acolor)
                top = std::min(top, y), bottom = std::max(bottom, y);
    return {top, bottom};
}

TEST(PageEntry, CaptionWrapsAtWordEndsAndStaysCentred) {
    initColors(true);
    TPageEntry entry("Coordinate systems", nullptr);
    QFont font = QApplication::font();
    const int h = QFontMetrics(font).height();
    auto draw = [&](int32_t Awidth) {
        QImage image(Awidth, 60, QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(painter);
        canvas.setFont(font);
        // The dark flag makes the entry draw in schemeText, the colour inkRows looks for, instead
        // of the application's own text colour.
        entry.paint(canvas, TRect{0, 0, Awidth, 60}, 8, false, false, true);
        // The painter must be finished before the image is read.
        painter.end();
        return inkRows(image, schemeText, 60);
    };
    const auto [wideTop, wideBottom] = draw(400);
    ASSERT_GE(wideBottom, 0);
    EXPECT_LT(wideBottom - wideTop, h);
    EXPECT_GE(wideTop, (60 - h) / 2);
    const int firstWord = QFontMetrics(font).horizontalAdvance("Coordinate ");
    // Left margin, first word, right padding and 4 spare pixels: the first word just fits and the
    // second has to wrap.
    const auto [narrowTop, narrowBottom] = draw(8 + firstWord + 8 + 4);
    EXPECT_GT(narrowBottom - narrowTop, h);
    // Two lines form a block 2 * h tall centred in 60 rows, and the ink must stay within it.
    EXPECT_GE(narrowTop, (60 - 2 * h) / 2);
    EXPECT_LT(narrowBottom, (60 - 2 * h) / 2 + 2 * h);
}

TEST(SplitterC, HandleColoursFollowSchemeAndMouse) {
    initColors(true);
    TSplitterC splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(200, 100);
    splitter.setHandleWidth(6);
    // Handle 0 of a QSplitter is always hidden; handle 1 sits between the two widgets.
    QSplitterHandle* handle = splitter.handle(1);
    handle->resize(6, 100);
    auto colour = [&] { return pixel(handle->grab().toImage(), 2, 50); };
    EXPECT_EQ(colour(), schemeFace);
    // No repaint request is needed, since each call of colour renders the handle anew.
    splitter.Dark = true;
    EXPECT_EQ(colour(), schemeSplitter);
    QEnterEvent enter(QPointF(2, 50), QPointF(2, 50), QPointF(2, 50));
    QApplication::sendEvent(handle, &enter);
    EXPECT_EQ(colour(), schemeHotBack);
    mouse(handle, QEvent::MouseButtonPress, QPoint(2, 50), Qt::LeftButton);
    EXPECT_EQ(colour(), schemeSelectBack);
    mouse(handle, QEvent::MouseButtonRelease, QPoint(2, 50), Qt::NoButton);
    // After the release the mouse is still over the handle, so the hover colour returns, not the
    // idle one.
    EXPECT_EQ(colour(), schemeHotBack);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(handle, &leave);
    EXPECT_EQ(colour(), schemeSplitter);
}

} // namespace
} // namespace vx
