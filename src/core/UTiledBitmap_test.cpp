/*
 * Checks the tiled BMP, TIF and TGA bitmaps from two sides. OperationWriter applies random drawing
 * calls to a bitmap and logs each one to a text file. The Python script in JUDGE replays that log
 * on a plain array and compares the result with what ImageMagick and GDAL read from the finished
 * image. The remaining tests look at exact bytes, file lengths, error codes and leftover files. A
 * picture appears at its path once its bitmap is closed or destroyed, so the tests end the
 * bitmap's scope or call close before they read the result.
 */
#include "core/UTiledBitmap.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "FaultInjection.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "core/UDataStream.h"

namespace vx {
namespace {

using test::readFile;
using test::TTempDir;

enum class Kind { bmp, tif, tga };

// The TGA case leaves the switch and shares the final return, so every path returns an object. A
// kind added to the enum but not here would silently be built as a TGA.
std::unique_ptr<TTiledBitmapAbstract> makeTiled(Kind Akind, const std::string& Apath) {
    switch (Akind) {
    case Kind::bmp:
        return std::make_unique<TTiledBitmapBMP>(Apath);
    case Kind::tif:
        return std::make_unique<TTiledBitmapTIF>(Apath);
    case Kind::tga:
        break;
    }
    return std::make_unique<TTiledBitmapTGA>(Apath);
}

// The names serve as file suffixes and as keys in the judge's offset table, and
// ExtensionsOfTheKinds compares them with the classes' own extensions, so a changed name has to
// change in the script too.
const char* kindName(Kind Akind) {
    return Akind == Kind::bmp ? "bmp" : Akind == Kind::tif ? "tif" : "tga";
}

// Builds the same picture in numpy from the list of operations, then asks ImageMagick and
// GDAL for the file's pixels (tiffinfo for a TIFF's directory) and compares. One line per
// image: its path and "ok" or what differs.
constexpr const char* JUDGE = R"PY(
import subprocess, sys
import numpy as np
from osgeo import gdal

def rows_of(path, w, h, bpp):
    return np.fromfile(path, dtype=np.uint8).reshape(h, w, bpp)

def model(ops, w, h, bpp):
    img = np.zeros((h, w, bpp), dtype=np.uint8)
    def rect(l, t, r, b, sw, sh):
        cols, lines = min(r - l + 1, sw), min(b - t + 1, sh)
        for i in range(max(lines, 0)):
            for x in range(max(cols, 0)):
                if 0 <= t + i < h and 0 <= l + x < w:
                    yield i, x, t + i, l + x
    for op in ops:
        k, a = op[0], op[1:]
        if k == 'merge':
            l, t, r, b = map(int, a[:4]); src = rows_of(a[4], int(a[5]), int(a[6]), int(a[7]))
            for i, x, y, c in rect(l, t, r, b, int(a[5]), int(a[6])):
                px = np.zeros(bpp, dtype=np.uint8); n = min(bpp, src.shape[2]); px[:n] = src[i, x, :n]
                img[y, c] = px
        elif k == 'blend':
            l, t, r, b = map(int, a[:4]); s = float(a[4]); src = rows_of(a[5], int(a[6]), int(a[7]), int(a[8]))
            for i, x, y, c in rect(l, t, r, b, int(a[6]), int(a[7])):
                alpha = src[i, x, 3] if src.shape[2] == 4 else 255
                f = alpha / 255.0 * s
                for ch in range(3):
                    img[y, c, ch] = np.uint8(min(max(np.rint((1 - f) * float(img[y, c, ch]) + f * float(src[i, x, ch])), 0), 255))
        elif k == 'fill':
            x0, y0, x1, y1, color = map(int, a)
            px = [(color >> (8 * n)) & 255 for n in range(bpp)]
            for y in range(max(y0, 0), min(y1, h - 1) + 1):
                for x in range(max(x0, 0), min(x1, w - 1) + 1):
                    img[y, x] = px
        elif k in ('liney', 'linex'):
            at, p, q, color = map(int, a)
            for v in range(min(p, q), max(p, q) + 1):
                y, x = (at, v) if k == 'liney' else (v, at)
                if 0 <= x < w and 0 <= y < h:
                    img[y, x, :3] = [color & 255, (color >> 8) & 255, (color >> 16) & 255]
        elif k == 'pixel':
            x, y, r, g, b = map(int, a)
            if 0 <= x < w and 0 <= y < h:
                img[y, x, :3] = [b, g, r]
    return img

def stored_rows(kind, path, w, h, bpp, flip):
    data = np.fromfile(path, dtype=np.uint8)
    offset = {'bmp': 54, 'tif': 8, 'tga': 18}[kind]
    line = (w * bpp + 3) // 4 * 4 if kind == 'bmp' and bpp == 3 else w * bpp
    rows = data[offset:offset + h * line].reshape(h, line)[:, :w * bpp].reshape(h, w, bpp)
    bottom_first = kind == 'bmp' or (kind == 'tga' and flip) or (kind == 'tif' and not flip)
    return rows[::-1] if bottom_first else rows

def judge(kind, path, w, h, bpp, flip, ops):
    want = model(ops, w, h, bpp)
    rgb = want[:, :, 2::-1]
    magick = np.frombuffer(subprocess.run(['/usr/bin/convert', path, '-auto-orient', '-depth', '8', 'rgb:-'],
                                          check=True, capture_output=True).stdout, dtype=np.uint8)
    if magick.size != rgb.size or not np.array_equal(magick.reshape(h, w, 3), rgb):
        return 'ImageMagick reads other pixels'
    ds = gdal.Open(path)
    if ds is None or ds.RasterXSize != w or ds.RasterYSize != h or ds.RasterCount < 3:
        return 'GDAL cannot read it as %dx%d RGB' % (w, h)
    bands = np.stack([ds.GetRasterBand(n + 1).ReadAsArray() for n in range(3)], axis=2)
    # GDAL gives a TIFF's rows as stored, whatever its orientation says.
    if kind == 'tif' and not flip:
        bands = bands[::-1]
    if not np.array_equal(bands, rgb):
        return 'GDAL reads other pixels'
    if bpp == 4 and not np.array_equal(stored_rows(kind, path, w, h, bpp, flip)[:, :, 3], want[:, :, 3]):
        return 'fourth bytes differ'
    if kind == 'tif':
        info = subprocess.run(['tiffinfo', path], capture_output=True, text=True)
        text = info.stdout + info.stderr
        needed = ['Image Width: %d Image Length: %d' % (w, h), 'Bits/Sample: 8', 'Compression Scheme: None',
                  'Photometric Interpretation: RGB color', 'Samples/Pixel: 3', 'Rows/Strip: %d' % h,
                  'Planar Configuration: single image plane', 'Sample Format: unsigned integer',
                  'Orientation: row 0 %s, col 0 lhs' % ('top' if flip else 'bottom')]
        missing = [n for n in needed if n not in text]
        if info.returncode != 0 or missing or 'arning' in text or 'rror' in text:
            return 'tiffinfo: %s' % (missing or text)
    return 'ok'

images, ops = [], None
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'image':
        ops = []
        images.append((f[1], f[2], int(f[3]), int(f[4]), int(f[5]), f[6] == '1', ops))
    else:
        ops.append(f)
for kind, path, w, h, bpp, flip, o in images:
    print(path, judge(kind, path, w, h, bpp, flip, o))
)PY";

// Random pixel sources and operations, the same written into the tiled bitmap and into the
// list the judge replays.
class OperationWriter {
public:
    // The directory and the list are kept by reference and have to outlive the writer. The seed
    // drives the random sequence and also goes into the source file names, so writers sharing one
    // directory do not overwrite each other's sources.
    OperationWriter(const TTempDir& Adir, std::ofstream& Alist, uint32_t Aseed)
        : m_dir(Adir), m_list(Alist), m_random(Aseed), m_name("source" + std::to_string(Aseed) + "_") {}

