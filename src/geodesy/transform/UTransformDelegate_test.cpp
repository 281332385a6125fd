/*
 * Tests the delegate both through the engine's transformer facet and by calling transformPoints
 * directly. The first test compares every pairing of plane and geographic input and output with
 * PROJ. The others pin down the arithmetic of the deltas, what a failed point holds afterwards
 * together with the single warning per job, and the unhooking of the handler when the delegate is
 * destroyed before an engine object that came from it.
 */
#include "geodesy/transform/UTransformDelegate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "GeoTestCatalogue.h"
#include "NTv2TestTables.h"
#include "engine/UMorvexTransformers.h"
#include "geodesy/transform/UTransformer.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// A height transformer that adds 0.5 and fails above a limit.
class TLimitedHeights : public THeightTransformerInterface {
public:
    explicit TLimitedHeights(double Alimit) : m_limit(Alimit) {}
    bool getValid() const override { return true; }
    bool transform(double Azz, double& zz) const override {
        // The limit itself still passes: with a limit of 10, a height of 10 gives 10.5. On failure
        // zz is left unwritten.
        if (Azz > m_limit)
            return false;
        zz = Azz + 0.5;
        return true;
    }

private:
    double m_limit;
};

// All four kinds of input and output, each against PROJ on the same grid: plane input is
// handed in local to a zero point, plane output comes back local to another.
TEST(TransformDelegate, FourKindsAgreeWithPROJ) {
    // The scope lasts for all four combinations, so the check at the end of the test sees a
    // warning from any of them.
    test::TGeoCatalogueScope catalogue;
    test::TNTv2ResourceScope resources;
    const std::vector<TFloat2d> gk3 = test::planeGrid(makeFloat2d(3500000, 5500000), 60000, 5);
    // The geographic input also comes from PROJ, so these cases do not depend on the projection
    // code being tested.
    const std::vector<TFloat2d> dhdnGeographic = test::runCct(test::projDefinition(31467), gk3, true);
    const TFloat3d deltaIn = makeFloat3d(3400000, 5400000, 100);
    const TFloat3d deltaOut = makeFloat3d(300000, 5300000, 40);
    for (const bool geoIn : {false, true})
        for (const bool geoOut : {false, true}) {
            SCOPED_TRACE(std::to_string(geoIn) + std::to_string(geoOut));
            TTransformDelegate delegate(geoIn, geoOut);
            // Releasing the pointer with true hands ownership to the delegate, which frees the
            // transformer at the end of each round.
            delegate.setTransform(test::gk3ToUtm32().release(), true);
            delegate.setTransform(deltaIn, deltaOut);
            std::vector<TFloat3d> handed;
            // Plane points are handed in less deltaIn, which the delegate adds again: an easting
            // of 3500000 goes in as 100000. Geographic points go in unshifted, longitude in x.
            for (size_t i = 0; i < gk3.size(); ++i)
                handed.push_back(geoIn ? makeFloat3d(dhdnGeographic[i].x, dhdnGeographic[i].y, 7)
                                       : makeFloat3d(gk3[i].x - deltaIn.x, gk3[i].y - deltaIn.y, 7));
            // Through the engine, as its importers call it: three arrays of coordinates.
            std::vector<double> xs, ys, zs;
            for (const TFloat3d& p : handed) {
                xs.push_back(p.x);
                ys.push_back(p.y);
                zs.push_back(p.z);
            }
            TEngineTransformer* engine = delegate.getTransformer();
            ASSERT_NE(engine, nullptr);
            EXPECT_EQ(delegate.getTransformer(), engine) << "made once and kept";
            // The engine call overwrites the three arrays in place, so the results are read back
            // from them below.
            engine->TransformFloats(xs.data(), ys.data(), zs.data(), static_cast<int32_t>(xs.size()));
            std::vector<double> xyz;
            for (size_t i = 0; i < xs.size(); ++i)
                xyz.insert(xyz.end(), {xs[i], ys[i], zs[i]});
            const std::vector<TFloat2d> theirs =
                test::runCct(test::gk3ToUtm32Pipeline(geoIn, geoOut), geoIn ? dhdnGeographic : gk3, false);
            double worst = 0;
            for (size_t i = 0; i < theirs.size(); ++i) {
                // PROJ returns full coordinates, so the delta that the delegate took off plane
                // results is added back before comparing. Geographic results never had it taken
                // off.
                const double x = xyz[3 * i] + (geoOut ? 0 : deltaOut.x);
                const double y = xyz[3 * i + 1] + (geoOut ? 0 : deltaOut.y);
                // Differences in degrees are turned into a distance on the ground at the point's
                // latitude, so that one limit of a millimetre serves both kinds of output.
                worst = std::max(worst, geoOut ? test::groundDistance(y, y - theirs[i].y, x - theirs[i].x)
                                               : std::hypot(x - theirs[i].x, y - theirs[i].y));
                // There is no height transformer, so only the deltas act: 7 + 100 - 40 = 67 for
                // plane input and 7 - 40 = -33 for geographic input.
                EXPECT_DOUBLE_EQ(xyz[3 * i + 2], 7 + (geoIn ? 0 : deltaIn.z) - deltaOut.z);
            }
            EXPECT_LT(worst, 0.001);
            std::printf("delegate, geographic in %d out %d: largest deviation from PROJ %.3g m\n", geoIn,
                        geoOut, worst);
        }
    EXPECT_TRUE(catalogue.log.lines.empty());
}

