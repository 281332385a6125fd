/*
 * Exercises the resource manager against real resource files that the tests write into temporary
 * folders. Most tests finish a file first, open it through the manager and then compare bytes,
 * types, texts or log lines with what went in; two others register a writer that is still growing
 * and look entries up meanwhile. Small helpers write a file, turn a lookup into a comparable
 * string and catch the process log. The parameter tests share a fixture with ready-made libraries
 * and depend on whether a parameter reader exists while they run.
 */
#include "resources/UResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "ObjectLibraryFilterCases.h"
#include "RecordingTexts.h"
#include "TestObjectParameters.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "core/UDBObject.h"
#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceBitmap.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

struct TEntry {
    std::string id;
    std::string data;
    uint16_t typ = RES_TYPE_STREAM;
};

// Writes a resource file with the entries and, when given, an inventory built by Ainventory.
std::string writeRes(const test::TTempDir& Adir, const std::string& Aname,
                     const std::vector<TEntry>& Aentries,
                     const std::function<void(TResforgeInventory&)>& Ainventory = {}, int32_t Afiletag = 0) {
    const std::string path = Adir.file(Aname);
    TResourceWrite writer;
    writer.newFile(path, 0, Afiletag);
    // The 5 is the entry's tag, which the alias test reads back through getTag.
    for (const TEntry& e : Aentries)
        EXPECT_EQ(writer.write(e.id, e.data.data(), static_cast<int32_t>(e.data.size()), e.typ, 5, false), 0);
    // A default-constructed function counts as false, so the file then gets no inventory.
    // Otherwise the inventory goes in after the entries, through the same writer.
    if (Ainventory) {
        TResforgeInventory inv;
        inv.newInventory(Aname, "");
        Ainventory(inv);
        EXPECT_EQ(inv.write(writer, TEncodingEncoder::getDefaultEncoding()), 0);
    }
    // The writer ends with this function, so callers receive the path of a file that nobody is
    // writing any more.
    return path;
}

std::string getText(TResourceManager& Amanager, std::string_view Aid) {
    TResourceBlock block;
    int32_t size = -1;
    if (Amanager.get(Aid, block, size) == 0)
        return size == 0 ? "<none>" : "<bad size>";
    // The size is passed along because entries may hold zero bytes, at which a plain C string
    // would stop.
    return {reinterpret_cast<const char*>(block.get()), static_cast<size_t>(size)};
}

// Collects what the manager reports, and detaches itself again.
class TCapturedLog {
public:
    TCapturedLog() {
        // Without the time text the lines can be compared with fixed strings.
        m_log.setTimestr(false);
        application().processLog = &m_log;
    }
    // The application holds only a plain pointer to m_log, which dies with this object. The
    // pointer becomes null rather than its earlier value, so two captures must not overlap.
    ~TCapturedLog() { application().processLog = nullptr; }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        // The log's lines count from 1, hence the inclusive upper bound.
        for (int32_t i = 1; i <= m_log.lines().maxind(); ++i)
            out.push_back(m_log.lines().getLine(i));
        return out;
    }

private:
    TProcessLogStringsDB m_log;
};

