// Stations along an axis, axes and routes. An axis owns its curve object, its settings and
// its station equations, and holds a reference to each attached station container; a
// route owns its axis and its gradients. Whatever moves the stations of an axis (a new
// start station, a transformation, an inversion) moves the stations that hang on it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/object_model_services.h"
#include "morvex/catalogue/route_services.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/catalogue/stations_tags.h"
#include "morvex/route/Alignment.h"
#include "morvex/route/Route.h"

namespace vx::morvex {

namespace {

// Keeps the stations of axes and routes in step with their geometry and answers conversions and
// checks on them. An axis makes its curve, settings and equations when first asked, and a route
// makes its axis the same way and carries gradients as children. An edit that moves stations takes
// the old start first, changes the curve, passes one mapping through whatever hangs on it and then
// reports that mapping. A route also gives the range of elements that break connection or design
// limits. The public functions answer a wrong handle with a neutral value or do nothing.
constexpr double ANY = std::numeric_limits<double>::infinity();

// Output pointers are optional, and a null one is passed over.
void put(double* Aaim, double Avalue) {
    if (Aaim)
        *Aaim = Avalue;
}

// One station equation.
struct TEquation {
    // At the internal station intern the outer stationing arrives with the value incoming and goes
    // on from outgoing.
    double intern = 0, incoming = 0, outgoing = 0;
};

// Converts between internal and external stations. The entries stay in ascending order of intern
// with no two equal, which insert() keeps up and both conversions rely on.
class TMvxExternalStations : public TMvxGenericObject {
public:
    TMvxExternalStations() : TMvxGenericObject(MVX_CLASS_TExternalStationContainer) {}
    bool valid(int32_t Ai) const { return Ai >= 0 && Ai < static_cast<int32_t>(m_entries.size()); }
    // Puts the equation in internal-station order (replacing one at the same station) and
    // gives its index.
    int32_t insert(const TEquation& Ae) {
        // lower_bound() gives the first entry not before the new one, so an entry at the same
        // station can only be the one found. Places behind it shift on insertion, so indexes taken
        // earlier may no longer fit.
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), Ae.intern,
                                   [](const TEquation& Aq, double As) { return Aq.intern < As; });
        if (it != m_entries.end() && it->intern == Ae.intern)
            *it = Ae;
        else
            it = m_entries.insert(it, Ae);
        return static_cast<int32_t>(it - m_entries.begin());
    }
    double external(double As) const {
        // Without equations the two stationings are the same.
        if (m_entries.empty())
            return As;
        // Before the first equation the stationing runs into its incoming value.
        auto it = std::upper_bound(m_entries.begin(), m_entries.end(), As,
                                   [](double As, const TEquation& Aq) { return As < Aq.intern; });
        // With one equation at 100, incoming 80 and outgoing 500, station 40 gives 80 - (100 - 40)
        // = 20.
        if (it == m_entries.begin())
            return m_entries.front().incoming - (m_entries.front().intern - As);
        --it;
        // In the same example station 150 gives 500 + 50 = 550, and station 100 itself already
        // gives the outgoing 500. Behind the first equation only the outgoing values count.
        return it->outgoing + (As - it->intern);
    }
    bool internal(double Aexternal, double& aimInternal) const {
        if (m_entries.empty()) {
            aimInternal = Aexternal;
            return true;
        }
        // The stretches in order: before the first equation, then from each to the next.
        if (Aexternal < m_entries.front().incoming) {
            // The way back for the stretch before the first equation: with intern 100 and incoming
            // 80, the external station 20 gives 100 - (80 - 20) = 40.
            aimInternal = m_entries.front().intern - (m_entries.front().incoming - Aexternal);
            return true;
        }
        for (size_t i = 0; i < m_entries.size(); ++i) {
            // The last stretch has no end, so its length is infinite.
            const double length =
                i + 1 < m_entries.size() ? m_entries[i + 1].intern - m_entries[i].intern : ANY;
            const double offset = Aexternal - m_entries[i].outgoing;
            // The first stretch that fits wins, so an external station occurring twice goes to the
            // lower internal one. A value inside a jump fits none: with incoming 80 and outgoing
            // 500 at the only equation, 300 has the offset -200 and the answer is false.
            if (offset >= 0 && offset < length) {
                aimInternal = m_entries[i].intern + offset;
                return true;
            }
        }
        return false;
    }
    // Moves every internal station through Amap and puts the equations back in order.
    template <class Map>
    void remap(Map&& Amap) {
        // The entries are moved out first because insert() fills m_entries again. This also
        // restores the order under a mapping that turns it round; of two equations landing on the
        // same station the one inserted later stays.
        std::vector<TEquation> entries;
        entries.swap(m_entries);
        for (TEquation e : entries) {
            e.intern = Amap(e.intern);
            insert(e);
        }
    }

