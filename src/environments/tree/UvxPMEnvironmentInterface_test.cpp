/*
 * Tests the environment tree through small trees built by hand: style lookup, names, editing and
 * searching of groups, boxes, shape hits, the id map, the polygon export and the XML form of a
 * node. Leaves are moved into their groups, so the tests take a raw pointer beforehand and use it
 * while the tree lives. The XML tests share a fixture that supplies a project, because property
 * group references are resolved through it. The export tests provoke write failures and check that
 * the earlier file survives.
 */
#include "environments/tree/UvxPMEnvironmentInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "morvex/GuidObject.h"
#include "scene/graph/UoglExportStructure.h"

namespace vx {
namespace {

using test::TTestLeaf;

// Builds own style values from pairs of definition bit and value; bits not listed stay undefined,
// which the lookup test relies on.
std::unique_ptr<TvxPMEnvironmentProperty> values(std::vector<std::pair<int32_t, int32_t>> Avalues) {
    auto style = std::make_unique<TvxPMEnvironmentProperty>();
    for (const auto& [bit, value] : Avalues)
        style->setValue(bit, value);
    return style;
}

TEST(EnvironmentTree, StylesComeFromTheNodeItsGroupThenEachOwner) {
    // Nodes only refer to these groups, so they are declared before the tree and outlive it.
    TvxPMEnvironmentPropertyGroup nodeStyle("node"), ownerStyle("owner");
    nodeStyle.setValue(ENVPROP_FILLCOLOR, 20);
    nodeStyle.setValue(ENVPROP_BORDERCOLOR, 21);
    ownerStyle.setValue(ENVPROP_LINECOLOR, 30);
    ownerStyle.setValue(ENVPROP_TAG, 31);
    ownerStyle.setActive(false); // plays no part in the lookup
    TvxPMEnvironmentGroup root(nullptr, "root");
    root.setProperties(values({{ENVPROP_BORDERCOLOR, 1}, {ENVPROP_LINECOLOR, 2}, {ENVPROP_LINEWIDTH, 3}}));
    auto owner = std::make_unique<TvxPMEnvironmentGroup>(nullptr, "owner");
    owner->setGroupProperties(&ownerStyle);
    owner->setProperties(values({{ENVPROP_TAG, 10}}));
    auto leaf = std::make_unique<TTestLeaf>("leaf");
    leaf->setProperties(values({{ENVPROP_FILLCOLOR, 40}}));
    leaf->setGroupProperties(&nodeStyle);
    // Taken before the move, after which leaf is empty; the object itself stays at the same
    // address inside the tree.
    TTestLeaf* node = leaf.get();
    owner->addEnvironment(std::move(leaf));
    root.addEnvironment(std::move(owner));

    // Each definition is set on the level that should win and, except for the last, also on one
    // that should lose. The fill colour, for example, is 40 on the leaf and 20 in its group.
    const std::pair<int32_t, int32_t> cases[] = {
        {ENVPROP_FILLCOLOR, 40},   // own value over its group
        {ENVPROP_BORDERCOLOR, 21}, // its group over the root's own
        {ENVPROP_TAG, 10},         // the owner's own over the owner's group
        {ENVPROP_LINECOLOR, 30},   // the owner's group over the root's own
        {ENVPROP_LINEWIDTH, 3},    // the root
    };
    for (const auto& [bit, expected] : cases) {
        // Starts at a value no level holds, so a lookup that reports success without writing is
        // noticed.
        int32_t value = -1;
        EXPECT_TRUE(node->getProperty(bit, value)) << bit;
        EXPECT_EQ(value, expected) << bit;
    }
    // No level defines this one, so the climb passes the root and must leave the caller's value
    // alone.
    int32_t untouched = -7;
    EXPECT_FALSE(node->getProperty(ENVPROP_FILLWIDTH, untouched));
    EXPECT_EQ(untouched, -7);
    TTestLeaf alone("alone");
    // The definitions are single bits, so doubling walks through them all; a node without styles
    // or owner has none.
    for (int32_t bit = ENVPROP_TAG; bit <= ENVPROP_LAST; bit <<= 1)
        EXPECT_FALSE(alone.getProperty(bit, untouched));
}

TEST(EnvironmentTree, NamePathAndExportNames) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the c of
    // the next part is one. The bytes are the UTF-8 form of a letter outside ASCII.
    TvxPMEnvironmentGroup root(nullptr, "Fl\xC3\xA4"
                                        "chen");
    auto a = std::make_unique<TvxPMEnvironmentGroup>(nullptr, "A");
    auto b = std::make_unique<TTestLeaf>("B");
    TTestLeaf* leaf = b.get();
    a->addEnvironment(std::move(b));
    root.addEnvironment(std::move(a));
    // The root's name stands bare, while the names below it are quoted after a backslash.
    EXPECT_EQ(leaf->getNamePath(), "Fl\xC3\xA4"
                                   "chen\\\"A\"\\\"B\"");

