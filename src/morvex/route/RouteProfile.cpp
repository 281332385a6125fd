// Vertical elements, gradients and their transformers. As in the plan, an element object is
// a curve of one element; a gradient builds its curve of grades and parabolas from its
// vertices whenever it is asked for it.

#include <cmath>
#include <limits>
#include <tuple>

#include "morvex/Values.h"
#include "morvex/catalogue/route_services.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/route/Alignment.h"
#include "morvex/route/Route.h"

namespace vx::morvex {

namespace {

// Serves four class tags with one type: the general element, the line, the parabola and the whole
// curve. The tag only names the object outwards; the functions below go by the number of elements
// in m_curve and by their radius.
class TMvxProfile : public TMvxGenericObject {
public:
    using TMvxGenericObject::TMvxGenericObject;
    route::TProfileCurve m_curve;
};

// Holds the limits a gradient's vertices are checked against. A gradient makes one on first use,
// see TMvxGradient::settings.
class TMvxGradientSettings : public TMvxGenericObject {
public:
    TMvxGradientSettings() : TMvxGenericObject(MVX_CLASS_TGradienteSettings) {
        constexpr double ANY = std::numeric_limits<double>::infinity();
        // The values are matched to the fields by position, so reordering the fields of
        // TGradientLimits would change these defaults without a compile error. Infinity as an
        // upper bound means that no finite radius is too large.
        m_limits = {0, ANY, 0, ANY, 0, 0};
    }
    route::TGradientLimits m_limits;
};

// Null for a ref to another kind of object, which the callers test for instead of checking the
// class tag.
std::shared_ptr<TMvxProfile> profileOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxProfile>(genericOf(Aref));
}

std::shared_ptr<TMvxGradientSettings> settingsOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxGradientSettings>(genericOf(Aref));
}

// Wraps a curve in a new object and returns its ref. With Aelement set, a single element with
// radius 0 becomes a line and one with radius 5000 a parabola; without it even a one-element curve
// is tagged TCurve1D.
MvxRef newProfile(route::TProfileCurve Acurve, bool Aelement) {
    int32_t tag = MVX_CLASS_TCurve1D;
    if (Aelement && Acurve.count() == 1)
        tag = Acurve.elements()[0].radius != 0 ? MVX_CLASS_TRouteParabel : MVX_CLASS_TRouteLine1D;
    const MvxRef ref = makeObject(tag);
    // makeObject is given only the tag, so the curve has to be moved in afterwards.
    if (auto profile = profileOf(ref))
        profile->m_curve = std::move(Acurve);
    return ref;
}

template <class F>
double withProfile(MvxRef Aself, double Astation, F&& Af) {
    // The shared guard of the station queries. A wrong ref, a station that is not finite and an
    // empty curve give 0, so Af can count on at least one element.
    auto self = profileOf(Aself);
    if (!self || !std::isfinite(Astation) || self->m_curve.count() == 0)
        return 0.0;
    return Af(self->m_curve);
}

// The parabola of a one-element curve, or null.
const route::TProfileElement* parabolaOf(MvxRef Aself) {
    auto self = profileOf(Aself);
    if (!self || self->m_curve.count() != 1 || self->m_curve.elements()[0].radius == 0)
        return nullptr;
    // Points into the object's own curve and does not keep that object alive, so it has to be read
    // while the caller's ref still holds it.
    return &self->m_curve.elements()[0];
}

// The stretch whose heights a change at vertex Ai can reach: from its neighbours, with the
// vertical curves around them.
TRouteChange aroundVertex(const route::TGradient& Agradient, int32_t Ai) {
    const auto& v = Agradient.vertices();
    // An end vertex stands in for its missing neighbour: with three vertices, Ai = 0 gives 0 and
    // 1, Ai = 2 gives 1 and 2. Ai must be a valid index.
    const int32_t prev = std::max(Ai - 1, 0), next = std::min(Ai + 1, Agradient.count() - 1);
    // A neighbour's own vertical curve changes too, because one of its grades does. Neighbours at
    // 100 with tangent 20 and at 300 with tangent 30 give the stretch 80 to 330.
    return TRouteChange::stretch(v[prev].station - v[prev].tangent, v[next].station + v[next].tangent);
}

