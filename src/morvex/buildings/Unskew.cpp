// Rectification of facade photographs: the projective map that takes the corners of a plain
// image onto the facade's corners in the photograph is solved from the four corner pairs,
// and every pixel of the plain image samples the photograph there, bilinearly.

#include <tbb/parallel_for.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "morvex/Location.h"
#include "morvex/buildings/Buildings.h"
#include "morvex/catalogue/buildings_services.h"
#include "morvex/catalogue/images_services.h"
#include "morvex/images/Images.h"

namespace vx::morvex {

namespace {

// Larger plain images than this many pixels a side are refused.
constexpr int32_t MAX_UNSKEWED_SIDE = 16384;

using THomography = std::array<double, 9>;

// The map taking Afrom[i] to Ato[i] (row-major, h22 = 1); none when the corners are degenerate.
std::optional<THomography> solveHomography(const std::array<MvxPoint2, 4>& Afrom,
                                           const std::array<MvxPoint2, 4>& Ato) {
    // Eight equations for h0 to h7, with the right-hand side in column 8. Each corner pair gives
    // two rows, from u * (h6 * x + h7 * y + 1) = h0 * x + h1 * y + h2 and the same for v with h3
    // to h5.
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = Afrom[i].x, y = Afrom[i].y, u = Ato[i].x, v = Ato[i].y;
        double* r1 = a[2 * i];
        double* r2 = a[2 * i + 1];
        const double row1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double row2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(row1, row1 + 9, r1);
        std::copy(row2, row2 + 9, r2);
    }
    // Gauss-Jordan elimination: each column is cleared in all other rows, not just those below, so
    // the left side ends up diagonal and one division per row gives the solution.
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        // The largest entry left in the column becomes the pivot. The swap is needed even for good
        // corners: unskew's first corner has x = 0, so the first pivot cell starts as 0 and would
        // be divided by.
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // With no usable pivot the equations have no single solution to within this tolerance.
        if (std::fabs(a[pivot][col]) < 1e-12)
            return std::nullopt;
        std::swap(a[pivot], a[col]);
        for (int r = 0; r < 8; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 9; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    THomography h{};
    for (int i = 0; i < 8; ++i)
        h[i] = a[i][8] / a[i][i];
    h[8] = 1;
    return h;
}

double distance(const MvxPoint2& Aa, const MvxPoint2& Ab) {
    return std::hypot(Aa.x - Ab.x, Aa.y - Ab.y);
}

// The smallest power of two not below Avalue: 300 gives 512, 512 stays. unskew passes at most
// 16384, itself a power of two, so the result stays within the limit and the doubling cannot
// overflow.
int32_t nextPowerOfTwo(int32_t Avalue) {
    int32_t power = 1;
    while (power < Avalue)
        power *= 2;
    return power;
}

struct TPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;
};

// Bilinear sample at a continuous position (pixel centres at half steps), edges repeated.
void sample(const TPicture& Asource, double Ax, double Ay, uint8_t* Aout) {
    // The half step turns a position into a pixel index: in a picture 4 wide, 2.25 becomes 1.75, a
    // quarter of pixel 1 and three quarters of pixel 2. Clamping comes before the cast, so
    // positions far outside the photograph still give a valid index.
    const double fx = std::clamp(Ax - 0.5, 0.0, Asource.width - 1.0);
    const double fy = std::clamp(Ay - 0.5, 0.0, Asource.height - 1.0);
    const auto x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
    // In the last column or row the neighbour is the pixel itself, which keeps the read inside the
    // buffer.
    const int32_t x1 = std::min(x0 + 1, Asource.width - 1), y1 = std::min(y0 + 1, Asource.height - 1);
    const double tx = fx - x0, ty = fy - y0;
    const auto at = [&](int32_t Ax0, int32_t Ay0) {
        return &Asource.bgra[(static_cast<size_t>(Ay0) * Asource.width + Ax0) * 4];
    };
    const uint8_t *p00 = at(x0, y0), *p10 = at(x1, y0), *p01 = at(x0, y1), *p11 = at(x1, y1);
    for (int c = 0; c < 4; ++c) {
        const double top = p00[c] + (p10[c] - p00[c]) * tx;
        const double bottom = p01[c] + (p11[c] - p01[c]) * tx;
        Aout[c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
    }
}

// The picture turned counter-clockwise by Aquarters quarter turns.
TPicture rotated(TPicture Apicture, int32_t Aquarters) {
    // Brings any count into 0 to 3, negative ones too: -1 makes three turns, 5 makes one. Each
    // turn swaps width and height.
    for (int32_t turn = 0; turn < (Aquarters % 4 + 4) % 4; ++turn) {
        TPicture turned{Apicture.height, Apicture.width, std::vector<uint8_t>(Apicture.bgra.size())};
        for (int32_t y = 0; y < Apicture.height; ++y)
            for (int32_t x = 0; x < Apicture.width; ++x) {
                // A counter-clockwise turn takes (x, y) to (y, width - 1 - x).
                const size_t from = (static_cast<size_t>(y) * Apicture.width + x) * 4;
                const size_t to = (static_cast<size_t>(Apicture.width - 1 - x) * turned.width + y) * 4;
                std::copy_n(&Apicture.bgra[from], 4, &turned.bgra[to]);
            }
        Apicture = std::move(turned);
    }
    return Apicture;
}

// Reads the photograph, derives the plain width from the corners, samples and turns the result
// last. Aheight and the power of two hold before that turn: after an odd number of quarter turns
// the height asked for is the picture's width.
std::optional<TPicture> unskew(MvxRef Aself, uint32_t Aheight, bool AwidthPower2) {
    auto skew = skewImageOf(Aself);
    if (!skew || Aheight == 0 || Aheight > MAX_UNSKEWED_SIDE)
        return std::nullopt;
    const int64_t location = skew->getRef("Location");
    const MvxRef image = location ? morvexImageTryGet(location) : 0;
    mvx_Release(location);
    TPicture source;
    // The order matters: the size must be known before the buffer is made, and the buffer must
    // exist before the pixels are read into it. The comma lets the resize stand in the chain by
    // yielding true.
    const bool read = image && imageLevelSize(image, 0, source.width, source.height) &&
                      (source.bgra.resize(static_cast<size_t>(source.width) * source.height * 4), true) &&
                      imageReadLevel(image, 0, 0, 0, source.width, source.height, source.bgra.data());
    mvx_Release(image);
    if (!read)
        return std::nullopt;
    std::array<MvxPoint2, 4> corners{};
    // The stored corners are fractions of the photograph's size and become pixel positions here.
    for (int i = 0; i < 4; ++i)
        corners[i] = {skew->m_corners[i].x * source.width, skew->m_corners[i].y * source.height};
    // Opposite sides differ in length under perspective, so their mean stands for the facade's
    // width and height.
    const double across = (distance(corners[0], corners[1]) + distance(corners[3], corners[2])) / 2;
    const double up = (distance(corners[0], corners[3]) + distance(corners[1], corners[2])) / 2;
    // Written as a negation so that a NaN from the corners is refused as well.
    if (!(across > 0) || !(up > 0))
        return std::nullopt;
    const auto height = static_cast<int32_t>(Aheight);
    // Keeps the measured proportion: a height of 512 with 600 across and 400 up gives a width of
    // 768.
    const double width = std::max(1.0, std::round(height * across / up));
    // Tested while still a double, because casting a value beyond int32_t is undefined.
    if (!(width <= MAX_UNSKEWED_SIDE))
        return std::nullopt;
    TPicture plain;
    plain.height = height;
    plain.width = AwidthPower2 ? nextPowerOfTwo(static_cast<int32_t>(width)) : static_cast<int32_t>(width);
    const double w = plain.width, h = plain.height;
    // Corner 0 of the skew image belongs to (0, h), then (w, h), (w, 0) and (0, 0). Solved with
    // the final width, so rounding up to a power of two stretches the facade and adds no margin.
    const auto map = solveHomography({MvxPoint2{0, h}, {w, h}, {w, 0}, {0, 0}}, corners);
    if (!map)
        return std::nullopt;
    plain.bgra.resize(static_cast<size_t>(plain.width) * plain.height * 4);
    const THomography& m = *map;
    // Rows can run in parallel because each writes its own part of the buffer, while the
    // photograph and the map are only read.
    tbb::parallel_for(0, plain.height, [&](int32_t Ay) {
        for (int32_t x = 0; x < plain.width; ++x) {
            const double px = x + 0.5, py = Ay + 0.5;
            // The projective divisor changes from pixel to pixel, so it is worked out at each
            // pixel centre.
            const double d = m[6] * px + m[7] * py + m[8];
            sample(source, (m[0] * px + m[1] * py + m[2]) / d, (m[3] * px + m[4] * py + m[5]) / d,
                   &plain.bgra[(static_cast<size_t>(Ay) * plain.width + x) * 4]);
        }
    });
    return rotated(std::move(plain), static_cast<int32_t>(skew->getInt("Rotation")));
}

} // namespace

MvxRef skewImageCreateUnskewed(MvxRef Aself, uint32_t Aheight, int32_t AwidthPower2) {
    const auto picture = unskew(Aself, Aheight, AwidthPower2 != 0);
    if (!picture)
        return 0;
    return morvexImageFromRaw(picture->width, picture->height, 1,
                              reinterpret_cast<int64_t>(picture->bgra.data()), 0);
}

// Needs the photograph here just for its height; skewImageCreateUnskewed then reads it again. A
// photograph taller than MAX_UNSKEWED_SIDE gives 0.
int32_t skewImageSaveUnskewed(MvxRef Aself, MvxRef AimageFile) {
    auto skew = skewImageOf(Aself);
    if (!skew)
        return 0;
    // At the photograph's own height.
    const int64_t location = skew->getRef("Location");
    const MvxRef image = location ? morvexImageTryGet(location) : 0;
    mvx_Release(location);
    int32_t width = 0, height = 0;
    const bool sized = image && imageLevelSize(image, 0, width, height);
    mvx_Release(image);
    if (!sized)
        return 0;
    const MvxRef plain = skewImageCreateUnskewed(Aself, static_cast<uint32_t>(height), 0);
    const int32_t saved = plain ? morvexImageSaveBMP(plain, AimageFile, 0) : 0;
    mvx_Release(plain);
    return saved;
}

} // namespace vx::morvex
