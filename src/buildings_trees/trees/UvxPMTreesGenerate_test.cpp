// The tree file (read back, and checked by xmllint) and the preview's placements against
// numpy.

#include "buildings_trees/trees/UvxPMTreesGenerate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "TreesTestSources.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/URandom.h"
#include "core/UThreadOwn.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

using test::TTestTrees;

// A source standing in for an import: it names its file.
class TImportedTrees : public TTestTrees {
public:
    explicit TImportedTrees(std::string Afile) : m_file(std::move(Afile)) {}
    // A non-empty name makes the generator write a "sourcefile" element for this source.
    std::string getSourceFile() const override { return m_file; }

private:
    std::string m_file;
};

// An empty Arid gives an entry without a model; a null Aheight gives one without a default height.
void mapType(TvxPMTreesConvertTable& Atable, const std::string& Atype, const std::string& Arid,
             const double* Aheight) {
    const int32_t ind = Atable.addEntry(Atype);
    // The model has to be set before the height, because a new model drops the height the entry
    // had.
    Atable.setRid(ind, Arid);
    if (Aheight)
        Atable.setHeight(ind, *Aheight);
}

template <class Source>
Source& addSource(TvxPMTreesGroup& Agroup, std::unique_ptr<Source> Asource) {
    // Taken before the move empties the pointer. The object itself stays where it is, so the
    // reference is good for as long as the group keeps the source.
    Source& source = *Asource;
    Agroup.addTrees(std::move(Asource));
    source.setOwner(&Agroup);
    return source;
}

// The trees of the file as "list id: x y h tag" lines, the types as "id name rid".
struct TReadTreeFile {
    std::vector<std::string> types;
    std::vector<std::string> trees;
    std::vector<std::string> sourcefiles;
};

// Flattens the file into plain lines that can be compared as a whole. Trees come out list by list,
// so their order is that of the models' first use and not that of the sources.
TReadTreeFile readTreeFile(const std::string& Afilename) {
    TXMLFile file;
    EXPECT_TRUE(file.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()));
    TReadTreeFile read;
    TXMLTag& root = *file.getRoot();
    // Children count from 0, unlike trees, sources and groups, which count from 1.
    for (int32_t i = 0; i < root.findChild("globalparam")->getChildCount(); ++i) {
        const TXMLTag& c = *root.findChild("globalparam")->getChildAt(i);
        // "globalparam" also holds the origin point, which is passed over here.
        if (c.m_tagid == "sourcefile")
            read.sourcefiles.push_back(c.getParam("name"));
    }
    // Both lists have the same tag name, so only their "type" tells them apart.
    const TXMLTag& types = *root.getChild("list", "type", "treetypes", false);
    for (int32_t i = 0; i < types.getChildCount(); ++i) {
        const TXMLTag& t = *types.getChildAt(i);
        read.types.push_back(t.getParam("id") + " " + t.getParam("name") + " " + t.getParam("rid"));
    }
    const TXMLTag& lists = *root.getChild("list", "type", "ltrees", false);
    for (int32_t i = 0; i < lists.getChildCount(); ++i) {
        const TXMLTag& list = *lists.getChildAt(i);
        for (int32_t j = 0; j < list.getChildCount(); ++j) {
            const TXMLTag& t = *list.getChildAt(j);
            // The id stands on the list and not on the tree, so it is put in front of each line,
            // as in "3: 11 12 h=5".
            std::string line = list.getParam("treetype") + ": " + t.getParam("x") + " " + t.getParam("y");
            // An attribute that is absent adds nothing to the line. That keeps a tree without a
            // height ("2: 5 6") distinct from one written with h=0.
            for (const char* key : {"h", "tag"})
                if (t.hasParam(key))
                    line += std::string(" ") + key + "=" + t.getParam(key);
            read.trees.push_back(line);
        }
    }
    return read;
}

class TreesFile : public ::testing::Test {
protected:
    // Runs the whole path from the trees to the finished file, so every test using it also checks
    // that the result is well-formed XML. A null Agroup writes the active groups.
    std::string generate(TvxPMTrees& Atrees, TvxPMTreesGroup* Agroup = nullptr) {
        const std::string file = m_dir.file("trees.xml");
        EXPECT_TRUE(Atrees.generate(file, Agroup));
        // Starts at a failing value, so that the check below cannot pass on an exit code that was
        // never filled in.
        int exit = -1;
        test::runCommand("xmllint --noout " + test::shellQuote(file), &exit);
        EXPECT_EQ(exit, 0);
        return file;
    }

