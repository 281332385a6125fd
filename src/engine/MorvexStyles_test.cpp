// Fonts, pens, image sources, textures and materials through the binding: what each keeps,
// what each makes, and the pixels of a texture's image source against ImageMagick's. Every
// test gives back each engine reference it took.

#include <gtest/gtest.h>

#include <string>

#include "ImageJudge.h"
#include "TestSupport.h"
#include "engine/binding/images.h"
#include "engine/binding/meshes.h"
#include "engine/binding/styles.h"
#include "engine/binding/values.h"
#include "morvex/mesh/Geometry3D.h"

namespace vx {
namespace {

// The count is taken before each test and compared afterwards, not held to zero, so references
// that were alive earlier do not disturb the result.
class DrawingStyles : public ::testing::Test {
protected:
    void SetUp() override { m_live = mvx_LiveReferences(); }
    // Runs after the test body has returned, when its local wrappers are already destroyed. It
    // also runs when an ASSERT has left the body early.
    void TearDown() override { EXPECT_EQ(mvx_LiveReferences(), m_live) << "engine references left behind"; }

private:
    int64_t m_live = 0;
};

TEST_F(DrawingStyles, FontAndPenAreEngineObjects) {
    TFont font;
    TPen pen;
    // Zero would mean no engine object. Both wrappers are alive here, so differing ids cannot come
    // from one id being used twice in turn.
    EXPECT_NE(font.m_classID, 0);
    EXPECT_NE(pen.m_classID, 0);
    EXPECT_NE(font.m_classID, pen.m_classID);
}

TEST_F(DrawingStyles, TextureOfAFileTilesAndNamesTheFile) {
    // The test creates no such file. The path alone is enough for the name and the image source;
    // only GetImage, tested below, needs a file that opens.
    TLocation location("/data/maps/grass.png");
    TTexture texture(&location);
    EXPECT_TRUE(texture.HasLocation());
    EXPECT_TRUE(texture.IsTiling());
    EXPECT_EQ(texture.GetName(), "grass.png");
    EXPECT_EQ(texture.GetLocation()->GetResolved(), "/data/maps/grass.png");
    ASSERT_TRUE(texture.HasImageSource());
    auto source = texture.GetImageSource();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->HasLocation());
    EXPECT_EQ(source->GetLocation()->GetResolved(), "/data/maps/grass.png");
    // The texture keeps a copy: the caller's location may change afterwards.
    location.SetLocationString("/elsewhere/sand.jpg");
    EXPECT_EQ(texture.GetLocation()->GetResolved(), "/data/maps/grass.png");

