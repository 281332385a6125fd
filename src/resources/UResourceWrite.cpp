/*
 * Builds a resource file front to back: entry bytes, then the sorted index, then a trailer. Data
 * from memory, streams, pictures and string tables ends in appendEntry, while the callback form
 * writes straight through TEntryStream; both start with beginEntry, which settles the offset, and
 * finish by moving m_end and adding an index record. An error set on the file stream blocks later
 * entries and keeps close() from writing the index. Call newFile or continueFile before the first
 * entry, and close() after the last to learn whether the file was completed.
 */
#include "resources/UResourceWrite.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourcePacker.h"
#include "resources/UStringResource.h"

namespace vx {

VX_REGISTER_CLASS(TResourceWrite, TResource)

namespace {

// The index is written in pieces of this many records.
constexpr int32_t INDEX_CHUNK = 1 << 16;
// Entry data of a continued file is copied in pieces of this many bytes.
constexpr int64_t COPY_CHUNK = 1 << 20;

void logWarning(const std::string& Aline) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(Aline);
}

// A write stream that keeps nothing: it measures what a writer would put into a memory
// stream with the same flags (the header included, the size the position after the last
// write).
class TMeasureStream : public TDataStreamInterface {
public:
    explicit TMeasureStream(uint32_t Aflags) : TMeasureStream(Aflags, true) {}

    int64_t getSize() override { return m_size; }
    int32_t readBuffer(int32_t, void*) override { return -1; }
    int32_t writeBuffer(int32_t Asize, const void*) override {
        if (!canWrite(Asize))
            return -1;
        m_position += Asize;
        // The size follows the position, not the highest byte reached: 10 bytes, a move back to 2
        // and 4 more bytes give a size of 6.
        m_size = m_position;
        return Asize;
    }
    int64_t getPosition() override { return m_position; }
    bool setPosition(int64_t Aposition) override {
        m_position = Aposition;
        return true;
    }

protected:
    // The header is written by the class that is made, once its own writing works.
    TMeasureStream(uint32_t Aflags, bool AstartNow)
        : TDataStreamInterface(STREAM_MODE_CREATE, Aflags & ~STREAM_FLAG_NOTOWNED) {
        // A virtual call from this constructor reaches this class's writeBuffer even when a
        // TEntryStream is being made. The derived class therefore passes false and starts the
        // stream itself, or the header would be counted but not put into the file.
        if (AstartNow)
            startStream();
    }
    bool canWrite(int32_t Asize) const { return m_error == 0 && Asize > 0 && m_position >= 0; }

    int64_t m_position = 0;

private:
    int64_t m_size = 0;
};

// The write stream of an entry written in place: every byte goes on to the resource file at
// the entry's place, and the stream measures it as a memory stream would.
class TEntryStream : public TMeasureStream {
public:
    // Afile must already stand at the entry's place, as beginEntry leaves it, because that
    // position becomes the base of the entry's own positions.
    TEntryStream(TDataStreamFile& Afile, uint32_t Aflags)
        : TMeasureStream(Aflags, false), m_file(&Afile), m_start(Afile.getPosition()) {
        startStream();
    }

    int32_t writeBuffer(int32_t Asize, const void* Abuffer) override {
        if (!canWrite(Asize))
            return -1;
        // Awrite may move within the entry or load other entries from the same file, so the place
        // is worked out anew: with m_start 500 and m_position 20 the file has to stand at 520.
        if (m_file->getPosition() != m_start + m_position)
            m_file->setPosition(m_start + m_position);
        if (m_file->writeBuffer(Asize, Abuffer) != Asize) {
            setError(RESULT_WRITE_SHORT);
            return -1;
        }
        return TMeasureStream::writeBuffer(Asize, Abuffer);
    }

private:
    TDataStreamFile* m_file;
    int64_t m_start;
};

} // namespace

TResourceWrite::~TResourceWrite() {
    // The result is lost here, so a caller that has to know about a failure calls close() first.
    close();
}

void TResourceWrite::reset() {
    TResource::reset();
    m_end = -1;
}

void TResourceWrite::newFile(const std::string& Afilename, int32_t Aversion, int32_t Atag) {
    // A file still open is dropped here without index and trailer; finish it with close() first if
    // it is to be kept.
    reset();
    // A failure to create the file is not returned: it stays in the stream, and beginEntry hands
    // it to the first write.
    setStream(std::make_unique<TDataStreamFile>(Afilename, STREAM_MODE_CREATE, 0), Afilename);
    m_version = Aversion;
    m_tag = Atag;
}

