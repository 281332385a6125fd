/*
 * Buffers the points of one polyline at a time in an outline object and passes that outline to the
 * drawing as a polyline, a hatch or both. An enter call picks the outline's kind and stores width,
 * colour and style, point calls append, and an end call writes and returns the drawing's handle.
 * Ending leaves the outline filled, so a later hatch or a second end uses the same points. Before
 * the first enter there is no outline, and point, end and hatch calls do nothing.
 */
#include "formats/dxf/UDXFFileOutlineHelper.h"

#include "formats/dxf/UDXFFile.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UStyleParams.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDXFFileOutlineHelper, TObject)

TDXFFileOutlineHelper::TDXFFileOutlineHelper(TDXFFile* Adxf) : m_dxf(Adxf) {}

TDXFFileOutlineHelper::~TDXFFileOutlineHelper() = default;

void TDXFFileOutlineHelper::enter(bool A3d, double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle) {
    const bool is3d = dynamic_cast<TDBOutline3d*>(m_outline.get()) != nullptr;
    // With no outline yet the cast gives null and is3d is false, so a first 2-D enter would match
    // A3d; the pointer test keeps clear() from being called through null.
    if (m_outline && is3d == A3d)
        m_outline->clear();
    else if (A3d)
        m_outline = std::make_unique<TDBOutline3d>(64);
    else
        m_outline = std::make_unique<TDBOutline2d>(64);
    m_polywidth = ApolyWidth;
    m_polycolor = ApolyColor;
    m_polystyle = ApolyStyle;
}

void TDXFFileOutlineHelper::polyLineEnter2d(double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle) {
    enter(false, ApolyWidth, ApolyColor, ApolyStyle);
}

void TDXFFileOutlineHelper::polyLineEnter3d(double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle) {
    enter(true, ApolyWidth, ApolyColor, ApolyStyle);
}

void TDXFFileOutlineHelper::polyLineEnter2d(const TStyleLineParams& Aline) {
    enter(false, Aline.m_width, Aline.getColor(), Aline.getDXFLineStyle());
}

void TDXFFileOutlineHelper::polyLineEnter3d(const TStyleLineParams& Aline) {
    enter(true, Aline.m_width, Aline.getColor(), Aline.getDXFLineStyle());
}

void TDXFFileOutlineHelper::polyLineEnter2d(const TStyleBorderParams& Aborder) {
    enter(false, Aborder.m_width, Aborder.getColor(), Aborder.getDXFLineStyle());
}

void TDXFFileOutlineHelper::polyLineEnter3d(const TStyleBorderParams& Aborder) {
    enter(true, Aborder.m_width, Aborder.getColor(), Aborder.getDXFLineStyle());
}

void TDXFFileOutlineHelper::polyLinePoint(double Ax, double Ay) {
    if (m_outline)
        m_outline->add(Ax, Ay, 0);
}

void TDXFFileOutlineHelper::polyLinePoint(double Ax, double Ay, double Az) {
    // Heights survive only in a 3-D outline; otherwise the point goes through the 2-D overload,
    // which also covers the case of no outline.
    if (auto* outline3d = dynamic_cast<TDBOutline3d*>(m_outline.get()))
        outline3d->add(Ax, Ay, Az, 0);
    else
        polyLinePoint(Ax, Ay);
}

int32_t TDXFFileOutlineHelper::polyLineEnd(bool Aclose) {
    if (!m_outline)
        return 0;
    // Points already ending within 1e-8 of the start get no second closing point.
    if (Aclose && !m_outline->isClosed(1e-8))
        m_outline->close();
    return m_dxf->polyLine(*m_outline, m_polywidth, m_polycolor, m_polystyle);
}

int32_t TDXFFileOutlineHelper::polyLineEnd(bool Aclose, int32_t Afillstyle, int32_t AfillColor,
                                           double AfillScale) {
    if (!m_outline)
        return 0;
    // Closing comes before the hatch because the drawing writes no hatch for an open outline.
    if (Aclose && !m_outline->isClosed(1e-8))
        m_outline->close();
    m_dxf->hatch(*m_outline, Afillstyle, AfillColor, AfillScale);
    return m_dxf->polyLine(*m_outline, m_polywidth, m_polycolor, m_polystyle);
}

void TDXFFileOutlineHelper::hatch(int32_t AfillStyle, int32_t AfillColor, double AfillScale) {
    if (m_outline)
        m_dxf->hatch(*m_outline, AfillStyle, AfillColor, AfillScale);
}

void TDXFFileOutlineHelper::hatch(const TStyleFillParams& Afill) {
    if (m_outline)
        m_dxf->hatch(*m_outline, Afill);
}

int32_t TDXFFileOutlineHelper::rectangle(double Ax1, double Ay1, double Ax2, double Ay2) {
    // Corners run round the ring: (10, 10) and (12, 13) give (10,10), (12,10), (12,13), (10,13).
    return rectangle(makeFloat2d(Ax1, Ay1), makeFloat2d(Ax2, Ay1), makeFloat2d(Ax2, Ay2),
                     makeFloat2d(Ax1, Ay2));
}

int32_t TDXFFileOutlineHelper::rectangle(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Ac,
                                         const TFloat2d& Ad) {
    polyLineEnter2d(0, -1, -1);
    for (const TFloat2d* p : {&Aa, &Ab, &Ac, &Ad})
        polyLinePoint(*p);
    return polyLineEnd(true);
}

int32_t TDXFFileOutlineHelper::rectangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac,
                                         const TFloat3d& Ad) {
    polyLineEnter3d(0, -1, -1);
    for (const TFloat3d* p : {&Aa, &Ab, &Ac, &Ad})
        polyLinePoint(*p);
    return polyLineEnd(true);
}

int32_t TDXFFileOutlineHelper::polyLine(const TDBOutlineAbstract& Apolyline,
                                        const TStyleBorderParams& Aborder, const TDXFExportGetZ& AgetZ) {
    polyLineEnter3d(Aborder);
    // Outline items count from 1, so the last index is count() itself.
    for (int32_t i = 1; i <= Apolyline.count(); ++i) {
        const TFloat2d& p = Apolyline.item2d(i);
        polyLinePoint(p, AgetZ(p));
    }
    // Nothing is closed here; a ring stays one only through its own repeated end point.
    return polyLineEnd(false);
}

} // namespace vx
