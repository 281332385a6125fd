// Exports of domain objects through their TCompExport facet: shape files as ogrinfo reads
// them, OBJ files as assimp reads them, the vegetation XML against its schema and through the
// program's own XML reader, XYZ groups, the tree list's kept objects, and what a failed
// export leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "EngineLogLines.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/binding/adv.h"
#include "engine/binding/domain_objects.h"
#include "engine/binding/energy.h"
#include "engine/binding/exports.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/referenced.h"
#include "engine/binding/shapes.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"
#include "engine/binding/vegetation.h"
#include "morvex/exports/ObjectExports.h"
#include "morvex/generic/GenericObject.h"
#include "platform/CodePage.h"

namespace vx {
namespace {
using test::TTempDir;

TFloat3d p3(double Ax, double Ay, double Az) {
    return makeFloat3d(Ax, Ay, Az);
}

std::unique_ptr<TPolygon2D> polygon2D(std::initializer_list<std::pair<double, double>> Apoints) {
    auto polygon = std::make_unique<TPolygon2D>();
    for (const auto& [x, y] : Apoints)
        polygon->Add(makeFloat2d(x, y));
    return polygon;
}

template <class Chain>
std::unique_ptr<Chain> chain3D(std::initializer_list<TFloat3d> Apoints) {
    auto chain = std::make_unique<Chain>();
    for (const TFloat3d& p : Apoints)
        chain->Add(p);
    return chain;
}

// Outlines, lines and points assembled through the engine's shape objects.
std::unique_ptr<TShapeGeometry> shapeGeometry(const std::function<void(TShapeObject&)>& Afill) {
    auto object = TShapeObject::Factory::Get();
    Afill(*object);
    return object->GetShapeGeometry();
}

// A square of side 10 at the zero point with a square hole: fills turn counter-clockwise,
// holes clockwise, as the engine keeps them.
std::unique_ptr<TShapeGeometry> squareWithHole() {
    return shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(polygon2D({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).get());
        Ao.Add(polygon2D({{2, 2}, {2, 4}, {4, 4}, {4, 2}}).get());
    });
}

// A closed tetrahedron: 4 points, 4 triangles.
std::unique_ptr<TMesh> tetrahedron() {
    auto mesh = TMesh::Factory::Get();
    for (const TFloat3d& p : {p3(0, 0, 0), p3(2, 0, 0), p3(0, 2, 0), p3(0, 0, 3)})
        mesh->AddPoint(p);
    mesh->AddTriangle(0, 2, 1);
    mesh->AddTriangle(0, 1, 3);
    mesh->AddTriangle(1, 2, 3);
    mesh->AddTriangle(2, 0, 3);
    return mesh;
}

// A domain object of the class AclassTag as the engine's modelling leaves one (its name,
// outlines, body and geo system in its attributes), reached through its export facet.
template <class T>
std::unique_ptr<TCompExport> exportable(int32_t AclassTag, const std::string& Aname,
                                        const TShapeGeometry* Ageometry, const TMesh* Amesh = nullptr,
                                        const TGeoSystem* Asystem = nullptr) {
    const int64_t ref = mvx_Object_Create(AclassTag);
    auto object = morvex::genericOf(ref);
    EXPECT_NE(object, nullptr);
    const int64_t name = mvx_Text16_Create(utf8ToUtf16(Aname).c_str());
    object->setRef("Name", name);
    mvx_Release(name);
    object->setRef("ShapeGeometry", Ageometry ? Ageometry->m_classID : 0);
    object->setRef("Mesh", Amesh ? Amesh->m_classID : 0);
    object->setRef("GeoSystem", Asystem ? Asystem->m_classID : 0);
    auto facet = adoptRef<T>(ref)->AsType_CompExport();
    EXPECT_NE(facet, nullptr);
    return facet;
}

std::string guidText(const TCompExport& Aobject) {
    return guidToStr(Aobject.AsType_DomainObject()->GetGuid(), true);
}

template <class E>
std::unique_ptr<E> newExporter(int32_t AclassTag) {
    return adoptRef<E>(mvx_Object_Create(AclassTag));
}

// ---- shape files through ogrinfo

struct TOgrFeature {
    std::map<std::string, std::string> fields;
    std::string geometry;
};

std::vector<TOgrFeature> ogrFeatures(const std::string& Apath, std::string* AgeometryType = nullptr) {
    const std::string text = test::runCommand("ogrinfo -al " + test::shellQuote(Apath));
    std::vector<TOgrFeature> features;
    std::istringstream lines(text);
    const std::regex field(R"(^  (\w+) \((\w+)\) = (.*)$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.rfind("OGRFeature(", 0) == 0)
            features.emplace_back();
        else if (AgeometryType && line.rfind("Geometry: ", 0) == 0)
            *AgeometryType = line.substr(10);
        else if (!features.empty() && std::regex_match(line, m, field))
            features.back().fields[m[1]] = m[3];
        else if (!features.empty() && line.size() > 2 && line[2] != ' ')
            features.back().geometry = line.substr(2);
    }
    return features;
}

// Outlines of areas: moved by the origin of their geo system when absolute coordinates are
// asked for, left local otherwise, and written as shape files want them (outer rings
// clockwise, closed); names beyond ASCII and markup characters stay as they were.
TEST(ObjectExports, ShapeFileHoldsTheOutlinesAndNamesAsAdded) {
    TTempDir dir;
    auto system = TGeoSystem::Factory::Get(25832, p3(1000, 2000, 50));
    auto outline = squareWithHole();
    auto triangle = shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(polygon2D({{0.5, 0.25}, {3, 0}, {1, 2}}).get());
    });
    auto moved = exportable<TArea>(MVX_CLASS_TArea, "Wiese Süd", outline.get(), nullptr, system.get());
    auto unmoved = exportable<TForest>(MVX_CLASS_TForest, "Wald \"A\" & <B>", triangle.get());
    auto local = exportable<TArea>(MVX_CLASS_TArea, "", outline.get(), nullptr, system.get());

