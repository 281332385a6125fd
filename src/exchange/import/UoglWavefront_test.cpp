/*
 * Writes short texts in the Wavefront dialect to a file, loads them with ToglWavefront and checks
 * what the reader made of them. The first half looks at the parsed contents: ids, names, material
 * groups, triangles, settings and warnings. The second half sets options on the loaded reader and
 * asks it for meshes, an instance matrix or a bounding box, so a load comes before each of those
 * calls. Tessellated faces are judged by area in an outside Python script, since their exact
 * triangles are not prescribed. Contents, groups, triangles and vertices are counted from 1
 * throughout.
 */
#include "exchange/import/UoglWavefront.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "OglRegistriesTest.h"
#include "TestSupport.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "scene/objects/UoglMatlib.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// The log collects lines for as long as one test runs, so a test that loads several files has to
// clear it between them to tell their warnings apart.
class Wavefront : public test::OglRegistriesTest {
protected:
    // Reads Atext as a file; the reader's result.
    int32_t read(ToglWavefront& Areader, const std::string& Atext) {
        return Areader.loadFromASCII(dir.write("model.obj", Atext));
    }
    // Drops the log lines of other kinds, so a test may demand an exact number of warnings without
    // minding what else was logged.
    std::vector<std::string> warningTexts() const {
        std::vector<std::string> texts;
        for (const auto& [flag, text] : log.lines)
            if (flag == PROCESSLOG_WARNING)
                texts.push_back(text);
        return texts;
    }
};

// Flattens one material group into corner references, three per triangle, in the order the reader
// stored them. A corner that the line did not have stays in the list as 0, so a segment 5 6 shows
// up as 5, 6, 0. The content must already own the group asked for, because neither the faces nor
// the geometry is tested for null.
std::vector<int32_t> triangles(const ToglWavefrontContent& Acontent, int32_t Agroup = 1) {
    std::vector<int32_t> out;
    const ToglWavefrontGeometry& g = *Acontent.faces()->getItemData(Agroup).geometry;
    for (int32_t i = 1; i <= g.maxind(); ++i) {
        const ToglWavefrontGeometryData& d = g.getItemData(i);
        out.insert(out.end(), {d.va, d.vb, d.vc});
    }
    return out;
}

// One text and what must hold after it was read. The check gets the reader itself, not a const
// one, and the warnings logged for this text alone.
struct TReadCase {
    const char* name;
    const char* text;
    std::function<void(ToglWavefront&, const std::vector<std::string>& Awarnings)> check;
};

