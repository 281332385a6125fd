/*
 * Spins a placement matrix by keeping an untouched origin beside the matrix handed out. setMatrix
 * or loadFromStream supplies the origin; each update moves the angle and rebuilds the current
 * matrix from origin and angle, so rounding errors do not build up in the matrix. Until the first
 * update the current matrix equals the origin, whatever the angle is.
 */
#include "scene/graph/UoglAnimator.h"

#include <cmath>
#include <numbers>

#include "core/UDataStream.h"
#include "core/URandom.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglAnimatorInterface, TObject)
VX_REGISTER_CLASS(ToglAnimatorRotateYZ, ToglAnimatorInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglInstanzAnimatedInterface, TObject)

namespace {

constexpr double FULL_TURN = 2 * std::numbers::pi;

} // namespace

std::unique_ptr<ToglAnimatorInterface> ToglAnimatorInterface::createAnimator(const std::string& Aclassname) {
    if (Aclassname == ToglAnimatorRotateYZ::classInfo()->name)
        return std::make_unique<ToglAnimatorRotateYZ>();
    return nullptr;
}

void ToglAnimatorInterface::loadFromStream(TDataStreamInterface&) {}

void ToglAnimatorInterface::writeToStream(TDataStreamInterface&) const {}

void ToglAnimatorInterface::load(const TXMLTag&) {}

// --- rotation ----------------------------------------------------------------------------

ToglAnimatorRotateYZ::ToglAnimatorRotateYZ() : m_angle(randomUniform() * FULL_TURN) {}

std::unique_ptr<ToglAnimatorInterface> ToglAnimatorRotateYZ::clone() const {
    // The constructor draws a random start angle, which the copied one replaces so that the clone
    // turns in step with its source.
    auto copy = std::make_unique<ToglAnimatorRotateYZ>();
    copy->m_angle = m_angle;
    copy->m_origin = m_origin;
    copy->m_matrix = m_matrix;
    return copy;
}

void ToglAnimatorRotateYZ::setMatrix(const TMatrix& Amatrix) {
    m_origin = Amatrix;
    m_matrix = Amatrix;
}

void ToglAnimatorRotateYZ::update(uint32_t Adtime) {
    // Reduced first, so that a long pause does not cost a long loop.
    m_angle = std::fmod(m_angle - Adtime * FULL_TURN / ROTATION_PERIOD, FULL_TURN);
    // fmod keeps the sign of its first operand. From angle 0, 1250 ms gives -pi/2, which one added
    // turn makes 3 pi/2.
    while (m_angle < 0)
        m_angle += FULL_TURN;
    const double c = std::cos(m_angle);
    const double s = std::sin(m_angle);
    // Rotation about y with rows (c, 0, s), (0, 1, 0), (-s, 0, c), applied on the right of
    // the origin's 3x3 part. Element (row, column) sits at row + 4 * column.
    const double r[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += m_origin[i + 4 * k] * r[k][j];
            // Only the 3x3 part is written; elements 3, 7, 11 and 12 to 15 stay as setMatrix left
            // them, so the object turns in place.
            m_matrix[i + 4 * j] = static_cast<float>(sum);
        }
}

void ToglAnimatorRotateYZ::loadFromStream(TDataStreamInterface& Astream) {
    double angle = 0;
    TMatrix origin{};
    Astream.readFloat(angle);
    TMatrixHelper::loadFromStream(Astream, origin);
    // Reading into locals keeps the old angle and placement when the stream fails.
    if (Astream.error() != 0)
        return;
    // A damaged value would turn every later placement into NaNs.
    m_angle = std::isfinite(angle) ? angle : 0;
    setMatrix(origin);
}

void ToglAnimatorRotateYZ::writeToStream(TDataStreamInterface& Astream) const {
    // Same order as loadFromStream: angle first, then origin.
    Astream.writeFloat(m_angle);
    TMatrixHelper::writeToStream(Astream, m_origin);
}

// --- animated instances ------------------------------------------------------------------

bool ToglInstanzAnimatedInterface::hasData() const {
    // Indices run from 1 to getCount() inclusive; an empty set yields false.
    for (int32_t i = 1; i <= getCount(); ++i)
        if (getVisible(i))
            return true;
    return false;
}

} // namespace vx