    // Without a location the object getters give null, while the name is an empty string. Tiling
    // is off too, unlike in a texture made from a file.
    TTexture empty;
    EXPECT_FALSE(empty.HasLocation());
    EXPECT_FALSE(empty.HasImageSource());
    EXPECT_FALSE(empty.IsTiling());
    EXPECT_EQ(empty.GetLocation(), nullptr);
    EXPECT_EQ(empty.GetImageSource(), nullptr);
    EXPECT_EQ(empty.GetName(), "");
}

TEST_F(DrawingStyles, ImageSourceGivesTheFilesPixels) {
    test::TTempDir dir;
    const std::string path = dir.file("stripes.png");
    // The gradient runs from top to bottom, so rows in the wrong order would show. Unequal sides
    // reveal a swapped width and height, and PNG32 forces four channels.
    test::runCommand("/usr/bin/convert -size 9x5 gradient:'#ff2000-#0030c0' PNG32:" + path);
    TLocation location(path);
    TTexture texture(&location);
    auto image = texture.GetImageSource()->GetImage();
    ASSERT_NE(image, nullptr);
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(image->TryGetDimensionInPixel(width, height));
    ASSERT_EQ(width, 9u);
    ASSERT_EQ(height, 5u);
    // Four bytes for each pixel and no padding between rows: 9 * 5 * 4 = 180 bytes. The call below
    // gets the bare address, so the buffer must have its full size beforehand.
    std::string pixels(9 * 5 * 4, '\0');
    int32_t format = 11;
    ASSERT_TRUE(image->TryGetPixelsInto(reinterpret_cast<int64_t>(pixels.data()), format, 9, 5, 0));
    EXPECT_EQ(test::largestStep(pixels, test::magickPixels(path)), 0);

    // No file, or one no reader opens: no image.
    TImageSource empty;
    EXPECT_FALSE(empty.HasLocation());
    EXPECT_EQ(empty.GetImage(), nullptr);
    TLocation missing(dir.file("missing.png"));
    // The image source exists even for a missing file; only its image is null. The temporaries die
    // at the end of the statement, before the references are counted.
    EXPECT_EQ(TTexture(&missing).GetImageSource()->GetImage(), nullptr);
}

TEST_F(DrawingStyles, MaterialsByNameColourAndTexture) {
    auto named = TMaterial::Factory::Get(std::string("{0A1B2C3D-0000-4000-8000-00000000002A}"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetName(), "{0A1B2C3D-0000-4000-8000-00000000002A}");
    EXPECT_FALSE(named->HasTexture());
    EXPECT_EQ(named->GetTexture(), nullptr);
    auto black = named->GetColor();
    ASSERT_NE(black, nullptr);
    // Bytes cannot be negative, so a sum of zero proves that all three are zero. A material known
    // only by name is thus opaque black.
    EXPECT_EQ(black->GetRedByte() + black->GetGreenByte() + black->GetBlueByte(), 0);
    EXPECT_EQ(black->GetAlpha(), 1.0);

    TColor4 red(1, 0, 0, 0.5);
    auto coloured = TMaterial::Factory::Get(&red);
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->GetName(), "");
    red.Sett(0, 1, 0, 1); // the material keeps its own copy
    auto kept = coloured->GetColor();
    EXPECT_EQ(kept->GetRedByte(), 255);
    EXPECT_EQ(kept->GetGreenByte(), 0);
    EXPECT_EQ(kept->GetAlpha(), 0.5);
    // The cast picks the overload, since a bare nullptr would fit the colour and the texture
    // pointer alike.
    EXPECT_EQ(TMaterial::Factory::Get(static_cast<const TColor4*>(nullptr)), nullptr);

    TLocation location("/data/maps/brick.jpg");
    TTexture texture(&location);
    auto textured = TMaterial::Factory::Get(&texture);
    ASSERT_NE(textured, nullptr);
    EXPECT_TRUE(textured->HasTexture());
    EXPECT_EQ(textured->GetName(), "brick.jpg");
    EXPECT_EQ(textured->GetTexture()->GetName(), "brick.jpg");
    // Tells this colour from the black of a material made by name, whose blue is 0.
    EXPECT_EQ(textured->GetColor()->GetBlueByte(), 255);
    EXPECT_EQ(TMaterial::Factory::Get(static_cast<const TTexture*>(nullptr)), nullptr);

    // The setters replace and the texture can be taken away again.
    TMaterial material;
    material.SetName("wall");
    TColor4 grey(0.5, 0.5, 0.5, 1);
    material.SetColor(&grey);
    material.SetTexture(&texture);
    EXPECT_EQ(material.GetName(), "wall");
    // Half of 255 is 127.5, so the expected 128 rules out cutting off the fraction.
    EXPECT_EQ(material.GetColor()->GetRedByte(), 128);
    EXPECT_TRUE(material.HasTexture());
    material.SetTexture(nullptr);
    EXPECT_FALSE(material.HasTexture());
}

TEST_F(DrawingStyles, FaceKeepsItsMaterial) {
    TGeometry3D geometry;
    // The face is added to the engine object behind the wrapper's id, so GetFaceAt must find it
    // there.
    morvex::geometry3DOf(geometry.m_classID)->addFace(std::make_shared<morvex::TMvxFace3D>());
    auto face = geometry.GetFaceAt(0);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->HasMaterial());
    EXPECT_EQ(face->GetMaterial(), nullptr);
    auto material = TMaterial::Factory::Get(std::string("roof"));
    face->SetMaterial(material.get());
    // The geometry holds the face itself, so a second wrapper sees the material.
    auto again = geometry.GetFaceAt(0);
    ASSERT_TRUE(again->HasMaterial());
    EXPECT_EQ(again->GetMaterial()->GetName(), "roof");
}

} // namespace
} // namespace vx