    auto exporter = newExporter<TExportShape>(MVX_CLASS_TExportShape);
    moved->AddToShapeExport(exporter.get(), true);
    unmoved->AddToShapeExport(exporter.get(), true);
    local->AddToShapeExport(exporter.get(), false);
    TLocation target(dir.file("areas.shp"));
    ASSERT_TRUE(exporter->TryExport(&target));
    EXPECT_EQ(test::fileNamesIn(dir.path()),
              (std::vector<std::string>{"areas.cpg", "areas.dbf", "areas.shp", "areas.shx"}));

    std::string type;
    const std::vector<TOgrFeature> features = ogrFeatures(dir.file("areas.shp"), &type);
    EXPECT_EQ(type, "Polygon");
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[0].geometry, "POLYGON ((1000 2010,1010 2010,1010 2000,1000 2000,1000 2010),"
                                    "(1004 2002,1004 2004,1002 2004,1002 2002,1004 2002))");
    EXPECT_EQ(features[1].geometry, "POLYGON ((1 2,3 0,0.5 0.25,1 2))");
    EXPECT_EQ(features[2].geometry, "POLYGON ((0 10,10 10,10 0,0 0,0 10),(4 2,4 4,2 4,2 2,4 2))");
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"Wiese Süd", "Area", guidText(*moved)},
        {"Wald \"A\" & <B>", "Forest", guidText(*unmoved)},
        {"", "Area", guidText(*local)}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& fields = features[i].fields;
        EXPECT_EQ(fields.count("NAME") ? fields.at("NAME") : "(null)",
                  std::get<0>(expected[i]).empty() ? "(null)" : std::get<0>(expected[i]));
        EXPECT_EQ(fields.at("KIND"), std::get<1>(expected[i]));
        EXPECT_EQ(fields.at("GUID"), std::get<2>(expected[i]));
    }
}

