/*
 * Checks how the export structure builds, names, rearranges and marks its contents before an
 * exporter reads them. The fixture keeps the scene objects alive while each test fills a local
 * structure with records that merely refer to them. Most edge cases sit in one table, where a
 * lambda builds its own small structure, runs a preparation step and renders the outcome as text
 * to compare. Separate tests cover parameter ownership, path names, alternative colours, material
 * lists, the object map and the order of prototype ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneTestKinds.h"
#include "SceneTestObjects.h"
#include "core/UStrUtils.h"
#include "geometry/UDBParameters.h"
#include "geometry/UDBShapeSource.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {
namespace {

// Distinct fixed ids, so that a check can tell an id that was kept from one that was swapped,
// cleared or newly made.
const TGUID IFC_A = strToGuid("{0A000000-0000-4000-8000-00000000000A}");
const TGUID IFC_B = strToGuid("{0B000000-0000-4000-8000-00000000000B}");
const TGUID BIM_A = strToGuid("{BA000000-0000-4000-8000-0000000000BA}");
const TGUID BIM_B = strToGuid("{BB000000-0000-4000-8000-0000000000BB}");

// Places something Ax further along x; the merge case below reads the shift back from element 12
// of the matrix.
TMatrix shifted(float Ax) {
    TMatrix matrix;
    TMatrixHelper::translate(Ax, 0, 0, matrix);
    return matrix;
}

bool isIdentity(const TMatrix& Amatrix) {
    TMatrix identity;
    TMatrixHelper::ident(identity);
    // An exact comparison without tolerance, which suits matrices that were reset rather than
    // computed.
    return Amatrix == identity;
}

std::string yesNo(bool Avalue) {
    return Avalue ? "1" : "0";
}

// Owns the objects the tests put into structures. Records are added with Aownobj false, so an
// object must outlive the structures that name it, which holds because those are locals of the
// test body and the objects go in TearDown.
class oglExportStructure : public test::SceneKindsTest {
protected:
    void TearDown() override {
        // Objects hold material uses and shape sources: they go before the registries do.
        m_objects.clear();
        test::SceneKindsTest::TearDown();
    }

    // A unit cube at x = Ax, kept until the test ends (the structure never owns it).
    ToglObject* cube(float Ax = 0) { return keep(test::makeCube(Ax)); }
    // The returned pointer stays valid while the vector grows, since only the unique_ptr moves and
    // not the object.
    ToglObject* keep(std::unique_ptr<ToglObject> Aobject) {
        m_objects.push_back(std::move(Aobject));
        return m_objects.back().get();
    }
    // An object structure named Aname below Aparent holding Aobject once.
    static int64_t objectStructure(ToglExportStructure& Astructure, const char* Aname, int64_t Aparent,
                                   ToglObject* Aobject) {
        const int64_t id =
            Astructure.beginStructure(Aname, GUID_NULL, GUID_NULL, Aparent, true, nullptr, nullptr);
        // Not owned by the record, as the fixture frees it. The null IFC id is replaced by a new
        // one in the record, while the null BIM id leaves it without one.
        Astructure.getContent(id)->add(Aobject, GUID_NULL, GUID_NULL, false);
        return id;
    }
    // Nothing but a structure without contents; it stops being a folder as soon as a record is
    // added to it.
    static int64_t folder(ToglExportStructure& Astructure, const char* Aname, int64_t Aparent) {
        return Astructure.beginStructure(Aname, GUID_NULL, GUID_NULL, Aparent, true, nullptr, nullptr);
    }
    // "name<parent" per structure in table order, parents by name ("-" for top level).
    static std::string tree(const ToglExportStructure& Astructure) {
        // A trailing slash marks a folder on either side of the arrow, so "p<root/" is an object
        // in a folder and "p/<root/" the folder of the same name. A parent id of 0 finds no
        // structure and prints as a dash.
        std::string text;
        for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
            const ToglExportStructureData& item = *Astructure.getItemData(i);
            const ToglExportStructureData* parent = Astructure.getStructure(item.m_parent);
            text += std::string(i > 1 ? " " : "") + item.m_name + (item.isFolder() ? "/" : "") + "<" +
                    (parent ? std::string(parent->m_name) + (parent->isFolder() ? "/" : "") : "-");
        }
        return text;
    }

    std::vector<std::unique_ptr<ToglObject>> m_objects;
};

TEST_F(oglExportStructure, EdgeCasesOfStructuresRecordsAndPreparationSteps) {
    // One row of the table: run returns the observed state as text, so a single string comparison
    // covers several properties and a failure shows them together.
    struct TCase {
        const char* name;
        std::function<std::string()> run;
        const char* expected;
    };
    const TCase cases[] = {
        {"folder and simple flag by content count",
         [&] {
             ToglExportStructure s;
             // The simple flag is set from the start, yet getSimple also wants exactly one
             // content, so it answers 0 for none, 1 for one and 0 for two.
             const int64_t id = folder(s, "n", 0);
             std::string text = "folder=" + yesNo(s.getStructure(id)->isFolder()) +
                                " simple=" + yesNo(s.getStructure(id)->getSimple());
             s.getContent(id)->add(cube(), GUID_NULL, GUID_NULL, false);
             text += " one=" + yesNo(s.getStructure(id)->getSimple());
             s.getContent(id)->add(cube(), GUID_NULL, GUID_NULL, false);
             text += " two=" + yesNo(s.getStructure(id)->getSimple());
             // The flag is cleared and the list brought back to one record: the count alone would
             // now allow simple, so the final 0 comes from the flag.
             s.getStructure(id)->setSimple(false);
             s.getContent(id)->deleteItem(2);
             return text + " cleared=" + yesNo(s.getStructure(id)->getSimple());
         },
         "folder=1 simple=0 one=1 two=0 cleared=0"},
        {"combine of an empty list",
         [&] {
             // With nothing to fuse, no record is made up: the list stays empty.
             ToglExportStructureContent content;
             content.combine();
             return std::to_string(content.maxind());
         },
         "0"},
        {"combine of one record keeps its ids",
         [&] {
             ToglExportStructureContent content;
             // The shift goes into the vertices: the cube starts at x = 0 with a matrix of 5, and
             // ends with its box at 5 and an identity matrix. With a single source record there is
             // no doubt whose ids apply, so both survive.
             content.add(cube(), IFC_A, BIM_A, shifted(5), false);
             content.combine();
             const ToglExportStructureContentData& r = *content.getItemData(1);
             return std::to_string(content.maxind()) + " ifc=" + yesNo(r.m_ifcId == IFC_A) +
                    " bim=" + yesNo(r.m_bimId == BIM_A) + " own=" + yesNo(r.m_ownObj) +
                    " combined=" + yesNo(r.m_combined) + " ident=" + yesNo(isIdentity(r.m_matrix)) +
                    " x=" + std::to_string(static_cast<int>(r.m_refobj->getBoundBox().min.x));
         },
         "1 ifc=1 bim=1 own=1 combined=1 ident=1 x=5"},
        {"combine of several records: new IFC id, no BIM id, instances placed",
         [&] {
             ToglExportStructureContent content;
             // Gives one cube at the origin and, from the second record, one at 10 and one at 20.
             // Three cubes of 8 vertices make 24, and the farthest one ends at 20 + 1 = 21.
             content.add(cube(), IFC_A, BIM_A, false);
             const int32_t multi = content.add(cube(), IFC_B, BIM_B, false);
             content.getItemData(multi)->addInstance(shifted(10));
             content.getItemData(multi)->addInstance(shifted(20));
             content.combine();
             const ToglExportStructureContentData& r = *content.getItemData(1);
             // Fused from two sources, the record can stand for neither, so its IFC id must differ
             // from both and from null, and it has no BIM id.
             return std::to_string(content.maxind()) + " freshIfc=" +
                    yesNo(!(r.m_ifcId == IFC_A) && !(r.m_ifcId == IFC_B) && !(r.m_ifcId == GUID_NULL)) +
                    " bim=" + yesNo(r.hasBIMId()) + " own=" + yesNo(r.m_ownObj) +
                    " combined=" + yesNo(r.m_combined) +
                    " vertices=" + std::to_string(r.m_refobj->vertices().maxind()) +
                    " maxx=" + std::to_string(static_cast<int>(r.m_refobj->getBoundBox().max.x));
         },
         "1 freshIfc=1 bim=0 own=1 combined=1 vertices=24 maxx=21"},
        {"merging a record without instances changes nothing",
         [&] {
             ToglExportStructureContent content;
             ToglObject* object = cube();
             content.add(object, IFC_A, BIM_A, shifted(3), false);
             // Goes through the whole list; a record without instances keeps its object, its
             // ownership flag and its matrix.
             content.mergeInstances();
             const ToglExportStructureContentData& r = *content.getItemData(1);
             return "same=" + yesNo(r.m_refobj == object) + " own=" + yesNo(r.m_ownObj) +
                    " x=" + std::to_string(static_cast<int>(r.m_matrix[12]));
         },
         "same=1 own=0 x=3"},
        {"merging instances bakes them into one owned object",
         [&] {
             ToglExportStructureContent content;
             ToglObject* object = cube();
             // The shift of 3 must not show in the result, because instances stand in for the
             // matrix. Placements at -4 and 7 give a box from -4 to 7 + 1 = 8; adding the 3 would
             // have given -1 to 11.
             content.add(object, IFC_A, BIM_A, shifted(3), false);
             content.getItemData(1)->addInstance(shifted(-4));
             content.getItemData(1)->addInstance(shifted(7));
             content.getItemData(1)->tryMergeInstances();
             const ToglExportStructureContentData& r = *content.getItemData(1);
             const TBBox3d& box = r.m_refobj->getBoundBox();
             // The source object is left alone: the record now owns a new object holding both
             // copies, 2 times 8 vertices, and places it by the identity.
             return "instances=" + yesNo(r.m_instances != nullptr) +
                    " ident=" + yesNo(isIdentity(r.m_matrix)) + " own=" + yesNo(r.m_ownObj) +
                    " new=" + yesNo(r.m_refobj != object) +
                    " vertices=" + std::to_string(r.m_refobj->vertices().maxind()) +
                    " x=" + std::to_string(static_cast<int>(box.min.x)) + ".." +
                    std::to_string(static_cast<int>(box.max.x));
         },
         "instances=0 ident=1 own=1 new=1 vertices=16 x=-4..8"},
        {"prototypes: once stays plain, twice in one or two structures shares one id",
         [&] {
             ToglExportStructure s;
             ToglObject* once = cube();
             ToglObject* twice = cube();
             ToglObject* across = cube();
             // The two structures take ids 1 and 2 from the shared counter, so the prototypes that
             // follow get 3 and 4.
             const int64_t a = s.beginStructure("a", IFC_A, BIM_A, 0, true, nullptr, nullptr);
             const int64_t b = s.beginStructure("b", IFC_B, BIM_B, 0, true, nullptr, nullptr);
             s.getContent(a)->add(once, GUID_NULL, BIM_A, false);
             s.getContent(a)->add(twice, GUID_NULL, BIM_A, false);
             // Both uses lie in one structure, whereas the next object is used once in each
             // structure; uses are counted over the whole table, so both objects reach the minimum
             // of 2.
             s.getContent(a)->add(twice, GUID_NULL, BIM_B, false);
             s.getContent(a)->add(across, GUID_NULL, BIM_A, false);
             s.getContent(b)->add(across, GUID_NULL, BIM_B, false);
             std::unique_ptr<TDBSortObjectInt64Map> map = s.makePrototypes(2);
             std::string text = "entries=" + std::to_string(map->maxind());
             // Pairs of structure id and record index, which starts at 1. The text shows the
             // prototype id, then B when the record still has its BIM id; the object used once
             // prints "0B", a shared one "3-" or "4-".
             for (const auto& [id, ind] :
                  std::vector<std::pair<int64_t, int32_t>>{{a, 1}, {a, 2}, {a, 3}, {a, 4}, {b, 1}}) {
                 const ToglExportStructureContentData& r = *s.getContent(id)->getItemData(ind);
                 text += " " + std::to_string(r.m_prototypeId) + (r.hasBIMId() ? "B" : "-");
             }
             // Marking takes the BIM id from the records but leaves that of the structure.
             return text + " structureBim=" + yesNo(s.getStructure(a)->hasBimId());
         },
         "entries=2 0B 3- 3- 4- 4- structureBim=1"},
        {"empty folders go, folder chains above an object stay",
         [&] {
             ToglExportStructure s;
             const int64_t top = folder(s, "top", 0);
             const int64_t mid = folder(s, "mid", top);
             objectStructure(s, "obj", mid, cube());
             const int64_t dead = folder(s, "dead", 0);
             // A folder holding just an empty folder counts as empty too, so both go. The next one
             // is empty as well, but its parent stays because an object lies deeper down in it.
             folder(s, "deadchild", dead);
             folder(s, "leaf", top);
             s.deleteEmptyFolders();
             return tree(s);
         },
         "top/<- mid/<top/ obj<mid/"},
        {"objects below an object move into a sibling folder of the object's name",
         [&] {
             ToglExportStructure s;
             const int64_t root = folder(s, "root", 0);
             // An object with children, which the step must resolve: the object keeps its place, a
             // folder of its name is created beside it, and the children move there. The new
             // folder has the highest id and is therefore listed last.
             const int64_t p = objectStructure(s, "p", root, cube());
             objectStructure(s, "c1", p, cube());
             objectStructure(s, "c2", p, cube());
             s.makeFoldersParents();
             return tree(s);
         },
         "root/<- p<root/ c1<p/ c2<p/ p/<root/"},
        {"a chain of single objects gets a chain of folders",
         [&] {
             ToglExportStructure s;
             const int64_t root = folder(s, "root", 0);
             const int64_t p = objectStructure(s, "p", root, cube());
             const int64_t q = objectStructure(s, "q", p, cube());
             objectStructure(s, "r", q, cube());
             s.makeFoldersParents();
             // The printed tree shows parents by name alone, so the two new folders are looked up
             // and their link is checked by id.
             const int64_t folderP = s.searchFolderParent("p");
             const int64_t folderQ = s.searchFolderParent("q");
             // Item 4 is the innermost object, since the new folders sort behind the four
             // structures built here. Its path name reads the same as if it still hung below the
             // objects, because the folders carry their names.
             return tree(s) + " " + yesNo(s.getStructure(folderQ)->m_parent == folderP) + " " +
                    s.getPathName(s.getItemData(4)->m_id);
         },
         "root/<- p<root/ q<p/ r<q/ p/<root/ q/<p/ 1 \"root\" \"p\" \"q\" \"r\""},
        {"top-level objects of one name share one new folder",
         [&] {
             ToglExportStructure s;
             // Two objects of equal name at top level: the second must reuse the folder made for
             // the first, so three objects yield two folders.
             objectStructure(s, "x", 0, cube());
             objectStructure(s, "x", 0, cube());
             objectStructure(s, "y", 0, cube());
             s.inhibitRootObjects();
             return tree(s);
         },
         "x<x/ x<x/ y<y/ x/<- y/<-"},
        {"IFC names lose enclosing quotes",
         [&] {
             // Pairs are removed until none is left, and the limiter then adds exactly one. A lone
             // quote leaves an empty name, which becomes a bare pair with the limiter; a quote
             // inside the name is kept.
             return ToglExportStructure::makeNameIFC("\"\"wall\"\"", false) + "|" +
                    ToglExportStructure::makeNameIFC("\"\"wall\"\"", true) + "|" +
                    ToglExportStructure::makeNameIFC("\"", false) + "|" +
                    ToglExportStructure::makeNameIFC("\"", true) + "|" +
                    ToglExportStructure::makeNameIFC("a\"b", true);
         },
         "wall|\"wall\"||\"\"|\"a\"b\""},
        {"paths join with one blank and never lead with one",
         [&] {
             // An empty path adds no separator, which matters for structures at top level, whose
             // path is empty.
             return ToglExportStructure::makePath("", "x") + "|" +
                    ToglExportStructure::makePath("\"a\"", "\"b\"");
         },
         "x|\"a\" \"b\""},
        {"a null IFC id keeps the plain trimmed external name; records get fresh ids",
         [&] {
             // Built to combine names with ids, which affects just the external name, and that
             // only if an IFC id is given.
             ToglExportStructure s(true);
             const int64_t plain =
                 s.beginStructure("  wall ", GUID_NULL, GUID_NULL, 0, true, nullptr, nullptr);
             // The leading blank shows the difference between the two names: the plain one is
             // trimmed to "roof", while the combined external one keeps the blank in front of the
             // name and its id.
             const int64_t named = s.beginStructure(" roof", IFC_A, GUID_NULL, 0, true, nullptr, nullptr);
             ToglExportStructureContent& content = *s.getContent(plain);
             content.add(cube(), GUID_NULL, GUID_NULL, false);
             content.add(cube(), GUID_NULL, GUID_NULL, false);
             const TGUID first = content.getItemData(1)->m_ifcId;
             const TGUID second = content.getItemData(2)->m_ifcId;
             return s.getExternalName(plain) + "|" + s.getName_(named) + "|" + s.getExternalName(named) +
                    "|" + yesNo(!(first == GUID_NULL) && !(second == GUID_NULL) && !(first == second));
         },
         "\"wall\"|\"roof\"|\" roof#{0A000000-0000-4000-8000-00000000000A}\"|1"},
        {"cut permission falls back to the default for an unknown id",
         [&] {
             ToglExportStructure s;
             const int64_t id = s.beginStructure("n", GUID_NULL, GUID_NULL, 0, false, nullptr, nullptr);
             // The stored false beats the default of true; an unknown id and the id 0 return
             // whatever default was passed, here true and then false.
             return yesNo(s.getAllowCut(id, true)) + yesNo(s.getAllowCut(id + 7, true)) +
                    yesNo(s.getAllowCut(0, false)) + (s.getStructure(id + 7) ? "found" : "none");
         },
         "010none"},
        {"folders are found by exact name only",
         [&] {
             ToglExportStructure s;
             // Added first and with the same name, so a search that ignored the difference between
             // objects and folders would return this one.
             objectStructure(s, "Road", 0, cube());
             const int64_t road = folder(s, "Road", 0);
             // The other two searches differ in case and in length, and each must give 0.
             return std::to_string(s.searchFolderParent("Road") == road) +
                    std::to_string(s.searchFolderParent("road")) +
                    std::to_string(s.searchFolderParent("Roa"));
         },
         "100"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST_F(oglExportStructure, StructuresOwnTheirParametersAndFolderIdsComeFromTheOneCounter) {
    ToglExportStructure s;
    auto parameters = std::make_unique<TDBParameters>();
    // One parameter, so the count checked at the end shows that the structure still holds it after
    // the folder was made.
    parameters->addParameter("height", 0, true, true, 0);
    const int64_t wall = s.beginStructure("wall", IFC_A, BIM_A, 0, false, std::move(parameters), nullptr);
    s.getContent(wall)->add(cube(), GUID_NULL, GUID_NULL, false);
    // The source is a record of the same table that the new folder is added to.
    const int64_t made = s.createFolder(s.getStructure(wall));
    // The wall took the previous id, so the next one must be the folder's; the test stops here if
    // not, as the lines below look the folder up by it.
    ASSERT_EQ(made, wall + 1);
    const ToglExportStructureData& f = *s.getStructure(made);
    EXPECT_TRUE(f.isFolder());
    EXPECT_EQ(std::string(f.m_name), "wall");
    // Name and cut permission are copied from the wall, but not what identifies it: the folder has
    // no BIM id, a new IFC id and no parameters.
    EXPECT_FALSE(f.m_allowCut);
    EXPECT_FALSE(f.hasBimId());
    EXPECT_FALSE(f.m_ifcid == IFC_A);
    EXPECT_FALSE(f.m_ifcid == GUID_NULL);
    EXPECT_EQ(f.m_parameters, nullptr);
    ASSERT_NE(s.getStructure(wall)->m_parameters, nullptr);
    EXPECT_EQ(s.getStructure(wall)->m_parameters->maxind(), 1);
    EXPECT_EQ(s.lastId(), made);
}

TEST_F(oglExportStructure, PathNameListsTheQuotedAncestorsOutermostFirst) {
    // Run with and without ids in the names, as this may change the last part of a path name but
    // not its ancestors.
    for (const bool combine : {false, true}) {
        ToglExportStructure s(combine);
        const int64_t a = s.beginStructure("A", IFC_A, GUID_NULL, 0, true, nullptr, nullptr);
        const int64_t b = s.beginStructure(" B ", IFC_B, GUID_NULL, a, true, nullptr, nullptr);
        const int64_t c = s.beginStructure("C", GUID_NULL, GUID_NULL, b, true, nullptr, nullptr);
        // A top-level structure has no ancestors, hence an empty path.
        EXPECT_EQ(s.getPath(a), "");
        EXPECT_EQ(s.getPath(c), "\"A\" \"B\"");
        // Ancestors go by their own names; only the structure itself shows its external name.
        EXPECT_EQ(s.getPathName(c), "\"A\" \"B\" \"C\"");
        EXPECT_EQ(s.getPathName(b),
                  combine ? "\"A\" \" B #{0B000000-0000-4000-8000-00000000000B}\"" : "\"A\" \"B\"");
        // The chain now runs from C over B and A back to C. What the walk returns is left open
        // except that it ends and gives some text.
        s.setParent(a, c); // a loop: the walk still ends
        EXPECT_FALSE(s.getPathName(c).empty());
    }
}

TEST_F(oglExportStructure, AlternativeColourComesFromTheFirstShapeStyleUnlessSet) {
    auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    TDBShapeSource& source = shapes->source();
    // border style/colour, fill style/colour, line style/colour (the rest zero)
    const auto style = [&](int32_t Aborder, int32_t Afill, int32_t Aline) {
        return source.properties().getPropertyId(Aborder ? 1 : 0, 0x0000FF, 0, 1, 0, Afill ? 1 : 0, 0x00FF00,
                                                 0, 0, 0, Aline ? 1 : 0, 0x123456, 0, 1, 0);
    };
    // The four styles drop one part after another, so the cases show the order of choice: fill,
    // then border, then line, then white.
    const int32_t fillAll = style(1, 1, 1);
    const int32_t border = style(1, 0, 1);
    const int32_t line = style(0, 0, 1);
    const int32_t none = style(0, 0, 0);
    int32_t shapeId = 0;
    const auto shapeObject = [&](int32_t Aproperty) {
        // A new id for each object, so that no two share a shape entry and its style.
        ++shapeId;
        source.map().add(shapeId, Aproperty, 0, GUID_NULL, shapeId);
        ToglObject* object = cube();
        object->setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", shapeId, shapes));
        return object;
    };
    // Rounded back to bytes, so that expected colours can be written as whole numbers; the last
    // one is alpha, which is 0 throughout these cases.
    const auto rgba = [](const ToglColor& Acolor) {
        return std::to_string(std::lround(Acolor.r * 255)) + "," +
               std::to_string(std::lround(Acolor.g * 255)) + "," +
               std::to_string(std::lround(Acolor.b * 255)) + "," +
               std::to_string(std::lround(Acolor.a * 255));
    };
    struct TCase {
        const char* name;
        std::vector<ToglObject*> objects;
        int32_t setColor; // -1: none
        const char* expected;
    };
    ToglObject* unknownShape = cube();
    // Shape metadata whose id has no entry in the source: the object must be passed over like one
    // without a shape, not end the search.
    unknownShape->setMetadata(std::make_unique<ToglMetadataImportShape>(1, "SHP", 999, shapes));
    ToglObject* generated = cube();
    generated->setMetadata(std::make_unique<ToglMetadataGenerate>("gen"));
    // In the mixed list the line style wins although a border style follows, because the first
    // object with a known shape decides and not the best style among them all.
    const TCase cases[] = {
        {"fill wins", {shapeObject(fillAll)}, -1, "0,255,0,0"},
        {"border without fill", {shapeObject(border)}, -1, "255,0,0,0"},
        {"line alone", {shapeObject(line)}, -1, "86,52,18,0"},
        {"no style is white", {shapeObject(none)}, -1, "255,255,255,0"},
        {"objects without shape metadata are passed over",
         {cube(), generated, unknownShape, shapeObject(line), shapeObject(border)},
         -1,
         "86,52,18,0"},
        {"set colour wins over the shape", {shapeObject(fillAll)}, 0x332211, "17,34,51,0"},
        {"empty list", {}, -1, "255,255,255,0"},
        {"no shape at all", {cube()}, -1, "255,255,255,0"},
    };
    for (const TCase& c : cases) {
        ToglExportStructure s;
        const int64_t id = s.beginStructure("n", GUID_NULL, GUID_NULL, 0, true, nullptr, nullptr);
        for (ToglObject* object : c.objects)
            s.getContent(id)->add(object, GUID_NULL, GUID_NULL, false);
        // A value of -1 leaves the colour unset, so the objects decide.
        if (c.setColor >= 0)
            s.setColor(id, c.setColor);
        EXPECT_EQ(rgba(s.getContent(id)->alternativeColor()), c.expected) << c.name;
    }
}

TEST_F(oglExportStructure, MaterialsAreDistinctInAscendingIdAndNotOwned) {
    ToglExportStructure s;
    const int64_t id = folder(s, "n", 0);
    ToglObject* blue = cube();
    ToglObject* red = keep(std::make_unique<ToglObject>(8));
    ToglColor color;
    color.initi(0xFF0000, 1.0f, false);
    ToglMaterial* redMaterial = oglMaterials->addC(color, 0, 0, 1);
    red->addTypedAndUse(OGL_FACE_TRIANGLES, redMaterial);
    // Red goes in ahead of blue, and blue goes in twice: the result must follow material ids
    // rather than record order, and list the shared material once.
    s.getContent(id)->add(red, GUID_NULL, GUID_NULL, false);
    s.getContent(id)->add(blue, GUID_NULL, GUID_NULL, false);
    s.getContent(id)->add(blue, GUID_NULL, GUID_NULL, false);
    std::unique_ptr<TDBObject> materials = s.getStructure(id)->getMaterials();
    ASSERT_EQ(materials->maxind(), 2);
    // The list must not free its entries, which the objects still use after it is gone.
    EXPECT_FALSE(materials->freeobject());
    const auto* first = static_cast<ToglMaterial*>(materials->getObject(1));
    const auto* second = static_cast<ToglMaterial*>(materials->getObject(2));
    EXPECT_LT(first->mid(), second->mid());
    EXPECT_EQ(first, blue->getItemData(1)->material);
    EXPECT_EQ(second, redMaterial);
}

TEST_F(oglExportStructure, ObjectIntMapKeepsKeyOrderAndAnswersAbsentKeys) {
    std::vector<std::unique_ptr<TObject>> keys;
    for (int i = 0; i < 5; ++i)
        keys.push_back(std::make_unique<TObject>());
    TDBSortObjectIntMap map(1024);
    // Added out of order and with key 2 left out, to check both the sorting on insertion and the
    // answer for a key that is absent.
    for (int i : {3, 0, 4, 1})
        map.add(keys[i].get(), 10 * i);
    EXPECT_TRUE(map.isSorted());
    int32_t value = -1;
    EXPECT_TRUE(map.get(keys[4].get(), value));
    EXPECT_EQ(value, 40);
    EXPECT_FALSE(map.get(keys[2].get(), value));
    EXPECT_EQ(map.get(keys[1].get()), 10);
    // The order is that of the addresses taken as signed integers, and strictly rising, so no key
    // appears twice.
    for (int32_t i = 2; i <= map.maxind(); ++i)
        EXPECT_LT(reinterpret_cast<intptr_t>(map.getItemData(i - 1)->id),
                  reinterpret_cast<intptr_t>(map.getItemData(i)->id));
}

// The same scene built twice, with its objects lying in memory in opposite orders: the
// exported prototype ids must not change.
TEST_F(oglExportStructure, PrototypeIdsFollowFirstAppearanceNotAddresses) {
    constexpr int OBJECTS = 6;
    // Uses per structure, by logical object number; objects 0 and 5 are used once.
    const std::vector<std::vector<int>> uses = {{3, 1, 0}, {1, 4, 2}, {3, 5, 2, 4}};
    std::vector<ToglObject*> pool;
    for (int i = 0; i < OBJECTS; ++i)
        pool.push_back(cube(static_cast<float>(i)));
    std::vector<std::vector<int64_t>> runs;
    // A new structure for each run starts the id counter again, so the two lists of ids can be
    // compared directly at the end.
    for (const bool reversed : {false, true}) {
        ToglExportStructure s;
        // Reversed, logical object 0 is the last of the pool and 5 the first. The uses stay the
        // same while the objects behind them swap places.
        const auto object = [&](int Alogical) { return pool[reversed ? OBJECTS - 1 - Alogical : Alogical]; };
        std::vector<int64_t> ids;
        for (const auto& structure : uses) {
            const int64_t id = folder(s, "n", 0);
            for (int logical : structure)
                s.getContent(id)->add(object(logical), GUID_NULL, BIM_A, false);
        }
        // Taken before prototypes are made, as these continue the same counter: with 3 structures
        // the prototype ids are 4 to 7.
        const int64_t lastStructure = s.lastId();
        std::unique_ptr<TDBSortObjectInt64Map> map = s.makePrototypes(2);
        // Objects 1, 2, 3 and 4 are each used twice; those used once get no entry in the map.
        EXPECT_EQ(map->maxind(), 4);
        EXPECT_TRUE(map->isSorted());
        std::vector<int64_t> got;
        for (int32_t i = 1; i <= s.maxind(); ++i)
            for (int32_t j = 1; j <= s.getItemData(i)->m_content->maxind(); ++j)
                got.push_back(s.getItemData(i)->m_content->getItemData(j)->m_prototypeId);
        // First appearances: 3, then 1, then 4, then 2 (0 and 5 stay plain).
        const int64_t p = lastStructure;
        // One entry per record, structure after structure: the first three belong to uses 3, 1, 0,
        // so object 3 gets p + 1, object 1 gets p + 2 and object 0 gets none.
        const std::vector<int64_t> expected = {p + 1, p + 2, 0, p + 2, p + 3, p + 4, p + 1, 0, p + 4, p + 3};
        EXPECT_EQ(got, expected) << (reversed ? "reversed" : "ascending");
        // Four prototypes took four ids; objects used once must not use any up.
        EXPECT_EQ(s.lastId(), p + 4);
        // The returned map marks other lists the same way.
        ToglExportStructureContent other;
        for (int logical : uses[2])
            other.add(object(logical), GUID_NULL, BIM_A, false);
        other.setPrototype(*map);
        for (int32_t j = 1; j <= other.maxind(); ++j) {
            // The third structure starts at index 6 of the flat list, after two structures of
            // three records, so record j, counted from 1, lies at 5 + j.
            EXPECT_EQ(other.getItemData(j)->m_prototypeId, got[static_cast<size_t>(5 + j)]);
            // A record keeps its BIM id exactly when its object is no prototype, as with object 5,
            // which the map does not contain.
            EXPECT_EQ(other.getItemData(j)->hasBIMId(), got[static_cast<size_t>(5 + j)] == 0);
        }
        runs.push_back(got);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
} // namespace vx