// Copies the old entry bytes unchanged to the same offsets of the new file and then takes over the
// old records as they are. After a failed copy the old file is still in place, because only a
// close() without error replaces it.
int32_t TResourceWrite::continueFile(const std::string& Afilename) {
    reset();
    TResource old;
    if (const int32_t result = old.loadResourceFile(Afilename, STREAM_MODE_READ); result != 0)
        return result;
    int64_t dataEnd = 0;
    for (int32_t i = 1; i <= old.getCount(); ++i) {
        const TResourceData* record = old.getItemData(i);
        // The index need not be in file order, so the largest end counts, summed in 64 bits
        // because offset plus size can pass the 32-bit range. Entries at 0 with 100 bytes and at
        // 100 with 50 bytes give 150, the place of the first new entry.
        dataEnd = std::max(dataEnd, int64_t{record->offset} + record->size);
    }
    // The entries go to a new file that replaces the old one only when it is closed: until
    // then a crash leaves the old file, complete and readable. Its old index and trailer
    // are not copied, so the continued file holds no dead bytes.
    newFile(Afilename, old.version(), old.tag());
    TDataStreamFile* out = stream();
    if (out->error() != 0)
        return out->error();
    // A plain stream gives the bytes as stored; loading the entries through old would unscramble
    // them.
    TDataStreamFile source(Afilename, STREAM_MODE_READ, 0);
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(dataEnd, COPY_CHUNK)));
    for (int64_t done = 0; done < dataEnd && out->error() == 0;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(dataEnd - done, COPY_CHUNK));
        // A short read is set as an error on the output too, so that close() does not put an
        // incomplete copy in place.
        if (source.readBuffer(n, chunk.data()) != n || out->writeBuffer(n, chunk.data()) != n)
            out->setError(RESULT_WRITE_SHORT);
        done += n;
    }
    if (out->error() != 0)
        return out->error();
    // The records go in only after the whole copy worked. Their offsets still hold because the
    // data starts at 0 in both files.
    for (int32_t i = 1; i <= old.getCount(); ++i)
        addIndexEntry(*old.getItemData(i));
    m_end = dataEnd;
    return 0;
}

int32_t TResourceWrite::beginEntry(std::string_view Arid, int32_t& Aposition) {
    TDataStreamFile* out = stream();
    if (!out)
        return RESULT_CANNOT_CREATE;
    // An earlier failure also refuses this entry, because the file may hold bytes that no record
    // describes.
    if (out->error() > 0)
        return out->error();
    // A second entry of an id would lie in the file where no read can reach it.
    if (isIndexed(Arid))
        return RESULT_UNSUPPORTED;
    // The end of the file is asked once; after that every append moves it.
    if (m_end < 0)
        m_end = out->getSize();
    // Only the start of an entry is limited here: one at 2147483600 with 1000 bytes is still
    // accepted, and the next one is refused.
    if (m_end > INT32_MAX)
        return RES_ERROR_TOO_LARGE;
    // Loading an entry from the file being written moves its position, so it is put back before an
    // append.
    if (out->getPosition() != m_end)
        out->setPosition(m_end);
    Aposition = static_cast<int32_t>(m_end);
    return 0;
}

// Writes the bytes first, then moves m_end, then adds the record, so a failed write leaves no
// record behind. Aflags describes what the bytes already are; Ascramble asks for scrambling here
// and adds its flag.
int32_t TResourceWrite::appendEntry(std::string_view Arid, uint16_t Atyp, int32_t Atag, const uint8_t* Abytes,
                                    int32_t Asize, int32_t AsizeUnPack, uint8_t Aflags, bool Ascramble) {
    int32_t position = 0;
    if (const int32_t refused = beginEntry(Arid, position); refused != 0)
        return refused;
    TDataStreamFile* out = stream();
    int32_t written;
    if (Ascramble) {
        std::vector<uint8_t> copy(Abytes, Abytes + Asize);
        scrambleBuffer(copy.data(), Asize);
        written = out->writeBuffer(Asize, copy.data());
        Aflags |= RES_FLAG_SCRAMBLED;
    } else {
        // An empty entry writes nothing but still gets a record, with size 0 and the offset that
        // the next entry will share.
        written = Asize > 0 ? out->writeBuffer(Asize, Abytes) : 0;
    }
    if (written != Asize) {
        out->setError(RESULT_WRITE_SHORT);
        return out->error();
    }
    m_end += Asize;
    addIndexEntry(Arid, Atyp, Aflags, position, Asize, AsizeUnPack, Atag);
    return 0;
}

