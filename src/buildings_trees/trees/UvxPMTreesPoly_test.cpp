// Forest-polygon sources and their filling: the sources' lists, properties and XML form, the
// placed trees against shapely, numpy and scipy (counts, containment, uniformity, type shares,
// heights, clearings), heights from measured points, and the group's POL export.

#include "buildings_trees/trees/UvxPMTreesPoly.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <fstream>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BuildingsTestSupport.h"
#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TerrainTestPlane.h"
#include "TestSupport.h"
#include "TreesTestSources.h"
#include "buildings_trees/trees/UvxPMSingle3dManager.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPolyGenerator.h"
#include "core/UProcessLogInterface.h"
#include "core/URandom.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"

namespace vx {
namespace {

// A fixed sequence for the process's random draws.
TRandomFunc seeded(uint64_t Aseed) {
    // The engine sits behind a shared pointer because a std::function may be copied: copies then
    // go on with one sequence instead of each repeating it. The draws lie in [0, 1).
    auto engine = std::make_shared<std::mt19937_64>(Aseed);
    return [engine] { return std::generate_canonical<double, 53>(*engine); };
}

// Builds the polygon on the point store of Asource, so it has to be added to that same source. The
// first corner is added again at the end to close the ring: four corners make five points.
std::unique_ptr<TvxPMTreesPolygon> makePolygon(TvxPMTreesPolyAbstract& Asource,
                                               const std::vector<TFloat2d>& Aring) {
    auto poly = std::make_unique<TvxPMTreesPolygon>(Asource.getPolygons().points(), false);
    for (const TFloat2d& p : Aring)
        poly->add(p, 0);
    poly->add(Aring.front(), 0);
    return poly;
}

// For positive sizes the corners run counter-clockwise from the lower left. The hole test below
// depends on the opposite turn and therefore lists its corners itself.
std::vector<TFloat2d> rect(double Ax, double Ay, double Aw, double Ah) {
    return {makeFloat2d(Ax, Ay), makeFloat2d(Ax + Aw, Ay), makeFloat2d(Ax + Aw, Ay + Ah),
            makeFloat2d(Ax, Ay + Ah)};
}

// The factor range and the end height keep their initial 0.75 to 1.25 and 25, which the expected
// heights in the tests below are worked out from.
std::unique_ptr<TvxPMTreesPolyPropertyRelHeight> relProperty(double Adensity, const std::string& Atypes,
                                                             int32_t Amode = TREES_POLY_MODE_FOREST) {
    auto property = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
    property->setDensity(Adensity);
    property->setTypes(Atypes);
    property->setMode(Amode);
    return property;
}

void setHeight(TvxPMTreesConvertTable& Atable, const std::string& Atype, double Aheight) {
    Atable.setHeight(Atable.addEntry(Atype), Aheight);
}

// --- the source's lists and properties ------------------------------------------------------------

TEST(TreesPolySource, NewSourcesIdsAndReset) {
    TvxPMTreesPolyConstruct source(nullptr, "Wald");
    // A cast to a reference throws if the object is of another kind, so this line also checks that
    // the default is a relative one.
    const auto& def = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight&>(source.getPolyProperties());
    EXPECT_EQ(def.mode(), 0);
    EXPECT_EQ(def.density(), 150.0);
    EXPECT_EQ(def.endHeight(), 25.0);
    EXPECT_EQ(def.relHeight().x, 0.75);
    EXPECT_EQ(def.relHeight().y, 1.25);
    EXPECT_FALSE(source.hasData());

    // Three squares starting at x = 0, 10 and 20 take the ids 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        source.addPoly(makePolygon(source, rect(10.0 * i, 0, 5, 5)));
    EXPECT_EQ(source.getPoly(3)->id(), 3);
    // Indexes close up but ids are not given out again: after id 2 is gone, the next polygon gets
    // id 4 at index 3. Looking up the deleted id gives 0, which is no valid index as they start at
    // 1.
    source.deletePoly(2);
    source.addPoly(makePolygon(source, rect(50, 0, 5, 5)));
    ASSERT_EQ(source.getPolyCount(), 3);
    EXPECT_EQ(source.getPoly(3)->id(), 4);
    EXPECT_EQ(source.getPolyIndex(4), 3);
    EXPECT_EQ(source.getPolyIndex(2), 0);
    TFloat2d gmin, gmax;
    source.getPolyMinmax(gmin, gmax);
    // The last square starts at x = 50 and is 5 wide.
    EXPECT_EQ(gmax.x, 55.0);

    // An own property rules its polygon only; deleting it brings the default back.
    auto own = relProperty(10, "Oak", TREES_POLY_MODE_CLEARING);
    // Ownership moves into the source, so the plain pointer is kept to check for the same object
    // and not merely for equal values.
    TvxPMTreesPolyPropertyInterface* ownPtr = own.get();
    source.setPolyProperties(2, std::move(own));
    EXPECT_EQ(&source.getPolyProperties(2), ownPtr);
    EXPECT_EQ(source.getPolyMode(2), 1);
    // Equal addresses show that a polygon without its own property refers to the default itself,
    // so a change of the default reaches it.
    EXPECT_EQ(&source.getPolyProperties(1), &source.getPolyProperties());
    source.deletePolyProperties(2);
    EXPECT_EQ(source.getPolyMode(2), 0);

    source.reset();
    EXPECT_EQ(source.getName(), "");
    EXPECT_EQ(source.getPolyCount(), 0);
    // A reset default has density 0, while that of a new source has 150. The id count starts again
    // as well, so the next polygon gets 1.
    EXPECT_EQ(source.getPolyProperties().density(), 0.0);
    source.addPoly(makePolygon(source, rect(0, 0, 5, 5)));
    EXPECT_EQ(source.getPoly(1)->id(), 1);
}

TEST(TreesPolySource, PropertySettersAndXmlDefaults) {
    TvxPMTreesPolyPropertyRelHeight property;
    property.setUnChanged();
    // 5e-9 is below the tolerance of 1e-8 that the end height and the factor range use, so neither
    // call may raise the flag.
    property.setEndHeight(25.0 + 5e-9);
    EXPECT_FALSE(property.getChanged());
    property.setRelHeight(makeFloat2d(0.75, 1.25 + 5e-9));
    EXPECT_FALSE(property.getChanged());
    // Density has no tolerance. Doubles near 150 lie about 3e-14 apart, so adding 1e-12 gives a
    // different value and counts as a change.
    property.setDensity(150.0 + 1e-12);
    EXPECT_TRUE(property.getChanged());

    TXMLFile xml;
    ASSERT_TRUE(
        xml.loadFromString("<r><p mode=\"1\" density=\"40\"/>"
                           "<q type=\"TvxPMTreesPolyPropertyAbsEndHeight\" filename=\"v.xyz\"/></r>"));
    // The element has no "type" and so becomes the relative kind. Its missing end height reads as
    // 0, not as the 25 of a new property, while the missing factors read as 0.75 and 1.25.
    const auto plain = TvxPMTreesPolyPropertyInterface::createFromXML(*xml.getRoot()->findChild("p"));
    const auto& rel = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight&>(*plain);
    EXPECT_EQ(rel.mode(), 1);
    EXPECT_EQ(rel.density(), 40.0);
    EXPECT_EQ(rel.endHeight(), 0.0);
    EXPECT_EQ(rel.relHeight().x, 0.75);
    EXPECT_EQ(rel.relHeight().y, 1.25);
    EXPECT_FALSE(rel.getChanged());
    const auto abs = TvxPMTreesPolyPropertyInterface::createFromXML(*xml.getRoot()->findChild("q"));
    EXPECT_EQ(dynamic_cast<const TvxPMTreesPolyPropertyAbsEndHeight&>(*abs).filename(), "v.xyz");

    // A source element without "properties" carries the default's values itself.
    ASSERT_TRUE(
        xml.loadFromString("<d name=\"W\" active=\"true\" mode=\"0\" types=\"Oak|Pine\" density=\"80\" "
                           "endheight=\"12\"/>"));
    TvxPMTreesPolyConstruct source;
    ASSERT_EQ(source.load(*xml.getRoot()), 0);
    EXPECT_EQ(source.getPolyProperties().types(), "Oak|Pine");
    EXPECT_EQ(source.getPolyProperties().density(), 80.0);
    EXPECT_EQ(source.getPolyProperties().endHeight(), 12.0);
    EXPECT_FALSE(source.getChanged());
}

// Drawn sources with own properties of both kinds read back equal through the project's
// trees element; the polygons take new ids in file order and their trees carry them.
TEST(TreesPolySource, ProjectTreesReadBackEqual) {
    TRandomSourceGuard random(seeded(7));
    TvxPMTrees trees;
    auto group = std::make_unique<TvxPMTreesGroup>("Forst");
    // Only Oak gets a height. Beech is named by a property further down but stays without one, so
    // candidates that draw Beech are dropped.
    const int32_t oak = group->table().addEntry("Oak");
    group->table().setRid(oak, "T_OAK");
    group->table().setHeight(oak, 20);
    auto source = std::make_unique<TvxPMTreesPolyConstruct>(nullptr, "Gezeichnet");
    source->setPolyProperties(relProperty(50, "Oak"));
    source->addPoly(makePolygon(*source, rect(0, 0, 100, 100)));
    source->addPoly(makePolygon(*source, rect(200, 0, 50, 40)));
    source->addPoly(makePolygon(*source, rect(300, 0, 50, 40)));
    auto rel = relProperty(25, "Oak|Beech");
    rel->setRelHeight(makeFloat2d(0.5, 0.9));
    rel->setEndHeight(31.5);
    // Own properties are set by index, here on the second and third polygon. After the first is
    // deleted they have to be found at indexes 1 and 2, still with their own polygons.
    source->setPolyProperties(2, std::move(rel));
    auto abs = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    abs->setMode(TREES_POLY_MODE_CLEARING);
    // Only the name has to survive the round trip, so no such file needs to exist.
    abs->setFilename("/nowhere/points.xyz");
    source->setPolyProperties(3, std::move(abs));
    source->deletePoly(1); // ids 2 and 3 remain
    group->addTrees(std::move(source));
    trees.addTreesGroup(std::move(group));

    TXMLFile saved;
    ASSERT_TRUE(saved.loadFromString("<trees/>"));
    trees.save(*saved.getRoot());
    // Polygons read back take ids 1, 2 in file order.
    std::string text = saved.writeToString();
    for (const auto& [from, to] : {std::pair{"name=\"polygon\" id=\"2\"", "name=\"polygon\" id=\"1\""},
                                   std::pair{"name=\"polygon\" id=\"3\"", "name=\"polygon\" id=\"2\""}}) {
        // Without this check a missing text would make replace throw instead of giving a clear
        // failure.
        ASSERT_NE(text.find(from), std::string::npos);
        text.replace(text.find(from), std::string(from).size(), to);
    }
    TvxPMTrees again;
    again.load(*saved.getRoot());
    TXMLFile resaved;
    ASSERT_TRUE(resaved.loadFromString("<trees/>"));
    again.save(*resaved.getRoot());
    // Equal texts show that reading lost nothing that was written. A value left out by save would
    // be missing from both texts, so the checks below also look at single values.
    EXPECT_EQ(resaved.writeToString(), text);

    auto& loaded = dynamic_cast<TvxPMTreesPolyConstruct&>(*again.getTreesGroup(1)->getTrees(1));
    EXPECT_EQ(loaded.getName(), "Gezeichnet");
    ASSERT_EQ(loaded.getPolyCount(), 2);
    EXPECT_EQ(loaded.getPoly(1)->id(), 1);
    EXPECT_EQ(loaded.getPoly(2)->id(), 2);
    const auto& own = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight&>(loaded.getPolyProperties(1));
    EXPECT_EQ(own.types(), "Oak|Beech");
    EXPECT_EQ(own.relHeight().y, 0.9);
    EXPECT_EQ(own.endHeight(), 31.5);
    EXPECT_EQ(dynamic_cast<const TvxPMTreesPolyPropertyAbsEndHeight&>(loaded.getPolyProperties(2)).filename(),
              "/nowhere/points.xyz");
    // The default belongs to the source and not to a polygon, so it must outlive the deletion of
    // the only polygon that used it.
    EXPECT_EQ(loaded.getPolyProperties().density(), 50.0);
    // 2000 / 25 = 80 candidates; Beech has no height anywhere and drops about half.
    ASSERT_GT(loaded.getTreeCount(), 20);
    ASSERT_LT(loaded.getTreeCount(), 80);
    // The test never calls calculate, so the trees counted here come with reading the project.
    // They belong to polygon 1, as polygon 2 is a clearing.
    for (int32_t i = 1; i <= loaded.getTreeCount(); ++i) {
        EXPECT_EQ(loaded.getTreeSourcePolyId(i), 1);
        EXPECT_EQ(loaded.getTree(i)->hgtend, 31.5);
        // Oak is 20 m high and the factors run from 0.5 to 0.9, which gives 10 up to but not
        // including 18 m.
        EXPECT_GE(loaded.getTree(i)->hgt, 10.0);
        EXPECT_LT(loaded.getTree(i)->hgt, 18.0);
    }
    EXPECT_FALSE(again.getChanged());
}

// --- the Part's cases -----------------------------------------------------------------------------

TEST(TreesPolyFilling, CasesAsATable) {
    struct TCase {
        const char* what;
        std::vector<TFloat2d> ring;
        // Ground area per tree. Below 1 nothing is planted, although 10000 / 0.5 would ask for
        // 20000 trees.
        double density;
        const char* types;
        int32_t mode;
        const char* ownType; // entry of the source's own table (height 20 unless noOwnHeight)
        // The entry then exists without a height. The group's table has no Oak in that case
        // either, so no tree can be placed.
        bool noOwnHeight;
        const char* groupType; // entry of the group's table, height 12
        // Area divided by density, with halves going to the even neighbour: 10000 / 150 = 66.7
        // gives 67, 375 / 150 = 2.5 gives 2 and 525 / 150 = 3.5 gives 4.
        int32_t expected;
        // The type's height times 0.75 and 1.25: 15 to 25 for the 20 m entry, 9 to 15 for the 12 m
        // entry of the group. The upper bound is exclusive.
        double hmin, hmax;
    } cases[] = {
        {"100 x 100 at 150", rect(0, 0, 100, 100), 150, "Oak", 0, "Oak", false, "", 67, 15, 25},
        {"density below 1", rect(0, 0, 100, 100), 0.5, "Oak", 0, "Oak", false, "", 0, 0, 0},
        {"2.5 rounds to 2", rect(0, 0, 25, 15), 150, "Oak", 0, "Oak", false, "", 2, 15, 25},
        {"3.5 rounds to 4", rect(0, 0, 35, 15), 150, "Oak", 0, "Oak", false, "", 4, 15, 25},
        {"a clearing", rect(0, 0, 100, 100), 150, "Oak", 1, "Oak", false, "", 0, 0, 0},
        {"no types", rect(0, 0, 100, 100), 150, "", 0, "Oak", false, "", 0, 0, 0},
        {"type only in the group's table", rect(0, 0, 100, 100), 150, "Elm", 0, "Oak", false, "Elm", 67, 9,
         15},
        {"own entry without height", rect(0, 0, 100, 100), 150, "Oak", 0, "Oak", true, "", 0, 0, 0},
    };
    for (const TCase& c : cases) {
        TRandomSourceGuard random(seeded(11));
        TvxPMTreesGroup group("g");
        if (*c.groupType)
            setHeight(group.table(), c.groupType, 12);
        auto made = std::make_unique<TvxPMTreesPolyConstruct>();
        // The group takes over the source, so a reference is kept for the rest of the case. The
        // source has to belong to the group for its types to be looked up in the group's table.
        TvxPMTreesPolyConstruct& source = *made;
        group.addTrees(std::move(made));
        const int32_t own = source.table().addEntry(c.ownType);
        if (!c.noOwnHeight)
            source.table().setHeight(own, 20);
        source.setPolyProperties(relProperty(c.density, c.types, c.mode));
        source.addPoly(makePolygon(source, c.ring));
        // Trees of an earlier calculation go first.
        source.addTree("Old", 1, 1, 5, 5, true, 1, 0);
        source.calculate(1);
        ASSERT_EQ(source.getTreeCount(), c.expected) << c.what;
        for (int32_t i = 1; i <= source.getTreeCount(); ++i) {
            const TvxPMTreeGeometryData& tree = *source.getTree(i);
            EXPECT_GE(tree.hgt, c.hmin) << c.what;
            EXPECT_LT(tree.hgt, c.hmax) << c.what;
            EXPECT_EQ(tree.hgtend, 25.0) << c.what;
            // Tag 0 is expected for heights of the relative kind; the point-file test below
            // expects 1 where no measured point was found.
            EXPECT_EQ(tree.tag, 0) << c.what;
            EXPECT_TRUE(tree.active) << c.what;
            EXPECT_EQ(source.getTreeSourcePolyId(i), 1) << c.what;
        }
    }
}

TEST(TreesPolyFilling, HolesAndHugeCountsAreRefusedWithAWarning) {
    test::TApplicationLogScope log;
    TvxPMTreesPolyConstruct source;
    setHeight(source.table(), "Oak", 20);
    // At one square metre per tree the 10 x 10 ring would hold 100 trees if it were not a hole, so
    // an empty result shows that it was refused.
    source.setPolyProperties(relProperty(1, "Oak"));
    // Clockwise, oriented with the turn remembered: a hole.
    auto hole =
        makePolygon(source, {makeFloat2d(0, 0), makeFloat2d(0, 10), makeFloat2d(10, 10), makeFloat2d(10, 0)});
    hole->orientate(true);
    // If the ring were not taken as a hole, the test would be checking an ordinary polygon, so it
    // stops here.
    ASSERT_TRUE(hole->isHole());
    source.addPoly(std::move(hole));
    // 1e12 square metres at one tree each: more trees than 32 bits count.
    source.addPoly(makePolygon(source, rect(0, 0, 1e6, 1e6)));
    source.calculate();
    EXPECT_EQ(source.getTreeCount(), 0);
    // One warning for each of the two refused polygons.
    EXPECT_EQ(log.log.getCount(PROCESSLOG_WARNING), 2);
}

// --- filling against shapely, numpy and scipy -----------------------------------------------------

constexpr const char* FILLING_PY = R"PY(
import sys
import numpy as np
from shapely.geometry import Polygon, Point, box
from scipy.stats import chisquare
heights = {'Oak': 20.0, 'Beech': 30.0, 'Pine': 10.0}
shares = [0.25, 0.5, 0.25]
polys, trees = {}, {}
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'P':
        pid, mode, density = int(f[1]), int(f[2]), float(f[3])
        c = list(map(float, f[4:]))
        polys[pid] = (mode, density, Polygon(list(zip(c[0::2], c[1::2]))))
        trees[pid] = []
    else:
        trees[int(f[1])].append((f[2], float(f[3]), float(f[4]), float(f[5]), int(f[6])))
out = []
worst = 1.0
types = {'Oak': 0, 'Beech': 0, 'Pine': 0}
for pid, (mode, density, poly) in polys.items():
    t = trees[pid]
    expected = int(np.round(poly.area / density)) if mode == 0 else 0
    outside = sum(1 for (_, x, y, _, _) in t if not poly.buffer(1e-6).contains(Point(x, y)))
    badh = sum(1 for (n, _, _, h, _) in t if not (0.75 * heights[n] <= h < 1.25 * heights[n]))
    # Active flags: a tree is switched off when an earlier clearing holds it.
    badactive = 0
    for (_, x, y, _, a) in t:
        flag = 1
        for q in sorted(polys):
            if q >= pid:
                break
            if polys[q][2].contains(Point(x, y)):
                flag = int(polys[q][0] == 0)
                break
        badactive += int(flag != a)
    for (n, _, _, _, _) in t:
        types[n] += 1
    p = 1.0
    if len(t) >= 500:
        xmin, ymin, xmax, ymax = poly.bounds
        k = 6
        obs, exp = [], []
        for i in range(k):
            for j in range(k):
                cell = box(xmin + (xmax - xmin) * i / k, ymin + (ymax - ymin) * j / k,
                           xmin + (xmax - xmin) * (i + 1) / k, ymin + (ymax - ymin) * (j + 1) / k)
                share = cell.intersection(poly).area / poly.area
                if share * len(t) < 5:
                    continue
                exp.append(share * len(t))
                obs.append(sum(1 for (_, x, y, _, _) in t if cell.contains(Point(x, y))))
        obs, exp = np.array(obs, float), np.array(exp, float)
        exp *= obs.sum() / exp.sum()
        p = chisquare(obs, exp).pvalue
        worst = min(worst, p)
    out.append('%d %d %d %d %d %d' % (pid, expected, len(t), outside, badh, badactive))
total = sum(types.values())
ptypes = chisquare([types['Oak'], types['Beech'], types['Pine']], [s * total for s in shares]).pvalue
out.append('uniform %.6g types %.6g' % (worst, ptypes))
print('\n'.join(out))
)PY";

// Writes the polygons and trees to a text file and lets the script above judge them. Each "P" line
// holds id, mode, density and corners; each "T" line holds polygon id, type, position, height and
// active flag. The script expects the first and last of the three types at a quarter each and the
// middle one at half. For polygons with at least 500 trees it tests uniformity on a 6 x 6 grid,
// leaving out cells that expect fewer than 5.
TEST(TreesPolyFilling, SeededPolygonsAgreeWithShapely) {
    TRandomSourceGuard random(seeded(63));
    test::TTempDir dir;
    TvxPMTreesGroup group("g");
    auto made = std::make_unique<TvxPMTreesPolyConstruct>();
    TvxPMTreesPolyConstruct& source = *made;
    group.addTrees(std::move(made));
    setHeight(source.table(), "Oak", 20);
    setHeight(source.table(), "Beech", 30);
    // Pine stands only in the group's table, so the filling has to draw on both tables within one
    // list of types.
    setHeight(group.table(), "Pine", 10);
    source.setPolyProperties(relProperty(2, "Oak|Beech|Pine"));
    // Coordinates of this size need double precision: single precision has steps of 0.5 near
    // 4.5e6, far coarser than the 1e-6 margin the script allows at the polygon edge.
    const double far = 4.5e6, north = 5.8e6;
    // Order matters here, as a clearing acts only on trees of later polygons and so comes before
    // the square around it. The other shapes are an L of 7500 square metres, which at 2.5 gives
    // 3000 trees, a slanted strip only 3 to 4.5 m high, and a rectangle and a triangle far from
    // the origin.
    struct TRing {
        std::vector<TFloat2d> ring;
        double density;
        int32_t mode;
    } rings[] = {
        {rect(-40, -40, 20, 30), 2, TREES_POLY_MODE_CLEARING}, // a clearing inside the square below
        {rect(-50, -50, 100, 100), 2, TREES_POLY_MODE_FOREST},
        {{makeFloat2d(200, 0), makeFloat2d(300, 0), makeFloat2d(300, 50), makeFloat2d(250, 50),
          makeFloat2d(250, 100), makeFloat2d(200, 100)},
         2.5,
         TREES_POLY_MODE_FOREST},
        {{makeFloat2d(0, 200), makeFloat2d(400, 230), makeFloat2d(400, 234.5), makeFloat2d(0, 203)},
         1.3,
         TREES_POLY_MODE_FOREST},
        {rect(far, north, 90, 70), 3, TREES_POLY_MODE_FOREST},
        {{makeFloat2d(far + 200, north), makeFloat2d(far + 260, north + 10),
          makeFloat2d(far + 230, north + 77)},
         1.7,
         TREES_POLY_MODE_FOREST},
    };
    for (const TRing& r : rings) {
        const int32_t ind = source.addPoly(makePolygon(source, r.ring));
        auto property = relProperty(r.density, "Oak|Beech|Pine", r.mode);
        source.setPolyProperties(ind, std::move(property));
    }
    // The group is calculated and not just the source, because the active flags are decided by the
    // group after the trees are placed.
    group.calculate();

    std::ostringstream data;
    // 17 significant digits carry a double through text without loss, so the script judges the
    // very positions that were placed.
    data << std::setprecision(17);
    for (int32_t i = 1; i <= source.getPolyCount(); ++i) {
        // Polygon indexes start at 1, the array at 0.
        const TRing& r = rings[i - 1];
        data << "P " << source.getPoly(i)->id() << ' ' << r.mode << ' ' << r.density;
        // The ring is written without its closing point; shapely closes it by itself.
        for (const TFloat2d& p : r.ring)
            data << ' ' << p.x << ' ' << p.y;
        data << '\n';
    }
    for (int32_t i = 1; i <= source.getTreeCount(); ++i) {
        TvxPMTreeType type{};
        source.getTreeType(i, type);
        const TvxPMTreeGeometryData& tree = *source.getTree(i);
        data << "T " << source.getTreeSourcePolyId(i) << ' ' << type.get() << ' ' << tree.pos.x << ' '
             << tree.pos.y << ' ' << tree.hgt << ' ' << (tree.active ? 1 : 0) << '\n';
    }
    std::istringstream judged(test::runPython(FILLING_PY, {dir.write("trees.txt", data.str())}));
    int32_t switchedOff = 0;
    for (int32_t i = 1; i <= source.getTreeCount(); ++i)
        switchedOff += source.getTree(i)->active ? 0 : 1;
    // The clearing covers 600 square metres of the square, about 300 trees at density 2. If none
    // were off, the comparison of flags would say nothing about clearings.
    EXPECT_GT(switchedOff, 50) << "the clearing must switch trees off";
    // The script answers in the order of the "P" lines, so line k belongs to rings[k].
    for (size_t k = 0; k < std::size(rings); ++k) {
        int pid = 0, expected = 0, count = 0, outside = 0, badh = 0, badactive = 0;
        ASSERT_TRUE(judged >> pid >> expected >> count >> outside >> badh >> badactive);
        EXPECT_EQ(count, expected) << "polygon " << pid;
        EXPECT_EQ(outside, 0) << "polygon " << pid;
        EXPECT_EQ(badh, 0) << "polygon " << pid;
        EXPECT_EQ(badactive, 0) << "polygon " << pid;
    }
    std::string word;
    double uniform = 0, types = 0;
    // The last line reads "uniform", a number, "types", a number; the words are read only to be
    // skipped.
    ASSERT_TRUE(judged >> word >> uniform >> word >> types);
    // This is the smallest p-value among the polygons tested. The seed is fixed, so the result
    // repeats from run to run, and the low limit rejects only a clear departure from an even
    // spread.
    EXPECT_GT(uniform, 1e-3);
    EXPECT_GT(types, 1e-3);
}

// The same seed gives the same trees whatever the number of cores used.
TEST(TreesPolyFilling, ResultsDoNotDependOnTheThreadCount) {
    // Each call seeds the draws anew and limits the threads only until it returns, so the runs
    // differ in nothing but the thread count.
    auto fill = [](int Athreads) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, Athreads);
        TRandomSourceGuard random(seeded(5));
        TvxPMTreesPolyConstruct source;
        setHeight(source.table(), "Oak", 20);
        setHeight(source.table(), "Pine", 10);
        source.setPolyProperties(relProperty(6, "Oak|Pine"));
        source.addPoly(makePolygon(source, rect(0, 0, 300, 200)));
        source.calculate();
        std::vector<double> values;
        for (int32_t i = 1; i <= source.getTreeCount(); ++i)
            values.insert(values.end(),
                          {source.getTree(i)->pos.x, source.getTree(i)->pos.y, source.getTree(i)->hgt});
        return values;
    };
    const std::vector<double> one = fill(1);
    // 300 x 200 at density 6 gives 10000 trees with three values each. The check also rules out
    // two empty results passing as equal.
    EXPECT_EQ(one.size(), 3u * 10000u);
    // Exact equality, order of the trees included.
    EXPECT_EQ(fill(4), one);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// --- heights from measured points -----------------------------------------------------------------

