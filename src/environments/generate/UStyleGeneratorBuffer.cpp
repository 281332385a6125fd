/*
 * Draws polygons, lines and small pattern tiles into a picture that the caller owns. Pen and fill
 * are only remembered by the setters; each drawing operation opens a short-lived painter that
 * copies them, so they must be set before it is opened. The pattern painters change this
 * remembered state and leave it changed. Alpha is assigned in a separate pass that looks at the
 * finished colours, so it comes after the drawing.
 */
#include "environments/generate/UStyleGeneratorBuffer.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <utility>

#include "core/URandom.h"

namespace vx {

namespace {

// Segments (from, to; the end pixel left out) that every row of a line or border tile gets,
// so the pattern repeats every 32 pixels along the line.
struct TSegment {
    // Pixel columns in the tile: from is drawn, to is not, so {3, 5} covers columns 3 and 4.
    int32_t from;
    int32_t to;
};
using TSegments = std::vector<TSegment>;

const TSegments* strokeSegments(int32_t Astyle) {
    static const std::array<TSegments, 8> table = {{
        {},
        {{0, -1}}, // the whole row; -1 stands for the tile's width
        {{0, 16}},
        {{3, 5}, {11, 13}, {19, 21}, {27, 29}},
        {{0, 8}, {11, 13}, {16, 24}, {27, 29}},
        {{0, 10}, {13, 23}, {26, 29}},
        {{0, 14}, {18, 21}, {25, 28}},
        {{0, 10}, {12, 22}, {24, 26}, {28, 30}},
    }};
    // Null means nothing to draw, for style 0 and for numbers outside the table; the pointer stays
    // valid because the table is static.
    return Astyle >= 1 && Astyle < static_cast<int32_t>(table.size()) ? &table[Astyle] : nullptr;
}

// The pixel's colour as the platform packs it ($00BBGGRR).
TColor pixelColor(QRgb Apixel) {
    // The alpha is dropped, so comparisons with the result see the colour alone.
    return rgbColor(qRed(Apixel), qGreen(Apixel), qBlue(Apixel));
}

} // namespace

// Pen and fill are copied once, in the constructor, so later changes to the buffer don't reach an
// open instance. Qt allows one active painter per picture, so no second instance may be opened
// while one lives.
class TStyleGeneratorBufferBitmap::TPaint {
public:
    explicit TPaint(TStyleGeneratorBufferBitmap& Abuffer) : m_painter(Abuffer.m_buffer), m_canvas(m_painter) {
        m_canvas.m_penStyle = Abuffer.m_penStyle;
        m_canvas.m_penColor = Abuffer.m_penColor;
        m_canvas.m_penWidth = Abuffer.m_penWidth;
        m_canvas.m_brushStyle = Abuffer.m_fillStyle;
        m_canvas.m_brushColor = Abuffer.m_fillColor;
    }
    TCanvas& canvas() { return m_canvas; }

private:
    // Declared before the canvas, which is constructed from it and must be destroyed first.
    QPainter m_painter;
    TCanvas m_canvas;
};

// The caller's picture is converted in place, because the alpha passes read its rows as 32-bit
// QRgb values. The pointer must be valid and outlive this object.
TStyleGeneratorBufferBitmap::TStyleGeneratorBufferBitmap(QImage* Abuffer) : m_buffer(Abuffer) {
    if (m_buffer->format() != QImage::Format_ARGB32)
        *m_buffer = m_buffer->convertToFormat(QImage::Format_ARGB32);
}

// The pen's colour and width are kept; only its style is reset. A negative size counts as 0.
void TStyleGeneratorBufferBitmap::setSize(int32_t Awidth, int32_t Aheight, TColor Acolor) {
    if (m_buffer->width() != Awidth || m_buffer->height() != Aheight)
        *m_buffer = QImage(std::max(Awidth, 0), std::max(Aheight, 0), QImage::Format_ARGB32);
    m_fillColor = Acolor;
    m_fillStyle = TBrushStyle::bsSolid;
    m_penStyle = TPenStyle::psSolid;
    // Transparent, as a new 32-bit bitmap of the platform: only what is drawn gets an alpha.
    m_buffer->fill(qRgba(getRValue(Acolor), getGValue(Acolor), getBValue(Acolor), 0));
}

void TStyleGeneratorBufferBitmap::setPen(TPenStyle Astyle, TColor Acolor, int32_t Awidth) {
    m_penStyle = Astyle;
    m_penWidth = Awidth;
    setPenColor(Acolor);
}

void TStyleGeneratorBufferBitmap::setFill(TBrushStyle Astyle, TColor Acolor) {
    m_fillStyle = Astyle;
    setFillColor(Acolor);
}

// This works on the colour even where alpha is 0, since ARGB32 isn't premultiplied and keeps the
// colour of a transparent pixel.
void TStyleGeneratorBufferBitmap::setAlpha(int32_t Acoloralpha) {
    for (int32_t y = 0; y < m_buffer->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_buffer->scanLine(y));
        for (int32_t x = 0; x < m_buffer->width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]),
                           pixelColor(row[x]) != clBlack ? Acoloralpha : 0);
    }
}

