/*
 * Builds a small scene of nodes and checks the tree made from it against exact listings of its
 * entries. State is followed both ways: from nodes into entries when a tree is built or updated,
 * and from entry flags back into nodes after a click, a flag change or a loaded world view. Each
 * test makes its own control and tree over the scene of the fixture, which is built anew for each
 * test. Entries are looked up by text and nodes by name, so a test can change one side and look at
 * the other.
 */
#include "ui/trees/UTreeViewScene.h"

#include "core/UDBArrays.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "ui/UPalette.h"
#include "ui/trees/USceneView.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"

#include "SceneTestObjects.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "UiTestSupport.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace vx {
namespace {

// Saving and loading use the same set of bits, so the round trip covers expansion and flags of
// folders and other entries, matched by id.
constexpr int32_t worldViewBits =
    tvhId | tvhFolderFlags | tvhEntryFlags | tvhEntryExpanded | tvhFolderExpanded;

// A scene of roads, lamps and hidden parts:
//   Scene                      no contents
//     Roads                    no contents
//       Road A                 OBJ_ROAD
//       Road B (invisible)     OBJ_BRIDGE and an object without metadata
//     Lamps                    OBJ_LAMP
//       Lamp 1 (hidden)        OBJ_LAMP1
//     Unlit                    no contents, only a hidden child
//       Lamp 2 (hidden)        OBJ_LAMP2
//     Ghost                    no contents
//       Veil (hidden)          no contents
//         Inner                OBJ_INNER
class SceneTreeTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the program is started on this folder, and the user
    // data folder points into it.
    test::TTempDir m_dir;
    std::unique_ptr<test::TStartedProgram> m_program;
    std::string m_savedFolder;
    std::unique_ptr<ToglObjects> m_objects;
    std::unique_ptr<ToglSceneNode> m_scene;
    // Borrowed pointers by node name; the scene owns the nodes. A name whose node a test deletes
    // must not be looked up afterwards.
    std::map<std::string, ToglSceneNode*> m_nodes;

    // The program has to run before its application object is changed, and the registries are made
    // before the first scene objects. TearDown goes the opposite way.
    void SetUp() override {
        initColors(true);
        m_program = std::make_unique<test::TStartedProgram>(m_dir);
        m_savedFolder = application().userDataFolder;
        application().userDataFolder = m_dir.path() + "/";
        createOglRegistries();
        m_objects = std::make_unique<ToglObjects>();
        m_scene = std::make_unique<ToglSceneNode>(m_objects.get(), "Scene");
        m_nodes["Scene"] = m_scene.get();
        add("Scene", "Roads", {});
        add("Roads", "Road A", {"OBJ_ROAD"});
        // Invisible is not the same as hidden: Road B keeps its entry with the visible bit clear,
        // while a hidden node gets no entry in the plain tree.
        add("Roads", "Road B", {"OBJ_BRIDGE", ""})->setVisible(false, false);
        add("Scene", "Lamps", {"OBJ_LAMP"});
        add("Lamps", "Lamp 1", {"OBJ_LAMP1"}, true);
        add("Scene", "Unlit", {});
        add("Unlit", "Lamp 2", {"OBJ_LAMP2"}, true);
        add("Scene", "Ghost", {});
        add("Ghost", "Veil", {}, true);
        add("Veil", "Inner", {"OBJ_INNER"});
    }
    // The nodes were given a pointer to the object list, so the scene goes first, then the list,
    // then the registries. The user data folder is put back while the program still runs.
    void TearDown() override {
        m_scene.reset();
        m_objects.reset();
        freeOglRegistries();
        application().userDataFolder = m_savedFolder;
        m_program.reset();
    }

    // A node below Aparent placing one cube per listed metadata text ("" for none).
    ToglSceneNode* add(const std::string& Aparent, const std::string& Aname,
                       std::initializer_list<const char*> Aobjects, bool Ahide = false) {
        // The parent must have been added before, since at() throws for an unknown name.
        auto node = std::make_unique<ToglSceneNode>(m_objects.get(), Aname);
        placeObjects(*node, Aobjects);
        node->getNode()->setHide(Ahide);
        // Taken before the move below, which leaves the unique_ptr empty.
        ToglSceneNode* made = node.get();
        m_nodes.at(Aparent)->addChild(std::move(node));
        m_nodes[Aname] = made;
        return made;
    }
    // Returns void because ASSERT_NE needs that. A failed assertion leaves this helper but not the
    // test that called it.
    void placeObjects(ToglSceneNode& Anode, std::initializer_list<const char*> Aobjects) {
        for (const char* text : Aobjects) {
            std::unique_ptr<ToglObject> cube = test::makeCube(static_cast<float>(m_objects->maxind()));
            // An object without metadata is listed under the text "no name".
            if (*text)
                cube->setMetadata(std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, text));
            ASSERT_NE(Anode.getNode()->addObjectStaticIdent(std::move(cube)), nullptr);
        }
    }
    ToglSceneNode* node(const std::string& Aname) { return m_nodes.at(Aname); }
};

