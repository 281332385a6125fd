/*
 * Places pixel rows straight at their computed file positions, so an image is built up without
 * being held in memory. Merges and fills reduce to whole-row pieces for writeLineData, which clips
 * them, seeks to getFilePosition and hands the bytes to the virtual writeData; lines go pixel by
 * pixel through setPixel and writePixel instead. Each format supplies its row order, byte order,
 * row length, size limits and header through overrides. Positions are worked out from size, bytes
 * per pixel and flip at the time of each call, so these must be settled before the first pixel.
 * close comes last: it lengthens the file if needed, writes the header and returns the error the
 * stream has kept.
 */
#include "core/UTiledBitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/UBitmapBMP.h"
#include "core/UBitmapMemory.h"
#include "core/UDataStream.h"
#include "core/UResultCodes.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TTiledBitmapAbstract, TBitmapInterface)
VX_REGISTER_ABSTRACT_CLASS(TTiledBitmapBMP, TTiledBitmapAbstract)
VX_REGISTER_ABSTRACT_CLASS(TTiledBitmapTIF, TTiledBitmapAbstract)
VX_REGISTER_ABSTRACT_CLASS(TTiledBitmapTGA, TTiledBitmapAbstract)

namespace {

// Pixel rows start at these offsets from the outset, which leaves room at the front for the header
// that close fills in.
constexpr int32_t BMP_OFFSET = BMP_HEADER_SIZE;
constexpr int32_t TIF_OFFSET = TIF_PIXEL_OFFSET;
constexpr int32_t TGA_OFFSET = sizeof(TTGAHeader);
// Width and height fields of 16 bits.
constexpr int64_t MAX_SIDE16 = std::numeric_limits<uint16_t>::max();
constexpr int64_t MAX_POSITION32 = std::numeric_limits<uint32_t>::max();

} // namespace

// --- TTiledBitmapAbstract -------------------------------------------------------------

TTiledBitmapAbstract::TTiledBitmapAbstract(const std::string& Afilename, int32_t Aoffset)
    : m_stream(std::make_unique<TDataStreamFile>(Afilename, STREAM_MODE_CREATE, 0)), m_offset(Aoffset) {}

// Does not call close: at this point writeHeader and getLineSize no longer reach the format's
// overrides, so each final class closes in its own destructor. Defined here because the header
// only forward-declares the stream type that unique_ptr has to delete.
TTiledBitmapAbstract::~TTiledBitmapAbstract() = default;

int32_t TTiledBitmapAbstract::getLineSize(int32_t Abpp) const {
    return Abpp * m_width;
}

void TTiledBitmapAbstract::setSize(int32_t Awidth, int32_t Aheight) {
    // Negative sides are tested here because a format's canState may check upper limits only, as
    // the Targa one does. The size is judged with the current bytes per pixel and setBpp judges
    // its value with the current size, so whichever is called second checks the combination.
    if (Awidth < 0 || Aheight < 0 || !canState(Awidth, Aheight, m_bpp)) {
        m_stream->setError(RESULT_UNSUPPORTED);
        return;
    }
    m_width = Awidth;
    m_height = Aheight;
}

void TTiledBitmapAbstract::setBpp(int32_t Abpp) {
    if ((Abpp != 3 && Abpp != 4) || !canState(m_width, m_height, Abpp)) {
        m_stream->setError(RESULT_UNSUPPORTED);
        return;
    }
    m_bpp = Abpp;
}

TDataStreamInterface* TTiledBitmapAbstract::getStream() const {
    return m_stream.get();
}

int64_t TTiledBitmapAbstract::getFilePosition(int32_t Aline, int64_t Aoffset) const {
    const int64_t row = getFlip() ? m_height - 1 - int64_t{Aline} : Aline;
    return m_offset + row * getLineSize() + Aoffset;
}

void TTiledBitmapAbstract::writeData(int32_t Asize, const uint8_t* Abuffer) {
    if (m_stream->writeBuffer(Asize, Abuffer) != Asize)
        m_stream->setError(RESULT_WRITE_SHORT);
}

void TTiledBitmapAbstract::readData(int32_t Asize, uint8_t* Abuffer) {
    // Rows past the end of the file were never written: they stay as the caller's zeros.
    m_stream->readBuffer(Asize, Abuffer);
}

