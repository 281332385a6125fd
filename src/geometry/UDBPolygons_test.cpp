// Point stores, polygons over them, polygon lists and the POL output.

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBPolygons.h"

namespace vx {
namespace {

// The 3-D store belongs to the file readers; a small one for these tests.
struct TPoint3dData {
    // The store's constructor receives the size of this struct as its item size, and data() casts
    // the item pointers back to it, so the two must stay in step.
    int32_t id;
    int32_t flag;
    TFloat3d vertex;
};

// Supplies the 3-D store by mapping the abstract accessors onto TPoint3dData. Reads and writes go
// through getItem's pointer straight into the stored item.
class TPoints3d : public TDBPolygonPoints3dAbstract {
public:
    TPoints3d() : TDBPolygonPoints3dAbstract(sizeof(TPoint3dData), 64) {}
    TPoint3dData* data(int32_t Aind) { return static_cast<TPoint3dData*>(getItem(Aind)); }
    const TPoint3dData* data(int32_t Aind) const { return static_cast<const TPoint3dData*>(getItem(Aind)); }
    int32_t getItemIdData(int32_t Aind) const override { return data(Aind)->id; }
    // Hands out the x/y part inside the 3-D vertex, not a copy, so a plan change made through this
    // pointer also shows in getItem3dData.
    TFloat2d* getItem2dData(int32_t Aind) override { return &data(Aind)->vertex.f2d; }
    TFloat3d* getItem3dData(int32_t Aind) override { return &data(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return data(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { data(Aind)->flag = Aflag; }
    // The XML forms are left empty because the tests using this store check just the POL lines.
    void save(TXMLTag&) const override {}
    void load(const TXMLTag&) override {}
    // Raises m_lastid before using it, so the returned number is the id the new point was stored
    // under, and polygons can refer to it at once.
    int32_t add(const TFloat3d& Avertex, int32_t Aflag) override {
        TPoint3dData d{++m_lastid, Aflag, Avertex};
        addItem(&d);
        return m_lastid;
    }
};

// A log that records flag and text of what reaches addLine, so a test can check both how many
// messages came and of which kind. The remaining overrides do nothing or simply count.
class TLog : public TProcessLogInterface {
public:
    using TProcessLogInterface::addError;
    using TProcessLogInterface::addLine;
    void addLine(int32_t Aflag, const std::string& Aline) override { lines.push_back({Aflag, Aline}); }
    void newLog() override {}
    void clear() override {}
    void done() override {}
    void addError(int32_t) override {}
    void add(TProcessLogInterface&) override {}
    // Ignores the flag it is given: the count covers the recorded lines of all kinds.
    int32_t getCount(int32_t) override { return static_cast<int32_t>(lines.size()); }
    void save(const std::string&) override {}
    void setInhibitUpdate(bool) override {}
    std::vector<std::pair<int32_t, std::string>> lines;
};

std::string bytesOf(const TDBAbstract& Ao) {
    TDataStreamHeap out;
    Ao.writeToStream(out);
    EXPECT_EQ(out.error(), 0);
    // The length is passed explicitly because the stream holds zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// Builds a closed counter-clockwise unit square with its lower left corner at (Ax, Ay). The first
// corner is added again as a separate point, so one square takes five ids in the store. The caller
// owns the polygon until a list takes it over.
TDBPolygon2d* newSquare(TDBSortPointsAbstract* Astore, double Ax, double Ay) {
    // With false the polygon leaves the store alone when it is destroyed; here the store belongs
    // to the test or to the list.
    auto* p = new TDBPolygon2d(Astore, false);
    for (const TFloat2d& v : {makeFloat2d(Ax, Ay), makeFloat2d(Ax + 1, Ay), makeFloat2d(Ax + 1, Ay + 1),
                              makeFloat2d(Ax, Ay + 1), makeFloat2d(Ax, Ay)})
        p->add(v, 0);
    return p;
}

// --- outline kinds ------------------------------------------------------------------------------

// Points on the boundary follow one rule whichever kind holds the outline: the left and
// bottom edges and their vertices belong to the area, the right and top ones do not. The
// box of the boxed kinds must never decide such a point on its own.
TEST(OutlineKinds, BoundaryPointsAreAnsweredAlikeByEveryKind) {
    // Each shape is loaded into three kinds of outline, and its cases are put to all three, so a
    // kind that treats an edge differently fails on its own line.
    struct TShape {
        const char* name;
        std::vector<TFloat2d> ring; // closed, counter-clockwise
    };
    const TShape shapes[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"triangle", {{0, 0}, {4, 0}, {0, 3}, {0, 0}}},
        {"L", {{2, 2}, {6, 2}, {6, 3}, {3, 3}, {3, 6}, {2, 6}, {2, 2}}},
    };
    // The cases refer to their shape by name. In the L, (3, 4) lies well within the box from 2 to
    // 6 but on the right edge of the upright arm, so it counts as outside. (-1, 4) has both the x
    // = 2 and the x = 3 edge to its right, and is outside too. The two points 1e-12 beside the
    // square's left edge show that the test works without a tolerance.
    const struct {
        const char* shape;
        TFloat2d point;
        bool inside;
    } cases[] = {
        {"square", {0, 0.5}, true},
        {"square", {0, 0}, true},
        {"square", {0, 1}, false},
        {"square", {1, 0.5}, false},
        {"square", {0.5, 0}, true},
        {"square", {0.5, 1}, false},
        {"square", {1, 0}, false},
        {"square", {1, 1}, false},
        {"triangle", {0, 1.5}, true},
        {"triangle", {0, 0}, true},
        {"triangle", {0, 3}, false},
        {"triangle", {4, 0}, false},
        {"triangle", {2, 1.5}, false},
        {"L", {2, 4}, true},
        {"L", {2, 2}, true},
        {"L", {3, 4}, false},
        {"L", {3, 3}, false},
        {"L", {2, 6}, false},
        {"L", {-1, 4}, false},
        {"square", {-1e-12, 0.5}, false},
        {"square", {1e-12, 0.5}, true},
    };
    for (const TShape& shape : shapes) {
        TDBOutline2d plain;
        TDBOutline2dmm boxed;
        // Declared before the polygon that points to it, so it is destroyed after it.
        TDBPolygonPoints2d store;
        TDBPolygon2d polygon(&store, false);
        for (const TFloat2d& v : shape.ring) {
            plain.add(v, 0);
            boxed.add(v, 0);
            polygon.add(v, 0);
        }
        for (const auto& c : cases) {
            // Compares the characters through std::string, as comparing the two const char*
            // directly would compare addresses.
            if (std::string(c.shape) != shape.name)
                continue;
            // The loops share the same three checks, so the trace is what tells which shape and
            // point failed.
            SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(c.point.x) + " " +
                         std::to_string(c.point.y));
            EXPECT_EQ(plain.checkPoint(c.point), c.inside);
            EXPECT_EQ(boxed.checkPoint(c.point), c.inside);
            EXPECT_EQ(polygon.checkPoint(c.point), c.inside);
        }
    }
}

// --- point stores --------------------------------------------------------------------------------

TEST(PolygonPoints, IdsCountFromOneAndRestartAfterReset) {
    // Ids come from a counter and are what polygons keep, so this sequence matters: 1, 2, 3, then
    // 1 again once reset has emptied the store.
    TDBPolygonPoints2d store;
    EXPECT_EQ(store.add(makeFloat2d(1, 1), 0), 1);
    EXPECT_EQ(store.add(makeFloat2d(2, 2), 4), 2);
    EXPECT_EQ(store.add(makeFloat2d(3, 3), 0), 3);
    // The flag is looked up by point id. Point 2 was added with flag 4, which must neither be lost
    // nor land on a neighbour.
    EXPECT_EQ(store.getPointFlag(2), 4);
    store.setPointFlag(2, 1);
    EXPECT_EQ(store.getPointFlag(2), 1);
    store.reset();
    EXPECT_EQ(store.add(makeFloat2d(1, 1), 0), 1);
}

// A point id the store lacks reads as the zero point and never outside the store.
TEST(PolygonPoints, MissingIdsReadAsZeroWithoutTouchingTheStore) {
    TDBPolygonPoints2d store;
    store.add(makeFloat2d(5, 6), 3);
    // The store holds just id 1. The list tries zero, the id right after the last one, a negative
    // id and one far beyond the stored range.
    for (const int32_t id : {0, 2, -1, 1 << 30}) {
        EXPECT_TRUE(store.getPoint2d(id)->isZero()) << id;
        EXPECT_EQ(store.getPointFlag(id), 0);
        // Setting a flag on a missing id must have no effect: point 1 still has its flag 3 at the
        // end of the test.
        store.setPointFlag(id, 9);
    }
    store.getPoint2d(77)->init(100, 100); // writes only the scratch point
    // A second lookup must give zero again, although the line before wrote (100, 100) through the
    // pointer for the same id.
    EXPECT_TRUE(store.getPoint2d(77)->isZero());
    EXPECT_TRUE(store.getPoint2d(1)->isEqual(makeFloat2d(5, 6)));
    EXPECT_EQ(store.getPointFlag(1), 3);
}

TEST(PolygonPoints, XmlKeepsIdsAndFlagsAndRaisesTheLastId) {
    TXMLTag tag("points");
    // The ids 5 and 9 leave a gap, so a loader that renumbered the points 1 and 2 would be caught.
    TXMLTag* a = tag.newChild("d");
    a->setParamInt("id", 5);
    a->setParamFloat("x", 1.5);
    a->setParamFloat("y", 2);
    // This point has no x and y, and the one before has no flag: parameters that are absent must
    // not keep a point from loading.
    TXMLTag* b = tag.newChild("d");
    b->setParamInt("id", 9);
    b->setParamInt("flag", 1);
    // A child of another name is no point. Were it read, the store would hold three points and the
    // last id would be 50.
    tag.newChild("other")->setParamInt("id", 50);
    TDBPolygonPoints2d store;
    store.load(tag);
    ASSERT_EQ(store.maxind(), 2);
    EXPECT_EQ(store.lastid(), 9);
    // The next id follows the highest loaded one, 9, and not the number of points, which is 2.
    // Counting on from 2 would run into the stored ids later.
    EXPECT_EQ(store.add(makeFloat2d(0, 0), 0), 10);
    EXPECT_EQ(store.getPointFlag(9), 1);
    TXMLTag out("points");
    store.save(out);
    // A flag of 0 is left out of the XML, while the flag 1 of the second point is written.
    EXPECT_FALSE(out.getChildAt(0)->hasParam("flag"));
    EXPECT_EQ(out.getChildAt(1)->getParamInt("flag", 0), 1);
}

TEST(PolygonPoints, StreamRoundTripAndALastIdBelowTheStoredIds) {
    TDBPolygonPoints2d store;
    store.add(makeFloat2d(1, 2), 0);
    store.add(makeFloat2d(3, 4), 1);
    std::string bytes = bytesOf(store);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBPolygonPoints2d back;
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    // The counter travels with the points, so a store that was read back goes on numbering where
    // the written one stopped.
    EXPECT_EQ(back.lastid(), 2);
    EXPECT_TRUE(back.getPoint2d(2)->isEqual(makeFloat2d(3, 4)));
    // A damaged last id would make the next point collide with a stored one.
    bytes.replace(bytes.size() - 4, 4, std::string(4, '\0'));
    TDataStreamHeap in2(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBPolygonPoints2d back2;
    back2.loadFromStream(in2);
    // The last four bytes now say 0, but the stored ids reach 2. Loading has to raise the counter
    // to 2, which makes the next id 3 instead of a second 1.
    EXPECT_EQ(back2.add(makeFloat2d(0, 0), 0), 3);
}

// --- polygons --------------------------------------------------------------------------------------

TEST(Polygon, BoxFollowsAddAndAnsweresRectanglesFromIt) {
    TDBPolygonPoints2d store;
    TDBPolygon2d p(&store, false);
    TFloat2d mmin, mmax;
    // Without points there is no box: the call gives false and sets both corners to zero, so the
    // caller does not read uninitialised values.
    EXPECT_FALSE(p.getMinMax(mmin, mmax));
    EXPECT_TRUE(mmin.isZero() && mmax.isZero());
    // The first point must set both corners to itself. A box that merely widened from zero would
    // report a minimum of (0, 0) here.
    p.add(makeFloat2d(2, 3), 0);
    ASSERT_TRUE(p.getMinMax(mmin, mmax));
    EXPECT_TRUE(mmin.isEqual(makeFloat2d(2, 3)));
    EXPECT_TRUE(mmax.isEqual(makeFloat2d(2, 3)));
    for (const TFloat2d& v : {makeFloat2d(6, 3), makeFloat2d(6, 7), makeFloat2d(2, 7), makeFloat2d(2, 3)})
        p.add(v, 0);
    // The box now runs from (2, 3) to (6, 7). A rectangle from (1, 2) to (7, 8) encloses it, and
    // the one from (3, 4) to (4, 5) lies within the square.
    EXPECT_EQ(p.checkRect(makeFloat2d(1, 2), makeFloat2d(7, 8)), RECT_CONTAINS_OUTLINE);
    EXPECT_EQ(p.checkRect(makeFloat2d(3, 4), makeFloat2d(4, 5)), RECT_INSIDE_OUTLINE);
    EXPECT_TRUE(p.checkPoint(4, 5));
    EXPECT_FALSE(p.checkPoint(8, 5));
    // The sides are 6 - 2 = 4 and 7 - 3 = 4, so the area is 16.
    EXPECT_DOUBLE_EQ(p.getArea(), 16.0);
    EXPECT_TRUE(p.isArea());
    // Moving the shared points moves them in the store; the box stays as it was.
    p.pan(makeFloat2d(100, 0));
    EXPECT_TRUE(store.getPoint2d(1)->isEqual(makeFloat2d(102, 3)));
    p.getMinMax(mmin, mmax);
    EXPECT_DOUBLE_EQ(mmin.x, 2);
}

TEST(Polygon, FlagsAndPointsAreSharedThroughTheStore) {
    TDBPolygonPoints2d store;
    // The points go into the store first, and the polygons then take them by id; this overload of
    // add makes no new point.
    const int32_t a = store.add(makeFloat2d(0, 0), 0);
    const int32_t b = store.add(makeFloat2d(1, 0), 0);
    TDBPolygon2d p1(&store, false), p2(&store, false);
    p1.add(a);
    p1.add(b);
    p2.add(b);
    p2.add(a);
    // Position 2 of p1 and position 1 of p2 both hold point b. The flag belongs to the stored
    // point, so setting it through one polygon shows in the other.
    p1.setItemFlagData(2, OUTLINE_FLAG_GAP);
    EXPECT_EQ(p2.getItemFlagData(1), OUTLINE_FLAG_GAP);
    // The argument is a point id, and the count covers this polygon alone: p1 uses b as well, yet
    // the answer is 1.
    EXPECT_EQ(p2.getReferenceCount(b), 1);
    p2.add(b);
    EXPECT_EQ(p2.getReferenceCount(b), 2);
}

TEST(Polygon, CopyFromMakesNewPointsAndAssignSharesTheStore) {
    TDBOutline2d ring;
    for (const TFloat2d& v :
         {makeFloat2d(0, 0), makeFloat2d(4, 0), makeFloat2d(4, 4), makeFloat2d(0, 4), makeFloat2d(0, 0)})
        ring.add(v, 0);
    // Kept as a raw pointer to look into the store later. The polygon made with true on the next
    // line owns it, so it is valid as long as that polygon lives.
    auto* store = new TDBPolygonPoints2d;
    auto owner = std::make_unique<TDBPolygon2d>(store, true);
    owner->copyFrom(ring);
    EXPECT_EQ(store->maxind(), 5); // the repeated point has its own id
    // Position 5 closes the ring at the same place as position 1, but copyFrom gave it id 5, so
    // moving one of the two would not move the other.
    EXPECT_EQ(owner->getItemData(5), 5);
    owner->setCode(77);
    {
        // Starts without a store; assign has to supply the pointer as well as the ids, or the ids
        // would have nothing to refer to.
        TDBPolygon2d copy(nullptr, false);
        copy.assign(*owner);
        EXPECT_EQ(copy.points(), store);
        // Ownership must not be passed on by assign. With two owners the store would be freed
        // twice, first at the end of this block.
        EXPECT_FALSE(copy.ownPoints());
        EXPECT_EQ(copy.code(), 77);
        EXPECT_DOUBLE_EQ(copy.getArea(), 16.0);
    } // the copy does not free the store
    EXPECT_EQ(store->maxind(), 5);
    EXPECT_DOUBLE_EQ(owner->getArea(), 16.0);
}

TEST(Polygon, StreamAndXmlForms) {
    TDBPolygonPoints2d store;
    auto* p = newSquare(&store, 0, 0);
    p->setId(4);
    p->setCode(12);
    const std::string bytes = bytesOf(*p);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    // Uses the same store as the written polygon, because the polygon's stream carries point ids
    // and those mean something just in the store they came from.
    TDBPolygon2d back(&store, false);
    back.add(99); // replaced by the stored ids
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back.count(), 5);
    EXPECT_EQ(back.getItemData(1), 1);
    EXPECT_EQ(back.id(), 4);
    EXPECT_EQ(back.code(), 12);
    TFloat2d mmin, mmax;
    back.getMinMax(mmin, mmax);
    // The box has to fit the loaded points. It is checked through its upper corner, (1, 1) for the
    // unit square.
    EXPECT_TRUE(mmax.isEqual(makeFloat2d(1, 1)));

    TXMLTag tag("polygon");
    p->save(tag);
    ASSERT_EQ(tag.getChildCount(), 5);
    // Children count from 0 and point positions from 1, so child 2 is the third point, which has
    // id 3.
    EXPECT_EQ(tag.getChildAt(2)->getParamInt("id", 0), 3);
    TDBPolygon2d fromXml(&store, false);
    fromXml.load(tag);
    EXPECT_EQ(fromXml.id(), 4);
    EXPECT_EQ(fromXml.count(), 5);
    // No list took this polygon, so the test frees it, while the store it points to still exists.
    delete p;
}

// --- polygon lists -----------------------------------------------------------------------------------

TEST(PolygonList, DeletingKeepsPointsAnotherPolygonUses) {
    TDBPolygonsAutoId list(std::make_unique<TDBPolygonPoints2d>());
    TDBSortPointsAbstract* store = list.points();
    // Two squares sharing the edge x = 1: the second uses two of the first one's points.
    auto* left = newSquare(store, 0, 0);
    // The right square ends up with the ids 2, 6, 7, 3, 2: two new points and the shared edge.
    // That makes 5 + 2 = 7 points in the store.
    auto* right = new TDBPolygon2d(store, false);
    right->add(left->getItemData(2)); // (1, 0)
    right->add(makeFloat2d(2, 0), 0);
    right->add(makeFloat2d(2, 1), 0);
    right->add(left->getItemData(3)); // (1, 1)
    right->add(left->getItemData(2));
    list.add(left);
    list.add(right);
    EXPECT_EQ(store->maxind(), 7);
    // Uses are counted, not polygons: point 2 occurs once in the left square and twice in the
    // right one, as start and as end.
    EXPECT_EQ(list.getReferenceCount(left->getItemData(2)), 3);
    // Takes the left square out, and with it the points 1, 4 and 5. Points 2 and 3 are still used
    // on the right, so 2, 3, 6 and 7 remain.
    list.deleteItem(1);
    EXPECT_EQ(list.maxind(), 1);
    EXPECT_EQ(store->maxind(), 4); // the two shared points stay
    // The survivors keep their ids although points before them have gone; renumbering would break
    // the references of the right square.
    EXPECT_TRUE(store->getPoint2d(2)->isEqual(makeFloat2d(1, 0)));
    EXPECT_TRUE(store->getPoint2d(3)->isEqual(makeFloat2d(1, 1)));
    EXPECT_DOUBLE_EQ(list.getPolygon(1)->getArea(), 1.0);
}

TEST(PolygonList, AutoIdsDuplicatesAndLookups) {
    TDBPolygonsAutoId list(std::make_unique<TDBPolygonPoints2d>());
    for (int k = 0; k < 3; ++k) {
        auto* p = newSquare(list.points(), k * 2, 0);
        // This id must be overwritten: the list gives out 1, 2 and 3 itself, so the three equal
        // ids do not clash.
        p->setId(50);
        list.add(p);
    }
    EXPECT_EQ(list.getPolygon(3)->id(), 3);
    EXPECT_EQ(list.getPolygonId(2), list.getPolygon(2));
    EXPECT_EQ(list.getPolygonId(9), nullptr);
    EXPECT_EQ(list.getIndex(list.getPolygon(2)), 2);
    EXPECT_TRUE(list.min().isEqual(makeFloat2d(0, 0)));
    // The squares start at x = 0, 2 and 4, so the box ends at 4 + 1 = 5. The point (3.5, 0.5)
    // further down lies inside that box but in the gap between two squares.
    EXPECT_TRUE(list.max().isEqual(makeFloat2d(5, 1)));
    EXPECT_TRUE(list.checkPoint(makeFloat2d(4.5, 0.5)));
    EXPECT_FALSE(list.checkPoint(makeFloat2d(3.5, 0.5)));
    TDBOutline2d line;
    line.add(makeFloat2d(0, 0), 0);
    line.add(makeFloat2d(1, 1), 0);
    // An open line of two points is accepted as well, and takes the next number after the three
    // squares.
    EXPECT_EQ(list.import(line), 4);
    list.reset();
    // The result of add is the index; lastid then shows that numbering started again from 1 as
    // well.
    EXPECT_EQ(list.add(newSquare(list.points(), 0, 0)), 1);
    EXPECT_EQ(list.lastid(), 1);

    // Without ignored ids, a second polygon with a present id is refused and freed.
    TDBPolygons plain(std::make_unique<TDBPolygonPoints2d>(), false);
    auto* a = newSquare(plain.points(), 0, 0);
    auto* b = newSquare(plain.points(), 5, 5);
    a->setId(1);
    b->setId(1);
    EXPECT_EQ(plain.add(a), 1);
    // The result is the index of the polygon already there, not a sign of success. After this call
    // b has been freed and must not be used.
    EXPECT_EQ(plain.add(b), 1);
    EXPECT_EQ(plain.maxind(), 1);
    EXPECT_EQ(plain.getPolygon(1), a);

    TDBPolygons empty(std::make_unique<TDBPolygonPoints2d>(), true);
    // A polygon without points is in the list, but the store is empty, and hasPolygonData asks for
    // both.
    empty.add(new TDBPolygon2d(empty.points(), false));
    EXPECT_FALSE(empty.hasPolygonData());
}

TEST(PolygonList, StreamsWithItsSharedStore) {
    TDBPolygonsAutoId list(std::make_unique<TDBPolygonPoints2d>());
    list.add(newSquare(list.points(), 0, 0));
    auto* second = new TDBPolygon2d(list.points(), false);
    second->add(1);
    // At this moment the last id is 5, the closing point of the first square. The point added next
    // becomes id 6.
    second->add(list.points()->lastid()); // shares two of the first square's points
    second->add(makeFloat2d(-1, -1), 0);
    list.add(second);
    const std::string bytes = bytesOf(list);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBPolygonsAutoId back(std::make_unique<TDBPolygonPoints2d>());
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    // Nothing may be left over, as data stored behind the list would otherwise be read from the
    // wrong place.
    EXPECT_EQ(in.getRemaining(), 0);
    ASSERT_EQ(back.maxind(), 2);
    EXPECT_EQ(back.points()->maxind(), 6);
    // The polygons read back must refer to the store of the new list, not to that of the list that
    // was written.
    EXPECT_EQ(back.getPolygon(2)->points(), back.points());
    EXPECT_EQ(back.getReferenceCount(1), 2);
    EXPECT_TRUE(back.max().isEqual(list.max()));
    EXPECT_TRUE(back.min().isEqual(makeFloat2d(-1, -1)));
    // The added square brings five points with the ids 7 to 11, so the store grows from 6 to 11
    // points before the deletion below.
    EXPECT_EQ(back.add(newSquare(back.points(), 9, 9)), 3); // numbering goes on after the stored id
    back.deleteItem(2);
    EXPECT_EQ(back.points()->maxind(), 10); // only the point of its own goes
}

// A stored class the list cannot make stops the read with an error, and nothing is inserted.
TEST(PolygonList, UnknownStoredClassStopsTheRead) {
    TDBPolygonsAutoId list(std::make_unique<TDBPolygonPoints2d>());
    list.add(newSquare(list.points(), 0, 0));
    list.add(newSquare(list.points(), 3, 0));
    std::string bytes = bytesOf(list);
    // The search starts behind the class name of the first polygon, so the second one is hit. The
    // first then still loads, which is why one polygon is expected below.
    const size_t at = bytes.find("TDBPolygon2d", 20);
    ASSERT_NE(at, std::string::npos);
    // Both names have 12 characters, so the stored length and the position of what follows stay
    // right, and the name alone is wrong.
    bytes.replace(at, 12, "TDBOutline2d"); // a real outline kind, but no polygon
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBPolygonsAutoId back(std::make_unique<TDBPolygonPoints2d>());
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
    EXPECT_EQ(back.maxind(), 1);
    // The failed polygon must not leave an empty entry behind, since later calls use the entries
    // without asking.
    for (int32_t i = 1; i <= back.maxind(); ++i)
        EXPECT_NE(back.getOutline(i), nullptr);
}

// --- POL output -------------------------------------------------------------------------------------

std::string polLine(const std::string& Ax, const std::string& Ay, const std::string& Az) {
    // Right-aligns the text in its column. The text must not be longer than Awidth, because the
    // subtraction is unsigned.
    auto pad = [](const std::string& Atext, size_t Awidth) {
        return std::string(Awidth - Atext.size(), ' ') + Atext;
    };
    // 16 blanks and 15 characters of zeros make 31, and the columns of 24, 13 and 13 bring the
    // line to 81 characters before the line end. The columns therefore start at 31, 55 and 68,
    // counted from 0.
    return std::string(16, ' ') + "    0    0    0" + pad(Ax, 24) + pad(Ay, 13) + pad(Az, 13) + "\r\n";
}

TEST(PolygonList, PolFileInTheOemCodePage) {
    test::TTempDir dir;
    TDBPolygons list(std::make_unique<TDBPolygonPoints2d>(), true);
    auto* a = new TDBPolygon2d(list.points(), false);
    // The offset passed to writePOL is added to the points: 12.5 + 100 gives 112.5000 and -1.25 +
    // 100 gives 98.7500. The y value of the next point is rounded to four places, 4500000.1235.
    a->add(makeFloat2d(12.5, 3), 0);
    a->add(makeFloat2d(-1.25, 4500000.123456), 0);
    a->setId(1);
    list.add(a);
    auto* b = new TDBPolygon2d(list.points(), false);
    b->add(makeFloat2d(7, 8), 0);
    b->setId(2);
    list.add(b);
    const std::string path = dir.file("out.pol");
    TLog log;
    // A fixed date function keeps the header the same on every day the test runs.
    ASSERT_TRUE(list.writePOL(path, "Vireo Ä", makeFloat3d(100, 0, 0), &log, [] { return "2026.12.03"; }));
    const std::string expected = "DATEIHEADER-ANFANG\r\n"
                                 "  VERSION \"4\"\r\n"
                                 "  DATEIBEZEICHNUNG \"Polygonzüge aus Vireo Ä vom 2026.12.03\" \r\n"
                                 "DATEIHEADER-ENDE\r\n"
                                 "0,0\r\n" +
                                 polLine("112.5000", "3.0000", "0") +
                                 polLine("98.7500", "4500000.1235", "0") + "\r\n0,0\r\n" +
                                 polLine("107.0000", "8.0000", "0") + "\r\n";
    // Decoding with Python gives a check that does not depend on the program's own code page
    // conversion.
    EXPECT_EQ(test::pythonDecodeFile(path, "cp850"), expected);
    const std::string raw = test::readFile(path);
    EXPECT_NE(raw.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(raw.find("Polygonz\x81ge"), std::string::npos); // ü in code page 850
    EXPECT_TRUE(log.lines.empty());

    // An empty list gives the four header lines only.
    TDBPolygons empty(std::make_unique<TDBPolygonPoints2d>(), true);
    // Also covers a call without a log, which must work for a list that has nothing to report.
    ASSERT_TRUE(empty.writePOL(dir.file("empty.pol"), "X", makeFloat3d(0, 0, 0), nullptr,
                               [] { return "2000.01.02"; }));
    EXPECT_EQ(test::readFile(dir.file("empty.pol")),
              "DATEIHEADER-ANFANG\r\n  VERSION \"4\"\r\n  DATEIBEZEICHNUNG \"Polygonz\x81ge aus X vom "
              "2000.01.02\" \r\n"
              "DATEIHEADER-ENDE\r\n");
}

TEST(PolygonList, PolWith3dPolygonsWritesHeights) {
    TDBPolygons list(std::make_unique<TPoints3d>(), true);
    auto* p = new TDBPolygon3d(list.points(), false);
    // The height is 3.25 and the offset adds 10, which gives 13.2500. The plan polygons of the
    // test before write a plain 0 in that column.
    p->add(1, 2, 3.25, 0);
    list.add(p);
    std::vector<std::string> lines;
    ASSERT_TRUE(list.formatPOL(makeFloat3d(0, 0, 10), lines));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0,0");
    // The formatted lines come without a line end, so one is added to compare them with polLine.
    EXPECT_EQ(lines[1] + "\r\n", polLine("1.0000", "2.0000", "13.2500"));
    EXPECT_EQ(lines[1].size(), 81u);
    EXPECT_EQ(lines[2], "");
}

// A number as wide as its column still fits: the line keeps its 81 characters and the
// columns read back as the values.
TEST(PolygonList, PolNumberThatFillsItsColumnIsWritten) {
    // With four decimals, 12345678.125 becomes 12345678.1250, and -1234567.5 becomes
    // -1234567.5000: 13 characters each, the full width of the y and z columns. In the second
    // point these two columns touch without a blank, so a reader has to cut by position.
    const TFloat3d points[] = {makeFloat3d(1, 12345678.125, 0), makeFloat3d(2, -1234567.5, -1234567.125),
                               makeFloat3d(-12345678.25, 3, 99999999.5)};
    for (const TFloat3d& p : points) {
        TDBPolygons list(std::make_unique<TPoints3d>(), true);
        auto* polygon = new TDBPolygon3d(list.points(), false);
        polygon->add(p.x, p.y, p.z, 0);
        list.add(polygon);
        std::vector<std::string> lines;
        ASSERT_TRUE(list.formatPOL(makeFloat3d(0, 0, 0), lines)) << p.y;
        ASSERT_EQ(lines.size(), 3u);
        const std::string& line = lines[1];
        ASSERT_EQ(line.size(), 81u) << line;
        // An exact comparison is possible because the fractions .125, .25 and .5 are exact in
        // binary and need at most three of the four decimals.
        EXPECT_EQ(std::stod(line.substr(31, 24)), p.x) << line;
        EXPECT_EQ(std::stod(line.substr(55, 13)), p.y) << line;
        EXPECT_EQ(std::stod(line.substr(68, 13)), p.z) << line;
    }
}

// A number wider than its column would shift the columns the readers cut: the file is refused.
TEST(PolygonList, PolNumberTooWideRefusesTheFile) {
    test::TTempDir dir;
    // 123456789.5 and -12345678.5 both need 14 characters with four decimals, one more than the y
    // column has. The third point brings a value that is not a number, in the wider x column.
    for (const TFloat2d& point : {makeFloat2d(1, 123456789.5), makeFloat2d(1, -12345678.5),
                                  makeFloat2d(std::numeric_limits<double>::quiet_NaN(), 0)}) {
        TDBPolygons list(std::make_unique<TDBPolygonPoints2d>(), true);
        // This first polygon fits its columns. The file must be refused as a whole all the same,
        // not written up to the point where the number fails.
        list.add(newSquare(list.points(), 0, 0));
        auto* wide = new TDBPolygon2d(list.points(), false);
        wide->add(point, 0);
        wide->setId(2);
        list.add(wide);
        const std::string path = dir.file("wide.pol");
        TLog log;
        EXPECT_FALSE(list.writePOL(path, "X", makeFloat3d(0, 0, 0), &log));
        EXPECT_FALSE(std::ifstream(path).good()) << "nothing is written";
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, PROCESSLOG_ERROR);
        // The list is filled beforehand, so lines of the first polygon left over from the failed
        // call would show up next to the old entry.
        std::vector<std::string> lines{"keep"};
        EXPECT_FALSE(list.formatPOL(makeFloat3d(0, 0, 0), lines));
        EXPECT_EQ(lines, std::vector<std::string>{"keep"});
    }
}

} // namespace
} // namespace vx
