#include "exchange/import/UoglImportIFC.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <array>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "AdmeshJudge.h"
#include "AssimpInfo.h"
#include "ImportTestSupport.h"
#include "OglRegistriesTest.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "exchange/export/UoglExportIFCWriter.h"
#include "exchange/import/UoglImporter.h"
#include "geometry/UOLibraryObjectParameters.h"
#include "morvex/ifc/IfcModel.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMatlib.h"

namespace vx {
namespace {

// What a mesh measures: enclosed volume, surface area and extent.
struct TMeasure {
    double volume = 0;
    double area = 0;
    std::array<double, 3> lo{1e300, 1e300, 1e300};
    std::array<double, 3> hi{-1e300, -1e300, -1e300};
};

TMeasure measure(const ToglObject& Aobject) {
    TMeasure m;
    for (int32_t item = 1; item <= Aobject.maxind(); ++item) {
        const ToglObjectIndices& ind = Aobject.getItemIndices(item);
        for (int32_t i = 1; i + 2 <= ind.maxind(); i += 3) {
            std::array<std::array<double, 3>, 3> t{};
            for (int k = 0; k < 3; ++k) {
                const ToglVertexData& v = *Aobject.vertices().getItemData(ind.getIndex(i + k));
                t[k] = {v.x, v.y, v.z};
                for (int c = 0; c < 3; ++c) {
                    m.lo[c] = std::min(m.lo[c], t[k][c]);
                    m.hi[c] = std::max(m.hi[c], t[k][c]);
                }
            }
            const auto& [a, b, c] = t;
            m.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                         a[2] * (b[0] * c[1] - b[1] * c[0])) /
                        6.0;
            const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const std::array<double, 3> w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            m.area += 0.5 * std::hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                       u[0] * w[1] - u[1] * w[0]);
        }
    }
    m.volume = std::abs(m.volume);
    return m;
}

class ImportIFC : public test::OglRegistriesTest {
protected:
    // A model written by the fixture script; its lines of what numpy expects per object.
    std::string model(const std::string& Akind, std::string& expected, const std::string& Aname = "") {
        const std::string path = dir.file((Aname.empty() ? Akind : Aname) + ".ifc");
        expected = test::runPython(test::readFile(VX_SOURCE_DIR "/tests/support/python/ifc_fixture.py"),
                                   {Akind, path});
        return path;
    }
    // Every node of the tree by the IFC id of its GUID, pre-order.
    static void nodes(ToglSceneNode& Anode, std::map<std::string, ToglSceneNode*>& found) {
        found[morvex::guidToGlobalId(Anode.getId())] = &Anode;
        for (int32_t i = 1; i <= Anode.getChildCount(); ++i)
            nodes(*Anode.getSceneChild(i), found);
    }
    static std::unique_ptr<ToglObject> merged(ToglSceneNode& Anode) {
        auto all = std::make_unique<ToglObject>();
        ToglContents& contents = *Anode.getNode()->contents();
        for (int32_t c = 1; c <= contents.maxind(); ++c)
            all->addObject(*contents.getContentObject(c));
        return all;
    }
};

// Noise barrier of the IFC2X3 fixture: blanks for a name, an object type, a half
// transparent style, properties and a layer.
constexpr const char* BARRIER = "1000000000000000000IUn";

