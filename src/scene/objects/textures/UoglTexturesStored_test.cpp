#include "scene/objects/textures/UoglTexturesStored.h"

#include <gtest/gtest.h>

#include <chrono>

#include "OglRegistriesTest.h"
#include "core/UDataStream.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

using StoredTextures = test::OglRegistriesTest;

TEST(ToglTextureResmip, LevelForAPixelSize) {
    struct Case {
        int32_t pxx, pxy, levelmax, pixels, level;
    };
    const Case cases[] = {
        {512, 512, 4, 600, 0}, {512, 512, 4, 512, 0}, {512, 512, 4, 256, 1}, {512, 512, 4, 100, 2},
        {512, 512, 4, 10, 4},  {512, 512, 2, 10, 2},  {512, 256, 4, 384, 0}, {512, 256, 4, 192, 1},
        {512, 256, 4, 191, 1}, {512, 256, 4, 97, 1},  {512, 256, 4, 96, 2},  {512, 512, 0, 1, 0},
    };
    for (const Case& test : cases) {
        const ToglTextureResmip texture(
            ToglTextureResmip::makeParams("M", test.levelmax, test.pxx, test.pxy));
        EXPECT_EQ(texture.getLevel(test.pixels), test.level)
            << test.pxx << "x" << test.pxy << " max " << test.levelmax << " for " << test.pixels;
    }
}

TEST(ToglTextureStored, ConstructionAndIdentity) {
    const ToglTextureRes res("TEX_A");
    const ToglTextureDDSRes dds("TEX_A");
    const ToglTextureResmip mip(ToglTextureResmip::makeParams("ROOF", 3, 256, 128));
    const ToglTextureBmp bmp("/data/Roof Tiles.bmp");
    EXPECT_EQ(res.getConstruction(' '), "TR TEX_A");
    EXPECT_EQ(dds.getConstruction('_'), "TR_TEX_A");
    EXPECT_EQ(mip.getConstruction(' '), "TRMIP ROOF,3,256,128");
    EXPECT_EQ(bmp.getConstruction(' '), "TB /data/Roof Tiles.bmp");
    EXPECT_EQ(mip.getLevelmax(), 3);
    EXPECT_EQ(mip.getLevelRid(2), "ROOF_L2");
    EXPECT_EQ(bmp.getInfo(0), "/data/Roof Tiles.bmp");
    EXPECT_EQ(bmp.getTextureFilename(0), "Roof Tiles.bmp");

    const TResourceId same = "TEX_A";
    const TResourceId otherCase = "tex_a";
    EXPECT_TRUE(res.equal(&same));
    EXPECT_FALSE(res.equal(&otherCase));
    const ToglTextureResmipData otherSize = ToglTextureResmip::makeParams("ROOF", 1, 8, 8);
    const ToglTextureResmipData otherBase = ToglTextureResmip::makeParams("ROOF2", 3, 256, 128);
    EXPECT_TRUE(mip.equal(&otherSize));
    EXPECT_FALSE(mip.equal(&otherBase));
    const std::string path = "/data/roof tiles.bmp";
    EXPECT_FALSE(bmp.equal(&path));
}

// A level count read from a damaged stream must not make freeing the texture walk billions
// of levels.
TEST(ToglTextureStored, DamagedLevelCountFreesQuickly) {
    TDataStreamHeap stream;
    stream.writeShortStr("ROOF");
    stream.writeInt(0x7FFFFFFF);
    stream.writeInt(16);
    stream.writeInt(16);
    stream.setPosition(0);
    auto texture = std::make_unique<ToglTextureResmip>();
    texture->loadFromStream(stream);
    EXPECT_EQ(texture->getLevelmax(), 0x7FFFFFFF);
    EXPECT_EQ(texture->getLevel(1), 4);
    const auto start = std::chrono::steady_clock::now();
    texture.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ToglTextureStored, LongIdsAreCutTo128Bytes) {
    const std::string longId(200, 'R');
    const ToglTextureRes res(longId);
    EXPECT_EQ(res.rid(), std::string(128, 'R'));
    const ToglTextureResmipData params = ToglTextureResmip::makeParams(longId, 1, 2, 2);
    EXPECT_EQ(params.baseRid.size(), 128u);
    TDataStreamHeap stream;
    stream.writeShortStr(longId);
    stream.setPosition(0);
    ToglTextureDDSRes dds;
    dds.loadFromStream(stream);
    EXPECT_EQ(dds.rid(), std::string(128, 'R'));
    EXPECT_EQ(stream.error(), 0);
}

