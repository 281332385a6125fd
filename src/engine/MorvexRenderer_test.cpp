// The engine's own renderer through the binding: pixels against an independent
// rasterisation, shading, textures, layers, fog, displays and the call record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CloudTestObjects.h"
#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/binding/renderer.h"
#include "engine/binding/values.h"
#include "morvex/images/DDS.h"
#include "morvex/renderer/RenderRecord.h"

namespace vx {
namespace {

using namespace vx::test;

MvxMatrix4f identity4() {
    MvxMatrix4f m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    return m;
}

// Looks down -z; x and y of the eye space divided by the distance fill -1 to 1.
constexpr float kNear = 0.5f, kFar = 64.0f;
MvxMatrix4f perspective() {
    MvxMatrix4f m{};
    m.m[0] = 1;
    m.m[5] = 1;
    m.m[10] = -(kFar + kNear) / (kFar - kNear);
    m.m[11] = -1;
    m.m[14] = -2 * kFar * kNear / (kFar - kNear);
    return m;
}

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

std::vector<uint8_t> pixelsOf(const TVRE_OffscreenDisplay& Adisplay) {
    auto buffer = Adisplay.GetBuffer();
    EXPECT_NE(buffer, nullptr);
    if (!buffer)
        return {};
    const auto* data = reinterpret_cast<const uint8_t*>(buffer->GetData());
    return std::vector<uint8_t>(data, data + size_t(buffer->GetWidth()) * buffer->GetHeight() * 4);
}

std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& Apixels, int32_t Awidth, int32_t Ax, int32_t Ay) {
    const size_t at = (size_t(Ay) * Awidth + Ax) * 4;
    return {Apixels.begin() + at, Apixels.begin() + at + 4};
}

// An off-screen display whose scene layer MODEL draws every layer from -100 to 100.
std::unique_ptr<TVRE_OffscreenDisplay> offscreen(int32_t Awidth, int32_t Aheight) {
    auto display = TVRE_OffscreenDisplay::Factory::Get(1, Awidth, Aheight);
    EXPECT_NE(display, nullptr);
    auto settings = display->GetLayerSettings();
    settings->Clear();
    settings->SetRange(TVRE_SceneLayer_MODEL, -100, 100, false);
    return display;
}

std::unique_ptr<TVRE_Mesh> triangles(const std::vector<ToglVertexData>& Avertices) {
    std::vector<int32_t> indices(Avertices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int32_t>(i);
    return TVRE_Mesh::Factory::Get(int32_t(indices.size()), indices.data(), int32_t(Avertices.size()),
                                   Avertices.data(), TVRE_Topology_TRIANGLES);
}

// numpy's rasterisation under the renderer's rules: screen positions snapped to 1/256
// pixel, pixel centres inside by exact edge functions with the top-left rule, nearer
// depth wins on ties too, blending of mode 1 (alpha) rounded half up.
const char* kNumpyRaster = R"(
import sys, numpy as np
lines = open(sys.argv[1]).read().split('\n')
w, h = map(int, lines[0].split())
got = np.frombuffer(open(sys.argv[2], 'rb').read(), dtype=np.uint8).reshape(h, w, 4)
img = np.zeros((h, w, 4), dtype=np.float64); img[:, :, 3] = 255
depth = np.full((h, w), np.inf)
py, px = np.mgrid[0:h, 0:w]
cx = px * 256 + 128; cy = py * 256 + 128
for line in lines[1:]:
    if not line.strip():
        continue
    v = [float(t) for t in line.split()]
    P = [(int(round(v[0] * 256)), int(round(v[1] * 256))), (int(round(v[2] * 256)), int(round(v[3] * 256))),
         (int(round(v[4] * 256)), int(round(v[5] * 256)))]
    d, col, blend = v[6], np.array(v[7:11]), v[11]
    area = (P[1][0] - P[0][0]) * (P[2][1] - P[0][1]) - (P[1][1] - P[0][1]) * (P[2][0] - P[0][0])
    if area == 0:
        continue
    if area < 0:
        P = [P[0], P[2], P[1]]
    inside = np.ones((h, w), dtype=bool)
    for k in range(3):
        a, b = P[(k + 1) % 3], P[(k + 2) % 3]
        dx, dy = b[0] - a[0], b[1] - a[1]
        e = dx * (cy - a[1]) - dy * (cx - a[0])
        top_left = (dy == 0 and dx > 0) or dy < 0
        inside &= (e > 0) | ((e == 0) & top_left)
    inside &= d <= depth
    if blend:
        a = col[3]
        new = np.floor((col * a + img / 255.0 * (1 - a)) * 255 + 0.5)
    else:
        new = np.broadcast_to(np.floor(col * 255 + 0.5), img.shape)
        depth[inside] = d
    img[inside] = new[inside]
diff = np.argwhere(np.any(img.astype(np.uint8) != got, axis=2))
print(len(diff), ' '.join('%d,%d' % (x, y) for y, x in diff[:5]))
)";

TEST(Renderer, TrianglesEqualAnIndependentRasterisation) {
    constexpr int32_t W = 64, H = 32;
    struct TTri {
        double s[6]; // screen x, y of three corners (on a 1/16-pixel grid)
        double distance;
        MvxColor4f color;
        bool blend;
    };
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
    std::vector<std::unique_ptr<TVRE_Mesh>> meshes;
    std::vector<std::unique_ptr<TVRE_Material>> materials;
    for (const TTri& t : scene) {
        std::vector<ToglVertexData> corners;
        for (int k = 0; k < 3; ++k) {
            // Back from the screen position to the eye space at the triangle's distance.
            const double x = (2 * t.s[2 * k] / W - 1) * t.distance;
            const double y = (1 - 2 * t.s[2 * k + 1] / H) * t.distance;
            corners.push_back(vertex(x, y, -t.distance));
        }
        meshes.push_back(triangles(corners));
        ASSERT_NE(meshes.back(), nullptr);
        const int32_t flags = t.blend ? 4 | 128 : 128 | 256;
        materials.push_back(TVRE_Material::Factory::GetSolidColor(t.color, flags, TVRE_BlendFlag_Alpha));
        sceneOut->Add(0, meshes.back().get(), 0, 3, materials.back().get());
        for (double s : t.s)
            description << s << " ";
        description << t.distance << " " << t.color.r << " " << t.color.g << " " << t.color.b << " "
                    << t.color.a << " " << (t.blend ? 1 : 0) << "\n";
    }
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    TTempDir dir;
    const std::string scenePath = dir.write("scene.txt", description.str());
    const std::string pixelPath = dir.write("pixels.rgba", std::string(pixels.begin(), pixels.end()));
    EXPECT_EQ(runPython(kNumpyRaster, {scenePath, pixelPath}), "0 \n");
    // Not a blank picture that would trivially agree with a broken reference.
    EXPECT_EQ(pixelAt(pixels, W, 35, 6), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// A square of 2 × 2 units facing +z at the origin, filling a view of 16 × 16 pixels.
struct TSquareScene {
    std::unique_ptr<TVRE_OffscreenDisplay> display = offscreen(16, 16);
    std::unique_ptr<TVRE_D3DrawContext> context = display->TryGetD3DC();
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
    std::vector<uint8_t> draw(const TVRE_Material& Amaterial) {
        context->BeginSceneDraw();
        context->DefineScene()->Add(0, mesh.get(), 0, 6, &Amaterial);
        context->EndSceneDraw();
        return pixelsOf(*display);
    }
};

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
        TSquareScene scene;
        scene.context->SetSunLightDirectionByCompass(135, c.elevation);
        auto material =
            TVRE_Material::Factory::GetSolidColor({200 / 255.0f, 0, 0, 1}, c.flags, TVRE_BlendFlag_Alpha);
        const auto pixels = scene.draw(*material);
        EXPECT_NEAR(pixelAt(pixels, 16, 8, 8)[0], c.red, 1);
    }
}

std::vector<uint8_t> solidPixels(int32_t Awidth, int32_t Aheight, std::vector<uint8_t> Argba) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < Awidth * Aheight; ++i)
        out.insert(out.end(), Argba.begin(), Argba.end());
    return out;
}

