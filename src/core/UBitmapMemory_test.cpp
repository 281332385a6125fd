/*
 * Checks the memory bitmap on tiny pictures whose bytes can be followed by hand. Most start from
 * counting, whose bytes run 1, 2, 3 and so on, so an expected list shows directly where each byte
 * came from, and pixels copies the whole buffer out for comparison. The tests cover resizing,
 * conversion between row and byte orders, copying from foreign layouts, changes of pixel size, and
 * who owns the memory. The ownership test relies on its order of calls, because one buffer passes
 * through several holders there.
 */
#include "core/UBitmapMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vx {
namespace {

std::vector<uint8_t> pixels(const TBitmapMemory& Abitmap) {
    const uint8_t* data = Abitmap.getData();
    // An empty bitmap gives an empty vector, so no arithmetic is done on a null pointer.
    return data ? std::vector<uint8_t>(data, data + Abitmap.getHeight() * Abitmap.getLineSize())
                : std::vector<uint8_t>{};
}

// A bitmap of Awidth × Aheight whose bytes count up from 1.
TBitmapMemory counting(int32_t Awidth, int32_t Aheight, int32_t Abpp) {
    // The size must follow the bytes per pixel, which decide the buffer's length. Rows have no
    // padding here, so numbering runs on from row to row; it would wrap to 0 after 255, beyond the
    // sizes used below.
    TBitmapMemory bitmap;
    bitmap.setBpp(Abpp);
    bitmap.setSize(Awidth, Aheight);
    for (int32_t i = 0; i < Aheight * bitmap.getLineSize(); ++i)
        bitmap.getData()[i] = static_cast<uint8_t>(i + 1);
    return bitmap;
}

TEST(BitmapMemory, StartsEmptyInByteOrderOneWithFourBytesTopDown) {
    TBitmapMemory bitmap;
    EXPECT_EQ(bitmap.getByteOrder(), 1);
    EXPECT_EQ(bitmap.getBpp(), 4);
    EXPECT_FALSE(bitmap.getFlip());
    EXPECT_FALSE(bitmap.hasData());
    EXPECT_EQ(bitmap.getData(), nullptr);
    bitmap.setTargetFormat(0, true); // nothing to rearrange, only the marks change
    EXPECT_EQ(bitmap.getByteOrder(), 0);
    EXPECT_TRUE(bitmap.getFlip());
}

TEST(BitmapMemory, SizeGivesRowsOfWidthTimesBppAndKeepsBytes) {
    TBitmapMemory bitmap = counting(3, 2, 3);
    EXPECT_EQ(bitmap.getLineSize(), 9);
    EXPECT_EQ(pixels(bitmap).size(), 18u);
    bitmap.setSize(3, 3);
    // Same width and one more row: 18 bytes grow to 27, so index 17 is the last old byte and index
    // 18 the first new one.
    const std::vector<uint8_t> grown = pixels(bitmap);
    ASSERT_EQ(grown.size(), 27u);
    EXPECT_EQ(grown[17], 18) << "the old bytes stay";
    EXPECT_EQ(grown[18], 0) << "new bytes are cleared";
    // A negative width counts as 0, which makes the whole size 0 and drops the pixels even though
    // the height is valid.
    bitmap.setSize(-4, 2);
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_FALSE(bitmap.hasData());
    bitmap = counting(2, 2, 4);
    bitmap.reset();
    EXPECT_FALSE(bitmap.hasData());
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getBpp(), 4) << "the marks stay";
}

TEST(BitmapMemory, TargetFormatSwapsRedAndBlueAndReversesRows) {
    TBitmapMemory bitmap = counting(1, 1, 4);
    // Only bytes 0 and 2 trade places; the fourth byte stays where it is.
    bitmap.setTargetFormat(0, false);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{3, 2, 1, 4}));
    EXPECT_EQ(bitmap.getByteOrder(), 0);
    bitmap.setTargetFormat(0, false);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{3, 2, 1, 4})) << "already in that format";

    // Three rows of two 3-byte pixels: rows reversed, each pixel's first and third byte swapped.
    bitmap = counting(2, 3, 3);
    // The rows start as 1-6, 7-12 and 13-18. The last comes first, and within it 13 14 15 turns
    // into 15 14 13. The odd row count leaves the middle row in place, where its colour bytes must
    // still be exchanged.
    bitmap.setTargetFormat(0, true);
    EXPECT_EQ(pixels(bitmap),
              (std::vector<uint8_t>{15, 14, 13, 18, 17, 16, 9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
    EXPECT_TRUE(bitmap.getFlip());
    bitmap.setTargetFormat(1, false);
    EXPECT_EQ(pixels(bitmap), pixels(counting(2, 3, 3))) << "converting back restores the pixels";

    // Several pixels per row and no flip: every pixel is swapped within its own 4 bytes, and rows
    // keep their place.
    bitmap = counting(2, 2, 4);
    bitmap.setTargetFormat(0, false);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));

    bitmap = counting(1, 2, 4);
    bitmap.setTargetFormat(1, true); // only the row order changes
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
}

} // namespace
} // namespace vx