    test::TTempDir m_dir;
};

// Covers in one file which trees are written, where their heights come from and how ids are handed
// out across several sources.
TEST_F(TreesFile, TypesHeightsTagsAndSourceFilesFollowTheRules) {
    const double fifteen = 15;
    TvxPMTrees trees;
    auto owned = std::make_unique<TvxPMTreesGroup>("g");
    TvxPMTreesGroup& group = *owned;
    trees.addTreesGroup(std::move(owned));
    mapType(group.table(), "Linde", "T_LINDE", &fifteen);
    mapType(group.table(), "Eiche", "T_EICHE", nullptr); // no default height
    mapType(group.table(), "Ahorn", "", &fifteen);       // no model: left out

    TTestTrees& drawn = addSource(group, std::make_unique<TTestTrees>());
    // Also shows the rounding to two decimals: 1.004 becomes "1", without trailing zeros, and
    // 2.006 becomes "2.01".
    drawn.addTree(1.004, 2.006, "Linde", 0, 0); // the default height
    drawn.addTree(3, 4, "Linde", 0, 12.3456);   // two decimals
    drawn.addTree(5, 6, "Eiche", 0, 0);         // no height at all
    drawn.addTree(7, 8, "Ahorn", 0, 9);         // no model
    drawn.addTree(9, 10, "Pappel", 0, 9);       // no entry
    // Only tags above 0 are written, so the second tree gets tag=1 while the third, with -1, shows
    // none.
    drawn.getTree(2)->tag = 1;
    drawn.getTree(3)->tag = -1;
    // The same type with another model in the source's own table: a second type id. A type
    // first used here after the others gets the next id.
    TImportedTrees& imported = addSource(group, std::make_unique<TImportedTrees>("/data/alley.xyht"));
    // The source's own entry goes before the group's for "Linde", while "Eiche", which it lacks,
    // is still found in the group's table.
    mapType(imported.table(), "Linde", "T_LINDE_2", nullptr);
    imported.addTree(11, 12, "Linde", 0, 5);
    imported.addTree(13, 14, "Eiche", 0, 6);
    TTestTrees& off = addSource(group, std::make_unique<TTestTrees>());
    // This tree has a model and a height; only its inactive source keeps it out of the file.
    off.addTree(15, 16, "Linde", 0, 1);
    off.setActive(false);
    TImportedTrees& forest = addSource(group, std::make_unique<TImportedTrees>("/data/forest.shp"));
    forest.addTree(17, 18, "Eiche", 0, 7);
    forest.addTree(19, 20, "Linde", 0, 0);
    // Has to follow the adding of trees and the setActive calls, since the generator reads the
    // active mark of each tree.
    trees.calcTreesActive(0);

    const TReadTreeFile read = readTreeFile(generate(trees));
    // The drawn source names no file and adds no element, so two names remain for three active
    // sources.
    EXPECT_EQ(read.sourcefiles, (std::vector<std::string>{"/data/alley.xyht", "/data/forest.shp"}));
    // The first source uses up ids 1 and 2. The pair of Linde and T_LINDE_2 is new and gets 3; the
    // last source meets only known pairs and adds none.
    EXPECT_EQ(read.types,
              (std::vector<std::string>{"1 Linde T_LINDE", "2 Eiche T_EICHE", "3 Linde T_LINDE_2"}));
    // Within a list the trees keep the order of the sources. The forest's tree at 19 20 therefore
    // comes before the drawn one at 5 6, because it belongs to list 1.
    EXPECT_EQ(read.trees,
              (std::vector<std::string>{"1: 1 2.01 h=15", "1: 3 4 h=12.35 tag=1", "1: 19 20 h=15", "2: 5 6",
                                        "2: 13 14 h=6", "2: 17 18 h=7", "3: 11 12 h=5"}));
}

