// The source manager: stored sources shared by every item naming them, inline sources read
// anew each time, the log of missing or unreadable sources, items that stop an unreadable
// stream, use counting and freeing, the XML item, the search for a shape's global id and
// the one manager of the process.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "resources/UApplication.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/graph/UoglMetadataSourceManager.h"

namespace vx {
namespace {

// Written after each item; reading it back intact shows that the item took exactly its own bytes.
constexpr int32_t SENTINEL = 0x5EC0DE;

// Fills all 16 bytes with one value, so different arguments give different ids and 0 would give
// the null GUID.
TGUID guidOf(uint8_t Abyte) {
    TGUID id{};
    std::memset(&id, Abyte, sizeof id);
    return id;
}

// A manager reading stored sources from a resource file written during the test, with a
// recording process log.
class MetadataSourceManager : public ::testing::Test {
protected:
    MetadataSourceManager() {
        auto file = std::make_unique<TResourceWrite>();
        // The resource manager takes the file over, so only a plain pointer is kept for later
        // writing; it is valid as long as resources lives.
        m_writer = file.get();
        m_writer->newFile(dir.file("project.res"), 0, RES_TAG_PROJECTDATA);
        resources.add(std::move(file), RES_TAG_PROJECTDATA);
        manager.setResourceManager(&resources);
        application().processLog = &log;
    }
    // The log is a member and ends with the fixture, so the application must not keep pointing to
    // it.
    ~MetadataSourceManager() override { application().processLog = nullptr; }

    // Stores Asource under Aid as a resource of type METADATA.
    void store(const std::string& Aid, const ToglMetadataSourceInterface& Asource) {
        // Writes class name and record without the metadata, which is just what the manager
        // expects to read from a resource.
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        manager.writeDataSourceToStream(Asource, out);
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes
        // on.
        ASSERT_EQ(m_writer->write(Aid, out, RES_TYPE_METADATA, 0, false), 0);
    }

    // Items of the given sources, each followed by the sentinel, as a stream to read.
    std::unique_ptr<TDataStreamHeap> items(const std::vector<const ToglMetadataSourceInterface*>& Asources) {
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        for (const ToglMetadataSourceInterface* source : Asources) {
            manager.writeItemToStream(source, out);
            out.writeInt(SENTINEL);
        }
        EXPECT_EQ(out.error(), 0);
        // The reader outlives this function and out does not, so it gets a copy of the bytes.
        // Tests that keep their own out alive hand over its stream directly.
        return std::make_unique<TDataStreamHeap>(out.getStreamCopy(), out.getSize(), STREAM_FLAG_HEADER);
    }

    // Reads one item and the sentinel after it.
    ToglMetadataSourceInterface* readItem(TDataStreamInterface& Ain, bool Aexpected) {
        // Starts from a pointer that is neither null nor valid, so the checks below notice when
        // the manager fails to set it. It is never dereferenced.
        ToglMetadataSourceInterface* source = reinterpret_cast<ToglMetadataSourceInterface*>(1);
        EXPECT_EQ(manager.loadItemFromStream(source, Ain), Aexpected);
        EXPECT_EQ(source != nullptr, Aexpected);
        int32_t sentinel = 0;
        Ain.readInt(sentinel);
        // Holds for failed items too: a source that cannot be found must still leave the stream at
        // the end of its item.
        EXPECT_EQ(sentinel, SENTINEL);
        EXPECT_EQ(Ain.error(), 0);
        return source;
    }

    // Keeps the text of each logged line and drops the first half of the pair.
    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        for (const auto& line : log.lines)
            lines.push_back(line.second);
        return lines;
    }

    // The metadata only names a place; nothing lies there until the test writes it, for example
    // with store(). Tests of missing sources rely on that and leave the writing out.
    static std::unique_ptr<ToglMetadataSourceTaskResults> stored(const std::string& Aname, int32_t Akind,
                                                                 const std::string& Awhere) {
        auto source = std::make_unique<ToglMetadataSourceTaskResults>(Aname);
        source->meshs().add(guidOf(1));
        source->setMetadata(std::make_unique<ToglMetadataImport>(Akind, Awhere));
        return source;
    }

