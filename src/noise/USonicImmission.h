#pragma once

// Receivers of the noise calculation: objects holding one or many receiver points whose
// levels the calculators store, and the record that passes one receiver point around.

#include <cstdint>
#include <memory>

#include "core/UDBObject.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBSonicResult;
class TImmissionPoint;
class TSonicCalculatorModel;
class TSonicModelInterface;
class TSonicPlanningInterface;
class TSonicVirtualModelInterface;

struct TSonicImmission {
    // Plan position and the receiver's absolute height.
    TFloat3d position{};
    // The receiver's height above the ground.
    double h = 0.0;

    // A new engine receiver on the ground below the receiver, at h above it.
    std::unique_ptr<TImmissionPoint> asImmissionPoint() const;
};

class TSonicImmissionInterface : public TObject {
    VX_CLASS(TSonicImmissionInterface)
public:
    explicit TSonicImmissionInterface(TSonicVirtualModelInterface* AvirtualModel)
        : m_virtualModel(AvirtualModel) {}

    // The road whose planning places the receivers; may be null.
    TSonicVirtualModelInterface* virtualModel() const { return m_virtualModel; }

    // The receivers' height above ground.
    virtual double getImmissionLocalHeight() = 0;
    virtual int32_t getImmissionsCount() = 0;
    // The level calculated for point Aind (1-based).
    virtual double getImmission(int32_t Aind) = 0;
    virtual bool getImmissionPosition(TSonicPlanningInterface* Aplanning, int32_t Aind,
                                      TFloat2d& position) = 0;
    // The receiver's absolute height at the position.
    virtual bool getImmissionHeight(TSonicCalculatorModel* Amodel, const TFloat2d& Aposition,
                                    double& height) = 0;
    // Stores a level. Calculators on several threads store different indices at once, so
    // each index must be stored without touching the others.
    virtual void setImmission(int32_t Aind, double Aimmission) = 0;
    // The levels as a new result grid; null when there is nothing to show.
    virtual std::unique_ptr<TDBSonicResult> createResult(TSonicModelInterface* Amodel) = 0;

protected:
    TSonicVirtualModelInterface* m_virtualModel;
};

// A receiver object of one point.
class TSonicImmissionPointInterface : public TSonicImmissionInterface {
    VX_CLASS(TSonicImmissionPointInterface)
public:
    using TSonicImmissionInterface::TSonicImmissionInterface;

    double immissionValue() const { return m_immissionValue; }
    bool immissionIsValid() const { return m_immissionIsValid; }

    int32_t getImmissionsCount() override { return 1; }
    double getImmission(int32_t) override { return m_immissionValue; }
    void setImmission(int32_t Aind, double Aimmission) override;
    // The plan position and the height of the point.
    bool getImmissionPosition(TSonicPlanningInterface* Aplanning, int32_t Aind, TFloat2d& position) override;
    bool getImmissionHeight(TSonicCalculatorModel* Amodel, const TFloat2d& Aposition,
                            double& height) override;
    // A result of one node at the point with its level; null before a level was stored or
    // when the point cannot be given.
    std::unique_ptr<TDBSonicResult> createResult(TSonicModelInterface* Amodel) override;

    // The point; false when the application cannot give it.
    virtual bool tryGetPoint(TSonicImmission& point) = 0;

protected:
    double m_immissionValue = 0.0;
    bool m_immissionIsValid = false;
};

// Lists of receiver objects; they free the objects they hold.
class TDBSonicImmissions : public TDBObjectBase {
    VX_CLASS(TDBSonicImmissions)
public:
    explicit TDBSonicImmissions(int32_t Aautoinc = 64) : TDBObjectBase(Aautoinc) {}

    TSonicImmissionInterface* getImmission(int32_t Aind) const {
        return static_cast<TSonicImmissionInterface*>(getObject(Aind));
    }
};

} // namespace vx
