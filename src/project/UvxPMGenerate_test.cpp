#include "project/UvxPMGenerate.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "FaultInjection.h"
#include "ProjectRunTest.h"
#include "ProjectTestSources.h"
#include "ProjectTestSupport.h"
#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UXMLFile.h"
#include "engine/binding/dgmtex.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "resources/UResource.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UGridInterface.h"
#include "scene/objects/UoglMaterials.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

class GeneratorTest : public test::TProjectRunTest {
protected:
    // Sectors of 2 x 1 cells in a row, 10 m wide, at base-grid line 1.
    void addSectors(int32_t Acount) {
        TWriteGuard guard(project().getSectors());
        for (int32_t i = 0; i < Acount; ++i)
            project().getSectors().addSector(std::make_unique<TvxPMDBSector>(
                1, i + 1, makeFloat2d(10.0 * i, 0), makeFloat2d(10.0 * (i + 1), 10), 2, 1, 8, 8));
    }
    // The names in the folder, sorted; the run's own folder would show up here too.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Earlier outputs with known bytes.
    void writeEarlierOutputs() {
        for (const char* name : {"modell.res", "modell_1.res", "modell.rsp", "modell_bim.db"})
            m_dir.write(name, std::string("earlier ") + name);
    }
    void expectEarlierOutputs() {
        for (const char* name : {"modell.res", "modell_1.res", "modell.rsp", "modell_bim.db"})
            EXPECT_EQ(test::readFile(m_dir.file(name)), std::string("earlier ") + name) << name;
    }
    // A whole run in a child that counts its publishing renames: their number, or -1 when
    // the run failed.
    test::TChildResult countRenames() {
        return test::runForked([&] {
            static int renames = 0;
            setPublishHook(+[] { ++renames; });
            TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
            return std::to_string(generator.generate() ? renames : -1);
        });
    }
};

TEST_F(GeneratorTest, SectorIdsNameLineAndColumnInHexadecimal) {
    project().getResman().setRid("MODELL");
    addSectors(1);
    TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
    EXPECT_EQ(generator.getSectorRId(1, 10), "MODELL0001000A");
    EXPECT_EQ(generator.getSectorRId(0x12345, 0), "MODELL123450000");
}

TEST_F(GeneratorTest, ProjectsWhoseRunCannotBeMadeAreRefusedBeforeAnythingIsWritten) {
    addSectors(3);
    writeEarlierOutputs();
    const std::set<std::string> before = listing();
    struct TCase {
        const char* what;
        std::function<void(TvxPMProject&)> setUp;
        std::string error;
    } cases[] = {
        // 119 characters of rid fit the model's table id ("SNDGMGRID_" + rid = 129 is too
        // long already); the sectors' ids would all be cut to the same name.
        {"rid too long for the sector ids",
         [](TvxPMProject& p) { p.getResman().setRid(std::string(115, 'R')); },
         "SDGMGRID_" + std::string(115, 'R') + "00010001"},
    };
    for (const TCase& c : cases) {
        project().getResman().setRid("MODELL");
        c.setUp(project());
        m_log.log().lines.clear();
        TvxPMGenerateResult result = TvxPMGenerateResult::done;
        EXPECT_FALSE(project().generate(nullptr, nullptr, &result)) << c.what;
        EXPECT_EQ(result, TvxPMGenerateResult::refused) << c.what;
        const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.what << ": " << errors[0];
        EXPECT_EQ(listing(), before) << c.what;
        expectEarlierOutputs();
    }
    // The longest rid whose ids all fit runs.
    project().getResman().setRid(std::string(RESOURCE_ID_LENGTH - 17, 'R'));
    EXPECT_EQ(TvxPMGenerator::getLongestRId(project()).size(), RESOURCE_ID_LENGTH);
}

TEST_F(GeneratorTest, CancelledRunLeavesTheEarlierOutputsAndNothingOfItsOwn) {
    addSectors(2);
    writeEarlierOutputs();
    const std::set<std::string> before = listing();
    auto cancel = TThreadOwn::create<TCancelThread>();
    cancel->setCancel();
    TvxPMGenerateResult result = TvxPMGenerateResult::done;
    EXPECT_FALSE(project().generate(nullptr, std::move(cancel), &result));
    EXPECT_EQ(result, TvxPMGenerateResult::cancelled);
    EXPECT_EQ(listing(), before);
    expectEarlierOutputs();
    const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(resourceText(TEXT_GENERATE_CANCELLED)), std::string::npos);
    const std::vector<std::string> warnings = m_log.lines(PROCESSLOG_WARNING);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find(resourceText(TEXT_GENERATE_CANCELLED_CLEANED)), std::string::npos);
    // The sectors are idle again.
    for (int32_t i = 1; i <= project().getSectors().getSectorCount(); ++i)
        EXPECT_EQ(project().getSectors().getSector(i)->m_status, SECTOR_STATUS_IDLE);
}

