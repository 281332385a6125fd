/*
 * Exports a small scene, a square placed three times and a two-material post, as OBJ text and
 * checks what lands on disk. The fixture's fill builds the structure, and run writes and closes
 * one file whose lines the table of modes compares directly. Other tests make their own writer, to
 * set transformers or to look at the state between write and close. The output is also judged by
 * other programs: the project's own reader, assimp, and PROJ's cct. Vertex numbers in the file
 * start at 1 and positions are written x, z, y, which the expected strings rely on.
 */
#include "exchange/export/UoglExportWavefrontWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ExportTestTransformers.h"
#include "FaultInjection.h"
#include "GeoTestCatalogue.h"
#include "NTv2TestTables.h"
#include "RecordingProcessLog.h"
#include "SceneRegistryTest.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "core/UStrUtils.h"
#include "exchange/import/UoglWavefront.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {
namespace {

// Blank lines are kept, because the split-faces case searches for one. A line feed at the very end
// adds no extra entry, so a text of two lines gives two entries.
std::vector<std::string> linesOf(const std::string& Atext) {
    std::vector<std::string> lines;
    std::istringstream in(Atext);
    for (std::string line; std::getline(in, line);) {
        // std::getline removes only the line feed. With CR LF endings a carriage return would stay
        // on each line, and the comparisons of whole lines would fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The space in a prefix such as "v " matters: without it the count of vertices would also take in
// the "vt " and "vn " lines.
int countStarting(const std::vector<std::string>& Alines, const std::string& Aprefix) {
    int n = 0;
    for (const std::string& line : Alines)
        n += line.starts_with(Aprefix);
    return n;
}

// Elements 12 to 14 hold the shift, as in OpenGL's column-major order. The rest stays the
// identity, so a placement neither turns nor scales.
TMatrix translation(float Ax, float Ay, float Az) {
    TMatrix m{};
    TMatrixHelper::ident(m);
    m[12] = Ax;
    m[13] = Ay;
    m[14] = Az;
    return m;
}

// A unit square of two triangles sharing an edge, rising to 0.5 at y = 1.
std::unique_ptr<ToglObject> square(ToglMaterial* Amaterial) {
    auto object = std::make_unique<ToglObject>(8);
    object->vertices().add(0.0, 0.0, 0.0, 0, 0);
    object->vertices().add(1.0, 0.0, 0.0, 1, 0);
    object->vertices().add(1.0, 1.0, 0.5, 1, 1);
    object->vertices().add(0.0, 1.0, 0.5, 0, 1);
    // The quad is split along the diagonal from 1 to 3, giving the triangles 1, 2, 3 and 1, 3, 4
    // that the mode tests look for with shifted numbers.
    object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, Amaterial)).addQuad(true, 1, 2, 3, 4);
    // The bounds depend on the vertices, so this comes after the last one is added.
    object->calcBounding();
    return object;
}

// A post: a triangle in each of two materials and a line segment.
std::unique_ptr<ToglObject> post(ToglMaterial* Ared, ToglMaterial* Ablue) {
    auto object = std::make_unique<ToglObject>(8);
    for (const auto& [x, y, z] :
         {std::tuple{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 3.0}, {1.0, 0.0, 3.0}})
        object->vertices().add(x, y, z, 0, 0);
    // The post has three items and not two: each item gets a usemtl line of its own, so red is
    // named twice, once for the triangle and once for the segment.
    object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, Ared)).addTriangle(true, 1, 2, 3);
    object->getItemIndices(object->addAndUse(OGL_FACE_TRIANGLES, Ablue)).addTriangle(true, 2, 4, 3);
    // The segment reaches the file as a face with its first corner doubled: 1, 1, 4 becomes 13,
    // 13, 16 after the 12 vertices of the squares.
    object->getItemIndices(object->addAndUse(OGL_FACE_LINES, Ared)).addLine(1, 4);
    object->calcBounding();
    return object;
}