    std::vector<TEquation> m_entries;
};

// A range of element indexes with both ends included; -1 stands for no element.
class TMvxScope : public TMvxGenericObject {
public:
    TMvxScope() : TMvxGenericObject(MVX_CLASS_TElementScope) {}
    int32_t m_start = -1, m_end = -1;
    bool m_entirely = false;
};

// Holds its parts by handle and makes them on demand, so an axis without geometry still has a
// curve object with no elements.
class TMvxAchse : public TMvxGenericObject {
public:
    TMvxAchse() : TMvxGenericObject(MVX_CLASS_TAchse) {}
    ~TMvxAchse() override {
        for (MvxRef ref : {m_curve, m_settings, m_external})
            mvx_Release(ref);
        // Each attached container was taken with a reference of its own in achseAttach, which is
        // given up here.
        for (MvxRef ref : m_containers)
            mvx_Release(ref);
    }
    MvxRef curveRef() {
        if (!m_curve)
            m_curve = newPlan(route::TPlanCurve(), false);
        return m_curve;
    }
    // The reference leads into the plan object that the axis holds, so the axis must stay alive
    // while it is used.
    route::TPlanCurve& curve() { return planOf(curveRef())->m_curve; }
    MvxRef settings() {
        if (!m_settings)
            m_settings = makeObject(MVX_CLASS_TAchseSettings);
        return m_settings;
    }
    MvxRef external() {
        if (!m_external)
            m_external = makeObject(MVX_CLASS_TExternalStationContainer);
        return m_external;
    }
    // Moves every station that hangs on the axis through Amap.
    template <class Map>
    void remapStations(Map&& Amap) {
        // Only the items under the name Station are moved; a handle that gives no object is passed
        // over.
        for (MvxRef container : m_containers)
            if (auto object = genericOf(container))
                for (MvxRef item : object->children("Station"))
                    if (auto station = genericOf(item))
                        station->setDouble("Station", Amap(station->getDouble("Station")));
        // external() makes an empty container if there was none, and remap() then has nothing to
        // move.
        if (auto equations = std::dynamic_pointer_cast<TMvxExternalStations>(genericOf(external())))
            equations->remap(Amap);
    }

    // Each handle stands here at most once; with a second entry remapStations would move the same
    // stations twice, and a shift of 10 would become 20.
    std::vector<MvxRef> m_containers;

private:
    MvxRef m_curve = 0, m_settings = 0, m_external = 0;
};

// Holds its axis by handle and its gradients as children under the name Gradiente, where
// remapGradients finds them.
class TMvxRoutePas : public TMvxGenericObject {
public:
    TMvxRoutePas() : TMvxGenericObject(MVX_CLASS_TRoutePas) {}
    ~TMvxRoutePas() override { mvx_Release(m_achse); }
    MvxRef achseRef() {
        if (!m_achse)
            m_achse = makeObject(MVX_CLASS_TAchse);
        return m_achse;
    }
    std::shared_ptr<TMvxAchse> achse() { return std::dynamic_pointer_cast<TMvxAchse>(genericOf(achseRef())); }
    // Every change of the route looks at its scope again.
    void changed() { m_scopeReset = false; }
    template <class Map>
    void remapGradients(Map&& Amap) {
        for (MvxRef ref : children("Gradiente"))
            if (auto gradient = gradientOf(ref)) {
                for (route::TGradientVertex& v : gradient->m_gradient.vertices())
                    v.station = Amap(v.station);
                // A mapping such as the mirror in routeInvert turns the order of the vertices
                // round, so they are sorted again.
                gradient->m_gradient.sort();
            }
    }