TEST(Renderer, TexturesSampleNearestAtTheLevelOfOneTexelPerPixel) {
    // 4 × 4 texels over 16 × 16 pixels: level 0, each texel 4 × 4 pixels, rows top first.
    std::vector<uint8_t> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.insert(texels.end(), {uint8_t(x * 60), uint8_t(y * 60), 7, 255});
    auto texture = TVRE_Texture::Factory::GetRGBA(4, 4, reinterpret_cast<int64_t>(texels.data()));
    ASSERT_NE(texture, nullptr);
    texels.assign(texels.size(), 0); // the renderer keeps its own copy
    TSquareScene scene;
    auto plain = TVRE_Material::Factory::GetTexture(texture.get(), 0, TVRE_BlendFlag_Alpha);
    auto pixels = scene.draw(*plain);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(pixels, 16, 4 * x + 1, 4 * y + 2),
                      (std::vector<uint8_t>{uint8_t(x * 60), uint8_t(y * 60), 7, 255}))
                << x << " " << y;
    auto tinted =
        TVRE_Material::Factory::GetTextureColor(texture.get(), {0.5f, 1, 1, 1}, 0, TVRE_BlendFlag_Alpha);
    pixels = scene.draw(*tinted);
    EXPECT_EQ(pixelAt(pixels, 16, 13, 1)[0], 90); // 180 × 0.5

    // 64 × 64 over 16 × 16 pixels: 16 texels a pixel at level 0, one at level 2.
    auto mip = TVRE_MipData::Factory::Get(7, 64, 64);
    ASSERT_NE(mip, nullptr);
    for (int32_t level = 0, side = 64; level < 7; ++level, side /= 2) {
        const auto block = solidPixels(side, side, {uint8_t(level * 30), 0, 0, 255});
        mip->SetLevel(level, reinterpret_cast<int64_t>(block.data()), int32_t(block.size()));
    }
    auto mipTexture = TVRE_Texture::Factory::GetMIP(mip.get());
    ASSERT_NE(mipTexture, nullptr);
    pixels = scene.draw(*TVRE_Material::Factory::GetTexture(mipTexture.get(), 0, TVRE_BlendFlag_Alpha));
    EXPECT_EQ(pixelAt(pixels, 16, 8, 8)[0], 60);

    // A DXT1 file decoded through libsquish.
    morvex::TRgbaPicture green;
    green.width = green.height = 8;
    green.pixels = solidPixels(8, 8, {0, 255, 0, 255});
    const auto dds = morvex::writeDDS({green}, false, 0);
    auto ddsTexture =
        TVRE_Texture::Factory::GetDDS(reinterpret_cast<int64_t>(dds.data()), int32_t(dds.size()));
    ASSERT_NE(ddsTexture, nullptr);
    pixels = scene.draw(*TVRE_Material::Factory::GetTexture(ddsTexture.get(), 0, TVRE_BlendFlag_Alpha));
    EXPECT_EQ(pixelAt(pixels, 16, 3, 12), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(Renderer, DamagedInputIsRefusedAndNeverReadOutside) {
    const std::vector<uint8_t> four(4 * 4 * 4, 9);
    const int64_t data = reinterpret_cast<int64_t>(four.data());
    struct TSize {
        const char* name;
        int32_t height, width;
    };
    const TSize sizes[] = {
        {"zero", 0, 4}, {"negative", 4, -4}, {"overflowing", 1 << 30, 1 << 30}, {"too wide", 1, 40000}};
    for (const TSize& s : sizes) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(TVRE_Texture::Factory::GetRGBA(s.height, s.width, data), nullptr);
        EXPECT_EQ(TVRE_MipData::Factory::Get(3, s.height, s.width), nullptr);
        EXPECT_EQ(TVRE_OffscreenDisplay::Factory::Get(1, s.width, s.height), nullptr);
    }
    EXPECT_EQ(TVRE_Texture::Factory::GetRGBA(4, 4, 0), nullptr);
    EXPECT_EQ(TVRE_MipData::Factory::Get(0, 4, 4), nullptr);
    EXPECT_EQ(TVRE_MipData::Factory::Get(4, 4, 4), nullptr); // 4, 2, 1: a fourth level has no size
    auto mip = TVRE_MipData::Factory::Get(9, 128, 256);      // 256 × 128 down to 1 × 1
    ASSERT_NE(mip, nullptr);
    // Levels outside the count and byte counts other than the level's are ignored, so the
    // texture stays without level 0.
    mip->SetLevel(-1, data, 64);
    mip->SetLevel(9, data, 64);
    mip->SetLevel(0, data, 64);
    mip->SetLevel(7, data, 9); // level 7 is 2 × 1: 8 bytes
    EXPECT_EQ(TVRE_Texture::Factory::GetMIP(mip.get()), nullptr);
    mip->SetLevel(8, data, 4);
    EXPECT_EQ(TVRE_Texture::Factory::GetMIP(mip.get()), nullptr);

    morvex::TRgbaPicture picture;
    picture.width = picture.height = 8;
    picture.pixels = solidPixels(8, 8, {1, 2, 3, 255});
    const auto good = morvex::writeDDS({picture}, false, 0);
    auto lying = [&](size_t Aoffset, uint32_t Avalue) {
        auto bytes = good;
        std::memcpy(bytes.data() + Aoffset, &Avalue, 4);
        return bytes;
    };
    auto fourCC = good;
    std::memcpy(fourCC.data() + 84, "DXT9", 4);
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
    EXPECT_NE(TVRE_Texture::Factory::GetDDS(reinterpret_cast<int64_t>(good.data()), int32_t(good.size())),
              nullptr);
    EXPECT_EQ(TVRE_Texture::Factory::GetDDS(reinterpret_cast<int64_t>(good.data()), -5), nullptr);
}

