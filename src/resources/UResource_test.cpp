/*
 * Tests the resource file format from both sides: files made by TResourceWrite are read back by
 * TResource, and files assembled byte by byte by buildFile give the reader old formats and damaged
 * or untrue contents. Many checks go through loaded, which searches an id and turns its content,
 * or the failure, into a string. A written file gets its index and trailer when the writer is
 * closed or leaves its scope, so that has to happen before a reader opens the file. Tests that
 * install a global log, image services or retry pause take them out again before they end.
 */
#include "resources/UResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "FaultInjection.h"
#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "resources/UApplication.h"
#include "resources/UProcessLog.h"
#include "resources/UResourceBitmap.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourcePacker.h"
#include "resources/UResourceWrite.h"
#include "resources/UStringResource.h"

namespace vx {
namespace {

using test::fromHex;
using test::hex;
using test::readFile;
using test::TTempDir;

// A plain bitmap for the tests: what the bitmap layer will provide later.
class TTestBitmap : public TResourceBitmapInterface {
public:
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    int32_t getBpp() const override { return m_bpp; }
    int32_t getLineSize() const override { return m_width * m_bpp; }
    uint8_t* getData() override { return m_pixels.data(); }
    // Changes the number alone; the pixel memory is sized in setSize, so a caller sets the bytes
    // per pixel first.
    void setBpp(int32_t Abpp) override { m_bpp = Abpp; }
    void setSize(int32_t Awidth, int32_t Aheight) override {
        m_width = Awidth;
        m_height = Aheight;
        m_pixels.assign(static_cast<size_t>(getDataSize()), 0);
    }
    void setByteOrder(int32_t Abyteorder) override { m_byteorder = Abyteorder; }
    bool getFlip() const override { return m_flip; }
    void setFlip(bool Aflip) override { m_flip = Aflip; }

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bpp = 4;
    // Starts at 1, so the 0 that BitmapEntries expects after loading a 32-bit bitmap has to come
    // from a call of setByteOrder.
    int32_t m_byteorder = 1;
    bool m_flip = false;
    std::vector<uint8_t> m_pixels;
};

// Copies the bytes as they lie in memory, so the result has the file's little-endian order on a
// little-endian machine.
std::string le32(int32_t Avalue) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &Avalue, 4);
    return out;
}

std::string le16(uint16_t Avalue) {
    std::string out(2, '\0');
    std::memcpy(out.data(), &Avalue, 2);
    return out;
}

// One entry of a hand-made file: its stored bytes and the record fields.
struct TRawEntry {
    // Nothing ties sizeUnPack to stored, which lets a test state a size that the bytes do not
    // have.
    std::string id;
    uint16_t typ;
    uint8_t flags;
    std::string stored;
    int32_t sizeUnPack;
    int32_t tag = 0;
};

// 27 bytes: 11 of magic and four integers of 4 in the order format, version, tag, count. The
// damage tests count back from the end: count at -4, format at -16.
std::string trailer(int32_t Aformat, int32_t Aversion, int32_t Atag, int32_t Acount) {
    return std::string(RES_MAGIC) + le32(Aformat) + le32(Aversion) + le32(Atag) + le32(Acount);
}

// A resource file built byte by byte, independently of the writer, in format 4 (148-byte
// records) or 2 and 3 (60-byte records). Records are written in the given order.
std::string buildFile(int32_t Aformat, const std::vector<TRawEntry>& Aentries, int32_t Aversion = 7,
                      int32_t Atag = 9) {
    std::string data;
    std::string index;
    // One length byte and room for 128 or 40 characters. With type (2), flags (1), offset, size,
    // unpacked size and tag (4 each) that makes records of 148 or 60 bytes. Ids given here must
    // fit that room.
    const size_t idWidth = Aformat == 4 ? 129 : 41;
    for (const TRawEntry& e : Aentries) {
        std::string rid(idWidth, '\0');
        rid[0] = static_cast<char>(e.id.size());
        std::memcpy(rid.data() + 1, e.id.data(), e.id.size());
        // The offset is the length of data before this entry's bytes are appended, so the record
        // must be built first; three entries of 3 bytes get offsets 0, 3 and 6.
        index += rid + le16(e.typ) + static_cast<char>(e.flags) + le32(static_cast<int32_t>(data.size())) +
                 le32(static_cast<int32_t>(e.stored.size())) + le32(e.sizeUnPack) + le32(e.tag);
        data += e.stored;
    }
    return data + index + trailer(Aformat, Aversion, Atag, static_cast<int32_t>(Aentries.size()));
}

std::string packed(const std::string& Aplain) {
    const std::vector<uint8_t> block =
        TResourcePacker::pack({reinterpret_cast<const uint8_t*>(Aplain.data()), Aplain.size()});
    return {block.begin(), block.end()};
}

std::string loaded(TResource& Areader, std::string_view Aid, uint16_t* Atype = nullptr) {
    const int32_t ind = Areader.searchIndex(Aid);
    TResourceBlock block;
    const uint16_t type = ind ? Areader.loadRes(ind, block) : 0;
    if (Atype)
        *Atype = type;
    if (type == 0)
        return "<none>";
    return {reinterpret_cast<const char*>(block.get()),
            static_cast<size_t>(Areader.getItemData(ind)->sizeUnPack)};
}

// The smallest file with content, to the byte: three data bytes, one record, the trailer.
TEST(ResourceFile, OneEntryFileToTheByte) {
    TTempDir dir;
    const std::string path = dir.file("one.res");
    {
        // No close call: the end of the inner block destroys the writer, and that completes the
        // file.
        TResourceWrite writer;
        writer.newFile(path, 0, RES_TAG_PROJECTDATA);
        ASSERT_EQ(writer.write("A", "xyz", 3, RES_TYPE_STREAM, 0, false), 0);
    }
    const std::string bytes = readFile(path);
    // 3 data bytes + 148 for the record + 27 for the trailer.
    ASSERT_EQ(bytes.size(), 178u);
    EXPECT_EQ(hex(bytes.substr(0, 3)), "78797a");
    // Length byte 1 and the letter A; the other 127 bytes of the id field are zeros.
    EXPECT_EQ(hex(bytes.substr(3, 2)), "0141");
    EXPECT_EQ(bytes.substr(5, 127), std::string(127, '\0'));
    // From byte 132 the record holds type 5, flags 0, offset 0, size 3, unpacked size 3 and tag 0,
    // each number with its low byte first.
    EXPECT_EQ(hex(bytes.substr(132, 19)), "0500"
                                          "00"
                                          "00000000"
                                          "03000000"
                                          "03000000"
                                          "00000000");
    EXPECT_EQ(hex(bytes.substr(151)), hex(std::string(RES_MAGIC)) + "04000000"
                                                                    "00000000"
                                                                    "64000000"
                                                                    "01000000");

    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    EXPECT_EQ(reader.tag(), 100);
    EXPECT_EQ(reader.version(), 0);
    uint16_t type = 0;
    EXPECT_EQ(loaded(reader, "A", &type), "xyz");
    EXPECT_EQ(type, RES_TYPE_STREAM);
}

// The same file layout judged by Python: an independent reading of trailer and index
// finds every entry where the index says, and the records in id order.
TEST(ResourceFile, WrittenFileReadsBackWithPython) {
    TTempDir dir;
    const std::string path = dir.file("many.res");
    std::mt19937 rng(3);
    std::set<std::string> ids;
    {
        TResourceWrite writer;
        writer.newFile(path, 12, 50);
        for (int i = 0; i < 500; ++i) {
            // Numbers below 100,000 may repeat among 500 draws, and insert tells whether this one
            // did; a repeat must be refused with RESULT_UNSUPPORTED and is left out of the count.
            const std::string id = "E_" + std::to_string(rng() % 100000);
            const bool fresh = ids.insert(id).second;
            const std::string data = "data of " + id;
            EXPECT_EQ(writer.write(id, data.data(), static_cast<int32_t>(data.size()), RES_TYPE_OBJECT, 7,
                                   i % 3 == 0),
                      fresh ? 0 : RESULT_UNSUPPORTED);
        }
    }
    // The script checks the bytes without the project's code. Every third entry is written
    // scrambled, so content is compared just where flags is 0, while position, size, type and tag
    // are checked for each record.
    const std::string out = test::runPython(R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
magic, fmt, ver, tag, count = struct.unpack('<11siiii', b[-27:])
assert magic == b'\x0a//ZQ.RES//' and fmt == 4, (magic, fmt)
start = len(b) - 27 - count * 148
ids = []
for i in range(count):
    r = b[start + i * 148: start + (i + 1) * 148]
    rid = r[1:1 + r[0]]
    typ, flags, off, size, unp, etag = struct.unpack('<HBiiii', r[129:148])
    assert off + size <= start and size == unp and typ == 7 and etag == 7
    if flags == 0:
        assert b[off:off + size] == b'data of ' + rid, rid
    ids.append(rid)
assert ids == sorted(ids)
print(count, ver, tag)
)",
                                            {path});
    EXPECT_EQ(out, std::to_string(ids.size()) + " 12 50\n");
}

