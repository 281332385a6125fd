/*
 * Checks drawn building lists: the XML round trip, ids on loading, the fate of shared polygons
 * when buildings go, the order after a move, and the POL export read back by the POL reader.
 * addLine stores a polygon in a list and returns its id, addHouse adds a building, and the test
 * then enters the id among the building's ground, ridge or eaves lines. Buildings and polygons are
 * joined by these ids alone, which lets a test also enter ids that no polygon has.
 */
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "formats/pol/UDBPOL.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMProjectMember.h"

namespace vx {
namespace {

// Appends a polygon of the plan points at height Az to Alist; its id.
int32_t addLine(TvxPMBuildingsPolyConstruct& Alist, const std::vector<TFloat2d>& Apoints, double Az,
                int32_t Aflag = 1) {
    // The polygon has to use the point store of the list it is added to, since the list keeps its
    // polygons over one store.
    auto polygon = std::make_unique<TDBPolygon3d>(Alist.getPolygons().points(), false);
    for (const TFloat2d& p : Apoints)
        polygon->add(p, Az, Aflag);
    return Alist.addPoly(std::move(polygon));
}

// A closed ring starting at (Ax0, Ay0): the first corner is repeated at the end, so a rectangle
// counts five points, a number several expectations below rely on.
std::vector<TFloat2d> rectangle(double Ax0, double Ay0, double Ax1, double Ay1) {
    return {makeFloat2d(Ax0, Ay0), makeFloat2d(Ax1, Ay0), makeFloat2d(Ax1, Ay1), makeFloat2d(Ax0, Ay1),
            makeFloat2d(Ax0, Ay0)};
}

// The list takes ownership, so the reference is good only until the list deletes the building.
TvxPMPolyBuilding& addHouse(TvxPMBuildingsPolyConstruct& Alist, const std::string& Aname) {
    return static_cast<TvxPMPolyBuilding&>(
        *Alist.addBuilding(std::make_unique<TvxPMPolyBuilding>(&Alist, Aname)));
}

// Keeps the order of writing, so comparing the result checks the sequence of the attributes as
// well as their presence.
std::vector<std::string> attributeNames(const TXMLTag& Aelement) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Aelement.getParamCount(); ++i)
        names.push_back(Aelement.getParamIdAt(i));
    return names;
}

TEST(DrawnBuildings, ANewListSavesOnlyItsIdNameAndHeights) {
    struct TCase {
        const char* title;
        double tl, fl;
        bool relative;
        std::vector<std::string> attributes;
        double loadedTL, loadedFL;
    };
    // In the second case 1e-9 lies below the writing tolerance of 1e-8, so both heights are left
    // out. The relative setting appears only in the third case, because true is what a missing
    // attribute reads as.
    const TCase cases[] = {
        {"defaults", 3, 6, true, {"id", "name", "hgtTL", "hgtFL"}, 3, 6},
        {"heights 0 are not written and load as 0", 0, 1e-9, true, {"id", "name"}, 0, 0},
        {"absolute heights", 2.5, 7.25, false, {"id", "name", "hghtrelative", "hgtTL", "hgtFL"}, 2.5, 7.25},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        TvxPMBuildingsPolyConstruct list(nullptr, "Neu");
        list.setHgtTL(c.tl);
        list.setHgtFL(c.fl);
        list.setHgtRelative(c.relative);
        TXMLTag element("buildings");
        list.save(element);
        EXPECT_EQ(attributeNames(element), c.attributes);
        // The containers for points, polygons and buildings are written only when there is
        // something to put in them.
        EXPECT_EQ(element.getChildCount(), 0);
        EXPECT_FALSE(list.getChanged());
        // Starts with heights 3 and 6, so the zeros expected in the second case show that load
        // replaces the defaults even where the attributes are missing.
        TvxPMBuildingsPolyConstruct loaded;
        loaded.load(element);
        EXPECT_EQ(loaded.getName(), "Neu");
        EXPECT_EQ(loaded.getHgtTL(), c.loadedTL);
        EXPECT_EQ(loaded.getHgtFL(), c.loadedFL);
        EXPECT_EQ(loaded.getHgtRelative(), c.relative);
        EXPECT_EQ(loaded.getId(), list.getId());
    }
}