TEST(TransformDelegate, DeltasAloneGiveThePointBack) {
    TTransformDelegate delegate(false, false);
    delegate.setTransform(makeFloat3d(100, 200, 0), makeFloat3d(100, 200, 0));
    // These values and their sums with the deltas are exact in binary, which is why the results
    // can be compared for equality.
    std::vector<double> xyz{1.25, -3.5, 9, 1e6, 2e6, -4};
    const std::vector<double> handed = xyz;
    EXPECT_EQ(delegate.transformPoints(2, xyz.data()), 0);
    EXPECT_EQ(xyz, handed);

    delegate.setTransform(makeFloat3d(100, 200, 5), makeFloat3d(10, 20, 1));
    EXPECT_EQ(delegate.transformPoints(2, xyz.data()), 0);
    // The first job left xyz unchanged, so this one starts from the same points: 1.25 + 100 - 10 =
    // 91.25, -3.5 + 200 - 20 = 176.5 and 9 + 5 - 1 = 13.
    EXPECT_EQ(xyz, (std::vector<double>{91.25, 176.5, 13, 1e6 + 90, 2e6 + 180, 0}));
}

// Failed points keep what they were handed; a job's failures are logged once, with the
// first point that failed.
TEST(TransformDelegate, FailuresKeepThePointAndAreLoggedOncePerJob) {
    test::TGeoCatalogueScope catalogue;
    struct Case {
        const char* name;
        bool geoOut;
        bool heights;
        std::vector<double> expected;
        int32_t failed;
        std::string log;
    };
    // In the first case (1, 2, 5) becomes (11, 22, 5.5), while (2, 3, 20) exceeds the height limit
    // and becomes (12, 23, 20): its plane part is still shifted and only z stays. The warning
    // names the point as handed in, 2, 3, 20. In the second case all three points fail and keep x
    // and y, and z is unchanged because its deltas are zero.
    const Case cases[] = {
        {"height fails above 10",
         false,
         true,
         {11, 22, 5.5, 12, 23, 20, 13, 24, 30},
         2,
         resourceText("IDS_geo_delegate_failed", {"2", "3", "2", "3", "20"})},
        // Geographic output needs a coordinate transformer.
        {"no transformer for geographic output",
         true,
         false,
         {1, 2, 5, 2, 3, 20, 3, 4, 30},
         3,
         resourceText("IDS_geo_delegate_failed", {"3", "3", "1", "2", "5"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the single line expected below belongs to this job alone.
        catalogue.log.lines.clear();
        TTransformDelegate delegate(false, c.geoOut);
        delegate.setTransform(makeFloat3d(10, 20, 0), makeFloat3d(0, 0, 0));
        // The delegate owns the height transformer and frees it when the case ends.
        if (c.heights)
            delegate.setTransform(new TLimitedHeights(10), true);
        std::vector<double> xyz{1, 2, 5, 2, 3, 20, 3, 4, 30};
        EXPECT_EQ(delegate.transformPoints(3, xyz.data()), c.failed);
        EXPECT_EQ(xyz, c.expected);
        ASSERT_EQ(catalogue.log.lines.size(), 1u);
        EXPECT_EQ(catalogue.log.lines[0].second, c.log);
        EXPECT_EQ(catalogue.log.lines[0].first, PROCESSLOG_WARNING);
    }
}

// A delegate gone no longer hears the engine, which may still hold its transformer.
TEST(TransformDelegate, TheEngineOutlivingTheDelegateReachesNothing) {
    // Declared outside the block so that it outlives the delegate created inside.
    std::unique_ptr<TEngineTransformer> kept;
    {
        TTransformDelegate delegate(false, false);
        delegate.setTransform(makeFloat3d(1, 2, 3), makeFloat3d(0, 0, 0));
        // This is a second facet, owned by the test. The one the delegate keeps is freed with the
        // delegate, but this one is not.
        kept = delegate.getTransformer()->AsType_Transformer();
        MvxPoint3 point{10, 20, 30};
        kept->TransformPoint3D(point);
        // While the delegate lives its input delta arrives: 10 + 1 = 11 and 30 + 3 = 33.
        EXPECT_EQ(point.x, 11);
        EXPECT_EQ(point.z, 33);
    }
    MvxPoint3 point{10, 20, 30};
    kept->TransformPoint3D(point);
    // The destructor has removed the handler, so the same call now leaves the point as it was.
    EXPECT_EQ(point.x, 10);
    EXPECT_EQ(point.z, 30);
}

} // namespace
} // namespace vx
