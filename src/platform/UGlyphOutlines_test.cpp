/*
 * Checks the glyph outlines of the default font against numbers that do not pass through FreeType,
 * then checks the triangles against the outlines by area. An embedded Python script reads advances
 * and boxes straight from the font file, and the first test measures the flattened contours
 * against its output. The tests on the default font share one instance through a helper, so a
 * glyph made by one test can be reused by a later one in the same process. The last test loads
 * files of its own and looks only at the errors.
 */
#include "platform/UGlyphOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "TestSupport.h"

namespace vx {
namespace {

using namespace vx::test;

// Reads the TrueType tables themselves (no FreeType): for each character of argv[2] its
// advance and the box of its glyph's points, both in em units.
const char* kTrueTypeMetrics = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
tables = {}
for i in range(struct.unpack('>H', data[4:6])[0]):
    tag, _, offset, length = struct.unpack('>4sIII', data[12 + 16 * i: 28 + 16 * i])
    tables[tag.decode()] = offset
head = tables['head']
upem = struct.unpack('>H', data[head + 18: head + 20])[0]
long_loca = struct.unpack('>h', data[head + 50: head + 52])[0] == 1
metrics = struct.unpack('>H', data[tables['hhea'] + 34: tables['hhea'] + 36])[0]
cmap = tables['cmap']
glyph_of = {}
for i in range(struct.unpack('>H', data[cmap + 2: cmap + 4])[0]):
    platform, encoding, offset = struct.unpack('>HHI', data[cmap + 4 + 8 * i: cmap + 12 + 8 * i])
    sub = cmap + offset
    if platform == 3 and encoding == 1 and struct.unpack('>H', data[sub: sub + 2])[0] == 4:
        segs = struct.unpack('>H', data[sub + 6: sub + 8])[0] // 2
        ends = struct.unpack('>%dH' % segs, data[sub + 14: sub + 14 + 2 * segs])
        starts_at = sub + 16 + 2 * segs
        starts = struct.unpack('>%dH' % segs, data[starts_at: starts_at + 2 * segs])
        deltas = struct.unpack('>%dh' % segs, data[starts_at + 2 * segs: starts_at + 4 * segs])
        ranges_at = starts_at + 4 * segs
        for ch in sys.argv[2]:
            c = ord(ch)
            for s in range(segs):
                if starts[s] <= c <= ends[s]:
                    at = ranges_at + 2 * s
                    shift = struct.unpack('>H', data[at: at + 2])[0]
                    if shift == 0:
                        glyph_of[ch] = (c + deltas[s]) & 0xFFFF
                    else:
                        at += shift + 2 * (c - starts[s])
                        glyph_of[ch] = (struct.unpack('>H', data[at: at + 2])[0] + deltas[s]) & 0xFFFF
                    break
for ch in sys.argv[2]:
    g = glyph_of[ch]
    hm = tables['hmtx'] + 4 * min(g, metrics - 1)
    advance = struct.unpack('>H', data[hm: hm + 2])[0]
    loca = tables['loca']
    if long_loca:
        start = struct.unpack('>I', data[loca + 4 * g: loca + 4 * g + 4])[0]
    else:
        start = 2 * struct.unpack('>H', data[loca + 2 * g: loca + 2 * g + 2])[0]
    box = struct.unpack('>4h', data[tables['glyf'] + start + 2: tables['glyf'] + start + 10])
    print(ch, repr(advance / upem), *[repr(v / upem) for v in box])
)";

TGlyphOutlines& outlines() {
    std::string error;
    TGlyphOutlines* shared = TGlyphOutlines::shared(&error);
    if (!shared)
        ADD_FAILURE() << error;
    return *shared;
}

TEST(GlyphOutlines, AdvancesAndExtentsMatchTheFontTables) {
    const std::string characters = "AgoW1i";
    // The script prints one line per character, in the order of the string, as name, advance,
    // xMin, yMin, xMax, yMax. It uses repr, so the numbers read back as the same doubles.
    std::istringstream expected(runPython(kTrueTypeMetrics, {TGlyphOutlines::defaultFontFile(), characters}));
    for (const char ch : characters) {
        SCOPED_TRACE(std::string(1, ch));
        std::string name;
        double advance = 0, xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        expected >> name >> advance >> xMin >> yMin >> xMax >> yMax;
        // Stops the test when the output is empty or out of step, before numbers of another glyph
        // are compared.
        ASSERT_EQ(name, std::string(1, ch));
        // The cast keeps a char with the high bit set from being sign-extended into a huge
        // char32_t.
        const TGlyphOutline& glyph = outlines().glyph(static_cast<unsigned char>(ch));
        EXPECT_DOUBLE_EQ(glyph.advance, advance);
        ASSERT_FALSE(glyph.contours.empty());
        // The box starts inside out, far beyond any em coordinate, so the first point replaces all
        // four limits.
        TGlyphPoint low{1e9, 1e9}, high{-1e9, -1e9};
        for (const auto& contour : glyph.contours)
            for (const auto& point : contour) {
                low = {std::min(low.x, point.x), std::min(low.y, point.y)};
                high = {std::max(high.x, point.x), std::max(high.y, point.y)};
            }
        // The font's boxes hold its curves' extreme points, which lie on the outline.
        EXPECT_NEAR(low.x, xMin, 1e-9);
        EXPECT_NEAR(low.y, yMin, 1e-9);
        EXPECT_NEAR(high.x, xMax, 1e-9);
        EXPECT_NEAR(high.y, yMax, 1e-9);
    }
}

// Twice the signed area by the shoelace formula, positive for counter-clockwise points with y up.
// For (0,0), (1,0), (0,1) the terms are 0, 1 and 0, so the sum is 1 for an area of 0.5.
double twiceArea(const TGlyphContour& Acontour) {
    double sum = 0;
    for (size_t i = 0; i < Acontour.size(); ++i) {
        const auto& a = Acontour[i];
        // The modulo pairs the last point with the first, since a contour does not repeat its
        // start.
        const auto& b = Acontour[(i + 1) % Acontour.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

TEST(GlyphOutlines, TrianglesCoverTheOutlineCounterClockwise) {
    // Glyphs with holes ("o", "A", "8", "g") and without ("1", "W"); none of their contours
    // overlap, so the area inside is the sum of the contours' signed areas.
    for (const char ch : std::string("oA8g1W")) {
        SCOPED_TRACE(std::string(1, ch));
        const TGlyphOutline& glyph = outlines().glyph(static_cast<unsigned char>(ch));
        double outline = 0;
        for (const auto& contour : glyph.contours)
            outline += twiceArea(contour);
        const auto triangles = outlines().triangles(static_cast<unsigned char>(ch));
        ASSERT_FALSE(triangles.empty());
        double covered = 0;
        for (const auto& t : triangles) {
            const double twice = twiceArea({t[0], t[1], t[2]});
            // Zero is allowed, so a degenerate triangle passes, but a clockwise one fails.
            EXPECT_GE(twice, 0.0);
            covered += twice;
        }
        // Without this lower bound, an empty outline and triangles without area would agree at
        // zero.
        EXPECT_GT(covered, 0.01);
        // Holes wind against their outer contour and so subtract from the sum. Its sign depends on
        // which way the font winds outer contours, hence the magnitude; both sides are doubled
        // areas, so neither is halved.
        EXPECT_NEAR(covered, std::abs(outline), 1e-9);
    }
}

TEST(GlyphOutlines, SpaceAdvancesWithoutContours) {
    const TGlyphOutline& space = outlines().glyph(U' ');
    EXPECT_TRUE(space.contours.empty());
    EXPECT_GT(space.advance, 0.2);
    // A glyph without contours must give an empty list, not an error.
    EXPECT_TRUE(outlines().triangles(U' ').empty());
}

TEST(GlyphOutlines, AMissingFontIsAClearError) {
    TTempDir dir;
    std::string error;
    EXPECT_EQ(TGlyphOutlines::load(dir.file("none.ttf"), error), nullptr);
    // The message has to name the file that failed, not just say that loading did.
    EXPECT_NE(error.find(dir.file("none.ttf")), std::string::npos) << error;
    // This file exists and can be read, so it exercises the failure on content rather than on a
    // missing path.
    const std::string notAFont = dir.write("text.ttf", "no font at all");
    error.clear();
    EXPECT_EQ(TGlyphOutlines::load(notAFont, error), nullptr);
    EXPECT_NE(error.find("text.ttf"), std::string::npos) << error;
}

} // namespace
} // namespace vx
