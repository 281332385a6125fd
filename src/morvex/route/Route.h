#pragma once

// The construction calls of route geometry (docs/route-geometry.md) and what the route
// modules share inside the library.

#include <cstdint>
#include <memory>
#include <vector>

#include "morvex/morvex.h"

#ifdef __cplusplus
extern "C" {
#endif

// One horizontal element: start point, heading (radians from the x axis), length and the
// curvature at its start and end (left turns positive). Equal curvatures make a straight
// (both 0) or a circular arc, different ones a clothoid.
typedef struct MvxPlanElement {
    double x, y, heading, length, k0, k1;
} MvxPlanElement;

// A new element of the kind its curvatures give, starting at AstartStation; 0 for a
// length that is not positive or a value that is no finite number.
MvxRef mvx_RouteElement2D_Create(const MvxPlanElement* Aelement, double AstartStation);
// A new curve of Acount elements (they need not join) from AstartStation; 0 as above.
MvxRef mvx_Curve2D_Create(const MvxPlanElement* Aelements, int32_t Acount, double AstartStation);
// A new route whose axis runs along a copy of the curve Acurve; 0 when Acurve is no curve.
MvxRef mvx_RoutePas_Create(MvxRef Acurve);

#ifdef __cplusplus
}
#endif

#include "morvex/generic/GenericObject.h"
#include "morvex/route/RouteGeometry.h"

namespace vx::morvex {

// The engine object of every horizontal element and curve.
class TMvxPlan : public TMvxGenericObject {
public:
    using TMvxGenericObject::TMvxGenericObject;
    route::TPlanCurve m_curve;
};

// A gradient; it keeps its own settings object, made when first asked for.
class TMvxGradient : public TMvxGenericObject {
public:
    TMvxGradient();
    ~TMvxGradient() override;
    MvxRef settings();
    bool validIndex(int32_t Aindex) const { return Aindex >= 0 && Aindex < m_gradient.count(); }

    route::TGradient m_gradient;

private:
    MvxRef m_settings = 0;
};

std::shared_ptr<TMvxPlan> planOf(MvxRef Aref);
// The stations of a discretization, null when Aref is none.
std::vector<double>* discretizationStations(MvxRef Aref);
std::shared_ptr<TMvxGradient> gradientOf(MvxRef Aref);
// A new curve object, or (Aelement) a new element of the curve's one element's kind.
MvxRef newPlan(route::TPlanCurve Acurve, bool Aelement);
// The matrix of a transformer towards its target; false when it has none.
bool transformerMatrix(MvxRef Atransformer, double* aimMatrix16);
// Carries a station on Aold to the station of its foot on Anew, the point moved by the
// transformer Aopt on the way (0 for none); false when the foot is missing.
bool carryStation(const route::TPlanCurve& Aold, const route::TPlanCurve& Anew, MvxRef Aopt,
                  double& Astation);

} // namespace vx::morvex
