// Geometry of finished meshes: normals, welding, simplification, clockwise triangles,
// heights and volumes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {
namespace {

// Creates the registries afresh around each test and offers one grey material for the items. A
// reference returned by triangles() leads to the index list of the item just added, so tests that
// add several triangles to one item keep that reference.
class oglGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        createOglRegistries();
        grey = oglMaterials->add(nullptr, ToglColor{0.5f, 0.5f, 0.5f, 1}, 417, 0, 1);
    }
    void TearDown() override { freeOglRegistries(); }

    ToglObjectIndices& triangles(ToglObject& Aobject) {
        return Aobject.getItemIndices(Aobject.addAndUse(OGL_FACE_TRIANGLES, grey));
    }

    // Nine significant digits bring a float back unchanged, so numpy works on the same coordinates
    // as the mesh.
    static std::string numbers(const TFloat3d& Ap) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%.9g %.9g %.9g", Ap.x, Ap.y, Ap.z);
        return buffer;
    }

    // Set in SetUp, as it can only be made once the registries exist.
    ToglMaterial* grey = nullptr;
};

TFloat3d normalOf(const ToglObject& Aobject, int32_t Aind) {
    TFloat3d n;
    Aobject.vertices().getNormal(Aind, n);
    return n;
}

void expectNormal(const ToglObject& Aobject, int32_t Aind, const TFloat3d& Aexpected, double Aeps = 1e-6) {
    const TFloat3d n = normalOf(Aobject, Aind);
    EXPECT_NEAR(n.x, Aexpected.x, Aeps) << "vertex " << Aind;
    EXPECT_NEAR(n.y, Aexpected.y, Aeps) << "vertex " << Aind;
    EXPECT_NEAR(n.z, Aexpected.z, Aeps) << "vertex " << Aind;
}

// Both triangles run counter-clockwise in the plane z = 0, so their normals point to +z, or to -z
// when negated. Vertex 1 starts with (5, 5, 5), which would spoil the result if faces were added
// onto it. Vertex 5 belongs to no triangle and must keep the normal it was given.
TEST_F(oglGeometry, FlatNormalsOfTwoSharedTrianglesAndTheirNegation) {
    for (const bool negate : {false, true}) {
        ToglObject o;
        o.vertices().add(makeFloat3d(0, 0, 0), makeFloat3d(5, 5, 5), 0, 0); // stale normals go
        o.vertices().add(1, 0, 0, 0, 0);
        o.vertices().add(0, 1, 0, 0, 0);
        o.vertices().add(1, 1, 0, 0, 0);
        o.vertices().add(makeFloat3d(9, 9, 9), makeFloat3d(0, 1, 0), 0, 0); // used by no triangle
        triangles(o).addTriangle(true, 1, 2, 3);
        triangles(o).addTriangle(true, 2, 4, 3);
        o.calcNormals(negate, false, 0);
        for (int32_t v = 1; v <= 4; ++v)
            expectNormal(o, v, makeFloat3d(0, 0, negate ? -1 : 1));
        expectNormal(o, 5, makeFloat3d(0, 1, 0));
    }
}

// Two triangles folded along the edge (0,0,0)-(0,1,0): one in the plane z = 0, the other
// turned up by Afold degrees; each has its own copies of the edge's vertices.
void addFold(ToglObject& Aobject, ToglObjectIndices& Aindices, double Afold) {
    // The triangles name vertices 1 to 6, so the object must be empty on entry. Vertices 1 and 4,
    // and 2 and 5, coincide on the fold; 3 and 6 are the free corners. At 90 degrees vertex 6 lies
    // at (0, 0, 1), which gives the face normals (0, 0, 1) and (1, 0, 0); at 0 degrees both faces
    // would lie in one plane.
    const double a = Afold * M_PI / 180;
    ToglVertices& v = Aobject.vertices();
    v.add(0, 0, 0, 0, 0);
    v.add(0, 1, 0, 0, 0);
    v.add(1, 0, 0, 0, 0);
    v.add(0, 0, 0, 0, 0);
    v.add(0, 1, 0, 0, 0);
    v.add(-std::cos(a), 0, std::sin(a), 0, 0);
    Aindices.addTriangle(true, 1, 3, 2);
    Aindices.addTriangle(true, 4, 5, 6);
}