double plane(double Ax, double Ay) {
    // The script below has the same formula, and the terrain tile is built from this function; a
    // change has to be made in both places or the expected heights no longer fit.
    return 300.0 + 0.1 * Ax + 0.05 * Ay;
}

// Measured points over the west of a square (z from 3 m below the terrain plane to 30 m
// above), candidates over the whole, and what a numpy window search says of each: the code,
// and for a found point its position and its height above the plane. The window bounds and
// the points are single precision relative to the first point, as the point set keeps them.
constexpr const char* HEIGHTS_PY = R"PY(
import sys
import numpy as np
rng = np.random.default_rng(161)
plane = lambda x, y: 300.0 + 0.1 * x + 0.05 * y
n = 3000
pts = np.column_stack([rng.uniform(0, 120, n), rng.uniform(0, 200, n), np.zeros(n)])
pts[:, 2] = plane(pts[:, 0], pts[:, 1]) + rng.uniform(-3, 30, n)
np.savetxt(sys.argv[1], pts, fmt='%.3f')
pts = np.loadtxt(sys.argv[1])
origin = pts[0]
off = (pts - origin).astype(np.float32)
cand = np.column_stack([rng.uniform(5, 195, 400), rng.uniform(5, 195, 400)])
out = []
for cx, cy in cand:
    s = 2.5
    x0, x1 = np.float32(cx - origin[0] - s), np.float32(cx - origin[0] + s)
    y0, y1 = np.float32(cy - origin[1] - s), np.float32(cy - origin[1] + s)
    m = np.nonzero((off[:, 0] >= x0) & (off[:, 0] <= x1) & (off[:, 1] >= y0) & (off[:, 1] <= y1))[0]
    if len(m) == 0:
        out.append('%.17g %.17g 1 0 0 0' % (cx, cy))
        continue
    i = m[np.argmax(off[m, 2])]
    bx, by = float(off[i, 0]) + origin[0], float(off[i, 1]) + origin[1]
    h = float(off[i, 2]) + origin[2] - plane(bx, by)
    out.append('%.17g %.17g %d %.17g %.17g %.17g' % (cx, cy, 0 if h > 0 else -1, bx, by, h))
