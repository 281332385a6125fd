#pragma once

#include <cstdint>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

struct ToglColor;
class ToglMaterial;

// Kinds of primitive, numbered as the engine library's topologies.
inline constexpr int32_t PRIMITIVE_LINES = 0;
inline constexpr int32_t PRIMITIVE_LINE_STRIP = 1;
inline constexpr int32_t PRIMITIVE_QUADS = 2;
inline constexpr int32_t PRIMITIVE_QUAD_STRIP = 3;
inline constexpr int32_t PRIMITIVE_TRIANGLES = 4;
inline constexpr int32_t PRIMITIVE_TRIANGLE_FAN = 5;
inline constexpr int32_t PRIMITIVE_POINTS = 6;

// What immediate drawing (measurement lines, frames, symbols, grids, texts) has in common:
// the material of what follows. The colour forms pick the registry's material of the colour
// through the current render engine; without an engine they select nothing.
class ToglEnginePrimitiveInterface : public TObject {
    VX_CLASS(ToglEnginePrimitiveInterface)
public:
    // Hands the material to the current render engine with all its texture levels.
    virtual void setMaterial(ToglMaterial* Amaterial);

    // Integer colours with alpha 0 (or Aalpha); the byte order as ToglColor::initi takes it.
    void setColor(int32_t Acolor, bool Areverseorder, uint16_t Aflags);
    void setColorAlpha(int32_t Acolor, float Aalpha, bool Areverseorder, uint16_t Aflags);
    void setColor(float Ared, float Agreen, float Ablue, uint16_t Aflags);
    void setColorAlpha(float Ared, float Agreen, float Ablue, float Aalpha, uint16_t Aflags);
    void setColor(const ToglColor& Acolor, uint16_t Aflags);
    // The engine's symbol material of the type in the colour, for point symbols.
    void setPointMaterial(const ToglColor& Acolor, int32_t Atype);
};

// Primitives in the plane of the view: overlays and drawing in the window's client area.
// A primitive is setMaterial (or a colour), optionally setLayer, start, vertices, finish.
class ToglEnginePrimitiveInterface2D : public ToglEnginePrimitiveInterface {
    VX_CLASS(ToglEnginePrimitiveInterface2D)
public:
    // A scene layer of the engine that has layers; others ignore it.
    virtual void setLayer(int32_t Alayer) = 0;
    virtual void start(int32_t Aprimitive) = 0;
    virtual void finish() = 0;
    virtual void add(double Aax, double Aay) = 0;
    // One segment of a line list, a then b.
    virtual void add(double Aax, double Aay, double Abx, double Aby) = 0;
    virtual void addUV(double Aax, double Aay, double Au, double Av) = 0;
    // A square symbol Asize pixels wide facing the viewer, centred on the point.
    virtual void addPoint(double Ax, double Ay, double Asize) = 0;

    void add(const TFloat2d& Apoint) { add(Apoint.x, Apoint.y); }
    void add(const TFloat2d& Aa, const TFloat2d& Ab) { add(Aa.x, Aa.y, Ab.x, Ab.y); }
    void addUV(const TFloat2d& Apoint, double Au, double Av) { addUV(Apoint.x, Apoint.y, Au, Av); }
    void addPoint(const TFloat2d& Apoint, double Asize) { addPoint(Apoint.x, Apoint.y, Asize); }

    // True when the segments a-b and c-d cross strictly inside both; the crossing point of
    // the two lines is written whenever they are not parallel.
    static bool getIntersection(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Ac,
                                const TFloat2d& Ad, TFloat2d& f2d);
};

// The same in world coordinates.
class ToglEnginePrimitiveInterface3D : public ToglEnginePrimitiveInterface {
    VX_CLASS(ToglEnginePrimitiveInterface3D)
public:
    virtual void setLayer(int32_t Alayer) = 0;
    virtual void start(int32_t Aprimitive) = 0;
    virtual void finish() = 0;
    virtual void add(double Aax, double Aay, double Aaz) = 0;
    virtual void add(double Aax, double Aay, double Aaz, double Abx, double Aby, double Abz) = 0;
    virtual void addPoint(double Ax, double Ay, double Az, double Asize) = 0;

    void add(const TFloat3d& Apoint) { add(Apoint.x, Apoint.y, Apoint.z); }
    void add(const TFloat3d& Aa, const TFloat3d& Ab) { add(Aa.x, Aa.y, Aa.z, Ab.x, Ab.y, Ab.z); }
    void addPoint(const TFloat3d& Apoint, double Asize) { addPoint(Apoint.x, Apoint.y, Apoint.z, Asize); }
};

} // namespace vx