// The faces stand 90 degrees apart, so a limit of 30 keeps them separate and a limit of 100 joins
// them. Without the extended mode copies at one place do not see each other, even at 100. The
// Python side rounds its points to float32 first, as the mesh stores them, and then computes in
// double.
TEST_F(oglGeometry, FoldedEdgesSmoothOnlyWithinTheAngle) {
    // Face normals and their normalised sum, as numpy computes them.
    const std::string out = test::runPython(
        "import numpy as np\n"
        "a = np.radians(90)\n"
        "p = np.array([[0,0,0],[0,1,0],[1,0,0],[0,0,0],[0,1,0],[-np.cos(a),0,np.sin(a)]], dtype=np.float32)"
        ".astype(float)\n"
        "def face(i, j, k):\n"
        "    n = np.cross(p[j] - p[i], p[k] - p[i])\n"
        "    return n / np.linalg.norm(n)\n"
        "f1, f2 = face(0, 2, 1), face(3, 4, 5)\n"
        "s = (f1 + f2) / np.linalg.norm(f1 + f2)\n"
        "for v in (f1, f2, s):\n"
        "    print(' '.join(repr(float(c)) for c in v))\n");
    std::istringstream in(out);
    TFloat3d f1, f2, sum;
    // The script prints the first face, the second face and their normalised sum in this order.
    ASSERT_TRUE(in >> f1.x >> f1.y >> f1.z >> f2.x >> f2.y >> f2.z >> sum.x >> sum.y >> sum.z);

    struct Case {
        const char* name;
        bool extended;
        double alpha;
        bool smoothed;
    };
    const Case cases[] = {{"simple", false, 100, false},
                          {"extended within 30 degrees", true, 30, false},
                          {"extended within 100 degrees", true, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToglObject o;
        addFold(o, triangles(o), 90);
        o.calcNormals(false, c.extended, c.alpha);
        // Vertices 1 and 2 belong to the first triangle, 4 and 5 to the second. Smoothed, the
        // copies agree on about (0.7071, 0, 0.7071); otherwise each pair shows the normal of its
        // own face.
        for (int32_t v : {1, 2})
            expectNormal(o, v, c.smoothed ? sum : f1);
        for (int32_t v : {4, 5})
            expectNormal(o, v, c.smoothed ? sum : f2);
        // The corners away from the fold keep their own face.
        expectNormal(o, 3, f1);
        expectNormal(o, 6, f2);
    }
    // Faces of opposite orientation count as well: with the second triangle turned round
    // the edge copies still take both faces, each the right way for their own triangle.
    ToglObject o;
    ToglObjectIndices& list = triangles(o);
    addFold(o, list, 90);
    // Entries 4 to 6 hold the second triangle. Storing 6 5 4 instead of 4 5 6 reverses it, and its
    // normal becomes -f2.
    list.redefineTriangle(4, 6, 5, 4);
    o.calcNormals(false, true, 100);
    TFloat3d mixed;
    // Seen from the first triangle the sum is now f1 - f2, about (-0.7071, 0, 0.7071) once
    // normalised. The faces are still 90 degrees apart, so the limit of 100 lets both in.
    combine3d(f1, f2, 1, -1, mixed);
    normalize3d(mixed);
    expectNormal(o, 1, mixed);
    // Nothing crosses between items.
    ToglObject split;
    addFold(split, triangles(split), 90);
    // The second triangle is moved into an item of its own: it is added to the new list and its
    // entries 4 to 6 are deleted from the first. Places and angle are as in the smoothed case, so
    // only the split between items can keep the normals apart.
    ToglObjectIndices& second = triangles(split);
    ToglObjectIndices& first = split.getItemIndices(1);
    second.addTriangle(true, 4, 5, 6);
    first.deleteItems(4, 6);
    split.calcNormals(false, true, 100);
    expectNormal(split, 1, f1);
    expectNormal(split, 4, f2);
}

TEST_F(oglGeometry, ExtendedNormalsOfASeparatedSurfaceMatchTheWeldedNormalsOfNumpy) {
    // A smooth hill whose triangles each own their three vertices: smoothing across the
    // copies must give every copy the normalised sum of the faces at its place, which is
    // what numpy computes for the welded surface.
    const int n = 12;
    // The slope stays within 0.12 along i and 0.06 along j, so any two faces differ by less than
    // 16 degrees. The limit of 60 used below therefore excludes no face, which the comparison with
    // the plain welded sum requires.
    auto height = [](int Ai, int Aj) { return 0.3 * std::sin(Ai * 0.4) + 0.2 * std::cos(Aj * 0.3); };
    ToglObject o;
    ToglObjectIndices& list = triangles(o);
    std::ostringstream grid;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The height is cut to float here just as in corner() below, so numpy and the mesh
            // start from equal points. The rows run over j within i, the order in which numpy
            // reshapes them.
            const TFloat3d p = makeFloat3d(i, j, static_cast<float>(height(i, j)));
            grid << numbers(p) << "\n";
        }
    auto corner = [&](int Ai, int Aj) {
        return o.vertices().add(Ai, Aj, static_cast<float>(height(Ai, Aj)), 0, 0);
    };
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // Six vertices per cell make 11 * 11 * 6 = 726 vertices for 144 grid places, and no
            // two triangles share one.
            const int32_t a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
            list.addTriangle(true, a, b, c);
            const int32_t d = corner(i, j), e = corner(i + 1, j + 1), f = corner(i, j + 1);
            list.addTriangle(true, d, e, f);
        }
    o.calcNormals(false, true, 60);

    test::TTempDir dir;
    const std::string out = test::runPython(
        "import sys, numpy as np\n"
        "n = int(sys.argv[2])\n"
        "p = np.loadtxt(sys.argv[1]).reshape(n, n, 3)\n"
        "acc = np.zeros((n, n, 3))\n"
        "def add(a, b, c):\n"
        "    f = np.cross(p[b] - p[a], p[c] - p[a]); f /= np.linalg.norm(f)\n"
        "    for v in (a, b, c): acc[v] += f\n"
        "for i in range(n - 1):\n"
        "    for j in range(n - 1):\n"
        "        add((i, j), (i + 1, j), (i + 1, j + 1)); add((i, j), (i + 1, j + 1), (i, j + 1))\n"
        "acc /= np.linalg.norm(acc, axis=2)[:, :, None]\n"
        "for v in acc.reshape(-1, 3): print(*v)\n",
        {dir.write("grid.txt", grid.str()), std::to_string(n)});
    std::istringstream in(out);
    std::vector<TFloat3d> welded(n * n);
    for (TFloat3d& w : welded)
        ASSERT_TRUE(in >> w.x >> w.y >> w.z);
    // The plan position leads back to the grid place: a vertex at (2, 5) is compared with entry 2
    // * 12 + 5 = 29. Coordinates are whole numbers, so the casts lose nothing.
    for (int32_t v = 1; v <= o.vertices().maxind(); ++v) {
        TFloat3d p;
        o.vertices().getVertex(v, p);
        expectNormal(o, v, welded[static_cast<int>(p.x) * n + static_cast<int>(p.y)], 2e-6);
    }
}