// Two files overlap on purpose: X is in both, A is an id in the first and an alias in the second,
// and W is an alias whose target Q the second file lacks. The order of the two add calls decides
// the results below.
TEST(ResourceManager, FirstOpenedFileWinsAndAliasesResolveInTheirFile) {
    test::TTempDir dir;
    const std::string first = writeRes(dir, "first.res", {{"X", "one"}, {"A", "a1"}});
    const std::string second =
        writeRes(dir, "second.res", {{"X", "two"}, {"Y", "why"}, {"B", "b2"}}, [](TResforgeInventory& Ainv) {
            Ainv.addAlias("Y", "Z");
            Ainv.addAlias("Y", "A"); // A is an id of the first file
            Ainv.addAlias("Q", "W"); // Q is not in this file
        });
    TCapturedLog log;
    TResourceManager manager;
    EXPECT_EQ(manager.add(first, 0, true, true, 0, -1), 1);
    EXPECT_EQ(manager.add(second, 0, true, true, 0, -1), 2);

    EXPECT_EQ(getText(manager, "X"), "one");
    EXPECT_EQ(getText(manager, "Y"), "why");
    EXPECT_EQ(getText(manager, "Z"), "why"); // through the alias of the second file
    EXPECT_EQ(getText(manager, "A"), "a1");  // a direct hit beats an alias
    // The alias W exists, but it leads to Q, which is no entry, so the lookup ends as a miss.
    EXPECT_EQ(getText(manager, "W"), "<none>");
    EXPECT_EQ(getText(manager, "nothing"), "<none>");
    // Z can be read through its alias, yet hasResource looks at the files' own ids only.
    EXPECT_FALSE(manager.hasResource("Z"));
    EXPECT_TRUE(manager.hasResource("B"));
    EXPECT_EQ(manager.getResIdFromAlias("Z"), "Y");
    // An id that no alias table knows comes back unchanged, so the result alone does not show that
    // an alias was found.
    EXPECT_EQ(manager.getResIdFromAlias("K"), "K");
    EXPECT_EQ(manager.getResource("Z"), manager.getResource(2));
    EXPECT_EQ(manager.getTag("Z"), 5);
    EXPECT_EQ(manager.getTyp("X"), RES_TYPE_STREAM);
    EXPECT_EQ(manager.getTyp("W"), 0);
    int32_t ind = 0;
    int32_t record = 0;
    // Lower-case y reaches the entry Y of file 2. The lower-case z below fails although Z is an
    // alias, because this search leaves aliases out.
    EXPECT_TRUE(manager.findUpper("y", ind, record));
    EXPECT_EQ(ind, 2);
    EXPECT_FALSE(manager.findUpper("z", ind, record));

    // Only the bare name counts here, without regard to case, so a folder that has nothing to do
    // with the file still gives 2. The next two checks compare the whole path.
    EXPECT_EQ(manager.findResourceFilename("/elsewhere/SECOND.RES"), 2);
    EXPECT_EQ(manager.findResourceFilenamePath(second), 2);
    EXPECT_EQ(manager.findResourceFilenamePath(dir.file("other.res")), 0);
    EXPECT_EQ(manager.search(manager.getResource(1)->id()), manager.getResource(1));
    EXPECT_EQ(manager.getResourceInfo(2), "second.res");

    // Only X is reported. A is an id in one file and merely an alias in the other, which is no
    // double.
    manager.checkDoubleIdentifyers();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Warning: " + resourceText("IDS_app_double_res", {"X", "first.res", "second.res"})}));
}

