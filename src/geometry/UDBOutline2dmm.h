#pragma once

#include "geometry/UDBOutline2d.h"

namespace vx {

// Box tests that the outline kinds with a cached box put in front of the segment walks.
// True when the point or rectangle can be answered from the box alone.
bool rejectPointByBox(const TFloat2d& Amin, const TFloat2d& Amax, const TFloat2d& Ap, double Amargin);
// RECT_APART or RECT_CONTAINS_OUTLINE when the box decides, else -1.
int32_t checkRectByBox(const TFloat2d& Amin, const TFloat2d& Amax, const TFloat2d& ArectMin,
                       const TFloat2d& ArectMax);

// A plan outline that keeps its bounding box, so that far points and rectangles are
// answered without walking the segments. add widens the box; insert does not (until the
// next refresh). A box read from a stream is taken as stored.
class TDBOutline2dmm : public TDBOutline2d {
    VX_CLASS(TDBOutline2dmm)
public:
    explicit TDBOutline2dmm(int32_t Aautoinc = OUTLINE_AUTOINC) : TDBOutline2d(Aautoinc) {}

    const TFloat2d& min() const { return m_min; }
    const TFloat2d& max() const { return m_max; }

    void reset() override;
    void clear() override;
    // Takes the source's box when it keeps one, then its records.
    void assign(const TDBAbstract& Asource) override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void refresh() override;
    void copyFrom(const TDBOutlineAbstract& Asource) override;
    using TDBOutline2d::add;
    void add(const TFloat2d& Af2d, int32_t Aflag) override;
    using TDBOutlineAbstract::getMinMax;
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const override;
    using TDBOutlineAbstract::checkPoint;
    bool checkPoint(const TFloat2d& Avertex) const override;
    int32_t checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const override;
    bool checkDistance(const TFloat2d& Avertex, double AmaxDistance) const override;

private:
    TFloat2d m_min{};
    TFloat2d m_max{};
};

} // namespace vx
