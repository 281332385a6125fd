/*
 * Checks the object viewer's sources against real data: resource entries, scene streams, object
 * files and the XML form of the source list. The fixture writes resource files into a test folder
 * and opens them in the program's resource manager, which resource sources then ask for their
 * entries. File sources depend on the process's current folder, so a scope object switches it and
 * puts it back. Nodes are built on the fixture's registry through one scene, and the log lines of
 * a load are compared as well. The registered scene file loader is state shared by the whole
 * process, so the fixture remembers it and restores it after each test.
 */
#include "app/forms/viewer/UObjviewerSources.h"

#include "scene/graph/UoglSceneFileLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AssimpInfo.h"
#include "ObjviewerTestFiles.h"
#include "RecordingProcessLog.h"
#include "SceneRegistryTest.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "render/UoglScene.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglSceneNode.h"

namespace vx {
namespace {

// The process's current folder for one scope.
class TFolderScope {
public:
    // The old folder is read in the initializer, before the body switches. If Afolder does not
    // exist, current_path throws before the object is complete, so no destructor runs and the
    // folder stays as it was.
    explicit TFolderScope(const std::string& Afolder) : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(Afolder);
    }
    ~TFolderScope() { std::filesystem::current_path(m_saved); }

private:
    std::filesystem::path m_saved;
};

class ObjviewerSources : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        // The callback opens each written file in the resource manager; an index above 0 means
        // success. A failed assertion leaves only the callback, not SetUp.
        test::writeObjviewerResources(dir, objects, [](const std::string& Afile) {
            int32_t error = 0;
            ASSERT_GT(getResourceManager()->addWithError(Afile, 0, error, true, true, 0, -1), 0) << error;
        });
    }
    void TearDown() override {
        // One test registers an empty loader. Restoring it here also covers a test that ends
        // before its own restore, which would otherwise leave later tests without an importer.
        registerSceneFileLoader(m_loader);
        test::SceneRegistryTest::TearDown();
    }
    // The import layer's loader, registered when the program starts.
    const ToglSceneFileLoader m_loader = sceneFileLoader();

    // Writes one node tree with a stream header, as the scene stream source expects to read it.
    // The result of close is asserted, so a file that was not completed fails here and not later
    // as a puzzling load error. ASSERT_TRUE returns from the function, which is why it must return
    // void.
    void writeStream(const std::string& Apath, const ToglSceneNode& Anode) {
        std::filesystem::create_directories(getFilePath(Apath));
        TDataStreamFile out(Apath, STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
        Anode.writeToStream(out, nullptr);
        ASSERT_TRUE(out.close());
    }

    // Built over the fixture's registry, so a node loaded through it must report &objects as its
    // registry.
    ToglScene scene{&objects};
};

TEST_F(ObjviewerSources, XmlKeepsTypesIdsAndResourceIdsOfAtMost128Characters) {
    const std::string id128(128, 'R');
    TObjviewerSources list;
    // 130 characters go in and 128 must remain, so "XY" is lost.
    list.addSource(std::make_unique<TObjviewerSourceRes>(id128 + "XY"));
    list.addSource(std::make_unique<TObjviewerSourceObjfile>("/data/a b.obj"));
    list.addSource(std::make_unique<TObjviewerSourceSceneStream>("rel/x.stream"));
    list.addSource(std::make_unique<TObjviewerSourceRes>("OBJ_CUBE"));
    EXPECT_EQ(static_cast<TObjviewerSourceRes*>(list.getSource(1))->resid(), id128) << "cut on creation";

    TXMLFile file;
    file.setRoot(std::make_unique<TXMLTag>("sources"));
    TXMLTag& saved = *file.getRoot();
    list.save(saved);
    // What a reader skips: an unknown type, another element name, and a stored id that
    // is too long, which is cut.
    saved.newChild("source")->setParam("type", "TObjviewerSourceUnknown");
    // Carries a known type, so only the element name can be the reason for skipping it.
    saved.newChild("item")->setParam("type", "TObjviewerSourceRes");
    TXMLTag* longer = saved.newChild("source");
    longer->setParam("type", "TObjviewerSourceRes");
    // Shares the id of the fourth source on purpose: the list accepts duplicate ids, and the
    // searches below show which one wins.
    longer->setParamGuid("id", list.getSource(4)->id());
    longer->setParam("rid", std::string(200, 'Z'));

    const std::string path = dir.file("sources.xml");
    ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);
    auto xpath = [&](const std::string& Aquery) {
        // The output is trimmed so that it can be compared exactly, and copied into a string of
        // its own.
        return std::string(trimView(test::runCommand("xmllint --xpath '" + Aquery + "' " + path)));
    };
    // Four saved sources and the overlong one make 5. The unknown one has no id and "item" is
    // another element, so neither counts.
    EXPECT_EQ(xpath("count(/sources/source[@type and @id])"), "5");
    EXPECT_EQ(xpath("string(/sources/source[1]/@rid)"), id128);
    EXPECT_EQ(xpath("string(/sources/source[2]/@source)"), "/data/a b.obj");
    EXPECT_EQ(xpath("string(/sources/source[3]/@type)"), "TObjviewerSourceSceneStream");

    TObjviewerSources read;
    // Reads from the tags in memory, not from the written file. Of the six children, the unknown
    // type and "item" drop out, which leaves 4 + 1 = 5.
    read.load(saved);
    ASSERT_EQ(read.getSourceCount(), 5);
    const std::vector<std::string> types = {"TObjviewerSourceRes", "TObjviewerSourceObjfile",
                                            "TObjviewerSourceSceneStream", "TObjviewerSourceRes",
                                            "TObjviewerSourceRes"};
    const std::vector<std::string> idents = {id128, "/data/a b.obj", "rel/x.stream", "OBJ_CUBE",
                                             std::string(128, 'Z')};
    for (int32_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.getSource(i)->className(), types[i - 1]);
        EXPECT_EQ(read.getSource(i)->getIdent(), idents[i - 1]);
        // The fifth source was stored with the id of the fourth, so index 5 is compared with list
        // entry 4.
        EXPECT_EQ(read.getSource(i)->id(), list.getSource(i < 5 ? i : 4)->id());
    }

    // Reading again without reset appends the same sources; a search finds the first.
    read.load(saved);
    // After the second reading, 5 + 5 = 10 sources are held. The id of source 2 is now at 2 and 7,
    // that of source 4 at 4, 5, 9 and 10; the lowest index is expected.
    EXPECT_EQ(read.getSourceCount(), 10);
    EXPECT_EQ(read.search(list.getSource(2)->id()), 2);
    EXPECT_EQ(read.search(list.getSource(4)->id()), 4);
    EXPECT_EQ(read.search(newGuid()), 0);
    EXPECT_EQ(read.search(GUID_NULL), 0);
}

