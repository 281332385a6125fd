/*
 * Checks the storage binding from outside, through the same calls the rest of the engine uses: a
 * storage manager is opened on a file or made temporary, hands out its storage, and the storage
 * hands out objects, families, attributes and properties. The file tests save and then look at the
 * result a second way, by reopening it or by running the sqlite3 and xmllint command line tools,
 * so both must be installed. Returned wrappers are compared with IsEqualTo, because two wrappers
 * can stand for one engine object. The lists are cursors that stand before their first entry, so
 * GetNext has to succeed before Current is read.
 */
#include "engine/bim/UMorvexBIM.h"

#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "engine/UMorvexLog.h"
#include "engine/binding/values.h"

using namespace vx;

namespace {

// Gives null when the factory refuses the file; aimExisted is an output that tells an opened file
// from a newly created one.
std::unique_ptr<TBIMStorageManager> openManager(const std::string& Apath, bool& aimExisted) {
    TLocation location(Apath);
    return TBIMStorageManager::Factory::Get(aimExisted, &location);
}

// Reads the database with a separate program, so a mistake the engine makes both when writing and
// when reading still shows. Both arguments are quoted for the shell, since SQL holds blanks, stars
// and quotes. The result is the tool's raw output, with its closing line feed.
std::string sqlite(const std::string& Apath, const std::string& Asql) {
    return test::runCommand("sqlite3 " + test::shellQuote(Apath) + " " + test::shellQuote(Asql));
}

// The seed goes into two fields, so different seeds from 0 to 255 give different GUIDs and one
// seed gives the same GUID in each call.
TGUID guidOf(uint8_t Aseed) {
    return TGUID{0xA0B0C0D0u, 0x1234, uint16_t(Aseed), {Aseed, 9, 8, 7, 6, 5, 4, 3}};
}

// All eight values differ, so a field that is dropped or swapped on the way through the database
// shows up in the byte comparison.
const TSystemTime SOME_TIME{2026, 12, 0, 13, 17, 1, 2, 345};

// The walk an exporter makes: every component by family name, every property read with the
// getter its value type selects, as one text per object.
std::string describe(const TBIMObject& Aobject) {
    // Only properties that belong to a family of the object come into the text. A value set under
    // a free name, or under an attribute whose family the object lacks, is left out.
    std::string text = Aobject.GetGenericName() + ":";
    auto components = Aobject.GetComponents();
    while (components->GetNext()) {
        auto component = components->Current();
        text += " [" + component->GetFamily()->GetName() + "]";
        auto properties = component->GetProperties();
        while (properties->GetNext()) {
            auto property = properties->Current();
            text += " " + property->GetName() + "=";
            // The numbers are the value type codes the binding reports. The getter must fit the
            // code, because a getter of another kind returns a default instead of converting.
            switch (property->GetValueType()) {
            case 10:
                text += std::to_string(property->GetInt32());
                break;
            case 20:
                text += std::to_string(property->GetInt64());
                break;
            case 200:
                // std::to_string writes six decimals, so 4500.25 becomes 4500.250000; the expected
                // texts below rely on that.
                text += std::to_string(property->GetFloat64());
                break;
            case 1000:
                text += property->GetUString();
                break;
            case 1001:
                text += property->GetLocation();
                break;
            case 2000:
                text += property->GetBool() ? "yes" : "no";
                break;
            case 5000: {
                // The target may have been removed while the property still holds its GUID, hence
                // the null check.
                auto target = property->TryGetReference();
                text += target ? target->GetGenericName() : "(none)";
                break;
            }
            // A type without a case here prints as "?" and its code, so it makes a text comparison
            // fail visibly instead of vanishing.
            default:
                text += "?" + std::to_string(property->GetValueType());
            }
        }
    }
    return text;
}

// Creates, saves and reopens one file, then offers the factory a file that is not a database.
TEST(BIMStorageBinding, FactoryOpensOrCreatesAndTellsWhich) {
    test::TTempDir dir;
    const std::string path = dir.file("project_bim.db");
    // Starts with the opposite of the expected answer, so the check below passes only if the
    // factory has written the flag.
    bool existed = true;
    {
        // The inner block destroys the manager and its wrappers before the file is opened again,
        // so what follows is read from disk and not from memory.
        auto manager = openManager(path, existed);
        ASSERT_TRUE(manager);
        EXPECT_FALSE(existed);
        EXPECT_EQ(manager->GetLocation()->GetResolved(), path);
        auto storage = manager->GetStorage();
        ASSERT_TRUE(storage);
        // The same storage comes back as the same engine object.
        EXPECT_TRUE(storage->IsEqualTo(*manager->GetStorage()));
        auto element = manager->CreateBIMObject(guidOf(1));
        element->AddFamily_BASE("road axis", "imported");
        EXPECT_TRUE(manager->TrySave());
    }
    // sqlite3 prints "ok" and a line feed for a sound database, so the comparison includes the
    // line feed.
    EXPECT_EQ(sqlite(path, "PRAGMA integrity_check"), "ok\n");
    auto manager = openManager(path, existed);
    ASSERT_TRUE(manager);
    EXPECT_TRUE(existed);
    EXPECT_TRUE(manager->HasBIMObject(guidOf(1)));
    EXPECT_FALSE(manager->HasBIMObject(guidOf(2)));
    EXPECT_EQ(manager->TryGetBIMObject(guidOf(2)), nullptr);
    auto element = manager->TryGetBIMObject(guidOf(1));
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetGenericName(), "road axis");
    EXPECT_EQ(element->GetUString(TBIM_ATTRIBUTE_BASE_INFO), "imported");
    EXPECT_TRUE(element->HasFamily(TBIM_FAMILY_BASE));
    // The object has been found by the GUID given to CreateBIMObject; here the storage finds it by
    // its own ID, and both ways must lead to one object.
    auto same = manager->GetStorage()->TryGetObjectByID(element->GetID());
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->IsEqualTo(*element));

    // A file that is no storage gives nil and stays as it was.
    const std::string foreign = dir.write("foreign_bim.db", "not a database at all");
    EXPECT_EQ(openManager(foreign, existed), nullptr);
    // The flag was true from the reopening and must be true after the refusal too, since the file
    // does exist.
    EXPECT_TRUE(existed);
    EXPECT_EQ(test::readFile(foreign), "not a database at all");
}