// Writes three bytes whatever m_bpp is; with 4 bytes per pixel the fourth stored byte keeps its
// value.
void TTiledBitmapAbstract::writePixel(uint8_t Ared, uint8_t Agreen, uint8_t Ablue) {
    m_stream->writeByte(Ablue);
    m_stream->writeByte(Agreen);
    m_stream->writeByte(Ared);
}

void TTiledBitmapAbstract::readPixel(uint8_t& Ared, uint8_t& Agreen, uint8_t& Ablue) {
    m_stream->readByte(Ablue);
    m_stream->readByte(Agreen);
    m_stream->readByte(Ared);
}

// Limits the range to width × bytes per pixel, not to the line size, so BMP padding is never
// touched. With 10 pixels of 3 bytes, a range of 12 bytes from offset -6 gives skip 6, offset 0
// and size 6. The arguments change only when true is returned.
bool TTiledBitmapAbstract::clipLine(int32_t Aline, int64_t& Aoffset, int32_t& Askip, int32_t& Asize) const {
    if (Aline < 0 || Aline >= m_height || Asize <= 0)
        return false;
    const int64_t first = std::max<int64_t>(Aoffset, 0);
    const int64_t end = std::min<int64_t>(Aoffset + Asize, int64_t{m_width} * m_bpp);
    if (end <= first)
        return false;
    Askip = static_cast<int32_t>(first - Aoffset);
    Aoffset = first;
    Asize = static_cast<int32_t>(end - first);
    return true;
}

void TTiledBitmapAbstract::writeLineData(int32_t Aline, const uint8_t* Abuffer, int64_t Aoffset,
                                         int32_t Asize) {
    int32_t skip = 0;
    // clipLine must run first: it moves Aoffset and Asize, which the position and the write then
    // use. The && guarantees that order.
    if (clipLine(Aline, Aoffset, skip, Asize) && m_stream->setPosition(getFilePosition(Aline, Aoffset)))
        writeData(Asize, Abuffer + skip);
}

void TTiledBitmapAbstract::readLineData(int32_t Aline, uint8_t* Abuffer, int64_t Aoffset, int32_t Asize) {
    int32_t skip = 0;
    if (clipLine(Aline, Aoffset, skip, Asize) && m_stream->setPosition(getFilePosition(Aline, Aoffset)))
        readData(Asize, Abuffer + skip);
}

void TTiledBitmapAbstract::setPixel(int32_t Ax, int32_t Ay, uint8_t Ared, uint8_t Agreen, uint8_t Ablue) {
    if (Ax < 0 || Ax >= m_width || Ay < 0 || Ay >= m_height)
        return;
    if (m_stream->setPosition(getFilePosition(Ay, int64_t{Ax} * m_bpp)))
        writePixel(Ared, Agreen, Ablue);
}

// Cuts the source to the rectangle in both directions but to the image only by lines; columns left
// or right of the image are dropped later by clipLine. An empty area has first equal to end, so
// the callers' loops do not run.
TTiledBitmapAbstract::TMergeArea TTiledBitmapAbstract::getMergeArea(const TBitmapAbstract& Asource,
                                                                    int32_t Aleft, int32_t Atop,
                                                                    int32_t Aright, int32_t Abottom) const {
    TMergeArea area;
    // Widened before subtracting, since corners far apart would overflow 32 bits.
    const int64_t columns = std::min<int64_t>(int64_t{Aright} - Aleft + 1, Asource.getWidth());
    const int64_t lines = std::min<int64_t>(int64_t{Abottom} - Atop + 1, Asource.getHeight());
    if (columns <= 0 || lines <= 0 || !Asource.hasData())
        return area;
    area.columns = static_cast<int32_t>(columns);
    area.bytes = static_cast<int32_t>(columns * m_bpp);
    area.offset = int64_t{Aleft} * m_bpp;
    area.first = static_cast<int32_t>(std::clamp<int64_t>(-int64_t{Atop}, 0, lines));
    area.end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_height} - Atop, area.first, lines));
    return area;
}

void TTiledBitmapAbstract::merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop, int32_t Aright,
                                 int32_t Abottom) {
    const TMergeArea area = getMergeArea(Asource, Aleft, Atop, Aright, Abottom);
    std::vector<uint8_t> buffer;
    // An empty buffer doubles as the sign that the source rows can be written as they are.
    // Otherwise it holds a full source row, because the conversion is not limited to the columns
    // that are written.
    if (Asource.getBpp() != m_bpp)
        buffer.resize(static_cast<size_t>(Asource.getWidth()) * m_bpp);
    for (int32_t i = area.first; i < area.end; ++i) {
        if (buffer.empty()) {
            writeLineData(Atop + i, Asource.getDataLineNormalized(i), area.offset, area.bytes);
        } else {
            Asource.getDataLineNormalized(i, buffer.data(), m_bpp);
            writeLineData(Atop + i, buffer.data(), area.offset, area.bytes);
        }
    }
}

