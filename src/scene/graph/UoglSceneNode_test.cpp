/*
 * Exercises scene node trees from the outside: trees are built by hand or from script-written
 * fixtures, sent through streams, XML or resource entries, and compared with what they were. Two
 * yardsticks recur: the text that describe gives, which is matched against the script's own
 * description, and the raw bytes that bytesOf gives, where equal bytes stand for equal trees.
 * Other tests check bounds, culling, copying, folding, searching and property sums on small trees
 * whose results can be worked out by hand. Nodes, contents and children are numbered from 1
 * throughout, and raw pointers returned by the helpers stay owned by the tree.
 */
#include "scene/graph/UoglContentRefObjInterface.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "OglRegistriesTest.h"
#include "RecordingOglCulling.h"
#include "SceneTestContent.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "resources/UResource.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

using test::makeTestContent;
using test::TTestContent;

// The %g form keeps six significant digits and drops trailing zeros, so 100.5 gives "100.5" and
// 1.0 gives "1". The fixture descriptions are compared as text, so their numbers must be formatted
// the same way.
std::string number(double Av) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", Av);
    return text;
}

// The tree as the fixture script describes it: one line per node and content, pre-order.
void describe(ToglSceneNode& Anode, int32_t Adepth, std::ostringstream& out) {
    // An id that is not persistent differs from run to run, so the fixed word "generated" takes
    // its place and the text stays comparable.
    out << "node " << Adepth << " id=" << (Anode.persistentId() ? guidToStr(Anode.id()) : "generated")
        << " tag=" << Anode.tag() << " name=" << Anode.name() << " flags=" << Anode.getNode()->getFlags()
        << "\n";
    ToglContents* contents = Anode.getNode()->contents();
    for (int32_t i = 1; i <= contents->getContentCount(); ++i) {
        ToglContentInterface* content = contents->getContent(i);
        // The eye-point flag is masked out of the number here and reported as a word of its own at
        // the end of the line.
        out << "  content " << content->className()
            << " id=" << (content->persistentId() ? guidToStr(content->getId()) : "generated")
            << " flags=" << (content->getFlags() & ~ToglContentInterface::FLAG_APTRANSLATE)
            << " layer=" << content->layer() << " tag=" << content->tag();
        if (auto* placed = dynamic_cast<ToglContentRefObjInterface*>(content)) {
            // A placed content may have no object; it then counts as 0 vertices instead of being
            // dereferenced.
            out << " vertices=" << (placed->refobj() ? placed->refobj()->vertices().maxind() : 0)
                << " matrix=";
            // A content without a matrix prints "-", which keeps it apart from one that has an
            // identity matrix.
            if (const TMatrix* matrix = content->getMatrix())
                for (size_t k = 0; k < matrix->size(); ++k)
                    out << (k ? " " : "") << number((*matrix)[k]);
            else
                out << "-";
        }
        if (auto* box = dynamic_cast<TTestContent*>(content))
            out << " box=" << number(box->box.min.x) << " " << number(box->box.min.y) << " "
                << number(box->box.min.z) << " " << number(box->box.max.x) << " " << number(box->box.max.y)
                << " " << number(box->box.max.z);
        if (content->isAPTranslate())
            out << " aptranslate";
        out << "\n";
    }
    // Children follow their parent's contents, one level deeper, which gives the pre-order that
    // the script's text has.
    for (int32_t i = 1; i <= Anode.getChildCount(); ++i)
        describe(*Anode.getSceneChild(i), Adepth + 1, out);
}

std::string describe(ToglSceneNode& Aroot) {
    std::ostringstream out;
    describe(Aroot, 0, out);
    return out.str();
}

// Splits at line ends and drops empty lines, so a trailing newline or a blank line in a fixture
// makes no difference to a comparison.
std::vector<std::string> lines(const std::string& Atext) {
    std::vector<std::string> result;
    std::istringstream in(Atext);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            result.push_back(line);
    return result;
}

// Serialises the tree with a stream header and copies the bytes out, since the buffer belongs to
// the local stream. The error check is an EXPECT because ASSERT needs a function that returns
// void; after a failure the bytes are still returned.
std::string bytesOf(const ToglSceneNode& Anode) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Anode.writeToStream(out, nullptr);
    EXPECT_EQ(out.error(), 0);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// Reads a tree from stream bytes; the stream's error code is handed back.
int32_t readTree(ToglSceneNode& Aroot, const std::string& Abytes) {
    // Opening the stream can already fail on the given bytes; that error is returned before the
    // tree is touched.
    TDataStreamHeap in(Abytes.data(), static_cast<int64_t>(Abytes.size()), STREAM_FLAG_HEADER);
    if (in.error() != 0)
        return in.error();
    Aroot.loadFromStream(in, nullptr);
    return in.error();
}

// Gives the node a test content with the given box and returns a plain pointer to it, for tests
// that change it or look for it later. The pointer may be used only while the node keeps the
// content.
TTestContent* addBox(ToglSceneNode& Anode, const TFloat3d& Amin, const TFloat3d& Amax) {
    auto content = makeTestContent(Amin, Amax);
    TTestContent* raw = content.get();
    // addContentCheck takes a reference to a pointer of the interface type, so the derived pointer
    // must first be moved into such a variable; a temporary would not bind.
    std::unique_ptr<ToglContentInterface> owned = std::move(content);
    Anode.getNode()->contents()->addContentCheck(owned);
    return raw;
}

// Appends a child that shares the parent's object list, which may be null. The parent takes
// ownership, so the returned pointer lives as long as the child stays in the tree.
ToglSceneNode* addNode(ToglSceneNode& Aparent, const std::string& Aname, int32_t Atag = 0) {
    auto child = std::make_unique<ToglSceneNode>(Aparent.getObjects(), Aname, Atag);
    ToglSceneNode* raw = child.get();
    Aparent.addChild(std::move(child));
    return raw;
}

// Fixture for these tests: it supplies script-written records, resource files opened in the
// resource manager, and a sample tree.
class SceneNode : public test::OglRegistriesTest {
protected:
    // Runs the record script into a folder of its own and gives that folder.
    std::string fixtures() {
        const std::string folder = dir.file("fixtures");
        // The target folder is the script's only argument. Each test that calls this runs the
        // script again, so no test depends on files another one left.
        test::runPython(test::readFile(std::string(VX_FIXTURES_DIR) + "/scene/scene_records.py"), {folder});
        return folder;
    }

