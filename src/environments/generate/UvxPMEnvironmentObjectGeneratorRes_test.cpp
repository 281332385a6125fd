// The environments resource file: which entries the run writes under which ids, judged by
// an independent reader of the file, zlib, xmllint and ImageMagick; what the program reads
// back from it; and failed or cancelled runs that leave an earlier file untouched.

#include "environments/generate/UvxPMEnvironmentObjectGeneratorRes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "EnvironmentResJudge.h"
#include "EnvironmentTestSupport.h"
#include "FaultInjection.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "geometry/UDBShapeFields.h"
#include "project/UvxPMApplicationBatch.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWriterManager.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

constexpr int32_t BACK_COLOR = 0x0000FF;
constexpr int32_t BORDER_STYLE = 3;

// The "T_" id of the border pattern addLeaf gives a leaf in Acolor: the referee writes the
// key out from the values, as its form is documented, and takes zlib's CRC-32 of it.
std::string borderTextureId(int32_t Acolor) {
    return test::environmentsJudge({"bordertextureid", std::to_string(BORDER_STYLE), std::to_string(Acolor),
                                    std::to_string(BACK_COLOR), "0", "0"});
}

std::string trimmed(std::string Atext) {
    while (!Atext.empty() && Atext.back() == '\n')
        Atext.pop_back();
    return Atext;
}

// A leaf with a patterned border in Acolor, a name column, and one square per shape id.
test::TTestLeaf* addLeaf(TvxPMEnvironmentGroupAbstract& Agroup, const std::string& Aname, int32_t Acolor,
                         const std::vector<int32_t>& AshapeIds) {
    auto leaf = std::make_unique<test::TTestLeaf>(Aname);
    auto own = std::make_unique<TvxPMEnvironmentProperty>();
    own->setValue(ENVPROP_BORDERSTYLE, BORDER_STYLE);
    own->setValue(ENVPROP_BORDERCOLOR, Acolor);
    own->setValue(ENVPROP_BORDERBACKCOLOR, BACK_COLOR);
    own->setValue(ENVPROP_BORDERWIDTH, 0);
    own->setValue(ENVPROP_BORDERTRANSPARENCY, 0);
    own->setValue(ENVPROP_FILLSTYLE, 0);
    leaf->setProperties(std::move(own));
    TGUID fieldId{};
    createGuid(fieldId);
    auto name = std::make_unique<TDBShapeFieldString>(fieldId, "NAME");
    for (int32_t record = 0; record <= AshapeIds.back(); ++record)
        name->addData(Aname + " " + std::to_string(record));
    for (const int32_t id : AshapeIds)
        leaf->addRing(id, 10.0 * id, 0, 10.0 * id + 8, 8);
    leaf->getSource().fields().addField(std::move(name));
    test::TTestLeaf* made = leaf.get();
    Agroup.addEnvironment(std::move(leaf));
    return made;
}

std::string plainId(const TvxPMEnvironmentInterface& Aenvironment) {
    return TResourceWriterManager::generateId("", Aenvironment.getId());
}

class EnvironmentResourceFile : public ::testing::Test {
protected:
    EnvironmentResourceFile() : m_program(m_dir) {
        createOglRegistries();
        createMetadataSourceManager();
    }
    ~EnvironmentResourceFile() override {
        freeMetadataSourceManager();
        freeOglRegistries();
    }

    TvxPMEnvironments& environments() { return m_scope.environments(); }
    TvxPMEnvironmentGroup& root() { return environments().getRoot(); }

    // The file's entries as the judge reads them: id to (type, tag).
    std::map<std::string, std::pair<int32_t, int32_t>> entries(const std::string& Afile) {
        std::filesystem::create_directories(m_dir.file("judged"));
        const std::string json = test::environmentsJudge({"entries", Afile, m_dir.file("judged")});
        std::map<std::string, std::pair<int32_t, int32_t>> result;
        static const std::regex item(R"re("([^"]+)": \[(\d+), (\d+)\])re");
        for (auto it = std::sregex_iterator(json.begin(), json.end(), item); it != std::sregex_iterator();
             ++it)
            result[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3])};
        EXPECT_FALSE(result.empty()) << json;
        return result;
    }

