#include "scene/objects/textures/UoglImportTextureGeneratorRes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ImageJudge.h"
#include "OglRegistriesTest.h"
#include "core/UFileUtils.h"
#include "core/UXMLTag.h"
#include "resources/UResforgeInventory.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {
namespace {

// Texts of equal CRC-32 over their UTF-16LE units, forged by four appended bytes: prints the
// checksum as 32 hex digits, then each text as UTF-8 hex.
const char* const COLLIDING_TEXTS = R"(
import zlib
POLY = 0xEDB88320
table = []
for i in range(256):
    c = i
    for _ in range(8):
        c = (c >> 1) ^ POLY if c & 1 else c >> 1
    table.append(c)
top = {table[i] >> 24: i for i in range(256)}

def forge(data, target):
    t = target ^ 0xFFFFFFFF
    idx = []
    for _ in range(4):
        i = top[t >> 24]
        idx.insert(0, i)
        t = ((t ^ table[i]) << 8) & 0xFFFFFFFF
    reg = zlib.crc32(data) ^ 0xFFFFFFFF
    out = bytearray()
    for i in idx:
        out.append((reg ^ i) & 0xFF)
        reg = (reg >> 8) ^ table[i]
    return bytes(out)

base = "roof tiles.png"
target = zlib.crc32(base.encode("utf-16-le"))
texts = [base]
n = 0
while len(texts) < 3:
    prefix = "wall %d " % n
    n += 1
    tail = forge(prefix.encode("utf-16-le"), target)
    units = [int.from_bytes(tail[k:k + 2], "little") for k in (0, 2)]
    if any(u == 0 or 0xD800 <= u <= 0xDFFF for u in units):
        continue
    text = prefix + tail.decode("utf-16-le")
    assert zlib.crc32(text.encode("utf-16-le")) == target
    texts.append(text)
print("%032X" % target)
for t in texts:
    print(t.encode("utf-8").hex())
)";

class ResourceTextureGenerators : public test::OglRegistriesImageTest {
protected:
    std::string picture(const std::string& Aname, const std::string& Aarguments) {
        const std::string path = dir.file(Aname);
        test::runCommand("/usr/bin/convert " + Aarguments + path);
        return path;
    }

    static ToglImportTextureGeneratorDefinition definitionOf(const std::string& Atex) {
        ToglImportTextureGeneratorDefinition definition;
        definition.init();
        definition.setTex(Atex);
        return definition;
    }

    // Closes the writer and opens its file among the resource files.
    void open(TResourceWrite& Awriter, const std::string& Afile) {
        ASSERT_EQ(Awriter.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(Afile, 0, error, true, true, 0, -1), 0) << error;
    }

    // The bytes of an entry of the opened files, written to a file.
    std::string entryFile(const std::string& Arid, const std::string& Aname) {
        TResourceBlock block;
        int32_t size = 0;
        getResourceManager()->get(Arid, block, size);
        return dir.write(Aname,
                         std::string(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(size)));
    }
};

