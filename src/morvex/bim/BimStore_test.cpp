/*
 * Checks BimStore through its public interface and, where a file is involved, also through the
 * sqlite3 command, so that a storage is not judged by its own reading alone. The usual path is to
 * fill a store, save it, let it close at the end of a scope, and then open the file again and find
 * the objects by GUID. Later tests damage files, fork processes that hold or kill a storage, limit
 * file growth and drop write permission. Code in such a child process reports by returning a text,
 * which the parent compares.
 */
#include "morvex/bim/BimStore.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "EngineLogLines.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "morvex/Log.h"
#include "morvex/bim/BimVocabulary.h"

namespace vx::morvex {
namespace {

using test::runCommand;
using test::shellQuote;

// Returns an owned string because the store names attributes by id text and some tests append a
// number to it.
std::string attributeId(BimAttributeOrdinal Aattribute) {
    return std::string(bimAttribute(uint32_t(Aattribute)).id);
}
std::string familyId(BimFamilyOrdinal Afamily) {
    return std::string(bimFamilyId(uint32_t(Afamily)));
}

// A file that does not open counts as a test failure here. Tests that expect a refusal, and code
// in child processes that must hand the reason back as text, call BimStore::open themselves.
std::unique_ptr<BimStore> openStore(const std::string& Apath, bool* aimExisted = nullptr) {
    bool existed = false;
    std::string error;
    auto store = BimStore::open(Apath, existed, error);
    EXPECT_NE(store, nullptr) << error;
    if (aimExisted != nullptr) {
        *aimExisted = existed;
    }
    return store;
}

std::unique_ptr<BimStore> temporaryStore() {
    std::string error;
    auto store = BimStore::openTemporary(error);
    EXPECT_NE(store, nullptr) << error;
    return store;
}

// sqlite3's own verdict on a file, and one query through it.
std::string sqlite(const std::string& Apath, const std::string& Asql) {
    // Both arguments are quoted for the shell, since the SQL has spaces and apostrophes of its
    // own. The output keeps its line end, which is why expected results read "ok\n" or "2\n"; a
    // query without a row gives an empty string.
    return runCommand("sqlite3 " + shellQuote(Apath) + " " + shellQuote(Asql));
}
// The integrity check prints the single line "ok" for a sound file and a list of problems
// otherwise, so the whole output is compared.
void expectIntact(const std::string& Apath) {
    EXPECT_EQ(sqlite(Apath, "PRAGMA integrity_check"), "ok\n") << Apath;
}

// The third number is the day of the week, not the day: the record reads 13 December 2026, a
// Sunday (0), 16:05:59.999. The XML export test expects this time as text.
BimSystemTime someTime() {
    return {2026, 12, 0, 13, 16, 5, 59, 999};
}

// The seed goes into two fields, so different seeds give different GUIDs and none is nil. Seed 9,
// for example, makes the first field 0x09121B24.
TGUID someGuid(uint8_t Aseed) {
    TGUID guid{0x01020304u * Aseed, 0x0506, 0x0708, {Aseed, 1, 2, 3, 4, 5, 6, 7}};
    return guid;
}

// Every value type, with values at the ends of their ranges.
std::vector<std::pair<std::string, BimValue>> valuesOfEveryType(const TGUID& Areferenced) {
    // The first text is used as the attribute id, and since an attribute keeps one type, each
    // sample needs an id of its own. "00123" would lose its zeros if it were turned into a number
    // on the way. The reference takes the caller's GUID, so a test can choose one that resolves to
    // a real object. There are 14 entries, and tests compare counts with the size of this list.
    return {
        {"int32 low", BimValue::int32(std::numeric_limits<int32_t>::min())},
        {"int32 high", BimValue::int32(std::numeric_limits<int32_t>::max())},
        {"int64 low", BimValue::int64(std::numeric_limits<int64_t>::min())},
        {"int64 high", BimValue::int64(std::numeric_limits<int64_t>::max())},
        {"float32", BimValue::float32(3.1415927f)},
        {"float32 tiny", BimValue::float32(std::numeric_limits<float>::denorm_min())},
        {"float64", BimValue::float64(-1.2345678901234567e-300)},
        {"float64 big", BimValue::float64(std::numeric_limits<double>::max())},
        {"text", BimValue::text("Straße \xE2\x82\xAC 12\nsecond line")},
        {"text number", BimValue::text("00123")},
        {"location", BimValue::location("/data/survey/ortho 1.tif")},
        {"bool", BimValue::boolean(true)},
        {"datetime", BimValue::dateTime(someTime())},
        {"reference", BimValue::reference(Areferenced)},
    };
}

TEST(BimStore, EveryValueTypeSurvivesSaveAndReopen) {
    test::TTempDir dir;
    const std::string path = dir.file("values_bim.db");
    TGUID objectGuid;
    TGUID targetGuid;
    {
        bool existed = true;
        auto store = openStore(path, &existed);
        ASSERT_NE(store, nullptr);
        EXPECT_FALSE(existed);
        const int64_t object = store->createObject("holder");
        const int64_t target = store->createObject("target");
        // The GUIDs are kept outside the scope because they identify the objects after reopening;
        // row numbers are looked up afresh from them.
        objectGuid = store->objectGuid(object);
        targetGuid = store->objectGuid(target);
        for (const auto& [id, value] : valuesOfEveryType(targetGuid)) {
            ASSERT_TRUE(store->setValue(object, id, value)) << id << ": " << store->lastError();
        }
        ASSERT_TRUE(store->save()) << store->lastError();
    }
    expectIntact(path);
    // What sqlite3 sees is the plain data: the number-like text stays a text.
    EXPECT_EQ(sqlite(path, "SELECT typeof(v.data) FROM value v JOIN attribute a ON a.id = v.attribute "
                           "WHERE a.key = 'text number'"),
              "text\n");

    bool existed = false;
    auto store = openStore(path, &existed);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(existed);
    const int64_t object = store->objectByGuid(objectGuid);
    ASSERT_NE(object, 0);
    EXPECT_EQ(store->genericName(object), "holder");
    for (const auto& [id, expected] : valuesOfEveryType(targetGuid)) {
        BimValue value;
        ASSERT_TRUE(store->getValue(object, id, value)) << id;
        EXPECT_EQ(value, expected) << id;
        // The type belongs to the attribute definition, so this shows that the definition came
        // back from the file along with the value.
        EXPECT_EQ(store->attributeInfo(store->attributeRow(id))->valueType, expected.type) << id;
    }
    EXPECT_EQ(store->referencedObject(object, "reference"), store->objectByGuid(targetGuid));
    // The count catches values that the loop above cannot see, such as a duplicate or a stray
    // extra one: 14 were written, so 14 must be assigned.
    EXPECT_EQ(store->assignedAttributes(object).size(), valuesOfEveryType(targetGuid).size());
}

TEST(BimStore, MissingValuesReadAsDefaults) {
    auto store = temporaryStore();
    const int64_t object = store->createObject();
    for (const auto& [id, sample] : valuesOfEveryType(someGuid(1))) {
        // Defining the attribute without writing a value gives the store a type to take the
        // default from: "int32 low" must read as the int32 0 and "text" as an empty text.
        ASSERT_TRUE(store->defineAttribute(id, sample.type, 0)) << id;
        // The output starts as a non-default sample, so the comparison passes only if getValue
        // overwrites it even while returning false.
        BimValue value = sample;
        EXPECT_FALSE(store->getValue(object, id, value)) << id;
        EXPECT_EQ(value, BimValue::defaultOf(sample.type)) << id;
        EXPECT_FALSE(store->hasValue(object, id));
    }
    // An id without a definition has no type to choose a default by; still the 5 must not survive,
    // and the value reads as 0.
    BimValue value = BimValue::int32(5);
    EXPECT_FALSE(store->getValue(object, "never defined", value));
    EXPECT_EQ(value.asInt(), 0);
}

TEST(BimStore, SetOrRemoveIfDefault) {
    auto store = temporaryStore();
    const int64_t object = store->createObject();
    const int64_t target = store->createObject();
    // The samples lie close to their defaults on purpose: a single space is not an empty text, and
    // 1e-9 is not zero. They must be stored, while the exact default in the last column must
    // remove the value.
    const struct {
        const char* id;
        BimValue value;
        BimValue defaultValue;
    } cases[] = {
        {"i32", BimValue::int32(255), BimValue::int32(0)},
        {"i64", BimValue::int64(-1), BimValue::int64(0)},
        {"f64", BimValue::float64(1e-9), BimValue::float64(0.0)},
        {"text", BimValue::text(" "), BimValue::text("")},
        {"location", BimValue::location("a"), BimValue::location("")},
        {"bool", BimValue::boolean(true), BimValue::boolean(false)},
        {"reference", BimValue::reference(store->objectGuid(target)), BimValue::reference(GUID_NULL)},
    };
    for (const auto& entry : cases) {
        ASSERT_TRUE(store->setOrRemoveIfDefault(object, entry.id, entry.value)) << entry.id;
        BimValue read;
        EXPECT_TRUE(store->getValue(object, entry.id, read)) << entry.id;
        EXPECT_EQ(read, entry.value) << entry.id;
        ASSERT_TRUE(store->setOrRemoveIfDefault(object, entry.id, entry.defaultValue)) << entry.id;
        EXPECT_FALSE(store->hasValue(object, entry.id)) << entry.id;
        // Removing what is not there is no failure either.
        EXPECT_TRUE(store->setOrRemoveIfDefault(object, entry.id, entry.defaultValue)) << entry.id;
    }
    // A default of another type does not remove a value it cannot be.
    ASSERT_TRUE(store->setValue(object, "i32", BimValue::int32(3)));
    EXPECT_FALSE(store->setOrRemoveIfDefault(object, "i32", BimValue::text("")));
    EXPECT_TRUE(store->hasValue(object, "i32"));
}

TEST(BimStore, AttributeTypesAreFixedOnceGiven) {
    auto store = temporaryStore();
    const int64_t object = store->createObject();
    const std::string minX = attributeId(BimAttributeOrdinal::SECTOR_MINX);
    // A predefined attribute has no type until it is first written.
    EXPECT_TRUE(store->canAddAttribute(minX, BIM_TYPE_INT64));
    // This first write fixes the type as FLOAT64. From here on INT64 is turned down, although the
    // same question was answered with yes two lines earlier.
    ASSERT_TRUE(store->setValue(object, minX, BimValue::float64(12.5)));
    EXPECT_FALSE(store->canAddAttribute(minX, BIM_TYPE_INT64));
    EXPECT_TRUE(store->canAddAttribute(minX, BIM_TYPE_FLOAT64));
    // No conversion takes place, even though 12 would fit a double exactly. The refused write must
    // also leave the stored 12.5 as it was, which the next lines read back.
    EXPECT_FALSE(store->setValue(object, minX, BimValue::int64(12)));
    BimValue value;
    ASSERT_TRUE(store->getValue(object, minX, value));
    EXPECT_EQ(value, BimValue::float64(12.5));

    const uint32_t format100 = 100;
    const uint32_t format0 = 0;
    // The format counts only when the caller passes one. With the attribute defined as FLOAT64
    // with format 100, asking for 100 succeeds and asking for 0 fails, although the type is the
    // same.
    EXPECT_NE(store->defineAttribute("chainage", BIM_TYPE_FLOAT64, 100), 0);
    EXPECT_TRUE(store->canAddAttribute("chainage", BIM_TYPE_FLOAT64, &format100));
    EXPECT_FALSE(store->canAddAttribute("chainage", BIM_TYPE_FLOAT64, &format0));
    EXPECT_TRUE(store->canAddAttribute("unknown yet", BIM_TYPE_USTRING));
    // An unknown id is normally free to be defined, but 4711 is none of the value type codes, so
    // the answer is no. setValue would define the attribute on the way and has to refuse it for
    // the same reason.
    EXPECT_FALSE(store->canAddAttribute("unknown yet", 4711));
    EXPECT_FALSE(store->setValue(object, "bad type", BimValue{4711, int64_t(1)}));
    // Zero is the answer for failure, as rows are numbered from 1; an empty id cannot name an
    // attribute.
    EXPECT_EQ(store->defineAttribute("", BIM_TYPE_INT32, 0), 0);
}

TEST(BimStore, FamiliesComponentsAndSettableAttributes) {
    auto store = temporaryStore();
    const int64_t object = store->createObject("sector 1");
    const std::string sector = familyId(BimFamilyOrdinal::SECTOR);
    const std::string minX = attributeId(BimAttributeOrdinal::SECTOR_MINX);
    // The object carries no family yet. SECTOR_MINX belongs to one and is refused, while the next
    // attribute is accepted because it belongs to none, whatever its prefix suggests. An unknown
    // id is refused too, although setValue would define it.
    EXPECT_FALSE(store->hasSettableAttribute(object, minX));
    EXPECT_TRUE(store->hasSettableAttribute(object, attributeId(BimAttributeOrdinal::SEWAGEPIPE_ZFROM)));
    EXPECT_FALSE(store->hasSettableAttribute(object, "no such attribute"));
    ASSERT_TRUE(store->addFamily(object, sector));
    EXPECT_TRUE(store->hasFamily(object, sector));
    EXPECT_TRUE(store->hasSettableAttribute(object, minX));
    // The row is asked for with false, so it is looked up and not created: addFamily above must
    // have entered the family.
    const BimFamilyInfo info = store->familyInfo(store->familyRow(sector, false));
    EXPECT_EQ(info.id, "SECTOR");
    EXPECT_TRUE(info.system);
    // A predefined family brings its attributes along.
    EXPECT_EQ(store->familyAttributes(store->familyRow(sector, false)).size(), 65u);

    // Three values are written: one attribute of SECTOR, one program attribute and one predefined
    // attribute without a family. The two queries below must split them 1 to 2, and the SECTOR
    // list must leave out its other 64 attributes, which have no value here.
    ASSERT_TRUE(store->setValue(object, minX, BimValue::float64(1.0)));
    ASSERT_TRUE(store->setValue(object, "own note", BimValue::text("free")));
    ASSERT_TRUE(
        store->setValue(object, attributeId(BimAttributeOrdinal::BASE_INFO), BimValue::text("no family")));
    EXPECT_EQ(store->assignedAttributesOfFamily(object, store->familyRow(sector, false)),
              std::vector<int64_t>{store->attributeRow(minX)});
    EXPECT_EQ(store->assignedAttributesWithoutFamily(object).size(), 2u);

    // A program family with an attribute of its own.
    const int64_t meta = store->familyRow(familyId(BimFamilyOrdinal::META), true);
    ASSERT_TRUE(store->addFamilyAttribute(meta, "camera", BIM_TYPE_USTRING, 0));
    // The type matches the one minX got above, so the refusal comes from the family: an attribute
    // belongs to one family and is not moved to another.
    EXPECT_FALSE(store->addFamilyAttribute(meta, minX, BIM_TYPE_FLOAT64, 0)); // already in SECTOR
    EXPECT_FALSE(store->addFamilyAttribute(meta, "camera 2", 4711, 0));
    EXPECT_EQ(store->attributeInfo(store->attributeRow("camera"))->family, meta);

    // With false the object loses the family but keeps the values, so minX stays readable on an
    // object that no longer carries SECTOR.
    ASSERT_TRUE(store->removeObjectFamily(object, sector, false));
    EXPECT_TRUE(store->hasValue(object, minX));
    // The family is added back so that the second removal, this time with values, has something to
    // remove. It must take minX and leave "own note", which belongs to no family.
    ASSERT_TRUE(store->addFamily(object, sector));
    ASSERT_TRUE(store->removeObjectFamily(object, sector, true));
    EXPECT_FALSE(store->hasValue(object, minX));
    EXPECT_TRUE(store->hasValue(object, "own note"));
    EXPECT_TRUE(store->objectFamilies(object).empty());
    // The two values without a family are still there; this call must remove them as well.
    ASSERT_TRUE(store->removeAllValues(object));
    EXPECT_TRUE(store->assignedAttributes(object).empty());
}

TEST(BimStore, ReferencesAndTablesOfReferringObjects) {
    auto store = temporaryStore();
    const std::string table = attributeId(BimAttributeOrdinal::SECTORS_SECTORS);
    const std::string member = attributeId(BimAttributeOrdinal::SECTOR_SECTORS);
    const int64_t owner = store->createObject("sectors");
    const int64_t other = store->createObject("other sectors");
    // A table keeps no list of members. It names the reference attribute to search by, so members
    // appear through their own values and setTable can come before any of them exists.
    ASSERT_TRUE(store->setTable(owner, table, member));
    ASSERT_TRUE(store->setTable(other, table, member));
    std::vector<int64_t> mine;
    for (int i = 0; i < 4; ++i) {
        const int64_t sector = store->createObject("sector " + std::to_string(i));
        // Sector 2 points to the other owner, so the first table must list sectors 0, 1 and 3 and
        // the second just one. Two tables on the same attribute show that the search goes by owner
        // as well.
        const bool toOwner = i != 2;
        ASSERT_TRUE(
            store->setValue(sector, member, BimValue::reference(store->objectGuid(toOwner ? owner : other))));
        if (toOwner) {
            mine.push_back(sector);
        }
    }
    // The comparison includes the order: members come back in the order in which they were
    // created.
    EXPECT_EQ(store->tableMembers(owner, table), mine);
    EXPECT_EQ(store->tableMembers(other, table).size(), 1u);
    EXPECT_TRUE(store->tableMembers(owner, "no table").empty());
    EXPECT_TRUE(store->tableMembers(owner, member).empty()); // a reference attribute is no table here

    // A removed member leaves the table; a removed owner leaves dangling references that
    // still tell which GUID they name but resolve to no object.
    ASSERT_TRUE(store->removeObject(mine.front()));
    EXPECT_EQ(store->tableMembers(owner, table), std::vector<int64_t>(mine.begin() + 1, mine.end()));
    // The GUID has to be read before the owner is removed, since the row cannot tell it
    // afterwards.
    const TGUID ownerGuid = store->objectGuid(owner);
    ASSERT_TRUE(store->removeObject(owner));
    BimValue value;
    EXPECT_TRUE(store->getValue(mine.back(), member, value));
    EXPECT_EQ(value.asGuid(), ownerGuid);
    // getValue still succeeds and returns the GUID, while the lookup of the object gives 0.
    // Callers must be ready for a value that leads nowhere.
    EXPECT_EQ(store->referencedObject(mine.back(), member), 0);

    // A nil reference removes the value; a table cannot use a non-reference attribute.
    ASSERT_TRUE(store->setValue(mine.back(), member, BimValue::reference(GUID_NULL)));
    EXPECT_FALSE(store->hasValue(mine.back(), member));
    ASSERT_TRUE(store->setValue(other, "plain number", BimValue::int32(1)));
    EXPECT_FALSE(store->setTable(other, table, "plain number"));
}

TEST(BimStore, NumberedAttributesJoinTheirBaseFamily) {
    test::TTempDir dir;
    const std::string path = dir.file("numbered_bim.db");
    const std::string dop = attributeId(BimAttributeOrdinal::SECTOR_DOP);
    const std::string texture = attributeId(BimAttributeOrdinal::BUILDING_TEXLOCATION0);
    TGUID sectorGuid;
    {
        auto store = openStore(path);
        const int64_t sector = store->createObject("sector");
        sectorGuid = store->objectGuid(sector);
        ASSERT_TRUE(store->addFamily(sector, familyId(BimFamilyOrdinal::SECTOR)));
        // A numbered id is the id of a predefined attribute, a space and a number. None of these
        // 30 attributes is predefined itself; the first write has to recognise the base and enter
        // the new attribute in the family of the base.
        for (uint32_t n = 1; n <= 30; ++n) {
            const int64_t picture = store->createObject("picture " + std::to_string(n));
            ASSERT_TRUE(store->setValue(sector, bimNumberedId(uint32_t(BimAttributeOrdinal::SECTOR_DOP), n),
                                        BimValue::reference(store->objectGuid(picture))));
        }
        // The object carries SECTOR and not BUILDING, yet the write succeeds: setValue does not
        // ask whether the object has the family, which is what hasSettableAttribute is for.
        ASSERT_TRUE(store->setValue(sector, texture + " 1", BimValue::location("/t/roof.dds")));
        // The leading zero makes this an ordinary program attribute. Otherwise "1" and "01" would
        // be two spellings of one number; it must end up with family 0.
        ASSERT_TRUE(store->setValue(sector, dop + " 01", BimValue::text("not numbered")));
        ASSERT_TRUE(store->save());
    }
    expectIntact(path);
    auto store = openStore(path);
    const int64_t sector = store->objectByGuid(sectorGuid);
    // The first, a middle and the last number are looked up after reopening, so the name and
    // family must come from the file and not from a cache of the writing store.
    for (uint32_t n : {1u, 25u, 30u}) {
        const std::string id = dop + " " + std::to_string(n);
        const BimAttributeInfo* info = store->attributeInfo(store->attributeRow(id));
        ASSERT_NE(info, nullptr) << id;
        EXPECT_EQ(info->name, "DOP " + std::to_string(n));
        EXPECT_EQ(info->family, store->familyRow(familyId(BimFamilyOrdinal::SECTOR), false));
        // Taking the family and name from a predefined attribute does not make the numbered one
        // predefined.
        EXPECT_FALSE(info->system);
        EXPECT_EQ(store->genericName(store->referencedObject(sector, id)), "picture " + std::to_string(n));
    }
    EXPECT_EQ(store->attributeInfo(store->attributeRow(texture + " 1"))->family,
              store->familyRow(familyId(BimFamilyOrdinal::BUILDING), false));
    EXPECT_EQ(store->attributeInfo(store->attributeRow(dop + " 01"))->family, 0);
    // Of the 32 values written, the building texture and the " 01" text do not count here, which
    // leaves the 30 numbered references.
    EXPECT_EQ(store->assignedAttributesOfFamily(sector, store->familyRow("SECTOR", false)).size(), 30u);
}

// Ids, names and texts that would break a statement built by pasting are plain data here.
TEST(BimStore, HostileTextsAreStoredAsData) {
    test::TTempDir dir;
    const std::string path = dir.file("hostile_bim.db");
    // The last text is given with its length of 10, since without it the string would end at the
    // embedded zero byte. The one before begins like a numbered attribute id but continues with
    // SQL, so it must not be taken for number 1.
    const std::vector<std::string> texts = {
        "it's",
        "\"quoted\"",
        "a;b",
        "x'); DROP TABLE object; --",
        "' OR '1'='1",
        "SELECT * FROM value",
        "%_*",
        "\\",
        "SECTOR_DOP 1; DELETE FROM attribute",
        std::string("nul\0inside", 10),
    };
    TGUID guid;
    {
        auto store = openStore(path);
        const int64_t holder = store->createObject("holder");
        guid = store->objectGuid(holder);
        // Each text serves as an attribute id, a value, an object name and a family id, so it
        // passes through the different statements that write and look up these things.
        for (const std::string& text : texts) {
            ASSERT_TRUE(store->setValue(holder, text, BimValue::text(text))) << text;
            const int64_t named = store->createObject(text);
            ASSERT_TRUE(store->addFamily(named, text)) << text;
            EXPECT_EQ(store->objectByFamilyAndName(text, text), named) << text;
        }
        ASSERT_TRUE(store->save());
    }
    expectIntact(path);
    // One object per text and the holder make 11. A statement that ran the DROP or DELETE in a
    // text would change this count or make the query fail.
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object"), std::to_string(texts.size() + 1) + "\n");
    // The doubled apostrophe is SQL's way to write one inside quotes; the stored id is it's, with
    // a single one.
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM attribute WHERE key = 'it''s'"), "1\n");
    auto store = openStore(path);
    const int64_t holder = store->objectByGuid(guid);
    for (const std::string& text : texts) {
        BimValue value;
        ASSERT_TRUE(store->getValue(holder, text, value)) << text;
        EXPECT_EQ(value.asText(), text);
        EXPECT_NE(store->objectByFamilyAndName(text, text), 0) << text;
    }
    // The id is cut one character short of a stored one, so a lookup by prefix or pattern would
    // wrongly find it.
    EXPECT_FALSE(store->hasValue(holder, "it'"));
    // The family exists and holds one object, named like the family. Were the text to act as a
    // condition, it would be true for all rows; as data, it leaves nothing named "x" to find.
    EXPECT_EQ(store->objectByFamilyAndName("' OR '1'='1", "x"), 0);
}

TEST(BimStore, FindsObjectsByIdsFamilyAndName) {
    auto store = temporaryStore();
    const TGUID foreign = someGuid(9);
    const int64_t element = store->createObject({}, &foreign);
    EXPECT_EQ(store->objectByForeignId(foreign), element);
    // A foreign id stands for one object: asking again with the same id gives back the existing
    // row and makes no second object.
    EXPECT_EQ(store->createObject("again", &foreign), element);
    EXPECT_EQ(store->objectByForeignId(someGuid(10)), 0);
    EXPECT_EQ(store->objectByGuid(someGuid(10)), 0);
    EXPECT_EQ(store->objectByGuid(store->objectGuid(element)), element);

    const std::string colour = familyId(BimFamilyOrdinal::COLORSPECIFIC);
    EXPECT_EQ(store->objectByFamilyAndName(colour, "red"), 0);
    const int64_t red = store->createObject("red");
    const int64_t renamed = store->createObject("blue");
    ASSERT_TRUE(store->addFamily(red, colour));
    ASSERT_TRUE(store->addFamily(renamed, colour));
    EXPECT_EQ(store->objectByFamilyAndName(colour, "red"), red);
    // The base name, where set, is the name the object goes by.
    ASSERT_TRUE(
        store->setValue(renamed, attributeId(BimAttributeOrdinal::BASE_NAME), BimValue::text("green")));
    EXPECT_EQ(store->genericName(renamed), "green");
    EXPECT_EQ(store->objectByFamilyAndName(colour, "green"), renamed);
    // Once BASE_NAME is set, the name given at creation stops finding the object. A search that
    // compared the creation name alone would fail on "green" and succeed here.
    EXPECT_EQ(store->objectByFamilyAndName(colour, "blue"), 0);
    // The object "red" exists but does not carry this family, so name and family must both match.
    EXPECT_EQ(store->objectByFamilyAndName(familyId(BimFamilyOrdinal::MATERIAL), "red"), 0);
    EXPECT_EQ(store->objectsByFamily(colour), (std::vector<int64_t>{red, renamed}));

    const int64_t application = store->applicationObject("vireo", "0123abcd");
    EXPECT_NE(application, 0);
    EXPECT_EQ(store->applicationObject("vireo", "0123abcd"), application);
    // Name and changeset together identify an application object; the same program with another
    // changeset gets its own.
    EXPECT_NE(store->applicationObject("vireo", "ffff"), application);
    const int64_t range = store->projectRangeObject(100.0, 250.5);
    EXPECT_NE(range, 0);
    EXPECT_EQ(store->projectRangeObject(100.0, 250.5), range);
    // The ends are compared exactly, with no tolerance and no overlap test, so 250.0 instead of
    // 250.5 makes a new range.
    EXPECT_NE(store->projectRangeObject(100.0, 250.0), range);
}

TEST(BimStore, MultiLineTexts) {
    auto store = temporaryStore();
    const int64_t object = store->createObject();
    const std::string id = attributeId(BimAttributeOrdinal::ANNOTATION_TEXT);
    // The list starts with a leftover entry to show that multiLine empties it even when it returns
    // false.
    std::vector<std::string> lines{"stale"};
    EXPECT_FALSE(store->multiLine(object, id, lines));
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(store->addLine(object, id, "first", lines));
    // An empty line counts as a line. The joined text has two line feeds in a row between "first"
    // and "third", and splitting it must give three entries again.
    ASSERT_TRUE(store->addLine(object, id, "", lines));
    ASSERT_TRUE(store->addLine(object, id, "third", lines));
    const std::vector<std::string> expected{"first", "", "third"};
    EXPECT_EQ(lines, expected);
    ASSERT_TRUE(store->multiLine(object, id, lines));
    EXPECT_EQ(lines, expected);
}

TEST(BimStore, CopiesObjectsBetweenStorages) {
    auto source = temporaryStore();
    auto target = temporaryStore();
    // The target already holds the predefined families before the copy arrives, so copyObject has
    // to match them by id and must not enter them a second time.
    ASSERT_TRUE(target->registerAllFamilies());
    EXPECT_EQ(target->allFamilies().size(), BIM_FAMILY_COUNT);
    const TGUID foreign = someGuid(3);
    const int64_t owner = source->createObject("assembly", &foreign);
    const std::string meta = familyId(BimFamilyOrdinal::META);
    ASSERT_TRUE(source->addFamily(owner, meta));
    // "lens" is defined by the program and unknown to the target. The copy must carry over its
    // definition with the family, not just the value.
    ASSERT_TRUE(source->addFamilyAttribute(source->familyRow(meta, false), "lens", BIM_TYPE_USTRING, 0));
    ASSERT_TRUE(source->setValue(owner, "lens", BimValue::text("35 mm")));
    ASSERT_TRUE(
        source->setValue(owner, attributeId(BimAttributeOrdinal::ASSEMBLY_ZEROX), BimValue::float64(5.25)));
    ASSERT_TRUE(source->setValue(owner, "taken", BimValue::dateTime(someTime())));
    ASSERT_TRUE(source->setTable(owner, attributeId(BimAttributeOrdinal::ASSEMBLY_ELEMENTS),
                                 attributeId(BimAttributeOrdinal::ASSEMBLYELEMENT_ASSEMBLY)));

    const int64_t copy = target->copyObject(*source, owner);
    ASSERT_NE(copy, 0) << target->lastError();
    EXPECT_EQ(target->objectGuid(copy), source->objectGuid(owner));
    EXPECT_EQ(target->objectByForeignId(foreign), copy);
    EXPECT_EQ(target->genericName(copy), "assembly");
    EXPECT_TRUE(target->hasFamily(copy, meta));
    EXPECT_EQ(target->attributeInfo(target->attributeRow("lens"))->family, target->familyRow(meta, false));
    // Row numbers are private to a storage, so the attribute is translated through its id before
    // the target is asked.
    for (int64_t attribute : source->assignedAttributes(owner)) {
        const std::string id = source->attributeInfo(attribute)->id;
        BimValue expected;
        BimValue actual;
        source->getValue(owner, attribute, expected);
        EXPECT_TRUE(target->getValue(copy, id, actual)) << id;
        EXPECT_EQ(actual, expected) << id;
    }
    // A member written in the target shows in the copied table.
    const int64_t element = target->createObject("element");
    // The table definition came across with the object, but no member did. Because the copy keeps
    // its GUID, a reference made in the target is enough to fill the table.
    ASSERT_TRUE(target->setValue(element, attributeId(BimAttributeOrdinal::ASSEMBLYELEMENT_ASSEMBLY),
                                 BimValue::reference(target->objectGuid(copy))));
    EXPECT_EQ(target->tableMembers(copy, attributeId(BimAttributeOrdinal::ASSEMBLY_ELEMENTS)),
              std::vector<int64_t>{element});
    // Copying again replaces the earlier copy instead of adding a second object.
    EXPECT_NE(target->copyObject(*source, owner), 0);
    EXPECT_EQ(target->objectsByFamily(meta).size(), 1u);
    // A row that the source does not have gives 0.
    EXPECT_EQ(target->copyObject(*source, 9999), 0);
}

TEST(BimStore, TemporaryStoragesSaveOnlyElsewhere) {
    test::TTempDir dir;
    auto store = temporaryStore();
    EXPECT_TRUE(store->isTemporary());
    const int64_t object = store->createObject("kept");
    ASSERT_TRUE(store->setValue(object, "n", BimValue::int64(42)));
    // There is no file behind this storage, so a save has nowhere to go and reports false; the
    // unsaved state must still be complete enough for saveExternal below.
    EXPECT_FALSE(store->save());
    const std::string copy = dir.file("copy_bim.db");
    ASSERT_TRUE(store->saveExternal(copy)) << store->lastError();
    expectIntact(copy);
    auto reopened = openStore(copy);
    BimValue value;
    EXPECT_TRUE(reopened->getValue(reopened->objectByGuid(store->objectGuid(object)), "n", value));
    EXPECT_EQ(value.asInt(), 42);
}

TEST(BimStore, SaveExternalMapAndReset) {
    test::TTempDir dir;
    const std::string path = dir.file("main_bim.db");
    const std::string external = dir.file("external_bim.db");
    const std::string mapped = dir.file("mapped_bim.db");
    auto store = openStore(path);
    const int64_t saved = store->createObject("saved");
    ASSERT_TRUE(store->save());
    const int64_t unsaved = store->createObject("unsaved");
    // Replacing a foreign file is what the caller asked for.
    dir.write("external_bim.db", "old content");
    ASSERT_TRUE(store->saveExternal(external)) << store->lastError();
    // Onto its own file: a plain save.
    EXPECT_TRUE(store->saveExternal(path)) << store->lastError();
    ASSERT_TRUE(store->map(mapped)) << store->lastError();
    EXPECT_EQ(store->path(), mapped);
    const int64_t afterMap = store->createObject("after map");
    ASSERT_TRUE(store->save());
    // The counts follow from the order of calls. The main file has 2 because saveExternal onto it
    // saved "unsaved" as well, and it stays at 2 once the storage has moved. The external copy has
    // 2. The mapped file got "after map" with the last save, so it has 3.
    for (const auto& [file, count] : {std::pair{path, 2}, {external, 2}, {mapped, 3}}) {
        expectIntact(file);
        EXPECT_EQ(sqlite(file, "SELECT count(*) FROM object"), std::to_string(count) + "\n") << file;
    }
    // Row numbers taken before map still address the same objects afterwards, so callers need not
    // look them up again.
    EXPECT_EQ(store->genericName(unsaved), "unsaved");
    EXPECT_EQ(store->genericName(afterMap), "after map");
    EXPECT_NE(store->objectByGuid(store->objectGuid(saved)), 0);

    // Without removing files, the emptying is an unsaved change like any other: sqlite3 still
    // counts 3 objects until save is called.
    ASSERT_TRUE(store->reset(false));
    EXPECT_EQ(store->objectByGuid(store->objectGuid(saved)), 0);
    EXPECT_EQ(sqlite(mapped, "SELECT count(*) FROM object"), "3\n"); // not saved yet
    ASSERT_TRUE(store->save());
    EXPECT_EQ(sqlite(mapped, "SELECT count(*) FROM object"), "0\n");

    auto other = openStore(external);
    // With true the file itself is made anew, so sqlite3 sees 0 objects without a save, and the
    // storage must accept new objects right away.
    ASSERT_TRUE(other->reset(true));
    EXPECT_EQ(sqlite(external, "SELECT count(*) FROM object"), "0\n");
    const int64_t fresh = other->createObject("fresh");
    EXPECT_NE(fresh, 0);
    ASSERT_TRUE(other->save());
    expectIntact(external);
}

TEST(BimStore, XmlExportIsWellFormed) {
    test::TTempDir dir;
    auto store = temporaryStore();
    const int64_t object = store->createObject("a <b> & \"c\"");
    ASSERT_TRUE(store->addFamily(object, "BASE"));
    // The reference points to the object itself, which gives the export a GUID that exists in the
    // storage.
    for (const auto& [id, value] : valuesOfEveryType(store->objectGuid(object))) {
        ASSERT_TRUE(store->setValue(object, id, value));
    }
    const std::string xml = dir.file("storage.xml");
    ASSERT_TRUE(store->saveAsXml(xml)) << store->lastError();
    int exitCode = -1;
    // The parser builds the document and prints nothing; its exit code tells whether the file is
    // well formed.
    runCommand("xmllint --noout " + shellQuote(xml) + " 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0);
    // A second parser reads the content back. It prints the "value" attribute where an element has
    // one and the element's text otherwise, so the test holds for both ways of writing a value.
    const std::string names = test::runPython(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for o in root.iter('object'):
    print(o.get('name'))
    for v in o.iter('value'):
        print(v.get('attribute'), v.get('type'), v.get('value') if v.get('value') is not None else v.text)
)",
                                              {xml});
    EXPECT_NE(names.find("a <b> & \"c\"\n"), std::string::npos) << names;
    // The largest int64 must appear digit for digit; passing through a double would round it to
    // 9223372036854775808.
    EXPECT_NE(names.find("int64 high 20 9223372036854775807\n"), std::string::npos) << names;
    EXPECT_NE(names.find("datetime 3000 2026-12-13T16:05:59.999\n"), std::string::npos) << names;
    EXPECT_NE(names.find("location 1001 /data/survey/ortho 1.tif\n"), std::string::npos) << names;
}

// --- Files that are not storages of ours -------------------------------------------------

std::string makeStorage(const test::TTempDir& Adir, const std::string& Aname, int Aobjects) {
    const std::string path = Adir.file(Aname);
    // The store is closed when the function returns, so a test may then change the file's bytes or
    // tables without another connection to it in this process.
    auto store = openStore(path);
    for (int i = 0; i < Aobjects; ++i) {
        const int64_t object = store->createObject("object " + std::to_string(i));
        // The long payload makes the file large: 400 objects bring 80,000 bytes of text alone,
        // well above the six 4096-byte blocks that the test of garbled pages needs.
        store->setValue(object, "payload", BimValue::text(std::string(200, char('a' + i % 26))));
    }
    EXPECT_TRUE(store->save());
    return path;
}

TEST(BimStore, RefusesDamagedAndForeignFiles) {
    test::TTempDir dir;
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"random bytes", dir.write("random_bim.db", std::string(4096, '\x5A')), "not a database"});
    cases.push_back({"text file", dir.write("text_bim.db", "id;name\n1;road\n"), "not a database"});
    {
        const std::string path = dir.file("foreign_bim.db");
        // This is a sound SQLite file with a table of a familiar name, so neither the file format
        // nor the name "object" may be enough to take it for a storage.
        sqlite(path,
               "CREATE TABLE object(id INTEGER PRIMARY KEY, guid BLOB); INSERT INTO object VALUES(1, x'00')");
        cases.push_back({"foreign database", path, "another kind"});
    }
    {
        const std::string path = makeStorage(dir, "trigger_bim.db", 1);
        // All tables and the version are right here, but the trigger would delete the objects
        // whenever the store wrote a value. The check at opening therefore has to cover more than
        // the tables the store reads.
        sqlite(path, "CREATE TRIGGER wipe AFTER INSERT ON value BEGIN DELETE FROM object; END");
        cases.push_back({"added trigger", path, "tables differ"});
    }
    {
        const std::string path = makeStorage(dir, "newer_bim.db", 1);
        // The version is raised far above the one just written, so the file counts as the work of
        // a later program even though its contents are otherwise ours.
        sqlite(path, "PRAGMA user_version = 99");
        cases.push_back({"newer version", path, "newer program"});
    }
    {
        const std::string path = makeStorage(dir, "overwritten_bim.db", 400);
        std::string bytes = test::readFile(path);
        ASSERT_GT(bytes.size(), 6u * 4096);
        // Garble the middle of the file, leaving its header intact.
        for (size_t i = 3 * 4096; i < 5 * 4096; ++i) {
            bytes[i] = char(i * 7);
        }
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before it is opened as a storage.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        cases.push_back({"garbled pages", path, "damaged"});
    }
    {
        const std::string path = makeStorage(dir, "truncated_bim.db", 400);
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        cases.push_back({"truncated", path, "damaged"});
    }
    std::filesystem::create_directory(dir.file("folder_bim.db"));
    cases.push_back({"folder", dir.file("folder_bim.db"), "not a file"});

    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A folder has no bytes to compare, so the check for an unchanged file is skipped for that
        // case.
        const bool isFile = std::filesystem::is_regular_file(entry.path);
        const std::string before = isFile ? test::readFile(entry.path) : std::string();
        bool existed = false;
        std::string error;
        EXPECT_EQ(BimStore::open(entry.path, existed, error), nullptr);
        // The message must give both the right reason and the path. A case refused for some other
        // cause would otherwise pass unnoticed.
        EXPECT_NE(error.find(entry.reason), std::string::npos) << error;
        EXPECT_NE(error.find(entry.path), std::string::npos) << error;
        if (isFile) {
            EXPECT_EQ(test::readFile(entry.path), before); // never touched
        }
    }
}

