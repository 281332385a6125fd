// IFC properties keep their name, type and value; complex ones and property sets keep the
// properties added to them, each with a reference of its own.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BimTestStorage.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/binding/ifc.h"
#include "engine/binding/meshes.h"
#include "engine/binding/protocol.h"
#include "engine/binding/renderer.h"
#include "engine/binding/styles.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"
#include "morvex/ifc/IfcModel.h"
#include "platform/Guid.h"

namespace vx {
namespace {

// Runs the engine's IFC binding from end to end: property objects in memory, reading of IFC files,
// writing them, storing their objects as BIM records and moving a whole tree. Input comes from a
// Python script that also returns the expected measurements, from STEP text put together in the
// tests, or from a model built through the binding. An import yields a file whose root object is
// walked parent first, and each body is reduced to volume, area and extent, so that two
// independent computations can be compared as plain numbers. Factories and getters hand out owning
// wrappers, and several tests drop a wrapper on purpose to show that the tree keeps what it was
// given.
TEST(IfcProperty, EachTypeKeepsItsValueAndAnswersOnlyForIt) {
    const auto b = TIfcProperty::Factory::Get("Fire rated", true);
    const auto i = TIfcProperty::Factory::Get("Storeys", int32_t{-7});
    const auto f = TIfcProperty::Factory::Get("Height", 12.375);
    const auto s = TIfcProperty::Factory::Get("Material", std::string("Beton \xC3\xBC 25/30"));
    // One row holds the expected answer of every getter, not just the fitting one: the getters of
    // other types have to give false, 0 or an empty text. The property pointer is borrowed from
    // the wrappers above, which have to outlive the loop.
    struct TCase {
        const TIfcProperty* p;
        std::string name;
        TIfcPropertyType type;
        bool b;
        int32_t i;
        double f;
        std::string s;
    };
    for (const TCase& c :
         {TCase{b.get(), "Fire rated", TIfcPropertyType_Bool, true, 0, 0, ""},
          TCase{i.get(), "Storeys", TIfcPropertyType_Int32, false, -7, 0, ""},
          TCase{f.get(), "Height", TIfcPropertyType_Float64, false, 0, 12.375, ""},
          TCase{s.get(), "Material", TIfcPropertyType_UString, false, 0, 0, "Beton \xC3\xBC 25/30"}}) {
        ASSERT_NE(c.p, nullptr) << c.name;
        EXPECT_EQ(c.p->GetName(), c.name);
        EXPECT_EQ(c.p->GetValueType(), c.type) << c.name;
        EXPECT_EQ(c.p->GetBool(), c.b) << c.name;
        EXPECT_EQ(c.p->GetInt32(), c.i) << c.name;
        // Exact comparison is sound here, as 12.375 is 12 + 3/8 and has an exact binary form.
        EXPECT_EQ(c.p->GetFloat64(), c.f) << c.name;
        EXPECT_EQ(c.p->GetUString(), c.s) << c.name;
        EXPECT_EQ(c.p->GetNumProperties(), 0) << c.name;
    }
    // A false Boolean is a value too, not an unset one.
    const auto no = TIfcProperty::Factory::Get("Load bearing", false);
    EXPECT_EQ(no->GetValueType(), TIfcPropertyType_Bool);
    EXPECT_FALSE(no->GetBool());
}

TEST(IfcProperty, ComplexPropertiesAndSetsKeepTheirOwnReferences) {
    auto complex = TIfcProperty::Factory::GetComplex("Dimensions", 2);
    EXPECT_EQ(complex->GetValueType(), TIfcPropertyType_Complex);
    {
        auto width = TIfcProperty::Factory::Get("Width", 2.5);
        auto depth = TIfcProperty::Factory::Get("Depth", int32_t{3});
        complex->AddProperty(width.get());
        complex->AddProperty(depth.get());
    } // the wrappers go; the complex property keeps what it was given
    ASSERT_EQ(complex->GetNumProperties(), 2);
    EXPECT_EQ(complex->GetPropertyAt(0)->GetFloat64(), 2.5);
    EXPECT_EQ(complex->GetPropertyAt(1)->GetInt32(), 3);
    // Two properties occupy the indices 0 and 1, so 2 is the first index past the end; it has to
    // give null rather than fail.
    EXPECT_EQ(complex->GetPropertyAt(2), nullptr);

    TGUID id;
    ASSERT_TRUE(createGuid(id));
    auto set = TIfcPropertySet::Factory::Get(id, "Pset_WallCommon");
    EXPECT_EQ(set->GetID(), id);
    EXPECT_EQ(set->GetName(), "Pset_WallCommon");
    EXPECT_EQ(set->GetNumProperties(), 0);
    // The wrapper is a temporary that ends with this statement, so the later read of index 0 works
    // only if the set took a reference of its own.
    set->AddProperty(TIfcProperty::Factory::Get("IsExternal", true).get());
    set->AddProperty(complex.get());
    // Dropping the last local wrapper before reading back leaves the set as the holder of the
    // complex property. Its two nested values have to survive this second handover as well.
    complex.reset();
    ASSERT_EQ(set->GetNumProperties(), 2);
    EXPECT_TRUE(set->GetPropertyAt(0)->GetBool());
    const auto back = set->GetPropertyAt(1);
    EXPECT_EQ(back->GetName(), "Dimensions");
    EXPECT_EQ(back->GetNumProperties(), 2);
}

// What a geometry measures: enclosed volume (closed meshes), surface area, extent.
struct TMeasure {
    // The volume is a signed sum: triangles wound counter-clockwise as seen from outside count
    // positive, and a body wound the other way would come out negative.
    double volume = 0, area = 0;
    // The bounds start inverted, so the first vertex replaces both. A geometry without triangles
    // keeps lo above hi, which no real extent matches.
    std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    int32_t triangles = 0;
};

// Goes through the triangles of each face and looks their corners up in the geometry's shared
// vertex list. Vertices that no triangle uses therefore do not widen the extent. The volume means
// something only for a closed surface; for an open one it depends on where the origin lies, and
// callers compare the area instead.
TMeasure measure(TGeometry3D& Ageometry) {
    TMeasure m;
    // GetVertexAt fills eight values at once. Only the position is wanted, so the other five go
    // into locals that are thrown away.
    auto vertex = [&](int32_t Ai) {
        std::array<double, 3> p{};
        double nx, ny, nz, u, v;
        Ageometry.GetVertexAt(p[0], p[1], p[2], nx, ny, nz, u, v, Ai);
        return p;
    };
    for (int32_t f = 0; f < Ageometry.GetNumFaces(); ++f) {
        auto face = Ageometry.GetFaceAt(f);
        for (int32_t t = 0; t < face->GetNumTriangles(); ++t) {
            int32_t ia = 0, ib = 0, ic = 0;
            face->GetTriangleIndicesAt(ia, ib, ic, t);
            const auto a = vertex(ia), b = vertex(ib), c = vertex(ic);
            // Six times the signed volume of the tetrahedron between the origin and the triangle
            // is the determinant of its corners. For (1,0,0), (0,1,0), (0,0,1) it is 1 and adds
            // 1/6. Over a closed surface the parts outside the body cancel, so the origin may lie
            // anywhere.
            m.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                         a[2] * (b[0] * c[1] - b[1] * c[0])) /
                        6.0;
            // Two edges from the same corner; half the length of their cross product is the
            // triangle's area. For (0,0,0), (1,0,0), (1,0,1) the edges are (1,0,0) and (1,0,1),
            // the product is (0,-1,0) and the area 0.5.
            const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            m.area += 0.5 * std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                       u[0] * v[1] - u[1] * v[0]);
            for (const auto* p : {&a, &b, &c})
                for (int k = 0; k < 3; ++k)
                    m.lo[k] = std::min(m.lo[k], (*p)[k]), m.hi[k] = std::max(m.hi[k], (*p)[k]);
            ++m.triangles;
        }
    }
    return m;
}

