/*
 * Declares an outline with heights that overrides loading, adding, refreshing and emptying to
 * maintain two corner points, and the extent and hit tests to consult them first.
 */
#pragma once

#include "geometry/UDBOutline3d.h"

namespace vx {

// A 3-D outline that keeps its bounding box (see TDBOutline2dmm for the rules).
class TDBOutline3dmm : public TDBOutline3d {
    VX_CLASS(TDBOutline3dmm)
public:
    explicit TDBOutline3dmm(int32_t Aautoinc = OUTLINE_AUTOINC) : TDBOutline3d(Aautoinc) {}

    void reset() override;
    void clear() override;
    void assign(const TDBAbstract& Asource) override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void refresh() override;
    void copyFrom(const TDBOutlineAbstract& Asource) override;
    using TDBOutline3d::add;
    void add(const TFloat3d& Avertex, int32_t Aflag) override;
    using TDBOutlineAbstract::getMinMax;
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const override;
    bool getMinMax(TFloat3d& mmin, TFloat3d& mmax) const override;
    using TDBOutlineAbstract::checkPoint;
    bool checkPoint(const TFloat2d& Avertex) const override;
    int32_t checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const override;
    bool checkDistance(const TFloat2d& Avertex, double AmaxDistance) const override;

private:
    // Lower and upper corner over x, y and height. Both are zero after clear() and reset(), so it
    // takes hasData() to tell an empty outline from one lying at the origin.
    TFloat3d m_min{};
    TFloat3d m_max{};
};

} // namespace vx