TEST_F(Wavefront, ReadsTheDialectAndItsEdgeCases) {
    const std::vector<TReadCase> cases = {
        {"faces without object line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         [](ToglWavefront& w, const auto&) {
             ASSERT_EQ(w.contents().getContentCount(), 1);
             EXPECT_EQ(w.contents().getContent(1)->name(), "unnamed");
             EXPECT_EQ(w.contents().getContent(1)->id(), -1);
         }},
        {"tab after keyword", "v\t1 2 3\nv 4 5 6\n",
         [](ToglWavefront& w, const auto&) {
             // The keyword has to be followed by a space: the line with the tab yields no vertex,
             // and the one vertex that is counted comes from the second line, with x = 4.
             ASSERT_EQ(w.vertices().maxind(), 1);
             EXPECT_EQ(w.vertices().getItemData(1)->x, 4.0);
         }},
        {"ids", "o Wall:42\no Wall:$2A\no Wall\no Wall:0\no Roof:-3\n",
         [](ToglWavefront& w, const auto&) {
             // A $ starts a hexadecimal id, so $2A is 42 and two contents may carry the same id. A
             // missing id and the id 0 both take the next number of a countdown from -1. Roof ends
             // at -3, which is the number written as well as the next one in that countdown.
             const std::vector<int64_t> ids = {42, 42, -1, -2, -3};
             for (int32_t i = 1; i <= 5; ++i)
                 EXPECT_EQ(w.contents().getContent(i)->id(), ids[static_cast<size_t>(i - 1)]) << i;
             // The id and its colon are cut off the name, whichever way the id was written.
             EXPECT_EQ(w.contents().getContent(2)->name(), "Wall");
         }},
        {"material runs", "o A\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl a\nf 1 2 3\no B\nf 1 2 3\n",
         [](ToglWavefront& w, const auto&) {
             // A group is a run of faces, not a material: going back to "a" opens a third group
             // instead of extending the first, which keeps the order of the file. The material
             // outlives the object line, so B starts with "a" without a usemtl of its own.
             const ToglWavefrontFaces& f = *w.contents().getContent(1)->faces();
             ASSERT_EQ(f.maxind(), 3);
             EXPECT_STREQ(f.getItemData(1).material, "a");
             EXPECT_STREQ(f.getItemData(2).material, "b");
             EXPECT_STREQ(f.getItemData(3).material, "a");
             EXPECT_EQ(w.contents().getContent(2)->faces()->maxind(), 1);
             EXPECT_STREQ(w.contents().getContent(2)->faces()->getItemData(1).material, "a");
         }},
        {"polygon fans and a signed fourth index", "o A\nf 1 2 3 4\nf 1/1/1 2//2 3/3 -4\nf 1 2 3 4 5\n",
         [](ToglWavefront& w, const auto&) {
             // A polygon fans out from its first corner: 1 2 3 4 gives 1 2 3 and 1 3 4, and five
             // corners give three triangles. The negative fourth reference is left out, so the
             // middle line gives one triangle, and the list holds 2 + 1 + 3 triangles.
             EXPECT_EQ(triangles(*w.contents().getContent(1)),
                       (std::vector<int32_t>{1, 2, 3, 1, 3, 4, 1, 2, 3, 1, 2, 3, 1, 3, 4, 1, 4, 5}));
         }},
        {"texture indices", "o A\nf 1/7 2/8/9 3//4\n",
         [](ToglWavefront& w, const auto&) {
             const ToglWavefrontGeometryData& d =
                 w.contents().getContent(1)->faces()->getItemData(1).geometry->getItemData(1);
             // The texture index sits between the slashes. In 3//4 that place is empty, which is
             // stored as 0; the 4 behind the second slash must not slip into it.
             EXPECT_EQ(d.ta, 7);
             EXPECT_EQ(d.tb, 8);
             EXPECT_EQ(d.tc, 0);
         }},
        {"segments and a lone reference", "o A\nf 5 6\nf 7\n",
         [](ToglWavefront& w, const auto&) {
             // Two references and even a single one are stored as an entry with zeros for the
             // missing corners. Whether such an entry can be drawn is decided later, when the mesh
             // is made.
             EXPECT_EQ(triangles(*w.contents().getContent(1)), (std::vector<int32_t>{5, 6, 0, 7, 0, 0}));
         }},
        {"back-face culling", "o A\n#backfaceCulling on\no B\n#backfaceCulling Off\no C\n",
         [](ToglWavefront& w, const auto&) {
             // Three states have to stay apart: switched on, switched off, and not mentioned,
             // which is -1. C follows a content that was switched off and still reads -1, so the
             // setting belongs to one content and is not carried on to the next.
             EXPECT_EQ(w.contents().getContent(1)->bfcull(), 512);
             EXPECT_EQ(w.contents().getContent(2)->bfcull(), 0);
             EXPECT_EQ(w.contents().getContent(3)->bfcull(), -1);
         }},
        {"global matrix", "o A\n#global_matrix 1 0 0 0 1 0 0 0 1 10 20 30\n",
         [](ToglWavefront& w, const auto&) {
             // The file gives twelve numbers, three for each axis and three for the position. The
             // reader fills up each group of three with 0, 0, 0 and 1, which puts the position at
             // the indices 12 to 14.
             const TMatrix& m = w.contents().getContent(1)->matrix();
             const TMatrix expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
             EXPECT_EQ(m, expected);
         }},
        {"mapping", "o A\n#mapping 1 0 0.5 0.5 2 4\no B\n#mapping 1 0 0 0 0 0\n",
         [](ToglWavefront& w, const auto&) {
             // The last two numbers of the line are sizes and are stored as factors: 2 becomes 0.5
             // and 4 becomes 0.25. A size of 0 has no reciprocal and gives the factor 0. The group
             // is there although neither object has a face, so the mapping line itself opens it.
             const ToglWavefrontFaceData& a = w.contents().getContent(1)->faces()->getItemData(1);
             EXPECT_EQ(a.mapmode, 1);
             EXPECT_EQ(a.mapoffset.x, 0.5);
             EXPECT_EQ(a.mapmul.x, 0.5);
             EXPECT_EQ(a.mapmul.y, 0.25);
             const ToglWavefrontFaceData& b = w.contents().getContent(2)->faces()->getItemData(1);
             EXPECT_EQ(b.mapmul.x, 0.0);
             EXPECT_EQ(b.mapmul.y, 0.0);
         }},
        {"content line before any object", "v 1 1 1\n#flat\n#parent 3\no A\n#flat\n",
         [](ToglWavefront& w, const auto& Awarnings) {
             ASSERT_EQ(Awarnings.size(), 1u) << "#parent without a content is silent";
             EXPECT_NE(Awarnings[0].find("line 2"), std::string::npos) << Awarnings[0];
             EXPECT_TRUE(w.contents().getContent(1)->flat());
         }},
        {"d line", "d XZY D- T+ LPA 0.5 M 2 3 4 V 1 2 3 S- O- N- Q\nvt 0.25 0.25\n",
         [](ToglWavefront& w, const auto& Awarnings) {
             // One line sets many fields, and some tokens take the numbers that follow them: LPA
             // takes one, M and V three each. An unknown token costs a warning but not the rest of
             // the line, and the load still returns 0.
             EXPECT_EQ(w.m_sequence, 1);
             EXPECT_EQ(w.m_dirfaces, 3);
             EXPECT_FALSE(w.m_dirnormals);
             EXPECT_TRUE(w.texcoords().invertV());
             EXPECT_EQ(w.m_importalphaxy, 0.5);
             EXPECT_TRUE(w.m_importscale.isEqual(makeFloat3d(2, 3, 4)));
             EXPECT_TRUE(w.m_importzero.isEqual(makeFloat3d(1, 2, 3)));
             EXPECT_FALSE(w.m_fullexpand || w.m_optimize || w.m_extnormals);
             ASSERT_EQ(Awarnings.size(), 1u) << "the unknown token Q";
             EXPECT_NE(Awarnings[0].find("\"Q\""), std::string::npos);
         }},
        {"d line without T", "d D+-\nvt 0 0.25\n",
         [](ToglWavefront& w, const auto&) {
             // The texture direction has two defaults: a d line without T turns the inversion off,
             // while a file with no d line at all, the next case, has it on.
             EXPECT_FALSE(w.texcoords().invertV());
             EXPECT_EQ(w.m_dirfaces, 2);
             EXPECT_TRUE(w.m_dirnormals);
         }},
        {"no d line", "vt 0 0.25\n",
         [](ToglWavefront& w, const auto&) { EXPECT_TRUE(w.texcoords().invertV()); }},
        {"prototypes through a grouping content",
         "o G:5\no P:8\n#parent 5\nf 1 2 3\no Q:9\n#parent 5\nf 1 2 3\no R:10\nf 1 2 3\no I\n#reference 5\n",
         [](ToglWavefront& w, const auto&) {
             ToglWavefrontContents& c = w.contents();
             // The mark travels from the referenced content down the #parent links. G has no faces
             // and passes the mark on without taking it, P and Q below it have faces and are
             // marked, and R, which names no parent, stays an ordinary content.
             EXPECT_FALSE(c.search(5)->prototype());
             EXPECT_TRUE(c.search(8)->prototype());
             EXPECT_TRUE(c.search(9)->prototype());
             EXPECT_FALSE(c.search(10)->prototype());
         }},
        {"parent cycle through grouping contents", "o X:1\n#parent 2\no Y:2\n#parent 1\no I\n#reference 1\n",
         [](ToglWavefront& w, const auto&) {
             // X and Y name each other as parent, so a walk that did not remember where it had
             // been would not come back. The way asked for X stops after one entry for the same
             // reason.
             EXPECT_EQ(w.contents().getContentCount(), 3) << "marking ends";
             ToglWavefrontContentsWay way;
             w.contents().getWay(*w.contents().getContent(1), way);
             EXPECT_EQ(way.maxind(), 1);
         }},
        {"CR line ends and empty lines", "o A\r\n\r\n\nv 1 2 3\r\nf 1 1 1\r\n",
         [](ToglWavefront& w, const auto&) {
             // The carriage return must not end up in the name or in the last number of a line. A
             // face that uses one vertex three times is kept by the reader.
             EXPECT_EQ(w.contents().getContent(1)->name(), "A");
             EXPECT_EQ(w.vertices().maxind(), 1);
             EXPECT_EQ(triangles(*w.contents().getContent(1)), (std::vector<int32_t>{1, 1, 1}));
         }},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftover lines would count as warnings of the next case, and several cases demand
        // exactly one.
        log.lines.clear();
        // A new reader for each text, because a d line changes settings that would otherwise leak
        // into the cases after it.
        ToglWavefront reader(false);
        EXPECT_EQ(read(reader, c.text), 0);
        c.check(reader, warningTexts());
    }
}

