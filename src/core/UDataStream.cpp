/*
 * Reads and writes typed values such as numbers, points and counted strings as bytes held in
 * memory or in a file. The typed methods go through readValue and writeValue, which call the
 * readBuffer and writeBuffer of the memory or file class. The constructors of those classes call
 * startStream, which handles the optional version tag and so settles the byte forms of floats and
 * wide strings. setError keeps the first error, so a caller can make a series of calls and check
 * once at the end. Closing a file stream, directly or through its destructor, commits what was
 * written.
 */
#include "core/UDataStream.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/UFileUtils.h"
#include "core/UUtils.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "platform/CodePage.h"

namespace vx {

// Values are copied to and from the byte forms with memcpy, which are little-endian.
static_assert(std::endian::native == std::endian::little, "stream byte forms assume a little-endian machine");
// The 10-byte extended values of "STRM" streams are the x87 format of long double.
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the 80-bit x87 format");

VX_REGISTER_ABSTRACT_CLASS(TDataStreamInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TDataStreamHeap, TDataStreamInterface)
VX_REGISTER_ABSTRACT_CLASS(TDataStreamFile, TDataStreamInterface)

namespace {
constexpr int32_t EXTENDED_SIZE = 10;
constexpr size_t MAX_LENGTH16 = 0xFFFF;
constexpr int64_t HEAP_GROWTH = 0x8000;
constexpr int64_t HEAP_SMALLEST = 256;
constexpr int64_t HEAP_LIMIT = std::numeric_limits<int32_t>::max();
// Atomic, so the lookup can be installed while another thread is constructing a stream.
std::atomic<TRawMemoryLookup> g_rawMemoryLookup{nullptr};
} // namespace

void setRawMemoryLookup(TRawMemoryLookup Alookup) {
    g_rawMemoryLookup.store(Alookup);
}

// --- TDataStreamInterface ------------------------------------------------------------

TDataStreamInterface::TDataStreamInterface(int32_t Amode, uint32_t Aflags) : m_mode(Amode), m_flags(Aflags) {
    setVersion(STREAM_VERSION_FTRM);
}

// Later failures are often consequences of the first one, so only the first code is kept.
void TDataStreamInterface::setError(int32_t Aerror) {
    if (m_error == 0)
        m_error = Aerror;
}

// Sets the forms that belong to a version. Only an exact STREAM_VERSION_STRM selects 10-byte
// floats and code page strings; every other value, even a tag that readHeader goes on to reject,
// selects 8-byte floats and UTF-16. It must run before the first float or wide string is read or
// written.
void TDataStreamInterface::setVersion(uint32_t Aversion) {
    m_version = Aversion;
    const bool old = Aversion == STREAM_VERSION_STRM;
    m_formatFloat = old ? STREAM_TYPE_EXTENDED : STREAM_TYPE_DOUBLE;
    m_formatInt = STREAM_TYPE_INT;
    m_genericFloat = !old;
    m_wideStrings = !old;
}

// Called from the constructors of the derived classes, because calls made while the base
// constructor runs would not reach their readBuffer and writeBuffer. If opening a file has already
// set an error, RESULT_BAD_FORM does not replace it.
void TDataStreamInterface::startStream() {
    if (!processHeader())
        setError(RESULT_BAD_FORM);
}

// Accepts two layouts: the 4-byte tag at position 0, or a zero byte followed by the tag. The zero
// byte announces that each value is preceded by a flag byte, which readValue and read then
// consume.
bool TDataStreamInterface::readHeader() {
    uint8_t first = 0;
    const int32_t got = readBuffer(1, &first);
    // A first byte other than zero already belongs to the tag, so the position goes back and all
    // four bytes are read together.
    if (got == 1 && first != 0)
        setPosition(0);
    const bool valueFlags = got == 1 && first == 0;
    if (valueFlags)
        m_flags |= STREAM_FLAG_VALUEFLAGS;
    uint32_t tag = 0;
    if (readBuffer(4, &tag) != 4)
        return false;
    setVersion(tag);
    // The tag is compared as a number, and both ends of the range are accepted.
    if (tag < STREAM_VERSION_STRM || tag > STREAM_VERSION_FTRM)
        return false;
    // The contents start after the tag: at 4, or at 5 when the leading zero byte is present.
    // nullify returns here.
    m_positionStart = valueFlags ? 5 : 4;
    return true;
}

// Without STREAM_FLAG_HEADER nothing is read or written and the newest version is assumed.
bool TDataStreamInterface::processHeader() {
    if (!(m_flags & STREAM_FLAG_HEADER)) {
        setVersion(STREAM_VERSION_FTRM);
        return true;
    }
    switch (m_mode) {
    case STREAM_MODE_READ:
        return readHeader();
    case STREAM_MODE_READWRITE:
        // An existing store keeps its own header: writing "fTRM" over an older tag would
        // leave older values under a newer version.
        if (getSize() > 0)
            return readHeader();
        // An empty read-write store has no header yet, so it gets one just as a new stream does.
        [[fallthrough]];
    case STREAM_MODE_CREATE:
    case STREAM_MODE_APPEND:
        writeLongword(STREAM_VERSION_FTRM);
        setVersion(STREAM_VERSION_FTRM);
        // Taken from the position rather than set to 4, because an appended header sits behind the
        // older contents of the file.
        m_positionStart = getPosition();
        return true;
    default:
        return true;
    }
}

// A position can lie beyond the end, after a seek for example; that counts as nothing remaining,
// not as a negative number.
int64_t TDataStreamInterface::getRemaining() {
    return std::max<int64_t>(getSize() - getPosition(), 0);
}

int32_t TDataStreamInterface::getDataSize(int32_t Atype) {
    switch (Atype) {
    case STREAM_TYPE_BOOL:
    case STREAM_TYPE_BYTE:
        return 1;
    case STREAM_TYPE_WORD:
        return 2;
    case STREAM_TYPE_LONGWORD:
    case STREAM_TYPE_INT:
    case STREAM_TYPE_SINGLE:
        return 4;
    case STREAM_TYPE_DOUBLE:
        return 8;
    case STREAM_TYPE_EXTENDED:
        return EXTENDED_SIZE;
    case STREAM_TYPE_GUID:
        return 16;
    default:
        // An unknown type has size 0, so readT leaves the target alone and writeT writes nothing,
        // and neither sets an error for it.
        return 0;
    }
}

// Reads one whole value or sets RESULT_READ_SHORT. A short read may still have changed part of the
// target: with two bytes left in a memory stream, readInt overwrites two of the four bytes of its
// argument and then fails. Callers that need the old value on failure must read into a local
// first, as readBool does.
bool TDataStreamInterface::readValue(int32_t Asize, void* Adata) {
    if (m_flags & STREAM_FLAG_VALUEFLAGS) {
        uint8_t flag = 0;
        // Only a flag of 0 means that a value follows; a missing or different flag fails before
        // the target is touched.
        if (readBuffer(1, &flag) != 1 || flag != 0) {
            setError(RESULT_READ_SHORT);
            return false;
        }
    }
    if (Asize <= 0)
        return true;
    if (readBuffer(Asize, Adata) < Asize) {
        setError(RESULT_READ_SHORT);
        return false;
    }
    return true;
}

void TDataStreamInterface::writeValue(int32_t Asize, const void* Adata) {
    // writeBuffer may return -1 without setting an error itself, as the memory stream does, so the
    // failure is recorded here.
    if (Asize > 0 && writeBuffer(Asize, Adata) < Asize)
        setError(RESULT_WRITE_SHORT);
}

void TDataStreamInterface::readBool(bool& Adata) {
    uint8_t b;
    if (readValue(1, &b))
        Adata = b != 0;
}

void TDataStreamInterface::readByte(uint8_t& Adata) {
    readValue(1, &Adata);
}

void TDataStreamInterface::readWord(uint16_t& Adata) {
    readValue(2, &Adata);
}

void TDataStreamInterface::readLongword(uint32_t& Adata) {
    readValue(4, &Adata);
}

void TDataStreamInterface::readInt(int32_t& Adata) {
    readValue(4, &Adata);
}

void TDataStreamInterface::readSingle(float& Adata) {
    readValue(4, &Adata);
}

void TDataStreamInterface::readDouble(double& Adata) {
    readValue(8, &Adata);
}

void TDataStreamInterface::readFloat(double& Adata) {
    if (m_genericFloat) {
        readValue(8, &Adata);
        return;
    }
    uint8_t raw[EXTENDED_SIZE];
    if (!readValue(EXTENDED_SIZE, raw))
        return;
    // The value is 10 bytes long, but a long double takes up more memory; the rest is padding and
    // plays no part in the number.
    long double value = 0;
    std::memcpy(&value, raw, EXTENDED_SIZE);
    // Extended values beyond the double range become infinities rather than relying on
    // an out-of-range conversion.
    if (std::isfinite(value) && std::fabs(value) > DBL_MAX)
        Adata = std::signbit(value) ? -HUGE_VAL : HUGE_VAL;
    else
        Adata = static_cast<double>(value);
}

void TDataStreamInterface::readGuid(TGUID& Adata) {
    readValue(sizeof(TGUID), &Adata);
}

void TDataStreamInterface::readFloat(TFloat2d& Adata) {
    readFloat(Adata.x);
    readFloat(Adata.y);
}

void TDataStreamInterface::readFloat(TFloat3d& Adata) {
    readFloat(Adata.x);
    readFloat(Adata.y);
    readFloat(Adata.z);
}

void TDataStreamInterface::readInt(TIndex2d& Adata) {
    readInt(Adata.a);
    readInt(Adata.b);
}

void TDataStreamInterface::readT(int32_t Atype, void* Adata) {
    readValue(getDataSize(Atype), Adata);
}

// Reads a count of type TLength and then that many characters. The count is in characters, not
// bytes: a count of 3 for UTF-16 text is followed by 6 bytes. With value flags, the count and the
// text each have their own flag byte. If the text is cut short, the result is empty rather than
// partial.
template <class TLength, class TText>
TText TDataStreamInterface::readCounted() {
    TLength length = 0;
    TText text;
    if (readValue(sizeof(TLength), &length) && length > 0) {
        text.resize(length);
        // The product fits an int32_t: the largest case is 65535 units of 2 bytes, or 131070
        // bytes.
        if (!readValue(static_cast<int32_t>(length * sizeof(typename TText::value_type)), text.data()))
            text.clear();
    }
    return text;
}

void TDataStreamInterface::readShortStr(std::string& Adata) {
    Adata = readCounted<uint8_t, std::string>();
}

void TDataStreamInterface::readNativeStr(std::string& Adata) {
    Adata = readCounted<uint16_t, std::string>();
}

void TDataStreamInterface::readWideStr(std::string& Adata) {
    // Old streams hold bytes in the ANSI code page with a 16-bit count, newer ones UTF-16 units
    // with a 16-bit count. The caller gets UTF-8 in both cases.
    if (!m_wideStrings) {
        Adata = TCodePage::get(ansiCodePage()).toUtf8(readCounted<uint16_t, std::string>());
        return;
    }
    Adata = utf16ToUtf8(readCounted<uint16_t, std::u16string>());
}

void TDataStreamInterface::writeBool(bool Adata) {
    // True is written as 0xFF, while readBool takes any byte other than zero as true.
    const uint8_t b = Adata ? 0xFF : 0x00;
    writeValue(1, &b);
}

void TDataStreamInterface::writeByte(uint8_t Adata) {
    writeValue(1, &Adata);
}

void TDataStreamInterface::writeWord(uint16_t Adata) {
    writeValue(2, &Adata);
}

void TDataStreamInterface::writeLongword(uint32_t Adata) {
    writeValue(4, &Adata);
}

void TDataStreamInterface::writeInt(int32_t Adata) {
    writeValue(4, &Adata);
}

void TDataStreamInterface::writeSingle(float Adata) {
    writeValue(4, &Adata);
}

void TDataStreamInterface::writeDouble(double Adata) {
    writeValue(8, &Adata);
}

void TDataStreamInterface::writeFloat(double Adata) {
    if (m_genericFloat) {
        writeValue(8, &Adata);
        return;
    }
    const long double value = Adata;
    // Writes the first 10 bytes of the long double, which hold the whole x87 value, and leaves out
    // its padding.
    writeValue(EXTENDED_SIZE, &value);
}

void TDataStreamInterface::writeGuid(const TGUID& Adata) {
    writeValue(sizeof(TGUID), &Adata);
}

void TDataStreamInterface::writeFloat(const TFloat2d& Adata) {
    writeFloat(Adata.x);
    writeFloat(Adata.y);
}

void TDataStreamInterface::writeFloat(const TFloat3d& Adata) {
    writeFloat(Adata.x);
    writeFloat(Adata.y);
    writeFloat(Adata.z);
}

void TDataStreamInterface::writeInt(const TIndex2d& Adata) {
    writeInt(Adata.a);
    writeInt(Adata.b);
}

void TDataStreamInterface::writeT(int32_t Atype, const void* Adata) {
    writeValue(getDataSize(Atype), Adata);
}

// Writes Acount characters behind their count; Atotal is the length before the caller shortened
// the text. The shortened text is written in full before the error is set, so count and text still
// agree. For example, writeShortStr with 300 bytes writes the count 255 and 255 bytes, then sets
// RESULT_WRITE_SHORT. After that a memory stream refuses further writes, and a file opened with
// STREAM_MODE_CREATE is not committed.
template <class TLength, class TChar>
void TDataStreamInterface::writeCounted(const TChar* Adata, size_t Acount, size_t Atotal) {
    const TLength length = static_cast<TLength>(Acount);
    writeValue(sizeof(TLength), &length);
    writeValue(static_cast<int32_t>(Acount * sizeof(TChar)), Adata);
    if (Acount < Atotal)
        setError(RESULT_WRITE_SHORT);
}

void TDataStreamInterface::writeShortStr(const std::string& Adata) {
    writeCounted<uint8_t>(Adata.data(), std::min<size_t>(Adata.size(), 0xFF), Adata.size());
}

void TDataStreamInterface::writeNativeStr(const std::string& Adata) {
    writeCounted<uint16_t>(Adata.data(), std::min(Adata.size(), MAX_LENGTH16), Adata.size());
}

void TDataStreamInterface::writeWideStr(const std::string& Adata) {
    if (!m_wideStrings) {
        writeNativeStr(TCodePage::get(ansiCodePage()).fromUtf8(Adata));
        return;
    }
    const std::u16string units = utf8ToUtf16(Adata);
    // With 65536 units of which the last two form a pair, the limit gives 65535; unit 65534 is
    // then a first half, so the length drops to 65534.
    size_t length = std::min(units.size(), MAX_LENGTH16);
    // Never keep the first half of a surrogate pair without its second.
    if (length < units.size() && units[length - 1] >= 0xD800 && units[length - 1] <= 0xDBFF)
        --length;
    writeCounted<uint16_t>(units.data(), length, units.size());
}

void TDataStreamInterface::writeClassName(const TObject& Aobject) {
    writeShortStr(Aobject.className());
}

TObjectClass TDataStreamInterface::readClass() {
    std::string name;
    readShortStr(name);
    return name.empty() ? nullptr : TClassRegistry::instance().find(name);
}

// Creates an object of the class named in the stream but reads none of its contents. The result is
// null for an empty name or a class without a factory, so callers must check it.
std::unique_ptr<TObject> TDataStreamInterface::readNewObject() {
    const TObjectClass objectClass = readClass();
    return objectClass && objectClass->factory ? objectClass->factory() : nullptr;
}

// Reads a raw block and returns the number of bytes received. Unlike readValue, it does not treat
// a short block as an error, and a failed read counts as 0 bytes. With value flags, one flag byte
// covers the whole block.
int32_t TDataStreamInterface::read(int32_t Asize, void* Adata) {
    if (m_flags & STREAM_FLAG_VALUEFLAGS) {
        uint8_t flag = 0;
        if (readBuffer(1, &flag) != 1)
            return 0;
        if (flag != 0) {
            setError(RESULT_READ_SHORT);
            return 0;
        }
    }
    if (Asize <= 0)
        return 0;
    return std::max(readBuffer(Asize, Adata), 0);
}

// Returns the result of writeBuffer unchanged, so it can be -1 with no error set; callers must
// check the count.
int32_t TDataStreamInterface::write(int32_t Asize, const void* Adata) {
    return writeBuffer(Asize, Adata);
}

// Only old streams contain these filler bytes. readSkip and writeSkip must be called at matching
// places with the same size, or the values after them shift.
void TDataStreamInterface::readSkip(int32_t Asize) {
    if (m_version == STREAM_VERSION_STRM)
        setPosition(getPosition() + Asize);
}

void TDataStreamInterface::writeSkip(int32_t Asize) {
    if (m_version != STREAM_VERSION_STRM)
        return;
    static constexpr uint8_t zeros[2] = {0, 0};
    // Goes in steps of two, the size of the zero array; a size of 5 is written as 2, 2 and 1
    // bytes.
    for (int32_t left = Asize; left > 0; left -= 2)
        writeValue(std::min(left, 2), zeros);
}

// Goes back to the first value behind the header, whereas nullifyStream goes back to the very
// first byte, header included.
void TDataStreamInterface::nullify() {
    setPosition(m_positionStart);
}

void TDataStreamInterface::nullifyStream() {
    setPosition(0);
}

// --- TDataStreamHeap -----------------------------------------------------------------

TDataStreamHeap::TDataStreamHeap(uint32_t Aflags)
    : TDataStreamInterface(STREAM_MODE_CREATE, Aflags & ~STREAM_FLAG_NOTOWNED) {
    startStream();
}

// Takes over the block. Each initializer uses the member before it, so the class must declare
// m_buffer, m_stream and m_size in this order. A null block gives an empty stream, whatever Asize
// says.
TDataStreamHeap::TDataStreamHeap(std::unique_ptr<uint8_t[]> Adata, int64_t Asize, uint32_t Aflags)
    : TDataStreamInterface(STREAM_MODE_READ, Aflags & ~STREAM_FLAG_NOTOWNED), m_buffer(std::move(Adata)),
      m_stream(m_buffer.get()), m_size(m_stream ? std::max<int64_t>(Asize, 0) : 0) {
    startStream();
}

// Only refers to the caller's memory, which must stay valid and in place as long as the stream is
// read.
TDataStreamHeap::TDataStreamHeap(const void* Adata, int64_t Asize, uint32_t Aflags)
    : TDataStreamInterface(STREAM_MODE_READ, Aflags | STREAM_FLAG_NOTOWNED),
      m_stream(static_cast<const uint8_t*>(Adata)), m_size(m_stream ? std::max<int64_t>(Asize, 0) : 0) {
    startStream();
}

TDataStreamHeap::TDataStreamHeap(const TStream& Astream)
    : TDataStreamInterface(STREAM_MODE_READ, STREAM_FLAG_NOTOWNED) {
    // Loaded once into a local, so the pointer that is tested is also the one that is called.
    const TRawMemoryLookup lookup = g_rawMemoryLookup.load();
    int64_t size = 0;
    m_stream = lookup ? lookup(Astream, size) : nullptr;
    m_size = m_stream ? std::max<int64_t>(size, 0) : 0;
    startStream();
}

// For a read stream m_size is the length of the data. For a written one it is the capacity of the
// block, and m_writesize is the length.
int64_t TDataStreamHeap::getSize() {
    return m_mode == STREAM_MODE_READ ? m_size : m_writesize;
}

// Returns -1 once an error is set, 0 at or beyond the end, and otherwise as many bytes as are
// left, which may be fewer than asked for.
int32_t TDataStreamHeap::readBuffer(int32_t Asize, void* Abuffer) {
    if (m_error != 0)
        return -1;
    const int64_t size = getSize();
    if (Asize <= 0 || m_position < 0 || m_position >= size)
        return 0;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(Asize, size - m_position));
    std::memcpy(Abuffer, m_stream + m_position, n);
    m_position += n;
    return n;
}