// Every object of the tree, pre-order, with its IFC id text.
void walk(const TIfcObject& Aobject, const std::function<void(const TIfcObject&, int)>& Avisit,
          int Adepth = 0) {
    // The visit comes before the children, so visitors see a parent first and siblings in index
    // order. The expected tree lists and the fixed positions in the BIM test depend on this order.
    Avisit(Aobject, Adepth);
    // The child's wrapper lasts only for the recursive call. A visitor may use the reference while
    // it runs, but has to take a ShallowCopy of an object it wants to keep.
    for (int32_t i = 0; i < Aobject.GetNumChilds(); ++i)
        walk(*Aobject.GetChildAt(i), Avisit, Adepth + 1);
}

// The 22-character text is the form in which the ids stand in the files and in the script's
// output, so it serves as the key that joins both sides.
std::string globalId(const TIfcObject& Aobject) {
    return morvex::guidToGlobalId(Aobject.GetGuid());
}

// A null result means that no model could be made of the file; the reasons go to the protocol, not
// to the caller. The location lives just as long as the call.
std::unique_ptr<TIfcFile> importIfc(const std::string& Apath) {
    const TLocation location(Apath);
    return TPortIfc::Factory::Get()->TryImport(&location);
}

std::string fixture(const test::TTempDir& Adir, const std::string& Akind, std::string& Aexpected) {
    // The kind is part of the file name, so one directory can hold the files of several kinds side
    // by side.
    const std::string path = Adir.file(Akind + ".ifc");
    Aexpected =
        test::runPython(test::readFile(VX_SOURCE_DIR "/tests/support/python/ifc_fixture.py"), {Akind, path});
    return path;
}

// Both schemas' files, and bodies built as Boolean results: walls and beams clipped by half
// spaces of either agreement, bounded ones, nested clippings, a solid less a solid and a
// clipping that cuts nothing away; slabs outlined by indexed poly curves.
TEST(IfcPort, PythonWrittenFilesGiveNumpysVolumesAndPositions) {
    test::TTempDir dir;
    // Each kind is a separate file with its own expected list, and the kind is added to most
    // messages because the same checks run for all four.
    for (const std::string kind : {"ifc2x3", "ifc4", "indexed", "clipped"}) {
        std::string expected;
        const auto file = importIfc(fixture(dir, kind, expected));
        ASSERT_NE(file, nullptr) << kind;
        // Files of the two IFC4 kinds are reported as version 4x1; "clipped" belongs to the older
        // schema along with "ifc2x3".
        EXPECT_EQ(file->GetIfcVersion(),
                  kind == "ifc4" || kind == "indexed" ? TIfcVersion_Ifc4x1 : TIfcVersion_Ifc2x3);
        std::map<std::string, TMeasure> measured;
        // A failing ASSERT inside this lambda leaves only the lambda, not the test. The body is
        // then absent from the map, and the lookup by id or the count below fails too.
        walk(*file->AsType_IfcObject(), [&](const TIfcObject& Aobject, int) {
            if (Aobject.GetNumRepresentations() == 0)
                return;
            std::unique_ptr<TGeometry3D> geometry;
            ASSERT_TRUE(Aobject.GetRepresentationAt(0)->TryGetGeometry(geometry));
            // The geometry is asked of the representation, not of a single segment, so the
            // measured positions can be compared directly with the global ones the script
            // computed.
            measured[globalId(Aobject)] = measure(*geometry);
        });
        std::istringstream lines(expected);
        std::string id;
        double volume, area;
        std::array<double, 3> lo, hi;
        int count = 0;
        // A line holds the id, the volume, the area and two corners of three numbers each. Reading
        // stops silently at the first field that does not fit, which is why the count is checked
        // after the loop.
        while (lines >> id >> volume >> area >> lo[0] >> lo[1] >> lo[2] >> hi[0] >> hi[1] >> hi[2]) {
            ++count;
            // This has to come before the lookup by operator[], which would insert an empty
            // measure for an unknown id and so spoil the comparison of sizes at the end.
            ASSERT_TRUE(measured.count(id)) << kind << " " << id << " has no body";
            const TMeasure& m = measured[id];
            // A positive volume marks a closed body, checked with a relative tolerance: a volume
            // of 6 may be off by 6e-6. A volume of 0 marks an open surface; its tolerance would
            // shrink to nothing and its signed volume says nothing, so the area is compared.
            if (volume > 0)
                EXPECT_NEAR(m.volume, volume, 1e-6 * volume) << kind << " " << id;
            else
                EXPECT_NEAR(m.area, area, 1e-9) << kind << " " << id;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(m.lo[k], lo[k], 1e-9) << kind << " " << id << " axis " << k;
                EXPECT_NEAR(m.hi[k], hi[k], 1e-9) << kind << " " << id << " axis " << k;
            }
        }
        // Together with the lookup above this makes the two sets equal: a body the script does not
        // list shows up as a surplus in the map.
        EXPECT_EQ(size_t(count), measured.size()) << kind;
        // Guards against a vacuous pass in which both the script's list and the imported model are
        // empty.
        EXPECT_GE(count, 3) << kind;
    }
}

// Names as other tools spell them in STEP: a site named "Gelände" with \S\ (the character
// with its high bit set, after a page switch \PA\ or \PI\), with \X\ and with \X2\...\X0\, all
// read as the same UTF-8 text; an apostrophe doubled, a backslash doubled.
TEST(IfcPort, StepTextEscapesAreDecoded) {
    test::TTempDir dir;
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Gel\\S\\dnde", "Gel\xC3\xA4nde"},
        {"\\PA\\Gel\\S\\dnde", "Gel\xC3\xA4nde"},
        // The last page of the switches (ISO 8859-9 has the same letter there); a letter
        // past them is no switch and stays as it stands.
        {"\\PI\\Gel\\S\\dnde", "Gel\xC3\xA4nde"},
        {"\\PJ\\Gel", "\\PJ\\Gel"},
        {"Gel\\X\\E4nde", "Gel\xC3\xA4nde"},
        {"Gel\\X2\\00E4\\X0\\nde", "Gel\xC3\xA4nde"},
        {"Stra\\S\\_e", "Stra\xC3\x9F"
                        "e"},
        {"It''s \\\\ here", "It's \\ here"},
    };
    std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('t','',(''),(''),'','','');\n"
        "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n"
        "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);\n";
    std::string sites;
    for (size_t i = 0; i < names.size(); ++i) {
        // The sites are numbered from #10, clear of the project #1 and the relation #2; eight
        // names give #10 to #17.
        const std::string id = "#" + std::to_string(10 + i);
        // The GUID is made from the index plus one, so each site has a distinct id and none is the
        // null GUID. The name goes in raw, already in its STEP spelling.
        text += id + "=IFCSITE('" + morvex::guidToGlobalId(TGUID{uint32_t(i + 1), 0, 0, {}}) + "',$,'" +
                names[i].first + "',$,$,$,$,$,.ELEMENT.,$,$,$,$,$);\n";
        sites += (sites.empty() ? "" : ",") + id;
    }
    // One relation hangs all the sites below the project. Its list has the order of the table, and
    // the comparison by index below relies on the children keeping that order.
    text += "#2=IFCRELAGGREGATES('1YvctVUKr0kugbFTf53O9L',$,$,$,#1,(" + sites +
            "));\nENDSEC;\nEND-ISO-10303-21;\n";
    const auto file = importIfc(dir.write("names.ifc", text));
    ASSERT_NE(file, nullptr);
    const auto root = file->AsType_IfcObject();
    // Has to hold before the children are read by index; a site lost in reading would also shift
    // the later names.
    ASSERT_EQ(root->GetNumChilds(), static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(root->GetChildAt(static_cast<int32_t>(i))->GetName(), names[i].second) << names[i].first;
}