// Refused files and refused writes are not silent: the engine log says what and why.
TEST(BIMStorageBinding, FailuresAreReportedInTheEngineLog) {
    test::TTempDir dir;
    auto collector = adoptRef<TMessageLogHandler>(mvx_MessageLogHandler_Create());
    auto handler = collector->AsType_LogHandler();
    // The redirection is global state: the collector and its handler have to outlive it, and later
    // tests would log into it if it stayed on.
    TLog::SetRedirection(handler.get());
    // The explicit length 16 keeps the zero byte that ends the SQLite header. With 600 filler
    // bytes after it the file looks like a database at first and fails only when its contents are
    // read.
    const std::string damaged =
        dir.write("damaged_bim.db", std::string("SQLite format 3\0", 16) + std::string(600, 'x'));
    bool existed = false;
    EXPECT_EQ(openManager(damaged, existed), nullptr);
    auto manager = TBIMStorageManager::Factory::GetTemporary();
    auto object = manager->GetStorage()->CreateObject();
    // The first write fixes "count" as an Int32 attribute, so the text written next is of the
    // wrong kind and has to be refused.
    object->SetInt32("count", 3);
    object->SetUString("count", "three");
    // Comes before the assertions on purpose: a failing ASSERT returns from the test at once and
    // would leave the log pointing at a destroyed collector.
    TLog::UnsetRedirection();

    // Exactly two messages, in the order of the two failures: index 0 for the file, index 1 for
    // the write. On a mismatch the collected texts are printed.
    ASSERT_EQ(collector->GetNumMessages(), 2) << collector->Summarize();
    // Starts at a level other than the expected one, so the check also proves that GetMessageAt
    // fills it in.
    TLogLevel level = TLogLevel_TODO;
    std::string text;
    collector->GetMessageAt(level, text, 0);
    EXPECT_EQ(level, TLogLevel_Failed);
    EXPECT_NE(text.find(damaged), std::string::npos) << text;
    collector->GetMessageAt(level, text, 1);
    EXPECT_NE(text.find("\"count\""), std::string::npos) << text;
    // The refused write must leave the earlier value alone.
    EXPECT_EQ(object->GetInt32("count"), 3);
}

