/*
 * Checks the point list, the outline exceptions and the source container, from single bounds up to
 * whole project elements. Small text files in temporary folders and in-memory point sources supply
 * the input, so expected numbers can be worked out by hand. The XML tests load a container, write
 * it and compare the result with what went in. The later tests cover the order of sources, the
 * combined extents and the transformation passed to imports.
 */
#include "project/UvxPMVertices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "GeoTestCatalogue.h"
#include "ProjectTestSources.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutlineLoaders.h"
#include "project/UvxPMTransform.h"
#include "project/UvxPMVertexImport.h"

using namespace vx;

namespace vx {
// Exact equality of points, for the checks.
inline bool operator==(const TFloat2d& Aa, const TFloat2d& Ab) {
    return Aa.x == Ab.x && Aa.y == Ab.y;
}
// The operators stand in namespace vx because the test macros find them through the namespace of
// their arguments.
inline bool operator==(const TFloat3d& Aa, const TFloat3d& Ab) {
    return Aa.x == Ab.x && Aa.y == Ab.y && Aa.z == Ab.z;
}
// Lets a failed check print coordinates instead of raw bytes.
inline std::ostream& operator<<(std::ostream& Aout, const TFloat2d& Ap) {
    return Aout << "(" << Ap.x << ", " << Ap.y << ")";
}
inline std::ostream& operator<<(std::ostream& Aout, const TFloat3d& Ap) {
    return Aout << "(" << Ap.x << ", " << Ap.y << ", " << Ap.z << ")";
}
} // namespace vx

namespace {

// Initialised for its side effect: the reader is registered before the tests run, so they can load
// .cut outlines.
const bool g_cutReader = test::registerCutOutlineReader();

// A parse failure is reported with the text but does not stop the test here. The root is taken out
// of the file object, which ends with this function.
std::unique_ptr<TXMLTag> element(const std::string& Atext) {
    TXMLFile fxml;
    EXPECT_TRUE(fxml.loadFromString(Atext)) << Atext;
    return fxml.ownRoot();
}

// Takes a non-const container because saving clears its changed flag.
std::string written(TvxPMVertices& Avertices) {
    TXMLFile fxml;
    auto root = std::make_unique<TXMLTag>("container");
    Avertices.save(*root);
    fxml.setRoot(std::move(root));
    return fxml.writeToString();
}

// A source over the points given, active or not.
std::unique_ptr<test::TPointSource> source(const std::string& Aname, std::vector<TFloat3d> Apoints,
                                           bool Aactive = true) {
    auto made = std::make_unique<test::TPointSource>();
    made->m_name = Aname;
    for (const TFloat3d& p : Apoints)
        made->m_points.add(p);
    made->setActive(Aactive);
    return made;
}

} // namespace

// Follows the bounds through each way of adding points, then through a shift and a clear.
TEST(VertexPoints, BoundsFollowEveryWayPointsComeIn) {
    TvxPMVertexDB3d points;
    TFloat2d min2{};
    TFloat2d max2{};
    // With no points there is no extent, and the call says so by its result.
    EXPECT_FALSE(points.getMinMax(min2, max2));
    points.add(-5, -6, -7); // the first point sets both bounds, though it lies below zero
    EXPECT_EQ(points.getGmin(), makeFloat3d(-5, -6, -7));
    EXPECT_EQ(points.getGmax(), makeFloat3d(-5, -6, -7));
    points.add(makeFloat2d(3, -8), 2);
    points.add(makeFloat3d(1, 4, -9));
    // Each axis is tracked on its own: x has its minimum from the first point, y from the second
    // and z from the third.
    EXPECT_EQ(points.getGmin(), makeFloat3d(-5, -8, -9));
    EXPECT_EQ(points.getGmax(), makeFloat3d(3, 4, 2));
    ASSERT_TRUE(points.getMinMax(min2, max2));
    EXPECT_EQ(min2, makeFloat2d(-5, -8));
    EXPECT_EQ(max2, makeFloat2d(3, 4));

    // Bulk and positional additions and a shift keep them right as well.
    TvxPMVertexDB3d more;
    more.add(points);
    EXPECT_EQ(more.getGmin(), points.getGmin());
    EXPECT_EQ(more.getGmax(), points.getGmax());
    // The new point raises only the x maximum, from 3 to 100; the zeros lie inside the other
    // bounds.
    more.insert(0, makeFloat3d(100, 0, 0));
    EXPECT_EQ(more.getGmax().x, 100);
    more.pan(1, 1, 1);
    // The shift moves both corners by one: (-5, -8, -9) becomes (-4, -7, -8) and (100, 4, 2)
    // becomes (101, 5, 3).
    EXPECT_EQ(more.getGmin(), makeFloat3d(-4, -7, -8));
    EXPECT_EQ(more.getGmax(), makeFloat3d(101, 5, 3));

    // An emptied list must behave like a new one, with zero bounds and no extent, not keep its old
    // box.
    points.clear();
    EXPECT_EQ(points.getGmin(), TFloat3d{});
    EXPECT_EQ(points.getGmax(), TFloat3d{});
    EXPECT_FALSE(points.getMinMax(min2, max2));
}

