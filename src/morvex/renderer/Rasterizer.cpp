/*
 * Draws triangles, lines and points in software into a colour buffer and a depth buffer. Corners
 * arrive in clip space; a triangle is cut to the near plane and guard band where needed, divided
 * by w, snapped to a sub-pixel grid and filled pixel by pixel. Lines and points are turned into
 * two triangles in screen space, moved back to clip space and sent down the same path. Depth test,
 * texture, alpha test, fog and blending follow the material and state passed in, and nothing is
 * kept between calls apart from the target's buffers. The target's row range limits what a call
 * writes, so calls for separate bands touch separate pixels.
 */
#include "morvex/renderer/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace vx::morvex {

namespace {

// Sub-pixel steps of the snapped screen positions.
constexpr int64_t kSub = 256;
// The guard band: clip space is cut to 16 times the view on each axis, so that snapped
// positions stay small enough for exact 64-bit edge functions.
constexpr double kGuard = 16;

// Used before the division by w, where position and attributes all vary linearly along an edge.
// The values are listed in the field order of TRasterVertex, so the two must change together.
TRasterVertex mix(const TRasterVertex& Aa, const TRasterVertex& Ab, double At) {
    auto l = [At](double Ap, double Aq) { return Ap + (Aq - Ap) * At; };
    return {l(Aa.x, Ab.x),   l(Aa.y, Ab.y),   l(Aa.z, Ab.z),  l(Aa.w, Ab.w), l(Aa.u, Ab.u),
            l(Aa.v, Ab.v),   l(Aa.r, Ab.r),   l(Aa.g, Ab.g),  l(Aa.b, Ab.b), l(Aa.a, Ab.a),
            l(Aa.ex, Ab.ex), l(Aa.ey, Ab.ey), l(Aa.ez, Ab.ez)};
}

// Distances to the clip planes: near, then the guard band's four sides.
double planeDistance(const TRasterVertex& Av, int Aplane) {
    // Zero or more is inside. With w = 1 and x = 20 plane 1 gives 16 - 20 = -4, outside. There is
    // no far plane here; fill drops depths beyond 1 pixel by pixel.
    switch (Aplane) {
    case 0:
        return Av.z + Av.w;
    case 1:
        return kGuard * Av.w - Av.x;
    case 2:
        return kGuard * Av.w + Av.x;
    case 3:
        return kGuard * Av.w - Av.y;
    default:
        return kGuard * Av.w + Av.y;
    }
}

// Cuts the polygon by one plane after another, each pass working on the result of the last. Corner
// order is kept and a convex polygon stays convex, which the fan in rasterTriangle relies on. The
// result is empty when nothing is left inside.
std::vector<TRasterVertex> clipPolygon(std::vector<TRasterVertex> Apolygon) {
    for (int plane = 0; plane < 5 && !Apolygon.empty(); ++plane) {
        std::vector<TRasterVertex> out;
        for (size_t i = 0; i < Apolygon.size(); ++i) {
            const TRasterVertex& a = Apolygon[i];
            const TRasterVertex& b = Apolygon[(i + 1) % Apolygon.size()];
            const double da = planeDistance(a, plane), db = planeDistance(b, plane);
            if (da >= 0)
                out.push_back(a);
            // The edge changes sides, so the crossing point is added. Distances 3 and -1 put it at
            // 3 / 4 of the way from a to b; the signs differ, so the divisor is not zero.
            if ((da >= 0) != (db >= 0))
                out.push_back(mix(a, b, da / (da - db)));
        }
        Apolygon = std::move(out);
    }
    return Apolygon;
}

struct TScreenVertex {
    int64_t x, y;    // snapped, in 1/kSub pixels
    double z;        // depth 0 to 1
    double invW;     // 1 / w
    TRasterVertex a; // attributes
};

// Maps -1 to 1 onto the picture with y turned over, since rows grow downwards. At width 640 an x /
// w of 0 becomes pixel 320, stored as 81920. Snapping makes shared corners land on identical
// integers.
TScreenVertex toScreen(const TRasterTarget& Atarget, const TRasterVertex& Av) {
    const double invW = 1.0 / Av.w;
    const double sx = (Av.x * invW + 1) * 0.5 * Atarget.width;
    const double sy = (1 - Av.y * invW) * 0.5 * Atarget.height;
    return {std::llround(sx * kSub), std::llround(sy * kSub), (Av.z * invW + 1) * 0.5, invW, Av};
}

// Out-of-range values are clamped and the rest rounded, so 0.5 becomes 128.
uint8_t toByte(double Ac) {
    return static_cast<uint8_t>(std::lround(std::clamp(Ac, 0.0, 1.0) * 255));
}

// The texel nearest to (Au, Av) of the level; v = 0 is the first row.
void sample(const TRgbaPicture& Alevel, double Au, double Av, bool Aclamp, double Aout[4]) {
    auto index = [Aclamp](double At, int32_t Asize) {
        // For 4 texels a coordinate of 1.25 gives index 5, clamped to 3 or wrapped to 1. floor
        // matters below zero: -0.25 gives -1, whose remainder is still negative and is lifted to
        // 3.
        int64_t i = static_cast<int64_t>(std::floor(At * Asize));
        if (Aclamp)
            return static_cast<int32_t>(std::clamp<int64_t>(i, 0, Asize - 1));
        i %= Asize;
        return static_cast<int32_t>(i < 0 ? i + Asize : i);
    };
    const size_t at = (size_t(index(Av, Alevel.height)) * Alevel.width + index(Au, Alevel.width)) * 4;
    for (int k = 0; k < 4; ++k)
        Aout[k] = Alevel.pixels[at + k] / 255.0;
}

// The level at which one texel covers about one pixel over the whole triangle.
const TRgbaPicture* levelFor(const TTextureLevels& Alevels, const TScreenVertex Av[3]) {
    const TRgbaPicture& base = Alevels.front();
    // Both areas are taken doubled, which cancels in the ratio. Dividing by kSub squared turns
    // snapped units into pixels.
    const double screen = std::abs(double(Av[1].x - Av[0].x) * double(Av[2].y - Av[0].y) -
                                   double(Av[2].x - Av[0].x) * double(Av[1].y - Av[0].y)) /
                          double(kSub * kSub);
    const double texels = std::abs((Av[1].a.u - Av[0].a.u) * (Av[2].a.v - Av[0].a.v) -
                                   (Av[2].a.u - Av[0].a.u) * (Av[1].a.v - Av[0].a.v)) *
                          base.width * base.height;
    // Each further level is taken to halve both sides and so quarter the texels, hence half the
    // logarithm: 256 x 256 texels over 64 x 64 pixels is a ratio of 16 and level 2. Magnified
    // textures stay at level 0, as do triangles without area in the texture.
    int level = 0;
    if (screen > 0 && texels > 0)
        level = static_cast<int>(std::lround(0.5 * std::log2(texels / screen)));
    return &Alevels[std::clamp<size_t>(size_t(std::max(level, 0)), 0, Alevels.size() - 1)];
}

// The colour of a pixel at barycentric weights Al0..Al2, its attributes interpolated in
// perspective, textured from Alevel and fogged; false when the alpha test drops it.
bool shade(const TRasterState& Astate, const TRgbaPicture* Alevel, const TScreenVertex Av[3], double Al0,
           double Al1, double Al2, double Ac[4]) {
    const TRenderMaterial& mat = *Astate.material;
    // Attributes divided by w vary linearly on screen, the attributes themselves do not. Halfway
    // between corners with w = 1 and w = 3 the weights are 1/2 and 1/6, so values 0 and 1 give
    // 0.25 rather than 0.5.
    const double w0 = Al0 * Av[0].invW, w1 = Al1 * Av[1].invW, w2 = Al2 * Av[2].invW;
    const double ws = w0 + w1 + w2;
    auto attr = [&](double TRasterVertex::*Af) {
        return (w0 * (Av[0].a.*Af) + w1 * (Av[1].a.*Af) + w2 * (Av[2].a.*Af)) / ws;
    };
    Ac[0] = attr(&TRasterVertex::r);
    Ac[1] = attr(&TRasterVertex::g);
    Ac[2] = attr(&TRasterVertex::b);
    Ac[3] = attr(&TRasterVertex::a);
    if (Alevel) {
        double t[4];
        sample(*Alevel, attr(&TRasterVertex::u), attr(&TRasterVertex::v), mat.flags & kFlagClamp, t);
        for (int k = 0; k < 4; ++k)
            Ac[k] *= t[k];
    }
    // Tested after the texture has been multiplied in, so the texture's alpha counts. An alpha of
    // exactly 0.5 is dropped.
    if ((mat.flags & kFlagAlphaTest) && !(Ac[3] > 0.5))
        return false;
    // A fog distance of 0 or less turns fog off. Otherwise the colour moves linearly towards the
    // fog colour, a quarter of the way at a quarter of the distance, and alpha is left alone.
    if (Astate.fogDistance > 0) {
        const double distance =
            std::sqrt(std::pow(attr(&TRasterVertex::ex), 2) + std::pow(attr(&TRasterVertex::ey), 2) +
                      std::pow(attr(&TRasterVertex::ez), 2));
        const double f = std::clamp(distance / Astate.fogDistance, 0.0, 1.0);
        Ac[0] += (Astate.fogColor.r - Ac[0]) * f;
        Ac[1] += (Astate.fogColor.g - Ac[1]) * f;
        Ac[2] += (Astate.fogColor.b - Ac[2]) * f;
    }
    return true;
}

// Ac into the pixel at Aout, blended over what is there when the material blends.
void writePixel(const TRenderMaterial& Amat, const double Ac[4], uint8_t* Aout) {
    if (Amat.flags & kFlagBlend) {
        // With blend 1 the new colour counts by its alpha and the old one by the rest: 1.0 at
        // alpha 0.25 over a stored 0 gives 64. The alpha channel goes through the same formula.
        const double a = std::clamp(Ac[3], 0.0, 1.0);
        const double src = Amat.blend == 1 ? a : 1 - a, dst = Amat.blend == 1 ? 1 - a : 1;
        for (int k = 0; k < 4; ++k)
            Aout[k] = toByte(std::clamp(Ac[k], 0.0, 1.0) * src + Aout[k] / 255.0 * dst);
    } else {
        for (int k = 0; k < 4; ++k)
            Aout[k] = toByte(Ac[k]);
    }
}

// Expects corners already cut to the guard band. It may swap two entries of Av, so callers pass an
// array they do not use again.
void fill(const TRasterTarget& Atarget, const TRasterState& Astate, TScreenVertex Av[3]) {
    const TRenderMaterial& mat = *Astate.material;
    int64_t area = (Av[1].x - Av[0].x) * (Av[2].y - Av[0].y) - (Av[1].y - Av[0].y) * (Av[2].x - Av[0].x);
    if (area == 0)
        return;
    // On screen (rows downwards) a front face, counter-clockwise in the scene, has area < 0.
    if (area > 0 && (mat.flags & kFlagCullBack))
        return;
    // Brings the corners into one winding so that the edge functions are positive inside. Shading
    // reads the same array, so weights and attributes stay matched.
    if (area < 0) {
        std::swap(Av[1], Av[2]);
        area = -area;
    }
    const TRgbaPicture* level = mat.texture && !mat.texture->empty() ? levelFor(*mat.texture, Av) : nullptr;

    // The bounds below leave a spare pixel on each side because integer division rounds towards
    // zero; the edge tests decide what is really covered. Rows are limited to rowBegin up to but
    // not including rowEnd.
    const int64_t minX = std::min({Av[0].x, Av[1].x, Av[2].x}), maxX = std::max({Av[0].x, Av[1].x, Av[2].x});
    const int64_t minY = std::min({Av[0].y, Av[1].y, Av[2].y}), maxY = std::max({Av[0].y, Av[1].y, Av[2].y});
    // Pixels whose centres (i + 1/2) can lie inside.
    const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(0, (minX - kSub / 2 + kSub - 1) / kSub - 1));
    const int32_t x1 =
        static_cast<int32_t>(std::min<int64_t>(Atarget.width - 1, (maxX - kSub / 2) / kSub + 1));
    const int32_t y0 =
        static_cast<int32_t>(std::max<int64_t>(Atarget.rowBegin, (minY - kSub / 2 + kSub - 1) / kSub - 1));
    const int32_t y1 =
        static_cast<int32_t>(std::min<int64_t>(Atarget.rowEnd - 1, (maxY - kSub / 2) / kSub + 1));
    if (y0 > y1)
        return;

