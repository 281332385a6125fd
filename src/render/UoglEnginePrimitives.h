#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scene/objects/drawing/UoglEnginePrimitiveInterface.h"
#include "scene/objects/drawing/UoglEnginePrimitiveTextInterface.h"

namespace vx {

// One vertex as the immediate builders send it, kept to send it again in the next batch.
struct ToglBatchVertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    bool uv = false;
    bool is3d = false;
};

// An immediate-mode batch of at most 2048 vertices. Strips and fans continue in the next
// batch without a gap: a line strip with its last vertex, a quad strip with its last two, a
// fan with its first and last; lists of lines, triangles and quads end only after a whole
// primitive, so no primitive is cut.
class ToglPrimitiveBatch {
public:
    static constexpr int32_t MAX_VERTICES = 2048;

    // The device mode of a primitive kind.
    static uint32_t deviceMode(int32_t Aprimitive);
    void start(int32_t Aprimitive);
    void finish();
    // Sends the vertex; Acount: whether it counts towards the batch size.
    void send(const ToglBatchVertex& Avertex, bool Acount);
    bool isOpen() const { return m_in; }
    uint32_t getPrimitive() const { return m_primitive; }
    int32_t getCount() const { return m_count; }

private:
    static void emit(const ToglBatchVertex& Avertex);
    void restart();

    uint32_t m_primitive = 0;
    int32_t m_count = 0;
    bool m_in = false;
    ToglBatchVertex m_first;
    std::array<ToglBatchVertex, 2> m_last{};
};

// Window depth range in which a point symbol is drawn, and its corners: the point projected,
// offset by half the size in pixels and projected back; false (nothing to send) when the
// point lies outside the depth range.
bool pointCorners(double Ax, double Ay, double Az, double Asize, std::array<TFloat3d, 4>& Acorners);

class ToglEnginePrimitive2D : public ToglEnginePrimitiveInterface2D {
    VX_CLASS(ToglEnginePrimitive2D)
public:
    void setLayer(int32_t) override {}
    void start(int32_t Aprimitive) override { m_batch.start(Aprimitive); }
    void finish() override { m_batch.finish(); }
    void add(double Aax, double Aay) override;
    void add(double Aax, double Aay, double Abx, double Aby) override;
    void addUV(double Aax, double Aay, double Au, double Av) override;
    void addPoint(double Ax, double Ay, double Asize) override;
    using ToglEnginePrimitiveInterface2D::add;
    using ToglEnginePrimitiveInterface2D::addPoint;
    using ToglEnginePrimitiveInterface2D::addUV;
    const ToglPrimitiveBatch& batch() const { return m_batch; }

private:
    ToglPrimitiveBatch m_batch;
    float m_u = 0, m_v = 0;
    bool m_uv = false;
};

class ToglEnginePrimitive3D : public ToglEnginePrimitiveInterface3D {
    VX_CLASS(ToglEnginePrimitive3D)
public:
    void setLayer(int32_t) override {}
    void start(int32_t Aprimitive) override { m_batch.start(Aprimitive); }
    void finish() override { m_batch.finish(); }
    void add(double Aax, double Aay, double Aaz) override;
    void add(double Aax, double Aay, double Aaz, double Abx, double Aby, double Abz) override;
    // Texture coordinate, then the vertex; these do not count towards the batch size.
    void addUV(double Aax, double Aay, double Aaz, double Au, double Av);
    void addUV(const TFloat3d& Apoint, double Au, double Av) { addUV(Apoint.x, Apoint.y, Apoint.z, Au, Av); }
    void addPoint(double Ax, double Ay, double Az, double Asize) override;
    using ToglEnginePrimitiveInterface3D::add;
    using ToglEnginePrimitiveInterface3D::addPoint;
    const ToglPrimitiveBatch& batch() const { return m_batch; }

private:
    ToglPrimitiveBatch m_batch;
};

// Metrics of one glyph in glyph units: black box, origin of the box and the pen's advance.
struct ToglEngineLetter {
    float blackBoxX = 0, blackBoxY = 0;
    float originX = 0, originY = 0;
    float cellIncX = 0, cellIncY = 0;
};

// The outline glyphs of a render engine: display lists for the characters 0 to 1279 from a
// list base, and their metrics.
class ToglEngineFontInterface {
public:
    static constexpr int32_t LETTERS = 1280;
    virtual ~ToglEngineFontInterface() = default;
    // First of the LETTERS display lists; 0 while they are not built.
    virtual uint32_t getFontListbase() = 0;
    // Metrics of Achar (0 to LETTERS - 1).
    virtual const ToglEngineLetter& getLetter(int32_t Achar) = 0;
};

// Texts of the outline glyphs of the current engine, characters up to 1279 only.
class ToglEnginePrimitiveText3D : public ToglEnginePrimitiveTextInterface3D {
    VX_CLASS(ToglEnginePrimitiveText3D)
public:
    // Every character above 1279 becomes a blank.
    void validateText(std::string& Astr) override;
    double getTextWidth(const std::string& Astr) override;
    double getTextHeight(const std::string& Astr) override;
    void dText(int32_t Alayer, bool AdrawBackground, bool AdrawRect) override;
};

} // namespace vx
