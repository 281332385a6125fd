/*
 * Runs the resource packer as a separate program and reads its output back through
 * TResourceManager, so that writing and reading are checked together. Most tests build small
 * inputs in a temporary folder, and one of them feeds the packer bad specifications and looks for
 * leftover files. The last test opens the resource file made by the build and holds its entries
 * against the source data or the expected types and sizes. ImageMagick and xmllint serve as
 * outside judges of pictures and XML, so both must be installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "resources/UResourceManager.h"
#include "resources/UStringResource.h"

using namespace vx;

namespace {

// Copies the entry Aid out of the manager and puts its type in Atype. Type 0 is taken as no entry
// and gives an empty string. Atype holds the answer of the latest call only, so check it before
// the next one.
std::string entryBytes(TResourceManager& Amanager, std::string_view Aid, uint16_t& Atype) {
    TResourceBlock block;
    int32_t size = 0;
    Atype = Amanager.get(Aid, block, size);
    return Atype == 0 ? std::string() : std::string(reinterpret_cast<const char*>(block.get()), size);
}

// The pixel at (Ax, Ay), counted from the top left, of a bitmap entry as the manager loads it:
// "#RRGGBB".
std::string bitmapPixel(const TBitmapMemory& Abitmap, int32_t Ax, int32_t Ay) {
    // A flipped bitmap keeps its bottom row first: with a height of 3, the top row Ay = 0 lies in
    // row 2.
    const int32_t row = Abitmap.getFlip() ? Abitmap.getHeight() - 1 - Ay : Ay;
    const uint8_t* pixel = Abitmap.getData() + static_cast<size_t>(row) * Abitmap.getLineSize() +
                           static_cast<size_t>(Ax) * Abitmap.getBpp();
    // Byte order 1 has red at offset 2, any other has it at 0. Blue is then at 2 - red, and green
    // stays in the middle.
    const int32_t red = Abitmap.getByteOrder() == 1 ? 2 : 0;
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", pixel[red], pixel[1], pixel[2 - red]);
    return text;
}

} // namespace

TEST(Respack, PacksEachKindReadablyAndTheManagerFindsIt) {
    vx::test::TTempDir dir;
    const std::string xml = "<?xml version=\"1.0\"?>\n<root><a b=\"1\"/></root>\n";
    const std::string text = std::string(3000, 'x') + "\nend\n";
    // Covers the table's text rules: a line starting with # gives no text, a # within a text
    // becomes a line break, and a doubled bar becomes a single one.
    const std::string strings = "# texts\nHELLO;Hello #world\nBAR;a||b\n";
    const std::string dds = vx::test::readFile(std::string(VX_SOURCE_DIR) + "/data/textures/skybox_up.dds");
    const std::string output = dir.file("out.res");
    // Starts at a failing value, so the check below passes only if the command really reported 0.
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

    // This entry is a serialised table and not the source text, so it is loaded back into a table
    // instead of being compared byte by byte.
    auto stream = manager.getDataStream("STR_C", RES_TYPE_STRING, 0);
    ASSERT_NE(stream, nullptr);
    TDBStringResource table;
    table.loadFromStream(*stream);
    EXPECT_EQ(table.getStringUnicode("HELLO"), "Hello \nworld");
    EXPECT_EQ(table.getStringUnicode("BAR"), "a|b");
}

// A 24-bit BMP whose rows carry padding (5 pixels of 3 bytes) becomes a bitmap entry of the
// same pixels, as ImageMagick reads them from the file.
TEST(Respack, PacksABmpPictureAsABitmapEntry) {
    vx::test::TTempDir dir;
    const std::string picture = dir.file("p.bmp");
    // Two opposite corners get colours with three different channel values, so that a swapped
    // channel or a turned picture shows. Each row has 15 bytes of pixels and is padded to 16 in
    // the file.
    vx::test::runCommand("convert -size 5x3 xc:'#102030' -fill '#A0B0C0' -draw 'point 0,0' -fill '#0A0B0C' "
                         "-draw 'point 4,2' -type TrueColor BMP3:" +
                         vx::test::shellQuote(picture));
    const std::string output = dir.file("out.res");
    int exitCode = -1;
    vx::test::runCommand(std::string(VX_RESPACK) + " " + vx::test::shellQuote(output) + " " +
                             vx::test::shellQuote("B_P=BMP:" + picture),
                         &exitCode);
    ASSERT_EQ(exitCode, 0);
    TResourceManager manager;
    int32_t error = 0;
    ASSERT_GT(manager.addWithError(output, 0, error, true, true, 0, -1), 0) << error;
    EXPECT_EQ(manager.getTyp("B_P"), RES_TYPE_BMP);
    const std::unique_ptr<TBitmapMemory> bitmap = manager.getBmp("B_P");
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->getWidth(), 5);
    ASSERT_EQ(bitmap->getHeight(), 3);
    // The two drawn corners and two points of plain ground. If the rows came out upside down, the
    // colour of (4, 2) would turn up at (4, 0).
    for (const auto& [x, y] : {std::pair{0, 0}, {4, 2}, {2, 1}, {4, 0}}) {
        const std::string expected =
            vx::test::runCommand("convert " + vx::test::shellQuote(picture) + " -format '#%[hex:p{" +
                                 std::to_string(x) + "," + std::to_string(y) + "}]' info:");
        EXPECT_EQ(bitmapPixel(*bitmap, x, y), expected.substr(0, 7)) << x << "," << y;
    }
}

// Each specification fails for its own reason: no equals sign, an unreadable file, an unknown
// kind, a table without texts, 200 bytes without the DDS mark, the mark without the full 128-byte
// header, and a BMP that does not load. The packer reads the file before it looks at the kind, so
// the PNG case needs a real file.
TEST(Respack, FailsWithoutLeavingAFile) {
    vx::test::TTempDir dir;
    const std::string output = dir.file("out.res");
    for (const std::string& spec : std::vector<std::string>{
             "NOEQUALS", "X=XML:" + dir.path() + "/missing.xml", "X=PNG:" + dir.write("p", "p"),
             "X=STRINGS:" + dir.write("empty.txt", "# nothing\n"),
             "X=DDS:" + dir.write("not.dds", std::string(200, 'x')),
             "X=DDS:" + dir.write("short.dds", "DDS "),
             "X=BMP:" + dir.write("not.bmp", "BM" + std::string(100, 'x'))}) {
        // Starts as success, so a command that never set it would fail the check.
        int exitCode = 0;
        vx::test::runCommand(std::string(VX_RESPACK) + " " + vx::test::shellQuote(output) + " " +
                                 vx::test::shellQuote(spec) + " 2>&1",
                             &exitCode);
        EXPECT_NE(exitCode, 0) << spec;
        EXPECT_FALSE(std::filesystem::exists(output)) << spec;
        // The packer has already begun its temporary file when it meets the bad specification, so
        // it has to remove that file as well as never make the final one.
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
    // xmllint needs a file, so the entry is written out first; the same call sets the type checked
    // next.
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
    // Listed in the file's inventory, where the object choice finds what users may pick; the
    // inventory is an XML entry that xmllint reads.
    const std::string inventory = dir.write("inventory.xml", entryBytes(manager, "INVENTORY", type));
    EXPECT_EQ(type, RES_TYPE_XML);
    // Exactly one entry may carry the name; xmllint ends the number with a line break.
    EXPECT_EQ(vx::test::runCommand("xmllint --xpath 'count(//inventory//entry[@name=\"BETA2007\"])' " +
                                   vx::test::shellQuote(inventory) + " 2>&1"),
              "1\n");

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
        // Only the beginning is compared, so anything identify prints after the size does not
        // matter.
        EXPECT_EQ(described.substr(0, size.size()), size) << described;
    }

    // The interface's bitmaps: the log's five line classes side by side, and the icon.
    const std::tuple<const char*, int32_t, int32_t> bitmaps[] = {
        {"B_LOG16", 80, 16}, {"B_LOG16L", 80, 16}, {"B_VXPMCONSOLE", 32, 32}};
    for (const auto& [id, width, height] : bitmaps) {
        SCOPED_TRACE(id);
        EXPECT_EQ(manager.getTyp(id), RES_TYPE_BMP);
        const std::unique_ptr<TBitmapMemory> bitmap = manager.getBmp(id);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->getWidth(), width);
        EXPECT_EQ(bitmap->getHeight(), height);
        // The transparent ground the interface cuts away.
        EXPECT_EQ(bitmapPixel(*bitmap, 0, 0), "#FF00FF");
    }

    // The dialogs' pictures hold the pixels ImageMagick reads from the drawn files.
    for (const auto& [id, file] : {std::pair{"B_VXPMLOADHGTP", "vxpmloadhgtp.bmp"}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(manager.getTyp(id), RES_TYPE_BMP);
        const std::unique_ptr<TBitmapMemory> bitmap = manager.getBmp(id);
        ASSERT_NE(bitmap, nullptr);
        const int32_t bpp = bitmap->getBpp();
        const int32_t width = bitmap->getWidth();
        const int32_t height = bitmap->getHeight();
        // Gathers the pixels in the layout convert writes for rgb: below, from the top row down,
        // as red, green and blue without padding. The offsets 2, 1, 0 rely on the entry storing
        // blue first.
        std::string rgb;
        for (int32_t y = 0; y < height; ++y) {
            const int32_t row = bitmap->getFlip() ? height - 1 - y : y;
            // Rows are stepped by the line size and pixels by bpp, so row padding or a fourth byte
            // per pixel is passed over.
            const uint8_t* line = bitmap->getData() + static_cast<size_t>(row) * bitmap->getLineSize();
            for (int32_t x = 0; x < width; ++x)
                for (const int channel : {2, 1, 0})
                    rgb += static_cast<char>(line[x * bpp + channel]);
        }
        const std::string source = std::string(VX_SOURCE_DIR) + "/data/bitmaps/" + file;
        const std::string size =
            vx::test::runCommand("identify -format '%w %h' " + vx::test::shellQuote(source));
        EXPECT_EQ(size, std::to_string(width) + " " + std::to_string(height));
        // Comparing inside EXPECT_TRUE reports a mismatch without printing both blocks of pixels.
        EXPECT_TRUE(rgb ==
                    vx::test::runCommand("convert " + vx::test::shellQuote(source) + " -depth 8 rgb:-"));
    }
}