    // Set by routeResetInvalidScope. While it is true, routeInvalidScope skips its checks and
    // gives an empty scope.
    bool m_scopeReset = false;

private:
    MvxRef m_achse = 0;
};

// This and the three lookups after it give null for an object of another class, so they also serve
// as the type check of the public functions.
std::shared_ptr<TMvxExternalStations> externalOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxExternalStations>(genericOf(Aref));
}

std::shared_ptr<TMvxScope> scopeOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxScope>(genericOf(Aref));
}

std::shared_ptr<TMvxAchse> achseOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxAchse>(genericOf(Aref));
}

std::shared_ptr<TMvxRoutePas> routeOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxRoutePas>(genericOf(Aref));
}

// The curves of two axes (or elements) to carry stations between; false when either has
// no geometry.
bool curvesOf(MvxRef Aold, MvxRef Anew, std::shared_ptr<TMvxPlan>& aimOld,
              std::shared_ptr<TMvxPlan>& aimNew) {
    // Both pointers are set even when the answer is false, so callers may use them only after a
    // true one.
    aimOld = planOf(Aold);
    aimNew = planOf(Anew);
    return aimOld && aimNew && aimOld->m_curve.count() > 0 && aimNew->m_curve.count() > 0;
}

bool c1Connected(const route::TPlanCurve& Acurve, int32_t Ai) {
    if (Ai < 0 || Ai >= Acurve.count())
        return false;
    // The last element has no successor to join, so it counts as connected.
    if (Ai + 1 == Acurve.count())
        return true;
    const route::TPlanElement& a = Acurve.elements()[Ai];
    const route::TPlanElement& b = Acurve.elements()[Ai + 1];
    const MvxPoint2 end = a.point(a.length);
    // remainder() brings the difference into the range -pi to pi, so headings that differ by a
    // whole turn count as equal.
    const double turn = std::remainder(b.heading - a.headingAt(a.length), 2 * std::numbers::pi);
    // Both must hold: a gap of at most 1e-6 in the units of the coordinates and a turn of at most
    // 1e-9 radians.
    return std::hypot(end.x - b.x, end.y - b.y) <= 1e-6 && std::abs(turn) <= 1e-9;
}

bool engineeringValid(const route::TPlanCurve& Acurve, int32_t Ai, MvxRef Asettings) {
    if (Ai < 0 || Ai >= Acurve.count())
        return false;
    const route::TPlanElement& e = Acurve.elements()[Ai];
    double minRadius = 0, maxRadius = ANY;
    achseSettingsRadii(Asettings, &minRadius, &maxRadius);
    // Only an arc has one radius to compare, so straights and clothoids are judged by their length
    // alone. A k0 of -0.002 gives the radius 500, as the direction of the turn does not matter.
    if (e.type() == route::PLAN_ARC) {
        const double r = std::abs(1.0 / e.k0);
        if (r < minRadius || r > maxRadius)
            return false;
    }
    // The element must be long enough for the passage time at this speed. A Velocity of 72 gives
    // 20, and with a MinElementPassageTime of 2 an element shorter than 40 fails.
    const double speed = getAttrDouble(Asettings, "Velocity") / 3.6;
    return e.length >= speed * getAttrDouble(Asettings, "MinElementPassageTime");
}

