/*
 * Draws lines, shapes, arrows, text and bitmaps on a TCanvas, and derives row sizes from a font.
 * Overloads that take a colour store it in the canvas and then draw as the plain overloads do,
 * with whatever pen, brush and font the canvas holds. Nothing is restored afterwards, so a colour
 * or style set by one call also applies to later plain calls. Callers that mix the two kinds have
 * to set the state they need before each plain call.
 */
#include "ui/UCanvasHelper.h"

#include <QFontMetrics>
#include <QImage>

#include <cmath>

#include "ui/UBitmapImage.h"

namespace vx {

void TCanvasHelper::setPen(TCanvas& Acanvas, TColor Acolor, int32_t Awidth, TPenStyle Astyle) {
    Acanvas.m_penColor = Acolor;
    Acanvas.m_penWidth = Awidth;
    Acanvas.m_penStyle = Astyle;
}

void TCanvasHelper::setBrush(TCanvas& Acanvas, TColor Acolor, TBrushStyle Astyle) {
    Acanvas.m_brushColor = Acolor;
    Acanvas.m_brushStyle = Astyle;
}

int32_t TCanvasHelper::getTextWidth(TCanvas& Acanvas, const std::string& Atext) {
    return Acanvas.textWidth(Atext);
}

// The width of a single space in the current font.
int32_t TCanvasHelper::getTextWidth(TCanvas& Acanvas) {
    return Acanvas.textWidth(" ");
}

// Measured on a fixed letter, so rows come out equally high whatever their text. The font has to
// be set first.
int32_t TCanvasHelper::getTextHeight(TCanvas& Acanvas) {
    return Acanvas.textHeight("X");
}

// The colour stays in the brush after the call; the brush style is left as it was.
void TCanvasHelper::clear(TCanvas& Acanvas, const TRect& Arect, TColor Acolor) {
    Acanvas.m_brushColor = Acolor;
    clear(Acanvas, Arect);
}

// The right and bottom edges are not filled: a rectangle from 0 to 10 colours pixels 0 to 9.
void TCanvasHelper::clear(TCanvas& Acanvas, const TRect& Arect) {
    Acanvas.fillRect(Arect);
}

void TCanvasHelper::drawLine(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2) {
    Acanvas.moveTo(Ax1, Ay1);
    Acanvas.lineTo(Ax2, Ay2);
}

void TCanvasHelper::drawLine(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2,
                             TColor Acolor) {
    Acanvas.m_penColor = Acolor;
    drawLine(Acanvas, Ax1, Ay1, Ax2, Ay2);
}

// A vertical line: the fixed x comes first, then the two y values. drawLineY is the horizontal
// counterpart, with its fixed y first.
void TCanvasHelper::drawLineX(TCanvas& Acanvas, int32_t Ax, int32_t Ay1, int32_t Ay2) {
    drawLine(Acanvas, Ax, Ay1, Ax, Ay2);
}

void TCanvasHelper::drawLineX(TCanvas& Acanvas, int32_t Ax, int32_t Ay1, int32_t Ay2, TColor Acolor) {
    drawLine(Acanvas, Ax, Ay1, Ax, Ay2, Acolor);
}

void TCanvasHelper::drawLineY(TCanvas& Acanvas, int32_t Ay, int32_t Ax1, int32_t Ax2) {
    drawLine(Acanvas, Ax1, Ay, Ax2, Ay);
}

void TCanvasHelper::drawLineY(TCanvas& Acanvas, int32_t Ay, int32_t Ax1, int32_t Ax2, TColor Acolor) {
    drawLine(Acanvas, Ax1, Ay, Ax2, Ay, Acolor);
}

// Four joined lines that return to the start. They run on x2 and y2 themselves, so with the same
// rectangle the frame lies just outside what clear fills on the right and at the bottom.
void TCanvasHelper::drawRectangle(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2) {
    Acanvas.moveTo(Ax1, Ay1);
    Acanvas.lineTo(Ax2, Ay1);
    Acanvas.lineTo(Ax2, Ay2);
    Acanvas.lineTo(Ax1, Ay2);
    Acanvas.lineTo(Ax1, Ay1);
}

void TCanvasHelper::drawRectangle(TCanvas& Acanvas, const TRect& Arect) {
    drawRectangle(Acanvas, Arect.Left, Arect.Top, Arect.Right, Arect.Bottom);
}

void TCanvasHelper::drawRectangle(TCanvas& Acanvas, const TRect& Arect, TColor Acolor) {
    Acanvas.m_penColor = Acolor;
    drawRectangle(Acanvas, Arect);
}

// Outline and filling share the one colour; the style decides how the inside is filled.
void TCanvasHelper::drawCircle(TCanvas& Acanvas, QPoint Acenter, int32_t Aradius, TColor Acolor,
                               TBrushStyle Astyle) {
    Acanvas.m_penColor = Acolor;
    Acanvas.m_brushColor = Acolor;
    Acanvas.m_brushStyle = Astyle;
    drawCircle(Acanvas, Acenter, Aradius);
}

void TCanvasHelper::drawCircle(TCanvas& Acanvas, QPoint Acenter, int32_t Aradius) {
    drawCircle(Acanvas, Acenter.x(), Acenter.y(), Aradius);
}

// The ellipse takes a bounding box: centre 10, 10 with radius 3 gives 7, 7 to 13, 13.
void TCanvasHelper::drawCircle(TCanvas& Acanvas, int32_t Ax, int32_t Ay, int32_t Aradius) {
    Acanvas.ellipse(Ax - Aradius, Ay - Aradius, Ax + Aradius, Ay + Aradius);
}

void TCanvasHelper::drawPolygon(TCanvas& Acanvas, const TCanvasPolygon& Apolygon, TColor Acolor,
                                TBrushStyle Astyle) {
    drawPolygon(Acanvas, Apolygon, Acolor, Acolor, Astyle);
}

void TCanvasHelper::drawPolygon(TCanvas& Acanvas, const TCanvasPolygon& Apolygon, TColor ApenColor,
                                TColor AbrushColor, TBrushStyle Astyle) {
    Acanvas.m_penColor = ApenColor;
    Acanvas.m_brushColor = AbrushColor;
    Acanvas.m_brushStyle = Astyle;
    // A clear brush has nothing to fill, so the points are drawn as a line only. The brush
    // settings above still stay in the canvas.
    if (Astyle == TBrushStyle::bsClear)
        Acanvas.polyline(Apolygon);
    else
        Acanvas.polygon(Apolygon);
}

void TCanvasHelper::drawPolygon(TCanvas& Acanvas, const TCanvasPolygon& Apolygon) {
    Acanvas.polygon(Apolygon);
}

void TCanvasHelper::drawPolyline(TCanvas& Acanvas, const TCanvasPolygon& Apolyline) {
    Acanvas.polyline(Apolyline);
}

// Sets a solid brush itself, so the arrows built on it are filled even after a call that left a
// clear one.
void TCanvasHelper::drawTriangle(TCanvas& Acanvas, QPoint Atop, QPoint Asecond, QPoint Athird,
                                 TColor Acolor) {
    Acanvas.m_penColor = Acolor;
    Acanvas.m_brushColor = Acolor;
    Acanvas.m_brushStyle = TBrushStyle::bsSolid;
    Acanvas.polygon({Atop, Asecond, Athird});
}

// Despite its name, Atop is the tip in the arrow's direction. The large arrows are 8 long and 8
// wide: a tip at 20, 10 puts the base corners at 28, 6 and 28, 14.
void TCanvasHelper::drawArrowLeft(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(8, -4), Atop + QPoint(8, 4), Acolor);
}

