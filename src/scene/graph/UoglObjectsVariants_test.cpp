/*
 * Checks how a registry derives coloured and see-through variants of its objects, and how it gets
 * back from them to the base. The fixture supplies one object of each origin: loaded from a
 * resource, cut from a shape set, generated, or without metadata. Tests derive variants from these
 * and compare identity, record class and the colour of the first item, where an untouched cube
 * reads 204/102/51/1. Later tests reach the same registry through contents and scene nodes, which
 * hold uses on their objects. Those uses must be gone before deleteUnusedObjects can empty the
 * registry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SceneTestKinds.h"
#include "SceneTestObjects.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBShapeFields.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {
namespace {

// The integer holds red, green and blue from the high byte down, so 0xFF0000 reads back through
// paint as 255/0/0. Alpha is passed separately and is 0 unless given, which is why many expected
// strings end in /0.
ToglColor colorOf(int32_t Argb, float Aalpha = 0) {
    ToglColor color;
    color.initi(Argb, Aalpha, false);
    return color;
}

// The colour of an object's first item, as "r/g/b/alpha".
std::string paint(const ToglObject* Aobject) {
    // Item indexes start at 1. A null object, an object without items and an item without material
    // all give the same word, so a failed expectation prints text instead of crashing.
    if (!Aobject || Aobject->maxind() == 0 || !Aobject->getItemData(1)->material)
        return "none";
    const ToglColor& color = Aobject->getItemData(1)->material->color();
    return color.getRGB('/') + "/" + floatToStr(color.a, 2);
}

// Shares one registry and one shape set among the helpers below. Each helper returns a raw pointer
// to an object the registry holds, so the pointer is valid only until that object is deleted.
class oglObjectVariants : public test::SceneKindsTest {
protected:
    // The base set-up runs first because the resources and the held shape set are added on top of
    // it. Both must exist before imported() or shape() is called.
    void SetUp() override {
        test::SceneKindsTest::SetUp();
        addCubeResources({"OBJ_TREE", "OBJ_FIELD"});
        shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    }

    // Repeated calls give the same object, since the resource's record is found again in the
    // registry.
    ToglObject* imported() { return objects.loadItemFromResource("OBJ_TREE"); }
    ToglObject* shape() {
        // Every call builds a new but equal record, so a second call finds the first object. The
        // record has to be a named variable of the interface type because loadItemFromMetadata
        // takes it by reference and may empty it.
        std::unique_ptr<ToglMetadataInterface> metadata =
            std::make_unique<ToglMetadataImportShape>(1, "OBJ_FIELD", 3, shapes);
        return objects.loadItemFromMetadata(metadata, nullptr);
    }
    // Unlike the two imports above, each call registers another object even for an equal source,
    // because add does not search. The record is set before add so that the index sees it.
    ToglObject* generated(const char* Asource = "gen") {
        std::unique_ptr<ToglObject> object = test::makeCube();
        object->setMetadata(std::make_unique<ToglMetadataGenerate>(Asource));
        return objects.add(std::move(object));
    }
    // Without metadata the object has an id but no entry in the hash index, so it cannot be found
    // by record.
    ToglObject* plain() { return objects.add(test::makeCube()); }

    // Not owned here: hold has taken the set over. Shape records made by the tests refer to it.
    ToglMetadataSourceShapes* shapes = nullptr;
};

// Runs each origin through the same steps: recolour twice with one colour, compare the results,
// then try a nearly equal colour. Copies of copies and the final clean-up follow after the loop.
TEST_F(oglObjectVariants, RecolouringSharesVariantsOfLoadableObjectsAndCopiesTheRest) {
    const ToglColor red = colorOf(0xFF0000);
    ToglColor almostRed = red;
    // Green becomes 0.0000001 instead of 0, which prints the same but has to count as another
    // colour when records are compared.
    almostRed.g = 1e-7f; // a different bit pattern, within the tolerance
    struct TCase {
        const char* name;
        ToglObject* object;
        const char* variantClass;
        bool managed;
        bool shared; // a second recolouring with the same colour gives the same object
    };
    ToglObject* tree = imported();
    ToglObject* field = shape();
    ToglObject* gen = generated();
    ToglObject* bare = plain();
    ToglObject* result = nullptr;
    {
        // A task result is neither an import nor a generated record, so it stands for the kinds
        // that recolouring leaves alone.
        auto metadata = std::make_unique<ToglMetadataTaskResult>(
            strToGuid("{11111111-2222-4333-8444-555555555555}"), nullptr);
        auto object = test::makeCube();
        object->setMetadata(std::move(metadata));
        result = objects.add(std::move(object));
    }
    // Sharing goes together with managed: objects found by record are already registered, while
    // copies of generated or bare objects are new each time and still belong to the caller.
    const TCase cases[] = {
        {"import", tree, "ToglMetadataImportColor", true, true},
        {"shape import", field, "ToglMetadataImportShapeColor", true, true},
        {"generated", gen, "ToglMetadataGenerateColor", false, false},
        {"no metadata", bare, "ToglMetadataGenerateColor", false, false},
        {"task result", result, "ToglMetadataTaskResult", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken inside the loop, as earlier cases have already added variants to the registry.
        const int32_t count = objects.maxind();
        // Starts as the opposite of the expected value, so the check below fails if the call
        // leaves the flag untouched.
        bool managed = !c.managed;
        ToglObject* first = objects.getObjectRecolored(c.object, red, false, managed);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(managed, c.managed);
        // An unmanaged copy belongs to the test until it is added; without this it would leak and
        // the final count would not cover it.
        if (!managed)
            objects.add(first);
        EXPECT_STREQ(first->metadata()->className(), c.variantClass);
        // This overload registers the copy itself. For a generated object the result is a second
        // copy, hence different from the first.
        ToglObject* second = objects.getObjectRecolored(c.object, red, false);
        EXPECT_EQ(second == first, c.shared);
        if (std::string(c.variantClass) != "ToglMetadataTaskResult") {
            EXPECT_NE(first, c.object);
            EXPECT_EQ(paint(first), "255/0/0/0");
            EXPECT_EQ(paint(c.object), "204/102/51/1"); // the base keeps its colour
            // A colour that differs in any bit is another variant.
            EXPECT_NE(objects.getObjectRecolored(c.object, almostRed, false), first);
        } else {
            // Getting the object itself back means that neither call added anything, so the count
            // is still the one taken at the start of the case.
            EXPECT_EQ(first, c.object);
            EXPECT_EQ(objects.maxind(), count);
        }
        // Copies made of non-loadable objects keep their base alive.
        if (const auto* derived = dynamic_cast<const ToglMetadataGenerateOriginal*>(first->metadata())) {
            EXPECT_EQ(derived->original(), c.object);
        }
    }
    // A recoloured copy of a recoloured generated object keeps the first base.
    ToglObject* once = objects.getObjectRecolored(gen, red, false);
    ToglObject* twice = objects.getObjectRecolored(once, colorOf(0x00FF00), false);
    EXPECT_EQ(static_cast<const ToglMetadataGenerateOriginal*>(twice->metadata())->original(), gen);
    EXPECT_EQ(static_cast<const ToglMetadataGenerateColor*>(twice->metadata())->source(),
              static_cast<const ToglMetadataGenerate*>(gen->metadata())->source());
    // The imported tree was loaded once: every variant is a copy of the shared base.
    EXPECT_EQ(objects.loadItemFromResource("OBJ_TREE"), tree);
    // No content uses any of these objects. Deleting the copies releases their bases, which then
    // fall unused and go as well, so the count reaches 0.
    objects.deleteUnusedObjects();
    EXPECT_EQ(objects.maxind(), 0);
    EXPECT_TRUE(log.lines.empty());
}

// There is no managed flag in this call, so generated and bare objects must come back registered
// too.
TEST_F(oglObjectVariants, TransparencyAlwaysGivesARegisteredObject) {
    struct TCase {
        const char* name;
        ToglObject* object;
        const char* variantClass;
        bool shared;
    };
    // Calling the helpers inside the table is enough, since a base without uses stays registered
    // until deletion is asked for.
    const TCase cases[] = {
        {"import", imported(), "ToglMetadataImportTransparency", true},
        {"shape import", shape(), "ToglMetadataImportShapeTransparency", true},
        {"generated", generated(), "ToglMetadataGenerateTransparency", false},
        {"no metadata", plain(), "ToglMetadataGenerateTransparency", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglObject* first = objects.getObjectTransparency(c.object, 0.25);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->metadata()->className(), c.variantClass);
        // Looking the object up by its own id proves that it was registered, whichever way it was
        // made.
        EXPECT_EQ(objects.getObjectFromId(first->oid()), first);
        EXPECT_EQ(objects.getObjectTransparency(c.object, 0.25) == first, c.shared);
        // Only alpha changes, from 1 to 0.25; red, green and blue remain those of the cube.
        EXPECT_EQ(paint(first), "204/102/51/0.25");
        // Another alpha is another variant, also for imports, whose records would otherwise be
        // found as equal.
        EXPECT_NE(objects.getObjectTransparency(c.object, 0.5), first);
    }
    objects.deleteUnusedObjects();
}

// Copies are stored as they are shown; reading them back must not apply their colour or
// alpha a second time.
TEST_F(oglObjectVariants, StoredVariantsReadBackAsTheyWereShown) {
    shapes->setMetadata(std::make_unique<ToglMetadataImport>(1, "MD_FIELDS")); // stored elsewhere
    ToglObject* gen = generated();
    // The three objects cover a generated copy with alpha, a bare copy with colour and alpha, and
    // a shape variant that can be rebuilt from its record.
    ToglObject* faint = objects.getObjectTransparency(gen, 0.75);
    ToglObject* red = objects.getObjectRecolored(plain(), colorOf(0xFF0000, 0.5f), false);
    ToglObject* field = objects.getObjectTransparency(shape(), 0.5);
    // Written, read, written again from what was read and read once more.
    std::vector<ToglObject*> current = {faint, red, field};
    // The second round stores objects that were themselves read from a stream, so a colour or
    // alpha applied on reading would show up even if the first round hid it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TDataStreamHeap stream;
        for (const ToglObject* object : current)
            ToglObjects::writeItemToStream(*object, stream);
        // Writing leaves the position behind the last object, so the stream is rewound before the
        // first one is read.
        stream.setPosition(0);
        // Emptied only after everything is written, then refilled with the objects read, which the
        // next round writes.
        current.clear();
        // The strings follow the order in which the objects were written, as the stream gives them
        // back in sequence.
        for (const char* expected : {"204/102/51/0.75", "255/0/0/0.5", "204/102/51/0.5"}) {
            SCOPED_TRACE(expected);
            ToglObject* read = nullptr;
            // Stops at the first failure: the objects lie one after another, so later reads would
            // start at the wrong place.
            ASSERT_TRUE(objects.loadItemFromStream(read, stream));
            EXPECT_EQ(paint(read), expected);
            current.push_back(read);
        }
    }
    objects.deleteUnusedObjects();
}

// Pairs each variant with the object that resetting has to return. Objects without a variant have
// to come back as themselves.
TEST_F(oglObjectVariants, ResettingGivesTheUncolouredBase) {
    const ToglColor blue = colorOf(0x0000FF);
    ToglObject* tree = imported();
    ToglObject* field = shape();
    ToglObject* gen = generated();
    ToglObject* bare = plain();
    std::unique_ptr<ToglMetadataInterface> eyeRecord =
        std::make_unique<ToglMetadataImportEye>(1, "OBJ_TREE", makeFloat3d(101, 205, 2));
    // A light point is an import with an extra fact but without colour or alpha. It uses the same
    // resource as the tree, so a reset that looked only at the resource would return the tree.
    ToglObject* eye = objects.loadItemFromMetadata(eyeRecord, nullptr);
    // Needed because resetting null gives null: with a failed load the last case would pass
    // without testing anything.
    ASSERT_NE(eye, nullptr);
    struct TCase {
        const char* name;
        ToglObject* object;
        ToglObject* base;
    };
    // Imports reach their base through the registry, generated and plain copies through the
    // original stored in their record. Both ways must end at the very same pointer.
    const TCase cases[] = {
        {"recoloured import", objects.getObjectRecolored(tree, blue, false), tree},
        {"see-through import", objects.getObjectTransparency(tree, 0.5), tree},
        {"recoloured shape", objects.getObjectRecolored(field, blue, true), field},
        {"see-through shape", objects.getObjectTransparency(field, 0.5), field},
        {"recoloured generated", objects.getObjectRecolored(gen, blue, false), gen},
        {"recoloured plain", objects.getObjectRecolored(bare, blue, false), bare},
        {"see-through plain", objects.getObjectTransparency(bare, 0.5), bare},
        {"plain", bare, bare},
        {"generated", gen, gen},
        {"import", tree, tree},
        {"light point", eye, eye},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(objects.resetMaterialInjection(c.object), c.base);
    }
    objects.deleteUnusedObjects();
}

// Compares the text of each new record: a source that differs per run, followed by what was kept
// from the import.
TEST_F(oglObjectVariants, GeneratedRecordsKeepWhatIdentifiesTheImport) {
    auto* buildings = hold(std::make_unique<ToglMetadataSourceBuildings>());
    const TGUID house = strToGuid("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}");
    // Serves as the template for both shape cases: one clones it, the other makes a coloured
    // record from it.
    const ToglMetadataImportShape shapeRecord(1, "S", 5, shapes);
    struct TCase {
        const char* name;
        std::unique_ptr<ToglMetadataInterface> import;
        const char* generatedClass; // null: none
        std::string kept;           // the text after the new source
    };
    // The coloured shape expects the shape class and only its shapeId, since the shape counts for
    // more than the colour. The eye keeps neither position nor a class of its own and gives a
    // plain generated record.
    TCase cases[] = {
        {"shape", shapeRecord.clone(), "ToglMetadataGenerateShape", ", shapeId 5"},
        {"coloured shape", ToglMetadataImportShapeColor::make(shapeRecord, colorOf(0xFF0000), false),
         "ToglMetadataGenerateShape", ", shapeId 5"},
        {"building", std::make_unique<ToglMetadataImportBuilding>(1, "B", house, buildings),
         "ToglMetadataGenerateBuilding", ", buildingId {0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}"},
        {"colour", ToglMetadataImportColor::make(ToglMetadataImport(1, "R"), colorOf(0x00FF00, 1), false),
         "ToglMetadataGenerateColor", " colored 0|1|0|1"},
        {"transparency", ToglMetadataImportTransparency::make(ToglMetadataImport(1, "R"), 0.3),
         "ToglMetadataGenerateTransparency", " transparent 0.30000000"},
        {"eye", std::make_unique<ToglMetadataImportEye>(1, "L", makeFloat3d(1, 2, 3)), "ToglMetadataGenerate",
         ""},
        {"plain", std::make_unique<ToglMetadataImport>(3, "m.obj"), "ToglMetadataGenerate", ""},
        {"generated", std::make_unique<ToglMetadataGenerate>("g"), nullptr, ""},
        {"task result", std::make_unique<ToglMetadataTaskResult>(house, nullptr), nullptr, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ToglMetadataInterface> generated =
            ToglObjects::createGeneratedMetadata(*c.import);
        // Records that are not imports have no generated counterpart, and nothing further can be
        // checked on null.
        if (!c.generatedClass) {
            EXPECT_EQ(generated, nullptr);
            continue;
        }
        ASSERT_NE(generated, nullptr);
        EXPECT_STREQ(generated->className(), c.generatedClass);
        // The source is a new GUID, not the import's.
        const std::string text = generated->getString();
        // A GUID in braces takes 38 characters: 32 digits, 4 hyphens and 2 braces. The check comes
        // first because substr throws when its start lies past the end of the text.
        ASSERT_GE(text.size(), 38u);
        EXPECT_NE(strToGuid(text.substr(0, 38)), GUID_NULL) << text;
        EXPECT_EQ(text.substr(38), c.kept);
        // The link to the data set has to survive as well, since an id such as shapeId 5 has
        // meaning only within its set. For imports without a set the two sides are equally empty.
        EXPECT_EQ(static_cast<const ToglMetadataDataInterface&>(*generated).getDataSource(),
                  static_cast<const ToglMetadataDataInterface&>(*c.import).getDataSource());
    }
}

// The first half searches the registry by global id, the second searches a scene by attribute
// value. Both depend on the same shape 3 of the set.
TEST_F(oglObjectVariants, ShapesAreFoundByTheirGlobalIdAndAttributes) {
    const TGUID bridge = strToGuid("{0B0B0B0B-1111-4222-8333-444444444444}");
    // Ties shape id 3 to the bridge GUID, which the shape record then reports as its global id.
    shapes->source().map().add(3, 0, 0, bridge, 0);
    // Values are matched to shapes by position counted from 0, so shape 3 gets the fourth value,
    // Bridge, and Pond belongs to shape 2, which no content shows.
    auto field = std::make_unique<TDBShapeFieldString>(newGuid(), "NAME");
    for (const char* value : {"Road", "Field", "Pond", "Bridge"})
        field->addData(value);
    shapes->source().fields().addField(std::move(field));

    // Without a set there is nothing to look the id up in, so this shape reports the null GUID
    // although its shape id is also 3.
    std::unique_ptr<ToglMetadataInterface> noSet =
        std::make_unique<ToglMetadataImportShape>(1, "OBJ_TREE", 3, nullptr);
    ToglObject* withoutSet = objects.loadItemFromMetadata(noSet, nullptr);
    ToglObject* field3 = shape();
    ASSERT_NE(withoutSet, nullptr);
    ASSERT_NE(field3, nullptr);
    EXPECT_EQ(objects.searchGISObject(bridge), field3);
    // The null id is that of a shape without a data set.
    EXPECT_EQ(objects.searchGISObject(GUID_NULL), withoutSet);
    EXPECT_EQ(objects.searchGISObject(newGuid()), nullptr);

    // Through the scene: the attribute value names the shape, the node its content.
    ToglSceneNode root(&objects, "Modell", 0);
    auto childNode = std::make_unique<ToglSceneNode>(&objects, "fields", 0);
    // Fetched before the move, because childNode is empty once the root has taken the node over.
    ToglSceneNode* child = childNode.get();
    root.addChild(std::move(childNode));
    // The raw pointer is kept for comparison while the node's contents take ownership in the next
    // statement.
    auto* content = new ToglContentIdent(field3);
    child->getNode()->contents()->addContent(std::unique_ptr<ToglContentInterface>(content));
    // Field and value are compared without regard to case. The content hangs on the child, so a
    // search that is not recursive finds nothing at the root. Pond is a real value without a
    // content, and KIND is not a field of the set.
    struct TCase {
        const char* field;
        const char* value;
        bool recursive;
        bool found;
    } cases[] = {
        {"NAME", "Bridge", true, true}, {"name", "bridge", true, true},  {"NAME", "Bridge", false, false},
        {"NAME", "Pond", true, false},  {"KIND", "Bridge", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        // Fresh null pointers for each case keep a hit from an earlier one from being mistaken for
        // a result.
        ToglSceneNodeInterface* node = nullptr;
        ToglContentInterface* found = nullptr;
        EXPECT_EQ(root.searchGIS(c.field, c.value, node, found, c.recursive), c.found);
        if (c.found) {
            EXPECT_EQ(found, content);
            EXPECT_EQ(node, child);
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
}

// The geometry check paints a content's object by what is wrong with it.
TEST_F(oglObjectVariants, CheckedContentsShowTheirFaultsInColour) {
    // Two cubes in one object, the second placed so that their surfaces run through each other;
    // this is the self-cutting case of the table.
    std::unique_ptr<ToglObject> cut = test::makeCube();
    test::addCube(*cut, 0.5f, 0.5f, 0.5f, 1);
    struct TCase {
        const char* name;
        std::unique_ptr<ToglObject> object;
        int32_t result;
        const char* paint;
    };
    TCase cases[] = {
        {"open", test::makeCube(0, test::TCubeShape::open), 0, "255/0/0/0"},
        {"cut by itself", std::move(cut), 3, "255/153/0/0"},
        {"inside out", test::makeCube(0, test::TCubeShape::inverted), 5, "0/153/255/0"},
        {"closed", test::makeCube(), 1, "153/255/153/0.5"},
    };
    ToglSceneNode node(&objects, "checked", 0);
    // Filled in the order of the cases, so that index i below means the same row in both.
    std::vector<ToglContentIdent*> contents;
    for (TCase& c : cases) {
        // This empties c.object; afterwards only the name, the result and the paint of a case are
        // read.
        auto* content = new ToglContentIdent(objects.add(std::move(c.object)));
        contents.push_back(content);
        node.getNode()->contents()->addContent(std::unique_ptr<ToglContentInterface>(content));
    }
    node.colorInValidGeometry();
    for (size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The check stores its result in the content, while the paint appears on the object the
        // content now refers to, which is a variant and not the one that was added.
        EXPECT_EQ(contents[i]->getGeometryCheckResults(), cases[i].result);
        EXPECT_EQ(paint(contents[i]->refobj()), cases[i].paint);
    }
    // Resetting brings every content back to the object it was made from.
    node.resetMaterialInjection();
    // The four different paints lead back to one and the same cube colour, which shows that the
    // contents returned to their bases.
    for (ToglContentIdent* content : contents)
        EXPECT_EQ(paint(content->refobj()), "204/102/51/1");
    // Transparency starts from the reset objects, so the cube's own colour shows with alpha 0.5.
    node.setTransparency(0.5);
    for (ToglContentIdent* content : contents)
        EXPECT_EQ(paint(content->refobj()), "204/102/51/0.5");
    // Recolouring replaces the alpha too: the 0.5 set just before becomes 1.
    node.setRecolor(colorOf(0xFFFFFF, 1));
    for (ToglContentIdent* content : contents)
        EXPECT_EQ(paint(content->refobj()), "255/255/255/1");
    // Drops the contents and with them their uses, without which deleteUnusedObjects would keep
    // the objects.
    node.getNode()->contents()->reset();
    objects.deleteUnusedObjects();
}

// Meshes made from plan outlines give those outlines, in their own class; other meshes
// give outlines traced from the mesh, in the class asked for.
TEST_F(oglObjectVariants, ContentsGiveTheOutlinesTheirMeshesWereMadeFrom) {
    // Gives shape 3 a square outline in the data set, so the shape case below has a stored outline
    // to return.
    const std::vector<TFloat2d> square = {makeFloat2d(0, 0), makeFloat2d(4, 0), makeFloat2d(4, 4),
                                          makeFloat2d(0, 4)};
    addShapePart(*shapes, 3, square, true);
    // Makes a new outline on every call, since each record or list takes over the one it is given.
    auto triangle = [] {
        auto outline = TDBOutlines::createOutlineFromType("TDBOutline2d");
        outline->add(0, 0, 0);
        outline->add(10, 0, 0);
        outline->add(0, 10, 0);
        return outline;
    };
    // The mesh is a cube in each case. An outline of three points can therefore come only from the
    // record, not from tracing.
    auto made = [&](std::unique_ptr<ToglMetadataInterface> Ametadata) {
        std::unique_ptr<ToglObject> object = test::makeCube();
        object->setMetadata(std::move(Ametadata));
        return objects.add(std::move(object));
    };
    auto list = std::make_unique<TDBOutlines>();
    // The list takes raw pointers, hence the release.
    list->add(triangle().release());
    list->add(triangle().release());
    struct TCase {
        const char* name;
        ToglObject* object;
        int32_t count;
        const char* outlineClass;
    };
    // A null class means that the class is not checked, either because there is no outline or
    // because the shape's outline class is left open.
    const TCase cases[] = {
        {"one polygon", made(std::make_unique<ToglMetadataGeneratedPolygon2d>(GUID_NULL, triangle())), 1,
         "TDBOutline2d"},
        {"no polygon", made(std::make_unique<ToglMetadataGeneratedPolygon2d>()), 0, nullptr},
        {"outlines", made(std::make_unique<ToglMetadataGeneratedPolygons2d>(std::move(list))), 2,
         "TDBOutline2d"},
        {"shape", shape(), 1, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglContentIdent content(c.object);
        TDBOutlines outlines;
        // Asks for the millimetre class although the table expects TDBOutline2d: a stored outline
        // keeps its class, and the request counts only for traced ones.
        content.addToOutlines(outlines, TDBOutline2dmm::classInfo());
        // Has to stop on a wrong count, because outline 1 is read next.
        ASSERT_EQ(outlines.maxind(), c.count);
        if (c.outlineClass) {
            EXPECT_STREQ(outlines.getOutline(1)->className(), c.outlineClass);
        }
    }
    // A shape the data set does not hold falls back to the mesh's own plan outline.
    std::unique_ptr<ToglMetadataInterface> other =
        std::make_unique<ToglMetadataImportShape>(1, "OBJ_FIELD", 9, shapes);
    // Shape 9 has no part in the set. The mesh still loads from the resource, so there is
    // something to trace.
    ToglContentIdent traced(objects.loadItemFromMetadata(other, nullptr));
    TDBOutlines outlines;
    traced.addToOutlines(outlines, TDBOutline2dmm::classInfo());
    ASSERT_GT(outlines.maxind(), 0);
    // A traced outline comes in the class asked for, in contrast to the stored ones above.
    EXPECT_STREQ(outlines.getOutline(1)->className(), "TDBOutline2dmm");
}

// Covers a content that refers to a registered object, one that owns its object, and one that has
// none.
TEST_F(oglObjectVariants, SingleContentsAreRecolouredByKind) {
    const ToglColor green = colorOf(0x00FF00, 1);
    ToglObject* tree = imported();
    ToglContentIdent referencing(tree);
    ToglContentObject own(test::makeCube());
    ToglContentIdent empty(nullptr);
    ToglContents::tryCreateColorContent(&objects, green, &referencing);
    ToglContents::tryCreateColorContent(&objects, green, &own);
    ToglContents::tryCreateColorContent(&objects, green, &empty);
    EXPECT_NE(referencing.refobj(), tree);
    EXPECT_EQ(paint(referencing.refobj()), "0/255/0/1");
    EXPECT_STREQ(referencing.refobj()->metadata()->className(), "ToglMetadataImportColor");
    // The owned object is recoloured for its content alone; it was not registered in this test
    // beforehand.
    EXPECT_EQ(paint(own.getObject()), "0/255/0/1");
    EXPECT_EQ(empty.refobj(), nullptr);
    // The content has moved its use to the variant. An import variant is a copy and does not hold
    // its base, so the tree is left with no use.
    EXPECT_EQ(tree->usecount(), 0);
}

// A variant whose base cannot be had again (its resource is gone) leaves the content with
// what it showed.
TEST_F(oglObjectVariants, AContentKeepsItsObjectWhenNoVariantCanBeMade) {
    // The cube stands in for an object that was loaded while its resource existed. It is added
    // directly, so nothing tries to load the missing base yet.
    std::unique_ptr<ToglObject> orphan = test::makeCube();
    orphan->setMetadata(
        ToglMetadataImportColor::make(ToglMetadataImport(1, "OBJ_GONE"), colorOf(0xFF0000), false));
    ToglObject* object = objects.add(std::move(orphan));
    ToglContentIdent content(object);
    content.setRecolor(&objects, colorOf(0x00FF00));
    // The failed variant comes back as null, and the content must ignore it instead of dropping
    // its object.
    EXPECT_EQ(content.refobj(), object);
    content.setTransparency(&objects, 0.5);
    EXPECT_EQ(content.refobj(), object);
    content.resetMaterialInjection(&objects);
    EXPECT_EQ(content.refobj(), object);
    // A single use shows that the three failed attempts neither released the object nor counted it
    // again.
    EXPECT_EQ(object->usecount(), 1);
    EXPECT_EQ(log.lines.size(), 3u); // each try reported the missing resource
}

} // namespace
} // namespace vx
