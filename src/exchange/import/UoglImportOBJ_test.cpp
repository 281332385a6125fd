/*
 * Exercises the OBJ importer by writing small model texts to disk, building an importer on them
 * and loading the result as one mesh, as the contents of a node or as a scene tree. The importer's
 * constructor reads the file, so read errors and the parsed contents can be checked before a load,
 * while options take effect only when set before the load they are meant for. Expected values come
 * from the texts themselves, or from numpy and the assimp command line tool, which run as separate
 * processes. The fixture's folder and message log are shared by everything within one test.
 */
#include "exchange/import/UoglImportOBJ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "ImportTestSupport.h"
#include "OglRegistriesTest.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "exchange/import/UoglImporter.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneFileLoader.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {
namespace {

constexpr TFloat3d NO_ZERO{0, 0, 0};
// Scale factor 1 on each axis; together with NO_ZERO for zero and pan it leaves the points of the
// file where they are.
constexpr TFloat3d UNIT{1, 1, 1};

class ImportObj : public test::OglRegistriesTest {
protected:
    // Each call overwrites the same model.obj. A test may still hold several importers, because
    // the text is read during construction and an earlier importer has its contents by then.
    std::unique_ptr<ToglImportObj> importer(const std::string& Atext, const TFloat3d& Ascale = UNIT,
                                            const TFloat3d& Apan = NO_ZERO, double Aalpha = 0.0) {
        return std::make_unique<ToglImportObj>(dir.write("model.obj", Atext), NO_ZERO, Apan, Ascale, Aalpha,
                                               nullptr);
    }
    // Counts over everything logged so far, so a test that loops over cases has to clear log.lines
    // before each one.
    int errors() const {
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(),
                                              [](const auto& l) { return l.first == PROCESSLOG_ERROR; }));
    }
};

// Ends with a line break so that further statements can be appended directly. It takes up three
// lines of the file, which matters where a test expects a line number, and its points have the
// indices 1 to 3.
constexpr const char* TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

struct TSceneCase {
    const char* name;
    std::string text;
    // True switches on a node for each object through setBIMSingleTarget(false); the argument is
    // the opposite of this field.
    bool terimale;
    // Written as name:contents[children], with the root unnamed and a count of zero left out:
    // "[Site:2]" is an empty root with one child Site holding two contents.
    std::string tree;
};

// Without a node each, the last token of a plain object's name makes no node: "Site B1" and "Site
// B2" both end in Site, and a lone "B" lands in the root even with a parent, which leaves Z empty
// in ":1[Z]". With a parent, "A B" becomes "Z B", so its mesh lies in Z. After #flat, "Site B2
// Wall" also stays in Site and gets no B2 node. Quotes keep the blank in "Site X", and the part
// from "@" on is left out of the node name.
TEST_F(ImportObj, SceneTreesFollowNamesParentsAndFlatMarks) {
    const std::string f = "f 1 2 3\n";
    const std::vector<TSceneCase> cases = {
        {"one object", std::string(TRIANGLE) + "o A\n" + f, false, ":1"},
        {"one object, a node each", std::string(TRIANGLE) + "o A\n" + f, true, "[A:1]"},
        {"shared path", std::string(TRIANGLE) + "o Site B1\n" + f + "o Site B2\n" + f, false, "[Site:2]"},
        {"shared path, a node each", std::string(TRIANGLE) + "o Site B1\n" + f + "o Site B2\n" + f, true,
         "[Site[B1:1 B2:1]]"},
        {"parent stands for the first token", std::string(TRIANGLE) + "o Z:7\no A B\n#parent 7\n" + f, false,
         "[Z:1]"},
        {"one token ignores its parent", std::string(TRIANGLE) + "o Z:7\no B\n#parent 7\n" + f, false,
         ":1[Z]"},
        {"flat nodes take what lies below",
         std::string(TRIANGLE) + "o Site B1\n#flat\n" + f + "o Site B2 Wall\n" + f, false, "[Site:2]"},
        {"quoted tokens and parameters", std::string(TRIANGLE) + "o \"Site X\" \"Wall@h=3\"\n" + f, true,
         "[Site X[Wall:1]]"},
        {"groups only", std::string(TRIANGLE) + "g a\nusemtl m1\n" + f + "g b\nusemtl m2\n" + f, false, ":1"},
    };
    for (const TSceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = importer(c.text);
        if (c.terimale)
            obj->setBIMSingleTarget(false);
        // Declared before the scene that gets its address, so it is destroyed after it. A fresh
        // pair per case keeps the nodes of one case out of the next tree.
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        EXPECT_TRUE(obj->load(scene, false));
        EXPECT_EQ(test::describe(scene), c.tree);
    }
}