// The bytes differ from one another, so a swapped or dropped byte would show in the text form that
// the mode 0 case expects.
const TGUID WALL_GUID{0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01}};
const TGUID BIM_GUID{0xA1B2C3D4, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

class WavefrontWriter : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        SceneRegistryTest::SetUp();
        // The materials come after the base SetUp and before the objects, which are built with
        // pointers to them.
        red = oglMaterials->addC(ToglColor{1, 0, 0, 1}, 417, 0, 1);
        blue = oglMaterials->addC(ToglColor{0, 0, 1, 1}, 417, 0, 1);
        tile = square(red);
        pole = post(red, blue);
    }
    void TearDown() override {
        // Fixture members live until the destructor, which runs after TearDown. The objects are
        // released here so that they are gone before the base class undoes its own SetUp.
        tile.reset();
        pole.reset();
        SceneRegistryTest::TearDown();
    }

    // "fence" holds the square three times side by side (ids and GUIDs of its own); "post"
    // is a simple structure of one mesh of two materials.
    void fill(ToglExportStructure& structure) {
        // Parent 0 puts the fence at the top level. The returned id is kept because the post and
        // the reader test refer to it.
        fence = structure.beginStructure("fence", WALL_GUID, BIM_GUID, 0, true, nullptr, nullptr);
        // The same object is placed at x = 0, 10 and 20, which is the repetition that mode 16
        // turns into one prototype and three instances. The fixture keeps ownership, so tile has
        // to outlive the export.
        for (int i = 0; i < 3; ++i)
            structure.getContent(fence)->add(tile.get(), GUID_NULL, GUID_NULL, translation(10.0f * i, 0, 0),
                                             false);
        structure.endStructure();
        // The fence has already been ended, so the post becomes its child through the id passed
        // here and not through the nesting of the calls.
        postId = structure.beginStructure("post", GUID_NULL, GUID_NULL, fence, true, nullptr, nullptr);
        structure.getContent(postId)->add(pole.get(), GUID_NULL, GUID_NULL, translation(0, 5, 0), false);
        // A simple structure gets one header that carries its faces directly, so the post counts
        // once among the five objectID lines.
        structure.getStructure(postId)->setSimple(true);
        structure.endStructure();
    }

    // Returns the path once close has finished the file, so callers can read it at once. The
    // checks are EXPECT because a fatal ASSERT can only stand in a function that returns void.
    std::string run(int32_t Amode, bool AbyMaterials, const std::string& Aname = "model.obj") {
        const std::string file = dir.file(Aname);
        ToglExportStructure structure;
        fill(structure);
        ToglExportWavefrontWriter writer(file, Amode);
        EXPECT_EQ(AbyMaterials ? writer.writeByMaterials(structure, false) : writer.write(structure, false),
                  0);
        EXPECT_EQ(writer.close(), 0);
        return file;
    }

    ToglMaterial* red = nullptr;
    ToglMaterial* blue = nullptr;
    std::unique_ptr<ToglObject> tile;
    std::unique_ptr<ToglObject> pole;
    int64_t fence = 0;
    int64_t postId = 0;
};