// "type:text" of every entry below Aroot in pre-order, with "-" for an entry whose visible
// bit is clear.
std::vector<std::string> listing(TTreeViewEntry* Aroot) {
    // A visible Road A gives "4:Road A" and an invisible Road B "4:Road B-". Object entries end in
    // "-" as well, since their bit is clear.
    std::vector<std::string> out;
    TTreeViewEntryIterator it(Aroot);
    // setFirst stands on Aroot itself, so the getNext after it leaves Aroot out of the list.
    for (bool ok = it.setFirst() && it.getNext(); ok; ok = it.getNext())
        out.push_back(std::to_string(it.current()->typ) + ":" + it.current()->text +
                      (it.current()->flags & 1 ? "" : "-"));
    return out;
}

TTreeViewEntry* entryOf(TTreeViewOwn& Atv, const std::string& Atext) {
    return Atv.root()->search(Atext, tveMatchText, true);
}

TEST_F(SceneTreeTest, ShownNodesFoldersAndObjectEntries) {
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneScene plain(&tv, m_scene.get());
    plain.createTree();
    // Hidden nodes are left out; a node without contents whose children are all hidden is a
    // leaf, and the folder whose only shown node lies below a hidden one goes away.
    EXPECT_EQ(listing(tv.root()), (std::vector<std::string>{"0:Scene", "0:Roads", "4:Road A", "4:Road B-",
                                                            "4:Lamps", "4:Unlit"}));
    // Roads has no contents and shown children, so it is a folder and starts expanded. Lamps has
    // contents of its own, so it is a node entry and starts collapsed.
    EXPECT_TRUE(entryOf(tv, "Roads")->expanded);
    EXPECT_FALSE(entryOf(tv, "Lamps")->expanded);
    EXPECT_EQ(entryOf(tv, "Road A")->tagid(), node("Road A")->id());
    EXPECT_EQ(plain.getScene(entryOf(tv, "Road B")), node("Road B"));
    EXPECT_EQ(plain.getEntry(node("Lamps")), entryOf(tv, "Lamps"));
    // Inner is not hidden itself, but it lies below the hidden Veil and so has no entry.
    EXPECT_EQ(plain.getEntry(node("Inner")), nullptr);

    TTreeViewOwn all(nullptr);
    TTreeViewSceneComplete complete(&all, m_scene.get());
    complete.createTree();
    // Unlit keeps type 4 although its hidden child is listed here. Ghost is a folder, because
    // Inner, which is not hidden, lies further down below Veil.
    EXPECT_EQ(listing(all.root()),
              (std::vector<std::string>{"0:Scene", "0:Roads", "4:Road A", "1:OBJ_ROAD-", "4:Road B-",
                                        "1:OBJ_BRIDGE-", "1:no name-", "4:Lamps", "1:OBJ_LAMP-", "4:Lamp 1",
                                        "1:OBJ_LAMP1-", "4:Unlit", "4:Lamp 2", "1:OBJ_LAMP2-", "0:Ghost",
                                        "0:Veil", "4:Inner", "1:OBJ_INNER-"}));
    const TTreeViewEntry* object = entryOf(all, "OBJ_BRIDGE");
    EXPECT_EQ(object->visiblechecker, 0) << "objects have no check box";
    // Content objects count from 1, so this is the first object of Road B. The entry is tied to it
    // by the object's oid.
    EXPECT_EQ(object->tag, node("Road B")->getNode()->contents()->getContentObject(1)->oid());
    // An object entry stands for no node, so the lookup gives null instead of the node above it.
    EXPECT_EQ(complete.getScene(object), nullptr);
}