void TStyleGeneratorBufferBitmap::setAlpha(TColor Acolor, TColor Acolorback, int32_t AcolorAlpha,
                                           int32_t AcolorbackAlpha) {
    for (int32_t y = 0; y < m_buffer->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_buffer->scanLine(y));
        for (int32_t x = 0; x < m_buffer->width(); ++x) {
            const TColor color = pixelColor(row[x]);
            // The back colour is tested first, so it wins when both colours are equal.
            const int32_t alpha = color == Acolorback ? AcolorbackAlpha : color == Acolor ? AcolorAlpha : 255;
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha);
        }
    }
}

void TStyleGeneratorBufferBitmap::paint(const TPolygonPoints& Apoints) {
    TPaint(*this).canvas().polygon(Apoints);
}

// A point without a flag continues its run. Four points with flags 0, 1, 0, 0 give two separate
// lines, first to second and third to fourth.
void TStyleGeneratorBufferBitmap::lines(const TPolygonPoints& Apoints, const TPolygonFlags& Aflags) {
    TPaint paint(*this);
    bool move = true;
    for (size_t i = 0; i < Apoints.size(); ++i) {
        if (move)
            paint.canvas().moveTo(Apoints[i].x(), Apoints[i].y());
        else
            paint.canvas().lineTo(Apoints[i].x(), Apoints[i].y());
        move = i < Aflags.size() && Aflags[i] == 1;
    }
}

void TStyleGeneratorBufferBitmap::line(int32_t Ax0, int32_t Ay0, int32_t Axe, int32_t Aye) {
    TPaint paint(*this);
    paint.canvas().moveTo(Ax0, Ay0);
    paint.canvas().lineTo(Axe, Aye);
}

void TStyleGeneratorBufferBitmap::solidPen(TColor Acolor) {
    setPen(TPenStyle::psSolid, Acolor, 1);
}

// All rows get the same segments, so the tile's height is the thickness of the stroke. A style
// without segments draws nothing and still counts as success.
bool TStyleGeneratorBufferBitmap::envstroke(int32_t Astyle, TColor Acolor, bool Aborder) {
    const TSegments* segments = strokeSegments(Astyle);
    static const TSegments whole{{0, -1}};
    // Style 8 has no table entry: a border draws it as a whole row, a line draws nothing.
    if (Astyle == 8 && Aborder)
        segments = &whole;
    if (!segments || segments->empty())
        return true;
    // The pen is set before the painter opens, since the painter copies it.
    solidPen(Acolor);
    TPaint paint(*this);
    const int32_t width = getWidth();
    for (int32_t y = 0; y < getHeight(); ++y)
        for (const TSegment& segment : *segments) {
            paint.canvas().moveTo(segment.from, y);
            paint.canvas().lineTo(segment.to < 0 ? width : segment.to, y);
        }
    return true;
}

bool TStyleGeneratorBufferBitmap::envline(int32_t Astyle, TColor Acolor, int32_t) {
    return envstroke(Astyle, Acolor, false);
}

