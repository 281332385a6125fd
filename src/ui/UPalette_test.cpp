#include "ui/UPalette.h"

#include "core/UInterfaceBackground.h"
#include "ui/UForm.h"
#include "ui/UUiServices.h"

#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>

namespace vx {
namespace {

// Tests that switch schemes leave the light one behind.
class PaletteTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops in the dark scheme does not pass it
    // on to the next one.
    void TearDown() override { initColors(true); }
};

// Colours are written with blue in the high byte and red in the low one: the light TextRed,
// 0x333399, has red 0x99 and green and blue 0x33.
TEST_F(PaletteTest, BothSchemesHoldTheirColours) {
    struct Case {
        const char* name;
        // A pointer rather than a value, because initColors rewrites the globals after this table
        // has been built; a copy would keep the colours from before the loop.
        const TColor* entry;
        TColor light, dark;
    };
    // In both schemes MultiSelectBack is the even mix of SelectBack and Face. For the light one
    // the blue channels 187 and 240 give 213 (0xD5). Changing either source colour therefore means
    // changing that row as well.
    const Case cases[] = {
        {"Face", &schemeFace, 0xF0F0F0, 0xF0F0F0},
        {"FaceLight", &schemeFaceLight, 0xF4F4F4, 0xF4F4F4},
        {"FaceShade", &schemeFaceShade, 0xD8D8D8, 0xD8D8D8},
        {"HotBack", &schemeHotBack, 0xFFFFFF, 0x342D2D},
        {"HotText", &schemeHotText, 0x000000, 0xFFFFFF},
        {"Accent", &schemeAccent, 0xCC7A00, 0xCC7A00},
        {"SelectBack", &schemeSelectBack, 0xBB7700, 0xCC7A00},
        {"MultiSelectBack", &schemeMultiSelectBack, 0xD5B378, 0xDEB578},
        {"AltMultiSelectBack", &schemeAltMultiSelectBack, 0x78B3D5, 0x78B3D5},
        {"FrameLight", &schemeFrameLight, 0xCC7A00, 0xCC7A00},
        {"FaceDark", &schemeFaceDark, 0xCCCCCC, 0xCCCCCC},
        {"FaceDeep", &schemeFaceDeep, 0x242424, 0x242424},
        {"ScrollFace", &schemeScrollFace, 0xACACAC, 0xACACAC},
        {"ButtonBack", &schemeButtonBack, 0xE5E5E5, 0x231E1E},
        {"BackAlt", &schemeBackAlt, 0xE5E5E5, 0x342D2D},
        {"Window", &schemeWindow, 0xFFFFFF, 0x181515},
        {"Panel", &schemePanel, 0xEDEDED, 0x070606},
        {"TextBlue", &schemeTextBlue, 0x993333, 0xFF9999},
        {"TextGreen", &schemeTextGreen, 0x339933, 0x99FF99},
        {"TextRed", &schemeTextRed, 0x333399, 0x9999FF},
        {"TextYellow", &schemeTextYellow, 0x339999, 0x99FFFF},
        {"TextCyan", &schemeTextCyan, 0x999933, 0xFFFF99},
        {"TextDisabled", &schemeTextDisabled, 0x808080, 0x646161},
        {"GridBack", &schemeGridBack, 0xFFFFFF, 0x646161},
        {"GridLine", &schemeGridLine, 0xF2F2F2, 0x5F5C5C},
        {"MenuBack", &schemeMenuBack, 0xEDEDED, 0x070606},
        {"PulldownFrame", &schemePulldownFrame, 0xCCCCCC, 0x3D3434},
        {"Frame", &schemeFrame, 0xCCCCCC, 0x3D3434},
        {"CaptionText", &schemeCaptionText, 0xCC7A00, 0xEAC999},
        {"ScrollBack", &schemeScrollBack, 0xCECECE, 0x463C3C},
        {"ScrollThumb", &schemeScrollThumb, 0x9A9A9A, 0x070606},
        {"Text", &schemeText, 0x000000, 0xFFFFFF},
    };
    // The second pass starts from a filled light palette, so it also shows that switching replaces
    // the previous scheme's entries.
    for (bool light : {true, false}) {
        initColors(light);
        EXPECT_EQ(schemeDark, !light);
        for (const Case& c : cases)
            EXPECT_EQ(*c.entry, light ? c.light : c.dark) << c.name << (light ? " light" : " dark");
    }
}

// 3-D views without a background colour of their own take the palette's, in either scheme.
TEST_F(PaletteTest, ThreeDViewsFollowTheMainBackground) {
    for (const bool light : {true, false}) {
        initColors(light);
        EXPECT_EQ(getInterfaceBackground(), schemeMainBack) << light;
    }
    // Relies on the loop ending with the dark scheme. Without this check the equality above could
    // hold merely because both sides were the built-in default.
    EXPECT_NE(schemeMainBack, DEFAULT_INTERFACE_BACKGROUND) << "the dark scheme tells the two apart";
}

TEST(ColourArithmetic, Cases) {
    struct Case {
        const char* what;
        TColor got, expected;
    };
    // Worked values: 255 * 93 / 100 is 237 (0xED) after truncation; two shares of 255 * 80 / 100
    // add up to 408 and clamp to 255; a quarter of 200 (0xC8) is 50 (0x32). The grey rows fix the
    // rounding: 183.6 becoming 184 rules out truncation, and 10.5 becoming 10 rules out rounding
    // halves up. In the pickTextColor rows 1 and 2 are mere markers for the light and the dark
    // answer.
    const Case cases[] = {
        {"scale clamps", scaleColor(0xFFFFFF, 102), 0xFFFFFF},
        {"scale 93", scaleColor(0xFFFFFF, 93), 0xEDEDED},
        {"scale per channel", scaleColor(0x804020, 50), 0x402010},
        {"mix", mixColors(0xCC7A00, 50, 0xF0F0F0, 50), 0xDEB578},
        {"mix clamps", mixColors(0xFFFFFF, 80, 0xFFFFFF, 80), 0xFFFFFF},
        {"blend 0", blendColors(0x102030, 0xFFFFFF, 0), 0x102030},
        {"blend 100", blendColors(0x102030, 0xFFFFFF, 100), 0xFFFFFF},
        {"blend 25", blendColors(0x000000, 0xC8C8C8, 25), 0x323232},
        {"grey white", greyColor(0xFFFFFF), 0xFFFFFF},
        {"grey red", greyColor(0x0000FF), 0x363636},         // 0.21 * 255 = 53.55
        {"grey green", greyColor(0x00FF00), 0xB8B8B8},       // 0.72 * 255 = 183.6
        {"grey blue", greyColor(0xFF0000), 0x121212},        // 0.07 * 255 = 17.85
        {"grey tie to even", greyColor(0x000032), 0x0A0A0A}, // 0.21 * 50 = 10.5
        {"dark: max 192, green 64", pickTextColor(0xC040C0, 1, 2), 2},
        {"light: all 192", pickTextColor(0xC0C0C0, 1, 2), 1},
        {"light: a channel above 192", pickTextColor(0x0000C1, 1, 2), 1},
        {"dark: black", pickTextColor(0x000000, 1, 2), 2},
        {"light: min 145", pickTextColor(0x919191, 1, 2), 1},
        {"dark: min 144", pickTextColor(0x909090, 1, 2), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(PaletteTest, TextColourForABackgroundFollowsTheScheme) {
    initColors(true);
    // The light scheme answers black even for this dark background; only in the dark scheme does
    // the background's brightness decide, as the two checks below show.
    EXPECT_EQ(getTextColorFor(0x202020), clBlack);
    initColors(false);
    EXPECT_EQ(getTextColorFor(0x202020), clWhite);
    EXPECT_EQ(getTextColorFor(0xF0F0F0), clBlack);
}

// Runs Adraw on a fresh image and returns the result. The canvas draws through the local painter,
// so Adraw must not keep a reference to it.
QImage paint(int Awidth, int Aheight, const std::function<void(TCanvas&)>& Adraw) {
    QImage image(Awidth, Aheight, QImage::Format_RGB32);
    // Three different channel values, so that swapped red and blue would show up in the
    // comparisons.
    image.fill(QColor(10, 20, 30));
    QPainter painter(&image);
    TCanvas canvas(painter);
    Adraw(canvas);
    // Ends the drawing before the image is handed out, so the painter no longer holds it as its
    // device.
    painter.end();
    return image;
}

TEST(DrawBitmapGrey, GreysEveryPixelButTheTransparentOnes) {
    QImage symbol(3, 2, QImage::Format_RGB32);
    // Magenta reads the same in either byte order, so it matches the 0xFF00FF passed as the
    // transparent colour below.
    symbol.fill(QColor(255, 0, 255));
    symbol.setPixel(0, 0, qRgb(255, 0, 0));
    symbol.setPixel(2, 1, qRgb(0, 255, 0));
    const QImage out =
        paint(6, 5, [&](TCanvas& Acanvas) { drawBitmapGrey(Acanvas, 2, 1, symbol, 0xFF00FF); });
    // Symbol pixel (0, 0) lands at (2, 1) and pixel (2, 1) at (4, 2). Pure red gives 0.21 * 255,
    // rounded to 54, and pure green 0.72 * 255, rounded to 184.
    EXPECT_EQ(out.pixel(2, 1), qRgb(54, 54, 54));
    EXPECT_EQ(out.pixel(4, 2), qRgb(184, 184, 184));
    EXPECT_EQ(out.pixel(3, 1), qRgb(10, 20, 30)); // magenta is transparent
    EXPECT_EQ(out.pixel(0, 0), qRgb(10, 20, 30));
}

TEST(FillRectAlpha, BlendsOverTheCornersRectangleInsideTheClip) {
    const QImage out = paint(10, 10, [](TCanvas& Acanvas) {
        // The corners come in reverse order and one lies outside the image. Sorted and clipped,
        // they cover columns 0 to 7 and rows 2 to 5.
        fillRectAlpha(Acanvas, 8, 6, -3, 2, rgbColor(250, 120, 0), 128);
        // Goes through the QPoint overload. Opacity 255 replaces the background entirely, so the
        // pixel checked below is pure white.
        fillRectAlpha(Acanvas, QPoint(7, 7), QPoint(20, 20), clWhite, 255);
    });
    // 250·128/255 + 10·127/255 = 130.5, 120·128/255 + 20·127/255 = 70.2, 30·127/255 = 14.9
    const QRgb blended = out.pixel(0, 2);
    // One step of tolerance leaves the rounding of the blend open: 130.5 may come out as 130 or
    // 131.
    EXPECT_NEAR(qRed(blended), 130, 1);
    EXPECT_NEAR(qGreen(blended), 70, 1);
    EXPECT_NEAR(qBlue(blended), 15, 1);
    // The far corner of the rectangle equals the near one exactly, since the opacity is constant
    // over the area.
    EXPECT_EQ(out.pixel(7, 5), blended);
    EXPECT_EQ(out.pixel(8, 5), qRgb(10, 20, 30)); // right edge left out
    EXPECT_EQ(out.pixel(0, 6), qRgb(10, 20, 30)); // bottom edge left out
    EXPECT_EQ(out.pixel(0, 1), qRgb(10, 20, 30));
    // Clipped at the canvas: the last column and row are never reached.
    EXPECT_EQ(out.pixel(8, 8), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(9, 8), qRgb(10, 20, 30));
    EXPECT_EQ(out.pixel(8, 9), qRgb(10, 20, 30));
}

TEST(WorkArea, RectanglesAreMovedAndClippedIntoIt) {
    TRect work;
    getPrimaryWorkArea(work);
    // The cases below use rectangles 50 pixels wide at offsets of up to 60 from an edge, which
    // needs a work area of some size; a smaller one stops the test here.
    ASSERT_GT(work.width(), 100);
    ASSERT_GT(work.height(), 100);
    struct Case {
        const char* what;
        TRect in, out;
    };
    // The cases are built from the edges of the actual work area, so they do not depend on a
    // particular screen size.
    const int32_t l = work.Left, t = work.Top, r = work.Right, b = work.Bottom;
    // Moving comes before clipping: the rectangle starting 30 pixels too far left shifts right by
    // 30 and keeps its width of 50. Only the ones larger than the work area lose size, after being
    // aligned with its left or top edge.
    const Case cases[] = {
        {"inside stays", {l + 10, t + 10, l + 60, t + 40}, {l + 10, t + 10, l + 60, t + 40}},
        {"left of it", {l - 30, t + 10, l + 20, t + 40}, {l, t + 10, l + 50, t + 40}},
        {"past the right", {r - 20, t + 10, r + 30, t + 40}, {r - 50, t + 10, r, t + 40}},
        {"past the bottom", {l + 10, b - 5, l + 60, b + 25}, {l + 10, b - 30, l + 60, b}},
        {"wider than it", {l + 50, t + 10, l + 50 + work.width() + 100, t + 40}, {l, t + 10, r, t + 40}},
        {"taller than it", {l + 10, t - 20, l + 60, t + work.height() + 30}, {l + 10, t, l + 60, b}},
    };
    for (const Case& c : cases) {
        TRect rect = c.in;
        fitRectToWorkArea(rect);
        EXPECT_EQ(rect, c.out) << c.what;
    }
}

// Serves one generated strip of three 18-pixel symbols under the name "B_BUTTONS18L".
class TStripServices final : public TUiServicesInterface {
public:
    std::string getString(const std::string& Akey) override { return Akey; }
    TProcessLogInterface* getProcessLog() override { return nullptr; }
    // Records the name before deciding, so refused requests can be checked too. On refusal Abitmap
    // stays untouched.
    bool getBmp(const std::string& Aname, QImage& Abitmap) override {
        m_asked = Aname;
        if (Aname != "B_BUTTONS18L")
            return false;
        Abitmap = QImage(54, 18, QImage::Format_RGB32);
        Abitmap.fill(QColor(255, 0, 255));
        // Each symbol is a 10-pixel square with a 4-pixel margin in the mask colour. Its red
        // value, 40, 80 or 120, tells which of the three it is.
        for (int i = 0; i < 3; ++i)
            for (int y = 4; y < 14; ++y)
                for (int x = 4; x < 14; ++x)
                    Abitmap.setPixel(i * 18 + x, y, qRgb(40 * (i + 1), 0, 0));
        return true;
    }
    std::string shortCutToText(uint16_t) override { return ""; }
    void openHelp() override {}
    // The last name asked for. A test clears it first to prove that a call made no request.
    std::string m_asked;
};

class SymbolTest : public ::testing::Test {
protected:
    TStripServices m_services;
    // Declared after m_services, because members are destroyed in reverse order and this one holds
    // a pointer to it.
    uitest::TScopedUiServices m_installed{&m_services};
    void TearDown() override {
        setScreenPixelsPerInch(0);
        initColors(true);
    }
};

TEST_F(SymbolTest, StripsGrowWithTheResolutionOnlyWhenAllowed) {
    struct Case {
        int32_t ppi;
        bool grow;
        int32_t size;
    };
    // At 192 ppi 18 pixels scale to 36, and four fifths of that is 28.8, cut to 28. At 96 ppi four
    // fifths would be 14, so the lower limit of 18 applies. At 120 ppi the result is 18 as well,
    // and without growth the resolution has no effect.
    for (const Case& c : {Case{96, true, 18}, Case{96, false, 18}, Case{192, true, 28}, Case{192, false, 18},
                          Case{120, true, 18}}) {
        setScreenPixelsPerInch(c.ppi);
        TImageList list;
        addSymbol(list, "B_BUTTONS18L", 18, c.grow);
        SCOPED_TRACE(testing::Message() << c.ppi << " ppi, grow " << c.grow);
        ASSERT_EQ(list.getCount(), 3);
        EXPECT_EQ(list.getSize(), c.size);
        const QImage& second = list.getImage(1);
        EXPECT_EQ(second.size(), QSize(c.size, c.size));
        // The mask colour became transparent; the square in the middle kept its colour.
        EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);
        EXPECT_EQ(second.pixel(c.size / 2, c.size / 2), qRgb(80, 0, 0));
    }
}

TEST_F(SymbolTest, StretchedSymbolsScaleTheirContent) {
    setScreenPixelsPerInch(192);
    TImageList list;
    addSymbol(list, "B_BUTTONS18L", 18, true);
    const QImage& first = list.getImage(0);
    // The symbol's square spans 4..13 of 18; stretched to 28 it starts near 6.
    EXPECT_EQ(qAlpha(first.pixel(5, 14)), 0);
    EXPECT_EQ(first.pixel(7, 14), qRgb(40, 0, 0));
    // The square's right end, 14 of 18, stretches to about 21.8, so column 20 lies inside and 22
    // outside. Columns 6 and 21 are not checked, as rounding may put them on either side.
    EXPECT_EQ(first.pixel(20, 14), qRgb(40, 0, 0));
    EXPECT_EQ(qAlpha(first.pixel(22, 14)), 0);
}

TEST_F(SymbolTest, SetsPickTheirResourceByScheme) {
    TImageList list;
    initColors(false);
    loadSymbols(list, 0, false);
    // The dark scheme uses the plain resource name, the light one the same name with an L at the
    // end.
    EXPECT_EQ(m_services.m_asked, "B_BUTTONS18");
    EXPECT_EQ(list.getCount(), 0); // no such strip: the list is emptied
    initColors(true);
    loadSymbols(list, 0, false);
    EXPECT_EQ(m_services.m_asked, "B_BUTTONS18L");
    EXPECT_EQ(list.getCount(), 3);
    m_services.m_asked.clear();
    // Set 7 is just past the last valid one: no strip is requested and the three images from
    // before stay.
    loadSymbols(list, 7, false);
    EXPECT_EQ(m_services.m_asked, "");
    EXPECT_EQ(list.getCount(), 3);
    loadSymbols(list, 6, false);
    EXPECT_EQ(m_services.m_asked, "B_LOG16L");
}

TEST(Dpi, ScalingRoundsLikeMulDiv) {
    // 144 over 96 gives the factor 1.5 that the expected values rest on.
    setScreenPixelsPerInch(144);
    EXPECT_EQ(TForm_::apGetDPIScaled(7), 11); // 10.5 rounds up
    EXPECT_EQ(TForm_::apGetDPIScaled(32), 48);
    EXPECT_DOUBLE_EQ(TForm_::apGetDPIScaledFactor(), 1.5);
    // Returns to the screen's own value for the check below and for later tests. The checks above
    // do not end the test on failure, so this line is still reached.
    setScreenPixelsPerInch(0);
    EXPECT_EQ(getScreenPixelsPerInch(),
              static_cast<int32_t>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch())));
}

} // namespace
} // namespace vx
