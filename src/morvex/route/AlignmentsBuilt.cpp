// Alignments built from others: widenings of a reference, combined alignments of a plan
// curve and a gradient, and alignments of stretches of others one after the other.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "morvex/Log.h"
#include "morvex/catalogue/alignments_services.h"
#include "morvex/catalogue/alignments_tags.h"
#include "morvex/catalogue/route_services.h"
#include "morvex/catalogue/route_tags.h"
#include "morvex/catalogue/transformers_tags.h"
#include "morvex/route/Alignment.h"
#include "morvex/transformers/Transformers.h"

namespace vx::morvex {

namespace {

// Builds alignments out of other objects and answers points, heights and derivatives by station.
// Widening containers hold stretches of offsets, which an offset alignment adds to its reference
// across and, in space, upwards. A combined alignment keeps its own plan curve and gradient, while
// a multiple alignment lays stretches of others end to end and maps its stations into theirs. The
// offset and multiple kinds look their sources up by slot name when asked, so valid() must hold
// before points are requested. The free functions resolve handles and guard the edits.
constexpr double INF = std::numeric_limits<double>::infinity();

// The transition forms, in the order of TWideningType.
enum TForm : int32_t { LINEAR, SCHRAMM, SCHRAMM_1F, BLOSS, BLOSS_1F, SINUSOID, FORMS };

// The transition form Atype at x in [0, 1] and its first two derivatives by x.
std::array<double, 3> transition(int32_t Atype, double Ax) {
    // Every form runs from 0 at x = 0 to 1 at x = 1, so the caller only has to scale by the
    // difference of its two values. The clamp keeps a ratio outside that range on the ends of the
    // form.
    const double x = std::clamp(Ax, 0.0, 1.0), pi = std::numbers::pi;
    switch (Atype) {
    case SCHRAMM:
        // The two parabolas meet at x = 0.5 with value 0.5 and slope 2, but the second derivative
        // jumps there from 4 to -4. That jump is why joints() also lists the middle of a stretch.
        return x <= 0.5 ? std::array{2 * x * x, 4 * x, 4.0}
                        : std::array{1 - 2 * (1 - x) * (1 - x), 4 * (1 - x), -4.0};
    case SCHRAMM_1F:
        // This form starts level but ends with slope 2, so the derivative drops to 0 where the end
        // value is then held.
        return {x * x, 2 * x, 2};
    case BLOSS:
        // At x = 0.25 this gives 0.0625 * 2.5 = 0.15625. The slope is 0 at both ends, so held
        // values before and after join without a kink.
        return {x * x * (3 - 2 * x), 6 * x * (1 - x), 6 - 12 * x};
    case BLOSS_1F:
        return {x * x * x, 3 * x * x, 6 * x};
    case SINUSOID:
        return {(1 - std::cos(pi * x)) / 2, pi * std::sin(pi * x) / 2, pi * pi * std::cos(pi * x) / 2};
    default:
        return {x, 1, 0};
    }
}

// One stretch from s0 to s1 on which the value goes from v0 to v1 by the form type. value()
// divides by s1 - s0, so s0 < s1 must hold; wideningAdd turns away anything else.
struct TWidening {
    double s0 = 0, s1 = 0, v0 = 0, v1 = 0;
    int32_t type = 0;
};

class TMvxWidenings : public TMvxGenericObject {
public:
    TMvxWidenings() : TMvxGenericObject(MVX_CLASS_TWideningContainer) {}
    // The value (Ar = 0) or its derivative of order Ar by the station.
    double value(double As, int32_t Ar) const {
        if (m_entries.empty())
            return 0.0;
        // The search finds the first entry starting after As, and the one before it answers, even
        // if an earlier one still runs. With entries from 100 to 200 and 150 to 250, station 160
        // is answered by the second alone.
        auto it = std::upper_bound(m_entries.begin(), m_entries.end(), As,
                                   [](double As, const TWidening& Ae) { return As < Ae.s0; });
        // Ahead of the first entry its start value is held, so the derivatives are 0 there.
        if (it == m_entries.begin())
            return Ar == 0 ? m_entries.front().v0 : 0.0;
        const TWidening& e = *--it;
        // From its end on an entry holds v1 until the next one starts.
        if (As >= e.s1)
            return Ar == 0 ? e.v1 : 0.0;
        const double length = e.s1 - e.s0;
        const auto f = transition(e.type, (As - e.s0) / length);
        // f holds the orders 0 to 2 only, so higher orders must leave before f[Ar] is read.
        if (Ar > 2)
            return 0.0;
        // By the chain rule each order of derivative divides by the length once more. A LINEAR
        // entry from 100 to 200 with values 0 to 2 gives 0 + 2 * 0.5 = 1 at station 150, and 2 * 1
        // / 100 = 0.02 as its first derivative.
        return Ar == 0 ? e.v0 + (e.v1 - e.v0) * f[0] : (e.v1 - e.v0) * f[Ar] / std::pow(length, Ar);
    }
    // Where the value may lose smoothness.
    std::vector<double> joints() const {
        std::vector<double> s;
        for (const TWidening& e : m_entries)
            s.insert(s.end(), {e.s0, (e.s0 + e.s1) / 2, e.s1});
        return s;
    }