// Looks at the non-geometric content of the same file whose bodies were measured above. The
// script's numbers are not used here; the expected texts and values are written out.
TEST(IfcPort, ReadsTheTreeNamesTypesStylesPropertiesAndLayers) {
    test::TTempDir dir;
    std::string expected;
    const auto file = importIfc(fixture(dir, "ifc2x3", expected));
    ASSERT_NE(file, nullptr);
    const auto root = file->AsType_IfcObject();
    // The file is at the same time the root object of its tree, so the root can be asked for both
    // roles, while the site below it is an object only.
    EXPECT_TRUE(file->IsType_IfcObject());
    EXPECT_FALSE(root->GetChildAt(0)->IsType_IfcFile());
    EXPECT_TRUE(root->IsType_IfcFile());
    // Depth, type and name go into one text per object, so a single comparison covers nesting,
    // order and content. The quotes make the barrier's name of two spaces visible.
    std::vector<std::string> tree;
    walk(*root, [&](const TIfcObject& Aobject, int Adepth) {
        tree.push_back(std::to_string(Adepth) + " " + Aobject.GetObjectType() + " '" + Aobject.GetName() +
                       "'");
    });
    EXPECT_EQ(tree,
              (std::vector<std::string>{
                  "0 IfcProject 'Corridor'", "1 IfcSite 'Site'", "2 IfcBuilding 'Building'",
                  "3 IfcBuildingStorey 'Ground floor'", "4 IfcWallStandardCase 'Wall'", "4 IfcSlab 'Slab'",
                  "4 IfcColumn 'Column'", "4 Noise barrier '  '", "4 IfcCovering 'Ceiling'"}));
    // The path runs over site, building and storey to the storey's fourth child. In the pre-order
    // list above the same object has index 7.
    const auto barrier = root->GetChildAt(0)->GetChildAt(0)->GetChildAt(0)->GetChildAt(3);
    // The style: a named, half transparent red material on the segment and the face.
    TMatrix matrix{};
    std::unique_ptr<TIfcGeometry3D> segment;
    // The segment gives its placement and its geometry separately, and the material hangs on the
    // geometry.
    barrier->GetRepresentationAt(0)->GetSegmentAt(matrix, segment, 0);
    ASSERT_NE(segment, nullptr);
    const auto material = segment->TryGetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName(), "Signal red");
    const auto colour = material->GetSolidColor();
    EXPECT_EQ(colour->GetRed(), 1.0);
    EXPECT_EQ(colour->GetGreen(), 0.0);
    EXPECT_EQ(colour->GetAlpha(), 0.5);
    EXPECT_FLOAT_EQ(matrix[0], 0.0f); // the storey turns x onto y, in metres
    // The first matrix elements are the image of the x axis, here (0, 0.001, 0): a file length of
    // 1000 along x becomes 1 along y.
    EXPECT_FLOAT_EQ(matrix[1], 0.001f);
    std::unique_ptr<TGeometry3D> geometry;
    ASSERT_TRUE(barrier->GetRepresentationAt(0)->TryGetGeometry(geometry));
    ASSERT_EQ(geometry->GetNumFaces(), 1);
    // The material has to be found on the composed geometry too, where it belongs to the face and
    // no longer to a segment.
    EXPECT_EQ(geometry->GetFaceAt(0)->GetMaterial()->GetName(), "Signal red");
    // Properties of every kind, texts decoded.
    ASSERT_EQ(barrier->GetNumPropertySets(), 1);
    const auto set = barrier->GetPropertySetAt(0);
    EXPECT_EQ(set->GetName(), "Pset_Barrier");
    // Order matters, as the properties are read by index: a Boolean, an integer, a real number, a
    // text and a complex one.
    ASSERT_EQ(set->GetNumProperties(), 5);
    EXPECT_TRUE(set->GetPropertyAt(0)->GetBool());
    EXPECT_EQ(set->GetPropertyAt(1)->GetInt32(), 12);
    EXPECT_EQ(set->GetPropertyAt(2)->GetFloat64(), 4.25);
    EXPECT_EQ(set->GetPropertyAt(3)->GetUString(), "B\xC3\xBCro 'Nord'");
    EXPECT_EQ(set->GetPropertyAt(4)->GetValueType(), TIfcPropertyType_Complex);
    EXPECT_EQ(set->GetPropertyAt(4)->GetPropertyAt(0)->GetFloat64(), 0.5);
    // Layers: the file's, and the one the barrier's shape is on.
    ASSERT_EQ(file->GetNumPresentationLayers(), 1);
    EXPECT_EQ(file->GetPresentationLayerAt(0)->GetName(), "Walls");
    const auto layers = barrier->GetReferencedPresentationLayers();
    ASSERT_EQ(layers->Size(), 1);
    EXPECT_EQ(layers->GetAt(0)->GetName(), "Walls");
    // An object without a shape on any layer gives an empty list, not a null one, so callers can
    // ask for its size without a check.
    EXPECT_EQ(root->GetChildAt(0)->GetReferencedPresentationLayers()->Size(), 0);
    // The extent of the whole model, from the root.
    const TBBox3d box = root->CreateBBox();
    EXPECT_NEAR(box.minX(), -5.0, 1e-9);
    EXPECT_NEAR(box.minZ(), 3.5, 1e-9);
    EXPECT_NEAR(box.maxZ(), 6.5, 1e-9);
}

