#include "formats/pol/UDBPOL.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UResultCodes.h"
#include "core/UTextOutput.h"
#include "geometry/UDBPolygon.h"

namespace vx {
namespace {

// A point line in the card's columns: name in 1-16, code in 18-21, x, y and z right-aligned
// in 44-55, 57-68 and 70-81.
std::string pointLine(const std::string& Aname, const std::string& Acode, const std::string& Ax,
                      const std::string& Ay, const std::string& Az) {
    std::string line(81, ' ');
    line.replace(0, Aname.size(), Aname);
    line.replace(21 - Acode.size(), Acode.size(), Acode);
    line.replace(55 - Ax.size(), Ax.size(), Ax);
    line.replace(68 - Ay.size(), Ay.size(), Ay);
    line.replace(81 - Az.size(), Az.size(), Az);
    return line;
}

std::string joinLines(const std::vector<std::string>& Alines, const std::string& Aend) {
    std::string text;
    for (const std::string& l : Alines)
        text += l + Aend;
    return text;
}

const TDBPOLPointsData& pointOf(const TDBPOL& Apol, int32_t Apolygon, int32_t Avertex) {
    const int32_t id = Apol.getPolygon(Apolygon)->getItemData(Avertex);
    return *Apol.polPoints().getItemData(Apol.polPoints().searchIndex(id));
}

TEST(POL, SharedUnnamedAndLongNamesWithEitherLineEnd) {
    const std::vector<std::string> lines{
        "# comment",
        "",
        "12,abc",
        pointLine("P1", "7", "100.5", "200.25", "3.5"),
        pointLine("", "0", "1", "2", "3"),
        pointLine("ABCDEFGHIJKLMNOPQRST", "0", "5", "6", "7"),
        "",
        "x,1",
        pointLine("P1", "9", "999", "999", "999"),
        pointLine("", "0", "1", "2", "3"),
        pointLine("ABCDEFGHIJKLMNOPxyz", "0", "8", "8", "8"),
        pointLine("p1", "0", "4", "4", "4"),
        "",
        "5",
        "",
        "6,",
        // Short lines: z from the columns present, nothing when it ends before them.
        pointLine("S", "0", "1", "2", "3456").substr(0, 80),
        pointLine("T", "0", "1", "2", "9").substr(0, 68),
    };
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        test::TTempDir dir;
        // The last polygon is not followed by an empty line.
        const std::string path = dir.write("cards.pol", joinLines(lines, end));
        TDBPOL pol;
        ASSERT_EQ(pol.load(path), 0);
        EXPECT_EQ(pol.filename(), path);
        ASSERT_EQ(pol.maxind(), 3); // the header-only block adds none
        EXPECT_EQ(pol.getPolygon(1)->code(), 12);
        EXPECT_EQ(pol.getPolygon(2)->code(), 0);
        EXPECT_EQ(pol.getPolygon(3)->code(), 6);
        ASSERT_EQ(pol.getPolygon(1)->count(), 3);
        ASSERT_EQ(pol.getPolygon(2)->count(), 4);
        ASSERT_EQ(pol.getPolygon(3)->count(), 2);
        // "P1" is shared and keeps what it was first read with; the unnamed point is not.
        EXPECT_EQ(pol.getPolygon(2)->getItemData(1), pol.getPolygon(1)->getItemData(1));
        EXPECT_EQ(pointOf(pol, 2, 1).vertex.x, 100.5);
        EXPECT_EQ(pointOf(pol, 2, 1).vertex.y, 200.25);
        EXPECT_EQ(pointOf(pol, 2, 1).vertex.z, 3.5);
        EXPECT_EQ(pointOf(pol, 2, 1).code, 7);
        EXPECT_NE(pol.getPolygon(2)->getItemData(2), pol.getPolygon(1)->getItemData(2));
        // Names are matched by their first 16 characters, case-sensitively.
        EXPECT_EQ(pol.getPolygon(2)->getItemData(3), pol.getPolygon(1)->getItemData(3));
        EXPECT_NE(pol.getPolygon(2)->getItemData(4), pol.getPolygon(1)->getItemData(1));
        EXPECT_EQ(pointOf(pol, 2, 4).vertex.x, 4);
        EXPECT_EQ(pointOf(pol, 3, 1).vertex.z, 345); // columns 70-80 only
        EXPECT_EQ(pointOf(pol, 3, 2).vertex.y, 2);
        EXPECT_EQ(pointOf(pol, 3, 2).vertex.z, 0);
        EXPECT_EQ(pol.polPoints().maxind(), 7);
        EXPECT_EQ(pol.polPoints().map().maxind(), 5);
        EXPECT_EQ(pol.polPoints().map().get(TDBPOLPointsMap::stringToDBPOLPointsName("ABCDEFGHIJKLMNOP")),
                  pol.getPolygon(1)->getItemData(3));
        EXPECT_EQ(pol.polPoints().map().get(TDBPOLPointsMap::stringToDBPOLPointsName("P2")), 0);
    }
}

TEST(POL, NamesAreCutByCharactersNotBytes) {
    const TDBPOLPointsName name = TDBPOLPointsMap::stringToDBPOLPointsName("ÄÖÜäöüßÄÖÜäöüßÄÖxyz");
    EXPECT_EQ(TDBPOLPointsMap::DBPOLPointsNameToString(name), "ÄÖÜäöüßÄÖÜäöüßÄÖ");
    EXPECT_EQ(TDBPOLPointsMap::DBPOLPointsNameToString(TDBPOLPointsMap::stringToDBPOLPointsName("")), "");
}

TEST(POL, WrittenPolygonsReadBack) {
    test::TTempDir dir;
    TDBPOL source;
    const double coords[][3] = {{4500000.1234, 5400000.5, 101.25}, {-12.5, 3, 0}, {7, 8, -9.75}};
    for (int k = 0; k < 2; ++k) {
        auto* polygon = new TDBPolygon3d(source.points(), false);
        for (const auto& c : coords)
            polygon->add(c[0] + k, c[1], c[2], 0);
        source.add(polygon);
    }
    const std::string path = dir.file("written.pol");
    ASSERT_TRUE(source.writePOL(path, "Test", makeFloat3d(0, 0, 0)));
    TDBPOL pol;
    ASSERT_EQ(pol.load(path), 0);
    ASSERT_EQ(pol.maxind(), 2);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(pol.getPolygon(k + 1)->count(), 3);
        for (int i = 0; i < 3; ++i) {
            const TFloat3d& v = pointOf(pol, k + 1, i + 1).vertex;
            EXPECT_NEAR(v.x, coords[i][0] + k, 5e-5);
            EXPECT_NEAR(v.y, coords[i][1], 5e-5);
            EXPECT_NEAR(v.z, coords[i][2], 5e-5);
        }
    }
}

