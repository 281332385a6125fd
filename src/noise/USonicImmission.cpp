/*
 * Hands receiver points to the noise calculation and keeps the level calculated for a single
 * point. Position, height and result all start from tryGetPoint, which a derived class answers, so
 * they fail when it does. createResult also needs a level stored earlier by setImmission.
 */
#include "noise/USonicImmission.h"

#include "engine/binding/noise.h"
#include "noise/UDBSonicResult.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TSonicImmissionInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSonicImmissionPointInterface, TSonicImmissionInterface)
VX_REGISTER_CLASS(TDBSonicImmissions, TDBObjectBase)

std::unique_ptr<TImmissionPoint> TSonicImmission::asImmissionPoint() const {
    // The engine receiver takes the ground point and h apart: position.z 104 with h 4 gives ground
    // at 100.
    return TImmissionPoint::Factory::Get(makeFloat3d(position.x, position.y, position.z - h), h);
}

void TSonicImmissionPointInterface::setImmission(int32_t, double Aimmission) {
    m_immissionValue = Aimmission;
    // The flag tells a stored level of 0 from no level at all.
    m_immissionIsValid = true;
}

bool TSonicImmissionPointInterface::getImmissionPosition(TSonicPlanningInterface*, int32_t,
                                                         TFloat2d& position) {
    TSonicImmission point;
    if (!tryGetPoint(point))
        return false;
    position.init(point.position.x, point.position.y);
    return true;
}

bool TSonicImmissionPointInterface::getImmissionHeight(TSonicCalculatorModel*, const TFloat2d&,
                                                       double& height) {
    TSonicImmission point;
    if (!tryGetPoint(point))
        return false;
    height = point.position.z;
    return true;
}

std::unique_ptr<TDBSonicResult> TSonicImmissionPointInterface::createResult(TSonicModelInterface*) {
    TSonicImmission point;
    if (!m_immissionIsValid || !tryGetPoint(point))
        return nullptr;
    TGridDefinitionRC grid;
    // A grid for one node at the point itself; y is passed before x here.
    grid.init(0, 0, point.position.y, point.position.x, 1, 1);
    auto result = std::make_unique<TDBSonicResult>(grid);
    result->add(1, 1, point.position, m_immissionValue);
    return result;
}

} // namespace vx
