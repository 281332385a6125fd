#pragma once

// Sound sources of the noise calculation: lines along a road axis that emit on station
// intervals, the iterators that cut them into subsections for one receiver, and the
// record that passes a source location around.

#include <cstdint>
#include <memory>

#include "core/UDBObject.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "noise/USonicImmission.h"

namespace vx {

class TDBFloat;
class TDBFloat3d;
class TDBSortFloat2d;
class TEmissionPoint;
class TIntervals2dInterface;
class TRoadJunctionPoint;
class TSonicEmissionIteratorInterface;
class TSonicPlanningInterface;
class TSonicVirtualModelInterface;

struct TSonicEmissionLocation {
    TFloat3d position{};
    double station = 0.0;
    // The axis direction at the station.
    TFloat2d tangent{};
    // Radians, 0 to pi: between the axis direction and the plan direction to the receiver.
    double alpha = 0.0;
    // Plan distance to the receiver.
    double d2d = 0.0;
};

class TSonicEmissionInterface : public TObject {
    VX_CLASS(TSonicEmissionInterface)
public:
    explicit TSonicEmissionInterface(TSonicVirtualModelInterface* AvirtualModel)
        : m_virtualModel(AvirtualModel) {}

    // The road the source belongs to; not owned.
    TSonicVirtualModelInterface* virtualModel() const { return m_virtualModel; }

    // The source height above ground of height number Aheight (1-based).
    virtual double getHeight(int32_t Aheight) = 0;
    virtual int32_t getHeights() = 0;
    virtual double getEmissionLocalHeight(int32_t Aheight) { return getHeight(Aheight); }
    // A new iterator over the source for one calculator.
    virtual std::unique_ptr<TSonicEmissionIteratorInterface>
    getEmissionIterator(TSonicPlanningInterface* Aplanning) = 0;
    virtual int32_t getEmissionsWayType(double Astation) = 0;
    // A new list of the emission levels of a height; false when there are none.
    virtual bool getEmissions(int32_t Aheight, std::unique_ptr<TDBFloat>& L_w) = 0;
    // Whether the levels are per octave band.
    virtual bool hasOctaves() = 0;

protected:
    TSonicVirtualModelInterface* m_virtualModel;
};

// A source line along the road's axis, emitting on station intervals whose integer tags
// are the way types, at a lateral offset that follows the station.
class TSonicEmissionLine : public TSonicEmissionInterface {
    VX_CLASS(TSonicEmissionLine)
public:
    // Owns the intervals and the offset curve. AstepEmissionMin is the length of the
    // subsections at the receiver, AstepEmissionMax the growth of their lengths away from
    // it. A line whose minimal step is not a positive number, or whose growth is not a
    // number, could never be walked: it emits nothing, which is logged here once.
    TSonicEmissionLine(TSonicVirtualModelInterface* Adata, double AstepEmissionMin, double AstepEmissionMax,
                       std::unique_ptr<TIntervals2dInterface> Aintervals,
                       std::unique_ptr<TDBSortFloat2d> AdeltaT);
    ~TSonicEmissionLine() override;

    const TIntervals2dInterface& intervals() const { return *m_intervals; }
    // Start of the first and end of the last interval when the line was made.
    const TFloat2d& defb() const { return m_defb; }
    const TDBSortFloat2d& deltaT() const { return *m_deltaT; }
    double stepEmissionMin() const { return m_stepEmissionMin; }
    double stepEmissionMax() const { return m_stepEmissionMax; }
    // The steps let the line be cut into subsections.
    bool walkable() const;

    std::unique_ptr<TSonicEmissionIteratorInterface>
    getEmissionIterator(TSonicPlanningInterface* Aplanning) override;
    // The tag of the interval holding the station, 0 when none.
    int32_t getEmissionsWayType(double Astation) override;

private:
    std::unique_ptr<TIntervals2dInterface> m_intervals;
    TFloat2d m_defb{};
    std::unique_ptr<TDBSortFloat2d> m_deltaT;
    double m_stepEmissionMin;
    double m_stepEmissionMax;
};

// A road junction of the world model, handed to every section calculator of the roads
// that list it.
class TSonicJunctionPointInterface : public TObject {
    VX_CLASS(TSonicJunctionPointInterface)
public:
    virtual std::unique_ptr<TRoadJunctionPoint> createRoadJunctionPoint() = 0;
};

// The line source of a road: one height, one level, no octave bands.
class TSonicEmissionLineRoad : public TSonicEmissionLine {
    VX_CLASS(TSonicEmissionLineRoad)
public:
    // AjunctionPoints (TSonicJunctionPointInterface objects) is not freed by the road;
    // without one the road has an empty list of its own.
    TSonicEmissionLineRoad(TSonicVirtualModelInterface* Adata, double AstepEmissionMin,
                           double AstepEmissionMax, std::unique_ptr<TIntervals2dInterface> Aintervals,
                           std::unique_ptr<TDBSortFloat2d> AdeltaT, double ALw, double AemissionHeight,
                           TDBObject* AjunctionPoints);
    ~TSonicEmissionLineRoad() override;

    double Lw() const { return m_Lw; }
    double emissionHeight() const { return m_emissionHeight; }
    const TDBObject& junctionPoints() const { return *m_junctionPoints; }

    double getHeight(int32_t) override { return m_emissionHeight; }
    int32_t getHeights() override { return 1; }
    bool getEmissions(int32_t Aheight, std::unique_ptr<TDBFloat>& L_w) override;
    bool hasOctaves() override { return false; }

private:
    double m_Lw;
    double m_emissionHeight;
    std::unique_ptr<TDBObject> m_ownJunctionPoints;
    TDBObject* m_junctionPoints;
};

// Walks a source for one receiver after another: initEmission, then getLocation and
// getEmission for each subsection until nextEmission answers false, then doneEmission.
class TSonicEmissionIteratorInterface : public TObject {
    VX_CLASS(TSonicEmissionIteratorInterface)
public:
    // The planning of the source's road; not owned.
    explicit TSonicEmissionIteratorInterface(TSonicPlanningInterface* Amodel) : m_model(Amodel) {}

    TSonicPlanningInterface* model() const { return m_model; }

    virtual bool initEmission(const TSonicImmission& Aimmission) = 0;
    virtual bool nextEmission() = 0;
    virtual bool getLocation(TSonicEmissionLocation& location) = 0;
    virtual bool getSubsection(TFloat2d& subsectionInterval) = 0;
    // A new engine emission point of the current subsection at the location, replacing
    // (and freeing) what Aemission held; false and null when the source has no levels.
    virtual bool getEmission(const TSonicEmissionLocation& Alocation, int32_t Aheight, int32_t Aguide,
                             std::unique_ptr<TEmissionPoint>& emission) = 0;
    virtual void doneEmission() = 0;
    // The subsections around a station: the 3-D ends of each emitting one in Alines, the
    // stations of its ends in Astations.
    virtual void getEmissionSegments(double Astation, TDBFloat3d& lines, TDBFloat& stations) = 0;

protected:
    TSonicPlanningInterface* m_model;
};

// Lists of sources; they free the sources they hold.
class TDBSonicEmissions : public TDBObjectBase {
    VX_CLASS(TDBSonicEmissions)
public:
    explicit TDBSonicEmissions(int32_t Aautoinc = 64) : TDBObjectBase(Aautoinc) {}

    TSonicEmissionInterface* getEmission(int32_t Aind) const {
        return static_cast<TSonicEmissionInterface*>(getObject(Aind));
    }
};

} // namespace vx
