/*
 * Builds areas in memory or from XML text, lets them judge sector rectangles, and writes them out
 * and reads them back to see that nothing is lost. The helpers rectangle, loadAreas and saveAreas
 * carry most tests; the text from saveAreas is the yardstick for round trips, since a second save
 * must give the same text as the first. Independent judges are xmllint for the written XML and
 * shapely for the outline geometry. Tests that read outline files open a catalogue scope first,
 * and those that check messages open a log scope before the step that logs. Areas are counted from
 * 1 in the container, while XML children are counted from 0.
 */
#include "project/UvxPMAreas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "GeoTestCatalogue.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "resources/UResourceHooks.h"

namespace vx {
namespace {

TFloat2d pt(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// A new area has propgeo off and then never acts on a sector, so the helper turns it on unless
// told otherwise. Both corners go through the setters, which ignore moves up to 1e-8; a corner at
// (0, 0) therefore just stays at its initial value.
std::unique_ptr<TvxPMAreaRectangle> rectangle(double Ax0, double Ay0, double Ax1, double Ay1, int32_t Ageo,
                                              bool Acomplete = true, bool Apropgeo = true) {
    auto area = std::make_unique<TvxPMAreaRectangle>("r");
    area->setGmin(pt(Ax0, Ay0));
    area->setGmax(pt(Ax1, Ay1));
    area->setGeo(Ageo);
    area->setComplete(Acomplete);
    area->setPropgeo(Apropgeo);
    return area;
}

// Reads an areas element from XML text into a fresh container.
std::unique_ptr<TvxPMAreas> loadAreas(const std::string& Axml) {
    TXMLFile doc;
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions returning
    // void. After a parse error without a root the caller gets an empty container, which is why
    // callers check the count before they take area 1.
    EXPECT_TRUE(doc.loadFromString(Axml)) << Axml;
    auto areas = std::make_unique<TvxPMAreas>();
    if (doc.getRoot())
        areas->load(*doc.getRoot());
    return areas;
}

// Saving also clears the changed flags, so a test that wants to see them must look before calling
// this. With a file name the same tag tree goes to disk in the western encoding as well; a reader
// has to pass the same pair of encodings to get the names back.
std::string saveAreas(TvxPMAreas& Aareas, const std::string& Afile = {}) {
    TXMLFile doc;
    doc.setRoot(std::make_unique<TXMLTag>("areas"));
    Aareas.save(*doc.getRoot());
    if (!Afile.empty())
        EXPECT_EQ(doc.write(Afile, DECODING_UTF8, ENCODING_WESTERN), 0);
    return doc.writeToString();
}

} // namespace

TEST(Areas, GeometryActionsOnOneSector) {
    // The sector (10, 10)-(20, 20) against the rectangle (0, 0)-(20, 20): inside with shared
    // edges; against (15, 15)-(30, 30): touching only.
    const struct {
        // The flag before the call matters as much as the one after: keep and remove can only show
        // an effect on a sector that is still valid, add only on one already removed.
        const char* what;
        double x0, y0, x1, y1;
        int32_t geo;
        bool complete, propgeo, before, after;
    } cases[] = {
        {"no propgeo never acts", 30, 30, 40, 40, AREA_GEO_KEEP, true, false, true, true},
        {"extent only", 30, 30, 40, 40, AREA_GEO_EXTENT, true, true, true, true},
        {"keep: shared edges still inside", 0, 0, 20, 20, AREA_GEO_KEEP, true, true, true, true},
        {"keep: outside", 30, 30, 40, 40, AREA_GEO_KEEP, true, true, true, false},
        {"keep: partly inside is not complete", 15, 15, 30, 30, AREA_GEO_KEEP, true, true, true, false},
        {"keep: partly inside touches", 15, 15, 30, 30, AREA_GEO_KEEP, false, true, true, true},
        {"keep: corner contact touches", 20, 20, 30, 30, AREA_GEO_KEEP, false, true, true, true},
        {"remove: inside", 0, 0, 20, 20, AREA_GEO_REMOVE, true, true, true, false},
        {"remove: outside keeps", 30, 30, 40, 40, AREA_GEO_REMOVE, true, true, true, true},
        {"add: brings back", 0, 0, 20, 20, AREA_GEO_ADD, true, true, false, true},
        {"add: outside stays removed", 30, 30, 40, 40, AREA_GEO_ADD, true, true, false, false},
        {"unknown action", 0, 0, 20, 20, 7, true, true, false, false},
    };
    for (const auto& c : cases) {
        auto area = rectangle(c.x0, c.y0, c.x1, c.y1, c.geo, c.complete, c.propgeo);
        bool valid = c.before;
        // The flag goes in and comes out: the action alters the verdict it is given instead of
        // making a new one. For keep with (15, 15)-(30, 30), the sector starts at 10, outside the
        // area, so the complete test turns true into false, while the touching test finds the
        // overlap from 15 to 20 and leaves it true.
        area->getValidSector(pt(10, 10), pt(20, 20), valid);
        EXPECT_EQ(valid, c.after) << c.what;
    }
}

// Starting from true, remove then add gives true, false, true; add then remove gives true, true,
// false. The result therefore equals excludeFirst, and the list order is part of an area's
// meaning.
TEST(Areas, LaterAreasSeeEarlierResults) {
    for (const bool excludeFirst : {true, false}) {
        TvxPMAreas areas;
        auto exclude = rectangle(0, 0, 100, 100, AREA_GEO_REMOVE);
        auto add = rectangle(0, 0, 100, 100, AREA_GEO_ADD);
        if (excludeFirst) {
            areas.addArea(std::move(exclude));
            areas.addArea(std::move(add));
        } else {
            areas.addArea(std::move(add));
            areas.addArea(std::move(exclude));
        }
        bool valid = true;
        areas.getValidSector(pt(10, 10), pt(20, 20), valid);
        EXPECT_EQ(valid, excludeFirst) << (excludeFirst ? "exclude, then add" : "add, then exclude");
    }
}

// Both areas ask for removal, so a single one of them acting would turn the flag false. The
// rectangle is passed over for its active flag, the foreign area for being invalid although its
// element says active.
TEST(Areas, InactiveAndInvalidAreasDoNotAct) {
    TvxPMAreas areas;
    auto inactive = rectangle(0, 0, 100, 100, AREA_GEO_REMOVE);
    inactive->setActive(false);
    areas.addArea(std::move(inactive));
    TXMLFile doc;
    ASSERT_TRUE(
        doc.loadFromString("<d type=\"TvxPMAreaFromTheFuture\" active=\"true\"><property propgeo=\"true\" "
                           "geo=\"2\"/></d>"));
    areas.addArea(std::make_unique<TvxPMAreaForeign>(*doc.getRoot()));
    bool valid = true;
    areas.getValidSector(pt(10, 10), pt(20, 20), valid);
    EXPECT_TRUE(valid);
}

TEST(Areas, InitialExtentIsTheIntersectionOfExtentAreas) {
    TvxPMAreas areas;
    // Values other than zero, so that the reset to (0, 0) can be told from corners left untouched.
    TFloat2d gmin = pt(5, 5), gmax = pt(6, 6);
    EXPECT_FALSE(areas.getInitialMinmax(gmin, gmax, true));
    EXPECT_EQ(gmin.x, 0.0);
    EXPECT_EQ(gmax.y, 0.0);

    areas.addArea(rectangle(0, 0, 100, 50, AREA_GEO_EXTENT));
    areas.addArea(rectangle(-10, 20, 60, 80, AREA_GEO_EXTENT));
    areas.addArea(rectangle(-1000, -1000, 1000, 1000, AREA_GEO_KEEP));                // no extent action
    areas.addArea(rectangle(-1000, -1000, 1000, 1000, AREA_GEO_EXTENT, true, false)); // no propgeo
    // The lower corner takes the larger values and the upper corner the smaller ones: x runs from
    // max(0, -10) = 0 to min(100, 60) = 60, y from max(0, 20) = 20 to min(50, 80) = 50.
    ASSERT_TRUE(areas.getInitialMinmax(gmin, gmax, true));
    EXPECT_EQ(gmin.x, 0.0);
    EXPECT_EQ(gmin.y, 20.0);
    EXPECT_EQ(gmax.x, 60.0);
    EXPECT_EQ(gmax.y, 50.0);
}

TEST(Areas, DrawnOutlineKeepsPointsRelativeToItsFirst) {
    TvxPMAreaOutline area("drawn");
    // This point becomes the zero point and is itself stored as (0, 0). The second is stored as
    // (99.5, -0.25), and getMinmax adds the zero point again, so the lowest y is 2000.25 - 0.25 =
    // 2000. Halves and quarters are exact in binary, which allows the exact comparisons below.
    area.addPoint(1000.5, 2000.25);
    area.addPoint(1100, 2000);
    area.addPoint(1100, 2100);
    EXPECT_EQ(area.getZero().x, 1000.5);
    EXPECT_EQ(area.getOL()->item2d(1).x, 0.0);
    EXPECT_EQ(area.getOL()->item2d(2).y, -0.25);
    TFloat2d gmin{}, gmax{};
    ASSERT_TRUE(area.getMinmax(gmin, gmax));
    EXPECT_DOUBLE_EQ(gmin.x, 1000.5);
    EXPECT_DOUBLE_EQ(gmin.y, 2000.0);
    EXPECT_DOUBLE_EQ(gmax.x, 1100.0);
    EXPECT_DOUBLE_EQ(gmax.y, 2100.0);
    EXPECT_TRUE(area.getChanged());
}

TEST(Areas, SettersMarkChangedOnlyOnADifference) {
    TvxPMAreaRectangle area("a");
    area.setGmin(pt(1, 1));
    area.setUnChanged();
    // The cases run in order on one area, so each starts from the values the earlier ones left.
    // The move by 1e-9 is not stored, and the next case still starts from x = 1. The NaN case
    // guards the form of the comparison: every ordered comparison with NaN is false, so a plain
    // "difference greater than 1e-8" would miss the change.
    const struct {
        const char* what;
        std::function<void()> change;
        bool changed;
    } cases[] = {
        {"same active", [&] { area.setActive(true); }, false},
        {"other active", [&] { area.setActive(false); }, true},
        {"same name", [&] { area.setName("a"); }, false},
        {"corner within 1e-8", [&] { area.setGmin(pt(1 + 1e-9, 1)); }, false},
        {"corner moved", [&] { area.setGmin(pt(1.001, 1)); }, true},
        {"NaN corner", [&] { area.setGmax(pt(NAN, 0)); }, true},
        {"geo is a plain field", [&] { area.setGeo(3); }, false},
        {"records are stored without comparing", [&] { area.setCell(area.getCell()); }, true},
    };
    for (const auto& c : cases) {
        // Without this the flag raised by an earlier case would still be set and hide a setter
        // that marks nothing.
        area.setUnChanged();
        c.change();
        EXPECT_EQ(area.getChanged(), c.changed) << c.what;
    }
}

TEST(Areas, MoveAndSearch) {
    // Moving A to C in mode 2 gives it C's place, the third, and the others close up: BCAD. Mode 1
    // puts it just before C: BACD. Moving D backwards to B gives ADBC in both modes, and mode 0
    // moves nothing and marks nothing.
    const struct {
        int32_t from, to, mode;
        const char* order;
    } cases[] = {
        {1, 3, 2, "BCAD"}, {1, 3, 1, "BACD"}, {4, 2, 1, "ADBC"}, {4, 2, 2, "ADBC"}, {1, 3, 0, "ABCD"},
    };
    for (const auto& c : cases) {
        TvxPMAreas areas;
        for (const char* name : {"A", "B", "C", "D"})
            areas.addArea(std::make_unique<TvxPMAreaRectangle>(name));
        // Clears what building the list has marked, so that the check below sees the effect of
        // moveArea alone.
        areas.setUnChanged();
        areas.moveArea(areas.getArea(c.from), areas.getArea(c.to), c.mode);
        std::string order;
        for (int32_t i = 1; i <= areas.getAreasCount(); ++i)
            order += areas.getArea(i)->getName();
        EXPECT_EQ(order, c.order) << c.from << " to " << c.to << " mode " << c.mode;
        EXPECT_EQ(areas.getChanged(), c.mode == 1 || c.mode == 2);
        // The lower-case name must find "C", since names are compared in upper case. The string
        // position counts from 0 and the area index from 1, hence the added 1.
        EXPECT_EQ(areas.search(std::string("c")), int32_t(order.find('C')) + 1);
        EXPECT_EQ(areas.search(areas.getArea(2)->getId()), 2);
        // Zero means not found, which cannot be mistaken for an area because indices start at 1.
        EXPECT_EQ(areas.search(std::string("E")), 0);
    }
}

// The older property element has one type code where the newer one has separate flags. Codes 0, 1,
// 4 and -1 set propgeo together with an action, while 2, 3 and 5 each set one other flag and leave
// the action at its default, keep (1).
TEST(Areas, OlderFormsOfTheFile) {
    const struct {
        const char* what;
        const char* property;
        bool propgeo, propcell, proptex, propcomb;
        // For constraints, absence has two meanings: without a combine element the default 30
        // stays, but a combine element lacking the attribute reads as 1. Merging the two would
        // change how existing projects are read.
        int32_t geo, celltype, constraints;
    } cases[] = {
        {"code 0 keeps", "<property type=\"0\"/>", true, false, false, false, 1, 0, 30},
        {"code 1 removes", "<property type=\"1\"/>", true, false, false, false, 2, 0, 30},
        {"code 2 cells", "<property type=\"2\"/>", false, true, false, false, 1, 0, 30},
        {"code 3 textures", "<property type=\"3\"/>", false, false, true, false, 1, 0, 30},
        {"code 4 adds", "<property type=\"4\"/>", true, false, false, false, 3, 0, 30},
        {"code 5 combines", "<property type=\"5\"/>", false, false, false, true, 1, 0, 30},
        {"code -1 sets the extent", "<property type=\"-1\"/>", true, false, false, false, 0, 0, 30},
        {"unknown code sets nothing", "<property type=\"9\"/>", false, false, false, false, 1, 0, 30},
        {"combine without constraints", "<property propcomb=\"true\"><combine texx=\"64\"/></property>",
         false, false, false, true, 1, 0, 1},
        {"missing cell gives type 0", "<property propcell=\"true\" geo=\"2\"/>", false, true, false, false, 2,
         0, 30},
        {"cell given", "<property><cell type=\"1\" setx=\"2.5\" sety=\"3\"/></property>", false, false, false,
         false, 1, 1, 30},
    };
    for (const auto& c : cases) {
        auto areas =
            loadAreas(std::string("<areas><d type=\"TvxPMAreaRectangle\" name=\"old\" active=\"true\">") +
                      c.property + "</d></areas>");
        ASSERT_EQ(areas->getAreasCount(), 1) << c.what;
        const TvxPMAreaAbstract* area = areas->getArea(1);
        EXPECT_EQ(area->getPropgeo(), c.propgeo) << c.what;
        EXPECT_EQ(area->getPropcell(), c.propcell) << c.what;
        EXPECT_EQ(area->getProptex(), c.proptex) << c.what;
        EXPECT_EQ(area->getPropcomb(), c.propcomb) << c.what;
        EXPECT_EQ(area->getGeo(), c.geo) << c.what;
        EXPECT_EQ(area->getCell().typ, c.celltype) << c.what;
        EXPECT_EQ(area->getCombine().constraints, c.constraints) << c.what;
        // A newly made area starts with complete set, so this value comes from reading and not
        // from the default. The writer must therefore always record a set flag.
        EXPECT_FALSE(area->getComplete()) << c.what << ": a missing flag reads false";
        // Reading an older form does not count as an edit, so merely opening such a project leaves
        // it unchanged.
        EXPECT_FALSE(areas->getChanged()) << c.what;
    }
}

TEST(Areas, EveryKindAndSettingSurvivesTheFile) {
    TvxPMAreas areas;
    // The settings differ from the defaults wherever possible, so that a field dropped in writing
    // or reading shows up. The fractions are exact in binary and survive the way through text
    // without rounding.
    auto rect = rectangle(100.125, -200.5, 300.75, 400.0, AREA_GEO_ADD, false);
    rect->setName("Rechteck <&> \"1\"");
    rect->setPropcell(true);
    rect->setCell({1, 2.5, 3.25});
    rect->setProptex(true);
    rect->setTex({1, 300, 200});
    rect->setPropcomb(true);
    TvxPMCombProperty comb{1, 3, 4, 1234.5, 99.25, 2048, 1024, 2, 1, 7, 512};
    rect->setCombine(comb);
    rect->setActive(false);
    areas.addArea(std::move(rect));
    auto drawn = std::make_unique<TvxPMAreaOutline>("Zeichnung");
    for (const auto& p : {pt(5000, 6000), pt(5100, 6000), pt(5100, 6100), pt(5000, 6100)})
        drawn->addPoint(p);
    drawn->setCell({3, 0, 0});
    drawn->setTex({4, 0, 0});
    drawn->setGeo(AREA_GEO_EXTENT);
    drawn->setPropgeo(true);
    areas.addArea(std::move(drawn));
    // An outline without a point has no extent, so it covers the case where no outline element is
    // written and getMinmax returns false.
    areas.addArea(std::make_unique<TvxPMAreaOutline>("leer"));
    auto zeroComb = std::make_unique<TvxPMAreaRectangle>("zero combine");
    zeroComb->setCombine(TvxPMCombProperty{});
    areas.addArea(std::move(zeroComb));

    test::TTempDir dir;
    const std::string file = dir.file("areas.xml");
    const std::string first = saveAreas(areas, file);
    EXPECT_FALSE(areas.getChanged());
    // Starts at -1 so that a command that never reports an exit code fails the check too.
    int exitCode = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(file), &exitCode);
    EXPECT_EQ(exitCode, 0);
    // Queries the file on disk through xmllint, independent of the project's own XML reader. The
    // line end that xmllint adds is cut off, and a missing attribute gives an empty string.
    const auto xpath = [&](const std::string& Aexpression) {
        std::string out = test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                           test::shellQuote(file));
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    EXPECT_EQ(xpath("string(/areas/d[1]/@type)"), "TvxPMAreaRectangle");
    EXPECT_EQ(xpath("string(/areas/d[1]/@name)"), "Rechteck <&> \"1\"");
    // The value set is 1, which is also what a missing attribute reads as, so it is left out of
    // the file.
    EXPECT_EQ(xpath("string(/areas/d[1]/property/combine/@constraints)"), "");
    EXPECT_EQ(xpath("string(/areas/d[1]/property/combine/@texmax)"), "512");
    EXPECT_EQ(xpath("string(/areas/d[2]/@type)"), "TvxPMAreaOutline");
    EXPECT_EQ(xpath("count(/areas/d[2]/outline/d)"), "4");
    EXPECT_EQ(xpath("count(/areas/d[3]/outline)"), "0");
    // Zero has to be written for constraints, since leaving it out would read back as 1; the other
    // zeros can be omitted.
    EXPECT_EQ(xpath("count(/areas/d[4]/property/combine/@*)"), "1") << "zeroed record: only constraints 0";