    // at() is twice the signed area of the edge and the point, in exact integers: positive inside,
    // 0 on the edge.
    struct TEdge {
        int64_t dx, dy, ax, ay;
        bool topLeft;
        int64_t at(int64_t Apx, int64_t Apy) const { return dx * (Apy - ay) - dy * (Apx - ax); }
    };
    TEdge edges[3];
    for (int k = 0; k < 3; ++k) {
        const TScreenVertex& a = Av[(k + 1) % 3];
        const TScreenVertex& b = Av[(k + 2) % 3];
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        // Rows grow downwards: a top edge runs along a row with the inside below it, a left
        // edge has the inside to its right.
        edges[k] = {dx, dy, a.x, a.y, (dy == 0 && dx > 0) || dy < 0};
    }
    for (int32_t py = y0; py <= y1; ++py) {
        const int64_t cy = int64_t(py) * kSub + kSub / 2;
        for (int32_t px = x0; px <= x1; ++px) {
            const int64_t cx = int64_t(px) * kSub + kSub / 2;
            int64_t e[3];
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                e[k] = edges[k].at(cx, cy);
                // A centre exactly on an edge shared by two triangles is a tie. The neighbour
                // walks that edge the other way, so the top-left rule gives the pixel to one of
                // them, leaving no gap and no double blending.
                inside = e[k] > 0 || (e[k] == 0 && edges[k].topLeft);
            }
            if (!inside)
                continue;
            // Barycentric weights of the corners opposite each edge.
            const double l0 = double(e[0]) / double(area), l1 = double(e[1]) / double(area),
                         l2 = double(e[2]) / double(area);
            // Depth is already divided by w and is linear on screen, so it takes the plain weights
            // without perspective correction.
            const float z = static_cast<float>(l0 * Av[0].z + l1 * Av[1].z + l2 * Av[2].z);
            if (z < 0.0f || z > 1.0f)
                continue;
            const size_t at = size_t(py) * Atarget.width + px;
            // An equal depth passes, so of two surfaces at the same depth the later one drawn
            // wins.
            if ((mat.flags & kFlagDepthTest) && !(z <= Atarget.depth[at]))
                continue;
            double c[4];
            // Shading comes before the depth write, so a pixel dropped by the alpha test leaves no
            // depth behind and does not hide what is drawn later.
            if (!shade(Astate, level, Av, l0, l1, l2, c))
                continue;
            writePixel(mat, c, Atarget.rgba + at * 4);
            if (mat.flags & kFlagDepthWrite)
                Atarget.depth[at] = z;
        }
    }
}

