// The shape source: style and layer tables, the shape map and its older stream forms, the
// tables read once from a resource on first use, and the source's own stream.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UoglMetadataInterface.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "resources/UApplication.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

// The import record the scene layer registers under this name: a source kind and a source
// text (a resource id for kind 1).
class ToglMetadataImport : public ToglMetadataInterface {
    VX_CLASS(ToglMetadataImport)
public:
    // Creation by class name passes no values; loadFromStream() fills them in afterwards.
    ToglMetadataImport() = default;
    ToglMetadataImport(int32_t Akind, std::string Asource) : m_kind(Akind), m_source(std::move(Asource)) {}
    std::unique_ptr<ToglMetadataInterface> clone() const override {
        return std::make_unique<ToglMetadataImport>(m_kind, m_source);
    }
    // The source takes this text as the id of the resource to open, cut to its first 128
    // characters.
    std::string getString() const override { return m_source; }
    std::string getInfo(int32_t) const override { return m_source; }
    void loadFromStream(TDataStreamInterface& Astream) override {
        Astream.readInt(m_kind);
        Astream.readWideStr(m_source);
    }
    void writeToStream(TDataStreamInterface& Astream) const override {
        Astream.writeInt(m_kind);
        Astream.writeWideStr(m_source);
    }

private:
    int32_t m_kind = 0;
    std::string m_source;
};
// Without this entry TDBShapeSource::loadFromStream() would have no import record to create and
// could not read streams from XTRM on.
VX_REGISTER_CLASS(ToglMetadataImport, ToglMetadataInterface)

struct TLogScope {
    test::TRecordingProcessLog log;
    // The application keeps the address of this object's log, so the object must not be copied:
    // the copy's destructor would clear the pointer too early. The destructor sets null, not the
    // former log, so scopes do not nest.
    TLogScope() { application().processLog = &log; }
    ~TLogScope() { application().processLog = nullptr; }
    TLogScope(const TLogScope&) = delete;
    TLogScope& operator=(const TLogScope&) = delete;
};

// A resource manager with one resource file that is written during the test.
struct TProjectResources {
    // Declared before the manager so that it is destroyed after it, when the resource file is no
    // longer held.
    test::TTempDir dir;
    TResourceManager manager;
    TResourceWrite* writer = nullptr;
    TProjectResources() {
        auto file = std::make_unique<TResourceWrite>();
        // Taken before ownership moves to the manager; the pointer is good only as long as the
        // manager keeps the file.
        writer = file.get();
        writer->newFile(dir.file("project.res"), 0, RES_TAG_PROJECTDATA);
        manager.add(std::move(file), RES_TAG_PROJECTDATA);
    }
};

TGUID guidOf(uint8_t Abyte) {
    TGUID id{};
    // Equal bytes throughout, so different arguments give different ids that are easy to predict
    // in the checks.
    std::memset(&id, Abyte, sizeof id);
    return id;
}

// A source with one shape of each kind of table entry.
void fill(TDBShapeSource& Asource) {
    Asource.setInfo("Flächennutzung");
    auto column = std::make_unique<TDBShapeFieldString>(guidOf(1), "name");
    column->addData("Wald");
    Asource.fields().addField(std::move(column));
    // The values 1 to 15 follow the parameter order, so a stored value tells which parameter it
    // came from: the fill colour is the seventh and must be 7.
    EXPECT_EQ(Asource.properties().getPropertyId(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), 1);
    EXPECT_EQ(Asource.layers().getLayerId("Wald"), 1);
    // Record number 1 differs from shape id 4 on purpose, so a test can tell a stored record
    // number from the shape id standing in for it. No polygon is added for the shape.
    Asource.map().add(4, 1, 1, guidOf(4), 1);
}