// The two flags of addWithError silence the "missing" and "already open" warnings separately; the
// error code is set either way. Seven calls follow, of which one opens a file and three leave a
// log line.
TEST(ResourceManager, OpeningFailuresAndFilters) {
    test::TTempDir dir;
    const std::string a = writeRes(dir, "a.res", {{"A", "a"}}, {}, 7);
    const std::string b = writeRes(dir, "b.res", {{"B", "b"}}, {}, 8);
    dir.write("broken.res", "not a resource file at all, too short? no, just wrong magic");
    TCapturedLog log;
    TResourceManager manager;
    manager.setProgramFolder(dir.path());
    int32_t error = -1;
    EXPECT_EQ(manager.addWithError("a.res", 1, error, true, true, 0, -1), 1); // found in the program folder
    EXPECT_EQ(error, 0);
    // The file was opened as "a.res" and is recognised by its full path, so the check works on the
    // resolved name. With the duplicate flag off, the code is set but nothing is logged.
    EXPECT_EQ(manager.addWithError(a, 0, error, true, false, 0, -1), 0);
    EXPECT_EQ(error, RESULT_ALREADY_OPEN);
    EXPECT_EQ(manager.addWithError(a, 0, error, false, true, 0, -1), 0);
    EXPECT_EQ(manager.addWithError(dir.file("missing.res"), 0, error, false, true, 0, -1), 0);
    EXPECT_EQ(error, RESULT_CANNOT_OPEN);
    EXPECT_EQ(manager.addWithError(dir.file("missing2.res"), 0, error, true, false, 0, -1), 0);
    // Both flags are off, yet this failure is still logged, and as an error instead of a warning:
    // the flags do not cover an unreadable file.
    EXPECT_EQ(manager.addWithError(dir.file("broken.res"), 0, error, false, false, 0, -1), 0);
    EXPECT_EQ(error, RESULT_BAD_FORM);
    // The file carries tag 8 while 7 is asked for. That counts as a filter and not as a failure,
    // so the result is 0 with error 0 and no log line.
    EXPECT_EQ(manager.addWithError(b, 0, error, true, true, 0, 7), 0); // another file tag
    EXPECT_EQ(error, 0);
    EXPECT_EQ(manager.getResourceCount(), 1);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Warning: " + resourceText("IDS_app_wrn_res", {a, getErrorText(34)}));
    EXPECT_EQ(lines[1],
              "Warning: " + resourceText("IDS_app_wrn_res", {dir.file("missing2.res"), getErrorText(11)}));
    EXPECT_EQ(lines[2],
              "Error: " + resourceText("IDS_app_err_res", {dir.file("broken.res"), getErrorText(13)}));

    // The list holds b, an empty name and the already open a. Only b is added, which takes the
    // count from 1 to 2.
    manager.addResources(b + "||" + a, 0, false, false, 3);
    EXPECT_EQ(manager.getResourceCount(), 2);
    manager.addResourcesInPath(dir.path(), 4, -1); // adds nothing new but logs the broken file
    EXPECT_EQ(manager.getResourceCount(), 2);
    // Manager tag 3 belongs to b alone, since a was opened earlier under tag 0.
    EXPECT_EQ(manager.getCount(3), 1);
    EXPECT_TRUE(manager.deleteResource(a));
    EXPECT_FALSE(manager.deleteResource(a));
    EXPECT_EQ(getText(manager, "A"), "<none>");
    EXPECT_EQ(getText(manager, "B"), "b");
}

// A file being written is registered while it grows, read back in the same run, and
// finished by removing it from the manager.
TEST(ResourceManager, ReadsAFileWrittenDuringTheRun) {
    test::TTempDir dir;
    const std::string shipped = writeRes(dir, "app.res", {{"T", "shipped"}});
    TResourceManager manager;
    manager.add(shipped, 0, true, true, 0, -1);
    auto writer = std::make_unique<TResourceWrite>();
    // The manager takes ownership below, so this plain pointer is the test's only way to go on
    // writing. It is valid until the file is removed from the manager.
    TResourceWrite* out = writer.get();
    out->newFile(dir.file("out.res"), 0, RES_TAG_PROJECTDATA);
    EXPECT_EQ(manager.add(std::move(writer), RES_TAG_PROJECTDATA), 2);
    out->write("G1", "first", 5, RES_TYPE_OBJECT, 0, false);
    EXPECT_EQ(getText(manager, "G1"), "first");
    // The shipped file also holds T and was opened first, so this later entry stays hidden behind
    // it.
    out->write("T", "shadowed", 8, RES_TYPE_OBJECT, 0, false);
    // G0 sorts before G1 but is written after it, so the lookup must cope with entries that arrive
    // out of order.
    out->write("G0", "second", 6, RES_TYPE_OBJECT, 0, false);
    EXPECT_EQ(getText(manager, "G0"), "second");
    EXPECT_EQ(getText(manager, "T"), "shipped");
    EXPECT_EQ(manager.getCount(RES_TAG_PROJECTDATA), 1);

    // This destroys the writer, so out must not be used from here on.
    manager.deleteResources(RES_TAG_PROJECTDATA);
    EXPECT_EQ(manager.getResourceCount(), 1);
    EXPECT_EQ(getText(manager, "G0"), "<none>");
    // The last argument is compared with the file tag that newFile was given; the 0 before it is
    // the manager tag. Index 2 is free again after the removal.
    EXPECT_EQ(manager.add(dir.file("out.res"), 0, true, true, 0, RES_TAG_PROJECTDATA), 2);
    EXPECT_EQ(getText(manager, "G0"), "second");
    EXPECT_EQ(manager.getResourceFile(2)->getCount(), 3);
}

