/*
 * Reads a resource file from its end: the trailer gives the record count, the count gives the
 * start of the index, and the index tells where each entry's bytes lie. Opening sets the stream,
 * duplicates its handle for positioned reads and then takes in the index, in that order, and a
 * failure after the stream is set resets the object. loadStored copies a record under the index
 * lock, reads its bytes and unscrambles them; loadRes and loadBmp build on it and unpack. In
 * memory the index is a sorted front part plus a tail of pending records, which lets a writer add
 * entries without moving those that others have found.
 */
#include "resources/UResource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "resources/UResourceBitmap.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourcePacker.h"

namespace vx {

VX_REGISTER_CLASS(TResource, TDBAbstractSortShortString)

static_assert(std::endian::native == std::endian::little,
              "index records are read and written as they lie in memory");

namespace {

constexpr int32_t OLD_ID_MAX = 40;
// An LZ item of at most 4 bytes yields at most 4095 bytes: no packed entry can unpack to
// more than this many bytes per stored byte, whatever its record claims.
constexpr int64_t MAX_UNPACK_RATIO = 1024;

// The key word of scrambled entries. Any fixed text works as long as it never changes:
// entries scrambled with it are read back with it.
constexpr std::string_view SCRAMBLE_WORD = "VireoModel.Resource.Key";

struct TCodeText {
    int32_t code;
    const char* text;
};

// The order here is the display order, not the order of the codes: OBJECTGROUP has code 15 but
// stands at position 7. Positions and codes must therefore not be mixed.
constexpr TCodeText TYPE_TEXTS[] = {
    {RES_TYPE_UNKNOWN, "?"},
    {RES_TYPE_BMP, "BMP"},
    {RES_TYPE_BMP32, "BMP32"},
    {RES_TYPE_XML, "XML"},
    {RES_TYPE_STREAM, "STREAM"},
    {RES_TYPE_STRING, "STRING"},
    {RES_TYPE_OBJECT, "OBJECT"},
    {RES_TYPE_OBJECTGROUP, "OBJECTGROUP"},
    {RES_TYPE_OBJECTNODE, "OBJECTNODE"},
    {RES_TYPE_STREAMNODE, "STREAMNODE"},
    {RES_TYPE_SCENENODE, "SCENENODE"},
    {RES_TYPE_METADATA, "METADATA"},
    {RES_TYPE_NTV2TABLE, "NTV2TABLE"},
    {RES_TYPE_DDS, "DDS"},
    {RES_TYPE_RTSMACHINE, "RTSMACHINE"},
};

// Symbolic names in the order of the type display list.
constexpr const char* TYPE_NAMES[] = {
    "RES_TYPE_UNKNOWN",     "RES_TYPE_BMP",        "RES_TYPE_BMP32",      "RES_TYPE_XML",
    "RES_TYPE_STREAM",      "RES_TYPE_STRING",     "RES_TYPE_OBJECT",     "RES_TYPE_OBJECTGROUP",
    "RES_TYPE_OBJECTSNODE", "RES_TYPE_STREAMNODE", "RES_TYPE_SCENENODE",  "RES_TYPE_METADATA",
    "RES_TYPE_NTV2TABLE",   "RES_TYPE_DDS",        "RES_TYPE_RTSMACHINE",
};
// Only the lengths are compared. A new type has to go to the same position in both tables, since a
// position found in one is used for the other.
static_assert(std::size(TYPE_NAMES) == std::size(TYPE_TEXTS));

// In the order of the tag display list.
constexpr TCodeText TAG_TEXTS[] = {
    {0, "(unspezifiziert)"},
    {1, "Fahrzeug"},
    {6, "Vegetation"},
    {15, "Stadtmodell"},
    {7, "Objekt"},
    {23, "POI"},
    {40, "Freileitungen"},
    {13, "Signal"},
    {3, "Q+T Signal"},
    {14, "Oberleitung"},
    {4, "Q+T Oberleitung"},
    {16, "Tiefbau"},
    {26, "Q+T Tiefbau"},
    {17, "Entwässerung"},
    {24, "Q+T Entwässerung"},
    {25, "LSW"},
    {27, "Q+T LSW"},
    {28, "Versorgungsleitung"},
    {29, "Q+T Versorgungsleitung"},
    {31, "Speziealtiefbau"},
    {32, "Q+T Speziealtiefbau"},
    {9, "Modell"},
    {20, "Gitter"},
    {8, "Umwelt"},
    {50, "Kostentabelle"},
    {100, "Projektdaten"},
    {1000, "Projektdaten (generiert)"},
};

// Codes that have a text but stand outside the display list.
constexpr TCodeText TAG_TEXTS_HIDDEN[] = {{2, "Schild"}, {5, "Transrapid"}};

// Returns the position from 0, or -1 for an unknown code. Callers decide what unknown means: the
// text functions give an empty string, getTagIndex gives 0.
template <size_t N>
int32_t positionOf(const TCodeText (&Atable)[N], int32_t Acode) {
    for (size_t i = 0; i < N; ++i)
        if (Atable[i].code == Acode)
            return static_cast<int32_t>(i);
    return -1;
}

// No line feed follows the last text, so the number of a line equals the position in the table.
template <size_t N>
std::string joinTexts(const TCodeText (&Atable)[N]) {
    std::string out;
    for (size_t i = 0; i < N; ++i) {
        if (i > 0)
            out += '\n';
        out += Atable[i].text;
    }
    return out;
}

// Each key byte keeps the low five bits of its character and gets bit 0x20 set, so it lies between
// 0x20 and 0x3F. For 'V', 0x56 becomes 0x16 and then 0x36. No key byte is zero, hence scrambling
// changes every byte.
std::array<uint8_t, SCRAMBLE_WORD.size()> makeScrambleKey() {
    std::array<uint8_t, SCRAMBLE_WORD.size()> key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>((static_cast<uint8_t>(SCRAMBLE_WORD[i]) & 0x1F) | 0x20);
    return key;
}

// Compares the bytes of the ids, so upper case sorts before lower case. Sorting, merging and the
// binary search must all use this same order.
bool lessById(const TResourceData& Aa, const TResourceData& Ab) {
    return Aa.id() < Ab.id();
}

// An empty list gives null and not an empty set, because isTag and isType let everything pass on
// null, while an empty set would let nothing pass.
std::unique_ptr<TDBSortInt> makeCodeSet(std::initializer_list<int32_t> Acodes) {
    if (Acodes.size() == 0)
        return nullptr;
    auto set = std::make_unique<TDBSortInt>(16);
    for (const int32_t code : Acodes)
        set->add(code);
    return set;
}

// Copies the bytes instead of casting the pointer, since the fields lie at odd offsets such as 11
// and 15 in the trailer.
int32_t readInt32(const uint8_t* Abytes) {
    int32_t value;
    std::memcpy(&value, Abytes, sizeof value);
    return value;
}

} // namespace

void TResourceData::setId(std::string_view Aid) {
    const size_t length = std::min(Aid.size(), RESOURCE_ID_MAX);
    // Clearing the whole field first keeps leftover memory out of the record, which is written to
    // the file as it stands.
    std::memset(rid, 0, sizeof rid);
    rid[0] = static_cast<uint8_t>(length);
    std::memcpy(rid + 1, Aid.data(), length);
}

TResource::TResource() : TDBAbstractSortShortString(RES_RECORD_SIZE, 128) {}

TResource::~TResource() {
    TResource::reset();
}

void TResource::reset() {
    {
        // The lock covers the index only. The stream, the handle and the file name below are
        // changed without it, so no other thread may be loading during a reset.
        std::unique_lock lock(m_indexLock);
        TDBAbstractSortShortString::reset();
        m_pending = 0;
        m_pendingIds.clear();
    }
    m_stream.reset();
    if (m_readHandle > 0)
        fileClose(m_readHandle);
    m_readHandle = -1;
    m_filename.clear();
    m_version = 0;
    m_tag = 0;
}

void TResource::setStream(std::unique_ptr<TDataStreamFile> Astream, const std::string& Afilename) {
    m_stream = std::move(Astream);
    m_filename = Afilename;
    if (m_readHandle > 0)
        fileClose(m_readHandle);
    // Reads go through a duplicate of the stream's own handle, so they also reach a file
    // that is still being written under its temporary name; fd 0 stays unused.
    m_readHandle = m_stream && m_stream->error() == 0 && m_stream->handle() > 0
                       ? ::fcntl(m_stream->handle(), F_DUPFD_CLOEXEC, 1)
                       : -1;
}

int32_t TResource::loadResourceFile(const std::string& Afilename, int32_t Amode) {
    auto stream = std::make_unique<TDataStreamFile>(Afilename, Amode, 0);
    if (stream->error() != 0)
        return RESULT_CANNOT_OPEN;
    // The stream has to be set before readIndex runs, because readAt works on the handle that
    // setStream duplicates. If duplicating fails, the handle is -1 and the file counts as not
    // openable.
    setStream(std::move(stream), Afilename);
    if (m_readHandle <= 0) {
        reset();
        return RESULT_CANNOT_OPEN;
    }
    const int32_t result = readIndex();
    if (result != 0)
        reset();
    return result;
}

int32_t TResource::readIndex() {
    const int64_t size = m_stream->getSize();
    uint8_t trailer[RES_TRAILER_SIZE];
    // The size is checked first, so a file shorter than the trailer never leads to a read at a
    // negative position.
    if (size < RES_TRAILER_SIZE || !readAt(size - RES_TRAILER_SIZE, trailer, RES_TRAILER_SIZE) ||
        std::memcmp(trailer, RES_MAGIC.data(), RES_MAGIC.size()) != 0)
        return RESULT_BAD_FORM;
    // After the 11 bytes of the magic come four 32-bit values at 11, 15, 19 and 23, which fills
    // the 27 bytes of the trailer.
    const int32_t format = readInt32(trailer + 11);
    const int32_t version = readInt32(trailer + 15);
    const int32_t tag = readInt32(trailer + 19);
    const int32_t count = readInt32(trailer + 23);
    const int32_t recordSize = format == RES_FORMAT ? RES_RECORD_SIZE : RES_RECORD_SIZE_OLD;
    if ((format != RES_FORMAT && format != 2 && format != 3) || count < 0)
        return RESULT_DAMAGED;
    // Counts back from the end in 64 bits, as a large count times the record size would overflow
    // 32. With 3 current records the index starts 27 + 3 * 148 = 471 bytes before the end. A count
    // too large for the file makes the start negative and is refused before anything is allocated.
    const int64_t indexStart = size - RES_TRAILER_SIZE - int64_t{count} * recordSize;
    if (indexStart < 0)
        return RESULT_DAMAGED;
    m_version = version;
    m_tag = tag;
    const bool ok =
        format == RES_FORMAT ? readIndexCurrent(indexStart, count) : readIndexOld(indexStart, count);
    return ok ? 0 : RESULT_DAMAGED;
}

// Positioned reads do not move the file offset, which the duplicated handle shares with the
// stream. Reading an entry therefore leaves the stream's own position alone, and several threads
// can read at once.
bool TResource::readAt(int64_t Aposition, void* Abuffer, int64_t Asize) const {
    auto* out = static_cast<uint8_t*>(Abuffer);
    while (Asize > 0) {
        const ssize_t n = ::pread(m_readHandle, out, static_cast<size_t>(Asize), Aposition);
        // A read of 0 bytes means the file ended early and counts as a failure. Only an
        // interrupted call is repeated; a short read just continues with the rest.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        out += n;
        Aposition += n;
        Asize -= n;
    }
    return true;
}

// The sum is formed in 64 bits, so an offset and a size near the 32-bit limit cannot wrap round
// and seem to fit. An empty entry may lie exactly at the end of the data.
bool TResource::recordFits(const TResourceData& Arecord, int64_t AdataEnd) const {
    return Arecord.rid[0] <= RESOURCE_ID_MAX && Arecord.offset >= 0 && Arecord.size >= 0 &&
           Arecord.sizeUnPack >= 0 && int64_t{Arecord.offset} + Arecord.size <= AdataEnd;
}

bool TResource::readIndexCurrent(int64_t AindexStart, int32_t Acount) {
    // The records are read straight into the index's own memory, so it has to have its full size
    // first. If the read or a check fails, loadResourceFile clears the index again.
    setDimension(Acount);
    setMaxind(Acount);
    if (!readAt(AindexStart, getDataPtr(), int64_t{Acount} * RES_RECORD_SIZE))
        return false;
    for (int32_t i = 1; i <= Acount; ++i)
        if (!recordFits(*getItemData(i), AindexStart))
            return false;
    // Written files are sorted already; a file that is not gets sorted, so that searches
    // find what it holds, and keeps the first of equal ids.
    if (!isSorted()) {
        auto* records = static_cast<TResourceData*>(getDataPtr());
        std::stable_sort(records, records + Acount, lessById);
        deleteDouble();
    }
    return true;
}

// Converts the older 60-byte records, whose id field has a length byte and 40 characters; the
// remaining fields follow from byte 41 on. They go in through addIndexEntry, so the first of equal
// ids wins here too.
bool TResource::readIndexOld(int64_t AindexStart, int32_t Acount) {
    std::vector<uint8_t> block(static_cast<size_t>(Acount) * RES_RECORD_SIZE_OLD);
    if (!readAt(AindexStart, block.data(), static_cast<int64_t>(block.size())))
        return false;
    for (int32_t i = 0; i < Acount; ++i) {
        const uint8_t* old = block.data() + static_cast<size_t>(i) * RES_RECORD_SIZE_OLD;
        TResourceData record{};
        // The length is limited before the id is copied, so setId stays inside the 40 characters.
        // A record whose length byte was larger is still refused below.
        const auto length = std::min<size_t>(old[0], OLD_ID_MAX);
        record.setId({reinterpret_cast<const char*>(old + 1), length});
        std::memcpy(&record.typ, old + 41, 2);
        record.flags = old[43];
        record.offset = readInt32(old + 44);
        record.size = readInt32(old + 48);
        record.sizeUnPack = readInt32(old + 52);
        record.tag = readInt32(old + 56);
        if (old[0] > OLD_ID_MAX || !recordFits(record, AindexStart))
            return false;
        addIndexEntry(record);
    }
    ensureSorted();
    return true;
}

// Pending records are merged first, because insertion in sorted place needs the whole index in
// order. Unlike addIndexEntry, this can move records, so positions found earlier may no longer
// hold.
int32_t TResource::addItem(const void* Aitem) {
    std::unique_lock lock(m_indexLock);
    if (m_pending > 0)
        mergePending();
    return TDBAbstractSortShortString::addItem(Aitem);
}

bool TResource::addIndexEntry(std::string_view Arid, uint16_t Atyp, uint8_t Aflags, int32_t Aoffset,
                              int32_t Asize, int32_t AsizeUnPack, int32_t Atag) {
    TResourceData record{};
    record.setId(Arid);
    record.typ = Atyp;
    record.flags = Aflags;
    record.offset = Aoffset;
    record.size = Asize;
    record.sizeUnPack = AsizeUnPack;
    record.tag = Atag;
    return addIndexEntry(record);
}

// Looks in the sorted front part first and then in the pending tail. An id stands in at most one
// of them, since addIndexEntry refuses an id that is found in either.
int32_t TResource::findPosition(std::string_view Aid) const {
    const auto* records = static_cast<const TResourceData*>(getDataPtr());
    const int32_t sorted = maxind() - m_pending;
    // Ids written in sorted order, the common case, need one comparison.
    if (sorted > 0 && !(records[sorted - 1].id() < Aid)) {
        // The last sorted id is known to be no smaller than Aid, so the search cannot end behind
        // the sorted part and the hit can be read without another check.
        const TResourceData* hit = std::lower_bound(
            records, records + sorted, Aid,
            [](const TResourceData& Arecord, std::string_view Akey) { return Arecord.id() < Akey; });
        if (hit->id() == Aid)
            return static_cast<int32_t>(hit - records) + 1;
    }
    if (m_pending == 0)
        return 0;
    const auto pending = m_pendingIds.find(Aid);
    return pending == m_pendingIds.end() ? 0 : pending->second;
}

// Appends in every case and never shifts a record. After "b" and "c", adding "a" puts it at
// position 3 with one record pending. From then on even ids in rising order join the tail, as only
// the front part may be searched by halves.
bool TResource::addIndexEntry(const TResourceData& Arecord) {
    std::unique_lock lock(m_indexLock);
    const int32_t count = maxind();
    const std::string_view id = Arecord.id();
    if (m_pending == 0 && (count == 0 || getItemData(count)->id() < id)) {
        // In order: the common case of ids written sorted.
        TDBAbstract::addItem(&Arecord);
        return true;
    }
    if (findPosition(id) != 0)
        return false;
    TDBAbstract::addItem(&Arecord);
    ++m_pending;
    // The position is 1-based, so it is the count before the append plus one. It stays right
    // because later adds also go to the end.
    m_pendingIds.emplace(id, count + 1);
    return true;
}

void TResource::ensureSorted() {
    std::unique_lock lock(m_indexLock);
    if (m_pending > 0)
        mergePending();
}

// Sorts only the tail and then merges it with the front part, which is in order already. Positions
// change here: with "b", "c" and the pending "a", "a" moves from 3 to 1. The map of positions is
// therefore emptied.
void TResource::mergePending() {
    auto* records = static_cast<TResourceData*>(getDataPtr());
    const int32_t count = maxind();
    TResourceData* middle = records + (count - m_pending);
    std::sort(middle, records + count, lessById);
    std::inplace_merge(records, middle, records + count, lessById);
    m_pending = 0;
    m_pendingIds.clear();
}

int32_t TResource::searchIndex(std::string_view Akey) const {
    std::shared_lock lock(m_indexLock);
    // Stored ids are cut to the same length, so a longer key is cut before comparing. Otherwise an
    // entry written with a long id could not be found by that id.
    return findPosition(Akey.substr(0, RESOURCE_ID_MAX));
}

// Has to walk the whole index, since the records are ordered by exact bytes. If "Oak" and "OAK"
// both exist, "OAK" is returned, because 'A' sorts before 'a'.
int32_t TResource::searchUpper(std::string_view AresId) const {
    std::shared_lock lock(m_indexLock);
    const std::string wanted = upperCaseText(AresId.substr(0, RESOURCE_ID_MAX));
    // Records written out of order may stand behind later ids: the smallest id decides.
    int32_t found = 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const std::string_view id = getItemData(i)->id();
        if (upperCaseText(id) == wanted && (found == 0 || id < getItemData(found)->id()))
            found = i;
    }
    return found;
}

