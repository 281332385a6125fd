// Emission and immission points and the level one source causes at one receiver over a
// section of terrain. Every formula, with the published source it follows, is written in
// docs/noise-calculation.md; the names here are the names used there.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "morvex/Arrays.h"
#include "morvex/HandleTable.h"
#include "morvex/catalogue/noise_services.h"
#include "morvex/catalogue/noise_tags.h"
#include "morvex/catalogue/polygons_tags.h"
#include "morvex/noise/SonicConstants.h"
#include "morvex/polygons/PolygonObjects.h"

namespace vx::morvex {

namespace {

// The guides as the binding numbers them (TSonicGuide).
enum TGuide : int32_t { GUIDE_RLS19, GUIDE_RLS90, GUIDE_BIMSCHV, GUIDE_COUNT };

constexpr double kSoundSpeed = 340.0; // m/s
// The single frequency at which total levels are treated. With the sound speed above it gives a
// wave length of 340 / 500 = 0.68 m.
constexpr double kAWeightedFrequency = 500.0;
// Lower bound of d in metres; it keeps the logarithms and the divisions by d finite when source
// and receiver coincide.
constexpr double kMinDistance = 1.0;
// Upper limits of the screening in dB, chosen by whether the path bends over one edge or over
// several.
constexpr double kMaxScreeningOneEdge = 20.0;
constexpr double kMaxScreeningMoreEdges = 25.0;

bool finite(const MvxPoint3& Ap) {
    return std::isfinite(Ap.x) && std::isfinite(Ap.y) && std::isfinite(Ap.z);
}

bool finite(const std::vector<MvxPoint3>& Apoints) {
    return std::all_of(Apoints.begin(), Apoints.end(), [](const MvxPoint3& Ap) { return finite(Ap); });
}

// Adds levels as energies: 60 dB and 60 dB give about 63 dB, not 120. An empty list would give
// minus infinity, so calculate makes sure there is at least one value.
double energySum(const std::vector<double>& Alevels) {
    double sum = 0.0;
    for (const double level : Alevels)
        sum += std::pow(10.0, level / 10.0);
    return 10.0 * std::log10(sum);
}

class TMvxEmissionPoint : public TMvxGenericObject {
public:
    TMvxEmissionPoint(const MvxPoint3& Aground, double Aheight, const MvxPoint2& Atangent,
                      double AinfluenceLength, std::vector<double> Aemission, int32_t Aguide)
        : TMvxGenericObject(MVX_CLASS_TEmissionPoint), m_ground(Aground), m_height(Aheight),
          m_tangent(Atangent), m_influenceLength(AinfluenceLength), m_emission(std::move(Aemission)),
          m_guide(Aguide) {}

    // The fields are const, so calculators can share a point without its values changing under
    // them. Ground and height stay apart because the mean height needs the bare ground, while the
    // sight line starts at their sum.
    const MvxPoint3 m_ground;
    const double m_height;
    const MvxPoint2 m_tangent;
    const double m_influenceLength;
    const std::vector<double> m_emission;
    const int32_t m_guide;
};

class TMvxImmissionPoint : public TMvxGenericObject {
public:
    TMvxImmissionPoint(const MvxPoint3& Aground, double Aheight)
        : TMvxGenericObject(MVX_CLASS_TImmissionPoint), m_ground(Aground), m_height(Aheight) {}

