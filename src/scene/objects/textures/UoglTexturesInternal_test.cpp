/*
 * Tests textures that carry their image or definition inside the object: compressing pixels to DDS
 * data, stream round trips, refusal of damaged images, unloading, pixel layout, names, XML and
 * saving. Pictures come from a generated gradient, and ImageMagick decodes the written files, so
 * the results are checked by a reader outside the program. Stream tests write with one object,
 * alter the bytes where needed and read them back into another. Textures loaded through the
 * registry are checked in oglTextures, and files go to dir.
 */
#include "scene/objects/textures/UoglTexturesInternal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ImageJudge.h"
#include "OglRegistriesTest.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UXMLTag.h"

namespace vx {
namespace {

using InternalTextures = test::OglRegistriesTest;

// A picture of Awidth x Aheight pixels, blue first, rows top-down, with the given alpha.
std::vector<uint8_t> gradient(int32_t Awidth, int32_t Aheight, uint8_t Aalpha) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < Aheight; ++y) {
        for (int32_t x = 0; x < Awidth; ++x) {
            // Blue and red run against each other along x while green grows along y, so swapped
            // channels or flipped rows show up in a comparison. With a width of 64 the last column
            // has blue 63 * 255 / 64 = 251 and red 255 - 251 = 4.
            pixels.push_back(static_cast<uint8_t>(x * 255 / Awidth));
            pixels.push_back(static_cast<uint8_t>(y * 255 / Aheight));
            pixels.push_back(static_cast<uint8_t>(255 - x * 255 / Awidth));
            pixels.push_back(Aalpha);
        }
    }
    return pixels;
}

// The length is passed along because the data contains zero bytes, at which a plain C string would
// end. The result is a copy and outlives the stream.
std::string bytesOf(TDataStreamHeap& Astream) {
    return std::string(reinterpret_cast<const char*>(Astream.stream()),
                       static_cast<size_t>(Astream.getSize()));
}

TEST_F(InternalTextures, CompressionGivesTheWholeMipChain) {
    struct Case {
        uint8_t alpha;
        uint32_t format;
    };
    // The alpha of the picture decides the format: opaque pixels must come out as DXT1, half
    // transparent ones as DXT5.
    const Case cases[] = {{255, ToglTextureDDS::FORMAT_DXT1}, {128, ToglTextureDDS::FORMAT_DXT5}};
    for (const Case& test : cases) {
        const std::vector<uint8_t> pixels = gradient(64, 64, test.alpha);
        ToglTextureBMPDDSInternalInterface texture(64, 64, pixels.data());
        EXPECT_TRUE(texture.valid());
        EXPECT_EQ(texture.width(), 64);
        EXPECT_EQ(texture.height(), 64);
        // 64, 32, 16, 8, 4, 2 and 1 make seven levels.
        EXPECT_EQ(texture.mipmaps(), 7);
        EXPECT_EQ(texture.format(), test.format);
        bool loaded = false;
        const auto* image = static_cast<const uint8_t*>(texture.get(loaded, 0));
        ASSERT_NE(image, nullptr);
        // The image was made by the constructor, so get() has nothing to load and must not raise
        // the flag.
        EXPECT_FALSE(loaded);
        EXPECT_EQ(std::memcmp(image, "DDS ", 4), 0);
        // ImageMagick reads the written image with the picture's top level.
        const std::string file = dir.file("c.dds");
        ASSERT_TRUE(fileSave(file, image, texture.size()));
        std::string expected(reinterpret_cast<const char*>(pixels.data()), pixels.size());
        // The "[0]" picks the top level out of the chain, the one that has the size of the source.
        // DXT compression loses detail, so steps up to 24 are accepted instead of equality.
        EXPECT_LE(test::largestStep(test::magickPixels(file + "[0]"), expected), 24);
    }
    // No picture, no data.
    ToglTextureBMPDDSInternalInterface empty(0, 0, nullptr);
    EXPECT_FALSE(empty.valid());
    EXPECT_EQ(empty.size(), 0);
}

