// The engine's own renderer through the binding: pixels against an independent
// rasterisation, shading, textures, layers, fog, displays and the call record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CloudTestObjects.h"
#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/binding/polygons.h"
#include "engine/binding/renderer.h"
#include "engine/binding/styles.h"
#include "engine/binding/values.h"
#include "morvex/images/DDS.h"
#include "morvex/renderer/RenderRecord.h"

namespace vx {
namespace {

using namespace vx::test;

// The braces zero all sixteen elements before the diagonal is set. Elements 12, 13 and 14 hold the
// translation: tests below set m[14] to move along z and m[12] to move along x.
MvxMatrix4f identity4() {
    MvxMatrix4f m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    return m;
}

// Looks down -z; x and y of the eye space divided by the distance fill -1 to 1.
constexpr float kNear = 0.5f, kFar = 64.0f;
// Element 11 makes w equal to -z, the distance from the eye, and the division by w gives the
// perspective. Depth runs from -1 at kNear to 1 at kFar: at z = -0.5 the clip z is (32.25 - 64) /
// 63.5 = -0.5, divided by w = 0.5 that is -1; at z = -64 it is 64 / 64 = 1.
MvxMatrix4f perspective() {
    MvxMatrix4f m{};
    m.m[0] = 1;
    m.m[5] = 1;
    m.m[10] = -(kFar + kNear) / (kFar - kNear);
    m.m[11] = -1;
    m.m[14] = -2 * kFar * kNear / (kFar - kNear);
    return m;
}

// Takes doubles so that callers can pass whole numbers and expressions without casts. The normal's
// z is 1, which the light test needs for a square facing +z; texture coordinates are 0 unless
// given.
ToglVertexData vertex(double Ax, double Ay, double Az, double Au = 0, double Av = 0) {
    ToglVertexData v;
    v.x = static_cast<float>(Ax);
    v.y = static_cast<float>(Ay);
    v.z = static_cast<float>(Az);
    v.nz = 1;
    v.tx = static_cast<float>(Au);
    v.ty = static_cast<float>(Av);
    return v;
}

// Copies the pixels out, so the result stays usable after the next frame or after the display is
// gone. A missing buffer is reported as a failure and gives an empty vector.
std::vector<uint8_t> pixelsOf(const TVRE_OffscreenDisplay& Adisplay) {
    auto buffer = Adisplay.GetBuffer();
    EXPECT_NE(buffer, nullptr);
    if (!buffer)
        return {};
    const auto* data = reinterpret_cast<const uint8_t*>(buffer->GetData());
    // The cast comes first so that the whole product is computed in size_t and not in 32 bits.
    return std::vector<uint8_t>(data, data + size_t(buffer->GetWidth()) * buffer->GetHeight() * 4);
}

// Four bytes a pixel, rows top first: for pixel (35, 6) in a picture 64 wide the offset is (6 × 64
// + 35) × 4 = 1676. The position is not checked, so callers must stay inside the picture.
std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& Apixels, int32_t Awidth, int32_t Ax, int32_t Ay) {
    const size_t at = (size_t(Ay) * Awidth + Ax) * 4;
    return {Apixels.begin() + at, Apixels.begin() + at + 4};
}

// An off-screen display whose scene layer MODEL draws every layer from -100 to 100.
std::unique_ptr<TVRE_OffscreenDisplay> offscreen(int32_t Awidth, int32_t Aheight) {
    auto display = TVRE_OffscreenDisplay::Factory::Get(1, Awidth, Aheight);
    EXPECT_NE(display, nullptr);
    auto settings = display->GetLayerSettings();
    // Cleared first so that the one range below is the only one; a layer outside -100 to 100 is
    // then in no range. The call record test expects both calls in its list, so a change here
    // changes that list too.
    settings->Clear();
    // The last argument switches fog for the range, as the fog test shows; off here, so sight
    // distance cannot change colours.
    settings->SetRange(TVRE_SceneLayer_MODEL, -100, 100, false);
    return display;
}

// Gives each vertex its own index, so three vertices in a row make a triangle and shared corners
// are simply repeated: six vertices become the indices 0 to 5. An empty list has no indices and
// would be refused, giving null.
std::unique_ptr<TVRE_Mesh> triangles(const std::vector<ToglVertexData>& Avertices) {
    std::vector<int32_t> indices(Avertices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int32_t>(i);
    return TVRE_Mesh::Factory::Get(int32_t(indices.size()), indices.data(), int32_t(Avertices.size()),
                                   Avertices.data(), TVRE_Topology_TRIANGLES);
}

// numpy's rasterisation under the renderer's rules (tests/support/python/raster_rules.py).
const char* kNumpyRaster = R"(
import sys
sys.path.insert(0, sys.argv[3])
from raster_rules import check
check(sys.argv[1], sys.argv[2])
)";

// The same corners go two ways: as eye-space vertices to the renderer, and as screen positions in
// a text file to the Python check, which also receives the rendered pixels.
TEST(Renderer, TrianglesEqualAnIndependentRasterisation) {
    // Both are powers of two, so dividing a corner given in sixteenths of a pixel rounds nothing.
    // The vertices then stand exactly where the text file says, which the edges through pixel
    // centres need.
    constexpr int32_t W = 64, H = 32;
    struct TTri {
        double s[6]; // screen x, y of three corners (on a 1/16-pixel grid)
        // Distance from the eye, the same for all three corners, so the triangle is parallel to
        // the screen and has one depth.
        double distance;
        MvxColor4f color;
        bool blend;
    };
    // Distances overlap on purpose of the depth test: the blended triangle at 1.5 lies in front of
    // red at 4 and green at 2, and behind blue at 1.
    const TTri scene[] = {
        {{2.5, 3.25, 60.0625, 8.5, 20.125, 30.75}, 4, {1, 0, 0, 1}, false},
        {{10, 1, 50.5, 28, 5.0625, 20}, 2, {0, 1, 0, 1}, false},
        // Two triangles sharing an edge through pixel centres, and edges along rows and
        // columns of centres: the top-left rule decides.
        {{30.5, 2.5, 44.5, 2.5, 30.5, 16.5}, 1, {0, 0, 1, 1}, false},
        {{44.5, 2.5, 44.5, 16.5, 30.5, 16.5}, 1, {1, 0, 1, 1}, false},
        {{50.5, 20.5, 63.5, 31.5, 50.5, 31.5}, 1, {0, 1, 1, 1}, false},
        // A sliver and a triangle of no area.
        {{1.0625, 25, 40.9375, 26.0625, 1.0625, 25.5}, 1, {1, 1, 1, 1}, false},
        {{5, 5, 10, 10, 15, 15}, 1, {1, 1, 1, 1}, false},
        // Blended over what is there, behind the blue one.
        {{0, 0, 40, 0, 0, 31.9375}, 1.5, {1, 1, 0, 0.25f}, true},
    };
    auto display = offscreen(W, H);
    auto context = display->TryGetD3DC();
    ASSERT_NE(context, nullptr);
    context->SetBackgroundColor({0, 0, 0, 1});
    context->SetCameraViewTForm(identity4());
    context->SetCameraProjectionPerspective(perspective());
    context->BeginSceneDraw();
    auto sceneOut = context->DefineScene();
    std::ostringstream description;
    description << W << " " << H << "\n";
    // The scene is handed plain pointers, so these two lists keep the meshes and materials alive
    // until EndSceneDraw has drawn them.
    std::vector<std::unique_ptr<TVRE_Mesh>> meshes;
    std::vector<std::unique_ptr<TVRE_Material>> materials;
    for (const TTri& t : scene) {
        std::vector<ToglVertexData> corners;
        for (int k = 0; k < 3; ++k) {
            // Back from the screen position to the eye space at the triangle's distance.
            const double x = (2 * t.s[2 * k] / W - 1) * t.distance;
            // Screen y runs down and eye y runs up, hence the reversed sign. For y = 2.5 at
            // distance 1 this is 1 - 5 / 32 = 0.84375; the projection divides by the distance
            // again and gets back to the same row.
            const double y = (1 - 2 * t.s[2 * k + 1] / H) * t.distance;
            corners.push_back(vertex(x, y, -t.distance));
        }
        meshes.push_back(triangles(corners));
        ASSERT_NE(meshes.back(), nullptr);
        // The conditional binds weaker than the bitwise or, so the flags are 132 for the blended
        // triangle and 384 for the others.
        const int32_t flags = t.blend ? 4 | 128 : 128 | 256;
        materials.push_back(TVRE_Material::Factory::GetSolidColor(t.color, flags, TVRE_BlendFlag_Alpha));
        // Arguments are layer, mesh, first index, index count and material. With one layer for all
        // triangles, layers cannot decide which of them covers another.
        sceneOut->Add(0, meshes.back().get(), 0, 3, materials.back().get());
        for (double s : t.s)
            description << s << " ";
        // Completes a line of twelve numbers: six screen coordinates, the distance, four colour
        // channels and 1 for blending or 0. The order must match what the Python check reads.
        description << t.distance << " " << t.color.r << " " << t.color.g << " " << t.color.b << " "
                    << t.color.a << " " << (t.blend ? 1 : 0) << "\n";
    }
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    TTempDir dir;
    // The check runs in its own process, so both the scene and the raw RGBA bytes are passed as
    // files in a folder that lives as long as dir.
    const std::string scenePath = dir.write("scene.txt", description.str());
    const std::string pixelPath = dir.write("pixels.rgba", std::string(pixels.begin(), pixels.end()));
    EXPECT_EQ(runPython(kNumpyRaster, {scenePath, pixelPath, VX_SOURCE_DIR "/tests/support/python"}), "0 \n");
    // Not a blank picture that would trivially agree with a broken reference.
    EXPECT_EQ(pixelAt(pixels, W, 35, 6), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// A square of 2 × 2 units facing +z at the origin, filling a view of 16 × 16 pixels.
struct TSquareScene {
    // Members are initialised in the order of declaration, so the display must stand before the
    // context that is taken from it. Destruction runs the other way and takes the display last.
    std::unique_ptr<TVRE_OffscreenDisplay> display = offscreen(16, 16);
    std::unique_ptr<TVRE_D3DrawContext> context = display->TryGetD3DC();
    // Texture v is 0 at the upper corners and 1 at the lower ones, which puts a texture's first
    // row at the top of the picture. The two triangles meet along the diagonal from (-1, -1) to
    // (1, 1).
    std::unique_ptr<TVRE_Mesh> mesh =
        triangles({vertex(-1, -1, 0, 0, 1), vertex(1, -1, 0, 1, 1), vertex(1, 1, 0, 1, 0),
                   vertex(-1, -1, 0, 0, 1), vertex(1, 1, 0, 1, 0), vertex(-1, 1, 0, 0, 0)});
    TSquareScene() {
        MvxMatrix4f view = identity4();
        view.m[14] = -1; // the eye 1 unit in front of the square: it covers the view
        context->SetCameraViewTForm(view);
        context->SetCameraProjectionPerspective(perspective());
        context->SetBackgroundColor({0, 0, 0, 1});
    }
    // Draws a complete frame and can be called again with another material on the same scene. The
    // material only has to live until the call returns, so a temporary will do.
    std::vector<uint8_t> draw(const TVRE_Material& Amaterial) {
        context->BeginSceneDraw();
        // The scene wrapper is a temporary and gone before EndSceneDraw; what was added belongs to
        // the frame and is still drawn.
        context->DefineScene()->Add(0, mesh.get(), 0, 6, &Amaterial);
        context->EndSceneDraw();
        return pixelsOf(*display);
    }
};

// Expected reds come from the formula below: with a full red of 200, elevation 30° gives 200 ×
// 0.675 = 135 and the ambient part alone 200 × 0.35 = 70.
TEST(Renderer, LambertLightFromTheCompassSunPlusAmbient) {
    struct TCase {
        double elevation;
        int32_t flags;
        uint8_t red;
    };
    // Lit: 0.35 + 0.65 × cos of the angle between the sun and the normal (+z).
    const TCase cases[] = {
        {90, 1, 200},                                              // straight above: the whole colour
        {30, 1, uint8_t(std::lround(200 * (0.35 + 0.65 * 0.5)))},  // sin 30° = 0.5
        {-30, 1, uint8_t(std::lround(200 * 0.35))},                // below: ambient only
        {-30, 2, uint8_t(std::lround(200 * (0.35 + 0.65 * 0.5)))}, // both faces lit
        {30, 0, 200},                                              // unlit
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.elevation);
        // A new scene for each case, so no sun direction is left over from the one before.
        TSquareScene scene;
        // The square's normal points straight up, so the direction 135 has no influence on the
        // result. The angle to the normal is 90° minus the elevation, and its cosine is the sine
        // of the elevation.
        scene.context->SetSunLightDirectionByCompass(135, c.elevation);
        // Dividing by 255 makes the unlit colour come out as byte 200. Flag 1 lights the front
        // face, 2 lights both faces and 0 leaves the colour as it is.
        auto material =
            TVRE_Material::Factory::GetSolidColor({200 / 255.0f, 0, 0, 1}, c.flags, TVRE_BlendFlag_Alpha);
        const auto pixels = scene.draw(*material);
        // Pixel (8, 8) is well inside the square; one step of tolerance absorbs rounding to bytes.
        EXPECT_NEAR(pixelAt(pixels, 16, 8, 8)[0], c.red, 1);
    }
}

// Repeats one pixel over the whole picture. Argba must hold exactly four bytes, or the size will
// not be width × height × 4; a width or height of 0 gives an empty vector.
std::vector<uint8_t> solidPixels(int32_t Awidth, int32_t Aheight, std::vector<uint8_t> Argba) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < Awidth * Aheight; ++i)
        out.insert(out.end(), Argba.begin(), Argba.end());
    return out;
}