    // Both ends are included: pick(3, 4) gives 3 or 4.
    int32_t pick(int32_t Afrom, int32_t Ato) {
        return std::uniform_int_distribution<int32_t>(Afrom, Ato)(m_random);
    }

    // A source of random bytes in any row order; its rows go to the judge top first.
    std::string randomSource(TBitmapMemory& Asource) {
        // Mixed byte counts matter to the merges. The model fills a missing fourth byte with 0
        // when 3 bytes go into 4, and drops the source's fourth byte when 4 go into 3.
        Asource.setBpp(pick(3, 4));
        Asource.setFlip(pick(0, 1) == 1);
        Asource.setSize(pick(1, 7), pick(1, 7));
        const std::string path = m_dir.file(m_name + std::to_string(++m_sources) + ".raw");
        std::ofstream out(path, std::ios::binary);
        for (int32_t y = 0; y < Asource.getHeight(); ++y) {
            // Row 0 is the top row whatever flip was picked, so the raw file has one fixed row
            // order and the flip need not be told to the judge.
            uint8_t* row = Asource.getDataLineNormalized(y);
            for (int32_t i = 0; i < Asource.getLineSize(); ++i)
                row[i] = static_cast<uint8_t>(pick(0, 255));
            // The judge reshapes the file to height × width × byte count, so rows have to follow
            // each other without padding.
            out.write(reinterpret_cast<const char*>(row), Asource.getLineSize());
        }
        std::ostringstream text;
        // These four words end a merge or blend line. The judge splits lines at white space, so
        // the path must not contain any.
        text << path << ' ' << Asource.getWidth() << ' ' << Asource.getHeight() << ' ' << Asource.getBpp();
        return text.str();
    }

