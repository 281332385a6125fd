// Bitmap and DDS entries of resource files written through the engine's image services and
// read back: BMP pixels exactly, DDS data decoded by ImageMagick.

#include "engine/UResourceImageServices.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/UBitmapMemory.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {
namespace {

// Registers the services for one test and takes them away afterwards.
class ResourceImageServices : public ::testing::Test {
protected:
    // Registers the address of a fixture member, so TearDown has to unregister it before the
    // fixture is destroyed.
    void SetUp() override { setResourceImageServices(&m_services); }
    void TearDown() override { setResourceImageServices(nullptr); }
    TEngineResourceImageServices m_services;
};

// Returns the unpacked bytes of an entry. Index 0 from the search and 0 from loadRes both count as
// failure and give an empty string, which the DDS checks further down would then reject.
std::string entryBytes(TResource& Aresource, const char* Aid) {
    TResourceBlock block;
    const int32_t index = Aresource.searchIndex(Aid);
    if (index == 0 || Aresource.loadRes(index, block) == 0)
        return {};
    return std::string(reinterpret_cast<const char*>(block.get()),
                       static_cast<size_t>(Aresource.getItemData(index)->sizeUnPack));
}

TEST_F(ResourceImageServices, BitmapsAndTexturesGoIntoResourceFilesAndComeBack) {
    test::TTempDir dir;
    const std::string picture = dir.file("picture.bmp");
    // A width of 7 is chosen well for padding: 7 pixels of 3 bytes make 21 bytes, which a BMP row
    // fills up to 24. Padding bytes copied by mistake would show in the pixel comparison.
    test::runCommand("/usr/bin/convert -size 7x5 gradient:'#ff2000-#0030c0' -type truecolor BMP3:" + picture);
    const std::string photo = dir.file("photo.png");
    test::runCommand("/usr/bin/convert -size 24x16 gradient:'#806040-#c0a080' PNG24:" + photo);
    const std::string path = dir.file("images.res");
    TBitmapMemory texture;
    texture.setSize(8, 8);
    texture.clear(0x80336699); // byte order 1: alpha 0x80, red 0x33, green 0x66, blue 0x99
    {
        // The block ends the writer's life before the same file is opened for reading.
        TResourceWrite writer;
        writer.newFile(path, 0, 0);
        ASSERT_EQ(writer.writeBMPFile("PICTURE", picture, RES_TYPE_BMP, 0), 0);
        ASSERT_EQ(writer.writeBMPtoDDSFile("PHOTO", photo, RES_TYPE_DDS, 0), 0);
        TResourceBitmapMemory view(texture);
        ASSERT_EQ(writer.writeBMPtoDDS("TEXTURE", view, RES_TYPE_DDS, 0), 0);
        // A missing picture must give an error code, and the close that follows must still succeed
        // with the three good entries.
        EXPECT_NE(writer.writeBMPFile("MISSING", dir.file("none.bmp"), RES_TYPE_BMP, 0), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    TResourceManager manager;
    ASSERT_EQ(manager.add(path, 0, true, true, 0, -1), 1);
    std::unique_ptr<TBitmapMemory> read = manager.getBmp("PICTURE");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getWidth(), 7);
    // Rows bottom-up, as the BMP file has them; top row first here.
    ASSERT_TRUE(read->getFlip());
    std::string rgb;
    // Walks y from 4 down to 0, which turns the bottom-up rows into the top-first order that the
    // converter prints.
    for (int32_t y = read->getHeight() - 1; y >= 0; --y)
        for (int32_t x = 0; x < read->getWidth(); ++x) {
            const uint32_t pixel = read->getPixel(x, y);
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts to char
            // cut off the higher bits, alpha included.
            rgb += {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        }
    // Compared as hex so that a mismatch prints readable text.
    EXPECT_EQ(test::hex(rgb), test::hex(test::runCommand("/usr/bin/convert " + picture + " -depth 8 rgb:-")));

    TResource resource;
    ASSERT_EQ(resource.loadResourceFile(path, STREAM_MODE_READ), 0);
    const std::string photoDDS = dir.write("photo.dds", entryBytes(resource, "PHOTO"));
    const std::string textureDDS = dir.write("texture.dds", entryBytes(resource, "TEXTURE"));
    // The photo has no alpha channel and so must come out as DXT1, while the texture's alpha of
    // 0x80 calls for DXT5.
    EXPECT_NE(test::runCommand("nvddsinfo " + photoDDS).find("DXT1"), std::string::npos);
    EXPECT_NE(test::runCommand("nvddsinfo " + textureDDS).find("DXT5"), std::string::npos);
    // 0x33, 0x66 and 0x99 are 51, 102 and 153, and alpha is 128 / 255 = 0.501961. The texture has
    // a single colour, so one pixel can stand for it, and [0] selects the full-size mip level.
    EXPECT_EQ(test::runCommand("/usr/bin/convert " + textureDDS + "[0] -format '%[pixel:p{3,3}]' info:"),
              "srgba(51,102,153,0.501961)");
    // DXT loses detail, so a channel may differ by up to 8. The bytes are turned into floats first
    // because uint8 subtraction wraps: 3 - 5 would give 254 instead of -2. The shapes are compared
    // first, so pictures of different size count as differing.
    const std::string verdict = test::runPython(R"(
import sys, subprocess, numpy
a = numpy.frombuffer(subprocess.run(['/usr/bin/convert', sys.argv[1], '-depth', '8', 'rgb:-'], check=True,
                                    capture_output=True).stdout, dtype=numpy.uint8).astype(float)
b = numpy.frombuffer(subprocess.run(['/usr/bin/convert', sys.argv[2] + '[0]', '-depth', '8', 'rgb:-'], check=True,
                                    capture_output=True).stdout, dtype=numpy.uint8).astype(float)
print('close' if a.shape == b.shape and numpy.abs(a - b).max() <= 8 else 'differs')
)",
                                                {photo, photoDDS});
    // The line break comes from Python's print.
    EXPECT_EQ(verdict, "close\n");
}

} // namespace
} // namespace vx