// Each object of the tree is written to a BIM object of its own. The result is then checked twice:
// by SQL on the stored rows, and through the statistic that the file gathers while its objects are
// written.
TEST(IfcBim, ObjectsWriteTypeIdAndPropertiesAndTheFileCountsWhatWasWritten) {
    test::TBimTestStorage storage;
    std::string expected;
    const auto file = importIfc(fixture(storage.dir(), "ifc2x3", expected));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetBIMStatistic(), nullptr) << "nothing written yet";
    std::vector<std::unique_ptr<TIfcObject>> objects;
    walk(*file->AsType_IfcObject(), [&](const TIfcObject& Aobject, int) {
        // The walk's wrappers are borrowed: keep a reference of our own.
        objects.push_back(Aobject.ShallowCopy());
    });
    // Later checks use fixed positions in this list, above all 7 for the barrier, so its length
    // has to be certain first.
    ASSERT_EQ(objects.size(), 9u);
    for (const auto& object : objects) {
        const auto bim = storage.storage().CreateObject();
        ASSERT_NE(bim, nullptr);
        // Writing is what feeds the file's statistic: it was null before the loop and has nine
        // records after it, in the order of these calls.
        object->AsType_CompBIM()->WriteBIMObject(bim.get());
    }
    // The barrier: base and IFC families, its type and id, every plain property by set and
    // name, the complex one's part under both names.
    const std::string barrierId = globalId(*objects[7]);
    // The inner query finds the object by its IFC id, which is stored as an ordinary value. The
    // outer one gives a line "key=value" for each attribute. There are eight: name, id and type,
    // and the five properties, where the complex one appears as its single part and the Boolean as
    // 1.
    EXPECT_EQ(
        storage.query(
            "SELECT a.key || '=' || v.data FROM value v JOIN attribute a ON a.id = v.attribute "
            "JOIN object o ON o.id = v.object WHERE o.id = (SELECT object FROM value WHERE data = '" +
            barrierId + "') ORDER BY a.key;"),
        "BASE_NAME=  \nIFC_OBJECT_ID=" + barrierId +
            "\nIFC_OBJECT_TYPE=Noise barrier\nPset_Barrier.Dimensions.Width=0.5\nPset_Barrier.Height=4.25\n"
            "Pset_Barrier.IsExternal=1\nPset_Barrier.Maker=B\xC3\xBCro 'Nord'\nPset_Barrier.Panels=12\n");

    const auto statistic = file->GetBIMStatistic();
    ASSERT_NE(statistic, nullptr);
    ASSERT_EQ(statistic->GetNumObjectInfos(), 9);
    for (int32_t i = 0; i < 9; ++i) {
        std::string name, objectType, ifcObjectType;
        // The outputs start at values that no record should hold, so a call that fills nothing in
        // is noticed.
        TGUID id = GUID_NULL;
        int32_t attributes = -1, families = -1, sets = -1;
        statistic->GetObjectInfoAt(name, id, objectType, ifcObjectType, attributes, families, sets, i);
        // Set after the call because the name is an output of it; failures below are then reported
        // with the object's name.
        SCOPED_TRACE(name);
        EXPECT_EQ(name, objects[size_t(i)]->GetName()) << "tree order";
        EXPECT_EQ(objectType, name) << "the BIM object's generic name";
        EXPECT_EQ(ifcObjectType, objects[size_t(i)]->GetObjectType());
        EXPECT_NE(id, GUID_NULL);
        EXPECT_EQ(families, 2);
        EXPECT_EQ(sets, objects[size_t(i)]->GetNumPropertySets());
        // Every object has three attributes: its name, IFC id and IFC type. The barrier at index 7
        // adds its five properties, 3 + 5 = 8.
        EXPECT_EQ(attributes, i == 7 ? 8 : 3);
    }
    // The sums by kind.
    const auto infoAt = [&](int32_t Akind, int32_t Aindex) {
        // These defaults are what an index past the end leaves behind, so the text for it has an
        // empty name followed by zeros.
        std::string name;
        int32_t attributes = 0, objectsCount = 0;
        uint32_t type = 0;
        // Kind 0 stands for IFC object types, 1 for attributes, 2 for families and the rest for
        // property sets. Each branch joins its outputs with spaces, so a whole record can be
        // compared as one text.
        switch (Akind) {
        case 0:
            statistic->GetIfcObjectTypeInfoAt(name, objectsCount, Aindex);
            return name + " " + std::to_string(objectsCount);
        case 1:
            statistic->GetAttributeInfoAt(name, type, objectsCount, Aindex);
            return name + " " + std::to_string(type) + " " + std::to_string(objectsCount);
        case 2:
            statistic->GetFamilyInfoAt(name, attributes, objectsCount, Aindex);
            return name + " " + std::to_string(attributes) + " " + std::to_string(objectsCount);
        default:
            statistic->GetIfcPropertySetInfoAt(name, attributes, objectsCount, Aindex);
            return name + " " + std::to_string(attributes) + " " + std::to_string(objectsCount);
        }
    };
    // The generic types are the objects' names, and the nine names all differ, as do the nine IFC
    // types. Both lists therefore have one entry per object.
    EXPECT_EQ(statistic->GetNumObjectTypeInfos(), 9);
    ASSERT_EQ(statistic->GetNumIfcObjectTypeInfos(), 9);
    EXPECT_EQ(infoAt(0, 7), "Noise barrier 1");
    ASSERT_EQ(statistic->GetNumAttributeInfos(), 8);
    EXPECT_EQ(infoAt(1, 0), "BASE_NAME 1000 9");
    EXPECT_EQ(infoAt(1, 1), "IFC_OBJECT_TYPE 1000 9");
    // Attributes are not listed by key here, unlike in the SQL result. Index 4 fits the three
    // attributes common to all objects, followed by the set's properties in their own order:
    // Panels is the second of them, 3 + 1.
    EXPECT_EQ(infoAt(1, 4), "Pset_Barrier.Panels 10 1");
    ASSERT_EQ(statistic->GetNumFamilyInfos(), 2);
    // The first number counts the family's attributes, the second the objects that have it: BASE
    // has the name alone, IFC the id and the type.
    EXPECT_EQ(infoAt(2, 0), "BASE 1 9");
    EXPECT_EQ(infoAt(2, 1), "IFC 2 9");
    ASSERT_EQ(statistic->GetNumIfcPropertySetInfos(), 1);
    EXPECT_EQ(infoAt(3, 0), "Pset_Barrier 5 1");
    EXPECT_EQ(infoAt(3, 1), " 0 0") << "beyond the list: nothing given";

    // Another object of a storage the model wrote into joins by its id; an unknown id does not.
    const auto extra = storage.storage().CreateObject();
    // This object was never written by the model, yet its id is found in the same storage, so the
    // statistic grows from 9 to 10. The made-up id added next changes nothing.
    statistic->AddObject(extra->GetID());
    TGUID unknown;
    createGuid(unknown);
    statistic->AddObject(unknown);
    EXPECT_EQ(statistic->GetNumObjectInfos(), 10);
    // A model asked again gives a statistic of its tree only; writing again replaces a record.
    objects[1]->AsType_CompBIM()->WriteBIMObject(storage.storage().CreateObject().get());
    // The object added by hand belongs to the earlier statistic alone: 10 there, 9 here.
    EXPECT_EQ(file->GetBIMStatistic()->GetNumObjectInfos(), 9);
}

// What the protocol recorded while Aread ran.
std::string recorded(const std::function<void()>& Aread) {
    // Nothing hands the protocol to Aread, so this works because what the importer reports arrives
    // in the log that the factory gives access to.
    auto protocol = TIfcProtocoll::Factory::Get();
    auto facet = protocol->AsType_Protocoll();
    // Recording has to be running before the read starts, and it ends before the summary is taken;
    // messages from outside these two calls are not what the caller asks about.
    facet->StartRecordLog();
    Aread();
    facet->EndRecordLog();
    // A silent read gives an empty text, in which every search for a message fails.
    return facet->HasMessages() ? facet->Summarize() : std::string();
}

// The "ifc4" file holds a face set some of whose triangles name points it does not have. The
// import still succeeds and keeps the usable triangles, and the protocol names the entity.
TEST(IfcPort, TrianglesNamingNoPointAreLeftOutAndReported) {
    test::TTempDir dir;
    std::string expected;
    const std::string path = fixture(dir, "ifc4", expected);
    std::unique_ptr<TIfcFile> file;
    const std::string messages = recorded([&] { file = importIfc(path); });
    ASSERT_NE(file, nullptr);
    EXPECT_NE(messages.find("IFCTRIANGULATEDFACESET #"), std::string::npos) << messages;
    const auto tetra = file->AsType_IfcObject()->GetChildAt(0)->GetChildAt(0);
    std::unique_ptr<TGeometry3D> geometry;
    ASSERT_TRUE(tetra->GetRepresentationAt(0)->TryGetGeometry(geometry));
    // A tetrahedron has four faces of one triangle each, so 4 means that the faulty triangles are
    // gone and no good one went with them.
    EXPECT_EQ(measure(*geometry).triangles, 4);
    // The two mapped blocks share one geometry under two placements.
    const auto site = file->AsType_IfcObject()->GetChildAt(0);
    TMatrix m1{}, m2{};
    std::unique_ptr<TIfcGeometry3D> g1, g2;
    site->GetChildAt(1)->GetRepresentationAt(0)->GetSegmentAt(m1, g1, 0);
    site->GetChildAt(2)->GetRepresentationAt(0)->GetSegmentAt(m2, g2, 0);
    ASSERT_NE(g1, nullptr);
    // Each call returns a wrapper of its own, so comparing pointers would say nothing; IsEqualTo
    // asks whether both stand for the same geometry.
    EXPECT_TRUE(g1->IsEqualTo(*g2));
    // The scale is in the second placement: its x axis is stretched by 2 while the shared geometry
    // stays as it is.
    EXPECT_FLOAT_EQ(m2[0], 2.0f);
}