// The file's type follows what the objects hold: lines for hedges, one point each for
// pylons, several points as multipoints, with heights where an object has them.
TEST(ObjectExports, ShapeTypeFollowsTheObjects) {
    auto hedgeLine = shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(chain3D<TPolyline3D>({p3(0, 0, 1.5), p3(4, 0, 2), p3(4, 3, 2.5)}).get());
    });
    auto pylonPoint = shapeGeometry([](TShapeObject& Ao) { Ao.Add(makeFloat2d(7, 8)); });
    auto trees = shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(p3(1, 2, 12));
        Ao.Add(p3(3, 4, 15));
    });
    auto system = TGeoSystem::Factory::Get(25832, p3(100, 200, 10));
    struct TCase {
        std::unique_ptr<TCompExport> object;
        bool absolut;
        std::string type, geometry;
    };
    TCase cases[] = {
        {exportable<THedge>(MVX_CLASS_THedge, "Hecke", hedgeLine.get(), nullptr, system.get()), true,
         "3D Line String", "LINESTRING Z (100 200 11.5,104 200 12,104 203 12.5)"},
        {exportable<TPylonBase>(MVX_CLASS_TPylonBase, "Mast 1", pylonPoint.get()), false, "Point",
         "POINT (7 8)"},
        {exportable<TForest>(MVX_CLASS_TForest, "Bäume", trees.get(), nullptr, system.get()), false,
         "3D Multi Point", "MULTIPOINT Z ((1 2 12),(3 4 15))"},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.type);
        TTempDir dir;
        auto exporter = newExporter<TExportShape>(MVX_CLASS_TExportShape);
        c.object->AddToShapeExport(exporter.get(), c.absolut);
        TLocation target(dir.file("objects"));
        ASSERT_TRUE(exporter->TryExport(&target));
        std::string type;
        const std::vector<TOgrFeature> features = ogrFeatures(dir.file("objects.shp"), &type);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].geometry, c.geometry);
    }
}

// ---- OBJ through assimp

struct TAssimpInfo {
    // Per object name and primitive type: vertices and faces.
    std::map<std::string, std::pair<int, int>> meshes;
    std::string minimum, maximum;
};

TAssimpInfo assimpInfo(const std::string& Apath) {
    const std::string text = test::runCommand("assimp info " + test::shellQuote(Apath) + " 2>&1");
    TAssimpInfo info;
    const std::regex mesh(R"(^\s+\d+ \(([^)]*)\): \[(\d+) / \d+ / (\d+) \| (\w+)\])");
    const std::regex corner(R"(^(Minimum|Maximum) point\s+\((.*)\))");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, mesh)) {
            auto& counts = info.meshes[m[1].str() + " " + m[4].str()];
            counts.first += std::stoi(m[2]);
            counts.second += std::stoi(m[3]);
        } else if (std::regex_search(line, m, corner)) {
            (m[1] == "Minimum" ? info.minimum : info.maximum) = m[2];
        }
    }
    return info;
}

// A pylon's body keeps its triangles, an area's outline is filled around its hole, a hedge
// stays a line; absolute coordinates move each object by its own origin.
TEST(ObjectExports, ObjFileHoldsBodiesFilledOutlinesAndLines) {
    TTempDir dir;
    auto system = TGeoSystem::Factory::Get(25832, p3(1000, 2000, 50));
    auto body = tetrahedron();
    auto outline = squareWithHole();
    auto hedgeLine = shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(chain3D<TPolyline3D>({p3(0, 0, 1), p3(4, 0, 1), p3(4, 3, 1)}).get());
    });
    auto pylon = exportable<TPylonBase>(MVX_CLASS_TPylonBase, "Mast 7", nullptr, body.get(), system.get());
    auto area = exportable<TArea>(MVX_CLASS_TArea, "Acker", outline.get());
    auto hedge = exportable<THedge>(MVX_CLASS_THedge, "Hecke", hedgeLine.get(), nullptr, system.get());

    auto exporter = newExporter<TExportOBJ>(MVX_CLASS_TExportOBJ);
    pylon->AddToOBJExport(exporter.get(), true);
    area->AddToOBJExport(exporter.get(), true);
    hedge->AddToOBJExport(exporter.get(), false);
    TLocation target(dir.file("model.obj"));
    ASSERT_TRUE(exporter->TryExport(&target));
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"model.obj"});

    const TAssimpInfo info = assimpInfo(dir.file("model.obj"));
    // The square with a square hole is eight triangles over its eight corners; the line of
    // three points is two segments.
    const std::map<std::string, std::pair<int, int>> expected = {
        {"Mast_7 triangle", {4, 4}}, {"Acker triangle", {8, 8}}, {"Hecke line", {3, 2}}};
    EXPECT_EQ(info.meshes, expected);
    EXPECT_EQ(info.minimum, "0.000000 0.000000 0.000000");
    EXPECT_EQ(info.maximum, "1002.000000 2002.000000 53.000000");
}