TEST(Renderer, MeshesFromBuffersShareTheirCopies) {
    std::vector<ToglVertexData> corners = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)};
    std::vector<int32_t> indices = {0, 1, 2, 2, 1, 0};
    auto vertexBuffer = TVRE_Vertices::Factory::Get(3, corners.data());
    auto indexBuffer = TVRE_Indices::Factory::Get(6, indices.data());
    ASSERT_NE(vertexBuffer, nullptr);
    ASSERT_NE(indexBuffer, nullptr);
    indices.assign(6, 7); // the buffers keep their own copies
    auto mesh = TVRE_Mesh::Factory::Get(indexBuffer.get(), vertexBuffer.get(), TVRE_Topology_TRIANGLES);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumIndices(), 6);
    auto outside = TVRE_Indices::Factory::Get(6, indices.data());
    EXPECT_EQ(TVRE_Mesh::Factory::Get(outside.get(), vertexBuffer.get(), TVRE_Topology_TRIANGLES), nullptr);
    EXPECT_EQ(TVRE_Mesh::Factory::Get(nullptr, vertexBuffer.get(), TVRE_Topology_TRIANGLES), nullptr);
    EXPECT_EQ(TVRE_Vertices::Factory::Get(0, corners.data()), nullptr);
    EXPECT_EQ(TVRE_Indices::Factory::Get(-1, indices.data()), nullptr);
}