    // Operations reaching over every edge of the image now and then.
    void run(TTiledBitmapAbstract& Abitmap) {
        const int32_t w = Abitmap.getWidth();
        const int32_t h = Abitmap.getHeight();
        for (int32_t n = 0; n < 14; ++n) {
            // For a width of 5, l runs from -3 to 6 and r from l - 1 to l + 8. That yields
            // rectangles wholly outside, partly outside and inside, and with r = l - 1 an empty
            // one.
            const int32_t l = pick(-3, w + 1);
            const int32_t t = pick(-3, h + 1);
            const int32_t r = l + pick(-1, 8);
            const int32_t b = t + pick(-1, 8);
            // pick yields at most 31 random bits, so a shift and one more bit fill all 32. A fill
            // of a 4-byte image needs the top byte as well, while lines and single pixels use the
            // lower three.
            const uint32_t color =
                static_cast<uint32_t>(pick(0, 0x7FFFFFFF)) << 1 | static_cast<uint32_t>(pick(0, 1));
            // Fourteen rounds pass through the seven cases twice, giving four merges, four blends,
            // two fills, two pairs of lines and two single pixels per image.
            switch (n % 7) {
            case 0:
            case 1: {
                TBitmapMemory source;
                const std::string text = randomSource(source);
                // The right and bottom edges are inclusive, and the smaller of rectangle and
                // source decides. With l = 2, r = 9 and a source 5 wide, the rectangle has 8
                // columns but the model copies 5, to columns 2 to 6.
                Abitmap.merge(source, l, t, r, b);
                m_list << "merge " << l << ' ' << t << ' ' << r << ' ' << b << ' ' << text << '\n';
                break;
            }
            case 2:
            case 3: {
                TBitmapMemory source;
                const std::string text = randomSource(source);
                const double strength = std::uniform_real_distribution<double>(0, 1)(m_random);
                Abitmap.merge(source, l, t, r, b, strength);
                char number[32];
                // Seventeen significant digits bring a double back exactly, so the judge blends
                // with the same strength. A shorter form could round some channel to a
                // neighbouring value.
                std::snprintf(number, sizeof number, "%.17g", strength);
                m_list << "blend " << l << ' ' << t << ' ' << r << ' ' << b << ' ' << number << ' ' << text
                       << '\n';
                break;
            }
            case 4:
                Abitmap.fill(l, t, r, b, color);
                m_list << "fill " << l << ' ' << t << ' ' << r << ' ' << b << ' ' << color << '\n';
                break;
            case 5:
                Abitmap.drawLineY(t, l, r, color);
                // The ends are passed bottom first, so this line mostly runs backwards, while the
                // one above mostly runs forwards. With t = 2 and b = 6 it goes from row 6 to row
                // 2.
                Abitmap.drawLineX(l, b, t, color);
                m_list << "liney " << t << ' ' << l << ' ' << r << ' ' << color << '\n';
                m_list << "linex " << l << ' ' << b << ' ' << t << ' ' << color << '\n';
                break;
            default:
                // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, the
                // same split as in the list. The model leaves a fourth byte as it was.
                Abitmap.setPixel(l, t, static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                                 static_cast<uint8_t>(color));
                m_list << "pixel " << l << ' ' << t << ' ' << (color >> 16 & 255) << ' ' << (color >> 8 & 255)
                       << ' ' << (color & 255) << '\n';
                break;
            }
        }
        // The full-image forms, with the corner at the image's bottom right.
        TBitmapMemory source;
        const std::string text = randomSource(source);
        // This overload takes no right and bottom edge, so the list states them as w - 1 and h -
        // 1. In an image 1 pixel wide the left edge is -1, and the source's second column lands in
        // column 0.
        Abitmap.merge(source, w - 2, h - 2);
        m_list << "merge " << w - 2 << ' ' << h - 2 << ' ' << w - 1 << ' ' << h - 1 << ' ' << text << '\n';
        TBitmapMemory over;
        const std::string overText = randomSource(over);
        // The source's first row and column fall outside, so its pixel (1, 1) blends into (0, 0).
        // The strength 0.5 is exact in binary and can be written to the list as plain text.
        Abitmap.merge(over, -1, -1, 0.5);
        m_list << "blend -1 -1 " << w - 1 << ' ' << h - 1 << " 0.5 " << overText << '\n';
    }

private:
    const TTempDir& m_dir;
    std::ofstream& m_list;
    std::mt19937 m_random;
    std::string m_name;
    // Raised before use, so the names count from 1 and each source of this writer gets its own
    // file.
    int32_t m_sources = 0;
};

// Five pairs of kind and byte count, two flips and five widths make 50 images. They are all
// written first and then judged in one Python run.
TEST(TiledBitmap, ToolsReadTheModelsPixelsForEveryKindWidthFlipAndByteCount) {
    TTempDir dir;
    const std::string listPath = dir.file("operations.txt");
    std::ofstream list(listPath);
    uint32_t seed = 52;
    int32_t images = 0;
    for (Kind kind : {Kind::bmp, Kind::tif, Kind::tga}) {
        for (int32_t bpp : {3, 4}) {
            // A TIF refuses 4 bytes per pixel, which the test of refused sizes covers.
            if (kind == Kind::tif && bpp == 4)
                continue;
            for (bool flip : {false, true}) {
                for (int32_t width = 1; width <= 5; ++width) {
                    // The heights are spread so that each byte count meets all of 1 to 5 once.
                    // With 3 bytes, widths 1 to 5 give heights 2, 5, 3, 1 and 4.
                    const int32_t height = 1 + (width * 3 + bpp) % 5;
                    const std::string path =
                        dir.file(std::string("image") + std::to_string(++images) + "." + kindName(kind));
                    list << "image " << kindName(kind) << ' ' << path << ' ' << width << ' ' << height << ' '
                         << bpp << ' ' << flip << '\n';
                    auto bitmap = makeTiled(kind, path);
                    // Here the size comes before the byte count. The test of refused sizes sets
                    // them the other way round, so both orders are exercised.
                    bitmap->setSize(width, height);
                    bitmap->setBpp(bpp);
                    bitmap->setFlip(flip);
                    // A new seed per image gives each its own operations, and they stay the same
                    // from run to run.
                    OperationWriter(dir, list, ++seed).run(*bitmap);
                    EXPECT_EQ(bitmap->close(), 0) << path;
                }
            }
        }
    }
    // The script opens the list by its path, so buffered lines have to reach the disk first.
    list.close();
    std::istringstream verdicts(test::runPython(JUDGE, {listPath}));
    int32_t judged = 0;
    // A verdict line is the path, a space and the result, so the text after the first space is
    // compared.
    for (std::string line; std::getline(verdicts, line); ++judged)
        EXPECT_EQ(line.substr(line.find(' ') + 1), "ok") << line;
    // A script that stops early prints fewer lines, which the comparisons in the loop would not
    // notice.
    EXPECT_EQ(judged, images);
}

// Where the bytes of the top-left pixel land, and the header's mark of the row order.
TEST(TiledBitmap, RowOrderHeaderMarksAndPixelByteOrder) {
    struct Case {
        Kind kind;
        bool flip;
        int64_t topLeft;    // file position of the top-left pixel (3 × 2 image)
        std::string stored; // its bytes there
        int64_t markAt;     // position of the row-order mark
        std::string mark;   // its bytes
        int64_t fileSize;
    };
    // BMP: 3-byte rows of 3 pixels padded to 12 bytes; 54 + 2 × 12. TIF: directory at 8 + 18,
    // Orientation the seventh entry. TGA: descriptor at 17.
    const int64_t orientation = 26 + 2 + 6 * 12 + 8;
    // BMP gives the same file for either flip: rows from the bottom up and a positive height of 2.
    // For TGA and TIF the flip swaps the rows and the mark together. Marks containing zero bytes
    // are built with an explicit length, since a plain literal would end at the first zero.
    const Case cases[] = {
        {Kind::bmp, false, 54 + 12, "\x30\x20\x10", 22, std::string("\x02\x00\x00\x00", 4), 54 + 24},
        {Kind::bmp, true, 54 + 12, "\x30\x20\x10", 22, std::string("\x02\x00\x00\x00", 4), 54 + 24},
        {Kind::tga, false, 18, "\x30\x20\x10", 17, "\x20", 18 + 18},
        {Kind::tga, true, 18 + 9, "\x30\x20\x10", 17, std::string("\x00", 1), 18 + 18},
        {Kind::tif, false, 8 + 9, "\x10\x20\x30", orientation, std::string("\x04\x00", 2), 26 + 198},
        {Kind::tif, true, 8, "\x10\x20\x30", orientation, std::string("\x01\x00", 2), 26 + 198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << kindName(c.kind) << " flip " << c.flip);
        TTempDir dir;
        const std::string path = dir.file("picture");
        {
            auto bitmap = makeTiled(c.kind, path);
            bitmap->setSize(3, 2);
            bitmap->setFlip(c.flip);
            bitmap->setPixel(0, 0, 0x10, 0x20, 0x30);
            // Read back through the kind's byte order.
            uint8_t red = 0, green = 0, blue = 0;
            // getFilePosition takes the row and then the byte offset within it. The stream has to
            // be moved there first, because readPixel is given no position of its own.
            ASSERT_TRUE(bitmap->getStream()->setPosition(bitmap->getFilePosition(0, 0)));
            bitmap->readPixel(red, green, blue);
            EXPECT_EQ(TTiledBitmapAbstract::makeColor(red, green, blue), 0x102030u);
        }
        const std::string bytes = readFile(path);
        ASSERT_EQ(static_cast<int64_t>(bytes.size()), c.fileSize);
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(test::hex(bytes.substr(c.topLeft, 3)), test::hex(c.stored));
        EXPECT_EQ(test::hex(bytes.substr(c.markAt, c.mark.size())), test::hex(c.mark));
    }
}

TEST(TiledBitmap, BmpOfWidthFivePadsItsRowsAndIsAsLongAsItsHeaderSays) {
    TTempDir dir;
    const std::string path = dir.file("five.bmp");
    {
        TTiledBitmapBMP bitmap(path);
        bitmap.setSize(5, 3);
        // Five pixels take 15 bytes, rounded up to the next multiple of 4.
        EXPECT_EQ(bitmap.getLineSize(), 16);
        EXPECT_TRUE(bitmap.getFlip());
        // A BMP stays flipped whatever is asked, which matches its rows being stored from the
        // bottom up.
        bitmap.setFlip(false);
        EXPECT_TRUE(bitmap.getFlip());
        // Only the bottom row is written: the top row, stored last, never reaches its padding.
        bitmap.drawLineY(2, 0, 4, 0xFFFFFF);
    }
    const std::string bytes = readFile(path);
    uint32_t fileSize = 0;
    // The size field starts at byte 2, so it is copied out instead of being read through a
    // possibly misaligned pointer.
    std::memcpy(&fileSize, bytes.data() + 2, 4);
    EXPECT_EQ(fileSize, 54u + 16 * 3);
    EXPECT_EQ(bytes.size(), fileSize);
}

TEST(TiledBitmap, ExtensionsOfTheKinds) {
    TTempDir dir;
    EXPECT_EQ(TTiledBitmapBMP::getExtension(), ".bmp");
    EXPECT_EQ(TTiledBitmapTIF::getExtension(), ".tif");
    EXPECT_EQ(TTiledBitmapTGA::getExtension(), ".tga");
    for (Kind kind : {Kind::bmp, Kind::tif, Kind::tga})
        EXPECT_EQ(makeTiled(kind, dir.file("x"))->getDefaultExtension(), std::string(".") + kindName(kind));
}

// A fill whose edges are reversed draws nothing, whereas a line with reversed ends is drawn all
// the same. Comparing whole files also shows that nothing outside the shape changed.
TEST(TiledBitmap, EmptyRectanglesAndLinesInEitherDirection) {
    TTempDir dir;
    const auto picture = [&](const std::function<void(TTiledBitmapAbstract&)>& Adraw) {
        const std::string path = dir.file("picture.tga");
        {
            TTiledBitmapTGA bitmap(path);
            bitmap.setSize(12, 8);
            Adraw(bitmap);
        }
        // Read after the inner scope, when the bitmap is gone and its file is complete. Each call
        // reuses the same path and replaces the previous picture.
        return readFile(path);
    };
    const std::string blank = picture([](TTiledBitmapAbstract&) {});
    EXPECT_EQ(picture([](TTiledBitmapAbstract& b) { b.fill(5, 1, 4, 6, 0xFFFFFF); }), blank);
    EXPECT_EQ(picture([](TTiledBitmapAbstract& b) { b.fill(1, 5, 6, 4, 0xFFFFFF); }), blank);
    EXPECT_EQ(picture([](TTiledBitmapAbstract& b) { b.drawLineY(5, 9, 3, 0x123456); }),
              picture([](TTiledBitmapAbstract& b) { b.drawLineY(5, 3, 9, 0x123456); }));
    // Both ends of a line are drawn: from 9 to 3 it covers 7 pixels, like the fill from 3 to 9.
    EXPECT_EQ(picture([](TTiledBitmapAbstract& b) { b.drawLineY(5, 9, 3, 0x123456); }),
              picture([](TTiledBitmapAbstract& b) { b.fill(3, 5, 9, 5, 0x123456); }));
    EXPECT_EQ(picture([](TTiledBitmapAbstract& b) { b.drawLineX(4, 7, 2, 0x654321); }),
              picture([](TTiledBitmapAbstract& b) { b.fill(4, 2, 4, 7, 0x654321); }));
}

TEST(TiledBitmap, SizesAndByteCountsTheHeaderCannotStateAreRefused) {
    struct Case {
        Kind kind;
        int32_t width;
        int32_t height;
        int32_t bpp;
        bool refused;
    };
    // Width and height limits for TGA and TIF come from 16-bit values, hence 65535 against 65536.
    // For TIF and BMP the file length must also fit 32 bits: 65535 × 20000 × 3 is about 3.93
    // billion and fits below 4,294,967,296, while 30000 rows need about 5.90 billion.
    const Case cases[] = {
        {Kind::tga, 65535, 65535, 4, false}, {Kind::tga, 65536, 1, 3, true},
        {Kind::tga, 1, 65536, 3, true},      {Kind::tif, 65535, 20000, 3, false},
        {Kind::tif, 65535, 30000, 3, true},  {Kind::tif, 65536, 1, 3, true},
        {Kind::tif, 2, 2, 4, true},          {Kind::bmp, 40000, 30000, 3, false},
        {Kind::bmp, 40000, 40000, 3, true},  {Kind::bmp, -1, 5, 3, true},
        {Kind::tga, 5, -1, 3, true},         {Kind::bmp, 5, 5, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << kindName(c.kind) << ' ' << c.width << " x " << c.height << " x " << c.bpp);
        TTempDir dir;
        const std::string path = dir.write("picture", "earlier");
        auto bitmap = makeTiled(c.kind, path);
        bitmap->setBpp(c.bpp);
        bitmap->setSize(c.width, c.height);
        // The refusal shows in the stream's error as soon as the size and byte count are set,
        // before anything is drawn, and close returns the same code.
        EXPECT_EQ(bitmap->getStream()->error(), c.refused ? 30 : 0);
        if (c.refused) {
            // Nothing is written, and the earlier file stays.
            EXPECT_EQ(bitmap->close(), 30);
            EXPECT_EQ(readFile(path), "earlier");
            EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"picture"});
        }
    }
}

