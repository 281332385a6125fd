#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UResultCodes.h"
#include "platform/Guid.h"

namespace vx {

class TBufferedFileStream;
class TStream;
struct TFloat2d;
struct TFloat3d;
struct TIndex2d;

// Version tags of the 4-byte stream header, compared as little-endian 32-bit numbers.
// Writers always produce "fTRM"; readers accept every tag from "STRM" to "fTRM". "STRM"
// streams store floats as 80-bit extended values and strings as 8-bit ANSI text.
inline constexpr uint32_t STREAM_VERSION_STRM = 0x4D525453; // "STRM"
inline constexpr uint32_t STREAM_VERSION_FTRM = 0x4D525466; // "fTRM"

// Stream modes.
inline constexpr int32_t STREAM_MODE_READ = 0;
inline constexpr int32_t STREAM_MODE_READWRITE = 1; // an existing store
inline constexpr int32_t STREAM_MODE_CREATE = 2;
inline constexpr int32_t STREAM_MODE_APPEND = 3;

// Stream flags.
inline constexpr uint32_t STREAM_FLAG_HEADER = 1;     // the stream has a version header
inline constexpr uint32_t STREAM_FLAG_NOTOWNED = 2;   // a memory stream does not own its buffer
inline constexpr uint32_t STREAM_FLAG_VALUEFLAGS = 4; // every value read is preceded by a flag byte

// Value type codes (getDataSize gives their sizes).
inline constexpr int32_t STREAM_TYPE_BOOL = 1;
inline constexpr int32_t STREAM_TYPE_BYTE = 2;
inline constexpr int32_t STREAM_TYPE_WORD = 3;
inline constexpr int32_t STREAM_TYPE_LONGWORD = 4;
inline constexpr int32_t STREAM_TYPE_INT = 5;
inline constexpr int32_t STREAM_TYPE_SINGLE = 6;
inline constexpr int32_t STREAM_TYPE_DOUBLE = 7;
inline constexpr int32_t STREAM_TYPE_EXTENDED = 8;
inline constexpr int32_t STREAM_TYPE_GUID = 9;

// A sequence of typed little-endian values with an optional version header. Loaders read
// all their values and then test error(): no reader or writer throws. Positions and
// sizes are 64-bit so that large caches work; single transfers are limited to 2 GiB.
class TDataStreamInterface : public TObject {
    VX_CLASS(TDataStreamInterface)
public:
    ~TDataStreamInterface() override = default;
    TDataStreamInterface(const TDataStreamInterface&) = delete;
    TDataStreamInterface& operator=(const TDataStreamInterface&) = delete;

    int32_t mode() const { return m_mode; }
    uint32_t version() const { return m_version; }
    // The first error recorded (a shared result code: RESULT_CANNOT_OPEN, RESULT_CANNOT_CREATE,
    // RESULT_BAD_FORM for a bad or missing header, RESULT_READ_SHORT, RESULT_WRITE_SHORT,
    // RESULT_UNSUPPORTED for an unknown mode); it stays until the stream is destroyed.
    int32_t error() const { return m_error; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t Aflags) { m_flags = Aflags; }
    // Position of the first value (after the header, or the old end of an appended file).
    int64_t positionStart() const { return m_positionStart; }
    // Records Aerror unless an error is recorded already.
    void setError(int32_t Aerror);

    // Storage.
    virtual int64_t getSize() = 0;
    // Up to Asize bytes from the current position. Gives how many arrived: 0 at the end,
    // -1 for a stream that cannot be read.
    virtual int32_t readBuffer(int32_t Asize, void* Abuffer) = 0;
    // Writes Asize bytes at the current position; the count written, -1 when it cannot.
    virtual int32_t writeBuffer(int32_t Asize, const void* Abuffer) = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t Aposition) = 0;
    // Bytes between the current position and the end (0 when positioned beyond it):
    // the upper bound for any count or length read from the stream.
    int64_t getRemaining();

    // Typed readers. A short read, or a nonzero or missing value flag byte, records
    // error 21; the destination keeps whatever was not overwritten.
    void readBool(bool& Adata);
    void readByte(uint8_t& Adata);
    void readWord(uint16_t& Adata);
    void readLongword(uint32_t& Adata);
    void readInt(int32_t& Adata);
    void readSingle(float& Adata);
    void readDouble(double& Adata);
    // The stream's float: an 8-byte double, or a 10-byte extended value in "STRM" streams.
    void readFloat(double& Adata);
    void readGuid(TGUID& Adata);
    // Points component by component as floats, index pairs as two integers.
    void readFloat(TFloat2d& Adata);
    void readFloat(TFloat3d& Adata);
    void readInt(TIndex2d& Adata);
    // A value of type code Atype, getDataSize(Atype) raw bytes.
    void readT(int32_t Atype, void* Adata);
    // 8-bit length, then the bytes (8-bit text, kept as it is).
    void readShortStr(std::string& Adata);
    // 16-bit length, then the bytes (kept as they are).
    void readNativeStr(std::string& Adata);
    // 16-bit count of UTF-16 code units, then the units; ANSI text in "STRM" streams.
    // Gives UTF-8; unpaired surrogates become U+FFFD.
    void readWideStr(std::string& Adata);

