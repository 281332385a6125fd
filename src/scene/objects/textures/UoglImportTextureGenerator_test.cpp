/*
 * Checks the text form of an import texture definition and the generators that turn such a
 * definition into a texture. The definition tests work on plain objects, while the
 * TextureGenerators tests write small pictures with ImageMagick into the fixture's directory and
 * hand their paths to a generator. Results are judged by class name, by the number of entries in
 * the process-wide oglTextures, and by pixels or bytes compared with the source picture. Registry,
 * log and directory are shared by the steps of a test, so a reset or a deleted file affects what
 * follows.
 */
#include "scene/objects/textures/UoglImportTextureGenerator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "ImageJudge.h"
#include "OglRegistriesTest.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "scene/objects/textures/UoglTexturesInternal.h"

namespace vx {
namespace {

// The text has five fields split by commas: image path, alpha image path, calculation flag, key
// colour and delta colour, each colour as four numbers split by bars. An untouched definition must
// survive writing and reading without gaining a path or the flag.
TEST(ToglImportTextureGeneratorDefinition, FreshRecordText) {
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    EXPECT_EQ(definition.getDefinition(), ",,false,0|0|0|0,0|0|0|0");
    ToglImportTextureGeneratorDefinition back;
    back.init();
    back.setDefinition(definition.getDefinition());
    EXPECT_FALSE(back.hasTex());
    EXPECT_FALSE(back.hasTexAlpha());
    EXPECT_FALSE(back.m_alphaCalc);
}

TEST(ToglImportTextureGeneratorDefinition, TextRoundTrip) {
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    definition.defineTexAlphaCalc("/models/roof tiles.png", "/models/mask.png",
                                  ToglColor{1, 0.5f, 0.333f, 0.25f}, ToglColor{0.02f, 0.02f, 0.02f, 0});
    const std::string text = definition.getDefinition();
    // The space in the path stays as it is, without quotes, and 0.333 is written as 0.33.
    EXPECT_EQ(text, "/models/roof tiles.png,/models/mask.png,true,1|0.5|0.33|0.25,0.02|0.02|0.02|0");
    ToglImportTextureGeneratorDefinition back;
    back.init();
    back.setDefinition(text);
    EXPECT_EQ(back.m_tex, "/models/roof tiles.png");
    EXPECT_EQ(back.m_texAlpha, "/models/mask.png");
    EXPECT_TRUE(back.m_alphaCalc);
    // The text holds the rounded 0.33, so the value read back differs from the 0.333 put in. Only
    // the text is stable: writing it again gives the same string, which matters because the
    // generators tell definitions apart by it.
    EXPECT_NEAR(back.m_alphaKey.b, 0.33f, 1e-6);
    EXPECT_NEAR(back.m_alphaKey.a, 0.25f, 1e-6);
    EXPECT_NEAR(back.m_alphaDelta.r, 0.02f, 1e-6);
    EXPECT_EQ(back.getDefinition(), text);
}

TEST(ToglImportTextureGeneratorDefinition, ReadingTable) {
    struct Case {
        const char* text;
        const char* tex;
        const char* texAlpha;
        bool calc;
    };
    // Blanks around a path are dropped, and X and JA count as true while 1 does not. In the second
    // row the comma moves every later field by one: x.png lands in the flag's place and reads as
    // false, and true lands in the key colour's place.
    const Case cases[] = {
        {" a.png , b.png ,X,1|1|1|1,0|0|0|0", "a.png", "b.png", true},
        {"a,b.png,x.png,true", "a", "b.png", false}, // a comma in a path ends the field
        {"a.png,,1", "a.png", "", false},
        {"a.png,,JA", "a.png", "", true},
        {"", "", "", false},
    };
    for (const Case& test : cases) {
        ToglImportTextureGeneratorDefinition definition;
        definition.init();
        // The flag starts as true so that the rows expecting false prove that reading overwrites
        // it; even the empty text must clear it.
        definition.setAlphaCalc(true);
        definition.setDefinition(test.text);
        EXPECT_EQ(definition.m_tex, test.tex) << test.text;
        EXPECT_EQ(definition.m_texAlpha, test.texAlpha) << test.text;
        EXPECT_EQ(definition.m_alphaCalc, test.calc) << test.text;
    }
}

// defineTexAlpha replaces the two paths and leaves the flag and the key colour set before it. done
// then empties both paths.
TEST(ToglImportTextureGeneratorDefinition, DefineTexAlphaKeepsTheCalculation) {
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    definition.setAlphaCalc(true);
    definition.setAlphaKey(ToglColor{1, 0, 0, 0.5f});
    definition.defineTexAlpha("i.png", "a.png");
    EXPECT_TRUE(definition.m_alphaCalc);
    EXPECT_EQ(definition.m_alphaKey.r, 1.0f);
    EXPECT_TRUE(definition.hasTexAlpha());
    definition.done();
    EXPECT_FALSE(definition.hasTex());
    EXPECT_FALSE(definition.hasTexAlpha());
}

// --- generators ----------------------------------------------------------------------

class TextureGenerators : public test::OglRegistriesTest {
protected:
    // Writes a picture with ImageMagick and gives its path.
    std::string picture(const std::string& Aname, const std::string& Aarguments) {
        const std::string path = dir.file(Aname);
        // A trailing colon belongs to a format prefix of ImageMagick, which must touch the path:
        // PNG24: becomes PNG24:/dir/wall.png. Without a prefix a blank separates the arguments
        // from the path, and the file extension picks the format.
        test::runCommand("/usr/bin/convert " + Aarguments + (Aarguments.ends_with(':') ? "" : " ") + path);
        return path;
    }