// A vertex placed at screen position (Asx, Asy) pixels, at the depth and w of Av.
TRasterVertex atScreen(const TRasterTarget& Atarget, const TRasterVertex& Av, double Asx, double Asy) {
    // Reverses screenPosition. Multiplying by w cancels the later division: pixel 480 of 640 at w
    // = 2 gives x = 1, which maps back to 480. Keeping z and w leaves the depth as it was.
    TRasterVertex out = Av;
    out.x = (Asx / Atarget.width * 2 - 1) * Av.w;
    out.y = (1 - Asy / Atarget.height * 2) * Av.w;
    return out;
}

void screenPosition(const TRasterTarget& Atarget, const TRasterVertex& Av, double& Asx, double& Asy) {
    Asx = (Av.x / Av.w + 1) * 0.5 * Atarget.width;
    Asy = (1 - Av.y / Av.w) * 0.5 * Atarget.height;
}

} // namespace

void rasterTriangle(const TRasterTarget& Atarget, const TRasterState& Astate, const TRasterVertex& Aa,
                    const TRasterVertex& Ab, const TRasterVertex& Ac) {
    if (Atarget.width <= 0 || Atarget.height <= 0 || Atarget.rowBegin >= Atarget.rowEnd)
        return;
    bool inside = true;
    // A triangle wholly inside skips the clipping and its copies.
    for (int plane = 0; plane < 5 && inside; ++plane)
        inside =
            planeDistance(Aa, plane) >= 0 && planeDistance(Ab, plane) >= 0 && planeDistance(Ac, plane) >= 0;
    if (inside) {
        TScreenVertex v[3] = {toScreen(Atarget, Aa), toScreen(Atarget, Ab), toScreen(Atarget, Ac)};
        fill(Atarget, Astate, v);
        return;
    }
    const auto polygon = clipPolygon({Aa, Ab, Ac});
    // The cut polygon is convex, so a fan from its first corner covers it. Fewer than three
    // corners draw nothing. The array is built anew each time because fill may reorder it.
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        TScreenVertex v[3] = {toScreen(Atarget, polygon[0]), toScreen(Atarget, polygon[i]),
                              toScreen(Atarget, polygon[i + 1])};
        fill(Atarget, Astate, v);
    }
}

