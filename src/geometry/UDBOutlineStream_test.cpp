// Stored forms of the plan and 3-D outlines: byte fixtures, XML round trips and damaged
// streams.

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>

#include "TestSupport.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2dmm.h"
#include "geometry/UDBOutline3dmm.h"
#include "geometry/UProjectorInterface.h"

namespace vx {
namespace {

using test::fromHex;
using test::hex;

// The stream owns its buffer, so the bytes are copied out before it goes. The block has no header,
// which is why the tests read it back with flags 0.
std::string bytesOf(const TDBOutlineAbstract& Ao) {
    TDataStreamHeap out;
    Ao.writeToStream(out);
    EXPECT_EQ(out.error(), 0);
    return std::string(reinterpret_cast<const char*>(out.stream()), static_cast<size_t>(out.getSize()));
}

// Little-endian hex of the stored values.
std::string i32(int32_t Av) {
    // memcpy takes the host's byte order, so the fixtures match the stored form on a little-endian
    // machine: i32(16) gives 10000000.
    std::string b(4, '\0');
    std::memcpy(b.data(), &Av, 4);
    return hex(b);
}
std::string f64(double Av) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &Av, 8);
    return hex(b);
}
std::string f80(double Av) {
    // Where long double is the 80-bit extended type, its 10 value bytes come first in memory; the
    // padding after them is left out.
    const long double v = Av;
    std::string b(10, '\0');
    std::memcpy(b.data(), &v, 10);
    return hex(b);
}

// The block holds the growth step, the point count, then x, y and flags for each point, and last
// the id and one hole byte. Two points make 4 + 4 + 2 * 20 + 4 + 1 = 53 bytes. Changing this order
// would make stored data unreadable.
TEST(OutlineStream, PlanOutlineBytesWithHoleByte) {
    TDBOutline2d o(16);
    o.add(makeFloat2d(1.5, -2), 0);
    o.add(makeFloat2d(3, 4), OUTLINE_FLAG_GAP);
    o.setId(7);
    o.setSwaped(true);
    const std::string expected =
        i32(16) + i32(2) + f64(1.5) + f64(-2) + i32(0) + f64(3) + f64(4) + i32(1) + i32(7) + "ff";
    EXPECT_EQ(hex(bytesOf(o)), expected);

    const std::string bytes = bytesOf(o);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBOutline2d back;
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back.getAutoInc(), 16);
    EXPECT_EQ(back.id(), 7);
    EXPECT_TRUE(back.isHole());
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.getItemFlagData(2), OUTLINE_FLAG_GAP);
    EXPECT_TRUE(back.item2d(1).isEqual(makeFloat2d(1.5, -2)));
}

TEST(OutlineStream, AnyNonzeroHoleByteMakesAHoleAndZeroIdKeepsTheId) {
    // Growth step 1, no points, id 0 and hole byte 01. The writer stores ff for a hole, but the
    // reader takes 01 as well; a stored id of 0 leaves the 42 set before the load.
    const std::string bytes = fromHex(i32(1) + i32(0) + i32(0) + "01");
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBOutline2d o;
    o.setId(42);
    o.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_TRUE(o.isHole());
    EXPECT_EQ(o.id(), 42);
}

// Older streams store 10-byte floats; the outline reads them through the stream's float.
TEST(OutlineStream, TenByteFloatsOfOldStreams) {
    // The four-byte mark is read because of STREAM_FLAG_HEADER and tells the stream how wide its
    // floats are. One point of 10 + 10 + 4 bytes follows, then id 9 and a zero hole byte.
    const std::string plan = "5354524d" + i32(64) + i32(1) + f80(2.5) + f80(-1) + i32(3) + i32(9) + "00";
    const std::string data = fromHex(plan);
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    TDBOutline2d o;
    o.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    ASSERT_EQ(o.count(), 1);
    EXPECT_TRUE(o.item2d(1).isEqual(makeFloat2d(2.5, -1)));
    EXPECT_EQ(o.getItemFlagData(1), 3);
    EXPECT_EQ(o.id(), 9);
    EXPECT_EQ(in.getRemaining(), 0);
}