// Every format the reader accepts, packed and unpacked entries alike, read back entry by
// entry; the writer's own files are read back while being written and after closing.
TEST(ResourceFile, ReadsAllFormatsPackedAndUnpacked) {
    const std::string text(3000, 't');
    const std::string words = "one two three one two three one two three four";
    // Covers the stored forms: a text that shrinks, one left as it is, a packed one too short to
    // gain anything, and an entry without bytes.
    const std::vector<TRawEntry> entries = {
        {"packed", RES_TYPE_XML, RES_FLAG_PACKED, packed(text), static_cast<int32_t>(text.size())},
        {"plain", RES_TYPE_STREAM, 0, words, static_cast<int32_t>(words.size())},
        {"stored", RES_TYPE_STREAM, RES_FLAG_PACKED, packed("abc"), 3},
        {"empty", RES_TYPE_STRING, 0, "", 0},
    };
    TTempDir dir;
    for (const int32_t format : {2, 3, 4}) {
        SCOPED_TRACE(format);
        const std::string path = dir.write("f" + std::to_string(format) + ".res", buildFile(format, entries));
        TResource reader;
        ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
        EXPECT_EQ(reader.version(), 7);
        EXPECT_EQ(reader.tag(), 9);
        ASSERT_EQ(reader.getCount(), 4);
        uint16_t type = 0;
        EXPECT_EQ(loaded(reader, "packed", &type), text);
        EXPECT_EQ(type, RES_TYPE_XML);
        EXPECT_EQ(loaded(reader, "plain"), words);
        EXPECT_EQ(loaded(reader, "stored"), "abc");
        EXPECT_EQ(loaded(reader, "empty", &type), "");
        EXPECT_EQ(type, RES_TYPE_STRING);
        // Copies keep the stored bytes: packed stays packed and reads back the same.
        const std::string copyPath = dir.file("copy" + std::to_string(format) + ".res");
        {
            TResourceWrite writer;
            writer.newFile(copyPath, 0, 0);
            for (const TRawEntry& e : entries)
                writer.copy(reader, e.id);
            // Copying an id that the source does not have adds nothing, so the copy still holds
            // four entries.
            writer.copy(reader, "absent");
            EXPECT_EQ(loaded(writer, "packed"), text);
            EXPECT_EQ(writer.getItemData(writer.searchIndex("packed"))->flags, RES_FLAG_PACKED);
        }
        TResource copy;
        ASSERT_EQ(copy.loadResourceFile(copyPath, 0), 0);
        ASSERT_EQ(copy.getCount(), 4);
        for (const TRawEntry& e : entries)
            EXPECT_EQ(loaded(copy, e.id), loaded(reader, e.id)) << e.id;
    }
}

TEST(ResourceFile, WriterPacksOnRequest) {
    TTempDir dir;
    const std::string path = dir.file("p.res");
    std::string text;
    // The number repeats after 17 words, so the text packs to less than a quarter, as checked
    // below.
    for (int i = 0; i < 400; ++i)
        text += "vertex " + std::to_string(i % 17) + ";";
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        EXPECT_EQ(writer.writePacked("text", text.data(), static_cast<int32_t>(text.size()), RES_TYPE_XML, 3),
                  0);
        // Three bytes are too few to shrink: they take 4 bytes in the file, one more than the
        // content, and still have to read back.
        EXPECT_EQ(writer.writePacked("short", "abc", 3, RES_TYPE_STREAM, 0), 0);
        EXPECT_EQ(writer.writePacked("none", "", 0, RES_TYPE_STREAM, 0), 0);
        EXPECT_EQ(loaded(writer, "text"), text);
    }
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    const TResourceData record = *reader.getItemData(reader.searchIndex("text"));
    EXPECT_EQ(record.flags, RES_FLAG_PACKED);
    EXPECT_EQ(record.sizeUnPack, static_cast<int32_t>(text.size()));
    EXPECT_LT(record.size, record.sizeUnPack / 4);
    EXPECT_EQ(loaded(reader, "text"), text);
    EXPECT_EQ(reader.getItemData(reader.searchIndex("short"))->size, 4); // the stored form
    EXPECT_EQ(loaded(reader, "short"), "abc");
    EXPECT_EQ(loaded(reader, "none"), "");
}

// Old files may have unsorted records and repeated ids. The trailer here counts four records, but
// the reader keeps three, sorted, and of the two zeta entries the one that came first in the file,
// z1.
TEST(ResourceFile, OldFormatIndexIsSortedAndKeepsTheFirstOfEqualIds) {
    const std::vector<TRawEntry> entries = {
        {"zeta", RES_TYPE_STREAM, 0, "z1", 2},
        {"alpha", RES_TYPE_STREAM, 0, "a", 1},
        {"zeta", RES_TYPE_STREAM, 0, "z2", 2},
        {"mid", RES_TYPE_STREAM, 0, "m", 1},
    };
    TTempDir dir;
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(dir.write("old.res", buildFile(3, entries)), 0), 0);
    ASSERT_EQ(reader.getCount(), 3);
    EXPECT_EQ(reader.getItemData(1)->id(), "alpha");
    EXPECT_EQ(reader.getItemData(2)->id(), "mid");
    EXPECT_EQ(reader.getItemData(3)->id(), "zeta");
    EXPECT_EQ(loaded(reader, "zeta"), "z1");
}

// Data and index have orders of their own: bytes stay in the order of the write calls, records are
// sorted by id, and the offset in each record joins the two.
TEST(ResourceFile, WriterOrderDuplicatesAndSearches) {
    TTempDir dir;
    const std::string path = dir.file("w.res");
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        EXPECT_EQ(writer.write("b", "B", 1, RES_TYPE_STREAM, 0, false), 0);
        EXPECT_EQ(writer.write("a", "A", 1, RES_TYPE_STREAM, 0, false), 0);
        EXPECT_EQ(writer.write("a", "X", 1, RES_TYPE_STREAM, 0, false), RESULT_UNSUPPORTED);
        EXPECT_EQ(writer.write("ABC", "C", 1, RES_TYPE_STREAM, 0, false), 0);
    }
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.substr(0, 3), "BAC"); // data in the order written; the duplicate is refused
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    ASSERT_EQ(reader.getCount(), 3);
    // Byte order: upper case before lower case, a prefix before its extensions.
    EXPECT_EQ(reader.getItemData(1)->id(), "ABC");
    EXPECT_EQ(reader.getItemData(2)->id(), "a");
    EXPECT_EQ(reader.getItemData(3)->id(), "b");
    EXPECT_EQ(loaded(reader, "a"), "A");
    // searchIndex compares exact bytes, while searchUpper ignores case and so finds ABC at
    // position 1. Zero means not found in both.
    EXPECT_EQ(reader.searchIndex("abc"), 0);
    EXPECT_EQ(reader.searchUpper("abc"), 1);
    EXPECT_EQ(reader.searchUpper("abd"), 0);
    EXPECT_FALSE(reader.contains("c"));
}