    const MvxPoint3 m_ground;
    const double m_height;
};

// A point of the section plane: station along the plan line from source to receiver, height.
struct TSectionPoint {
    double s;
    double z;
};

double distance(const TSectionPoint& Aa, const TSectionPoint& Ab) {
    return std::hypot(Ab.s - Aa.s, Ab.z - Aa.z);
}

// Turn of a → b → c: positive counter-clockwise, 0 when they lie on one line.
double turn(const TSectionPoint& Aa, const TSectionPoint& Ab, const TSectionPoint& Ac) {
    // For (0,0), (1,1), (2,0) this is 1 * 0 - 1 * 2 = -2: the path bends clockwise, so the middle
    // point is a peak.
    return (Ab.s - Aa.s) * (Ac.z - Aa.z) - (Ab.z - Aa.z) * (Ac.s - Aa.s);
}

// An octave band: its mid frequency and the air absorption the guide reads for it (dB/km).
struct TBand {
    double frequency;
    double alpha;
};

// The vertical plane through source and receiver. Points are reduced to station and height in it,
// and the mean height, the edges and the detour are all measured there.
class TSection {
public:
    TSection(const TMvxEmissionPoint& Asource, const TMvxImmissionPoint& Areceiver)
        : m_source(Asource.m_ground), m_receiver(Areceiver.m_ground),
          m_plan(std::hypot(m_receiver.x - m_source.x, m_receiver.y - m_source.y)),
          m_sight{{0.0, m_source.z + Asource.m_height}, {m_plan, m_receiver.z + Areceiver.m_height}},
          m_distance(std::hypot(m_plan, m_sight[1].z - m_sight[0].z)) {
        // When the receiver stands directly above or below the source, the direction stays (0,0)
        // instead of dividing by zero. Every station is then 0 and inside() returns nothing.
        if (m_plan > 0.0)
            m_direction = {(m_receiver.x - m_source.x) / m_plan, (m_receiver.y - m_source.y) / m_plan};
    }

    double plan() const { return m_plan; }
    // The 3-D distance r between source and receiver, and d, which is at least 1 m.
    double r() const { return m_distance; }
    double d() const { return std::max(m_distance, kMinDistance); }
    const MvxPoint2& direction() const { return m_direction; }

    // The points that lie strictly between source and receiver, in station order.
    std::vector<TSectionPoint> inside(const std::vector<MvxPoint3>& Apoints) const {
        std::vector<TSectionPoint> section;
        for (const MvxPoint3& p : Apoints) {
            // Projection onto the plan line; the sideways offset is dropped. With the source at
            // (0,0) and the receiver at (10,0), a point at (4,3) gets station 4.
            const double s = (p.x - m_source.x) * m_direction.x + (p.y - m_source.y) * m_direction.y;
            if (s > 0.0 && s < m_plan)
                section.push_back({s, p.z});
        }
        // Input order does not matter after this. At equal stations the lower point comes first,
        // so edges() discards it when the higher one follows; the other way round the lower one
        // could remain as a false corner.
        std::sort(section.begin(), section.end(), [](const TSectionPoint& Aa, const TSectionPoint& Ab) {
            return Aa.s < Ab.s || (Aa.s == Ab.s && Aa.z < Ab.z);
        });
        return section;
    }

    // Height of the sight line at station As. It divides by m_plan, so callers deal with a zero
    // plan length beforehand.
    double sight(double As) const { return m_sight[0].z + (m_sight[1].z - m_sight[0].z) * As / m_plan; }

    // The mean height of the sight line above the ground, never below 0.
    double meanHeight(const std::vector<MvxPoint3>& Aterrain, double AsourceHeight,
                      double AreceiverHeight) const {
        // Without a horizontal extent there is no profile to integrate, so the average of the two
        // heights is used.
        if (m_plan <= 0.0)
            return (AsourceHeight + AreceiverHeight) / 2.0;
        std::vector<TSectionPoint> profile{{0.0, m_source.z}};
        for (const TSectionPoint& p : inside(Aterrain))
            profile.push_back(p);
        profile.push_back({m_plan, m_receiver.z});
        double area = 0.0;
        // Trapezoids between neighbouring profile points; ground above the sight line counts as
        // negative area. Over flat ground with heights 0.5 and 4 at 100 m, the area is 225 and the
        // mean height 2.25.
        for (size_t i = 0; i + 1 < profile.size(); ++i)
            area += (profile[i + 1].s - profile[i].s) *
                    ((sight(profile[i].s) - profile[i].z) + (sight(profile[i + 1].s) - profile[i + 1].z)) /
                    2.0;
        return std::max(area / m_plan, 0.0);
    }

