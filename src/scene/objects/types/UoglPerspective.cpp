/*
 * Holds the viewport, projection and model-view matrix of a view and maps single points from world
 * to window and back. The matrices are written from outside through pointers, so a change to them
 * goes unnoticed here. Asking for the projection pointer is what drops the kept inverse, and the
 * next unProject builds it again.
 */
#include "scene/objects/types/UoglPerspective.h"

namespace vx {

VX_REGISTER_CLASS(ToglPerspective, TObject)
VX_REGISTER_CLASS(ToglPerspectiveProject, ToglPerspective)

ToglPerspective::ToglPerspective() = default;

void ToglPerspective::reset() {
    TMatrixHelper::zero(m_projection);
    TMatrixHelper::zero(m_modelview);
}

void ToglPerspective::setViewport(int32_t Awidth, int32_t Aheight) {
    m_viewport = {0, 0, Awidth, Aheight};
}

ToglPerspectiveProject::ToglPerspectiveProject() = default;

void ToglPerspectiveProject::reset() {
    ToglPerspective::reset();
    // The base class keeps the viewport; here it goes too, so setViewport must run again before
    // points are mapped.
    m_viewport = {0, 0, 0, 0};
    m_isUnprojection = false;
    TMatrixHelper::zero(m_unprojection);
}

PMatrix ToglPerspectiveProject::setProjection() {
    m_isUnprojection = false;
    return ToglPerspective::setProjection();
}

void ToglPerspectiveProject::project(double Ax, double Ay, double Az, TFloat3d& projection) const {
    // Locals take the result, so a failed mapping cannot half-write the caller's point.
    double wx = 0, wy = 0, wz = 0;
    if (TMatrixHelper::project(Ax, Ay, Az, m_modelview, m_projection, m_viewport, wx, wy, wz))
        projection = {wx, wy, wz};
}

void ToglPerspectiveProject::unProject(double Ax, double Ay, double Az, TFloat3d& unprojection) {
    // A singular setup is tried again on every call, as the matrices may have been filled
    // in place meanwhile.
    if (!m_isUnprojection)
        m_isUnprojection = TMatrixHelper::unprojectionMatrix(m_modelview, m_projection, m_unprojection);
    if (!m_isUnprojection) {
        unprojection = {0, 0, 0};
        return;
    }
    double x = 0, y = 0, z = 0;
    if (TMatrixHelper::unproject(Ax, Ay, Az, m_unprojection, m_viewport, x, y, z))
        unprojection = {x, y, z};
}

} // namespace vx