void TCanvasHelper::drawArrowRight(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(-8, 4), Atop + QPoint(-8, -4), Acolor);
}

void TCanvasHelper::drawArrowUp(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(-4, 8), Atop + QPoint(4, 8), Acolor);
}

void TCanvasHelper::drawArrowDown(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(4, -8), Atop + QPoint(-4, -8), Acolor);
}

// The small arrows are half as long but just as wide: a tip at 20, 10 gives corners at 24, 6 and
// 24, 14.
void TCanvasHelper::drawSmallArrowLeft(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(4, -4), Atop + QPoint(4, 4), Acolor);
}

void TCanvasHelper::drawSmallArrowRight(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(-4, 4), Atop + QPoint(-4, -4), Acolor);
}

void TCanvasHelper::drawSmallArrowUp(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(-4, 4), Atop + QPoint(4, 4), Acolor);
}

void TCanvasHelper::drawSmallArrowDown(TCanvas& Acanvas, QPoint Atop, TColor Acolor) {
    drawTriangle(Acanvas, Atop, Atop + QPoint(4, -4), Atop + QPoint(-4, -4), Acolor);
}

// The tip is at the base point and the triangle rises from it, twice as wide as high: size 4 at
// 10, 20 gives corners 14, 16 and 6, 16. It uses the current pen and brush.
void TCanvasHelper::drawArrowTriangleDown(TCanvas& Acanvas, int32_t AbaseX, int32_t AbaseY, int32_t Asize) {
    Acanvas.polygon({{AbaseX, AbaseY},
                     {AbaseX + Asize, AbaseY - Asize},
                     {AbaseX - Asize, AbaseY - Asize},
                     {AbaseX, AbaseY}});
}