    // The diffracting edges of the hull: the corners of the upper convex chain over the hull's
    // points from the source to the receiver.
    std::vector<TSectionPoint> edges(const std::vector<MvxPoint3>& Ahull) const {
        if (m_plan <= 0.0)
            return {};
        std::vector<TSectionPoint> chain{m_sight[0]};
        std::vector<TSectionPoint> points = inside(Ahull);
        points.push_back(m_sight[1]);
        for (const TSectionPoint& p : points) {
            // Drops corners that lie below or on the line from their predecessor to p. With the
            // sight line from (0,1) to (100,1) and hull points (40,5) and (50,3), the receiver's
            // arrival removes (50,3) and leaves (40,5) as the only edge. Points under the sight
            // line vanish the same way.
            while (chain.size() >= 2 && turn(chain[chain.size() - 2], chain.back(), p) >= 0.0)
                chain.pop_back();
            chain.push_back(p);
        }
        // The source is never popped and the receiver is pushed last, so the chain has at least
        // two points and cutting off both ends is valid.
        return {chain.begin() + 1, chain.end() - 1};
    }

    // Dz of the edges for wave length Alambda (0 without edges).
    double screening(const std::vector<TSectionPoint>& Aedges, double Alambda) const {
        if (Aedges.empty())
            return 0.0;
        const double dss = distance(m_sight[0], Aedges.front());
        const double dsr = distance(Aedges.back(), m_sight[1]);
        double e = 0.0;
        for (size_t i = 0; i + 1 < Aedges.size(); ++i)
            e += distance(Aedges[i], Aedges[i + 1]);
        // The detour over the edges compared with the straight line. It uses the true distance,
        // not d(), whose lower bound would falsify the detour at short range. Rounding can bring
        // it to 0 or below, and the division by z that follows must not see that.
        const double z = dss + e + dsr - m_distance;
        if (z <= 0.0)
            return 0.0;
        // A factor between 0 and 1 that weakens the screening, most strongly for small detours
        // over long distances.
        const double kmet = std::exp(-std::sqrt(dss * dsr * m_distance / (2.0 * z)) / 2000.0);
        double c3 = 1.0;
        // Several edges raise the factor from 1 towards 3 as the stretch e between the outer ones
        // grows against the wave length; e = 5 * Alambda gives q = 1 and c3 = 1.5. Here e is above
        // 0, since edges() drops repeated points.
        if (Aedges.size() > 1) {
            const double q = (5.0 * Alambda / e) * (5.0 * Alambda / e);
            c3 = (1.0 + q) / (1.0 / 3.0 + q);
        }
        // One edge with a detour of 0.5 m, a wave length of 0.68 m and kmet near 1 gives 10 *
        // log10(3 + 14.7), about 12.5 dB.
        const double dz = 10.0 * std::log10(3.0 + (20.0 / Alambda) * c3 * z * kmet);
        return std::min(dz, Aedges.size() == 1 ? kMaxScreeningOneEdge : kMaxScreeningMoreEdges);
    }

private:
    const MvxPoint3 m_source;
    const MvxPoint3 m_receiver;
    const double m_plan;
    const TSectionPoint m_sight[2];
    const double m_distance;
    MvxPoint2 m_direction{0.0, 0.0};
};

class TMvxSectionCalculator : public TMvxGenericObject {
public:
    TMvxSectionCalculator(std::shared_ptr<TMvxImmissionPoint> Areceiver,
                          std::shared_ptr<TMvxEmissionPoint> Asource,
                          std::shared_ptr<TMvxSonicConstants> Aconstants, std::vector<MvxPoint3> Aterrain,
                          std::vector<MvxPoint3> Ahull)
        : TMvxGenericObject(MVX_CLASS_TImmissionSectionCalculator), m_receiver(std::move(Areceiver)),
          m_source(std::move(Asource)), m_constants(std::move(Aconstants)), m_terrain(std::move(Aterrain)),
          m_hull(std::move(Ahull)) {}