    // Writes the id and byte pairs into a new resource file and opens it, after which the entries
    // can be loaded by id. One call writes one entry type, so a test that needs several types
    // calls it several times. A failed ASSERT in here leaves only this helper; the calling test
    // goes on.
    void openEntries(const std::vector<std::pair<std::string, std::string>>& Aentries, uint16_t Atype) {
        // The counter goes up before use, giving scenes1.res, scenes2.res and so on, so a later
        // call does not overwrite a file that is already open.
        const std::string path = dir.file("scenes" + std::to_string(++m_files) + ".res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        for (const auto& [id, bytes] : Aentries)
            ASSERT_EQ(writer.write(id, bytes.data(), static_cast<int32_t>(bytes.size()), Atype, 0, false), 0);
        // The file must be closed before the manager opens it below.
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        // A result above 0 means the file was added; the separate error code is only printed with
        // a failure.
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }

    // A tree of every node feature: ids, tags, names, flags, order, empty and hidden nodes.
    std::unique_ptr<ToglSceneNode> sampleTree() {
        auto root = std::make_unique<ToglSceneNode>(nullptr, "Modell", 1);
        addBox(*root, {-1, -2, -3}, {4, 5, 6})->setFlags(1);
        // The name holds a two-byte UTF-8 character. The literal is split after it because a
        // following "e" would otherwise be read as another digit of the hex escape.
        ToglSceneNode* street = addNode(*root,
                                        "Stra\xc3\x9f"
                                        "e",
                                        7);
        TTestContent* lane = addBox(*street, {0, 0, 0}, {1, 1, 0});
        lane->setLayer(3);
        lane->setTag(11);
        ToglSceneNode* leaf = addNode(*street, "leaf", 3);
        addBox(*leaf, {10, 10, 2}, {12, 13, 5});
        // Hidden and invisible are separate states: this leaf is hidden, while the unnamed node
        // below is invisible, so a round trip must keep both.
        leaf->getNode()->setHide(true);
        addNode(*root, "", 0)->getNode()->setVisible(false);
        // A negative tag shows whether the sign survives storage.
        addNode(*root, "third", -4);
        return root;
    }

private:
    // Number of resource files written so far by this test, used to name the next one.
    int m_files = 0;
};

TEST_F(SceneNode, ScriptWrittenRecordsOfEveryFormBuildTheDescribedTree) {
    const std::string folder = fixtures();
    // Each line of cases.txt is a base name that stands for a pair of files: the .bin record to
    // read and the .txt description it must give.
    for (const std::string& name : lines(test::readFile(folder + "/cases.txt"))) {
        SCOPED_TRACE(name);
        // Every case gets an object list of its own, so objects loaded for one record cannot help
        // the next.
        ToglObjects objects;
        ToglSceneNode root(&objects);
        ASSERT_EQ(readTree(root, test::readFile(folder + "/" + name + ".bin")), 0);
        EXPECT_EQ(lines(describe(root)), lines(test::readFile(folder + "/" + name + ".txt")));
    }
}

TEST_F(SceneNode, OurWriterWritesTheScriptsCurrentBytes) {
    const std::string folder = fixtures();
    for (const char* name : {"box_current", "current"}) {
        SCOPED_TRACE(name);
        const std::string script = test::readFile(folder + "/" + name + ".bin");
        ToglObjects objects;
        ToglSceneNode root(&objects);
        ASSERT_EQ(readTree(root, script), 0);
        // Reading and writing again must give back the script's bytes exactly, so the two
        // independent writers agree on the format.
        EXPECT_EQ(bytesOf(root), script);
        // A flagged stream reads to the same tree, which is written in the plain form.
        ToglSceneNode flagged(&objects);
        // The name is a plain character pointer; wrapping one side in a string makes this compare
        // text and not addresses. "current" pairs with "flagged" and "box_current" with
        // "box_flagged".
        const std::string flaggedName = name == std::string("current") ? "flagged" : "box_flagged";
        ASSERT_EQ(readTree(flagged, test::readFile(folder + "/" + flaggedName + ".bin")), 0);
        EXPECT_EQ(bytesOf(flagged), script);
    }
}

TEST_F(SceneNode, DamagedStreamsFailWithoutBuildingFromStoredCounts) {
    const std::string folder = fixtures();
    for (const std::string& line : lines(test::readFile(folder + "/damaged.txt"))) {
        // A line is a name, a space and the expected error: either a number or "any". The space is
        // required, because without it the whole line would be taken for the error and fail to
        // parse as a number.
        const std::string name = line.substr(0, line.find(' '));
        const std::string expected = line.substr(line.find(' ') + 1);
        SCOPED_TRACE(name);
        const std::string bytes = test::readFile(folder + "/" + name + ".bin");
        ToglSceneNode root;
        const int32_t error = readTree(root, bytes);
        if (expected == "any")
            EXPECT_NE(error, 0);
        else
            EXPECT_EQ(error, std::stoi(expected));
        // Nothing is made after the error: at most the one child that was being read.
        EXPECT_LE(root.getChildCount(), 1);
        // The array size is checked as well as the child count: a huge stored count must not size
        // the array before the data has been read.
        EXPECT_LE(root.getNode()->contents()->getDimension(), 64);
    }

    // Every cut of a valid stream is an error, never a hang or a half tree passed as whole.
    const std::string whole = test::readFile(folder + "/box_current.bin");
    // The lengths run from 4 to one byte short of the whole, so the intact stream itself is never
    // among the cuts.
    for (size_t cut = 4; cut < whole.size(); ++cut) {
        ToglSceneNode root;
        EXPECT_NE(readTree(root, whole.substr(0, cut)), 0) << cut;
    }
}

TEST_F(SceneNode, NestingIsBoundedInStreamsAndXml) {
    // Exactly the deepest accepted tree reads; one level more fails.
    for (int32_t depth : {ToglSceneNodeInterface::MAX_DEPTH, ToglSceneNodeInterface::MAX_DEPTH + 1}) {
        ToglSceneNode root;
        ToglSceneNode* node = &root;
        // Builds a chain with one child per node, so depth counts the levels below the root.
        for (int32_t i = 0; i < depth; ++i)
            node = addNode(*node, "d");
        ToglSceneNode read;
        // Writing has no limit: bytesOf expects no error even for the chain that is too deep. Only
        // reading refuses it, with error 13.
        EXPECT_EQ(readTree(read, bytesOf(root)), depth > ToglSceneNodeInterface::MAX_DEPTH ? 13 : 0) << depth;

        TXMLTag xml("scene");
        root.writeToXML(xml);
        ToglSceneNode fromXml;
        // The XML path is judged by what comes back and not by an error code: a chain of MAX_DEPTH
        // + 1 levels returns with MAX_DEPTH.
        fromXml.loadFromXML(xml);
        int32_t levels = 0;
        // Following the first child is enough to measure the depth, since no node of the chain has
        // a second one.
        for (ToglSceneNodeInterface* n = &fromXml; n->hasChilds(); n = n->getChild(1))
            ++levels;
        EXPECT_EQ(levels, std::min(depth, ToglSceneNodeInterface::MAX_DEPTH));
    }
}

TEST_F(SceneNode, TreeRoundTripsAsStreamAndAsXml) {
    std::unique_ptr<ToglSceneNode> tree = sampleTree();
    // One child gets a fixed id, so the id comparison below covers a chosen value as well as
    // generated ones.
    tree->getChild(1)->setId(TGUID{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}});