TEST(TiledBitmap, PositionsBeyondFourGigabytesLandWhereTheyBelong) {
    TTempDir dir;
    const std::string path = dir.file("large.tga");
    // 65,535 × 20,000 pixels of 4 bytes: 5.2 GB, written sparsely.
    const int64_t line = 65535 * 4;
    {
        TTiledBitmapTGA bitmap(path);
        bitmap.setBpp(4);
        bitmap.setSize(65535, 20000);
        bitmap.setPixel(65534, 19999, 0xAB, 0xCD, 0xEF);
        // The pixel begins at byte 5,242,800,014. Cut to 32 bits, that position would become
        // 947,832,718, inside the image but in the wrong row.
        EXPECT_EQ(bitmap.getFilePosition(19999, 65534 * 4), 18 + 19999 * line + 65534 * 4);
        EXPECT_EQ(bitmap.close(), 0);
    }
    const int handle = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(handle, 0);
    uint8_t pixel[3] = {};
    // Reads just the three bytes in question, since loading the whole file would take over 5 GB of
    // memory. They are stored blue, green, red.
    EXPECT_EQ(::pread(handle, pixel, 3, 18 + 19999 * line + 65534 * 4), 3);
    ::close(handle);
    EXPECT_EQ(pixel[0], 0xEF);
    EXPECT_EQ(pixel[1], 0xCD);
    EXPECT_EQ(pixel[2], 0xAB);
}