// ---- vegetation XML

constexpr const char* SCHEMA = VX_SOURCE_DIR "/docs/vegetation-xml.xsd";

// The file is valid against its schema; the program's own XML reader gets back names with
// markup characters and every coordinate exactly, 3-D points with their heights. White space
// in a name survives a conforming reader's attribute normalisation, and a control character
// XML cannot hold becomes U+FFFD.
TEST(ObjectExports, VegetationXmlIsValidAndReadsBackExactly) {
    TTempDir dir;
    auto system = TGeoSystem::Factory::Get(25832, p3(4500000.125, 5600000.5, 100));
    auto outline = squareWithHole();
    auto hedgeLine = shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(chain3D<TPolyline3D>({p3(0.1, 1.0 / 3.0, 1.5), p3(4, 0, 2)}).get());
        Ao.Add(makeFloat2d(-1, -2));
    });
    auto forest = exportable<TForest>(MVX_CLASS_TForest, "Wald <\"Süd\"> & 'Nord'", outline.get(), nullptr,
                                      system.get());
    auto hedge = exportable<THedge>(MVX_CLASS_THedge, "Hecke\t\x01\n2", hedgeLine.get());

    auto exporter = newExporter<TExportBewuchsXML>(MVX_CLASS_TExportBewuchsXML);
    forest->AddToBewuchsXMLExport(exporter.get());
    hedge->AddToBewuchsXMLExport(exporter.get());
    TLocation target(dir.file("vegetation.xml"));
    ASSERT_TRUE(exporter->TryExport(&target));
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"vegetation.xml"});

    int exit = -1;
    const std::string verdict =
        test::runCommand("xmllint --noout --schema " + test::shellQuote(SCHEMA) + " " +
                             test::shellQuote(dir.file("vegetation.xml")) + " 2>&1",
                         &exit);
    EXPECT_EQ(exit, 0) << verdict;
    EXPECT_EQ(test::xmlXPath(dir.file("vegetation.xml"), "string(/vegetation/object[2]/@name)"),
              "Hecke\t\xEF\xBF\xBD\n2");

    TXMLFile file;
    ASSERT_TRUE(file.load(dir.file("vegetation.xml"), DECODING_UTF8, ENCODING_WESTERN));
    EXPECT_EQ(file.getError(), 0);
    const TXMLTag* root = file.getRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount("object"), 2);
    const TXMLTag* first = root->getChildAt(0);
    EXPECT_EQ(first->getParam("kind"), "Forest");
    EXPECT_EQ(first->getParam("name"), "Wald <\"Süd\"> & 'Nord'");
    EXPECT_EQ(first->getParam("guid"), guidText(*forest));
    ASSERT_EQ(first->getChildCount("polygon"), 2);
    EXPECT_EQ(first->getChildAt(0)->getParam("hole"), "false");
    EXPECT_EQ(first->getChildAt(1)->getParam("hole"), "true");
    const TXMLTag* corner = first->getChildAt(1)->getChildAt(1);
    EXPECT_EQ(std::stod(corner->getParam("x")), 4500000.125 + 2);
    EXPECT_EQ(std::stod(corner->getParam("y")), 5600000.5 + 4);
    EXPECT_FALSE(corner->hasParam("z"));

    const TXMLTag* second = root->getChildAt(1);
    EXPECT_EQ(second->getParam("kind"), "Hedge");
    ASSERT_EQ(second->getChildCount("polyline"), 1);
    const TXMLTag* start = second->findChild("polyline")->getChildAt(0);
    EXPECT_EQ(std::stod(start->getParam("x")), 0.1);
    EXPECT_EQ(std::stod(start->getParam("y")), 1.0 / 3.0);
    EXPECT_EQ(std::stod(start->getParam("z")), 1.5);
    const TXMLTag* single = second->findChild("point");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getParam("x"), "-1");
    EXPECT_FALSE(single->hasParam("z"));
}