void TTiledBitmapAbstract::merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop) {
    merge(Asource, Aleft, Atop, m_width - 1, m_height - 1);
}

void TTiledBitmapAbstract::merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop, int32_t Aright,
                                 int32_t Abottom, double Astrength) {
    const TMergeArea area = getMergeArea(Asource, Aleft, Atop, Aright, Abottom);
    // Leaves before the row bitmaps are sized, as an empty area may have no columns.
    if (area.first >= area.end)
        return;
    // The stored pixels of one row and the source's row, both at 4 bytes per pixel, where
    // the source's weighted copy blends them.
    TBitmapMemory stored;
    stored.setSize(area.columns, 1);
    TBitmapMemory source;
    source.setSize(Asource.getWidth(), 1);
    std::vector<uint8_t> buffer(static_cast<size_t>(area.bytes));
    for (int32_t i = area.first; i < area.end; ++i) {
        // The buffer is reused, and a read that is clipped or runs past the end of the file leaves
        // bytes untouched. Without clearing, the previous row's pixels would be blended in there
        // instead of black.
        std::fill(buffer.begin(), buffer.end(), uint8_t{0});
        readLineData(Atop + i, buffer.data(), area.offset, area.bytes);
        uint8_t* pixels = stored.getData();
        for (int32_t x = 0; x < area.columns; ++x)
            std::memcpy(pixels + 4 * x, buffer.data() + x * m_bpp, 3);
        Asource.getDataLineNormalized(i, source.getData(), 4);
        // Widening a 3-byte row gives a fourth byte of 0, which as alpha would make the source
        // invisible; 255 makes it opaque.
        if (Asource.getBpp() == 3)
            source.clearChannel(255, 24);
        // Blends into the stored row in place, so pixels, taken before the call, holds the result
        // for the loop below.
        source.copy(stored, 0, 0, Astrength, 0, 0);
        // Only the colour comes back: a fourth stored byte keeps its value.
        for (int32_t x = 0; x < area.columns; ++x)
            std::memcpy(buffer.data() + x * m_bpp, pixels + 4 * x, 3);
        writeLineData(Atop + i, buffer.data(), area.offset, area.bytes);
    }
}

void TTiledBitmapAbstract::merge(const TBitmapAbstract& Asource, int32_t Aleft, int32_t Atop,
                                 double Astrength) {
    merge(Asource, Aleft, Atop, m_width - 1, m_height - 1, Astrength);
}

// Lays the colour out lowest byte first, which is blue first. 0x80FF6400 becomes 00 64 FF with 3
// bytes per pixel and 00 64 FF 80 with 4. Acount must not be negative.
std::vector<uint8_t> TTiledBitmapAbstract::colorRow(int32_t Acount, uint32_t Acolor) const {
    const uint8_t bytes[4] = {static_cast<uint8_t>(Acolor), static_cast<uint8_t>(Acolor >> 8),
                              static_cast<uint8_t>(Acolor >> 16), static_cast<uint8_t>(Acolor >> 24)};
    std::vector<uint8_t> row(static_cast<size_t>(Acount) * m_bpp);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = bytes[i % m_bpp];
    return row;
}

void TTiledBitmapAbstract::fill(int32_t Aminx, int32_t Aminy, int32_t Amaxx, int32_t Amaxy, uint32_t Acolor) {
    // Cut to the image first, so that a huge rectangle costs no more than the image.
    const int32_t left = std::max(Aminx, 0);
    const int32_t right = std::min(Amaxx, m_width - 1);
    const int32_t top = std::max(Aminy, 0);
    const int32_t bottom = std::min(Amaxy, m_height - 1);
    // Also catches an image without size, where right or bottom is -1.
    if (right < left || bottom < top)
        return;
    const std::vector<uint8_t> row = colorRow(right - left + 1, Acolor);
    for (int32_t y = top; y <= bottom; ++y)
        writeLineData(y, row.data(), int64_t{left} * m_bpp, static_cast<int32_t>(row.size()));
}