// "STRM" 3-D streams hold two zero bytes after every height; newer ones do not.
TEST(OutlineStream, ThreeDimensionalStrmStreamsHoldTwoExtraBytes) {
    // Each point takes 3 * 10 + 2 + 4 = 36 bytes. Without the skip, the first point's flags would
    // be read two bytes early and everything after them would shift.
    const std::string strm = "5354524d" + i32(64) + i32(2) + f80(1) + f80(2) + f80(3) + "0000" + i32(0) +
                             f80(4) + f80(5) + f80(6) + "0000" + i32(1) + i32(5) + "00";
    const std::string data = fromHex(strm);
    TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), STREAM_FLAG_HEADER);
    TDBOutline3d o;
    o.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    ASSERT_EQ(o.count(), 2);
    EXPECT_TRUE(o.item3d(2).isEqual(makeFloat3d(4, 5, 6)));
    EXPECT_EQ(o.getItemFlagData(2), 1);
    EXPECT_EQ(o.id(), 5);
    EXPECT_EQ(in.getRemaining(), 0);

    const std::string ftrm =
        "6654524d" + i32(64) + i32(1) + f64(1) + f64(2) + f64(3) + i32(0) + i32(0) + "00";
    const std::string data2 = fromHex(ftrm);
    TDataStreamHeap in2(data2.data(), static_cast<int64_t>(data2.size()), STREAM_FLAG_HEADER);
    TDBOutline3d o2;
    o2.loadFromStream(in2);
    EXPECT_EQ(in2.error(), 0);
    EXPECT_TRUE(o2.item3d(1).isEqual(makeFloat3d(1, 2, 3)));
    EXPECT_EQ(in2.getRemaining(), 0);
}

TEST(OutlineStream, CachedBoxIsTakenAsStored) {
    TDBOutline2dmm o;
    o.add(makeFloat2d(1, 1), 0);
    o.add(makeFloat2d(2, 3), 0);
    std::string bytes = bytesOf(o);
    // Replace the stored box with one that differs from the points.
    const std::string box = fromHex(f64(-10) + f64(-20) + f64(30) + f64(40));
    // The box is the tail of the block: min x, min y, max x, max y, 4 * 8 = 32 bytes. The 3-D box
    // below has six values, hence 48.
    bytes.replace(bytes.size() - 32, 32, box);
    TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    TDBOutline2dmm back;
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_TRUE(back.min().isEqual(makeFloat2d(-10, -20)));
    EXPECT_TRUE(back.max().isEqual(makeFloat2d(30, 40)));
    // The tests answer from that box: the rectangle strictly around it contains the outline
    // without a look at the segments, and a point inside the points' box but outside the
    // stored one does not exist for it.
    EXPECT_EQ(back.checkRect(makeFloat2d(-11, -21), makeFloat2d(31, 41)), RECT_CONTAINS_OUTLINE);
    EXPECT_EQ(back.checkRect(makeFloat2d(0, 0), makeFloat2d(1.5, 2)), RECT_CROSSED);

    TDBOutline3dmm o3;
    o3.add(makeFloat3d(1, 1, 1), 0);
    o3.add(makeFloat3d(2, 3, 4), 0);
    std::string bytes3 = bytesOf(o3);
    bytes3.replace(bytes3.size() - 48, 48, fromHex(f64(0) + f64(0) + f64(-5) + f64(9) + f64(9) + f64(9)));
    TDataStreamHeap in3(bytes3.data(), static_cast<int64_t>(bytes3.size()), 0);
    TDBOutline3dmm back3;
    back3.loadFromStream(in3);
    TFloat3d mmin, mmax;
    ASSERT_TRUE(back3.getMinMax(mmin, mmax));
    EXPECT_TRUE(mmin.isEqual(makeFloat3d(0, 0, -5)));
    EXPECT_TRUE(mmax.isEqual(makeFloat3d(9, 9, 9)));
}