// Callers pass null for results they do not want.
void put(double* Aaim, double Avalue) {
    if (Aaim)
        *Aaim = Avalue;
}

void put(int32_t* Aaim, int32_t Avalue) {
    if (Aaim)
        *Aaim = Avalue;
}

// A ref that is no settings object gives a default TGradientLimits, not the one
// TMvxGradientSettings sets up.
route::TGradientLimits limitsOf(MvxRef Asettings) {
    auto object = settingsOf(Asettings);
    return object ? object->m_limits : route::TGradientLimits{};
}

} // namespace

TMvxGradient::TMvxGradient() : TMvxGenericObject(MVX_CLASS_TGradientePolyline) {}

// Gives back the gradient's own reference, taken in settings().
TMvxGradient::~TMvxGradient() {
    mvx_Release(m_settings);
}

// Made on first request and then kept. The ref returned remains the gradient's own;
// gradientSettings passes it through shareOrCopy before handing it out.
MvxRef TMvxGradient::settings() {
    if (!m_settings)
        m_settings = makeObject(MVX_CLASS_TGradienteSettings);
    return m_settings;
}

std::shared_ptr<TMvxGradient> gradientOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxGradient>(genericOf(Aref));
}

std::shared_ptr<TMvxGenericObject> makeRouteElement1D() {
    return std::make_shared<TMvxProfile>(MVX_CLASS_TRouteElement1D);
}

std::shared_ptr<TMvxGenericObject> makeRouteLine1D() {
    return std::make_shared<TMvxProfile>(MVX_CLASS_TRouteLine1D);
}

std::shared_ptr<TMvxGenericObject> makeRouteParabel() {
    return std::make_shared<TMvxProfile>(MVX_CLASS_TRouteParabel);
}

std::shared_ptr<TMvxGenericObject> makeCurve1D() {
    return std::make_shared<TMvxProfile>(MVX_CLASS_TCurve1D);
}

double profileHeight(MvxRef Aself, double A_s) {
    return withProfile(Aself, A_s, [&](const auto& Ac) { return Ac.height(A_s); });
}

double profileDerive(MvxRef Aself, double A_s, uint8_t Ar) {
    return withProfile(Aself, A_s, [&](const auto& Ac) { return Ac.derive(A_s, Ar); });
}

double profileSlope(MvxRef Aself, double Astation) {
    return withProfile(Aself, Astation, [&](const auto& Ac) { return Ac.slope(Astation); });
}

// Answers only for a curve of exactly one parabola. A longer curve gives 0 even where it contains
// parabolas; take the element out with profileElementAt first.
double parabelRadius(MvxRef Aself) {
    const route::TProfileElement* p = parabolaOf(Aself);
    return p ? p->radius : 0.0;
}

// With h0 = 100, g0 = -0.02 and R = 5000 the slope is 0 at t = 100 and the height there is 100 -
// 0.0004 * 5000 / 2 = 99. The result is not limited to the element's length, so the point may lie
// outside it.
double parabelVertexHeight(MvxRef Aself) {
    // The slope g0 + t / R is 0 at t = -g0 R, where the height is h0 - g0^2 R / 2.
    const route::TProfileElement* p = parabolaOf(Aself);
    return p ? p->h0 - p->g0 * p->g0 * p->radius / 2 : 0.0;
}

int32_t profileNumElements(MvxRef Aself) {
    auto self = profileOf(Aself);
    return self ? self->m_curve.count() : 0;
}

MvxRef profileElementAt(MvxRef Aself, int32_t Aindex) {
    auto self = profileOf(Aself);
    if (!self || Aindex < 0 || Aindex >= self->m_curve.count())
        return 0;
    // The element is copied with its station and height, so the result does not depend on Aself
    // living on.
    return newProfile(route::TProfileCurve({self->m_curve.elements()[Aindex]}), true);
}

double profileStartStation(MvxRef Aself) {
    auto self = profileOf(Aself);
    return self ? self->m_curve.startStation() : 0.0;
}

double profileEndStation(MvxRef Aself) {
    auto self = profileOf(Aself);
    return self ? self->m_curve.endStation() : 0.0;
}

