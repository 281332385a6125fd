#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "resources/UResourceManager.h"
#include "resources/UStringResource.h"

using namespace vx;

namespace {

std::string entryBytes(TResourceManager& Amanager, std::string_view Aid, uint16_t& Atype) {
    TResourceBlock block;
    int32_t size = 0;
    Atype = Amanager.get(Aid, block, size);
    return Atype == 0 ? std::string() : std::string(reinterpret_cast<const char*>(block.get()), size);
}

} // namespace

TEST(Respack, PacksEachKindReadablyAndTheManagerFindsIt) {
    vx::test::TTempDir dir;
    const std::string xml = "<?xml version=\"1.0\"?>\n<root><a b=\"1\"/></root>\n";
    const std::string text = std::string(3000, 'x') + "\nend\n";
    const std::string strings = "# texts\nHELLO;Hello #world\nBAR;a||b\n";
    const std::string dds = vx::test::readFile(std::string(VX_SOURCE_DIR) + "/data/textures/skybox_up.dds");
    const std::string output = dir.file("out.res");
    int exitCode = -1;
    vx::test::runCommand(std::string(VX_RESPACK) + " " + vx::test::shellQuote(output) + " " +
                             vx::test::shellQuote("XML_A=XML:" + dir.write("a.xml", xml)) + " " +
                             vx::test::shellQuote("TEXT_B=TEXT:" + dir.write("b.txt", text)) + " " +
                             vx::test::shellQuote("STR_C=STRINGS:" + dir.write("c.txt", strings)) + " " +
                             vx::test::shellQuote("DDS_D=DDS:" + dir.write("d.dds", dds)),
                         &exitCode);
    ASSERT_EQ(exitCode, 0);

    TResourceManager manager;
    int32_t error = 0;
    ASSERT_GT(manager.addWithError(output, 0, error, true, true, 0, -1), 0) << error;
    uint16_t type = 0;
    EXPECT_EQ(entryBytes(manager, "XML_A", type), xml);
    EXPECT_EQ(type, RES_TYPE_XML);
    EXPECT_EQ(entryBytes(manager, "TEXT_B", type), text);
    EXPECT_EQ(type, RES_TYPE_STREAM);
    EXPECT_EQ(entryBytes(manager, "DDS_D", type), dds);
    EXPECT_EQ(type, RES_TYPE_DDS);

    auto stream = manager.getDataStream("STR_C", RES_TYPE_STRING, 0);
    ASSERT_NE(stream, nullptr);
    TDBStringResource table;
    table.loadFromStream(*stream);
    EXPECT_EQ(table.getStringUnicode("HELLO"), "Hello \nworld");
    EXPECT_EQ(table.getStringUnicode("BAR"), "a|b");
}

TEST(Respack, FailsWithoutLeavingAFile) {
    vx::test::TTempDir dir;
    const std::string output = dir.file("out.res");
    for (const std::string& spec : std::vector<std::string>{
             "NOEQUALS", "X=XML:" + dir.path() + "/missing.xml", "X=PNG:" + dir.write("p", "p"),
             "X=STRINGS:" + dir.write("empty.txt", "# nothing\n"),
             "X=DDS:" + dir.write("not.dds", std::string(200, 'x')),
             "X=DDS:" + dir.write("short.dds", "DDS "),
             "X=BMP:" + dir.write("not.bmp", std::string(200, 'x'))}) {
        int exitCode = 0;
        vx::test::runCommand(std::string(VX_RESPACK) + " " + vx::test::shellQuote(output) + " " +
                                 vx::test::shellQuote(spec) + " 2>&1",
                             &exitCode);
        EXPECT_NE(exitCode, 0) << spec;
        EXPECT_FALSE(std::filesystem::exists(output)) << spec;
        EXPECT_FALSE(std::filesystem::exists(output + ".part")) << spec;
    }
}