// ---- XYZ and the tree list

// Each object's points are a group of their own: outlines, lines and points, then its body.
TEST(ObjectExports, XyzGetsEachObjectAsAGroup) {
    TTempDir dir;
    auto system = TGeoSystem::Factory::Get(25832, p3(1000, 2000, 50));
    auto triangle = shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(polygon2D({{0, 0}, {3, 0}, {1, 2}}).get());
    });
    auto body = tetrahedron();
    auto area = exportable<TArea>(MVX_CLASS_TArea, "Acker", triangle.get(), nullptr, system.get());
    auto pylon = exportable<TPylonBase>(MVX_CLASS_TPylonBase, "Mast", nullptr, body.get(), system.get());
    auto empty = exportable<THedge>(MVX_CLASS_THedge, "leer", nullptr);
    {
        TLocation target(dir.file("points.xyz"));
        auto exporter = TExportXYZ::Factory::TryGet(&target);
        ASSERT_NE(exporter, nullptr);
        auto log = test::TLogLines::start();
        area->AddToXYZExport(exporter.get(), true);
        empty->AddToXYZExport(exporter.get(), true);
        pylon->AddToXYZExport(exporter.get(), false);
        EXPECT_EQ(log->count("Hedge \"leer\""), 1);
    }
    EXPECT_EQ(test::readFile(dir.file("points.xyz")), "1000 2000 0\n1003 2000 0\n1001 2002 0\n\n"
                                                      "0 0 0\n2 0 0\n0 2 0\n0 0 3\n");
}

// The engine writes no tree list itself; the exporter keeps what was added, as it stood
// then, in world coordinates.
TEST(ObjectExports, TreeListKeepsTheAddedObjects) {
    auto system = TGeoSystem::Factory::Get(25832, p3(10, 20, 0));
    auto trees = shapeGeometry([](TShapeObject& Ao) { Ao.Add(p3(1, 2, 12)); });
    auto forest = exportable<TForest>(MVX_CLASS_TForest, "Wald", trees.get(), nullptr, system.get());
    auto exporter = newExporter<TExportXYHT>(MVX_CLASS_TExportXYHT);
    forest->AddToXYHTExport(exporter.get());
    forest->AddToXYHTExport(nullptr);
    const auto kept = morvex::objectExportOf(exporter->m_classID, MVX_CLASS_TExportXYHT)->entries();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "Wald");
    EXPECT_EQ(kept[0].kind, "Forest");
    ASSERT_EQ(kept[0].geometry->singlePoints3D().size(), 1u);
    EXPECT_EQ(kept[0].geometry->singlePoints3D()[0].x, 11);
    EXPECT_EQ(kept[0].geometry->singlePoints3D()[0].y, 22);
}

// ---- failures

enum class TKind { Shape, Obj, Xml };

// Adds Aobject to a new exporter of the kind and exports to Apath; what TryExport said.
bool exportOne(TKind Akind, TCompExport* Aobject, const std::string& Apath) {
    TLocation target(Apath);
    switch (Akind) {
    case TKind::Shape: {
        auto exporter = newExporter<TExportShape>(MVX_CLASS_TExportShape);
        if (Aobject)
            Aobject->AddToShapeExport(exporter.get(), true);
        return exporter->TryExport(&target);
    }
    case TKind::Obj: {
        auto exporter = newExporter<TExportOBJ>(MVX_CLASS_TExportOBJ);
        if (Aobject)
            Aobject->AddToOBJExport(exporter.get(), true);
        return exporter->TryExport(&target);
    }
    case TKind::Xml: {
        auto exporter = newExporter<TExportBewuchsXML>(MVX_CLASS_TExportBewuchsXML);
        if (Aobject)
            Aobject->AddToBewuchsXMLExport(exporter.get());
        return exporter->TryExport(&target);
    }
    }
    return false;
}

