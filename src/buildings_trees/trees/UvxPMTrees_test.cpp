// Tree groups and sources: the conversion table, the groups' lists and XML form, sources
// kept as read, and the active flags against a shapely model of the clearing rule.

#include "buildings_trees/trees/UvxPMTrees.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BuildingsTestSupport.h"
#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TestObjectParameters.h"
#include "TestSupport.h"
#include "TreesTestSources.h"
#include "buildings_trees/trees/UvxPMTreesConvertTable.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesInterface.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBPolygonPoints.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

using test::TTestTrees;

// Corners run from (Ax, Ay) along x, then y, then back. The ring is left open: square(5, 0, 10)
// gives (5,0), (15,0), (15,10), (5,10), and the first corner is not repeated at the end.
std::vector<TFloat2d> square(double Ax, double Ay, double Aside) {
    return {makeFloat2d(Ax, Ay), makeFloat2d(Ax + Aside, Ay), makeFloat2d(Ax + Aside, Ay + Aside),
            makeFloat2d(Ax, Ay + Aside)};
}

// --- the conversion table -------------------------------------------------------------------

class TreesTable : public ::testing::Test {
protected:
    // Builds trees.res and registers it with the resource manager, so the tables under test can
    // find models by resource id and read their sizes from the inventory. ASSERT_ macros return
    // from here on failure, and googletest then skips the test body.
    void SetUp() override {
        m_program = std::make_unique<test::TStartedProgram>(m_dir);
        // Two tree models of the library, one with its sizes recorded, one without.
        const std::string path = m_dir.file("trees.res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        // Birch becomes a resource but gets no inventory entry below; the updatetable test needs a
        // resource whose id is the same as a tree type.
        for (const char* id : {"T_OAK", "T_BARE", "Birch"})
            ASSERT_EQ(writer.write(id, "", 0, RES_TYPE_OBJECT, 0, false), 0);
        TResforgeInventory inventory;
        inventory.newInventory("objects", "");
        // A null size still creates the "Geometry" parameter set but leaves it empty. That is how
        // T_BARE becomes a model that exists without recorded sizes.
        for (const auto& [id, z] :
             {std::pair<const char*, const char*>{"T_OAK", "17.5"}, {"T_BARE", nullptr}}) {
            TXMLTag* set = inventory.addEntry(id, std::string("Objects\\") + id, RES_TYPE_OBJECT)
                               ->newChild("parameters")
                               ->getChildName("parameterset", "Geometry", true);
            if (!z)
                continue;
            // Each string is split at '=' below: "Length Z=17.5" becomes the parameter name
            // "Length Z" with the value "17.5".
            for (const std::string& p :
                 {std::string("Length X=4"), std::string("Length Y=5"), std::string("Length Z=") + z}) {
                TXMLTag* parameter = set->newChild("parameter");
                parameter->setParam("name", p.substr(0, p.find('=')));
                parameter->setParam("value", p.substr(p.find('=') + 1));
            }
        }
        // The inventory goes into the same file as the objects, so it has to be written while the
        // writer is still open; the finished file is registered after close.
        ASSERT_EQ(inventory.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        // A result above zero means success. The error variable is filled by the call and printed
        // if the assertion fails.
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }
    // Ends the started program while the other members of the fixture still exist.
    void TearDown() override { m_program.reset(); }

    // Uses EXPECT_ because ASSERT_ macros need a void function. A parse failure is therefore
    // recorded and the file is returned all the same. Callers hold the pointer for as long as they
    // use the root tag.
    static std::unique_ptr<TXMLFile> parse(const std::string& Atext) {
        auto file = std::make_unique<TXMLFile>();
        EXPECT_TRUE(file->loadFromString(Atext));
        return file;
    }

    // Members are destroyed in reverse order. The directory holds trees.res and is handed to the
    // program, so it has to be declared before m_program to outlive it.
    test::TTempDir m_dir;
    test::TTestObjectParameters m_parameters;
    std::unique_ptr<test::TStartedProgram> m_program;
};

// Five entries give four types. Oak appears twice, once with a height and once without, and the
// remaining entries cover each way a missing height is filled in.
TEST_F(TreesTable, LoadingMergesRepeatedTypesAndTakesHeightsFromTheModels) {
    TvxPMTreesConvertTable table;
    const auto file = parse("<c><d name=\"Oak\" rid=\"T_OAK\" height=\"12\"/>"
                            "<d name=\"Oak\" rid=\"T_OAK\"/>"
                            "<d name=\"Pine\" rid=\"T_BARE\"/>"
                            "<d name=\"Elm\" rid=\"T_OAK\"/>"
                            "<d name=\"Ash\"/></c>");
    table.load(*file->getRoot());
    // Filling in heights and merging the repeated Oak during the load does not count as an edit.
    EXPECT_FALSE(table.getChanged());
    // The list comes out sorted, not in file order, which was Oak, Pine, Elm, Ash.
    EXPECT_EQ(table.getTypes(',', nullptr), "Ash,Elm,Oak,Pine");
    struct TCase {
        const char* type;
        const char* rid;
        double height;
    } cases[] = {
        {"Oak", "T_OAK", 12.0},  // the later entry without height keeps the earlier one
        {"Elm", "T_OAK", 17.5},  // no height: the model's "Length Z"
        {"Pine", "T_BARE", 0.0}, // a model without recorded sizes
        {"Ash", "", 0.0},        // no model at all
    };
    for (const TCase& c : cases) {
        const TvxPMTreesConvertTableData* entry = table.get(c.type);
        // Stops the test before a missing type is dereferenced below.
        ASSERT_NE(entry, nullptr) << c.type;
        EXPECT_EQ(entry->rid.get(), c.rid) << c.type;
        // Pine and Ash count as defined too: after loading, 0.0 is a settled height and not a mark
        // for one still to be measured.
        EXPECT_TRUE(entry->heightDefined) << c.type;
        EXPECT_EQ(entry->height, c.height) << c.type;
    }
    // The entry without a model stays in memory but is not saved; the others carry heights.
    TXMLTag saved;
    table.save(saved);
    // Four types less Ash leaves three, written in sorted order: Elm at index 0, Oak at 1, Pine at
    // 2.
    ASSERT_EQ(saved.getChildCount(), 3);
    EXPECT_EQ(saved.getChildAt(0)->getParam("name"), "Elm");
    EXPECT_EQ(saved.getChildAt(0)->getParamFloat("height", -1), 17.5);
    // The default of -1 tells a saved height of 0 from a missing attribute.
    EXPECT_EQ(saved.getChildAt(2)->getParamFloat("height", -1), 0.0);
}

// Follows one entry through setting, re-setting and replacing its model. The changed flag is
// cleared in between, so the later checks see the effect of the calls after it and not of the
// set-up.
TEST_F(TreesTable, EditsMarkChangedOnlyWhenTheyChangeSomething) {
    TvxPMTreesConvertTable table;
    const int32_t oak = table.addEntry("Oak");
    table.setRid(oak, "T_OAK");
    // setRid alone gives no height; update looks up the model and takes its "Length Z" of 17.5.
    table.update();
    EXPECT_EQ(table.getEntry(oak)->height, 17.5);
    table.setUnChanged();
    table.setRid(oak, "T_OAK");
    // A difference of 5e-9 is treated as equal. The flag stays off and the new value is not stored
    // either, so the height remains exactly 17.5.
    table.setHeight(oak, 17.5 + 5e-9);
    EXPECT_FALSE(table.getChanged());
    EXPECT_EQ(table.getEntry(oak)->height, 17.5);
    // Another model drops the height; update measures the new one.
    table.setRid(oak, "T_BARE");
    EXPECT_TRUE(table.getChanged());
    // Between setRid and the next update the entry has no valid height, because the old 17.5
    // belonged to another model.
    EXPECT_FALSE(table.getEntry(oak)->heightDefined);
    table.update();
    EXPECT_EQ(table.getEntry(oak)->height, 0.0);

    // Types are cut to 40 characters and sorted byte by byte, a prefix first.
    const int32_t longOne = table.addEntry(std::string(50, 'x'));
    EXPECT_EQ(table.getEntry(longOne)->typ.get(), std::string(40, 'x'));
    table.addEntry("Oa");
    table.addEntry("oak");
    // Byte order puts 'O' (79) before 'o' (111) and 'x' (120), so "Oak" and "oak" are two separate
    // types, and "Oa" comes before "Oak" as its prefix.
    EXPECT_EQ(table.getTypes('|', nullptr), "Oa|Oak|oak|" + std::string(40, 'x'));

    TvxPMTreesConvertTable except;
    except.addEntry("Oak");
    except.addEntry("oak");
    except.addEntry(std::string(40, 'x'));
    // The types of the second table are left out by exact match. Excluding "Oak", "oak" and the
    // forty x's leaves "Oa", which is not dropped for being a prefix of "Oak".
    EXPECT_EQ(table.getTypes(',', &except), "Oa");
}

// assign makes the target equal to the source, while add brings in just the types the target
// lacks.
TEST_F(TreesTable, AssignAndAddCopyEntries) {
    TvxPMTreesConvertTable source;
    const int32_t a = source.addEntry("A");
    source.setRid(a, "T_OAK");
    // A height set by hand wins over the model: the update below leaves 9 in place although T_OAK
    // measures 17.5.
    source.setHeight(a, 9);
    const int32_t b = source.addEntry("B");
    source.setRid(b, "T_BARE");
    source.update();

    TvxPMTreesConvertTable target;
    // B is set up with the same model and height as in the source, and Z has no counterpart there.
    // The assign therefore has one type to add (A), one to keep (B) and one to remove (Z).
    target.setRid(target.addEntry("B"), "T_BARE");
    target.setHeight(target.searchIndex("B"), 0);
    target.addEntry("Z");
    target.update();
    target.setUnChanged();
    target.assign(source);
    EXPECT_TRUE(target.getChanged());
    EXPECT_EQ(target.getTypes(',', nullptr), "A,B");
    EXPECT_EQ(target.get("A")->height, 9.0);
    EXPECT_EQ(target.get("A")->rid.get(), "T_OAK");

    TvxPMTreesConvertTable same;
    // The first assign fills an empty table and would set the flag. Once that is cleared,
    // assigning identical content again must leave it off.
    same.assign(target);
    same.setUnChanged();
    same.assign(target);
    EXPECT_FALSE(same.getChanged());

    TvxPMTreesConvertTable more;
    more.setRid(more.addEntry("A"), "T_BARE");
    more.add(source);
    EXPECT_EQ(more.get("A")->rid.get(), "T_BARE"); // present types are left alone
    EXPECT_EQ(more.get("B")->rid.get(), "T_BARE");
    // The check function refuses entries.
    EXPECT_EQ(more.get("A", [](const TvxPMTreesConvertTableData& Ae) { return Ae.rid.length == 0; }),
              nullptr);
}

// A tree's type is looked up in the source's own table first, then as a resource id. A type found
// in neither is still entered, with an empty model.
TEST_F(TreesTable, UpdatetableMapsTypesThroughOwnTableAndResourcesAndGroupFallsBack) {
    TvxPMTreesGroup group("g");
    auto owned = std::make_unique<TTestTrees>();
    // The reference is taken before the pointer moves into the group, which then owns the source
    // and keeps it alive for the rest of the test.
    TTestTrees& source = *owned;
    group.addTrees(std::move(owned));
    source.table().setRid(source.table().addEntry("Oak"), "T_OAK");
    // The list holds a repeated type and an empty one. The resulting table must have Oak once and
    // no entry for the empty type.
    for (const char* type : {"Oak", "Birch", "Oak", "", "Kept", "Fir"})
        source.addTree(0, 0, type);

    TvxPMTreesConvertTable target;
    // Present in the target beforehand, so updatetable must not replace this model even though a
    // tree of the source uses the type.
    target.setRid(target.addEntry("Kept"), "T_BARE");
    source.updatetable(target);
    EXPECT_EQ(target.getTypes(',', nullptr), "Birch,Fir,Kept,Oak");
    EXPECT_EQ(target.get("Oak")->rid.get(), "T_OAK");
    EXPECT_EQ(target.get("Oak")->height, 17.5);
    EXPECT_EQ(target.get("Birch")->rid.get(), "Birch"); // a resource of that very name
    // Fir has no mapping and no resource of that name, so it is listed without a model.
    EXPECT_EQ(target.get("Fir")->rid.get(), "");
    EXPECT_EQ(target.get("Kept")->rid.get(), "T_BARE");

    // A type only the group maps is found in the group's table.
    group.table().setRid(group.table().addEntry("Fir"), "T_BARE");
    const TvxPMTreesConvertTableData* entry = nullptr;
    EXPECT_TRUE(source.getTableEntry("Fir", nullptr, entry));
    EXPECT_EQ(entry->rid.get(), "T_BARE");
    EXPECT_TRUE(source.getTableEntry("Oak", nullptr, entry));
    EXPECT_EQ(entry->rid.get(), "T_OAK");
    // A failed lookup also resets the output pointer, which still held Oak's entry from the
    // previous call.
    EXPECT_FALSE(source.getTableEntry("Ash", nullptr, entry));
    EXPECT_EQ(entry, nullptr);

    // The group's own table gathers every source's types and their own entries.
    group.updatetable(0);
    EXPECT_EQ(group.table().getTypes(',', nullptr), "Birch,Fir,Kept,Oak");
}

// --- groups -------------------------------------------------------------------------------

TEST(TreesGroups, MovesFollowTheDragModes) {
    // Positions count from 1, and a target of 0 stands for an item outside the list. Moving 1 to 3
    // with BEFORE gives 2,1,3. With ONTO the item takes the target's place: moving down it lands
    // behind the target (2,3,1), moving up in front of it (3,1,2). Mode 3 matches neither constant
    // and moves nothing.
    struct TCase {
        int from, to, mode;
        std::vector<int> order;
    } cases[] = {
        {1, 3, TREES_DRAG_BEFORE, {2, 1, 3}},
        {1, 3, TREES_DRAG_ONTO, {2, 3, 1}},
        {1, 3, 3, {1, 2, 3}},
        {3, 1, TREES_DRAG_BEFORE, {3, 1, 2}},
        {3, 1, TREES_DRAG_ONTO, {3, 1, 2}},
        {2, 2, TREES_DRAG_ONTO, {1, 2, 3}},
        {1, 0, TREES_DRAG_ONTO, {1, 2, 3}}, // a target outside the list changes nothing
    };
    for (const TCase& c : cases) {
        TvxPMTreesGroup group("g");
        std::vector<TvxPMTreesAbstract*> sources;
        for (int i = 0; i < 3; ++i) {
            auto s = std::make_unique<TTestTrees>();
            // The x coordinate carries the source's original position less one, so the order can
            // be read back from the first tree after the move.
            s->addTree(i, 0, "t");
            sources.push_back(s.get());
            group.addTrees(std::move(s));
        }
        TTestTrees stranger;
        group.moveTrees(sources[c.from - 1], c.to == 0 ? &stranger : sources[c.to - 1], c.mode);
        std::vector<int> order;
        for (int32_t i = 1; i <= group.getTreesCount(); ++i)
            order.push_back(static_cast<int>(group.getTrees(i)->getTree(1)->pos.x) + 1);
        EXPECT_EQ(order, c.order) << c.from << "->" << c.to << " mode " << c.mode;

        // The groups of the trees move the same way.
        TvxPMTrees trees;
        std::vector<TvxPMTreesGroup*> groups;
        for (int i = 0; i < 3; ++i) {
            // Groups have no trees here, so the name carries the original position.
            auto g = std::make_unique<TvxPMTreesGroup>(std::to_string(i + 1));
            groups.push_back(g.get());
            trees.addTreesGroup(std::move(g));
        }
        TvxPMTreesGroup strangerGroup;
        trees.moveTreesGroup(groups[c.from - 1], c.to == 0 ? &strangerGroup : groups[c.to - 1], c.mode);
        order.clear();
        for (int32_t i = 1; i <= trees.getTreesGroupCount(); ++i)
            order.push_back(std::stoi(trees.getTreesGroup(i)->name()));
        EXPECT_EQ(order, c.order) << "groups " << c.from << "->" << c.to << " mode " << c.mode;
    }
}

TEST(TreesGroups, ListsBoxesAndSearches) {
    TvxPMTrees trees;
    auto group = std::make_unique<TvxPMTreesGroup>("g");
    TvxPMTreesGroup& g = *group;
    trees.addTreesGroup(std::move(group));
    auto empty = std::make_unique<TTestTrees>();
    // The id is copied before ownership moves to the group, as the local pointer is null
    // afterwards.
    const TGUID emptyId = empty->getId();
    g.addTrees(std::move(empty));
    TFloat2d gmin, gmax;
    // A group whose sources hold no trees has no box: the call returns false and sets both corners
    // to zero.
    EXPECT_FALSE(g.getMinmax(gmin, gmax));
    EXPECT_EQ(gmin.x, 0.0);
    EXPECT_EQ(gmax.y, 0.0);
    // The group does contain a source, but without trees that does not count as data.
    EXPECT_FALSE(trees.hasData());

    auto filled = std::make_unique<TTestTrees>();
    filled->addTree(5, -2, "a");
    filled->addTree(1, 7, "a");
    g.addTrees(std::move(filled));
    // The trees at (5,-2) and (1,7) span (1,-2) to (5,7). The empty source must not add its zeros,
    // or the minimum x would be 0 instead of 1.
    ASSERT_TRUE(g.getMinmax(gmin, gmax));
    EXPECT_EQ(gmin.x, 1.0);
    EXPECT_EQ(gmin.y, -2.0);
    EXPECT_EQ(gmax.x, 5.0);
    EXPECT_EQ(gmax.y, 7.0);
    EXPECT_TRUE(trees.hasData());
    // Search results are positions counted from 1, and 0 means not found.
    EXPECT_EQ(g.search(emptyId), 1);
    EXPECT_EQ(g.search(GUID_NULL), 0);
    EXPECT_EQ(trees.search(g.getId()), 1);

    // Deleting the sources one by one takes the group along with its last one.
    trees.deleteTrees(1, 1);
    EXPECT_EQ(trees.getTreesGroupCount(), 1);
    trees.deleteTrees(1, 1);
    EXPECT_EQ(trees.getTreesGroupCount(), 0);
}

// Data from a kind of source that cannot be created must survive loading and saving, with its
// attributes, its nested tags and its place in the list.
TEST(TreesGroups, UnknownSourcesAreReportedAndWrittenBackInTheirPlace) {
    // The two sources fail differently: one names an unknown type, the other a type name that
    // exists in the program but is not a tree source.
    const std::string text =
        "<container name=\"treesgroups\" id=\"{11111111-2222-3333-4444-555555555555}\">"
        "<d id=\"{21111111-2222-3333-4444-555555555555}\" name=\"Park\" active=\"false\">"
        "<range defined=\"0\"/>"
        "<container name=\"trees\">"
        "<d type=\"TvxPMTreesFuture\" name=\"later\" id=\"{31111111-2222-3333-4444-555555555555}\""
        " active=\"true\"><x a=\"1\"/></d>"
        "<d type=\"TvxPMTrees\" name=\"not a source\"/>"
        "</container></d></container>";
    TXMLFile file;
    ASSERT_TRUE(file.loadFromString(text));
    // Has to be in place before the load so that it records the messages written meanwhile.
    test::TApplicationLogScope logged;
    TvxPMTrees trees;
    trees.load(*file.getRoot());
    ASSERT_EQ(trees.getTreesGroupCount(), 1);
    TvxPMTreesGroup& group = *trees.getTreesGroup(1);
    EXPECT_EQ(group.name(), "Park");
    EXPECT_FALSE(group.active());
    ASSERT_EQ(group.getTreesCount(), 2);
    EXPECT_EQ(group.getTrees(1)->getName(), "later");
    int errors = 0;
    for (const auto& [flag, line] : logged.log.lines)
        errors += flag == PROCESSLOG_ERROR ? 1 : 0;
    // One error for each of the two sources; other kinds of log lines are not counted.
    EXPECT_EQ(errors, 2);
    // Keeping sources as read does not mark the project as edited, in spite of the errors.
    EXPECT_FALSE(trees.getChanged());

    TXMLTag saved;
    trees.save(saved);
    const TXMLTag* container = saved.getChildAt(0)->findChild("container");
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->getChildCount(), 2);
    const TXMLTag& first = *container->getChildAt(0);
    EXPECT_EQ(first.getParam("type"), "TvxPMTreesFuture");
    EXPECT_EQ(first.getParam("id"), "{31111111-2222-3333-4444-555555555555}");
    // The nested tag shows that the whole element is kept, not merely the attributes shared by all
    // sources.
    ASSERT_NE(first.findChild("x"), nullptr);
    EXPECT_EQ(first.findChild("x")->getParam("a"), "1");
    EXPECT_EQ(container->getChildAt(1)->getParam("type"), "TvxPMTrees");
    EXPECT_EQ(saved.getParam("id"), "{11111111-2222-3333-4444-555555555555}");
}

// The project seed of the fuzz target: tables with a repeated type, drawn trees, imports whose
// files are missing, an empty forest source and a kind this build does not know. Everything
// read is saved, and what was saved reads back and saves to the same text.
TEST(TreesGroups, AProjectWithTreeGroupsSavesWhatItRead) {
    test::TTempDir dir;
    test::TApplicationLogScope logged;
    const std::string seed = std::string(VX_SOURCE_DIR) + "/fuzz/corpus/fuzz_project/trees.vxpm";
    const std::string first = dir.file("first.vxpm");
    const std::string second = dir.file("second.vxpm");
    // The second pass reads the output of the first. The two saved files are compared with each
    // other, not with the seed, because a first save may write the same content in a different
    // form.
    for (const auto& [input, output] : {std::pair{seed, first}, std::pair{first, second}}) {
        // A fresh scope for each pass, so the second load cannot draw on project data left from
        // the first.
        test::TProjectBuildingsScope scope;
        scope.project().reset();
        ASSERT_TRUE(scope.project().load(input)) << input;
        ASSERT_TRUE(scope.project().save(output)) << output;
    }
    // The trees' container; the transformation's systems get new ids on every load.
    auto trees = [](const std::string& Afile) {
        const std::string text = test::readFile(Afile);
        const size_t begin = text.find("<container name=\"treesgroups\"");
        return begin == std::string::npos
                   ? std::string()
                   : text.substr(begin, text.find("<container name=\"environments\"", begin) - begin);
    };
    // Without this check two files lacking tree groups would compare equal as empty strings.
    EXPECT_FALSE(trees(first).empty());
    EXPECT_EQ(trees(second), trees(first));
    const std::string group = "//container[@name='treesgroups']/d[1]";
    // Two equal saves could both have lost the same data, so counts and values of the first save
    // are checked as well, among them the import with the missing file and the source of unknown
    // type.
    for (const auto& [expression, value] : std::vector<std::pair<std::string, std::string>>{
             {"count(//container[@name='treesgroups']/d)", "2"},
             {"count(" + group + "/container[@name='trees']/d)", "5"},
             {"string(" + group + "/container[@name='converttable']/d[@name='Linde']/@height)", "14.5"},
             {"count(" + group + "/container[@name='converttable']/d)", "2"},
             {"string(" + group + "/container[@name='trees']/d[1]/container[@name='treedatas']/d[2]/@h)",
              "17.125"},
             {"string(" + group + "/container[@name='trees']/d[2]/@name)", "fehlt.xyht"},
             {"string(" + group + "/container[@name='trees']/d[5]/@type)", "Unbekannt"},
         })
        EXPECT_EQ(test::xmlXPath(first, expression), value) << expression;
}

// --- active flags ---------------------------------------------------------------------------

TEST(TreesActive, ThePartsCases) {
    struct TCase {
        const char* what;
        int mode1;      // mode of the forest polygon of source 1
        bool source1On; // source 1 active
        bool inside;    // expected flag of the single tree inside source 1's polygon
    } cases[] = {
        {"forest polygon keeps its trees", 0, true, true},
        {"a clearing switches them off", 1, true, false},
        {"an inactive source switches nothing off", 1, false, true},
    };
    for (const TCase& c : cases) {
        TvxPMTreesGroup group("g");
        auto first = std::make_unique<TTestTrees>();
        // The square covers 0 to 10 in both directions, so of the two trees below (5,5) lies
        // inside and (15,5) outside.
        first->addPoly(1, c.mode1, square(0, 0, 10));
        first->setActive(c.source1On);
        auto singles = std::make_unique<TTestTrees>();
        TTestTrees& s = *singles;
        s.addTree(5, 5, "a");
        s.addTree(15, 5, "a");
        // The order matters: a source is affected by those before it in the group, so the
        // polygon's source has to be added ahead of the single trees.
        group.addTrees(std::move(first));
        group.addTrees(std::move(singles));
        group.calcTreesActive(0);
        EXPECT_EQ(s.treeActive(1), c.inside) << c.what;
        // The tree outside the polygon stays on in each case, whatever the mode and the state of
        // source 1.
        EXPECT_TRUE(s.treeActive(2)) << c.what;
    }

    // Two overlapping polygons of one source, the first a forest: the second's trees in the
    // first stay; the first's trees never depend on the second (a clearing).
    TvxPMTreesGroup group("g");
    auto own = std::make_unique<TTestTrees>();
    TTestTrees& o = *own;
    o.addPoly(1, 0, square(0, 0, 10));
    // Polygons 2 and 3 cover the same area, x from 5 to 15, and overlap polygon 1 for x from 5 to
    // 10. For a tree of polygon 3, polygons 1 and 2 are tested in that order, and its own is not.
    o.addPoly(2, 1, square(5, 0, 10));
    o.addPoly(3, 0, square(5, 0, 10));
    o.addTree(7, 5, "a", 3);  // in 1 (forest) first: stays
    o.addTree(12, 5, "a", 3); // in 2 (clearing) only: off
    o.addTree(7, 5, "a", 1);  // own polygon first: stays
    o.addTree(7, 5, "a", 99); // names no polygon: only earlier sources count
    group.addTrees(std::move(own));
    group.calcTreesActive(1);
    EXPECT_TRUE(o.treeActive(1));
    EXPECT_FALSE(o.treeActive(2));
    EXPECT_TRUE(o.treeActive(3));
    // This tree lies in the clearing, yet stays on: its id 99 matches no polygon of the source, so
    // none of them is consulted, and there is no earlier source.
    EXPECT_TRUE(o.treeActive(4));
}

// Seeded sources of polygons (squares, L-shapes, thin bands) and trees, with the flags a
// plain Python model of the rule gives over shapely. Trees closer than 1e-3 to any polygon
// edge are left out, as the point test on an edge is no part of the rule.
constexpr const char* ACTIVE_PY = R"PY(
import numpy as np
from shapely.geometry import Polygon, Point
rng = np.random.default_rng(140)
def shape(kind, x, y, s):
    if kind == 0:
        return [(x, y), (x + s, y), (x + s, y + s), (x, y + s)]
    if kind == 1:
        return [(x, y), (x + s, y), (x + s, y + s / 2), (x + s / 2, y + s / 2), (x + s / 2, y + s), (x, y + s)]
    return [(x, y), (x + s, y + s * 0.1), (x + s, y + s * 0.15), (x, y + s * 0.05)]
sources = []
for k in range(4):
    active = bool(k != 2)
    polys = []
    for j in range(int(rng.integers(2, 8)) if k != 3 else 0):
        c = shape(int(rng.integers(0, 3)), *rng.uniform(0, 60, 2), rng.uniform(25, 60))
        polys.append((j + 1, int(rng.integers(0, 2)), c))
    trees = []
    while len(trees) < 300:
        x, y = rng.uniform(-5, 105, 2)
        pid = int(rng.integers(0, len(polys) + 2)) if polys else 0
        p = Point(x, y)
        near = any(Polygon(c).exterior.distance(p) < 1e-3 for s in sources for (_, _, c) in s[1]) or \
               any(Polygon(c).exterior.distance(p) < 1e-3 for (_, _, c) in polys)
        if not near:
            trees.append((x, y, pid))
    sources.append((active, polys, trees))
out = []
for k, (active, polys, trees) in enumerate(sources):
    out.append('S %d %d %d' % (active, len(polys), len(trees)))
    for pid, mode, c in polys:
        out.append('P %d %d %d %s' % (pid, mode, len(c), ' '.join('%.17g %.17g' % p for p in c)))
    for x, y, pid in trees:
        deciding = []
        for s in range(k):
            if sources[s][0]:
                deciding += [(m, c) for (_, m, c) in sources[s][1]]
        ids = [p[0] for p in polys]
        if active and pid in ids:
            deciding += [(m, c) for (_, m, c) in polys[:ids.index(pid)]]
        flag = 1
        for m, c in deciding:
            if Polygon(c).contains(Point(x, y)):
                flag = int(m == 0)
                break
        out.append('T %.17g %.17g %d %d' % (x, y, pid, flag))
print('\n'.join(out))
)PY";

