// Engine meshes, terrain networks and box trees, driven through the binding.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/UMorvexStreams.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"
#include "morvex/mesh/Geometry3D.h"
#include "platform/Guid.h"

namespace vx {
namespace {
using test::runCommand;
using test::TTempDir;

ToglVertexData vertex(float Ax, float Ay, float Az) {
    ToglVertexData v;
    v.x = Ax;
    v.y = Ay;
    v.z = Az;
    return v;
}

// The triangles of a unit cube over its corners i = x + 2y + 4z, faces outward.
const std::vector<int32_t> CUBE_TRIANGLES = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

ToglVertexData cubeCorner(int32_t Ai, float Ax, float Ay, float Az) {
    return vertex(Ax + (Ai & 1), Ay + ((Ai >> 1) & 1), Az + ((Ai >> 2) & 1));
}

// A unit cube at (Ax, Ay, Az): 8 vertices, 12 triangles.
void addCube(TMesh& Amesh, float Ax, float Ay, float Az) {
    std::vector<ToglVertexData> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(cubeCorner(i, Ax, Ay, Az));
    Amesh.AddTriangles(static_cast<int32_t>(CUBE_TRIANGLES.size()), CUBE_TRIANGLES.data(), 8, v.data());
}

std::unique_ptr<TMesh> cube(float Ax, float Ay, float Az) {
    auto mesh = TMesh::Factory::Get();
    addCube(*mesh, Ax, Ay, Az);
    return mesh;
}

TEST(Mesh, CubeIsClosedWithUnitVolumeAndBadIndicesAreSkipped) {
    auto mesh = cube(0, 0, 0);
    EXPECT_EQ(mesh->GetNumPoints(), 8);
    EXPECT_EQ(mesh->GetNumOfTriangles(), 12);
    EXPECT_TRUE(mesh->IsClosed());
    EXPECT_NEAR(mesh->GetVolume(), 1.0, 1e-12);

    // A corner at or beyond the vertex count, or negative, would read past the caller's
    // array: those triangles are left out, the good one is kept.
    std::vector<ToglVertexData> v = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)};
    const std::vector<int32_t> idx = {0, 1, 3, 0, 1, 2, -1, 0, 1, 0, 1, 1000000};
    auto open = TMesh::Factory::Get();
    open->AddTriangles(static_cast<int32_t>(idx.size()), idx.data(), 3, v.data());
    EXPECT_EQ(open->GetNumOfTriangles(), 1);
    EXPECT_FALSE(open->IsClosed());

    auto empty = TMesh::Factory::Get();
    EXPECT_EQ(empty->GetNumOfTriangles(), 0);
    EXPECT_FALSE(empty->IsClosed());
}

TEST(Mesh, TransformedTrianglesMoveByTheMatrix) {
    TMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[12] = 10.0f; // a shift along x, columns first
    m[14] = -2.0f;
    std::vector<ToglVertexData> v = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)};
    const int32_t idx[] = {0, 1, 2};
    auto mesh = TMesh::Factory::Get();
    mesh->AddTriangles(3, idx, 3, v.data(), m);
    const TFloat3d p = mesh->GetPointAt(1);
    EXPECT_DOUBLE_EQ(p.x, 11.0);
    EXPECT_DOUBLE_EQ(p.z, -2.0);
}

TEST(Mesh, OptimizeWeldsNearPointsAndDropsCollapsedTriangles) {
    auto mesh = TMesh::Factory::Get();
    // Two triangles sharing an edge whose points are given twice, 1e-4 apart, and a
    // sliver whose corners all lie within the tolerance.
    const double pts[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},      {1.0001, 0, 0}, {0, 1.0001, 0},
                             {1, 1, 0}, {5, 5, 5}, {5.0001, 5, 5}, {5, 5.0001, 5}};
    for (const auto& p : pts)
        mesh->AddPoint(makeFloat3d(p[0], p[1], p[2]));
    mesh->AddTriangle(0, 1, 2);
    mesh->AddTriangle(3, 5, 4);
    mesh->AddTriangle(6, 7, 8);
    mesh->AddTriangle(0, 1, 99); // no such point: ignored
    mesh->Optimize(0.001);
    ASSERT_EQ(mesh->GetNumOfTriangles(), 2);
    EXPECT_EQ(mesh->GetNumPoints(), 4); // the sliver's points are no longer used
    int32_t a = -1, b = -1, c = -1;
    mesh->GetTriangleIndicesAt(a, b, c, 1);
    // The second triangle now uses the first one's corners, which kept their position.
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(a, 1);
    EXPECT_DOUBLE_EQ(mesh->GetPointAt(a).x, 1.0);

    auto points = mesh->GetPoints();
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->Size(), 4);
}