// An attribute can be named by its predefined constant, by its text ID or by an attribute wrapper.
// Values are written with all three, saved, and read back from a fresh manager.
TEST(BIMStorageBinding, EveryValueKindThroughTheThreeKeys) {
    test::TTempDir dir;
    const std::string path = dir.file("values_bim.db");
    // Declared outside the block, as the ID is the one thing carried from the first manager to the
    // second.
    TGUID objectId;
    {
        bool existed = false;
        auto manager = openManager(path, existed);
        auto storage = manager->GetStorage();
        auto object = storage->CreateObject(TBIM_FAMILY_SECTOR, "sector 7");
        auto other = storage->CreateObject(TBIM_FAMILY_DOP, "ortho 3");
        objectId = object->GetID();
        object->SetFloat64(TBIM_ATTRIBUTE_SECTOR_MINX, 4500.25);
        // 2 to the power of 40 does not fit in 32 bits, so a value cut to an Int32 on its way
        // would not come back.
        object->SetInt64(TBIM_ATTRIBUTE_SECTOR_TEXX, 1LL << 40);
        object->SetInt32("own int32", -7);
        // 0.1 has no exact binary form; the value has to return as the very same float, which is
        // why it is compared without a tolerance below.
        object->SetFloat32("own float32", 0.1f);
        // A single quote, a double quote and a semicolon would break an SQL statement put together
        // from plain text.
        object->SetUString("own text", "a'b\";c");
        object->SetLocation(TBIM_ATTRIBUTE_SOURCE_LOCATION, "/survey/dgm 1.xyz");
        object->SetBool(TBIM_ATTRIBUTE_GEOREFERENCETAB_GEOGRAPHISCH, true);
        object->SetDateTime(TBIM_ATTRIBUTE_SOURCE_STAMP, SOME_TIME);
        object->SetReference("own reference", other.get());
        // The attribute wrapper as the key.
        auto attribute = storage->GetAttribute("by wrapper", 200, 100);
        ASSERT_TRUE(attribute);
        EXPECT_EQ(attribute->GetValueFormat(), 100u);
        object->SetFloat64(attribute.get(), 1234.5);
        ASSERT_TRUE(manager->TrySave());
    }
    EXPECT_EQ(sqlite(path, "PRAGMA integrity_check"), "ok\n");

    bool existed = false;
    auto manager = openManager(path, existed);
    auto storage = manager->GetStorage();
    auto object = storage->TryGetObjectByID(objectId);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetFloat64(TBIM_ATTRIBUTE_SECTOR_MINX), 4500.25);
    // The text ID and the constant name one attribute, so a value written by one key can be read
    // by the other.
    EXPECT_EQ(object->GetFloat64("SECTOR_MINX"), 4500.25);
    EXPECT_EQ(object->GetInt64(TBIM_ATTRIBUTE_SECTOR_TEXX), 1LL << 40);
    EXPECT_EQ(object->GetInt32("own int32"), -7);
    EXPECT_EQ(object->GetFloat32("own float32"), 0.1f);
    EXPECT_EQ(object->GetUString("own text"), "a'b\";c");
    EXPECT_EQ(object->GetLocation(TBIM_ATTRIBUTE_SOURCE_LOCATION), "/survey/dgm 1.xyz");
    EXPECT_TRUE(object->GetBool(TBIM_ATTRIBUTE_GEOREFERENCETAB_GEOGRAPHISCH));
    const TSystemTime time = object->GetDateTime(TBIM_ATTRIBUTE_SOURCE_STAMP);
    EXPECT_EQ(std::memcmp(&time, &SOME_TIME, sizeof(time)), 0);
    // The wrapper is fetched anew from the reopened storage, since the first one belonged to a
    // manager that is gone.
    auto attribute = storage->GetAttribute("by wrapper", 200, 100);
    EXPECT_EQ(object->GetFloat64(attribute.get()), 1234.5);
    auto other = object->GetReference("own reference");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetGenericName(), "ortho 3");
    EXPECT_TRUE(object->IsReferenceValid("own reference"));
    EXPECT_EQ(object->GetReferenceID("own reference"), other->GetID());
    // A getter of another kind than the value's gives that kind's default.
    EXPECT_EQ(object->GetInt64(TBIM_ATTRIBUTE_SECTOR_MINX), 0);
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_SECTOR_MINX), "");
    // A setter of another kind stores nothing.
    object->SetUString(TBIM_ATTRIBUTE_SECTOR_MINX, "text");
    EXPECT_EQ(object->GetFloat64(TBIM_ATTRIBUTE_SECTOR_MINX), 4500.25);
    // Only MINX and TEXX appear. The free names have no family, and setting a SOURCE or
    // GEOREFERENCETAB attribute does not add that family to the object.
    EXPECT_EQ(describe(*object), "sector 7: [SECTOR] MINX=4500.250000 TEXX=1099511627776");
}

