#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/UDBSort.h"
#include "core/UResultCodes.h"
#include "core/UStrUtils.h"

namespace vx {

class TDataStreamFile;
class TResourceBitmapInterface;

// A resource id: 8-bit text in the system code page, at most RESOURCE_ID_MAX bytes.
using TResourceId = std::string;

// Type codes of entries.
inline constexpr uint16_t RES_TYPE_UNKNOWN = 0;
inline constexpr uint16_t RES_TYPE_BMP = 2;
inline constexpr uint16_t RES_TYPE_BMP32 = 3;
inline constexpr uint16_t RES_TYPE_XML = 4;
inline constexpr uint16_t RES_TYPE_STREAM = 5;
inline constexpr uint16_t RES_TYPE_STRING = 6;
inline constexpr uint16_t RES_TYPE_OBJECT = 7;
inline constexpr uint16_t RES_TYPE_OBJECTNODE = 8;
inline constexpr uint16_t RES_TYPE_STREAMNODE = 9;
inline constexpr uint16_t RES_TYPE_SCENENODE = 10;
inline constexpr uint16_t RES_TYPE_METADATA = 11;
inline constexpr uint16_t RES_TYPE_NTV2TABLE = 12;
inline constexpr uint16_t RES_TYPE_DDS = 14;
inline constexpr uint16_t RES_TYPE_OBJECTGROUP = 15;
inline constexpr uint16_t RES_TYPE_RTSMACHINE = 16;

// Entry flags.
inline constexpr uint8_t RES_FLAG_PACKED = 1;
inline constexpr uint8_t RES_FLAG_SCRAMBLED = 2;

// The tag that generated output files carry.
inline constexpr int32_t RES_TAG_PROJECTDATA = 100;

// Layout constants of the file. The trailer begins with a short string: its length, 10,
// and the ten characters of the magic.
inline constexpr std::string_view RES_MAGIC{"\x0a//ZQ.RES//", 11};
inline constexpr int32_t RES_FORMAT = 4;
inline constexpr int32_t RES_TRAILER_SIZE = 27;
inline constexpr int32_t RES_RECORD_SIZE = 148;
inline constexpr int32_t RES_RECORD_SIZE_OLD = 60;
inline constexpr int32_t RES_BITMAP_FOOTER_SIZE = 5;

// An entry whose data would begin beyond the 2 GiB that the index's offsets can address.
inline constexpr int32_t RES_ERROR_TOO_LARGE = 31;

#pragma pack(push, 1)
// One index record as it lies in the file (little-endian, no padding).
struct TResourceData {
    uint8_t rid[RESOURCE_ID_MAX + 1]; // length byte, then the characters
    uint16_t typ;
    uint8_t flags;
    int32_t offset;
    int32_t size;
    int32_t sizeUnPack;
    int32_t tag;

    std::string_view id() const { return {reinterpret_cast<const char*>(rid + 1), rid[0]}; }
    // Sets the id, cut to 128 bytes; the bytes behind it are zeroed.
    void setId(std::string_view Aid);
};
#pragma pack(pop)
static_assert(sizeof(TResourceData) == RES_RECORD_SIZE);
using PResourceData = TResourceData*;

// A memory block handed out by the loaders; freed by freeRes or by going out of scope.
using TResourceBlock = std::unique_ptr<uint8_t[]>;

// Reader of a resource file: entry data from position 0, then the index records sorted by
// id, then a fixed trailer. Opening reads only trailer and index; an entry's bytes are read
// when asked for, unscrambled and unpacked as its flags say. The file stays open for the
// reader's life. The writer derives from it, so a file being written can be read back.
//
// The index is checked when it is read: every record must lie inside the file before the
// index, so that no later load reads beyond the entry data. A file whose index breaks that
// is refused as a format error.
//
// One thread may add entries (a writer) while others search the index and load entries
// (a generation registers its output file and reads back what it wrote): the index has a
// lock of its own, which searches share. A record keeps its position while the file is
// being written, so a position found stays good for a later load; the pointer that
// getItemData gives is good only until the next entry is added, so readers beside a
// writer take copies (getRecord).
class TResource : public TDBAbstractSortShortString {
    VX_CLASS(TResource)
public:
    TResource();
    ~TResource() override;

    // Opens Afilename with a stream mode (STREAM_MODE_READ, or STREAM_MODE_READWRITE for a
    // writer that continues the file) and takes in its index. 0, or RESULT_CANNOT_OPEN, RESULT_BAD_FORM (too
    // short, wrong magic) or RESULT_DAMAGED (unknown format, or an index that does not fit the file).
    // Called once on a fresh reader; after a failure the reader holds no index.
    int32_t loadResourceFile(const std::string& Afilename, int32_t Amode);

    // The record of an id: its 1-based index, 0 when absent.
    int32_t searchIndex(std::string_view Akey) const override;
    // Of the records whose id equals Akey ignoring the case of ASCII letters, the one first
    // in id order; 0 when none.
    int32_t searchUpper(std::string_view AresId) const;
    // Record Aind (1-based); null outside the index. Good until the next entry is added.
    PResourceData getItemData(int32_t Aind);
    const TResourceData* getItemData(int32_t Aind) const;
    // A copy of record Aind, taken under the index's lock; false outside the index.
    bool getRecord(int32_t Aind, TResourceData& Arecord) const;
    // Number of records.
    int32_t getCount() const { return maxind(); }