TEST_F(ResourceTextureGenerators, IdsFollowTheCRCOfTheText) {
    const std::string output = test::runPython(COLLIDING_TEXTS);
    std::vector<std::string> lines;
    for (std::string rest = output; !rest.empty();) {
        const size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    ASSERT_EQ(lines.size(), 4u) << output;
    const std::string base = "T_" + lines[0];
    ASSERT_EQ(base.size(), 34u);
    EXPECT_EQ(base.substr(2, 24), std::string(24, '0'));
    const std::string file = dir.file("out.res");
    TResourceWrite writer;
    writer.newFile(file, 0, 0);
    ToglImportTextureGeneratorRes generator(&writer, nullptr, true);
    const char* expected[] = {"", "_1", "_2"};
    for (int i = 0; i < 3; ++i) {
        const std::string text = test::fromHex(lines[i + 1]);
        ToglTexture* texture = generator.searchAndGenerateTexture(text, 4, 4, allocBitmapBuffer(64));
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(static_cast<ToglTextureDDSRes*>(texture)->rid(), base + expected[i]) << i;
    }
    // Raw pixels make no inventory entry; asked again, the text's texture comes back.
    EXPECT_EQ(generator.searchAndGenerateTexture(test::fromHex(lines[2]), 4, 4, allocBitmapBuffer(64)),
              oglTextures->getTexture(2));
    EXPECT_EQ(generator.resmap().maxind(), 3);
    open(writer, file);
    for (const char* suffix : expected)
        EXPECT_EQ(getResourceManager()->getTyp(base + suffix), RES_TYPE_DDS) << suffix;
}

// A definition's image becomes a DDS entry that ImageMagick decodes to the picture, once per
// generator; a second generator writes it again into its own file under the same id.
TEST_F(ResourceTextureGenerators, DefinitionsBecomeDDSEntries) {
    const std::string png = picture("roof.png", "-size 32x16 gradient:'#ff2000-#0030c0' PNG24:");
    const std::string dds =
        picture("wall.dds", "-size 8x8 gradient:'#20ff00-#0030c0' -define dds:compression=dxt5 ");
    const std::string first = dir.file("first.res");
    const std::string second = dir.file("second.res");
    TResourceWrite writerA;
    TResourceWrite writerB;
    writerA.newFile(first, 0, 0);
    writerB.newFile(second, 0, 0);
    TResforgeInventory inventory;
    inventory.newInventory("out", "");
    ToglImportTextureGeneratorRes generatorA(&writerA, &inventory, true);
    ToglImportTextureGeneratorRes generatorB(&writerB, nullptr, true);

    ToglTexture* roof = generatorA.searchAndGenerateTexture(definitionOf(png));
    ASSERT_NE(roof, nullptr);
    EXPECT_EQ(roof->className(), std::string("ToglTextureDDSRes"));
    EXPECT_EQ(generatorA.searchAndGenerateTexture(definitionOf(png)), roof);
    ToglTexture* wall = generatorA.searchAndGenerateTexture(definitionOf(dds));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(writerA.maxind(), 2);
    // A second generator finds only what it made itself.
    ToglTexture* again = generatorB.searchAndGenerateTexture(definitionOf(png));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, roof);
    EXPECT_EQ(writerB.maxind(), 1);
    const std::string roofId = static_cast<ToglTextureDDSRes*>(roof)->rid();
    EXPECT_EQ(static_cast<ToglTextureDDSRes*>(again)->rid(), roofId);
    const std::string wallId = static_cast<ToglTextureDDSRes*>(wall)->rid();

    // Each definition once in the inventory, under its image's file name.
    for (const auto& [id, name] :
         {std::pair{roofId, std::string("roof.png")}, std::pair{wallId, std::string("wall.dds")}}) {
        TXMLTag* entry = inventory.search(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->getParam("file"), name);
        EXPECT_EQ(entry->getParam("info"), name);
    }

    open(writerA, first);
    EXPECT_EQ(getResourceManager()->getTyp(roofId), RES_TYPE_DDS);
    // The DDS file's bytes are stored as they are.
    EXPECT_EQ(test::readFile(entryFile(wallId, "wall_entry.dds")), test::readFile(dds));
    // The compressed picture: full chain, DXT1 for an opaque picture, the source's pixels.
    const std::string roofFile = entryFile(roofId, "roof_entry.dds");
    const std::string info = test::runCommand("nvddsinfo " + roofFile);
    EXPECT_NE(info.find("Mipmap count: 6"), std::string::npos) << info;
    EXPECT_NE(info.find("DXT1"), std::string::npos) << info;
    EXPECT_LE(test::largestStep(test::magickPixels(roofFile + "[0]"), test::magickPixels(png)), 32);
    // The registered texture reads the entry once its file is open.
    ToglTextureDDSRes reader(roofId);
    reader.setValid(true);
    bool loaded = false;
    ASSERT_NE(reader.get(loaded, 0), nullptr);
    EXPECT_EQ(reader.width(), 32);
    EXPECT_EQ(reader.mipmaps(), 6);
}

// Without DDS output a bitmap becomes a 32-bit bitmap entry and a bitmap resource texture;
// its inventory entry still says DDS.
TEST_F(ResourceTextureGenerators, BitmapEntriesWithoutDDSOutput) {
    const std::string png = picture("roof.png", "-size 5x3 gradient:'#ff2000-#0030c0' PNG24:");
    std::unique_ptr<TResourceWrite> writers[2];
    int current = 0;
    ToglImportTextureGeneratorMultiRes generator([&] { return writers[current].get(); }, nullptr, false);
    // No writer yet: nothing is written, the texture points at the id all the same.
    ToglTexture* unwritten = generator.searchAndGenerateTexture(definitionOf(png));
    ASSERT_NE(unwritten, nullptr);
    EXPECT_EQ(unwritten->className(), std::string("ToglTextureRes"));

    const std::string file = dir.file("bitmaps.res");
    writers[1] = std::make_unique<TResourceWrite>();
    writers[1]->newFile(file, 0, 0);
    current = 1;
    oglTextures->reset();
    ToglTexture* texture = generator.searchAndGenerateTexture(definitionOf(png));
    ASSERT_NE(texture, nullptr);
    const std::string rid = static_cast<ToglTextureRes*>(texture)->rid();
    open(*writers[1], file);
    EXPECT_EQ(getResourceManager()->getTyp(rid), RES_TYPE_BMP32);
    std::unique_ptr<TBitmapMemory> bitmap = getResourceManager()->getBmp(rid);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 5);
    EXPECT_EQ(bitmap->getHeight(), 3);
    // Read back in the bitmap textures' layout (red first, bottom-up), the picture is the
    // file's, not turned over nor with red and blue swapped.
    EXPECT_EQ(bitmap->getByteOrder(), 0);
    EXPECT_TRUE(bitmap->getFlip());
    bitmap->setTargetFormat(1, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap->getData()), bitmap->getDataSize()),
              test::magickPixels(png));
}

} // namespace
} // namespace vx