// Stores a value in seven attributes of different kinds, clears them by writing each kind's
// default, and then follows a reference whose target is removed.
TEST(BIMStorageBinding, SetOrRemoveIfDefaultAndReferences) {
    auto manager = TBIMStorageManager::Factory::GetTemporary();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->GetLocation(), nullptr);
    auto storage = manager->GetStorage();
    auto object = storage->CreateObject();
    auto colour = storage->CreateObject(TBIM_FAMILY_COLORSPECIFIC, "red");
    object->SetOrRemoveIfDefault_Int32(TBIM_ATTRIBUTE_COLORSPECIFIC_RED, 255);
    object->SetOrRemoveIfDefault_Int64(TBIM_ATTRIBUTE_BUILDING_NUMBER, 12);
    object->SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLY_ZEROX, 0.5);
    object->SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_INFO, "info");
    object->SetOrRemoveIfDefault_Location(TBIM_ATTRIBUTE_SOURCE_LOCATION, "/a");
    object->SetOrRemoveIfDefault_Bool(TBIM_ATTRIBUTE_HELMERT_INVERSE, true);
    object->SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_MATERIAL_COLORSPECIFIC, colour.get());
    // Must name the same attributes as the seven calls above, because the loops check presence and
    // absence only for those listed.
    const TBIM_ATTRIBUTE attributes[] = {TBIM_ATTRIBUTE_COLORSPECIFIC_RED,     TBIM_ATTRIBUTE_BUILDING_NUMBER,
                                         TBIM_ATTRIBUTE_ASSEMBLY_ZEROX,        TBIM_ATTRIBUTE_BASE_INFO,
                                         TBIM_ATTRIBUTE_SOURCE_LOCATION,       TBIM_ATTRIBUTE_HELMERT_INVERSE,
                                         TBIM_ATTRIBUTE_MATERIAL_COLORSPECIFIC};
    for (TBIM_ATTRIBUTE attribute : attributes) {
        EXPECT_TRUE(object->HasValue(attribute)) << attribute;
    }
    // A default passed to these setters removes the value instead of storing it, so HasValue turns
    // false; the plain setters are the ones to use for keeping a zero.
    object->SetOrRemoveIfDefault_Int32(TBIM_ATTRIBUTE_COLORSPECIFIC_RED, 0);
    object->SetOrRemoveIfDefault_Int64(TBIM_ATTRIBUTE_BUILDING_NUMBER, 0);
    object->SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLY_ZEROX, 0.0);
    object->SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_INFO, "");
    object->SetOrRemoveIfDefault_Location(TBIM_ATTRIBUTE_SOURCE_LOCATION, "");
    object->SetOrRemoveIfDefault_Bool(TBIM_ATTRIBUTE_HELMERT_INVERSE, false);
    object->SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_MATERIAL_COLORSPECIFIC, nullptr);
    for (TBIM_ATTRIBUTE attribute : attributes) {
        EXPECT_FALSE(object->HasValue(attribute)) << attribute;
    }
    // With all seven values gone the list is empty: GetNext fails at once and Current gives null.
    auto properties = object->GetAllAssignedProperties();
    EXPECT_FALSE(properties->GetNext());
    EXPECT_EQ(properties->Current(), nullptr);

    // A reference to an object that is gone keeps its GUID but finds nothing.
    object->SetReference(TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_PARENT_PARENT), colour.get());
    std::unique_ptr<TBIMObject> found;
    EXPECT_TRUE(object->TryGetReference(found, TBIM_ATTRIBUTE_PARENT_PARENT));
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->IsEqualTo(*colour));
    // Taken before the removal, to compare with the GUID that the reference keeps afterwards.
    const TGUID colourId = colour->GetID();
    storage->TryRemoveObject(colour.get());
    // A failed lookup also empties the output pointer, which still held the colour from the
    // successful call.
    EXPECT_FALSE(object->TryGetReference(found, TBIM_ATTRIBUTE_PARENT_PARENT));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(object->IsReferenceValid(TBIM_ATTRIBUTE_PARENT_PARENT));
    EXPECT_EQ(object->GetReferenceID(TBIM_ATTRIBUTE_PARENT_PARENT), colourId);
    // An unknown attribute name is answered with false, just like a missing target.
    EXPECT_FALSE(object->TryGetReference(found, "no such attribute"));
    EXPECT_FALSE(manager->TrySave()); // a temporary storage has no file
}

