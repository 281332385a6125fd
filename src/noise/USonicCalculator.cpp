/*
 * Computes the noise level at a range of receivers, on a thread of its own once start is called.
 * For each receiver the emissions are walked location by location; each source height gets a
 * section to the receiver, whose terrain and hull go to a section calculator. The resulting levels
 * are added as energies and turned back into one level at the end. Section, emission and receiver
 * are members that each step overwrites, so one calculator can work on just one receiver at a
 * time.
 */
#include "noise/USonicCalculator.h"

#include <cmath>

#include "core/UKMInterface.h"
#include "engine/binding/noise.h"
#include "engine/binding/polygons.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlineEngine.h"
#include "noise/USonic.h"
#include "noise/USonicCalculatorModel.h"
#include "noise/USonicModelInterface.h"
#include "noise/USonicPlanningInterface.h"
#include "noise/USonicSection.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicCalculatorInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSonicCalculatorAbstract, TSonicCalculatorInterface)
VX_REGISTER_ABSTRACT_CLASS(TSonicCalculatorBImSchV, TSonicCalculatorAbstract)
VX_REGISTER_ABSTRACT_CLASS(TSonicCalculatorRLS90, TSonicCalculatorAbstract)
VX_REGISTER_ABSTRACT_CLASS(TSonicCalculatorRLS19, TSonicCalculatorAbstract)

namespace {

// Sources farther than this from the receiver end the walk of that source.
constexpr double kMaxDistance = 2500.0;
// Energy sums and water lengths up to this count as zero.
constexpr double kEps = 1e-8;

} // namespace

// An unknown name falls back to RLS90 here, while createSonicCalculator returns null for it.
int32_t sonicGuideCode(const std::string& Aguide) {
    if (Aguide == "RLS19")
        return SONIC_GUIDE_RLS19;
    if (Aguide == "BImSchV")
        return SONIC_GUIDE_BIMSCHV;
    return SONIC_GUIDE_RLS90;
}

// ---------------------------------------------------------------------------------------
// TSonicCalculatorInterface

TSonicCalculatorInterface::TSonicCalculatorInterface(std::string Aname) : m_name(std::move(Aname)) {}

// Destroying a std::thread that is still joinable ends the program. Derived classes whose members
// the thread uses must join in their own destructor, as this one runs after those members are
// gone.
TSonicCalculatorInterface::~TSonicCalculatorInterface() {
    join();
}

// Both ends are included; a start above the end computes nothing. Call it before start, because
// the thread reads both values without a lock.
void TSonicCalculatorInterface::setRange(int32_t AimmissionStart, int32_t AimmissionEnd) {
    m_immissionStart = AimmissionStart;
    m_immissionEnd = AimmissionEnd;
}

// An earlier thread must be joined first: assigning to a joinable std::thread ends the program.
void TSonicCalculatorInterface::start() {
    m_thread = std::thread([this] { execute(); });
}

void TSonicCalculatorInterface::join() {
    if (m_thread.joinable())
        m_thread.join();
}

void TSonicCalculatorInterface::execute() {
    for (int32_t i = m_immissionStart; i <= m_immissionEnd; ++i) {
        m_immissionInd = i;
        calcImmission(i);
        // Counts receivers passed, including those that calcImmission left without a result.
        m_calced.inc();
    }
}

// ---------------------------------------------------------------------------------------
// TSonicCalculatorAbstract

TSonicCalculatorAbstract::TSonicCalculatorAbstract(std::string Aname, TSonic& Asonic,
                                                   TSonicImmissionInterface& Aimmissions)
    : TSonicCalculatorInterface(std::move(Aname)), m_sonic(Asonic),
      m_model(std::make_unique<TSonicCalculatorModel>(*Asonic.model())), m_immissions(Aimmissions),
      m_section(std::make_unique<TSonicSection>(m_model->ground())) {}

TSonicCalculatorAbstract::~TSonicCalculatorAbstract() {
    // The thread uses the members below; it ends before they go.
    join();
}