TEST_F(ImportObj, GroupsOnlyGiveOneMeshWithAnItemPerMaterial) {
    // The last face has only two points, so it counts as a line and not as a triangle: getCount(3)
    // sees two faces and getCount(2) sees one.
    auto obj = importer(std::string(TRIANGLE) + "g a\nusemtl m1\nf 1 2 3\ng b\nusemtl m2\nf 1 2 3\nf 1 2\n");
    ASSERT_EQ(obj->wavefront().contents().getContentCount(), 1);
    EXPECT_EQ(obj->wavefront().contents().getContent(1)->name(), "unnamed");
    ToglObject mesh;
    EXPECT_TRUE(obj->load(mesh));
    // Without a texture generator every group takes the default material: one item per
    // face type.
    EXPECT_EQ(mesh.maxind(), 2);
    EXPECT_EQ(mesh.getCount(3), 2);
    EXPECT_EQ(mesh.getCount(2), 1);
}

// G has id 5 and no faces; P and Q name it as their parent, so a reference to 5 reaches both.
// Their faces use different points, 1 2 3 and 1 2 4, which makes two distinct prototype meshes.
constexpr const char* PROTOTYPES = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                   "o G:5\no P:8\n#parent 5\nf 1 2 3\no Q:9\n#parent 5\nf 1 2 4\n";

TEST_F(ImportObj, InstancesShareOnePrototypeMeshPerNode) {
    auto obj = importer(std::string(PROTOTYPES) +
                        "o Site I1\n#reference 5\n#global_matrix 1 0 0 0 1 0 0 0 1 10 0 0\n"
                        "o Site I2\n#reference 5\n#global_matrix 1 0 0 0 1 0 0 0 1 20 0 0\n");
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    ASSERT_TRUE(obj->load(scene, false));
    EXPECT_EQ(registry.maxind(), 2) << "each prototype built and registered once";
    EXPECT_EQ(obj->getPrototypes()->maxind(), 2);
    // The grouping content gets a node of its own, empty.
    ASSERT_EQ(test::describe(scene), "[G Site[I1:2 I2:2]]");
    // Child 1 is the empty G, child 2 is Site. Unlike plain objects, the instances keep their last
    // name token as a node, here I1, although a node each was not asked for.
    ToglSceneNode& i1 = *scene.getSceneChild(2)->getSceneChild(1);
    // I1 holds one content per prototype, P and Q, and each content carries just the one matrix of
    // I1; the matrix of I2 belongs to the contents of the other node.
    for (int32_t i = 1; i <= 2; ++i)
        EXPECT_EQ(getContentMultiData(i1.getNode()->contents()->getContent(i))->m_instances->maxind(), 1);
    // Both instances ending in one node add two matrices to one content per prototype.
    auto together = importer(std::string(PROTOTYPES) + "o I:1\n#reference 5\no I:1\n#reference 5\n");
    // A new registry starts at zero, so the final count of 2 shows that two placements did not
    // register P and Q twice.
    ToglObjects registry2;
    ToglSceneNode scene2(&registry2, "", 0);
    ASSERT_TRUE(together->load(scene2, false));
    ToglSceneNode& node = *scene2.getSceneChild(2);
    ASSERT_EQ(node.getNode()->contents()->maxind(), 2);
    EXPECT_EQ(getContentMultiData(node.getNode()->contents()->getContent(1))->m_instances->maxind(), 2);
    EXPECT_EQ(registry2.maxind(), 2);
}