// Places points on both sides of the tolerance: 5e-9 outside the box is still saved, 2e-8 is not,
// whether above or below.
TEST(VertexPoints, SavingABoxKeepsPointsWithinItsTolerance) {
    test::TTempDir dir;
    TvxPMVertexDB3d points;
    points.add(0.5, 0.5, 1.25);
    points.add(1.0 + 5e-9, 0.5, 2); // just outside, within the tolerance
    points.add(1.0 + 2e-8, 0.5, 3); // beyond it
    points.add(0.25, -2e-8, 4);     // beyond it below
    const std::string file = dir.file("box.txt");
    ASSERT_TRUE(points.save(makeFloat2d(0, 0), makeFloat2d(1, 1), file));
    // numpy reads what was written: the first two points, tab-separated.
    const std::string read = test::runPython("import numpy, sys\n"
                                             "a = numpy.loadtxt(sys.argv[1], delimiter='\\t', ndmin=2)\n"
                                             "print(a.shape[0], ' '.join(repr(float(v)) for v in a[:, 2]))\n",
                                             {file});
    // Two rows remain, and their third column holds 1.25 and 2.0, so heights are written along
    // with the positions.
    EXPECT_EQ(read, "2 1.25 2.0\n");
    // A folder that does not exist makes the save return false.
    EXPECT_FALSE(points.save(dir.file("missing/folder/all.txt")));
}

// Uses the same square twice, once per coordinate mode, so that only the mode can explain a
// different answer.
TEST(VertexExceptions, OutlinesCutOnlyInTheirOwnCoordinateMode) {
    test::TTempDir dir;
    test::TEngineLogScope logScope;
    const std::string outline = dir.write("square.cut", "0 0\n10 0\n10 10\n0 10\n0 0\n");
    TvxPMVertexExceptions exceptions;
    auto inFile = std::make_unique<TvxPMVertexException>();
    EXPECT_EQ(inFile->load(outline), 0);
    auto inTarget = std::make_unique<TvxPMVertexException>();
    // The first exception keeps its default mode, which the checks below show to be 0.
    inTarget->setKsmode(1);
    EXPECT_EQ(inTarget->load(outline), 0);
    exceptions.addException(std::move(inFile));
    EXPECT_TRUE(exceptions.check(makeFloat2d(5, 5), 0));
    // The point lies inside the square, but the only exception so far belongs to mode 0.
    EXPECT_FALSE(exceptions.check(makeFloat2d(5, 5), 1));
    EXPECT_FALSE(exceptions.check(makeFloat2d(15, 5), 0));
    // Adding the second exception turns the same query in mode 1 from false to true.
    exceptions.addException(std::move(inTarget));
    EXPECT_TRUE(exceptions.check(makeFloat2d(5, 5), 1));

    // A file that cannot be read leaves an empty exception that excludes nothing.
    TvxPMVertexException broken;
    // A mode other than the default is set first, so that the check after the failed load can tell
    // keeping it from resetting it.
    broken.setKsmode(1);
    EXPECT_NE(broken.load(dir.file("missing.cut")), 0);
    EXPECT_FALSE(broken.check(makeFloat2d(5, 5), 1));
    EXPECT_EQ(broken.getFilename(), "");
    EXPECT_EQ(broken.getKsmode(), 1); // reset keeps the mode
    EXPECT_TRUE(broken.getChanged());
    ASSERT_FALSE(logScope.log().lines.empty());
    // The failure must also reach the log as an error that names the file, not just show in the
    // return code.
    EXPECT_EQ(logScope.log().lines.back().first, PROCESSLOG_ERROR);
    EXPECT_NE(logScope.log().lines.back().second.find(dir.file("missing.cut")), std::string::npos);
}