TEST_F(GeneratorTest, UnwritableOutputFolderFailsTheRunNamingTheFolder) {
    addSectors(2);
    fs::create_directories(m_dir.file("out"));
    m_dir.write("out/modell.res", "earlier");
    test::setMode(m_dir.path(), 0755);
    test::setMode(m_dir.file("out"), 0555);
    project().getResman().getWriter().setPath(m_dir.file("out"));
    const test::TChildResult child = test::runAsNobody([&] {
        TvxPMGenerateResult result = TvxPMGenerateResult::done;
        const bool done = project().generate(nullptr, nullptr, &result);
        const std::vector<std::string> errors = m_log.lines(PROCESSLOG_ERROR);
        return std::to_string(done) + "|" + std::to_string(static_cast<int>(result)) + "|" +
               (errors.empty() ? std::string() : errors[0]);
    });
    if (child.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "the unprivileged user is not available";
    EXPECT_EQ(child.output.substr(0, 4),
              "0|" + std::to_string(static_cast<int>(TvxPMGenerateResult::writeFailed)) + "|")
        << child.output;
    EXPECT_NE(child.output.find(m_dir.file("out")), std::string::npos) << child.output;
    EXPECT_EQ(test::readFile(m_dir.file("out/modell.res")), "earlier");
    EXPECT_EQ(fs::directory_iterator(m_dir.file("out"))->path().filename(), "modell.res");
}

// The top level of a DDS texture as ImageMagick decodes it: red, green, blue, alpha bytes.
std::string decodeDDS(const test::TTempDir& Adir, const std::string& Abytes) {
    const std::string path = Adir.write("decoded.dds", Abytes);
    return test::runCommand("/usr/bin/convert " + test::shellQuote("DDS:" + path + "[0]") +
                            " -depth 8 RGBA:-");
}

TEST_F(GeneratorTest, PreparedTexturesAreTakenAndTheOtherSectorsDrawn) {
    // A project whose pictures hold data; this library knows no picture kind, so the texture
    // manager holds none and draws the default colour.
    TDGMTexManager::Init();
    TXMLFile parts;
    ASSERT_TRUE(parts.loadFromString("<project><container name=\"pictures\"><d type=\"TvxPMPicture\" "
                                     "name=\"ortho.tif\" active=\"true\"/></container></project>"));
    project().load(*parts.getRoot());
    ASSERT_TRUE(project().getPictures().hasData());
    project().getResman().setRid("M");
    project().setColdef(0x336699); // red 0x99, green 0x66, blue 0x33
    project().setAlpha(50);
    project().setDefalpha(0);
    addSectors(3);
    test::runCommand("/usr/bin/convert -size 8x8 xc:'rgb(10,20,30)' -define dds:compression=dxt1 DDS:" +
                     test::shellQuote(m_dir.file("TDGM_M00010002.dds")));
    const std::string dds = test::readFile(m_dir.file("TDGM_M00010002.dds"));
    // Not a DDS texture: drawn instead, with a warning.
    m_dir.write("TDGM_M00010003.dds", std::string("DDS ") + std::string(124, '\x01') + "texture bytes");
    std::vector<std::pair<int32_t, int32_t>> progress;
    TvxPMGenerator generator(
        project(), project().getResman().getWriter(),
        [&](int32_t Astage, int32_t Apercent) { progress.emplace_back(Astage, Apercent); });
    EXPECT_TRUE(generator.generate());
    // Three sectors: a report after each of them.
    const std::vector<std::pair<int32_t, int32_t>> textures = {{1, 33}, {1, 66}, {1, 100}};
    ASSERT_GE(progress.size(), textures.size());
    EXPECT_EQ(std::vector(progress.begin(), progress.begin() + 3), textures);
    const std::vector<std::string> warnings = m_log.lines(PROCESSLOG_WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(
        warnings[0].find(resourceText("IDS_generate_prepared_texture_unreadable", {"TDGM_M00010003.dds"})),
        std::string::npos)
        << warnings[0];
    TResource out;
    ASSERT_EQ(out.loadResourceFile(m_dir.file("modell.res"), STREAM_MODE_READ), 0);
    auto entry = [&](const char* Aid) {
        const int32_t index = out.searchIndex(Aid);
        TResourceBlock block;
        EXPECT_GT(index, 0) << Aid;
        if (index <= 0 || out.loadRes(index, block) != RES_TYPE_DDS)
            return std::string();
        return std::string(reinterpret_cast<const char*>(block.get()), out.getItemData(index)->sizeUnPack);
    };
    EXPECT_EQ(entry("TDGM_M00010002"), dds) << "the prepared texture as it is";
    for (const char* drawn : {"TDGM_M00010001", "TDGM_M00010003"}) {
        // 8 x 8 of the default colour; alpha 50 % under pictures, but none lies here.
        const std::string pixels = decodeDDS(m_dir, entry(drawn));
        ASSERT_EQ(pixels.size(), 8u * 8 * 4) << drawn;
        for (size_t p = 0; p < pixels.size(); p += 4) {
            EXPECT_NEAR(uint8_t(pixels[p]), 0x99, 4) << drawn;
            EXPECT_NEAR(uint8_t(pixels[p + 1]), 0x66, 4) << drawn;
            EXPECT_NEAR(uint8_t(pixels[p + 2]), 0x33, 4) << drawn;
            EXPECT_EQ(uint8_t(pixels[p + 3]), 255) << drawn;
        }
    }
    TDGMTexManager::Done();
}

// An overlay that paints each texture white and records the rectangles it was given.
class TRecordingOverlay : public TvxPMTextureOverlay {
public:
    explicit TRecordingOverlay(std::vector<std::pair<TFloat2d, TFloat2d>>& Acalls) : m_calls(Acalls) {}
    bool render(const TFloat2d& Amin, const TFloat2d& Amax, TBitmapMemory& Atexture) override {
        m_calls.emplace_back(Amin, Amax);
        std::memset(Atexture.getData(), 255, size_t(Atexture.getWidth()) * Atexture.getHeight() * 4);
        return true;
    }
    void setTransAllowed(bool) override {}

private:
    std::vector<std::pair<TFloat2d, TFloat2d>>& m_calls;
};

// With the project's land-use setting the registered overlay draws over the textures the run
// draws, not over prepared ones; without an overlay the run warns once and goes on.
TEST_F(GeneratorTest, LandUseIsDrawnOverTheDrawnTexturesThroughTheRegisteredOverlay) {
    TDGMTexManager::Init();
    TXMLFile parts;
    ASSERT_TRUE(parts.loadFromString("<project><container name=\"pictures\"><d type=\"TvxPMPicture\" "
                                     "name=\"ortho.tif\" active=\"true\"/></container></project>"));
    project().load(*parts.getRoot());
    project().getResman().setRid("M");
    project().setColdef(0x336699);
    addSectors(3);
    test::runCommand("/usr/bin/convert -size 8x8 xc:'rgb(10,20,30)' -define dds:compression=dxt1 DDS:" +
                     test::shellQuote(m_dir.file("TDGM_M00010002.dds")));
    std::vector<std::pair<TFloat2d, TFloat2d>> calls;
    int32_t made = 0;
    const auto maker = [&](TvxPMProject& Aproject) -> std::unique_ptr<TvxPMTextureOverlay> {
        EXPECT_EQ(&Aproject, &project());
        ++made;
        return std::make_unique<TRecordingOverlay>(calls);
    };
    struct TCase {
        const char* what;
        bool envdgm;
        bool registered;
        int32_t made;
        size_t warnings;
        uint8_t red; // of the drawn textures
    } cases[] = {
        {"land use drawn", true, true, 1, 0, 255},
        {"land use not asked for", false, true, 0, 0, 0x99},
        {"no land-use library", true, false, 0, 1, 0x99},
    };
    for (const TCase& c : cases) {
        registerTextureOverlay(c.registered ? TvxPMTextureOverlayMaker(maker) : nullptr);
        project().setEnvdgm(c.envdgm);
        calls.clear();
        made = 0;
        m_log.log().lines.clear();
        {
            TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
            EXPECT_TRUE(generator.generate()) << c.what;
        }
        EXPECT_EQ(made, c.made) << c.what << ": one overlay for the run";
        const std::vector<std::string> warnings = m_log.lines(PROCESSLOG_WARNING);
        ASSERT_EQ(warnings.size(), c.warnings) << c.what;
        if (c.warnings) {
            EXPECT_EQ(warnings[0], resourceText("IDS_generate_no_land_use")) << c.what;
        }
        if (c.made) {
            ASSERT_EQ(calls.size(), 2u) << c.what << ": the prepared texture stays as it is";
            EXPECT_EQ(calls[0].first.x, 0.0);
            EXPECT_EQ(calls[0].second.x, 10.0);
            EXPECT_EQ(calls[1].first.x, 20.0);
            EXPECT_EQ(calls[1].second.y, 10.0);
        }
        TResource out;
        ASSERT_EQ(out.loadResourceFile(m_dir.file("modell.res"), STREAM_MODE_READ), 0);
        for (const char* id : {"TDGM_M00010001", "TDGM_M00010003"}) {
            TResourceBlock block;
            const int32_t index = out.searchIndex(id);
            ASSERT_EQ(out.loadRes(index, block), RES_TYPE_DDS) << c.what << " " << id;
            const std::string pixels =
                decodeDDS(m_dir, std::string(reinterpret_cast<const char*>(block.get()),
                                             out.getItemData(index)->sizeUnPack));
            ASSERT_EQ(pixels.size(), 8u * 8 * 4) << c.what;
            EXPECT_NEAR(uint8_t(pixels[0]), c.red, 4) << c.what << " " << id;
            EXPECT_NEAR(uint8_t(pixels[pixels.size() - 4]), c.red, 4) << c.what << " " << id;
        }
    }
    registerTextureOverlay(nullptr);
    TDGMTexManager::Done();
}

// The kill of the child that publishes, called before each of its renames.
const test::TStep* g_publishStep = nullptr;

TEST_F(GeneratorTest, APublishingKilledBetweenTwoRenamesIsUndoneByTheNextRun) {
    project().getResman().setRid("M");
    addSectors(2);
    writeEarlierOutputs();
    const std::set<std::string> before = listing();
    const test::TChildResult counted = countRenames();
    // Four earlier outputs aside, the new resource file, storage and definition in, and the
    // run's own subfolders renamed between.
    const int renames = std::stoi(counted.output);
    ASSERT_GE(renames, 7) << counted.output;
    for (int kill = 1; kill <= renames; ++kill) {
        SCOPED_TRACE("killed before rename " + std::to_string(kill));
        for (const std::string& name : listing())
            if (!before.count(name))
                fs::remove_all(m_dir.file(name));
        writeEarlierOutputs();
        const test::TChildResult child = test::runKilledAtStep(kill, [&](const test::TStep& Astep) {
            g_publishStep = &Astep;
            setPublishHook(+[] { (*g_publishStep)(); });
            TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
            generator.generate();
            return std::string("not killed");
        });
        ASSERT_EQ(child.signal, SIGKILL) << child.output;
        // Until the next run no model definition names a mixed set: there is none, or it
        // is the earlier one with every earlier output, or a new one with none of them.
        if (fs::exists(m_dir.file("modell.rsp"))) {
            const bool earlierDefinition = test::readFile(m_dir.file("modell.rsp")) == "earlier modell.rsp";
            for (const char* name : {"modell.res", "modell_1.res", "modell_bim.db"})
                EXPECT_EQ(fs::exists(m_dir.file(name)) &&
                              test::readFile(m_dir.file(name)) == std::string("earlier ") + name,
                          earlierDefinition)
                    << name;
        }
        // The next run undoes it before anything else.
        { TvxPMGenerator next(project(), project().getResman().getWriter(), nullptr); }
        EXPECT_EQ(listing(), before);
        expectEarlierOutputs();
    }
    // Run to its end, the new set replaces the earlier one whole.
    TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
    EXPECT_TRUE(generator.generate());
    EXPECT_NE(test::readFile(m_dir.file("modell.rsp")), "earlier modell.rsp");
    EXPECT_NE(test::readFile(m_dir.file("modell_bim.db")), "earlier modell_bim.db");
    EXPECT_FALSE(fs::exists(m_dir.file("modell_1.res")));
}

// The rename at which the hook below makes the model definition's name a folder with a
// file in it, so that every try to move a definition there fails; and the folder.
int g_obstacleAt = 0;
std::string g_obstacle;

TEST_F(GeneratorTest, ADefinitionThatCannotMoveInPutsTheWholeEarlierSetBack) {
    project().getResman().setRid("M");
    addSectors(2);
    writeEarlierOutputs();
    const std::set<std::string> before = listing();
    const test::TChildResult counted = countRenames();
    // The last rename but one moves the new definition in; the count's run left its set.
    g_obstacleAt = std::stoi(counted.output) - 1;
    writeEarlierOutputs();
    ASSERT_GE(g_obstacleAt, 6) << counted.output;
    g_obstacle = m_dir.file("modell.rsp");
    setPublishHook(+[] {
        static int renames = 0;
        if (++renames == g_obstacleAt) {
            fs::create_directory(g_obstacle);
            std::ofstream(g_obstacle + "/held") << "held";
        }
    });
    {
        TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
        EXPECT_FALSE(generator.generate());
        EXPECT_EQ(generator.result(), TvxPMGenerateResult::writeFailed);
    }
    setPublishHook(nullptr);
    // Every earlier output but the definition, whose name is taken, is back in place.
    for (const char* name : {"modell.res", "modell_1.res", "modell_bim.db"})
        EXPECT_EQ(test::readFile(m_dir.file(name)), std::string("earlier ") + name) << name;
    EXPECT_TRUE(fs::is_directory(g_obstacle));
    // Once the name is free, the next run puts the definition back before anything else.
    fs::remove_all(g_obstacle);
    { TvxPMGenerator next(project(), project().getResman().getWriter(), nullptr); }
    EXPECT_EQ(listing(), before);
    expectEarlierOutputs();
}

// A terrain 10 m high over x from 0 to 100, in project-local coordinates.
class TFlatGrid : public TGridInterface {
public:
    bool isDefined(double Ax, double) const override { return Ax >= 0.0 && Ax <= 100.0; }
    bool isDefined(const TFloat2d& Apoint) const override { return isDefined(Apoint.x, Apoint.y); }
    double getHeight(double, double) const override { return 10.0; }
    double getHeight(const TFloat2d& Apoint) const override { return getHeight(Apoint.x, Apoint.y); }
    bool getMinMax(TBBox2d&) const override { return false; }
    bool getMinMaxZ(TFloat2d&) const override { return false; }
    bool getRegionId(TResourceId&, const TFloat2d&, int32_t) const override { return false; }
};

// 30 points off the terrain list their 25 worst, largest first, then "..."; the counts are
// those a Python computation of the same differences finds, errors of exactly 0.5 m counted.
// Points off the grid, points on it and inactive sources count nothing.
TEST_F(GeneratorTest, TheHeightAnalysisListsTheWorstPoints) {
    const TFloat3d zero = *project().getZero();
    auto source = std::make_unique<test::TPointSource>();
    source->m_name = "survey";
    std::ostringstream points;
    points.precision(17);
    for (int32_t k = 1; k <= 30; ++k) {
        const double error = (k % 2 == 1 ? 1 : -1) * 0.05 * k;
        const TFloat3d p = makeFloat3d(zero.x + 3.0 * k, zero.y + k, zero.z + 10 + error);
        source->m_points.addPoint(p);
        points << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    source->m_points.addPoint(makeFloat3d(zero.x + 50, zero.y, zero.z + 10)); // on the terrain
    source->m_points.addPoint(makeFloat3d(zero.x - 5, zero.y, zero.z + 17));  // off the grid
    source->m_points.addPoint(makeFloat3d(zero.x + 500, zero.y, zero.z - 9)); // off the grid
    auto inactive = std::make_unique<test::TPointSource>();
    inactive->m_name = "inactive";
    inactive->m_points.addPoint(makeFloat3d(zero.x + 5, zero.y, zero.z + 50));
    inactive->setActive(false);
    auto empty = std::make_unique<test::TPointSource>();
    empty->m_name = "empty";
    {
        TWriteGuard guard(project().getVertices());
        project().getVertices().addVertex(std::move(source));
        project().getVertices().addVertex(std::move(inactive));
        project().getVertices().addVertex(std::move(empty));
    }
    TvxPMGenerator generator(project(), project().getResman().getWriter(), nullptr);
    generator.analyze(TFlatGrid());
    const std::string file = project().getResman().getWriter().getResErrFilename();
    const std::string out =
        test::runPython(R"(
import sys
import numpy as np
P = np.loadtxt(sys.argv[2])
z0 = float(sys.argv[3])
e = (P[:, 2] - z0) - 10
order = np.argsort(-np.abs(e), kind='stable')
col = lambda v: ('%.4f' % v).rjust(15)
want = ['% errors', '% analyze survey']
want += [' '.join(col(v) for v in (P[i, 0], P[i, 1], P[i, 2], 10 + z0, e[i])) for i in order[:25]]
want += ['...', '%% %d errors greater than 0.5 m' % np.sum(np.abs(e) >= 0.5), '% maximal error 1.5 m']
want += ['% analyze empty', '% 0 errors greater than 0.5 m', '% maximal error 0 m']
got = open(sys.argv[1], encoding='cp1252').read().splitlines()
print(got == want, np.sum(np.abs(e) >= 0.5))
if got != want:
    print(got, want)
)",
                        {file, m_dir.write("points.txt", points.str()), floatToStr(zero.z, 15)});
    EXPECT_EQ(out, "True 21\n");
}

} // namespace