    TvxPMEnvironmentPropertyGroup group("Wald");
    EXPECT_EQ(leaf->getExportName(), "B");
    leaf->setGroupProperties(&group);
    EXPECT_EQ(leaf->getExportName(), "Wald [B]");
    // Equal names are written once instead of as B [B].
    group.setName("B");
    EXPECT_EQ(leaf->getExportName(), "B");
    // A group of this name counts as a dummy, so it leaves no trace in the export name.
    group.setName("DUMMY");
    EXPECT_EQ(leaf->getExportName(), "B");
}

TEST(EnvironmentTree, InsertDeleteAndSearch) {
    TvxPMEnvironmentGroup group(nullptr, "G");
    group.addEnvironment(std::make_unique<TTestLeaf>("a"));
    group.addEnvironment(std::make_unique<TTestLeaf>("G"));
    // Clears the mark left by the two additions, so that the check below sees the effect of the
    // insertion alone.
    group.setUnChanged();
    group.insertEnvironment(0, std::make_unique<TTestLeaf>("first"));
    EXPECT_TRUE(group.getChanged());
    // Position 3 equals the count and appends; position 1 then puts the next leaf right behind
    // first. That gives the order checked below.
    group.insertEnvironment(3, std::make_unique<TTestLeaf>("last"));
    group.insertEnvironment(1, std::make_unique<TTestLeaf>("second"));
    std::vector<std::string> names;
    for (int32_t i = 1; i <= group.getEnvironmentCount(); ++i)
        names.push_back(group.getEnvironment(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "a", "G", "last"}));
    // The fourth child is named G too, but the group tests itself before its children.
    EXPECT_EQ(group.searchRecursive("G"), &group);
    EXPECT_EQ(group.searchRecursive("a"), group.getEnvironment(3));
    EXPECT_EQ(group.searchRecursive(group.getEnvironment(5)->getId()), group.getEnvironment(5));

    // This leaf lives on the stack and in no group. The call must return false before it comes to
    // freeing, even with Afree set.
    TTestLeaf stranger("x");
    EXPECT_FALSE(group.deleteEnvironment(&stranger, true));
    std::unique_ptr<TvxPMEnvironmentInterface> taken;
    TvxPMEnvironmentInterface* a = group.getEnvironment(3);
    EXPECT_TRUE(group.deleteEnvironment(a, false, &taken));
    // The very same object comes back, without an owner, and the group is left with four children.
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(taken->getOwner(), nullptr);
    EXPECT_EQ(group.getEnvironmentCount(), 4);
}