void TTiledBitmapAbstract::drawLineY(int32_t Ay, int32_t Axa, int32_t Axe, uint32_t Acolor) {
    drawLine(Ay, Axa, Axe, Acolor, true);
}

void TTiledBitmapAbstract::drawLineX(int32_t Ax, int32_t Aya, int32_t Aye, uint32_t Acolor) {
    drawLine(Ax, Aya, Aye, Acolor, false);
}

// Aa and Ae are ordered and clamped, so a line from 5 to -3 walks 0 to 5. Aat is not clamped:
// setPixel drops each point if it lies outside. Unlike fill, this leaves a fourth stored byte
// alone, as it goes through writePixel.
void TTiledBitmapAbstract::drawLine(int32_t Aat, int32_t Aa, int32_t Ae, uint32_t Acolor, bool Arow) {
    uint8_t red, green, blue;
    getColors(Acolor, red, green, blue);
    // Only the part inside the image is walked.
    const int32_t last = std::min(std::max(Aa, Ae), (Arow ? m_width : m_height) - 1);
    for (int32_t i = std::max(std::min(Aa, Ae), 0); i <= last; ++i) {
        if (Arow)
            setPixel(i, Aat, red, green, blue);
        else
            setPixel(Aat, i, red, green, blue);
    }
}

void TTiledBitmapAbstract::getColors(uint32_t Acolor, uint8_t& Ared, uint8_t& Agreen, uint8_t& Ablue) {
    Ared = getChannel(Acolor, 16);
    Agreen = getChannel(Acolor, 8);
    Ablue = getChannel(Acolor, 0);
}

// Bits 24 to 31 come out as 0, so a fill with this colour stores a fourth byte of 0 in a 4-byte
// image.
uint32_t TTiledBitmapAbstract::makeColor(uint8_t Ared, uint8_t Agreen, uint8_t Ablue) {
    return uint32_t{Ared} << 16 | uint32_t{Agreen} << 8 | Ablue;
}

int32_t TTiledBitmapAbstract::close() {
    if (m_closeResult >= 0)
        return m_closeResult;
    // A file shorter than its pixel rows (the last stored rows or the padding of the last
    // one never written) is made as long as the header says.
    const int64_t end = m_offset + int64_t{m_height} * getLineSize();
    // One byte at the last position is enough to extend the file. It is written only when the file
    // ends before that position, so it cannot overwrite a stored pixel. A BMP 10 pixels wide has
    // 30 bytes of pixels in a 32-byte row, so its last 2 bytes are missing even when all rows were
    // written.
    if (m_height > 0 && m_width > 0 && m_stream->getSize() < end && m_stream->setPosition(end - 1))
        m_stream->writeByte(0);
    // writeHeader counts on the stream standing at position 0.
    if (m_stream->setPosition(0))
        writeHeader();
    else
        m_stream->setError(RESULT_WRITE_SHORT);
    m_stream->close();
    // Read after closing, so that an error set by closing itself is included.
    m_closeResult = m_stream->error();
    return m_closeResult;
}

// --- TTiledBitmapBMP ------------------------------------------------------------------

TTiledBitmapBMP::TTiledBitmapBMP(const std::string& Afilename)
    : TTiledBitmapAbstract(Afilename, BMP_OFFSET) {}

// Harmless after an explicit close, which has set m_closeResult and makes this call return at
// once.
TTiledBitmapBMP::~TTiledBitmapBMP() {
    close();
}

int32_t TTiledBitmapBMP::getLineSize(int32_t Abpp) const {
    return static_cast<int32_t>(bmpLineSize(m_width, Abpp));
}

// The header and all rows must end within 32-bit positions. Dividing the limit by the height
// avoids a product that could overflow, and height 0 is let through first to avoid dividing by
// zero. A line of 160000 bytes allows about 26,800 rows.
bool TTiledBitmapBMP::canState(int64_t Awidth, int64_t Aheight, int32_t Abpp) const {
    const int64_t line = bmpLineSize(Awidth, Abpp);
    return line <= std::numeric_limits<int32_t>::max() && Aheight <= std::numeric_limits<int32_t>::max() &&
           (Aheight == 0 || line <= (MAX_POSITION32 - BMP_OFFSET) / Aheight);
}

void TTiledBitmapBMP::writeHeader() {
    writeBMPHeaders(*m_stream, m_width, m_height, m_bpp);
}