int32_t TDataStreamHeap::writeBuffer(int32_t Asize, const void* Abuffer) {
    // A read stream's block may be the caller's and is never written. Memory streams
    // stay below 2 GiB, the limit of the sizes stored with their contents.
    if (m_error != 0 || Asize <= 0 || m_mode == STREAM_MODE_READ || m_position < 0 ||
        m_position > HEAP_LIMIT - Asize)
        return -1;
    // The check above keeps this sum within HEAP_LIMIT. As an example of growth, a full block of
    // 32768 bytes that needs one more asks for 49152, which reserve rounds up to 65536.
    const int64_t needed = m_position + Asize;
    // Grows at least by half, so that long streams are not copied over and over.
    if (needed > m_size && !reserve(std::min(std::max(needed, m_size + m_size / 2), HEAP_LIMIT)))
        return -1;
    // A gap left by a position beyond everything written reads as zeros.
    if (m_position > m_filled)
        std::memset(m_buffer.get() + m_filled, 0, m_position - m_filled);
    std::memcpy(m_buffer.get() + m_position, Abuffer, Asize);
    m_position = needed;
    // The stream ends where the last write ended. After 100 bytes, a seek to 10 and a write of 4,
    // the length is 14, while m_filled stays at 100.
    m_writesize = m_position;
    m_filled = std::max(m_filled, needed);
    return Asize;
}

