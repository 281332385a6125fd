/*
 * Checks textures whose pixels live elsewhere, in a resource entry, a DDS image or a BMP file,
 * from identity to loaded image and export. The first tests need no image: they compare
 * construction strings, identities, stream bytes and XML attributes. The DDS tests build headers
 * in memory or take files from ImageMagick and nvcompress, read them with readDDS and compare
 * sizes, validity and exported pixels. The last group packs known pixels into a resource file,
 * opens it through the resource manager and follows get, unload and save. A resource file has to
 * be written, closed and added to the manager, in that order, before a texture can find its
 * entries.
 */
#include "scene/objects/textures/UoglTexturesStored.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "ImageJudge.h"
#include "OglRegistriesTest.h"
#include "core/UBitmapBMP.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UXMLTag.h"
#include "engine/UResourceImageServices.h"
#include "resources/UResourceBitmap.h"
#include "scene/objects/textures/UDDS.h"

namespace vx {
namespace {

using StoredTextures = test::OglRegistriesTest;

// The wanted level is the last one whose mean edge is still at least the asked pixel count,
// limited to the range 0 to levelmax. A request larger than level 0 therefore gives 0, and a tiny
// one gives levelmax.
TEST(ToglTextureResmip, LevelForAPixelSize) {
    struct Case {
        int32_t pxx, pxy, levelmax, pixels, level;
    };
    // For 512 x 256 the mean edge is 384, then 192, then 96. So 192, 191 and 97 all give level 1,
    // while 96 is just covered by level 2. For 512 x 512 and 10 pixels the edge of 16 at level 5
    // would still do, but levelmax 4 or 2 stops the search earlier.
    const Case cases[] = {
        {512, 512, 4, 600, 0}, {512, 512, 4, 512, 0}, {512, 512, 4, 256, 1}, {512, 512, 4, 100, 2},
        {512, 512, 4, 10, 4},  {512, 512, 2, 10, 2},  {512, 256, 4, 384, 0}, {512, 256, 4, 192, 1},
        {512, 256, 4, 191, 1}, {512, 256, 4, 97, 1},  {512, 256, 4, 96, 2},  {512, 512, 0, 1, 0},
    };
    for (const Case& test : cases) {
        // The argument order differs from the case table: makeParams takes the level count before
        // the two edge lengths, and the table lists it after them.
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
    // The resource bitmap and the resource DDS share the prefix TR, so their construction strings
    // alone do not tell the two kinds apart.
    EXPECT_EQ(res.getConstruction(' '), "TR TEX_A");
    EXPECT_EQ(dds.getConstruction('_'), "TR_TEX_A");
    // The spacer only separates the kind from its identity; the base id and the three numbers are
    // always joined by commas, in the order levelmax, width, height.
    EXPECT_EQ(mip.getConstruction(' '), "TRMIP ROOF,3,256,128");
    EXPECT_EQ(bmp.getConstruction(' '), "TB /data/Roof Tiles.bmp");
    EXPECT_EQ(mip.getLevelmax(), 3);
    EXPECT_EQ(mip.getLevelRid(2), "ROOF_L2");
    EXPECT_EQ(bmp.getInfo(0), "/data/Roof Tiles.bmp");
    EXPECT_EQ(bmp.getTextureFilename(0), "Roof Tiles.bmp");

    // equal takes an untyped pointer, so the argument has to be a variable of exactly the type the
    // kind expects: TResourceId here, ToglTextureResmipData for the mip-mapped kind and
    // std::string for the BMP kind. A string literal would compile and be read as the wrong type.
    const TResourceId same = "TEX_A";
    const TResourceId otherCase = "tex_a";
    EXPECT_TRUE(res.equal(&same));
    EXPECT_FALSE(res.equal(&otherCase));
    const ToglTextureResmipData otherSize = ToglTextureResmip::makeParams("ROOF", 1, 8, 8);
    const ToglTextureResmipData otherBase = ToglTextureResmip::makeParams("ROOF2", 3, 256, 128);
    // Level count and edge lengths do not belong to the identity: ROOF with 1, 8, 8 equals ROOF
    // with 3, 256, 128. Code that looks up a texture by its parameters can thus get one with other
    // numbers.
    EXPECT_TRUE(mip.equal(&otherSize));
    EXPECT_FALSE(mip.equal(&otherBase));
    const std::string path = "/data/roof tiles.bmp";
    // Paths are compared with their case, so "roof tiles.bmp" is another texture than "Roof
    // Tiles.bmp", even where the file system would treat them as one file.
    EXPECT_FALSE(bmp.equal(&path));
}

// A level count read from a damaged stream must not make freeing the texture walk billions
// of levels.
TEST(ToglTextureStored, DamagedLevelCountFreesQuickly) {
    // The values go in the order loadFromStream reads them: base id, levelmax, then width and
    // height of level 0. The count is the largest int32_t, and loading keeps it as it stands.
    TDataStreamHeap stream;
    stream.writeShortStr("ROOF");
    stream.writeInt(0x7FFFFFFF);
    stream.writeInt(16);
    stream.writeInt(16);
    stream.setPosition(0);
    auto texture = std::make_unique<ToglTextureResmip>();
    texture->loadFromStream(stream);
    EXPECT_EQ(texture->getLevelmax(), 0x7FFFFFFF);
    // The level search has to end by the edge length, not by the count: 16 halves to 1 at level 4,
    // which still covers one pixel, and level 5 would be 0.
    EXPECT_EQ(texture->getLevel(1), 4);
    const auto start = std::chrono::steady_clock::now();
    // Destroying the object runs release(), the step being timed. A loop over all levels up to
    // levelmax would take some two billion rounds here.
    texture.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// The cut to 128 bytes has to happen on each way in: the constructor, makeParams and loading from
// a stream. If one of them kept the full id, the same long name would give textures that do not
// compare equal.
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
    // All 200 bytes of the id are taken from the stream before the cut, so the long id is no read
    // error.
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
    // The literal is split after the length byte because a hex escape takes in every hex digit
    // that follows, and A and B are such digits. The size 3 is the length byte plus two letters.
    cases.push_back({std::make_unique<ToglTextureRes>("AB"), std::string("\x02"
                                                                         "AB",
                                                                         3)});
    cases.push_back({std::make_unique<ToglTextureDDSRes>("AB"), std::string("\x02"
                                                                            "AB",
                                                                            3)});
    // 14 bytes: length 1 and the letter M, then 2, 16 and 8 as four-byte integers with the low
    // byte first. The length is passed explicitly because the literal contains zero bytes, at
    // which it would otherwise end.
    cases.push_back({std::make_unique<ToglTextureResmip>(ToglTextureResmip::makeParams("M", 2, 16, 8)),
                     std::string("\x01M\x02\0\0\0\x10\0\0\0\x08\0\0\0", 14)});
    // The path is UTF-8 in memory, three bytes for two characters. In the stream it is a two-byte
    // count of UTF-16 units, here 2, followed by 61 00 and E4 00, six bytes in all.
    cases.push_back({std::make_unique<ToglTextureBmp>("a\xc3\xa4"), std::string("\x02\0a\0\xe4\0", 6)});
    for (Case& test : cases) {
        TDataStreamHeap stream;
        test.texture->writeToStream(stream);
        const std::string written(reinterpret_cast<const char*>(stream.stream()), stream.getSize());
        EXPECT_EQ(written, test.bytes) << test.texture->className();
        stream.setPosition(0);
        // The class name is enough to make an empty texture of the right kind, which then fills
        // itself from the stream; the stream form itself holds no kind.
        std::unique_ptr<ToglTexture> back = ToglTextures::createTexture(test.texture->className());
        back->loadFromStream(stream);
        EXPECT_EQ(stream.error(), 0);
        EXPECT_TRUE(back->equal(test.texture->getParams())) << test.texture->className();
        // Needed beside equal, which ignores the three numbers of a mip-mapped texture; the
        // construction string shows that they came back too.
        EXPECT_EQ(back->getConstruction(' '), test.texture->getConstruction(' '));
    }
}

// load reports whether the source exists, but takes over the identity either way: the MISSING case
// returns false and still gives "TR MISSING". A texture with an absent source can therefore be
// saved again without losing its name.
TEST_F(StoredTextures, DefineAndXmlNeedAnExistingSource) {
    // Two bytes are no usable bitmap, yet the BMP texture counts as defined, since only the
    // existence of the file is asked for at this point.
    const std::string bmpPath = dir.write("roof.bmp", "BM");
    struct Case {
        const char* type;
        std::vector<std::pair<const char*, std::string>> attributes;
        bool defined;
        const char* construction;
    };
    // TEX_A exists as an entry but fails as a mip base id, because the entry looked for is
    // TEX_A_L0. Its absent number attributes are read as 0. The BMP cases have no expected
    // construction string, as their path depends on the test folder.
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
        // Only the attributes given in the case are compared, so numbers that were left out are
        // checked by the attribute count alone.
        for (const auto& [name, value] : test.attributes)
            EXPECT_EQ(saved.getParam(name), value) << test.type << " " << name;
    }
}

// The id resolves in both cases; what differs is the type of the entry behind it, which the bitmap
// texture has to check for itself.
TEST_F(StoredTextures, BitmapResourceTypeIsChecked) {
    ToglTextureRes bitmap("TEX_A");
    ToglTextureRes dds("DDS_A");
    EXPECT_TRUE(bitmap.validateTextureType());
    EXPECT_FALSE(dds.validateTextureType());
}

// --- images ------------------------------------------------------------------------

// A DDS file as a read stream.
std::unique_ptr<TDataStreamHeap> streamOf(const std::string& Apath) {
    std::vector<uint8_t> bytes;
    // EXPECT instead of ASSERT, because the ASSERT macros of GoogleTest return without a value and
    // so only compile in functions returning void.
    EXPECT_TRUE(fileLoad(Apath, bytes)) << Apath;
    // The stream is given ownership of an array allocated with new[], which a vector cannot hand
    // over, hence the copy.
    auto data = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(data.get(), bytes.data(), bytes.size());
    return std::make_unique<TDataStreamHeap>(std::move(data), static_cast<int64_t>(bytes.size()), 0);
}

// Magic and header of a DXT image with room for its blocks (zeros).
std::string ddsImage(uint32_t Awidth, uint32_t Aheight, uint32_t Amipmaps, uint32_t Aformat) {
    TDDSHeader header{};
    header.dwSize = 124;
    header.dwWidth = Awidth;
    header.dwHeight = Aheight;
    header.dwMipMapCount = Amipmaps;
    header.ddspfSize = 32;
    header.ddspfFlags = 4;
    header.ddspfFourCC = Aformat;
    header.dwCaps = 0x1000;
    // Magic and header together take 128 bytes, the fixed part in each of the sizes expected
    // below.
    std::string bytes(4 + sizeof(header), '\0');
    std::memcpy(bytes.data(), &DDS_MAGIC, 4);
    std::memcpy(bytes.data() + 4, &header, sizeof(header));
    // calcDataSize counts the whole image including magic and header, so it can be used directly
    // as the new length. Sizes of 16 MiB and more are not allocated; such a call returns the
    // header alone.
    const int64_t size = header.calcDataSize();
    if (size > static_cast<int64_t>(bytes.size()) && size < (1 << 24))
        bytes.resize(static_cast<size_t>(size), '\0');
    return bytes;
}

// Each level takes its edges rounded up to whole 4 x 4 blocks, at least one block, and the 128
// bytes in front are added once. 5 x 3 in DXT5 is 2 x 1 blocks of 16 bytes, so 160; with three
// levels, 2 x 1 and 1 x 1 add one block each, so 192. A mip count of 0 is sized like 1 but still
// reported as 0.
TEST(ToglTextureDDS, SizeRule) {
    struct Case {
        uint32_t width, height, mipmaps, format;
        int64_t size;
    };
    const Case cases[] = {
        {256, 256, 9, ToglTextureDDS::FORMAT_DXT1, 43832}, {256, 256, 0, ToglTextureDDS::FORMAT_DXT1, 32896},
        {256, 256, 1, ToglTextureDDS::FORMAT_DXT1, 32896}, {4, 4, 1, ToglTextureDDS::FORMAT_DXT3, 144},
        {4, 4, 0, ToglTextureDDS::FORMAT_DXT5, 144},       {5, 3, 1, ToglTextureDDS::FORMAT_DXT5, 160},
        {5, 3, 3, ToglTextureDDS::FORMAT_DXT5, 192},       {1, 8, 4, ToglTextureDDS::FORMAT_DXT1, 168},
    };
    for (const Case& test : cases) {
        const std::string bytes = ddsImage(test.width, test.height, test.mipmaps, test.format);
        TDataStreamHeap stream(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
        ToglTextureDDSRes texture;
        texture.readDDS(stream);
        EXPECT_TRUE(texture.valid()) << test.width << "x" << test.height << " mips " << test.mipmaps;
        EXPECT_EQ(texture.size(), test.size) << test.width << "x" << test.height << " mips " << test.mipmaps;
        EXPECT_EQ(texture.width(), static_cast<int32_t>(test.width));
        EXPECT_EQ(texture.height(), static_cast<int32_t>(test.height));
        EXPECT_EQ(texture.mipmaps(), static_cast<int32_t>(test.mipmaps));
        // The stream has to stand right behind the image, so that whatever follows it in the same
        // stream can be read.
        EXPECT_EQ(stream.getPosition(), test.size);
    }
}

// A header that cannot describe the bytes behind it must neither allocate what it claims nor
// walk the levels it claims: the texture stays invalid and without data.
TEST(ToglTextureDDS, DamagedImagesLeaveTheTextureInvalid) {
    const uint32_t dxt1 = ToglTextureDDS::FORMAT_DXT1;
    // Changes one 32-bit field in a copy of the image. Offsets count from the start of the file,
    // so a header field lies at 4 plus its place in the header: height at 8, width at 12, mip
    // count at 24, format at 80.
    auto patched = [](std::string Abytes, size_t Aoffset, uint32_t Avalue) {
        std::memcpy(Abytes.data() + Aoffset, &Avalue, 4);
        return Abytes;
    };
    // 64 x 32 allows exactly seven levels, 64 down to 1, which makes the patched count of 8 the
    // smallest one that is too large.
    const std::string good = ddsImage(64, 32, 7, dxt1);
    struct Case {
        const char* name;
        std::string bytes;
        bool hasData;
    };
    const Case cases[] = {
        {"wrong magic", patched(good, 0, 0x20534445), false},
        {"cube map in the first caps", patched(good, 4 + 104, 0x1000 | DDS_CAPS_CUBEMAP), false},
        {"cube map in the second caps", patched(good, 4 + 108, DDS_CAPS_CUBEMAP | 0xFC00), false},
        {"width 0", patched(good, 4 + 12, 0), false},
        {"height 0", patched(good, 4 + 8, 0), false},
        {"negative width", patched(good, 4 + 12, 0x80000000u), false},
        {"mip count near 2^31", patched(good, 4 + 24, 0x7FFFFFFF), false},
        {"one level more than the size allows", patched(good, 4 + 24, 8), false},
        {"huge size, few bytes", patched(patched(good, 4 + 12, 0x40000000), 4 + 8, 0x40000000), false},
        {"size past 64 bits",
         patched(patched(patched(good, 4 + 12, 0x7FFFFFFF), 4 + 8, 0x7FFFFFFF), 4 + 80,
                 ToglTextureDDS::FORMAT_DXT5),
         false},
        {"one byte short", good.substr(0, good.size() - 1), false},
        {"header cut", good.substr(0, 60), false},
        {"empty", std::string(), false},
        {"another format", ddsImage(64, 32, 7, 0x32495441), true},
    };
    for (const Case& test : cases) {
        TDataStreamHeap stream(test.bytes.data(), static_cast<int64_t>(test.bytes.size()), 0);
        ToglTextureDDSRes texture;
        // Set beforehand so that the false checked below has to come from readDDS and not from the
        // initial state.
        texture.setValid(true);
        texture.readDDS(stream);
        EXPECT_FALSE(texture.valid()) << test.name;
        EXPECT_EQ(texture.size() > 0, test.hasData) << test.name;
        bool loaded = false;
        // get can only hand out what readDDS left behind. The image of another format is held and
        // returned although the texture is invalid, and as nothing is read for it, loaded stays
        // false.
        EXPECT_EQ(texture.get(loaded, 0) != nullptr, test.hasData) << test.name;
        EXPECT_FALSE(loaded) << test.name;
    }
    // The undamaged image reads.
    TDataStreamHeap stream(good.data(), static_cast<int64_t>(good.size()), 0);
    ToglTextureDDSRes texture;
    texture.readDDS(stream);
    EXPECT_TRUE(texture.valid());
    EXPECT_EQ(texture.size(), static_cast<int32_t>(good.size()));
    EXPECT_EQ(texture.getBlocksize(), 8);
}

// DDS files of other writers: the texture holds the whole file, sized by the header, and
// exports the top level as a BMP with ImageMagick's pixels.
TEST_F(StoredTextures, ForeignDDSFilesReadAndExport) {
    // The three sources cover a full mip chain, an alpha channel, and edges that are no multiple
    // of 4, where the blocks at the border are only partly used.
    const std::string big = dir.file("big.png");
    const std::string small = dir.file("small.png");
    const std::string odd = dir.file("odd.png");
    test::runCommand("/usr/bin/convert -size 256x256 plasma:fractal -seed 5 PNG24:" + big);
    test::runCommand("/usr/bin/convert -size 4x4 gradient:'#ff2000-#0030c0' -alpha set -channel A -evaluate "
                     "set 60% +channel PNG32:" +
                     small);
    test::runCommand("/usr/bin/convert -size 5x3 gradient:'#20ff00-#c03000' PNG24:" + odd);
    struct Case {
        const char* name;
        std::string command;
        uint32_t format;
        int32_t size;
    };
    auto magick = [&](const std::string& Asource, const std::string& Aoptions, const char* Aname) {
        return "/usr/bin/convert " + Asource + " " + Aoptions + " " + dir.file(Aname);
    };
    auto nv = [&](const std::string& Aoptions, const std::string& Asource, const char* Aname) {
        return "nvcompress " + Aoptions + " " + Asource + " " + dir.file(Aname) + " >/dev/null";
    };
    // The commands are only put together here and run in the loop below. The sizes follow the same
    // rule as above: 5 x 3 in DXT1 with its full chain is 2 + 1 + 1 blocks of 8 bytes plus 128, so
    // 160.
    const Case cases[] = {
        {"nv1mips.dds", nv("-bc1", big, "nv1mips.dds"), ToglTextureDDS::FORMAT_DXT1, 43832},
        {"nv1.dds", nv("-nomips -bc1", big, "nv1.dds"), ToglTextureDDS::FORMAT_DXT1, 32896},
        {"im1.dds", magick(big, "-define dds:compression=dxt1 -define dds:mipmaps=0", "im1.dds"),
         ToglTextureDDS::FORMAT_DXT1, 32896},
        {"im1mips.dds", magick(big, "-define dds:compression=dxt1", "im1mips.dds"),
         ToglTextureDDS::FORMAT_DXT1, 43832},
        {"nv3.dds", nv("-nomips -bc2", small, "nv3.dds"), ToglTextureDDS::FORMAT_DXT3, 144},
        {"im5.dds", magick(small, "-define dds:compression=dxt5 -define dds:mipmaps=0", "im5.dds"),
         ToglTextureDDS::FORMAT_DXT5, 144},
        {"im5odd.dds",
         magick(odd, "-alpha set -define dds:compression=dxt5 -define dds:mipmaps=0", "im5odd.dds"),
         ToglTextureDDS::FORMAT_DXT5, 160},
        {"nv5odd.dds", nv("-bc3", odd, "nv5odd.dds"), ToglTextureDDS::FORMAT_DXT5, 192},
        {"nv1odd.dds", nv("-bc1", odd, "nv1odd.dds"), ToglTextureDDS::FORMAT_DXT1, 160},
    };
    for (const Case& test : cases) {
        test::runCommand(test.command);
        const std::string path = dir.file(test.name);
        ToglTextureDDSRes texture;
        texture.readDDS(*streamOf(path));
        EXPECT_TRUE(texture.valid()) << test.name;
        EXPECT_EQ(texture.format(), test.format) << test.name;
        EXPECT_EQ(texture.size(), test.size) << test.name;
        // Compared with the real file as well, so a size that agrees with the header but not with
        // the bytes of the other writer would show.
        EXPECT_EQ(texture.size(), fileGetSize(path)) << test.name;
    }
    // The images decode as ImageMagick decodes the files: a DXT resource exported to BMP.
    TResourceWrite writer;
    const std::string resfile = dir.file("dds.res");
    writer.newFile(resfile, 0, 0);
    for (const Case& test : cases)
        ASSERT_EQ(writer.writeDDS(test.name, dir.file(test.name), RES_TYPE_DDS, 0), 0);
    // Has to come before the file is added to the resource manager, which opens it for reading.
    ASSERT_EQ(writer.close(), 0);
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(resfile, 0, error, true, true, 0, -1), 0) << error;
    for (const Case& test : cases) {
        ToglTextureDDSRes texture;
        const TResourceId rid = test.name;
        ASSERT_TRUE(texture.define(&rid));
        texture.setValid(true);
        const std::string target = dir.file(std::string("out_") + test.name);
        ASSERT_TRUE(texture.save(target, false)) << test.name;
        // With AwriteOriginal false the DDS file is only a step on the way to the BMP file and
        // must be gone afterwards.
        EXPECT_FALSE(fileExists(target)) << test.name;
        const std::string bmp = ToglTexture::getExportFilename(target);
        // ImageMagick reads the mip levels as separate images, and [0] picks the top one. A
        // difference of 1 is accepted, since decoders may round the blended colours of a block
        // differently.
        EXPECT_LE(test::largestStep(test::magickPixels(bmp), test::magickPixels(dir.file(test.name) + "[0]")),
                  1)
            << test.name;
    }
}

// Writes a resource file of bitmap and DDS entries for the image tests and opens it.
class StoredTextureImages : public StoredTextures {
protected:
    // The base class goes first, because the folder used below and the resource manager come from
    // it. A failed ASSERT in here keeps GoogleTest from running the test body, so the tests can
    // rely on the entries being there.
    void SetUp() override {
        StoredTextures::SetUp();
        // A 3 x 2 picture in the textures' layout: red first, rows bottom-up.
        m_pixels = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,
                    1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255};
        m_dds = dir.file("source.dds");
        test::runCommand(
            "/usr/bin/convert -size 8x8 gradient:'#ff2000-#0030c0' -define dds:compression=dxt1 " + m_dds);
        TResourceWrite writer;
        const std::string file = dir.file("images.res");
        writer.newFile(file, 0, 0);
        ASSERT_EQ(writeBitmap(writer, "PIC", m_pixels, 3, 2), 0);
        // Each level is filled with one value, 200 or 100, so a single byte tells which one was
        // loaded. There is no MIP_L2, which the test of a missing level depends on.
        ASSERT_EQ(writeBitmap(writer, "MIP_L0", std::vector<uint8_t>(4 * 4 * 4, 200), 4, 4), 0);
        ASSERT_EQ(writeBitmap(writer, "MIP_L1", std::vector<uint8_t>(2 * 2 * 4, 100), 2, 2), 0);
        ASSERT_EQ(writer.writeDDS("PIC_DDS", m_dds, RES_TYPE_DDS, 0), 0);
        ASSERT_EQ(writer.close(), 0);
        int32_t error = 0;
        ASSERT_GT(getResourceManager()->addWithError(file, 0, error, true, true, 0, -1), 0) << error;
    }