    TvxPMAreas reread;
    TXMLFile doc;
    ASSERT_TRUE(doc.load(file, DECODING_UTF8, ENCODING_WESTERN));
    reread.load(*doc.getRoot());
    ASSERT_EQ(reread.getAreasCount(), areas.getAreasCount());
    EXPECT_EQ(reread.getId(), areas.getId());
    for (int32_t i = 1; i <= areas.getAreasCount(); ++i) {
        const TvxPMAreaAbstract* a = areas.getArea(i);
        const TvxPMAreaAbstract* b = reread.getArea(i);
        EXPECT_EQ(a->className(), b->className());
        EXPECT_EQ(a->getId(), b->getId());
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_EQ(a->getActive(), b->getActive());
        EXPECT_EQ(a->getComplete(), b->getComplete());
        EXPECT_EQ(a->getPropgeo(), b->getPropgeo());
        EXPECT_EQ(a->getGeo(), b->getGeo());
        EXPECT_EQ(a->getPropcell(), b->getPropcell());
        EXPECT_EQ(a->getCell().typ, b->getCell().typ);
        // The sizes are compared only for type 1, as for cells and textures of other types just
        // the type itself has to come back. The drawn outline with cell type 3 and texture type 4
        // takes this path.
        if (a->getCell().typ == 1)
            EXPECT_EQ(a->getCell(), b->getCell());
        EXPECT_EQ(a->getTex().typ, b->getTex().typ);
        if (a->getTex().typ == 1)
            EXPECT_EQ(a->getTex(), b->getTex());
        EXPECT_EQ(a->getProptex(), b->getProptex());
        EXPECT_EQ(a->getPropcomb(), b->getPropcomb());
        EXPECT_EQ(a->getCombine(), b->getCombine()) << i;
        TFloat2d amin{}, amax{}, bmin{}, bmax{};
        // For the outline without points both calls return false and leave the corners at their
        // initial zeros, so the comparisons below hold for it as well.
        EXPECT_EQ(a->getMinmax(amin, amax), b->getMinmax(bmin, bmax));
        EXPECT_EQ(amin.x, bmin.x);
        EXPECT_EQ(amax.y, bmax.y);
    }
    EXPECT_FALSE(reread.getChanged());
    // Comparing the whole text also covers what the getters above do not ask for, such as
    // attribute order and elements written without need.
    EXPECT_EQ(saveAreas(reread), first);
}

TEST(Areas, UnknownKindStaysAndIsWrittenBack) {
    test::TApplicationLogScope scope;
    const std::string element =
        "<d type=\"TvxPMAreaFromTheFuture\" id=\"{01234567-89AB-CDEF-0123-456789ABCDEF}\" name=\"future\" "
        "active=\"true\" complete=\"true\"><property propgeo=\"true\" geo=\"2\"/><extra "
        "depth=\"1\"><x/></extra></d>";
    // The known rectangle comes second to show that reading goes on after an unknown kind and that
    // the order is kept.
    auto areas = loadAreas("<areas>" + element + "<d type=\"TvxPMAreaRectangle\" name=\"known\"/></areas>");
    ASSERT_EQ(areas->getAreasCount(), 2);
    EXPECT_FALSE(areas->getArea(1)->getValid());
    EXPECT_EQ(areas->getArea(1)->getName(), "future");
    EXPECT_EQ(areas->search(std::string("future")), 1);
    std::vector<std::string> errors;
    for (const auto& [flag, line] : scope.log.lines)
        if (flag == PROCESSLOG_ERROR)
            errors.push_back(line);
    // Exactly one error naming the kind: the user learns that the area is not understood, and the
    // known rectangle adds no message of its own.
    EXPECT_EQ(errors, std::vector<std::string>{resourceText(201064560, {"TvxPMAreaFromTheFuture"})});
    // The cut passes it over: it would otherwise remove the sector.
    bool valid = true;
    areas->getValidSector(pt(0, 0), pt(1, 1), valid);
    EXPECT_TRUE(valid);

    TXMLFile written;
    ASSERT_TRUE(written.loadFromString(saveAreas(*areas)));
    // Children are counted from 0 here, so this is area 1 of the container.
    const TXMLTag* d = written.getRoot()->getChildAt(0);
    EXPECT_EQ(d->getParam("type"), "TvxPMAreaFromTheFuture");
    EXPECT_EQ(d->getParam("id"), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    ASSERT_NE(d->findChild("extra"), nullptr);
    EXPECT_TRUE(d->findChild("extra")->hasChild("x"));
    EXPECT_EQ(written.getRoot()->getChildAt(1)->getParam("type"), "TvxPMAreaRectangle");
}

// Outline areas judged by GEOS: a rectangle passes the complete test when shapely finds it
// within the outlines, and the touching test when it intersects them.
TEST(Areas, OutlineTestsAgreeWithShapely) {
    // A polygon with a concave notch, drawn around (10000, 20000).
    const std::vector<std::pair<double, double>> ring = {
        {10000, 20000}, {10400, 20000}, {10400, 20300}, {10200, 20150}, {10000, 20300}};
    // The last point does not meet the first, so the area has to close a copy of the ring before
    // testing; shapely's Polygon closes its ring by itself. The notch separates real outline tests
    // from tests against the bounding box.
    TvxPMAreaOutline area("notch");
    for (const auto& [x, y] : ring)
        area.addPoint(x, y);
    // The fixed seed repeats the same sequence in every run, so a failing rectangle can be found
    // again.
    std::mt19937 random(34);
    std::uniform_real_distribution<double> at(9900, 10500);
    std::uniform_real_distribution<double> size(1, 150);
    std::ostringstream rects;
    std::vector<std::pair<TFloat2d, TFloat2d>> cases;
    for (int i = 0; i < 300; ++i) {
        // Both coordinates are drawn from 9900 to 10500 and y is then moved up by 10000. The
        // rectangles thus start at most 100 left of or below the ring and up to 100 right of or
        // 200 above it, which gives inside, crossing and separate ones.
        const double x = at(random), y = at(random) + 10000;
        cases.emplace_back(pt(x, y), pt(x + size(random), y + size(random)));
        rects << cases.back().first.x << ' ' << cases.back().first.y << ' ' << cases.back().second.x << ' '
              << cases.back().second.y << '\n';
    }
    test::TTempDir dir;
    const std::string input = dir.write("rects.txt", rects.str());
    std::ostringstream program;
    program.precision(17);
    // The script prints two numbers, 0 or 1, for each input line: within, then intersects. They
    // are read back in the same order as the cases, so both sides must keep one line for each
    // rectangle.
    program << "import sys\nfrom shapely.geometry import Polygon, box\npoly = Polygon([";
    for (const auto& [x, y] : ring)
        program << '(' << x << ',' << y << "),";
    program << "])\nfor line in open(sys.argv[1]):\n    a = [float(v) for v in line.split()]\n"
               "    r = box(*a)\n    print(int(r.within(poly)), int(r.intersects(poly)))\n";
    std::istringstream answers(test::runPython(program.str(), {input}));
    int within = 0, touching = 0;
    for (const auto& [gmin, gmax] : cases) {
        // Reading at the end of the output fails before it stores anything, so -1 remains and a
        // script that stopped early is noticed instead of being taken for "not within".
        int expectWithin = -1, expectIntersects = -1;
        answers >> expectWithin >> expectIntersects;
        ASSERT_NE(expectWithin, -1) << "shapely gave no answer";
        area.setComplete(true);
        EXPECT_EQ(area.getCheck(gmin, gmax), expectWithin == 1) << gmin.x << ' ' << gmin.y;
        // Changing the flag drops the cached outlines, so the touching test does not reuse what
        // the complete test prepared.
        area.setComplete(false);
        EXPECT_EQ(area.getCheck(gmin, gmax), expectIntersects == 1) << gmin.x << ' ' << gmin.y;
        // Every rectangle within the ring also intersects it, so touching includes within and
        // their difference counts those that only cross or touch the boundary.
        within += expectWithin;
        touching += expectIntersects;
    }
    // The sample holds every kind of case.
    EXPECT_GT(within, 10);
    EXPECT_GT(touching - within, 10);
    // Fewer than 290 of the 300 touch, so more than 10 lie fully apart.
    EXPECT_LT(touching, 290);
}

} // namespace vx

namespace vx {
namespace {

// An outline file of one closed ring, a star of Acorners corners around (Acx, Acy).
std::string writeStar(const test::TTempDir& Adir, const std::string& Aname, double Acx, double Acy,
                      double Aradius, int32_t Acorners) {
    std::ostringstream text;
    text.precision(12);
    // One step more than there are corners, with the angle taken modulo Acorners, repeats the
    // first point digit for digit and closes the ring. Acorners must be even: the radius
    // alternates with i itself, so an odd count would end on the 0.8 radius and leave the ring
    // open.
    for (int32_t i = 0; i <= Acorners; ++i) {
        const double a = 2 * M_PI * (i % Acorners) / Acorners;
        const double r = Aradius * (i % 2 == 0 ? 1.0 : 0.8);
        text << Acx + r * std::cos(a) << '\t' << Acy + r * std::sin(a) << '\n';
    }
    return Adir.write(Aname, text.str());
}

} // namespace

// An import area read and written again, each time in a new process as when a project is
// reopened, is written the same: its transformation keeps the systems it names, although the
// area makes its default system before it reads its own. The first input is the fuzzer's
// (an empty first tag, then an unclosed area of the drawing kind).
TEST(AreasImported, ReadAndWrittenAgainInANewProcessItIsWrittenTheSame) {
    // Each trip runs in a forked child and hands back only its text, so transformation systems
    // made during one reading cannot help the next.
    const auto trip = [](const std::string& Axml) {
        return test::runForked([&] {
                   TXMLFile doc;
                   if (!doc.loadFromString(Axml) || !doc.getRoot())
                       return std::string("not read");
                   TvxPMAreas areas;
                   areas.load(*doc.getRoot());
                   return saveAreas(areas);
               })
            .output;
    };
    for (const std::string& input :
         {std::string("<><d type=\"TvxPMAreaOutlineDXF\"/"),
          std::string(
              "<areas><d type=\"TvxPMAreaOutlineImport\" name=\"a.dxf\"><transform>"
              "<sourcesystem id=\"{0A1B2C3D-0000-4000-8000-00000000ABCD}\" plansystem=\"GK3\" lh=\"9\"/>"
              "</transform></d></areas>")}) {
        const std::string first = trip(input);
        // Also catches the "not read" answer; without this check two failed readings would compare
        // equal and pass.
        ASSERT_NE(first.find("sourcesystem"), std::string::npos) << input << "\n" << first;
        EXPECT_EQ(trip(first), first) << input;
    }
}

TEST(AreasImported, ReadsTheFileRelativeToItsFirstPoint) {
    // The catalogue gives the transformer from the default system to the project's.
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    // Corner 0 lies at angle 0 with full radius, so the first point, and with it the zero point,
    // is (3501000, 5800000). Corner 20 lies opposite, also with full radius, which gives the
    // lowest x of 3499000.
    const std::string file = writeStar(dir, "star.txt", 3500000, 5800000, 1000, 40);
    TvxPMAreaOutlineImport area;
    EXPECT_EQ(area.load(file), 0);
    EXPECT_TRUE(area.getValid());
    EXPECT_TRUE(area.getChanged());
    EXPECT_EQ(area.getName(), file);
    EXPECT_NEAR(area.getZero().x, 3501000, 1e-6);
    EXPECT_NEAR(area.getZero().y, 5800000, 1e-6);
    TFloat2d gmin{}, gmax{};
    ASSERT_TRUE(area.getMinmax(gmin, gmax));
    EXPECT_NEAR(gmin.x, 3499000, 1e-6);
    EXPECT_NEAR(gmax.x, 3501000, 1e-6);
    // A new area is complete, so this asks for inside. The square's corners are about 141 from the
    // centre, well within the inner corners at 800.
    EXPECT_TRUE(area.getCheck(pt(3499900, 5799900), pt(3500100, 5800100)));
}

TEST(AreasImported, UnreadableFileStaysInvalidAndIsWrittenBack) {
    test::TGeoCatalogueScope catalogue;
    test::TApplicationLogScope scope;
    test::TTempDir dir;
    const std::string missing = dir.file("gone.dxf");
    auto areas =
        loadAreas("<areas><d type=\"TvxPMAreaOutlineHLG\" name=\"" + missing +
                  "\" active=\"true\" complete=\"false\" xy=\"false\"><property propgeo=\"true\" geo=\"2\"/>"
                  "</d></areas>");
    ASSERT_EQ(areas->getAreasCount(), 1);
    const auto* area = dynamic_cast<const TvxPMAreaOutlineImport*>(areas->getArea(1));
    ASSERT_NE(area, nullptr) << "the older kind name makes an imported area";
    EXPECT_FALSE(area->getValid());
    EXPECT_FALSE(area->getXy());
    // Neither the failed reading nor the translated kind name counts as an edit.
    EXPECT_FALSE(areas->getChanged());
    std::vector<std::string> errors;
    for (const auto& [flag, line] : scope.log.lines)
        if (flag == PROCESSLOG_ERROR)
            errors.push_back(line);
    // The DXF outline reader reports the file it cannot open (11), then the area its own error.
    EXPECT_EQ(errors, (std::vector<std::string>{resourceText("IDS_app_outlines_unreadable", {missing, "11"}),
                                                resourceText(201064558, {missing, getErrorText(13)})}));
    // The element asks to remove whatever it touches and the sector is huge, so the flag stays
    // true only because the area is passed over.
    bool valid = true;
    areas->getValidSector(pt(0, 0), pt(1e9, 1e9), valid);
    EXPECT_TRUE(valid) << "an unread area takes no part in the cut";

    TXMLFile written;
    ASSERT_TRUE(written.loadFromString(saveAreas(*areas)));
    const TXMLTag* d = written.getRoot()->getChildAt(0);
    // The older kind name is replaced by the current one on saving, while name and xy are kept
    // although the file could not be read.
    EXPECT_EQ(d->getParam("type"), "TvxPMAreaOutlineImport");
    EXPECT_EQ(d->getParam("name"), missing);
    EXPECT_EQ(d->getParam("xy"), "false");
    EXPECT_TRUE(d->hasChild("transform"));
}

TEST(AreasImported, TouchingTestsUsePiecesThatCompleteTestsDoNot) {
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    TvxPMAreaOutlineImport area;
    // The star is 24000 wide, far beyond one piece of 5000, while each edge is only about 2400
    // long.
    ASSERT_EQ(area.load(writeStar(dir, "big.txt", 0, 0, 12000, 400)), 0);
    area.setComplete(true);
    // The same pointer: for the complete test the outlines are used as they are, and no pieces are
    // made.
    EXPECT_EQ(area.getSplit(), area.getOLs());
    area.setComplete(false);
    // The list belongs to the area and is dropped when the outlines or the flag change. The
    // pointer must not be used after the reload below, so the count is copied out first.
    const TDBOutlines* pieces = area.getSplit();
    ASSERT_NE(pieces, area.getOLs());
    EXPECT_GT(pieces->maxind(), 16);
    for (int32_t i = 1; i <= pieces->maxind(); ++i) {
        TFloat2d a{}, b{};
        ASSERT_TRUE(pieces->getOutline(i)->getMinMax(a, b));
        EXPECT_LE(b.x - a.x, AREA_SPLIT_SIZE + 1e-6);
        EXPECT_STREQ(pieces->getOutline(i)->className(), "TDBOutline2dmm");
    }
    EXPECT_EQ(area.getSplit(), pieces) << "kept until the outlines or the flag change";
    const int32_t pieceCount = pieces->maxind();
    area.reload();
    EXPECT_EQ(area.getSplit()->maxind(), pieceCount) << "made again after a new reading";
}

TEST(AreasImported, SavedWithTheTransformationAndReadAgain) {
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    TvxPMAreas areas;
    auto area = std::make_unique<TvxPMAreaOutlineImport>();
    ASSERT_EQ(area->load(writeStar(dir, "s.txt", 1000, 2000, 100, 8)), 0);
    // Set before the area is handed over, as the local pointer is empty afterwards. A value given
    // to the transformation directly has to reach the file too.
    area->getTransform().setHeightdelta(12.5);
    areas.addArea(std::move(area));
    const std::string file = dir.file("areas.xml");
    const std::string first = saveAreas(areas, file);
    // An xy of true is the default and is not written; only false is. The text is compared with
    // its line end because the output is not trimmed here.
    EXPECT_EQ(test::runCommand("xmllint --xpath 'count(/areas/d/@xy)' " + test::shellQuote(file)), "0\n");
    TXMLFile doc;
    ASSERT_TRUE(doc.load(file, DECODING_UTF8, ENCODING_WESTERN));
    TvxPMAreas reread;
    // Reading the area also reads its outline file again, so the temporary directory has to live
    // until the end of the test.
    reread.load(*doc.getRoot());
    ASSERT_EQ(reread.getAreasCount(), 1);
    const auto* back = dynamic_cast<const TvxPMAreaOutlineImport*>(reread.getArea(1));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->getValid());
    EXPECT_TRUE(back->getXy());
    EXPECT_EQ(back->getTransform().getHeightdelta(), 12.5);
    // Eight corners and the repeated first point that closes the ring.
    EXPECT_EQ(back->getOLs()->getOutline(1)->count(), 9);
    EXPECT_FALSE(reread.getChanged());
    EXPECT_EQ(saveAreas(reread), first);
}

} // namespace vx