    // Kept in ascending order of s0, which the binary search in value() needs. Stretches may
    // overlap or leave gaps.
    std::vector<TWidening> m_entries;
};

std::shared_ptr<TMvxWidenings> wideningsOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxWidenings>(genericOf(Aref));
}

std::vector<double> within(std::vector<double> As, double Afrom, double Ato) {
    std::erase_if(As, [&](double Av) { return Av < Afrom || Av > Ato; });
    // unique() removes only equal neighbours, so the values must be sorted first. Stations that
    // differ by a rounding error both stay.
    std::sort(As.begin(), As.end());
    As.erase(std::unique(As.begin(), As.end()), As.end());
    return As;
}

// A reference alignment offset across (left positive) and, in space, up by widenings.
class TWidened : public TMvxAlignment {
public:
    // One class serves both kinds: Aspatial decides whether the reference must have heights and
    // whether this alignment reports any.
    TWidened(int32_t AclassTag, bool Aspatial) : TMvxAlignment(AclassTag), m_spatial(Aspatial) {}
    std::shared_ptr<TMvxAlignment> reference() const {
        auto a = alignmentOf(source("Reference"));
        // A reference without a plan, or without heights in the spatial case, counts as none. The
        // station and point methods use the result directly, so they may be called only while
        // valid() holds.
        return a && a->hasPlan() && (!m_spatial || a->hasHeight()) ? a : nullptr;
    }
    double across(double As, int32_t Ar) const {
        auto w = wideningsOf(source("Across"));
        // An unset slot counts as a widening of 0, and the alignment then follows its reference.
        return w ? w->value(As, Ar) : 0.0;
    }
    double up(double As, int32_t Ar) const {
        auto w = wideningsOf(source("Up"));
        return w ? w->value(As, Ar) : 0.0;
    }
    bool hasPlan() const override { return reference() != nullptr; }
    bool hasHeight() const override { return m_spatial && hasPlan(); }
    bool valid() const override { return hasPlan(); }
    double startStation() const override { return reference()->startStation(); }
    double endStation() const override { return reference()->endStation(); }
    // With P the reference, T its tangent, N its left normal, k its curvature and w the
    // widening: Q = P + w N, Q' = (1 - w k) T + w' N,
    // Q'' = -(2 w' k + w k') T + ((1 - w k) k + w'') N.
    MvxPoint2 derive(double As, int32_t Ar) const override {
        // The closed formulas end at order 2; higher orders are taken numerically between the
        // alignment's ends.
        if (Ar > 2)
            return planOf(difference(As, Ar, startStation(), endStation()));
        auto ref = reference();
        const MvxPoint2 p = ref->point(As), d1 = ref->derive(As, 1);
        const double n = std::hypot(d1.x, d1.y);
        // A tangent of length 0 has no direction, so the x axis stands in and no division by 0
        // reaches the result. The normal is the tangent turned left by a right angle, (x, y) to
        // (-y, x).
        const MvxPoint2 t = n > 0 ? MvxPoint2{d1.x / n, d1.y / n} : MvxPoint2{1, 0}, nl{-t.y, t.x};
        const double w = across(As, 0), w1 = across(As, 1);
        auto combine = [&](double Aa, double Ab) {
            return MvxPoint2{Aa * t.x + Ab * nl.x, Aa * t.y + Ab * nl.y};
        };
        if (Ar == 0)
            return {p.x + w * nl.x, p.y + w * nl.y};
        const double k = ref->curvature(As);
        // On a left arc with k = 0.01 and a constant w = 5 the tangent part is 1 - 0.05 = 0.95:
        // the offset line lies nearer the centre and is shorter than the reference.
        if (Ar == 1)
            return combine(1 - w * k, w1);
        const MvxPoint2 d3 = ref->derive(As, 3);
        // The formulas take the reference as running by arc length. Its third derivative is then
        // -k * k T + k' N, and the product with N leaves k', the change of curvature.
        const double dk = d3.x * nl.x + d3.y * nl.y;
        return combine(-(2 * w1 * k + w * dk), (1 - w * k) * k + across(As, 2));
    }
    MvxPoint2 point(double As) const override { return derive(As, 0); }
    double height(double As) const override { return reference()->height(As) + up(As, 0); }
    double deriveHeight(double As, int32_t Ar) const override {
        return reference()->deriveHeight(As, Ar) + up(As, Ar);
    }
    std::vector<double> mainStations() const override { return reference()->mainStations(); }
    std::vector<double> joints() const override {
        std::vector<double> s = reference()->joints();
        for (const char* slot : {"Across", "Up"})
            if (auto w = wideningsOf(source(slot)))
                for (double j : w->joints())
                    s.push_back(j);
        // Joints of a widening may lie beyond the reference, and within() drops those along with
        // duplicates.
        return within(s, startStation(), endStation());
    }

private:
    static MvxPoint2 planOf(const MvxPoint3& Ap) { return {Ap.x, Ap.y}; }
    bool m_spatial;
};

// Made empty and then filled by mvx_CombinedAlignment_Create; until both parts are there valid()
// is false and the accessors give null or nothing.
class TCombined : public TMvxAlignment {
public:
    TCombined() : TMvxAlignment(MVX_CLASS_TCombinedAlignment) {}
    // The external station container belongs to this alignment, which gives up its reference here.
    ~TCombined() override { mvx_Release(m_external); }
    // The pointer leads into this object, so it must not be kept longer than the alignment lives.
    const route::TPlanCurve* planCurve() const override { return valid() ? &m_curve : nullptr; }
    const route::TGradient* gradient() const override { return valid() ? &m_gradient : nullptr; }
    std::optional<route::TProfileCurve> profile() const override {
        return valid() ? std::optional(m_gradient.curve()) : std::nullopt;
    }
    bool hasPlan() const override { return valid(); }
    bool hasHeight() const override { return valid(); }
    bool valid() const override { return m_curve.count() > 0 && m_gradient.count() >= 2; }
    // The plan curve alone sets the station range; the gradient may be shorter or longer.
    double startStation() const override { return m_curve.startStation(); }
    double endStation() const override { return m_curve.endStation(); }
    // Heights are held at the gradient's ends.
    double height(double As) const override { return TMvxAlignment::height(heightStation(As)); }
    double deriveHeight(double As, int32_t Ar) const override {
        return TMvxAlignment::deriveHeight(heightStation(As), Ar);
    }

