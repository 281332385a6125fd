#pragma once

// Alignments (docs/route-geometry.md, "Alignments"): the construction calls of the kinds
// that hold their own points, and the engine object every alignment kind derives from.
// A kind answers its plan, its heights or both over the station; what the groups of
// operations add (offsets, curvature, boxes, projections, discretizations, lengths in
// space, cuts) is worked out here once from those answers.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morvex/route/Route.h"

#ifdef __cplusplus
extern "C" {
#endif

// A plan alignment of straights through Acount points from AstartStation; 0 for fewer than
// two points, a value that is no finite number or two equal points in a row.
MvxRef mvx_Polyline2DAlignment_Create(const MvxPoint2* Apoints, int32_t Acount, double AstartStation);
// A spatial alignment of 3-D points joined straight, its stations along the plan from
// AstartStation; AclassTag is that of TDiscreteAlignment or TProjectedPolyline2DAlignment.
// 0 as above (points equal in plan count as equal).
MvxRef mvx_DiscreteAlignment_Create(int32_t AclassTag, const MvxPoint3* Apoints, int32_t Acount,
                                    double AstartStation);
// A clamped uniform cubic B-spline over Acount >= 4 control points (knots 0,0,0,0,1,…,
// n-3,n-3,n-3,n-3), its stations its length in plan from AstartStation; 0 otherwise.
MvxRef mvx_BBSplineAlignment_Create(const MvxPoint3* Acontrol, int32_t Acount, double AstartStation);
// A combined alignment of copies of the plan curve Acurve (a TCurve2D) and the gradient
// Agradient (of two vertices or more), with empty external stations; 0 otherwise.
MvxRef mvx_CombinedAlignment_Create(MvxRef Acurve, MvxRef Agradient);

#ifdef __cplusplus
}
#endif

namespace vx::morvex {

// How a change maps the stations from before it (s' = offset + factor s), and the stretch
// of old stations whose geometry it changed (from > to: none).
struct TRouteChange {
    double offset = 0, factor = 1;
    double from = 1, to = 0;

    double map(double As) const { return offset + factor * As; }
    static TRouteChange everything();
    static TRouteChange stretch(double Afrom, double Ato) { return {0, 1, Afrom, Ato}; }
};

// Called by route objects after they changed: each alignment built on Asource raises its
// change event and passes the change on to the alignments built on it.
void routeObjectChanged(MvxRef Asource, const TRouteChange& Achange);

class TMvxAlignment : public TMvxGenericObject {
public:
    using TMvxGenericObject::TMvxGenericObject;
    ~TMvxAlignment() override;
    bool hasFacet(int32_t AclassTag) const override;

    // What a kind answers. Stations handed in are finite and within the range.
    virtual bool hasPlan() const { return false; }
    virtual bool hasHeight() const { return false; }
    virtual bool valid() const = 0;
    virtual double startStation() const = 0;
    virtual double endStation() const = 0;
    virtual MvxPoint2 point(double As) const;
    // Derivative of order Ar by the station (order 0 the point).
    virtual MvxPoint2 derive(double As, int32_t Ar) const;
    virtual double height(double As) const;
    virtual double deriveHeight(double As, int32_t Ar) const;
    // The plan as elements, where the kind has them (cuts and boxes are then exact).
    virtual const route::TPlanCurve* planCurve() const { return nullptr; }
    // The heights as elements, where the kind has them.
    virtual std::optional<route::TProfileCurve> profile() const { return std::nullopt; }
    // The gradient the heights come from, where they do.
    virtual const route::TGradient* gradient() const { return nullptr; }
    // Ascending stations within the range where the geometry may lose smoothness: the main
    // stations and any other joints.
    virtual std::vector<double> joints() const;

    // The ends, the plan elements' boundaries and the gradient's vertices.
    virtual std::vector<double> mainStations() const;

    // Derived answers (docs/route-geometry.md).
    double clamp(double As) const { return std::clamp(As, startStation(), endStation()); }
    double curvature(double As) const;
    MvxBox2 box2() const;
    // The height range over the stations, as minZ and maxZ.
    std::pair<double, double> heightRange() const;
    bool project(const MvxPoint2& Apoint, bool Aorthogonal, route::TFoot& aimFoot) const;
    // Inserts the joints within the list's range and the steps that the deviations need;
    // false when that would take more than ten million stations.
    bool refine(std::vector<double>& Astations, double AsiteDeviation, double AverticalDeviation,
                double AminStep) const;
    double length3D(double Afrom, double Ato) const;

    // The objects an alignment is built on, each held by a reference of its own; setting
    // one raises the change event for the whole alignment.
    MvxRef source(const std::string& Aslot) const;
    void setSource(const std::string& Aslot, MvxRef Aref);
    bool builtOn(MvxRef Aref) const;
    // Raises the change event and passes it on.
    void changed(const TRouteChange& Achange);

protected:
    // The derivative of order Ar > 0 as the central difference of 1 mm of the order below,
    // kept within Afrom to Ato.
    MvxPoint3 difference(double As, int32_t Ar, double Afrom, double Ato) const;

private:
    std::map<std::string, MvxRef> m_sources;
};

// The alignment behind Aref, null for none.
std::shared_ptr<TMvxAlignment> alignmentOf(MvxRef Aref);
// A new reference to the source in Aslot of the alignment Aself, 0 for none.
MvxRef sourceOf(MvxRef Aself, const char* Aslot);
// Sets the source in Aslot of the alignment Aself when Aref (0 clears) acts as class Atag;
// an alignment built on itself would never end answering, so it is refused.
void setSourceOf(MvxRef Aself, const char* Aslot, MvxRef Aref, int32_t Atag);

} // namespace vx::morvex