// While a registered file is written on one thread, others look its entries up, as the
// workers of a generation do: every entry written so far is found, always at the same
// position, with its whole record, and no id that was never written turns up. The ids come
// in random order, so most entries go in out of order. Run by the tsan preset too.
TEST(ResourceManager, LookupsBesideAWriterSeeEveryWrittenEntryWhole) {
    constexpr int32_t COUNT = 2000;
    constexpr int READERS = 3;
    test::TTempDir dir;
    std::vector<std::string> ids;
    // A fixed seed gives the same ids in every run. The index at the end of an id keeps it unique
    // even if a random number repeats. The list is complete before the threads start, so they can
    // read it without a lock.
    std::mt19937 rng(17);
    for (int32_t i = 0; i < COUNT; ++i)
        ids.push_back("E_" + std::to_string(rng()) + "_" + std::to_string(i));
    TResourceManager manager;
    auto owned = std::make_unique<TResourceWrite>();
    TResourceWrite* writer = owned.get();
    writer->newFile(dir.file("grow.res"), 0, RES_TAG_PROJECTDATA);
    ASSERT_EQ(manager.add(std::move(owned), RES_TAG_PROJECTDATA), 1);

    std::atomic<int32_t> written = 0;
    std::thread writing([&] {
        for (int32_t i = 0; i < COUNT; ++i) {
            // The data is the id itself and the tag is i + 1, so a reader can tell from i alone
            // what a whole record must look like.
            EXPECT_EQ(writer->write(ids[i], ids[i].data(), static_cast<int32_t>(ids[i].size()),
                                    RES_TYPE_OBJECT, i + 1, false),
                      0);
            // The count is published after the write has returned. The release store pairs with
            // the readers' acquire load: a reader that sees n may rely on entries 0 to n - 1 being
            // there.
            written.store(i + 1, std::memory_order_release);
        }
    });
    std::atomic<int32_t> lookups = 0;
    std::atomic<int32_t> wrong = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < READERS; ++r)
        readers.emplace_back([&, r] {
            // Seeding with the thread's number makes the readers pick different entries. That is
            // also why r is captured by value while the rest is shared by reference.
            std::mt19937 pick(r);
            std::vector<int32_t> positions(COUNT, 0);
            // The count is reloaded in the loop's step, so the continue below waits for the first
            // entry instead of spinning on an old value. The loop ends once all COUNT entries are
            // written.
            for (int32_t seen = 0; seen < COUNT; seen = written.load(std::memory_order_acquire)) {
                if (seen == 0)
                    continue;
                // Picks only among the first seen entries; with seen = 3 the index is 0, 1 or 2. A
                // count of 0 was skipped above, as the remainder would be undefined.
                const auto i = static_cast<int32_t>(pick() % static_cast<uint32_t>(seen));
                int32_t file = 0;
                int32_t position = 0;
                TResourceData record{};
                // The order matters: find fills in the position that getRecord then uses, and the
                // record is looked at only after both succeeded.
                const bool whole =
                    manager.find(ids[i], file, position) && writer->getRecord(position, record) &&
                    record.id() == ids[i] && record.tag == i + 1 &&
                    record.size == static_cast<int32_t>(ids[i].size()) &&
                    manager.getTyp(ids[i]) == RES_TYPE_OBJECT && manager.getTag(ids[i]) == i + 1;
                // A position of 0 means this thread has not met the entry yet, since records count
                // from 1. The ids end in a digit, so one with an "x" appended was never written
                // and must not be found.
                if (!whole || (positions[i] != 0 && positions[i] != position) ||
                    manager.hasResource(ids[i] + "x"))
                    ++wrong;
                positions[i] = position;
                ++lookups;
            }
        });
    // The readers stop only after the writer has reached COUNT, and the counters are checked once
    // all threads have ended.
    writing.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lookups, 0);

    for (int32_t i = 0; i < COUNT; ++i)
        ASSERT_EQ(getText(manager, ids[i]), ids[i]);
    // Removing the file ends its writer, so a separate reader can then check what lies on disk:
    // all entries present and sorted, although they were written in random order.
    manager.deleteResources(RES_TAG_PROJECTDATA);
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(dir.file("grow.res"), STREAM_MODE_READ), 0);
    EXPECT_EQ(reader.getCount(), COUNT);
    EXPECT_TRUE(reader.isSorted());
}

