/*
 * Drives a TObjviewerTree over a TTreeViewOwn with real resource, object and scene stream files,
 * and checks that the entries, the source list and the resource manager's open files stay in step.
 * Each source hangs on one item entry, matched by the source's id in the entry's tagid(), while
 * folders carry no source. The resource manager is shared by all trees in the process, so the
 * tests tell the viewer's files from others by OBJVIEWER_RESOURCE_TAG. The tests cover adding,
 * searching and deleting, and then saving the state to XML and loading it into further trees.
 */
#include "app/forms/viewer/UObjviewerTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ObjviewerTestFiles.h"
#include "SceneRegistryTest.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "project/UvxPMProjectInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"

namespace vx {
namespace {

// Entry texts in tree order, folders marked with "+".
std::vector<std::string> texts(TTreeViewEntry* Aroot) {
    std::vector<std::string> out;
    TTreeViewEntryIterator it(Aroot);
    // setFirst() stands on the root itself, so the extra getNext() steps past it and the list
    // begins with the root's first child. A root without children gives an empty list.
    for (bool ok = it.setFirst() && it.getNext(); ok; ok = it.getNext())
        out.push_back(std::string(it.current()->typ == 0 ? "+" : "") + it.current()->text);
    return out;
}

// "objects.res" stays open as a program file; "lib.res" is written but left to the viewer.
class ObjviewerTree : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        // The callback opens each written file under tag 0, so viewerFiles() does not count them.
        // The library is closed again right after, so that addResourceFile() has to open it
        // itself.
        test::writeObjviewerResources(dir, objects, [](const std::string& Afile) {
            ASSERT_GT(getResourceManager()->add(Afile, 0, true, true, 0, -1), 0);
        });
        ASSERT_TRUE(manager().deleteResource(lib));
    }

    static TResourceManager& manager() { return *getResourceManager(); }
    int32_t viewerFiles() const { return manager().getCount(OBJVIEWER_RESOURCE_TAG); }
    TTreeViewEntry* root() const { return tv.root(); }

    const std::string lib = dir.file("lib.res");
    TTreeViewOwn tv{nullptr};
    // The tree keeps working on tv, so tv is declared first: it is then built before the tree and
    // destroyed after it.
    TObjviewerTree tree{&tv};
};

TEST_F(ObjviewerTree, AResourceFileAddsAFolderOfTheShownTypes) {
    tree.addResourceFile(lib, true);
    EXPECT_EQ(viewerFiles(), 1);
    ASSERT_EQ(root()->childCount(), 1);
    TTreeViewEntry* folder = root()->child(0);
    EXPECT_EQ(folder->text, "Library");
    EXPECT_EQ(folder->imageindex, 1);
    EXPECT_TRUE(folder->expanded);
    EXPECT_EQ(folder->style, fsBold);
    EXPECT_EQ(tv.selected(), folder);
    EXPECT_EQ(tree.getSelectedSource(), nullptr) << "a folder has no source";
    EXPECT_FALSE(tree.isSelectedSource());
    // The list holds the file's folder, one folder for each shown type and four items: 4 folders
    // and 4 items make the 8 texts, and the 4 items are the 4 sources counted below.
    EXPECT_EQ(texts(root()), (std::vector<std::string>{"+Library", "+Nodes", "Node", "Damaged", "+Scenes",
                                                       "Scene", "+Groups", "Lamp"}));

    // Every item stands for one resource source of its entry.
    std::vector<std::string> rids;
    // This walk has no leading getNext(), so it starts on the root. Only entries of typ 1 are
    // looked up, as folders would give no source.
    TTreeViewEntryIterator it(root());
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        if (it.current()->typ == 1) {
            auto* source = dynamic_cast<TObjviewerSourceRes*>(tree.getSource(it.current()));
            ASSERT_NE(source, nullptr) << it.current()->text;
            EXPECT_EQ(source->id(), it.current()->tagid());
            rids.push_back(source->resid());
        }
    EXPECT_EQ(rids, (std::vector<std::string>{"NODE_N", "NODE_BAD", "SCENE_S", "GROUP_G"}));
    EXPECT_EQ(tree.sources().getSourceCount(), 4);

    // The same file again gives no second folder; a file of textures only gives nothing
    // and selects nothing.
    tree.addResourceFile(lib, true);
    EXPECT_EQ(root()->childCount(), 1);
    const std::string textures = test::writeObjviewerRes(
        dir.file("only-textures.res"), {{"TEX_ONLY", RES_TYPE_BMP, "Textures\\Only", "bytes"}}, "Textures");
    tree.addResourceFile(textures, true);
    // The texture file is opened under the viewer's tag all the same, so the file count rises to 2
    // while the folders stay at 1.
    EXPECT_EQ(viewerFiles(), 2);
    EXPECT_EQ(root()->childCount(), 1);
    EXPECT_EQ(tv.selected(), nullptr);
    EXPECT_EQ(tree.sources().getSourceCount(), 4);
}