TEST_F(ImportIFC, PositionsAndVolumesOfEveryObjectEqualNumpys) {
    const TFloat3d zero{100, 200, 10};
    for (const std::string kind : {"ifc2x3", "ifc4", "clipped", "indexed"}) {
        SCOPED_TRACE(kind);
        std::string expected;
        ToglImportIFC ifc(model(kind, expected), zero, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ASSERT_TRUE(ifc.isValid());
        EXPECT_EQ(ifc.dirfaces(), 2) << "the engine's triangle order is kept";
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        ASSERT_TRUE(ifc.load(scene, false));
        std::map<std::string, ToglSceneNode*> found;
        nodes(scene, found);
        std::istringstream lines(expected);
        std::string id;
        double volume = 0;
        double area = 0;
        std::array<double, 3> lo{};
        std::array<double, 3> hi{};
        int count = 0;
        while (lines >> id >> volume >> area >> lo[0] >> lo[1] >> lo[2] >> hi[0] >> hi[1] >> hi[2]) {
            ++count;
            ASSERT_TRUE(found.count(id)) << id;
            const TMeasure m = measure(*merged(*found[id]));
            if (volume > 0)
                EXPECT_NEAR(m.volume, volume, 1e-3 * volume) << id;
            else
                EXPECT_NEAR(m.area, area, 1e-3) << id;
            const std::array<double, 3> shift{zero.x, zero.y, zero.z};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(m.lo[k], lo[k] + shift[k], 2e-3) << id << " axis " << k;
                EXPECT_NEAR(m.hi[k], hi[k] + shift[k], 2e-3) << id << " axis " << k;
            }
        }
        EXPECT_GE(count, 3);

        // The whole file in one mesh holds every object's triangles, and the extent of the
        // file is the root's box through the same placement.
        ToglObject all;
        ASSERT_TRUE(ifc.load(all));
        ToglObject fromNodes;
        for (const auto& [gid, node] : found)
            fromNodes.addObject(*merged(*node));
        EXPECT_EQ(test::trianglesOf(all), test::trianglesOf(fromNodes));
        TBBox3d box;
        ASSERT_TRUE(ifc.getBounding(box));
        const TMeasure m = measure(all);
        EXPECT_NEAR(box.minX(), m.lo[0], 2e-3);
        EXPECT_NEAR(box.max.z, m.hi[2], 2e-3);
    }
}