// What each mode adds to or changes in the file, one case per mode.
TEST_F(WavefrontWriter, ModesAsATable) {
    // Asking the material for its name keeps the expected lines in step with the settings made in
    // SetUp.
    const std::string redName = red->getConstruction('_');
    const std::string blueName = blue->getConstruction('_');
    struct TCase {
        const char* label;
        int32_t mode;
        bool byMaterials;
        std::function<void(const std::vector<std::string>&, const std::string&)> check;
    };
    // Every case writes model.obj into the same folder, and side files of an earlier case may
    // remain there. Mode 0 therefore has to run before the materials case: it expects no
    // model.mtl, and that case creates one.
    const std::vector<TCase> cases = {
        {"mode 0: no material library, material names all the same", 0, false,
         [&](const std::vector<std::string>& Alines, const std::string& Afile) {
             EXPECT_EQ(countStarting(Alines, "mtllib"), 0);
             EXPECT_FALSE(fileExists(changeFileExt(Afile, ".mtl")));
             EXPECT_EQ(Alines[1], "d XZY D-");
             EXPECT_EQ(countStarting(Alines, "usemtl " + redName), 5); // 3 squares, post: triangle, line
             EXPECT_EQ(countStarting(Alines, "usemtl " + blueName), 1);
             // Each square placement writes its 4 vertices again; the post its 4.
             EXPECT_EQ(countStarting(Alines, "v "), 16);
             // Each vertex brings one texture coordinate, so both counts agree and a face corner
             // repeats its number, as in 5/5.
             EXPECT_EQ(countStarting(Alines, "vt "), 16);
             EXPECT_EQ(countStarting(Alines, "vn "), 0);
             // The second square: shared edge, numbers shifted by the first square's 4.
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "f 5/5 6/6 7/7"), Alines.end());
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "f 5/5 7/7 8/8"), Alines.end());
             // The post's segment from its first to last vertex (13 and 16).
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "f 13/13 13/13 16/16"), Alines.end());
             // Second square placed at x = 10: (11, 1, 0.5) is written x, z, y.
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "v 11 0.5 1"), Alines.end());
             EXPECT_NE(
                 std::find(Alines.begin(), Alines.end(), "#objectID 11223344-5566-7788-99AA-BBCCDDEEFF01"),
                 Alines.end());
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "#bimID A1B2C3D4-1111-2222-0102-030405060708"),
                       Alines.end());
             // The fence folder, its three squares and the post each have an IFC GUID.
             EXPECT_EQ(countStarting(Alines, "#objectID"), 5);
         }},
        {"mode 1|4: materials and normals", WAVEFRONT_MATERIALS | WAVEFRONT_NORMALS, false,
         [&](const std::vector<std::string>& Alines, const std::string& Afile) {
             EXPECT_EQ(Alines[0], "mtllib model.mtl");
             const std::vector<std::string> mtl = linesOf(test::readFile(changeFileExt(Afile, ".mtl")));
             EXPECT_EQ(countStarting(mtl, "newmtl " + redName), 1);
             EXPECT_EQ(countStarting(mtl, "newmtl " + blueName), 1);
             // One normal per vertex gives 16 again, and a face corner then has three equal
             // numbers, as in 1/1/1.
             EXPECT_EQ(countStarting(Alines, "vn "), 16);
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "f 1/1/1 2/2/2 3/3/3"), Alines.end());
             EXPECT_TRUE(fileExists(changeFileExt(Afile, ".xml")));
         }},
        {"mode 8: all vertices first, an empty line, then headers and faces", WAVEFRONT_SPLIT_FACES, false,
         [&](const std::vector<std::string>& Alines, const std::string&) {
             // k stops at the first blank line, the border between the vertex block and the rest.
             // If there is none, ASSERT_LT returns from this lambda only, so the remaining modes
             // are still tested.
             size_t k = 0;
             while (k < Alines.size() && !Alines[k].empty())
                 ++k;
             ASSERT_LT(k, Alines.size());
             for (size_t i = 0; i < Alines.size(); ++i) {
                 const bool vertexLine = Alines[i].starts_with("v ") || Alines[i].starts_with("vt ");
                 const bool faceLine = Alines[i].starts_with("f ") || Alines[i].starts_with("o ");
                 if (i < k)
                     EXPECT_FALSE(faceLine) << i << ": " << Alines[i];
                 else
                     EXPECT_FALSE(vertexLine) << i << ": " << Alines[i];
             }
             EXPECT_EQ(countStarting(Alines, "v "), 16);
             // The three squares give 6 triangles, the post 2 and its segment 1, together 9.
             EXPECT_EQ(countStarting(Alines, "f "), 9);
         }},
        {"mode 16: the square once as prototype, three instances", WAVEFRONT_PROTOTYPES, false,
         [&](const std::vector<std::string>& Alines, const std::string&) {
             const auto group = std::find_if(Alines.begin(), Alines.end(), [](const std::string& Aline) {
                 return Aline.starts_with("o _prototyps:");
             });
             ASSERT_NE(group, Alines.end());
             EXPECT_EQ(*(group + 1), "#type null") << "a null GUID writes no line";
             EXPECT_EQ(countStarting(Alines, "#type instance"), 3);
             EXPECT_EQ(countStarting(Alines, "v "), 8) << "square once, post once";
             const auto proto = std::find_if(Alines.begin(), Alines.end(), [](const std::string& Aline) {
                 return Aline.starts_with("o \"unknown\":");
             });
             ASSERT_NE(proto, Alines.end());
             // The header ends in a colon and the prototype's id. The three instances must refer
             // to exactly this id, whatever number the writer chose.
             const std::string id = proto->substr(proto->find(':') + 1);
             EXPECT_EQ(countStarting(Alines, "#reference " + id), 3);
             // In local coordinates: the top corner (1, 1, 0.5) unplaced.
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "v 1 0.5 1"), Alines.end());
             // Nine rotation values come first and then the shift. The 20 belongs to the third
             // square, placed at x = 10 * 2.
             EXPECT_NE(std::find(Alines.begin(), Alines.end(), "#global_matrix 1 0 0 0 1 0 0 0 1 20 0 0"),
                       Alines.end());
         }},
        {"by materials: one object per material, each with its faces only", 0, true,
         [&](const std::vector<std::string>& Alines, const std::string&) {
             // The post's part of the file: its folder header, then per material a header
             // and only the items of that material (the red triangle and the red segment).
             std::vector<std::string> seen;
             bool inPost = false;
             // Each header line decides anew whether the lines after it belong to the post, so the
             // usemtl and f lines of the squares stay out.
             for (const std::string& line : Alines) {
                 if (line.starts_with("o "))
                     inPost = line.starts_with("o \"fence\" \"post\"");
                 // Face lines are shortened to "f", since what counts here is their place between
                 // headers and materials and not their vertex numbers.
                 if (inPost &&
                     (line.starts_with("o ") || line.starts_with("usemtl") || line.starts_with("f ")))
                     seen.push_back(line.starts_with("f ") ? "f" : line);
             }
             // The folder header is taken over as found, its beginning having been matched above;
             // at() throws if nothing was collected. Red has two usemtl lines because its triangle
             // and its segment are separate items.
             const std::vector<std::string> expected = {seen.at(0),
                                                        "o \"fence\" \"post\" \"" + redName + "\"",
                                                        "usemtl " + redName,
                                                        "f",
                                                        "usemtl " + redName,
                                                        "f",
                                                        "o \"fence\" \"post\" \"" + blueName + "\"",
                                                        "usemtl " + blueName,
                                                        "f"};
             EXPECT_EQ(seen, expected);
             EXPECT_EQ(countStarting(Alines, "g "), 0) << "no group lines by materials";
         }},
    };
    for (const TCase& c : cases) {
        // The label is added to failures raised inside the lambdas, which otherwise would not tell
        // the mode.
        SCOPED_TRACE(c.label);
        const std::string file = run(c.mode, c.byMaterials);
        c.check(linesOf(test::readFile(file)), file);
    }
}