TEST(Mesh, MakePositiveInXYTurnsClockwiseTriangles) {
    auto mesh = TMesh::Factory::Get();
    for (const auto& p : {makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), makeFloat3d(0, 1, 0)})
        mesh->AddPoint(p);
    mesh->AddTriangle(0, 2, 1);
    mesh->MakePositiveInXY();
    int32_t a = 0, b = 0, c = 0;
    mesh->GetTriangleIndicesAt(a, b, c, 0);
    const TFloat3d pa = mesh->GetPointAt(a), pb = mesh->GetPointAt(b), pc = mesh->GetPointAt(c);
    EXPECT_GT((pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y), 0.0);
}

TEST(Mesh, BooleanOperationsOfShiftedCubes) {
    auto a = cube(0, 0, 0);
    auto b = cube(0.5f, 0, 0);
    struct TCase {
        const char* name;
        std::unique_ptr<TMesh> (*op)(const TMesh*, const TMesh*);
        double volume;
    };
    const TCase cases[] = {{"union", &TMesh::TryUnion, 1.5},
                           {"intersection", &TMesh::TryIntersection, 0.5},
                           {"difference", &TMesh::TryDifference, 0.5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = c.op(a.get(), b.get());
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->IsClosed());
        EXPECT_NEAR(result->GetVolume(), c.volume, 1e-9);
    }
    // An open operand: a cube missing its last triangle.
    std::vector<ToglVertexData> v;
    for (int i = 0; i < 8; ++i)
        v.push_back(vertex(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    const std::vector<int32_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5,
                                      4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5};
    auto open = TMesh::Factory::Get();
    open->AddTriangles(static_cast<int32_t>(idx.size()), idx.data(), 8, v.data());
    for (const TCase& c : cases)
        EXPECT_EQ(c.op(open.get(), b.get()), nullptr) << c.name;
    // A cube whose triangles each bring their own corners, as B-reps of faces do: corners at
    // one position are one, so it bounds the same volume.
    std::vector<ToglVertexData> corners;
    std::vector<int32_t> own;
    for (const int32_t i : CUBE_TRIANGLES) {
        own.push_back(static_cast<int32_t>(corners.size()));
        corners.push_back(cubeCorner(i, 0, 0, 0));
    }
    auto apart = TMesh::Factory::Get();
    apart->AddTriangles(static_cast<int32_t>(own.size()), own.data(), static_cast<int32_t>(corners.size()),
                        corners.data());
    ASSERT_EQ(apart->GetNumPoints(), 36);
    for (const TCase& c : cases) {
        auto result = c.op(apart.get(), b.get());
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_NEAR(result->GetVolume(), c.volume, 1e-9) << c.name;
    }
    // Points no triangle uses are left out, as is the lone corner of a triangle collapsed
    // to a line: the cube bounds the same volume (CGAL's volume test read past its arrays
    // for a vertex without a face).
    std::vector<ToglVertexData> spare;
    for (int i = 0; i < 8; ++i)
        spare.push_back(cubeCorner(i, 0, 0, 0));
    spare.push_back(vertex(5, 5, 5));
    spare.push_back(vertex(-3, 2, 7));
    std::vector<int32_t> withCollapsed = CUBE_TRIANGLES;
    withCollapsed.insert(withCollapsed.end(), {0, 0, 9});
    auto sparePoints = TMesh::Factory::Get();
    sparePoints->AddTriangles(static_cast<int32_t>(withCollapsed.size()), withCollapsed.data(),
                              static_cast<int32_t>(spare.size()), spare.data());
    for (const TCase& c : cases) {
        auto result = c.op(sparePoints.get(), b.get());
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_NEAR(result->GetVolume(), c.volume, 1e-9) << c.name;
    }
    // Two cubes through each other in one mesh intersect themselves.
    auto twisted = cube(0, 0, 0);
    addCube(*twisted, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(TMesh::TryUnion(twisted.get(), b.get()), nullptr);
}

std::vector<char> streamBytes(TStream& Astream) {
    int64_t size = 0;
    const int64_t at = TLocationUtil::TryGetRawMemoryPointer(size, &Astream);
    std::vector<char> bytes(static_cast<size_t>(size));
    if (at && size > 0)
        std::memcpy(bytes.data(), reinterpret_cast<const void*>(at), bytes.size());
    return bytes;
}

std::unique_ptr<TStream> streamOf(const std::vector<char>& Abytes) {
    auto stream = TLocationUtil::CreateMemoryStream();
    EXPECT_TRUE(stream->Open());
    if (!Abytes.empty())
        stream->Write(reinterpret_cast<int64_t>(Abytes.data()), static_cast<int32_t>(Abytes.size()));
    stream->Seek(0, TStreamSeekOrigin_Begin);
    return stream;
}

TEST(SortedMesh, StreamRoundTripsAndRefusesDamagedStreams) {
    auto source = cube(1, 2, 3);
    auto sorted = TSortedMesh::Factory::Get(source.get());
    ASSERT_NE(sorted, nullptr);
    auto out = TLocationUtil::CreateMemoryStream();
    ASSERT_TRUE(out->Open());
    ASSERT_TRUE(TSortedMeshSAL::TrySaveToStream(sorted.get(), out.get()));
    const std::vector<char> bytes = streamBytes(*out);
    ASSERT_EQ(bytes.size(), 16u + 8 * 24 + 12 * 12);

    auto back = TSortedMeshSAL::TryLoadFromStream(streamOf(bytes).get());
    ASSERT_NE(back, nullptr);
    auto mesh = back->CreateMesh();
    ASSERT_EQ(mesh->GetNumPoints(), source->GetNumPoints());
    ASSERT_EQ(mesh->GetNumOfTriangles(), source->GetNumOfTriangles());
    for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
        EXPECT_EQ(mesh->GetPointAt(i).x, source->GetPointAt(i).x);
        EXPECT_EQ(mesh->GetPointAt(i).z, source->GetPointAt(i).z);
    }
    for (int32_t i = 0; i < mesh->GetNumOfTriangles(); ++i) {
        int32_t a[3], b[3];
        mesh->GetTriangleIndicesAt(a[0], a[1], a[2], i);
        source->GetTriangleIndicesAt(b[0], b[1], b[2], i);
        EXPECT_EQ(std::vector<int32_t>(a, a + 3), std::vector<int32_t>(b, b + 3));
    }
    EXPECT_NEAR(mesh->GetVolume(), 1.0, 1e-12);

    // Empty, truncated, foreign, a count beyond the bytes present, a triangle over a
    // missing point.
    auto withByte = [&](size_t Aat, char Avalue) {
        std::vector<char> b = bytes;
        b[Aat] = Avalue;
        return b;
    };
    std::vector<char> farTriangle = bytes;
    const int32_t far = 8;
    std::memcpy(farTriangle.data() + 16 + 8 * 24, &far, 4);
    const std::vector<std::vector<char>> damaged = {{},
                                                    std::vector<char>(bytes.begin(), bytes.end() - 1),
                                                    std::vector<char>(bytes.begin(), bytes.begin() + 10),
                                                    withByte(0, 'Q'),
                                                    withByte(4, 2),
                                                    withByte(11, 0x7f),
                                                    withByte(15, 0x10),
                                                    farTriangle,
                                                    std::vector<char>(64, 'x')};
    for (size_t i = 0; i < damaged.size(); ++i)
        EXPECT_EQ(TSortedMeshSAL::TryLoadFromStream(streamOf(damaged[i]).get()), nullptr) << "case " << i;

    // An empty sorted mesh round-trips to an empty one.
    auto none = TSortedMesh::Factory::Get();
    auto emptyOut = TLocationUtil::CreateMemoryStream();
    ASSERT_TRUE(emptyOut->Open());
    ASSERT_TRUE(TSortedMeshSAL::TrySaveToStream(none.get(), emptyOut.get()));
    auto emptyBack = TSortedMeshSAL::TryLoadFromStream(streamOf(streamBytes(*emptyOut)).get());
    ASSERT_NE(emptyBack, nullptr);
    EXPECT_EQ(emptyBack->CreateMesh()->GetNumOfTriangles(), 0);
}

TEST(TinGenerator, TiltedPlanesGiveThePlaneInsideAndNothingOutside) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    struct TPlane {
        double a, b, c;
        bool grid;
    };
    for (const TPlane& plane : {TPlane{0.3, -0.7, 12.5, false}, TPlane{-1.25, 0.5, -3.0, true}}) {
        std::vector<double> xyz;
        auto add = [&](double x, double y) {
            xyz.insert(xyz.end(), {x, y, plane.a * x + plane.b * y + plane.c});
        };
        if (plane.grid) {
            for (int i = 0; i <= 20; ++i)
                for (int j = 0; j <= 20; ++j)
                    add(i * 5.0, j * 5.0);
        } else {
            add(0, 0), add(100, 0), add(100, 100), add(0, 100);
            for (int i = 0; i < 500; ++i)
                add(coordinate(random), coordinate(random));
        }
        // Points in world coordinates; the network lies around the delta.
        for (size_t i = 0; i < xyz.size(); i += 3)
            xyz[i] += 1000.0, xyz[i + 1] += 2000.0, xyz[i + 2] += 30.0;
        auto tin = TTinGenerator::Factory::Get();
        double h = -1.0;
        EXPECT_FALSE(tin->TryGetHeight(h, 50, 50)); // before Generate
        tin->AddPoints(xyz.data(), static_cast<int32_t>(xyz.size() / 3), makeFloat3d(-1000, -2000, -30));
        tin->Generate();
        for (int i = 0; i < 2000; ++i) {
            const double x = coordinate(random), y = coordinate(random);
            ASSERT_TRUE(tin->TryGetHeight(h, x, y)) << x << " " << y;
            EXPECT_NEAR(h, plane.a * x + plane.b * y + plane.c, 1e-9);
        }
        // Corners and points on the hull's edges belong to the network.
        for (const auto& [x, y] :
             {std::pair{0.0, 0.0}, {100.0, 100.0}, {50.0, 0.0}, {0.0, 37.5}, {100.0, 62.5}}) {
            ASSERT_TRUE(tin->TryGetHeight(h, x, y)) << x << " " << y;
            EXPECT_NEAR(h, plane.a * x + plane.b * y + plane.c, 1e-9);
        }
        h = 42.0;
        for (const auto& [x, y] : {std::pair{-0.001, 50.0}, {100.001, 50.0}, {50.0, 200.0}, {-1e9, -1e9}})
            EXPECT_FALSE(tin->TryGetHeight(h, x, y)) << x << " " << y;
        EXPECT_EQ(h, 42.0);
    }
}