// Damaged headers end the read with the stream's error, before anything is reserved.
TEST(OutlineStream, DamagedBlocksFailWithTheStreamError) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A plan point is 20 bytes, and in the uncut cases 25 bytes follow the count, so a count of 2
    // needs 40 and fails. A 3-D point needs 28, so that reader runs short even with a count of 1.
    const std::string point = f64(1) + f64(2) + i32(0);
    const Case cases[] = {
        {"growth step 0", i32(0) + i32(1) + point + i32(0) + "00"},
        {"negative growth step", i32(-5) + i32(1) + point + i32(0) + "00"},
        {"negative count", i32(64) + i32(-1) + point + i32(0) + "00"},
        {"count beyond the stream", i32(64) + i32(0x7fffffff) + point + i32(0) + "00"},
        {"count one too many", i32(64) + i32(2) + point + i32(0) + "00"},
        {"cut short", i32(64) + i32(1) + f64(1)},
    };
    for (const Case& c : cases) {
        const std::string data = fromHex(c.bytes);
        for (const bool threeD : {false, true}) {
            TDataStreamHeap in(data.data(), static_cast<int64_t>(data.size()), 0);
            std::unique_ptr<TDBOutlineAbstract> o =
                threeD ? std::unique_ptr<TDBOutlineAbstract>(new TDBOutline3d)
                       : std::make_unique<TDBOutline2d>();
            o->loadFromStream(in);
            EXPECT_EQ(in.error(), RESULT_READ_SHORT) << c.name;
            // The dimension is the reserved room: staying within 64 shows that a count such as
            // 0x7fffffff was refused before memory was taken for it.
            EXPECT_LE(o->getDimension(), 64) << c.name;
        }
    }
}

TEST(OutlineXml, RoundTripsAndAttributesLeftOut) {
    TDBOutline2d o;
    o.add(makeFloat2d(1.25, -3), OUTLINE_FLAG_GAP);
    o.add(makeFloat2d(4, 5), 0);
    TXMLTag plain("outline");
    o.save(plain);
    EXPECT_FALSE(plain.hasParam("id"));
    EXPECT_FALSE(plain.hasParam("swaped"));
    ASSERT_EQ(plain.getChildCount(), 2);

    o.setId(12);
    o.setSwaped(true);
    TXMLTag tag("outline");
    o.save(tag);
    tag.newChild("other")->setParamFloat("x", 99);
    TDBOutline2d back;
    back.load(tag);
    EXPECT_EQ(back.id(), 12);
    EXPECT_TRUE(back.isHole());
    ASSERT_EQ(back.count(), 2); // the foreign child is ignored
    EXPECT_TRUE(back.item2d(1).isEqual(makeFloat2d(1.25, -3)));
    EXPECT_EQ(back.getItemFlagData(1), 0); // flags are not kept

    TDBOutline3d o3;
    o3.add(makeFloat3d(1, 2, 3.5), 0);
    TXMLTag tag3("outline");
    o3.save(tag3);
    tag3.newChild("d")->setParamFloat("x", 7); // missing y and z read as 0
    TDBOutline3d back3;
    back3.load(tag3);
    ASSERT_EQ(back3.count(), 2);
    EXPECT_TRUE(back3.item3d(1).isEqual(makeFloat3d(1, 2, 3.5)));
    EXPECT_TRUE(back3.item3d(2).isEqual(makeFloat3d(7, 0, 0)));
}

// --- 3-D outlines ---------------------------------------------------------------------------------