// Ids written in random order: the index comes out sorted and every id is found, also
// while the file is still being written.
TEST(ResourceFile, RandomOrderIdsAreFoundWhileWriting) {
    TTempDir dir;
    TResourceWrite writer;
    writer.newFile(dir.file("r.res"), 0, 0);
    std::vector<std::string> ids;
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        ids.push_back("OB_" + std::to_string(rng()));
        // The content of an entry is its own number, so a lookup that lands on a wrong record
        // shows up.
        const std::string data = std::to_string(i);
        writer.write(ids.back(), data.data(), static_cast<int32_t>(data.size()), RES_TYPE_OBJECT, 0, false);
        // Searches between writes, while ids keep arriving in random order: at i = 500 it looks
        // for entry 250.
        if (i % 500 == 0) {
            EXPECT_EQ(loaded(writer, ids[i / 2]), std::to_string(i / 2));
        }
    }
    for (size_t i = 0; i < ids.size(); i += 97)
        EXPECT_EQ(loaded(writer, ids[i]), std::to_string(i));
    writer.close();
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(dir.file("r.res"), 0), 0);
    EXPECT_EQ(reader.getCount(), 3000);
    EXPECT_TRUE(reader.isSorted());
}

// A position found while the file is written keeps naming its record however the ids that
// follow are ordered: another thread may hold it between a search and a load.
TEST(ResourceFile, PositionsFoundWhileWritingKeepTheirRecords) {
    TTempDir dir;
    TResourceWrite writer;
    writer.newFile(dir.file("p.res"), 0, 0);
    std::vector<std::pair<std::string, int32_t>> found;
    // x and z go to the end of the order, c, a and B to the start, and b between a and c, so a new
    // id lands in each kind of place. B differs from b in case alone.
    for (const char* id : {"m", "x", "c", "a", "z", "b", "B"}) {
        ASSERT_EQ(writer.write(id, id, 1, RES_TYPE_STREAM, 0, false), 0);
        found.emplace_back(id, writer.searchIndex(id));
        // After each write all earlier positions are tried again, both ways: the position must
        // still give its id, and the id must still give the same position.
        for (const auto& [earlier, position] : found) {
            TResourceData record{};
            ASSERT_TRUE(writer.getRecord(position, record)) << earlier;
            EXPECT_EQ(record.id(), earlier);
            EXPECT_EQ(writer.searchIndex(earlier), position);
        }
    }
    EXPECT_EQ(writer.searchIndex("d"), 0);
    // Of ids equal but for case, the first in id order, as in the finished file.
    EXPECT_EQ(writer.searchUpper("b"), writer.searchIndex("B"));
    TResourceData outside{};
    // Seven entries are stored, so 8 is the first position past the end; getRecord reports it by
    // its return value.
    EXPECT_FALSE(writer.getRecord(8, outside));
    EXPECT_EQ(writer.close(), 0);
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(dir.file("p.res"), STREAM_MODE_READ), 0);
    EXPECT_TRUE(reader.isSorted());
    // After the close positions follow id order and may differ from those noted above, so the
    // reader's own searches are compared with each other.
    EXPECT_EQ(reader.searchUpper("b"), reader.searchIndex("B"));
    EXPECT_EQ(loaded(reader, "z"), "z");
}

// A second entry of an id is refused before any of its bytes are written, wherever the id
// stands in sorted order and also when the ids differ only beyond the 128 bytes kept.
TEST(ResourceFile, DuplicateIdsAreRefusedWithoutDeadBytes) {
    // The two ids differ at byte 129, one past what is kept, so for the file they are the same id.
    const std::string longA = std::string(RESOURCE_ID_MAX, 'k') + "A";
    const std::string longB = std::string(RESOURCE_ID_MAX, 'k') + "B";
    struct TCase {
        const char* name;
        std::vector<std::string> ids; // the last one repeats an earlier one
    };
    const TCase cases[] = {
        {"equal to the last, in order", {"a", "b", "b"}},
        {"equal to an earlier one", {"b", "c", "b"}},
        {"out of order, not yet merged", {"m", "c", "a", "c"}},
        {"equal in the first 128 bytes", {longA, longB}},
    };
    TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("dup.res");
        std::string expectedData;
        {
            TResourceWrite writer;
            writer.newFile(path, 0, 0);
            // Entry i holds "<i>", three bytes, so the content tells later which of two equal ids
            // was kept.
            for (size_t i = 0; i < c.ids.size(); ++i) {
                const std::string data = "<" + std::to_string(i) + ">";
                const bool last = i + 1 == c.ids.size();
                EXPECT_EQ(writer.write(c.ids[i], data.data(), 3, RES_TYPE_STREAM, 0, false),
                          last ? RESULT_UNSUPPORTED : 0);
                if (!last)
                    expectedData += data;
            }
            // The refused entry does not count, and a refusal is not a failure: the close still
            // succeeds.
            EXPECT_EQ(writer.getCount(), static_cast<int32_t>(c.ids.size()) - 1);
            EXPECT_EQ(writer.close(), 0);
        }
        const std::string bytes = readFile(path);
        EXPECT_EQ(bytes.substr(0, expectedData.size()), expectedData);
        // For a, b, b that is 2 × 3 + 2 × 148 + 27 = 329 bytes; a byte more would mean that part
        // of the refused entry had been written.
        EXPECT_EQ(bytes.size(),
                  expectedData.size() + (c.ids.size() - 1) * RES_RECORD_SIZE + RES_TRAILER_SIZE);
        TResource reader;
        ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
        // Compares as the file does, on the first 128 bytes; otherwise the pair of long ids would
        // not match. The entry found first is the expected one: for m, c, a, c it is 1, so "<1>".
        const auto sameId = [&](const std::string& Aid) {
            return Aid.substr(0, RESOURCE_ID_MAX) == c.ids.back().substr(0, RESOURCE_ID_MAX);
        };
        const size_t first = std::find_if(c.ids.begin(), c.ids.end(), sameId) - c.ids.begin();
        EXPECT_EQ(loaded(reader, c.ids.back()), "<" + std::to_string(first) + ">");
    }
}

// What an object of known size writes of itself, in place or into a memory stream.
struct TInPlaceCase {
    const char* id;
    // Passed on as given to both the memory stream and the writer, since a header changes the size
    // as well as the content.
    uint32_t flags;
    std::function<void(TDataStreamInterface&)> write;
};

std::vector<TInPlaceCase> inPlaceCases() {
    // The lambdas use it without capturing it and run after this function has returned, so it must
    // be static.
    static const std::string block(3 * 1024 * 1024 + 17, 'q');
    return {
        {"VALUES", STREAM_FLAG_HEADER,
         [](TDataStreamInterface& Aout) {
             Aout.writeInt(-7);
             Aout.writeDouble(0.1);
             Aout.writeWideStr("Höhe");
         }},
        {"BLOCK", 0,
         [](TDataStreamInterface& Aout) { Aout.write(static_cast<int32_t>(block.size()), block.data()); }},
        // A count written after its items, as writers that learn it late do; a gap before
        // the last value reads as zeros.
        {"PATCHED", STREAM_FLAG_HEADER,
         [](TDataStreamInterface& Aout) {
             // The header takes bytes 0 to 3, the count 4 to 7 and the doubles 8 to 8007. Position
             // 4 is therefore the count, and end + 9 = 8017 leaves nine unwritten bytes before the
             // last one, for a size of 8018.
             Aout.writeInt(0);
             for (int32_t i = 0; i < 1000; ++i)
                 Aout.writeDouble(i * 1.5);
             const int64_t end = Aout.getPosition();
             Aout.setPosition(4);
             Aout.writeInt(1000);
             Aout.setPosition(end + 9);
             Aout.writeByte(0xEE);
         }},
        {"EMPTY", 0, [](TDataStreamInterface&) {}},
        // Small values around a block larger than the writer's smallest buffer.
        {"MIXED", STREAM_FLAG_HEADER,
         [](TDataStreamInterface& Aout) {
             Aout.writeInt(3);
             Aout.write(100 * 1024, block.data());
             Aout.writeInt(4);
         }},
    };
}

