#pragma once

#include <cstdint>

#include "core/UUtils3d.h"

namespace vx {

struct TStyleBorderParams;
struct TStyleFillParams;

// What outline lists need of a CAD writer: polylines entered point by point, ended open
// or closed, and a hatch of the last closed one. The DXF writer implements it.
class TPolylineWriterInterface {
public:
    virtual ~TPolylineWriterInterface() = default;

    virtual void polyLineEnter2d(double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle) = 0;
    virtual void polyLineEnter3d(double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle) = 0;
    virtual void polyLineEnter2d(const TStyleBorderParams& Aborder) = 0;
    virtual void polyLineEnter3d(const TStyleBorderParams& Aborder) = 0;
    virtual void polyLinePoint(const TFloat2d& App) = 0;
    virtual void polyLinePoint(const TFloat3d& App) = 0;
    // The written polyline's handle; 0 when nothing was written.
    virtual int32_t polyLineEnd(bool Aclose) = 0;
    virtual void hatch(int32_t AfillStyle, int32_t AfillColor, double AfillScale) = 0;
    virtual void hatch(const TStyleFillParams& Afill) = 0;
};

} // namespace vx