    // The pixels are passed by value, so the writable pointer given to assignData leads into this
    // call's own copy and m_pixels stays untouched for later comparisons.
    static int32_t writeBitmap(TResourceWrite& Awriter, const char* Arid, std::vector<uint8_t> Apixels,
                               int32_t Awidth, int32_t Aheight) {
        TBitmapMemory bitmap;
        bitmap.assignData(Apixels.data(), Awidth, Aheight, 0, true);
        TResourceBitmapMemory view(bitmap);
        return Awriter.writeBMP(Arid, view, RES_TYPE_BMP32, 0);
    }

    // The picture as ImageMagick gives it: blue first, rows top-down.
    std::string expectedBgra() const {
        std::string bgra;
        // Going from row 1 to row 0 turns the bottom-up rows over, and the indexes 2, 1, 0 swap
        // red and blue. The first pixel given is thus 1, 2, 3, 255 from offset 12, written as 3,
        // 2, 1, 255.
        for (int32_t row = 1; row >= 0; --row) {
            for (int32_t x = 0; x < 3; ++x) {
                const uint8_t* pixel = m_pixels.data() + (row * 3 + x) * 4;
                bgra += {static_cast<char>(pixel[2]), static_cast<char>(pixel[1]),
                         static_cast<char>(pixel[0]), static_cast<char>(pixel[3])};
            }
        }
        return bgra;
    }