// The prototype cache must not keep handing out meshes whose registry is gone. The merged load
// leaves the cache empty, so the scene load has to build both meshes anew and register them in its
// own registry; a merged load after that must still give the same triangles, while the scene and
// its registry are alive.
TEST_F(ImportObj, ASecondLoadBuildsPrototypesAgainAfterTheMergedLoad) {
    auto obj = importer(std::string(PROTOTYPES) + "o I\n#reference 5\n");
    ToglObject merged;
    ASSERT_TRUE(obj->load(merged));
    EXPECT_EQ(obj->getPrototypes()->maxind(), 0) << "the merged load's meshes went with its registry";
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    ASSERT_TRUE(obj->load(scene, false));
    EXPECT_EQ(registry.maxind(), 2);
    ToglObject again;
    ASSERT_TRUE(obj->load(again));
    EXPECT_EQ(again.getCount(3), merged.getCount(3));
}

// numpy's placement of a prototype point: the content's matrix in the file's axes, then the
// frame's local steps (scale per source axis, axis order, plan rotation, pan, zero).
constexpr const char* NUMPY_INSTANCE = R"(
import sys, numpy as np
seq, sx, sy, sz, px, py, pz, alpha = map(float, sys.argv[1:9])
M = np.array(list(map(float, sys.argv[9:25]))).reshape(4, 4).T
perm = {0: [0, 1, 2], 1: [0, 2, 1]}.get(int(seq), [1, 0, 2])
P = np.eye(3)[perm]
a = alpha if abs(alpha) > 1e-8 else 0.0
R = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]:
    f = (M @ np.array([*p, 1.0]))[:3]
    v = R @ (P @ (np.diag([sx, sy, sz]) @ f + np.array([px, py, pz])))
    print('%.6f %.6f %.6f' % tuple(v))
)";