// Nothing added, an object without geometry, a folder that does not exist or a folder as
// target: false, nothing written, and the engine log says why.
TEST(ObjectExports, FailedExportsWriteNothingAndSaySo) {
    auto outline = squareWithHole();
    auto area = exportable<TArea>(MVX_CLASS_TArea, "Acker", outline.get());
    auto bare = exportable<TArea>(MVX_CLASS_TArea, "ohne", nullptr);
    struct TCase {
        const char* name;
        TCompExport* object;
        std::string target; // under the test's folder
        std::vector<std::string> logged;
    };
    const TCase cases[] = {
        {"nothing added", nullptr, "out", {"nothing was added"}},
        {"no geometry", bare.get(), "out", {"Area \"ohne\"", "has no geometry", "nothing was added"}},
        {"missing folder", area.get(), "missing/out", {"could not be written"}},
        {"folder as target", area.get(), "sub/", {"could not be written"}},
    };
    for (const TKind kind : {TKind::Shape, TKind::Obj, TKind::Xml}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(kind)));
            TTempDir dir;
            std::filesystem::create_directory(dir.file("sub"));
            auto log = test::TLogLines::start();
            EXPECT_FALSE(exportOne(kind, c.object, dir.file(c.target)));
            EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"sub"});
            EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
            for (const std::string& part : c.logged)
                EXPECT_EQ(log->count(part), 1) << part;
        }
    }
}

// Objects of different geometry kinds cannot share one shape file.
TEST(ObjectExports, ShapeFileRefusesMixedKinds) {
    TTempDir dir;
    auto outline = squareWithHole();
    auto line = shapeGeometry([](TShapeObject& Ao) {
        Ao.Add(chain3D<TPolyline3D>({p3(0, 0, 0), p3(1, 1, 1)}).get());
    });
    auto area = exportable<TArea>(MVX_CLASS_TArea, "Acker", outline.get());
    auto hedge = exportable<THedge>(MVX_CLASS_THedge, "Hecke", line.get());
    auto exporter = newExporter<TExportShape>(MVX_CLASS_TExportShape);
    area->AddToShapeExport(exporter.get(), false);
    hedge->AddToShapeExport(exporter.get(), false);
    auto log = test::TLogLines::start();
    TLocation target(dir.file("mixed.shp"));
    EXPECT_FALSE(exporter->TryExport(&target));
    EXPECT_EQ(log->count("mix outlines, lines and points"), 1);
    EXPECT_TRUE(test::fileNamesIn(dir.path()).empty());
}

// A disk that fills up part-way: the files the target held before stay as they were, no
// temporary file is left, and the engine log says the export failed.
TEST(ObjectExports, FullDiskKeepsTheEarlierFiles) {
    for (const TKind kind : {TKind::Shape, TKind::Obj, TKind::Xml}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TTempDir dir;
        const std::vector<std::string> endings =
            kind == TKind::Shape ? std::vector<std::string>{".shp", ".shx", ".dbf", ".cpg"}
                                 : std::vector<std::string>{""};
        for (const std::string& ending : endings)
            dir.write("old" + ending, "earlier " + ending);
        const std::string target = dir.file(kind == TKind::Shape ? "old.shp" : "old");
        const test::TChildResult child = test::runWithFileSizeLimit(16 * 1024, [&]() -> std::string {
            auto log = test::TLogLines::start();
            auto many = shapeGeometry([](TShapeObject& Ao) {
                for (int i = 0; i < 2000; ++i)
                    Ao.Add(polygon2D({{0.0 + i, 0}, {1.0 + i, 0}, {1.0 + i, 1}}).get());
            });
            auto area = exportable<TArea>(MVX_CLASS_TArea, "viele", many.get());
            const bool done = exportOne(kind, area.get(), target);
            return std::string(done ? "done" : "failed") +
                   " logged=" + std::to_string(log->count("could not be written"));
        });
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.output, "failed logged=1");
        for (const std::string& ending : endings)
            EXPECT_EQ(test::readFile(dir.file("old" + ending)), "earlier " + ending);
        EXPECT_EQ(test::fileNamesIn(dir.path()).size(), endings.size());
    }
}

} // namespace
} // namespace vx