    // Members end in reverse order, so the manager goes before the resources it points to, and
    // these before the directory that holds their file.
    test::TTempDir dir;
    TResourceManager resources;
    ToglMetadataSourceManager manager;
    test::TRecordingProcessLog log;

private:
    TResourceWrite* m_writer = nullptr;
};

// Both items carry only the name RESULTS_1. The first loads the source, the second finds it in the
// list, so index 1 stays the only entry.
TEST_F(MetadataSourceManager, TwoItemsNamingOneResourceShareOneSource) {
    auto original = stored("Ergebnis", OGL_SOURCE_RESOURCE, "RESULTS_1");
    store("RESULTS_1", *original);
    auto in = items({original.get(), original.get()});
    ToglMetadataSourceInterface* first = readItem(*in, true);
    // Reading an item counts no use; the test counts by hand what metadata objects would otherwise
    // count.
    first->use();
    ToglMetadataSourceInterface* second = readItem(*in, true);
    second->use();
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager.maxind(), 1);
    EXPECT_EQ(first->useCount(), 2);
    EXPECT_EQ(first->owner(), &manager);
    EXPECT_EQ(manager.mru(), 1);
    auto* results = dynamic_cast<ToglMetadataSourceTaskResults*>(first);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->name(), "Ergebnis");
    EXPECT_TRUE(results->meshs().contains(guidOf(1)));
    ASSERT_TRUE(first->hasMetadata());
    // This metadata came from the item, not from the resource, which holds only the source's class
    // name and record.
    EXPECT_EQ(first->metadata()->getString(), "RESULTS_1");
    EXPECT_TRUE(log.lines.empty());

    // Giving the uses back frees it through the manager.
    first->unuse();
    // One of the two uses is left, so the source must still be in the list; giving back the second
    // one deletes it.
    EXPECT_EQ(manager.maxind(), 1);
    second->unuse();
    EXPECT_EQ(manager.maxind(), 0);
    // The next item loads it again.
    ToglMetadataSourceInterface* again = readItem(*items({original.get()}), true);
    // The list was empty before, so the source that was loaded again stands at index 1.
    EXPECT_EQ(manager.getDataSource(1), again);
}

// The same source is written twice without metadata, so each item holds a full copy of its data.
// Equal contents do not make the manager share them.
TEST_F(MetadataSourceManager, InlineItemsGiveANewSourceEachTime) {
    ToglMetadataSourceTaskResults inline_("ohne Ablage");
    inline_.meshs().add(guidOf(3));
    auto in = items({&inline_, &inline_});
    ToglMetadataSourceInterface* first = readItem(*in, true);
    ToglMetadataSourceInterface* second = readItem(*in, true);
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.maxind(), 2);
    for (ToglMetadataSourceInterface* source : {first, second}) {
        EXPECT_FALSE(source->hasMetadata());
        EXPECT_EQ(dynamic_cast<ToglMetadataSourceTaskResults*>(source)->name(), "ohne Ablage");
    }
}

// The two items have equal metadata, yet the second must not be answered from the list: its source
// record would stay unread and the sentinel check would then fail.
TEST_F(MetadataSourceManager, SourcesOfGeneratedMetadataTravelInlineWithIt) {
    ToglMetadataSourceTaskResults generated("erzeugt");
    generated.setMetadata(std::make_unique<ToglMetadataGenerate>("{generator run}"));
    auto in = items({&generated, &generated});
    ToglMetadataSourceInterface* first = readItem(*in, true);
    ToglMetadataSourceInterface* second = readItem(*in, true);
    EXPECT_NE(first, second);
    for (ToglMetadataSourceInterface* source : {first, second}) {
        ASSERT_TRUE(source->hasMetadata());
        EXPECT_TRUE(source->metadata()->isGenerated());
        EXPECT_EQ(source->metadata()->getString(), "{generator run}");
        EXPECT_EQ(dynamic_cast<ToglMetadataSourceTaskResults*>(source)->name(), "erzeugt");
    }
    EXPECT_TRUE(log.lines.empty());
}