// Six sources come together here: four from the library and one for each of the two files. Only
// alpha.obj is added with selection, so it is the starting point of the first search.
TEST_F(ObjviewerTree, FileSourcesDeletionAndSearch) {
    tree.addResourceFile(lib, false);
    const std::string a = dir.write("alpha.obj", "v 0 0 0\n");
    const std::string b = dir.write("beta.stream", "x");
    tree.addObjectFile(a, true);
    tree.addSceneStreamFile(b, false);
    ASSERT_EQ(root()->childCount(), 3);
    EXPECT_EQ(root()->child(1)->text, "alpha.obj");
    EXPECT_EQ(root()->child(2)->text, "beta.stream");
    EXPECT_EQ(root()->child(2)->typ, 1);
    ASSERT_TRUE(tree.isSelectedSource());
    EXPECT_EQ(tree.getSelectedSource()->className(), std::string("TObjviewerSourceObjfile"));
    EXPECT_EQ(dynamic_cast<TObjviewerSourceSceneStream*>(tree.getSource(root()->child(2)))->source(), b);

    // Searching goes on after the selected entry and wraps to the top.
    tree.search("STREAM");
    EXPECT_EQ(tv.selected(), root()->child(2));
    // The selected "beta.stream" holds an "a" too, but the search starts behind it, wraps to the
    // top and stops at the first match, "Library". A search without a match leaves the selection
    // alone.
    tree.search("a");
    EXPECT_EQ(tv.selected()->text, "Library");
    tree.search("no such text");
    EXPECT_EQ(tv.selected()->text, "Library");

    // Deleting the selected source removes its entry and the selection.
    tv.setSelected(root()->child(1), false, false, false);
    tree.deleteSource(tree.getSelectedSource());
    EXPECT_EQ(tv.selected(), nullptr);
    EXPECT_EQ(texts(root()).back(), "beta.stream");
    EXPECT_EQ(tree.sources().getSourceCount(), 5);

    // Sources whose data went drop out with their entries and the folders left empty.
    std::filesystem::remove(b);
    // Both ways of losing data meet here: the library's four sources go because their file is
    // closed, and the stream's because it was removed from disk. That takes the count from 5 to 0.
    tree.deleteResources();
    EXPECT_EQ(viewerFiles(), 0);
    EXPECT_FALSE(root()->hasChildren());
    EXPECT_EQ(tree.sources().getSourceCount(), 0);
}