    // Metres of the plan line that run over water. It may be set after creation, and each
    // calculation reads the current value.
    double m_waterLength = 0.0;
    std::vector<std::shared_ptr<TMvxObject>> m_junctions;

    // Builds the section, derives the attenuations from it and subtracts them from the emission as
    // the source's guide prescribes. The result is 0 for unusable input and for a level that is
    // not finite.
    double calculate() const {
        const TMvxEmissionPoint& source = *m_source;
        if (!inputsUsable())
            return 0.0;
        const TSection section(source, *m_receiver);
        const double d = section.d();
        const double hm = section.meanHeight(m_terrain, source.m_height, m_receiver->m_height);
        // A high sight line brings this down to 0. With hm = 2.25 and d = 100 it is 4.8 - 0.045 *
        // 20 = 3.9 dB.
        double agr = std::max(0.0, 4.8 - (2.0 * hm / d) * (17.0 + 300.0 / d));
        // Only the share of the path over land keeps its ground attenuation: 25 m of water on 100
        // m leaves three quarters. The clamp keeps the factor between 0 and 1 for negative or
        // excessive lengths.
        if (section.plan() > 0.0)
            agr *= 1.0 - std::clamp(m_waterLength, 0.0, section.plan()) / section.plan();
        const std::vector<TSectionPoint> edges = section.edges(m_hull);
        const auto ground = [&](double Afrequency) {
            // Ground attenuation and screening are not added; the larger one counts. Screening
            // depends on the wave length, hence the frequency parameter.
            return std::max(agr, section.screening(edges, kSoundSpeed / Afrequency));
        };
        const double adiv = 20.0 * std::log10(d) + 11.0;
        // inputsUsable guarantees a positive length, so the logarithm is defined; a 10 m piece
        // adds 10 dB.
        const double lengthTerm = 10.0 * std::log10(source.m_influenceLength);
        double level = 0.0;
        switch (source.m_guide) {
        case GUIDE_RLS19:
            // The absorption is per kilometre and d is in metres, hence the division by 1000.
            level = energySum(source.m_emission) + lengthTerm - adiv -
                    alphaAt("alphaISO", kAWeightedFrequency) * d / 1000.0 - ground(kAWeightedFrequency);
            break;
        case GUIDE_RLS90:
            level = energySum(source.m_emission) + lengthTerm + 11.2 - 20.0 * std::log10(d) - d / 200.0 -
                    ground(kAWeightedFrequency);
            break;
        case GUIDE_BIMSCHV: {
            std::vector<TBand> bands = octaves("alphaBImSchV");
            std::vector<double> values = source.m_emission;
            // Emission values are matched to table rows by index, which works only when the counts
            // agree. Otherwise they are summed into one total level and treated as a single band
            // at 500 Hz; this also covers an empty table.
            if (values.size() != bands.size()) {
                bands = {{kAWeightedFrequency, alphaAt("alphaBImSchV", kAWeightedFrequency)}};
                values = {energySum(values)};
            }
            const double di = directivity(source.m_tangent, section);
            std::vector<double> levels;
            // Each band is attenuated on its own, because absorption and screening change with
            // frequency; the remaining levels are then summed as energies.
            for (size_t i = 0; i < bands.size(); ++i)
                levels.push_back(values[i] + lengthTerm + di - adiv - bands[i].alpha * d / 1000.0 -
                                 ground(bands[i].frequency));
            level = energySum(levels);
        }
        }
        return std::isfinite(level) ? level : 0.0;
    }

private:
    // Rejects what the formulas cannot take: no emission, a length whose logarithm is undefined,
    // or any NaN or infinity. A NaN height would also break the ordering that the sort in inside()
    // relies on. The guide was already range-checked by emissionPointGet.
    bool inputsUsable() const {
        const TMvxEmissionPoint& source = *m_source;
        const bool finiteValues = std::all_of(source.m_emission.begin(), source.m_emission.end(),
                                              [](double Av) { return std::isfinite(Av); });
        return !source.m_emission.empty() && finiteValues && std::isfinite(source.m_influenceLength) &&
               source.m_influenceLength > 0.0 && finite(source.m_ground) && std::isfinite(source.m_height) &&
               std::isfinite(source.m_tangent.x) && std::isfinite(source.m_tangent.y) &&
               finite(m_receiver->m_ground) && std::isfinite(m_receiver->m_height) &&
               std::isfinite(m_waterLength) && finite(m_terrain) && finite(m_hull);
    }