TEST(Renderer, TexturesSampleNearestAtTheLevelOfOneTexelPerPixel) {
    // 4 × 4 texels over 16 × 16 pixels: level 0, each texel 4 × 4 pixels, rows top first.
    std::vector<uint8_t> texels;
    // Red tells the column and green the row, at most 3 × 60 = 180, so each texel has its own
    // colour and a swapped or mirrored axis shows up.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.insert(texels.end(), {uint8_t(x * 60), uint8_t(y * 60), 7, 255});
    // The pixels are passed as an address in an integer, so the vector must be alive and unchanged
    // during the call.
    auto texture = TVRE_Texture::Factory::GetRGBA(4, 4, reinterpret_cast<int64_t>(texels.data()));
    ASSERT_NE(texture, nullptr);
    texels.assign(texels.size(), 0); // the renderer keeps its own copy
    TSquareScene scene;
    auto plain = TVRE_Material::Factory::GetTexture(texture.get(), 0, TVRE_BlendFlag_Alpha);
    auto pixels = scene.draw(*plain);
    // Probes one pixel inside each texel's block of 4 × 4. Texel (2, 1) covers columns 8 to 11 and
    // rows 4 to 7, is read at pixel (9, 6) and must be red 120, green 60.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(pixels, 16, 4 * x + 1, 4 * y + 2),
                      (std::vector<uint8_t>{uint8_t(x * 60), uint8_t(y * 60), 7, 255}))
                << x << " " << y;
    auto tinted =
        TVRE_Material::Factory::GetTextureColor(texture.get(), {0.5f, 1, 1, 1}, 0, TVRE_BlendFlag_Alpha);
    pixels = scene.draw(*tinted);
    // Pixel 13 lies in texel column 3, whose red is 180 before the tint.
    EXPECT_EQ(pixelAt(pixels, 16, 13, 1)[0], 90); // 180 × 0.5

    // 64 × 64 over 16 × 16 pixels: 16 texels a pixel at level 0, one at level 2.
    auto mip = TVRE_MipData::Factory::Get(7, 64, 64);
    ASSERT_NE(mip, nullptr);
    // Red is 30 times the level, so the colour drawn names the level that was sampled: the 60
    // expected below is level 2, with 16 texels over 16 pixels.
    for (int32_t level = 0, side = 64; level < 7; ++level, side /= 2) {
        const auto block = solidPixels(side, side, {uint8_t(level * 30), 0, 0, 255});
        // The block dies at the end of each pass while the texture is made after the loop, so the
        // mip data must hold its own copy. The byte count has to be side × side × 4, or the level
        // is ignored.
        mip->SetLevel(level, reinterpret_cast<int64_t>(block.data()), int32_t(block.size()));
    }
    auto mipTexture = TVRE_Texture::Factory::GetMIP(mip.get());
    ASSERT_NE(mipTexture, nullptr);
    // Both the material and its pointer live until the end of this full statement, which covers
    // the whole frame drawn inside.
    pixels = scene.draw(*TVRE_Material::Factory::GetTexture(mipTexture.get(), 0, TVRE_BlendFlag_Alpha));
    EXPECT_EQ(pixelAt(pixels, 16, 8, 8)[0], 60);

    // A DXT1 file decoded through libsquish.
    morvex::TRgbaPicture green;
    green.width = green.height = 8;
    // DXT1 stores colours with 5, 6 and 5 bits. Pure green survives that without loss, so the
    // decoded pixel can be compared exactly.
    green.pixels = solidPixels(8, 8, {0, 255, 0, 255});
    const auto dds = morvex::writeDDS({green}, false, 0);
    auto ddsTexture =
        TVRE_Texture::Factory::GetDDS(reinterpret_cast<int64_t>(dds.data()), int32_t(dds.size()));
    ASSERT_NE(ddsTexture, nullptr);
    pixels = scene.draw(*TVRE_Material::Factory::GetTexture(ddsTexture.get(), 0, TVRE_BlendFlag_Alpha));
    EXPECT_EQ(pixelAt(pixels, 16, 3, 12), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(Renderer, DamagedInputIsRefusedAndNeverReadOutside) {
    // Only 64 bytes, enough for 4 × 4 pixels. A factory that believed one of the larger sizes
    // below would read past the end.
    const std::vector<uint8_t> four(4 * 4 * 4, 9);
    const int64_t data = reinterpret_cast<int64_t>(four.data());
    struct TSize {
        const char* name;
        int32_t height, width;
    };
    // In 32-bit arithmetic 2^30 × 2^30 × 4 wraps round to 0 and would look like a small buffer;
    // the true size is 2^62 bytes.
    const TSize sizes[] = {
        {"zero", 0, 4}, {"negative", 4, -4}, {"overflowing", 1 << 30, 1 << 30}, {"too wide", 1, 40000}};
    for (const TSize& s : sizes) {
        SCOPED_TRACE(s.name);
        // Textures and mip data take the height first, the display further down the width first,
        // so the named fields keep each case the same for all three.
        EXPECT_EQ(TVRE_Texture::Factory::GetRGBA(s.height, s.width, data), nullptr);
        EXPECT_EQ(TVRE_MipData::Factory::Get(3, s.height, s.width), nullptr);
        EXPECT_EQ(TVRE_OffscreenDisplay::Factory::Get(1, s.width, s.height), nullptr);
    }
    // The size is valid here, so the refusal comes from the null address alone.
    EXPECT_EQ(TVRE_Texture::Factory::GetRGBA(4, 4, 0), nullptr);
    EXPECT_EQ(TVRE_MipData::Factory::Get(0, 4, 4), nullptr);
    EXPECT_EQ(TVRE_MipData::Factory::Get(4, 4, 4), nullptr); // 4, 2, 1: a fourth level has no size
    auto mip = TVRE_MipData::Factory::Get(9, 128, 256);      // 256 × 128 down to 1 × 1
    ASSERT_NE(mip, nullptr);
    // Levels outside the count and byte counts other than the level's are ignored, so the
    // texture stays without level 0.
    mip->SetLevel(-1, data, 64);
    mip->SetLevel(9, data, 64);
    // Level 0 of 256 × 128 needs 131072 bytes, so 64 are too few and the level stays unset.
    mip->SetLevel(0, data, 64);
    mip->SetLevel(7, data, 9); // level 7 is 2 × 1: 8 bytes
    EXPECT_EQ(TVRE_Texture::Factory::GetMIP(mip.get()), nullptr);
    // Level 8 is 1 × 1, so these 4 bytes do fit. The texture is still refused, because a valid
    // small level does not stand in for the missing level 0.
    mip->SetLevel(8, data, 4);
    EXPECT_EQ(TVRE_Texture::Factory::GetMIP(mip.get()), nullptr);

    morvex::TRgbaPicture picture;
    picture.width = picture.height = 8;
    picture.pixels = solidPixels(8, 8, {1, 2, 3, 255});
    // An 8 × 8 DXT1 picture is four blocks of 8 bytes behind a header of 128 bytes: 160 bytes in
    // all. The cases below cut into this or change its header.
    const auto good = morvex::writeDDS({picture}, false, 0);
    // Works on a copy and overwrites one 32-bit header field, so each damaged file has a single
    // fault. Offset 12 is the height and 16 the width.
    auto lying = [&](size_t Aoffset, uint32_t Avalue) {
        auto bytes = good;
        std::memcpy(bytes.data() + Aoffset, &Avalue, 4);
        return bytes;
    };
    auto fourCC = good;
    // The FourCC naming the compression stands at offset 84; the size fields stay right, so only
    // the format can be the reason for the refusal.
    std::memcpy(fourCC.data() + 84, "DXT9", 4);
    // Height 4096 would need 2 × 1024 blocks, or 16384 bytes, where the file has 32. The truncated
    // file lacks just its last byte, which tests the exact limit.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 128)},
        {"lying height", lying(12, 4096)},
        {"lying width", lying(16, 0x7FFFFFFF)},
        {"zero width", lying(16, 0)},
        {"unknown FourCC", fourCC},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(
            TVRE_Texture::Factory::GetDDS(reinterpret_cast<int64_t>(bytes.data()), int32_t(bytes.size())),
            nullptr);
    }
    // The undamaged file is accepted, so the refusals above come from the damage and not from the
    // picture.
    EXPECT_NE(TVRE_Texture::Factory::GetDDS(reinterpret_cast<int64_t>(good.data()), int32_t(good.size())),
              nullptr);
    // A negative byte count must be caught before it is turned into an unsigned size, where it
    // would become huge.
    EXPECT_EQ(TVRE_Texture::Factory::GetDDS(reinterpret_cast<int64_t>(good.data()), -5), nullptr);
}

