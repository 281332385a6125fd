// The noise of one source at one receiver as the noise calculators reach it: points and
// calculators made through the binding over the program's own constants document, and their
// levels judged by an independent implementation of docs/noise-calculation.md.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/UMorvexStreams.h"
#include "engine/binding/noise.h"
#include "engine/binding/polygons.h"
#include "engine/binding/values.h"
#include "morvex/catalogue/noise_tags.h"

namespace vx {
namespace {

// The path starts from VX_SOURCE_DIR, fixed at build time, so the tests find the constants from
// whatever directory they run in. A file that can't be opened gives null, and each test asserts on
// the result before it dereferences it.
std::unique_ptr<TSonicConstants> programConstants() {
    TLocation file(std::string(VX_SOURCE_DIR) + "/data/sonic.xml");
    auto stream = TLocationUtil::TryOpenLocation(&file, TStreamAccessMode_Read);
    return stream ? TSonicConstants::Factory::TryLoad(stream.get()) : nullptr;
}

// One pair of source and receiver with its section, as the doc names the inputs.
struct TPair {
    // The ground point below the source; hS lifts the source above it, as hR does for the
    // receiver. The defaults let a test set only what it is about: values and a receiver position
    // are enough for a level.
    TFloat3d source{};
    double hS = 0.5;
    TFloat2d tangent{1, 0};
    double length = 1;
    // Levels in dB that add up as energies; 60 and 60 count as 63.0103.
    std::vector<double> values;
    TSonicGuide guide = TSonicGuide_RLS19;
    TFloat3d receiver{};
    double hR = 4;
    std::vector<TFloat3d> terrain;
    // Unset is not the same as empty: unset makes levelOf call the factory that takes no hull,
    // while an empty vector would be passed on as a line without points.
    std::optional<std::vector<TFloat3d>> hull;
    double water = 0;
};

// An empty vector gives a line without points, which is still a valid argument for the
// calculator's factory, unlike a null line.
std::unique_ptr<TPolyline3D> polyline(const std::vector<TFloat3d>& Apoints) {
    auto line = TPolyline3D::Factory::Get(static_cast<int32_t>(Apoints.size()));
    for (const TFloat3d& p : Apoints)
        line->Add(p);
    return line;
}

// Made and freed as the calculator of an immission point does for each source.
double levelOf(const TSonicConstants& Aconstants, const TPair& Apair) {
    auto receiver = TImmissionPoint::Factory::Get(Apair.receiver, Apair.hR);
    TArray_Float64 values;
    for (const double v : Apair.values)
        values.Add(v);
    auto source = TEmissionPoint::Factory::Get(Apair.source, Apair.hS, Apair.tangent, Apair.length, &values,
                                               Apair.guide);
    auto terrain = polyline(Apair.terrain);
    // Declared after receiver, source and terrain, so it is destroyed before the objects it was
    // made from.
    std::unique_ptr<TImmissionSectionCalculator> calculator;
    if (Apair.hull) {
        // This line lives only to the end of the block, before the level is calculated, so the
        // calculator must not reach for it after Get returns.
        auto hull = polyline(*Apair.hull);
        calculator = TImmissionSectionCalculator::Factory::Get(receiver.get(), source.get(), &Aconstants,
                                                               terrain.get(), hull.get());
    } else {
        calculator = TImmissionSectionCalculator::Factory::Get(receiver.get(), source.get(), &Aconstants,
                                                               terrain.get());
    }
    // ASSERT_NE can't be used in a function that returns a value, so the failure is recorded here
    // and NaN goes back. NaN compares false with everything, so the caller's own check fails as
    // well instead of passing by chance.
    EXPECT_NE(calculator, nullptr);
    if (!calculator)
        return std::nan("");
    if (Apair.water > 1e-8)
        calculator->SetWaterSectionLength(Apair.water);
    return calculator->CalculateImmission();
}

std::string json(double Avalue) {
    std::ostringstream out;
    // Seventeen significant digits bring a double back bit for bit, so the reference works on the
    // same inputs as the calculator. NaN and infinity would print as words that JSON doesn't know;
    // the seeded pairs hold finite numbers only.
    out.precision(17);
    out << Avalue;
    return out.str();
}

std::string json(const TFloat3d& Ap) {
    return "[" + json(Ap.x) + "," + json(Ap.y) + "," + json(Ap.z) + "]";
}

// The text already holds the opening bracket, so a size above 1 means a point has been written and
// a comma is due. No points give "[]".
std::string json(const std::vector<TFloat3d>& Apoints) {
    std::string text = "[";
    for (const TFloat3d& p : Apoints)
        text += (text.size() > 1 ? "," : "") + json(p);
    return text + "]";
}

// The octave table, as frequency, ISO alpha and BImSchV alpha, travels with the cases, so both
// sides calculate from the same constants. The order of the cases matters, because the answers are
// matched to the pairs by position alone.
std::string json(const TSonicConstants& Aconstants, const std::vector<TPair>& Apairs) {
    std::string text = "{\"octaves\": [";
    for (int32_t i = 0; i < Aconstants.GetNumOctaves(); ++i)
        text += (i ? ",[" : "[") + json(Aconstants.GetOctaveFrequencyAt(i)) + "," +
                json(Aconstants.GetAlphaValueISOForOctave(i)) + "," +
                json(Aconstants.GetAlphaValueBImSchVForOctave(i)) + "]";
    text += "], \"cases\": [";
    for (size_t k = 0; k < Apairs.size(); ++k) {
        const TPair& p = Apairs[k];
        // Left open here; the closing bracket is in the literal that follows the values below.
        std::string values = "[";
        for (size_t i = 0; i < p.values.size(); ++i)
            values += (i ? "," : "") + json(p.values[i]);
        text += std::string(k ? "," : "") + "{\"source\": " + json(p.source) + ", \"hS\": " + json(p.hS) +
                ", \"tangent\": [" + json(p.tangent.x) + "," + json(p.tangent.y) +
                "], \"length\": " + json(p.length) + ", \"values\": " + values +
                "], \"guide\": " + std::to_string(p.guide) + ", \"receiver\": " + json(p.receiver) +
                ", \"hR\": " + json(p.hR) + ", \"terrain\": " + json(p.terrain) +
                ", \"hull\": " + (p.hull ? json(*p.hull) : "null") + ", \"water\": " + json(p.water) + "}";
    }
    return text + "]}";
}

// Sloped tilts and roughens the ground, the screen shapes add points to the hull, and Water sets a
// water length. Flat adds nothing, though its pair may still get a hull equal to the terrain.
enum class TShape { Flat, Sloped, OneScreen, TwoScreens, Water };

// A seeded section of the given shape: a source and a receiver 20 to 600 m apart, ground
// points between them, and screens that rise above the sight line.
TPair seededPair(std::mt19937& Arandom, TShape Ashape, TSonicGuide Aguide) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Each call takes a number from the shared generator, so adding, dropping or moving a call
    // changes the rest of this pair and all pairs drawn after it.
    const auto in = [&](double Alow, double Ahigh) { return Alow + (Ahigh - Alow) * unit(Arandom); };
    TPair p;
    p.guide = Aguide;
    const double angle = in(0, 2 * M_PI), distance = in(20, 600);
    const double base = in(-50, 400);
    const double slope = Ashape == TShape::Sloped ? in(-0.08, 0.08) : 0.0;
    p.source = {in(-1000, 1000), in(-1000, 1000), base};
    p.receiver = {p.source.x + distance * std::cos(angle), p.source.y + distance * std::sin(angle),
                  base + slope * distance};
    p.hS = in(0.3, 5);
    p.hR = in(1.5, 20);
    p.tangent = {in(-1, 1), in(-1, 1)};
    p.length = in(0.5, 25);
    // About half of the BImSchV pairs carry eight values. The others carry one to three, since
    // in(0, 3) stays below 3 and the cast cuts it to 0, 1 or 2.
    const int count =
        Aguide == TSonicGuide_BImSchV && unit(Arandom) < 0.5 ? 8 : 1 + static_cast<int>(in(0, 3));
    for (int i = 0; i < count; ++i)
        p.values.push_back(in(50, 95));
    // Af is the fraction of the way from source to receiver, and Arise is added to the sloped
    // ground there. With base 100, slope 0.05 and distance 200, at(0.5, 2) has the height 100 + 5
    // + 2 = 107.
    const auto at = [&](double Af, double Arise) {
        return TFloat3d{p.source.x + Af * (p.receiver.x - p.source.x),
                        p.source.y + Af * (p.receiver.y - p.source.y), base + slope * Af * distance + Arise};
    };
    // Points lie 1/12, about 0.083, apart and move by at most 0.03 each, so two neighbours can't
    // change places and all stay between source and receiver.
    for (int i = 1; i < 12; ++i) {
        const double bump = Ashape == TShape::Sloped ? in(-1.5, 1.5) : 0.0;
        p.terrain.push_back(at(i / 12.0 + in(-0.03, 0.03), bump));
    }
    // Points before the source and behind the receiver are outside the section.
    p.terrain.push_back(at(-0.2, 30));
    p.terrain.push_back(at(1.3, 30));
    const int screens = Ashape == TShape::OneScreen ? 1 : Ashape == TShape::TwoScreens ? 2 : 0;
    // A shape without screens gets a hull in about half of the pairs, equal to the terrain, so a
    // hull that screens nothing is tried too.
    if (screens > 0 || unit(Arandom) < 0.5) {
        p.hull = p.terrain;
        // Screens go behind the terrain points, whatever their place along the section, so the
        // hull is not sorted by distance. The ground is level for these shapes, so a top at least
        // 1 m above the larger of hS and hR clears the sight line.
        for (int s = 0; s < screens; ++s)
            p.hull->push_back(at(in(0.1, 0.9), std::max(p.hS, p.hR) + in(1, 12)));
    }
    // Up to 1.2 times the distance, so some water lengths are longer than the section itself.
    if (Ashape == TShape::Water)
        p.water = in(0, distance * 1.2);
    return p;
}

// Three guides, five shapes and six draws make 90 pairs. The fixed seed lets a failing case number
// be run again with the same inputs.
TEST(MorvexNoise, SeededSectionsAgreeWithTheDocumentsFormulas) {
    auto constants = programConstants();
    ASSERT_NE(constants, nullptr);
    std::mt19937 random(71);
    std::vector<TPair> pairs;
    for (const TSonicGuide guide : {TSonicGuide_RLS19, TSonicGuide_RLS90, TSonicGuide_BImSchV})
        for (const TShape shape :
             {TShape::Flat, TShape::Sloped, TShape::OneScreen, TShape::TwoScreens, TShape::Water})
            for (int n = 0; n < 6; ++n)
                pairs.push_back(seededPair(random, shape, guide));
    test::TTempDir dir;
    const std::string cases = dir.write("cases.json", json(*constants, pairs));
    std::istringstream expected(test::runCommand(
        "/usr/bin/python3 " VX_SOURCE_DIR "/tests/support/python/noise_section.py " + cases));
    for (size_t k = 0; k < pairs.size(); ++k) {
        double reference = 0;
        // The script's levels are read in the order of the cases. If it stops early or prints
        // something else, the test ends here instead of comparing with a stale number.
        ASSERT_TRUE(expected >> reference) << k;
        const double level = levelOf(*constants, pairs[k]);
        EXPECT_NEAR(level, reference, 0.01) << "case " << k << " guide " << pairs[k].guide;
        // A screen never makes a receiver louder.
        TPair open = pairs[k];
        // Only the hull is taken away, so the two levels differ by the screening alone; the 1e-9
        // below leaves room for rounding.
        open.hull.reset();
        EXPECT_LE(level, levelOf(*constants, open) + 1e-9) << k;
    }
}

// Sections whose levels follow from the doc by hand: no ground effect (source and receiver
// high above flat ground) and no screen, unless a case adds one.
TEST(MorvexNoise, LevelsWorkedByHand) {
    auto constants = programConstants();
    ASSERT_NE(constants, nullptr);
    // Equal heights make the distance exactly 100 m, so 20 lg 100 is 40. The default length of 1 m
    // adds 10 lg 1 = 0, and the default tangent points straight at the receiver.
    const auto freeField = [](TSonicGuide Aguide, std::vector<double> Avalues) {
        TPair p;
        p.guide = Aguide;
        p.values = std::move(Avalues);
        p.hS = 50;
        p.hR = 50;
        p.receiver = {100, 0, 0};
        p.terrain = {{50, 0, 0}};
        return p;
    };
    struct TCase {
        const char* what;
        TPair pair;
        double level;
    };
    TPair screened = freeField(TSonicGuide_RLS90, {60});
    screened.hull = std::vector<TFloat3d>{{50, 0, 500}}; // Dz reaches its bound of 20 dB
    TPair parallel = freeField(TSonicGuide_BImSchV, {60});
    TPair across = parallel;
    // The receiver lies along x, so this tangent is square to the direction of sound. The expected
    // level rises from about 2.23 to about 10.54.
    across.tangent = {0, 1};
    TPair longer = freeField(TSonicGuide_RLS90, {60});
    // Ten times the length is ten times the energy: 10 lg 10 = 10 dB, from 30.7 to 40.7.
    longer.length = 10;
    for (const TCase& c : {
             // 60 + 11.2 - 20 lg 100 - 100/200
             TCase{"RLS90 free field", freeField(TSonicGuide_RLS90, {60}), 30.7},
             TCase{"ten metres of line", longer, 40.7},
             TCase{"screened", screened, 10.7},
             // 60 - (20 lg 100 + 11) - 1.9 * 100 / 1000
             TCase{"RLS19 free field", freeField(TSonicGuide_RLS19, {60}), 8.81},
             TCase{"two values as energies", freeField(TSonicGuide_RLS19, {60, 60}), 8.81 + 3.0103},
             // the track's directivity along and across the direction to the receiver
             TCase{"along the track", parallel, 8.81 + 10 * std::log10(0.22)},
             TCase{"across the track", across, 8.81 + 10 * std::log10(1.49)},
         })
        EXPECT_NEAR(levelOf(*constants, c.pair), c.level, 1e-3) << c.what;
}

TEST(MorvexNoise, TwoEqualValuesSumToThreeDecibelsMore) {
    auto constants = programConstants();
    ASSERT_NE(constants, nullptr);
    std::mt19937 random(3);
    // The section is an arbitrary one; the three pairs differ in their values only, so ground and
    // distance cancel out of the comparison.
    TPair one = seededPair(random, TShape::Sloped, TSonicGuide_RLS19);
    one.values = {60};
    TPair two = one;
    two.values = {60, 60};
    TPair sum = one;
    // 60 dB + 10 lg 2, the single value that carries the energy of both.
    sum.values = {63.0103};
    EXPECT_NEAR(levelOf(*constants, two) - levelOf(*constants, one), 3.0103, 1e-4);
    EXPECT_NEAR(levelOf(*constants, two), levelOf(*constants, sum), 1e-4);
}

TEST(MorvexNoise, UnusableInputGivesNoContribution) {
    auto constants = programConstants();
    ASSERT_NE(constants, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TPair good;
    good.values = {80};
    good.receiver = {40, 30, 0};
    // The unspoilt pair must be audible, or the zeros expected below would prove nothing.
    ASSERT_GT(levelOf(*constants, good), 0);
    struct TCase {
        const char* what;
        // Lambdas convert to a plain function pointer only if they capture nothing, so NaN and
        // infinity are handed in as arguments.
        void (*spoil)(TPair&, double, double);
    };
    for (const TCase& c : {
             // The NaN value joins the good 80, so one bad value must silence the whole source.
             // 1e308 is finite itself but overflows once it is turned into an energy.
             TCase{"no values", [](TPair&p, double, double) { p.values.clear(); }},
             TCase{"NaN value", [](TPair&p, double n, double) { p.values.push_back(n); }},
             TCase{"infinite value", [](TPair&p, double, double i) { p.values = {i}; }},
             TCase{"huge value", [](TPair&p, double, double) { p.values = {1e308}; }},
             TCase{"no length", [](TPair&p, double, double) { p.length = 0; }},
             TCase{"negative length", [](TPair&p, double, double) { p.length = -3; }},
             TCase{"NaN height", [](TPair&p, double n, double) { p.hR = n; }},
             TCase{"infinite position", [](TPair&p, double, double i) { p.source.x = i; }},
             TCase{"NaN terrain",
                   [](TPair&p, double n, double) {
                       // Halfway between source and receiver, so the bad point lies inside the
                       // section.
                       p.terrain = {{20, 15, n}};
                   }},
             TCase{"NaN hull",
                   [](TPair&p, double n, double) {
                       p.hull = {{{20, 15, n}}};
                   }},
         }) {
        TPair spoilt = good;
        c.spoil(spoilt, nan, inf);
        // Exactly zero, not merely quiet. The factories must also accept the spoilt input, because
        // a null calculator makes levelOf return NaN and fails this check.
        EXPECT_EQ(levelOf(*constants, spoilt), 0) << c.what;
    }
}

// A source of one value, 70 dB, half a metre above Aground.
std::unique_ptr<TEmissionPoint> source70(const TFloat3d& Aground, const TFloat2d& Atangent, double Alength,
                                         TSonicGuide Aguide) {
    // This array is gone when the function returns, so the point must not depend on it afterwards.
    TArray_Float64 values;
    values.Add(70);
    return TEmissionPoint::Factory::Get(Aground, 0.5, Atangent, Alength, &values, Aguide);
}

TEST(MorvexNoise, FactoriesRefuseMissingParts) {
    auto constants = programConstants();
    ASSERT_NE(constants, nullptr);
    auto receiver = TImmissionPoint::Factory::Get({0, 0, 0}, 4);
    auto source = source70({10, 0, 2}, {1, 0}, 1, TSonicGuide_RLS90);
    auto terrain = polyline({});
    EXPECT_EQ(TImmissionSectionCalculator::Factory::Get(receiver.get(), source.get(), nullptr, terrain.get()),
              nullptr);
    EXPECT_EQ(
        TImmissionSectionCalculator::Factory::Get(receiver.get(), source.get(), constants.get(), nullptr),
        nullptr);
    EXPECT_EQ(
        TImmissionSectionCalculator::Factory::Get(nullptr, source.get(), constants.get(), terrain.get()),
        nullptr);
    // A null hull passed explicitly is refused, although the form without a hull argument works;
    // this is why levelOf chooses between the two.
    EXPECT_EQ(TImmissionSectionCalculator::Factory::Get(receiver.get(), source.get(), constants.get(),
                                                        terrain.get(), nullptr),
              nullptr);
    EXPECT_EQ(source70({0, 0, 0}, {1, 0}, 1, TSonicGuide_NUM), nullptr);
    // The source stands at its height above the ground.
    const TFloat3d position = source->GetPosition();
    // Ground height 2 plus 0.5 is exact in binary, so the position can be compared without a
    // tolerance.
    EXPECT_EQ(position.x, 10);
    EXPECT_EQ(position.y, 0);
    EXPECT_EQ(position.z, 2.5);
    // An empty terrain line is ground straight from source to receiver.
    auto calculator = TImmissionSectionCalculator::Factory::Get(receiver.get(), source.get(), constants.get(),
                                                                terrain.get());
    ASSERT_NE(calculator, nullptr);
    EXPECT_GT(calculator->CalculateImmission(), 0);
}

TEST(MorvexNoise, JunctionPointsAreKeptWithoutCorrection) {
    auto constants = programConstants();
    ASSERT_NE(constants, nullptr);
    auto receiver = TImmissionPoint::Factory::Get({0, 0, 0}, 4);
    auto source = source70({80, 20, 0}, {0, 1}, 5, TSonicGuide_RLS19);
    auto terrain = polyline({{40, 10, 0}});
    auto calculator = TImmissionSectionCalculator::Factory::Get(receiver.get(), source.get(), constants.get(),
                                                                terrain.get());
    ASSERT_NE(calculator, nullptr);
    const double before = calculator->CalculateImmission();
    auto junction = adoptRef<TRoadJunctionPoint>(mvx_Object_Create(MVX_CLASS_TRoadJunctionPoint));
    ASSERT_NE(junction, nullptr);
    calculator->AddJunctionPoint(junction.get());
    // The test gives up its reference before the next calculation, so the calculator has to manage
    // without the test keeping the junction alive.
    junction.reset();
    // Compared exactly, because adding the junction must leave the level as it was, down to the
    // last bit.
    EXPECT_EQ(calculator->CalculateImmission(), before);
}

} // namespace
} // namespace vx