TEST_F(SceneTreeTest, CheckBoxesSwitchNodesAndHiddenChildrenFollow) {
    TSceneView form(nullptr);
    form.setScene(m_scene.get());
    TTreeViewOwn& tv = *form.TV;
    // Symbols in plain colours: 7 the checked box, 8 the unchecked one.
    tv.images().clear(16);
    for (int32_t i = 0; i < 12; ++i)
        tv.images().add(uitest::symbol(i == 7 ? Qt::red : i == 8 ? Qt::green : Qt::gray));
    form.show();
    // Lets the form be laid out and painted before rows are measured and clicked.
    QApplication::processEvents();
    TTreeViewEntry* lamps = entryOf(tv, "Lamps");
    int32_t top = 0;
    ASSERT_TRUE(tv.getEntryTop(lamps, top));
    QPoint box(-1, -1);
    QRect symbol;
    // Scans the row from its right edge, 3 pixels below its top, and stops at the first pixel that
    // hits the check box. A box.x() still at -1 afterwards means none was found.
    for (int x = tv.width() - 1; x >= 0 && box.x() < 0; --x) {
        const TTreeViewOwnHotRegion hit = tv.hitTest(x, top + 3);
        if (hit.region == tvoRegionChecker) {
            box = QPoint(x, top + 3);
            symbol = hit.rect.fillArea();
        }
    }
    ASSERT_GE(box.x(), 0) << "the row shows a check box";
    // The colour at the middle of the symbol tells which image was painted: red is image 7,
    // checked, and green is image 8, unchecked.
    EXPECT_EQ(uitest::grabbed(tv).pixelColor(symbol.center()), QColor(Qt::red));

    uitest::click(&tv, box);
    EXPECT_FALSE(node("Lamps")->isVisible());
    EXPECT_FALSE(node("Lamp 1")->isVisible()) << "a hidden child follows its node";
    EXPECT_TRUE(node("Scene")->isVisible());
    EXPECT_EQ(uitest::grabbed(tv).pixelColor(symbol.center()), QColor(Qt::green)) << "painted unchecked";

    uitest::click(&tv, box);
    EXPECT_TRUE(node("Lamps")->isVisible());
    EXPECT_TRUE(node("Lamp 1")->isVisible());

    // Below a switched node only the hidden children follow; shown ones keep their state.
    form.tree()->root()->search(node("Roads")->id(), true)->setFlags(1, 1, false);
    form.tree()->updateScene(entryOf(tv, "Roads"), false);
    EXPECT_FALSE(node("Roads")->isVisible());
    EXPECT_TRUE(node("Road A")->isVisible());
}

TEST_F(SceneTreeTest, FlagsSpreadOverAMultiSelection) {
    TTreeViewOwn tv(nullptr);
    // Has to be on before the loop below, which adds three entries to one selection.
    tv.AllowMultiselect = true;
    TTreeViewSceneScene tree(&tv, m_scene.get());
    tree.createTree();
    // With true as second argument the entry joins the selection; the call with false further down
    // replaces the selection.
    for (const char* name : {"Road A", "Lamps", "Unlit"})
        tv.resetSelected(entryOf(tv, name), true, false, false);
    const std::unique_ptr<TDBObject> selected = tree.getSelectedScenes();
    // Lists count from 1 and maxind is the last index, so 3 means three nodes, in tree order.
    ASSERT_EQ(selected->maxind(), 3);
    EXPECT_EQ(selected->getObject(1), node("Road A"));
    EXPECT_EQ(selected->getObject(3), node("Unlit"));

    TTreeViewEntry* lamps = entryOf(tv, "Lamps");
    lamps->setFlags(1, 1, false);
    tree.checkAndUpdate(lamps);
    // Lamp 1 and Lamp 2 are not selected and have no entries here; they go invisible as hidden
    // children of Lamps and Unlit.
    for (const char* name : {"Road A", "Lamps", "Unlit", "Lamp 1", "Lamp 2"})
        EXPECT_FALSE(node(name)->isVisible()) << name;
    EXPECT_EQ(entryOf(tv, "Road A")->flags & 1, 0);
    EXPECT_TRUE(node("Roads")->isVisible()) << "not selected";

    // With one selected entry only that entry's node changes.
    tv.resetSelected(entryOf(tv, "Road A"), false, false, false);
    entryOf(tv, "Road A")->setFlags(1, 2, false);
    tree.checkAndUpdate(entryOf(tv, "Road A"));
    EXPECT_TRUE(node("Road A")->isVisible());
    EXPECT_FALSE(node("Lamps")->isVisible());
}

