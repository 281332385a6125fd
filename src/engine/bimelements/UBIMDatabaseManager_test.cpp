/*
 * Exercises the BIM database manager end to end on temporary folders: naming of storage files,
 * opening and finding them, writing objects, saving, and finding everything again after a reopen.
 * The manager is one per process, so tests share it as global state; the fixtures close it after
 * each test and install a recording log that shows whether warnings were raised. What reached the
 * disk is checked from outside through the sqlite3 command-line tool, after closing the manager
 * has saved the storages. The later tests drive the same manager through a small project class, as
 * a generation run would, and through the program's resource manager.
 */
#include "engine/bimelements/UBIMDatabaseManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "RecordingProcessLog.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "engine/UApplicationStartup.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/bimelements/UProjectInterface.h"
#include "engine/bimelements/UvxPMProjectStorageInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

using namespace vx;

namespace {

// The same seed gives the same id, so an object written before a reopen can be looked up after it.
// The seed sits in two fields, and the fixed first field keeps the id from being null even for
// seed 0.
TGUID guidOf(uint8_t Aseed) {
    return TGUID{0xDB0000A0u, 0x2222, uint16_t(Aseed), {Aseed, 7, 6, 5, 4, 3, 2, 1}};
}

// Runs the statement in a separate process, so it sees the file and not the state held by an open
// manager. The tool ends its output with a newline, which is why the expected texts read "ok\n" or
// "2\n".
std::string sqlite(const std::string& Apath, const std::string& Asql) {
    return test::runCommand("sqlite3 " + test::shellQuote(Apath) + " " + test::shellQuote(Asql));
}

// Opens the process's manager and a recording log for one test; closes both after it.
struct BIMDatabaseManager : ::testing::Test {
    // Opening also closes a manager that is still there, so each test starts with an empty list of
    // storages.
    BIMDatabaseManager() {
        TBIMDatabaseManager::openBIMDatabaseManager();
        application().processLog = &log;
    }
    // Closing saves the storages, and it runs while dir and log still exist, because members are
    // destroyed after the destructor's body. The log pointer is cleared last, so nothing global
    // points at the dead log.
    ~BIMDatabaseManager() override {
        TBIMDatabaseManager::closeBIMDatabaseManager();
        application().processLog = nullptr;
    }
    // Asks for the process's manager on each call, because tests replace it midway; a stored
    // reference would dangle after a reopen. A manager must be open.
    TBIMDatabaseManager& manager() { return *TBIMDatabaseManager::get(); }
    // Drops the answer about whether the file existed. Duplicates are reported, so an unintended
    // second open shows up in the log.
    TBIMStorageManager* open(const std::string& Afilename) {
        bool filexists = true;
        return manager().add(Afilename, filexists, true);
    }

    test::TTempDir dir;
    test::TRecordingProcessLog log;
};

} // namespace

// In "/a.b/project" the only dot belongs to the folder and must not be taken for an extension;
// cutting there would give "/a_bim.db".
TEST(BIMDatabaseFilenames, MadeFromTargetsAndFolders) {
    struct TCase {
        const char* input;
        const char* expected;
    } names[] = {{"result.res", "result_bim.db"},
                 {"/a/b/project.vxpm", "/a/b/project_bim.db"},
                 {"/a/b/project", "/a/b/project_bim.db"},
                 {"/a.b/project", "/a.b/project_bim.db"}};
    for (const auto& c : names)
        EXPECT_EQ(TBIMDatabaseManager::makeBIMDatabaseFilename(c.input), c.expected) << c.input;
    EXPECT_EQ(TBIMDatabaseManager::combineBIMDatabaseFilename("/data", "x_bim.db"), "/data/x_bim.db");
    EXPECT_EQ(TBIMDatabaseManager::combineBIMDatabaseFilename("/data/", "x_bim.db"), "/data/x_bim.db");
    EXPECT_EQ(TBIMDatabaseManager::combineBIMDatabaseFilename("", "x_bim.db"), "x_bim.db");
}