void rasterLine(const TRasterTarget& Atarget, const TRasterState& Astate, const TRasterVertex& Aa,
                const TRasterVertex& Ab, double Awidth) {
    // Only the part in front of the near plane is drawn.
    TRasterVertex a = Aa, b = Ab;
    const double da = planeDistance(a, 0), db = planeDistance(b, 0);
    if (da < 0 && db < 0)
        return;
    // The end behind the near plane is moved onto it, which must happen before screenPosition
    // divides by w.
    if (da < 0)
        a = mix(a, b, da / (da - db));
    else if (db < 0)
        b = mix(a, b, da / (da - db));
    double ax, ay, bx, by;
    screenPosition(Atarget, a, ax, ay);
    screenPosition(Atarget, b, bx, by);
    const double length = std::hypot(bx - ax, by - ay);
    // A line seen end on has no direction to widen across, and the division below needs a length.
    if (length == 0)
        return;
    // Half the width in pixels, at right angles to the line. From (10,10) to (30,10) at width 4
    // the offset is (0, 2), so the strip covers rows 8 to 12.
    const double nx = -(by - ay) / length * Awidth / 2, ny = (bx - ax) / length * Awidth / 2;
    // The caller's material is const, so the flag is cleared in a copy. state holds its address,
    // so the copy must live until both triangles are drawn.
    TRenderMaterial flat = *Astate.material;
    flat.flags &= ~kFlagCullBack;
    TRasterState state = Astate;
    state.material = &flat;
    const TRasterVertex c[4] = {
        atScreen(Atarget, a, ax + nx, ay + ny), atScreen(Atarget, b, bx + nx, by + ny),
        atScreen(Atarget, b, bx - nx, by - ny), atScreen(Atarget, a, ax - nx, ay - ny)};
    rasterTriangle(Atarget, state, c[0], c[1], c[2]);
    rasterTriangle(Atarget, state, c[0], c[2], c[3]);
}

