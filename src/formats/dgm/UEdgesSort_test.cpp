/*
 * Checks the edge table and the boundary derived from it, first on small triangle lists whose
 * answers are written out, then on generated terrain meshes whose answers a Python script computes
 * from the same triangles. Vertex numbers start at 1 and triangle numbers at 0. Where a boundary
 * is tested, the edge table is filled first, and chains and outlines are then built from its outer
 * edges.
 */
#include "formats/dgm/UEdgesSort.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "TerrainTestMeshes.h"
#include "TestSupport.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"

namespace vx {
namespace {

// A list dereferenced inside a call lives until that full statement ends, which is long enough
// because addTriangles copies the numbers into its own records.
std::unique_ptr<TDBInt> indicesOf(std::initializer_list<int32_t> Avalues) {
    auto list = std::make_unique<TDBInt>();
    for (int32_t v : Avalues)
        list->add(v);
    return list;
}

// Two triangles (1, 2, 3) and (3, 2, 4) sharing the edge 2-3.
struct TwoTriangles : ::testing::Test {
    std::unique_ptr<TDBInt> indices = indicesOf({1, 2, 3, 3, 2, 4});
    TEdgesSort edges;
    TEdgesLines lines;
    void SetUp() override {
        edges.addTriangles(*indices);
        edges.getOutEdges(lines);
    }
};

TEST_F(TwoTriangles, SharedEdgeStandsTwiceWithOppositeDirections) {
    ASSERT_EQ(edges.maxind(), 6);
    int32_t shared = 0;
    for (int32_t i = 1; i <= edges.maxind(); ++i) {
        const TEdgesSortData* e = edges.getItemData(i);
        if (e->line.inda == 2 && e->line.indb == 3) {
            ++shared;
            // Triangle 0 runs 2 -> 3 and is stored plain; triangle 1 runs 3 -> 2, so only its
            // record is swapped.
            EXPECT_EQ(e->swaped, e->tind == 1);
        }
    }
    EXPECT_EQ(shared, 2);
    // 2 -> 3 belongs to triangle 0, so triangle 1 lies across it; asking 3 -> 2 turns the answer
    // round. 1-2 is an outer edge with nothing across, and 7-8 is not in the table.
    EXPECT_EQ(edges.getSiblingEdgeTInd(2, 3), 1);
    EXPECT_EQ(edges.getSiblingEdgeTInd(3, 2), 0);
    EXPECT_EQ(edges.getSiblingEdgeTInd(1, 2), -1);
    EXPECT_EQ(edges.getSiblingEdgeTInd(7, 8), -1);
    EXPECT_EQ(edges.getTriangleTInd(2, 4), 1);
    // The pair (2, 4) is found, but it runs only from 2 to 4, so the opposite direction has no
    // owner.
    EXPECT_EQ(edges.getTriangleTInd(4, 2), -1);
    EXPECT_EQ(edges.getTriangle(9), -1);
    EXPECT_EQ(edges.getTriangle(4), 1);
}

TEST_F(TwoTriangles, OuterEdgesChainAndSiblings) {
    std::set<std::pair<int32_t, int32_t>> outer;
    for (int32_t i = 1; i <= lines.maxind(); ++i)
        outer.insert({lines.getItemData(i)->start, lines.getItemData(i)->ende});
    EXPECT_EQ(outer, (std::set<std::pair<int32_t, int32_t>>{{1, 2}, {3, 1}, {2, 4}, {4, 3}}));

    TDBObjectBase chains;
    edges.getOutEdges(chains);
    ASSERT_EQ(chains.maxind(), 1);
    EXPECT_EQ(static_cast<TDBInt*>(chains.getObject(1))->getAsLine(' '), "1 2 4 3 1");

    // The -9s show that the outputs are written: vertex 2 is left by 2 -> 4 of triangle 1 and
    // entered by 1 -> 2 of triangle 0, while the unknown vertex 5 sets all four to 0.
    int32_t succ = -9, pred = -9, trisucc = -9, tripred = -9;
    EXPECT_TRUE(lines.getSibling(edges, 2, succ, pred, trisucc, tripred));
    EXPECT_EQ(std::vector<int32_t>({succ, pred, trisucc, tripred}), std::vector<int32_t>({4, 1, 1, 0}));
    EXPECT_FALSE(lines.getSibling(edges, 5, succ, pred, trisucc, tripred));
    EXPECT_EQ(std::vector<int32_t>({succ, pred, trisucc, tripred}), std::vector<int32_t>({0, 0, 0, 0}));
}

TEST(EdgesSort, SingleAndSeparateTriangles) {
    TEdgesSort single;
    single.addTriangles(*indicesOf({5, 6, 7, 99})); // an incomplete triple is no triangle
    EXPECT_EQ(single.maxind(), 3);
    TDBObjectBase chains;
    single.getOutEdges(chains);
    ASSERT_EQ(chains.maxind(), 1);
    EXPECT_EQ(static_cast<TDBInt*>(chains.getObject(1))->getAsLine(','), "5,6,7,5");

    TEdgesSort pair;
    pair.addTriangles(*indicesOf({1, 2, 3, 4, 5, 6}));
    TEdgesLines lines;
    pair.getOutEdges(lines);
    // Each vertex gets its own x, so no two corners share a position and the two triangles can't
    // be joined; vertex 3, for example, lies at (3, 2, 0).
    auto outlines = lines.getOutlines([](int32_t Av) { return makeFloat3d(Av, Av * Av % 7, 0); });
    ASSERT_NE(outlines, nullptr);
    ASSERT_EQ(outlines->maxind(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(outlines->getOutline(i)->maxind(), 4);
        EXPECT_TRUE(outlines->getOutline(i)->isClosed(1e-8));
    }
    TEdgesLines none;
    EXPECT_EQ(none.getOutlines([](int32_t) { return TFloat3d{}; }), nullptr);
}

TEST(EdgesSort, AddOutsideTriangleListsDropsARepeatedPair) {
    TEdgesSort edges;
    edges.add(4, 2, 0);
    // 2 -> 4 has the same stored pair as 4 -> 2, so sorted insertion drops it and the first record
    // keeps its swapped flag and triangle 0.
    edges.add(2, 4, 1);
    ASSERT_EQ(edges.maxind(), 1);
    EXPECT_TRUE(edges.getItemData(1)->swaped);
    EXPECT_EQ(edges.getItemData(1)->tind, 0);
    TEdgesSortLineData line{};
    // Equal numbers count as swapped, because only a strictly smaller first number leaves the
    // order alone.
    EXPECT_TRUE(line.initNormaly(3, 3));
    EXPECT_FALSE(line.initNormaly(1, 3));
    EXPECT_TRUE(line.contains(3));
    EXPECT_FALSE(line.contains(2));
}

// An independent judge: neighbours across each triangle edge and the outer edges, computed
// from the triangle list alone.
constexpr const char* EDGE_JUDGE = R"PY(
import sys
tris = []
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'T':
        tris.append(tuple(int(v) + 1 for v in f[1:4]))
owner = {}
for t, (a, b, c) in enumerate(tris):
    for e in ((a, b), (b, c), (c, a)):
        owner[e] = t
for t, (a, b, c) in enumerate(tris):
    print('N', t, *(owner.get((q, p), -1) for p, q in ((b, c), (c, a), (a, b))))
for (p, q) in sorted(owner):
    if (q, p) not in owner:
        print('O', p, q, owner[(p, q)])
)PY";

class EdgesAgainstJudge : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EdgesAgainstJudge, SiblingsOuterEdgesChainsAndOutlines) {
    const test::TTerrainTestMesh mesh = test::makeTerrainTestMesh(GetParam(), 14, 11, 0.85);
    test::TTempDir dir;
    std::istringstream judged(test::runPython(EDGE_JUDGE, {dir.write("mesh.txt", mesh.text())}));