// Reads two sources over the same point file, the first with full settings and the second with as
// few as possible, then checks that a second round of writing changes nothing.
TEST(VertexSources, XmlKeepsCellsExceptionsAndTheActiveFlag) {
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    test::TEngineLogScope logScope;
    const std::string points = dir.write("points.txt", "1 2 3\n4 6 5\n");
    const std::string outline = dir.write("triangle.cut", "0 0\n1 0\n1 1\n0 0\n");
    const std::string xml =
        "<container id=\"{11111111-2222-3333-4444-555555555555}\">"
        "<d type=\"TvxPMVertexImportBase\" id=\"{AAAAAAAA-2222-3333-4444-555555555555}\" name=\"" +
        points +
        "\" active=\"true\"><cell type=\"1\" setx=\"2.5\" sety=\"0.125\"/>"
        "<exceptions><outline type=\"TvxPMVertexException\" name=\"" +
        outline +
        "\" ksmode=\"1\"/><outline type=\"TSomethingElse\" name=\"x\"/></exceptions></d>"
        "<d type=\"TvxPMVertexImportBase\" name=\"" +
        points + "\"><cell type=\"2\" setx=\"9\" sety=\"9\"/></d></container>";
    TvxPMVertices vertices;
    vertices.load(*element(xml));
    // Loading alone must not make the project look edited.
    EXPECT_FALSE(vertices.getChanged());
    ASSERT_EQ(vertices.getVertexCount(), 2);
    TvxPMVertexAbstract& first = *vertices.getVertex(1);
    EXPECT_TRUE(first.getActive());
    EXPECT_EQ(first.getCell(), (TvxPMCellProperty{1, 2.5, 0.125}));
    ASSERT_EQ(first.getExceptions().getExceptionCount(), 1); // the other kind is skipped
    EXPECT_EQ(first.getExceptions().getException(1)->getKsmode(), 1);
    EXPECT_EQ(first.getVertexCount(), 2);
    TvxPMVertexAbstract& second = *vertices.getVertex(2);
    EXPECT_FALSE(second.getActive()); // a missing flag reads as inactive
    EXPECT_EQ(second.getCell().typ, 2);
    EXPECT_EQ(second.getCell().setX, 0); // kept as it was: only kind 1 reads the sizes

    // The comparison is between two written texts, not with the input, because the skipped outline
    // kind is not among the exceptions loaded.
    const std::string once = written(vertices);
    TvxPMVertices again;
    again.load(*element(once));
    EXPECT_EQ(written(again), once);
    EXPECT_EQ(again.getVertex(1)->getId(), first.getId());
}

// A container with one good source among three troublesome entries must keep all its children in
// order, whatever became of their data.
TEST(VertexSources, SourcesThatCannotBeReadStayInTheFileUnchanged) {
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    test::TEngineLogScope logScope;
    const std::string points = dir.write("points.txt", "1 2 3\n");
    // An unreadable file, a kind this build does not know, an older kind name, and a good one.
    const std::string xml =
        "<container id=\"{11111111-2222-3333-4444-555555555555}\">"
        "<d type=\"TvxPMVertexImportBase\" id=\"{AAAAAAAA-2222-3333-4444-555555555555}\" name=\"" +
        dir.file("gone.txt") +
        "\" active=\"true\"><cell type=\"0\"/></d>"
        "<d type=\"TvxPMVertexImportFuture\" id=\"{BBBBBBBB-2222-3333-4444-555555555555}\" name=\"f.las\" "
        "active=\"true\" extra=\"kept\"><cell type=\"0\"/><settings x=\"1\"><deep/></settings></d>"
        "<d type=\"TvxPMVertexImportTXT\" name=\"" +
        points + "\" active=\"true\"><cell type=\"0\"/></d></container>";
    TvxPMVertices vertices;
    vertices.load(*element(xml));
    ASSERT_EQ(vertices.getVertexCount(), 3);
    EXPECT_FALSE(vertices.getVertex(1)->hasData());
    EXPECT_FALSE(vertices.getVertex(2)->hasData());
    EXPECT_TRUE(vertices.getVertex(3)->hasData());
    // The element says TvxPMVertexImportTXT, which currentKind maps to the base import before the
    // source is made.
    EXPECT_STREQ(vertices.getVertex(3)->className(), "TvxPMVertexImportBase"); // the older name is read anew
    // The file has the name in lower case, so this shows that the search ignores case and that a
    // placeholder still answers to its name and id.
    EXPECT_EQ(vertices.search("F.LAS"), 2);
    EXPECT_EQ(
        vertices.search(TGUID{0xBBBBBBBB, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}}),
        2);
    // Counts error lines that carry the unknown type name; exactly one is expected, so the kind is
    // reported once, not repeated.
    int32_t unknown = 0;
    for (const auto& line : logScope.log().lines)
        unknown += line.first == PROCESSLOG_ERROR &&
                   line.second.find("TvxPMVertexImportFuture") != std::string::npos;
    EXPECT_EQ(unknown, 1);

    auto saved = element(written(vertices));
    ASSERT_EQ(saved->getChildCount(), 3);
    EXPECT_EQ(saved->getChildAt(0)->getParam("name"), dir.file("gone.txt"));
    EXPECT_EQ(saved->getChildAt(0)->getParam("type"), "TvxPMVertexImportBase");
    // The unknown kind comes back exactly as it was read.
    auto original = element(xml);
    // Both elements are copied under equal new roots, so the texts compared differ only if the
    // elements do, extra attribute and nested settings included.
    TXMLFile a;
    a.setRoot(std::make_unique<TXMLTag>("x"));
    a.getRoot()->copyChild(*original->getChildAt(1));
    TXMLFile b;
    b.setRoot(std::make_unique<TXMLTag>("x"));
    b.getRoot()->copyChild(*saved->getChildAt(1));
    EXPECT_EQ(b.writeToString(), a.writeToString());
    // Saving writes the current kind, so the older name disappears from the file after one load
    // and save.
    EXPECT_EQ(saved->getChildAt(2)->getParam("type"), "TvxPMVertexImportBase");
}

