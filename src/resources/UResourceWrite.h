#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/UResource.h"
#include "resources/UResourceBitmap.h"

namespace vx {

class TDataStreamInterface;

// Writes one resource file. Entries are appended as they come; the index and the trailer
// follow when the writer is closed or destroyed. Being a reader too, the writer finds and
// loads what it has written so far while the file is still open. Entries are stored as
// given unless packing is asked for (writePacked); any entry is scrambled when asked.
//
// Every write returns 0 or an error code: the file stream's codes (RESULT_CANNOT_OPEN for
// an unreadable source, RESULT_CANNOT_CREATE when the resource file could not be made,
// RESULT_WRITE_SHORT), RESULT_UNSUPPORTED for what cannot be written (an unknown kind of
// stream, a picture that does not load or compress, an id already present: no entry is
// written that reads could not reach), and
// RES_ERROR_TOO_LARGE once the file outgrows the 32-bit offsets of its index. The first
// failure sticks: nothing more is appended after it.
class TResourceWrite : public TResource {
    VX_CLASS(TResourceWrite)
public:
    TResourceWrite() = default;
    ~TResourceWrite() override;

    // Starts Afilename anew (an existing file is emptied) with the version and file tag
    // that the trailer will carry.
    void newFile(const std::string& Afilename, int32_t Aversion, int32_t Atag);
    // Continues the existing file Afilename: its entries, version and tag are kept and new
    // entries follow them. The old file stays as it is, readable with all its entries,
    // until close() puts the continued one in its place. 0, or the reader's result for a
    // file that cannot be read (it is left untouched) or the stream's for one that cannot
    // be written.
    int32_t continueFile(const std::string& Afilename);

    // Asize bytes from memory as one entry.
    int32_t write(std::string_view Arid, const void* Asource, int32_t Asize, uint16_t Atyp, int32_t Atag,
                  bool Acrypt);
    // Asize bytes from memory packed as one entry (flag bit 0), for the tools that make
    // packed resource files; the stored form when packing does not pay.
    int32_t writePacked(std::string_view Arid, const void* Asource, int32_t Asize, uint16_t Atyp,
                        int32_t Atag);
    // The whole content of a memory or file data stream, from position 0; 30 for any other
    // kind of stream.
    int32_t write(std::string_view Arid, TDataStreamInterface& Astream, uint16_t Atyp, int32_t Atag,
                  bool Acrypt);
    // An entry of Asize bytes that Awrite writes straight into the file, with no copy of it
    // made on the way: Awrite gets a write stream (with the stream header first when Aflags
    // holds STREAM_FLAG_HEADER) that passes every byte to the entry's place, and the entry
    // holds what a memory stream with the same flags and writes would hold. Asize counts
    // everything written, the header included. A stream error, or a size other than Asize,
    // fails the writer with RESULT_WRITE_SHORT, since the file then holds bytes that belong
    // to no entry; nothing is scrambled.
    int32_t write(std::string_view Arid, int32_t Asize, uint32_t Aflags, uint16_t Atyp, int32_t Atag,
                  const std::function<void(TDataStreamInterface&)>& Awrite);
    // The same for a writer whose size is not known beforehand: a first run of Awrite on a
    // stream that keeps nothing measures it, so Awrite must write the same bytes both times.
    // RES_ERROR_TOO_LARGE for more than 2 GiB.
    int32_t write(std::string_view Arid, uint32_t Aflags, uint16_t Atyp, int32_t Atag,
                  const std::function<void(TDataStreamInterface&)>& Awrite);
    // A "key;text" file (read in encoding Aencoding) stored as a string table, scrambled; the
    // table is written with a stream header. RESULT_NO_DATA when the file gives no text.
    int32_t writeStrings(std::string_view Arid, const std::string& Afilename, int32_t Aencoding,
                         uint16_t Atyp, int32_t Atag, bool Aautoline);
    // The content of a file.
    int32_t writeFile(std::string_view Arid, const std::string& Afilename, uint16_t Atyp, int32_t Atag,
                      bool Acrypt);
    // A BMP file, loaded through the image services: type 3 as 32-bit pixels in byte order
    // 0, any other type in byte order 1.
    int32_t writeBMPFile(std::string_view Arid, const std::string& Afilename, uint16_t Atyp, int32_t Atag);
    // The bitmap's pixel rows followed by the footer (height, width, bytes per pixel).
    int32_t writeBMP(std::string_view Arid, TResourceBitmapInterface& Abitmap, uint16_t Atyp, int32_t Atag);
    // The bytes of a DDS file as they are.
    int32_t writeDDS(std::string_view Arid, const std::string& Afilename, uint16_t Atyp, int32_t Atag);
    // A picture file or a memory bitmap compressed to a DDS texture through the image
    // services; failures go to the process log as warnings.
    int32_t writeBMPtoDDSFile(std::string_view Arid, const std::string& Afilename, uint16_t Atyp,
                              int32_t Atag);
    int32_t writeBMPtoDDS(std::string_view Arid, TResourceBitmapInterface& Abitmap, uint16_t Atyp,
                          int32_t Atag);
    // Copies the entry Arid of another file with its stored bytes (packed and scrambled as
    // there), type, flags, unpacked size and tag; nothing when it is absent or unreadable.
    void copy(TResource& Aresource, std::string_view Arid);

    // Writes index and trailer and closes the file, which only then replaces an earlier
    // file of its name; 0, or the stream's error code (also when that replacement fails). A
    // writer without a file writes nothing. Destroying the writer closes it too.
    int32_t close();

    // Closes the file without writing index and trailer.
    void reset() override;

private:
    // The checks before an entry Arid and the move to the end of the file, where it goes:
    // 0 with the entry's offset in Aposition, or the code that refuses it.
    int32_t beginEntry(std::string_view Arid, int32_t& Aposition);
    int32_t appendEntry(std::string_view Arid, uint16_t Atyp, int32_t Atag, const uint8_t* Abytes,
                        int32_t Asize, int32_t AsizeUnPack, uint8_t Aflags, bool Ascramble);
    int32_t writeDDSBytes(std::string_view Arid, TDDSResult Aresult, const std::vector<uint8_t>& Adds,
                          uint16_t Atyp, int32_t Atag);

    // End of the file, where the next entry goes; -1 until the first append asks the file.
    int64_t m_end = -1;
};

// How generators fetch the current output writer.
using TResourceGetResWriter = std::function<TResourceWrite*()>;

} // namespace vx