TEST_F(oglGeometry, NegationTurnsTrianglesAndNormals) {
    ToglObject o;
    for (int i = 0; i < 3; ++i)
        o.vertices().add(makeFloat3d(i, i * i, 0), makeFloat3d(0, 0.6, 0.8), 0, 0);
    ToglObjectIndices& list = triangles(o);
    list.addTriangle(true, 1, 2, 3);
    list.add(2); // an incomplete triangle stays as it is
    // The order 1 2 3 becomes 3 2 1, and the stored normal changes sign instead of being computed
    // anew.
    o.negation();
    EXPECT_EQ(list.getIndex(1), 3);
    EXPECT_EQ(list.getIndex(2), 2);
    EXPECT_EQ(list.getIndex(3), 1);
    EXPECT_EQ(list.getIndex(4), 2);
    expectNormal(o, 2, makeFloat3d(0, -0.6, -0.8));
}

// Brute force: the representative of every vertex is the first vertex equal to it in
// position, normal and texture coordinates (all within 1e-5).
std::vector<int32_t> representatives(const ToglVertices& Avertices) {
    // The result counts from 0, unlike getItemData and getIndex, so callers shift by one. The
    // search is quadratic, which the roughly 2400 vertices of its largest use still allow.
    std::vector<int32_t> first(Avertices.maxind());
    for (int32_t v = 0; v < Avertices.maxind(); ++v) {
        first[v] = v;
        const ToglVertexData& a = *Avertices.getItemData(v + 1);
        for (int32_t w = 0; w < v; ++w) {
            const ToglVertexData& b = *Avertices.getItemData(w + 1);
            const float da[8] = {a.x, a.y, a.z, a.nx, a.ny, a.nz, a.tx, a.ty};
            const float db[8] = {b.x, b.y, b.z, b.nx, b.ny, b.nz, b.tx, b.ty};
            bool same = true;
            for (int k = 0; k < 8 && same; ++k)
                same = std::fabs(double(da[k]) - db[k]) < 1e-5;
            if (same) {
                // The representative of w is final by now, so taking it over resolves chains: if 3
                // matches 2 and 2 matches 1, then 3 gets 1 although the two may differ by more
                // than the tolerance.
                first[v] = first[w];
                break;
            }
        }
    }
    return first;
}

