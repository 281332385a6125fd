/*
 * Measures how fast a large project is read from and written to a file, next to the time xmllint
 * takes to parse the same file. The file is built once per process by loading generated XML into a
 * project and saving it, so the measured text has the form the project's own writer gives it. Each
 * benchmark asks for that file before its timed loop starts.
 */
#include "project/UvxPMProject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "project/UvxPMVertexImportAbstract.h"

namespace {

// A large project: 1,000 height-point sources with their cells and 10,000 rectangle areas with
// their settings, read and written as a whole; xmllint reading the same file is the yardstick.
constexpr int32_t SOURCES = 1000;
constexpr int32_t AREAS = 10000;

// A source kind that keeps its settings and reads no points, so the file alone is measured.
class TBenchSource : public vx::TvxPMVertexImportAbstract {
    VX_CLASS(TBenchSource)
public:
    TBenchSource() : TvxPMVertexImportAbstract(true) {}
    std::string m_name;
    bool hasData() const override { return false; }
    std::string getName() const override { return m_name; }
    int32_t getVertexCount() const override { return 0; }
    const vx::TFloat3d* getVertex(int32_t) const override { return nullptr; }
    bool getMinMax(vx::TFloat2d&, vx::TFloat2d&) const override { return false; }
    void getMinMaxZ(double& zgmin, double& zgmax) const override { zgmin = zgmax = 0; }
    bool save(const vx::TFloat2d&, const vx::TFloat2d&, const std::string&) const override { return false; }
    void load(const vx::TXMLTag& Axmltag) override {
        TvxPMVertexImportAbstract::load(Axmltag);
        m_name = Axmltag.getParam("name");
    }

protected:
    int32_t readVertices() override { return 0; }
};
VX_REGISTER_CLASS(TBenchSource, vx::TvxPMVertexImportAbstract)

const std::string& projectFile() {
    // A function static: the first benchmark that runs builds the file, and later ones get the
    // stored path.
    static const std::string file = [] {
        const std::string path = std::filesystem::temp_directory_path().string() + "/vx_bench_project.vxpm";
        std::string xml = "<?xml version=\"1.0\"?><data><project><container name=\"vertices\">";
        for (int32_t i = 1; i <= SOURCES; ++i)
            xml += "<d type=\"TBenchSource\" name=\"survey/points " + std::to_string(i) +
                   ".xyz\" active=\"true\"><cell type=\"1\" setx=\"2.5\" sety=\"2.5\"/></d>";
        xml += "</container><container name=\"areas\">";
        for (int32_t i = 0; i < AREAS; ++i) {
            // Areas lie in rows of 100, with their lower corners 100 apart: area 250 starts at x
            // 5000 and y 200.
            const std::string x = std::to_string(100 * (i % 100));
            const std::string y = std::to_string(100 * (i / 100));
            xml += "<d type=\"TvxPMAreaRectangle\" active=\"true\" complete=\"false\" minx=\"" + x +
                   "\" miny=\"" + y + "\" maxx=\"" + x + "50\" maxy=\"" + y + "50\" name=\"area " +
                   std::to_string(i) +
                   "\"><property propgeo=\"true\" propcell=\"true\" geo=\"2\"><cell type=\"1\" setx=\"2.5\" "
                   "sety=\"3\"/></property></d>";
        }
        xml += "</container></project></data>";
        vx::TvxPMProject project;
        project.reset();
        vx::TXMLFile fxml;
        fxml.loadFromString(xml);
        project.load(*fxml.getRoot()->findChild("project"));
        project.save(path);
        return path;
    }();
    return file;
}

void BM_ProjectLoad(benchmark::State& Astate) {
    const std::string& file = projectFile();
    for (auto _ : Astate) {
        // Each iteration loads into a new project, so no load meets data from the one before.
        // Making and resetting the project is therefore part of the measured time.
        vx::TvxPMProject project;
        project.reset();
        benchmark::DoNotOptimize(project.load(file));
    }
    Astate.SetBytesProcessed(static_cast<int64_t>(Astate.iterations()) *
                             static_cast<int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);

void BM_ProjectSave(benchmark::State& Astate) {
    vx::TvxPMProject project;
    project.reset();
    project.load(projectFile());
    // The saves go to a second file, so the one the other benchmarks read stays as it was built.
    const std::string out = projectFile() + ".saved";
    for (auto _ : Astate)
        benchmark::DoNotOptimize(project.save(out));
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);

void BM_XmllintYardstick(benchmark::State& Astate) {
    const std::string command = "xmllint --noout " + projectFile();
    // The command starts a shell and a new process each time, and that start is in the result.
    // Compare the wall-clock time, since the CPU time counted for this process leaves out what the
    // child uses.
    for (auto _ : Astate)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_XmllintYardstick)->Unit(benchmark::kMillisecond);

} // namespace
