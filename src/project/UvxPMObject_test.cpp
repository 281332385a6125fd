/*
 * Exercises what project objects share: polling a background worker, the changed mark, the
 * identity, and the BIM object that stands for an object in a storage, then the defaults and
 * comparison of two sector settings. The helpers set a process-wide hook or open the process-wide
 * BIM manager in their constructor and undo it in their destructor, so declaring one is enough and
 * its scope decides how long it acts. Scripted workers report through pointers into the test's
 * locals, which must outlive them. The BIM tests read the database back through the sqlite3
 * command line tool, which has to be installed.
 */
#include "project/UvxPMObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "project/UvxPMSectorProperties.h"

using namespace vx;

namespace {

// A tick counter the test steps by hand; restores the real clock when it goes.
struct TManualClock {
    uint32_t now = 0;
    TManualClock() {
        // The hook captures this, so the clock must stay where it was built; a later write to now
        // is seen at the next reading.
        setTickClock([this] { return now; });
    }
    ~TManualClock() { setTickClock(nullptr); }
};

// Counts the project's refreshes while it lives.
struct TUpdateCounter {
    int32_t updates = 0;
    TUpdateCounter() {
        setProjectUpdateHook([this] { ++updates; });
    }
    ~TUpdateCounter() { setProjectUpdateHook(nullptr); }
};

// A worker answering what the test tells it, recording cancels and its own end.
struct TScriptedWorker : TvxPMLazyWorkerInterface {
    TvxPMLazyWorkerEventResult answer;
    // Pointers, because the object under test owns the worker and may free it before the test
    // looks at the results.
    int32_t* cancels;
    bool* freed;
    TScriptedWorker(TvxPMLazyWorkerEventResult Aanswer, int32_t* Acancels, bool* Afreed)
        : answer(Aanswer), cancels(Acancels), freed(Afreed) {}
    ~TScriptedWorker() override { *freed = true; }
    TvxPMLazyWorkerEventResult event() override { return answer; }
    void cancel() override { ++*cancels; }
};

// Gives the id's bytes in memory order, not the dashed GUID text, so the result can be compared
// with hex(foreign_id) in SQL.
std::string guidHex(const TGUID& Aid) {
    std::string bytes(sizeof(TGUID), '\0');
    std::memcpy(bytes.data(), &Aid, sizeof(TGUID));
    return test::hex(bytes);
}

} // namespace

// The limit is exclusive: 10000 ticks still wait, 10001 time out. The wrapping rows need an
// unsigned 32-bit difference: from 4294962295, 10001 ticks later the counter stands at 5000, and
// 5000 - 4294962295 is again 10001 modulo 2^32.
TEST(LazyWorker, GivesUpOnlyAfterTenSecondsEvenAcrossTheCounterWrap) {
    TManualClock clock;
    struct TCase {
        uint32_t start;
        uint32_t elapsed;
        TvxPMLazyWorkerEventResult expected;
    } cases[] = {
        {1000, 0, lazyWorkerEventResultNone},
        {1000, 10000, lazyWorkerEventResultNone},
        {1000, 10001, lazyWorkerEventResultTimeout},
        {0xFFFFFFFFu - 5000, 10000, lazyWorkerEventResultNone}, // counter wraps while it waits
        {0xFFFFFFFFu - 5000, 10001, lazyWorkerEventResultTimeout},
        {0xFFFFFFFFu, 1, lazyWorkerEventResultNone},
    };
    for (const TCase& c : cases) {
        // Set before the worker is built, since the worker takes its stamp in the constructor.
        clock.now = c.start;
        TvxPMLazyWorkerInterface worker;
        EXPECT_EQ(worker.m_createStamp, c.start);
        // This sum wraps as the counter does: 0xFFFFFFFF plus 1 gives 0, a tick below the start
        // that still means one tick elapsed.
        clock.now = c.start + c.elapsed;
        EXPECT_EQ(worker.event(), c.expected) << "start " << c.start << " elapsed " << c.elapsed;
    }
}