double profileStationAt(MvxRef Aself, int32_t Aindex) {
    auto self = profileOf(Aself);
    return self && Aindex >= 0 && Aindex < self->m_curve.count() ? self->m_curve.elements()[Aindex].s0 : 0.0;
}

void profileElementDomain(MvxRef Aself, double* aimStartStation, double* aimEndStation, int32_t Aindex) {
    auto self = profileOf(Aself);
    // Both results are written even for a bad index, then from a default element, so the caller is
    // not left with old values.
    const bool inside = self && Aindex >= 0 && Aindex < self->m_curve.count();
    const route::TProfileElement e = inside ? self->m_curve.elements()[Aindex] : route::TProfileElement{};
    put(aimStartStation, e.s0);
    put(aimEndStation, e.s0 + e.length);
}

int32_t profileIndexAtStation(MvxRef Aself, double Astation) {
    auto self = profileOf(Aself);
    // Written as a negated test so that a station that is not a number also gives -1. Both ends
    // belong to the curve.
    if (!self || !(Astation >= self->m_curve.startStation() && Astation <= self->m_curve.endStation()))
        return -1;
    return self->m_curve.indexAt(Astation);
}

int32_t profileElementsInRange(MvxRef Aself, int32_t* aimStartElementIndex, int32_t* aimEndElementIndex,
                               double AstartStation, double AendStation) {
    auto self = profileOf(Aself);
    // The range only has to touch the curve: for one from 100 to 500 the range 0 to 100 is found.
    // So indexAt can be asked here for stations beyond the ends, which profileIndexAtStation turns
    // away.
    const bool found = self && self->m_curve.count() > 0 && std::isfinite(AstartStation) &&
                       std::isfinite(AendStation) && AstartStation <= AendStation &&
                       AendStation >= self->m_curve.startStation() &&
                       AstartStation <= self->m_curve.endStation();
    put(aimStartElementIndex, found ? self->m_curve.indexAt(AstartStation) : -1);
    put(aimEndElementIndex, found ? self->m_curve.indexAt(AendStation) : -1);
    return found ? 1 : 0;
}

std::shared_ptr<TMvxGenericObject> makeGradienteSettings() {
    return std::make_shared<TMvxGradientSettings>();
}

void gradientSettingsRadii(MvxRef Aself, double* aimMinThrough, double* aimMaxThrough, double* aimMinPeak,
                           double* aimMaxPeak) {
    auto self = settingsOf(Aself);
    const route::TGradientLimits l = self ? self->m_limits : route::TGradientLimits{};
    put(aimMinThrough, l.minSagRadius);
    put(aimMaxThrough, l.maxSagRadius);
    put(aimMinPeak, l.minCrestRadius);
    put(aimMaxPeak, l.maxCrestRadius);
}

void gradientSettingsSetRadii(MvxRef Aself, double AminThrough, double AmaxThrough, double AminPeak,
                              double AmaxPeak) {
    auto self = settingsOf(Aself);
    // One value that is not a number rejects the whole call, so the four limits change together or
    // not at all. Infinity is let through because it stands for an open upper limit.
    if (!self || std::isnan(AminThrough) || std::isnan(AmaxThrough) || std::isnan(AminPeak) ||
        std::isnan(AmaxPeak))
        return;
    route::TGradientLimits& l = self->m_limits;
    l.minSagRadius = AminThrough;
    l.maxSagRadius = AmaxThrough;
    l.minCrestRadius = AminPeak;
    l.maxCrestRadius = AmaxPeak;
}

void gradientSettingsTangents(MvxRef Aself, double* aimMinThrough, double* aimMinPeak) {
    auto self = settingsOf(Aself);
    put(aimMinThrough, self ? self->m_limits.minSagTangent : 0.0);
    put(aimMinPeak, self ? self->m_limits.minCrestTangent : 0.0);
}

void gradientSettingsSetTangents(MvxRef Aself, double AminTrough, double AminPeak) {
    auto self = settingsOf(Aself);
    if (!self || std::isnan(AminTrough) || std::isnan(AminPeak))
        return;
    self->m_limits.minSagTangent = AminTrough;
    self->m_limits.minCrestTangent = AminPeak;
}