void rasterPoint(const TRasterTarget& Atarget, const TRasterState& Astate, const TRasterVertex& Aa,
                 double Asize) {
    // A point is judged by its centre alone and dropped whole when that is in front of the near
    // plane or has no positive w.
    if (planeDistance(Aa, 0) < 0 || Aa.w <= 0)
        return;
    double x, y;
    screenPosition(Atarget, Aa, x, y);
    const double h = Asize / 2;
    TRenderMaterial flat = *Astate.material;
    // The corners below run in the winding that fill treats as a back face, so with culling left
    // on the square would vanish.
    flat.flags &= ~kFlagCullBack;
    TRasterState state = Astate;
    state.material = &flat;
    // A square of Asize pixels around the point, with the same depth at its four corners: size 4
    // at (100, 50) spans 98 to 102 and 48 to 52.
    const TRasterVertex c[4] = {atScreen(Atarget, Aa, x - h, y - h), atScreen(Atarget, Aa, x + h, y - h),
                                atScreen(Atarget, Aa, x + h, y + h), atScreen(Atarget, Aa, x - h, y + h)};
    rasterTriangle(Atarget, state, c[0], c[1], c[2]);
    rasterTriangle(Atarget, state, c[0], c[2], c[3]);
}

} // namespace vx::morvex