// Worked case: with sequence 1, scale 2 3 4 and pan 10 20 30, the point (1,0,0) goes through the
// matrix to (5.8, -2.4, 7), is scaled to (11.6, -7.2, 28), moved to (21.6, 12.8, 58) and, with its
// last two axes swapped, ends at (21.6, 58, 12.8). Scale and pan therefore work on the file's
// axes, before the axis order and the rotation.
TEST_F(ImportObj, PlacedInstancesEqualNumpysFullTransformOfThePrototype) {
    // Four groups of three: the images of the x, y and z axes, then the shift. The 16 numbers
    // below are the same matrix column by column, with 0, 0, 0, 1 closing the groups; the script's
    // transpose turns them into rows.
    const std::string matrix = "0.8 0.6 0 -0.6 0.8 0 0 0 2 5 -3 7";
    const std::vector<double> opengl = {0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 0, 0, 2, 0, 5, -3, 7, 1};
    struct TCase {
        int32_t sequence;
        TFloat3d scale, pan;
        // In radians, as the script hands it straight to cos and sin.
        double alpha;
    };
    for (const TCase& c : std::vector<TCase>{{0, {1, 1, 1}, {0, 0, 0}, 0.0},
                                             {1, {2, 3, 4}, {10, 20, 30}, 0.0},
                                             {2, {2, 3, 4}, {1, 2, 3}, 0.0},
                                             {0, {1, 2, 0.5}, {0, 0, 0}, 0.6},
                                             {1, {3, 1, 2}, {-5, 0, 5}, -1.1}}) {
        SCOPED_TRACE(c.sequence);
        // The two triangles use all four points between them, so each corner the script prints
        // must turn up in the merged mesh.
        auto obj = importer("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\no P:8\n#prototype\nf 1 2 3\nf 1 3 4\n"
                            "o I\n#reference 8\n#global_matrix " +
                                matrix + "\n",
                            c.scale, c.pan, c.alpha);
        obj->setSequence(c.sequence);
        obj->setOptimize(false);
        ToglObject merged;
        ASSERT_TRUE(obj->load(merged));
        // The order must match the script's argument list: the sequence, three scales, three pans,
        // the angle, then the 16 matrix values.
        std::vector<std::string> args = {std::to_string(c.sequence), std::to_string(c.scale.x),
                                         std::to_string(c.scale.y),  std::to_string(c.scale.z),
                                         std::to_string(c.pan.x),    std::to_string(c.pan.y),
                                         std::to_string(c.pan.z),    std::to_string(c.alpha)};
        for (const double v : opengl)
            args.push_back(std::to_string(v));
        std::istringstream expected(test::runPython(NUMPY_INSTANCE, args));
        for (int corner = 0; corner < 4; ++corner) {
            TFloat3d e{};
            expected >> e.x >> e.y >> e.z;
            bool found = false;
            // The order of the vertices is not part of what is tested, so any vertex within 1e-4
            // on all three axes will do. The script prints six decimals, well inside that
            // tolerance.
            for (int32_t i = 1; i <= merged.vertices().maxind(); ++i) {
                const ToglVertexData& v = *merged.vertices().getItemData(i);
                found = found || (std::abs(v.x - e.x) < 1e-4 && std::abs(v.y - e.y) < 1e-4 &&
                                  std::abs(v.z - e.z) < 1e-4);
            }
            EXPECT_TRUE(found) << "corner " << corner << " at " << e.x << " " << e.y << " " << e.z;
        }
        // The bounds of the file agree with where the load put the instance.
        TBBox3d box;
        ASSERT_TRUE(obj->getBounding(box));
        // The mesh's box has to be computed before it is read; the importer's box above is
        // obtained without the merged mesh.
        merged.calcBounding();
        EXPECT_TRUE(box.min.isEqual(merged.getBoundBox().min, 1e-4));
        EXPECT_TRUE(box.max.isEqual(merged.getBoundBox().max, 1e-4));
    }
}