// Each case is a whole STEP text joined from shared pieces and one damaged part. Damage to the
// file's structure, a foreign schema or a missing project gives no file; damage to single entities
// leaves a model and a message about them.
TEST(IfcPort, DamagedInputGivesAMessageOrNoFile) {
    // Ends inside the open DATA section, so entities can follow directly; the tail closes it. The
    // "truncated" case leaves the tail out on purpose.
    const std::string head = "ISO-10303-21;HEADER;FILE_SCHEMA(('IFC2X3'));ENDSEC;DATA;";
    const std::string project = "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,$);";
    const std::string tail = "ENDSEC;END-ISO-10303-21;";
    // Takes the ids #2 and #3 and refers to a placement #4 and a shape #5, which the case has to
    // supply. STEP lets an entity be named before it is defined, so the pieces can be joined in
    // any order.
    const std::string element =
        "#3=IFCWALL('1YvctVUKr0kugbFTf53O9L',$,'W',$,$,#4,#5,$);"
        "#2=IFCRELCONTAINEDINSPATIALSTRUCTURE('2YvctVUKr0kugbFTf53O9L',$,$,$,(#3),#1);";
    // The flag and the message are independent: a model may come back although something was
    // reported, and a null result still has to be explained.
    struct TCase {
        const char* name;
        std::string text;
        bool file; // a model comes back
        const char* message;
    };
    // A body of item #11, and a block #12 of 2 x 1 x 1 with a placement #15 at its middle
    // and corners #16 to #18, for the Boolean cases.
    const std::string body = "#4=$;#5=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));"
                             "#10=IFCSHAPEREPRESENTATION($,'Body','Clipping',(#11));";
    // The block is 1 high and the origin #19 lies at 0.5, so a plane on #15 would cut it in half.
    // Cases that expect it uncut therefore fail for the reason they name, not because the plane
    // misses the block.
    const std::string block =
        "#12=IFCEXTRUDEDAREASOLID(#13,$,$,1.);#13=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,2.,1.);"
        "#15=IFCAXIS2PLACEMENT3D(#19,$,$);#19=IFCCARTESIANPOINT((0.,0.,0.5));#16=IFCCARTESIANPOINT((0.,0.,0.)"
        ");"
        "#17=IFCCARTESIANPOINT((1.,0.,0.));#18=IFCCARTESIANPOINT((0.,1.,1.));";
    // An extrusion #11 of the profile #13 that the curve #14 outlines, and points #15 for it.
    const std::string extrusion =
        "#11=IFCEXTRUDEDAREASOLID(#13,$,$,1.);#13=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#14);";
    // Three points; the indices of an IFC curve segment count from 1. So 1 to 3 are valid, 9 names
    // no point, and 1,2,1 runs along a line and back, which encloses no area.
    const std::string points = "#15=IFCCARTESIANPOINTLIST2D(((0.,0.),(1.,0.),(1.,1.)));";
    // What a case does not test is kept whole: the .XOR. case brings the complete block, so its
    // operands exist and just the operation can be refused. Where a record cannot be read at all,
    // as with an id too long for an integer or brackets nested too deep, it is skipped and the
    // project survives. Messages are matched as parts of a line, mostly with the entity's type and
    // number, so changing the wording of the reader means changing this table.
    const TCase cases[] = {
        {"empty", "", false, "no STEP header"},
        {"garbage", "\x01\xff garbage;;;", false, "no STEP header"},
        {"truncated", head + project + "#2=IFCWALL('1Yv", false, "not closed"},
        {"unterminated string", head + "#1=IFCPROJECT('abc);" + tail, false, "not closed"},
        {"other schema", "ISO-10303-21;HEADER;FILE_SCHEMA(('AP214'));ENDSEC;DATA;" + project + tail, false,
         "AP214"},
        {"no project", head + tail, false, "no project"},
        {"huge id", head + project + "#99999999999999999999999=IFCWALL($);" + tail, true, "cannot be read"},
        {"placement cycle",
         head + project + element + "#4=IFCLOCALPLACEMENT(#6,$);#6=IFCLOCALPLACEMENT(#4,$);#5=IFCDUMMY();" +
             tail,
         true, "placed relative to itself"},
        {"aggregation cycle",
         head + project + element + "#7=IFCRELAGGREGATES('3YvctVUKr0kugbFTf53O9L',$,$,$,#3,(#1));#4=$;#5=$;" +
             tail,
         true, "part of itself"},
        {"wrong argument kinds",
         head + project + element +
             "#4=IFCLOCALPLACEMENT($,#8);#8=IFCAXIS2PLACEMENT3D(#9,$,$);#9=IFCCARTESIANPOINT('x');"
             "#5=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));#10=IFCSHAPEREPRESENTATION($,'Body','Brep',(#11));"
             "#11=IFCFACETEDBREP(#12);#12=IFCCLOSEDSHELL((#13));#13=IFCFACE(('bad'));" +
             tail,
         true, "is no point"},
        {"unknown geometry",
         head + project + element + body + "#11=IFCSWEPTDISKSOLID(#12,0.1,$,0.,1.);" + tail, true,
         "IFCSWEPTDISKSOLID #11"},
        {"Boolean operand of itself",
         head + project + element + body + "#11=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#11,#11);" + tail, true,
         "operand of itself"},
        {"Boolean of operands that are missing",
         head + project + element + body + "#11=IFCBOOLEANRESULT(.DIFFERENCE.,#12,#12);" + tail, true,
         "#12 is no Boolean operand"},
        {"Boolean without an operation",
         head + project + element + body + "#11=IFCBOOLEANRESULT(.XOR.,#12,#12);" + block + tail, true,
         "names no Boolean operation"},
        {"half space of a curved surface",
         head + project + element + body +
             "#11=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#12,#20);#20=IFCHALFSPACESOLID(#21,.F.);"
             "#21=IFCCYLINDRICALSURFACE($,1.);" +
             block + tail,
         true, "first operand stands uncut"},
        {"Boolean of an open surface",
         head + project + element + body +
             "#11=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#22,#20);#20=IFCHALFSPACESOLID(#21,.F.);"
             "#21=IFCPLANE(#15);#22=IFCSHELLBASEDSURFACEMODEL((#23));#23=IFCOPENSHELL((#24));"
             "#24=IFCFACE((#25));#25=IFCFACEOUTERBOUND(#26,.T.);#26=IFCPOLYLOOP((#16,#17,#18));" +
             block + tail,
         true, "first operand stands uncut"},
        {"bounded half space without a polyline",
         head + project + element + body +
             "#11=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#12,#20);#20=IFCPOLYGONALBOUNDEDHALFSPACE(#21,.F.,$,#"
             "22);"
             "#21=IFCPLANE(#15);#22=IFCCIRCLE($,1.);" +
             block + tail,
         true, "first operand stands uncut"},
        {"huge count", head + project + "#2=IFCCARTESIANPOINTLIST3D((" + std::string(200000, '(') + tail,
         true, "cannot be read"},
        {"indexed curve naming a point it lacks",
         head + project + element + body + extrusion +
             "#14=IFCINDEXEDPOLYCURVE(#15,(IFCLINEINDEX((1,2,3)),IFCLINEINDEX((3,9))),.F.);" + points + tail,
         true, "IFCINDEXEDPOLYCURVE #14 has a segment that is no line or arc through its points"},
        {"arc of two points",
         head + project + element + body + extrusion +
             "#14=IFCINDEXEDPOLYCURVE(#15,(IFCARCINDEX((1,2))),$);" + points + tail,
         true, "IFCINDEXEDPOLYCURVE #14 has a segment that is no line or arc"},
        {"segment of another kind",
         head + project + element + body + extrusion +
             "#14=IFCINDEXEDPOLYCURVE(#15,(IFCLINEINDEX((1,2)),IFCCURVEINDEX((2,3))),$);" + points + tail,
         true, "IFCINDEXEDPOLYCURVE #14 has a segment that is no line or arc"},
        {"indexed curve over no point list",
         head + project + element + body + extrusion +
             "#14=IFCINDEXEDPOLYCURVE(#16,$,$);#16=IFCPOLYLINE(());" + tail,
         true, "IFCPOLYLINE #16 is no point list; its curve is no outline"},
        {"outline the reader does not know",
         head + project + element + body + extrusion + "#14=IFCTRIMMEDCURVE(#15,(),(),.T.,.CARTESIAN.);" +
             points + tail,
         true, "IFCTRIMMEDCURVE #14 is no outline the reader knows"},
        {"outline on one line",
         head + project + element + body + extrusion +
             "#14=IFCINDEXEDPOLYCURVE(#15,(IFCLINEINDEX((1,2,1))),$);" + points + tail,
         true, "IFCARBITRARYCLOSEDPROFILEDEF #13 encloses no area"},
        {"rectangle without width",
         head + project + element + body +
             "#11=IFCEXTRUDEDAREASOLID(#13,$,$,1.);"
             "#13=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,0.,1.);" +
             tail,
         true, "IFCRECTANGLEPROFILEDEF #13 encloses no area"},
        {"shell of faces without area",
         head + project + element + body +
             "#11=IFCFACETEDBREP(#12);#12=IFCCLOSEDSHELL((#13,#14));#13=IFCFACE((#20));#14=IFCFACE((#21));"
             "#20=IFCFACEOUTERBOUND(#22,.T.);#21=IFCFACEOUTERBOUND(#23,.T.);#22=IFCPOLYLOOP((#16,#17));"
             "#23=IFCPOLYLOOP((#16,#17,#16));#16=IFCCARTESIANPOINT((0.,0.,0.));"
             "#17=IFCCARTESIANPOINT((1.,0.,0.));" +
             tail,
         true, "IFCCLOSEDSHELL #12 has 2 faces with fewer than three corners or no area"},
        {"face its hole covers whole",
         head + project + element + body +
             "#11=IFCFACETEDBREP(#12);#12=IFCCLOSEDSHELL((#13));#13=IFCFACE((#20,#21));"
             "#20=IFCFACEOUTERBOUND(#22,.T.);#21=IFCFACEBOUND(#22,.T.);#22=IFCPOLYLOOP((#16,#17,#18));"
             "#16=IFCCARTESIANPOINT((0.,0.,0.));#17=IFCCARTESIANPOINT((1.,0.,0.));"
             "#18=IFCCARTESIANPOINT((0.,1.,0.));" +
             tail,
         true, "IFCCLOSEDSHELL #12 has 1 faces with fewer than three corners or no area"},
        {"surface model of nothing",
         head + project + element + body + "#11=IFCSHELLBASEDSURFACEMODEL(());" + tail, true,
         "IFCSHELLBASEDSURFACEMODEL #11 holds no surface"},
        {"length unit in feet",
         head +
             "#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',$,'P',$,$,$,$,$,#30);#30=IFCUNITASSIGNMENT((#31));"
             "#31=IFCCONVERSIONBASEDUNIT(#32,.LENGTHUNIT.,'FOOT',#33);#32=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,"
             "0,0);"
             "#33=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.3048),#34);#34=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);" +
             tail,
         true, "IFCCONVERSIONBASEDUNIT #31 is a length unit the reader does not know"},
        {"product outside the tree",
         head + project + "#3=IFCWALL('1YvctVUKr0kugbFTf53O9L',$,'W',$,$,$,#5,$);" + body +
             "#11=IFCEXTRUDEDAREASOLID(#13,$,$,1.);#13=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,2.,1.);" + tail,
         true, "IfcWall #3 belongs to no object of the project's tree"},
        {"relation that cannot be read",
         head + project + "#2=IFCRELAGGREGATES('2YvctVUKr0kugbFTf53O9L',$,$,$,#1,(#3)," +
             std::string(40, '(') + std::string(40, ')') + ");" + tail,
         true, "IFCRELAGGREGATES #2 cannot be read"},
        {"direction that is none",
         head + project + element + body +
             "#11=IFCEXTRUDEDAREASOLID(#13,$,#17,1.);"
             "#13=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,2.,1.);#17=IFCDIRECTION(('up'));" +
             tail,
         true, "IFCDIRECTION #17 is no direction"},
    };
    test::TTempDir dir;
    for (const TCase& c : cases) {
        // The same name is used again for each case, so a case replaces the text of the one before
        // it.
        const std::string path = dir.write("case.ifc", c.text);
        std::unique_ptr<TIfcFile> file;
        const std::string messages = recorded([&] { file = importIfc(path); });
        // Not fatal, so the message is still looked at when the wrong outcome came back; the
        // message often tells why.
        EXPECT_EQ(file != nullptr, c.file) << c.name;
        // The message names the file as well.
        const size_t at = messages.find(c.message);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << messages;
        // Finds the start of the line that holds the match: one past the line break before it, or
        // 0 when it is the first line. The part between there and the match has to hold the
        // prefix; in "IFC /t/case.ifc: no STEP header" that is "IFC /t/case.ifc: ".
        const size_t line = messages.rfind('\n', at);
        const size_t start = line == std::string::npos ? 0 : line + 1;
        EXPECT_NE(messages.substr(start, at - start).find("IFC " + path + ": "), std::string::npos)
            << c.name << ": " << messages;
    }
    // A path without a file gives null like unreadable content does.
    EXPECT_EQ(importIfc(dir.file("missing.ifc")), nullptr);
}