TEST(Outline3d, ClosedNeedsTheHeightToo) {
    // The end points agree in plan but lie 0.5 apart in height. The qualified call at the end
    // bypasses the override and reaches the base test, which compares the plan only.
    TDBOutline3d o;
    o.add(0, 0, 0, 0);
    o.add(5, 0, 0, 0);
    o.add(0, 0, 0.5, 0);
    EXPECT_FALSE(o.isClosed(OUTLINE_EPS));
    EXPECT_TRUE(o.TDBOutlineAbstract::isClosed(OUTLINE_EPS));
}

// The ends lie 5 apart in plan and sqrt(25 + 144) = 13 in space. Positions are point numbers with
// a fraction: 1.5 is halfway between points 1 and 2, so it gives length 6.5 and height 6.
TEST(Outline3d, LengthsInSpace) {
    TDBOutline3d o;
    o.add(0, 0, 0, 0);
    o.add(3, 4, 12, 0);
    EXPECT_DOUBLE_EQ(o.getLength3d(), 13.0);
    EXPECT_DOUBLE_EQ(o.getLength(), 5.0);
    EXPECT_DOUBLE_EQ(o.getGenericLength(), 13.0);
    EXPECT_DOUBLE_EQ(o.getLength3dTo(1.5), 6.5);
    EXPECT_DOUBLE_EQ(o.getLength3dTo(2.0), 13.0);
    EXPECT_DOUBLE_EQ(o.getHeight(1.5), 6.0);
}

// A 3-D source hands over heights while the flags become 0; a plan source hands over flags while
// the heights become 0.
TEST(Outline3d, CopyFromTakesHeightsOrFlags) {
    TDBOutline3d src;
    src.add(1, 2, 3, OUTLINE_FLAG_GAP);
    src.add(4, 5, 6, 0);
    TDBOutline3dmm copy;
    copy.copyFrom(src);
    ASSERT_EQ(copy.count(), 2);
    EXPECT_TRUE(copy.item3d(1).isEqual(makeFloat3d(1, 2, 3)));
    EXPECT_EQ(copy.getItemFlagData(1), 0);
    TFloat3d mmin, mmax;
    copy.getMinMax(mmin, mmax);
    EXPECT_TRUE(mmax.isEqual(makeFloat3d(4, 5, 6)));

    TDBOutline2d plan;
    plan.add(makeFloat2d(7, 8), OUTLINE_FLAG_GAP);
    TDBOutline3d fromPlan;
    fromPlan.copyFrom(plan);
    EXPECT_TRUE(fromPlan.item3d(1).isEqual(makeFloat3d(7, 8, 0)));
    EXPECT_EQ(fromPlan.getItemFlagData(1), OUTLINE_FLAG_GAP);
}

// The second point's offset (1, 0) turns counterclockwise into (0, 1) and is added back to the
// first point. Heights stay.
TEST(Outline3d, RotateAboutTheFirstPoint) {
    TDBOutline3d o;
    o.add(1, 1, 5, 0);
    o.add(2, 1, 6, 0);
    o.rotate(std::numbers::pi / 2);
    EXPECT_TRUE(o.item3d(1).isEqual(makeFloat3d(1, 1, 5)));
    EXPECT_TRUE(o.item3d(2).isEqual(makeFloat3d(1, 2, 6)));
}

// What counts is the profile, height over plan length. The crest rises 5 in 10 and falls again, so
// its middle point stays. The grade climbs 1 in 10 on both legs, so its middle point goes although
// the plan turns there.
TEST(Outline3d, LinelateZKeepsCrestsAndDropsGrades) {
    TDBOutline3d crest; // straight in plan, a crest in the profile
    crest.add(0, 0, 0, 0);
    crest.add(10, 0, 5, 0);
    crest.add(20, 0, 0, 0);
    crest.linelateZ(0.01);
    EXPECT_EQ(crest.count(), 3);
    TDBOutline3d grade; // a corner in plan, a straight grade in the profile
    grade.add(0, 0, 0, 0);
    grade.add(10, 0, 1, 0);
    grade.add(10, 10, 2, 0);
    grade.linelateZ(0.01);
    EXPECT_EQ(grade.count(), 2);
}