print('\n'.join(out))
)PY";

// Gives the point-file tests a started program, a project with terrain and a point-set manager.
// The manager is created only if there is none yet, and freed only by the fixture that created it.
class TreesPolyHeights : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so m_dir has to stay declared before
    // m_program, which receives it here.
    TreesPolyHeights() : m_program(m_dir) {
        if (!TvxPMSingle3dManager::instance()) {
            TvxPMSingle3dManager::createInstance();
            m_ownManager = true;
        }
    }
    ~TreesPolyHeights() override {
        // The locals of a test are gone by now, so its properties have already given their point
        // sets back to the manager.
        if (m_ownManager)
            TvxPMSingle3dManager::freeInstance();
    }

    // The project's terrain: the plane as one tile of 21 x 21 nodes over (0, 0) to (200, 200).
    void installPlane() { test::installTerrainPlane(m_dir, m_scope.project(), "TREETEST", 1, plane); }

    test::TTempDir m_dir;
    test::TStartedProgram m_program;
    test::TProjectBuildingsScope m_scope;
    bool m_ownManager = false;
};

TEST_F(TreesPolyHeights, HighestPointOfTheWindowAboveTheTerrainPlane) {
    installPlane();
    const std::string points = m_dir.file("vegetation.xyz");
    // The script writes the point file as well as the expected results, so it has to run before
    // getHeighter asks for the point set.
    std::istringstream expected(test::runPython(HEIGHTS_PY, {points}));
    TvxPMTreesPolyPropertyAbsEndHeight property;
    property.setFilename(points);
    std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface> heighter = property.getHeighter(&m_scope.project());
    // Counts the outcomes at code + 1: -1 for a highest point not above the plane, 0 for one above
    // it, 1 for an empty window.
    int32_t counts[3] = {0, 0, 0};
    double cx = 0, cy = 0, bx = 0, by = 0, h = 0;
    int code = 0;
    while (expected >> cx >> cy >> code >> bx >> by >> h) {
        double x = cx, y = cy, z = 0;
        const double r = 0.5;
        // x, y and z go in as the candidate and come back changed: getHeight moves them to the
        // highest point in the window, and relateHeight then turns the found level into a height
        // above the terrain.
        const int32_t found = heighter->getHeight(20, r, x, y, z);
        const int32_t got = heighter->relateHeight(found, x, y, z);
        ASSERT_EQ(got, code) << cx << " " << cy;
        ++counts[code + 1];
        if (code == TREE_HEIGHT_DRAWN) {
            EXPECT_EQ(x, cx);
            EXPECT_EQ(y, cy);
            // A draw of 0.5 is the middle of the factors 0.75 to 1.25, so the 20 m type comes out
            // at 20 m. The tree stays on its candidate position.
            EXPECT_DOUBLE_EQ(z, 20.0);
        } else if (code == TREE_HEIGHT_FOUND) {
            // The tree stands on the measured point and not on the candidate, so its height is
            // taken above the plane at that point.
            EXPECT_NEAR(x, bx, 1e-9);
            EXPECT_NEAR(y, by, 1e-9);
            EXPECT_NEAR(z, h, 1e-3);
        }
    }
    // Every outcome must occur for the comparison to mean something.
    EXPECT_GT(counts[0], 0);
    // A window of 5 x 5 m holds about three points, as 3000 are spread over 120 x 200 m, so a
    // highest point below the terrain is rare and one case is enough above. Empty windows are
    // common, because candidates reach x = 195 while the points end at 120.
    EXPECT_GT(counts[1], 50);
    EXPECT_GT(counts[2], 50);
}

