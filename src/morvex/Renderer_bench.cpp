// The engine's own renderer at the size of a large view: a lit terrain of about 1 M
// triangles (a 708 × 708 grid of quads) seen in perspective at 1280 × 720, and the flat
// context's 100,000 polylines or polygon fills at the same size, one frame per iteration.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/UoglVertexData.h"
#include "morvex/catalogue/polygons.h"
#include "morvex/catalogue/renderer.h"
#include "morvex/catalogue/styles.h"
#include "morvex/morvex.h"

namespace {

using vx::ToglVertexData;

void BM_RenderMillionTriangles(benchmark::State& Astate) {
    // 708 * 708 quads of two triangles make 1,002,528 triangles.
    constexpr int32_t side = 708;
    std::vector<ToglVertexData> vertices;
    // Both loops include the far edge: 709 points per row and 502,681 in all.
    for (int32_t y = 0; y <= side; ++y)
        for (int32_t x = 0; x <= side; ++x) {
            ToglVertexData v;
            // Centres the terrain on x = 0, from -354 to 354, while y runs away from the eye.
            v.x = float(x - side / 2);
            v.y = float(y);
            // The wave stays between z = -5 and z = -1, well below the eye at 10.
            v.z = float(2 * std::sin(x * 0.05) * std::cos(y * 0.07)) - 3;
            v.nz = 1;
            vertices.push_back(v);
        }
    std::vector<int32_t> indices;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // a and b lie on one row, c and d on the next. For the first quad they are 0, 1, 709,
            // 710, giving the triangles 0, 1, 710 and 0, 710, 709, which turn the same way.
            const int32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    const MvxRef mesh = mvxg_TVRE_Mesh_Get(int32_t(indices.size()), indices.data(), int32_t(vertices.size()),
                                           vertices.data(), 4);
    const MvxColor4f grey{0.6f, 0.6f, 0.6f, 1};
    const MvxRef material = mvxg_TVRE_Material_GetSolidColor(&grey, 1 | 128 | 256 | 512, 1);
    const MvxRef display = mvxg_TVRE_OffscreenDisplay_Get(1, 1280, 720);
    const MvxRef settings = mvxg_TVRE_OffscreenDisplay_GetLayerSettings(display);
    mvxg_TVRE_LayerSettings_SetRange(settings, 1, 0, 0, 0);
    const MvxRef context = mvxg_TVRE_OffscreenDisplay_TryGetD3DC(display);
    // The eye at (0, -20, 10) looking along +y, 20 degrees down.
    const float c = std::cos(0.349f), sn = std::sin(0.349f);
    // The view direction is the negative of back, (0, 0.94, -0.34): forward and down. The right
    // vector is the x axis.
    const float eye[3] = {0, -20, 10}, up[3] = {0, sn, c}, back[3] = {0, -c, sn};
    // Written column by column. The last column moves the eye to the origin; its entries are the
    // negative products of the axes with the eye, here 0, about -2.56 and about -22.2.
    MvxMatrix4f view{{1, up[0], back[0], 0, 0, up[1], back[1], 0, 0, up[2], back[2], 0, -eye[0],
                      -(up[1] * eye[1] + up[2] * eye[2]), -(back[1] * eye[1] + back[2] * eye[2]), 1}};
    // A half angle of 0.5 gives a vertical field of view of 1 radian and f of about 1.83; dividing
    // by the aspect for x keeps the pixels square.
    const float f = 1.0f / std::tan(0.5f), aspect = 1280.0f / 720, n = 1, far = 2000;
    // Also column by column. The -1 puts the distance into w, so that after the division the near
    // plane lands at -1 and the far plane at 1.
    MvxMatrix4f projection{{f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, -(far + n) / (far - n), -1, 0, 0,
                            -2 * far * n / (far - n), 0}};
    // Camera and sun are set once and serve every frame of the loop.
    mvxg_TVRE_D3DrawContext_SetCameraViewTForm(context, &view);
    mvxg_TVRE_D3DrawContext_SetCameraProjectionPerspective(context, &projection);
    mvxg_TVRE_D3DrawContext_SetSunLightDirectionByCompass(context, 135, 40);
    for (auto _ : Astate) {
        mvxg_TVRE_D3DrawContext_BeginSceneDraw(context);
        // A scene is defined anew for each frame and released only after the frame has ended.
        const MvxRef scene = mvxg_TVRE_D3DrawContext_DefineScene(context);
        mvxg_TVRE_D3DrawScene_Add(scene, 0, mesh, 0, int32_t(indices.size()), material);
        mvxg_TVRE_D3DrawContext_EndSceneDraw(context);
        mvx_Release(scene);
    }
    // The share of the view the terrain covers (the background stays black).
    const MvxRef buffer = mvxg_TVRE_OffscreenDisplay_GetBuffer(display);
    const auto* pixels = reinterpret_cast<const uint8_t*>(mvxg_TOffscreenBuffer_GetData(buffer));
    int64_t covered = 0;
    // Steps through 4 bytes per pixel and tests the first one, which is enough to tell grey
    // terrain from a black background.
    for (int64_t i = 0; i < 1280 * 720; ++i)
        covered += pixels[4 * i] != 0;
    // Shows in the results that something was drawn: a share of 0 would mean timing an empty
    // picture.
    Astate.counters["covered"] = double(covered) / (1280 * 720);
    for (MvxRef ref : {buffer, context, settings, display, material, mesh})
        mvx_Release(ref);
}
// Wall time also counts what a frame spends outside the benchmark's own thread.
BENCHMARK(BM_RenderMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 chains of 6 points, each within a square of 60 pixels somewhere on a view of
// 1280 × 720 (the same pseudo-random chains every run).
std::vector<MvxRef> flatChains(bool Apolygons) {
    std::vector<MvxRef> chains;
    uint32_t seed = 12345;
    auto next = [&seed](double Arange) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same
        // everywhere.
        seed = seed * 1664525u + 1013904223u;
        // Takes the upper 24 bits as a fraction from 0 up to but not including 1, then scales it
        // to the range.
        return (seed >> 8) / double(1 << 24) * Arange;
    };
    for (int32_t i = 0; i < 100000; ++i) {
        const MvxRef chain = Apolygons ? mvxg_TPolygon2D_Create() : mvxg_TPolyline2D_Create();
        // The start stays 60 short of the view's edges, 1220 + 60 = 1280 and 660 + 60 = 720, so no
        // chain leaves the picture.
        const double x = next(1220), y = next(660);
        for (int32_t k = 0; k < 6; ++k) {
            const MvxRef point = mvx_Point2_Create(x + next(60), y + next(60));
            (Apolygons ? mvxg_TPolygon2D_Add : mvxg_TPolyline2D_Add)(chain, point);
            mvx_Release(point);
        }
        chains.push_back(chain);
    }
    return chains;
}

// Argument 0 draws the chains as polylines and 1 fills them as polygons.
void BM_RenderFlatShapes(benchmark::State& Astate) {
    const bool polygons = Astate.range(0) != 0;
    // Built before the loop, so that only drawing is timed.
    const std::vector<MvxRef> chains = flatChains(polygons);
    const MvxRef pen = mvxg_TPen_Create();
    const MvxColor4f fill{0.2f, 0.5f, 0.3f, 1};
    const MvxColor4f white{1, 1, 1, 1};
    const MvxRef display = mvxg_TVRE_OffscreenDisplay_Get(1, 1280, 720);
    const MvxRef context = mvxg_TVRE_OffscreenDisplay_TryGetD2DC(display);
    mvxg_TVRE_D2DrawContext_SetBackgroundColor(context, &white);
    for (auto _ : Astate) {
        mvxg_TVRE_D2DrawContext_BeginSceneDraw(context);
        const MvxRef scene = mvxg_TVRE_D2DrawContext_DefineScene(context);
        mvxg_TVRE_D2DrawScene_SetCoordinateSpace(scene, 4);
        // Each frame submits every chain again, so the time covers recording the shapes as well as
        // drawing them.
        for (const MvxRef chain : chains)
            if (polygons)
                mvxg_TVRE_D2DrawScene_DrawPolygon2D3(scene, 0, chain, &fill);
            else
                mvxg_TVRE_D2DrawScene_DrawPolyline2D(scene, 0, chain, pen);
        mvxg_TVRE_D2DrawContext_EndSceneDraw(context);
        mvx_Release(scene);
    }
    for (const MvxRef ref : {context, display, pen})
        mvx_Release(ref);
    // The chains are needed by every frame and can go only now.
    for (const MvxRef chain : chains)
        mvx_Release(chain);
}
BENCHMARK(BM_RenderFlatShapes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
