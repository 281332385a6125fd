/*
 * Drives the structural operations of the scene tree base class through TTestNode, a stub that
 * supplies just a name, a content switch and a visibility flag. The add helper builds small trees
 * and returns raw pointers, while the parents own the nodes. Most checks compare those pointers,
 * or the pre-order name list from names, with what the base class reports after a change. The
 * tests share no tree, so each one can be read and changed alone.
 */
#include "scene/graph/UoglSceneNodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglSceneNodeIterator.h"

namespace vx {
namespace {

// A node whose only data is a "has contents" switch and a visibility flag: enough to drive
// every structural operation of the tree base.
class TTestNode : public ToglSceneNodeInterface {
public:
    explicit TTestNode(std::string Aname = {}, int32_t Atag = 0, bool Acontent = false)
        : ToglSceneNodeInterface(Atag), m_name(std::move(Aname)), m_content(Acontent) {}

    std::string getName() override { return m_name; }
    void setName(const std::string& Aname) override { m_name = Aname; }
    std::unique_ptr<ToglSceneNodeInterface> newNode() const override { return std::make_unique<TTestNode>(); }
    // The base part is copied first, then the fields of this type. The static_cast needs a source
    // that really is a TTestNode, which holds here because the trees contain no other node type.
    // m_visible is not copied, so a copy keeps its own value.
    void assign(const ToglSceneNodeInterface& Asource, bool AcopyId) override {
        ToglSceneNodeInterface::assign(Asource, AcopyId);
        const auto& source = static_cast<const TTestNode&>(Asource);
        m_name = source.m_name;
        m_content = source.m_content;
    }
    ToglObjects* getObjects() const override { return nullptr; }
    int32_t getIcon() const override { return -1; }
    bool hasContentData() const override { return m_content; }
    bool hasHidedData() const override { return false; }
    bool hasOnlyHidedChilds() const override { return true; }
    bool isVisible() const override { return m_visible; }
    bool isHide() const override { return false; }
    void setChildsHide(bool) override {}
    void setChildsReId() override {}
    double getAreaFusion() override { return 0; }
    void addToOutlines(TDBOutlines&, TObjectClass, bool) override {}
    int32_t getCount(int32_t, bool, bool) override { return 0; }
    int64_t writeToFile(ToglExportStructure&, int64_t Aparent, bool,
                        const ToglContentInterfaceCheckBoundingFunc&, bool) override {
        return Aparent;
    }
    void writeToDXF(TDXFFile&, bool) override {}