TEST(Renderer, MeshesFromBuffersShareTheirCopies) {
    std::vector<ToglVertexData> corners = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)};
    std::vector<int32_t> indices = {0, 1, 2, 2, 1, 0};
    auto vertexBuffer = TVRE_Vertices::Factory::Get(3, corners.data());
    auto indexBuffer = TVRE_Indices::Factory::Get(6, indices.data());
    ASSERT_NE(vertexBuffer, nullptr);
    ASSERT_NE(indexBuffer, nullptr);
    // Index 7 is outside the three vertices, so the mesh below can only be made if the index
    // buffer still holds the old values.
    indices.assign(6, 7); // the buffers keep their own copies
    auto mesh = TVRE_Mesh::Factory::Get(indexBuffer.get(), vertexBuffer.get(), TVRE_Topology_TRIANGLES);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumIndices(), 6);
    // Made from the overwritten array of sevens. An index buffer knows no vertex count, so the
    // range can only be checked where indices and vertices meet, in the mesh factory.
    auto outside = TVRE_Indices::Factory::Get(6, indices.data());
    EXPECT_EQ(TVRE_Mesh::Factory::Get(outside.get(), vertexBuffer.get(), TVRE_Topology_TRIANGLES), nullptr);
    EXPECT_EQ(TVRE_Mesh::Factory::Get(nullptr, vertexBuffer.get(), TVRE_Topology_TRIANGLES), nullptr);
    EXPECT_EQ(TVRE_Vertices::Factory::Get(0, corners.data()), nullptr);
    EXPECT_EQ(TVRE_Indices::Factory::Get(-1, indices.data()), nullptr);
}

// Nothing is checked in the picture; the call record tells which calls were accepted. Layers 1 to
// 6 serve as labels for the six calls.
TEST(Renderer, RangesBeyondTheMeshAndInstancesBeyondTheRoomAreLeftOut) {
    auto display = offscreen(8, 8);
    auto context = display->TryGetD3DC();
    auto mesh = triangles({vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(1, 1, 0),
                           vertex(0, 1, 0), vertex(1, 0, 0)});
    auto material = TVRE_Material::Factory::GetSolidColor({1, 1, 1, 1}, 0, TVRE_BlendFlag_Alpha);
    // Room for two, while the loop adds three: the third is dropped, and the record of call 5 says
    // "instances 2".
    auto instances = TVRE_Instances::Factory::Get(2);
    for (int i = 0; i < 3; ++i)
        instances->AddInstance(identity4());
    context->BeginSceneDraw();
    auto scene = context->DefineScene();
    scene->Add(1, mesh.get(), 0, 6, material.get());
    // The mesh has six indices, so a range may end at 6 at most. Starting at 6 leaves nothing, 4 +
    // 3 = 7 is one too many, and a negative start is refused as well.
    scene->Add(2, mesh.get(), 6, 3, material.get());
    scene->Add(3, mesh.get(), 4, 3, material.get());
    scene->Add(4, mesh.get(), -1, 3, material.get());
    scene->Add(5, mesh.get(), 0, 3, material.get(), instances.get());
    scene->Add(6, nullptr, 0, 3, material.get());
    context->EndSceneDraw();
    // The record is looked up by the display's m_classID and holds one line of text for each
    // recorded call.
    const auto record = morvex::renderCallRecord(display->m_classID);
    const std::vector<std::string> adds = {
        "Add 1 0 6",          "Add 2 6 3 refused",     "Add 3 4 3 refused",
        "Add 4 -1 3 refused", "Add 5 0 3 instances 2", "Add 6 0 3 refused"};
    // Keeps the lines that begin with "Add "; the blank belongs to the test, since AddCloud lines
    // start with the same letters.
    std::vector<std::string> got;
    for (const auto& line : record)
        if (line.rfind("Add ", 0) == 0)
            got.push_back(line);
    EXPECT_EQ(got, adds);
}