PResourceData TResource::getItemData(int32_t Aind) {
    return checkIndex(Aind) ? static_cast<PResourceData>(getItem(Aind)) : nullptr;
}

const TResourceData* TResource::getItemData(int32_t Aind) const {
    return checkIndex(Aind) ? static_cast<const TResourceData*>(getItem(Aind)) : nullptr;
}

// getItemData takes no lock itself, which is why it may be called here. The lock is not recursive,
// so a function that already holds it must not call getRecord.
bool TResource::getRecord(int32_t Aind, TResourceData& Arecord) const {
    std::shared_lock lock(m_indexLock);
    const TResourceData* record = getItemData(Aind);
    if (record)
        Arecord = *record;
    return record != nullptr;
}

int64_t TResource::filesize() const {
    return m_stream ? m_stream->getSize() : 0;
}

bool TResource::loadResInt(int32_t Aind, TResourceBlock& Ares) {
    TResourceData record;
    return loadStored(Aind, record, Ares);
}

bool TResource::loadStored(int32_t Aind, TResourceData& Arecord, TResourceBlock& Ares) {
    Ares.reset();
    // The record is copied once and used for the whole load, so an index that grows meanwhile
    // cannot pull the memory away.
    if (!getRecord(Aind, Arecord) || !m_stream || m_stream->error() != 0 || m_readHandle <= 0)
        return false;
    // A file being written holds its newest bytes in the stream's buffer.
    if (m_stream->mode() != STREAM_MODE_READ && !m_stream->flush())
        return false;
    try {
        // At least one byte is allocated, so an empty entry loads as a non-null block.
        TResourceBlock block(new uint8_t[static_cast<size_t>(std::max(Arecord.size, 1))]);
        if (!readAt(Arecord.offset, block.get(), Arecord.size))
            return false;
        // Scrambling lies outside the packing: the stored bytes are unscrambled first and unpacked
        // afterwards. A writer has to do it in the reverse order.
        if (Arecord.flags & RES_FLAG_SCRAMBLED)
            scrambleBuffer(block.get(), Arecord.size);
        Ares = std::move(block);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

uint16_t TResource::loadRes(int32_t Aind, TResourceBlock& Ares) {
    Ares.reset();
    TResourceBlock stored;
    TResourceData record;
    if (!loadStored(Aind, record, stored))
        return 0;
    if (!(record.flags & RES_FLAG_PACKED)) {
        // Unpacked entries must record equal sizes, since callers take sizeUnPack as the length of
        // the block they get.
        if (record.sizeUnPack != record.size)
            return 0;
        Ares = std::move(stored);
        return record.typ;
    }
    // Refuses an implausible size before allocating for it: 100 stored bytes may claim at most
    // 102400 unpacked ones.
    if (int64_t{record.sizeUnPack} > int64_t{record.size} * MAX_UNPACK_RATIO)
        return 0;
    try {
        TResourceBlock unpacked(new uint8_t[static_cast<size_t>(std::max(record.sizeUnPack, 1))]);
        TResourcePacker packer;
        if (packer.packUnLzrw(stored.get(), unpacked.get(), record.size, record.sizeUnPack) !=
            record.sizeUnPack)
            return 0;
        Ares = std::move(unpacked);
        return record.typ;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// A bitmap entry ends with five bytes that are never packed: height and width with two bytes each,
// then the bytes per pixel. The pixels before them may be packed. All checks come before the first
// call on Abitmap, so a refused entry leaves it as it was.
uint16_t TResource::loadBmp(int32_t Aind, TResourceBitmapInterface& Abitmap) {
    TResourceBlock stored;
    TResourceData record;
    if (!loadStored(Aind, record, stored))
        return 0;
    if ((record.typ != RES_TYPE_BMP && record.typ != RES_TYPE_BMP32) || record.size < RES_BITMAP_FOOTER_SIZE)
        return 0;
    const uint8_t* footer = stored.get() + record.size - RES_BITMAP_FOOTER_SIZE;
    int16_t height;
    int16_t width;
    std::memcpy(&height, footer, 2);
    std::memcpy(&width, footer + 2, 2);
    const int32_t bpp = footer[4];
    if (height < 0 || width < 0 || bpp < 1 || bpp > 4)
        return 0;
    // The footer is only a claim: pixels the entry cannot supply mean a damaged entry, and
    // trusting the claim would allocate up to gigabytes for a few hundred stored bytes.
    const int64_t pixelBytes = record.size - RES_BITMAP_FOOTER_SIZE;
    const int64_t available = (record.flags & RES_FLAG_PACKED)
                                  ? std::min<int64_t>(record.sizeUnPack, pixelBytes * MAX_UNPACK_RATIO)
                                  : pixelBytes;
    // The product is formed in 64 bits, since 32767 * 32767 * 4 exceeds 32. A 64 by 32 bitmap with
    // 3 bytes per pixel needs 6144 bytes, so 5 packed bytes (at most 5120) are refused and 6 can
    // be enough.
    if (int64_t{height} * width * bpp > available)
        return 0;
    Abitmap.setBpp(bpp);
    Abitmap.setSize(width, height);
    Abitmap.setByteOrder(record.typ == RES_TYPE_BMP ? 1 : 0);
    Abitmap.setFlip(true);
    // The bitmap decides on its own buffer size once depth and dimensions are set. Both ways of
    // filling it below are limited to this capacity.
    const int64_t capacity = Abitmap.getDataSize();
    const int32_t pixels = record.size - RES_BITMAP_FOOTER_SIZE;
    if (record.flags & RES_FLAG_PACKED) {
        TResourcePacker packer;
        packer.packUnLzrw(stored.get(), Abitmap.getData(), pixels,
                          static_cast<int32_t>(std::min<int64_t>(record.sizeUnPack, capacity)));
    } else if (pixels > 0 && capacity > 0) {
        std::memcpy(Abitmap.getData(), stored.get(),
                    static_cast<size_t>(std::min<int64_t>(pixels, capacity)));
    }
    return record.typ;
}

int32_t TResource::extract() {
    return extractTo(-1, getFilePath(m_filename));
}

int32_t TResource::extract(int32_t Atype, const std::string& Apath) {
    return extractTo(Atype, includeBackslash(Apath));
}

namespace {

// Writes an extracted entry under a temporary name and renames it over Apath, so that a
// symbolic link already standing there is replaced itself and never followed to a file
// outside the folder.
bool saveReplacingLinks(const std::string& Apath, const uint8_t* Adata, int64_t Asize) {
    // The temporary file lies in the target folder, so the rename stays within one file system and
    // replaces the name in one step.
    std::string temporary = Apath + ".XXXXXX";
    const int handle = ::mkstemp(temporary.data());
    if (handle < 0)
        return false;
    // mkstemp creates the file readable by its owner only; this gives it the usual rights.
    bool ok = ::fchmod(handle, 0644) == 0;
    for (int64_t done = 0; ok && done < Asize;) {
        const ssize_t n = ::write(handle, Adata + done, static_cast<size_t>(Asize - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    // close stands first so that the handle is released even after a failed write. The rename
    // happens only if everything before it worked, and otherwise the temporary file is removed.
    ok = ::close(handle) == 0 && ok && ::rename(temporary.c_str(), Apath.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

// The file name of an id that no earlier entry of the same extraction took: "name",
// "name~2", "name~3" and so on.
std::string uniqueFileName(const std::string& Aname, std::unordered_set<std::string>& Ataken) {
    // Different ids can become the same safe name: "a/b" and "a:b" both give "a_b", so the second
    // one is saved as "a_b~2".
    std::string name = Aname;
    for (int n = 2; !Ataken.insert(name).second; ++n)
        name = Aname + "~" + std::to_string(n);
    return name;
}

} // namespace

// A negative type stands for all entries. An entry that cannot be loaded or saved is skipped and
// not counted, and the loop goes on with the next.
int32_t TResource::extractTo(int32_t Atype, const std::string& Afolder) {
    int32_t written = 0;
    std::unordered_set<std::string> taken;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TResourceData* record = getItemData(i);
        if (Atype >= 0 && record->typ != Atype)
            continue;
        const std::string id = resourceIdToString(record->id());
        // The name is taken before the entry is loaded, so the numbering depends on the ids and
        // not on which entries load.
        const std::string name = uniqueFileName(safeFileName(record->id()), taken);
        const int32_t size = record->sizeUnPack;
        TResourceBlock block;
        if (loadRes(i, block) == 0 || !saveReplacingLinks(Afolder + name, block.get(), size))
            continue;
        ++written;
        if (name != id)
            if (TProcessLogInterface* log = resourceProcessLog())
                log->addHint("Entry \"" + id + "\" extracted as \"" + name + "\".");
    }
    return written;
}

std::string TResource::safeFileName(std::string_view Aid) {
    std::string name = resourceIdToString(Aid);
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || std::strchr("/\\:*?\"<>|", ch) != nullptr)
            ch = '_';
    // Cut without splitting a UTF-8 sequence.
    constexpr size_t MAX_NAME = 200;
    if (name.size() > MAX_NAME) {
        // Steps back while the first byte to be dropped is a continuation byte. If a two-byte
        // character fills bytes 199 and 200, the cut moves from 200 to 199 and drops it whole.
        size_t cut = MAX_NAME;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // An empty name also counts as only dots and becomes "_".
    const bool onlyDots = name.find_first_not_of('.') == std::string::npos;
    // Device names are recognised by the part before the first dot, without regard to case or
    // trailing blanks: "con .txt" gives "CON" and is saved as "_con .txt".
    std::string base = upperCaseText(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static constexpr const char* DEVICES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    bool device = std::find(std::begin(DEVICES), std::end(DEVICES), base) != std::end(DEVICES);
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' &&
        base[3] <= '9')
        device = true;
    if (onlyDots || device)
        name.insert(name.begin(), '_');
    return name;
}

std::string TResource::resourceIdToString(std::string_view Aid) {
    return ansiToString(Aid);
}

TResourceId TResource::stringToResourceId(std::string_view Aid) {
    TResourceId id = stringToAnsi(Aid);
    // The limit counts bytes in the system code page, so the text is cut after the conversion and
    // not before.
    if (id.size() > RESOURCE_ID_MAX)
        id.resize(RESOURCE_ID_MAX);
    return id;
}

std::unique_ptr<TDBSortInt> TResource::makeTags(std::initializer_list<int32_t> Atags) {
    return makeCodeSet(Atags);
}

std::unique_ptr<TDBSortInt> TResource::makeTypes(std::initializer_list<int32_t> Atypes) {
    return makeCodeSet(Atypes);
}

bool TResource::isTag(int32_t Atag, const TDBSortInt* Atags) {
    return !Atags || Atags->contains(Atag);
}

bool TResource::isType(int32_t Atype, const TDBSortInt* Atypes) {
    return !Atypes || Atypes->contains(Atype);
}

std::string TResource::getTagText(int32_t Atag) {
    const int32_t pos = positionOf(TAG_TEXTS, Atag);
    if (pos >= 0)
        return TAG_TEXTS[pos].text;
    // The two hidden codes have a text but no position, so getTagText(2) gives "Schild" while
    // getTagIndex(2) gives 0.
    const int32_t hidden = positionOf(TAG_TEXTS_HIDDEN, Atag);
    return hidden >= 0 ? TAG_TEXTS_HIDDEN[hidden].text : "";
}

std::string TResource::getTypeText(int32_t Atype) {
    const int32_t pos = positionOf(TYPE_TEXTS, Atype);
    return pos >= 0 ? TYPE_TEXTS[pos].text : "";
}

std::string TResource::getTagTexts() {
    return joinTexts(TAG_TEXTS);
}

std::string TResource::getTypeTexts() {
    return joinTexts(TYPE_TEXTS);
}

int32_t TResource::getTagIndex(int32_t Atag) {
    return std::max(positionOf(TAG_TEXTS, Atag), 0);
}

// The reverse of getTagIndex for codes in the display list: code 6 has position 2, and position 2
// gives 6 again. A position outside the list gives tag 0.
int32_t TResource::getIndexTag(int32_t Aindex) {
    return Aindex >= 0 && Aindex < static_cast<int32_t>(std::size(TAG_TEXTS)) ? TAG_TEXTS[Aindex].code : 0;
}

// Gives a position and not a type code: "RES_TYPE_DDS" is found at 13, while its code is 14. An
// unknown name gives 0, the same as RES_TYPE_UNKNOWN.
int32_t TResource::getTypeIndex(std::string_view Atype) {
    for (size_t i = 0; i < std::size(TYPE_NAMES); ++i)
        if (Atype == TYPE_NAMES[i])
            return static_cast<int32_t>(i);
    return 0;
}

std::string TResource::getIndexType(int32_t Aindex) {
    return Aindex >= 0 && Aindex < static_cast<int32_t>(std::size(TYPE_NAMES)) ? TYPE_NAMES[Aindex] : "?";
}

void TResource::scrambleBuffer(uint8_t* Abuffer, int64_t Asize) {
    static const auto key = makeScrambleKey();
    // The key starts from its first byte on every call, so a buffer must begin where the entry
    // begins. Restoring an entry in pieces works only if each piece starts at a multiple of the
    // key length.
    size_t k = 0;
    for (int64_t i = 0; i < Asize; ++i) {
        Abuffer[i] ^= key[k];
        if (++k == key.size())
            k = 0;
    }
}

} // namespace vx