// Each case drags one of four sources onto another and spells the resulting order with their
// one-letter names.
TEST(VertexSources, MovesFollowTheDragMode) {
    // Dragging forwards, the two modes differ: 1 onto 3 ends at place 3 or at place 2. Dragging
    // backwards they agree: 4 onto 2 ends at place 2 either way.
    struct TCase {
        int32_t from;
        int32_t to;
        int32_t mode;
        std::string order;
    } cases[] = {
        {1, 3, 2, "BCAD"}, {1, 3, 1, "BACD"}, {4, 2, 2, "ADBC"},
        {4, 2, 1, "ADBC"}, {2, 3, 0, "ABCD"}, {3, 3, 2, "ABCD"},
    };
    for (const TCase& c : cases) {
        TvxPMVertices vertices;
        for (const char* name : {"A", "B", "C", "D"})
            vertices.addVertex(source(name, {}));
        // Adding sets the changed flag, and the sources' own flags count too, so both are cleared
        // for the check to see the move alone.
        vertices.setUnChanged();
        for (int32_t i = 1; i <= 4; ++i)
            vertices.getVertex(i)->setUnChanged();
        vertices.moveVertex(*vertices.getVertex(c.from), *vertices.getVertex(c.to), c.mode);
        std::string order;
        for (int32_t i = 1; i <= 4; ++i)
            order += vertices.getVertex(i)->getName();
        EXPECT_EQ(order, c.order) << c.from << " onto " << c.to << " mode " << c.mode;
        // Dropping a source on itself in mode 2 still counts as a change although the order stays
        // the same; mode 0 leaves the flag alone.
        EXPECT_EQ(vertices.getChanged(), order != "ABCD" || (c.mode == 2 && c.from == c.to));
    }
}

