// The point importer reads uncompressed LAS files written after the published layout by
// tests/fixtures/las/write_las.py and hands the points over in batches; files it cannot
// take whole give no point at all.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/binding/exports.h"
#include "engine/binding/values.h"
#include "morvex/points/LasReader.h"

namespace vx {
namespace {

// Writes a LAS file with the fixture script; gives the points it printed when asked.
std::vector<TFloat3d> writeLas(const std::string& Apath, const std::string& Aarguments, bool Aprint = true) {
    // The path is quoted for the shell, while the arguments stay bare so that it splits them: "1.2
    // 3 50 --cut 5" reaches the script as five words.
    const std::string output = test::runCommand("/usr/bin/python3 " VX_FIXTURES_DIR "/las/write_las.py '" +
                                                Apath + "' " + Aarguments + (Aprint ? " --print" : ""));
    std::vector<TFloat3d> points;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        TFloat3d p{};
        // A line that does not start with three numbers is skipped, so other output of the script
        // adds no point.
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &p.x, &p.y, &p.z) == 3)
            points.push_back(p);
    }
    return points;
}

// Collects what the importer delivers, batch by batch.
struct TCollector {
    std::vector<int32_t> batches;
    std::vector<TFloat3d> points;
    void onPoints(const TPointD3Array& Apoints) {
        // The batch sizes are kept beside the joined points, so a test can check both the split
        // and the order.
        batches.push_back(Apoints.Size());
        for (int32_t i = 0; i < Apoints.Size(); ++i)
            points.push_back(Apoints.GetAt(i));
    }
};

// Imports the files; true when TryParse was.
bool importFiles(const std::vector<std::string>& Afiles, TCollector& collector) {
    auto importer = TImportPoints::Factory::Get();
    // The handler holds the collector's address, and it has to be in place before TryParse because
    // the tests read the collector as soon as that call is over.
    importer->OnHandlePoints_AddHandler(methodOf<&TCollector::onPoints>(&collector));
    for (const std::string& file : Afiles) {
        // The location lives for one pass of the loop, so the importer cannot rely on the pointer
        // later, when TryParse runs.
        const TLocation location(file);
        importer->AddFile(&location);
    }
    return importer->TryParse();
}

TEST(ImportPoints, AnnouncesLasOnly) {
    EXPECT_EQ(TImportPoints::GetFileExtensions(), "*.las");
}

TEST(ImportPoints, EveryPointFormatOfItsVersion) {
    test::TTempDir dir;
    struct TCase {
        std::string version;
        int format;
        std::string options;
    };
    // Formats 0 to 10 all occur, and 0 twice: in version 1.0 and again in 1.4.
    const std::vector<TCase> cases = {
        {"1.0", 0, ""},      {"1.0", 1, "--vlr"}, {"1.2", 2, "--extra 3"}, {"1.2", 3, ""},
        {"1.3", 4, "--vlr"}, {"1.3", 5, ""},      {"1.4", 0, ""},          {"1.4", 6, ""},
        {"1.4", 7, "--vlr"}, {"1.4", 8, ""},      {"1.4", 9, "--extra 7"}, {"1.4", 10, ""},
    };
    for (const TCase& c : cases) {
        const std::string what = c.version + " format " + std::to_string(c.format) + " " + c.options;
        const std::string path = dir.file("f" + std::to_string(c.format) + ".las");
        const std::vector<TFloat3d> expected =
            writeLas(path, c.version + " " + std::to_string(c.format) + " 37 " + c.options);
        // Without this check a script that printed nothing would let an import without points
        // pass.
        ASSERT_EQ(expected.size(), 37u) << what;
        TCollector collector;
        EXPECT_TRUE(importFiles({path}, collector)) << what;
        ASSERT_EQ(collector.points.size(), expected.size()) << what;
        // Coordinates are compared exactly, so the importer has to arrive at the very doubles the
        // script printed.
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(collector.points[i].x, expected[i].x) << what << " point " << i;
            EXPECT_EQ(collector.points[i].y, expected[i].y) << what << " point " << i;
            EXPECT_EQ(collector.points[i].z, expected[i].z) << what << " point " << i;
        }
    }
}

TEST(ImportPoints, LargeFilesArriveInSeveralBatchesInOrder) {
    test::TTempDir dir;
    const int32_t n = 2 * static_cast<int32_t>(morvex::LAS_BATCH_POINTS) + 1234;
    const std::string a = dir.file("a.las");
    const std::string b = dir.file("b.las");
    const std::vector<TFloat3d> first = writeLas(a, "1.2 1 " + std::to_string(n));
    const std::vector<TFloat3d> second = writeLas(b, "1.4 6 5");
    TCollector collector;
    EXPECT_TRUE(importFiles({a, b}, collector));
    const auto batch = static_cast<int32_t>(morvex::LAS_BATCH_POINTS);
    // A batch never mixes files: the 1234 points left of the first go out alone, and the 5 of the
    // second follow as their own batch instead of making 1239.
    EXPECT_EQ(collector.batches, (std::vector<int32_t>{batch, batch, 1234, 5}));
    ASSERT_EQ(collector.points.size(), first.size() + second.size());
    // With batches of 65536 points, the two middle indices are the last point of the first batch
    // and the first of the second.
    for (size_t i : {size_t{0}, size_t{65535}, size_t{65536}, first.size() - 1})
        EXPECT_EQ(collector.points[i].y, first[i].y) << i;
    EXPECT_EQ(collector.points.back().z, second.back().z);
}

TEST(ImportPoints, FilesItCannotTakeWholeGiveNoPoint) {
    test::TTempDir dir;
    struct TCase {
        std::string what, arguments;
    };
    // A version 1.2 header has 227 bytes and a format 0 record 20, so taking 230 off the end of
    // the one-point file leaves 17, well inside the header.
    const std::vector<TCase> cases = {
        {"cut inside the last record", "1.2 3 50 --cut 5"},
        {"cut inside the header", "1.2 0 1 --cut 230"},
        {"compressed", "1.2 1 10 --compressed"},
        {"format 6 before version 1.4", "1.2 6 10"},
        {"unknown version", "1.5 0 10"},
    };
    for (const TCase& c : cases) {
        const std::string path = dir.file("bad.las");
        writeLas(path, c.arguments, false);
        TCollector collector;
        EXPECT_FALSE(importFiles({path}, collector)) << c.what;
        // In the first case 49 of the 50 records are intact, yet not even those may arrive, so a
        // file's length has to be checked before its first batch goes out.
        EXPECT_TRUE(collector.points.empty()) << c.what;
    }
    TCollector collector;
    // The first file exists but holds plain text; the second is only a path, as nothing writes it.
    EXPECT_FALSE(importFiles({dir.write("text.las", "1 2 3\n"), dir.file("missing.las")}, collector));
    EXPECT_TRUE(collector.points.empty());

    // A readable file beside a broken one still delivers its points.
    const std::string good = dir.file("good.las");
    writeLas(good, "1.1 0 4", false);
    TCollector mixed;
    // The missing file comes first, so the importer must carry on after a failure. False therefore
    // means that some file failed, not that no points came.
    EXPECT_FALSE(importFiles({dir.file("missing.las"), good}, mixed));
    EXPECT_EQ(mixed.points.size(), 4u);
}

} // namespace
} // namespace vx
