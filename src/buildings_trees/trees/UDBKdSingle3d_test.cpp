// Point sets with k-d search: the text reader, the tree and its searches against a numpy
// brute force, the ".stream" cache against bytes Python's struct writes, and the shared
// manager's use counts.

#include "buildings_trees/trees/UDBKdSingle3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "buildings_trees/trees/UvxPMSingle3dManager.h"
#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"

namespace vx {
namespace {

// Collects the points that the set's filter finds in the box and returns their indices in
// ascending order. The filter appends leaf by leaf, so its own order depends on how the tree was
// split; sorting lets the tests compare against plain ascending lists.
std::vector<int32_t> sortedFilter(const TDBKdSingle3d& Aset, float AminX, float AmaxX, float AminY,
                                  float AmaxY) {
    TDBInt found;
    Aset.filter(AminX, AmaxX, AminY, AmaxY, found);
    // TDBInt counts its items from 1 to maxind() while the vector starts at 0, hence the shift by
    // one in the loop. An empty result gives an empty vector.
    std::vector<int32_t> result(found.maxind());
    for (int32_t i = 1; i <= found.maxind(); ++i)
        result[i - 1] = found.getItemData(i);
    std::sort(result.begin(), result.end());
    return result;
}

// Reads a file as a plain array of T, in the machine's own byte order. The Python scripts write
// little-endian values, so the two agree only on a little-endian machine. Trailing bytes too few
// for a whole T are dropped by the integer division.
template <class T>
std::vector<T> readBinary(const std::string& Apath) {
    const std::string bytes = test::readFile(Apath);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// --- the text reader ----------------------------------------------------------------------

struct TReadCase {
    const char* what;
    const char* text;
    bool xfirst;
    // With xfirst false the expected x is the second number of the row: "1000 2000 50" stands at x
    // 2000, y 1000.
    std::vector<TFloat3d> absolute; // expected absolute positions, in file order
    int32_t skipped;                // rows reported as holding no number
};

// Each case goes through the same path: write the text, read it into a fresh set, then compare
// count, origin, absolute positions and logged lines. Comment lines and blank lines are not
// reported, whereas a heading such as "x y z" counts as a skipped row.
TEST(Single3dText, RowsBecomePointsRelativeToTheFirst) {
    const std::vector<TReadCase> cases = {
        {"origin and offsets", "1000 2000 50\n1001 2002 52\n", true, {{1000, 2000, 50}, {1001, 2002, 52}}, 0},
        {"y first", "1000 2000 50\n1001 2002 52\n", false, {{2000, 1000, 50}, {2002, 1001, 52}}, 0},
        {"comments, blank lines, text after z, tabs and commas",
         "# survey\n\n*x\n1000\t2000\t50 first\n|note\n# between\n1001,2002,52;rest\r\n\r\n",
         true,
         {{1000, 2000, 50}, {1001, 2002, 52}},
         0},
        // Rows short of a coordinate would stand at 0 on that axis: left out and counted.
        {"rows without numbers",
         "x y z\n1000 2000 50\n1001 2002\nabc\n1002 2004 54\n",
         true,
         {{1000, 2000, 50}, {1002, 2004, 54}},
         3},
        {"empty file", "", true, {}, 0},
    };
    test::TTempDir dir;
    for (const TReadCase& c : cases) {
        // Created anew for each case, so that the lines counted further down come from this case
        // alone.
        test::TApplicationLogScope logged;
        TDBSingle3d set;
        const std::string path = dir.write("points.xyz", c.text);
        EXPECT_EQ(readPointFile(path, c.xfirst, set), 0) << c.what;
        // Stops the test on a wrong count, because the checks below read points by the index of
        // the expected list.
        ASSERT_EQ(set.maxind(), static_cast<int32_t>(c.absolute.size())) << c.what;
        // The first point is the origin, so its stored offsets must be exactly 0 and its absolute
        // position must sit in m_zero. An empty file has no such point to look at.
        if (!c.absolute.empty()) {
            const TSingle3d* first = set.getItemData(1);
            EXPECT_EQ(first->x, 0.0f) << c.what;
            EXPECT_EQ(first->y, 0.0f) << c.what;
            EXPECT_EQ(first->z, 0.0f) << c.what;
            EXPECT_EQ(set.m_zero.x, c.absolute[0].x) << c.what;
        }
        // Exact comparison is possible because the coordinates are whole numbers: an offset such
        // as 1001 - 1000 = 1 fits a float without rounding, and adding it to the double origin
        // gives the text's value back.
        for (size_t i = 0; i < c.absolute.size(); ++i) {
            TFloat3d v;
            set.get(static_cast<int32_t>(i) + 1, v);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(v.ind[k], c.absolute[i].ind[k]) << c.what << " point " << i + 1 << " axis " << k;
        }
        // However many rows are skipped, one warning is expected, and it must name their number.
        // In the fourth case the three are "x y z", "1001 2002" and "abc".
        if (c.skipped == 0) {
            EXPECT_TRUE(logged.log.lines.empty()) << c.what;
        } else {
            ASSERT_EQ(logged.log.lines.size(), 1u) << c.what;
            EXPECT_EQ(logged.log.lines[0].first, PROCESSLOG_WARNING);
            EXPECT_NE(logged.log.lines[0].second.find(std::to_string(c.skipped)), std::string::npos)
                << logged.log.lines[0].second;
        }
    }
    // A file that is not there must give a nonzero code and leave the set without points; an empty
    // file, by contrast, is read with code 0.
    TDBSingle3d missing;
    EXPECT_NE(readPointFile(dir.file("none.xyz"), true, missing), 0);
    EXPECT_EQ(missing.maxind(), 0);
}

// The origin is 4500000.125, 5800000.5, 100. The second point is therefore stored as 10.125, -10,
// -9.5 and the third as 4.875, 0.5, 20, which gives the corners checked here. All of these are
// exact in binary, so no tolerance is needed.
TEST(Single3dText, BoxAndTextOutputUseRelativeAndAbsoluteCoordinates) {
    test::TTempDir dir;
    TDBSingle3d set;
    readPointFile(
        dir.write("p.xyz", "4500000.125 5800000.5 100\n4500010.25 5799990.5 90.5\n4500005 5800001 120\n"),
        true, set);
    TFloat3d mmin, mmax;
    ASSERT_TRUE(set.getMinMax(mmin, mmax));
    EXPECT_EQ(mmin.x, 0.0);
    EXPECT_EQ(mmax.x, 10.125);
    EXPECT_EQ(mmin.y, -10.0);
    EXPECT_EQ(mmax.y, 0.5);
    EXPECT_EQ(mmin.z, -9.5);
    EXPECT_EQ(mmax.z, 20.0);
    TDBInt indices;
    // Index 3 comes before 1 on purpose: the output must follow the order of the list, not that of
    // the set.
    indices.add(3);
    indices.add(1);
    indices.add(99); // not a point of the set: left out
    ASSERT_TRUE(set.writeASCII(dir.file("out.txt"), indices));
    EXPECT_EQ(test::readFile(dir.file("out.txt")),
              "4500005.000 5800001.000 120.000\r\n4500000.125 5800000.500 100.000\r\n");

    // mmax still holds 10.125 from the call above, so the 0 shows that an empty set overwrites the
    // corners and does not merely return false.
    TDBSingle3d empty;
    EXPECT_FALSE(empty.getMinMax(mmin, mmax));
    EXPECT_EQ(mmax.x, 0.0);
}

// --- the tree -----------------------------------------------------------------------------

TEST(KdTree, SmallSetsStayOneLeafAndSixtyFourPointsSplitOnceAtTheMiddle) {
    // 63 points is one below LEAF_SIZE, the largest count that must not be divided whatever the
    // positions are.
    TDBKdSingle3d small;
    for (int i = 0; i < 63; ++i)
        small.add(static_cast<float>(i), 0.0f, 0.0f);
    small.build();
    EXPECT_EQ(small.m_KdTree->maxind(), 1);
    EXPECT_TRUE(small.m_KdTree->getItemData(1)->leaf);

    // x runs over the even numbers 0 to 126, so the middle is 63 and no point lies on it. 32
    // points fall on each side, and as both halves are below LEAF_SIZE the tree ends at three
    // nodes.
    TDBKdSingle3d set;
    for (int i = 0; i < 64; ++i)
        set.add(static_cast<float>(i) * 2.0f, static_cast<float>(i % 5), 0.0f);
    set.build();
    ASSERT_EQ(set.m_KdTree->maxind(), 3);
    const TDBKdTreeSingle2dData* root = set.m_KdTree->getItemData(1);
    ASSERT_FALSE(root->leaf);
    EXPECT_EQ(root->l, 63.0f);
    EXPECT_EQ(set.m_KdTree->getItemData(root->left)->indices->maxind(), 32);
    EXPECT_EQ(set.m_KdTree->getItemData(root->right)->indices->maxind(), 32);
    EXPECT_TRUE(set.m_KdTree->isConsistent());

    // A box that only touches the split line finds the points on it from both halves.
    TDBKdSingle3d onLine;
    // 32 points at x = 0 and 32 at x = 10 put the middle at 5, exactly where points 65 and 66 are
    // added. Whichever half holds them, a box whose edge equals the split value must still enter
    // it.
    for (int i = 0; i < 64; ++i)
        onLine.add(i < 32 ? 0.0f : 10.0f, static_cast<float>(i), 0.0f);
    onLine.add(5.0f, 1.0f, 0.0f);
    onLine.add(5.0f, 2.0f, 0.0f);
    onLine.build();
    ASSERT_EQ(onLine.m_KdTree->getItemData(1)->l, 5.0f);
    EXPECT_EQ(sortedFilter(onLine, 5.0f, 5.0f, 0.0f, 100.0f), (std::vector<int32_t>{65, 66}));
    // Here the box ends on the split line, but its y range of 0 to 0 leaves out points 65 and 66
    // at y = 1 and 2, so only point 1 at (0, 0) remains.
    EXPECT_EQ(sortedFilter(onLine, 0.0f, 5.0f, 0.0f, 0.0f), (std::vector<int32_t>{1}));
}

TEST(KdTree, PointsThatCannotBeDividedStayInOneLeaf) {
    // 100 coincident points, and 100 points on two neighbouring floats whose middle rounds
    // onto the lower one: no split can divide either set.
    TDBKdSingle3d same;
    // With no extent on either axis the tree must give up dividing, although 100 points exceed
    // LEAF_SIZE. The query box has no area either and finds all of them because its bounds are
    // included.
    for (int i = 0; i < 100; ++i)
        same.add(3.25f, -7.5f, static_cast<float>(i));
    same.build();
    EXPECT_EQ(same.m_KdTree->maxind(), 1);
    EXPECT_EQ(sortedFilter(same, 3.25f, 3.25f, -7.5f, -7.5f).size(), 100u);

    const float lo = 1.0f;
    const float hi = std::nextafter(lo, 2.0f);
    // Checks the premise of the case: the middle of 1 and the next float lies halfway between the
    // two, and the conversion to float rounds it to the even one, which is 1.
    ASSERT_EQ(static_cast<float>((static_cast<double>(lo) + hi) / 2.0), lo);
    TDBKdSingle3d neighbours;
    // Even i take the lower float and odd i the upper one, 50 each, all at the same y, so the
    // other axis offers no split. The query at hi alone must still tell the two apart.
    for (int i = 0; i < 100; ++i)
        neighbours.add(i % 2 == 0 ? lo : hi, 4.0f, 0.0f);
    neighbours.build();
    EXPECT_TRUE(neighbours.m_KdTree->isConsistent());
    EXPECT_EQ(sortedFilter(neighbours, hi, hi, 4.0f, 4.0f).size(), 50u);

    // Building over no points still makes a root, an empty leaf, so a search has a node 1 to start
    // from and simply finds nothing.
    TDBKdSingle3d empty;
    empty.build();
    EXPECT_EQ(empty.m_KdTree->maxind(), 1);
    EXPECT_TRUE(sortedFilter(empty, -1e9f, 1e9f, -1e9f, 1e9f).empty());
}

// Seeded point sets and boxes, with numpy's brute force answer for every box.
constexpr const char* BRUTE_FORCE_PY = R"PY(
import sys, numpy as np
out = sys.argv[1]
rng = np.random.default_rng(6343)
sets = []
# An integer grid full of duplicates: split values land on points and box edges on splits.
sets.append(rng.integers(0, 40, size=(6000, 2)).astype(np.float32))
# 100 coincident points among scattered ones.
a = rng.uniform(-50, 50, size=(400, 2)).astype(np.float32)
a[:100] = (3.25, -7.5)
sets.append(a)
# Clustered half-metre positions.
sets.append((np.round(rng.normal(0, 10, size=(3000, 2)) * 2) / 2).astype(np.float32))
# Far from the origin's scale: a survey strip of small offsets.
sets.append(rng.uniform(0, 1000, size=(5000, 2)).astype(np.float32))
for k, pts in enumerate(sets):
    lo, hi = pts.min(axis=0), pts.max(axis=0)
    boxes = []
    for _ in range(150):
        c = np.round(rng.uniform(lo, hi) * 2) / 2
        w = np.round(rng.uniform(0, (hi - lo) / 4) * 2) / 2
        boxes.append((c[0] - w[0], c[0] + w[0], c[1] - w[1], c[1] + w[1]))
    for p in pts[rng.integers(0, len(pts), 30)]:
        boxes.append((p[0], p[0], p[1], p[1]))
    boxes.append((lo[0], hi[0], lo[1], hi[1]))
    boxes.append((hi[0] + 1, hi[0] + 2, lo[1], hi[1]))
    boxes = np.array(boxes, dtype=np.float32)
    pts.astype('<f4').tofile(f'{out}/set{k}.bin')
    boxes.astype('<f4').tofile(f'{out}/boxes{k}.bin')
    answers = []
    for b in boxes:
        inside = (pts[:, 0] >= b[0]) & (pts[:, 0] <= b[1]) & (pts[:, 1] >= b[2]) & (pts[:, 1] <= b[3])
        ind = np.nonzero(inside)[0] + 1
        answers.append(len(ind))
        answers.extend(ind.tolist())
    np.array(answers, dtype='<i4').tofile(f'{out}/answers{k}.bin')
print(len(sets))
)PY";

// The script writes three files per set: the points as x, y pairs, the boxes as minimum x, maximum
// x, minimum y, maximum y, and the answers. Both sides work on the same 32-bit floats, so points
// lying exactly on a box edge must be judged alike and the lists must match exactly.
TEST(KdTree, FilterEqualsNumpyBruteForce) {
    test::TTempDir dir;
    const int sets = std::stoi(test::runPython(BRUTE_FORCE_PY, {dir.path()}));
    ASSERT_EQ(sets, 4);
    for (int k = 0; k < sets; ++k) {
        const auto pts = readBinary<float>(dir.file("set" + std::to_string(k) + ".bin"));
        const auto boxes = readBinary<float>(dir.file("boxes" + std::to_string(k) + ".bin"));
        const auto answers = readBinary<int32_t>(dir.file("answers" + std::to_string(k) + ".bin"));
        TDBKdSingle3d set;
        // Points are added in file order, so that index n here is row n - 1 of the numpy array, as
        // the answers assume.
        for (size_t i = 0; i + 1 < pts.size(); i += 2)
            set.add(pts[i], pts[i + 1], 0.0f);
        set.build();
        // A tree of one leaf would turn every search into a plain scan and leave the descent
        // untested.
        ASSERT_GT(set.m_KdTree->maxind(), 1) << "set " << k;
        ASSERT_TRUE(set.m_KdTree->isConsistent()) << "set " << k;
        // Position in the answers, which are one flat list: for each box a count, then that many
        // ascending indices. For example 2, 7, 9, 0 means points 7 and 9 for one box and none for
        // the next, moving the position by 3 and then by 1.
        size_t at = 0;
        for (size_t b = 0; b + 3 < boxes.size(); b += 4) {
            ASSERT_LT(at, answers.size());
            const int32_t count = answers[at++];
            const std::vector<int32_t> expected(answers.begin() + at, answers.begin() + at + count);
            at += count;
            EXPECT_EQ(sortedFilter(set, boxes[b], boxes[b + 1], boxes[b + 2], boxes[b + 3]), expected)
                << "set " << k << " box " << b / 4;
        }
        // All answers must be used up; a remainder would mean that boxes and answers had got out
        // of step.
        EXPECT_EQ(at, answers.size());
    }
}

TEST(KdTree, IteratorWalksTheFoundPoints) {
    TDBKdSingle3d set;
    // A grid of 20 columns and 10 rows with z equal to i. The box of x 2 to 3 and y 4 to 4
    // therefore holds i = 4 * 20 + 2 = 82 and 83, and the heights identify the points.
    for (int i = 0; i < 200; ++i)
        set.add(static_cast<float>(i % 20), static_cast<float>(i / 20), static_cast<float>(i));
    set.build();
    TDBKdSingle3dIterator it;
    it.init(&set);
    std::vector<float> heights;
    // setFirst already stands on the first point found, so current() is read before getNext()
    // moves on. When setFirst returns false there is no current point and the body must not run.
    for (bool more = it.setFirst(2.0f, 3.0f, 4.0f, 4.0f); more; more = it.getNext())
        heights.push_back(it.current()->z);
    std::sort(heights.begin(), heights.end());
    EXPECT_EQ(heights, (std::vector<float>{82.0f, 83.0f}));
    // The same iterator can be used for another box without a new init(); this one lies beyond the
    // largest x, 19.
    EXPECT_FALSE(it.setFirst(50.0f, 60.0f, 0.0f, 1.0f));
    it.done();
    EXPECT_EQ(it.m_filter, nullptr);
}

// --- the cache ----------------------------------------------------------------------------

// Writes "pts.txt" (70 points far from the origin) and the cache our program must write for
// it, built byte by byte after the cache layout; then damaged variants of that cache and
// the cache of another point set (80 points) with their absolute positions.
constexpr const char* CACHE_PY = R"PY(
import os, struct, sys, numpy as np
d = sys.argv[1]
def ints(vals, step):
    return struct.pack('<ii', step, len(vals)) + struct.pack('<%di' % len(vals), *vals)
def cache(rel, origin, autoinc):
    n = len(rel)
    xs, ys = rel[:, 0], rel[:, 1]
    b = b'fTRM' + struct.pack('<ii', autoinc, n) + rel.astype('<f4').tobytes() + struct.pack('<3d', *origin)
    idx = list(range(1, n + 1))
    if n < 64:
        nodes = [struct.pack('<fB', 0.0, 255) + ints(idx, 64)]
    else:
        l = np.float32((float(xs.min()) + float(xs.max())) / 2)
        lo = [i for i in idx if xs[i - 1] < l]
        hi = [i for i in idx if not xs[i - 1] < l]
        assert 0 < len(lo) < 64 and 0 < len(hi) < 64
        nodes = [struct.pack('<fBii', l, 0, 2, 3),
                 struct.pack('<fB', 0.0, 255) + ints(lo, n // 3),
                 struct.pack('<fB', 0.0, 255) + ints(hi, n // 3)]
    b += struct.pack('<ii', 16384, len(nodes)) + b''.join(nodes)
    b += struct.pack('<4d', float(xs.min()), float(ys.min()), float(xs.max()), float(ys.max()))
    return b, nodes
origin = (4500000.25, 5800000.5, 120.0)
rows = [('%.2f' % (origin[0] + i * 1.5), '%.2f' % (origin[1] + (i * 7 % 13) * 0.25), '%.1f' % (origin[2] + i * 0.5))
        for i in range(70)]
with open(f'{d}/pts.txt', 'w') as f:
    for r in rows:
        f.write(' '.join(r) + '\n')
first = [float(v) for v in rows[0]]
rel = np.array([[np.float32(float(r[k]) - first[k]) for k in range(3)] for r in rows], dtype=np.float32)
expect, nodes = cache(rel, first, 20971520)
open(f'{d}/expect.stream', 'wb').write(expect)
# Where the tree starts: header, point block, origin, tree growth step and node count.
tree = 4 + 8 + 12 * 70 + 24 + 8
variants = {
    'cut': expect[:len(expect) // 2],
    'header': b'XXXX' + expect[4:],
    'backlink': expect[:tree + 5] + struct.pack('<i', 1) + expect[tree + 9:],
    'farlink': expect[:tree + 5] + struct.pack('<i', 9) + expect[tree + 9:],
    'nodecount': expect[:tree - 4] + struct.pack('<i', 5000) + expect[tree:],
    'pointcount': expect[:8] + struct.pack('<i', 71) + expect[12:],
}
# A leaf index beyond the points, and one named twice (first index of the upper leaf).
upper = tree + len(nodes[0]) + len(nodes[1]) + 5 + 8
variants['index'] = expect[:upper] + struct.pack('<i', 71) + expect[upper + 4:]
variants['twice'] = expect[:upper] + struct.pack('<i', 1) + expect[upper + 4:]
# A split value that leaves upper points outside their half's box.
variants['split'] = expect[:tree] + struct.pack('<f', 90.0) + expect[tree + 4:]
for name, data in variants.items():
    open(f'{d}/{name}.stream', 'wb').write(data)
# Another set for reading: 80 points of a cache whose text file says something else.
rng = np.random.default_rng(7)
other = rng.uniform(-20, 20, size=(80, 3)).astype(np.float32)
other[0] = 0
data, _ = cache(other, (1000.0, 2000.0, 30.0), 4096)
open(f'{d}/other.stream', 'wb').write(data)
np.savetxt(f'{d}/other_abs.txt', other.astype(np.float64) + np.array([1000.0, 2000.0, 30.0]), fmt='%.6f')
print(' '.join(variants))
)PY";

// Gives each test its own manager and its own directory, filled by the script with the point text,
// the expected cache, the damaged variants and the cache of an unrelated set. The tests then ask
// the manager for a text file and judge by point count and cache bytes which source was used.
class Single3dCache : public ::testing::Test {
protected:
    void SetUp() override {
        TvxPMSingle3dManager::createInstance();
        // The script prints the names of the damaged variants, separated by spaces; the test of
        // damaged caches takes its list from there.
        m_variants = test::runPython(CACHE_PY, {m_dir.path()});
        m_expect = test::readFile(m_dir.file("expect.stream"));
    }
    void TearDown() override { TvxPMSingle3dManager::freeInstance(); }

    // Valid only between SetUp and TearDown, while the instance exists.
    TvxPMSingle3dManager& manager() { return *TvxPMSingle3dManager::instance(); }
    // A copy of the point text under a new name, with the given cache beside it (older or
    // newer than the text).
    std::string textWithCache(const std::string& Aname, const std::string& AcacheBytes, bool AcacheNewer) {
        const std::string text = m_dir.write(Aname, test::readFile(m_dir.file("pts.txt")));
        const std::string cache = m_dir.write(Aname + ".stream", AcacheBytes);
        // The times are set by hand, after both files are written, since writing would change them
        // again and two quick writes could end up with the same time.
        test::setFileTime(text, AcacheNewer ? 1000000 : 2000000);
        test::setFileTime(cache, AcacheNewer ? 2000000 : 1000000);
        return text;
    }

    test::TTempDir m_dir;
    std::string m_variants;
    std::string m_expect;
};

// No cache lies beside the text yet, so this use must read the text, build the tree and write the
// cache. The x offsets run from 0 to 103.5 in steps of 1.5, so the split is at 51.75 and each of
// the two leaves holds 35 points.
TEST_F(Single3dCache, WrittenCacheEqualsTheStructBytes) {
    TDBKdSingle3d* set = manager().use(m_dir.file("pts.txt"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->maxind(), 70);
    TFloat3d first;
    set->get(1, first);
    EXPECT_EQ(first.x, 4500000.25);
    EXPECT_EQ(first.y, 5800000.5);
    EXPECT_EQ(first.z, 120.0);
    // Compared as hex text, so that a difference in the binary data can be read in the failure
    // message.
    EXPECT_EQ(test::hex(test::readFile(m_dir.file("pts.txt.stream"))), test::hex(m_expect));
    manager().unuse(set);
}

TEST_F(Single3dCache, ReadsTheStructCacheOnlyWhileItIsNotOlderThanTheText) {
    // This cache holds 80 points and the text 70, so the count alone tells which of the two was
    // read.
    const std::string other = test::readFile(m_dir.file("other.stream"));
    // A newer cache is all that is read: the text file's 70 points stay unread.
    TDBKdSingle3d* set = manager().use(textWithCache("cached.txt", other, true));
    ASSERT_EQ(set->maxind(), 80);
    const std::string absolute = test::readFile(m_dir.file("other_abs.txt"));
    std::vector<double> values;
    // stod reports how many characters it used. The white space after each number is skipped here,
    // because a call on the final line end alone would find no number and throw.
    for (size_t pos = 0; pos < absolute.size();) {
        size_t used = 0;
        values.push_back(std::stod(absolute.substr(pos), &used));
        pos += used;
        while (pos < absolute.size() && std::isspace(static_cast<unsigned char>(absolute[pos])))
            ++pos;
    }
    ASSERT_EQ(values.size(), 240u);
    for (int32_t i = 1; i <= 80; ++i) {
        TFloat3d v;
        set->get(i, v);
        // The values are three per point, so point 2 starts at position 3. The tolerance covers
        // the six decimals to which the script rounds them.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v.ind[k], values[(i - 1) * 3 + k], 1e-6) << i;
    }
    // The offsets were drawn between -20 and 20, so this box must return every index from 1 to 80.
    // It is given relative to the origin; the absolute positions lie around 1000 and 2000.
    std::vector<int32_t> all(80);
    for (int32_t i = 0; i < 80; ++i)
        all[i] = i + 1;
    EXPECT_EQ(sortedFilter(*set, -20, 20, -20, 20), all);
    manager().unuse(set);

    // The text file changed after the cache was written: it is read again and the cache
    // rewritten from it.
    set = manager().use(textWithCache("outdated.txt", other, false));
    EXPECT_EQ(set->maxind(), 70);
    EXPECT_EQ(test::hex(test::readFile(m_dir.file("outdated.txt.stream"))), test::hex(m_expect));
    manager().unuse(set);

    // Without its text file the cache still serves.
    const std::string lone = m_dir.file("gone.txt");
    m_dir.write("gone.txt.stream", other);
    set = manager().use(lone);
    EXPECT_EQ(set->maxind(), 80);
    manager().unuse(set);
}

// Each damaged cache is made newer than its text, so its age would let it be used and only its
// content can cause the rebuild. Afterwards both the set in memory and the file on disk must equal
// what the text alone gives.
TEST_F(Single3dCache, DamagedCachesAreRebuiltFromTheText) {
    std::vector<std::string> names;
    // Cuts the script's output at spaces and line ends. An empty piece between two separators is
    // passed over, and the last name is taken even when no separator follows it.
    for (size_t pos = 0; pos < m_variants.size();) {
        const size_t end = m_variants.find_first_of(" \n", pos);
        if (end > pos)
            names.push_back(m_variants.substr(pos, end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    ASSERT_EQ(names.size(), 9u) << m_variants;
    for (const std::string& name : names) {
        const std::string text =
            textWithCache(name + ".txt", test::readFile(m_dir.file(name + ".stream")), true);
        TDBKdSingle3d* set = manager().use(text);
        EXPECT_EQ(set->maxind(), 70) << name;
        EXPECT_TRUE(set->m_KdTree->isConsistent()) << name;
        // The x offsets are multiples of 1.5, so 0 to 1.5 holds just the first two points; their y
        // offsets, 0 and 1.75, lie well inside the box.
        EXPECT_EQ(sortedFilter(*set, 0.0f, 1.5f, -10.0f, 10.0f), (std::vector<int32_t>{1, 2})) << name;
        EXPECT_EQ(test::hex(test::readFile(text + ".stream")), test::hex(m_expect)) << name;
        manager().unuse(set);
    }
}

// Follows the counts through sharing and release: two uses of one path give one object with count
// 2, and the entry leaves the manager only with its last use.
TEST_F(Single3dCache, UseCountsShareAndFreeSets) {
    const std::string path = m_dir.file("pts.txt");
    TDBKdSingle3d* a = manager().use(path);
    TDBKdSingle3d* b = manager().use(path);
    ASSERT_EQ(a, b);
    EXPECT_EQ(static_cast<TDBSingle3dMapedUse*>(a)->use(), 2);
    EXPECT_EQ(static_cast<TDBSingle3dMapedUse*>(a)->filename(), path);
    // Names compare case-sensitively as whole texts.
    const std::string upper = m_dir.write("PTS.txt", test::readFile(path));
    TDBKdSingle3d* c = manager().use(upper);
    EXPECT_NE(c, a);
    EXPECT_EQ(manager().maxind(), 2);

    // unuse clears the pointer passed to it even though the set lives on for a, whose count drops
    // to 1.
    manager().unuse(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(manager().maxind(), 2);
    EXPECT_EQ(static_cast<TDBSingle3dMapedUse*>(a)->use(), 1);
    manager().unuse(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(manager().maxind(), 1);
    // Releasing a null pointer must leave the manager as it is; the one entry still held belongs
    // to c and goes with the next call.
    TDBKdSingle3d* none = nullptr;
    manager().unuse(none);
    manager().unuse(c);
    EXPECT_EQ(manager().maxind(), 0);
}

TEST(Single3dStream, MemoryRoundTripKeepsPointsTreeAndOrigin) {
    TDBKdSingle3d set;
    // The multiplications scatter the points over x 0 to 100 and y 0 to 16 instead of adding them
    // in sorted order, and 500 points are enough to need inner nodes as well as leaves.
    for (int i = 0; i < 500; ++i)
        set.add(static_cast<float>(i * 37 % 101), static_cast<float>(i * 13 % 17), static_cast<float>(i));
    set.m_zero.x = 4500000.5;
    set.build();
    // Writer and reader are opened with the same header flag, so that they agree on how the data
    // starts.
    TDataStreamHeap out(STREAM_FLAG_HEADER);
    set.writeToStream(out);
    TDataStreamHeap in(out.stream(), out.getSize(), STREAM_FLAG_HEADER);
    TDBKdSingle3d again;
    again.loadFromStream(in);
    // A tree that does not fit its points records an error on the stream and is left empty, so the
    // comparisons below mean something only after a clean load.
    ASSERT_EQ(in.error(), 0);
    EXPECT_EQ(again.maxind(), 500);
    EXPECT_EQ(again.m_zero.x, 4500000.5);
    EXPECT_EQ(again.m_KdTree->maxind(), set.m_KdTree->maxind());
    EXPECT_EQ(sortedFilter(again, 10, 20, 3, 5), sortedFilter(set, 10, 20, 3, 5));
}

} // namespace
} // namespace vx