TEST(TinGenerator, SkipsNonFiniteKeepsFirstHeightAndRefusesCollinearInput) {
    const double nan = std::nan("");
    std::vector<double> xyz = {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, nan, 5, 100, 5, HUGE_VAL, 100,
                               // a repeated plan position with another height: the first one stays
                               10, 10, 50};
    auto tin = TTinGenerator::Factory::Get();
    tin->AddPoints(xyz.data(), static_cast<int32_t>(xyz.size() / 3), makeFloat3d(0, 0, 0));
    tin->Generate();
    double h = -1;
    ASSERT_TRUE(tin->TryGetHeight(h, 10, 10));
    EXPECT_EQ(h, 0.0);
    ASSERT_TRUE(tin->TryGetHeight(h, 5, 5));
    EXPECT_EQ(h, 0.0);

    std::vector<double> line = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    auto flat = TTinGenerator::Factory::Get();
    flat->AddPoints(line.data(), 3, makeFloat3d(0, 0, 0));
    flat->Generate();
    EXPECT_FALSE(flat->TryGetHeight(h, 1, 1));
}

// Scattered points against GDAL's linear interpolation at the same nodes.
TEST(TinGenerator, MatchesGdalGridLinear) {
    TTempDir dir;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    std::vector<double> xyz;
    std::ostringstream csv;
    csv.precision(17);
    csv << "x,y,z\n";
    for (int i = 0; i < 300; ++i) {
        const double x = coordinate(random), y = coordinate(random), z = std::sin(x / 7.0) * 2 + y * 0.01;
        xyz.insert(xyz.end(), {x, y, z});
        csv << x << "," << y << "," << z << "\n";
    }
    dir.write("points.csv", csv.str());
    dir.write("points.vrt", "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>" +
                                dir.file("points.csv") +
                                "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
                                "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                                "</OGRVRTLayer></OGRVRTDataSource>");
    // GDAL interpolates in single precision, so the heights stay small enough for 1e-6.
    // 60 x 60 nodes over -10 .. 110: node centres at -9 + 2 i.
    runCommand(
        "gdal_grid -q -a linear:radius=0:nodata=-99999 -txe -10 110 -tye -10 110 -outsize 60 60 -ot Float64 "
        "-of GTiff -l points " +
        dir.file("points.vrt") + " " + dir.file("grid.tif"));
    runCommand("gdal_translate -q -of XYZ -co SIGNIFICANT_DIGITS=17 " + dir.file("grid.tif") + " " +
               dir.file("grid.xyz"));
    auto tin = TTinGenerator::Factory::Get();
    tin->AddPoints(xyz.data(), 300, makeFloat3d(0, 0, 0));
    tin->Generate();
    std::ifstream grid(dir.file("grid.xyz"));
    double x = 0, y = 0, z = 0;
    int inside = 0, outside = 0;
    while (grid >> x >> y >> z) {
        double h = 0;
        const bool got = tin->TryGetHeight(h, x, y);
        if (z == -99999) {
            EXPECT_FALSE(got) << x << " " << y;
            ++outside;
        } else {
            ASSERT_TRUE(got) << x << " " << y;
            EXPECT_NEAR(h, z, 1e-6) << x << " " << y;
            ++inside;
        }
    }
    EXPECT_EQ(inside + outside, 3600);
    EXPECT_GT(inside, 2000);
    EXPECT_GT(outside, 100);
}

TGUID newGuid() {
    TGUID g;
    EXPECT_TRUE(createGuid(g));
    return g;
}

TBBox2d box(double Ax0, double Ay0, double Ax1, double Ay1) {
    TBBox2d b;
    b.m_state = 1;
    b.min = makeFloat2d(Ax0, Ay0);
    b.max = makeFloat2d(Ax1, Ay1);
    return b;
}

bool contains(const TBBox2d& Ab, double Ax, double Ay) {
    return Ab.min.x <= Ax && Ax <= Ab.max.x && Ab.min.y <= Ay && Ay <= Ab.max.y;
}

TEST(BBox2DTree, AgreesWithBruteForceAndAnswersTheEarliestBox) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> at(0.0, 1000.0), size(1.0, 80.0);
    auto tree = TBBox2DTree::Factory::Get();
    std::vector<std::pair<TGUID, TBBox2d>> boxes; // in the order added
    for (int i = 0; i < 600; ++i) {
        const double x = at(random), y = at(random);
        boxes.emplace_back(newGuid(), box(x, y, x + size(random), y + size(random)));
        tree->Add(boxes.back().first, boxes.back().second);
    }
    // Remove every fifth box.
    for (size_t i = 0; i < boxes.size(); i += 5)
        tree->Remove(boxes[i].first);
    std::vector<std::pair<TGUID, TBBox2d>> kept;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (i % 5 != 0)
            kept.push_back(boxes[i]);

    for (int q = 0; q < 3000; ++q) {
        const double x = at(random), y = at(random);
        TGUID id = newGuid();
        const bool found = tree->TryGetFirst(id, makeFloat2d(x, y));
        auto first =
            std::find_if(kept.begin(), kept.end(), [&](const auto& e) { return contains(e.second, x, y); });
        ASSERT_EQ(found, first != kept.end());
        // A miss leaves the binding's empty placeholder.
        EXPECT_EQ(id, found ? first->first : TGUID{});
    }
    for (int q = 0; q < 200; ++q) {
        const double x = at(random), y = at(random);
        const TBBox2d window = box(x, y, x + size(random), y + size(random));
        std::unique_ptr<TArray_Guid> items;
        tree->Search(items, window);
        ASSERT_NE(items, nullptr);
        std::vector<TGUID> expected;
        for (const auto& [id, b] : kept)
            if (b.min.x <= window.max.x && window.min.x <= b.max.x && b.min.y <= window.max.y &&
                window.min.y <= b.max.y)
                expected.push_back(id);
        ASSERT_EQ(items->Size(), static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < items->Size(); ++i)
            EXPECT_EQ(items->GetAt(i), expected[i]);
    }
    // An infinite box contains every position; added last, it answers only where no
    // other box does.
    const TGUID everywhere = newGuid();
    TBBox2d infinite;
    infinite.m_state = 2;
    tree->Add(everywhere, infinite);
    TGUID far{};
    ASSERT_TRUE(tree->TryGetFirst(far, makeFloat2d(-1e9, 5e8)));
    EXPECT_EQ(far, everywhere);
    tree->Clear();
    TGUID id{};
    EXPECT_FALSE(tree->TryGetFirst(id, makeFloat2d(500, 500)));
}