    std::string xpath(const std::string& Aexpression) {
        return trimmed(test::runCommand("xmllint --xpath " + test::shellQuote(Aexpression) + " " +
                                        test::shellQuote(m_dir.file("judged/inventory.xml"))));
    }

    test::TTempDir m_dir;
    test::TStartedProgram m_program;
    test::TProjectEnvironmentsScope m_scope;
};

// A single leaf of the root group: one object per shape, its node entered in the inventory
// by its name in quotes, the textures of its style, and one data source with its tables.
TEST_F(EnvironmentResourceFile, ALeafOfTheRootWritesObjectsNodeTexturesAndItsDataSource) {
    test::TTestLeaf* leaf = addLeaf(root(), "Wald \xC3\xA4", test::CLASH_COLOR_1, {0, 2});
    const std::string file = m_dir.file("environments.res");
    {
        TReadGuard guard(environments());
        ASSERT_TRUE(environments().generate(file, leaf));
    }
    const auto found = entries(file);
    const std::string guid = plainId(*leaf);
    const std::string textureId = borderTextureId(test::CLASH_COLOR_1);
    std::map<std::string, std::pair<int32_t, int32_t>> expected = {
        {"OE_0000_" + guid, {RES_TYPE_OBJECT, 8}}, {"OE_0001_" + guid, {RES_TYPE_OBJECT, 8}},
        {"ONE_" + guid, {RES_TYPE_SCENENODE, 8}},  {textureId, {RES_TYPE_DDS, 0}},
        {"INVENTORY", {RES_TYPE_XML, 0}},
    };
    std::string sourceId;
    for (const auto& [rid, kind] : found)
        if (rid.rfind("SE_", 0) == 0)
            sourceId = rid;
    ASSERT_TRUE(std::regex_match(sourceId, std::regex("SE_[0-9A-F]{32}"))) << sourceId;
    expected[sourceId] = {RES_TYPE_METADATA, 8};
    expected["D" + sourceId] = {RES_TYPE_STREAM, 0};
    EXPECT_EQ(found, expected);

    // The inventory is well-formed XML naming the node by the leaf's name.
    int exit = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(m_dir.file("judged/inventory.xml")), &exit);
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(xpath("string(/zvdatafile/inventory/entry[@name='ONE_" + guid + "']/@info)"), "Wald \xC3\xA4");
    EXPECT_EQ(xpath("string(/zvdatafile/inventory/@info)"),
              m_scope.project().getResman().getInfo() + " environment");
    // The pattern tile, read by ImageMagick, is the style's pattern in its two colours.
    const double psnr = std::stod(test::environmentsJudge(
        {"tile", m_dir.file("judged/" + textureId + ".dds"), std::to_string(BORDER_STYLE),
         std::to_string(test::CLASH_COLOR_1), std::to_string(BACK_COLOR)}));
    EXPECT_GE(psnr, 30.0);

    // The program reads the node with its objects and, through a manager of its own, the
    // data source with the copied shapes and their attribute records.
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;
    ToglObjects objects;
    ToglSceneNode node(&objects);
    ASSERT_TRUE(node.loadFromResource("ONE_" + guid, nullptr));
    EXPECT_EQ(node.getId(), leaf->getId());
    ToglObject object;
    ASSERT_TRUE(object.loadFromResource("OE_0001_" + guid));
    EXPECT_GT(object.vertices().maxind(), 0);
    ToglMetadataSourceManager reader;
    reader.setResourceManager(getResourceManager());
    auto* data = dynamic_cast<ToglMetadataSourceShapes*>(reader.trySearchEnvironmentDataSource(sourceId));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->shapes().maxind(), 2);
    std::string value;
    ASSERT_TRUE(data->source().fields().tryGetValue(2, "NAME", value));
    EXPECT_EQ(value, "Wald \xC3\xA4 2");
}