// The text is a path of tokens, and quotes keep a token with blanks together. The last token is
// the content's own name, those before it are the path, and the number after the closing quote is
// the id. What follows an @ inside the name counts as parameters: makeSubName cuts it off along
// with the quotes, and trimToParameters returns just that part, or nothing when there is no @.
TEST_F(Wavefront, NamesArePathsOfQuotedTokens) {
    int64_t automatic = 0;
    const ToglWavefrontContent c("Site \"Building A\" \"Wall@x=1\":7", automatic);
    EXPECT_EQ(c.id(), 7);
    EXPECT_EQ(c.getContentName(true), "\"Wall@x=1\"");
    EXPECT_EQ(c.getContentPath(), "Site \"Building A\"");
    EXPECT_EQ(ToglWavefrontContent::makeSubName(c.getContentName(true)), "Wall");
    EXPECT_EQ(ToglWavefrontContent::trimToParameters("Wall@x=1"), "@x=1");
    EXPECT_EQ(ToglWavefrontContent::trimToParameters("Wall"), "");
}

TEST_F(Wavefront, AFileThatCannotBeOpenedGivesElevenAndNoContents) {
    // No text is written under that path, so the load fails at opening. The contents can still be
    // asked afterwards and are empty.
    ToglWavefront reader(false);
    EXPECT_EQ(reader.loadFromASCII(dir.file("missing.obj")), RESULT_CANNOT_OPEN);
    EXPECT_EQ(reader.contents().getContentCount(), 0);
}