TEST(EnvironmentTree, BoxesAndDataOfEmptyAndFilledGroups) {
    TvxPMEnvironmentGroup group(nullptr, "G");
    // Starts away from zero, so the zeros below prove that the corners are written even when the
    // result is false.
    TFloat2d gmin = makeFloat2d(5, 5), gmax = makeFloat2d(5, 5);
    EXPECT_FALSE(group.getMinMax(gmin, gmax));
    EXPECT_EQ(gmin.x, 0);
    EXPECT_EQ(gmax.y, 0);
    EXPECT_FALSE(group.hasData());
    auto leaf = std::make_unique<TTestLeaf>("l");
    // The two rings share neither x nor y range, so the expected corners mix both: the left and
    // top sides come from the second, the right and bottom sides from the first.
    leaf->addRing(1, 0, 0, 2, 1);
    leaf->addRing(2, -3, 4, -1, 6);
    group.addEnvironment(std::move(leaf));
    EXPECT_TRUE(group.hasData());
    EXPECT_TRUE(group.getMinMax(gmin, gmax));
    EXPECT_EQ(gmin.x, -3);
    EXPECT_EQ(gmin.y, 0);
    EXPECT_EQ(gmax.x, 2);
    EXPECT_EQ(gmax.y, 6);
}

TEST(EnvironmentLeaf, SearchShapeReportsTheFirstShapeOutsideItsHoles) {
    TvxPMEnvironmentGroup group(nullptr, "G");
    auto owned = std::make_unique<TTestLeaf>("l");
    TTestLeaf* leaf = owned.get();
    leaf->addRing(1, 0, 0, 10, 10);
    // This ring is a hole in shape 1, while shape 2 covers the same square without one.
    leaf->addRing(1, 2, 2, 4, 4, true);
    leaf->addRing(2, 0, 0, 10, 10);
    leaf->addRing(3, 20, 0, 30, 10);
    group.addEnvironment(std::move(owned));
    struct TCase {
        double x, y;
        int32_t shape; // 0 for none
    } cases[] = {{1, 1, 1}, {3, 3, 2}, {25, 5, 3}, {15, 5, 0}};
    for (const TCase& c : cases) {
        TDBSortObjectIntMap results;
        group.searchShape(makeFloat2d(c.x, c.y), results);
        // One leaf adds at most one entry, even where two of its shapes overlap.
        EXPECT_EQ(results.maxind(), c.shape ? 1 : 0) << c.x << " " << c.y;
        if (c.shape) {
            EXPECT_EQ(results.get(leaf), c.shape) << c.x << " " << c.y;
        }
    }
    // Inactive children are not asked.
    leaf->setActive(false);
    // The same point hit shape 1 above, so an empty result can only come from the flag.
    TDBSortObjectIntMap results;
    group.searchShape(makeFloat2d(1, 1), results);
    EXPECT_EQ(results.maxind(), 0);
}

TEST(EnvironmentLeaf, DeletingAPolygonTakesItOutOfTheShapeTable) {
    TTestLeaf leaf("l");
    leaf.addRing(1, 0, 0, 1, 1);
    leaf.addRing(2, 5, 5, 6, 6);
    leaf.deletePolygon(1);
    EXPECT_EQ(leaf.getPolygonCount(), 1);
    // Stops the test here if the count is off, since the next line reads entry 1. The remaining
    // shape keeps its id 2 and is not renumbered.
    ASSERT_EQ(leaf.getShapes().maxind(), 1);
    EXPECT_EQ(leaf.getShapes().getShapeId(1), 2);
}