// A plain test without the fixture, whose constructor would already have opened a manager. The
// first check needs every earlier test to have closed its own.
TEST(BIMDatabaseManagerLifetime, OpenAndCloseTheProcessManager) {
    EXPECT_EQ(TBIMDatabaseManager::get(), nullptr);
    TBIMDatabaseManager::openBIMDatabaseManager();
    ASSERT_NE(TBIMDatabaseManager::get(), nullptr);
    EXPECT_FALSE(TBIMDatabaseManager::get()->hasStorages());
    TBIMDatabaseManager::closeBIMDatabaseManager();
    EXPECT_EQ(TBIMDatabaseManager::get(), nullptr);
}

// What a generation run does: the target's storage made anew and made the default,
// elements written into it, everything saved, and all of it found again after a reopen.
TEST_F(BIMDatabaseManager, GenerationRunWritesSavesAndFindsAgain) {
    const std::string target = dir.file("model.res");
    const std::string storageFile = TBIMDatabaseManager::makeBIMDatabaseFilename(target);
    // Both leftovers are plain text, so deleteStorage has to remove a file that is neither open
    // nor a valid database, together with its inventory.
    dir.write("model_bim.db", "stale storage of an earlier run");
    dir.write("model_bim.inv.stream", "stale inventory");
    const std::string extraFile = dir.file("import_bim.db");

    manager().deleteStorage(storageFile, true);
    EXPECT_FALSE(fileExists(storageFile));
    EXPECT_FALSE(fileExists(dir.file("model_bim.inv.stream")));
    // Starts as true so that the false checked below must have been written by add.
    bool filexists = true;
    TBIMStorageManager* storage = manager().add(storageFile, filexists, true);
    ASSERT_NE(storage, nullptr);
    EXPECT_FALSE(filexists);
    manager().setDefaultStorage(storage);
    TBIMStorageManager* extra = open(extraFile);
    ASSERT_NE(extra, nullptr);

    // Copied out of the block, since the object wrappers end with it, before the manager is
    // closed.
    TGUID roadBimId{};
    {
        auto road = manager().TryGetOrCreateBIMObjectDefault(guidOf(1), false);
        ASSERT_TRUE(road);
        // GetID is the id that TryGetBIMObjectbyBIMId takes, while guidOf(1) is the object id that
        // TryGetBIMObject takes; the test looks the road up by the first.
        roadBimId = road->GetID();
        bimAddBaseFamily(*road);
        bimSetBaseAttributes(*road, "road", "main road");
        auto lane = manager().TryGetOrCreateBIMObjectDefault(guidOf(2), false);
        bimAddBaseFamily(*lane);
        bimSetBaseAttributes(*lane, "lane 1", "");
        bimAddParentFamily(*lane);
        bimSetParent(*lane, road.get());
        lane->SetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_LENGTHVALUE1, 250.5);
        // Names its storage explicitly, so this object goes to the second file although the other
        // storage is the default.
        auto imported = manager().TryGetOrCreateBIMObject(guidOf(3), extra, false);
        bimAddBaseFamily(*imported);
        bimSetBaseAttributes(*imported, "imported wall", "");
        // Made by family and name, so no object id is passed in.
        auto range =
            manager().TryGetOrCreateObjectByFamilyIDAndName(TBIM_FAMILY_SOURCE, "survey", storage, false);
        ASSERT_TRUE(range);
    }
    EXPECT_TRUE(log.lines.empty());
    TBIMDatabaseManager::closeBIMDatabaseManager(); // saves

    for (const auto& file : {storageFile, extraFile})
        EXPECT_EQ(sqlite(file, "PRAGMA integrity_check;"), "ok\n") << file;
    // The road and the lane are the two counted objects; the survey object was created without an
    // object id and has no foreign_id.
    EXPECT_EQ(sqlite(storageFile, "SELECT count(*) FROM object WHERE foreign_id IS NOT NULL;"), "2\n");
    EXPECT_EQ(sqlite(extraFile, "SELECT count(*) FROM object;"), "1\n");

    // The new manager knows nothing of the old one: the scan has to find both files in the folder,
    // and no default storage is carried over.
    TBIMDatabaseManager::openBIMDatabaseManager();
    manager().scan(dir.path());
    EXPECT_EQ(manager().getStorageCount(), 2);
    EXPECT_FALSE(manager().hasDefaultStorage());
    for (uint8_t seed : {1, 2, 3})
        EXPECT_TRUE(manager().hasBIMObject(guidOf(seed))) << int(seed);
    EXPECT_FALSE(manager().hasBIMObject(guidOf(4)));
    auto imported = manager().TryGetBIMObject(guidOf(3));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->GetGenericName(), "imported wall");
    auto lane = manager().TryGetBIMObject(guidOf(2));
    ASSERT_TRUE(lane);
    auto parent = lane->GetReference(TBIM_ATTRIBUTE_PARENT_PARENT);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetID(), roadBimId);
    // 250.5 has an exact binary form, so a plain equality test is enough after the round trip.
    EXPECT_EQ(lane->GetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_LENGTHVALUE1), 250.5);
    auto road = manager().TryGetBIMObjectbyBIMId(roadBimId);
    ASSERT_TRUE(road);
    EXPECT_EQ(road->GetUString(TBIM_ATTRIBUTE_BASE_INFO), "main road");
    EXPECT_TRUE(manager().TryGetObjectByFamilyIDAndName(TBIM_FAMILY_SOURCE, "survey"));
    EXPECT_FALSE(manager().TryGetObjectByFamilyIDAndName(TBIM_FAMILY_SOURCE, "other"));
    // A scan adds nothing twice.
    manager().scan(dir.path());
    EXPECT_EQ(manager().getStorageCount(), 2);
}

