/*
 * Draws with the canvas helper into small off-screen images and checks the result pixel by pixel.
 * A test hands its drawing calls to paint, which runs them on a fresh background-coloured picture
 * and returns the finished image. The tests then either turn that image into rows of characters
 * with sketch and compare the whole shape, or probe single pixels that tell a right drawing from a
 * wrong one. The bitmap tests build their input with pictureBitmap from one small table of
 * colours, which also serves as the expected result. The tests share constants only, so they can
 * run in any order.
 */
#include "ui/UCanvasHelper.h"

#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <functional>

#include "core/UBitmapMemory.h"

namespace vx {
namespace {

// The alpha byte is FF because pixel() reports the pixels of an RGB32 image as opaque; with
// another alpha no comparison with BACK could match.
constexpr QRgb BACK = 0xFF0A141E; // what every picture starts with

// Adraw runs while the painter is open on the image, so a callback may also measure text or reach
// the painter through the canvas. The canvas lives only inside this call and must not be kept by
// the callback.
QImage paint(int Awidth, int Aheight, const std::function<void(TCanvas&)>& Adraw) {
    QImage image(Awidth, Aheight, QImage::Format_RGB32);
    image.fill(BACK);
    QPainter painter(&image);
    TCanvas canvas(painter);
    Adraw(canvas);
    // Closes the painter before the image is returned, so that the image is not copied or moved
    // while something is still drawing on it.
    painter.end();
    return image;
}

// The picture as rows of characters: '.' background, '#' Ainked, 'o' any other colour.
std::string sketch(const QImage& Aimage, QRgb Ainked) {
    // Each row ends with a line break, the last one too, so a 6 x 6 picture gives six lines of six
    // characters and the expected texts need the final break as well.
    std::string rows;
    for (int y = 0; y < Aimage.height(); ++y) {
        for (int x = 0; x < Aimage.width(); ++x) {
            const QRgb p = Aimage.pixel(x, y);
            // The background is tested first. Since 'o' stands for whatever is neither background
            // nor ink, a wrongly coloured pixel shows up in the comparison instead of passing as
            // empty.
            rows += p == BACK ? '.' : p == Ainked ? '#' : 'o';
        }
        rows += '\n';
    }
    return rows;
}

// The same rectangle {1, 1, 4, 4} is used for both calls: the outline touches columns and rows 1
// to 4, four pixels each way, while the fill stops at 3 and is three pixels wide and high.
TEST(CanvasHelper, OutlinesIncludeTheirFarEdgesAndFillsDoNot) {
    const QImage outline = paint(6, 6, [](TCanvas& Acanvas) {
        TCanvasHelper::drawRectangle(Acanvas, TRect{1, 1, 4, 4}, clWhite);
    });
    EXPECT_EQ(sketch(outline, 0xFFFFFFFF), "......\n"
                                           ".####.\n"
                                           ".#..#.\n"
                                           ".#..#.\n"
                                           ".####.\n"
                                           "......\n");
    const QImage fill = paint(6, 6, [](TCanvas& Acanvas) {
        TCanvasHelper::clear(Acanvas, TRect{1, 1, 4, 4}, clWhite);
    });
    EXPECT_EQ(sketch(fill, 0xFFFFFFFF), "......\n"
                                        ".###..\n"
                                        ".###..\n"
                                        ".###..\n"
                                        "......\n"
                                        "......\n");
}

// The hit test picks exactly the pixels a fill paints, so that where two filled areas meet
// the mouse hits the one whose colour the pixel shows; an empty or inverted rectangle holds
// no pixel.
TEST(CanvasHelper, HitTestHoldsExactlyThePixelsAFillPaints) {
    // An ordinary rectangle, a single pixel, one of no width and an inverted one. The first holds
    // x 1 to 4 and y 2 to 3, eight pixels; the last two must neither paint nor contain anything.
    for (const TRect rect : {TRect{1, 2, 5, 4}, TRect{0, 0, 1, 1}, TRect{3, 3, 3, 6}, TRect{4, 4, 2, 2}}) {
        const QImage fill =
            paint(7, 7, [rect](TCanvas& Acanvas) { TCanvasHelper::clear(Acanvas, rect, clWhite); });
        // Goes over the whole picture and not just the rectangle, so a pixel too many on the far
        // side is found as well as a missing one.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(rect.contains(x, y), fill.pixel(x, y) == 0xFFFFFFFF)
                    << x << "," << y << " in " << rect.Left << "," << rect.Top << "," << rect.Right << ","
                    << rect.Bottom;
    }
}

// Three directions in one picture: along row 0 from x = 1 the last pixel is 3, and the diagonal
// from (0, 1) to (3, 4) paints (0, 1), (1, 2) and (2, 3).
TEST(CanvasHelper, LinesLeaveOutTheirEndPoint) {
    const QImage lines = paint(6, 5, [](TCanvas& Acanvas) {
        TCanvasHelper::drawLineY(Acanvas, 0, 1, 4, clWhite);
        // Drawn upwards from y = 4 to y = 1, so the pixel left out is the upper one: the end point
        // is the second one given, not the larger coordinate.
        TCanvasHelper::drawLineX(Acanvas, 5, 4, 1, clWhite);
        TCanvasHelper::drawLine(Acanvas, 0, 1, 3, 4, clWhite);
    });
    EXPECT_EQ(sketch(lines, 0xFFFFFFFF), ".###..\n"
                                         "#.....\n"
                                         ".#...#\n"
                                         "..#..#\n"
                                         ".....#\n");
}

// The three points form a right angle with its corner at (4, 1). Only the missing edge from (4, 4)
// back to (1, 1) runs through (2, 2), which makes that pixel the one that tells open from closed.
TEST(CanvasHelper, PolygonsWithAClearBrushStayOpen) {
    const TCanvasPolygon corner{{1, 1}, {4, 1}, {4, 4}};
    const QImage open = paint(6, 6, [&](TCanvas& Acanvas) {
        TCanvasHelper::drawPolygon(Acanvas, corner, clWhite, TBrushStyle::bsClear);
    });
    // No closing line back to the first point: the diagonal stays empty.
    EXPECT_EQ(open.pixel(2, 2), BACK);
    EXPECT_EQ(open.pixel(2, 1), 0xFFFFFFFF);
    EXPECT_EQ(open.pixel(4, 3), 0xFFFFFFFF);
    // Pen and brush get different colours here, so that the closing edge and the inside can be
    // told apart. A TColor has red in its lowest byte and a QRgb has it above green, hence
    // 0x0000FF here and 0xFFFF0000 below.
    const QImage filled = paint(6, 6, [&](TCanvas& Acanvas) {
        TCanvasHelper::drawPolygon(Acanvas, corner, clWhite, 0x0000FF, TBrushStyle::bsSolid);
    });
    EXPECT_EQ(filled.pixel(2, 2), 0xFFFFFFFF); // the closing edge is drawn with the pen
    EXPECT_EQ(filled.pixel(3, 2), 0xFFFF0000); // inside: the brush, red
}

TEST(CanvasHelper, ArrowSymbolsPointAtTheirTip) {
    struct Case {
        const char* what;
        void (*draw)(TCanvas&, QPoint, TColor);
        // Inside must be covered by the triangle and outside must stay background, both for a tip
        // at (10, 10).
        QPoint inside, outside;
    };
    // For the large arrows outside lies two pixels beyond the tip, so an arrow pointing the wrong
    // way fails. For the small ones it lies five pixels behind the tip, where the body must
    // already have ended; this limits their size.
    const Case cases[] = {
        {"left", TCanvasHelper::drawArrowLeft, {14, 10}, {8, 10}},
        {"right", TCanvasHelper::drawArrowRight, {6, 10}, {12, 10}},
        {"up", TCanvasHelper::drawArrowUp, {10, 14}, {10, 8}},
        {"down", TCanvasHelper::drawArrowDown, {10, 6}, {10, 12}},
        {"small left", TCanvasHelper::drawSmallArrowLeft, {12, 10}, {15, 10}},
        {"small down", TCanvasHelper::drawSmallArrowDown, {10, 8}, {10, 5}},
    };
    for (const Case& c : cases) {
        const QImage image =
            paint(20, 20, [&](TCanvas& Acanvas) { c.draw(Acanvas, QPoint(10, 10), 0x00FF00); });
        // The tip itself belongs to the triangle. Green has the same place in TColor and QRgb, so
        // 0x00FF00 reads back as 0xFF00FF00.
        EXPECT_EQ(image.pixel(10, 10), 0xFF00FF00) << c.what;
        EXPECT_EQ(image.pixel(c.inside), 0xFF00FF00) << c.what;
        EXPECT_EQ(image.pixel(c.outside), BACK) << c.what;
    }
}

TEST(CanvasHelper, ArrowHeadsSitAcrossTheLineBeforeTheTip) {
    // Horizontal: head base at x = 12, corners straight above and below it.
    const QImage across =
        paint(24, 12, [](TCanvas& Acanvas) { TCanvasHelper::drawArrow(Acanvas, 2, 6, 20, 6, clWhite); });
    // The tip is at x = 20 and the head is 8 long, so the base is at 20 - 8 = 12. Its corners lie
    // 4 above and below the line, at y = 2 and y = 10, and y = 1 is already outside.
    EXPECT_EQ(across.pixel(12, 2), 0xFFFFFFFF);
    EXPECT_EQ(across.pixel(12, 10), 0xFFFFFFFF);
    EXPECT_EQ(across.pixel(12, 1), BACK);
    // A line alone would leave out its end point; the tip is painted because the head reaches it.
    EXPECT_EQ(across.pixel(20, 6), 0xFFFFFFFF);
    EXPECT_EQ(across.pixel(2, 6), 0xFFFFFFFF); // the shaft starts at the first point
    // Vertical: corners straight left and right of the base at y = 12.
    const QImage down =
        paint(12, 24, [](TCanvas& Acanvas) { TCanvasHelper::drawArrow(Acanvas, 6, 2, 6, 20, clWhite); });
    // The same numbers with the axes exchanged: base at y = 20 - 8 = 12, corners at x = 6 - 4 and
    // 6 + 4.
    EXPECT_EQ(down.pixel(2, 12), 0xFFFFFFFF);
    EXPECT_EQ(down.pixel(10, 12), 0xFFFFFFFF);
    EXPECT_EQ(down.pixel(1, 12), BACK);
    // The same integer point: only the (empty) line, no head.
    const QImage none =
        paint(12, 12, [](TCanvas& Acanvas) { TCanvasHelper::drawArrow(Acanvas, 6, 6, 6, 6, clWhite); });
    EXPECT_EQ(sketch(none, 0xFFFFFFFF).find('#'), std::string::npos);
    // Three pixels apart the base lies behind the start and the shaft runs backwards.
    const QImage shortArrow =
        paint(20, 12, [](TCanvas& Acanvas) { TCanvasHelper::drawArrow(Acanvas, 10, 6, 13, 6, clWhite); });
    // The base is at x = 13 - 8 = 5, so (6, 6) lies to the left of the starting point 10 and (5,
    // 2) is the upper corner of the head.
    EXPECT_EQ(shortArrow.pixel(6, 6), 0xFFFFFFFF);
    EXPECT_EQ(shortArrow.pixel(5, 2), 0xFFFFFFFF);
}

TEST(CanvasHelper, ExpanderShowsPlusWhenCollapsedAndMinusWhenExpanded) {
    // White square of nine pixels, strokes two wide from the third to the seventh pixel.
    const char* collapsed = "#########\n"
                            "#########\n"
                            "####oo###\n"
                            "####oo###\n"
                            "##ooooo##\n"
                            "##ooooo##\n"
                            "####oo###\n"
                            "#########\n"
                            "#########\n";
    const char* expanded = "#########\n"
                           "#########\n"
                           "#########\n"
                           "#########\n"
                           "##ooooo##\n"
                           "##ooooo##\n"
                           "#########\n"
                           "#########\n"
                           "#########\n";
    // A width of 8 from (1, 1) covers the pixels 1 to 9, nine each way.
    for (bool open : {false, true}) {
        const QImage image =
            paint(11, 11, [&](TCanvas& Acanvas) { TCanvasHelper::drawExpander(Acanvas, 1, 1, 8, open); });
        // Cuts out just the box, so column and row 0 of the sketch are pixel 1 of the picture.
        const QImage box = image.copy(1, 1, 9, 9);
        EXPECT_EQ(sketch(box, 0xFFFFFFFF), open ? expanded : collapsed);
        // The sketch shows the strokes merely as 'o'; these two pixels fix their colour as black.
        // (5, 3) is the top of the upright stroke, present only when collapsed, and (3, 6) belongs
        // to the bar that both states have.
        EXPECT_EQ(image.pixel(5, 3), open ? 0xFFFFFFFF : 0xFF000000);
        EXPECT_EQ(image.pixel(3, 6), 0xFF000000);
        // One pixel past the far corner, which a box of ten pixels would cover.
        EXPECT_EQ(image.pixel(10, 10), BACK);
    }
}

TEST(CanvasHelper, CheckBoxIsCrossedOnlyWhenTrue) {
    for (bool checked : {false, true}) {
        const QImage image = paint(12, 12, [&](TCanvas& Acanvas) {
            TCanvasHelper::drawTextBool(Acanvas, TRect{1, 1, 10, 10}, checked, 0x0000FF);
        });
        // The frame is there in both states, and its far corner (10, 10) belongs to it.
        EXPECT_EQ(image.pixel(1, 1), 0xFFFF0000);
        EXPECT_EQ(image.pixel(10, 10), 0xFFFF0000);
        // The cross: both strokes are two pixels wide.
        for (QPoint p : {QPoint(3, 3), QPoint(4, 3), QPoint(3, 8), QPoint(4, 8), QPoint(5, 5)})
            EXPECT_EQ(image.pixel(p), checked ? 0xFFFF0000 : BACK) << p.x() << "," << p.y() << " " << checked;
        // A point inside the frame that the cross does not touch keeps the background, so the box
        // is not filled even when checked.
        EXPECT_EQ(image.pixel(2, 5), BACK);
    }
}

// The text is far wider than the 20 pixels of its rectangle, so without clipping it would run on
// to the right.
TEST(CanvasHelper, TextPaintsNothingBehindItAndClipsToItsRectangle) {
    const QImage image = paint(80, 30, [](TCanvas& Acanvas) {
        TCanvasHelper::drawText(Acanvas, TRect{0, 0, 20, 30}, 2, 2, "WWWWWWWW", clWhite);
    });
    bool inked = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const QRgb p = image.pixel(x, y);
            // Compared with the background and not with white, since smoothed glyph edges may have
            // colours in between.
            if (x >= 20) {
                EXPECT_EQ(p, BACK) << x << "," << y;
            }
            inked = inked || p == 0xFFFFFFFF;
        }
    // Without this check a call that draws no text at all would pass the loop above.
    EXPECT_TRUE(inked);
    // The text starts at (2, 2), so this corner would change only if the rectangle were filled
    // behind it.
    EXPECT_EQ(image.pixel(0, 0), BACK);
}

TEST(CanvasHelper, RightAlignedTextEndsAtItsX) {
    int width = 0;
    const QImage image = paint(100, 30, [&](TCanvas& Acanvas) {
        // Measured on the canvas that also draws, so width belongs to the same font as the text.
        width = TCanvasHelper::getTextWidth(Acanvas, "MM");
        TCanvasHelper::drawTextRight(Acanvas, TRect{0, 0, 100, 30}, 60, 2, "MM", clWhite);
    });
    // Stops here if the font gives no usable width, as the bounds below would then say nothing.
    ASSERT_GT(width, 4);
    // Start values outside the real result: with no ink at all last stays -1 and the last check
    // fails.
    int first = 100, last = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (image.pixel(x, y) != BACK)
                first = std::min(first, x), last = std::max(last, x);
    // Glyphs may have blank margins, so the ink is held between bounds instead of at exact
    // columns. With a width of 20 it may start at 40 or later and must end between 51 and 59.
    EXPECT_GE(first, 60 - width);
    EXPECT_LT(last, 60);
    EXPECT_GT(last, 60 - width / 2);
}

// The second line covers only x 0 to 2, which leaves one half drawn twice and the other once.
TEST(CanvasHelper, XorPenDrawsTwiceToRemoveItself) {
    const QImage image = paint(6, 3, [](TCanvas& Acanvas) {
        TCanvasHelper::clear(Acanvas, TRect{0, 0, 6, 3}, rgbColor(0x30, 0x40, 0x50));
        TCanvasHelper::setPenMode(Acanvas, TPenMode::pmXor);
        TCanvasHelper::drawLineY(Acanvas, 1, 0, 6, rgbColor(0xFF, 0x0F, 0x00));
        TCanvasHelper::drawLineY(Acanvas, 1, 0, 3, rgbColor(0xFF, 0x0F, 0x00));
    });
    // At x = 1 the two passes cancel out. At x = 4 one pass remains: 30 xor FF is CF, 40 xor 0F is
    // 4F and 50 xor 00 stays 50.
    EXPECT_EQ(image.pixel(1, 1), qRgb(0x30, 0x40, 0x50));
    EXPECT_EQ(image.pixel(4, 1), qRgb(0xCF, 0x4F, 0x50));
}

// A picture of 3 x 2 distinct colours, rows from the top.
const QRgb PICTURE[2][3] = {{qRgb(200, 10, 20), qRgb(30, 210, 40), qRgb(50, 60, 220)},
                            {qRgb(250, 250, 0), qRgb(0, 240, 250), qRgb(128, 64, 32)}};

// The picture as a memory bitmap with the given marks: byte order 1 stores blue first, a
// flipped bitmap its bottom row first; a fourth byte (alpha) is 0, as in pictures whose
// alpha nobody set.
std::unique_ptr<TBitmapMemory> pictureBitmap(int32_t Abpp, int32_t AbyteOrder, bool Aflip) {
    auto bitmap = std::make_unique<TBitmapMemory>();
    bitmap->setBpp(Abpp);
    bitmap->setByteOrder(AbyteOrder);
    bitmap->setFlip(Aflip);
    bitmap->setSize(3, 2);
    for (int y = 0; y < 2; ++y) {
        // y counts picture rows from the top. In a flipped bitmap picture row 0 goes to stored row
        // 1 and picture row 1 to stored row 0.
        uint8_t* row = bitmap->getDataLine(Aflip ? 1 - y : y);
        for (int x = 0; x < 3; ++x) {
            const QRgb c = PICTURE[y][x];
            uint8_t* p = row + x * Abpp;
            // The first colour (200, 10, 20) is stored as 20, 10, 200 in byte order 1 and as 200,
            // 10, 20 in order 0; green stays in the middle.
            p[0] = static_cast<uint8_t>(AbyteOrder == 1 ? qBlue(c) : qRed(c));
            p[1] = static_cast<uint8_t>(qGreen(c));
            p[2] = static_cast<uint8_t>(AbyteOrder == 1 ? qRed(c) : qBlue(c));
            if (Abpp == 4)
                p[3] = 0;
        }
    }
    return bitmap;
}

TEST(CanvasHelper, MemoryBitmapsShowTheirPictureInEveryLayout) {
    // Two pixel sizes, two byte orders and two row orders make eight layouts, and all of them must
    // show the same picture.
    for (const int32_t bpp : {3, 4})
        for (const int32_t order : {0, 1})
            for (const bool flip : {false, true}) {
                // Names the layout in a failure message, since the loops share the same checks.
                const std::string layout = std::to_string(bpp) + " bytes, order " + std::to_string(order) +
                                           (flip ? ", bottom-up" : ", top-down");
                const auto bitmap = pictureBitmap(bpp, order, flip);
                // At its own size, placed at (2, 1).
                const QImage placed = paint(7, 4, [&](TCanvas& Acanvas) {
                    TCanvasHelper::drawBitmap(Acanvas, TRect{2, 1, 5, 3}, *bitmap);
                });
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 7; ++x) {
                        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                        // The target is 3 x 2 like the bitmap, so (2, 1) shows the first colour of
                        // the table. An assertion ends the test at the first wrong pixel instead
                        // of reporting a whole broken picture.
                        ASSERT_EQ(placed.pixel(x, y), inside ? PICTURE[y - 1][x - 2] : BACK)
                            << layout << " at " << x << "," << y;
                    }
                // Stretched to twice its size: every pixel becomes a 2 x 2 block.
                const QImage stretched = paint(6, 4, [&](TCanvas& Acanvas) {
                    TCanvasHelper::drawBitmap(Acanvas, TRect{0, 0, 6, 4}, *bitmap);
                });
                // Exact colours are expected, so stretching must repeat pixels and not blend them:
                // (5, 3) shows row 1, column 2 of the picture.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 6; ++x)
                        ASSERT_EQ(stretched.pixel(x, y), PICTURE[y / 2][x / 2])
                            << layout << " at " << x << "," << y;
            }
}

