#pragma once

// A propagation section: the vertical cut through the world along the plan line from a
// source to a receiver, with t the coordinate along it. It owns the obstacles the plane
// analyser hands it.

#include <memory>

#include "core/UDBSortFloat.h"
#include "core/UUtils2d.h"
#include "noise/USonicAnalyzerIntersection.h"

namespace vx {

class TDBFloat3d;
class TDBOutline3d;
class TDBSortFloat2d;
class TGridInterface;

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
    // Aground answers the heights and the profile of the ground under the section; the
    // section only refers to it. Without a ground model the profile holds obstacles only.
    explicit TSonicSection(const TGridInterface* Aground = nullptr);
    ~TSonicSection() override;

    // Plan positions of the source and receiver ends.
    const TFloat2d& ep() const { return m_ep; }
    const TFloat2d& ip() const { return m_ip; }
    // t at the source end (x) and at the receiver end (y).
    const TFloat2d& tt() const { return m_tt; }
    // The source and the receiver as (t, z), and the direct distance between them, as the
    // last hull computation set them.
    const TFloat2d& qep() const { return m_qep; }
    const TFloat2d& qip() const { return m_qip; }
    double s() const { return m_s; }
    TSonicAnalyzerIntersections& intersections() { return *m_intersections; }
    const TSonicAnalyzerIntersections& intersections() const { return *m_intersections; }
    const TSonicSectionProfile& profile() const { return *m_profile; }

    // New ends with their t, no obstacles, no water and no ground samples.
    void reset(const TFloat2d& Aep, const TFloat2d& Aip, double Atep, double Atip);
    // The plan position at At, linear between the two ends.
    TFloat2d getPosition(double At) const;
    // Appends an obstacle; the section owns it from now on.
    void addIntersections(std::unique_ptr<TSonicAnalyzerIntersection> Aintersections,
                          std::unique_ptr<TIntervals2d> Aintervals);
    // Marks the given t ranges as water as well.
    void addWaterWays(const TIntervals2d& Awaterways);

    // Builds the profile over ground and obstacles and its hull for a source at height
    // AepZ and a receiver at AipZ. Obstacles lying wholly above the sight line, and above
    // the hull found without them, do not screen and stay out of the profile.
    void calcHull(double AepZ, double AipZ);
    // The lengths along source, hull and receiver (see TSonicSectionProfile::getE).
    void getE(double& ds, double& e, double& dr) const;
    // Source, hull vertices and receiver as plan positions with heights; the caller owns it.
    std::unique_ptr<TDBOutline3d> createHull() const;
    std::unique_ptr<TDBOutline3d> createHullWithoutEmissionAndImmission() const;
    // The ground model's profile between the ends; empty when it gives none.
    std::unique_ptr<TDBOutline3d> createTerrain() const;
    // The total length over water, whether the water's cuts entered the profile or not.
    double getWaterSectionLength() const;

private:
    // The section coordinate of a plan position on the section's line.
    double getT(const TFloat2d& Aposition) const;
    // Puts the obstacle's segments into the profile and its intervals into m_intervals.
    void addObstacle(const TSonicAnalyzerIntersection& Aobstacle, const TIntervals2d& Aintervals);
    // Adds the obstacles not yet added that reach below the hull, round after round; true
    // when the profile's hull is current afterwards.
    bool addObstaclesUnderHull();
    // The ground model's profile between the ends, asked once per reset; null when it
    // gives none.
    const TDBFloat3d* groundProfile() const;
    // Ground samples (t, z) strictly between Aa and Ab into the buffer.
    void sampleGround(double Aa, double Ab);
    double getGroundHeight(double At) const;
    // Samples the ground where the buffer lacks it and puts it into the profile wherever
    // no obstacle covers it.
    void addGround();

    const TGridInterface* m_ground;
    std::unique_ptr<TSonicAnalyzerIntersections> m_intersections;
    TFloat2d m_ep{};
    TFloat2d m_ip{};
    TFloat2d m_tt{};
    TFloat2d m_qep{};
    TFloat2d m_qip{};
    double m_s = 0.0;
    std::unique_ptr<TSonicSectionProfile> m_profile;
    // The t ranges covered by obstacles in the profile.
    std::unique_ptr<TIntervals2d> m_intervals;
    // Ground samples kept from one hull computation to the next until the ends change.
    std::unique_ptr<TDBSortFloat2d> m_groundBuffer;
    // Where no obstacle covers the ground.
    std::unique_ptr<TIntervals2d> m_groundIntervals;
    std::unique_ptr<TIntervals2d> m_waterIntervals;
    mutable std::unique_ptr<TDBFloat3d> m_groundProfile;
    mutable bool m_groundProfileAsked = false;
};

} // namespace vx