// A tree built through the binding: a storey with a closed box, an open quad, two instances
// of one segment, a half transparent material and properties of every type.
std::unique_ptr<TIfcFile> buildTree(const std::string& Apath, TIfcVersion Aversion, TGUID& AboxId) {
    TGUID projectId;
    createGuid(projectId);
    const TLocation location(Apath);
    // The file comes with its project as the root object; what follows is hung below that root.
    auto file = TIfcFile::Factory::Get(&location, projectId, Aversion, "VireoModel");
    auto root = file->AsType_IfcObject();
    // Without an id the object gets a fresh one. An id that is passed is taken as it stands, even
    // the null GUID, which is how the writer is given ids it has to replace.
    auto object = [](const std::string& Aname, const std::string& Atype, const TGUID* Aid = nullptr) {
        TGUID id = GUID_NULL;
        if (Aid)
            id = *Aid;
        else
            createGuid(id);
        auto o = TIfcObject::Factory::Get(id, Aname);
        o->SetObjectType(Atype);
        return o;
    };
    // Makes a geometry from points and triangle indices, three to a triangle. Only the positions
    // are set; normals and the like keep their defaults. The vector and both buffer wrappers end
    // with the call, while the geometry is used after it.
    auto brep = [](const std::vector<std::array<float, 3>>& Apoints, const std::vector<int32_t>& Aindices) {
        std::vector<ToglVertexData> vertices(Apoints.size());
        for (size_t i = 0; i < Apoints.size(); ++i)
            vertices[i].x = Apoints[i][0], vertices[i].y = Apoints[i][1], vertices[i].z = Apoints[i][2];
        auto vb = TVRE_Vertices::Factory::Get(int32_t(vertices.size()), vertices.data());
        auto ib = TVRE_Indices::Factory::Get(int32_t(Aindices.size()), Aindices.data());
        return TIfcGeometry3D::Factory::GetBrep(vb.get(), ib.get());
    };
    auto site = object("Site", "IfcSite");
    auto storey = object("Level 1", "IfcBuildingStorey");
    // Handed out to the caller, who checks after reading back that the box still has this id.
    createGuid(AboxId);
    auto box = object("Box", "IfcWall", &AboxId);
    // The points 0 to 3 are the bottom and 4 to 7 the top of a box 2 x 1 x 3, so its volume is 6.
    const std::vector<std::array<float, 3>> cube{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0},
                                                 {0, 0, 3}, {2, 0, 3}, {2, 1, 3}, {0, 1, 3}};
    // Two triangles for each of six sides, wound counter-clockwise from outside. The first, 0,2,1,
    // has its normal pointing down from the bottom. A flipped triangle would make the signed
    // volume wrong.
    const std::vector<int32_t> cubeTriangles{0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                             1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    auto boxGeometry = brep(cube, cubeTriangles);
    auto glass = TIfcMaterial::Factory::Get("Glass 30");
    const TColor4 tint(0.2, 0.4, 0.6, 0.25);
    glass->SetSolidColor(&tint);
    boxGeometry->SetMaterial(glass.get());
    auto representation = TIfcRepresentation::Factory::Get();
    representation->AddSegment(boxGeometry.get());
    box->AddRepresentation(representation.get());
    TGUID setId;
    createGuid(setId);
    auto set = TIfcPropertySet::Factory::Get(setId, "Corridor");
    // One property of each type, chosen to be hard to carry over: 0.0125 has no exact binary form
    // but is compared exactly later, and the owner's text holds a non-ASCII letter, apostrophes
    // and a backslash, each of which STEP has to escape.
    set->AddProperty(TIfcProperty::Factory::Get("Checked", true).get());
    set->AddProperty(TIfcProperty::Factory::Get("Lanes", int32_t{4}).get());
    set->AddProperty(TIfcProperty::Factory::Get("Gradient", 0.0125).get());
    set->AddProperty(TIfcProperty::Factory::Get("Owner", std::string("Stra\xC3\x9F"
                                                                     "enbau 'A\\B'"))
                         .get());
    auto complex = TIfcProperty::Factory::GetComplex("Section", 1);
    complex->AddProperty(TIfcProperty::Factory::Get("Width", 3.75).get());
    set->AddProperty(complex.get());
    box->AddPropertySet(set.get());
    // An open quad, and a segment placed twice; the post has a null id and the sign repeats
    // the box's, so both are renewed.
    auto sign = object("Sign", "Traffic sign", &AboxId);
    auto signRepresentation = TIfcRepresentation::Factory::Get();
    // A unit square in the plane y = 0, open on both sides, so it is checked by its area of 1 and
    // not by a volume.
    auto quad = brep({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 0, 2, 3});
    signRepresentation->AddSegment(quad.get());
    sign->AddRepresentation(signRepresentation.get());
    // The empty type makes the writer choose one: the object comes back as
    // IfcBuildingElementProxy.
    auto post = object("Posts", "", &GUID_NULL);
    auto postRepresentation = TIfcRepresentation::Factory::Get();
    auto postGeometry = brep(cube, cubeTriangles);
    // The same geometry goes in twice under different matrices. The translation sits in the
    // elements 12 to 14, so the second post spans x from 20 to 22.
    for (float x : {10.0f, 20.0f}) {
        TMatrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        postRepresentation->AddSegment(m, postGeometry.get());
    }
    post->AddRepresentation(postRepresentation.get());
    // The box goes in before the sign, which makes it the first holder of the id they share and so
    // the one that keeps it.
    storey->AddChild(box.get());
    storey->AddChild(sign.get());
    storey->AddChild(post.get());
    site->AddChild(storey.get());
    root->AddChild(site.get());
    return file;
}

