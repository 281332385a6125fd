/*
 * Fits a plane affine map to point pairs and computes its inverse. The two-point fit adds a
 * constructed third pair and hands over to the three-point fit, while the one-point fit starts
 * from the identity. A successful fit replaces the previous coefficients, and m_valid tells
 * transform whether to apply them.
 */
#include "geodesy/transform/UTransform2d.h"

#include <cmath>

namespace vx {

VX_REGISTER_CLASS(TTransform2d, TObject)

namespace {
// Determinants at or below this are taken as a degenerate point configuration.
constexpr double DEGENERATE = 1e-8;

// The point turned a quarter turn counter-clockwise about Acentre from Aother.
TFloat2d quarterTurn(const TFloat2d& Acentre, const TFloat2d& Aother) {
    return makeFloat2d(Acentre.x - (Aother.y - Acentre.y), Acentre.y + (Aother.x - Acentre.x));
}
} // namespace

bool TTransform2d::setTransform() {
    m_a = m_d = 1;
    m_b = m_c = 0;
    m_translation = makeFloat2d(0, 0);
    m_valid = true;
    return true;
}

bool TTransform2d::setTransform(const TFloat2d& AqA, const TFloat2d& AzA) {
    // Clears the matrix of an earlier fit, which would otherwise still turn or scale the points.
    setTransform();
    m_translation = makeFloat2d(AzA.x - AqA.x, AzA.y - AqA.y);
    return true;
}

bool TTransform2d::setTransform(const TFloat2d& AqA, const TFloat2d& AqB, const TFloat2d& AzA,
                                const TFloat2d& AzB) {
    // A third pair standing at right angles to the first two makes the affine fit a
    // similarity.
    return setTransform(AqA, AqB, quarterTurn(AqA, AqB), AzA, AzB, quarterTurn(AzA, AzB));
}

bool TTransform2d::setTransform(const TFloat2d& AqA, const TFloat2d& AqB, const TFloat2d& AqC,
                                const TFloat2d& AzA, const TFloat2d& AzB, const TFloat2d& AzC) {
    const double ux = AqB.x - AqA.x, uy = AqB.y - AqA.y;
    const double vx = AqC.x - AqA.x, vy = AqC.y - AqA.y;
    const double Ux = AzB.x - AzA.x, Uy = AzB.y - AzA.y;
    const double Vx = AzC.x - AzA.x, Vy = AzC.y - AzA.y;
    const double det = vx * uy - ux * vy;
    // det is twice the signed area of the source triangle. In a two-point fit its size is the
    // squared distance, so points 1e-4 apart or closer are rejected. The old coefficients stay but
    // are not applied.
    if (std::fabs(det) <= DEGENERATE) {
        m_valid = false;
        return false;
    }
    // Cramer's rule for M·u = U and M·v = V.
    m_a = (Vx * uy - Ux * vy) / det;
    m_b = (Vy * uy - Uy * vy) / det;
    m_c = (Ux * vx - Vx * ux) / det;
    m_d = (Uy * vx - Vy * ux) / det;
    m_translation = makeFloat2d(AzA.x - (m_a * AqA.x + m_c * AqA.y), AzA.y - (m_b * AqA.x + m_d * AqA.y));
    m_valid = true;
    return true;
}

std::unique_ptr<TTransform2d> TTransform2d::getInverseTransform2d() const {
    auto inverse = std::make_unique<TTransform2d>();
    const double det = m_a * m_d - m_b * m_c;
    if (!m_valid || det == 0) {
        inverse->m_translation = makeFloat2d(-m_translation.x, -m_translation.y);
        return inverse;
    }
    inverse->m_a = m_d / det;
    inverse->m_b = -m_b / det;
    inverse->m_c = -m_c / det;
    inverse->m_d = m_a / det;
    const TFloat2d& t = m_translation;
    // Solves M·x + t = 0: scale 2 with shift 3 gives scale 0.5 with shift -1.5.
    inverse->m_translation =
        makeFloat2d(-(inverse->m_a * t.x + inverse->m_c * t.y), -(inverse->m_b * t.x + inverse->m_d * t.y));
    inverse->m_valid = true;
    return inverse;
}

} // namespace vx