// The generated shape id goes into the object's id in upper-case hexadecimal, four digits
// or as many as it needs; the object's metadata then names that entry.
TEST_F(EnvironmentResourceFile, ObjectIdsCarryTheShapeIdInHexadecimal) {
    test::TTestLeaf* leaf = addLeaf(root(), "L", test::CLASH_COLOR_1, {0});
    const std::string file = m_dir.file("ids.res");
    for (const auto& [shapeId, digits] : std::vector<std::pair<int32_t, std::string>>{
             {0, "0000"}, {255, "00FF"}, {65535, "FFFF"}, {70000, "11170"}}) {
        TvxPMEnvironmentObjectGeneratorRes generator(&m_scope.project(), file);
        generator.setEnvironment(leaf);
        ToglObject object(1);
        generator.finishObject(shapeId, object);
        const std::string id = "OE_" + digits + "_" + plainId(*leaf);
        const auto* metadata = dynamic_cast<const ToglMetadataImportShape*>(object.metadata());
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->source(), id);
        EXPECT_EQ(metadata->shapeId(), shapeId);
        ASSERT_EQ(generator.close(), 0);
        EXPECT_EQ(entries(file).count(id), 1u) << id;
    }
}

// The whole tree: groups and leaves by their paths below the root, inactive ones left out,
// and two styles whose keys share a CRC-32 told apart by "_1".
TEST_F(EnvironmentResourceFile, TheTreeWritesActiveNodesByPathAndTellsClashingTexturesApart) {
    auto group = std::make_unique<TvxPMEnvironmentGroup>(&root());
    group->setName("Teil A");
    group->setActive(true);
    TvxPMEnvironmentGroup* teil = group.get();
    root().addEnvironment(std::move(group));
    test::TTestLeaf* first = addLeaf(*teil, "Wald", test::CLASH_COLOR_1, {0});
    test::TTestLeaf* second = addLeaf(root(), "See", test::CLASH_COLOR_2, {0, 1});
    test::TTestLeaf* off = addLeaf(root(), "Aus", test::CLASH_COLOR_1, {0});
    off->setActive(false);
    root().setActive(true);
    const std::string file = m_dir.file("environments.res");
    {
        TReadGuard guard(environments());
        ASSERT_TRUE(environments().generate(file));
    }
    const auto found = entries(file);
    const std::string clash = borderTextureId(test::CLASH_COLOR_1);
    ASSERT_EQ(borderTextureId(test::CLASH_COLOR_2), clash);
    EXPECT_EQ(found.count(clash), 1u);
    EXPECT_EQ(found.count(clash + "_1"), 1u);
    EXPECT_EQ(found.count(clash + "_2"), 0u);
    std::set<std::string> nodes;
    for (const auto& [rid, kind] : found)
        if (kind.first == RES_TYPE_SCENENODE)
            nodes.insert(rid);
    const std::set<std::string> expectedNodes = {"ONE_" + plainId(root()), "ONE_" + plainId(*teil),
                                                 "ONE_" + plainId(*first), "ONE_" + plainId(*second)};
    EXPECT_EQ(nodes, expectedNodes);
    EXPECT_EQ(found.count("OE_0000_" + plainId(*off)), 0u);
    // One shape source per leaf here, so each leaf's shapes start again at 0.
    EXPECT_EQ(found.count("OE_0001_" + plainId(*second)), 1u);
    // Paths begin with the root's name; the leaf of the group lies in its folder.
    const std::string rootName = root().getName();
    EXPECT_EQ(xpath("string(/zvdatafile/inventory/entry[@info='" + rootName + "']/@name)"),
              "ONE_" + plainId(root()));
    EXPECT_EQ(xpath("string(/zvdatafile/inventory/entry[@info='" + rootName +
                    "']/entry[@info='Teil A']/entry[@info='Wald']/@name)"),
              "ONE_" + plainId(*first));
    EXPECT_EQ(xpath("count(//*[@info='Aus'])"), "0");
}

// An inactive choice writes no node, and the file holds only its inventory.
TEST_F(EnvironmentResourceFile, AnInactiveRootLeavesOnlyTheInventory) {
    addLeaf(root(), "Wald", test::CLASH_COLOR_1, {0});
    root().setActive(false);
    const std::string file = m_dir.file("environments.res");
    {
        TReadGuard guard(environments());
        ASSERT_TRUE(environments().generate(file));
    }
    const auto found = entries(file);
    EXPECT_EQ(found, (std::map<std::string, std::pair<int32_t, int32_t>>{{"INVENTORY", {RES_TYPE_XML, 0}}}));
}