// Accepts any position, even a negative one; readBuffer and writeBuffer check it when it is used.
bool TDataStreamHeap::setPosition(int64_t Aposition) {
    m_position = Aposition;
    return true;
}

// Makes the capacity at least Asize and never shrinks it. A failed allocation leaves the old block
// and its contents as they were. Growth moves the data, so pointers from getBufferPosition are no
// longer valid afterwards.
bool TDataStreamHeap::reserve(int64_t Asize) {
    if (m_mode == STREAM_MODE_READ || Asize > HEAP_LIMIT)
        return false;
    if (Asize <= m_size)
        return true;
    // Whole 32 KiB steps, below them a power of two from 256 bytes: most streams (a record, a
    // small document) hold a few hundred bytes and need not take 32 KiB each. The new memory
    // is left as it comes: only the bytes written so far are carried over, and nothing beyond
    // them is ever read before it is written or zeroed.
    const int64_t capacity =
        Asize < HEAP_GROWTH ? std::max<int64_t>(std::bit_ceil(static_cast<uint64_t>(Asize)), HEAP_SMALLEST)
                            : std::min((Asize + HEAP_GROWTH - 1) / HEAP_GROWTH * HEAP_GROWTH, HEAP_LIMIT);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (!grown)
        return false;
    // Copies up to m_filled, not m_writesize, because bytes beyond a shortened end still count as
    // filled and writeBuffer will not zero them.
    if (m_filled > 0)
        std::memcpy(grown.get(), m_buffer.get(), m_filled);
    m_buffer = std::move(grown);
    // Reads go through m_stream, so it must follow the new block.
    m_stream = m_buffer.get();
    m_size = capacity;
    return true;
}