// A unit square lying in plan, its corners counter-clockwise, with a texture coordinate of the
// same number at each corner. The fifth texture coordinate belongs to no corner, so a face can
// give a corner a second texture. The text ends with a line break so that objects can be appended.
constexpr const char* QUAD =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n";

// Two faces share a vertex when both position and texture agree. In the first text the corners 1
// and 3 agree, which leaves 4 vertices; in the second they come back with texture 5, so both are
// split and 3 + 3 = 6 remain.
TEST_F(Wavefront, SharingFollowsTextureCoordinates) {
    for (const auto& [faces, vertices] : std::vector<std::pair<std::string, int32_t>>{
             {"o A\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n", 4}, {"o A\nf 1/1 2/2 3/3\nf 1/5 3/5 4/4\n", 6}}) {
        ToglWavefront reader(false);
        read(reader, std::string(QUAD) + faces);
        // Options are set after the load, since a d line in the file can write to the same fields.
        reader.m_fullexpand = false;
        reader.m_optimize = false;
        const std::unique_ptr<ToglObject> mesh =
            reader.getObject(*reader.contents().getContent(1), nullptr, {}, {});
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->vertices().maxind(), vertices) << faces;
        // The argument is the number of corners per element, so 3 asks for triangles; further down
        // 2 asks for segments.
        EXPECT_EQ(mesh->getCount(3), 2);
    }
}