// The Part's case: of three points in the window, 310, 325 and 325 over the terrain 300 (here
// the plane at the origin), the tree moves to one of the two highest and stands 25 m tall;
// trees of an empty window keep their place with tag 1.
TEST_F(TreesPolyHeights, FilledPolygonTakesTheHighestPoint) {
    installPlane();
    const std::string points = m_dir.write("three.xyz", "1 1 310\n2 1.5 325\n1.5 2 325\n");
    TRandomSourceGuard random(seeded(3));
    TvxPMTreesGroup group("g");
    group.setProject(&m_scope.project());
    // The source gets the group as its parent without being added to it; the project set on the
    // group is where its terrain comes from.
    TvxPMTreesPolyConstruct source(&group);
    setHeight(source.table(), "Oak", 20);
    auto property = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    property->setDensity(1);
    property->setTypes("Oak");
    property->setFilename(points);
    source.setPolyProperties(std::move(property));
    // From anywhere in this square the window of 2.5 m to each side reaches both high points: from
    // (0, 0) it ends at 2.5, from (3, 3) it starts at 0.5. So each of the 9 trees has to find one.
    source.addPoly(makePolygon(source, rect(0, 0, 3, 3)));
    // Far from the three points but still on the terrain tile, so these 100 trees meet empty
    // windows.
    source.addPoly(makePolygon(source, rect(100, 100, 10, 10)));
    source.calculate();
    ASSERT_EQ(source.getTreeCount(), 9 + 100);
    for (int32_t i = 1; i <= source.getTreeCount(); ++i) {
        const TvxPMTreeGeometryData& tree = *source.getTree(i);
        if (source.getTreeSourcePolyId(i) == 1) {
            EXPECT_EQ(tree.tag, 0);
            // At (2, 1.5) the plane lies at 300.275, which leaves 24.725 m; at (1.5, 2) it lies at
            // 300.25, which leaves 24.75 m.
            EXPECT_NEAR(tree.hgt, 325.0 - plane(tree.pos.x, tree.pos.y), 1e-3);
            // Both points are 325 high, so either may be chosen. These coordinates have exact
            // binary forms and can be compared with ==.
            EXPECT_TRUE((tree.pos.x == 2 && tree.pos.y == 1.5) || (tree.pos.x == 1.5 && tree.pos.y == 2));
        } else {
            EXPECT_EQ(tree.tag, 1);
            // With no point found, the height falls back to the type's 20 m times 0.75 to 1.25.
            EXPECT_GE(tree.hgt, 15.0);
            EXPECT_LT(tree.hgt, 25.0);
            EXPECT_GE(tree.pos.x, 100.0);
        }
    }
}

