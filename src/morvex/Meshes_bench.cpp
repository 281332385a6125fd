// Terrain networks, box trees and mesh welding at the sizes of a terrain export: heights of
// a 1 M-point network queried in grid order (beside gdal_grid on the same nodes), the sector
// under 1 M points, welds of 1 M and 4 M points.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "morvex/catalogue/meshes.h"
#include "morvex/morvex.h"

namespace {

// The fixed seed gives every benchmark here the same points, stored as x, y, z in a row. They lie
// on one plane, so (100, 200) gets the height 1 + 4 = 5.
std::vector<double> scatteredPoints(int32_t Acount) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(0.0, 1000.0);
    std::vector<double> xyz;
    xyz.reserve(3 * static_cast<size_t>(Acount));
    for (int32_t i = 0; i < Acount; ++i) {
        // Separate declarators draw x before y for certain; two arguments of one call would have
        // no fixed order.
        const double x = at(random), y = at(random);
        xyz.insert(xyz.end(), {x, y, 0.01 * x + 0.02 * y});
    }
    return xyz;
}

// Builds the network of 1 M points and answers 1.25 M heights on a 1118 x 1118 grid.
void BM_TinBuildAndQueryGrid(benchmark::State& Astate) {
    // Made outside the timed loop, so only building, querying and releasing the network are
    // measured.
    std::vector<double> xyz = scatteredPoints(1000000);
    const int32_t side = 1118;
    double sum = 0;
    for (auto _ : Astate) {
        const MvxRef tin = mvxg_TTinGenerator_Get();
        const MvxRef delta = mvx_Vector3_Create(0, 0, 0);
        // The order matters: points first, then Generate, then the height queries.
        mvxg_TTinGenerator_AddPoints(tin, xyz.data(), 1000000, delta);
        mvxg_TTinGenerator_Generate(tin);
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i) {
                double h = 0;
                // Queries cell centres, from 0.447 for i = 0 to 999.553 for i = 1117. A node for
                // which no height is found adds nothing to the sum.
                if (mvxg_TTinGenerator_TryGetHeight(tin, &h, (i + 0.5) * 1000.0 / side,
                                                    (j + 0.5) * 1000.0 / side))
                    sum += h;
            }
        mvx_Release(delta);
        mvx_Release(tin);
    }
    // Using the sum keeps the compiler from dropping the queries.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_TinBuildAndQueryGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same points and the same 1118 x 1118 node centres through gdal_grid's linear