TEST(BBox2DTree, SharedEdgeCountsForTheSameSectorEveryRun) {
    for (int run = 0; run < 20; ++run) {
        auto tree = TBBox2DTree::Factory::Get();
        const TGUID west = newGuid(), east = newGuid();
        // Many neighbours so that the tree is rebuilt in different shapes.
        for (int i = 0; i < run * 10; ++i)
            tree->Add(newGuid(), box(1000 + i, 1000, 1001 + i, 1001));
        tree->Add(west, box(0, 0, 100, 100));
        tree->Add(east, box(100, 0, 200, 100));
        TGUID id{};
        ASSERT_TRUE(tree->TryGetFirst(id, makeFloat2d(100, 50)));
        EXPECT_EQ(id, west);
        // Adding the west one again makes it the later one.
        tree->Add(west, box(0, 0, 100, 100));
        ASSERT_TRUE(tree->TryGetFirst(id, makeFloat2d(100, 50)));
        EXPECT_EQ(id, east);
    }
}

// A quad whose Delaunay diagonal is the short one, B-D (heights 10); a breakline along the
// long one, A-C (heights 0), must win over it. At (0, 0.5) the two networks differ: 10 on
// B-D, 5/3 in the triangle A-C-D.
TEST(TinGenerator, BreaklinesBecomeEdgesOfTheNetwork) {
    const double quad[] = {-10, 0, 0, 10, 0, 0, 0, -3, 10, 0, 3, 10};
    using TChain = std::vector<TFloat3d>;
    const TChain cx = {makeFloat3d(10, 0, 0), makeFloat3d(0, -20, 5), makeFloat3d(-10, 0, 0)};
    struct TCase {
        const char* name;
        TChain chain;
        bool polygon;
        double expected;
    };
    const TCase cases[] = {
        {"no breakline", {}, false, 10.0},
        {"polyline A-C", {makeFloat3d(-10, 0, 0), makeFloat3d(10, 0, 0)}, false, 5.0 / 3.0},
        // The same three points: only the polygon's closing segment runs from A to C.
        {"open chain C-X-A", cx, false, 10.0},
        {"polygon C-X-A", cx, true, 5.0 / 3.0},
        // Chain points on existing plan positions keep the heights given first.
        {"polyline A-C, other heights", {makeFloat3d(-10, 0, 99), makeFloat3d(10, 0, 99)}, false, 5.0 / 3.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto tin = TTinGenerator::Factory::Get();
        tin->AddPoints(const_cast<double*>(quad), 4, makeFloat3d(0, 0, 0));
        if (c.polygon) {
            auto polygon = TPolygon3D::Factory::Get();
            for (const TFloat3d& p : c.chain)
                polygon->Add(p);
            tin->AddPolygon(polygon.get());
        } else if (!c.chain.empty()) {
            auto polyline = TPolyline3D::Factory::Get();
            for (const TFloat3d& p : c.chain)
                polyline->Add(p);
            tin->AddPolyline(polyline.get());
        }
        tin->Generate();
        double h = -1.0;
        ASSERT_TRUE(tin->TryGetHeight(h, 0.0, 0.5));
        EXPECT_NEAR(h, c.expected, 1e-9);
        ASSERT_TRUE(tin->TryGetHeight(h, -10.0, 0.0));
        EXPECT_EQ(h, 0.0);
    }
}

// Two crossing breaklines meet in a new point instead of being refused; every query inside
// still has a height between the lowest and highest input.
TEST(TinGenerator, CrossingBreaklinesAreKept) {
    const double square[] = {0, 0, 0, 10, 0, 1, 10, 10, 2, 0, 10, 3};
    auto tin = TTinGenerator::Factory::Get();
    tin->AddPoints(const_cast<double*>(square), 4, makeFloat3d(0, 0, 0));
    for (const auto& [a, b] : {std::pair{makeFloat3d(0, 0, 0), makeFloat3d(10, 10, 2)},
                               std::pair{makeFloat3d(10, 0, 1), makeFloat3d(0, 10, 3)}}) {
        auto line = TPolyline3D::Factory::Get();
        line->Add(a);
        line->Add(b);
        tin->AddPolyline(line.get());
    }
    tin->Generate();
    for (double x = 0.5; x < 10; x += 1.0)
        for (double y = 0.5; y < 10; y += 1.0) {
            double h = -1;
            ASSERT_TRUE(tin->TryGetHeight(h, x, y)) << x << " " << y;
            EXPECT_GE(h, 0.0);
            EXPECT_LE(h, 3.0);
        }
}

// Moves every point of a job by a fixed step.
struct TShiftPoints {
    void onTransform(int32_t AnumPoints, double* Axyz) {
        for (int32_t i = 0; i < 3 * AnumPoints; i += 3)
            Axyz[i] += 100, Axyz[i + 1] -= 50, Axyz[i + 2] += 1;
    }
};

TEST(Mesh, TransformMovesEveryPointAndKeepsTheTriangles) {
    auto mesh = cube(0, 0, 0);
    const int32_t points = mesh->GetNumPoints();
    auto transformer = TEventTransformer::Factory::Get();
    TShiftPoints shift;
    transformer->OnTransform_AddHandler(methodOf<&TShiftPoints::onTransform>(&shift));
    auto engineTransformer = transformer->AsType_Transformer();
    ASSERT_NE(engineTransformer, nullptr);
    std::vector<TFloat3d> before;
    for (int32_t i = 0; i < points; ++i)
        before.push_back(mesh->GetPointAt(i));
    mesh->Transform(engineTransformer.get());
    ASSERT_EQ(mesh->GetNumPoints(), points);
    for (int32_t i = 0; i < points; ++i) {
        const TFloat3d p = mesh->GetPointAt(i);
        EXPECT_EQ(p.x, before[i].x + 100);
        EXPECT_EQ(p.y, before[i].y - 50);
        EXPECT_EQ(p.z, before[i].z + 1);
    }
    EXPECT_TRUE(mesh->IsClosed());
    EXPECT_NEAR(mesh->GetVolume(), 1.0, 1e-12);
    // No transformer: nothing moves.
    mesh->Transform(nullptr);
    EXPECT_EQ(mesh->GetPointAt(0).x, before[0].x + 100);
}

// The weld against a plain quadratic one: every point goes to the earliest kept point within
// the tolerance, triangles that lose a corner go, and points no triangle uses go.
TEST(Mesh, OptimizeAgreesWithABruteForceWeld) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(0.0, 10.0), jitter(-0.004, 0.004);
    std::uniform_int_distribution<int> coin(0, 3);
    std::vector<TFloat3d> points;
    for (int i = 0; i < 3000; ++i) {
        if (i > 0 && coin(random) == 0) {
            // A planted duplicate of an earlier point, within the tolerance of 0.01.
            const TFloat3d& p = points[std::uniform_int_distribution<size_t>(0, points.size() - 1)(random)];
            points.push_back(makeFloat3d(p.x + jitter(random), p.y + jitter(random), p.z + jitter(random)));
        } else {
            points.push_back(makeFloat3d(at(random), at(random), at(random)));
        }
    }
    // A row of points the tolerance apart across the origin: distances at the tolerance
    // itself, cells on both sides of zero.
    for (int k = 0; k < 200; ++k)
        points.push_back(makeFloat3d(k * 0.01 - 1.0, -0.005, 0.5));
    std::vector<std::array<int32_t, 3>> triangles;
    std::uniform_int_distribution<int32_t> corner(0, static_cast<int32_t>(points.size()) - 1);
    for (int i = 0; i < 4000; ++i)
        triangles.push_back({corner(random), corner(random), corner(random)});

    const double tolerance = 0.01;
    std::vector<int32_t> kept, target(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        target[i] = static_cast<int32_t>(i);
        for (int32_t j : kept) {
            const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y,
                         dz = points[i].z - points[j].z;
            if (dx * dx + dy * dy + dz * dz <= tolerance * tolerance) {
                target[i] = j;
                break;
            }
        }
        if (target[i] == static_cast<int32_t>(i))
            kept.push_back(target[i]);
    }
    std::vector<std::array<TFloat3d, 3>> expected;
    for (const auto& t : triangles) {
        const int32_t a = target[t[0]], b = target[t[1]], c = target[t[2]];
        if (a != b && b != c && a != c)
            expected.push_back({points[a], points[b], points[c]});
    }

    auto mesh = TMesh::Factory::Get();
    for (const TFloat3d& p : points)
        mesh->AddPoint(p);
    for (const auto& t : triangles)
        mesh->AddTriangle(t[0], t[1], t[2]);
    mesh->Optimize(tolerance);
    ASSERT_EQ(mesh->GetNumOfTriangles(), static_cast<int32_t>(expected.size()));
    std::vector<bool> used(mesh->GetNumPoints(), false);
    for (int32_t i = 0; i < mesh->GetNumOfTriangles(); ++i) {
        int32_t t[3] = {-1, -1, -1};
        mesh->GetTriangleIndicesAt(t[0], t[1], t[2], i);
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(t[k], 0);
            ASSERT_LT(t[k], mesh->GetNumPoints());
            used[t[k]] = true;
            const TFloat3d p = mesh->GetPointAt(t[k]);
            EXPECT_EQ(p.x, expected[i][k].x);
            EXPECT_EQ(p.y, expected[i][k].y);
            EXPECT_EQ(p.z, expected[i][k].z);
        }
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
}