// Resolves every index entry to its full vertex record, item by item. The result does not depend
// on vertex numbers, so it can be compared across a call that renumbers them.
std::vector<ToglVertexData> cornerData(const ToglObject& Aobject) {
    std::vector<ToglVertexData> corners;
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        const ToglObjectIndices& list = Aobject.getItemIndices(i);
        for (int32_t k = 1; k <= list.maxind(); ++k)
            corners.push_back(*Aobject.vertices().getItemData(list.getIndex(k)));
    }
    return corners;
}

TEST_F(oglGeometry, OptimizeWeldsLikeBruteForceWhetherDuplicatesAreFewOrMany) {
    // 0.1 % and 20 % of the vertices planted as duplicates: both ways of removing them
    // must give the brute-force result.
    for (const int planted : {2, 400}) {
        SCOPED_TRACE(planted);
        // Seeding with the planted count makes each run repeat the same mesh.
        std::mt19937 random(planted);
        // Positions at whole thousandths, so that a copy moved by one float step stays in
        // its vertex's bucket and brute force and the buckets agree.
        std::uniform_int_distribution<int> thousandths(-50000, 50000);
        auto coord = [&](std::mt19937& Arandom) { return thousandths(Arandom) / 1000.0; };
        ToglObject o;
        ToglVertices& v = o.vertices();
        const int base = 2000;
        for (int i = 0; i < base; ++i)
            v.add(makeFloat3d(coord(random), coord(random), coord(random)), makeFloat3d(0, 0, 1),
                  coord(random) / 50, 0.5);
        std::uniform_int_distribution<int> pick(1, base);
        for (int i = 0; i < planted; ++i) {
            // The four kinds alternate: an exact copy, one a float step away in x, one with
            // another normal and one with another texture coordinate. Between 32 and 64 a float
            // step is about 3.8e-6, still below the tolerance of 1e-5. The source is picked among
            // the first 2000 vertices, so no copy is taken from a copy. With 2 planted both are
            // duplicates; with 400 it is 200 of them.
            ToglVertexData copy = *v.getItemData(pick(random));
            if (i % 4 == 1)
                copy.x = std::nextafter(copy.x, 1e9f); // within the tolerance
            if (i % 4 == 2)
                copy.nz = -1; // same place, other normal: not a duplicate
            if (i % 4 == 3)
                copy.ty = 0.25f; // other texture coordinate: not a duplicate
            v.add(copy);
        }
        v.add(1000, 1000, 1000, 0, 0); // used by nobody
        // The range stops one short of the last vertex, which keeps the one just added out of
        // every triangle. It has no twin, so it can only go for being unused.
        std::uniform_int_distribution<int> any(1, v.maxind() - 1);
        ToglObjectIndices& tris = triangles(o);
        for (int t = 0; t < 3000; ++t) {
            const int32_t a = any(random), b = any(random), c = any(random);
            tris.addTriangle(true, a, b, c);
        }
        ToglObjectIndices& lines = o.getItemIndices(o.addAndUse(OGL_FACE_LINES, grey));
        // Vertex 2001 is the first planted copy, an exact one. The line entry makes sure that a
        // duplicate is also reached through a list that holds no triangles.
        lines.addLine(base + 1, 1);

        // The expectation has to be worked out before optimize(), which changes the vertices and
        // lists in place.
        const std::vector<int32_t> rep = representatives(v);
        // An entry marks the representative of its vertex, not the vertex itself. An original used
        // only through its copy thus stays, while the copy goes.
        std::vector<char> used(v.maxind(), 0);
        for (int32_t i = 1; i <= o.maxind(); ++i)
            for (int32_t k = 1; k <= o.getItemIndices(i).maxind(); ++k)
                used[rep[o.getItemIndices(i).getIndex(k) - 1]] = 1;
        std::vector<ToglVertexData> expected;
        for (int32_t w = 0; w < v.maxind(); ++w)
            if (used[w])
                expected.push_back(*v.getItemData(w + 1));
        // Half of the planted copies are true duplicates and must go.
        EXPECT_LE(expected.size(), static_cast<size_t>(base + planted / 2));
        const std::vector<ToglVertexData> before = cornerData(o);

        o.optimize();
        ASSERT_EQ(v.maxind(), static_cast<int32_t>(expected.size()));
        // Survivors keep their relative order, and comparing bytes shows that a welded group keeps
        // the record of its first vertex instead of an average.
        for (int32_t w = 0; w < v.maxind(); ++w)
            EXPECT_EQ(std::memcmp(v.getItemData(w + 1), &expected[w], sizeof(ToglVertexData)), 0) << w;
        const std::vector<ToglVertexData> after = cornerData(o);
        ASSERT_EQ(after.size(), before.size());
        for (size_t k = 0; k < after.size(); ++k) {
            const ToglVertexData& a = after[k];
            const ToglVertexData& b = before[k];
            // Only x may shift, when a corner passes from a copy to its original one float step
            // away. The other fields compared here are identical in true duplicates and must match
            // exactly.
            EXPECT_NEAR(a.x, b.x, 1e-4);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.nz, b.nz);
            EXPECT_EQ(a.tx, b.tx);
            EXPECT_EQ(a.ty, b.ty);
        }
        // Each vertex left must be named by at least one entry, so nothing unused survives the
        // renumbering.
        std::vector<char> referenced(v.maxind(), 0);
        for (int32_t i = 1; i <= o.maxind(); ++i)
            for (int32_t k = 1; k <= o.getItemIndices(i).maxind(); ++k)
                referenced[o.getItemIndices(i).getIndex(k) - 1] = 1;
        EXPECT_EQ(std::count(referenced.begin(), referenced.end(), 0), 0);
    }
}

