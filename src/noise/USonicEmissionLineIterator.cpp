/*
 * Walks a line's intervals outward from one station and yields one piece at a time, with its
 * position, direction and emission point. initEmission or getEmissionSegments sets m_station and
 * clears m_stop, then initSection lays the first piece. Each nextEmission pushes one outer end of
 * m_active outward and leaves the stretch it passed in m_section, with m_valid telling whether it
 * emits. getLocation, getSubsection and getEmission read that current piece, so they belong
 * between two nextEmission calls. getEmissionSegments runs a whole walk on the same state and so
 * ends one in progress.
 */
#include "noise/USonicEmissionLineIterator.h"

#include <algorithm>
#include <cmath>

#include "core/UDBArrays.h"
#include "core/UIntervals2dInterface.h"
#include "core/UKMInterface.h"
#include "engine/binding/noise.h"
#include "engine/binding/values.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geometry/UDBFloat3d.h"
#include "noise/USonicPlanningInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicEmissionLineIterator, TSonicEmissionIteratorInterface)

namespace {

// Subsections this short or shorter are empty.
constexpr double MIN_SUBSECTION = 1e-8;
// A distance for an axis end that has no position.
constexpr double NO_DISTANCE = 1.7e308;
// The step reaches the growth parameter 6250000 / 6 square metres away from the receiver.
constexpr double STEP_GROWTH = 6.0 / 6250000.0;

} // namespace

// Both pointers are kept for the iterator's whole life. A null model is tolerated, since the walks
// check it and do not start; the emission is dereferenced unchecked and must not be null.
TSonicEmissionLineIterator::TSonicEmissionLineIterator(TSonicPlanningInterface* Amodel,
                                                       TSonicEmissionLine* Aemission)
    : TSonicEmissionIteratorInterface(Amodel), m_emission(Aemission) {}

// With steps 1 and 10, a station 0.5 off the receiver gives 1.00000216, one 1020.62 off gives
// about 10, and one 2000 off gives 35.56, as nothing caps the growth.
double TSonicEmissionLineIterator::getStepLength(double Ap) const {
    const double stepMin = m_emission->stepEmissionMin();
    const double d = Ap - m_station;
    // A growth parameter below the minimal step would shrink the steps away from the
    // receiver until they stand still; the minimal step is the least a step takes.
    return std::max(stepMin, stepMin + (m_emission->stepEmissionMax() - stepMin) * STEP_GROWTH * d * d);
}

// Indices are 1-based, so 0 means that no interval lies to the left; the limit is then Ap itself,
// which callers read as no room. With intervals 0 to 100 and 200 to 300, Ap 100 gives limit 0 and
// emits, while Ap 200 gives limit 100 and is silent.
void TSonicEmissionLineIterator::getLeftLimit(double Ap, double& limit, bool& valid) const {
    const TIntervals2dInterface& intervals = m_emission->intervals();
    int32_t ind = std::min(intervals.searchStartIndex(Ap), intervals.maxind());
    // At the start of an interval the stretch to the left belongs to the one before.
    if (ind >= 1 && Ap <= intervals.getItemData(ind)->interval.x)
        --ind;
    if (ind < 1) {
        limit = Ap;
        valid = false;
        return;
    }
    const TFloat2d& interval = intervals.getItemData(ind)->interval;
    valid = Ap <= interval.y;
    limit = valid ? interval.x : interval.y;
}

// Mirrors getLeftLimit: an end belongs to the gap after it. With intervals 0 to 100 and 200 to
// 300, Ap 100 gives limit 200 and is silent, and Ap 300 gives 300, no room.
void TSonicEmissionLineIterator::getRightLimit(double Ap, double& limit, bool& valid) const {
    const TIntervals2dInterface& intervals = m_emission->intervals();
    const int32_t count = intervals.maxind();
    const int32_t ind = std::min(intervals.searchStartIndex(Ap), count);
    valid = false;
    if (ind < 1) {
        limit = count > 0 ? intervals.getItemData(1)->interval.x : Ap;
        return;
    }
    const TFloat2d& interval = intervals.getItemData(ind)->interval;
    if (Ap < interval.y) {
        limit = interval.y;
        valid = true;
    } else {
        // At or after the end of the interval the walk goes on over the gap to the next
        // one, as the left side does.
        limit = ind < count ? intervals.getItemData(ind + 1)->interval.x : Ap;
    }
}