// An entry written in place, of a size given or measured, holds what the same writes give in
// a memory stream handed to the writer, and the whole file is the same to the byte.
TEST(ResourceFile, EntriesWrittenInPlaceEqualThoseOfAMemoryStream) {
    TTempDir dir;
    // The three writers get the same entries, version and tag by different ways: a finished
    // stream, a callback with its size, and a callback whose size the writer finds out.
    TResourceWrite viaMemory, inPlace, measured;
    viaMemory.newFile(dir.file("memory.res"), 3, 4);
    inPlace.newFile(dir.file("inplace.res"), 3, 4);
    measured.newFile(dir.file("measured.res"), 3, 4);
    std::vector<std::string> expected;
    for (const TInPlaceCase& c : inPlaceCases()) {
        SCOPED_TRACE(c.id);
        TDataStreamHeap stream(c.flags);
        c.write(stream);
        ASSERT_EQ(viaMemory.write(c.id, stream, RES_TYPE_OBJECT, 9, false), 0);
        const auto size = static_cast<int32_t>(stream.getSize());
        ASSERT_EQ(inPlace.write(c.id, size, c.flags, RES_TYPE_OBJECT, 9, c.write), 0);
        ASSERT_EQ(measured.write(c.id, c.flags, RES_TYPE_OBJECT, 9, c.write), 0);
        expected.emplace_back(reinterpret_cast<const char*>(stream.stream()), static_cast<size_t>(size));
        // While the file is open it reads back what was written in place.
        EXPECT_TRUE(loaded(inPlace, c.id) == expected.back());
    }
    ASSERT_EQ(viaMemory.close(), 0);
    ASSERT_EQ(inPlace.close(), 0);
    ASSERT_EQ(measured.close(), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of content.
    EXPECT_TRUE(readFile(dir.file("memory.res")) == readFile(dir.file("inplace.res")));
    EXPECT_TRUE(readFile(dir.file("memory.res")) == readFile(dir.file("measured.res")));
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(dir.file("inplace.res"), 0), 0);
    ASSERT_EQ(reader.getCount(), static_cast<int32_t>(inPlaceCases().size()));
    // The first four bytes are the header; E8 03 00 00 is 1000, the count patched in after the
    // doubles.
    EXPECT_EQ(loaded(reader, "PATCHED").substr(0, 8), fromHex("6654524DE8030000"));
    EXPECT_EQ(loaded(reader, "PATCHED").substr(8 + 8000, 10), std::string(9, '\0') + "\xEE");
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(loaded(reader, inPlaceCases()[i].id) == expected[i]) << inPlaceCases()[i].id;
}

// A writer of another size than it announced, or one whose stream failed, leaves bytes that
// belong to no entry: the file fails, and the earlier file of its name stays as it was.
TEST(ResourceFile, AnEntryWrittenInPlaceThatBreaksItsSizeFailsTheFile) {
    struct TCase {
        const char* what;
        int32_t size;
        std::function<void(TDataStreamInterface&)> write;
    };
    // Writes one double, 8 bytes, so the announced 9 and 7 are one too many and one too few.
    const auto eight = [](TDataStreamInterface& Aout) { Aout.writeDouble(1.0); };
    const std::vector<TCase> cases = {
        {"fewer bytes", 9, eight},
        {"more bytes", 7, eight},
        {"a failed value", 300,
         [](TDataStreamInterface& Aout) { Aout.writeShortStr(std::string(300, 'x')); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        const std::string path = dir.write("out.res", "earlier");
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        ASSERT_EQ(writer.write("FIRST", "abc", 3, RES_TYPE_STREAM, 0, false), 0);
        // The first failure sticks: the two later writes are correct in themselves, one in place
        // and one from memory, yet they and the close return the same code.
        EXPECT_EQ(writer.write("OBJ", c.size, 0, RES_TYPE_OBJECT, 0, c.write), RESULT_WRITE_SHORT);
        EXPECT_EQ(writer.write("LATER", 8, 0, RES_TYPE_OBJECT, 0, eight), RESULT_WRITE_SHORT);
        EXPECT_EQ(writer.write("PLAIN", "abc", 3, RES_TYPE_STREAM, 0, false), RESULT_WRITE_SHORT);
        EXPECT_EQ(writer.close(), RESULT_WRITE_SHORT);
        EXPECT_EQ(readFile(path), "earlier");
        EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"out.res"});
    }
    // An id already present is refused before anything is written.
    TTempDir dir;
    TResourceWrite writer;
    writer.newFile(dir.file("dup.res"), 0, 0);
    ASSERT_EQ(writer.write("A", 8, 0, RES_TYPE_OBJECT, 0, eight), 0);
    // Shows that the refusal comes before the callback runs; unlike a wrong size it leaves the
    // writer usable, and the close succeeds.
    bool called = false;
    EXPECT_EQ(writer.write("A", 8, 0, RES_TYPE_OBJECT, 0, [&](TDataStreamInterface&) { called = true; }),
              RESULT_UNSUPPORTED);
    EXPECT_FALSE(called);
    EXPECT_EQ(writer.close(), 0);
    // A writer of unknown size whose stream fails is found out while it is measured, before a
    // byte reaches the file, so the file stays sound.
    TResourceWrite measured;
    measured.newFile(dir.file("measured.res"), 0, 0);
    EXPECT_NE(measured.write("BAD", 0, RES_TYPE_OBJECT, 0,
                             [](TDataStreamInterface& Aout) { Aout.writeShortStr(std::string(300, 'x')); }),
              0);
    // The failed entry is dropped and the next one goes in, so the finished file counts one entry.
    EXPECT_EQ(measured.write("GOOD", 0, RES_TYPE_OBJECT, 0, eight), 0);
    ASSERT_EQ(measured.close(), 0);
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(dir.file("measured.res"), 0), 0);
    EXPECT_EQ(reader.getCount(), 1);
}

// Entries reach the disk in blocks of at least 1 MiB, never entry by entry: the file being
// written grows in such steps while small and large entries, in memory and in place, go in.
TEST(ResourceFile, WriterWritesTheFileInLargeBlocks) {
    TTempDir dir;
    const std::string path = dir.file("big.res");
    TResourceWrite writer;
    writer.newFile(path, 0, 0);
    const std::string small(5000, 's');
    const std::string large(700 * 1000, 'L');
    // The folder holds one file, the one being written, whatever its name at the time, so the
    // first name found gives its size. An empty folder gives -1.
    const auto onDisk = [&] {
        for (const std::string& name : test::fileNamesIn(dir.path()))
            return static_cast<int64_t>(std::filesystem::file_size(dir.file(name)));
        return int64_t{-1};
    };
    int64_t expected = 0, last = 0;
    std::vector<int64_t> steps;
    for (int32_t i = 0; i < 600; ++i) {
        // 60 entries of 700,000 bytes and 540 of 5,000 come to 44,700,000 bytes, above the
        // 41,943,040 demanded below; a much smaller total might not produce enough steps to judge.
        const std::string& data = i % 10 == 0 ? large : small;
        const auto size = static_cast<int32_t>(data.size());
        const std::string id = "E" + std::to_string(i);
        const int32_t result =
            i % 2 ? writer.write(id, data.data(), size, RES_TYPE_STREAM, 0, false)
                  : writer.write(id, size, 0, RES_TYPE_STREAM, 0,
                                 [&](TDataStreamInterface& A) { A.write(size, data.data()); });
        ASSERT_EQ(result, 0);
        expected += size;
        // A change of size since the last entry means that a block went out, and the step is its
        // length; entries still in memory are not seen here.
        if (const int64_t now = onDisk(); now != last) {
            steps.push_back(now - last);
            last = now;
        }
    }
    ASSERT_GT(expected, 40 * 1024 * 1024);
    // Without this a writer that held everything until the close would pass, having no steps to
    // check.
    ASSERT_GE(steps.size(), 2u);
    for (const int64_t step : steps)
        EXPECT_GE(step, 1024 * 1024);
    ASSERT_EQ(writer.close(), 0);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)),
              expected + 600 * RES_RECORD_SIZE + RES_TRAILER_SIZE);
}

// A disk that fills up part-way through a block: the run fails with the write error, and
// neither a half-written file nor its temporary file is left; the earlier file stays.
TEST(ResourceFile, AFullDiskFailsBlockWritesAndLeavesNoHalfFile) {
    const std::string block(600 * 1000, 'b');
    // The added 7 and 3 bytes put the end of the space just behind a round size, so the failure
    // can fall inside a block and not just between two.
    for (const int64_t room :
         {int64_t{0}, int64_t{5}, int64_t{1024 * 1024 + 7}, int64_t{FILE_BUFFER_SIZE + 3}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        TTempDir dir;
        const std::string path = dir.write("modell.res", "earlier");
        const test::TChildResult child = test::runWithFileSizeLimit(room, [&] {
            TResourceWrite writer;
            writer.newFile(path, 0, 0);
            int32_t result = 0;
            // At most 40 × 600,000 = 24,000,000 bytes, stopping at the first error; memory and
            // in-place writes alternate so that either may be the one that fails.
            for (int32_t i = 0; i < 40 && result == 0; ++i) {
                const auto size = static_cast<int32_t>(block.size());
                const std::string id = "E" + std::to_string(i);
                result = i % 2 ? writer.write(id, block.data(), size, RES_TYPE_STREAM, 0, false)
                               : writer.write(id, size, 0, RES_TYPE_STREAM, 0,
                                              [&](TDataStreamInterface& A) { A.write(size, block.data()); });
            }
            // Called after a failed write as well, but then the write's error is the one reported;
            // the code of the close counts when each write went through.
            const int32_t closed = writer.close();
            return std::to_string(result != 0 ? result : closed);
        });
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_EQ(child.output, std::to_string(RESULT_WRITE_SHORT));
        EXPECT_EQ(readFile(path), "earlier");
        EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"modell.res"});
    }
}