// Judges triangles against the face they should cover: prints per case the area where the
// two differ, the area the triangles cover more than once, and the smallest signed area of
// a triangle (negative when one turns against the face).
constexpr const char* FACE_JUDGE = R"(
import sys
from shapely import wkt
from shapely.geometry import Polygon
from shapely.ops import unary_union
for line in open(sys.argv[1]):
    name, face, numbers = line.rstrip('\n').split('|')
    face = wkt.loads(face)
    v = [float(x) for x in numbers.split()]
    tris = [v[i:i + 6] for i in range(0, len(v), 6)]
    signed = [((t[2] - t[0]) * (t[5] - t[1]) - (t[4] - t[0]) * (t[3] - t[1])) / 2 for t in tris]
    union = unary_union([Polygon([(t[0], t[1]), (t[2], t[3]), (t[4], t[5])]) for t in tris])
    print(name, union.symmetric_difference(face).area, sum(abs(a) for a in signed) - union.area,
          min(signed))
)";

// The reference numbers in the face line count the corners from 1 in the order of the list. The
// outline in wkt is written out separately, so the triangles are compared with something the
// reader did not compute.
struct TFaceCase {
    const char* name;
    std::vector<std::pair<double, double>> corners; // the file's points, in plane coordinates
    std::string face;                               // the face line's references
    std::string wkt;                                // what the face covers
};

// Faces with more than three corners, four included, become a fan only where the fan covers
// the face; concave faces, faces that reach a hole through a slit and faces in a wall are
// tessellated, and every triangle keeps the texture reference of its corners.
TEST_F(Wavefront, ConcaveFacesAreTessellatedAndConvexOnesFanned) {
    // A plain fan would fail on the L: from (1, 2) it ends with the triangle (1, 2), (2, 1), (1,
    // 1), whose signed area is -0.5. The dart fails at once, as its first fan triangle (0, 0), (2,
    // 1), (4, 0) has -2. The square with a hole walks along the slit twice, which is why the
    // corners 1 and 5 appear twice in its line.
    const std::vector<TFaceCase> cases = {
        {"L from a corner that sees only part of it",
         {{1, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 1}, {1, 1}},
         "f 1/1 2/2 3/3 4/4 5/5 6/6",
         "POLYGON((1 2,0 2,0 0,2 0,2 1,1 1,1 2))"},
        {"square hole reached by a slit",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}},
         "f 1/1 2/2 3/3 4/4 1/1 5/5 6/6 7/7 8/8 5/5",
         "POLYGON((0 0,1 0,1 1,0 1,0 0),(0.25 0.25,0.25 0.75,0.75 0.75,0.75 0.25,0.25 0.25))"},
        {"comb of many teeth",
         {{0, 0},
          {6, 0},
          {6, 2},
          {5, 2},
          {5, 1},
          {4, 1},
          {4, 2},
          {3, 2},
          {3, 1},
          {2, 1},
          {2, 2},
          {1, 2},
          {1, 1},
          {0, 1}},
         "f 1/1 2/2 3/3 4/4 5/5 6/6 7/7 8/8 9/9 10/10 11/11 12/12 13/13 14/14",
         "POLYGON((0 0,6 0,6 2,5 2,5 1,4 1,4 2,3 2,3 1,2 1,2 2,1 2,1 1,0 1,0 0))"},
        {"dart of four corners, its notch away from the first",
         {{0, 0}, {2, 1}, {4, 0}, {2, 3}},
         "f 1/1 2/2 3/3 4/4",
         "POLYGON((0 0,2 1,4 0,2 3,0 0))"},
        {"convex pentagon",
         {{0, 0}, {2, 0}, {3, 1}, {1, 3}, {-1, 1}},
         "f 1/1 2/2 3/3 4/4 5/5",
         "POLYGON((0 0,2 0,3 1,1 3,-1 1,0 0))"},
    };
    // The triangles of the whole table are gathered first, so that Python is started once.
    std::string judged;
    // The wall repeats each face upright, with y fixed at 5. Seen in plan such a face shrinks to a
    // line without area, so it has to be tessellated in its own plane.
    for (const bool wall : {false, true}) {
        for (const TFaceCase& c : cases) {
            std::string text;
            for (const auto& [a, b] : c.corners)
                text += wall ? "v " + floatToStr(a) + " 5 " + floatToStr(b) + "\n"
                             : "v " + floatToStr(a) + " " + floatToStr(b) + " 0\n";
            ToglWavefront reader(false);
            ASSERT_EQ(read(reader, text + "o A\n" + c.face + "\n"), 0);
            const ToglWavefrontContent& content = *reader.contents().getContent(1);
            const ToglWavefrontGeometry& g = *content.faces()->getItemData(1).geometry;
            ASSERT_GT(g.maxind(), 0) << c.name;
            for (int32_t i = 1; i <= g.maxind(); ++i) {
                const ToglWavefrontGeometryData& d = g.getItemData(i);
                // The face lines give each corner the same number for vertex and texture. A
                // triangle corner that had picked up the texture of another corner would show two
                // different numbers here.
                EXPECT_TRUE(d.ta == d.va && d.tb == d.vb && d.tc == d.vc) << c.name;
            }
            // The fan is prescribed triangle by triangle. Concave faces can be cut in more than
            // one right way, so they are left to the comparison of areas.
            if (std::string(c.name) == "convex pentagon")
                EXPECT_EQ(triangles(content), (std::vector<int32_t>{1, 2, 3, 1, 3, 4, 1, 4, 5}));
            reader.m_optimize = false;
            const std::unique_ptr<ToglObject> mesh = reader.getObject(content, nullptr, {}, {});
            ASSERT_TRUE(mesh);
            std::string numbers;
            // Goes through the finished mesh instead of the parsed triangles, so that building the
            // mesh is judged too. Each index adds two plane coordinates, which makes six numbers
            // per triangle, the step in which the script reads them.
            const ToglObjectIndices& ind = mesh->getItemIndices(1);
            for (int32_t i = 1; i <= ind.maxind(); ++i) {
                const ToglVertexData& v = *mesh->vertices().getItemData(ind.getIndex(i));
                numbers += floatToStr(v.x) + " " + floatToStr(wall ? v.z : v.y) + " ";
            }
            // The case is named by its place in the table, such as wall-2, because the answer is
            // read back word by word and the blanks in the real names would break it up. The bars
            // separate the three fields for the script.
            judged += std::string(wall ? "wall-" : "plan-") + std::to_string(&c - cases.data()) + "|" +
                      c.wkt + "|" + numbers + "\n";
        }
    }
    std::istringstream verdict(test::runPython(FACE_JUDGE, {dir.write("faces.txt", judged)}));
    std::string name;
    double difference = 0, overlap = 0, smallest = 0;
    int judgedCases = 0;
    // Reading stops at the first line that does not fit, and also when the script printed nothing.
    while (verdict >> name >> difference >> overlap >> smallest) {
        ++judgedCases;
        EXPECT_LT(difference, 1e-9) << name
                                    << ": the triangles cover what the face does not, or miss part of it";
        EXPECT_LT(overlap, 1e-9) << name << ": triangles overlap";
        EXPECT_GT(smallest, 0) << name << ": every triangle turns as the face";
    }
    // Without this count an empty answer would pass, since the loop would have checked nothing.
    // Five faces, each in plan and as a wall, make ten lines.
    EXPECT_EQ(judgedCases, 2 * static_cast<int>(cases.size()));
}