    // Typed writers. A short write records error 22. Values are never preceded by flag
    // bytes, whatever the flags say.
    void writeBool(bool Adata);
    void writeByte(uint8_t Adata);
    void writeWord(uint16_t Adata);
    void writeLongword(uint32_t Adata);
    void writeInt(int32_t Adata);
    void writeSingle(float Adata);
    void writeDouble(double Adata);
    void writeFloat(double Adata);
    void writeGuid(const TGUID& Adata);
    void writeFloat(const TFloat2d& Adata);
    void writeFloat(const TFloat3d& Adata);
    void writeInt(const TIndex2d& Adata);
    void writeT(int32_t Atype, const void* Adata);
    // At most 255 bytes: a longer text is cut there and records error 22, since the
    // stored text would not be the caller's.
    void writeShortStr(const std::string& Adata);
    // At most 65,535 bytes; a longer text is cut and records error 22.
    void writeNativeStr(const std::string& Adata);
    // Adata is UTF-8 (invalid sequences are written as U+FFFD). At most 65,535 code
    // units; a longer text is cut before the unit that does not fit (never inside a
    // surrogate pair) and records error 22.
    void writeWideStr(const std::string& Adata);

    // Polymorphic objects are stored as their class name (a short string) followed by
    // their own data. writeClassName writes the name; readClass reads one and gives the
    // registered class (null for an unknown name or after an error); readNewObject
    // makes an object of that class (null when the class is unknown or abstract).
    void writeClassName(const TObject& Aobject);
    TObjectClass readClass();
    std::unique_ptr<TObject> readNewObject();

    // Raw read of Asize bytes honouring the value flag byte (one flag byte before the
    // whole block), without a short-read check; the byte count read.
    int32_t read(int32_t Asize, void* Adata);
    // Raw writeBuffer, no check.
    int32_t write(int32_t Asize, const void* Adata);

    // Only for "STRM" streams (older layouts held padding): skip or write Asize zero bytes.
    void readSkip(int32_t Asize);
    void writeSkip(int32_t Asize);

    // Back to the first value, or to byte 0.
    void nullify();
    void nullifyStream();

    // Size in bytes of a value type code; 0 for an unknown code.
    static int32_t getDataSize(int32_t Atype);

protected:
    TDataStreamInterface(int32_t Amode, uint32_t Aflags);
    // Reads or writes the header; concrete classes call startStream() at the end of
    // their constructor, which runs it and records error 13 when it fails.
    virtual bool processHeader();
    void startStream();
    void setVersion(uint32_t Aversion);

    int32_t m_mode;
    uint32_t m_version = STREAM_VERSION_FTRM;
    int32_t m_error = 0;
    uint32_t m_flags;
    int32_t m_formatFloat = STREAM_TYPE_DOUBLE;
    int32_t m_formatInt = STREAM_TYPE_INT;
    bool m_wideStrings = true;
    bool m_genericFloat = true;
    int64_t m_positionStart = 0;

private:
    // The typed-read rule: value flag byte, then Asize bytes; false (and error 21) when
    // the value did not arrive whole.
    bool readValue(int32_t Asize, void* Adata);
    void writeValue(int32_t Asize, const void* Adata);
    // A length of type TLength, then that many characters by the typed-read rule; a text
    // cut short reads as empty.
    template <class TLength, class TText>
    TText readCounted();
    // The length Acount and the first Acount of the Atotal characters; a text cut to fit
    // records error 22, since what is stored is not the caller's text.
    template <class TLength, class TChar>
    void writeCounted(const TChar* Adata, size_t Acount, size_t Atotal);
    // The header of a stream being read: optional zero byte, then the tag.
    bool readHeader();
};

// The memory block behind one of the engine's memory streams: its address, with its size
// in Asize; null for a stream that holds no memory block. Core cannot reach the engine, so
// the engine layer registers the lookup.
using TRawMemoryLookup = const uint8_t* (*)(const TStream& Astream, int64_t& Asize);
void setRawMemoryLookup(TRawMemoryLookup Alookup);

