#include "exchange/export/UoglExporterCut.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExportWriterTestSupport.h"
#include "OglRegistriesTest.h"
#include "SceneTestPlacements.h"
#include "geometry/UDBOutline2dmm.h"

namespace vx {
namespace {

using test::translation;

std::unique_ptr<TDBOutline2dmm> square(double Ax, double Ay, double Asize, bool Ahole) {
    auto outline = std::make_unique<TDBOutline2dmm>(8);
    for (const auto& p : {makeFloat2d(Ax, Ay), makeFloat2d(Ax + Asize, Ay),
                          makeFloat2d(Ax + Asize, Ay + Asize), makeFloat2d(Ax, Ay + Asize)})
        outline->add(p, 0);
    outline->setSwaped(Ahole);
    return outline;
}

class ExporterCut : public test::OglRegistriesTest {};

// An area from 0 to 100 with a hole from 40 to 60, and unit rectangles placed against it.
// Neither outline repeats its first point: both count as closed all the same.
TEST_F(ExporterCut, PreparedPlacementsAsATable) {
    enum class TOutcome { dropped, unchanged, cutInPlace, cutCopy };
    struct TCase {
        const char* name;
        bool cuts;
        bool allowCut;
        double x, y;
        TOutcome outcome;
    } cases[] = {
        {"no cut outlines", false, true, -50, -50, TOutcome::unchanged},
        {"cutting not allowed", true, false, 99.5, 10, TOutcome::unchanged},
        {"outside", true, true, 200, 10, TOutcome::dropped},
        {"inside a hole inside the area", true, true, 45, 45, TOutcome::dropped},
        {"inside", true, true, 10, 10, TOutcome::unchanged},
        {"across the edge, by the identity", true, true, 0, 0, TOutcome::cutInPlace},
        {"across the edge, placed", true, true, 99.5, 10, TOutcome::cutCopy},
    };
    const auto area = square(0, 0, 100, false);
    const auto hole = square(40, 40, 20, true);
    ToglMaterial* red = test::colorMaterial(1, 0, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglExporterCut exporter("out.obj");
        if (c.cuts) {
            exporter.addCut(area.get());
            exporter.addCut(hole.get());
        }
        // Across the edge by the identity means a rectangle straddling x = 0.
        const bool ident = c.outcome == TOutcome::cutInPlace;
        auto object =
            ident ? test::makeRectangle(-0.5, 10, 0.5, 11, 3, red) : test::makeRectangle(0, 0, 1, 1, 3, red);
        TMatrix matrix = ident ? translation(0, 0, 0) : translation(c.x, c.y, 0);
        ToglObject* result = nullptr;
        TMatrix resultMatrix{};
        bool isNew = true;
        const bool kept =
            exporter.prepareExportObject(c.allowCut, object.get(), matrix, result, resultMatrix, isNew);
        std::unique_ptr<ToglObject> owned(isNew ? result : nullptr);
        switch (c.outcome) {
        case TOutcome::dropped:
            EXPECT_FALSE(kept);
            EXPECT_EQ(result, nullptr);
            break;
        case TOutcome::unchanged:
            EXPECT_TRUE(kept);
            EXPECT_EQ(result, object.get());
            EXPECT_EQ(resultMatrix, matrix);
            EXPECT_FALSE(isNew);
            break;
        case TOutcome::cutInPlace:
        case TOutcome::cutCopy: {
            ASSERT_TRUE(kept);
            ASSERT_TRUE(isNew);
            ASSERT_NE(result, object.get());
            EXPECT_TRUE(TMatrixHelper::isIdent(resultMatrix));
            // What is left lies inside the area: x from 0 (by the identity) or up to 100
            // (placed, the placement already in the vertices).
            result->calcBounding();
            const TBBox3d& box = result->getBoundBox();
            if (ident) {
                EXPECT_NEAR(box.min.x, 0, 1e-6);
                EXPECT_NEAR(box.max.x, 0.5, 1e-6);
            } else {
                EXPECT_NEAR(box.min.x, 99.5, 1e-4);
                EXPECT_NEAR(box.max.x, 100, 1e-4);
                EXPECT_NEAR(box.min.y, 10, 1e-4);
            }
            EXPECT_NEAR(box.min.z, 3, 1e-6);
            break;
        }
        }
    }
}

// A triangle whose box pokes out of a triangular area it lies in: the cut changes nothing,
// so the object is written as it is, with its own matrix.
TEST_F(ExporterCut, CutThatChangesNothingWritesTheObjectItself) {
    auto area = std::make_unique<TDBOutline2dmm>(8);
    for (const auto& p : {makeFloat2d(-1, -1), makeFloat2d(12, -1), makeFloat2d(-1, 12)})
        area->add(p, 0);
    auto object = std::make_unique<ToglObject>();
    object->vertices().add(0, 0, 0, 0, 0);
    object->vertices().add(10, 0, 0, 0, 0);
    object->vertices().add(0, 10, 0, 0, 0);
    const int32_t item = object->addAndUse(OGL_FACE_TRIANGLES, test::colorMaterial(0, 0, 1));
    object->getItemIndices(item).addTriangle(true, 1, 2, 3);
    object->calcBounding();
    for (const TMatrix& matrix : {translation(0, 0, 0), translation(0.2, 0.2, 7)}) {
        ToglExporterCut exporter("out.obj");
        exporter.addCut(area.get());
        ToglObject* result = nullptr;
        TMatrix resultMatrix{};
        bool isNew = true;
        EXPECT_TRUE(exporter.prepareExportObject(true, object.get(), matrix, result, resultMatrix, isNew));
        EXPECT_EQ(result, object.get());
        EXPECT_EQ(resultMatrix, matrix);
        EXPECT_FALSE(isNew);
    }
}

} // namespace
} // namespace vx
