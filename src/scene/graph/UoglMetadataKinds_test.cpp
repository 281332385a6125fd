/*
 * Checks the metadata records against independent judges: zlib's CRC-32 through Python, xmllint
 * for the XML and shapely for the point tests. Most tests build tables of records, ask each one
 * for its hash, text, equality or info, and compare the answers with values spelt out by hand or
 * computed outside the program. The round trips write records one after another and read them in
 * the same order, with a known integer behind them in the stream to show that reading kept in
 * step. The records share data sets by pointer and count their uses, so a set has to outlive the
 * records that name it.
 */
#include "scene/graph/UoglMetadataKinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "SceneTestKinds.h"
#include "SceneTestObjects.h"
#include "TestSupport.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/binding/polygons.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UoglObjects.h"

namespace vx {
namespace {

// --- the bytes a record feeds its hash, spelt out independently ---------------------------

template <class T>
std::string raw(const T& Avalue) {
    // Copies the value's bytes as they lie in memory, so the result has the machine's byte order:
    // int32_t(7) gives 07 00 00 00 on a little-endian machine. T has to be trivially copyable, and
    // padding bytes in a struct would end up in the expected hash.
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &Avalue, sizeof(T));
    return bytes;
}

// Puts a zero byte behind every character, which is UTF-16 with the low byte first. This holds for
// ASCII only: "SH" becomes 53 00 48 00, while a character above 127 would come out wrong.
std::string utf16(const std::string& Aascii) {
    std::string bytes;
    for (char c : Aascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A data set enters the hash by the eight bytes of its address, not by its content. The expected
// hashes therefore differ from run to run and have to be computed while the set is alive, never
// stored as constants.
std::string address(const void* Aobject) {
    return raw(reinterpret_cast<uint64_t>(Aobject));
}

// Seventeen bytes: four singles of four bytes in the order red, green, blue, alpha, then one byte
// for the texture flag. The order counts, because CRC-32 changes when the same bytes are swapped.
std::string colorBytes(float Ar, float Ag, float Ab, float Aa, bool AuseTexture) {
    return raw(Ar) + raw(Ag) + raw(Ab) + raw(Aa) + std::string(1, AuseTexture ? '\1' : '\0');
}

// zlib's CRC-32 of each byte string, in one run of Python.
std::vector<uint32_t> zlibCrcs(const std::vector<std::string>& Abytes) {
    // Each byte string travels as a hex argument, since the raw bytes contain zeros that would end
    // a command line argument early. An empty string stays in the list as an empty argument and
    // gives CRC 0, so results and inputs keep the same index.
    std::vector<std::string> arguments;
    for (const std::string& bytes : Abytes)
        arguments.push_back(test::hex(bytes));
    std::istringstream lines(test::runPython(
        "import sys, zlib\nfor h in sys.argv[1:]: print(zlib.crc32(bytes.fromhex(h)))", arguments));
    std::vector<uint32_t> crcs;
    // One decimal number per line. CRCs go up to 4294967295, beyond the range of a signed 32-bit
    // integer, hence the unsigned conversion before the narrowing cast.
    for (std::string line; std::getline(lines, line);)
        crcs.push_back(static_cast<uint32_t>(std::stoul(line)));
    return crcs;
}

ToglColor rgba(float Ar, float Ag, float Ab, float Aa) {
    ToglColor color;
    color.r = Ar;
    color.g = Ag;
    color.b = Ab;
    color.a = Aa;
    return color;
}

const TGUID BUILDING = strToGuid("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}");
const TGUID MESH = strToGuid("{11111111-2222-4333-8444-555555555555}");

// Three corners without repeating the first one, so the outline has exactly the three points that
// the text "P (polygon, 3 points)" counts. Each call makes a new outline, which the caller owns.
std::unique_ptr<TDBOutlineAbstract> triangle() {
    auto outline = TDBOutlines::createOutlineFromType("TDBOutline2d");
    outline->add(0, 0, 0);
    outline->add(10, 0, 0);
    outline->add(0, 10, 0);
    return outline;
}

// The base class supplies what the tests below work with: the source manager, the object registry,
// the log and hold(), which takes a data set and gives back a plain pointer for the records to
// name.
class oglMetadataKinds : public test::SceneKindsTest {};

// Every kind: whether a copy of it compares equal, its hash against zlib over the bytes it
// feeds, its text and whether its mesh travels with it.
TEST_F(oglMetadataKinds, KindsCompareHashAndNameThemselvesAsTheirValuesSay) {
    auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    auto* buildings = hold(std::make_unique<ToglMetadataSourceBuildings>());
    auto* results = hold(std::make_unique<ToglMetadataSourceTaskResults>("Flood 2026"));
    auto* unnamed = hold(std::make_unique<ToglMetadataSourceTaskResults>());
    const ToglColor color = rgba(0.2f, 0.4f, 0.6f, 0.8f);
    // The part that the plain, coloured and transparent shape records have in common: source kind
    // 1, the name in UTF-16, the address of the data set and the shape id. For "SH" that makes 4 +
    // 4 + 8 + 4 = 20 bytes. The coloured and the transparent kind append their own values behind
    // it.
    const std::string shapePart = raw(int32_t(1)) + utf16("SH") + address(shapes) + raw(int32_t(7));

    auto bimIds = std::make_unique<TDBSortGuid>();
    bimIds->add(BUILDING);
    bimIds->add(MESH);
    auto polygons = std::make_unique<TDBOutlines>();
    // The list takes plain pointers, so the outline is released from its unique_ptr here. Keeping
    // the unique_ptr as well would leave two owners for one outline.
    polygons->add(triangle().release());
    polygons->add(triangle().release());

    // One row per record: the bytes its hash should cover, the text it should give, whether it
    // equals its own clone and whether it counts as generated. A text that begins with a space is
    // compared as an ending only, because what stands before it is not fixed by the test.
    struct TCase {
        std::unique_ptr<ToglMetadataInterface> metadata;
        std::string hashed;
        std::string text;
        bool equalToCopy;
        bool generated;
    };
    std::vector<TCase> cases;
    const ToglMetadataImportShape shape(1, "SH", 7, shapes);
    cases.push_back({shape.clone(), shapePart, "SH, shapeId 7", true, false});
    cases.push_back({ToglMetadataImportShapeColor::make(shape, color, true),
                     shapePart + colorBytes(0.2f, 0.4f, 0.6f, 0.8f, true),
                     "SH, shapeId 7 colored 0.2|0.4|0.6|0.8", true, false});
    // The transparency is hashed as a double of eight bytes, while the colour channels are
    // singles. Using 0.25f here would feed four bytes and give another CRC.
    cases.push_back({ToglMetadataImportShapeTransparency::make(shape, 0.25), shapePart + raw(0.25),
                     "SH, shapeId 7 transparent 0.25000000", true, false});
    cases.push_back({std::make_unique<ToglMetadataImportEye>(1, "LAMP", makeFloat3d(101, 205, -2)),
                     raw(int32_t(1)) + utf16("LAMP") + raw(101.0) + raw(205.0) + raw(-2.0),
                     "LAMP; 101.00000000, 205.00000000, -2.00000000", true, false});
    cases.push_back({ToglMetadataImportColor::make(ToglMetadataImport(2, "m.str"), color, false),
                     raw(int32_t(2)) + utf16("m.str") + colorBytes(0.2f, 0.4f, 0.6f, 0.8f, false),
                     "m.str colored 0.2|0.4|0.6|0.8", true, false});
    cases.push_back({ToglMetadataImportTransparency::make(ToglMetadataImport(3, "a.obj"), 0.5),
                     raw(int32_t(3)) + utf16("a.obj") + raw(0.5), "a.obj transparent 0.50000000", true,
                     false});
    // The empty source name adds no bytes between the source kind and the address, and the text
    // starts directly with "buildingId" instead of with a separator.
    cases.push_back({std::make_unique<ToglMetadataImportBuilding>(1, "", BUILDING, buildings),
                     raw(int32_t(1)) + address(buildings) + raw(BUILDING),
                     "buildingId {0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}", true, false});
    // Generated records leave their source text out of the hash: "G" shows in the text but not in
    // the bytes. A generated shape does not equal even its own clone, so a search cannot take one
    // for another.
    cases.push_back({std::make_unique<ToglMetadataGenerateShape>("G", 3, shapes),
                     address(shapes) + raw(int32_t(3)), "G, shapeId 3", false, true});
    // Two ids are in the set and the text gives their number, but the hash covers nothing, so the
    // expected CRC is that of an empty string, 0. Without a set, as in the next row, the text
    // shrinks to "()".
    cases.push_back({std::make_unique<ToglMetadataGenerateBIMIds>(std::move(bimIds)), "", "(BIMIds, 2 Ids)",
                     false, true});
    cases.push_back({std::make_unique<ToglMetadataGenerateBIMIds>(), "", "()", false, true});
    // The exception among the generated kinds: it equals its clone, because data set and building
    // id together are enough to tell which building it stands for.
    cases.push_back({std::make_unique<ToglMetadataGenerateBuilding>("B", BUILDING, buildings),
                     address(buildings) + raw(BUILDING),
                     "B, buildingId {0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}", true, true});
    cases.push_back({ToglMetadataGenerateColor::make(ToglMetadataGenerate("C"), color, true),
                     colorBytes(0.2f, 0.4f, 0.6f, 0.8f, true), "C colored 0.2|0.4|0.6|0.8", false, true});
    cases.push_back({ToglMetadataGenerateTransparency::make(ToglMetadataGenerate("T"), 0.75), raw(0.75),
                     "T transparent 0.75000000", false, true});
    auto polygon = std::make_unique<ToglMetadataGeneratedPolygon2d>(MESH, triangle());
    polygon->setSource("P");
    cases.push_back({std::move(polygon), "", "P (polygon, 3 points)", false, true});
    cases.push_back({std::make_unique<ToglMetadataGeneratedPolygon2d>(), "", " (polygon)", false, true});
    auto outlines = std::make_unique<ToglMetadataGeneratedPolygons2d>(std::move(polygons));
    outlines->setSource("O");
    cases.push_back({std::move(outlines), "", "O (outlines, 2)", false, true});
    // The text comes from the data set's name. If the set has no name, as in the next row, the
    // mesh id takes its place, and without a set only "?" remains. The hash covers the address and
    // the mesh id in all three rows, and never a source kind or source name.
    cases.push_back({std::make_unique<ToglMetadataTaskResult>(MESH, results), address(results) + raw(MESH),
                     "Flood 2026", true, false});
    cases.push_back({std::make_unique<ToglMetadataTaskResult>(MESH, unnamed), address(unnamed) + raw(MESH),
                     "{11111111-2222-4333-8444-555555555555}", true, false});
    // Without a data set, eight zero bytes stand for it.
    cases.push_back({std::make_unique<ToglMetadataTaskResult>(MESH, nullptr),
                     std::string(8, '\0') + raw(MESH), "?", true, false});

    std::vector<std::string> hashed;
    for (const TCase& c : cases)
        hashed.push_back(c.hashed);
    // The hashes are collected first and sent in a single call, because starting Python for every
    // row would be slow. The size check has to stop the test, as crcs[i] below would otherwise
    // read past the end when the script printed too few lines.
    const std::vector<uint32_t> crcs = zlibCrcs(hashed);
    ASSERT_EQ(crcs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(std::string(c.metadata->className()) + " " + c.text);
        EXPECT_EQ(c.metadata->getHash(), crcs[i]);
        const std::string text = c.metadata->getString();
        // front() needs at least one character, so no row may have an empty text. A record that
        // answers with an empty text is therefore given a row in the info test and not here.
        if (c.text.front() == ' ') {
            EXPECT_TRUE(text.ends_with(c.text)) << text;
        } else {
            EXPECT_EQ(text, c.text);
        }
        const std::unique_ptr<ToglMetadataInterface> copy = c.metadata->clone();
        EXPECT_EQ(copy->classType(), c.metadata->classType());
        EXPECT_EQ(c.metadata->isEqual(*copy), c.equalToCopy);
        EXPECT_EQ(c.metadata->isGenerated(), c.generated);
        // Equal records must hash alike, or the registry would look for one of them in the wrong
        // place. The reverse is not asked for: the records with no hashed bytes all share CRC 0
        // and still do not equal each other.
        if (c.equalToCopy) {
            EXPECT_EQ(copy->getHash(), c.metadata->getHash());
        }
    }
    // The copy of a set of outlines gets an id of its own.
    const ToglMetadataGeneratedPolygons2d original(MESH);
    const auto copy = original.clone();
    EXPECT_NE(static_cast<const ToglMetadataGeneratedPolygons2d&>(*copy).id(), MESH);
}

TEST_F(oglMetadataKinds, EqualityNeedsTheSameDataSetAndValuesWithinTheirTolerances) {
    auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    auto* otherShapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    auto* buildings = hold(std::make_unique<ToglMetadataSourceBuildings>());
    const ToglColor base = rgba(0.5f, 0.5f, 0.5f, 1);
    ToglColor near = base;
    // Green becomes 0.5005 here and 0.502 in the far colour, which puts one on either side of the
    // colour tolerance. The transparencies below are compared much more narrowly: 1e-9 apart is
    // equal, 1e-7 is not.
    near.g += 0.0005f;
    ToglColor far = base;
    far.g += 0.002f;
    ToglColor nearAlpha = base;
    nearAlpha.a -= 0.0005f;
    const ToglMetadataImportShape shape(1, "SH", 7, shapes);

    struct TCase {
        const char* name;
        std::unique_ptr<ToglMetadataInterface> stored;
        std::unique_ptr<ToglMetadataInterface> searched;
        bool equal;
    };
    // Each row changes one thing against an equal pair, so a failure points at one comparison. The
    // kind itself counts too: a plain shape does not equal a coloured one with the same shape
    // values, nor a generated building an imported one with the same id. The two generated
    // buildings named "a" and "b" are equal, because their source text plays no part in it.
    TCase cases[] = {
        {"shape, same data set", shape.clone(), std::make_unique<ToglMetadataImportShape>(1, "SH", 7, shapes),
         true},
        {"shape, other data set", shape.clone(),
         std::make_unique<ToglMetadataImportShape>(1, "SH", 7, otherShapes), false},
        {"shape, no data set", shape.clone(), std::make_unique<ToglMetadataImportShape>(1, "SH", 7, nullptr),
         false},
        {"shape, other id", shape.clone(), std::make_unique<ToglMetadataImportShape>(1, "SH", 8, shapes),
         false},
        {"shape colour 0.0005 apart", ToglMetadataImportShapeColor::make(shape, base, false),
         ToglMetadataImportShapeColor::make(shape, near, false), true},
        {"shape alpha 0.0005 apart", ToglMetadataImportShapeColor::make(shape, base, false),
         ToglMetadataImportShapeColor::make(shape, nearAlpha, false), true},
        {"shape colour 0.002 apart", ToglMetadataImportShapeColor::make(shape, base, false),
         ToglMetadataImportShapeColor::make(shape, far, false), false},
        {"shape colour, texture differs", ToglMetadataImportShapeColor::make(shape, base, false),
         ToglMetadataImportShapeColor::make(shape, base, true), false},
        {"colour 0.0005 apart", ToglMetadataImportColor::make(ToglMetadataImport(1, "R"), base, false),
         ToglMetadataImportColor::make(ToglMetadataImport(1, "R"), near, false), true},
        {"colour 0.002 apart", ToglMetadataImportColor::make(ToglMetadataImport(1, "R"), base, false),
         ToglMetadataImportColor::make(ToglMetadataImport(1, "R"), far, false), false},
        {"shape colour is no plain shape", shape.clone(),
         ToglMetadataImportShapeColor::make(shape, base, false), false},
        {"alpha 1e-9 apart", ToglMetadataImportTransparency::make(ToglMetadataImport(1, "R"), 0.5),
         ToglMetadataImportTransparency::make(ToglMetadataImport(1, "R"), 0.5 + 1e-9), true},
        {"alpha 1e-7 apart", ToglMetadataImportTransparency::make(ToglMetadataImport(1, "R"), 0.5),
         ToglMetadataImportTransparency::make(ToglMetadataImport(1, "R"), 0.5 + 1e-7), false},
        {"shape alpha 1e-7 apart", ToglMetadataImportShapeTransparency::make(shape, 0.5),
         ToglMetadataImportShapeTransparency::make(shape, 0.5 + 1e-7), false},
        {"eye 1e-9 apart", std::make_unique<ToglMetadataImportEye>(1, "L", makeFloat3d(101, 205, 2)),
         std::make_unique<ToglMetadataImportEye>(1, "L", makeFloat3d(101, 205, 2 + 1e-9)), true},
        {"eye elsewhere", std::make_unique<ToglMetadataImportEye>(1, "L", makeFloat3d(101, 205, 2)),
         std::make_unique<ToglMetadataImportEye>(1, "L", makeFloat3d(99, 205, -2)), false},
        {"building, same", std::make_unique<ToglMetadataImportBuilding>(1, "R", BUILDING, buildings),
         std::make_unique<ToglMetadataImportBuilding>(1, "R", BUILDING, buildings), true},
        {"building, other id", std::make_unique<ToglMetadataImportBuilding>(1, "R", BUILDING, buildings),
         std::make_unique<ToglMetadataImportBuilding>(1, "R", MESH, buildings), false},
        {"generated building, same", std::make_unique<ToglMetadataGenerateBuilding>("a", BUILDING, buildings),
         std::make_unique<ToglMetadataGenerateBuilding>("b", BUILDING, buildings), true},
        {"generated building, imported one",
         std::make_unique<ToglMetadataGenerateBuilding>("a", BUILDING, buildings),
         std::make_unique<ToglMetadataImportBuilding>(1, "a", BUILDING, buildings), false},
        {"generated shape, same", std::make_unique<ToglMetadataGenerateShape>("a", 7, shapes),
         std::make_unique<ToglMetadataGenerateShape>("a", 7, shapes), false},
        {"generated colour, same", ToglMetadataGenerateColor::make(ToglMetadataGenerate("a"), base, false),
         ToglMetadataGenerateColor::make(ToglMetadataGenerate("a"), base, false), false},
        {"task result, other mesh", std::make_unique<ToglMetadataTaskResult>(MESH, nullptr),
         std::make_unique<ToglMetadataTaskResult>(BUILDING, nullptr), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored record is asked about the searched one, and the reverse direction is not
        // tested. When the kinds differ, the class of the stored record decides which comparison
        // runs.
        EXPECT_EQ(c.stored->isEqual(*c.searched), c.equal);
    }
    // The hash covers the exact bits, so colours that compare equal still hash apart and
    // the registry does not find one for the other.
    const auto stored = ToglMetadataImportShapeColor::make(shape, base, false);
    const auto searched = ToglMetadataImportShapeColor::make(shape, near, false);
    EXPECT_NE(stored->getHash(), searched->getHash());
    EXPECT_NE(stored->getHash(), ToglMetadataImportShapeColor::make(shape, far, false)->getHash());
    ToglObject* object = objects.add(test::makeCube());
    // The record is set after the object has joined the registry, so the registry has to be told
    // with updated() before the searches. Where the record is set before add(), as in
    // objectsOfEveryKind, no such call is needed.
    object->setMetadata(stored->clone());
    objects.updated(object);
    EXPECT_EQ(objects.searchObject(*stored), object);
    EXPECT_EQ(objects.searchObject(*searched), nullptr);
}

// Follows the use count of one data set through making, setting, cloning, assigning and deleting
// records. The set was handed over to the manager, and the plain pointer is valid only while at
// least one record names the set.
TEST_F(oglMetadataKinds, DataSetsAreHeldOnceByEachRecordThatNamesThem) {
    auto shapes = std::make_unique<ToglMetadataSourceShapes>();
    ToglMetadataSourceShapes* source = shapes.get();
    manager().add(shapes.release());
    {
        ToglMetadataImportShape a(1, "SH", 1, source);
        EXPECT_EQ(source->useCount(), 1);
        // Setting the set that the record already names must not count twice. It must not give the
        // set back before taking it again either: the count would pass through 0 on the way, and
        // this record is its only user.
        a.setShapeSource(source);
        EXPECT_EQ(source->useCount(), 1);
        auto b = a.clone();
        auto c = std::make_unique<ToglMetadataGenerateShape>();
        // Assigning works across kinds: the generated shape takes the data set over from an
        // imported one and counts as a user of its own. With a and its clone b that makes three,
        // and the two resets lead back to one.
        c->assign(a);
        EXPECT_EQ(c->getShapeSource(), source);
        EXPECT_EQ(source->useCount(), 3);
        b.reset();
        c.reset();
        EXPECT_EQ(source->useCount(), 1);
        EXPECT_EQ(manager().maxind(), 1);
    }
    // The last record gone, the set leaves the manager.
    EXPECT_EQ(manager().maxind(), 0);
}

// --- records in the registry's items --------------------------------------------------------

// A registry with object resources for the import kinds and data sets stored as resources.
class oglMetadataKindItems : public test::SceneKindsTest {
protected:
    void SetUp() override {
        test::SceneKindsTest::SetUp();
        // These names have to match the ones objectsOfEveryKind gives to its import records, so
        // that the records name resources that exist. The eye, colour and transparency records
        // share OBJ_LAMP and are told apart by their kind and values.
        addCubeResources({"OBJ_SHAPE", "OBJ_LAMP", "OBJ_HOUSE"});

        const TNamedSources sources = holdNamedSources();
        shapes = sources.shapes;
        buildings = sources.buildings;
        results = sources.results;
    }

    // One record of every kind, each on its own object in the registry.
    std::vector<ToglObject*> objectsOfEveryKind() {
        // The order of this list matters. The task result has to stay last, because the stream
        // test reads it alone through made.back(), and the number of kinds is checked there as 15.
        // A new kind belongs before it and raises that number.
        const ToglMetadataImportShape shape(1, "OBJ_SHAPE", 4, shapes);
        std::vector<std::unique_ptr<ToglMetadataInterface>> kinds;
        kinds.push_back(shape.clone());
        // Only red differs from zero, which the XML rules rely on: they expect an r attribute and
        // no g, b, a or usetexture. The colour record further down is the counterpart, with green,
        // alpha and the texture flag set and red and blue at zero.
        kinds.push_back(ToglMetadataImportShapeColor::make(shape, rgba(1, 0, 0, 0), false));
        kinds.push_back(ToglMetadataImportShapeTransparency::make(shape, 0.25));
        kinds.push_back(std::make_unique<ToglMetadataImportEye>(1, "OBJ_LAMP", makeFloat3d(101, 205, 2)));
        kinds.push_back(
            ToglMetadataImportColor::make(ToglMetadataImport(1, "OBJ_LAMP"), rgba(0, 0.6f, 0, 0.5f), true));
        kinds.push_back(ToglMetadataImportTransparency::make(ToglMetadataImport(1, "OBJ_LAMP"), 0.5));
        kinds.push_back(std::make_unique<ToglMetadataImportBuilding>(1, "OBJ_HOUSE", BUILDING, buildings));
        kinds.push_back(std::make_unique<ToglMetadataGenerateShape>("gs", 4, shapes));
        auto ids = std::make_unique<TDBSortGuid>();
        ids->add(BUILDING);
        kinds.push_back(std::make_unique<ToglMetadataGenerateBIMIds>(std::move(ids)));
        kinds.push_back(std::make_unique<ToglMetadataGenerateBuilding>("gb", BUILDING, buildings));
        kinds.push_back(ToglMetadataGenerateColor::make(ToglMetadataGenerate("gc"), rgba(0, 0, 1, 0), false));
        kinds.push_back(ToglMetadataGenerateTransparency::make(ToglMetadataGenerate("gt"), 0.75));
        kinds.push_back(std::make_unique<ToglMetadataGeneratedPolygon2d>(MESH, triangle()));
        auto list = std::make_unique<TDBOutlines>();
        list->add(triangle().release());
        kinds.push_back(std::make_unique<ToglMetadataGeneratedPolygons2d>(std::move(list)));
        kinds.push_back(std::make_unique<ToglMetadataTaskResult>(MESH, results));
        std::vector<ToglObject*> made;
        for (auto& metadata : kinds) {
            std::unique_ptr<ToglObject> object = test::makeCube();
            // The record goes in before the object joins the registry, so add() can file the
            // object under the record's hash at once. The pointers in the result are borrowed; the
            // registry owns the objects.
            object->setMetadata(std::move(metadata));
            made.push_back(objects.add(std::move(object)));
        }
        return made;
    }

    // Filled by SetUp and only borrowed here. The records made above name these sets, so comparing
    // their getDataSource() pointers shows whether a record that was read back found the very same
    // set.
    ToglMetadataSourceShapes* shapes = nullptr;
    ToglMetadataSourceBuildings* buildings = nullptr;
    ToglMetadataSourceTaskResults* results = nullptr;
};

TEST_F(oglMetadataKindItems, EveryKindRoundTripsThroughTheStream) {
    const std::vector<ToglObject*> made = objectsOfEveryKind();
    ASSERT_EQ(made.size(), 15u);
    // The items lie one behind the other without any separator, and each reader has to stop
    // exactly where its writer did. If one kind reads a byte too many or too few, the following
    // items go wrong and at the latest the closing 0x5EED does not come out.
    TDataStreamHeap stream;
    for (const ToglObject* object : made)
        ToglObjects::writeItemToStream(*object, stream);
    stream.writeInt(0x5EED);
    stream.setPosition(0);
    for (const ToglObject* object : made) {
        const ToglMetadataInterface& written = *object->metadata();
        SCOPED_TRACE(written.className());
        ToglObject* read = nullptr;
        // True for the kinds that can find their own object again by comparing equal: the import
        // kinds and the task result, which are not generated, and the generated building. The
        // remaining generated kinds have to come back as a different object with the 12 faces of
        // the cube, which shows that the mesh was in the stream.
        const bool readable =
            !written.isGenerated() || dynamic_cast<const ToglMetadataGenerateBuilding*>(&written);
        const bool obtained = objects.loadItemFromStream(read, stream);
        ASSERT_EQ(stream.error(), 0);
        // Records that compare equal find their own object again; the other generated kinds
        // carry their mesh and make a new object.
        ASSERT_TRUE(obtained);
        if (readable) {
            EXPECT_EQ(read, object);
        } else {
            EXPECT_NE(read, object);
            EXPECT_EQ(read->getCount(3), 12);
        }
        EXPECT_STREQ(read->metadata()->className(), written.className());
        if (!dynamic_cast<const ToglMetadataGenerate*>(&written) ||
            dynamic_cast<const ToglMetadataGenerateColor*>(&written) ||
            dynamic_cast<const ToglMetadataGenerateTransparency*>(&written)) {
            EXPECT_EQ(read->metadata()->getString(), written.getString());
        } else {
            // Generated sources were given and stay; the texts agree after them.
            EXPECT_EQ(read->metadata()->getString(), written.getString());
        }
        // The cast is not checked at run time, so every kind in objectsOfEveryKind has to derive
        // from ToglMetadataDataInterface. The comparison is by address: a set must be found again
        // and not made a second time, and a record without one must still have none.
        EXPECT_EQ(static_cast<const ToglMetadataDataInterface*>(read->metadata())->getDataSource(),
                  static_cast<const ToglMetadataDataInterface&>(written).getDataSource());
    }
    // The records stopped where they began: what follows is read in step.
    int32_t tail = 0;
    stream.readInt(tail);
    EXPECT_EQ(tail, 0x5EED);
    EXPECT_TRUE(log.lines.empty());
    // The task result read alone: the record with its data set.
    TDataStreamHeap one;
    // This writes the bare record, while writeItemToStream above writes the whole item. The
    // reading side is therefore a default record of the right class that fills itself, with no
    // registry and no class lookup involved.
    made.back()->metadata()->writeToStream(one);
    one.setPosition(0);
    ToglMetadataTaskResult back;
    back.loadFromStream(one);
    EXPECT_TRUE(back.isEqual(*made.back()->metadata()));
}

TEST_F(oglMetadataKindItems, EveryKindRoundTripsThroughXmlAsXmllintReadsIt) {
    const std::vector<ToglObject*> made = objectsOfEveryKind();
    TXMLFile file;
    file.setRoot(std::make_unique<TXMLTag>("objects"));
    for (const ToglObject* object : made) {
        TXMLTag* element = file.getRoot()->newChild("object");
        EXPECT_TRUE(ToglObjects::writeItemToXML(*object, *element));
    }
    const std::string path = dir.file("kinds.xml");
    ASSERT_EQ(file.write(path, DECODING_UTF8, ENCODING_WESTERN), 0);

    // The writing rules, judged on the file.
    struct TRule {
        // Each rule is an XPath expression with the answer xmllint has to print. Together they
        // show that default values are left out: a record whose only content is its kind has
        // exactly one attribute, type, and no child elements. Numbers appear in their short form,
        // 0.25, while getString() gives 0.25000000.
        const char* xpath;
        const char* expected;
    } rules[] = {
        {"count(//object[@type='ToglMetadataImportShape'][@shapeId='4'][datasource/"
         "@type='ToglMetadataImport'])",
         "1"},
        {"count(//@sourcetype)", "2"}, // only the two items of the building source's stream file
        {"string(//object[@type='ToglMetadataImportShapeColor']/@r)", "1"},
        {"count(//object[@type='ToglMetadataImportShapeColor'][@g or @b or @a or @usetexture])", "0"},
        {"count(//object[@type='ToglMetadataImportColor'][@g and @a and @usetexture and not(@r) and "
         "not(@b)])",
         "1"},
        {"string(//object[@type='ToglMetadataImportShapeTransparency']/@transparency)", "0.25"},
        {"string(//object[@type='ToglMetadataImportEye']/@eye)", "101; 205; 2"},
        {"count(//object[@type='ToglMetadataImportBuilding'][@buildingId][datasource/@sourcetype='2'])", "1"},
        {"count(//object[@type='ToglMetadataGenerateBIMIds'][count(@*)=1][not(*)])", "1"},
        {"count(//object[@type='ToglMetadataGeneratedPolygon2d'][count(@*)=1][not(*)])", "1"},
        {"count(//object[@type='ToglMetadataGeneratedPolygons2d'][count(@*)=1][not(*)])", "1"},
        {"count(//object[@type='ToglMetadataTaskResult'][@meshId][not(@source)][datasource])", "1"},
        {"count(//object[@type='ToglMetadataGenerateTransparency'][@transparency='0.75'][@source='gt'])",
         "1"},
    };
    for (const TRule& rule : rules) {
        SCOPED_TRACE(rule.xpath);
        // The start value -1 keeps a command that never ran from looking like a success. Error
        // output is joined to the answer, so a failing rule shows xmllint's own message, and the
        // quoting is needed because the expressions contain brackets, apostrophes and spaces.
        int exitCode = -1;
        const std::string judged = test::runCommand("xmllint --xpath " + test::shellQuote(rule.xpath) + " " +
                                                        test::shellQuote(path) + " 2>&1",
                                                    &exitCode);
        EXPECT_EQ(exitCode, 0) << judged;
        EXPECT_EQ(judged, std::string(rule.expected) + "\n");
    }

    // Reading back: every record is made again from its element; the import kinds and the
    // task result find their objects and data sets, the generated ones have no mesh in XML.
    TXMLFile reread;
    ASSERT_TRUE(reread.load(path, DECODING_UTF8, ENCODING_WESTERN));
    for (size_t i = 0; i < made.size(); ++i) {
        // The elements were appended in the order of made, so child i belongs to object i. The
        // class to create comes from the type attribute, as there is nothing else in the element
        // to tell the kinds apart.
        const TXMLTag& element = *reread.getRoot()->getChildAt(static_cast<int32_t>(i));
        const ToglMetadataInterface& written = *made[i]->metadata();
        SCOPED_TRACE(written.className());
        std::unique_ptr<ToglMetadataInterface> read = ToglObjects::createMetadata(element.getParam("type"));
        ASSERT_NE(read, nullptr);
        read->loadFromXML(element);
        // These three kinds write nothing but their type into XML. Their source text, ids and
        // outlines are gone after reading, so their texts cannot be compared.
        const bool keepsNoText = dynamic_cast<const ToglMetadataGenerateBIMIds*>(&written) ||
                                 dynamic_cast<const ToglMetadataGeneratedPolygon2d*>(&written) ||
                                 dynamic_cast<const ToglMetadataGeneratedPolygons2d*>(&written);
        if (!keepsNoText) {
            EXPECT_EQ(read->getString(), written.getString());
        }
        // This also holds for the three kinds without a text, since they feed nothing into the
        // hash. For shapes, buildings and task results it proves more: the address of the data set
        // is hashed, so equal values mean that the element led back to the same set.
        EXPECT_EQ(read->getHash(), written.getHash());
        ToglObject* object = nullptr;
        // The records that compare equal find their object in the registry. The other generated
        // ones would have to build a new object from a mesh, and as XML carries none, loading has
        // to report false.
        const bool obtained = objects.loadItemFromXML(object, element);
        if (!written.isGenerated() || dynamic_cast<const ToglMetadataGenerateBuilding*>(&written)) {
            EXPECT_TRUE(obtained);
            EXPECT_EQ(object, made[i]);
        } else {
            EXPECT_FALSE(obtained);
        }
    }
    EXPECT_TRUE(log.lines.empty());
}

// Records without their data set: written so that they read back as having none, without a
// complaint, and answering the questions the set would answer with nothing.
TEST_F(oglMetadataKinds, RecordsWithoutADataSetReadBackWithoutOne) {
    std::vector<std::unique_ptr<ToglMetadataInterface>> kinds;
    kinds.push_back(std::make_unique<ToglMetadataImportShape>(1, "SH", 3, nullptr));
    kinds.push_back(ToglMetadataImportShapeColor::make(ToglMetadataImportShape(1, "SH", 3, nullptr),
                                                       rgba(1, 0, 0, 0), false));
    kinds.push_back(
        ToglMetadataImportShapeTransparency::make(ToglMetadataImportShape(1, "SH", 3, nullptr), 0.5));
    kinds.push_back(std::make_unique<ToglMetadataImportBuilding>(1, "H", BUILDING, nullptr));
    kinds.push_back(std::make_unique<ToglMetadataGenerateShape>("g", 3, nullptr));
    kinds.push_back(std::make_unique<ToglMetadataGenerateBuilding>("g", BUILDING, nullptr));
    kinds.push_back(std::make_unique<ToglMetadataTaskResult>(MESH, nullptr));
    for (const auto& metadata : kinds) {
        SCOPED_TRACE(metadata->className());
        TDataStreamHeap stream;
        metadata->writeToStream(stream);
        // The integer 77 behind each record shows that a missing data set is written as something
        // the reader can recognise and step over, and that no bytes of it are left behind.
        stream.writeInt(77);
        stream.setPosition(0);
        std::unique_ptr<ToglMetadataInterface> read = ToglObjects::createMetadata(metadata->className());
        read->loadFromStream(stream);
        int32_t tail = 0;
        stream.readInt(tail);
        EXPECT_EQ(stream.error(), 0);
        EXPECT_EQ(tail, 77);
        // The expected answer is taken from the record compared with itself, because it depends on
        // the kind: a generated building without a set is equal, a generated shape never is. A
        // plain EXPECT_TRUE would fail for the generated shape.
        EXPECT_TRUE(read->isEqual(*metadata) == metadata->isEqual(*metadata));
        EXPECT_FALSE(static_cast<const ToglMetadataDataInterface&>(*read).hasDataSource());

        TXMLTag element("object");
        metadata->writeToXML(element);
        EXPECT_FALSE(element.hasChild("datasource"));
        auto fromXml = ToglObjects::createMetadata(metadata->className());
        fromXml->loadFromXML(element);
        EXPECT_FALSE(static_cast<const ToglMetadataDataInterface&>(*fromXml).hasDataSource());
    }
    EXPECT_TRUE(log.lines.empty());
    // Reading a record without a set must not leave an empty set in the manager, and none was
    // added before.
    EXPECT_EQ(manager().maxind(), 0);

    // All questions that are normally passed on to the data set are asked without one. The records
    // have to answer with false, a null mesh, a null id or "?", and the outline list handed in has
    // to stay empty.
    const TFloat2d origin = makeFloat2d(0, 0);
    const ToglMetadataImportShape shape(1, "SH", 3, nullptr);
    TDBOutlines outlines;
    EXPECT_FALSE(shape.isPointIn(origin));
    EXPECT_EQ(shape.getClipperMesh(), nullptr);
    EXPECT_EQ(shape.getMICMesh(), nullptr);
    EXPECT_FALSE(shape.addToOutlines(outlines));
    EXPECT_EQ(outlines.maxind(), 0);
    EXPECT_EQ(shape.getGlobalId(), GUID_NULL);
    EXPECT_FALSE(ToglMetadataImportBuilding(1, "H", BUILDING, nullptr).isPointIn(origin));
    EXPECT_FALSE(ToglMetadataGenerateShape("g", 3, nullptr).isPointIn(origin));
    EXPECT_FALSE(ToglMetadataGenerateBuilding("g", BUILDING, nullptr).isPointIn(origin));
    const ToglMetadataTaskResult result(MESH, nullptr);
    EXPECT_FALSE(result.isPointIn(origin));
    EXPECT_EQ(result.getString(), "?");
    EXPECT_EQ(result.getInfo(0), "?");
}

// A tool that never started the program has no source manager: records still read in
// step, without their data set.
TEST(oglMetadataKindsAlone, ReadInStepWithoutTheProgramsSourceManager) {
    // The test runs without the fixture, which provides a source manager. If a manager were
    // present, the records could find a data set and the case meant here would not be tested, so
    // the test stops at once.
    ASSERT_EQ(metadataSourceManager(), nullptr);
    TDataStreamHeap stream;
    {
        // A manager of its own, used for writing only and gone at the end of the block. The
        // reading below can therefore not reach the set by any way, and the record has to step
        // over the set's data in the stream.
        ToglMetadataSourceManager local;
        auto results = std::make_unique<ToglMetadataSourceTaskResults>("inline");
        ToglMetadataSourceTaskResults* source = results.get();
        local.add(results.release());
        // The temporary record is the only one that names the set and it ends with this statement,
        // so source is not used after it.
        ToglMetadataTaskResult(MESH, source).writeToStream(stream);
        ToglMetadataGenerateShape("g", 4, nullptr).writeToStream(stream);
        stream.writeInt(77);
    }
    stream.setPosition(0);
    ToglMetadataTaskResult result;
    result.loadFromStream(stream);
    ToglMetadataGenerateShape shape;
    shape.loadFromStream(stream);
    int32_t tail = 0;
    stream.readInt(tail);
    EXPECT_EQ(stream.error(), 0);
    EXPECT_EQ(tail, 77);
    // The record's own values survive although its data set is dropped: the mesh id here and shape
    // id 4 below are read from behind or beside the part that was stepped over.
    EXPECT_EQ(result.meshId(), MESH);
    EXPECT_FALSE(result.hasDataSource());
    EXPECT_EQ(shape.getString(), "g, shapeId 4");
}

TEST_F(oglMetadataKinds, StreamFieldsFollowTheBaseRecordInTheirOrder) {
    // Generated BIM ids without a set: the source, then false and nothing else.
    TDataStreamHeap none;
    ToglMetadataGenerateBIMIds bimIds;
    bimIds.setSource("S");
    bimIds.writeToStream(none);
    TDataStreamHeap expected;
    expected.writeWideStr("S");
    expected.writeBool(false);
    // The streams hold wide strings with zero bytes in them, so the views are made with their size
    // and not up to the first zero. Comparing as hex makes a difference readable in the failure
    // message.
    EXPECT_EQ(
        test::hex(std::string_view(reinterpret_cast<const char*>(none.stream()), none.getSize())),
        test::hex(std::string_view(reinterpret_cast<const char*>(expected.stream()), expected.getSize())));

    // Eye and transparency values go as the stream's float values; colours as singles.
    TDataStreamHeap stream;
    const ToglMetadataImportEye eye(3, "lamp.obj", makeFloat3d(99, 205, -2));
    eye.writeToStream(stream);
    auto color =
        ToglMetadataGenerateColor::make(ToglMetadataGenerate("c"), rgba(0.1f, 0.2f, 0.3f, 0.4f), true);
    color->writeToStream(stream);
    stream.setPosition(0);
    // The fields are read one by one with the stream's basic calls instead of loadFromStream. A
    // writer and reader that had both changed their order would still agree with each other, but
    // not with this sequence: kind, source and point for the eye, then source, four singles and
    // the flag for the colour.
    int32_t kind = 0;
    std::string source;
    TFloat3d point{};
    stream.readInt(kind);
    stream.readWideStr(source);
    stream.readFloat(point);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(source, "lamp.obj");
    EXPECT_EQ(point.x, 99);
    EXPECT_EQ(point.z, -2);
    stream.readWideStr(source);
    float channels[4] = {};
    for (float& channel : channels)
        stream.readSingle(channel);
    bool useTexture = false;
    stream.readBool(useTexture);
    EXPECT_EQ(source, "c");
    EXPECT_EQ(channels[2], 0.3f);
    EXPECT_TRUE(useTexture);
    EXPECT_EQ(stream.error(), 0);

    // A polygon of a kind no outline list can make cannot be stepped over.
    TDataStreamHeap damaged;
    // Written by hand in the layout of a polygon record: the source, true for "a polygon follows",
    // the name of its class and an integer. As the class is unknown, so is the length of its data,
    // and the record has to set the stream's error instead of reading on at a guessed position.
    damaged.writeWideStr("p");
    damaged.writeBool(true);
    damaged.writeShortStr("TDBOutlineOfTheFuture");
    damaged.writeInt(3);
    damaged.setPosition(0);
    ToglMetadataGeneratedPolygon2d polygon;
    polygon.loadFromStream(damaged);
    EXPECT_NE(damaged.error(), 0);
    EXPECT_EQ(polygon.polygon(), nullptr);
}

TEST_F(oglMetadataKinds, InfoTextsNameTheDataSetAndTheShapeOnce) {
    auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    shapes->source().setInfo("roads.shp");
    struct TCase {
        std::unique_ptr<ToglMetadataInterface> metadata;
        const char* info;
    };
    // An imported shape without a set shows its source alone, while a generated one still gives
    // its shape id. When neither source nor set has anything to say, as for the last building, the
    // info text is empty and no separator is left over.
    TCase cases[] = {
        {std::make_unique<ToglMetadataImportShape>(2, "/shapes/road.str", 5, shapes),
         "/shapes/road.str, roads.shp, shapeId 5"},
        {std::make_unique<ToglMetadataImportShape>(2, "/shapes/road.str", 5, nullptr), "/shapes/road.str"},
        {std::make_unique<ToglMetadataGenerateShape>("g", 5, shapes), "g, roads.shp, shapeId 5"},
        {std::make_unique<ToglMetadataGenerateShape>("g", 5, nullptr), "g, shapeId 5"},
        {std::make_unique<ToglMetadataImportEye>(2, "/l.str", makeFloat3d(1, 2, 3)),
         "/l.str; Lichtpunkt: 1.00000000, 2.00000000, 3.00000000"},
        {std::make_unique<ToglMetadataImportBuilding>(1, "", BUILDING, nullptr), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(c.metadata->getInfo(0), c.info);
    }
    // Buildings name their table's info text; the tables exist only where registered.
    const test::TChildResult child = test::runForked([&] {
        // Has to come before the data set is made, because the source and the tables are looked up
        // among the registered classes. Without it the cast to the test class below could not
        // succeed; a dynamic_cast to a reference throws in that case.
        test::registerTestBuildings();
        ToglMetadataSourceBuildings buildings;
        dynamic_cast<test::TTestBuildingsSource&>(*buildings.source()).m_info = "city.bld";
        buildings.use(); // never given back: the source is not in a manager
        return ToglMetadataImportBuilding(2, "/h.str", BUILDING, &buildings).getInfo(0) + "\n" +
               ToglMetadataGenerateBuilding("B", BUILDING, &buildings).getInfo(0);
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output,
              "/h.str, city.bld\nB, buildingId {0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}, city.bld");
}

// --- point tests against GEOS ---------------------------------------------------------------

std::string pointsText(const std::vector<TFloat2d>& Apoints) {
    // Python reads the coordinates from this text, while the C++ side keeps the full doubles. The
    // two can differ in the last digits, which matters only for a point lying practically on a
    // border.
    std::string text;
    for (const TFloat2d& p : Apoints)
        text += floatToStr(p.x, 12) + " " + floatToStr(p.y, 12) + ";";
    return text;
}

// The generator is passed by reference, so each call continues the same sequence. Adding, removing
// or moving a call changes the points of all later calls in that test.
std::vector<TFloat2d> randomPoints(std::mt19937& Arandom, double Amin, double Amax, int Acount) {
    std::uniform_real_distribution<double> coordinate(Amin, Amax);
    std::vector<TFloat2d> points;
    for (int i = 0; i < Acount; ++i)
        points.push_back(makeFloat2d(coordinate(Arandom), coordinate(Arandom)));
    return points;
}

// One digit per point in the order of the points, without a line end. Callers add "\n" where they
// compare with the raw output of a Python print. A single string also shows at which position the
// two sides disagree.
std::string answers(const std::vector<TFloat2d>& Apoints, const std::function<bool(const TFloat2d&)>& Atest) {
    std::string text;
    for (const TFloat2d& p : Apoints)
        text += Atest(p) ? '1' : '0';
    return text;
}

// The shapely program gets the geometry and the points as "x y;" lists and prints one
// digit per point.
const char* const SHAPELY_PRELUDE = R"(import sys
from shapely.geometry import Point, Polygon, LineString
def pts(t): return [tuple(map(float, p.split())) for p in t.split(';') if p.strip()]
)";

TEST_F(oglMetadataKinds, ShapePointTestsAgreeWithGeosOnRandomPoints) {
    // The fixed seed makes a failure repeatable. All five rounds draw from this one generator, so
    // each round has another ring, line and set of points.
    std::mt19937 random(36);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // A star-like ring around (100, 100) with a square hole, and a polyline through it.
        std::uniform_real_distribution<double> radius(40, 80);
        std::vector<TFloat2d> outer;
        for (int i = 0; i < 12; ++i) {
            // Twelve corners, 30 degrees apart and 40 to 80 units from the centre. The ring cannot
            // cross itself, because the angle grows steadily, and the square hole always fits in:
            // its corners are only about 14 units from (100, 100).
            const double r = radius(random);
            const double angle = i * 2 * M_PI / 12;
            outer.push_back(makeFloat2d(100 + r * std::cos(angle), 100 + r * std::sin(angle)));
        }
        const std::vector<TFloat2d> hole = {makeFloat2d(90, 90), makeFloat2d(110, 90), makeFloat2d(110, 110),
                                            makeFloat2d(90, 110)};
        const std::vector<TFloat2d> line = randomPoints(random, -20, 220, 4);
        auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
        // All three parts belong to shape 0. The flags say whether the part is closed and whether
        // it is a hole, so the ring is an area, the square is cut out of it and the line stays
        // open.
        addShapePart(*shapes, 0, outer, true);
        addShapePart(*shapes, 0, hole, true, true);
        addShapePart(*shapes, 0, line, false);
        const ToglMetadataImportShape shape(1, "S", 0, shapes);
        const ToglMetadataGenerateShape generated("g", 0, shapes);
        const ToglMetadataImportShape other(1, "S", 1, shapes);

        const std::vector<TFloat2d> points = randomPoints(random, -40, 240, 400);
        // The rule being checked: a point is in when it lies in the area or at most 25 units from
        // the line, and a point in the hole is out even if the line passes right beside it. The
        // imported and the generated shape have to give the same answers.
        const std::string expected =
            test::runPython(std::string(SHAPELY_PRELUDE) +
                                R"(area = Polygon(pts(sys.argv[1])); hole = Polygon(pts(sys.argv[2]))
line = LineString(pts(sys.argv[3]))
print(''.join('1' if (area.contains(Point(p)) or line.distance(Point(p)) <= 25) and not hole.contains(Point(p)) else '0'
              for p in pts(sys.argv[4])))
)",
                            {pointsText(outer), pointsText(hole), pointsText(line), pointsText(points)});
        EXPECT_EQ(answers(points, [&](const TFloat2d& p) { return shape.isPointIn(p); }) + "\n", expected);
        EXPECT_EQ(answers(points, [&](const TFloat2d& p) { return generated.isPointIn(p); }) + "\n",
                  expected);
        // A shape the set does not hold contains nothing.
        EXPECT_EQ(answers(points, [&](const TFloat2d& p) { return other.isPointIn(p); }),
                  std::string(points.size(), '0'));
    }
    // The band around lines: 20 units away is in, 30 is not.
    auto* lines = hold(std::make_unique<ToglMetadataSourceShapes>());
    addShapePart(*lines, 2, {makeFloat2d(0, 0), makeFloat2d(100, 0)}, false);
    const ToglMetadataImportShape road(1, "R", 2, lines);
    EXPECT_TRUE(road.isPointIn(makeFloat2d(50, 20)));
    EXPECT_FALSE(road.isPointIn(makeFloat2d(50, 30)));
}

TEST_F(oglMetadataKinds, BuildingPointTestsAgreeWithGeosForClosedAndOpenPolygons) {
    std::mt19937 random(1436);
    const TGUID closedId = BUILDING;
    const TGUID openId = MESH;
    // The footprint repeats its first point at the end and counts as closed, so its inside is
    // tested. The wall below does not, and for it the distance to its edges decides. There is no
    // edge from (100, 80) back to (100, 0).
    const std::vector<TFloat2d> footprint = {makeFloat2d(0, 0),   makeFloat2d(60, 0), makeFloat2d(60, 40),
                                             makeFloat2d(30, 70), makeFloat2d(0, 40), makeFloat2d(0, 0)};
    const std::vector<TFloat2d> wall = {makeFloat2d(100, 0), makeFloat2d(180, 10), makeFloat2d(170, 90),
                                        makeFloat2d(100, 80)};
    std::vector<TFloat2d> points = randomPoints(random, -40, 220, 500);
    // The middle of the open polygon's would-be area lies more than 25 units from it.
    points.push_back(makeFloat2d(140, 45));
    // The building tables are registered in a child only, which answers for every point.
    const test::TChildResult child = test::runForked([&] {
        test::registerTestBuildings();
        auto owned = std::make_unique<ToglMetadataSourceBuildings>();
        ToglMetadataSourceBuildings* buildings = owned.get();
        manager().add(owned.release());
        auto& polygons = dynamic_cast<test::TTestBuildingsSource&>(*buildings->source());
        auto& table = dynamic_cast<test::TTestBuildings&>(*buildings->buildings());
        table.add(closedId, polygons.addPolygon(footprint));
        table.add(openId, polygons.addPolygon(wall));
        // One imported and one generated record, so that both building kinds are covered, the
        // first with the closed polygon and the second with the open one.
        const ToglMetadataImportBuilding closed(1, "H", closedId, buildings);
        const ToglMetadataGenerateBuilding open("g", openId, buildings);
        return answers(points, [&](const TFloat2d& p) { return closed.isPointIn(p); }) + "\n" +
               answers(points, [&](const TFloat2d& p) { return open.isPointIn(p); }) + "\n";
    });
    EXPECT_EQ(child.exitCode, 0);
    const std::string expected =
        test::runPython(std::string(SHAPELY_PRELUDE) +
                            R"(area = Polygon(pts(sys.argv[1])); wall = LineString(pts(sys.argv[2]))
ps = [Point(p) for p in pts(sys.argv[3])]
print(''.join('1' if area.contains(p) else '0' for p in ps))
print(''.join('1' if wall.distance(p) <= 25 else '0' for p in ps))
)",
                        {pointsText(footprint), pointsText(wall), pointsText(points)});
    EXPECT_EQ(child.output, expected);
    // There are 501 points, so the output is 501 digits, a line end, and 501 digits again. The
    // second line starts at index 502 and its last digit, the extra point, stands at 502 + 500 =
    // 1002, which is twice the number of points.
    EXPECT_EQ(child.output[points.size() * 2], '0'); // the point in the middle of the open one
}

TEST_F(oglMetadataKinds, TaskResultsAgreeWithGeosOnAreaLengthPartsHolesAndPoints) {
    std::mt19937 random(14360);
    auto* results = hold(std::make_unique<ToglMetadataSourceTaskResults>("Noise"));
    const std::vector<TFloat2d> outer = {makeFloat2d(0, 0), makeFloat2d(100, 0), makeFloat2d(100, 100),
                                         makeFloat2d(0, 100), makeFloat2d(0, 0)};
    // A triangle with its apex somewhere above its base, counter-clockwise.
    const TFloat2d apex = randomPoints(random, 160, 240, 1).front();
    const std::vector<TFloat2d> island = {makeFloat2d(150, 0), makeFloat2d(250, 0), apex,
                                          makeFloat2d(150, 0)};
    const std::vector<TFloat2d> hole = {makeFloat2d(20, 20), makeFloat2d(40, 20), makeFloat2d(40, 40),
                                        makeFloat2d(20, 40), makeFloat2d(20, 20)};
    // The three outlines share one mesh id and have numbers of their own; the last argument marks
    // the hole. Their order is square, hole, island, so the hole is not simply the last outline
    // added.
    addResultOutline(*results, MESH, 1, outer, false);
    addResultOutline(*results, MESH, 2, hole, true);
    addResultOutline(*results, MESH, 3, island, false);
    const ToglMetadataTaskResult result(MESH, results);

    double area = 0;
    double length = 0;
    int32_t parts = 0;
    int32_t holes = 0;
    // The hole is subtracted from the area, but its edge is added to the length and it counts as a
    // part. With an apex at y = 200 the area would be 10000 - 400 + 100 * 200 / 2 = 19600, and
    // there are 3 parts, 1 of them a hole.
    results->getInfo(MESH, area, length, parts, holes);
    const std::vector<TFloat2d> points = randomPoints(random, -20, 260, 400);
    std::istringstream judged(test::runPython(
        std::string(SHAPELY_PRELUDE) + R"(outer = Polygon(pts(sys.argv[1])); hole = Polygon(pts(sys.argv[2]))
island = Polygon(pts(sys.argv[3]))
print(repr(outer.area + island.area - hole.area))
print(repr(outer.length + hole.length + island.length))
print(''.join('1' if (outer.contains(Point(p)) or island.contains(Point(p))) and not hole.contains(Point(p)) else '0'
              for p in pts(sys.argv[4])))
)",
        {pointsText(outer), pointsText(hole), pointsText(island), pointsText(points)}));
    double geosArea = 0;
    double geosLength = 0;
    std::string inside;
    // Reading with >> splits at white space, so the two numbers and the row of digits arrive one
    // by one and the last line end is dropped. That is why answers() is compared without an added
    // "\n" here.
    judged >> geosArea >> geosLength >> inside;
    EXPECT_NEAR(area, geosArea, 1e-6);
    EXPECT_NEAR(length, geosLength, 1e-6);
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(holes, 1);
    EXPECT_EQ(answers(points, [&](const TFloat2d& p) { return result.isPointIn(p); }), inside);
    EXPECT_EQ(result.getString(), "Noise");
}

} // namespace
} // namespace vx