TEST_F(ImportObj, AReferenceToAGroupPlacesEveryPrototypeWithOneMatrix) {
    auto obj =
        importer(std::string(PROTOTYPES) + "o I\n#reference 5\n#global_matrix 1 0 0 0 1 0 0 0 1 0 0 50\n");
    ToglObjects registry;
    ToglNode node(&registry);
    ASSERT_TRUE(obj->load(node));
    ASSERT_EQ(node.contents()->maxind(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
        const ToglInstanzStatic& instances =
            *getContentMultiData(node.contents()->getContent(i))->m_instances;
        ASSERT_EQ(instances.maxind(), 1);
        // The shift fills elements 12 to 14, so 14 is its z part. Scale 1 and no pan leave the 50
        // of the file unchanged.
        EXPECT_EQ(instances.getItemData(1)->m_matrix[14], 50.0f);
    }
}

// Only A carries an #objectID, written without braces in the file. That id must reach both the
// content and its scene node, while B and C must not end up with a null or a common id.
TEST_F(ImportObj, FileIdsOnlyWhereTheFileGivesThem) {
    const std::string text = std::string(TRIANGLE) +
                             "o A\n#objectID 01234567-89AB-CDEF-0123-456789ABCDEF\nf 1 2 3\n"
                             "o B\nf 1 2 3\no C\nf 1 2 3\n";
    auto obj = importer(text);
    // Puts A, B and C in separate nodes, so that the node ids can be compared as well as the
    // content ids.
    obj->setBIMSingleTarget(false);
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    ASSERT_TRUE(obj->load(scene, false));
    ASSERT_EQ(scene.getChildCount(), 3);
    const TGUID file = strToGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(scene.getSceneChild(1)->getNode()->contents()->getContent(1)->getId(), file);
    EXPECT_EQ(scene.getSceneChild(1)->id(), file);
    const TGUID b = scene.getSceneChild(2)->getNode()->contents()->getContent(1)->getId();
    const TGUID c = scene.getSceneChild(3)->getNode()->contents()->getContent(1)->getId();
    EXPECT_FALSE(b == GUID_NULL);
    EXPECT_FALSE(b == c) << "plain objects keep the distinct ids the scene gave them";
    EXPECT_FALSE(scene.getSceneChild(2)->id() == scene.getSceneChild(3)->id());
}

TEST_F(ImportObj, DroppedFacesAreLoggedOncePerLoad) {
    // Only points 1 to 3 exist, so "1 2 9", "4 5 6" and "7 8 9" are dropped. The three are spread
    // over A and B, yet one message must give the total for the load; a message per object would
    // say 2 and 1 instead.
    auto obj = importer(std::string(TRIANGLE) + "o A\nf 1 2 3\nf 1 2 9\nf 4 5 6\no B\nf 7 8 9\nf 1 2 3\n");
    ToglObject mesh;
    EXPECT_TRUE(obj->load(mesh));
    const auto dropped = std::count_if(log.lines.begin(), log.lines.end(), [](const auto& l) {
        return l.second.find("3 faces") != std::string::npos;
    });
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(mesh.getCount(3), 2) << "the whole triangles of both objects";
}

TEST_F(ImportObj, AnUnreadableFileLogsAndEveryLoadFails) {
    ToglImportObj obj(dir.file("missing.obj"), NO_ZERO, NO_ZERO, UNIT, 0.0, nullptr);
    // Logged by the constructor alone, since no load has run yet.
    EXPECT_EQ(errors(), 1);
    ToglObject mesh;
    EXPECT_FALSE(obj.load(mesh));
    ToglObjects registry;
    ToglNode node(&registry);
    EXPECT_FALSE(obj.load(node));
    ToglSceneNode scene(&registry, "", 0);
    // The registry is shared with the node above, which does no harm here because neither load
    // succeeds.
    EXPECT_FALSE(obj.load(scene, false));
    EXPECT_FALSE(obj.load(GUID_NULL, "x", mesh));
    TBBox3d box;
    EXPECT_FALSE(obj.getBounding(box));
}

TEST_F(ImportObj, MaterialLibrariesGiveTexturesFromTheModelsFolderWhateverTheWorkingFolder) {
    std::filesystem::create_directories(dir.file("model/tex"));
    test::runCommand("/usr/bin/convert -size 4x4 xc:red " + dir.file("model/tex/red.png"));
    // The texture path is relative to the model folder and not to the test's working folder, so it
    // can be found only by resolving it from there.
    dir.write("model/walls.mtl", "newmtl brick\nKd 1 1 1\nmap_Kd tex/red.png\n");
    const std::string file =
        dir.write("model/house.obj", std::string("mtllib \"walls.mtl\"\n") + TRIANGLE +
                                         "vt 0 0\nvt 1 0\nvt 0 1\no A\nusemtl brick\nf 1/1 2/2 3/3\n");
    // Kept to show that the load does not leave the process in another folder, which would change
    // how relative paths resolve everywhere else.
    const std::filesystem::path before = std::filesystem::current_path();
    // The importer holds a plain pointer to the generator, so the generator is declared first and
    // outlives it.
    ToglImportTextureGenerator generator(false);
    ToglImportObj obj(file, NO_ZERO, NO_ZERO, UNIT, 0.0, &generator);
    ASSERT_TRUE(obj.hasMatLib());
    ToglObject mesh;
    ASSERT_TRUE(obj.load(mesh));
    EXPECT_EQ(std::filesystem::current_path(), before);
    ASSERT_EQ(mesh.maxind(), 1);
    const ToglMaterial* material = mesh.getItemData(1)->material;
    ASSERT_NE(material->texture(), nullptr) << "the texture was found beside the model";
    EXPECT_EQ(material->texture()->width(), 4);
}

TEST_F(ImportObj, TheSelectionPicksTheImporterByExtension) {
    // The mixed case of the extension is deliberate: the selection must not depend on upper or
    // lower case.
    const std::string file = dir.write("Model.Obj", std::string(TRIANGLE) + "o A\nf 1 2 3\n");
    EXPECT_NE(dynamic_cast<ToglImportObj*>(
                  ToglImporter::getImporter(file, NO_ZERO, NO_ZERO, UNIT, 0, nullptr).get()),
              nullptr);
    EXPECT_EQ(ToglImporter::getImporter(dir.file("x.ifcxml"), NO_ZERO, NO_ZERO, UNIT, 0, nullptr), nullptr);
    const std::filesystem::path before = std::filesystem::current_path();
    const std::unique_ptr<ToglObject> mesh =
        ToglImporter::loadObject(file, NO_ZERO, makeFloat3d(0, 0, 1), NO_ZERO, UNIT, 0, 2, true);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(std::filesystem::current_path(), before);
    // The triangle lies at z = 0 and the target zero is at z = 1, so the lowest point comes out at
    // 0 - 1 = -1.
    EXPECT_FLOAT_EQ(mesh->getBoundBox().min.z, -1.0f) << "the target zero is subtracted";
    ToglObjects registry;
    const std::unique_ptr<ToglSceneNode> scene =
        ToglImporter::loadScene(file, &registry, NO_ZERO, NO_ZERO, NO_ZERO, UNIT, 0, 0, false);
    ASSERT_TRUE(scene);
    EXPECT_EQ(test::describe(*scene), ":1");
    EXPECT_EQ(ToglImporter::loadObject(dir.file("none.obj"), NO_ZERO, NO_ZERO, NO_ZERO, UNIT, 0, 0, false),
              nullptr);
}

TEST_F(ImportObj, TheWindowsLoadModelFilesThroughTheRegisteredSelection) {
    // A copy, needed at the end to put the loader back. The registration is shared by the whole
    // process, so the removal comes after the other checks.
    const ToglSceneFileLoader loader = sceneFileLoader();
    ASSERT_TRUE(loader) << "the import layer registers its scene loader when it is linked";
    const std::string file = dir.write("two.obj", std::string(TRIANGLE) + "o A\nf 1 2 3\no B\nf 3 2 1\n");
    ToglObjects registry;
    const std::unique_ptr<ToglSceneNode> scene =
        loader(file, &registry, NO_ZERO, makeFloat3d(0, 0, 1), NO_ZERO, UNIT, 0, 0, false);
    ASSERT_TRUE(scene);
    // A second registry keeps the directly loaded scene separate from the one the registered
    // loader filled.
    ToglObjects direct;
    const std::unique_ptr<ToglSceneNode> expected =
        ToglImporter::loadScene(file, &direct, NO_ZERO, makeFloat3d(0, 0, 1), NO_ZERO, UNIT, 0, 0, false);
    EXPECT_EQ(test::describe(*scene), test::describe(*expected));
    EXPECT_EQ(scene->getCount(3, true, false), 2);
    EXPECT_EQ(loader(dir.file("x.ifcxml"), &registry, NO_ZERO, NO_ZERO, NO_ZERO, UNIT, 0, 0, false), nullptr);
    // Taken away, it gives nothing; registered again for the other tests.
    registerSceneFileLoader({});
    EXPECT_FALSE(sceneFileLoader());
    registerSceneFileLoader(loader);
}

// A terrain grid with texture coordinates per point, quads and triangle pairs mixed.
constexpr const char* PYTHON_GRID = R"(
import sys, math
nx, ny = 9, 7
out = open(sys.argv[1], "w")
for j in range(ny):
    for i in range(nx):
        out.write("v %g %g %g\n" % (i, j, math.sin(i) * 0.3 + j * 0.1))
for j in range(ny):
    for i in range(nx):
        out.write("vt %g %g\n" % (i / (nx - 1), j / (ny - 1)))
out.write("o grid\n")
for j in range(ny - 1):
    for i in range(nx - 1):
        a = j * nx + i + 1
        b, c, d = a + 1, a + nx + 1, a + nx
        if (i + j) % 2:
            out.write("f %d/%d %d/%d %d/%d %d/%d\n" % (a, a, b, b, c, c, d, d))
        else:
            out.write("f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n" % (a, a, b, b, c, c, a, a, c, c, d, d))
)";