int32_t TResourceWrite::write(std::string_view Arid, const void* Asource, int32_t Asize, uint16_t Atyp,
                              int32_t Atag, bool Acrypt) {
    if (Asize < 0)
        return RESULT_UNSUPPORTED;
    return appendEntry(Arid, Atyp, Atag, static_cast<const uint8_t*>(Asource), Asize, Asize, 0, Acrypt);
}

int32_t TResourceWrite::writePacked(std::string_view Arid, const void* Asource, int32_t Asize, uint16_t Atyp,
                                    int32_t Atag) {
    // The buffer below takes Asize + 2 bytes, and that sum has to fit in 32 bits.
    if (Asize < 0 || Asize > INT32_MAX - 2)
        return RESULT_UNSUPPORTED;
    std::vector<uint8_t> packed(static_cast<size_t>(Asize) + 2);
    TResourcePacker packer;
    const int32_t size =
        packer.packDoLzrw(static_cast<const uint8_t*>(Asource), packed.data(), Asize, Asize + 2);
    // The record gets the packer's result as stored size and Asize as unpacked size. The packed
    // flag is set even when the packer chose the stored form.
    return appendEntry(Arid, Atyp, Atag, packed.data(), size, Asize, RES_FLAG_PACKED, false);
}

int32_t TResourceWrite::write(std::string_view Arid, TDataStreamInterface& Astream, uint16_t Atyp,
                              int32_t Atag, bool Acrypt) {
    if (auto* heap = dynamic_cast<TDataStreamHeap*>(&Astream)) {
        const int64_t size = heap->getSize();
        if (size > INT32_MAX)
            return RES_ERROR_TOO_LARGE;
        return write(Arid, heap->stream(), static_cast<int32_t>(size), Atyp, Atag, Acrypt);
    }
    if (auto* file = dynamic_cast<TDataStreamFile*>(&Astream)) {
        const int64_t size = file->getSize();
        if (size > INT32_MAX)
            return RES_ERROR_TOO_LARGE;
        std::vector<uint8_t> block(static_cast<size_t>(size));
        file->setPosition(0);
        // A short read marks the source stream, not this writer, so other entries can still be
        // written.
        if (size > 0 && file->read(static_cast<int32_t>(size), block.data()) != size)
            file->setError(RESULT_READ_SHORT);
        if (file->error() != 0)
            return file->error();
        return write(Arid, block.data(), static_cast<int32_t>(size), Atyp, Atag, Acrypt);
    }
    return RESULT_UNSUPPORTED;
}

int32_t TResourceWrite::write(std::string_view Arid, int32_t Asize, uint32_t Aflags, uint16_t Atyp,
                              int32_t Atag, const std::function<void(TDataStreamInterface&)>& Awrite) {
    if (Asize < 0)
        return RESULT_UNSUPPORTED;
    int32_t position = 0;
    if (const int32_t refused = beginEntry(Arid, position); refused != 0)
        return refused;
    TDataStreamFile* out = stream();
    TEntryStream entry(*out, Aflags);
    // Awrite must not add entries to this writer: m_end has not moved yet, so the other entry
    // would get the same offset.
    Awrite(entry);
    if (entry.error() != 0 || entry.getSize() != Asize) {
        // With Asize 100, a run that ends at 96 or 104 fails the whole writer, not just this
        // entry.
        out->setError(RESULT_WRITE_SHORT);
        return out->error();
    }
    m_end += Asize;
    addIndexEntry(Arid, Atyp, 0, position, Asize, Asize, Atag);
    return 0;
}

int32_t TResourceWrite::write(std::string_view Arid, uint32_t Aflags, uint16_t Atyp, int32_t Atag,
                              const std::function<void(TDataStreamInterface&)>& Awrite) {
    TMeasureStream measure(Aflags);
    // Nothing reaches the file in this run, so an error or an oversized result leaves the writer
    // usable. An id already present is refused only afterwards, by the second call.
    Awrite(measure);
    if (measure.error() != 0)
        return measure.error();
    if (measure.getSize() > INT32_MAX)
        return RES_ERROR_TOO_LARGE;
    return write(Arid, static_cast<int32_t>(measure.getSize()), Aflags, Atyp, Atag, Awrite);
}