    // Leaves the calculation flag as init sets it, false, so alpha can come only from the alpha
    // image and not from a key colour.
    static ToglImportTextureGeneratorDefinition definitionOf(const std::string& Atex,
                                                             const std::string& Aalpha = "") {
        ToglImportTextureGeneratorDefinition definition;
        definition.init();
        definition.defineTexAlpha(Atex, Aalpha);
        return definition;
    }

    // The pixels of a plain texture as ImageMagick orders them: blue first, rows top-down.
    static std::string bgraOf(ToglTexture& Atexture) {
        bool loaded = false;
        const auto* pixels = static_cast<const uint8_t*>(Atexture.get(loaded, 0));
        std::string bgra;
        // Without image data the result is empty, so a comparison with real pixels fails instead
        // of reading through null.
        if (!pixels)
            return bgra;
        const int32_t width = Atexture.width();
        // The texture holds its bottom row first, so the walk starts at the last row in memory.
        // For a 6 x 4 picture the first pixel taken is at byte (3 * 6 + 0) * 4 = 72.
        for (int32_t row = Atexture.height() - 1; row >= 0; --row) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* pixel = pixels + (static_cast<size_t>(row) * width + x) * 4;
                // Memory order is red, green, blue, alpha; bytes 0 and 2 change places to match
                // ImageMagick's output.
                bgra += {static_cast<char>(pixel[2]), static_cast<char>(pixel[1]),
                         static_cast<char>(pixel[0]), static_cast<char>(pixel[3])};
            }
        }
        return bgra;
    }

    // Counts the log lines that have exactly this flag and contain the given text; the comparison
    // adds 1 for a match and 0 otherwise.
    int lines(int32_t Aflag, const std::string& Apart) const {
        int n = 0;
        for (const auto& line : log.lines)
            n += line.first == Aflag && line.second.find(Apart) != std::string::npos;
        return n;
    }
};

