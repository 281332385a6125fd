/*
 * Tests the vertex sort from the bottom up: first the bucket key against an independent
 * calculation in Python, then what searches and iterators make of a bucket, then the active flags
 * and the vertex map. The sorts refer to a vertex array declared before them, which therefore
 * outlives them. Running the hash test needs a Python with numpy.
 */
#include "scene/objects/UoglVerticesSort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "scene/objects/UoglVertices.h"

namespace vx {
namespace {

// The candidates an iterator yields for a base vertex, in order.
std::vector<int32_t> walk(TVerticesSortIterator& Aiterator, int32_t Avertex) {
    // setFirst already stands on the first accepted candidate, so the loop reads before it calls
    // getNext.
    std::vector<int32_t> found;
    for (bool ok = Aiterator.setFirst(Avertex); ok; ok = Aiterator.getNext())
        found.push_back(Aiterator.vertexInd());
    return found;
}

// A sort filled with the vertices 1 to Acount.
void fill(TVerticesSortInterface& Asort, int32_t Acount) {
    // The order the interface asks for: room first, then the vertices, then finish, before which
    // nothing may be searched.
    Asort.setDimension(Acount);
    for (int32_t v = 1; v <= Acount; ++v)
        Asort.add(v);
    Asort.finish();
}

TEST(VertexHash, BucketKeyIsTheCrcOfTheRoundedDoublesAsNumpyAndZlibComputeThem) {
    // Halves in thousandths (both parities), values just either side of them, minus
    // zero from rounding small negatives, and survey-sized coordinates.
    const std::vector<TFloat3d> points = {
        makeFloat3d(0, 0, 0),
        makeFloat3d(0.0005, 0.0015, 0.0025),
        makeFloat3d(-0.0005, -0.0015, -0.0025),
        makeFloat3d(0.0004999, 0.0005001, -0.0004),
        makeFloat3d(1.2345, 2.3455, 3.4565),
        makeFloat3d(-0.0001, 1e-9, -1e-9),
        makeFloat3d(512345.6785, 5401234.5675, 123.4565),
        makeFloat3d(-7.0, 1e6 + 0.0125, 0.1),
        makeFloat3d(3.3333333333, 6.6666666667, 9.9999999999),
    };
    test::TTempDir dir;
    std::ostringstream text;
    for (const TFloat3d& p : points) {
        char line[128];
        // Seventeen significant digits bring a double back exactly, so Python hashes the same
        // values as the code under test.
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
        text << line;
    }
    const std::string file = dir.write("points.txt", text.str());
    // The script follows the same steps: round to three places with halves to even, add 0 to lose
    // a minus zero, and run the CRC over the little-endian bytes of the three doubles.
    const std::string out =
        test::runPython("import sys, zlib, numpy as np\n"
                        "for line in open(sys.argv[1]):\n"
                        "    r = np.round(np.array([float(v) for v in line.split()]), 3) + 0.0\n"
                        "    print(zlib.crc32(r.astype('<f8').tobytes()))\n",
                        {file});
    std::istringstream expected(out);
    for (const TFloat3d& p : points) {
        uint32_t crc = 0;
        // Stops the test if the script printed too few numbers, instead of comparing with the 0
        // set above.
        ASSERT_TRUE(expected >> crc);
        EXPECT_EQ(getVertexHash(p), crc) << p.getText(7);
    }
}

TEST(VertexHash, EqualPositionsShareABucketAlsoAcrossTheSignOfZero) {
    EXPECT_EQ(getVertexHash(makeFloat3d(-0.0, 0.0, -0.0)), getVertexHash(makeFloat3d(0.0, 0.0, 0.0)));
    // -0.0003 rounds to minus zero, whose bytes differ from those of zero; only the added 0 in the
    // rounding makes the two hashes equal.
    EXPECT_EQ(getVertexHash(makeFloat3d(-0.0003, 1, 2)), getVertexHash(makeFloat3d(0.0003, 1, 2)));
    EXPECT_NE(getVertexHash(makeFloat3d(0.0004999, 0, 0)), getVertexHash(makeFloat3d(0.0005001, 0, 0)));
}

// Two vertices at x = 10 + Adx (y and z the same), and what each iterator makes of them.
struct PairCase {
    const char* name;
    double xa;
    double xb;
    // What the rounding alone decides: whether a search for the first vertex also gives the
    // second.
    bool sameBucket;
    // What the position iterator decides: whether the second vertex is also within 1e-5 of the
    // first.
    bool duplicate;
};

TEST(VerticesSort, PairsAroundTheToleranceAndTheRoundingBoundary) {
    // The first pair rounds to 10.000 and the second to 10.010, but only the first is close enough
    // to be a duplicate. The third rounds to 0.000 and 0.001, so its vertices never meet as
    // candidates, however close they are.
    const PairCase cases[] = {
        {"a millionth apart, same thousandths", 10.0001, 10.000101, true, true},
        {"0.0004 apart, same thousandths", 10.0101, 10.0105 - 1e-9, true, false},
        {"0.0000002 apart across the rounding boundary", 0.0004999, 0.0005001, false, false},
        {"equal", 3.25, 3.25, true, true},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToglVertices vertices;
        vertices.add(c.xa, 5, 7, 0, 0);
        vertices.add(c.xb, 5, 7, 0, 0);
        ToglVerticesSortHash sort(&vertices);
        fill(sort, 2);
        TDBSortInt indices;
        ASSERT_TRUE(sort.search(1, indices));
        EXPECT_EQ(indices.maxind(), c.sameBucket ? 2 : 1);
        // Accepts whatever the bucket holds, so its count must match that of the search, while the
        // iterator from getIterator below also checks distances.
        auto plain = std::make_unique<TVerticesSortIterator>(&sort, true);
        EXPECT_EQ(walk(*plain, 1).size(), c.sameBucket ? 2u : 1u);
        auto iterator = sort.getIterator();
        const std::vector<int32_t> expected =
            c.duplicate ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{1};
        EXPECT_EQ(walk(*iterator, 1), expected);
    }
}

TEST(VerticesSort, NormalsAndTextureCoordinatesSeparateOnlyForTheNTIterator) {
    ToglVertices vertices;
    vertices.add(makeFloat3d(1, 2, 3), makeFloat3d(0, 0, 1), 0.5, 0.5);        // 1
    vertices.add(makeFloat3d(1, 2, 3), makeFloat3d(0, 1, 0), 0.5, 0.5);        // 2: other normal
    vertices.add(makeFloat3d(1, 2, 3), makeFloat3d(0, 0, 1), 0.5, 0.6);        // 3: other texture
    vertices.add(makeFloat3d(1, 2, 3.000001), makeFloat3d(0, 0, 1), 0.5, 0.5); // 4: same
    vertices.add(makeFloat3d(9, 9, 9), makeFloat3d(0, 0, 1), 0.5, 0.5);        // 5: alone
    ToglVerticesSortHash sort(&vertices);
    fill(sort, 5);
    // Several iterators can share one sort, as each keeps its own copy of the candidates.
    TVerticesSortHashIterator position(&sort);
    // Vertices 1 to 4 round to the same position, and this iterator looks at nothing else.
    EXPECT_EQ(walk(position, 2), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(position.baseVertexInd(), 2);
    ToglVerticesSortIteratorNT nt(&sort);
    // From vertex 1, vertex 2 fails on the normal and vertex 3 on a texture difference of 0.1;
    // vertex 4 is off by a millionth in z and passes.
    EXPECT_EQ(walk(nt, 1), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(walk(nt, 2), (std::vector<int32_t>{2}));
    // A vertex alone in its bucket finds itself.
    EXPECT_EQ(walk(nt, 5), (std::vector<int32_t>{5}));
    // Searching a position nobody holds finds nothing.
    TVerticesSortIterator plain(&sort);
    EXPECT_FALSE(plain.setFirst(makeFloat3d(4, 4, 4)));
    // 9.0001 rounds to 9.000 and so reaches the bucket of vertex 5. The plain iterator takes it
    // although 0.0001 is ten times the tolerance of the others.
    EXPECT_TRUE(plain.setFirst(makeFloat3d(9.0001, 9, 9)));
    EXPECT_EQ(plain.vertexInd(), 5);
}

TEST(VerticesSort, VerticesEnteredOutOfOrderAreListedAscendingPerBucket) {
    ToglVertices vertices;
    // Vertices 1, 3 and 5 get x = 0, and 2, 4 and 6 get x = 1, which makes two buckets of three.
    for (int i = 0; i < 6; ++i)
        vertices.add(i % 2, 0, 0, 0, 0);
    ToglVerticesSortHash sort(&vertices);
    // Vertex 3 goes in before 1, so the ascending order expected below can only come from the sort
    // in finish.
    for (int32_t v : {6, 3, 1, 4, 5, 2})
        sort.add(v);
    sort.finish();
    TDBSortInt indices;
    ASSERT_TRUE(sort.search(makeFloat3d(0, 0, 0), indices));
    ASSERT_EQ(indices.maxind(), 3);
    EXPECT_EQ(indices.getItemData(1), 1);
    EXPECT_EQ(indices.getItemData(2), 3);
    EXPECT_EQ(indices.getItemData(3), 5);
    sort.clear();
    EXPECT_FALSE(sort.search(makeFloat3d(0, 0, 0), indices));
}

TEST(VerticesSortActive, FlagsWithAndWithoutFilling) {
    ToglVertices vertices;
    for (int i = 0; i < 4; ++i)
        vertices.add(i, 0, 0, 0, 0);
    ToglVerticesSortActive filled(&vertices);
    // Three of the four vertices are entered, which leaves vertex 4 without a record for the check
    // further down.
    fill(filled, 3);
    EXPECT_TRUE(filled.getActive(2));
    filled.setActive(2, false);
    EXPECT_FALSE(filled.getActive(2));
    filled.setActive(2, true);
    EXPECT_TRUE(filled.getActive(2));
    // Never entered: active, and a flag given to it is not kept.
    filled.setActive(4, false);
    EXPECT_TRUE(filled.getActive(4));
    TDBSortInt indices;
    EXPECT_TRUE(filled.search(3, indices));

    // Without filling, entering the vertices makes no flag records; the first setActive for a
    // vertex does.
    TVerticesSortActive sparse(std::make_unique<ToglVerticesSortHash>(&vertices), false);
    fill(sparse, 4);
    EXPECT_TRUE(sparse.getActive(3));
    sparse.setActive(3, false);
    sparse.setActive(3, true); // the first flag stays
    sparse.setActive(1, true);
    sparse.setActive(1, false);
    EXPECT_FALSE(sparse.getActive(3));
    EXPECT_TRUE(sparse.getActive(1));
    // Vertex 2 was entered but never given a flag, and so counts as active.
    EXPECT_TRUE(sparse.getActive(2));
}

TEST(VerticesMap, EachOldVertexIsCopiedOnceAndNumberedFromTheNewCount) {
    ToglVertices old;
    old.add(makeFloat3d(1, 2, 3), makeFloat3d(0, 0, 1), 0.25, 0.75);
    old.add(makeFloat3d(4, 5, 6), makeFloat3d(1, 0, 0), 0.5, 0.5);
    ToglVertices target;
    // One vertex is there beforehand, so new numbers start at 2 and cannot be mistaken for a count
    // of mapped vertices.
    target.add(0, 0, 0, 0, 0);
    ToglVerticesMap map(&old, &target);
    EXPECT_EQ(map.getIndex(2), 2);
    EXPECT_EQ(map.getIndex(2), 2);
    // First use of old vertex 1: it is copied to place 3 and put at (7, 8, 9). The calls after it
    // find the entry and add nothing, which the count of 3 confirms.
    EXPECT_EQ(map.getIndex(1, makeFloat3d(7, 8, 9)), 3);
    EXPECT_EQ(map.getIndex(1, makeFloat3d(-1, -1, -1)), 3); // the first copy stays
    EXPECT_EQ(map.getIndex(1), 3);
    ASSERT_EQ(target.maxind(), 3);
    // The position comes from the argument, the normal and texture coordinates from old vertex 1.
    const ToglVertexData& moved = *target.getItemData(3);
    EXPECT_EQ(moved.getVertex3d().getText(3), "7, 8, 9");
    EXPECT_EQ(moved.getNX().getText(3), "0, 0, 1");
    EXPECT_FLOAT_EQ(moved.tx, 0.25f);
    EXPECT_FLOAT_EQ(moved.ty, 0.75f);
    EXPECT_EQ(target.getItemData(2)->getVertex3d().getText(3), "4, 5, 6");
}

} // namespace
} // namespace vx