int32_t TResourceWrite::writeStrings(std::string_view Arid, const std::string& Afilename, int32_t Aencoding,
                                     uint16_t Atyp, int32_t Atag, bool Aautoline) {
    TDBStringResource table(64);
    table.add(Afilename, Aencoding, Aautoline);
    if (table.maxind() == 0)
        return RESULT_NO_DATA;
    // The table goes through memory because it is to be scrambled, which the callback form does
    // not do.
    TDataStreamHeap stream(STREAM_FLAG_HEADER);
    table.writeToStream(stream);
    return write(Arid, stream, Atyp, Atag, true);
}

int32_t TResourceWrite::writeFile(std::string_view Arid, const std::string& Afilename, uint16_t Atyp,
                                  int32_t Atag, bool Acrypt) {
    TDataStreamFile file(Afilename, STREAM_MODE_READ, 0);
    if (file.error() != 0)
        return file.error();
    return write(Arid, file, Atyp, Atag, Acrypt);
}

int32_t TResourceWrite::writeBMPFile(std::string_view Arid, const std::string& Afilename, uint16_t Atyp,
                                     int32_t Atag) {
    // Refuses a known id before the picture is loaded; beginEntry would do so only after that
    // work.
    if (contains(Arid))
        return RESULT_UNSUPPORTED;
    TResourceImageServices* services = resourceImageServices();
    if (!services)
        return RESULT_UNSUPPORTED;
    const bool bmp32 = Atyp == RES_TYPE_BMP32;
    std::unique_ptr<TResourceBitmapInterface> bitmap;
    const int32_t result = services->loadBMP(Afilename, bmp32, bmp32 ? 0 : 1, bitmap);
    if (result != 0)
        return result;
    if (!bitmap)
        return RESULT_UNSUPPORTED;
    return writeBMP(Arid, *bitmap, Atyp, Atag);
}

int32_t TResourceWrite::writeBMP(std::string_view Arid, TResourceBitmapInterface& Abitmap, uint16_t Atyp,
                                 int32_t Atag) {
    const int64_t pixels = Abitmap.getDataSize();
    // The footer holds height and width as signed 16-bit values, so 32767 is the largest either
    // may be.
    if (pixels + RES_BITMAP_FOOTER_SIZE > INT32_MAX || Abitmap.getWidth() > INT16_MAX ||
        Abitmap.getHeight() > INT16_MAX)
        return RESULT_UNSUPPORTED;
    std::vector<uint8_t> entry(static_cast<size_t>(pixels) + RES_BITMAP_FOOTER_SIZE);
    // Entries keep their rows bottom-up; a bitmap held top-down is turned over on the way.
    if (pixels > 0 && Abitmap.getFlip()) {
        std::memcpy(entry.data(), Abitmap.getData(), static_cast<size_t>(pixels));
    } else if (pixels > 0) {
        const auto line = static_cast<size_t>(Abitmap.getLineSize());
        const int32_t height = Abitmap.getHeight();
        // With height 3, rows 0, 1, 2 go to places 2, 1, 0. The bitmap's getDataSize() must cover
        // height rows of getLineSize() bytes.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(entry.data() + static_cast<size_t>(height - 1 - y) * line,
                        Abitmap.getData() + static_cast<size_t>(y) * line, line);
    }
    const auto height = static_cast<int16_t>(Abitmap.getHeight());
    const auto width = static_cast<int16_t>(Abitmap.getWidth());
    // For 640 by 480 with 4 bytes per pixel the footer starts with 480, then 640, then 4. It need
    // not be aligned, hence memcpy.
    uint8_t* footer = entry.data() + pixels;
    std::memcpy(footer, &height, 2);
    std::memcpy(footer + 2, &width, 2);
    footer[4] = static_cast<uint8_t>(Abitmap.getBpp());
    const auto size = static_cast<int32_t>(entry.size());
    return appendEntry(Arid, Atyp, Atag, entry.data(), size, size, 0, false);
}