TEST(BimStore, EmptyFileBecomesANewStorage) {
    test::TTempDir dir;
    const std::string path = dir.write("empty_bim.db", "");
    bool existed = false;
    auto store = openStore(path, &existed);
    ASSERT_NE(store, nullptr);
    // SQLite takes a file of zero bytes for an empty database, so the storage is set up in it. The
    // flag still says true: it tells whether a file was there, not whether it held a storage.
    EXPECT_TRUE(existed);
    EXPECT_NE(store->createObject("x"), 0);
    EXPECT_TRUE(store->save());
    expectIntact(path);
}

// --- Other processes -----------------------------------------------------------------------

TEST(BimStore, SecondProcessReadsWhatWasSaved) {
    test::TTempDir dir;
    const std::string path = dir.file("shared_bim.db");
    auto store = openStore(path);
    const int64_t object = store->createObject("shared");
    ASSERT_TRUE(store->setValue(object, "saved", BimValue::int32(7)));
    ASSERT_TRUE(store->save());
    // This change stays in the open transaction while the child reads, and must not show there.
    ASSERT_TRUE(store->setValue(object, "unsaved", BimValue::int32(8)));
    const TGUID guid = store->objectGuid(object);

    // While this process still has its changes open, another sees only the saved state.
    const test::TChildResult child = test::runForked([&]() -> std::string {
        bool existed = false;
        std::string error;
        auto reader = BimStore::open(path, existed, error);
        if (!reader || !existed) {
            return "not opened: " + error;
        }
        const int64_t found = reader->objectByGuid(guid);
        BimValue value;
        if (found == 0 || !reader->getValue(found, "saved", value)) {
            return "saved value missing";
        }
        // to_string turns the bool into 0 or 1, so one text carries both answers back to the
        // parent.
        return "saved=" + std::to_string(value.asInt()) +
               " unsaved=" + std::to_string(reader->hasValue(found, "unsaved"));
    });
    EXPECT_EQ(child.output, "saved=7 unsaved=0");
    ASSERT_TRUE(store->save());
    // Both values are counted after the second save, which shows that the reader in between did
    // not stop the writer.
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM value"), "2\n");
    expectIntact(path);
}

