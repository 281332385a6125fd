// Shape polygons and the shape index: kinds by stored name, the walk over one shape, the
// engine clipper mesh and outlines of a shape's areas, and the index's stream.

#include <gtest/gtest.h>

#include <vector>

#include "core/UDataStream.h"
#include "engine/binding/polygons.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygonPoints.h"
#include "geometry/UDBShapes.h"

namespace vx {
namespace {

// The list takes over the point store, so each call gives a list with points of its own.
std::unique_ptr<TDBShapePolygons> newPolygons() {
    return std::make_unique<TDBShapePolygons>(std::make_unique<TDBPolygonPoints2d>(64));
}

// Adds a closed ring (or an open line) of the given kind; returns its id.
int32_t addRing(TDBShapePolygons& Alist, bool Aarea, std::vector<TFloat2d> Apoints, bool Ahole = false,
                bool Aclose = true) {
    auto polygon = Alist.createPolygon2d(Aarea);
    // Closing repeats the first point at the end, so four corners become five stored points.
    // Apoints must not be empty here, since front() needs an element.
    if (Aclose)
        Apoints.push_back(Apoints.front());
    for (const TFloat2d& p : Apoints)
        polygon->add(p, 0);
    // The flag set here is the one isHole() reads; the newer kinds return it as it is, the older
    // ones inverted.
    polygon->setSwaped(Ahole);
    // The list takes the polygon over and numbers it, so its id can be asked for only after this
    // call.
    Alist.add(polygon.release());
    return Alist.lastid();
}

// Returns the ids in index order, and an empty vector for a shape that has no entries.
std::vector<int32_t> polygonsOf(const TDBShapes& Ashapes, int32_t AshapeId) {
    std::vector<int32_t> ids;
    TDBShapesIterator it;
    it.init(Ashapes);
    if (it.setFirst(AshapeId)) {
        do
            ids.push_back(it.getPolyId());
        while (it.getNext());
    }
    it.done();
    return ids;
}

TEST(ShapePolygons, KindsByStoredNameAndWhatTheyAnswer) {
    auto list = newPolygons();
    struct TCase {
        // The class name as a stream would hold it.
        const char* stored;
        // The class name the created object reports, which differs from the stored one where an
        // old name is mapped to a newer kind.
        const char* made;
        bool area;
        // What isHole() answers after setSwaped(true); after setSwaped(false) the opposite is
        // expected.
        bool holeWhenFlagged;
    };
    // The open test outline below is not closed, so only kinds that know they are areas
    // say so; the older kinds read the hole flag the other way round.
    const std::vector<TCase> cases = {
        {"TDBShapePolygon2dLinePositive", "TDBShapePolygon2dLinePositive", false, true},
        {"TDBShapePolygon2dAreaPositive", "TDBShapePolygon2dAreaPositive", true, true},
        {"TDBShapePolygonLinePositive", "TDBShapePolygon2dLinePositive", false, true},
        {"TDBShapePolygonAreaPositive", "TDBShapePolygon2dAreaPositive", true, true},
        {"TDBShapePolygonArea", "TDBShapePolygonArea", true, false},
        {"TDBShapePolygonLine", "TDBShapePolygonLine", false, false},
        {"TDBShapePolygon", "TDBPolygon2d", false, true},
        {"TDBPolygon2d", "TDBPolygon2d", false, true},
        {"TDBPolygon3d", "TDBPolygon3d", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored);
        auto outline = list->createOutline(c.stored);
        ASSERT_NE(outline, nullptr);
        EXPECT_STREQ(outline->className(), c.made);
        // The factory returns the general outline type, while isArea() is asked of the polygon
        // type.
        auto* polygon = dynamic_cast<TDBPolygonAbstract*>(outline.get());
        ASSERT_NE(polygon, nullptr);
        // Three points without a repeat of the first leave the outline open, so a plain polygon
        // answers that it is no area.
        polygon->add(TFloat2d{0, 0}, 0);
        polygon->add(TFloat2d{1, 0}, 0);
        polygon->add(TFloat2d{1, 1}, 0);
        EXPECT_EQ(polygon->isArea(), c.area);
        // Both states of the flag are tried, so a kind that ignored it would fail one of the two
        // checks.
        polygon->setSwaped(true);
        EXPECT_EQ(polygon->isHole(), c.holeWhenFlagged);
        polygon->setSwaped(false);
        EXPECT_EQ(polygon->isHole(), !c.holeWhenFlagged);
    }
    // An unknown name passes all the comparisons in createOutline and reaches the base class,
    // which answers null.
    EXPECT_EQ(list->createOutline("TDBShapeSomething"), nullptr);
    // A plain polygon is an area exactly when it is closed.
    auto plain = list->createOutline("TDBShapePolygon");
    for (TFloat2d p : {TFloat2d{0, 0}, TFloat2d{1, 0}, TFloat2d{1, 1}, TFloat2d{0, 0}})
        plain->add(p, 0);
    EXPECT_TRUE(dynamic_cast<TDBPolygonAbstract&>(*plain).isArea());
}

TEST(ShapeIndex, PolygonsOfAShapeKeepTheirOrder) {
    // The additions are mixed on purpose of order: sorted by shape they stand as (2,20), (2,21),
    // (5,10), (5,11), (5,9), (7,11). Polygon 9 stays behind 11 because only the shape id is
    // compared.
    TDBShapes shapes;
    shapes.add(5, 10);
    shapes.add(2, 20);
    shapes.add(5, 11);
    shapes.add(2, 21);
    shapes.add(5, 9);
    shapes.add(7, 11);
    EXPECT_EQ(polygonsOf(shapes, 5), (std::vector<int32_t>{10, 11, 9}));
    EXPECT_EQ(polygonsOf(shapes, 2), (std::vector<int32_t>{20, 21}));
    // Shape 3 falls between existing keys and shape 8 lies beyond the last, so both ways for a
    // search to miss are covered.
    EXPECT_EQ(polygonsOf(shapes, 3), std::vector<int32_t>{});
    EXPECT_EQ(polygonsOf(shapes, 8), std::vector<int32_t>{});
    // Polygon 11 is filed under shapes 5 and 7; the entry of shape 5 comes first.
    EXPECT_EQ(shapes.search(11), 5);
    EXPECT_EQ(shapes.search(21), 2);
    EXPECT_EQ(shapes.search(99), 0);

    // A polygon filed under two shapes leaves both.
    shapes.deletePolygonId(11);
    // Six entries less the two of polygon 11 leave four.
    EXPECT_EQ(shapes.maxind(), 4);
    EXPECT_EQ(polygonsOf(shapes, 5), (std::vector<int32_t>{10, 9}));
    EXPECT_EQ(polygonsOf(shapes, 7), std::vector<int32_t>{});
    EXPECT_EQ(shapes.search(11), 0);
}

TEST(ShapeIndex, StreamKeepsEntriesAndACutStreamKeepsWholeOnes) {
    TDBShapes shapes;
    for (auto [shape, polygon] : {std::pair{3, 1}, std::pair{1, 4}, std::pair{3, 2}, std::pair{1, 3}})
        shapes.add(shape, polygon);
    TDataStreamHeap out;
    // The index order is (1,4), (1,3), (3,1), (3,2). Two leading integers and four pairs make ten
    // integers of 4 bytes, 40 in all.
    shapes.writeToStream(out);
    // Growth step, count, then the pairs in index order.
    EXPECT_EQ(out.getSize(), 4 * (2 + 2 * 4));
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBShapes loaded;
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(polygonsOf(loaded, 1), (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(polygonsOf(loaded, 3), (std::vector<int32_t>{1, 2}));
    // Loading switches manual sorting on while it appends, so the earlier setting has to be back
    // afterwards.
    EXPECT_FALSE(loaded.manualsort());

    // Cutting 2 of the 40 bytes leaves the last polygon id half there. The fourth pair is
    // therefore dropped, and the three whole ones before it stay.
    TDataStreamHeap cut(out.stream(), out.getSize() - 2, 0);
    TDBShapes part;
    part.loadFromStream(cut);
    EXPECT_NE(cut.error(), 0);
    EXPECT_EQ(part.maxind(), 3);
}

TEST(ShapeIndex, ClipperMeshAndOutlinesTakeAreasOnlyWithHolesReversed) {
    auto list = newPolygons();
    TDBShapes shapes;
    // The outer ring covers 10 by 10 = 100 and the hole 6 by 6 = 36, so the mesh area checked
    // below is 64.
    const int32_t outer = addRing(*list, true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const int32_t hole = addRing(*list, true, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}, true);
    // An open line of the line kind: it is indexed under shape 1 as well, but must appear in
    // neither export.
    const int32_t road = addRing(*list, false, {{0, 20}, {5, 25}, {9, 20}}, false, false);
    shapes.add(1, outer);
    shapes.add(1, hole);
    shapes.add(1, road);
    shapes.add(2, road);

    auto mesh = shapes.getClipperMesh(1, *list);
    ASSERT_EQ(mesh->GetNumPolygons(), 2);
    auto outerRing = mesh->GetPolygonAt(0);
    auto holeRing = mesh->GetPolygonAt(1);
    EXPECT_EQ(outerRing->GetNumPoints(), 4);
    EXPECT_EQ(holeRing->GetNumPoints(), 4);
    EXPECT_FALSE(outerRing->IsHole());
    EXPECT_TRUE(holeRing->IsHole());
    EXPECT_NEAR(mesh->GetArea(), 100 - 36, 1e-9);
    // The hole's corners come last to first, leaving out the closing one.
    EXPECT_EQ(holeRing->GetPointAt(0).x, 2);
    // The hole is stored as (2,2), (8,2), (8,8), (2,8), (2,2). Read backwards without the closing
    // point it starts at (2,8).
    EXPECT_EQ(holeRing->GetPointAt(0).y, 8);

    TDBOutlines outlines;
    EXPECT_TRUE(shapes.addToOutlines(1, *list, outlines));
    ASSERT_EQ(outlines.maxind(), 2);
    EXPECT_STREQ(outlines.getOutline(1)->className(), "TDBOutline2d");
    EXPECT_FALSE(outlines.getOutline(1)->isHole());
    EXPECT_TRUE(outlines.getOutline(2)->isHole());
    // The outline copy keeps the closing point, hence five points where the mesh ring has four.
    EXPECT_EQ(outlines.getOutline(2)->count(), 5);

    // A shape of lines only.
    EXPECT_EQ(shapes.getClipperMesh(2, *list)->GetNumPolygons(), 0);
    // The list already holds two outlines, so false has to mean that this call added none, not
    // that the list is empty.
    EXPECT_FALSE(shapes.addToOutlines(2, *list, outlines));
    // Shape 9 is not in the index at all, so the walk ends at setFirst.
    EXPECT_FALSE(shapes.addToOutlines(9, *list, outlines));
    EXPECT_EQ(outlines.maxind(), 2);
}

TEST(ShapePolygons, StreamKeepsTheKinds) {
    auto list = newPolygons();
    addRing(*list, true, {{0, 0}, {1, 0}, {1, 1}});
    addRing(*list, false, {{5, 5}, {6, 6}}, false, false);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    list->writeToStream(out);
    // The reading stream is given the same header flag as the writing one, so that both agree on
    // the layout.
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    auto loaded = newPolygons();
    loaded->loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    ASSERT_EQ(loaded->maxind(), 2);
    EXPECT_STREQ(loaded->getPolygonId(1)->className(), "TDBShapePolygon2dAreaPositive");
    EXPECT_STREQ(loaded->getPolygonId(2)->className(), "TDBShapePolygon2dLinePositive");
    // The last id is restored along with the polygons.
    EXPECT_EQ(loaded->lastid(), 2);
}

} // namespace
} // namespace vx
