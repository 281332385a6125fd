/*
 * Times the reading of LandXML, VESTRA, REB and CPIXML files and the writing of a VESTRA file with
 * Google Benchmark. The input is prepared before the timed loop; the readers' files are generated
 * only if they are not yet in the shared folder. Inside the loop each result is checked, and
 * SkipWithError marks a run that lost data, so a fast but failed read does not pass as a good
 * time. After a change to a generator or a grid size the old files have to be deleted by hand.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/dgm/UDBDGM.h"
#include "formats/dgm/UVestraDGM.h"
#include "formats/reb/UDBREB.h"

namespace vx {
namespace {

// Input files at the sizes real projects bring, made once per run in a private folder
// (kept after the run, so the comparison tools can read the same files).
const std::string& benchFolder() {
    // The static is initialised on the first call only. create_directories accepts a folder that
    // already exists, so files of earlier runs stay usable.
    static const std::string folder = [] {
        const std::string path = std::filesystem::temp_directory_path() / "vx_formats_bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// On Linux ru_maxrss is given in kilobytes. It is the highest value since the process started and
// never falls, so it also covers generating the input and the benchmarks that ran before. For a
// figure of its own, a benchmark has to run alone.
void setPeakMemory(benchmark::State& Astate) {
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    Astate.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A grid of Anx by Any points, two triangles per cell.
struct TGrid {
    int32_t nx, ny;
    int32_t points() const { return nx * ny; }
    // A grid of 3 by 3 points has 4 cells and so 8 triangles. Both sides must be at least 1.
    int32_t triangles() const { return 2 * (nx - 1) * (ny - 1); }
};

// The path does not contain the grid size, so an existing file is returned whatever Agrid asks
// for.
std::string landXMLFile(const TGrid& Agrid) {
    const std::string path = benchFolder() + "/surface.xml";
    if (std::filesystem::exists(path))
        return path;
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fprintf(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LandXML version=\"1.2\"><Surfaces>"
                       "<Surface name=\"bench\"><Definition surfType=\"TIN\"><Pnts>\n");
    // Points run row by row with ids from 1. The value that grows with j is written first, as the
    // northing.
    for (int32_t j = 0; j < Agrid.ny; ++j)
        for (int32_t i = 0; i < Agrid.nx; ++i)
            std::fprintf(file, "<P id=\"%d\">%.3f %.3f %.3f</P>\n", j * Agrid.nx + i + 1, 5700000.0 + j * 2.5,
                         3500000.0 + i * 2.5, 100.0 + (i * 7 + j * 3) % 50 * 0.1);
    std::fprintf(file, "</Pnts><Faces>\n");
    for (int32_t j = 0; j + 1 < Agrid.ny; ++j)
        for (int32_t i = 0; i + 1 < Agrid.nx; ++i) {
            // The id of the cell's first corner; a + 1 is next to it and a + nx one row further.
            // With 700 points in a row the first cell gives the faces 1 2 702 and 1 702 701.
            const int32_t a = j * Agrid.nx + i + 1;
            std::fprintf(file, "<F>%d %d %d</F>\n<F>%d %d %d</F>\n", a, a + 1, a + Agrid.nx + 1, a,
                         a + Agrid.nx + 1, a + Agrid.nx);
        }
    std::fprintf(file, "</Faces></Definition></Surface></Surfaces></LandXML>\n");
    std::fclose(file);
    return path;
}

// 490,000 points and 976,000 faces: the size of a large corridor's terrain.
void readLandXML(benchmark::State& Astate) {
    const TGrid grid{700, 700};
    const std::string path = landXMLFile(grid);
    // The model is created inside the loop, so freeing it is part of the measured time.
    for (auto _ : Astate) {
        TDBDGM dgm;
        benchmark::DoNotOptimize(dgm.loadLandXML(path, false, false));
        // The result code is not examined; the number of corner ids, three for each face, shows
        // whether all faces arrived.
        if (dgm.getMesh(1)->maxind() != 3 * grid.triangles())
            Astate.SkipWithError("faces lost");
    }
    Astate.counters["faces"] = grid.triangles();
    setPeakMemory(Astate);
}
// One fixed iteration, since a single read at this size already takes long enough to measure.
BENCHMARK(readLandXML)->Unit(benchmark::kMillisecond)->Iterations(1);

// Row by row from index 0, the order on which gridIndices relies. In the largest grid used x and y
// reach 2500 in steps of 2.5, which a float holds exactly.
std::vector<ToglVertexData> gridVertices(const TGrid& Agrid) {
    std::vector<ToglVertexData> vertices(static_cast<size_t>(Agrid.points()));
    for (int32_t j = 0; j < Agrid.ny; ++j)
        for (int32_t i = 0; i < Agrid.nx; ++i) {
            // The cast comes before the multiplication, so the index is computed in size_t and not
            // in 32 bits.
            ToglVertexData& v = vertices[static_cast<size_t>(j) * Agrid.nx + i];
            v.x = static_cast<float>(i * 2.5);
            v.y = static_cast<float>(j * 2.5);
            v.z = static_cast<float>((i * 7 + j * 3) % 50 * 0.1);
        }
    return vertices;
}

// Six indices for each cell, counted from 0 unlike the LandXML ids. In a grid 1001 points wide the
// first cell gives 0, 1, 1002 and 0, 1002, 1001.
std::unique_ptr<TDBInt> gridIndices(const TGrid& Agrid) {
    auto indices = std::make_unique<TDBInt>(1 << 20);
    for (int32_t j = 0; j + 1 < Agrid.ny; ++j)
        for (int32_t i = 0; i + 1 < Agrid.nx; ++i) {
            const int32_t a = j * Agrid.nx + i;
            for (int32_t c : {a, a + 1, a + Agrid.nx + 1, a, a + Agrid.nx + 1, a + Agrid.nx})
                indices->add(c);
        }
    return indices;
}

// 2 million triangles written with their neighbours and boundary links.
void writeVestra(benchmark::State& Astate) {
    const TGrid grid{1001, 1001};
    // Built outside the loop, so only the writing is timed.
    const auto vertices = gridVertices(grid);
    const auto indices = gridIndices(grid);
    TBBox3d box;
    const std::string path = benchFolder() + "/written.dgm";
    // The writer gets a bare pointer and a count, so indices must stay alive and must not grow
    // during the call. The file is written anew in each run, unlike the readers' input.
    for (auto _ : Astate)
        if (TVestraDGM::write(
                vertices,
                {static_cast<const int32_t*>(indices->getDataPtr()), static_cast<size_t>(indices->maxind())},
                box, path) != 0)
            Astate.SkipWithError("write failed");
    Astate.counters["triangles"] = grid.triangles();
    setPeakMemory(Astate);
}
BENCHMARK(writeVestra)->Unit(benchmark::kMillisecond)->Iterations(1);

// 5 million points and 10 million triangles, written record by record (the links are not
// needed for reading).
std::string vestraFile(const TGrid& Agrid) {
    const std::string path = benchFolder() + "/terrain.dgm";
    if (std::filesystem::exists(path))
        return path;
    FILE* file = std::fopen(path.c_str(), "wb");
    uint8_t header[256] = {};
    // The 40 and the 28 are the sizes in bytes of the point and triangle records written below and
    // must change together with them. The values go out in the byte order of the machine.
    const int32_t counts[5] = {1, Agrid.points(), 40, Agrid.triangles(), 28};
    std::memcpy(header, counts, sizeof counts);
    std::fwrite(header, 1, sizeof header, file);
    for (int32_t j = 0; j < Agrid.ny; ++j)
        for (int32_t i = 0; i < Agrid.nx; ++i) {
            // The three doubles take the first 24 bytes; the other 16 stay zero.
            uint8_t record[40] = {};
            const double xyz[3] = {i * 2.5, j * 2.5, (i * 7 + j * 3) % 50 * 0.1};
            std::memcpy(record, xyz, sizeof xyz);
            std::fwrite(record, 1, sizeof record, file);
        }
    for (int32_t j = 0; j + 1 < Agrid.ny; ++j)
        for (int32_t i = 0; i + 1 < Agrid.nx; ++i) {
            const int32_t a = j * Agrid.nx + i;
            // Corners are point positions counted from 0, split along the same diagonal as in the
            // other grids.
            const int32_t corners[2][3] = {{a, a + 1, a + Agrid.nx + 1}, {a, a + Agrid.nx + 1, a + Agrid.nx}};
            for (const auto& t : corners) {
                // The three corners take the first 12 bytes. Apart from the last byte, the rest
                // stays zero, the links included.
                uint8_t record[28] = {};
                std::memcpy(record, t, sizeof t);
                record[27] = 1;
                std::fwrite(record, 1, sizeof record, file);
            }
        }
    std::fclose(file);
    return path;
}

void readVestra(benchmark::State& Astate) {
    // 2237 * 2237 gives 5,004,169 points and 2 * 2236 * 2236 gives 9,999,392 triangles.
    const TGrid grid{2237, 2237};
    const std::string path = vestraFile(grid);
    for (auto _ : Astate) {
        TDBDGM dgm;
        if (dgm.loadVESTRADGM(path) != 0)
            Astate.SkipWithError("read failed");
        TFloat3d p{};
        // One lookup near the end of the points belongs to the timed part. Its result is only kept
        // from being optimised away, not checked.
        benchmark::DoNotOptimize(dgm.vertices().getVertexId(grid.points() - 1, p));
    }
    Astate.counters["points"] = grid.points();
    Astate.counters["triangles"] = grid.triangles();
    setPeakMemory(Astate);
}
BENCHMARK(readVestra)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000,000 type-30 point records, with the same points as CSV for a comparison.
void readREB(benchmark::State& Astate) {
    const int32_t count = 1000000;
    const std::string path = benchFolder() + "/points.reb";
    // Both files are made together, and only the REB file is tested for. Deleting just the CSV
    // file does not bring it back.
    if (!std::filesystem::exists(path)) {
        FILE* file = std::fopen(path.c_str(), "wb");
        FILE* csv = std::fopen((benchFolder() + "/points.csv").c_str(), "wb");
        std::fprintf(csv, "id,x,y,z\n");
        for (int32_t i = 0; i < count; ++i) {
            // 1000 points in a row: i % 1000 is the column and i / 1000, an integer division, the
            // row. For i = 1001 x is 3500002.5 and y is 5700002.5.
            const double x = 3500000.0 + i % 1000 * 2.5, y = 5700000.0 + i / 1000 * 2.5,
                         z = 100.0 + i % 97 * 0.01;
            // The columns are fixed: 2 + 18 + 30 + 10 + 10 + 10 make 80 characters before the line
            // end. A value like 3500000.00 fills its 10 characters exactly, so larger numbers
            // would shift the columns after it.
            std::fprintf(file, "30%18d%30s%10.2f%10.2f%10.3f\r\n", i + 1, "", x, y, z);
            std::fprintf(csv, "%d,%.2f,%.2f,%.3f\n", i + 1, x, y, z);
        }
        std::fclose(csv);
        std::fclose(file);
    }
    for (auto _ : Astate) {
        TDBREB reb;
        if (reb.loadREB(path, true) != 0 || reb.getPoints().maxind() != count)
            Astate.SkipWithError("read failed");
    }
    setPeakMemory(Astate);
}
BENCHMARK(readREB)->Unit(benchmark::kMillisecond)->Iterations(1);

// CPIXML files of Arange(0) objects with a property each: time per object stays flat.
void readCPIXML(benchmark::State& Astate) {
    const auto objects = static_cast<int32_t>(Astate.range(0));
    // The number of objects is part of the name, so each size keeps its own file.
    const std::string path = benchFolder() + "/objects" + std::to_string(objects) + ".cpixml";
    if (!std::filesystem::exists(path)) {
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fprintf(file, "<cpi><objectSection><propertySection>\n");
        // Property, object and geometry of one object share the number i, which is all that ties
        // the three sections together.
        for (int32_t i = 1; i <= objects; ++i)
            std::fprintf(
                file, "<property refID=\"%d\" name=\"area\" datatype=\"xs:double\">%d.5</property>\n", i, i);
        std::fprintf(
            file,
            "</propertySection><materialSection><material ID=\"1\"><diff r=\"9\" g=\"9\" b=\"9\"/>"
            "</material></materialSection><rootContainer vTrans=\"1 2 3\"><container ID=\"0\" name=\"S\">\n");
        for (int32_t i = 1; i <= objects; ++i)
            std::fprintf(file, "<object3D ID=\"%d\" name=\"o%d\" matID=\"1\"/>\n", i, i);
        std::fprintf(file, "</container></rootContainer></objectSection><objectDataSection>\n");
        // Written from the last object to the first, so a reader cannot pair geometry and objects
        // by position and has to look up the refID.
        for (int32_t i = objects; i >= 1; --i)
            std::fprintf(
                file,
                "<data3D refID=\"%d\"><p nr=\"0\" x=\"0\" y=\"0\" z=\"0\"/><p nr=\"1\" x=\"1\" y=\"0\" "
                "z=\"0\"/><p nr=\"2\" x=\"0\" y=\"1\" z=\"0\"/><solid><face><t p1=\"0\" p2=\"1\" "
                "p3=\"2\"/></face></solid></data3D>\n",
                i);
        std::fprintf(file, "</objectDataSection></cpi>\n");
        std::fclose(file);
    }
    for (auto _ : Astate) {
        TDBDGM dgm;
        // Each object has one triangle of its own, so as many meshes as objects must arrive.
        if (dgm.loadCPIXML(path) != 0 || dgm.getMeshCount() != objects)
            Astate.SkipWithError("read failed");
    }
    // Reported as objects per second. Similar rates for both sizes mean that the time per object
    // does not grow with the file.
    Astate.SetItemsProcessed(Astate.iterations() * objects);
}
// The second size is four times the first, enough to make growth faster than linear visible.
BENCHMARK(readCPIXML)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vx