TEST(Renderer, RangesBeyondTheMeshAndInstancesBeyondTheRoomAreLeftOut) {
    auto display = offscreen(8, 8);
    auto context = display->TryGetD3DC();
    auto mesh = triangles({vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(1, 1, 0),
                           vertex(0, 1, 0), vertex(1, 0, 0)});
    auto material = TVRE_Material::Factory::GetSolidColor({1, 1, 1, 1}, 0, TVRE_BlendFlag_Alpha);
    auto instances = TVRE_Instances::Factory::Get(2);
    for (int i = 0; i < 3; ++i)
        instances->AddInstance(identity4());
    context->BeginSceneDraw();
    auto scene = context->DefineScene();
    scene->Add(1, mesh.get(), 0, 6, material.get());
    scene->Add(2, mesh.get(), 6, 3, material.get());
    scene->Add(3, mesh.get(), 4, 3, material.get());
    scene->Add(4, mesh.get(), -1, 3, material.get());
    scene->Add(5, mesh.get(), 0, 3, material.get(), instances.get());
    scene->Add(6, nullptr, 0, 3, material.get());
    context->EndSceneDraw();
    const auto record = morvex::renderCallRecord(display->m_classID);
    const std::vector<std::string> adds = {
        "Add 1 0 6",          "Add 2 6 3 refused",     "Add 3 4 3 refused",
        "Add 4 -1 3 refused", "Add 5 0 3 instances 2", "Add 6 0 3 refused"};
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
    settings->SetRange(TVRE_SceneLayer_CLOUDS, -10, -1, false);
    settings->SetRange(TVRE_SceneLayer_SCENE, 0, 10, false);
    settings.reset(); // the ranges belong to the display
    auto context = display->TryGetD3DC();
    context->SetCameraViewTForm(identity4());
    context->SetCameraProjectionPerspective(perspective());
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
    scene->Add(3, far.get(), 0, 6, green.get());
    scene->Add(-1, near.get(), 0, 6, red.get());
    scene->Add(20, near.get(), 0, 6, red.get()); // in no range
    context->EndSceneDraw();
    EXPECT_EQ(pixelAt(pixelsOf(*display), 8, 4, 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(Renderer, FogMixesTowardsTheBackgroundOverTheSightDistance) {
    struct TCase {
        bool enabled;
        bool layerFog;
        double distance;
        uint8_t red;
    };
    const TCase cases[] = {{true, true, 16, 128},
                           {true, true, 4, 0},
                           {false, true, 16, 255},
                           {true, false, 16, 255},
                           {true, true, 0, 255}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.distance);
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
    context->DefineShadowScene()->Add(0, nullptr, 0, 0, nullptr);
    context->DefineScene()->PushCullSceneBBox(TBBox3d{});
    MvxMatrix4f m = identity4();
    context->DrawText(2, "ABC\nDE", m, {1, 1, 1, 1}, 4);
    auto handler = context->GetPrimitive3DHandler();
    handler->BeginStart(static_cast<TVRE_Topology>(7));
    handler->AddPosition(0, 0, 0);
    handler->AddPosition(1, 1, 0);
    handler->Finish();
    handler->BeginStart(TVRE_Topology_LINES);
    handler->AddPosition(0, 0, 0);
    handler->AddPosition(1, 1, 0);
    handler->Finish();
    context->EndSceneDraw();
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

TEST(Renderer, TextsFillTheirCellsAlongTheTextMatrix) {
    auto display = offscreen(40, 10);
    auto context = display->TryGetD3DC();
    context->SetCameraViewTForm(identity4());
    context->SetCameraProjectionOrtho({0, -0.25}, {4, 1.25}); // 10 pixels a unit
    context->SetBackgroundColor({0, 0, 0, 1});
    context->BeginSceneDraw();
    MvxMatrix4f m = identity4();
    m.m[0] = m.m[5] = 2.5f; // cells 1 wide and 2.5 high
    context->DrawText(0, "HH", m, {1, 1, 1, 1}, 4);
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    int32_t lit = 0, outside = 0;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (pixelAt(pixels, 40, x, y)[0] > 0)
                (x < 20 ? lit : outside)++;
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
}

struct TPresented {
    int32_t frames = 0;
    int32_t width = 0, height = 0;
    uint8_t first[4] = {};
    int32_t changes = 0;
    void onChanged() { ++changes; }
};

TEST(Renderer, AWindowDisplayPresentsFramesOfItsSizeAndReportsChanges) {
    TPresented presented;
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
    EXPECT_EQ(display->TryGetD3DC(), nullptr); // no size yet
    display->ChangeSize(12, 7);
    EXPECT_EQ(presented.changes, 1);
    display->ChangeSize(0, 7); // refused: the size stays
    auto context = display->TryGetD3DC();
    ASSERT_NE(context, nullptr);
    context->SetBackgroundColor({0, 1, 0, 1});
    context->BeginSceneDraw();
    context->EndSceneDraw();
    EXPECT_EQ(presented.frames, 1);
    EXPECT_EQ(presented.width, 12);
    EXPECT_EQ(presented.height, 7);
    EXPECT_EQ(std::vector<uint8_t>(presented.first, presented.first + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    display->OnChanged_RemHandler(methodOf<&TPresented::onChanged>(&presented));
}

TEST(Renderer, BuffersKeepTheirPixelsAndDisplaysDrawIntoAGivenBuffer) {
    auto display = TVRE_OffscreenDisplay::Factory::Get(1, 5, 3);
    EXPECT_EQ(display->GetFramebufferWidth(), 5);
    EXPECT_EQ(display->GetFramebufferHeight(), 3);
    auto buffer = display->GetBuffer();
    ASSERT_NE(buffer, nullptr);
    auto second = TVRE_OffscreenDisplay::Factory::Get(1, buffer.get());
    ASSERT_NE(second, nullptr);
    display.reset();
    auto context = second->TryGetD3DC();
    context->SetBackgroundColor({1, 0, 0, 1});
    context->BeginSceneDraw();
    context->EndSceneDraw();
    // Rows top first, red, green, blue, alpha.
    const auto* data = reinterpret_cast<const uint8_t*>(buffer->GetData());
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
    MvxMatrix33 model = {{2, 0, 0, 0, 2, 0, 1, 1, 1}}; // doubled, moved by (1, 1)
    scene->SetModelTForm(model);
    MvxMatrix33 toScreen{};
    scene->SpaceToSpace(toScreen, TTFormSpace_ModelSpace, TTFormSpace_ScreenSpace);
    // Model (1, 1) is world (3, 3): pixel column 3, row 10 - 3 = 7.
    EXPECT_DOUBLE_EQ(toScreen.m[0] * 1 + toScreen.m[3] * 1 + toScreen.m[6], 3);
    EXPECT_DOUBLE_EQ(toScreen.m[1] * 1 + toScreen.m[4] * 1 + toScreen.m[7], 7);
    MvxMatrix33 back{};
    scene->SpaceToSpace(back, TTFormSpace_ScreenSpace, TTFormSpace_ModelSpace);
    EXPECT_DOUBLE_EQ(back.m[0] * 3 + back.m[3] * 7 + back.m[6], 1);
    scene->SetCoordinateSpace(TTFormSpace_ScreenSpace);
    scene->DrawRectangle(0, {2, 1}, {6, 4}, {0, 0, 1, 1});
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
    const TCase cases[] = {{TVRE_DrawMode_Fill, true, true},
                           {TVRE_DrawMode_Line, false, true},
                           {TVRE_DrawMode_LineFill, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        auto display = offscreen(16, 16);
        auto context = display->TryGetD3DC();
        context->SetCameraProjectionOrtho({0, 0}, {16, 16}); // a unit a pixel, y upwards
        context->SetDrawMode(c.mode);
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
    client->SetMaterial(red.get());
    client->BeginStart(TVRE_Topology_QUADS);
    client->AddPosition(1, 1);
    client->AddPosition(5, 1);
    client->AddPosition(5, 4);
    client->AddPosition(1, 4);
    client->Finish();
    // World units: a point of 4 pixels about (15, 5), that is rows 3-6 from the top.
    auto world = context->GetPrimitive2DHandler();
    world->SetMaterial(green.get());
    world->BeginStart(TVRE_Topology_POINTS);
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
    auto mesh = triangles({vertex(0, 0, 0), vertex(1.5, 0, 0), vertex(0, 1.5, 0)});
    auto white = TVRE_Material::Factory::GetSolidColor({1, 1, 1, 1}, 0, TVRE_BlendFlag_Alpha);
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
    context->SetLineWidth(2);
    context->BeginSceneDraw();
    context->DefineScene()->AddCloud(0, access.get());
    context->DefineScene()->AddCloud(0, nullptr);
    context->EndSceneDraw();
    const auto pixels = pixelsOf(*display);
    int32_t lit = 0;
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
        const int32_t base = int32_t(own.size());
        for (int k = 0; k < 4; ++k)
            own.push_back(shared[f[k]]);
        for (int k : {0, 1, 2, 0, 2, 3})
            ownIndices.push_back(base + k);
    }
    auto loopsOf = [](const std::vector<ToglVertexData>& Av, const std::vector<int32_t>& Ai, bool Acollapse) {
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
    ASSERT_EQ(collapsed.size(), 1u);
    EXPECT_EQ(collapsed[0].size(), 4u);
    for (int32_t v : collapsed[0])
        EXPECT_EQ(own[v].z, 1.0f);
}

} // namespace
} // namespace vx
