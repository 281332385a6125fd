#include "environments/generate/UvxPMEnvironmentTextureGeneratorRes.h"

#include <gtest/gtest.h>

#include "OglRegistriesTest.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {
namespace {

class EnvironmentTextureIds : public test::OglRegistriesImageTest {
protected:
    // "T_" and zlib's CRC-32 of the key's UTF-16 units, as 32 upper-case hex digits.
    static std::string zlibId(const std::string& Akey) {
        const std::string output =
            test::runPython("import sys, zlib\nkey = bytes.fromhex(sys.argv[1]).decode('utf-8')\n"
                            "print('T_%032X' % zlib.crc32(key.encode('utf-16-le')), end='')\n",
                            {test::hex(Akey)});
        return output;
    }

    static std::string idOf(ToglTexture* Atexture) {
        return Atexture ? static_cast<ToglTextureDDSRes*>(Atexture)->rid() : std::string("<none>");
    }
};

// The id is the CRC of the key; an id the file already holds, written there by anyone,
// gets the next free number behind it, and the entry goes in as a DDS texture.
TEST_F(EnvironmentTextureIds, FollowTheCRCAndAvoidEntriesOfTheFile) {
    const std::string forest = "Wald \xC3\xA4;1;32768;0";
    const std::string water = "Wasser;5;16711680;2";
    const std::string forestId = zlibId(forest);
    ASSERT_EQ(forestId.size(), 34u);
    EXPECT_EQ(forestId.substr(2, 24), std::string(24, '0'));

    const std::string file = dir.file("environments.res");
    TResourceWrite writer;
    writer.newFile(file, 0, 8);
    const char other[] = "not a texture";
    ASSERT_EQ(writer.write(forestId, other, sizeof other, RES_TYPE_STREAM, 0, false), 0);
    ASSERT_EQ(writer.write(forestId + "_1", other, sizeof other, RES_TYPE_STREAM, 0, false), 0);

    TvxPMEnvironmentTextureGeneratorRes generator(&writer);
    EXPECT_EQ(idOf(generator.searchAndGenerateTexture(forest, 4, 4, allocBitmapBuffer(64))), forestId + "_2");
    EXPECT_EQ(idOf(generator.searchAndGenerateTexture(water, 4, 4, allocBitmapBuffer(64))), zlibId(water));
    // Asked again, a key finds its texture instead of making another entry.
    const int32_t entries = writer.getCount();
    EXPECT_EQ(idOf(generator.searchAndGenerateTexture(forest, 4, 4, allocBitmapBuffer(64))), forestId + "_2");
    EXPECT_EQ(writer.getCount(), entries);

    ASSERT_EQ(writer.close(), 0);
    TResource written;
    ASSERT_EQ(written.loadResourceFile(file, STREAM_MODE_READ), 0);
    const auto typeOf = [&](const std::string& Arid) {
        const int32_t ind = written.searchIndex(Arid);
        return ind ? written.getItemData(ind)->typ : 0;
    };
    EXPECT_EQ(typeOf(forestId + "_2"), RES_TYPE_DDS);
    EXPECT_EQ(typeOf(zlibId(water)), RES_TYPE_DDS);
    EXPECT_EQ(typeOf(forestId), RES_TYPE_STREAM);
}

} // namespace
} // namespace vx