TEST(DrawnBuildings, PointsPolygonsAndBuildingsReadBack) {
    TvxPMBuildingsPolyConstruct list(nullptr, "Zeichnung");
    const int32_t ground = addLine(list, rectangle(0, 0, 10, 8), 0.0, 0);
    // Flag 1 | 8 is 9, which shows further down that a bit other than bit 0 survives the round
    // trip.
    const int32_t ridge = addLine(list, {makeFloat2d(0, 4), makeFloat2d(10, 4)}, 6.5, 1 | 8);
    TvxPMPolyBuilding& house = addHouse(list, "Haus");
    house.ground().add(ground);
    house.roofridge().add(ridge);
    house.setActive(false);
    TXMLTag element("buildings");
    list.save(element);

    // A point at height 0 with flag 0 keeps only id, x and y.
    const TXMLTag& points = *findContainer(element, "points");
    EXPECT_EQ(attributeNames(*points.getChildAt(0)), (std::vector<std::string>{"id", "x", "y"}));
    // Index 5 is the first ridge point: the ground ring fills 0 to 4, its repeated corner being
    // stored as a point of its own.
    EXPECT_EQ(attributeNames(*points.getChildAt(5)), (std::vector<std::string>{"id", "x", "y", "z", "flag"}));

    TvxPMBuildingsPolyConstruct loaded;
    loaded.load(element);
    EXPECT_FALSE(loaded.getChanged());
    ASSERT_EQ(loaded.getBuildingCount(), 1);
    auto& back = static_cast<TvxPMPolyBuilding&>(*loaded.getBuilding(1));
    EXPECT_EQ(back.getName(), "Haus");
    EXPECT_FALSE(back.getActive());
    EXPECT_EQ(back.getId(), house.getId());
    EXPECT_EQ(back.getOwner(), &loaded);
    // The polygons come back under their old ids 1 and 2, so the references stored with the
    // building still fit.
    EXPECT_EQ(back.ground().getAsLine(','), "1");
    EXPECT_EQ(back.roofridge().getAsLine(','), "2");
    EXPECT_EQ(back.roofeaves().maxind(), 0);
    const TDBPolygon3d& line = *loaded.getPoly(ridge);
    EXPECT_EQ(line.item3d(2).z, 6.5);
    EXPECT_EQ(line.getItemFlagData(2), 9);
    // The building reads its id before it joins the list, so a search for the stored id must find
    // it.
    EXPECT_EQ(loaded.search(house.getId()), &back);

    // The next polygon continues after the largest loaded id.
    EXPECT_EQ(addLine(loaded, {makeFloat2d(1, 1), makeFloat2d(2, 2)}, 3), 3);
}

// The element is put together by hand, to cover input that save would not write: gaps in the ids,
// missing attributes, unknown children and a polygon without points.
TEST(DrawnBuildings, LoadingTakesStoredIdsAndDropsEmptyPolygons) {
    TXMLTag element("buildings");
    element.setParam("name", "Alt");
    TXMLTag& points = *element.newChild("container");
    points.setParam("name", "points");
    for (int32_t id : {4, 5, 6}) {
        TXMLTag& d = *points.newChild("d");
        d.setParamInt("id", id);
        d.setParamFloat("x", id);
    }
    // Neither counted nor numbered: below, the store holds three points and its last id is 6, not
    // 99.
    points.newChild("other")->setParamInt("id", 99);
    TXMLTag& polygons = *element.newChild("container");
    polygons.setParam("name", "polygons");
    // Polygons 3 and 9 share point 5, and polygon 12 names no points at all.
    for (auto [id, refs] : {std::pair{3, std::vector<int32_t>{4, 5}}, {9, {5, 6}}, {12, {}}}) {
        TXMLTag& polygon = *polygons.newChild("container");
        polygon.setParam("name", "polygon");
        polygon.setParamInt("id", id);
        for (int32_t ref : refs)
            polygon.newChild("d")->setParamInt("id", ref);
    }
    // A container in the right place but with another name, which load has to pass over.
    polygons.newChild("container")->setParam("name", "unknown");
    TvxPMBuildingsPolyConstruct list;
    list.load(element);
    // The list began with 3, but the element has no such attribute.
    EXPECT_EQ(list.getHgtTL(), 0.0);
    EXPECT_EQ(list.getPolygons().maxind(), 2) << "the empty polygon 12 is dropped";
    EXPECT_EQ(list.getPolygons().points()->maxind(), 3);
    EXPECT_EQ(list.getPolygons().points()->lastid(), 6);
    // The count goes on from 9, the largest id held; the dropped 12 plays no part.
    EXPECT_EQ(addLine(list, {makeFloat2d(0, 0)}, 1), 10);
    // A second list, filled by hand, shows that reset brings back the default height 3 where
    // loading gave 0.
    TvxPMBuildingsPolyConstruct reset(nullptr, "x");
    reset.setHgtTL(1);
    addLine(reset, {makeFloat2d(0, 0)}, 1);
    reset.reset();
    EXPECT_EQ(reset.getName(), "");
    EXPECT_EQ(reset.getHgtTL(), 3.0);
    EXPECT_EQ(reset.getPolygons().maxind(), 0);
    EXPECT_EQ(addLine(reset, {makeFloat2d(0, 0)}, 1), 2) << "the last polygon id stays";
}

