/*
 * Checks the pair list against small hand-computed examples: empty and single-item results,
 * measuring and editing, closed and range tests, trimming, and round trips through a stream and
 * XML. The helpers fill a list from literal pairs and compare its items in order with the expected
 * ones, so the tests also pin down item order and count.
 */
#include "core/UDBFloat2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

using Pairs = std::vector<TFloat2d>;

void fill(TDBFloat2d& Alist, const Pairs& Apairs) {
    for (const TFloat2d& p : Apairs)
        Alist.add(p);
}

Pairs pairsOf(const TDBFloat2d& Alist) {
    Pairs r;
    for (int32_t i = 1; i <= Alist.maxind(); ++i)
        r.push_back(*Alist.getItemData(i));
    return r;
}

void expectPairs(const TDBFloat2d& Alist, const Pairs& Aexpected) {
    const Pairs got = pairsOf(Alist);
    // The sizes must agree before the loop indexes both vectors; ASSERT_EQ leaves this helper on a
    // mismatch.
    ASSERT_EQ(got.size(), Aexpected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i].isEqual(Aexpected[i], 1e-12)) << i << ": " << got[i].x << ", " << got[i].y;
}

TEST(DBFloat2d, EmptyAndSingleItem) {
    TDBFloat2d list;
    EXPECT_TRUE(list.getDiamX().isZero());
    // Non-zero starting values show that getMinMax writes the corners even when it returns false.
    TFloat2d mmin{1, 1}, mmax{1, 1};
    EXPECT_FALSE(list.getMinMax(mmin, mmax));
    EXPECT_TRUE(mmin.isZero() && mmax.isZero());
    EXPECT_EQ(list.getLength(), 0.0);
    EXPECT_EQ(list.getDefinition(), "");
    EXPECT_TRUE(list.isDisjunct(makeFloat2d(0, 1)));
    list.trim(makeFloat2d(0, 1), true);
    EXPECT_EQ(list.maxind(), 0);
    list.add(1.5, 2);
    EXPECT_EQ(list.getLength(), 0.0);
    EXPECT_EQ(list.getDefinition(), "1.5 2");
}

TEST(DBFloat2d, MeasuresAndEdits) {
    TDBFloat2d list;
    // The two segments measure 5 each: 3 and 4 across and up, then 5 straight down.
    fill(list, {{0, 0}, {3, 4}, {3, -1}});
    EXPECT_DOUBLE_EQ(list.getLength(), 10.0);
    EXPECT_TRUE(list.getDiamX().isEqual(makeFloat2d(0, 3)));
    EXPECT_TRUE(list.getDiamY().isEqual(makeFloat2d(-1, 4)));
    EXPECT_EQ(list.getDefinition(), "0 0\\n3 4\\n3 -1");
    list.insert(0, makeFloat2d(9, 9));
    list.insert(99, makeFloat2d(8, 8));
    list.setData(2, makeFloat2d(1, 1));
    list.pan(1, -1);
    list.scale(2, 0.5);
    // Before the pan the items are (9, 9), (1, 1), (3, 4), (3, -1), (8, 8). The pan turns the
    // first into (10, 8) and the scale then gives (20, 4).
    expectPairs(list, {{20, 4}, {4, 0}, {8, 1.5}, {8, -1}, {18, 3.5}});
}

TEST(DBFloat2d, ClosedAndDisjunct) {
    TDBFloat2d two;
    // Equal end points are not enough, since isClosed wants three items.
    fill(two, {{1, 1}, {1, 1}});
    EXPECT_FALSE(two.isClosed());
    TDBFloat2d triangle;
    fill(triangle, {{0, 0}, {1, 0}, {0, 1}, {0.5e-8, 0}});
    EXPECT_TRUE(triangle.isClosed());
    TDBFloat2d ranges;
    fill(ranges, {{0, 1}, {5, 6}});
    EXPECT_TRUE(ranges.isDisjunct(makeFloat2d(2, 4)));
    EXPECT_FALSE(ranges.isDisjunct(makeFloat2d(1, 2))); // touching overlaps
    EXPECT_FALSE(ranges.isDisjunct(makeFloat2d(4, 5)));
}

TEST(DBFloat2d, TrimTable) {
    struct Case {
        const char* name;
        Pairs curve;
        TFloat2d range;
        bool ascending;
        Pairs expected;
    };
    // The first two rows are the same curve in both directions and must give mirrored results. The
    // others cover a curve wholly outside the range, one that is not monotone and one that needs
    // no cut.
    const std::vector<Case> cases = {
        {"ascending", {{0, 10}, {10, 20}, {20, 30}}, {5, 15}, true, {{5, 15}, {10, 20}, {15, 25}}},
        {"descending", {{20, 30}, {10, 20}, {0, 10}}, {5, 15}, false, {{15, 25}, {10, 20}, {5, 15}}},
        {"below the range", {{0, 1}, {1, 2}}, {5, 6}, true, {{1, 2}, {1, 2}}},
        {"above the range", {{10, 1}, {11, 2}}, {5, 6}, true, {{10, 1}, {10, 1}}},
        {"not monotone", {{0, 1}, {10, 2}, {5, 3}}, {2, 6}, true, {{0, 1}, {10, 2}, {5, 3}}},
        {"inside", {{0, 1}, {10, 2}}, {-5, 20}, true, {{0, 1}, {10, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDBFloat2d list;
        fill(list, c.curve);
        list.trim(c.range, c.ascending);
        expectPairs(list, c.expected);
    }
}

TEST(DBFloat2d, StreamAndXml) {
    TDBFloat2d list(16);
    fill(list, {{1, 2}, {-3.5, 4}});
    TDataStreamHeap out;
    list.writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), 0);
    TDBFloat2d back;
    // The item added beforehand must survive, because loading appends; the growth step, by
    // contrast, changes from the default to the stored 16.
    back.add(9, 9);
    back.loadFromStream(in);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(back.getAutoInc(), 16);
    expectPairs(back, {{9, 9}, {1, 2}, {-3.5, 4}});

    // The explicit length keeps the embedded zero bytes, which would otherwise end the string
    // early. The data ends before the first pair, so loading must report a short read and add
    // nothing.
    const std::string damaged = std::string("\x40\0\0\0\xff\xff\xff\x7f", 8);
    TDataStreamHeap bad(damaged.data(), static_cast<int64_t>(damaged.size()), 0);
    TDBFloat2d none;
    none.loadFromStream(bad);
    EXPECT_EQ(bad.error(), RESULT_READ_SHORT);
    EXPECT_EQ(none.maxind(), 0);

    TXMLTag tag("list");
    list.save(tag);
    TXMLTag* tz = tag.newChild("d");
    tz->setParamFloat("t", 7);
    tz->setParamFloat("z", 8);
    tag.newChild("d")->setParamFloat("t", 1); // no z: nothing
    tag.newChild("e")->setParamFloat2d("f2d", makeFloat2d(5, 5));
    TDBFloat2d fromXml;
    fromXml.load(tag);
    // The "d" child without "z" and the "e" child leave no trace in the result.
    expectPairs(fromXml, {{1, 2}, {-3.5, 4}, {7, 8}});
}

} // namespace
} // namespace vx