// The count assimp info gives after the word Akey.
int32_t assimpCount(const std::string& Ainfo, const std::string& Akey) {
    // Takes the first match in the text. Without one it gives -1, which equals no real count, so a
    // failed assimp run shows up as a failed comparison.
    std::smatch match;
    const std::regex pattern(Akey + ":\\s+(\\d+)");
    return std::regex_search(Ainfo, match, pattern) ? std::stoi(match[1]) : -1;
}

// The grid has 9 x 7 points and thus 8 x 6 = 48 cells. Cells with an odd i + j are written as one
// quad, the others as two triangles; as a quad is counted as two triangles, the total is 96 either
// way.
TEST_F(ImportObj, FilesFromPythonAndFromAssimpExportGiveAssimpsCounts) {
    const std::string python = dir.file("grid.obj");
    test::runPython(PYTHON_GRID, {python});
    // The same mesh through another writer: assimp's own OBJ, with normals and materials.
    test::runCommand("assimp export " + python + " " + dir.file("grid.ply") + " > /dev/null 2>&1");
    const std::string exported = dir.file("exported.obj");
    test::runCommand("assimp export " + dir.file("grid.ply") + " " + exported + " > /dev/null 2>&1");
    for (const std::string& file : {python, exported}) {
        SCOPED_TRACE(file);
        const std::string info = test::runCommand("assimp info " + file + " -s 2>/dev/null");
        ToglImportObj obj(file, NO_ZERO, NO_ZERO, UNIT, 0.0, nullptr);
        // Full expansion is switched off so that triangles can share corners; 96 triangles with
        // corners of their own would need 288 vertices.
        obj.setFullexpand(false);
        obj.setOptimize(false);
        ToglObject mesh;
        ASSERT_TRUE(obj.load(mesh));
        EXPECT_EQ(mesh.vertices().maxind(), assimpCount(info, "Vertices"));
        EXPECT_EQ(mesh.getCount(3), assimpCount(info, "Faces"));
        EXPECT_EQ(mesh.getCount(3), 8 * 6 * 2);
    }
}

