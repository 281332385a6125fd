/*
 * Keeps a camera's viewing volume and answers from it whether a sphere can be seen, how many
 * pixels a length covers and which texture level suits an object. The viewport size and depth
 * range are stored first, because set3d and setOrtho derive the pixel scale from them and then
 * switch the mode. The queries branch on that mode: a cone around the view axis in perspective, a
 * plan rectangle otherwise. Texture levels build on calcPixelSize, so both follow the same scale.
 */
#include "scene/objects/types/UoglEngineFrustum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "scene/objects/UoglMaterial.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

VX_REGISTER_CLASS(ToglEngineFrustum, TObject)

namespace {

// Nearest integer, halves to even, held within the 32-bit range.
int32_t roundPixels(double Avalue) {
    constexpr double maxPixels = std::numeric_limits<int32_t>::max();
    // The negated comparison also catches NaN, which fails every ordering test and so yields the
    // maximum. Clamping has to come before the cast, since converting an out-of-range double to an
    // integer is undefined.
    if (!(Avalue < maxPixels))
        return std::numeric_limits<int32_t>::max();
    if (!(Avalue > -maxPixels))
        return -std::numeric_limits<int32_t>::max();
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int32_t>(std::nearbyint(Avalue));
}

} // namespace

// The plan rectangle keeps its old values; m_mode tells the queries which set of fields applies.
// The caller supplies tangent and cosine of the same half-angle.
void ToglEngineFrustumData::set3D(const TFloat3d& Aap, const TFloat3d& Azp, double Atalpha, double Acalpha) {
    m_mode = MODE_PERSPECTIVE;
    m_ap = Aap;
    m_zp = Azp;
    TFloat3d direction;
    subtract3d(Azp, Aap, direction);
    // A direction too short to normalise stays as it is.
    normalize3d(direction);
    m_dazn = direction;
    m_talpha = Atalpha;
    m_calpha = Acalpha;
}

void ToglEngineFrustumData::set2D(const TFloat2d& Amin, const TFloat2d& Amax) {
    m_mode = MODE_ORTHO;
    m_min = Amin;
    m_max = Amax;
}

ToglEngineFrustum::ToglEngineFrustum() = default;

void ToglEngineFrustum::setAspect(int32_t Awidth, int32_t Aheight) {
    m_width = Awidth;
    m_height = Aheight;
    // The cast forces floating division; in integers 100 by 200 would give 0 instead of 0.5.
    m_aspect = static_cast<double>(Awidth) / Aheight;
}

void ToglEngineFrustum::setZ(double Aznear, double Azfar) {
    m_znear = Aznear;
    m_zfar = Azfar;
}

void ToglEngineFrustum::set3d(double Afov, const TFloat3d& Aap, const TFloat3d& Azp) {
    // Both values are divisors below. Returning before the first assignment keeps scale, mode and
    // cone consistent with each other.
    if (m_znear == 0 || m_height == 0)
        return;
    const double a = std::tan(Afov / 2 * std::numbers::pi / 180);
    const double n = m_znear;
    const double r = static_cast<double>(m_width) / m_height;
    // The cone passes through the corners of the near rectangle, so it encloses the whole picture.
    // With 90 degrees, 200 x 100 pixels and near 1, a is 1 and r is 2; the corner lies sqrt(5) off
    // the axis, giving a half-angle of about 65.9 degrees.
    const double halfAngle = std::atan(std::sqrt((n * a) * (n * a) * (r * r + 1)) / n);
    m_levelm = m_width / (2 * a);
    m_frustum.set3D(Aap, Azp, std::tan(halfAngle), std::cos(halfAngle));
}

void ToglEngineFrustum::setOrtho(const TFloat2d& Amin, const TFloat2d& Amax) {
    const double dx = Amax.x - Amin.x;
    const double dy = Amax.y - Amin.y;
    // An empty or reversed rectangle fails the EPS test and gets the scale 1, which avoids
    // dividing by zero.
    m_levelm = (dx > EPS && dy > EPS) ? 2 * std::max(m_width / dx, m_height / dy) : 1;
    m_frustum.set2D(Amin, Amax);
}

double ToglEngineFrustum::getScaleX() const {
    return (m_frustum.m_max.x - m_frustum.m_min.x) / m_width;
}

double ToglEngineFrustum::getScaleY() const {
    return (m_frustum.m_max.y - m_frustum.m_min.y) / m_height;
}