// None leaves the worker attached, success frees it and refreshes the project, and timeout also
// cancels it once before it goes.
TEST(LazyProtocol, EachAnswerOfTheWorkerDecidesItsFate) {
    struct TCase {
        // A plain integer, so that the table can also hold 7, for which the enumeration has no
        // name.
        int32_t answer;
        bool staysAttached;
        int32_t cancels;
        int32_t updates;
    } cases[] = {
        {lazyWorkerEventResultNone, true, 0, 0},
        {lazyWorkerEventResultSuccseed, false, 0, 1},
        {lazyWorkerEventResultTimeout, false, 1, 1},
        {7, true, 0, 0}, // an answer the protocol does not know changes nothing
    };
    for (const TCase& c : cases) {
        TUpdateCounter counter;
        // These locals come before the object, so they are destroyed after it; a worker still
        // attached at the end of the round writes to freed from its destructor.
        int32_t cancels = 0;
        bool freed = false;
        TvxPMObject object;
        object.setLazyWorker(
            std::make_unique<TScriptedWorker>(TvxPMLazyWorkerEventResult(c.answer), &cancels, &freed));
        object.lazy();
        EXPECT_EQ(object.isLazy(), c.staysAttached) << c.answer;
        // Read while the object still lives, so a true flag means lazy() itself freed the worker.
        EXPECT_EQ(freed, !c.staysAttached) << c.answer;
        EXPECT_EQ(cancels, c.cancels) << c.answer;
        EXPECT_EQ(counter.updates, c.updates) << c.answer;
        // The end of background work refreshes the project but is no change to its settings.
        EXPECT_FALSE(object.getChanged()) << c.answer;
    }
}

// Replacing the worker, lazycancel and destroying the owner each free it without calling its
// cancel, unlike a timeout met while polling.
TEST(LazyProtocol, DetachingNeverCancelsNorTellsTheProject) {
    TUpdateCounter counter;
    int32_t cancels = 0;
    bool freed = false;
    TvxPMObject object;
    object.lazy(); // nothing attached: nothing happens
    object.setLazyWorker(nullptr);
    EXPECT_FALSE(object.isLazy());

    // This worker would answer timeout, so a poll during reset or the replacement would show up as
    // a cancel and an update at the end.
    object.setLazyWorker(std::make_unique<TScriptedWorker>(lazyWorkerEventResultTimeout, &cancels, &freed));
    object.setChanged();
    object.reset(); // only the flag goes
    EXPECT_FALSE(object.getChanged());
    ASSERT_TRUE(object.isLazy());
    EXPECT_FALSE(freed);

    // A flag of its own for the second worker, so the test can tell which of the two has been
    // freed.
    bool replacedFreed = false;
    object.setLazyWorker(
        std::make_unique<TScriptedWorker>(lazyWorkerEventResultNone, &cancels, &replacedFreed));
    EXPECT_TRUE(freed); // the first one went when the second came
    object.lazycancel();
    EXPECT_TRUE(replacedFreed);
    EXPECT_FALSE(object.isLazy());

    bool destroyedFreed = false;
    {
        TvxPMObject owner;
        owner.setLazyWorker(
            std::make_unique<TScriptedWorker>(lazyWorkerEventResultNone, &cancels, &destroyedFreed));
    }
    EXPECT_TRUE(destroyedFreed);
    // The three workers share this count, so zero covers replacement, lazycancel and destruction
    // together.
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(counter.updates, 0);
}

namespace {
struct TValueHolder : TvxPMObject {
    // The test writes this field directly to plant a stored value without setting the changed
    // mark.
    double m_value = 1.5;
    std::string m_name = "a";
    void setValue(double Avalue) { changeValue(m_value, Avalue); }
    void setName(const std::string& Aname) { changeValue(m_name, Aname); }
};
} // namespace

// The comparison follows floating-point equality: 0.0 and -0.0 are equal and leave the mark alone,
// while NaN differs even from itself, so giving NaN over NaN marks the object again.
TEST(ChangeTracking, OnlyADifferentValueOrANaNMarksTheObject) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        double stored;
        double given;
        bool changed;
    } cases[] = {
        {1.5, 1.5, false}, {1.5, 2.5, true}, {0.0, -0.0, false}, {1.5, nan, true}, {nan, nan, true},
    };
    for (const TCase& c : cases) {
        TValueHolder holder;
        holder.m_value = c.stored;
        holder.setValue(c.given);
        EXPECT_EQ(holder.getChanged(), c.changed) << c.stored << " <- " << c.given;
        // NaN must be checked with isnan because it equals nothing. For the 0.0 row this passes
        // with either sign of zero, so it does not say which one is kept.
        EXPECT_TRUE(std::isnan(c.given) ? std::isnan(holder.m_value) : holder.m_value == c.given);
    }
    TValueHolder holder;
    holder.setName("a");
    EXPECT_FALSE(holder.getChanged());
    holder.setName("b");
    EXPECT_TRUE(holder.getChanged());
    holder.setUnChanged();
    EXPECT_FALSE(holder.getChanged());
}