// Builds a table whose rows are found through references: two sectors point at one owner, and each
// refers to three pictures under numbered keys.
TEST(BIMStorageBinding, SectorTablesAndNumberedReferences) {
    test::TTempDir dir;
    const std::string path = dir.file("sectors_bim.db");
    bool existed = false;
    auto manager = openManager(path, existed);
    auto storage = manager->GetStorage();
    auto sectors = storage->CreateObject(TBIM_FAMILY_SECTORS, "sectors");
    // Links the table attribute of the owner to the reference attribute that its rows carry. The
    // owner keeps no list of its sectors.
    sectors->SetOrReset_Table(TBIM_ATTRIBUTE_SECTORS_SECTORS, TBIM_ATTRIBUTE_SECTOR_SECTORS);
    const std::string dop = TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_SECTOR_DOP);
    std::vector<std::unique_ptr<TBIMObject>> pictures;
    for (int n = 1; n <= 3; ++n) {
        pictures.push_back(storage->CreateObject(TBIM_FAMILY_DOP, "picture " + std::to_string(n)));
    }
    for (int s = 1; s <= 2; ++s) {
        auto sector = storage->CreateObject(TBIM_FAMILY_SECTOR, "sector " + std::to_string(s));
        // This reference is what makes the sector a row of the table; without it GetFriends would
        // not return the sector.
        sector->SetReference(TBIM_ATTRIBUTE_SECTOR_SECTORS, sectors.get());
        for (int n = 1; n <= 3; ++n) {
            // A numbered key is the attribute ID, a blank and the number, as in "SECTOR_DOP 2". It
            // still counts as part of the SECTOR family and is then named "DOP 2".
            sector->SetReference(dop + " " + std::to_string(n), pictures[n - 1].get());
        }
    }
    ASSERT_TRUE(manager->TrySave());

    std::vector<std::string> members;
    // Walks the objects that refer back to the owner; they are expected in the order in which they
    // were created.
    auto friends = sectors->GetFriends(TBIM_ATTRIBUTE_SECTORS_SECTORS);
    while (friends->GetNext()) {
        members.push_back(friends->Current()->GetGenericName());
    }
    EXPECT_EQ(members, (std::vector<std::string>{"sector 1", "sector 2"}));
    // After Restart the cursor stands before the first entry again, so GetNext succeeds on a list
    // already walked to its end.
    friends->Restart();
    EXPECT_TRUE(friends->GetNext());

    auto sector = storage->TryGetObjectByFamilyIDAndName(TBIM_FAMILY_SECTOR, "sector 2");
    ASSERT_TRUE(sector);
    EXPECT_EQ(describe(*sector),
              "sector 2: [SECTOR] SECTORS=sectors DOP 1=picture 1 DOP 2=picture 2 DOP 3=picture 3");
    auto all = storage->GetObjectsByFamily(TBIM_FAMILY_SECTOR);
    int count = 0;
    while (all->GetNext()) {
        ++count;
    }
    EXPECT_EQ(count, 2);
    // Two sectors with three pictures each make six rows. The blank in the pattern leaves out a
    // plain SECTOR_DOP. The manager is still open here, so the query sees what TrySave has
    // written.
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM value v JOIN attribute a ON a.id = v.attribute "
                           "WHERE a.key LIKE 'SECTOR_DOP %'"),
              "6\n");
    EXPECT_EQ(sqlite(path, "PRAGMA integrity_check"), "ok\n");
}