TEST(ResourceManager, TypedViewsAndDescriptions) {
    test::TTempDir dir;
    const std::string path = writeRes(
        dir, "lib.res",
        {{"DOC", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root a=\"1\"><child/></root>", RES_TYPE_XML},
         {"BAD", "<root", RES_TYPE_XML},
         {"GRP", "<group/>", RES_TYPE_OBJECTGROUP},
         {"BIN", "\x01\x02\x03\x04", RES_TYPE_STREAM}},
        [](TResforgeInventory& Ainv) {
            // The part after the last backslash is the entry's own text, and the parts before it
            // are its folders, from the outside in.
            Ainv.addEntry("BIN", "Outer\\Inner\\Binary data", RES_TYPE_STREAM)->newChild("parameters");
            // The folder's "info" takes the place of its name in descriptions, which is why "Outer
            // text" appears below and plain "Outer" does not.
            Ainv.getRoot()->getChild("folder", "name", "Outer", false)->setParam("info", "Outer text");
            Ainv.addEntry("DOC", "", RES_TYPE_XML);
        });
    TResourceManager manager;
    ASSERT_EQ(manager.add(path, 0, true, true, 0, -1), 1);

    // A wrong type gives null here, the same as an unknown id. getXML and getStream keep the two
    // cases apart.
    EXPECT_EQ(manager.getDataStream("BIN", RES_TYPE_XML, 0), nullptr);
    EXPECT_EQ(manager.getDataStream("NONE", RES_TYPE_STREAM, 0), nullptr);
    auto stream = manager.getDataStream("BIN", RES_TYPE_STREAM, 0);
    ASSERT_NE(stream, nullptr);
    int32_t value = 0;
    stream->readInt(value);
    // The bytes 01 02 03 04 are read with the lowest first, which gives 0x04030201.
    EXPECT_EQ(value, 0x04030201);
    EXPECT_EQ(stream->error(), 0);

    auto xml = manager.getXML("DOC", RES_TYPE_XML);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getError(), 0);
    EXPECT_EQ(xml->getRoot()->getParam("a"), "1");
    EXPECT_EQ(manager.getXML("BIN", RES_TYPE_XML)->getError(), RES_ERROR_XML);
    // The parser chooses the code for a broken document, so the test asks only that it is not 0.
    EXPECT_NE(manager.getXML("BAD", RES_TYPE_XML)->getError(), 0);
    EXPECT_EQ(manager.getXML("NONE", RES_TYPE_XML), nullptr);
    EXPECT_EQ(manager.getObjectGroup("GRP")->getRoot()->m_tagid, "group");

    EXPECT_EQ(manager.getDescription("BIN", 0), "Binary data");
    EXPECT_EQ(manager.getDescription("BIN", 1), "Inner\\Binary data");
    // Level 1 puts the nearest folder in front, level 2 the one around it and level 3 the file's
    // own info. Larger levels add nothing more.
    EXPECT_EQ(manager.getDescription("BIN", 2), "Outer text\\Inner\\Binary data");
    EXPECT_EQ(manager.getDescription("BIN", 3), "lib.res\\Outer text\\Inner\\Binary data");
    EXPECT_EQ(manager.getDescription("BIN", 9), "lib.res\\Outer text\\Inner\\Binary data");
    EXPECT_EQ(manager.getDescription("BIN", -1), "Outer text\\Binary data");
    // Negative levels start at the outermost folder and put each further one in front, so Inner
    // ends up before Outer text.
    EXPECT_EQ(manager.getDescription("BIN", -2), "Inner\\Outer text\\Binary data");
    EXPECT_EQ(manager.getDescription("DOC", 0), "DOC");
    EXPECT_EQ(manager.getDescription("GRP", 0), "GRP"); // in the file, not in the inventory
    EXPECT_EQ(manager.getDescription("unknown", 0), "unknown");
    EXPECT_NE(manager.getDescriptionTagParameters("BIN"), nullptr);
    EXPECT_EQ(manager.getDescriptionTagParameters("DOC"), nullptr);
    EXPECT_EQ(manager.getDescriptionTag("unknown"), nullptr);
}

