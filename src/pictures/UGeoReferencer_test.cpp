/*
 * Checks how geo-reference files beside a picture (world files, corner files and TAB files with
 * control points) become a frame of six numbers or a grid of nine points. The tests build a reader
 * directly or through the factory functions of TGeoReferencerInterface and compare what it read
 * with values worked out by hand, written by the engine or computed by PROJ. Later tests pass the
 * readers on to the texture manager and the BIM storage. TQuarterTurn takes the place of a real
 * transformer, and tabFile and tabPoint compose the TAB text. The tests with a project or the
 * texture manager set process-wide state, which they clear at their end.
 */
#include "pictures/UGeoReferencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "BimTestStorage.h"
#include "GeoTestCatalogue.h"
#include "TestSupport.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/georeferenced.h"
#include "engine/binding/properties.h"
#include "engine/binding/values.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"

namespace vx {
namespace {

using test::TTempDir;

// A transformer that turns the plane by a quarter turn and shifts it; geographic input is
// taken as (lat, lon) and mapped to (lon * 1000, lat * 1000).
class TQuarterTurn : public TTransformerInterface {
public:
    // Acartesian changes only the answer of isCartesianTransform, by which the factory picks a
    // grid reader; the mappings stay the same. Afail makes the plane mappings return false
    // although they have filled in the point, so a reader that ignores the result is caught.
    explicit TQuarterTurn(bool Acartesian = false, bool Afail = false)
        : m_cartesian(Acartesian), m_fail(Afail) {}
    bool isGeographicTransform() const override { return false; }
    bool isCartesianTransform() const override { return m_cartesian; }
    bool isKZTransform() const override { return false; }
    bool transformblbl(double, double, double&, double&) const override { return false; }
    // Latitude comes first but ends up in y: (50, 9) gives (9000, 50000).
    bool transformblxy(double Abb, double All, TFloat2d& point) const override {
        point = makeFloat2d(All * 1000, Abb * 1000);
        return !m_fail;
    }
    bool transformxybl(double, double, double&, double&) const override { return false; }
    // The turn swaps the axes, so exchanged coordinates or signs show in the result: (1000, 2000)
    // becomes (-1900, 1200).
    bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const override {
        point = makeFloat2d(-Ayy + 100, Axx + 200);
        return !m_fail;
    }
    std::unique_ptr<TTransformerInterface> getInverseTransformer() const override { return nullptr; }

private:
    bool m_cartesian, m_fail;
};

// Apoints is pasted in as it is and must consist of whole lines with their line ends. Aheader =
// false drops only the raster type line.
std::string tabFile(const std::string& Apoints, bool Aheader = true) {
    return std::string(
               "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"ortho.tif\"\n") +
           (Aheader ? "  Type \"RASTER\"\n" : "") + Apoints +
           "  CoordSys Earth Projection 8, 104\n  Units \"m\"\n";
}

// A control-point line: world point, then pixel.
std::string tabPoint(double Ax, double Ay, double Acol, double Arow, int Alabel) {
    std::ostringstream line;
    // Seventeen significant digits carry a double through text unchanged; the default of six would
    // write 3460000.125 as 3.46e+06.
    line.precision(17);
    line << "  (" << Ax << "," << Ay << ") (" << Acol << "," << Arow << ") Label \"Pt " << Alabel << "\",\n";
    return line.str();
}

TEST(GeoReferencer, WorldFileLinesAndWhatTheyIgnore) {
    TTempDir dir;
    // The numbers follow in the order of the fields compared below. The blank third line is
    // skipped: read as 0, it would make yincy 0 and xpos -0.5.
    TGeoReferencerTFW world(nullptr, false,
                            dir.write("a.tfw", "0.5 metres\n0\n\n0\n-0.5\n1000.25\t\n2000.75\n"));
    ASSERT_TRUE(world.valid());
    const TdgmtexTFWdata& d = world.tfwdata();
    EXPECT_EQ(d.xincx, 0.5);
    EXPECT_EQ(d.xincy, 0.0);
    EXPECT_EQ(d.yincx, 0.0);
    EXPECT_EQ(d.yincy, -0.5);
    EXPECT_EQ(d.xpos, 1000.25);
    EXPECT_EQ(d.ypos, 2000.75);

    // A decimal comma ends the number: "0,5" is 0 and the rest of its line is skipped.
    TGeoReferencerTFW comma(nullptr, false, dir.write("c.jgw", "0.5\n0,5\n0\n-0.5\n10\n20\n"));
    ASSERT_TRUE(comma.valid());
    EXPECT_EQ(comma.tfwdata().xincy, 0.0);
    EXPECT_EQ(comma.tfwdata().yincy, -0.5);

    // Windows line ends and upper-case extension.
    TGeoReferencerTFW crlf(nullptr, false, dir.write("d.TFW", "2\r\n0\r\n0\r\n-2\r\n7\r\n9\r\n"));
    ASSERT_TRUE(crlf.valid());
    EXPECT_EQ(crlf.tfwdata().ypos, 9.0);
}

// The world file the engine writes for a geo-referenced image reads back, through the reader
// of the pictures, as the very numbers the image holds; the engine keeps no reference after.
TEST(GeoReferencer, ReadsBackTheWorldFileOfAGeoReferencedImage) {
    TTempDir dir;
    // Taken before the image exists and compared after the inner block has let go of the image,
    // its properties and their definitions, so a reference left over raises the count.
    const int64_t live = mvx_LiveReferences();
    {
        auto image = adoptRef<TGeoRefImage>(mvx_Object_Create(MVX_CLASS_TGeoRefImage));
        auto properties = image->AsType_CompProperties();
        std::unique_ptr<TArray_PropertyDefinitionBase> all;
        properties->GetAllPropertyDefinitions(all);
        ASSERT_TRUE(all);
        // ColumnStep becomes xincx and xincy, RowStep yincx and yincy, FirstPixel xpos and ypos.
        // The long fractions come back exactly only if the writer puts out enough digits.
        const std::pair<const char*, TFloat2d> values[] = {
            {"FirstPixel", makeFloat2d(4500000.123456789, 5600000.987654321)},
            {"ColumnStep", makeFloat2d(0.1, 1e-5)},
            {"RowStep", makeFloat2d(3e-7, -0.1)},
        };
        // Properties are looked up by name; a name that matches no definition sets nothing and
        // shows up only in the comparisons at the end.
        for (const auto& [name, value] : values)
            for (int32_t i = 0; i < all->Size(); ++i)
                if (auto definition = all->GetAt(i); definition->GetLocalizedName() == name)
                    properties->SetValue_PointD2(definition.get(), value);
        TLocation location(dir.file("ortho.tfw"));
        image->WriteGeoReferenceToFile(&location);
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
    TGeoReferencerTFW world(nullptr, false, dir.file("ortho.tfw"));
    ASSERT_TRUE(world.valid());
    const TdgmtexTFWdata& d = world.tfwdata();
    EXPECT_EQ(d.xincx, 0.1);
    EXPECT_EQ(d.xincy, 1e-5);
    EXPECT_EQ(d.yincx, 3e-7);
    EXPECT_EQ(d.yincy, -0.1);
    EXPECT_EQ(d.xpos, 4500000.123456789);
    EXPECT_EQ(d.ypos, 5600000.987654321);
}

TEST(GeoReferencer, DamagedGeoReferenceFilesPlaceNothing) {
    TTempDir dir;
    // Eight points, in spite of the name: the bottom right corner at pixel (100, 100) is left out,
    // so a case can add it, go without it or put another point in its place.
    const std::string nine = tabPoint(0, 100, 0, 0, 1) + tabPoint(50, 100, 50, 0, 2) +
                             tabPoint(100, 100, 100, 0, 3) + tabPoint(0, 50, 0, 50, 4) +
                             tabPoint(50, 50, 50, 50, 5) + tabPoint(100, 50, 100, 50, 6) +
                             tabPoint(0, 0, 0, 100, 7) + tabPoint(50, 0, 50, 100, 8);
    struct Case {
        const char* what;
        const char* name;
        std::string content;
        // -2 is a file that is not written at all; a positive value is the mode for
        // getTABGeoReferencer, where 1 asks for nine points and 3 for the first four.
        int mode; // -1: world or corner file
    };
    // The parallel axes (1, 1) and (2, 2) have the determinant 1 * 2 - 1 * 2 = 0 and so span no
    // area. In the first corner file both top corners sit at pixel (0, 0), which leaves no width
    // to divide by. The grid place given twice makes nine points in number, but the middle is
    // there two times and the bottom right corner is absent.
    const Case cases[] = {
        {"five lines", "a.tfw", "1\n0\n0\n-1\n5\n", -1},
        {"empty", "b.tfw", "", -1},
        {"decimal commas leave no x step", "c.tfw", "0,5\n0\n0\n-0,5\n1\n2\n", -1},
        {"NaN reads 0: no x step", "d.tfw", "NaN\n0\n0\n-1\n1\n2\n", -1},
        {"infinite step reads 0", "e.tfw", "1\n0\n0\n1e999\n1\n2\n", -1},
        {"parallel axes", "f.tfw", "1\n1\n2\n2\n0\n0\n", -1},
        {"text only", "g.tfw", "north\nsouth\neast\nwest\nup\ndown\n", -1},
        {"a TAB file is no world file", "h.tab", "1\n0\n0\n-1\n5\n6\n", -1},
        {"corner file, same top corners", "i.eck", "0 0 10 20\n0 0 30 20\n5 5 30 0\n0 5 10 0\n", -1},
        {"corner file, three lines", "j.eck", "0 0 10 20\n5 0 30 20\n5 5 30 0\n", -1},
        {"TAB without raster header", "k.tab", tabFile(nine + tabPoint(100, 0, 100, 100, 9), false), 1},
        {"TAB with eight points", "l.tab", tabFile(nine), 1},
        {"TAB with four points read as nine", "m.tab",
         tabFile(tabPoint(0, 100, 0, 0, 1) + tabPoint(100, 100, 100, 0, 2) + tabPoint(0, 0, 0, 100, 3) +
                 tabPoint(100, 0, 100, 100, 4)),
         1},
        {"TAB with a grid place twice", "n.tab", tabFile(nine + tabPoint(50, 50, 50, 50, 9)), 1},
        {"TAB with all pixels at 0", "o.tab",
         tabFile(tabPoint(0, 100, 0, 0, 1) + tabPoint(100, 100, 0, 0, 2) + tabPoint(0, 0, 0, 0, 3) +
                 tabPoint(100, 0, 0, 0, 4)),
         3},
        {"TAB with all world points alike", "p.tab",
         tabFile(tabPoint(5, 5, 0, 0, 1) + tabPoint(5, 5, 100, 0, 2) + tabPoint(5, 5, 0, 100, 3) +
                 tabPoint(5, 5, 100, 100, 4)),
         3},
        {"missing file", "q.tfw", "", -2},
    };
    for (const Case& c : cases) {
        const std::string path = c.mode == -2 ? dir.file(c.name) : dir.write(c.name, c.content);
        // Mode -2 takes this branch as well, so a file that does not exist is refused in the same
        // way as a damaged world file.
        if (c.mode < 0) {
            TGeoReferencerTFW reader(nullptr, false, path);
            EXPECT_FALSE(reader.valid()) << c.what;
            EXPECT_FALSE(reader.reference(0)) << c.what;
        } else {
            // A damaged file still yields a reader; valid() is what tells that it has nothing
            // usable.
            auto reader =
                TGeoReferencerInterface::getTABGeoReferencer(nullptr, false, path, {100, 100}, c.mode);
            ASSERT_NE(reader, nullptr);
            // A cast to a reference throws std::bad_cast when the factory has made another type,
            // so a wrong reader fails the test too.
            EXPECT_FALSE(dynamic_cast<TGeoReferencerTABAbstract&>(*reader).valid()) << c.what;
        }
    }
    // Mode 4 gives no reader at all, unlike a damaged file, so callers of the factory have to
    // reckon with null.
    EXPECT_EQ(TGeoReferencerInterface::getTABGeoReferencer(nullptr, false, dir.file("k.tab"), {1, 1}, 4),
              nullptr);
}

TEST(GeoReferencer, CornerFileAndTransformedFrame) {
    TTempDir dir;
    // Top-left, top-right, bottom-right (not used), bottom-left.
    const std::string eck =
        dir.write("a.eck", "0 0 1000 2000\n100\t0 1100 2000 rest\n100 50 0 0\n0 50 1000 1950\n");
    // The x step works out along the top edge as (1100 - 1000) / (100 - 0) = 1, the y step down
    // the left edge as (1950 - 2000) / (50 - 0) = -1. The bottom right line holds world (0, 0),
    // which would spoil these numbers if it were used.
    TGeoReferencerTFW corners(nullptr, false, eck);
    ASSERT_TRUE(corners.valid());
    EXPECT_EQ(corners.tfwdata().xincx, 1.0);
    EXPECT_EQ(corners.tfwdata().yincy, -1.0);
    EXPECT_EQ(corners.tfwdata().xpos, 1000.0);

    TGeoReferencerTFW turned(new TQuarterTurn, true, eck);
    TdgmtexTFWdata d;
    ASSERT_TRUE(turned.getReference(d));
    // (x, y) -> (-y + 100, x + 200): the x step (1, 0) becomes (0, 1), the y step (0, -1) becomes (1, 0).
    EXPECT_EQ(d.xincx, 0.0);
    EXPECT_EQ(d.xincy, 1.0);
    EXPECT_EQ(d.yincx, 1.0);
    EXPECT_EQ(d.yincy, 0.0);
    // The position takes the full mapping, (-2000 + 100, 1000 + 200) = (-1900, 1200), while the
    // steps are differences and keep the turn without the shift.
    EXPECT_EQ(d.xpos, -1900.0);
    EXPECT_EQ(d.ypos, 1200.0);
    EXPECT_EQ(turned.tfwdata().xpos, 1000.0) << "the file's values stay";

    // The same file has just been read successfully, so only the transformer's false can make
    // getReference fail.
    TGeoReferencerTFW failing(new TQuarterTurn(false, true), true, eck);
    EXPECT_FALSE(failing.getReference(d));
}

TEST(GeoReferencer, TabGridsFromFourAndNinePoints) {
    TTempDir dir;
    // Four corners in a shuffled order; after the comma that parts x and y, a decimal comma
    // is read as well.
    const std::string four = dir.write(
        "four.tab", tabFile("  (1000.5, 2000,0) (0, 0) Label \"a\"\n" + tabPoint(1400, 1700, 400, 300, 2) +
                            tabPoint(1400, 2000, 400, 0, 3) + tabPoint(1000.5, 1700, 0, 300, 4)));
    // Mode 2 gives the reader for four corner points; their pixels span the picture size of 400 x
    // 300.
    auto reader = TGeoReferencerInterface::getTABGeoReferencer(nullptr, false, four, {400, 300}, 2);
    auto& grid = dynamic_cast<TGeoReferencerTAB4&>(*reader);
    ASSERT_TRUE(grid.valid());
    const auto& points = grid.tabdata();
    ASSERT_EQ(points.size(), 9u);
    // findVertex takes the row first, then the column, each from -1 (top, left) to 1. The middle
    // is not in the file but filled in as the mean of the corners: x is 4801 / 4 = 1200.25, and
    // the pixel is half the picture size, (200, 150).
    const auto& middle = points[TGeoReferencerTABAbstract::findVertex(points, 0, 0)];
    EXPECT_DOUBLE_EQ(middle.destination.x, (1000.5 + 1400 + 1400 + 1000.5) / 4);
    EXPECT_DOUBLE_EQ(middle.destination.y, 1850.0);
    EXPECT_DOUBLE_EQ(middle.source.x, 200.0);
    EXPECT_DOUBLE_EQ(middle.source.y, 150.0);
    const auto& topRight = points[TGeoReferencerTABAbstract::findVertex(points, -1, 1)];
    EXPECT_EQ(topRight.destination.x, 1400.0);
    EXPECT_EQ(topRight.destination.y, 2000.0);

    // Tab mode 3 over a file of nine points takes the first four.
    std::string nine;
    // k counts row by row, with column k % 3 and row k / 3. The first four points are thus the
    // pixels (0, 0), (50, 0), (100, 0) and (0, 50): the whole top row and one point of the next.
    for (int k = 0; k < 9; ++k)
        nine += tabPoint(10 * (k % 3), -10 * (k / 3), 50 * (k % 3), 50 * (k / 3), k);
    const std::string ninePath = dir.write("nine.tab", tabFile(nine));
    auto asNine = TGeoReferencerInterface::getTABGeoReferencer(nullptr, false, ninePath, {100, 100}, 1);
    EXPECT_TRUE(dynamic_cast<TGeoReferencerTAB9&>(*asNine).valid());
    auto asFour = TGeoReferencerInterface::getTABGeoReferencer(nullptr, false, ninePath, {100, 100}, 3);
    EXPECT_FALSE(dynamic_cast<TGeoReferencerTAB4&>(*asFour).valid()) << "the first four are no corners";
}

// A TAB file of a picture surveyed in Gauss-Krueger zone 3 of a project in UTM zone 32: the
// nine points reach the texture manager through the import transformation the program
// builds (DHDN to WGS84 by the Helmert set, WGS84 to ETRS89 by a set of zeros) where PROJ's
// pipeline of the same steps puts them.
TEST(GeoReferencer, TabPointsInGaussKruegerReachUTMWherePROJPutsThem) {
    // Declared first and therefore destroyed last, after the project, the transform and the
    // transformer.
    test::TGeoCatalogueScope catalogue;
    TTempDir dir;
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    auto preset = [&](const char* Aname) {
        THelmert set;
        set.loadPreset(Aname);
        return server.getHelmert(set, false);
    };
    TvxPMProject project;
    vxPMProject = &project;
    // The project supplies the target side, system and Helmert set, and the transform the source
    // side; both are filled in before getTransformer is asked to join them.
    project.setTargetSystem(server.getSystem("ETRS89 UTM32", 9, 0));
    project.setTargetHelmert(preset("ETRS89-WGS84"));
    TvxPMTransform transform;
    transform.setSourceSystem(server.getSystem("DHDN GK3", 9, 0));
    transform.setMode(TRANSFORM_MODE_HELMERT);
    transform.setSourceHelmert(preset("DHDN-WGS84 West"));
    std::unique_ptr<TTransformerInterface> transformer;
    ASSERT_TRUE(transform.getTransformer(transformer));

    // Nine points 15 km apart around Frankfurt, with fractions of metres, on a picture of
    // 300 x 300 pixels; listed bottom row first, as TAB files need not keep an order.
    std::vector<TFloat2d> surveyed;
    std::string points;
    for (int row = 1; row >= -1; --row)
        for (int col = -1; col <= 1; ++col) {
            // World y falls as row grows. The first point, row 1 and col -1, is world
            // (3460000.125, 5535000.375) at pixel (0, 300).
            surveyed.push_back(makeFloat2d(3475000.125 + 15000 * col, 5550000.375 - 15000 * row));
            points += tabPoint(surveyed.back().x, surveyed.back().y, 150 * (col + 1), 150 * (row + 1),
                               int(surveyed.size()));
        }
    const std::string tab = dir.write("gk.tab", tabFile(points));
    // release() gives the transformer away to the reader, so the unique_ptr no longer deletes it.
    auto reader =
        TGeoReferencerInterface::getTABGeoReferencer(transformer.release(), true, tab, {300, 300}, 1);
    // Entries 0 to 8 take the positions in the image, scaled to 0 to 1, and entries 9 to 17 the
    // transformed world points in the same order.
    TdgmtexPoint grid[18];
    ASSERT_TRUE(dynamic_cast<TGeoReferencerTAB9&>(*reader).getReference(grid));

    // PROJ gets the points in the order of the survey, so theirs[i] belongs to surveyed[i]; the
    // count is checked before the loop indexes nine of them.
    const std::vector<TFloat2d> theirs = test::runCct(test::gk3ToUtm32Pipeline(), surveyed, false);
    ASSERT_EQ(theirs.size(), 9u);
    double deviation = 0;
    for (size_t i = 0; i < 9; ++i) {
        // The grid runs from the top row down; the points from the bottom row up.
        const size_t k = 3 * (2 - i / 3) + i % 3;
        EXPECT_DOUBLE_EQ(grid[k].x, 0.5 * double(i % 3)) << i;
        // y is measured from the top edge, so the bottom row, i / 3 = 0, lies at 1. The integer
        // division is intended: it yields the row.
        EXPECT_DOUBLE_EQ(grid[k].y, 1.0 - 0.5 * double(i / 3)) << i;
        const double d = std::hypot(grid[9 + k].x - theirs[i].x, grid[9 + k].y - theirs[i].y);
        // The limit is one millimetre between the two results.
        EXPECT_LT(d, 0.001) << "point " << i;
        deviation = std::max(deviation, d);
    }
    std::printf("TAB points GK3 -> UTM32: largest deviation from cct %.3g m\n", deviation);
    // project is a local of this test, so the global must not go on pointing to it.
    vxPMProject = nullptr;
}

TEST(GeoReferencer, ClassifiesByImagePosition) {
    TGeoReferencerTABInputVertexArray points;
    // Neither sequence rises or falls steadily, so the places can come only from the pixel values
    // and not from the order in the array.
    for (double y : {100.0, 0.0, 50.0})
        for (double x : {50.0, 100.0, 0.0})
            points.push_back({0, 0, {x, y}, {x, y}});
    TGeoReferencerTABAbstract::classifyVertices(points);
    for (const auto& p : points) {
        EXPECT_EQ(p.col, p.source.x == 0 ? -1 : p.source.x == 100 ? 1 : 0);
        EXPECT_EQ(p.row, p.source.y == 0 ? -1 : p.source.y == 100 ? 1 : 0);
    }
    // Five vertices make no 3 x 3 grid; row and column must still add up to 0 for each of them.
    TGeoReferencerTABInputVertexArray five(5);
    TGeoReferencerTABAbstract::classifyVertices(five);
    for (const auto& p : five)
        EXPECT_EQ(p.row + p.col, 0);
    // A place that no vertex holds gives index 0, the same as a hit on the first vertex, so a
    // caller must know that the place exists.
    EXPECT_EQ(TGeoReferencerTABAbstract::findVertex(points, 5, 5), 0);
}

TEST(GeoReferencer, WorldFileAsGridForAChangingTransformer) {
    TTempDir dir;
    // The position is the centre of the first pixel, so the outer corner is half a step away: (0.5
    // - 0.5, -0.5 + 0.5) = (0, 0). With 1000 x 500 pixels the opposite corner is (1000, -500).
    const std::string tfw = dir.write("a.tfw", "1\n0\n0\n-1\n0.5\n-0.5\n");
    auto reader =
        TGeoReferencerInterface::getGeoReferencer(new TQuarterTurn(true), false, tfw, {1000, 500}, 1);
    // A transformer that answers true to isCartesianTransform gets the grid reader; further down,
    // one that answers false gets the plain world file reader for the same file.
    auto* grid = dynamic_cast<TGeoReferencerTABTFW*>(reader.get());
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->valid());
    const auto& points = grid->tabdata();
    const auto& tl = points[TGeoReferencerTABAbstract::findVertex(points, -1, -1)];
    const auto& br = points[TGeoReferencerTABAbstract::findVertex(points, 1, 1)];
    // These are still the file's own coordinates: TQuarterTurn would have moved (0, 0) to (100,
    // 200).
    EXPECT_EQ(tl.destination.x, 0.0);
    EXPECT_EQ(tl.destination.y, 0.0);
    EXPECT_EQ(br.destination.x, 1000.0);
    EXPECT_EQ(br.destination.y, -500.0);
    // Here the source is a fraction of the image from 0 to 1, whereas the grid made from a
    // four-point TAB file keeps pixels.
    EXPECT_EQ(br.source.x, 1.0);
    EXPECT_EQ(br.source.y, 1.0);

    auto plain =
        TGeoReferencerInterface::getGeoReferencer(new TQuarterTurn(false), false, tfw, {1000, 500}, 1);
    EXPECT_NE(dynamic_cast<TGeoReferencerTFW*>(plain.get()), nullptr);
    // Without a width the right-hand corners have no place, so the grid reader is made but is not
    // valid.
    auto noSize = TGeoReferencerInterface::getGeoReferencer(new TQuarterTurn(true), false, tfw, {0, 500}, 1);
    EXPECT_FALSE(dynamic_cast<TGeoReferencerTABTFW&>(*noSize).valid());
}

TEST(GeoReferencer, FindsTheFileBesideThePicture) {
    TTempDir dir;
    std::string found;
    // Files added in the steps below stay in the directory, which shows the precedence: .jgw goes
    // before .tab, and .tfw before both. Their content is only "x", as the search does not need a
    // readable file.
    EXPECT_FALSE(TGeoReferencerInterface::getGeoReferenceFile(dir.file("ortho.tif"), found));
    dir.write("ortho.tab", "x");
    ASSERT_TRUE(TGeoReferencerInterface::getGeoReferenceFile(dir.file("ortho.tif"), found));
    EXPECT_EQ(found, dir.file("ortho.tab"));
    dir.write("ortho.JGW", "x");
    ASSERT_TRUE(TGeoReferencerInterface::getGeoReferenceFile(dir.file("ortho.tif"), found));
    // The name is returned with the upper-case extension it has on disk.
    EXPECT_EQ(found, dir.file("ortho.JGW"));
    dir.write("ortho.tfw", "x");
    ASSERT_TRUE(TGeoReferencerInterface::getGeoReferenceFile(dir.file("ortho.tif"), found));
    EXPECT_EQ(found, dir.file("ortho.tfw"));
}

TEST(GeoReferencer, HandsTheManagerFramesAndGrids) {
    TTempDir dir;
    const std::string image = dir.file("p.tif");
    // The expected bounds below rest on this size of 100 x 50 pixels.
    test::runCommand("/usr/bin/convert -size 100x50 xc:gray TIFF:" + image);
    TDGMTexManager::Init();
    TLocation location(image);
    const int32_t id = TDGMTexManager::AddImage(&location);
    ASSERT_GE(id, 0);
    double bounds[4];

    TGeoReferencerTFW world(nullptr, false, dir.write("p.tfw", "2\n0\n0\n-2\n1001\n1999\n"));
    ASSERT_TRUE(world.reference(id));
    // The address of the four doubles is passed as an integer, and 0 means success. They receive x
    // and y of the first corner, then x and y of the opposite one.
    ASSERT_EQ(TDGMTexManager::GetImageBounds(id, reinterpret_cast<int64_t>(bounds)), 0);
    // The file names a pixel centre, so the corner is half a step back: 1001 - 1 = 1000 and 1999 +
    // 1 = 2000. From there 100 steps of 2 lead to 1200 and 50 steps of -2 to 1900.
    EXPECT_EQ(bounds[0], 1000.0);
    EXPECT_EQ(bounds[1], 2000.0);
    EXPECT_EQ(bounds[2], 1200.0);
    EXPECT_EQ(bounds[3], 1900.0);

    // Geographic corners (lon, lat) through the transformer.
    const std::string tab =
        dir.write("p.tab", tabFile(tabPoint(9, 50, 0, 0, 1) + tabPoint(9.1, 50, 100, 0, 2) +
                                   tabPoint(9, 49.9, 0, 50, 3) + tabPoint(9.1, 49.9, 100, 50, 4)));
    auto grid = TGeoReferencerInterface::getTABGeoReferencer(new TQuarterTurn, true, tab, {100, 50}, 2);
    // The image already has the frame of the world file, so the bounds read next also show that
    // the grid takes its place.
    ASSERT_TRUE(grid->reference(id));
    ASSERT_EQ(TDGMTexManager::GetImageBounds(id, reinterpret_cast<int64_t>(bounds)), 0);
    // The corner (9, 50) goes in as latitude 50 and longitude 9; taken as plane coordinates it
    // would become (50, 209). The tolerance allows for rounding in products such as 9.1 * 1000.
    EXPECT_NEAR(bounds[0], 9000.0, 1e-9);
    EXPECT_NEAR(bounds[1], 50000.0, 1e-9);
    EXPECT_NEAR(bounds[2], 9100.0, 1e-9);
    EXPECT_NEAR(bounds[3], 49900.0, 1e-9);
    auto failing =
        TGeoReferencerInterface::getTABGeoReferencer(new TQuarterTurn(false, true), true, tab, {100, 50}, 2);
    EXPECT_FALSE(failing->reference(id));
    TDGMTexManager::Done();
}

TEST(GeoReferencer, DescribesItselfInTheBIMStorage) {
    test::TBimTestStorage bim;
    const std::string tfw = bim.dir().write("a.tfw", "0.25\n0\n0\n-0.25\n500000\n5600000\n");
    {
        TGeoReferencerTFW world(nullptr, false, tfw);
        auto object = world.writeToBIM(bim.storage());
        ASSERT_NE(object, nullptr);
        // The stored position is the file's number as it stands, without a shift from pixel centre
        // to corner.
        EXPECT_EQ(object->GetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_X), 500000.0);
        EXPECT_EQ(object->GetFloat64(TBIM_ATTRIBUTE_GEOREFERENCETFW_IYY), -0.25);
        EXPECT_TRUE(object->HasFamily(TBIM_FAMILY_SOURCE));
        TGeoReferencerTFW broken(nullptr, false, bim.dir().write("b.tfw", "1\n"));
        // One line instead of six leaves the reader invalid, and an invalid reader answers null
        // instead of an object.
        EXPECT_EQ(broken.writeToBIM(bim.storage()), nullptr);

        std::string nine;
        for (int k = 0; k < 9; ++k)
            nine += tabPoint(10 * (k % 3), -10 * (k / 3), 50 * (k % 3), 50 * (k / 3), k);
        auto grid = TGeoReferencerInterface::getTABGeoReferencer(
            nullptr, false, bim.dir().write("g.tab", tabFile(nine)), {100, 100}, 0);
        auto tabObject = grid->writeToBIM(bim.storage());
        ASSERT_NE(tabObject, nullptr);
        // No transformer is passed, so the flag cannot come from one; the points run from 0 to 20
        // in x and from -20 to 0 in y, which fits degrees.
        EXPECT_TRUE(tabObject->GetBool(TBIM_ATTRIBUTE_GEOREFERENCETAB_GEOGRAPHISCH));
    }
    // Nine point objects refer back to the grid object.
    EXPECT_EQ(bim.query("SELECT COUNT(*) FROM object_table;"), "1\n");
}

} // namespace
} // namespace vx