// The resource file the build makes from data/: the catalogue must still be well-formed
// XML after packing, judged by xmllint, and the text table must be the source unchanged.
TEST(Respack, BuildPacksTheProgramsData) {
    TResourceManager manager;
    int32_t error = 0;
    ASSERT_GT(manager.addWithError(VX_VIREO_RES, 0, error, true, true, 0, -1), 0) << error;
    uint16_t type = 0;
    const std::string texts = entryBytes(manager, "TEXTS", type);
    EXPECT_EQ(texts, vx::test::readFile(std::string(VX_SOURCE_DIR) + "/data/texts/engine_texts.txt"));

    vx::test::TTempDir dir;
    const std::string xml = dir.write("geo.xml", entryBytes(manager, "XML_GEOKOORDS", type));
    EXPECT_EQ(type, RES_TYPE_XML);
    int exitCode = -1;
    const std::string out =
        vx::test::runCommand("xmllint --noout " + vx::test::shellQuote(xml) + " 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_EQ(manager.getXML("XML_GEOKOORDS", RES_TYPE_XML)->getError(), 0);

    // The grid shift table travels as the converted stream the geodesy tests check.
    EXPECT_EQ(entryBytes(manager, "BETA2007", type), vx::test::readFile(VX_BETA2007_TABLE));
    EXPECT_EQ(type, RES_TYPE_NTV2TABLE);

    // The sky box's six pictures and the 3-D views' symbols, as ImageMagick reads them.
    const std::pair<const char*, std::string> pictures[] = {
        {"T_SKYBOXLT", "DDS 64 64"},       {"T_SKYBOXBK", "DDS 64 64"},  {"T_SKYBOXRT", "DDS 64 64"},
        {"T_SKYBOXFT", "DDS 64 64"},       {"T_SKYBOXUP", "DDS 64 64"},  {"T_SKYBOXBM", "DDS 64 64"},
        {"T_OVERLAY_QTN3D", "DDS 128 32"}, {"T_NORDPFEIL", "DDS 64 64"}, {"T_POINT1", "DDS 32 32"},
        {"T_POINT2", "DDS 32 32"},         {"T_POINT3", "DDS 32 32"},    {"T_POINT4", "DDS 32 32"},
        {"T_POINT5", "DDS 32 32"}};
    for (const auto& [id, size] : pictures) {
        SCOPED_TRACE(id);
        const std::string picture = dir.write(std::string(id) + ".dds", entryBytes(manager, id, type));
        EXPECT_EQ(type, RES_TYPE_DDS);
        const std::string described = vx::test::runCommand(
            "identify -format '%m %w %h' " + vx::test::shellQuote(picture) + " 2>&1", &exitCode);
        EXPECT_EQ(exitCode, 0) << described;
        EXPECT_EQ(described.substr(0, size.size()), size) << described;
    }

    // The dialogs' pictures hold the pixels ImageMagick reads from the drawn files.
    for (const auto& [id, file] : {std::pair{"B_VXPMLOADHGTP", "vxpmloadhgtp.bmp"}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(manager.getTyp(id), RES_TYPE_BMP);
        const std::unique_ptr<TBitmapMemory> bitmap = manager.getBmp(id);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->getBpp(), 3);
        const int32_t width = bitmap->getWidth();
        const int32_t height = bitmap->getHeight();
        std::string rgb;
        for (int32_t y = 0; y < height; ++y) {
            const int32_t row = bitmap->getFlip() ? height - 1 - y : y;
            const uint8_t* line = bitmap->getData() + static_cast<size_t>(row) * bitmap->getLineSize();
            for (int32_t x = 0; x < width; ++x)
                for (const int channel : {2, 1, 0})
                    rgb += static_cast<char>(line[x * 3 + channel]);
        }
        const std::string source = std::string(VX_SOURCE_DIR) + "/data/bitmaps/" + file;
        const std::string size =
            vx::test::runCommand("identify -format '%w %h' " + vx::test::shellQuote(source));
        EXPECT_EQ(size, std::to_string(width) + " " + std::to_string(height));
        EXPECT_TRUE(rgb ==
                    vx::test::runCommand("convert " + vx::test::shellQuote(source) + " -depth 8 rgb:-"));
    }
}
