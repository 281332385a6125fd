/*
 * Checks the transformer from both ends: its numbers against PROJ pipelines built for the same
 * systems, and its rules on when a chain is valid and which steps it runs. Each test first sets up
 * a catalogue scope, then builds a transformer by system name, adds datum steps or a plane fit,
 * and transforms points. The PROJ tests share compareChain, which also sends the results back
 * through the inverse transformer. The remaining tests use hand-computed values or the projections
 * themselves as reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "GeoTestCatalogue.h"
#include "NTv2TestTables.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UMap.h"
#include "geodesy/transform/UNTv2.h"
#include "geodesy/transform/UTransform2d.h"
#include "geodesy/transform/UTransformer.h"

namespace vx {
namespace {

// A transformer between two catalogue plan systems, both projections owned.
std::unique_ptr<TTransformer> makeTransformer(const std::string& Asource, const std::string& Atarget) {
    auto transformer = std::make_unique<TTransformer>();
    auto source = createProjection(Asource, 0, 0, false);
    // An empty target name leaves the target projection null, which is how a transformer with a
    // source system only is built.
    auto target = Atarget.empty() ? nullptr : createProjection(Atarget, 0, 0, false);
    // A failed expectation does not stop the test, so the names are printed to tell which lookup
    // went wrong.
    EXPECT_TRUE(source && (Atarget.empty() || target)) << Asource << " " << Atarget;
    transformer->setProjection(source.release(), target.release(), true, true);
    return transformer;
}

std::unique_ptr<THelmert> preset(const std::string& Aname) {
    auto set = std::make_unique<THelmert>();
    set->loadPreset(Aname);
    // Comparing the name here makes a preset that was not taken over show up at once, not later as
    // an unexplained coordinate deviation.
    EXPECT_EQ(set->m_preset, Aname);
    return set;
}

// The largest distance between our chain's plane results and PROJ's pipeline on Apoints,
// and the largest distance after running our results back through the inverse transformer.
struct TChainCheck {
    double toPROJ = 0;
    double roundTrip = 0;
    double inverseToPROJ = 0; // our inverse against PROJ's inverse pipeline, on our results
};

// Runs each point forward through our chain and through PROJ, then takes our result back through
// our inverse. PROJ's inverse is fed with our forward results, not with its own, so both inverses
// start from identical input and inverseToPROJ holds no forward deviation. The returned values are
// maxima over the points, in metres.
TChainCheck compareChain(const TTransformer& Atransformer, const std::string& Apipeline,
                         const std::vector<TFloat2d>& Apoints) {
    TChainCheck check;
    EXPECT_TRUE(Atransformer.getValid());
    const std::vector<TFloat2d> theirs = test::runCct(Apipeline, Apoints, false);
    const auto inverse = Atransformer.getInverseTransformer();
    EXPECT_TRUE(inverse->getValid());
    std::vector<TFloat2d> ours(Apoints.size()), back(Apoints.size());
    // The second bound keeps theirs[i] in range should PROJ return fewer results than points.
    for (size_t i = 0; i < Apoints.size() && i < theirs.size(); ++i) {
        EXPECT_TRUE(Atransformer.transformxyxy(Apoints[i], ours[i])) << i;
        // This check has to stand on its own: std::max(a, NaN) returns a, so a NaN distance would
        // leave the maximum below unchanged.
        EXPECT_TRUE(std::isfinite(theirs[i].x)) << "PROJ refused point " << i;
        check.toPROJ = std::max(check.toPROJ, getDistance2d(ours[i], theirs[i]));
        EXPECT_TRUE(inverse->transformxyxy(ours[i], back[i])) << i;
        check.roundTrip = std::max(check.roundTrip, getDistance2d(back[i], Apoints[i]));
    }
    const std::vector<TFloat2d> theirsBack = test::runCct(Apipeline, ours, true);
    for (size_t i = 0; i < back.size() && i < theirsBack.size(); ++i)
        check.inverseToPROJ = std::max(check.inverseToPROJ, getDistance2d(back[i], theirsBack[i]));
    return check;
}

// Plane points carry no height, so a Helmert step starts each way at height 0 on its own
// ellipsoid; the datums' ellipsoids lie some 50 m apart, which turns into about a millimetre
// between the two ways (PROJ's pipelines, run both ways at height 0, do the same).
constexpr double HELMERT_ROUND_TRIP = 0.002;

// The leading space lets steps be strung together behind "+proj=pipeline". A projection step goes
// from latitude and longitude to the plane, so the source system needs Ainverse: step(31467, true)
// gives " +step +inv " followed by the definition.
std::string step(int Acode, bool Ainverse = false) {
    return std::string(" +step ") + (Ainverse ? "+inv " : "") + test::projDefinition(Acode);
}

// Gauss-Krüger zone 3 around Frankfurt, Stuttgart and Würzburg.
std::vector<TFloat2d> gk3Points() {
    return test::planeGrid(makeFloat2d(3500000, 5500000), 80000, 6);
}

TEST(TTransformer, GaussKruegerToUTMThroughBeta2007MatchesPROJ) {
    test::TGeoCatalogueScope catalogue;
    test::TNTv2ResourceScope resources;
    auto transformer = makeTransformer("DHDN GK3", "ETRS89 UTM32");
    // The two systems lie on different datums, so the way leads through latitude and longitude;
    // adding or removing a zone prefix would not be enough.
    EXPECT_TRUE(transformer->isGeographicTransform());
    EXPECT_TRUE(transformer->isCartesianTransform());
    EXPECT_FALSE(transformer->isKZTransform());
    auto table = std::make_unique<TNTv2>();
    table->loadFromResource(test::BETA2007);
    transformer->setSourceGeodeticTransform(table.release(), true);

    // The pipeline mirrors the chain: plane to latitude and longitude on DHDN, grid shift, then
    // projection to UTM.
    const TChainCheck check = compareChain(*transformer,
                                           "+proj=pipeline" + step(31467, true) +
                                               " +step +proj=hgridshift +grids=BETA2007.gsb" + step(25832),
                                           gk3Points());
    EXPECT_LT(check.toPROJ, 0.01);
    // A grid shift works on latitude and longitude alone, so the height effect behind
    // HELMERT_ROUND_TRIP does not arise and 1 mm can be demanded.
    EXPECT_LT(check.roundTrip, 0.001);
    EXPECT_LT(check.inverseToPROJ, 0.01);
    std::printf(
        "GK3 -> UTM32 via BETA2007: largest deviation from PROJ %.3g m (inverse %.3g m), round trip %.3g m\n",
        check.toPROJ, check.inverseToPROJ, check.roundTrip);
    // A successful run must not leave a message in the log either.
    EXPECT_TRUE(catalogue.log.lines.empty());
}

TEST(TTransformer, GaussKruegerToUTMThroughHelmertPresetsMatchesPROJ) {
    test::TGeoCatalogueScope catalogue;
    auto transformer = makeTransformer("DHDN GK3", "ETRS89 UTM32");
    // DHDN to WGS84, then WGS84 back into ETRS89 (a set of zeros): both sides step.
    transformer->setSourceGeodeticTransform(preset("DHDN-WGS84 West").release(), true);
    transformer->setTargetGeodeticTransform(preset("ETRS89-WGS84").release(), true);
    // Only one Helmert step appears here although the transformer has two, because the ETRS89 set
    // is all zeros and moves nothing. The rotations need the stated convention: read as a
    // coordinate frame rotation, the same numbers would turn the other way.
    const std::string pipeline =
        "+proj=pipeline" + step(31467, true) +
        " +step +proj=cart +ellps=bessel"
        " +step +proj=helmert +x=598.1 +y=73.7 +z=418.2 +rx=0.202 +ry=0.045 +rz=-2.455 +s=6.7"
        " +convention=position_vector +step +inv +proj=cart +ellps=WGS84" +
        step(25832);
    const TChainCheck check = compareChain(*transformer, pipeline, gk3Points());
    EXPECT_LT(check.toPROJ, 0.01);
    EXPECT_LT(check.inverseToPROJ, 0.001);
    // The way back starts at height 0 again instead of at the height the way out arrived at, hence
    // the wider bound than for the grid shift.
    EXPECT_LT(check.roundTrip, HELMERT_ROUND_TRIP);
    std::printf(
        "GK3 -> UTM32 via Helmert: largest deviation from PROJ %.3g m (inverse %.3g m), round trip %.3g m\n",
        check.toPROJ, check.inverseToPROJ, check.roundTrip);
    EXPECT_TRUE(catalogue.log.lines.empty());
}

TEST(TTransformer, LV95ToUTMThroughHelmertMatchesPROJ) {
    test::TGeoCatalogueScope catalogue;
    auto transformer = makeTransformer("CH1903+ LV95", "ETRS89 UTM32");
    // A single step is trusted to lead straight into the target datum.
    transformer->setSourceGeodeticTransform(preset("CH1903+-ETRS89").release(), true);
    // This set consists of three shifts without rotation or scale, so the pipeline needs no
    // rotation convention.
    const std::string pipeline = "+proj=pipeline" + step(2056, true) +
                                 " +step +proj=cart +ellps=bessel"
                                 " +step +proj=helmert +x=674.374 +y=15.056 +z=405.346"
                                 " +step +inv +proj=cart +ellps=WGS84" +
                                 step(25832);
    const TChainCheck check =
        compareChain(*transformer, pipeline, test::planeGrid(makeFloat2d(2650000, 1200000), 60000, 6));
    EXPECT_LT(check.toPROJ, 0.01);
    EXPECT_LT(check.roundTrip, HELMERT_ROUND_TRIP);
    EXPECT_LT(check.inverseToPROJ, 0.001);
    std::printf(
        "LV95 -> UTM32 via Helmert: largest deviation from PROJ %.3g m (inverse %.3g m), round trip %.3g m\n",
        check.toPROJ, check.inverseToPROJ, check.roundTrip);
}

TEST(TTransformer, MissingDatumStepMakesEverythingFailWithoutLogging) {
    test::TGeoCatalogueScope catalogue;
    test::TNTv2ResourceScope resources;
    auto transformer = makeTransformer("DHDN GK3", "ETRS89 UTM32");
    double b = 0, l = 0;
    TFloat2d p{};
    // Two datums and no step between them: the chain is invalid, and each of the four transform
    // calls has to return false, even those that would need only one of the projections.
    EXPECT_FALSE(transformer->getValid());
    EXPECT_FALSE(transformer->transformblbl(50, 9, b, l));
    EXPECT_FALSE(transformer->transformblxy(50, 9, p));
    EXPECT_FALSE(transformer->transformxybl(3500000, 5500000, b, l));
    EXPECT_FALSE(transformer->transformxyxy(3500000, 5500000, p));

    // Only the target side set: the source datum still lacks its way to WGS84.
    auto both = makeTransformer("DHDN GK3", "DHDN GK3");
    // With the same system on both sides there is no datum to change, so no geographic step is
    // asked for.
    EXPECT_FALSE(both->isGeographicTransform());
    auto mixed = makeTransformer("DHDN GK3", "CH1903+ LV95");
    mixed->setTargetGeodeticTransform(preset("CH1903+-WGS84").release(), true);
    // An empty pointer means that there is no source step, which the target step alone makes up
    // for.
    mixed->setSourceGeodeticTransform(std::unique_ptr<TGeodeticTransformInterface>());
    EXPECT_TRUE(mixed->getValid()); // a single step is trusted
    // A step that is present but has no table is a different case from no step: it makes the whole
    // chain invalid, although the target step is still good.
    mixed->setSourceGeodeticTransform(std::make_unique<TGeodeticTransformNTv2>(nullptr, false, false));
    EXPECT_FALSE(mixed->getValid());

    // A table whose resource is missing is an invalid step.
    auto missing = makeTransformer("DHDN GK3", "ETRS89 UTM32");
    auto table = std::make_unique<TNTv2>();
    table->m_loaded = true; // as a table whose load has already been tried
    missing->setSourceGeodeticTransform(table.release(), true);
    EXPECT_FALSE(missing->getValid());
    EXPECT_FALSE(missing->transformxyxy(3500000, 5500000, p));
    // Callers learn of all these failures through return values only; the log must stay empty.
    EXPECT_TRUE(catalogue.log.lines.empty());
}

TEST(TTransformer, ZonePrefixIsAddedAndRemovedOnly) {
    test::TGeoCatalogueScope catalogue;
    auto transformer = makeTransformer("DHDN GK3 no prefix", "DHDN GK3");
    EXPECT_FALSE(transformer->isGeographicTransform());
    EXPECT_FALSE(transformer->isCartesianTransform());
    EXPECT_TRUE(transformer->isKZTransform());
    EXPECT_TRUE(transformer->getValid());
    TFloat2d p{};
    // The prefix is the zone number in the millions of x: 512345.678 + 3000000 = 3512345.678,
    // while y passes unchanged.
    ASSERT_TRUE(transformer->transformxyxy(512345.678, 5501234.5, p));
    EXPECT_DOUBLE_EQ(p.x, 3512345.678);
    EXPECT_DOUBLE_EQ(p.y, 5501234.5);
    const auto inverse = transformer->getInverseTransformer();
    // p is input and output at once, so the transformer must cope with both referring to the same
    // point.
    ASSERT_TRUE(inverse->transformxyxy(p, p));
    EXPECT_DOUBLE_EQ(p.x, 512345.678);
    EXPECT_DOUBLE_EQ(p.y, 5501234.5);
}

TEST(TTransformer, SameSystemAndMissingTargetUseOnlyThePlaneFit) {
    test::TGeoCatalogueScope catalogue;
    auto same = makeTransformer("ETRS89 UTM32", "ETRS89 UTM32");
    EXPECT_FALSE(same->isGeographicTransform() || same->isCartesianTransform() || same->isKZTransform());
    TFloat2d p{};
    ASSERT_TRUE(same->transformxyxy(500123.25, 5600000.5, p));
    // Exact equality is meant: with equal systems and no fit, the coordinates must not take a
    // detour through latitude and longitude, which would leave rounding errors.
    EXPECT_EQ(p.x, 500123.25);
    EXPECT_EQ(p.y, 5600000.5);
    TMap map;
    // The shift carries (500000, 5600000) to (100, 200), so x becomes 500123.25 - 500000 + 100 =
    // 223.25 and y becomes 200.5.
    map.setTranslation(makeFloat2d(500000, 5600000), makeFloat2d(100, 200));
    same->setTransform2d(map.getTransform().release(), true, false);
    ASSERT_TRUE(same->transformxyxy(500123.25, 5600000.5, p));
    EXPECT_DOUBLE_EQ(p.x, 223.25);
    EXPECT_DOUBLE_EQ(p.y, 200.5);
    // transformblxy projects and then fits.
    TFloat2d direct{};
    // The bare projection result serves as reference here and, further down, for the transformer
    // without a target.
    ASSERT_TRUE(same->m_targetProjection->calcxy(50.5, 9.5, direct));
    ASSERT_TRUE(same->transformblxy(50.5, 9.5, p));
    EXPECT_NEAR(p.x, direct.x - 500000 + 100, 1e-9);

    auto alone = makeTransformer("ETRS89 UTM32", "");
    EXPECT_FALSE(alone->isGeographicTransform() || alone->isCartesianTransform() || alone->isKZTransform());
    EXPECT_TRUE(alone->getValid());
    // Without a target, the source projection does the projecting; it is the same UTM system, so
    // the result must equal direct.
    ASSERT_TRUE(alone->transformblxy(50.5, 9.5, p));
    EXPECT_DOUBLE_EQ(p.x, direct.x);
    double b = 0, l = 0;
    ASSERT_TRUE(alone->transformxybl(p, b, l));
    // 1e-9 degrees is about 0.1 mm on the ground.
    EXPECT_NEAR(b, 50.5, 1e-9);
    EXPECT_NEAR(l, 9.5, 1e-9);
    ASSERT_TRUE(alone->transformblbl(50.5, 9.5, b, l));
    EXPECT_EQ(b, 50.5);
    // A source alone is enough to be valid, but a transformer without any projection is not.
    EXPECT_FALSE(TTransformer().getValid());
}

TEST(TTransformer, InverseCarriesThePlaneFitOnItsInputSide) {
    test::TGeoCatalogueScope catalogue;
    auto transformer = makeTransformer("CH1903+ LV95", "ETRS89 UTM32");
    transformer->setSourceGeodeticTransform(preset("CH1903+-ETRS89").release(), true);
    TMap map;
    map.setDefinition("2, 400000, 5200000, 10, 20, 500000, 5200000, 100010, 20030");
    transformer->setTransform2d(map.getTransform().release(), true, false);
    // Taken after the fit is set, so that the inverse includes it. It must undo the fit first,
    // before leaving the UTM plane.
    const auto inverse = transformer->getInverseTransformer();
    for (const TFloat2d& start : test::planeGrid(makeFloat2d(2650000, 1200000), 30000, 3)) {
        TFloat2d there{}, back{};
        ASSERT_TRUE(transformer->transformxyxy(start, there));
        // Without the fit, x would be a UTM easting of around 430000 for this area, so the bound
        // shows that the fit was applied.
        EXPECT_LT(std::fabs(there.x), 200000) << "the fit moved the result into local coordinates";
        ASSERT_TRUE(inverse->transformxyxy(there, back));
        EXPECT_LT(getDistance2d(back, start), HELMERT_ROUND_TRIP);
        // Back to latitude and longitude on the source datum.
        double b = 0, l = 0, b2 = 0, l2 = 0;
        ASSERT_TRUE(inverse->transformxybl(there, b, l));
        ASSERT_TRUE(transformer->m_sourceProjection->calcbl(start.x, start.y, b2, l2));
        // 2e-8 degrees is roughly 2 mm, in line with HELMERT_ROUND_TRIP.
        EXPECT_NEAR(b, b2, 2e-8);
        EXPECT_NEAR(l, l2, 2e-8);
    }

    // An invalid fit makes the transformer and its inverse invalid.
    TMap collinear;
    // Three points on one line do not determine a plane fit, since nothing fixes the direction
    // across the line.
    collinear.setDefinition("3, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2");
    transformer->setTransform2d(collinear.getTransform().release(), true, false);
    EXPECT_FALSE(transformer->getValid());
    // The inverse is asked for again because the earlier one was made while the first fit was in
    // place.
    EXPECT_FALSE(transformer->getInverseTransformer()->getValid());
}

} // namespace
} // namespace vx