// Copies the whole stream from its first byte, header included, wherever the position is. The
// caller owns the copy, which is a valid pointer even for size 0.
std::unique_ptr<uint8_t[]> TDataStreamHeap::getStreamCopy() {
    const int64_t size = getSize();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    if (size > 0)
        std::memcpy(copy.get(), m_stream, size);
    return copy;
}

// A position exactly at the end gives a pointer one past the last byte, which must not be read;
// check getRemaining first.
const uint8_t* TDataStreamHeap::getBufferPosition() {
    if (!m_stream || m_position < 0 || m_position > getSize())
        return nullptr;
    return m_stream + m_position;
}

bool TDataStreamHeap::writeToFile(const std::string& Afilename) {
    return fileSave(Afilename, m_stream, getSize());
}

// --- TDataStreamFile -----------------------------------------------------------------

TDataStreamFile::TDataStreamFile(const std::string& Afilename, int32_t Amode, uint32_t Aflags)
    : TDataStreamInterface(Amode, Aflags), m_filename(Afilename) {
    startStream();
}

// The result of close is lost here, so a writer that must know whether the file was stored calls
// close itself first.
TDataStreamFile::~TDataStreamFile() {
    close();
}

int32_t TDataStreamFile::handle() const {
    return m_stream ? m_stream->handle() : -1;
}

