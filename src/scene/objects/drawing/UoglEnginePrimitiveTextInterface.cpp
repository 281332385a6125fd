/*
 * Measures a text and builds the matrix that places it in the world. setText comes first where a
 * text is centred or aligned, because those matrix methods scale the stored width and height. The
 * segment methods work out a baseline direction, a direction across it and an origin, and write
 * them to m_matrix. The auto-orientated ones first decide from the current engine's view whether
 * to exchange the segment's ends, then call the plain ones.
 */
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/UUtils.h"
#include "scene/objects/UoglEngineInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglEnginePrimitiveTextInterface, ToglEnginePrimitiveInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglEnginePrimitiveTextInterface3D, ToglEnginePrimitiveTextInterface)

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

// The current engine's frustum; without an engine a frustum nobody has set.
const ToglEngineFrustum& currentFrustum() {
    // Static so that a reference can be returned in both cases; the engine's own frustum is valid
    // only as long as the engine.
    static const ToglEngineFrustum unset;
    const ToglEngineInterface* engine = getOglEngine();
    return engine ? engine->m_frustum : unset;
}

bool isOrtho(const ToglEngineFrustum& Afrustum) {
    return Afrustum.getMode() != ToglEngineFrustumData::MODE_PERSPECTIVE;
}

// Where along the segment the text starts, as a fraction of its length from the middle.
double alongFraction(int32_t AmodeX, double AtextLength, double AsegmentLength) {
    switch (AmodeX) {
    case TEXT_X_START:
        return -0.5;
    case TEXT_X_END:
        return 0.5 - AtextLength / AsegmentLength;
    case TEXT_X_CENTER:
        return -(AtextLength / AsegmentLength) * 0.5;
    default:
        return 0;
    }
}

// How far the baseline lies off the segment, in world units.
double acrossOffset(int32_t AmodeY, double AtextHeight, double Aunit, double Ashift) {
    switch (AmodeY) {
    case TEXT_Y_ABOVE:
        return AtextHeight * 0.25;
    case TEXT_Y_BELOW:
        return -AtextHeight * 1.25;
    case TEXT_Y_CENTER:
        return -AtextHeight * 0.5;
    case TEXT_Y_SHIFT:
        return Aunit * Ashift;
    default:
        return 0;
    }
}

// Serves the modes along and across the segment alike: codes 0 and 1 change places, and others,
// such as a centred mode, stay as they are.
int32_t swapStartEnd(int32_t Amode) {
    return Amode == 0 ? 1 : Amode == 1 ? 0 : Amode;
}

// Brought into [0, 2 pi).
double positiveAngle(double Aangle) {
    // One turn is enough, because a difference of two atan2 results is never below -2 pi.
    return Aangle < 0 ? Aangle + TWO_PI : Aangle;
}

// Whether a baseline along Ad reads backwards in the current view.
bool readsBackwards(const TFloat2d& Ad, const ToglEngineFrustum& Afrustum) {
    const double angle = std::atan2(Ad.y, Ad.x);
    if (isOrtho(Afrustum))
        return positiveAngle(angle - std::numbers::pi / 2) > std::numbers::pi;
    const TFloat3d& v = Afrustum.getDZAN();
    return positiveAngle(angle - std::atan2(v.y, v.x)) > std::numbers::pi;
}

// Elements 0 and 1 hold the baseline axis, 4 and 5 the same axis turned a quarter to the left, and
// 12 to 14 the origin. A direction of (0, 1) and a scale of 2 give the axes (0, 2) and (-2, 0).
// The direction should have length 1, since any other length would scale the text as well.
void flatMatrix(double Adx, double Ady, double As, double Am10, const TFloat3d& Aorigin, TMatrix& matrix) {
    TMatrixHelper::zero(matrix);
    matrix[0] = static_cast<float>(Adx * As);
    matrix[1] = static_cast<float>(Ady * As);
    matrix[4] = static_cast<float>(-Ady * As);
    matrix[5] = static_cast<float>(Adx * As);
    matrix[10] = static_cast<float>(Am10);
    matrix[12] = static_cast<float>(Aorigin.x);
    matrix[13] = static_cast<float>(Aorigin.y);
    matrix[14] = static_cast<float>(Aorigin.z);
    matrix[15] = 1;
}

} // namespace