bool TStyleGeneratorBufferBitmap::envborder(int32_t Astyle, TColor Acolor, int32_t) {
    return envstroke(Astyle, Acolor, true);
}

// Awidth and Adistance are exponents of two: a stroke is 2^Awidth pixels thick and repeats every
// 2^(Awidth + Adistance) pixels. Solid fill (1) and no fill (0) ignore both.
bool TStyleGeneratorBufferBitmap::envfill(int32_t Astyle, TColor Acolor, int32_t Awidth, int32_t Adistance) {
    const int32_t W = getWidth(), H = getHeight();
    switch (Astyle) {
    case 0:
        return true;
    case 1:
        m_penStyle = TPenStyle::psClear;
        setFill(TBrushStyle::bsSolid, Acolor);
        TPaint(*this).canvas().fillRect(TRect{0, 0, W, H});
        return true;
    case 4:
        // Crossed patterns are two passes, each with its own random offset and its own painter.
        // Both make the same size test, so a period that doesn't fit fails in the first pass
        // before anything is drawn.
        return envfill(2, Acolor, Awidth, Adistance) && envfill(3, Acolor, Awidth, Adistance);
    case 7:
        return envfill(5, Acolor, Awidth, Adistance) && envfill(6, Acolor, Awidth, Adistance);
    default:
        break;
    }
    solidPen(Acolor);
    // Stored widths and distances may be anything: a period beyond the tile (or a negative
    // exponent) does not fit, and no shift overflows.
    if (Awidth < 0 || Adistance < 0 || Awidth + Adistance > 30 || (int64_t{1} << (Awidth + Adistance)) > H)
        return false;
    // L is the thickness, P the period, G the gap and N the number of periods in the height. The
    // test above guarantees P <= H, so N is at least 1. With H 64, Awidth 2 and Adistance 3 they
    // are 4, 32, 28 and 2.
    const int32_t L = 1 << Awidth;
    const int32_t P = L << Adistance;
    const int32_t G = P - L;
    const int32_t N = H / P;
    // The random offset shifts the whole pattern within the first half of the gap. In the example
    // above a draw of 0.5 gives c = 8, so style 2 fills rows 8 to 11 and 40 to 43.
    const int32_t c = 1 + static_cast<int32_t>(std::floor(randomUniform() * (G / 2)));
    TPaint paint(*this);
    TCanvas& canvas = paint.canvas();
    const auto stroke = [&](int32_t Ax0, int32_t Ay0, int32_t Axe, int32_t Aye) {
        canvas.moveTo(Ax0, Ay0);
        canvas.lineTo(Axe, Aye);
    };
    switch (Astyle) {
    case 2:
    case 3:
        for (int32_t k = 0; k < N; ++k)
            for (int32_t t = 0; t < L; ++t) {
                const int32_t v = k * P + c + t;
                if (Astyle == 2)
                    stroke(0, v, W, v);
                else
                    stroke(v, 0, v, H);
            }
        break;
    case 5:
    case 6:
        // Twice the periods are needed because a diagonal that starts below the tile still crosses
        // its far corner.
        for (int32_t k = 0; k < 2 * N; ++k)
            for (int32_t t = 0; t < L; ++t) {
                const int32_t v = k * P + c + t;
                // Ending at y = -1 makes the diagonal exactly 45 degrees and carries it through
                // row 0, although the end pixel is left out.
                if (Astyle == 5)
                    stroke(0, v, v + 1, -1);
                else
                    stroke(W, v, W - v - 1, -1);
            }
        break;
    case 8:
    case 9: {
        // Dashes start at each multiple of P; without the end pixel they are L + 1 or 3 * L + 1
        // pixels long, so 5 or 13 for L = 4.
        const int32_t length = Astyle == 8 ? L + 1 : 3 * L + 1;
        for (int32_t k = 0; k < 2 * N; ++k)
            for (int32_t t = 0; t < L; ++t)
                for (int32_t j = 0; j < 2 * N; ++j)
                    stroke(j * P, k * P + c + t, j * P + length, k * P + c + t);
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace vx
