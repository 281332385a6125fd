/*
 * Reads and writes true-colour Targa files and writes TIFF files for memory bitmaps. Loading
 * checks the header against the file size, takes memory, reads the rows as they are and then
 * converts them to the bitmap's own layout. Both writers check the size first, then write the
 * header and the rows through the inherited writeRows; TIFF adds its directory at the end. Results
 * are codes, and running out of memory while loading is turned into one as well.
 */
#include "pictures/UBitmapTGA.h"

#include <limits>
#include <new>

#include "core/UDataStream.h"
#include "core/UResultCodes.h"
#include "core/UTiledBitmap.h"

namespace vx {

VX_REGISTER_CLASS(TBitmapTGA, TBitmapMemorySave)
VX_REGISTER_CLASS(TBitmapTIF, TBitmapMemorySave)

namespace {

constexpr int32_t TGA_TRUE_COLOUR = 2;
// When this descriptor bit is set, the first row in the file is the top one; when it is clear, the
// rows run from the bottom up.
constexpr uint8_t TGA_TOP_FIRST = 0x20;
constexpr int64_t MAX_SIDE16 = std::numeric_limits<uint16_t>::max();

} // namespace

TBitmapTGA::TBitmapTGA() {
    m_flip = true;
}

int32_t TBitmapTGA::load(const std::string& Afilename, bool Aforce32bit) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, 0);
    if (stream.error() != 0)
        return RESULT_CANNOT_OPEN;
    const int64_t fileSize = stream.getSize();
    TTGAHeader header;
    // A file that ends right after the header is refused too, since it has no pixels. The bitmap
    // is not touched up to this point.
    if (fileSize <= int64_t{sizeof header} || stream.readBuffer(sizeof header, &header) != sizeof header)
        return RESULT_BAD_FORM;
    // Everything the header claims is checked against the file, in 64 bits, before memory
    // is taken for it: a damaged header must not ask for more than the file holds.
    const int32_t bpp = header.pixelDepth / 8;
    const int64_t pixelStart = int64_t{sizeof header} + header.idLength;
    // The largest image, 65535 by 65535 pixels of 4 bytes, needs 17179344900 bytes, which does not
    // fit in 32 bits. A single row has at most 262140 bytes, so the later cast to int32_t loses
    // nothing.
    const int64_t line = int64_t{header.width} * bpp;
    // The depth itself is compared, not bpp, because the division rounds down: a depth of 25 would
    // also give 3. Extra bytes after the pixels are accepted.
    if (header.colorMapType != 0 || header.imageType != TGA_TRUE_COLOUR ||
        (header.pixelDepth != 24 && header.pixelDepth != 32) || header.width == 0 || header.height == 0 ||
        fileSize - pixelStart < line * header.height) {
        reset();
        return RESULT_BAD_FORM;
    }
    const bool fileFlip = (header.imageDescriptor & TGA_TOP_FIRST) == 0;
    try {
        // setSize is not told the pixel width, so it has to be set beforehand.
        m_bpp = bpp;
        setSize(header.width, header.height);
    } catch (const std::bad_alloc&) {
        reset();
        return RESULT_BAD_FORM;
    }
    stream.setPosition(pixelStart);
    for (int32_t y = 0; y < header.height; ++y)
        if (stream.readBuffer(static_cast<int32_t>(line), getDataLine(y)) != line) {
            reset();
            return RESULT_BAD_FORM;
        }
    // The file's pixels are blue first in the file's row order; into this bitmap's marks.
    if (bpp == 3 && Aforce32bit) {
        // The conversion to 4 bytes can run out of memory even after the rows have been read; the
        // bitmap is then emptied instead of being left in the file's layout.
        try {
            convert24To32(1, fileFlip);
        } catch (const std::bad_alloc&) {
            reset();
            return RESULT_BAD_FORM;
        }
    } else {
        convertTo(1, fileFlip);
    }
    return RESULT_OK;
}

int32_t TBitmapTGA::save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip,
                         int32_t Abpp) {
    // A bitmap without data is saved as an image of 0 by 0 pixels. The limits are tested before
    // the stream is opened, so a refused save does not create or overwrite a file.
    const int32_t width = hasData() ? getWidth() : 0;
    const int32_t height = hasData() ? getHeight() : 0;
    if ((Abpp != 3 && Abpp != 4) || width > MAX_SIDE16 || height > MAX_SIDE16)
        return RESULT_UNSUPPORTED;
    TDataStreamFile stream(Afilename, STREAM_MODE_CREATE, 0);
    if (stream.error() != 0)
        return stream.error();
    TTGAHeader header;
    zeroTGAHeader(header);
    header.imageType = TGA_TRUE_COLOUR;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.pixelDepth = static_cast<uint8_t>(8 * Abpp);
    // The inverse of the test in load: flipped rows run bottom-up and leave the bit clear.
    header.imageDescriptor = AtargetFlip ? 0 : TGA_TOP_FIRST;
    stream.writeBuffer(sizeof header, &header);
    writeRows(stream, AtargetByteOrder != m_byteorder, AtargetFlip, Abpp, int64_t{width} * Abpp);
    stream.close();
    return stream.error();
}

TBitmapTIF::TBitmapTIF() {
    m_flip = false;
}

// Does nothing but refuse, so the bitmap keeps what it held.
int32_t TBitmapTIF::load(const std::string&, bool) {
    return RESULT_BAD_FORM;
}

int32_t TBitmapTIF::save(const std::string& Afilename, int32_t AtargetByteOrder, bool AtargetFlip, int32_t) {
    const int32_t width = hasData() ? getWidth() : 0;
    const int32_t height = hasData() ? getHeight() : 0;
    if (!canStateTIF(width, height))
        return RESULT_UNSUPPORTED;
    TDataStreamFile stream(Afilename, STREAM_MODE_CREATE, 0);
    if (stream.error() != 0)
        return stream.error();
    writeTIFHeader(stream, width, height);
    // The comparison is the opposite of the one for Targa: when the requested order equals the
    // bitmap's, Targa passes false here and TIFF true.
    writeRows(stream, AtargetByteOrder == m_byteorder, AtargetFlip, 3, int64_t{width} * 3);
    // The directory follows the pixel rows, so it is left out once writing them has failed.
    if (stream.error() == 0)
        writeTIFDirectory(stream, width, height, !AtargetFlip);
    stream.close();
    return stream.error();
}

} // namespace vx