TEST_F(ObjviewerTree, StateKeepsTheViewersFilesSourcesAndTree) {
    // A project file is open beside the viewer's own.
    const std::string project = test::writeObjviewerRes(
        dir.file("project.res"), {{"OBJ_P", RES_TYPE_OBJECT, "P\\Project", "x"}}, "Project");
    ASSERT_GT(manager().add(project, 0, true, true, PROJECT_RESOURCE_TAG, -1), 0);
    tree.addResourceFile(lib, false);
    const std::string a = dir.write("alpha.obj", "v 0 0 0\n");
    const std::string b = dir.write("beta.obj", "v 0 0 0\n");
    tree.addObjectFile(a, false);
    tree.addObjectFile(b, false);
    TTreeViewEntry* nodes = root()->child(0)->child(0);
    nodes->expanded = false;
    nodes->color = -3;
    // Style and text are both changed on alpha.obj, but only the style may survive: after loading,
    // the entry shows its file name again and not "shown before".
    root()->child(1)->style = fsItalic;
    root()->child(1)->text = "shown before";

    TXMLFile file;
    file.setRoot(std::make_unique<TXMLTag>("content"));
    tree.save(*file.getRoot());
    const std::string path = dir.file("state.xml");
    ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);
    // Each query runs xmllint on the written file, and the trim takes off the line end of its
    // output. The query stands between single quotes in the command, so it must not contain one.
    auto xpath = [&](const std::string& Aquery) {
        return std::string(trimView(test::runCommand("xmllint --xpath '" + Aquery + "' " + path)));
    };
    EXPECT_EQ(xpath("count(/content/resources/res)"), "1") << "only the viewer's own file";
    EXPECT_EQ(xpath("string(/content/resources/res/@name)"),
              getRelativePath(lib, application().programFolder));
    // The library's 4 sources and the 2 object files make 6, each with an entry in the tree.
    EXPECT_EQ(xpath("count(/content/sources/source)"), "6");
    EXPECT_EQ(xpath("count(/content/tree//folder)"), "4");
    EXPECT_EQ(xpath("count(/content/tree//entry)"), "6");
    EXPECT_EQ(xpath("count(/content/tree//entry[@name])"), "0") << "item names are not kept";

    // The id is read before deleteResources(), because the library's folder then goes and
    // alpha.obj is no longer child 1.
    const TGUID alpha = tree.getSource(root()->child(1))->id();
    // Closing the viewer's files leaves the project's.
    tree.deleteResources();
    EXPECT_EQ(manager().getCount(PROJECT_RESOURCE_TAG), 1);
    EXPECT_EQ(viewerFiles(), 0);

    // The state still lists beta.obj, so loading has to drop its source and its entry: 6 saved
    // sources become 5.
    std::filesystem::remove(b);
    TTreeViewOwn otherTv(nullptr);
    TObjviewerTree other(&otherTv);
    // Loading uses the tags in memory; state.xml was written only for the queries above.
    other.load(*file.getRoot());
    EXPECT_EQ(viewerFiles(), 1);
    EXPECT_EQ(other.sources().getSourceCount(), 5) << "the deleted file's source is gone";
    EXPECT_EQ(texts(otherTv.root()),
              (std::vector<std::string>{"+Library", "+Nodes", "Node", "Damaged", "+Scenes", "Scene",
                                        "+Groups", "Lamp", "alpha.obj"}));
    TTreeViewEntry* loadedNodes = otherTv.root()->child(0)->child(0);
    EXPECT_FALSE(loadedNodes->expanded);
    EXPECT_EQ(loadedNodes->color, -3);
    EXPECT_TRUE(otherTv.root()->child(0)->expanded);
    EXPECT_EQ(otherTv.root()->child(1)->style, fsItalic);
    // The source comes back under its saved id, which is what ties it to its entry again.
    EXPECT_EQ(other.getSource(otherTv.root()->child(1))->id(), alpha);

    // Without a "tree" element the tree stays empty, though the sources are read.
    file.getRoot()->deleteChild(file.getRoot()->getChild("tree", false));
    TTreeViewOwn emptyTv(nullptr);
    TObjviewerTree empty(&emptyTv);
    empty.load(*file.getRoot());
    EXPECT_FALSE(emptyTv.root()->hasChildren());
    EXPECT_EQ(empty.sources().getSourceCount(), 5);
}

} // namespace
} // namespace vx