TEST_F(ObjviewerSources, ListIndicesDeletionAndDroppingInvalidSources) {
    const std::string present = dir.file("present.obj");
    dir.write("present.obj", "v 0 0 0\n");
    TObjviewerSources list;
    list.addSource(std::make_unique<TObjviewerSourceObjfile>(present));
    list.addSource(std::make_unique<TObjviewerSourceObjfile>(dir.file("missing.obj")));
    // Valid although the file holds no scene stream: validation asks whether the data can be
    // reached, not whether it can be read.
    list.addSource(std::make_unique<TObjviewerSourceSceneStream>(present));
    list.addSource(std::make_unique<TObjviewerSourceRes>(""));
    list.addSource(std::make_unique<TObjviewerSourceRes>("OBJ_CUBE"));
    list.addSource(std::make_unique<TObjviewerSourceRes>("NOT_HELD"));
    // Ids are taken before anything is deleted, because indices shift and deleted sources are
    // gone. Sources 1, 3 and 5 have reachable data; 2, 4 and 6 do not.
    const TGUID kept[] = {list.getSource(1)->id(), list.getSource(3)->id(), list.getSource(5)->id()};
    for (const auto& [index, valid] :
         std::vector<std::pair<int32_t, bool>>{{0, false}, {1, true}, {6, true}, {7, false}})
        EXPECT_EQ(list.checkIndex(index), valid) << index;
    EXPECT_EQ(list.getSource(7), nullptr);

    // Names the same resource entry as source 5 but is another source, so an equal resource id
    // must not be enough to delete the one in the list.
    TObjviewerSourceRes stranger("OBJ_CUBE");
    list.deleteSource(&stranger);
    EXPECT_EQ(list.getSourceCount(), 6) << "a source not in the list is left alone";

    list.deleteInvalid();
    ASSERT_EQ(list.getSourceCount(), 3);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(list.getSource(i)->id(), kept[i - 1]);

    // The list holds the former sources 1, 3 and 5. Deleting the second leaves 1 and 5, then
    // deleting index 1 leaves the former 5, which is kept[2].
    list.deleteSource(list.getSource(2));
    list.deleteSource(1);
    ASSERT_EQ(list.getSourceCount(), 1);
    EXPECT_EQ(list.getSource(1)->id(), kept[2]);

    // The list now gets a stream source whose file is gone, and closing objects.res takes the
    // entry from under OBJ_CUBE. Both kinds of source must notice the loss afterwards.
    std::filesystem::remove(present);
    list.addSource(std::make_unique<TObjviewerSourceSceneStream>(present));
    getResourceManager()->deleteResource(dir.file("objects.res"));
    list.deleteInvalid();
    EXPECT_EQ(list.getSourceCount(), 0) << "every source lost its data";
}

