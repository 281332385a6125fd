#include "exchange/export/UoglExporterCut.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {
namespace {

TMatrix translation(float Ax, float Ay) {
    TMatrix m{};
    TMatrixHelper::ident(m);
    m[12] = Ax;
    m[13] = Ay;
    return m;
}

std::unique_ptr<ToglObject> triangleObject(std::initializer_list<std::pair<double, double>> Acorners) {
    auto object = std::make_unique<ToglObject>(8);
    for (const auto& [x, y] : Acorners)
        object->vertices().add(x, y, 1.0, 0, 0);
    ToglObjectIndices& tries = object->getItemIndices(object->newItem(OGL_FACE_TRIANGLES, nullptr));
    for (int32_t i = 1; i + 2 <= object->vertices().maxind(); i += 3)
        tries.addTriangle(true, i, i + 1, i + 2);
    object->calcBounding();
    return object;
}

std::unique_ptr<TDBOutline2d> ring(std::initializer_list<std::pair<double, double>> Apoints, bool Ahole) {
    auto outline = std::make_unique<TDBOutline2d>();
    for (const auto& [x, y] : Apoints)
        outline->add(x, y, 0);
    outline->setSwaped(Ahole);
    return outline;
}

// Every way a placement can go, as one table: left out (outside, in a hole, cut away
// whole), written as it stands (no cut wanted, inside, a cut that changes nothing) or as a
// new cut object (placed by the identity: the object's own cut; otherwise a cut copy that
// carries the placement, with the identity matrix).
TEST(ExporterCut, PrepareExportObjectCases) {
    // An area of 100 x 100 with a hole in the middle; the outlines do not repeat their
    // first points.
    auto outer = ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false);
    auto hole = ring({{40, 40}, {40, 60}, {60, 60}, {60, 40}}, true);
    auto unit = triangleObject({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}});
    auto straddling = triangleObject({{99, 10}, {101, 10}, {101, 12}, {99, 10}, {101, 12}, {99, 12}});
    // Its box reaches into the hole, its triangle does not.
    auto nearHole = triangleObject({{30, 30}, {45, 30}, {30, 45}});

    struct TCase {
        const char* label;
        bool cuts, allowCut;
        ToglObject* object;
        TMatrix matrix;
        bool result, isNew, sameObject;
        double maxX; // largest x of the result placed by its matrix
    };
    TMatrix identity{};
    TMatrixHelper::ident(identity);
    const std::vector<TCase> cases = {
        {"no cut outlines", false, true, unit.get(), translation(500, 500), true, false, true, 501},
        {"cutting not allowed", true, false, unit.get(), translation(500, 500), true, false, true, 501},
        {"outside", true, true, unit.get(), translation(500, 500), false, false, false, 0},
        {"in the hole", true, true, unit.get(), translation(50, 50), false, false, false, 0},
        {"inside", true, true, unit.get(), translation(10, 10), true, false, true, 11},
        {"identity, crossing the edge", true, true, straddling.get(), identity, true, true, false, 100},
        {"placed, crossing the edge", true, true, unit.get(), translation(99.5f, 10), true, true, false, 100},
        {"a cut that changes nothing", true, true, nearHole.get(), identity, true, false, true, 45},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        ToglExporterCut exporter("unused.obj");
        if (c.cuts) {
            exporter.addCut(outer.get());
            exporter.addCut(hole.get());
        }
        ToglObject* result = reinterpret_cast<ToglObject*>(1);
        TMatrix matrix{};
        bool isNew = !c.isNew;
        const bool kept = exporter.prepareExportObject(c.allowCut, c.object, c.matrix, result, matrix, isNew);
        std::unique_ptr<ToglObject> owned(isNew ? result : nullptr);
        EXPECT_EQ(kept, c.result);
        EXPECT_EQ(result != nullptr, c.result);
        if (!kept)
            continue;
        EXPECT_EQ(isNew, c.isNew);
        EXPECT_EQ(result == c.object, c.sameObject);
        if (c.isNew)
            EXPECT_TRUE(TMatrixHelper::isIdent(matrix));
        else
            EXPECT_TRUE(TMatrixHelper::isEqual(matrix, c.matrix));
        double maxX = -1e300;
        for (int32_t i = 1; i <= result->vertices().maxind(); ++i) {
            TFloat3d p{};
            result->vertices().getVertex(i, matrix, p);
            maxX = std::max(maxX, p.x);
        }
        EXPECT_NEAR(maxX, c.maxX, 1e-4);
    }
    // The outlines stay the caller's.
    EXPECT_EQ(outer->maxind(), 4);
}

} // namespace
} // namespace vx