TEST(CanvasHelper, MemoryBitmapsStayInsideTheClipAndEmptyOnesDrawNothing) {
    const auto bitmap = pictureBitmap(4, 1, true);
    const QImage clipped = paint(6, 4, [&](TCanvas& Acanvas) {
        // QRect takes a width and a height where TRect takes the far edges: this clip holds x 2 to
        // 4 and y 1 to 2.
        Acanvas.painter().setClipRect(QRect(2, 1, 3, 2));
        TCanvasHelper::drawBitmap(Acanvas, TRect{0, 0, 6, 4}, *bitmap);
    });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            // The clip cuts the stretched picture without moving it, so (2, 1) still shows row 0,
            // column 1.
            ASSERT_EQ(clipped.pixel(x, y), inside ? PICTURE[y / 2][x / 2] : BACK) << x << "," << y;
        }

    TBitmapMemory empty;
    // This one has a size but two bytes per pixel, a layout for which nothing may be drawn either.
    TBitmapMemory twoBytes;
    twoBytes.setBpp(2);
    twoBytes.setSize(3, 2);
    for (const TBitmapMemory* nothing : {&empty, &twoBytes}) {
        const QImage image = paint(4, 4, [&](TCanvas& Acanvas) {
            TCanvasHelper::drawBitmap(Acanvas, TRect{0, 0, 4, 4}, *nothing);
        });
        // Ink 0 matches no opaque pixel, so anything painted would appear as 'o'.
        EXPECT_EQ(sketch(image, 0), "....\n....\n....\n....\n");
    }
}

} // namespace
} // namespace vx