// A stream in memory. A read stream works over a given block; a write stream (mode 2)
// grows its own buffer.
class TDataStreamHeap : public TDataStreamInterface {
    VX_CLASS(TDataStreamHeap)
public:
    // A write stream (mode 2), empty.
    explicit TDataStreamHeap(uint32_t Aflags = 0);
    // A read stream (mode 0) that owns Adata.
    TDataStreamHeap(std::unique_ptr<uint8_t[]> Adata, int64_t Asize, uint32_t Aflags);
    // A read stream (mode 0) over the caller's block, which must outlive the stream;
    // STREAM_FLAG_NOTOWNED is set.
    TDataStreamHeap(const void* Adata, int64_t Asize, uint32_t Aflags);
    // A read stream (mode 0, no header) over the memory of an engine memory stream, which
    // must outlive the stream unchanged; STREAM_FLAG_NOTOWNED is set. Any other stream gives
    // an empty stream, whose first read records RESULT_READ_SHORT.
    explicit TDataStreamHeap(const TStream& Astream);

    // The buffer (null while a write stream holds nothing).
    const uint8_t* stream() const { return m_stream; }

    int64_t getSize() override;
    int32_t readBuffer(int32_t Asize, void* Abuffer) override;
    // Takes all Asize bytes (the count is Asize) or none (-1): memory either grows enough
    // or the write fails, so a part-written value cannot happen.
    int32_t writeBuffer(int32_t Asize, const void* Abuffer) override;
    int64_t getPosition() override { return m_position; }
    bool setPosition(int64_t Aposition) override;
    // Makes room for Asize bytes in all, so that writing up to there does not grow the buffer
    // again; false for a read stream, beyond 2 GiB or without the memory (the stream stays
    // as it was).
    bool reserve(int64_t Asize);

    // A copy of the getSize() bytes.
    std::unique_ptr<uint8_t[]> getStreamCopy();
    // The address of the current position in the buffer; null when the position lies
    // outside it.
    const uint8_t* getBufferPosition();
    // Saves the getSize() bytes to Afilename (replaced only when the whole file is written).
    bool writeToFile(const std::string& Afilename);

private:
    std::unique_ptr<uint8_t[]> m_buffer; // owned storage
    const uint8_t* m_stream = nullptr;   // owned or the caller's
    int64_t m_position = 0;
    int64_t m_size = 0;      // the bytes held (read) or allocated (write)
    int64_t m_writesize = 0; // the logical size while writing
    int64_t m_filled = 0;    // while writing: the bytes ever written or zeroed, from the start
};

// A stream on a file, read and written through an 8 MiB buffer.
//
// Mode 2 (create) replaces the file atomically: everything is written to a temporary
// file beside it, which takes the file's name only when the stream is closed (close() or
// the destructor) without an error recorded. A stream with an error, or a process that
// dies first, leaves the old file as it was. Only where the folder refuses new files is
// the file truncated and written in place. Modes 1 (update) and 3 (append) change the
// file in place, as they must keep its other bytes.
class TDataStreamFile : public TDataStreamInterface {
    VX_CLASS(TDataStreamFile)
public:
    // Opens Afilename: mode 0 to read, 1 to read and write an existing file, 2 to create
    // it anew (read and write), 3 to append. Failures are errors 11, 12 or 30.
    TDataStreamFile(const std::string& Afilename, int32_t Amode, uint32_t Aflags);
    // Closes as close() does, without the result.
    ~TDataStreamFile() override;

    // Writes out what is buffered and closes the file; a created file then replaces the
    // old one unless an error is recorded. True when the content is in place; false
    // (error 22 recorded when none was) otherwise. The stream is closed afterwards.
    bool close();

    const std::string& filename() const { return m_filename; }
    bool isOpen() const { return m_stream != nullptr; }
    // The open file the bytes go to (in mode 2 the temporary file until close()); -1 when
    // closed. For positioned reads beside the stream: buffered bytes reach it on flush().
    int32_t handle() const;

    int64_t getSize() override;
    int32_t readBuffer(int32_t Asize, void* Abuffer) override;
    int32_t writeBuffer(int32_t Asize, const void* Abuffer) override;
    int64_t getPosition() override;
    bool setPosition(int64_t Aposition) override;
    // Writes buffered bytes to the file (in mode 2 to the temporary file, so the old
    // file stays until close()); a failure records error 22.
    bool flush();

protected:
    bool processHeader() override;

private:
    std::string m_filename;
    std::unique_ptr<TBufferedFileStream> m_stream;
    bool m_validsize = false;
    int64_t m_size = 0;
};

} // namespace vx
