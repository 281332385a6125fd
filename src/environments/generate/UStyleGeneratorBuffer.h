#pragma once

// Drawing surfaces for environment styles: a 32-bit picture with a pen and a fill, the
// polygon and line operations the renderers need, and the three pattern painters that make
// the small tiles of line, border and fill textures. Colours are packed $00BBGGRR; black is
// the transparent key of the layers.

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/canvas/UCanvas.h"

namespace vx {

// Pixel points of a polygon or of polyline runs, and one flag per point: 1 ends a run.
using TPolygonPoints = std::vector<QPoint>;
using TPolygonFlags = std::vector<int32_t>;

class TStyleGeneratorBufferInterface {
public:
    virtual ~TStyleGeneratorBufferInterface() = default;
    // Resizes and fills the whole surface with Acolor at alpha 0; solid pen, solid fill of Acolor.
    virtual void setSize(int32_t Awidth, int32_t Aheight, TColor Acolor) = 0;
    virtual void setPenColor(TColor Acolor) = 0;
    virtual void setFillColor(TColor Acolor) = 0;
    virtual void setPen(TPenStyle Astyle, TColor Acolor, int32_t Awidth) = 0;
    virtual void setFill(TBrushStyle Astyle, TColor Acolor) = 0;
    // A solid black fill: what it covers becomes transparent.
    virtual void setFillHole() = 0;
    // Every pixel that is not black gets the alpha Acoloralpha; black, the transparent key,
    // gets 0 (drawing here gives pixels an alpha, which the platform's drawing never does).
    virtual void setAlpha(int32_t Acoloralpha) = 0;
    // Per pixel: the back colour gets AcolorbackAlpha, else Acolor gets AcolorAlpha, else 255.
    virtual void setAlpha(TColor Acolor, TColor Acolorback, int32_t AcolorAlpha, int32_t AcolorbackAlpha) = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // A polygon through all points with the pen and the fill.
    virtual void paint(const TPolygonPoints& Apoints) = 0;
    // Polyline runs: after a point flagged 1 the next point starts a new run.
    virtual void lines(const TPolygonPoints& Apoints, const TPolygonFlags& Aflags) = 0;
    // A line that leaves out its end pixel.
    virtual void line(int32_t Ax0, int32_t Ay0, int32_t Axe, int32_t Aye) = 0;
    // The fill pattern of a style; false when its period does not fit the surface.
    virtual bool envfill(int32_t Astyle, TColor Acolor, int32_t Awidth, int32_t Adistance) = 0;
    virtual bool envline(int32_t Astyle, TColor Acolor, int32_t Awidth) = 0;
    virtual bool envborder(int32_t Astyle, TColor Acolor, int32_t Awidth) = 0;
};

// The surface of a caller's picture (kept in 32-bit ARGB), which it does not own.
class TStyleGeneratorBufferBitmap : public TStyleGeneratorBufferInterface {
public:
    explicit TStyleGeneratorBufferBitmap(QImage* Abuffer);

    QImage* buffer() const { return m_buffer; }

    void setSize(int32_t Awidth, int32_t Aheight, TColor Acolor) override;
    void setPenColor(TColor Acolor) override { m_penColor = Acolor; }
    void setFillColor(TColor Acolor) override { m_fillColor = Acolor; }
    void setPen(TPenStyle Astyle, TColor Acolor, int32_t Awidth) override;
    void setFill(TBrushStyle Astyle, TColor Acolor) override;
    void setFillHole() override { setFill(TBrushStyle::bsSolid, clBlack); }
    void setAlpha(int32_t Acoloralpha) override;
    void setAlpha(TColor Acolor, TColor Acolorback, int32_t AcolorAlpha, int32_t AcolorbackAlpha) override;
    int32_t getWidth() const override { return m_buffer->width(); }
    int32_t getHeight() const override { return m_buffer->height(); }
    void paint(const TPolygonPoints& Apoints) override;
    void lines(const TPolygonPoints& Apoints, const TPolygonFlags& Aflags) override;
    void line(int32_t Ax0, int32_t Ay0, int32_t Axe, int32_t Aye) override;
    bool envfill(int32_t Astyle, TColor Acolor, int32_t Awidth, int32_t Adistance) override;
    bool envline(int32_t Astyle, TColor Acolor, int32_t Awidth) override;
    bool envborder(int32_t Astyle, TColor Acolor, int32_t Awidth) override;

    TPenStyle penStyle() const { return m_penStyle; }
    int32_t penWidth() const { return m_penWidth; }
    TColor penColor() const { return m_penColor; }
    TBrushStyle fillStyle() const { return m_fillStyle; }
    TColor fillColor() const { return m_fillColor; }

private:
    // A canvas on the picture with the current pen and fill, for one operation.
    class TPaint;
    // Every row gets the segments of the line or border style (end pixels left out).
    bool envstroke(int32_t Astyle, TColor Acolor, bool Aborder);
    void solidPen(TColor Acolor);

    QImage* m_buffer;
    TPenStyle m_penStyle = TPenStyle::psSolid;
    TColor m_penColor = clBlack;
    int32_t m_penWidth = 1;
    TBrushStyle m_fillStyle = TBrushStyle::bsSolid;
    TColor m_fillColor = clWhite;
};

struct TStyleGeneratorOwnPicture {
    std::unique_ptr<QImage> m_own = std::make_unique<QImage>();
};

// The same over a picture of its own (made before the surface that draws on it).
class TStyleGeneratorBufferBitmapOwn : private TStyleGeneratorOwnPicture, public TStyleGeneratorBufferBitmap {
public:
    TStyleGeneratorBufferBitmapOwn() : TStyleGeneratorBufferBitmap(m_own.get()) {}
};

} // namespace vx