TEST_F(Wavefront, FaceOrientationModes) {
    // (1, 2, 3) runs counter-clockwise in plan, (1, 3, 2) clockwise.
    const std::string file = std::string(QUAD) + "o A\nf 1 2 3\nf 1 3 2\n";
    // Mode 2 turns both faces around, mode 3 leaves them as written, and mode 1 turns just the
    // clockwise one, so that both end up counter-clockwise: 1 3 2 becomes 2 3 1. A d line chooses
    // mode 2 with D+- and mode 3 with D-.
    for (const auto& [mode, expected] : std::vector<std::pair<int32_t, std::vector<int32_t>>>{
             {2, {3, 2, 1, 2, 3, 1}}, {3, {1, 2, 3, 1, 3, 2}}, {1, {1, 2, 3, 2, 3, 1}}}) {
        ToglWavefront reader(false);
        read(reader, file);
        reader.m_fullexpand = false;
        reader.m_optimize = false;
        reader.m_dirfaces = mode;
        const std::unique_ptr<ToglObject> mesh =
            reader.getObject(*reader.contents().getContent(1), nullptr, {}, {});
        const ToglObjectIndices& ind = mesh->getItemIndices(1);
        std::vector<int32_t> got;
        for (int32_t i = 1; i <= ind.maxind(); ++i)
            got.push_back(ind.getIndex(i));
        EXPECT_EQ(got, expected) << mode;
    }
}