    // Both the source of the PIC entry and the expected result. A change of its size needs the 3 x
    // 2 in SetUp and the loop limits in expectedBgra changed with it.
    std::vector<uint8_t> m_pixels;
    std::string m_dds;
};

TEST_F(StoredTextureImages, BitmapResourceReadsOnDemand) {
    ToglTextureRes texture("PIC");
    bool loaded = false;
    // Only level 0 can start a load. Once the image is held, the level no longer matters, as the
    // call with level 3 below shows.
    EXPECT_EQ(texture.get(loaded, 1), nullptr);
    EXPECT_FALSE(loaded);
    const auto* pixels = static_cast<const uint8_t*>(texture.get(loaded, 0));
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(texture.width(), 3);
    EXPECT_EQ(texture.height(), 2);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + m_pixels.size()), m_pixels);
    // Held: a second get reads nothing, also for another level.
    loaded = false;
    EXPECT_EQ(texture.get(loaded, 0), pixels);
    EXPECT_EQ(texture.get(loaded, 3), pixels);
    EXPECT_FALSE(loaded);
    const std::string bmp = dir.file("pic.bmp");
    ASSERT_TRUE(texture.save(bmp, false));
    EXPECT_EQ(test::magickPixels(bmp), expectedBgra());
    // Dropped whenever asked, and read again.
    texture.unload(0, false);
    // save writes the pixels held at the moment and does not fetch the entry itself, so after
    // unload it fails and leaves no file. Callers have to call get first, unlike with the DDS
    // resource texture.
    EXPECT_FALSE(texture.save(dir.file("none.bmp"), false));
    EXPECT_FALSE(fileExists(dir.file("none.bmp")));
    EXPECT_NE(texture.get(loaded, 0), nullptr);
    EXPECT_TRUE(loaded);

    ToglTextureRes missing("NOT_THERE");
    loaded = false;
    EXPECT_EQ(missing.get(loaded, 0), nullptr);
    EXPECT_FALSE(loaded);
}