// Kinds that carry their image write the definition, the two integers and exactly the image
// bytes; the others write the definition alone. Reading gives them back byte for byte.
TEST_F(InternalTextures, StreamsAreByteExact) {
    const std::vector<uint8_t> pixels = gradient(12, 5, 255);
    ToglTextureBMPDDSInternal carried(12, 5, pixels.data());
    const std::string definition = "/m/wall.png,,false,0|0|0|0,0|0|0|0";
    carried.define(&definition);
    ASSERT_TRUE(carried.valid());
    TDataStreamHeap stream;
    carried.writeToStream(stream);
    const std::string bytes = bytesOf(stream);
    // The definition takes two bytes in front and two for each character. Its 34 characters make
    // head 70, so the width is at byte 70, the height at 74 and the image starts at 78.
    const size_t head = 2 + 2 * definition.size();
    ASSERT_EQ(bytes.size(), head + 8 + static_cast<size_t>(carried.size()));
    int32_t size[2] = {};
    std::memcpy(size, bytes.data() + head, 8);
    EXPECT_EQ(size[0], 12);
    EXPECT_EQ(size[1], 5);
    bool loaded = false;
    EXPECT_EQ(std::memcmp(bytes.data() + head + 8, carried.get(loaded, 0), carried.size()), 0);

    // The header's size wins over the two integers.
    std::string altered = bytes;
    // Just the two integers are spoiled, so the 12 and 5 expected below can come from nowhere but
    // the DDS header.
    const int32_t wrong[2] = {99, 98};
    std::memcpy(altered.data() + head, wrong, 8);
    for (const std::string* input : {&bytes, static_cast<const std::string*>(&altered)}) {
        TDataStreamHeap in(input->data(), static_cast<int64_t>(input->size()), 0);
        ToglTextureBMPDDSInternal back;
        back.loadFromStream(in);
        EXPECT_EQ(in.error(), 0);
        // The reader has to stop exactly behind the image. A wrong image length would leave bytes
        // over or run past the end, and whatever follows a texture in a larger stream would be
        // misread.
        EXPECT_EQ(in.getPosition(), in.getSize());
        EXPECT_TRUE(back.valid());
        EXPECT_EQ(back.definition(), definition);
        EXPECT_EQ(back.width(), 12);
        EXPECT_EQ(back.height(), 5);
        EXPECT_EQ(back.format(), carried.format());
        EXPECT_EQ(back.mipmaps(), carried.mipmaps());
        TDataStreamHeap again;
        back.writeToStream(again);
        // The altered input must come out as the original bytes too, because the integers are
        // written from the size found in the header and not from the 99 and 98 that were read.
        EXPECT_EQ(bytesOf(again), bytes);
    }

    std::vector<std::unique_ptr<ToglTexture>> plain;
    plain.push_back(std::make_unique<ToglTextureDDSInternalGenerated>());
    plain.push_back(std::make_unique<ToglTextureBMPDDSInternalGenerated>());
    plain.push_back(std::make_unique<ToglTextureBMPInternalGenerated>());
    for (auto& texture : plain) {
        texture->define(&definition);
        TDataStreamHeap out;
        texture->writeToStream(out);
        TDataStreamHeap only;
        // The expected bytes are a single wide string, so anything written before or after the
        // definition makes the comparison fail.
        only.writeWideStr(definition);
        EXPECT_EQ(bytesOf(out), bytesOf(only)) << texture->className();
    }
}

// A carried image that is no DXT image cannot be registered, and one whose header cannot be
// trusted stops the stream, whose following data could not be found.
TEST_F(InternalTextures, DamagedCarriedImagesAreNotRegistered) {
    const std::vector<uint8_t> pixels = gradient(8, 8, 255);
    ToglTextureBMPDDSInternal carried(8, 8, pixels.data());
    TDataStreamHeap stream;
    ToglTextures::writeTexToStream(carried, stream);
    const std::string good = bytesOf(stream);
    // The image is the last part of the stream, so its start follows from the end. That way the
    // test does not depend on how much the registry writes in front of it.
    const size_t image = good.size() - static_cast<size_t>(carried.size());
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
    };
    // The four magic bytes come before the header, hence the 4 in the offsets. Within the header
    // the mip count is at byte 24 and the format code at byte 80, which puts them at image + 28
    // and image + 84.
    const Case cases[] = {
        {"wrong magic", image, 0x11223344},
        {"other format", image + 4 + 80, 0x30315844},
        {"mip count near 2^31", image + 4 + 24, 0x7FFFFFF0},
    };
    for (const Case& test : cases) {
        // Every case starts from an undamaged copy, so exactly one value is wrong at a time.
        std::string bytes = good;
        std::memcpy(bytes.data() + test.offset, &test.value, 4);
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
        EXPECT_EQ(oglTextures->loadTexFromStream(in), nullptr) << test.name;
    }
    // The refused textures must not have left an entry behind. The unpatched stream is loaded
    // afterwards to show that the patched values alone caused the refusals.
    EXPECT_EQ(oglTextures->maxind(), 0);
    TDataStreamHeap in(good.data(), static_cast<int64_t>(good.size()), 0);
    ToglTexture* back = oglTextures->loadTexFromStream(in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->className(), std::string("ToglTextureBMPDDSInternal"));
}

