#pragma once

// A propagation section: the vertical cut through the world along the plan line from a
// source to a receiver, with t the coordinate along it. It owns the obstacles the plane
// analyser hands it.

#include <memory>

#include "core/UDBSortFloat.h"
#include "core/UUtils2d.h"
#include "noise/USonicAnalyzerIntersection.h"

namespace vx {

// One vertex of a section profile: (t, z), and whether it lies on the hull.
struct TSonicSectionProfileData {
    TFloat2d vertex;
    bool hull;
};

// The section's outline over ground and obstacles, in the order of t, and its hull: the
// taut line from the source over whatever sticks out above the direct line to the
// receiver.
class TSonicSectionProfile : public TDBAbstractSortFloat {
    VX_CLASS(TSonicSectionProfile)
public:
    explicit TSonicSectionProfile(int32_t Aautoinc = 64);

    // Whether the last hull computation left any vertex on the hull.
    bool hasHull() const { return m_hasHull; }
    TSonicSectionProfileData* getItemData(int32_t Aind) {
        return static_cast<TSonicSectionProfileData*>(getItem(Aind));
    }
    const TSonicSectionProfileData* getItemData(int32_t Aind) const {
        return static_cast<const TSonicSectionProfileData*>(getItem(Aind));
    }

    // The height at At of the chord from Aleft to Aright; ends closer than 1e-8 in t
    // stand one above the other and give the upper one.
    static double getLocalValue(const TFloat2d& Aleft, const TFloat2d& Aright, double At);
    // The profile's height at At; false before the first vertex or after the last.
    bool getValue(double At, double& value) const;

    // A vertex off the hull.
    void add(double At, double Az);
    // Merges an obstacle segment into the upper outline. An end is "over" where the
    // profile already has obstacles, so it is kept only where it sticks out above them.
    void add(const TFloat2d& Aleft, const TFloat2d& Aright, bool AleftOver, bool ArightOver);
    void mul(double Afactorx, double Afactory);
    void pan(const TFloat2d& Adelta);

    // Marks the hull between the two end points.
    void calcHull(const TFloat2d& Aep, const TFloat2d& Aip);
    // Lengths along the hull: from Aep to its first vertex (ds), between its vertices (e),
    // from its last vertex to Aip (dr). Without a hull the path is the direct line: its
    // length, 0 and 0.
    void getE(const TFloat2d& Aep, const TFloat2d& Aip, double& ds, double& e, double& dr) const;
    // The obstacle lies at least 1e-4 above the line from Aep over the hull to Aip
    // wherever they overlap in t.
    bool isOverHull(const TFloat2d& Aep, const TFloat2d& Aip,
                    const TSonicAnalyzerIntersection& Aintersections) const;

private:
    // Adds Apoint where no vertex lies within 1e-8 of its t, unless Aover and it does not
    // stick out above the profile; a vertex there is raised to it instead.
    void mergePoint(const TFloat2d& Apoint, bool Aover);
    // Marks the highest vertex above the chord from Aleft to Aright among AindA..AindB,
    // then does the same on both sides of it.
    void markHull(const TFloat2d& Aleft, const TFloat2d& Aright, int32_t AindA, int32_t AindB);
    // Takes off the hull one vertex lying below the chord of its hull neighbours; false
    // when there is none.
    bool pruneHull(const TFloat2d& Aep, const TFloat2d& Aip);

    bool m_hasHull = false;
};

class TSonicSection : public TObject {
    VX_CLASS(TSonicSection)
public:
    TSonicSection();
    ~TSonicSection() override;

    // Plan positions of the source and receiver ends.
    const TFloat2d& ep() const { return m_ep; }
    const TFloat2d& ip() const { return m_ip; }
    // t at the source end (x) and at the receiver end (y).
    const TFloat2d& tt() const { return m_tt; }
    TSonicAnalyzerIntersections& intersections() { return *m_intersections; }
    const TSonicAnalyzerIntersections& intersections() const { return *m_intersections; }

    // New ends with their t, and no obstacles.
    void reset(const TFloat2d& Aep, const TFloat2d& Aip, double Atep, double Atip);
    // Appends an obstacle; the section owns it from now on.
    void addIntersections(std::unique_ptr<TSonicAnalyzerIntersection> Aintersections,
                          std::unique_ptr<TIntervals2d> Aintervals);

private:
    TFloat2d m_ep{};
    TFloat2d m_ip{};
    TFloat2d m_tt{};
    std::unique_ptr<TSonicAnalyzerIntersections> m_intersections;
};

} // namespace vx