std::unique_ptr<TDBOutline3d> TSonicCalculatorAbstract::createSectionHull(TSonicPlanningInterface*) {
    return m_section->createHullWithoutEmissionAndImmission();
}

void TSonicCalculatorAbstract::calcImmission(int32_t Aind) {
    TSonicConstants* constants = TSonic::getSonicConstants();
    if (!constants)
        return;
    const int32_t guide = sonicGuideCode(getGuideName());
    TSonicVirtualModelInterface* virtualModel = m_immissions.virtualModel();
    TSonicPlanningInterface* planning = virtualModel ? m_model->getPlanning(virtualModel) : nullptr;
    TFloat2d position{};
    double height = 0.0;
    // The height is looked up at the position, so the position comes first. If either is missing,
    // the receiver's result is not touched.
    if (!m_immissions.getImmissionPosition(planning, Aind, position) ||
        !m_immissions.getImmissionHeight(m_model.get(), position, height))
        return;
    m_immission.position = makeFloat3d(position.x, position.y, height);
    m_immission.h = m_immissions.getImmissionLocalHeight();
    const std::unique_ptr<TImmissionPoint> receiver = m_immission.asImmissionPoint();
    double sum = 0.0;
    for (int32_t i = 1; i <= m_sonic.getEmissionCount(); ++i)
        sum += calcEmission(*m_sonic.getEmission(i), guide, *receiver);
    // Two sources of 60 dB give 10^6 + 10^6, which is about 63 dB. Without any contribution the
    // result is 0, as the logarithm of 0 would be minus infinity.
    m_immissions.setImmission(Aind, sum > kEps ? 10.0 * std::log10(sum) : 0.0);
}

// Returns the emission's share as a sum of energies, not as a level, so that the caller can add
// the shares up.
double TSonicCalculatorAbstract::calcEmission(TSonicEmissionInterface& Aemission, int32_t Aguide,
                                              const TImmissionPoint& Areceiver) {
    TSonicConstants* constants = TSonic::getSonicConstants();
    TSonicPlanningInterface* planning =
        Aemission.virtualModel() ? m_model->getPlanning(Aemission.virtualModel()) : nullptr;
    // The iterator is made once per emission and kept for later receivers; initEmission sets it to
    // the current one. The reference is to the map's own slot, so the assignment below stores it.
    std::unique_ptr<TSonicEmissionIteratorInterface>& iterator = m_emmissionIterators[&Aemission];
    if (!iterator)
        iterator = Aemission.getEmissionIterator(planning);
    if (!iterator || !iterator->initEmission(m_immission))
        return 0.0;
    const auto* road = dynamic_cast<const TSonicEmissionLineRoad*>(&Aemission);
    const TFloat2d receiverPlan = makeFloat2d(m_immission.position.x, m_immission.position.y);
    double sum = 0.0;
    do {
        // In a do-while loop continue goes to the condition, so the iterator still moves on.
        if (!iterator->getLocation(m_emissionlocation))
            continue;
        // Ends the walk instead of skipping the location, so what the iterator would deliver
        // afterwards is not looked at, even if it were nearer.
        if (getDistance3d(m_emissionlocation.position, m_immission.position) > kMaxDistance)
            break;
        for (int32_t j = 1; j <= Aemission.getHeights(); ++j) {
            if (!iterator->getEmission(m_emissionlocation, j, Aguide, m_emission))
                continue;
            const TFloat2d sourcePlan =
                makeFloat2d(m_emissionlocation.position.x, m_emissionlocation.position.y);
            m_section->reset(sourcePlan, receiverPlan, 0.0, m_emissionlocation.d2d);
            m_model->makeSonicSection(planning, *m_section);
            m_section->calcHull(m_emission->GetPosition().z, m_immission.position.z);
            const std::unique_ptr<TPolyline3D> terrain = toPolyline3D(*m_section->createTerrain());
            std::unique_ptr<TImmissionSectionCalculator> calculator;
            // The hull can be null even when the profile has one, as createSectionHull may reject
            // it; the calculation then uses the terrain alone.
            std::unique_ptr<TDBOutline3d> hull =
                m_section->profile().hasHull() ? createSectionHull(planning) : nullptr;
            if (hull) {
                const std::unique_ptr<TPolyline3D> rubber = toPolyline3D(*hull);
                calculator = TImmissionSectionCalculator::Factory::Get(
                    &Areceiver, m_emission.get(), constants, terrain.get(), rubber.get());
            } else {
                calculator = TImmissionSectionCalculator::Factory::Get(&Areceiver, m_emission.get(),
                                                                       constants, terrain.get());
            }
            if (calculator) {
                if (road)
                    for (int32_t k = 1; k <= road->junctionPoints().maxind(); ++k)
                        if (auto* junction = dynamic_cast<TSonicJunctionPointInterface*>(
                                road->junctionPoints().getObject(k)))
                            calculator->AddJunctionPoint(junction->createRoadJunctionPoint().get());
                const double water = m_section->getWaterSectionLength();
                if (water > kEps)
                    calculator->SetWaterSectionLength(water);
                const double level = calculator->CalculateImmission();
                // A level of 50 adds 10^5; levels of 0 or less add nothing.
                if (level > 0)
                    sum += std::pow(10.0, 0.1 * level);
            }
            m_emission.reset();
        }
    } while (iterator->nextEmission());
    // Also reached after the break above, so each successful initEmission is matched by this call.
    iterator->doneEmission();
    return sum;
}

