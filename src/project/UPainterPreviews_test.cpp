/*
 * Checks the preview list through its public methods: geometry, sizes and ids first, then a round
 * trip through a memory stream, then damaged streams. The helpers build pixel blocks with known
 * bytes and assemble stream bytes by hand, so that single fields can be made wrong while the rest
 * stays good. The damage test relies on one rule: a refused stream leaves both the entries and the
 * last id as they were.
 */
#include "project/UPainterPreviews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/UDataStream.h"

namespace vx {
namespace {

TFloat2d pt(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

// Pixels whose bytes count up from Afirst, so each block is told from the others.
std::unique_ptr<uint8_t[]> pixels(int32_t Awidth, int32_t Aheight, uint8_t Afirst) {
    auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(Awidth) * Aheight * 4);
    // The cast wraps at 256. For example, 2 × 1 pixels from 1 hold the bytes 1 to 8, and 1 × 2
    // pixels from 50 hold 50 to 57.
    for (int32_t i = 0; i < Awidth * Aheight * 4; ++i)
        block[i] = static_cast<uint8_t>(Afirst + i);
    return block;
}

// Copies the bytes into a string, since the stream that holds them ends with this function.
std::string bytesOf(const TPainterPreviews& Apreviews) {
    TDataStreamHeap out;
    Apreviews.writeToStream(out);
    EXPECT_EQ(out.error(), 0);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// Loads Abytes into a list that holds one entry already; gives the stream's error code.
int32_t loadInto(TPainterPreviews& Apreviews, const std::string& Abytes) {
    TDataStreamHeap in(Abytes.data(), static_cast<int64_t>(Abytes.size()), 0);
    Apreviews.loadFromStream(in);
    return in.error();
}

// Two valid entries with a placeholder and a deleted one between them.
void fillSample(TPainterPreviews& Apreviews) {
    Apreviews.add(pt(10, 20), pt(4, 0), pt(0, -2), pixels(2, 1, 1), {2, 1});
    Apreviews.addDefault(pt(0, 0), pt(5, 5), 64, 64);
    Apreviews.add(pt(0, 0), pt(1, 1), pt(1, -1), pixels(1, 1, 9), {1, 1});
    Apreviews.add(pt(-3, 7), pt(3, 3), pt(3, -3), pixels(1, 2, 50), {1, 2});
    // This is an id, not a position. The ids 1, 2 and 4 remain, and only 1 and 4 have pixels to
    // store.
    Apreviews.deletePreviewId(3);
}

// Takes the bytes as they lie in memory, so the tests expect the stream to use the machine's own
// byte order.
std::string putInt(int32_t Avalue) {
    return std::string(reinterpret_cast<const char*>(&Avalue), 4);
}

std::string putDouble(double Avalue) {
    return std::string(reinterpret_cast<const char*>(&Avalue), 8);
}

// One stored entry as the reader expects it, with any sizes and a given number of pixel bytes.
std::string entry(double Ax, int32_t Awidth, int32_t Aheight, size_t ApixelBytes) {
    // The corner is (Ax, 0), with the vectors (1, 0) and (0, -1).
    std::string e = putDouble(Ax) + putDouble(0) + putDouble(1) + putDouble(0) + putDouble(0) + putDouble(-1);
    // ApixelBytes is independent of the sizes, so a case can claim more pixels than it delivers.
    return e + putInt(Awidth) + putInt(Aheight) + std::string(ApixelBytes, '\x7f');
}

TEST(PainterPreviews, EntriesKnowTheirCornersBoundsAndSizes) {
    TPainterPreviews previews;
    EXPECT_EQ(previews.add(pt(10, 20), pt(4, 2), pt(1, -3), pixels(2, 2, 0), {2, 2}), 1);
    EXPECT_EQ(previews.addDefault(pt(1, 2), pt(5, 8), 30, 40), 2);
    TFloat2d a, b;
    previews.getLTRB(1, a, b);
    EXPECT_EQ(b.x, 15.0);
    EXPECT_EQ(b.y, 19.0);
    previews.getMinMax(1, a, b);
    EXPECT_EQ(a.x, 10.0);
    // The lowest corner is 20 - 3 = 17 and the highest 20 + 2 = 22; neither is the top-left or the
    // bottom-right one.
    EXPECT_EQ(a.y, 17.0);
    EXPECT_EQ(b.x, 15.0);
    EXPECT_EQ(b.y, 22.0);
    // The placeholder runs from the top-left corner down and to the right.
    previews.getLTRB(2, a, b);
    EXPECT_EQ(a.x, 1.0);
    EXPECT_EQ(a.y, 8.0);
    EXPECT_EQ(b.x, 5.0);
    EXPECT_EQ(b.y, 2.0);
    EXPECT_TRUE(previews.hasValidPreviewId(1));
    EXPECT_FALSE(previews.hasValidPreviewId(2));
    EXPECT_EQ(previews.getPreviewId(2), nullptr);
    EXPECT_EQ(previews.getResolutionId(2, false).width, 30);

    // The new size goes to the requested one only; the stored size must go on matching the old
    // pixels.
    previews.updateDefault(1, 8, 6);
    EXPECT_FALSE(previews.hasValidPreviewId(1));
    EXPECT_NE(previews.getPreviewId(1), nullptr) << "the old pixels stay until rendered again";
    EXPECT_EQ(previews.getResolutionId(1, true).width, 2);
    EXPECT_EQ(previews.getResolutionId(1, false).width, 8);
    EXPECT_EQ(previews.getResolutionId(1, false).height, 6);

    previews.deletePreviewId(1);
    EXPECT_FALSE(previews.hasValidPreviewId(1));
    EXPECT_EQ(previews.getResolutionId(1, true).width, 0);
    // Only the placeholder with id 2 is left, now at position 1.
    EXPECT_EQ(previews.maxind(), 1);
    EXPECT_EQ(previews.add(pt(0, 0), pt(1, 0), pt(0, -1), nullptr, {1, 1}), 3) << "ids are not reused";
    previews.reset();
    EXPECT_EQ(previews.addDefault(pt(0, 0), pt(1, 1), 1, 1), 1);
}

TEST(PainterPreviews, StreamKeepsValidEntriesOnlyUnderNewIds) {
    TPainterPreviews source;
    fillSample(source);
    ASSERT_EQ(source.maxind(), 3);

    TPainterPreviews target;
    target.addDefault(pt(0, 0), pt(1, 1), 5, 5);
    target.addDefault(pt(0, 0), pt(1, 1), 5, 5);
    // Leaves one entry but a last id of 2, so that numbering by entry count would give 2 where 3
    // is expected.
    target.deletePreviewId(2);
    ASSERT_EQ(loadInto(target, bytesOf(source)), 0);
    ASSERT_EQ(target.maxind(), 3);
    EXPECT_EQ(target.getId(2), 3) << "loaded entries count on from the last id handed out";
    EXPECT_EQ(target.getId(3), 4);
    EXPECT_EQ(target.getLastId(), 4);
    // Position 1 is the target's own placeholder, so the loaded entries sit at 2 and 3. The
    // source's placeholder must not turn up among them.
    for (const auto& [ind, lefttop, size, first] :
         {std::tuple{2, pt(10, 20), TPainterPreviewResolution{2, 1}, 1},
          std::tuple{3, pt(-3, 7), TPainterPreviewResolution{1, 2}, 50}}) {
        EXPECT_TRUE(target.hasValidPreview(ind));
        TFloat2d lt, rb;
        target.getLTRB(ind, lt, rb);
        EXPECT_EQ(lt.x, lefttop.x);
        EXPECT_EQ(lt.y, lefttop.y);
        EXPECT_EQ(target.getResolution(ind, true).width, size.width);
        EXPECT_EQ(target.getResolution(ind, false).height, size.height);
        const auto expected = pixels(size.width, size.height, static_cast<uint8_t>(first));
        EXPECT_EQ(std::memcmp(target.getPreview(ind), expected.get(), size.width * size.height * 4), 0);
    }
    // Bounds are computed again from the corner and the vectors of the rotated entry.
    TFloat2d mn, mx;
    // The corners are (-3, 7), (0, 10), (0, 4) and (3, 7).
    target.getMinMax(3, mn, mx);
    EXPECT_EQ(mn.x, -3.0);
    EXPECT_EQ(mn.y, 4.0);
    EXPECT_EQ(mx.x, 3.0);
    EXPECT_EQ(mx.y, 10.0);
    // Written again, the loaded list gives the same bytes minus its placeholder.
    TPainterPreviews again;
    ASSERT_EQ(loadInto(again, bytesOf(target)), 0);
    // The source has the ids 1 and 4 where this list has 1 and 2; the bytes still match because
    // ids are not stored.
    EXPECT_EQ(bytesOf(again), bytesOf(source));
}

TEST(PainterPreviews, DamagedStreamsAddNothing) {
    TPainterPreviews sample;
    fillSample(sample);
    const std::string good = bytesOf(sample);
    // The current layout version as a plain number; it has to follow
    // PAINTER_PREVIEWS_STREAM_VERSION, or the cases below would be ignored instead of refused.
    const std::string head = putInt(3);
    struct TCase {
        const char* what;
        std::string bytes;
        bool error;
    };
    // Several cases are built so that one check alone can catch them. Sides of -2 and -2 multiply
    // to the 16 bytes supplied, and the row of 8193 pixels is complete, so only the side limits
    // refuse them. A count of 3 fails because 120 bytes hold two entry heads of 56. In the cut
    // pixels case the first entry is good, the second has 15 of its 16 bytes, and neither may be
    // added.
    std::vector<TCase> cases = {
        {"another version is ignored", putInt(2) + good.substr(4), false},
        {"garbage", std::string(200, '\xa5'), false},
        {"garbage after the version", head + std::string(200, '\xa5'), true},
        {"huge count", head + putInt(0x7fffffff) + entry(0, 1, 1, 4), true},
        {"negative count", head + putInt(-1), true},
        {"count beyond the entries", head + putInt(3) + entry(0, 1, 1, 4) + entry(1, 1, 1, 4), true},
        {"huge width", head + putInt(1) + entry(0, 0x7fffffff, 0x7fffffff, 4), true},
        {"side above 8192", head + putInt(1) + entry(0, 8193, 1, 8193 * 4), true},
        {"zero height", head + putInt(1) + entry(0, 1, 0, 0), true},
        {"negative width", head + putInt(1) + entry(0, -2, -2, 16), true},
        {"pixels cut short", head + putInt(2) + entry(0, 1, 1, 4) + entry(1, 2, 2, 15), true},
        {"corner not finite", head + putInt(1) + entry(std::nan(""), 1, 1, 4), true},
    };
    // Every cut of a good stream, down to nothing, is a damaged one.
    for (size_t cut = 0; cut < good.size(); ++cut)
        cases.push_back({"cut", good.substr(0, cut), true});
    // Each case gets a fresh list with one placeholder, so leftovers of one case can't hide in the
    // next.
    for (const TCase& c : cases) {
        TPainterPreviews previews;
        previews.addDefault(pt(0, 0), pt(1, 1), 5, 5);
        const int32_t error = loadInto(previews, c.bytes);
        EXPECT_EQ(error != 0, c.error) << c.what << " " << c.bytes.size();
        EXPECT_EQ(previews.maxind(), 1) << c.what << " " << c.bytes.size();
        // Shows that no id was used up either, which an add followed by a delete would do.
        EXPECT_EQ(previews.getLastId(), 1) << c.what;
    }
    // The largest side is still accepted.
    TPainterPreviews previews;
    EXPECT_EQ(loadInto(previews, head + putInt(1) + entry(0, 8192, 1, 8192 * 4)), 0);
    EXPECT_EQ(previews.maxind(), 1);
}

} // namespace
} // namespace vx
