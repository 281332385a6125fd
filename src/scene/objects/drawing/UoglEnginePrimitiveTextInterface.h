#pragma once

#include <cstdint>
#include <string>

#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"

namespace vx {

// A text drawn into the 3-D view: lines separated by "#", measured with the engine's glyph
// metrics, with the colours of its background box and frame. The engines measure and draw;
// the scene contents set text, colours and placement and then call dText.
class ToglEnginePrimitiveTextInterface : public ToglEnginePrimitiveInterface {
    VX_CLASS(ToglEnginePrimitiveTextInterface)
public:
    // Only kept: the engine makes it current when the text is drawn.
    void setMaterial(ToglMaterial* Amaterial) override { m_material = Amaterial; }
    // Adjusts a text to what the engine can draw.
    virtual void validateText(std::string& /*Astr*/) {}
    // Width of one line and height of a text, in glyph units.
    virtual double getTextWidth(const std::string& Astr) = 0;
    virtual double getTextHeight(const std::string& Astr) = 0;
    // Stores the text and measures its lines.
    virtual void setText(const std::string& Atext);
    virtual void dText(int32_t Alayer, bool AdrawBackground, bool AdrawRect) = 0;

    // The vertical shift of a text level, in text heights.
    static double getLevelShift(int32_t Alevel) { return Alevel == 1 ? 0.15 : -0.75; }
    void setBackgroundColor(const ToglColor& AbackgroundColor, double Adepth);
    // Red in bits 16-23, alpha 0.
    void setBackgroundColor(int32_t AbackgroundColor, double Adepth);
    void setRectColor(const ToglColor& ArectColor) { m_rectColor = ArectColor; }
    void setRectColor(int32_t ArectColor);

    const std::string& text() const { return m_text; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    int32_t lines() const { return m_lines; }
    ToglMaterial* material() const { return m_material; }
    const ToglColor& backgroundColor() const { return m_backgroundColor; }
    double depth() const { return m_depth; }
    const ToglColor& rectColor() const { return m_rectColor; }

protected:
    int32_t m_lines = 0; // line breaks: lines less one
    double m_width = 0;
    double m_height = 0;
    ToglMaterial* m_material = nullptr; // not owned, no use counted
    ToglColor m_backgroundColor{};
    double m_depth = 0;
    ToglColor m_rectColor{};
    std::string m_text;
};

// Horizontal placements of a text along a segment.
inline constexpr int32_t TEXT_X_START = 0;  // begins at the segment's start
inline constexpr int32_t TEXT_X_END = 1;    // ends at its end
inline constexpr int32_t TEXT_X_CENTER = 2; // centred on its middle
// Vertical placements: above, below, centred on the segment, or shifted by a given amount.
inline constexpr int32_t TEXT_Y_ABOVE = 0;
inline constexpr int32_t TEXT_Y_BELOW = 1;
inline constexpr int32_t TEXT_Y_CENTER = 2;
inline constexpr int32_t TEXT_Y_SHIFT = 3;

// A text placed in the world by a matrix from glyph units: column 0 runs along the
// baseline, column 1 up the glyphs, column 3 is the start of the first line's baseline.
// The camera-dependent forms ask the current render engine for its frustum and text size.
class ToglEnginePrimitiveTextInterface3D : public ToglEnginePrimitiveTextInterface {
    VX_CLASS(ToglEnginePrimitiveTextInterface3D)
public:
    const TMatrix& matrix() const { return m_matrix; }
    void setMatrix(const TMatrix& Amatrix) { m_matrix = Amatrix; }
    // Flat at (Ax, Ay, 0), the baseline along x.
    void setTextPosition(double Ax, double Ay, double Asize);
    // Flat at the position, the baseline along Aq (not normalised), at the engine's text size.
    void setTextMatrix(const TFloat3d& Aposition, const TFloat2d& Aq);
    // Centred on the position, facing the camera.
    void setTextMatrix(const TFloat3d& Aposition, double AdeltaZ, double Asize);
    // Flat, centred on the position, the baseline turned by AalphaXY radians in plan.
    void setTextMatrix(const TFloat3d& Aposition, double Adeltaz, double Asize, double AalphaXY);
    // Along the segment from Ab towards Aa, placed by the modes; false (matrix kept) for a
    // segment without length.
    bool setTextMatrix(const TFloat3d& Aa, const TFloat3d& Ab, double Asize, int32_t AmodeX, int32_t AmodeY,
                       double Ashift);
    // In plan, along the segment from Aa towards Ab.
    bool setTextMatrix(const TFloat2d& Aa, const TFloat2d& Ab, double AsizeX, double AsizeY, int32_t AmodeX,
                       int32_t AmodeY, double Ashift);
    // As the two above, with the ends exchanged where that keeps the text readable.
    bool setTextMatrixAutoOrientated(const TFloat3d& Aa, const TFloat3d& Ab, double Asize, int32_t AmodeX,
                                     int32_t AmodeY, double Ashift);
    bool setTextMatrixAutoOrientated(const TFloat2d& Aa, const TFloat2d& Ab, double AsizeX, double AsizeY,
                                     int32_t AmodeX, int32_t AmodeY, double Ashift);
    bool setTextMatrix(bool AautoOrientated, const TFloat3d& Aa, const TFloat3d& Ab, double Asize,
                       int32_t AmodeX, int32_t AmodeY, double Ashift);

protected:
    TMatrix m_matrix{};
};

} // namespace vx