// A polygon shared by two buildings goes with the last of them; the ridge only one used
// goes with it.
TEST(DrawnBuildings, DeletingBuildingsKeepsSharedPolygons) {
    TvxPMBuildingsPolyConstruct list(nullptr, "L");
    const int32_t ground = addLine(list, rectangle(0, 0, 10, 10), 3);
    const int32_t ridge = addLine(list, {makeFloat2d(0, 5), makeFloat2d(10, 5)}, 6);
    TvxPMPolyBuilding& first = addHouse(list, "1");
    first.ground().add(ground);
    first.roofridge().add(ridge);
    TvxPMPolyBuilding& second = addHouse(list, "2");
    second.ground().add(ground);
    // Copied before the deletion, because the reference first is dangling afterwards.
    const TGUID firstId = first.getId();
    list.deleteBuilding(&first);
    EXPECT_FALSE(list.contains(firstId));
    // Building indices start at 1, so 0 stands for not found.
    EXPECT_EQ(list.getIndex(firstId), 0);
    EXPECT_NE(list.getPoly(ground), nullptr);
    EXPECT_EQ(list.getPoly(ridge), nullptr);
    // Seven points were stored, five for the ring and two for the ridge; the ridge's two leave the
    // store along with it.
    EXPECT_EQ(list.getPolygons().points()->maxind(), 5);
    // The second building has moved up to index 1, and with it goes the last reference to the
    // ground outline.
    list.deleteBuilding(1);
    EXPECT_EQ(list.getPoly(ground), nullptr);
    EXPECT_FALSE(list.hasData());
}

// Ids that name no polygon of the list count for nothing in the extent, the iterator and
// the POL export; a building of only a ridge line has data but no ground.
TEST(DrawnBuildings, IdsNamingNoPolygonAreSkipped) {
    TvxPMBuildingsPolyConstruct list(nullptr, "L");
    const int32_t ground = addLine(list, rectangle(100, 200, 110, 230), 3);
    const int32_t ridge = addLine(list, {makeFloat2d(100, 215), makeFloat2d(110, 215)}, 6);
    TvxPMPolyBuilding& house = addHouse(list, "H");
    // Unknown ids stand before and after the real one, so skipping is tried both at the start of
    // the list and at its end.
    house.ground().add(77);
    house.ground().add(ground);
    house.ground().add(78);
    house.roofeaves().add(79);
    TFloat2d gmin{};
    TFloat2d gmax{};
    ASSERT_TRUE(house.getMinmax(gmin, gmax));
    EXPECT_EQ(gmin.x, 100);
    EXPECT_EQ(gmin.y, 200);
    EXPECT_EQ(gmax.y, 230);

    std::unique_ptr<TvxPMBuildingAbstractIterator> it = house.getBuildingIterator();
    std::vector<std::string> seen;
    for (bool line = it->setFirstGround(); line; line = it->getNextGround())
        for (bool v = it->setFirstVertex(); v; v = it->getNextVertex())
            seen.push_back(floatToStr(it->getVertex().x, 0) + "," + floatToStr(it->getVertex().y, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"100,200", "110,200", "110,230", "100,230", "100,200"}));
    EXPECT_FALSE(it->setFirstRoofEaves());
    // The list does hold a ridge polygon, but this building does not refer to it.
    EXPECT_FALSE(it->setFirstRoofRidge());
    std::vector<std::string> lines;
    ASSERT_TRUE(list.savePoly(lines));
    // Five of the lines are the ring's points. The three unknown ids and the ridge no building
    // refers to yet add nothing.
    EXPECT_EQ(lines.size(), 1u + 5u + 1u) << "one block";

    TvxPMPolyBuilding& ridgeOnly = addHouse(list, "R");
    ridgeOnly.roofridge().add(ridge);
    EXPECT_TRUE(ridgeOnly.hasData());
    EXPECT_FALSE(ridgeOnly.getBuildingIterator()->setFirstGround());
    EXPECT_TRUE(ridgeOnly.getBuildingIterator()->setFirstRoofRidge());
    TvxPMPolyBuilding& nothing = addHouse(list, "N");
    nothing.ground().add(500);
    // The two corners still hold the box of the first house, so the 0 expected next shows that a
    // failed call overwrites them.
    EXPECT_FALSE(nothing.getMinmax(gmin, gmax));
    EXPECT_EQ(gmax.x, 0.0);
}

