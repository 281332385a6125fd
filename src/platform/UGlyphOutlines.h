#pragma once

// Outlines of the characters both renderers draw texts with (Liberation Sans Bold through
// FreeType), so that the OpenGL engine and the engine library's renderer place the same
// glyphs. Coordinates are in em units: the baseline at y = 0, the pen at x = 0, one em high.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vx {

struct TGlyphPoint {
    double x = 0;
    double y = 0;
};
// A closed polyline (its last point joins the first, which is not repeated); curves are
// flattened into a fixed number of segments each, so every machine gets the same points.
using TGlyphContour = std::vector<TGlyphPoint>;
// Three corners, counter-clockwise.
using TGlyphTriangle = std::array<TGlyphPoint, 3>;

struct TGlyphOutline {
    std::vector<TGlyphContour> contours;
    // How far the pen moves after the glyph.
    double advance = 0;
};

class TGlyphOutlines {
public:
    // The font both renderers use: Liberation Sans Bold where Debian installs it.
    static const char* defaultFontFile();
    // The outlines of the default font, loaded on first use and kept for the process; null
    // (with the reason in Aerror when given) when the font cannot be loaded.
    static TGlyphOutlines* shared(std::string* Aerror = nullptr);
    // The outlines of the font file Afile; null with the reason in Aerror when it is missing
    // or no scalable font.
    static std::unique_ptr<TGlyphOutlines> load(const std::string& Afile, std::string& Aerror);
    ~TGlyphOutlines();
    TGlyphOutlines(const TGlyphOutlines&) = delete;
    TGlyphOutlines& operator=(const TGlyphOutlines&) = delete;

    // The outline of the character Acode (the font's missing-glyph box for a character it
    // lacks). Thread-safe; outlines are kept once made.
    const TGlyphOutline& glyph(char32_t Acode);
    // The area inside the outline of Acode as triangles (non-zero winding), through the GLU
    // tessellator. Thread-safe; kept once made.
    const std::vector<TGlyphTriangle>& triangles(char32_t Acode);

private:
    struct TFace;
    explicit TGlyphOutlines(std::unique_ptr<TFace> Aface);

    std::mutex m_lock;
    std::unique_ptr<TFace> m_face;
    std::map<char32_t, std::unique_ptr<TGlyphOutline>> m_glyphs;
    std::map<char32_t, std::unique_ptr<const std::vector<TGlyphTriangle>>> m_triangles;
};

} // namespace vx