// A new object already has an identity of its own that is not null; setId ignores GUID_NULL and
// takes other values, even one that another object holds.
TEST(ObjectIdentity, ANullGuidKeepsTheIdentityAnyOtherReplacesIt) {
    TvxPMObjectBIM first;
    TvxPMObjectBIM second;
    EXPECT_FALSE(first.getId() == second.getId());
    EXPECT_FALSE(first.getId() == GUID_NULL);
    // A copy, so the comparison below is with the identity as it was before setId.
    const TGUID made = first.getId();
    first.setId(GUID_NULL);
    EXPECT_EQ(first.getId(), made);
    first.setId(second.getId());
    EXPECT_EQ(first.getId(), second.getId());
    first.setId(second.getId()); // the same value again is still taken
    EXPECT_EQ(first.getId(), second.getId());
    EXPECT_FALSE(first.getChanged()); // the identity is no setting
}

namespace {

// Writes one family into its BIM object and counts how often it was asked to.
struct TCountingBIM : TvxPMObjectBIM {
    int32_t writes = 0;
    void writeBIMObject(TBIMObject& AbimObject) override {
        TvxPMObjectBIM::writeBIMObject(AbimObject);
        ++writes;
        // The SQL below expects these two texts as the values of BASE_NAME and BASE_INFO.
        AbimObject.AddFamily_BASE("PROJECTTEST", "written by the test");
    }
};

// The process's BIM database manager with one storage as its default, for one test.
struct TDefaultStorage {
    // Declared before path, whose initializer uses it. It is also destroyed after the destructor's
    // body, so the manager closes while the directory still exists.
    test::TTempDir dir;
    std::string path;
    TBIMStorageManager* storage = nullptr;
    explicit TDefaultStorage(const std::string& Aname = "run_bim.db") : path(dir.file(Aname)) {
        TBIMDatabaseManager::openBIMDatabaseManager();
        bool filexists = true;
        storage = TBIMDatabaseManager::get()->add(path, filexists, false);
        TBIMDatabaseManager::get()->setDefaultStorage(storage);
    }
    ~TDefaultStorage() { TBIMDatabaseManager::closeBIMDatabaseManager(); }
    std::string sqlite(const std::string& Asql) {
        // The sqlite3 process sees only the file, so what the manager still holds has to be
        // written out first.
        TBIMDatabaseManager::get()->write();
        // Both arguments are quoted for the shell; the SQL itself contains quotes, brackets and ||
        // that the shell would otherwise interpret.
        return test::runCommand("sqlite3 " + test::shellQuote(path) + " " + test::shellQuote(Asql));
    }
};

} // namespace

// No TDefaultStorage is declared here, so both the object and its record answer null, and the
// writer is not called.
TEST(ObjectBIM, WithoutAnOpenStorageThereIsNoObjectAndNothingIsWritten) {
    TCountingBIM object;
    EXPECT_EQ(object.getBIMObject(), nullptr);
    EXPECT_EQ(object.getBimObjectRecord().getBIMObject(object.getId()), nullptr);
    EXPECT_EQ(object.writes, 0);
}

TEST(ObjectBIM, TheObjectIsWrittenOncePerStorage) {
    TCountingBIM object;
    {
        TDefaultStorage run;
        ASSERT_NE(run.storage, nullptr);
        auto first = object.getBIMObject();
        auto second = object.getBIMObject();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(object.writes, 1);
        // Compared by id, because two calls need not return the same C++ object.
        EXPECT_EQ(first->GetID(), second->GetID());
        // The file holds one object standing for ours, with the family the writer added.
        const std::string id = guidHex(object.getId());
        // SQLite's hex() gives capital letters, hence upper() around the id. The tool ends each
        // row with a line break, which the expected text includes.
        EXPECT_EQ(run.sqlite("SELECT count(*) FROM object WHERE hex(foreign_id) = upper('" + id + "')"),
                  "1\n");
        // Each value row links an object to an attribute. Sorting by key puts BASE_INFO before
        // BASE_NAME, and the exact match also shows that the base class's writer added no further
        // values.
        EXPECT_EQ(
            run.sqlite("SELECT a.key || '=' || v.data FROM object o JOIN value v ON v.object = o.id JOIN "
                       "attribute a ON a.id = v.attribute WHERE hex(o.foreign_id) = upper('" +
                       id + "') ORDER BY a.key"),
            "BASE_INFO=written by the test\nBASE_NAME=PROJECTTEST\n");
    }
    // The next run's storage is a new one: the object is written there again.
    TDefaultStorage nextRun("next_bim.db");
    // The object outlived the first storage and kept its id, yet the new default storage does not
    // know that id, so writes goes from 1 to 2.
    EXPECT_NE(object.getBIMObject(), nullptr);
    EXPECT_EQ(object.writes, 2);
}