    // Reads the mid frequency and the named absorption column of each row. Row order matters, as
    // calculate pairs emission values with it.
    std::vector<TBand> octaves(std::string_view Acolumn) const {
        std::vector<TBand> bands;
        const TXMLTag* table = m_constants->table("octaves");
        for (int32_t i = 0; i < sonic::count(table); ++i)
            bands.push_back({sonic::asFloat(table->getChildAt(i), "frequency"),
                             sonic::asFloat(table->getChildAt(i), Acolumn)});
        return bands;
    }

    double alphaAt(std::string_view Acolumn, double Afrequency) const {
        // The comparison is exact, so the table must hold the very frequency asked for; without
        // such a row the absorption is 0.
        for (const TBand& band : octaves(Acolumn))
            if (band.frequency == Afrequency)
                return band.alpha;
        return 0.0;
    }

    static double directivity(const MvxPoint2& Atangent, const TSection& Asection) {
        const double length = std::hypot(Atangent.x, Atangent.y);
        if (length <= 0.0 || Asection.plan() <= 0.0)
            return 0.0;
        const MvxPoint2& u = Asection.direction();
        // The cross product with the unit direction gives the sine of the angle between source
        // line and path. Across the line the result is 10 * log10(1.49), about 1.7 dB; along it 10
        // * log10(0.22), about -6.6 dB. Squaring makes the tangent's sense irrelevant.
        const double sine = (Atangent.x * u.y - Atangent.y * u.x) / length;
        return 10.0 * std::log10(0.22 + 1.27 * sine * sine);
    }