struct TRangeCase {
    const char* name;
    std::string text;
    int32_t line;   // where reading stops, 0 when the file reads whole
    int32_t merged; // triangles of the merged load
};

// Numbers a mesh cannot hold in single precision: reading stops at their line with an error
// naming the file and the line, and everything built keeps finite, sharable corners. The
// first case overflowed the texture coordinates through the mapping and crashed the shared
// vertex search while the file itself switched full expansion off.
TEST_F(ImportObj, NumbersBeyondSinglePrecisionStopTheReadingAtTheirLine) {
    const std::string head = "d S-\n" + std::string(TRIANGLE);
    const std::vector<TRangeCase> cases = {
        {"texture coordinate through the mapping",
         head + "vt 1e308 0\no A\n#mapping 1 0 1e308 0 1 1\nf 1/1 2/1 3/1\n", 5, 0},
        {"point", head + "o A\nf 1 2 3\nv 1 2 -4e38\nf 1 2 4\n", 7, 1},
        {"matrix",
         head + "o P:3\n#prototype\nf 1 2 3\no I\n#reference 3\n#global_matrix 1 0 0 0 1e39 0 0 0 1 0 0 0\n",
         10, 1},
        {"mapping offset", head + "o A\n#mapping 1 0 -1e300 0 1 1\nf 1 2 3\n", 6, 0},
        {"reader setting", "d S- M 1 1e40 1\n" + std::string(TRIANGLE) + "o A\nf 1 2 3\n", 1, 0},
        {"largest single values still read",
         head + "vt 3e38 -3e38\no A\n#mapping 1 0 3e38 3e38 1 1e-7\nf 1/1 2/1 3/1\n", 0, 1},
    };
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the importer is built, because the constructor already logs the read
        // error.
        log.lines.clear();
        auto obj = importer(c.text);
        const std::string file = dir.file("model.obj");
        const bool named = std::any_of(log.lines.begin(), log.lines.end(), [&](const auto& l) {
            return l.first == PROCESSLOG_ERROR && l.second.find(file) != std::string::npos &&
                   l.second.find("line " + std::to_string(c.line) + ":") != std::string::npos;
        });
        EXPECT_EQ(named, c.line > 0);
        if (c.line == 0) {
            EXPECT_EQ(errors(), 0);
        }
        // Holds even where the bad number is on the same "d" line, as the S- in front of it has
        // already been applied.
        EXPECT_FALSE(obj->wavefront().m_fullexpand) << "the file's own setting holds";
        ToglObject merged;
        // A load that finds no triangles returns false, so the expected result follows from the
        // expected count.
        EXPECT_EQ(obj->load(merged), c.merged > 0);
        EXPECT_EQ(merged.getCount(3), c.merged);
        for (int32_t i = 1; i <= merged.vertices().maxind(); ++i) {
            const ToglVertexData& v = *merged.vertices().getItemData(i);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        // The result is not checked; the point is that building the optimized scene from the
        // partly read file runs to its end.
        obj->load(scene, true);
    }
}