// --- TTiledBitmapTIF ------------------------------------------------------------------

namespace {

// The directory: entry count, 14 entries, the next directory's position, then the three
// values of each of the four tags with three samples.
constexpr int32_t TIF_ENTRIES = 14;
// Comes to 198 bytes, which canStateTIF reserves behind the pixels.
constexpr int64_t TIF_DIRECTORY_SIZE = 2 + TIF_ENTRIES * 12 + 4 + 4 * 6;
constexpr uint16_t TIF_SHORT = 3;
constexpr uint16_t TIF_LONG = 4;

// Expects the first byte to start a pixel; from any other offset it would swap the wrong channels.
// Merges and fills keep to this because their offsets are multiples of 3. One or two bytes left
// over at the end stay as they are.
void swapRedBlue(uint8_t* Abytes, int32_t Asize) {
    for (int32_t i = 0; i + 2 < Asize; i += 3)
        std::swap(Abytes[i], Abytes[i + 2]);
}

} // namespace

TTiledBitmapTIF::TTiledBitmapTIF(const std::string& Afilename)
    : TTiledBitmapAbstract(Afilename, TIF_OFFSET) {}

TTiledBitmapTIF::~TTiledBitmapTIF() {
    close();
}

int64_t TTiledBitmapTIF::getFilePosition(int32_t Aline, int64_t Aoffset) const {
    const int64_t row = m_flip ? Aline : m_height - 1 - int64_t{Aline};
    return m_offset + row * getLineSize() + Aoffset;
}

void TTiledBitmapTIF::writeData(int32_t Asize, const uint8_t* Abuffer) {
    // Converts a copy, since Abuffer may be the source bitmap's own row. Keeping the buffer as a
    // member lets later rows reuse its memory.
    m_buffer.assign(Abuffer, Abuffer + Asize);
    swapRedBlue(m_buffer.data(), Asize);
    TTiledBitmapAbstract::writeData(Asize, m_buffer.data());
}

void TTiledBitmapTIF::readData(int32_t Asize, uint8_t* Abuffer) {
    TTiledBitmapAbstract::readData(Asize, Abuffer);
    swapRedBlue(Abuffer, Asize);
}

void TTiledBitmapTIF::writePixel(uint8_t Ared, uint8_t Agreen, uint8_t Ablue) {
    // The base writes its last argument first, so trading red and blue puts R, G, B into the file.
    TTiledBitmapAbstract::writePixel(Ablue, Agreen, Ared);
}

void TTiledBitmapTIF::readPixel(uint8_t& Ared, uint8_t& Agreen, uint8_t& Ablue) {
    TTiledBitmapAbstract::readPixel(Ablue, Agreen, Ared);
}

bool TTiledBitmapTIF::canState(int64_t Awidth, int64_t Aheight, int32_t Abpp) const {
    // Three samples per pixel only.
    return Abpp == 3 && canStateTIF(Awidth, Aheight);
}

void TTiledBitmapTIF::writeHeader() {
    TDataStreamInterface& s = *m_stream;
    writeTIFHeader(s, m_width, m_height);
    // The directory goes right behind the unpadded rows, at the position writeTIFHeader has just
    // stated. For 100 × 50 pixels that is 8 + 15000 = 15008.
    if (!s.setPosition(TIF_OFFSET + int64_t{3} * m_width * m_height)) {
        s.setError(RESULT_WRITE_SHORT);
        return;
    }
    writeTIFDirectory(s, m_width, m_height, m_flip);
}

bool canStateTIF(int64_t Awidth, int64_t Aheight) {
    // The sides are 16-bit values, the directory's position and the strip's byte count 32-bit ones.
    return Awidth >= 0 && Aheight >= 0 && Awidth <= MAX_SIDE16 && Aheight <= MAX_SIDE16 &&
           TIF_OFFSET + Awidth * Aheight * 3 + TIF_DIRECTORY_SIZE <= MAX_POSITION32;
}

void writeTIFHeader(TDataStreamInterface& Astream, int32_t Awidth, int32_t Aheight) {
    // Two equal bytes read the same in either byte order; they declare the file little-endian, and
    // 42 is TIFF's fixed mark.
    Astream.writeWord(0x4949);
    Astream.writeWord(42);
    Astream.writeLongword(static_cast<uint32_t>(TIF_OFFSET + int64_t{3} * Awidth * Aheight));
}

