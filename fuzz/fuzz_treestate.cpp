// Reads arbitrary bytes as a tree-state document: builds a tree from it with every
// attribute, applies it as saved state to that tree by every matching key, and writes the
// tree out again. What was built must come back whole from what was written: the same
// number of entries with the same texts, types, tags and ids in the same order.
//
// The same bytes are read as a world view of a small scene of fixed node ids: reading
// never adds or removes entries, every node ends as its entry's check box says, and the
// view written afterwards reads back to the same states.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglSceneNode.h"
#include "ui/trees/UTreeViewEntry.h"
#include "ui/trees/UTreeViewOwn.h"
#include "ui/trees/UTreeViewOwnHelper.h"
#include "ui/trees/UTreeViewScene.h"

#include <QApplication>

namespace {

using namespace vx;

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

constexpr int32_t allBits = tvhId | tvhUserId | tvhFolderName | tvhEntryName | tvhType | tvhTag | tvhStyle |
                            tvhColor | tvhFolderFlags | tvhEntryFlags | tvhEntryExpanded | tvhFolderExpanded |
                            tvhUser;

std::vector<const TTreeViewEntry*> preorder(TTreeViewEntry* Aroot) {
    std::vector<const TTreeViewEntry*> out;
    TTreeViewEntryIterator it(Aroot);
    for (bool ok = it.setFirst(); ok; ok = it.getNext())
        out.push_back(it.current());
    return out;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz_treestate";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Root {…0001} with children {…0002} (hidden, with child {…0003}) and {…0004}.
std::unique_ptr<ToglSceneNode> makeScene() {
    auto node = [](uint8_t Aid, bool Ahide) {
        auto made = std::make_unique<ToglSceneNode>(nullptr, "n" + std::to_string(Aid));
        made->setId(TGUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, Aid}});
        made->getNode()->setHide(Ahide);
        return made;
    };
    std::unique_ptr<ToglSceneNode> root = node(1, false);
    std::unique_ptr<ToglSceneNode> hidden = node(2, true);
    hidden->addChild(node(3, false));
    root->addChild(std::move(hidden));
    root->addChild(node(4, false));
    return root;
}

std::vector<int32_t> flagsOf(TTreeViewEntry* Aroot) {
    std::vector<int32_t> out;
    for (const TTreeViewEntry* entry : preorder(Aroot))
        out.push_back(entry->flags);
    return out;
}

void checkWorldView(TXMLTag& Atop) {
    const std::unique_ptr<ToglSceneNode> scene = makeScene();
    TTreeViewOwn tv(nullptr);
    TTreeViewSceneComplete tree(&tv, scene.get());
    tree.createTree();
    const size_t entries = preorder(tv.root()).size();
    if (!tree.load(Atop, allBits))
        return;
    check(preorder(tv.root()).size() == entries);
    for (const TTreeViewEntry* entry : preorder(tv.root()))
        if (ToglSceneNodeInterface* node = tree.getScene(entry))
            check(node->isVisible() == ((entry->flags & tree.getVisibleFlag()) != 0));

    TXMLTag saved("zvdatafile");
    tree.save(saved, allBits);
    TTreeViewOwn other(nullptr);
    TTreeViewSceneComplete again(&other, scene.get());
    again.createTree();
    check(again.load(saved, allBits));
    check(flagsOf(tv.root()) == flagsOf(other.root()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    TDataStreamHeap stream(Adata, static_cast<int64_t>(Asize), 0);
    TXMLFile doc;
    if (!doc.load(stream, DECODING_UTF8, ENCODING_WESTERN) || !doc.hasRoot())
        return 0;
    TXMLTag* top = doc.getRoot();
    const TTreeViewEntryGetUserIdFunc userId = [](const TTreeViewEntry* Ae) { return Ae->text; };

    TTreeViewEntry root(0, "", nullptr);
    TTreeViewOwnHelper helper(allBits, false, userId);
    helper.root = Asize % 2 == 0;
    helper.load(&root, top);
    helper.load(&root, top, "tree");
    for (int32_t key : {tvhId, tvhUserId, tvhEntryName, tvhTag, 0})
        helper.loadParameter(&root, top, key);

    TXMLTag saved("state");
    helper.save(&root, &saved);
    TTreeViewEntry again(0, "", nullptr);
    helper.load(&again, &saved);
    const std::vector<const TTreeViewEntry*> built = preorder(&root);
    const std::vector<const TTreeViewEntry*> read = preorder(&again);
    check(built.size() == read.size());
    for (size_t i = helper.root ? 0 : 1; i < built.size(); ++i) {
        check(built[i]->text == read[i]->text);
        check(built[i]->typ == read[i]->typ);
        check(built[i]->tag == read[i]->tag);
        check(built[i]->flags == read[i]->flags);
        check(built[i]->tagid() == read[i]->tagid() || built[i]->tagid() == GUID_NULL);
    }

    // The written state is a document the reader takes back.
    TXMLFile out;
    out.setRoot(std::make_unique<TXMLTag>("state"));
    TTreeViewOwnHelper(allBits, true, userId).save(&root, out.getRoot());
    TXMLFile reread;
    check(reread.loadFromString(out.writeToString()) && reread.getError() == 0);

    checkWorldView(*top);
    return 0;
}