TEST_F(StoredTextureImages, MipLevelsReadOneAtATime) {
    ToglTextureResmip texture(ToglTextureResmip::makeParams("MIP", 2, 4, 4));
    bool loaded = false;
    // Starts with the finer level missing from memory, so the width of 2 shows that the size
    // follows the level held and not the level 0 size given to makeParams.
    ASSERT_NE(texture.get(loaded, 1), nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(texture.width(), 2);
    EXPECT_EQ(static_cast<const uint8_t*>(texture.get(loaded, 1))[0], 100);
    // Loading another level replaces the one held, so a pointer from an earlier get for level 1
    // must not be used after this.
    const auto* level0 = static_cast<const uint8_t*>(texture.get(loaded, 0));
    ASSERT_NE(level0, nullptr);
    EXPECT_EQ(level0[0], 200);
    EXPECT_EQ(texture.width(), 4);
    ASSERT_TRUE(texture.save(dir.file("mip.bmp"), false));
    EXPECT_EQ(test::runCommand("/usr/bin/convert " + dir.file("mip.bmp") + " -format %wx%h info:"), "4x4");
    // A missing level replaces what was held by nothing and is reported.
    const size_t errors = log.lines.size();
    loaded = false;
    EXPECT_EQ(texture.get(loaded, 2), nullptr);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(log.lines.size(), errors + 1);
    EXPECT_EQ(log.lines.back().first, PROCESSLOG_ERROR);
    EXPECT_NE(log.lines.back().second.find("MIP_L2"), std::string::npos);
}

TEST_F(StoredTextureImages, DDSResourceReadsOnDemandAndStaysInvalidAfterABadImage) {
    ToglTextureDDSRes texture("PIC_DDS");
    texture.setValid(true);
    bool loaded = false;
    // The level has no influence here: the image holds all its levels, and any request returns the
    // whole of it, magic and header included.
    const void* image = texture.get(loaded, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(texture.size(), fileGetSize(m_dds));
    EXPECT_EQ(std::memcmp(image, test::readFile(m_dds).data(), test::readFile(m_dds).size()), 0);
    EXPECT_EQ(texture.format(), ToglTextureDDS::FORMAT_DXT1);
    texture.unload(0, false);
    EXPECT_EQ(texture.size(), 0);
    EXPECT_EQ(texture.format(), 0u);
    loaded = false;
    EXPECT_NE(texture.get(loaded, 0), nullptr);
    EXPECT_TRUE(loaded);

    // "DDS_A" of the registries' file holds no DDS image.
    ToglTextureDDSRes bad("DDS_A");
    bad.setValid(true);
    loaded = false;
    EXPECT_EQ(bad.get(loaded, 0), nullptr);
    // loaded is true although nothing is returned, because the entry was read and only its content
    // turned out to be unusable. Callers must check the pointer and not rely on the flag. The
    // texture is now invalid, and the next get reports no further load.
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(bad.valid());
    loaded = false;
    EXPECT_EQ(bad.get(loaded, 0), nullptr);
    EXPECT_FALSE(loaded);
}

TEST_F(StoredTextureImages, DDSResourceExportKeepsOnlyWhatItWasAskedFor) {
    ToglTextureDDSRes texture("PIC_DDS");
    const std::string kept = dir.file("kept.dds");
    // No get comes before this: the DDS resource texture fetches its entry itself when it is
    // saved. With AwriteOriginal true both files stay, the unchanged DDS image and kept.bmp beside
    // it.
    ASSERT_TRUE(texture.save(kept, true));
    EXPECT_EQ(test::readFile(kept), test::readFile(m_dds));
    EXPECT_EQ(test::magickPixels(dir.file("kept.bmp")), test::magickPixels(m_dds + "[0]"));
    // Without the entry nothing is written, and a file already lying there stays.
    ToglTextureDDSRes missing("NOT_THERE");
    const std::string foreign = dir.write("foreign.dds", test::readFile(m_dds));
    // The entry has to be found before the target is touched; opening or removing the target first
    // would destroy a file that this call did not write.
    EXPECT_FALSE(missing.save(foreign, false));
    EXPECT_EQ(test::readFile(foreign), test::readFile(m_dds));
    EXPECT_FALSE(fileExists(dir.file("foreign.bmp")));
    // A target that cannot be written gives false.
    const std::string noFolder = dir.file("no/such/folder/x.dds");
    EXPECT_FALSE(texture.save(noFolder, false));
}

TEST_F(StoredTextureImages, BmpFileLoadsInTheTextureLayout) {
    // A 24-bit file written by ImageMagick: a red top row and a blue bottom row.
    const std::string file = dir.file("rows.bmp");
    test::runCommand(
        "/usr/bin/convert -size 2x2 xc:'#0000ff' -fill '#ff0000' -draw 'point 0,0' -draw 'point 1,0' "
        "-type truecolor BMP3:" +
        file);
    ToglTextureBmp texture(file);
    bool loaded = false;
    const auto* pixels = static_cast<const uint8_t*>(texture.get(loaded, 0));
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(loaded);
    // Bottom row first, red first, opaque.
    const std::vector<uint8_t> expected = {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), expected);
    const std::string copy = dir.file("copy.bmp");
    ASSERT_TRUE(texture.save(copy, false));
    EXPECT_EQ(test::magickPixels(copy), test::magickPixels(file));
    texture.unload(0, true);
    loaded = false;
    EXPECT_NE(texture.get(loaded, 0), nullptr);
    EXPECT_TRUE(loaded);

    // The same file packed as a 32-bit entry gives the resource texture the same pixels:
    // neither turned over nor with red and blue swapped.
    TEngineResourceImageServices services;
    // Set for the packing of the BMP file below and taken back afterwards, since the pointer
    // refers to a local variable of this test.
    setResourceImageServices(&services);
    const std::string packed = dir.file("rows.res");
    {
        TResourceWrite writer;
        writer.newFile(packed, 0, 0);
        ASSERT_EQ(writer.writeBMPFile("ROWS", file, RES_TYPE_BMP32, 0), 0);
        ASSERT_EQ(writer.close(), 0);
    }
    setResourceImageServices(nullptr);
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(packed, 0, error, true, true, 0, -1), 0) << error;
    ToglTextureRes fromEntry("ROWS");
    loaded = false;
    const auto* entryPixels = static_cast<const uint8_t*>(fromEntry.get(loaded, 0));
    ASSERT_NE(entryPixels, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(entryPixels, entryPixels + 16), expected);

    // The first file exists but is too short for a BMP header, the second does not exist. Both
    // give no pixels, and in contrast to a bad DDS entry loaded stays false.
    for (const std::string& bad : {dir.write("short.bmp", "BM"), dir.file("missing.bmp")}) {
        ToglTextureBmp none(bad);
        loaded = false;
        EXPECT_EQ(none.get(loaded, 0), nullptr) << bad;
        EXPECT_FALSE(loaded) << bad;
    }
}

} // namespace
} // namespace vx