// Our own reader takes back what the writer wrote: positions to the 8 decimals (project
// zero added), ids, parents and GUIDs, and instances that place the prototype where the
// scene had its copies.
TEST_F(WavefrontWriter, OurReaderReadsBackPositionsIdsAndInstances) {
    const std::string file = dir.file("round.obj");
    // These fractions are exact in binary, so adding them brings no rounding of its own into the
    // tight comparisons below.
    const TFloat3d zero = makeFloat3d(1000.125, 2000.5, 10.25);
    {
        ToglExportStructure structure;
        fill(structure);
        ToglExportWavefrontWriter writer(file, WAVEFRONT_PROTOTYPES | WAVEFRONT_NORMALS);
        // With no transformers and a target zero of 0 the shift is a plain sum: the post's first
        // corner (0, 5, 0) becomes (1000.125, 2005.5, 10.25).
        writer.setTransformer(zero, makeFloat3d(0, 0, 0), nullptr, nullptr);
        ASSERT_EQ(writer.write(structure, false), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    ToglWavefront reader(false);
    ASSERT_EQ(reader.loadFromASCII(file), 0);
    const ToglWavefrontContents& contents = reader.contents();
    const ToglWavefrontContent* fenceContent = contents.search(fence);
    ASSERT_NE(fenceContent, nullptr);
    EXPECT_EQ(fenceContent->parent(), 0);
    EXPECT_TRUE(fenceContent->oId() == WALL_GUID);
    // The name of the post includes that of its parent, so the search needs both quoted parts.
    const ToglWavefrontContent* postContent = contents.search("\"fence\" \"post\"");
    ASSERT_NE(postContent, nullptr);
    EXPECT_EQ(postContent->parent(), fence);
    EXPECT_TRUE(postContent->hasFaces());

    // The prototype's four vertices come first, in local coordinates.
    const TDBFloat3d& v = reader.vertices();
    // The prototype and the post have 4 vertices each; without prototypes the same scene takes 16.
    ASSERT_EQ(v.maxind(), 8);
    std::vector<const ToglWavefrontContent*> instances;
    int64_t prototype = 0;
    // Contents are numbered from 1 to maxind. Instances are collected in this order, and the
    // placement loop below takes it as the order of the squares at x = 0, 10 and 20.
    for (int32_t i = 1; i <= contents.maxind(); ++i)
        if (contents.getContent(i)->isReference()) {
            instances.push_back(contents.getContent(i));
            prototype = contents.getContent(i)->reference();
            EXPECT_EQ(contents.getContent(i)->parent(), fence);
        }
    ASSERT_EQ(instances.size(), 3u);
    const ToglWavefrontContent* proto = contents.search(prototype);
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(proto->hasFaces());
    // The prototype hangs below a group of its own and not below the fence, while its instances
    // have the fence as parent.
    EXPECT_EQ(contents.search(proto->parent())->name(), "_prototyps");
    for (size_t k = 0; k < instances.size(); ++k)
        for (int32_t i = 1; i <= 4; ++i) {
            const ToglVertexData& local = *tile->vertices().getItemData(i);
            // File axes: x, z, y.
            const TFloat3d p = *v.getItemData(i);
            // The unplaced values are 0, 0.5 and 1, which decimal text holds exactly, so almost no
            // tolerance is needed.
            EXPECT_NEAR(p.x, local.x, 1e-12);
            EXPECT_NEAR(p.y, local.z, 1e-12);
            TFloat3d placed{};
            // The matrix works in file axes and already contains the project zero. For k = 2 the
            // corner (1, 1, 0.5) has to land at x = 1 + 20 + 1000.125 = 1021.125, y = 0.5 + 10.25
            // = 10.75 and z = 1 + 2000.5 = 2001.5.
            TMatrixHelper::multiply(instances[k]->matrix(), p, placed);
            EXPECT_NEAR(placed.x, local.x + 10.0 * static_cast<double>(k) + zero.x, 1e-3) << k;
            EXPECT_NEAR(placed.y, local.z + zero.z, 1e-3) << k;
            EXPECT_NEAR(placed.z, local.y + zero.y, 1e-3) << k;
        }
    // The post's vertices, placed and carried by the project zero, to 8 decimals.
    for (int32_t i = 1; i <= 4; ++i) {
        const ToglVertexData& local = *pole->vertices().getItemData(i);
        // The post follows the prototype's four vertices, so its own start at number 5.
        const TFloat3d p = *v.getItemData(4 + i);
        // Rounding to 8 decimals is off by at most half a unit, 5e-9. The small excess leaves room
        // for the double arithmetic.
        EXPECT_NEAR(p.x, static_cast<double>(local.x) + zero.x, 5.1e-9);
        EXPECT_NEAR(p.y, static_cast<double>(local.z) + zero.z, 5.1e-9);
        EXPECT_NEAR(p.z, static_cast<double>(local.y + 5.0f) + zero.y, 5.1e-9);
    }
    const std::vector<std::string> lines = linesOf(test::readFile(file));
    // This line states the target zero, which is 0 here. The project zero is already part of the
    // coordinates and must not be announced again.
    EXPECT_EQ(lines[2], "# projectzero x=0 y=0 z=0");
}

// assimp reads the triangles and materials written, and finds every texture the material
// library names in the output's folder. A texture whose name would climb out of the folder
// is written inside it under its last name component.
TEST_F(WavefrontWriter, AssimpFindsTrianglesMaterialsAndTextures) {
    // To a POSIX file system the backslashes are ordinary characters of one file name, yet the
    // writer has to treat them as separators and keep only escape.bmp.
    const std::string image = dir.file("..\\..\\escape.bmp");
    test::runCommand("convert -size 4x4 xc:red BMP3:" + test::shellQuote(image));
    ToglTexture* texture = oglTextures->addBmp(image);
    ASSERT_NE(texture, nullptr);
    ToglMaterial* textured = oglMaterials->addT(texture, 417, 0, 1);
    auto board = square(textured);

    // The output gets a folder of its own, so that the listing below shows just what this export
    // wrote and not the source image.
    test::TTempDir out;
    const std::string file = out.file("scene.obj");
    {
        ToglExportStructure structure;
        fill(structure);
        const int64_t id = structure.beginStructure("board", GUID_NULL, GUID_NULL, 0, true, nullptr, nullptr);
        structure.getContent(id)->add(board.get(), GUID_NULL, GUID_NULL, translation(0, -5, 0), false);
        ToglExportWavefrontWriter writer(file, WAVEFRONT_MATERIALS | WAVEFRONT_NORMALS);
        ASSERT_EQ(writer.write(structure, false), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    // The list is compared as a whole, so a texture under another name or a leftover temporary
    // file would also fail here.
    EXPECT_EQ(test::fileNamesIn(out.path()),
              (std::vector<std::string>{"escape.bmp", "scene.mtl", "scene.obj", "scene.xml"}));
    const std::string info = test::runCommand("assimp info " + test::shellQuote(file) + " 2>/dev/null");
    // Reads the number after the first "key:" in assimp's report; std::stoi skips the blanks in
    // front of it. A missing key gives -1, which matches no expected count.
    auto count = [&](const std::string& Akey) {
        const size_t at = info.find(Akey + ":");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + Akey.size() + 1));
    };
    // 3 squares and the board of 2 triangles, the post's 2 triangles and its segment.
    EXPECT_EQ(count("Faces"), 11) << info;
    // Red, blue and the textured material of the board.
    EXPECT_EQ(count("Materials"), 3) << info;
    const size_t refs = info.find("Texture Refs:");
    ASSERT_NE(refs, std::string::npos) << info;
    EXPECT_NE(info.find("'escape.bmp'", refs), std::string::npos) << info;
    EXPECT_TRUE(fileExists(out.file("escape.bmp")));
    // GDAL has to open the copy and find the 4 x 4 pixels made above, which shows that the image
    // content arrived and not only a file of the right name.
    const std::string gdal =
        test::runCommand("gdalinfo " + test::shellQuote(out.file("escape.bmp")) + " 2>&1");
    EXPECT_NE(gdal.find("Size is 4, 4"), std::string::npos) << gdal;
    board.reset();
}

// A full disk (a file-size limit) and a folder the user may not write in both give a
// non-zero result, and the old model stays whole.
TEST_F(WavefrontWriter, FailedWritesKeepTheOldFile) {
    auto grid = std::make_unique<ToglObject>(8);
    // The model must outgrow the size limit used below. 41 x 41 vertices carry 40 x 40 quads or
    // 3200 triangles, and with at least 14 characters per face line the faces alone take more than
    // 44,000.
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i <= 40; ++i)
            grid->vertices().add(i * 0.37, j * 0.41, (i * j) % 7 * 0.13, 0, 0);
    ToglObjectIndices& tries = grid->getItemIndices(grid->addAndUse(OGL_FACE_TRIANGLES, red));
    // Vertices are numbered row by row from 1, so row j starts at j * 41 + 1. The first quad is 1,
    // 2, 43, 42: along the row, across to the next one and back.
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            tries.addQuad(true, j * 41 + i + 1, j * 41 + i + 2, (j + 1) * 41 + i + 2, (j + 1) * 41 + i + 1);
    grid->calcBounding();
    auto exportTo = [&](const std::string& Afile) {
        ToglExportStructure structure;
        const int64_t id = structure.beginStructure("grid", GUID_NULL, GUID_NULL, 0, true, nullptr, nullptr);
        structure.getContent(id)->add(grid.get(), GUID_NULL, GUID_NULL, false);
        ToglExportWavefrontWriter writer(Afile, WAVEFRONT_MATERIALS | WAVEFRONT_SPLIT_FACES);
        // The result of write is left aside, so a failure has to show in what close returns. That
        // number is passed on as text because it comes back as the output of a child process.
        writer.write(structure, false);
        return std::to_string(writer.close());
    };
    const std::string old = "old model\n";
    const std::string full = dir.write("full.obj", old);
    // The limit applies to a child, so this process can go on writing. Going over a POSIX
    // file-size limit raises SIGXFSZ, which ends a process by default; exit code 0 shows that the
    // child lived on to report the error.
    const test::TChildResult disk = test::runWithFileSizeLimit(20000, [&] { return exportTo(full); });
    EXPECT_EQ(disk.exitCode, 0);
    EXPECT_NE(disk.output, "0");
    EXPECT_EQ(test::readFile(full), old);

    test::TTempDir locked;
    const std::string shut = locked.write("shut.obj", old);
    // Mode 0555 allows listing and entering the folder but no creating or renaming in it. Root is
    // not held back by such modes, so the export has to run as an unprivileged user.
    test::setMode(locked.path(), 0555);
    const test::TChildResult nobody = test::runAsNobody([&] { return exportTo(shut); });
    if (nobody.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_NE(nobody.output, "0");
    EXPECT_EQ(test::readFile(shut), old);

    // Without a fault the same export replaces the old file.
    const std::string fine = dir.write("fine.obj", old);
    EXPECT_EQ(exportTo(fine), "0");
    EXPECT_EQ(countStarting(linesOf(test::readFile(fine)), "v "), 41 * 41);
    grid.reset();
}

// Points a transformer cannot carry are written as they are, and the export reports them
// once, with the first such point, when it ends.
TEST_F(WavefrontWriter, TransformerFailuresAreReportedOnce) {
    test::TApplicationLogScope scope;
    test::TWestFailingTransformer transformer;
    const std::string file = dir.file("west.obj");
    {
        ToglExportStructure structure;
        fill(structure);
        ToglExportWavefrontWriter writer(file, 0);
        // The project zero of -10.5 moves the squares to start at x = -10.5, -0.5 and 9.5, which
        // puts points on both sides of the border at 0.
        writer.setTransformer(makeFloat3d(-10.5, 0, 0), makeFloat3d(0, 0, 0), &transformer, nullptr);
        EXPECT_EQ(writer.write(structure, false), 0);
        // Nothing may be logged while points are still being written; the one warning belongs to
        // close, however many points failed.
        EXPECT_TRUE(scope.log.lines.empty());
        EXPECT_EQ(writer.close(), 0);
    }
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_EQ(scope.log.lines[0].first, PROCESSLOG_WARNING);
    // The first square lies west of 0 (x = -10.5 .. -9.5): kept as it came; the third is carried.
    const std::vector<std::string> lines = linesOf(test::readFile(file));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "v -10.5 0 0"), lines.end());
    // The third square's first corner (9.5, 0, 0) comes out shifted by 1000 in x and 2000 in y, in
    // the file order x, z, y.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "v 1009.5 0 2000"), lines.end());
}