TEST_F(InternalTextures, UnloadOnlyWhenForced) {
    const std::vector<uint8_t> pixels = gradient(8, 4, 255);
    ToglTextureBMPDDSInternalInterface dds(8, 4, pixels.data());
    TBitmapBuffer buffer = allocBitmapBuffer(8 * 4 * 4);
    ToglTextureBMPInternalInterface bmp(8, 4, std::move(buffer), false);
    for (ToglTexture* texture : std::initializer_list<ToglTexture*>{&dds, &bmp}) {
        bool loaded = false;
        // An unforced unload has to keep the image, because a texture built from passed pixels
        // cannot load them again. After the forced one get() returns null and reports no loading.
        texture->unload(0, false);
        EXPECT_NE(texture->get(loaded, 0), nullptr) << texture->className();
        texture->unload(0, true);
        EXPECT_EQ(texture->get(loaded, 0), nullptr) << texture->className();
        EXPECT_FALSE(loaded);
    }
    // Size and format must go together with the image, so that they do not describe data that is
    // no longer there.
    EXPECT_EQ(dds.size(), 0);
    EXPECT_EQ(dds.format(), 0u);
}

TEST_F(InternalTextures, PixelsAreTakenOverInTheTexturesLayout) {
    // Two rows of one pixel: blue first, rows bottom-up.
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const bool rgb : {false, true}) {
        TBitmapBuffer buffer = allocBitmapBuffer(8);
        std::memcpy(buffer.get(), source, 8);
        // The address is noted before the buffer is moved away. Finding it again in get() shows
        // that the texture took the buffer over without copying, even when the colours had to be
        // swapped.
        const uint8_t* address = buffer.get();
        ToglTextureBMPInternalInterface texture(1, 2, std::move(buffer), rgb);
        EXPECT_TRUE(texture.valid());
        bool loaded = false;
        const auto* pixels = static_cast<const uint8_t*>(texture.get(loaded, 0));
        EXPECT_EQ(pixels, address) << rgb;
        // With rgb set, the first and third byte of a pixel change places and alpha stays: 1 2 3 4
        // becomes 3 2 1 4. The order of the rows is the same in both cases.
        const std::vector<uint8_t> expected =
            rgb ? std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8} : std::vector<uint8_t>(source, source + 8);
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), expected) << rgb;
    }
    // A memory bitmap (top-down, blue first) is converted in place and left empty.
    TBitmapMemory bitmap;
    bitmap.setDataCopy(source, 1, 2, 1, false);
    ToglTextureBMPInternalInterface texture(bitmap);
    EXPECT_FALSE(bitmap.hasData());
    bool loaded = false;
    const auto* pixels = static_cast<const uint8_t*>(texture.get(loaded, 0));
    // Both conversions happen here: the lower row 5 6 7 8 moves to the front, and swapping blue
    // and red turns it into 7 6 5 8, followed by 3 2 1 4.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), (std::vector<uint8_t>{7, 6, 5, 8, 3, 2, 1, 4}));

    ToglTextureBMPInternalInterface copy;
    copy.assign(texture);
    EXPECT_EQ(copy.width(), 1);
    const auto* copied = static_cast<const uint8_t*>(copy.get(loaded, 0));
    ASSERT_NE(copied, nullptr);
    // The copy needs a buffer of its own with equal bytes, or unloading one texture would take the
    // pixels from the other.
    EXPECT_NE(copied, pixels);
    EXPECT_EQ(std::memcmp(copied, pixels, 8), 0);
}