TEST(ShapeProperties, SameStylesShareAnIdAndColoursFollowTheStyles) {
    TDBShapeProperties properties;
    EXPECT_EQ(properties.getPropertyId(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), 1);
    EXPECT_EQ(properties.getPropertyId(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), 1);
    EXPECT_EQ(properties.maxind(), 1);
    // Only the last value, the line transparency, differs: 16 instead of 15. That is enough for a
    // new id.
    EXPECT_EQ(properties.getPropertyId(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16), 2);
    EXPECT_EQ(properties.maxind(), 2);
    PDBShapePropertyData second = properties.getItemDataId(2);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->border.m_defined && second->fill.m_defined && second->line.m_defined);
    EXPECT_EQ(second->line.m_transparency, 16);
    EXPECT_EQ(properties.getItemDataId(3), nullptr);

    struct TCase {
        int32_t fill, border, line, colour;
    };
    // The three colours differ, so the result shows which group was chosen. The rows switch off
    // fill, then border, then line, ending with white.
    for (const TCase& c : {TCase{1, 3, 1, 0x0000F1}, TCase{0, 3, 1, 0x0000B1}, TCase{0, 0, 2, 0x0000C1},
                           TCase{0, 0, 0, 0xFFFFFF}}) {
        TDBShapePropertyData data;
        data.init(1);
        data.fill.setStyle(c.fill);
        data.fill.setColor(0xF1);
        data.border.setStyle(c.border);
        data.border.setColor(0xB1);
        data.line.setStyle(c.line);
        data.line.setColor(0xC1);
        EXPECT_EQ(data.getColor(), c.colour) << c.fill << c.border << c.line;
    }
}

TEST(ShapeLayers, NamesCompareExactlyAndAbsentIdsGiveNil) {
    TDBShapeLayers layers;
    EXPECT_EQ(layers.getLayerId("Wald"), 1);
    EXPECT_EQ(layers.getLayerId("WALD"), 2);
    // The search passes "WALD" first and must still come back to id 1.
    EXPECT_EQ(layers.getLayerId("Wald"), 1);
    EXPECT_STREQ(layers.getItemDataId(2)->layer, "WALD");
    EXPECT_EQ(layers.getItemDataId(3), nullptr);

    TDataStreamHeap out;
    layers.writeToStream(out);
    // Flag 0 because the bytes hold the bare table, with no version letters in front.
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBShapeLayers loaded;
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    ASSERT_EQ(loaded.maxind(), 2);
    EXPECT_STREQ(loaded.getItemDataId(1)->layer, "Wald");
    // The largest loaded id is 2, so a new name gets 2 + 1 = 3.
    EXPECT_EQ(loaded.getLayerId("neu"), 3);
}

// A map stream as an older program wrote it: entries without global ids below "W", without
// record numbers below "Z".
std::string oldMapStream(const char* Aversion, bool AwithGuid, bool AwithField) {
    TDataStreamHeap out;
    out.writeInt(64);
    // The entry count, which loadFromStreamBase() hands to the loader's loop.
    out.writeInt(2);
    // Shape 8 comes before 3, so the loader finds the list out of order and has to sort it before
    // a search by id can work.
    for (int32_t shape : {8, 3}) {
        out.writeInt(shape);
        out.writeInt(shape * 10);
        out.writeInt(1);
        if (AwithGuid)
            out.writeGuid(guidOf(static_cast<uint8_t>(shape)));
        // For shape 8 this stores 108, which cannot be mistaken for the shape id.
        if (AwithField)
            out.writeInt(shape + 100);
    }
    // The version letters stand in front of the body, where a stream opened with
    // STREAM_FLAG_HEADER looks for them.
    return std::string(Aversion, 4) + std::string(reinterpret_cast<const char*>(out.stream()), out.getSize());
}

TEST(ShapeMap, OlderStreamsGetNewGlobalIdsAndShapeIdsAsRecords) {
    struct TCase {
        const char* version;
        bool guid, field;
    };
    // "V" lies below both limits, "W" and "Y" between them, "Z" on the upper one. The lower-case
    // "f" has a higher character code than "Z" and so counts as newer.
    for (const TCase& c :
         {TCase{"VTRM", false, false}, TCase{"WTRM", true, false}, TCase{"YTRM", true, false},
          TCase{"ZTRM", true, true}, TCase{"fTRM", true, true}}) {
        SCOPED_TRACE(c.version);
        const std::string bytes = oldMapStream(c.version, c.guid, c.field);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
        TDBShapeMap map;
        map.loadFromStream(in);
        ASSERT_EQ(in.error(), 0);
        ASSERT_EQ(map.maxind(), 2);
        PDBShapeMapData eight = map.getItemDataId(8);
        PDBShapeMapData three = map.getItemDataId(3);
        ASSERT_TRUE(eight && three);
        EXPECT_EQ(eight->propertyId, 80);
        // Without a stored record number the shape id 8 stands in; otherwise 8 + 100 = 108 was
        // stored.
        EXPECT_EQ(eight->fieldId, c.field ? 108 : 8);
        if (c.guid) {
            EXPECT_EQ(eight->globalId, guidOf(8));
        } else {
            // Each entry must get an id of its own, not a shared or empty one.
            EXPECT_NE(eight->globalId, TGUID{});
            EXPECT_NE(eight->globalId, three->globalId);
        }
        EXPECT_EQ(map.getItemDataId(5), nullptr);
    }
}