TEST_F(oglGeometry, OptimizeOfTwoTrianglesAndOfAMeshWithoutDuplicates) {
    ToglObject o;
    ToglVertices& v = o.vertices();
    for (const auto& p :
         {makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0), makeFloat3d(7, 7, 7),
          makeFloat3d(1, 0, 0), makeFloat3d(1, 1, 0), makeFloat3d(0, 1, 0)})
        v.add(p, UP_VECTOR_3D, 0, 0);
    // Vertex 5 repeats 2, vertex 7 repeats 3, and vertex 4 is used by no triangle. Vertices 1, 2,
    // 3 and 6 remain and are numbered 1 to 4, so 5 6 7 turns into 2 4 3.
    ToglObjectIndices& list = triangles(o);
    list.addTriangle(true, 1, 2, 3);
    list.addTriangle(true, 5, 6, 7);
    o.optimize();
    ASSERT_EQ(v.maxind(), 4);
    const int32_t expected[] = {1, 2, 3, 2, 4, 3};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(list.getIndex(k + 1), expected[k]);
    TFloat3d p;
    v.getVertex(4, p);
    EXPECT_EQ(p.getText(3), "1, 1, 0");

    // Nothing to weld or drop: nothing changes, not even the changed marks of the lists.
    list.setUnChanged();
    // With both marks cleared beforehand, changed() reports only what the second optimize() does.
    v.setUnChanged();
    o.optimize();
    EXPECT_EQ(v.maxind(), 4);
    EXPECT_FALSE(list.changed());
    EXPECT_FALSE(v.changed());
}

