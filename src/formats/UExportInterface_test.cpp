#include "formats/UExportInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ExportTestTransformers.h"
#include "GeoTestCatalogue.h"
#include "NTv2TestTables.h"
#include "RecordingProcessLog.h"
#include "core/UStrNumbers.h"
#include "geodesy/transform/UTransformDelegate.h"
#include "geodesy/transform/UTransformer.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

// The tolerance holds for each coordinate on its own, and 0 demands exactly equal values.
bool near(const TFloat3d& Aa, const TFloat3d& Ab, double Aeps) {
    return std::fabs(Aa.x - Ab.x) <= Aeps && std::fabs(Aa.y - Ab.y) <= Aeps && std::fabs(Aa.z - Ab.z) <= Aeps;
}

// The rows show what the two helpers do: the plane one adds (1000, 2000) and fails on a negative
// x, the height one doubles and fails on 103. In the fourth row z is 10 + 3 = 13, doubled to 26,
// less 20 is 6. In the fifth x is -100 + 1 = -99, cannot be transformed, and leaves as -99 - 1000
// = -1099.
TEST(ExportInterface, ZeroPointsWithAndWithoutTransformers) {
    test::TWestFailingTransformer transformer;
    test::TDoublingHeights heights(100);
    struct TCase {
        const char* label;
        TFloat3d projectZero;
        TFloat3d targetZero;
        bool transformers;
        TFloat3d local;
        TFloat3d target;
    } cases[] = {
        {"nothing set", {0, 0, 0}, {0, 0, 0}, false, {1.5, -2, 3}, {1.5, -2, 3}},
        {"project zero only", {100, 200, 10}, {0, 0, 0}, false, {1, 2, 3}, {101, 202, 13}},
        {"both zeros", {100, 200, 10}, {50, 60, 5}, false, {1, 2, 3}, {51, 142, 8}},
        {"transformers between the zeros", {100, 200, 10}, {1000, 2000, 20}, true, {1, 2, 3}, {101, 202, 6}},
        {"plane fails, height carried", {-100, 0, 0}, {1000, 2000, 0}, true, {1, 2, 3}, {-1099, -1998, 6}},
        {"height fails, plane carried", {0, 0, 100}, {0, 0, 1}, true, {1, 2, 3}, {1001, 2002, 102}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TExportInterface exporter;
        exporter.setTransformer(c.projectZero, c.targetZero, c.transformers ? &transformer : nullptr,
                                c.transformers ? &heights : nullptr);
        const TFloat3d p = exporter.transformPoint3d(c.local);
        EXPECT_TRUE(near(p, c.target, 1e-12)) << p.x << " " << p.y << " " << p.z;
        const TFloat2d q = exporter.transformPoint2d(c.local.x, c.local.y);
        EXPECT_DOUBLE_EQ(q.x, c.target.x);
        EXPECT_DOUBLE_EQ(q.y, c.target.y);
        EXPECT_DOUBLE_EQ(exporter.transformHeight(c.local.z), c.target.z);
        // One call each for the 3D point, the plane point and the height.
        EXPECT_EQ(exporter.m_transformPoints, 3);
        // Two rows fail on purpose. With the count at 0 the destructor stays silent at the end of
        // the loop body.
        exporter.m_transformFailures = 0; // nothing to report from this table
    }
}

// Local points of a Gauss-Krüger zone 3 grid leave in UTM zone 32 coordinates counted from a
// target zero, within a millimetre of PROJ's pipeline through the same grid shift table; the
// engine's delegate made from the exporter gives the same numbers.
TEST(ExportInterface, GaussKruegerToUTMWithinAMillimetreOfPROJ) {
    test::TGeoCatalogueScope catalogue;
    test::TNTv2ResourceScope resources;
    auto transformer = test::gk3ToUtm32();
    const TFloat3d projectZero = makeFloat3d(3500000, 5500000, 100);
    const TFloat3d targetZero = makeFloat3d(480000, 5490000, 40);
    TExportInterface exporter;
    exporter.setTransformer(projectZero, targetZero, transformer.get(), nullptr);

    const std::vector<TFloat2d> gk3 = test::planeGrid(makeFloat2d(3500000, 5500000), 70000, 7);
    const std::vector<TFloat2d> theirs = test::runCct(test::gk3ToUtm32Pipeline(false, false), gk3, false);
    ASSERT_EQ(theirs.size(), gk3.size());
    std::vector<double> xyz;
    double worst = 0;
    for (size_t i = 0; i < gk3.size(); ++i) {
        // PROJ gets the full grid coordinates, the exporter the same places counted from the
        // project zero, so that its first step has to restore them.
        const TFloat3d local = makeFloat3d(gk3[i].x - projectZero.x, gk3[i].y - projectZero.y, 7.25);
        const TFloat3d ours = exporter.transformPoint3d(local);
        // The target zero is added back because the values from PROJ are not counted from it.
        worst = std::max(
            worst, std::hypot(ours.x + targetZero.x - theirs[i].x, ours.y + targetZero.y - theirs[i].y));
        // No height transformer is set, so the height just changes its zero: 7.25 + 100 - 40 =
        // 67.25.
        EXPECT_DOUBLE_EQ(ours.z, 7.25 + 100 - 40);
        const TFloat2d plane = exporter.transformPoint2d(local.x, local.y);
        EXPECT_DOUBLE_EQ(plane.x, ours.x);
        EXPECT_DOUBLE_EQ(plane.y, ours.y);
        // Keeps the local input, three numbers per point, for the delegate, which later overwrites
        // the array with its results.
        xyz.insert(xyz.end(), {local.x, local.y, local.z});
    }
    EXPECT_LT(worst, 0.001);
    std::printf("exporter GK3 -> UTM32: largest deviation from PROJ %.3g m\n", worst);
    EXPECT_EQ(exporter.logTransformFailures(), 0);

    // The delegate is compared field by field first, then by its numbers: it must hold the same
    // transformer without owning it and take over both zeros.
    std::unique_ptr<TTransformDelegate> delegate = exporter.createTransformDelegate();
    EXPECT_FALSE(delegate->m_geographicalInput);
    EXPECT_FALSE(delegate->m_geographicalOutput);
    EXPECT_EQ(delegate->m_transformer, transformer.get());
    EXPECT_FALSE(delegate->m_ownTransformer);
    EXPECT_EQ(delegate->m_heightTransformer, nullptr);
    EXPECT_TRUE(near(delegate->m_deltaIn, projectZero, 0));
    EXPECT_TRUE(near(delegate->m_deltaOut, targetZero, 0));
    // The points are transformed in place, and 0 means that none failed.
    EXPECT_EQ(delegate->transformPoints(static_cast<int32_t>(gk3.size()), xyz.data()), 0);
    for (size_t i = 0; i < gk3.size(); ++i) {
        const TFloat3d ours =
            exporter.transformPoint3d(gk3[i].x - projectZero.x, gk3[i].y - projectZero.y, 7.25);
        EXPECT_TRUE(near(makeFloat3d(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), ours, 1e-9)) << i;
    }
    // The delegate has to be gone before the transformer is asked, otherwise the check would say
    // nothing about ownership.
    delegate.reset();
    // The delegate did not own the transformer.
    EXPECT_TRUE(transformer->getValid());
    EXPECT_TRUE(catalogue.log.lines.empty());
}

// A failing transformer leaves the point (or its height) untransformed, the export goes on,
// and the run of points is reported once, with the number of failures and the first one.
TEST(ExportInterface, FailuresAreCountedAndReportedOncePerRun) {
    // Catches what goes to the application's log, which is where the exporter sends its warning.
    test::TApplicationLogScope scope;
    test::TWestFailingTransformer transformer;
    test::TDoublingHeights heights(100);
    // Builds the expected text from the same resource as the exporter, so the test depends on the
    // values put in and not on the wording.
    auto failures = [](int32_t Afailed, int32_t Apassed, const char* Ax, const char* Ay, const char* Az) {
        return resourceText("IDS_geo_delegate_failed",
                            {int32ToStr(Afailed), int32ToStr(Apassed), Ax, Ay, Az});
    };
    {
        TExportInterface exporter;
        exporter.setTransformer(makeFloat3d(0, 0, 0), makeFloat3d(10, 20, 1), &transformer, &heights);
        // The good point first: (5 + 1000 - 10, 5 + 2000 - 20, 5 * 2 - 1) gives (995, 1985, 9).
        EXPECT_TRUE(near(exporter.transformPoint3d(5, 5, 5), makeFloat3d(995, 1985, 9), 0));
        EXPECT_FALSE(exporter.m_transformError);
        // Plane and height both fail: one failed point, the values as they came, less the zero.
        EXPECT_TRUE(near(exporter.transformPoint3d(-5.5, 6, 200), makeFloat3d(-15.5, -14, 199), 0));
        // Here the plane fails and the height does not: z is 1 * 2 - 1 = 1, while x and y have
        // just the target zero taken off.
        EXPECT_TRUE(near(exporter.transformPoint3d(-1, 1, 1), makeFloat3d(-11, -19, 1), 0));
        EXPECT_DOUBLE_EQ(exporter.transformHeight(101), 100);
        EXPECT_TRUE(exporter.m_transformError);
        EXPECT_EQ(exporter.m_transformPoints, 4);
        // The points with x = -5.5 and x = -1 and the height 101 failed, the first point did not.
        EXPECT_EQ(exporter.m_transformFailures, 3);
        EXPECT_TRUE(scope.log.lines.empty()) << "nothing is logged while the export runs";

        EXPECT_EQ(exporter.logTransformFailures(), 3);
        ASSERT_EQ(scope.log.lines.size(), 1u);
        EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
        // The warning shows the first failed point as the caller passed it in, before either zero
        // was applied.
        EXPECT_EQ(scope.log.lines[0].second, failures(3, 4, "-5.5", "6", "200"));
        // The first report cleared the counts, so a second one returns 0 and adds no line.
        EXPECT_EQ(exporter.logTransformFailures(), 0);
        EXPECT_EQ(scope.log.lines.size(), 1u);

        // The next run counts anew; what no writer reported goes out with the exporter.
        exporter.transformPoint2d(1, 1);
        // A negative x fails again. Nobody asks for a report here, so the end of the block makes
        // the destructor write it.
        exporter.transformPoint2d(-2, 3);
    }
    ASSERT_EQ(scope.log.lines.size(), 2u);
    // One failure out of two points, so the four points of the earlier run are no longer included.
    // A plane point has no height and is reported with 0.
    EXPECT_EQ(scope.log.lines[1].second, failures(1, 2, "-2", "3", "0"));

    // Without points, or without failures, nothing is said.
    {
        TExportInterface exporter;
        exporter.setTransformer(makeFloat3d(0, 0, 0), makeFloat3d(0, 0, 0), &transformer, &heights);
        // A report with no points at all must work too; the destructor then covers the run with
        // one point and no failure.
        EXPECT_EQ(exporter.logTransformFailures(), 0);
        exporter.transformPoint3d(1, 1, 1);
    }
    EXPECT_EQ(scope.log.lines.size(), 2u);
}

// A writer made by a front takes the front's settings; the front keeps them.
TEST(ExportInterface, SetExporterTakesOverTheOthersSettings) {
    test::TWestFailingTransformer transformer;
    test::TDoublingHeights heights(100);
    TExportInterface front;
    front.setTransformer(makeFloat3d(1, 2, 3), makeFloat3d(4, 5, 6), &transformer, &heights);
    // The writer starts with zeros and null transformers, so the values found in it below can only
    // come from the front.
    TExportInterface writer;
    writer.setExporter(front);
    EXPECT_TRUE(near(writer.m_projectZero, makeFloat3d(1, 2, 3), 0));
    EXPECT_TRUE(near(writer.m_targetZero, makeFloat3d(4, 5, 6), 0));
    // The pointers themselves are taken over, not copies, so both exporters share transformers
    // that neither of them owns.
    EXPECT_EQ(writer.m_transformer, &transformer);
    EXPECT_EQ(writer.m_heighttransformer, &heights);
    EXPECT_EQ(front.m_transformer, &transformer);
    EXPECT_TRUE(near(front.m_projectZero, makeFloat3d(1, 2, 3), 0));
}

} // namespace
} // namespace vx