TEST(ResourceFile, EmptyFilesAndIds) {
    TTempDir dir;
    const std::string path = dir.file("empty.res");
    {
        // Opened and ended without an entry: the file is a trailer alone, and the reader accepts
        // it.
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
    }
    EXPECT_EQ(readFile(path).size(), 27u);
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    EXPECT_EQ(reader.getCount(), 0);
    EXPECT_EQ(reader.searchIndex("x"), 0);
    EXPECT_EQ(reader.searchUpper("x"), 0);
    TResourceBlock block;
    EXPECT_EQ(reader.loadRes(1, block), 0);
    EXPECT_EQ(block, nullptr);

    // Ids are cut to 128 bytes, in the file and in searches.
    const std::string longId(200, 'L');
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        writer.write(longId, "q", 1, RES_TYPE_STREAM, 0, false);
    }
    TResource cut;
    ASSERT_EQ(cut.loadResourceFile(path, 0), 0);
    EXPECT_EQ(cut.getItemData(1)->id(), std::string(128, 'L'));
    // The full 200-character id is searched; it matches because the search cuts it in the same way
    // as the writer.
    EXPECT_EQ(loaded(cut, longId), "q");
    EXPECT_EQ(TResource::stringToResourceId(longId).size(), 128u);
}

TEST(ResourceFile, ScrambledEntries) {
    TTempDir dir;
    const std::string path = dir.file("s.res");
    const std::string secret = "a secret text that is longer than the key word of the scrambling";
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        writer.write("S", secret.data(), static_cast<int32_t>(secret.size()), RES_TYPE_STRING, 0, true);
    }
    // The text must not be readable in the file, while loadRes gives it back without the caller
    // asking for it.
    EXPECT_EQ(readFile(path).find("secret"), std::string::npos);
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    EXPECT_EQ(reader.getItemData(1)->flags, RES_FLAG_SCRAMBLED);
    EXPECT_EQ(loaded(reader, "S"), secret);

    std::string block(1000, '\0');
    // 7 has no common factor with 256, so the 1000 bytes run through all 256 values.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    std::string twice = block;
    TResource::scrambleBuffer(reinterpret_cast<uint8_t*>(twice.data()), static_cast<int64_t>(twice.size()));
    EXPECT_NE(twice, block);
    // Every byte changes: the key bytes all have bit 5 set.
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_NE(twice[i], block[i]);
    // Scrambling is its own inverse, so the same call on the scrambled bytes restores them.
    TResource::scrambleBuffer(reinterpret_cast<uint8_t*>(twice.data()), static_cast<int64_t>(twice.size()));
    EXPECT_EQ(twice, block);
}

TEST(ResourceFile, BitmapEntries) {
    TTempDir dir;
    const std::string path = dir.file("b.res");
    TTestBitmap bitmap;
    bitmap.setBpp(4);
    bitmap.setSize(3, 2);
    // Bytes 1 to 12 are the upper row and 13 to 24 the lower, so a swap of the rows is visible.
    for (size_t i = 0; i < bitmap.m_pixels.size(); ++i)
        bitmap.m_pixels[i] = static_cast<uint8_t>(i + 1);
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        ASSERT_EQ(writer.writeBMP("B", bitmap, RES_TYPE_BMP32, 0), 0);
        ASSERT_EQ(writer.write("S", "x", 1, RES_TYPE_STREAM, 0, false), 0);
    }
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    const TResourceData* record = reader.getItemData(reader.searchIndex("B"));
    // Two rows of 3 × 4 = 12 bytes and a footer of 5.
    EXPECT_EQ(record->size, 2 * 12 + 5);
    TResourceBlock block;
    ASSERT_EQ(reader.loadRes(reader.searchIndex("B"), block), RES_TYPE_BMP32);
    // The footer follows the 24 pixel bytes: height 2, width 3, then 4 bytes per pixel.
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(block.get()) + 24, 5)), "0200030004");

    TTestBitmap back;
    EXPECT_EQ(reader.loadBmp(reader.searchIndex("B"), back), RES_TYPE_BMP32);
    EXPECT_EQ(back.m_width, 3);
    EXPECT_EQ(back.m_height, 2);
    EXPECT_EQ(back.m_byteorder, 0);
    // The entry keeps the rows bottom-up: the top-down test bitmap comes back turned over
    // and marked so.
    EXPECT_TRUE(back.m_flip);
    // The expected bytes are built by putting the second row, from byte 12, before the first: 13
    // to 24, then 1 to 12.
    std::vector<uint8_t> bottomUp(bitmap.m_pixels.begin() + 12, bitmap.m_pixels.end());
    bottomUp.insert(bottomUp.end(), bitmap.m_pixels.begin(), bitmap.m_pixels.begin() + 12);
    EXPECT_EQ(back.m_pixels, bottomUp);
    EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(block.get()), 24)),
              hex(std::string(bottomUp.begin(), bottomUp.end())));
    // Another type leaves the bitmap as it was.
    EXPECT_EQ(reader.loadBmp(reader.searchIndex("S"), back), 0);
    EXPECT_EQ(back.m_width, 3);

    // A packed bitmap: only the pixels are packed, the footer follows as it is.
    const std::string pixels(3 * 20 * 3, '\x55');
    const std::vector<TRawEntry> entries = {
        {"P", RES_TYPE_BMP, RES_FLAG_PACKED, packed(pixels) + fromHex("0300140003"),
         static_cast<int32_t>(pixels.size())},
    };
    TResource packedReader;
    ASSERT_EQ(packedReader.loadResourceFile(dir.write("p.res", buildFile(4, entries)), 0), 0);
    TTestBitmap unpacked;
    EXPECT_EQ(packedReader.loadBmp(1, unpacked), RES_TYPE_BMP);
    EXPECT_EQ(unpacked.m_width, 20);
    EXPECT_EQ(unpacked.m_height, 3);
    EXPECT_EQ(unpacked.m_bpp, 3);
    EXPECT_EQ(unpacked.m_byteorder, 1);
    EXPECT_EQ(std::string(unpacked.m_pixels.begin(), unpacked.m_pixels.end()), pixels);
}

// A bitmap entry's footer is checked against the bytes the entry holds before any pixel
// memory is sized from it.
TEST(ResourceFile, BitmapSizesAreCheckedAgainstTheEntry) {
    const std::string pixels(275, '\x11'); // with the footer a 280-byte entry
    const auto footer = [](int16_t Aheight, int16_t Awidth, uint8_t Abpp) {
        return le16(static_cast<uint16_t>(Aheight)) + le16(static_cast<uint16_t>(Awidth)) +
               static_cast<char>(Abpp);
    };
    const std::string stored = packed(std::string(4 * 4 * 3, 'p'));
    struct TCase {
        const char* name;
        TRawEntry entry;
        uint16_t result;
    };
    // The claim is height × width × bytes per pixel. The first case would need 4,294,705,156 bytes
    // from an entry with 275; 4 × 4 × 3 = 48 fails with 47 and passes with 48; the packed one
    // claiming 4 × 5 × 3 = 60 fails against 48.
    const TCase cases[] = {
        {"claims 32767 x 32767 x 4", {"E", RES_TYPE_BMP, 0, pixels + footer(32767, 32767, 4), 280}, 0},
        {"one byte short", {"E", RES_TYPE_BMP32, 0, pixels.substr(0, 47) + footer(4, 4, 3), 52}, 0},
        {"exactly filled",
         {"E", RES_TYPE_BMP32, 0, pixels.substr(0, 48) + footer(4, 4, 3), 53},
         RES_TYPE_BMP32},
        {"packed, claims more than it unpacks to",
         {"E", RES_TYPE_BMP, RES_FLAG_PACKED, stored + footer(4, 5, 3), 48},
         0},
        {"packed, unpacked size beyond any packing",
         {"E", RES_TYPE_BMP, RES_FLAG_PACKED, stored + footer(30000, 30000, 4), INT32_MAX},
         0},
        {"packed, fits", {"E", RES_TYPE_BMP, RES_FLAG_PACKED, stored + footer(4, 4, 3), 48}, RES_TYPE_BMP},
    };
    TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TResource reader;
        // Opening succeeds in each case: the footer is looked at when the bitmap is loaded, not
        // when the index is read.
        ASSERT_EQ(reader.loadResourceFile(dir.write("bmp.res", buildFile(4, {c.entry})), 0), 0);
        TTestBitmap bitmap;
        EXPECT_EQ(reader.loadBmp(1, bitmap), c.result);
        // On refusal the bitmap must not have been sized at all, so its pixel memory stays empty.
        EXPECT_EQ(bitmap.m_pixels.size(), c.result != 0 ? 48u : 0u);
    }
}

