// The entities of a drawing: polylines, polyface meshes, circles, sectors, lines, texts
// and the markers built from them.

#include <array>
#include <cmath>

#include "formats/dxf/UDXFFile.h"
#include "formats/dxf/UDXFFileOutlineHelper.h"
#include "geometry/UDBOutline2dAbstract.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UStyleParams.h"
#include "platform/CodePage.h"
#include "resources/UApplication.h"

namespace vx {

namespace {
// Tolerance for deciding that an outline's last point coincides with its first, in which case
// polyLine leaves the last point out.
constexpr double CLOSED_EPS = 1e-8;
constexpr double RAD_TO_DEG = 180.0 / M_PI;

// Characters as the text box counts them: UTF-16 code units.
size_t utf8Length(std::string_view Atext) {
    // Counting bytes would make accented text look too wide: "é" is two bytes in UTF-8 but one
    // unit here, while a character beyond U+FFFF counts as two.
    return utf8ToUtf16(Atext).size();
}
} // namespace

// Returns the handle of the new polyline, or 0 when nothing was written. Both early returns come
// before newHandle, so a refused outline uses up no handle.
int32_t TDXFFile::polyLine(const TDBOutlineAbstract& Apolyline, double ApolyWidth, int32_t ApolyColor,
                           int32_t ApolyStyle) {
    if (Apolyline.count() < 2)
        return 0;
    const auto* outline3d = dynamic_cast<const TDBOutline3dAbstract*>(&Apolyline);
    // A 2D drawing writes each outline as a LWPOLYLINE. A 3D drawing does so just for 2D outlines
    // and gives 3D ones a POLYLINE with separate VERTEX entities, because a LWPOLYLINE vertex has
    // no z.
    const bool light = !m_mode3d || dynamic_cast<const TDBOutline2dAbstract*>(&Apolyline);
    if (!light && !outline3d)
        return 0;
    const int32_t h = newHandle();
    const bool closed = Apolyline.isClosed(CLOSED_EPS);
    // A closed outline repeats its first point at the end. The repeat is dropped and the closed
    // flag draws the last side instead, so a square held as 5 points is written with n = 4.
    const int32_t n = Apolyline.count() - (closed ? 1 : 0);
    const std::string handle = handleText(h);
    writeEntityHead(light ? "LWPOLYLINE" : "POLYLINE", handle, "F");
    writeLineType(ApolyStyle);
    writeLayer();
    writeColor(ApolyColor);
    if (light) {
        writeGroup(100, "AcDbPolyline");
        // The vertex count stands ahead of the vertices and must match the number of points the
        // loop below writes.
        writeGroupInt(90, n);
        // Bit 1 closes the polyline; bit 128 runs the line type pattern on through the vertices
        // instead of restarting it at each one.
        writeGroupInt(70, closed ? 129 : 128);
        // The pen width is turned into drawing units by way of the drawing scale: width 4 at scale
        // 500 gives 5 / 25 * 500 / 1000 = 0.1. The added 1 keeps width 0 from becoming a zero line
        // width.
        writeGroupFloat(43, (ApolyWidth + 1) / 25 * m_scale / 1000);
        for (int32_t i = 1; i <= n; ++i) {
            TFloat2d p = Apolyline.item2d(i);
            exportPoint2d(p); // clipped points are written too, the line stays whole
            writePoint2d(10, p);
        }
        return h;
    }
    writeGroup(100, "AcDb3dPolyline");
    writeGroupInt(66, 1);
    // The POLYLINE's own point is a dummy that the format asks for. It goes out through
    // writeGroupFloat rather than writePoint3d, so the origin does not widen the tracked extent.
    writeGroupFloat(10, 0);
    writeGroupFloat(20, 0);
    writeGroupFloat(30, 0);
    // Flag 8 marks a 3D polyline and 9 adds the closed bit. Each vertex below carries the matching
    // flag 32.
    writeGroup(70, closed ? "9" : "8");
    for (int32_t i = 1; i <= n; ++i) {
        TFloat3d p = outline3d->item3d(i);
        exportPoint3d(p);
        // Vertices and the closing SEQEND take handles of their own but name the polyline as
        // owner, which ties them to it.
        writeEntityHead("VERTEX", newHandleText(), handle);
        writeLayer();
        writeGroup(100, "AcDbVertex");
        writeGroup(100, "AcDb3dPolylineVertex");
        writePoint3d(10, p);
        writeGroup(70, "32");
    }
    writeEntityHead("SEQEND", newHandleText(), handle);
    writeLayer();
    return h;
}

int32_t TDXFFile::polyLine(const TDBOutlineAbstract& Apolyline, const TStyleLineParams& Aline) {
    return polyLine(Apolyline, Aline.m_width, Aline.getColor(), Aline.getDXFLineStyle());
}

int32_t TDXFFile::polyLine(const TDBOutlineAbstract& Apolyline, const TStyleBorderParams& Aborder) {
    return polyLine(Apolyline, Aborder.m_width, Aborder.getColor(), Aborder.getDXFLineStyle());
}

void TDXFFile::polygon(const TDBOutlineAbstract& Apolyline, const TStyleBorderParams& Aborder,
                       const TStyleFillParams& Afill, int32_t AdefinedColor, bool AuseDefaultColor) {
    // An undefined border still gets a plain outline, with -1 leaving out the line type group. A
    // defined border of style 0 means no outline at all, though the fill below is still drawn.
    if (!Aborder.m_defined)
        polyLine(Apolyline, 0, AuseDefaultColor ? 0 : AdefinedColor, -1);
    else if (Aborder.m_style != 0)
        polyLine(Apolyline, Aborder);
    // Without a defined fill the area is hatched with style 0, in white or in the caller's colour.
    if (Afill.m_defined)
        hatch(Apolyline, Afill);
    else
        hatch(Apolyline, 0, AuseDefaultColor ? 0xFFFFFF : AdefinedColor, 1.0);
}

// --- polyface meshes ----------------------------------------------------------------------

bool TDXFFile::meshEnter(const TBBox3d& Abounding, int32_t AverticesCount, int32_t AtrianglesCount) {
    // On false nothing has been written and the caller must skip the other mesh calls, since
    // m_groupHandle would not belong to this mesh. On true, call meshVertex for each vertex, then
    // meshTriangle for each face, then meshEnd.
    if (!checkBounding(Abounding))
        return false;
    // Kept until the next meshEnter as the owner of vertices, faces and end mark, so two meshes
    // cannot be written interleaved.
    m_groupHandle = newHandle();
    writeEntityHead("POLYLINE", handleText(m_groupHandle), "F");
    writeGroupInt(67, 0);
    writeGroup(410, "Model");
    writeLayer();
    writeGroup(100, "AcDbPolyFaceMesh");
    writeGroupInt(66, 1);
    writeGroupFloat(10, 0);
    writeGroupFloat(20, 0);
    writeGroupFloat(30, 0);
    writeGroupInt(70, 64);
    writeGroupFloat(40, 0);
    writeGroupFloat(41, 0);
    writeGroupFloat(210, 0);
    writeGroupFloat(220, 0);
    writeGroupFloat(230, 1);
    // The counts are written before the data and not checked later, so the caller has to deliver
    // just as many vertices and triangles.
    writeGroupInt(71, AverticesCount);
    writeGroupInt(72, AtrianglesCount);
    writeGroupInt(73, 0);
    writeGroupInt(74, 0);
    writeGroupInt(75, 0);
    return true;
}

void TDXFFile::meshVertex(const TFloat3d& Avertex) {
    TFloat3d p = Avertex;
    exportPoint3d(p); // every vertex is written, so face numbers stay valid
    writeEntityHead("VERTEX", newHandleText(), handleText(m_groupHandle));
    writeGroupInt(67, 0);
    writeGroup(410, "Model");
    writeLayer();
    writeGroup(100, "AcDbVertex");
    writeGroup(100, "AcDbPolyFaceMeshVertex");
    writePoint3d(10, p);
    writeGroupFloat(40, 0);
    writeGroupFloat(41, 0);
    writeGroupFloat(42, 0);
    // 192 is 128 + 64, a polyface vertex that carries coordinates. A face record has 128 alone,
    // which is how a reader tells the two kinds of VERTEX apart.
    writeGroupInt(70, 192);
    writeGroupFloat(50, 0);
    writeGroupInt(71, 0);
    writeGroupInt(72, 0);
    writeGroupInt(73, 0);
    writeGroupInt(74, 0);
}

// Indices go out unchanged and follow the DXF convention: they count from 1 in the order of the
// meshVertex calls. A 0 means no corner, and a negative number hides the edge that starts there.
void TDXFFile::meshTriangle(int32_t AindexA, int32_t AindexB, int32_t AindexC) {
    writeEntityHead("VERTEX", newHandleText(), handleText(m_groupHandle));
    writeGroupInt(67, 0);
    writeGroup(410, "Model");
    writeLayer();
    writeGroup(100, "AcDbFaceRecord");
    writeGroupFloat(10, 0);
    writeGroupFloat(20, 0);
    writeGroupFloat(30, 0);
    writeGroupFloat(40, 0);
    writeGroupFloat(41, 0);
    writeGroupFloat(42, 0);
    writeGroupInt(70, 128);
    writeGroupFloat(50, 0);
    writeGroupInt(71, AindexA);
    writeGroupInt(72, AindexB);
    writeGroupInt(73, AindexC);
    // A face record has four corner slots. Repeating the third corner makes a triangle of it: 1,
    // 2, 3 is written as 1, 2, 3, 3.
    writeGroupInt(74, AindexC);
}

void TDXFFile::meshEnd() {
    writeEntityHead("SEQEND", newHandleText(), handleText(m_groupHandle));
    writeGroupInt(67, 0);
    writeGroup(410, "Model");
    writeLayer();
}

// --- circles and sectors -------------------------------------------------------------------

int32_t TDXFFile::circle(const TFloat2d& Acenter, double Aradius, double ApolyWidth, int32_t ApolyColor) {
    TFloat2d p = makeFloat2d(Acenter.x - Aradius, Acenter.y);
    TFloat2d q = makeFloat2d(Acenter.x + Aradius, Acenter.y);
    TFloat2d middle;
    // The centre alone decides about clipping: a circle that reaches over the clip edge is written
    // whole, and one centred outside is dropped with result 0.
    if (!exportPoint2d((p.x + q.x) / 2, (p.y + q.y) / 2, middle))
        return 0;
    const int32_t h = newHandle();
    if (ApolyWidth != 0) {
        // A wide circle is a closed polyline of two half-circle arcs.
        writeEntityHead("LWPOLYLINE", handleText(h), "F");
        writeLayer();
        writeColor(ApolyColor);
        writeGroup(100, "AcDbPolyline");
        writeGroupInt(90, 2);
        writeGroupInt(70, 1);
        writeGroupFloat(43, ApolyWidth);
        exportPoint2d(p);
        exportPoint2d(q);
        writePoint2d(10, p);
        // A bulge is the tangent of a quarter of the arc's angle, so 1 = tan(45°) is a half
        // circle. The first arc runs from p to q, the second from q back to p through the closed
        // flag.
        writeGroupFloat(42, 1);
        writePoint2d(10, q);
        writeGroupFloat(42, 1);
        return h;
    }
    writeEntityHead("CIRCLE", handleText(h), "F");
    writeLayer();
    writeColor(ApolyColor);
    writeGroup(100, "AcDbCircle");
    writePoint2d(10, middle);
    writeGroupFloat(40, std::fabs(q.x - p.x) / 2);
    return h;
}

int32_t TDXFFile::sector(const TFloat2d& Afrom, const TFloat2d& Ato, const TFloat2d& Acenter, double Aradius,
                         double ApolyWidth, int32_t ApolyColor) {
    double alpha = std::atan2(Afrom.y - Acenter.y, Afrom.x - Acenter.x);
    double beta = std::atan2(Ato.y - Acenter.y, Ato.x - Acenter.x);
    // Picks the shorter way round when the directions lie on both sides of the ±180° jump. From
    // 170° to -170° the difference is 340°, so beta becomes 190° and the sector spans 20°.
    if (std::fabs(alpha - beta) > M_PI) {
        if (alpha < 0)
            alpha += 2 * M_PI;
        else
            beta += 2 * M_PI;
    }
    TDXFFileOutlineHelper& helper = *m_polyhelper;
    helper.polyLineEnter2d(ApolyWidth, ApolyColor, -1);
    helper.polyLinePoint(Acenter);
    // The arc takes its size from Aradius; Afrom and Ato only give directions and need not lie on
    // the circle.
    const double r = std::fabs(Aradius);
    // Eleven points cut the arc into ten equal chords, 9° each for a quarter circle. With the
    // centre added first, the outline has twelve points.
    for (int32_t k = 0; k <= 10; ++k) {
        const double theta = alpha + k / 10.0 * (beta - alpha);
        helper.polyLinePoint(Acenter.x + r * std::cos(theta), Acenter.y + r * std::sin(theta));
    }
    const int32_t h = helper.polyLineEnd(true);
    helper.hatch(0, -1, 1);
    return h;
}

// --- texts ----------------------------------------------------------------------------------

namespace {

// Maps to the values of group 72: 1 gives left (0), 2 gives right (2), anything else centred (1).
// trackTextBox has to read the same codes the same way.
int32_t horizontalJustification(int32_t AjustifyX) {
    switch (AjustifyX) {
    case 1:
        return 0;
    case 2:
        return 2;
    default:
        return 1;
    }
}

// Maps to group 73: 4 gives top (3), 5 bottom (1), 6 baseline (0), anything else middle (2).
int32_t verticalJustification(int32_t AjustifyY) {
    switch (AjustifyY) {
    case 4:
        return 3;
    case 5:
        return 1;
    case 6:
        return 0;
    default:
        return 2;
    }
}

} // namespace

void TDXFFile::text(double Ax1, double Ay1, const std::string& Atext, int32_t AjustifyX, int32_t AjustifyY,
                    double Atextrot, int32_t AtextColor) {
    TFloat2d p;
    if (!exportPoint2d(Ax1, Ay1, p))
        return;
    writeEntityHead("TEXT", newHandleText(), "F");
    writeLayer();
    writeColor(AtextColor);
    writeGroup(100, "AcDbText");
    writePoint2d(10, p);
    // Readers place a text by the second point once group 72 or 73 is not zero, so both points
    // carry the same position and it holds for each justification.
    writePoint2d(11, p);
    writeGroupFloat(40, m_txtsize);
    writeGroup(1, encodeText(Atext, true));
    if (Atextrot != 0)
        writeGroupFloat(50, Atextrot);
    writeGroup(7, m_txtstyle);
    writeGroupInt(72, horizontalJustification(AjustifyX));
    // The format expects the vertical justification behind a second AcDbText marker, so this
    // repeat must stay.
    writeGroup(100, "AcDbText");
    writeGroupInt(73, verticalJustification(AjustifyY));
    trackTextBox(p, utf8Length(Atext), AjustifyX, AjustifyY, Atextrot);
}

void TDXFFile::trackTextBox(const TFloat2d& Ap, size_t Alength, int32_t AjustifyX, int32_t AjustifyY,
                            double Atextrot) {
    // Estimates the box without font data, so the tracked extent covers the text and not just its
    // anchor. Ap has already been mapped. With size 2, four characters give w = 0.75 * 2 * 4 = 6,
    // or -3 to 3 when centred.
    const double s = m_txtsize;
    const double w = 0.75 * s * static_cast<double>(Alength);
    double x0 = -w / 2, x1 = w / 2;
    if (AjustifyX == 1) {
        x0 = 0;
        x1 = w;
    } else if (AjustifyX == 2) {
        x0 = -w;
        x1 = 0;
    }
    // The box is 4/3 of the text size high and shifts with the alignment. For size 3 it spans -2
    // to 2 for middle, -4 to 0 for top, 0 to 4 for bottom and -1 to 3 for baseline.
    double y0 = -2.0 / 3 * s, y1 = 2.0 / 3 * s;
    if (AjustifyY == 4) {
        y0 = -4.0 / 3 * s;
        y1 = 0;
    } else if (AjustifyY == 5) {
        y0 = 0;
        y1 = 4.0 / 3 * s;
    } else if (AjustifyY == 6) {
        y0 = -s / 3;
        y1 = s;
    }
    const double c = std::cos(Atextrot / RAD_TO_DEG);
    const double sn = std::sin(Atextrot / RAD_TO_DEG);
    const std::array<TFloat2d, 4> corners = {makeFloat2d(x0, y0), makeFloat2d(x1, y0), makeFloat2d(x1, y1),
                                             makeFloat2d(x0, y1)};
    // The corners are turned about the anchor and passed to tracking for its side effect alone;
    // the returned values are not needed.
    for (const TFloat2d& corner : corners) {
        trackX(Ap.x + c * corner.x - sn * corner.y);
        trackY(Ap.y + sn * corner.x + c * corner.y);
    }
}

void TDXFFile::text(const TFloat2d& Aaa, const TFloat2d& Abb, const std::string& Atext, int32_t AjustifyX,
                    int32_t AjustifyY, int32_t AtextColor) {
    const double len = std::hypot(Abb.x - Aaa.x, Abb.y - Aaa.y);
    // Coinciding points give no direction and would divide by zero below, so the text is set
    // horizontally at the first point.
    if (len <= 1e-8) {
        text(Aaa, Atext, AjustifyX, AjustifyY, 0, AtextColor);
        return;
    }
    const TFloat2d d = makeFloat2d((Abb.x - Aaa.x) / len, (Abb.y - Aaa.y) / len);
    // Distance along the line to the anchor: the start for left, the end for right, otherwise the
    // middle.
    const double a = AjustifyX == 1 ? 0 : AjustifyX == 2 ? len : len / 2;
    double b = 0;
    int32_t justifyY = AjustifyY;
    // A top-aligned text stands above the line, a bottom-aligned one below it.
    if (AjustifyY == 4) {
        justifyY = 5;
        b = 0.2 * m_txtsize;
    } else if (AjustifyY == 5) {
        justifyY = 4;
        b = -0.2 * m_txtsize;
    }
    // Goes a along the line and b to its left. From (0,0) to (10,0), centred, with AjustifyY 4 and
    // text size 1, the anchor is (5, 0.2) and the text stands on it. "Above" therefore depends on
    // the direction from Aaa to Abb.
    text(Aaa.x + a * d.x - b * d.y, Aaa.y + a * d.y + b * d.x, Atext, AjustifyX, justifyY,
         std::atan2(d.y, d.x) * RAD_TO_DEG, AtextColor);
}

double TDXFFile::getTextWidth(const std::string& Atext) const {
    return getTextWidth(static_cast<double>(utf8Length(Atext)));
}

// --- lines ------------------------------------------------------------------------------------

void TDXFFile::line(double Ax1, double Ay1, double Ax2, double Ay2, int32_t ApolyColor, int32_t ApolyStyle) {
    TFloat2d p1, p2;
    // The clip results are ignored, so a line with an end outside the clip rectangle is still
    // written in full.
    exportPoint2d(Ax1, Ay1, p1);
    exportPoint2d(Ax2, Ay2, p2);
    writeEntityHead("LINE", newHandleText(), "F");
    writeLayer();
    writeColor(ApolyColor);
    writeLineType(ApolyStyle);
    writeGroup(100, "AcDbLine");
    writePoint2d(10, p1);
    // The zero z goes out directly, which leaves the tracked z extent alone.
    writeGroupInt(30, 0);
    writePoint2d(11, p2);
    writeGroupInt(31, 0);
}

void TDXFFile::line(double Ax1, double Ay1, double Az1, double Ax2, double Ay2, double Az2,
                    int32_t ApolyColor, int32_t ApolyStyle) {
    // A 2D drawing drops both z values and uses the flat overload.
    if (!m_mode3d) {
        line(Ax1, Ay1, Ax2, Ay2, ApolyColor, ApolyStyle);
        return;
    }
    TFloat3d p1, p2;
    exportPoint3d(Ax1, Ay1, Az1, p1);
    exportPoint3d(Ax2, Ay2, Az2, p2);
    writeEntityHead("LINE", newHandleText(), "F");
    writeLayer();
    writeColor(ApolyColor);
    writeLineType(ApolyStyle);
    writeGroup(100, "AcDbLine");
    writePoint3d(10, p1);
    writePoint3d(11, p2);
}

void TDXFFile::line(double Ax1, double Ay1, double Ax2, double Ay2, const TStyleLineParams& Aline) {
    line(Ax1, Ay1, Ax2, Ay2, Aline.getColor(), Aline.getDXFLineStyle());
}

void TDXFFile::line(double Ax1, double Ay1, double Az1, double Ax2, double Ay2, double Az2,
                    const TStyleLineParams& Aline) {
    line(Ax1, Ay1, Az1, Ax2, Ay2, Az2, Aline.getColor(), Aline.getDXFLineStyle());
}

// --- markers ----------------------------------------------------------------------------------

void TDXFFile::slope(const TFloat2d& Aleft, const TFloat2d& Aright, int32_t Aunit) {
    const double len = std::hypot(Aright.x - Aleft.x, Aright.y - Aleft.y);
    if (len <= 0)
        return;
    const TFloat2d d = makeFloat2d((Aright.x - Aleft.x) / len, (Aright.y - Aleft.y) / len);
    // A vertical segment has no finite gradient; leaving here also guards the division below.
    if (std::fabs(d.x) < 1e-8)
        return;
    const double g = d.y / d.x;
    // Segments flatter than 0.5 % or steeper than 10 to 1 get no marker.
    if (std::fabs(g) < 0.005 || std::fabs(g) > 10)
        return;
    const double phi = std::atan2(d.y, d.x);
    const double c = std::cos(phi), sn = std::sin(phi);
    // Turns an offset given along and across the segment into drawing coordinates from Abase, so
    // the arrow can be laid out as if it were horizontal.
    auto rotated = [&](const TFloat2d& Abase, double Ax, double Ay) {
        return makeFloat2d(Abase.x + c * Ax - sn * Ay, Abase.y + sn * Ax + c * Ay);
    };
    const double s = m_txtsize;
    // The shaft's centre is the segment's midpoint raised by one text size; the value text goes
    // one more text size up.
    const TFloat2d m = makeFloat2d((Aleft.x + Aright.x) / 2, (Aleft.y + Aright.y) / 2 + s);
    const double size = getDrawingSizeMM(5, true);
    const TFloat2d p1 = rotated(m, -size, 0);
    const TFloat2d p2 = rotated(m, size, 0);
    line(p1, p2, -1, -1);
    // The arrow head points to the lower end of the segment.
    const double e = size / 2, f = e / 3;
    TDXFFileOutlineHelper& helper = *m_polyhelper;
    helper.polyLineEnter2d(0, -1, -1);
    // Values near zero were sorted out above, so this tests the sign: falling puts the tip at p2,
    // rising at p1. It relies on Aleft having the smaller x. For size 6 the head is e = 3 long and
    // reaches f = 1 to each side.
    if (g < 1e-8) {
        helper.polyLinePoint(p2);
        helper.polyLinePoint(rotated(p2, -e, -f));
        helper.polyLinePoint(rotated(p2, -e, f));
    } else {
        helper.polyLinePoint(p1);
        helper.polyLinePoint(rotated(p1, e, -f));
        helper.polyLinePoint(rotated(p1, e, f));
    }
    helper.polyLineEnd(true);
    helper.hatch(0, -1, 1);
    text(m.x, m.y + s, getValueText(g, Aunit), 3, 6, phi * RAD_TO_DEG, -1);
}

void TDXFFile::triangle(double Ax, double Ay, double AsizeX, double AsizeY, const std::string& Atext) {
    // The tip stands on the given point and the base lies b above it. AsizeX is half the base
    // width, as the corners are at Ax + a and Ax - a.
    const double a = getDrawingSizeMM(AsizeX, true);
    const double b = getDrawingSizeMM(AsizeY, true);
    TDXFFileOutlineHelper& helper = *m_polyhelper;
    helper.polyLineEnter2d(0, -1, -1);
    helper.polyLinePoint(Ax, Ay);
    helper.polyLinePoint(Ax + a, Ay + b);
    helper.polyLinePoint(Ax - a, Ay + b);
    helper.polyLineEnd(true);
    helper.hatch(0, -1, 1);
    // The label is centred with its baseline at 2 * b, one triangle height above the base.
    if (!Atext.empty())
        text(Ax, Ay + 2 * b, Atext, 3, 6, 0, -1);
}

} // namespace vx