// Only adds stop bits, so callers must clear m_stop first. Half a minimal step goes to each side,
// cut at the limits: station 500 with step 1 gives 499.5 to 500.5. Where two intervals touch, both
// sides emit and the piece spans the shared border.
void TSonicEmissionLineIterator::initSection() {
    const double halfStep = m_emission->stepEmissionMin() / 2;
    double leftLimit = 0.0;
    bool leftValid = false;
    getLeftLimit(m_station, leftLimit, leftValid);
    double left = m_station;
    if (leftLimit < m_station)
        left = std::max(m_station - halfStep, leftLimit);
    else
        m_stop |= SONIC_STOP_LEFT;

    double rightLimit = 0.0;
    bool rightValid = false;
    getRightLimit(m_station, rightLimit, rightValid);
    double right = m_station;
    if (rightLimit > m_station)
        right = std::min(m_station + halfStep, rightLimit);
    else
        m_stop |= SONIC_STOP_RIGHT;

    // The station may lie on the border of an emitting interval: the first subsection is
    // then only its emitting half, and the other half is walked as part of its side.
    if ((m_stop & SONIC_STOP_RIGHT) != 0)
        m_valid = leftValid;
    else if ((m_stop & SONIC_STOP_LEFT) != 0 || leftValid == rightValid)
        m_valid = rightValid;
    else if (leftValid) {
        m_valid = true;
        right = m_station;
    } else {
        m_valid = true;
        left = m_station;
    }
    m_section.init(left, right);
    // Both sides continue from here, so a half dropped above is walked by the first step of its
    // side.
    m_active = m_section;
}

bool TSonicEmissionLineIterator::initEmission(const TSonicImmission& Aimmission) {
    m_immission = Aimmission;
    // Set before the checks, so that after a failed start nextEmission returns false at once.
    m_stop = SONIC_STOP_LEFT | SONIC_STOP_RIGHT;
    m_valid = false;
    const TIntervals2dInterface& intervals = m_emission->intervals();
    TKMInterface* km = m_model ? m_model->km() : nullptr;
    if (!km || !m_emission->walkable() || intervals.maxind() == 0)
        return false;

    const TFloat2d plan = makeFloat2d(Aimmission.position.x, Aimmission.position.y);
    TFloat2d relative{};
    double station = 0.0;
    if (km->absTorel(plan, relative, true)) {
        station = relative.x;
    } else {
        // A receiver the axis cannot station is placed at the nearer end of the axis.
        const TFloat2d defb = km->getDefb();
        // An end that is not found keeps the huge distance and loses to one that is found; on a
        // tie the second end wins.
        double distance[2] = {NO_DISTANCE, NO_DISTANCE};
        for (int k = 0; k < 2; ++k) {
            TFloat2d end{};
            if (sonicAxisFound(km->get2dK(k == 0 ? defb.x : defb.y, 0.0, end)))
                distance[k] = getDistance2d(end, plan);
        }
        station = distance[1] <= distance[0] ? defb.y : defb.x;
    }
    m_stop = 0;
    m_counter = 0;
    // A receiver beyond the intervals is walked from their outermost border, but a station in a
    // gap stays there and starts with a silent piece.
    m_station = std::clamp(station, intervals.getMin(), intervals.getMax());
    initSection();
    return true;
}

void TSonicEmissionLineIterator::step(double Aside) {
    const bool left = Aside < 0;
    const int32_t bit = left ? SONIC_STOP_LEFT : SONIC_STOP_RIGHT;
    // A reference, so the assignment at the end moves the outer end of the chosen side in
    // m_active.
    double& outer = left ? m_active.x : m_active.y;
    const double p = outer;
    double limit = p;
    m_valid = false;
    if ((m_stop & bit) == 0) {
        if (left)
            getLeftLimit(p, limit, m_valid);
        else
            getRightLimit(p, limit, m_valid);
    }
    double end = p;
    if (Aside * (limit - p) > 0) {
        // The length is taken at the inner end p, before moving. Ending at the limit keeps a step
        // from crossing a border; the next call looks up a new limit there.
        end = p + Aside * getStepLength(p);
        // Far out a step may vanish beside the station's magnitude: the limit then.
        if (!(Aside * (limit - end) > 0 && Aside * (end - p) > 0))
            end = limit;
    } else {
        // No room is left: the side is marked done and the section becomes empty at p, while the
        // other side may go on.
        m_stop |= bit;
        m_valid = false;
    }
    m_section = left ? makeFloat2d(end, p) : makeFloat2d(p, end);
    outer = end;
}