// A copied entry keeps its stored bytes, scrambled or packed, and reads back like the source.
TEST(ResourceFile, CopiedEntriesReadBackAsWritten) {
    TTempDir dir;
    const std::string source = dir.file("source.res");
    const std::string text = "scrambled text, longer than the key word of the scrambling";
    const std::string plain(300, 'z');
    {
        TResourceWrite writer;
        writer.newFile(source, 0, 0);
        ASSERT_EQ(writer.write("S", text.data(), static_cast<int32_t>(text.size()), RES_TYPE_STRING, 4, true),
                  0);
        ASSERT_EQ(writer.writePacked("P", plain.data(), static_cast<int32_t>(plain.size()), RES_TYPE_XML, 5),
                  0);
    }
    TResource from;
    ASSERT_EQ(from.loadResourceFile(source, 0), 0);
    const std::string target = dir.file("copy.res");
    {
        TResourceWrite writer;
        writer.newFile(target, 0, 0);
        writer.copy(from, "S");
        writer.copy(from, "P");
        writer.copy(from, "absent");
        EXPECT_EQ(writer.close(), 0);
    }
    TResource copy;
    ASSERT_EQ(copy.loadResourceFile(target, 0), 0);
    ASSERT_EQ(copy.getCount(), 2);
    EXPECT_EQ(loaded(copy, "S"), text);
    EXPECT_EQ(loaded(copy, "P"), plain);
    for (const char* id : {"S", "P"}) {
        const TResourceData a = *from.getItemData(from.searchIndex(id));
        const TResourceData b = *copy.getItemData(copy.searchIndex(id));
        // The type (2 bytes) and the flags (1 byte) lie next to each other in the record and are
        // compared as three raw bytes, so a copy that dropped the scrambled or packed mark fails.
        EXPECT_EQ(hex(std::string(reinterpret_cast<const char*>(&a.typ), 3)),
                  hex(std::string(reinterpret_cast<const char*>(&b.typ), 3)))
            << id;
        EXPECT_EQ(a.size, b.size) << id;
        EXPECT_EQ(a.sizeUnPack, b.sizeUnPack) << id;
        EXPECT_EQ(a.tag, b.tag) << id;
        // Each file is cut at its own record's offset, since an entry may stand elsewhere in the
        // copy; the stored bytes must match, not just what they unpack to.
        EXPECT_EQ(readFile(source).substr(a.offset, a.size), readFile(target).substr(b.offset, b.size)) << id;
    }
}

