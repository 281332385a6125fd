#pragma once

#include "ui/canvas/UCanvas.h"

#include <QPoint>

class QFont;

#include <string>
#include <vector>

namespace vx {

class TBitmapMemory;

using TCanvasPolygon = std::vector<QPoint>;

// The drawing operations every owner-drawn control shares. They keep no state: each
// takes the canvas and leaves on it the attributes it set. Most exist twice, once setting
// the colour given and once drawing with the canvas's current pen, brush or font.
// Row measures of the kit's trees and grids for a font: rows are the text height and 4
// pixels high, the expander square is half a row (made odd, so its bar has a middle) and
// each level is indented by the text height.
struct TRowMetrics {
    int32_t lineheight = 0;
    int32_t expandHeight = 0;
    int32_t ident = 0;
};
TRowMetrics getRowMetrics(const QFont& Afont);

class TCanvasHelper {
public:
    TCanvasHelper() = delete;

    static void setPen(TCanvas& Acanvas, TColor Acolor, int32_t Awidth, TPenStyle Astyle);
    static void setPenColor(TCanvas& Acanvas, TColor Acolor) { Acanvas.m_penColor = Acolor; }
    static void setPenWidth(TCanvas& Acanvas, int32_t Awidth) { Acanvas.m_penWidth = Awidth; }
    static void setPenStyle(TCanvas& Acanvas, TPenStyle Astyle) { Acanvas.m_penStyle = Astyle; }
    static void setPenMode(TCanvas& Acanvas, TPenMode Amode) { Acanvas.m_penMode = Amode; }
    static void setBrush(TCanvas& Acanvas, TColor Acolor, TBrushStyle Astyle);
    static void setBrushColor(TCanvas& Acanvas, TColor Acolor) { Acanvas.m_brushColor = Acolor; }
    static void setBrushStyle(TCanvas& Acanvas, TBrushStyle Astyle) { Acanvas.m_brushStyle = Astyle; }
    static void setTextColor(TCanvas& Acanvas, TColor Acolor) { Acanvas.m_fontColor = Acolor; }
    static void setFontStyle(TCanvas& Acanvas, TFontStyles Astyle) { Acanvas.setFontStyle(Astyle); }

    static int32_t getTextWidth(TCanvas& Acanvas, const std::string& Atext);
    // The width of one blank.
    static int32_t getTextWidth(TCanvas& Acanvas);
    static int32_t getTextHeight(TCanvas& Acanvas);

    // Fills Arect without its right and bottom edge.
    static void clear(TCanvas& Acanvas, const TRect& Arect, TColor Acolor);
    static void clear(TCanvas& Acanvas, const TRect& Arect);

    static void drawLineMoveTo(TCanvas& Acanvas, int32_t Ax, int32_t Ay) { Acanvas.moveTo(Ax, Ay); }
    static void drawLineLineTo(TCanvas& Acanvas, int32_t Ax, int32_t Ay) { Acanvas.lineTo(Ax, Ay); }
    // Lines leave out their end point.
    static void drawLine(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2);
    static void drawLine(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2, TColor Acolor);
    static void drawLineX(TCanvas& Acanvas, int32_t Ax, int32_t Ay1, int32_t Ay2);
    static void drawLineX(TCanvas& Acanvas, int32_t Ax, int32_t Ay1, int32_t Ay2, TColor Acolor);
    static void drawLineY(TCanvas& Acanvas, int32_t Ay, int32_t Ax1, int32_t Ax2);
    static void drawLineY(TCanvas& Acanvas, int32_t Ay, int32_t Ax1, int32_t Ax2, TColor Acolor);
    // The outline with all four corners, right and bottom edge included; the inside stays.
    static void drawRectangle(TCanvas& Acanvas, const TRect& Arect);
    static void drawRectangle(TCanvas& Acanvas, const TRect& Arect, TColor Acolor);
    static void drawRectangle(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2);

    static void drawCircle(TCanvas& Acanvas, QPoint Acenter, int32_t Aradius, TColor Acolor,
                           TBrushStyle Astyle);
    static void drawCircle(TCanvas& Acanvas, QPoint Acenter, int32_t Aradius);
    static void drawCircle(TCanvas& Acanvas, int32_t Ax, int32_t Ay, int32_t Aradius);
    // With a clear brush an open line through the points, else a filled polygon.
    static void drawPolygon(TCanvas& Acanvas, const TCanvasPolygon& Apolygon, TColor Acolor,
                            TBrushStyle Astyle);
    static void drawPolygon(TCanvas& Acanvas, const TCanvasPolygon& Apolygon, TColor ApenColor,
                            TColor AbrushColor, TBrushStyle Astyle);
    static void drawPolygon(TCanvas& Acanvas, const TCanvasPolygon& Apolygon);
    static void drawPolyline(TCanvas& Acanvas, const TCanvasPolygon& Apolyline);

    // Filled triangles whose tip is Atop.
    static void drawArrowLeft(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    static void drawArrowRight(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    static void drawArrowUp(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    static void drawArrowDown(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    static void drawSmallArrowLeft(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    static void drawSmallArrowRight(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    static void drawSmallArrowUp(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    static void drawSmallArrowDown(TCanvas& Acanvas, QPoint Atop, TColor Acolor);
    // A triangle pointing down with its tip at (AbaseX, AbaseY), current pen and brush.
    static void drawArrowTriangleDown(TCanvas& Acanvas, int32_t AbaseX, int32_t AbaseY, int32_t Asize);

    // A line with an 8-pixel head at its second point.
    static void drawArrow(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2);
    static void drawArrow(TCanvas& Acanvas, int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2,
                          TColor Acolor);
    // The plus or minus box of a tree, black on white whatever the palette.
    static void drawExpander(TCanvas& Acanvas, int32_t Axx, int32_t Ayy, int32_t Awidth, bool Aexpanded);
    // A check box: the outline of Arect, crossed when Abool.
    static void drawTextBool(TCanvas& Acanvas, const TRect& Arect, bool Abool, TColor Acolor);

    // Texts are written without painting behind them.
    static void drawText(TCanvas& Acanvas, int32_t Ax, int32_t Ay, const std::string& Atext);
    static void drawText(TCanvas& Acanvas, int32_t Ax, int32_t Ay, const std::string& Atext, TColor Acolor);
    static void drawText(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                         const std::string& Atext);
    static void drawText(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                         const std::string& Atext, TColor Acolor);
    // Text that ends at Ax.
    static void drawTextRight(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                              const std::string& Atext);
    static void drawTextRight(TCanvas& Acanvas, const TRect& Arect, int32_t Ax, int32_t Ay,
                              const std::string& Atext, TColor Acolor);

    // A memory bitmap stretched into Arect, read by its own marks (byte order, three or four
    // bytes per pixel, row order). It is drawn opaque: a fourth byte is not taken as
    // coverage, so a picture whose alpha was never set still shows. A bitmap without pixels
    // draws nothing.
    static void drawBitmap(TCanvas& Acanvas, const TRect& Arect, const TBitmapMemory& Abitmap);

private:
    static void drawTriangle(TCanvas& Acanvas, QPoint Atop, QPoint Asecond, QPoint Athird, TColor Acolor);
};

} // namespace vx