TEST_F(TextureGenerators, OneTexturePerDefinitionText) {
    const std::string png = picture("wall.png", "-size 8x8 gradient:'#ff2000-#0030c0' PNG24:");
    ToglImportTextureGenerator generator(true);
    ToglTexture* first = generator.searchAndGenerateTexture(definitionOf(png));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->className(), std::string("ToglTextureBMPDDSInternalGenerated"));
    EXPECT_EQ(static_cast<ToglTextureDDS*>(first)->format(), ToglTextureDDS::FORMAT_DXT1);
    EXPECT_EQ(first->width(), 8);
    // A definition built anew from the same path has the same text, so the registered texture
    // comes back and the count stays at 1.
    EXPECT_EQ(generator.searchAndGenerateTexture(definitionOf(png)), first);
    EXPECT_EQ(oglTextures->maxind(), 1);
    // Another delta is another definition.
    ToglImportTextureGeneratorDefinition other = definitionOf(png);
    // The flag is still false, so the delta is not needed for the alpha, yet it is part of the
    // text and is enough for a separate entry.
    other.setAlphaDelta(ToglColor{0.1f, 0.1f, 0.1f, 0});
    ToglTexture* second = generator.searchAndGenerateTexture(other);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(oglTextures->maxind(), 2);
    // A missing file makes nothing.
    EXPECT_EQ(generator.searchAndGenerateTexture(definitionOf(dir.file("none.png"))), nullptr);
    EXPECT_EQ(oglTextures->maxind(), 2);
}

// The generator's setting decides only how decoded pictures are kept, compressed as DDS or as
// plain pixels. A file taken as DDS bytes gives the same kind under both settings.
TEST_F(TextureGenerators, KindsByImageAndSetting) {
    const std::string png = picture("wall.png", "-size 6x4 gradient:'#ff2000-#0030c0' PNG24:");
    const std::string dds =
        picture("wall.dds", "-size 8x8 gradient:'#ff2000-#0030c0' -define dds:compression=dxt1");
    const std::string upper = dir.file("upper.DDS");
    // The copy has the same bytes as wall.dds, so a different kind can only come from the
    // extension.
    ASSERT_TRUE(fileCopy(dds, upper));
    struct Case {
        std::string file;
        bool dds;
        const char* kind;
    };
    const Case cases[] = {
        {png, true, "ToglTextureBMPDDSInternalGenerated"},
        {png, false, "ToglTextureBMPInternalGenerated"},
        {dds, true, "ToglTextureDDSInternalGenerated"},
        {dds, false, "ToglTextureDDSInternalGenerated"},
        // Only the lower-case extension is taken as DDS bytes; the engine decodes the rest.
        {upper, true, "ToglTextureBMPDDSInternalGenerated"},
    };
    for (const Case& test : cases) {
        // Empties the registry so that no texture from an earlier case is left when the next
        // setting is tried.
        oglTextures->reset();
        ToglImportTextureGenerator generator(test.dds);
        ToglTexture* texture = generator.generateTexture(definitionOf(test.file));
        ASSERT_NE(texture, nullptr) << test.file;
        EXPECT_EQ(texture->className(), std::string(test.kind)) << test.file;
        // Four characters hold the whole prefix and the spacer of the plain kind, but just the
        // common beginning of the DDS kinds.
        EXPECT_EQ(texture->getConstruction(' ').substr(0, 4),
                  test.kind == std::string("ToglTextureBMPInternalGenerated") ? "TBI " : "TDDS");
    }
    // The DDS file's bytes as they are; the pixels in the textures' layout.
    ToglImportTextureGenerator generator(false);
    auto* ddsTexture = dynamic_cast<ToglTextureDDS*>(generator.generateTexture(definitionOf(dds)));
    ASSERT_NE(ddsTexture, nullptr);
    bool loaded = false;
    // The length is passed explicitly because DDS data contains zero bytes, which would end a
    // string built from the pointer alone.
    EXPECT_EQ(std::string(static_cast<const char*>(ddsTexture->get(loaded, 0)), ddsTexture->size()),
              test::readFile(dds));
    ToglTexture* plain = generator.generateTexture(definitionOf(png));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(bgraOf(*plain), test::magickPixels(png));
}

