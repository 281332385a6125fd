// The console export's sector textures drawn from a project's orthophotos (a tiled GeoTIFF
// with overviews, a JPEG with a world file at level 128, a PNG with a nine-point TAB file and
// a transparent colour): every texture entry against gdalwarp's area mean of the pictures
// composited by numpy, at every mip level; and the runs that must fail on their pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ConsoleTest.h"
#include "FaultInjection.h"
#include "StartedProgram.h"
#include "TestSupport.h"
#include "app/UStartup.h"
#include "core/UDataStream.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglTexture.h"

using namespace vx;
namespace fs = std::filesystem;

namespace {

const std::string PICTURES = std::string(VX_FIXTURES_DIR) + "/project/sector_pictures.py";
constexpr const char* EXPORT = "CONSOLE EXPORT demo.vxpm DGM";

class ConsoleTexturesTest : public test::ConsoleTest {
protected:
    // 4 x 3 sectors of 100 m with textures of 128 x 128, and the three pictures.
    void makePictureProject(const std::string& Acreate = "") {
        makeProject("--points 600 --width 400 --height 300 --sector 100");
        test::runCommand("/usr/bin/python3 " + test::shellQuote(PICTURES) + " make " +
                         test::shellQuote(m_dir.file("project")) + " demo.vxpm");
        if (!Acreate.empty()) {
            std::string project = test::readFile(m_dir.file("project/demo.vxpm"));
            project.replace(project.find("<create "), 8, "<create " + Acreate + " ");
            m_dir.write("project/demo.vxpm", project);
        }
    }
    // The texture entries of the output, by sector id.
    std::map<std::string, std::string> textures() const {
        std::map<std::string, std::string> found;
        TResource out;
        EXPECT_EQ(out.loadResourceFile(m_dir.file("project/modell.res"), STREAM_MODE_READ), 0);
        for (int32_t i = 1; i <= out.getCount(); ++i) {
            const std::string id(out.getItemData(i)->id());
            TResourceBlock block;
            if (id.rfind("TDGM_", 0) != 0 || out.loadRes(i, block) != RES_TYPE_DDS)
                continue;
            found[id.substr(5)] =
                std::string(reinterpret_cast<const char*>(block.get()), out.getItemData(i)->sizeUnPack);
        }
        return found;
    }
    // The ids of the output's entries that begin with Aprefix, the prefix taken off.
    std::set<std::string> entryIds(const std::string& Aprefix) const {
        std::set<std::string> found;
        TResource out;
        EXPECT_EQ(out.loadResourceFile(m_dir.file("project/modell.res"), STREAM_MODE_READ), 0);
        for (int32_t i = 1; i <= out.getCount(); ++i)
            if (const std::string id(out.getItemData(i)->id()); id.rfind(Aprefix, 0) == 0)
                found.insert(id.substr(Aprefix.size()));
        return found;
    }
};

struct TJudged {
    std::string fourcc;
    int32_t levels = 0;
    double psnrTop = 0, psnrLarge = 0, psnrSmall = 0;
    std::string alphaUnder, alphaElsewhere, colourElsewhere, marker;
};

// The judge's view of each texture, by sector "DEMO" + 4 hex digits of line + 4 of column; one
// run of the judge for all of them, as its start-up costs more than a texture's check.
std::map<std::string, TJudged> judge(const test::TTempDir& Adir,
                                     const std::map<std::string, std::string>& Aentries,
                                     const std::string& Asettings) {
    std::string command = "/usr/bin/python3 " + test::shellQuote(PICTURES) + " check " +
                          test::shellQuote(Adir.file("project")) + " 100 " + Asettings;
    for (const auto& [sector, dds] : Aentries) {
        const std::string path = Adir.write("judged_" + sector + ".dds", dds);
        command += " " + test::shellQuote(path) + " " +
                   std::to_string(std::stoi(sector.substr(4, 4), nullptr, 16)) + " " +
                   std::to_string(std::stoi(sector.substr(8, 4), nullptr, 16));
    }
    std::istringstream out(test::runCommand(command));
    std::map<std::string, TJudged> judged;
    for (const auto& entry : Aentries) {
        TJudged& one = judged[entry.first];
        out >> one.fourcc >> one.levels >> one.psnrTop >> one.psnrLarge >> one.psnrSmall >> one.alphaUnder >>
            one.alphaElsewhere >> one.colourElsewhere >> one.marker;
        EXPECT_TRUE(out) << entry.first;
    }
    return judged;
}

TEST_F(ConsoleTexturesTest, EverySectorTextureEqualsGdalwarpOfThePictures) {
    struct TCase {
        const char* what;
        const char* create;
        const char* settings; // coldef, alpha, defalpha as the judge takes them
        const char* fourcc;
        const char* alphaUnder;
        const char* alphaElsewhere;
    };
    const TCase cases[] = {
        {"opaque", "", "39168 0 0", "DXT1", "255", "255"},
        {"oversampled, alpha 50 under pictures, 20 elsewhere",
         "oversampling=\"true\" alpha=\"50\" defalpha=\"20\"", "39168 50 20", "DXT5", "127", "204"},
    };
    for (const TCase& c : cases) {
        fs::remove_all(m_dir.file("project"));
        makePictureProject(c.create);
        const test::TChildResult result = run(EXPORT);
        ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << c.what << "\n" << result.output;
        const std::map<std::string, std::string> entries = textures();
        EXPECT_EQ(entries.size(), 12u) << c.what;
        int32_t markers = 0;
        for (const auto& [sector, judged] : judge(m_dir, entries, c.settings)) {
            EXPECT_EQ(judged.fourcc, c.fourcc) << c.what << " " << sector;
            EXPECT_EQ(judged.levels, 8) << c.what << " " << sector << ": 128 down to 1";
            // Below 32 x 32 each DXT block spans much of the sector, and DXT's own error on
            // the hard edges of these pictures (the default colour against a picture, the
            // white marker) reaches 21 dB even between our own levels.
            EXPECT_GE(judged.psnrTop, 30) << c.what << " " << sector;
            EXPECT_GE(judged.psnrLarge, 30) << c.what << " " << sector;
            EXPECT_GE(judged.psnrSmall, 18) << c.what << " " << sector;
            if (judged.alphaUnder != "-") {
                EXPECT_EQ(judged.alphaUnder, c.alphaUnder) << c.what << " " << sector;
            }
            if (judged.alphaElsewhere != "-") {
                EXPECT_EQ(judged.alphaElsewhere, c.alphaElsewhere) << c.what << " " << sector;
                // Coldef $009900; DXT1 and DXT5 round its green apart.
                EXPECT_TRUE(judged.colourElsewhere == "0,153,0" || judged.colourElsewhere == "0,154,0")
                    << c.what << " " << sector << ": " << judged.colourElsewhere;
            }
            if (judged.marker != "-") {
                // White where the judge expects the picture's north-west corner.
                EXPECT_EQ(judged.marker.substr(0, judged.marker.find('@')), "255,255,255")
                    << c.what << " " << sector << " " << judged.marker;
                ++markers;
            }
        }
        EXPECT_EQ(markers, 1) << c.what;
    }
}

// Sectors cut to the pictures: the storage's sectors equal shapely's cut of the pictures'
// extent, each naming the pictures it touches; the textures are written for exactly them,
// and the terrain's materials name exactly those entries.
TEST_F(ConsoleTexturesTest, SectorsCutToThePicturesReferToThem) {
    makePictureProject();
    std::string project = test::readFile(m_dir.file("project/demo.vxpm"));
    project.replace(project.find("<sector type=\"2\""), 17, "<sector type=\"2\" cuttopics=\"true\"");
    m_dir.write("project/demo.vxpm", project);
    const test::TChildResult result = run(EXPORT);
    ASSERT_EQ(result.exitCode, BATCH_EXIT_DONE) << result.output;
    const std::string judged =
        test::runCommand("/usr/bin/python3 " + test::shellQuote(PICTURES) + " sectors " +
                         test::shellQuote(m_dir.file("project")) + " " +
                         test::shellQuote(m_dir.file("project/modell_bim.db")) + " 100");
    EXPECT_EQ(judged, "ok 10\n");
    const std::set<std::string> written = entryIds("TDGM_");
    EXPECT_EQ(written.size(), 10u);

    // The terrain objects as the program reads them back: each sector's material names the
    // texture entry of that sector, so the materials name exactly the written entries.
    test::TStartedProgram program(m_dir);
    struct TRegistries {
        TRegistries() { createOglRegistries(); }
        ~TRegistries() { freeOglRegistries(); }
    } registries;
    int32_t error = 0;
    ASSERT_GT(
        getResourceManager()->addWithError(m_dir.file("project/modell.res"), 0, error, true, true, 0, -1), 0)
        << error;
    std::set<std::string> named;
    for (const std::string& sector : entryIds("ODGM_")) {
        ToglObject object;
        ASSERT_TRUE(object.loadFromResource("ODGM_" + sector)) << sector;
        ASSERT_EQ(object.maxind(), 1) << sector;
        const ToglTexture* texture = object.getItemData(1)->material->texture();
        ASSERT_NE(texture, nullptr) << sector;
        EXPECT_EQ(texture->getConstruction(';'), "TR;TDGM_" + sector);
        named.insert(sector);
    }
    EXPECT_EQ(named, written);
}

TEST_F(ConsoleTexturesTest, PicturesThatCannotBeReadFailTheRunAndKeepTheEarlierOutputs) {
    makePictureProject();
    ASSERT_EQ(run(EXPORT).exitCode, BATCH_EXIT_DONE);
    const std::map<std::string, std::string> earlier = test::contents(m_dir.file("project/"));
    const std::string ortho = test::readFile(m_dir.file("project/ortho.tif"));
    struct TCase {
        const char* what;
        const char* file;
        std::string bytes; // empty: removed
    };
    // The first run wrote "photo.tfw" from what GDAL read of the JPEG and its world file; the
    // cases of the photo's geo-reference take both away.
    fs::remove(m_dir.file("project/photo.tfw"));
    const TCase cases[] = {
        {"picture missing", "photo.jpg", ""},
        {"world file missing", "photo.jgw", ""},
        {"TAB file damaged", "plan.tab", "!table\n!version 300\nDefinition Table\n  Type \"RASTER\"\n"},
        // The header and directories stay: the picture opens and is placed, but the tiles of the
        // levels the textures need cannot be read.
        {"picture cut short", "ortho.tif", ortho.substr(0, ortho.size() / 6)},
    };
    for (const TCase& c : cases) {
        const std::string path = m_dir.file("project/" + std::string(c.file));
        const std::string kept = test::readFile(path);
        if (std::string(c.bytes).empty())
            fs::remove(path);
        else
            m_dir.write("project/" + std::string(c.file), c.bytes);
        const test::TChildResult result = run(EXPORT);
        EXPECT_EQ(result.exitCode, BATCH_EXIT_INPUT) << c.what << "\n" << result.output;
        for (const char* output : {"modell.res", "modell.rsp", "modell_bim.db"}) {
            const std::string name = std::string("project/") + output;
            if (earlier.count(output)) {
                EXPECT_TRUE(test::readFile(m_dir.file(name)) == earlier.at(output))
                    << c.what << ": " << output;
            }
        }
        m_dir.write("project/" + std::string(c.file), kept);
        fs::remove(m_dir.file("project/photo.tfw"));
    }
}

// Thousands of pictures, each a small Targa with its world file, in a process allowed the
// usual 1,024 descriptors: all of them register and draw, the outputs are written, and the run
// takes time in proportion to their number (a picture that found no descriptor used to wait
// seconds as if its file were busy, and then failed).
TEST_F(ConsoleTexturesTest, ThousandsOfPicturesStayWithinTheDescriptorLimit) {
    makeProject("--points 200 --width 200 --height 100 --sector 100");
    const std::string project = test::readFile(m_dir.file("project/demo.vxpm"));
    const auto exportWith = [&](int32_t Acount) {
        // Pictures of 4 x 4 pixels of 0.5 m in rows of 100 over the points' area, in colours
        // of their own; the project lists them all.
        m_dir.write("project/demo.vxpm",
                    test::runPython(R"(
import os, struct, sys, uuid
folder, count, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
items = []
for i in range(count):
    name = 'p%04d.tga' % i
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 4, 4, 24, 0x20))
        out.write(bytes([i % 256, i // 256 % 256, 90]) * 16)
    left, top = 500000 + (i % 100) * 2, 5400100 - (i // 100) * 2
    with open(os.path.join(folder, name[:-4] + '.tfw'), 'w') as out:
        out.write('0.5\n0\n0\n-0.5\n%.2f\n%.2f\n' % (left + 0.25, top - 0.25))
    items.append('<d type="TvxPMPicture" id="{%s}" name="%s" active="true"/>'
                 % (str(uuid.UUID(int=i + 1)).upper(), name))
print(text.replace('</project>', '<container name="pictures">%s</container></project>' % ''.join(items)), end='')
)",
                                    {m_dir.file("project"), std::to_string(Acount), project}));
        const auto start = std::chrono::steady_clock::now();
        test::TChildResult result;
        result.output = test::runCommand("sh -c " + test::shellQuote("ulimit -n 1024 && " + command(EXPORT)),
                                         &result.exitCode);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.exitCode, BATCH_EXIT_DONE) << Acount << " pictures:\n" << result.output;
        EXPECT_EQ(test::readFile(m_dir.file("project/VireoModellog.txt")).find("cannot be read"),
                  std::string::npos)
            << "every picture was read";
        EXPECT_EQ(textures().size(), 2u);
        return seconds;
    };
    const double thousand = exportWith(1000);
    const double threeThousand = exportWith(3000);
    EXPECT_LT(threeThousand, 2 * 3 * thousand) << thousand << " s for 1,000 pictures";
}

TEST_F(ConsoleTexturesTest, AnInterruptDuringTheTexturesEndsTheRunAsCancelled) {
    makeProject("--points 2000 --width 1000 --height 1000 --sector 20");
    test::runCommand("/usr/bin/python3 " + test::shellQuote(PICTURES) + " make " +
                     test::shellQuote(m_dir.file("project")) + " demo.vxpm");
    test::TRunningCommand running(command(EXPORT));
    ASSERT_TRUE(running.waitFor("(stage 1: 2")) << running.output();
    running.signal(SIGINT);
    const test::TChildResult interrupted = running.wait();
    EXPECT_EQ(interrupted.exitCode, BATCH_EXIT_CANCELLED) << interrupted.output;
    EXPECT_FALSE(fs::exists(m_dir.file("project/modell.res")));
}

} // namespace