// One resource id with the outcome of loading it. An empty message means that the load must log
// nothing at all.
struct TResourceCase {
    const char* rid;
    bool node;
    int32_t triangles; // counted with every placement
    const char* message;
    // The error the program's process log then holds; none when empty.
    const char* error = "";
};

TEST_F(ObjviewerSources, ResourceEntriesBuildNodesByTheirType) {
    test::TApplicationLogScope logScope;
    // A separate cube supplies the triangle count, so the expected numbers follow the test shape
    // instead of being fixed here.
    const std::unique_ptr<ToglObject> cube = test::makeCube();
    const int32_t perCube = cube->getCount(3);
    ASSERT_GT(perCube, 0);
    // The group, the node and the scene each place the cube twice; a cube of 12 triangles would
    // give 24. NODE_BAD still yields a node, but an empty one, together with an error line. TEX_T
    // and NOT_HELD yield neither a node nor a log line.
    const std::vector<TResourceCase> cases = {
        {"OBJ_CUBE", true, perCube, "Lade Objekt Cube"},
        {"GROUP_G", true, 2 * perCube, "Lade Objektgruppe Lamp"},
        {"NODE_N", true, 2 * perCube, "Lade Struktur Node"},
        {"SCENE_S", true, 2 * perCube, "Lade Szene Scene"},
        {"NODE_BAD", true, 0, "Lade Struktur Damaged",
         "The 3-D object \"NODE_BAD\" cannot be loaded from the resource files."},
        {"TEX_T", false, 0, ""},
        {"NOT_HELD", false, 0, ""},
    };
    for (const TResourceCase& c : cases) {
        SCOPED_TRACE(c.rid);
        // The lines are checked by position from 0, so those of the previous case must go first.
        logScope.log.lines.clear();
        TObjviewerSourceRes source(c.rid);
        std::unique_ptr<ToglSceneNodeInterface> node = source.load(scene);
        ASSERT_EQ(node != nullptr, c.node);
        if (node) {
            EXPECT_EQ(node->getObjects(), &objects);
            EXPECT_EQ(node->tag(), 0);
            EXPECT_EQ(node->getCount(3, true, false), c.triangles);
            EXPECT_EQ(node->hasData(), c.triangles > 0);
        }
        if (*c.message) {
            // The loading message comes first and the error, if there is one, second; the exact
            // count also catches extra lines.
            ASSERT_EQ(logScope.log.lines.size(), *c.error ? 2u : 1u);
            EXPECT_EQ(logScope.log.lines[0].second, c.message);
            if (*c.error)
                EXPECT_EQ(logScope.log.lines[1], std::make_pair(PROCESSLOG_ERROR, std::string(c.error)));
        } else {
            EXPECT_TRUE(logScope.log.lines.empty());
        }
    }
    // The scene keeps its tree: a child "Part" with both placements.
    std::unique_ptr<ToglSceneNodeInterface> node = TObjviewerSourceRes("SCENE_S").load(scene);
    // Asserted before the child is fetched. Children count from 1 here, so getChild(1) is the only
    // one.
    ASSERT_EQ(node->getChildCount(), 1);
    EXPECT_EQ(node->getChild(1)->getName(), "Part");
    EXPECT_EQ(node->getCount(0, false, false), 2);
}

TEST_F(ObjviewerSources, ResourceSourcesNameThemselvesFromTheInventories) {
    TObjviewerSourceRes cube("OBJ_CUBE");
    EXPECT_EQ(cube.getIdent(), "OBJ_CUBE");
    EXPECT_EQ(cube.getName(false), "Cube");
    // Only the folder's presence is checked, which leaves the layout of the long name open.
    EXPECT_NE(cube.getName(true).find("Bodies"), std::string::npos) << cube.getName(true);
    ASSERT_NE(cube.getResource(), nullptr);
    EXPECT_EQ(getFileName(cube.getResource()->resource().filename()), "objects.res");
    EXPECT_TRUE(cube.validate());

    // Held by the resource file but without an inventory text: both names fall back to the id, and
    // the source is valid all the same.
    TObjviewerSourceRes undescribed("XML_X");
    EXPECT_EQ(undescribed.getName(false), "XML_X");
    EXPECT_EQ(undescribed.getName(true), "XML_X");
    EXPECT_TRUE(undescribed.validate());

    TObjviewerSourceRes missing("NOT_HELD");
    EXPECT_EQ(missing.getResource(), nullptr);
    EXPECT_FALSE(missing.validate());
    EXPECT_FALSE(TObjviewerSourceRes("").validate());
}