// Odd counts go left, even ones right. Only both bits together reach 3, and the call that returns
// false leaves an empty section, so a loop that stops there loses nothing.
bool TSonicEmissionLineIterator::nextEmission() {
    ++m_counter;
    step(m_counter % 2 == 1 ? -1.0 : 1.0);
    return m_stop < (SONIC_STOP_LEFT | SONIC_STOP_RIGHT);
}

bool TSonicEmissionLineIterator::hasEmittingSection() const {
    return m_valid && m_section.y - m_section.x > MIN_SUBSECTION;
}

bool TSonicEmissionLineIterator::getLocation(TSonicEmissionLocation& location) {
    if (!hasEmittingSection() || !m_model || !m_model->km())
        return false;
    TKMInterface& km = *m_model->km();
    location.station = (m_section.x + m_section.y) / 2;
    const double offset = m_emission->deltaT().getValue(location.station);
    const int32_t code = km.get3dK(location.station, offset, 0.0, location.position);
    km.get2dDir(location.station, location.tangent);
    const TFloat2d toReceiver = makeFloat2d(m_immission.position.x - location.position.x,
                                            m_immission.position.y - location.position.y);
    location.d2d = getLength2d(toReceiver);
    // Without a distance there is no direction, and the division below would be by zero.
    if (location.d2d <= MIN_SUBSECTION) {
        location.alpha = 0.0;
        return false;
    }
    const double cosine =
        (location.tangent.x * toReceiver.x + location.tangent.y * toReceiver.y) / location.d2d;
    // Rounding can push the cosine just past 1, where acos gives NaN. Only d2d is divided out, so
    // the tangent has to be of unit length.
    location.alpha = std::acos(std::clamp(cosine, -1.0, 1.0));
    return sonicAxisFound(code);
}

bool TSonicEmissionLineIterator::getSubsection(TFloat2d& subsectionInterval) {
    if (!hasEmittingSection())
        return false;
    subsectionInterval = m_section;
    return true;
}

// The point gets the length of the current section, so Alocation must come from getLocation on
// that same piece. On failure the emission is left null.
bool TSonicEmissionLineIterator::getEmission(const TSonicEmissionLocation& Alocation, int32_t Aheight,
                                             int32_t Aguide, std::unique_ptr<TEmissionPoint>& emission) {
    emission.reset();
    const double height = m_emission->getEmissionLocalHeight(Aheight);
    std::unique_ptr<TDBFloat> levels;
    if (!m_emission->getEmissions(Aheight, levels) || !levels || levels->maxind() == 0)
        return false;
    TArray_Float64 values;
    for (int32_t i = 1; i <= levels->maxind(); ++i)
        values.Add(*levels->getItemData(i));
    levels.reset();
    emission =
        TEmissionPoint::Factory::Get(Alocation.position, height, Alocation.tangent, m_section.y - m_section.x,
                                     &values, static_cast<TSonicGuide>(Aguide));
    return emission != nullptr;
}

void TSonicEmissionLineIterator::getEmissionSegments(double Astation, TDBFloat3d& lines, TDBFloat& stations) {
    m_stop = SONIC_STOP_LEFT | SONIC_STOP_RIGHT;
    if (!m_model || !m_model->km() || !m_emission->walkable() || m_emission->intervals().maxind() == 0)
        return;
    TKMInterface& km = *m_model->km();
    m_stop = 0;
    m_counter = 0;
    // Unlike in initEmission the station is not clamped: from outside the intervals the walk first
    // crosses a silent stretch, and the steps grow from Astation.
    m_station = Astation;
    initSection();
    do {
        // In a do-while, continue still evaluates the condition, so the walk advances past silent
        // and empty pieces.
        if (!hasEmittingSection())
            continue;
        TFloat3d start{};
        TFloat3d end{};
        const bool found =
            sonicAxisFound(km.get3dK(m_section.x, m_emission->deltaT().getValue(m_section.x), 0.0, start));
        if (sonicAxisFound(km.get3dK(m_section.y, m_emission->deltaT().getValue(m_section.y), 0.0, end)) &&
            found) {
            lines.add(start);
            lines.add(end);
        }
        stations.add(m_section.x);
        stations.add(m_section.y);
    } while (nextEmission());
}

} // namespace vx