// The stations s0 + (s - s0) * Ascale.
auto scaledFrom(double Astart, double Ascale) {
    // The lambda is used after this function has returned, so it must capture by value. The start
    // stays fixed: with start 100 and scale 2, station 130 becomes 160.
    return [=](double As) { return Astart + (As - Astart) * Ascale; };
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeStationContainer() {
    return std::make_shared<TMvxGenericObject>(MVX_CLASS_TStationContainer);
}

int32_t stationsCount(MvxRef Aself) {
    return childCount(Aself, "Station");
}

MvxRef stationsAt(MvxRef Aself, int32_t Aindex) {
    // An index outside the container gives 0.
    return Aindex >= 0 && Aindex < stationsCount(Aself) ? childAt(Aself, "Station", Aindex) : 0;
}

void stationsAdd(MvxRef Aself, MvxRef AnewStation) {
    auto item = genericOf(AnewStation);
    // Items of another class are turned away, as the axis moves the number Station of each child.
    if (item && item->classTag() == MVX_CLASS_TStationItem)
        addChild(Aself, "Station", AnewStation);
}

void stationsRemoveAt(MvxRef Aself, int32_t Aindex) {
    auto self = genericOf(Aself);
    if (!self)
        return;
    int32_t i = 0;
    // The counter goes up with each child asked about, so only the one at Aindex matches; an index
    // out of range removes none.
    self->dropChildren("Station", [&](int64_t) { return i++ == Aindex; });
}

void stationsCarry(MvxRef Aself, MvxRef AoldAchse, MvxRef AnewAchse, MvxRef AoptTransformer) {
    auto self = genericOf(Aself);
    std::shared_ptr<TMvxPlan> from, to;
    if (!self || !curvesOf(AoldAchse, AnewAchse, from, to))
        return;
    for (MvxRef ref : self->children("Station"))
        if (auto item = genericOf(ref)) {
            double station = item->getDouble("Station");
            // An item whose foot is missing on the new curve keeps the station it had.
            if (carryStation(from->m_curve, to->m_curve, AoptTransformer, station))
                item->setDouble("Station", station);
        }
}

std::shared_ptr<TMvxGenericObject> makeExternalStations() {
    return std::make_shared<TMvxExternalStations>();
}

int32_t externalCount(MvxRef Aself) {
    auto self = externalOf(Aself);
    return self ? static_cast<int32_t>(self->m_entries.size()) : 0;
}

void externalAt(MvxRef Aself, double* aimIntern, double* aimIncoming, double* aimOutgoing, int32_t Aindex) {
    auto self = externalOf(Aself);
    // A wrong handle or index gives an equation of zeros, so the outputs are written in any case.
    const TEquation e = self && self->valid(Aindex) ? self->m_entries[Aindex] : TEquation{};
    put(aimIntern, e.intern);
    put(aimIncoming, e.incoming);
    put(aimOutgoing, e.outgoing);
}

int32_t externalFind(MvxRef Aself, double AinternalStation) {
    auto self = externalOf(Aself);
    if (!self)
        return -1;
    // Compares within 1e-9, so a station carrying a small rounding error is still found, whereas
    // insert() treats only exactly equal stations as the same.
    for (size_t i = 0; i < self->m_entries.size(); ++i)
        if (std::abs(self->m_entries[i].intern - AinternalStation) <= 1e-9)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t externalSetInternal(MvxRef Aself, int32_t Aindex, double AnewInternal) {
    auto self = externalOf(Aself);
    if (!self || !self->valid(Aindex) || !std::isfinite(AnewInternal))
        return -1;
    // The equation is taken out and put in again because its new station may change its place in
    // the order. The index returned can therefore differ from Aindex, and an equation already at
    // the new station is replaced, which leaves one fewer.
    TEquation e = self->m_entries[Aindex];
    self->m_entries.erase(self->m_entries.begin() + Aindex);
    e.intern = AnewInternal;
    return self->insert(e);
}

void externalSetIncoming(MvxRef Aself, int32_t Aindex, double AnewIncoming) {
    auto self = externalOf(Aself);
    // The outer values play no part in the order, so they are changed in place.
    if (self && self->valid(Aindex) && std::isfinite(AnewIncoming))
        self->m_entries[Aindex].incoming = AnewIncoming;
}

void externalSetOutgoing(MvxRef Aself, int32_t Aindex, double AnewOutgoing) {
    auto self = externalOf(Aself);
    if (self && self->valid(Aindex) && std::isfinite(AnewOutgoing))
        self->m_entries[Aindex].outgoing = AnewOutgoing;
}

void externalClear(MvxRef Aself) {
    if (auto self = externalOf(Aself))
        self->m_entries.clear();
}

int32_t externalAdd(MvxRef Aself, double Aintern, double Aincoming, double Aoutgoing) {
    auto self = externalOf(Aself);
    // A NaN has no place in an order and would break the binary searches, so no value that is not
    // finite gets in.
    if (!self || !std::isfinite(Aintern) || !std::isfinite(Aincoming) || !std::isfinite(Aoutgoing))
        return -1;
    return self->insert({Aintern, Aincoming, Aoutgoing});
}

void externalRemoveAt(MvxRef Aself, int32_t Aindex) {
    auto self = externalOf(Aself);
    if (self && self->valid(Aindex))
        self->m_entries.erase(self->m_entries.begin() + Aindex);
}

double externalStation(MvxRef Aself, double AinternalStation) {
    auto self = externalOf(Aself);
    return self && std::isfinite(AinternalStation) ? self->external(AinternalStation) : 0.0;
}

int32_t externalToInternal(MvxRef Aself, double* aimInternal, double AexternalStation) {
    auto self = externalOf(Aself);
    double internal = 0;
    const bool found = self && std::isfinite(AexternalStation) && self->internal(AexternalStation, internal);
    // The output is 0 when nothing fits, so only the return value tells that case from a real
    // station 0.
    put(aimInternal, found ? internal : 0.0);
    return found ? 1 : 0;
}

void externalCarry(MvxRef Aself, MvxRef AoldAchse, MvxRef AnewAchse, MvxRef AoptTransformer) {
    auto self = externalOf(Aself);
    std::shared_ptr<TMvxPlan> from, to;
    if (!self || !curvesOf(AoldAchse, AnewAchse, from, to))
        return;
    // Carried stations can change their order or fall together, which remap() settles by inserting
    // them one by one.
    self->remap([&](double As) {
        carryStation(from->m_curve, to->m_curve, AoptTransformer, As);
        return As;
    });
}

std::shared_ptr<TMvxGenericObject> makeElementScope() {
    return std::make_shared<TMvxScope>();
}

int32_t scopeStart(MvxRef Aself) {
    auto self = scopeOf(Aself);
    return self ? self->m_start : -1;
}

int32_t scopeEnd(MvxRef Aself) {
    auto self = scopeOf(Aself);
    return self ? self->m_end : -1;
}

int32_t scopeEntirely(MvxRef Aself) {
    auto self = scopeOf(Aself);
    return self && self->m_entirely ? 1 : 0;
}

int32_t scopeEmpty(MvxRef Aself) {
    auto self = scopeOf(Aself);
    return !self || self->m_start < 0 ? 1 : 0;
}

std::shared_ptr<TMvxGenericObject> makeAchseSettings() {
    auto settings = std::make_shared<TMvxGenericObject>(MVX_CLASS_TAchseSettings);
    // With an infinite upper limit no arc fails for being too flat until a limit is set.
    settings->setDouble("MaxRadius", ANY);
    return settings;
}

void achseSettingsRadii(MvxRef Aself, double* aimMin, double* aimMax) {
    put(aimMin, getAttrDouble(Aself, "MinRadius"));
    put(aimMax, genericOf(Aself) ? getAttrDouble(Aself, "MaxRadius") : 0.0);
}

void achseSettingsSetRadii(MvxRef Aself, double Amin, double Amax) {
    // Only NaN is turned away, so infinity can still be given for no upper limit.
    if (std::isnan(Amin) || std::isnan(Amax))
        return;
    setAttrDouble(Aself, "MinRadius", Amin);
    setAttrDouble(Aself, "MaxRadius", Amax);
}

std::shared_ptr<TMvxGenericObject> makeAchse() {
    return std::make_shared<TMvxAchse>();
}

void achseAttach(MvxRef Aself, MvxRef AstationContainer) {
    auto self = achseOf(Aself);
    auto container = genericOf(AstationContainer);
    if (!self || !container || container->classTag() != MVX_CLASS_TStationContainer ||
        std::find(self->m_containers.begin(), self->m_containers.end(), AstationContainer) !=
            self->m_containers.end())
        return;
    // The axis takes a reference of its own, which achseDetach or the destructor gives back.
    self->m_containers.push_back(shareOrCopy(AstationContainer));
}

void achseDetach(MvxRef Aself, MvxRef AstationContainer) {
    auto self = achseOf(Aself);
    if (!self)
        return;
    auto it = std::find(self->m_containers.begin(), self->m_containers.end(), AstationContainer);
    if (it == self->m_containers.end())
        return;
    // The handle is read through the iterator, so it must be released before erase() makes that
    // iterator invalid.
    mvx_Release(*it);
    self->m_containers.erase(it);
}

double achseStartStation(MvxRef Aself) {
    auto self = achseOf(Aself);
    return self ? self->curve().startStation() : 0.0;
}

void achseSetStartStation(MvxRef Aself, double AnewStartStation) {
    auto self = achseOf(Aself);
    if (!self || !std::isfinite(AnewStartStation))
        return;
    // The shift must be taken before the curve gets its new start, or it would be 0. Moving the
    // start from 100 to 250 gives 150, and an item at 120 goes to 270.
    const double shift = AnewStartStation - self->curve().startStation();
    self->curve().setStartStation(AnewStartStation);
    self->remapStations([&](double As) { return As + shift; });
    // The places stay; only their stations move.
    routeObjectChanged(Aself, {shift, 1, 1, 0});
}

double achseEndStation(MvxRef Aself) {
    auto self = achseOf(Aself);
    return self ? self->curve().endStation() : 0.0;
}

MvxRef achseCurve(MvxRef Aself) {
    auto self = achseOf(Aself);
    return self ? shareOrCopy(self->curveRef()) : 0;
}

int32_t achseC1Connected(MvxRef Aself, int32_t AelementIndex) {
    auto self = achseOf(Aself);
    return self && c1Connected(self->curve(), AelementIndex) ? 1 : 0;
}

int32_t achseEngineeringValid(MvxRef Aself, int32_t AelementIndex) {
    auto self = achseOf(Aself);
    return self && engineeringValid(self->curve(), AelementIndex, self->settings()) ? 1 : 0;
}

MvxRef achseSettings(MvxRef Aself) {
    auto self = achseOf(Aself);
    return self ? shareOrCopy(self->settings()) : 0;
}

MvxRef achseExternalStations(MvxRef Aself) {
    auto self = achseOf(Aself);
    return self ? shareOrCopy(self->external()) : 0;
}

int32_t achseHasReadonly(MvxRef) {
    return 0;
}

void achseConvertReadonly(MvxRef, MvxRef* aimChanges) {
    // In line with achseHasReadonly there is nothing to convert, so the report is the empty text.
    if (aimChanges)
        replaceSlot(aimChanges, mvx_Text16_Empty());
}

void achseTransform(MvxRef Aself, MvxRef Atransformer) {
    auto self = achseOf(Aself);
    double m[16], scale = 1, rotation = 0;
    if (!self)
        return;
    // Both tests come before the first change, so a refusal cannot leave the curve moved and its
    // stations behind.
    if (!transformerMatrix(Atransformer, m) || !route::TPlanCurve::similarity(m, scale, rotation)) {
        logMessage(4,
                   "An axis moves only under a rotation, translation and uniform scale; it stays as it was.");
        return;
    }
    // Read before the curve is replaced, as the mapping of the attached stations measures from the
    // old start.
    const double start = self->curve().startStation();
    self->curve() = self->curve().transformed(m);
    self->remapStations(scaledFrom(start, scale));
    // The mapping again as offset and factor: with start 100 and scale 2, -100 + 2 * 130 = 160. It
    // is reported last, when the curve and stations already agree.
    routeObjectChanged(Aself, {start * (1 - scale), scale, -ANY, ANY});
}

std::shared_ptr<TMvxGenericObject> makeRoutePas() {
    return std::make_shared<TMvxRoutePas>();
}

void routeSlopes(MvxRef Aself, double* aimMinSlope, double* aimMaxSlope) {
    put(aimMinSlope, getAttrDouble(Aself, "MinSlope"));
    put(aimMaxSlope, getAttrDouble(Aself, "MaxSlope"));
}

void routeSetSlopes(MvxRef Aself, double AminSlope, double AmaxSlope) {
    if (std::isnan(AminSlope) || std::isnan(AmaxSlope))
        return;
    setAttrDouble(Aself, "MinSlope", AminSlope);
    setAttrDouble(Aself, "MaxSlope", AmaxSlope);
}

void routeInvert(MvxRef Aself) {
    auto self = routeOf(Aself);
    if (!self)
        return;
    auto achse = self->achse();
    route::TPlanCurve& curve = achse->curve();
    // The sum of the start and end stations, so that mirror - s swaps the two. From start 100 and
    // length 50 comes 250, which takes 100 to 150 and 120 to 130. The curve keeps its station
    // range.
    const double mirror = 2 * curve.startStation() + curve.length();
    curve = curve.reversed();
    auto flip = [=](double As) { return mirror - As; };
    // This turns round the places of the equations and their order, but leaves the two outer
    // values of each as they are.
    achse->remapStations(flip);
    // Running the other way, each equation's incoming side becomes its outgoing one.
    if (auto equations = externalOf(achse->external()))
        for (TEquation& e : equations->m_entries)
            std::swap(e.incoming, e.outgoing);
    self->remapGradients(flip);
    self->changed();
    // The factor -1 with the offset mirror is the same mapping as flip. The gradients are objects
    // of their own, so each is reported separately below.
    routeObjectChanged(self->achseRef(), {mirror, -1, -ANY, ANY});
    for (MvxRef gradient : self->children("Gradiente"))
        routeObjectChanged(gradient, {mirror, -1, -ANY, ANY});
}

void routeTransform(MvxRef Aself, MvxRef Atransformer, int32_t AtransformStationData) {
    auto self = routeOf(Aself);
    double m[16], scale = 1, rotation = 0;
    if (!self)
        return;
    auto achse = self->achse();
    if (!transformerMatrix(Atransformer, m) || !route::TPlanCurve::similarity(m, scale, rotation)) {
        logMessage(4,
                   "A route moves only under a rotation, translation and uniform scale; it stays as it was.");
        return;
    }
    const double start = achse->curve().startStation();
    achse->curve() = achse->curve().transformed(m);
    // Without the flag the attached stations and gradient vertices keep their numbers while the
    // curve moves. The numbers differ between the two cases only under a scale other than 1, as
    // scaledFrom otherwise gives each station back.
    if (AtransformStationData) {
        achse->remapStations(scaledFrom(start, scale));
        self->remapGradients(scaledFrom(start, scale));
    }
    self->changed();
    routeObjectChanged(self->achseRef(), {start * (1 - scale), scale, -ANY, ANY});
    if (AtransformStationData)
        for (MvxRef gradient : self->children("Gradiente"))
            routeObjectChanged(gradient, {start * (1 - scale), scale, -ANY, ANY});
}

void routeTransformGradients(MvxRef Aself, MvxRef AgradienteTransformer) {
    auto self = routeOf(Aself);
    if (!self)
        return;
    // One reference to the axis curve serves all gradients and is released after the loop, not
    // inside it.
    const MvxRef curve = achseCurve(self->achseRef());
    for (MvxRef gradient : self->children("Gradiente"))
        gradientTransform(gradient, curve, AgradienteTransformer);
    mvx_Release(curve);
    self->changed();
}

MvxRef routeInvalidScope(MvxRef Aself) {
    auto self = routeOf(Aself);
    if (!self)
        return 0;
    auto achse = self->achse();
    const route::TPlanCurve& curve = achse->curve();
    const MvxRef ref = makeObject(MVX_CLASS_TElementScope);
    auto scope = scopeOf(ref);
    if (!self->m_scopeReset)
        for (int32_t i = 0; i < curve.count(); ++i)
            if (!c1Connected(curve, i) || !engineeringValid(curve, i, achse->settings())) {
                // The scope is one range from the first failing element to the last, with the
                // valid ones between them included. If elements 1 and 3 of five fail, it runs from
                // 1 to 3.
                scope->m_start = scope->m_start < 0 ? i : scope->m_start;
                scope->m_end = i;
            }
    // Only the ends are compared, so failures at the first and last element are enough. With no
    // failure, or with no elements, m_start is -1 and the answer is false.
    scope->m_entirely = scope->m_start == 0 && scope->m_end == curve.count() - 1;
    return ref;
}

void routeResetInvalidScope(MvxRef Aself) {
    if (auto self = routeOf(Aself))
        self->m_scopeReset = true;
}

void routeRefine(MvxRef Aself, MvxRef Adiscretization, double Aepsilon2D, double Aepsilon1D) {
    auto self = routeOf(Aself);
    std::vector<double>* stations = discretizationStations(Adiscretization);
    // The first and last stations are the limits of the refinement, so at least two are needed.
    if (!self || !stations || stations->size() < 2)
        return;
    // The limits and the copy are taken now because the vector is emptied further down. The
    // stations are expected in ascending order.
    const double first = stations->front(), last = stations->back();
    std::vector<double> all = *stations;
    const route::TPlanCurve& curve = self->achse()->curve();
    if (Aepsilon2D > 0 && std::isfinite(Aepsilon2D) && curve.count() > 0) {
        // The discretization may reach beyond the curve, so its limits are first held at the
        // curve's ends.
        const std::vector<double> plan = curve.discretize(curve.clamp(first), curve.clamp(last), Aepsilon2D);
        all.insert(all.end(), plan.begin(), plan.end());
    }
    if (Aepsilon1D > 0 && std::isfinite(Aepsilon1D))
        for (MvxRef ref : self->children("Gradiente"))
            if (auto gradient = gradientOf(ref)) {
                // The points of every gradient go into the same list, so the one discretization in
                // the end suits them all.
                const std::vector<double> heights =
                    gradient->m_gradient.curve().discretize(first, last, Aepsilon1D);
                all.insert(all.end(), heights.begin(), heights.end());
            }
    std::sort(all.begin(), all.end());
    stations->clear();
    // The list is sorted, so comparing with the last station kept is enough to drop duplicates. Of
    // 10 and 10 + 1e-12 only the 10 stays.
    for (double s : all)
        if (s >= first && s <= last && (stations->empty() || s - stations->back() > 1e-9))
            stations->push_back(s);
    // The last station may have been dropped for lying within 1e-9 of its neighbour. The neighbour
    // then moves onto it, so the discretization still ends exactly where it did.
    if (stations->back() < last)
        stations->back() = last;
}

void routeCopySettings(MvxRef Aself, MvxRef Arhs) {
    auto self = routeOf(Aself);
    auto rhs = routeOf(Arhs);
    // Only settings are copied; the curve, the stations and the gradients of the route stay its
    // own.
    if (!self || !rhs || self == rhs)
        return;
    for (const char* key : {"MinSlope", "MaxSlope", "MaxIncline"})
        self->setDouble(key, rhs->getDouble(key));
    auto to = genericOf(self->achse()->settings());
    auto from = genericOf(rhs->achse()->settings());
    for (const char* key : {"MinRadius", "MaxRadius", "Velocity", "MinElementPassageTime", "RadiiRounding",
                            "ClothoideParameterRounding"})
        to->setDouble(key, from->getDouble(key));
    for (const char* key : {"AutomaticType", "AutoTransitionParameters"})
        to->setInt(key, from->getInt(key));
    // Radii, speed and passage time decide which elements are valid, so a scope that was reset has
    // to be looked at again.
    self->changed();
}

MvxRef routeAchse(MvxRef Aself) {
    auto self = routeOf(Aself);
    return self ? shareOrCopy(self->achseRef()) : 0;
}

int32_t routeNumGradients(MvxRef Aself) {
    return childCount(Aself, "Gradiente");
}

MvxRef routeGradientAt(MvxRef Aself, int32_t Aindex) {
    return Aindex >= 0 && Aindex < routeNumGradients(Aself) ? childAt(Aself, "Gradiente", Aindex) : 0;
}

void routeAddGradient(MvxRef Aself, MvxRef AnewGradiente) {
    auto self = routeOf(Aself);
    // Anything but a gradient is turned away.
    if (self && gradientOf(AnewGradiente)) {
        self->addChild("Gradiente", AnewGradiente);
        self->changed();
    }
}

void routeRemoveGradientAt(MvxRef Aself, int32_t Aindex) {
    auto self = routeOf(Aself);
    if (!self)
        return;
    int32_t i = 0;
    // Counts through the children as stationsRemoveAt does, so an index out of range removes none.
    self->dropChildren("Gradiente", [&](int64_t) { return i++ == Aindex; });
    self->changed();
}

} // namespace vx::morvex

extern "C" {

MvxRef mvx_RoutePas_Create(MvxRef Acurve) {
    using namespace vx::morvex;
    auto source = planOf(Acurve);
    // planOf() also accepts a single element, since elements and curves share one class, so the
    // class tag has to tell them apart.
    if (!source || source->classTag() != MVX_CLASS_TCurve2D)
        return 0;
    const MvxRef route = makeObject(MVX_CLASS_TRoutePas);
    // The new route has no axis yet: achse() makes it, curve() gives it an empty curve, and the
    // assignment fills that with the source's elements.
    if (auto self = routeOf(route))
        self->achse()->curve() = source->m_curve;
    return route;
}

} // extern "C"
