/*
 * Implements the line sources of the noise calculation: how a line is set up, which way type holds
 * at a station, and which level a road emits. A line owns its intervals and offset curve, and
 * hands out a separate iterator per request for the walk over its subsections. The lookups here
 * change no members, so several calculators can share one source.
 */
#include "noise/USonicEmission.h"

#include <cmath>
#include <utility>

#include "core/UDBArrays.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geodesy/stationing/UIntervals2d.h"
#include "noise/USonicEmissionLineIterator.h"
#include "resources/UApplication.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicEmissionInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSonicEmissionLine, TSonicEmissionInterface)
VX_REGISTER_ABSTRACT_CLASS(TSonicJunctionPointInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSonicEmissionLineRoad, TSonicEmissionLine)
VX_REGISTER_ABSTRACT_CLASS(TSonicEmissionIteratorInterface, TObject)
VX_REGISTER_CLASS(TDBSonicEmissions, TDBObjectBase)

TSonicEmissionLine::TSonicEmissionLine(TSonicVirtualModelInterface* Adata, double AstepEmissionMin,
                                       double AstepEmissionMax,
                                       std::unique_ptr<TIntervals2dInterface> Aintervals,
                                       std::unique_ptr<TDBSortFloat2d> AdeltaT)
    : TSonicEmissionInterface(Adata), m_intervals(std::move(Aintervals)), m_deltaT(std::move(AdeltaT)),
      m_stepEmissionMin(AstepEmissionMin), m_stepEmissionMax(AstepEmissionMax) {
    // Missing intervals or offsets become empty lists, so the accessors can dereference them
    // without a check.
    if (!m_intervals)
        m_intervals = std::make_unique<TIntervals2dBase>();
    if (!m_deltaT)
        m_deltaT = std::make_unique<TDBSortFloat2d>();
    m_intervals->getMinMax(m_defb);
    // The line is still constructed when its steps are unusable; the message is skipped if no
    // process log is set.
    if (!walkable())
        if (TProcessLogInterface* log = application().processLog)
            log->addError("A noise source line with the subsection lengths " + floatToStr(m_stepEmissionMin) +
                          " and " + floatToStr(m_stepEmissionMax) +
                          " cannot be cut into subsections; it emits nothing.");
}

// Defined here because the header only forward-declares the types of the owned members, which must
// be complete to be deleted.
TSonicEmissionLine::~TSonicEmissionLine() = default;

bool TSonicEmissionLine::walkable() const {
    // The growth may be zero or negative, but not infinite or NaN.
    return std::isfinite(m_stepEmissionMin) && m_stepEmissionMin > 0.0 && std::isfinite(m_stepEmissionMax);
}

std::unique_ptr<TSonicEmissionIteratorInterface>
TSonicEmissionLine::getEmissionIterator(TSonicPlanningInterface* Aplanning) {
    return std::make_unique<TSonicEmissionLineIterator>(Aplanning, this);
}

int32_t TSonicEmissionLine::getEmissionsWayType(double Astation) {
    // The binary search keeps no state, so calculators on several threads may ask at once.
    const int32_t count = m_intervals->maxind();
    int32_t ind = m_intervals->searchStartIndex(Astation);
    if (ind > count)
        ind = count;
    // Also catches an empty list, where the clamp above has brought the index down to 0.
    if (ind < 1)
        return 0;
    const TIntervals2dData* item = m_intervals->getItemData(ind);
    // The end belongs to the interval: with 0 to 200 tagged 1, station 200 gives 1 and 200.5 gives
    // 0.
    return Astation <= item->interval.y ? item->data.m_data.tag : 0;
}

// The list pointer is taken from the own list when none is passed, so m_ownJunctionPoints must
// stay declared before m_junctionPoints.
TSonicEmissionLineRoad::TSonicEmissionLineRoad(TSonicVirtualModelInterface* Adata, double AstepEmissionMin,
                                               double AstepEmissionMax,
                                               std::unique_ptr<TIntervals2dInterface> Aintervals,
                                               std::unique_ptr<TDBSortFloat2d> AdeltaT, double ALw,
                                               double AemissionHeight, TDBObject* AjunctionPoints)
    : TSonicEmissionLine(Adata, AstepEmissionMin, AstepEmissionMax, std::move(Aintervals),
                         std::move(AdeltaT)),
      m_Lw(ALw), m_emissionHeight(AemissionHeight),
      m_ownJunctionPoints(AjunctionPoints ? nullptr : std::make_unique<TDBObject>(false)),
      m_junctionPoints(AjunctionPoints ? AjunctionPoints : m_ownJunctionPoints.get()) {}

TSonicEmissionLineRoad::~TSonicEmissionLineRoad() = default;

// The height number is ignored, as a road has one level; what L_w held before is freed.
bool TSonicEmissionLineRoad::getEmissions(int32_t, std::unique_ptr<TDBFloat>& L_w) {
    L_w = std::make_unique<TDBFloat>();
    L_w->add(m_Lw);
    return true;
}

} // namespace vx