namespace vx {
namespace {

std::vector<uint8_t> bytes(const uint8_t* Adata, size_t Asize) {
    return {Adata, Adata + Asize};
}

TEST(BitmapMemory, DataCopyBringsForeignRowsAndBytesIntoTheMarks) {
    const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8}; // two rows of one pixel
    // The struct's target flip is the bitmap's own mark, while the other two describe the bytes
    // handed in. The bitmap stays in byte order 1, so the last case, a source in order 0, must
    // have its colour bytes exchanged.
    struct Case {
        bool targetFlip;
        int32_t sourceOrder;
        bool sourceFlip;
        std::vector<uint8_t> expected;
    } cases[] = {
        {false, 1, true, {5, 6, 7, 8, 1, 2, 3, 4}}, // bottom-up source into a top-down bitmap
        {true, 1, true, {1, 2, 3, 4, 5, 6, 7, 8}},  // same row order: copied as it is
        {false, 0, false, {3, 2, 1, 4, 7, 6, 5, 8}},
    };
    for (const Case& c : cases) {
        TBitmapMemory bitmap;
        // Set before the copy, because setDataCopy arranges the pixels to suit the marks it finds.
        bitmap.setFlip(c.targetFlip);
        bitmap.setDataCopy(source.data(), 1, 2, c.sourceOrder, c.sourceFlip);
        EXPECT_EQ(pixels(bitmap), c.expected);
        EXPECT_EQ(bitmap.getFlip(), c.targetFlip) << "the marks stay";
        EXPECT_EQ(bitmap.getByteOrder(), 1);
    }
}

TEST(BitmapMemory, DataCopy24ReadsAlignedOrTightRowsAndAddsOpaqueAlpha) {
    for (const bool aligned : {true, false}) {
        // 5 pixels of 3 bytes make 15, one short of a whole word, so the aligned and tight layouts
        // really differ.
        const size_t stride = aligned ? 16 : 15;
        // The filler stays only in the padding byte of aligned rows. Reading those as tight would
        // start row 1 on 0xEE, and reading tight rows as aligned would start it on 101 instead of
        // 100.
        std::vector<uint8_t> source(stride * 2, 0xEE);
        for (size_t row = 0; row < 2; ++row)
            for (size_t i = 0; i < 15; ++i)
                source[row * stride + i] = static_cast<uint8_t>(row * 100 + i);
        TBitmapMemory bitmap;
        bitmap.setDataCopy24(source.data(), 5, 2, 1, false, aligned);
        const std::vector<uint8_t> got = pixels(bitmap);
        ASSERT_EQ(got.size(), 40u);
        // Row 1 begins at 5 pixels × 4 bytes = 20. The check at 16 is the last pixel of row 0,
        // from source bytes 12 to 14, next to where padding would begin.
        EXPECT_EQ(bytes(got.data() + 20, 4), (std::vector<uint8_t>{100, 101, 102, 255}))
            << "aligned " << aligned;
        EXPECT_EQ(bytes(got.data() + 16, 4), (std::vector<uint8_t>{12, 13, 14, 255}));
    }
    TBitmapMemory three;
    three.setBpp(3);
    const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6};
    // In a 3-byte bitmap the rows are copied as they are: the second pixel is read from byte 3
    // although aligned is true. Source order 0 then swaps red and blue.
    three.setDataCopy24(source.data(), 1, 2, 0, false, true);
    EXPECT_EQ(pixels(three), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(BitmapMemory, WideningAndNarrowingPixels) {
    TBitmapMemory bitmap = counting(2, 1, 3);
    // Prefilled with 0xAA so that a fourth byte left unwritten would not pass for the expected 0.
    std::vector<uint8_t> line(8, 0xAA);
    bitmap.getDataLine(0, line.data(), 4);
    EXPECT_EQ(line, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0})) << "line copies widen with 0";
    // The source format equals the marks, so only the width of the pixels changes and the new byte
    // is 255.
    bitmap.convert24To32(1, false);
    EXPECT_EQ(bitmap.getBpp(), 4);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}))
        << "conversion widens opaque";
    bitmap.getDataLine(0, line.data(), 3);
    // Narrowing writes 6 of the 8 bytes, so only those are compared.
    EXPECT_EQ(bytes(line.data(), 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // Drops the alpha and, since the source is declared as order 0 while the mark is 1, also
    // exchanges the first and third byte of each pixel.
    bitmap.convert32To24(0, false);
    EXPECT_EQ(bitmap.getBpp(), 3);
    EXPECT_EQ(pixels(bitmap), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(BitmapMemory, OwnershipOfThePixelMemory) {
    TBitmapMemory bitmap = counting(2, 1, 4);
    const uint8_t* before = bitmap.getData();
    TBitmapBuffer taken = bitmap.ownData();
    EXPECT_EQ(taken.get(), before);
    EXPECT_FALSE(bitmap.hasData());
    EXPECT_EQ(bitmap.getWidth(), 2) << "the size stays";
    bitmap.reset(); // must not free the handed-over memory (ASan would report it)
    // Reads the last of the 2 × 4 bytes after the reset, which would be a use after free if the
    // bitmap still owned them.
    EXPECT_EQ(taken[7], 8);

    // Borrowed memory is used in place, never freed, and left to its owner on resizing.
    std::vector<uint8_t> lent = {9, 8, 7, 6};
    bitmap.assignData(lent.data(), 1, 1, 0, true);
    EXPECT_EQ(bitmap.getData(), lent.data());
    EXPECT_EQ(bitmap.getByteOrder(), 0);
    EXPECT_TRUE(bitmap.getFlip());
    EXPECT_EQ(bitmap.ownData(), nullptr) << "borrowed memory cannot be handed over";
    // Lent again because ownData made the bitmap forget the pointer, although it returned null.
    bitmap.assignData(lent.data(), 1, 1, 1, false);
    // Resizing borrowed memory must allocate a new block; the lender's 4 bytes keep their values
    // and could not hold the 8 needed now.
    bitmap.setSize(2, 1);
    EXPECT_NE(bitmap.getData(), lent.data());
    EXPECT_EQ(lent, (std::vector<uint8_t>{9, 8, 7, 6}));

    // The buffer taken at the start comes back. Its 8 bytes fit 2 × 1 pixels because the bitmap is
    // still at 4 bytes per pixel.
    bitmap.assignData(std::move(taken), 2, 1, 1, false);
    TBitmapMemory moved = std::move(bitmap);
    // Moving hands over the block itself, so the source must be left without pixels or both
    // destructors would free it.
    EXPECT_FALSE(bitmap.hasData());
    EXPECT_EQ(pixels(moved), pixels(counting(2, 1, 4)));
}

TEST(BitmapMemory, AssignCopiesMarksAndPixels) {
    TBitmapMemory source = counting(2, 2, 3);
    // Gives the source marks that all differ from a new bitmap's, so each one the copy shows must
    // have been assigned.
    source.setTargetFormat(0, true);
    TBitmapMemory copy;
    copy.assign(source);
    EXPECT_EQ(copy.getBpp(), 3);
    EXPECT_EQ(copy.getByteOrder(), 0);
    EXPECT_TRUE(copy.getFlip());
    EXPECT_EQ(pixels(copy), pixels(source));
    // Separate memory: the copy has to outlive or change independently of the source.
    EXPECT_NE(copy.getData(), source.getData());

    EXPECT_EQ(copy.getDataLineNormalized(0), copy.getDataLine(1)) << "flipped: the top is the last line";
    copy.setFlip(false);
    EXPECT_EQ(copy.getDataLineNormalized(0), copy.getDataLine(0));
}

TEST(BitmapMemory, ColourBytesAndChannels) {
    // Exactly 3 bytes, since setColorBytes writes no fourth one.
    uint8_t out[3];
    setColorBytes(out, 0x00112233, true);
    EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    setColorBytes(out, 0x00112233, false);
    EXPECT_EQ(bytes(out, 3), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
    // A channel is named by its shift: bits 16-23 of 0xAABBCCDD are 0xBB.
    EXPECT_EQ(TBitmapInterface::getChannel(0xAABBCCDD, 16), 0xBB);
}

} // namespace
} // namespace vx