// ---------------------------------------------------------------------------------------
// TSonicCalculatorBImSchV

std::unique_ptr<TDBOutline3d> TSonicCalculatorBImSchV::createSectionHull(TSonicPlanningInterface* Aplanning) {
    if (!m_section->profile().hasHull())
        return nullptr;
    std::unique_ptr<TDBOutline3d> hull = m_section->createHullWithoutEmissionAndImmission();
    TKMInterface* km = Aplanning ? Aplanning->km() : nullptr;
    if (!km)
        return hull;
    for (int32_t i = 1; i <= hull->maxind(); ++i) {
        TFloat3d& point = *hull->getItemFloat3dData(i);
        const TFloat2d plan = makeFloat2d(point.x, point.y);
        TFloat2d relative{};
        // The first point without a station ends the loop: points already lowered stay so, the
        // rest keep their height. A point 2 or more from the axis ends it in the same way.
        if (!km->absTorel(plan, relative, true))
            break;
        TFloat2d onAxis{};
        km->get2dK(relative.x, 0.0, onAxis);
        if (getDistance2d(onAxis, plan) >= 2.0)
            break;
        double road = 0.0;
        // This answer discards the whole hull, including points already changed.
        if (km->getH(relative.x, relative.y, 0.0, road) == -2)
            return nullptr;
        const double dz = point.z - road;
        // With the road at 100 and the point at 100.8, dz is 0.8 and the point drops to 100 + 0.7
        // * 0.8 = 100.56. Differences of exactly 0.5 or 1 are left alone.
        if (dz > 0.5 && dz < 1.0)
            point.z = road + 0.7 * dz;
    }
    return hull;
}

// The guide name must match exactly; for any other the result is null, which the caller has to
// check.
std::unique_ptr<TSonicCalculatorAbstract> createSonicCalculator(const std::string& Aguide, std::string Aname,
                                                                TSonic& Asonic,
                                                                TSonicImmissionInterface& Aimmissions) {
    if (Aguide == "BImSchV")
        return std::make_unique<TSonicCalculatorBImSchV>(std::move(Aname), Asonic, Aimmissions);
    if (Aguide == "RLS90")
        return std::make_unique<TSonicCalculatorRLS90>(std::move(Aname), Asonic, Aimmissions);
    if (Aguide == "RLS19")
        return std::make_unique<TSonicCalculatorRLS19>(std::move(Aname), Asonic, Aimmissions);
    return nullptr;
}

} // namespace vx