namespace vx {

TEST(Areas, AnUnknownKindReadsBackAsTheSameKind) {
    // A damaged element naming its kind twice: it must not turn into a known kind on the
    // next save.
    auto areas = loadAreas("<areas><d type=\"TvxPMAreaRe#tangle\" n=\"1\" type=\"TvxPMAreaRectangle\" "
                           "minx=\"0\" maxx=\"5\" miny=\"0\" maxy=\"5\"/></areas>");
    ASSERT_EQ(areas->getAreasCount(), 1);
    EXPECT_FALSE(areas->getArea(1)->getValid());
    const std::string first = saveAreas(*areas);
    // Had the save kept only the second type, this reading would make a valid rectangle and the
    // check below would fail.
    auto again = loadAreas(first);
    ASSERT_EQ(again->getAreasCount(), 1);
    EXPECT_FALSE(again->getArea(1)->getValid());
    EXPECT_EQ(saveAreas(*again), first);
}

} // namespace vx

namespace vx {

TEST(AreasImported, ANewTransformationReadsTheFilesAgainOnlyWhenAsked) {
    test::TGeoCatalogueScope catalogue;
    test::TApplicationLogScope scope;
    test::TTempDir dir;
    TvxPMAreas areas;
    auto area = std::make_unique<TvxPMAreaOutlineImport>();
    const std::string file = writeStar(dir, "t.txt", 0, 0, 100, 8);
    ASSERT_EQ(area->load(file), 0);
    // The container takes the area over, so a plain pointer is kept for the checks; it holds as
    // long as the area stays in the container.
    TvxPMAreaOutlineImport* imported = area.get();
    areas.addArea(std::move(area));
    // A rectangle has no transformation, so both calls below have to pass it over.
    areas.addArea(std::make_unique<TvxPMAreaRectangle>("r"));
    TvxPMTransform shifted;
    shifted.setHeightdelta(3.5);
    // With the file gone, any reading makes the area invalid. That is how the test tells whether
    // setTransform reads the file: the area is still valid after it and invalid only after
    // updateTransform.
    std::remove(file.c_str());
    areas.setTransform(shifted);
    EXPECT_EQ(imported->getTransform().getHeightdelta(), 3.5);
    EXPECT_TRUE(imported->getValid()) << "the outlines stay until the files are read again";
    // Drops the lines from the first loading, so that only those of updateTransform are counted.
    scope.log.lines.clear();
    areas.updateTransform();
    EXPECT_FALSE(imported->getValid()) << "the file is gone now";
    // Each match adds 1; a total of 1 shows that the single imported area was read once and the
    // rectangle not at all.
    int32_t dumps = 0;
    for (const auto& [flag, line] : scope.log.lines)
        dumps += flag == PROCESSLOG_DUMP && line == resourceText(201064556, {file});
    EXPECT_EQ(dumps, 1);
}

} // namespace vx