// For each schema the model is written, checked by tools that do not share the engine's code, and
// then read back and compared with what was built. Errors that writer and reader have in common
// would pass the last step alone.
TEST(IfcPort, WrittenFilesPassTheStepCheckAndReadBackUnchanged) {
    test::TTempDir dir;
    for (const TIfcVersion version : {TIfcVersion_Ifc2x3, TIfcVersion_Ifc4x1}) {
        const std::string path = dir.file(version == TIfcVersion_Ifc2x3 ? "out2x3.ifc" : "out4.ifc");
        TGUID boxId;
        const auto file = buildTree(path, version, boxId);
        // The matrix given to the export is the identity, so the coordinates read back can be
        // compared with those in buildTree directly.
        const TMatrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ASSERT_TRUE(TPortIfc::Factory::Get()->TryExport(file->AsType_IfcObject().get(),
                                                        file->GetLocation().get(), identity, version));
        const std::string check =
            test::runPython(test::readFile(VX_SOURCE_DIR "/tests/support/python/ifc_step_check.py"), {path});
        // 12 box, 2 quad and 24 post triangles; one style for the glass.
        EXPECT_TRUE(
            check.starts_with(std::string("schema=") + (version == TIfcVersion_Ifc2x3 ? "IFC2X3" : "IFC4")))
            << check;
        // The five products are site, storey, box, sign and posts; the project is the root but no
        // product. The complex property is part of its set and does not raise the count of sets.
        EXPECT_NE(check.find(" products=5 triangles=38 psets=1 styles=1"), std::string::npos) << check;
        if (version == TIfcVersion_Ifc2x3) {
            // assimp reads IFC2X3 only; it counts the triangles written.
            const std::string info = test::runCommand("assimp info " + test::shellQuote(path) + " 2>&1");
            const size_t faces = info.find("Faces:");
            // Needed before the number is cut out: adding 6 to npos would wrap around to 5 and
            // read some unrelated text.
            ASSERT_NE(faces, std::string::npos) << info;
            // Skips the six characters of "Faces:"; stoi passes over the blanks behind it and
            // stops after the digits.
            EXPECT_EQ(std::stoi(info.substr(faces + 6)), 38) << info;
        }
        // Read back: the same tree, ids, volumes and properties.
        const auto back = importIfc(path);
        ASSERT_NE(back, nullptr);
        std::vector<std::string> tree;
        std::map<std::string, TMeasure> measured;
        std::set<std::string> ids;
        walk(*back->AsType_IfcObject(), [&](const TIfcObject& Aobject, int Adepth) {
            tree.push_back(std::to_string(Adepth) + " " + Aobject.GetObjectType() + " " + Aobject.GetName());
            ids.insert(globalId(Aobject));
            if (Aobject.GetNumRepresentations() == 0)
                return;
            std::unique_ptr<TGeometry3D> geometry;
            ASSERT_TRUE(Aobject.GetRepresentationAt(0)->TryGetGeometry(geometry));
            // Keyed by name, as two of the ids change on writing while the names are unique.
            measured[Aobject.GetName()] = measure(*geometry);
        });
        // A type that is no IFC class, such as "Traffic sign", has to come back as the same text,
        // not as the class it was written under.
        EXPECT_EQ(tree, (std::vector<std::string>{"0 IfcProject VireoModel", "1 IfcSite Site",
                                                  "2 IfcBuildingStorey Level 1", "3 IfcWall Box",
                                                  "3 Traffic sign Sign", "3 IfcBuildingElementProxy Posts"}));
        EXPECT_EQ(ids.size(), tree.size()); // repeated and null ids were renewed
        const auto box = back->AsType_IfcObject()->GetChildAt(0)->GetChildAt(0)->GetChildAt(0);
        EXPECT_EQ(box->GetGuid(), boxId); // the first holder keeps its id
        EXPECT_NEAR(measured["Box"].volume, 6.0, 1e-9);
        EXPECT_NEAR(measured["Sign"].area, 1.0, 1e-9);
        // Two instances of the box of volume 6. A writer that lost one placement, or a reader that
        // merged them, would give 6.
        EXPECT_NEAR(measured["Posts"].volume, 12.0, 1e-9);
        EXPECT_NEAR(measured["Posts"].hi[0], 22.0, 1e-9);
        TMatrix m{};
        std::unique_ptr<TIfcGeometry3D> segment;
        box->GetRepresentationAt(0)->GetSegmentAt(m, segment, 0);
        const auto material = segment->TryGetMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetName(), "Glass 30");
        EXPECT_NEAR(material->GetSolidColor()->GetBlue(), 0.6, 1e-12);
        EXPECT_NEAR(material->GetSolidColor()->GetAlpha(), 0.25, 1e-12);
        const auto set = box->GetPropertySetAt(0);
        EXPECT_EQ(set->GetName(), "Corridor");
        ASSERT_EQ(set->GetNumProperties(), 5);
        EXPECT_EQ(set->GetPropertyAt(0)->GetValueType(), TIfcPropertyType_Bool);
        EXPECT_TRUE(set->GetPropertyAt(0)->GetBool());
        EXPECT_EQ(set->GetPropertyAt(1)->GetInt32(), 4);
        // Compared exactly, so the writer has to put out enough digits for the same double to be
        // read again.
        EXPECT_EQ(set->GetPropertyAt(2)->GetFloat64(), 0.0125);
        EXPECT_EQ(set->GetPropertyAt(3)->GetUString(), "Stra\xC3\x9F"
                                                       "enbau 'A\\B'");
        EXPECT_EQ(set->GetPropertyAt(4)->GetPropertyAt(0)->GetFloat64(), 3.75);
    }
}