// Needs no class of its own: what it does lies in the handler of its event, and gradientTransform
// recognises it by its tag.
std::shared_ptr<TMvxGenericObject> makeGradienteEventTransformer() {
    return std::make_shared<TMvxGenericObject>(MVX_CLASS_TGradienteEventTransformer);
}

std::shared_ptr<TMvxGenericObject> makeGradientePolyline() {
    return std::make_shared<TMvxGradient>();
}

MvxRef gradientCurve(MvxRef Aself) {
    auto self = gradientOf(Aself);
    // A snapshot: changes to the vertices after this call do not reach the curve returned.
    return self ? newProfile(self->m_gradient.curve(), false) : 0;
}

MvxRef gradientSettings(MvxRef Aself) {
    auto self = gradientOf(Aself);
    const MvxRef settings = self ? self->settings() : 0;
    return settings ? shareOrCopy(settings) : 0;
}

void gradientVertexValid(MvxRef Aself, int32_t* aimLeftSideValid, int32_t* aimRightSideValid,
                         int32_t* aimValidElement, int32_t* aimValidTangentAngle, int32_t* aimValidHalbmesser,
                         int32_t AvertexIndex) {
    auto self = gradientOf(Aself);
    // Asking for the check also creates the settings object if the gradient has none yet, so the
    // limits set up there apply.
    const route::TVertexCheck c =
        self ? self->m_gradient.check(AvertexIndex, limitsOf(self->settings())) : route::TVertexCheck{};
    put(aimLeftSideValid, c.left ? 1 : 0);
    put(aimRightSideValid, c.right ? 1 : 0);
    put(aimValidElement, c.element ? 1 : 0);
    put(aimValidTangentAngle, c.tangent ? 1 : 0);
    put(aimValidHalbmesser, c.radius ? 1 : 0);
}

int32_t gradientNumVertices(MvxRef Aself) {
    auto self = gradientOf(Aself);
    return self ? self->m_gradient.count() : 0;
}

int32_t gradientDomain(MvxRef Aself, double* aimStartStation, double* aimEndStation) {
    auto self = gradientOf(Aself);
    // The domain runs from the first vertex to the last; tangents do not widen it.
    const bool found = self && self->m_gradient.count() > 0;
    put(aimStartStation, found ? self->m_gradient.vertices().front().station : 0.0);
    put(aimEndStation, found ? self->m_gradient.vertices().back().station : 0.0);
    return found ? 1 : 0;
}

