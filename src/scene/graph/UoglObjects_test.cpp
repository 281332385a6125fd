/*
 * Exercises a registry of scene objects: handing out ids, finding objects through a hash index
 * over their metadata records, loading them from resources, stream files, streams and XML
 * attributes, and deleting them by use count. Before each test the fixture writes a resource file
 * with two cubes and gives it to the resource manager, so loads run against real data. Helpers
 * build a cube and attach its record before the object is registered. Many tests walk a table of
 * cases; where the cases share one registry, the result of one case can depend on those before it.
 * The registry owns what is added, so the raw pointers held by a test dangle after a deletion or a
 * reset.
 */
#include "scene/graph/UoglObjects.h"

#include <gtest/gtest.h>

#include <random>

#include "SceneRegistryTest.h"
#include "SceneTestObjects.h"
#include "core/UCRC.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// Ax ends up as the smallest x of the bounding box, so a test can tell which cube it got back:
// cube(4) gives min.x 4.0 after a load.
std::unique_ptr<ToglObject> cube(float Ax = 0) {
    return test::makeCube(Ax);
}

// The stream is opened with a header, so the returned bytes begin with it. The resource writer
// stores them as they are, while the test of older items cuts the header off to embed the bare
// record.
std::string bytesOf(const ToglObject& Aobject) {
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    Aobject.writeToStream(out);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// A record whose hash covers only a group number, so that records of one group share a
// hash while comparing unequal: what distinct records with colliding hashes look like.
class TGroupMetadata : public ToglMetadataDataInterface {
public:
    TGroupMetadata(int32_t Agroup, std::string Aname) : m_group(Agroup), m_name(std::move(Aname)) {}
    std::unique_ptr<ToglMetadataInterface> clone() const override {
        return std::make_unique<TGroupMetadata>(m_group, m_name);
    }
    // A record of another kind makes the cast yield null and compares unequal. Group and name must
    // both match, so equal records always have equal hashes, which a lookup by hash depends on.
    bool isEqual(const ToglMetadataInterface& Ametadata) const override {
        const auto* other = dynamic_cast<const TGroupMetadata*>(&Ametadata);
        return other && other->m_group == m_group && other->m_name == m_name;
    }
    // With the name left out, "n4" and "n14", both of group 4, get the same hash and can be told
    // apart by isEqual alone.
    void addHash(TCRC& Acrc) const override { Acrc.add(m_group); }
    std::string getString() const override { return m_name; }
    std::string getInfo(int32_t) const override { return m_name; }
    // Neither reads nor writes a byte, so this record serves lookups in memory and cannot round
    // trip through a stream.
    void loadFromStream(TDataStreamInterface&) override {}
    void writeToStream(TDataStreamInterface&) const override {}

private:
    int32_t m_group;
    std::string m_name;
};

// Takes both arguments over and hands the object back, so the call can be nested inside add. The
// record is then already in place when the object is registered and indexed.
std::unique_ptr<ToglObject> withMetadata(std::unique_ptr<ToglObject> Aobject,
                                         std::unique_ptr<ToglMetadataInterface> Ametadata) {
    Aobject->setMetadata(std::move(Ametadata));
    return Aobject;
}

// Gives each test a resource file holding ODGM_1 and ODGM_2, two cubes that differ in their x
// position.
class oglObjects : public test::SceneRegistryTest {
protected:
    void SetUp() override {
        test::SceneRegistryTest::SetUp();
        const std::string path = dir.file("objects.res");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        for (const char* id : {"ODGM_1", "ODGM_2"}) {
            // Character 5 is the digit after "ODGM_": for ODGM_1, '1' - '0' is 1, so that cube
            // starts at x = 1, and the one of ODGM_2 starts at x = 2.
            const std::string bytes = bytesOf(*cube(id[5] - '0'));
            ASSERT_EQ(
                writer.write(id, bytes.data(), static_cast<int32_t>(bytes.size()), RES_TYPE_OBJECT, 0, false),
                0);
        }
        // The file has to be finished before the manager is asked to open it below. A fatal
        // failure here in SetUp also keeps the test body from running.
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(path, 0, error, true, true, 0, -1), 0) << error;
    }
};