TEST_F(InternalTextures, NamesAndXml) {
    const std::string definition = "/models/roof.png,/models/mask.png,true,1|1|1|1,0|0|0|0";
    ToglTextureDDSInternalGenerated dds;
    ToglTextureBMPInternalGenerated bmp;
    EXPECT_TRUE(dds.define(&definition));
    EXPECT_TRUE(bmp.define(&definition));
    // The name starts behind the last slash of the whole definition. With two paths this leaves
    // the mask's name and the parameters after it, and the name of the first picture drops out.
    EXPECT_EQ(dds.getTextureFilename(0), "mask.png,true,1|1|1|1,0|0|0|0.dds");
    EXPECT_EQ(bmp.getTextureFilename(0), "mask.png,true,1|1|1|1,0|0|0|0.bmp");
    const std::string simple = "/models/roof.png";
    dds.define(&simple);
    EXPECT_EQ(dds.getTextureFilename(0), "roof.png.dds");
    // Just the last extension is exchanged, so the ".png" of the picture stays in the name.
    EXPECT_EQ(ToglTexture::getExportFilename(dds.getTextureFilename(0)), "roof.png.bmp");
    EXPECT_EQ(dds.getConstruction(' '), "TDDSI /models/roof.png");
    // The new definition went to dds alone, so bmp still answers with the long one.
    EXPECT_EQ(bmp.getConstruction('_'), "TBI_" + definition);
    EXPECT_EQ(dds.getInfo(0), simple);
    EXPECT_TRUE(dds.equal(&simple));
    const std::string upper = "/models/ROOF.png";
    // Definitions are compared with regard to case.
    EXPECT_FALSE(dds.equal(&upper));

    // Not described in XML: nothing written, nothing read, nothing registered.
    for (const char* kind : {"ToglTextureDDSInternalGenerated", "ToglTextureDDSInternal",
                             "ToglTextureBMPDDSInternalGenerated", "ToglTextureBMPDDSInternal"}) {
        std::unique_ptr<ToglTexture> texture = ToglTextures::createTexture(kind);
        ASSERT_NE(texture, nullptr) << kind;
        texture->define(&simple);
        TXMLTag tag("texture");
        ToglTextures::saveTex(*texture, tag);
        // The texture has a definition, yet the tag holds a single parameter, and loadTex() must
        // refuse such a tag.
        EXPECT_EQ(tag.getParamCount(), 1) << kind;
        EXPECT_EQ(oglTextures->loadTex(tag), nullptr) << kind;
    }
}

// The DDS file is written, converted to BMP and removed unless kept; a texture without an
// image writes nothing and leaves a file at the target alone.
TEST_F(InternalTextures, SaveConvertsAndDeletesOnlyItsOwnFile) {
    const std::vector<uint8_t> pixels = gradient(16, 8, 255);
    ToglTextureBMPDDSInternalInterface texture(16, 8, pixels.data());
    // Both BMP files show the top level as ImageMagick decodes the kept DDS file.
    for (const bool original : {true, false}) {
        const std::string file = dir.file(original ? "kept.dds" : "gone.dds");
        ASSERT_TRUE(texture.save(file, original));
        EXPECT_EQ(fileExists(file), original);
        const std::string bmp = ToglTexture::getExportFilename(file);
        // The pass that keeps its file runs first, so kept.dds can serve as reference in both.
        // Both sides decode the same compressed data, so a step of 1 is enough here, where the
        // comparison with the source needed 24.
        EXPECT_LE(
            test::largestStep(test::magickPixels(bmp), test::magickPixels(dir.file("kept.dds") + "[0]")), 1);
    }
    // Saved under the picture's own name, the picture takes the DDS file's place.
    const std::string named = dir.file("named.bmp");
    // The export name of named.bmp is named.bmp itself. Although the DDS file is not to be kept,
    // deleting it here would delete the converted picture.
    ASSERT_TRUE(texture.save(named, false));
    EXPECT_LE(test::largestStep(test::magickPixels(named), test::magickPixels(dir.file("kept.dds") + "[0]")),
              1);
    const std::string foreign = dir.write("foreign.dds", "not ours");
    ToglTextureDDSInternalGenerated empty;
    EXPECT_FALSE(empty.save(foreign, false));
    EXPECT_EQ(test::readFile(foreign), "not ours");

    ToglTextureBMPInternalInterface bitmap(16, 8, allocBitmapBuffer(16 * 8 * 4), false);
    ASSERT_TRUE(bitmap.save(dir.file("b.bmp"), false));
    // The buffer was never filled, so the size of the written picture is compared and not its
    // colours.
    EXPECT_EQ(test::runCommand("/usr/bin/convert " + dir.file("b.bmp") + " -format %wx%h info:"), "16x8");
}

} // namespace
} // namespace vx