// A failed write or a cancelled run reports failure, and the earlier file stays as it was,
// with nothing of the new one left beside it.
class EnvironmentResourceFailures : public EnvironmentResourceFile {
protected:
    std::set<std::string> names(const std::string& Afolder) const {
        std::set<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(Afolder))
            if (const std::string name = entry.path().filename().string();
                name != "filler" && name != "lost+found")
                result.insert(name);
        return result;
    }

    // Many shapes, so that the file is large enough to be cut short.
    void addShapes() {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < 300; ++i)
            ids.push_back(i);
        addLeaf(root(), "Wald", test::CLASH_COLOR_1, ids);
        root().setActive(true);
    }

    bool generate(const std::string& Afile, const TCancelThread* Acancel = nullptr) {
        TReadGuard guard(environments());
        return environments().generate(Afile, Acancel);
    }
};

TEST_F(EnvironmentResourceFailures, AFullDiskFailsTheRunAndKeepsTheEarlierFile) {
    const test::TSmallDisk disk(m_dir.file("disk"), 4 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted";
    addShapes();
    const std::string file = m_dir.file("disk/environments.res");
    ASSERT_TRUE(generate(file));
    const std::string earlier = test::readFile(file);
    disk.fill("filler", static_cast<int64_t>(earlier.size() / 2));
    EXPECT_FALSE(generate(file));
    EXPECT_EQ(test::readFile(file), earlier);
    EXPECT_EQ(names(m_dir.file("disk")), std::set<std::string>{"environments.res"});
    EXPECT_FALSE(m_scope.log().lines(PROCESSLOG_ERROR).empty());
}

TEST_F(EnvironmentResourceFailures, ACancelledRunKeepsTheEarlierFile) {
    addShapes();
    const std::string file = m_dir.file("out/environments.res");
    std::filesystem::create_directories(m_dir.file("out"));
    ASSERT_TRUE(generate(file));
    const std::string earlier = test::readFile(file);
    std::unique_ptr<TCancelThread> cancel = TThreadOwn::create<TCancelThread>();
    cancel->setCancel();
    EXPECT_FALSE(generate(file, cancel.get()));
    EXPECT_EQ(test::readFile(file), earlier);
    EXPECT_EQ(names(m_dir.file("out")), std::set<std::string>{"environments.res"});
}

// The console's step run in this process (the console itself cannot be stopped at a chosen
// point): complete, then cancelled before it began, which exits with 5 and keeps the
// earlier file.
TEST_F(EnvironmentResourceFailures, TheConsoleStepCancelledKeepsTheEarlierFile) {
    const std::string folder = m_dir.file("project");
    std::filesystem::create_directories(folder);
    m_dir.write("project/landuse.vxpm",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><project><container name=\"environments\">"
                "<rootenvironment active=\"true\"><environments name=\"Nutzung\" active=\"true\"/>"
                "</rootenvironment></container></project></data>");
    const std::vector<std::string> arguments = {"CONSOLE", "EXPORT", folder + "/landuse.vxpm",
                                                "ENVIRONMENTS"};
    TvxPMApplicationBatch complete(m_scope.project(), arguments);
    ASSERT_TRUE(complete.doAction());
    ASSERT_EQ(complete.getExitCode(), BATCH_EXIT_DONE);
    const std::string file = folder + "/environments.res";
    ASSERT_FALSE(test::readFile(file).empty());
    // Bytes no run writes, so that a replacement cannot go unnoticed.
    const std::string earlier = "the earlier file";
    m_dir.write("project/environments.res", earlier);
    const std::set<std::string> before = names(folder);

    TvxPMApplicationBatch cancelled(m_scope.project(), arguments, [] {
        std::unique_ptr<TCancelThread> cancel = TThreadOwn::create<TCancelThread>();
        cancel->setCancel();
        return cancel;
    });
    ASSERT_TRUE(cancelled.doAction());
    EXPECT_EQ(cancelled.getExitCode(), BATCH_EXIT_CANCELLED);
    EXPECT_EQ(test::readFile(file), earlier);
    EXPECT_EQ(names(folder), before);
}

} // namespace
} // namespace vx