    TDBInt indices;
    // The mesh numbers its corners from 0; the script adds 1 as well, so both sides use the same
    // vertex numbers.
    for (int32_t c : mesh.corners)
        indices.add(c + 1);
    TEdgesSort edges;
    edges.addTriangles(indices);
    TEdgesLines lines;
    edges.getOutEdges(lines);

    std::set<std::pair<int32_t, int32_t>> judgedOuter;
    std::string kind;
    int32_t triangles = 0;
    while (judged >> kind) {
        if (kind == "N") {
            // N lines give the triangle and its neighbours across b-c, c-a and a-b, in that order,
            // with -1 for none. List positions start at 1, so triangle 2 has its corners at 7, 8
            // and 9.
            int32_t t = 0, n[3];
            judged >> t >> n[0] >> n[1] >> n[2];
            const int32_t a = indices.getItemData(3 * t + 1), b = indices.getItemData(3 * t + 2),
                          c = indices.getItemData(3 * t + 3);
            EXPECT_EQ(edges.getSiblingEdgeTInd(b, c), n[0]) << "triangle " << t;
            EXPECT_EQ(edges.getSiblingEdgeTInd(c, a), n[1]) << "triangle " << t;
            EXPECT_EQ(edges.getSiblingEdgeTInd(a, b), n[2]) << "triangle " << t;
            ++triangles;
        } else {
            int32_t p = 0, q = 0, t = 0;
            judged >> p >> q >> t;
            judgedOuter.insert({p, q});
            EXPECT_EQ(edges.getTriangleTInd(p, q), t);
        }
    }
    // These two checks catch a script that printed too little, which would leave the loop above
    // with few or no comparisons.
    EXPECT_EQ(triangles, mesh.triangleCount());
    ASSERT_FALSE(judgedOuter.empty());

