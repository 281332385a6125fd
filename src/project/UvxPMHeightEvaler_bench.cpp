// Terrain sampling as a generation run does it: 140,000 seeded height points onto 1.25
// million nodes (500 sectors of 500 m with 10 m cells), by inverse distance weighting
// (power 2, radius 50) and in the Delaunay network, each beside GDAL's gdal_grid on the very
// same points and nodes; and a 10-million-point source read from its cache beside cat.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/UMorvexEvents.h"
#include "geometry/UDBFloat3d.h"
#include "project/UDBFilesStamp.h"
#include "project/UDBKdFloat3d.h"
#include "project/UvxPMHeightEvaler.h"
#include "project/UvxPMVertexImport.h"
#include "project/UvxPMVertices.h"

namespace vx {
namespace {

constexpr int32_t POINTS = 140000;
constexpr int32_t SECTORS_X = 25;
constexpr int32_t SECTORS_Y = 20;
constexpr int32_t SECTOR_NODES = 50; // 500 m of 10 m cells
constexpr double CELL = 10.0;
const TFloat3d ZERO = makeFloat3d(600000.0, 5300000.0, 400.0);

// Made again when a benchmark before removed it.
std::filesystem::path workFolder() {
    const auto dir = std::filesystem::temp_directory_path() / ("vx_height_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The seeded scatter over the node area (12.5 km x 10 km), in global coordinates, as a
// source and as the CSV gdal_grid reads.
class TScatterSource : public TvxPMVertexAbstract {
public:
    TvxPMVertexDB3d m_points{65536};

    TScatterSource() {
        std::mt19937 random(35);
        std::uniform_real_distribution<double> x(-20.0, SECTORS_X * SECTOR_NODES * CELL + 20.0);
        std::uniform_real_distribution<double> y(-20.0, SECTORS_Y * SECTOR_NODES * CELL + 20.0);
        for (int32_t i = 0; i < POINTS; ++i) {
            const double px = x(random), py = y(random);
            m_points.add(ZERO.x + px, ZERO.y + py, ZERO.z + 50.0 * std::sin(px / 700.0) + py * 0.01);
        }
    }
    bool hasData() const override { return true; }
    std::string getName() const override { return "scatter"; }
    int32_t getVertexCount() const override { return m_points.maxind(); }
    const TFloat3d* getVertex(int32_t Aind) const override { return m_points.getItemData(Aind); }
    bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const override { return m_points.getMinMax(gmin, gmax); }
    void getMinMaxZ(double& zgmin, double& zgmax) const override { zgmin = zgmax = 0; }
    bool save(const TFloat2d&, const TFloat2d&, const std::string&) const override { return false; }

    std::string writeVrt() const {
        const auto csv = workFolder() / "points.csv";
        std::ofstream out(csv);
        out.precision(12);
        out << "x,y,z\n";
        for (int32_t i = 1; i <= m_points.maxind(); ++i) {
            const TFloat3d& p = *m_points.getItemData(i);
            out << p.x - ZERO.x << ',' << p.y - ZERO.y << ',' << p.z - ZERO.z << '\n';
        }
        const auto vrt = workFolder() / "points.vrt";
        std::ofstream(vrt) << "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>" << csv.string()
                           << "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
                              "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                              "</OGRVRTLayer></OGRVRTDataSource>";
        return vrt.string();
    }
};

// Seconds a shell command takes.
double timeCommand(const std::string& Acommand) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(Acommand.c_str()) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every node of every sector, as the terrain step asks them; node centres as gdal_grid's.
double sampleAll(TvxPMHeightEvalerInterface& Aevaler) {
    double sum = 0.0;
    for (int32_t sy = 0; sy < SECTORS_Y; ++sy)
        for (int32_t sx = 0; sx < SECTORS_X; ++sx) {
            const double x0 = sx * SECTOR_NODES * CELL, y0 = sy * SECTOR_NODES * CELL;
            Aevaler.setSector(makeFloat2d(x0, y0),
                              makeFloat2d(x0 + SECTOR_NODES * CELL, y0 + SECTOR_NODES * CELL));
            for (int32_t j = 0; j < SECTOR_NODES; ++j)
                for (int32_t i = 0; i < SECTOR_NODES; ++i) {
                    double h = 0.0;
                    if (Aevaler.getHeight(x0 + (i + 0.5) * CELL, y0 + (j + 0.5) * CELL, h))
                        sum += h;
                }
        }
    return sum;
}

std::string gdalGrid(const std::string& Aalgorithm, const std::string& Avrt) {
    const int32_t nx = SECTORS_X * SECTOR_NODES, ny = SECTORS_Y * SECTOR_NODES;
    return "gdal_grid -q -a " + Aalgorithm + " -txe 0 " + std::to_string(nx * CELL) + " -tye 0 " +
           std::to_string(ny * CELL) + " -outsize " + std::to_string(nx) + " " + std::to_string(ny) +
           " -ot Float64 -of GTiff -l points " + Avrt + " " + (workFolder() / "grid.tif").string() +
           " >/dev/null";
}

void runMethod(benchmark::State& Astate, bool Adelaunay, const std::string& Agdal) {
    BindingStartup(2000, u"VireoModel");
    TvxPMVertices vertices;
    auto source = std::make_unique<TScatterSource>();
    const std::string vrt = source->writeVrt();
    vertices.addVertex(std::move(source));
    double ours = 0.0;
    for (auto _ : Astate) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<TvxPMHeightEvalerInterface> evaler;
        if (Adelaunay)
            evaler = std::make_unique<TvxPMHeightEvalerDelauny>(vertices, ZERO);
        else
            evaler = std::make_unique<TvxPMHeightEvalerIDW>(vertices, ZERO, 2, 50.0);
        benchmark::DoNotOptimize(sampleAll(*evaler));
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double gdal = timeCommand(gdalGrid(Agdal, vrt));
    Astate.counters["ours_s"] = ours;
    Astate.counters["gdal_grid_s"] = gdal;
    Astate.counters["ratio"] = gdal > 0 ? ours / gdal : -1.0;
    Astate.counters["nodes"] = double(SECTORS_X * SECTOR_NODES) * SECTORS_Y * SECTOR_NODES;
    std::filesystem::remove_all(workFolder());
    BindingShutdown();
}

void BM_IdwPower2Radius50(benchmark::State& Astate) {
    runMethod(Astate, false, "invdistnn:power=2.0:radius=50:max_points=10000");
}

void BM_Delaunay(benchmark::State& Astate) {
    runMethod(Astate, true, "linear");
}

// The neighbour search alone: the box of every node's radius over the kd-tree of the
// scatter, as the inverse distance weighting asks it.
void BM_KdTreeFilter(benchmark::State& Astate) {
    const TScatterSource source;
    const TDBFloat3dKdTree tree(source.m_points);
    TDBInt found(65536);
    int64_t total = 0;
    for (auto _ : Astate) {
        total = 0;
        for (int32_t j = 0; j < SECTORS_Y * SECTOR_NODES; ++j)
            for (int32_t i = 0; i < SECTORS_X * SECTOR_NODES; ++i) {
                const double x = ZERO.x + (i + 0.5) * CELL, y = ZERO.y + (j + 0.5) * CELL;
                TBBox2d box;
                box.init(x - 50.0, y - 50.0, x + 50.0, y + 50.0);
                found.clear();
                tree.filter(box, found);
                total += found.maxind();
            }
    }
    Astate.counters["found"] = static_cast<double>(total);
    Astate.counters["queries"] = double(SECTORS_X * SECTOR_NODES) * SECTORS_Y * SECTOR_NODES;
}

// The cached read of a source of 10 million points, best of five beside the best of five
// cats of the cache, both from the page cache. The argument (0 to 3) is the length of the
// file's name modulo 4, which decides how many bytes of padding put the points on an 8-byte
// boundary after the stamp that holds the name.
class TCacheReader : public TvxPMVertexImportBase {
public:
    explicit TCacheReader(const std::string& Afilename) { m_filename = Afilename; }
    int32_t read(TDBFloat3d& Avertices) { return readFile(m_filename, Avertices); }
    void write(const TDBFloat3d& Avertices) const { writeCache(*getFilesStamp(), Avertices); }
};

void BM_CacheOf10MillionPoints(benchmark::State& Astate) {
    const auto lengthClass = static_cast<size_t>(Astate.range(0));
    std::string file = (workFolder() / "big.xyz").string();
    while (file.size() % 4 != lengthClass)
        file = (workFolder() / ("b" + std::filesystem::path(file).filename().string())).string();
    std::ofstream(file) << "placeholder\n";
    TCacheReader reader(file);
    {
        TDBFloat3d points(65536);
        std::mt19937 random(10);
        std::uniform_real_distribution<double> d(0.0, 10000.0);
        points.checkDimension(10000000);
        for (int32_t i = 0; i < 10000000; ++i)
            points.add(d(random), d(random), d(random));
        reader.write(points);
    }
    const std::string cat = "cat " + reader.getStreamName() + " >/dev/null";
    // Both from the page cache: one read of each beforehand.
    timeCommand(cat);
    double ours = HUGE_VAL;
    double sum = 0.0;
    for (auto _ : Astate) {
        const auto start = std::chrono::steady_clock::now();
        TDBFloat3d points(65536);
        if (reader.read(points) != 0 || points.maxind() != 10000000)
            Astate.SkipWithError("the cache was not taken");
        // Every page of the points, as a reader of the list sees them.
        for (int32_t i = 1; i <= points.maxind(); i += 128)
            sum += points.getItemData(i)->z;
        ours =
            std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(sum);
    double cats = HUGE_VAL;
    for (int i = 0; i < 5; ++i)
        cats = std::min(cats, timeCommand(cat));
    Astate.counters["name_length_mod_4"] = static_cast<double>(lengthClass);
    Astate.counters["ours_s"] = ours;
    Astate.counters["cat_s"] = cats;
    Astate.counters["ratio"] = ours / cats;
    std::filesystem::remove_all(workFolder());
}

BENCHMARK(BM_IdwPower2Radius50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delaunay)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeFilter)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheOf10MillionPoints)->DenseRange(0, 3)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