// Each kind's stream form reads back into an equal texture and its bytes are what the
// layout says: length-prefixed ids, three integers after a mip base id, UTF-16 paths.
TEST(ToglTextureStored, StreamForms) {
    struct Case {
        std::unique_ptr<ToglTexture> texture;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<ToglTextureRes>("AB"), std::string("\x02"
                                                                         "AB",
                                                                         3)});
    cases.push_back({std::make_unique<ToglTextureDDSRes>("AB"), std::string("\x02"
                                                                            "AB",
                                                                            3)});
    cases.push_back({std::make_unique<ToglTextureResmip>(ToglTextureResmip::makeParams("M", 2, 16, 8)),
                     std::string("\x01M\x02\0\0\0\x10\0\0\0\x08\0\0\0", 14)});
    cases.push_back({std::make_unique<ToglTextureBmp>("a\xc3\xa4"), std::string("\x02\0a\0\xe4\0", 6)});
    for (Case& test : cases) {
        TDataStreamHeap stream;
        test.texture->writeToStream(stream);
        const std::string written(reinterpret_cast<const char*>(stream.stream()), stream.getSize());
        EXPECT_EQ(written, test.bytes) << test.texture->className();
        stream.setPosition(0);
        std::unique_ptr<ToglTexture> back = ToglTextures::createTexture(test.texture->className());
        back->loadFromStream(stream);
        EXPECT_EQ(stream.error(), 0);
        EXPECT_TRUE(back->equal(test.texture->getParams())) << test.texture->className();
        EXPECT_EQ(back->getConstruction(' '), test.texture->getConstruction(' '));
    }
}

TEST_F(StoredTextures, DefineAndXmlNeedAnExistingSource) {
    const std::string bmpPath = dir.write("roof.bmp", "BM");
    struct Case {
        const char* type;
        std::vector<std::pair<const char*, std::string>> attributes;
        bool defined;
        const char* construction;
    };
    const Case cases[] = {
        {"ToglTextureRes", {{"rid", "TEX_A"}}, true, "TR TEX_A"},
        {"ToglTextureRes", {{"rid", "MISSING"}}, false, "TR MISSING"},
        {"ToglTextureDDSRes", {{"rid", "DDS_A"}}, true, "TR DDS_A"},
        {"ToglTextureResmip",
         {{"baserid", "ROOF"}, {"levelmax", "2"}, {"level0pxx", "64"}, {"level0pxy", "32"}},
         true,
         "TRMIP ROOF,2,64,32"},
        {"ToglTextureResmip", {{"baserid", "TEX_A"}}, false, "TRMIP TEX_A,0,0,0"},
        {"ToglTextureBmp", {{"source", bmpPath}}, true, nullptr},
        {"ToglTextureBmp", {{"source", dir.file("none.bmp")}}, false, nullptr},
    };
    for (const Case& test : cases) {
        TXMLTag tag("texture");
        for (const auto& [name, value] : test.attributes)
            tag.setParam(name, value);
        std::unique_ptr<ToglTexture> texture = ToglTextures::createTexture(test.type);
        EXPECT_EQ(texture->load(tag), test.defined) << test.type;
        if (test.construction) {
            EXPECT_EQ(texture->getConstruction(' '), test.construction);
        }
        TXMLTag saved("texture");
        texture->save(saved);
        // A mip-mapped texture always writes its three numbers beside the base id.
        EXPECT_EQ(saved.getParamCount(), std::string_view(test.type) == "ToglTextureResmip" ? 4 : 1)
            << test.type;
        for (const auto& [name, value] : test.attributes)
            EXPECT_EQ(saved.getParam(name), value) << test.type << " " << name;
    }
}

TEST_F(StoredTextures, BitmapResourceTypeIsChecked) {
    ToglTextureRes bitmap("TEX_A");
    ToglTextureRes dds("DDS_A");
    EXPECT_TRUE(bitmap.validateTextureType());
    EXPECT_FALSE(dds.validateTextureType());
}

} // namespace
} // namespace vx