// A geometry filled the way the library's readers fill it, read through the binding.
TEST(Geometry3D, VerticesAndFacesReadBackByIndex) {
    TGeometry3D geometry;
    auto filled = morvex::geometry3DOf(geometry.m_classID);
    ASSERT_NE(filled, nullptr);
    filled->m_vertices = {{0, 0, 0, 0, 0, 1, 0, 0},
                          {1, 0, 0, 0, 0, 1, 1, 0},
                          {1, 1, 0, 0, 0, 1, 1, 1},
                          {0, 1, 0.5, 0, 0, 1, 0, 1}};
    auto face = std::make_shared<morvex::TMvxFace3D>();
    face->m_indices = {0, 1, 2, 3};
    face->m_triangles = {{0, 1, 2}, {0, 2, 3}};
    filled->addFace(face);
    filled.reset();

    ASSERT_EQ(geometry.GetNumVertices(), 4);
    double v[8] = {};
    geometry.GetVertexAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], 3);
    const double expected[8] = {0, 1, 0.5, 0, 0, 1, 0, 1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(v[k], expected[k]) << k;
    // Out of range: the out values stay.
    v[0] = 42;
    geometry.GetVertexAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], 4);
    EXPECT_EQ(v[0], 42);
    // The record form narrows the same vertex field by field; out of range it is zero.
    TDouble8 record;
    geometry.GetVertexAt(3).copy(record);
    EXPECT_EQ(record, (TDouble8{0, 1, 0.5, 0, 0, 1, 0, 1}));
    geometry.GetVertexAt(4).copy(record);
    EXPECT_EQ(record, TDouble8{});
    geometry.GetVertexAt(-1).copy(record);
    EXPECT_EQ(record, TDouble8{});

    ASSERT_EQ(geometry.GetNumFaces(), 1);
    EXPECT_EQ(geometry.GetFaceAt(1), nullptr);
    auto first = geometry.GetFaceAt(0);
    auto again = geometry.GetFaceAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_classID, again->m_classID); // the stored face, not a copy
    ASSERT_EQ(first->GetNumIndices(), 4);
    EXPECT_EQ(first->GetIndexAt(3), 3);
    EXPECT_EQ(first->GetIndexAt(4), -1);
    ASSERT_EQ(first->GetNumTriangles(), 2);
    int32_t a = -1, b = -1, c = -1;
    first->GetTriangleIndicesAt(a, b, c, 1);
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({0, 2, 3}));

    // An empty container answers with nothing.
    TFace3D empty;
    EXPECT_EQ(empty.GetNumIndices(), 0);
    EXPECT_EQ(empty.GetNumTriangles(), 0);
}

} // namespace
} // namespace vx