    const std::shared_ptr<TMvxImmissionPoint> m_receiver;
    const std::shared_ptr<TMvxEmissionPoint> m_source;
    const std::shared_ptr<TMvxSonicConstants> m_constants;
    const std::vector<MvxPoint3> m_terrain;
    const std::vector<MvxPoint3> m_hull;
};

std::shared_ptr<TMvxSectionCalculator> calculatorOf(MvxRef Aself) {
    return THandleTable::instance().get<TMvxSectionCalculator>(Aself, MVX_CLASS_TImmissionSectionCalculator);
}

// Nil when a point, the constants or a chain is missing or of another class.
MvxRef newCalculator(MvxRef AimmissionPoint, MvxRef AemissionPoint, MvxRef AsonicConstants, MvxRef Aterrain,
                     const std::vector<MvxPoint3>* Ahull) {
    const THandleTable& table = THandleTable::instance();
    auto receiver = table.get<TMvxImmissionPoint>(AimmissionPoint, MVX_CLASS_TImmissionPoint);
    auto source = table.get<TMvxEmissionPoint>(AemissionPoint, MVX_CLASS_TEmissionPoint);
    auto constants = table.get<TMvxSonicConstants>(AsonicConstants, MVX_CLASS_TSonicConstants);
    auto terrain = table.get<TMvxChain3>(Aterrain, MVX_CLASS_TPolyline3D);
    if (!receiver || !source || !constants || !terrain)
        return 0;
    // The calculator takes its own copies of the points. Without a hull it gets an empty list, so
    // there are no edges and the screening is 0.
    return newRef<TMvxSectionCalculator>(std::move(receiver), std::move(source), std::move(constants),
                                         terrain->points(), Ahull ? *Ahull : std::vector<MvxPoint3>{});
}

} // namespace

MvxRef emissionPointGet(MvxRef AterrainPosition, double AheightAboveGround, MvxRef Atangent,
                        double AinfluenceLength, MvxRef Aemission, int32_t Aguide) {
    const MvxPoint3* position = mvx_Point3_Read(AterrainPosition);
    const MvxPoint2* tangent = mvx_Vector2_Read(Atangent);
    if (!position || !tangent || Aguide < 0 || Aguide >= GUIDE_COUNT)
        return 0;
    // A missing emission array does not prevent creation; the point then has no levels, and
    // calculating with it gives 0.
    std::vector<double> emission;
    if (auto array = THandleTable::instance().get<TMvxArrayFloat64>(Aemission, TMvxArrayFloat64::TAG))
        emission = array->items();
    return newRef<TMvxEmissionPoint>(*position, AheightAboveGround, *tangent, AinfluenceLength,
                                     std::move(emission), Aguide);
}

MvxRef emissionPointPosition(MvxRef Aself) {
    auto point = THandleTable::instance().get<TMvxEmissionPoint>(Aself, MVX_CLASS_TEmissionPoint);
    if (!point)
        return 0;
    // The point itself, raised by its height above the ground, not the terrain position it was
    // made from.
    return mvx_Point3_Create(point->m_ground.x, point->m_ground.y, point->m_ground.z + point->m_height);
}

MvxRef immissionPointGet(MvxRef AterrainPosition, double AheightAboveGround) {
    const MvxPoint3* position = mvx_Point3_Read(AterrainPosition);
    return position ? newRef<TMvxImmissionPoint>(*position, AheightAboveGround) : 0;
}

MvxRef sectionCalculatorGet(MvxRef AimmissionPoint, MvxRef AemissionPoint, MvxRef AsonicConstants,
                            MvxRef Aterrain) {
    return newCalculator(AimmissionPoint, AemissionPoint, AsonicConstants, Aterrain, nullptr);
}

MvxRef sectionCalculatorGetWithHull(MvxRef AimmissionPoint, MvxRef AemissionPoint, MvxRef AsonicConstants,
                                    MvxRef Aterrain, MvxRef Agummilinie) {
    // Here the hull is required: 0 or an object of another class yields no calculator, rather than
    // one without screening.
    auto hull = THandleTable::instance().get<TMvxChain3>(Agummilinie, MVX_CLASS_TPolyline3D);
    if (!hull)
        return 0;
    const std::vector<MvxPoint3> points = hull->points();
    return newCalculator(AimmissionPoint, AemissionPoint, AsonicConstants, Aterrain, &points);
}

double sectionCalculatorCalculate(MvxRef Aself) {
    auto calculator = calculatorOf(Aself);
    return calculator ? calculator->calculate() : 0.0;
}

void sectionCalculatorSetWater(MvxRef Aself, double Alength) {
    // Stored as given; calculate limits it to the plan length and answers 0 if it is not finite.
    if (auto calculator = calculatorOf(Aself))
        calculator->m_waterLength = Alength;
}

void sectionCalculatorAddJunction(MvxRef Aself, MvxRef AjunctionPoint) {
    auto calculator = calculatorOf(Aself);
    auto junction =
        THandleTable::instance().get<TMvxGenericObject>(AjunctionPoint, MVX_CLASS_TRoadJunctionPoint);
    if (calculator && junction)
        calculator->m_junctions.push_back(std::move(junction));
}

} // namespace vx::morvex