int32_t TResourceWrite::writeDDS(std::string_view Arid, const std::string& Afilename, uint16_t Atyp,
                                 int32_t Atag) {
    return writeFile(Arid, Afilename, Atyp, Atag, false);
}

int32_t TResourceWrite::writeDDSBytes(std::string_view Arid, TDDSResult Aresult,
                                      const std::vector<uint8_t>& Adds, uint16_t Atyp, int32_t Atag) {
    if (Aresult == TDDSResult::compressionFailed)
        logWarning("DDS compression failed.");
    // A failed compression writes nothing and sets no error on the file, so the writer can go on.
    if (Aresult != TDDSResult::ok)
        return RESULT_UNSUPPORTED;
    if (Adds.size() > INT32_MAX)
        return RES_ERROR_TOO_LARGE;
    const auto size = static_cast<int32_t>(Adds.size());
    return appendEntry(Arid, Atyp, Atag, Adds.data(), size, size, 0, false);
}

int32_t TResourceWrite::writeBMPtoDDSFile(std::string_view Arid, const std::string& Afilename, uint16_t Atyp,
                                          int32_t Atag) {
    TResourceImageServices* services = resourceImageServices();
    if (!services)
        return RESULT_UNSUPPORTED;
    std::vector<uint8_t> dds;
    const TDDSResult result = services->compressFileToDDS(Afilename, dds);
    return writeDDSBytes(Arid, result, dds, Atyp, Atag);
}

int32_t TResourceWrite::writeBMPtoDDS(std::string_view Arid, TResourceBitmapInterface& Abitmap, uint16_t Atyp,
                                      int32_t Atag) {
    TResourceImageServices* services = resourceImageServices();
    if (!services)
        return RESULT_UNSUPPORTED;
    std::vector<uint8_t> dds;
    const TDDSResult result = services->compressBitmapToDDS(Abitmap, dds);
    // writeDDSBytes warns of compressionFailed only, so noImage is logged here before it becomes
    // RESULT_UNSUPPORTED.
    if (result == TDDSResult::noImage)
        logWarning("Cant create morvex image from RAW pixels.");
    return writeDDSBytes(Arid, result, dds, Atyp, Atag);
}

void TResourceWrite::copy(TResource& Aresource, std::string_view Arid) {
    const int32_t ind = Aresource.searchIndex(Arid);
    TResourceBlock block;
    if (ind == 0 || !Aresource.loadResInt(ind, block))
        return;
    const TResourceData record = *Aresource.getItemData(ind);
    // The reader unscrambled the bytes; scrambling again restores what the source stores.
    if (record.flags & RES_FLAG_SCRAMBLED)
        scrambleBuffer(block.get(), record.size);
    // The bytes are in their stored form and the flags say so; Ascramble true would scramble them
    // twice. The result is dropped, so an id already present here is skipped silently.
    appendEntry(record.id(), record.typ, record.tag, block.get(), record.size, record.sizeUnPack,
                record.flags, false);
}

int32_t TResourceWrite::close() {
    TDataStreamFile* out = stream();
    if (!out)
        return 0;
    int32_t result = out->error();
    if (result == 0) {
        // Records are written in index order, so the sort comes before the pointer to them is
        // taken.
        ensureSorted();
        out->setPosition(out->getSize());
        const auto* records = static_cast<const uint8_t*>(getDataPtr());
        // 100000 records go out as 65536 and 34464, which bounds the byte count of a single write.
        for (int32_t first = 0; first < maxind(); first += INDEX_CHUNK) {
            const int32_t n = std::min(INDEX_CHUNK, maxind() - first);
            out->writeBuffer(n * RES_RECORD_SIZE, records + static_cast<size_t>(first) * RES_RECORD_SIZE);
        }
        uint8_t trailer[RES_TRAILER_SIZE];
        std::memcpy(trailer, RES_MAGIC.data(), RES_MAGIC.size());
        const int32_t fields[4] = {RES_FORMAT, m_version, m_tag, maxind()};
        // Four 32-bit values in the machine's byte order fill bytes 11 to 26; the last one is the
        // number of index records.
        std::memcpy(trailer + 11, fields, sizeof fields);
        out->writeBuffer(RES_TRAILER_SIZE, trailer);
        // The file replaces its target only here; what the replacement gives is the result.
        out->close();
        result = out->error();
    }
    // The result is taken before this, because reset() gives up the stream that out points to.
    reset();
    return result;
}

} // namespace vx