void writeTIFDirectory(TDataStreamInterface& Astream, int32_t Awidth, int32_t Aheight, bool AtopFirst) {
    TDataStreamInterface& s = Astream;
    const auto pixels = static_cast<uint32_t>(int64_t{3} * Awidth * Aheight);
    // The arrays start behind the entry count, the entries and the next directory's position. For
    // 100 × 50 pixels that is 15008 + 174 = 15182, with the four arrays 6 bytes apart.
    const uint32_t values = TIF_OFFSET + pixels + 2 + TIF_ENTRIES * 12 + 4;
    // Writes one 12-byte entry. A single SHORT may go out as a longword, because in little-endian
    // order its value fills the first two bytes of the slot and zeros follow.
    const auto entry = [&s](uint16_t Atag, uint16_t Atype, uint32_t Acount, uint32_t Avalue) {
        s.writeWord(Atag);
        s.writeWord(Atype);
        s.writeLongword(Acount);
        s.writeLongword(Avalue);
    };
    s.writeWord(TIF_ENTRIES);
    // TIFF wants the entries in ascending tag order, and their number must stay equal to
    // TIF_ENTRIES, on which the array positions depend.
    entry(256, TIF_SHORT, 1, static_cast<uint32_t>(Awidth));  // ImageWidth
    entry(257, TIF_SHORT, 1, static_cast<uint32_t>(Aheight)); // ImageLength
    // Three SHORTs take 6 bytes and do not fit the 4-byte slot, so the entry holds their file
    // position instead.
    entry(258, TIF_SHORT, 3, values);                         // BitsPerSample
    entry(259, TIF_SHORT, 1, 1);                              // Compression: none
    entry(262, TIF_SHORT, 1, 2);                              // PhotometricInterpretation: RGB
    entry(273, TIF_LONG, 1, TIF_OFFSET);                      // StripOffsets
    entry(274, TIF_SHORT, 1, AtopFirst ? 1 : 4);              // Orientation: top or bottom first
    entry(277, TIF_SHORT, 1, 3);                              // SamplesPerPixel
    entry(278, TIF_SHORT, 1, static_cast<uint32_t>(Aheight)); // RowsPerStrip
    entry(279, TIF_LONG, 1, pixels);                          // StripByteCounts
    entry(280, TIF_SHORT, 3, values + 6);                     // MinSampleValue
    entry(281, TIF_SHORT, 3, values + 12);                    // MaxSampleValue
    entry(284, TIF_SHORT, 1, 1);                              // PlanarConfiguration: chunky
    entry(339, TIF_SHORT, 3, values + 18);                    // SampleFormat: unsigned
    s.writeLongword(0);                                       // no further directory
    // The order must match the offsets given above: 8 for tag 258, 0 for 280, 255 for 281 and 1
    // for 339, each written once per sample.
    for (const uint16_t value : {8, 0, 255, 1})
        for (int32_t sample = 0; sample < 3; ++sample)
            s.writeWord(value);
}

// --- TTiledBitmapTGA ------------------------------------------------------------------

TTiledBitmapTGA::TTiledBitmapTGA(const std::string& Afilename)
    : TTiledBitmapAbstract(Afilename, TGA_OFFSET) {}

TTiledBitmapTGA::~TTiledBitmapTGA() {
    close();
}

// The header written here states no file position or byte count, so only the 16-bit sides limit
// the size; setBpp has already restricted the bytes per pixel to 3 or 4.
bool TTiledBitmapTGA::canState(int64_t Awidth, int64_t Aheight, int32_t) const {
    return Awidth <= MAX_SIDE16 && Aheight <= MAX_SIDE16;
}

void TTiledBitmapTGA::writeHeader() {
    TTGAHeader header;
    zeroTGAHeader(header);
    header.imageType = 2; // uncompressed true colour
    header.width = static_cast<uint16_t>(m_width);
    header.height = static_cast<uint16_t>(m_height);
    header.pixelDepth = static_cast<uint8_t>(8 * m_bpp);
    // Must agree with the row order of getFilePosition, which stores the top row first while flip
    // is false.
    header.imageDescriptor = m_flip ? 0 : 0x20; // origin bottom-left or top-left
    // The header is as long as TGA_OFFSET, so it ends exactly where the pixel rows begin. Going
    // through writeData records a short write as an error.
    writeData(sizeof header, reinterpret_cast<const uint8_t*>(&header));
}

} // namespace vx