TEST_F(TreesFile, InactiveGroupsAreWrittenOnlyWhenAskedFor) {
    TvxPMTrees trees;
    for (const char* name : {"on", "off"}) {
        auto group = std::make_unique<TvxPMTreesGroup>(name);
        // Each group gets a model name of its own, so the type line alone tells which group was
        // written.
        mapType(group->table(), "Linde", std::string("T_") + name, nullptr);
        TTestTrees& on = addSource(*group, std::make_unique<TTestTrees>());
        on.addTree(1, 1, "Linde", 0, 3);
        TTestTrees& off = addSource(*group, std::make_unique<TTestTrees>());
        off.addTree(2, 2, "Linde", 0, 4);
        // Each group also has an inactive source, whose tree at 2 2 must be missing from both
        // files.
        off.setActive(false);
        trees.addTreesGroup(std::move(group));
    }
    trees.getTreesGroup(2)->setActive(false);
    trees.calcTreesActive(0);
    TReadTreeFile read = readTreeFile(generate(trees));
    EXPECT_EQ(read.types, std::vector<std::string>{"1 Linde T_on"});
    EXPECT_EQ(read.trees, std::vector<std::string>{"1: 1 1 h=3"});
    // Naming a group writes that group alone, although it is inactive, but its inactive source
    // stays out. The id starts at 1 again, as nothing is carried over from the first file.
    read = readTreeFile(generate(trees, trees.getTreesGroup(2)));
    EXPECT_EQ(read.types, std::vector<std::string>{"1 Linde T_off"});
    EXPECT_EQ(read.trees, std::vector<std::string>{"1: 1 1 h=3"});
}

// Positions are relative to the zero point; the origin keeps eight decimals.
TEST_F(TreesFile, PositionsAreRelativeToTheZeroPoint) {
    TvxPMTreesGroup group("g");
    mapType(group.table(), "Linde", "T_LINDE", nullptr);
    TTestTrees& source = addSource(group, std::make_unique<TTestTrees>());
    source.addTree(4500123.456, 5800987.654, "Linde", 0, 10);
    // Marks the one tree directly, as this group stands alone without a TvxPMTrees to work out
    // what is active.
    source.setTreeActive(1, true);
    // The z of 300 has no effect on the file: only x and y are subtracted and written.
    TvxPMTreesGenerate generator(makeFloat3d(4500000.125, 5800000.5, 300), m_dir.file("t.xml"));
    group.generate(generator);
    ASSERT_EQ(generator.save(m_dir.file("t.xml")), 0);
    // 4500123.456 less 4500000.125 is 123.331, and 5800987.654 less 5800000.5 is 987.154; both are
    // cut to two decimals only after the subtraction.
    EXPECT_EQ(readTreeFile(m_dir.file("t.xml")).trees, std::vector<std::string>{"1: 123.33 987.15 h=10"});
    TXMLFile file;
    ASSERT_TRUE(file.load(m_dir.file("t.xml"), DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()));
    const TXMLTag& origin = *file.getRoot()->findChild("globalparam")->findChild("originpoint");
    // The third decimal survives, which the two digits used for trees would have lost.
    EXPECT_EQ(origin.getParam("x"), "4500000.125");
    EXPECT_EQ(origin.getParam("y"), "5800000.5");
}

// A project whose zero point the test chooses.
class TZeroProject : public TvxPMProject {
public:
    explicit TZeroProject(const TFloat3d& Azero) : m_zero(Azero) {}
    // Points into this object, so the zero point lives exactly as long as the project.
    const TFloat3d* getZero() const override { return &m_zero; }

private:
    TFloat3d m_zero;
};

// A member's tree file is relative to its own project's zero point, also while the process's
// project is another one.
TEST_F(TreesFile, AMembersFileIsRelativeToItsOwnProjectsZero) {
    TZeroProject own(makeFloat3d(4500000, 5800000, 0));
    TZeroProject process(makeFloat3d(100, 200, 0));
    // Were this project's zero point used by mistake, the tree would land at 4500023.5 5800787.25
    // and the comparison at the end would fail.
    vxPMProject = &process;
    // The cast to a reference throws when the project's trees are of another class, so the test
    // cannot go on with a wrong object.
    auto& trees = dynamic_cast<TvxPMTrees&>(own.getTrees());
    auto group = std::make_unique<TvxPMTreesGroup>("g");
    mapType(group->table(), "Linde", "T_LINDE", nullptr);
    addSource(*group, std::make_unique<TTestTrees>()).addTree(4500123.5, 5800987.25, "Linde", 0, 10);
    trees.addTreesGroup(std::move(group));
    trees.calcTreesActive(0);
    const TReadTreeFile read = readTreeFile(generate(trees));
    // Cleared before the local project goes out of scope, so that the global pointer does not
    // outlive it for later tests.
    vxPMProject = nullptr;
    EXPECT_EQ(read.trees, std::vector<std::string>{"1: 123.5 987.25 h=10"});
}

