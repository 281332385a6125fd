#pragma once

// An obstacle in a propagation section: the segments in which one object is cut by the
// vertical plane of the section, as (t, z) with t the plan distance from the source, and
// the questions the section asks of it (does it lie above a line, where does it stand).

#include <cstdint>
#include <memory>

#include "core/UBBox.h"
#include "core/UDBSortFloat.h"

namespace vx {

class TIntervals2d;

// Kinds of obstacle.
inline constexpr int32_t SONIC_INTERSECTION_WATER = 2;
inline constexpr int32_t SONIC_INTERSECTION_OBSTACLE = 16;

// One cut segment; left has the smaller t.
struct TSonicAnalyzerIntersectionData {
    TFloat2d left;
    TFloat2d right;
};

// Segments in the order of their left t; equal t are kept.
class TSonicAnalyzerIntersection : public TDBAbstractSortFloat {
    VX_CLASS(TSonicAnalyzerIntersection)
public:
    explicit TSonicAnalyzerIntersection(int32_t AintersectionType = SONIC_INTERSECTION_OBSTACLE,
                                        int32_t Aautoinc = 64);

    int32_t intersectionType() const { return m_intersectionType; }
    void setIntersectionType(int32_t AintersectionType) { m_intersectionType = AintersectionType; }

    // Ends given the other way round are swapped.
    void add(const TFloat2d& Aleft, const TFloat2d& Aright);
    const TSonicAnalyzerIntersectionData* getItemData(int32_t Aind) const {
        return static_cast<const TSonicAnalyzerIntersectionData*>(getItem(Aind));
    }

    // The height at At between Aleft and Aright; ends closer than 1e-4 in t count as one
    // vertical stroke, whose lower (Amin) or upper end is taken.
    static double getLocalValue(const TFloat2d& Aleft, const TFloat2d& Aright, double At, bool Amin);
    // Some segment other than number Aexclude covers At (1e-8 of tolerance either way).
    bool contains(double At, int32_t Aexclude) const;
    // Bit 1: some segment end lies above the line from Aep to Aip, bit 2: one lies below.
    int32_t getSides(const TFloat2d& Aep, const TFloat2d& Aip) const;
    // The box over all segment ends; false without segments.
    bool getBound(TBBox2d& bound) const;
    // Every segment end lies at least Aeps above the line from Aep to Aip.
    bool isOver(const TFloat2d& Aep, const TFloat2d& Aip, double Aeps) const;
    // Wherever a segment overlaps the line from Aleft to Aright in t, its lower height lies
    // at least Aeps above the line, at both ends of the overlap.
    bool isOverOverlap(const TFloat2d& Aleft, const TFloat2d& Aright, double Aeps) const;

private:
    int32_t m_intersectionType;
};

// An obstacle with the t intervals it covers; added tells whether the section has put it
// into its profile. The entry owns both.
struct TSonicAnalyzerIntersectionsData {
    TSonicAnalyzerIntersection* intersections;
    TIntervals2d* intervals;
    bool added;
};

// The obstacles of one section.
class TSonicAnalyzerIntersections : public TDBAbstract {
    VX_CLASS(TSonicAnalyzerIntersections)
public:
    explicit TSonicAnalyzerIntersections(int32_t Aautoinc = 64);
    ~TSonicAnalyzerIntersections() override;

    void resetItem(void* Aitem) override;
    // Appends an obstacle, not added yet.
    void add(std::unique_ptr<TSonicAnalyzerIntersection> Aintersections,
             std::unique_ptr<TIntervals2d> Aintervals);
    // Marks every obstacle as not added.
    void resetAdded();
    // Every obstacle is added (also when there is none).
    bool isAddComplete() const;
    TSonicAnalyzerIntersectionsData* getItemData(int32_t Aind) {
        return static_cast<TSonicAnalyzerIntersectionsData*>(getItem(Aind));
    }
    const TSonicAnalyzerIntersectionsData* getItemData(int32_t Aind) const {
        return static_cast<const TSonicAnalyzerIntersectionsData*>(getItem(Aind));
    }
};

} // namespace vx