// Follows a free attribute and one added to a family through adding, listing, changing and
// removing, and then counts the predefined families.
TEST(BIMStorageBinding, FamiliesAttributesAndProperties) {
    auto manager = TBIMStorageManager::Factory::GetTemporary();
    auto storage = manager->GetStorage();
    auto picture = storage->CreateObject();
    EXPECT_FALSE(picture->GetComponents()->GetNext());
    auto meta = picture->AddAndGetFamily(TBIM_FAMILY_META);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->GetID(), "META");
    EXPECT_TRUE(meta->IsSystemDefined());
    // A predefined family can be given further attributes; 1000 is the code for text, so "camera"
    // belongs to META from here on.
    EXPECT_TRUE(meta->TryAddAttribute("camera", 1000, 0));
    EXPECT_TRUE(meta->HasAttribute("camera"));
    EXPECT_FALSE(meta->HasAttribute("lens"));
    picture->SetUString("camera", "K-1");
    picture->SetUString("note", "outside any family");
    // A name already in use can be added again only with its own type: "note" is a text, so 1000
    // is accepted and 20 refused.
    EXPECT_TRUE(picture->CanAddNewAttribute("note", 1000));
    EXPECT_FALSE(picture->CanAddNewAttribute("note", 20));
    EXPECT_TRUE(picture->CanAddNewAttribute("width", 20, 0));
    EXPECT_TRUE(picture->HasSetableAttribute("camera"));
    EXPECT_FALSE(
        picture->HasSetableAttribute(TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_SECTOR_MINX)));

    auto loose = picture->GetAllAssignedPropertiesWithoutFamily();
    ASSERT_TRUE(loose->GetNext());
    // The property is taken out before the cursor moves on and is used after the cursor has
    // reached its end. "camera" is not listed, because it belongs to META.
    auto property = loose->Current();
    EXPECT_FALSE(loose->GetNext());
    EXPECT_EQ(property->GetName(), "note");
    EXPECT_EQ(property->GetValueType(), 1000u);
    EXPECT_FALSE(property->IsAttributeSystemDefined());
    EXPECT_TRUE(property->IsAssigned());
    EXPECT_TRUE(property->GetObject()->IsEqualTo(*picture));
    EXPECT_EQ(property->GetAttribute()->GetID(), "note");
    // The property is a view on the object's value, not a copy: setting or clearing it changes
    // what the object returns.
    property->SetUString("changed through the property");
    EXPECT_EQ(picture->GetUString("note"), "changed through the property");
    property->Clear();
    EXPECT_FALSE(property->IsAssigned());
    EXPECT_FALSE(picture->HasValue("note"));

    // With true as the second argument the values of the family go as well, so "camera" is lost
    // along with META.
    picture->TryRemoveFamily(TBIM_FAMILY_META, true);
    EXPECT_FALSE(picture->HasFamily("META"));
    EXPECT_FALSE(picture->HasValue("camera"));
    EXPECT_TRUE(storage->IsBasisFamily(picture->AddAndGetFamily(TBIM_FAMILY_BASE).get()));
    // The wrapper is still usable after the removal, since only the object has lost the family and
    // not the storage.
    EXPECT_FALSE(storage->IsBasisFamily(meta.get()));
    TBIMHelper::RegisterAllFamilies(storage.get());
    int families = 0;
    auto all = storage->GetAllFamilies();
    while (all->GetNext()) {
        ++families;
    }
    // META and BASE were in use before the registration and must not be counted twice, so the
    // total equals the number of constants.
    EXPECT_EQ(families, TBIM_FAMILY_NUM);
    EXPECT_EQ(storage->GetFamily("SECTOR")->GetNumAttributes(), 65);
}