TEST_F(ObjviewerSources, SceneStreamsReadByARelativeNameLeaveTheCurrentFolder) {
    test::TApplicationLogScope logScope;
    ToglObject* cube = objects.loadItemFromResource("OBJ_CUBE");
    ASSERT_NE(cube, nullptr);
    {
        // The original tree lives only in this block, so the nodes checked later come from the
        // files.
        const std::unique_ptr<ToglSceneNode> full = test::makeObjviewerScene(objects, cube);
        writeStream(dir.file("streams/scene.stream"), *full);
        writeStream(dir.file("streams/empty.stream"), ToglSceneNode(&objects, "Empty"));
    }
    dir.write("streams/damaged.stream", "damaged bytes");
    const std::string work = dir.file("work");
    std::filesystem::create_directories(work);
    // "work" lies beside "streams", so "../streams/" leads to the files only while this is the
    // current folder.
    const TFolderScope folder(work);
    const std::string before = getCurrentFolder();

    struct TCase {
        const char* file;
        int32_t triangles; // 0: no node
    };
    // The empty stream is well formed, yet its node has no data, and the source returns null as it
    // does for a damaged or missing file.
    for (const TCase& c : {TCase{"scene.stream", 2 * cube->getCount(3)}, TCase{"empty.stream", 0},
                           TCase{"damaged.stream", 0}, TCase{"missing.stream", 0}}) {
        SCOPED_TRACE(c.file);
        logScope.log.lines.clear();
        TObjviewerSourceSceneStream source(std::string("../streams/") + c.file);
        std::unique_ptr<ToglSceneNodeInterface> node = source.load(scene);
        ASSERT_EQ(node != nullptr, c.triangles > 0);
        if (node) {
            EXPECT_EQ(node->getCount(3, true, false), c.triangles);
            EXPECT_EQ(node->getObjects(), &objects);
        }
        // Checked for failed loads too, since reading switches to the stream's folder for a while.
        EXPECT_EQ(getCurrentFolder(), before);
        ASSERT_FALSE(logScope.log.lines.empty());
        // Only the first line is compared, because a failing load may log more. It names the file
        // without its folder.
        EXPECT_EQ(logScope.log.lines[0].second, std::string("Lade Scenestream \"") + c.file + "\"");
    }
}

TEST_F(ObjviewerSources, FileNamesFollowTheCurrentFolder) {
    std::filesystem::create_directories(dir.file("a/b"));
    // The model file is never created: the identification and both names come from the path alone.
    TObjviewerSourceObjfile source(dir.file("a/b/model.obj"));
    EXPECT_EQ(source.getIdent(), dir.file("a/b/model.obj"));
    EXPECT_EQ(source.getName(false), "model.obj");
    {
        // The long name follows the folder at the time of the call. From "a" it is "b/model.obj";
        // the block ends this scope before the next one moves into "a/b", where only "model.obj"
        // remains.
        const TFolderScope folder(dir.file("a"));
        EXPECT_EQ(source.getName(true), "b/model.obj");
    }
    const TFolderScope folder(dir.file("a/b"));
    EXPECT_EQ(source.getName(true), "model.obj");
}

TEST_F(ObjviewerSources, ObjectFilesGoThroughTheRegisteredImporter) {
    // A 3 x 2 grid of squares, each split into two triangles, with shared corners.
    std::string obj = "o grid\n";
    // Writes 3 rows of 4 corners, 12 vertices in all, with x running fastest.
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 3; ++x)
            obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Index of the square's first corner; OBJ files count vertices from 1 and a row has 4.
            // For x = 2, y = 1 this is 7, and the triangles are 7 8 12 and 7 12 11.
            const int a = y * 4 + x + 1;
            obj +=
                "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 5) + "\n";
            obj +=
                "f " + std::to_string(a) + " " + std::to_string(a + 5) + " " + std::to_string(a + 4) + "\n";
        }
    const std::string path = dir.file("grid.obj");
    dir.write("grid.obj", obj);
    TObjviewerSourceObjfile source(path);
    ASSERT_TRUE(source.validate());
    ASSERT_TRUE(m_loader) << "the import layer registers its loader";
    // An empty loader stands for a program without importers; the file itself is valid, so null
    // can only come from the missing loader.
    registerSceneFileLoader({});
    EXPECT_EQ(source.load(scene), nullptr) << "no importer registered";

    registerSceneFileLoader(m_loader);
    std::unique_ptr<ToglSceneNodeInterface> node = source.load(scene);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getObjects(), &objects);
    const std::string info = test::runCommand("assimp info " + path + " -s 2>/dev/null");
    // The assimp tool serves as an independent reference. The vertex count is not fixed at 12,
    // because an importer may split or join corners.
    EXPECT_EQ(node->getCount(1, true, false), test::assimpCount(info, "Vertices")) << info;
    EXPECT_EQ(node->getCount(3, true, false), test::assimpCount(info, "Faces")) << info;
    // 3 x 2 squares with two triangles each, a fixed number that does not depend on the tool's
    // output.
    EXPECT_EQ(node->getCount(3, true, false), 12);
}

} // namespace
} // namespace vx