// The export is made to run out of room over a file that already exists. It has to report the
// failure, and the old file has to be intact afterwards.
TEST(IfcPort, AFailedWriteLeavesTheTargetAsItWas) {
    test::TTempDir dir;
    const std::string path = dir.write("kept.ifc", "old content");
    TGUID boxId;
    const auto file = buildTree(path, TIfcVersion_Ifc2x3, boxId);
    const TMatrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The limit of 2000 is below what this tree needs, so writing breaks off partway. The outcome
    // is passed out as a text, which is what the helper returns.
    const auto result = test::runWithFileSizeLimit(2000, [&] {
        return TPortIfc::Factory::Get()->TryExport(file->AsType_IfcObject().get(), file->GetLocation().get(),
                                                   identity, TIfcVersion_Ifc2x3)
                   ? std::string("written")
                   : std::string("refused");
    });
    EXPECT_EQ(result.output, "refused");
    // A writer that empties the target before the new content is complete would fail here.
    EXPECT_EQ(test::readFile(path), "old content");
    // The directory holds the old file alone, so no half-written file stays beside it.
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"kept.ifc"});
}

// Moves every point of a job 10 along x.
struct TShiftTen {
    // The coordinates are packed as x, y, z, so steps of three reach the x values only: for two
    // points the indices 0 and 3 of six. With no points the loop does not run.
    void onTransform(int32_t AnumPoints, double* Axyz) {
        for (int32_t i = 0; i < 3 * AnumPoints; i += 3)
            Axyz[i] += 10;
    }
};

// Moving a tree bakes every segment into global coordinates, each keeping its material, and
// leaves no reference behind once the tree is gone.
TEST(IfcObject, TransformMovesSegmentsKeepsMaterialsAndLeavesNoReference) {
    test::TTempDir dir;
    // Taken before anything is created and compared after the inner block. The block is needed
    // because the wrappers inside it have to be destroyed before the second count.
    const int64_t live = mvx_LiveReferences();
    {
        TGUID boxId;
        const auto file = buildTree(dir.file("moved.ifc"), TIfcVersion_Ifc2x3, boxId);
        auto transformer = TEventTransformer::Factory::Get();
        TShiftTen shift;
        // The handler refers to a local object that is destroyed before the transformer, as it was
        // declared after it. It therefore has to be removed while both still exist, at the end of
        // the block.
        transformer->OnTransform_AddHandler(methodOf<&TShiftTen::onTransform>(&shift));
        const auto root = file->AsType_IfcObject();
        root->TransformRecursive(transformer->AsType_Transformer().get(), false);
        const auto box = root->GetChildAt(0)->GetChildAt(0)->GetChildAt(0);
        // The box was built from x = 0, so its lower bound is the shift itself.
        EXPECT_NEAR(box->CreateBBox().min.x, 10, 1e-9);
        TMatrix m{};
        std::unique_ptr<TIfcGeometry3D> segment;
        // Fetched again after the move, as the segment now stands for the moved geometry; the
        // material has to have come along.
        box->GetRepresentationAt(0)->GetSegmentAt(m, segment, 0);
        ASSERT_NE(segment, nullptr);
        const auto material = segment->TryGetMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetName(), "Glass 30");
        transformer->OnTransform_RemHandler(methodOf<&TShiftTen::onTransform>(&shift));
    }
    EXPECT_EQ(mvx_LiveReferences(), live);
}

// Checks the conversion both ways with a random GUID, then against a fixed pair, since a round
// trip alone would also pass with a wrong alphabet used on both sides.
TEST(IfcPort, GlobalIdsRoundTripAndRefuseMalformedTexts) {
    TGUID id;
    ASSERT_TRUE(createGuid(id));
    const std::string text = morvex::guidToGlobalId(id);
    TGUID back;
    ASSERT_TRUE(morvex::globalIdToGuid(text, back));
    EXPECT_EQ(back, id);
    // The text Python gives for the same GUID: its 128-bit number (uuid's int) in 22 digits of
    // the IFC alphabet.
    TGUID known{0x0dd4b4ac, 0x35f8, 0x4be4, {0x8a, 0x73, 0x6e, 0x24, 0x05, 0xba, 0x22, 0x84}};
    EXPECT_EQ(morvex::guidToGlobalId(known), "0DrBIiDVXBv8fpRYG5kYA4");
    // An empty text, one of 21 characters, one too large and one with a character outside the
    // alphabet. Twenty-two digits of 6 bits make 132, four more than a GUID has, so the first
    // digit can be 3 at most and a leading 4 overflows.
    for (const char* bad : {"", "0DrBIiDVXBvAfpRYG5kY8", "4DrBIiDVXBvAfpRYG5kY84", "0DrBIiDVXBvAfpRYG5kY8!"})
        EXPECT_FALSE(morvex::globalIdToGuid(bad, back)) << bad;
}
} // namespace
} // namespace vx