    route::TPlanCurve m_curve;
    route::TGradient m_gradient;
    MvxRef m_external = 0;

private:
    double heightStation(double As) const {
        // With vertices from 100 to 300, station 50 is read as 100 and station 320 as 300. The
        // vertices must exist and be in ascending order, as clamp() needs its lower limit first.
        return std::clamp(As, m_gradient.vertices().front().station, m_gradient.vertices().back().station);
    }
};

// One stretch of a multiple alignment: its alignment's stations from s0 to s1, running from
// the multiple alignment's station at.
struct TSection {
    // Null when the slot gives no alignment; a transformer of 0 means that the points are taken as
    // they are.
    std::shared_ptr<TMvxAlignment> alignment;
    MvxRef transformer = 0;
    double s0 = 0, s1 = 0, at = 0;
    // With s0 = 20, s1 = 50 and at = 150, station 160 gives 20 + 10 = 30, while station 190 would
    // give 60 and is held at 50.
    double local(double As) const { return std::clamp(s0 + (As - at), s0, s1); }
};

// Holds only the station numbers of its stretches itself. The alignments and transformers sit in
// slots named by the index of the stretch, such as Section0 and Transformer0, and stretches are
// only added at the end, so the numbering stays in step.
class TMulti : public TMvxAlignment {
public:
    TMulti() : TMvxAlignment(MVX_CLASS_TMultiAlignment) {}
    // The sections whose alignments are still set (a source released elsewhere stays held).
    std::vector<TSection> sections() const {
        // The list is built anew on each call. Each stretch gives a section even when its
        // alignment is null, so that the later ones keep their stations; every() and mapped() test
        // for the null.
        std::vector<TSection> out;
        double at = m_start;
        for (size_t i = 0; i < m_stretches.size(); ++i) {
            const std::string n = std::to_string(i);
            TSection s{alignmentOf(source("Section" + n)), source("Transformer" + n), m_stretches[i].first,
                       m_stretches[i].second, at};
            at += s.s1 - s.s0;
            out.push_back(s);
        }
        return out;
    }
    void add(MvxRef Aalignment, double As0, double As1, MvxRef Atransformer) {
        const std::string n = std::to_string(m_stretches.size());
        // The first stretch sets where the whole starts. Stretches from 100 to 150 and then 20 to
        // 50 thus take the stations 100 to 150 and 150 to 180.
        if (m_stretches.empty())
            m_start = As0;
        // n was taken before the list grows, so it is the index of this stretch. The stretch goes
        // in ahead of its sources because sections() walks this list.
        m_stretches.emplace_back(As0, As1);
        // The transformer first, so that the change that the section raises finds it.
        if (Atransformer)
            setSource("Transformer" + n, Atransformer);
        setSource("Section" + n, Aalignment);
    }
    bool hasPlan() const override {
        return every([](const TMvxAlignment& Aa) { return Aa.hasPlan(); });
    }
    bool hasHeight() const override {
        return every([](const TMvxAlignment& Aa) { return Aa.hasHeight(); });
    }
    bool valid() const override {
        return every([](const TMvxAlignment& Aa) { return Aa.valid(); });
    }
    double startStation() const override { return m_start; }
    double endStation() const override {
        const auto s = sections();
        return s.empty() ? m_start : s.back().at + s.back().s1 - s.back().s0;
    }
    MvxPoint2 point(double As) const override {
        const MvxPoint3 p = position(As);
        return {p.x, p.y};
    }
    double height(double As) const override { return position(As).z; }
    MvxPoint2 derive(double As, int32_t Ar) const override {
        if (Ar == 0)
            return point(As);
        const TSection s = sectionAt(As);
        if (!s.transformer)
            return s.alignment->derive(s.local(As), Ar);
        // The derivative of the source would miss the transformer, which acts on points, so it is
        // taken numerically within the limits of this one section.
        const MvxPoint3 d = difference(As, Ar, s.at, s.at + s.s1 - s.s0);
        return {d.x, d.y};
    }
    double deriveHeight(double As, int32_t Ar) const override {
        if (Ar == 0)
            return height(As);
        const TSection s = sectionAt(As);
        return s.transformer ? difference(As, Ar, s.at, s.at + s.s1 - s.s0).z
                             : s.alignment->deriveHeight(s.local(As), Ar);
    }
    std::vector<double> mainStations() const override { return mapped(&TMvxAlignment::mainStations); }
    std::vector<double> joints() const override { return mapped(&TMvxAlignment::joints); }

private:
    template <class F>
    bool every(F&& Af) const {
        const auto s = sections();
        // all_of() is true for an empty list, so an alignment without sections is ruled out
        // separately.
        return !s.empty() && std::all_of(s.begin(), s.end(), [&](const TSection& As) {
            return As.alignment && Af(*As.alignment);
        });
    }
    // The section holding the station: a boundary belongs to the following section.
    TSection sectionAt(double As) const {
        const auto all = sections();
        // Needs at least one section. Stations before the start go to the first section and those
        // past the end to the last, where TSection::local holds them at the limit.
        auto it = std::upper_bound(all.begin(), all.end(), As,
                                   [](double As, const TSection& Asec) { return As < Asec.at; });
        return it == all.begin() ? all.front() : *--it;
    }
    MvxPoint3 position(double As) const {
        const TSection s = sectionAt(As);
        const double local = s.local(As);
        const MvxPoint2 p = s.alignment->hasPlan() ? s.alignment->point(local) : MvxPoint2{0, 0};
        // The transformer takes three coordinates, so a missing plan or height goes in as 0.
        double xyz[3] = {p.x, p.y, s.alignment->hasHeight() ? s.alignment->height(local) : 0.0};
        if (s.transformer)
            transformPoints(s.transformer, 1, xyz);
        return {xyz[0], xyz[1], xyz[2]};
    }
    std::vector<double> mapped(std::vector<double> (TMvxAlignment::*Astations)() const) const {
        std::vector<double> out;
        for (const TSection& s : sections()) {
            if (!s.alignment)
                continue;
            // Both ends are listed, as neighbouring sources need not join smoothly. Their own
            // stations count only strictly inside and are shifted: with s0 = 20 and at = 150,
            // station 30 becomes 160. A boundary entered by two sections is thinned out by
            // within().
            out.insert(out.end(), {s.at, s.at + s.s1 - s.s0});
            for (double station : (*s.alignment.*Astations)())
                if (station > s.s0 && station < s.s1)
                    out.push_back(s.at + station - s.s0);
        }
        return within(out, startStation(), endStation());
    }