// Walls and beams cut by planes and bounded half spaces, nested clippings, a Boolean
// difference and a clipping that cuts nothing away: every element keeps a closed body of the
// volume scipy gives, and nothing is reported left out.
TEST_F(ImportIFC, ClippedBodiesAreClosedSolidsOfEveryElement) {
    std::string expected;
    ToglImportIFC ifc(model("clipped", expected), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
    ASSERT_TRUE(ifc.isValid());
    EXPECT_FALSE(std::filesystem::exists(dir.file("clipped.log"))) << test::readFile(dir.file("clipped.log"));
    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    ASSERT_TRUE(ifc.load(scene, false));
    std::map<std::string, ToglSceneNode*> found;
    nodes(scene, found);
    int withBody = 0;
    for (const auto& [id, node] : found)
        withBody += test::trianglesOf(*merged(*node)).empty() ? 0 : 1;
    std::istringstream lines(expected);
    std::string id, rest;
    double volume = 0;
    int count = 0;
    while (lines >> id >> volume && std::getline(lines, rest)) {
        ++count;
        ASSERT_TRUE(found.count(id)) << id;
        const test::TAdmeshReport hull = test::admesh(*merged(*found[id]), dir, id);
        EXPECT_EQ(hull.parts, 1) << id;
        EXPECT_EQ(hull.disconnected, 0) << id << " is closed";
        EXPECT_EQ(hull.facetsAdded, 0) << id << " has no hole";
        EXPECT_FALSE(hull.negative) << id << " faces outwards";
        EXPECT_NEAR(hull.volume, volume, 1e-3 * volume) << id;
    }
    EXPECT_EQ(count, 6);
    EXPECT_EQ(withBody, count) << "every element has its body and nothing else has one";
}

TEST_F(ImportIFC, VerticesSharedOrExpandedGiveTheSameTriangles) {
    std::string expected;
    const std::string file = model("ifc4", expected);
    ToglImportIFC expanded(file, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
    ToglImportIFC shared(file, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
    shared.setFullexpand(false);
    shared.setOptimize(false);
    ToglObject a;
    ToglObject b;
    ASSERT_TRUE(expanded.load(a));
    ASSERT_TRUE(shared.load(b));
    // Four tetrahedron faces (the triangle naming a missing point is left out) and twelve
    // triangles for each of the two blocks.
    EXPECT_EQ(test::trianglesOf(a).size(), 4u + 2 * 12);
    EXPECT_EQ(test::trianglesOf(a), test::trianglesOf(b));
    // Sharing keeps the engine's vertices one to one: the tetrahedron's 4 and each block's
    // six faces of four corners of their own.
    EXPECT_EQ(b.vertices().maxind(), 4 + 2 * 24);
}

TEST_F(ImportIFC, ObjectsNamesAndSingleObjects) {
    std::string expected;
    ToglImportIFC ifc(model("ifc2x3", expected), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
    const std::unique_ptr<ToglImporterObjects> objects = ifc.getObjects();
    ASSERT_EQ(objects->maxind(), 5) << "the objects with a representation";
    std::map<std::string, std::string> names;
    for (int32_t i = 1; i <= objects->maxind(); ++i)
        names[morvex::guidToGlobalId(objects->getItemData(i).m_id)] = objects->getItemData(i).m_name;
    EXPECT_EQ(names[BARRIER], "Noise barrier") << "a name of blanks gives the object type";
    EXPECT_EQ(names["1000000000000000000Cha"], "Wall");

    ToglObjects registry;
    ToglSceneNode scene(&registry, "", 0);
    ASSERT_TRUE(ifc.load(scene, false));
    std::map<std::string, ToglSceneNode*> found;
    nodes(scene, found);
    ASSERT_TRUE(found.count(BARRIER));
    EXPECT_EQ(found[BARRIER]->name(), "  ") << "the node keeps the blanks";

    // One object alone: only its own triangles, within its listed box.
    TGUID barrier{};
    for (int32_t i = 1; i <= objects->maxind(); ++i)
        if (morvex::guidToGlobalId(objects->getItemData(i).m_id) == BARRIER)
            barrier = objects->getItemData(i).m_id;
    ToglObject single;
    ASSERT_TRUE(ifc.load(barrier, "", single));
    EXPECT_EQ(test::trianglesOf(single), test::trianglesOf(*merged(*found[BARRIER])));
    ToglObject none;
    EXPECT_FALSE(ifc.load(GUID_NULL, "", none));
}

TEST_F(ImportIFC, NodeNamedAfterItsGuidWhenTheFileGivesNoName) {
    const std::string text = "ISO-10303-21;HEADER;FILE_SCHEMA(('IFC2X3'));ENDSEC;DATA;"
                             "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,$,$,$,$,$,$,$);"
                             "ENDSEC;END-ISO-10303-21;";
    ToglImportIFC ifc(dir.write("unnamed.ifc", text), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
    ASSERT_TRUE(ifc.isValid());
    ToglSceneNode scene(static_cast<ToglObjects*>(nullptr), "", 0);
    ASSERT_TRUE(ifc.load(scene, false));
    EXPECT_EQ(morvex::guidToGlobalId(scene.getId()), "0YvctVUKr0kugbFTf53O9L");
    EXPECT_EQ(scene.name(), guidToPlainStr(scene.getId()));

    // New ids wanted: the scene keeps its own.
    ToglImportIFC fresh(dir.file("unnamed.ifc"), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
    fresh.setGenerateNewIds(true);
    ToglSceneNode other(static_cast<ToglObjects*>(nullptr), "", 0);
    const TGUID own = other.getId();
    ASSERT_TRUE(fresh.load(other, false));
    EXPECT_EQ(other.getId(), own);
}

TEST_F(ImportIFC, MaterialsOfTheFileWithBlendFlagsOnlyWhenTranslucent) {
    std::string expected;
    const std::string source = test::readFile(model("ifc2x3", expected));
    // The fixture's red style is half transparent; nearly opaque counts as opaque.
    const std::string half = ",0.5,$,$,$,$,$,$,.NOTDEFINED.)";
    ASSERT_NE(source.find(half), std::string::npos);
    struct TCase {
        const char* transparency;
        float alpha;
        bool blend;
    };
    for (const TCase& c : {TCase{"0.5", 0.5f, true}, TCase{"1.E-08", 1.0f, false}}) {
        SCOPED_TRACE(c.transparency);
        std::string text = source;
        text.replace(text.find(half), half.size(),
                     std::string(",") + c.transparency + ",$,$,$,$,$,$,.NOTDEFINED.)");
        ToglImportIFC ifc(dir.write("styled.ifc", text), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ToglMatlib* matlib = ifc.getMatLib();
        ASSERT_NE(matlib, nullptr);
        const ToglMatlibData* red = matlib->getMaterial("Signal red");
        ASSERT_NE(red, nullptr);
        EXPECT_FLOAT_EQ(red->color.r, 1.0f);
        EXPECT_FLOAT_EQ(red->color.g, 0.0f);
        EXPECT_NEAR(red->color.a, c.alpha, 1e-6);
        EXPECT_EQ(red->flags, c.blend ? ifc.defaultMaterialBlendFlags() : ifc.defaultMaterialFlags());
    }
}

TEST_F(ImportIFC, ParametersOfPropertySetsLayersAndName) {
    std::string expected;
    std::string text = test::readFile(model("ifc2x3", expected));
    // The wall, listed before the barrier, gets a set of the barrier's set name too: the
    // barrier's values replace the wall's, a value only the wall has stays.
    const size_t wall = text.rfind('#', text.find("=IFCWALLSTANDARDCASE("));
    const std::string wallId = text.substr(wall, text.find('=', wall) - wall);
    text.insert(text.rfind("ENDSEC;"),
                "#9001=IFCPROPERTYSINGLEVALUE('Panels',$,IFCINTEGER(7),$);\n"
                "#9002=IFCPROPERTYSINGLEVALUE('Colour',$,IFCLABEL('grey'),$);\n"
                "#9003=IFCPROPERTYSET('2YvctVUKr0kugbFTf53O9L',$,'Pset_Barrier',$,(#9001,#9002));\n"
                "#9004=IFCRELDEFINESBYPROPERTIES('3YvctVUKr0kugbFTf53O9L',$,$,$,(" +
                    wallId + "),#9003);\n");
    const std::string file = dir.write("shared.ifc", text);
    const std::unique_ptr<TOLibraryObjectParameters> params = ToglImporter::loadParameters(file);
    ASSERT_NE(params, nullptr);
    TOLibraryObjectParameterSet* barrier = params->search("Pset_Barrier");
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->source(), 1);
    const TDBParameters& p = barrier->parameters();
    EXPECT_TRUE(p.getParameterBool("IsExternal"));
    EXPECT_EQ(p.getParameterInt("Panels"), 12) << "the later object's value";
    EXPECT_EQ(p.getParameterText("Colour"), "grey");
    EXPECT_EQ(params->maxind(), 3) << "General, the one shared set and the layers";
    EXPECT_DOUBLE_EQ(p.getParameterFloat("Height"), 4.25);
    EXPECT_EQ(p.getParameterText("Maker"), "B\xC3\xBCro 'Nord'");
    EXPECT_FALSE(p.hasParameter("Dimensions")) << "complex properties are skipped";
    EXPECT_FALSE(p.hasParameter("Width"));
    TOLibraryObjectParameterSet* layers = params->search("IFC-Layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->parameters().getParameterText("Layer 0"), "Walls");
    TOLibraryObjectParameterSet* general = params->search(PARAMETERSET_GENERAL);
    ASSERT_NE(general, nullptr);
    // Every object with a representation fed the one list; the last one named it.
    EXPECT_EQ(general->parameters().getParameterText("Name"), "Ceiling");

    // Other kinds of file add nothing.
    const std::string obj = dir.write("plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(ToglImporter::loadParameters(obj)->maxind(), 0);
}

TEST_F(ImportIFC, ProtocolGoesIntoTheProcessLogAndALogFileOnlyWithMessages) {
    std::string expected;
    {
        ToglImportIFC clean(model("ifc2x3", expected), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ASSERT_TRUE(clean.isValid());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("ifc2x3.log"))) << "no messages, no log file";
    log.lines.clear();
    {
        ToglImportIFC reported(model("ifc4", expected), {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ASSERT_TRUE(reported.isValid());
    }
    ASSERT_TRUE(std::filesystem::exists(dir.file("ifc4.log")));
    const std::string saved = test::readFile(dir.file("ifc4.log"));
    EXPECT_NE(saved.find("IFCTRIANGULATEDFACESET #"), std::string::npos) << saved;
    bool logged = false;
    for (const auto& line : log.lines)
        logged = logged || (line.second.find("ifc4.ifc") != std::string::npos &&
                            line.second.find("IFCTRIANGULATEDFACESET #") != std::string::npos);
    EXPECT_TRUE(logged);

    // A file the engine cannot read: no model, every load fails, the reason is kept.
    const std::string broken = dir.write("broken.ifc", "ISO-10303-21;HEADER;FILE_SCHEMA(('IFC2X3'));");
    {
        ToglImportIFC ifc(broken, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        EXPECT_FALSE(ifc.isValid());
        ToglObject object;
        EXPECT_FALSE(ifc.load(object));
        TBBox3d box;
        box.init(1, 2, 3);
        EXPECT_FALSE(ifc.getBounding(box));
        EXPECT_EQ(box.minX(), 1.0) << "the box is left as it was";
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("broken.log")));
}

// IFC4 floors whose profiles are indexed poly curves get bodies (their volumes are checked
// with the other fixtures above); the floor outlined by a composite curve gets none, and says
// so: a warning of the process log and the protocol saved beside the file name the curve and
// the file.
TEST_F(ImportIFC, OutlinesTheReaderDoesNotKnowAreReportedWithTheirFile) {
    std::string expected;
    const std::string file = model("indexed", expected);
    std::smatch found;
    const std::string text = test::readFile(file);
    ASSERT_TRUE(std::regex_search(text, found, std::regex(R"((#\d+)=IFCCOMPOSITECURVE\()")));
    const std::string composite = "IFCCOMPOSITECURVE " + found[1].str() + " is no outline";
    {
        ToglImportIFC ifc(file, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ASSERT_TRUE(ifc.isValid());
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        ASSERT_TRUE(ifc.load(scene, false));
        std::map<std::string, ToglSceneNode*> byId;
        nodes(scene, byId);
        std::map<std::string, int32_t> contents;
        for (const auto& [gid, node] : byId)
            contents[node->name()] = node->getNode()->contents()->maxind();
        EXPECT_EQ(contents, (std::map<std::string, int32_t>{{"Apse floor", 1},
                                                            {"Composite floor", 0},
                                                            {"Corridor", 0},
                                                            {"Level 0", 0},
                                                            {"Round floor", 1},
                                                            {"Shaft", 1}}));
    }
    int warned = 0;
    for (const auto& [flag, line] : log.lines)
        if (line.find(composite) != std::string::npos && line.find(file) != std::string::npos)
            warned += (flag & PROCESSLOG_WARNING) != 0 ? 1 : 0;
    EXPECT_EQ(warned, 1);
    const std::string saved = test::readFile(dir.file("indexed.log"));
    EXPECT_NE(saved.find("IFC " + file + ": " + composite), std::string::npos) << saved;
}

TEST_F(ImportIFC, BIMObjectsGoIntoTheStorageOfTheImportAndAreListedBesideIt) {
    std::string expected;
    const std::string file = model("ifc2x3", expected, "model");
    // 17 May 2023, 09:30 local time.
    std::tm when{};
    when.tm_year = 2023 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 17;
    when.tm_hour = 9;
    when.tm_min = 30;
    when.tm_isdst = -1;
    const time_t stamp = mktime(&when);
    const utimbuf times{stamp, stamp};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    EXPECT_EQ(ToglImportIFC::objectsFilename("model.ifc", stamp), "model.20230517_0930.objects");

    TBIMDatabaseManager::openBIMDatabaseManager();
    {
        // Nothing loaded: the model wrote no BIM object, so there is no list either.
        ToglImportIFC ifc(file, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ifc.setBIMSingleTarget(true);
        ASSERT_TRUE(ifc.bim());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("model.20230517_0930.objects")));
    int32_t nodeCount = 0;
    {
        ToglImportIFC ifc(file, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ifc.setBIMSingleTarget(true);
        ASSERT_TRUE(ifc.bim());
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        ASSERT_TRUE(ifc.load(scene, false));
        std::map<std::string, ToglSceneNode*> found;
        nodes(scene, found);
        nodeCount = static_cast<int32_t>(found.size());
        TBIMDatabaseManager::get()->write();
    }
    const std::string storage = TBIMDatabaseManager::makeBIMDatabaseFilename(file);
    TBIMDatabaseManager::closeBIMDatabaseManager();

    const std::string list = test::readFile(dir.file("model.20230517_0930.objects"));
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list.substr(0, 3), "\xEF\xBB\xBF");
    std::istringstream lines(list.substr(3));
    std::string line;
    std::vector<std::string> ids;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ';');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 7u) << line;
        EXPECT_EQ(fields[0].size(), 38u) << line;
        EXPECT_EQ(fields[1].front(), '"');
        ids.push_back(fields[0]);
        if (fields[1] == "\"Wall\"") {
            EXPECT_EQ(fields[3], "IfcWallStandardCase") << line;
            EXPECT_GE(std::stoi(fields[5]), 1) << "the base family";
        }
        if (fields[3] == "Noise barrier")
            EXPECT_EQ(fields[6], "1") << "one property set";
    }
    EXPECT_EQ(static_cast<int32_t>(ids.size()), nodeCount) << "every node got a BIM object";

    // The storage beside the file holds one named object for each of them.
    const std::string names =
        test::runCommand("sqlite3 " + test::shellQuote(storage) + " " +
                         test::shellQuote("SELECT v.data FROM value v JOIN attribute a ON a.id = v.attribute "
                                          "WHERE a.key = 'BASE_NAME' ORDER BY v.object;"));
    std::istringstream named(names);
    int32_t count = 0;
    for (std::string name; std::getline(named, name);)
        ++count;
    EXPECT_EQ(count, nodeCount) << names;
    EXPECT_NE(names.find("Ground floor"), std::string::npos) << names;
    EXPECT_NE(names.find("Wall"), std::string::npos) << names;
}

// The element classes of a STEP file with their counts, the openings each element holds
// (IFCRELVOIDSELEMENT), and each property with its set and the class of its object, but for
// the set "BIM", the program's own record of its BIM objects: one sorted line each.
constexpr const char* IFC_CLASSES = R"(
import re, sys
text = open(sys.argv[1]).read()
ents = dict((m.group(1), (m.group(2), m.group(3))) for m in
            re.finditer(r"^#(\d+)=\s*([A-Z0-9]+)\s*\((.*)\);\s*$", text, re.M))
def args(body):
    out, depth, cur, quoted = [], 0, '', False
    for c in body:
        if c == "'" : quoted = not quoted
        if not quoted and c == '(' : depth += 1
        if not quoted and c == ')' : depth -= 1
        if not quoted and depth == 0 and c == ',':
            out.append(cur); cur = ''
        else:
            cur += c
    return out + [cur]
lines = []
kinds = ('IFCWALL', 'IFCWALLSTANDARDCASE', 'IFCSLAB', 'IFCBEAM', 'IFCCOLUMN', 'IFCOPENINGELEMENT',
         'IFCBUILDINGELEMENTPROXY')
for k in kinds:
    n = sum(1 for t, _ in ents.values() if t == k)
    if n:
        lines.append('%s %d' % (k, n))
for t, body in ents.values():
    a = args(body)
    if t == 'IFCRELVOIDSELEMENT':
        lines.append('voids %s %s' % (ents[a[4][1:]][0], ents[a[5][1:]][0]))
    if t == 'IFCRELDEFINESBYPROPERTIES':
        pset = args(ents[a[5][1:]][1])
        if pset[2] == "'BIM'":
            continue
        for obj in re.findall(r'#(\d+)', a[4]):
            for p in re.findall(r'#(\d+)', pset[4]):
                pa = args(ents[p][1])
                lines.append('property %s %s %s %s' % (ents[obj][0], pset[2], pa[0], pa[2]))
print('\n'.join(sorted(lines)))
)";

// A house written by another tool (walls of both wall classes with openings, a slab, a beam,
// two columns, a property set), imported with its BIM objects and exported again: the same
// element classes in the same counts, each opening in its wall, the properties on the same
// wall; and assimp reads the export as it reads the original.
TEST_F(ImportIFC, ElementClassesOpeningsAndPropertiesSurviveTheRoundTrip) {
    std::string expected;
    const std::string file = model("classes", expected, "house");
    const std::string again = dir.file("again.ifc");
    TBIMDatabaseManager::openBIMDatabaseManager();
    {
        ToglImportIFC ifc(file, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        ifc.setBIMSingleTarget(true);
        ToglObjects registry;
        ToglSceneNode scene(&registry, "", 0);
        ASSERT_TRUE(ifc.load(scene, false));
        ASSERT_EQ(ToglExportIFCWriter::write(again, newGuid(), TIfcVersion_Ifc2x3, scene, 3, false), 0);
    }
    TBIMDatabaseManager::closeBIMDatabaseManager();
    const std::string before = test::runPython(IFC_CLASSES, {file});
    const std::string after = test::runPython(IFC_CLASSES, {again});
    EXPECT_EQ(after, before);
    for (const char* line : {"IFCWALLSTANDARDCASE 1", "IFCWALL 1", "IFCSLAB 1", "IFCBEAM 1", "IFCCOLUMN 2",
                             "IFCOPENINGELEMENT 2", "voids IFCWALL IFCOPENINGELEMENT",
                             "property IFCWALLSTANDARDCASE 'Pset_WallCommon' 'FireRating' IFCLABEL('F90')"})
        EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    EXPECT_EQ(after.find("PROXY"), std::string::npos) << after;
    const std::string check =
        test::runPython(test::readFile(VX_SOURCE_DIR "/tests/support/python/ifc_step_check.py"), {again});
    EXPECT_TRUE(check.starts_with("schema=IFC2X3")) << check;
    // assimp's tree of the model: each node with its class, name and GlobalId, whether it
    // has a mesh (instanced or not), and its openings.
    auto hierarchy = [](const std::string& Apath) {
        const std::string info = test::runCommand("assimp info " + test::shellQuote(Apath) + " 2>&1");
        const size_t from = info.find("Node hierarchy:");
        return from == std::string::npos
                   ? info
                   : std::regex_replace(info.substr(from), std::regex(R"(\(mesh \d+\))"), "(mesh)");
    };
    const std::string tree = hierarchy(again);
    EXPECT_NE(tree.find("IfcColumn_PostB_"), std::string::npos) << tree;
    EXPECT_EQ(tree, hierarchy(file));
}

TEST_F(ImportIFC, SelectedByExtensionNodeContentsAndFoldedStoreys) {
    std::string expected;
    const std::string file = model("ifc2x3", expected, "Model");
    const std::string upper = dir.file("MODEL.IFC");
    std::filesystem::copy_file(file, upper);
    std::unique_ptr<ToglImportInterface> chosen =
        ToglImporter::getImporter(upper, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, nullptr);
    ASSERT_NE(dynamic_cast<ToglImportIFC*>(chosen.get()), nullptr);
    EXPECT_EQ(chosen->dirfaces(), 2);

    // Every object with geometry becomes a content of the one node, under the object's id.
    ToglObjects registry;
    ToglNode node(&registry);
    ASSERT_TRUE(chosen->load(node));
    ToglContents& contents = *node.contents();
    ASSERT_EQ(contents.maxind(), 5);
    std::set<std::string> ids;
    for (int32_t c = 1; c <= contents.maxind(); ++c)
        ids.insert(morvex::guidToGlobalId(contents.getContent(c)->getId()));
    EXPECT_TRUE(ids.count(BARRIER));

    // Folding moves the single-mesh elements into their storey, unless the storey carries
    // a BIM object of its own.
    TBIMDatabaseManager::openBIMDatabaseManager();
    for (const bool bim : {false, true}) {
        SCOPED_TRACE(bim);
        ToglImportIFC ifc(file, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0, nullptr);
        if (bim)
            ifc.setBIMSingleTarget(true);
        ToglSceneNode scene(&registry, "", 0);
        ASSERT_TRUE(ifc.load(scene, true));
        ToglSceneNode* storey = &scene;
        while (storey->name() != "Ground floor" && storey->getChildCount() > 0)
            storey = storey->getSceneChild(1);
        ASSERT_EQ(storey->name(), "Ground floor");
        EXPECT_EQ(storey->getChildCount(), bim ? 5 : 0);
        EXPECT_EQ(storey->getNode()->contents()->maxind(), bim ? 0 : 5);
    }
    TBIMDatabaseManager::closeBIMDatabaseManager();
}

} // namespace
} // namespace vx