    std::set<std::pair<int32_t, int32_t>> outer;
    for (int32_t i = 1; i <= lines.maxind(); ++i) {
        outer.insert({lines.getItemData(i)->start, lines.getItemData(i)->ende});
        if (i > 1) {
            EXPECT_LE(lines.getItemData(i - 1)->start, lines.getItemData(i)->start);
        }
    }
    EXPECT_EQ(outer, judgedOuter);
    EXPECT_EQ(lines.maxind(), static_cast<int32_t>(judgedOuter.size()));

    // Every vertex's boundary neighbours: the one-pass table equals the walk.
    const auto siblings = lines.getSiblings(edges, mesh.vertexCount());
    const auto firstTriangles = edges.getVertexTriangles(mesh.vertexCount());
    for (int32_t v = 1; v <= mesh.vertexCount(); ++v) {
        // These may start unset, as getSibling writes all four before anything else.
        int32_t succ, pred, trisucc, tripred;
        const bool found = lines.getSibling(edges, v, succ, pred, trisucc, tripred);
        EXPECT_EQ(siblings[v].found, found) << v;
        if (found) {
            EXPECT_TRUE(judgedOuter.contains({v, succ}));
            EXPECT_TRUE(judgedOuter.contains({pred, v}));
            EXPECT_EQ(std::vector<int32_t>(
                          {siblings[v].succ, siblings[v].pred, siblings[v].trisucc, siblings[v].tripred}),
                      std::vector<int32_t>({succ, pred, trisucc, tripred}));
        }
        EXPECT_EQ(firstTriangles[v], edges.getTriangle(v)) << v;
    }

    // Chains: closed walks along outer edges that use each one exactly once.
    TDBObjectBase chains;
    edges.getOutEdges(chains);
    // A multiset keeps repeats: the set comparison shows that each outer edge was walked, the
    // equal sizes that none was walked twice.
    std::multiset<std::pair<int32_t, int32_t>> walked;
    for (int32_t k = 1; k <= chains.maxind(); ++k) {
        const auto* chain = static_cast<const TDBInt*>(chains.getObject(k));
        // The smallest closed chain is a triangle: three vertices and the first again.
        ASSERT_GE(chain->maxind(), 4);
        EXPECT_EQ(chain->getItemData(1), chain->getItemData(chain->maxind()));
        for (int32_t i = 1; i < chain->maxind(); ++i)
            walked.insert({chain->getItemData(i), chain->getItemData(i + 1)});
    }
    const std::set<std::pair<int32_t, int32_t>> walkedOnce(walked.begin(), walked.end());
    EXPECT_EQ(walkedOnce, judgedOuter);
    EXPECT_EQ(walked.size(), judgedOuter.size());

    // Outlines: closed rings over the positions whose segments are exactly the outer edges.
    auto outlines = lines.getOutlines(
        [&](int32_t Av) { return makeFloat3d(mesh.x[Av - 1], mesh.y[Av - 1], mesh.z[Av - 1]); });
    ASSERT_NE(outlines, nullptr);
    // Turns outline points back into vertex numbers. The lookup needs exactly equal x and y, so
    // the outlines must carry positions unchanged. An unknown position would read as 0, which is
    // no vertex number, and fail the comparison.
    std::map<std::pair<double, double>, int32_t> byPosition;
    for (int32_t v = 1; v <= mesh.vertexCount(); ++v)
        byPosition[{mesh.x[v - 1], mesh.y[v - 1]}] = v;
    std::multiset<std::pair<int32_t, int32_t>> segments;
    for (int32_t k = 1; k <= outlines->maxind(); ++k) {
        auto* outline = static_cast<TDBOutline3d*>(outlines->getOutline(k));
        EXPECT_TRUE(outline->isClosed(1e-8));
        for (int32_t i = 1; i < outline->maxind(); ++i) {
            const TFloat3d* p = outline->getItemFloat3dData(i);
            const TFloat3d* q = outline->getItemFloat3dData(i + 1);
            segments.insert({byPosition[{p->x, p->y}], byPosition[{q->x, q->y}]});
        }
    }
    const std::set<std::pair<int32_t, int32_t>> segmentsOnce(segments.begin(), segments.end());
    EXPECT_EQ(segmentsOnce, judgedOuter);
    EXPECT_EQ(segments.size(), judgedOuter.size());
}

// Each value is passed to the mesh generator, so the whole comparison, script run included,
// happens four times.
INSTANTIATE_TEST_SUITE_P(Seeds, EdgesAgainstJudge, ::testing::Values(1u, 7u, 42u, 2026u));

} // namespace
} // namespace vx