TEST(ObjectBIM, TheRecordMakesMissingObjectsOnlyAndServesTheSharedTransformations) {
    TDefaultStorage run;
    TvxPMBIMObjectRecord record;
    const TGUID id = newGuid();
    int32_t constructed = 0;
    int32_t written = 0;
    auto construct = [&] {
        ++constructed;
        return TvxPMBIMObjectRecord::createInDefaultStorage(id);
    };
    auto write = [&](TBIMObject&) { ++written; };
    // A plain lookup creates nothing: it answers null for an unknown id and runs neither callback.
    EXPECT_EQ(record.getBIMObject(id), nullptr);
    // The first call constructs and writes; the next two, one of them through the overload without
    // a constructor, find the object, so both counts stay at 1.
    EXPECT_NE(record.getOrWriteBIMObject(id, construct, write), nullptr);
    EXPECT_NE(record.getOrWriteBIMObject(id, construct, write), nullptr);
    EXPECT_NE(record.getOrWriteBIMObject(id, write), nullptr);
    EXPECT_EQ(constructed, 1);
    EXPECT_EQ(written, 1);
    EXPECT_NE(record.getBIMObject(id), nullptr);

    // The geodesy layer's shared entries reach the same storage through the installed record.
    ASSERT_NE(TvxPMBIMObject::getInstance(), nullptr);
    // A second, unknown id, so the installed record has to create the object and call write, which
    // raises written to 2.
    const TGUID shared = newGuid();
    EXPECT_NE(TvxPMBIMObject::getInstance()->getOrWriteBIMObject(shared, write), nullptr);
    EXPECT_EQ(written, 2);
    // This local record is not the one that made the object; it finds it because both look in the
    // same default storage.
    EXPECT_NE(record.getBIMObject(shared), nullptr);
}

TEST(SectorSettings, CombinationDefaultsLeaveTheCountLimitsAlone) {
    TvxPMCombProperty fresh;
    fresh.setDefault();
    EXPECT_EQ(fresh.constraints, COMB_CONSTRAINT_SIZE | COMB_CONSTRAINT_TEXTURE | COMB_CONSTRAINT_SAMECELLS |
                                     COMB_CONSTRAINT_SAMETEX);
    // Pins the number itself, 30 = 2 + 4 + 8 + 16. If a flag were renumbered, the check above
    // would still pass and this one would fail.
    EXPECT_EQ(fresh.constraints, 30);
    EXPECT_EQ(fresh.constrsizex, 4000.0);
    EXPECT_EQ(fresh.constrsizey, 4000.0);
    EXPECT_EQ(fresh.constrtexx, 4096);
    EXPECT_EQ(fresh.constrtexy, 4096);
    EXPECT_EQ(fresh.geoaction, 3);
    EXPECT_EQ(fresh.texaction, 3);
    EXPECT_EQ(fresh.texmode, 4);
    EXPECT_EQ(fresh.constrcntx, 0);
    EXPECT_EQ(fresh.constrcnty, 0);
    EXPECT_EQ(fresh.texmax, 0);

    // Zeros in a fresh object could also come from setDefault clearing them, so the limits are set
    // to other values here to show that they are left alone.
    TvxPMCombProperty limited;
    limited.constrcntx = 3;
    limited.constrcnty = 2;
    limited.texmax = 2048;
    limited.setDefault();
    EXPECT_EQ(limited.constrcntx, 3);
    EXPECT_EQ(limited.constrcnty, 2);
    EXPECT_EQ(limited.texmax, 2048);
}

TEST(SectorSettings, BaseGridsCompareByThePairTheirKindUses) {
    TvxPMSectorBaseGridProperty a;
    TvxPMSectorBaseGridProperty b;
    a.ssizex = 500; // not in use while automatic
    EXPECT_EQ(a, b);
    // Kind 1 compares the counts; ssizex still differs between the two and is ignored.
    a.typ = b.typ = 1;
    a.scntx = b.scntx = 4;
    a.scnty = b.scnty = 3;
    EXPECT_EQ(a, b);
    b.scnty = 2;
    EXPECT_FALSE(a == b);
    // Kind 2 compares the sizes; scnty still differs, 3 against 2, and is ignored.
    a.typ = b.typ = 2;
    b.ssizex = 500;
    EXPECT_EQ(a, b); // the counts no longer count
    b.ssizey = 1.0;
    EXPECT_FALSE(a == b);
    // Copies everything, so that cutToPics is the one difference left for the last check.
    a = b;
    a.cutToPics = true;
    EXPECT_FALSE(a == b);
}
