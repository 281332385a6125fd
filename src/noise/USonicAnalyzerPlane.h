#pragma once

// Cuts the world along a section's vertical plane: every object the plane passes gives its
// cut segments, clipped to the stretch between source and receiver, to the section as one
// obstacle.

#include <cstdint>
#include <memory>

#include "noise/UAnalyzerPlane.h"
#include "noise/USonicAnalyzerIntersection.h"
#include "scene/objects/types/UoglRay.h"

namespace vx {

class TIntervals2d;
class TSonicSection;

// Bits of boundsReached: a cut reached behind the source, or beyond the receiver.
inline constexpr int32_t SONIC_BOUNDS_SOURCE = 1;
inline constexpr int32_t SONIC_BOUNDS_RECEIVER = 2;

class TSonicAnalyzerPlane : public TAnalyzerPlane {
    VX_CLASS(TSonicAnalyzerPlane)
public:
    TSonicAnalyzerPlane();
    ~TSonicAnalyzerPlane() override;

    using TAnalyzerPlane::analyze;
    using TAnalyzerPlane::reset;

    TSonicSection* section() const { return m_section; }
    // Plan length of the section.
    double len() const { return m_len; }
    const ToglRay2d& ray() const { return m_ray; }
    int32_t boundsReached() const { return m_boundsReached; }
    // Leave out objects that reach beyond the receiver.
    bool culling() const { return m_culling; }
    void setCulling(bool Aculling) { m_culling = Aculling; }

    // The vertical plane through the section's plan line, whose first coordinate is the plan
    // distance t from the source and second the height; obstacles go to Asection (not owned).
    void reset(TSonicSection* Asection);

    // Clips the cut to the stretch from the source (t = 0) to the receiver and collects it.
    void addCut(const TAnalyzerPlaneCut& Aa, const TAnalyzerPlaneCut& Ab) override;
    // The section's plan line meets the box's plan rectangle.
    bool checkBoundBox(const TBBox3d& Aboundbox) override;
    // Each object that is cut becomes one obstacle of the section.
    bool analyze(ToglObject* Aobject, const TMatrix& Amatrix) override;
    bool analyze(ToglObject* Aobject) override;
    // Remembers the scene walked, which may know its waterways.
    bool analyze(ToglSceneNodeInterface* Ascene) override;

private:
    // Fresh lists for the next object.
    void prepare();
    // Hands what the object left in the lists to the section; false when it left nothing.
    bool handOver();

    std::unique_ptr<TSonicAnalyzerIntersection> m_intersections;
    std::unique_ptr<TIntervals2d> m_intervals;
    int32_t m_boundsReached = 0;
    TSonicSection* m_section = nullptr;
    double m_len = 0.0;
    ToglRay2d m_ray;
    bool m_culling = false;
    // The scene given to the walk (the walk's own current node is a node inside it).
    ToglSceneNodeInterface* m_analyzedScene = nullptr;
};

} // namespace vx