// A cancelled run and a folder that cannot take the file both leave the earlier file whole.
TEST_F(TreesFile, FailuresKeepTheEarlierFile) {
    TvxPMTrees trees;
    auto group = std::make_unique<TvxPMTreesGroup>("g");
    mapType(group->table(), "Linde", "T_LINDE", nullptr);
    addSource(*group, std::make_unique<TTestTrees>()).addTree(1, 1, "Linde", 0, 3);
    trees.addTreesGroup(std::move(group));
    trees.calcTreesActive(0);
    // Plain text that is no tree file, so any write to the path shows at once.
    const std::string file = m_dir.write("trees.xml", "earlier");
    auto cancel = TThreadOwn::create<TCancelThread>();
    // Set before the run starts, so that no source is collected at all.
    cancel->setCancel();
    EXPECT_FALSE(trees.generate(file, cancel.get()));
    EXPECT_EQ(test::readFile(file), "earlier");
    // A file cannot be a folder.
    EXPECT_FALSE(trees.generate(file + "/trees.xml"));
    // The same trees and path succeed without the cancellation, which shows that the trees
    // themselves were not the reason for the refusals above.
    EXPECT_TRUE(trees.generate(file));
    EXPECT_NE(test::readFile(file), "earlier");
}

// --- the preview ----------------------------------------------------------------------------

class TreesPreview : public test::SceneRegistryTest {
protected:
    // Writes a resource file with one tall and one flat model and adds it to the resource manager,
    // so the tests load models by name just as the generator does. The base class goes first,
    // because the rest builds on what it sets up.
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        const std::string path = dir.file("models.res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        ToglColor color;
        color.initi(0x22AA22, 1.0f, true);
        auto tall = std::make_unique<ToglObject>(8);
        test::addCube(*tall, 0, 0, 2, 10); // 10 high, standing at z = 2
        // All corners lie at z = 1, so the bounding box has no height and the scale falls back to
        // 1.
        auto flat = test::makeRectangle(0, 0, 4, 4, 1, oglMaterials->addC(color, 0, 0, 1));
        for (const auto& [id, object] :
             {std::pair<const char*, ToglObject*>{"T_TALL", tall.get()}, {"T_FLAT", flat.get()}}) {
            TDataStreamHeap out(STREAM_FLAG_HEADER);
            object->writeToStream(out);
            ASSERT_EQ(writer.write(id, out.stream(), static_cast<int32_t>(out.getSize()), RES_TYPE_OBJECT, 0,
                                   false),
                      0);
        }
        // The file must be finished before the resource manager is given its path.
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        // A count above 0 means success; the error code is shown only when the check fails.
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }
};

// The matrices numpy builds from the same positions, heights, model heights and angles.
constexpr const char* PLACEMENT_PY = R"PY(
import sys
import numpy as np
for row in sys.stdin.read().split('\n'):
    if not row.strip():
        continue
    x, y, h, mh, u = map(float, row.split())
    a = 1.0 if abs(h) < 1e-8 or abs(mh) < 1e-8 else h / mh
    t = u * 2 * np.pi
    r = np.array([[np.cos(t), -np.sin(t), 0, 0], [np.sin(t), np.cos(t), 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]])
    m = np.diag([a, a, a, 1.0]) @ r
    m[:3, 3] = [x, y, 0]
    print(' '.join('%.9g' % v for v in m.astype(np.float32).flatten(order='F')))
)PY";