// Builds a text line by line and reads it back whole and by its first line.
TEST(BIMStorageBinding, MultiLineTexts) {
    auto manager = TBIMStorageManager::Factory::GetTemporary();
    auto object = manager->GetStorage()->CreateObject();
    std::unique_ptr<TArray_UString> lines;
    // Given some text beforehand, so the failed call is seen to clear it.
    std::string first = "stale";
    EXPECT_FALSE(object->TryGetMultiLine(lines, TBIM_ATTRIBUTE_ANNOTATION_TEXT));
    EXPECT_FALSE(object->TryGetMultiLineFirstLine(first, TBIM_ATTRIBUTE_ANNOTATION_TEXT));
    EXPECT_EQ(first, "");
    // The array pointer is still null at the first call, and the calls have to fill it as well as
    // the object's value.
    object->AddLineToMultiLine(lines, TBIM_ATTRIBUTE_ANNOTATION_TEXT, "first");
    object->AddLineToMultiLine(lines, TBIM_ATTRIBUTE_ANNOTATION_TEXT, "second");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->Size(), 2);
    EXPECT_EQ(lines->GetAt(1), "second");
    // Reading replaces the array's contents; if it appended, the size would be 4.
    EXPECT_TRUE(object->TryGetMultiLine(lines, TBIM_ATTRIBUTE_ANNOTATION_TEXT));
    EXPECT_EQ(lines->Size(), 2);
    EXPECT_TRUE(object->TryGetMultiLineFirstLine(first, TBIM_ATTRIBUTE_ANNOTATION_TEXT));
    EXPECT_EQ(first, "first");
}