    ToglSceneNode fromStream;
    ASSERT_EQ(readTree(fromStream, bytesOf(*tree)), 0);
    // Ids, tags, names, flags, order and contents: the rewritten bytes are the same.
    EXPECT_EQ(bytesOf(fromStream), bytesOf(*tree));
    EXPECT_EQ(fromStream.getChild(1)->id(), tree->getChild(1)->id());
    EXPECT_EQ(fromStream.getSceneChild(1)->getSceneChild(1)->name(), "leaf");
    EXPECT_EQ(fromStream.getSceneChild(1)->getNode()->contents()->getContent(1)->layer(), 3);
    EXPECT_TRUE(fromStream.persistentId());
    // The second child was made invisible in sampleTree, which leaves it with no flag set.
    EXPECT_EQ(fromStream.getSceneChild(2)->getNode()->getFlags(), 0);
    EXPECT_TRUE(fromStream.getSceneChild(1)->getSceneChild(1)->isHide());

    TXMLFile document;
    document.setRoot(std::make_unique<TXMLTag>("scene"));
    tree->writeToXML(*document.getRoot());
    const std::string file = dir.file("scene.xml");
    // Strings are UTF-8 in memory and the file is in the western encoding, so the non-ASCII name
    // is converted here and back again on load. Both calls must name the same pair of encodings.
    ASSERT_EQ(document.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
    int exitCode = -1;
    // A separate parser judges whether the file is well formed. With --noout it prints no
    // document, so the exit code is the result; the preset -1 cannot be mistaken for success.
    test::runCommand("xmllint --noout " + file + " 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0);

    TXMLFile reread;
    ASSERT_TRUE(reread.load(file, DECODING_UTF8, ENCODING_WESTERN));
    ToglSceneNode fromXml;
    fromXml.loadFromXML(*reread.getRoot());
    // XML ids are kept but not persistent; everything else is as written.
    EXPECT_FALSE(fromXml.persistentId());
    EXPECT_EQ(fromXml.id(), tree->id());
    TXMLFile again;
    again.setRoot(std::make_unique<TXMLTag>("scene"));
    fromXml.writeToXML(*again.getRoot());
    // Writing the reloaded tree once more and comparing the whole text covers every attribute
    // without naming each one.
    EXPECT_EQ(again.writeToString(), document.writeToString());
    EXPECT_EQ(fromXml.getSceneChild(1)->name(), "Stra\xc3\x9f"
                                                "e");
    EXPECT_EQ(fromXml.getSceneChild(3)->tag(), -4);
}

TEST_F(SceneNode, XmlAttributesAndDefaults) {
    // A visible node with tag 0 has only default values, so flags and tag are left out of the XML
    // while id and name are written.
    ToglSceneNode node(nullptr, "n", 0);
    TXMLTag xml("scene");
    node.writeToXML(xml);
    EXPECT_FALSE(xml.hasParam("flags"));
    EXPECT_FALSE(xml.hasParam("tag"));
    EXPECT_TRUE(xml.hasParam("id"));
    // Attribute positions are counted from 0, unlike child nodes, which are counted from 1.
    EXPECT_EQ(xml.getParamIdAt(0), "id");
    EXPECT_EQ(xml.getParam("name"), "n");

    TXMLTag bare("scene");
    bare.newChild("other")->newChild("node"); // elements of other names are skipped
    // Only this element makes a child. The "node" nested in "other" is not picked up either, hence
    // the count of 1 below.
    bare.newChild("node")->setParam("name", "kid");
    ToglSceneNode read;
    read.loadFromXML(bare);
    // Missing attributes take the defaults that the writer leaves out: visible, and tag 0.
    EXPECT_TRUE(read.isVisible());
    EXPECT_EQ(read.tag(), 0);
    ASSERT_EQ(read.getChildCount(), 1);
    EXPECT_EQ(read.getSceneChild(1)->name(), "kid");

    ToglSceneNode hidden(nullptr, "h", 2);
    // Flags 4 and tag 2 both differ from their defaults, so all four attributes appear and their
    // order can be checked.
    hidden.getNode()->setFlags(4);
    TXMLTag written("scene");
    hidden.writeToXML(written);
    ASSERT_GE(written.getParamCount(), 4);
    EXPECT_EQ(written.getParamIdAt(0), "flags");
    EXPECT_EQ(written.getParamIdAt(1), "id");
    EXPECT_EQ(written.getParamIdAt(2), "tag");
    EXPECT_EQ(written.getParamIdAt(3), "name");
}

TEST_F(SceneNode, BoundsCoverContentsAndChildrenWithData) {
    ToglSceneNode root;
    // An empty root already has a defined box, so callers need not handle an undefined state.
    EXPECT_EQ(root.getBoundBox()->m_state, BBOX_DEFINED);
    ToglSceneNode* a = addNode(root, "a");
    addBox(*a, {1, 2, 3}, {2, 3, 4});
    addNode(root, "empty"); // no data: no say in the bounds
    ToglSceneNode* b = addNode(root, "b");
    ToglSceneNode* hiddenLeaf = addNode(*b, "hidden");
    addBox(*hiddenLeaf, {-5, 0, 0}, {-4, 1, 1});
    hiddenLeaf->getNode()->setVisible(false); // visibility does not change bounds
    // The result tells whether anything had to be recalculated: true here, and false for the
    // repeated call below.
    EXPECT_TRUE(root.validateBound());
    EXPECT_DOUBLE_EQ(root.getBoundBox()->min.x, -5);
    EXPECT_DOUBLE_EQ(root.getBoundBox()->max.z, 4);
    EXPECT_DOUBLE_EQ(root.getBoundBox()->min.y, 0);
    // The joined box runs from (-5, 0, 0) to (2, 3, 4), so its sides are 7, 3 and 4. The radius is
    // half the diagonal, sqrt(49 + 9 + 16) / 2, about 4.3.
    EXPECT_DOUBLE_EQ(root.getBoundSphere()->radius, std::sqrt(49.0 + 9 + 16) / 2);
    EXPECT_FALSE(root.validateBound());

    // A box without extent still counts as data: the node left out until now raises the top from 4
    // to 10.
    addBox(*root.getSceneChild(2), {0, 0, 10}, {0, 0, 10});
    root.getSceneChild(2)->setInvalidBound();
    EXPECT_TRUE(root.validateBound());
    EXPECT_DOUBLE_EQ(root.getBoundBox()->max.z, 10);

    ToglSceneNode lone;
    addNode(lone, "nothing");
    // With no data anywhere in the tree the box is still defined and collapses to zero.
    lone.calcBound();
    EXPECT_EQ(lone.getBoundBox()->m_state, BBOX_DEFINED);
    EXPECT_DOUBLE_EQ(lone.getBoundBox()->max.x, 0);
}

// Contents validated by someone else first (a draw walk culls them, an importer checks them)
// still move their node's bounds: content added to an empty node after a frame, and a node
// emptied again.
TEST_F(SceneNode, BoundsFollowContentsValidatedElsewhere) {
    // Two ways in which the contents get validated before their node does: a culling walk from the
    // root, and a direct call.
    const std::function<void(ToglSceneNode&, ToglSceneNode&)> walks[] = {
        [](ToglSceneNode& Aroot, ToglSceneNode& Anode) {
            // The node's stale sphere lies at the origin, in view: the walk reaches the
            // contents and validates them.
            test::TRecordingOglCulling culling;
            culling.lookAt({0, -10, 5}, {0, 0, 0});
            Aroot.cullLayered(culling);
            EXPECT_FALSE(Anode.getNode()->contents()->invalidBound());
        },
        [](ToglSceneNode&, ToglSceneNode& Anode) {
            EXPECT_TRUE(Anode.getNode()->contents()->validateBound());
        },
    };
    for (size_t w = 0; w < std::size(walks); ++w) {
        SCOPED_TRACE(w);
        ToglSceneNode root;
        ToglSceneNode* trees = addNode(root, "Trees");
        // Brings all bounds up to date before the box is added. Without this the later true could
        // come from the fresh nodes and not from the new content.
        root.validateBound();
        addBox(*trees, {1480, 2480, 0}, {1520, 2520, 10});
        walks[w](root, *trees);
        // The contents no longer report themselves as invalid here, so the node has to notice the
        // change in another way and pass it up to the root.
        EXPECT_TRUE(root.validateBound());
        EXPECT_DOUBLE_EQ(trees->getBoundBox()->max.x, 1520);
        // The middle of 2480 and 2520.
        EXPECT_DOUBLE_EQ(trees->getBoundSphere()->center.y, 2500);
        EXPECT_DOUBLE_EQ(root.getBoundBox()->min.x, 1480);
        EXPECT_FALSE(root.validateBound()) << "nothing changed since";

        // Emptying must also reach the bounds: the node drops back to a zero box and radius and
        // does not keep its last extent.
        trees->getNode()->contents()->reset();
        EXPECT_TRUE(root.validateBound());
        EXPECT_DOUBLE_EQ(trees->getBoundBox()->max.x, 0) << "emptied";
        EXPECT_DOUBLE_EQ(trees->getBoundSphere()->radius, 0);
    }
}

TEST_F(SceneNode, CullingPassesHiddenParentsAndSkipsUnseenSubtrees) {
    ToglSceneNode root;
    ToglSceneNode* invisible = addNode(root, "invisible");
    TTestContent* parentBox = addBox(*invisible, {0, 0, 0}, {1, 1, 1});
    invisible->getNode()->setVisible(false);
    ToglSceneNode* child = addNode(*invisible, "child");
    TTestContent* childBox = addBox(*child, {0, 0, 0}, {1, 1, 1});
    child->getNode()->setHide(true); // hiding is for tree views; a visible node is drawn
    ToglSceneNode* far = addNode(root, "far");
    TTestContent* farBox = addBox(*far, {5000, 5000, 0}, {5001, 5001, 1});
    // Culling tests against the stored bounds, so they are brought up to date first.
    root.validateBound();

    test::TRecordingOglCulling culling;
    culling.lookAt({0.5, -10, 0.5}, {0.5, 0.5, 0.5});
    root.cull(culling);
    // The invisible parent loses its own content but not its child's, and the far box is out of
    // view, which leaves one content.
    EXPECT_EQ(culling.contents(), std::vector<ToglContentBaseInterface*>{childBox});

    test::TRecordingOglCulling forced;
    forced.lookAt({0.5, -10, 0.5}, {0.5, 0.5, 0.5});
    root.cullForceVisible(forced);
    // Forcing visibility adds the parent's content, ahead of the child's as in the tree. The far
    // box stays out, because forcing does not lift the view test.
    EXPECT_EQ(forced.contents(), (std::vector<ToglContentBaseInterface*>{parentBox, childBox}));

    test::TRecordingOglCulling checked;
    checked.lookAt({0.5, -10, 0.5}, {0.5, 0.5, 0.5});
    // The callback decides per node. Refusing the child removes the only content that was drawn,
    // since the parent is still invisible.
    root.cullLayered(checked, [&](TObject* Anode) { return Anode != child; });
    EXPECT_TRUE(checked.contents().empty());

    // An eye-point content is culled even where its node's bounds are out of view.
    farBox->setAPtranslate(true);
    // The flag is set on the content directly, so its holder is marked invalid by hand before the
    // bounds are recalculated.
    far->getNode()->contents()->setInvalidBound();
    root.calcBound();
    test::TRecordingOglCulling eye;
    eye.lookAt({0.5, -10, 0.5}, {0.5, 0.5, 0.5});
    root.cull(eye);
    // The child's content and now the far one; the invisible parent's is still left out.
    EXPECT_EQ(eye.contents().size(), 2u);
}

TEST_F(SceneNode, CopyNodesFromReusesOnlyEmptyNamesakes) {
    ToglSceneNode target;
    ToglSceneNode* group = addNode(target, "group", 2);
    ToglSceneNode source(nullptr, "group", 2);
    addBox(source, {0, 0, 0}, {1, 1, 1});
    ToglSceneNode* sub = addNode(source, "sub", 5);
    addBox(*sub, {2, 2, 2}, {3, 3, 3});

    // The source's name and tag match the empty "group", so its content and child go into that
    // node and no sibling is made. With false the copies get ids of their own.
    target.copyNodesFrom(source, false, nullptr);
    ASSERT_EQ(target.getChildCount(), 1);
    // The same node object as before the copy: it was filled, not replaced.
    EXPECT_EQ(target.getSceneChild(1), group);
    EXPECT_EQ(group->getNode()->contents()->getContentCount(), 1);
    ASSERT_EQ(group->getChildCount(), 1);
    EXPECT_EQ(group->getSceneChild(1)->name(), "sub");
    EXPECT_FALSE(group->getSceneChild(1)->id() == sub->id());

    // The namesake now holds contents, so a second copy becomes a sibling, with ids.
    target.copyNodesFrom(source, true, nullptr);
    ASSERT_EQ(target.getChildCount(), 2);
    EXPECT_EQ(target.getSceneChild(2)->id(), source.id());
    EXPECT_TRUE(target.getSceneChild(2)->persistentId());
    EXPECT_EQ(target.getSceneChild(2)->getSceneChild(1)->id(), sub->id());

    // Another tag or name is never a merge target.
    ToglSceneNode other(nullptr, "group", 3);
    // "plain" shares the other source's tag but not its name, and "group" shares the name but not
    // the tag, so neither is filled. Two children, "plain" and the new copy make four.
    addNode(target, "plain", 3);
    target.copyNodesFrom(other, false, nullptr);
    EXPECT_EQ(target.getChildCount(), 4);
}

TEST_F(SceneNode, OptimizeFoldsSmallLeavesOnlyWithTheBimManager) {
    // Both runs start from equal trees: "a" with one leaf holding a box and one empty leaf, and
    // "big" with two boxes of its own.
    auto build = [] {
        auto root = std::make_unique<ToglSceneNode>(nullptr, "root");
        ToglSceneNode* a = addNode(*root, "a");
        addBox(*addNode(*a, "a1"), {0, 0, 0}, {1, 1, 1});
        addNode(*a, "a2");
        ToglSceneNode* big = addNode(*root, "big");
        addBox(*big, {0, 0, 0}, {1, 1, 1});
        addBox(*big, {0, 0, 0}, {2, 2, 2});
        return root;
    };
    std::unique_ptr<ToglSceneNode> without = build();
    // The manager is global and decides whether folding happens, so the first run is only
    // meaningful while none is open.
    ASSERT_EQ(TBIMDatabaseManager::get(), nullptr);
    without->optimize(1);
    EXPECT_EQ(without->getChildCount(), 2);
    EXPECT_EQ(without->getSceneChild(1)->getChildCount(), 2);

    TBIMDatabaseManager::openBIMDatabaseManager();
    std::unique_ptr<ToglSceneNode> with = build();
    with->optimize(1);
    // Closed before the first ASSERT that follows, since a failing ASSERT leaves the test at once
    // and would leave the manager open for later tests.
    TBIMDatabaseManager::closeBIMDatabaseManager();
    // "a" took in both of its leaves (one content, none) and then qualified itself; "big"
    // holds two contents and stays.
    ASSERT_EQ(with->getChildCount(), 1);
    EXPECT_EQ(with->getSceneChild(1)->name(), "big");
    // The box from "a1" has moved up through "a" to the root; the empty leaf added nothing.
    EXPECT_EQ(with->getNode()->contents()->getContentCount(), 1);
}

TEST_F(SceneNode, CombinedFlagsOverTaggedNodesWithContents) {
    ToglSceneNode root;
    ToglSceneNode* five = addNode(root, "five", 9);
    addBox(*five, {0, 0, 0}, {1, 1, 1});
    // Flags 5 here meet the default flags 1 of the child: 5 & 1 is 1 and 5 | 1 is 5, the two
    // results expected for tag 9. The empty node's 64 would turn them into 0 and 69.
    five->getNode()->setFlags(5);
    ToglSceneNode* one = addNode(*five, "one", 9);
    addBox(*one, {0, 0, 0}, {1, 1, 1});
    addNode(root, "empty", 9)->getNode()->setFlags(64); // no contents: not counted
    // No node has tag 4. The result is then 0 even for the conjunction, which does not fall back
    // to all bits set.
    const std::tuple<int32_t, bool, int32_t> cases[] = {{9, true, 1}, {9, false, 5}, {4, true, 0}};
    for (auto [tag, conjunction, expected] : cases)
        EXPECT_EQ(root.getFlags(tag, conjunction), expected) << tag << conjunction;
}

TEST_F(SceneNode, HidingCountsAndSearches) {
    std::unique_ptr<ToglSceneNode> tree = sampleTree();
    // Hides the nodes at every level below, but not the node it is called on.
    tree->setChildsHide(true);
    EXPECT_FALSE(tree->isHide());
    EXPECT_TRUE(tree->getSceneChild(1)->isHide());
    EXPECT_TRUE(tree->getSceneChild(1)->getSceneChild(1)->isHide());
    EXPECT_TRUE(tree->hasHidedData());
    EXPECT_TRUE(tree->hasOnlyHidedChilds());
    // One child shown again is enough to end the "only hidden" state.
    tree->getSceneChild(3)->getNode()->setHide(false);
    EXPECT_FALSE(tree->hasOnlyHidedChilds());

    // Counts contents and not nodes: the boxes of the root, the street and the leaf.
    EXPECT_EQ(tree->getCount(0, false, false), 3);
    tree->getSceneChild(1)->setVisible(false, false);
    // Only the street's own box drops out. The second argument above kept the change from its
    // children, so the leaf still counts.
    EXPECT_EQ(tree->getCount(0, false, true), 2);

    ToglContentInterface* leafContent =
        tree->getSceneChild(1)->getSceneChild(1)->getNode()->contents()->getContent(1);
    EXPECT_EQ(tree->search(leafContent, true), tree->getSceneChild(1)->getSceneChild(1));
    // Without descending, only the node's own contents are searched, and this one belongs to a
    // grandchild.
    EXPECT_EQ(tree->search(leafContent, false), nullptr);
    ToglSceneNodeInterface* holder = nullptr;
    // The search by id returns the content and hands its node back through the second argument.
    EXPECT_EQ(tree->search(leafContent->getId(), holder, true), leafContent);
    EXPECT_EQ(holder, tree->getSceneChild(1)->getSceneChild(1));

    // Every node of the subtree below takes a new content id; node ids stay.
    const TGUID nodeId = tree->getSceneChild(1)->id();
    // Kept as a copy, because the content's own id is replaced by the next call.
    const TGUID before = leafContent->getId();
    tree->setChildsReId();
    EXPECT_FALSE(leafContent->getId() == before);
    EXPECT_EQ(tree->getSceneChild(1)->id(), nodeId);
}

TEST_F(SceneNode, BimPropertiesFoldOverDirectChildren) {
    // A node with a single content of a given id answers through that content.
    auto answering = [](ToglSceneNode& Anode, double Alength, double Acheck) {
        // The content gets an explicit id, since only such a content can answer for its node; see
        // the delegate checks at the end.
        TTestContent* content = addBox(Anode, {0, 0, 0}, {1, 1, 1});
        content->setId(newGuid());
        content->properties = {{10, Alength}, {22, Acheck}};
    };
    ToglSceneNode root;
    answering(root, 2, 1);
    answering(*addNode(root, "a"), 3, 3);
    ToglSceneNode* b = addNode(root, "b");
    answering(*b, 4, 5);
    answering(*addNode(*b, "deep"), 100, 0); // grandchildren are not folded in
    addNode(root, "silent");                 // answers nothing, adds nothing

    // The fold depends on the property. Property 10 is added up: 2 + 3 + 4 = 9, without the
    // grandchild's 100. Property 22 is joined bit by bit: 1 | 3 | 5 = 7, where a sum would give 9.
    // Nobody answers 11.
    const std::tuple<int32_t, bool, double> cases[] = {{10, true, 9}, {22, true, 7}, {11, false, 0}};
    for (auto [property, answered, expected] : cases) {
        double value = 0;
        EXPECT_EQ(root.getBIMPropertySub(property, value), answered) << property;
        if (answered) {
            EXPECT_DOUBLE_EQ(value, expected) << property;
        }
    }
    // A fault-free check folded with an unchecked child is unchecked.
    b->getNode()->contents()->getContent(1)->setId(newGuid());
    // A 0 for this property is an answer, not a gap: it overrides the bits the other nodes report,
    // so the whole becomes 0 and the call still returns true.
    static_cast<TTestContent*>(b->getNode()->contents()->getContent(1))->properties[22] = 0;
    // Starts at a value that is not expected, so the 0 below must really have been written.
    double check = -1;
    EXPECT_TRUE(root.getBIMPropertySub(22, check));
    EXPECT_DOUBLE_EQ(check, 0);

    // Without a content of a given id the node has no delegate.
    ToglSceneNode plain;
    addBox(plain, {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(plain.getDelegate(false), nullptr);
    EXPECT_EQ(root.getDelegate(false), root.getNode()->contents()->getContent(1));
    EXPECT_EQ(root.getDelegate(true), nullptr);
}

TEST_F(SceneNode, FusedAreaOfOverlappingSquares) {
    ToglSceneNode root;
    // The squares cover 0 to 1 and 0.5 to 1.5 in x, both 1 high. Their union is 1.5, while adding
    // the areas would give 2, so the shared strip must count once.
    addBox(*addNode(root, "a"), {0, 0, 0}, {1, 1, 0})->squares = {TBBox2d{BBOX_DEFINED, {0, 0}, {1, 1}}};
    addBox(*addNode(root, "b"), {0, 0, 0}, {1, 1, 0})->squares = {TBBox2d{BBOX_DEFINED, {0.5, 0}, {1.5, 1}}};
    double area = 0;
    EXPECT_TRUE(root.getBIMPropertySub(18, area));
    EXPECT_NEAR(area, 1.5, 1e-6);
}

TEST_F(SceneNode, ResourceEntriesLoadAndFailuresAreLogged) {
    std::unique_ptr<ToglSceneNode> tree = sampleTree();
    const std::string good = bytesOf(*tree);
    // The second entry lacks its last two bytes, and the entry below has good bytes under a
    // different type, so each failure has a single cause.
    openEntries({{"SCENE_GOOD", good}, {"SCENE_CUT", good.substr(0, good.size() - 2)}}, RES_TYPE_SCENENODE);
    openEntries({{"SCENE_OTHERTYPE", good}}, RES_TYPE_OBJECTNODE);
    // Each case gives the id, whether loading succeeds and how many log lines it leaves. An empty
    // id fails without logging; the other failures log one line each, which must name the id.
    const std::tuple<const char*, bool, size_t> cases[] = {{"SCENE_GOOD", true, 0},
                                                           {"SCENE_CUT", false, 1},
                                                           {"SCENE_OTHERTYPE", false, 1},
                                                           {"SCENE_NONE", false, 1},
                                                           {"", false, 0}};
    for (auto [id, loaded, logged] : cases) {
        SCOPED_TRACE(id);
        // Log lines add up over the loop, so they are cleared to count those of this case alone.
        log.lines.clear();
        ToglSceneNode root;
        EXPECT_EQ(root.loadFromResource(id, nullptr), loaded);
        EXPECT_EQ(log.lines.size(), logged);
        if (logged) {
            EXPECT_NE(log.lines[0].second.find(id), std::string::npos);
        }
        if (loaded) {
            EXPECT_EQ(bytesOf(root), good);
        }
    }
}

// Every placed kind in one tree, over objects read from resource entries (only objects
// with an import record travel through XML).
TEST_F(SceneNode, PlacedKindsRoundTripAsStreamAndXml) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int32_t i = 0; i < 3; ++i) {
        // Each cube is made with a different argument and stored in an entry of its own.
        std::unique_ptr<ToglObject> cube = test::makeCube(static_cast<float>(i));
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        cube->writeToStream(out);
        entries.emplace_back("KIND_" + std::to_string(i),
                             std::string(reinterpret_cast<const char*>(out.stream()), out.getSize()));
    }
    openEntries(entries, RES_TYPE_OBJECT);

    ToglObjects objects;
    ToglSceneNode tree(&objects, "kinds", 4);
    // Taking the pointer by value turns each kind into the interface type and gives
    // addContentCheck the variable it needs. The id is set first so that it can be compared after
    // the round trip.
    auto place = [&](ToglSceneNode& Anode, std::unique_ptr<ToglContentInterface> Acontent) {
        Acontent->setId(newGuid());
        Anode.getNode()->contents()->addContentCheck(Acontent);
    };
    place(tree, std::make_unique<ToglContentIdent>(objects.loadItemFromResource("KIND_0")));
    ToglSceneNode* placed = addNode(tree, "placed", 8);
    TMatrix matrix;
    TMatrixHelper::ident(matrix);
    // Elements 12 and 14 are the x and z offsets. 100.5 and -3.25 have exact binary forms, so the
    // matrix can be compared for equality after the trip through text.
    matrix[12] = 100.5f;
    matrix[14] = -3.25f;
    place(*placed, std::make_unique<ToglContentSingle>(objects.loadItemFromResource("KIND_1"), matrix));
    auto segment = std::make_unique<ToglContentSegmentIdent>(objects.loadItemFromResource("KIND_2"));
    segment->setStations(120.5, 180);
    place(*addNode(*placed, "segment", 9), std::move(segment));
    addNode(tree, "last", 10)->getNode()->setFlags(5);

    // Shared by both round trips, which differ only in whether ids come back as persistent: yes
    // from the stream, no from XML. A failed ASSERT in here ends the check, not the test.
    auto check = [&](ToglSceneNode& Aread, bool AidsPersistent) {
        EXPECT_EQ(Aread.name(), "kinds");
        ASSERT_EQ(Aread.getChildCount(), 2);
        EXPECT_EQ(Aread.getSceneChild(2)->name(), "last");
        EXPECT_EQ(Aread.getSceneChild(2)->getNode()->getFlags(), 5);
        ToglSceneNode& readPlaced = *Aread.getSceneChild(1);
        EXPECT_EQ(readPlaced.id(), placed->id());
        EXPECT_EQ(readPlaced.persistentId(), AidsPersistent);
        EXPECT_EQ(readPlaced.tag(), 8);
        auto* single = dynamic_cast<ToglContentSingle*>(readPlaced.getNode()->contents()->getContent(1));
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(*single->getMatrix(), matrix);
        EXPECT_EQ(single->getId(), placed->getNode()->contents()->getContent(1)->getId());
        ASSERT_EQ(readPlaced.getChildCount(), 1);
        auto* readSegment = dynamic_cast<ToglContentSegmentIdent*>(
            readPlaced.getSceneChild(1)->getNode()->contents()->getContent(1));
        ASSERT_NE(readSegment, nullptr);
        EXPECT_DOUBLE_EQ(readSegment->stationStart(), 120.5);
        EXPECT_DOUBLE_EQ(readSegment->stationEnd(), 180);
        EXPECT_EQ(Aread.getNode()->contents()->getContent(1)->className(), std::string("ToglContentIdent"));
    };

    // A new object list forces the reader to fetch the objects by their entry names; three at the
    // end means each was loaded once. The XML part below does the same.
    ToglObjects streamObjects;
    ToglSceneNode fromStream(&streamObjects);
    ASSERT_EQ(readTree(fromStream, bytesOf(tree)), 0);
    check(fromStream, true);
    EXPECT_EQ(streamObjects.maxind(), 3);

    TXMLFile document;
    document.setRoot(std::make_unique<TXMLTag>("scene"));
    tree.writeToXML(*document.getRoot());
    const std::string file = dir.file("kinds.xml");
    ASSERT_EQ(document.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
    int exitCode = -1;
    const std::string lint = test::runCommand("xmllint --noout " + file + " 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0) << lint;
    TXMLFile reread;
    ASSERT_TRUE(reread.load(file, DECODING_UTF8, ENCODING_WESTERN));
    ToglObjects xmlObjects;
    ToglSceneNode fromXml(&xmlObjects);
    fromXml.loadFromXML(*reread.getRoot());
    check(fromXml, false);
    EXPECT_EQ(xmlObjects.maxind(), 3);
}

TEST_F(SceneNode, ObjectsMaterialsAndCopiesOverTheSubtree) {
    ToglObjects objects;
    ToglObject* first = objects.add(test::makeCube(0));
    ToglObject* second = objects.add(test::makeCube(5));
    ToglSceneNode root(&objects);
    auto show = [](ToglSceneNode& Anode, ToglObject* Aobject) {
        std::unique_ptr<ToglContentInterface> ident = std::make_unique<ToglContentIdent>(Aobject);
        Anode.getNode()->contents()->addContentCheck(ident);
    };
    show(root, first);
    ToglSceneNode* hidden = addNode(root, "hidden");
    show(*hidden, second);
    show(*addNode(*hidden, "again"), first);
    // Only this node turns invisible; its child "again" stays visible.
    hidden->setVisible(false, false);

    // Counts different objects, not contents: two for the three contents. Counting visible nodes
    // only leaves the first object, shown by the root and by "again".
    EXPECT_EQ(root.getPrototypCountInfo(false), 2);
    EXPECT_EQ(root.getPrototypCountInfo(true), 1);
    TDBSortInt mids;
    root.getMaterialsTo(mids, false);
    // The expected set is gathered straight from the two objects, and only the sizes of the two
    // sets are compared.
    TDBSortInt expected;
    first->getMaterialsTo(expected);
    second->getMaterialsTo(expected);
    ASSERT_GT(expected.maxind(), 0);
    EXPECT_EQ(mids.maxind(), expected.maxind());

    // Contents of every node, in pre-order and whatever their visibility, placed by the matrix.
    ToglContents copies;
    TMatrix shift;
    TMatrixHelper::ident(shift);
    shift[12] = 10;
    root.copyChildsTo(copies, false, &shift);
    ASSERT_EQ(copies.getContentCount(), 3);
    // Two uses in the tree plus two copies make 4, and for the second object 1 + 1 makes 2. Being
    // held by the object list is not a use. Resetting the copies must give their uses back.
    EXPECT_EQ(first->usecount(), 4);
    EXPECT_EQ(second->usecount(), 2);
    copies.reset();
    EXPECT_EQ(first->usecount(), 2);

    // Moving the whole tree moves every node's bounds.
    root.validateBound();
    const double before = root.getBoundBox()->max.x;
    // Element 12 of the matrix is 10, so the right edge moves by exactly that once the bounds are
    // validated again.
    root.multiply(shift, true);
    root.validateBound();
    EXPECT_DOUBLE_EQ(root.getBoundBox()->max.x, before + 10);
}

// The console's terrain export and the previews that open it: 100 objects in entries of
// their own, a node of ident contents and a tree over them, each in its entry; reading
// back through the resource manager loads each object once and keeps ids and bounds.
TEST_F(SceneNode, TerrainEntriesReadBackThroughTheResourceManager) {
    constexpr int32_t OBJECTS = 100;
    std::vector<std::pair<std::string, std::string>> objectEntries;
    std::vector<std::unique_ptr<ToglObject>> originals;
    for (int32_t i = 0; i < OBJECTS; ++i) {
        auto object = std::make_unique<ToglObject>(8);
        // The size runs from 1 to 100, so each object has its own box, with max x = s and max z =
        // s / 2. Objects that got mixed up would show in the comparisons below.
        const float s = 1.0f + static_cast<float>(i);
        object->vertices().add(0, 0, 0, 0, 0);
        object->vertices().add(s, 0, 0, 1, 0);
        object->vertices().add(0, s, s / 2, 0, 1);
        const int32_t item = object->addAndUse(1, oglMaterials->getDefaultMat());
        // Vertices are numbered from 1, in the order they were added.
        object->getItemIndices(item).addTriangle(true, 1, 2, 3);
        // The originals' bounds are compared with the loaded objects later, so they must be
        // calculated here.
        object->calcBounding();
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        object->writeToStream(out);
        objectEntries.emplace_back("ODGM_" + std::to_string(i),
                                   std::string(reinterpret_cast<const char*>(out.stream()), out.getSize()));
        originals.push_back(std::move(object));
    }
    openEntries(objectEntries, RES_TYPE_OBJECT);

    ToglObjects written;
    ToglNode node(&written);
    ToglSceneNode tree(&written, "ONDGM_", 0);
    for (int32_t i = 0; i < OBJECTS; ++i) {
        ToglObject* object = written.loadItemFromResource("ODGM_" + std::to_string(i));
        ASSERT_NE(object, nullptr) << (log.lines.empty() ? "" : log.lines[0].second);
        std::unique_ptr<ToglContentInterface> ident = std::make_unique<ToglContentIdent>(object);
        // The node's contents get explicit ids, which are checked after reading; the tree's
        // contents below are added without one.
        ident->setId(newGuid());
        node.contents()->addContentCheck(ident);
        // The tree shows every object twice, in two branches.
        for (int32_t branch = 0; branch < 2; ++branch) {
            // True only during the first object: branch 0 is made when there are no children and
            // branch 1 when there is one.
            if (tree.getChildCount() <= branch)
                addNode(tree, "branch " + std::to_string(branch), branch);
            std::unique_ptr<ToglContentInterface> again = std::make_unique<ToglContentIdent>(object);
            tree.getSceneChild(branch + 1)->getNode()->contents()->addContentCheck(again);
        }
    }
    ASSERT_EQ(written.maxind(), OBJECTS);
    TDataStreamHeap nodeBytes(STREAM_FLAG_HEADER);
    node.writeToStream(nodeBytes, nullptr);
    openEntries(
        {{"ONDGM_1", std::string(reinterpret_cast<const char*>(nodeBytes.stream()), nodeBytes.getSize())}},
        RES_TYPE_OBJECTNODE);
    openEntries({{"SCENE_DGM", bytesOf(tree)}}, RES_TYPE_SCENENODE);

    ToglObjects objects;
    {
        // This block limits the life of the two read trees, so that their uses are gone before the
        // counts below. The object list is declared outside because it has to outlive them. The
        // local readTree hides the helper of that name here.
        ToglNode readNode(&objects);
        ASSERT_TRUE(readNode.loadFromResource("ONDGM_1", nullptr));
        ToglSceneNode readTree(&objects);
        ASSERT_TRUE(readTree.loadFromResource("SCENE_DGM", nullptr));
        // One object per entry, however many contents show it.
        ASSERT_EQ(objects.maxind(), OBJECTS);
        ASSERT_EQ(readNode.contents()->getContentCount(), OBJECTS);
        for (int32_t i = 1; i <= OBJECTS; ++i) {
            auto* ident = dynamic_cast<ToglContentIdent*>(readNode.contents()->getContent(i));
            ASSERT_NE(ident, nullptr);
            EXPECT_EQ(ident->getId(), node.contents()->getContent(i)->getId());
            EXPECT_TRUE(ident->persistentId());
            // Contents are numbered from 1 and the vector from 0.
            const ToglObject& original = *originals[i - 1];
            // One use by the node and one in each of the tree's two branches.
            EXPECT_EQ(ident->refobj()->usecount(), 3);
            EXPECT_EQ(ident->refobj()->getBoundBox().max.x, original.getBoundBox().max.x);
            EXPECT_EQ(ident->refobj()->getBoundBox().max.z, original.getBoundBox().max.z);
            EXPECT_EQ(ident->refobj()->getBoundSphere().radius, original.getBoundSphere().radius);
        }
        EXPECT_TRUE(log.lines.empty());
        readTree.validateBound();
        // The largest triangle has s = 1 + 99, which equals the number of objects.
        EXPECT_FLOAT_EQ(readTree.getBoundBox()->max.x, OBJECTS);
    }
    // Everything released with the scene.
    for (int32_t i = 1; i <= objects.maxind(); ++i)
        EXPECT_EQ(objects.getObject(i)->usecount(), 0);
    // Removes objects without uses, so an empty list afterwards depends on the zero counts checked
    // above.
    objects.deleteUnusedObjects();
    EXPECT_EQ(objects.maxind(), 0);

    // A tree whose object entry is gone loads without that content and says which.
    ToglObjects other;
    ToglObject* first = other.loadItemFromResource("ODGM_0");
    ToglSceneNode broken(&other);
    std::unique_ptr<ToglContentInterface> ident = std::make_unique<ToglContentIdent>(first);
    broken.getNode()->contents()->addContentCheck(ident);
    std::string bytes = bytesOf(broken);
    // The item names its entry in UTF-16.
    const std::string named("O\0D\0G\0M\0_\0"
                            "0\0",
                            12);
    const size_t at = bytes.find(named);
    ASSERT_NE(at, std::string::npos);
    // Byte 10 is the low byte of the sixth character, so the name becomes ODGM_X, which no entry
    // has, while the length of the record stays the same.
    bytes[at + 10] = 'X';
    openEntries({{"SCENE_BROKEN", bytes}}, RES_TYPE_SCENENODE);
    log.lines.clear();
    // A new list, since the one used for writing already holds the object.
    ToglObjects fresh;
    ToglSceneNode readBroken(&fresh);
    readBroken.loadFromResource("SCENE_BROKEN", nullptr);
    EXPECT_EQ(readBroken.getNode()->contents()->getContentCount(), 0);
    ASSERT_FALSE(log.lines.empty());
    // The message must name the entry that could not be found, not just the scene being loaded.
    EXPECT_NE(log.lines[0].second.find("ODGM_X"), std::string::npos);
}

} // namespace
} // namespace vx
