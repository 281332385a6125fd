#pragma once

// The calculators of the noise calculation: each one works through a contiguous range of
// the receivers of one receiver object on a thread of its own, walking every source
// subsection by subsection and letting the engine's section calculator give each share.
// What a calculator changes while it works (ground model, plannings, section, source
// iterators) is its own, so calculators never wait for each other.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/UDBObject.h"
#include "core/UTrustee.h"
#include "noise/USonicEmission.h"
#include "noise/USonicImmission.h"

namespace vx {

class TDBOutline3d;
class TEmissionPoint;
class TSonic;
class TSonicCalculatorModel;
class TSonicPlanningInterface;
class TSonicSection;

// The guide codes the engine's emission points take.
inline constexpr int32_t SONIC_GUIDE_RLS19 = 0;
inline constexpr int32_t SONIC_GUIDE_RLS90 = 1;
inline constexpr int32_t SONIC_GUIDE_BIMSCHV = 2;

// "RLS19" 0, "BImSchV" 2, any other guide name 1.
int32_t sonicGuideCode(const std::string& Aguide);

class TSonicCalculatorInterface : public TObject {
    VX_CLASS(TSonicCalculatorInterface)
public:
    // No thread runs until start; the range is empty.
    explicit TSonicCalculatorInterface(std::string Aname);
    // Waits for a started thread to end.
    ~TSonicCalculatorInterface() override;

    const std::string& name() const { return m_name; }
    int32_t immissionInd() const { return m_immissionInd; }
    int32_t immissionStart() const { return m_immissionStart; }
    int32_t immissionEnd() const { return m_immissionEnd; }
    void setRange(int32_t AimmissionStart, int32_t AimmissionEnd);

    // Runs execute on a new thread; join waits for it to end (nothing when none runs).
    void start();
    void join();
    // Calculates the receivers of the range in order, counting each one finished.
    void execute();

    // Receivers finished; any thread may read it while the calculator runs.
    int32_t getCalced() const { return m_calced.getValue(); }
    int32_t todo() const { return m_immissionEnd - m_immissionStart - getCalced() + 1; }
    bool ready() const { return todo() == 0; }

    virtual void calcImmission(int32_t Aind) = 0;
    virtual std::string getGuideName() const = 0;

protected:
    std::string m_name;
    int32_t m_immissionInd = 0;
    int32_t m_immissionStart = 0;
    int32_t m_immissionEnd = 0;
    TSignal m_calced;

private:
    std::thread m_thread;
};

class TSonicCalculatorAbstract : public TSonicCalculatorInterface {
    VX_CLASS(TSonicCalculatorAbstract)
public:
    // Asonic and Aimmissions are only referred to; the calculator makes its own model of
    // Asonic's world and a section on that model's ground.
    TSonicCalculatorAbstract(std::string Aname, TSonic& Asonic, TSonicImmissionInterface& Aimmissions);
    ~TSonicCalculatorAbstract() override;

    // Sums the energies of every source subsection within 2500 of receiver Aind and stores
    // the level; a receiver whose position or height is unknown keeps its level.
    void calcImmission(int32_t Aind) override;
    // The hull points handed to the engine, for the current section; null without a hull.
    virtual std::unique_ptr<TDBOutline3d> createSectionHull(TSonicPlanningInterface* Aplanning);

    TSonicCalculatorModel& model() { return *m_model; }
    TSonicSection& section() { return *m_section; }

protected:
    // The energy sum of one source at the current receiver.
    double calcEmission(TSonicEmissionInterface& Aemission, int32_t Aguide, const TImmissionPoint& Areceiver);

    TSonic& m_sonic;
    std::unique_ptr<TSonicCalculatorModel> m_model;
    TSonicImmissionInterface& m_immissions;
    // Each source's iterator, kept for every receiver of this calculator.
    std::unordered_map<TSonicEmissionInterface*, std::unique_ptr<TSonicEmissionIteratorInterface>>
        m_emmissionIterators;
    TSonicEmissionLocation m_emissionlocation{};
    TSonicImmission m_immission{};
    std::unique_ptr<TEmissionPoint> m_emission;
    std::unique_ptr<TSonicSection> m_section;
};

class TSonicCalculatorBImSchV : public TSonicCalculatorAbstract {
    VX_CLASS(TSonicCalculatorBImSchV)
public:
    using TSonicCalculatorAbstract::TSonicCalculatorAbstract;
    std::string getGuideName() const override { return "BImSchV"; }
    // Hull points a little above the road near its axis are lowered towards the road; null
    // when a point's road height is unknown, and then the section goes without a hull.
    std::unique_ptr<TDBOutline3d> createSectionHull(TSonicPlanningInterface* Aplanning) override;
};

class TSonicCalculatorRLS90 : public TSonicCalculatorAbstract {
    VX_CLASS(TSonicCalculatorRLS90)
public:
    using TSonicCalculatorAbstract::TSonicCalculatorAbstract;
    std::string getGuideName() const override { return "RLS90"; }
};

class TSonicCalculatorRLS19 : public TSonicCalculatorAbstract {
    VX_CLASS(TSonicCalculatorRLS19)
public:
    using TSonicCalculatorAbstract::TSonicCalculatorAbstract;
    std::string getGuideName() const override { return "RLS19"; }
};

// The calculator of a guide ("BImSchV", "RLS90", "RLS19"); null for any other text.
std::unique_ptr<TSonicCalculatorAbstract> createSonicCalculator(const std::string& Aguide, std::string Aname,
                                                                TSonic& Asonic,
                                                                TSonicImmissionInterface& Aimmissions);

} // namespace vx