    // The stored bytes of record Aind, unscrambled; packed bytes stay packed. False with
    // Ares null when the index is out of range or the file cannot be read.
    bool loadResInt(int32_t Aind, TResourceBlock& Ares);
    // The entry's bytes as they were written: unscrambled and unpacked (sizeUnPack bytes).
    // Returns the type, 0 (with Ares null) when nothing could be loaded, also when a packed
    // entry does not unpack to exactly its recorded size.
    uint16_t loadRes(int32_t Aind, TResourceBlock& Ares);
    static void freeRes(TResourceBlock& Ares) { Ares.reset(); }
    // Fills Abitmap from a bitmap entry (types 2 and 3); the type, or 0 without touching
    // the bitmap when the entry is of another type or cannot be loaded.
    uint16_t loadBmp(int32_t Aind, TResourceBitmapInterface& Abitmap);

    // Writes every loadable entry to a file named after its id, in the folder of the
    // resource file; the form with a type writes only entries of that type into Apath.
    // File names are made safe (safeFileName), so nothing is written outside the folder.
    // Returns the number of files written.
    int32_t extract();
    int32_t extract(int32_t Atype, const std::string& Apath);
    // A file name for an id that names one file inside a folder: the characters that
    // separate folders or are not allowed in names become "_", names made only of dots
    // and device names ("CON", "NUL", "COM1" and the like) get a "_" in front, and the
    // name is cut to 200 bytes.
    static std::string safeFileName(std::string_view Aid);

    const std::string& filename() const { return m_filename; }
    // The current size of the file, 0 without one.
    int64_t filesize() const;
    int32_t version() const { return m_version; }
    int32_t tag() const { return m_tag; }

    // Clears the index, closes the file, version and tag 0.
    void reset() override;

    const void* getItemKey(const void* Aitem) const override { return Aitem; }

    // Id conversions: UTF-8 text to the system code page, cut to 128 bytes, and back.
    static std::string resourceIdToString(std::string_view Aid);
    static TResourceId stringToResourceId(std::string_view Aid);

    // Sets of tag or type codes; null for an empty list. A null set stands for "no filter".
    static std::unique_ptr<TDBSortInt> makeTags(std::initializer_list<int32_t> Atags);
    static std::unique_ptr<TDBSortInt> makeTypes(std::initializer_list<int32_t> Atypes);
    static bool isTag(int32_t Atag, const TDBSortInt* Atags);
    static bool isType(int32_t Atype, const TDBSortInt* Atypes);
    static std::string getTagText(int32_t Atag);
    static std::string getTypeText(int32_t Atype);
    // The display lists, texts joined by line feeds.
    static std::string getTagTexts();
    static std::string getTypeTexts();
    // Position in the display list (from 0) and back; unknown values give 0.
    static int32_t getTagIndex(int32_t Atag);
    static int32_t getIndexTag(int32_t Aindex);
    // Position of a symbolic type name ("RES_TYPE_DDS"), 0 when unknown, and back ("?").
    static int32_t getTypeIndex(std::string_view Atype);
    static std::string getIndexType(int32_t Aindex);

    // XORs every byte with the key stream of the fixed key word; applying it twice restores
    // the bytes.
    static void scrambleBuffer(uint8_t* Abuffer, int64_t Asize);

    // Adds a record in sorted position; an id already present keeps its earlier record.
    // Returns false for such a duplicate.
    bool addIndexEntry(std::string_view Arid, uint16_t Atyp, uint8_t Aflags, int32_t Aoffset, int32_t Asize,
                       int32_t AsizeUnPack, int32_t Atag);
    bool addIndexEntry(const TResourceData& Arecord);
    // Whether the index holds an id equal to Aid in its first 128 bytes.
    bool isIndexed(std::string_view Aid) const { return searchIndex(Aid) != 0; }
    // Sorted insertion of a raw record (the index's own order is kept).
    int32_t addItem(const void* Aitem) override;

protected:
    // Records added out of id order stay at the end of the index, in the order written, and
    // are found through a map of their ids; they are merged into sorted order only here,
    // when the file is closed or read. Writing many entries in random id order then costs
    // one merge instead of one shift of the whole index per entry, and no search moves a
    // record that another thread has found.
    void ensureSorted();

    TDataStreamFile* stream() const { return m_stream.get(); }
    void setStream(std::unique_ptr<TDataStreamFile> Astream, const std::string& Afilename);

    int32_t m_version = 0;
    int32_t m_tag = 0;

private:
    int32_t readIndex();
    // loadResInt that also gives the record the bytes were read for.
    bool loadStored(int32_t Aind, TResourceData& Arecord, TResourceBlock& Ares);
    // Reads Asize bytes at Aposition through the reading handle; false when short.
    bool readAt(int64_t Aposition, void* Abuffer, int64_t Asize) const;
    int32_t extractTo(int32_t Atype, const std::string& Afolder);
    bool readIndexCurrent(int64_t AindexStart, int32_t Acount);
    bool readIndexOld(int64_t AindexStart, int32_t Acount);
    bool recordFits(const TResourceData& Arecord, int64_t AdataEnd) const;
    // Both under the index's lock, held by the caller.
    int32_t findPosition(std::string_view Aid) const;
    void mergePending();

    std::unique_ptr<TDataStreamFile> m_stream;
    // Entries are read with positioned reads on a handle of their own: the stream's large
    // buffer would be refilled for every small entry read out of file order.
    int32_t m_readHandle = -1;
    std::string m_filename;
    // Guards the records and the two fields below: searches and copies share it, adds and
    // merges hold it alone.
    mutable std::shared_mutex m_indexLock;
    // Records at the end of the index that are not yet merged into sorted order, and their
    // positions by id.
    struct TIdHash {
        using is_transparent = void;
        size_t operator()(std::string_view Aid) const { return std::hash<std::string_view>{}(Aid); }
    };
    int32_t m_pending = 0;
    std::unordered_map<std::string, int32_t, TIdHash, std::equal_to<>> m_pendingIds;
};

} // namespace vx