TEST_F(BIMDatabaseManager, DuplicateAddReturnsTheOpenStorageAndWarns) {
    const std::string file = dir.file("a_bim.db");
    TBIMStorageManager* first = open(file);
    ASSERT_NE(first, nullptr);
    bool filexists = true;
    // The detour spells the same file differently and goes through a folder "sub" that the test
    // never creates, so the match cannot depend on that folder existing.
    EXPECT_EQ(manager().add(dir.path() + "/./sub/../a_bim.db", filexists, true), first);
    // For a storage already open, add leaves this variable alone, so it keeps the value set above.
    EXPECT_TRUE(filexists);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, PROCESSLOG_WARNING);
    // Without the duplicate flag the open storage is returned silently, so the log stays at its
    // single line.
    EXPECT_EQ(manager().add(file, filexists, false), first);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(manager().getStorageCount(), 1);
    EXPECT_EQ(manager().searchAndAdd(file), first);
    EXPECT_EQ(manager().search(*first->GetStorage()), first);
    // File names differ by case here: another file is another storage.
    EXPECT_NE(open(dir.file("A_bim.db")), first);
    EXPECT_EQ(manager().getStorageCount(), 2);
    // A file that is no storage opens nothing.
    dir.write("broken_bim.db", "not a database at all");
    EXPECT_EQ(open(dir.file("broken_bim.db")), nullptr);
    EXPECT_EQ(manager().getStorageCount(), 2);
}

// Each case creates storages, then opens the one belonging to a resource name. For "out_12.res"
// the name "out_12_bim.db" is missing, so the number is dropped and "out_bim.db" is opened. An
// exact match wins over that fallback, only the last numbered part is dropped ("my_road_3" becomes
// "my_road"), and "x7" does not count as a number.
TEST_F(BIMDatabaseManager, StoragesBesideResourceFiles) {
    struct TCase {
        const char* existing; // storage files present
        const char* resource;
        const char* found; // storage that gets opened, "" for none
    } cases[] = {
        {"out_bim.db", "out_3.res", "out_bim.db"},
        {"out_bim.db", "out_12.res", "out_bim.db"},
        {"out_bim.db", "out_104.res", "out_bim.db"},
        {"my_road_bim.db", "my_road_3.res", "my_road_bim.db"},
        {"my_road_bim.db my_road_3_bim.db", "my_road_3.res", "my_road_3_bim.db"},
        {"out_bim.db out_3_bim.db", "out_3.res", "out_3_bim.db"},
        {"out_bim.db", "out_x7.res", ""},
        {"out_bim.db", "plain.res", ""},
        {"", "out_3.res", ""},
    };
    for (const auto& c : cases) {
        // A folder per case, so files of one case cannot satisfy the look-up of the next.
        test::TTempDir caseDir;
        std::string existing = c.existing;
        // Takes one blank-separated name per round; the last name has no blank after it and
        // empties the rest. An empty list creates no file.
        while (!existing.empty()) {
            const size_t blank = existing.find(' ');
            const std::string name = existing.substr(0, blank);
            existing = blank == std::string::npos ? "" : existing.substr(blank + 1);
            TBIMDatabaseManager::openBIMDatabaseManager();
            ASSERT_NE(open(caseDir.file(name)), nullptr); // creates the file
        }
        // Closes the manager that created the last file and starts with nothing open, so the count
        // below comes from addFromResource alone.
        TBIMDatabaseManager::openBIMDatabaseManager();
        manager().addFromResource(caseDir.file(c.resource));
        if (std::string(c.found).empty()) {
            EXPECT_EQ(manager().getStorageCount(), 0) << c.resource;
            continue;
        }
        ASSERT_EQ(manager().getStorageCount(), 1) << c.resource;
        EXPECT_EQ(manager().search(caseDir.file(c.found)), manager().getStorage(1)) << c.resource;
        const std::string found = c.found;
        // Cuts the seven characters of "_bim.db" to get back to the resource name: "out_bim.db"
        // gives "out.res". An exact resource name is used here, so the deletion does not rely on
        // the numbered fallback.
        manager().deleteFromResource(caseDir.file(found.substr(0, found.size() - 7) + ".res"), true);
        EXPECT_EQ(manager().getStorageCount(), 0) << c.resource;
    }
}