TEST(ResourceManager, PlainStreamIsEmptyForAnotherTypeAndNullForAnUnknownId) {
    test::TTempDir dir;
    TResourceManager manager;
    // The length 3 is given because the data has a zero byte in the middle, where a plain literal
    // would be cut off.
    manager.add(writeRes(dir, "s.res", {{"BIN", std::string("\x01\x00\xff", 3)}, {"EMPTY", ""}}), 0, true,
                true, 0, -1);

    auto stream = manager.getStream("BIN", RES_TYPE_STREAM);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->getSize(), 3);
    EXPECT_EQ(test::hex(std::string(reinterpret_cast<const char*>(stream->stream()), 3)), "0100ff");
    uint8_t bytes[3] = {};
    EXPECT_EQ(stream->readBuffer(3, bytes), 3);
    EXPECT_EQ(bytes[2], 0xff);

    auto other = manager.getStream("BIN", RES_TYPE_XML);
    ASSERT_NE(other, nullptr) << "another type gives an empty stream, not null";
    EXPECT_EQ(other->getSize(), 0);
    // An entry without data also has size 0, so the size alone does not tell it from an entry of
    // another type.
    EXPECT_EQ(manager.getStream("EMPTY", RES_TYPE_STREAM)->getSize(), 0);
    EXPECT_EQ(manager.getStream("NONE", RES_TYPE_STREAM), nullptr);
}

TEST(ResourceManager, BitmapEntriesComeBackAsMemoryBitmaps) {
    test::TTempDir dir;
    const std::string path = dir.file("bmp.res");
    // A 3 × 2 picture of 3-byte pixels and a 2 × 1 picture of 4-byte pixels, each byte
    // telling where it lies.
    TBitmapMemory rgb;
    rgb.setBpp(3);
    rgb.setSize(3, 2);
    // 3 × 2 pixels of 3 bytes make the 18 bytes filled here. The second picture keeps the default
    // of 4 bytes a pixel, so 2 × 1 pixels need 8.
    for (int32_t i = 0; i < 18; ++i)
        rgb.getData()[i] = static_cast<uint8_t>(0x10 + i);
    TBitmapMemory rgba;
    rgba.setSize(2, 1);
    for (int32_t i = 0; i < 8; ++i)
        rgba.getData()[i] = static_cast<uint8_t>(0xa0 + i);
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        TResourceBitmapMemory rgbView(rgb);
        TResourceBitmapMemory rgbaView(rgba);
        ASSERT_EQ(writer.writeBMP("RGB", rgbView, RES_TYPE_BMP, 0), 0);
        ASSERT_EQ(writer.writeBMP("RGBA", rgbaView, RES_TYPE_BMP32, 0), 0);
        ASSERT_EQ(writer.write("TEXT", "abcdefgh", 8, RES_TYPE_STREAM, 0, false), 0);
        // Closing inside the block checks that the file was finished without error before the
        // manager opens it.
        ASSERT_EQ(writer.close(), 0);
    }
    TResourceManager manager;
    ASSERT_EQ(manager.add(path, 0, true, true, 0, -1), 1);

    const struct {
        const char* id;
        const TBitmapMemory& written;
        int32_t byteorder;
    } cases[] = {{"RGB", rgb, 1}, {"RGBA", rgba, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<TBitmapMemory> read = manager.getBmp(c.id);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getWidth(), c.written.getWidth());
        EXPECT_EQ(read->getHeight(), c.written.getHeight());
        EXPECT_EQ(read->getBpp(), c.written.getBpp());
        EXPECT_EQ(read->getByteOrder(), c.byteorder);
        ASSERT_TRUE(read->hasData());
        // Entries keep rows bottom-up: the picture is the same, row by row from the top.
        EXPECT_TRUE(read->getFlip());
        const auto line = static_cast<size_t>(c.written.getLineSize());
        // Rows are compared through the normalized accessor because the bitmap read back is stored
        // bottom-up; comparing the raw buffers would pair the wrong rows.
        for (int32_t y = 0; y < c.written.getHeight(); ++y)
            EXPECT_EQ(
                test::hex(std::string(reinterpret_cast<const char*>(read->getDataLineNormalized(y)), line)),
                test::hex(
                    std::string(reinterpret_cast<const char*>(c.written.getDataLineNormalized(y)), line)))
                << "row " << y;
    }

    std::unique_ptr<TBitmapMemory> notABitmap = manager.getBmp("TEXT");
    ASSERT_NE(notABitmap, nullptr) << "an entry of another type gives an empty bitmap";
    EXPECT_FALSE(notABitmap->hasData());
    EXPECT_EQ(notABitmap->getWidth(), 0);
    EXPECT_EQ(manager.getBmp("MISSING"), nullptr);
}

