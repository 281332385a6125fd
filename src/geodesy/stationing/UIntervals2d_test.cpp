/*
 * Checks the interval list in three ways: against expected items written out by hand, against a
 * simple array of cells that replays random edits, and by comparing the remembered search with the
 * full one. Further cases cover texts, XML, files and the classing of a curve. The helpers build a
 * list by successive adds and read it back as plain values, so each item comparison also fixes
 * order and tags. The random cases use fixed seeds, so a failure can be repeated.
 */
#include "geodesy/stationing/UIntervals2d.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestSupport.h"
#include "core/UDBSortFloat.h"
#include "core/UXMLTag.h"
#include "geodesy/stationing/UDBSortFloat2d.h"

namespace vx {
namespace {

struct TIv {
    double a, b;
    int32_t tag;
};

std::vector<TIv> itemsOf(const TIntervals2dInterface& Alist) {
    std::vector<TIv> items;
    for (int32_t i = 1; i <= Alist.maxind(); ++i) {
        const TIntervals2dData* d = Alist.getItemData(i);
        items.push_back({d->interval.x, d->interval.y, d->data.m_data.tag});
    }
    return items;
}

void expectItems(const TIntervals2dInterface& Alist, const std::vector<TIv>& Aexpected) {
    const std::vector<TIv> items = itemsOf(Alist);
    // The size must match before the loop, which reads both vectors with one index.
    ASSERT_EQ(items.size(), Aexpected.size()) << Alist.getInfo();
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_DOUBLE_EQ(items[i].a, Aexpected[i].a) << Alist.getInfo();
        EXPECT_DOUBLE_EQ(items[i].b, Aexpected[i].b) << Alist.getInfo();
        EXPECT_EQ(items[i].tag, Aexpected[i].tag) << Alist.getInfo();
    }
}

// Adds in the order given, so a later interval cuts into the earlier ones it overlaps.
std::unique_ptr<TIntervals2d> listOf(std::initializer_list<TIv> Aitems) {
    auto list = std::make_unique<TIntervals2d>(4);
    for (const TIv& iv : Aitems)
        list->add(iv.a, iv.b, iv.tag);
    return list;
}

TEST(Intervals2d, AddingAndCutting) {
    auto list = listOf({{0, 10, 1}, {4, 6, 2}});
    expectItems(*list, {{0, 4, 1}, {4, 6, 2}, {6, 10, 1}});
    list = listOf({{0, 10, 1}, {5, 20, 2}});
    expectItems(*list, {{0, 5, 1}, {5, 20, 2}});
    // Ends may come in reverse order, and an interval of length zero changes nothing.
    list = listOf({{10, 0, 1}});
    expectItems(*list, {{0, 10, 1}});
    list->add(3, 3, 5);
    expectItems(*list, {{0, 10, 1}});
    list->deleteInterval(2, 3);
    expectItems(*list, {{0, 2, 1}, {3, 10, 1}});
    list = listOf({{0, 2, 1}, {3, 4, 2}, {5, 6, 3}, {7, 9, 4}});
    // [1, 8] shortens the first and last intervals and swallows the two between.
    list->add(1, 8, 7);
    expectItems(*list, {{0, 1, 1}, {1, 8, 7}, {8, 9, 4}});
    list->cutTo({{0.5, 8.5}});
    expectItems(*list, {{0.5, 1, 1}, {1, 8, 7}, {8, 8.5, 4}});

    // Whole lists: added with their tags, or cut out.
    list = listOf({{0, 10, 1}});
    list->add(*listOf({{2, 3, 5}, {8, 12, 6}}));
    expectItems(*list, {{0, 2, 1}, {2, 3, 5}, {3, 8, 1}, {8, 12, 6}});
    // The tags of the cutting list do not show up in the result. 1 to 2.5 trims two neighbours,
    // and 9 to 20 leaves [8, 9] of the last interval.
    list->deleteIntervals(*listOf({{1, 2.5, 0}, {9, 20, 0}}));
    expectItems(*list, {{0, 1, 1}, {2.5, 3, 5}, {3, 8, 1}, {8, 9, 6}});
    list->init(4, -4, 2);
    expectItems(*list, {{-4, 4, 2}});

    list = listOf({{0, 4, 1}, {6, 10, 2}});
    // addRight covers everything below the position and addLeft everything above it, out to 1e100
    // on either side. [0, 4] lies below 5 and disappears; [6, 10] is cut at 8.
    list->addRight(5, 9);
    expectItems(*list, {{-1e100, 5, 9}, {6, 10, 2}});
    list->addLeft(8, 3);
    expectItems(*list, {{-1e100, 5, 9}, {6, 8, 2}, {8, 1e100, 3}});
}

TEST(Intervals2d, OptimizeMergesEqualTouchingTags) {
    // Merging needs both an equal tag and a shared border: 4 goes, 10 stays because the tags
    // differ, and the gap from 12 to 12.001 keeps the last two apart.
    auto list = listOf({{0, 4, 1}, {4, 10, 1}, {10, 12, 2}, {12.001, 13, 2}});
    list->optimize();
    expectItems(*list, {{0, 10, 1}, {10, 12, 2}, {12.001, 13, 2}});

    // Tags compare bitwise: an integer tag and a float tag are not the same.
    TIntervals2dTag floatTag(1.0);
    TIntervals2dTag intTag(1);
    EXPECT_FALSE(floatTag.isEqual(intTag));
    TIntervals2dTag reused(2.5);
    reused.setTag(1);
    EXPECT_FALSE(reused.isEqual(intTag)); // setTag leaves the other bytes
}

TEST(Intervals2d, Queries) {
    const auto list = listOf({{0, 10, 1}});
    // contains accepts a position 5e-9 past the end, whereas search compares exactly.
    EXPECT_TRUE(list->contains(10.000000005));
    EXPECT_EQ(list->search(10.000000005), 0);
    // A shared border point is enough to end disjointness but not enough for an overlap. The
    // second call gives its bounds in reverse.
    EXPECT_FALSE(list->isDisjunct(10, 12));
    EXPECT_TRUE(list->isDisjunct(12, 10.5));
    EXPECT_FALSE(list->hasOverlap({{10, 12}}));
    EXPECT_TRUE(list->hasOverlap({{9, 12}}));
    // 1 marks a start, 2 an end and 0 neither.
    EXPECT_EQ(list->checkIntervallBorder(0), 1);
    EXPECT_EQ(list->checkIntervallBorder(10), 2);
    EXPECT_EQ(list->checkIntervallBorder(5), 0);
    EXPECT_EQ(list->search(5, 5), 1);
    EXPECT_EQ(list->search(5, 5.1), 0);

    // A range counts as contained when touching intervals cover it together; one gap inside it is
    // enough to fail.
    const auto touching = listOf({{0, 4, 1}, {4, 10, 2}});
    EXPECT_TRUE(touching->contains({{0, 10}}));
    EXPECT_TRUE(touching->hasContinuedPrev(2));
    EXPECT_TRUE(touching->hasContinuedSucc(1));
    EXPECT_FALSE(touching->hasContinuedSucc(2));
    const auto gap = listOf({{0, 4, 1}, {5, 10, 1}});
    EXPECT_FALSE(gap->contains({{0, 10}}));
    EXPECT_FALSE(gap->contains({{4.5, 4.5}}));
    EXPECT_TRUE(gap->contains({{5, 5}}));
    EXPECT_FALSE(gap->hasContinuedPrev(2));
    // isEqual compares covered ranges: other tags and the extra border at 2 make no difference.
    EXPECT_TRUE(gap->isEqual(*listOf({{0, 2, 7}, {2, 4, 8}, {5, 10, 9}})));
    EXPECT_FALSE(gap->isEqual(*touching));
    EXPECT_TRUE(gap->isLeft(5));
    EXPECT_FALSE(gap->isLeft(6));
    EXPECT_DOUBLE_EQ(gap->getDiam(), 9);

    TIntervals2d shared(4); // a zero-length interval sharing its start with the next
    // addIntervalAt keeps the zero-length interval that add would drop. Of two equal starts
    // searchStartIndex gives the first; it gives 0 below the first start and SEARCH_ABOVE_LAST
    // above the last one.
    shared.addIntervalAt(0, 5, 5, 1);
    shared.addIntervalAt(1, 5, 10, 2);
    EXPECT_EQ(shared.searchStartIndex(5), 1);
    EXPECT_EQ(shared.searchStartIndex(4), 0);
    EXPECT_EQ(shared.searchStartIndex(7), SEARCH_ABOVE_LAST);
    EXPECT_EQ(shared.search(7), 2);
    EXPECT_EQ(shared.search(6, 1), 2);

    const auto two = listOf({{0, 1, 1}, {2, 3, 1}});
    EXPECT_EQ(two->searchStartIndex(5), SEARCH_ABOVE_LAST);
    EXPECT_EQ(two->search(5), 0);
    struct TCase {
        double a, e;
        int32_t expected;
    };
    // The answer is the first interval that shares more than a border point with the range, else
    // 0: -1 to 0 only touches [0, 1], and 3 to 9 starts where [2, 3] ends.
    const TCase cases[] = {{-1, 0.5, 1},  {-1, 0, 0},  {0.5, 0.7, 1}, {1.5, 2.5, 2},
                           {1.5, 1.8, 0}, {2.5, 9, 2}, {3, 9, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(two->searchStartIndex(c.a, c.e), c.expected) << c.a << " " << c.e;

    TIntervals2d floats(4);
    floats.add(0, 2, 1.5);
    floats.add(2, 5, 2.5);
    floats.add(7, 8, 1.5 + 5e-9);
    // 2 + 1: the tag 1.5 + 5e-9 still counts as 1.5, while 2.5 does not.
    EXPECT_DOUBLE_EQ(floats.getDiamTag(1.5), 3);
    EXPECT_TRUE(TIntervals2d(4).check());
    EXPECT_FALSE(TIntervals2d(4).contains(1.0));
}

// A brute-force model: the tag of every half-unit cell over [-10, 110) (-1 uncovered).
class TCellModel {
public:
    static constexpr double LOW = -10;
    static constexpr int CELLS = 240;
    std::vector<int32_t> m_tags = std::vector<int32_t>(CELLS, -1);

    // Cell 0 spans -10 to -9.5 and has its centre at -9.75. The random edits use whole numbers, so
    // no border falls on a centre and neither tolerances nor closed ends affect the comparison.
    static double centre(int Acell) { return LOW + 0.5 * Acell + 0.25; }
    void set(double Aa, double Ab, int32_t Atag) {
        for (int c = 0; c < CELLS; ++c)
            if (Aa < centre(c) && centre(c) < Ab)
                m_tags[c] = Atag;
    }
    void expectMatches(const TIntervals2d& Alist, const std::string& Astep) const {
        ASSERT_TRUE(Alist.check()) << Astep << ": " << Alist.getInfo();
        for (int c = 0; c < CELLS; ++c) {
            const int32_t ind = Alist.TIntervals2dInterface::search(centre(c));
            const int32_t tag = ind > 0 ? Alist.getItemData(ind)->data.m_data.tag : -1;
            ASSERT_EQ(tag, m_tags[c]) << Astep << " at " << centre(c) << ": " << Alist.getInfo();
            ASSERT_EQ(Alist.contains(centre(c)), m_tags[c] >= 0) << Astep;
            // The bisection over the starts agrees with the generic sorted search.
            for (double x : {centre(c), centre(c) - 0.25})
                ASSERT_EQ(Alist.searchStartIndex(x), Alist.searchIndexMode(x, SEARCH_MODE_FIRST_EQUAL))
                    << Astep << " at " << x;
        }
    }
};

TEST(Intervals2d, AgreesWithACellModel) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> grid(-10, 110);
    std::uniform_int_distribution<int> op(0, 5);
    std::uniform_int_distribution<int32_t> tags(1, 3);
    for (int round = 0; round < 20; ++round) {
        TIntervals2d list(8);
        TCellModel model;
        for (int step = 0; step < 60; ++step) {
            double a = grid(rng);
            double b = grid(rng);
            const int32_t tag = tags(rng);
            std::string name;
            switch (op(rng)) {
            case 0:
            case 1:
                list.add(a, b, tag);
                model.set(std::min(a, b), std::max(a, b), tag);
                name = "add";
                break;
            case 2:
                list.deleteInterval(a, b);
                model.set(std::min(a, b), std::max(a, b), -1);
                name = "delete";
                break;
            case 3:
                // With a above b the two clearing ranges below would overlap and empty the whole
                // model.
                if (a > b)
                    std::swap(a, b);
                list.cutTo({{a, b}});
                model.set(-1e9, a, -1);
                model.set(b, 1e9, -1);
                name = "cut";
                break;
            case 4:
                list.addRight(a, tag);
                model.set(-1e9, a, tag);
                name = "addRight";
                break;
            case 5:
                list.addLeft(a, tag);
                model.set(a, 1e9, tag);
                name = "addLeft";
                break;
            }
            model.expectMatches(list, name + " " + std::to_string(a) + " " + std::to_string(b));
            // An ASSERT in expectMatches returns from that helper only, so the loop has to be
            // stopped here.
            if (HasFatalFailure())
                return;
            if (step % 10 == 9) {
                // optimize may change the items but not the tag found in a cell, and must leave no
                // touching neighbours with equal tags.
                list.optimize();
                model.expectMatches(list, "optimize");
                for (int32_t i = 2; i <= list.maxind(); ++i)
                    EXPECT_FALSE(list.hasContinuedPrev(i) &&
                                 list.getItemData(i)->data.isEqual(list.getItemData(i - 1)->data));
            }
            // Overlap and coverage of a grid range against the cells.
            // Ranges stay inside the cells of the model.
            const double lo = std::min(a, b);
            // The added 0.5 turns equal ends into a range of one cell, and the cap at 109 keeps
            // the end at 109.5 or below. For a = b = 110 lo exceeds hi, and the range is skipped.
            const double hi = std::min(std::max(a, b), 109.0) + 0.5;
            if (lo >= hi)
                continue;
            bool any = false;
            bool all = true;
            for (int c = 0; c < TCellModel::CELLS; ++c)
                if (lo < TCellModel::centre(c) && TCellModel::centre(c) < hi) {
                    any = any || model.m_tags[c] >= 0;
                    all = all && model.m_tags[c] >= 0;
                }
            EXPECT_EQ(list.hasOverlap({{lo, hi}}), any) << lo << " " << hi << ": " << list.getInfo();
            EXPECT_EQ(list.contains(TFloat2d{{lo, hi}}), all) << lo << " " << hi << ": " << list.getInfo();
        }
    }
}

// The remembered search answers what the full search answers, except that on a border
// shared by two intervals either of them is right.
TEST(Intervals2d, RememberedSearchEqualsTheFullSearch) {
    std::mt19937 rng(11);
    TIntervals2d list(64);
    std::uniform_real_distribution<double> start(0, 1000);
    std::uniform_real_distribution<double> length(0.1, 8);
    for (int i = 0; i < 300; ++i) {
        const double a = std::floor(start(rng));
        list.add(a, a + std::floor(length(rng)) + 1, i % 4);
    }
    std::uniform_real_distribution<double> anywhere(-5, 1010);
    std::vector<double> walk;
    for (double x = -5; x < 1010; x += 0.37)
        walk.push_back(x);
    for (double x = 0; x <= 1000; x += 1)
        walk.push_back(x); // exact borders, in order
    for (int i = 0; i < 3000; ++i)
        walk.push_back(anywhere(rng));
    for (double dx : {0.0, 0.3}) {
        for (double x : walk) {
            const int32_t full = list.TIntervals2dBase::search(x, dx);
            const int32_t fast = list.search(x, dx);
            if (full == 0) {
                EXPECT_EQ(fast, 0) << x;
            } else {
                ASSERT_GT(fast, 0) << x;
                const TFloat2d& iv = list.getItemData(fast)->interval;
                EXPECT_TRUE(iv.x <= x - dx && x + dx <= iv.y) << x;
                // Two answers can differ only where the position is a border of both intervals,
                // such as 4 in [0, 4] and [4, 10]; with dx 0.3 no window fits into both.
                if (fast != full) {
                    EXPECT_TRUE(iv.x == x - dx || iv.y == x + dx) << x;
                }
            }
        }
    }
}

TEST(Intervals2d, TextsAndFiles) {
    auto list = listOf({{100, 250.5, 2}, {300, 400, 0}});
    EXPECT_EQ(list->getInfo(), "100, 250.5; 300, 400");
    EXPECT_EQ(list->getStationsInfo(), "0+100 - 0+250.500; 0+300 - 0+400");

    TIntervals2d read(4);
    read.setStationsInfo("0+100 - 0+200; 0+300 - 0+400");
    expectItems(read, {{100, 200, 0}, {300, 400, 0}});
    // The empty entry ends the reading, so what follows it is not added.
    read.setStationsInfo("0+100 - 0+200;; 0+300 - 0+400");
    expectItems(read, {{100, 200, 0}});
    // Negative ends survive the round trip.
    const auto negative = listOf({{-5.5, 12.25, 0}, {20, 30, 0}});
    read.setStationsInfo(negative->getStationsInfo());
    expectItems(read, {{-5.5, 12.25, 0}, {20, 30, 0}});

    TXMLTag tag("intervals");
    list->save(tag);
    ASSERT_EQ(tag.getChildCount(), 2);
    // The second child is the one with tag 0, which is saved without the parameter.
    EXPECT_FALSE(tag.getChildAt(1)->hasParam("tag"));
    TIntervals2d back(4);
    // load adds to what the list holds; [500, 600] stays.
    back.add(500, 600, 1);
    back.load(tag);
    expectItems(back, {{100, 250.5, 2}, {300, 400, 0}, {500, 600, 1}});

    vx::test::TTempDir dir;
    ASSERT_TRUE(list->write(dir.file("i.txt")));
    const std::string text = vx::test::readFile(dir.file("i.txt"));
    EXPECT_NE(text.find("[100, 250.5] 2"), std::string::npos) << text;
    EXPECT_NE(text.find("[300, 400]\r\n"), std::string::npos) << text;

    auto days = listOf({{45000, 45001.5, 0}});
    EXPECT_FALSE(days->getDateTimeInfo().empty());
}

TEST(Intervals2d, ClassifiesACurveAndGivesStations) {
    TDBSortFloat2d curve;
    curve.add(0, 1);
    curve.add(10, 5);
    curve.add(20, 9);
    TDBSortFloat limits;
    limits.add(2);
    limits.add(6);
    TIntervals2d classes(4);
    // The left values 1 and 5 decide against limits 2 and 6, giving classes 1 and 2; the last
    // value 9 ends the curve and classes nothing.
    classes.addIntervals(curve, limits);
    expectItems(classes, {{0, 10, 1}, {10, 20, 2}});

    TDBSortFloat2d flat;
    for (double x : {0.0, 5.0, 10.0, 15.0})
        flat.add(x, x < 9 ? 7.0 : 2.0 - 5e-9);
    TIntervals2d merged(4);
    // 7 lies above both limits and gets class 3, the count plus 1. Both intervals starting with 7
    // merge into [0, 10]; the one starting just below 2 gets class 1.
    merged.addIntervals(flat, limits);
    expectItems(merged, {{0, 10, 3}, {10, 15, 1}});

    TDBSortFloat stations;
    classes.addToStations(stations);
    EXPECT_EQ(stations.maxind(), 3);
    TDBSortFloat inside;
    classes.addToStations(inside, {{5, 10}});
    ASSERT_EQ(inside.maxind(), 1);
    EXPECT_EQ(inside.getItemId(1), 10.0);

    const auto copy = classes.clone();
    EXPECT_TRUE(copy->isEqual(classes));
    EXPECT_NE(dynamic_cast<TIntervals2d*>(copy.get()), nullptr);
}

} // namespace
} // namespace vx