// The direction is judged in plan, from x and y alone. Triangle 1 2 4 has its corners at (0, 0),
// (1, 0) and (2, 0), so it has no plan area despite its height of 5 and is kept.
TEST_F(oglGeometry, DeleteNegativeTrianglesKeepsCounterClockwiseAndFlatOnes) {
    ToglObject o;
    ToglVertices& v = o.vertices();
    v.add(0, 0, 0, 0, 0);
    v.add(1, 0, 0, 0, 0);
    v.add(0, 1, 0, 0, 0);
    v.add(2, 0, 5, 0, 0);
    ToglObjectIndices& list = triangles(o);
    list.addTriangle(true, 1, 3, 2); // clockwise
    list.addTriangle(true, 1, 2, 3); // counter-clockwise
    list.addTriangle(true, 1, 2, 4); // no area in plan
    list.addTriangle(true, 3, 2, 1); // clockwise
    list.add(3);                     // incomplete
    // The three line entries 1 3 2 would read as a clockwise triangle, so they show that items of
    // another kind are passed over.
    ToglObjectIndices& lines = o.getItemIndices(o.addAndUse(OGL_FACE_LINES, grey));
    lines.addLine(1, 3);
    lines.add(2);
    EXPECT_TRUE(o.deleteNegativeTriangles());
    // The two remaining triangles move up in their old order, and the single entry 3 still follows
    // them.
    const int32_t expected[] = {1, 2, 3, 1, 2, 4, 3};
    ASSERT_EQ(list.maxind(), 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(list.getIndex(k + 1), expected[k]);
    EXPECT_EQ(lines.maxind(), 3);
    // The return value tells whether a triangle was removed, and the second call finds none.
    EXPECT_FALSE(o.deleteNegativeTriangles());
}

// The triangle lies in the plane z = 1 + x + 2y, which gives 1.75 at (0.25, 0.25) and 2 at the
// corner (1, 0). The height passed in acts as a lower bound when the point is hit: 5 stays above
// 1.75. When nothing is hit the incoming value is not kept, and -1.7e308 comes back with false.
TEST_F(oglGeometry, HeightAtAPlanPoint) {
    ToglObject o;
    o.vertices().add(0, 0, 1, 0, 0);
    o.vertices().add(1, 0, 2, 0, 0);
    o.vertices().add(0, 1, 3, 0, 0);
    triangles(o).addTriangle(true, 1, 2, 3);
    struct Case {
        const char* name;
        TFloat2d p;
        double before;
        bool found;
        double after;
    };
    const Case cases[] = {{"inside", makeFloat2d(0.25, 0.25), -1e9, true, 1.75},
                          {"inside, higher value kept", makeFloat2d(0.25, 0.25), 5, true, 5},
                          {"on a corner", makeFloat2d(1, 0), -1e9, true, 2},
                          {"outside", makeFloat2d(0.75, 0.75), 5, false, -1.7e308}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double h = c.before;
        EXPECT_EQ(o.calcHeight(c.p, h), c.found);
        EXPECT_NEAR(h, c.after, 1e-6);
    }
    // The same corners in clockwise order give no height, even at a point inside the outline.
    ToglObject clockwise;
    clockwise.vertices().assign(o.vertices());
    triangles(clockwise).addTriangle(false, 1, 2, 3);
    double h = 0;
    EXPECT_FALSE(clockwise.calcHeight(makeFloat2d(0.25, 0.25), h));
}

// A closed unit cube, faces counter-clockwise seen from outside.
void addCube(ToglObject& Aobject, ToglObjectIndices& Aindices) {
    // The bits of i are the coordinates, x lowest: corner 5 lies at (1, 0, 1). The faces below use
    // these numbers from 0 and add 1, so the object must have no vertices beforehand.
    for (int i = 0; i < 8; ++i)
        Aobject.vertices().add(i & 1, (i >> 1) & 1, (i >> 2) & 1, 0, 0);
    const int32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                  {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces)
        Aindices.addTriangle(true, f[0] + 1, f[1] + 1, f[2] + 1);
}

// The volume carries a sign that depends on the direction of the faces. Doubling all three axes
// multiplies it by 2 * 2 * 2 = 8, and turning the triangles inwards makes the unit cube count as
// -1.
TEST_F(oglGeometry, VolumeOfAClosedCube) {
    ToglObject o;
    addCube(o, triangles(o));
    EXPECT_NEAR(o.getVolume(), 1, 1e-12);
    TMatrix twice;
    TMatrixHelper::scale(2, 2, 2, twice);
    EXPECT_NEAR(o.getVolume(twice), 8, 1e-12);
    o.negation();
    EXPECT_NEAR(o.getVolume(), -1, 1e-12);
}

TEST_F(oglGeometry, MeshOptimizeMovesNoVertexBeyondTheDeviation) {
    // A fine, slightly rough grid: simplifying at 0.3 must merge points, and every point
    // left must lie within 0.3 of a point of the input.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    ToglObject o;
    // 900 points at a spacing of 0.1 span 0 to 2.9 in both directions. The deviation of 0.3 covers
    // three cells, so fewer than a quarter of the points, 225, are expected to remain.
    const int n = 30;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            o.vertices().add(i * 0.1, j * 0.1, noise(random), 0, 0);
    ToglObjectIndices& list = triangles(o);
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
            list.addQuad(true, i * n + j + 1, (i + 1) * n + j + 1, (i + 1) * n + j + 2, i * n + j + 2);
    // The input points are copied out first because meshOptimize replaces the vertices they are
    // compared with.
    std::vector<TFloat3d> input(n * n);
    for (int k = 0; k < n * n; ++k)
        o.vertices().getVertex(k + 1, input[k]);
    const double deviation = 0.3;
    o.meshOptimize(deviation);
    ASSERT_TRUE(o.hasData());
    EXPECT_LT(o.vertices().maxind(), n * n / 4);
    EXPECT_EQ(o.maxind(), 1);
    EXPECT_EQ(o.getItemData(1)->material, grey);
    // Each remaining vertex is measured against every input point. The slack of 1e-6 allows for
    // coordinates stored as floats.
    for (int32_t v = 1; v <= o.vertices().maxind(); ++v) {
        TFloat3d p;
        o.vertices().getVertex(v, p);
        double nearest = 1e300;
        for (const TFloat3d& q : input)
            nearest = std::min(nearest, getDistance3d(p, q));
        EXPECT_LE(nearest, deviation + 1e-6) << p.getText(4);
    }
    // The outline shrinks by no more than the deviation; bounds and unit normals are
    // recomputed.
    EXPECT_NEAR(o.getBoundBox().min.x, 0, deviation);
    EXPECT_NEAR(o.getBoundBox().max.x, 2.9, deviation);
    EXPECT_NEAR(o.getBoundBox().max.y, 2.9, deviation);
    EXPECT_NEAR(getLength3d(normalOf(o, 1)), 1, 1e-6);

    // An object with a line item is left alone.
    ToglObject mixed;
    // The vertices are taken over whole although the items name only the first three, so an
    // unchanged count also shows that unused vertices were not dropped.
    mixed.vertices().assign(o.vertices());
    triangles(mixed).addTriangle(true, 1, 2, 3);
    mixed.getItemIndices(mixed.addAndUse(OGL_FACE_LINES, grey)).addLine(1, 2);
    const int32_t before = mixed.vertices().maxind();
    mixed.meshOptimize(deviation);
    EXPECT_EQ(mixed.vertices().maxind(), before);
    EXPECT_EQ(mixed.maxind(), 2);
}

// An object without triangles has no mesh to give. The first request builds one and the next
// returns the same pointer until the geometry changes; after negation() the old pointer must no
// longer be used.
TEST_F(oglGeometry, EngineMeshIsBuiltOnDemandAndDroppedOnChange) {
    ToglObject o;
    EXPECT_EQ(o.tryGetMesh(), nullptr);
    addCube(o, triangles(o));
    TMesh* mesh = o.tryGetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(o.tryGetMesh(), mesh);
    o.negation();
    TMesh* rebuilt = o.tryGetMesh();
    // The new pointer is not compared with the old one, since a fresh mesh may be placed at the
    // same address.
    ASSERT_NE(rebuilt, nullptr);
    o.releaseMesh();
    o.reset();
    EXPECT_EQ(o.tryGetMesh(), nullptr);
}

} // namespace
} // namespace vx