TEST(BimStore, KilledWriterLeavesTheLastSavedState) {
    test::TTempDir dir;
    const std::string path = dir.file("killed_bim.db");
    const test::TChildResult child = test::runKilledAtStep(1, [&](const test::TStep& Astep) -> std::string {
        bool existed = false;
        std::string error;
        auto store = BimStore::open(path, existed, error);
        if (!store) {
            return "not opened: " + error;
        }
        for (int i = 0; i < 50; ++i) {
            store->setValue(store->createObject("saved " + std::to_string(i)), "n", BimValue::int32(i));
        }
        // This is the state that must survive: 50 objects with one value each.
        store->save();
        // Enough unsaved work to spill into the log file before the kill.
        for (int i = 0; i < 5000; ++i) {
            store->setValue(store->createObject("lost"), "n", BimValue::text(std::string(500, 'x')));
        }
        // The process is meant to die at this call, with the second batch unsaved. SIGKILL runs no
        // destructors, so nothing can be tidied up; what is on disk must be enough to get back to
        // the saved state.
        Astep();
        return "not killed";
    });
    // Without this check a child that failed early would leave a file that proves nothing about a
    // kill; its output gives the reason.
    ASSERT_EQ(child.signal, SIGKILL) << child.output;

    auto store = openStore(path);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->objectByFamilyAndName("x", "lost"), 0);
    // The count shows that the 50 saved objects are there, and the query after it that none of the
    // 5000 unsaved ones came along.
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object"), "50\n");
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object WHERE name = 'lost'"), "0\n");
    expectIntact(path);
}