TEST_F(SceneTreeTest, RebuildOverAChangedSceneKeepsEntries) {
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneScene tree(&tv, m_scene.get());
    tree.createTree();
    TTreeViewEntry* roads = entryOf(tv, "Roads");
    TTreeViewEntry* roadA = entryOf(tv, "Road A");
    // These values differ from what a new entry would get: Roads starts expanded, and Road A's
    // node is still visible. An entry initialised again would therefore show up below.
    roads->expanded = false;
    roadA->setFlags(1, 1, false);
    tv.resetSelected(entryOf(tv, "Unlit"), false, false, false);

    add("Roads", "Road C", {"OBJ_ROAD"});
    // Hiding Unlit must remove its entry, which has the focus, and showing Veil must bring in
    // Ghost, Veil and Inner.
    node("Unlit")->getNode()->setHide(true);
    node("Veil")->getNode()->setHide(false);
    tree.addById(m_scene.get());

    EXPECT_EQ(entryOf(tv, "Roads"), roads) << "kept in place";
    EXPECT_EQ(entryOf(tv, "Road A"), roadA);
    EXPECT_FALSE(roads->expanded) << "not initialised again";
    EXPECT_EQ(roadA->flags & 1, 0);
    EXPECT_EQ(tv.selected(), nullptr) << "the focused entry went with its node";
    EXPECT_EQ(listing(tv.root()),
              (std::vector<std::string>{"0:Scene", "0:Roads", "4:Road A-", "4:Road B-", "4:Road C", "4:Lamps",
                                        "0:Ghost", "0:Veil", "4:Inner"}));
    tree.createTree();
    EXPECT_TRUE(entryOf(tv, "Roads")->expanded) << "a new tree starts over";
}

TEST_F(SceneTreeTest, UpdateTreeReplacesObjectEntriesAndFollowsTheScene) {
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneComplete tree(&tv, m_scene.get());
    tree.createTree();
    const std::vector<std::string> built = listing(tv.root());
    tv.resetSelected(entryOf(tv, "OBJ_BRIDGE"), false, false, false);
    // Run twice, since object entries added without removing the old ones would grow the listing
    // with each update.
    tree.updateTree();
    tree.updateTree();
    EXPECT_EQ(listing(tv.root()), built) << "object entries are not doubled";
    EXPECT_EQ(tv.selected(), nullptr) << "a replaced entry is not left focused";

    // OBJ_SIGN is placed after OBJ_ROAD on the same node, so its entry is expected right behind
    // it.
    placeObjects(*node("Road A"), {"OBJ_SIGN"});
    node("Road A")->setVisible(false, false);
    node("Road B")->setVisible(true, false);
    // An entry whose node has gone is passed over.
    node("Ghost")->deleteChild(node("Veil"), true);
    tree.updateTree();
    const std::vector<std::string> after = listing(tv.root());
    const std::vector<std::string> expected{"0:Scene",     "0:Roads",  "4:Road A-",     "1:OBJ_ROAD-",
                                            "1:OBJ_SIGN-", "4:Road B", "1:OBJ_BRIDGE-", "1:no name-"};
    // Guards the iterator range below, which would run past the end of a shorter listing.
    ASSERT_GE(after.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + expected.size()), expected);
    // Updating does not remove entries of deleted nodes: Inner went with Veil, yet its object
    // entry is still the last one.
    EXPECT_EQ(after.back(), "1:OBJ_INNER-");
}