// Rebuilds the script's sources and compares each flag. For a tree the script collects the
// polygons of earlier active sources and, if the tree's own source is active, those listed before
// its own polygon. The first one containing the tree sets the flag.
TEST(TreesActive, SeededSourcesAgreeWithTheShapelyModel) {
    // The script uses a fixed random seed, so its data can be reproduced. It prints an S line per
    // source, followed by that source's P lines for polygons and T lines for trees.
    std::istringstream in(test::runPython(ACTIVE_PY));
    TvxPMTreesGroup group("g");
    std::vector<TTestTrees*> sources;
    // Runs parallel to the sources: expected[k][i] belongs to tree i + 1 of source k.
    std::vector<std::vector<int>> expected;
    std::string tag;
    // P and T lines carry no source number. They belong to the latest S line, which is why they
    // are added to the back of both lists.
    while (in >> tag) {
        if (tag == "S") {
            int active = 0, polys = 0, trees = 0;
            in >> active >> polys >> trees;
            auto source = std::make_unique<TTestTrees>();
            source->setActive(active != 0);
            sources.push_back(source.get());
            expected.emplace_back();
            group.addTrees(std::move(source));
        } else if (tag == "P") {
            int id = 0, mode = 0, n = 0;
            in >> id >> mode >> n;
            std::vector<TFloat2d> corners(n);
            for (TFloat2d& c : corners)
                in >> c.x >> c.y;
            sources.back()->addPoly(id, mode, corners);
        } else {
            // Coordinates are printed with 17 significant digits, enough to read a double back
            // unchanged, so both sides judge the same points.
            double x = 0, y = 0;
            int pid = 0, flag = 0;
            in >> x >> y >> pid >> flag;
            sources.back()->addTree(x, y, "t", pid);
            expected.back().push_back(flag);
        }
    }
    // Also catches empty or broken script output, with which the loops below would have nothing to
    // compare. The third source is inactive and the fourth has no polygons.
    ASSERT_EQ(sources.size(), 4u);
    // Runs once all sources are complete, since the flags depend on polygons from several of them.
    group.calcTreesActive(0);
    int switchedOff = 0;
    for (size_t k = 0; k < sources.size(); ++k)
        for (size_t i = 0; i < expected[k].size(); ++i) {
            // The expected flags are indexed from 0, the trees of a source from 1.
            EXPECT_EQ(sources[k]->treeActive(static_cast<int32_t>(i) + 1), expected[k][i] != 0)
                << "source " << k + 1 << " tree " << i + 1;
            switchedOff += expected[k][i] == 0 ? 1 : 0;
        }
    // The seed must reach both outcomes for the comparison to mean something.
    EXPECT_GT(switchedOff, 20);
}

} // namespace
} // namespace vx