// Plain: no structure folders, one "export" group that every object hangs below, simple
// structures named after the root.
TEST_F(WavefrontWriter, PlainHangsEveryObjectBelowOneExportGroup) {
    const std::string file = dir.file("plain.obj");
    {
        ToglExportStructure structure;
        fill(structure);
        ToglExportWavefrontWriter writer(file, 0);
        ASSERT_EQ(writer.write(structure, true), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    ToglWavefront reader(false);
    ASSERT_EQ(reader.loadFromASCII(file), 0);
    const ToglWavefrontContents& contents = reader.contents();
    const ToglWavefrontContent* root = contents.search("export");
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->id(), 0);
    EXPECT_EQ(contents.search(fence), nullptr) << "no folder of the fence";
    // With the fence folder gone, the post's name starts with root where the fence's name stood.
    EXPECT_NE(contents.search("root \"post\""), nullptr);
    int32_t below = 0;
    for (int32_t i = 1; i <= contents.maxind(); ++i) {
        const ToglWavefrontContent* content = contents.getContent(i);
        // The group cannot be its own parent, so it is left out of the check.
        if (content == root)
            continue;
        EXPECT_EQ(content->parent(), root->id()) << content->name();
        // hasFaces adds 1 or 0: a content without faces must still hang below the group but is not
        // counted as an object.
        below += content->hasFaces();
    }
    EXPECT_EQ(below, 4) << "three squares and the post";
}

// A single content goes into a file of its own with materials and normals, named as the
// caller says, without any transformation and so without a project zero line.
TEST_F(WavefrontWriter, OneContentIntoAFileOfItsOwn) {
    ToglContents list;
    // The fixture's object store takes over the square, and the list only refers to it. Contents
    // are numbered from 1.
    list.addStaticIdent(objects.add(square(blue)));
    ToglContentInterface* content = list.getContent(1);
    const std::string file = dir.file("single.obj");
    EXPECT_EQ(ToglExportWavefrontWriter::write(file, "board", content), 0);
    const std::vector<std::string> lines = linesOf(test::readFile(file));
    EXPECT_EQ(lines[0], "mtllib single.mtl");
    EXPECT_EQ(countStarting(lines, "# projectzero"), 0);
    // One structure of one content: a single polygon object under the caller's name.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "o \"board\""), 1) << test::readFile(file);
    EXPECT_EQ(countStarting(lines, "#objectID " + guidToStr(content->getId(), false)), 1);
    // One square has 4 vertices with a normal each, 2 triangles and a single material.
    EXPECT_EQ(countStarting(lines, "vn "), 4);
    EXPECT_EQ(countStarting(lines, "f "), 2);
    EXPECT_EQ(countStarting(linesOf(test::readFile(dir.file("single.mtl"))), "newmtl "), 1);
}

// Local points of a Gauss-Krueger zone 3 model leave in UTM zone 32 coordinates within a
// millimetre of PROJ's cct through the same grid shift.
TEST(WavefrontWriterGeo, GaussKruegerToUTMWithinAMillimetreOfPROJ) {
    // Both scopes are declared before the transformer. Locals are destroyed in reverse order, so
    // the catalogue and the grid resources stay in place for as long as it exists.
    test::TGeoCatalogueScope catalogue;
    test::TNTv2ResourceScope resources;
    auto transformer = test::gk3ToUtm32();
    const TFloat3d projectZero = makeFloat3d(3500000, 5500000, 100);
    const TFloat3d targetZero = makeFloat3d(480000, 5490000, 40);
    const std::vector<TFloat2d> grid = test::planeGrid(makeFloat2d(0, 0), 20000, 5);
    auto mesh = std::make_unique<ToglObject>(8);
    std::vector<TFloat2d> gk3;
    for (const TFloat2d& p : grid) {
        mesh->vertices().add(p.x, p.y, 7.25, 0, 0);
        // The point is read back from the mesh instead of using p, so that any rounding in the
        // vertex store enters both sides of the comparison.
        const ToglVertexData& stored = *mesh->vertices().getItemData(mesh->vertices().maxind());
        gk3.push_back(makeFloat2d(stored.x + projectZero.x, stored.y + projectZero.y));
    }
    ToglObjectIndices& lines = mesh->getItemIndices(mesh->newItem(OGL_FACE_LINES, nullptr));
    // The chain 1-2, 2-3 and so on makes every vertex part of a segment.
    for (int32_t i = 1; i < mesh->vertices().maxind(); ++i)
        lines.addLine(i, i + 1);
    mesh->calcBounding();

    test::TTempDir folder;
    const std::string file = folder.file("utm.obj");
    {
        ToglExportStructure structure;
        const int64_t id = structure.beginStructure("grid", GUID_NULL, GUID_NULL, 0, true, nullptr, nullptr);
        structure.getContent(id)->add(mesh.get(), GUID_NULL, GUID_NULL, false);
        ToglExportWavefrontWriter writer(file, 0);
        writer.setTransformer(projectZero, targetZero, transformer.get(), nullptr);
        ASSERT_EQ(writer.write(structure, false), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    std::vector<TFloat3d> written;
    for (const std::string& line : linesOf(test::readFile(file)))
        if (line.starts_with("v ")) {
            // Skips the keyword and its space, then reads x, z, y in that order, which undoes the
            // writer's exchange of axes.
            std::istringstream in(line.substr(2));
            TFloat3d p{};
            in >> p.x >> p.z >> p.y;
            written.push_back(p);
        }
    // The comparison below pairs points by position, so the writer has to keep both the number and
    // the order of the vertices.
    ASSERT_EQ(written.size(), gk3.size());
    const std::vector<TFloat2d> theirs = test::runCct(test::gk3ToUtm32Pipeline(false, false), gk3, false);
    double worst = 0;
    for (size_t i = 0; i < gk3.size(); ++i) {
        // The file holds offsets from the target zero, which is added back before comparing with
        // cct. Only the distance in plan enters here.
        worst = std::max(worst, std::hypot(written[i].x + targetZero.x - theirs[i].x,
                                           written[i].y + targetZero.y - theirs[i].y));
        // Heights change by the two zeros alone: 7.25 + 100 - 40 = 67.25.
        EXPECT_NEAR(written[i].z, 7.25 + 100 - 40, 1e-8);
    }
    EXPECT_LT(worst, 0.001);
    std::printf("OBJ writer GK3 -> UTM32: largest deviation from cct %.3g m\n", worst);
    // The zero is given in file axes too, so y holds the height 40 and z the northing.
    EXPECT_EQ(linesOf(test::readFile(file))[2], "# projectzero x=480000 y=40 z=5490000");
    EXPECT_TRUE(catalogue.log.lines.empty());
}

} // namespace
} // namespace vx
