#pragma once

// Cuts a source line into subsections for one receiver: a short one at the receiver's
// station, then alternately one to the left and one to the right, each longer the farther
// it lies from the receiver, up to the ends of the line's emitting intervals. Stretches in
// the gaps between intervals are walked too, but emit nothing.

#include <cstdint>

#include "noise/USonicEmission.h"

namespace vx {

// Bits of the iterator's stop state: nothing more to the left, to the right.
inline constexpr int32_t SONIC_STOP_LEFT = 1;
inline constexpr int32_t SONIC_STOP_RIGHT = 2;

class TSonicEmissionLineIterator : public TSonicEmissionIteratorInterface {
    VX_CLASS(TSonicEmissionLineIterator)
public:
    // Neither is owned.
    TSonicEmissionLineIterator(TSonicPlanningInterface* Amodel, TSonicEmissionLine* Aemission);

    int32_t stop() const { return m_stop; }
    int32_t counter() const { return m_counter; }
    // The receiver's station.
    double station() const { return m_station; }
    // The outer ends reached so far (x left, y right).
    const TFloat2d& active() const { return m_active; }
    // The current subsection (x start, y end) and whether it emits.
    const TFloat2d& section() const { return m_section; }
    bool valid() const { return m_valid; }

    // False when the line cannot be walked (no planning, no intervals, unusable steps).
    bool initEmission(const TSonicImmission& Aimmission) override;
    // False once both sides are exhausted; an exhausted side gives empty subsections
    // while the other goes on.
    bool nextEmission() override;
    bool getLocation(TSonicEmissionLocation& location) override;
    bool getSubsection(TFloat2d& subsectionInterval) override;
    bool getEmission(const TSonicEmissionLocation& Alocation, int32_t Aheight, int32_t Aguide,
                     std::unique_ptr<TEmissionPoint>& emission) override;
    void doneEmission() override {}
    void getEmissionSegments(double Astation, TDBFloat3d& lines, TDBFloat& stations) override;

    // The length of a subsection ending at station Ap: it grows with the square of the
    // distance from the receiver's station.
    double getStepLength(double Ap) const;

private:
    // How far a side may go from Ap, and whether the stretch up to there emits.
    void getLeftLimit(double Ap, double& limit, bool& valid) const;
    void getRightLimit(double Ap, double& limit, bool& valid) const;
    // The first subsection around m_station.
    void initSection();
    // The next subsection outward on the left (Aside -1) or right (+1) side.
    void step(double Aside);
    // The current subsection emits and is not empty.
    bool hasEmittingSection() const;

    TSonicEmissionLine* m_emission;
    TSonicImmission m_immission{};
    int32_t m_stop = SONIC_STOP_LEFT | SONIC_STOP_RIGHT;
    int32_t m_counter = 0;
    double m_station = 0.0;
    TFloat2d m_active{};
    TFloat2d m_section{};
    bool m_valid = false;
};

} // namespace vx