void TCanvasHelper::drawArrow(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2) {
    const double dx = Ax2 - Ax1, dy = Ay2 - Ay1;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Whole coordinates make the length either 0 or at least 1, so this catches equal end points,
    // for which the division by d below would fail.
    if (d < 0.01) {
        drawLine(Acanvas, Ax1, Ay1, Ax2, Ay2);
        return;
    }
    // The head is 8 pixels long and 8 wide, its base across the line before the tip.
    const double f = (d - 8) / d;
    // The middle of the head's base. From 0, 0 to 30, 40 the length is 50, f is 0.84 and the base
    // is at 25.2, 33.6. For lines shorter than 8, f is negative and the base lies behind the
    // start.
    const double bx = Ax1 + f * dx, by = Ay1 + f * dy;
    double c1x, c1y, c2x, c2y;
    // A vertical line has no finite slope, so its corners are set directly, 4 to each side.
    if (Ax2 == Ax1) {
        c1x = bx - 4, c1y = by, c2x = bx + 4, c2y = by;
    } else {
        const double m = dy / dx;
        // A level line has slope 0, and the general case divides by the slope.
        if (std::fabs(m) <= 1e-8) {
            c1x = bx, c1y = by + 4, c2x = bx, c2y = by - 4;
        } else {
            // The base runs at right angles to the line, with slope -1 / m, and s scales the step
            // to 4 pixels along it. For the line to 30, 40, m is 4/3 and s is 1.25, so the step is
            // 3.2 across and 2.4 up or down. The corners are 28.4, 31.2 and 22, 36.
            const double s = std::sqrt(1 / (m * m) + 1);
            c1x = bx + 4 / s, c1y = by - (4 / s) / m;
            c2x = bx - 4 / s, c2y = by + (4 / s) / m;
        }
    }
    // Rounds to the nearest pixel; a plain cast would cut towards zero and pull the head to one
    // side.
    auto r = [](double Av) { return static_cast<int32_t>(std::nearbyint(Av)); };
    // The shaft stops at the base, and the head covers the rest of the way to the tip.
    drawLine(Acanvas, Ax1, Ay1, r(bx), r(by));
    Acanvas.polygon({{Ax2, Ay2}, {r(c1x), r(c1y)}, {r(c2x), r(c2y)}, {Ax2, Ay2}});
}

void TCanvasHelper::drawArrow(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2,
                              TColor Acolor) {
    Acanvas.m_penColor = Acolor;
    Acanvas.m_brushColor = Acolor;
    Acanvas.m_brushStyle = TBrushStyle::bsSolid;
    drawArrow(Acanvas, Ax1, Ay1, Ax2, Ay2);
}