// The test reader's form: "parameterset" elements named after the set, holding
// "parameter" elements with a name and a "value".
void writeValueParameter(TXMLTag& Aparameters, const std::string& Aset, const std::string& Aname,
                         const std::string& Avalue) {
    // The set's element is created when it is missing, so several parameters of one set share an
    // element.
    TXMLTag* parameter = Aparameters.getChildName("parameterset", Aset, true)->newChild("parameter");
    parameter->setParam("name", Aname);
    parameter->setParam("value", Avalue);
}

class ResourceManagerParameters : public ::testing::Test {
protected:
    // Runs before every test of the fixture, so each has its own libraries. The libraries get
    // their parameters through writeValueParameter, in the form that the test reader understands.
    void SetUp() override { test::addMastLibraries(manager, dir, writeValueParameter); }

    // Declared before the manager, so that it is destroyed after it: the files are closed before
    // their folder goes.
    test::TTempDir dir;
    TResourceManager manager;
};

TEST_F(ResourceManagerParameters, WithoutAReaderNothingHasParameters) {
    EXPECT_EQ(manager.getObjectParameters("M10"), nullptr);
    // Starts at -1 so that the final check proves that the best-match search itself set 0 when
    // nothing matched.
    double value = -1;
    EXPECT_FALSE(manager.getObjectParameter("M10", "Geometry", "Height", value));
    EXPECT_EQ(manager.filterByParameter({40, 13}, "General", "Kind", "Mast"), "");
    EXPECT_EQ(
        manager.filterBestByParameter({40, 13}, "General", "Kind", "Mast", "Geometry", "Height", 12, value),
        "");
    EXPECT_EQ(value, 0);
}

TEST_F(ResourceManagerParameters, ParametersOfOneEntry) {
    // The reader is passed to nobody; its existence is what makes the parameters readable, so it
    // must live until the checks are done.
    test::TTestObjectParameters reader;
    test::expectParametersOfOneEntry(manager);
}

TEST_F(ResourceManagerParameters, FilterKeepsEntriesMeetingEveryCondition) {
    test::TTestObjectParameters reader;
    test::expectFilterKeepsEntriesMeetingEveryCondition(manager);
}

TEST_F(ResourceManagerParameters, BestMatchIsTheNearestValueAndTheFirstOnATie) {
    test::TTestObjectParameters reader;
    test::expectBestMatchIsTheNearestValueAndTheFirstOnATie(manager);
}

TEST(ResourceManager, OwnsTheTextTableItIsGiven) {
    // Lives outside the block because the table reports its own destruction through this address
    // when the manager ends.
    bool destroyed = false;
    {
        TResourceManager manager;
        EXPECT_EQ(manager.apStrings("any"), nullptr);
        auto texts = std::make_unique<test::TRecordingTexts>();
        texts->destroyed = &destroyed;
        // Ownership moves to the manager in the next line; this plain pointer stays behind for
        // comparing addresses.
        test::TRecordingTexts* table = texts.get();
        manager.setStrings(std::move(texts));

        TStringResourceInterface* handed = manager.apStrings("ignored");
        EXPECT_EQ(handed, table);
        EXPECT_EQ(manager.apStrings(""), table) << "the id does not choose a table";
        TResourceManager::freeStrings(handed);
        EXPECT_FALSE(destroyed) << "handing the table back leaves it with the manager";
        EXPECT_EQ(manager.apStrings("")->getString("IDS_x"), "<IDS_x>");
    }
    EXPECT_TRUE(destroyed) << "the manager frees its table";
}

} // namespace
} // namespace vx