// The inactive source is larger than the others in extent and heights, so it would show in the
// results if it were wrongly counted.
TEST(VertexSources, ExtentHeightsAndTheIteratorSkipInactiveSources) {
    TvxPMVertices vertices;
    vertices.addVertex(source("inactive", {makeFloat3d(-100, -100, -50), makeFloat3d(100, 100, 500)}, false));
    // The box starts away from zero so that the checks can tell a real reset from values left
    // alone.
    TFloat2d gmin = makeFloat2d(7, 7);
    TFloat2d gmax = makeFloat2d(8, 8);
    EXPECT_FALSE(vertices.getMinmax(gmin, gmax, true));
    EXPECT_EQ(gmin, TFloat2d{});
    EXPECT_EQ(gmax, TFloat2d{});
    EXPECT_TRUE(vertices.hasData()); // data, even if inactive
    // Starting at 1 shows that the height range is written as 0 even when no source is active.
    double zmin = 1;
    double zmax = 1;
    vertices.getMinmaxZ(zmin, zmax);
    EXPECT_EQ(zmin, 0);
    EXPECT_EQ(zmax, 0);

    vertices.addVertex(source("a", {makeFloat3d(0, 0, 10), makeFloat3d(10, 10, 20)}));
    vertices.addVertex(source("b", {makeFloat3d(20, 5, 5), makeFloat3d(30, 15, 12)}));
    ASSERT_TRUE(vertices.getMinmax(gmin, gmax, true));
    // Source a covers (0, 0) to (10, 10) and b covers (20, 5) to (30, 15), so the union takes its
    // lower corner from a and its upper corner from b.
    EXPECT_EQ(gmin, makeFloat2d(0, 0));
    EXPECT_EQ(gmax, makeFloat2d(30, 15));
    // This box already reaches beyond the sources at minimum x and maximum y, which must stay;
    // minimum y falls from 2 to 0 and maximum x rises from 1 to 30.
    gmin = makeFloat2d(-5, 2);
    gmax = makeFloat2d(1, 40);
    ASSERT_TRUE(vertices.getMinmax(gmin, gmax, false)); // only widens
    EXPECT_EQ(gmin, makeFloat2d(-5, 0));
    EXPECT_EQ(gmax, makeFloat2d(30, 40));
    vertices.getMinmaxZ(zmin, zmax);
    // The minimum comes from b and the maximum from a; the inactive heights of -50 and 500 do not
    // appear.
    EXPECT_EQ(zmin, 5);
    EXPECT_EQ(zmax, 20);

    // The second box fits in the gap between x 10 and 20. The third lies within b's x range but
    // ends at y 1, below b's start at 5, so overlap is needed on both axes.
    struct TCase {
        TFloat2d min;
        TFloat2d max;
        std::string found;
    } cases[] = {
        {makeFloat2d(10, 10), makeFloat2d(20, 20), "ab"}, // touches a's corner and b's edge
        {makeFloat2d(11, 0), makeFloat2d(19, 20), ""},
        {makeFloat2d(25, 0), makeFloat2d(26, 1), ""},
        {makeFloat2d(-1000, -1000), makeFloat2d(1000, 1000), "ab"},
    };
    for (const TCase& c : cases) {
        std::string found;
        TvxPMVerticesIterator it;
        // init already finds the first match, so the loop tests its result before using getVertex
        // and calls next only afterwards.
        for (bool more = it.init(c.min, c.max, vertices); more; more = it.next())
            found += it.getVertex()->getName();
        EXPECT_EQ(found, c.found);
    }
}

// Separates the two steps: setting a transformation stores it, and only the update reads the files
// again with it.
TEST(VertexSources, TheContainerPassesTheTransformationOnAndReadsAgain) {
    test::TGeoCatalogueScope catalogue;
    test::TTempDir dir;
    test::TEngineLogScope logScope;
    TvxPMVertices vertices;
    for (const char* name : {"a.txt", "b.txt"}) {
        auto made = std::make_unique<TvxPMVertexImportBase>();
        ASSERT_EQ(made->load(dir.write(name, "1 2 3\n4 5 6\n")), 0);
        vertices.addVertex(std::move(made));
    }
    // A source of another kind is passed over.
    vertices.addVertex(source("other", {makeFloat3d(0, 0, 1)}));
    TvxPMTransform transform;
    // In height mode 1 the delta is added to each height: with 5, the file's 3 becomes 8 and its 6
    // becomes 11.
    transform.setHeightmode(1);
    transform.setHeightdelta(5.0);
    vertices.setTransform(transform);
    for (int32_t i = 1; i <= 2; ++i) // taken over, but not read yet
        EXPECT_EQ(vertices.getVertex(i)->getVertex(1)->z, 3.0);
    vertices.updateTransform();
    for (int32_t i = 1; i <= 2; ++i) {
        // The cast holds because the loop stops at the two imports; the third source is of another
        // type.
        auto& s = static_cast<TvxPMVertexImportBase&>(*vertices.getVertex(i));
        EXPECT_EQ(s.getTransform().getHeightdelta(), 5.0);
        ASSERT_EQ(s.getVertexCount(), 2);
        EXPECT_EQ(s.getVertex(1)->z, 8.0);
        EXPECT_EQ(s.getVertex(2)->z, 11.0);
    }
    // The source that is not an import keeps its height through both calls.
    EXPECT_EQ(vertices.getVertex(3)->getVertex(1)->z, 1.0);
    // One line per import read again, and none for the third source.
    EXPECT_EQ(logScope.log().getCount(PROCESSLOG_DUMP), 2);
}
