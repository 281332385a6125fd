#pragma once

// Where a ray meets the 3-D model: every triangle of the objects the walk reaches is
// intersected with the ray in world coordinates, a text's box stands for the text.
// Callbacks veto hits or collect them; the nearest-hit kind keeps the first thing the ray
// meets in front of its origin, with the object, content, scene node and triangle.

#include <cstdint>
#include <functional>
#include <string>

#include "scene/graph/UAnalyzerInterface.h"
#include "scene/objects/types/UoglRay.h"

namespace vx {

class TAnalyzerRay;

// Run for every hit before it counts; setting AisIntersection false discards it.
using TAnalyzerRayIntersectionCheckedEvent =
    std::function<void(TAnalyzerRay& Asender, double Atv, bool& AisIntersection)>;
// Told of each hit that counted (for the nearest-hit kind: each new nearest one).
using TAnalyzerRayIntersectionDetectedEvent = std::function<void(TAnalyzerRay& Asender, double Atv)>;

class TAnalyzerRay : public TAnalyzerInterface {
    VX_CLASS(TAnalyzerRay)
public:
    using TAnalyzerInterface::analyze;

    const ToglRay& ray() const { return m_ray; }
    // The triangle of the last hit, as it was tested (placed in world coordinates).
    const ToglTriangle& intersectedOriginalTriangle() const { return m_intersectedOriginalTriangle; }
    const TAnalyzerRayIntersectionCheckedEvent& onIntersectionChecked() const {
        return m_onIntersectionChecked;
    }
    void setOnIntersectionChecked(TAnalyzerRayIntersectionCheckedEvent Aevent) {
        m_onIntersectionChecked = std::move(Aevent);
    }
    const TAnalyzerRayIntersectionDetectedEvent& onIntersectionDetected() const {
        return m_onIntersectionDetected;
    }
    void setOnIntersectionDetected(TAnalyzerRayIntersectionDetectedEvent Aevent) {
        m_onIntersectionDetected = std::move(Aevent);
    }

    // Whether a hit at ray parameter Atv lies on the part of the ray that counts.
    virtual bool acceptTV(double Atv) = 0;
    // A hit at Atv counted.
    virtual void intersectionDetected(double Atv);
    virtual void reset(const ToglRay& Aray);
    // The ray from Aap towards Azp.
    void reset(const TFloat3d& Aap, const TFloat3d& Azp);
    // origin + Atv * direction.
    TFloat3d getIntersection(double Atv) const;

    // Every complete index triple of the triangle items, against the ray.
    bool analyze(ToglObject* Aobject, const TMatrix& Amatrix) override;
    bool analyze(ToglObject* Aobject) override;
    // A box that the ray passes counts as hit half-way between entry and exit.
    bool analyze(const TBBox3d& Aboundbox) override;

protected:
    // The slab test of a ray without end in front of its origin: the parameters at which
    // it enters and leaves the box; false when it misses or the box lies behind.
    bool rayThroughBox(const TBBox3d& Aboundbox, double& entry, double& exit) const;

    ToglRay m_ray;
    ToglTriangle m_intersectedOriginalTriangle;

private:
    // Intersects triangle (A, B, C); true when the hit counted.
    bool analyzeTriangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac);
    // The checked callback's verdict on a hit at Atv, then the detection.
    bool acceptHit(double Atv);

    TAnalyzerRayIntersectionCheckedEvent m_onIntersectionChecked;
    TAnalyzerRayIntersectionDetectedEvent m_onIntersectionDetected;
};

// The best hit so far and what it belongs to.
struct TAnalyzerRayBarrier {
    double m_tv = 0.0;
    ToglTriangle m_tvtriangle;
    ToglObject* m_tvobject = nullptr;
    ToglContentInterface* m_tvcontent = nullptr;
    ToglContentInterface* m_tvsubcontent = nullptr;
    ToglSceneNodeInterface* m_tvscene = nullptr;
    TGUID m_tvcontext{};

    // Parameter AinitTV and nothing hit.
    void init(double AinitTV);
    // Takes triangle, object, content, sub-content, scene node and context from Aanalyzer.
    void define(const TAnalyzerRay& Aanalyzer);
    // The path of the scene node hit; empty without one.
    std::string getBarrierInfo() const;
    // What the hit object's metadata says of it at that level; empty without either.
    std::string getBarrierObjectInfo(int32_t AinfoLevel) const;
    // The path, then the fullest object description in brackets, or whichever is there.
    std::string getBarrier() const;
};

// A ray analyser that keeps one hit in its barrier.
class TAnalyzerRayIntersectionAbstract : public TAnalyzerRay {
    VX_CLASS(TAnalyzerRayIntersectionAbstract)
public:
    explicit TAnalyzerRayIntersectionAbstract(double AinitTV) : m_initTV(AinitTV) {}

    const TAnalyzerRayBarrier& barrier() const { return m_barrier; }
    using TAnalyzerRay::reset;
    // Takes the ray and empties the barrier.
    void reset(const ToglRay& Aray) override;
    void setTV(double Atv) { m_barrier.init(Atv); }
    using TAnalyzerRay::getIntersection;
    // The point of the barrier's hit.
    TFloat3d getIntersection() const { return getIntersection(m_barrier.m_tv); }
    // The hit becomes the barrier, then the detected callback hears of it.
    void intersectionDetected(double Atv) override;

protected:
    double m_initTV;
    TAnalyzerRayBarrier m_barrier;
};

// A ray that goes on without end in front of its origin.
class TAnalyzerRayIntersectionImaginarAbstract : public TAnalyzerRayIntersectionAbstract {
    VX_CLASS(TAnalyzerRayIntersectionImaginarAbstract)
public:
    // The barrier starts beyond every hit.
    static constexpr double INIT_TV = 1.7e308;

    TAnalyzerRayIntersectionImaginarAbstract() : TAnalyzerRayIntersectionAbstract(INIT_TV) {}

    bool checkBoundBox(const TBBox3d& Aboundbox) override;
    bool acceptTV(double Atv) override { return Atv > 0.0; }
};

// Keeps the nearest hit: after a walk the barrier holds it, and its content stays null
// when nothing was hit.
class TAnalyzerRayIntersectionImaginar : public TAnalyzerRayIntersectionImaginarAbstract {
    VX_CLASS(TAnalyzerRayIntersectionImaginar)
public:
    void intersectionDetected(double Atv) override;
};

} // namespace vx