    std::string m_name;
    bool m_content;
    bool m_visible = true;
};

TTestNode* add(ToglSceneNodeInterface& Aparent, const std::string& Aname, int32_t Atag = 0,
               bool Acontent = false) {
    auto child = std::make_unique<TTestNode>(Aname, Atag, Acontent);
    // The raw pointer must be taken before the move, since child is null afterwards. It stays
    // usable only as long as the parent keeps the node.
    TTestNode* raw = child.get();
    Aparent.addChild(std::move(child));
    return raw;
}

std::vector<std::string> names(ToglSceneNodeInterface& Aroot) {
    std::vector<std::string> result;
    ToglSceneNodeIterator it;
    sceneNodeIteratorInit(it, &Aroot);
    for (bool ok = sceneNodeIteratorFirst(it); ok; ok = sceneNodeIteratorNext(it))
        result.push_back(it.current->getName());
    sceneNodeIteratorDone(it);
    return result;
}

// Ids differ only in the first field. The fixed non-zero rest keeps them apart from a null id even
// for an argument of 0.
TGUID guid(uint32_t Aa) {
    return TGUID{Aa, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
}

TEST(SceneTree, PathNamesAndStructure) {
    TTestNode a("a");
    TTestNode* b = add(a, "b");
    TTestNode* c = add(*b, "c");
    EXPECT_EQ(a.getPathName(), "a");
    EXPECT_EQ(c->getPathName(), "a\\b\\c");
    // With a formatter, every name on the path passes through it and the parts are joined by a
    // slash instead of a backslash.
    EXPECT_EQ(c->getPathName([](const std::string& Aname) { return "<" + Aname + ">"; }, 10), "<a>/<b>/<c>");
    EXPECT_EQ(c->owner(), b);
    // Child positions count from 1, which leaves 0 to mean a node without an owner, as the next
    // check on the root shows.
    EXPECT_EQ(c->getOwnerIndex(), 1);
    EXPECT_EQ(a.getOwnerIndex(), 0);
    // Depth counts the steps up to the root: c to b to a makes 2.
    EXPECT_EQ(c->getDepth(), 2);
    EXPECT_TRUE(a.invalidBound());
}

TEST(SceneTree, NameSearchPrefersDirectChildren) {
    TTestNode root("root");
    TTestNode* first = add(root, "first", 7);
    // This nested x comes before the direct child x in pre-order and has the same tag 9. A plain
    // depth-first search would return it, so the two checks below prove that direct children are
    // tried first.
    add(*first, "x", 9);
    TTestNode* direct = add(root, "x", 9);
    EXPECT_EQ(root.getChildName("x", true), direct);
    EXPECT_EQ(root.getChildTag(9, true), direct);
    EXPECT_EQ(root.getChildNameContains("irs", false), first);
    EXPECT_EQ(root.getChildName("X", true), nullptr); // case-sensitive
    EXPECT_EQ(root.getChildName("nothing", true), nullptr);
    TTestNode* deep = add(*direct, "deep", 5);
    // Without recursion only direct children count. The node with tag 5 sits one level lower and
    // is found only by the recursive call.
    EXPECT_EQ(root.getChildTag(5, false), nullptr);
    EXPECT_EQ(root.getChildTag(5, true), deep);
}

TEST(SceneTree, IdIndexFollowsEveryChange) {
    TTestNode root("root");
    TTestNode* a = add(root, "a");
    a->setId(guid(1));
    EXPECT_EQ(root.getChildId(guid(1), false), a); // builds the index
    // b joins without its final id and gets it while already in the tree, so the id change itself
    // has to reach the parent's existing index.
    TTestNode* b = add(root, "b");
    b->setId(guid(2));
    EXPECT_EQ(root.getChildId(guid(2), false), b);

    // The opposite order to b: the id is set before the node has an owner, so insertion must
    // register it. Inserting at 1 also moves a to position 2.
    auto inserted = std::make_unique<TTestNode>("i");
    inserted->setId(guid(3));
    TTestNode* i = inserted.get();
    root.insertChild(1, std::move(inserted));
    EXPECT_EQ(root.getChild(1), i);
    EXPECT_EQ(root.getChildId(guid(3), false), i);

    // Changing an id must both drop the old key and add the new one; checking only guid(4) would
    // miss a leftover entry for guid(1).
    a->setId(guid(4));
    EXPECT_EQ(root.getChildId(guid(1), false), nullptr);
    EXPECT_EQ(root.getChildId(guid(4), false), a);

    // An entry left behind here would hand out a pointer to a node that is no longer in the tree.
    root.deleteChild(b, true);
    EXPECT_EQ(root.getChildId(guid(2), false), nullptr);
    TTestNode* grandchild = add(*a, "g");
    grandchild->setId(guid(5));
    EXPECT_EQ(root.getChildId(guid(5), false), nullptr);
    EXPECT_EQ(root.getChildId(guid(5), true), grandchild);
    EXPECT_EQ(root.search(root.id(), false), &root);
    EXPECT_EQ(root.search(guid(5), true), grandchild);
}

TEST(SceneTree, AssignClonesTheSubtree) {
    TTestNode source("s", 3);
    source.setId(guid(10));
    TTestNode* child = add(source, "c", 4, true);
    child->setId(guid(11));
    add(*child, "g");

    // Both modes must give the same shape, names and tags. Only the ids differ: with copyId false
    // the copy gets ids of its own, so looking up guid(11) in it finds nothing.
    for (bool copyId : {false, true}) {
        std::unique_ptr<ToglSceneNodeInterface> copy = source.clone(copyId);
        EXPECT_EQ(names(*copy), (std::vector<std::string>{"s", "c", "g"}));
        EXPECT_EQ(copy->tag(), 3);
        EXPECT_EQ(copy->getChild(1)->tag(), 4);
        EXPECT_EQ(copy->getChild(1)->owner(), copy.get());
        // Owners must point into the copy at every level; a link back to the source would dangle
        // once the source is gone.
        EXPECT_EQ(copy->getChild(1)->getChild(1)->owner(), copy->getChild(1));
        EXPECT_EQ(copy->id() == source.id(), copyId);
        EXPECT_EQ(copy->persistentId(), copyId);
        EXPECT_EQ(copy->getChild(1)->id() == child->id(), copyId);
        EXPECT_EQ(copy->getChildId(guid(11), false) != nullptr, copyId);
    }
}

TEST(SceneTree, DeleteEmptyBranchesAndFirstLevels) {
    TTestNode root("root");
    TTestNode* empty = add(root, "empty");
    add(*add(*empty, "e1"), "e2");
    // kept and k1 have no content themselves but survive because k2 below them has some. The
    // branch under empty has none at any level and goes as a whole.
    TTestNode* kept = add(root, "kept");
    add(*add(*kept, "k1"), "k2", 0, true);
    root.deleteEmtpyChilds();
    EXPECT_EQ(names(root), (std::vector<std::string>{"root", "kept", "k1", "k2"}));

    std::unique_ptr<ToglSceneNodeInterface> chain = std::make_unique<TTestNode>("r0");
    TTestNode* r1 = add(*chain, "r1");
    TTestNode* r2 = add(*r1, "r2", 0, true);
    add(*r2, "leaf");
    add(*r2, "leaf2");
    // The pointer is passed by reference because the root itself is replaced. r0 and r1 each hold
    // one child and no content, so they are peeled off; r2 has content and two children and
    // becomes the new root without an owner.
    ToglSceneNodeInterface::tryDeleteFirstLevel(chain);
    EXPECT_EQ(chain.get(), r2);
    EXPECT_EQ(chain->owner(), nullptr);
    EXPECT_EQ(names(*chain), (std::vector<std::string>{"r2", "leaf", "leaf2"}));

    // addChildCheck empties the caller's pointer in both cases, but only a node with data joins
    // the tree. The final count of 2 is kept plus s; n was dropped.
    std::unique_ptr<ToglSceneNodeInterface> nothing = std::make_unique<TTestNode>("n");
    root.addChildCheck(nothing);
    EXPECT_EQ(nothing, nullptr);
    std::unique_ptr<ToglSceneNodeInterface> something = std::make_unique<TTestNode>("s", 0, true);
    root.addChildCheck(something);
    EXPECT_EQ(something, nullptr);
    EXPECT_EQ(root.getChildCount(), 2);
}

TEST(SceneTree, Iterators) {
    TTestNode lone("lone", 1);
    EXPECT_EQ(names(lone), std::vector<std::string>{"lone"});
    ToglSceneNodeTagIterator tags;
    sceneNodeTagIteratorInit(tags, &lone);
    // The root carries the wanted tag, yet the tag walk reports only nodes below it.
    EXPECT_FALSE(sceneNodeTagIteratorFirst(tags, 1));

    TTestNode root("root", 1);
    TTestNode* a = add(root, "a", 1);
    // a1 does not match tag 1 but its child a11 does, so a mismatch must not stop the walk from
    // descending.
    add(*add(*a, "a1", 2), "a11", 1);
    add(*a, "a2", 1);
    TTestNode* b = add(root, "b", 2);
    add(*b, "b1", 1);
    EXPECT_EQ(names(root), (std::vector<std::string>{"root", "a", "a1", "a11", "a2", "b", "b1"}));
    // A walk started inside a tree stays in that subtree.
    EXPECT_EQ(names(*a), (std::vector<std::string>{"a", "a1", "a11", "a2"}));

    std::vector<std::string> tagged;
    sceneNodeTagIteratorInit(tags, &root);
    for (bool ok = sceneNodeTagIteratorFirst(tags, 1); ok; ok = sceneNodeTagIteratorNext(tags))
        tagged.push_back(tags.current->getName());
    sceneNodeTagIteratorDone(tags);
    EXPECT_EQ(tagged, (std::vector<std::string>{"a", "a11", "a2", "b1"}));
    // Unlike the tag iterator, the count includes the root: four nodes below it plus itself give
    // 5.
    EXPECT_EQ(root.getTagCount(1), 5);
}

TEST(SceneTree, FlagsTagsAndBimNumbers) {
    TTestNode root("root");
    TTestNode* a = add(root, "a");
    TTestNode* b = add(*a, "b");
    EXPECT_FALSE(root.hasUpdated());
    b->setUpdated(true);
    EXPECT_TRUE(root.hasUpdated());
    root.resetUpdated();
    EXPECT_FALSE(b->updated());
    root.setTag(6, true);
    EXPECT_EQ(b->tag(), 6);
    // The root's own flag stays true here, so the result shows that only the nodes below it are
    // considered.
    a->m_visible = false;
    b->m_visible = false;
    EXPECT_FALSE(root.hasVisibleChild());
    // One visible node is enough, even under the hidden parent a.
    b->m_visible = true;
    EXPECT_TRUE(root.hasVisibleChild());
    EXPECT_FALSE(root.hasData());
    b->m_content = true;
    EXPECT_TRUE(root.hasData());
    EXPECT_FALSE(root.isFolder() && b->isFolder());

    // 3, 4 and 5 are shifted up by three, while 9 and 15 come back unchanged.
    const std::pair<int32_t, int32_t> mapped[] = {{3, 6}, {4, 7}, {5, 8}, {9, 9}, {15, 15}};
    for (auto [property, expected] : mapped)
        EXPECT_EQ(root.replaceAutoBIMProperty(property), expected) << property;
    EXPECT_FALSE(root.canChangeBIMObject(false));
    root.setId(guid(1));
    EXPECT_TRUE(root.canChangeBIMObject(false));

    TDBSortGuid ids;
    root.addIdsTo(ids);
    // One id each for root, a and b: the two nodes that never had setId called still contribute
    // distinct ids.
    EXPECT_EQ(ids.maxind(), 3);
}

TEST(SceneTree, IdAndTagRecordAndAttributes) {
    TTestNode node("n", 42);
    node.setId(guid(77));
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    node.ToglSceneNodeInterface::writeToStream(out, nullptr);
    // The GUID takes 16 of the 24 bytes and the tag 4. ASSERT stops the test here, so a record of
    // the wrong size is not read back.
    ASSERT_EQ(out.getSize(), 4 + 16 + 4);

    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    TTestNode read;
    read.ToglSceneNodeInterface::loadFromStream(in, nullptr);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(read.id(), guid(77));
    EXPECT_TRUE(read.persistentId());
    EXPECT_EQ(read.tag(), 42);

    TXMLTag xml("node");
    node.ToglSceneNodeInterface::writeToXML(xml);
    EXPECT_TRUE(xml.hasParam("id"));
    EXPECT_EQ(xml.getParamInt("tag", -1), 42);
    TTestNode fromXml;
    fromXml.ToglSceneNodeInterface::loadFromXML(xml);
    EXPECT_EQ(fromXml.id(), guid(77));
    // The same id counts as persistent after loading from a stream but not after loading from XML.
    EXPECT_FALSE(fromXml.persistentId());

    // A tag of 0 is left out of the XML, so a missing attribute stands for the default.
    TXMLTag untagged("node");
    TTestNode plain;
    plain.ToglSceneNodeInterface::writeToXML(untagged);
    EXPECT_FALSE(untagged.hasParam("tag"));
}

} // namespace
} // namespace vx
