#pragma once

#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"

namespace vx {

// A plane transformation x' = M·x + t fitted from one to three pairs of identical points
// (source q, target z): a shift, a similarity or a general affine map. It is invalid until
// a fit succeeds; an invalid one passes points through unchanged and reports false.
class TTransform2d : public TObject {
    VX_CLASS(TTransform2d)
public:
    bool m_valid = false;
    // x' = a·x + c·y + tx, y' = b·x + d·y + ty
    double m_a = 1, m_b = 0, m_c = 0, m_d = 1;
    TFloat2d m_translation{};

    bool getValid() const { return m_valid; }

    // Identity.
    bool setTransform();
    // Shift by AzA − AqA.
    bool setTransform(const TFloat2d& AqA, const TFloat2d& AzA);
    // Rotation, uniform scale and shift mapping AqA to AzA and AqB to AzB; false when the
    // two source points coincide.
    bool setTransform(const TFloat2d& AqA, const TFloat2d& AqB, const TFloat2d& AzA, const TFloat2d& AzB);
    // General affine map through three pairs; false when the source points are collinear.
    bool setTransform(const TFloat2d& AqA, const TFloat2d& AqB, const TFloat2d& AqC, const TFloat2d& AzA,
                      const TFloat2d& AzB, const TFloat2d& AzC);

    bool transform(double Ax, double Ay, TFloat2d& vertex) const {
        if (!m_valid) {
            vertex.x = Ax;
            vertex.y = Ay;
            return false;
        }
        vertex.x = m_a * Ax + m_c * Ay + m_translation.x;
        vertex.y = m_b * Ax + m_d * Ay + m_translation.y;
        return true;
    }
    bool transform(const TFloat2d& Avertex, TFloat2d& vertex) const {
        return transform(Avertex.x, Avertex.y, vertex);
    }

    // The transformation that undoes this one, with the same validity. A valid map whose
    // matrix is singular (all target points on one line) has no inverse: the result is
    // then invalid.
    std::unique_ptr<TTransform2d> getInverseTransform2d() const;
};

} // namespace vx