TEST(ShapeMap, AShapeKeepsItsFirstEntryAndGlobalIdsFindShapes) {
    TDBShapeSource source;
    source.map().add(2, 1, 1, guidOf(2), 1);
    // Dropped as a whole because shape 2 is present, so its global id must not be found below
    // either.
    source.map().add(2, 9, 9, guidOf(9), 9);
    source.map().add(1, 1, 1, guidOf(1), 2);
    EXPECT_EQ(source.map().maxind(), 2);
    EXPECT_EQ(source.map().getItemDataId(2)->propertyId, 1);
    int32_t shape = 0;
    // This first lookup builds the index, after all entries have been added.
    EXPECT_TRUE(source.getShapeId(guidOf(1), shape));
    EXPECT_EQ(shape, 1);
    EXPECT_FALSE(source.getShapeId(guidOf(9), shape));
    source.reset();
    EXPECT_EQ(source.map().maxind(), 0);
    // Fails only if reset() also dropped the index that the lookups above had built.
    EXPECT_FALSE(source.getShapeId(guidOf(1), shape));
}

// The scene's data source writes the tables into a resource, names it by metadata, then
// writes the source; read back, the tables come from the resource once, on first use.
TEST(ShapeSource, TablesComeFromTheirResourceOnceOnFirstUse) {
    TLogScope scope;
    TProjectResources project;
    TResourceManager& manager = project.manager;
    TResourceWrite* resources = project.writer;

    TDBShapeSource original;
    fill(original);
    const TGUID polygonGlobal = guidOf(4);
    TDataStreamHeap tables(STREAM_FLAG_HEADER);
    original.writeFieldsToStream(tables);
    ASSERT_EQ(resources->write("SHAPES_1", tables, RES_TYPE_STREAM, 0, false), 0);
    // The tables already exist, so this metadata is not used up by a read and is still there when
    // writeToStream() asks for it.
    original.setFieldsMetadata(std::make_unique<ToglMetadataImport>(1, "SHAPES_1"));
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    original.writeToStream(out);
    ASSERT_EQ(out.error(), 0);

    // Reads from the buffer of the first stream, so out has to stay alive as long as in is used.
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    TDBShapeSource loaded;
    loaded.setResourceManager(&manager);
    loaded.loadFromStream(in);
    ASSERT_EQ(in.error(), 0);
    EXPECT_EQ(loaded.info(), "Flächennutzung");
    ASSERT_NE(loaded.fieldsMetadata(), nullptr);
    EXPECT_STREQ(loaded.fieldsMetadata()->className(), "ToglMetadataImport");
    int32_t shape = 0;
    // Needs only the map, so the tables are still unread after it.
    EXPECT_TRUE(loaded.getShapeId(polygonGlobal, shape));

    // The first table access: it reads all three tables from the resource and uses up the
    // metadata, which is why the next check expects null.
    ASSERT_EQ(loaded.layers().maxind(), 1);
    EXPECT_EQ(loaded.fieldsMetadata(), nullptr);
    EXPECT_STREQ(loaded.layers().getItemDataId(1)->layer, "Wald");
    EXPECT_EQ(loaded.properties().getItemDataId(1)->fill.m_color, 7);
    EXPECT_EQ(loaded.fields().getField(1)->getDataString(1), "Wald");
    // Later requests do not go to the resources again (which are gone now).
    manager.deleteResources(RES_TAG_PROJECTDATA);
    // The tables are in memory by now, so ensureTables() returns at once.
    EXPECT_EQ(loaded.layers().maxind(), 1);
    EXPECT_EQ(loaded.fields().getFieldsCount(), 1);
    EXPECT_TRUE(scope.log.lines.empty());

    // Without the metadata (the tables were taken in) the source cannot be written again.
    TDataStreamHeap again(STREAM_FLAG_HEADER);
    loaded.writeToStream(again);
    EXPECT_EQ(again.error(), RESULT_WRITE_SHORT);
    // Just the four version letters that the stream itself put there; writeToStream() added
    // nothing.
    EXPECT_EQ(again.getSize(), 4);
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_NE(scope.log.lines[0].second.find("Flächennutzung"), std::string::npos);
}