void ToglEnginePrimitiveTextInterface::setText(const std::string& Atext) {
    m_text = Atext;
    // Counts the '#' separators, so a text of one line gives 0 and "A#BC" gives 1.
    m_lines = static_cast<int32_t>(std::count(Atext.begin(), Atext.end(), '#'));
    m_height = getTextHeight(Atext);
    m_width = 0;
    // Each line between separators is measured by itself and the widest one counts: "A#BC" takes
    // the larger width of "A" and "BC". A text without '#', even an empty one, is measured once as
    // a whole.
    for (size_t start = 0;;) {
        const size_t end = Atext.find('#', start);
        m_width = std::max(m_width,
                           getTextWidth(Atext.substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void ToglEnginePrimitiveTextInterface::setBackgroundColor(const ToglColor& AbackgroundColor, double Adepth) {
    m_backgroundColor = AbackgroundColor;
    m_depth = Adepth;
}

void ToglEnginePrimitiveTextInterface::setBackgroundColor(int32_t AbackgroundColor, double Adepth) {
    ToglColor color;
    color.initi(AbackgroundColor, false);
    setBackgroundColor(color, Adepth);
}

void ToglEnginePrimitiveTextInterface::setRectColor(int32_t ArectColor) {
    ToglColor color;
    color.initi(ArectColor, false);
    setRectColor(color);
}

void ToglEnginePrimitiveTextInterface3D::setTextPosition(double Ax, double Ay, double Asize) {
    // The position is where the baseline starts. No width is used, so the text need not be set
    // before this call.
    flatMatrix(1, 0, Asize, 1, {Ax, Ay, 0}, m_matrix);
}

void ToglEnginePrimitiveTextInterface3D::setTextMatrix(const TFloat3d& Aposition, const TFloat2d& Aq) {
    ToglEngineInterface* engine = getOglEngine();
    // Without an engine there is no camera to size the text by: one glyph unit a metre.
    const double s = engine ? engine->getTextSize(Aposition) : 1;
    // Aq is the baseline direction in the plane and should have length 1, because its length
    // multiplies the size.
    flatMatrix(Aq.x, Aq.y, s, 1, Aposition, m_matrix);
}

void ToglEnginePrimitiveTextInterface3D::setTextMatrix(const TFloat3d& Aposition, double AdeltaZ,
                                                       double Asize) {
    const ToglEngineFrustum& frustum = currentFrustum();
    // The stored width is in glyph units, and Asize turns it into world units: a width of 10 at
    // size 0.5 moves the start back by 2.5.
    const double halfWidth = m_width * Asize / 2;
    if (isOrtho(frustum)) {
        // Without perspective the text lies flat and runs along x, centred on the position.
        flatMatrix(1, 0, Asize, -1, {Aposition.x - halfWidth, Aposition.y, Aposition.z + AdeltaZ}, m_matrix);
        return;
    }
    const TFloat3d& v = frustum.getDZAN();
    TFloat3d r, u;
    // Builds axes that face the viewer: r runs to the right across the view and u upwards. Looking
    // along (0, 1, 0) they are (1, 0, 0) and (0, 0, 1). Only r is normalised, since u follows from
    // two perpendicular vectors and has length 1 when v has.
    getCrossProduct3d(v, UP_VECTOR_3D, r);
    normalize3d(r);
    getCrossProduct3d(r, v, u);
    const TFloat3d origin{Aposition.x - halfWidth * r.x, Aposition.y - halfWidth * r.y,
                          Aposition.z - halfWidth * r.z + AdeltaZ};
    TFloat3d back;
    // The third axis points back towards the viewer, which completes a right-handed set with r and
    // u.
    scale3d(v, -1, back);
    TMatrixHelper::orthoPQU(origin, r, u, back, Asize, Asize, Asize, 0, m_matrix);
}

void ToglEnginePrimitiveTextInterface3D::setTextMatrix(const TFloat3d& Aposition, double Adeltaz,
                                                       double Asize, double AalphaXY) {
    // The angle is in radians and the text stays flat whatever the camera does. The start moves
    // back along the turned baseline, so at a quarter turn the centring acts on y instead of x.
    const double dx = std::cos(AalphaXY), dy = std::sin(AalphaXY);
    const double halfWidth = m_width * Asize / 2;
    flatMatrix(dx, dy, Asize, -1,
               {Aposition.x - halfWidth * dx, Aposition.y - halfWidth * dy, Aposition.z + Adeltaz}, m_matrix);
}

bool ToglEnginePrimitiveTextInterface3D::setTextMatrix(const TFloat3d& Aa, const TFloat3d& Ab, double Asize,
                                                       int32_t AmodeX, int32_t AmodeY, double Ashift) {
    TFloat3d d;
    subtract3d(Aa, Ab, d);
    const double length = getLength3d(d);
    // Ends that coincide give no direction and would lead to a division by zero. The matrix keeps
    // its previous content, so a caller has to check the result before drawing.
    if (length <= EPS)
        return false;
    scale3d(d, 1 / length, d);
    const double fx = alongFraction(AmodeX, m_width * Asize, length);
    const double fy = acrossOffset(AmodeY, m_height * Asize, Asize, Ashift);

    const ToglEngineFrustum& frustum = currentFrustum();
    TFloat3d q;
    // In perspective the text plane is turned about the baseline towards the viewer. Otherwise q
    // is horizontal, taken from the up vector; for a steep baseline that product would be close to
    // zero, so the y axis is used.
    if (!isOrtho(frustum))
        getCrossProduct3d(d, frustum.getDZAN(), q);
    else if (isSteep3d(d))
        getCrossProduct3d({0, 1, 0}, d, q);
    else
        getCrossProduct3d(UP_VECTOR_3D, d, q);

    TFloat3d origin;
    // The origin starts at the middle of the segment because fx is a fraction counted from there,
    // while fy is already a distance.
    combine3d(Aa, Ab, 0.5, 0.5, origin);
    combine3d(origin, q, d, 1, fy, fx * length, origin);
    TMatrixHelper::orthoPQ(origin, d, q, Asize, Asize, -1, 0, m_matrix);
    return true;
}

bool ToglEnginePrimitiveTextInterface3D::setTextMatrix(const TFloat2d& Aa, const TFloat2d& Ab, double AsizeX,
                                                       double AsizeY, int32_t AmodeX, int32_t AmodeY,
                                                       double Ashift) {
    const double px = Ab.x - Aa.x, py = Ab.y - Aa.y;
    const double length = std::hypot(px, py);
    if (length <= EPS)
        return false;
    const TFloat2d d{px / length, py / length};
    // A quarter turn to the left of the baseline, so (1, 0) gives (0, 1) and positive offsets lie
    // on that side.
    const TFloat2d q{-d.y, d.x};
    // Lengths along the baseline use the x size and offsets across it the y size, so the two may
    // differ.
    const double fx = alongFraction(AmodeX, m_width * AsizeX, length);
    const double fy = acrossOffset(AmodeY, m_height * AsizeY, AsizeY, Ashift);
    const TFloat3d origin{0.5 * Aa.x + 0.5 * Ab.x + fy * q.x + fx * length * d.x,
                          0.5 * Aa.y + 0.5 * Ab.y + fy * q.y + fx * length * d.y, 0};
    TMatrixHelper::orthoPQU(origin, {d.x, d.y, 0}, {q.x, q.y, 0}, {0, 0, -1}, AsizeX, AsizeY, 1, 0, m_matrix);
    return true;
}

bool ToglEnginePrimitiveTextInterface3D::setTextMatrixAutoOrientated(const TFloat3d& Aa, const TFloat3d& Ab,
                                                                     double Asize, int32_t AmodeX,
                                                                     int32_t AmodeY, double Ashift) {
    TFloat3d d;
    subtract3d(Ab, Aa, d);
    normalize3d(d);
    const ToglEngineFrustum& frustum = currentFrustum();
    // In perspective a segment rising more than 15 times its horizontal run has hardly any heading
    // in plan, so the sign of z decides. For (0.01, 0, 1) the test is 1 > 0.15.
    const bool exchange = (!isOrtho(frustum) && std::fabs(d.z) > 15 * std::hypot(d.x, d.y))
                              ? d.z < 0
                              : readsBackwards({d.x, d.y}, frustum);
    if (!exchange)
        return setTextMatrix(Aa, Ab, Asize, AmodeX, AmodeY, Ashift);
    // Reversing the baseline also turns the across direction round, so the modes are exchanged
    // with the ends. A shift of 0.25 becomes -1, which is 1 on the original side; a glyph 0.75
    // high then reaches back to 0.25 and fills the same band.
    return setTextMatrix(Ab, Aa, Asize, swapStartEnd(AmodeX), swapStartEnd(AmodeY), -0.75 - Ashift);
}

bool ToglEnginePrimitiveTextInterface3D::setTextMatrixAutoOrientated(const TFloat2d& Aa, const TFloat2d& Ab,
                                                                     double AsizeX, double AsizeY,
                                                                     int32_t AmodeX, int32_t AmodeY,
                                                                     double Ashift) {
    if (!readsBackwards({Ab.x - Aa.x, Ab.y - Aa.y}, currentFrustum()))
        return setTextMatrix(Aa, Ab, AsizeX, AsizeY, AmodeX, AmodeY, Ashift);
    return setTextMatrix(Ab, Aa, AsizeX, AsizeY, swapStartEnd(AmodeX), swapStartEnd(AmodeY), -Ashift);
}

bool ToglEnginePrimitiveTextInterface3D::setTextMatrix(bool AautoOrientated, const TFloat3d& Aa,
                                                       const TFloat3d& Ab, double Asize, int32_t AmodeX,
                                                       int32_t AmodeY, double Ashift) {
    // Either way the result is false when the ends coincide, since both paths finish in the plain
    // segment method.
    return AautoOrientated ? setTextMatrixAutoOrientated(Aa, Ab, Asize, AmodeX, AmodeY, Ashift)
                           : setTextMatrix(Aa, Ab, Asize, AmodeX, AmodeY, Ashift);
}

} // namespace vx