TEST_F(BIMDatabaseManager, DefaultStorageRebuildFlagsAndClearing) {
    TBIMStorageManager* first = open(dir.file("first_bim.db"));
    TBIMStorageManager* second = open(dir.file("second_bim.db"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(manager().getStorage(2), second);
    // Indices run from 1 to the count; with two storages, 3 is outside and gives null.
    EXPECT_EQ(manager().getStorage(3), nullptr);
    manager().setRebuild(second);
    EXPECT_FALSE(manager().getRebuild(1));
    EXPECT_TRUE(manager().getRebuild(2));
    // The object is in no storage and there is no default to make it in, so nothing is returned.
    EXPECT_FALSE(manager().TryGetOrCreateBIMObjectDefault(guidOf(9), false));

    manager().setDefaultStorage(second);
    auto element = manager().TryGetOrCreateBIMObjectDefault(guidOf(9), false);
    ASSERT_TRUE(element);
    element->SetUString("note", "kept");
    EXPECT_TRUE(second->HasBIMObject(guidOf(9)));
    // Found again, not made anew; cleared on request.
    auto again = manager().TryGetOrCreateBIMObject(guidOf(9), first, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetID(), element->GetID());
    EXPECT_FALSE(again->HasValue("note"));
    // The storage passed in is only the place for a missing object. This one was found in second,
    // so first stays without it.
    EXPECT_FALSE(first->HasBIMObject(guidOf(9)));
    // An unknown id and no storage to create it in gives null.
    EXPECT_FALSE(manager().TryGetOrCreateBIMObject(guidOf(10), nullptr, false));

    // remove sets the variable it is given to null. The copy takes that, while second keeps its
    // old address and must not be used from here on.
    TBIMStorageManager* doomed = second;
    manager().remove(doomed, false);
    EXPECT_EQ(doomed, nullptr);
    // Removing the storage that was the default also drops the default, which would otherwise
    // point to a destroyed storage.
    EXPECT_FALSE(manager().hasDefaultStorage());
    EXPECT_EQ(manager().getStorageCount(), 1);
    manager().remove(dir.file("never_bim.db"), true); // not open: nothing happens
    EXPECT_EQ(manager().getStorageCount(), 1);

    manager().setDefaultStorage(first);
    manager().reset();
    EXPECT_FALSE(manager().hasStorages());
    EXPECT_FALSE(manager().hasDefaultStorage());
    EXPECT_FALSE(manager().TryGetOrCreateBIMObjectDefault(guidOf(11), false));
}

namespace {

using test::TStartedProgram;

// A small resource file with one entry.
std::string writeResourceFile(const test::TTempDir& Adir, const std::string& Aname) {
    const std::string path = Adir.file(Aname);
    TResourceWrite writer;
    writer.newFile(path, 0, 0);
    // Payload and entry name both derive from the file name, so the files opened together hold
    // different entries.
    const std::string data = "payload of " + Aname;
    EXPECT_EQ(writer.write("ENTRY_" + Aname, data.data(), int32_t(data.size()), RES_TYPE_STREAM, 0, false),
              0);
    // The file has to be closed before its path is handed to the resource manager for opening.
    EXPECT_EQ(writer.close(), 0);
    return path;
}

} // namespace

// Storages beside the program's resource files of one manager tag are opened in the order
// the files were opened; other tags and files without a storage are passed over.
TEST_F(BIMDatabaseManager, ScansTheStoragesOfTaggedResourceFiles) {
    // Supplies the resource manager that the scan reads; without a started program
    // getResourceManager gives null, as the next test shows.
    TStartedProgram program(dir);
    // Storages that exist before the scan; "road_2.res" shares the one of "road.res".
    for (const char* name : {"terrain_bim.db", "road_bim.db", "other_bim.db"})
        ASSERT_NE(open(dir.file(name)), nullptr);
    // Saves and closes all three, so the files exist on disk but none is open when the scan
    // starts.
    manager().reset();

    TResourceManager& resources = *getResourceManager();
    struct TFile {
        const char* name;
        int32_t tag;
    } files[] = {{"terrain.res", 7}, {"other.res", 3}, {"road_2.res", 7}, {"bare.res", 7}};
    // Opened in table order, which the scan has to follow. "other.res" has a storage but the wrong
    // tag, and "bare.res" has the right tag but no storage.
    for (const TFile& f : files)
        ASSERT_GT(resources.add(writeResourceFile(dir, f.name), 0, true, true, f.tag, -1), 0) << f.name;

    manager().scanFromResources(7);
    ASSERT_EQ(manager().getStorageCount(), 2);
    EXPECT_EQ(manager().getStorage(1), manager().search(dir.file("terrain_bim.db")));
    EXPECT_EQ(manager().getStorage(2), manager().search(dir.file("road_bim.db")));
    EXPECT_FALSE(fileExists(dir.file("bare_bim.db"))) << "a scan creates no storage";

    // A second scan opens nothing twice and warns of nothing.
    manager().scanFromResources(7);
    EXPECT_EQ(manager().getStorageCount(), 2);
    EXPECT_TRUE(log.lines.empty());
    // No file was opened with tag 4, so the list stays as it was.
    manager().scanFromResources(4);
    EXPECT_EQ(manager().getStorageCount(), 2);
}

TEST_F(BIMDatabaseManager, ScanFromResourcesBeforeTheProgramStartedOpensNothing) {
    // Makes sure that no program is running, which is the condition under test.
    ASSERT_EQ(getResourceManager(), nullptr);
    manager().scanFromResources(0);
    EXPECT_FALSE(manager().hasStorages());
}

namespace {

// The project as the project subsystem will provide it, over the real database manager.
// It keeps a BIM object of its own while a run's storage is open.
class TTestProject : public TvxPMProjectStorageInterface {
public:
    // The project's own object is released first, while the storage it belongs to is still open;
    // closing the manager then saves and releases the storages.
    void closeBIMStorage() override {
        m_bimObject.reset();
        TBIMDatabaseManager::closeBIMDatabaseManager();
    }
    // Replaces the manager, which saves and closes whatever was open, then deletes the target's
    // old file before adding it, so the run never continues an earlier storage. The new storage
    // becomes the default, which generate needs for creating objects without naming a storage.
    TBIMStorageManager* createBIMStorage(const std::string& AtargetResource) override {
        TBIMDatabaseManager::openBIMDatabaseManager();
        TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
        const std::string name = TBIMDatabaseManager::makeBIMDatabaseFilename(AtargetResource);
        manager.deleteStorage(name, true);
        bool filexists = false;
        TBIMStorageManager* storage = manager.add(name, filexists, true);
        TProjectInterface::setDefaultBIMStorage(storage);
        return storage;
    }

    std::unique_ptr<TBIMObject> m_bimObject;
};

// What a generation run does through the project it generates: a fresh storage for the
// target, the project's own object and one object per element, each under its parent.
void generate(TTestProject& Aproject, const std::string& Atarget, const std::vector<uint8_t>& Aelements) {
    TvxPMProjectStorageInterface& storage = Aproject;
    // A failed ASSERT leaves only this function; the calling test carries on with its own checks.
    ASSERT_NE(storage.createBIMStorage(Atarget), nullptr);
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    // A reference to the project's member, so the object outlives the loop as parent of every
    // element and is released by closeBIMStorage.
    auto& own = Aproject.m_bimObject;
    own = manager.TryGetOrCreateBIMObjectDefault(guidOf(100), false);
    ASSERT_TRUE(own);
    bimAddBaseFamily(*own);
    bimSetBaseAttributes(*own, "project", "");
    for (const uint8_t seed : Aelements) {
        auto element = manager.TryGetOrCreateBIMObjectDefault(guidOf(seed), false);
        ASSERT_TRUE(element);
        bimAddBaseFamily(*element);
        bimSetBaseAttributes(*element, "element " + std::to_string(seed), "");
        bimAddParentFamily(*element);
        bimSetParent(*element, own.get());
    }
    storage.closeBIMStorage();
}

// Opens no manager itself, since createBIMStorage does that. The destructor closes the one a test
// opens afterwards to look at the results.
struct ProjectStorage : ::testing::Test {
    ProjectStorage() { application().processLog = &log; }
    ~ProjectStorage() override {
        TBIMDatabaseManager::closeBIMDatabaseManager();
        application().processLog = nullptr;
    }

    test::TTempDir dir;
    test::TRecordingProcessLog log;
    TTestProject project;
};

} // namespace

TEST_F(ProjectStorage, EachRunStartsTheTargetsStorageAfresh) {
    const std::string target = dir.file("corridor.res");
    const std::string storageFile = dir.file("corridor_bim.db");
    generate(project, target, {1, 2, 3});
    EXPECT_EQ(TBIMDatabaseManager::get(), nullptr) << "closing the storage closes the manager";
    EXPECT_EQ(project.m_bimObject, nullptr);
    // Three elements and the project's own object.
    EXPECT_EQ(sqlite(storageFile, "SELECT count(*) FROM object;"), "4\n");

    // An inventory left by the engine beside the storage goes with it.
    dir.write("corridor_bim.inv.stream", "inventory of the first run");
    generate(project, target, {4});
    EXPECT_FALSE(fileExists(dir.file("corridor_bim.inv.stream")));
    EXPECT_EQ(sqlite(storageFile, "PRAGMA integrity_check;"), "ok\n");
    // One element and the project's own object. Had the second run added to the first storage,
    // there would be five.
    EXPECT_EQ(sqlite(storageFile, "SELECT count(*) FROM object;"), "2\n");

    // Opened again beside its resource file, the storage holds the last run only.
    TBIMDatabaseManager::openBIMDatabaseManager();
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    manager.addFromResource(target);
    ASSERT_EQ(manager.getStorageCount(), 1);
    for (uint8_t seed : {1, 2, 3})
        EXPECT_FALSE(manager.hasBIMObject(guidOf(seed))) << int(seed);
    auto element = manager.TryGetBIMObject(guidOf(4));
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetGenericName(), "element 4");
    auto parent = element->GetReference(TBIM_ATTRIBUTE_PARENT_PARENT);
    ASSERT_TRUE(parent);
    auto own = manager.TryGetBIMObject(guidOf(100));
    ASSERT_TRUE(own);
    // The parent reference is compared by GetID, as the two wrappers are separate objects for the
    // same stored one.
    EXPECT_EQ(parent->GetID(), own->GetID());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProjectStorage, ARunLeavesOtherStoragesAlone) {
    // A storage of an import beside the target, written before the run.
    TBIMDatabaseManager::openBIMDatabaseManager();
    bool filexists = false;
    TBIMStorageManager* import = TBIMDatabaseManager::get()->add(dir.file("survey_bim.db"), filexists, true);
    ASSERT_NE(import, nullptr);
    // The returned wrapper is a temporary and ends with this statement, before the manager holding
    // its storage is replaced.
    ASSERT_TRUE(TBIMDatabaseManager::get()->TryGetOrCreateBIMObject(guidOf(50), import, false));

    // Creating the run's storage replaces the open manager, which saves the import first.
    generate(project, dir.file("corridor.res"), {1});
    EXPECT_EQ(sqlite(dir.file("survey_bim.db"), "SELECT count(*) FROM object;"), "1\n");

    TBIMDatabaseManager::openBIMDatabaseManager();
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    manager.scan(dir.path());
    // The import's file and the run's "corridor_bim.db", both found by the folder scan.
    ASSERT_EQ(manager.getStorageCount(), 2);
    EXPECT_TRUE(manager.hasBIMObject(guidOf(50)));
    EXPECT_TRUE(manager.hasBIMObject(guidOf(1)));
    EXPECT_TRUE(manager.hasBIMObject(guidOf(100)));
}