class THeightPlus : public THeightTransformerInterface {
public:
    bool getValid() const override { return true; }
    bool transform(double Azz, double& zz) const override {
        if (Azz < 0)
            return false;
        zz = Azz + 100;
        return true;
    }
};

class TPlane : public TProjectorInterface {
public:
    bool project(const TFloat2d& Aposition, double& projection) const override {
        if (Aposition.x > 5)
            return false;
        projection = Aposition.x * 2;
        return true;
    }
};

// Each step works on the result of the one before. Heights -1, 2, 3 become -1, 102, 103 because
// the first is refused, and the projection then gives 0, 8, 103 because x = 10 is out of its
// reach.
TEST(Outline3d, HeightTransformsProjectionsAndTrims) {
    TDBOutline3dmm o;
    o.add(0, 0, -1, 0);
    o.add(4, 0, 2, 0);
    o.add(10, 0, 3, 0);
    o.transform(THeightPlus());
    EXPECT_DOUBLE_EQ(o.item3d(1).z, -1);
    EXPECT_DOUBLE_EQ(o.item3d(2).z, 102);
    o.project(TPlane());
    EXPECT_DOUBLE_EQ(o.item3d(2).z, 8);
    EXPECT_DOUBLE_EQ(o.item3d(3).z, 103); // refused by the projector
    TFloat3d mmin, mmax;
    o.getMinMax(mmin, mmax);
    EXPECT_DOUBLE_EQ(mmax.z, 103); // box refreshed
    // Position 2.5 is halfway from (4, 0, 8) to (10, 0, 103), so the end moves to (7, 0, 55.5).
    o.tryTrimEndU(2.5);
    ASSERT_EQ(o.count(), 3);
    EXPECT_TRUE(o.item3d(3).isEqual(makeFloat3d(7, 0, 55.5)));
    // The first segment, 4 long, exceeds the step of 3 and is halved; the new point takes height
    // 4, midway between 0 and 8.
    o.densifyXY(3);
    EXPECT_TRUE(o.item3d(2).isEqual(makeFloat3d(2, 0, 4)));
}

// The offset goes to the right of the direction of travel: towards -y on the first leg and +x on
// the second, so the corner (10, 0) moves to (11, -1) and keeps its height 2.
TEST(Outline3d, OffsetsKeepHeightsOrTakeThemFromTheCallback) {
    TDBOutline3d o;
    o.add(0, 0, 1, 0);
    o.add(10, 0, 2, 0);
    o.add(10, 10, 3, 0);
    TDBOutline3d res;
    o.calcShift(1.0, res, false);
    ASSERT_EQ(res.count(), 3);
    EXPECT_TRUE(res.item3d(2).isEqual(makeFloat3d(11, -1, 2)));
    // The callback gets the shifted position: the last point moves to (11, 10), so z is 21, not
    // the 20 of the original point.
    o.calcShift(
        1.0, [](const TFloat2d& p, double& z) { z = p.x + p.y; }, res, true);
    EXPECT_TRUE(res.item3d(3).isEqual(makeFloat3d(11, 10, 21)));
    TDBOutline2d plan;
    o.calcShift(1.0, plan, false);
    EXPECT_TRUE(plan.item2d(1).isEqual(makeFloat2d(0, -1)));
}

TEST(Outline3d, TextFormHasTheHeightThird) {
    test::TTempDir dir;
    TDBOutline3d o;
    o.add(1, 2, 3.5, 0);
    ASSERT_TRUE(o.save(dir.file("o.txt"), makeFloat3d(0, 0, 10), false));
    EXPECT_EQ(test::readFile(dir.file("o.txt")), "2\t1\t13.5\r\n");
}

} // namespace
} // namespace vx