// Returns true only if everything was committed. An earlier error stops the commit only for a
// created file; the other modes still commit. A second call returns false and leaves the error
// alone.
bool TDataStreamFile::close() {
    if (!m_stream)
        return false;
    // A created file with an error is dropped, so the old file stays whole.
    const bool ok =
        (m_mode != STREAM_MODE_CREATE || m_error == 0) && m_stream->commit() && !m_stream->writeFailed();
    m_stream.reset();
    if (!ok)
        setError(RESULT_WRITE_SHORT);
    return ok;
}

// Opens the file according to the mode and then lets the base class handle the header. The order
// matters, because the base class reads, writes and asks for the size through the opened file.
bool TDataStreamFile::processHeader() {
    switch (m_mode) {
    case STREAM_MODE_READ:
    case STREAM_MODE_READWRITE:
        m_stream =
            m_mode == STREAM_MODE_READ ? openReadStreamRetry(m_filename) : openWriteStreamRetry(m_filename);
        if (!m_stream)
            setError(RESULT_CANNOT_OPEN);
        break;
    case STREAM_MODE_CREATE:
        m_stream = createReplacingStreamRetry(m_filename);
        if (!m_stream)
            setError(RESULT_CANNOT_CREATE);
        break;
    case STREAM_MODE_APPEND:
        m_stream = openWriteStreamRetry(m_filename);
        if (!m_stream) {
            setError(RESULT_CANNOT_CREATE);
            break;
        }
        // Appending starts at the old end of the file, so nullify returns to the start of the
        // appended part and not to the start of the file.
        m_positionStart = streamSize(m_stream.get());
        m_stream->seek(m_positionStart);
        break;
    default:
        setError(RESULT_UNSUPPORTED);
        break;
    }
    // Measured before the header is handled, because a read-write stream uses the size to decide
    // between reading a header and writing one.
    m_size = streamSize(m_stream.get());
    m_validsize = true;
    return TDataStreamInterface::processHeader();
}

