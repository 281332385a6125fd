#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QRect;

namespace vx {

// Interface colours are packed 24-bit values, red in the lowest byte and blue in the
// highest, the layout the stored settings and palettes use.
using TColor = int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline int32_t getRValue(TColor Acolor) {
    return Acolor & 0xFF;
}
inline int32_t getGValue(TColor Acolor) {
    return (Acolor >> 8) & 0xFF;
}
inline int32_t getBValue(TColor Acolor) {
    return (Acolor >> 16) & 0xFF;
}
inline TColor rgbColor(int32_t Ar, int32_t Ag, int32_t Ab) {
    return Ar | (Ag << 8) | (Ab << 16);
}
QColor toQColor(TColor Acolor);
TColor fromQColor(const QColor& Acolor);

// A rectangle by its edges. Fills leave out the right and bottom edge; outlines and hit
// tests include them, as each operation says.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t width() const { return Right - Left; }
    int32_t height() const { return Bottom - Top; }
    // The pixels a fill covers.
    QRect fillArea() const;
    // Whether the pixel (Ax, Ay) is one a fill of the rectangle covers: right and bottom edge
    // belong to the neighbour. The one hit test of the kit, so that where two painted areas
    // meet the mouse hits the one whose colour the pixel shows.
    bool contains(int32_t Ax, int32_t Ay) const {
        return Left <= Ax && Ax < Right && Top <= Ay && Ay < Bottom;
    }
    bool operator==(const TRect&) const = default;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// How the pen combines with what is below: copy, or exclusive-or (pmNotXor inverts the
// result), used for lines that a second drawing removes again.
enum class TPenMode { pmCopy, pmXor, pmNotXor };
// Hatched brushes paint only their lines; what lies between them stays.
enum class TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
using TFontStyles = uint32_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

// The drawing surface of a control during one paint: a QPainter together with the pen,
// brush and font state and the current point that drawing operations use. Aliased
// drawing throughout, so every pixel is where the operation says.
//
// Lines leave out their end point; a line of one pixel width is drawn pixel by pixel so
// that this holds exactly.
class TCanvas {
public:
    explicit TCanvas(QPainter& Apainter);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter& painter() { return m_painter; }

    TColor m_penColor = clBlack;
    int32_t m_penWidth = 1;
    TPenStyle m_penStyle = TPenStyle::psSolid;
    TPenMode m_penMode = TPenMode::pmCopy;
    TColor m_brushColor = clWhite;
    TBrushStyle m_brushStyle = TBrushStyle::bsSolid;
    TColor m_fontColor = clBlack;
    void setFontStyle(TFontStyles Astyle);
    TFontStyles getFontStyle() const { return m_fontStyle; }
    void setFont(const QFont& Afont);
    const QFont& getFont() const { return m_font; }

    void moveTo(int32_t Ax, int32_t Ay);
    void lineTo(int32_t Ax, int32_t Ay);
    // Fills the rectangle with the brush (right and bottom edge left out).
    void fillRect(const TRect& Arect);
    // Ellipse in the box (Ax1, Ay1)-(Ax2, Ay2) with the pen and brush.
    void ellipse(int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2);
    // Closed filled polygon with pen and brush, and open polyline with the pen.
    void polygon(const std::vector<QPoint>& Apoints);
    void polyline(const std::vector<QPoint>& Apoints);
    // Text with its top-left corner at (Ax, Ay), nothing painted behind it; the second
    // form clips it to Aclip.
    void textOut(int32_t Ax, int32_t Ay, const std::string& Atext);
    void textRect(const TRect& Aclip, int32_t Ax, int32_t Ay, const std::string& Atext);
    int32_t textWidth(const std::string& Atext) const;
    int32_t textHeight(const std::string& Atext) const;
    // Draws Aimage stretched into Arect.
    void stretchDraw(const TRect& Arect, const QImage& Aimage);
    // The area drawing may reach: the clip region's bounds, else the whole device.
    TRect clipRect() const;

private:
    QPainter& m_painter;
    QFont m_font;
    TFontStyles m_fontStyle = 0;
    QPoint m_position;

    void applyPen();
    void applyBrush();
    void applyMode();
};

} // namespace vx
