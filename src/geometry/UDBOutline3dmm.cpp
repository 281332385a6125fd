/*
 * Keeps a bounding box beside the points of a 3-D outline, so that extent queries need no walk and
 * point, rectangle and distance tests can be settled early. Adding a point widens the box,
 * refresh() recomputes it from the points, and emptying sets it to zero. In a stream the box
 * follows the data of the base class.
 */
#include "geometry/UDBOutline3dmm.h"

#include "core/UDataStream.h"
#include "geometry/UDBOutline2dmm.h"

namespace vx {

VX_REGISTER_CLASS(TDBOutline3dmm, TDBOutline3d)

void TDBOutline3dmm::reset() {
    TDBOutline3d::reset();
    m_min.zero();
    m_max.zero();
}

void TDBOutline3dmm::clear() {
    TDBOutline3d::clear();
    m_min.zero();
    m_max.zero();
}

void TDBOutline3dmm::assign(const TDBAbstract& Asource) {
    if (const auto* source = dynamic_cast<const TDBOutline3dmm*>(&Asource)) {
        m_min = source->m_min;
        m_max = source->m_max;
    }
    TDBOutline3d::assign(Asource);
}

void TDBOutline3dmm::loadFromStream(TDataStreamInterface& Astream) {
    TDBOutline3d::loadFromStream(Astream);
    // Read into copies and taken over after both reads succeeded, so a failed stream cannot leave
    // half a new box. The order must match writeToStream.
    TFloat3d mmin = m_min, mmax = m_max;
    Astream.readFloat(mmin);
    Astream.readFloat(mmax);
    if (Astream.error() == 0) {
        m_min = mmin;
        m_max = mmax;
    }
}

void TDBOutline3dmm::writeToStream(TDataStreamInterface& Astream) const {
    TDBOutline3d::writeToStream(Astream);
    Astream.writeFloat(m_min);
    Astream.writeFloat(m_max);
}

void TDBOutline3dmm::refresh() {
    TDBOutlineAbstract::refresh();
    // The qualified call walks the points; the override in this class would just hand back the
    // stored box.
    TDBOutline3dAbstract::getMinMax(m_min, m_max);
}

void TDBOutline3dmm::copyFrom(const TDBOutlineAbstract& Asource) {
    TDBOutline3d::copyFrom(Asource);
    refresh();
}

void TDBOutline3dmm::add(const TFloat3d& Avertex, int32_t Aflag) {
    TDBOutline3d::add(Avertex, Aflag);
    // Tested after the base has stored the point: the first one replaces the zero corners, which
    // would otherwise pull the origin into the box.
    if (count() == 1) {
        m_min = m_max = Avertex;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        if (Avertex.ind[k] < m_min.ind[k])
            m_min.ind[k] = Avertex.ind[k];
        if (Avertex.ind[k] > m_max.ind[k])
            m_max.ind[k] = Avertex.ind[k];
    }
}

bool TDBOutline3dmm::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    mmin = m_min.f2d;
    mmax = m_max.f2d;
    return hasData();
}

bool TDBOutline3dmm::getMinMax(TFloat3d& mmin, TFloat3d& mmax) const {
    mmin = m_min;
    mmax = m_max;
    return hasData();
}

bool TDBOutline3dmm::checkPoint(const TFloat2d& Avertex) const {
    if (rejectPointByBox(m_min.f2d, m_max.f2d, Avertex, 0.0))
        return false;
    return TDBOutline3d::checkPoint(Avertex);
}

int32_t TDBOutline3dmm::checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const {
    const int32_t byBox = checkRectByBox(m_min.f2d, m_max.f2d, Amin, Amax);
    // A result below 0 means the box could not decide, and the segments are tested.
    return byBox >= 0 ? byBox : TDBOutline3d::checkRect(Amin, Amax);
}

bool TDBOutline3dmm::checkDistance(const TFloat2d& Avertex, double AmaxDistance) const {
    if (rejectPointByBox(m_min.f2d, m_max.f2d, Avertex, AmaxDistance))
        return false;
    return TDBOutline3d::checkDistance(Avertex, AmaxDistance);
}

} // namespace vx