struct TDamagedCase {
    const char* name;
    std::string text;
    bool merged; // whether the merged load finds anything
};

// Unlike a number out of range, an argument of the wrong kind does not end the reading: the good
// face after "f a b c" and "#mapping q" is still loaded. Cycles among parents and references must
// end without a mesh instead of recursing for ever, even where the file has a sound face.
TEST_F(ImportObj, DamagedFilesLoadWhatIsSoundWithinBoundedMemory) {
    // The garbage string is given an explicit length because it contains zero bytes, which would
    // otherwise cut it short. The id of twenty nines does not fit 64 bits, and the reference
    // beside it is the largest signed 64-bit value and matches no object; the face in A must load
    // all the same.
    const std::vector<TDamagedCase> cases = {
        {"truncated face", std::string(TRIANGLE) + "o A\nf 1 2", true},
        {"garbage bytes", std::string("\x00\xff\x01o\x00\nf \x7f\x80\n", 12) + "v 1 e 5\n", false},
        {"huge indices", std::string(TRIANGLE) + "f 2147483647 -2147483648 99999999999\nf 1 2 3\n", true},
        {"huge ids and references",
         std::string(TRIANGLE) + "o A:99999999999999999999\nf 1 2 3\no I\n#reference 9223372036854775807\n",
         true},
        {"unterminated quotes", std::string(TRIANGLE) + "o \"Site \"B\n#objectID \"{\nf 1 2 3\n", true},
        {"reference cycles",
         std::string(TRIANGLE) +
             "o X:1\n#parent 2\no Y:2\n#parent 1\no I:3\n#reference 1\n#parent 3\nf 1 2 3\n",
         false},
        {"self reference", std::string(TRIANGLE) + "o P:4\n#reference 4\nf 1 2 3\n", false},
        {"wrong argument kinds",
         std::string(TRIANGLE) + "o A\nf a b c\n#global_matrix x y\n#mapping q\nf 1 2 3\n", true},
    };
    for (const TDamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = importer(c.text);
        ToglObject merged;
        EXPECT_EQ(obj->load(merged), c.merged);
        // Nothing is made beyond three vertices per face line of the file.
        EXPECT_LE(merged.vertices().maxind(), 12);
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        obj->load(scene, true);
        // Uses the registry the scene load has already filled, so the limit below covers both
        // loads together.
        ToglNode node(&registry);
        obj->load(node);
        EXPECT_LE(registry.maxind(), 2);
    }
}

} // namespace
} // namespace vx