// A file open for reading keeps the size measured at opening. In the other modes writeBuffer marks
// the size as outdated, and it is measured again at the next call.
int64_t TDataStreamFile::getSize() {
    if (m_mode != STREAM_MODE_READ && !m_validsize) {
        m_size = streamSize(m_stream.get());
        m_validsize = true;
    }
    return m_size;
}

int32_t TDataStreamFile::readBuffer(int32_t Asize, void* Abuffer) {
    if (!m_stream)
        return -1;
    const int32_t n = m_stream->read(Abuffer, Asize);
    if (n < 0)
        // A read first writes out what was collected, which may be what failed.
        setError(m_stream->writeFailed() ? RESULT_WRITE_SHORT : RESULT_READ_SHORT);
    return n;
}

int32_t TDataStreamFile::writeBuffer(int32_t Asize, const void* Abuffer) {
    if (!m_stream)
        return -1;
    // The file is open for reading only: the write would fail, but only once the buffer
    // is written out, too late for the writer to learn of it.
    if (m_mode == STREAM_MODE_READ) {
        setError(RESULT_WRITE_SHORT);
        return -1;
    }
    // Cleared before the write, so the size is measured again even if the write fails.
    m_validsize = false;
    const int32_t n = m_stream->write(Abuffer, Asize);
    if (n < 0)
        setError(RESULT_WRITE_SHORT);
    return n;
}

int64_t TDataStreamFile::getPosition() {
    return m_stream ? m_stream->position() : 0;
}

bool TDataStreamFile::setPosition(int64_t Aposition) {
    return m_stream && m_stream->seek(Aposition);
}

// Without an open file there is nothing to write out, and that counts as success.
bool TDataStreamFile::flush() {
    if (m_stream && !m_stream->flush()) {
        setError(RESULT_WRITE_SHORT);
        return false;
    }
    return true;
}

} // namespace vx