// Draws a minus when expanded and a plus when collapsed. At width 9 the middle is 4, so the bar
// takes rows 4 and 5 and starts 2 pixels from the left.
void TCanvasHelper::drawExpander(TCanvas& Acanvas, int32_t Axx, int32_t Ayy, int32_t Awidth, bool Aexpanded) {
    const TRect box{Axx, Ayy, Axx + Awidth, Ayy + Awidth};
    clear(Acanvas, box, clWhite);
    drawRectangle(Acanvas, box, clWhite);
    // Set after the white frame, which uses the same pen.
    Acanvas.m_penColor = clBlack;
    const int32_t middle = Awidth / 2;
    for (int32_t i = 0; i < 2; ++i)
        drawLineY(Acanvas, Ayy + middle + i, Axx + 2, Axx + Awidth - 1);
    if (!Aexpanded)
        for (int32_t i = 0; i < 2; ++i)
            drawLineX(Acanvas, Axx + middle + i, Ayy + 2, Ayy + Awidth - 1);
}

// A framed box, crossed when the value is true. The cross uses the pen colour that drawRectangle
// has just set.
void TCanvasHelper::drawTextBool(TCanvas& Acanvas, const TRect& Arect, bool Abool, TColor Acolor) {
    drawRectangle(Acanvas, Arect, Acolor);
    if (!Abool)
        return;
    // Both diagonals are drawn twice, the second time one pixel to the right, which makes the
    // strokes thicker.
    for (int32_t shift = 0; shift < 2; ++shift) {
        drawLine(Acanvas, Arect.Left + 2 + shift, Arect.Top + 2, Arect.Right - 2 + shift, Arect.Bottom - 1);
        drawLine(Acanvas, Arect.Left + 2 + shift, Arect.Bottom - 2, Arect.Right - 2 + shift, Arect.Top + 1);
    }
}

void TCanvasHelper::drawText(TCanvas& Acanvas, int32_t Ax, int32_t Ay, const std::string& Atext) {
    Acanvas.textOut(Ax, Ay, Atext);
}

void TCanvasHelper::drawText(TCanvas& Acanvas, int32_t Ax, int32_t Ay, const std::string& Atext,
                             TColor Acolor) {
    Acanvas.m_fontColor = Acolor;
    Acanvas.textOut(Ax, Ay, Atext);
}

void TCanvasHelper::drawText(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                             const std::string& Atext) {
    Acanvas.textRect(Arect, Ax, Ay, Atext);
}

void TCanvasHelper::drawText(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                             const std::string& Atext, TColor Acolor) {
    Acanvas.m_fontColor = Acolor;
    Acanvas.textRect(Arect, Ax, Ay, Atext);
}

// Ax is the right end of the text: 30 pixels of text with Ax = 100 start at 70. The width depends
// on the current font, so that must be set before the call.
void TCanvasHelper::drawTextRight(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                                  const std::string& Atext) {
    Acanvas.textRect(Arect, Ax - Acanvas.textWidth(Atext), Ay, Atext);
}

void TCanvasHelper::drawTextRight(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                                  const std::string& Atext, TColor Acolor) {
    Acanvas.m_fontColor = Acolor;
    drawTextRight(Acanvas, Arect, Ax, Ay, Atext);
}

void TCanvasHelper::drawBitmap(TCanvas& Acanvas, const TRect& Arect, const TBitmapMemory& Abitmap) {
    QImage image;
    assignBitmap(Abitmap, image);
    // A bitmap that yields no image draws nothing and leaves the area as it was.
    if (image.isNull())
        return;
    // The 32-bit format without alpha makes the bitmap cover the area opaquely. It is stretched to
    // the rectangle without regard to its proportions.
    Acanvas.stretchDraw(Arect, image.convertToFormat(QImage::Format_RGB32));
}

// Derives the row sizes from the font height h. With h = 16 a row is 20 high, the expander is 10
// raised to 11, and the indent is 16.
TRowMetrics getRowMetrics(const QFont& Afont) {
    const int32_t h = QFontMetrics(Afont).height();
    TRowMetrics metrics;
    metrics.lineheight = h + 4;
    metrics.expandHeight = (h + 4) / 2;
    // The expander size is kept odd, so that it has a middle pixel: h = 14 gives 9 and stays,
    // while h = 16 gives 10 and becomes 11.
    if (metrics.expandHeight % 2 == 0)
        ++metrics.expandHeight;
    metrics.ident = h;
    return metrics;
}

} // namespace vx
