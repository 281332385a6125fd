// XYZ point files: what numpy reads back, when the file appears, and what a failed export
// leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "EngineLogLines.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "engine/binding/exports.h"
#include "engine/binding/meshes.h"
#include "engine/binding/values.h"

namespace vx {
namespace {
using test::TTempDir;

std::string readFile(const std::string& Apath) {
    std::ifstream in(Apath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Prints every number numpy reads, exactly, one point a line.
constexpr const char* LOADTXT = R"(
import sys, numpy
points = numpy.loadtxt(sys.argv[1], ndmin=2)
for p in points:
    print(' '.join(repr(float(v)) for v in p))
)";

TEST(ExportXYZ, NumpyReadsThePointsInOrderOnceTheLastReferenceGoes) {
    TTempDir dir;
    const std::string path = dir.file("terrain.xyz");
    TLocation location(path);
    auto exporter = TExportXYZ::Factory::TryGet(&location);
    ASSERT_NE(exporter, nullptr);

    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<TFloat3d> expected = {makeFloat3d(0.1, 1.0 / 3.0, -123456.789012345),
                                      makeFloat3d(4500000.125, 5600000.5, 1e-300),
                                      makeFloat3d(-0.0, tiny, 1.7e308)};
    exporter->StartNewPointArray(); // nothing written yet: no empty first line
    exporter->WritePoint(expected[0]);
    TPointD3Array array;
    array.Add(expected[1]);
    array.Add(expected[2]);
    exporter->WritePoints(&array);
    exporter->StartNewPointArray();
    exporter->StartNewPointArray();
    auto mesh = TMesh::Factory::Get();
    for (int i = 0; i < 3; ++i) {
        const TFloat3d p = makeFloat3d(10.0 + i, 20.0 - i, 0.25 * i);
        mesh->AddPoint(p);
        expected.push_back(p);
    }
    mesh->AddTriangle(0, 1, 2);
    exporter->WriteMesh(mesh.get());
    exporter->WritePoint(makeFloat3d(7, 8, 9));
    expected.push_back(makeFloat3d(7, 8, 9));

    // A second reference keeps the file unfinished: nothing under the target's name yet.
    auto second = exporter->ShallowCopy();
    exporter.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    second.reset();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"terrain.xyz"});

    // One group break, between the array and the mesh.
    const std::string text = readFile(path);
    EXPECT_EQ(text.find("\n\n") + 1, text.find("\n10 20 0\n"));
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
    EXPECT_NE(text.front(), '\n');

    std::istringstream judged(test::runPython(LOADTXT, {path}));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        double x = 1, y = 1, z = 1;
        ASSERT_TRUE(judged >> x >> y >> z);
        EXPECT_EQ(x, expected[i].x);
        EXPECT_EQ(y, expected[i].y);
        EXPECT_EQ(z, expected[i].z);
        EXPECT_EQ(std::signbit(x), std::signbit(expected[i].x));
    }
    std::string rest;
    EXPECT_FALSE(judged >> rest) << rest;
}

TEST(ExportXYZ, NoExporterWithoutAWritableFile) {
    TTempDir dir;
    for (const std::string& path : {dir.file("missing/terrain.xyz"), dir.path() + "/", std::string()}) {
        SCOPED_TRACE(path);
        TLocation location(path);
        EXPECT_EQ(TExportXYZ::Factory::TryGet(&location), nullptr);
    }
    EXPECT_EQ(TExportXYZ::Factory::TryGet(nullptr), nullptr);
    EXPECT_TRUE(test::fileNamesIn(dir.path()).empty());
}

// A disk that fills up part-way: the file the target held before stays as it was, no
// temporary file is left, and the engine log says the export failed.
TEST(ExportXYZ, FailedWriteKeepsTheEarlierFileAndSaysSo) {
    TTempDir dir;
    const std::string path = dir.write("terrain.xyz", "1 2 3\n");
    const test::TChildResult child = test::runWithFileSizeLimit(64 * 1024, [&]() -> std::string {
        auto log = test::TLogLines::start();
        {
            TLocation location(path);
            auto exporter = TExportXYZ::Factory::TryGet(&location);
            if (!exporter)
                return "no exporter";
            for (int i = 0; i < 20000; ++i)
                exporter->WritePoint(makeFloat3d(4500000.0 + i, 5600000.0 + i, 0.001 * i));
        }
        return "logged=" + std::to_string(log->count("terrain.xyz\" could not be written"));
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.output, "logged=1");
    EXPECT_EQ(readFile(path), "1 2 3\n");
    EXPECT_EQ(test::fileNamesIn(dir.path()), std::vector<std::string>{"terrain.xyz"});
}

} // namespace
} // namespace vx