TEST_F(SceneTreeTest, WorldViewFilesRoundTrip) {
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneScene tree(&tv, m_scene.get());
    tree.createTree();
    // The bits are set against the nodes, which are still visible for Road A and invisible for
    // Road B. The file must therefore hold the state of the entries.
    entryOf(tv, "Roads")->expanded = false;
    entryOf(tv, "Road A")->setFlags(1, 1, false);
    entryOf(tv, "Road B")->setFlags(1, 2, false);
    const std::string file = m_dir.file("evening.tree.xml");
    ASSERT_TRUE(tree.save(file, worldViewBits));

    int exit = -1;
    // A separate XML parser judges the file, so the check does not rest on the program's own
    // reader.
    test::runCommand("xmllint --noout " + test::shellQuote(file) + " 2>&1", &exit);
    EXPECT_EQ(exit, 0);
    auto xpath = [&](const std::string& Aexpression) { return test::xmlXPath(file, Aexpression); };
    EXPECT_EQ(xpath("string(/zvdatafile/description/content[@type='application']/@name)"),
              "TTreeViewSceneScene");
    const std::string roadA = "//worldtreeview//*[@id='" + guidToStr(node("Road A")->id()) + "']";
    // Exactly one element may carry the node's id, as loading matches entries by it.
    EXPECT_EQ(xpath("count(" + roadA + ")"), "1");
    EXPECT_EQ(xpath("count(//worldtreeview//*[@id='" + guidToStr(node("Road B")->id()) + "'])"), "1");

    // Another state in between, then the file puts the saved one back, nodes included.
    entryOf(tv, "Roads")->expanded = true;
    entryOf(tv, "Road A")->setFlags(1, 2, false);
    entryOf(tv, "Road B")->setFlags(1, 1, false);
    // Carries the changed bits into the nodes. Road A is now visible, so finding it invisible
    // after the load proves that load reaches the nodes too.
    tree.updateScene();
    ASSERT_TRUE(node("Road A")->isVisible());
    ASSERT_TRUE(tree.load(file, worldViewBits));
    EXPECT_FALSE(entryOf(tv, "Roads")->expanded);
    EXPECT_EQ(entryOf(tv, "Road A")->flags & 1, 0);
    EXPECT_EQ(entryOf(tv, "Road B")->flags & 1, 1);
    EXPECT_FALSE(node("Road A")->isVisible());
    EXPECT_TRUE(node("Road B")->isVisible());

    // A tree built anew over the same scene finds its entries by the nodes' ids.
    TTreeViewOwn other(nullptr);
    TTreeViewSceneScene again(&other, m_scene.get());
    again.createTree();
    // Nothing but the scene is shared with the first tree, so the match can rest on no entry
    // pointer.
    ASSERT_TRUE(again.load(file, worldViewBits));
    EXPECT_FALSE(entryOf(other, "Roads")->expanded);
    EXPECT_EQ(entryOf(other, "Road A")->flags & 1, 0);

    // Without a world view, or from a file that cannot be read, nothing changes.
    const std::vector<std::string> state = listing(tv.root());
    // Well formed but without the child "worldtreeview", unlike the next file, which breaks off
    // inside an attribute.
    TXMLTag bare("zvdatafile");
    EXPECT_FALSE(tree.load(bare, worldViewBits));
    { std::ofstream(m_dir.file("broken.tree.xml")) << "<zvdatafile><worldtreeview><entry id="; }
    EXPECT_FALSE(tree.load(m_dir.file("broken.tree.xml"), worldViewBits));
    EXPECT_FALSE(tree.load(m_dir.file("missing.tree.xml"), worldViewBits));
    EXPECT_EQ(listing(tv.root()), state);
    // The folder "no/such" does not exist, so the file cannot be opened for writing.
    EXPECT_FALSE(tree.save(m_dir.file("no/such/folder.tree.xml"), worldViewBits));
}

TEST_F(SceneTreeTest, WorldviewsListsOnlyTreeFiles) {
    const std::string base = m_dir.file("views") + "/";
    // A folder whose name fits the pattern must be left out, so two of the five names here remain.
    std::filesystem::create_directories(base + "sub.tree.xml");
    for (const char* name : {"b.tree.xml", "a.tree.xml", "plain.xml", "tree.xml.bak"})
        std::ofstream(base + name) << "<x/>";
    const std::unique_ptr<TDBStrings> views = TTreeViewScene::getWorldviews(base);
    ASSERT_EQ(views->maxind(), 2);
    // The files were made with b first, so this order comes from sorting.
    EXPECT_EQ(views->getString(1), base + "a.tree.xml");
    EXPECT_EQ(views->getString(2), base + "b.tree.xml");
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(TTreeViewScene::getWorldviews(m_dir.file("none") + "/")->maxind(), 0);
}

TEST_F(SceneTreeTest, SearchFocusesTheNextMatch) {
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneScene tree(&tv, m_scene.get());
    tree.createTree();
    EXPECT_FALSE(tree.isSelection());
    // Matches part of a text and ignores case. With nothing selected the search starts at the top,
    // where Roads comes before Road A.
    tree.search("road");
    EXPECT_EQ(tree.getSelectedScene(), node("Roads"));
    tree.search("road");
    EXPECT_EQ(tree.getSelectedScene(), node("Road A"));
    // The first call goes on from Road A to Lamps. The second starts behind Lamps, finds no other
    // match and comes round to it again.
    tree.search("LAMPS");
    tree.search("LAMPS");
    EXPECT_EQ(tree.getSelectedScene(), node("Lamps")) << "wraps around to itself";
    // A text without a match leaves the selection as it was.
    tree.search("nothing");
    EXPECT_EQ(tree.getSelectedScene(), node("Lamps"));
}

} // namespace
} // namespace vx