// interpolation, for comparison; the time is the whole command's.
void BM_GdalGridLinearSameNodes(benchmark::State& Astate) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vx_bench_gdal_grid";
    std::filesystem::create_directories(dir);
    {
        // The inner block ends before timing starts: the points are freed, and both files are
        // closed and so completely written when the command reads them.
        const std::vector<double> xyz = scatteredPoints(1000000);
        std::FILE* csv = std::fopen((dir / "points.csv").c_str(), "w");
        std::fputs("x,y,z\n", csv);
        // Seventeen significant digits bring a double back exactly, so the command works on the
        // same coordinates.
        for (size_t k = 0; k < xyz.size(); k += 3)
            std::fprintf(csv, "%.17g,%.17g,%.17g\n", xyz[k], xyz[k + 1], xyz[k + 2]);
        std::fclose(csv);
        std::FILE* vrt = std::fopen((dir / "points.vrt").c_str(), "w");
        std::fprintf(vrt,
                     "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>%s</SrcDataSource>"
                     "<GeometryType>wkbPoint</GeometryType><GeometryField encoding=\"PointFromColumns\" "
                     "x=\"x\" y=\"y\" z=\"z\"/></OGRVRTLayer></OGRVRTDataSource>\n",
                     (dir / "points.csv").c_str());
        std::fclose(vrt);
    }
    // An extent of 0 to 1000 split into 1118 cells puts the nodes at the cell centres, (i + 0.5) *
    // 1000 / 1118. With radius=0 a node outside the triangulation gets no value from a nearest
    // point.
    const std::string command = "gdal_grid -q -a linear:radius=0 -txe 0 1000 -tye 0 1000 -outsize 1118 1118 "
                                "-ot Float64 -of GTiff -l points " +
                                (dir / "points.vrt").string() + " " + (dir / "grid.tif").string();
    int status = 0;
    for (auto _ : Astate)
        status = std::system(command.c_str());
    // Clears the folder before the status is looked at, so a failed run leaves no files either.
    std::filesystem::remove_all(dir);
    if (status != 0)
        Astate.SkipWithError("gdal_grid failed");
}
// Real time is needed because the work happens in a child process, whose processor time is not the
// benchmark's own.
BENCHMARK(BM_GdalGridLinearSameNodes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Tiles the square from 0 to 1000 with 100 x 100 boxes of side 10 that share their edges. The
// caller releases the tree.
MvxRef sectorTree() {
    const MvxRef tree = mvxg_TBBox2DTree_Get();
    for (int32_t j = 0; j < 100; ++j)
        for (int32_t i = 0; i < 100; ++i) {
            // Both indices stay below 100 and fit a byte, so each box has its own id; the third
            // byte keeps the id of box (0, 0) from being all zero.
            uint8_t guid[16] = {static_cast<uint8_t>(i), static_cast<uint8_t>(j), 1};
            const MvxRef id = mvx_Guid_Create(guid);
            // The order is x from, x to, y from, y to: i = 3, j = 7 gives 30, 40, 70, 80.
            const MvxBox2 value{i * 10.0, (i + 1) * 10.0, j * 10.0, (j + 1) * 10.0, 1};
            const MvxRef box = mvx_Box2_Create();
            mvx_Box2_Fill(box, &value);
            mvxg_TBBox2DTree_Add(tree, id, box);
            mvx_Release(box);
            mvx_Release(id);
        }
    return tree;
}

// 1 M points over 10,000 sector boxes.
void BM_BoxTreeFirstOf10000(benchmark::State& Astate) {
    const MvxRef tree = sectorTree();
    std::vector<double> xyz = scatteredPoints(1000000);
    int64_t hits = 0;
    for (auto _ : Astate)
        for (size_t k = 0; k < xyz.size(); k += 3) {
            // A point handle and a result slot are made and released for each query, so their cost
            // is part of the measured time.
            const MvxRef p = mvx_Point2_Create(xyz[k], xyz[k + 1]);
            MvxRef slot = mvx_Guid_Empty();
            hits += mvxg_TBBox2DTree_TryGetFirst(tree, &slot, p);
            mvx_Release(slot);
            mvx_Release(p);
        }
    mvx_Release(tree);
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_BoxTreeFirstOf10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same questions answered by testing every box in order.
void BM_BruteForceFirstOf10000(benchmark::State& Astate) {
    std::vector<double> xyz = scatteredPoints(1000000);
    int64_t hits = 0;
    for (auto _ : Astate)
        for (size_t k = 0; k < xyz.size(); k += 3)
            for (int32_t b = 0; b < 10000; ++b) {
                // Box 102 starts at x = 20, y = 10, so the point (25, 13) is found after 103
                // tests.
                const double x0 = (b % 100) * 10.0, y0 = (b / 100) * 10.0;
                // Edges belong to both neighbours, and the break below gives a point on one to the
                // lower box number.
                if (x0 <= xyz[k] && xyz[k] <= x0 + 10 && y0 <= xyz[k + 1] && xyz[k + 1] <= y0 + 10) {
                    ++hits;
                    break;
                }
            }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_BruteForceFirstOf10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A grid mesh of n x n cells whose corners are given once per triangle, welded.
void BM_MeshOptimize(benchmark::State& Astate) {
    // The arguments 408 and 816 give 6 * n * n = 998,784 and 3,995,136 points.
    const auto n = static_cast<int32_t>(Astate.range(0));
    for (auto _ : Astate) {
        // Building the mesh is kept out of the measured time.
        Astate.PauseTiming();
        const MvxRef mesh = mvxg_TMesh_Get();
        int32_t next = 0;
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i)
                for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}) {
                    // The six offsets are the corners of two triangles, both anticlockwise from
                    // above. Corners shared by neighbours get identical coordinates, which is what
                    // the weld has to find.
                    const MvxRef p = mvx_Point3_Create(i + dx, j + dy, 0.001 * (i + dx));
                    mvxg_TMesh_AddPoint(mesh, p);
                    mvx_Release(p);
                    // Every third point closes a triangle from the last three: at next = 3 it is
                    // 0, 1, 2.
                    if (++next % 3 == 0)
                        mvxg_TMesh_AddTriangle(mesh, next - 3, next - 2, next - 1);
                }
        Astate.ResumeTiming();
        // The 0.01 is far below the spacing of 1 between different corners.
        mvxg_TMesh_Optimize(mesh, 0.01);
        Astate.PauseTiming();
        mvx_Release(mesh);
        // The timer must run again when the body ends, because the next turn starts by pausing it.
        Astate.ResumeTiming();
    }
    Astate.SetItemsProcessed(Astate.iterations() * 6LL * n * n);
}
BENCHMARK(BM_MeshOptimize)->Arg(408)->Arg(816)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