TEST(TiledBitmap, TheTargetIsReplacedOnlyByAWholeFile) {
    TTempDir dir;
    const std::string path = dir.write("picture.bmp", "earlier");
    // While filling, and when a write fails (a full disk), the earlier file stays and no
    // temporary file is left.
    const test::TChildResult full = test::runWithFileSizeLimit(4096, [&] {
        TTiledBitmapBMP bitmap(path);
        bitmap.setSize(100, 100);
        // The pixels need 100 rows of 300 bytes, 30,000 in all, so writing them runs into the
        // limit of 4096.
        bitmap.fill(0, 0, 99, 99, 0x808080);
        const std::string during = readFile(path);
        return during + " " + std::to_string(bitmap.close());
    });
    EXPECT_EQ(full.output, "earlier 22");
    EXPECT_EQ(readFile(path), "earlier");
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"picture.bmp"});
    // A folder that does not exist: nothing can be created.
    TTiledBitmapTGA missing(dir.file("no/such/folder.tga"));
    // Setting the size and drawing after the failed creation must do no harm, and the error has to
    // last until close returns it.
    missing.setSize(2, 2);
    missing.fill(0, 0, 1, 1, 0xFFFFFF);
    EXPECT_EQ(missing.close(), 12);
    // A whole file replaces the earlier one.
    {
        TTiledBitmapBMP bitmap(path);
        // Nothing is drawn, yet the file comes out at full length: two rows of 6 bytes, each
        // padded to 8, after the 54 header bytes.
        bitmap.setSize(2, 2);
    }
    EXPECT_EQ(readFile(path).size(), 54u + 2 * 8);
}

} // namespace
} // namespace vx
