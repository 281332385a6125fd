/*
 * Translates pen, brush and font settings into QPainter calls. The settings are plain values that
 * reach the painter when a drawing operation runs, so changing one has no effect on what is
 * already drawn. The current point lives here and links moveTo with the lineTo calls after it. The
 * painter keeps its composition mode between operations, so fills, text and images set normal
 * drawing themselves instead of inheriting the mode of an earlier exclusive-or line.
 */
#include "ui/canvas/UCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QRect>

#include <cstdlib>

namespace vx {

// The colour comes out opaque: 0x0080FF gives red 255, green 128, blue 0.
QColor toQColor(TColor Acolor) {
    return QColor(getRValue(Acolor), getGValue(Acolor), getBValue(Acolor));
}

// Alpha is lost, so a translucent colour equals its opaque form after the conversion.
TColor fromQColor(const QColor& Acolor) {
    return rgbColor(Acolor.red(), Acolor.green(), Acolor.blue());
}

// Built from a size, since a QRect made from two corners would include the second one. Edges 0 and
// 10 cover pixels 0 to 9.
QRect TRect::fillArea() const {
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

// Keeps a reference, so the painter must outlive the canvas. Text starts in the painter's own
// font.
TCanvas::TCanvas(QPainter& Apainter) : m_painter(Apainter), m_font(Apainter.font()) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void TCanvas::setFontStyle(TFontStyles Astyle) {
    m_fontStyle = Astyle;
    m_font.setBold((Astyle & fsBold) != 0);
    m_font.setItalic((Astyle & fsItalic) != 0);
    m_font.setUnderline((Astyle & fsUnderline) != 0);
    m_font.setStrikeOut((Astyle & fsStrikeOut) != 0);
}

// The canvas's style wins over the one in Afont: with no style flags set, a bold font is made
// regular here.
void TCanvas::setFont(const QFont& Afont) {
    m_font = Afont;
    setFontStyle(m_fontStyle);
}

void TCanvas::applyMode() {
    switch (m_penMode) {
    // Plain copying has to be set as well, because the painter would otherwise stay in the mode of
    // the last exclusive-or line.
    case TPenMode::pmCopy:
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case TPenMode::pmXor:
        m_painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case TPenMode::pmNotXor:
        m_painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    }
}

void TCanvas::applyPen() {
    // Has to leave early: psClear comes after the five styles in the table below and has no entry
    // there.
    if (m_penStyle == TPenStyle::psClear) {
        m_painter.setPen(Qt::NoPen);
        return;
    }
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under a scaling transform. The
    // table is indexed by the enum value, so its order must follow TPenStyle.
    QPen pen(toQColor(m_penColor), m_penWidth <= 1 ? 0 : m_penWidth, styles[static_cast<int>(m_penStyle)],
             Qt::SquareCap, Qt::MiterJoin);
    m_painter.setPen(pen);
    applyMode();
}

void TCanvas::applyBrush() {
    // Indexed by the enum value: a new brush style needs its entry at the same place.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                            Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(QBrush(toQColor(m_brushColor), styles[static_cast<int>(m_brushStyle)]));
}

void TCanvas::moveTo(int32_t Ax, int32_t Ay) {
    m_position = QPoint(Ax, Ay);
}

void TCanvas::lineTo(int32_t Ax, int32_t Ay) {
    const QPoint from = m_position;
    // Moved before the early return, so a chain of lines goes on from here even when this piece
    // draws nothing.
    m_position = QPoint(Ax, Ay);
    if (m_penStyle == TPenStyle::psClear || from == m_position)
        return;
    applyPen();
    if (m_penWidth > 1 || m_penStyle != TPenStyle::psSolid) {
        m_painter.drawLine(from, m_position);
        return;
    }
    // Bresenham, stopping one pixel short of the end point.
    QPolygon pixels;
    int x = from.x(), y = from.y();
    // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1) the
    // values are dx 3, dy -1 and error 2, and the pixels are (0, 0), (1, 0) and (2, 1).
    const int dx = std::abs(Ax - x), dy = -std::abs(Ay - y);
    const int sx = x < Ax ? 1 : -1, sy = y < Ay ? 1 : -1;
    int error = dx + dy;
    while (x != Ax || y != Ay) {
        pixels << QPoint(x, y);
        // Taken once per pixel, so both tests see the same error and a diagonal step can move x
        // and y together.
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
    m_painter.drawPoints(pixels);
}

void TCanvas::fillRect(const TRect& Arect) {
    if (m_brushStyle == TBrushStyle::bsClear || Arect.Right <= Arect.Left || Arect.Bottom <= Arect.Top)
        return;
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.fillRect(Arect.fillArea(), toQColor(m_brushColor));
}

void TCanvas::ellipse(int32_t Ax1, int32_t Ay1, int32_t Ax2, int32_t Ay2) {
    applyPen();
    applyBrush();
    // Both corners belong to this form of QRect, so one is taken off: 0 and 10 give a box 10 wide.
    m_painter.drawEllipse(QRect(QPoint(Ax1, Ay1), QPoint(Ax2 - 1, Ay2 - 1)));
}

void TCanvas::polygon(const std::vector<QPoint>& Apoints) {
    applyPen();
    applyBrush();
    m_painter.drawPolygon(Apoints.data(), static_cast<int>(Apoints.size()));
}

void TCanvas::polyline(const std::vector<QPoint>& Apoints) {
    applyPen();
    m_painter.drawPolyline(Apoints.data(), static_cast<int>(Apoints.size()));
}

void TCanvas::textOut(int32_t Ax, int32_t Ay, const std::string& Atext) {
    m_painter.setFont(m_font);
    m_painter.setPen(toQColor(m_fontColor));
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Qt places text by its baseline, so the ascent is added to make Ay the top: 10 with an ascent
    // of 12 draws at 22.
    m_painter.drawText(QPoint(Ax, Ay + QFontMetrics(m_font).ascent()), QString::fromStdString(Atext));
}

void TCanvas::textRect(const TRect& Aclip, int32_t Ax, int32_t Ay, const std::string& Atext) {
    m_painter.save();
    // Intersecting keeps the text inside a clip already set for the paint; restore then brings
    // back that clip along with the old font and pen.
    m_painter.setClipRect(Aclip.fillArea(), Qt::IntersectClip);
    textOut(Ax, Ay, Atext);
    m_painter.restore();
}

int32_t TCanvas::textWidth(const std::string& Atext) const {
    return QFontMetrics(m_font).horizontalAdvance(QString::fromStdString(Atext));
}

int32_t TCanvas::textHeight(const std::string&) const {
    // The line height of the font, whatever the text, as the sizes of controls need it.
    return QFontMetrics(m_font).height();
}

void TCanvas::stretchDraw(const TRect& Arect, const QImage& Aimage) {
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.drawImage(Arect.fillArea(), Aimage);
}

TRect TCanvas::clipRect() const {
    QRect area = m_painter.hasClipping()
                     ? m_painter.clipBoundingRect().toAlignedRect()
                     : QRect(0, 0, m_painter.device()->width(), m_painter.device()->height());
    // Uses left plus width because QRect::right() is one less than the outer edge a TRect holds.
    return TRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

} // namespace vx