TEST_F(Wavefront, LinesOutOfRangeFacesAndTextureIndices) {
    // The square has four vertices and five texture coordinates. The first face is kept, as only
    // its texture references are out of range. The faces with vertex 9, vertex -1 and the lone 7
    // are dropped, which gives the 3 counted below.
    ToglWavefront reader(false);
    read(reader,
         std::string(QUAD) +
             "o A\n#mapping 1 0 0.5 0.5 2 2\nf 1/99 2/0 3/-1\nf 1 2 9\nf -1 2 3\nf 7\no L\nf 1 2\nf 2 3\n");
    reader.m_fullexpand = false;
    reader.m_optimize = false;
    const std::unique_ptr<ToglObject> mesh =
        reader.getObject(*reader.contents().getContent(1), nullptr, {}, {});
    ASSERT_EQ(mesh->maxind(), 1);
    EXPECT_EQ(mesh->getCount(3), 1);
    // A corner without texture must skip the mapping as well: a texture coordinate of 0 sent
    // through it would give (0 + 0.5) / 2 = 0.25 for tx, not 0.
    for (int32_t i = 1; i <= mesh->vertices().maxind(); ++i) {
        EXPECT_EQ(mesh->vertices().getItemData(i)->tx, 0.0f) << "an index past the list reads as none";
        EXPECT_EQ(mesh->vertices().getItemData(i)->ty, 0.0f);
    }
    EXPECT_EQ(reader.takeDroppedFaces(), 3);
    // Taking the count also clears it, so a caller must keep the number from the first call.
    EXPECT_EQ(reader.takeDroppedFaces(), 0);
    const std::unique_ptr<ToglObject> lines =
        reader.getObject(*reader.contents().getContent(2), nullptr, {}, {});
    // Both segments go into one item of the line type instead of one item each.
    ASSERT_EQ(lines->maxind(), 1);
    EXPECT_EQ(lines->getItemData(1)->typ, OGL_FACE_LINES);
    EXPECT_EQ(lines->getCount(2), 2);
}

TEST_F(Wavefront, MappedTextureCoordinatesWithAndWithoutInversion) {
    // The three corners refer to the same texture coordinate, so it does not matter which of them
    // became the first vertex.
    ToglWavefront reader(false);
    read(reader, std::string(QUAD) + "o A\n#mapping 1 0 0.5 0.5 2 4\nf 1/3 2/3 3/3\n");
    reader.m_optimize = false;
    const std::unique_ptr<ToglObject> mesh =
        reader.getObject(*reader.contents().getContent(1), nullptr, {}, {});
    // (1, 1) with v inverted is (1, 0); plus (0.5, 0.5), times (1/2, 1/4).
    EXPECT_FLOAT_EQ(mesh->vertices().getItemData(1)->tx, 0.75f);
    EXPECT_FLOAT_EQ(mesh->vertices().getItemData(1)->ty, 0.125f);
}

TEST_F(Wavefront, ContentsWithoutFacesGiveNoMeshAndAWarning) {
    ToglWavefront reader(false);
    read(reader, "o \"Empty\"\n");
    // The result can be null, so a caller has to test it before use. The warning names the
    // content, quotes included.
    EXPECT_FALSE(reader.getObject(*reader.contents().getContent(1), nullptr, {}, {}));
    const auto warnings = warningTexts();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"Empty\""), std::string::npos) << warnings[0];
}