TEST(Renderer, SceneLayersInOrderWithDepthClearedBeforeTheSceneLayer) {
    auto display = offscreen(8, 8);
    auto settings = display->GetLayerSettings();
    settings->Clear();
    // The ranges meet without a gap at -1 and 0, and a layer's number decides in which one it is
    // drawn.
    settings->SetRange(TVRE_SceneLayer_CLOUDS, -10, -1, false);
    settings->SetRange(TVRE_SceneLayer_SCENE, 0, 10, false);
    settings.reset(); // the ranges belong to the display
    auto context = display->TryGetD3DC();
    context->SetCameraViewTForm(identity4());
    context->SetCameraProjectionPerspective(perspective());
    // At distance 8 a half width of 9 reaches 9 / 8 = 1.125, beyond the view's edge at 1, so both
    // squares fill the whole view and one centre pixel is enough to judge by.
    auto quad = [](double Adistance) {
        return triangles({vertex(-9, -9, -Adistance), vertex(9, -9, -Adistance), vertex(9, 9, -Adistance),
                          vertex(-9, -9, -Adistance), vertex(9, 9, -Adistance), vertex(-9, 9, -Adistance)});
    };
    auto near = quad(1), far = quad(8);
    const int32_t depth = 128 | 256;
    auto red = TVRE_Material::Factory::GetSolidColor({1, 0, 0, 1}, depth, TVRE_BlendFlag_Alpha);
    auto green = TVRE_Material::Factory::GetSolidColor({0, 1, 0, 1}, depth, TVRE_BlendFlag_Alpha);
    auto blue = TVRE_Material::Factory::GetSolidColor({0, 0, 1, 1}, depth, TVRE_BlendFlag_Alpha);
    context->BeginSceneDraw();
    auto scene = context->DefineScene();
    // Layer 5 comes before layer 3 but is drawn after it; the near layer -1 does not hide them.
    scene->Add(5, far.get(), 0, 6, blue.get());
    // Layers 3 and 5 lie at the same distance, so the later one must win at equal depth. Drawn in
    // the order of the calls, green would be on top.
    scene->Add(3, far.get(), 0, 6, green.get());
    // Red is nearer and drawn first. Without clearing the depth between the two ranges it would
    // hide green and blue.
    scene->Add(-1, near.get(), 0, 6, red.get());
    // Nearest and with the highest number, this square would cover all others if a layer outside
    // both ranges were drawn.
    scene->Add(20, near.get(), 0, 6, red.get()); // in no range
    context->EndSceneDraw();
    EXPECT_EQ(pixelAt(pixelsOf(*display), 8, 4, 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// The share of the background is the eye distance over the sight distance, at most 1.
TEST(Renderer, FogMixesTowardsTheBackgroundOverTheSightDistance) {
    struct TCase {
        bool enabled;
        bool layerFog;
        double distance;
        uint8_t red;
    };
    // At sight distance 16 half of the red is left: 255 × (1 - 8 / 16) = 127.5, rounded to 128. At
    // 4 the square lies beyond sight and is all background. The last three leave red whole: fog
    // off, fog off for the layer, and a distance of 0, which means no fog.
    const TCase cases[] = {{true, true, 16, 128},
                           {true, true, 4, 0},
                           {false, true, 16, 255},
                           {true, false, 16, 255},
                           {true, true, 0, 255}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.distance);
        // A display of one pixel, whose centre looks straight along the view axis; its first byte
        // is the red to check.
        auto display = TVRE_OffscreenDisplay::Factory::Get(1, 1, 1);
        display->GetLayerSettings()->SetRange(TVRE_SceneLayer_MODEL, 0, 0, c.layerFog);
        auto context = display->TryGetD3DC();
        context->SetBackgroundColor({0, 0, 0, 1});
        context->SetAtmosphericSightEnabled(c.enabled);
        context->SetAtmosphericSightDistance(c.distance);
        context->SetCameraViewTForm(identity4());
        context->SetCameraProjectionPerspective(perspective());
        // The pixel's centre sees the square at eye distance 8: half the distance 16.
        auto mesh = triangles({vertex(-8, -8, -8), vertex(8, -8, -8), vertex(0, 8, -8)});
        auto material = TVRE_Material::Factory::GetSolidColor({1, 0, 0, 1}, 0, TVRE_BlendFlag_Alpha);
        context->BeginSceneDraw();
        context->DefineScene()->Add(0, mesh.get(), 0, 3, material.get());
        context->EndSceneDraw();
        EXPECT_NEAR(pixelsOf(*display)[0], c.red, 1);
    }
}

// The record keeps calls in their order with their arguments, and numbers are written without
// trailing zeros. Calls that only fetch something, such as TryGetD3DC or GetPrimitive3DHandler,
// leave no line.
TEST(Renderer, TheCallRecordKeepsAFramesSettings) {
    auto display = offscreen(8, 8);
    auto context = display->TryGetD3DC();
    context->SetShadowsEnabled(true);
    context->SetAtmosphericSightEnabled(false);
    context->SetAtmosphericSightDistance(500);
    context->SetSunLightDirectionByCompass(180, 45);
    context->SetDrawMode(TVRE_DrawMode_LineFill);
    context->SetCameraProjectionOrtho({-5, 2}, {15, 12.5});
    context->BeginSceneDraw();
    // The shadow scene itself is recorded, but this Add is not: the list below has no line for it.
    context->DefineShadowScene()->Add(0, nullptr, 0, 0, nullptr);
    context->DefineScene()->PushCullSceneBBox(TBBox3d{});
    MvxMatrix4f m = identity4();
    // Recorded as layer 2, width 1.2, 2 lines and the last argument 4. The width is that of the
    // longest line, three cells of 0.4.
    context->DrawText(2, "ABC\nDE", m, {1, 1, 1, 1}, 4);
    auto handler = context->GetPrimitive3DHandler();
    // An unknown topology is recorded as given, but the two positions after it are dropped, so its
    // Finish counts 0. The same positions as lines give 2.
    handler->BeginStart(static_cast<TVRE_Topology>(7));
    handler->AddPosition(0, 0, 0);
    handler->AddPosition(1, 1, 0);
    handler->Finish();
    handler->BeginStart(TVRE_Topology_LINES);
    handler->AddPosition(0, 0, 0);
    handler->AddPosition(1, 1, 0);
    handler->Finish();
    context->EndSceneDraw();
    // The first three entries come from offscreen() and not from this test's own calls.
    const std::vector<std::string> expected = {
        "OffscreenDisplay 1 8 8",
        "LayerSettings.Clear",
        "LayerSettings.SetRange 1 -100 100 0",
        "SetShadowsEnabled 1",
        "SetAtmosphericSightEnabled 0",
        "SetAtmosphericSightDistance 500",
        "SetSunLightDirectionByCompass 180 45",
        "SetDrawMode 2",
        "SetCameraProjectionOrtho -5 2 15 12.5",
        "BeginSceneDraw",
        "DefineShadowScene",
        "DefineScene",
        "PushCullSceneBBox",
        "DrawText 2 1.2 2 4",
        "BeginStart 7",
        "Finish 0",
        "BeginStart 0",
        "Finish 2",
        "EndSceneDraw",
    };
    EXPECT_EQ(morvex::renderCallRecord(display->m_classID), expected);
}

// A carriage return followed by a line feed is one break; the other way round they are two, as are
// two carriage returns, each with an empty line between. A break that is counted wrongly shows in
// the third number of the record.
TEST(Renderer, TextLinesEndAtCarriageReturnsLineFeedsOrBoth) {
    struct TCase {
        const char* text;
        const char* record;
    };
    // Width and line count are checked together: "AB" and "CDE" give 3 × 0.4 = 1.2 on 2 lines,
    // "ABCD" gives 4 × 0.4 = 1.6 on one.
    const TCase cases[] = {{"AB\rCDE", "DrawText 0 1.2 2 4"},   {"AB\nCDE", "DrawText 0 1.2 2 4"},
                           {"AB\r\nCDE", "DrawText 0 1.2 2 4"}, {"AB\n\rCDE", "DrawText 0 1.2 3 4"},
                           {"A\r\rB", "DrawText 0 0.4 3 4"},    {"ABCD", "DrawText 0 1.6 1 4"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto display = offscreen(4, 4);
        auto context = display->TryGetD3DC();
        context->BeginSceneDraw();
        context->DrawText(0, c.text, identity4(), {1, 1, 1, 1}, 4);
        context->EndSceneDraw();
        const auto record = morvex::renderCallRecord(display->m_classID);
        // Searches for the whole line, as the record also holds the display, its layer settings
        // and the frame.
        EXPECT_NE(std::find(record.begin(), record.end(), c.record), record.end());
    }
}

TEST(Renderer, TextsFillTheirCellsAlongTheTextMatrix) {
    auto display = offscreen(40, 10);
    auto context = display->TryGetD3DC();
    context->SetCameraViewTForm(identity4());
    context->SetCameraProjectionOrtho({0, -0.25}, {4, 1.25}); // 10 pixels a unit
    context->SetBackgroundColor({0, 0, 0, 1});
    context->BeginSceneDraw();
    MvxMatrix4f m = identity4();
    // An unscaled cell is 0.4 wide, and 0.4 × 2.5 = 1. Two letters are thus 2 units or 20 pixels
    // long.
    m.m[0] = m.m[5] = 2.5f; // cells 1 wide and 2.5 high
    context->DrawText(0, "HH", m, {1, 1, 1, 1}, 4);
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    // The cells of "HH" end at column 20, so any lit pixel from there on counts as outside. The
    // lower limit for lit pixels keeps an empty picture from passing.
    int32_t lit = 0, outside = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (pixelAt(pixels, 40, x, y)[0] > 0)
                (x < 20 ? lit : outside)++;
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
}

// Collects what the display reports: the present callback copies the size and the first pixel, and
// onChanged counts. The pixels are copied because the callback receives only a pointer to them.
struct TPresented {
    int32_t frames = 0;
    int32_t width = 0, height = 0;
    uint8_t first[4] = {};
    int32_t changes = 0;
    void onChanged() { ++changes; }
};

TEST(Renderer, AWindowDisplayPresentsFramesOfItsSizeAndReportsChanges) {
    // Declared before the display and so destroyed after it; both callbacks keep using its
    // address.
    TPresented presented;
    // The function captures nothing and therefore converts to a plain function pointer. Its state
    // comes in through the context pointer set beside it.
    MvxPresentTarget target{&presented,
                            [](void* Acontext, const uint8_t* Apixels, int32_t Awidth, int32_t Aheight) {
                                auto& p = *static_cast<TPresented*>(Acontext);
                                ++p.frames;
                                p.width = Awidth;
                                p.height = Aheight;
                                std::memcpy(p.first, Apixels, 4);
                            }};
    auto display = TVRE_Display::Factory::Get(4, target);
    ASSERT_NE(display, nullptr);
    display->OnChanged_AddHandler(methodOf<&TPresented::onChanged>(&presented));
    // A window display starts without a size, and until ChangeSize sets one there is nothing to
    // draw into.
    EXPECT_EQ(display->TryGetD3DC(), nullptr); // no size yet
    display->ChangeSize(12, 7);
    EXPECT_EQ(presented.changes, 1);
    // The frame presented below is still 12 × 7, which shows that the refused call changed neither
    // side.
    display->ChangeSize(0, 7); // refused: the size stays
    auto context = display->TryGetD3DC();
    ASSERT_NE(context, nullptr);
    context->SetBackgroundColor({0, 1, 0, 1});
    context->BeginSceneDraw();
    // Ending the frame is what presents it. Nothing was added, so the first pixel is the
    // background colour.
    context->EndSceneDraw();
    EXPECT_EQ(presented.frames, 1);
    EXPECT_EQ(presented.width, 12);
    EXPECT_EQ(presented.height, 7);
    EXPECT_EQ(std::vector<uint8_t>(presented.first, presented.first + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    // The handler is named again by its method and object; no token from adding it is needed.
    display->OnChanged_RemHandler(methodOf<&TPresented::onChanged>(&presented));
}

TEST(Renderer, BuffersKeepTheirPixelsAndDisplaysDrawIntoAGivenBuffer) {
    auto display = TVRE_OffscreenDisplay::Factory::Get(1, 5, 3);
    EXPECT_EQ(display->GetFramebufferWidth(), 5);
    EXPECT_EQ(display->GetFramebufferHeight(), 3);
    auto buffer = display->GetBuffer();
    ASSERT_NE(buffer, nullptr);
    // The second display takes its size and its memory from the buffer, so no width or height is
    // given.
    auto second = TVRE_OffscreenDisplay::Factory::Get(1, buffer.get());
    ASSERT_NE(second, nullptr);
    // The first display goes while its buffer is still in use. The buffer must survive this,
    // because the second display draws into it.
    display.reset();
    auto context = second->TryGetD3DC();
    context->SetBackgroundColor({1, 0, 0, 1});
    context->BeginSceneDraw();
    context->EndSceneDraw();
    // Rows top first, red, green, blue, alpha.
    const auto* data = reinterpret_cast<const uint8_t*>(buffer->GetData());
    // Index 14 is the last of 5 × 3 pixels, the lower right one, so the clearing has reached the
    // end of the buffer.
    EXPECT_EQ(std::vector<uint8_t>(data + 14 * 4, data + 15 * 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(buffer->GetWidth(), 5);
    EXPECT_EQ(buffer->GetHeight(), 3);
}

TEST(Renderer, FlatScenesDrawInScreenSpaceThroughTheirSpaces) {
    auto display = TVRE_OffscreenDisplay::Factory::Get(1, 20, 10);
    auto context = display->TryGetD2DC();
    ASSERT_NE(context, nullptr);
    context->SetBackgroundColor({0, 0, 0, 1});
    context->BeginSceneDraw();
    auto scene = context->DefineScene();
    // Elements 0, 1 and 3, 4 scale, and elements 6 and 7 move: x' = m[0] × x + m[3] × y + m[6].
    MvxMatrix33 model = {{2, 0, 0, 0, 2, 0, 1, 1, 1}}; // doubled, moved by (1, 1)
    scene->SetModelTForm(model);
    MvxMatrix33 toScreen{};
    // Writes the matrix into its first argument, for the way from the second space to the third.
    scene->SpaceToSpace(toScreen, TTFormSpace_ModelSpace, TTFormSpace_ScreenSpace);
    // Model (1, 1) is world (3, 3): pixel column 3, row 10 - 3 = 7.
    EXPECT_DOUBLE_EQ(toScreen.m[0] * 1 + toScreen.m[3] * 1 + toScreen.m[6], 3);
    EXPECT_DOUBLE_EQ(toScreen.m[1] * 1 + toScreen.m[4] * 1 + toScreen.m[7], 7);
    MvxMatrix33 back{};
    scene->SpaceToSpace(back, TTFormSpace_ScreenSpace, TTFormSpace_ModelSpace);
    // The way back must undo the one above: pixel position (3, 7) has to give model x = 1 again.
    EXPECT_DOUBLE_EQ(back.m[0] * 3 + back.m[3] * 7 + back.m[6], 1);
    // From here on positions are pixels from the top left, and the model matrix set above no
    // longer moves them.
    scene->SetCoordinateSpace(TTFormSpace_ScreenSpace);
    // Covers the pixels whose centres lie between the corners: columns 2 to 5 and rows 1 to 3. The
    // probes below take the first and last pixel inside and the nearest ones outside.
    scene->DrawRectangle(0, {2, 1}, {6, 4}, {0, 0, 1, 1});
    // A null image has to be passed over without disturbing the rectangle drawn before.
    scene->Draw_Image(0, nullptr, {0, 0}, {1, 0}, {0, 1});
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    EXPECT_EQ(pixelAt(pixels, 20, 2, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(pixels, 20, 5, 3), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(pixels, 20, 6, 3), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(pixels, 20, 2, 4), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST(Renderer, DrawModesFillTrianglesOrDrawTheirEdges) {
    struct TCase {
        TVRE_DrawMode mode;
        bool inside, edge;
    };
    // Two pixels tell the modes apart: one deep inside the triangle, lit only by filling, and one
    // at an edge, lit in all three.
    const TCase cases[] = {{TVRE_DrawMode_Fill, true, true},
                           {TVRE_DrawMode_Line, false, true},
                           {TVRE_DrawMode_LineFill, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        auto display = offscreen(16, 16);
        auto context = display->TryGetD3DC();
        context->SetCameraProjectionOrtho({0, 0}, {16, 16}); // a unit a pixel, y upwards
        context->SetDrawMode(c.mode);
        // The lower edge runs at y = 2, so a width of 2 covers y from 1 to 3 and the probe at
        // (8.5, 2.5). The inner probe is about 3.5 away from all three edges and stays dark in
        // line mode.
        context->SetLineWidth(2);
        auto mesh = triangles({vertex(2, 2, 0), vertex(14, 2, 0), vertex(2, 14, 0)});
        auto white = TVRE_Material::Factory::GetSolidColor({1, 1, 1, 1}, 0, TVRE_BlendFlag_Alpha);
        context->BeginSceneDraw();
        context->DefineScene()->Add(0, mesh.get(), 0, 3, white.get());
        context->EndSceneDraw();
        const auto pixels = pixelsOf(*display);
        EXPECT_EQ(pixelAt(pixels, 16, 5, 10)[0] == 255, c.inside); // world (5.5, 5.5)
        EXPECT_EQ(pixelAt(pixels, 16, 8, 13)[0] == 255, c.edge);   // on the lower edge
        EXPECT_EQ(pixelAt(pixels, 16, 14, 14)[0], 0);              // outside
    }
}

TEST(Renderer, PrimitivesOfTheHandlersReachTheFrame) {
    auto display = offscreen(20, 10);
    auto context = display->TryGetD3DC();
    context->SetCameraProjectionOrtho({0, 0}, {20, 10});
    auto red = TVRE_Material::Factory::GetSolidColor({1, 0, 0, 1}, 0, TVRE_BlendFlag_Alpha);
    auto green = TVRE_Material::Factory::GetSolidColor({0, 1, 0, 1}, 0, TVRE_BlendFlag_Alpha);
    context->BeginSceneDraw();
    // Window pixels from the top left: a quad over columns 1-4, rows 1-3.
    auto client = context->GetPrimitive2DClientHandler();
    // The material is set before the primitive begins, and both must live until EndSceneDraw.
    client->SetMaterial(red.get());
    client->BeginStart(TVRE_Topology_QUADS);
    client->AddPosition(1, 1);
    client->AddPosition(5, 1);
    client->AddPosition(5, 4);
    client->AddPosition(1, 4);
    client->Finish();
    // World units: a point of 4 pixels about (15, 5), that is rows 3-6 from the top.
    auto world = context->GetPrimitive2DHandler();
    // This handler works in world units with y upwards, unlike the client one above; the same
    // numbers would land elsewhere.
    world->SetMaterial(green.get());
    world->BeginStart(TVRE_Topology_POINTS);
    // The size is in pixels, so the point covers columns 13 to 16. The probes take its first and
    // last pixel and the one just right of it.
    world->AddPoint(15, 5, 4);
    world->Finish();
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    EXPECT_EQ(pixelAt(pixels, 20, 1, 1)[0], 255);
    EXPECT_EQ(pixelAt(pixels, 20, 4, 3)[0], 255);
    EXPECT_EQ(pixelAt(pixels, 20, 5, 3)[0], 0);
    EXPECT_EQ(pixelAt(pixels, 20, 13, 3)[1], 255);
    EXPECT_EQ(pixelAt(pixels, 20, 16, 6)[1], 255);
    EXPECT_EQ(pixelAt(pixels, 20, 17, 6)[1], 0);
}

TEST(Renderer, InstancesPlaceTheRangeEachTimeAndNoneDrawNothing) {
    // Small enough to light one pixel: the centre (0.5, 0.5) has x + y = 1, below the limit of
    // 1.5, while the next one at (1.5, 0.5) has 2.
    auto mesh = triangles({vertex(0, 0, 0), vertex(1.5, 0, 0), vertex(0, 1.5, 0)});
    auto white = TVRE_Material::Factory::GetSolidColor({1, 1, 1, 1}, 0, TVRE_BlendFlag_Alpha);
    // An empty set of instances is not the same as passing none: no placement means nothing is
    // drawn, where a call without instances draws the range once.
    for (int32_t count : {0, 3}) {
        SCOPED_TRACE(count);
        auto display = offscreen(8, 1);
        auto context = display->TryGetD3DC();
        context->SetCameraProjectionOrtho({0, 0}, {8, 1});
        auto instances = TVRE_Instances::Factory::Get(count);
        for (int32_t i = 0; i < count; ++i) {
            MvxMatrix4f m = identity4();
            m.m[12] = float(2 * i); // at x = 0, 2, 4
            instances->AddInstance(m);
        }
        context->BeginSceneDraw();
        context->DefineScene()->Add(0, mesh.get(), 0, 3, white.get(), instances.get());
        context->EndSceneDraw();
        const auto pixels = pixelsOf(*display);
        // Turns the one row of pixels into text, so that a failure shows at once where the
        // instances landed.
        std::string row;
        for (int32_t x = 0; x < 8; ++x)
            row += pixelAt(pixels, 8, x, 0)[0] ? '#' : '.';
        EXPECT_EQ(row, count ? "#.#.#..." : "........");
    }
}

TEST(Renderer, CloudsAreDrawnAsTheirPoints) {
    auto cloud = makeTestCloud({{2, 2, 0}, {6, 5, 0}});
    auto access = makeTestCloudAccess(cloud.get(), "cloud");
    auto display = offscreen(8, 8);
    auto context = display->TryGetD3DC();
    context->SetCameraProjectionOrtho({0, 0}, {8, 8});
    // The line width is also the size of a cloud's points, here 2 pixels each way.
    context->SetLineWidth(2);
    context->BeginSceneDraw();
    context->DefineScene()->AddCloud(0, access.get());
    // A null cloud is accepted and recorded with 0 points; it must add no pixels to the count
    // below.
    context->DefineScene()->AddCloud(0, nullptr);
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    int32_t lit = 0;
    // A comparison counts as 0 or 1. Point (2, 2) lights columns 1 and 2 in rows 5 and 6, point
    // (6, 5) columns 5 and 6 in rows 2 and 3.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            lit += pixelAt(pixels, 8, x, y)[0] == 255;
    EXPECT_EQ(lit, 8);                           // two squares of 2 × 2 pixels
    EXPECT_EQ(pixelAt(pixels, 8, 1, 5)[0], 255); // world (1.5, 2.5)
    const auto record = morvex::renderCallRecord(display->m_classID);
    EXPECT_NE(std::find(record.begin(), record.end(), "AddCloud 0 2"), record.end());
    EXPECT_NE(std::find(record.begin(), record.end(), "AddCloud 0 0"), record.end());
}

TEST(Renderer, OutlinesOfAnOpenBoxAreItsRim) {
    // A unit box without its top, first with shared corners, then with each face's own.
    const double c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Neighbouring faces walk their common edge in opposite directions, so such an edge can be
    // told from one at the rim, which is walked once.
    const int faces[5][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<ToglVertexData> shared;
    for (const auto& p : c)
        shared.push_back(vertex(p[0], p[1], p[2]));
    std::vector<int32_t> sharedIndices;
    std::vector<ToglVertexData> own;
    std::vector<int32_t> ownIndices;
    for (const auto& f : faces) {
        for (int k : {0, 1, 2, 0, 2, 3})
            sharedIndices.push_back(f[k]);
        // Taken before the four corners are added, so the face's indices start at its own first
        // vertex: 0, 4, 8, 12 and 16.
        const int32_t base = int32_t(own.size());
        for (int k = 0; k < 4; ++k)
            own.push_back(shared[f[k]]);
        for (int k : {0, 1, 2, 0, 2, 3})
            ownIndices.push_back(base + k);
    }
    // Returns the outlines as plain vectors for comparison. If no outlines are created the pointer
    // stays null and the result is empty.
    auto loopsOf = [](const std::vector<ToglVertexData>& Av, const std::vector<int32_t>& Ai, bool Acollapse) {
        // This factory takes the vertices first and the indices second, the reverse of TVRE_Mesh.
        auto mesh =
            TVRE_Mesh_ForeignData::Factory::Get(int32_t(Av.size()), Av.data(), int32_t(Ai.size()), Ai.data());
        std::unique_ptr<TArray_Array_Int32> outlines;
        mesh->CreateOutlines(outlines, Acollapse);
        std::vector<std::vector<int32_t>> loops;
        for (int32_t i = 0; outlines && i < outlines->Size(); ++i) {
            auto loop = outlines->GetAt(i);
            loops.emplace_back();
            for (int32_t k = 0; k < loop->Size(); ++k)
                loops.back().push_back(loop->GetAt(k));
        }
        return loops;
    };
    // The rim walked as the side faces walk it (face 0-1-5-4 walks from 5 to 4).
    const std::vector<std::vector<int32_t>> rim = {{4, 7, 6, 5}};
    EXPECT_EQ(loopsOf(shared, sharedIndices, false), rim);
    EXPECT_EQ(loopsOf(shared, sharedIndices, true), rim);
    // Separate corners: every face is its own loop; collapsed, the rim again, named by the
    // first vertex at each position (face 1's corners 4 and 5 are vertices 7 and 6).
    EXPECT_EQ(loopsOf(own, ownIndices, false).size(), 5u);
    const auto collapsed = loopsOf(own, ownIndices, true);
    // Asserted and not just expected, because the lines below read the first loop.
    ASSERT_EQ(collapsed.size(), 1u);
    EXPECT_EQ(collapsed[0].size(), 4u);
    for (int32_t v : collapsed[0])
        EXPECT_EQ(own[v].z, 1.0f);
}

// A flat scene on an off-screen display cleared to white, its positions in Aspace.
struct TFlatScene {
    // The display comes first so that it outlives the context and scene taken from it.
    std::unique_ptr<TVRE_OffscreenDisplay> display;
    std::unique_ptr<TVRE_D2DrawContext> context;
    std::unique_ptr<TVRE_D2DrawScene> scene;
    int32_t width, height;
    // The constructor already begins the frame and opens the scene, so callers only add shapes and
    // then call draw once. White as the background lets the pen's black stand out.
    TFlatScene(int32_t Awidth, int32_t Aheight, TTFormSpace Aspace = TTFormSpace_ScreenSpace)
        : display(TVRE_OffscreenDisplay::Factory::Get(1, Awidth, Aheight)), width(Awidth), height(Aheight) {
        context = display->TryGetD2DC();
        context->SetBackgroundColor({1, 1, 1, 1});
        context->BeginSceneDraw();
        scene = context->DefineScene();
        scene->SetCoordinateSpace(Aspace);
    }
    // Ends the frame begun in the constructor; another picture needs a new TFlatScene.
    std::vector<uint8_t> draw() {
        context->EndSceneDraw();
        return pixelsOf(*display);
    }
    // Readable after draw as well, since it only needs the display.
    std::vector<std::string> record() const { return morvex::renderCallRecord(display->m_classID); }
};

// Builds a polyline or polygon point by point; an empty list gives an empty chain, not null.
// Callers pass the temporary's pointer to a draw call, so the chain is gone before draw() ends the
// frame, and the scene must have taken the points by then.
template <class T>
std::unique_ptr<T> chainOf(const std::vector<TFloat2d>& Apoints) {
    auto chain = std::make_unique<T>();
    for (const TFloat2d& p : Apoints)
        chain->Add(p);
    return chain;
}

// Writes points as JSON pairs. A non-zero AyFrom turns world y into screen y: with 40, the point
// (15, 12) becomes [15, 28]. Zero means that y is kept.
std::string jsonPoints(const std::vector<TFloat2d>& Apoints, double AyFrom = 0, double Ashift = 0) {
    std::ostringstream out;
    // Seventeen digits bring a double back unchanged, so Python computes with exactly the
    // positions that were drawn.
    out.precision(17);
    for (size_t i = 0; i < Apoints.size(); ++i)
        out << (i ? ", " : "") << "[" << Apoints[i].x + Ashift << ", "
            << (AyFrom ? AyFrom - Apoints[i].y : Apoints[i].y) + Ashift << "]";
    return out.str();
}

// ImageMagick's coordinates: a pixel's centre at whole numbers.
std::string magickPoints(const std::vector<TFloat2d>& Apoints) {
    // Pixel centres lie at halves here, so half a pixel is taken off: (4.5, 20) becomes " 4,19.5".
    // Each point starts with a blank, which also separates the list from the command before it.
    std::ostringstream out;
    for (const TFloat2d& p : Apoints)
        out << " " << p.x - 0.5 << "," << p.y - 0.5;
    return out.str();
}

// The flat shapes against the exact regions from shapely (numpy's even-odd count for a ring
// that crosses itself) at every pixel centre not on an edge, and against ImageMagick's
// drawing of the same shape away from the edges.
TEST(Renderer, FlatShapesEqualTheirExactRegionsAndImageMagicksDrawing) {
    // The JSON text further down spells out 48 and 40, so these numbers must be changed in both
    // places.
    constexpr int32_t W = 48, H = 40;
    const MvxColor4f fill{0.2f, 0.4f, 0.6f, 1};
    // The fill in bytes: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153.
    const std::string fillBytes = "[51, 102, 153, 255]", penBytes = "[0, 0, 0, 255]";
    const std::vector<TFloat2d> zigzag = {{4.3, 5.1}, {40.2, 9.7}, {20.6, 30.4}, {43.1, 35.9}};
    const std::vector<TFloat2d> frame = {{6.25, 5.5}, {41.75, 5.5}, {41.75, 33.25}, {6.25, 33.25}};
    // Concave and clockwise on screen.
    const std::vector<TFloat2d> arrow = {{4.5, 20}, {20, 4.25}, {20, 12},  {44, 12.5},
                                         {43, 28},  {20, 28},   {20.5, 36}};
    // The ring crosses itself, so its two halves are walked in opposite directions; it is
    // therefore judged by the even-odd rule.
    const std::vector<TFloat2d> bowTie = {{5, 5}, {43.5, 35}, {43.5, 5}, {5, 35}};
    // World space (y upwards): a counter-clockwise shell with a clockwise hole.
    const std::vector<TFloat2d> shell = {{3, 3}, {45, 4}, {44, 37}, {4, 36}};
    const std::vector<TFloat2d> hole = {{15, 12}, {14, 28}, {33, 27}, {30, 11}};
    // Used as it is created: the expected strokes are black and 1 wide.
    TPen pen;
    struct TCase {
        const char* name;
        TTFormSpace space;
        // The functions refer to the point lists and the pen above by reference, so those must
        // live until the loop has drawn all cases.
        std::function<void(TVRE_D2DrawScene&)> draw;
        // The expected colour and region are JSON, the last string is a drawing command. An empty
        // command leaves out the comparison with ImageMagick.
        std::string colour, shape, magick;
        double band;
    };
    const TCase cases[] = {
        {"polyline", TTFormSpace_ScreenSpace,
         [&](TVRE_D2DrawScene& Ascene) {
             Ascene.DrawPolyline2D(0, chainOf<TPolyline2D>(zigzag).get(), &pen);
         },
         penBytes, R"({"stroke": [)" + jsonPoints(zigzag) + R"(], "width": 1, "closed": false})",
         "stroke white stroke-width 1 fill none stroke-linejoin bevel polyline" + magickPoints(zigzag), 0.01},
        {"outline", TTFormSpace_ScreenSpace,
         [&](TVRE_D2DrawScene& Ascene) { Ascene.DrawRectangle(0, frame[0], frame[2], &pen); }, penBytes,
         R"({"stroke": [)" + jsonPoints(frame) + R"(], "width": 1, "closed": true})", "", 0.01},
        {"rounded", TTFormSpace_ScreenSpace,
         [&](TVRE_D2DrawScene& Ascene) {
             Ascene.DrawRectangleRounded(0, {5, 4}, {43, 36}, 9, fill);
         },
         fillBytes, R"({"rounded": [5, 4, 43, 36, 9]})", "roundrectangle 4.5,3.5 42.5,35.5 9,9", 0.15},
        {"concave", TTFormSpace_ScreenSpace,
         [&](TVRE_D2DrawScene& Ascene) { Ascene.DrawPolygon2D(0, chainOf<TPolygon2D>(arrow).get(), fill); },
         fillBytes, R"({"rings": [[)" + jsonPoints(arrow) + R"(]], "rule": "positive"})",
         "polygon" + magickPoints(arrow), 0.01},
        {"bow tie", TTFormSpace_ScreenSpace,
         [&](TVRE_D2DrawScene& Ascene) { Ascene.DrawPolygon2D(0, chainOf<TPolygon2D>(bowTie).get(), fill); },
         fillBytes, R"({"rings": [[)" + jsonPoints(bowTie) + R"(]], "rule": "evenodd"})",
         "fill-rule evenodd polygon" + magickPoints(bowTie), 0.01},
        {"mesh with hole", TTFormSpace_WorldSpace,
         [&](TVRE_D2DrawScene& Ascene) {
             // Local to this function and gone before the frame ends, so the scene may not keep a
             // pointer to it.
             TPolyMesh2D mesh;
             mesh.Add(chainOf<TPolygon2D>(shell).get());
             // The hole runs against the shell: inside it the windings add up to 1 - 1 = 0, which
             // is not positive, and the area stays clear.
             mesh.Add(chainOf<TPolygon2D>(hole).get());
             Ascene.DrawPolyMesh(0, &mesh, fill);
         },
         fillBytes,
         R"({"rings": [[)" + jsonPoints(shell, H) + "], [" + jsonPoints(hole, H) +
             R"(]], "rule": "positive"})",
         "", 0.01},
    };
    // Holds the pictures and the case list, and must exist until Python has read them.
    TTempDir dir;
    std::string json = "[";
    for (const TCase& c : cases) {
        TFlatScene flat(W, H, c.space);
        c.draw(*flat.scene);
        const auto pixels = flat.draw();
        const std::string file =
            dir.write(std::string(c.name) + ".rgba", std::string(pixels.begin(), pixels.end()));
        // A comma goes before each case but the first; at that point the text is only the opening
        // bracket. Names go in unescaped and so may hold no quotes or backslashes.
        json += std::string(json.size() > 1 ? ", " : "") + R"({"name": ")" + c.name + R"(", "pixels": ")" +
                file + R"(", "width": 48, "height": 40, "colour": )" + c.colour + R"(, "shape": )" + c.shape +
                R"(, "band": )" + std::to_string(c.band) +
                (c.magick.empty() ? "" : R"(, "magick": ")" + c.magick + "\"") + "}";
    }
    // Python is started once for all cases and prints a line for each, in their order, so the loop
    // below can walk both side by side.
    const std::string judged =
        runPython("import sys\nsys.path.insert(0, sys.argv[2])\nfrom flat_shapes import judge\nimport json\n"
                  "for case in json.load(open(sys.argv[1])):\n    print(judge(case))\n",
                  {dir.write("cases.json", json + "]"), VX_SOURCE_DIR "/tests/support/python"});
    std::istringstream lines(judged);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        // The line begins with the case's name. It is cut off by length, because names such as
        // "bow tie" contain blanks and would be read as several words.
        std::istringstream words(line.substr(std::strlen(c.name)));
        // The counts start at -1, so a line that ends too early fails the comparison with 0 and is
        // not taken for a perfect match.
        int32_t differing = -1, compared = 0, farFromMagick = -1;
        words >> differing >> compared;
        EXPECT_EQ(differing, 0) << line;
        // At least 961 of the 1920 pixels must have been compared; otherwise no difference would
        // mean little.
        EXPECT_GT(compared, W * H / 2) << line;
        if (!c.magick.empty()) {
            words >> farFromMagick;
            EXPECT_EQ(farFromMagick, 0) << line;
        }
    }
}

std::vector<uint8_t> rgba(const MvxColor4f& Ac) {
    // Rounds to the nearest byte, 0.5 to 128, and expects channels between 0 and 1.
    auto byte = [](float Av) { return static_cast<uint8_t>(std::lround(Av * 255)); };
    return {byte(Ac.r), byte(Ac.g), byte(Ac.b), byte(Ac.a)};
}

// Fills blend by their alpha; outlines, in the pen's black, lie over them; layers ascend.
TEST(Renderer, FlatOutlinesLieOverTheirFillsInThePensColour) {
    TPen pen;
    const std::vector<uint8_t> white{255, 255, 255, 255}, black{0, 0, 0, 255};
    // Red at alpha 0.5 over white; the alpha channel blends as the colours do.
    const std::vector<uint8_t> halfRed{255, 128, 128, 191};
    struct TProbe {
        int32_t x, y;
        std::vector<uint8_t> colour;
    };
    struct TCase {
        const char* name;
        std::function<void(TVRE_D2DrawScene&)> draw;
        std::vector<TProbe> probes;
    };
    const std::vector<TFloat2d> square = {{4, 4}, {16, 4}, {16, 16}, {4, 16}};
    const TCase cases[] = {
        {"rectangle",
         [&](TVRE_D2DrawScene& As) {
             // The outline is one pixel wide about 4.5 and 15.5, so it fills pixels 4 and 15
             // exactly. Pixels 3 and 16 beside it must stay white.
             As.DrawRectangle(0, {4.5, 4.5}, {15.5, 15.5}, &pen, {1, 0, 0, 0.5f});
         },
         {{10, 10, halfRed}, {4, 10, black}, {10, 15, black}, {3, 10, white}, {16, 10, white}}},
        {"polygon",
         [&](TVRE_D2DrawScene& As) {
             // With the edge on a whole number the outline reaches from 3.5 to 4.5, and two pixel
             // centres lie right on its sides. The left one belongs to it and the right one does
             // not, so pixel 3 is black and pixel 4 shows the fill.
             As.DrawPolygon2D(0, chainOf<TPolygon2D>(square).get(), &pen, {1, 0, 0, 0.5f});
         },
         {{10, 10, halfRed}, {3, 10, black}, {4, 10, halfRed}}},
        // A square from 6.5 to 14.5, its outline over pixels 6 and 14.
        {"point",
         [&](TVRE_D2DrawScene& As) {
             As.DrawPoint(0, {10.5, 10.5}, 8, &pen, {0, 0, 1, 1});
         },
         {{10, 10, {0, 0, 255, 255}},
          {7, 10, {0, 0, 255, 255}},
          {6, 10, black},
          {14, 10, black},
          {15, 10, white}}},
        {"outline only",
         [&](TVRE_D2DrawScene& As) {
             // Without a fill colour the middle keeps the background.
             As.DrawPoint(0, {10.5, 10.5}, 8, &pen);
         },
         {{10, 10, white}, {6, 10, black}, {10, 14, black}}},
        {"rounded corners stay clear",
         [&](TVRE_D2DrawScene& As) {
             // The corner's arc has its centre at (8.5, 8.5). Pixel (3, 3) is about 7.1 away, more
             // than the radius 6 plus half the pen, so neither fill nor outline may reach it.
             As.DrawRectangleRounded(0, {2.5, 2.5}, {17.5, 17.5}, 6, &pen, {0, 1, 0, 1});
         },
         {{2, 2, white}, {3, 3, white}, {10, 10, {0, 255, 0, 255}}, {10, 2, black}, {2, 10, black}}},
        {"layers ascend",
         [&](TVRE_D2DrawScene& As) {
             // Added first but on the higher layer, so it must end up over the red one.
             As.DrawRectangle(2, {0, 0}, {10, 20}, {0, 0, 1, 1});
             As.DrawRectangle(1, {0, 0}, {20, 20}, {1, 0, 0, 1});
         },
         {{5, 5, {0, 0, 255, 255}}, {15, 5, {255, 0, 0, 255}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, as a frame can be drawn only once.
        TFlatScene flat(20, 20);
        c.draw(*flat.scene);
        const auto pixels = flat.draw();
        for (const TProbe& p : c.probes)
            EXPECT_EQ(pixelAt(pixels, 20, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

// Shapes that cannot be drawn, or only partly, never draw outside what they mean.
TEST(Renderer, DegenerateFlatShapesDrawNothingWrong) {
    TPen pen;
    TFont font;
    const MvxColor4f red{1, 0, 0, 1};
    const double nan = std::nan("");
    // A frame with nothing added is the measure for all cases that must draw nothing; comparing
    // whole pictures finds a stray pixel anywhere.
    const std::vector<uint8_t> blank = TFlatScene(24, 16).draw();
    // Gives each shape a fresh white scene of the same size, so pictures can be compared byte for
    // byte.
    auto picture = [](const std::function<void(TVRE_D2DrawScene&)>& Adraw) {
        TFlatScene flat(24, 16);
        Adraw(*flat.scene);
        return flat.draw();
    };
    struct TCase {
        const char* name;
        std::function<void(TVRE_D2DrawScene&)> draw;
    };
    const TCase nothing[] = {
        {"empty polyline", [&](auto& As) { As.DrawPolyline2D(0, chainOf<TPolyline2D>({}).get(), &pen); }},
        {"one point",
         [&](auto& As) {
             As.DrawPolyline2D(0, chainOf<TPolyline2D>({{5, 5}}).get(), &pen);
         }},
        {"one point repeated",
         [&](auto& As) {
             // Three points but no length: the segments have no direction from which a width could
             // be laid out.
             As.DrawPolyline2D(0, chainOf<TPolyline2D>({{5, 5}, {5, 5}, {5, 5}}).get(), &pen);
         }},
        {"not a number",
         [&](auto& As) {
             // One bad coordinate spoils the only segment, and the good start point may not leave
             // a dot.
             As.DrawPolyline2D(0, chainOf<TPolyline2D>({{5, 5}, {nan, 9}}).get(), &pen);
         }},
        {"nil pen",
         [&](auto& As) {
             As.DrawPolyline2D(0, chainOf<TPolyline2D>({{2, 2}, {20, 9}}).get(), nullptr);
         }},
        {"nil polyline", [&](auto& As) { As.DrawPolyline2D(0, nullptr, &pen); }},
        {"polygon of two points",
         [&](auto& As) {
             As.DrawPolygon2D(0, chainOf<TPolygon2D>({{2, 2}, {20, 9}}).get(), red);
         }},
        {"polygon without area",
         [&](auto& As) {
             // The third point is the middle of the other two, so all three lie on one line.
             As.DrawPolygon2D(0, chainOf<TPolygon2D>({{2, 2}, {20, 9}, {11, 5.5}}).get(), red);
         }},
        {"empty mesh",
         [&](auto& As) {
             TPolyMesh2D mesh;
             As.DrawPolyMesh(0, &mesh, &pen, red);
         }},
        {"nil mesh", [&](auto& As) { As.DrawPolyMesh(0, nullptr, red); }},
        {"clockwise mesh ring is a hole only",
         [&](auto& As) {
             TPolyMesh2D mesh;
             // With y upwards this ring runs clockwise and winds -1 times round its inside, which
             // is not positive. World space is set before drawing because the direction would be
             // reversed with y downwards.
             mesh.Add(chainOf<TPolygon2D>({{2, 2}, {2, 12}, {20, 12}, {20, 2}}).get());
             As.SetCoordinateSpace(TTFormSpace_WorldSpace);
             As.DrawPolyMesh(0, &mesh, red);
         }},
        {"rectangle without width",
         [&](auto& As) {
             As.DrawRectangle(0, {5, 2}, {5, 12}, red);
         }},
        {"point without size",
         [&](auto& As) {
             // Without a size the outline is left out too, although a pen is given.
             As.DrawPoint(0, {5, 5}, 0, &pen, red);
         }},
        {"point of negative size",
         [&](auto& As) {
             As.DrawPoint(0, {5, 5}, -4, red);
         }},
        {"point of no number size",
         [&](auto& As) {
             // Comparisons with this value are false, so a check for sizes of 0 or less would not
             // catch it.
             As.DrawPoint(0, {5, 5}, nan, &pen);
         }},
        {"text without direction",
         [&](auto& As) {
             // A direction of length 0 cannot be brought to length 1, so the text has no way to
             // run.
             As.DrawText(0, "HH", {2, 12}, {0, 0}, &font);
         }},
        {"text without font",
         [&](auto& As) {
             As.DrawText(0, "HH", {2, 12}, {1, 0}, nullptr);
         }},
        {"model matrix collapsing everything to a point",
         [&](auto& As) {
             // All model positions land on (0, 0). Neither the fill nor the outline may leave a
             // mark there.
             As.SetModelTForm({{0, 0, 0, 0, 0, 0, 0, 0, 1}});
             As.SetCoordinateSpace(TTFormSpace_ModelSpace);
             As.DrawRectangle(0, {2, 2}, {20, 12}, &pen, red);
         }},
    };
    for (const TCase& c : nothing) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picture(c.draw), blank);
    }
    // A radius of 0, below 0 or no number draws the plain rectangle.
    const auto plain = picture([&](auto& As) { As.DrawRectangle(0, {2, 3}, {21, 13}, &pen, red); });
    // Makes sure that the equal pictures below are not just equally empty.
    EXPECT_NE(plain, blank);
    for (double radius : {0.0, -3.0, nan}) {
        SCOPED_TRACE(radius);
        EXPECT_EQ(picture([&](auto& As) {
                      As.DrawRectangleRounded(0, {2, 3}, {21, 13}, radius, &pen, red);
                  }),
                  plain);
    }
    // A radius beyond half the shorter side rounds the short sides into half circles, inside
    // the rectangle.
    const auto stadium = picture([&](auto& As) { As.DrawRectangleRounded(0, {2, 3}, {21, 13}, 1000, red); });
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            // The pixels whose centres lie in the rectangle; outside them the picture must be
            // untouched.
            const bool inRectangle = x >= 2 && x < 21 && y >= 3 && y < 13;
            if (!inRectangle)
                EXPECT_EQ(pixelAt(stadium, 24, x, y), pixelAt(blank, 24, x, y)) << x << "," << y;
        }
    EXPECT_EQ(pixelAt(stadium, 24, 11, 8), rgba(red));
    // The corner pixel's centre is about 6.4 from the arc's centre at (7, 8), beyond the radius of
    // 5.
    EXPECT_EQ(pixelAt(stadium, 24, 2, 3), pixelAt(blank, 24, 2, 3));
    EXPECT_EQ(pixelAt(stadium, 24, 7, 3), rgba(red)); // where the half circle meets the long side
    // A line to a point far outside the view: the row it runs along from its start, nothing
    // else.
    const auto far = picture([&](auto& As) {
        // A coordinate of 1e30 fits no integer pixel position, so the line must be cut to the view
        // before it is turned into pixels.
        As.DrawPolyline2D(0, chainOf<TPolyline2D>({{5, 5.5}, {1e30, 5.5}}).get(), &pen);
    });
    // The pen covers y from 5 to 6, which is row 5 alone, beginning at column 5 where the line
    // starts.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            EXPECT_EQ(pixelAt(far, 24, x, y)[0], y == 5 && x >= 5 ? 0 : 255) << x << "," << y;
}

TEST(Renderer, FlatTextsRunAlongTheirDirectionInTheFont) {
    TFont font;
    struct TCase {
        const char* name;
        TFloat2d point, direction;
        double x0, y0, x1, y1; // where the cells of "HH" lie on screen
    };
    // 12 pixels to the em, cells 4.8 pixels wide: "HH" is 9.6 pixels long and 12 high.
    const TCase cases[] = {{"along rows", {10, 30}, {1, 0}, 10, 18, 19.6, 30},
                           {"upwards", {30, 30}, {0, -1}, 18, 20.4, 30, 30},
                           {"longer direction", {10, 30}, {5, 0}, 10, 18, 19.6, 30}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFlatScene flat(40, 36);
        flat.scene->DrawText(3, "HH", c.point, c.direction, &font);
        const auto pixels = flat.draw();
        // Counts the fully black pixels by whether their centres lie in the expected cells. Some
        // 115 pixels lie in there, so more than 30 means real letters.
        int32_t inside = 0, outside = 0;
        for (int32_t y = 0; y < 36; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (pixelAt(pixels, 40, x, y) == std::vector<uint8_t>{0, 0, 0, 255})
                    (x + 0.5 > c.x0 && x + 0.5 < c.x1 && y + 0.5 > c.y0 && y + 0.5 < c.y1 ? inside
                                                                                          : outside)++;
        EXPECT_GT(inside, 30);
        EXPECT_EQ(outside, 0);
        const auto record = flat.record();
        // The size is recorded along the text, so it is 9.6 by 12 in all three directions.
        EXPECT_NE(std::find(record.begin(), record.end(), "DrawText 3 9.6 12"), record.end());
    }
    // The background covers the block's cells; rounded by half its height, the block's
    // corners stay clear.
    for (double radius : {0.0, 6.0}) {
        SCOPED_TRACE(radius);
        TFlatScene flat(40, 36);
        flat.scene->DrawTextWithBackground(0, "HH", {10, 30}, {1, 0}, &font, {1, 0, 0, 1}, radius);
        const auto pixels = flat.draw();
        const std::vector<uint8_t> red{255, 0, 0, 255};
        // Compares two truths: the corner pixel must be red with radius 0 and must not be red with
        // radius 6.
        EXPECT_EQ(pixelAt(pixels, 40, 10, 18) == red, radius == 0);
        EXPECT_EQ(pixelAt(pixels, 40, 14, 24), red); // between the two letters
        EXPECT_NE(pixelAt(pixels, 40, 9, 24), red);
        const auto record = flat.record();
        // The recorded size is that of the text alone; the radius does not change it.
        EXPECT_NE(std::find(record.begin(), record.end(), "DrawText 0 9.6 12 background"), record.end());
    }
}

} // namespace
} // namespace vx