TEST(POL, FailuresKeepTheFileNameAndWhatWasRead) {
    test::TTempDir dir;
    TDBPOL missing;
    EXPECT_NE(missing.load(dir.file("none.pol")), 0);
    EXPECT_EQ(missing.filename(), dir.file("none.pol"));

    // Invalid numbers read as 0.
    TDBPOL pol;
    const std::string path = dir.write("bad.pol", "1\n" + pointLine("A", "zz", "1,5", "abc", "") + "\n\n2\n" +
                                                      pointLine("B", "1", "2", "3", "4") + "\n");
    ASSERT_EQ(pol.load(path), 0);
    ASSERT_EQ(pol.maxind(), 2);
    EXPECT_EQ(pointOf(pol, 1, 1).vertex.x, 1.5);
    EXPECT_EQ(pointOf(pol, 1, 1).vertex.y, 0);
    EXPECT_EQ(pointOf(pol, 1, 1).code, 0);
    // A second load adds to the list.
    ASSERT_EQ(pol.load(path), 0);
    EXPECT_EQ(pol.maxind(), 4);
    EXPECT_EQ(pol.polPoints().maxind(), 2);

    // A file that ends in a point line without its line end was cut there, whether within
    // the line or just before its end; what it held up to the cut stays.
    const std::string whole =
        joinLines({"7", pointLine("C", "0", "1", "2", "3"), pointLine("D", "0", "4", "5", "6"),
                   pointLine("E", "0", "7", "8", "9"), "", "8", pointLine("F", "0", "1", "1", "1")},
                  "\r\n");
    for (const size_t cut : {whole.size() - 60, whole.size() - 2, whole.find("\r\nE") + 2 + 40}) {
        SCOPED_TRACE(cut);
        TDBPOL cutPol;
        EXPECT_EQ(cutPol.load(dir.write("cut.pol", whole.substr(0, cut))), RESULT_READ_SHORT);
        EXPECT_GE(cutPol.maxind(), 1);
        EXPECT_EQ(cutPol.getPolygon(1)->code(), 7);
    }
    // Whole, with a line end after its last line but no empty line, it reads as before.
    TDBPOL complete;
    EXPECT_EQ(complete.load(dir.write("whole.pol", whole)), 0);
    EXPECT_EQ(complete.maxind(), 2);
}

} // namespace
} // namespace vx