TEST_F(Wavefront, InstanceMatrixInXZYWithUniformScaleReordersTheColumns) {
    ToglWavefront reader(false);
    read(reader, "o I\n#reference 5\n#global_matrix 1 2 3 4 5 6 7 8 9 10 20 30\n");
    // Selects by hand what an XZY token in a d line would select: the second and third axis change
    // places.
    reader.m_sequence = 1;
    reader.m_importscale = {4, 4, 4};
    TMatrix m{};
    // The function handed in stands for the caller's own step on the position; here it moves x by
    // 1000 and reports success. The matrix must contain that shift in its position and not in its
    // axes.
    reader.getMatrix(
        *reader.contents().getContent(1), [](TFloat3d& Ap) { return (Ap.x += 1000, true); }, m);
    // Column 1 is the content's third column reordered (c8, c10, c9) times the scale.
    EXPECT_FLOAT_EQ(m[4], 7 * 4.0f);
    EXPECT_FLOAT_EQ(m[5], 9 * 4.0f);
    EXPECT_FLOAT_EQ(m[6], 8 * 4.0f);
    EXPECT_FLOAT_EQ(m[0], 1 * 4.0f);
    EXPECT_FLOAT_EQ(m[1], 3 * 4.0f);
    EXPECT_FLOAT_EQ(m[2], 2 * 4.0f);
    // The position is 10 + 1000 and 20. It is neither multiplied by the scale of 4 nor reordered,
    // unlike the axes above.
    EXPECT_FLOAT_EQ(m[12], 1010.0f);
    EXPECT_FLOAT_EQ(m[13], 20.0f);
    EXPECT_EQ(m[15], 1.0f);
}

// A reference to the head of a chain of 100,000 groups, each the parent of the next, marks
// the faces at its end and nothing else: the marking walks any depth without recursion and
// visits each content once (a walk per group took time in the square of the chain).
TEST_F(Wavefront, PrototypeMarkingWalksDeepChainsOnce) {
    constexpr int32_t CHAIN = 100000;
    std::string text = std::string(QUAD) + "o G:1\n";
    for (int32_t id = 2; id <= CHAIN; ++id)
        text += "o G:" + std::to_string(id) + "\n#parent " + std::to_string(id - 1) + "\n";
    text += "o Leaf\n#parent " + std::to_string(CHAIN) + "\nf 1 2 3\no Loose\nf 1 3 4\no I\n#reference 1\n";
    ToglWavefront reader(false);
    ASSERT_EQ(read(reader, text), 0);
    const ToglWavefrontContents& contents = reader.contents();
    ASSERT_EQ(contents.getContentCount(), CHAIN + 3);
    // Adds up the marks as 0 or 1, so a mark on any group of the chain would raise the sum above
    // the single one of the leaf.
    int32_t marked = 0;
    for (int32_t i = 1; i <= contents.getContentCount(); ++i)
        marked += contents.getContent(i)->prototype();
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(contents.getContent(CHAIN + 1)->prototype());
    TBBox3d box;
    EXPECT_TRUE(reader.getBounding({}, box));
    EXPECT_TRUE(box.max.isEqual(makeFloat3d(1, 1, 0)))
        << "the instance places the leaf, the loose face is there";
}

TEST_F(Wavefront, BoundingSkipsPrototypesAndKeepsTheBoxWithoutPoints) {
    ToglWavefront reader(false);
    read(reader, std::string(QUAD) + "o P:3\n#prototype\nf 1 2 3\n");
    TBBox3d box;
    // A recognisable box that has to come back unchanged, because the one face in the file belongs
    // to a prototype that no instance places.
    box.init(7, 7, 7);
    EXPECT_FALSE(reader.getBounding({}, box));
    EXPECT_TRUE(box.min.isEqual(makeFloat3d(7, 7, 7)));
    ToglWavefront placed(false);
    read(placed, std::string(QUAD) + "o P:3\n#prototype\nf 1 2 3\no I\n#reference 3\n"
                                     "#global_matrix 1 0 0 0 1 0 0 0 1 10 20 30\no F\nf 4 4 4\n");
    EXPECT_TRUE(placed.getBounding({}, box));
    // The instance moves the face 1 2 3 to x 10 to 11, y 20 to 21 and z 30, and F adds the point
    // (0, 1, 0). Had the prototype counted at its own place too, its corner (0, 0, 0) would have
    // pulled the lowest y down to 0.
    EXPECT_TRUE(box.min.isEqual(makeFloat3d(0, 1, 0)));
    EXPECT_TRUE(box.max.isEqual(makeFloat3d(11, 21, 30)));
}

} // namespace
} // namespace vx
