/*
 * Builds fixed-column survey records as text, feeds them to TDBREB from memory or from temporary
 * files, and compares the resulting points and triangle corners with the expected ones. The
 * helpers build on each other: one places texts in columns, two fix the columns of a point or a
 * triangle, and another joins records into a file. Damaged input is checked for its result code
 * and also for what stays loaded. Triangles are checked through the coordinates of their corners,
 * because positions in the point table shift when it is sorted.
 */
#include "formats/reb/UDBREB.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/UDataStream.h"

namespace vx {
namespace {

// A record of Alength characters with Atype in columns 1-2 and each text right-aligned in
// its columns (1-based, inclusive).
struct TField {
    // Placement depends on `to` alone; `from` documents the width of the field and is not checked,
    // so a text wider than its field would run into the columns on its left.
    size_t from, to;
    std::string text;
};
std::string record(const char* Atype, size_t Alength, std::initializer_list<TField> Afields) {
    std::string line(Alength, ' ');
    line.replace(0, 2, Atype);
    // The end column minus the length is the 0-based start: "A1" ending in column 9 goes to index
    // 7, which is columns 8 and 9. The line keeps its length because as many characters are
    // replaced as are written.
    for (const TField& f : Afields)
        line.replace(f.to - f.text.size(), f.text.size(), f.text);
    return line;
}

// The point number ends in column 20 and the three values end in columns 60, 70 and 80, so the
// default length closes exactly with the last value.
std::string type30(const std::string& Aid, const char* Aa, const char* Ab, const char* Ac,
                   size_t Alength = 80) {
    return record("30", Alength, {{3, 20, Aid}, {51, 60, Aa}, {61, 70, Ab}, {71, 80, Ac}});
}

// Each corner has ten columns, two more than a point number may have. That leaves room for the
// 9-character number that the damaged-file test expects to be refused.
std::string type58(const std::string& Aa, const std::string& Ab, const std::string& Ac) {
    return record("58", 50, {{21, 30, Aa}, {31, 40, Ab}, {41, 50, Ac}});
}

// The values stay in file order here; the test decides which plan value is x and which is y.
struct TPointWant {
    const char* id;
    double a, b, c; // in file order: first plan value, second, height
};

// A value without a decimal point counts in thousandths, so "123456" is 123.456 and "-50" is
// -0.05, while "123.45" is taken as it stands. A type 45 record of an unlisted length is passed
// over with result 0, but a text that is no number gives 13. A second point that fails leaves the
// first one of the same record in the table.
TEST(REB, RecordLayoutsAndImpliedDecimalsAsOneTable) {
    const struct {
        const char* name;
        std::string line;
        int32_t result;
        std::vector<TPointWant> points;
    } cases[] = {
        {"type 30 implied decimals",
         type30("P17", "123456", "-50", "5"),
         0,
         {{"P17", 123.456, -0.05, 0.005}}},
        {"type 30 decimals as they stand",
         type30("1023", "123.45", "+7.5", "-0.25"),
         0,
         {{"1023", 123.45, 7.5, -0.25}}},
        {"type 30 of 79 characters", type30("9", "1", "2", "3").substr(1), 0, {}},
        {"type 30 of 81 characters", type30("9", "1", "2", "3") + "x", 0, {}},
        {"type 30 long number cut to 8",
         type30("ABCDEFGHIJ", "1", "2", "3"),
         0,
         {{"ABCDEFGH", 0.001, 0.002, 0.003}}},
        {"type 30 empty plan value", type30("9", "", "2", "3"), 13, {}},
        // Without its height the record is 70 characters long once its trailing blanks go.
        {"type 30 empty height", type30("9", "1", "2", ""), 0, {}},
        {"type 30 letters", type30("9", "1", "x2", "3"), 13, {}},
        {"type 45 length 40",
         record("45", 40, {{3, 9, "A1"}, {11, 20, "1000"}, {21, 30, "2000"}, {31, 40, "3.5"}}),
         0,
         {{"A1", 1, 2, 3.5}}},
        {"type 45 length 80",
         record("45", 80,
                {{3, 9, "A1"},
                 {11, 20, "1000"},
                 {21, 30, "2000"},
                 {31, 40, "3000"},
                 {43, 49, "A2"},
                 {51, 60, "4"},
                 {61, 70, "5"},
                 {71, 80, "6"}}),
         0,
         {{"A1", 1, 2, 3}, {"A2", 0.004, 0.005, 0.006}}},
        {"type 45 length 41",
         record("45", 41, {{3, 9, "B1"}, {10, 21, "123456789012"}, {22, 31, "1.5"}, {32, 41, "2"}}),
         0,
         {{"B1", 123456789.012, 1.5, 0.002}}},
        {"type 45 length 82 with a second point",
         record("45", 82,
                {{3, 9, "C1"},
                 {10, 21, "1"},
                 {22, 31, "2"},
                 {32, 41, "3"},
                 {42, 43, "45"},
                 {44, 50, "C2"},
                 {51, 62, "4.25"},
                 {63, 72, "5"},
                 {73, 82, "6"}}),
         0,
         {{"C1", 0.001, 0.002, 0.003}, {"C2", 4.25, 0.005, 0.006}}},
        {"type 45 length 82 without 45",
         record("45", 82,
                {{3, 9, "C1"},
                 {10, 21, "1"},
                 {22, 31, "2"},
                 {32, 41, "3"},
                 {42, 43, "46"},
                 {44, 50, "C2"},
                 {51, 62, "4"},
                 {63, 72, "5"},
                 {73, 82, "6"}}),
         0,
         {{"C1", 0.001, 0.002, 0.003}}},
        {"type 45 other length",
         record("45", 60, {{3, 9, "D"}, {11, 20, "1"}, {21, 30, "2"}, {31, 40, "3"}, {51, 60, "4"}}),
         0,
         {}},
        {"type 45 bad second point keeps the first",
         record("45", 80,
                {{3, 9, "E1"},
                 {11, 20, "1"},
                 {21, 30, "2"},
                 {31, 40, "3"},
                 {43, 49, "E2"},
                 {51, 60, "4"},
                 {61, 70, "x"},
                 {71, 80, "6"}}),
         13,
         {{"E1", 0.001, 0.002, 0.003}}},
        {"trailing blanks are no part of a record",
         type30("7", "1", "2", "3") + "    ",
         0,
         {{"7", 0.001, 0.002, 0.003}}},
        {"other record types", "12 anything\n99\n\n3", 0, {}},
    };
    // The whole table runs once for each axis order, so every layout is checked with and without
    // the swap.
    for (const bool xy : {true, false}) {
        for (const auto& c : cases) {
            // A new object for each case keeps the points of earlier cases out of the count.
            TDBREB reb;
            TDataStreamHeap stream(c.line.data(), static_cast<int64_t>(c.line.size()), 0);
            EXPECT_EQ(reb.loadREB(stream, xy), c.result) << c.name;
            TDBREBPoints& points = reb.getPoints();
            // Comparing the count first catches surplus points, which the lookups by number below
            // would not notice.
            ASSERT_EQ(points.maxind(), static_cast<int32_t>(c.points.size())) << c.name;
            for (const TPointWant& want : c.points) {
                const TFloat3d* p = points.getItemPointId(want.id);
                // A fatal check, since the pointer is dereferenced next; it ends the whole test,
                // so later cases do not run.
                ASSERT_NE(p, nullptr) << c.name << ' ' << want.id;
                // With xy set the first plan value is x, otherwise y; the height is z either way.
                // "P17" thus gives (123.456, -0.05, 0.005) or (-0.05, 123.456, 0.005).
                EXPECT_DOUBLE_EQ(p->x, xy ? want.a : want.b) << c.name;
                EXPECT_DOUBLE_EQ(p->y, xy ? want.b : want.a) << c.name;
                EXPECT_DOUBLE_EQ(p->z, want.c) << c.name;
            }
        }
    }
}

// The last record gets its line end as well, so a case that needs an open end appends its text
// outside this helper.
std::string lines(std::initializer_list<std::string> Alines) {
    std::string text;
    for (const std::string& line : Alines)
        text += line + "\r\n";
    return text;
}

// The coordinates of every triangle corner.
std::vector<double> cornerXs(const TDBREB& Areb) {
    std::vector<double> xs;
    // The mesh stores one 1-based point position per corner, three in a row for a triangle, so the
    // loop runs over corners. Since x alone is collected, the points of a test need different x
    // values to be told apart.
    for (int32_t i = 1; i <= Areb.getMesh().maxind(); ++i)
        xs.push_back(Areb.getPoints().getItemPoint(Areb.getMesh().getItemData(i))->x);
    return xs;
}

// Numbers compare as texts, giving the final order 07, 5, 6, 7, 8, 9. The first triangle is read
// while 7, 8 and 9 stand at positions 1 to 3 and must end up at 4 to 6.
TEST(REB, TrianglesKeepThePointsTheyNamed) {
    test::TTempDir dir;
    // Point 5 comes after the first triangle and sorts before its corners; 07 after all.
    const std::string file =
        dir.write("mixed.reb", lines({type30("7", "7000", "0", "0"), type30("8", "8000", "0", "0"),
                                      type30("9", "9000", "0", "0"), type58("7", "8", "9"),
                                      type30("5", "5000", "0", "0"), type58("5", "7", "9"),
                                      type30("07", "70", "0", "0"), type30("6", "6000", "0", "0")}));
    std::unique_ptr<TDBREB> reb;
    ASSERT_EQ(TDBREB::load(file, reb, true), 0);
    EXPECT_EQ(reb->m_filename, file);
    EXPECT_TRUE(reb->hasData());
    // Each x is the point number itself, as "7000" reads as 7. Had the stored positions stayed at
    // 1, 2, 3 while the table was sorted, the first triangle would show 0.07, 5, 6 instead.
    EXPECT_EQ(cornerXs(*reb), std::vector<double>({7, 8, 9, 5, 7, 9}));
    // The table is in order once read, so positions and searches agree.
    EXPECT_EQ(reb->getPoints().searchIndex("07"), 1);
    EXPECT_FALSE(reb->getPoints().needResort());
}

// Reading ends at the first bad record with 13, and whatever came before it stays. In the case of
// the later point, point 4 follows the refused triangle and is therefore not loaded, which leaves
// 3 points.
TEST(REB, DamagedFilesKeepWhatWasRead) {
    const std::string points =
        lines({type30("1", "1", "0", "0"), type30("2", "2", "0", "0"), type30("3", "3", "0", "0")});
    const struct {
        const char* name;
        std::string content;
        int32_t result;
        int32_t points;
        int32_t triangles;
    } cases[] = {
        {"points only", points, 0, 3, 0},
        {"triangle naming a later point", points + lines({type58("1", "2", "4"), type30("4", "4", "0", "0")}),
         13, 3, 0},
        {"corner number of 9 characters", points + lines({type58("1", "2", "123456789")}), 13, 3, 0},
        {"triangle cut short by the end", points + lines({type58("1", "2", "3")}) + "58       1", 13, 3, 1},
        {"triangle record too short", points + "58 1 2 3\r\n" + lines({type58("1", "2", "3")}), 13, 3, 0},
        {"bad point stops reading", points + lines({type30("4", "", "0", "0"), type58("1", "2", "3")}), 13, 3,
         0},
        {"corners from the fields' starts, padded to 50",
         points + "58" + std::string(18, ' ') + "1         2         3         \r\n", 0, 3, 1},
        {"binary garbage", std::string("\x00\xff\x35\x38\n\x01", 6), 0, 0, 0},
        {"no line end at the end", points + type58("1", "2", "3"), 0, 3, 1},
    };
    test::TTempDir dir;
    for (const auto& c : cases) {
        std::unique_ptr<TDBREB> reb;
        // The upper-case extension has to be recognised too. All cases reuse one file name, each
        // overwriting the content of the one before.
        EXPECT_EQ(TDBREB::load(dir.write("case.REB", c.content), reb, true), c.result) << c.name;
        // The object must be there even for the cases that end with 13, or the partial content
        // could not be inspected.
        ASSERT_NE(reb, nullptr);
        EXPECT_EQ(reb->getPoints().maxind(), c.points) << c.name;
        // The mesh counts corners, so one triangle means 3.
        EXPECT_EQ(reb->getMesh().maxind(), 3 * c.triangles) << c.name;
        // Points alone are not enough for hasData(); it wants a triangle as well.
        EXPECT_EQ(reb->hasData(), c.triangles > 0) << c.name;
    }
    std::unique_ptr<TDBREB> reb;
    // A known extension with no file behind it gives 11 and still hands out an object.
    EXPECT_EQ(TDBREB::load(dir.file("missing.reb"), reb, true), 11);
    EXPECT_NE(reb, nullptr);
    // The text file is never written, yet the result is 13 and not 11: the extension is judged
    // before the file is looked for. The pointer still holds the object of the previous call and
    // has to come back null.
    EXPECT_EQ(TDBREB::load(dir.file("points.txt"), reb, true), 13);
    EXPECT_EQ(reb, nullptr);
}

TEST(GEL, NamesFilesBesideItselfAndReadsThePointList) {
    test::TTempDir dir;
    // Three of these lines give points: 12, 7 and 13. The headers, 0, -4 and "xx" add nothing and
    // do not turn the result into an error. " 007" is stored as "7", so leading zeros do not
    // survive here, unlike in card records, where "07" and "7" are different points.
    dir.write("pts.pt",
              "header one\nheader two\n12 1.0 2.0 3.0\n0 1.0 2.0 3.0\n-4 1 1 1\n 007\t4.5 5.5 6.5 rest\nxx\n"
              "13 7 8 9\n");
    dir.write("tri.d58", lines({type58("12", "7", "13"), "99 ignored"}));
    // The PT entry under [DA45] names a file that does not exist, so a result of 0 shows that the
    // [DA58] block counts. Blanks around the name are dropped, and so is the second "=" with what
    // follows it.
    const std::string gel =
        dir.write("model.gel", "[DA45]\nPT=wrong.pt\n[DA58]\nPT = pts.pt \nD58=tri.d58=x\n");
    for (const bool xy : {true, false}) {
        std::unique_ptr<TDBREB> reb;
        ASSERT_EQ(TDBREB::load(gel, reb, xy), 0);
        EXPECT_EQ(reb->m_filename, gel);
        EXPECT_EQ(reb->getPoints().maxind(), 3);
        const TFloat3d* twelve = reb->getPoints().getItemPointId("12");
        ASSERT_NE(twelve, nullptr);
        EXPECT_TRUE(twelve->isEqual(xy ? makeFloat3d(1, 2, 3) : makeFloat3d(2, 1, 3), 1e-12));
        EXPECT_EQ(reb->getPoints().getItemPointId("007"), nullptr);
        const TFloat3d* seven = reb->getPoints().getItemPointId("7");
        ASSERT_NE(seven, nullptr);
        EXPECT_DOUBLE_EQ(seven->z, 6.5);
        EXPECT_EQ(reb->getMesh().maxind(), 3);
        EXPECT_TRUE(reb->hasData());
    }
    // Without a [DA58] block the result is 13. Once the block is there, a file that is absent or
    // not named gives 11.
    const struct {
        const char* name;
        const char* content;
        int32_t result;
    } cases[] = {
        {"no block", "PT=pts.pt\nD58=tri.d58\n", 13},
        {"empty", "", 13},
        {"missing triangle file", "[DA58]\nPT=pts.pt\nD58=none.d58\n", 11},
        {"missing point file", "[DA58]\nPT=none.pt\nD58=tri.d58\n", 11},
        {"block at the end", "[DA58]\n", 11},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TDBREB> reb;
        // Written into the same folder as pts.pt and tri.d58, so the names in the cases refer to
        // real files unless they say "none".
        EXPECT_EQ(TDBREB::load(dir.write("case.GEL", c.content), reb, true), c.result) << c.name;
    }
}

TEST(REBPoints, NumbersExtendsAndSeparateLoaders) {
    TDBREBPoints points;
    // Starting from 1 shows that the zeros below were really written for the empty table.
    TFloat3d min = makeFloat3d(1, 1, 1);
    TFloat3d max = min;
    points.getExtends(min, max);
    EXPECT_TRUE(min.isZero());
    EXPECT_TRUE(max.isZero());
    points.add("x", 5, -1, 2);
    // One point is already there, so the automatic number is count + 1 = 2, whatever the first
    // point is called.
    EXPECT_EQ(points.add(makeFloat3d(-3, 4, 0)), "2");
    points.getExtends(min, max);
    // Each axis is taken on its own: (5, -1, 2) and (-3, 4, 0) give (-3, -1, 0) and (5, 4, 2), and
    // neither corner is one of the points.
    EXPECT_TRUE(min.isEqual(makeFloat3d(-3, -1, 0), 1e-12));
    EXPECT_TRUE(max.isEqual(makeFloat3d(5, 4, 2), 1e-12));

    test::TTempDir dir;
    const std::string d45 = dir.write(
        "p.d45", lines({record("45", 40, {{3, 9, "2"}, {11, 20, "1"}, {21, 30, "2"}, {31, 40, "3"}}),
                        type30("9", "1", "1", "1"),
                        record("45", 40, {{3, 9, "1"}, {11, 20, "4"}, {21, 30, "5"}, {31, 40, "6"}})}));
    // The type 30 record here must not add a point either, which the count of 2 below covers.
    const std::string d58 = dir.write("t.d58", lines({type30("5", "1", "1", "1"), type58("2", "1", "2")}));
    TDBREB reb;
    EXPECT_EQ(reb.loadD45D58(d45, d58, true), 0);
    EXPECT_EQ(reb.getPoints().maxind(), 2); // type 30 is not read from a point-list file
    // The triangle names 2, 1, 2. Point 2 has x = 0.001 and point 1 has x = 0.004, although the
    // file lists 2 first and the table sorts it second.
    EXPECT_EQ(cornerXs(reb), std::vector<double>({0.001, 0.004, 0.001}));
    reb.reset();
    EXPECT_EQ(reb.getPoints().maxind(), 0);
    EXPECT_TRUE(reb.m_filename.empty());
}

} // namespace
} // namespace vx