// Compares each placed matrix with one worked out independently, and checks that trees without a
// usable model leave no instance behind.
TEST_F(TreesPreview, TreesBecomeInstancesScaledTurnedAndStoodOnTheGround) {
    TvxPMTreesGroup group("g");
    mapType(group.table(), "Linde", "T_TALL", nullptr);
    mapType(group.table(), "Gras", "T_FLAT", nullptr);
    // This type has an entry and passes the table check; its trees drop out only when the model
    // fails to load. "Unbekannt" below drops out earlier, for want of an entry.
    mapType(group.table(), "Geist", "T_MISSING", nullptr);
    TTestTrees& source = addSource(group, std::make_unique<TTestTrees>());
    struct TCase {
        double x, y, h;
        const char* type;
        double model; // the model's height; < 0: left out
    } cases[] = {
        {10, 20, 20, "Linde", 10},  // twice the model
        {-5, 7.5, 0, "Linde", 10},  // no height: the model's own size
        {3, 4, 5, "Gras", 0},       // a flat model keeps its size
        {6, 6, 2.5, "Linde", 10},   // a quarter
        {8, 8, 9, "Geist", -1},     // no such model
        {9, 9, 9, "Unbekannt", -1}, // no entry
    };
    for (const TCase& c : cases)
        source.addTree(c.x, c.y, c.type, 0, c.h);
    group.calcTreesActive(0);
    // Fixed draws make the random turns repeatable. Four trees are placed and use the first four
    // values, so the list does not wrap round.
    const std::vector<double> draws = {0.0, 0.125, 0.5, 0.9, 0.3, 0.7};
    size_t next = 0;
    TRandomSourceGuard random([&] { return draws[next++ % draws.size()]; });

    ToglNode node(&objects);
    int32_t result;
    {
        // Without a project the zero point is the origin and there is no terrain, so positions
        // stay as given and z is 0, as the script expects.
        TvxPMTreesGenerateNode generator(nullptr);
        result = generator.generate(group, node);
    }
    EXPECT_EQ(result, 0);
    std::ostringstream rows;
    size_t drawn = 0;
    // Pairs the draws with the placed trees only. This holds because the generator draws once per
    // tree and just when its model was found; a draw for a skipped tree would shift all the angles
    // after it.
    for (const TCase& c : cases)
        if (c.model >= 0)
            rows << c.x << ' ' << c.y << ' ' << c.h << ' ' << c.model << ' ' << draws[drawn++] << '\n';
    // The script prints each matrix column by column, the order in which TMatrix stores it, so
    // values can be compared index by index. For the first tree the scale is 20 / 10 = 2.
    std::istringstream expected(test::runCommand("printf '%s' " + test::shellQuote(rows.str()) +
                                                 " | /usr/bin/python3 -c " + test::shellQuote(PLACEMENT_PY)));
    // The instances of each model in tree order, matched with numpy's rows in that order.
    std::map<std::string, std::vector<TMatrix>> placed;
    for (const char* rid : {"T_TALL", "T_FLAT"}) {
        // Instances are filed under their model, so asking for the same name again has to give the
        // very object the generator used.
        ToglContentMulti* multi = node.contents()->searchStaticMulti(objects.loadItemFromResource(rid));
        ASSERT_NE(multi, nullptr) << rid;
        const ToglInstanzStatic& instances = *multi->data()->m_instances;
        for (int32_t i = 1; i <= instances.maxind(); ++i)
            placed[rid].push_back(instances.getItemData(i)->m_matrix);
    }
    std::map<std::string, size_t> taken;
    for (const TCase& c : cases) {
        if (c.model < 0)
            continue;
        const std::string rid = std::string(c.type) == "Gras" ? "T_FLAT" : "T_TALL";
        // Stops the test before the index below can run past the end when too few instances were
        // placed.
        ASSERT_LT(taken[rid], placed[rid].size()) << c.x;
        const TMatrix& m = placed[rid][taken[rid]++];
        for (size_t k = 0; k < 16; ++k) {
            double want = 0;
            ASSERT_TRUE(expected >> want) << "numpy gave too few values";
            // The tolerance is 1e-5 up to a value of 1 and grows with it beyond: at 20 it is 2e-4,
            // which leaves room for the float matrix.
            EXPECT_NEAR(m[k], want, 1e-5 * std::max(1.0, std::fabs(want)))
                << c.type << " at " << c.x << " [" << k << "]";
        }
    }
    // Every instance has been matched, so the two trees without a model have added none.
    EXPECT_EQ(taken["T_TALL"], placed["T_TALL"].size());
    EXPECT_EQ(taken["T_FLAT"], placed["T_FLAT"].size());
    node.reset();
}

TEST_F(TreesPreview, ASourceWithoutModelsLeavesTheNodeEmpty) {
    TvxPMTreesGroup group("g");
    TTestTrees& source = addSource(group, std::make_unique<TTestTrees>());
    // Neither table has an entry for this type, so no model is ever asked for.
    source.addTree(1, 1, "Unbekannt", 0, 3);
    group.calcTreesActive(0);
    ToglNode node(&objects);
    TvxPMTreesGenerateNode generator(nullptr);
    // The node starts empty and stays so, which gives 30 for the source; the group then passes on
    // the code of its only source.
    EXPECT_EQ(generator.generate(source, node), 30);
    EXPECT_EQ(generator.generate(group, node), 30);
    EXPECT_FALSE(node.contents()->hasData());
}

} // namespace
} // namespace vx