TEST_F(TextureGenerators, ImagesAreFoundBesideRelativePaths) {
    const std::string png = picture("wall.png", "-size 4x4 xc:red PNG24:");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The expected names are relative, so the working directory must be the one that holds the
    // picture.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // Leading parent steps are dropped, with either slash, and the rest is looked up from the
    // working directory. A parent step after a folder name, as in the last of these checks, is not
    // resolved and gives an empty result.
    EXPECT_EQ(ToglImportTextureGenerator::findImageFile("..\\..\\wall.png"), "wall.png");
    EXPECT_EQ(ToglImportTextureGenerator::findImageFile("../wall.png"), "wall.png");
    EXPECT_EQ(ToglImportTextureGenerator::findImageFile("..\\none.png"), "");
    EXPECT_EQ(ToglImportTextureGenerator::findImageFile("sub\\..\\wall.png"), "");
    ToglImportTextureGenerator generator(true);
    EXPECT_NE(generator.generateTexture(definitionOf("..\\..\\wall.png")), nullptr);
    // The working directory belongs to the whole process, so later tests need it put back. The
    // checks since the change are EXPECTs, which do not leave the function, so this line is
    // reached even when one fails.
    ASSERT_EQ(chdir(saved), 0);
}

// The alpha of an alpha image (resampled to the texture's size when it differs) and of a key
// colour; the texture's colours stay.
TEST_F(TextureGenerators, AlphaModes) {
    const std::string tex = picture("tex.png", "-size 8x8 gradient:'#ff2000-#0030c0' PNG24:");
    const std::string texPixels = test::magickPixels(tex);
    // Left half transparent, right half opaque, at three sizes: equal, large enough for the
    // cubic resampling, and too small for it (2 x 2).
    const std::string same = picture(
        "same.png", "-size 8x8 xc:black -alpha set -fill 'rgba(0,0,0,0)' -draw 'color 0,0 reset' -fill "
                    "'rgba(0,0,0,1)' -draw 'rectangle 4,0 7,7' PNG32:");
    const std::string tiny =
        picture("tiny.png", "-size 2x2 xc:'rgba(0,0,0,0)' -fill 'rgba(0,0,0,1)' -draw 'point 1,0' -draw "
                            "'point 1,1' PNG32:");
    struct Case {
        std::string alpha;
        const char* name;
    };
    for (const Case& test : {Case{same, "same size"}, Case{tiny, "2 x 2"}}) {
        // With false the texture keeps plain pixels, so colours and alpha can be compared exactly;
        // DXT compression would alter them.
        ToglImportTextureGenerator generator(false);
        ToglTexture* texture = generator.generateTexture(definitionOf(tex, test.alpha));
        ASSERT_NE(texture, nullptr) << test.name;
        const std::string bgra = bgraOf(*texture);
        ASSERT_EQ(bgra.size(), texPixels.size()) << test.name;
        for (size_t i = 0; i < bgra.size(); i += 4) {
            // Turns a byte offset into a column: i = 52 is pixel 13, which is column 5 of the
            // second row and must be opaque.
            const size_t x = (i / 4) % 8;
            EXPECT_EQ(bgra.compare(i, 3, texPixels, i, 3), 0) << test.name << " colour " << i / 4;
            // The 2 x 2 mask must give the same hard edge as the mask of equal size: column 3 is 0
            // and column 4 is 255, with no blended values between.
            EXPECT_EQ(static_cast<uint8_t>(bgra[i + 3]), x < 4 ? 0 : 255) << test.name << " pixel " << i / 4;
        }
    }
    const std::string big = picture("big.png", "-size 16x16 xc:'rgba(0,0,0,0.5)' PNG32:");
    ToglImportTextureGenerator generator(false);
    ToglTexture* resampled = generator.generateTexture(definitionOf(tex, big));
    ASSERT_NE(resampled, nullptr);
    const std::string bgra = bgraOf(*resampled);
    // Starts at 3 and steps by 4 to visit the alpha bytes alone. Half of 255 is 127.5, so the
    // tolerance of 1 accepts rounding either way.
    for (size_t i = 3; i < bgra.size(); i += 4)
        EXPECT_NEAR(static_cast<uint8_t>(bgra[i]), 128, 1) << i / 4;

    // Key colour: exactly the key becomes transparent, the rest takes the key's alpha.
    const std::string keyed =
        picture("keyed.png", "-size 4x1 xc:'#ff00ff' -fill '#fe00ff' -draw 'point 1,0' -fill "
                             "'#00ff00' -draw 'point 2,0' PNG24:");
    ToglImportTextureGeneratorDefinition definition;
    definition.init();
    definition.defineTexAlphaCalc(keyed, "", ToglColor{1, 0, 1, 0.5f}, ToglColor{0, 0, 0, 0});
    ToglTexture* key = generator.generateTexture(definition);
    ASSERT_NE(key, nullptr);
    const std::string keyBgra = bgraOf(*key);
    // With a zero delta only #ff00ff itself matches, at pixels 0 and 3. Pixel 1 is one step off in
    // red and is not the key, so like the green pixel 2 it takes the key's alpha: 0.5 * 255 =
    // 127.5, kept as 127.
    const uint8_t expected[4] = {0, 127, 127, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<uint8_t>(keyBgra[i * 4 + 3]), expected[i]) << i;
    // The key against a separate alpha image of the same size: the colours stay the
    // texture's.
    const std::string grey = picture("grey.png", "-size 4x1 xc:'#808080' PNG24:");
    // The pictures change roles: grey gives the colours and keyed is searched for the key, so the
    // alpha row is the same as before while blue stays 0x80.
    definition.defineTexAlphaCalc(grey, keyed, ToglColor{1, 0, 1, 0.5f}, ToglColor{0, 0, 0, 0});
    ToglTexture* separate = generator.generateTexture(definition);
    ASSERT_NE(separate, nullptr);
    const std::string separateBgra = bgraOf(*separate);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(separateBgra[i * 4 + 3]), expected[i]) << i;
        EXPECT_EQ(static_cast<uint8_t>(separateBgra[i * 4]), 0x80) << i;
    }
}