TEST(ShapeSource, AMissingResourceIsLoggedOnceAndNotRetried) {
    TLogScope scope;
    TProjectResources project;
    TResourceManager& manager = project.manager;
    TResourceWrite* resources = project.writer;

    TDBShapeSource source;
    source.setResourceManager(&manager);
    source.setFieldsMetadata(std::make_unique<ToglMetadataImport>(1, "MISSING"));
    // This call makes empty tables, looks for the resource and logs the failure. The next one
    // finds the tables made and does not look again, so one line is logged.
    EXPECT_EQ(source.fields().getFieldsCount(), 0);
    EXPECT_EQ(source.layers().maxind(), 0);
    ASSERT_EQ(scope.log.lines.size(), 1u);
    EXPECT_NE(scope.log.lines[0].second.find("MISSING"), std::string::npos);

    TDBShapeSource present;
    present.layers().getLayerId("late");
    TDataStreamHeap tables(STREAM_FLAG_HEADER);
    present.writeFieldsToStream(tables);
    // Now the resource exists under the name that failed before. The source must still show empty
    // tables, since its metadata is gone.
    ASSERT_EQ(resources->write("MISSING", tables, RES_TYPE_STREAM, 0, false), 0);
    EXPECT_EQ(source.properties().maxind(), 0);
    EXPECT_EQ(source.layers().maxind(), 0);
    EXPECT_EQ(scope.log.lines.size(), 1u);
}

// A stream from before the tables moved into a resource holds them itself.
TEST(ShapeSource, OlderStreamsHoldTheTablesThemselves) {
    TDBShapeSource original;
    fill(original);
    // Has no header of its own; the version is put in front of the bytes below. The parts follow
    // the old order, with the map last.
    TDataStreamHeap body;
    body.writeWideStr(original.info());
    original.polygons().writeToStream(body);
    // Columns and styles of that age were stored in other forms; these tables are empty.
    TDBShapeFields().writeToStream(body);
    TDBShapeProperties().writeToStream(body);
    original.layers().writeToStream(body);
    original.map().writeToStream(body);
    // Version "W": the map holds global ids but no record numbers, so the record number
    // written here stays unread at the end.
    const std::string bytes =
        "WTRM" + std::string(reinterpret_cast<const char*>(body.stream()), body.getSize());
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TDBShapeSource loaded;
    loaded.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(loaded.info(), "Flächennutzung");
    EXPECT_EQ(loaded.layers().maxind(), 1);
    ASSERT_EQ(loaded.map().maxind(), 1);
    // The stored record number 1 is not read in this version, so the shape id 4 takes its place.
    EXPECT_EQ(loaded.map().getItemDataId(4)->fieldId, 4);
    // The old form names no resource, so such a source needs metadata set before it can be
    // written.
    EXPECT_EQ(loaded.fieldsMetadata(), nullptr);
}

TEST(ShapeSource, TableReadersStopAtUnknownClassNames) {
    TDBShapeSource original;
    fill(original);
    TDataStreamHeap out;
    original.writeFieldsToStream(out);
    std::string bytes(reinterpret_cast<const char*>(out.stream()), out.getSize());
    const size_t name = bytes.find("TDBShapeFieldString");
    ASSERT_NE(name, std::string::npos);
    // Offset 12 is the "d" of "Field". Replacing one character keeps the length, so only the class
    // lookup can fail, not the reading of the text.
    bytes[name + 12] = 'X';
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBShapeSource loaded;
    loaded.loadFieldsFromStream(in);
    EXPECT_EQ(in.error(), RESULT_READ_SHORT);
    EXPECT_EQ(loaded.fields().getFieldsCount(), 0);
    // The error in the first table keeps the loader from going on to styles and layers, which stay
    // empty but present.
    EXPECT_EQ(loaded.properties().maxind(), 0);
    EXPECT_EQ(loaded.layers().maxind(), 0);
}

} // namespace
} // namespace vx