// --- Faults -------------------------------------------------------------------------------

using test::TLogLines;

// Gives the stored value followed by a line end, or an empty string where there is none. The id is
// pasted between quotes, so it must not contain an apostrophe.
std::string valueOf(const std::string& Apath, const std::string& Aattribute) {
    return sqlite(Apath, "SELECT v.data FROM value v JOIN attribute a ON a.id = v.attribute WHERE a.key = '" +
                             Aattribute + "'");
}

// A write that fails inside the open transaction (here: the file may not grow) makes SQLite
// undo every unsaved change. The storage says so once, goes on from its saved state with a new
// transaction, so that nothing reaches the file before the next save, and forgets the rows
// it had cached: a later value lands on its own attribute.
TEST(BimStore, FailedWriteGoesOnFromTheSavedState) {
    test::TTempDir dir;
    const std::string path = dir.file("full_bim.db");
    {
        auto store = openStore(path);
        store->setValue(store->createObject("saved"), "kept", BimValue::int32(1));
        ASSERT_TRUE(store->save());
    }
    // The limit leaves room for 256 KiB beyond the saved size, while the loop below offers up to
    // 20,000 texts of 2000 bytes, about 40 MB. A write must therefore fail long before the loop
    // ends.
    const auto limit = static_cast<int64_t>(std::filesystem::file_size(path)) + 256 * 1024;
    const test::TChildResult child = test::runWithFileSizeLimit(limit, [&]() -> std::string {
        auto log = TLogLines::start();
        bool existed = false;
        std::string error;
        auto store = BimStore::open(path, existed, error);
        if (!store) {
            return "cannot open: " + error;
        }
        // Rows count from 1 and this was the first object created in the file. The number stays
        // valid after the failure because the object was saved.
        const int64_t object = 1; // the saved one
        int failedAt = 0;
        for (int i = 1; i <= 20000 && failedAt == 0; ++i) {
            if (!store->setValue(store->createObject("bulk"), "big",
                                 BimValue::text(std::string(2000, 'x')))) {
                failedAt = i;
            }
        }
        if (failedAt == 0) {
            return "no write failed";
        }
        // The text is copied at once, because later calls on the store may replace its last error.
        const std::string reason = store->lastError();
        // Changes after the failure: a new attribute, then the one cached before.
        const bool late = store->setValue(object, "late", BimValue::text("L"));
        const bool big = store->setValue(object, "big", BimValue::text("B"));
        std::string out = "late=" + std::to_string(late) + " big=" + std::to_string(big);
        // One message for one loss: the later writes succeed and must not repeat it.
        out += " lost-logged=" + std::to_string(log->count("changes since the last save are lost"));
        out += " reason-names-loss=" + std::to_string(reason.find("are lost") != std::string::npos);
        return out;
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output, "late=1 big=1 lost-logged=1 reason-names-loss=1");
    // The child ended without saving: the file holds exactly the saved state.
    expectIntact(path);
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object"), "1\n");
    // Both later writes reported success, yet nothing may reach the file without a save. A store
    // that went on outside a transaction would have written them at once.
    EXPECT_EQ(valueOf(path, "late"), "");

    // The same, saved: each value on its own attribute.
    const test::TChildResult saved = test::runWithFileSizeLimit(limit, [&]() -> std::string {
        bool existed = false;
        std::string error;
        auto store = BimStore::open(path, existed, error);
        if (!store) {
            return "cannot open: " + error;
        }
        const int64_t object = 1;
        // The loop has no body: it ends with the first refused write, which is the failure the
        // rest of this run needs.
        for (int i = 0; i < 20000 && store->setValue(store->createObject("bulk"), "big",
                                                     BimValue::text(std::string(2000, 'x')));
             ++i) {
        }
        store->setValue(object, "late", BimValue::text("L"));
        store->setValue(object, "big", BimValue::text("B"));
        return store->save() ? "saved" : "not saved: " + store->lastError();
    });
    EXPECT_EQ(saved.output, "saved");
    expectIntact(path);
    // The bulk objects are gone, even those whose writes had succeeded before the failure, so the
    // saved object is alone.
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object"), "1\n");
    EXPECT_EQ(valueOf(path, "late"), "L\n");
    EXPECT_EQ(valueOf(path, "big"), "B\n");
    EXPECT_EQ(valueOf(path, "kept"), "1\n");
}

// A named function, since two of the cases below need the same link; like the lambdas there, which
// capture nothing, it fits the plain function pointer in Case.
std::string linkTo(const test::TTempDir& Adir, const std::string& Apath) {
    std::filesystem::create_symlink(Apath, Adir.file("link_bim.db"));
    return Adir.file("link_bim.db");
}

// Saving to another name of the own file (another spelling, a link) is a plain save: the
// live database is never deleted, and later changes still reach the file.
TEST(BimStore, SaveExternalOntoItselfIsAPlainSave) {
    struct Case {
        const char* name;
        std::string (*other)(const test::TTempDir&, const std::string&);
        bool map;
    };
    const Case cases[] = {
        {"same text", [](const test::TTempDir&, const std::string& Apath) { return Apath; }, false},
        {"dot in the path",
         [](const test::TTempDir& Adir, const std::string&) { return Adir.path() + "/./self_bim.db"; },
         false},
        {"symbolic link", linkTo, false},
        {"hard link",
         [](const test::TTempDir& Adir, const std::string& Apath) {
             std::filesystem::create_hard_link(Apath, Adir.file("hard_bim.db"));
             return Adir.file("hard_bim.db");
         },
         false},
        {"map onto a link", linkTo, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new folder per case keeps the link names from clashing and starts each case without a
        // storage.
        test::TTempDir dir;
        const std::string path = dir.file("self_bim.db");
        auto store = openStore(path);
        store->createObject("first");
        const std::string other = entry.other(dir, path);
        // "first" has not been saved yet, so the count of 1 below shows that the call itself wrote
        // it to the file.
        EXPECT_TRUE(entry.map ? store->map(other) : store->saveExternal(other)) << store->lastError();
        EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object"), "1\n");
        // This is the part that would expose a replaced file: the store would go on writing to the
        // old one, now without a name, and sqlite3 would still count 1 object.
        EXPECT_NE(store->createObject("second"), 0);
        ASSERT_TRUE(store->save()) << store->lastError();
        expectIntact(path);
        EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object"), "2\n");
    }
}

// Another process that saved meanwhile does not make this storage's changes fail: having no
// unsaved change, it moves on to the newest state. While another process holds the file,
// a change waits a bounded time, is refused, and the next save says it could not keep it.
TEST(BimStore, AnotherProcessSavingMeanwhile) {
    test::TTempDir dir;
    const std::string path = dir.file("shared_bim.db");
    auto store = openStore(path);
    const int64_t object = store->createObject("first");
    ASSERT_TRUE(store->save());
    EXPECT_EQ(store->genericName(object), "first"); // reads, so the storage has a snapshot

    const auto saveInOtherProcess = [&] {
        bool existed = false;
        std::string error;
        auto other = BimStore::open(path, existed, error);
        return other && other->createObject("other") != 0 && other->save() ? "saved" : "failed: " + error;
    };
    EXPECT_EQ(test::runForked(saveInOtherProcess).output, "saved");
    // The snapshot read above is older than the file by now, and SQLite does not let a transaction
    // write on top of an outdated snapshot. The store has to start from the newest state first.
    EXPECT_TRUE(store->setValue(object, "after", BimValue::int32(5))) << store->lastError();
    EXPECT_NE(store->createObject("mine"), 0) << store->lastError();
    ASSERT_TRUE(store->save()) << store->lastError();
    // Sorting by id inside the subquery fixes the order of the joined names. "other" lies between
    // the two own objects, so "mine" was added to the other process's state and did not overwrite
    // it.
    EXPECT_EQ(sqlite(path, "SELECT group_concat(name, ',') FROM (SELECT name FROM object ORDER BY id)"),
              "first,other,mine\n");
    EXPECT_EQ(valueOf(path, "after"), "5\n");

    // Now the other process keeps its change open, holding the file.
    EXPECT_EQ(store->genericName(object), "first");
    test::TSecondProcess holder([&]() -> std::string {
        bool existed = false;
        std::string error;
        static std::unique_ptr<BimStore> other; // kept open until the process is released
        other = BimStore::open(path, existed, error);
        return other && other->createObject("holding") != 0 ? "holding" : "failed: " + error;
    });
    ASSERT_EQ(holder.ready(), "holding");
    auto log = TLogLines::start();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store->setValue(object, "refused", BimValue::int32(6)));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The upper bound is the configured wait plus three seconds of slack for a slow machine; it
    // catches a wait without end, not a slightly late one.
    EXPECT_LT(waited, std::chrono::milliseconds(SQL_BUSY_WAIT_MS + 3000));
    EXPECT_EQ(log->count("held the file"), 1);
    // The holder ends without a save, so its object is dropped and the file is free again before
    // this storage saves.
    EXPECT_EQ(holder.release().exitCode, 0);
    // The file is free now, yet save reports false because the value "refused" was lost earlier.
    // Code that ignored the result of setValue learns of the loss here.
    EXPECT_FALSE(store->save());
    EXPECT_NE(store->lastError().find("1 change(s)"), std::string::npos) << store->lastError();
    // Reported once: the next save has nothing to report.
    EXPECT_TRUE(store->setValue(object, "later", BimValue::int32(7))) << store->lastError();
    EXPECT_TRUE(store->save()) << store->lastError();
    EXPECT_EQ(valueOf(path, "refused"), "");
    EXPECT_EQ(valueOf(path, "later"), "7\n");
    expectIntact(path);
}

// A file the user may only read opens for reading: values read, changes and saves are
// refused, and no journal files are left beside it. A writable file in a folder the user may
// not write is not taken for a damaged one.
TEST(BimStore, ReadOnlyFilesOpenForReading) {
    struct Case {
        const char* name;
        unsigned fileMode;
        unsigned folderMode;
    };
    const Case cases[] = {
        {"read-only file", 0444, 0777},
        {"writable file, read-only folder", 0666, 0555},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        test::TTempDir dir;
        // Other users may pass through the temporary folder but not list it, which is enough to
        // reach the storage folder by its full name.
        test::setMode(dir.path(), 0711);
        const std::string folder = dir.file("storages");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/locked_bim.db";
        TGUID guid{};
        {
            // The storage is written and closed with normal rights first; the modes are tightened
            // afterwards, so the child meets a finished file.
            auto store = openStore(path);
            const int64_t object = store->createObject("readable");
            store->setValue(object, "n", BimValue::int32(3));
            guid = store->objectGuid(object);
            ASSERT_TRUE(store->save());
        }
        test::setMode(path, entry.fileMode);
        test::setMode(folder, entry.folderMode);
        // The rights are tested under another user, since root may write whatever the modes say.
        const test::TChildResult child = test::runAsNobody([&]() -> std::string {
            bool existed = false;
            std::string error;
            auto store = BimStore::open(path, existed, error);
            if (!store) {
                return "not opened: " + error;
            }
            BimValue value;
            const int64_t object = store->objectByGuid(guid);
            std::string out = "read-only=" + std::to_string(store->isReadOnly());
            // The -1 stands for a value that could not be read, so a failed read cannot be taken
            // for the expected 3.
            out += " value=" + std::to_string(store->getValue(object, "n", value) ? value.asInt() : -1);
            out += " write=" + std::to_string(store->setValue(object, "n", BimValue::int32(4)));
            out += " save=" + std::to_string(store->save());
            return out;
        });
        ASSERT_NE(child.output, test::NOBODY_REFUSED);
        EXPECT_EQ(child.output, "read-only=1 value=3 write=0 save=0");
        // The folder is opened up again before sqlite3 runs, as SQLite may need to create files
        // beside the database even to read it.
        test::setMode(folder, 0777);
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
        // The stored 3 confirms that the refused write of 4 had no effect on the file.
        EXPECT_EQ(sqlite(path, "SELECT data FROM value"), "3\n");
    }
}

// Texts with characters XML 1.0 cannot hold still give a file every parser reads; those
// characters become U+FFFD and the log says how many.
TEST(BimStore, XmlExportReplacesWhatXmlCannotHold) {
    test::TTempDir dir;
    auto store = temporaryStore();
    // The literal is split after \x1B because a hexadecimal escape takes in all hex digits that
    // follow: the "e" of "escape" would become part of it.
    const int64_t object = store->createObject(std::string("name\x01with\x1B"
                                                           "escape"));
    // The first text carries its length so that the zero byte stays inside. The last one is the
    // counterexample: a tab, a genuine U+FFFD and a character beyond 16 bits are all legal in XML
    // and must pass unchanged.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"nul", std::string("a\0b", 3)},
        {"soh", "x\x01y"},
        {"esc", "\x1B[0m"},
        {"invalid utf-8", "caf\xE9"},
        {"noncharacter", "z\xEF\xBF\xBF"},
        {"allowed", "tab\there \xEF\xBF\xBD \xF0\x9F\x9A\x87"},
    };
    for (const auto& [id, text] : texts) {
        ASSERT_TRUE(store->setValue(object, id, BimValue::text(text)));
    }
    ASSERT_TRUE(store->setValue(object, std::string("id\x02"), BimValue::text("v")));
    auto log = TLogLines::start();
    const std::string xml = dir.file("storage.xml");
    ASSERT_TRUE(store->saveAsXml(xml)) << store->lastError();
    int exitCode = -1;
    const std::string verdict = runCommand("xmllint --noout " + shellQuote(xml) + " 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0) << verdict;
    // Printing with ascii() turns anything outside ASCII into an escape, so the comparison does
    // not depend on the terminal's encoding.
    const std::string values = test::runPython(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for o in root.iter('object'):
    print(ascii(o.get('name')))
    for v in o.iter('value'):
        print(ascii(v.get('attribute')), ascii(v.text))
)",
                                               {xml});
    EXPECT_EQ(values, "'name\\ufffdwith\\ufffdescape'\n"
                      "'nul' 'a\\ufffdb'\n"
                      "'soh' 'x\\ufffdy'\n"
                      "'esc' '\\ufffd[0m'\n"
                      "'invalid utf-8' 'caf\\ufffd'\n"
                      "'noncharacter' 'z\\ufffd'\n"
                      "'allowed' 'tab\\there \\ufffd \\U0001f687'\n"
                      "'id\\ufffd' 'v'\n");
    // Eight is the sum of two in the object's name, one in each of the five forbidden texts and
    // one in the attribute id. The U+FFFD that was in the allowed text from the start is not
    // counted.
    EXPECT_EQ(log->count("8 character(s) that XML cannot hold"), 1) << ::testing::PrintToString(log->lines);
}