int32_t ToglEngineFrustum::calcPixelSize(const TFloat3d& Acenter, double Alength) const {
    // Without perspective the distance has no influence, so the centre is ignored.
    if (m_frustum.m_mode != ToglEngineFrustumData::MODE_PERSPECTIVE)
        return roundPixels(m_levelm * Alength);
    TFloat3d v;
    subtract3d(Acenter, m_frustum.m_ap, v);
    // This is the depth along the view axis, not the straight distance to the eye; the absolute
    // value treats points behind the eye like those in front.
    const double e = std::fabs(getDotProduct3d(v, m_frustum.m_dazn));
    return e > EPS ? roundPixels(m_levelm * Alength / e) : std::numeric_limits<int32_t>::max();
}

int32_t ToglEngineFrustum::calcPixelSize(const TBoundingSphere& Asphere, double Alength) const {
    return calcPixelSize(Asphere.center, Alength);
}

bool ToglEngineFrustum::isVisible(const TBoundingSphere& Aboundsphere) const {
    const TFloat3d& c = Aboundsphere.center;
    const double r = Aboundsphere.radius;
    const ToglEngineFrustumData& f = m_frustum;
    // Compares the square around the sphere with the rectangle and ignores height. Touching counts
    // as visible: centre x 101 with radius 1 still meets an edge at 100.
    if (f.m_mode != ToglEngineFrustumData::MODE_PERSPECTIVE)
        return !(f.m_min.x > c.x + r || c.x - r > f.m_max.x || f.m_min.y > c.y + r || f.m_max.y < c.y - r);
    TFloat3d v;
    subtract3d(c, f.m_ap, v);
    const double b = getDotProduct3d(f.m_dazn, v);
    if (!(m_znear - r < b && b < m_zfar + r))
        return false;
    // Pythagoras gives the squared distance from the axis. For a centre on the axis, rounding can
    // make it slightly negative, so that case is answered before the square root is taken.
    const double a2 = getDotProduct3d(v, v) - b * b;
    if (a2 <= 0)
        return true;
    // The signed distance from the centre to the cone's surface against the radius.
    return r > (std::sqrt(a2) - b * f.m_talpha) * f.m_calpha;
}

int32_t ToglEngineFrustum::calcTextureLevel(const ToglMaterial* Amaterial,
                                            const TBoundingSphere& Abound) const {
    const ToglTexture* texture = Amaterial ? Amaterial->texture() : nullptr;
    if (!texture || texture->levelmax() < 1)
        return 0;
    return texture->getLevel(calcPixelSize(Abound, Abound.radius));
}

int32_t ToglEngineFrustum::calcTextureLevel(const ToglMaterial* Amaterial, const TBoundingSphere& Abound,
                                            const TMatrix& Amatrix) const {
    const ToglTexture* texture = Amaterial ? Amaterial->texture() : nullptr;
    if (!texture || texture->levelmax() < 1)
        return 0;
    const double R = Abound.radius;
    // Applies the matrix without its translation to the vector (R, R, R) and takes the largest
    // component as the length. A pure scale by 10 turns radius 1 into 10.
    const double length = std::max({std::fabs(Amatrix[0] * R + Amatrix[4] * R + Amatrix[8] * R),
                                    std::fabs(Amatrix[1] * R + Amatrix[5] * R + Amatrix[9] * R),
                                    std::fabs(Amatrix[2] * R + Amatrix[6] * R + Amatrix[10] * R)});
    TFloat3d center;
    // The centre needs the full matrix, translation included, because its depth decides the pixel
    // size.
    TMatrixHelper::multiply(Amatrix, Abound.center, center);
    return texture->getLevel(calcPixelSize(center, length));
}

void ToglEngineFrustum::getLookAtMatrix(const TFloat3d& Aposition, double Asize, TMatrix& matrix) const {
    // (u, v) is the plan direction of the object's own x axis; this default leaves the object
    // unturned in orthographic views.
    double u = 1, v = 0;
    if (m_frustum.m_mode == ToglEngineFrustumData::MODE_PERSPECTIVE) {
        double dx = m_frustum.m_dazn.x, dy = m_frustum.m_dazn.y;
        const double len = std::hypot(dx, dy);
        // When looking straight up or down there is no plan direction to normalise. The components
        // stay near zero, so the x and y axes of the matrix shrink to almost nothing and only the
        // z scale remains.
        if (len > EPS) {
            dx /= len;
            dy /= len;
        }
        // A quarter turn of the view direction puts the object's x axis across the line of sight.
        u = -dy;
        v = dx;
    }
    TMatrixHelper::zero(matrix);
    matrix[0] = static_cast<float>(u * Asize);
    matrix[1] = static_cast<float>(v * Asize);
    matrix[4] = static_cast<float>(-v * Asize);
    matrix[5] = static_cast<float>(u * Asize);
    matrix[10] = static_cast<float>(Asize);
    matrix[12] = static_cast<float>(Aposition.x);
    matrix[13] = static_cast<float>(Aposition.y);
    matrix[14] = static_cast<float>(Aposition.z);
    matrix[15] = 1;
}

} // namespace vx