// A file that cannot take its place (its name is a folder) is a failed close, not a success.
TEST(ResourceFile, CloseReportsAFailedReplace) {
    TTempDir dir;
    // Replaces the wait between tries by nothing, so retries of the replace cost no time. The
    // earlier function is kept and put back after the close.
    const TFileRetryPause saved = setFileRetryPause([](int) {});
    const std::string folder = dir.file("target.res");
    // A folder of the target's name cannot be replaced by a file, which forces the last step of
    // the close to fail.
    std::filesystem::create_directory(folder);
    TResourceWrite writer;
    writer.newFile(folder, 0, 0);
    writer.write("A", "abc", 3, RES_TYPE_STREAM, 0, false);
    EXPECT_EQ(writer.close(), RESULT_WRITE_SHORT);
    setFileRetryPause(saved);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Picture services stand in for the engine's image and DXT layers: bitmap and texture
// entries go through them, and without them those writes fail with the documented code.
class TFakeImageServices : public TResourceImageServices {
public:
    int32_t loadBMP(const std::string& Afilename, bool Aforce32bit, int32_t Abyteorder,
                    std::unique_ptr<TResourceBitmapInterface>& Abitmap) override {
        // Returns 11, a code of its own, so the test can see that the writer passes it on
        // unchanged.
        if (Afilename.ends_with("missing.bmp"))
            return 11;
        auto bitmap = std::make_unique<TTestBitmap>();
        bitmap->setBpp(Aforce32bit ? 4 : 3);
        bitmap->setSize(2, 1);
        bitmap->setByteOrder(Abyteorder);
        Abitmap = std::move(bitmap);
        return 0;
    }
    TDDSResult compressFileToDDS(const std::string& Afilename, std::vector<uint8_t>& Adds) override {
        if (Afilename.ends_with("broken.png"))
            return TDDSResult::compressionFailed;
        Adds = {'D', 'D', 'S', ' '};
        return TDDSResult::ok;
    }
    // One byte per pixel of width, so a bitmap of width 3 must come back as "ddd"; width 0 stands
    // for having no image.
    TDDSResult compressBitmapToDDS(TResourceBitmapInterface& Abitmap, std::vector<uint8_t>& Adds) override {
        if (Abitmap.getWidth() == 0)
            return TDDSResult::noImage;
        Adds.assign(static_cast<size_t>(Abitmap.getWidth()), 'd');
        return TDDSResult::ok;
    }
};

TEST(ResourceFile, PictureEntriesGoThroughTheImageServices) {
    TTempDir dir;
    TProcessLogStringsDB log;
    log.setTimestr(false);
    application().processLog = &log;
    TResourceWrite writer;
    writer.newFile(dir.file("pictures.res"), 0, 0);
    TTestBitmap empty;
    EXPECT_EQ(writer.writeBMPFile("B", dir.file("a.bmp"), RES_TYPE_BMP, 0), RESULT_UNSUPPORTED);
    EXPECT_EQ(writer.writeBMPtoDDSFile("T", dir.file("a.png"), RES_TYPE_DDS, 0), RESULT_UNSUPPORTED);

    TFakeImageServices services;
    setResourceImageServices(&services);
    EXPECT_EQ(writer.writeBMPFile("B", dir.file("a.bmp"), RES_TYPE_BMP32, 0), 0);
    // The same code as above for another reason: the id B is already in the file.
    EXPECT_EQ(writer.writeBMPFile("B", dir.file("a.bmp"), RES_TYPE_BMP32, 0), RESULT_UNSUPPORTED);
    EXPECT_EQ(writer.writeBMPFile("M", dir.file("missing.bmp"), RES_TYPE_BMP, 0), 11);
    EXPECT_EQ(writer.writeBMPtoDDSFile("T", dir.file("a.png"), RES_TYPE_DDS, 0), 0);
    EXPECT_EQ(writer.writeBMPtoDDSFile("U", dir.file("broken.png"), RES_TYPE_DDS, 0), RESULT_UNSUPPORTED);
    EXPECT_EQ(writer.writeBMPtoDDS("V", empty, RES_TYPE_DDS, 0), RESULT_UNSUPPORTED);
    TTestBitmap three;
    three.setSize(3, 1);
    EXPECT_EQ(writer.writeBMPtoDDS("W", three, RES_TYPE_DDS, 0), 0);
    EXPECT_EQ(writer.writeDDS("F", dir.write("f.dds", "DDS file"), RES_TYPE_DDS, 0), 0);
    EXPECT_EQ(writer.writeDDS("G", dir.file("absent.dds"), RES_TYPE_DDS, 0), RESULT_CANNOT_OPEN);
    // Both objects are local, so the global pointers are cleared before the test ends.
    setResourceImageServices(nullptr);
    application().processLog = nullptr;

    EXPECT_EQ(loaded(writer, "T"), "DDS ");
    EXPECT_EQ(loaded(writer, "W"), "ddd");
    EXPECT_EQ(loaded(writer, "F"), "DDS file");
    // RES_TYPE_BMP32 asks for 4 bytes per pixel: 2 pixels × 4 and the footer of 5 make 13.
    EXPECT_EQ(writer.getItemData(writer.searchIndex("B"))->size, 2 * 4 + 5);
    // B, T, W and F; the refused and failed calls left no entry.
    EXPECT_EQ(writer.getCount(), 4);
    // Lines count from 1. The two come from broken.png and the empty bitmap; the refusals for lack
    // of services and for the repeated id logged nothing.
    ASSERT_EQ(log.lines().maxind(), 2);
    EXPECT_EQ(log.lines().getLine(1), "Warning: DDS compression failed.");
    EXPECT_EQ(log.lines().getLine(2), "Warning: Cant create morvex image from RAW pixels.");
}

// Damaged files: refused when opened, or their damaged entries fail to load; nothing is
// read outside the file or written outside a buffer (the sanitizers watch).
TEST(ResourceFile, DamagedFilesAreRefused) {
    // 3 data bytes, the record at byte 3 and the trailer at 151. Each variant below changes one
    // field of it: the offset is at 132 in the record, the size at 136, the length byte of the id
    // at 0.
    const std::string good = buildFile(4, {{"A", RES_TYPE_STREAM, 0, "abc", 3}});
    std::string pastEnd = good;
    std::memcpy(pastEnd.data() + 3 + 132, le32(1).data(), 4); // offset 1, size 3: into the index
    std::string longId = good;
    longId[3] = static_cast<char>(200);
    // Two records would need 296 bytes ahead of the trailer, and the file has 151.
    std::string tooMany = good;
    std::memcpy(tooMany.data() + tooMany.size() - 4, le32(2).data(), 4);
    std::string negative = good;
    std::memcpy(negative.data() + negative.size() - 4, le32(-1).data(), 4);
    std::string format5 = good;
    std::memcpy(format5.data() + format5.size() - 16, le32(5).data(), 4);
    std::string negativeSize = good;
    std::memcpy(negativeSize.data() + 3 + 136, le32(-3).data(), 4);
    struct TCase {
        const char* name;
        std::string bytes;
        int32_t result;
    };
    // A file without a whole trailer, or with another magic, is RESULT_BAD_FORM; one whose trailer
    // is recognised but whose format, count or records do not hold is RESULT_DAMAGED.
    const TCase cases[] = {
        {"zero length", "", RESULT_BAD_FORM},
        {"truncated trailer", good.substr(0, good.size() - 1), RESULT_BAD_FORM},
        {"trailer alone, cut", good.substr(good.size() - 20), RESULT_BAD_FORM},
        {"wrong magic",
         "x" + good.substr(1, good.size() - 28) + "\x0a//ZQ.RES/_" + good.substr(good.size() - 16),
         RESULT_BAD_FORM},
        {"index past the data", pastEnd, RESULT_DAMAGED},
        {"id longer than 128", longId, RESULT_DAMAGED},
        {"count beyond the file", tooMany, RESULT_DAMAGED},
        {"negative count", negative, RESULT_DAMAGED},
        {"unknown format", format5, RESULT_DAMAGED},
        {"negative size", negativeSize, RESULT_DAMAGED},
        {"huge count", good.substr(0, good.size() - 4) + le32(INT32_MAX), RESULT_DAMAGED},
    };
    TTempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TResource reader;
        EXPECT_EQ(reader.loadResourceFile(dir.write("d.res", c.bytes), 0), c.result);
        EXPECT_EQ(reader.getCount(), 0);
        EXPECT_EQ(reader.searchIndex("A"), 0);
    }
    TResource missing;
    EXPECT_EQ(missing.loadResourceFile(dir.file("none.res"), 0), RESULT_CANNOT_OPEN);

    // Entries that lie about their unpacked size, or whose packed bytes are cut.
    const std::string text(500, 'q');
    const std::string p = packed(text + "0123456789");
    // The packed text unpacks to 510 bytes. Stating 511, 100 or INT32_MAX is refused as much as
    // cutting its last three bytes, and the 3 plain bytes cannot be 3000. badbmp is shorter than a
    // footer, and bmpfooter states height -1.
    const std::vector<TRawEntry> lying = {
        {"big", RES_TYPE_STREAM, RES_FLAG_PACKED, p, 510 + 1},
        {"small", RES_TYPE_STREAM, RES_FLAG_PACKED, p, 100},
        {"huge", RES_TYPE_STREAM, RES_FLAG_PACKED, p, INT32_MAX},
        {"cut", RES_TYPE_STREAM, RES_FLAG_PACKED, p.substr(0, p.size() - 3), 510},
        {"plainlie", RES_TYPE_STREAM, 0, "abc", 3000},
        {"good", RES_TYPE_STREAM, RES_FLAG_PACKED, p, 510},
        {"badbmp", RES_TYPE_BMP, 0, "\x01\x02\x03\x04", 4},
        {"bmpfooter", RES_TYPE_BMP, 0, "abcd" + fromHex("ffff0100") + "\x09", 9},
    };
    TResource reader;
    // The index itself is sound, with offsets and sizes inside the file, so the file opens and the
    // untrue entries fail one by one at loading, with the good one among them still readable.
    ASSERT_EQ(reader.loadResourceFile(dir.write("l.res", buildFile(4, lying)), 0), 0);
    for (const char* id : {"big", "small", "huge", "cut", "plainlie"})
        EXPECT_EQ(loaded(reader, id), "<none>") << id;
    EXPECT_EQ(loaded(reader, "good"), text + "0123456789");
    // A failed load leaves no block behind, also not one the caller held before.
    TResourceBlock block;
    // loadResInt succeeds on the same entry, so block holds something that the failing loadRes has
    // to drop.
    ASSERT_TRUE(reader.loadResInt(reader.searchIndex("cut"), block));
    EXPECT_EQ(reader.loadRes(reader.searchIndex("cut"), block), 0);
    EXPECT_EQ(block, nullptr);
    TTestBitmap bitmap;
    EXPECT_EQ(reader.loadBmp(reader.searchIndex("badbmp"), bitmap), 0);
    EXPECT_EQ(reader.loadBmp(reader.searchIndex("bmpfooter"), bitmap), 0);
    EXPECT_EQ(bitmap.m_width, 0);
}

// Extracting never leaves the chosen folder, whatever the ids hold.
TEST(ResourceFile, ExtractWritesOnlyInsideTheFolder) {
    TTempDir dir;
    const std::string path = dir.file("x.res");
    // Names that climb or are absolute, separators of both systems, the dot names, Windows device
    // names with and without extension and in either case, a drive-like colon and a control
    // character.
    const std::vector<std::string> ids = {"../escape",
                                          "/etc/abs",
                                          "a\\b",
                                          "..",
                                          ".",
                                          "CON",
                                          "nul.txt",
                                          "com1",
                                          "plain.txt",
                                          "x:y",
                                          std::string("tab\there"),
                                          "..\\..\\up",
                                          "LPT9.log"};
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        for (const std::string& id : ids)
            writer.write(id, id.data(), static_cast<int32_t>(id.size()), RES_TYPE_XML, 0, false);
        // Has another type, so the first extract, limited to XML, must pass it by; the second
        // takes it.
        writer.write("other", "o", 1, RES_TYPE_STREAM, 0, false);
    }
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    EXPECT_EQ(reader.extract(RES_TYPE_XML, out), static_cast<int32_t>(ids.size()));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        EXPECT_TRUE(entry.is_regular_file());
        names.insert(entry.path().filename().string());
    }
    // Separators, colon and tab become underscores; the dot names and the device names get one in
    // front, since CON or nul.txt would name a device on Windows. After that no name here has a
    // separator or is a dot name, so none leads out of the folder.
    const std::set<std::string> expected = {".._escape", "_etc_abs", "a_b",      "_..",       "_.",
                                            "_CON",      "_nul.txt", "_com1",    "plain.txt", "x_y",
                                            "tab_here",  ".._.._up", "_LPT9.log"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(readFile(out + "/.._escape"), "../escape");
    // Nothing beside the resource file but what was there.
    std::set<std::string> top;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"x.res", "out"}));

    // Without a type: every entry into the resource file's own folder.
    EXPECT_EQ(reader.extract(), static_cast<int32_t>(ids.size()) + 1);
    EXPECT_EQ(readFile(dir.file("other")), "o");
}