// createMetadata() makes nothing for the class of this metadata, so the writer stores an empty
// name and the whole source. No resource LAMPS exists; the item must be readable without it.
TEST_F(MetadataSourceManager, MetadataNoReaderCanMakeIsLeftOutAndTheSourceTravelsInline) {
    ToglMetadataSourceTaskResults source("Leuchten");
    source.setMetadata(
        std::make_unique<ToglMetadataImportEye>(OGL_SOURCE_RESOURCE, "LAMPS", makeFloat3d(1, 2, 3)));
    auto in = items({&source});
    ToglMetadataSourceInterface* read = readItem(*in, true);
    EXPECT_FALSE(read->hasMetadata());
    EXPECT_EQ(dynamic_cast<ToglMetadataSourceTaskResults*>(read)->name(), "Leuchten");
    EXPECT_TRUE(log.lines.empty());
}

// The item consists of two empty names. It is the one case in which reading gives false and logs
// nothing.
TEST_F(MetadataSourceManager, NoSourceReadsBackAsNoneWithoutComplaint) {
    auto in = items({nullptr});
    EXPECT_EQ(readItem(*in, false), nullptr);
    EXPECT_EQ(manager.maxind(), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(MetadataSourceManager, MissingStoredSourcesAreLoggedAndTheStreamReadsOn) {
    auto missingResource = stored("a", OGL_SOURCE_RESOURCE, "NOT_THERE");
    auto missingFile = stored("b", OGL_SOURCE_STREAMFILE, dir.file("absent.str"));
    // A source type the manager does not load itself: it opens nothing and so logs only the
    // general line.
    auto elsewhere = stored("c", OGL_SOURCE_MODELFILE, "model.obj");
    auto in = items({missingResource.get(), missingFile.get(), elsewhere.get()});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readItem(*in, false), nullptr);
    EXPECT_EQ(manager.maxind(), 0);
    // The missing resource and the missing file log two lines each, their own and the general one,
    // and the model file one: five in all. The texts show up here as their id followed by the
    // argument.
    const std::vector<std::string> expected = {
        "IDS_app_streamload_md_resNOT_THERE",
        "IDS_app_streamload_md",
        "IDS_app_streamload_md_stream" + dir.file("absent.str"),
        "IDS_app_streamload_md",
        "IDS_app_streamload_md",
    };
    EXPECT_EQ(logged(), expected);
}

TEST_F(MetadataSourceManager, StreamFilesHoldASourceOfTheirOwn) {
    // The same path is named by the metadata and written to below; the manager finds the file by
    // it alone.
    auto original = stored("Datei", OGL_SOURCE_STREAMFILE, dir.file("results.str"));
    {
        // The inner block closes the file before the items are read, so the reader finds it
        // complete.
        TDataStreamFile file(dir.file("results.str"), STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
        manager.writeDataSourceToStream(*original, file);
        ASSERT_TRUE(file.close());
    }
    auto in = items({original.get(), original.get()});
    ToglMetadataSourceInterface* first = readItem(*in, true);
    // The second item is found by its metadata, so stream files are shared just as resources are.
    EXPECT_EQ(readItem(*in, true), first);
    EXPECT_EQ(dynamic_cast<ToglMetadataSourceTaskResults*>(first)->name(), "Datei");
}

// Unlike a missing resource, an unknown class leaves a record of unknown length in the item's own
// stream. The manager therefore sets error 13 there, and a caller must read no further.
TEST_F(MetadataSourceManager, UnknownClassesStopTheStream) {
    const struct {
        const char* metadataClass;
        const char* sourceClass;
        // The unknown source class logs a line of its own before the general one; the unknown
        // metadata class logs the general one only.
        std::vector<std::string> log;
    } cases[] = {
        // A metadata record of unknown length: nothing after it can be found.
        {"ToglMetadataImportShape", "", {"IDS_app_streamload_md"}},
        {"", "ToglMetadataSourceUnknown", {"197591415", "IDS_app_streamload_md"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.metadataClass) + c.sourceClass);
        log.clear();
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        out.writeShortStr(c.metadataClass);
        // With a metadata class named, no source class follows at once: the metadata's record
        // would come first.
        if (*c.sourceClass)
            out.writeShortStr(c.sourceClass);
        // Stands for a payload that the manager must not try to interpret.
        out.writeInt(1);
        out.writeWideStr("RES");
        TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
        ToglMetadataSourceInterface* source = nullptr;
        EXPECT_FALSE(manager.loadItemFromStream(source, in));
        EXPECT_EQ(source, nullptr);
        EXPECT_EQ(in.error(), 13);
        EXPECT_EQ(logged(), c.log);
    }
    EXPECT_EQ(manager.maxind(), 0);
}

// Cuts a stored and an inline item at each length from 4 bytes to one short of the whole. None may
// give a source or leave one in the list.
TEST_F(MetadataSourceManager, CutItemsGiveNoSource) {
    auto original = stored("cut", OGL_SOURCE_RESOURCE, "RESULTS_CUT");
    ToglMetadataSourceTaskResults inline_("inline");
    for (const ToglMetadataSourceInterface* source :
         std::initializer_list<const ToglMetadataSourceInterface*>{original.get(), &inline_}) {
        TDataStreamHeap out(STREAM_FLAG_HEADER);
        manager.writeItemToStream(source, out);
        for (int64_t size = 4; size < out.getSize(); ++size) {
            TDataStreamHeap in(out.stream(), size, STREAM_FLAG_HEADER);
            ToglMetadataSourceInterface* read = nullptr;
            log.clear();
            EXPECT_FALSE(manager.loadItemFromStream(read, in)) << size;
            // The stream's error shows that the cut itself was noticed. For the stored item this
            // matters, as RESULTS_CUT does not exist and a mere lookup would have failed as well.
            EXPECT_NE(in.error(), 0) << size;
            ASSERT_FALSE(log.lines.empty()) << size;
            // Only the last line is compared, so that a more specific line before it does no harm.
            EXPECT_EQ(log.lines.back().second, "IDS_app_streamload_md") << size;
        }
    }
    EXPECT_EQ(manager.maxind(), 0);
}

// Import metadata that counts how often a stored one is compared.
class TCountingImport : public ToglMetadataImport {
public:
    using ToglMetadataImport::ToglMetadataImport;
    // The manager asks the metadata of the listed source, not the wanted one, so each call stands
    // for one entry looked at.
    bool isEqual(const ToglMetadataInterface& Ametadata) const override {
        ++comparisons;
        return ToglMetadataImport::isEqual(Ametadata);
    }
    // One counter for all objects of the class; the test sets it to 0 before each lookup it
    // measures.
    static inline int comparisons = 0;
};

TEST_F(MetadataSourceManager, ALookupHitIsRememberedForTheNext) {
    for (const char* where : {"A", "B", "C"}) {
        auto source = std::make_unique<ToglMetadataSourceTaskResults>(where);
        source->setMetadata(std::make_unique<TCountingImport>(OGL_SOURCE_RESOURCE, where));
        // Adding a source does not make it the remembered one, so the first lookup below starts
        // without a hint.
        manager.add(source.release());
    }
    // Has no metadata to compare with; the lookup has to pass over it without touching the null
    // pointer.
    manager.add(new ToglMetadataSourceTaskResults("without metadata"));
    const ToglMetadataImport wanted(OGL_SOURCE_RESOURCE, "B");
    TCountingImport::comparisons = 0;
    EXPECT_EQ(manager.trySearchDataSource(wanted), manager.getDataSource(2));
    EXPECT_EQ(manager.mru(), 2);
    // A and B are compared, and the search stops at B. The repeated lookup then needs one
    // comparison, because it starts with the remembered index 2.
    EXPECT_EQ(TCountingImport::comparisons, 2);
    TCountingImport::comparisons = 0;
    EXPECT_EQ(manager.trySearchDataSource(wanted), manager.getDataSource(2));
    EXPECT_EQ(TCountingImport::comparisons, 1);
    EXPECT_EQ(manager.trySearchDataSource(ToglMetadataImport(OGL_SOURCE_RESOURCE, "D")), nullptr);
    // The same name with another source type is another place. Neither this miss nor the one
    // before changes the remembered index.
    EXPECT_EQ(manager.trySearchDataSource(ToglMetadataImport(OGL_SOURCE_STREAMFILE, "B")), nullptr);
    EXPECT_EQ(manager.mru(), 2);
    // Only sources enter the list.
    ToglMetadataImport notASource;
    // The object lies on the stack, so the refusal must also leave its ownership alone.
    EXPECT_EQ(manager.add(&notASource), 0);
    EXPECT_EQ(manager.maxind(), 4);
}

// Needs no item: the manager builds the metadata from the resource id. That is why the missing
// ENV_2 logs only the resource's line and not the general one about items.
TEST_F(MetadataSourceManager, EnvironmentSourcesAreLoadedOnce) {
    auto original = stored("Umwelt", OGL_SOURCE_RESOURCE, "ENV_1");
    store("ENV_1", *original);
    ToglMetadataSourceInterface* first = manager.trySearchEnvironmentDataSource("ENV_1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.trySearchEnvironmentDataSource("ENV_1"), first);
    EXPECT_EQ(manager.maxind(), 1);
    EXPECT_EQ(manager.trySearchEnvironmentDataSource("ENV_2"), nullptr);
    EXPECT_EQ(logged(), std::vector<std::string>{"IDS_app_streamload_md_resENV_2"});
}

TEST_F(MetadataSourceManager, DeleteUnusedKeepsSourcesInUse) {
    std::vector<ToglMetadataSourceInterface*> sources;
    for (int i = 0; i < 4; ++i) {
        sources.push_back(new ToglMetadataSourceTaskResults(std::to_string(i)));
        manager.add(sources.back());
    }
    // The second and the fourth source are kept. Deleting the other two moves them to indices 1
    // and 2, which the checks below expect.
    sources[1]->use();
    sources[3]->use();
    manager.deleteUnused();
    ASSERT_EQ(manager.maxind(), 2);
    EXPECT_EQ(manager.getDataSource(1), sources[1]);
    EXPECT_EQ(manager.getDataSource(2), sources[3]);
    // The last use of one frees only that one.
    sources[1]->unuse();
    ASSERT_EQ(manager.maxind(), 1);
    EXPECT_EQ(manager.getDataSource(1), sources[3]);
    EXPECT_EQ(sources[3]->useCount(), 1);
}

// The source lies on the stack and has no owner, so reaching zero uses must not delete it. The
// second unuse() gives back more than was taken, and the count still ends at 0.
TEST_F(MetadataSourceManager, ASourceInNoListStaysWithItsMaker) {
    ToglMetadataSourceTaskResults source("frei");
    source.use();
    source.unuse();
    source.unuse();
    EXPECT_EQ(source.useCount(), 0);
    EXPECT_EQ(source.owner(), nullptr);
    EXPECT_EQ(source.name(), "frei");
}

TEST_F(MetadataSourceManager, XmlItemsNameStoredSourcesOnly) {
    auto original = stored("XML", OGL_SOURCE_RESOURCE, "RESULTS_X");
    store("RESULTS_X", *original);
    TXMLTag tag("datasource");
    ASSERT_TRUE(manager.writeItemToXML(original.get(), tag));
    EXPECT_EQ(tag.getParam("type"), "ToglMetadataImport");
    ToglMetadataSourceInterface* first = nullptr;
    ASSERT_TRUE(manager.loadItemFromXML(first, tag));
    ToglMetadataSourceInterface* second = nullptr;
    ASSERT_TRUE(manager.loadItemFromXML(second, tag));
    // Elements share sources as stream items do, as both go through the same lookup by metadata.
    EXPECT_EQ(first, second);
    EXPECT_EQ(dynamic_cast<ToglMetadataSourceTaskResults*>(first)->name(), "XML");

    // Sources that could not be found again by their element write nothing.
    ToglMetadataSourceTaskResults bare("bare");
    ToglMetadataSourceTaskResults generated("generated");
    generated.setMetadata(std::make_unique<ToglMetadataGenerate>("{run}"));
    for (const ToglMetadataSourceInterface* source :
         std::initializer_list<const ToglMetadataSourceInterface*>{nullptr, &bare, &generated}) {
        TXMLTag empty("datasource");
        EXPECT_FALSE(manager.writeItemToXML(source, empty));
        // A refused source must leave no attribute behind, not even the type, or a reader would
        // take the element for a valid item.
        EXPECT_EQ(empty.getParamCount(), 0);
    }
    // A refusal to write is told by the result alone and logs nothing.
    EXPECT_TRUE(log.lines.empty());

    // In turn: no type at all, a generated type whose data an element cannot hold, a resource that
    // does not exist, and an unknown type naming a resource that does.
    const struct {
        const char* type;
        const char* source;
    } failing[] = {{nullptr, nullptr},
                   {"ToglMetadataGenerate", "{run}"},
                   {"ToglMetadataImport", "RESULTS_Y"},
                   {"Unbekannt", "RESULTS_X"}};
    for (const auto& c : failing) {
        log.clear();
        TXMLTag element("datasource");
        if (c.type) {
            element.setParam("type", c.type);
            element.setParam("source", c.source);
            element.setParamInt("sourcetype", OGL_SOURCE_RESOURCE);
        }
        // Starts with a valid source to show that a failed read sets the pointer to null instead
        // of leaving the old value.
        ToglMetadataSourceInterface* read = first;
        EXPECT_FALSE(manager.loadItemFromXML(read, element));
        EXPECT_EQ(read, nullptr);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back().second, "IDS_app_xmlload_md");
    }
    // Only the source loaded at the start is listed; the failed reads added nothing.
    EXPECT_EQ(manager.maxind(), 1);
}

// A shape source whose attribute column "name" holds Anames for the shapes 0, 1, ...
std::unique_ptr<ToglMetadataSourceShapes> shapesNamed(const std::vector<std::string>& Anames,
                                                      uint8_t AidBase) {
    // Shape i gets the global id guidOf(AidBase + i) and the i-th name. With base 0x10 and the
    // names Wald, Wiese, See, the shape Wiese has id 1, stands in record 2 of the column and has
    // the global id guidOf(0x11).
    auto shapes = std::make_unique<ToglMetadataSourceShapes>();
    auto column = std::make_unique<TDBShapeFieldString>(guidOf(AidBase), "name");
    for (size_t i = 0; i < Anames.size(); ++i) {
        column->addData(Anames[i]);
        const auto shapeId = static_cast<int32_t>(i);
        shapes->source().map().add(shapeId, 1, 1, guidOf(static_cast<uint8_t>(AidBase + i)), shapeId + 1);
    }
    shapes->source().fields().addField(std::move(column));
    return shapes;
}

TEST_F(MetadataSourceManager, GlobalIdsOfShapesByAttributeValue) {
    // Put first in the list so that the search has to pass over a source that is not made of
    // shapes.
    manager.add(new ToglMetadataSourceTaskResults("not shapes"));
    manager.add(shapesNamed({"Wald", "Wiese", "See"}, 0x10).release());
    manager.add(shapesNamed({"See", "Acker"}, 0x40).release());
    // Field and value match whatever their case. "See" occurs in both shape sources and gives 0x12
    // from the earlier one, not 0x40; "Acker" is found only by going on to the second. An unknown
    // value or field gives the null GUID.
    const struct {
        const char* field;
        const char* value;
        TGUID id;
    } cases[] = {
        {"name", "Wiese", guidOf(0x11)}, {"NAME", "wald", guidOf(0x10)}, {"name", "See", guidOf(0x12)},
        {"name", "Acker", guidOf(0x41)}, {"name", "Heide", GUID_NULL},   {"typ", "See", GUID_NULL},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(manager.searchGISGlobalId(c.field, c.value) == c.id) << c.field << " " << c.value;
}

// The process's manager over the fixture's resources, for the records of metadata kinds.
class MetadataSourceManagerOfKinds : public MetadataSourceManager {
protected:
    // The base fixture is complete by now, so resources can be handed over. The process's manager
    // is a second one beside the member manager, which here only writes the stored source.
    MetadataSourceManagerOfKinds() { createMetadataSourceManager().setResourceManager(&resources); }
    // Runs before the base fixture's members end, so the process's manager never outlives the
    // resources it reads from, and the next test starts without one.
    ~MetadataSourceManagerOfKinds() override { freeMetadataSourceManager(); }
};

TEST_F(MetadataSourceManagerOfKinds, TwoRecordsNamingOneResourceHoldOneSourceTwice) {
    auto original = stored("Lärm", OGL_SOURCE_RESOURCE, "MD_RESULTS");
    store("MD_RESULTS", *original);
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    // The temporary metadata ends with the statement. The original is in no list, so it survives
    // the end of its last use and can be written again.
    ToglMetadataTaskResult(guidOf(1), original.get()).writeToStream(out);
    ToglMetadataTaskResult(guidOf(2), original.get()).writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    // The records read below get their source from this manager, so its list shows what they
    // share.
    ToglMetadataSourceManager& shared = *metadataSourceManager();
    {
        ToglMetadataTaskResult first;
        first.loadFromStream(in);
        ToglMetadataTaskResult second;
        second.loadFromStream(in);
        ASSERT_EQ(in.error(), 0);
        ASSERT_NE(first.getResultsSource(), nullptr);
        EXPECT_EQ(first.getResultsSource(), second.getResultsSource());
        // The records must refer to the copy loaded from the resource, not to the object they were
        // written from.
        EXPECT_NE(first.getResultsSource(), original.get());
        EXPECT_EQ(first.getResultsSource()->name(), "Lärm");
        EXPECT_EQ(first.getResultsSource()->useCount(), 2);
        // The inner block ends both records, each giving its use back; the second one takes the
        // source out of the list.
        EXPECT_EQ(shared.maxind(), 1);
    }
    // Both records gone, so is the source.
    EXPECT_EQ(shared.maxind(), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST(MetadataSourceManagerOfTheProcess, MadeAndFreedByStartUpAndShutdown) {
    // Uses no fixture, and expects that no earlier test has left a manager behind.
    EXPECT_EQ(metadataSourceManager(), nullptr);
    ToglMetadataSourceManager& made = createMetadataSourceManager();
    EXPECT_EQ(metadataSourceManager(), &made);
    EXPECT_EQ(&createMetadataSourceManager(), &made);
    // Has no use and is never deleted singly; it goes with the manager, after which neither it nor
    // the reference made may be touched.
    made.add(new ToglMetadataSourceTaskResults("held at the end"));
    freeMetadataSourceManager();
    EXPECT_EQ(metadataSourceManager(), nullptr);
}

} // namespace
} // namespace vx