int32_t gradientVerticesInRange(MvxRef Aself, int32_t* aimStartIndex, int32_t* aimEndIndex,
                                double AstartStation, double AendStation) {
    // The vertices whose stations lie in the range.
    auto self = gradientOf(Aself);
    // Both stay -1 when no vertex is hit. With stations 0, 100, 200 and 300 the range 50 to 250
    // gives 1 and 2, while 110 to 190 gives -1 twice and the result 0.
    int32_t first = -1, last = -1;
    if (self && AstartStation <= AendStation)
        for (int32_t i = 0; i < self->m_gradient.count(); ++i) {
            const double s = self->m_gradient.vertices()[i].station;
            if (s >= AstartStation && s <= AendStation) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
    put(aimStartIndex, first);
    put(aimEndIndex, last);
    return first >= 0 ? 1 : 0;
}

void gradientVertexAt(MvxRef Aself, MvxRef* aimStationAndHeight, int32_t AvertexIndex) {
    auto self = gradientOf(Aself);
    // A bad index leaves this default vertex in place, so the slot receives a point in that case
    // too.
    route::TGradientVertex v;
    if (self && self->validIndex(AvertexIndex))
        v = self->m_gradient.vertices()[AvertexIndex];
    if (aimStationAndHeight)
        replaceSlot(aimStationAndHeight, mvx_Point2_Create(v.station, v.height));
}

double gradientRadius(MvxRef Aself, int32_t AvertexIndex) {
    auto self = gradientOf(Aself);
    return self && self->validIndex(AvertexIndex) ? self->m_gradient.orientedRadius(AvertexIndex) : 0.0;
}

void gradientCarry(MvxRef Aself, MvxRef AoldAchse, MvxRef AnewAchse, MvxRef AoptTransformer) {
    auto self = gradientOf(Aself);
    auto from = planOf(AoldAchse);
    auto to = planOf(AnewAchse);
    if (!self || !from || !to || from->m_curve.count() == 0 || to->m_curve.count() == 0)
        return;
    for (route::TGradientVertex& v : self->m_gradient.vertices())
        carryStation(from->m_curve, to->m_curve, AoptTransformer, v.station);
    // Carried stations can come out in another order, while the neighbours of a vertex are found
    // by index. Indices a caller kept may mean other vertices afterwards.
    self->m_gradient.sort();
    routeObjectChanged(Aself, TRouteChange::everything());
}

void gradientTransform(MvxRef Aself, MvxRef Aachse, MvxRef Atransformer) {
    auto self = gradientOf(Aself);
    auto transformer = genericOf(Atransformer);
    if (!self || !transformer || transformer->classTag() != MVX_CLASS_TGradienteEventTransformer)
        return;
    for (route::TGradientVertex& v : self->m_gradient.vertices())
        transformer->raise("GradienteTransform", [&] {
            // The handler gets the addresses of the vertex's own station and height and can change
            // them in place. They hold only while the vertex list is left alone, which is why
            // sorting waits until the loop is done.
            return std::tuple<int64_t, int64_t, int64_t>{reinterpret_cast<int64_t>(&v.station),
                                                         reinterpret_cast<int64_t>(&v.height),
                                                         Aachse ? shareOrCopy(Aachse) : 0};
        });
    self->m_gradient.sort();
    routeObjectChanged(Aself, TRouteChange::everything());
}

double gradientTangent(MvxRef Aself, int32_t AvertexIndex) {
    auto self = gradientOf(Aself);
    return self && self->validIndex(AvertexIndex) ? self->m_gradient.vertices()[AvertexIndex].tangent : 0.0;
}

void gradientSetTangent(MvxRef Aself, int32_t AvertexIndex, double AnewLength) {
    auto self = gradientOf(Aself);
    // The negated comparison turns away negative lengths and values that are not numbers; infinity
    // needs the second test.
    if (!self || !self->validIndex(AvertexIndex) || !(AnewLength >= 0) || !std::isfinite(AnewLength))
        return;
    // Has to be taken before the assignment. At an end vertex the stretch contains its own
    // tangent: at station 0, shortening it from 20 to 5 moves the start from -20 to -5, and the
    // heights from -20 on have changed.
    const TRouteChange before = aroundVertex(self->m_gradient, AvertexIndex);
    self->m_gradient.vertices()[AvertexIndex].tangent = AnewLength;
    TRouteChange after = aroundVertex(self->m_gradient, AvertexIndex);
    after.from = std::min(after.from, before.from);
    after.to = std::max(after.to, before.to);
    routeObjectChanged(Aself, after);
}

double gradientVertexToParabola(MvxRef Aself, int32_t AvertexIndex) {
    auto self = gradientOf(Aself);
    return self && self->validIndex(AvertexIndex) ? self->m_gradient.vertexToParabola(AvertexIndex) : 0.0;
}

int32_t gradientAddVertex(MvxRef Aself, double Astation, double Aheight) {
    auto self = gradientOf(Aself);
    if (!self || !std::isfinite(Astation) || !std::isfinite(Aheight))
        return -1;
    const int32_t index = self->m_gradient.add(Astation, Aheight);
    // Worked out after the insertion, since it needs the new vertex's index and neighbours.
    routeObjectChanged(Aself, aroundVertex(self->m_gradient, index));
    return index;
}

int32_t gradientRadiusAt(MvxRef Aself, double* aimHalbmesser, double Astation) {
    auto self = gradientOf(Aself);
    double radius = 0;
    if (self && std::isfinite(Astation)) {
        // The radius is read from the built curve, not from the nearest vertex, so a station on a
        // straight grade gives 0. Outside the curve it is 0 as well, and the result is 1 only
        // within a parabola.
        const route::TProfileCurve curve = self->m_gradient.curve();
        if (Astation >= curve.startStation() && Astation <= curve.endStation() && curve.count() > 0)
            radius = curve.elements()[curve.indexAt(Astation)].radius;
    }
    put(aimHalbmesser, radius);
    return radius != 0 ? 1 : 0;
}

} // namespace vx::morvex