// The file alone is the whole storage after saveWhole, in any folder SQLite's own limit on
// paths would refuse too, and the storage goes on being used.
TEST(BimStore, SaveWholeLeavesTheFileAloneTheWholeStorage) {
    test::TTempDir dir;
    // Four folder names of 150 characters and their separators add 603 characters to the path.
    // Each name alone stays below the usual limit of 255 for a single name, so only the total
    // length is put to the test.
    const std::string deep = dir.file(std::string(150, 'a') + "/" + std::string(150, 'b') + "/" +
                                      std::string(150, 'c') + "/" + std::string(150, 'd'));
    std::filesystem::create_directories(deep);
    for (const std::string& path : {dir.file("whole_bim.db"), deep + "/whole_bim.db"}) {
        SCOPED_TRACE(path.size());
        {
            auto store = openStore(path);
            ASSERT_NE(store, nullptr);
            for (int i = 0; i < 200; ++i)
                store->createObject("object " + std::to_string(i));
            ASSERT_TRUE(store->saveWhole()) << store->lastError();
            // The store is still open here, so the side files must be gone because of saveWhole
            // and not because closing removed them.
            for (const char* journal : {"-wal", "-shm", "-journal"})
                EXPECT_FALSE(std::filesystem::exists(path + journal)) << journal;
            // A copy of the file alone holds every object.
            const std::string copy = dir.file("copy.db");
            // The copy goes to a short path, which the sqlite3 command can open even when the
            // storage itself lies too deep. It is overwritten, since both rounds use the same
            // name.
            std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
            expectIntact(copy);
            EXPECT_EQ(sqlite(copy, "SELECT count(*) FROM object"), "200\n");
            store->createObject("after");
            ASSERT_TRUE(store->save()) << store->lastError();
        }
        // Closed, the later change is in the file too (judged through a copy again).
        const std::string copy = dir.file("closed.db");
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        // The 200 objects and "after" make 201. This time a plain save and the closing of the
        // store had to bring the last change into the file.
        EXPECT_EQ(sqlite(copy, "SELECT count(*) FROM object"), "201\n");
    }
}