TEST(DrawnBuildings, MovesBuildingsByDragMode) {
    struct TCase {
        const char* from;
        const char* to;
        int32_t mode;
        const char* order;
    };
    // Mode 2 gives the dragged building the target's place: A onto C makes BCA, C onto A makes
    // CAB. Mode 1 puts it directly before the target: BAC and CAB. Mode 3, or a building dropped
    // on itself, changes nothing.
    const TCase cases[] = {{"A", "C", 2, "BCA"}, {"A", "C", 1, "BAC"}, {"C", "A", 2, "CAB"},
                           {"C", "A", 1, "CAB"}, {"A", "C", 3, "ABC"}, {"B", "B", 2, "ABC"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + c.to + std::to_string(c.mode));
        TvxPMBuildingsPolyConstruct list(nullptr, "L");
        for (const char* name : {"A", "B", "C"})
            addHouse(list, name);
        auto byName = [&](const char* Aname) {
            for (int32_t i = 1; i <= list.getBuildingCount(); ++i)
                if (list.getBuilding(i)->getName() == Aname)
                    return list.getBuilding(i);
            // The cast gives this return the same type as the one in the loop, which the deduced
            // return type of the lambda requires.
            return static_cast<TvxPMBuildingInterface*>(nullptr);
        };
        list.moveBuilding(byName(c.from), byName(c.to), c.mode);
        std::string order;
        for (int32_t i = 1; i <= list.getBuildingCount(); ++i)
            order += list.getBuilding(i)->getName();
        EXPECT_EQ(order, c.order);
        // Moving must leave the lookup by id intact, not just the order.
        EXPECT_EQ(list.search(byName("A")->getId()), byName("A"));
    }
}

// The POL export writes each building's ground outlines, then ridge lines, then eaves
// lines; the POL reader gets them back in that order with their coordinates.
TEST(DrawnBuildings, SavePolyReadsBackThroughThePOLReader) {
    test::TTempDir dir;
    TvxPMBuildingsPolyConstruct list(nullptr, "L");
    const int32_t ground = addLine(list, rectangle(3500000.25, 5400000.5, 3500012.75, 5400008), 3.5);
    const int32_t eaves =
        addLine(list, {makeFloat2d(3500000.25, 5400000.5), makeFloat2d(3500012.75, 5400000.5)}, 3);
    const int32_t ridge =
        addLine(list, {makeFloat2d(3500000.25, 5400004), makeFloat2d(3500012.75, 5400004)}, 7.125);
    TvxPMPolyBuilding& house = addHouse(list, "H");
    // Entered as eaves, ridge, ground, while the polygon ids run ground, eaves, ridge. Neither
    // sequence is the one expected in the file, so the export has to sort by kind itself.
    house.roofeaves().add(eaves);
    house.roofridge().add(ridge);
    house.ground().add(ground);
    TvxPMPolyBuilding& twin = addHouse(list, "T");
    // Shares the outline of the first house, which is therefore written twice: three polygons give
    // four blocks.
    twin.ground().add(ground);
    const std::string path = dir.file("out.pol");
    ASSERT_TRUE(list.savePoly(path));
    TDBPOL pol;
    ASSERT_EQ(pol.load(path), 0);
    ASSERT_EQ(pol.maxind(), 4);
    const int32_t expected[] = {ground, ridge, eaves, ground};
    for (int32_t i = 1; i <= 4; ++i) {
        const TDBPolygonAbstract& read = *pol.getPolygon(i);
        const TDBPolygon3d& ours = *list.getPoly(expected[i - 1]);
        ASSERT_EQ(read.count(), ours.count()) << i;
        for (int32_t j = 1; j <= read.count(); ++j) {
            // The reader's polygon items are point ids, to be looked up in the reader's own point
            // store.
            const TFloat3d& p = *pol.polPoints().getPoint3d(read.getItemData(j));
            // The tolerance is half a unit of the fourth decimal.
            EXPECT_NEAR(p.x, ours.item3d(j).x, 5e-5);
            EXPECT_NEAR(p.y, ours.item3d(j).y, 5e-5);
            EXPECT_NEAR(p.z, ours.item3d(j).z, 5e-5);
        }
    }
    // Looks at the raw text, since the comparison above sees only the polygons the reader returns.
    EXPECT_NE(test::readFile(path).find("DATEIHEADER-ANFANG"), std::string::npos);
}

} // namespace
} // namespace vx