    // Start and end of each stretch in the stations of its own alignment, start before end.
    std::vector<std::pair<double, double>> m_stretches;
    double m_start = 0;
};

std::shared_ptr<TCombined> combinedOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TCombined>(genericOf(Aref));
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeWideningContainer() {
    return std::make_shared<TMvxWidenings>();
}

void wideningClear(MvxRef Aself) {
    if (auto self = wideningsOf(Aself)) {
        self->m_entries.clear();
        routeObjectChanged(Aself, TRouteChange::everything());
    }
}

double wideningValue(MvxRef Aself, double Astation) {
    auto self = wideningsOf(Aself);
    return self && std::isfinite(Astation) ? self->value(Astation, 0) : 0.0;
}

void wideningAdd(MvxRef Aself, double AstartStation, double AendStation, double AstartValue, double AendValue,
                 int32_t Atype) {
    auto self = wideningsOf(Aself);
    // The negated comparison turns away a stretch of length 0, by which value() would divide.
    // FORMS counts the forms, so the last type allowed is FORMS - 1.
    if (!self || !std::isfinite(AstartStation) || !std::isfinite(AendStation) ||
        !std::isfinite(AstartValue) || !std::isfinite(AendValue) || !(AstartStation < AendStation) ||
        Atype < 0 || Atype >= FORMS)
        return;
    const TWidening e{AstartStation, AendStation, AstartValue, AendValue, Atype};
    // upper_bound() puts the entry behind those with the same start, so among equal starts the one
    // added last answers in value().
    auto it = std::upper_bound(self->m_entries.begin(), self->m_entries.end(), e.s0,
                               [](double As, const TWidening& Aq) { return As < Aq.s0; });
    self->m_entries.insert(it, e);
    // The new entry answers from its start until the next one starts.
    routeObjectChanged(Aself, TRouteChange::stretch(AstartStation, INF));
}

std::shared_ptr<TMvxGenericObject> makeWidening2DAlignment() {
    return std::make_shared<TWidened>(MVX_CLASS_TWidening2DAlignment, false);
}

std::shared_ptr<TMvxGenericObject> makeWidening3DAlignment() {
    return std::make_shared<TWidened>(MVX_CLASS_TWidening3DAlignment, true);
}

MvxRef wideningReference(MvxRef Aself) {
    return sourceOf(Aself, "Reference");
}

void widening2DSetReference(MvxRef Aself, MvxRef AnewReference) {
    setSourceOf(Aself, "Reference", AnewReference, MVX_CLASS_TIHorizontalAlignment);
}

void widening3DSetReference(MvxRef Aself, MvxRef AnewReference) {
    setSourceOf(Aself, "Reference", AnewReference, MVX_CLASS_TISpatialAlignment);
}

MvxRef wideningAcross(MvxRef Aself) {
    return sourceOf(Aself, "Across");
}

void wideningSetAcross(MvxRef Aself, MvxRef AnewOptWidening) {
    setSourceOf(Aself, "Across", AnewOptWidening, MVX_CLASS_TWideningContainer);
}

MvxRef wideningUp(MvxRef Aself) {
    return sourceOf(Aself, "Up");
}

void wideningSetUp(MvxRef Aself, MvxRef AnewWidening) {
    setSourceOf(Aself, "Up", AnewWidening, MVX_CLASS_TWideningContainer);
}

std::shared_ptr<TMvxGenericObject> makeCombinedAlignment() {
    return std::make_shared<TCombined>();
}

MvxRef combinedExternalStations(MvxRef Aself) {
    auto self = combinedOf(Aself);
    return self && self->m_external ? shareOrCopy(self->m_external) : 0;
}

void combinedTransform(MvxRef Aself, MvxRef Atransformer) {
    auto self = combinedOf(Aself);
    double m[16], scale = 1, rotation = 0;
    if (!self || !self->valid())
        return;
    // Both tests come before the first change, so a refused transformer leaves curve and gradient
    // matching.
    if (!transformerMatrix(Atransformer, m) || !route::TPlanCurve::similarity(m, scale, rotation)) {
        logMessage(4, "A combined alignment moves only under a rotation, translation and uniform scale; it "
                      "stays as it was.");
        return;
    }
    const double start = self->m_curve.startStation();
    // The start station stays fixed: with start 100 and scale 2, station 150 becomes 200.
    auto scaled = [&](double As) { return start + (As - start) * scale; };
    self->m_curve = self->m_curve.transformed(m);
    for (route::TGradientVertex& v : self->m_gradient.vertices()) {
        v.station = scaled(v.station);
        // The tangent is a length and not a place, so it is scaled without regard to the start.
        v.tangent *= scale;
    }
    for (int32_t i = 0; i < externalCount(self->m_external); ++i) {
        double intern = 0, incoming = 0, outgoing = 0;
        externalAt(self->m_external, &intern, &incoming, &outgoing, i);
        externalSetInternal(self->m_external, i, scaled(intern));
    }
    // The same mapping as offset and factor: with start 100 and scale 2, -100 + 2 * 150 = 200.
    self->changed({start * (1 - scale), scale, -INF, INF});
}

std::shared_ptr<TMvxGenericObject> makeMultiAlignment() {
    return std::make_shared<TMulti>();
}

void multiAddSection(MvxRef Aself, MvxRef Aalignment, double AstartStation, double AendStation,
                     MvxRef AoptTransformer) {
    auto self = std::dynamic_pointer_cast<TMulti>(genericOf(Aself));
    auto section = alignmentOf(Aalignment);
    // An alignment that held itself as a section would ask itself for its points without end, so
    // it is refused.
    if (!self || !section || Aalignment == Aself || !section->valid() || !std::isfinite(AstartStation) ||
        !std::isfinite(AendStation) ||
        (AoptTransformer && !mvx_IsType(AoptTransformer, MVX_CLASS_TEngineTransformer)))
        return;
    // The limits may come in either order and are cut to the alignment. On one running from 0 to
    // 100, the input 120 and 80 gives the stretch 80 to 100; a stretch wholly outside shrinks to
    // nothing and is not added.
    const double a = section->clamp(std::min(AstartStation, AendStation));
    const double b = section->clamp(std::max(AstartStation, AendStation));
    if (a < b)
        self->add(Aalignment, a, b, AoptTransformer);
}

} // namespace vx::morvex

extern "C" MvxRef mvx_CombinedAlignment_Create(MvxRef Acurve, MvxRef Agradient) {
    using namespace vx::morvex;
    auto curve = planOf(Acurve);
    auto gradient = gradientOf(Agradient);
    // Checked before the object is made, so a refusal leaves nothing to release.
    if (!curve || curve->m_curve.count() == 0 || !gradient || gradient->m_gradient.count() < 2)
        return 0;
    const MvxRef ref = makeObject(MVX_CLASS_TCombinedAlignment);
    auto self = combinedOf(ref);
    // The curve and gradient are assigned as values and not linked as sources, so
    // combinedTransform works on this alignment's own ones.
    self->m_curve = curve->m_curve;
    self->m_gradient = gradient->m_gradient;
    self->m_external = makeObject(MVX_CLASS_TExternalStationContainer);
    return ref;
}