TEST(SortIntGuidMap, KeepsTheFirstGuidAndReadsOnlyItsEntries) {
    TGUID a{}, b{};
    createGuid(a);
    createGuid(b);
    TDBSortIntGuidMap map;
    map.add(7, a);
    // The second guid for key 7 is ignored, not stored in place of the first.
    map.add(7, b);
    map.add(-2, b);
    EXPECT_EQ(map.get(7), a);
    TXMLTag element("ids");
    map.save(element);
    // A child element of another name with an id of its own; loading has to pass over it, so 99 is
    // not found and the count stays at 2.
    element.newChild("x")->setParamInt("id", 99);
    TDBSortIntGuidMap loaded;
    loaded.load(element);
    EXPECT_EQ(loaded.maxind(), 2);
    // Entries are sorted by key, so -2 comes before 7 although it was added last.
    EXPECT_EQ(loaded.getItemData(1)->id, -2);
    TGUID found{};
    EXPECT_FALSE(loaded.get(99, found));

    test::TTempDir folder;
    ASSERT_TRUE(map.save(folder.file("x.globalids.xml")));
    // Has an independent parser check that the written file is well-formed XML.
    test::runCommand("xmllint --noout " + folder.file("x.globalids.xml"));
    TDBSortIntGuidMap fromFile;
    fromFile.load(folder.file("x.globalids.xml"));
    EXPECT_EQ(fromFile.get(-2), b);
    // Loading a file that does not exist leaves the entries already in the map.
    fromFile.load(folder.file("missing.xml"));
    EXPECT_EQ(fromFile.maxind(), 2);
}

// A leaf of the group with Acount small squares in a row.
TTestLeaf* addSquaresLeaf(TvxPMEnvironmentGroup& Agroup, int32_t Acount) {
    auto owned = std::make_unique<TTestLeaf>("l");
    TTestLeaf* leaf = owned.get();
    // Ids count from 1 and the squares are 5 wide at a spacing of 10, so they do not touch: i = 2
    // gives shape 3 from x = 20 to 25.
    for (int32_t i = 0; i < Acount; ++i)
        leaf->addRing(i + 1, i * 10.0, 0, i * 10.0 + 5, 5);
    Agroup.addEnvironment(std::move(owned));
    return leaf;
}

TEST(EnvironmentLeaf, PolExportWritesEveryPolygonOrKeepsTheEarlierFile) {
    TvxPMEnvironmentGroup group(nullptr, "G");
    TTestLeaf* leaf = addSquaresLeaf(group, 200);
    test::TTempDir folder;
    const std::string file = folder.file("l.pol");
    ASSERT_TRUE(leaf->savePolygons(file));
    const std::string written = test::readFile(file);
    // An rfind limited to position 0 is a test for the beginning of the text.
    EXPECT_EQ(written.rfind("DATEIHEADER-ANFANG\r\n  VERSION \"4\"\r\n", 0), 0u);
    EXPECT_NE(written.find("DATEIHEADER-ENDE"), std::string::npos);

    // A disk that fills part-way: failure is reported and the earlier file stays whole.
    const test::TChildResult child =
        test::runWithFileSizeLimit(static_cast<int64_t>(written.size() / 2),
                                   [&] { return leaf->savePolygons(file) ? "saved" : "refused"; });
    // The limit is half the size of the first result, so the same export cannot be completed under
    // it.
    EXPECT_EQ(child.output, "refused");
    EXPECT_EQ(test::readFile(file), written);
}

TEST(EnvironmentLeaf, PolExportOnAFullDiskFailsAndKeepsTheEarlierFile) {
    test::TTempDir folder;
    // 4 << 20 is 4194304 bytes, small enough to fill up quickly.
    const test::TSmallDisk disk(folder.file("disk"), 4 << 20);
    // Mounting may not be possible where the tests run; the test is then skipped and not counted
    // as failed.
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted";
    TvxPMEnvironmentGroup group(nullptr, "G");
    TTestLeaf* leaf = addSquaresLeaf(group, 400);
    const std::string file = folder.file("disk/l.pol");
    ASSERT_TRUE(leaf->savePolygons(file));
    const std::string written = test::readFile(file);
    // The amount is taken from the size of the first export, so that the second one runs out of
    // room.
    disk.fill("filler", static_cast<int64_t>(written.size() / 2));
    EXPECT_FALSE(leaf->savePolygons(file));
    EXPECT_EQ(test::readFile(file), written);
    // Nothing half-written is left beside it.
    std::vector<std::string> names;
    // The filler belongs to the test, and lost+found is a directory some file systems create
    // themselves; neither comes from the export.
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("disk")))
        if (const std::string name = entry.path().filename().string();
            name != "filler" && name != "lost+found")
            names.push_back(name);
    EXPECT_EQ(names, std::vector<std::string>{"l.pol"});
}

class EnvironmentNodeXmlTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for every test, so groups added to this project do not carry
    // over to the next one.
    test::TProjectEnvironmentsScope m_scope;
};

TEST_F(EnvironmentNodeXmlTest, GroupReferencesReadInAllFiveForms) {
    auto style = std::make_unique<TvxPMEnvironmentPropertyGroup>("Wald");
    TvxPMEnvironmentPropertyGroup* wald = style.get();
    // The environments take over the style, so wald is fetched before the move.
    m_scope.environments().getGroupProperties().addGroup(std::move(style));
    const std::string braced = guidToStr(wald->getId());
    const std::string plain = guidToPlainStr(wald->getId());
    // The second form cuts 36 characters out of the braced one, starting at 1, which drops both
    // braces. The others are the braced and bare plain form and Base64.
    const std::string forms[] = {braced, braced.substr(1, 36), "{" + plain + "}", plain,
                                 morvex::guidToBase64(wald->getId())};
    for (const std::string& form : forms) {
        TXMLTag element("environment");
        element.setParam("groupproperties", form);
        TTestLeaf leaf("l");
        // Has to come before load, which looks the group up through the project.
        leaf.setProject(&m_scope.project());
        leaf.load(element);
        EXPECT_EQ(leaf.getGroupProperties(), wald) << form;
    }
    // An opening brace without its partner, plain text, and a well-formed id that no group has:
    // all three must load as no reference.
    for (const std::string& form : {std::string("{") + plain, std::string("nonsense"),
                                    std::string("{00000000-0000-0000-0000-000000000001}")}) {
        TXMLTag element("environment");
        element.setParam("groupproperties", form);
        TTestLeaf leaf("l");
        leaf.setProject(&m_scope.project());
        leaf.load(element);
        EXPECT_EQ(leaf.getGroupProperties(), nullptr) << form;
    }
}

TEST_F(EnvironmentNodeXmlTest, SavesWhatTheNodeHasAndLoadsInactiveWithoutTheKey) {
    TTestLeaf leaf("l");
    // A style object that defines nothing, so the node has properties but saves no element for
    // them.
    leaf.setProperties(std::make_unique<TvxPMEnvironmentProperty>());
    TXMLTag element("environment");
    leaf.save(element);
    EXPECT_EQ(element.getParam("active"), "true");
    EXPECT_FALSE(element.hasChild("properties"));
    EXPECT_FALSE(leaf.getChanged());
    // The value is set past the node, straight on its style object, and the node still has to
    // report the change.
    leaf.getProperties()->setValue(ENVPROP_FILLCOLOR, 3);
    EXPECT_TRUE(leaf.getChanged());
    leaf.save(element);
    EXPECT_EQ(element.findChild("properties")->getParam("fillcolor"), "3");

    TTestLeaf loaded("l");
    loaded.load(element);
    EXPECT_EQ(loaded.getId(), leaf.getId());
    EXPECT_TRUE(loaded.getActive());
    ASSERT_TRUE(loaded.hasProperties());
    EXPECT_EQ(loaded.getProperties()->getValue(ENVPROP_FILLCOLOR), 3);
    // Loading installs the style values through setProperties, which sets the mark, so this checks
    // that it is cleared afterwards.
    EXPECT_FALSE(loaded.getChanged());
    // The leaf was active from the load before, so the missing key must actively switch it off and
    // not just leave the flag as it was.
    element.deleteParam("active");
    loaded.load(element);
    EXPECT_FALSE(loaded.getActive());
}

} // namespace
} // namespace vx
