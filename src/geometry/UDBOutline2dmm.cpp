/*
 * Answers point, rectangle and distance queries from a cached box where that decides, and leaves
 * the rest to the segment walks of the base class. The box grows with add, is recomputed by
 * refresh, is zeroed by clear and reset, and follows the outline in streams. Queries use it as it
 * stands, so after points are moved or inserted in other ways refresh must run first.
 */
#include "geometry/UDBOutline2dmm.h"

#include "core/UDataStream.h"

namespace vx {

VX_REGISTER_CLASS(TDBOutline2dmm, TDBOutline2d)

bool rejectPointByBox(const TFloat2d& Amin, const TFloat2d& Amax, const TFloat2d& Ap, double Amargin) {
    // Strict comparisons leave points on the border to the exact test: with a box from 0 to 10 and
    // margin 2, x = 12 is kept and x = 12.5 is rejected.
    return Amin.x - Amargin > Ap.x || Ap.x > Amax.x + Amargin || Amin.y - Amargin > Ap.y ||
           Ap.y > Amax.y + Amargin;
}

int32_t checkRectByBox(const TFloat2d& Amin, const TFloat2d& Amax, const TFloat2d& ArectMin,
                       const TFloat2d& ArectMax) {
    if (isBoxOutside2d(Amin, Amax, ArectMin, ArectMax))
        return RECT_APART;
    if (isBoxContaining2d(ArectMin, ArectMax, Amin, Amax))
        return RECT_CONTAINS_OUTLINE;
    return -1;
}

void TDBOutline2dmm::reset() {
    TDBOutline2d::reset();
    m_min.zero();
    m_max.zero();
}

void TDBOutline2dmm::clear() {
    TDBOutline2d::clear();
    m_min.zero();
    m_max.zero();
}

void TDBOutline2dmm::assign(const TDBAbstract& Asource) {
    if (const auto* source = dynamic_cast<const TDBOutline2dmm*>(&Asource)) {
        m_min = source->m_min;
        m_max = source->m_max;
    }
    TDBOutline2d::assign(Asource);
}

void TDBOutline2dmm::loadFromStream(TDataStreamInterface& Astream) {
    TDBOutline2d::loadFromStream(Astream);
    // Read into copies, so that a failed read keeps the box that add built while the points were
    // loaded.
    TFloat2d mmin = m_min, mmax = m_max;
    Astream.readFloat(mmin);
    Astream.readFloat(mmax);
    if (Astream.error() == 0) {
        m_min = mmin;
        m_max = mmax;
    }
}

void TDBOutline2dmm::writeToStream(TDataStreamInterface& Astream) const {
    TDBOutline2d::writeToStream(Astream);
    Astream.writeFloat(m_min);
    Astream.writeFloat(m_max);
}

void TDBOutline2dmm::refresh() {
    TDBOutlineAbstract::refresh();
    TDBOutlineAbstract::getMinMax(m_min, m_max);
}

void TDBOutline2dmm::copyFrom(const TDBOutlineAbstract& Asource) {
    TDBOutline2d::copyFrom(Asource);
    refresh();
}

void TDBOutline2dmm::add(const TFloat2d& Af2d, int32_t Aflag) {
    TDBOutline2d::add(Af2d, Aflag);
    // The first point sets both corners; widening the zeroed box instead would always keep the
    // origin inside it.
    if (count() == 1) {
        m_min = m_max = Af2d;
        return;
    }
    if (Af2d.x < m_min.x)
        m_min.x = Af2d.x;
    if (Af2d.x > m_max.x)
        m_max.x = Af2d.x;
    if (Af2d.y < m_min.y)
        m_min.y = Af2d.y;
    if (Af2d.y > m_max.y)
        m_max.y = Af2d.y;
}

bool TDBOutline2dmm::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    mmin = m_min;
    mmax = m_max;
    return hasData();
}

bool TDBOutline2dmm::checkPoint(const TFloat2d& Avertex) const {
    if (rejectPointByBox(m_min, m_max, Avertex, 0.0))
        return false;
    return TDBOutline2d::checkPoint(Avertex);
}

int32_t TDBOutline2dmm::checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const {
    const int32_t byBox = checkRectByBox(m_min, m_max, Amin, Amax);
    return byBox >= 0 ? byBox : TDBOutline2d::checkRect(Amin, Amax);
}

bool TDBOutline2dmm::checkDistance(const TFloat2d& Avertex, double AmaxDistance) const {
    // The box is widened by the distance asked for, since a point outside it can still be near a
    // segment.
    if (rejectPointByBox(m_min, m_max, Avertex, AmaxDistance))
        return false;
    return TDBOutline2d::checkDistance(Avertex, AmaxDistance);
}

} // namespace vx
