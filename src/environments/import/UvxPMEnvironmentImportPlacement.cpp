/*
 * Moves imported coordinates into a target environment's local frame and clips outlines there. The
 * global range is in transformed coordinates and serves the box test; the local one is shifted by
 * the zero point and serves the cutting. A transformer and a non-null environment have to be set
 * before points are accepted, and an outline's points accepted before it is placed. A failed
 * transformation sets an error code that nothing here clears.
 */
#include "environments/import/UvxPMEnvironmentImportPlacement.h"

#include <array>

#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "project/UvxPMTransform.h"

namespace vx {

namespace {

// Closeness of a ring's ends, as the outlines use it.
constexpr double CLOSED_EPS = 1e-8;

} // namespace

TvxPMEnvironmentImportPlacement::TvxPMEnvironmentImportPlacement() = default;
TvxPMEnvironmentImportPlacement::~TvxPMEnvironmentImportPlacement() = default;

void TvxPMEnvironmentImportPlacement::setTransformer(std::unique_ptr<TTransformerInterface> Atransformer) {
    m_transformer = std::move(Atransformer);
}

void TvxPMEnvironmentImportPlacement::setTransformer(TvxPMTransform& Atransform) {
    std::unique_ptr<TTransformerInterface> transformer;
    bool valid = false;
    {
        TReadGuard guard(Atransform);
        valid = Atransform.getTransformer(transformer);
    }
    // On failure an earlier transformer stays in place; only the error code tells.
    if (valid)
        setTransformer(std::move(transformer));
    else
        m_error = RESULT_TRANSFORM_FAILED;
}

void TvxPMEnvironmentImportPlacement::setEnvironment(TvxPMEnvironmentInterface* Aenvironment) {
    m_environment = Aenvironment;
    if (!m_environment)
        return;
    TvxPMRange range;
    m_environment->getProperty(ENVPROP_RANGE, range);
    if (m_globalRange.updateRange(range))
        m_localRange.reset();
}

bool TvxPMEnvironmentImportPlacement::acceptPoint(TFloat3d& point) {
    TFloat2d transformed{};
    // The result goes to a separate variable, so a refused point keeps its input coordinates.
    if (!m_transformer || !m_transformer->transformxyxy(point.x, point.y, transformed)) {
        m_error = RESULT_TRANSFORM_FAILED;
        return false;
    }
    // With the zero point at 500000, 5300000, a point transformed to 500010, 5300020 becomes 10,
    // 20; z is left as it is.
    if (!m_environment->hasZero())
        m_environment->setZero(transformed);
    const TFloat2d zero = m_environment->getZero();
    point.x = transformed.x - zero.x;
    point.y = transformed.y - zero.y;
    return true;
}

bool TvxPMEnvironmentImportPlacement::checkBox(const TBBox2d& Abox) {
    if (!m_globalRange.isDefined())
        return true;
    // Every corner: under a rotating transformation two opposite corners do not span the
    // transformed box.
    const std::array<TFloat2d, 4> corners = {Abox.min, makeFloat2d(Abox.max.x, Abox.min.y), Abox.max,
                                             makeFloat2d(Abox.min.x, Abox.max.y)};
    TBBox2d box;
    for (const TFloat2d& corner : corners) {
        TFloat2d transformed{};
        if (!m_transformer || !m_transformer->transformxyxy(corner.x, corner.y, transformed)) {
            m_error = RESULT_TRANSFORM_FAILED;
            return false;
        }
        box.add(transformed);
    }
    // Touching counts: a box ending at x = 10 meets a range starting there.
    const TBBox2d& range = m_globalRange.m_rectangle;
    return box.min.x <= range.max.x && box.max.x >= range.min.x && box.min.y <= range.max.y &&
           box.max.y >= range.min.y;
}

bool TvxPMEnvironmentImportPlacement::place(
    TDBOutlineAbstract& Aoutline, bool Aclosed,
    const std::function<void(const TDBOutlineAbstract& Aplaced, bool Aarea)>& Astore) {
    if (Aoutline.isClosed(CLOSED_EPS))
        Aoutline.orientate(true);
    // A line that returns to its start is turned above, yet is no area unless the caller also says
    // it is closed.
    const bool area = Aclosed && Aoutline.isClosed(CLOSED_EPS);
    TDBOutlines pieces;
    if (m_globalRange.isDefined()) {
        // Built only now because the zero point may not exist before the first accepted point.
        if (!m_localRange.isDefined()) {
            m_localRange.updateRange(m_globalRange);
            m_localRange.minus(m_environment->getZero());
        }
        if (!m_localRange.cut(Aoutline, pieces))
            return false;
    }
    // No pieces after a successful cut means the outline is kept whole, just as without a range.
    if (pieces.maxind() == 0)
        Astore(Aoutline, area);
    for (int32_t i = 1; i <= pieces.maxind(); ++i)
        Astore(*pieces.getOutline(i), area);
    return true;
}

} // namespace vx