// Copies an object from a temporary storage into a file, then checks the copy, the database and
// its XML export.
TEST(BIMStorageBinding, CopiesObjectsIntoAnotherStorage) {
    test::TTempDir dir;
    auto source = TBIMStorageManager::Factory::GetTemporary();
    auto element = source->CreateBIMObject(guidOf(5));
    element->AddFamily_BASE("wall", "");
    element->SetFloat64(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_POSX, 2.5);
    bool existed = false;
    const std::string path = dir.file("cut_bim.db");
    auto target = openManager(path, existed);
    auto storage = target->GetStorage();
    // Puts all predefined families into the target, which is why the family table is expected to
    // hold 205 rows although the copied object uses few of them.
    TBIMHelper::RegisterAllFamilies(storage.get());
    storage->AddObject(element.get());
    auto copy = target->TryGetBIMObject(guidOf(5));
    ASSERT_TRUE(copy);
    // The copy keeps the ID and the object GUID, yet it is another engine object, since it lives
    // in another storage.
    EXPECT_EQ(copy->GetID(), element->GetID());
    EXPECT_EQ(copy->GetGenericName(), "wall");
    EXPECT_EQ(copy->GetFloat64(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_POSX), 2.5);
    EXPECT_FALSE(copy->IsEqualTo(*element));
    ASSERT_TRUE(target->TrySave());
    EXPECT_EQ(sqlite(path, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM family"), "205\n");
    const std::string xml = dir.file("cut.xml");
    TLocation xmlLocation(xml);
    ASSERT_TRUE(target->TrySaveAsXML(&xmlLocation));
    // Starts at a value no successful run returns, so the test fails if the exit code is never
    // filled in. xmllint ends with 0 when the XML can be parsed.
    int exitCode = -1;
    test::runCommand("xmllint --noout " + test::shellQuote(xml), &exitCode);
    EXPECT_EQ(exitCode, 0);
}

// Several threads write their own objects into one storage at once.
TEST(BIMStorageBinding, ConcurrentWritersShareAStorage) {
    auto manager = TBIMStorageManager::Factory::GetTemporary();
    auto storage = manager->GetStorage();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The counter t is captured by value because the loop changes it while threads run. The
        // storage is captured by reference, which holds because all threads are joined before it
        // goes out of scope.
        threads.emplace_back([&storage, t] {
            for (int i = 0; i < 50; ++i) {
                // The 50 objects of a thread share one name: CreateObject makes a new object each
                // time and does not look for an existing one.
                auto object = storage->CreateObject(TBIM_FAMILY_TREE, "tree " + std::to_string(t));
                object->SetInt32("index", i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    auto trees = storage->GetObjectsByFamily(TBIM_FAMILY_TREE);
    int count = 0;
    int64_t indexSum = 0;
    while (trees->GetNext()) {
        ++count;
        indexSum += trees->Current()->GetInt32("index");
    }
    EXPECT_EQ(count, 200);
    // Each thread adds 0 to 49, which is 1225, so four threads give 4900. The sum catches a lost
    // or mixed-up index that the count of 200 would miss.
    EXPECT_EQ(indexSum, 4 * (49 * 50 / 2));
}

// Pins the numeric values of some constants at compile time, so inserting or reordering entries
// stops the build.
TEST(BIMStorageBinding, PredefinedIdsByOrdinal) {
    static_assert(TBIM_FAMILY_NUM == 205 && TBIM_ATTRIBUTE_NUM == 906);
    static_assert(TBIM_FAMILY_SECTOR == 158 && TBIM_ATTRIBUTE_SECTOR_DOP == 695 &&
                  TBIM_ATTRIBUTE_SECTOR_VERTEX == 721);
    EXPECT_EQ(TBIMHelper::GetPredefinedFamilyID(TBIM_FAMILY_GEOREFERENCETAB_POINT), "GEOREFERENCETAB_POINT");
    EXPECT_EQ(TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_BUILDING_TEXLOCATION0),
              "BUILDING_TEXLOCATION0");
    // The name is the ID without its family prefix, as MINX is for SECTOR_MINX.
    EXPECT_EQ(TBIMHelper::GetPredefinedAttributeName(TBIM_ATTRIBUTE_GEOREFERENCETAB_POINT_TARGET_Y),
              "TARGET_Y");
    // The NUM constants lie one past the last valid ordinal and give an empty text instead of
    // reading beyond the table.
    EXPECT_EQ(TBIMHelper::GetPredefinedAttributeID(TBIM_ATTRIBUTE_NUM), "");
    EXPECT_EQ(TBIMHelper::GetPredefinedFamilyID(TBIM_FAMILY_NUM), "");
}

} // namespace