// --- the group ------------------------------------------------------------------------------------

// The group places the forest trees, then decides the flags: a clearing of the drawn source
// (an own property) switches off the single trees after it, its forest keeps them.
TEST(TreesPolyGroup, CalculateDecidesTheFlagsOfLaterSources) {
    TRandomSourceGuard random(seeded(9));
    TvxPMTreesGroup group("g");
    auto made = std::make_unique<TvxPMTreesPolyConstruct>();
    TvxPMTreesPolyConstruct& forest = *made;
    setHeight(forest.table(), "Oak", 20);
    forest.setPolyProperties(relProperty(10, "Oak"));
    forest.addPoly(makePolygon(forest, rect(0, 0, 50, 50)));
    forest.addPoly(makePolygon(forest, rect(100, 0, 50, 50)));
    // The property is given to the second polygon by index, so it can be set only after that
    // polygon is added.
    forest.setPolyProperties(2, relProperty(10, "Oak", TREES_POLY_MODE_CLEARING));
    group.addTrees(std::move(made));
    auto singles = std::make_unique<test::TTestTrees>();
    test::TTestTrees& s = *singles;
    // One single tree stands in the forest, one in the clearing and one outside both. They are
    // added after the forest source, as a clearing acts on the sources that follow it.
    s.addTree(25, 25, "Elm");
    s.addTree(125, 25, "Elm");
    s.addTree(225, 25, "Elm");
    group.addTrees(std::move(singles));
    group.calculate();
    // Only the first polygon is planted: 2500 square metres at 10 per tree.
    EXPECT_EQ(forest.getTreeCount(), 250);
    EXPECT_TRUE(s.treeActive(1));
    EXPECT_FALSE(s.treeActive(2));
    EXPECT_TRUE(s.treeActive(3));
}