// A DDS picture has no pixels to take alpha from or give alpha to: it is used as it is.
TEST_F(TextureGenerators, DDSPicturesSkipTheAlphaStep) {
    const std::string dds =
        picture("wall.dds", "-size 8x8 gradient:'#ff2000-#0030c0' -define dds:compression=dxt1");
    const std::string png = picture("mask.png", "-size 8x8 xc:'rgba(0,0,0,0.5)' PNG32:");
    ToglImportTextureGeneratorDefinition keyOnly;
    keyOnly.init();
    keyOnly.defineTexAlphaCalc(dds, "", ToglColor{1, 0, 0, 1}, ToglColor{});
    // Covers a DDS texture with an alpha image, a DDS file as the alpha image, and a DDS texture
    // with a key colour alone.
    const ToglImportTextureGeneratorDefinition cases[] = {definitionOf(dds, png), definitionOf(png, dds),
                                                          keyOnly};
    for (const auto& definition : cases) {
        ToglImportTextureGenerator generator(true);
        // The count is taken afresh for each case because warnings add up over the loop; each
        // definition must add exactly one and still give a texture.
        const int before = warnings();
        ToglTexture* texture = generator.generateTexture(definition);
        ASSERT_NE(texture, nullptr) << definition.getDefinition();
        EXPECT_EQ(warnings(), before + 1) << definition.getDefinition();
    }
}