// A link that stands in the target folder under an entry's name is replaced by the entry,
// never followed to the file it points to.
TEST(ResourceFile, ExtractReplacesLinksInsteadOfFollowingThem) {
    TTempDir dir;
    const std::string outside = dir.write("outside.txt", "keep me");
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    // victim points to a file that exists and dangling to one that does not: writing through the
    // first would overwrite outside.txt, through the second create nowhere.
    std::filesystem::create_symlink(outside, out + "/victim");
    std::filesystem::create_symlink(dir.file("nowhere"), out + "/dangling");
    const std::string path = dir.file("l.res");
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        writer.write("victim", "entry", 5, RES_TYPE_XML, 0, false);
        writer.write("dangling", "other", 5, RES_TYPE_XML, 0, false);
    }
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    EXPECT_EQ(reader.extract(RES_TYPE_XML, out), 2);
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
    // symlink_status looks at the name itself without following it, so a link left in place would
    // fail here even if its target were a regular file.
    for (const char* name : {"victim", "dangling"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(out + "/" + name)))
            << name;
    EXPECT_EQ(readFile(out + "/victim"), "entry");
    EXPECT_EQ(readFile(out + "/dangling"), "other");
}

// Ids that become the same file name each get a name of their own, and the log says which.
TEST(ResourceFile, ExtractGivesCollidingNamesUniqueOnes) {
    TTempDir dir;
    const std::string path = dir.file("c.res");
    // The first three become a_b, which is also the fourth id as it stands, and the fifth looks
    // like a name made by numbering, so neither of these two may take a name already given.
    const std::vector<std::string> ids = {"a/b", "a:b", "a?b", "a_b", "a_b~2"};
    {
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        for (const std::string& id : ids)
            writer.write(id, id.data(), static_cast<int32_t>(id.size()), RES_TYPE_XML, 0, false);
    }
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(path, 0), 0);
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    test::TRecordingProcessLog log;
    application().processLog = &log;
    const int32_t written = reader.extract(RES_TYPE_XML, out);
    application().processLog = nullptr;
    EXPECT_EQ(written, 5);
    // In index order: "a/b" < "a:b" < "a?b" < "a_b" < "a_b~2".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a_b", "a/b"}, {"a_b~2", "a:b"}, {"a_b~3", "a?b"}, {"a_b~4", "a_b"}, {"a_b~2~2", "a_b~2"}};
    // The number goes up until the name is free: a_b is taken by a/b, so a:b gets ~2 and a?b gets
    // ~3. The id a_b~2 finds its name already used and becomes a_b~2~2.
    for (const auto& [file, content] : expected)
        EXPECT_EQ(readFile(out + "/" + file), content) << file;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 5);
    std::string lines;
    for (const auto& line : log.lines)
        lines += line.second + "\n";
    EXPECT_NE(lines.find("\"a:b\" extracted as \"a_b~2\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"a_b\" extracted as \"a_b~4\""), std::string::npos) << lines;
}

TEST(ResourceFile, TypeAndTagTables) {
    // Tag and list position are separate numbers: tag 1000 stands at position 26, and the two
    // calls undo each other. A tag without a place and a position past the end both give 0.
    EXPECT_EQ(TResource::getTagIndex(1000), 26);
    EXPECT_EQ(TResource::getIndexTag(26), 1000);
    EXPECT_EQ(TResource::getTagIndex(0), 0);
    EXPECT_EQ(TResource::getTagIndex(2), 0); // has a text but no place in the list
    EXPECT_EQ(TResource::getIndexTag(27), 0);
    EXPECT_EQ(TResource::getTagText(2), "Schild");
    EXPECT_EQ(TResource::getTagText(100), "Projektdaten");
    EXPECT_EQ(TResource::getTagText(99), "");
    EXPECT_EQ(TResource::getTypeIndex("RES_TYPE_DDS"), 13);
    EXPECT_EQ(TResource::getTypeIndex("RES_TYPE_NONE"), 0);
    EXPECT_EQ(TResource::getIndexType(8), "RES_TYPE_OBJECTSNODE");
    EXPECT_EQ(TResource::getIndexType(15), "?");
    // getTypeText takes the type value, not the list position: 15 is an object group by value,
    // whereas position 15 above is past the end, and 13 is DDS by position but has no text by
    // value.
    EXPECT_EQ(TResource::getTypeText(15), "OBJECTGROUP");
    EXPECT_EQ(TResource::getTypeText(13), "");
    EXPECT_EQ(TResource::getTypeTexts(),
              "?\nBMP\nBMP32\nXML\nSTREAM\nSTRING\nOBJECT\nOBJECTGROUP\nOBJECTNODE\nSTREAMNODE\nSCENENODE\n"
              "METADATA\nNTV2TABLE\nDDS\nRTSMACHINE");
    EXPECT_TRUE(TResource::getTagTexts().starts_with("(unspezifiziert)\nFahrzeug\nVegetation\n"));
    EXPECT_TRUE(TResource::getTagTexts().ends_with("\nProjektdaten\nProjektdaten (generiert)"));

    // No list means no filter: null accepts the tag, and makeTags turns an empty list into null.
    EXPECT_TRUE(TResource::isTag(5, nullptr));
    EXPECT_EQ(TResource::makeTags({}), nullptr);
    const auto tags = TResource::makeTags({100, 7});
    EXPECT_TRUE(TResource::isTag(7, tags.get()));
    EXPECT_FALSE(TResource::isTag(5, tags.get()));
    const auto types = TResource::makeTypes({RES_TYPE_DDS});
    EXPECT_TRUE(TResource::isType(RES_TYPE_DDS, types.get()));
    EXPECT_FALSE(TResource::isType(RES_TYPE_XML, types.get()));
}

} // namespace
} // namespace vx

namespace vx {
namespace {

TEST(ResourceFile, StringTablesAreStoredScrambledWithAHeader) {
    TTempDir dir;
    // Lines end in CR LF, the line with # at its start is a comment, and a # inside a text stands
    // for a line break, as the last check shows.
    const std::string texts = dir.write("texts.txt", "KEY_A;Text one\r\n# a comment\r\nKEY_B;Two#lines\r\n");
    const std::string empty = dir.write("empty.txt", "# nothing but a comment\r\n");
    const std::string file = dir.file("strings.res");
    {
        TResourceWrite writer;
        writer.newFile(file, 4, 0);
        EXPECT_EQ(writer.writeStrings("TEXTS", texts, STRING_FILE_UTF8, RES_TYPE_STRING, 7, true), 0);
        // A file without texts and one that does not exist give the same code, and neither spoils
        // the writer, whose close succeeds.
        EXPECT_EQ(writer.writeStrings("NONE", empty, STRING_FILE_UTF8, RES_TYPE_STRING, 0, true),
                  RESULT_NO_DATA);
        EXPECT_EQ(writer.writeStrings("MISSING", dir.file("absent.txt"), STRING_FILE_UTF8, RES_TYPE_STRING, 0,
                                      true),
                  RESULT_NO_DATA);
        EXPECT_EQ(writer.close(), 0);
    }
    TResource reader;
    ASSERT_EQ(reader.loadResourceFile(file, STREAM_MODE_READ), 0);
    EXPECT_EQ(reader.searchIndex("NONE"), 0);
    const int32_t ind = reader.searchIndex("TEXTS");
    ASSERT_GT(ind, 0);
    EXPECT_EQ(reader.getItemData(ind)->flags & 2, 2); // scrambled
    EXPECT_EQ(reader.getItemData(ind)->tag, 7);
    uint16_t type = 0;
    const std::string bytes = loaded(reader, "TEXTS", &type);
    EXPECT_EQ(type, RES_TYPE_STRING);
    // The entry was stored with a header, so the stream is opened with the flag for it before the
    // table reads its texts.
    TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), STREAM_FLAG_HEADER);
    TDBStringResource table;
    table.loadFromStream(stream);
    EXPECT_EQ(table.getStringUnicode("KEY_A"), "Text one");
    EXPECT_EQ(table.getStringUnicode("KEY_B"), "Two\nlines");
}

} // namespace
} // namespace vx