TEST(TreesPolyGroup, PolExportReadsBackThePolygonsOfEverySource) {
    test::TTempDir dir;
    TvxPMTreesGroup group("g");
    // Two sources with two polygons each, one of them at large x, to see that the export covers
    // both and keeps the precision of such coordinates.
    for (double x0 : {0.0, 4.5e6}) {
        auto source = std::make_unique<TvxPMTreesPolyConstruct>();
        source->addPoly(makePolygon(*source, rect(x0, 5.8e6, 12.5, 30)));
        source->addPoly(makePolygon(*source, rect(x0 + 100, 5.8e6, 7, 8)));
        group.addTrees(std::move(source));
    }
    const std::string file = dir.file("forest.pol");
    ASSERT_TRUE(group.savePoly(file));
    TDBOutlines read;
    ASSERT_TRUE(read.load2d(file, true, false, false, TDBOutline2d::classInfo(), true));
    ASSERT_EQ(read.maxind(), 4);
    TFloat2d mmin, mmax;
    // Outline 3 is the first polygon of the second source, which shows that the file keeps the
    // order of the sources.
    ASSERT_TRUE(read.getOutline(3)->getMinMax(mmin, mmax));
    // The margin of 1 mm is far below the 0.5 step of single precision at this size, so
    // coordinates rounded to it, such as the odd widths, would not be a substitute for doubles.
    EXPECT_NEAR(mmin.x, 4.5e6, 1e-3);
    EXPECT_NEAR(mmax.y, 5.8e6 + 30, 1e-3);
}

} // namespace
} // namespace vx