// Generated textures keep only their definition in a stream and are made again from the
// image files when it is read, or not at all when the files are gone.
TEST_F(TextureGenerators, RegenerationAfterStreamLoad) {
    const std::string png = picture("wall.png", "-size 8x8 gradient:'#ff2000-#0030c0' PNG24:");
    const std::string dds =
        picture("wall.dds", "-size 8x8 gradient:'#20ff00-#0030c0' -define dds:compression=dxt5");
    ToglImportTextureGenerator generator(true);
    std::vector<ToglTexture*> made = {generator.generateTexture(definitionOf(png)),
                                      generator.generateTexture(definitionOf(dds))};
    TDataStreamHeap stream;
    std::vector<std::string> images;
    for (ToglTexture* texture : made) {
        ASSERT_NE(texture, nullptr);
        // Writes the two records one after the other; they are read back in this order below.
        ToglTextures::writeTexToStream(*texture, stream);
        bool loaded = false;
        const auto* texDDS = static_cast<ToglTextureDDS*>(texture);
        // Keeps copies of the data, because after the reset below the list of made textures serves
        // only for its length.
        images.emplace_back(static_cast<const char*>(texture->get(loaded, 0)), texDDS->size());
    }
    const std::string bytes(reinterpret_cast<const char*>(stream.stream()), stream.getSize());
    // The pass with the files must come first, since the other one deletes them.
    for (const bool filesThere : {true, false}) {
        // With an empty registry the load cannot return an equal texture that is already
        // registered, so it has to go through the image files.
        oglTextures->reset();
        if (!filesThere) {
            fileDeleteRetry(png);
            fileDeleteRetry(dds);
        }
        // Drops the lines of the pass before, so that the counts of 1 below belong to this pass.
        log.lines.clear();
        TDataStreamHeap in(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
        for (size_t i = 0; i < made.size(); ++i) {
            ToglTexture* back = oglTextures->loadTexFromStream(in);
            // A missing image gives null but no stream error: the record itself was read
            // completely, so the next one can still be read.
            EXPECT_EQ(in.error(), 0);
            if (!filesThere) {
                EXPECT_EQ(back, nullptr);
                continue;
            }
            ASSERT_NE(back, nullptr);
            bool loaded = false;
            EXPECT_EQ(std::string(static_cast<const char*>(back->get(loaded, 0)),
                                  static_cast<ToglTextureDDS*>(back)->size()),
                      images[i]);
        }
        EXPECT_EQ(oglTextures->maxind(), filesThere ? 2 : 0);
        // The registry's generator reports each file it read or missed.
        EXPECT_EQ(lines(filesThere ? PROCESSLOG_DUMP : PROCESSLOG_ERROR, png), 1) << filesThere;
        EXPECT_EQ(lines(filesThere ? PROCESSLOG_DUMP : PROCESSLOG_ERROR, dds), 1) << filesThere;
    }
}

// The setting is false here, yet the result is a DDS kind: for pixels handed over in memory the
// setting does not matter.
TEST_F(TextureGenerators, RawPixelsAreAlwaysCompressed) {
    ToglImportTextureGenerator generator(false);
    // 4 x 4 pixels of 4 bytes are 64 bytes, the size the second call below also passes.
    TBitmapBuffer pixels = allocBitmapBuffer(4 * 4 * 4);
    std::memset(pixels.get(), 0x80, 4 * 4 * 4);
    ToglTexture* texture = generator.searchAndGenerateTexture("facade 7", 4, 4, std::move(pixels));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->className(), std::string("ToglTextureBMPDDSInternal"));
    EXPECT_EQ(texture->getConstruction(' '), "TDDSI facade 7");
    EXPECT_EQ(static_cast<ToglTextureDDS*>(texture)->format(), ToglTextureDDS::FORMAT_DXT5);
    // The name is already registered with this size, so the first texture is returned although
    // another buffer comes with the call.
    EXPECT_EQ(generator.searchAndGenerateTexture("facade 7", 4, 4, allocBitmapBuffer(64)), texture);
    EXPECT_EQ(oglTextures->maxind(), 1);
}

} // namespace
} // namespace vx