// A reader holding the log keeps part of it out of the file: saveWhole says so.
TEST(BimStore, SaveWholeFailsWhileAnotherProcessReadsTheLog) {
    test::TTempDir dir;
    const std::string path = dir.file("read_bim.db");
    auto store = openStore(path);
    ASSERT_NE(store, nullptr);
    store->createObject("first");
    ASSERT_TRUE(store->save()) << store->lastError();
    test::TSecondProcess reader([path] {
        // The connection is static so that it outlives the function and keeps its transaction open
        // until the process is released. BEGIN alone takes no snapshot in SQLite; the SELECT
        // behind it does.
        static SqlDatabase held;
        return std::string(held.open(path, false, true) && held.exec("BEGIN; SELECT count(*) FROM object")
                               ? "reading"
                               : held.lastError());
    });
    ASSERT_EQ(reader.ready(), "reading");
    // This change enters the log after the reader took its snapshot. SQLite may not move it into
    // the file while that snapshot is in use, so the file alone cannot become the whole storage.
    store->createObject("second");
    EXPECT_FALSE(store->saveWhole());
    EXPECT_NE(store->lastError().find("another process reads it"), std::string::npos) << store->lastError();
    reader.release();
    // Once the reader is gone the same call succeeds: the failure before it lost nothing and left
    // the storage usable.
    EXPECT_TRUE(store->saveWhole()) << store->lastError();
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM object"), "2\n");
}

} // namespace
} // namespace vx::morvex
