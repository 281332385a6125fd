#pragma once

// The deterministic rasteriser of the engine's own renderer (rules in docs/renderer.md):
// triangles clipped in clip space, snapped to 1/256 pixel and filled at pixel centres by the
// top-left rule with exact integer edge functions; lines and points become triangles.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvex/images/DDS.h"
#include "morvex/renderer/MorvexRenderer.h"

namespace vx::morvex {

// Mip levels of a texture, level 0 first, RGBA rows top first.
using TTextureLevels = std::vector<TRgbaPicture>;

// The material flag bits the rasteriser obeys.
enum : int32_t {
    kFlagLighting = 1,
    kFlagTwoSided = 2,
    kFlagBlend = 4,
    kFlagAlphaTest = 8,
    kFlagClamp = 64,
    kFlagDepthTest = 128,
    kFlagDepthWrite = 256,
    kFlagCullBack = 512,
};

struct TRenderMaterial {
    MvxColor4f color{1, 1, 1, 1};
    int32_t flags = 0;
    // 0 transparent, 1 alpha; only with kFlagBlend.
    int32_t blend = 0;
    std::shared_ptr<const TTextureLevels> texture;
};

// A corner in clip space with what is interpolated across the triangle.
struct TRasterVertex {
    double x = 0, y = 0, z = 0, w = 1;
    double u = 0, v = 0;
    // Colour after lighting, and the position relative to the eye (for fog).
    double r = 1, g = 1, b = 1, a = 1;
    double ex = 0, ey = 0, ez = 0;
};

// Pixels and depth of the whole view; only rows rowBegin to rowEnd - 1 are written, so that
// bands of rows can be drawn at the same time.
struct TRasterTarget {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* rgba = nullptr;
    float* depth = nullptr;
    int32_t rowBegin = 0;
    int32_t rowEnd = 0;
};

struct TRasterState {
    const TRenderMaterial* material = nullptr;
    // Linear fog to Afog colour over the distance; off when the distance is not above 0.
    double fogDistance = 0;
    MvxColor4f fogColor{0, 0, 0, 1};
};

void rasterTriangle(const TRasterTarget& Atarget, const TRasterState& Astate, const TRasterVertex& Aa,
                    const TRasterVertex& Ab, const TRasterVertex& Ac);
// A segment Awidth pixels wide, without caps.
void rasterLine(const TRasterTarget& Atarget, const TRasterState& Astate, const TRasterVertex& Aa,
                const TRasterVertex& Ab, double Awidth);
// A square of Asize pixels about the point.
void rasterPoint(const TRasterTarget& Atarget, const TRasterState& Astate, const TRasterVertex& Aa,
                 double Asize);

} // namespace vx::morvex