TEST_F(oglObjects, IdsStartAt1AndOnlyGrowUntilReset) {
    ToglObject* a = objects.add(cube());
    ToglObject* b = objects.add(cube());
    EXPECT_EQ(a->oid(), 1);
    EXPECT_EQ(b->oid(), 2);
    // Frees b, so its pointer is not used again. Id 2 stays a gap: the next object gets 3, and
    // looking up 2 gives null just as the ids 0 and 99 do, which were never handed out.
    objects.deleteObject(b);
    EXPECT_EQ(objects.add(cube())->oid(), 3);
    EXPECT_EQ(objects.getObjectFromId(1), a);
    EXPECT_EQ(objects.getObjectFromId(2), nullptr);
    EXPECT_EQ(objects.getObjectFromId(0), nullptr);
    EXPECT_EQ(objects.getObjectFromId(99), nullptr);
    // Frees all objects and sets the id counter back, so ids from before a reset may later name
    // different objects.
    objects.reset();
    EXPECT_EQ(objects.lastoid(), 0);
    EXPECT_EQ(objects.add(cube())->oid(), 1);
}

TEST_F(oglObjects, FindsObjectsAgainByEqualMetadataOnly) {
    ToglObject* import = objects.add(withMetadata(cube(), std::make_unique<ToglMetadataImport>(1, "ODGM_9")));
    // This record's hash is 0, which keeps it out of the index. Searching for an equal one
    // therefore finds nothing, although the object is registered.
    objects.add(withMetadata(cube(), std::make_unique<ToglMetadataGenerate>("{tile}")));
    objects.add(cube());
    struct TCase {
        const char* name;
        std::unique_ptr<ToglMetadataInterface> searched;
        ToglObject* found;
    } cases[] = {
        {"equal import", std::make_unique<ToglMetadataImport>(1, "ODGM_9"), import},
        {"other kind", std::make_unique<ToglMetadataImport>(2, "ODGM_9"), nullptr},
        {"generated, hash 0", std::make_unique<ToglMetadataGenerate>("{tile}"), nullptr},
        {"unknown source", std::make_unique<ToglMetadataImport>(1, "ODGM_8"), nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The searched record is a separate instance from the registered one, so a match has to
        // come from comparing contents, not addresses.
        EXPECT_EQ(objects.searchObject(*c.searched), c.found);
    }
    // Only the import is indexed: the others have no metadata or a hash of 0.
    EXPECT_EQ(objects.hashs().maxind(), 1);
}

TEST_F(oglObjects, LoadsEachResourceOnceAndSharesIt) {
    ToglObject* first = objects.loadItemFromResource("ODGM_1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(objects.loadItemFromResource("ODGM_1"), first);
    EXPECT_NE(objects.loadItemFromResource("ODGM_2"), first);
    EXPECT_EQ(objects.maxind(), 2);
    EXPECT_EQ(first->getCount(3), 12);
    // The x position proves that the mesh came from ODGM_1 and not from its neighbour in the same
    // file.
    EXPECT_EQ(first->getBoundBox().min.x, 1.0);
    EXPECT_TRUE(log.lines.empty());

    // A missing resource: no object, one log line, and the record is freed (the leak
    // checker would say otherwise).
    EXPECT_EQ(objects.loadItemFromResource("ODGM_404"), nullptr);
    EXPECT_EQ(objects.maxind(), 2);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(oglObjects, LoadsEachStreamFileOnce) {
    const std::string file = dir.file("mast.str");
    {
        // The inner block destroys the writing stream before the file is loaded below, so the
        // reader does not compete with a writer that is still open.
        TDataStreamFile out(file, STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
        cube(4)->writeToStream(out);
        ASSERT_EQ(out.error(), 0);
    }
    ToglObject* first = objects.loadItemFromStreamFile(file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(objects.loadItemFromStreamFile(file), first);
    EXPECT_EQ(first->getBoundBox().min.x, 4.0);
    // The load gives the object an import record of kind 2 with the path as its source. An equal
    // record is what lets the second load of the same path return the first object.
    EXPECT_TRUE(first->metadata()->isEqual(ToglMetadataImport(2, file)));
    // A file that is not there: nothing registered, one log line.
    EXPECT_EQ(objects.loadItemFromStreamFile(dir.file("none.str")), nullptr);
    EXPECT_EQ(objects.maxind(), 1);
    EXPECT_EQ(log.lines.size(), 1u);
}

// The cases run in order against one registry. The first makes the object of ODGM_2, so the second
// finds it and adds nothing; the last makes the generated one. The count goes 0, 1, stays at 1
// through four cases, and ends at 2.
TEST_F(oglObjects, TakesOverTheMetadataOnlyWhenItMakesTheObject) {
    struct TCase {
        const char* name;
        std::unique_ptr<ToglMetadataInterface> metadata;
        bool withStream;
        bool made;
    };
    // Opened without a header, so the object record begins at position 0, where each case rewinds
    // to.
    TDataStreamHeap stream(0);
    cube()->writeToStream(stream);
    TCase cases[] = {
        {"new import", std::make_unique<ToglMetadataImport>(1, "ODGM_2"), false, true},
        {"found import", std::make_unique<ToglMetadataImport>(1, "ODGM_2"), false, false},
        {"missing import", std::make_unique<ToglMetadataImport>(1, "ODGM_7"), false, false},
        {"unknown source kind", std::make_unique<ToglMetadataImport>(7, "ODGM_2"), false, false},
        {"generated without a stream", std::make_unique<ToglMetadataGenerate>("{g}"), false, false},
        {"generated from a stream", std::make_unique<ToglMetadataGenerate>("{g}"), true, true},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.name);
        stream.setPosition(0);
        // The address is noted before the call because a successful load empties c.metadata.
        // Afterwards it shows where the record went: into the new object, or still with the
        // caller.
        const ToglMetadataInterface* passed = c.metadata.get();
        const int32_t before = objects.maxind();
        ToglObject* object = objects.loadItemFromMetadata(c.metadata, c.withStream ? &stream : nullptr);
        EXPECT_EQ(objects.maxind(), before + (c.made ? 1 : 0));
        if (c.made) {
            ASSERT_NE(object, nullptr);
            // Ownership moves just when an object is made. When one is found or the load fails,
            // the caller keeps the record and remains responsible for it.
            EXPECT_EQ(c.metadata, nullptr);
            EXPECT_EQ(object->metadata(), passed);
        } else {
            EXPECT_EQ(c.metadata.get(), passed);
        }
    }
    EXPECT_EQ(objects.maxind(), 2);
}

TEST_F(oglObjects, KeepsCollidingHashesApartAndFollowsMetadataChanges) {
    // Ten groups of 300 records each: every group shares one hash. Enough to merge the
    // index's tail several times.
    std::vector<ToglObject*> made;
    for (int32_t i = 0; i < 3000; ++i)
        made.push_back(objects.add(
            withMetadata(cube(), std::make_unique<TGroupMetadata>(i % 10, "n" + std::to_string(i)))));
    // Samples the start, the middle and the end of the insertion order. Each search has to pass
    // over other records of its group, such as those of 0, 10 and 20, which share one hash.
    for (int32_t i : {0, 1, 9, 1500, 2999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objects.searchObject(TGroupMetadata(i % 10, "n" + std::to_string(i))), made[i]);
    }
    // A record named "n4" exists, but in group 4, so neither the hash nor the comparison may match
    // for group 3.
    EXPECT_EQ(objects.searchObject(TGroupMetadata(3, "n4")), nullptr);

    // Re-keying one object: found under its new record, no longer under its old.
    ToglObject* moved = made[1234];
    // The two calls bracket the change: beforeUpdate runs while the old record is still attached,
    // updated once the new one is. The index depends on the record's hash, so the record must not
    // be swapped outside this pair.
    objects.beforeUpdate(moved);
    moved->setMetadata(std::make_unique<TGroupMetadata>(77, "moved"));
    objects.updated(moved);
    EXPECT_EQ(objects.searchObject(TGroupMetadata(77, "moved")), moved);
    // 1234 % 10 is 4, so this is the record the object had before it was re-keyed.
    EXPECT_EQ(objects.searchObject(TGroupMetadata(4, "n1234")), nullptr);

    // Deleting one of a group leaves the others findable.
    objects.deleteObject(made[1500]);
    EXPECT_EQ(objects.searchObject(TGroupMetadata(0, "n1500")), nullptr);
    // 1490 is in group 0 like the deleted 1500, so it shares the hash and must survive the removal
    // of its neighbour's entry.
    EXPECT_EQ(objects.searchObject(TGroupMetadata(0, "n1490")), made[1490]);
    // 3000 entries less the one deleted. The re-keyed object still counts once, so its old entry
    // was replaced and not left beside the new one.
    EXPECT_EQ(objects.hashs().maxind(), 2999);
}

TEST_F(oglObjects, DeletesTheUnusedObjectsAndTheBasesOnlyTheyUsed) {
    struct TCase {
        const char* name;
        int32_t count;
        // Which objects a content uses.
        bool (*used)(int32_t);
        // Objects left after the deletion. With 1001 objects the even indices 0 to 1000 are used,
        // which makes 501; in the run case the indices 5 to 14 are used, which makes 10.
        int32_t left;
    } cases[] = {
        {"all unused", 10, [](int32_t) { return false; }, 0},
        {"every other unused", 1001, [](int32_t Ai) { return Ai % 2 == 0; }, 501},
        {"runs at both ends", 20, [](int32_t Ai) { return Ai >= 5 && Ai < 15; }, 10},
        {"all used", 5, [](int32_t) { return true; }, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ToglObject*> made;
        for (int32_t i = 0; i < c.count; ++i) {
            made.push_back(objects.add(
                withMetadata(cube(), std::make_unique<ToglMetadataImport>(1, "R" + std::to_string(i)))));
            if (c.used(i))
                made.back()->use();
        }
        objects.deleteUnusedObjects();
        EXPECT_EQ(objects.maxind(), c.left);
        // Each object here has an indexed import record, so the index has to shrink together with
        // the list. An entry left behind would refer to a freed object.
        EXPECT_EQ(objects.hashs().maxind(), c.left);
        for (int32_t i = 0; i < c.count; ++i)
            if (c.used(i)) {
                // Only objects in use are looked at, since the other pointers in made were freed
                // by the deletion. Finding each by record and by id shows that closing the gaps
                // left both lookups correct.
                EXPECT_EQ(objects.searchObject(ToglMetadataImport(1, "R" + std::to_string(i))), made[i]);
                EXPECT_EQ(objects.getObjectFromId(made[i]->oid()), made[i]);
                made[i]->unuse();
            }
        EXPECT_TRUE(objects.hasData() || c.left == 0);
        // Empties the registry for the next case, which reuses the names R0, R1 and so on and
        // counts from zero.
        objects.reset();
    }
}

TEST_F(oglObjects, ADerivedObjectAndTheBaseOnlyItUsesGoInOneCall) {
    // Both orders are tried because the base becomes unused only once the derived object is gone.
    // Whichever is registered first, one call has to remove both.
    for (bool baseFirst : {true, false}) {
        SCOPED_TRACE(baseFirst);
        auto baseObject = withMetadata(cube(), std::make_unique<ToglMetadataImport>(1, "BASE"));
        auto derived = std::make_unique<ToglMetadataGenerateOriginal>("{derived}");
        derived->setOriginal(baseObject.get());
        auto derivedObject = withMetadata(cube(), std::move(derived));
        // Taken before the object is moved into the registry, which leaves baseObject null.
        ToglObject* base = baseObject.get();
        if (baseFirst) {
            objects.add(std::move(baseObject));
            objects.add(std::move(derivedObject));
        } else {
            objects.add(std::move(derivedObject));
            objects.add(std::move(baseObject));
        }
        ToglObject* kept = objects.add(cube());
        kept->use();
        // Nobody called use on the base: the single use comes from the derived object's record,
        // through setOriginal.
        EXPECT_EQ(base->usecount(), 1);
        objects.deleteUnusedObjects();
        EXPECT_EQ(objects.maxind(), 1);
        // Positions in the list count from 1, so the sole survivor moves to position 1 although it
        // was added third.
        EXPECT_EQ(objects.getObject(1), kept);
        kept->unuse();
        objects.reset();
    }
}

TEST_F(oglObjects, ResetFreesObjectsStillInUseWhateverTheirOrder) {
    // A derived object registered before its base, both in use: reset frees both without
    // the derived one reaching a freed base.
    auto baseObject = cube();
    auto derived = std::make_unique<ToglMetadataGenerateOriginal>();
    derived->setOriginal(baseObject.get());
    ToglObject* derivedObject = objects.add(withMetadata(cube(), std::move(derived)));
    ToglObject* base = objects.add(std::move(baseObject));
    // These uses are not given back before the reset, so the test shows that a use count does not
    // hold off freeing.
    derivedObject->use();
    base->use();
    objects.reset();
    EXPECT_EQ(objects.maxind(), 0);
}

TEST_F(oglObjects, DeletesByIdsAndOnlyUnusedOnTry) {
    ToglObject* a = objects.add(cube());
    ToglObject* b = objects.add(cube());
    objects.add(cube());
    a->use();
    // Stays, since a is in use, while the same call on b deletes it: 3 objects become 2.
    objects.tryDelete(a);
    objects.tryDelete(b);
    EXPECT_EQ(objects.maxind(), 2);
    a->unuse();
    // Ids 1 and 3 are the two objects left, as 2 went with b. Id 42 belongs to no object and must
    // be passed over without disturbing the rest.
    TDBSortInt ids;
    ids.add(1);
    ids.add(3);
    ids.add(42);
    objects.deleteObjects(ids);
    EXPECT_EQ(objects.maxind(), 0);
}

TEST_F(oglObjects, ItemsRoundTripThroughTheStream) {
    ToglObject* plain = objects.add(cube(5));
    ToglObject* generated =
        objects.add(withMetadata(cube(6), std::make_unique<ToglMetadataGenerate>("{gen}")));
    ToglObject* imported = objects.loadItemFromResource("ODGM_2");
    TDataStreamHeap stream(STREAM_FLAG_HEADER);
    for (const ToglObject* o : {plain, generated, imported})
        objects.writeItemToStream(*o, stream);
    // Goes back to the first byte after the header, where the first item begins.
    stream.setPosition(stream.positionStart());

    // A second, empty registry, so the objects have to be rebuilt from the stream and cannot be
    // found among those already loaded.
    ToglObjects read;
    std::vector<ToglObject*> got(3);
    for (ToglObject*& o : got)
        EXPECT_TRUE(read.loadItemFromStream(o, stream));
    EXPECT_EQ(stream.error(), 0);
    // Items follow one another without a count, so each read must consume exactly its own bytes. A
    // remainder here would mean that one of them stopped short.
    EXPECT_EQ(stream.getRemaining(), 0);
    EXPECT_FALSE(got[0]->hasMetadata());
    EXPECT_EQ(got[0]->getBoundBox().min.x, 5.0);
    EXPECT_EQ(got[1]->metadata()->getString(), "{gen}");
    EXPECT_EQ(got[1]->getBoundBox().min.x, 6.0);
    EXPECT_TRUE(got[2]->metadata()->isEqual(ToglMetadataImport(1, "ODGM_2")));
    EXPECT_EQ(got[2]->getCount(3), 12);
    // The same import item again gives the same object.
    TDataStreamHeap again(STREAM_FLAG_HEADER);
    objects.writeItemToStream(*imported, again);
    again.setPosition(again.positionStart());
    ToglObject* shared = nullptr;
    EXPECT_TRUE(read.loadItemFromStream(shared, again));
    // The import record is looked up before anything is made, so the repeated item gives the
    // object already there and the count stays at 3.
    EXPECT_EQ(shared, got[2]);
    EXPECT_EQ(read.maxind(), 3);
}

// Items written by an independent script (tests/fixtures/scene/registry_items.py).
std::string writeScriptSeeds(test::TTempDir& Adir) {
    const std::string script = std::string(VX_FIXTURES_DIR) + "/scene/registry_items.py";
    const std::string folder = Adir.file("seeds");
    // Needs Python at this fixed path. The script fills the folder with one file per seed name,
    // and both paths are quoted for the shell.
    test::runCommand("/usr/bin/python3 " + test::shellQuote(script) + " corpus " + test::shellQuote(folder));
    // The slash at the end lets callers append a seed name directly.
    return folder + "/";
}

TEST_F(oglObjects, ReadsTheItemsOfEveryStreamFormAsTheScriptWroteThem) {
    const std::string seeds = writeScriptSeeds(dir);
    // All four files must give the same five items, whatever form the stream has.
    for (const char* seed : {"all", "all_ztrm", "all_strm", "flagged"}) {
        SCOPED_TRACE(seed);
        const std::string bytes = test::readFile(seeds + seed);
        TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        ToglObjects read;
        ToglObject* got[5] = {};
        for (ToglObject*& object : got)
            EXPECT_TRUE(read.loadItemFromStream(object, stream));
        // Stops here on a failed read, as the checks below dereference the pointers in got.
        ASSERT_EQ(stream.error(), 0);
        EXPECT_EQ(stream.getRemaining(), 0);
        // Plain, generated, imported, the older import (shared) and the older generated.
        EXPECT_FALSE(got[0]->hasMetadata());
        EXPECT_EQ(got[1]->metadata()->getString(), "{tile 7}");
        EXPECT_TRUE(got[1]->metadata()->isGenerated());
        EXPECT_TRUE(got[2]->metadata()->isEqual(ToglMetadataImport(1, "ODGM_1")));
        EXPECT_EQ(got[3], got[2]);
        EXPECT_EQ(got[4]->metadata()->getString(), "{old tile}");
        for (const ToglObject* object : got)
            EXPECT_EQ(object->getCount(3), 12);
        // Five items but four objects, because the older import resolves to the one already read.
        EXPECT_EQ(read.maxind(), 4);
    }
    // In the current form our writer gives the script's bytes.
    for (const char* seed : {"plain", "generated", "imported"}) {
        SCOPED_TRACE(seed);
        const std::string bytes = test::readFile(seeds + seed);
        TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        ToglObjects read;
        ToglObject* object = nullptr;
        ASSERT_TRUE(read.loadItemFromStream(object, stream));
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        read.writeItemToStream(*object, out);
        // Compares the whole stream, header included, so a change to what the writer emits shows
        // up here even if our own reader would still accept it.
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize())),
            bytes);
    }
}

TEST_F(oglObjects, ReadsOlderAndDamagedItems) {
    const std::string mesh = bytesOf(*cube(3)).substr(4); // the object record without the header
    struct TCase {
        const char* name;
        std::function<void(TDataStreamInterface&)> write;
        bool obtained;
        // The stream's error after the read. It is 21 in the cases where the data ends too early,
        // and stays 0 for a missing resource, whose item is complete and could be read to its end.
        int32_t error;
        size_t logLines;
    } cases[] = {
        {"older resource reference",
         [](TDataStreamInterface& As) {
             // The older form starts with the source itself instead of a kind name, followed by a
             // number: 1 for a resource reference, or 0 for a generated record, whose mesh comes
             // right after it.
             As.writeShortStr("ODGM_1");
             As.writeInt(1);
         },
         true, 0, 0},
        {"older generated record",
         [&](TDataStreamInterface& As) {
             As.writeShortStr("{old}");
             As.writeInt(0);
             As.writeBuffer(static_cast<int32_t>(mesh.size()), mesh.data());
         },
         true, 0, 0},
        {"import of a missing resource",
         [](TDataStreamInterface& As) {
             As.writeShortStr("ToglMetadataImport");
             ToglMetadataImport(1, "ODGM_404").writeToStream(As);
         },
         false, 0, 1},
        {"generated record cut short",
         [&](TDataStreamInterface& As) {
             As.writeShortStr("ToglMetadataGenerate");
             As.writeWideStr("{cut}");
             // Writes just the first 20 bytes of the mesh, so the kind name and text can be read
             // and the failure comes inside the object record.
             As.writeBuffer(20, mesh.data());
         },
         false, 21, 0},
        {"task result cut short",
         [](TDataStreamInterface& As) {
             As.writeShortStr("ToglMetadataTaskResult");
             As.writeInt(1);
         },
         false, 21, 1},
        {"nothing at all", [](TDataStreamInterface&) {}, false, 21, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        TDataStreamHeap stream(STREAM_FLAG_HEADER);
        c.write(stream);
        stream.setPosition(stream.positionStart());
        ToglObjects read;
        // Gives the pointer a value other than null beforehand, so a failed read that left it
        // untouched would be noticed.
        ToglObject sentinel;
        ToglObject* object = &sentinel; // cleared by every read
        EXPECT_EQ(read.loadItemFromStream(object, stream), c.obtained);
        EXPECT_EQ(object != nullptr, c.obtained);
        EXPECT_EQ(read.maxind(), c.obtained ? 1 : 0);
        EXPECT_EQ(stream.error(), c.error);
        EXPECT_EQ(log.lines.size(), c.logLines);
    }
    // The older reference and the current record share one object.
    ToglObjects read;
    TDataStreamHeap stream(STREAM_FLAG_HEADER);
    // Puts both forms of a reference to ODGM_1 in one stream. The older one must produce a record
    // equal to the current one, or the second read would make a duplicate.
    stream.writeShortStr("ODGM_1");
    stream.writeInt(1);
    stream.writeShortStr("ToglMetadataImport");
    ToglMetadataImport(1, "ODGM_1").writeToStream(stream);
    stream.setPosition(stream.positionStart());
    ToglObject* older = nullptr;
    ToglObject* current = nullptr;
    ASSERT_TRUE(read.loadItemFromStream(older, stream));
    ASSERT_TRUE(read.loadItemFromStream(current, stream));
    EXPECT_EQ(older, current);
}

TEST_F(oglObjects, ItemsRoundTripThroughXmlAttributes) {
    ToglObject* imported = objects.loadItemFromResource("ODGM_1");
    ToglObject* plain = objects.add(cube());
    TXMLTag tag("content");
    EXPECT_TRUE(objects.writeItemToXML(*imported, tag));
    EXPECT_EQ(tag.getParam("type"), "ToglMetadataImport");
    EXPECT_EQ(tag.getParam("source"), "ODGM_1");
    // A resource import, kind 1, is written without its kind. That agrees with reading, where a
    // bare source attribute is taken as a resource reference.
    EXPECT_FALSE(tag.hasParam("sourcetype"));
    TXMLTag none("content");
    // An object without metadata has nothing to refer to it by. The call reports false and must
    // leave the element without attributes.
    EXPECT_FALSE(objects.writeItemToXML(*plain, none));
    EXPECT_EQ(none.getParamCount(), 0);

    struct TCase {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        bool obtained;
        // Separates refusals that are logged, such as an unknown type or a missing resource, from
        // the generated record, which is refused without a log line.
        size_t logLines;
    } cases[] = {
        {"typed import", {{"type", "ToglMetadataImport"}, {"source", "ODGM_1"}}, true, 0},
        {"bare reference", {{"source", "ODGM_1"}}, true, 0},
        {"bare reference of kind 0", {{"sourcetype", "0"}, {"source", "ODGM_1"}}, false, 1},
        {"unknown type", {{"type", "ToglMetadataImportLater"}, {"source", "ODGM_1"}}, false, 1},
        {"type in other case", {{"type", "toglmetadataimport"}, {"source", "ODGM_1"}}, false, 1},
        {"generated: no mesh in XML", {{"type", "ToglMetadataGenerate"}, {"source", "{g}"}}, false, 0},
        {"missing resource", {{"source", "ODGM_404"}}, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        TXMLTag element("content");
        for (const auto& [name, value] : c.attributes)
            element.setParam(name, value);
        ToglObject* object = nullptr;
        EXPECT_EQ(objects.loadItemFromXML(object, element), c.obtained);
        if (c.obtained)
            EXPECT_EQ(object, imported);
        else
            EXPECT_EQ(object, nullptr);
        EXPECT_EQ(log.lines.size(), c.logLines);
    }
    // Just the imported and the plain object: successful reads share the former, and failed ones
    // must not leave anything registered.
    EXPECT_EQ(objects.maxind(), 2);
}

TEST_F(oglObjects, MakesMetadataOnlyOfItsOwnKindNames) {
    struct TCase {
        const char* name;
        bool made;
    } cases[] = {
        {"ToglMetadataGenerate", true},
        {"ToglMetadataImport", true},
        {"toglmetadataimport", false},
        {"ToglMetadataGenerateOriginal", false},
        {"ToglMetadataInterface", false},
        {"ToglObject", false},
        {"", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The names must match exactly, including case, and the result is null for anything else.
        // Even ToglMetadataGenerateOriginal, a metadata class used in the tests above, cannot be
        // made by name.
        auto metadata = ToglObjects::createMetadata(c.name);
        EXPECT_EQ(metadata != nullptr, c.made);
        if (metadata) {
            EXPECT_STREQ(metadata->className(), c.name);
        }
    }
}

TEST_F(oglObjects, ModelFileObjectsGetARegisteredLocalCopyForExport) {
    ToglObject* fromResource = objects.loadItemFromResource("ODGM_1");
    // The path is merely a label here: the mesh is built in memory and no file of that name is
    // loaded. Kind 2 is enough for the object to be exported as it is, like kind 1.
    ToglObject* fromStreamFile =
        objects.add(withMetadata(cube(), std::make_unique<ToglMetadataImport>(2, "objects/mast.str")));
    ToglObject* fromModel =
        objects.add(withMetadata(cube(7), std::make_unique<ToglMetadataImport>(3, "mast.obj")));
    EXPECT_EQ(objects.getObjectExportable(fromResource), fromResource);
    EXPECT_EQ(objects.getObjectExportable(fromStreamFile), fromStreamFile);
    // Kind 3 is the one that gets a copy. The copy is registered under its own id and has a
    // generated record, named after the source with "local:" in front.
    ToglObject* local = objects.getObjectExportable(fromModel);
    ASSERT_NE(local, fromModel);
    EXPECT_EQ(objects.getObjectFromId(local->oid()), local);
    EXPECT_TRUE(local->metadata()->isGenerated());
    EXPECT_EQ(local->metadata()->getString(), "local:mast.obj");
    // The copy keeps the geometry: the model's cube was built at x = 7.
    EXPECT_EQ(local->getBoundBox().min.x, 7.0);
}

} // namespace
} // namespace vx
