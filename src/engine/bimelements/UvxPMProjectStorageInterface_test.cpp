/*
 * Runs whole generation passes against the real database manager and checks what is left on disk.
 * A test project implements the storage interface, the fixture registers it, and generate plays
 * the part of a run: create the storage, write the project's object and its elements, close. The
 * results are then read twice, with the sqlite3 tool from outside and through a newly opened
 * manager.
 */
#include "engine/bimelements/UvxPMProjectStorageInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UFileUtils.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/bimelements/UProjectInterface.h"

using namespace vx;

namespace {

// The seed goes into two fields, so different seeds give different ids and the same seed finds the
// same object again in a later run.
TGUID guidOf(uint8_t Aseed) {
    return TGUID{0xC0DE0000u, 0x4444, uint16_t(Aseed), {Aseed, 9, 8, 7, 6, 5, 4, 3}};
}

// Asks the file itself, independent of the manager. The tool ends its answer with a line break,
// hence expected texts such as "4\n".
std::string sqlite(const std::string& Apath, const std::string& Asql) {
    return test::runCommand("sqlite3 " + test::shellQuote(Apath) + " " + test::shellQuote(Asql));
}

// The project as the project subsystem will provide it, over the real database manager.
// It keeps a BIM object of its own while a run's storage is open.
class TTestProject : public TvxPMProjectStorageInterface {
public:
    void closeBIMStorage() override {
        // The object came from the manager, so it is let go before the manager closes.
        m_bimObject.reset();
        TBIMDatabaseManager::closeBIMDatabaseManager();
    }
    TBIMStorageManager* createBIMStorage(const std::string& AtargetResource) override {
        TBIMDatabaseManager::openBIMDatabaseManager();
        TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
        const std::string name = TBIMDatabaseManager::makeBIMDatabaseFilename(AtargetResource);
        // Comes before add, so that the new storage does not start from the file of an earlier
        // run.
        manager.deleteStorage(name, true);
        bool filexists = false;
        TBIMStorageManager* storage = manager.add(name, filexists, true);
        TProjectInterface::setDefaultBIMStorage(storage);
        return storage;
    }

    std::unique_ptr<TBIMObject> m_bimObject;
};

// What a generation run does through the registered project: a fresh storage for the
// target, the project's own object and one object per element, each under its parent.
void generate(const std::string& Atarget, const std::vector<uint8_t>& Aelements) {
    // A failed ASSERT leaves only this function, not the test that called it.
    TvxPMProjectStorageInterface* project = TvxPMProjectStorageInterface::getProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NE(project->createBIMStorage(Atarget), nullptr);
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    // A reference to the project's member, so that closeBIMStorage releases the object. The cast
    // relies on the fixture having registered a TTestProject.
    auto& own = static_cast<TTestProject*>(project)->m_bimObject;
    own = manager.TryGetOrCreateBIMObjectDefault(guidOf(100), false);
    ASSERT_TRUE(own);
    bimAddBaseFamily(*own);
    bimSetBaseAttributes(*own, "project", "");
    for (const uint8_t seed : Aelements) {
        // Each element is released at the end of its turn, while the project's object lives on as
        // the parent of the next.
        auto element = manager.TryGetOrCreateBIMObjectDefault(guidOf(seed), false);
        ASSERT_TRUE(element);
        bimAddBaseFamily(*element);
        bimSetBaseAttributes(*element, "element " + std::to_string(seed), "");
        bimAddParentFamily(*element);
        bimSetParent(*element, own.get());
    }
    project->closeBIMStorage();
}

struct ProjectStorage : ::testing::Test {
    ProjectStorage() {
        TvxPMProjectStorageInterface::setProject(&project);
        setBIMProcessLog(&log);
        // Notes each default storage that is set, which lets a test count how often a run does so.
        TProjectInterface::setDefaultStorageHook(
            [this](TBIMStorageManager* Astorage) { notified.push_back(Astorage); });
    }
    ~ProjectStorage() override {
        // The manager closes first, while the log, the hook and the project it may still reach are
        // in place.
        TBIMDatabaseManager::closeBIMDatabaseManager();
        TProjectInterface::setDefaultStorageHook(nullptr);
        setBIMProcessLog(nullptr);
        TvxPMProjectStorageInterface::setProject(nullptr);
    }

    // Declared first and therefore destroyed last, after the other members.
    test::TTempDir dir;
    test::TRecordingProcessLog log;
    TTestProject project;
    std::vector<TBIMStorageManager*> notified;
};

} // namespace

TEST_F(ProjectStorage, EachRunStartsTheTargetsStorageAfresh) {
    const std::string target = dir.file("corridor.res");
    const std::string storageFile = dir.file("corridor_bim.db");
    generate(target, {1, 2, 3});
    EXPECT_EQ(TBIMDatabaseManager::get(), nullptr) << "closing the storage closes the manager";
    EXPECT_EQ(project.m_bimObject, nullptr);
    // One run sets the default once, and closing adds no further call.
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_NE(notified[0], nullptr);
    // Three elements and the project's own object make 4.
    EXPECT_EQ(sqlite(storageFile, "SELECT count(*) FROM object;"), "4\n");

    // An inventory left by the engine beside the storage goes with it.
    dir.write("corridor_bim.inv.stream", "inventory of the first run");
    generate(target, {4});
    EXPECT_FALSE(fileExists(dir.file("corridor_bim.inv.stream")));
    EXPECT_EQ(sqlite(storageFile, "PRAGMA integrity_check;"), "ok\n");
    // The second run wrote one element and the project's object; leftovers of the first would
    // raise the count above 2.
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
    // The parent link has to survive saving and reopening, so it is compared by id with the object
    // read separately.
    auto parent = element->GetReference(TBIM_ATTRIBUTE_PARENT_PARENT);
    ASSERT_TRUE(parent);
    auto own = manager.TryGetBIMObject(guidOf(100));
    ASSERT_TRUE(own);
    EXPECT_EQ(parent->GetID(), own->GetID());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProjectStorage, ARunLeavesOtherStoragesAlone) {
    // A storage of an import beside the target, written before the run.
    TBIMDatabaseManager::openBIMDatabaseManager();
    bool filexists = false;
    TBIMStorageManager* import = TBIMDatabaseManager::get()->add(dir.file("survey_bim.db"), filexists, true);
    ASSERT_NE(import, nullptr);
    // The returned object is dropped at once; the storage still has to save it.
    ASSERT_TRUE(TBIMDatabaseManager::get()->TryGetOrCreateBIMObject(guidOf(50), import, false));

    // Creating the run's storage replaces the open manager, which saves the import first.
    generate(dir.file("corridor.res"), {1});
    // Still the one import object: the run's two went into its own file.
    EXPECT_EQ(sqlite(dir.file("survey_bim.db"), "SELECT count(*) FROM object;"), "1\n");

    TBIMDatabaseManager::openBIMDatabaseManager();
    TBIMDatabaseManager& manager = *TBIMDatabaseManager::get();
    manager.scan(dir.path());
    // The scan finds the import and the run's storage, each with its own objects.
    ASSERT_EQ(manager.getStorageCount(), 2);
    EXPECT_TRUE(manager.hasBIMObject(guidOf(50)));
    EXPECT_TRUE(manager.hasBIMObject(guidOf(1)));
    EXPECT_TRUE(manager.hasBIMObject(guidOf(100)));
}
